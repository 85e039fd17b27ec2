// The player bot's late road: see road.h.
#include "tests/game/bot/road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "knl_assets.h"
#include "tests/game/bot/expand.h"
#include "tests/game/bot/heals.h"
#include "tests/game/bot/midroad.h"

namespace bot::road {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;

namespace {

namespace object = knl_asset::object;

// Whether the day holds this many frames of light yet at its present speed.
bool daylight_left(Player& p, double frames)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    return left > frames * std::max(1.0, p.global("daySpeed").real());
}

double witch_of(Player& p)
{
    const std::vector<Card> w = p.cards_of("cWitch");
    return w.empty() ? -1 : w[0].id;
}

double hp_of(Player& p, double id) { return p.var(id, "currentHP").real(); }

// The card carried to a free spot anywhere on the board (defined with the moves that lift cards).
bool put_down_anywhere(Player& p, double id);
// The card taken off its stack with what lies on it, onto a pile of its key where one lies loose
// (defined with the moves that lift cards).
bool take_off(Player& p, Hands& h, double cut);
// The run from a resource card up to its top carried onto loose piles of its key a pile's room
// at a time (defined with the moves that lift cards).
bool shed_onto_piles(Player& p, Hands& h, double id);
// The cards of the key in piles of that key alone (defined with the surplus's moves).
int loose_total(Player& p, const std::string& key);
// The room the storage chests have for the key: those that hold it and the empty ones (defined
// with the surplus's moves).
int chest_room(Player& p, const std::string& key);
// The storage chest that takes the key, with room for ten more; -1 when none does (defined with
// the surplus's moves).
double chest_for(Player& p, const std::string& key);
double blow_of(Player& p, double id) { return p.var(id, "attack").real() + p.var(id, "attackBonus").real(); }

// The slot of a hive and the enemy that stands in it (-1 when none); -1 when it has none. The
// witch who felled its ogre comes down into the slot: a slot she holds is an empty one (counted
// as held, seed 16's first hive of day 129 let her beat the second hive's ogre before she razed
// the first, and both slots were bred anew or both hives had to fall on one day).
double hive_slot(Player& p, double hive, double* held)
{
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() != hive) continue;
        *held = p.var(s, "slottedBuildingID").real();
        if (*held >= 0 && p.exists(*held) && p.var(*held, "type").text() != "Enemy") *held = -1;
        return s;
    }
    return -1;
}

bool king_come(Player& p)
{
    for (const char* k : {"cVoidKing1", "cVoidKing2", "cVoidKing3"})
        if (p.count_of(k) > 0) return true;
    return false;
}

} // namespace

int BurningOn(Player& p, double enemy)
{
    const Card e = p.card(enemy);
    int n = 0;
    for (const Card& o : p.cards()) n += o.top == e.top && o.key == "cFireball";
    return n;
}

namespace {

// Whether a hive's slot stands empty, its ogre beaten.
bool empty_hive_slot(Player& p)
{
    for (const Card& hive : p.cards_of("cVoidHive")) {
        double held = -1;
        if (hive_slot(p, hive.id, &held) < 0) continue;
        // An ogre on fire to its death counts as gone already.
        if (held < 0 || !p.exists(held) || hp_of(p, held) - 4 * BurningOn(p, held) <= 0) return true;
    }
    return false;
}

// A fireball thrown at the enemy.
bool throw_at(Player& p, Hands& h, double enemy)
{
    const std::vector<Card> balls = h.loose("cFireball");
    const std::string what = "burn " + std::to_string(enemy);
    if (balls.empty() || h.resting(what)) return false;
    const double ball = balls[0].id;
    return h.move(what, [&] {
        p.drop_onto(ball, enemy);
        p.s().step(10);
        return !p.exists(ball) || p.card(ball).top == p.card(enemy).top;
    });
}

} // namespace

bool BookRowInSight(Player& p, const std::string& key, double* gx, double* gy)
{
    const Value list = p.var("oSpellbook", "sortedBlueprintKeys");
    const int n = p.call("ds_list_size", {list}).to_int();
    int row = -1;
    for (int i = 0; i < n && row < 0; ++i)
        if (p.call("ds_list_find_value", {list, Value(i)}).text() == key) row = i;
    if (row < 0) return false;
    const auto row_y = [&] {
        return p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y") + p.num("oSpellbook", "rowSpacing") * row;
    };
    const double top = p.num("oSpellbook", "scroller_y"), bottom = top + p.num("oSpellbook", "scroller_height");
    // A row is in sight when the whole of it shows in the book's window.
    const double half = p.num("oSpellbook", "rowSpacing") / 2;
    const auto in_sight = [&] { return row_y() >= top + half && row_y() <= bottom - half; };
    *gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
    // The wheel turns the book only while the pointer is over it; each notch moves it a few rows,
    // and the rows glide to their new places before the next.
    for (int guard = 0; guard < 40 && !in_sight(); ++guard) {
        const double was = row_y();
        p.gui_point(*gx, (top + bottom) / 2);
        p.s().step(1);
        p.s().wheel(row_y() > bottom - half ? -1 : 1);
        p.s().step(1);
        p.until([&] { return std::abs(p.num("oSpellbook", "row1Y") - p.num("oSpellbook", "row1YTarget")) < 1; }, 60);
        if (row_y() == was) break;  // the book goes no further
    }
    // A row the book scrolls no further for (the first at its rest, the last at the book's end)
    // is taken where it stands, inside the window.
    *gy = row_y();
    return *gy >= top && *gy <= bottom - 10;
}

bool Works(Player& p, const Card& c)
{
    if (c.type != "Witch") return false;
    // The game's list of attack spells, read once it is made: no run changes it.
    static std::set<std::string> spells;
    if (spells.empty()) {
        const Value list = p.global("attackSpellsList");
        const int n = list.is_array() ? p.call("array_length", {list}).to_int() : 0;
        for (int i = 0; i < n; ++i) spells.insert(p.call("array_get", {list, Value(i)}).text());
    }
    return spells.count(c.key) == 0;
}

// Whether the spellbook holds the spell (its blueprint can be taken out again at any time).
bool InBook(Player& p, const std::string& key)
{
    if (p.count(object::oSpellbook) == 0) return false;
    const Value list = p.var("oSpellbook", "sortedBlueprintKeys");
    const int n = p.call("ds_list_size", {list}).to_int();
    for (int i = 0; i < n; ++i)
        if (p.call("ds_list_find_value", {list, Value(i)}).text() == key) return true;
    return false;
}

bool Late(Player& p)
{
    for (const char* k : {"cVoidHerald", "cVoidKing1", "cVoidKing2", "cVoidKing3"})
        if (p.count_of(k) > 0) return true;
    return p.global("southExpansionsPerformed").real() > 0 || p.global("ancientWaypointActivated").truthy();
}

namespace {

bool chaos_witch(Player& p) { return p.global("currentWitch").text() == "chaos"; }

bool slotted(Player& p, const std::string& key)
{
    for (const Card& c : p.cards_of(key))
        if (p.var(c.id, "buildingSlotID").real() != -1) return true;
    return false;
}

bool waypoint_built(Player& p)
{
    return p.count_of("cAncientWaypoint") > 0 || p.global("ancientWaypointActivated").truthy();
}

// Whether a building of the key is still to be built for the road: its blueprint is on the board
// or in the book, and fewer stand than the road asks for (two Third Waypoints, one of the others).
bool due(Player& p, const std::string& building)
{
    if (building == "cThirdWaypoint" && waypoint_built(p)) return false;
    // A forge whose arm lies on the board already is none of the road's (but the chaos witch
    // takes up every sword the blacksmith forges).
    if (building == "cBlacksmith" && !chaos_witch(p) && p.count_of("cSword") > 0) return false;
    if (building == "cArmory" && p.count_of("cShield") > 0) return false;
    // Nor the void workshop while the umbral mana in store forges every arm still awaited: the
    // hub sells it for two stardrops, and the workshop asks a heart, five crystals and a slot.
    if (building == "cVoidWorkshop" && !waypoint_built(p) && !chaos_witch(p) &&
        p.count_of("cUmbralMana") >= (p.count_of("cSword") == 0) + (p.count_of("cShield") == 0))
        return false;
    const int wanted = building == "cThirdWaypoint" ? 2 : 1;
    const std::string blueprint = building + "Blueprint";
    return p.count_of(building) < wanted && (p.count_of(blueprint) > 0 || InBook(p, blueprint));
}

const char* const k_heart_buildings[] = {"cTradeHub", "cVoidWorkshop", "cBlacksmith", "cArmory", "cThirdWaypoint"};

// The gem hearts the road's buildings still ask for (two for the Third Waypoints, one for each
// of the others), counting only those whose blueprints are known.
int hearts_due(Player& p)
{
    int n = 0;
    for (const char* b : k_heart_buildings)
        if (due(p, b)) n += std::string(b) == "cThirdWaypoint" ? 2 - p.count_of(b) : 1;
    return n;
}

// The capri horns the Second Waypoints still due ask for beyond those in store (two Second
// Waypoints to each Third Waypoint still to be built, a horn each).
int horns_due(Player& p)
{
    if (waypoint_built(p)) return 0;
    const int seconds = 2 * std::max(0, 2 - p.count_of("cThirdWaypoint")) - p.count_of("cSecondWaypoint");
    return seconds - p.count_of("cCapriHorn");
}

// Whether the road wants the building working in a slot now.
bool needed_in_a_slot(Player& p, const std::string& key)
{
    const bool arms_due = !waypoint_built(p) && (p.count_of("cSword") == 0 || p.count_of("cShield") == 0);
    if (key == "cHerbalist") return true;
    // The Ancient Waypoint calls the herald only from a slot, at the nightfall after it is raised.
    if (key == "cAncientWaypoint") return !p.global("ancientWaypointActivated").truthy();
    // A sun altar saves the witch once from the night's last blow, but only from a slot: seed
    // 16's lay loose beside full villages from the herald to the south, where she fell.
    if (key == "cSunAltar") return Late(p);
    // A capri on the board is a Second Waypoint's horn once the pen works it, while horns are
    // still due for them (past those the hub sells the spell pages the horns would make).
    if (key == "cCapriPen") return p.count_of("cCapri") > 0 && horns_due(p) > 0;
    // Late, the spell archive turns two spare horns into a fireball's spell page: the hub offers
    // pages only some days, and seed 17's board of day 124 made no fireball for a week for want
    // of one, its archive lying loose beside four horns and thirty mana.
    if (key == "cSpellArchive")
        return Late(p) && loose_total(p, "cCapriHorn") >= 2 && p.count_of("cSpellPage") < Keep(p, "cSpellPage");
    // The forge works until the hearts the known blueprints ask for lie in store, while it has the
    // shards for one: held to one heart at a time, seed 18's forge lay out of any slot from day
    // 96 to day 113 beside 24 shards, the Third Waypoints' blueprint and their four Second
    // Waypoints waiting for their two hearts.
    if (key == "cGemForge") return p.count_of("cGemShard") >= 3 && p.count_of("cGemHeart") < hearts_due(p);
    if (key == "cGemQuarry") return p.count_of("cGemHeart") == 0 && hearts_due(p) > 0;
    if (key == "cVoidWorkshop") return arms_due && p.count_of("cUmbralMana") == 0;
    if (key == "cArmory") return !waypoint_built(p) && p.count_of("cShield") == 0;
    // The chaos witch takes every sword the blacksmith forges: a point of attack each.
    if (key == "cBlacksmith") return chaos_witch(p) || (!waypoint_built(p) && p.count_of("cSword") == 0);
    return false;
}

// The fireballs the south's first two nights ask for beyond the herald's own (SouthReady).
constexpr int k_south_fireballs = 12;
// The fireballs the king's day asks for at the least: six for the left arm, five for the king and
// one to help the witch's two blows beat the right arm.
constexpr int k_kings_fireballs = 12;
// The heals laid in before the herald's fall (two silversage and a reagents each, two hit points
// a heal): the south's first nights cost the witch more than its fireballs spare her. (Ten, tried
// for the hives' four ogres that strike every night, kept the reagents from the spell pages and
// made the king's fight look ready with fewer fireballs: seed 17's celestial witch razed her last
// hive with nineteen on day 155 and fell on day 158.)
constexpr int k_south_heals = 6;

// The heals' reagents no fireball takes once the south is open: four heals, what the south's
// nightly blows (one a striker) take from the witch in a night or two.
constexpr int k_heals_floor = 4;

// Whether the herald stands unstruck, waiting for the stock its fall asks for (SouthReady).
bool herald_waits(Player& p)
{
    return p.count_of("cVoidHerald") > 0 && !HeraldFightBegun(p) && p.global("southExpansionsPerformed").real() == 0;
}

} // namespace

bool PenFirst(Player& p)
{
    return p.count_of("cCapriPen") == 0 && p.count_of("cCapri") > 0 && p.count_of("cFirstWaypoint") >= 2 && horns_due(p) > 0 &&
           (p.count_of("cCapriPenBlueprint") > 0 || InBook(p, "cCapriPenBlueprint")) &&
           (p.count_of("cSecondWaypointBlueprint") > 0 || InBook(p, "cSecondWaypointBlueprint"));
}

std::vector<std::pair<std::string, int>> Stock(Player& p)
{
    std::vector<std::pair<std::string, int>> out;
    // The judge's Return Orders come once a run: sold, they never come again, and the villages
    // its failed trials froze stay frozen until an enemy wears it out.
    if (p.count_of("cFatedJudge") > 0) out.push_back({"cReturnOrders", 1});
    if (Late(p)) {
        // The hub's goods change every day and a slot sells as often as it is paid (the spellbook
        // makes the stardrops), so what the south and the king take is laid in whenever it is
        // offered: the heals' silversage and reagents (SouthReady), and the reagents, mana and
        // spell pages of the fireballs still to be made, half a dozen's at the least. Kept at
        // four heals and half a dozen fireballs' worth, seed 16's board laid in reagents a few at
        // a time for a week and was no nearer the herald's stock: the trader, whose first slot is
        // always reagents, comes a day or two a week.
        const int balls = std::clamp(Wanted(p, "cFireball") - p.count_of("cFireball"), 6, 24);
        out.insert(out.end(), {{"cSilversage", std::max(8, 2 * k_south_heals + 2)},
                               {"cReagents", std::max(10, k_south_heals + balls)},
                               {"cMana", 2 * balls},
                               {"cSpellPage", balls}});
        // Each sword the blacksmith forges from an umbral mana and a reagents is the chaos
        // witch's to take.
        if (chaos_witch(p) && slotted(p, "cBlacksmith")) out.push_back({"cUmbralMana", 2});
        return out;
    }
    if (waypoint_built(p)) return out;
    // (A blueprint that lies on the board once is in the spellbook from then on.)
    if (p.count_of("cAncientWaypointBlueprint") == 0 && !InBook(p, "cAncientWaypointBlueprint"))
        out.push_back({"cAncientWaypointBlueprint", 1});
    // The sword and the shield are each forged from an umbral mana and a reagents; the umbral
    // mana is made from five void salts and a mana where the hub does not sell it. It is laid in
    // from the day the forge's blueprint is known: the hub offers it only some days.
    const auto known_or_built = [&](const char* building) {
        const std::string bp = std::string(building) + "Blueprint";
        return p.count_of(building) > 0 || p.count_of(bp) > 0 || InBook(p, bp);
    };
    // And from the day the Ancient Waypoint's blueprint is known, for each arm it still waits
    // for, before the forge's blueprint is: the hub offers an umbral mana for two stardrops a few
    // days a week, and one in store leaves the void workshop (a heart, five crystals, five salts
    // and a mana, and a slot) unbuilt. On seed 6's board of day 100 the hub offered it on days
    // 108 and 111 while the armory's blueprint was still three spells away.
    const bool road_end = p.count_of("cAncientWaypointBlueprint") > 0 || InBook(p, "cAncientWaypointBlueprint");
    const int arms = (p.count_of("cSword") == 0 && (road_end || known_or_built("cBlacksmith"))) +
                     (p.count_of("cShield") == 0 && (road_end || known_or_built("cArmory")));
    if (arms > 0) {
        out.push_back({"cUmbralMana", arms});
        if (p.count_of("cVoidWorkshop") > 0) out.push_back({"cVoidSalts", 5});
    }
    // The gem hearts still due are forged from the shards the hub (five to a purchase) and the
    // trader sell: found shards alone kept a Third Waypoint and the armory waiting for their
    // hearts on seed 16's board of day 130 while the hub offered shards for ten stardrops.
    if (p.count_of("cGemForge") > 0) {
        const int hearts = hearts_due(p) - p.count_of("cGemHeart");
        if (hearts > 0) out.push_back({"cGemShard", 3 * hearts});
    }
    // The two Third Waypoints take two Second Waypoints each, and each of those a capri horn,
    // which the capri pen makes from a capri: a capri is found by chance or sold by the trader
    // and the hub, and a board of day seventy had its first waypoints and the blueprint of the
    // second for twenty days with none. What is still due is laid in when offered.
    // Before the pen and the Second Waypoint's blueprint are both learned, one is kept (the pen
    // keeps its capri, so one makes every horn): only the first find of the explore cards of a
    // slotted First Waypoint's level is sure to be a capri, and the hub that sells them comes
    // after the Third Waypoint's blueprint. Seed 19's phoenix witch sold as a spare on day 47 the
    // capri that had lain by since day 40, her eight First Waypoints waiting; her pen stood by day
    // 60 with none, and no Second Waypoint was made to day 73.
    if ((p.count_of("cCapriPen") > 0 || p.count_of("cCapriPenBlueprint") > 0 || InBook(p, "cCapriPenBlueprint")) &&
        (p.count_of("cSecondWaypointBlueprint") > 0 || InBook(p, "cSecondWaypointBlueprint"))) {
        const int capri = std::min(2, horns_due(p));
        if (capri > 0) out.push_back({"cCapri", capri});
    } else if (horns_due(p) > 0) {
        out.push_back({"cCapri", 1});
    }
    return out;
}

namespace {

// The fireballs that burn the standing herald to its end with no blow of the witch's (those
// burning on it counted as struck): the herald strikes back for four at the blow that fells it,
// two heals' worth, where one fireball more spares her that.
int herald_burnt_whole(Player& p)
{
    int n = 0;
    for (const Card& c : p.cards_of("cVoidHerald"))
        if (p.var(c.id, "stackable").truthy()) n += int(std::ceil(std::max(0.0, hp_of(p, c.id) - 4 * BurningOn(p, c.id)) / 4));
    return n;
}

// The fireballs lying loose, those already thrown at an enemy left out.
int fireballs_at_hand(Player& p)
{
    int balls = 0;
    for (const Card& c : p.cards_of("cFireball")) balls += c.state == "placed" || c.state == "stacked";
    for (const Card& e : p.cards())
        if (e.type == "Enemy") balls -= BurningOn(p, e.id);
    return balls;
}

// The fireballs lying by beyond those that burn the herald whole. Those already thrown at it
// count as spent: counted as they lay, the first one thrown made the board unready again and the
// fight stopped a fireball in.
int fireballs_past_the_herald(Player& p) { return fireballs_at_hand(p) - herald_burnt_whole(p); }

bool ordinary_village(const Card& v)
{
    return v.type == "Village" && v.key.find("Village") != std::string::npos && v.key != "cBottleVillage" && v.state == "placed";
}

// Whether a village but a bottle village (which runs none of the makers) has a free slot.
bool ordinary_slot_free(Player& p, const std::vector<Card>& all)
{
    for (const Card& v : all)
        if (ordinary_village(v) && midroad::FreeSlot(p, v.id, true) >= 0) return true;
    return false;
}

// Whether an alchemist built now works: an ordinary village has a slot free, or one that MakeRoom
// takes for an alchemist lying loose (an idle building's but the recycler's, or the capri pen's
// once the Second Waypoints have their horns).
bool room_for_an_alchemist(Player& p, const std::vector<Card>& all)
{
    if (ordinary_slot_free(p, all)) return true;
    const bool pen_done = horns_due(p) <= 0;
    for (const Card& c : all) {
        const double sid = p.var(c.id, "buildingSlotID").real();
        if (c.type != "Building" || sid == -1 || c.state != "placed" || c.top != c.id || c.key == "cTerrainRecycler") continue;
        const bool idle = IsIdleBuilding(c.key);
        if (!idle && !(c.key == "cCapriPen" && pen_done)) continue;
        const double village = p.var(sid, "originVillage").real();
        for (const Card& v : all)
            if (v.id == village && ordinary_village(v)) return true;
    }
    return false;
}

} // namespace

