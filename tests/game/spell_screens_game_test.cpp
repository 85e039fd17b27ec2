// The spell screens in kilnary's own data file: the spell choice (its offers by kind, the
// refunds, the layout of its cards, the input lock, the prompt and the learning), the spellbook
// panel with its button (opening, sorting, the grid, taking a spell out, scrolling, a change of
// language) and the spell circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using board_room::GuiMap;
using board_room::Measure;
using board_room::PointerAt;
using cards_fixture::ListTexts;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

Value Var(Scenario& s, const Value& instance, const std::string& name)
{
    const scenario::Answer a = s.var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}
void Set(Scenario& s, const Value& instance, const std::string& name, const Value& v)
{
    ASSERT_TRUE(s.set_var(instance.real(), name, v).ok) << name;
}
bool Exists(Scenario& s, const Value& instance) { return Call(s, "instance_exists", {instance}).truthy(); }
int Count(Scenario& s, int object_index) { return Call(s, "instance_number", {Value(object_index)}).to_int(); }
Value Game(Scenario& s) { return cards_fixture::GameObject(s); }

// A key pressed for one frame and let go in the next.
void Press(Scenario& s, const char* key)
{
    s.key_down(scenario::KeyCode(key));
    s.step(1);
    s.key_up(scenario::KeyCode(key));
    s.step(1);
}

int Played(const Scenario& s, int snd, int from_frame)
{
    int n = 0;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == "audio_play_sound" && c.frame >= from_frame && !c.arguments.empty() &&
            c.arguments[0] == std::to_string(snd))
            ++n;
    return n;
}

// An opener: the Spells shop button's place is taken by a plain card, whose step makes the
// handed key at its sold-potion spot as the button's does.
Value Opener(Scenario& s, double x = 4000, double y = 3000)
{
    const Value card = cards_fixture::MakeCard(s, "cWood", x, y);
    Set(s, card, "soldPotionX", Value(3600));
    Set(s, card, "soldPotionY", Value(2800));
    return card;
}

// A spell choice opened as an opener opens it: made on "Instances", then origin, the kind flag
// and the price set in the same step.
Value OpenChoice(Scenario& s, const Value& opener, const char* kind = nullptr)
{
    const Value choice = Call(s, "instance_create_layer", {Value(200), Value(300), Value("Instances"), Value(object::oSpellChoice)});
    Set(s, choice, "origin", opener);
    Set(s, choice, "purchaseCost", Value(3));
    if (kind != nullptr) Set(s, choice, kind, Value(true));
    return choice;
}

std::vector<std::string> Offer(Scenario& s, const Value& choice) { return ListTexts(s, Var(s, choice, "item_choices")); }

// Cards of a key and where they lie.
std::vector<Value> CardsOf(Scenario& s, const char* key)
{
    std::vector<Value> out;
    const int n = Count(s, object::oCard);
    for (int i = 0; i < n; ++i) {
        const Value c = Call(s, "instance_find", {Value(object::oCard), Value(i)});
        if (Var(s, c, "key").text() == key) out.push_back(c);
    }
    return out;
}

// The spell choice's input lock, its alarm 0.
double Lock(Scenario& s, const Value& choice)
{
    const scenario::Answer a = s.var(choice.real(), "alarm");
    EXPECT_TRUE(a.ok) << a.error;
    return a.value.real();
}
bool AwaitOpenInput(Scenario& s, const Value& choice)
{
    for (int i = 0; i < 30; ++i) {
        if (Lock(s, choice) == -1) return true;
        s.step(1);
    }
    return false;
}

class SpellChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board();
        ASSERT_TRUE(game);
        set_global("tutorialFirstSpellPurchase", Value(true));
    }
    Scenario& s() { return *game; }
    Value global(const char* name) { return s().global(name).value; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(s().set_global(name, v).ok) << name; }
    std::unique_ptr<Scenario> game;
};

