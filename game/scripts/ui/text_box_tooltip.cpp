// Script file text_box, the hover box: text_box opens an oTextBox and fills it with the tooltip of
// a board card (what its stack is doing, a count of a stack's cards, or the card itself), of a
// button of the button bar or of the defeat screen, then hands it the caller's origin, prompt
// flag and offset.
#include "game/scripts/ui/text_box_tooltip.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/io/ds_list.h"
#include "engine/object/collision_queries.h"
#include "engine/object/instance_state.h"
#include "game/objects/oCard/card_cells.h"

#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace font = knl_asset::font;

Var devHideTooltips{"devHideTooltips"}, currentWitch{"currentWitch"}, familiarCap{"familiarCap"};
Var summonFamiliarPortals{"summonFamiliarPortals"}, mouseState{"mouseState"}, grabbedCardID{"grabbedCardID"};
Var exploreLevel{"exploreLevel"}, currentDay{"currentDay"};
Var x{"x"}, y{"y"}, id{"id"}, object_index{"object_index"}, bottomY{"bottomY"};
Var text{"text"}, flavor_text{"flavor_text"}, origin{"origin"}, prompt{"prompt"};
Var craftingTimer{"craftingTimer"}, craftingCard{"craftingCard"}, createName{"createName"};
Var stackList{"stackList"}, createBlueprintBoxID{"createBlueprintBoxID"}, cards_in_stack{"cards_in_stack"};
Var key{"key"}, name{"name"}, desc{"desc"}, type{"type"}, state{"state"}, timer{"timer"};
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"};
Var cardsInStack{"cardsInStack"}, cardTop{"cardTop"}, cardBelow{"cardBelow"}, buildingSlotID{"buildingSlotID"};
Var familiarsCount{"familiarsCount"};

Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn array_length{"array_length"}, array_contains{"array_contains"}, is_array{"is_array"};
Fn string_get{"string_get"}, string{"string"}, set_font_string{"set_font_string"};
Fn card_stats_get{"card_stats_get"}, card_name_get{"card_name_get"};
Fn ds_list_create{"ds_list_create"}, ds_list_destroy{"ds_list_destroy"};
Fn ds_grid_create{"ds_grid_create"}, ds_grid_destroy{"ds_grid_destroy"}, ds_grid_add{"ds_grid_add"};
Fn ds_grid_get{"ds_grid_get"}, ds_grid_value_exists{"ds_grid_value_exists"}, ds_grid_value_y{"ds_grid_value_y"};
Fn nearby_cards_list{"nearby_cards_list"}, autocaster_check{"autocaster_check"};
Fn text_box_explore{"text_box_explore"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};

const Value k_text_box = object::oTextBox;
const Value k_noone = -4;
// The card-sized sprite whose size spans nearby_cards_list's rectangle.
const Value k_card_sprite = knl_asset::sprite::sCardFrame;

Value S(const char* k) { return string_get(k); }

bool any_of(const Value& v, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (v == k) return true;
    return false;
}

// The card whose timer runs for the whole stack: the first of the target's stack, while it lives.
Value first_stack_card(const Value& card)
{
    const Value stack = card[cardsInStack];
    if (!is_array(stack).truthy() || array_length(stack) < 1) return -1;
    const Value first = stack.at(0);
    return instance_exists(first).truthy() ? first : Value(-1);
}

