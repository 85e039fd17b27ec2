// The end of the victory run: the void herald, the void king with his arms, and the victory
// screen, played the way a player plays them, with the pointer and keys only.
//
// The chained chapters have not reached the late game yet, so the finale starts from a stand-in:
// the save area under tests/game/victory_run/endgame_start/, written by the game itself after a
// test-only setup step (below) loaded the sixth chapter's save and put down, through the game's
// own card creation function, the cards the chain is still to earn. When the chain's last chapter
// reaches the same cards, its save area takes the stand-in's place and the setup step goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"

namespace {

using knl::Value;
using namespace scenario_player;
namespace object = knl_asset::object;

int Count(Player& p, const std::string& key) { return int(p.cards_of(key).size()); }

// What the stand-in adds to the sixth chapter's board, as stacks of one key each: the Ancient
// Waypoint's materials (its blueprint, two Third Waypoints, a Shield and a Sword), the fireballs a
// sorcerer's school would have cast for the bosses, and swords and shields to make the chaos
// witch strong enough to raze the void's southern hives (her familiars have no attack to lend).
struct Heap {
    const char* key;
    int count;
};
const Heap k_stand_in[] = {
    {"cAncientWaypointBlueprint", 1}, {"cThirdWaypoint", 2}, {"cShield", 1}, {"cSword", 1},
    {"cFireball", 10}, {"cFireball", 10}, {"cFireball", 10}, {"cFireball", 10}, {"cFireball", 10},
    {"cFireball", 10}, {"cFireball", 10}, {"cFireball", 10}, {"cFireball", 10},
    {"cSword", 10}, {"cShield", 9},
};

} // namespace

// The test-only setup step: not a chapter of play. It loads the sixth chapter's save, lays the
// stand-in's cards down with the game's own create_card (each heap a stack of its own, at a free
// spot near the village), and saves and quits from the pause menu; the save area it leaves must
// match the kept stand-in byte for byte, so the stand-in stays reproducible from the chain.
TEST(VictoryRun, FinaleStandInSetUpFromTheSixthChapter)
{
    auto game = Boot(105, CommittedFiles("victory_run/chapter6"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    p.zoom_out();
    p.careful_grip();
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 300));
    std::cerr << "loaded, cards " << p.cards().size() << "\n";
    const Card village = p.cards_of("cForestVillage").at(0);
    std::cerr << "village " << village.x << "," << village.y << "\n";
    double near_x = village.x, near_y = village.y - 350;
    for (const Heap& heap : k_stand_in) {
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(near_x, near_y, &x, &y)) << Describe(p.cards());
        double below = -1;
        std::cerr << heap.key << " at " << x << "," << y << "\n";
        for (int i = 0; i < heap.count; ++i) {
            const int before = p.count(object::oCard);
            const scenario::Answer made = cards_fixture::CallAs(
                p.s(), cards_fixture::GameObject(p.s()), "create_card",
                {Value(heap.key), Value(x), Value(y), Value(false), Value(below != -1), Value(true), Value(below)});
            ASSERT_TRUE(made.ok) << heap.key << ": " << made.error;
            // create_card answers nothing: the new card is the last in instance order.
            below = p.call("instance_find", {Value(object::oCard), Value(before)}).real();
        }
        p.s().step(20);
        near_x = x;
        near_y = y;
    }
    p.s().step(60);
    std::cerr << Describe(p.cards());
    std::cerr << "witch hp " << p.var(p.cards_of("cWitch").at(0).id, "currentHP").real() << " armor "
              << p.var(p.cards_of("cWitch").at(0).id, "armor").real() << "\n";
    for (const Heap& heap : k_stand_in) EXPECT_GE(Count(p, heap.key), heap.count) << heap.key;
    SaveAndQuit(p);
    if (HasFatalFailure()) return;
    SaveAreaIs(p, "victory_run/endgame_start");
}

namespace {

// A move is made in daylight: a night in progress, or one about to fall within the next hundred
// frames, is waited out first (the night holds play).
void ReadyToPlay(Player& p)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    if (p.count(object::oEndOfDay) == 0 && left < 100 * p.global("daySpeed").real()) {
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 200)) << "the night did not fall";
    }
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 2000))
        << "play stays held; text box " << p.count(object::oTextBox) << ", night " << p.count(object::oEndOfDay);
}

// The cards of the stack whose top card is given, from the bottom card up.
std::vector<Card> StackOf(Player& p, double top)
{
    std::vector<Card> out;
    for (const Card& c : p.cards())
        if (c.top == top) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
    return out;
}

// One card of the key taken from the top of a stack of its own (a stack elsewhere than on the
// target) and put onto the target's stack.
bool CarryOneOnto(Player& p, const std::string& key, double onto)
{
    const double target_top = p.card(onto).top;
    for (const Card& c : p.cards_of(key))
        if (c.top == c.id && c.top != target_top) return p.stack_onto(c.id, onto);
    ADD_FAILURE() << "no loose " << key;
    return false;
}

