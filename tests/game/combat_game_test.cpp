// Combat in the game as it ships: kilnary's own data file in the board room, enemies and acting
// cards made from the shipped card table and run by their own step. A witch stacked on an enemy
// finds the enemy's recipe and strikes when it completes; the enemy strikes back, falls, and
// leaves its loot and the run's rewards. Where a rule is the point, the enemy is given its recipe
// directly and run to its due frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/by_hand.h"
#include "tests/game/crafting_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

class Combat : public crafting_fixture::Crafting {
public:
    void SetUp() override
    {
        Crafting::SetUp();
        // The first defeat's heal blueprint is tested on its own; elsewhere it is given already.
        set_global("healingSpellGiven", Value(true));
        set_global("currentWitch", Value("celestial"));
        set_global("settingsMoondropRate", Value(0));
    }
    // An enemy of the key with its health and armour set, and an acting card of the key with its
    // attack set, lying apart (the enemy's recipe is given to it directly).
    Value enemy(const char* k, double x, double hp, double armor = 0)
    {
        const Value e = make(k, x, 2900);
        set(e, "hp", Value(hp));
        set(e, "currentHP", Value(hp));
        set(e, "armor", Value(armor));
        return e;
    }
    Value actor(const char* k, double x, double attack, double hp = 10)
    {
        const Value a = make(k, x, 3700);
        set(a, "attack", Value(attack));
        set(a, "attackBonus", Value(0));
        set(a, "armor", Value(0));
        set(a, "hp", Value(hp));
        set(a, "currentHP", Value(hp));
        return a;
    }
    // One completed fight of the acting card on the enemy, with a loot list the enemy could have.
    void fight(const Value& foe, const Value& acting)
    {
        const bool faerie = text(foe, "key") == "cFaerieFighter";
        complete(foe, faerie ? "loot_faerie_fighter" : "loot_voidling", "enemy", acting);
    }
};

// ---- the whole road ----

TEST_F(Combat, AWitchStackedOnAVoidlingStrikesEachCompletionAndItsFallDropsLootAndTheFirstHealBlueprint)
{
    set_global("healingSpellGiven", Value(false));
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(0));
    const Value voidling = make("cVoidling", 3400, 2900);
    const Value witch = make("cWitch", 3400, 2900, voidling);
    game->step(2);
    ASSERT_EQ(text(voidling, "recipeOutputKey"), "loot_voidling");
    ASSERT_EQ(text(voidling, "recipeOutputType"), "enemy");
    ASSERT_EQ(num(voidling, "recipeWitchID"), witch.real());
    const double hp = num(voidling, "currentHP");
    const double blow = num(witch, "attack") + num(witch, "attackBonus");
    const double witch_hp = num(witch, "currentHP");
    ASSERT_GT(hp, 2 * blow);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const size_t from = game->audio_log().size();
        set(voidling, "timer", Value(0));
        game->step(1);
        EXPECT_EQ(num(voidling, "currentHP"), hp - round * blow) << "one strike per completion";
        EXPECT_EQ(sounds_since(from, sound::sndHit), 1);
        EXPECT_EQ(num(witch, "currentHP"), witch_hp - round * num(voidling, "attack")) << "the counter-strike";
        EXPECT_EQ(num(voidling, "timer"), -1);
        game->step(1);
        ASSERT_EQ(text(voidling, "recipeOutputKey"), "loot_voidling") << "the fight goes on";
    }

    // The last blow: one card of its loot list, no remains, and the run's first heal blueprint.
    set(voidling, "currentHP", Value(blow));
    set(voidling, "timer", Value(0));
    game->step(1);
    EXPECT_FALSE(exists(voidling));
    EXPECT_TRUE(exists(witch));
    EXPECT_EQ(cards_of("cVoidSalts"), 1);
    EXPECT_EQ(cards_of("cBone"), 0);
    EXPECT_EQ(cards_of("cHealBlueprint"), 1);
    EXPECT_TRUE(global("healingSpellGiven").truthy());

    // A second defeat gives no second heal blueprint.
    game->step(30);
    const Value second = make("cVoidling", 4400, 2900);
    const Value witch2 = make("cWitch", 4400, 2900, second);
    game->step(2);
    ASSERT_EQ(text(second, "recipeOutputKey"), "loot_voidling");
    set(second, "currentHP", Value(1));
    set(second, "timer", Value(0));
    game->step(1);
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(witch2));
    EXPECT_EQ(cards_of("cVoidSalts"), 2);
    EXPECT_EQ(cards_of("cHealBlueprint"), 1);
}

// ---- the strike ----

TEST_F(Combat, TheStrikeIsSoakedByArmourDoubledByAMarkAndAnEnvoyRecruitsAFaerieItWouldBeat)
{
    struct Case {
        const char* name;
        const char* foe;
        double hp, armor;
        bool marked;
        const char* acting;
        double attack, bonus, acting_armor;
        double hp_after, armor_after;
        int armour_sounds;
        int recruits;  // familiar faerie fighters made
    };
    const Case cases[] = {
        {"armour 5 against 3", "cVoidling", 12, 5, false, "cWitch", 3, 0, 0, 12, 2, 3, 0},
        {"armour equal to the blow", "cVoidling", 12, 3, false, "cWitch", 3, 0, 0, 12, 0, 3, 0},
        {"armour 1 against 3", "cVoidling", 12, 1, false, "cWitch", 3, 0, 0, 10, 0, 1, 0},
        {"no armour", "cVoidling", 12, 0, false, "cWitch", 3, 0, 0, 9, 0, 0, 0},
        {"a blow of 0 soaks nothing", "cVoidling", 12, 4, false, "cWitch", 0, 0, 0, 12, 4, 0, 0},
        {"marked, by a bramblepelt", "cVoidling", 30, 0, true, "cFamiliarBramblepelt", 2, 1, 2, 20, 0, 0, 0},
        {"envoy, exactly enough", "cFaerieFighter", 3, 1, false, "cFamiliarEnvoy", 4, 0, 0, 0, 1, 0, 1},
        {"envoy, one short", "cFaerieFighter", 4, 1, false, "cFamiliarEnvoy", 4, 0, 0, 1, 0, 1, 0},
    };
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int recruits_before = cards_of("cFamiliarFaerieFighter");
        const int bones_before = cards_of("cBone");
        const Value foe = enemy(c.foe, x, c.hp, c.armor);
        set(foe, "attack", Value(0));
        set(foe, "marked", Value(c.marked));
        const Value acting = actor(c.acting, x, c.attack);
        set(acting, "attackBonus", Value(c.bonus));
        set(acting, "armor", Value(c.acting_armor));
        game->step(1);
        const size_t from = game->audio_log().size();
        fight(foe, acting);
        if (c.hp_after <= 0) {
            EXPECT_FALSE(exists(foe));
            EXPECT_EQ(sounds_since(from, sound::sndHit), 0) << "a recruit is no hit";
            EXPECT_EQ(cards_of("cBone"), bones_before) << "a recruit gives no loot and no remains";
        } else {
            EXPECT_EQ(num(foe, "currentHP"), c.hp_after);
            EXPECT_EQ(num(foe, "armor"), c.armor_after);
            EXPECT_EQ(sounds_since(from, sound::sndArmorHit), c.armour_sounds);
            EXPECT_EQ(sounds_since(from, sound::sndHit), 1);
        }
        EXPECT_EQ(cards_of("cFamiliarFaerieFighter") - recruits_before, c.recruits);
        x += 500;
    }
}