// A golden choice offers fixed rewards: the familiar first for the witches that can have it.
TEST_F(SpellChoice, AGoldenChoiceOffersFixedRewardsByWitch)
{
    struct Case {
        const char* witch;
        std::vector<std::string> offer;
    };
    const Case cases[] = {
        {"celestial", {"cFamiliarFated", "cSword", "cMoondrop"}},
        {"chef", {"cFamiliarFated", "cSword", "cMoondrop"}},
        {"chaos", {"cSword", "cMoondrop"}},
        {"phoenix", {"cSword", "cMoondrop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.witch);
        set_global("currentWitch", Value(c.witch));
        const Value choice = OpenChoice(s(), Opener(s()), "golden");
        s().step(1);
        EXPECT_EQ(Offer(s(), choice), c.offer);
        EXPECT_TRUE(Var(s(), choice, "createList").truthy() == false);
        Call(s(), "instance_destroy", {choice});
    }
}

// A wonder or chaos gateway choice with nothing to offer gives the price back as potions at the
// opener's spot and ends before it draws; a chaos gateway raises its price all the same. The
// phoenix tamer's chest with its three cards on the board does the same.
TEST_F(SpellChoice, AnEmptyChoiceRefundsAtTheOpenersSpotAndCloses)
{
    struct Case {
        const char* kind;
        double cost_rise;
    };
    for (const Case c : {Case{"wonder", 0}, Case{"chaosGateway", 2}, Case{"phoenixTamerWonder", 0}}) {
        SCOPED_TRACE(c.kind);
        // No record admits anything; the phoenix's unique cards all stand on the board.
        set_global("spellPrerequisites", Call(s(), "array_create", {Value(0)}));
        for (const char* g : {"phoenixEngulfingFlameID", "phoenixFiresOfIndustryID", "phoenixRiseAgainID"})
            set_global(g, Value(123456));
        set_global("daySpeed", Value(2));
        const double cost = global("chaosGatewayCost").real();
        const size_t mana = 0;
        for (const Value& m : CardsOf(s(), "cMana")) Call(s(), "instance_destroy", {m});
        const double purchases = global("statsSpellPurchases").real();
        const Value opener = Opener(s());
        const Value choice = OpenChoice(s(), opener, c.kind);
        EXPECT_EQ(global("daySpeed").real(), 0);
        s().step(1);
        EXPECT_FALSE(Exists(s(), choice));
        EXPECT_EQ(global("chaosGatewayCost").real(), cost + c.cost_rise);
        const std::vector<Value> now = CardsOf(s(), "cMana");
        ASSERT_EQ(now.size(), mana + 3);
        // Made at the opener's sold-potion spot (3600, 2800), from where they jump apart.
        for (size_t i = mana; i < now.size(); ++i) {
            EXPECT_NEAR(Var(s(), now[i], "x").real(), 3600, 250);
            EXPECT_NEAR(Var(s(), now[i], "y").real(), 2800, 250);
        }
        for (const Value& m : now) Call(s(), "instance_destroy", {m});
        EXPECT_FALSE(global("playerPaused").truthy());
        EXPECT_EQ(global("daySpeed").real(), 2);
        EXPECT_EQ(global("statsSpellPurchases").real(), purchases);
    }
}

// Many purchases in one frame, each drawing at random: the chaos witch is never offered a banned
// card, a list holds at most one rite, and a peaceful run is never offered the void lantern.
TEST_F(SpellChoice, RandomOffersKeepTheirFilters)
{
    const auto offers = [&](const char* kind, int n) {
        std::vector<Value> choices;
        for (int i = 0; i < n; ++i) choices.push_back(OpenChoice(s(), Opener(s()), kind));
        s().step(1);
        std::vector<std::vector<std::string>> out;
        for (const Value& c : choices) {
            out.push_back(Offer(s(), c));
            Call(s(), "instance_destroy", {c});
        }
        return out;
    };
    const auto contains = [](const std::vector<std::string>& v, const std::string& k) {
        return std::find(v.begin(), v.end(), k) != v.end();
    };

    set_global("currentWitch", Value("chaos"));
    const std::vector<std::string> banned = cards_fixture::ArrayTexts(s(), global("chaosBannedSpells"));
    ASSERT_FALSE(banned.empty());
    for (const auto& offer : offers(nullptr, 25)) {
        EXPECT_FALSE(offer.empty());
        for (const std::string& k : offer) EXPECT_FALSE(contains(banned, k)) << k;
    }

    // Every rite admitted from the start, beside a few other cards: without the rule most lists
    // would hold two or three rites.
    set_global("currentWitch", Value("celestial"));
    const std::vector<std::string> rites = cards_fixture::ArrayTexts(s(), global("riteCards"));
    ASSERT_GE(rites.size(), 3u);
    const Value pool = Var(s(), Game(s()), "all_blueprints");
    Call(s(), "ds_list_clear", {pool});
    Value records = Call(s(), "array_create", {Value(0)});
    std::vector<std::string> keys = rites;
    for (const char* other : {"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"}) keys.push_back(other);
    for (const std::string& k : keys) {
        Call(s(), "ds_list_add", {pool, Value(k)});
        const Value record = Call(s(), "json_parse", {Value("{\"key\": \"" + k + "\", \"required\": []}")});
        Call(s(), "array_push", {records, record});
    }
    set_global("spellPrerequisites", records);
    for (const auto& offer : offers(nullptr, 20)) {
        EXPECT_EQ(offer.size(), 3u);
        EXPECT_LE(std::count_if(offer.begin(), offer.end(), [&](const std::string& k) { return contains(rites, k); }), 1);
    }
}

TEST_F(SpellChoice, APeacefulRunIsNeverOfferedTheVoidLantern)
{
    for (const bool peaceful : {true, false}) {
        SCOPED_TRACE(peaceful ? "peaceful" : "with attacks");
        set_global("peacefulMode", Value(peaceful));
        std::vector<Value> choices;
        for (int i = 0; i < 20; ++i) choices.push_back(OpenChoice(s(), Opener(s()), "wonder"));
        s().step(1);
        int lanterns = 0;
        for (const Value& c : choices) {
            const std::vector<std::string> offer = Offer(s(), c);
            EXPECT_EQ(offer.size(), 4u);
            lanterns += int(std::count(offer.begin(), offer.end(), "cVoidLantern1"));
            Call(s(), "instance_destroy", {c});
        }
        if (peaceful)
            EXPECT_EQ(lanterns, 0);
        else
            EXPECT_GT(lanterns, 0);
    }
}

// A plain purchase whose offer the test sets: the keys given, in order.
Value OpenWith(Scenario& s, const Value& opener, const std::vector<const char*>& keys)
{
    const Value choice = OpenChoice(s, opener);
    s.step(1);
    const Value list = Var(s, choice, "item_choices");
    Call(s, "ds_list_clear", {list});
    for (const char* k : keys) Call(s, "ds_list_add", {list, Value(k)});
    return choice;
}

// The cards stand 400 apart around the centre (340 from five on); the pointer on one highlights it.
TEST_F(SpellChoice, CardsStandAroundTheCentreWhereThePointerFindsThem)
{
    struct Case {
        std::vector<const char*> keys;
        std::vector<double> offsets;
    };
    const Case cases[] = {
        {{"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"}, {-400, 0, 400}},
        {{"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint", "cAutocaster"}, {-600, -200, 200, 600}},
    };
    const GuiMap m = Measure(s());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        const Value choice = OpenWith(s(), Opener(s()), c.keys);
        ASSERT_TRUE(AwaitOpenInput(s(), choice));
        const double cx = Var(s(), choice, "windowCenterX").real(), cy = Var(s(), choice, "windowCenterY").real() + 50;
        for (size_t i = c.offsets.size(); i-- > 0;) {
            PointerAt(s(), m, cx + c.offsets[i], cy);
            s().step(1);
            EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), double(i)) << "offset " << c.offsets[i];
        }
        PointerAt(s(), m, 2, 2);
        s().step(1);
        Call(s(), "instance_destroy", {choice});
    }
}