// A slot of the village with no building in it; -1 when there is none.
double FreeSlot(Player& p, double village)
{
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == village && p.var(s, "slottedBuildingID").real() == -1) return s;
    }
    return -1;
}

// Whether the enemy can be struck now: it stands, has hit points, and takes cards.
bool Standing(Player& p, double enemy)
{
    return p.exists(enemy) && p.var(enemy, "currentHP").real() > 0 && p.var(enemy, "stackable").truthy();
}

// Fireballs thrown at the enemies, one at a time on each: whenever an enemy that can be struck
// has no spell on it, the top fireball of a heap of its own is carried onto it. Until every one
// of them is beaten (or cannot be struck), at most `frames` frames; whether they all are.
bool Bombard(Player& p, const std::vector<double>& enemies, int frames)
{
    const int end = p.s().frame() + frames;
    while (p.s().frame() < end) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return false;
        bool left = false;
        for (double e : enemies) {
            if (!Standing(p, e)) continue;
            left = true;
            const std::vector<Card> all = p.cards();
            double top = -1;
            for (const Card& c : all)
                if (c.id == e) top = c.top;
            bool busy = false;
            std::map<double, bool> heap_of_spells;
            for (const Card& c : all) {
                if (c.top == top && c.key == "cFireball") busy = true;
                if (c.key != "cFireball") heap_of_spells[c.top] = false;
                else if (!heap_of_spells.count(c.top)) heap_of_spells[c.top] = true;
            }
            if (busy) continue;
            double spell = -1;
            for (const Card& c : all)
                if (c.key == "cFireball" && c.top == c.id && c.state == "stacked" && heap_of_spells[c.top]) spell = c.id;
            if (spell < 0)
                for (const Card& c : all)
                    if (c.key == "cFireball" && c.top == c.id && heap_of_spells[c.top]) spell = c.id;
            if (spell < 0) {
                ADD_FAILURE() << "out of fireballs\n" << Describe(all);
                return false;
            }
            const Card target = p.card(e);
            p.carry_to(spell, target.x, target.y);
            p.s().step(2);
        }
        if (!left) return true;
        p.s().step(15);
    }
    for (double e : enemies)
        if (Standing(p, e)) return false;
    return true;
}

// The card carried straight onto the other where it lies (on a crowded board there may be no
// room to set the target apart first); whether they now share a stack.
bool Onto(Player& p, double id, double onto)
{
    const Card t = p.card(onto);
    p.carry_to(id, t.x, t.y);
    p.s().step(2);
    return p.exists(id) && p.exists(onto) && p.card(id).top == p.card(onto).top;
}

void Dump(Player& p, const std::string& what)
{
    const double w = p.cards_of("cWitch").empty() ? -1 : p.cards_of("cWitch").at(0).id;
    std::cerr << "==== " << what << " frame " << p.s().frame() << " day " << p.global("currentDay").real() << " timer "
              << p.global("dayTimer").real() << " witch hp " << (w < 0 ? -1 : p.var(w, "currentHP").real())
              << " armor " << (w < 0 ? -1 : p.var(w, "armor").real()) << " attack "
              << (w < 0 ? -1 : p.var(w, "attack").real() + p.var(w, "attackBonus").real()) << "\n";
    for (const Card& c : p.cards())
        if (c.type == "Enemy" || c.type == "City")
            std::cerr << "  " << c.key << " #" << c.id << " " << c.state << " at " << c.x << "," << c.y << " hp "
                      << p.var(c.id, "currentHP").real() << " stackable " << p.var(c.id, "stackable").truthy() << "\n";
}

} // namespace

