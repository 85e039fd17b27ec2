// Stand-in for the reader of the global progress file until saved games are written: the
// known-card lists the game manager has just made stay empty. A "global.save" that exists is
// not read yet; a line on the console says so.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn file_exists{"file_exists"};
Fn show_debug_message{"show_debug_message"};
} // namespace

KNL_SCRIPT(load_global)
{
    if (file_exists("global.save").truthy()) show_debug_message("load_global: global.save is not read yet");
    return f.ret();
}
