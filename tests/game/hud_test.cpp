// The heads-up display in the game as it ships: the day clock and its holds, the speed keys and
// the bar's click, the warning ping, the hide key, the witch panel's hearts, sparks and portrait
// click, the counters and the enemy button, the text layout start-up, and the display's look.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/folio_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_walk.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using board_room::Number;
using board_room::Set;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// The board with the clock running: no tutorial hold, at speed 1.
std::unique_ptr<Scenario> Running(board_room::Setup setup = {})
{
    setup.globals.push_back({"optionsDayTimerSeconds", Value(true)});
    auto s = board_room::Board(setup);
    if (!s) return s;
    for (const char* hold : {"tutorialPauseTimer", "playerPaused", "devPauseDayTimer"})
        EXPECT_TRUE(s->set_global(hold, Value(false)).ok) << hold;
    EXPECT_TRUE(s->set_global("daySpeed", Value(1)).ok);
    return s;
}

double G(Scenario& s, const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value.real();
}
void SetG(Scenario& s, const std::string& name, const Value& v) { EXPECT_TRUE(s.set_global(name, v).ok) << name; }
int Count(Scenario& s, int obj) { return Call(s, "instance_number", {Value(obj)}).to_int(); }
double Hud(Scenario& s, const char* name) { return Number(s, "oHUD", name); }
void SetOn(Scenario& s, const Value& instance, const std::string& name, const Value& v)
{
    EXPECT_TRUE(s.set_var(instance.real(), name, v).ok) << name;
}
double VarOf(Scenario& s, const Value& instance, const std::string& name)
{
    const scenario::Answer a = s.var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value.real();
}

// The sounds started since the mark, by index, in order.
std::vector<int> SoundsSince(const Scenario& s, size_t mark)
{
    std::vector<int> out;
    for (size_t i = mark; i < s.audio_log().size(); ++i)
        if (s.audio_log()[i].call == "audio_play_sound") out.push_back(std::stoi(s.audio_log()[i].arguments[0]));
    return out;
}

// One press of a key: down for a frame, then up.
void Tap(Scenario& s, const char* key)
{
    s.key_down(scenario::KeyCode(key));
    s.step(1);
    s.key_up(scenario::KeyCode(key));
    s.step(1);
}
void Click(Scenario& s, double x, double y)
{
    s.mouse_move(int(x), int(y));
    s.step(1);
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    s.step(1);
}

// A stand-in card: an instance with the card variables the display reads and no step of its own.
Value Stand(Scenario& s, double x, double y, std::vector<std::pair<std::string, Value>> vars)
{
    const Value id = cards_fixture::MakeInstance(s, object::oBlocker, x, y);
    for (auto& [name, v] : vars) SetOn(s, id, name, v);
    return id;
}
Value Enemy(Scenario& s, double x, double y, bool frozen = false)
{
    return Stand(s, x, y,
                 {{"frozen", Value(frozen)}, {"attack", Value(2)}, {"color", Value(255)}, {"key", Value("cVoidling")},
                  {"stackable", Value(true)}});
}
void ListOf(Scenario& s, const char* global_list, const std::vector<Value>& ids)
{
    const Value list = s.global(global_list).value;
    Call(s, "ds_list_clear", {list});
    for (const Value& id : ids) Call(s, "ds_list_add", {list, id});
}

// ---- the day clock ----

TEST(HudClock, AtSpeedFourTheDayEndsInFrame2251)
{
    auto s = Running();
    ASSERT_TRUE(s);
    SetG(*s, "dayTimerMax", Value(9000));
    SetG(*s, "dayTimer", Value(0));
    SetG(*s, "daySpeed", Value(4));
    const double day = G(*s, "currentDay");
    s->step(2250);
    EXPECT_EQ(G(*s, "dayTimer"), 9000);
    EXPECT_EQ(G(*s, "currentDay"), day);
    EXPECT_EQ(Count(*s, object::oEndOfDay), 0);
    s->step(1);
    EXPECT_EQ(G(*s, "dayTimer"), 0);
    EXPECT_EQ(G(*s, "currentDay"), day + 1);
    EXPECT_EQ(Count(*s, object::oEndOfDay), 1);
    EXPECT_FALSE(s->global("warningPing").value.truthy());
}

