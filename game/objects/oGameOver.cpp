// oGameOver and oGameOverOccured: the defeat. When the witch card is destroyed the run is lost:
// the board freezes (the camera may still look around), every overlay that could compete with the
// defeat box goes (a night in progress ends without its new day), the box opens with its restart
// prompt, the music stops, and a persistent marker tells later rooms that the last run was lost.
// The marker ends itself at the start of the title room.
#include "engine/script/knl/knl.h"
#include "game/objects/screen_takeover.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var id{"id"}, room{"room"}, stop{"stop"}, loop{"loop"};

Fn instance_destroy{"instance_destroy"}, instance_create_layer{"instance_create_layer"};
Fn text_box{"text_box"}, sound_limiter{"sound_limiter"};

} // namespace

KNL_EVENT(oGameOver, Create, 0)
{
    game::screens::take_over(f, true, true);
    text_box(f[id], f[id], true);
    sound_limiter(knl_asset::sound::sndSell);
    const Value music = object::oMusic;
    With(music, [&] {
        f[stop](1);
        f[loop] = false;
    });
    instance_create_layer(0, 0, "Instances", object::oGameOverOccured);
}

// The title room ends the marker; it lives on through every other room.
KNL_EVENT(oGameOverOccured, Other, 4)
{
    if (f[room] == knl_asset::room::Title) instance_destroy();
}