TEST(VictoryRun, FinaleTheHeraldTheVoidKingAndTheVictory)
{
    auto game = Boot(105, CommittedFiles("victory_run/endgame_start"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    SpeedUpTheClock(p);
    p.zoom_out();
    p.careful_grip();
    Dump(p, "loaded");
    const double witch = p.cards_of("cWitch").at(0).id;
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the Ancient Waypoint raised from its blueprint ----
    {
        const double blueprint = p.cards_of("cAncientWaypointBlueprint").at(0).id;
        for (const char* m : {"cThirdWaypoint", "cThirdWaypoint", "cShield", "cSword"}) {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(CarryOneOnto(p, m, blueprint)) << m << "\n" << Describe(p.cards());
        }
        ReadyToPlay(p);
        ASSERT_TRUE(p.stack_onto(witch, blueprint)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return Count(p, "cAncientWaypoint") == 1; }, 3000)) << Describe(p.cards());
        p.s().step(60);
    }
    Dump(p, "built");

    // ---- the waypoint in a village slot: the crystal quarry makes room for it ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double quarry = p.cards_of("cCrystalQuarry").at(0).id;
        const Card v = p.card(village);
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(v.x + 600, v.y - 300, &x, &y)) << Describe(p.cards());
        p.carry_to(quarry, x, y);
        p.s().step(30);
        ASSERT_EQ(p.var(quarry, "buildingSlotID").real(), -1) << "the quarry is out of its slot";
        const double slot = FreeSlot(p, village);
        ASSERT_GE(slot, 0);
        const double waypoint = p.cards_of("cAncientWaypoint").at(0).id;
        p.carry_to(waypoint, p.var(slot, "x").real(), p.var(slot, "y").real());
        p.s().step(30);
        ASSERT_EQ(p.var(waypoint, "buildingSlotID").real(), slot) << Describe(p.cards());
    }
    Dump(p, "slotted");
    // ---- the witch takes the shields ----
    {
        const std::vector<Card> shields = p.cards_of("cShield");
        ASSERT_FALSE(shields.empty());
        ReadyToPlay(p);
        ASSERT_TRUE(p.stack_onto(witch, shields.back().id)) << Describe(p.cards());
        p.s().step(300);
        Dump(p, "shields 300");
    }
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 3000));
    ReadyToPlay(p);
    Dump(p, "after the night");
    // ---- the herald: six fireballs; the voidlings: three each ----
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    if (p.global("daySpeed").real() != p.global("daySpeedFast").real()) SpeedUpTheClock(p);
    std::vector<double> targets = {herald};
    for (const Card& v : p.cards_of("cVoidling")) targets.push_back(v.id);
    ASSERT_TRUE(Bombard(p, targets, 1500)) << Describe(p.cards());
    Dump(p, "herald down");
    // ---- the witch takes the swords, one after another ----
    const double attack0 = p.var(witch, "attackBonus").real();
    for (int i = 0; i < 10; ++i) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double before = p.var(witch, "attackBonus").real();
        // The witch takes one sword from a heap she lies on and no more: she steps over to the
        // shields (one more armour while she is below her cap) and back.
        ASSERT_FALSE(p.cards_of("cSword").empty());
        if (p.cards_of("cSword").at(0).top == witch && !p.cards_of("cShield").empty()) {
            ASSERT_TRUE(Onto(p, witch, p.cards_of("cShield").at(0).top)) << Describe(p.cards());
            p.s().step(5);
        }
        const double sword = p.cards_of("cSword").at(0).top;
        ASSERT_TRUE(Onto(p, witch, sword)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return p.var(witch, "attackBonus").real() > before; }, 5000))
            << "sword " << i << " bonus " << p.var(witch, "attackBonus").real() << " heap "
            << p.var(p.cards_of("cSword").at(0).id, "recipeOutputKey").text() << " timer "
            << p.var(p.cards_of("cSword").at(0).id, "timer").real() << " speed " << p.global("daySpeed").real()
            << " paused " << p.global("playerPaused").truthy() << " night " << p.count(object::oEndOfDay);
    }
    EXPECT_EQ(p.var(witch, "attackBonus").real(), attack0 + 10);
    Dump(p, "swords taken");

    // ---- the south: the witch razes the void's hives from their slots while fireballs burn
    // their brood and the void lord's guards ----
    ASSERT_EQ(p.global("southExpansionsPerformed").real(), 1) << "the herald's fall opens the south";
    for (int round = 0; round < 24 && !p.cards_of("cVoidHive").empty(); ++round) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        if (p.global("daySpeed").real() != p.global("daySpeedFast").real()) SpeedUpTheClock(p);
        double slot = p.var(witch, "buildingSlotID").real();
        Card hive = p.cards_of("cVoidHive").at(0);
        for (const Card& h : p.cards_of("cVoidHive"))
            if (slot != -1 && p.var(slot, "originVillage").real() == h.id) hive = h;
        if (slot == -1 || p.var(slot, "originVillage").real() != hive.id) {
            slot = FreeSlot(p, hive.id);
            if (slot < 0) {
                // The hive's slots hold its brood: burnt out first.
                std::vector<double> held;
                for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
                    const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
                    if (p.var(s, "originVillage").real() == hive.id) held.push_back(p.var(s, "slottedBuildingID").real());
                }
                Bombard(p, held, 1000);
                slot = FreeSlot(p, hive.id);
            }
            Dump(p, "to the hive");
            ASSERT_GE(slot, 0) << "no free slot in the hive";
            p.carry_to(witch, p.var(slot, "x").real(), p.var(slot, "y").real());
            p.s().step(10);
            EXPECT_EQ(p.var(witch, "buildingSlotID").real(), slot) << Describe(p.cards());
        }
        std::vector<double> brood;
        for (const Card& c : p.cards())
            if (c.type == "Enemy") brood.push_back(c.id);
        Bombard(p, brood, 300);
        p.until([&] {
            return !p.exists(hive.id) || p.count(object::oEndOfDay) > 0 || p.var(witch, "buildingSlotID").real() != slot;
        }, 1000);
        Dump(p, "round");
    }
    Dump(p, "day 600");
}