TEST(HudClock, TheSurplusOfTheLastStepIsDroppedAndSpeedZeroStillEndsAFullDay)
{
    const struct Case {
        double timer, speed;
    } cases[] = {{8999, 4}, {9000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timer << " + " << c.speed);
        auto s = Running();
        ASSERT_TRUE(s);
        SetG(*s, "dayTimerMax", Value(9000));
        SetG(*s, "dayTimer", Value(c.timer));
        SetG(*s, "daySpeed", Value(c.speed));
        SetG(*s, "warningPing", Value(true));
        const double day = G(*s, "currentDay");
        s->step(c.timer < 9000 ? 2 : 1);
        EXPECT_EQ(G(*s, "dayTimer"), 0);
        EXPECT_EQ(G(*s, "currentDay"), day + 1);
        EXPECT_EQ(Count(*s, object::oEndOfDay), 1);
        EXPECT_FALSE(s->global("warningPing").value.truthy()) << "the ping is armed again";
    }
}

TEST(HudClock, AnyHoldStopsTheClockAndAFullDayEndsInTheFirstFrameAfterTheRelease)
{
    for (const char* hold : {"tutorialPauseTimer", "devPauseDayTimer", "playerPaused"}) {
        SCOPED_TRACE(hold);
        auto s = Running();
        ASSERT_TRUE(s);
        SetG(*s, "dayTimer", Value(100));
        SetG(*s, hold, Value(true));
        s->step(5);
        EXPECT_EQ(G(*s, "dayTimer"), 100);
        SetG(*s, "dayTimer", G(*s, "dayTimerMax"));
        const double day = G(*s, "currentDay");
        s->step(5);
        EXPECT_EQ(Count(*s, object::oEndOfDay), 0);
        EXPECT_EQ(G(*s, "currentDay"), day);
        SetG(*s, hold, Value(false));
        s->step(1);
        EXPECT_EQ(Count(*s, object::oEndOfDay), 1);
        EXPECT_EQ(G(*s, "currentDay"), day + 1);
        EXPECT_EQ(G(*s, "dayTimer"), 0);
    }
}

// ---- speed keys, the hide key ----

TEST(HudSpeed, KeysActInOrderAndALaterOneWins)
{
    auto s = Running();
    ASSERT_TRUE(s);
    size_t mark = s->audio_log().size();
    s->key_down(scenario::KeyCode("1"));
    s->key_down(scenario::KeyCode("3"));
    s->step(1);
    EXPECT_EQ(G(*s, "daySpeed"), 0);
    EXPECT_EQ(SoundsSince(*s, mark), (std::vector<int>{sound::sndPlay, sound::sndPause}));
    s->key_up(scenario::KeyCode("1"));
    s->key_up(scenario::KeyCode("3"));
    s->step(1);

    // The toggle: nothing to resume from a remembered 0; then it pauses and resumes fast.
    Set(*s, "oHUD", "rememberedDaySpeed", Value(0));
    mark = s->audio_log().size();
    Tap(*s, "space");
    EXPECT_EQ(G(*s, "daySpeed"), 0);
    EXPECT_TRUE(SoundsSince(*s, mark).empty());
    Tap(*s, "2");
    EXPECT_EQ(G(*s, "daySpeed"), G(*s, "daySpeedFast"));
    mark = s->audio_log().size();
    Tap(*s, "space");
    EXPECT_EQ(G(*s, "daySpeed"), 0);
    Tap(*s, "space");
    EXPECT_EQ(G(*s, "daySpeed"), G(*s, "daySpeedFast"));
    EXPECT_EQ(SoundsSince(*s, mark), (std::vector<int>{sound::sndPause, sound::sndFast}));

    // Paused play ignores the keys.
    SetG(*s, "playerPaused", Value(true));
    Tap(*s, "1");
    EXPECT_EQ(G(*s, "daySpeed"), G(*s, "daySpeedFast"));
}