// The strike's soak is handed to the counter-strike: a void bramble strikes back with the armour
// it had before the strike. Without armour the strike keeps the soak already recorded.
TEST_F(Combat, AVoidBrambleStrikesBackWithTheArmourItSoaked)
{
    struct Case {
        const char* name;
        double armor;
        double recorded;  // enemyArmorDamage before the strike
        double acting_hp_after;
    };
    const Case cases[] = {{"armour 3 soaks the whole blow", 3, 0, 20 - (1 + 0 + 3)},
                          {"armour 0 keeps the soak recorded", 0, 5, 20 - (1 + 0 + 5)}};
    double x = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value bramble = enemy("cVoidBramble", x, 40, c.armor);
        set(bramble, "attack", Value(1));
        set(bramble, "attackBonus", Value(0));
        set(bramble, "enemyArmorDamage", Value(c.recorded));
        const Value warrior = actor("cFamiliarWarrior", x, 3, 20);
        game->step(1);
        complete(bramble, "loot_void_bramble", "enemy", warrior);
        EXPECT_EQ(num(warrior, "currentHP"), c.acting_hp_after);
        EXPECT_EQ(num(bramble, "enemyArmorDamage"), 0) << "spent by the counter-strike";
        x += 800;
    }
}

TEST_F(Combat, WithoutAnActingCardNoStrikeIsMadeAndTheLogSaysSo)
{
    const Value foe = enemy("cVoidling", 3000, 12);
    set(foe, "attack", Value(2));
    const Value gone = actor("cFamiliarWarrior", 3000, 5);  // a familiar: the witch gone would end the run
    game->step(1);
    Call(s(), "instance_destroy", {gone});
    game->step(1);

    // An acting card that is gone: neither strike nor counter-strike.
    size_t from = mark();
    size_t sounds = game->audio_log().size();
    complete(foe, "loot_voidling", "enemy", gone);
    EXPECT_EQ(num(foe, "currentHP"), 12);
    EXPECT_EQ(sounds_since(sounds, sound::sndHit), 0);
    EXPECT_EQ(lines_since(from, "without an acting card"), 1);

    // No acting card at all: no strike, and the aftermath's rules run on the enemy itself, which
    // takes its own counter-strike.
    from = mark();
    sounds = game->audio_log().size();
    complete(foe, "loot_voidling", "enemy", Value(-1));
    EXPECT_EQ(sounds_since(sounds, sound::sndHit), 0);
    EXPECT_EQ(lines_since(from, "without an acting card"), 1);
    EXPECT_EQ(num(foe, "currentHP"), 10);
    EXPECT_TRUE(exists(foe));
}

TEST_F(Combat, TheSecondVoidKingShedsMotesButNotForASpellOrWhenBeaten)
{
    const Value king = enemy("cVoidKing2", 3000, 100);
    set(king, "attack", Value(0));
    set_global("voidKing2ID", king);
    set_global("settingsEnemyFrequency", Value(1));
    const Value witch = actor("cFamiliarWarrior", 3000, 1, 50);
    const Value spell = actor("cFireball", 3600, 1, 50);
    game->step(1);
    int motes = 0;
    for (int i = 0; i < 12; ++i) {
        const size_t from = game->audio_log().size();
        fight(king, witch);
        EXPECT_EQ(sounds_since(from, sound::sndHeavyHit), 1) << "a king is hit heavily";
    }
    motes = cards_of("cVoidMote");
    EXPECT_GT(motes, 0) << "60% a strike, twelve strikes";
    EXPECT_LE(motes, 24);
    fight(king, spell);
    EXPECT_EQ(cards_of("cVoidMote"), motes) << "a spell sheds none";
    EXPECT_FALSE(exists(spell)) << "the spell is spent";
}

// ---- defeat and rewards ----

TEST_F(Combat, ABeatenEnemyLeavesItsLootAndRemainsByKind)
{
    struct Case {
        const char* foe;
        const char* loot;
        const char* acting;
        int salts_and_bones;  // loot and remains together, counted as salts plus bones
        int small_slimes;
        const char* prisoner;
    };
    const Case cases[] = {
        {"cVoidling", "loot_voidling", "cWitch", 1, 0, nullptr},
        {"cVoidOgre", "loot_voidling", "cWitch", 2, 0, nullptr},
        {"cVoidSlime", "loot_voidling", "cWitch", 0, 2, nullptr},
        {"cVoidBomb", "loot_voidling", "cShackle", 0, 0, "cShackledVoid"},
        {"cFaerieFighter", "loot_faerie_fighter", "cShackle", 0, 0, "cShackledFaerie"},
    };
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foe);
        const int before = cards_of("cVoidSalts") + cards_of("cBone");
        const int slimes = cards_of("cVoidSmallSlime");
        const int prisoners = c.prisoner ? cards_of(c.prisoner) : 0;
        const Value foe = enemy(c.foe, x, 1);
        set(foe, "attack", Value(0));
        const Value acting = actor(c.acting, x, 3);
        game->step(1);
        complete(foe, c.loot, "enemy", acting);
        EXPECT_FALSE(exists(foe));
        EXPECT_EQ(cards_of("cVoidSalts") + cards_of("cBone") - before, c.salts_and_bones);
        EXPECT_EQ(cards_of("cVoidSmallSlime") - slimes, c.small_slimes);
        if (c.prisoner) { EXPECT_EQ(cards_of(c.prisoner) - prisoners, 1); }
        x += 500;
    }
    EXPECT_EQ(cards_of("cHealBlueprint"), 0);
}

