// The player bot's heals beyond the heal spell (heals.h).
#include "tests/game/bot/heals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/expand.h"

namespace bot::heals {

using road::Hands;
using scenario_player::Card;
using scenario_player::Player;

namespace {

constexpr const char* k_fruit = "cGemFruit";
constexpr const char* k_honey = "cNinthHoney";
constexpr const char* k_treat = "cHoneyedTreat";

bool chef(Player& p) { return p.global("currentWitch").text() == "chef"; }

double hp_of(Player& p, double id) { return p.var(id, "currentHP").real(); }

bool daylight_left(Player& p, double frames)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    return left > frames * std::max(1.0, p.global("daySpeed").real());
}

// Whether the card lies alone, still, on no other card.
bool alone(const std::vector<Card>& all, const Card& c)
{
    if (c.state != "placed" || c.top != c.id) return false;
    for (const Card& o : all)
        if (o.id != c.id && o.top == c.top) return false;
    return true;
}

// Whether the card lies in a slot itself: the slot it names names it back.
bool in_a_slot(Player& p, double id)
{
    const double slot = p.var(id, "buildingSlotID").real();
    return slot != -1 && p.exists(slot) && p.var(slot, "slottedBuildingID").real() == id;
}

// The cauldron lying free with nothing on it, or -1.
double free_cauldron(Player& p, const std::vector<Card>& all)
{
    for (const Card& c : all)
        if (c.key == "cCauldron" && alone(all, c) && !in_a_slot(p, c.id)) return c.id;
    return -1;
}

// The witch card that cooks: a familiar lying idle (its blows are spent or not wanted, and the
// witch stays free for her own work), else the witch herself. Never the envoy, which the city's
// slot waits for, nor the phoenix.
double cook(Player& p, Hands& h, const std::vector<Card>& all)
{
    for (const Card& c : all) {
        if (c.type != "Witch" || c.key.rfind("cFamiliar", 0) != 0 || c.key == "cFamiliarEnvoy" || c.key == "cFamiliarPhoenix") continue;
        if (alone(all, c) && !in_a_slot(p, c.id)) return c.id;
    }
    const std::vector<Card> w = p.cards_of("cWitch");
    return !w.empty() && h.witch_free() ? w[0].id : -1;
}

// Whether an enemy that may be fought stands on the board.
bool enemy_stands(Player& p, const std::vector<Card>& all)
{
    for (const Card& c : all)
        if (c.type == "Enemy" && p.var(c.id, "stackable").truthy() && hp_of(p, c.id) > 0) return true;
    return false;
}

// What lies on the card taken off it: the card right above it with the rest of the pile, put
// apart, or, when those cards are all resources of one key, dropped onto a pile of that key
// elsewhere, which asks for no free spot on a crowded board. With an enemy standing and no free
// spot near, three resources or fewer are sold instead: a fireball or a heal is worth more.
bool lift_off(Player& p, Hands& h, const std::vector<Card>& all, const Card& c, bool urgent)
{
    double lift = -1;
    for (const Card& o : all)
        if (o.top == c.top && p.var(o.id, "cardBelow").real() == c.id) lift = o.id;
    if (lift < 0) return false;
    // The cards from `lift` up to the pile's top, followed down from the top.
    std::string above_key;
    bool one_key = true, resources = true;
    int above = 0;
    for (double at = c.top; at != c.id && at >= 0 && p.exists(at); at = p.var(at, "cardBelow").real()) {
        const Card o = p.card(at);
        if (above_key.empty()) above_key = o.key;
        one_key = one_key && o.type == "Resource" && o.key == above_key;
        resources = resources && o.type == "Resource";
        ++above;
    }
    const bool cheap = urgent && resources && above <= 3;
    double onto = -1;
    if (one_key && !above_key.empty())
        for (const Card& t : h.loose(above_key))
            if (t.top != c.top) onto = t.id;
    const std::string what = "unbury " + std::to_string(c.id);
    if (h.resting(what)) return false;
    return h.move(what, [&, lift, onto, cheap] {
        if (onto >= 0) return p.drop_onto(lift, onto);
        if (cheap) {
            const Card l = p.card(lift);
            double x = 0, y = 0;
            p.into_view(l.x, l.y);
            if (!p.free_spot(l.x, l.y, &x, &y)) {
                h.sell(lift);
                return !p.exists(lift);
            }
        }
        return p.put_apart(lift);
    });
}

// A heal's material (a reagent, a silversage, a treat or its ingredients) that a pile of other
// resources came down on, or that came down on such a pile, is taken out of it: the card above it
// is put apart, or the card itself when it lies on top. Buried so, it is no pile of its own, which
// is all a heal takes from: seed 1's celestial witch lay at two to five hit points for a week
// with both her reagents inside a pile of thirty stardrops. While an enemy stands a fireball
// buried in a pile of resources and blueprints is dug out too, down to the pile's top, whence it
// is thrown (the bot's defence): seed 14's chef faced three voidlings on day 110 with all five of
// her fireballs inside piles of stardrops, crystals and potions.
bool unbury(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    const bool enemy = enemy_stands(p, all);
    for (const char* key : {"cReagents", "cSilversage", k_treat, k_honey, k_fruit, "cFireball"}) {
        const bool fire = std::string(key) == "cFireball";
        if (fire && !enemy) continue;
        for (const Card& c : all) {
            if (c.key != key || (c.state != "placed" && c.state != "stacked") || (c.top == c.id && (c.state == "placed" || fire))) continue;
            bool resources = true, pure = true;
            for (const Card& o : all) {
                if (o.top != c.top) continue;
                // A land is a loose card like a resource: seed 16's two silversage lay for six
                // days on five stardrops and a ruins while the witch stood at 3 hit points.
                resources = resources && (o.type == "Resource" || o.type == "Land" || (fire && (o.type == "Blueprint" || o.key == key))) &&
                            (o.state == "placed" || o.state == "stacked");
                pure = pure && o.key == c.key;
            }
            if (!resources || pure) continue;
            if (c.top == c.id) {
                const std::string what = "unbury " + std::to_string(c.id);
                if (h.resting(what)) continue;
                return h.move(what, [&, id = c.id] { return p.put_apart(id); });
            }
            if (lift_off(p, h, all, c, enemy)) return true;
        }
    }
    return false;
}

// A treat eaten: by the witch when she is two hit points or more below her most (a treat heals
// two), else, while more than one lies ready, by a familiar that far below its own most (its
// blows fight for her). Treats come before the heal spell's blueprint: they cost nothing the
// fireballs and the heal spell need.
bool eat(Player& p, Hands& h)
{
    const std::vector<Card> treats = h.loose(k_treat);
    if (treats.empty() || !daylight_left(p, 200)) return false;
    const std::vector<Card> all = p.cards();
    double eater = -1;
    const std::vector<Card> w = p.cards_of("cWitch");
    if (!w.empty() && hp_of(p, w[0].id) <= p.var(w[0].id, "hp").real() - 2) {
        if (!h.witch_free()) return false;
        eater = w[0].id;
    } else if (p.count_of(k_treat) > 1) {
        for (const Card& c : all)
            if (c.type == "Witch" && c.key.rfind("cFamiliar", 0) == 0 && c.key != "cFamiliarPhoenix" && alone(all, c) &&
                !in_a_slot(p, c.id) && hp_of(p, c.id) <= p.var(c.id, "hp").real() - 2)
                eater = c.id;
    }
    if (eater < 0) return false;
    const std::string what = "eat " + std::to_string(treats[0].id);
    if (h.resting(what)) return false;
    return h.move(what, [&, eater, treat = treats[0].id] {
        const double before = hp_of(p, eater);
        if (!p.stack_onto(eater, treat)) return false;
        const bool mended = p.until([&] { return hp_of(p, eater) > before; }, 1500);
        p.s().step(30);
        if (p.exists(eater) && p.card(eater).state == "stacked") road::SetAside(p, h, eater, false);
        return mended;
    });
}

// A treat cooked while fewer than two lie ready: the gem fruit and the ninth honey carried onto
// the free cauldron, then the cook, who stays until the treat is made (a building outside any
// slot is cleared of what lies on it by the bot's tidying, so the cook is not left there).
bool cook_a_treat(Player& p, Hands& h)
{
    if (p.count_of(k_treat) >= 2 || !daylight_left(p, 1200) || h.resting("cook")) return false;
    const std::vector<Card> fruit = h.loose(k_fruit), honey = h.loose(k_honey);
    if (fruit.empty() || honey.empty()) return false;
    const std::vector<Card> all = p.cards();
    const double cauldron = free_cauldron(p, all);
    if (cauldron < 0) return false;
    const double who = cook(p, h, all);
    if (who < 0) return false;
    return h.move("cook", [&, fruit_top = fruit[0].id, honey_top = honey[0].id] {
        const int before = p.count_of(k_treat);
        if (!p.stack_onto(fruit_top, cauldron) || !p.stack_onto(honey_top, cauldron) || !p.stack_onto(who, cauldron)) {
            for (const double id : {who, honey_top, fruit_top})
                if (p.exists(id) && p.card(id).state == "stacked") p.put_apart(id);
            return false;
        }
        const bool made = p.until([&] { return p.count_of(k_treat) > before; }, 2400);
        p.s().step(30);
        if (p.exists(who) && p.card(who).state == "stacked") road::SetAside(p, h, who, false);
        return made;
    });
}

// ---- production switches ----

// Where a card's production switch answers the pointer: the rectangle the card's draw tests the
// pointer against, around the switch above the card's timer bar.
struct Switch {
    double id, x, y, half_w, half_h;
    bool on;
    bool holds(double px, double py) const { return px >= x - half_w && px <= x + half_w && py >= y - half_h && py <= y + half_h; }
};

// The switches on the board: a slotted building's or blueprint's, a village's and the four
// wonders' that work on their own. A card with no switch is put back on by its own draw every
// frame, so only these can be found switched off.
std::vector<Switch> switches(Player& p, const std::vector<Card>& all)
{
    static const char* const k_wonders[] = {"cFatedHourglass3", "cMysticWorkflow3", "cGrandmasterAlchemist3", "cVoidLantern3"};
    const double w = p.sprite_w(knl_asset::sprite::sProductionSwitch), hgt = p.sprite_h(knl_asset::sprite::sProductionSwitch);
    std::vector<Switch> out;
    for (const Card& c : all) {
        const bool wonder = std::find(std::begin(k_wonders), std::end(k_wonders), c.key) != std::end(k_wonders);
        const bool slotted = (c.type == "Building" || c.type == "Blueprint") && p.var(c.id, "buildingSlotID").real() != -1;
        if (c.state != "placed" || (!wonder && !slotted && c.type != "Village") || p.var(c.id, "collapsed").truthy()) continue;
        double x = 0, b = 0;
        SwitchAt(p, c.id, &x, &b);
        out.push_back({c.id, x, b, w * 0.35, hgt * 0.45, p.var(c.id, "productionToggled").truthy()});
    }
    return out;
}

// A building or village whose production was switched off is switched on again with a click on
// its switch. The bot never means to switch one off: a press that takes a card lying over a
// switch's place clicks the switch too. Seed 2's chef lay at three hit points and fell on day 63
// with her terrain recycler stopped so for days, and no reagent for a heal; seed 16's forest
// village, seed 18's recycler and seed 20's barrens village stood switched off the same way.
// The click is made where no other switch answers, so that it turns no other one off.
bool switch_on(Player& p, Hands& h)
{
    const std::vector<Card> all = p.cards();
    bool any_off = false;
    for (const Card& c : all)
        if (c.state == "placed" && (c.type == "Building" || c.type == "Blueprint" || c.type == "Village" || c.key.back() == '3') &&
            !p.var(c.id, "productionToggled").truthy())
            any_off = true;
    if (!any_off) return false;
    const std::vector<Switch> all_switches = switches(p, all);
    for (const Switch& sw : all_switches) {
        const std::string what = "switch on " + std::to_string(sw.id);
        if (sw.on || h.resting(what)) continue;
        double px = sw.x, py = sw.y;
        bool clear = false;
        for (const double fx : {0.0, -0.6, 0.6})
            for (const double fy : {0.0, -0.6, 0.6}) {
                if (clear) break;
                px = sw.x + fx * sw.half_w, py = sw.y + fy * sw.half_h;
                clear = std::none_of(all_switches.begin(), all_switches.end(), [&](const Switch& o) { return o.id != sw.id && o.holds(px, py); });
            }
        if (!clear) continue;
        return h.move(what, [&, id = sw.id, px, py] {
            if (!p.into_view(px, py)) return false;
            p.board_click(px, py);
            p.s().step(2);
            return p.exists(id) && p.var(id, "productionToggled").truthy();
        });
    }
    return false;
}

// The part of the window where the board shows clear of the panels, in window pixels, and its
// middle; what a carry may span within it once the view is centred between its ends, with room
// left for the view's centring to stop a little off the middle.
constexpr double k_view_mid_x = 960, k_view_mid_y = 490;
constexpr double k_reach_x = 1000, k_reach_y = 300;

// Window pixels to a board unit, as the camera shows the board now.
double window_scale(Player& p, double x, double y)
{
    const scenario::WindowPoint a = p.s().board_to_window(x, y), b = p.s().board_to_window(x + 100, y);
    return a.ok && b.ok && b.x > a.x ? (b.x - a.x) / 100 : 0;
}

} // namespace

