// The crafting stage of the card step, shared between its files: the countdown and the order of a
// completion (stages_crafting.cpp), the output cases that act on cards already on the board
// (stages_crafting_rewards.cpp), the consumption of the ingredients and the close
// (stages_crafting_close.cpp), the strike, defeat and aftermath of an enemy recipe
// (stages_crafting_combat.cpp), and the productions of villages and cities and the city actions
// (stages_cities.cpp). In every function self is the holder: the bottom card of the stack whose
// recipe completes.
#pragma once

#include <cstdint>

namespace knl {
class Frame;
class Value;
}

namespace crafting {

// What one completion carries from step to step.
struct Completion {
    // Additional copies of a resource output earned by the celestial links or a friendly soup
    // (0 or 1).
    int extra = 0;
    // An envoy recruited the faerie it struck instead of beating it.
    bool recruited = false;
};

// The village (or city) of a building slot: -1 for no slot, or when the slot or its village is
// gone.
knl::Value slot_village(const knl::Value& slot);
// The card named by the holder's `recipeWitchID` when it names a live card, else -1.
knl::Value acting_card(knl::Frame& f);
// Sparkles on a card: 8 at spread 0.8 with the spell circle, run as that card.
void sparkle_on(const knl::Value& card);
// A card of the key made where the holder lies, jumping; `stacks` is create_card's fifth
// argument (undefined leaves its default).
void make(knl::Frame& f, const knl::Value& key, const knl::Value& stacks);

// Output cases that heal (1 and 2), open a lunar rift (8), strengthen a witch, cast a spell or
// reward a quest (9 to 15, 18, 19).
void heal_witch(knl::Frame& f, Completion& c);
void heal_familiars(knl::Frame& f, Completion& c);
void rift_wave(knl::Frame& f, Completion& c);
void attack_bonus(knl::Frame& f, Completion& c);
void armor_gain(knl::Frame& f, Completion& c);
void haste(knl::Frame& f, Completion& c);
void revival(knl::Frame& f, Completion& c);
void burial(knl::Frame& f, Completion& c);
void ancient_friendship(knl::Frame& f, Completion& c);
void golden_spell_choice(knl::Frame& f, Completion& c);
void chaos_sword(knl::Frame& f, Completion& c);
void chaos_champion(knl::Frame& f, Completion& c);

// Output cases 3 to 7: the herbalist, the terrain recycler, the village upgrade, the dark ritual
// and the faerie city trade.
void herbalist(knl::Frame& f, Completion& c);
void terrain_recycler(knl::Frame& f, Completion& c);
void village_upgrade(knl::Frame& f, Completion& c);
void dark_ritual(knl::Frame& f, Completion& c);
void city_trade(knl::Frame& f, Completion& c);

// The type-specific completion, in its order: the strike on an enemy and its defeat, the city
// actions, the consumption of the ingredients, the aftermath on the acting card, the close.
void enemy_strike(knl::Frame& f, Completion& c);
void enemy_defeat(knl::Frame& f, Completion& c);
void city_actions(knl::Frame& f, Completion& c);
void consume_ingredients(knl::Frame& f);
void aftermath(knl::Frame& f, Completion& c);
void close(knl::Frame& f);

// The chaos witch's lucky skulls for a lucky-skull count n: the sure extra skulls and the
// percentage chance of one more.
struct LuckySkulls {
    int64_t sure;
    double chance;
};
LuckySkulls lucky_skulls(double n);

// Warning cards of the key scattered over the playable space at random board points: at most
// `count` of them, in at most 151 tries.
void scatter_warnings(const char* warning, int count);

} // namespace crafting
