// Stand-in for the card effects sparkle_effect and burst_effect until the card effects are
// written: they draw and create nothing and only log each call, with its arguments after their
// defaults, so that the card helpers that ask for an effect can be followed:
// "sparkle_effect(count, scale, circle) at card ID", "burst_effect(count, object, scale, sprite)
// at card ID".
#include <initializer_list>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var id{"id"};

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

void log_call(Frame& f, const char* name, std::initializer_list<Value> args)
{
    Value line = Value(name) + "(";
    bool first = true;
    for (const Value& a : args) {
        if (!first) line += ", ";
        line += string(a);
        first = false;
    }
    show_debug_message(line + ") at card " + string(f[id]));
}

} // namespace

KNL_SCRIPT(sparkle_effect)
{
    Value circle = f.arg(2);
    if (circle.is_undefined()) circle = true;
    log_call(f, "sparkle_effect", {f.arg(0), f.arg(1), circle});
    return f.ret();
}

KNL_SCRIPT(burst_effect)
{
    Value sprite = f.arg(3);
    if (sprite.is_undefined()) sprite = -1;
    log_call(f, "burst_effect", {f.arg(0), f.arg(1), f.arg(2), sprite});
    return f.ret();
}
