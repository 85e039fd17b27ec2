// The player bot's middle road: see midroad.h.
#include "tests/game/bot/midroad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"

namespace bot::midroad {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;

namespace {

namespace object = knl_asset::object;

// A village slot as the board shows it.
struct Slot {
    double id = -1, village = -1, held = -1, x = 0, y = 0;
    bool makers = false;  // in a village whose buildings make what their recipes make
    bool bottle = false;  // in a bottle village, where only what works anywhere is of use
};

std::vector<Slot> slots(Player& p)
{
    std::vector<Slot> out;
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        Slot s;
        s.id = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        s.village = p.var(s.id, "originVillage").real();
        if (s.village == -1 || !p.exists(s.village)) continue;
        const Card v = p.card(s.village);
        if (v.type != "Village" || v.state != "placed" || v.key.find("Village") == std::string::npos) continue;
        s.bottle = v.key == "cBottleVillage";
        s.makers = !s.bottle;
        s.held = p.var(s.id, "slottedBuildingID").real();
        if (s.held != -1 && !p.exists(s.held)) s.held = -1;
        s.x = p.var(s.id, "x").real();
        s.y = p.var(s.id, "y").real();
        // A card put down in a free slot at a wall, or below the board's floor, is pushed out
        // of it again.
        if (s.held == -1 && (WallOf(p, s.id) != 0 || BelowTheFloor(p, s.id))) continue;
        out.push_back(s);
    }
    return out;
}

// The game's own list of buildings that make nothing: they do their work in any slot.
const std::set<std::string>& works_anywhere(Player& p)
{
    static std::set<std::string> keys;
    if (!keys.empty()) return keys;
    const Value list = p.global("nonProductionBuildings");
    const int n = p.call("array_length", {list}).to_int();
    for (int i = 0; i < n; ++i) keys.insert(p.call("array_get", {list, Value(i)}).text());
    return keys;
}

bool alone(const std::vector<Card>& all, const Card& c)
{
    if (c.top != c.id) return false;
    for (const Card& o : all)
        if (o.id != c.id && o.top == c.id) return false;
    return true;
}

bool known(Player& p, Hands& h, const std::string& blueprint)
{
    return p.count_of(blueprint) > 0 || h.in_the_spellbook(blueprint);
}

// A building lying loose, alone and out of any slot.
std::vector<Card> loose_buildings(Player& p, const std::vector<Card>& all, const std::string& key)
{
    std::vector<Card> out;
    for (const Card& c : all)
        if (c.key == key && c.state == "placed" && alone(all, c) && p.var(c.id, "buildingSlotID").real() == -1) out.push_back(c);
    return out;
}

// The building carried into the slot, lying there alone afterwards.
bool seat(Player& p, double building, const Slot& s)
{
    p.into_view(s.x, s.y);
    p.carry_to(building, s.x, s.y);
    p.s().step(30);
    if (p.card(building).state == "stacked") p.put_apart(building);
    return p.var(building, "buildingSlotID").real() == s.id && p.card(building).state == "placed";
}

// The building carried out of its slot onto open board near its village.
bool lay_aside(Player& p, double building, double village)
{
    const Card vc = p.card(village);
    double x = 0, y = 0;
    if (!p.free_spot(vc.x + 700, vc.y - 500, &x, &y)) return false;
    p.carry_to(building, x, y);
    p.s().step(30);
    return p.var(building, "buildingSlotID").real() == -1;
}

// What the road wants slotted, first to last, with whether it works only in a makers' village.
struct Waiting {
    double id = -1;
    bool makers = true;
};

Waiting waiting(Player& p, Hands& h, const std::vector<Card>& all)
{
    if (p.global("ancientWaypointActivated").truthy() || road::Late(p)) return {};
    // The Ancient Waypoint raised, first: it works in any slot, and calls the herald only from one.
    for (const Card& c : loose_buildings(p, all, "cAncientWaypoint")) return {c.id, false};
    // A forge of the Ancient Waypoint's built and lying loose while the arm it forges (or the
    // umbral mana it makes for them) is still to come: on seed 12's board the armory stood from
    // day 111 and lay loose beside full villages to day 115 and on, the shield the waypoint's last
    // material, while each slot move went to a wonder or a chest that was pushed out again.
    if (p.count_of("cAncientWaypoint") == 0) {
        const bool shield = p.count_of("cShield") == 0, sword = p.count_of("cSword") == 0;
        const std::pair<const char*, bool> forges[] = {
            {"cArmory", shield}, {"cBlacksmith", sword}, {"cVoidWorkshop", (shield || sword) && p.count_of("cUmbralMana") == 0}};
        for (const auto& [forge, wanted] : forges)
            if (wanted)
                for (const Card& c : loose_buildings(p, all, forge)) return {c.id, true};
    }
    if (HornsWanted(p, h)) {
        if (p.count_of("cCapri") > 0)
            for (const Card& c : loose_buildings(p, all, "cCapriPen")) return {c.id, true};
        // No capri yet: the explore cards come at the level of the highest waypoint in a slot,
        // and only the first level's finds hold the capri.
        if (p.count_of("cCapri") == 0 && p.global("exploreLevel").to_int() == 0)
            for (const Card& c : loose_buildings(p, all, "cFirstWaypoint")) return {c.id, false};
    }
    // Gem hearts wanted with no shard to come: the highest waypoint standing goes into a slot, so
    // that the explore cards come at a level whose finds hold gem deposits. A slotted waypoint is
    // still taken out for the next waypoint's recipe.
    if (road::ShardsWanted(p))
        for (const char* k : {"cThirdWaypoint", "cSecondWaypoint"})
            for (const Card& c : loose_buildings(p, all, k)) return {c.id, false};
    return {};
}

// The blueprints of the road to the Ancient Waypoint that take its scarce materials, in the order
// the road spends them.
const char* const k_road_blueprints[] = {"cTradeHubBlueprint",   "cSecondWaypointBlueprint", "cThirdWaypointBlueprint",
                                         "cGemQuarryBlueprint",  "cVoidWorkshopBlueprint",   "cBlacksmithBlueprint",
                                         "cArmoryBlueprint",     "cAncientWaypointBlueprint"};

// Whether some recipe of the blueprint takes the material besides what lies on it already (one
// lying alone, or one part fed: on seed 16's board of day 130 the armory's blueprint held four
// of its five crystals while its gem heart lay at the top of a mixed pile at the board's edge),
// and no witch works it.
bool still_takes(Player& p, const std::vector<Card>& all, const Card& bp, const std::string& material)
{
    std::multiset<std::string> on = {material};
    for (const Card& o : all) {
        if (o.top != bp.top || o.id == bp.id) continue;
        if (road::Works(p, o)) return false;
        on.insert(o.key);
    }
    const auto [from, to] = road::BlueprintRecipes(p).equal_range(bp.key);
    return std::any_of(from, to, [&](const auto& kv) {
        return std::includes(kv.second.begin(), kv.second.end(), on.begin(), on.end());
    });
}

// Whether the day has that many frames left at its present speed.
bool daylight_left(Player& p, double frames)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    return left > frames * std::max(1.0, p.global("daySpeed").real());
}

