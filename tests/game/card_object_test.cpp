// The card object in the game as it ships: kilnary's own data file in the board room, cards made
// by the engine's instance creation (which runs the card's Create event), stepped by the real
// frame loop and destroyed by name. Its record and placement, the step frame's order, exit and
// gate, the Destroy event's rules, and the freeing of each card's two lists however it goes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/instance.h"
#include "engine/object/collision_queries.h"
#include "engine/object/object_world.h"
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_record.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"

RValue& knl_Script_approach(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

knl::Var v_y{"y"}, v_timerYDefault{"timerYDefault"}, v_recipeCardIDs{"recipeCardIDs"}, v_stackCardIDs{"stackCardIDs"};
knl::Fn fx_instance_destroy{"instance_destroy"};
knl::Fn fx_ds_exists{"ds_exists"};

// What the tests ask of the card step through approach, and what it saw.
struct StepProbe {
    int32_t doomed = -1;   // destroys itself in its stack spacing stage, moved 1000 down first
    int32_t killer = -1;   // destroys every victim in its stack spacing stage
    std::vector<double> victims;
    double moved_y = 0;
    double seen_timer = 0;  // the doomed card's timerYDefault, seen in its scale easing stage
    bool seen_lists = false;
    bool seen = false;
};
StepProbe g_probe;

// approach as the game has it, with a way in for the tests: the card step calls it in its stack
// spacing stage (speed 6), in its flip stage (0.2 and 2) and in its scale easing stage (0.05).
RValue& fx_approach(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
{
    if (CInstance* inst = Instance_OrNull(self)) {
        knl::Frame f("fx_approach", self, other, result, argc, argv);
        const bool spacing = f.arg(2) == 6;
        if (inst->m_id == g_probe.doomed && spacing) {
            g_probe.doomed = -2 - inst->m_id;
            f[v_y] += 1000;
            g_probe.moved_y = f[v_y].get().real();
            fx_instance_destroy();
        } else if (inst->m_id == -2 - g_probe.doomed && f.arg(2) == 0.05 && !g_probe.seen) {
            g_probe.seen = true;
            g_probe.seen_timer = f[v_timerYDefault].get().real();
            g_probe.seen_lists = fx_ds_exists(f[v_recipeCardIDs], knl::ds_type_list).truthy() &&
                                 fx_ds_exists(f[v_stackCardIDs], knl::ds_type_list).truthy();
        }
        if (inst->m_id == g_probe.killer && spacing) {
            g_probe.killer = -1;
            for (double v : g_probe.victims) fx_instance_destroy(v);
        }
    }
    return knl_Script_approach(self, other, result, argc, argv);
}

class CardObject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s) << "no board"; }

    static std::unique_ptr<Scenario> board(std::vector<CompiledFunctionRow> rows = {})
    {
        board_room::Setup setup;
        setup.rows = std::move(rows);
        return board_room::Board(setup);
    }

    Value call(const std::string& name, const std::vector<Value>& args = {}) { return Call(*s, name, args); }
    Value var(const Value& instance, const std::string& name)
    {
        const scenario::Answer a = s->var(instance.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    void set(const Value& instance, const std::string& name, const Value& v)
    {
        EXPECT_TRUE(s->set_var(instance.real(), name, v).ok) << name;
    }
    void set_global(const std::string& name, const Value& v) { EXPECT_TRUE(s->set_global(name, v).ok) << name; }
    Value global(const std::string& name)
    {
        const scenario::Answer a = s->global(name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    // A card made by the engine's instance creation alone, with its Create event.
    Value card(double x = 4000, double y = 3000)
    {
        return call("instance_create_layer", {Value(x), Value(y), Value("Instances"), Value(object::oCard)});
    }
    Value card_of(const std::string& key, const std::string& type, double x = 4000, double y = 3000)
    {
        const Value c = card(x, y);
        set(c, "key", Value(key));
        set(c, "type", Value(type));
        return c;
    }
    int count(int obj) { return call("instance_number", {Value(obj)}).to_int(); }
    int cards_of(const std::string& key)
    {
        int n = 0;
        for (int i = 0; i < count(object::oCard); ++i)
            if (var(call("instance_find", {Value(object::oCard), Value(i)}), "key").text() == key) ++n;
        return n;
    }
    Value first_card_of(const std::string& key)
    {
        for (int i = 0; i < count(object::oCard); ++i) {
            const Value c = call("instance_find", {Value(object::oCard), Value(i)});
            if (var(c, "key").text() == key) return c;
        }
        return Value();
    }
    bool list_has(const Value& list, const Value& item)
    {
        return call("ds_list_find_index", {list, item}).to_int() != -1;
    }
    bool live_list(const Value& handle) { return call("ds_exists", {handle, Value(knl::ds_type_list)}).truthy(); }
    void destroy(const Value& instance) { call("instance_destroy", {instance}); }

    std::unique_ptr<Scenario> s = board();
};

// ---- the record ----

TEST_F(CardObject, ABareCardIsTheCrystalWithItsWholeRecord)
{
    const Value c = card(4000.5, 3000.25);
    const struct {
        const char* name;
        Value expected;
    } fields[] = {
        {"key", "cCrystal"},        {"name", "Crystal"},          {"desc", "Shiny."},
        {"type", "Resource"},       {"value", 1},                 {"color", 16736155},
        {"hp", -1},                 {"attack", -1},               {"currentHP", -1},
        {"armorCap", -1},           {"state", "placed"},          {"jumpSpd", 35.2},
        {"cardStackY", 41},         {"cardStackYTarget", 41},     {"cardStackYStart", 41},
        {"liftLength", 30},         {"timerLength", 15},          {"cardBelow", -4},
        {"cardTop", c},             {"cardTopPrevious", c},       {"cardTopPreviousUpdate", c},
        {"sprite", 164},            {"mask_index", 137},          {"flashSprite", 351},
        {"celestialSurface1", -4},  {"lockedY", -4},              {"card_scale", 0.5},
        {"card_scale_base", 0.5},   {"previousX", 4000.5},        {"previousY", 3000.25},
        {"timerYDefault", 2925.25}, {"timerYEnd", 2875.25},       {"timerY", 2925.25},
        {"timer", -1},              {"timerStart", -1},           {"recipeOutputKey", -1},
        {"savedCardBelowKey", -1},  {"buildingSlotIDPrevious", -1}, {"mysticWorkflowTimerSet", 2},
        {"voidKingPingTimerSet", 160}, {"friendshipStatePrevious", "Neutral"}, {"storageChestContainsCountPrevious", 0},
        {"currentLanguagePrevious", global("currentLanguage")}, {"happiness", 85}, {"justLoadedTimer", 2},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        const Value got = var(c, field.name);
        if (field.expected.is_string()) EXPECT_EQ(got.text(), field.expected.text());
        else EXPECT_NEAR(got.real(), field.expected.real(), 1e-9);
    }
    // Flags are booleans; the storage advancement count starts as the number 0.
    EXPECT_EQ(var(c, "flipping").kind(), RValueKind::Bool);
    EXPECT_TRUE(var(c, "flipping").truthy());
    EXPECT_EQ(var(c, "justLoaded").kind(), RValueKind::Bool);
    EXPECT_EQ(var(c, "advancementStorageGrantedCount").kind(), RValueKind::Number);
    EXPECT_EQ(var(c, "advancementStorageGrantedCount").real(), 0);
    // The 22 locked keys in order, ten unset recipe entries, two lists of its own, an empty stack.
    const Value locked = var(c, "permaLockedCards");
    ASSERT_TRUE(locked.is_array());
    ASSERT_EQ(locked.raw().arr->m_length, 22);
    EXPECT_EQ(locked.at(0).text(), "cAncientEmpire");
    EXPECT_EQ(locked.at(12).text(), "cTradeHubSlot");
    EXPECT_EQ(locked.at(21).text(), "cPhoenixSanctumAttack");
    const Value found = var(c, "recipeFound");
    ASSERT_TRUE(found.is_array());
    ASSERT_EQ(found.raw().arr->m_length, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(found.at(i).real(), -1);
    const Value recipe = var(c, "recipeCardIDs"), stack = var(c, "stackCardIDs");
    EXPECT_TRUE(live_list(recipe));
    EXPECT_TRUE(live_list(stack));
    EXPECT_NE(recipe.real(), stack.real());
    EXPECT_EQ(call("array_length", {var(c, "cardsInStack")}).to_int(), 0);
    EXPECT_TRUE(var(c, "move").is_struct());
    EXPECT_FALSE(var(c, "jumpCurve").is_undefined());
    // The liquid shader's uniforms are looked up on every card.
    for (const char* u : {"liquidWaveSize", "liquidSpeed", "liquidIntensity", "liquidCurrentTime", "liquidTexture"})
        EXPECT_TRUE(call("variable_instance_exists", {c, Value(u)}).truthy()) << u;
    // Every field the saved game stores has its start value on a new card.
    for (const char* field : card_record::k_saved_fields)
        EXPECT_TRUE(call("variable_instance_exists", {c, Value(field)}).truthy()) << field;
}

TEST_F(CardObject, APackHoldsThreeCardsOnlyWhileTheFirstBoosterIsDue)
{
    for (const bool first_booster : {true, false}) {
        SCOPED_TRACE(first_booster);
        set_global("tutorialFirstBooster", first_booster);
        const Value c = card();
        EXPECT_EQ(var(c, "cardPackCards").real(), first_booster ? 3 : 4);
        EXPECT_EQ(var(c, "cardPackCardsStart").real(), first_booster ? 3 : 4);
    }
}

// Where a new card ends up: off the playable space it moves towards the room's centre by its
// distance to the space plus half its sprite height, floored; on a wall inside the space by half
// its height; inside and clear it stays exactly where it was made.
TEST_F(CardObject, APlacementTableOfNewCards)
{
    // The room's centre.
    const double cx = 4000, cy = 3000;
    const struct {
        const char* what;
        double x, y;
        bool moved;
        bool on_wall;
    } cases[] = {
        {"far left, level with the centre", 1000.5, 3000, true, false},
        {"above and to the right", 6100.25, 1200.75, true, false},
        {"on the left wall inside the space", 2700.5, 3000.5, true, true},
        {"inside and clear", 3500.5, 2700.25, false, false},
    };
    // The room's walls have no mask of their own: the left one is given the playable space's
    // one-pixel mask, scaled to a strip 100 wide along the space's left edge.
    const Value wall = call("instance_find", {Value(object::oWall), Value(1)});
    set(wall, "mask_index", knl_asset::sprite::sPlayableSpace);
    set(wall, "x", 2550);
    set(wall, "y", 2200);
    set(wall, "image_xscale", 100);
    set(wall, "image_yscale", 1600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expectation is taken with the engine's own distance from a card's mask at the point.
        const Value probe = card(4000, 3000);
        set(probe, "x", c.x);
        set(probe, "y", c.y);
        CInstance* inst = FindInstanceByIdObject(probe.to_int());
        ASSERT_NE(inst, nullptr);
        const double dist_to_space = Instance_DistanceToObject(inst, nullptr, object::oPlayableSpace);
        const double half_height = var(probe, "sprite_height").real() * 0.5;
        const bool on_wall = call("collision_rectangle", {var(probe, "bbox_left"), var(probe, "bbox_top"),
                                                          var(probe, "bbox_right"), var(probe, "bbox_bottom"),
                                                          Value(object::oWall), false, true})
                                 .real() != -4;
        destroy(probe);
        EXPECT_EQ(on_wall, c.on_wall);
        if (c.on_wall) { EXPECT_EQ(dist_to_space, 0); }

        const Value made = card(c.x, c.y);
        double ex = c.x, ey = c.y;
        if (c.moved) {
            const double dir = std::atan2(-(cy - c.y), cx - c.x);
            const double dist = dist_to_space + half_height;
            ex = std::floor(c.x + dist * std::cos(dir));
            ey = std::floor(c.y - dist * std::sin(dir));
        }
        EXPECT_NEAR(var(made, "x").real(), ex, 1e-9);
        EXPECT_NEAR(var(made, "y").real(), ey, 1e-9);
        // The resting place and the timer heights keep what they took before the move.
        EXPECT_EQ(var(made, "previousX").real(), c.x);
        EXPECT_EQ(var(made, "previousY").real(), c.y);
        EXPECT_EQ(var(made, "timerYDefault").real(), c.y - 75);
        destroy(made);
    }
}

// ---- the step frame ----

TEST_F(CardObject, AJustLoadedCardRunsOnlyItsFirstStagesUntilItIsRestored)
{
    const char* const watched[] = {"liftTimer", "cardStackY", "timerYDefault"};
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "just loaded" : "not loaded");
        const Value c = card(3500, 2800);
        set(c, "justLoaded", loaded);
        set(c, "justLoadedTimer", 100);
        set(c, "y", var(c, "y").real() + 10);
        set(c, "cardStackYTarget", 18);
        std::vector<double> before;
        for (const char* name : watched) before.push_back(var(c, name).real());
        s->step(loaded ? 5 : 1);
        for (size_t i = 0; i < std::size(watched); ++i) {
            SCOPED_TRACE(watched[i]);
            if (loaded) EXPECT_EQ(var(c, watched[i]).real(), before[i]);
            else EXPECT_NE(var(c, watched[i]).real(), before[i]);
        }
        destroy(c);
    }
}

// The stages the frame spells out, each seen after one frame.
TEST_F(CardObject, TheFrameStagesOfOneStep)
{
    const Value c = card(3500, 2800);
    set(c, "card_scale", 0.8);
    set(c, "doubleclickTimer", 1);
    set(c, "liftTimer", 7);
    set(c, "cardStackYTarget", 50);
    set(c, "collapsed", true);
    s->step(1);
    EXPECT_NEAR(var(c, "card_scale").real(), 0.75, 1e-9);
    EXPECT_EQ(var(c, "doubleclickTimer").real(), 0);
    // Nothing is hovered, so the lift is cleared before it is counted.
    EXPECT_EQ(var(c, "liftTimer").real(), 1);
    EXPECT_EQ(var(c, "cardStackY").real(), 47);
    EXPECT_EQ(var(c, "timerYDefault").real(), 2725);
    EXPECT_EQ(var(c, "timerYEnd").real(), 2680);
    // A card in no slot is never collapsed.
    EXPECT_FALSE(var(c, "collapsed").truthy());
    // The pointer, stepping after the cards, put the target back to the resting offset.
    EXPECT_EQ(var(c, "cardStackYTarget").real(), 41);
    s->step(1);
    EXPECT_EQ(var(c, "doubleclickTimer").real(), 0);
    EXPECT_NEAR(var(c, "card_scale").real(), 0.7, 1e-9);
    EXPECT_EQ(var(c, "cardStackY").real(), 41);
}

TEST_F(CardObject, TheCraftingGateTable)
{
    const struct {
        const char* what;
        const char* state;
        bool paused;
        Value recipe;
        double timer;
        Value recipe_after;
        double timer_after;
    } cases[] = {
        {"a stacked card drops its craft", "stacked", false, "cBread", 300, -1, -1},
        {"a stacked card with only a timer drops it", "stacked", false, -1, 300, -1, -1},
        {"a placed card without a recipe stops its timer", "placed", false, -1, 300, -1, -1},
        {"a pause keeps a placed card's craft", "placed", true, -1, 300, -1, 300},
        {"a pause still clears a stacked card", "stacked", true, "cBread", 300, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_global("playerPaused", c.paused);
        const Value made = card(3500, 2800);
        set(made, "state", c.state);
        set(made, "recipeOutputKey", c.recipe);
        set(made, "timer", c.timer);
        // A stacked card rests on a card (one whose card below is gone is placed again by its
        // step before the gate).
        Value base;
        if (std::string(c.state) == "stacked") {
            base = card(3500, 2759);
            set(made, "cardBelow", base);
        }
        s->step(1);
        const Value recipe = var(made, "recipeOutputKey");
        if (c.recipe_after.is_string()) EXPECT_EQ(recipe.text(), c.recipe_after.text());
        else EXPECT_EQ(recipe.real(), c.recipe_after.real());
        EXPECT_EQ(var(made, "timer").real(), c.timer_after);
        EXPECT_EQ(var(made, "state").text(), c.state);
        destroy(made);
        if (!base.is_undefined()) destroy(base);
    }
}

// ---- destruction ----

TEST_F(CardObject, TheWitchCardEndsTheGameAndLeavesNoCorpse)
{
    const Value witch = card_of("cWitch", "Witch");
    set(witch, "currentHP", 0);
    set_global("witchCard", witch);
    destroy(witch);
    EXPECT_EQ(count(object::oGameOver), 1);
    EXPECT_EQ(cards_of("cCorpse"), 0);
}

TEST_F(CardObject, WhatADyingWitchTypeCardLeaves)
{
    const Value spells = global("attackSpellsList");
    ASSERT_TRUE(spells.is_array());
    const std::string spell = spells.at(0).text();
    const struct {
        const char* what;
        std::string key;
        double hp;
        int corpses, eggs;
    } cases[] = {
        {"a familiar at 0 HP", "cFamiliarFrog", 0, 1, 0},
        {"a familiar with HP left", "cFamiliarFrog", 2, 0, 0},
        {"an attack spell", spell, 0, 0, 0},
        {"the fated judge", "cFatedJudge", 0, 0, 0},
        {"a phoenix familiar at 0 HP", "cFamiliarPhoenix", 0, 0, 1},
        {"a void-touched phoenix with HP left", "cVoidTouchedPhoenix", 5, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        call("instance_destroy", {Value(object::oCard), false});
        const Value dying = card_of(c.key, "Witch");
        set(dying, "currentHP", c.hp);
        set(dying, "happiness", 10);
        destroy(dying);
        EXPECT_EQ(cards_of("cCorpse"), c.corpses);
        EXPECT_EQ(cards_of("cPhoenixEgg"), c.eggs);
        if (c.key == "cFamiliarPhoenix") {
            EXPECT_EQ(var(first_card_of("cPhoenixEgg"), "happiness").real(), 0);
        }
    }
    EXPECT_EQ(count(object::oGameOver), 0);
}

TEST_F(CardObject, ACrystalLeavesItsOwnListOnly)
{
    const Value crystal = card();
    const char* const lists[] = {"crystalIDList", "manaIDList", "enemyIDList", "sourceIDList", "stardropIDList"};
    for (const char* l : lists) call("ds_list_add", {global(l), crystal});
    destroy(crystal);
    for (const char* l : lists) EXPECT_EQ(list_has(global(l), crystal), std::string(l) != "crystalIDList") << l;
}

TEST_F(CardObject, AnEnemyFulfilsTheHuntingQuestAndCounts)
{
    const Value quest = card_of("cCouncilQuest2", "Quest");
    const Value other_quest = card_of("cCouncilQuest3", "Quest");
    call("ds_list_add", {global("questIDList"), quest});
    call("ds_list_add", {global("questIDList"), other_quest});
    const double defeated = global("statsEnemiesDefeated").real();
    destroy(card_of("cVoidling", "Enemy"));
    EXPECT_TRUE(var(quest, "questFulfilled").truthy());
    EXPECT_FALSE(var(other_quest, "questFulfilled").truthy());
    EXPECT_EQ(global("statsEnemiesDefeated").real(), defeated + 1);
    // A resource counts nothing.
    destroy(card());
    EXPECT_EQ(global("statsEnemiesDefeated").real(), defeated + 1);
}

TEST_F(CardObject, AStoredCardSmokesWithoutBurningOrASound)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored in a chest" : "destroyed on the board");
        const Value c = card();
        set(c, "storedInChest", stored);
        const size_t audio_mark = s->audio_log().size();
        const int burns = count(object::oCardBurn);
        const int puffs = count(object::oSmoke);
        const double cx = var(c, "x").real(), cy = var(c, "y").real();
        destroy(c);
        // One ring of eight puffs round the card, each thrown outward from its centre.
        EXPECT_EQ(count(object::oSmoke), puffs + 8);
        for (int i = puffs; i < count(object::oSmoke); ++i) {
            const Value puff = call("instance_find", {Value(object::oSmoke), Value(i)});
            const double px = var(puff, "x").real(), py = var(puff, "y").real();
            EXPECT_LE(std::hypot(px - cx, py - cy), 110);
            EXPECT_NEAR(var(puff, "direction").real(), call("point_direction", {Value(cx), Value(cy), Value(px), Value(py)}).real(), 1e-9);
        }
        EXPECT_EQ(count(object::oCardBurn), burns + (stored ? 0 : 1));
        bool destruction_sound = false;
        for (size_t i = audio_mark; i < s->audio_log().size(); ++i)
            if (s->audio_log()[i].call == "audio_play_sound" &&
                !s->audio_log()[i].arguments.empty() &&
                s->audio_log()[i].arguments[0] == std::to_string(knl_asset::sound::sndBegin))
                destruction_sound = true;
        EXPECT_EQ(destruction_sound, !stored);
    }
}

TEST_F(CardObject, TheFirstExploreOpensThePurchaseTutorialOnce)
{
    set_global("tutorialFirstExplore", false);
    const int backgrounds = count(object::oButtonBG);
    ASSERT_GT(backgrounds, 0);
    destroy(card_of("cExplore", "Source"));
    // The purchase step's box opened and took the pending step.
    EXPECT_EQ(count(object::oTextBoxTutorial), 1);
    EXPECT_EQ(global("tutorialTextStep").real(), -4);
    EXPECT_TRUE(global("tutorialFirstExplore").truthy());
    EXPECT_EQ(count(object::oHitSparkHeart), 160 * backgrounds);
    set_global("tutorialTextStep", "none");
    destroy(card_of("cExplore", "Source"));
    EXPECT_EQ(global("tutorialTextStep").text(), "none");
    EXPECT_EQ(count(object::oTextBoxTutorial), 1);
    EXPECT_EQ(count(object::oHitSparkHeart), 160 * backgrounds);
}

TEST_F(CardObject, TheFaerieCapitalGivesTheWarlordWarningOncePerRun)
{
    set_global("crisisWarlordWarningGiven", false);
    set_global("peacefulMode", false);
    set_global("voidKing2ID", -1);
    destroy(card_of("cFaerieCapital", "City"));
    EXPECT_EQ(cards_of("cFaeriesMark"), 1);
    EXPECT_TRUE(global("crisisWarlordWarningGiven").truthy());
    destroy(card_of("cFaerieCapital", "City"));
    EXPECT_EQ(cards_of("cFaeriesMark"), 1);
}

TEST_F(CardObject, AnotherCityWarnsOnlyWhenTheCounterIsDue)
{
    set_global("crisisWarlordWarningGiven", false);
    set_global("peacefulMode", false);
    set_global("voidKing2ID", -1);
    set_global("crisisWarlordSpawnDay", 38);
    set_global("crisisWarlordCounter", 0);
    set_global("currentDay", 40);
    // The counter must be above 0 first: the first city only raises it.
    destroy(card_of("cFaerieCity2", "City"));
    EXPECT_EQ(global("crisisWarlordCounter").real(), 1);
    EXPECT_EQ(cards_of("cFaeriesMark"), 0);
    destroy(card_of("cFaerieCity2", "City"));
    EXPECT_EQ(cards_of("cFaeriesMark"), 1);
    // A bribed city never counts.
    set_global("crisisWarlordWarningGiven", false);
    const Value bribed = card_of("cFaerieCity2", "City");
    set(bribed, "faerieBribeDestroy", true);
    destroy(bribed);
    EXPECT_EQ(cards_of("cFaeriesMark"), 1);
}

TEST_F(CardObject, TheAncientEmpireTakesItsSentinelsAndQuestsWithIt)
{
    const Value empire = card_of("cAncientEmpire", "City");
    set_global("ancientEmpireID", empire);
    for (const char* k : {"cAncientSentinel", "cAncientQuest0", "cAncientQuest1", "cAncientQuest2"}) card_of(k, "Enemy");
    const Value bystander = card();
    destroy(empire);
    EXPECT_EQ(global("ancientEmpireID").real(), -1);
    for (const char* k : {"cAncientSentinel", "cAncientQuest0", "cAncientQuest1", "cAncientQuest2"})
        EXPECT_EQ(cards_of(k), 0) << k;
    EXPECT_TRUE(call("instance_exists", {bystander}).truthy());
}

// A sun altar in a village slot holds the cards stacked on it: when it goes, the count of altars
// falls and the cards above it become a stack of their own in its slot. One outside a slot
// counts nothing.
TEST_F(CardObject, ASunAltarLeavingItsSlotRestacksTheCardsOnIt)
{
    for (const bool slotted : {true, false}) {
        SCOPED_TRACE(slotted ? "in a slot" : "on the board");
        set_global("sunAltars", 2);
        const Value altar = card_of("cSunAltar", "Building", 3500, 2800);
        const Value slot = call("instance_create_layer", {Value(3500), Value(2800), Value("Instances"),
                                                          Value(object::oVillageSlot)});
        if (slotted) {
            set(altar, "buildingSlotID", slot);
            set(slot, "slottedBuildingID", altar);
        }
        const Value lower = card(3500, 2841), upper = card(3500, 2882);
        set(lower, "state", "stacked");
        set(lower, "cardBelow", altar);
        set(upper, "state", "stacked");
        set(upper, "cardBelow", lower);
        for (const Value& c : {altar, lower, upper}) set(c, "cardTop", upper);
        destroy(altar);
        EXPECT_EQ(global("sunAltars").real(), slotted ? 1 : 2);
        if (slotted) {
            EXPECT_EQ(var(lower, "cardBelow").real(), -4);
            EXPECT_EQ(var(lower, "state").text(), "placed");
            EXPECT_EQ(var(lower, "buildingSlotID").real(), slot.real());
            EXPECT_EQ(var(slot, "slottedBuildingID").real(), lower.real());
            EXPECT_EQ(var(upper, "cardBelow").real(), lower.real());
            EXPECT_EQ(var(lower, "cardTop").real(), upper.real());
        } else {
            EXPECT_EQ(var(lower, "cardBelow").real(), altar.real());
        }
        call("instance_destroy", {Value(object::oCard), false});
        destroy(slot);
    }
}

// ---- the two lists, however a card goes ----

TEST_F(CardObject, ACardGoneWithOrWithoutItsDestroyEventFreesBothLists)
{
    for (const bool events : {true, false}) {
        SCOPED_TRACE(events ? "destroyed by another instance" : "removed without its Destroy event");
        const Value c = card();
        const Value recipe = var(c, "recipeCardIDs"), stack = var(c, "stackCardIDs");
        call("instance_destroy", {c, events});
        EXPECT_FALSE(live_list(recipe));
        EXPECT_FALSE(live_list(stack));
        // The handles go free for the next lists, which nothing frees twice.
        const Value next = call("ds_list_create");
        s->step(2);
        EXPECT_TRUE(live_list(next));
        call("ds_list_destroy", {next});
    }
}

TEST_F(CardObject, TheRoomsEndFreesTheListsOfItsCards)
{
    std::vector<Value> lists;
    for (int i = 0; i < 3; ++i) {
        const Value c = card(3500 + 200 * i, 2800);
        lists.push_back(var(c, "recipeCardIDs"));
        lists.push_back(var(c, "stackCardIDs"));
    }
    // The board is entered again as a loaded game enters it.
    board_room::GoTo(*s, knl_asset::room::Main);
    ASSERT_TRUE(s->running());
    EXPECT_EQ(count(object::oCard), 0);
    for (const Value& l : lists) EXPECT_FALSE(live_list(l)) << l.real();
}

class CardSteps : public CardObject {
protected:
    // One scenario at a time: the plain board goes before this one starts.
    CardSteps()
    {
        s.reset();
        s = board({{"knl_Script_approach", reinterpret_cast<KnlFunction>(&fx_approach)}});
    }
};

TEST_F(CardSteps, ACardDestroyingItselfRunsItsLaterStagesAndFreesItsListsLast)
{
    const Value c = card(3500, 2800);
    const Value recipe = var(c, "recipeCardIDs"), stack = var(c, "stackCardIDs");
    g_probe = {};
    g_probe.doomed = c.to_int();
    s->step(1);
    EXPECT_FALSE(call("instance_exists", {c}).truthy());
    // Seen from its scale easing, after its destruction in the stack spacing: the timer bar
    // stage in between ran on its moved position, and its lists were still there.
    ASSERT_TRUE(g_probe.seen);
    EXPECT_EQ(g_probe.moved_y, 3800);
    EXPECT_EQ(g_probe.seen_timer, 3800 - 75);
    EXPECT_TRUE(g_probe.seen_lists);
    EXPECT_TRUE(s->running());
    EXPECT_FALSE(live_list(recipe));
    EXPECT_FALSE(live_list(stack));
}

TEST_F(CardSteps, AThousandCardsDestroyedByAnotherCardsStepFreeEveryList)
{
    std::vector<Value> lists;
    g_probe = {};
    for (int i = 0; i < 1000; ++i) {
        const Value c = card(3000 + (i % 40) * 50, 2500 + (i / 40) * 40);
        lists.push_back(var(c, "recipeCardIDs"));
        lists.push_back(var(c, "stackCardIDs"));
        g_probe.victims.push_back(c.real());
    }
    g_probe.killer = card(3500, 2800).to_int();
    s->step(1);
    EXPECT_EQ(count(object::oCard), 1);
    int live = 0;
    for (const Value& l : lists)
        if (live_list(l)) ++live;
    EXPECT_EQ(live, 0);
}

TEST_F(CardSteps, TheEmpireCascadeFromAStepFreesTheListsOfEveryCardItTakes)
{
    const Value empire = card_of("cAncientEmpire", "City", 3000, 2500);
    set_global("ancientEmpireID", empire);
    std::vector<Value> lists = {var(empire, "recipeCardIDs"), var(empire, "stackCardIDs")};
    for (const char* k : {"cAncientSentinel", "cAncientQuest0", "cAncientQuest1", "cAncientQuest2"}) {
        const Value c = card_of(k, "Enemy", 3200, 2600);
        lists.push_back(var(c, "recipeCardIDs"));
        lists.push_back(var(c, "stackCardIDs"));
    }
    g_probe = {};
    g_probe.victims = {empire.real()};
    g_probe.killer = card(3500, 2800).to_int();
    s->step(2);
    EXPECT_EQ(count(object::oCard), 1);
    for (const Value& l : lists) EXPECT_FALSE(live_list(l)) << l.real();
}

} // namespace