// Keys do nothing while the lock runs down; then the highlight wraps at both ends.
TEST_F(SpellChoice, KeysWaitForTheLockAndWrapAround)
{
    const Value choice = OpenWith(s(), Opener(s()), {"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"});
    ASSERT_NE(Lock(s(), choice), -1);
    Press(s(), "right");
    EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), 0);
    ASSERT_TRUE(AwaitOpenInput(s(), choice));
    Press(s(), "left");
    EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), 2);
    Press(s(), "right");
    EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), 0);
    Press(s(), "right");
    EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), 1);
}

// The text box's own wait before it takes an answer.
bool AwaitBox(Scenario& s)
{
    for (int i = 0; i < 60; ++i) {
        for (int b = 0; b < Count(s, object::oTextBox); ++b) {
            const Value box = Call(s, "instance_find", {Value(object::oTextBox), Value(b)});
            if (Var(s, box, "prompt").truthy() && Var(s, box, "waitToInteract").real() == 0) return true;
        }
        s.step(1);
    }
    return false;
}

// Enter asks about the highlighted card; No holds the lock for about five frames; Yes plays the
// closing animation, then the card is learned, handed to the opener and the board given back.
TEST_F(SpellChoice, PromptNoThenYesLearnsTheSpellAndHandsItOver)
{
    set_global("daySpeed", Value(3));
    const double purchases = global("statsSpellPurchases").real();
    const Value opener = Opener(s());
    const Value choice = OpenWith(s(), opener, {"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"});
    EXPECT_EQ(global("daySpeed").real(), 0);
    EXPECT_TRUE(global("playerPaused").truthy());
    ASSERT_TRUE(AwaitOpenInput(s(), choice));
    // The details box of the highlighted card is up first; the pick replaces nothing of it.
    int at = s().frame() + 1;
    Press(s(), "enter");
    const std::string name = Call(s(), "card_name_get", {Value("cFireballBlueprint")}).text();
    ASSERT_TRUE(Var(s(), choice, "prompting").truthy());
    EXPECT_EQ(Var(s(), choice, "promptedChoice").text(), "cFireballBlueprint");
    EXPECT_EQ(Played(s(), sound::sndSelect, at), 1);
    bool asked = false;
    for (int i = 0; i < Count(s(), object::oTextBox); ++i) {
        const Value box = Call(s(), "instance_find", {Value(object::oTextBox), Value(i)});
        const std::string text = Var(s(), box, "text").text();
        if (text.find("[#5D94FF]" + name + "[c_white]?") != std::string::npos) {
            asked = true;
            EXPECT_NE(text.find(Call(s(), "string_get", {Value("ui_choice_learn")}).text() + " [#5D94FF]"), std::string::npos);
        }
    }
    EXPECT_TRUE(asked);

    // No, the box's first answer: the lock then runs down from 5.
    ASSERT_TRUE(AwaitBox(s()));
    Press(s(), "enter");
    ASSERT_FALSE(Var(s(), choice, "prompting").truthy());
    EXPECT_FALSE(Var(s(), choice, "promptAnswer").truthy());
    // Right during the lock moves nothing; the lock opens about five frames after the answer.
    const int answered = s().frame();
    Press(s(), "right");
    EXPECT_EQ(Var(s(), choice, "menuItemSelected").real(), 0);
    while (Lock(s(), choice) != -1 && s().frame() < answered + 20) s().step(1);
    EXPECT_GE(s().frame() - answered, 5);
    EXPECT_LE(s().frame() - answered, 7);

    // Yes.
    Press(s(), "enter");
    ASSERT_TRUE(Var(s(), choice, "prompting").truthy());
    ASSERT_TRUE(AwaitBox(s()));
    at = s().frame() + 1;
    Press(s(), "left");
    Press(s(), "enter");
    ASSERT_TRUE(Var(s(), choice, "promptAnswer").truthy());
    int frames = 0;
    while (Exists(s(), choice) && frames < 120) {
        EXPECT_EQ(Var(s(), opener, "createSpell").real(), -1);
        s().step(1);
        ++frames;
    }
    EXPECT_FALSE(Exists(s(), choice));
    EXPECT_GE(frames, 40) << "the closing animation plays first";
    EXPECT_EQ(Played(s(), sound::sndEntry, at), 1);
    EXPECT_EQ(Var(s(), opener, "createSpell").text(), "cFireballBlueprint");
    const Value game_object = Game(s());
    const std::vector<std::string> known = ListTexts(s(), Var(s(), game_object, "known_blueprints"));
    EXPECT_NE(std::find(known.begin(), known.end(), "cFireballBlueprint"), known.end());
    const std::vector<std::string> names = ListTexts(s(), Var(s(), game_object, "known_blueprints_names"));
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_FALSE(global("playerPaused").truthy());
    EXPECT_TRUE(global("cameraCanPan").truthy());
    EXPECT_EQ(global("daySpeed").real(), 3);
    EXPECT_EQ(global("statsSpellPurchases").real(), purchases + 1);
}

