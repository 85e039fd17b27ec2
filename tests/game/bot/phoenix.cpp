// The player bot's road for the phoenix witch: see phoenix.h.
#include "tests/game/bot/phoenix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/expand.h"
#include "tests/game/bot/midroad.h"

namespace bot::phoenix {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;

namespace {

namespace object = knl_asset::object;

// A city at or below this friendship is hostile, and a flame of friendship raises a hostile
// city's friendship by 1.2 times its rate (the rate is the same on every card).
constexpr double k_hostile_at = 0.15;
constexpr double k_flame_rise = 1.2 * 0.02;
// No more flames are kindled at once than this: each takes a reagent, which the heals need too.
constexpr int k_flames_at_once = 2;
// Treats kept in store once the soul link stands, each a heal of two for the witch (and one
// before, for the phoenix's own hit points).
constexpr int k_treats_in_store = 2;
// Reagents kept for the witch's heals before her own fireball blueprint may take one.
constexpr int k_reagents_for_heals = 6;

bool daylight_left(Player& p, double frames)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    return left > frames * std::max(1.0, p.global("daySpeed").real());
}

double blow_of(Player& p, double id) { return p.var(id, "attack").real() + p.var(id, "attackBonus").real(); }

// The card lying right on `below` in its stack, or -1.
double card_on(const std::vector<Card>& all, Player& p, const Card& below)
{
    for (const Card& c : all)
        if (c.id != below.id && c.top == below.top && p.var(c.id, "cardBelow").real() == below.id) return c.id;
    return -1;
}

// The hostile faerie cities on the board (a void nest or hive is a city too, but no flame
// befriends it).
std::vector<Card> hostile_cities(Player& p)
{
    std::vector<Card> out;
    for (const Card& c : p.cards())
        if (c.type == "City" && c.key.rfind("cFaerie", 0) == 0 && p.var(c.id, "friendshipState").text() == "Hostile")
            out.push_back(c);
    return out;
}

// A city's empty slot, or -1.
double empty_slot_of(Player& p, double city)
{
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == city && p.var(s, "slottedBuildingID").real() == -1) return s;
    }
    return -1;
}

// The card carried into a city's slot; whether it went in. One that came down on a stack beside
// the slot instead is put apart again.
bool into_slot(Player& p, double card, double slot)
{
    const double sx = p.var(slot, "x").real(), sy = p.var(slot, "y").real();
    p.carry_to(card, sx, sy);
    p.s().step(30);
    if (!p.exists(card)) return false;
    if (p.var(card, "buildingSlotID").real() != -1) return true;
    if (p.card(card).state == "stacked") p.put_apart(card);
    return false;
}

// The flames a hostile city still asks for before it turns neutral.
int flames_needed(Player& p, const Card& city)
{
    const double friendship = p.var(city.id, "friendship").real();
    if (friendship > k_hostile_at) return 0;
    return int(std::floor((k_hostile_at - friendship) / k_flame_rise)) + 1;
}

// Whether the card lies on a building in a village slot: the game gives a card let go on a
// slotted stack the slot's id as well, as if it were slotted itself, though it only lies there.
bool on_a_slotted_building(Player& p, const std::vector<Card>& all, const Card& c)
{
    if (c.state != "stacked" || p.var(c.id, "buildingSlotID").real() == -1) return false;
    for (const Card& o : all)
        if (o.top == c.top && o.state == "placed") return o.type == "Building";
    return false;
}