// Whether a card let go over the card comes down on its stack: the game puts a dropped card on
// the nearest card it touches, so no card of another stack (other than `from`'s) may lie within
// half the card's size of it. Piles pushed against a wall lie over each other there, and a
// drop onto one of them can come down on its neighbour: seed 19's board of day 104 held horns and
// crystals piled with embers.
bool lands_clear(Player& p, const std::vector<Card>& all, double onto, double from)
{
    const Card t = p.card(onto);
    const double from_top = p.card(from).top;
    const double w = p.var(onto, "bbox_right").real() - p.var(onto, "bbox_left").real();
    const double h = p.var(onto, "bbox_bottom").real() - p.var(onto, "bbox_top").real();
    for (const Card& o : all)
        if (o.top != t.top && o.top != from_top && std::abs(o.x - t.x) < w * 0.5 && std::abs(o.y - t.y) < h * 0.5) return false;
    return true;
}

// The cards of the stack whose top is `top`.
int stack_size(const std::vector<Card>& all, double top)
{
    int n = 0;
    for (const Card& c : all) n += c.top == top;
    return n;
}

// Whether the card lies in a stack of its own kind alone (or alone).
bool in_a_pure_pile(Player& p, double id)
{
    if (!p.exists(id)) return false;
    const Card c = p.card(id);
    for (const Card& o : p.cards())
        if (o.top == c.top && o.key != c.key) return false;
    return true;
}

// The spell choice's pool: the prerequisite records, the keys learned, and what the witch may be
// offered.
struct Pool {
    std::set<std::string> known;
    std::vector<std::string> blueprints;  // the purchase pool, in the game's order
    std::map<std::string, std::vector<std::string>> required;
    std::map<std::string, std::string> witch;  // a record's witch, where it names one
    std::set<std::string> rites, banned;
    std::string current;
};

std::set<std::string> strings_of(Player& p, const Value& v)
{
    std::set<std::string> out;
    if (!v.is_array()) return out;
    const int n = p.call("array_length", {v}).to_int();
    for (int i = 0; i < n; ++i) out.insert(p.call("array_get", {v, Value(i)}).text());
    return out;
}

std::vector<std::string> list_of(Player& p, const Value& list)
{
    std::vector<std::string> out;
    const int n = p.call("ds_list_size", {list}).to_int();
    for (int i = 0; i < n; ++i) out.push_back(p.call("ds_list_find_value", {list, Value(i)}).text());
    return out;
}

Pool pool_of(Player& p)
{
    Pool pool;
    for (const std::string& k : list_of(p, p.var("oGame", "known_blueprints"))) pool.known.insert(k);
    pool.blueprints = list_of(p, p.var("oGame", "all_blueprints"));
    const Value records = p.global("spellPrerequisites");
    const int n = p.call("array_length", {records}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value r = p.call("array_get", {records, Value(i)});
        const std::string key = p.call("variable_struct_get", {r, Value("key")}).text();
        if (pool.required.count(key)) continue;
        const Value req = p.call("variable_struct_get", {r, Value("required")});
        std::vector<std::string>& into = pool.required[key];
        if (req.is_array()) {
            const int m = p.call("array_length", {req}).to_int();
            for (int j = 0; j < m; ++j) {
                const Value e = p.call("array_get", {req, Value(j)});
                // An entry that is no key (noone) is never learned.
                into.push_back(e.is_string() ? e.text() : std::string("\x01"));
            }
        }
        const Value w = p.call("variable_struct_get", {r, Value("witch")});
        if (w.is_string()) pool.witch[key] = w.text();
    }
    pool.rites = strings_of(p, p.global("riteCards"));
    pool.banned = strings_of(p, p.global("chaosBannedSpells"));
    pool.current = p.global("currentWitch").text();
    return pool;
}

// Whether a purchase may offer the key with the keys `known` learned, as the choice admits it.
bool offerable(const Pool& pool, const std::set<std::string>& known, const std::string& key)
{
    if (known.count(key)) return false;
    const auto r = pool.required.find(key);
    if (r == pool.required.end()) return false;
    for (const std::string& k : r->second)
        if (!known.count(k)) return false;
    const auto w = pool.witch.find(key);
    if (w != pool.witch.end() && w->second != pool.current) return false;
    return !(pool.current == "chaos" && pool.banned.count(key));
}

// The keys of the purchase pool open with `known` learned.
std::set<std::string> open_keys(const Pool& pool, const std::set<std::string>& known)
{
    std::set<std::string> out;
    for (const std::string& k : pool.blueprints)
        if (offerable(pool, known, k)) out.insert(k);
    return out;
}