TEST_F(Combat, AHazeOrAShackleWithholdsTheRewardsButBossesAlwaysGiveThem)
{
    struct Case {
        const char* name;
        const char* foe;
        const char* loot;
        const char* acting;
        bool haze;
        const char* gives;  // a card the defeat makes, or null
        int given;
        const char* withheld;  // a card it does not make, or null
    };
    const Case cases[] = {
        {"an ogre in a haze", "cVoidOgre", "loot_voidling", "cFamiliarWarrior", true, nullptr, 0, "cVoidSalts"},
        {"a colossus in a haze", "cVoidColossus", "loot_void_colossus", "cFamiliarWarrior", true, "cSilverLight", 1,
         nullptr},
        {"a warlord shackled", "cFaerieWarlord", "loot_faerie_warlord", "cShackle", false, "cMultiGlem", 1, nullptr},
        {"a champion recruited", "cFaerieChampion", "loot_faerie_fighter", "cFamiliarEnvoy", false,
         "cFamiliarFaerieChampion", 1, "cBone"},
    };
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int given = c.gives ? cards_of(c.gives) : 0;
        const int withheld = c.withheld ? cards_of(c.withheld) : 0;
        const Value foe = enemy(c.foe, x, 1);
        set(foe, "attack", Value(0));
        const Value acting = actor(c.acting, x, 3);
        if (c.haze) {
            const Value haze = cards_fixture::MakeInstance(s(), object::oHaze, x, 2900);
            set(haze, "origin", foe);
        }
        game->step(1);
        complete(foe, c.loot, "enemy", acting);
        EXPECT_FALSE(exists(foe));
        if (c.gives) { EXPECT_EQ(cards_of(c.gives) - given, c.given); }
        if (c.withheld) { EXPECT_EQ(cards_of(c.withheld) - withheld, 0); }
        x += 700;
    }
    EXPECT_EQ(cards_of("cShackledFaerie"), 1) << "the shackle's prisoner";
    EXPECT_EQ(cards_of("cAncientWaypointBlueprint"), 1) << "the colossus's first blueprint";
    EXPECT_TRUE(global("ancientWaypointSpellGiven").truthy());

    // Once the waypoint is known, a colossus teaches the witch's mark; once that is known too,
    // nothing.
    const Value known = Call(s(), "variable_instance_get", {cards_fixture::GameObject(s()), Value("known_blueprints")});
    Call(s(), "ds_list_add", {known, Value("cAncientWaypointBlueprint")});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Value colossus = enemy("cVoidColossus", x, 1);
        set(colossus, "attack", Value(0));
        const Value warrior = actor("cFamiliarWarrior", x, 3);
        game->step(1);
        complete(colossus, "loot_void_colossus", "enemy", warrior);
        EXPECT_EQ(cards_of("cWitchsMarkBlueprint"), 1);
        Call(s(), "ds_list_add", {known, Value("cWitchsMarkBlueprint")});
        x += 700;
    }
    EXPECT_EQ(cards_of("cAncientWaypointBlueprint"), 1);
}

TEST_F(Combat, TheChaosWitchsLuckySkullsFollowTheirFormula)
{
    struct Case {
        double n;
        int64_t sure;
        double chance;
    };
    const Case cases[] = {{1, 0, 20}, {4, 0, 80}, {5, 1, 0}, {6, 1, 20}, {50, 9, 0}, {100, 17, 0}, {7.9, 1, 58}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const crafting::LuckySkulls lucky = crafting::lucky_skulls(c.n);
        EXPECT_EQ(lucky.sure, c.sure);
        EXPECT_NEAR(lucky.chance, c.chance, 1e-9);
    }

    // In the game: the defeat's own skull and the sure lucky one.
    set_global("currentWitch", Value("chaos"));
    set_global("chaosLuckySkullCount", Value(5));
    const Value foe = enemy("cVoidling", 3000, 1);
    set(foe, "attack", Value(0));
    // Under the chaos witch only the witch card keeps an attack of her own.
    const Value witch = actor("cWitch", 3000, 3);
    set_global("witchCard", witch);
    game->step(1);
    fight(foe, witch);
    EXPECT_FALSE(exists(foe));
    EXPECT_EQ(cards_of("cChaosSkull"), 2);
}

TEST_F(Combat, ThePhoenixWitchsEngulfingFlameSometimesLeavesAFireball)
{
    set_global("currentWitch", Value("phoenix"));
    const Value flame = make("cForest", 1600, 1600);
    struct Case {
        const char* name;
        Value flame;
        int least, most;
    };
    const Case cases[] = {{"without the flame", Value(-1), 0, 0}, {"with the flame", flame, 1, 9}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_global("phoenixEngulfingFlameID", c.flame);
        const int before = cards_of("cFireball");
        for (int i = 0; i < 10; ++i) {
            const Value foe = enemy("cVoidling", x, 1);
            set(foe, "attack", Value(0));
            const Value warrior = actor("cFamiliarWarrior", x, 3);
            game->step(1);
            fight(foe, warrior);
            x += 250;
        }
        const int made = cards_of("cFireball") - before;
        EXPECT_GE(made, c.least);
        EXPECT_LE(made, c.most) << "35% a defeat";
    }
}

TEST_F(Combat, TheHeraldScattersWarningsAndTheVoidLanternDoublesTheDrop)
{
    set_global("achHerald", Value(false));
    const Value herald = enemy("cVoidHerald", 3000, 1);
    set(herald, "attack", Value(0));
    const Value familiar = actor("cFamiliarWarrior", 3000, 3);
    game->step(1);
    complete(herald, "loot_void_boss", "enemy", familiar);
    EXPECT_FALSE(exists(herald));
    EXPECT_EQ(cards_of("cVoidCore"), 1);
    EXPECT_EQ(cards_of("cVoidSalts"), 5);
    EXPECT_EQ(cards_of("cVoidWarning"), 30) << "the board has room for all thirty";
    EXPECT_TRUE(global("achHerald").truthy());

    // Where the markers frame no playable space, the scattering gives up after its tries.
    const Value top_left = Call(s(), "instance_find", {Value(object::oMapMarkerTopLeft), Value(0)});
    const Value bottom_right = Call(s(), "instance_find", {Value(object::oMapMarkerBottomRight), Value(0)});
    const double saved[4] = {num(top_left, "x"), num(top_left, "y"), num(bottom_right, "x"), num(bottom_right, "y")};
    for (const Value& m : {top_left, bottom_right}) {
        set(m, "x", Value(-90000));
        set(m, "y", Value(-90000));
    }
    const Value second = enemy("cVoidHerald", 3600, 1);
    set(second, "attack", Value(0));
    const Value again = actor("cFamiliarWarrior", 3600, 3);
    game->step(1);
    complete(second, "loot_void_boss", "enemy", again);
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(cards_of("cVoidWarning"), 30) << "none placed outside the board";
    EXPECT_EQ(cards_of("cVoidSalts"), 10);
    set(top_left, "x", Value(saved[0]));
    set(top_left, "y", Value(saved[1]));
    set(bottom_right, "x", Value(saved[2]));
    set(bottom_right, "y", Value(saved[3]));

    // The third lantern, producing, doubles loot and remains.
    const Value lantern = make("cVoidLantern3", 2000, 2000);
    set_global("wonderVoidLantern3", lantern);
    set(lantern, "productionToggled", Value(true));
    const Value ogre = enemy("cVoidOgre", 4000, 1);
    set(ogre, "attack", Value(0));
    const Value warrior = actor("cFamiliarWarrior", 4000, 3);
    game->step(1);
    ASSERT_TRUE(Call(s(), "wonder_owned_check", {Value("cVoidLantern3")}).truthy());
    const int salts_and_bones = cards_of("cVoidSalts") + cards_of("cBone");
    complete(ogre, "loot_voidling", "enemy", warrior);
    EXPECT_EQ(cards_of("cVoidSalts") + cards_of("cBone") - salts_and_bones, 4);
}