bool WithinReach(Player& p, double a, double b)
{
    if (!p.exists(a) || !p.exists(b)) return false;
    const Card ca = p.card(a), cb = p.card(b);
    const double s = window_scale(p, ca.x, ca.y);
    return s > 0 && std::abs(ca.x - cb.x) * s <= k_reach_x && std::abs(ca.y - cb.y) * s <= k_reach_y;
}

void CentreOn(Player& p, double x, double y)
{
    bool left = false, right = false, up = false, down = false;
    const auto hold = [&](int key, bool& held, bool want) {
        if (want == held) return;
        if (want) p.s().key_down(key);
        else p.s().key_up(key);
        held = want;
    };
    for (int i = 0; i < 300; ++i) {
        const scenario::WindowPoint wp = p.s().board_to_window(x, y);
        if (!wp.ok) break;
        const bool go_left = wp.x < k_view_mid_x - 120, go_right = wp.x > k_view_mid_x + 120;
        const bool go_up = wp.y < k_view_mid_y - 80, go_down = wp.y > k_view_mid_y + 80;
        hold(knl::vk_left, left, go_left);
        hold(knl::vk_right, right, go_right);
        hold(knl::vk_up, up, go_up);
        hold(knl::vk_down, down, go_down);
        if (!go_left && !go_right && !go_up && !go_down) break;
        p.s().step(1);
    }
    hold(knl::vk_left, left, false);
    hold(knl::vk_right, right, false);
    hold(knl::vk_up, up, false);
    hold(knl::vk_down, down, false);
    p.s().step(2);
}

