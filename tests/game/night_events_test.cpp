// The night's decisions and effects in the game as it ships: which events a nightfall decides on
// fixture boards (a table dumped to a golden file), the step machine's choice among them, the
// effects of the council, the faerie cities' fall and the new day's settlement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "knl_assets.h"
#include "tests/game/end_of_day_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using namespace night_fixture;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// A night made directly (its Create decides everything), for tests that read its decisions.
Value MakeNight(Scenario& s)
{
    return Call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oEndOfDay)});
}
void Destroy(Scenario& s, const Value& instance)
{
    if (Call(s, "instance_exists", {instance}).truthy()) Call(s, "instance_destroy", {instance});
}
std::string Flag(Scenario& s, const Value& night, const char* name) { return V(s, night, name).truthy() ? "1" : "0"; }

// ---- the decisions ----

struct Arrangement {
    const char* name;
    std::function<void(Scenario&, std::vector<Value>&)> arrange;
};

// A faerie city of the friendship given.
Value City(Scenario& s, const char* card_key, const char* friendship, double x)
{
    const Value city = NewCard(s, card_key, x, 3600);
    SetV(s, city, "friendshipState", Value(friendship));
    return city;
}

// The void king standing (any live card serves as his id) with d nights since he came.
void King(Scenario& s, std::vector<Value>& made, int nights)
{
    made.push_back(NewCard(s, "cVoidling", 2600, 3600));
    SetG(s, "voidKing2ID", made.back());
    SetG(s, "voidKingDayCount", Value(nights));
}

// The city a faerie event names, by its friendship, or "-".
std::string Target(Scenario& s, const Value& id)
{
    if (id == -1 || !Call(s, "instance_exists", {id}).truthy()) return "-";
    return V(s, id, "friendshipState").text();
}

TEST(NightEvents, NightfallDecidesTheEventsOfEachBoardAsTheGoldenTableSays)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const auto moon = [](int day, int phase, bool peaceful = false) {
        return [=](Scenario& s, std::vector<Value>&) {
            SetG(s, "currentDay", Value(day));
            SetG(s, "lunarPhase", Value(phase));
            SetG(s, "peacefulMode", Value(peaceful));
        };
    };
    const auto faerie = [](int nights, std::vector<const char*> friendships) {
        return [=](Scenario& s, std::vector<Value>& made) {
            King(s, made, nights);
            double x = 3000;
            for (const char* fs : friendships) made.push_back(City(s, "cFaerieCity2", fs, x += 300));
        };
    };
    const std::vector<Arrangement> setups = {
        {"moon 8 on day 7", moon(7, 8)},
        {"moon 8 on day 8", moon(8, 8)},
        {"moon 12 on day 8", moon(8, 12)},
        {"moon 16 on day 9", moon(9, 16)},
        {"moon 12 on day 7", moon(7, 12)},
        {"moon 12 on day 9, peaceful", moon(9, 12, true)},
        {"moon 16 on day 9, peaceful", moon(9, 16, true)},
        {"faerie row 0, hostile", faerie(0, {"Neutral", "Hostile"})},
        {"faerie row 1, neutral", faerie(1, {"Neutral", "Friendly"})},
        {"faerie row 2, friendly only", faerie(2, {"Friendly"})},
        {"faerie row 3, friendly", faerie(3, {"Hostile", "Friendly", "Friendly"})},
        {"faerie row 3, no friend", faerie(3, {"Hostile"})},
        {"faerie row 8, neutral", faerie(8, {"Neutral"})},
        {"faerie after row 8", faerie(9, {"Hostile"})},
        {"warlord warned", [](Scenario& s, std::vector<Value>& made) {
             made.push_back(NewCard(s, "cVoidling", 2600, 3900));
             SetG(s, "crisisWarlordWarningID", made.back());
             SetG(s, "crisisWarlordWarningDays", Value(1));
         }},
        {"warlord under a new moon", [](Scenario& s, std::vector<Value>& made) {
             made.push_back(NewCard(s, "cVoidling", 2600, 3900));
             SetG(s, "crisisWarlordWarningID", made.back());
             SetG(s, "crisisWarlordWarningDays", Value(1));
             SetG(s, "currentDay", Value(9));
             SetG(s, "lunarPhase", Value(12));
         }},
        {"trader on day 15", [](Scenario& s, std::vector<Value>&) { SetG(s, "currentDay", Value(15)); }},
        {"trader on day 16", [](Scenario& s, std::vector<Value>&) {
             SetG(s, "currentDay", Value(16));
             SetG(s, "traderDayCount", Value(5));
         }},
        {"trader on day 16 with cTradeConnections3", [](Scenario& s, std::vector<Value>& made) {
             SetG(s, "currentDay", Value(16));
             SetG(s, "traderDayCount", Value(5));
             made.push_back(NewCard(s, "cTradeConnections3", 2600, 4200));
             SetG(s, "wonderTradeConnections3", made.back());
         }},
        {"letter on day 4", [](Scenario& s, std::vector<Value>&) { SetG(s, "currentDay", Value(4)); }},
        {"letter on day 4 with one on the board", [](Scenario& s, std::vector<Value>& made) {
             SetG(s, "currentDay", Value(4));
             made.push_back(NewCard(s, "cVoidling", 2600, 4200));
             SetG(s, "storyMessageCardID", made.back());
         }},
    };
    std::vector<std::string> lines;
    for (const Arrangement& c : setups) {
        SCOPED_TRACE(c.name);
        // Every set-up starts from the same plain night.
        for (const char* id : {"voidKing2ID", "crisisWarlordWarningID", "crisisInfectionWarningID", "storyMessageCardID",
                               "wonderTradeConnections3", "lighthouseID"})
            SetG(s, id, Value(-1));
        SetG(s, "currentDay", Value(3));
        SetG(s, "lunarPhase", Value(3));
        SetG(s, "peacefulMode", Value(false));
        SetG(s, "traderDayCount", Value(0));
        SetG(s, "crisisWarlordWarningDays", Value(0));
        SetG(s, "storyMessageStep", Value(1));
        std::vector<Value> made;
        c.arrange(s, made);
        const Value night = MakeNight(s);
        lines.push_back(std::string(c.name) + ": moon " + V(s, night, "lunarPhase").text() + ", faerie destroy " +
                        Flag(s, night, "faerieDestroy") + " " + Target(s, V(s, night, "faerieDestroyTarget")) +
                        ", faerie friendly " + Flag(s, night, "faerieFriendly") + " " +
                        Target(s, V(s, night, "faerieFriendlyTarget")) + " of " +
                        V(s, night, "faerieFriendlyCount").text() + ", warlord " + Flag(s, night, "warlord") +
                        ", infection " + Flag(s, night, "infection") + ", letter " + Flag(s, night, "deliverMessage") +
                        ", judge " + Flag(s, night, "judgeTime") + ", trader " + Flag(s, night, "traderTime") +
                        " (count " + G(s, "traderDayCount").text() + "), king " + Flag(s, night, "summonKing"));
        Destroy(s, night);
        for (const Value& m : made) Destroy(s, m);
    }
    MatchesGolden(lines, "night_events.txt");
}