TEST_F(Combat, VoidKingsShowTheirDefeatAndTheSecondOneEndsAllThree)
{
    const Value k1 = enemy("cVoidKing1", 2400, 1);
    const Value k2 = enemy("cVoidKing2", 3400, 1);
    const Value k3 = enemy("cVoidKing3", 4400, 1);
    for (const Value& k : {k1, k2, k3}) set(k, "attack", Value(0));
    set_global("voidKing1ID", k1);
    set_global("voidKing2ID", k2);
    set_global("voidKing3ID", k3);
    const Value warrior = actor("cFamiliarWarrior", 2400, 3, 50);
    game->step(1);

    complete(k1, "loot_void_colossus", "enemy", warrior);
    ASSERT_TRUE(exists(k1)) << "the first king stays with its defeated art";
    EXPECT_EQ(num(k1, "sprite"), knl_asset::sprite::sVoidKing1Defeated);
    EXPECT_FALSE(var(k1, "stackable").truthy());
    EXPECT_EQ(count(object::oVoidKingDeath), 0);

    complete(k2, "loot_void_boss", "enemy", warrior);
    EXPECT_EQ(count(object::oVoidKingDeath), 1);
    for (const Value& k : {k1, k2, k3}) EXPECT_FALSE(exists(k));
    for (const char* g : {"voidKing1ID", "voidKing2ID", "voidKing3ID"}) EXPECT_EQ(global(g).real(), -1) << g;
    const Value camera = Call(s(), "instance_find", {Value(object::oCamera), Value(0)});
    EXPECT_EQ(num(camera, "camDistTarget"), -400);
}

// ---- the aftermath on the acting card ----

TEST_F(Combat, TheEnemyStrikesBackThroughArmourAndStatusesPassBetweenThem)
{
    // The witch card, armour 2, struck back for 5.
    const Value foe = enemy("cVoidling", 3000, 40);
    set(foe, "attack", Value(5));
    const Value witch = actor("cWitch", 3000, 1, 10);
    set(witch, "armor", Value(2));
    set_global("witchCard", witch);
    set_global("witchArmorDamaged", Value(false));
    game->step(1);
    size_t from = game->audio_log().size();
    const int sparks_before = count(object::oHitSparkHeart);
    fight(foe, witch);
    EXPECT_EQ(num(witch, "armor"), 0);
    EXPECT_EQ(num(witch, "currentHP"), 7);
    EXPECT_EQ(sounds_since(from, sound::sndArmorHit), 2);
    // The report is read and cleared by the display in the same frame: a ring of ten sparks for
    // each of the three hearts lost and one for the armour.
    EXPECT_EQ(global("witchHPPrevious").real(), 10);
    EXPECT_EQ(count(object::oHitSparkHeart) - sparks_before, 40);
    const Value alert = Call(s(), "instance_find", {Value(object::oAlert), Value(0)});
    EXPECT_NEAR(num(alert, "image_alpha"), 0.85, 0.036);

    // A frozen enemy costs armour but no health, and thaws unless the blow was a weaken, mark or
    // freeze spell.
    struct Thaw {
        const char* acting;
        bool stays_frozen;
    };
    const Thaw thaws[] = {{"cFamiliarWarrior", false}, {"cWeaken", true}, {"cWitchsMark", true}, {"cFreeze", true}};
    double x = 2000;
    for (const Thaw& t : thaws) {
        SCOPED_TRACE(t.acting);
        const Value cold = enemy("cVoidling", x, 40);
        set(cold, "attack", Value(3));
        set(cold, "frozen", Value(true));
        const Value acting = actor(t.acting, x, 1, 10);
        set(acting, "armor", Value(1));
        game->step(1);
        fight(cold, acting);
        EXPECT_EQ(var(cold, "frozen").truthy(), t.stays_frozen);
        if (exists(acting)) {
            EXPECT_EQ(num(acting, "armor"), 0);
            EXPECT_EQ(num(acting, "currentHP"), 10) << "no health lost to a frozen enemy";
        }
        x += 500;
    }

    // A weakening and a mark are laid by their spells and spent by the next completion.
    const Value target = enemy("cVoidling", 4500, 40);
    set(target, "attack", Value(2));
    const Value weaken = actor("cWeaken", 4500, 0);
    game->step(1);
    fight(target, weaken);
    EXPECT_EQ(num(target, "weakened"), 1);
    EXPECT_FALSE(exists(weaken)) << "a spell is spent";
    const Value mark_spell = actor("cWitchsMark", 4500, 0);
    game->step(1);
    fight(target, mark_spell);
    EXPECT_TRUE(var(target, "marked").truthy());
    EXPECT_EQ(num(target, "weakened"), 1) << "a mark leaves the weakness";
    const Value warrior = actor("cFamiliarWarrior", 4500, 3, 20);
    game->step(1);
    fight(target, warrior);
    EXPECT_EQ(num(target, "currentHP"), 40 - 6 - 0) << "the marked enemy took double";
    EXPECT_EQ(num(warrior, "currentHP"), 20 - 1) << "the weakened enemy struck for one less";
    EXPECT_FALSE(var(target, "marked").truthy());
    EXPECT_EQ(num(target, "weakened"), 0);
}

