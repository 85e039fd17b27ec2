// Text colours that several screens share, each the nearest shade of the game's own colour that
// reads against the ground it is drawn on (4.5:1 or better, as for any body text).
#pragma once

namespace game {

// A menu row that is not highlighted: a muted lavender, 5:1 on the menus' dark purple backdrops
// and panels, and still far from the highlighted row's white.
inline constexpr const char* k_menu_item_colour = "[#A598AF]";

// The pink of small labels (a key's name, the version) on the dark grounds of the title and the
// board: a lighter shade of the game's pink accent, 5:1 on them.
inline constexpr const char* k_small_pink = "[#F174C7]";

} // namespace game