bool MakerWaitsForASlot(Player& p)
{
    static const char* const k_makers[] = {"cCrystalQuarry", "cManaExtractor", "cAlchemist", "cGemForge", "cCapriPen"};
    const std::vector<Card> all = p.cards();
    bool waits = false;
    for (const Card& c : all)
        if (c.type == "Building" && c.state == "placed" && c.top == c.id &&
            std::find(std::begin(k_makers), std::end(k_makers), c.key) != std::end(k_makers) &&
            p.var(c.id, "buildingSlotID").real() == -1)
            waits = true;
    return waits && !ordinary_slot_free(p, all);
}

bool Spares(Player& p, const std::string& product, const std::vector<std::string>& inputs)
{
    const auto takes = [&](const char* k) { return int(std::count(inputs.begin() + 1, inputs.end(), k)); };
    // Nor a heart and five crystals go to a forge whose arm lies on the board already: seed 18's
    // chef built the blacksmith on day 125 beside her golden quest's sword.
    if ((product == "cBlacksmith" || product == "cArmory" || product == "cVoidWorkshop") && !waypoint_built(p) && !due(p, product)) return false;
    // The witches but the chaos one (and the phoenix witch, whose phoenix takes up swords) cannot
    // take up a sword or a shield: one of each is the Ancient Waypoint's, and any more spend an
    // umbral mana and a heal's reagents for nothing (seed 18's chef had her armory forge four
    // shields on days 124 to 126).
    const std::string witch = p.global("currentWitch").text();
    if ((product == "cSword" || product == "cShield") && witch != "chaos" && witch != "phoenix" &&
        (waypoint_built(p) || p.count_of(product) > 0))
        return false;
    // But a village upgrade takes it while a quarry or another maker lies out of any slot: seed
    // 14's chef kept her one moondrop for the hub from day 80 to day 150, her forest village full
    // at four slots of six and two quarries loose beside it, so no crystal came, no mana, no
    // waypoint and no gem forge, and the hub's heart with them.
    if (takes("cMoondrop") > 0 && product != "cTradeHub" && due(p, "cTradeHub") &&
        p.count_of("cMoondrop") - takes("cMoondrop") < 1 && !(product == "cVillageUpgrade" && MakerWaitsForASlot(p)))
        return false;
    // And two more for the empire's first quest while it lies and the bot seeks the empire's
    // friendship (the hub's first): the empire gives no other quest while it lies unanswered, and
    // on seed 8's board of day 82 it lay so from the fourth widening with four moondrops about.
    if (takes("cMoondrop") > 0 && product != "cTradeHub" && product != "cAncientQuest0" && p.count_of("cAncientQuest0") > 0 &&
        expand::Befriends(p) && p.count_of("cMoondrop") - takes("cMoondrop") < 2 + (due(p, "cTradeHub") ? 1 : 0))
        return false;
    if (takes("cGemHeart") > 0 && std::find(std::begin(k_heart_buildings), std::end(k_heart_buildings), product) == std::end(k_heart_buildings))
        for (const char* b : k_heart_buildings)
            if (due(p, b)) return false;
    // The trade hub takes the first gem heart while a moondrop waits for it: it sells the shards
    // of the hearts after it, and the heals' and fireballs' materials.
    if (takes("cGemHeart") > 0 && product != "cTradeHub" && due(p, "cTradeHub") && p.count_of("cMoondrop") > 0 &&
        p.count_of("cGemHeart") - takes("cGemHeart") < 1)
        return false;
    // A storage chest wanted for the board's surplus takes the first three crystals: the
    // alchemists and the extractor took every crystal the quarries made on seed 12's board of day
    // 110, and 220 stardrops lay loose for twenty days, three hundred cards packed so that moves
    // failed for want of a free spot, while the chest's blueprint waited in the book.
    if (product != "cStorageChest" && takes("cCrystal") > 0 && Wanted(p, "cStorageChest") > p.count_of("cStorageChest") &&
        (p.count_of("cStorageChestBlueprint") > 0 || InBook(p, "cStorageChestBlueprint")) &&
        loose_total(p, "cCrystal") - takes("cCrystal") < 3)
        return false;
    // The capri pen's four crystals go to nothing else while its horn is the next Second
    // Waypoint's: two First Waypoints stand, a capri lies by and no pen stands. Seed 14's chef
    // raised four First Waypoints from her day-115 save while the extractor took every crystal
    // three at a time; the pen's blueprint came out of the book on day 124 and was sold unbuilt.
    if (takes("cCrystal") > 0 && product != "cCapriPen" && PenFirst(p) && loose_total(p, "cCrystal") - takes("cCrystal") < 4)
        return false;
    // Before the herald, and while no trade hub sells reagents, a fireball leaves the heals two:
    // with mana made again, seed 14's chef (one blow, living on heals) burnt a voidling on day 91
    // from her day-80 save, had no reagent from day 87 on, and wore down from eight hit points to
    // one by day 99 under the city's fighter's nightly blow.
    if (product == "cFireball" && takes("cReagents") > 0 && !Late(p) && LivesOnHeals(p) && p.count_of("cTradeHub") == 0 &&
        p.count_of("cReagents") - takes("cReagents") < 2)
        return false;
    if (!midroad::SparesTheForgesCrystals(p, product, inputs)) return false;
    if (!midroad::LeavesTheHubAHeart(p, product, inputs)) return false;
    // While the herald waits for the south to be ready, a fireball past those the south's first
    // nights ask for takes no reagent the heals in store still want (SouthReady): the hub sells a
    // reagent a few nights apart, and on seed 16's board of day 128 the fireballs had taken every
    // one (ten fireballs, fourteen silversage, no reagent), so the board was never ready. The
    // king's fireballs come after the heals. (Nor once the herald's fight has begun, until the
    // south opens; nor a sword or a shield, below: seed 8's chaos witch, ready on day 100, had
    // the reagents the heals wanted forged into swords during the herald's fight.)
    const bool herald_stands = p.count_of("cVoidHerald") > 0 && p.global("southExpansionsPerformed").real() == 0;
    if (product == "cFireball" && takes("cReagents") > 0 && herald_stands && fireballs_past_the_herald(p) >= k_south_fireballs &&
        p.count_of("cReagents") - takes("cReagents") < k_south_heals)
        return false;
    // Once the south is open a fireball leaves the heals a floor of reagents: a witch whose blows
    // fell nothing burns every striker she can (BlowsFellNothing), and seed 10's chef threw all
    // her two dozen fireballs on the south's first day, made more from the heals' reagents (three
    // left, then none) and fell at two hit points on the fourth night with nothing to mend her.
    if (product == "cFireball" && takes("cReagents") > 0 && p.global("southExpansionsPerformed").real() >= 1 && !king_come(p) &&
        p.count_of("cReagents") - takes("cReagents") < k_heals_floor)
        return false;
    // Nor does a sword or a shield: the chaos witch's blacksmith and armory took ten reagents in
    // two days on seed 16's board of day 123 while the herald waited for its heals. Nor the
    // reagents of the fireballs the south still waits for: the heals' six alone kept, seed 4's
    // chaos witch had sixteen reagents forged into swords on days 102 to 104 of her day-100 save
    // while the herald stood eight fireballs short, mana and spell pages for them in store.
    if ((product == "cSword" || product == "cShield") && takes("cReagents") > 0 && herald_stands &&
        p.count_of("cReagents") - takes("cReagents") <
            k_south_heals + std::max(0, k_south_fireballs + k_kings_fireballs - fireballs_past_the_herald(p)))
        return false;
    // A First Waypoint beyond the two the next Second Waypoint takes is raised from spare mana
    // only: the fireballs take two each.
    if (product == "cFirstWaypoint" && p.count_of("cFirstWaypoint") >= 2 && p.count_of("cMana") - takes("cMana") < 2) return false;
    // The Ancient Waypoint takes one sword and one shield, each forged from an umbral mana: while
    // one of them stands and the other is still to be forged, the umbral mana goes to the other
    // (the chaos witch's blacksmith forges a sword a mana for her, and the armory's shield waited).
    if (!waypoint_built(p) && !Late(p))
        for (const auto& [arm, other] : {std::pair<const char*, const char*>{"cSword", "cShield"}, {"cShield", "cSword"}})
            if (product == arm && p.count_of(arm) > 0 && p.count_of(other) == 0) return false;
    // A gem quarry (four shards) makes a shard every day's third or so for nothing: while one is
    // to be built for the hearts still due, no shard goes to anything else.
    if (takes("cGemShard") > 0 && product != "cGemQuarry" && GemQuarryDue(p)) return false;
    return true;
}

int GoldenRank(Player& p, const std::string& key, int rank)
{
    // (The other witches' choice offers the fated familiar first, an ally in their fights, kept
    // but for the Ancient Waypoint's sword.)
    const std::string witch = p.global("currentWitch").text();
    if (key == "cSword" && witch != "chaos" && witch != "phoenix")
        return !waypoint_built(p) && !Late(p) && p.count_of("cSword") == 0 ? std::max(rank, 1) : rank;
    if (key != "cMoondrop" || (witch != "chaos" && witch != "phoenix")) return rank;
    if (waypoint_built(p) || Late(p) || p.count_of("cTradeHub") > 0 || p.count_of("cMoondrop") >= 2) return rank;
    return std::max(rank, 1);
}

bool GemQuarryDue(Player& p)
{
    if (p.count_of("cGemQuarry") > 0 || !(p.count_of("cGemQuarryBlueprint") > 0 || InBook(p, "cGemQuarryBlueprint"))) return false;
    // The trade hub's heart comes first all the same: three shards may be all the board holds
    // until the hub sells more.
    if (due(p, "cTradeHub") && p.count_of("cGemHeart") == 0) return false;
    // Worth its four shards only where more than two hearts are still to be forged.
    return hearts_due(p) - p.count_of("cGemHeart") > 2;
}

bool ShardsWanted(Player& p)
{
    if (waypoint_built(p) || Late(p) || p.count_of("cGemQuarry") > 0 || p.count_of("cGemDeposit") > 0) return false;
    if (p.global("exploreLevel").to_int() >= 2) return false;
    return hearts_due(p) > p.count_of("cGemHeart") + p.count_of("cGemShard") / 3;
}

bool NoExploring(Player& p)
{
    const double w = witch_of(p);
    if (w < 0) return true;
    if (Late(p)) {
        // While the herald waits for the south's stock, the finds go on where the reagents fall
        // short: their lands are the terrain recycler's reagents, and the heals and fireballs
        // each take one. Seed 16's board of day 130 sat at the herald with no reagent and no
        // land, the hub offering none, its recycler idle in its slot.
        return !(herald_waits(p) && p.count_of("cReagents") < 3 && p.count_of("cTerrainRecycler") > 0 && hp_of(p, w) >= p.var(w, "hp").real() - 1);
    }
    // A find may be an enemy whatever the hour once the first ones are made: a witch with a blow
    // or two left in her does not go looking for one (a heal at hand is cast before this is
    // asked, so one still hurt has none).
    if (p.global("tutorialExploreStep").to_int() <= 14 || hp_of(p, w) > 3) return false;
    // But a board with no heal in reach (no silversage and reagents for one, no herbalist to grow
    // the silversage) gets none by waiting: the witch does not mend by herself, and a celestial
    // board of day ninety sat at three hit points for fifty days with no crystal to build the
    // herbalist from, since only finds bring them. From the third month on she goes looking.
    const bool heal_in_reach = (p.count_of("cSilversage") >= 2 && p.count_of("cReagents") >= 1) || p.count_of("cHerbalist") > 0;
    // A heal held back for a herbalist still to be raised (the heal waits at two hit points while
    // nothing strikes tonight, Bot::heal) is cast the moment an enemy comes, and the herbalist's
    // crystals come only from finds: she goes looking. Kept from them, seed 10's chef lay at two
    // from day 15, her two silversage and three reagents beside her and the herbalist's blueprint
    // waiting for crystals, and went nowhere for two weeks.
    const bool held_for_the_herbalist = p.count_of("cHerbalist") == 0 && p.count_of("cHerbalistBlueprint") > 0 && hp_of(p, w) >= 2 &&
                                        p.count_of("cSilversage") >= 2 && p.count_of("cReagents") >= 1;
    if (held_for_the_herbalist) return false;
    return heal_in_reach || p.global("currentDay").to_int() < 60;
}

bool ArmsSpare(Player& p, const std::string& key) { return waypoint_built(p) || p.count_of(key) > 1; }

bool FreeTheWitch(Player& p, Hands& h)
{
    const double w = witch_of(p);
    if (w < 0) return false;
    const Card wc = p.card(w);
    if (wc.state != "placed" || wc.top == w) return false;
    for (const Card& c : p.cards()) {
        if (c.top != wc.top || c.id == w || p.var(c.id, "cardBelow").real() != w) continue;
        const std::string what = "off the witch " + std::to_string(c.id);
        if (h.resting(what)) return false;
        // A card of another kind carrying a pile (a sale's stardrops come down on the nearest
        // pile, a land on the witch among them) is lightened first: with the pile on it, it asks
        // for a free spot the pile's length. Seed 3's phoenix witch lay under a barrens and the 22
        // stardrops on it from a day between 70 and 80 to day 94, every try to take it off failed,
        // and her road stood still with the storage chest's blueprint ready beside her.
        double load = -1;
        for (const Card& o : p.cards())
            if (o.top == wc.top && p.var(o.id, "cardBelow").real() == c.id) load = o.id;
        if (load >= 0 && p.card(load).key != c.key)
            return h.move(what, [&] { return shed_onto_piles(p, h, load) || SetAside(p, h, load, false); });
        // A pile of resources goes onto a pile of its own: a run of a dozen stardrops on the
        // witch of seed 12's day-90 board found no free spot its length for days, and the trade
        // hub's blueprint waited with all its materials for her. A land lying alone on her that
        // finds no free spot is sold: it founds a village only where a beacon waits for it.
        return h.move(what, [&] {
            if (take_off(p, h, c.id) && p.card(c.id).top != p.card(w).top) return true;
            if (p.exists(c.id) && p.card(c.id).type == "Land" && p.card(c.id).top == c.id && p.var(c.id, "value").real() > 0)
                h.sell(c.id);
            return !p.exists(c.id) || p.card(c.id).top != p.card(w).top;
        });
    }
    return false;
}

namespace {

// Whether the blueprint lies on a card of another key (a recipe runs only from its stack's bottom
// card, so nothing is built from it there).
bool buried(Player& p, const std::vector<Card>& all, const Card& bp)
{
    if (bp.state != "stacked") return false;
    double bottom = bp.id;
    for (const Card& c : all)
        if (c.top == bp.top && c.state == "placed") bottom = c.id;
    return p.card(bottom).key != bp.key;
}

} // namespace

bool SettleHeals(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const double w = witch_of(p);
    for (const Card& bp : p.cards_of("cHealBlueprint")) {
        if (bp.state == "stacked") {
            if (!buried(p, all, bp)) continue;
            const std::string what = "heal off " + std::to_string(bp.id);
            if (h.resting(what)) continue;
            return h.move(what, [&] { return SetAside(p, h, bp.id, false) && p.card(bp.id).state == "placed"; });
        }
        if (bp.state != "placed" || bp.top == bp.id) continue;
        std::multiset<std::string> on;
        bool witch_on = false;
        for (const Card& c : all)
            if (c.top == bp.top && c.id != bp.id) {
                if (Works(p, c)) witch_on = true;
                else on.insert(c.key);
            }
        if (witch_on) continue;  // at work, or about to be
        const std::multiset<std::string> recipe = {"cSilversage", "cSilversage", "cReagents"};
        if (on == recipe) {
            if (w < 0 || !h.witch_free() || !daylight_left(p, 700)) continue;
            // A familiar's heal that did not take leaves its materials on the blueprint, and seed
            // 9's celestial witch, her reagents coming one a find, had them cast on her at nine of
            // ten on days 42 and 43, with the city's fighter and a voidling striking her every
            // night, and fell on day 55 with her silversage piling up and no reagent left. The
            // stack waits for the next blow.
            if (!HealPaysNow(p)) continue;
            const std::string what = "cast " + std::to_string(bp.id);
            if (h.resting(what)) continue;
            return h.move(what, [&] {
                const double hp = hp_of(p, w);
                if (!p.stack_onto(w, bp.top)) return false;
                const bool mended = p.until([&] { return hp_of(p, w) > hp; }, 1500);
                p.s().step(30);
                if (p.card(w).state == "stacked") SetAside(p, h, w, false);
                return mended;
            });
        }
        // Anything else on it comes off, a card at a time from the top.
        const std::string what = "strip " + std::to_string(bp.id);
        if (h.resting(what)) continue;
        // A run of one resource goes whole (onto a loose pile of its key when no spot shows): the
        // heal's blueprint of seed 14's chef held nine stardrops, one move each.
        double lift = bp.top;
        std::string run_key;
        bool one_key = true;
        for (const Card& c : all)
            if (c.top == bp.top && c.id != bp.id) {
                if (run_key.empty()) run_key = c.key;
                one_key = one_key && c.type == "Resource" && c.key == run_key;
                if (p.var(c.id, "cardBelow").real() == bp.id) lift = c.id;
            }
        if (!one_key) lift = bp.top;
        return h.move(what, [&, lift] { return SetAside(p, h, lift, true); });
    }
    return false;
}

namespace {

// The card (with what lies on it) carried to a free spot anywhere on the board: near itself
// first, then near each of a grid of points across the board, since the search about one point
// reaches only a few card widths and a board packed on one side may have room on the other (a
// witch left on a blueprint at the board's right edge found no spot for six days while the
// left stood half empty). Whether it lies there apart.
bool put_down_anywhere(Player& p, double id)
{
    const Card c = p.card(id);
    int above = 0;
    for (const Card& o : p.cards()) above += o.top == c.top && o.y > c.y;
    const double below = 41.0 * above;
    double x = 0, y = 0;
    bool found = p.free_spot(c.x, c.y, &x, &y, below);
    const double left = p.num("oMapMarkerTopLeft", "x"), top = p.num("oMapMarkerTopLeft", "y");
    const double right = p.num("oMapMarkerBottomRight", "x"), bottom = p.num("oMapMarkerBottomRight", "y");
    // Only what shows in the window counts as free: the view is brought over each point first.
    for (int i = 0; i <= 4 && !found; ++i)
        for (int j = 0; j <= 2 && !found; ++j) {
            const double gx = left + (right - left) * i / 4, gy = top + (bottom - top) * j / 2;
            p.into_view(gx, gy);
            found = p.free_spot(gx, gy, &x, &y, below);
        }
    if (!found) return false;
    p.carry_to(id, x, y);
    p.s().step(10);
    return p.card(id).state == "placed";
}

// The pairs of the game's recipe list, read once: the key a recipe is worked from (its first
// material) with each of its other materials and with what it makes, and apart from them the
// pairs of the first material and what it makes.
struct RecipePairs {
    std::set<std::pair<std::string, std::string>> with;
    std::set<std::pair<std::string, std::string>> made;
};
const RecipePairs& recipe_pairs(Player& p)
{
    static RecipePairs pairs;
    if (pairs.with.empty()) {
        const Value list = p.global("recipeList");
        const int n = p.call("array_length", {list}).to_int();
        for (int i = 0; i < n; ++i) {
            const Value r = p.call("array_get", {list, Value(i)});
            const Value inputs = p.call("variable_struct_get", {r, Value("recipe")});
            if (!inputs.is_array()) continue;
            const int m = p.call("array_length", {inputs}).to_int();
            const std::string worked_from = m > 0 ? p.call("array_get", {inputs, Value(0)}).text() : "";
            const std::string product = p.call("variable_struct_get", {r, Value("key")}).text();
            pairs.with.insert({worked_from, product});
            if (m > 0) pairs.made.insert({worked_from, product});
            for (int j = 1; j < m; ++j) pairs.with.insert({worked_from, p.call("array_get", {inputs, Value(j)}).text()});
        }
    }
    return pairs;
}

// Whether some recipe worked from a card of the key `first` takes the key as a material (a
// council's request may ask for a blueprint) or makes it (a herbalist's silversage comes down
// on its own stack).
bool belongs_with(Player& p, const std::string& first, const std::string& key)
{
    return recipe_pairs(p).with.count({first, key}) > 0;
}

// Whether some recipe worked from a card of the key `first` makes the key (a herbalist's
// silversage, a quarry's crystal).
bool makes(Player& p, const std::string& first, const std::string& key)
{
    return recipe_pairs(p).made.count({first, key}) > 0;
}

} // namespace

