// oCard, Step: villages' and cities' own productions and the cities' rules. A herbalist and a
// terrain recycler make fixed counts; a village upgrade adds a slot to its village; a dark ritual
// gives its village up for moondrops and bones; goods sold in a faerie city turn into stardrops
// or glems. A card worked in a city's slot attacks the city or befriends it, and a city falls
// when its health runs out, leaving what its kind leaves. Every frame a city turns its friendship
// into a state (hostile, neutral or friendly): a city that is not hostile is healed to full, and
// the ancient empire gives its quests up when it turns hostile and its friendly twin when it turns
// friendly.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;
using crafting::Completion;

namespace {

Var id{"id"}, x{"x"}, y{"y"}, key{"key"}, state{"state"}, color{"color"};
Var recipeOutputKey{"recipeOutputKey"}, buildingSlotID{"buildingSlotID"};
Var villageSlots{"villageSlots"}, villageSlotsMax{"villageSlotsMax"};
Var attack{"attack"}, attackBonus{"attackBonus"}, currentHP{"currentHP"}, hp{"hp"}, damageTaken{"damageTaken"};
Var friendship{"friendship"}, friendshipRate{"friendshipRate"}, friendshipMax{"friendshipMax"};
Var friendshipThresholdHostile{"friendshipThresholdHostile"};
Var friendshipThresholdFriendly{"friendshipThresholdFriendly"};
Var friendshipState{"friendshipState"}, citySpawnEnemy{"citySpawnEnemy"}, hazeID{"hazeID"};
Var friendshipBanded{"friendshipBanded"};
Var faerieBribeDestroy{"faerieBribeDestroy"}, cardTop{"cardTop"}, cardBelow{"cardBelow"};
// Of other objects.
Var slottedBuildingID{"slottedBuildingID"}, startY{"startY"};
Var infection_friendly_city_list{"infection_friendly_city_list"};
// Globals, read live.
Var currentWitch{"currentWitch"}, witchCard{"witchCard"}, peacefulMode{"peacefulMode"};
Var southExpansionsPerformed{"southExpansionsPerformed"}, achDestroyFaerie{"achDestroyFaerie"};
Var previousAncientQuest{"previousAncientQuest"}, crisisInfectionWarningGiven{"crisisInfectionWarningGiven"};
Var achBefriendFaerie{"achBefriendFaerie"};

Fn create_card{"create_card"};
Fn advanced_moondrop_create{"advanced_moondrop_create"};
Fn faerie_city_sell_value{"faerie_city_sell_value"};
Fn phoenix_building_check{"phoenix_building_check"};
Fn blueprint_known_check{"blueprint_known_check"};
Fn instance_destroy{"instance_destroy"};
Fn sound_limiter{"sound_limiter"};
Fn audio_play_sound{"audio_play_sound"};
Fn random_range{"random_range"};
Fn collision_point{"collision_point"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_delete{"ds_list_delete"};
Fn clamp{"clamp"};
Fn floor{"floor"};
Fn show_debug_message{"show_debug_message"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

using card_step::exists;
using card_step::truthy;
using crafting::make;

// A hostile city is tinted red (216, 57, 71); any other is drawn untinted.
constexpr double k_hostile_red = 4667864;
constexpr int k_nest_warnings = 40;
constexpr double k_support_cost = 0.38;

// The village or city of the slot the card (self) stands in, or -1.
Value own_village(Frame& f) { return crafting::slot_village(f[buildingSlotID]); }

// The card (self) leaves its village slot with a jump.
void jump_out_of_slot(Frame& f)
{
    f[state] = "jump";
    const Value slot = f[buildingSlotID];
    if (exists(slot)) slot[slottedBuildingID] = -1;
    f[buildingSlotID] = -1;
}

bool village_full(const Value& village) { return !(village[villageSlots] < village[villageSlotsMax]); }

// ---- a city's fall ----

// What the rules need of a city that falls, read before it is destroyed: its id no longer names
// it afterwards.
struct Fallen {
    explicit Fallen(const Value& city)
        : card(city), kind(city[key]), at_x(city[x]), at_y(city[y]), haze(city[hazeID])
    {
    }
    Value card, kind, at_x, at_y, haze;
};

// A card of the key made where the city stood, jumping.
void make_at(const Fallen& city, const char* made)
{
    create_card(made, city.at_x, city.at_y, true, Value(), Value(), Value(), Value());
}

// Moondrops where the city stood: the plain ones, and the extra ones of the run's moondrop
// setting.
void moondrops_at(const Fallen& city, int n)
{
    for (int i = 0; i < n; ++i) make_at(city, "cMoondrop");
    advanced_moondrop_create(n, city.at_x, city.at_y);
}

void destroy_haze(const Value& haze)
{
    if (exists(haze)) instance_destroy(haze);
}

// Whether a void nest or hive other than the one fallen still stands below the board's first
// bottom edge.
bool southern_nest_left(Frame& f, const Fallen& fallen)
{
    const Value first_edge = Value(object::oMapMarkerBottomRight)[startY];
    bool found = false;
    With(Value(object::oCard), [&]() -> bool {
        if (f[id] == fallen.card ||
            (!card_step::text_is(f, key, "cVoidNest") && !card_step::text_is(f, key, "cVoidHive")))
            return true;
        if (!(f[y] > first_edge)) return true;
        found = true;
        return false;
    });
    return found;
}

// What a destroyed city leaves, by its kind.
void city_leavings(Frame& f, const Fallen& city)
{
    if (city.kind == "cVoidNest" || city.kind == "cVoidHive") {
        destroy_haze(city.haze);
        moondrops_at(city, 1);
        make_at(city, "cRuinedFoundation");
        if (global[southExpansionsPerformed] == 1 && !southern_nest_left(f, city))
            crafting::scatter_warnings("cVoidWarningRed", k_nest_warnings);
        return;
    }
    if (city.kind == "cAncientEmpire") {
        destroy_haze(city.haze);
        moondrops_at(city, 10);
        for (int i = 0; i < 20; ++i) make_at(city, "cPotion");
        make_at(city, "cRuinedFoundation");
        make_at(city, "cBone");
        return;
    }
    moondrops_at(city, 2);
    make_at(city, "cBone");
    global[achDestroyFaerie] = true;
}

bool attacks_city(Frame& f)
{
    const Value own = f[key];
    return own == "cFamiliarWarrior" || (global[currentWitch] == "chaos" && f[id] == global[witchCard]) ||
           (own == "cFamiliarPhoenix" && phoenix_building_check("cTrainingCampPhoenix").truthy()) ||
           own == "cFlameOfWar";
}

void attack_city(Frame& f, const Value& city)
{
    const Value damage = card_step::text_is(f, key, "cFlameOfWar") ? Value(1) : Value(f[attack] + f[attackBonus]);
    city[currentHP] -= damage;
    sound_limiter(sound::sndHeavyHit);
    city[damageTaken] = true;
    if (city[friendship] > f[friendshipThresholdHostile]) {
        city[friendship] = 0 + f[friendshipRate] * 2;
        if (!truthy(global[peacefulMode])) city[citySpawnEnemy] = true;
    } else {
        city[friendship] = 0;
    }
    if (!(city[currentHP] <= 0)) return;
    const Fallen fallen(city);
    instance_destroy(city);
    city_leavings(f, fallen);
}

// ---- a city's friendship state ----

// Takes the quest card (self) out of its stack and destroys it; the bottom card of its stack is
// the first card under the same top that rests on the board.
void quest_leaves(Frame& f)
{
    const Value top = f[cardTop];
    Value bottom = -1;
    With(Value(object::oCard), [&]() -> bool {
        if (f[cardTop] != top || f[cardBelow] != noone.number) return true;
        bottom = f[id];
        return false;
    });
    card_step::leave_stack_and_go(f, bottom);
}

bool ancient_quest(Frame& f)
{
    return card_step::text_is(f, key, "cAncientQuest0") || card_step::text_is(f, key, "cAncientQuest1") ||
           card_step::text_is(f, key, "cAncientQuest2");
}

// Every ancient quest on the board goes; so does the empire's anger on its sentinels when
// `redden` is set.
void ancient_quests_end(Frame& f, bool redden)
{
    With(Value(object::oCard), [&] {
        if (redden && card_step::text_is(f, key, "cAncientSentinel")) f[color] = k_hostile_red;
        if (ancient_quest(f)) quest_leaves(f);
    });
    global[previousAncientQuest] = 999;
}

// The empire turned friendly: it gives way to its friendly twin, the waypoint's blueprint (once)
// and a card pack of its own, and its quests end.
void empire_befriended(Frame& f)
{
    destroy_haze(f[hazeID]);
    instance_destroy();
    const Value ex = f[x], ey = f[y];
    create_card("cAncientEmpireFriendly", ex, ey, false, Value(), Value(), Value(), Value());
    if (!blueprint_known_check("cAncientWaypointBlueprint").truthy())
        create_card("cAncientWaypointBlueprint", ex, ey, true, Value(), Value(), Value(), Value());
    create_card("cCardPackAncient", ex, ey, true, Value(), Value(), Value(), Value());
    ancient_quests_end(f, false);
}

} // namespace

namespace crafting {

// Case 3: two silversage, landing on the herbalist's own stack while it has room, and the extra
// copies the witches earn.
void herbalist(Frame& f, Completion& c)
{
    for (int i = 0; i < 2; ++i) make(f, "cSilversage", true);
    for (int i = 0; i < c.extra; ++i) make(f, "cSilversage", Value());
}

// Case 4: one reagents and the extra copies.
void terrain_recycler(Frame& f, Completion& c)
{
    make(f, "cReagents", true);
    for (int i = 0; i < c.extra; ++i) make(f, "cReagents", Value());
}

// Case 5: the village gains a slot while it can. The upgrade that fills it throws every
// upgrade card of that village out, itself included; an upgrade that finds the village already
// full jumps out alone.
void village_upgrade(Frame& f, Completion&)
{
    const Value village = own_village(f);
    if (village == -1) return;
    if (!village_full(village)) {
        village[villageSlots] += 1;
        sparkle_on(village);
    } else {
        jump_out_of_slot(f);
    }
    const Value upgrade_slot = f[buildingSlotID];
    if (upgrade_slot == -1) return;
    With(Value(object::oCard), [&] {
        if (!card_step::text_is(f, key, "cVillageUpgrade") || f[buildingSlotID] == -1) return;
        if (own_village(f) != village || !village_full(village)) return;
        jump_out_of_slot(f);
    });
}

// Case 6: moondrops (one fewer in a bottle village or the temple of rites), two bones a slot,
// and the village is gone. Outside any village only the moondrops come.
void dark_ritual(Frame& f, Completion&)
{
    const Value village = own_village(f);
    make(f, "cMoondrop", Value());
    advanced_moondrop_create(1);
    const bool lesser = village != -1 && (village[key] == "cBottleVillage" || village[key] == "cTempleOfRites");
    if (!lesser) {
        make(f, "cMoondrop", Value());
        advanced_moondrop_create(1);
    }
    if (village == -1) return;
    const int slots = floor(village[villageSlots]).to_int();
    for (int i = 0; i < slots; ++i)
        for (int b = 0; b < 2; ++b) make(f, "cBone", Value());
    instance_destroy(village);
}

// Case 7: a sale pays stardrops by the card's value at the city; a merchant or a flame of trade
// brings the city's glem. Flames of friendship and war, and the phoenix at war, make nothing
// here: the city actions follow.
void city_trade(Frame& f, Completion&)
{
    if (card_step::text_is(f, recipeOutputKey, "cStardrop")) {
        const int paid = floor(faerie_city_sell_value(f[key])).to_int();
        for (int i = 0; i < paid; ++i) make(f, "cStardrop", Value());
        return;
    }
    if (!card_step::text_is(f, key, "cFamiliarMerchant") && !card_step::text_is(f, key, "cFlameOfTrade")) return;
    static const struct {
        const char* city;
        const char* glem;
    } k_glems[] = {{"cFaerieCity1", "cRockGlem"},      {"cFaerieCity2", "cFloraGlem"},
                   {"cFaerieCity3", "cLightningGlem"}, {"cFaerieCity4", "cFloraGlem"},
                   {"cFaerieCity5", "cLightningGlem"}, {"cFaerieCapital", "cBone"}};
    const Value city = own_village(f);
    const Value city_key = city != -1 ? Value(city[key]) : Value();
    const char* glem = "cRockGlem";
    for (const auto& row : k_glems)
        if (city_key == row.city) glem = row.glem;
    make(f, glem, Value());
}

// The card in the city's slot acts on the city: attackers hurt it, the others change its
// friendship. A card whose slot or city is gone has nothing to act on.
void city_actions(Frame& f, Completion&)
{
    const Value city = own_village(f);
    if (city == -1) {
        show_debug_message(Value("oCard: the city recipe of \"") + f[key] + "\" completed outside a city's slot");
        return;
    }
    if (attacks_city(f)) {
        attack_city(f, city);
        return;
    }
    const Value own = f[key];
    const Value rate = f[friendshipRate];
    Value next;
    if (own == "cFamiliarMerchant") {
        next = city[friendship] + rate;
    } else if (own == "cFamiliarEnvoy" || own == "cFlameOfFriendship") {
        Value gain = rate * (city[friendshipState] == "Hostile" ? 1.2 : 2.0);
        if (city[key] == "cAncientEmpire") gain = rate * 0.15;
        city[friendship] = clamp(city[friendship] + gain, 0, f[friendshipMax]);
        sparkle_on(city);
        audio_play_sound(sound::sndFriendship, 0, false);
        return;
    } else if (own == "cRequestFaerieSupport") {
        next = city[friendship] - k_support_cost;
    } else if (own == "cFaerieBribe") {
        city[faerieBribeDestroy] = true;
        const Fallen fallen(city);
        instance_destroy(city);
        moondrops_at(fallen, 1);
        return;
    } else {
        next = city[friendship] + rate / 2;
    }
    city[friendship] = clamp(next, 0, f[friendshipMax]);
}

void scatter_warnings(const char* warning, int count)
{
    const Value top_left = object::oMapMarkerTopLeft;
    const Value bottom_right = object::oMapMarkerBottomRight;
    int placed = 0;
    for (int attempt = 0; placed < count && attempt <= 150; ++attempt) {
        const Value px = random_range(top_left[x], bottom_right[x]);
        const Value py = random_range(top_left[y], bottom_right[y]);
        if (collision_point(px, py, object::oPlayableSpace, false, false) == noone.number) continue;
        create_card(warning, px, py, false, false, Value(), Value(), Value());
        ++placed;
    }
}

} // namespace crafting

namespace card_step {

// Stage 28: the city's friendship band, written every frame; neutral and friendly cities are kept
// at full health.
//
// The empire's anger calls off its quests when it turns hostile. A city's band is not saved, and
// every city starts out "Neutral" until its first step bands it: an empire loaded angry (or made
// in the hostile band) would seem to turn hostile then, and call off the quests of a board that
// had them with the empire already angry. So its first banding is no turn.
void city_friendship(Frame& f, Run&)
{
    const Value fr = f[friendship];
    const Value hostile_at = f[friendshipThresholdHostile];
    const Value friendly_above = f[friendshipThresholdFriendly];
    const bool first_band = !card_step::own_flag(f, friendshipBanded);
    f[friendshipBanded] = true;
    if (fr <= hostile_at) {
        if (card_step::text_is(f, key, "cAncientEmpire") && !card_step::text_is(f, friendshipState, "Hostile") &&
            !first_band)
            ancient_quests_end(f, true);
        f[friendshipState] = "Hostile";
        f[color] = k_hostile_red;
        if (!truthy(global[crisisInfectionWarningGiven])) {
            const Value list = Value(object::oGame)[infection_friendly_city_list];
            const Value at = ds_list_find_index(list, f[id]);
            if (at != -1) ds_list_delete(list, at);
        }
        return;
    }
    f[currentHP] = f[hp];
    f[color] = c_white;
    if (fr <= friendly_above) {
        f[friendshipState] = "Neutral";
        return;
    }
    f[friendshipState] = "Friendly";
    if (card_step::text_is(f, key, "cAncientEmpire")) {
        empire_befriended(f);
    } else {
        const Value list = Value(object::oGame)[infection_friendly_city_list];
        if (ds_list_find_index(list, f[id]) == -1) ds_list_add(list, f[id]);
    }
    global[achBefriendFaerie] = true;
}

} // namespace card_step
