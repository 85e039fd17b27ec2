// oCard, Step: the board's rules engine, run once a frame for every card. It is one fixed
// sequence of 48 stages, each a guard and a body; this file holds the sequence, the one early
// exit (a card restoring a loaded board runs only the first eight stages) and the crafting gate's
// hand-over to the crafting stage. The rules of each stage live in the file of its group.
//
// A stage's guard reads the card as the stages before it left it, and every global is read and
// written live, so a change made earlier in the frame (by an earlier stage, a script a stage
// called, or another card's step) is always seen. A stage that destroys the card does not end
// the step: the card's variables stay readable and the remaining stages run; the last stage
// frees its lists.
#include <cstddef>
#include <iterator>
#include <utility>

#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;
using card_step::Run;

namespace {

Var id{"id"};
Var key{"key"}, type{"type"}, state{"state"};
Var villageOutlineID{"villageOutlineID"}, buildingSlotID{"buildingSlotID"}, templeSlotID1{"templeSlotID1"};
Var permaLockedChecked{"permaLockedChecked"}, justLoaded{"justLoaded"};
Var cardTop{"cardTop"}, cardTopPreviousUpdate{"cardTopPreviousUpdate"}, cardsInStackChecked{"cardsInStackChecked"};
Var flipping{"flipping"}, damageTaken{"damageTaken"};
Var recipeOutputKey{"recipeOutputKey"}, purchaseMade{"purchaseMade"}, blueprintCheck{"blueprintCheck"};
Var IDTrackingCheck{"IDTrackingCheck"}, storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"}, createSpell{"createSpell"};
Var dsCleanup{"dsCleanup"}, celestial_link_id_list{"celestial_link_id_list"};

// Globals, read live.
Var witchCard{"witchCard"};
Var recordCards{"recordCards"}, playingRecordID{"playingRecordID"}, specialChestCards{"specialChestCards"};
Var chestCards{"chestCards"};

Fn ds_list_find_index{"ds_list_find_index"};
Fn wonder_owned_check{"wonder_owned_check"};

namespace object = knl_asset::object;

// The card's id as f[id] reads it: on an instance the built-in's answer, a reference to the
// instance, made straight; anything else the general way. The guards and the step read it some
// three times a card.
Value own_id(const Frame& f)
{
    const CInstance* self = f.self_instance();
    if (self != nullptr && self->Kind() == ObjectKind::Instance) return Value::Ref(k_RefInstance, self->m_id);
    return f[id].get();
}

// The card's key, type and state as the guards compare them: a text the card holds is compared
// where it lies, so the guards read them afresh each time at little cost.
bool is_state(Frame& f, const char* s) { return card_step::text_is(f, state, s); }
bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }
bool is_type(Frame& f, const char* t) { return card_step::text_is(f, type, t); }

bool is_void_king(Frame& f)
{
    static const char* const keys[] = {"cVoidKing1",      "cVoidKing2",      "cVoidKing3",
                                       "cSuperVoidKing1", "cSuperVoidKing2", "cSuperVoidKing3"};
    // A key the card holds as a plain text is found once and compared with each name where it
    // lies; anything else is compared as is_key compares.
    const RValue* cell = card_step::own_cell(f, key);
    if (cell == nullptr || !cell->Is(RValueKind::String)) {
        for (const char* k : keys)
            if (is_key(f, k)) return true;
        return false;
    }
    const char* const held = cell->str != nullptr ? cell->str->m_text : "";
    for (const char* k : keys) {
        const char* a = held;
        const char* b = k;
        while (*a != 0 && *a == *b) ++a, ++b;
        if (*a == *b) return true;
    }
    return false;
}

// A stage: its guard (null runs always), its body (null while its rules are written by the change
// that builds them; the guard is still tested in its place), and what the frame itself does
// when the guard fails.
struct Stage {
    const char* name;
    bool (*guard)(Frame&, Run&);
    void (*body)(Frame&, Run&);
    void (*otherwise)(Frame&, Run&);
};

// Stage 8: the loaded-board restore; the step ends after it while the card is just loaded.
constexpr int k_restore_stage = 8;