TEST(HudToggle, TheHideKeyActsInTheBoardRoomOnlyAndNotWhilePaused)
{
    auto s = Running();
    ASSERT_TRUE(s);
    Tap(*s, "H");
    EXPECT_TRUE(s->global("devHideHUD").value.truthy());
    EXPECT_EQ(Hud(*s, "visible"), 0);
    Tap(*s, "H");
    EXPECT_EQ(Hud(*s, "visible"), 1);
    SetG(*s, "playerPaused", Value(true));
    Tap(*s, "H");
    EXPECT_EQ(Hud(*s, "visible"), 1);

    // Hidden, the witch signals are cleared so no stale flash shows on return.
    SetG(*s, "playerPaused", Value(false));
    SetG(*s, "devHideHUD", Value(true));
    SetG(*s, "witchDamageTaken", Value(2));
    SetG(*s, "witchArmorGained", Value(true));
    s->step(1);
    EXPECT_EQ(G(*s, "witchDamageTaken"), 0);
    EXPECT_FALSE(s->global("witchArmorGained").value.truthy());
    SetG(*s, "devHideHUD", Value(false));

    // Outside the board room a display does nothing with the key.
    board_room::GoTo(*s, knl_asset::room::Title);
    cards_fixture::MakeInstance(*s, object::oHUD);
    s->step(1);
    Tap(*s, "H");
    EXPECT_FALSE(s->global("devHideHUD").value.truthy());
}

// ---- the warning ping ----

TEST(HudWarning, ViolentEnemiesNearNightfallArePingedOnceADay)
{
    struct Case {
        const char* what;
        bool witch;
        double frames_left;
        int pings, sounds;
    } cases[] = {
        {"three of four enemies can beat the witch", true, 1319, 3, 1},
        {"too early in the day", true, 1320, 0, 0},
        {"no witch card", false, 1319, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Running();
        ASSERT_TRUE(s);
        const Value witch = Stand(*s, 3000, 2800, {{"hp", Value(3)}, {"currentHP", Value(3)}, {"armor", Value(0)}});
        SetG(*s, "witchCard", c.witch ? witch : Value(-4));
        ListOf(*s, "enemyIDList",
               {Enemy(*s, 3500, 2600), Enemy(*s, 3600, 2600), Enemy(*s, 3700, 2600), Enemy(*s, 3800, 2600, true)});
        SetG(*s, "daySpeed", Value(0));
        SetG(*s, "dayTimer", G(*s, "dayTimerMax") - c.frames_left);
        SetG(*s, "warningPing", Value(false));
        const size_t mark = s->audio_log().size();
        s->step(3);
        EXPECT_EQ(Count(*s, object::oPing), c.pings);
        int warnings = 0;
        for (int id : SoundsSince(*s, mark)) warnings += id == sound::sndCreateMagic;
        EXPECT_EQ(warnings, c.sounds);
        EXPECT_EQ(s->global("warningPing").value.truthy(), c.sounds > 0);
        EXPECT_TRUE(s->running());
    }
}

// ---- section 1: the day bar ----

struct Layout {
    double timer_x, hud_y, day_x;
};
Layout Anchors(Scenario& s) { return {Hud(s, "timerX"), Hud(s, "HUDY"), Hud(s, "dayX")}; }

TEST(HudDayBar, ClicksCycleTheSpeedWithOneSoundEachAndNotWhilePaused)
{
    auto s = Running();
    ASSERT_TRUE(s);
    const Layout l = Anchors(*s);
    size_t mark = s->audio_log().size();
    std::vector<double> speeds;
    for (int i = 0; i < 3; ++i) {
        Click(*s, l.timer_x, l.hud_y);
        speeds.push_back(G(*s, "daySpeed"));
    }
    EXPECT_EQ(speeds, (std::vector<double>{G(*s, "daySpeedFast"), 0, 1}));
    EXPECT_EQ(SoundsSince(*s, mark), (std::vector<int>{sound::sndFast, sound::sndPause, sound::sndPlay}));
    SetG(*s, "playerPaused", Value(true));
    mark = s->audio_log().size();
    Click(*s, l.timer_x, l.hud_y);
    EXPECT_EQ(G(*s, "daySpeed"), 1);
    EXPECT_TRUE(SoundsSince(*s, mark).empty());
}

// Whether the text layout library holds an element for the text (what the display drew lately).
bool Drawn(Scenario& s, const std::string& text)
{
    return Call(s, "ds_map_exists", {s.global("__folio_ecache_dict").value, Value(text + ":default")}).truthy();
}

TEST(HudDayBar, TheLabelAndTheSecondsFollowTheNight)
{
    auto s = Running();
    ASSERT_TRUE(s);
    SetG(*s, "daySpeed", Value(0));
    SetG(*s, "dayTimer", G(*s, "dayTimerMax") - 5580);
    SetG(*s, "currentDay", Value(7));
    s->step(1);
    const std::string seconds = "[fMediumish][fa_right][fa_middle][scale, 0.96]93.0s";
    const std::string label = "[fMedium][fa_left][fa_middle][scale, 0.95]";
    const std::string day = Call(*s, "string_get", {Value("ui_day")}).text() + " 7";
    const std::string witching = Call(*s, "string_get", {Value("ui_witching_hour")}).text();
    EXPECT_TRUE(Drawn(*s, seconds));
    EXPECT_TRUE(Drawn(*s, label + day));

    // The night under way: the witching hour, and no seconds. The label is longer than the bar
    // leaves it before the speed button, so it is drawn shrunk, at the scale the display keeps.
    SetG(*s, "dayTimer", G(*s, "dayTimerMax") - 5520);
    const Value night = cards_fixture::MakeInstance(*s, object::oEndOfDay);
    SetOn(*s, night, "step", Value("moon"));
    s->step(1);
    const double shrunk = Hud(*s, "dayLabelScale");
    EXPECT_LT(shrunk, 0.95);
    EXPECT_TRUE(Drawn(*s, "[fMedium][fa_left][fa_middle][scale, " + Call(*s, "string", {Value(shrunk)}).text() + "]" +
                              witching));
    EXPECT_FALSE(Drawn(*s, "[fMediumish][fa_right][fa_middle][scale, 0.96]92.0s"));
    SetOn(*s, night, "step", Value("end"));
    s->step(1);
    EXPECT_TRUE(Drawn(*s, "[fMediumish][fa_right][fa_middle][scale, 0.96]92.0s"));
}

// The moon: phase = lunarPhase mod 8; the full moon glows except on day 4.
TEST(HudDayBar, TheFullMoonGlowsExceptOnTheFourthDay)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto s = Running(setup);
    ASSERT_TRUE(s);
    SetG(*s, "lunarPhase", Value(12));
    const double back_w = Call(*s, "sprite_get_width", {Value(knl_asset::sprite::sLinkPatternHeight)}).real();
    const int moon_x = int(Hud(*s, "timerX") - back_w * 0.5 - 31), hud_y = int(Hud(*s, "HUDY"));
    const auto look = [&](double day) {
        SetG(*s, "currentDay", Value(day));
        s->step(1);
        const scenario::Image frame = s->frame_screenshot();
        EXPECT_FALSE(frame.empty()) << s->error();
        // The moon's middle, and a point of the glow outside the moon's disc (radius 17.6); the
        // glow stays inside the window's bottom, so it reaches little farther.
        return std::make_pair(frame.at(moon_x, hud_y), frame.at(moon_x, hud_y - 21));
    };
    const auto [full_day3, glow_day3] = look(3);
    const auto [full_day4, glow_day4] = look(4);
    EXPECT_GT(full_day3.r, 200) << full_day3.text() << ": frame 4 is the lit moon";
    EXPECT_EQ(full_day3, full_day4);
    EXPECT_GT(int(glow_day3.r) + glow_day3.g, int(glow_day4.r) + glow_day4.g + 40)
        << glow_day3.text() << " against " << glow_day4.text();
    SetG(*s, "lunarPhase", Value(8));
    const auto [new_moon, unused] = look(3);
    (void)unused;
    EXPECT_LT(new_moon.r, 100) << new_moon.text() << ": frame 0 is the dark moon";
}