// The phoenix (or its egg) with something lying on it, or itself lying on a stack that makes
// nothing with it: a pile of stardrops that a sale let come down on it, a land it was dropped on.
// An egg hatches only alone, and a phoenix on a pile fights no more; one such board kept its
// phoenix on a pile for thirty days while the city's fighter struck the witch every night. One
// let go on a slotted building is freed too (seed 7's lay on a slotted First Waypoint from day 60
// or before while a voidling, and from about day 70 a void beast too, struck the witch to her
// fall on day 73); one in a slot of its own (a city's, where it burns the city) stays.
bool free_the_phoenix(Player& p, road::Hands& h)
{
    const std::vector<Card> all = p.cards();
    for (const Card& c : all) {
        if (c.key != "cFamiliarPhoenix" && c.key != "cPhoenixEgg") continue;
        if (p.var(c.id, "buildingSlotID").real() != -1 && !on_a_slotted_building(p, all, c)) continue;
        if (c.state != "placed" && c.state != "stacked") continue;
        const std::string what = "free the phoenix " + std::to_string(c.id);
        if (h.resting(what)) continue;
        // On a board with no free spot left the phoenix stays where it lies (on the phoenix
        // flame's blueprint it casts from there) rather than fail at every try.
        double x = 0, y = 0;
        if (!p.free_spot(c.x, c.y, &x, &y)) continue;
        const double above = card_on(all, p, c);
        if (above >= 0) return h.move(what, [&] { return p.put_apart(above); });
        if (c.state != "stacked") continue;
        // The stack it lies on, at work with it (a blow, a cast) or not: the bot's own moves take
        // it off again when they are done, so it lies there now only when it was left behind.
        bool worked = false;
        for (const Card& o : all)
            worked = worked || (o.top == c.top && o.state == "placed" && p.var(o.id, "timer").real() > 0);
        if (worked) continue;
        return h.move(what, [&, id = c.id] { return p.put_apart(id) && p.card(id).state == "placed"; });
    }
    return false;
}

// The phoenix free to take a move: lying alone, in no slot. -1 when there is none.
double free_phoenix(Player& p)
{
    const std::vector<Card> all = p.cards();
    for (const Card& c : all) {
        if (c.key != "cFamiliarPhoenix" || c.state != "placed" || c.top != c.id) continue;
        if (p.var(c.id, "buildingSlotID").real() != -1) continue;
        bool alone = true;
        for (const Card& o : all) alone = alone && (o.id == c.id || o.top != c.top);
        if (alone) return c.id;
    }
    return -1;
}

// Whether one of the void king's parts stands: his fight has an order of its own, which the
// bot's other moves keep.
bool king_come(Player& p)
{
    for (const char* k : {"cVoidKing1", "cVoidKing2", "cVoidKing3"})
        if (p.count_of(k) > 0) return true;
    return false;
}

// The phoenix sent onto the weakest enemy that stands (an enemy of the void before a city's
// fighter, which the city sends anew) and left there, blow after blow, until one of them falls:
// it comes back from its egg whole, so no blow it takes is lost, and on a crowded board there may
// be no free spot to take it off after each blow (one board kept a city's fighter at two hit
// points for four days that way, with the phoenix's blow at three).
bool phoenix_fight(Player& p, road::Hands& h)
{
    if (!daylight_left(p, 300) || king_come(p)) return false;
    const double f = free_phoenix(p);
    if (f < 0) return false;
    double target = -1, rank = 1e9;
    for (const Card& c : p.cards()) {
        if (c.type != "Enemy" || c.top != c.id || !p.var(c.id, "stackable").truthy() || p.var(c.id, "currentHP").real() <= 0) continue;
        if (road::NoBlow(p, c) || expand::Spared(p, c) || h.resting("phoenix fights " + std::to_string(c.id))) continue;
        const double r = p.var(c.id, "currentHP").real() + (c.key.rfind("cFaerie", 0) == 0 ? 1000 : 0);
        if (r < rank) target = c.id, rank = r;
    }
    if (target < 0) return false;
    return h.move("phoenix fights " + std::to_string(target), [&] {
        const double before = p.var(target, "currentHP").real();
        const Card at = p.card(target);
        p.into_view(at.x, at.y);
        if (!p.drop_onto(f, target)) return false;
        p.until([&] {
            return !p.exists(target) || !p.exists(f) || p.card(f).state == "placed" || p.count(object::oEndOfDay) > 0;
        }, 6000);
        p.s().step(30);
        if (p.exists(f) && p.card(f).state == "stacked" && p.count(object::oEndOfDay) == 0) p.put_apart(f);
        return !p.exists(target) || p.var(target, "currentHP").real() < before;
    });
}

