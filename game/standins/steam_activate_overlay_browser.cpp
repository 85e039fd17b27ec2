// Stand-in for the store client's overlay browser until the local store package of the saved
// games is written: it opens nothing and only logs the address it was asked to show,
// "steam_activate_overlay_browser(ADDRESS)", so that the title's More link can be followed.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

} // namespace

KNL_SCRIPT(steam_activate_overlay_browser)
{
    show_debug_message(Value("steam_activate_overlay_browser(") + string(f.arg(0)) + ")");
    return f.ret();
}