TEST_F(Combat, EnemiesLayFrostWeaknessAndMarksOnTheirAttackersForOneCounterStrike)
{
    // The icicle freezes its attacker and throws it off.
    const Value icicle = enemy("cVoidIcicle", 2000, 40);
    set(icicle, "attack", Value(0));
    const Value thrown = make("cFamiliarWarrior", 2000, 2900, icicle);
    set(thrown, "currentHP", Value(10));
    game->step(1);
    complete(icicle, "loot_void_icicle", "enemy", thrown);
    EXPECT_TRUE(var(thrown, "frozen").truthy());
    EXPECT_EQ(text(thrown, "state"), "jump");
    EXPECT_EQ(num(thrown, "cardBelow"), -4);
    EXPECT_EQ(num(thrown, "cardTop"), thrown.real());

    // The herald weakens and the first void king marks the card that struck it; the next
    // counter-strike of any other enemy clears both.
    const Value herald = enemy("cVoidHerald", 3000, 40);
    const Value king = enemy("cVoidKing1", 3800, 40);
    const Value voidling = enemy("cVoidling", 4600, 40);
    for (const Value& e : {herald, king, voidling}) set(e, "attack", Value(0));
    set_global("voidKing1ID", king);
    const Value warrior = actor("cFamiliarWarrior", 3000, 1, 20);
    game->step(1);
    fight(herald, warrior);
    EXPECT_EQ(num(warrior, "weakened"), 1);
    fight(king, warrior);
    EXPECT_TRUE(var(warrior, "marked").truthy());
    EXPECT_EQ(num(warrior, "weakened"), 0);
    fight(voidling, warrior);
    EXPECT_FALSE(var(warrior, "marked").truthy());

    // A freeze spell freezes even the enemy it beats; a frostweaver only one that survives. The
    // third void king stays on the board beaten, so its frost can be read.
    struct Freeze {
        const char* acting;
        double hp;
        bool frozen;
    };
    const Freeze freezes[] = {
        {"cFreeze", 1, true}, {"cFamiliarFrostweaver", 1, false}, {"cFamiliarFrostweaver", 40, true}};
    double x = 2000;
    for (const Freeze& c : freezes) {
        SCOPED_TRACE(std::string(c.acting) + " on " + std::to_string(c.hp));
        set_global("achFreeze", Value(false));
        const Value target = enemy("cVoidKing3", x, c.hp);
        set(target, "attack", Value(0));
        set_global("voidKing3ID", target);
        const Value acting = actor(c.acting, x, 2, 20);
        game->step(1);
        complete(target, "loot_void_colossus", "enemy", acting);
        ASSERT_TRUE(exists(target));
        EXPECT_EQ(var(target, "frozen").truthy(), c.frozen);
        EXPECT_EQ(global("achFreeze").truthy(), c.frozen);
        x += 700;
    }
}

TEST_F(Combat, ASpentActingCardLeavesTheBoard)
{
    struct Case {
        const char* name;
        const char* output;
        const char* kind;
        const char* acting;  // null: no acting card
        bool witch_card;     // the acting card is the witch card
        bool acting_gone, holder_gone;
    };
    const Case cases[] = {
        {"a familiar made into a bramblepelt", "cFamiliarBramblepelt", "standard", "cFamiliarWarrior", false, true,
         false},
        {"a familiar trained in a building", "cFamiliarScout", "building", "cFamiliarWarrior", false, true, false},
        {"the witch card in that building", "cFamiliarScout", "building", "cWitch", true, false, false},
        {"return orders", "return orders", "standard", "cWitch", false, true, false},
        {"return orders without an acting card", "return orders", "standard", nullptr, false, false, true},
        {"an ordinary output", "cBone", "standard", "cFamiliarWarrior", false, false, false},
    };
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value holder = make("cForest", x, 2900);
        Value acting = Value(-1);
        if (c.acting) {
            acting = actor(c.acting, x, 1);
            if (c.witch_card) set_global("witchCard", acting);
        }
        game->step(1);
        complete(holder, c.output, c.kind, acting);
        if (c.acting) { EXPECT_EQ(exists(acting), !c.acting_gone); }
        EXPECT_EQ(exists(holder), !c.holder_gone);
        if (c.witch_card) set_global("witchCard", Value(-4));
        x += 600;
    }
}

TEST_F(Combat, AChaosWitchCraftingAFireballBurnsOnEachFlameBlueprint)
{
    struct Case {
        const char* witch;
        int blueprints;
        double hp_after;
    };
    const Case cases[] = {{"chaos", 2, 8}, {"phoenix", 1, 9}, {"celestial", 2, 10}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.witch);
        set_global("currentWitch", Value(c.witch));
        const Value holder = make("cForest", x, 2900);
        Value top = holder;
        for (int i = 0; i < c.blueprints; ++i) top = make("cFlamebloodBlueprint", x, 2900, top);
        const Value witch = make("cWitch", x, 2900, top);
        set_global("witchCard", witch);
        set(witch, "hp", Value(10));
        set(witch, "currentHP", Value(10));
        game->step(2);
        complete(holder, "cFireball", "standard", witch);
        EXPECT_EQ(num(witch, "currentHP"), c.hp_after);
        x += 800;
    }
}

TEST_F(Combat, AFamiliarBeatenInTheCounterStrikeGoesAndTheHeraldLeavesTwoMotes)
{
    struct Case {
        const char* foe;
        int motes;
    };
    const Case cases[] = {{"cVoidling", 0}, {"cVoidHerald", 2}};
    double x = 2500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foe);
        const int motes = cards_of("cVoidMote");
        const int corpses = cards_of("cCorpse");
        const Value foe = enemy(c.foe, x, 40);
        set(foe, "attack", Value(4));
        const Value familiar = actor("cFamiliarWarrior", x, 1, 3);
        game->step(1);
        fight(foe, familiar);
        EXPECT_FALSE(exists(familiar));
        EXPECT_EQ(cards_of("cVoidMote") - motes, c.motes);
        EXPECT_EQ(cards_of("cCorpse") - corpses, 1) << "a dead familiar leaves its corpse";
        x += 800;
    }
}

// ---- cities ----

class Cities : public Combat {
public:
    // A city of the key with its friendship set, and a card of the key in one of its slots.
    struct Worked {
        Value city, card;
    };
    Worked worked(const char* city_key, double friendship, const char* card_key, double x)
    {
        Worked w;
        w.city = make(city_key, x, 2400);
        // A new city calls its first fighters at once; they come before the card takes its slot.
        game->step(2);
        set(w.city, "citySpawnEnemy", Value(false));
        set(w.city, "friendship", Value(friendship));
        w.card = make(card_key, x, 3000);
        slot_of(w.city, x, 3000, w.card);
        return w;
    }
    // A first city of the faerie, neutral and with its slot free (made while the run is
    // peaceful, it calls no fighters into it), in the view where the pointer reaches that slot.
    Value raided_city(double x, double friendship = 0.5)
    {
        const Value peaceful = global("peacefulMode");
        set_global("peacefulMode", Value(true));
        const Value city = make("cFaerieCity0", x, 2450);
        game->step(2);
        set(city, "friendship", Value(friendship));
        game->step(2);
        set_global("peacefulMode", peaceful);
        EXPECT_EQ(num(by_hand::SlotsOf(*this, city).front(), "slottedBuildingID"), -1);
        return city;
    }
    // Whether the city has fallen below the health.
    std::function<bool()> struck_city(const Value& city, double hp)
    {
        return [this, city, hp] { return num(city, "currentHP") < hp; };
    }
};

