// The board's walls in the game as it ships: expansions requested the way the card rules and the
// end of the day request them (counter raised, play paused, the camera's flag set) and handed
// over by the camera; and the board's size put straight on the first frame from the run's slot
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/villages_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
using namespace villages_fixture;

constexpr double k_amount = 460;

bool Global(Scenario& s, const char* name) { return s.global(name).value.truthy(); }

// The walls by side.
std::map<std::string, Value> Walls(Scenario& s)
{
    std::map<std::string, Value> out;
    for (const Value& wall : All(s, object::oWall))
        for (const char* side : {"left", "right", "top", "bottom"})
            if (Get(s, wall, side).truthy()) out[side] = wall;
    EXPECT_EQ(out.size(), 4u);
    return out;
}

// An expansion requested: its counter raised, play paused, the camera told.
void Request(Scenario& s, const char* counter, const char* flag)
{
    ASSERT_TRUE(s.set_global(counter, Value(s.global(counter).value.real() + 1)).ok);
    for (const char* g : {"cameraCanPan", "cameraCanZoom"}) ASSERT_TRUE(s.set_global(g, Value(false)).ok);
    for (const char* g : {"playerPaused", "devHideHUD"}) ASSERT_TRUE(s.set_global(g, Value(true)).ok);
    board_room::Set(s, "oCamera", "rememberedDaySpeed", s.global("daySpeed").value);
    ASSERT_TRUE(s.set_global("daySpeed", Value(0)).ok);
    board_room::Set(s, "oCamera", flag, Value(true));
}

// Steps until the wall's flag is handed over by the camera; the frames it took.
int UntilHandedOver(Scenario& s, const Value& wall, const char* flag)
{
    int frames = 0;
    while (!Get(s, wall, flag).truthy() && frames < 400) {
        s.step(1);
        ++frames;
    }
    return frames;
}

TEST(Walls, AnEastWestExpansionMovesTheSideWallsHoldsAndGivesPlayBack)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    std::map<std::string, Value> walls = Walls(s);
    const double left0 = Num(s, walls["left"], "x"), right0 = Num(s, walls["right"], "x");
    EXPECT_EQ(left0, Num(s, walls["left"], "startX"));
    EXPECT_EQ(Get(s, walls["left"], "right_id"), walls["right"]);
    const Value marker = Call(s, "instance_find", {Value(object::oMapMarkerBottomRight), Value(0)});
    const double marker0 = Num(s, marker, "x");
    const Value fill = Get(s, walls["right"], "bg_right_id");
    const double fill0 = Num(s, fill, "x");

    // The walls are solid along the board's edges and open inside it.
    auto wall_at = [&](double x, double y) {
        return Call(s, "collision_point", {Value(x), Value(y), Value(object::oWall), Value(false), Value(false)}).real();
    };
    EXPECT_EQ(wall_at(left0, 3000), walls["left"].real());
    EXPECT_EQ(wall_at(right0, 1000), walls["right"].real());
    EXPECT_EQ(wall_at(4000, 2150), walls["top"].real());
    EXPECT_EQ(wall_at(7000, 3850), walls["bottom"].real());
    EXPECT_LT(wall_at(4000, 3000), 0);

    Request(s, "expansionsPerformed", "expansionTime");
    const int waited = UntilHandedOver(s, walls["left"], "expansionTime");
    EXPECT_EQ(waited, int(Num(s, Call(s, "instance_find", {Value(object::oCamera), Value(0)}), "expansionTimeTimerSet")) + 1);
    const size_t calls0 = s.audio_log().size();
    int moving = 0;
    while (Num(s, walls["right"], "x") != right0 + k_amount && moving < 1000) {
        s.step(1);
        ++moving;
    }
    // The hand-over frame is the first moving frame.
    EXPECT_EQ(moving + 1, int(k_amount / 2));
    EXPECT_EQ(Num(s, walls["left"], "x"), left0 - k_amount);
    EXPECT_EQ(Num(s, marker, "x"), marker0 + k_amount);
    EXPECT_EQ(Num(s, fill, "x"), fill0 + k_amount);
    EXPECT_GT(Call(s, "instance_number", {Value(object::oSmoke)}).to_int(), 0);
    // The hold: 120 frames from the arrival frame, play still paused; the next ends it.
    s.step(120);
    EXPECT_TRUE(Global(s, "playerPaused"));
    EXPECT_TRUE(Get(s, walls["left"], "expansionTime").truthy());
    s.step(1);
    EXPECT_FALSE(Global(s, "playerPaused"));
    EXPECT_TRUE(Global(s, "cameraCanPan"));
    EXPECT_FALSE(Global(s, "devHideHUD"));
    EXPECT_FALSE(Get(s, walls["right"], "expansionTime").truthy());
    EXPECT_EQ(Num(s, walls["right"], "expansionEndTimer"), 120);
    // The first expansion's sound: both walls ask for it on one frame, one voice plays.
    int first_sound = 0;
    const std::string first = std::to_string(knl_asset::sound::sndMorning);
    for (size_t i = calls0; i < s.audio_log().size(); ++i) {
        const scenario::AudioCall& c = s.audio_log()[i];
        if (c.arguments.empty() || c.arguments[0] != first) continue;
        if (c.call == "audio_play_sound") ++first_sound;
        if (c.call == "audio_stop_sound") --first_sound;
    }
    EXPECT_EQ(first_sound, 1);
    s.step(5);
    EXPECT_EQ(Num(s, walls["left"], "x"), left0 - k_amount);
    EXPECT_EQ(wall_at(left0 - k_amount, 3000), walls["left"].real());
    EXPECT_LT(wall_at(left0, 3000), 0);
}