constexpr Stage k_stages[] = {
    /* 1 */ {"language refresh", nullptr, card_step::language_refresh, nullptr},
    /* 2 */ {"village outline and haze",
             [](Frame& f, Run&) {
                 return (is_type(f, "Village") || is_type(f, "City")) && !is_state(f, "jump") &&
                        f[villageOutlineID] == -1;
             },
             card_step::village_outline, nullptr},
    /* 3 */ {"void king rules", [](Frame& f, Run&) { return is_void_king(f); }, card_step::void_king_rules, nullptr},
    /* 4 */ {"faerie warlord", [](Frame& f, Run&) { return is_key(f, "cFaerieWarlord"); }, card_step::faerie_warlord,
             nullptr},
    /* 5 */ {"void infection",
             [](Frame& f, Run&) {
                 return is_key(f, "cVoidInfection") && card_step::object_exists(object::oEndOfDay);
             },
             card_step::void_infection, nullptr},
    /* 6 */ {"renaming finish", card_step::renaming_done, card_step::renaming_finish, nullptr},
    /* 7 */ {"perma-lock check", [](Frame& f, Run&) { return !card_step::own_flag(f, permaLockedChecked); },
             card_step::perma_lock_check, nullptr},
    /* 8 */ {"restoring a loaded board", [](Frame& f, Run&) { return card_step::own_flag(f, justLoaded); },
             card_step::restore_loaded, nullptr},
    /* 9 */ {"pushing overlapping cards apart", card_step::push_apart_guard, card_step::push_apart, nullptr},
    /* 10 */ {"placed stack upkeep", card_step::placed_upkeep_guard, card_step::placed_upkeep,
              [](Frame& f, Run&) { f[cardsInStackChecked] = false; }},
    /* 11 */ {"board bounds of a loose card", card_step::loose_bounds_guard, card_step::loose_bounds, nullptr},
    /* 12 */ {"stack membership on a top change",
              [](Frame& f, Run&) {
                  return card_step::own(f, cardTop) != card_step::own(f, cardTopPreviousUpdate);
              },
              card_step::top_change, nullptr},
    /* 13 */ {"pointer hover and input", card_step::hovered, card_step::hover_input, card_step::lift_reset},
    /* 14 */ {"lift and double-click timers", nullptr, card_step::lift_timers, nullptr},
    /* 15 */ {"placed-card rules", [](Frame& f, Run&) { return is_state(f, "placed"); }, card_step::placed_rules,
              nullptr},
    /* 16 */ {"dragging and dropping", [](Frame& f, Run&) { return is_state(f, "grabbed"); }, card_step::drag, nullptr},
    /* 17 */ {"stack spacing", nullptr, card_step::stack_spacing, nullptr},
    /* 18 */ {"following the card below", [](Frame& f, Run&) { return is_state(f, "stacked"); },
              card_step::follow_below, nullptr},
    /* 19 */ {"building-slot placement and collapse upkeep", nullptr,
              [](Frame& f, Run& run) {
                  if (is_state(f, "placed") && f[buildingSlotID] != -1) card_step::slot_placement(f, run);
                  card_step::slot_collapse_upkeep(f, run);
              },
              nullptr},
    /* 20 */ {"flip and wiggle", nullptr, card_step::flip_and_wiggle, nullptr},
    /* 21 */ {"warning wobble", [](Frame& f, Run&) { return is_key(f, "cVoidWarningRed"); }, card_step::warning_spin,
              nullptr},
    /* 22 */ {"jump", [](Frame& f, Run&) { return is_state(f, "jump"); }, card_step::jump, card_step::jump_flags_clear},
    /* 23 */ {"timer bar position", nullptr, card_step::timer_bar_position, nullptr},
    /* 24 */ {"crafting gate and recipe search", nullptr, card_step::crafting_gate, nullptr},
    /* 25 */ {"crafting timer, production and recipe completion",
              [](Frame& f, Run& run) { return run.crafting && f[recipeOutputKey] != -1; }, card_step::crafting, nullptr},
    /* 26 */ {"damage pulse", [](Frame& f, Run&) { return card_step::own_flag(f, damageTaken); },
              card_step::damage_pulse, nullptr},
    /* 27 */ {"scale easing", nullptr, card_step::scale_easing, nullptr},
    /* 28 */ {"city rules", [](Frame& f, Run&) { return is_type(f, "City"); }, card_step::city_friendship, nullptr},
    /* 29 */ {"witch register",
              [](Frame& f, Run&) { return is_key(f, "cWitch") && card_step::global_value(witchCard) == noone.number; },
              card_step::witch_register, nullptr},
    /* 30 */ {"purchase", [](Frame& f, Run&) { return card_step::own_flag(f, purchaseMade); },
              card_step::purchase_offset, nullptr},
    /* 31 */ {"blueprint check", [](Frame& f, Run&) { return card_step::own_flag(f, blueprintCheck); },
              card_step::blueprint_check, nullptr},
    /* 32 */ {"card-id tracking", [](Frame& f, Run&) { return card_step::own_flag(f, IDTrackingCheck); },
              card_step::id_tracking, nullptr},
    /* 33 */ {"records and jukebox",
              [](Frame& f, Run&) {
                  return card_step::key_in(f, recordCards) ||
                         card_step::same_id(own_id(f), card_step::global_value(playingRecordID)) || is_key(f, "cJukebox");
              },
              card_step::records_and_jukebox, nullptr},
    /* 34 */ {"full storage chests",
              [](Frame& f, Run&) {
                  return card_step::key_in(f, specialChestCards) &&
                         f[storageChestContainsCount] == f[storageChestContainsCountMax];
              },
              card_step::open_full_chest, nullptr},
    /* 35 */ {"celestial link",
              [](Frame& f, Run&) {
                  if (!is_key(f, "cCelestialLink") || f[buildingSlotID] != -1) return false;
                  const Value links = Value(object::oGame)[celestial_link_id_list];
                  return ds_list_find_index(links, f[id]) != -1;
              },
              card_step::celestial_link_leave, nullptr},
    /* 36 */ {"frozen and haste", nullptr, card_step::frozen_and_haste, nullptr},
    /* 37 */ {"spell creation",
              [](Frame& f, Run&) { return card_step::same_id(own_id(f), card_step::global_value(witchCard)) && f[createSpell] != -1; },
              card_step::spell_creation, nullptr},
    /* 38 */ {"witch stats and chaos familiars", [](Frame& f, Run&) { return is_type(f, "Witch"); },
              card_step::witch_stats, nullptr},
    /* 39 */ {"chest cards",
              [](Frame& f, Run&) { return card_step::key_in(f, chestCards); },
              card_step::chest_capacity, nullptr},
    /* 40 */ {"radiant beacon villages",
              [](Frame& f, Run&) { return is_type(f, "Village") && wonder_owned_check("cRadiantBeacon3").truthy(); },
              card_step::radiant_beacon_slot, nullptr},
    /* 41 */ {"temple of rites",
              [](Frame& f, Run&) {
                  return is_key(f, "cTempleOfRites") && !is_state(f, "jump") && f[villageOutlineID] != -1 &&
                         f[templeSlotID1] != -1;
              },
              card_step::temple_of_rites, nullptr},
    /* 42 */ {"special cards", nullptr,
              [](Frame& f, Run& run) {
                  card_step::crisis_warnings(f, run);
                  card_step::judge_and_orders(f, run);
              },
              nullptr},
    /* 43 */ {"void boss, void kings, lighthouse and achievement flags", nullptr,
              [](Frame& f, Run& run) {
                  card_step::void_kings(f, run);
                  card_step::achievement_flags(f, run);
              },
              nullptr},
    /* 44 */ {"tutorial triggers", [](Frame&, Run&) { return !card_step::object_exists(object::oRoomTransition); },
              card_step::tutorial_triggers, nullptr},
    /* 45 */ {"beacon land value", [](Frame& f, Run&) { return is_type(f, "Land") || is_key(f, "cBeacon"); },
              card_step::land_value, nullptr},
    /* 46 */ {"quest cards",
              [](Frame& f, Run&) {
                  return is_type(f, "Quest") || is_key(f, "cFriendlySoup") || is_key(f, "cArchivistsPasta");
              },
              card_step::quest_cards, card_step::quest_timer_clear},
    /* 47 */ {"text caches", nullptr, card_step::text_caches, nullptr},
    /* 48 */ {"clean-up", [](Frame& f, Run&) { return card_step::own_flag(f, dsCleanup); }, card_step::list_cleanup,
              nullptr},
};
static_assert(std::size(k_stages) == 48, "the card step has 48 stages");