// How many keys learning `key` adds to the offers: the keys it opens, the rites among them as one
// (an offer holds one rite at most), and none for rites while one is open already.
int opens(const Pool& pool, const std::string& key)
{
    const std::set<std::string> before = open_keys(pool, pool.known);
    std::set<std::string> known = pool.known;
    known.insert(key);
    int plain = 0;
    bool rite_before = false, rite_after = false;
    for (const std::string& k : before) rite_before = rite_before || (pool.rites.count(k) && k != key);
    for (const std::string& k : open_keys(pool, known)) {
        if (pool.rites.count(k)) rite_after = true;
        else if (!before.count(k)) ++plain;
    }
    return plain + (rite_after && !rite_before ? 1 : 0);
}

} // namespace

namespace {

// Whether the Ancient Waypoint still waits for the arm (a sword or a shield): none lies on the
// board and the waypoint stands nowhere. The chaos witch takes up every sword herself, so hers
// is always awaited.
bool arm_awaited(Player& p, const char* arm)
{
    if (p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0) return false;
    return p.count_of(arm) == 0 || (std::string(arm) == "cSword" && p.global("currentWitch").text() == "chaos");
}

// The gem hearts the road's buildings still to be built take beyond the hearts in store and the
// shards on the board (three to a heart): the trade hub's, the two Third Waypoints', and the void
// workshop's, the blacksmith's and the armory's while their arms are awaited.
int hearts_short(Player& p)
{
    if (p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0) return 0;
    const bool sword = arm_awaited(p, "cSword"), shield = arm_awaited(p, "cShield");
    int due = std::max(0, 2 - p.count_of("cThirdWaypoint")) + (p.count_of("cTradeHub") == 0);
    due += p.count_of("cVoidWorkshop") == 0 && (sword || shield) && p.count_of("cUmbralMana") == 0;
    due += p.count_of("cBlacksmith") == 0 && sword;
    due += p.count_of("cArmory") == 0 && shield;
    return due - p.count_of("cGemHeart") - p.count_of("cGemShard") / 3;
}

} // namespace

int HeartsShort(Player& p) { return hearts_short(p); }

namespace {

// The forges of the road, each built from a gem heart and this many crystals.
const char* const k_forges[] = {"cVoidWorkshop", "cBlacksmith", "cArmory"};
constexpr int k_forge_crystals = 5;

bool learned(Player& p, const std::string& key)
{
    return p.call("ds_list_find_index", {p.var("oGame", "known_blueprints"), Value(key)}).real() >= 0;
}

// Whether the forge is still to be built for the Ancient Waypoint: its blueprint learned or on
// the board, none standing, and its arm awaited (the void workshop's umbral mana while an arm is
// awaited and none lies in store).
bool forge_waits(Player& p, const std::string& forge)
{
    if (p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0 || road::Late(p)) return false;
    if (p.count_of(forge) > 0) return false;
    const std::string blueprint = forge + "Blueprint";
    if (p.count_of(blueprint) == 0 && !learned(p, blueprint)) return false;
    if (forge == "cArmory") return arm_awaited(p, "cShield");
    if (forge == "cBlacksmith") return arm_awaited(p, "cSword");
    return (arm_awaited(p, "cSword") || arm_awaited(p, "cShield")) && p.count_of("cUmbralMana") == 0;
}

// The crystals that no slotted building holds: those in loose piles and on blueprints.
int crystals_at_hand(Player& p)
{
    int n = 0;
    for (const Card& c : p.cards_of("cCrystal")) {
        const double bottom = road::BottomOf(p, c.id);
        n += bottom < 0 || p.card(bottom).type != "Building";
    }
    return n;
}

} // namespace

bool SparesTheForgesCrystals(Player& p, const std::string& product, const std::vector<std::string>& inputs)
{
    const auto takes = [&](const char* k) { return int(std::count(inputs.begin() + (inputs.empty() ? 0 : 1), inputs.end(), k)); };
    if (takes("cCrystal") == 0) return true;
    std::vector<std::string> waiting;
    for (const char* f : k_forges)
        if (forge_waits(p, f)) waiting.push_back(f);
    const bool forge = std::find(std::begin(k_forges), std::end(k_forges), product) != std::end(k_forges);
    // A forge goes first unless its arm lies on the board already while another forge's arm does
    // not: the chaos witch's blacksmith waits for a sword to take up herself, and on seed 12's
    // board of day 100 it took the first five crystals on day 103, a sword lying by for the
    // Ancient Waypoint, while the armory and its shield waited for the next five to day 111.
    const auto arm_lies = [&](const std::string& f) {
        return f == "cBlacksmith" ? p.count_of("cSword") > 0 : f == "cArmory" ? p.count_of("cShield") > 0 : p.count_of("cUmbralMana") > 0;
    };
    const bool other_first = std::any_of(waiting.begin(), waiting.end(), [&](const std::string& f) { return f != product && !arm_lies(f); });
    if (forge && !(arm_lies(product) && other_first)) return true;
    if (waiting.empty()) return true;
    // Nor are they kept while no heart for a forge is in sight: none on the board beyond the trade
    // hub's, and no gem forge standing with three shards for one. Seed 14's chef kept every crystal
    // for the void workshop from day 80 to day 150 with no gem forge built (its four crystals were
    // refused by this same rule), so no mana was made and no First Waypoint raised.
    const bool hub_first = p.count_of("cTradeHub") == 0 && p.count_of("cAncientWaypoint") == 0 &&
                           !p.global("ancientWaypointActivated").truthy();
    const int hearts = p.count_of("cGemHeart") + (p.count_of("cGemForge") > 0 ? p.count_of("cGemShard") / 3 : 0);
    if (hearts < 1 + int(hub_first)) return true;
    return crystals_at_hand(p) - takes("cCrystal") >= k_forge_crystals;
}

bool LeavesTheHubAHeart(Player& p, const std::string& product, const std::vector<std::string>& inputs)
{
    if (std::find(std::begin(k_forges), std::end(k_forges), product) == std::end(k_forges)) return true;
    if (p.count_of("cTradeHub") > 0 || p.count_of("cAncientWaypoint") > 0 || p.global("ancientWaypointActivated").truthy()) return true;
    const int takes = int(std::count(inputs.begin() + (inputs.empty() ? 0 : 1), inputs.end(), "cGemHeart"));
    return takes == 0 || p.count_of("cGemHeart") - takes >= 1;
}