// A card picked in the very frame that moves onto it (the pointer lands on another card and
// clicks, or Right and Enter come together) still asks its question, and Yes closes the screen:
// the move must not close the question with the old card's details, or the input stays locked
// and the board paused with nothing left to answer.
TEST_F(SpellChoice, APickInTheFrameThatMovesOntoACardStillAsksAndCloses)
{
    const GuiMap m = Measure(s());
    for (const bool pointer : {true, false}) {
        SCOPED_TRACE(pointer ? "pointer" : "keys");
        PointerAt(s(), m, 2, 2);
        s().step(1);
        const Value opener = Opener(s());
        const Value choice = OpenWith(s(), opener, {"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"});
        ASSERT_TRUE(AwaitOpenInput(s(), choice));
        const double cx = Var(s(), choice, "windowCenterX").real(), cy = Var(s(), choice, "windowCenterY").real() + 50;
        // The first card is highlighted with its details box up; for the keys, the pointer
        // lies off the cards, where it takes no highlight.
        PointerAt(s(), m, pointer ? cx - 400 : 2, pointer ? cy : 2);
        s().step(2);
        ASSERT_EQ(Var(s(), choice, "menuItemSelected").real(), 0);
        ASSERT_GE(Count(s(), object::oTextBox), 1);
        if (pointer) {
            PointerAt(s(), m, cx + 400, cy);
            s().mouse_button(1, true);
            s().step(1);
            s().mouse_button(1, false);
        } else {
            s().key_down(scenario::KeyCode("right"));
            s().key_down(scenario::KeyCode("enter"));
            s().step(1);
            s().key_up(scenario::KeyCode("right"));
            s().key_up(scenario::KeyCode("enter"));
        }
        s().step(1);
        const std::string picked = pointer ? "cMagnetBlueprint" : "cFreezeBlueprint";
        EXPECT_EQ(Var(s(), choice, "promptedChoice").text(), picked);
        ASSERT_TRUE(AwaitBox(s())) << "the question was closed unanswered";
        Press(s(), "left");
        Press(s(), "enter");
        for (int i = 0; i < 120 && Exists(s(), choice); ++i) s().step(1);
        ASSERT_FALSE(Exists(s(), choice)) << "the screen stays over a paused board";
        EXPECT_EQ(Var(s(), opener, "createSpell").text(), picked);
        EXPECT_FALSE(global("playerPaused").truthy());
        Call(s(), "instance_destroy", {opener});
        s().step(1);
    }
}

// A closing curve that never comes down to 0 still ends the screen once its position passes 1.
TEST_F(SpellChoice, ACurveStuckAboveZeroStillCloses)
{
    const Value opener = Opener(s());
    const Value choice = OpenWith(s(), opener, {"cSword"});
    const Value channel = Call(s(), "animcurve_channel_new");
    Value points = Call(s(), "array_create", {Value(0)});
    for (double px : {0.0, 1.0}) {
        const Value p = Call(s(), "animcurve_point_new");
        Call(s(), "variable_struct_set", {p, Value("posx"), Value(px)});
        Call(s(), "variable_struct_set", {p, Value("value"), Value(0.5)});
        Call(s(), "array_push", {points, p});
    }
    Call(s(), "variable_struct_set", {channel, Value("points"), points});
    ASSERT_EQ(Call(s(), "animcurve_channel_evaluate", {channel, Value(0.7)}).real(), 0.5);
    Set(s(), choice, "choiceAnimateCurve", channel);
    Set(s(), choice, "promptedChoice", Value("cSword"));
    Set(s(), choice, "promptAnswer", Value(true));
    int frames = 0;
    while (Exists(s(), choice) && frames < 200) {
        s().step(1);
        ++frames;
    }
    EXPECT_FALSE(Exists(s(), choice));
    EXPECT_LE(frames, 52);
    EXPECT_EQ(Var(s(), opener, "createSpell").text(), "cSword");
}

// ---- the spellbook ----

class Spellbook : public SpellChoice {
protected:
    Value panel() { return Call(s(), "instance_find", {Value(object::oSpellbook), Value(0)}); }
    Value button() { return Call(s(), "instance_find", {Value(object::oSpellbookButton), Value(0)}); }
    double num(const char* name) { return Var(s(), panel(), name).real(); }
    // Learns n blueprints of the shipped pool with names of their own, in place of what the run
    // knew, as the spell choice learns them (keys and names).
    std::vector<std::string> learn(int n)
    {
        const Value game_object = Game(s());
        const Value keys = Var(s(), game_object, "known_blueprints"), names = Var(s(), game_object, "known_blueprints_names");
        Call(s(), "ds_list_clear", {keys});
        Call(s(), "ds_list_clear", {names});
        const std::vector<std::string> pool = ListTexts(s(), Var(s(), game_object, "all_blueprints"));
        std::vector<std::string> learned;
        for (size_t i = 0; int(learned.size()) < n && i < pool.size(); ++i) {
            const std::string name = Call(s(), "card_name_get", {Value(pool[i])}).text();
            if (std::find(learned.begin(), learned.end(), name) != learned.end()) continue;
            Call(s(), "ds_list_add", {keys, Value(pool[i])});
            Call(s(), "ds_list_add", {names, Value(name)});
            learned.push_back(name);
        }
        return learned;
    }
    // Opens the panel by its verb and lets the slide end.
    void open_panel()
    {
        set_global("tutorialFirstSpell", Value(true));
        Press(s(), "tab");
        s().step(20);
        ASSERT_TRUE(Var(s(), panel(), "spellbookOpen").truthy());
        ASSERT_EQ(num("x"), 19);
    }
    std::vector<std::string> rows() { return ListTexts(s(), Var(s(), panel(), "sortedBlueprintKeys")); }
};

