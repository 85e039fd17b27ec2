// oCard, Step: the Temple of Rites. When its three slots hold a rite card, a familiar and a bone,
// the temple performs the rite: the rite's effect, the familiar and the bone sacrificed, the rite
// card back on the board, and the temple closed for three days of day-clock time (two with the
// accelerated rites). The lasting rites hold their flag for one day of day-clock time; when it
// runs out the familiars lose the courage they were given.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, type{"type"}, state{"state"};
Var templeSlotID1{"templeSlotID1"}, templeSlotID2{"templeSlotID2"}, templeSlotID3{"templeSlotID3"};
Var villageCollapsed{"villageCollapsed"}, templeActiveTimer{"templeActiveTimer"};
Var templeCooldownTimer{"templeCooldownTimer"}, templeCooldownTimerStart{"templeCooldownTimerStart"};
Var buildingSlotID{"buildingSlotID"}, stackCardIDs{"stackCardIDs"}, currentHP{"currentHP"}, hp{"hp"};
Var armor{"armor"}, armorCap{"armorCap"}, attackBonus{"attackBonus"};
// Of the slots, the ping, the spell circle and the game manager.
Var slottedBuildingID{"slottedBuildingID"}, image_blend{"image_blend"}, origin{"origin"};
Var all_faerie_cities{"all_faerie_cities"};
// Globals.
Var riteCards{"riteCards"}, attackSpellsList{"attackSpellsList"}, witchCard{"witchCard"};
Var familiarTrackerList{"familiarTrackerList"}, dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"};
Var daySpeed{"daySpeed"}, cityPrevious{"cityPrevious"}, cityPreviousPrevious{"cityPreviousPrevious"};
Var riteOfCourageActive{"riteOfCourageActive"}, riteOfFateActive{"riteOfFateActive"};
Var riteOfAbundanceActive{"riteOfAbundanceActive"}, achRite{"achRite"};

