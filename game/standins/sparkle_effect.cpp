// Stand-in for the card effect sparkle_effect until the card effects are written: it draws
// nothing and only logs each call, so that the card helpers that ask for a sparkle can be
// followed: "sparkle_effect(count, scale, circle) at card ID", the circle defaulting to true.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var id{"id"};

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

} // namespace

KNL_SCRIPT(sparkle_effect)
{
    Value circle = f.arg(2);
    if (circle.is_undefined()) circle = true;
    show_debug_message(Value("sparkle_effect(") + string(f.arg(0)) + ", " + string(f.arg(1)) + ", " +
                       string(circle) + ") at card " + string(f[id]));
    return f.ret();
}