// Expansion 2 places a nest on the right side only.
TEST(Walls, TheSecondExpansionPutsANestOnTheRight)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    std::map<std::string, Value> walls = Walls(s);
    ASSERT_TRUE(s.set_global("expansionsPerformed", Value(1)).ok);
    const double since = LastCard(s);
    Request(s, "expansionsPerformed", "expansionTime");
    UntilHandedOver(s, walls["left"], "expansionTime");
    s.step(int(2 * k_amount / 2) + 1);
    std::vector<double> xs;
    const std::vector<std::string> keys = KeysAfter(s, since, &xs);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], "cVoidNest");
    EXPECT_GT(xs[0], 4000);
}

TEST(Walls, TheSecondSouthExpansionBringsTheKings)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    std::map<std::string, Value> walls = Walls(s);
    ASSERT_TRUE(s.set_global("southExpansionsPerformed", Value(1)).ok);
    ASSERT_TRUE(s.set_global("daySpeed", Value(3)).ok);
    // The first south expansion is behind it: the wall stands a few steps short of the second.
    const double start = Num(s, walls["bottom"], "startY");
    ASSERT_TRUE(s.set_var(walls["bottom"].real(), "y", Value(start + 4 * k_amount - 4)).ok);
    const double since = LastCard(s);
    Request(s, "southExpansionsPerformed", "southExpansionTime");
    UntilHandedOver(s, walls["bottom"], "southExpansionTime");
    s.step(1);
    EXPECT_EQ(Num(s, walls["bottom"], "y"), start + 4 * k_amount);
    EXPECT_TRUE(KeysAfter(s, since).empty());
    s.step(1);  // arrival
    const std::vector<std::string> keys = KeysAfter(s, since);
    EXPECT_EQ(keys, (std::vector<std::string>{"cVoidKing1", "cVoidKing2", "cVoidKing3"}));
    EXPECT_EQ(board_room::Number(s, "oCamera", "camDistTarget"), -600);
    EXPECT_TRUE(Global(s, "voidBG"));
    s.step(120);
    EXPECT_FALSE(Global(s, "playerPaused"));
    EXPECT_EQ(s.global("daySpeed").value.real(), 1);
}

