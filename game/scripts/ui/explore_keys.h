// The keys every explore list holds besides what the card lists start it with: the ruins and
// deposits of each tier, every land (but the moonglade) and the chef's ingredients. They are
// added once when a run starts or is loaded, so that what exploring can yield never depends on
// which tooltips the player happened to open.
#pragma once

namespace game {

// Adds the missing keys to the game manager's explore lists; a key already there stays once.
void EnsureExploreKeys();

} // namespace game