int SpellRank(Player& p, const std::string& key, int rank)
{
    // The gem quarry makes the shards of the road's six gem hearts (the Third Waypoints', the
    // hub's, the void workshop's, the blacksmith's and the armory's), which otherwise come only
    // with finds: it goes before the rest of the road's buildings, after the hub, while more than
    // two hearts are short. On the bot's seed-9 board it was offered on day 68 and passed over
    // for the celestial sanctum; on seed 18's of day 117 it was taken over the armory's blueprint
    // with three hearts in store and the shield the waypoint's last material.
    if (key == "cGemQuarryBlueprint" && hearts_short(p) > 2) return std::max(rank, 50);
    // A forge whose arm lies on the board already makes nothing the road wants: the chef's
    // sword came from a golden quest on seed 18's board, and the blacksmith's blueprint was
    // bought before the armory's.
    // It ranks as a key off the road.
    if ((key == "cBlacksmithBlueprint" && !arm_awaited(p, "cSword")) || (key == "cArmoryBlueprint" && !arm_awaited(p, "cShield")))
        rank = 0;
    // The dark ritual, slotted, turns its village into two moondrops and a few bones: the bot
    // builds and slots what it learns, and on its seed-8 board a ritual learned on day 80 left a
    // village's buildings lying in a heap at the board's edge. It is learned only when nothing
    // else is offered.
    if (key == "cDarkRitualBlueprint") return -1000;
    if (rank != 0) return rank;
    const Pool pool = pool_of(p);
    if (!pool.required.count(key)) return rank;
    return -1 - opens(pool, key);
}

int WallOf(Player& p, double slot)
{
    if (slot < 0 || !p.exists(slot)) return 0;
    const double x = p.var(slot, "x").real();
    if (x < p.var("oPlayableSpace", "bbox_left").real() + 120) return -1;
    return x > p.var("oPlayableSpace", "bbox_right").real() - 120 ? 1 : 0;
}

bool BelowTheFloor(Player& p, double slot)
{
    return slot >= 0 && p.exists(slot) && p.var(slot, "y").real() > p.var("oPlayableSpace", "bbox_bottom").real() - 100;
}

double FreeSlot(Player& p, double village, bool walled)
{
    // None at either wall: on seed 16's board from day 63 the bottle village's last slot lay
    // beyond the right wall, and each waypoint carried there (it was the slot furthest from the
    // left wall) came down on the Second Waypoint beside it and was taken off again: 42 of the
    // moves that failed by day 110, on sixteen days.
    const int n = p.count(object::oVillageSlot);
    double best = -1, best_x = -1e9, at_wall = -1;
    for (int i = 0; i < n; ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() != village || p.var(s, "slottedBuildingID").real() != -1) continue;
        // Nor one below the floor, whatever is asked: a village founded at the board's bottom
        // wall has its row of slots beyond it, where the village cannot be carried away from.
        if (BelowTheFloor(p, s)) continue;
        const double x = p.var(s, "x").real();
        if (WallOf(p, s) != 0) {
            if (at_wall < 0 || x > p.var(at_wall, "x").real()) at_wall = s;
            continue;
        }
        if (x > best_x) best = s, best_x = x;
    }
    return best >= 0 || !walled ? best : at_wall;
}

namespace {

// The common goods whose piles are gathered and sorted: the heals' silversage and reagents, the
// salts, moondrops and shards of the road and the phoenix witch's embers too. Seed 16's board of
// day 83 held its reagents in five piles and seed 19's of day 80 its silversage in four, the
// boards 75 piles in all with no free spot left for the witch to be put down.
const char* const k_common[] = {"cStardrop",  "cCrystal",   "cMana",     "cPotion",   "cCapriHorn",
                                "cCelestialDew", "cBone",   "cReagents", "cSilversage", "cVoidSalts",
                                "cMoondrop",  "cGemShard",  "cSpellPage", "cEmber"};

} // namespace