// ---- the step machine's choice ----

// Shortens every hold of the running night to a few frames, so that a test can walk a whole
// night; the fades keep their length.
std::vector<std::string> QuickSteps(Scenario& s, const Value& night, int frames = 3000)
{
    SetV(s, night, "timerSet", Value(4));
    SetV(s, night, "timer", Value(4));
    std::vector<std::string> steps;
    for (int i = 0; i < frames; ++i) {
        if (!Call(s, "instance_exists", {night}).truthy()) break;
        const std::string step = V(s, night, "step").text();
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        s.step(1);
    }
    return steps;
}

TEST(NightSteps, TheFlagsChooseAtMostOneVisitorAndOneGreatEventInTheirOrder)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const struct Case {
        const char* what;
        int day;
        std::vector<std::pair<const char*, Value>> flags;
        std::vector<std::string> steps;
    } cases[] = {
        {"day 3, herald flag ignored", 3, {{"ancientWaypoint", Value(true)}}, {"hour", "enemies", "end"}},
        {"judge before trader", 3, {{"traderTime", Value(true)}, {"judgeTime", Value(true)}},
         {"hour", "enemies", "judge", "end"}},
        {"day 6, the herald's three steps", 6, {{"ancientWaypoint", Value(true)}},
         {"hour", "enemies", "council", "herald1", "herald2", "end"}},
        {"new moon, then the lighthouse", 9, {{"lunarPhase", Value("new")}, {"lighthouse", Value(true)}},
         {"hour", "enemies", "new", "lighthouse", "end"}},
        {"day 6, warlord before infection", 6, {{"warlord", Value(true)}, {"infection", Value(true)}},
         {"hour", "enemies", "council", "warlord", "end"}},  // last: its warlord's fighters stay on the board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetG(s, "currentDay", Value(c.day));
        SetG(s, "lunarPhase", Value(3));
        SetG(s, "lighthouseID", Value(-1));
        const Value night = MakeNight(s);
        for (const auto& [name, v] : c.flags) SetV(s, night, name, v);
        EXPECT_EQ(QuickSteps(s, night), c.steps);
        Destroy(s, night);
        for (const char* hold : {"playerPaused", "devHideHUD"}) SetG(s, hold, Value(false));
        SetG(s, "daySpeed", Value(1));
    }
}