// A sword lying loose taken up by the phoenix: the game turns the phoenix witch away from swords,
// but not her familiars, and the phoenix keeps what it took up through its egg. A blow of three
// instead of two beats the city's fighter (eleven hit points, a blow back for each) in two of the
// phoenix's lives rather than most of three.
bool arm_the_phoenix(Player& p, road::Hands& h)
{
    if (!daylight_left(p, 300) || !road::ArmsSpare(p, "cSword")) return false;
    const std::vector<Card> swords = h.loose("cSword");
    const double f = free_phoenix(p);
    if (swords.empty() || f < 0) return false;
    const std::string what = "arm the phoenix " + std::to_string(swords[0].id);
    if (h.resting(what)) return false;
    return h.move(what, [&, sword = swords[0].id] {
        const double before = blow_of(p, f);
        if (!p.stack_onto(f, sword)) return false;
        p.until([&] { return !p.exists(f) || blow_of(p, f) > before || p.card(f).state == "placed"; }, 2400);
        p.s().step(30);
        if (p.exists(f) && p.card(f).state == "stacked") p.put_apart(f);
        return p.exists(f) && blow_of(p, f) > before;
    });
}

// A flame of friendship carried into the empty slot of a hostile faerie city: each night the city
// sends a new fighter unless its slot holds one, and five flames (their friendship stays) turn it
// neutral, after which it sends none. The slot is empty only once the fighter has been beaten (by
// the phoenix), and then it takes one flame after another for the rest of the day.
bool befriend(Player& p, road::Hands& h)
{
    const std::vector<Card> flames = h.loose("cFlameOfFriendship");
    if (flames.empty()) return false;
    for (const Card& city : hostile_cities(p)) {
        const double slot = empty_slot_of(p, city.id);
        if (slot < 0) continue;
        const std::string what = "befriend " + std::to_string(city.id);
        if (h.resting(what)) continue;
        return h.move(what, [&, flame = flames[0].id] { return into_slot(p, flame, slot); });
    }
    return false;
}

// Whether the phoenix barracks stands in a village slot: only then may the phoenix strike at a
// hostile city from the city's own slot.
bool barracks_stand(Player& p)
{
    for (const Card& c : p.cards_of("cTrainingCampPhoenix"))
        if (c.state == "placed" && p.var(c.id, "buildingSlotID").real() != -1) return true;
    return false;
}

// Whether the witch can kindle flames of friendship: their blueprint lies on the board or in the
// spellbook. Five of them win the city over for good, where burning it takes the phoenix's whole
// days after each fighter and leaves it hostile meanwhile (one seed burnt its city from day 36 and
// still met its fighter every night on day 55, while another, with the flames, had a friendly city
// and no enemy from day 38 on): the flames come first, the barracks only without them.
bool flames_known(Player& p, road::Hands& h)
{
    return p.count_of("cFlameOfFriendshipBlueprint") > 0 || h.in_the_spellbook("cFlameOfFriendshipBlueprint");
}

// The phoenix carried into the empty slot of a hostile faerie city once the barracks stands:
// from there it burns the city down (twenty-seven hit points, a blow of the phoenix's at a time),
// and the city strikes no blow back. Each night a hostile city whose slot holds anything but an
// enemy throws it out and sends a new fighter, so the burning goes on a day at a time, after each
// fighter has fallen; once the city has fallen it sends none at all, and no reagent is spent on
// flames. The first faerie city is found long before the faerie warlord can be called by a
// city's fall.
bool burn_the_city(Player& p, road::Hands& h)
{
    if (!barracks_stand(p) || flames_known(p, h)) return false;
    const double f = free_phoenix(p);
    if (f < 0) return false;
    for (const Card& city : hostile_cities(p)) {
        const double slot = empty_slot_of(p, city.id);
        if (slot < 0) continue;
        const std::string what = "burn the city " + std::to_string(city.id);
        if (h.resting(what)) continue;
        return h.move(what, [&] { return into_slot(p, f, slot); });
    }
    return false;
}