bool GatherPiles(Player& p, Hands& h)
{
    // Of each of the common goods (k_common). A board this full has moves fail for want of a free spot (an unwidened board of 120 cards
    // did); below it gathering only costs time.
    const std::vector<Card> all = p.cards();
    if (all.size() < 120 || !daylight_left(p, 300)) return false;
    for (const char* key : k_common) {
        std::vector<std::pair<int, Card>> piles;  // size, top
        for (const Card& top : h.loose(key)) {
            int n = 0;
            for (const Card& c : all) n += c.top == top.id;
            piles.push_back({n, top});
        }
        if (piles.size() < 2) continue;
        std::sort(piles.begin(), piles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const int most = p.var(piles[0].second.id, "maxStackSize").to_int();
        // The smallest pile the pointer can take: piles pushed against the board's wall lie over
        // each other there, and on seed 19's board of day 104 the one smallest pile of horns,
        // lying under another, was tried and rested day after day while eight piles of horns and
        // nine of embers lay about.
        for (auto small = piles.rbegin(); small != piles.rend(); ++small) {
            const double from = road::BottomOf(p, small->second.id);
            const std::string what = "gather " + std::to_string(from);
            if (h.resting(what) || !p.grippable(from)) continue;
            for (const auto& big : piles) {
                if (big.second.id == small->second.id || big.first + small->first > most) continue;
                const double onto = big.second.id;
                if (!lands_clear(p, all, onto, from)) continue;
                return h.move(what, [&] {
                    const Card at = p.card(onto);
                    p.into_view(at.x, at.y);
                    if (p.drop_onto(from, onto) && p.card(from).top == p.card(onto).top) return true;
                    // Come down on another stack after all: taken off again, onto a pile of
                    // its own kind or apart, rather than left mixing that stack.
                    if (p.exists(from) && !in_a_pure_pile(p, from)) road::SetAside(p, h, from, false);
                    return false;
                });
            }
        }
    }
    return false;
}

bool BringVillagesOffTheWalls(Player& p, Hands& h)
{
    const double left = p.var("oPlayableSpace", "bbox_left").real() + 130;
    const double right = p.var("oPlayableSpace", "bbox_right").real() - 130;
    const double floor = p.var("oPlayableSpace", "bbox_bottom").real() - 110;
    struct Row {
        double left = 1e9, right = -1e9, bottom = -1e9;
        bool walled = false;  // a building stands in a slot at a wall or below the floor
        std::string by;       // the first such building
    };
    std::map<double, Row> rows;
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        const double v = p.var(s, "originVillage").real();
        if (v == -1 || !p.exists(v)) continue;
        // The villages a building is slotted in, not the trade hub's or a sanctum's own slots (a
        // trade hub a test lays beyond the left wall of seed 18's day-100 board was carried in for
        // nothing, and the day's last quarter, which the road's waypoint waited for, went to it).
        const Card vc = p.card(v);
        if (vc.type != "Village" || vc.state != "placed" || vc.key.find("Village") == std::string::npos) continue;
        Row& r = rows[v];
        const double x = p.var(s, "x").real(), y = p.var(s, "y").real();
        r.left = std::min(r.left, x);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
        // Only a maker counts: a waypoint or another building that works anywhere takes no card
        // let go on it, and seed 16's bottle village, its waypoints' row reaching past the right
        // wall, loses nothing by lying there.
        const double held = p.var(s, "slottedBuildingID").real();
        if (held != -1 && p.exists(held) && (WallOf(p, s) != 0 || BelowTheFloor(p, s)) &&
            works_anywhere(p).count(p.card(held).key) == 0 && !r.walled) {
            r.walled = true;
            r.by = p.card(held).key;
        }
    }
    for (const auto& [v, r] : rows) {
        // A row wider than the board fits nowhere: the village stays where it is.
        if (!r.walled || r.right - r.left > right - left) continue;
        // Well inside, not just past the mark: seed 13's village, carried to a few units inside
        // it on day 60, drifted back over it and was carried off again five times by day 73.
        const double room = std::min(80.0, (right - left - (r.right - r.left)) / 2);
        const double dx = r.left < left ? left + room - r.left : r.right > right ? right - room - r.right : 0;
        const double dy = r.bottom > floor ? floor - 40 - r.bottom : 0;
        const std::string what = "off the wall " + std::to_string(v);
        if (h.resting(what)) continue;
        if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
            std::printf("bot: %s's slots from %g to %g (bottom %g) and %s at a wall: carried by %g,%g\n", p.card(v).key.c_str(), r.left,
                        r.right, r.bottom, r.by.c_str(), dx, dy);
        return h.move(what, [&, v = v, dx = dx, dy = dy] {
            // Onto open board: a village let go over another card is stacked on it, so one that
            // comes down on a card is carried on a little further until it lies alone.
            const Card vc = p.card(v);
            const double sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
            for (const auto& [ax, ay] : std::vector<std::pair<double, double>>{
                     {0, 0}, {120, 0}, {0, -200}, {120, -200}, {240, 0}, {240, -200}}) {
                p.into_view(vc.x + dx + sx * ax, vc.y + dy + ay);
                p.carry_to(v, vc.x + dx + sx * ax, vc.y + dy + ay);
                p.s().step(60);
                if (!p.exists(v) || p.card(v).state == "placed") break;
            }
            if (!p.exists(v) || p.card(v).state != "placed") return false;
            for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
                const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
                const double held = p.var(s, "slottedBuildingID").real();
                if (p.var(s, "originVillage").real() == v && held != -1 && p.exists(held) &&
                    (WallOf(p, s) != 0 || BelowTheFloor(p, s)) && works_anywhere(p).count(p.card(held).key) == 0)
                    return false;
            }
            return true;
        });
    }
    return false;
}