void CentreBetween(Player& p, double a, double b)
{
    const Card ca = p.card(a), cb = p.card(b);
    if (!p.in_view(ca.x, ca.y) || !p.in_view(cb.x, cb.y)) CentreOn(p, (ca.x + cb.x) * 0.5, (ca.y + cb.y) * 0.5);
}

double ReachBelow(Player& p, const Card& c)
{
    double below = 0;
    for (const Card& o : p.cards())
        if (o.top == c.top && o.y > c.y) below = std::max(below, o.y - c.y);
    return below;
}

bool BringWithinReach(Player& p, double id, double near)
{
    for (int hop = 0; hop < 12; ++hop) {
        if (!p.exists(id) || !p.exists(near)) return false;
        if (WithinReach(p, id, near)) return true;
        const Card c = p.card(id), t = p.card(near);
        const double s = window_scale(p, c.x, c.y);
        if (s <= 0) return false;
        // The furthest point toward the target that one carry reaches, and the free spot nearest
        // it, found with the view centred between the card and that point.
        const double dx = t.x - c.x, dy = t.y - c.y;
        double k = 1;
        if (std::abs(dx) * s > k_reach_x * 0.9) k = std::min(k, k_reach_x * 0.9 / (std::abs(dx) * s));
        if (std::abs(dy) * s > k_reach_y * 0.9) k = std::min(k, k_reach_y * 0.9 / (std::abs(dy) * s));
        const double aim_x = c.x + k * dx, aim_y = c.y + k * dy;
        CentreOn(p, (c.x + aim_x) * 0.5, (c.y + aim_y) * 0.5);
        double x = 0, y = 0;
        if (!p.free_spot(aim_x, aim_y, &x, &y, ReachBelow(p, c))) return false;
        const double before = std::hypot(dx, dy);
        if (std::hypot(t.x - x, t.y - y) >= before - 1) return false;
        p.carry_to(id, x, y);
        p.s().step(10);
        if (!p.exists(id) || std::hypot(p.card(near).x - p.card(id).x, p.card(near).y - p.card(id).y) >= before - 1) return false;
    }
    return WithinReach(p, id, near);
}

