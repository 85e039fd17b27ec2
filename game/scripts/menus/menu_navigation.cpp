// Script file menu_navigation: the highlight of a menu laid out as a grid of rows of `rowLength`
// items (the last row may be shorter) moved one step by each direction verb, wrapping inside its
// row or column; a move onto a missing cell of the short last row lands on an item that exists.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"

using namespace knl;

namespace {

Var v_menu_navigation{"menu_navigation"};
Fn menu_navigation{"menu_navigation"};

Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var menuItem{"menuItem"}, rowLength{"rowLength"}, menuItemSelected{"menuItemSelected"};

Fn input_check_pressed{"input_check_pressed"};

} // namespace

// function menu_navigation(): menuItem holds the number of items N, rowLength the row length L,
// menuItemSelected the highlight s; the moves run left, right, down, up, each from the one
// before. A row length below 1 is no grid: the verbs are read and nothing moves, where the
// remainders would otherwise raise "unable to mod by 0" every frame.
KNL_SCRIPT(menu_navigation)
{
    f[keyLeft] = input_check_pressed(game::verb::LEFT);
    f[keyRight] = input_check_pressed(game::verb::RIGHT);
    f[keyUp] = input_check_pressed(game::verb::UP);
    f[keyDown] = input_check_pressed(game::verb::DOWN);

    const Value n = f[menuItem];
    const Value l = f[rowLength];
    if (l < 1) return f.ret();
    const Value m = n % l;
    Value s = f[menuItemSelected];

    if (s >= n) s = 0;
    if (s < 0) s = n - 1;

    if (Value(f[keyLeft]).truthy()) {
        if (s == 0 || (s + 1) % l == 1) s = s + (l - 1) >= n ? n - 1 : s + (l - 1);
        else s = s - 1;
    }
    if (Value(f[keyRight]).truthy()) {
        if (s == n - 1) s = m == 0 ? s - (l - 1) : s - (m - 1);
        else if ((s + 1) % l == 0) s = s - (l - 1);
        else s = s + 1;
    }
    if (Value(f[keyDown]).truthy()) {
        // No item below: the same column of the first row.
        if (s + l >= n) s = s - l * Value(int64_t(s.to_int() / l.to_int()));
        else s = s + l;
    }
    if (Value(f[keyUp]).truthy()) {
        if (s == 0) s = m == 0 ? n - l : n - m;
        else if (s - l < 0) {
            if (m == 0) s = s + (n - l);
            else if (s < m) s = s + (n - m);
            else s = s + (n - m) - l;
        } else s = s - l;
    }
    f[menuItemSelected] = s;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(menu_navigation) { global[v_menu_navigation] = Bind(menu_navigation.method(), f.self()); }