// The card whose step runs now, for the clean-up event of a card that destroys itself (the
// steps of cards never nest, but a step may destroy other cards).
double g_stepping = noone.number;

struct SteppingCard {
    explicit SteppingCard(double card) : previous(g_stepping) { g_stepping = card; }
    ~SteppingCard() { g_stepping = previous; }
    double previous;
};

} // namespace

bool card_step::stepping(double card_id) { return g_stepping == card_id; }

namespace {

// Runs stage number I + 1; false when the step ends after it. The table is walked at compile
// time, so each guard, body and otherwise is a constant the compiler calls directly (and the
// small ones inlined) rather than through the table's pointers. The tests of a missing one are
// plain ifs on those constants: a sanitizer build does not take a function's address as a
// constant expression, and the optimiser drops the branch all the same.
template <std::size_t I>
[[gnu::always_inline]] inline bool run_stage(Frame& f, Run& run)
{
    constexpr Stage stage = k_stages[I];
    bool passed = true;
    if (stage.guard != nullptr) passed = stage.guard(f, run);
    if (passed) {
        if (stage.body != nullptr) stage.body(f, run);
    } else {
        if (stage.otherwise != nullptr) stage.otherwise(f, run);
    }
    if constexpr (I + 1 == k_restore_stage) return !passed;
    return true;
}

template <std::size_t... I>
void run_stages(Frame& f, Run& run, std::index_sequence<I...>)
{
    // In order, up to the first stage that ends the step.
    (void)(run_stage<I>(f, run) && ...);
}

} // namespace

KNL_EVENT(oCard, Step, 0)
{
    const SteppingCard marker(own_id(f).real());
    Run run;
    run_stages(f, run, std::make_index_sequence<std::size(k_stages)>());
}
