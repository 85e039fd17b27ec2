// What the stages of create_card share across the files of the card helpers: one call's
// parameters, rolls and key, and the stages that live in files of their own (the key draw of a
// list, the per-key setup rules).
#pragma once

#include <initializer_list>
#include <span>

#include "engine/script/knl/knl.h"

namespace cards {

// One call of create_card: its parameters as the steps change them, its rolls and its key.
// Every call keeps its own, so a nested call (a follow-up card) never disturbs the outer one.
struct CreateCall {
    knl::Value cardKey, spawnX, spawnY, animateJump, autoStack, applyEffects, stackTarget, isDuplicate;
    // Drawn on every call, for the key draw of a list.
    knl::Value resourceRoll, recordRoll;
    knl::Value key;
    // The new card, and its type as its record gave it: the sound and the counts read the type
    // from here, so a rule that destroys the card leaves them what they need.
    knl::Value card, type;
};

// The most passes a redrawing key draw makes before it takes its fallback. The game's lists
// always offer an acceptable entry long before; only a list that offers none reaches it.
inline constexpr int k_redraw_bound = 10000;

// Run as the creator, before the card exists: the key a list yields (card packs, sites,
// groves, ingredients, message packs, loot, exploring); it may change the run's globals and
// create the exploration's unique resource first.
knl::Value draw_key_from_list(knl::Frame& f, CreateCall& call);
// The exploration draw of the four exploration lists (`which` 0 to 3: explore_starter,
// explore_1, explore_2, explore_3), as the creator.
knl::Value draw_exploration(knl::Frame& f, CreateCall& call, int which);

// One setup rule, run as the new card with the creator as other.
using SetupRule = void (*)(knl::Frame& f, CreateCall& call);
// The setup rules of villages, trade, quests, chests and packs, and those of witches,
// familiars, wonders and achievements, each in its order.
std::span<const SetupRule> village_rules();
std::span<const SetupRule> witch_rules();
// Runs both halves in order. Once a rule has destroyed the card, the rules after it skip it.
void apply_setup_rules(knl::Frame& f, CreateCall& call);

// Whether the call's new card has been destroyed (by its own setup rules).
bool card_gone(const CreateCall& call);
// The creator's key, read as the new card with the creator as other; undefined when the creator
// has none (it is no card), which equals no key.
knl::Value creator_key(knl::Frame& f);
// A random entry of a list: the value at irandom(size - 1).
knl::Value random_entry(const knl::Value& list);
// Whether the card running now has one of the keys.
bool key_is(knl::Frame& f, std::initializer_list<const char*> keys);
// A follow-up card made where the card running now is, jumping, with the other parameters'
// defaults.
void follow_up(knl::Frame& f, const char* made);

} // namespace cards
