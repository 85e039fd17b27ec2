// Script file __folio_config_colours: the colour names that markup and the element's colour
// arguments may use, filled once at game start.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn variable_global_exists{"variable_global_exists"};
Fn ds_map_create{"ds_map_create"};
Fn ds_map_set{"ds_map_set"};
Fn folio_rgb_to_bgr{"folio_rgb_to_bgr"};

Var v_colours{"__folio_colours"};

// The engine's standard colour constants by name, stored as they are (red in the low byte).
const struct {
    const char* name;
    double value;
} k_standard[] = {
    {"c_aqua", c_aqua}, {"c_black", c_black}, {"c_blue", c_blue}, {"c_dkgray", c_dkgray},
    {"c_dkgrey", c_dkgrey}, {"c_fuchsia", c_fuchsia}, {"c_gray", c_gray}, {"c_green", c_green},
    {"c_grey", c_grey}, {"c_lime", c_lime}, {"c_ltgray", c_ltgray}, {"c_ltgrey", c_ltgrey},
    {"c_maroon", c_maroon}, {"c_navy", c_navy}, {"c_olive", c_olive}, {"c_orange", c_orange},
    {"c_purple", c_purple}, {"c_red", c_red}, {"c_silver", c_silver}, {"c_teal", c_teal}, {"c_white", c_white},
    {"c_yellow", c_yellow},
};

// The library's own colours, written red-green-blue and converted on the way in.
const struct {
    const char* name;
    double rgb;
} k_written_rgb[] = {
    {"c_coquelicot", 0xFF3800}, {"c_smaragdine", 0x50C875}, {"c_xanadu", 0x738678}, {"c_amaranth", 0xE52B50},
};

} // namespace

// Runs before or after the library start-up: whichever comes first makes the map.
KNL_GLOBAL_SCRIPT(__folio_config_colours)
{
    if (!variable_global_exists("__folio_colours").truthy()) global[v_colours] = ds_map_create();
    const Value colours = global[v_colours];
    for (const auto& c : k_standard) ds_map_set(colours, c.name, c.value);
    for (const auto& c : k_written_rgb) ds_map_set(colours, c.name, folio_rgb_to_bgr(c.rgb));
}