void SwitchAt(Player& p, double id, double* x, double* y)
{
    // Above the timer bar, twenty units higher again while the card works at nothing.
    *x = p.var(id, "x").real();
    *y = p.var(id, "timerY").real() - 26 - (p.var(id, "timer").real() <= 0.5 ? 20 : 0);
}

bool Moves(Player& p, road::Hands& h)
{
    if (switch_on(p, h)) return true;
    if (unbury(p, h)) return true;
    return chef(p) && (eat(p, h) || cook_a_treat(p, h));
}

int Reserve(Player& p, const std::string& key)
{
    // Four heals' silversage are kept from the Sell button once the heal can be cast: a reagent
    // may come days after the silversage, and by then a witch who sold it has none. Once the
    // south is open, all of it (as from the herbalists, Bot::harvest_herbalists): its nights take
    // more than the herbalists grow.
    if (key == "cSilversage" && p.global("southExpansionsPerformed").real() >= 1) return 99;
    if (key == "cSilversage" && (p.count_of("cHealBlueprint") > 0 || p.count_of("cHerbalist") > 0)) return 8;
    if (key == "cReagents") return HealsReagents(p);
    if (!chef(p)) return 0;
    if (key == k_treat) return 99;
    if (key == k_fruit || key == k_honey) return 6;
    return 0;
}

