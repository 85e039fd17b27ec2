// Stand-in for the familiar tracker's create event until the tracker is written: the strip's
// edges, its entry count and scroll state, which the camera, the pointer and the screen-ratio
// service read and write.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, windowCenterX{"windowCenterX"};
Var surfaceX1{"surfaceX1"}, surfaceY1{"surfaceY1"}, surfaceX2{"surfaceX2"}, surfaceY2{"surfaceY2"};
Var entry1X{"entry1X"}, entrySpacing{"entrySpacing"}, scrollbar_width{"scrollbar_width"};
Var menuOption{"menuOption"}, listSizePrevious{"listSizePrevious"}, can_scroll{"can_scroll"};
Var scrollbar_dragging{"scrollbar_dragging"}, familiarTrackerList{"familiarTrackerList"};

Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn sprite_get_width{"sprite_get_width"};
Fn ds_list_size{"ds_list_size"};

const Value k_tracker_entry = knl_asset::sprite::sTrackerEntry;

} // namespace

KNL_EVENT(oFamiliarTracker, Create, 0)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[x] = f[windowCenterX] - 300;
    f[y] = display_get_gui_height();
    f[surfaceX1] = 641;
    f[surfaceY1] = f[y] - 1000;
    f[surfaceX2] = display_get_gui_width() - 640;
    f[surfaceY2] = f[y];
    f[entry1X] = sprite_get_width(k_tracker_entry) * 0.5 + 5;
    f[entrySpacing] = sprite_get_width(k_tracker_entry) + 3;
    f[scrollbar_width] = f[surfaceX2] - f[surfaceX1];
    f[menuOption] = ds_list_size(global[familiarTrackerList]);
    f[listSizePrevious] = 0;
    f[can_scroll] = f[entry1X] + f[entrySpacing] * (f[menuOption] - 1) > f[scrollbar_width] - 5;
    f[scrollbar_dragging] = false;
}