TEST_F(Spellbook, ThePanelAndItsButtonComeWithTheBoard)
{
    EXPECT_EQ(Count(s(), object::oSpellbook), 1);
    EXPECT_EQ(Count(s(), object::oSpellbookButton), 1);
    EXPECT_EQ(num("x"), num("closedX"));
    EXPECT_LT(num("closedX"), 0);
}

// Tab does nothing before the first spell; then it slides the panel in (overshooting, resting on
// 19 after 15 frames) and out again with their sounds, the button hiding and coming back; a pause
// shuts the panel at once.
TEST_F(Spellbook, TheVerbOpensAndClosesThePanelOnceSpellsAreIntroduced)
{
    set_global("tutorialFirstSpell", Value(false));
    Press(s(), "tab");
    s().step(2);
    EXPECT_FALSE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_EQ(num("x"), num("closedX"));
    EXPECT_FALSE(Var(s(), button(), "onScreen").truthy());

    set_global("tutorialFirstSpell", Value(true));
    Set(s(), button(), "onScreen", Value(true));
    int at = s().frame() + 1;
    Press(s(), "tab");
    EXPECT_TRUE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_FALSE(Var(s(), button(), "onScreen").truthy());
    EXPECT_EQ(Played(s(), sound::sndSelect, at), 1);
    EXPECT_TRUE(global("tutorialFirstSpellbook").truthy());
    double highest = num("x");
    for (int i = 0; i < 15; ++i) {
        s().step(1);
        highest = std::max(highest, num("x"));
    }
    EXPECT_GT(highest, 19) << "the slide overshoots";
    EXPECT_EQ(num("x"), 19);
    s().step(5);
    EXPECT_EQ(num("x"), 19);

    at = s().frame() + 1;
    Press(s(), "tab");
    EXPECT_FALSE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_TRUE(Var(s(), button(), "onScreen").truthy());
    EXPECT_EQ(Played(s(), sound::sndClose, at), 1);
    s().step(8);
    EXPECT_EQ(num("x"), num("closedX"));

    Press(s(), "tab");
    s().step(20);
    ASSERT_EQ(num("x"), 19);
    set_global("playerPaused", Value(true));
    s().step(1);
    EXPECT_FALSE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_EQ(num("x"), num("closedX"));
    EXPECT_TRUE(Var(s(), button(), "onScreen").truthy());
}

// Escape while the panel is open: the pause menu opens over a board without the panel, and after
// Escape again play resumes with the panel shut where it hides and the button back, not with the
// panel open as it was when the board was put to sleep.
TEST_F(Spellbook, EscapeShutsAnOpenPanelForGood)
{
    open_panel();
    Press(s(), "escape");
    ASSERT_TRUE(s().var("oPause", "paused").value.truthy());
    for (int i = 0; i < 60 && s().var("oPause", "waitToInteract").value.real() != 0; ++i) s().step(1);
    ASSERT_EQ(s().var("oPause", "waitToInteract").value.real(), 0) << "the pause menu never took input";
    Press(s(), "escape");
    s().step(1);
    ASSERT_FALSE(global("playerPaused").truthy()) << "play did not resume";
    s().step(20);
    EXPECT_FALSE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_EQ(num("x"), num("closedX"));
    EXPECT_TRUE(Var(s(), button(), "onScreen").truthy());
}

// A row's tooltip goes once the pointer leaves the row for a bare part of the panel.
TEST_F(Spellbook, ARowsTooltipGoesWhenThePointerLeavesTheRow)
{
    learn(3);
    const GuiMap m = Measure(s());
    open_panel();
    s().step(30);
    const double marker_half = Call(s(), "sprite_get_width", {Value(knl_asset::sprite::sListRowMarker)}).real() * 0.5;
    const auto panel_tooltips = [&] {
        int n = 0;
        for (int b = 0; b < Count(s(), object::oTextBox); ++b)
            n += Var(s(), Call(s(), "instance_find", {Value(object::oTextBox), Value(b)}), "origin").real() == panel().real();
        return n;
    };
    PointerAt(s(), m, num("x") + num("selectX") + marker_half - 8, num("scroller_y") + num("row1Y"));
    s().step(3);
    ASSERT_EQ(num("lastMenuItem"), 0);
    ASSERT_EQ(panel_tooltips(), 1);
    // The panel's top corner, above its title: on the panel, on none of its controls.
    PointerAt(s(), m, num("x") + 20, 20);
    s().step(3);
    ASSERT_TRUE(Call(s(), "mouse_gui_col", {Value(object::oSpellbook)}).truthy());
    EXPECT_EQ(panel_tooltips(), 0);
}

