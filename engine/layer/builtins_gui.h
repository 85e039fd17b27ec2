// The GUI size and application surface built-ins of the platform group.
#pragma once

// Supplies display_set_gui_size, display_get_gui_width/height, display_set_gui_maximise (with
// its second spelling) and the application surface rows to the platform group's rows.
void Gui_SupplyBuiltins();
