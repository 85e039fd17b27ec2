// Stand-in for the card effect burst_effect until the card effects are written: it creates no
// ring and only logs each call, "burst_effect(count, object, scale, sprite) at card ID", the
// sprite defaulting to -1 (the object's own).
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var id{"id"};

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

} // namespace

KNL_SCRIPT(burst_effect)
{
    Value sprite = f.arg(3);
    if (sprite.is_undefined()) sprite = -1;
    show_debug_message(Value("burst_effect(") + string(f.arg(0)) + ", " + string(f.arg(1)) + ", " +
                       string(f.arg(2)) + ", " + string(sprite) + ") at card " + string(f[id]));
    return f.ret();
}