Fn wonder_owned_check{"wonder_owned_check"};
Fn sound_limiter{"sound_limiter"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"};
Fn restack_list{"restack_list"};
Fn restack{"restack"};
Fn create_card{"create_card"};
Fn card_find{"card_find"};
Fn clamp{"clamp"};
Fn irandom{"irandom"};
Fn random{"random"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn show_debug_message{"show_debug_message"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// Courage is taken back down to 0 and never past this.
constexpr double k_attack_bonus_cap = 998001;
// The wealth rite's stardrops.
constexpr int k_wealth = 20;
// The hunt draws this often before it takes the first city that is not one of the last two.
constexpr int k_hunt_draws = 100;

using card_step::exists;
using card_step::in_keys;
using card_step::truthy;

// Runs `body` as each familiar the tracker lists, in list order.
template <class Body>
void each_familiar(Body body)
{
    const Value list = global[familiarTrackerList];
    for (Value i = 0; i < ds_list_size(list); ++i) {
        const Value card = ds_list_find_value(list, i);
        if (exists(card)) With(card, body);
    }
}

bool rite(const Value& card) { return in_keys(riteCards, card[key]); }
bool familiar(const Value& card)
{
    return card[type] == "Witch" && card != global[witchCard] &&
           (!in_keys(attackSpellsList, card[key]) || card[key] == "cShackledFaerie" || card[key] == "cShackledVoid");
}
bool bone(const Value& card) { return card[key] == "cBone"; }

// The card standing in the temple slot, or -1 (a slot that names a card elsewhere counts empty).
Value slot_card(const Value& slot)
{
    if (!exists(slot)) return Value(-1);
    const Value card = slot[slottedBuildingID];
    if (card == -1 || !exists(card) || card[buildingSlotID] != slot) return Value(-1);
    return card;
}

void take_city(const Value& city)
{
    global[cityPreviousPrevious] = global[cityPrevious];
    global[cityPrevious] = city;
}

} // namespace

namespace card_step {

// A faerie city the hunt calls: drawn until one qualifies, bounded (see the function's end).
Value hunt_city(const HuntDraws& draws)
{
    const Value cities = Value(object::oGame)[all_faerie_cities];
    const Value size = ds_list_size(cities);
    const auto recent = [](const Value& k) { return k == global[cityPrevious] || k == global[cityPreviousPrevious]; };
    // The first faerie city is called only before the day's last quarter.
    const auto by_the_hour = [](const Value& k) {
        return !(k == "cFaerieCity1") || global[dayTimer] < global[dayTimerMax] * 0.75;
    };
    const auto allowed = [&](const Value& k) { return card_find(k) == -1 && by_the_hour(k); };
    if (size > 0) {
        for (int draw = 0; draw < k_hunt_draws; ++draw) {
            const Value k = ds_list_find_value(cities, draws.index(size - 1));
            const bool rare_again = draws.percent() < 5;
            if (k == -1 || recent(k)) continue;
            if (!(card_find(k) == -1 || rare_again)) continue;
            if (!by_the_hour(k)) continue;
            take_city(k);
            return k;
        }
    }
    // The draws above are bounded, so they may miss a city that qualifies, or find none when none
    // does. The first city the rules allow (not one of the last two, not on the board, and not
    // the first faerie city late in the day) is taken then; when the rules allow none, the first
    // city that is not one of the last two, whatever stands on the board and whatever the hour.
    for (int pass = 0; pass < 2; ++pass) {
        for (Value i = 0; i < size; ++i) {
            const Value k = ds_list_find_value(cities, i);
            if (k == -1 || recent(k)) continue;
            if (pass == 0 && !allowed(k)) continue;
            if (pass == 1) show_debug_message(Value("oCard: the hunt found no city it may call and takes ") + k);
            take_city(k);
            return k;
        }
    }
    show_debug_message("oCard: the hunt found no city it may call");
    return Value(-1);
}

} // namespace card_step

namespace {

void rite_effect(Frame& f, const Value& rite_key)
{
    if (rite_key == "cRiteOfIron") {
        each_familiar([&] {
            f[armor] = clamp(f[armor] + 1, 0, f[armorCap]);
            crafting::sparkle_on(f[id]);
        });
    } else if (rite_key == "cRiteOfRescue") {
        each_familiar([&] {
            if (!card_step::text_is(f, type, "Witch") || f[id] == global[witchCard] || !(f[currentHP] < f[hp]) ||
                card_step::key_in(f, attackSpellsList))
                return;
            f[currentHP] = clamp(f[currentHP] + 2, 0, f[hp]);
            const Value circle = instance_create_layer(f[x], f[y], "Instances", object::oSpellCircle);
            circle[origin] = f[id];
        });
        sound_limiter(sound::sndHeal);
    } else if (rite_key == "cRiteOfCourage") {
        global[riteOfCourageActive] = true;
        f[templeActiveTimer] = global[dayTimerMax];
        each_familiar([&] {
            f[attackBonus] += 1;
            crafting::sparkle_on(f[id]);
        });
    } else if (rite_key == "cRiteOfWealth") {
        for (int i = 0; i < k_wealth; ++i) create_card("cStardrop", f[x], f[y], true);
    } else if (rite_key == "cRiteOfFate") {
        global[riteOfFateActive] = true;
        f[templeActiveTimer] = global[dayTimerMax];
    } else if (rite_key == "cRiteOfAbundance") {
        global[riteOfAbundanceActive] = true;
        f[templeActiveTimer] = global[dayTimerMax];
    } else if (rite_key == "cRiteOfTheHunt") {
        const Value city = card_step::hunt_city(
            {[](const Value& top) { return irandom(top); }, [] { return random(100); }});
        if (city != -1) create_card(city, f[x], f[y], true, false);
    } else if (rite_key == "cRiteOfTheNewMoon") {
        create_card("cSummonVoid", f[x], f[y], true);
    }
}

// A card of the rite leaves its slot for the board, sparkling; the sacrificed ones are destroyed.
void leave_slot(Frame& f, const Value& card, bool sacrificed, bool wounded)
{
    With(card, [&] {
        crafting::sparkle_on(f[id]);
        restack_list();
        f[state] = "placed";
        f[buildingSlotID] = -1;
        if (sacrificed) {
            if (wounded) f[currentHP] = 0;
            instance_destroy();
            card_step::unlist(f[stackCardIDs], f[id]);
        }
        restack();
    });
}

void perform(Frame& f, const Value& rite_card, const Value& familiar_card, const Value& bone_card)
{
    global[achRite] = true;
    rite_effect(f, rite_card[key]);
    const int days = wonder_owned_check("cAcceleratedRites3").truthy() ? 2 : 3;
    f[templeCooldownTimer] = global[dayTimerMax] * days;
    f[templeCooldownTimerStart] = f[templeCooldownTimer];
    f[villageCollapsed] = true;
    sound_limiter(sound::sndRite);
    const Value ping = instance_create_layer(f[x], f[y], "Instances", object::oPing);
    ping[image_blend] = c_white;
    leave_slot(f, rite_card, false, false);
    leave_slot(f, familiar_card, true, true);
    leave_slot(f, bone_card, true, false);
}

} // namespace

namespace card_step {

// Stage 41 (the guard: the temple, not jumping, with its outline and slots).
void temple_of_rites(Frame& f, Run&)
{
    Value cards[3] = {Value(-1), Value(-1), Value(-1)};
    if (!truthy(f[villageCollapsed])) {
        const Var* const slots[] = {&templeSlotID1, &templeSlotID2, &templeSlotID3};
        for (int k = 0; k < 3; ++k) cards[k] = slot_card(f[*slots[k]]);
    }
    if (cards[0] != -1 && cards[1] != -1 && cards[2] != -1) {
        Value rite_card = -1, familiar_card = -1, bone_card = -1;
        for (const Value& card : cards) {
            if (rite_card == -1 && rite(card)) rite_card = card;
            if (familiar_card == -1 && familiar(card)) familiar_card = card;
            if (bone_card == -1 && bone(card)) bone_card = card;
        }
        if (rite_card != -1 && familiar_card != -1 && bone_card != -1)
            perform(f, rite_card, familiar_card, bone_card);
    }

    if (f[templeActiveTimer] > 0) {
        f[templeActiveTimer] -= global[daySpeed];
    } else {
        if (truthy(global[riteOfCourageActive])) {
            each_familiar([&] { f[attackBonus] = clamp(f[attackBonus] - 1, 0, k_attack_bonus_cap); });
        }
        global[riteOfCourageActive] = false;
        global[riteOfFateActive] = false;
        global[riteOfAbundanceActive] = false;
    }

    if (f[templeCooldownTimer] > 0) f[templeCooldownTimer] -= global[daySpeed];
    else f[villageCollapsed] = false;
}

} // namespace card_step
