// The sprites the game draws in one fixed role (a night's picture, a witch's portrait, a quest's
// icon), listed from the very tables its drawing code reads, so that the content check can hold
// each index to the role the manifest gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct PinnedSpriteUse {
    int32_t sprite;    // the sprite index the code draws
    std::string role;  // the role it draws it in, as the manifest names roles ("night picture")
    std::string where; // which table and row, for messages
};

// The night's pictures and liquid layers by step (game/objects/oEndOfDay/screen.cpp).
std::vector<PinnedSpriteUse> NightPictureUses();
// The witch selection's portraits and outlines (game/objects/oCharacterSelect.cpp).
std::vector<PinnedSpriteUse> WitchPortraitUses();
// The council quests' icons (game/scripts/cards/card_helpers_quest_icons.cpp).
std::vector<PinnedSpriteUse> QuestIconUses();

} // namespace game