TEST_F(Cities, AMerchantInACitySlotFindsItsTradeAndCompletesIt)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(0));
    const Worked w = worked("cFaerieCity1", 0.5, "cFamiliarMerchant", 3000);
    game->step(2);
    ASSERT_EQ(text(w.card, "recipeOutputKey"), "cRockGlem");
    ASSERT_EQ(text(w.card, "recipeOutputType"), "city");
    set(w.card, "timer", Value(0));
    game->step(1);
    EXPECT_EQ(cards_of("cRockGlem"), 1);
    EXPECT_NEAR(num(w.city, "friendship"), 0.52, 1e-9);
    EXPECT_TRUE(exists(w.card)) << "the merchant stays at work";
    EXPECT_NE(num(w.card, "buildingSlotID"), -1);
}

// The player's own road: a warrior and a flame of war carried into the slots of two cities by the
// pointer, each raid started by the city row it finds and run at the fast speed to its end.
TEST_F(Cities, AnAttackSoursTheCityAndCallsItsFightersOnce)
{
    set_global("peacefulMode", Value(false));
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", global("daySpeedFast"));
    const double speed = global("daySpeed").real();
    const Value city = raided_city(3400);
    const Value warrior = make("cFamiliarWarrior", 4300, 3100);
    set(warrior, "attack", Value(2));
    game->step(1);
    by_hand::DragInto(*this, warrior, by_hand::SlotsOf(*this, city).front());
    game->step(2);
    ASSERT_EQ(num(warrior, "buildingSlotID"), by_hand::SlotsOf(*this, city).front().real());
    ASSERT_EQ(var(warrior, "recipeOutputKey"), Value("cMoondrop")) << "the warrior's raid row, found by itself";
    ASSERT_GT(num(warrior, "timer"), 0) << "and started";
    const double hp = num(city, "currentHP");
    const size_t from = game->audio_log().size();
    const int fighters = cards_of("cFaerieFighter");
    ASSERT_TRUE(by_hand::RunUntil(*this, struck_city(city, hp), int(num(warrior, "timerStart") / speed) + 60));
    EXPECT_NEAR(num(city, "friendship"), 0.04, 1e-9);
    // The city's slot answers the call in the same frame with its fighters.
    const int called = cards_of("cFaerieFighter") - fighters;
    EXPECT_GT(called, 0);
    EXPECT_EQ(num(city, "currentHP"), hp - 2);
    EXPECT_EQ(sounds_since(from, sound::sndHeavyHit), 1);
    EXPECT_EQ(cards_of("cMoondrop"), 0) << "the raid row yields no moondrop";
    game->step(1);
    EXPECT_EQ(text(city, "friendshipState"), "Hostile");
    ASSERT_TRUE(exists(warrior)) << "a familiar working a city stays";
    // The fighters it called take the slot and put it out on the board. Carried into the slot of
    // a city already hostile, it raids again: that city has no friendship left to lose and calls
    // no fighters.
    ASSERT_TRUE(by_hand::RunUntil(*this, [&] { return text(warrior, "state") == "placed"; }, 120));
    const Value hostile = raided_city(4150, 0.1);
    EXPECT_EQ(text(hostile, "friendshipState"), "Hostile");
    const int before = cards_of("cFaerieFighter");
    by_hand::DragInto(*this, warrior, by_hand::SlotsOf(*this, hostile).front());
    game->step(2);
    ASSERT_GT(num(warrior, "timer"), 0);
    const double hostile_hp = num(hostile, "currentHP");
    ASSERT_TRUE(by_hand::RunUntil(*this, struck_city(hostile, hostile_hp), int(num(warrior, "timerStart") / speed) + 60));
    EXPECT_EQ(num(hostile, "currentHP"), hostile_hp - 2);
    EXPECT_EQ(num(hostile, "friendship"), 0);
    EXPECT_FALSE(var(hostile, "citySpawnEnemy").truthy());
    game->step(2);
    EXPECT_EQ(cards_of("cFaerieFighter"), before) << "no call";

    // A flame of war does exactly 1, whatever its attack.
    const Value other = raided_city(4750);
    const Value flame = make("cFlameOfWar", 4300, 3150);
    set(flame, "attack", Value(9));
    game->step(1);
    by_hand::DragInto(*this, flame, by_hand::SlotsOf(*this, other).front());
    game->step(2);
    ASSERT_EQ(var(flame, "recipeOutputKey"), Value("flame war"));
    ASSERT_GT(num(flame, "timer"), 0);
    const double war_hp = num(other, "currentHP");
    ASSERT_TRUE(by_hand::RunUntil(*this, struck_city(other, war_hp), int(num(flame, "timerStart") / speed) + 60));
    EXPECT_EQ(num(other, "currentHP"), war_hp - 1);
}

TEST_F(Cities, FriendlyActionsRaiseFriendshipByTheirTable)
{
    struct Case {
        const char* name;
        const char* city;
        const char* card;
        double before, after;
    };
    const Case cases[] = {
        {"envoy, hostile city", "cFaerieCity0", "cFamiliarEnvoy", 0.1, 0.124},
        {"envoy, neutral city", "cFaerieCity0", "cFamiliarEnvoy", 0.5, 0.54},
        {"envoy, never above 1", "cFaerieCity0", "cFamiliarEnvoy", 0.99, 1},
        {"envoy, the ancient empire", "cAncientEmpire", "cFamiliarEnvoy", 0.5, 0.503},
        {"merchant", "cFaerieCity0", "cFamiliarMerchant", 0.5, 0.52},
        {"request for support", "cFaerieCity0", "cRequestFaerieSupport", 0.5, 0.12},
        {"request, never below 0", "cFaerieCity0", "cRequestFaerieSupport", 0.2, 0},
        {"any other card", "cFaerieCity0", "cSilversage", 0.5, 0.51},
    };
    double x = 1600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Worked w = worked(c.city, c.before, c.card, x);
        game->step(2);
        set(w.city, "friendship", Value(c.before));
        complete(w.card, "cMoondrop", "city", Value(-1));
        EXPECT_NEAR(num(w.city, "friendship"), c.after, 1e-9);
        set(w.city, "friendship", Value(0.5));
        x += 700;
    }
}