// An expansion carried out quickly: the counter set to one below n and raised by the request,
// the walls that take part put two pixels short of their targets, so the hand-over frame is the
// last moving one; the step after is the arrival. Answers the keys of the cards placed then, by
// side of the board ("left" west of the middle, "right" east of it).
struct Placed {
    std::vector<std::string> left, right;
};
Placed Expand(Scenario& s, const char* counter, const char* flag, int n)
{
    std::map<std::string, Value> walls = Walls(s);
    EXPECT_TRUE(s.set_global(counter, Value(n - 1)).ok) << counter;
    const double a = k_amount;
    const double size = s.global("settingsStartingSize").value.real();
    const double ew = a * n + (size == 0 ? -a : size == 2 ? a : 0);
    auto put = [&](const char* side, const char* axis, const char* start, double target) {
        s.set_var(walls[side].real(), axis, Value(Num(s, walls[side], start) + target));
    };
    if (std::string(flag) == "expansionTime") {
        put("left", "x", "startX", -ew + 2);
        put("right", "x", "startX", ew - 2);
    } else if (std::string(flag) == "southExpansionTime") {
        put("bottom", "y", "startY", 2 * a * n - 2);
    } else {
        put("top", "y", "startY", -2 * a * n + 2);
    }
    const double since = LastCard(s);
    Request(s, counter, flag);
    const std::string f = flag;
    const char* mover = f == "expansionTime" ? "left" : f == "southExpansionTime" ? "bottom" : "top";
    EXPECT_GT(UntilHandedOver(s, walls[mover], flag), 0);
    s.step(1);
    std::vector<double> xs;
    const std::vector<std::string> keys = KeysAfter(s, since, &xs);
    Placed out;
    for (size_t i = 0; i < keys.size(); ++i) (xs[i] < 4000 ? out.left : out.right).push_back(keys[i]);
    for (auto* side : {&out.left, &out.right}) std::sort(side->begin(), side->end());
    return out;
}

using Keys = std::vector<std::string>;

TEST(Walls, EachEastWestExpansionPlacesItsSidesCards)
{
    const struct Case {
        bool peaceful;
        int n;
        Keys left, right;
    } cases[] = {
        {false, 1, {}, {}},
        {false, 2, {}, {"cVoidNest"}},
        {false, 3, {"cVoidNest"}, {"cAncientEmpire", "cAncientSentinel", "cAncientSentinel"}},
        {false, 4, {"cVoidNest"}, {"cVoidNest"}},
        {false, 5, {"cFaerieCapital"}, {"cVoidHive"}},
        {false, 6, {"cVoidNest"}, {"cVoidHive"}},
        {false, 7, {"cVoidHive"}, {"cVoidHive"}},
        {true, 3, {}, {"cAncientEmpire", "cAncientSentinel", "cAncientSentinel"}},
        {true, 5, {"cFaerieCapital"}, {}},
        {true, 7, {}, {}},
    };
    for (const bool peaceful : {false, true}) {
        auto game = board_room::Board();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        ASSERT_TRUE(s.set_global("peacefulMode", Value(peaceful)).ok);
        for (const Case& c : cases) {
            if (c.peaceful != peaceful) continue;
            SCOPED_TRACE(testing::Message() << (peaceful ? "peaceful, " : "") << "expansion " << c.n);
            const Placed placed = Expand(s, "expansionsPerformed", "expansionTime", c.n);
            EXPECT_EQ(placed.left, c.left);
            EXPECT_EQ(placed.right, c.right);
            s.step(120);
            ASSERT_FALSE(s.global("playerPaused").value.truthy());
        }
    }
}