bool LiftBlueprints(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    for (const Card& bp : all) {
        if (bp.type != "Blueprint" || bp.key == "cHealBlueprint" || !buried(p, all, bp)) continue;
        double bottom = bp.id;
        for (const Card& c : all)
            if (c.top == bp.top && c.state == "placed") bottom = c.id;
        // A pile of blueprints is sold whole (SellBlueprintPiles) or left, not spread over the
        // board a blueprint at a time.
        if (p.card(bottom).type == "Blueprint" || belongs_with(p, p.card(bottom).key, bp.key)) continue;
        // A stack the witch (or a familiar) works is left to its work: one lies on it above its
        // bottom card, or its recipe's timer runs. A familiar at the bottom works nothing: seed
        // 8's chaos witch had her fireball's blueprint lie on the familiar envoy under four
        // stardrops from day 110, and her fireballs stopped at four with the herald waiting.
        bool worked = p.var(bottom, "timer").real() > 0;
        for (const Card& c : all) worked = worked || (c.top == bp.top && c.state == "stacked" && Works(p, c));
        if (worked) continue;
        const std::string what = "lift " + std::to_string(bp.id);
        if (h.resting(what)) continue;
        return h.move(what, [&] { return put_down_anywhere(p, bp.id); });
    }
    return false;
}

namespace {

// The materials of the recipes of one type ("blueprint", "building"), by the card each is worked
// from (its first input) and each recipe's materials, read once from the game's recipe list, which
// no run changes.
const std::multimap<std::string, std::multiset<std::string>>& recipes_of(Player& p, const std::string& type)
{
    static std::map<std::string, std::multimap<std::string, std::multiset<std::string>>> by_type;
    auto& recipes = by_type[type];
    if (!recipes.empty()) return recipes;
    const Value list = p.global("recipeList");
    const int n = p.call("array_length", {list}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value r = p.call("array_get", {list, Value(i)});
        if (p.call("variable_struct_get", {r, Value("type")}).text() != type) continue;
        const Value inputs = p.call("variable_struct_get", {r, Value("recipe")});
        if (!inputs.is_array()) continue;
        const int m = p.call("array_length", {inputs}).to_int();
        std::vector<std::string> keys;
        for (int j = 0; j < m; ++j) keys.push_back(p.call("array_get", {inputs, Value(j)}).text());
        // A blueprint's recipe takes materials; a building's may take none but itself.
        if (keys.empty() || (keys.size() < 2 && type == "blueprint")) continue;
        recipes.insert({keys[0], std::multiset<std::string>(keys.begin() + 1, keys.end())});
    }
    return recipes;
}

const std::multimap<std::string, std::multiset<std::string>>& blueprint_recipes(Player& p) { return recipes_of(p, "blueprint"); }

// The first card on the base's stack that none of the base's recipes takes, counted from the
// bottom up by what each card lies on (-1 when every card fits, when nothing lies on it, or when
// a witch works the stack).
double first_misfit(Player& p, const std::vector<Card>& all, const Card& base,
                    const std::multimap<std::string, std::multiset<std::string>>& recipes)
{
    const auto [first, last] = recipes.equal_range(base.key);
    if (first == last) return -1;
    std::vector<Card> up;
    for (double below = base.id;;) {
        const Card* next = nullptr;
        for (const Card& c : all)
            if (c.top == base.top && c.id != below && p.var(c.id, "cardBelow").real() == below) next = &c;
        if (next == nullptr) break;
        if (Works(p, *next)) return -1;
        up.push_back(*next);
        below = next->id;
        if (up.size() > 60) break;
    }
    // The longest run from the bottom that some recipe takes whole.
    size_t fit = 0;
    for (auto it = first; it != last; ++it) {
        std::multiset<std::string> left = it->second;
        size_t n = 0;
        for (; n < up.size(); ++n) {
            auto k = left.find(up[n].key);
            if (k == left.end()) break;
            left.erase(k);
        }
        fit = std::max(fit, n);
    }
    return fit == up.size() ? -1 : up[fit].id;
}

// The card taken off its stack with everything above it and, a resource, laid on a pile of its
// own key where one lies loose (a long run of stardrops finds no free spot on a crowded board, and
// a pile takes it whole), else put apart on its own.
bool take_off(Player& p, Hands& h, double cut)
{
    const Card c = p.card(cut);
    if (c.type == "Resource")
        for (const Card& top : h.loose(c.key))
            if (top.top != c.top) return p.drop_onto(cut, top.id) && p.card(cut).top == p.card(top.id).top;
    return put_down_anywhere(p, cut);
}

// The run from a resource card up to its stack's top, all of the card's key, partly carried onto
// the loose pile of that key with the most room: as many cards from the run's top as the pile
// takes (a pile holds thirty, and a drop that would pass that is refused). A run too long for any
// free spot of a crowded board goes so, a pile's room at a time. Whether any card moved.
bool shed_onto_piles(Player& p, Hands& h, double id)
{
    const Card c = p.card(id);
    if (c.type != "Resource") return false;
    std::vector<double> run;  // from the top down to the card
    for (double at = c.top; at >= 0 && p.exists(at); at = p.var(at, "cardBelow").real()) {
        if (p.card(at).key != c.key || run.size() > 60) return false;
        run.push_back(at);
        if (at == id) break;
    }
    if (run.empty() || run.back() != id) return false;
    const int most = p.var(id, "maxStackSize").to_int();
    const std::vector<Card> all = p.cards();
    double pile = -1;
    int room = 0;
    for (const Card& top : h.loose(c.key)) {
        if (top.top == c.top) continue;
        int n = 0;
        for (const Card& o : all) n += o.top == top.id;
        if (most - n > room) pile = top.id, room = most - n;
    }
    if (pile < 0) return false;
    const double cut = run[std::min(run.size(), size_t(room)) - 1];
    return p.drop_onto(cut, pile) && p.card(cut).top == p.card(pile).top;
}

} // namespace

bool SetAside(Player& p, Hands& h, double id, bool sell_when_stuck)
{
    if (!p.exists(id)) return false;
    const Card c = p.card(id);
    const double under = p.var(id, "cardBelow").real();
    // The run from the card up to its pile's top, followed down from the top.
    int run = 0;
    bool one_key = true, resources = true, kept = false;
    for (double at = c.top; at >= 0 && p.exists(at); at = p.var(at, "cardBelow").real()) {
        const Card o = p.card(at);
        ++run;
        one_key = one_key && o.type == "Resource" && o.key == c.key;
        resources = resources && o.type == "Resource";
        // The heals' and the fireballs' materials are worth more than any sale brings.
        kept = kept || o.key == "cSilversage" || o.key == "cReagents" || o.key == "cStardrop" || o.key == "cFireball";
        if (at == id || run > 60) break;
    }
    const auto apart = [&] { return p.exists(id) && (under < 0 || !p.exists(under) || p.card(id).top != p.card(under).top); };
    // The reach of the run below the card, as the put-apart measures it, so that it is tried only
    // where it finds its spot (a put-apart that finds none counts as a failed move).
    const double below = heals::ReachBelow(p, c);
    p.into_view(c.x, c.y);
    double x = 0, y = 0;
    if (p.free_spot(c.x, c.y, &x, &y, below) && p.put_apart(id)) return true;
    if (!apart()) {
        // No spot near it: a run of one resource joins a loose pile of its key with room for the
        // whole run, which asks for none. The heal's digging-out of seed 14's chef failed 42
        // times and her familiar lay under seven potions for days with three loose potions
        // beside it, every spot of the board taken.
        if (one_key) {
            const int most = p.var(id, "maxStackSize").to_int();
            for (const Card& top : h.loose(c.key)) {
                if (top.top == c.top) continue;
                int n = 0;
                for (const Card& o : p.cards()) n += o.top == top.id;
                if (most > 0 && n + run > most) continue;
                if (p.drop_onto(id, top.id) && p.card(id).top == p.card(top.id).top) return true;
                break;
            }
        }
        if (apart() || put_down_anywhere(p, id)) return true;
        // Nowhere on the board, a run of one resource goes into a storage chest that takes its
        // key: on seed 10's board of day 125 a run of stardrops lay on the witch with no spot
        // free, nine tries to take it off failed, and she took two nights' blows unhealed with
        // twenty-three reagents in store.
        const double chest = one_key ? chest_for(p, c.key) : -1;
        if (chest >= 0 && p.var(chest, "storageChestContainsCount").real() + run <= p.var(chest, "storageChestContainsCountMax").real()) {
            const Card at = p.card(chest);
            p.into_view(at.x, at.y);
            p.drop_onto(id, chest);
            p.s().step(10);
            if (apart()) return true;
        }
        // Nowhere on the board: a run of loose resources that buys nothing the road needs is
        // sold, for a card that cannot be freed costs the witch more than its price.
        if (sell_when_stuck && resources && !kept && p.var(id, "value").real() > 0 && !h.resting("sell " + std::to_string(id)))
            h.sell(id);
    }
    return apart();
}

bool TrimBlueprints(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const auto& recipes = blueprint_recipes(p);
    // A request is answered as a blueprint is built, and what it does not ask for is trimmed off
    // it too: on seed 13's celestial board of days 130 to 156 the empire's first quest lay under a
    // mana, a reagents, fifteen silversage and three spell pages, the three pages the fireballs
    // of the king's fight waited for while the last hive stood.
    const auto& requests = recipes_of(p, "quest");
    for (const Card& bp : all) {
        if ((bp.type != "Blueprint" && bp.type != "Quest") || bp.state != "placed" || bp.top == bp.id || bp.key == "cHealBlueprint") continue;
        if (p.var(bp.id, "timer").real() > 0) continue;
        const double cut = first_misfit(p, all, bp, bp.type == "Quest" ? requests : recipes);
        const std::string what = "trim " + std::to_string(bp.id);
        if (cut < 0) continue;
        // A blueprint the spellbook gives again, lying at the top of the stack, is sold once it
        // found no spot to be put down: on seed 16's board of day 141 a nexus in a box lay on the
        // Ancient Waypoint's blueprint for days, every spot of the board taken.
        const Card c = p.card(cut);
        if (h.resting(what)) {
            if (c.type == "Blueprint" && c.top == c.id && p.var(cut, "value").real() > 0 && h.in_the_spellbook(c.key) &&
                !h.resting("sell " + std::to_string(cut)))
                return h.sell(cut);
            continue;
        }
        return h.move(what, [&] { return take_off(p, h, cut) && p.card(bp.id).top != p.card(cut).top; });
    }
    return false;
}

bool FreeTheHubsMaterials(Player& p, Hands& h)
{
    if (!due(p, "cTradeHub")) return false;
    const std::vector<Card> all = p.cards();
    for (const char* key : {"cMoondrop", "cGemHeart"}) {
        if (!h.loose(key).empty()) continue;
        for (const Card& c : all) {
            if (c.key != key || c.state != "stacked") continue;
            double bottom = c.id;
            for (const Card& o : all)
                if (o.top == c.top && o.state == "placed") bottom = o.id;
            const Card b = p.card(bottom);
            if (b.type != "Blueprint" || b.key == "cTradeHubBlueprint" || p.var(b.id, "timer").real() > 0) continue;
            // A village upgrade for a maker waiting on a slot has the moondrop (Spares): taken off
            // again, seed 14's was carried on and off its blueprint all day 86.
            if (b.key == "cVillageUpgradeBlueprint" && MakerWaitsForASlot(p)) continue;
            const std::string what = "for the hub " + std::to_string(c.id);
            if (h.resting(what)) continue;
            return h.move(what, [&] { return put_down_anywhere(p, c.id) && p.card(c.id).top != p.card(bottom).top; });
        }
    }
    return false;
}

namespace {

// A blueprint lying at its stack's bottom with the whole of one of its recipes on it and no
// worker, waiting for the witch; -1 when there is none.
double ready_blueprint(Player& p, const std::vector<Card>& all)
{
    const auto& recipes = blueprint_recipes(p);
    for (const Card& bp : all) {
        if (bp.type != "Blueprint" || bp.state != "placed" || bp.top == bp.id || p.var(bp.id, "timer").real() > 0 ||
            !Casting(p, bp.key))
            continue;
        std::multiset<std::string> on;
        bool worker = false;
        for (const Card& c : all)
            if (c.top == bp.top && c.id != bp.id) {
                worker = worker || Works(p, c);
                on.insert(c.key);
            }
        if (worker) continue;
        const auto [first, last] = recipes.equal_range(bp.key);
        for (auto it = first; it != last; ++it)
            if (it->second == on) return bp.id;
    }
    return -1;
}

} // namespace

bool FreeTheStuckWitch(Player& p, Hands& h)
{
    const double w = witch_of(p);
    if (w < 0 || p.card(w).state != "stacked" || !h.resting("free the witch") || h.resting("witch anywhere")) return false;
    // Not while she works: a recipe's timer runs on its stack's bottom card.
    const std::vector<Card> all = p.cards();
    for (const Card& c : all)
        if (c.top == p.card(w).top && c.state == "placed" && p.var(c.id, "timer").real() > 0) return false;
    return h.move("witch anywhere", [&] {
        if (put_down_anywhere(p, w)) return true;
        // With no spot free anywhere she goes straight to work on a blueprint that has all it
        // asks for: on seed 12's day-90 board she lay on the heal's blueprint at full health for
        // days while the trade hub's and a First Waypoint's blueprints waited whole for her.
        const double bp = ready_blueprint(p, all);
        if (bp < 0) return false;
        const Card at = p.card(bp);
        p.into_view(at.x, at.y);
        p.drop_onto(w, p.card(bp).top);
        p.s().step(10);
        return p.card(w).top == p.card(bp).top;
    });
}

bool ClearSlottedBuildings(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const auto& recipes = recipes_of(p, "building");
    for (const Card& b : all) {
        // The sanctums' cards take the witch; the trade slots are paid with stardrops laid on them.
        if (b.type != "Building" || b.state != "placed" || b.top == b.id || p.var(b.id, "buildingSlotID").real() == -1 ||
            b.key.find("Sanctum") != std::string::npos || b.key.find("Slot") != std::string::npos)
            continue;
        double cut = first_misfit(p, all, b, recipes);
        // A building no recipe works from (a waypoint) takes nothing on it: the card lying on it
        // comes off, unless a witch or a familiar works the stack. On seed 16's board of day 130
        // both slotted Second Waypoints lay under a sale's stardrops, and the Third Waypoint,
        // which takes them, waited with its blueprint and gem heart ready.
        if (recipes.count(b.key) == 0) {
            bool worked = false;
            for (const Card& c : all) {
                if (c.top != b.top) continue;
                worked = worked || Works(p, c);
                if (p.var(c.id, "cardBelow").real() == b.id) cut = c.id;
            }
            if (worked) cut = -1;
        }
        const std::string what = "clear " + std::to_string(b.id);
        // A blueprint on it is carried off whole by its own move (LiftBlueprints, SettleHeals), and
        // a card of the building's own making (one past what a recipe takes: the herbalist's
        // silversage) is harvested by the bot's moves for it. A material past what its recipe
        // takes comes off like any other misfit: nothing is fed to a stack that holds more than
        // a recipe, and on seed 12's board of day 120 the chaos witch's slotted armory held four
        // reagents where its shield takes one and an umbral mana, so the shield, the Ancient
        // Waypoint's last material, was not forged, two umbral mana lying loose beside it.
        // But a misfit buried under the building's own making is dug out, the stack's top card
        // taken off a move at a time: the terrain recycler's reagents come down on the nearest
        // pile, the slotted herbalist's stack beside it, and its silversage grew over them. On seed
        // 5's board of day 108 the board's only three reagents lay so under six silversage for
        // days, the armory standing with its umbral mana loose and no reagent for the shield, the
        // Ancient Waypoint's last material.
        // A gem heart is none of that: the forge forges no more under its hearts, and the road's
        // blueprints take them from loose piles only (seed 8's chaos board from its day-80 save
        // kept two on its slotted forge from day 80 to day 100, twenty-four shards piling up and
        // the armory's blueprint waiting in the book for a heart).
        const bool own = cut >= 0 && makes(p, b.key, p.card(cut).key) && p.card(cut).key != "cGemHeart";
        bool buried = false;
        if (own) {
            const auto [from, to] = recipes.equal_range(b.key);
            for (const Card& c : all) {
                if (c.top != b.top || c.id == b.id || c.type == "Blueprint" || makes(p, b.key, c.key)) continue;
                buried = buried || std::none_of(from, to, [&](const auto& kv) { return kv.second.count(c.key) > 0; });
            }
        }
        if (cut < 0 || p.card(cut).type == "Blueprint" || (own && !buried) || h.resting(what)) continue;
        // A slotted building's stack lies drawn close about it, and the pointer may find no point
        // that takes a card under others: once one could not be taken, the stack's top card comes
        // off instead, one a move.
        std::set<double>& untaken = h.records.untaken;
        const double take = buried || untaken.count(cut) ? b.top : cut;
        return h.move(what, [&] {
            const bool off = take_off(p, h, take) && p.card(b.id).top != p.card(take).top;
            if (!off) untaken.insert(take);
            return off;
        });
    }
    return false;
}

bool WarriorsRaze(Player& p)
{
    return p.global("southExpansionsPerformed").real() >= 1 && p.count_of("cVoidHive") > 0 && !king_come(p) &&
           p.global("currentWitch").text() != "chaos";
}

bool ClearIdleBuildings(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    // A familiar on the training camp or the soul trainer is a warrior in the making for the
    // hives: taken off, it went straight back on, a move each, all day.
    const bool training = WarriorsRaze(p);
    for (const Card& b : all) {
        if (b.state != "placed" || b.top == b.id) continue;
        if (training && (b.key == "cTrainingCamp" || b.key == "cSoulTrainer")) continue;
        const bool source = b.key == "cCrystalDeposit" || b.key == "cGemDeposit" || b.key == "cAbandonedLibrary" || b.key.rfind("cExplore", 0) == 0;
        if (source) {
            // Not while the witch or a familiar works it.
            bool worked = false;
            for (const Card& c : all) worked = worked || (c.top == b.top && Works(p, c));
            if (worked) continue;
        } else if (b.type != "Building" || p.var(b.id, "buildingSlotID").real() != -1) {
            continue;
        }
        for (const Card& c : all) {
            if (c.top != b.top || p.var(c.id, "cardBelow").real() != b.id) continue;
            const std::string what = "off " + std::to_string(b.id);
            if (h.resting(what)) break;
            return h.move(what, [&] { return take_off(p, h, c.id) && p.card(c.id).top != p.card(b.id).top; });
        }
    }
    return false;
}

bool DismissTheJudge(Player& p, Hands& h)
{
    const std::vector<Card> judges = p.cards_of("cFatedJudge");
    if (judges.empty() || king_come(p)) return false;
    const Card judge = judges[0];
    // A judge lying on top of another stack is taken up from there all the same: a drop onto its
    // orders that came down on the herbalist's stack beside them left it there on seed 20's board
    // of day 110, and the village stayed frozen (its capri pen made no horn) for over twenty days.
    if (judge.top != judge.id) return false;
    // The judge's own Return Orders, which the letters bring the day after it comes, send it away
    // within a few hundred frames, enemy or none: worked by the judge, they spend it. On the
    // bot's boards of day ninety (seeds 4 and 9) they lay beside it for fifty days while every
    // village stood frozen and made nothing, for the board had no enemy to wear the judge out.
    for (const Card& orders : h.loose("cReturnOrders")) {
        if (orders.top != orders.id) continue;
        const std::string what = "orders " + std::to_string(orders.id);
        if (h.resting(what)) break;
        return h.move(what, [&] {
            p.into_view(orders.x, orders.y);
            p.drop_onto(judge.id, orders.id);
            p.s().step(10);
            // Come down on another stack, it is taken up again on the next try.
            if (p.exists(judge.id) && p.exists(orders.id) && p.card(judge.id).top != p.card(orders.id).top) return false;
            return p.until([&] { return !p.exists(judge.id); }, int(900 * std::max(1.0, p.global("daySpeed").real())));
        });
    }
    // Sent onto an enemy it must lie alone first (a judge on a stack fights no one).
    if (judge.state != "placed") return false;
    double target = -1, hardest = 0;
    for (const Card& e : p.cards()) {
        // An enemy with a fighter on it already, and the icicle (it freezes whoever strikes it),
        // are left alone.
        if (e.type != "Enemy" || e.top != e.id || e.key == "cVoidIcicle" || !p.var(e.id, "stackable").truthy() || hp_of(p, e.id) <= 0)
            continue;
        const double counter = blow_of(p, e.id);
        if (counter > hardest) target = e.id, hardest = counter;
    }
    const std::string what = "judge " + std::to_string(target);
    if (target < 0 || h.resting(what)) return false;
    return h.move(what, [&] {
        const double before = hp_of(p, judge.id);
        const Card at = p.card(target);
        p.into_view(at.x, at.y);
        p.drop_onto(judge.id, target);
        // It fights blow after blow where it lies, until it is gone.
        return p.until([&] { return !p.exists(judge.id) || hp_of(p, judge.id) < before; }, 1500);
    });
}