// The strip's surface is made when first drawn and freed when the board room ends.
TEST(HudDayBar, TheStripSurfaceGoesWithTheRoom)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto s = Running(setup);
    ASSERT_TRUE(s);
    s->step(1);
    const Value surface = s->var("oHUD", "scrollingSurface").value;
    ASSERT_TRUE(Call(*s, "surface_exists", {surface}).truthy());
    board_room::GoTo(*s, knl_asset::room::Title);
    EXPECT_FALSE(Call(*s, "surface_exists", {surface}).truthy());
}

// The seconds left make a new text about ten times a second; the layout library's clean-up keeps
// up with them, so what is left after a collection does not grow with the day.
TEST(HudDayBar, TheSecondsTextLeavesNoVertexBuffersBehind)
{
    auto s = Running();
    ASSERT_TRUE(s);
    SetG(*s, "dayTimerMax", Value(1e9));
    SetG(*s, "dayTimer", Value(0));
    s->step(10);
    const int baseline = folio_fixture::LiveVertexBuffers(*s);
    const double start = G(*s, "dayTimer");
    // A minute of play at speed 1: some 600 texts, each drawn for six frames; a leak of one
    // vertex buffer a text would leave hundreds. (Ten minutes take two minutes to run.)
    const int frames = 60 * 60;
    s->step(frames);
    EXPECT_EQ(G(*s, "dayTimer"), start + frames);
    const int left = folio_fixture::LiveVertexBuffers(*s);
    EXPECT_LE(left, baseline + 5) << "from " << baseline;
}

