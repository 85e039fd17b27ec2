// Stand-in for the input manager's create event until the game's input set-up is written: it
// declares the default keys and mouse buttons of the verbs the board camera and the pointer
// ask for (left, right, up, down, interact, zoom in, zoom out, camera pan).
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"

using namespace knl;

namespace {
Fn input_default_key{"input_default_key"};
Fn input_default_mouse_button{"input_default_mouse_button"};
} // namespace

KNL_EVENT(obj_input_manager, Create, 0)
{
    for (const game::DefaultBinding& d : game::k_default_bindings) {
        switch (d.verb) {
        case game::verb::LEFT:
        case game::verb::RIGHT:
        case game::verb::UP:
        case game::verb::DOWN:
        case game::verb::INTERACT:
        case game::verb::ZOOM_IN:
        case game::verb::ZOOM_OUT:
        case game::verb::CAMERA_PAN: break;
        default: continue;
        }
        const Value verb = d.verb;
        int alternate = 0;
        for (int key : d.keys) input_default_key(key, verb, alternate++);
        if (d.mouse_button != 0) input_default_mouse_button(d.mouse_button, verb, 1);
    }
}