namespace {

// Five heals' worth, ten hit points: the trader, whose first slot is always reagents, comes a day
// or two a week, and the lands the terrain recycler turns into them are found by chance.
constexpr int k_heals_reagents = 10;

bool heal_known(Player& p) { return p.count_of("cHealBlueprint") > 0 || road::InBook(p, "cHealBlueprint"); }

} // namespace

int HealsReagents(Player& p) { return !road::Late(p) && heal_known(p) ? k_heals_reagents : 0; }

// The heals' reagents are bought while they are offered, whatever else the day holds, and paid
// from the chests: bought only when a heal lacked its reagent, or by the day's last moves with
// the loose stardrops alone, seed 13's celestial witch met two strikers a night from day 100 with
// no reagent on the board and some 220 stardrops in her chests, bought one purchase on the day the
// trader stood, and fell on day 109; seed 1's, one or two reagents at hand and some 240
// stardrops held, bought a spell page on the trader's day and no reagent.
bool LayInReagents(Player& p, Hands& h)
{
    const int wanted = HealsReagents(p);
    if (wanted == 0 || p.count_of("cReagents") >= wanted || !daylight_left(p, 300)) return false;
    double slot = -1;
    for (const char* kind : {"cTradeHubSlot", "cTraderSlot"})
        for (const Card& c : p.cards_of(kind))
            if (p.var(c.id, "tradeSlotKey").text() == "cReagents") slot = c.id;
    if (slot < 0) return false;
    const int price = p.var(slot, "tradeSlotValue").to_int();
    // No stardrops are kept back from them, as from the late road's (road::BuyWithTheChests): the
    // hub's rare slot may offer the Ancient Waypoint's blueprint for thirty, but it is no use to a
    // witch who falls.
    if (p.count_of("cStardrop") + expand::Stored(p, "cStardrop") < price) return false;
    const std::string what = "lay in cReagents";
    if (h.resting(what)) return false;
    return h.move(what, [&, slot] { return road::BuyWithShift(p, slot, "cReagents"); });
}

