// What a pause does to the spellbook panel, for the pause menu to do before it puts the board to
// sleep.
#pragma once

namespace game::spellbook {

// Every spellbook panel shuts at once, as its own drawing does when it sees the game paused: the
// pause menu's freeze deactivates the panel in the same pass, before the panel's drawing could
// see the pause, and the panel would otherwise come back open when play resumes.
void ShutForPause();

} // namespace game::spellbook
