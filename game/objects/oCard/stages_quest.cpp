// oCard, Step: quest cards. The fated judge hands out one judgment quest at a time and never the
// same one twice running; the return orders leave once the judge is gone; a quest's time runs
// down with the day clock unless its stack works on it, and a quest out of time vanishes (a
// judgment quest freezing a village as it goes); a fulfilled quest pays out and vanishes.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"}, state{"state"};
Var cardsInStack{"cardsInStack"}, stackCardIDs{"stackCardIDs"}, recipeOutputType{"recipeOutputType"};
Var buildingSlotID{"buildingSlotID"}, questTimer{"questTimer"}, questFulfilled{"questFulfilled"};
Var frozen{"frozen"}, friendship{"friendship"};
// Globals.
Var fatedJudgeQuestID{"fatedJudgeQuestID"}, fatedJudgeQuestPrevious{"fatedJudgeQuestPrevious"};
Var fatedJudgeID{"fatedJudgeID"}, judgmentQuestCards{"judgmentQuestCards"};
Var nonStandardVillages{"nonStandardVillages"}, daySpeed{"daySpeed"}, ancientEmpireID{"ancientEmpireID"};

Fn choose{"choose"};
Fn create_card{"create_card"};
Fn instance_destroy{"instance_destroy"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn ds_exists{"ds_exists"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn sound_limiter{"sound_limiter"};
Fn burst_effect{"burst_effect"};
Fn sparkle_effect{"sparkle_effect"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

const char* const k_judgment_quests[] = {"cFatedJudgeQuest0", "cFatedJudgeQuest1", "cFatedJudgeQuest2"};
// The judge draws at most this many times for a quest other than the last one; past that (a
// draw that keeps repeating the last quest) it takes the first quest that differs.
constexpr int k_judge_draws = 64;
// A fulfilled ancient quest raises the empire's friendship by this much.
constexpr double k_ancient_friendship = 0.2;

bool is_key(Frame& f, const char* k) { return card_step::text_is(f, key, k); }

// The bottom card of the card's stack, or -1 when its member list names no live card.
Value bottom_card(Frame& f)
{
    const Value stack = f[cardsInStack];
    if (card_step::length(stack) == 0) return -1;
    const Value first = stack.at(0);
    return card_step::exists(first) ? first : Value(-1);
}

} // namespace

// Takes the card out of its stack and destroys it; the stack's other cards close up over it.
// Without a bottom card, or at the bottom itself, the card does it all as itself: once destroyed
// it stays readable through its own frame, though no longer found by its id.
void card_step::leave_stack_and_go(Frame& f, const Value& bottom)
{
    const Value me = f[id];
    const auto close_up = [&] {
        const Value list = f[stackCardIDs];
        if (!ds_exists(list, ds_type_list).truthy()) return;
        const Value at = ds_list_find_index(list, me);
        if (at != -1) ds_list_delete(list, at);
        restack();
    };
    if (bottom == -1 || bottom == me) {
        restack_list();
        instance_destroy();
        close_up();
        return;
    }
    With(bottom, [&] { restack_list(); });
    instance_destroy();
    With(bottom, close_up);
}

namespace {

// A failed judgment quest freezes the first ordinary village not frozen yet.
void freeze_a_village(Frame& f)
{
    With(Value(object::oCard), [&]() -> bool {
        if (!card_step::text_is(f, type, "Village") || card_step::key_in(f, nonStandardVillages) ||
            card_step::own_flag(f, frozen))
            return true;
        f[frozen] = true;
        sound_limiter(sound::sndFreeze);
        burst_effect(8, object::oSmoke, 0.5, knl_asset::sprite::sFrostShard);
        return false;
    });
}

} // namespace

namespace card_step {

// A judgment quest other than the previous one: drawn until one differs. The draw is bounded: a
// random source stuck on the previous quest would hold the step for ever, so after 64 draws the
// first quest that differs is taken.
Value draw_judgment_quest(const Value& previous, Value (*draw)())
{
    for (int i = 0; i < k_judge_draws; ++i) {
        const Value c = draw();
        if (c != previous) return c;
    }
    for (const char* k : k_judgment_quests)
        if (Value(k) != previous) return k;
    return k_judgment_quests[0];
}

// The second part of stage 42: the fated judge and the return orders.
void judge_and_orders(Frame& f, Run&)
{
    if (is_key(f, "cFatedJudge") && global[fatedJudgeQuestID] == -1) {
        const Value q = draw_judgment_quest(global[fatedJudgeQuestPrevious], [] {
            return choose(k_judgment_quests[0], k_judgment_quests[1], k_judgment_quests[2]);
        });
        global[fatedJudgeQuestPrevious] = q;
        create_card(q, f[x], f[y], true, false, Value(), Value(), Value());
    }
    if (is_key(f, "cReturnOrders") && global[fatedJudgeID] == -1) {
        const Value bottom = bottom_card(f);
        if (bottom != -1) card_step::leave_stack_and_go(f, bottom);
    }
}

// Stage 46: the quest timer with its holds and the failure, then the fulfilment.
void quest_cards(Frame& f, Run&)
{
    const Value bottom = bottom_card(f);
    const bool meal = is_key(f, "cFriendlySoup") || is_key(f, "cArchivistsPasta");
    const bool held = bottom != -1 && (bottom[recipeOutputType] == "quest" ||
                                       (meal && (f[buildingSlotID] == -1 || !card_step::text_is(f, state, "placed"))));
    bool gone = false;
    if (!held) {
        if (f[questTimer] > 0) {
            f[questTimer] -= global[daySpeed];
        } else {
            card_step::leave_stack_and_go(f, bottom);
            if (card_step::key_in(f, judgmentQuestCards) && global[fatedJudgeID] != -1) freeze_a_village(f);
            gone = true;
        }
    }

    // A quest fulfilled in the very frame its time ran out was still fulfilled: it pays, though
    // it has already gone.
    if (!card_step::text_is(f, type, "Quest") || !card_step::own_flag(f, questFulfilled)) return;
    const Value empire = global[ancientEmpireID];
    if ((is_key(f, "cAncientQuest1") || is_key(f, "cAncientQuest2")) && empire != -1) {
        empire[friendship] += k_ancient_friendship;
        With(empire, [&] { sparkle_effect(8, 0.8, Value()); });
    } else {
        create_card("cCardPackFate", f[x], f[y], true, Value(), Value(), Value(), Value());
    }
    sound_limiter(sound::sndQuestChime);
    if (!gone) instance_destroy();
}

// Every card that is no quest and no meal keeps no quest time.
void quest_timer_clear(Frame& f, Run&) { f[questTimer] = 0; }

} // namespace card_step