// A slot made for a building of hers that lies loose while every ordinary village is full: a
// second first waypoint (the explore level counts waypoints, one fewer for a few days costs the
// finds little), else an alchemist beyond the first, is laid aside and the building goes into its
// slot at once (left free, the slot would take back what was just taken out).
bool room_for(Player& p, road::Hands& h, const std::string& key)
{
    if (!daylight_left(p, 300)) return false;
    const std::vector<Card> all = p.cards();
    double building = -1;
    for (const Card& c : all)
        if (c.key == key && c.state == "placed" && c.top == c.id && p.var(c.id, "buildingSlotID").real() == -1) building = c.id;
    if (building < 0) return false;
    std::map<double, std::map<std::string, std::vector<double>>> slotted;  // village, key, buildings
    for (const Card& v : all)
        if (v.type == "Village" && v.key.find("Village") != std::string::npos && v.key != "cBottleVillage" && v.state == "placed") {
            if (h.free_slot(v.id) >= 0) return false;  // the bot's own move slots it
            slotted[v.id];
        }
    for (const Card& c : all) {
        const double sid = p.var(c.id, "buildingSlotID").real();
        if (c.type != "Building" || sid == -1 || c.state != "placed" || c.top != c.id) continue;
        const double v = p.var(sid, "originVillage").real();
        if (slotted.count(v)) slotted[v][c.key].push_back(c.id);
    }
    double out = -1;
    for (auto& [v, keys] : slotted)
        for (const auto& [k, spare_from] : std::vector<std::pair<std::string, size_t>>{{"cFirstWaypoint", 2}, {"cAlchemist", 2}})
            if (out < 0 && keys[k].size() >= spare_from) out = keys[k].back();
    const std::string what = "room for " + key + " " + std::to_string(out);
    if (out < 0 || h.resting(what)) return false;
    return h.move(what, [&] {
        const double slot = p.var(out, "buildingSlotID").real();
        const Card at = p.card(out);
        double x = 0, y = 0;
        if (!p.free_spot(at.x + 500, at.y - 400, &x, &y)) return false;
        const double sx = p.var(slot, "x").real(), sy = p.var(slot, "y").real();
        p.carry_to(out, x, y);
        p.s().step(30);
        if (p.var(out, "buildingSlotID").real() != -1) return false;
        p.carry_to(building, sx, sy);
        p.s().step(30);
        if (p.card(building).state == "stacked") p.put_apart(building);
        return p.var(building, "buildingSlotID").real() != -1;
    });
}

// The phoenix barracks slotted while a hostile city stands and no flame of friendship is known;
// it goes back once the barracks is done (retire_barracks).
bool room_for_the_barracks(Player& p, road::Hands& h)
{
    if (hostile_cities(p).empty() || barracks_stand(p) || flames_known(p, h)) return false;
    return room_for(p, h, "cTrainingCampPhoenix");
}

// The ember hearth slotted: it kindles an ember only in a slot, and the embers are what her late
// road is built from (the soul link, the phoenix's fireballs, the treats). One board of day sixty
// had its hearth lying loose beside a full village with one ember on the board.
bool room_for_the_hearth(Player& p, road::Hands& h)
{
    for (const Card& c : p.cards_of("cEmberHearth"))
        if (p.var(c.id, "buildingSlotID").real() != -1) return false;
    return room_for(p, h, "cEmberHearth");
}

constexpr int k_first_city_find = 38;

