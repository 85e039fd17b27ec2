// Script file text_box, a single card's tooltip: first its name, description (which some cards
// replace by a text of their state or of the playing witch), flavour, combat values, status
// effects and village and city lines; then the notes of its kind (chests, trade slots, explore
// cards, blueprints, wonders, rites and the chaos witch's numbers). The later of two writes to
// the flavour line wins, so the order of the steps is the order of the texts' precedence.
#include "game/markup_text.h"
#include "game/game_verbs.h"
#include "game/scripts/ui/text_box_tooltip.h"
#include "knl_assets.h"

using namespace knl;

namespace game::tooltip {

namespace {

namespace object = knl_asset::object;

Var currentWitch{"currentWitch"}, witchCard{"witchCard"}, chaosDailyMinimumArmor{"chaosDailyMinimumArmor"};
Var letterCards{"letterCards"}, attackSpellsList{"attackSpellsList"}, voidKingArmCards{"voidKingArmCards"};
Var chestCards{"chestCards"}, riteCards{"riteCards"}, chefRecipeCards{"chefRecipeCards"};
Var uniqueSpellCards{"uniqueSpellCards"}, chaosGatewayCost{"chaosGatewayCost"}, celestialLinks{"celestialLinks"};
Var chaosLuckySkullCount{"chaosLuckySkullCount"}, ancientWaypointActivated{"ancientWaypointActivated"};
Var riteOfCourageActive{"riteOfCourageActive"}, riteOfFateActive{"riteOfFateActive"};
Var riteOfAbundanceActive{"riteOfAbundanceActive"};
Var celestial_link_id_list{"celestial_link_id_list"}, wonders_base_list{"wonders_base_list"};
Var wonders_mid_list{"wonders_mid_list"};

Var text{"text"}, textName{"textName"}, flavor_text{"flavor_text"}, leftAligned{"leftAligned"};
Var phoenixCard{"phoenixCard"}, craftingTimer{"craftingTimer"}, craftingCard{"craftingCard"};
Var id{"id"}, key{"key"}, name{"name"}, desc{"desc"}, flavor{"flavor"}, type{"type"}, timer{"timer"};
Var friendshipState{"friendshipState"}, attack{"attack"}, attackBonus{"attackBonus"}, hp{"hp"};
Var currentHP{"currentHP"}, armor{"armor"}, armorCap{"armorCap"}, weakened{"weakened"}, marked{"marked"};
Var frozen{"frozen"}, hasteTimer{"hasteTimer"}, color{"color"}, stackable{"stackable"};
Var customCardName{"customCardName"}, corpseKey{"corpseKey"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"}, questTimer{"questTimer"};
Var tradeSlotValue{"tradeSlotValue"}, templeActiveTimer{"templeActiveTimer"};
Var templeCooldownTimer{"templeCooldownTimer"};

Fn string_get{"string_get"}, string{"string"}, card_name_get{"card_name_get"};
Fn array_contains{"array_contains"}, clamp{"clamp"}, instance_exists{"instance_exists"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn input_binding_get{"input_binding_get"}, input_binding_get_name{"input_binding_get_name"};
Fn text_box_explore{"text_box_explore"}, text_box_recipe{"text_box_recipe"};

Value S(const char* k) { return string_get(k); }

bool any_of(const Value& v, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (v == k) return true;
    return false;
}

bool in(const Var& list, const Value& k) { return array_contains(global[list], k).truthy(); }

bool in_game_list(const Var& list, const Value& v)
{
    return ds_list_find_index(Value(object::oGame)[list], v) != -1;
}

// A status effect's line: its name in its colour, then a dash and its explanation.
Value status(const char* colour, const Value& label, const Value& rest)
{
    return Value("\n\n") + colour + label + "[c_white][scale,0.9]" + rest;
}

// 1. The description, which a card's state or the playing witch may replace; a later row wins.
Value description(const Value& card)
{
    const Value k = card[key], witch = global[currentWitch];
    Value d = card[desc];
    const bool hostile = card[friendshipState] == "Hostile";
    if (card[type] == "City" && hostile && !any_of(k, {"cVoidNest", "cVoidHive"})) {
        d = S("tooltip_hostile_city");
        if (witch == "chaos") d = S("tooltip_hostile_city_chaos");
        if (witch == "phoenix") d = S("tooltip_hostile_city_phoenix");
    }
    if (k == "cAncientEmpire" && hostile) {
        d = S("tooltip_enemy_city");
        if (witch == "chaos") d = S("tooltip_enemy_city_chaos");
        if (witch == "phoenix") d = S("tooltip_enemy_city_phoenix");
    }
    if (k == "cBanishment") {
        // The key's name is the player's binding: markup inside it stays literal.
        const Value label = input_binding_get_name(input_binding_get(game::verb::SELL, Value(), Value(), Value()));
        d = S("tooltip_banishment") + MarkupLiteral(string(label)) + " " + S("tooltip_banishment_1");
    }
    if (witch == "chaos" && k == "cSword") d = S("tooltip_sword_chaos");
    if (witch == "chaos" && k == "cShield") d = S("tooltip_shield_chaos");
    if ((witch == "chaos" || witch == "phoenix") && k == "cFrostCrystal") d = S("tooltip_frost_crystal_chaos");
    if (witch == "phoenix") {
        struct Row {
            const char* key;
            const char* text;
        };
        static const Row rows[] = {{"cBottleVillage", "tooltip_phoenix_bottle_desc"},
                                   {"cFaerieCity0", "tooltip_phoenix_city_0"},
                                   {"cFaerieCity1", "tooltip_phoenix_city_1"},
                                   {"cFaerieCity2", "tooltip_phoenix_city_2"},
                                   {"cFaerieCity3", "tooltip_phoenix_city_3"},
                                   {"cFaerieCity4", "tooltip_phoenix_city_4"},
                                   {"cFaerieCity5", "tooltip_phoenix_city_5"},
                                   {"cFaerieCapital", "tooltip_phoenix_city_6"},
                                   {"cAncientEmpire", "tooltip_phoenix_ancient_empire"}};
        for (const Row& r : rows)
            if (k == r.key) d = S(r.text);
    }
    return d;
}

// The attack, hit points and armour of a witch, familiar, enemy or corpse, with its status lines.
Value combat(Frame& f, const Target& t)
{
    const Value card = t.card, k = card[key];
    const bool thorny = any_of(k, {"cFamiliarBramblepelt", "cVoidBramble"});
    Value bonus_text = "";
    if (card[attackBonus] > 0 || (card[armor] > 0 && thorny) || card[weakened] > 0) {
        Value b = card[attackBonus];
        if (thorny) b += card[armor];
        if (b > 0) bonus_text = Value("[#32ED9B] + ") + string(b) + "[c_white]";
        if (card[weakened] > 0) bonus_text += Value("[c_red] - ") + string(card[weakened]) + "[c_white]";
    }
    const Value shown_hp = clamp(card[currentHP], 0, 999);

    // A corpse names whom it was; the player's name for it is text, never markup.
    Value corpse = "";
    if (k == "cCorpse") {
        Value who = string(card[customCardName]);
        const Value was = card_name_get(card[corpseKey]);
        if (who != was) who = who + " the " + string(was);
        corpse = Value("[scale,1]") + S("tooltip_corpse_of") + " " + MarkupLiteral(who) + "\n\n[scale,0.85]";
    }

    Value out = Value("[/slant][c_white]\n") + corpse + "[scale,0.9][sHUDSword] " + "[scale,1]" + string(card[attack]) +
                bonus_text + "    " + "[scale,0.9][sHUDHeart] " + "[scale,1]" + string(shown_hp) + " / " +
                string(card[hp]);
    if (card[armor] > 0) out += Value("    [scale,0.9][sHUDShield] [scale,1]") + string(card[armor]);
    if (global[currentWitch] == "chaos" && card == global[witchCard]) {
        out += Value("\n") + S("tooltip_armor_cap") + " " + string(card[armorCap]);
        out += Value("\n") + S("tooltip_daily_armor") + " " + string(global[chaosDailyMinimumArmor]);
    }

    if (card[frozen].get().truthy()) {
        out += status("[c_aqua]", S("tooltip_frozen"), Value(" - ") + S("tooltip_frozen_desc"));
        if (card[type] == "Enemy") out += Value(" ") + S("tooltip_frozen_enemies");
    }
    if (card[weakened] > 0)
        out += status("[c_red]", S("tooltip_weakened"),
                      Value(" - -") + string(card[weakened]) + " " + S("tooltip_weakened_desc"));
    if (card[marked].get().truthy())
        out += status("[c_red]", S("tooltip_marked"), Value(" - ") + S("tooltip_marked_desc"));
    if (card[hasteTimer] > 0) {
        out += status("[c_orange]", S("tooltip_haste"), Value(" - ") + S("tooltip_haste_desc"));
        if (!(card[timer] > 0)) {
            out += Value(" ") + S("tooltip_haste_expires") + " ";
            f[craftingTimer] = true;
            f[craftingCard] = t.first;
        }
    }
    if (thorny) out += status("[#f87057]", S("tooltip_thorns"), Value(" - ") + S("tooltip_thorns_desc"));
    if (card[type] == "Enemy" &&
        (card[frozen].get().truthy() || card[attack] <= 0 || card[color] == c_white ||
         (in(voidKingArmCards, k) && !card[stackable].get().truthy())))
        out += status("[c_ltgray]", S("tooltip_non_threatening"), Value(" - ") + S("tooltip_non_threatening_desc"));
    if (k == "cVoidColossus")
        out += status("[#32ED9B]", S("tooltip_regenerative"), Value(" - ") + S("tooltip_regenerative_desc"));
    return out;
}

// The armour cap of the witch card, when there is one: a missing witch card drops the note.
bool witch_armor_cap(Value& cap)
{
    const Value witch = global[witchCard];
    if (!instance_exists(witch).truthy()) return false;
    cap = witch[armorCap];
    return true;
}

} // namespace

void CardLines(Frame& f, const Target& t)
{
    const Value card = t.card, k = card[key], kind = card[type];
    const Value d = description(card);
    if (global[currentWitch] == "phoenix" && k == "cFamiliarPhoenix") f[phoenixCard] = card[id];

    f[textName] = HeadOpening() + card[name];
    f[text] = f[textName] + "\n\n" + SmallTag() + d;
    if (in(letterCards, k)) {
        f[text] = SmallTag() + "[fa_left]" + d;
        f[leftAligned] = true;
        f[flavor_text] = Value("[") + Small() + "][fa_center][fa_bottom][scale,0.9]" + "[sLetterSignature]" + "\n";
    }

    const Value flavour = card[flavor];
    if (flavour != "" || kind == "Enemy" || kind == "Witch" || k == "cCorpse") {
        f[flavor_text] = Value("[") + Small() + "][fa_center][fa_bottom][slant][scale,0.85][#867395]" + string(flavour);
        if (kind == "Witch" && card != global[witchCard] && !in(attackSpellsList, k) && k != "cFatedJudge") {
            if (flavour != "") f[flavor_text] += "\n\n";
            f[flavor_text] += S("tooltip_familiar_name");
        }
        if (kind == "Witch" || kind == "Enemy" || k == "cCorpse") {
            f[flavor_text] += combat(f, t);
            if (FromTracker(t.origin) && t.first != -1) {
                if (t.first[timer] > 0) {
                    f[flavor_text] += Value("[") + Small() + "][fa_center][fa_bottom]\n\n";
                    f[flavor_text] += Value("[c_white]") + S("tooltip_stack_crafting") + "\n" + S("tooltip_craft_time");
                    f[craftingTimer] = true;
                    f[craftingCard] = t.first;
                }
                if (t.first[key] == "cFamiliarPhoenix") f[phoenixCard] = card[id];
            }
        }
        if (kind == "Village" && !any_of(k, {"cFortuneTeller", "cTempleOfRites", "cPhoenixTamer", "cPhoenixTamerWonder"})) {
            Value lines = Value("\n\n") + S("tooltip_village_name") + "\n\n" + S("tooltip_village_collapse");
            if (card[frozen].get().truthy())
                lines += Value("\n\n[/slant][c_aqua]") + S("tooltip_frozen") + "[c_white][scale,0.9] - " +
                         S("tooltip_frozen_village");
            f[flavor_text] += lines;
        }
        if (kind == "City" && card[friendshipState] == "Friendly")
            f[flavor_text] += Value("\n[/slant][#32ED9B]") + S("tooltip_friendly") + "[c_white] - " +
                              S("tooltip_city_friendly");
        if (k == "cAncientEmpireFriendly")
            f[flavor_text] += Value("\n[/slant][#32ED9B]") + S("tooltip_friendly") + "[c_white] - " +
                              S("tooltip_empire_friendly");
    }
}

void CardNotes(Frame& f, const Target& t)
{
    const Value card = t.card, k = card[key];
    const auto count_of = [&](const Value& n) { return string(n); };

    if (in(chestCards, k)) {
        f[flavor_text] = FootOpening() + "[c_white]" + S("tooltip_storage_limit") + " " +
                         count_of(card[storageChestContainsCountMax]);
        if (card[storageChestContains] != "")
            f[flavor_text] += Value("\n") + S("tooltip_storage_contains") + " " +
                              string(card_name_get(card[storageChestContains])) + " x " +
                              count_of(card[storageChestContainsCount]);
    }
    if (k == "cFortuneChest")
        f[flavor_text] = FootOpening() + "[c_white]" + S("tooltip_storage_stardrop") + " " +
                         count_of(card[storageChestContainsCount]) + " / " + count_of(card[storageChestContainsCountMax]);
    if (any_of(k, {"cLighthouseFoundationChest", "cLighthouseSpireChest", "cLighthouseLampChest", "cLighthouseCoreChest",
                   "cPhoenixTamerChest", "cPhoenixTamerWonderChest"}))
        f[flavor_text] = FootOpening() + "[c_white]" + string(card_name_get(card[storageChestContains])) + ": " +
                         count_of(card[storageChestContainsCount]) + " / " + count_of(card[storageChestContainsCountMax]);
    if (card[questTimer] > 0 &&
        !any_of(k, {"cAncientQuest0", "cAncientQuest1", "cAncientQuest2", "cCouncilQuestGoldenWonder"})) {
        f[flavor_text] += ShortNoteOpening() + S("tooltip_expires") + " ";
        f[craftingTimer] = true;
        f[craftingCard] = t.first;
    }
    if (any_of(k, {"cTradeHubSlot", "cIngredientStoreSlot", "cTraderSlot"})) {
        const char* icon = k == "cIngredientStoreSlot" ? "[sHUDCookingToken]" : "[sHUDStardrop]";
        f[flavor_text] = FootOpening() + "[c_white]" + MarkupLiteral(string(card[customCardName])) + "\n" +
                         string(card[tradeSlotValue]) + icon;
    }
    if (k == "cChaosGatewaySlot")
        f[flavor_text] = FootOpening() + "[c_white]" + S("tooltip_cost") + " " + string(global[chaosGatewayCost]) +
                         "[sHUDChaosSkull]";
    else if (any_of(k, {"cExplore", "cExplore1", "cExplore2", "cExplore3", "cFaerieGroves"}))
        text_box_explore(k);

    if (k == "cCelestialLink" && in_game_list(celestial_link_id_list, card[id])) {
        const Value links = global[celestialLinks];
        Value count_text = "", bonus_text = "";
        int bonus = 0;
        if (links > 1) {
            bonus = 1;
            count_text = S("tooltip_celestial_links") + " " + string(links);
        }
        if (bonus > 0) bonus_text = Value("\n") + S("tooltip_celestial_link_bonus") + string(bonus);
        f[flavor_text] += ShortNoteOpening() + count_text + bonus_text;
    }
    if (card[type] == "Blueprint" && !in(riteCards, k)) text_box_recipe(k, Value());
    if (in(chefRecipeCards, k)) text_box_recipe(k, true);
    if (k == "cAncientWaypoint" && global[ancientWaypointActivated].get().truthy())
        f[flavor_text] += NoteOpening() + S("tooltip_ancient_waypoint_inactive");
    if (in_game_list(wonders_base_list, k))
        f[flavor_text] += NoteOpening() + S("tooltip_wonder_foundation") + "[scale,0.9]\n" + S("tooltip_wonder_stages");
    if (in_game_list(wonders_mid_list, k))
        f[flavor_text] += NoteOpening() + S("tooltip_wonder_incomplete") + "[scale,0.9]\n" + S("tooltip_wonder_stages");
    if (in(uniqueSpellCards, k)) f[flavor_text] += NoteOpening() + string(card[name]) + " " + S("ui_cast_once");
    if (card[type] == "Land")
        f[flavor_text] += Value("\n\n[") + Small() + "][scale,0.9][fa_center][fa_bottom][/slant][c_white]" +
                          S("tooltip_beacon");
    if (k == "cTempleOfRites") {
        if (card[templeActiveTimer] > 0) {
            Value rite = "";
            if (global[riteOfCourageActive].get().truthy()) rite = card_name_get("cRiteOfCourage");
            if (global[riteOfFateActive].get().truthy()) rite = card_name_get("cRiteOfFate");
            if (global[riteOfAbundanceActive].get().truthy()) rite = card_name_get("cRiteOfAbundance");
            f[flavor_text] += NoteOpening() + rite + " " + S("tooltip_rite_active") + "\n" + S("tooltip_expires") + " ";
            f[craftingTimer] = true;
            f[craftingCard] = t.first;
        } else if (card[templeCooldownTimer] > 0) {
            f[flavor_text] += NoteOpening() + S("tooltip_cooldown_remaining") + " ";
            f[craftingTimer] = true;
            f[craftingCard] = t.first;
        }
    }
    Value cap;
    if (k == "cChaosIron" && witch_armor_cap(cap))
        f[flavor_text] += NoteOpening() + S("tooltip_chaos_armor_cap") + " " + string(cap);
    if (k == "cCultOfChaos")
        f[flavor_text] += NoteOpening() + S("tooltip_chaos_daily_armor") + " " + string(global[chaosDailyMinimumArmor]);
    if (k == "cLuckySkull")
        f[flavor_text] += NoteOpening() + S("tooltip_chaos_skull_chance") + " " +
                          string(global[chaosLuckySkullCount] * 20) + "%";
    if (k == "cBottleVillageBlueprint")
        f[flavor_text] = FootOpening() + "[c_white]" + S("tooltip_phoenix_bottle_flavor");
}

} // namespace game::tooltip