// Twelve learned spells stand in name order and stay after a change to German.
TEST_F(Spellbook, RowsSortByNameAndSurviveAChangeOfLanguage)
{
    std::vector<std::string> names = learn(12);
    ASSERT_EQ(names.size(), 12u);
    s().step(1);
    std::sort(names.begin(), names.end());
    std::vector<std::string> shown;
    for (const std::string& k : rows()) shown.push_back(Call(s(), "card_name_get", {Value(k)}).text());
    EXPECT_EQ(shown, names);
    EXPECT_EQ(num("menuOption"), 12);

    set_global("currentLanguage", Value("german"));
    s().step(1);
    const std::vector<std::string> german = rows();
    EXPECT_EQ(german.size(), 12u);
    const std::vector<std::string> listed = ListTexts(s(), Var(s(), Game(s()), "known_blueprints_names"));
    for (const std::string& k : german) {
        const std::string name = Call(s(), "card_name_get", {Value(k)}).text();
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << k;
    }
}

// In the grid, seven spells fill three columns across: 0, 3, 6 / 1, 4 / 2, 5; the pointer on a
// cell's picture hovers that spell.
TEST_F(Spellbook, SevenSpellsInTheGridFillThreeColumns)
{
    learn(7);
    const GuiMap m = Measure(s());
    open_panel();
    Set(s(), panel(), "toggleCurrent", Value("grid"));
    s().step(30);
    const double cell = Call(s(), "sprite_get_width", {Value(knl_asset::sprite::sCompendiumCell)}).real() * 0.3 + 8;
    const double left = num("x") + num("spellIconX") - 2.1 * cell - 3;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int column = i % 3, row = i / 3;
        PointerAt(s(), m, left + cell * column, num("scroller_y") + num("row1Y") + cell * row + 24);
        s().step(2);
        EXPECT_EQ(num("lastMenuItem"), i);
    }
}

// Interact held on a row takes the spell out as a card and hands it to the pointer on the sixth
// step; a quick click leaves the card where it was made. The hit area lies on the drawn marker.
TEST_F(Spellbook, TakingASpellOutHandsTheCardToThePointerWhenHeld)
{
    learn(3);
    const GuiMap m = Measure(s());
    open_panel();
    s().step(30);
    const std::string first = rows().at(0);
    const double marker_half = Call(s(), "sprite_get_width", {Value(knl_asset::sprite::sListRowMarker)}).real() * 0.5;
    // Near the marker's right end: inside it, and outside a rectangle shifted by the panel's x.
    const double gx = num("x") + num("selectX") + marker_half - 8;
    const double gy = num("scroller_y") + num("row1Y");
    PointerAt(s(), m, gx, gy);
    s().step(3);
    ASSERT_EQ(num("lastMenuItem"), 0);
    // The hovered row's tooltip is up, opened by the panel.
    bool tooltip = false;
    for (int b = 0; b < Count(s(), object::oTextBox); ++b)
        tooltip |= Var(s(), Call(s(), "instance_find", {Value(object::oTextBox), Value(b)}), "origin").real() == panel().real();
    EXPECT_TRUE(tooltip);

    struct Case {
        int held_frames;
        bool grabbed;
    };
    for (const Case c : {Case{2, false}, Case{8, true}}) {
        SCOPED_TRACE(c.held_frames);
        const size_t before = CardsOf(s(), first.c_str()).size();
        s().mouse_button(1, true);
        s().step(1);
        const std::vector<Value> made = CardsOf(s(), first.c_str());
        ASSERT_EQ(made.size(), before + 1);
        const Value card = made.back();
        int handed_at = -1;
        for (int i = 1; i < c.held_frames; ++i) {
            s().step(1);
            if (handed_at < 0 && global("grabbedCardID").real() == card.real()) handed_at = i;
        }
        s().mouse_button(1, false);
        s().step(2);
        if (c.grabbed) {
            EXPECT_EQ(handed_at, 6);
        } else {
            EXPECT_EQ(handed_at, -1);
            EXPECT_NE(Var(s(), card, "state").text(), "grabbed");
            EXPECT_EQ(global("createdBySpellbookID").real(), -1);
        }
        Call(s(), "instance_destroy", {card});
        set_global("grabbedCardID", Value(-4));
        s().step(2);
    }
}

// The wheel over the panel moves the list's target within [-max_scroll_distance, 26].
TEST_F(Spellbook, TheWheelScrollsWithinTheLimits)
{
    learn(12);
    const GuiMap m = Measure(s());
    open_panel();
    ASSERT_TRUE(Var(s(), panel(), "can_scroll").truthy());
    PointerAt(s(), m, num("x") + 100, 300);
    for (int i = 0; i < 12; ++i) {
        s().wheel(-1);
        s().step(1);
    }
    EXPECT_EQ(num("row1YTarget"), -num("max_scroll_distance"));
    s().step(40);
    EXPECT_EQ(num("row1Y"), -num("max_scroll_distance"));
    for (int i = 0; i < 12; ++i) {
        s().wheel(1);
        s().step(1);
    }
    EXPECT_EQ(num("row1YTarget"), 26);
}

// ---- the spell circle ----