TEST(Walls, SouthAndNorthExpansionsPlaceTheirCards)
{
    const struct Case {
        const char* what;
        bool peaceful;
        double frequency;
        const char* counter;
        const char* flag;
        Keys all;
    } cases[] = {
        {"south 1", false, 1, "southExpansionsPerformed", "southExpansionTime",
         {"cVoidBoss", "cVoidHive", "cVoidHive", "cVoidHive", "cVoidHive", "cVoidIcicle", "cVoidShieldling",
          "cVoidShieldling"}},
        {"south 1, no extra enemies", false, 0, "southExpansionsPerformed", "southExpansionTime",
         {"cVoidBoss", "cVoidHive", "cVoidHive", "cVoidNest", "cVoidNest", "cVoidShieldling", "cVoidShieldling"}},
        {"south 1, peaceful", true, 1, "southExpansionsPerformed", "southExpansionTime", {}},
        {"north 1", false, 1, "northExpansionsPerformed", "northExpansionTime",
         {"cSuperVoidKing1", "cSuperVoidKing2", "cSuperVoidKing3"}},
        {"north 1, peaceful", true, 1, "northExpansionsPerformed", "northExpansionTime",
         {"cBanishment", "cLighthouseFilled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto game = board_room::Board();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        ASSERT_TRUE(s.set_global("peacefulMode", Value(c.peaceful)).ok);
        ASSERT_TRUE(s.set_global("settingsEnemyFrequency", Value(c.frequency)).ok);
        ASSERT_TRUE(s.set_global("voidKingDayCount", Value(4)).ok);
        const Placed placed = Expand(s, c.counter, c.flag, 1);
        Keys all = placed.left;
        all.insert(all.end(), placed.right.begin(), placed.right.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(s.global("voidBG").value.truthy(), !c.peaceful);
        if (std::string(c.flag) == "northExpansionTime" && !c.peaceful) {
            EXPECT_EQ(s.global("voidKingDayCount").value.real(), 0);
            EXPECT_EQ(board_room::Number(s, "oCamera", "camDistTarget"), -600);
        }
    }
}

// A peaceful run's first south expansion chains a second without giving play back; the end of
// the second gives play back and raises the victory screen at the bottom wall, in one step.
TEST(Walls, APeacefulRunsSouthExpansionsEndInVictory)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("peacefulMode", Value(true)).ok);
    std::map<std::string, Value> walls = Walls(s);
    const Placed first = Expand(s, "southExpansionsPerformed", "southExpansionTime", 1);
    EXPECT_TRUE(first.left.empty() && first.right.empty());
    s.step(120);
    EXPECT_EQ(s.global("southExpansionsPerformed").value.real(), 2);
    EXPECT_TRUE(s.global("playerPaused").value.truthy());
    EXPECT_TRUE(s.var("oCamera", "southExpansionTime").value.truthy());
    // The camera hands the second one over; the wall slides the rest of the way.
    const double target = Num(s, walls["bottom"], "startY") + 4 * k_amount;
    UntilHandedOver(s, walls["bottom"], "southExpansionTime");
    int frames = 0;
    while (Num(s, walls["bottom"], "y") != target && frames < 1000) {
        s.step(1);
        ++frames;
    }
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oVictoryScreen)}).to_int(), 0);
    s.step(120);
    EXPECT_TRUE(s.global("playerPaused").value.truthy());
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oVictoryScreen)}).to_int(), 0);
    s.step(1);
    ASSERT_EQ(Call(s, "instance_number", {Value(object::oVictoryScreen)}).to_int(), 1);
    EXPECT_TRUE(s.global("playerPaused").value.truthy()) << "the victory screen holds play until it closes";
    const Value victory = Call(s, "instance_find", {Value(object::oVictoryScreen), Value(0)});
    EXPECT_EQ(Num(s, victory, "y"), target);
    EXPECT_FALSE(Get(s, walls["bottom"], "createVictory").truthy());
}

// ---- the board's size on its first frame ----

struct Loaded {
    const char* what;
    const char* file;  // null: no slot file
    double starting_size;
    double left, right, bottom, top;  // offsets from the laid-out places
    int lines;                        // console lines about the file
    bool game_over = false;           // an oGameOverOccured instance is there
};

// The keys a game-state record needs to be loaded at all; a record without them is not read, by
// the walls as by the loader.
#define KILNARY_WHOLE_GAME_RECORD                                                                             \
    R"("currentSave": "savedgame1.save", "roomID": "Main", "tutorialFirstBooster": false,)"                    \
    R"( "tutorialFirstExplore": false, "tutorialFirstVillage": false, "tutorialFirstEnemy": false,)"         \
    R"( "tutorialFirstSpell": false, "tutorialFirstSpellbook": false, "tutorialFirstSpellPurchase": false,)" \
    R"( "tutorialFirstQuest": false, "cameraCanPan": true, "cameraCanZoom": true, "currentDay": 1.0,)"       \
    R"( "dayTimer": 0.0, "previousQuest": -1.0, "previousPreviousQuest": -1.0, "statsSpellPurchases": 0.0,)" \
    R"( "known_blueprints": "", "firstEnemy": false, "tutorialPauseTimer": false, "tutorialTextStep": -4.0,)" \
    R"( "tutorialExploreStep": 0.0, )"