// What a crafting stack is doing, and the countdown under it.
void activity_header(Frame& f, const game::tooltip::Target& t)
{
    using namespace game::tooltip;
    const Value first = t.first;
    const Value k = first[key], out = first[recipeOutputKey], kind = first[recipeOutputType], what = first[type];
    const Value head = HeadOpening();
    if (k == "cExplore" || any_of(out, {"explore_starter", "explore_1", "explore_2", "explore_3", "ruins_list",
                                         "void_ruins_list", "void_chasm_list", "faerie_groves_list", "all_lands"}))
        f[text] = head + S("tooltip_exploring");
    else if (what == "Enemy" || (any_of(k, {"cFamiliarWarrior", "cFlameOfWar", "cFamiliarPhoenix"}) && kind == "city"))
        f[text] = head + S("tooltip_fighting");
    else if (kind == "city" && global[currentWitch] == "chaos" && k == "cWitch")
        f[text] = head + S("tooltip_fighting");
    else if (out == "cCrystal")
        f[text] = head + S("tooltip_mining");
    else if (any_of(k, {"cFamiliarMerchant", "cFlameOfTrade"}) && kind == "city")
        f[text] = head + S("tooltip_trading");
    else if (any_of(k, {"cFamiliarEnvoy", "cFlameOfFriendship"}) && kind == "city")
        f[text] = head + S("tooltip_relations");
    else if (k == "cSummonVoid")
        f[text] = head + card_name_get(k);
    else if (any_of(out, {"cHealBlueprint", "cFamiliarHealBlueprint", "cSuperFamiliarHealBlueprint",
                          "cHoneyedTreat heal", "cPhoenixTreat heal"}))
        f[text] = head + S("tooltip_healing");
    else if (out == "all_ingredients")
        f[text] = head + S("tooltip_growing");
    else if (out == "haste")
        f[text] = head + S("tooltip_granting_haste");
    else if (out == "faerie bribe")
        f[text] = head + S("tooltip_bribing");
    else if (k == "cAncientWaypoint")
        f[text] = head + S("tooltip_beginning_end");
    else if (k == "cVoidWarning")
        f[text] = head + "...";
    else if (out == "return orders")
        f[text] = head + S("tooltip_orders");
    else if (out == "burial spell")
        f[text] = head + S("tooltip_burial");
    else if (out == "cSword" && kind != "building")
        f[text] = head + S("tooltip_increasing_attack");
    else if (out == "cShield" && kind != "building")
        f[text] = head + S("tooltip_increasing_armor");
    else if (out == "revival")
        f[text] = head + S("tooltip_reviving");
    else {
        card_stats_get(out);
        const Value made = f[createName];
        if (!made.is_undefined())
            f[text] = head + S("tooltip_creating") + SmallTag() + "\n\n\n" + string(made);
        else
            f[text] = HeadOpeningSmall();
    }

    f[flavor_text] = FootOpening();
    if (array_contains(global[summonFamiliarPortals], k).truthy() &&
        Value(object::oHUD)[familiarsCount] >= global[familiarCap])
        f[flavor_text] += Value("[c_red]") + S("tooltip_familiar_cap") + "\n";
    f[flavor_text] += Value("[c_white]") + S("tooltip_craft_time") + " ";
    f[craftingTimer] = true;
    f[craftingCard] = first;
}

// Adds a card's id to one of the summary's two single-card picks: the id while it is the first
// of its kind, -1 once a second one turns up.
void pick(Value& chosen, int& count, const Value& card)
{
    chosen = count == 0 ? card : Value(-1);
    ++count;
}

