// oEndOfDay, Draw GUI: the whole night runs here, drawing and logic alike, in a fixed order of
// stages; later stages read what earlier ones wrote in the same frame (the fight acts on the
// combat flag the message stage left in the previous frame). Also the operations the step
// effects share: the view-centre spot, the camera focus and taking a card off the board.
#include "game/objects/oEndOfDay/night.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var wonderQuestsGiven{"wonderQuestsGiven"}, v_lunarPhase{"lunarPhase"}, wonders_final_list{"wonders_final_list"};

Fn instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"}, ds_list_size{"ds_list_size"};
Fn ds_list_find_index{"ds_list_find_index"}, ds_list_delete{"ds_list_delete"}, ds_exists{"ds_exists"};
Fn restack_list{"restack_list"}, restack{"restack"};
Fn camera_get_view_x{"camera_get_view_x"}, camera_get_view_y{"camera_get_view_y"};
Fn camera_set_view_pos{"camera_set_view_pos"};

const Value k_camera = object::oCamera;

} // namespace

namespace night {

bool alive(const Value& instance)
{
    if (instance.is_undefined() || instance == -1 || instance == -4) return false;
    return instance_exists(instance).truthy();
}

bool gone(Frame& f) { return !instance_exists(f[id]).truthy(); }

bool wonder_moon()
{
    const Value phase = global[v_lunarPhase];
    return phase >= 24 && phase % Value(16) == 8 &&
           global[wonderQuestsGiven] < ds_list_size(Value(object::oGame)[wonders_final_list]);
}

void view_centre(Value& at_x, Value& at_y)
{
    const Frame& f = *Frame::Current();
    const Value camera = f[view_camera][0];
    at_x = camera_get_view_x(camera) + k_camera[view_width] * 0.5;
    at_y = camera_get_view_y(camera) + k_camera[view_height] * 0.4;
}

void camera_focus(const Value& distance, const Value& at_x, const Value& at_y, const Value& offset)
{
    k_camera[camDistTarget] = distance;
    Frame& f = *Frame::Current();
    With(k_camera, [&] {
        camera_set_view_pos(f[view_camera][0], at_x - f[view_width] * 0.5, at_y - f[view_height] * 0.5 + offset);
    });
}

// The card's variables stay readable after instance_destroy, but its clean-up has freed its
// stack list by then (what was left of its stack was restacked by its Destroy event): the list is
// only tidied while it still stands.
void leave_own_list(Frame& f)
{
    const Value list = f[stackCardIDs];
    if (list != -1 && ds_exists(list, ds_type_list).truthy()) {
        const Value at = ds_list_find_index(list, f[id]);
        if (at != -1) ds_list_delete(list, at);
    }
    restack();
}

void remove_card(Frame& f)
{
    restack_list();
    instance_destroy();
    leave_own_list(f);
}

} // namespace night

// The witch's death can end the night inside the fight stage (the defeat screen destroys this
// instance): the rest of the event then stops, so nothing unfreezes, re-freezes or settles the
// board behind the defeat screen.
KNL_EVENT(oEndOfDay, Draw, 64)
{
    night::veil(f);
    const bool wonder = night::wonder_moon();
    night::witch_card(f);
    if (night::gone(f)) return;
    night::pictures(f, wonder);
    night::banner(f);
    night::message(f);
    night::step_machine(f, wonder);
    night::settle(f);
    night::readout(f);
}
