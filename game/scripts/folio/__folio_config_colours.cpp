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

// The engine's standard colour constants, stored as they are (red in the low byte).
const struct {
    const char* name;
    double value;
} k_standard[] = {
    {"c_aqua", 16776960},  {"c_black", 0},         {"c_blue", 16711680},   {"c_dkgray", 4210752},
    {"c_dkgrey", 4210752}, {"c_fuchsia", 16711935}, {"c_gray", 8421504},   {"c_green", 32768},
    {"c_grey", 8421504},   {"c_lime", 65280},       {"c_ltgray", 12632256}, {"c_ltgrey", 12632256},
    {"c_maroon", 128},     {"c_navy", 8388608},     {"c_olive", 32896},     {"c_orange", 4235519},
    {"c_purple", 8388736}, {"c_red", 255},          {"c_silver", 12632256}, {"c_teal", 8421376},
    {"c_white", 16777215}, {"c_yellow", 65535},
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