// The cards of the hovered stack (those naming its top) among the cards nearby_cards_list(anchor,
// list, 10) would list, in that list's order: nearest the search rectangle's middle first, cards
// at one distance in the order the search meets them. The rectangle reaches over most of the
// board and only the stack's cards count, so the search is asked directly for the cards it
// meets, in its own order (the same query, with its refiling of moved cards first), each card's
// top is read where it lies, and only the stack's few cards are put in order, by the key and
// the stable sort the list's ordering uses: the sorted list less the other cards. Coordinates
// that are not numbers go through the script as before.
std::vector<Value> stack_cards(const Value& anchor, const Value& top)
{
    std::vector<Value> stacked;
    const Value scale = 10;
    const Value half_width = sprite_get_width(k_card_sprite) * 0.5 * scale;
    const Value half_height = sprite_get_height(k_card_sprite) * 0.5;
    const Value cx = anchor[x], cy = anchor[y];
    const Value left = cx - half_width * scale, upper = cy - half_height * scale, right = cx + half_width * scale,
                lower = cy + half_height * scale * 10;
    const Frame* frame = Frame::Current();
    CInstance* self = frame != nullptr ? frame->self_instance() : nullptr;
    if (!Instance_IsInstance(self)) self = nullptr;
    if (!left.is_number() || !upper.is_number() || !right.is_number() || !lower.is_number()) {
        const Value nearby = ds_list_create();
        nearby_cards_list(anchor, nearby, scale);
        if (CDS_List* const listed = DsList_Get(int32_t(nearby.real()))) {
            for (int32_t i = 0; i < listed->Size(); ++i) {
                const Value card(*listed->Get(i));
                if (card[cardTop] == top) stacked.push_back(card);
            }
        }
        ds_list_destroy(nearby);
        return stacked;
    }
    const float x1 = float(left.real()), y1 = float(upper.real()), x2 = float(right.real()), y2 = float(lower.real());
    std::vector<CInstance*> met;
    Command_CollisionRectangle(self, x1, y1, x2, y2, object::oCard, false, false, &met);

    // A reference top is compared with a reference the card holds by its bits (two references
    // are equal exactly when their bits are); anything else is read and compared the general way.
    const RValue& top_held = top.raw();
    const bool top_ref = top_held.Is(RValueKind::Ref);
    std::vector<std::pair<float, size_t>> keyed;
    const float mx = (x1 + x2) / 2.0f, my = (y1 + y2) / 2.0f;
    const auto card_of = [](const CInstance* inst) {
        RValue ref;
        value_from_ref(&ref, k_RefInstance, inst->m_id);
        return Value::Adopt(ref);
    };
    for (CInstance* inst : met) {
        const RValue* theirs = top_ref ? card_step::cell_of(inst, cardTop) : nullptr;
        if (theirs != nullptr && theirs->Is(RValueKind::Ref)) {
            if (theirs->v64 != top_held.v64) continue;
        } else if (card_of(inst)[cardTop] != top) {
            continue;
        }
        Value card = card_of(inst);
        const float px = inst->m_x, py = inst->m_y;
        keyed.emplace_back((px - mx) * (px - mx) + (py - my) * (py - my), stacked.size());
        stacked.push_back(std::move(card));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<Value> sorted;
    sorted.reserve(stacked.size());
    for (const auto& k : keyed) sorted.push_back(stacked[k.second]);
    return sorted;
}

// The stack's cards counted by name, and the one card a second box should explain.
void stack_summary(Frame& f, const game::tooltip::Target& t)
{
    using namespace game::tooltip;
    Value anchor = t.card;
    if (t.first != -1) anchor = t.first;
    // The card in the hand, while it still exists: a purchase paid with the stardrops in the
    // hand spends them before the pointer lets go, and the summary of the stack under it would
    // otherwise read the place of a card that is gone (an error no script catches).
    if (global[mouseState] == "grabbing" && instance_exists(global[grabbedCardID]).truthy()) anchor = global[grabbedCardID];

    std::vector<Value> stacked = stack_cards(anchor, t.card[cardTop]);
    const int size = int(stacked.size());

    f[cards_in_stack] = ds_grid_create(2, size);
    const Value grid = f[cards_in_stack];
    int rows = 0, blueprints = 0, buildings = 0;
    Value blueprint = -1, building = -1;
    for (const Value& card : stacked) {
        const Value card_name = card[name];
        if (ds_grid_value_exists(grid, 0, 0, 2, size, card_name).truthy()) {
            const Value row = ds_grid_value_y(grid, 0, 0, 2, size, card_name);
            ds_grid_add(grid, 1, row, 1);
            continue;
        }
        ds_grid_add(grid, 0, rows, card_name);
        ds_grid_add(grid, 1, rows, 1);
        ++rows;
        if (card[type] == "Blueprint" && (card[buildingSlotID] == -1 || autocaster_check(card[id]).truthy()))
            pick(blueprint, blueprints, card[id]);
        if (card[type] == "Building" && card[state] == "placed" && card[buildingSlotID] != -1)
            pick(building, buildings, card[id]);
    }

    f[text] = HeadOpening() + S("tooltip_card_stack") + SmallTag() + "\n\n";
    for (int r = 0; r < rows; ++r)
        f[text] += Value("\n") + string(ds_grid_get(grid, 0, r)) + " x " + string(ds_grid_get(grid, 1, r));
    f[stackList] = true;
    f[createBlueprintBoxID] = building != -1 ? building : blueprint;
    ds_grid_destroy(grid);
}

// A button of the button bar: its name and description, and for Explore what the explore card
// of the current level may yield.
void button_text(Frame& f, const Value& button)
{
    using namespace game::tooltip;
    f[text] = HeadOpening() + button[name] + "\n\n" + SmallTag() + button[desc];
    if (button[name] != "Explore") return;
    const Value level = global[exploreLevel];
    const char* const keys[] = {"cExplore", "cExplore1", "cExplore2", "cExplore3"};
    for (int i = 0; i < 4; ++i)
        if (level == i) text_box_explore(keys[i]);
}

} // namespace