TEST_F(SpellChoice, ACircleFadesGrowsAndGoesWithItsCard)
{
    const Value card = cards_fixture::MakeCard(s(), "cWood", 4000, 3000);
    const auto circle_on = [&](const Value& c) {
        const Value circle =
            Call(s(), "instance_create_layer", {Value(4000), Value(3000), Value("Instances"), Value(object::oSpellCircle)});
        Set(s(), circle, "origin", c);
        return circle;
    };
    const Value lasting = circle_on(card);
    s().step(1);
    EXPECT_NEAR(Var(s(), lasting, "image_alpha").real(), 0.925, 1e-6);
    EXPECT_NEAR(Var(s(), lasting, "image_xscale").real(), 1.02, 1e-6);
    EXPECT_EQ(Var(s(), lasting, "image_yscale").real(), Var(s(), lasting, "image_xscale").real());
    EXPECT_EQ(Var(s(), lasting, "depth").real(), Var(s(), card, "depth").real() - 1);
    s().step(13);
    EXPECT_TRUE(Exists(s(), lasting));
    s().step(1);
    EXPECT_FALSE(Exists(s(), lasting));

    const Value gone = circle_on(card);
    s().step(2);
    Call(s(), "instance_destroy", {card});
    s().step(1);
    EXPECT_FALSE(Exists(s(), gone));
}

// ---- looks ----

void ExpectFrameLooksLike(Scenario& s, const std::string& name)
{
    const scenario::Comparison c = s.compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/" + name + ".png", 2, 40);
    EXPECT_TRUE(c.ok) << name << ": " << c.message;
}

// The spell choice with three candidates (the first highlighted, its details box up) and the open
// spellbook in its grid view (regenerated with KILNARY_UPDATE_GOLDENS set).
TEST(SpellScreensLook, ChoiceAndGridMatchTheirReferences)
{
    auto game = board_room::Board({.pixels = true});
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("tutorialFirstSpellPurchase", Value(true)).ok);
    const Value opener = cards_fixture::MakeCard(s, "cWood", 4000, 3000);
    const Value choice = OpenWith(s, opener, {"cFireballBlueprint", "cFreezeBlueprint", "cMagnetBlueprint"});
    s.step(30);
    ExpectFrameLooksLike(s, "spell_choice");
    Call(s, "instance_destroy", {choice});
    Call(s, "instance_destroy", {opener});
    s.step(2);

    const Value game_object = cards_fixture::GameObject(s);
    const std::vector<std::string> pool = ListTexts(s, Var(s, game_object, "all_blueprints"));
    for (int i = 0; i < 7; ++i) {
        Call(s, "ds_list_add", {Var(s, game_object, "known_blueprints"), Value(pool[i])});
        Call(s, "ds_list_add", {Var(s, game_object, "known_blueprints_names"), Call(s, "card_name_get", {Value(pool[i])})});
    }
    ASSERT_TRUE(s.set_global("tutorialFirstSpell", Value(true)).ok);
    ASSERT_TRUE(s.set_global("tutorialFirstSpellbook", Value(true)).ok);
    ASSERT_TRUE(s.set_global("spellbookToggleCurrent", Value("grid")).ok);
    const Value panel = Call(s, "instance_find", {Value(object::oSpellbook), Value(0)});
    Set(s, panel, "toggleCurrent", Value("grid"));
    Press(s, "tab");
    s.step(40);
    ExpectFrameLooksLike(s, "spellbook_grid");
}

// The whole purchase in the board: potions bought at the Spells button open the screen, Enter and
// Yes pick the highlighted card, and the button makes that card where the potions were paid.
TEST_F(SpellChoice, ASpellBoughtAtTheSpellsButtonComesOntoTheBoard)
{
    const Value button = cards_fixture::MakeInstance(s(), object::oButtons, 200, 240);
    Set(s(), button, "text", Value("Spells"));
    Set(s(), button, "costBlueprintsCredit", Value(2));
    const Value potion = cards_fixture::MakeCard(s(), "cPotion", 3000, 2600);
    Call(s(), "ds_list_add", {global("potionIDList"), potion});
    ASSERT_TRUE(cards_fixture::CallAs(s(), button, "auto_purchase", {Value("cPotion"), Value(1)}).ok);
    ASSERT_EQ(Count(s(), object::oSpellChoice), 1);
    const Value choice = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(0)});
    s().step(1);
    const std::vector<std::string> offer = Offer(s(), choice);
    ASSERT_FALSE(offer.empty());
    ASSERT_TRUE(AwaitOpenInput(s(), choice));
    Press(s(), "enter");
    ASSERT_TRUE(AwaitBox(s()));
    Press(s(), "left");
    Press(s(), "enter");
    for (int i = 0; i < 120 && Exists(s(), choice); ++i) s().step(1);
    ASSERT_FALSE(Exists(s(), choice));
    s().step(2);
    const std::vector<Value> made = CardsOf(s(), offer[0].c_str());
    ASSERT_FALSE(made.empty()) << offer[0];
    EXPECT_EQ(Var(s(), button, "createSpell").real(), -1);
    const std::vector<std::string> known = ListTexts(s(), Var(s(), Game(s()), "known_blueprints"));
    EXPECT_NE(std::find(known.begin(), known.end(), offer[0]), known.end());
}

// A screen ended before its first draw has no list to count or free; the board comes back all
// the same.
TEST_F(SpellChoice, AScreenEndedBeforeItsFirstDrawStillUnpauses)
{
    set_global("daySpeed", Value(1));
    const double purchases = global("statsSpellPurchases").real();
    const Value choice = OpenChoice(s(), Opener(s()));
    EXPECT_TRUE(global("playerPaused").truthy());
    Call(s(), "instance_destroy", {choice});
    EXPECT_FALSE(Exists(s(), choice));
    EXPECT_FALSE(global("playerPaused").truthy());
    EXPECT_EQ(global("daySpeed").real(), 1);
    EXPECT_EQ(global("statsSpellPurchases").real(), purchases);
    s().step(2);
    EXPECT_TRUE(s().running());
}

