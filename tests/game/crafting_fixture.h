// The crafting tests' fixture: the board room of the game as it ships, with cards given their
// recipes directly and run to completion, building slots made for them, and the sounds played
// counted.
#pragma once

#include <string>

#include "knl_assets.h"
#include "tests/game/board_cards.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace crafting_fixture {

using board_room::Call;
using knl::Value;
namespace object = knl_asset::object;

class Crafting : public board_cards::BoardCards {
public:
    // The instances of the object (flashes, spell circles) that belong to the card.
    int on(int obj, const Value& card)
    {
        int n = 0;
        for (int i = 0; i < count(obj); ++i)
            if (num(Call(s(), "instance_find", {Value(obj), Value(i)}), "origin") == card.real()) ++n;
        return n;
    }
    // The card's recipe given directly and due: it completes in the frame after next. The card
    // has run its own search by then, which only looks again once its stack changes.
    void complete(const Value& holder, const char* output, const char* kind, const Value& acting = Value(-1))
    {
        // A card that has just completed looks at its stack again in its next frame.
        game->step(1);
        set(holder, "recipeOutputKey", Value(output));
        set(holder, "recipeOutputType", Value(kind));
        set(holder, "recipeWitchID", acting);
        set(holder, "timer", Value(0));
        game->step(1);
    }
    int sounds_since(size_t from, int asset)
    {
        int n = 0;
        for (size_t i = from; i < game->audio_log().size(); ++i) {
            const scenario::AudioCall& c = game->audio_log()[i];
            if (c.call == "audio_play_sound" && !c.arguments.empty() && c.arguments[0] == std::to_string(asset)) ++n;
        }
        return n;
    }
    void list_add(const char* global_list, const Value& card)
    {
        const Value list = global(global_list);
        if (Call(s(), "ds_list_find_index", {list, card}).real() == -1) Call(s(), "ds_list_add", {list, card});
    }
    // A building slot of the village (a slot whose outline the village card stands in for, with a
    // number past the village's count so that it stays where it is made), holding the card when
    // one is given.
    Value slot_of(const Value& village, double x, double y, const Value& held = Value())
    {
        const Value slot = cards_fixture::MakeInstance(s(), object::oVillageSlot, x, y);
        set(slot, "originVillage", village);
        set(slot, "origin", village);
        set(slot, "slot", Value(99));
        if (!held.is_undefined()) {
            set(held, "buildingSlotID", slot);
            set(slot, "slottedBuildingID", held);
        }
        return slot;
    }
    // The stack of three that the shipped recipes turn into a forest village.
    struct Stack {
        Value forest, beacon, witch;
    };
    Stack village_stack(double x, double y)
    {
        Stack st;
        st.forest = make("cForest", x, y);
        st.beacon = make("cBeacon", x, y, st.forest);
        st.witch = make("cWitch", x, y, st.beacon);
        game->step(2);
        return st;
    }

    // The display's heart sparks when a case began.
    int sparks = 0;
};

} // namespace crafting_fixture
