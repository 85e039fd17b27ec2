// Many asks of card_placement_conditions about one card: a carried stack's marks on every stack
// it could join.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"

namespace cards {

// While one lives, card_placement_conditions(card) asked about its card (with self each stack's
// top in turn) answers as the script always does, but reads what the rules take of that card
// and of the run (the game manager's advancements list and whether each key is in it, whether
// play is stopped) only the first time an ask needs it, and keeps it for the later asks. So while
// it lives nothing may change that card or the run; the tops' own variables are read afresh at
// every ask. A pass that only marks the tops is such a pass. The first ask reads each thing
// where the script reads it, so an error is raised where the script would raise it. Asks about
// any other card are not affected.
class PlacementAsks {
public:
    explicit PlacementAsks(const knl::Value& card);
    ~PlacementAsks();
    PlacementAsks(const PlacementAsks&) = delete;
    PlacementAsks& operator=(const PlacementAsks&) = delete;

    // The asks alive now about this card, innermost first; null when none.
    static PlacementAsks* About(const knl::Value& card);

    // What was kept: each read the first time an ask needs it.
    const knl::Value card;
    CInstance* const instance;
    std::optional<knl::Value> stack_size, top, state, key, type, value, stackable, collapsed, advancements;
    std::optional<bool> stopped, waives_alone, listed, slot_card;
    // Whether each key of a top asked about (a text) is in the advancements list.
    std::vector<std::pair<knl::Value, bool>> tops_listed;

private:
    PlacementAsks* m_outer;
};

// Whether a Faerie City's slot takes the card (self) by its kind: a witch card or a resource that
// stacks, and no chest. What play also asks of the moment (play running, the slot empty, nothing
// bought) is not part of it, so the load can ask it of a card saved beside such a slot.
bool city_slot_takes_kind(knl::Frame& f);

// Whether the slot could hold the card at all: any card a village's slot, and a Faerie City's
// only a card it takes by its kind (city_slot_takes_kind) or the enemy the city sends out into it.
// The load sits a card down again only in a slot that could hold it, and so does play wherever a
// card comes into a slot without being put there: a card left at the bottom of a stack whose
// cards below it went, which the stack's slot would pass to it. A ruins card laid on the
// stardrops a Faerie City's slot held took the slot once the stardrops were spent, and the load
// of that board left it loose.
bool slot_could_hold(const knl::Value& card, const knl::Value& slot);

} // namespace cards