bool LivesOnHeals(Player& p)
{
    return (p.count_of("cHealBlueprint") > 0 || InBook(p, "cHealBlueprint")) &&
           p.global("tutorialExploreStep").to_int() >= 30;
}

bool MakeRoom(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    // The one that waits longest for its slot goes first: the forges of the Ancient Waypoint's
    // sword and shield, then the makers of the hearts and of the heals, then the rest. On seed
    // 16's board of day 136 the armory lay out of any slot for days, its shield the waypoint's
    // last material, while each room made went to the capri pen.
    // The Ancient Waypoint raised goes before them all: on seed 2's board of day 111 (the chef) it
    // lay out of any slot for days beside a full forest village and the bottle village whose slots
    // lay beyond the board's floor, its armory's work done, and the herald was never called.
    static const std::vector<std::string> k_first = {"cAncientWaypoint", "cArmory", "cBlacksmith", "cVoidWorkshop", "cGemForge", "cGemQuarry", "cHerbalist"};
    double waiting = -1;
    size_t waiting_rank = k_first.size() + 1;
    for (const Card& c : all)
        if (c.type == "Building" && c.state == "placed" && c.top == c.id && p.var(c.id, "buildingSlotID").real() == -1 &&
            needed_in_a_slot(p, c.key)) {
            const size_t rank = std::find(k_first.begin(), k_first.end(), c.key) - k_first.begin();
            if (rank <= waiting_rank) waiting = c.id, waiting_rank = rank;
        }
    // An alchemist laid aside for the road goes back once a slot holds a building of the road's
    // whose work is done: its potions buy the spells. So does a crystal quarry while none is at
    // work, before the alchemist: the crystals are the forges' and the extractor's mana.
    const auto loose_building = [&](const Card& c) {
        return c.state == "placed" && c.top == c.id && p.var(c.id, "buildingSlotID").real() == -1;
    };
    const auto quarry_slotted = [&] {
        for (const Card& c : all)
            if (c.key == "cCrystalQuarry" && p.var(c.id, "buildingSlotID").real() != -1) return true;
        return false;
    };
    if (waiting < 0)
        for (const Card& c : all)
            if (c.key == "cAlchemist" && loose_building(c)) waiting = c.id;
    if ((waiting < 0 || p.card(waiting).key == "cAlchemist") && !quarry_slotted())
        for (const Card& c : all)
            if (c.key == "cCrystalQuarry" && loose_building(c)) waiting = c.id;
    if (waiting < 0) return false;
    // The sun altar makes nothing, so any free slot does, a bottle village's too: a slot is taken
    // from another building only when none stands free (seed 16's board of day 131 sold its
    // terrain recycler, the heals' reagents, for an altar while the bottle village had room).
    if (p.card(waiting).key == "cSunAltar")
        for (const Card& v : all) {
            if (v.type != "Village" || v.state != "placed") continue;
            const double slot = h.free_slot(v.id);
            const std::string what = "altar " + std::to_string(slot);
            if (slot < 0 || h.resting(what)) continue;
            return h.move(what, [&] {
                p.into_view(p.var(slot, "x").real(), p.var(slot, "y").real());
                p.carry_to(waiting, p.var(slot, "x").real(), p.var(slot, "y").real());
                p.s().step(30);
                return p.var(waiting, "buildingSlotID").real() != -1;
            });
        }
    const bool alchemist_waits = p.card(waiting).key == "cAlchemist";
    const bool quarry_waits = p.card(waiting).key == "cCrystalQuarry";
    const bool forge_waits = waiting_rank < size_t(std::find(k_first.begin(), k_first.end(), "cHerbalist") - k_first.begin());
    const bool waiting_pen = p.card(waiting).key == "cCapriPen";
    const bool heals_leaned_on = LivesOnHeals(p);
    std::vector<double> villages;
    for (const Card& v : all)
        if (ordinary_village(v)) {
            if (h.free_slot(v.id) >= 0) return false;  // slotted by the bot's own move
            villages.push_back(v.id);
        }
    // What a slot is taken from, first to last: buildings the road has no more use for (sold),
    // then the road's own once their work is done (laid aside, for they may be wanted again), then
    // an alchemist beyond the first (a gem forge that waited for a slot while two alchemists
    // made potions left three gem shards lying for twenty days, and the road stopped there). The
    // celestial source, whose dews are the sanctum's, gives way to any building of the road's.
    // (The capri pen and the spell archive stay: their horns and pages are the fireballs'.)
    const std::vector<std::string>& k_idle = IdleBuildings();
    static const std::vector<std::string> k_resting = {"cGemQuarry", "cGemForge", "cVoidWorkshop", "cArmory", "cBlacksmith", "cCelestialSource", "cAlchemist"};
    int alchemists = 0;
    for (const Card& c : all) alchemists += c.key == "cAlchemist" && p.var(c.id, "buildingSlotID").real() != -1;
    double out = -1;
    size_t best = 99;
    for (const Card& c : all) {
        const double sid = p.var(c.id, "buildingSlotID").real();
        if (c.type != "Building" || sid == -1 || c.state != "placed" || c.top != c.id) continue;
        if (std::find(villages.begin(), villages.end(), p.var(sid, "originVillage").real()) == villages.end()) continue;
        size_t rank = 99;
        if (auto it = std::find(k_idle.begin(), k_idle.end(), c.key); it != k_idle.end()) rank = it - k_idle.begin();
        else if (auto jt = std::find(k_resting.begin(), k_resting.end(), c.key); jt != k_resting.end() && !needed_in_a_slot(p, c.key))
            rank = k_idle.size() + (jt - k_resting.begin());
        if (c.key == "cAlchemist" && (alchemists < 2 || alchemist_waits)) rank = 99;
        // Nor the warriors' camp and trainer while they raze the hives: an alchemist laid aside
        // for the familiar home (RazeHives) took the camp's slot back and the camp was sold.
        if (WarriorsRaze(p) && (c.key == "cTrainingCamp" || c.key == "cSoulTrainer")) rank = 99;
        // The quarry laid aside takes back only a slot of the road's own whose work is done: no
        // building is sold for it, nor an alchemist laid aside.
        if (quarry_waits && (rank < k_idle.size() || c.key == "cAlchemist")) rank = 99;
        // Past the capri pen, a crystal quarry gives its slot to a forge of the road's that
        // waits, and takes it back once the forge's work is done. On seed 13's board of day 100
        // the forest village held a quarry, an extractor, a herbalist, the recycler, the capri
        // pen (a capri on it) and the one alchemist at work, none of which the road would take a
        // slot from, and the gem forge lay beside it to the end of the run with sixteen shards,
        // the Third Waypoints' blueprint and their four Second Waypoints waiting for two hearts.
        if (c.key == "cCrystalQuarry" && forge_waits) rank = k_idle.size() + k_resting.size() + 1;
        // Last, the capri pen gives its slot once the Second Waypoints have their horns: to a
        // forge of the Ancient Waypoint's road (or the gem forge or quarry), and to an alchemist
        // while the waypoint is still to be built, whose potions buy the spells its last
        // blueprints come from. On seed 18's board of day 96 the village held a pen, a herbalist,
        // a recycler, a quarry, an extractor and one alchemist, and the gem forge lay beside it
        // for weeks while four Second Waypoints stood and the pen's horns went into spell pages;
        // two alchemists lay idle, and a spell was bought a week.
        if (c.key == "cCapriPen" && horns_due(p) <= 0 && (forge_waits || (alchemist_waits && !waypoint_built(p) && !Late(p))))
            rank = k_idle.size() + k_resting.size();
        // The recycler makes the heals' reagents and is built again whenever none stands: sold
        // for an alchemist laid aside, it came back from three crystals a day later and was sold
        // again (six times in ten days on seed 2's board of day 90, eighteen crystals, three
        // First Waypoints' mana).
        // Nor is it taken once the witch lives on heals: on seed 18's board of day 90 a waiting
        // building of the road's took its slot the moment it was slotted and it was sold, twice
        // in three days; from day 102 on no reagents came and every heal failed.
        if (c.key == "cTerrainRecycler" && (alchemist_waits || heals_leaned_on)) rank = 99;
        // A slotted First Waypoint's work is the capri's find (a waypoint in a slot lifts the
        // explore cards to the level whose finds hold one), done once a capri lies on the board:
        // it gives its slot to the capri pen, laid aside with the Second Waypoints' other
        // materials. On seed 1's board of day 60 (the celestial witch) the forest village's six
        // slots held the recycler, the herbalist, the extractor, one alchemist, one quarry and a
        // First Waypoint, none of which the road took a slot from, and the pen lay loose at the
        // right wall with two capri found on day 62 while eight First Waypoints waited for horns.
        if (c.key == "cFirstWaypoint" && waiting_pen) rank = k_idle.size() + k_resting.size();
        if (rank < best) best = rank, out = c.id;
    }
    const std::string what = "room " + std::to_string(out);
    if (out < 0) return false;
    const double village = p.var(p.var(out, "buildingSlotID").real(), "originVillage").real();
    // A board with no spot left to lay the building aside has it sold instead (but an alchemist,
    // whose potions buy the spells, and a First Waypoint, a Second Waypoint's material), and the
    // one that waits goes into its slot at once: a forge the road is done with is raised again
    // from its blueprint when it is wanted.
    const auto seat_waiting = [&] {
        const double slot = h.free_slot(village);
        if (slot < 0) return false;
        p.carry_to(waiting, p.var(slot, "x").real(), p.var(slot, "y").real());
        p.s().step(30);
        if (p.card(waiting).state == "stacked") p.put_apart(waiting);
        if (p.var(waiting, "buildingSlotID").real() == -1) ADD_FAILURE() << p.card(waiting).key << " did not come down in the slot";
        return p.var(waiting, "buildingSlotID").real() != -1;
    };
    if (h.records.no_spot.count(out) && p.card(out).key != "cAlchemist" && p.card(out).key != "cFirstWaypoint") {
        if (!h.sell(out)) return false;
        h.records.no_spot.erase(out);
        h.move("seat " + std::to_string(waiting), seat_waiting);
        return true;  // the sale was a move, whether or not the seat went right
    }
    if (h.resting(what)) return false;
    const bool sold = best < k_idle.size();
    const bool made = h.move(what, [&] {
        // Put down near its village where there is room, else anywhere on the board: on seed
        // 16's board of day 139 the spot beside the village was taken, and the armory waited
        // out of any slot for its shield while the sorcerer's school kept the slot day after day.
        const Card vc = p.card(village);
        double x = 0, y = 0;
        if (p.free_spot(vc.x + 700, vc.y - 500, &x, &y)) {
            p.carry_to(out, x, y);
            p.s().step(30);
        } else if (!put_down_anywhere(p, out)) {
            ADD_FAILURE() << "no spot to lay " << p.card(out).key << " aside";
            h.records.no_spot.insert(out);
            return false;
        }
        if (p.var(out, "buildingSlotID").real() != -1) return false;
        // The one that waits goes into the slot at once: left free, the slot would take back the
        // building just taken out of it.
        return seat_waiting();
    });
    if (made && sold) h.sell(out);
    return made;
}

bool BurnTheHerald(Player& p, Hands& h)
{
    if (herald_waits(p) && !SouthReady(p)) {
        // While the herald waits for the south's stock, another striker that the fireballs past
        // the herald's own fell is burnt now: the south's first morning would burn it with the
        // same fireballs, and each night of the wait it strikes. Seed 10's chef kept eighteen
        // fireballs for the south from day 115 while two voidlings struck her each night, no
        // reagent left to heal, and came to the herald's last days at two hit points.
        const int spare = fireballs_past_the_herald(p);
        for (const Card& c : p.cards()) {
            if (c.key == "cVoidHerald" || !StrikesAtNight(p, c) || !p.var(c.id, "stackable").truthy()) continue;
            // (A city's fighter is sent anew each morning it lies beaten: a fireball buys it one
            // night, a heal's reagent two.)
            if (p.var(c.id, "buildingSlotID").real() != -1) continue;
            const double left = hp_of(p, c.id) - 4 * BurningOn(p, c.id);
            if (left > 0 && std::ceil(left / 4) <= spare) return throw_at(p, h, c.id);
        }
        return false;
    }
    if (!SouthReady(p) && !HeraldFightBegun(p)) return false;
    // Burnt to its end where the fireballs reach: the blow that fells it costs the witch four hit
    // points (seed 10's went from nine to five on the eve of the south).
    for (const Card& c : p.cards_of("cVoidHerald"))
        if (p.var(c.id, "stackable").truthy() && hp_of(p, c.id) - 4 * BurningOn(p, c.id) > 0) return throw_at(p, h, c.id);
    return false;
}

bool FamiliarSpares(Player& p, const Card& enemy)
{
    // A familiar's blow at the herald begins its fight as a fireball does, and a fight begun
    // burns it to its end with what lies by: seed 1's fated familiar struck the standing herald
    // on day 147 with four fireballs at hand, and the south opened the next morning with none.
    if (enemy.key == "cVoidHerald") return herald_waits(p) && !SouthReady(p);
    // A hive's ogre beaten in its slot is bred anew that night with a beast besides: its slot is
    // for the raze (RazeHives) to clear.
    return enemy.key == "cVoidOgre" && p.var(enemy.id, "buildingSlotID").real() != -1 && p.count_of("cVoidHive") > 0;
}

bool HeraldFightBegun(Player& p)
{
    for (const Card& c : p.cards_of("cVoidHerald"))
        if (hp_of(p, c.id) < p.var(c.id, "hp").real() || BurningOn(p, c.id) > 0) return true;
    return false;
}

int HeraldsFireballs(Player& p)
{
    const double w = witch_of(p);
    const double blow = w < 0 ? 1 : blow_of(p, w);
    int n = 0;
    for (const Card& c : p.cards_of("cVoidHerald"))
        if (p.var(c.id, "stackable").truthy()) n += int(std::ceil(std::max(0.0, hp_of(p, c.id) - 4 * BurningOn(p, c.id) - blow) / 4));
    return n;
}

int Keep(Player& p, const std::string& key)
{
    for (const auto& [k, n] : Stock(p))
        if (k == key) return n;
    return 0;
}

namespace {

// The first pile of two cards or more, lying still, whose every card `sold` takes (given the pile's
// bottom card and the card), sold whole by its bottom card.
bool sell_a_pile(Player& p, Hands& h, const std::function<bool(const Card& bottom, const Card& c)>& sold)
{
    const std::vector<Card> all = p.cards();
    for (const Card& bottom : all) {
        if (bottom.state != "placed" || bottom.top == bottom.id) continue;
        bool whole = true;
        for (const Card& c : all)
            if (c.top == bottom.top) whole = whole && (c.state == "placed" || c.state == "stacked") && sold(bottom, c);
        const std::string what = "sell " + std::to_string(bottom.id);
        if (!whole || h.resting(what)) continue;
        return h.sell(bottom.id);
    }
    return false;
}

} // namespace

bool SellBlueprintPiles(Player& p, Hands& h)
{
    return sell_a_pile(p, h, [&](const Card& bottom, const Card& c) {
        return bottom.type == "Blueprint" && c.type == "Blueprint" && h.in_the_spellbook(c.key);
    });
}

bool SellMixedPiles(Player& p, Hands& h)
{
    // Only potions and stardrops, with stardrops on top: a pile of stardrops alone is the one a
    // purchase is paid from.
    return sell_a_pile(p, h, [&](const Card& bottom, const Card& c) {
        return bottom.key == "cPotion" && p.card(bottom.top).key == "cStardrop" && (c.key == "cPotion" || c.key == "cStardrop");
    });
}

namespace {

// A board holding this many cards is crowded: its free spots run out first where the piles lie.
constexpr size_t k_crowded = 100;
// From this day on any board is: the middle road's buildings and the spells of a potion a day
// fill it with blueprints that wait for materials.
constexpr int k_selling_from = 30;
// Fewer stardrops than this on the board are few: a blueprint that sells for some may go.
constexpr double k_few_stardrops = 40;

// Whether the loose piles hold every material of one of the blueprint's recipes.
bool materials_ready(Player& p, Hands& h, const std::string& blueprint)
{
    const auto [first, last] = blueprint_recipes(p).equal_range(blueprint);
    for (auto it = first; it != last; ++it) {
        std::map<std::string, int> need;
        for (const std::string& k : it->second) ++need[k];
        bool ready = true;
        for (const auto& [k, n] : need) {
            int have = 0;
            for (const Card& top : h.loose(k))
                for (const Card& c : p.cards()) have += c.top == top.id;
            ready = ready && have >= n;
        }
        if (ready) return true;
    }
    return false;
}

} // namespace

bool SellLearnedBlueprints(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const int today = p.global("currentDay").to_int();
    if ((all.size() < k_crowded && today < k_selling_from) || !daylight_left(p, 300)) return false;
    static const std::set<std::string> k_kept = {"cHealBlueprint", "cFireballBlueprint", "cFlamebloodBlueprint",
                                                 "cPhoenixFlameBlueprint", "cFlameOfFriendshipBlueprint"};
    // A key sold today is not sold again before tomorrow: the book's copy may have been taken out
    // for a build whose last material is still on its way.
    std::map<std::string, int>& sold_on = h.records.sold_on;
    for (const Card& c : all) {
        if (c.type != "Blueprint" || c.state != "placed" || c.top != c.id || k_kept.count(c.key)) continue;
        // The Ancient Waypoint's blueprint is kept until the waypoint stands: it waits for the
        // road's last materials, and sold it is taken from the book again (seed 16 sold it on
        // days 106 and 110, seed 19 on day 88, each costing the moves of taking it out anew).
        if (c.key == "cAncientWaypointBlueprint" && !p.global("ancientWaypointActivated").truthy() && p.count_of("cAncientWaypoint") == 0)
            continue;
        if (auto it = sold_on.find(c.key); it != sold_on.end() && it->second >= today - 1 && it->second <= today) continue;
        bool alone = true;
        for (const Card& o : all) alone = alone && (o.id == c.id || o.top != c.id);
        if (!alone || !h.in_the_spellbook(c.key) || h.resting("sell " + std::to_string(c.id)) || materials_ready(p, h, c.key))
            continue;
        // A sale's stardrops come down on the piles, thirty to a pile and each pile a card's
        // length for every card: twenty blueprints sold at once on a day-ninety board raised its
        // stardrops from 72 to 160, and the witch then found no free spot to be put down. One that
        // sells for something goes only while the stardrops are few.
        // Stardrops a chest has room for are put away (StoreSurplus) and crowd nothing.
        const double value = p.var(c.id, "value").real();
        if (value > 0 && p.count_of("cStardrop") + value > k_few_stardrops + chest_room(p, "cStardrop")) continue;
        const bool sold = h.sell(c.id);
        if (sold) sold_on[c.key] = today;
        return sold;
    }
    return false;
}

bool SellPotionsLate(Player& p, Hands& h)
{
    if (!Late(p) || !daylight_left(p, 300)) return false;
    for (const Card& top : h.loose("cPotion")) {
        double bottom = top.id;
        for (const Card& c : p.cards())
            if (c.top == top.id && c.state == "placed") bottom = c.id;
        if (h.resting("sell " + std::to_string(bottom))) continue;
        return h.sell(bottom);
    }
    return false;
}