// ---- section 2: the witch panel ----

TEST(HudWitch, HeartsSparksAndTheKick)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto s = Running(setup);
    ASSERT_TRUE(s);
    const Value witch = Stand(*s, 3000, 2800, {{"hp", Value(5)}, {"currentHP", Value(3)}, {"armor", Value(0)}});
    SetG(*s, "witchCard", witch);
    s->step(1);
    const double hearts_x = Hud(*s, "heartsX"), hud_y = Hud(*s, "HUDY");
    const double step = Call(*s, "sprite_get_width", {Value(knl_asset::sprite::sHealthPip)}).real() * 1.1;
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const scenario::Rgba c = frame.at(int(hearts_x + step * i), int(hud_y));
        EXPECT_EQ(c.r > 150 && c.g < 120, i < 3) << c.text() << ": full hearts are red, the others grey";
    }

    // Two hearts lost from five: a ring of ten sparks over each, and the portrait kicked.
    SetG(*s, "witchHPPrevious", Value(5));
    SetG(*s, "witchDamageTaken", Value(2));
    s->step(1);
    EXPECT_EQ(G(*s, "witchDamageTaken"), 0);
    EXPECT_NEAR(Hud(*s, "portraitScale"), 1.2, 1e-9) << "1.25 this frame, eased once";
    EXPECT_EQ(Hud(*s, "portraitBlend"), 0.95);
    EXPECT_EQ(Count(*s, object::oHitSparkHeart), 20);
    int over[5] = {};
    for (int n = 0; n < 20; ++n) {
        const Value spark = Call(*s, "instance_find", {Value(object::oHitSparkHeart), Value(n)});
        const double sx = VarOf(*s, spark, "x");
        for (int i = 0; i < 5; ++i) over[i] += std::abs(sx - (hearts_x + step * i)) < 6 ? 1 : 0;
    }
    EXPECT_EQ(over[3], 10);
    EXPECT_EQ(over[4], 10);
    EXPECT_EQ(over[0] + over[1] + over[2], 0);
}

TEST(HudWitch, PortraitClickBringsTheCameraToTheWitchAndWithoutOneDoesNothing)
{
    auto s = Running();
    ASSERT_TRUE(s);
    const double wx = Hud(*s, "witchX"), wy = Hud(*s, "y");
    SetG(*s, "witchCard", Value(-4));
    const double view_x = board_room::ViewX(*s);
    Click(*s, wx - 40, wy - 40);
    EXPECT_TRUE(s->running());
    EXPECT_EQ(Count(*s, object::oPing), 0);
    EXPECT_EQ(board_room::ViewX(*s), view_x);

    const Value witch = Stand(*s, 3000, 2800, {{"hp", Value(3)}, {"currentHP", Value(3)}, {"armor", Value(0)}});
    SetG(*s, "witchCard", witch);
    const size_t mark = s->audio_log().size();
    Click(*s, wx - 40, wy - 40);
    EXPECT_EQ(Count(*s, object::oPing), 1);
    EXPECT_EQ(board_room::ViewX(*s), 3000 - Number(*s, "oCamera", "view_width") * 0.5);
    EXPECT_EQ(board_room::ViewY(*s), 2800 - Number(*s, "oCamera", "view_height") * 0.5 + 50);
    const Value ping = Call(*s, "instance_find", {Value(object::oPing), Value(0)});
    EXPECT_EQ(VarOf(*s, ping, "image_blend"), 16777215);
    const std::vector<int> sounds = SoundsSince(*s, mark);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), sound::sndHover), sounds.end());
}

// ---- section 3: counters and the enemy button ----