// The button: a click opens the panel with its sound and hides the button; the grid button then
// switches the view and keeps it for the run.
TEST_F(Spellbook, TheButtonOpensThePanelAndTheViewButtonsSwitchTheView)
{
    learn(4);
    const GuiMap m = Measure(s());
    set_global("tutorialFirstSpell", Value(true));
    set_global("tutorialFirstSpellbook", Value(true));
    Set(s(), button(), "onScreen", Value(true));
    s().step(1);
    const double text_y = Var(s(), button(), "textY").real();
    PointerAt(s(), m, 100, text_y);
    s().step(1);
    int at = s().frame() + 1;
    s().mouse_button(1, true);
    s().step(1);
    s().mouse_button(1, false);
    s().step(1);
    EXPECT_TRUE(Var(s(), panel(), "spellbookOpen").truthy());
    EXPECT_FALSE(Var(s(), button(), "onScreen").truthy());
    EXPECT_EQ(Played(s(), sound::sndSelect, at), 1);
    s().step(20);
    ASSERT_EQ(num("x"), 19);

    PointerAt(s(), m, num("x") + num("toggleGridX"), num("buttonPromptY"));
    s().step(1);
    at = s().frame() + 1;
    s().mouse_button(1, true);
    s().step(1);
    s().mouse_button(1, false);
    s().step(1);
    EXPECT_EQ(Var(s(), panel(), "toggleCurrent").text(), "grid");
    EXPECT_EQ(global("spellbookToggleCurrent").text(), "grid");
    EXPECT_EQ(Played(s(), sound::sndHover, at), 1);
    // The button of the view shown does nothing.
    at = s().frame() + 1;
    s().mouse_button(1, true);
    s().step(1);
    s().mouse_button(1, false);
    s().step(1);
    EXPECT_EQ(Played(s(), sound::sndHover, at), 0);
}

// Dragging the thumb moves the list by the drag ratio with the pointer; letting go hands the
// place to the wheel's target.
TEST_F(Spellbook, DraggingTheThumbScrollsTheList)
{
    learn(12);
    const GuiMap m = Measure(s());
    open_panel();
    s().step(30);
    ASSERT_EQ(num("row1Y"), 26);
    const double range = num("scrollbar_height") - num("scrollbar_button_height");
    const double max_scroll = num("max_scroll_distance");
    const double ratio = num("scrollbar_height") - max_scroll < num("scrollbar_button_min_height") ? max_scroll / range : 1;
    const double bx = num("x") + num("scrollbar_x") + 5, by = num("scrollbar_top") + 40;
    PointerAt(s(), m, bx, by);
    s().step(1);
    s().mouse_button(1, true);
    s().step(1);
    ASSERT_TRUE(Var(s(), panel(), "scrollbar_dragging").truthy());
    const double start = num("scrollbar_pos_point"), grabbed_at = num("scrollbar_drag_point");
    PointerAt(s(), m, bx, by + 60);
    s().step(1);
    const double moved = Call(s(), "device_mouse_y_to_gui", {Value(0)}).real() - grabbed_at;
    EXPECT_NEAR(num("row1Y"), std::max(-max_scroll, start - moved * ratio), 1e-6);
    s().mouse_button(1, false);
    s().step(1);
    EXPECT_FALSE(Var(s(), panel(), "scrollbar_dragging").truthy());
    EXPECT_EQ(num("row1YTarget"), num("row1Y"));
}

// A card taken out and gone before the hand-over leaves nothing to hand over: the panel goes back
// to idle and nothing is dragged.
TEST_F(Spellbook, AHandOverWhoseCardIsGoneFallsBackToIdle)
{
    learn(3);
    const GuiMap m = Measure(s());
    open_panel();
    s().step(30);
    PointerAt(s(), m, num("x") + num("selectX"), num("scroller_y") + num("row1Y"));
    s().step(2);
    s().mouse_button(1, true);
    s().step(1);
    const Value card = global("createdBySpellbookID");
    ASSERT_TRUE(Exists(s(), card));
    Call(s(), "instance_destroy", {card});
    s().step(8);
    EXPECT_EQ(global("createdBySpellbookID").real(), -1);
    EXPECT_FALSE(Var(s(), panel(), "grabbedTimerAllow").truthy());
    EXPECT_EQ(global("grabbedCardID").real(), -4);
    s().mouse_button(1, false);
    s().step(1);
}

// The panel's list and surface go with the board room (surfaces need the drawing device).
TEST(SpellbookRoom, ThePanelFreesItsListAndSurfaceWithItsRoom)
{
    auto game = board_room::Board({.pixels = true});
    ASSERT_TRUE(game);
    Scenario& s = *game;
    // The open panel draws its rows on its surface (making it again if it was lost).
    ASSERT_TRUE(s.set_global("tutorialFirstSpell", Value(true)).ok);
    Press(s, "tab");
    s.step(20);
    const Value panel = Call(s, "instance_find", {Value(object::oSpellbook), Value(0)});
    const Value list = Var(s, panel, "sortedBlueprintKeys"), surface = Var(s, panel, "scroller_surface");
    ASSERT_TRUE(Call(s, "ds_exists", {list, Value(2)}).truthy());
    ASSERT_TRUE(Call(s, "surface_exists", {surface}).truthy());
    board_room::GoTo(s, knl_asset::room::Title);
    EXPECT_EQ(Count(s, object::oSpellbook), 0);
    EXPECT_FALSE(Call(s, "ds_exists", {list, Value(2)}).truthy());
    EXPECT_FALSE(Call(s, "surface_exists", {surface}).truthy());
}

} // namespace