TEST_F(Cities, FriendshipFallsIntoBandsEveryFrame)
{
    struct Case {
        double friendship;
        const char* state;
        double color;
        bool healed;
    };
    const Case cases[] = {{0.15, "Hostile", 4667864, false},
                          {0.16, "Neutral", 16777215, true},
                          {0.8, "Neutral", 16777215, true},
                          {0.81, "Friendly", 16777215, true}};
    const Value city = make("cFaerieCity0", 3000, 2400);
    game->step(1);
    const Value list =
        Call(s(), "variable_instance_get", {cards_fixture::GameObject(s()), Value("infection_friendly_city_list")});
    set_global("crisisInfectionWarningGiven", Value(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friendship);
        set(city, "friendship", Value(c.friendship));
        set(city, "currentHP", Value(1));
        game->step(1);
        EXPECT_EQ(text(city, "friendshipState"), c.state);
        EXPECT_EQ(num(city, "color"), c.color);
        EXPECT_EQ(num(city, "currentHP"), c.healed ? num(city, "hp") : 1);
        const bool listed = Call(s(), "ds_list_find_index", {list, city}).real() != -1;
        EXPECT_EQ(listed, std::string(c.state) == "Friendly");
    }
    game->step(2);
    EXPECT_EQ(Call(s(), "ds_list_size", {list}).real(), 1) << "listed once";

    // Turning hostile takes the city off the list, unless the infection's warning was given.
    set_global("crisisInfectionWarningGiven", Value(true));
    set(city, "friendship", Value(0.1));
    game->step(1);
    EXPECT_NE(Call(s(), "ds_list_find_index", {list, city}).real(), -1);
    set_global("crisisInfectionWarningGiven", Value(false));
    game->step(1);
    EXPECT_EQ(Call(s(), "ds_list_find_index", {list, city}).real(), -1);
}

TEST_F(Cities, TheAncientEmpireTurningFriendlyGivesWayToItsTwinAndTurningHostileEndsItsQuests)
{
    // Hostile: the quests go and the sentinels redden, once.
    const Value empire = make("cAncientEmpire", 3000, 2400);
    set_global("ancientEmpireID", empire);
    set(empire, "friendship", Value(0.5));
    game->step(2);
    const Value quest = make("cAncientQuest1", 4000, 2400);
    const Value sentinel = make("cAncientSentinel", 4600, 2400);
    game->step(1);
    // At peace a sentinel is white, untinted: the enemy count leaves it out (nor may the
    // watchtower strike it), as striking it down would anger the empire.
    EXPECT_EQ(num(sentinel, "color"), 16777215);
    EXPECT_EQ(Call(s(), "count_cards", {Value("Enemy"), Value(true)}).real(), 0);
    set(empire, "friendship", Value(0.1));
    game->step(1);
    EXPECT_FALSE(exists(quest));
    EXPECT_EQ(num(sentinel, "color"), 4667864);
    EXPECT_EQ(global("previousAncientQuest").real(), 999);
    const Value later = make("cAncientQuest2", 4000, 2400);
    game->step(2);
    EXPECT_TRUE(exists(later)) << "an empire already hostile collapses nothing";

    // Friendly: the twin, the card pack and the waypoint blueprint, and no quests.
    set(empire, "friendship", Value(0.9));
    game->step(1);
    EXPECT_FALSE(exists(empire));
    EXPECT_FALSE(exists(later));
    EXPECT_EQ(cards_of("cAncientEmpireFriendly"), 1);
    EXPECT_EQ(cards_of("cCardPackAncient"), 1);
    EXPECT_EQ(cards_of("cAncientWaypointBlueprint"), 1);
    EXPECT_TRUE(global("achBefriendFaerie").truthy());
    game->step(2);
    EXPECT_EQ(cards_of("cAncientEmpireFriendly"), 1) << "once";

    // With the waypoint's blueprint known, only the twin and the pack.
    const Value known = Call(s(), "variable_instance_get", {cards_fixture::GameObject(s()), Value("known_blueprints")});
    Call(s(), "ds_list_add", {known, Value("cAncientWaypointBlueprint")});
    const Value second = make("cAncientEmpire", 5000, 2400);
    game->step(1);
    set(second, "friendship", Value(0.9));
    game->step(1);
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(cards_of("cAncientEmpireFriendly"), 2);
    EXPECT_EQ(cards_of("cCardPackAncient"), 2);
    EXPECT_EQ(cards_of("cAncientWaypointBlueprint"), 1);
}

TEST_F(Cities, AFallenCityLeavesWhatItsKindLeaves)
{
    struct Case {
        const char* city;
        int moondrops, bones, foundations, potions;
    };
    const Case cases[] = {{"cFaerieCity0", 2, 1, 0, 0}, {"cVoidNest", 1, 0, 1, 0}, {"cAncientEmpire", 10, 1, 1, 20}};
    set_global("southExpansionsPerformed", Value(0));
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.city);
        const int moondrops = cards_of("cMoondrop"), bones = cards_of("cBone");
        const int foundations = cards_of("cRuinedFoundation"), potions = cards_of("cPotion");
        const Worked w = worked(c.city, 0, "cFamiliarWarrior", x);
        set(w.card, "attack", Value(100));
        game->step(2);
        complete(w.card, "cMoondrop", "city", w.card);
        EXPECT_FALSE(exists(w.city));
        EXPECT_EQ(cards_of("cMoondrop") - moondrops, c.moondrops);
        EXPECT_EQ(cards_of("cBone") - bones, c.bones);
        EXPECT_EQ(cards_of("cRuinedFoundation") - foundations, c.foundations);
        EXPECT_EQ(cards_of("cPotion") - potions, c.potions);
        x += 1200;
    }
    EXPECT_EQ(cards_of("cVoidWarningRed"), 0) << "no southern expansion, no red warnings";

    // A bribe buys the city out for one moondrop.
    const int moondrops = cards_of("cMoondrop");
    const int marks = cards_of("cFaeriesMark");
    const Worked bribed = worked("cFaerieCity0", 0.5, "cFaerieBribe", x);
    game->step(2);
    complete(bribed.card, "faerie bribe", "city", Value(-1));
    EXPECT_FALSE(exists(bribed.city));
    EXPECT_EQ(cards_of("cMoondrop") - moondrops, 1);
    EXPECT_EQ(cards_of("cFaeriesMark"), marks) << "a city bought out gives no warlord's warning";
}

