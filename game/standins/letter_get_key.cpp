// Stand-in for the menu helper letter_get_key until the menu helpers are written: the key of the
// playing witch's next story letter by the story's step; undefined for a step without a letter
// (5, 0, 8 and above) or a witch outside the four.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var currentWitch{"currentWitch"};
Var storyMessageStep{"storyMessageStep"};

// One row per step with a letter, one column per witch in the order they are tested.
const char* const k_witches[] = {"celestial", "chef", "chaos", "phoenix"};
struct Letters {
    int step;
    const char* key[4];
};
const Letters k_letters[] = {
    {1, {"cCelestialLetter1", "cChefLetter1", "cChaosLetter1", "cPhoenixLetter1"}},
    {2, {"cCelestialLetter2", "cChefLetter2", "cChaosLetter2", "cPhoenixLetter2"}},
    {3, {"cCelestialLetter3", "cChefLetter3", "cChaosLetter3", "cPhoenixLetter3"}},
    {4, {"cCelestialLetter4", "cChefLetter4", "cChaosLetter4", "cPhoenixLetter4"}},
    {6, {"cReturnOrders", "cReturnOrders", "cReturnOrders", "cReturnOrders"}},
    {7, {"cCelestialLetter5", "cChefLetter5", "cChaosLetter5", "cPhoenixLetter5"}},
};

} // namespace

KNL_SCRIPT(letter_get_key)
{
    const Value witch = global[currentWitch];
    const Value step = global[storyMessageStep];
    for (int w = 0; w < 4; ++w) {
        if (witch != k_witches[w]) continue;
        for (const Letters& row : k_letters)
            if (step == row.step) return f.ret(Value(row.key[w]));
        return f.ret(Value());
    }
    return f.ret(Value());
}
