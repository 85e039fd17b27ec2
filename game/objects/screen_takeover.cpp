// The board taken over by a full-screen sequence (see screen_takeover.h).
#include "game/objects/screen_takeover.h"

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {
Var card_scale{"card_scale"}, card_scale_base{"card_scale_base"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"}, daySpeed{"daySpeed"};
Fn instance_destroy{"instance_destroy"};
} // namespace

namespace game::screens {

void take_over(Frame& f, bool camera_free, bool close_tracker)
{
    namespace object = knl_asset::object;
    global[playerPaused] = true;
    global[cameraCanPan] = camera_free;
    global[cameraCanZoom] = camera_free;
    global[daySpeed] = 0;
    for (int overlay : {object::oTextBox, object::oTextBoxTutorial, object::oEndOfDay})
        With(Value(overlay), [] { instance_destroy(); });
    if (close_tracker) With(Value(object::oFamiliarTracker), [] { instance_destroy(); });
    With(Value(object::oCard), [&] { f[card_scale] = Value(f[card_scale_base]); });
}

} // namespace game::screens
