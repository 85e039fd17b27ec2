// Stand-in for the heads-up display's create event until the display is written: its anchor
// at the GUI layer's bottom edge, right of its right edge, which the pointer's hit test reads.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var x{"x"}, y{"y"};
Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
} // namespace

KNL_EVENT(oHUD, Create, 0)
{
    f[y] = display_get_gui_height();
    f[x] = display_get_gui_width() + 311.04;
}