// The barracks sold once no hostile faerie city stands: it makes nothing, and the building laid
// aside for it waits for its slot. Its blueprint stays in the spellbook for a later city.
bool retire_barracks(Player& p, road::Hands& h)
{
    // The first faerie city is the game's thirty-ninth find: before it the barracks waits for it.
    if (p.global("tutorialExploreStep").to_int() <= k_first_city_find || !hostile_cities(p).empty() || !daylight_left(p, 300))
        return false;
    for (const Card& c : p.cards_of("cTrainingCampPhoenix")) {
        if (c.state != "placed" || c.top != c.id || h.resting("sell " + std::to_string(c.id))) continue;
        return h.sell(c.id);
    }
    return false;
}

// Whether the witch has learned a blueprint or spell.
bool known(Player& p, const std::string& key)
{
    return p.call("ds_list_find_index", {p.var("oGame", "known_blueprints"), Value(key)}).to_int() >= 0;
}

bool soul_linked(Player& p) { return p.count_of("cSoulLink") > 0; }

// The cards lying on a blueprint that lies at the bottom of its stack, by key.
std::multiset<std::string> on_blueprint(const std::vector<Card>& all, const Card& bp)
{
    std::multiset<std::string> on;
    for (const Card& o : all)
        if (o.top == bp.top && o.id != bp.id) on.insert(o.key);
    return on;
}

// The witch taken off the phoenix flame's blueprint: the game lets only the phoenix cast it, and
// she lay there refused (one board kept her on it half of every day, her own work undone).
bool witch_off_the_flame(Player& p, road::Hands& h)
{
    const double w = p.global("witchCard").real();
    if (!p.exists(w) || p.card(w).state != "stacked" || h.resting("witch off the flame")) return false;
    bool on_flame = false;
    for (const Card& c : p.cards_of("cPhoenixFlameBlueprint")) on_flame = on_flame || c.top == p.card(w).top;
    if (!on_flame) return false;
    return h.move("witch off the flame", [&] { return p.put_apart(w); });
}

// How many fireballs the bot keeps at hand before the road's end asks for more.
constexpr int k_fireballs_at_hand = 8;

// The phoenix lying on the phoenix flame's blueprint with nothing else: there it casts the next
// fireball as soon as an ember and a mana are laid on it. -1 when it lies elsewhere.
double phoenix_on_the_flame(Player& p, const std::vector<Card>& all)
{
    for (const Card& bp : all) {
        if (bp.key != "cPhoenixFlameBlueprint" || bp.state != "placed" || p.var(bp.id, "timer").real() > 0) continue;
        const std::multiset<std::string> on = on_blueprint(all, bp);
        if (on == std::multiset<std::string>{"cFamiliarPhoenix"}) return bp.id;
    }
    return -1;
}

// A fireball cast by the phoenix from the phoenix flame's blueprint: the game lets only the
// phoenix cast it, and only while it has a hit point to give for it (the flame burns the caster
// for one). Its fireballs cost an ember and a mana where the witch's own cost two mana, a spell
// page and a heal's reagent. The phoenix is dropped on the blueprint once the bot has laid the
// ember and mana there; on a board too full to put it apart afterwards it stays, and the next
// ember and mana are laid on it there.
bool cast_flames(Player& p, road::Hands& h)
{
    if (!daylight_left(p, 1200)) return false;
    const std::vector<Card> all = p.cards();
    const auto cast = [&](double phoenix, double bp, const std::function<bool()>& lay) {
        const int before = p.count_of("cFireball");
        if (!lay()) return false;
        // A cast the game refused starts no timer: the phoenix is not kept waiting for it.
        p.s().step(60);
        if (p.count_of("cFireball") == before && p.var(bp, "timer").real() <= 0) return false;
        p.until([&] {
            return !p.exists(phoenix) || p.count_of("cFireball") > before || p.count(object::oEndOfDay) > 0;
        }, 2400);
        p.s().step(30);
        const Card at = p.card(phoenix);
        double x = 0, y = 0;
        if (p.exists(phoenix) && at.state == "stacked" && p.count(object::oEndOfDay) == 0 && p.free_spot(at.x, at.y, &x, &y))
            p.put_apart(phoenix);
        return p.count_of("cFireball") > before;
    };
    const double waiting = phoenix_on_the_flame(p, all);
    if (waiting >= 0) {
        const double f = p.card(waiting).top;
        const int wanted = std::max(k_fireballs_at_hand, road::Wanted(p, "cFireball"));
        if (p.var(f, "currentHP").real() < 2 || p.count_of("cFireball") >= wanted || h.loose("cEmber").empty() || h.loose("cMana").empty())
            return false;
        const std::string what = "the phoenix casts " + std::to_string(waiting);
        if (h.resting(what)) return false;
        return h.move(what, [&] {
            return cast(f, waiting, [&] { return p.carry_one_onto("cEmber", waiting) && p.carry_one_onto("cMana", waiting); });
        });
    }
    const double f = free_phoenix(p);
    if (f < 0 || p.var(f, "currentHP").real() < 2) return false;
    const std::multiset<std::string> recipe = {"cEmber", "cMana"};
    for (const Card& bp : all) {
        if (bp.key != "cPhoenixFlameBlueprint" || bp.state != "placed" || on_blueprint(all, bp) != recipe) continue;
        const std::string what = "the phoenix casts " + std::to_string(bp.id);
        if (h.resting(what)) continue;
        return h.move(what, [&, bp = bp.id] { return cast(f, bp, [&] { return p.stack_onto(f, bp); }); });
    }
    return false;
}