namespace game::tooltip {

Value Small() { return set_font_string(font::fSmall); }
Value Medium() { return set_font_string(font::fMedium); }
Value HeadOpening() { return Value("[") + Medium() + "][fa_center][fa_top]"; }
Value HeadOpeningSmall() { return Value("[") + Small() + "][fa_center][fa_top]"; }
Value FootOpening() { return Value("[") + Small() + "][fa_center][fa_bottom]"; }
Value NoteOpening() { return Value("\n\n[") + Small() + "][scale,1][fa_center][fa_bottom][/slant][c_white]"; }
Value ShortNoteOpening() { return Value("\n[") + Small() + "][scale,1][fa_center][fa_bottom][/slant][c_white]"; }
Value SmallTag() { return Value("[") + Small() + "]"; }

bool FromTracker(const Value& opener)
{
    return opener != -1 && instance_exists(opener).truthy() && opener[object_index] == object::oFamiliarTracker;
}

} // namespace game::tooltip

// function text_box(target, origin = -1, prompt = false, yOffset = 0): the hover box of a card,
// a button of the button bar or the defeat screen, made at the caller's position.
KNL_SCRIPT(text_box)
{
    using namespace game::tooltip;
    const Value target = f.arg(0);
    const Value opener = f.arg(1).is_undefined() ? Value(-1) : f.arg(1);
    const Value is_prompt = f.arg(2).is_undefined() ? Value(false) : f.arg(2);
    const Value offset = f.arg(3).is_undefined() ? Value(0) : f.arg(3);
    if (!instance_exists(target).truthy() || Value(global[devHideTooltips]).truthy()) return f.ret();

    const Value box = instance_create_layer(f[x], f[y], "Instances", k_text_box);
    With(box, [&] {
        const Value kind = target[object_index];
        if (kind == object::oCard) {
            const game::tooltip::Target t{target, opener, first_stack_card(target)};
            const bool tracker = FromTracker(opener);
            const bool lone = target[cardTop] == target[id] && target[cardBelow] == k_noone;
            if (t.first != -1 && t.first[timer] > 0 && !tracker) {
                activity_header(f, t);
            } else if (!lone && offset == 0 && !tracker) {
                stack_summary(f, t);
            } else {
                CardLines(f, t);
                CardNotes(f, t);
            }
        } else if (kind == object::oButtons) {
            button_text(f, target);
        } else if (kind == object::oGameOver) {
            f[text] = HeadOpening() + S("tooltip_game_over") + "\n\n" + SmallTag() + S("tooltip_game_over_day") + " " +
                      string(global[currentDay]) + ".";
        }
        if (opener != -1) f[origin] = opener;
        f[prompt] = is_prompt;
        f[y] += offset;
        f[bottomY] += offset;
    });
    return f.ret();
}