bool CauldronWaits(Player& p)
{
    return chef(p) && p.count_of("cCauldron") == 0 && p.count_of(k_fruit) > 0 && p.count_of(k_honey) > 0;
}

int BuildRank(Player& p, const std::string& blueprint, int rank)
{
    return blueprint == "cCauldronBlueprint" && CauldronWaits(p) ? std::max(rank, 958) : rank;
}

bool RaisesAHealsMaker(const std::string& job)
{
    return job == "raise cHerbalist" || job == "raise cTerrainRecycler" || job == "raise cCauldron";
}

bool Unslotted(const std::string& key) { return key == "cCauldron"; }

int LandsKept(Player& p, bool heal_known)
{
    if (!heal_known) return 0;
    // Six: three reagents' worth, what the recycler works through in a day or so; more would
    // only crowd the board.
    return p.count_of("cTerrainRecycler") > 0 || p.count_of("cTerrainRecyclerBlueprint") > 0 ? 6 : 4;
}

bool RecyclerKeepsItsSlot(Player& p)
{
    bool slotted = false;
    const std::vector<Card> all = p.cards();
    for (const Card& c : all) {
        // The buildings the road's room-making takes a slot from before the recycler's.
        const bool idle_first = road::IsIdleBuilding(c.key, false);
        if ((!idle_first && c.key != "cTerrainRecycler") || !in_a_slot(p, c.id)) continue;
        if (idle_first) return false;
        slotted = true;
    }
    if (!slotted) return false;
    // The buildings the road itself waits for in a slot (the herbalist, the capri pen, the gem
    // forge and quarry, the void workshop, the armory, the blacksmith, and the crystal quarry laid
    // aside for one of them) still get theirs; the recycler is the last building the road takes a
    // slot from.
    static const char* const k_road_waits[] = {"cHerbalist", "cCapriPen",  "cGemForge",     "cGemQuarry",
                                               "cVoidWorkshop", "cArmory", "cBlacksmith", "cCrystalQuarry"};
    for (const Card& c : all)
        if (c.type == "Building" && c.state == "placed" && c.top == c.id && p.var(c.id, "buildingSlotID").real() == -1 &&
            std::find(std::begin(k_road_waits), std::end(k_road_waits), c.key) != std::end(k_road_waits))
            return false;
    return true;
}

void Trace(Player& p)
{
    const std::vector<Card> all = p.cards();
    for (const Card& v : all)
        if (v.type == "Village" && p.var(v.id, "frozen").truthy()) std::printf("  heals: %s #%.0f is frozen\n", v.key.c_str(), v.id);
    for (const Card& b : all) {
        if (b.key != "cHerbalist" && b.key != "cTerrainRecycler" && b.key != "cCauldron") continue;
        int on = 0;
        for (const Card& o : all) on += o.top == b.top && o.id != b.id;
        std::printf("  heals: %s #%.0f %s, %d on it, timer %g\n", b.key.c_str(), b.id, in_a_slot(p, b.id) ? "in a slot" : "in no slot", on,
                    p.var(b.id, "timer").real());
    }
}

} // namespace bot::heals