// The phoenix a treat may be fed to: lying alone, or alone on the phoenix flame's blueprint. -1
// when there is none.
double phoenix_to_feed(Player& p)
{
    const double f = free_phoenix(p);
    if (f >= 0) return f;
    const double waiting = phoenix_on_the_flame(p, p.cards());
    return waiting < 0 ? -1 : p.card(waiting).top;
}

// A loose treat dropped on the phoenix, which eats it (two hit points back, and happier), until
// `mended` says it did what it was fed for.
bool feed(Player& p, road::Hands& h, const std::string& what, const std::function<bool()>& mended)
{
    if (!daylight_left(p, 900) || h.resting(what)) return false;
    const std::vector<Card> treats = h.loose("cPhoenixTreat");
    const double f = phoenix_to_feed(p);
    if (treats.empty() || f < 0) return false;
    return h.move(what, [&, treat = treats[0].id] {
        if (!p.stack_onto(treat, f)) return false;
        return p.until([&] { return mended() || !p.exists(f) || p.count(object::oEndOfDay) > 0; }, 1200) && mended();
    });
}

// A treat fed to the phoenix at its last hit point while fireballs are wanted: it casts the phoenix
// flame only with two or more, and the treat's two embers give it two more fireballs.
bool treat_the_phoenix(Player& p, road::Hands& h)
{
    if (!known(p, "cPhoenixFlameBlueprint") || p.count_of("cFireball") >= std::max(k_fireballs_at_hand, road::Wanted(p, "cFireball")))
        return false;
    const double f = phoenix_to_feed(p);
    if (f < 0 || p.var(f, "currentHP").real() >= 2) return false;
    return feed(p, h, "treat the phoenix", [&] { return p.var(f, "currentHP").real() >= 2; });
}

// The blueprints her board waits on until the Second Waypoint's is learned: it alone lets the
// board be widened, and her edited table asks for her barracks, her sorcerer's school, the bottle
// village and the ember hearth before the temple it follows (the capri pen before the two in the
// middle). Every key the Second Waypoint's record asks for, and theirs in turn, from the game's
// own table (its first record of a key is the one the spell choice reads).
std::set<std::string> on_the_way_to_the_second_waypoint(Player& p)
{
    std::map<std::string, std::vector<std::string>> required;
    std::map<std::string, std::string> witch;
    const Value records = p.global("spellPrerequisites");
    const int n = p.call("array_length", {records}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value r = p.call("array_get", {records, Value(i)});
        const std::string key = p.call("variable_struct_get", {r, Value("key")}).text();
        if (required.count(key)) continue;
        std::vector<std::string>& into = required[key];
        const Value req = p.call("variable_struct_get", {r, Value("required")});
        if (req.is_array()) {
            const int m = p.call("array_length", {req}).to_int();
            for (int j = 0; j < m; ++j) {
                const Value e = p.call("array_get", {req, Value(j)});
                if (e.is_string()) into.push_back(e.text());
            }
        }
    }
    std::set<std::string> out;
    std::vector<std::string> todo = {"cSecondWaypointBlueprint"};
    while (!todo.empty()) {
        const std::string k = todo.back();
        todo.pop_back();
        if (!out.insert(k).second) continue;
        for (const std::string& r : required[k]) todo.push_back(r);
    }
    return out;
}