// The herald's message types itself in with its voice on every herald night, though the text
// element of an earlier night is still alive in the cache (held here by a global, as it is until
// the collector frees it).
TEST(NightSteps, TheHeraldTypesWithItsVoiceOnEveryHeraldNight)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    for (int night_number = 1; night_number <= 2; ++night_number) {
        SCOPED_TRACE("herald night " + std::to_string(night_number));
        SetG(s, "currentDay", Value(6));
        const Value night = MakeNight(s);
        SetV(s, night, "ancientWaypoint", Value(true));
        // Holds long enough for the herald's text to type out completely.
        SetV(s, night, "timerSet", Value(60));
        SetV(s, night, "timer", Value(4));
        size_t mark = 0;
        bool herald = false;
        for (int i = 0; i < 3000 && Call(s, "instance_exists", {night}).truthy(); ++i) {
            if (!herald && V(s, night, "step").text() == "herald2") {
                herald = true;
                mark = s.audio_log().size();
            }
            if (herald && V(s, night, "step").text() != "herald2") break;
            s.step(1);
        }
        ASSERT_TRUE(herald);
        const std::vector<int> sounds = SoundsSince(s, mark);
        EXPECT_GT(std::count(sounds.begin(), sounds.end(), int(sound::sndHeraldTyping)), 3) << "the typing voice";
        const Value shadow = Value("[") + Call(s, "set_font_string", {Value(knl_asset::font::fLarge)}) +
                             "][fa_center][fa_middle][c_black][jitter]" + Call(s, "string_get", {Value("end_herald")});
        SetG(s, "keptHerald", Call(s, "folio", {shadow}));
        Destroy(s, night);
        for (const char* hold : {"playerPaused", "devHideHUD"}) SetG(s, hold, Value(false));
    }
}

// From day 5 a press cuts a fully shown council short; the herald's message cannot be cut.
TEST(NightSteps, AKeyCutsTheCouncilShortButNotTheHerald)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "currentDay", Value(6));
    const Value night = MakeNight(s);
    SetV(s, night, "ancientWaypoint", Value(true));
    const auto wait_for = [&](const char* step) {
        for (int i = 0; i < 3000 && V(s, night, "step").text() != step; ++i) s.step(1);
        for (int i = 0; i < 60 && V(s, night, "textAlpha").real() < 1; ++i) s.step(1);
        ASSERT_EQ(V(s, night, "step").text(), step);
        ASSERT_EQ(V(s, night, "textAlpha"), 1);
    };
    const auto press = [&] {
        s.key_down(scenario::KeyCode("Z"));
        s.step(1);
        s.key_up(scenario::KeyCode("Z"));
    };
    wait_for("council");
    const double held = V(s, night, "timer").real();
    EXPECT_GT(held, 100);
    press();
    EXPECT_EQ(V(s, night, "timer"), 0) << "the press ends the hold";
    s.step(1);
    EXPECT_EQ(V(s, night, "textAlphaTarget"), 0) << "the next gated frame starts the fade-out";

    wait_for("herald2");
    for (int i = 0; i < 300; ++i) s.step(1);
    const double before = V(s, night, "timer").real();
    press();
    EXPECT_EQ(V(s, night, "timer"), before - 1) << "the hold goes on a frame at a time";
    EXPECT_EQ(V(s, night, "step").text(), "herald2");
}

// ---- the effects ----

// The first council of a run gives the familiar quest; the phoenix witch's is the first quest.
// An empty quest list gives no card (and no error).
TEST(NightEffects, TheFirstCouncilGivesTheFamiliarQuestAndAnEmptyListGivesNothing)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const struct Case {
        const char* witch;
        bool empty;
        const char* quest;
    } cases[] = {{"phoenix", false, "cCouncilQuest0"}, {"celestial", false, "cCouncilQuest3"}, {"celestial", true, ""}};
    // (A change of witch makes the game manager put the quest list back, so the emptied list
    // comes last, after a night of the same witch.)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.witch) + (c.empty ? ", no quests" : ""));
        SetG(s, "currentWitch", Value(c.witch));
        SetG(s, "previousQuest", Value(-4));
        SetG(s, "currentDay", Value(6));
        const Value quests = board_room::Call(s, "variable_instance_get", {First(s, object::oGame), Value("all_quests")});
        if (c.empty) Call(s, "ds_list_clear", {quests});
        const int cards = Count(s, object::oCard);
        const Value night = MakeNight(s);
        SetV(s, night, "step", Value("council"));
        SetV(s, night, "textAlpha", Value(1));
        SetV(s, night, "textAlphaTarget", Value(1));
        SetV(s, night, "timer", Value(0));
        s.step(1);
        EXPECT_TRUE(s.running());
        if (c.empty) {
            EXPECT_EQ(Count(s, object::oCard), cards);
        } else {
            ASSERT_EQ(Count(s, object::oCard), cards + 1);
            const Value quest = Call(s, "instance_find", {Value(object::oCard), Value(cards)});
            EXPECT_EQ(V(s, quest, "key").text(), c.quest);
            Destroy(s, quest);
        }
        Destroy(s, night);
    }
}

