// The GUI size built-ins of the platform group.
#pragma once

// Supplies display_set_gui_size, display_get_gui_width/height and display_set_gui_maximise
// (with its second spelling) to the platform group's rows.
void Gui_SupplyBuiltins();