// The keys on that way that the next purchase may offer now: not known yet, each key its record
// asks for known, and her own or no witch's.
std::set<std::string> road_keys_open(Player& p)
{
    std::set<std::string> open;
    if (known(p, "cSecondWaypointBlueprint")) return open;
    const std::set<std::string> way = on_the_way_to_the_second_waypoint(p);
    const Value records = p.global("spellPrerequisites");
    const int n = p.call("array_length", {records}).to_int();
    std::set<std::string> seen;
    for (int i = 0; i < n; ++i) {
        const Value r = p.call("array_get", {records, Value(i)});
        const std::string key = p.call("variable_struct_get", {r, Value("key")}).text();
        if (!seen.insert(key).second || !way.count(key) || known(p, key)) continue;
        const Value w = p.call("variable_struct_get", {r, Value("witch")});
        if (w.is_string() && w.text() != "phoenix") continue;
        const Value req = p.call("variable_struct_get", {r, Value("required")});
        bool ready = true;
        const int m = req.is_array() ? p.call("array_length", {req}).to_int() : 0;
        for (int j = 0; j < m && ready; ++j) {
            const Value e = p.call("array_get", {req, Value(j)});
            ready = e.is_string() && known(p, e.text());
        }
        if (ready) open.insert(key);
    }
    return open;
}

} // namespace

bool Playing(Player& p) { return p.global("currentWitch").text() == "phoenix"; }

bool Moves(Player& p, road::Hands& h)
{
    if (!Playing(p)) return false;
    // What a trace of a lost run is read for first: each faerie city's friendship, and whether
    // the barracks stands (printed once a day).
    static int traced_day = -1;
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr && p.global("currentDay").to_int() != traced_day) {
        traced_day = p.global("currentDay").to_int();
        for (const Card& c : p.cards())
            if (c.type == "City" && c.key.rfind("cFaerie", 0) == 0)
                std::printf("  phoenix: %s friendship %g %s, slot %s; barracks %s\n", c.key.c_str(), p.var(c.id, "friendship").real(),
                            p.var(c.id, "friendshipState").text().c_str(), empty_slot_of(p, c.id) >= 0 ? "empty" : "held",
                            barracks_stand(p) ? "stands" : "no");
    }
    return free_the_phoenix(p, h) || witch_off_the_flame(p, h) || burn_the_city(p, h) || befriend(p, h) || room_for_the_barracks(p, h) || retire_barracks(p, h) ||
           room_for_the_hearth(p, h) || arm_the_phoenix(p, h) || treat_the_phoenix(p, h) || cast_flames(p, h) ||
           phoenix_fight(p, h);
}

bool Treat(Player& p, road::Hands& h)
{
    if (!Playing(p) || !soul_linked(p)) return false;
    const double w = p.global("witchCard").real();
    if (!p.exists(w)) return false;
    const double hp = p.var(w, "currentHP").real();
    if (hp > p.var(w, "hp").real() - 2) return false;
    return feed(p, h, "treat the witch", [&] { return p.var(w, "currentHP").real() > hp; });
}

bool BuildsLate(Player& p, const std::string& product)
{
    return Playing(p) && (product == "cPhoenixTreat" || product == "cSoulLink");
}

