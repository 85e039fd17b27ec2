// oCard, Step: record cards and the jukebox. A record standing in a building slot with its
// production on becomes the one playing record and its track plays in a loop; once it leaves
// the slot, is picked up or switched off, the music falls back to a board track drawn at random
// (not while the room changes or the game is lost). The jukebox never gains slots beyond those
// it has.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, key{"key"}, state{"state"}, buildingSlotID{"buildingSlotID"}, productionToggled{"productionToggled"};
Var villageSlots{"villageSlots"}, villageSlotsMax{"villageSlotsMax"};
// Of the music object.
Var play_battle_music{"play_battle_music"}, switch_music{"switch_music"}, loop{"loop"};
// Globals.
Var recordCards{"recordCards"}, playingRecordID{"playingRecordID"}, voidKingMusic{"voidKingMusic"};

Fn choose{"choose"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

using card_step::exists;

Value track_of(const Value& record)
{
    struct Row {
        const char* key;
        double track;
    };
    static const Row rows[] = {{"cRecordCuriousCoven", sound::musCuriousCoven},
                               {"cRecordHeartfeltIncantation", sound::musHeartfeltIncantation},
                               {"cRecordCelestial", sound::musCelestial},
                               {"cRecordChef", sound::musChef},
                               {"cRecordChaos", sound::musChaos},
                               {"cRecordVoidKing", sound::musVoidKing}};
    for (const Row& r : rows)
        if (record == r.key) return r.track;
    return sound::musTitle;
}

bool no_music_change()
{
    for (const Value& obj : {Value(object::oRoomTransition), Value(object::oGameOver), Value(object::oGameOverOccured)})
        if (exists(obj)) return true;
    return false;
}

} // namespace

namespace card_step {

// Stage 33 (the guard: a record key, the playing record, or the jukebox).
void records_and_jukebox(Frame& f, Run&)
{
    const Value music = object::oMusic;
    if (card_step::key_in(f, recordCards) && global[playingRecordID] == -1 && card_step::text_is(f, state, "placed") &&
        f[buildingSlotID] != -1 && truthy(f[productionToggled])) {
        global[playingRecordID] = f[id];
        if (exists(music)) {
            if (card_step::text_is(f, key, "cRecordCombat")) {
                music[play_battle_music]();
            } else {
                music[switch_music](track_of(f[key]), 1);
                music[loop] = true;
            }
        }
        f[productionToggled] = true;
        global[voidKingMusic] = false;
    }

    if (global[playingRecordID] != -1 && global[playingRecordID] == f[id] &&
        (f[buildingSlotID] == -1 || !card_step::text_is(f, state, "placed") || !truthy(f[productionToggled]))) {
        global[playingRecordID] = -1;
        if (exists(music)) music[loop] = false;
        // The draw is made whether or not the track may change now.
        const Value track = choose(sound::musCuriousCoven, sound::musHeartfeltIncantation, sound::musCelestial,
                                   sound::musChef, sound::musChaos);
        if (!no_music_change() && exists(music)) music[switch_music](track, 1);
    }

    if (card_step::text_is(f, key, "cJukebox")) f[villageSlotsMax] = f[villageSlots];
}

} // namespace card_step
