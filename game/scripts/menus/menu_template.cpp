// Script file menu_template: the reference form of the game's menu, a placeholder menu of three
// items that all read "Continue" and play the select sound. Nothing calls it; the menu screens
// run the same set-up and frame (menu_screen.h) with their own items and hooks.
#include "engine/script/knl/knl.h"
#include "game/scripts/menus/menu_screen.h"

using namespace knl;

namespace {
Var v_menu_template{"menu_template"};
Fn menu_template{"menu_template"};
} // namespace

// function menu_template(): the set-up half, then one frame of the cycle, on the caller.
KNL_SCRIPT(menu_template)
{
    menus::Setup(f, menus::TemplateScreen(), menus::TemplateItems(), menus::TemplateRows());
    menus::Cycle(f, menus::TemplateScreen());
    return f.ret();
}

KNL_GLOBAL_SCRIPT(menu_template) { global[v_menu_template] = Bind(menu_template.method(), f.self()); }