bool SortMixedPiles(Player& p, Hands& h)
{
    // On a board of any size: a mixed pile hides its cards from every count, and sorting one is
    // a move or two.
    if (!daylight_left(p, 300)) return false;
    const std::vector<Card> all = p.cards();
    // Stardrops on top go into a storage chest where one stands (StoreSurplus).
    const bool chest = p.count_of("cStorageChest") > 0;
    for (const Card& bottom : all) {
        if (bottom.state != "placed" || bottom.top == bottom.id || !(bottom.type == "Resource" || bottom.type == "Land")) continue;
        // Resources alone and lying still, or on a land: what lies on a blueprint, a building or
        // a witch is other moves' to sort. A land is no recipe's first card, but a quarry's
        // crystals come down on the nearest stack as they do on a pile: on seed 19's board of
        // day 120 twenty-three of its 69 crystals lay on a barrens, where no count of the surplus
        // saw them (neither sold nor stored), and the barrens under them went to no recycler.
        std::vector<Card> stack;
        bool still = true;
        for (const Card& c : all) {
            if (c.top != bottom.top) continue;
            stack.push_back(c);
            still = still && (c.type == "Resource" || c.id == bottom.id) && (c.state == "placed" || c.state == "stacked");
        }
        if (!still) continue;
        // From the bottom up (each card lies lower on the board than the one under it); the run
        // of one key on top is what comes off.
        std::sort(stack.begin(), stack.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
        size_t first = stack.size() - 1;
        while (first > 0 && stack[first - 1].key == stack.back().key) --first;
        if (first == 0 || (chest && stack.back().key == "cStardrop")) continue;
        // On a land, only the common goods that piles gather (a beacon stacked on a land is a
        // village's founding, the witch to come on top).
        if (bottom.type == "Land" && std::find(std::begin(k_common), std::end(k_common), stack.back().key) == std::end(k_common)) continue;
        const double cut = stack[first].id;
        const std::string key = stack[first].key;
        const int run = int(stack.size() - first);
        const std::string what = "sort " + std::to_string(cut);
        if (h.resting(what) || !p.grippable(cut)) continue;
        return h.move(what, [&, cut, key, run] {
            const Card at = p.card(cut);
            p.into_view(at.x, at.y);
            const double under = stack[first - 1].id;
            const auto off = [&] { return p.exists(cut) && p.exists(under) && p.card(cut).top != p.card(under).top; };
            // Onto a pile of its own kind with room for the run, where the drop cannot land
            // elsewhere; else apart, near or anywhere.
            const std::vector<Card> now = p.cards();
            const int most = p.var(cut, "maxStackSize").to_int();
            for (const Card& pile : h.loose(key)) {
                if (pile.top == at.top || stack_size(now, pile.id) + run > most || !lands_clear(p, now, pile.id, cut)) continue;
                if (p.drop_onto(cut, pile.id) && p.card(cut).top == p.card(pile.id).top) return true;
                break;
            }
            if (off() && in_a_pure_pile(p, cut)) return true;
            return road::SetAside(p, h, cut, false) && off() && in_a_pure_pile(p, cut);
        });
    }
    return false;
}

namespace {

// The keys not yet learned on the way to a blueprint of the road's (k_road_blueprints) not yet
// learned: the blueprint itself and, at any depth, the prerequisites it waits for. The Third
// Waypoint's blueprint waits for the nexus village's, the spell archive's and the familiar home's
// (the phoenix witch's for the first two), and the void workshop's, the blacksmith's and the
// armory's for the Third Waypoint's.
std::set<std::string> road_way(const Pool& pool)
{
    std::set<std::string> way;
    std::vector<std::string> todo(std::begin(k_road_blueprints), std::end(k_road_blueprints));
    while (!todo.empty()) {
        const std::string k = todo.back();
        todo.pop_back();
        // An entry that is no key (noone) is never learned, and no purchase offers it.
        if (k == "\x01" || pool.known.count(k) || !way.insert(k).second) continue;
        const auto r = pool.required.find(k);
        if (r != pool.required.end()) todo.insert(todo.end(), r->second.begin(), r->second.end());
    }
    return way;
}

} // namespace

bool RoadSpellOpen(Player& p)
{
    if (p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0) return false;
    const Pool pool = pool_of(p);
    const std::set<std::string> open = open_keys(pool, pool.known), way = road_way(pool);
    return std::any_of(open.begin(), open.end(), [&](const std::string& k) { return way.count(k) > 0; });
}

int SpellPrice(Player& p)
{
    const int n = p.count(object::oButtons);
    for (int i = 0; i < n; ++i) {
        const double b = p.call("instance_find", {Value(object::oButtons), Value(i)}).real();
        if (p.var(b, "text").text() != "Spells") continue;
        const int rate = p.global("settingsSpellCostRate").to_int();
        const int divisor = rate == 0 ? 8 : rate == 2 ? 2 : 4;
        return p.var(b, "costBlueprints").to_int() + p.global("statsSpellPurchases").to_int() / divisor -
               p.var(b, "costBlueprintsCredit").to_int();
    }
    return -1;
}

bool SpellDue(Player& p)
{
    // Only on the middle road: before it the bot's slower moves are the village's and the heals'.
    const Value known = p.var("oGame", "known_blueprints");
    if (p.call("ds_list_find_index", {known, Value("cSecondWaypointBlueprint")}).real() < 0) return false;
    const int n = p.count(object::oButtons);
    for (int i = 0; i < n; ++i) {
        const double b = p.call("instance_find", {Value(object::oButtons), Value(i)}).real();
        if (p.var(b, "text").text() != "Spells") continue;
        const int price = SpellPrice(p);
        // Three spells' worth: the potions have piled while other moves went first (one
        // spell's worth is bought in the bot's own place, after every other move). But one
        // spell's worth while a blueprint of the road's lies open in the pool: the road's last
        // buildings (the hub, the void workshop, the blacksmith, the armory) wait for nothing
        // else, a choice shows four of a dozen spells, and on seed 19's board a dozen potions lay
        // loose from day 92 to day 108 while the hub's blueprint, open from day 94, was offered
        // at none of the choices bought.
        const int one = std::max(1, price);
        if (p.count_of("cPotion") >= one && RoadSpellOpen(p)) return true;
        return p.count_of("cPotion") >= one + 2 * std::max(1, price + p.var(b, "costBlueprintsCredit").to_int());
    }
    return false;
}

bool LightForTheAncientWaypoint(Player& p)
{
    // The recipe's time in the day's own time (the timer and the day run at the clock's speed).
    static double k_time = -1;
    if (k_time < 0) {
        k_time = 7200;
        const Value recipes = p.global("recipeList");
        const int n = p.call("array_length", {recipes}).to_int();
        for (int i = 0; i < n; ++i) {
            const Value r = p.call("array_get", {recipes, Value(i)});
            if (p.call("variable_struct_get", {r, Value("key")}).text() == "cAncientWaypoint" &&
                p.call("variable_struct_get", {r, Value("type")}).text() == "blueprint")
                k_time = p.call("variable_struct_get", {r, Value("craftTime")}).real();
        }
    }
    // The materials go onto the blueprint at any hour (a stack whose materials are laid on it
    // waits for the witch as well as they do apart); only the witch's work waits for the light.
    bool ready = false;
    const std::vector<Card> all = p.cards();
    for (const Card& bp : all) {
        if (bp.key != "cAncientWaypointBlueprint" || bp.state != "placed") continue;
        std::multiset<std::string> on;
        for (const Card& o : all)
            if (o.top == bp.top && o.id != bp.id && o.type != "Witch") on.insert(o.key);
        const auto [from, to] = road::BlueprintRecipes(p).equal_range(bp.key);
        ready = ready || std::any_of(from, to, [&](const auto& kv) { return kv.second == on; });
    }
    if (!ready) return true;
    const double time = k_time * std::max(0.0, 1 - 0.02 * p.global("advancementSpellCount").real());
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    // A margin for the moves that lay the materials on the blueprint and put the witch on it.
    constexpr double k_margin = 300;
    return p.global("daySpeed").real() >= p.global("daySpeedFast").real() && left >= time + k_margin;
}

void TraceSpells(Player& p)
{
    const Pool pool = pool_of(p);
    const std::set<std::string> open = open_keys(pool, pool.known);
    std::string way;
    for (const std::string& k : road_way(pool)) way += " " + k + (open.count(k) ? "(open)" : "");
    std::printf("  spells: day %d potions %d price %d pool %zu road's way:%s\n", p.global("currentDay").to_int(), p.count_of("cPotion"),
                SpellPrice(p), open.size(), way.c_str());
}

void TraceChoice(Player& p, const Value& list, int pick)
{
    const Pool pool = pool_of(p);
    const std::set<std::string> now = open_keys(pool, pool.known);
    std::string offered;
    const std::vector<std::string> keys = list_of(p, list);
    for (size_t i = 0; i < keys.size(); ++i) offered += std::string(int(i) == pick ? " *" : " ") + keys[i];
    std::string rest;
    for (const std::string& k : now) rest += " " + k;
    std::printf("bot: day %d spell choice:%s (pool %zu:%s)\n", p.global("currentDay").to_int(), offered.c_str(), now.size(),
                rest.c_str());
}

bool HornsWanted(Player& p, Hands& h)
{
    if (!known(p, h, "cSecondWaypointBlueprint") || p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0)
        return false;
    const int seconds = 2 * std::max(0, 2 - p.count_of("cThirdWaypoint")) - p.count_of("cSecondWaypoint");
    return seconds - p.count_of("cCapriHorn") > 0;
}

bool SeatTheRoad(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const Waiting w = waiting(p, h, all);
    const std::vector<Slot> ss = slots(p);
    // A free slot where the waiting building works: for one that works anywhere (a waypoint), a
    // bottle village's first, which runs nothing else, so that the makers' slots stay free for the
    // makers.
    if (w.id >= 0) {
        std::vector<Slot> free;
        for (const Slot& s : ss)
            if (s.held == -1 && (!w.makers || s.makers)) free.push_back(s);
        std::stable_partition(free.begin(), free.end(), [](const Slot& s) { return s.bottle; });
        if (!free.empty()) {
            const std::string what = "seat " + std::to_string(w.id);
            if (h.resting(what)) return false;
            return h.move(what, [&, s = free.front()] { return seat(p, w.id, s); });
        }
    }
    // A makers' slot held by what works anywhere, and a bottle village's slot free for it: moved
    // there whenever a maker lies waiting for a slot (the bot's own, or the road's).
    const std::set<std::string>& anywhere = works_anywhere(p);
    bool maker_waits = w.id >= 0 && w.makers;
    for (const Card& c : all)
        maker_waits = maker_waits || (c.type == "Building" && c.state == "placed" && c.key.find("Slot") == std::string::npos &&
                                      !anywhere.count(c.key) && alone(all, c) && p.var(c.id, "buildingSlotID").real() == -1);
    if (maker_waits) {
        const Slot* bottle = nullptr;
        for (const Slot& s : ss)
            if (s.bottle && s.held == -1 && bottle == nullptr) bottle = &s;
        for (const Slot& s : ss) {
            if (bottle == nullptr || !s.makers || s.held == -1 || !anywhere.count(p.card(s.held).key)) continue;
            // Not while a worker is on it.
            const Card held = p.card(s.held);
            bool worked = held.state != "placed";
            for (const Card& o : all) worked = worked || (o.top == held.top && road::Works(p, o));
            if (worked) continue;
            const std::string what = "to the bottle " + std::to_string(held.id);
            if (h.resting(what)) continue;
            return h.move(what, [&, freed = s] {
                // What was let go on it comes off first: a First Waypoint with a blueprint on it
                // is no material of the Second Waypoint's.
                for (const Card& o : all)
                    if (o.top == held.top && p.var(o.id, "cardBelow").real() == held.id && !p.put_apart(o.id)) return false;
                if (!seat(p, held.id, *bottle)) return false;
                // The slot it leaves goes to the road's building at once: left free, the next
                // move would fill it with whatever building lies first.
                return w.id < 0 || !w.makers || seat(p, w.id, freed);
            });
        }
    }
    if (w.id < 0) return false;
    // A slot taken from what the road can spare most: an alchemist while another works, or a
    // second crystal quarry while crystals lie in store; and for a waypoint (which works in any
    // slot), the capri pen once the Second Waypoints have their horns, laid aside with the capri
    // it keeps on it. On seed 2's board of day 100 (the chef) the forest village's six slots held
    // the pen with its capri, ten horns in store and four Second Waypoints standing, the
    // herbalist, the recycler, an extractor, one quarry and one alchemist; the bottle village lay
    // at the board's floor with its slots beyond it, so no waypoint stood in a slot, the finds
    // stayed at the first level, which holds no gem shard, and with no shard and no heart neither
    // the trade hub nor a Third Waypoint was built to day 110.
    std::map<std::string, int> working;
    for (const Slot& s : ss)
        if (s.makers && s.held != -1) ++working[p.card(s.held).key];
    const auto keeps_its_capri = [&](const Card& pen) {
        for (const Card& o : all)
            if (o.top == pen.top && o.id != pen.id && o.key != "cCapri") return false;
        return true;
    };
    const bool pen_spare = !w.makers && !HornsWanted(p, h);
    const Slot* from = nullptr;
    int rank = 99;
    for (const Slot& s : ss) {
        if (!s.makers || s.held == -1) continue;
        const Card held = p.card(s.held);
        const bool pen = held.key == "cCapriPen" && pen_spare && keeps_its_capri(held);
        if (held.state != "placed" || !(alone(all, held) || pen)) continue;
        int r = 99;
        if (held.key == "cAlchemist" && working["cAlchemist"] >= 2) r = 1;
        if (held.key == "cCrystalQuarry" && working["cCrystalQuarry"] >= 2 && p.count_of("cCrystal") >= 15) r = 2;
        if (pen) r = 3;
        if (r < rank) rank = r, from = &s;
    }
    if (from == nullptr) return false;
    const std::string what = "room for " + std::to_string(w.id);
    if (h.resting(what)) return false;
    return h.move(what, [&, s = *from] { return lay_aside(p, s.held, s.village) && seat(p, w.id, s); });
}

bool FreshExploreCard(Player& p, Hands& h)
{
    if (!HornsWanted(p, h) || p.count_of("cCapri") > 0 || p.global("exploreLevel").to_int() < 1) return false;
    const std::vector<Card> all = p.cards();
    for (const Card& c : all) {
        if (c.key != "cExplore" || c.state != "placed" || !alone(all, c) || p.var(c.id, "value").real() <= 0) continue;
        if (h.resting("sell " + std::to_string(c.id))) continue;
        return h.sell(c.id);
    }
    return false;
}

bool FreeTheExploreCard(Player& p, Hands& h)
{
    for (const char* key : {"cExplore", "cExplore1", "cExplore2", "cExplore3"})
        for (const Card& c : p.cards_of(key)) {
            if (c.state != "stacked") continue;
            const std::string what = "free " + std::to_string(c.id);
            if (h.resting(what)) continue;
            return h.move(what, [&, id = c.id] { return p.put_apart(id) && p.card(id).state == "placed"; });
        }
    return false;
}

bool LiftQuests(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    for (const Card& q : all) {
        if (q.type != "Quest" || q.state != "stacked") continue;
        bool worked = false;
        for (const Card& o : all) worked = worked || (o.top == q.top && road::Works(p, o));
        if (worked) continue;
        const std::string what = "lift quest " + std::to_string(q.id);
        if (h.resting(what)) continue;
        return h.move(what, [&, id = q.id] { return p.put_apart(id) && p.card(id).state == "placed"; });
    }
    return false;
}

bool UnburyMaterials(Player& p, Hands& h)
{
    static const std::set<std::string> k_scarce = {"cGemHeart", "cGemShard",   "cCapri",    "cCapriHorn", "cMoondrop",
                                                    "cUmbralMana", "cVoidSalts", "cVoidCore", "cSword",     "cShield"};
    static std::map<double, int> dug;  // a card dug out, and the day
    const std::vector<Card> all = p.cards();
    // The potions too while a blueprint of the road's lies open in the spell pool: only a pile
    // of potions alone pays at the Spells button, and on seed 19's board of day 100 nineteen of
    // its twenty-one potions lay in piles with crystals on them or under a capri horn or a bog
    // (forty-three of forty-five by day 130), while the hub's blueprint waited in the pool.
    const bool potions = std::any_of(all.begin(), all.end(), [](const Card& c) { return c.key == "cPotion" && c.state == "stacked"; }) &&
                         RoadSpellOpen(p);
    for (const Card& c : all) {
        if (c.state != "stacked" || !(k_scarce.count(c.key) || (potions && c.key == "cPotion"))) continue;
        const Card* bottom = nullptr;
        bool pure = true, worked = false;
        for (const Card& o : all) {
            if (o.top != c.top) continue;
            if (o.state == "placed") bottom = &o;
            pure = pure && o.key == c.key;
            worked = worked || road::Works(p, o);
        }
        // A recipe's stack (a blueprint's, a slotted building's) is the other moves' to sort out.
        if (bottom == nullptr || pure || worked) continue;
        if (bottom->type == "Blueprint" || bottom->type == "Building" || bottom->type == "Village" || bottom->type == "Enemy") continue;
        // Once a day at most for each card: a gem shard dug out of a pile of shards with a
        // crystal on top was dug out 73 times in eight days, the quarry's next crystal coming down
        // on the pile again each time.
        const int today = p.global("currentDay").to_int();
        const std::string what = "unbury " + std::to_string(c.id);
        if (h.resting(what) || (dug.count(c.id) && dug[c.id] == today)) continue;
        dug[c.id] = today;
        return h.move(what, [&, id = c.id] {
            if (!p.exists(id)) return false;
            p.into_view(p.card(id).x, p.card(id).y);
            // The board as the view finds it: a card of the morning's list may be gone by now (a
            // recipe's, a sale's), and is not read. On seed 15's day 43 a card of the list had
            // gone before the move began, and the read of its card below stopped the run.
            if (!p.exists(id)) return false;
            const Card at = p.card(id);
            const std::vector<Card> now = p.cards();
            // The cards above it from the top down, then the card itself: each goes onto a pile
            // of its own kind where one lies (which asks for no free spot on a crowded board),
            // else apart.
            std::vector<double> up = {id};
            for (size_t guard = 0; guard < 60; ++guard) {
                double next = -1;
                for (const Card& o : now)
                    if (o.top == at.top && p.var(o.id, "cardBelow").real() == up.back()) next = o.id;
                if (next < 0) break;
                up.push_back(next);
            }
            for (auto it = up.rbegin(); it != up.rend(); ++it) {
                const std::string key = p.card(*it).key;
                std::vector<Card> piles = h.loose(key);
                // The material itself, where no pile of its kind lies, goes onto a blueprint of
                // the road's that lies alone and takes it, as the blueprint's own build would
                // carry it (the first in the road's order: the trade hub takes the first heart).
                if (piles.empty() && *it == id)
                    for (const char* road_blueprint : k_road_blueprints)
                        for (const Card& bp : now)
                            if (bp.key == road_blueprint && bp.state == "placed" && p.exists(bp.id) && still_takes(p, p.cards(), bp, key))
                                piles.push_back(bp);
                const bool done = piles.empty() ? p.put_apart(*it) : p.drop_onto(*it, piles[0].id);
                if (!done) return false;
            }
            if (p.card(road::BottomOf(p, id)).type == "Blueprint") return true;
            for (const Card& pile : h.loose(c.key))
                if (pile.top == p.card(id).top) return true;
            return false;
        });
    }
    return false;
}

} // namespace bot::midroad