TEST_F(Cities, TheLastSouthernNestAfterOneSouthernExpansionScattersFortyRedWarnings)
{
    // The board's first bottom edge moved up, so that nests on the board lie south of it.
    const Value marker = Call(s(), "instance_find", {Value(object::oMapMarkerBottomRight), Value(0)});
    set(marker, "startY", Value(2000));
    const Value first = make("cVoidNest", 2500, 2400);
    const Value second = make("cVoidNest", 3800, 2400);
    const Value w1 = make("cFamiliarWarrior", 2500, 3000);
    const Value w2 = make("cFamiliarWarrior", 3800, 3000);
    slot_of(first, 2500, 3000, w1);
    slot_of(second, 3800, 3000, w2);
    for (const Value& w : {w1, w2}) set(w, "attack", Value(100));
    for (const Value& n : {first, second}) set(n, "friendship", Value(0));
    game->step(2);
    struct Case {
        const char* name;
        double expansions;
        const Value* worker;
        const Value* nest;
        int warnings;
    };
    const Case cases[] = {{"another southern nest stands", 1, &w1, &first, 0},
                          {"the last one, after one expansion", 1, &w2, &second, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_global("southExpansionsPerformed", Value(c.expansions));
        complete(*c.worker, "cMoondrop", "city", *c.worker);
        EXPECT_FALSE(exists(*c.nest));
        EXPECT_EQ(cards_of("cVoidWarningRed"), c.warnings);
    }
}

// ---- productions ----

TEST_F(Cities, AHerbalistAndARecyclerMakeTheirCountsAndTheChefsExtraWithAFriendlySoup)
{
    struct Case {
        const char* building;
        const char* output;
        const char* witch;
        bool soup;
        int made;
    };
    const Case cases[] = {{"cHerbalist", "cSilversage", "celestial", false, 2},
                          {"cHerbalist", "cSilversage", "chef", true, 3},
                          {"cHerbalist", "cSilversage", "chef", false, 2},
                          {"cTerrainRecycler", "cReagents", "celestial", false, 1},
                          {"cTerrainRecycler", "cReagents", "chef", true, 2}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.building) + ", " + c.witch + (c.soup ? " with soup" : ""));
        set_global("currentWitch", Value(c.witch));
        const Value village = make("cForestVillage", x, 2400);
        const Value building = make(c.building, x, 3000);
        slot_of(village, x, 3000, building);
        if (c.soup) slot_of(village, x + 200, 3000, make("cFriendlySoup", x + 200, 3000));
        game->step(2);
        const int before = cards_of(c.output);
        complete(building, c.output, "building");
        EXPECT_EQ(cards_of(c.output) - before, c.made);
        EXPECT_TRUE(exists(building));
        x += 1000;
    }
}

TEST_F(Cities, AVillageUpgradeAddsASlotAndTheOneThatFillsTheVillageThrowsEveryUpgradeOut)
{
    struct Case {
        const char* name;
        double slots, max;
        double slots_after;
        bool other_out;
    };
    const Case cases[] = {{"5 of 6", 5, 6, 6, true}, {"4 of 6", 4, 6, 5, false}, {"full", 6, 6, 6, false}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value village = make("cForestVillage", x, 2400);
        const Value upgrade = make("cVillageUpgrade", x, 3000);
        const Value other = make("cVillageUpgrade", x + 300, 3000);
        slot_of(village, x, 3000, upgrade);
        slot_of(village, x + 300, 3000, other);
        game->step(2);
        set(village, "villageSlots", Value(c.slots));
        set(village, "villageSlotsMax", Value(c.max));
        complete(upgrade, "cVillageUpgrade", "building");
        EXPECT_EQ(num(village, "villageSlots"), c.slots_after);
        // The upgrade that worked is used up by its recipe, whether it jumped out or not; the
        // other upgrade card of the village is thrown out only by the one that fills it.
        EXPECT_FALSE(exists(upgrade));
        ASSERT_TRUE(exists(other));
        EXPECT_EQ(num(other, "buildingSlotID") == -1, c.other_out);
        EXPECT_EQ(text(other, "state") == "jump", c.other_out);
        x += 1400;
    }
}

TEST_F(Cities, ADarkRitualGivesItsVillageUpForMoondropsAndBones)
{
    struct Case {
        const char* village;
        double slots;
        int moondrops, bones;
    };
    const Case cases[] = {{"cForestVillage", 3, 2, 6}, {"cBottleVillage", 2, 1, 4}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.village);
        const int moondrops = cards_of("cMoondrop"), bones = cards_of("cBone");
        const Value village = make(c.village, x, 2400);
        const Value ritual = make("cDarkRitual", x, 3000);
        slot_of(village, x, 3000, ritual);
        game->step(2);
        set(village, "villageSlots", Value(c.slots));
        complete(ritual, "cDarkRitual", "building");
        EXPECT_FALSE(exists(village));
        EXPECT_EQ(cards_of("cMoondrop") - moondrops, c.moondrops);
        EXPECT_EQ(cards_of("cBone") - bones, c.bones);
        x += 1400;
    }
    // The moondrop setting adds its extras.
    set_global("settingsMoondropRate", Value(1));
    const int moondrops = cards_of("cMoondrop");
    const Value village = make("cForestVillage", x, 2400);
    const Value ritual = make("cDarkRitual", x, 3000);
    slot_of(village, x, 3000, ritual);
    game->step(2);
    complete(ritual, "cDarkRitual", "building");
    EXPECT_EQ(cards_of("cMoondrop") - moondrops, 4);
}

TEST_F(Cities, AMerchantBringsItsCitysGlemAndASaleItsStardrops)
{
    struct Case {
        const char* city;
        const char* glem;
    };
    const Case cases[] = {{"cFaerieCity0", "cRockGlem"}, {"cFaerieCity2", "cFloraGlem"}, {"cFaerieCapital", "cBone"}};
    double x = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.city);
        const int before = cards_of(c.glem);
        const Worked w = worked(c.city, 0.5, "cFamiliarMerchant", x);
        game->step(2);
        complete(w.card, "cRockGlem", "city", w.card);
        EXPECT_EQ(cards_of(c.glem) - before, 1);
        EXPECT_TRUE(exists(w.card));
        x += 1200;
    }
    // A sale pays the card's value at the city in stardrops.
    const Worked sale = worked("cFaerieCity0", 0.5, "cSilversage", x);
    game->step(2);
    const scenario::Answer value =
        cards_fixture::CallAs(s(), sale.card, "faerie_city_sell_value", {Value("cSilversage")});
    ASSERT_TRUE(value.ok) << value.error;
    ASSERT_GT(value.value.real(), 0);
    complete(sale.card, "cStardrop", "city", Value(-1));
    EXPECT_EQ(cards_of("cStardrop"), int(value.value.real()));
    EXPECT_FALSE(exists(sale.card)) << "the good is sold";
}

} // namespace
