// oCard, Step: the crafting gate. Only a placed or carried card crafts, and only while play is
// not paused; a card that has become stacked drops what it was crafting. The recipe search
// itself belongs to the production gate's rules; when it leaves no recipe the timer stops.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"

using namespace knl;

namespace {

Var state{"state"}, recipeOutputKey{"recipeOutputKey"}, timer{"timer"};
Var playerPaused{"playerPaused"};

Fn crafting_reset{"crafting_reset"};

} // namespace

namespace card_step {

void crafting_gate(Frame& f, Run& run)
{
    run.crafting = false;
    const bool crafts = f[state] == "placed" || f[state] == "grabbed";
    if (!crafts || global[playerPaused].get().truthy()) {
        if (f[state] == "stacked" && (f[recipeOutputKey] != -1 || f[timer] != -1)) crafting_reset();
        return;
    }
    if (f[recipeOutputKey] == -1) {
        f[timer] = -1;
        return;
    }
    run.crafting = true;
}

} // namespace card_step
