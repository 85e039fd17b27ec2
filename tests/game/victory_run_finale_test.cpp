// The end of the victory run: the void herald, the void king with his arms, and the victory
// screen, played the way a player plays them, with the pointer and keys only.
//
// The chained chapters have not reached the late game yet, so the finale starts from a stand-in:
// the save area under tests/game/victory_run/endgame_start/, written by the game itself after a
// test-only setup step (below) loaded the save of the chain's latest chapter (the fifteenth) and
// put down, through the game's own card creation function, the cards the chain is still to earn.
// It stands in only until the chain reaches the end: when the chain's last chapter reaches the
// same cards, its save area takes the stand-in's place and the setup step goes.
#include <gtest/gtest.h>

#include <algorithm>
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

// What the stand-in adds to the latest chapter's board, as stacks of one key each: the Ancient
// Waypoint's materials (its blueprint, two Third Waypoints, a Shield and a Sword), ninety
// fireballs (the spell the sorcerer's school opens) for the bosses and the void's creatures, and
// ten swords and nine shields to make the chaos witch strong enough to raze the void's southern
// hives from their slots (her familiars have no attack to lend) and to outlast their nights.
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

// The test-only setup step: not a chapter of play. It loads the latest chapter's save, lays the
// stand-in's cards down with the game's own create_card (each heap a stack of its own, at a free
// spot near the village), and saves and quits from the pause menu; the save area it leaves must
// match the kept stand-in byte for byte, so the stand-in stays reproducible from the chain.
TEST(VictoryRun, FinaleStandInSetUpFromTheLatestChapter)
{
    auto game = Boot(105, CommittedFiles("victory_run/chapter15"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    p.zoom_out();
    p.careful_grip();
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 300));
    const Card village = p.cards_of("cForestVillage").at(0);
    double near_x = village.x, near_y = village.y - 350;
    for (const Heap& heap : k_stand_in) {
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(near_x, near_y, &x, &y)) << Describe(p.cards());
        double below = -1;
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
    for (const Heap& heap : k_stand_in) EXPECT_GE(Count(p, heap.key), heap.count) << heap.key;
    SaveAndQuit(p);
    if (HasFatalFailure()) return;
    SaveAreaIs(p, "victory_run/endgame_start");
}

namespace {

// A move is made in daylight: a night in progress, or one about to fall within the next hundred
// frames, is waited out first (the night holds play), and the clock is put back to its fast speed
// where a night of the void's left it at the normal one.
void ReadyToPlay(Player& p)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    if (p.count(object::oEndOfDay) == 0 && left < 100 * p.global("daySpeed").real()) {
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 200)) << "the night did not fall";
    }
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 2000))
        << "play stays held; text box " << p.count(object::oTextBox) << ", night " << p.count(object::oEndOfDay);
    if (p.global("daySpeed").real() != p.global("daySpeedFast").real()) SpeedUpTheClock(p);
}

// The slots of a village or city, and a slot of it with nothing in it (-1 when there is none).
std::vector<double> SlotsOf(Player& p, double village)
{
    std::vector<double> out;
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == village) out.push_back(s);
    }
    return out;
}
double FreeSlot(Player& p, double village)
{
    for (double s : SlotsOf(p, village))
        if (p.var(s, "slottedBuildingID").real() == -1) return s;
    return -1;
}

std::vector<double> Enemies(Player& p)
{
    std::vector<double> out;
    for (const Card& c : p.cards())
        if (c.type == "Enemy") out.push_back(c.id);
    return out;
}

// Whether the enemy can be struck now: it stands, has hit points, and takes cards.
bool Standing(Player& p, double enemy)
{
    return p.exists(enemy) && p.var(enemy, "currentHP").real() > 0 && p.var(enemy, "stackable").truthy();
}

