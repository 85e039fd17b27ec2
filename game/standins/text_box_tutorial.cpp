// Stand-in for text_box_tutorial until the tutorial boxes are written: it opens no box and only
// logs the step it was asked for, "text_box_tutorial(STEP)", so that the rules that ask for a
// tutorial can be followed.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var tutorialTextStep{"tutorialTextStep"};

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

} // namespace

KNL_SCRIPT(text_box_tutorial)
{
    show_debug_message(Value("text_box_tutorial(") + string(global[tutorialTextStep]) + ")");
    return f.ret();
}