TEST(HudCounters, FamiliarsOverTheCapShowRedAndCountTheWitchWhenSheIsGone)
{
    auto s = Running({.globals = {{"tutorialFirstBooster", Value(true)}}});
    ASSERT_TRUE(s);
    SetG(*s, "witchCard", Value(-4));
    // The game manager's census makes the cap from its base every frame.
    SetG(*s, "familiarCapBase", Value(3));
    ListOf(*s, "familiarTrackerList", {Value(1), Value(2), Value(3)});
    s->step(1);
    EXPECT_EQ(Hud(*s, "familiarsCount"), 3);
    const Value dict = s->global("__folio_ecache_dict").value;
    bool found = false;
    for (Value k = Call(*s, "ds_map_find_first", {dict}); !k.is_undefined();
         k = Call(*s, "ds_map_find_next", {dict, k}))
        found = found || k.text().find("[sHUDFamiliars][c_red]4[c_white]/3") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(HudCounters, TheEnemyButtonWalksTheEnemiesAndPassesOverOnesThatAreGone)
{
    auto s = Running({.globals = {{"tutorialFirstBooster", Value(true)}}});
    ASSERT_TRUE(s);
    const Value a = Enemy(*s, 3100, 2700), b = Enemy(*s, 4100, 3300), c = Enemy(*s, 3600, 3100);
    ListOf(*s, "enemyIDList", {a, b, c});
    SetG(*s, "hudEnemyCyclePrevious", Value(0));
    s->step(1);
    EXPECT_TRUE(s->global("firstEnemy").value.truthy());
    Call(*s, "instance_destroy", {c});
    // The button sits at the right end of the centred counter line: the first click along the
    // line that moves the cycle found it (and visited the first enemy).
    const double left = Hud(*s, "resourceCountersX"), y = Hud(*s, "resourceCountersY") + 10;
    const double view_w = Number(*s, "oCamera", "view_width");
    double button_x = -1;
    for (double x = left; x < left + 500 && button_x < 0; x += 4) {
        s->mouse_move(int(x), int(y));
        s->step(1);
        s->mouse_button(1, true);
        s->step(1);
        s->mouse_button(1, false);
        s->step(1);
        if (G(*s, "hudEnemyCyclePrevious") > 0) button_x = x;
    }
    ASSERT_GE(button_x, 0) << "no click on the counter line reached the enemy button";
    std::vector<double> visits;
    visits.push_back(board_room::ViewX(*s) + view_w * 0.5);
    for (int i = 0; i < 3; ++i) {
        Click(*s, button_x, y + 8);
        visits.push_back(board_room::ViewX(*s) + view_w * 0.5);
    }
    EXPECT_EQ(visits, (std::vector<double>{3100, 4100, 3100, 4100})) << "the gone third enemy is passed over";
}

// ---- the look ----

// The HUD band of the board at mid-day, with a wounded, armoured witch, the counters and an enemy
// (regenerated with KILNARY_UPDATE_GOLDENS set).
TEST(HudLook, TheBandAtMidDayMatchesTheReference)
{
    board_room::Setup setup;
    setup.pixels = true;
    setup.globals = {{"tutorialFirstBooster", Value(true)}};
    auto s = Running(setup);
    ASSERT_TRUE(s);
    const Value witch = Stand(*s, 3000, 2800, {{"hp", Value(5)}, {"currentHP", Value(4)}, {"armor", Value(2)}});
    SetG(*s, "witchCard", witch);
    // The game manager's census makes the cap from its base every frame.
    SetG(*s, "familiarCapBase", Value(3));
    SetG(*s, "lunarPhase", Value(4));
    SetG(*s, "currentDay", Value(2));
    ListOf(*s, "enemyIDList", {Enemy(*s, 3500, 2600)});
    SetG(*s, "daySpeed", Value(0));
    SetG(*s, "dayTimer", Value(4500));
    s->mouse_move(200, 200);
    s->step(30);
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_EQ(frame.width, 1920) << s->error();
    // The band: the lower right of the screen, where the display draws.
    scenario::Image band;
    band.width = 820;
    band.height = 200;
    for (int32_t y = 0; y < band.height; ++y)
        for (int32_t x = 0; x < band.width; ++x) {
            const scenario::Rgba c = frame.at(frame.width - band.width + x, frame.height - band.height + y);
            band.rgba.insert(band.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    const scenario::Comparison c =
        s->compare_image(band, kilnary_test::SourceDir() + "/tests/golden/scenario/hud_band.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

// ---- the labels against their boxes ----

// The day label in every language fits the bar between its start and the speed button, in the
// font the display draws it with and at the scale it draws it: the witching hour's label by
// night, and by day a two-digit day's label before the seconds left (shown with the option on,
// at their widest at the start of a long day). The box is read from the display's own anchors,
// the button sprites and the seconds as drawn; a label too long for it is shrunk, never below
// two thirds of its size.
TEST(HudLabels, TheDayLabelFitsBeforeTheSecondsAndTheSpeedButtonInEveryLanguage)
{
    auto s = Running();
    ASSERT_TRUE(s);
    namespace font = knl_asset::font;
    namespace spr = knl_asset::sprite;
    const auto width = [&](int base, const std::string& text) {
        Call(*s, "draw_set_font", {Call(*s, "set_font", {Value(base)})});
        return Call(*s, "string_width", {Value(text)}).real();
    };
    SetG(*s, "dayTimerMax", Value(12600));
    SetG(*s, "currentDay", Value(28));
    for (const bool night : {false, true}) {
        if (night) {
            // The day runs out and the night begins.
            SetG(*s, "dayTimer", Value(12600));
            s->step(3);
            ASSERT_EQ(Count(*s, object::oEndOfDay), 1);
        }
        for (const char* language : {"english", "german", "polish", "french"}) {
            SCOPED_TRACE(std::string(language) + (night ? " night" : " day"));
            SetG(*s, "currentLanguage", Value(language));
            if (!night) SetG(*s, "dayTimer", Value(0));
            s->step(2);
            const double day_x = Hud(*s, "dayX"), button_x = Hud(*s, "timerButtonX");
            double right = button_x;
            for (int button : {spr::sHUDSpeedPlay, spr::sHUDSpeedFast, spr::sHUDSpeedPaused})
                right = std::min(right, button_x - Call(*s, "sprite_get_xoffset", {Value(button)}).real());
            const std::string label =
                night ? Call(*s, "string_get", {Value("ui_witching_hour")}).text()
                      : Call(*s, "string_get", {Value("ui_day")}).text() + " " + std::to_string(int(G(*s, "currentDay")));
            if (!night) right = button_x - 20 - width(font::fMediumish, "210.0s") * 0.96;
            const double scale = Hud(*s, "dayLabelScale");
            const double drawn = width(font::fMedium, label) * scale;
            EXPECT_LT(day_x + drawn, right) << "\"" << label << "\" is drawn " << drawn << " px wide at " << scale
                                            << "; the bar gives it " << right - day_x;
            EXPECT_LE(scale, 0.95);
            EXPECT_GE(scale, 0.95 * 2 / 3) << label;
        }
    }
}

// ---- the board under the display ----

// The starting pack's cards all come down in sight, inside the window, none under the display's
// panel and none under the tutorial box that opens once the pack's last card is out (it teaches
// to lay the witch on Explore): the pack is opened with the pointer as a player opens it, and the
// middle of each card on the board is put into the GUI layer through the camera once the camera
// has settled, at the window sizes players have (the GUI is as wide as the window's shape asks,
// 1080 high, so a 5:4 window shows less of the board's width than a wide one).
TEST(HudBoard, TheStartingPacksCardsLandClearOfTheDisplayAndTheFirstTutorialBox)
{
    const struct Size {
        int width, height;
    } sizes[] = {{1920, 1080}, {1280, 1024}, {1280, 720}, {2560, 1080}};
    // The chaos witch's pack of four at two seeds (the second laid the Beacon on the Stardrop Coin
    // at 5:4), and the phoenix witch's, which brings her egg too.
    const struct Run {
        int witch, seed;
    } runs[] = {{1, 105}, {1, 21}, {4, 105}};
    for (const Size& size : sizes)
        for (const Run& run : runs) {
            const int seed = run.seed;
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " seed " + std::to_string(seed) +
                         " witch " + std::to_string(run.witch));
            auto game = screen_walk::Start(size.width, size.height, {}, seed);
            ASSERT_TRUE(game->started()) << game->error();
            scenario_player::Player p(*game);
            scenario_player::NewRunFromTheTitle(p, false, run.witch);
            if (testing::Test::HasFatalFailure()) return;
            // The cards have come to rest (their leaps, and the push apart of any two that came
            // down together) when the deal's last frames have run.
            p.s().step(30);
            const double gui_w = p.call("display_get_gui_width").real(), gui_h = p.call("display_get_gui_height").real();
            const double ax = Hud(*game, "x"), ay = Hud(*game, "y");
            const double panel_w = p.sprite_w(knl_asset::sprite::sHUDPanel), panel_h = p.sprite_h(knl_asset::sprite::sHUDPanel);
            ASSERT_EQ(p.count(knl_asset::object::oTextBoxTutorial), 1) << "the dealt pack brought no tutorial box";
            const double bx = p.num("oTextBoxTutorial", "x"), half = p.num("oTextBoxTutorial", "width");
            const double top = p.num("oTextBoxTutorial", "y") - p.num("oTextBoxTutorial", "textSpacing");
            const double bottom = p.num("oTextBoxTutorial", "box_bottom");
            for (const scenario_player::Card& c : p.cards()) {
                SCOPED_TRACE(c.key);
                // The middle half of the card, where the player finds and takes it.
                const Value id(c.id);
                const double hw = (VarOf(*game, id, "bbox_right") - VarOf(*game, id, "bbox_left")) * 0.25;
                const double hh = (VarOf(*game, id, "bbox_bottom") - VarOf(*game, id, "bbox_top")) * 0.25;
                const scenario::WindowPoint a = p.board_in_gui(c.x - hw, c.y - hh);
                const scenario::WindowPoint b = p.board_in_gui(c.x + hw, c.y + hh);
                ASSERT_TRUE(a.ok && b.ok);
                const std::string where = "the card lies at " + std::to_string(a.x) + "," + std::to_string(a.y) + " to " +
                                          std::to_string(b.x) + "," + std::to_string(b.y) + " in the GUI";
                EXPECT_FALSE(b.x >= ax - panel_w * 1.05 && a.x <= ax && b.y >= ay - panel_h * 0.9 && a.y <= ay)
                    << where << ", under the display's panel";
                EXPECT_FALSE(b.x >= bx - half && a.x <= bx + half && b.y >= top && a.y <= bottom) << where << ", under the tutorial box";
                EXPECT_TRUE(a.x >= 0 && a.y >= 0 && b.x <= gui_w && b.y <= gui_h) << where << ", out of the window";
            }
        }
}

// ---- the text layout start-up ----

// A glyph's height in a font's description file.
double Described(const Scenario& s, const std::string& font, int code)
{
    std::ifstream in(s.game_directory() + "/" + font + ".qj");
    std::stringstream text;
    text << in.rdbuf();
    json_object* root = json_tokener_parse(text.str().c_str());
    json_object *glyphs = nullptr, *space = nullptr, *h = nullptr;
    if (root == nullptr || !json_object_object_get_ex(root, "glyphs", &glyphs) ||
        !json_object_object_get_ex(glyphs, std::to_string(code).c_str(), &space) || !json_object_object_get_ex(space, "h", &h)) {
        ADD_FAILURE() << "no glyph " << code << " in the description of " << font;
        if (root != nullptr) json_object_put(root);
        return -1;
    }
    const double out = json_object_get_double(h);
    json_object_put(root);
    return out;
}

TEST(HudFolioInit, TheSmallSpacesAreLoweredOnceAndStaySoAfterARestart)
{
    auto s = board_room::Board({.room = knl_asset::room::Title});
    ASSERT_TRUE(s);
    const auto space = [&](const char* font, const char* character = " ") {
        return Call(*s, "folio_glyph_get", {Value(font), Value(character), Value(3)}).real();
    };
    const struct Case {
        const char* font;
        double lowered;
    } cases[] = {{"fSmall", 4}, {"fSmallALT", 6}, {"fMedium", 0}, {"fSmallMedium", 0}};
    const auto check = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.font);
            EXPECT_EQ(space(c.font), Described(*s, c.font, ' ') - c.lowered);
            EXPECT_EQ(space(c.font, "A"), Described(*s, c.font, 'A')) << "other glyphs keep their heights";
        }
    };
    check();
    // The start-up room runs again on a restart: no second registration, no second change.
    Call(*s, "game_restart");
    s->step(3);
    ASSERT_TRUE(s->running()) << "the restart ended the game";
    for (const std::string& line : s->log()) EXPECT_EQ(line.find("already been defined"), std::string::npos) << line;
    check();
}

} // namespace