// Fireballs thrown at the enemies, one at a time on each: whenever an enemy that can be struck
// has no spell on it, the top fireball of a heap of spells is carried onto it (a heap of its own
// first, so that no heap lying on another card is split). Until every one of them is beaten or
// cannot be struck, at most `frames` frames; whether they all are. Fireballs spend themselves in
// the strike, so the enemy's blow back hurts nobody.
bool Bombard(Player& p, const std::vector<double>& enemies, int frames)
{
    const auto any_standing = [&] {
        for (double e : enemies)
            if (Standing(p, e)) return true;
        return false;
    };
    const int end = p.s().frame() + frames;
    while (p.s().frame() < end && any_standing()) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return false;
        for (double e : enemies) {
            if (!Standing(p, e)) continue;
            const std::vector<Card> all = p.cards();
            double top = -1;
            for (const Card& c : all)
                if (c.id == e) top = c.top;
            // A heap is one of spells when every card of it is a fireball.
            std::map<double, bool> spells_only;
            bool busy = false;
            for (const Card& c : all) {
                if (c.top == top && c.key == "cFireball") busy = true;
                if (c.key != "cFireball") spells_only[c.top] = false;
                else if (!spells_only.count(c.top)) spells_only[c.top] = true;
            }
            if (busy) continue;
            double spell = -1;
            for (const Card& c : all)
                if (c.key == "cFireball" && c.top == c.id && spells_only[c.top] && (spell < 0 || c.state == "stacked"))
                    spell = c.id;
            if (spell < 0) {
                ADD_FAILURE() << "out of fireballs\n" << Describe(all);
                return false;
            }
            const Card target = p.card(e);
            p.carry_to(spell, target.x, target.y);
            p.s().step(2);
        }
        p.s().step(15);
    }
    return !any_standing();
}

// The top card of a stack of the key's cards that is not the target's stack: taken, it comes
// away alone. Fails the test when there is none.
double LooseTop(Player& p, const std::string& key, double target)
{
    const double target_top = p.card(target).top;
    for (const Card& c : p.cards_of(key))
        if (c.top == c.id && c.top != target_top) return c.id;
    ADD_FAILURE() << "no loose " << key;
    return -1;
}

// The card brought into view and the pointer moved off the board (so that no tooltip opens), and
// the frame against its reference.
void Look(Player& p, double card, const std::string& name)
{
    const Card c = p.card(card);
    EXPECT_TRUE(p.into_view(c.x, c.y));
    p.gui_point(5, 5);
    p.s().step(20);
    p.looks_like(name);
}

} // namespace