bool WitchCasts(Player& p, const std::string& blueprint) { return !(Playing(p) && blueprint == "cPhoenixFlameBlueprint"); }

bool Slotted(Player& p, const std::string& key) { return !(Playing(p) && key == "cSoulLink"); }

int SpellRank(Player& p, const std::string& key, int rank)
{
    if (!Playing(p)) return rank;
    // The flames of friendship (a reagent each) win the first faerie city over; the barracks
    // (three crystals and void salts) lets the phoenix burn it down where they are not known.
    if (key == "cTrainingCampPhoenixBlueprint") return std::max(rank, 940);
    if (key == "cFlameOfFriendshipBlueprint" || key == "cFlameOfTradeBlueprint") return std::max(rank, 945);
    // Her late road runs on embers: the hearth that kindles them first (an ember and five
    // crystals), then the soul link (three embers and a mana: from then on a treat of two embers
    // fed to the phoenix heals her too), the phoenix's fireballs (an ember and a mana each) and
    // the treats.
    if (key == "cEmberHearthBlueprint") return std::max(rank, 950);
    if (key == "cSoulLinkBlueprint") return std::max(rank, 935);
    if (key == "cPhoenixFlameBlueprint") return std::max(rank, 930);
    if (key == "cPhoenixTreatBlueprint") return std::max(rank, 920);
    // Until the Second Waypoint's blueprint is learned, what leads to it goes before her late
    // road's spells: the board cannot be widened without it. Seed 3's run took the soul link over
    // the capri pen on day 20 and then bought no spell for fifty days, its road of eight First
    // Waypoints stalled on a full board. Only keys not yet known: a blueprint on the board keeps
    // its building's rank.
    if (!known(p, key) && !known(p, "cSecondWaypointBlueprint") && on_the_way_to_the_second_waypoint(p).count(key))
        return std::max(rank, 936);
    return rank;
}

bool SpellDue(Player& p)
{
    if (!Playing(p) || road::Late(p) || road_keys_open(p).empty()) return false;
    const int price = midroad::SpellPrice(p);
    return price >= 0 && p.count_of("cPotion") >= std::max(1, price);
}

int Wanted(Player& p, const std::string& product)
{
    if (!Playing(p)) return 0;
    if (product == "cPhoenixTreat") return soul_linked(p) ? k_treats_in_store : known(p, "cPhoenixFlameBlueprint") ? 1 : 0;
    if (product != "cFlameOfFriendship") return 0;
    int needed = 0;
    for (const Card& city : hostile_cities(p)) needed = std::max(needed, flames_needed(p, city));
    return std::min(needed, k_flames_at_once);
}

bool Spares(Player& p, const std::string& product, const std::vector<std::string>& inputs)
{
    if (!Playing(p)) return true;
    if (product == "cFlameOfTrade" || product == "cFlameOfWar") return false;
    // Until an ember hearth stands no ember goes into anything else: the finds give one now and
    // then, and one board spent its first two on a treat that lay unfed for forty days while the
    // hearth's blueprint waited from day thirty on with no ember to build it.
    if (product != "cEmberHearth" && std::count(inputs.begin(), inputs.end(), "cEmber") > 0 && p.count_of("cEmberHearth") == 0)
        return false;
    // A treat heals the witch only through the soul link; before it, one is kept for the phoenix,
    // which casts the phoenix flame only with two hit points or more.
    if (product == "cPhoenixTreat") return p.count_of("cPhoenixTreat") < Wanted(p, product);
    // Once the phoenix flame is known her fireballs come from it, and the witch's own blueprint
    // takes no more of the reagents her heals ask for unless they are plenty.
    if (product == "cFireball" && !inputs.empty() && inputs[0] == "cFireballBlueprint" && known(p, "cPhoenixFlameBlueprint"))
        return p.count_of("cReagents") > k_reagents_for_heals;
    if (product == "cFlameOfFriendship") return p.count_of("cFlameOfFriendship") < Wanted(p, product);
    return true;
}

} // namespace bot::phoenix
