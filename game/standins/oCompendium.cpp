// Stand-in for the compendium's create event until the compendium is written: the page centre
// at the middle of the GUI and no card shown yet, the variables that the quest icons and the
// city values read when they run as the compendium.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var createKey{"createKey"}, windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
} // namespace

KNL_EVENT(oCompendium, Create, 0)
{
    f[createKey] = "";
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
}