TEST(WallsAfterLoading, TheFirstFramePutsTheWallsWhereTheSavedRunLeftThem)
{
    const char* const counts = R"([{"obj": "oCard", "expansionsPerformed": 7},)"
                               R"( {"obj": "oGame", )" KILNARY_WHOLE_GAME_RECORD
                               R"("expansionsPerformed": 2, "southExpansionsPerformed": 1,)"
                               R"( "northExpansionsPerformed": 0, "settingsStartingSize": 1}])";
    const Loaded cases[] = {
        {"counts 2, 1, 0 at size 1", counts, 0, -2 * k_amount, 2 * k_amount, 2 * k_amount, 0, 0},
        {"no file at size 0", nullptr, 0, k_amount, -k_amount, 0, 0, 0},
        {"no file at size 2", nullptr, 2, -k_amount, k_amount, 0, 0, 0},
        {"a count that is not a number",
         R"([{"obj": "oGame", )" KILNARY_WHOLE_GAME_RECORD R"("expansionsPerformed": "many"}])", 1, 0, 0, 0, 0, 0},
        {"a game-state record without the keys a load needs", R"([{"obj": "oGame", "expansionsPerformed": 2}])", 1, 0,
         0, 0, 0, 1},
        {"not JSON", "{", 1, 0, 0, 0, 0, 1},
        {"empty", "", 1, 0, 0, 0, 0, 1},
        {"no records", "[]", 1, 0, 0, 0, 0, 1},
        {"not a list", R"({"obj": "oGame", "expansionsPerformed": 3})", 1, 0, 0, 0, 0, 1},
        {"after a game over: the size stays, the counts go",
         R"([{"obj": "oGame", )" KILNARY_WHOLE_GAME_RECORD
         R"("expansionsPerformed": 2, "southExpansionsPerformed": 1, "settingsStartingSize": 2}])",
         1, -k_amount, k_amount, 0, 0, 0, true},
    };
    for (const Loaded& c : cases) {
        SCOPED_TRACE(c.what);
        board_room::Setup setup;
        setup.room = knl_asset::room::Title;
        auto game = board_room::Board(setup);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        const Value save = s.global("currentSave").value;
        ASSERT_TRUE(save.is_string());
        if (c.file != nullptr) {
            const Value file = Call(s, "file_text_open_write", {save});
            Call(s, "file_text_write_string", {file, Value(c.file)});
            Call(s, "file_text_close", {file});
        }
        ASSERT_TRUE(s.set_global("settingsStartingSize", Value(c.starting_size)).ok);
        if (c.game_over) {
            const Value over = Call(s, "instance_create_layer",
                                    {Value(0), Value(0), Value("Instances"), Value(object::oGameOverOccured)});
            ASSERT_TRUE(s.set_var(over.real(), "persistent", Value(true)).ok);
        }
        board_room::GoTo(s, knl_asset::room::Main);
        ASSERT_EQ(s.global("room").value.to_int(), knl_asset::room::Main);
        std::map<std::string, Value> walls = Walls(s);
        EXPECT_EQ(Num(s, walls["left"], "x") - Num(s, walls["left"], "startX"), c.left);
        EXPECT_EQ(Num(s, walls["right"], "x") - Num(s, walls["right"], "startX"), c.right);
        EXPECT_EQ(Num(s, walls["bottom"], "y") - Num(s, walls["bottom"], "startY"), c.bottom);
        EXPECT_EQ(Num(s, walls["top"], "y") - Num(s, walls["top"], "startY"), c.top);
        for (const auto& [side, wall] : walls) EXPECT_FALSE(Get(s, wall, "justLoaded").truthy()) << side;
        int lines = 0;
        for (const std::string& line : s.log())
            if (line.find("slot file") != std::string::npos) ++lines;
        EXPECT_EQ(lines, c.lines);
        // The board's corner follows the right and bottom walls.
        const Value marker = Call(s, "instance_find", {Value(object::oMapMarkerBottomRight), Value(0)});
        EXPECT_EQ(Num(s, marker, "x"), 5400 + c.right);
        EXPECT_EQ(Num(s, marker, "y"), 3800 + c.bottom);
        // No expansion starts by itself.
        s.step(3);
        EXPECT_EQ(Num(s, walls["right"], "x") - Num(s, walls["right"], "startX"), c.right);
    }
}

#undef KILNARY_WHOLE_GAME_RECORD

} // namespace
