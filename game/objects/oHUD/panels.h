// Where the board lies hidden under the heads-up display's panels, for what wants to stay in sight.
#pragma once

namespace game::hud {

// Whether a rectangle of the GUI layer (left, top, right, bottom) meets one of the panels drawn
// over the board as it stands now: the display's panel, the button bar, the familiar tracker's
// strip, the spellbook button, the open spellbook, and a tutorial box (or, while the starting pack
// deals, the place where the first one opens).
bool PanelsCover(double left, double top, double right, double bottom);

} // namespace game::hud
