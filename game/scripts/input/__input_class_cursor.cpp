// Script file __input_class_cursor: a player's virtual cursor. It sits on the mouse while its
// player uses the keyboard and mouse and the cursors follow the mouse, moves by the four cursor
// verbs at the cursor speed otherwise, and is held inside a box or a circle when one is set.
#include <algorithm>

#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
bool all_defined(std::initializer_list<Value> values)
{
    for (const Value& v : values)
        if (v.is_undefined()) return false;
    return true;
}
} // namespace

// tick(rebind state): runs as the cursor with its player as other. The mouse first (a
// keyboard-and-mouse player's cursor sits on it while the cursors follow the mouse), then the
// cursor verbs, unless the mouse moved this frame or the player is in a binding scan; last the
// frame of a change is remembered.
KNL_METHOD(cursor_tick)
{
    const Value player = f.other();
    const Value rebind_state = f.arg(0);
    f[m_prev_x] = f[m_x].get();
    f[m_prev_y] = f[m_y].get();

    const bool mouse_moved = Value(global[g_mouse_moved]).truthy();
    if (Value(global[g_mouse_valid]).truthy() && Value(player[m_source]) == SourceKeyboardAndMouse()) {
        if (mouse_moved || Value(global[g_cursor_using_mouse]).truthy()) {
            global[g_cursor_using_mouse] = true;
            f[m_x] = global[g_mouse_x].get();
            f[m_y] = global[g_mouse_y].get();
        }
    }

    if (!mouse_moved && rebind_state <= Value(0)) {
        const Value l = global[g_cursor_verb_l], r = global[g_cursor_verb_r];
        const Value u = global[g_cursor_verb_u], d = global[g_cursor_verb_d];
        if (all_defined({u, d, l, r})) {
            const Value v = fn_input_xy(l, r, u, d, player);
            const Value vx = v[m_x], vy = v[m_y];
            if (vx != Value(0) || vy != Value(0)) {
                global[g_cursor_using_mouse] = false;
                const Value speed = global[g_cursor_speed];
                f[m_x] = f[m_x].get() + speed * vx;
                f[m_y] = f[m_y].get() + speed * vy;
            }
        }
    }

    if (f[m_x].get() != f[m_prev_x].get() || f[m_y].get() != f[m_prev_y].get()) f[m_moved_time] = input_get_time();
    return f.ret(Value());
}

// limit(): a complete box clamps each axis (its right and bottom edges win when the box is
// inside out); otherwise a complete circle puts a cursor beyond its radius onto the circle, on
// the ray from the centre through the old position.
KNL_METHOD(cursor_limit)
{
    const Value l = f[m_limit_l], t = f[m_limit_t], r = f[m_limit_r], b = f[m_limit_b];
    if (all_defined({l, t, r, b})) {
        f[m_x] = std::min(r.real(), std::max(l.real(), f[m_x].get().real()));
        f[m_y] = std::min(b.real(), std::max(t.real(), f[m_y].get().real()));
        return f.ret(Value());
    }
    const Value cx = f[m_limit_x], cy = f[m_limit_y], radius = f[m_limit_radius];
    if (all_defined({cx, cy, radius})) {
        const Value dx = f[m_x].get() - cx, dy = f[m_y].get() - cy;
        const Value d = sqrt_fn(dx * dx + dy * dy);
        if (d > Value(0) && d > radius) {
            const Value s = radius / d;
            f[m_x] = cx + s * dx;
            f[m_y] = cy + s * dy;
        }
    }
    return f.ret(Value());
}

// function __input_class_cursor() constructor
KNL_CONSTRUCTOR(__input_class_cursor)
{
    f[m_prev_x] = 0;
    f[m_prev_y] = 0;
    f[m_x] = 0;
    f[m_y] = 0;
    f[m_camera] = Value();
    f[m_limit_l] = Value();
    f[m_limit_t] = Value();
    f[m_limit_r] = Value();
    f[m_limit_b] = Value();
    f[m_limit_x] = Value();
    f[m_limit_y] = Value();
    f[m_limit_radius] = Value();
    f[m_moved_time] = -1;
    f[m_tick] = Method(cursor_tick);
    f[m_limit] = Method(cursor_limit);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__input_class_cursor) { Publish(f, class_cursor); }
