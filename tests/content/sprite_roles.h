// The sprites' roles: every pinned sprite of the default game belongs to one role of the
// manifest's "sprite_roles" (card face, night picture, portrait, quest icon, ...), its art has the
// size, origin and kind of picture that role has, and every use of an index (the manifest's own
// role, the card table, the tables the game's code draws from) gives it that one role.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sprite_roles {

// An index the game draws in a fixed role, and where it does.
struct Use {
    int32_t sprite;
    std::string role;
    std::string where;
};

struct Inputs {
    std::string manifest_json;
    std::string card_csv;                  // card_stats.csv: its sprite column shows card faces
    std::vector<std::string> art_recipes;  // the art recipe files' texts, in the manifest's order
    std::vector<Use> code_uses;
    // Per sprite index, the highest alpha (0 to 1) of its first frame's two top corner pixels as
    // the recipes draw it; a sprite left out is not held to its role's kind of picture.
    std::map<int32_t, float> corner_alpha;
};

// Every problem found, one line each naming the sprite's index and name; empty when every
// sprite holds its role.
std::vector<std::string> Check(const Inputs& in);

}  // namespace sprite_roles