// The finale: the run of the stand-in save loaded as a player loads it, Play and the slot. The
// Ancient Waypoint is raised from its blueprint (its materials dropped straight onto it, the board
// having no room to set it apart) and stood in the slot the mana extractor leaves, which calls the
// void herald that night; the herald (21 hit points, 4 attack) falls to fireballs the next day
// along with the voidlings that wear the witch down each night, while the chaos witch takes
// swords. The herald's fall opens the south: four void hives, the void lord and his guards. The
// witch, at eleven points of attack, razes the hives from their own slots (her familiars would
// have none to lend) while fireballs burn their brood, and on the first night with no hive in the
// south the void king comes with his two arms (67 hit points together). The arms fall to fireballs
// first, the king can then be struck, and his fall brings the victory screen; Continue closes it
// and the run's rewards appear.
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
    const double witch = p.cards_of("cWitch").at(0).id;
    const double village = p.cards_of("cForestVillage").at(0).id;
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    EXPECT_EQ(Count(p, "cFireball"), 90) << Describe(p.cards());

    // ---- the Ancient Waypoint raised from its blueprint ----
    {
        // The board has no room to set the blueprint apart, so each material is dropped
        // straight onto it where it lies: the top card of a stack of its own, so that one card
        // goes at a time.
        const double blueprint = p.cards_of("cAncientWaypointBlueprint").at(0).id;
        for (const char* m : {"cThirdWaypoint", "cThirdWaypoint", "cShield", "cSword"}) {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            const double one = LooseTop(p, m, blueprint);
            ASSERT_GE(one, 0) << Describe(p.cards());
            ASSERT_TRUE(p.drop_onto(one, blueprint)) << m << "\n" << Describe(p.cards());
        }
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.drop_onto(witch, blueprint)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return Count(p, "cAncientWaypoint") == 1; }, 3000)) << Describe(p.cards());
        p.s().step(60);
    }

    // ---- the waypoint in a village slot: the mana extractor, its mana no longer wanted, makes
    // room for it ----
    const double waypoint = p.cards_of("cAncientWaypoint").at(0).id;
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_EQ(FreeSlot(p, village), -1) << "every slot of the village is taken";
        const double extractor = p.cards_of("cManaExtractor").at(0).id;
        ASSERT_NE(p.var(extractor, "buildingSlotID").real(), -1);
        const Card v = p.card(village);
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(v.x + 600, v.y - 300, &x, &y)) << Describe(p.cards());
        p.carry_to(extractor, x, y);
        p.s().step(30);
        ASSERT_EQ(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor is out of its slot";
        const double slot = FreeSlot(p, village);
        ASSERT_GE(slot, 0);
        p.carry_to(waypoint, p.var(slot, "x").real(), p.var(slot, "y").real());
        p.s().step(30);
        ASSERT_EQ(p.var(waypoint, "buildingSlotID").real(), slot) << Describe(p.cards());
    }
    // The witch spends the rest of the day on the shields.
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(witch, p.cards_of("cShield").at(0).top)) << Describe(p.cards());

    // ---- that night the herald comes; the waypoint falls back to a Third Waypoint ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cVoidHerald") == 1; }, 4000)) << "the herald did not come";
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(p.global("ancientWaypointActivated").truthy());
    EXPECT_FALSE(p.exists(waypoint)) << "the waypoint has called the void";
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    EXPECT_EQ(p.var(herald, "currentHP").real(), 21);
    Look(p, herald, "victory_run_finale_herald");

    // ---- the herald and the voidlings burnt; the witch takes the swords ----
    {
        std::vector<double> targets = {herald};
        for (const Card& v : p.cards_of("cVoidling")) targets.push_back(v.id);
        Bombard(p, {herald}, 10);  // the first fireball
        ASSERT_TRUE(p.until([&] { return p.var(herald, "currentHP").real() < 21; }, 400))
            << "the first fireball did not hurt the herald";
        EXPECT_EQ(p.var(herald, "currentHP").real(), 17) << "a fireball strikes with 4";
        ASSERT_TRUE(Bombard(p, targets, 2000)) << Describe(p.cards());
    }
    EXPECT_EQ(Count(p, "cVoidHerald"), 0) << "the herald is beaten";
    EXPECT_TRUE(p.global("voidHeraldDefeated").truthy());
    EXPECT_TRUE(p.global("achHerald").truthy());
    EXPECT_EQ(Count(p, "cVoidling"), 0);
    const double attack0 = p.var(witch, "attackBonus").real();
    for (int i = 0; i < 10; ++i) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double before = p.var(witch, "attackBonus").real();
        // The witch takes one sword from a heap she lies on and no more: she steps over to the
        // shields (one more armour while she is below her cap) and back.
        ASSERT_FALSE(p.cards_of("cSword").empty());
        if (p.cards_of("cSword").at(0).top == witch && !p.cards_of("cShield").empty()) {
            ASSERT_TRUE(p.drop_onto(witch, p.cards_of("cShield").at(0).top)) << Describe(p.cards());
            p.s().step(5);
        }
        ASSERT_TRUE(p.drop_onto(witch, p.cards_of("cSword").at(0).top)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return p.var(witch, "attackBonus").real() > before; }, 5000))
            << "sword " << i << "\n" << Describe(p.cards());
    }
    EXPECT_EQ(p.var(witch, "attackBonus").real(), attack0 + 10);

    // ---- the south: the witch razes the void's hives from their slots while fireballs burn
    // their brood and the void lord's guards ----
    ASSERT_TRUE(p.until([&] { return p.global("southExpansionsPerformed").real() == 1; }, 6000))
        << "the herald's fall opens the south";
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidHive"), 4) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cVoidBoss"), 1);
    for (int round = 0; round < 24 && !p.cards_of("cVoidHive").empty(); ++round) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        // The hive she stands in first; otherwise the first one left.
        double slot = p.var(witch, "buildingSlotID").real();
        Card hive = p.cards_of("cVoidHive").at(0);
        for (const Card& h : p.cards_of("cVoidHive"))
            if (slot != -1 && p.var(slot, "originVillage").real() == h.id) hive = h;
        if (slot == -1 || p.var(slot, "originVillage").real() != hive.id) {
            slot = FreeSlot(p, hive.id);
            if (slot < 0) {
                // The hive's slots hold its brood: burnt out first.
                std::vector<double> held;
                for (double s : SlotsOf(p, hive.id)) held.push_back(p.var(s, "slottedBuildingID").real());
                Bombard(p, held, 1000);
                slot = FreeSlot(p, hive.id);
            }
            ASSERT_GE(slot, 0) << "no free slot in the hive";
            p.carry_to(witch, p.var(slot, "x").real(), p.var(slot, "y").real());
            p.s().step(10);
            EXPECT_EQ(p.var(witch, "buildingSlotID").real(), slot) << Describe(p.cards());
        }
        Bombard(p, Enemies(p), 300);
        p.until([&] {
            return !p.exists(hive.id) || p.count(object::oEndOfDay) > 0 || p.var(witch, "buildingSlotID").real() != slot;
        }, 1000);
    }
    ASSERT_EQ(Count(p, "cVoidHive"), 0) << "the southern hives stand\n" << Describe(p.cards());

    // ---- what is left of the brood burnt before nightfall; the void king comes that night ----
    Bombard(p, Enemies(p), 900);
    ASSERT_TRUE(p.until([&] { return Count(p, "cVoidKing2") == 1; }, 6000)) << "the void king did not come";
    EXPECT_EQ(p.global("southExpansionsPerformed").real(), 2);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    const double arm1 = p.cards_of("cVoidKing1").at(0).id, king = p.cards_of("cVoidKing2").at(0).id,
                 arm3 = p.cards_of("cVoidKing3").at(0).id;
    EXPECT_EQ(p.var(arm1, "currentHP").real() + p.var(king, "currentHP").real() + p.var(arm3, "currentHP").real(), 67);
    EXPECT_FALSE(p.var(king, "stackable").truthy()) << "the king cannot be struck while an arm can";
    EXPECT_EQ(p.count(object::oGameOver), 0) << "the witch stands";

    // ---- the arms first, then the king ----
    ASSERT_TRUE(Bombard(p, {arm1, arm3}, 2000)) << Describe(p.cards());
    for (double arm : {arm1, arm3}) {
        ASSERT_TRUE(p.exists(arm)) << "a beaten arm stays on the board";
        EXPECT_LE(p.var(arm, "currentHP").real(), 0);
        EXPECT_FALSE(p.var(arm, "stackable").truthy());
    }
    ASSERT_TRUE(p.until([&] { return p.var(king, "stackable").truthy(); }, 30)) << "the king opens once both arms fall";
    Look(p, king, "victory_run_finale_kings");
    EXPECT_EQ(p.var(king, "currentHP").real(), 20);
    Bombard(p, {king}, 10);
    ASSERT_TRUE(p.until([&] { return p.var(king, "currentHP").real() < 20; }, 400)) << "the king takes no harm";
    EXPECT_EQ(p.var(king, "currentHP").real(), 16);
    ASSERT_TRUE(Bombard(p, {king}, 2000)) << Describe(p.cards());
    EXPECT_EQ(p.count(object::oVoidKingDeath), 1) << "the king's fall";
    EXPECT_EQ(p.global("voidKing2ID").real(), -1);
    EXPECT_EQ(Count(p, "cVoidKing1") + Count(p, "cVoidKing2") + Count(p, "cVoidKing3"), 0) << "all three kings go";

    // ---- the victory screen, and Continue ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 1; }, 3000)) << "no victory screen";
    EXPECT_TRUE(p.global("playerPaused").truthy()) << "the victory screen holds play";
    EXPECT_TRUE(p.global("achKing").truthy());
    EXPECT_NE(p.var("oTextBox", "text").text().find("Victory!"), std::string::npos) << p.var("oTextBox", "text").text();
    ASSERT_TRUE(p.until([&] { return p.var("oTextBox", "waitToInteract").real() == 0; }, 400));
    p.looks_like("victory_run_finale_victory");
    const int cores = Count(p, "cVoidCore"), lights = Count(p, "cSilverLight"), packs = Count(p, "cCardPackLighthouse");
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 0; }, 120)) << "Continue did not close it";
    p.s().step(120);
    EXPECT_TRUE(p.global("voidKingDefeated").truthy());
    EXPECT_FALSE(p.global("playerPaused").truthy()) << "play goes on after the victory";
    // The rewards: a void core, two silver lights and the lighthouse's card pack (the chaos witch
    // gets no familiar heal).
    EXPECT_EQ(Count(p, "cVoidCore"), cores + 1) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cSilverLight"), lights + 2);
    EXPECT_EQ(Count(p, "cCardPackLighthouse"), packs + 1);
    EXPECT_EQ(Count(p, "cSuperFamiliarHealBlueprint"), 0);
    EXPECT_EQ(Count(p, "cWitch"), 1);
    ::testing::Test::RecordProperty("frames", p.s().frame());
    ::testing::Test::RecordProperty("fireballs_spent", 90 - Count(p, "cFireball"));
    ::testing::Test::RecordProperty("witch_hp", p.var(witch, "currentHP").to_int());
}