namespace {

// The bottom card of the tallest loose stack of the key that holds at most `most` cards, the
// stack a chest takes whole when it is dropped on it; -1 when there is none. Only one the pointer
// can take, whose move (`what` and its bottom's id) does not rest: piles pushed against the
// board's wall lie over each other, and seed 16's board stored none of its 98 loose stardrops
// for days while the one pile chosen lay under another.
double tallest_loose_bottom(Player& p, Hands& h, const std::string& key, int most, const std::string& what = "")
{
    const std::vector<Card> all = p.cards();
    double bottom = -1;
    int best = 0;
    for (const Card& top : h.loose(key)) {
        int n = 0;
        double b = top.id;
        for (const Card& c : all)
            if (c.top == top.id) {
                ++n;
                if (c.state == "placed") b = c.id;
            }
        if (n <= best || n > most || (!what.empty() && h.resting(what + std::to_string(b))) || !p.grippable(b)) continue;
        best = n, bottom = b;
    }
    return bottom;
}

// The card to carry off so that `most` cards of the key at most go from its loose piles: the
// bottom of the tallest pile that holds no more, or, where a taller pile lies beside piles that
// hold fewer, the card of that pile with `most` cards from it to the top (a card taken from a
// pile takes those above it along). Piles are gathered up to their full height, and seed 19's
// board of day 108 held 62 crystals loose in piles of 30, 30, 1 and 1 and 27 horns in piles of
// 26 and 1: a sale of the surplus found only the single cards to take, one a move, and the board
// reached 275 cards with 120 moves failed for want of a free spot. -1 when there is none.
double surplus_run(Player& p, Hands& h, const std::string& key, int most, const std::string& what)
{
    const double bottom = tallest_loose_bottom(p, h, key, most, what);
    const std::vector<Card> all = p.cards();
    int fits = 0;
    std::vector<Card> tallest;
    for (const Card& top : h.loose(key)) {
        std::vector<Card> pile;
        for (const Card& c : all)
            if (c.top == top.id) pile.push_back(c);
        if (bottom >= 0 && p.card(bottom).top == top.id) fits = int(pile.size());
        if (pile.size() > tallest.size()) tallest = pile;
    }
    if (most <= 0 || fits >= most || int(tallest.size()) <= most) return bottom;
    // Each card of a pile lies lower on the board than the one under it.
    std::sort(tallest.begin(), tallest.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
    const double cut = tallest[tallest.size() - most].id;
    if (h.resting(what + std::to_string(cut)) || !p.grippable(cut)) return bottom;
    return cut;
}

} // namespace

bool FillTheFortuneChest(Player& p, Hands& h)
{
    // The widening's sequence stands the clock still, but what it lays is met in daylight.
    if (!expand::WideningWanted(p) || !daylight_left(p, 600)) return false;
    const std::vector<Card> chests = p.cards_of("cFortuneChest");
    if (chests.empty()) return false;
    const double chest = chests[0].id;
    const double held = p.var(chest, "storageChestContainsCount").real();
    const double room = p.var(chest, "storageChestContainsCountMax").real() - held;
    // The stardrops the road's purchases ask for stay on the board, loose or in a storage chest
    // (StoreSurplus keeps only a few dozen loose and puts the rest away).
    if (room <= 0 || loose_total(p, "cStardrop") + expand::Stored(p, "cStardrop") < room + expand::StardropsKept(p)) return false;
    const double bottom = tallest_loose_bottom(p, h, "cStardrop", std::numeric_limits<int>::max());
    const std::string what = "fortune " + std::to_string(chest);
    if (bottom < 0 || h.resting(what)) return false;
    return h.move(what, [&] {
        const Card at = p.card(chest);
        p.into_view(at.x, at.y);
        p.drop_onto(bottom, chest);
        p.s().step(10);
        return !p.exists(chest) || p.var(chest, "storageChestContainsCount").real() > held;
    });
}

namespace {

// The resources kept loose before any more go into a storage chest: the most a recipe of the
// road takes at once and more, and the stardrops of several purchases.
const std::pair<const char*, int> k_kept_loose[] = {{"cCrystal", 40}, {"cStardrop", 30}};

// The storage chest that takes the key (one holding it, or an empty one, with room for ten
// more); -1 when none does.
double chest_for(Player& p, const std::string& key)
{
    double out = -1;
    for (const Card& c : p.cards_of("cStorageChest")) {
        const std::string holds = p.var(c.id, "storageChestContains").text();
        if (c.top != c.id || !(holds.empty() || holds == key) ||
            p.var(c.id, "storageChestContainsCount").real() + 10 > p.var(c.id, "storageChestContainsCountMax").real())
            continue;
        // One that holds the key already comes first.
        if (out < 0 || holds == key) out = c.id;
    }
    return out;
}

// The cards of the key in piles that hold it alone, lying still: what a purchase or a recipe can
// be given at once. Cards of it lying on other stacks (a council's request half paid, a blueprint's
// materials) are not surplus: counted with them, a board of seed 9 stored the stardrops a request
// still asked for, minted more from the spellbook for it and stored those again, a hundred times
// in sixteen days, and its potions lay unspent meanwhile (the spells are bought after both).
int loose_total(Player& p, const std::string& key)
{
    const std::vector<Card> all = p.cards();
    std::map<double, int> in_pile;
    std::set<double> mixed;
    for (const Card& c : all) {
        if (c.key != key || (c.state != "placed" && c.state != "stacked")) mixed.insert(c.top);
        else ++in_pile[c.top];
    }
    int n = 0;
    for (const auto& [top, cards] : in_pile)
        if (!mixed.count(top)) n += cards;
    return n;
}

int chest_room(Player& p, const std::string& key)
{
    int room = 0;
    for (const Card& c : p.cards_of("cStorageChest")) {
        const std::string holds = p.var(c.id, "storageChestContains").text();
        if (holds.empty() || holds == key)
            room += std::max(0, int(p.var(c.id, "storageChestContainsCountMax").real() - p.var(c.id, "storageChestContainsCount").real()));
    }
    return room;
}

// The goods whose piles outgrow every use of theirs late in a run, with the least kept loose of
// each whatever the road and the heals ask for, and how many beyond that may lie before a pile is
// sold: the quarries' crystals once the buildings that take them stand, the horns of capri bought
// or found beyond the waypoints', the bones and salts of the void's fights.
struct Surplus {
    const char* key;
    int floor;
    int slack;
};
const Surplus k_surplus[] = {{"cCrystal", 40, 10}, {"cCapriHorn", 4, 2}, {"cCapri", 0, 2}, {"cBone", 4, 4}, {"cVoidSalts", 6, 4}};

} // namespace

bool SellSurplus(Player& p, Hands& h)
{
    if (p.cards().size() < k_crowded || !daylight_left(p, 300)) return false;
    for (const Surplus& s : k_surplus) {
        const int kept = std::max({s.floor, Keep(p, s.key), heals::Reserve(p, s.key)});
        const int loose = loose_total(p, s.key);
        if (loose <= kept + s.slack) continue;
        // The tallest pile that leaves at least what is kept.
        const double bottom = surplus_run(p, h, s.key, loose - kept, "sell ");
        if (bottom >= 0 && p.var(bottom, "value").real() > 0) return h.sell(bottom);
    }
    return false;
}

bool StoreSurplus(Player& p, Hands& h)
{
    if (!daylight_left(p, 300)) return false;
    for (const auto& [key, kept] : k_kept_loose) {
        const int loose = loose_total(p, key);
        if (loose <= kept + 10) continue;
        const double chest = chest_for(p, key);
        if (chest < 0) continue;
        // What is left loose keeps at least its share.
        const double bottom = surplus_run(p, h, key, loose - kept, "store ");
        const std::string what = "store " + std::to_string(bottom);
        if (bottom < 0) continue;
        const double held = p.var(chest, "storageChestContainsCount").real();
        return h.move(what, [&] {
            const Card at = p.card(chest);
            p.into_view(at.x, at.y);
            p.drop_onto(bottom, chest);
            p.s().step(10);
            return p.var(chest, "storageChestContainsCount").real() > held;
        });
    }
    // Stardrops that came down on a land, a resource of another kind or a familiar (a sale's
    // stardrops jump onto the nearest pile holding one) lie in no pile a purchase is paid from and
    // no move gathers: seed 16's board of day 75 held 51 of its 79 stardrops so, 29 of them on a
    // bog, and stored none; seed 19's of day 94 had eleven on the crystals a slotted quarry had
    // made. The run of them on top goes into a chest, which asks for no free spot. Not from a
    // blueprint's, a quest's or a trade slot's stack, where they are a price being paid.
    const double chest = chest_for(p, "cStardrop");
    if (chest < 0) return false;
    const std::vector<Card> all = p.cards();
    for (const Card& bottom : all) {
        if (bottom.state != "placed" || bottom.top == bottom.id || p.card(bottom.top).key != "cStardrop" ||
            bottom.type == "Blueprint" || bottom.type == "Quest" || bottom.key.find("Slot") != std::string::npos ||
            bottom.key.find("Chest") != std::string::npos)
            continue;
        // The stack from the bottom up (each card lies lower on the board than the one under it),
        // the lowest card of the run of stardrops on its top and the card under that run.
        std::vector<Card> stack;
        for (const Card& c : all)
            if (c.top == bottom.top) stack.push_back(c);
        std::sort(stack.begin(), stack.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
        if (std::any_of(stack.begin(), stack.end(), [](const Card& c) { return c.state != "placed" && c.state != "stacked"; }))
            continue;
        size_t first = stack.size() - 1;
        while (first > 0 && stack[first - 1].key == "cStardrop") --first;
        if (first == 0) continue;
        const Card& under = stack[first - 1];
        // (A familiar is a card of the witches' kind; its home and blueprints are not.)
        const bool familiar = under.type == "Witch" && under.key.rfind("cFamiliar", 0) == 0;
        if (!(under.type == "Land" || under.type == "Resource" || familiar)) continue;
        const double cut = stack[first].id;
        const std::string what = "store " + std::to_string(cut);
        if (h.resting(what) || !p.grippable(cut)) continue;
        const double held = p.var(chest, "storageChestContainsCount").real();
        return h.move(what, [&] {
            const Card at = p.card(chest);
            p.into_view(at.x, at.y);
            p.drop_onto(cut, chest);
            p.s().step(10);
            return p.var(chest, "storageChestContainsCount").real() > held;
        });
    }
    return false;
}

// What stands of an enemy of the king's: its hit points, or 0 once beaten (lying closed).
double standing_hp(Player& p, const char* key)
{
    for (const Card& c : p.cards_of(key))
        if (p.var(c.id, "stackable").truthy()) return std::max(0.0, hp_of(p, c.id) - 4 * BurningOn(p, c.id));
    return 0;
}

// The void king's fight as one day can carry it: the fireballs still to throw at each of the three
// and the witch's blows still to strike, the right arm's first, then the one that finishes the
// left arm (a blow that leaves it standing marks her, and the next blow struck back at her is
// doubled), then the king's once both arms lie beaten (he takes no card before). A blow of the
// chaos witch's (eight to fourteen) does what two to four fireballs do for a counter-strike of
// three to five, and each fireball takes a reagent that a heal of two hit points takes too: on
// seed 16's board of day 134 the bot waited for a dozen fireballs, a reagent a day, while the
// right arm's brood grew by three a night, and the witch fell the next night.
struct KingsPlan {
    bool ok = false;
    int left_balls = 0, right_balls = 0, king_balls = 0;
    int left_blows = 0, right_blows = 0, king_blows = 0;
    int heals = 0;       // heals cast between the blows for the hit points they take
    double frames = 0;   // the light the whole of it takes at the day's normal speed
};

// The heals the board holds the materials of (two silversage and a reagent each), none where no
// heal is known.
int heals_in_store(Player& p)
{
    if (p.count_of("cHealBlueprint") == 0 && !InBook(p, "cHealBlueprint")) return 0;
    return std::min(p.count_of("cSilversage") / 2, p.count_of("cReagents"));
}

// What the king's fight is planned from: the hit points standing of each (0 for a beaten arm),
// the blows they strike back with, and the witch's side.
struct KingsBoard {
    double left = 0, right = 0, king = 0;
    double left_counter = 0, right_counter = 0, king_counter = 0;
    double blow = 1, own = 0;  // her blow; her hit points and armour past the one she keeps
    bool marked = false;
    int balls = 0, heals = 0;  // fireballs at hand (none thrown yet), heals in store
    double light = 1e18;       // a day's light for a fight not yet begun (kings_light)
};

// The light a fight not yet begun may take: a day's at its normal speed, less the morning's
// moves at the brood before it. A plan of fireballs alone, each burning some nine hundred frames
// after the last on its enemy, may take longer than any day has: seed 8's chaos witch, a blow of
// 33, planned thirteen fireballs (eleven thousand frames) where two blows of hers would do, and
// stood before the king's three from day 146 to past day 166 waiting for a day that long, the
// brood bred anew each night.
bool kings_fight_begun(Player& p);
double kings_light(Player& p) { return kings_fight_begun(p) ? 1e18 : p.global("dayTimerMax").real() - 1500; }

KingsPlan plan_the_kings(const KingsBoard& b)
{
    // The cheapest plan, and the cheapest that a day's light carries (kings_light).
    KingsPlan best, in_light;
    double cheapest = 1e9, cheapest_in_light = 1e9;
    const int most_l = int(std::ceil(b.left / 4)), most_r = int(std::ceil(b.right / 4)), most_k = int(std::ceil(b.king / 4));
    for (int fl = 0; fl <= most_l; ++fl)
        for (int fr = 0; fr <= most_r; ++fr)
            for (int fk = 0; fk <= most_k; ++fk) {
                if (fl + fr + fk > b.balls) continue;
                const double l = std::max(0.0, b.left - 4 * fl), r = std::max(0.0, b.right - 4 * fr), k = std::max(0.0, b.king - 4 * fk);
                if (l > b.blow) continue;  // the left arm takes one finishing blow at the most
                const int bl = l > 0, br = int(std::ceil(r / b.blow)), bk = int(std::ceil(k / b.blow));
                if (br > 3 || bk > 2) continue;
                // No blow whose counter-strike a witch mended to eight (heal()) could not take with a
                // hit point to spare.
                const double bearable = std::max(6.0, b.own - 1);
                if ((bl && b.left_counter > bearable) || (br && b.right_counter > bearable) || (bk && b.king_counter > bearable)) continue;
                double cost = bl * b.left_counter + br * b.right_counter + bk * b.king_counter;
                if (b.marked && bl + br + bk > 0) cost += br > 0 ? b.right_counter : bl > 0 ? b.left_counter : b.king_counter;
                const int heals = int(std::ceil(std::max(0.0, cost - b.own) / 2));
                if (heals > b.heals) continue;
                const double frames = std::max({900.0 * fl, 900.0 * fr, 400.0 * br}) + 400 * bl + 900 * fk + 400 * bk + 700 * heals + 600;
                // The fewest hit points spent, then the fewest fireballs.
                const double rank = cost + 0.01 * (fl + fr + fk);
                const KingsPlan plan{true, fl, fr, fk, bl, br, bk, heals, frames};
                if (rank < cheapest) cheapest = rank, best = plan;
                if (frames <= b.light && rank < cheapest_in_light) cheapest_in_light = rank, in_light = plan;
            }
    // Where the cheapest takes longer than any day has light, the cheapest that a day carries;
    // where none does (a witch of small blows wears the arms down with fire over days), the
    // cheapest.
    return best.frames <= b.light || !in_light.ok ? best : in_light;
}

KingsPlan kings_plan(Player& p)
{
    const double w = witch_of(p);
    if (w < 0 || p.cards_of("cVoidKing2").empty()) return {};
    KingsBoard b;
    b.blow = std::max(1.0, blow_of(p, w));
    b.left = standing_hp(p, "cVoidKing1"), b.right = standing_hp(p, "cVoidKing3");
    const double king_id = p.cards_of("cVoidKing2").at(0).id;
    b.king = std::max(0.0, hp_of(p, king_id) - 4 * BurningOn(p, king_id));
    b.balls = fireballs_at_hand(p);
    // The left arm strikes back with one more for every enemy of the void (the right arm, beaten
    // first, no longer counts); a mark she bears doubles the next blow struck back at her.
    for (const Card& c : p.cards_of("cVoidKing1")) b.left_counter = blow_of(p, c.id) - (b.right > 0 ? 1 : 0);
    for (const Card& c : p.cards_of("cVoidKing3")) b.right_counter = blow_of(p, c.id);
    b.king_counter = blow_of(p, king_id);
    b.marked = p.var(w, "marked").truthy();
    b.heals = std::min(3, heals_in_store(p));
    // She keeps a hit point past the last counter-strike.
    b.own = hp_of(p, w) + p.var(w, "armor").real() - 1;
    b.light = kings_light(p);
    return plan_the_kings(b);
}

// Whether the board is ready for the void king, who comes the night the south's last hive falls
// with his two arms and a brood of three: a plan of his fight (KingsDay) holds on his first
// morning with the fireballs and heals at hand and the witch's hit points after tonight's blows
// (the hive's own ogre, felled in the raze, not counted), her armour made up again by morning.
// The arms and the king come whole: 22, 25 and 20 hit points, striking back for 3, 3 and 5, the
// left arm for one more for every other enemy of the void.
// The king's first morning as KingsReady plans it; false where no witch stands.
bool kings_morning(Player& p, bool at_best, KingsBoard* out)
{
    const double w = witch_of(p);
    if (w < 0) return false;
    int others = 0, tonight = 0;
    for (const Card& c : p.cards()) {
        if (c.type != "Enemy" || !StrikesAtNight(p, c)) continue;
        const bool in_a_hive = c.key == "cVoidOgre" && p.var(c.id, "buildingSlotID").real() != -1;
        if (in_a_hive) continue;
        ++tonight;
        others += c.key.rfind("cVoid", 0) == 0;
    }
    KingsBoard b;
    b.left = 22, b.right = 25, b.king = 20;
    b.right_counter = 3, b.king_counter = 5;
    // The three and the brood of three with the others, less the right arm beaten first.
    b.left_counter = 3 + (3 + 3 + others - 1) - 1;
    b.blow = std::max(1.0, blow_of(p, w));
    b.balls = fireballs_at_hand(p);
    b.heals = std::min(3, heals_in_store(p));
    b.light = kings_light(p);
    const double armor = p.var(w, "armor").real();
    b.own = hp_of(p, w) - std::max(0.0, tonight - armor) + std::max(armor, p.global("chaosDailyMinimumArmor").real()) - 1;
    // At best: the fireballs the late road builds (Wanted) and three heals, the witch whole. The
    // chaos witch's plan is held to sixteen; a witch of a blow of one asks for seventeen (six for
    // each arm and five for the king, her blows finishing the right arm), which the two dozen the
    // late road builds past the herald cover.
    if (at_best) {
        b.balls = chaos_witch(p) ? 16 : k_south_fireballs + k_kings_fireballs;
        b.heals = 3, b.own = p.var(w, "hp").real() + std::max(armor, p.global("chaosDailyMinimumArmor").real()) - 1;
    }
    *out = b;
    return true;
}

bool kings_ready(Player& p, bool at_best = false)
{
    KingsBoard b;
    return kings_morning(p, at_best, &b) && plan_the_kings(b).ok;
}

// The fewest fireballs the king's fight asks for at the witch's best (KingsReady), a large figure
// where none up to the late road's two dozen make a plan.
int kings_fireballs(Player& p)
{
    KingsBoard b;
    if (!kings_morning(p, true, &b)) return 1000;
    const int most = b.balls;
    for (b.balls = 0; b.balls <= most; ++b.balls)
        if (plan_the_kings(b).ok) return b.balls;
    return 1000;
}

// The fireballs the warriors' raze of the hives still standing asks for (WarriorsRaze): a warrior
// strikes a hive for three with its sword, five strikes in a day of light at the most against its
// 21 hit points, so that each hive takes two mornings, and on each the ogre bred in its slot
// overnight (7 hit points) is burnt for the warrior with two fireballs.
int raze_fireballs(Player& p)
{
    if (!WarriorsRaze(p)) return 0;
    int n = 0;
    for (const Card& hive : p.cards_of("cVoidHive")) n += hp_of(p, hive.id) > 12 ? 4 : 2;
    return n;
}

// The fireballs at hand past the king's fight (kings_fireballs) once no more than the last hive
// stands, where the next fight is his; a large figure before, or where no plan of it holds.
int past_the_kings(Player& p)
{
    if (p.count_of("cVoidHive") > 1 || king_come(p)) return 1000;
    const int kings = kings_fireballs(p);
    return kings < 1000 ? fireballs_at_hand(p) - kings : 1000;
}

bool RazeKeepsFire(Player& p)
{
    if (!WarriorsRaze(p)) return false;
    // Only while the heals in store mend what the strikers standing take in a night, one hit point
    // each (a heal mends two, so two nights' worth): seed 10's chef kept her fireballs for the raze
    // from day 131 while the hub offered no silversage, her heals ran out on day 139 and she fell
    // on day 141 with the hives at 24 of their 84 hit points.
    int strikers = 0;
    for (const Card& c : p.cards())
        strikers += StrikesAtNight(p, c) && !(c.key == "cVoidOgre" && p.var(c.id, "buildingSlotID").real() != -1);
    if (heals_in_store(p) < strikers) return false;
    const int kings = kings_fireballs(p);
    return fireballs_at_hand(p) <= raze_fireballs(p) + (kings < 1000 ? kings : 0);
}

// The fewest fireballs more than those at hand that make the king's fight ready on his first
// morning with the board as it stands (0 where it is ready): enough of them burn all three with
// no blow struck, so the figure is small; a large one where no witch stands.
int kings_shortfall(Player& p)
{
    KingsBoard b;
    if (!kings_morning(p, false, &b)) return 1000;
    const int at_hand = b.balls;
    for (int more = 0; more <= 30; ++more) {
        b.balls = at_hand + more;
        if (plan_the_kings(b).ok) return more;
    }
    return 1000;
}

// The mornings the last hive waits for a fight that gains nothing (no fireball fewer asked for):
// then it is razed as the board stands, so a run never waits for ever.
constexpr int k_hive_patience = 3;

// Whether the last hive's wait has stopped gaining: the shortfall of the king's fight has not
// come down for k_hive_patience days. Noted each time it is asked, a new low restarting the count.
bool hive_wait_stalled(Player& p, Hands::Records& r, int shortfall)
{
    const int day = p.global("currentDay").to_int();
    if (shortfall < r.hive_wait_shortfall || r.hive_wait_gained_on < 0) r.hive_wait_shortfall = std::min(shortfall, r.hive_wait_shortfall), r.hive_wait_gained_on = day;
    return day - r.hive_wait_gained_on >= k_hive_patience;
}

// Whether the last hive is left standing, its ogre in its slot unstruck: the king comes the
// night it falls, and a hive whose slot holds its ogre breeds nothing, so that one blow a night
// is all it costs while the fireballs and heals his fight asks for are made. Seed 16's last hive
// razed on day 130 brought the king on day 131 to a witch at three hit points with no fireball,
// beside the south's four beasts and its void lord, and she fell the next night.
// (Not for a fight the board could never make ready: a witch of small blows asks for more
// fireballs than the late road builds.) Nor for ever: a board that makes no fireball more (its
// reagents spent, none offered) gains nothing by the wait, while the hive's ogre strikes every
// night. Played on from day 120, seed 16's last hive waited from day 124 with five fireballs and
// no reagent until a trader's reagents came on day 128; with none it would have waited to the
// end of the run. The wait ends once the fight's shortfall of fireballs has not come down for a
// few days.
bool last_hive_waits(Player& p, Hands::Records& r)
{
    if (p.count_of("cVoidHive") != 1 || kings_ready(p) || !kings_ready(p, true)) return false;
    return !hive_wait_stalled(p, r, kings_shortfall(p));
}

bool last_hive_waits(Player& p, Hands& h) { return last_hive_waits(p, h.records); }

bool LastHiveWaits(Player& p, Hands::Records& r) { return last_hive_waits(p, r); }

bool KingsReady(Player& p) { return kings_ready(p); }

// Whether the king's fight has begun: an arm beaten, or the right arm struck.
bool kings_fight_begun(Player& p)
{
    bool begun = false;
    for (const Card& c : p.cards_of("cVoidKing1")) begun = begun || !p.var(c.id, "stackable").truthy();
    // (The right arm worn down by fire the day before is no fight begun for a witch of small
    // blows: BurnTheSouth burns both arms so.)
    for (const Card& c : p.cards_of("cVoidKing3"))
        begun = begun || !p.var(c.id, "stackable").truthy() || (chaos_witch(p) && hp_of(p, c.id) < p.var(c.id, "hp").real());
    return begun;
}

bool KingsDay(Player& p)
{
    if (!king_come(p)) return false;
    const KingsPlan plan = kings_plan(p);
    // A fight once begun (an arm beaten, or the right arm struck) goes on to its end whatever the
    // hour. One not begun starts only with the light it takes: the fireballs on one enemy burn one
    // after another, some nine hundred frames each at the day's normal speed, a blow takes some
    // four hundred and a heal seven hundred.
    return plan.ok && (kings_fight_begun(p) || daylight_left(p, plan.frames));
}

bool Arms(const std::string& key)
{
    for (const char* k : {"cSilversage", "cReagents", "cMana", "cSpellPage", "cChaosSkull", "cUmbralMana"})
        if (key == k) return true;
    return false;
}

bool Casting(Player& p, const std::string& blueprint)
{
    if (blueprint == "cAncientWaypointBlueprint") return midroad::LightForTheAncientWaypoint(p);
    if (blueprint != "cFlamebloodBlueprint") return true;
    const double w = witch_of(p);
    return w >= 0 && hp_of(p, w) >= 6;
}

bool BuildsLate(Player& p, const std::string& product)
{
    // A storage chest too, while the board holds more stardrops than the chests take: the sales of
    // the late road pay in stardrops, and with no chest built after the herald they lay loose in
    // piles until the moves found no free spot.
    return product == "cFireball" || (product == "cHerbalist" && p.count_of("cHerbalist") == 0 && !king_come(p)) ||
           ((product == "cStorageChest" || product == "cManaExtractor") && Wanted(p, product) > p.count_of(product)) ||
           (product == "cSummonFamiliar" && p.count_of(product) == 0 && WarriorFamiliarDue(p)) ||
           (product == "cTrainingCamp" && CampDue(p));
}

namespace {

// The loose crystals that lie idle beside one extractor late in a run: its loads of three for
// the better part of a day (it draws a mana out of three at a time, at its own pace).
constexpr int k_idle_crystals = 30;
// The most extractors the road keeps standing.
constexpr int k_most_extractors = 3;

// Whether the extractors that stand cannot keep up with the mana the road lays in: late, the
// fireballs of the south and the king ask for two mana each (Stock), the hub sells mana for
// stardrops only some days, and one extractor works through three crystals at a time while the
// quarries dig more. Played on from seed 16's save of day 95, the herald standing, the chests'
// 196 stardrops went to the hub on day 102 and the mana rose from 6 to 48 by day 105, while one
// extractor stood beside 47 loose crystals on the morning of day 115 (the sweep's late boards of
// seeds 3, 16 and 19 held 45 to 70 beside their one).
bool extractors_short(Player& p)
{
    if (!Late(p) || p.count_of("cMana") >= Keep(p, "cMana")) return false;
    const std::vector<Card> all = p.cards();
    int standing = 0;
    for (const Card& c : all) {
        if (c.key != "cManaExtractor") continue;
        // One lying out of a slot works nothing yet: it is seated first.
        if (p.var(c.id, "buildingSlotID").real() == -1) return false;
        ++standing;
    }
    return standing > 0 && standing < k_most_extractors && loose_total(p, "cCrystal") >= k_idle_crystals &&
           room_for_an_alchemist(p, all);
}

} // namespace

int Wanted(Player& p, const std::string& product)
{
    // At least what the herald, the south after it and the king's day ask for (SouthReady).
    if (product == "cFireball" && Late(p)) return herald_burnt_whole(p) + k_south_fireballs + k_kings_fireballs;
    // The waypoints are built ahead of the horns and hearts that join them: with two standing the
    // bot's own count built no more, and a board of day ninety held its mana, its crystals and two
    // First Waypoints for forty days while the Second Waypoint waited for a capri. The two Third
    // Waypoints take four Second Waypoints, and each of those two First Waypoints.
    if ((product == "cFirstWaypoint" || product == "cSecondWaypoint") && !waypoint_built(p) && !Late(p)) {
        const int thirds = std::max(0, 2 - p.count_of("cThirdWaypoint"));
        const int seconds = std::max(0, 2 * thirds - p.count_of("cSecondWaypoint"));
        return product == "cSecondWaypoint" ? 2 * thirds : 2 * seconds;
    }
    // While a blueprint of the road's (or one it waits for) lies open in the spell pool, two
    // alchemists more where an ordinary village has room for them: the pool draws three of a
    // dozen keys a purchase, a purchase of day eighty costs ten potions, and three alchemists make
    // three a day. On the bot's boards of days 80 to 100 (seeds 6, 7, 8 and 15) the Ancient
    // Waypoint's blueprint, the hub and two Third Waypoints stood for weeks while the armory's
    // blueprint (the shield's forge) waited in the pool, and seeds 7 and 15 held forty crystals.
    if (product == "cAlchemist" && !waypoint_built(p) && !Late(p) && midroad::RoadSpellOpen(p) && room_for_an_alchemist(p, p.cards()))
        return 5;
    // One extractor more while crystals lie idle and the mana falls short (extractors_short).
    if (product == "cManaExtractor" && extractors_short(p)) return p.count_of(product) + 1;
    // A chest for each kind the board holds too much of (StoreSurplus).
    if (product == "cStorageChest") {
        int in_use = 0, wanting = 0;
        for (const Card& c : p.cards_of("cStorageChest")) in_use += p.var(c.id, "storageChestContainsCount").real() > 0;
        // Every stardrop on the board counts, those a sale laid on another card too (StoreSurplus
        // puts them away as well): counted loose alone, seed 16's board held a hundred stardrops
        // beside a full chest and wanted no second one.
        for (const auto& [key, kept] : k_kept_loose) {
            const int held = std::string(key) == "cStardrop" ? p.count_of(key) : loose_total(p, key);
            wanting += held > kept + 10 && chest_for(p, key) < 0;
        }
        return in_use + wanting;
    }
    return 0;
}

bool ChestDue(Player& p)
{
    if (Wanted(p, "cStorageChest") <= p.count_of("cStorageChest")) return false;
    return p.count_of("cStorageChestBlueprint") > 0 || InBook(p, "cStorageChestBlueprint");
}

bool HoldsFire(Player& p)
{
    if (king_come(p)) return true;  // the king's fight throws them (BurnTheSouth)
    // The herald's fireballs are BurnTheHerald's to throw, once the south is ready.
    if (p.count_of("cVoidHerald") > 0) return true;
    for (const char* k : {"cVoidHive", "cVoidBoss", "cVoidIcicle"})
        if (p.count_of(k) > 0) return true;
    // Once the herald is called a dozen fireballs are kept for the king's day; for a witch of small
    // blows, whose fight with him is mostly fire, all he asks for (seventeen at her blow of one).
    // Kept to a dozen, seed 17's celestial witch threw six at the south's beasts on the afternoon
    // its last hive fell (day 160) and met the king with eleven.
    const int kings = chaos_witch(p) ? k_kings_fireballs : std::max(k_kings_fireballs, std::min(kings_fireballs(p), k_south_fireballs + k_kings_fireballs));
    return Late(p) && p.count_of("cFireball") <= kings;
}

namespace {

// Whether the heals the south asks for lie in store (SouthReady), with `spare` more.
bool heals_in_store(Player& p, int spare)
{
    return p.count_of("cSilversage") >= 2 * (k_south_heals + spare) && p.count_of("cReagents") >= k_south_heals + spare;
}

// Whether the fireballs the south and the king's day ask for lie by beyond the herald's own.
bool fireballs_in_store(Player& p) { return fireballs_past_the_herald(p) >= k_south_fireballs + k_kings_fireballs; }

} // namespace

bool SouthReady(Player& p)
{
    const double w = witch_of(p);
    if (w < 0) return false;
    // Six heals in store (k_south_heals): every enemy standing strikes the witch for one at
    // night, whatever its attack, and the south comes with twelve of them (four beasts, the hives'
    // four ogres, two shieldlings, the icicle and the void lord). The herald's nights cost her nothing meanwhile,
    // her nightly armour taking its blow. Opened with three, seed 10's chef burnt a dozen
    // fireballs on the south's first morning and still went from ten hit points to two that night.
    // She comes to it whole or a hit point short (below).
    // The fireballs of the south's first two nights beyond the herald's own, and the king's day's:
    // opened with six past the herald's and three heals, seed 16's chaos witch burnt the icicle and
    // two ogres to live through the first night at 1 hit point, and fell on the second with one
    // fireball left (days 131 to 133); with a dozen, seed 10's had none left after the south's
    // first morning, and seed 16's fell on day 132, the day after the three kings came. The
    // herald's fireballs are counted apart: counted with them and asked for in one figure
    // (sixteen for the chaos witch), those thrown at the herald stopped its fight.
    // A hit point short of her whole is let be: a heal then spends a heal of the store's, and
    // the herald's nightly blow took the point again while the store waited for the next reagent.
    // Seed 17's celestial witch stood so at eight and nine hit points for nine days with all the
    // rest in store. With one heal more in store she is mended first (TopUpForTheSouth).
    return hp_of(p, w) >= p.var(w, "hp").real() - 1 && heals_in_store(p, 0) && fireballs_in_store(p);
}

bool TopUpForTheSouth(Player& p)
{
    const double w = witch_of(p);
    // A heal that leaves the store whole: the south waits for nothing else.
    return w >= 0 && herald_waits(p) && hp_of(p, w) < p.var(w, "hp").real() && heals_in_store(p, 1) && fireballs_in_store(p);
}

void StockLine(Player& p)
{
    const double w = witch_of(p);
    int lands = 0;
    for (const Card& c : p.cards()) lands += c.type == "Land" && c.key != "cRuins";
    double hives_hp = 0;
    for (const Card& c : p.cards_of("cVoidHive")) hives_hp += hp_of(p, c.id);
    std::printf("stock: day %d hp %g/%g reagents %d silversage %d fireballs %d past-herald %d mana %d pages %d lands %d trader %d herald %d "
                "south %g hives %d hive-hp %g warriors %d kings %d ready %d\n",
                p.global("currentDay").to_int(), w < 0 ? 0.0 : hp_of(p, w), w < 0 ? 0.0 : p.var(w, "hp").real(),
                p.count_of("cReagents"), p.count_of("cSilversage"), fireballs_at_hand(p), fireballs_past_the_herald(p),
                p.count_of("cMana"), p.count_of("cSpellPage"), lands, p.count_of("cTrader"), p.count_of("cVoidHerald"),
                p.global("southExpansionsPerformed").real(), p.count_of("cVoidHive"), hives_hp, p.count_of("cFamiliarWarrior"), int(king_come(p)),
                int(SouthReady(p)));
    // The king's fight as the day's plan has it.
    if (king_come(p) && w >= 0) {
        const KingsPlan k = kings_plan(p);
        std::printf("kings: day %d plan %d fireballs %d/%d/%d blows %d/%d/%d heals %d frames %g begun %d left %g right %g king %g blow %g\n",
                    p.global("currentDay").to_int(), int(k.ok), k.left_balls, k.right_balls, k.king_balls, k.left_blows, k.right_blows,
                    k.king_blows, k.heals, k.frames, int(kings_fight_begun(p)), standing_hp(p, "cVoidKing1"), standing_hp(p, "cVoidKing3"),
                    p.cards_of("cVoidKing2").empty() ? 0.0 : hp_of(p, p.cards_of("cVoidKing2")[0].id), blow_of(p, w));
    }
}

void DuskLine(Player& p)
{
    const double w = witch_of(p);
    std::map<std::string, int> strikers;
    int n = 0;
    int burning = 0;  // strikers whose fireballs still burn on them: the night counts them too
    for (const Card& c : p.cards()) {
        if (StrikesAtNight(p, c)) ++strikers[c.key], ++n;
        else if (c.type == "Enemy" && hp_of(p, c.id) > 0 && BurningOn(p, c.id) > 0 && !p.var(c.id, "frozen").truthy()) ++burning;
    }
    std::string keys;
    for (const auto& [k, count] : strikers) keys += " " + k.substr(1) + ":" + std::to_string(count);
    std::printf("dusk: day %d hp %g armor %g strikers %d burning %d fireballs %d reagents %d silversage %d:%s\n",
                p.global("currentDay").to_int(), w < 0 ? 0.0 : hp_of(p, w), w < 0 ? 0.0 : p.var(w, "armor").real(), n, burning,
                p.count_of("cFireball"), p.count_of("cReagents"), p.count_of("cSilversage"), keys.c_str());
}

bool NoBlow(Player& p, const Card& enemy)
{
    // The king and his arms are struck by the king's fight alone (FightTheKing), in its order.
    if (enemy.key == "cVoidIcicle" || enemy.key == "cVoidKing1" || enemy.key == "cVoidKing2" || enemy.key == "cVoidKing3") return true;
    // Nor the herald while a fireball lies by to burn it with: its blow back costs her four.
    if (enemy.key == "cVoidHerald" && ((!SouthReady(p) && !HeraldFightBegun(p)) || fireballs_at_hand(p) > 0)) return true;
    // A hive's ogre is RazeHives' to strike, when the day has room for the hive too: beaten
    // before, its slot is bred anew that night.
    // (An ogre out of any slot beside the last hive is no hive's: struck, it breeds nothing, and
    // left standing it strikes every night the hive waits for the king's fight.)
    if (enemy.key == "cVoidOgre" && p.count_of("cVoidHive") > 0 &&
        (p.count_of("cVoidHive") > 1 || p.var(enemy.id, "buildingSlotID").real() != -1))
        return true;
    // From the herald on, a blow costs hit points the nights need: an enemy is struck only where
    // one blow fells it (the king's arms have their own day). Once the south is open, two: its
    // enemies stand until they are felled, each striking every night, and a beast of eleven hit
    // points outlasts the chaos witch's first blow of eight. Left standing so, the five beasts of
    // seed 16's south (days 133 to 137) struck her five times a night, more than the heals the
    // board made a day mended, and she fell on the fourth night with none of them struck.
    const double w = witch_of(p);
    const double blows = p.global("southExpansionsPerformed").real() >= 1 ? 2 : 1;
    return Late(p) && !king_come(p) && w >= 0 && hp_of(p, enemy.id) - 4 * BurningOn(p, enemy.id) > blows * blow_of(p, w);
}

bool StrikesAtNight(Player& p, const Card& c)
{
    if (c.type != "Enemy" || p.var(c.id, "frozen").truthy() || p.var(c.id, "attack").real() <= 0) return false;
    if (p.var(c.id, "color").real() == 16777215) return false;
    const bool arm = c.key == "cVoidKing1" || c.key == "cVoidKing3" || c.key == "cSuperVoidKing1" || c.key == "cSuperVoidKing3";
    if (arm && !p.var(c.id, "stackable").truthy()) return false;
    return hp_of(p, c.id) - 4 * BurningOn(p, c.id) > 0;
}

bool HealPaysNow(Player& p)
{
    const double w = witch_of(p);
    if (w < 0) return false;
    const double hp = hp_of(p, w), most = p.var(w, "hp").real();
    if (hp >= most) return false;
    return hp < most - 1 || NightFells(p) || TopUpForTheSouth(p);
}

bool NightFells(Player& p)
{
    const double w = witch_of(p);
    if (w < 0) return false;
    int blows = 0;
    for (const Card& c : p.cards()) blows += StrikesAtNight(p, c);
    // A blow to spare: on the south's first night of seed 16 the witch (8 hit points and 2 armour)
    // fell with nine enemies counted standing at dusk. (Counted with the stackable ones alone,
    // that count left out the void lord, who strikes every night his shieldlings stand.)
    return blows + 1 >= hp_of(p, w) + p.var(w, "armor").real();
}

bool BlowsFellNothing(Player& p)
{
    // The celestial and chef witches strike for one: the south's lesser enemies (a beast of
    // eleven hit points, the shieldlings) outlast a day of her blows, so only fire fells them.
    // Burning no more than kept the night from felling her, the witch of 10 hit points met eight
    // or nine strikers at each of the south's dusks and lost that many hit points a night.
    const double w = witch_of(p);
    return w >= 0 && p.global("southExpansionsPerformed").real() >= 1 && !king_come(p) && blow_of(p, w) < 3;
}

namespace {

// Whether the enemy is one the warriors' raze waits for (burn_for): a striker out of the hives'
// slots, each beast a raze bred among them, but the void lord.
bool raze_waits_for(Player& p, const Card& c)
{
    return StrikesAtNight(p, c) && p.var(c.id, "stackable").truthy() && c.key != "cVoidBoss" &&
           !(c.key == "cVoidOgre" && p.var(c.id, "buildingSlotID").real() != -1);
}

// The fireballs that fell the strikers the raze waits for (raze_waits_for), those burning on
// them counted as thrown.
int fire_before_the_raze(Player& p)
{
    int n = 0;
    for (const Card& c : p.cards())
        if (raze_waits_for(p, c)) n += int(std::ceil(std::max(0.0, hp_of(p, c.id) - 4 * BurningOn(p, c.id)) / 4));
    return n;
}

} // namespace

double raze_light(Player& p, double hive);

bool BurnTheSouth(Player& p, Hands& h)
{
    // The king's fight throws every fireball: on his day those its plan asks for, at each of the
    // three in turn; before it, at a king lying open (both arms beaten: he keeps his wounds through
    // the night, where the arm that wakes stands up whole), else at the left arm, worn down to its
    // last hit points (an arm that stands keeps its wounds too).
    if (king_come(p)) {
        const KingsPlan plan = kings_plan(p);
        const bool day = plan.ok && (kings_fight_begun(p) || daylight_left(p, plan.frames));
        for (const auto& [key, balls] : {std::pair<const char*, int>{"cVoidKing3", plan.right_balls},
                                         {"cVoidKing1", plan.left_balls}, {"cVoidKing2", plan.king_balls}})
            for (const Card& c : p.cards_of(key))
                if (p.var(c.id, "stackable").truthy() && (day ? balls > 0 : std::string(key) == "cVoidKing2") &&
                    hp_of(p, c.id) - 4 * BurningOn(p, c.id) > 0)
                    return throw_at(p, h, c.id);
        if (day) return false;
        for (const Card& c : p.cards_of("cVoidKing1"))
            if (p.var(c.id, "stackable").truthy() && hp_of(p, c.id) - 4 * (BurningOn(p, c.id) + 1) >= 1)
                return throw_at(p, h, c.id);
        // A witch of small blows wears the right arm down the same way: her fight is mostly
        // fire, and the fireballs on one enemy burn one after another (six at each arm, five at
        // the king once both lie beaten, some 10,500 frames in all), more than a day's light, so
        // that her plan (KingsDay) never found the day for it. Worn down to their last hit points
        // the day before, the arms take a fireball and a blow on the king's day.
        if (!chaos_witch(p))
            for (const Card& c : p.cards_of("cVoidKing3"))
                if (p.var(c.id, "stackable").truthy() && hp_of(p, c.id) - 4 * (BurningOn(p, c.id) + 1) >= 1)
                    return throw_at(p, h, c.id);
        return false;
    }
    if (!HoldsFire(p) || h.loose("cFireball").empty()) return false;
    const double w = witch_of(p);
    const double blow = w < 0 ? 1 : blow_of(p, w);
    // While warriors raze the hives, a witch whose blows fell nothing burns the strikers out of
    // the hives' slots before the raze takes another ogre (burn_for waits for them): a hive breeds
    // only on a night its slot holds no enemy, its ogre and a beast, so each day of the raze
    // leaves a beast more that strikes every night after. With the fire kept for the raze, seed
    // 18's chef threw two fireballs a morning at an ogre from day 113 while the beasts bred so
    // went unburnt, two to six of them, and she fell on day 120 with the hives at 51 of their 84
    // hit points. Only the void lord (seven fireballs for his blow a night) waits for the fire
    // the raze and the king's fight leave (RazeKeepsFire), where the night does not fell her.
    // (Seed 17's celestial witch burnt a beast and an ogre each morning from day 141 and had no
    // fireball left on day 143: the raze waits now, its hive's ogre in the slot breeding nothing.)
    // (Nor once the last hive has fallen, the king coming that night: his fight takes all she has.
    // Seed 17's celestial witch burnt six of her seventeen at the south's beasts on the afternoon
    // of day 160 and met him with eleven, and fell on day 164.)
    const bool kings_next = !chaos_witch(p) && p.count_of("cVoidHive") == 0 &&
                            fireballs_at_hand(p) <= std::min(kings_fireballs(p), k_south_fireballs + k_kings_fireballs);
    // From the last hive's raze on, the king's fire is kept from the strikers that are no part of
    // his fight (past_the_kings): seed 5's celestial witch burnt the beast bred in the night
    // between the raze's two mornings (day 159) and the void lord, and met him with fourteen.
    const int spare = past_the_kings(p);
    const bool keeps = RazeKeepsFire(p);
    const bool fells = w >= 0 && NightFells(p), weak = BlowsFellNothing(p) && !kings_next;
    if (w >= 0 && p.count_of("cVoidHerald") == 0 && (fells || weak)) {
        // While the night's blows would fell the witch, the enemy that the fewest fireballs fell
        // is burnt first. The south came with a dozen enemies to seed 16's witch of 10 hit points
        // and 2 armour, and she fell on its first night with seven fireballs by and two thrown.
        // A witch whose blows fell nothing burns on past that: each enemy left standing strikes
        // her every night for the rest of the south, where a fireball kept spares her nothing.
        double cheapest = -1, fewest = 1e9;
        const bool waits = last_hive_waits(p, h);
        for (const Card& c : p.cards()) {
            // The void lord takes no card while his shieldlings stand.
            if (!StrikesAtNight(p, c) || !p.var(c.id, "stackable").truthy()) continue;
            if (c.key == "cVoidBoss" && keeps && !fells) continue;
            double balls = c.key == "cVoidIcicle" ? 0 : std::ceil((hp_of(p, c.id) - 4 * BurningOn(p, c.id)) / 4);
            // An ogre in its hive's slot comes last: beaten there, the hive breeds two in the
            // morning and a beast besides (RazeHives takes it with its hive). Only a night that
            // would fell her takes it at all.
            if (c.key == "cVoidOgre" && p.var(c.id, "buildingSlotID").real() != -1) {
                if (waits || !fells || WarriorsRaze(p)) continue;
                balls += 100;
            }
            // One that two of her blows fell for two hit points (a shieldling strikes back for
            // one) is left to them while she has hit points for them: three fireballs took each
            // of seed 16's two shieldlings on the south's first morning (day 133), a reagent each.
            // (Not to a witch whose blows fell nothing: seed 10's chef of a blow of one left both
            // shieldlings at a hit point on the south's first day, struck neither, and met them at
            // dusk.)
            const double left = hp_of(p, c.id) - 4 * BurningOn(p, c.id);
            if (w >= 0 && !weak && c.key != "cVoidIcicle" && left <= 2 * blow && std::ceil(left / blow) * blow_of(p, c.id) <= 2 && hp_of(p, w) >= 5)
                balls += 50;
            if (balls < fewest) cheapest = c.id, fewest = balls;
        }
        // (A striker is burnt from the king's own fire only where the night would fell her: the last
        // hive's wait makes its raze's fire up again before the raze.)
        if (cheapest >= 0 && (fells || fewest <= spare)) return throw_at(p, h, cheapest);
    }
    for (const Card& c : p.cards_of("cVoidIcicle"))
        if (hp_of(p, c.id) - 4 * BurningOn(p, c.id) > 0) return throw_at(p, h, c.id);
    // The void lord takes no fireball while his guards stand; they fall to the witch's blows.
    // From the last hive's raze on (the king comes the night it falls) he is burnt only with what
    // the raze and the king's fight leave: he is no part of it, and strikes for one a night while
    // it lasts. Seed 5's celestial witch razed her last hive on day 157 with nineteen fireballs,
    // threw seven at the lord that afternoon and met the king with ten of the seventeen his fight
    // asks for; she fell on day 160.
    for (const Card& c : p.cards_of("cVoidBoss")) {
        const double left = hp_of(p, c.id) - 4 * BurningOn(p, c.id);
        if (c.state != "placed" || keeps || p.count_of("cVoidShieldling") > 0 || left <= blow) continue;
        if (int(std::ceil((left - blow) / 4)) > spare - raze_fireballs(p)) continue;
        return throw_at(p, h, c.id);
    }
    // An ogre is burnt rather than struck while the fireballs are many: a blow costs the witch a
    // hit point, and the king asks for a dozen fireballs at the end.
    // (Not where warriors raze the hives: their ogres are burnt as a warrior is ready for the slot.)
    if (p.count_of("cFireball") <= 14 || !daylight_left(p, 1200) || last_hive_waits(p, h) || WarriorsRaze(p)) return false;
    // One hive at a time: an ogre burnt while another hive's slot waits for the witch leaves two
    // slots empty at nightfall.
    if (empty_hive_slot(p)) return false;
    for (const Card& hive : p.cards_of("cVoidHive")) {
        double held = -1;
        if (hive_slot(p, hive.id, &held) < 0 || held < 0 || !p.exists(held)) continue;
        // Only while the day has light for the raze to follow (RazeHives): an ogre burnt with no
        // raze after it leaves the slot to breed again at night, two fireballs for nothing.
        if (!daylight_left(p, 1200 + raze_light(p, hive.id))) continue;
        if (hp_of(p, held) - 4 * BurningOn(p, held) > 0) return throw_at(p, h, held);
    }
    return false;
}

// How long a strike of the witch's at a hive takes, in frames at the day's normal speed (some
// sixteen hundred), and how long the hive takes to fall: a strike for each of her blows its hit
// points ask for. A hive of 21 to seed 16's chaos witch's blow of eight takes three; waited for
// as one, each raze of the south's first day gave up after two strikes, the hive at 5.
constexpr double k_strike_frames = 1700;
double raze_frames(Player& p, double hive)
{
    const double w = witch_of(p);
    const double blow = w < 0 ? 1 : std::max(1.0, blow_of(p, w));
    return k_strike_frames * std::max(1.0, std::ceil(hp_of(p, hive) / blow));
}

// The light a raze of the hive is begun with: all it takes where a day holds it, else that of
// three strikes. A hive keeps its wounds through the night (the witch is put out of its slot at
// dusk and it breeds anew there, an ogre and a beast), so a raze longer than any day's light is
// struck over two: a blow of three asks seven strikes of a hive of 21, some 12,000 frames to a
// day of 9,000. Waiting for the whole of it, seed 16's chaos witch of a blow of three (played on
// from day 110) razed no hive from day 106 to her fall on day 121 with the four at their 84 hit
// points, burning a hive's ogre whenever her fireballs were many and leaving its slot to breed
// again that night.
double raze_light(Player& p, double hive)
{
    const double all = raze_frames(p, hive);
    return all < 0.9 * p.global("dayTimerMax").real() ? all : 3 * k_strike_frames;
}

namespace {

// The slot of a hive that holds no card at all (its ogre beaten, no warrior in it); -1 when it
// has a card in it or no slot is found.
double bare_hive_slot(Player& p, double hive)
{
    double held = -1;
    const double slot = hive_slot(p, hive, &held);
    if (slot < 0) return -1;
    const double in = p.var(slot, "slottedBuildingID").real();
    const bool holds = in >= 0 && p.exists(in) && p.var(in, "buildingSlotID").real() == slot;
    return holds ? -1 : slot;
}

// Whether the card lies on top of its stack with no craft running under it, out of any slot.
bool idle_on_top(Player& p, const Card& c)
{
    if (c.top != c.id || p.var(c.id, "buildingSlotID").real() != -1) return false;
    for (const Card& o : p.cards())
        if (o.top == c.top && p.var(o.id, "timer").real() > 0) return false;
    return true;
}

}  // namespace

double BottomOf(Player& p, double id)
{
    const double top = p.card(id).top;
    for (const Card& c : p.cards())
        if (c.top == top && c.state == "placed") return c.id;
    return id;
}

namespace {

// The card lying on the familiar where the familiar lies at the bottom of its stack, out of any
// slot and with no craft running on it: a card come down on it, no work of its; -1 where none
// does. A fireball came down on seed 2's fated familiar between days 100 and 110 and lay there to
// day 160: the familiar was never idle on top, so the soul trainer never turned it back, and the
// chef met four hives with no warrior for thirty days while their ogres wore her down each night.
double lying_on(Player& p, const Card& f)
{
    if (f.top == f.id || f.state != "placed" || p.var(f.id, "buildingSlotID").real() != -1) return -1;
    double on = -1;
    for (const Card& o : p.cards()) {
        if (o.top != f.top) continue;
        if (p.var(o.id, "timer").real() > 0) return -1;
        if (p.var(o.id, "cardBelow").real() == f.id) on = o.id;
    }
    return on;
}

// Whether the card lies in the slot of a hive.
bool in_a_hive(Player& p, double id)
{
    const double slot = p.var(id, "buildingSlotID").real();
    if (slot == -1 || !p.exists(slot)) return false;
    const double city = p.var(slot, "originVillage").real();
    return city >= 0 && p.exists(city) && p.var(city, "key").text() == "cVoidHive";
}

// Whether the village's slots work buildings: the forest, plains, meadow and ruins villages and
// their like, not the bottle village (its upgrade and rituals alone), the nexus and lighthouse
// villages (their chests), nor the temple, the trade villages and the sanctums.
bool works_buildings(const Card& v)
{
    return v.type == "Village" && v.key.find("Village") != std::string::npos && v.key != "cBottleVillage" &&
           v.key != "cNexusVillage" && v.key.rfind("cLighthouse", 0) != 0;
}

// The buildings whose work is done once the south is open: the Ancient Waypoint's road (the capri
// pen's horns, the gem forge's hearts, the armory, the void workshop, the blacksmith, the gem
// quarry).
bool spent_late(const std::string& key)
{
    for (const char* k : {"cCapriPen", "cGemForge", "cArmory", "cVoidWorkshop", "cBlacksmith", "cGemQuarry"})
        if (key == k) return true;
    return false;
}

// The building carried into a free slot of a village that works buildings when it lies in none,
// a spent building laid aside for it where no slot is free; whether a move was made. On the
// boards of seeds 10 and 17 in the south every such slot was full, and the soul trainer (and
// seed 17's camp) lay out of any. With `alchemists_too`, an alchemist gives up its slot as well,
// at work or not (the south opened, its potions buy nothing the road still asks for): seed 14's
// village slots were all held by makers, the heals' and the crystals', three alchemists and a
// capri pen working its capri (the pen's horns are the fireballs' pages).
bool slot_for_work(Player& p, Hands& h, const Card& b, bool alchemists_too = false)
{
    if (p.var(b.id, "buildingSlotID").real() != -1 || b.top != b.id || b.state != "placed") return false;
    const std::string what = "slot for the warrior " + std::to_string(b.id);
    if (h.resting(what)) return false;
    const std::vector<Card> all = p.cards();
    const auto into = [&](double slot) {
        p.into_view(p.var(slot, "x").real(), p.var(slot, "y").real());
        p.carry_to(b.id, p.var(slot, "x").real(), p.var(slot, "y").real());
        p.s().step(10);
        return p.var(b.id, "buildingSlotID").real() == slot;
    };
    for (const Card& v : all) {
        if (!works_buildings(v)) continue;
        const double slot = h.free_slot(v.id);
        if (slot >= 0) return h.move(what, [&, slot] { return into(slot); });
    }
    // (A spent building of the road's before an alchemist.)
    for (const int pass : {0, 1}) {
        for (const Card& o : all) {
            if (pass == 0 && o.key == "cAlchemist") continue;
            const double slot = p.var(o.id, "buildingSlotID").real();
            const bool alchemist = alchemists_too && o.key == "cAlchemist";
            if ((!spent_late(o.key) && !alchemist) || slot == -1 || !p.exists(slot) || o.top != o.id) continue;
            if (!alchemist && p.var(o.id, "timer").real() > 0) continue;
            const double v = p.var(slot, "originVillage").real();
            if (v < 0 || !p.exists(v) || !works_buildings(p.card(v))) continue;
            return h.move(what, [&, slot, spent = o.id] {
                const Card at = p.card(spent);
                p.into_view(at.x, at.y);
                if (!put_down_anywhere(p, spent) || p.var(spent, "buildingSlotID").real() == slot) return false;
                p.s().step(10);
                return into(slot);
            });
        }
    }
    return false;
}

// A warrior's strike at a hive in its slot, in frames at the day's normal speed.
constexpr double k_warrior_strike = 1800;

// How many warriors the hives are worth: one a hive, and no more than two, each a familiar
// turned from other work, and each a beast more at nightfall while its hive stands.
constexpr size_t k_warriors = 2;

// The warriors' moves for a witch who strikes no city: a familiar trained at the training camp
// (turned back at the soul trainer first when none lies plain), a sword given to a warrior lying
// by, the ogre in a hive's slot burnt for a warrior waiting, and the warrior let go on the bare
// slot. Only the chaos witch among the witches strikes a city herself; to the others' blows a
// hive in whose slot she stands takes nothing, and the warrior familiar ("cFamiliarWarrior") is
// the one card of theirs that does: two a strike of its, some eighteen hundred frames, a day of
// nine thousand giving five strikes at most against a hive's 21 hit points. A sword on a familiar
// (refused on the witch herself) adds one to its strikes.
// The hives, the one nearest its fall first: its wounds stay with it through the nights.
std::vector<Card> hives_by_wounds(Player& p)
{
    std::vector<Card> hives = p.cards_of("cVoidHive");
    std::stable_sort(hives.begin(), hives.end(), [&](const Card& a, const Card& b) { return hp_of(p, a.id) < hp_of(p, b.id); });
    return hives;
}

// The warriors lying idle out of any hive's slot.
std::vector<Card> ready_warriors(Player& p)
{
    std::vector<Card> ready;
    for (const Card& c : p.cards_of("cFamiliarWarrior"))
        if (c.state == "placed" && idle_on_top(p, c) && !in_a_hive(p, c.id)) ready.push_back(c);
    return ready;
}

// With no hive's slot bare, the ogre of the hive nearest its fall burnt for the warrior, with the
// light left for the two fireballs to burn (some nine hundred frames each) and two of the
// warrior's strikes (one where it fells the hive): the slot is bred anew at nightfall, so an ogre
// burnt late buys a strike or none for two fireballs. To a witch whose blows fell nothing, only
// with the fire at hand for the strikers out of the slots too (BurnTheSouth burns them first):
// the night after breeds the slot's ogre anew and a beast besides. Whether a fireball was thrown.
bool burn_for(Player& p, Hands& h, const std::vector<Card>& hives, const Card& warrior)
{
    for (const Card& hive : hives)
        if (bare_hive_slot(p, hive.id) >= 0) return false;
    for (const Card& hive : hives) {
        double held = -1;
        if (hive_slot(p, hive.id, &held) < 0 || held < 0 || !p.exists(held)) continue;
        const double strikes = std::min(2.0, std::ceil(hp_of(p, hive.id) / std::max(1.0, blow_of(p, warrior.id))));
        if (!daylight_left(p, 1900 + k_warrior_strike * strikes)) return false;
        const double left = hp_of(p, held) - 4 * BurningOn(p, held);
        if (left <= 0) return false;  // burning to its end already
        if (BlowsFellNothing(p) && fireballs_at_hand(p) < std::ceil(left / 4) + fire_before_the_raze(p)) return false;
        return throw_at(p, h, held);
    }
    return false;
}

// Whether the warriors' last hive waits for the king's fireballs (last_hive_waits) with its own
// raze's fireballs (raze_fireballs) kept apart from them: counted together, the two thrown at its
// slot's ogre made the board unready again, and the warrior left the bare slot to be bred anew
// that night. A raze begun (its slot bare, its ogre burning) goes on.
bool warriors_last_hive_waits(Player& p, const std::vector<Card>& hives)
{
    if (hives.size() != 1) return false;
    double held = -1;
    if (bare_hive_slot(p, hives[0].id) >= 0 || hive_slot(p, hives[0].id, &held) < 0) return false;
    if (held >= 0 && p.exists(held) && BurningOn(p, held) > 0) return false;
    KingsBoard b;
    if (!kings_morning(p, false, &b)) return false;
    b.balls -= raze_fireballs(p);
    return !plan_the_kings(b).ok && kings_ready(p, true);
}

// The familiars the cap counts, and the cap (the familiar homes in slots raise it).
bool at_the_familiar_cap(Player& p) { return p.num("oHUD", "familiarsCount") >= p.global("familiarCap").real(); }

// A familiar home lying out of any slot is slotted where the familiars fill the cap and a plain
// familiar is wanted for the camp: a home in a slot raises the cap by two. Whether a move was made.
bool room_for_a_familiar(Player& p, Hands& h)
{
    if (p.count_of("cFamiliar") > 0 || p.count_of("cSummonFamiliar") > 0 || !at_the_familiar_cap(p)) return false;
    for (const Card& home : p.cards_of("cFamiliarHome"))
        if (slot_for_work(p, h, home, true)) return true;
    return false;
}

bool raze_with_warriors(Player& p, Hands& h)
{
    const std::vector<Card> hives = hives_by_wounds(p);
    // (The last hive waits while the king's fight could be made ready.)
    if (warriors_last_hive_waits(p, hives)) return false;
    const std::vector<Card> warriors = p.cards_of("cFamiliarWarrior");
    const std::vector<Card> ready = ready_warriors(p);
    // A strike takes some eighteen hundred frames; the last of the day's light is not worth a slot.
    if (daylight_left(p, 2000)) {
        for (const Card& c : ready) {
            // A sword first, where one lies loose: it lasts the warrior's whole life.
            const std::vector<Card> swords = h.loose("cSword");
            const std::string arm = "arm the warrior " + std::to_string(c.id);
            if (!swords.empty() && !h.resting(arm))
                return h.move(arm, [&, id = c.id, sword = swords[0].id] {
                    p.drop_onto(sword, id);
                    p.s().step(10);
                    return p.exists(sword) && p.card(sword).top == p.card(id).top;
                });
            for (const Card& hive : hives) {
                const double slot = bare_hive_slot(p, hive.id);
                const std::string what = "warrior to the hive " + std::to_string(hive.id);
                if (slot < 0 || h.resting(what)) continue;
                return h.move(what, [&, id = c.id] {
                    p.into_view(p.var(slot, "x").real(), p.var(slot, "y").real());
                    p.carry_to(id, p.var(slot, "x").real(), p.var(slot, "y").real());
                    p.s().step(10);
                    return p.var(id, "buildingSlotID").real() == slot;
                });
            }
            // No slot bare: the ogre of the hive nearest its fall is burnt for the warrior.
            if (burn_for(p, h, hives, c)) return true;
            break;
        }
    }
    // A warrior more while the hives outnumber them.
    if (warriors.size() >= std::min(k_warriors, hives.size())) return false;
    const std::vector<Card> camps = p.cards_of("cTrainingCamp");
    if (camps.empty()) return false;
    const Card camp = camps[0];
    // A building works only in a village's slot: the camp is slotted first where a slot is free,
    // an alchemist giving up its own where none is. Seed 14's camp lay out of any slot from day
    // 100, the forest village's held by the capri pen at its capri, a herbalist, the terrain
    // recycler, the spell archive, the mana extractor and a quarry, the barrens village's by five
    // alchemists and a quarry, and her plain familiar lay by untrained from day 130 to 176 while
    // the hives' ogres struck her four times a night.
    if (slot_for_work(p, h, camp, true)) return true;
    if (p.var(camp.id, "buildingSlotID").real() == -1) return false;
    const Card top = p.card(camp.top);
    bool working = false;
    for (const Card& o : p.cards()) working = working || (o.top == camp.top && p.var(o.id, "timer").real() > 0);
    if (working) return false;
    // What came down on the camp's stack that is no trainee nor its mana is taken off, the lowest
    // such card with all above it: on seed 1's board of day 150 the turned-back familiar was
    // carried onto the camp with five potions lying on it, and lay so under them, untrained, while
    // the hives' ogres struck the witch every night.
    {
        double below = camp.id, stray = -1;
        for (bool up = true; up && stray < 0;) {
            up = false;
            for (const Card& o : p.cards()) {
                if (o.top != camp.top || p.var(o.id, "cardBelow").real() != below) continue;
                if (o.key != "cFamiliar" && o.key != "cMana") stray = o.id;
                below = o.id, up = true;
                break;
            }
        }
        const std::string what = "clear the camp " + std::to_string(stray);
        if (stray >= 0 && !h.resting(what))
            return h.move(what, [&, stray] { return take_off(p, h, stray) && p.card(stray).top != p.card(camp.id).top; });
        if (stray >= 0) return false;
    }
    // A plain familiar on the camp takes a mana.
    if (top.key == "cFamiliar" && p.var(top.id, "cardBelow").real() == camp.id) {
        const std::vector<Card> mana = h.loose("cMana");
        const std::string what = "train the warrior";
        if (mana.empty() || h.resting(what)) return false;
        return h.move(what, [&, m = mana[0].id] {
            p.drop_onto(m, top.id);
            p.s().step(10);
            return p.exists(m) && p.card(m).top == p.card(camp.id).top;
        });
    }
    if (camp.top != camp.id || h.loose("cMana").empty()) return false;
    // A plain familiar (alone, or turned back and lying idle on the soul trainer) goes on the camp.
    for (const Card& f : p.cards_of("cFamiliar")) {
        if (!idle_on_top(p, f)) continue;
        const Card under = p.card(BottomOf(p, f.id));
        if (under.id != f.id && under.key != "cSoulTrainer") continue;
        const std::string what = "familiar to the camp " + std::to_string(f.id);
        if (h.resting(what)) continue;
        return h.move(what, [&, id = f.id] {
            p.drop_onto(id, camp.id);
            p.s().step(10);
            return p.card(id).top == p.card(camp.id).top;
        });
    }
    // Else a familiar of other work is turned back at the soul trainer: the fated one first, an
    // envoy last (it may yet have a city to befriend); none at work in a slot.
    const std::vector<Card> trainers = p.cards_of("cSoulTrainer");
    // With no trainer a plain familiar is summoned (WarriorFamiliarDue), the familiar home's slot
    // making room for it under the cap first.
    if (trainers.empty()) return room_for_a_familiar(p, h);
    if (trainers[0].top != trainers[0].id) return false;
    if (slot_for_work(p, h, trainers[0], true)) return true;
    if (p.var(trainers[0].id, "buildingSlotID").real() == -1) return false;
    // (A familiar with a card lying on it is bared first: carried to the trainer, the card would
    // go with it.)
    double pick = -1, on = -1;
    int rank = 1 << 20;
    for (const Card& f : p.cards()) {
        if (f.type != "Witch" || f.key.rfind("cFamiliar", 0) != 0 || f.state != "placed") continue;
        const double lying = lying_on(p, f);
        if (!idle_on_top(p, f) && lying < 0) continue;
        if (f.key == "cFamiliar" || f.key == "cFamiliarWarrior" || f.key == "cFamiliarPhoenix") continue;
        const int r = f.key == "cFamiliarFated" ? 0 : f.key == "cFamiliarEnvoy" ? 2 : 1;
        if (r < rank) pick = f.id, rank = r, on = lying;
    }
    if (pick >= 0 && on >= 0) {
        const std::string bare = "bare the familiar " + std::to_string(pick);
        if (h.resting(bare)) return false;
        return h.move(bare, [&] { return take_off(p, h, on) && p.card(pick).top == pick; });
    }
    const std::string what = "turn back " + std::to_string(pick);
    if (pick < 0 || h.resting(what)) return false;
    return h.move(what, [&, t = trainers[0].id] {
        p.drop_onto(pick, t);
        p.s().step(10);
        return p.card(pick).top == p.card(t).top;
    });
}

} // namespace

bool WarriorFamiliarDue(Player& p)
{
    if (!WarriorsRaze(p) || p.count_of("cTrainingCamp") == 0 || p.count_of("cSoulTrainer") > 0) return false;
    if (p.count_of("cFamiliar") > 0) return false;
    if (p.cards_of("cFamiliarWarrior").size() >= std::min(k_warriors, p.cards_of("cVoidHive").size())) return false;
    if (!InBook(p, "cFamiliarBlueprint") && p.count_of("cFamiliarBlueprint") == 0) return false;
    return !at_the_familiar_cap(p);
}

bool CampDue(Player& p)
{
    // Late the road raised no building it had not raised before, and the camp is wanted only once
    // the hives stand: seed 13's celestial witch knew its blueprint, held crystals and void salts,
    // and met the south's four hives for eighty days with no camp and no warrior.
    return WarriorsRaze(p) && p.count_of("cTrainingCamp") == 0 &&
           p.cards_of("cFamiliarWarrior").size() < std::min(k_warriors, p.cards_of("cVoidHive").size());
}

bool BurnForTheWarriors(Player& p, Hands& h)
{
    if (!WarriorsRaze(p) || !HoldsFire(p)) return false;
    const std::vector<Card> hives = hives_by_wounds(p);
    if (warriors_last_hive_waits(p, hives)) return false;
    const std::vector<Card> ready = ready_warriors(p);
    return !ready.empty() && daylight_left(p, 2000) && burn_for(p, h, hives, ready[0]);
}

bool RazeHives(Player& p, Hands& h)
{
    if (king_come(p) || p.count_of("cVoidHive") == 0) return false;
    // The chaos witch strikes a hive herself; the others raze it with warrior familiars.
    if (p.global("currentWitch").text() != "chaos") return WarriorsRaze(p) && raze_with_warriors(p, h);
    // The hives go first, while the day has light for one: a hive razed takes both its ogres
    // with it for good, where an ogre beaten alone is bred anew in the morning with a beast
    // beside it. The south's lesser enemies do not fall to a blow each (a beast has eleven hit
    // points to the chaos witch's blow of eight), so waiting for them first left every hive
    // standing: seed 16's witch spent the south's first day making fireballs and met its twelve
    // enemies at dusk.
    const double w = witch_of(p);
    // A witch left on a stack whose work is done is taken off it for the hive.
    double quickest = 1e9;
    for (const Card& hive : p.cards_of("cVoidHive")) quickest = std::min(quickest, raze_light(p, hive.id));
    if (w >= 0 && p.card(w).state == "stacked" && empty_hive_slot(p) && daylight_left(p, quickest) && !h.resting("off to the hive")) {
        double bottom = w;
        for (const Card& c : p.cards())
            if (c.top == p.card(w).top && c.state == "placed") bottom = c.id;
        if (p.var(bottom, "timer").real() <= 0 && p.var(w, "buildingSlotID").real() == -1)
            return h.move("off to the hive", [&] { return p.put_apart(w); });
    }
    if (!h.witch_free()) return false;
    // A hive whose slot stands empty is razed before another's ogre is beaten: an empty slot left
    // over the night is bred anew.
    std::vector<Card> hives = p.cards_of("cVoidHive");
    std::stable_sort(hives.begin(), hives.end(), [&](const Card& a, const Card& b) {
        double ha = -1, hb = -1;
        hive_slot(p, a.id, &ha);
        hive_slot(p, b.id, &hb);
        return (ha < 0) > (hb < 0);
    });
    bool empty_slot = false;
    const bool waits = last_hive_waits(p, h);
    for (const Card& hive : hives) {
        double held = -1;
        const double slot = hive_slot(p, hive.id, &held);
        // A hive whose slot is not found counts as one whose slot stands empty: on seed 16's
        // board of day 130 the witch beat one hive's ogre at dawn, found no slot of that hive a
        // moment later, and beat the other hive's ogre too, so that both hives had to fall that
        // day (and the king came at nightfall).
        if (slot < 0) empty_slot = true;
        if (slot < 0 || !daylight_left(p, raze_light(p, hive.id))) continue;
        // (A last hive whose slot stands empty is razed whatever: it breeds anew tonight.)
        if (waits && held >= 0 && p.exists(held)) continue;
        if (held >= 0 && p.exists(held)) {
            if (empty_slot || empty_hive_slot(p)) continue;
            // The ogre struck by the witch, when she outlives its blow with a hit point to spare
            // past her armour; burning ones are left to burn.
            const double counter = blow_of(p, held) - p.var(w, "armor").real();
            const std::string what = "ogre " + std::to_string(held);
            // Without a heal at hand she keeps a few hit points more for the night's blows.
            const bool heal_at_hand = p.count_of("cSilversage") >= 2 && p.count_of("cReagents") >= 1;
            if (BurningOn(p, held) > 0 || hp_of(p, w) - counter < (heal_at_hand ? 2 : 5) || hp_of(p, held) > blow_of(p, w) || h.resting(what))
                continue;
            return h.move(what, [&] { return h.strike_once(w, held); });
        }
        empty_slot = true;
        const std::string what = "raze " + std::to_string(hive.id);
        if (h.resting(what)) continue;
        return h.move(what, [&] {
            const double x = p.var(slot, "x").real(), y = p.var(slot, "y").real();
            p.into_view(x, y);
            p.carry_to(w, p.var(slot, "x").real(), p.var(slot, "y").real());
            p.s().step(10);
            if (p.var(w, "buildingSlotID").real() != slot) return false;
            const double id = hive.id;
            const double frames = 1.5 * raze_frames(p, id) * std::max(1.0, p.global("daySpeed").real());
            p.until([&] { return !p.exists(id) || p.var(w, "buildingSlotID").real() != slot || p.count(object::oEndOfDay) > 0; }, int(frames));
            p.s().step(30);
            return !p.exists(id);
        });
    }
    return false;
}

bool FightTheKing(Player& p, Hands& h)
{
    if (!KingsDay(p) || !h.witch_free()) return false;
    const KingsPlan plan = kings_plan(p);
    const double w = witch_of(p);
    // The right arm's blows first, then the left arm's last, then the king's once he lies open;
    // an enemy with fireballs burning on it is left to them until they have struck.
    const char* key = plan.right_blows > 0 ? "cVoidKing3" : plan.left_blows > 0 ? "cVoidKing1" : plan.king_blows > 0 ? "cVoidKing2" : nullptr;
    if (key == nullptr) return false;
    for (const Card& c : p.cards_of(key)) {
        if (!p.var(c.id, "stackable").truthy() || hp_of(p, c.id) <= 0 || BurningOn(p, c.id) > 0) continue;
        // A blow struck back at her leaves her a hit point to spare (heal() mends her first).
        const double counter = blow_of(p, c.id) * (p.var(w, "marked").truthy() ? 2 : 1);
        if (hp_of(p, w) + p.var(w, "armor").real() - counter < 2) continue;
        const std::string what = "king's fight " + std::to_string(c.id);
        if (h.resting(what)) continue;
        return h.move(what, [&, enemy = c.id] { return h.strike_once(w, enemy); });
    }
    return false;
}

const std::multimap<std::string, std::multiset<std::string>>& BlueprintRecipes(Player& p) { return blueprint_recipes(p); }

namespace {

// The stardrops a purchase with Shift can spend: those on the board and those in the chests.
int stardrops_held(Player& p)
{
    return p.count_of("cStardrop") + expand::Stored(p, "cStardrop");
}

// The trade slot (the hub's or the trader's) that offers the key; -1 when none does.
double slot_offering(Player& p, const std::string& key)
{
    for (const char* kind : {"cTradeHubSlot", "cTraderSlot"})
        for (const Card& c : p.cards_of(kind))
            if (p.var(c.id, "tradeSlotKey").text() == key) return c.id;
    return -1;
}


// One purchase of the key from the slot that offers it, by Shift and a click where the stardrops
// held pay for it and leave `spare` besides; otherwise the bot's own purchase, which mints the
// stardrops from the spellbook. Whether a move was made.
bool buy_for_the_road(Player& p, Hands& h, const std::string& key, int spare)
{
    const double slot = slot_offering(p, key);
    const std::string what = "buy " + key;
    if (slot < 0 || h.resting(what) || !daylight_left(p, 300)) return false;
    const int price = p.var(slot, "tradeSlotValue").to_int();
    if (stardrops_held(p) < price + spare) return h.buy(key);
    return h.move(what, [&] { return BuyWithShift(p, slot, key); });
}

} // namespace

bool BuyTheAncientBlueprint(Player& p, Hands& h)
{
    const std::string key = "cAncientWaypointBlueprint";
    if (waypoint_built(p) || Late(p) || p.count_of(key) > 0 || InBook(p, key)) return false;
    return buy_for_the_road(p, h, key, 0);
}

namespace {

// Once the end is near, the heals' reagents and silversage short of what the store keeps (Stock)
// are bought a purchase at a time with Shift and a click, paid from the chests' stardrops too,
// where the bot's own purchase lets a pile of loose stardrops go on the slot and mints them
// first: seed 10's board bought a reagent only when a heal lacked one, while four to five hundred
// stardrops lay in its chests and the hub offered reagents day after day.
bool buy_the_heals_stock(Player& p, Hands& h)
{
    // On the king's day the light is the fight's.
    if (KingsDay(p)) return false;
    const bool south = p.global("southExpansionsPerformed").real() >= 1;
    for (const char* key : {"cReagents", "cSilversage"})
        if (p.count_of(key) < Keep(p, key) && BuyWithTheChests(p, h, key)) return true;
    // The pages themselves while warriors raze the hives and the fireballs are short of their raze
    // and the king's fight (RazeKeepsFire): the hub offers them some days only.
    if (south && RazeKeepsFire(p) && p.count_of("cSpellPage") < Keep(p, "cSpellPage") && BuyWithTheChests(p, h, "cSpellPage")) return true;
    return false;
}

} // namespace

namespace {

// How many fireballs' worth the spell pages or the mana may run ahead of the other. The hub offers
// each some days only, so one is laid in before the other comes; past a few fireballs' worth the
// stardrops lie idle in it: with its purchases going through, a chef's board of day 110 bought ten
// pages in a row while no mana was offered, and held 22 pages and no mana.
constexpr int k_fireballs_ahead = 3;

// The cards of the key on the board and in the chests.
int held(Player& p, const std::string& key) { return p.count_of(key) + expand::Stored(p, key); }

} // namespace

bool Overstocked(Player& p, const std::string& key)
{
    // A fireball takes a spell page and two mana.
    if (key == "cSpellPage" && held(p, key) >= held(p, "cMana") / 2 + k_fireballs_ahead) return true;
    if (key == "cMana" && held(p, key) >= 2 * (held(p, "cSpellPage") + k_fireballs_ahead)) return true;
    return key == "cSpellPage" && p.global("southExpansionsPerformed").real() >= 1 &&
           p.count_of(key) >= std::max(2, p.count_of("cReagents") - k_heals_floor);
}

bool BuyWithTheChests(Player& p, Hands& h, const std::string& key)
{
    if (Overstocked(p, key)) return false;
    const double slot = slot_offering(p, key);
    const std::string what = "stock " + key;
    if (slot < 0 || h.resting(what) || !daylight_left(p, 300)) return false;
    // Anything but the heals' own keys leaves the stardrops of a dozen reagents in store: paid so
    // from the chests, seed 10's fireballs' mana took four hundred stardrops in five days.
    const bool heals = key == "cReagents" || key == "cSilversage";
    // (A fireball's spell page while the warriors' raze waits for fire leaves six reagents' worth:
    // the pages are the raze's scarcest good, but the heals' reagents come first.)
    const bool pages = key == "cSpellPage" && RazeKeepsFire(p);
    const int spare = heals ? 0 : pages ? 6 * 12 : 12 * 12;
    if (stardrops_held(p) < p.var(slot, "tradeSlotValue").to_int() + spare) return false;
    return h.move(what, [&, slot] { return BuyWithShift(p, slot, key); });
}

bool BuyTheRoadsGoods(Player& p, Hands& h)
{
    if (Late(p)) return buy_the_heals_stock(p, h);
    if (waypoint_built(p)) return false;
    static const std::set<std::string> k_roads = {"cAncientWaypointBlueprint", "cGemShard", "cUmbralMana", "cVoidSalts", "cCapri"};
    for (const auto& [key, n] : Stock(p)) {
        // A capri bought jumps onto the pile of capri nearest to it, often the one on the capri
        // pen that turns them into horns: counted loose alone, those were never counted, and seed
        // 16's board bought 24 capri on the afternoon of day 64 (their horns then piled up far
        // beyond what the waypoints take).
        // So with umbral mana, the arms' alone: seed 6's chef bought four on day 117, one a move
        // while the one before was still in the air, where the shield takes one.
        const int have = key == "cCapri" || key == "cUmbralMana" ? p.count_of(key) : loose_total(p, key);
        if (!k_roads.count(key) || have >= n) continue;
        // The blueprint's thirty stardrops are kept for it: the rest is bought only from what is
        // left over.
        const int spare = key == "cAncientWaypointBlueprint" ? 0 : 30;
        if (buy_for_the_road(p, h, key, spare)) return true;
    }
    return false;
}

void Trace(Player& p)
{
    std::string offers, known;
    for (const Card& c : p.cards_of("cTradeHubSlot"))
        offers += " " + p.var(c.id, "tradeSlotKey").text() + "@" + std::to_string(p.var(c.id, "tradeSlotValue").to_int());
    for (const char* b : {"cTradeHubBlueprint", "cVoidWorkshopBlueprint", "cBlacksmithBlueprint", "cArmoryBlueprint",
                          "cGemQuarryBlueprint", "cThirdWaypointBlueprint", "cAncientWaypointBlueprint"})
        if (InBook(p, b) || p.count_of(b) > 0) known += " " + std::string(b).substr(1, std::string(b).size() - 10);
    std::printf("  road: day %d hub %d workshop %d smith %d armory %d sword %d shield %d umbral %d salts %d hearts %d "
                "shards %d stardrops %d thirds %d seconds %d ancient-bp %d known:%s offers:%s\n",
                p.global("currentDay").to_int(), p.count_of("cTradeHub"), p.count_of("cVoidWorkshop"), p.count_of("cBlacksmith"),
                p.count_of("cArmory"), p.count_of("cSword"), p.count_of("cShield"), p.count_of("cUmbralMana"),
                p.count_of("cVoidSalts"), p.count_of("cGemHeart"), p.count_of("cGemShard"), p.count_of("cStardrop"),
                p.count_of("cThirdWaypoint"), p.count_of("cSecondWaypoint"), p.count_of("cAncientWaypointBlueprint"),
                known.c_str(), offers.c_str());
    if (p.count_of("cVoidHive") == 1 && !king_come(p)) {
        std::printf("  kings: day %d ready %d at-best %d shortfall %d\n", p.global("currentDay").to_int(), int(kings_ready(p)),
                    int(kings_ready(p, true)), kings_shortfall(p));
    }
}

const std::vector<std::string>& IdleBuildings()
{
    static const std::vector<std::string> k_idle = {"cSorcerersSchool", "cStorageChest", "cMarket", "cTempleOfRites", "cAutosorter",
                                                    "cTrainingCamp", "cSoulTrainer", "cMagnet", "cWatchtower", "cTerrainRecycler"};
    return k_idle;
}

bool IsIdleBuilding(const std::string& key, bool with_recycler)
{
    const std::vector<std::string>& idle = IdleBuildings();
    return (with_recycler || key != "cTerrainRecycler") && std::find(idle.begin(), idle.end(), key) != idle.end();
}

bool BuyWithShift(Player& p, double slot, const std::string& key)
{
    const int before = p.count_of(key);
    const Card at = p.card(slot);
    p.into_view(at.x, at.y);
    p.board_point(at.x, at.y);
    p.s().step(2);
    p.s().key_down(knl::vk_shift);
    p.s().step(1);
    p.board_click(at.x, at.y);
    p.s().key_up(knl::vk_shift);
    p.s().step(2);
    return p.until([&] { return p.count_of(key) > before; }, 60);
}

} // namespace bot::road