// A faerie city with three occupied slots, one of them an enemy: the city, its slots and the
// enemy go; the two buildings lie loose and placed; two moondrops and a bone lie where it stood.
TEST(NightEffects, AFallenFaerieCityLeavesItsBuildingsLooseAndItsEnemyGone)
{
    Night n = Board();
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "settingsMoondropRate", Value(0));
    const Value city = City(s, "cFaerieCity2", "Hostile", 3600);
    std::vector<Value> held = {NewCard(s, "cSunAltar", 3500, 3800), NewCard(s, "cBone", 3600, 3800),
                               NewCard(s, "cVoidling", 3700, 3800)};
    std::vector<Value> slots;
    for (const Value& card : held) {
        InSlot(s, card, city);
        slots.push_back(V(s, card, "buildingSlotID"));
    }
    const int cards = Count(s, object::oCard);
    const Value night = MakeNight(s);
    SetV(s, night, "faerieDestroyTarget", city);
    SetV(s, night, "step", Value("faerie destroy"));
    SetV(s, night, "textAlpha", Value(1));
    SetV(s, night, "textAlphaTarget", Value(1));
    SetV(s, night, "timer", Value(0));
    s.step(1);
    ASSERT_TRUE(s.running());
    EXPECT_FALSE(Call(s, "instance_exists", {city}).truthy());
    for (const Value& slot : slots) EXPECT_FALSE(Call(s, "instance_exists", {slot}).truthy());
    EXPECT_FALSE(Call(s, "instance_exists", {held[2]}).truthy()) << "the enemy in its slot";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Call(s, "instance_exists", {held[i]}).truthy());
        EXPECT_EQ(V(s, held[i], "buildingSlotID"), -1);
        EXPECT_EQ(V(s, held[i], "state").text(), "placed");
    }
    std::vector<std::string> made;
    for (int i = cards - 2; i < Count(s, object::oCard); ++i)
        made.push_back(V(s, Call(s, "instance_find", {Value(object::oCard), Value(i)}), "key").text());
    EXPECT_EQ(std::count(made.begin(), made.end(), "cMoondrop"), 2);
    EXPECT_EQ(std::count(made.begin(), made.end(), "cBone"), 1);
    EXPECT_EQ(Count(s, object::oCard), cards - 2 + 3);
    Destroy(s, night);
}

// ---- the new day ----

// The chaos witch's daily armour, limited by her cap; and a void king without arm cards wakes
// nothing and raises no error (a missing arm counts as awake).
TEST(NewDay, TheChaosArmourIsCappedAndAMissingArmCardIsLeftAlone)
{
    // The witch's armour cap is her maximum hit points.
    Night n = Board({}, 2, 1);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    SetG(s, "currentWitch", Value("chaos"));
    SetG(s, "chaosDailyMinimumArmor", Value(3));
    const Value king = NewCard(s, "cVoidling", 2600, 3600);
    SetG(s, "voidKing2ID", king);
    SetG(s, "voidKing1ID", Value(-1));
    const Value arm3 = NewCard(s, "cVoidling", 2900, 3600);
    SetG(s, "voidKing3ID", arm3);
    Call(s, "instance_destroy", {arm3});
    SetG(s, "voidKingDayCount", Value(4));
    const Value night = MakeNight(s);
    SetV(s, night, "step", Value("end"));
    SetV(s, night, "complete", Value(true));
    s.step(1);
    ASSERT_TRUE(s.running()) << "no error from the missing arms";
    EXPECT_EQ(V(s, n.witch, "armor"), 2) << "the minimum 3, capped at 2";
    EXPECT_EQ(Count(s, object::oArmorGain), 1);
    EXPECT_EQ(G(s, "voidKingDayCount"), 5);
    EXPECT_FALSE(G(s, "playerPaused").truthy());
    Destroy(s, night);

    // With armour at the minimum nothing more comes.
    SetV(s, n.witch, "hp", Value(9));
    SetV(s, n.witch, "armor", Value(3));
    const Value second = MakeNight(s);
    SetV(s, second, "step", Value("end"));
    SetV(s, second, "complete", Value(true));
    s.step(1);
    EXPECT_EQ(V(s, n.witch, "armor"), 3);
    Destroy(s, second);
}

} // namespace
