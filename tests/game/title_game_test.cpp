// The title room and the music director in the game as it ships: kilnary's own data file started
// through the real start-up, which goes from the first room to the title. The opening sequence,
// the menu, the beat pulse and the sparkles run there with the real input library and the
// harness's audio log; the board's music runs in room Main entered as the front end enters it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game_verbs.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::AudioCall;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// ---- the title room ----

// The game in the title room, with frames counted from the title's first GUI draw: n() is 1
// after the first frame whose draw counted the opening's timer down.
struct Title {
    std::unique_ptr<Scenario> s;
    int base = 0;
    int n() const { return s->frame() - base; }
    Value var(const std::string& name) { return s->var("oTitleScreen", name).value; }
};

// Steps until a new title instance has drawn its first frame, and counts frames from there.
void AwaitFirstDraw(Title& t)
{
    const auto first_drawn = [&] {
        const scenario::Answer timer = t.s->var("oTitleScreen", "splashTimer");
        return timer.ok && timer.value.is_number() && timer.value.real() == 79;
    };
    for (int i = 0; i < 10 && t.s->running() && !first_drawn(); ++i) t.s->step(1);
    if (!t.s->running()) {
        std::string log;
        for (const std::string& line : t.s->log()) log += line + "\n";
        for (const std::string& line : t.s->debug_log()) log += "debug: " + line + "\n";
        ADD_FAILURE() << "the game ended before the title drew; log:\n" << log;
    }
    EXPECT_TRUE(first_drawn()) << "the title never drew";
    t.base = t.s->frame() - 1;
}

Title StartTitle(bool with_global_save = false, bool pixels = false)
{
    Title t;
    scenario::Options o = cards_fixture::Game();
    o.pixels = pixels;
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    t.s = std::make_unique<Scenario>(o);
    EXPECT_TRUE(t.s->started()) << t.s->error();
    if (with_global_save) {
        // The progress file where the game keeps its files; a new visit of the title reads it.
        const Value file = Call(*t.s, "file_text_open_write", {Value("global.save")});
        Call(*t.s, "file_text_close", {file});
        Call(*t.s, "room_goto", {Value(knl_asset::room::Title)});
        t.s->step(1);
    }
    AwaitFirstDraw(t);
    return t;
}

// Runs up to relative frame n.
void StepTo(Title& t, int n)
{
    if (n > t.n()) t.s->step(n - t.n());
}

std::vector<AudioCall> Calls(const Scenario& s, const std::string& call, const std::string& first_argument = "")
{
    std::vector<AudioCall> out;
    for (const AudioCall& c : s.audio_log())
        if (c.call == call && (first_argument.empty() || (!c.arguments.empty() && c.arguments[0] == first_argument)))
            out.push_back(c);
    return out;
}

void Press(Scenario& s, int key)
{
    s.key_down(key);
    s.step(1);
    s.key_up(key);
    s.step(1);
}

int Count(Scenario& s, int obj) { return Call(s, "instance_number", {Value(obj)}).to_int(); }

// Runs the title to the end of its opening sequence (the black layer gone).
void PastOpening(Title& t) { StepTo(t, 330); }

TEST(TitleGame, OpeningSequencePhasesStingMusicAndOneSpark)
{
    Title t = StartTitle();
    // Phase 1 holds 80 frames; the image rises 0.06 a step, full at the 17th: the sting.
    StepTo(t, 96);
    // From the sting on the frames run one at a time, counting the hearts made (a heart lives only a
    // short while, so the number alive at the end would not say how many there were).
    int sparks_made = Count(*t.s, object::oHitSparkHeart), sparks_alive = sparks_made;
    auto watch_to = [&](int n) {
        while (t.n() < n) {
            StepTo(t, t.n() + 1);
            const int alive = Count(*t.s, object::oHitSparkHeart);
            if (alive > sparks_alive) sparks_made += alive - sparks_alive;
            sparks_alive = alive;
        }
    };
    EXPECT_TRUE(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndEntry)).empty());
    EXPECT_EQ(t.var("splashImageLeading").real(), 0);
    watch_to(97);
    const auto sting = Calls(*t.s, "audio_play_sound", std::to_string(sound::sndEntry));
    ASSERT_EQ(sting.size(), 1u);
    EXPECT_NEAR(sting[0].frame - t.base, 97, 1);
    EXPECT_EQ(t.var("splashImageLeading").real(), 1);

    // Phase 3: the line's scale falls 0.08 a frame from 1.5 (first in the sting's own frame)
    // and stops at 0.86 after 8 frames.
    watch_to(103);
    EXPECT_NEAR(t.var("splashTextScale").real(), 0.94, 1e-9);
    watch_to(104);
    EXPECT_NEAR(t.var("splashTextScale").real(), 0.86, 1e-9);
    watch_to(120);
    EXPECT_NEAR(t.var("splashTextScale").real(), 0.86, 1e-9);

    // The title theme starts once, when the image has faded out (phase 4's 17th step), at the
    // music group's gain and 1.2 seconds in.
    watch_to(262);
    EXPECT_TRUE(Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle)).empty());
    watch_to(264);
    const auto title_music = Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle));
    ASSERT_EQ(title_music.size(), 1u);
    EXPECT_NEAR(title_music[0].frame - t.base, 263, 1);
    const std::string voice = title_music[0].result;
    // The group's gain as it stood when the theme started: the game manager sets it once the
    // music group has loaded, which may come before or after.
    double group_gain = 1;
    for (const AudioCall& c : Calls(*t.s, "audio_group_set_gain", "1"))
        if (c.frame <= title_music[0].frame && c.arguments.size() >= 2) group_gain = std::stod(c.arguments[1]);
    bool gain_set = false;
    for (const AudioCall& c : Calls(*t.s, "audio_sound_gain", voice))
        if (c.arguments.size() == 3 && std::abs(std::stod(c.arguments[1]) - group_gain) < 1e-6 &&
            std::stod(c.arguments[2]) == 0)
            gain_set = true;
    EXPECT_TRUE(gain_set) << "no audio_sound_gain(" << voice << ", " << group_gain << ", 0)";
    const Value instance = Value(std::stod(voice));
    EXPECT_NEAR(Call(*t.s, "audio_sound_get_track_position", {instance}).real(), 1.2 + 1.0 / 60 * (t.n() - 263), 0.1);

    // Phase 5 holds 40 frames, phase 6 fades the black out in 17 steps.
    watch_to(318);
    EXPECT_TRUE(t.var("splashBlack").truthy());
    watch_to(320);
    EXPECT_FALSE(t.var("splashBlack").truthy());
    // The spark was made once, when the line had typed in.
    EXPECT_EQ(sparks_made, 1);
    EXPECT_TRUE(t.var("splashTextSparkle").truthy());
}

TEST(TitleGame, SecondVisitKeepsThePlayingTitleTheme)
{
    Title t = StartTitle();
    PastOpening(t);
    ASSERT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle)).size(), 1u);
    Call(*t.s, "room_goto", {Value(knl_asset::room::Title)});
    t.s->step(2);
    // A new title instance plays the whole opening again, and finds the theme playing.
    EXPECT_TRUE(t.var("splashBlack").truthy());
    t.s->step(340);
    EXPECT_FALSE(t.var("splashBlack").truthy());
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle)).size(), 1u);
    EXPECT_TRUE(Call(*t.s, "audio_is_playing", {Value(sound::musTitle)}).truthy());
}

// Presses in every phase of the opening: in a developer build a key or a click ends the image's
// hold (phase 3) at once; presses in the other phases, and every press in the shipped build,
// change nothing.
TEST(TitleGame, DeveloperSkipEndsOnlyTheImageHoldOfADeveloperBuild)
{
    struct Case {
        bool developer;
        bool click;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.developer ? "developer build" : "shipped build") + (c.click ? ", a click" : ", a key"));
        Title t = StartTitle();
        ASSERT_TRUE(t.s->set_global("devBuild", Value(c.developer)).ok);
        t.s->mouse_move(5, 5);  // over no entry
        // A press in frame n + 1; answers the hold's timer before and after that frame.
        auto press_after = [&](int n) {
            StepTo(t, n);
            const double before = t.var("splashTimer").real();
            if (c.click) t.s->mouse_button(1, true);
            else t.s->key_down('Z');
            t.s->step(1);
            if (c.click) t.s->mouse_button(1, false);
            else t.s->key_up('Z');
            return std::pair<double, double>{before, t.var("splashTimer").real()};
        };
        // The frame on which the flag turns false, watched frame by frame up to frame `last`.
        auto until_false = [&](const char* flag, int last) {
            while (t.n() < last && t.var(flag).truthy()) StepTo(t, t.n() + 1);
            return t.n();
        };

        const auto black_hold = press_after(40);
        EXPECT_EQ(black_hold.second, black_hold.first - 1) << "phase 1";
        press_after(90);  // phase 2: the image fading in
        StepTo(t, 98);
        const auto sting = Calls(*t.s, "audio_play_sound", std::to_string(sound::sndEntry));
        ASSERT_EQ(sting.size(), 1u);
        EXPECT_NEAR(sting[0].frame - t.base, 97, 1) << "phase 2";

        const auto image_hold = press_after(120);
        ASSERT_GT(image_hold.first, 100);
        EXPECT_EQ(image_hold.second, c.developer ? 0 : image_hold.first - 1) << "phase 3";
        // Skipped, the image fades out from the next step on (17 steps); else after its 150 frames.
        const int image_out = until_false("splashImage", 300);
        EXPECT_NEAR(image_out, c.developer ? 138 : 263, 1);

        const auto second_hold = press_after(image_out + 10);
        EXPECT_EQ(second_hold.second, second_hold.first - 1) << "phase 5";
        press_after(image_out + 45);  // phase 6: the black layer fading out
        EXPECT_NEAR(until_false("splashBlack", 400), image_out + 57, 1) << "phase 6";
    }
}

// A change of the GUI size during the opening moves the layout to the new centre from the next
// frame on, and the pointer finds the entries where they are drawn then.
TEST(TitleGame, AGuiSizeChangeMovesTheLayoutToTheNewCentre)
{
    Title t = StartTitle();
    StepTo(t, 120);
    Call(*t.s, "display_set_gui_size", {Value(1280), Value(720)});
    EXPECT_EQ(t.var("windowCenterX").real(), 960);
    t.s->step(1);
    for (const auto& [name, expected] : std::vector<std::pair<std::string, double>>{
             {"windowCenterX", 640}, {"windowCenterY", 360}, {"menuOriginX", 640}, {"menuOriginY", 360}})
        EXPECT_EQ(t.var(name).real(), expected) << name;

    PastOpening(t);
    Press(*t.s, knl::vk_down);
    ASSERT_EQ(t.var("menuItemSelected").to_int(), 1);
    // Play in GUI pixels, and where the 1920 x 1080 window shows it: the GUI is stretched over it.
    const double logo_height = Call(*t.s, "sprite_get_height", {Value(knl_asset::sprite::sLogo)}).real();
    const double gui_y = 360 + logo_height * 0.5;
    t.s->mouse_move(int(640 * 1.5), int(gui_y * 1.5));
    t.s->step(1);
    EXPECT_NEAR(Call(*t.s, "device_mouse_x_to_gui", {Value(0)}).real(), 640, 1);
    EXPECT_NEAR(Call(*t.s, "device_mouse_y_to_gui", {Value(0)}).real(), gui_y, 1);
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 0);
}

// The title reached while a room transition is still under way (it is persistent) plays its
// opening but starts no title theme; the next visit without one starts it.
TEST(TitleGame, AVisitDuringARoomTransitionStartsNoTitleTheme)
{
    Title t;
    t.s = board_room::Board();
    ASSERT_TRUE(t.s);
    t.s->step(62);
    // A transition that has reached the title and is still under way there for long.
    const Value transition = cards_fixture::MakeInstance(*t.s, object::oRoomTransition);
    board_room::ArriveBy(*t.s, transition, knl_asset::room::Title, 1000);
    t.s->set_var("oMusic", "previousRoom", Value(knl_asset::room::Main));
    Call(*t.s, "room_goto", {Value(knl_asset::room::Title)});
    AwaitFirstDraw(t);
    PastOpening(t);
    EXPECT_EQ(Count(*t.s, object::oRoomTransition), 1);
    EXPECT_FALSE(t.var("splashBlack").truthy());
    EXPECT_TRUE(Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle)).empty());
    EXPECT_FALSE(Call(*t.s, "audio_is_playing", {Value(sound::musTitle)}).truthy());

    Call(*t.s, "instance_destroy", {Value(object::oRoomTransition)});
    Call(*t.s, "room_goto", {Value(knl_asset::room::Title)});
    AwaitFirstDraw(t);
    StepTo(t, 265);
    const auto started = Calls(*t.s, "audio_play_sound", std::to_string(sound::musTitle));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NEAR(started[0].frame - t.base, 263, 1);
}

// ---- the menu ----

TEST(TitleGame, EntriesFollowTheGlobalProgressFileAndWrap)
{
    struct Case {
        bool save;
        int entries;
    };
    for (const Case c : {Case{false, 4}, Case{true, 5}}) {
        SCOPED_TRACE(c.save ? "with global.save" : "without global.save");
        Title t = StartTitle(c.save);
        EXPECT_EQ(Call(*t.s, "array_length", {t.var("menuItem")}).to_int(), c.entries);
        PastOpening(t);
        // Down as many times as there are entries comes back to the first; up from the first
        // goes to the last (More).
        for (int i = 1; i <= c.entries; ++i) {
            Press(*t.s, knl::vk_down);
            EXPECT_EQ(t.var("menuItemSelected").to_int(), i % c.entries);
        }
        Press(*t.s, knl::vk_up);
        EXPECT_EQ(t.var("menuItemSelected").to_int(), c.entries - 1);
        // Up and down in one frame cancel out.
        t.s->key_down(knl::vk_up);
        t.s->key_down(knl::vk_down);
        t.s->step(1);
        EXPECT_EQ(t.var("menuItemSelected").to_int(), c.entries - 1);
    }
}

// Where the Play entry lies in window pixels: the window shows the GUI layer one to one.
struct Point {
    int x, y;
};
Point PlayEntry(Title& t)
{
    const double logo_height = Call(*t.s, "sprite_get_height", {Value(knl_asset::sprite::sLogo)}).real();
    return {int(t.var("menuOriginX").real()), int(t.var("menuOriginY").real() + logo_height * 0.5)};
}

TEST(TitleGame, PlayOpensTheSaveSlotsAndTheTitleWaits)
{
    Title t = StartTitle();
    PastOpening(t);
    const size_t before = Calls(*t.s, "audio_play_sound", std::to_string(sound::sndMenuOpen)).size();
    Press(*t.s, knl::vk_enter);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 1);
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndMenuOpen)).size(), before + 1);
    // While the save slots are open the title's timers stand and it chooses nothing.
    const double wait = t.var("waitToInteract").real();
    t.s->step(10);
    EXPECT_EQ(t.var("waitToInteract").real(), wait);
    // Enter now belongs to the save slots (it opens the witch selection for the empty slot 1);
    // the title opens nothing of its own.
    Press(*t.s, knl::vk_enter);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect) + Count(*t.s, object::oCharacterSelect), 1);
    EXPECT_EQ(Count(*t.s, object::oOptions), 0);
    EXPECT_EQ(t.var("waitToInteract").real(), wait);
}

TEST(TitleGame, TheMouseChoosesOnlyOverAnEntry)
{
    Title t = StartTitle();
    PastOpening(t);
    // A click outside every box does nothing.
    t.s->mouse_move(5, 5);
    t.s->step(1);
    Press(*t.s, knl::vk_down);
    t.s->mouse_button(1, true);
    t.s->step(1);
    t.s->mouse_button(1, false);
    t.s->step(1);
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 1);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 0);
    EXPECT_EQ(Count(*t.s, object::oOptions), 0);

    // Over Play the pointer selects it, and a click chooses it.
    const Point play = PlayEntry(t);
    t.s->mouse_move(play.x, play.y);
    t.s->step(1);
    ASSERT_NEAR(Call(*t.s, "device_mouse_x_to_gui", {Value(0)}).real(), play.x, 1) << "the window is not the GUI";
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 0);
    t.s->mouse_button(1, true);
    t.s->step(1);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 1);
}

// While player 0 plays on a gamepad the pointer neither selects nor chooses, even over an entry;
// once the pad rests, a click brings keys and mouse back and the pointer works again.
TEST(TitleGame, OnTheGamepadTheMouseNeitherSelectsNorChooses)
{
    Title t = StartTitle();
    PastOpening(t);
    Press(*t.s, knl::vk_down);  // Options
    ASSERT_EQ(t.var("menuItemSelected").to_int(), 1);
    const auto source = [&] { return Call(*t.s, "input_player_source_get").to_int(); };
    // The shipped game declares no gamepad binding, and the input library looks at pads only once
    // one is declared: one default binding of a verb the title does not read makes the pad a
    // device the player may switch to, as a game with pad bindings has it.
    Call(*t.s, "input_default_gamepad_button", {Value(knl::gp_shoulderl), Value(game::verb::CAMERA_PAN)});
    const int pad = t.s->pad_attach();
    t.s->step(3);
    // A held shoulder button keeps the pad the device in use, whatever the mouse does.
    ASSERT_TRUE(t.s->pad_button(pad, "leftshoulder", true));
    t.s->step(1);
    ASSERT_EQ(source(), game::input_source::GAMEPAD);

    const size_t opened = Calls(*t.s, "audio_play_sound", std::to_string(sound::sndMenuOpen)).size();
    const Point play = PlayEntry(t);
    t.s->mouse_move(play.x, play.y);
    t.s->step(1);
    EXPECT_EQ(source(), game::input_source::GAMEPAD);
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 1) << "the pointer selected on the gamepad";
    t.s->mouse_button(1, true);
    t.s->step(1);
    t.s->mouse_button(1, false);
    t.s->step(1);
    EXPECT_EQ(source(), game::input_source::GAMEPAD);
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 1);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 0);
    EXPECT_EQ(Count(*t.s, object::oOptions), 0);
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndMenuOpen)).size(), opened);

    ASSERT_TRUE(t.s->pad_button(pad, "leftshoulder", false));
    t.s->step(3);
    // The pad at rest, a click brings keys and mouse back: in that frame the pointer selects Play
    // and the click chooses it. (A move alone is not seen here: the input library measures the
    // pointer's motion in room coordinates, and through the title room's camera those stay put.)
    t.s->mouse_button(1, true);
    t.s->step(1);
    EXPECT_EQ(source(), game::input_source::KEYBOARD_AND_MOUSE);
    EXPECT_EQ(t.var("menuItemSelected").to_int(), 0);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 1);
}

// The menu as the opening leaves it, Play highlighted, against its reference (regenerated with
// KILNARY_UPDATE_GOLDENS set): logo, entries, More link, version, corners, sparkles.
TEST(TitleGame, TheMenuAfterTheOpeningMatchesItsReference)
{
    Title t = StartTitle(false, true);
    StepTo(t, 340);
    ASSERT_FALSE(t.var("splashBlack").truthy());
    const scenario::Comparison c =
        t.s->compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/title_menu.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

TEST(TitleGame, HoverSoundOncePerChangeAndClosesTextBoxes)
{
    Title t = StartTitle();
    PastOpening(t);
    // The first active frame after the black layer played the hover sound once.
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndHover)).size(), 1u);
    t.s->step(10);
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndHover)).size(), 1u);
    cards_fixture::MakeInstance(*t.s, object::oTextBox);
    Press(*t.s, knl::vk_down);
    EXPECT_EQ(Calls(*t.s, "audio_play_sound", std::to_string(sound::sndHover)).size(), 2u);
    EXPECT_EQ(Count(*t.s, object::oTextBox), 0);
    const double scale = t.var("highlightScale").real();
    EXPECT_GT(scale, 1.0);
    EXPECT_LE(scale, 1.3);
}

// The desktop's opener stood in for by a script that notes what it is asked to open and ends
// with the given status (3 is xdg-open's "no program can open it"), first on the path while the
// object lives.
class DesktopOpener {
public:
    explicit DesktopOpener(int status = 0)
    {
        m_dir = std::filesystem::temp_directory_path() / ("kilnary-opener-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::filesystem::path script = m_dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> \"" << (m_dir / "opened").string() << "\"\nexit " << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
    }
    ~DesktopOpener()
    {
        setenv("PATH", m_path.c_str(), 1);
        std::filesystem::remove_all(m_dir);
    }
    std::string opened() const
    {
        std::ifstream in(m_dir / "opened");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

// More opens the maker's page, which the game ships beside its data file (there is no store
// page): chosen with the keys and with the pointer, the desktop's opener is handed that file by its
// place on disk, the title waits its input delay again and no sound plays. Where nothing on the
// machine can open it, a console line says so and the title goes on. Then Exit ends the game.
TEST(TitleGame, MoreOpensTheMakersPageShippedWithTheGameByKeysAndPointer)
{
    const struct Case {
        const char* name;
        bool pointer;
        int opener_status;
    } cases[] = {{"keys, a browser", false, 0}, {"pointer, no browser", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopOpener opener(c.opener_status);
        Title t = StartTitle();
        PastOpening(t);
        size_t lines_before = 0, sounds_before = 0;
        if (c.pointer) {
            // The More label in the bottom-left corner, in window pixels.
            const double sx = Call(*t.s, "window_get_width").real() / Call(*t.s, "display_get_gui_width").real();
            const double sy = Call(*t.s, "window_get_height").real() / Call(*t.s, "display_get_gui_height").real();
            t.s->mouse_move(int(60 * sx), int((Call(*t.s, "display_get_gui_height").real() - 30) * sy));
            t.s->step(2);
            ASSERT_EQ(t.var("menuItemSelected").to_int(), 3) << "the pointer is not over More";
            lines_before = t.s->log().size(), sounds_before = Calls(*t.s, "audio_play_sound").size();
            t.s->mouse_button(1, true);
            t.s->step(1);
            t.s->mouse_button(1, false);
            t.s->step(1);
        } else {
            Press(*t.s, knl::vk_up);  // More
            lines_before = t.s->log().size(), sounds_before = Calls(*t.s, "audio_play_sound").size();
            Press(*t.s, knl::vk_enter);
        }
        ASSERT_TRUE(t.s->running()) << "More ended the game";
        std::string said;
        for (size_t i = lines_before; i < t.s->log().size(); ++i) said += t.s->log()[i] + "\n";
        EXPECT_NE(said.find("steam_activate_overlay_browser(maker_page.html)"), std::string::npos) << said;
        const std::string opened = opener.opened();
        EXPECT_EQ(opened.rfind("file:///", 0), 0u) << "the browser was asked to open: " << opened;
        EXPECT_NE(opened.find("/maker_page.html\n"), std::string::npos) << opened;
        EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
        EXPECT_EQ(said.find("nothing on this machine could open") != std::string::npos, c.opener_status != 0) << said;
        EXPECT_EQ(Calls(*t.s, "audio_play_sound").size(), sounds_before) << "More played a sound";
        EXPECT_EQ(t.var("waitToInteract").real(), 4);  // re-armed to 5, counted once since
        // The page itself: ours, and it names the game.
        const std::string page = scenario::ReadWholeFile(std::string(KILNARY_GAME_DIR) + "/maker_page.html");
        EXPECT_NE(page.find("<h2>Kilnary</h2>"), std::string::npos);
        if (c.pointer) continue;

        t.s->step(6);
        Press(*t.s, knl::vk_up);  // Exit
        t.s->key_down(knl::vk_enter);
        t.s->step(3);
        EXPECT_FALSE(t.s->running());
        EXPECT_EQ(t.s->exit_code(), 0);
    }
}

// ---- the beat and the sparkles ----

TEST(TitleGame, BeatPulseRunsEveryTwoBeatsAndSparklesPeakOnIt)
{
    Title t = StartTitle();
    StepTo(t, 265);
    std::vector<int> starts;
    bool before = false;
    const Value sparkle = Call(*t.s, "instance_find", {Value(object::oTitleScreenPinkSparkle), Value(0)});
    int run = 0;
    for (int i = 0; i < 360; ++i) {
        const double target = t.s->var(sparkle.real(), "target_scale").value.real();
        t.s->step(1);
        const bool pulse = t.s->var("oMusic", "music_pulse").value.truthy();
        if (pulse) {
            ++run;
            if (!before) starts.push_back(t.n());
            // The sparkle swells on the beat's frame: its target scale plus 0.045.
            if (!before) {
                EXPECT_NEAR(t.s->var(sparkle.real(), "image_xscale").value.real(), target - 0.0015 + 0.045, 1e-6);
            }
        } else if (before) {
            EXPECT_GE(run, 1);
            EXPECT_LE(run, 2);
            run = 0;
        }
        before = pulse;
    }
    ASSERT_GE(starts.size(), 5u);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 57) << "beat " << i;
        EXPECT_LE(starts[i] - starts[i - 1], 59) << "beat " << i;
    }
}

TEST(TitleGame, SparklesWithoutTheMusicDirectorDoNotPulse)
{
    Title t = StartTitle();
    Call(*t.s, "instance_destroy", {Value(object::oMusic)});
    // The theme plays, so beats fall, but nothing turns them into a pulse; the title, finding
    // the theme playing, asks no music director for it.
    StepTo(t, 60);  // the music group has loaded
    ASSERT_GT(Call(*t.s, "audio_play_sound", {Value(sound::musTitle), Value(1), Value(true)}).real(), 0);
    const Value sparkle = Call(*t.s, "instance_find", {Value(object::oTitleScreenPinkSparkle), Value(0)});
    for (int i = 0; i < 400; ++i) {
        t.s->step(1);
        ASSERT_EQ(t.s->var(sparkle.real(), "scale_offset").value.real(), 0) << "frame " << t.n();
    }
}

TEST(TitleGame, SparkleRespawnsBelowTheViewKeepingSpinAndPulse)
{
    Title t = StartTitle();
    const Value sparkle = Call(*t.s, "instance_find", {Value(object::oTitleScreenPinkSparkle), Value(0)});
    const double s = sparkle.real();
    // Spent: thrown 1000 up each step, then put back 230 to 240 pixels below the view's top
    // plus the GUI height.
    t.s->set_var(s, "target_scale", Value(0));
    t.s->set_var(s, "scale_offset", Value(0.02));
    t.s->set_var(s, "image_angle", Value(33));
    t.s->set_var(s, "speed", Value(0));
    t.s->step(2);
    const double y = t.s->var(s, "y").value.real() - board_room::ViewY(*t.s);
    const double gui_height = Call(*t.s, "display_get_gui_height").real();
    EXPECT_GE(y, gui_height + 230);
    EXPECT_LE(y, gui_height + 240);
    EXPECT_GT(t.s->var(s, "target_scale").value.real(), 0);
    // Two steps of spin (the rotation may have changed sign at the respawn, after the first).
    EXPECT_NEAR(std::abs(t.s->var(s, "image_angle").value.real() - 33), 2, 2 + 1e-9);
    // The pulse offset is kept (eased at most once since, by a tenth).
    EXPECT_GE(t.s->var(s, "scale_offset").value.real(), 0.018 - 1e-9);
    const double direction = t.s->var(s, "direction").value.real();
    EXPECT_GE(direction, 70);
    EXPECT_LE(direction, 80);

    // One outside at a side is left alone.
    const double view_y = board_room::ViewY(*t.s);
    t.s->set_var(s, "target_scale", Value(1));
    t.s->set_var(s, "x", Value(-2000));
    t.s->set_var(s, "y", Value(view_y + 300));
    t.s->step(1);
    EXPECT_EQ(t.s->var(s, "x").value.real(), -2000);
    EXPECT_EQ(t.s->var(s, "y").value.real(), view_y + 300);
}

// ---- the music director on the board ----

Value Music(Scenario& s, const std::string& method, const std::vector<Value>& args = {})
{
    const Value m = s.var("oMusic", method).value;
    Value arguments = knl::Array({});
    for (size_t i = 0; i < args.size(); ++i) arguments[int(i)] = args[i];
    return Call(s, "method_call", {m, arguments});
}

double MusicVar(Scenario& s, const std::string& name) { return s.var("oMusic", name).value.real(); }

TEST(MusicDirector, BoardStartsAmbienceAndTheFirstTrackASecondLater)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const int room_start = s->frame();
    const auto ambience = Calls(*s, "audio_play_sound_ext");
    ASSERT_EQ(ambience.size(), 1u);
    const std::string voice = ambience[0].result;
    const auto ramps = Calls(*s, "audio_sound_gain", voice);
    ASSERT_FALSE(ramps.empty());
    EXPECT_EQ(ramps[0].arguments[2], "3000");
    // At the music group's gain as it stood then (the game manager sets it once the group has
    // loaded, which may come before or after).
    double group_gain = 1;
    for (const AudioCall& c : Calls(*s, "audio_group_set_gain", "1"))
        if (c.frame <= ramps[0].frame && c.arguments.size() >= 2) group_gain = std::stod(c.arguments[1]);
    EXPECT_NEAR(std::stod(ramps[0].arguments[1]), group_gain, 1e-6);
    const double length = Call(*s, "audio_sound_length", {Value(sound::ambBoard)}).real();
    const double offset = Call(*s, "audio_sound_get_track_position", {Value(std::stod(voice))}).real();
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset, std::floor(length / 2) + 1);

    // The first track 60 frames after the room start, one of the five.
    const int track = int(MusicVar(*s, "last_played_gameplay_track"));
    const std::vector<int> five = {sound::musCuriousCoven, sound::musHeartfeltIncantation, sound::musCelestial,
                                   sound::musChef, sound::musChaos};
    EXPECT_NE(std::find(five.begin(), five.end(), track), five.end());
    s->step(62);
    const auto plays = Calls(*s, "audio_play_sound", std::to_string(track));
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NEAR(plays[0].frame - room_start, 60, 1);
}

TEST(MusicDirector, RotationNeverRepeatsATrackRunning)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    int last = int(MusicVar(*s, "last_played_gameplay_track"));
    for (int i = 0; i < 20; ++i) {
        Music(*s, "setup_gameplay_music", {Value(false)});
        const int next = int(MusicVar(*s, "last_played_gameplay_track"));
        EXPECT_NE(next, last) << "rotation " << i;
        const double wait = MusicVar(*s, "play_next_count");
        EXPECT_GE(wait, 30 * 60);
        EXPECT_LE(wait, 90 * 60);
        last = next;
    }
    // With loop set the track stays and starts on the next frame.
    s->set_var("oMusic", "loop", true);
    Music(*s, "setup_gameplay_music", {Value(false)});
    EXPECT_EQ(int(MusicVar(*s, "last_played_gameplay_track")), last);
    EXPECT_EQ(MusicVar(*s, "play_next_count"), 1);
}

// Left alone on the board, the music director plays its first track to its end, keeps 30 to
// 90 seconds of silence and then plays another of the five: nothing is set by hand, the tracks'
// lengths are those of the shipped data file, and the mixer plays the first one for all of its
// minutes.
TEST(MusicDirector, TheRotationHandsOverToAnotherTrackWhenOneEnds)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    // The day stands still, as when the player pauses it, so no night interrupts the music.
    s->set_global("playerPaused", Value(true));
    const std::vector<int> five = {sound::musCuriousCoven, sound::musHeartfeltIncantation, sound::musCelestial,
                                   sound::musChef, sound::musChaos};
    const auto gameplay_plays = [&] {
        std::vector<AudioCall> out;
        for (const AudioCall& c : Calls(*s, "audio_play_sound"))
            if (std::find(five.begin(), five.end(), std::stoi(c.arguments[0])) != five.end()) out.push_back(c);
        return out;
    };
    s->step(62);
    ASSERT_EQ(gameplay_plays().size(), 1u);
    const AudioCall first = gameplay_plays()[0];
    const int first_track = std::stoi(first.arguments[0]);
    const double length = Call(*s, "audio_sound_length", {Value(first_track)}).real();
    EXPECT_GE(length, 150) << "a gameplay track runs for minutes";
    const Value voice(std::stod(first.result));

    // Half-way through, the mixer is half-way through the track.
    const int half = int(std::ceil(length) * 60 / 2);
    s->step(half);
    EXPECT_TRUE(Call(*s, "audio_is_playing", {voice}).truthy());
    EXPECT_NEAR(Call(*s, "audio_sound_get_track_position", {voice}).real(), half / 60.0, 1.0);

    const int ends = first.frame + int(std::ceil(length)) * 60;
    while (gameplay_plays().size() < 2 && s->frame() < ends + 90 * 60 + 120) s->step(60);
    const auto plays = gameplay_plays();
    ASSERT_EQ(plays.size(), 2u) << "no second track within 90 s of the first one's end";
    EXPECT_NE(std::stoi(plays[1].arguments[0]), first_track);
    EXPECT_GE(plays[1].frame - ends, 30 * 60 - 1);
    EXPECT_LE(plays[1].frame - ends, 90 * 60 + 1);
    EXPECT_FALSE(Call(*s, "audio_is_playing", {voice}).truthy()) << "the first track has ended by itself";
    EXPECT_TRUE(Calls(*s, "audio_stop_sound").empty()) << "nothing was cut short";
}

TEST(MusicDirector, DelayedStopEndsOnlyTheFadedInstance)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    Music(*s, "play_music", {Value(sound::musChef)});
    const Value old_voice = s->var("oMusic", "music_sound_id").value;
    Music(*s, "stop", {Value(0.5)});
    Music(*s, "play_music", {Value(sound::musChef)});
    const Value new_voice = s->var("oMusic", "music_sound_id").value;
    ASSERT_NE(old_voice.real(), new_voice.real());
    const int asked = s->frame();
    s->step(32);
    const auto stops = Calls(*s, "audio_stop_sound");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(std::stod(stops[0].arguments[0]), old_voice.real());
    EXPECT_NEAR(stops[0].frame - asked, 30, 1);
    EXPECT_TRUE(Call(*s, "audio_is_playing", {new_voice}).truthy());
}

TEST(MusicDirector, BattleLoopsItsSectionAndVolumeFollowsTheGroup)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    Music(*s, "play_battle_music");
    const Value voice = s->var("oMusic", "music_sound_id").value;
    EXPECT_EQ(MusicVar(*s, "reset_music_count"), 0);
    const double length = Call(*s, "audio_sound_length", {Value(sound::musBattle)}).real();
    EXPECT_NEAR(Call(*s, "audio_sound_get_loop_start", {voice}).real(), std::min(7.013, length), 1e-3);
    EXPECT_NEAR(Call(*s, "audio_sound_get_loop_end", {voice}).real(), std::min(231.429, length), 1e-3);

    // A change of the music group's gain reaches the playing music in the next step, no ramp.
    Call(*s, "audio_group_set_gain", {Value(1), Value(0.3), Value(0)});
    const size_t before = s->audio_log().size();
    s->step(1);
    bool followed = false;
    for (size_t i = before; i < s->audio_log().size(); ++i) {
        const AudioCall& c = s->audio_log()[i];
        if (c.call == "audio_sound_gain" && std::stod(c.arguments[0]) == voice.real() &&
            std::abs(std::stod(c.arguments[1]) - 0.3) < 1e-6 && c.arguments[2] == "0")
            followed = true;
    }
    EXPECT_TRUE(followed);
}

// The board with its ambience and first track playing, then left for the title as a room
// transition leaves it (previousRoom the board); left is the title's first frame.
struct LeftBoard {
    std::unique_ptr<Scenario> s;
    Value ambience, music;
    int left = 0;
};
LeftBoard LeaveTheBoard()
{
    LeftBoard b;
    b.s = board_room::Board();
    if (!b.s) return b;
    b.s->step(62);
    b.ambience = b.s->var("oMusic", "ambience_sound_id").value;
    b.music = b.s->var("oMusic", "music_sound_id").value;
    EXPECT_TRUE(Call(*b.s, "audio_is_playing", {b.music}).truthy());
    b.s->set_var("oMusic", "previousRoom", Value(knl_asset::room::Main));
    Call(*b.s, "room_goto", {Value(knl_asset::room::Title)});
    b.s->step(2);
    b.left = b.s->frame();
    return b;
}

TEST(MusicDirector, LeavingTheBoardFadesAmbienceAndMusic)
{
    LeftBoard b = LeaveTheBoard();
    ASSERT_TRUE(b.s);
    Scenario* s = b.s.get();
    const Value ambience = b.ambience, music = b.music;
    const int left = b.left;
    for (const Value& v : {ambience, music}) {
        bool faded = false;
        for (const AudioCall& c : Calls(*s, "audio_sound_gain", std::to_string(int(v.real()))))
            if (c.arguments[1] == "0" && c.arguments[2] == "1000") faded = true;
        EXPECT_TRUE(faded) << v.real();
    }
    // Both are stopped 60 frames later: the ambience by its instance, the track by its sound.
    s->step(62);
    const std::string track = std::to_string(int(MusicVar(*s, "last_played_gameplay_track")));
    for (const std::string& target : {std::to_string(int(ambience.real())), track}) {
        const auto stops = Calls(*s, "audio_stop_sound", target);
        ASSERT_EQ(stops.size(), 1u) << target;
        EXPECT_NEAR(stops[0].frame - left, 60, 1) << target;
    }
    const auto started = Calls(*s, "audio_play_sound", track);
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(std::stod(started.back().result), music.real()) << "the faded music is an instance of that track";
}

// Back on the board less than 60 frames after leaving it, as the music director is written: the
// ambience, still fading, is not started again and the pending count stops it, so the board stays
// without ambience; the pending music count stops the track just chosen (not playing yet), while
// the faded instance plays on at gain 0 until it ends; the chosen track starts a second after the
// return.
TEST(MusicDirector, AReturnToTheBoardWithinSixtyFramesLeavesItWithoutAmbience)
{
    LeftBoard b = LeaveTheBoard();
    ASSERT_TRUE(b.s);
    Scenario* s = b.s.get();
    const Value ambience = b.ambience, music = b.music;
    const int left = b.left;
    const int faded_track = int(MusicVar(*s, "last_played_gameplay_track"));
    s->step(28);
    s->set_var("oMusic", "previousRoom", Value(knl_asset::room::Title));
    board_room::GoTo(*s, knl_asset::room::Main);
    const int back = s->frame();
    ASSERT_EQ(s->global("room").value.to_int(), knl_asset::room::Main);

    EXPECT_EQ(Calls(*s, "audio_play_sound_ext").size(), 1u) << "the fading ambience was started again";
    EXPECT_EQ(s->var("oMusic", "ambience_sound_id").value.real(), ambience.real());
    const int chosen = int(MusicVar(*s, "last_played_gameplay_track"));
    EXPECT_NE(chosen, faded_track);

    s->step(left + 62 - s->frame());
    const auto ambience_stops = Calls(*s, "audio_stop_sound", std::to_string(int(ambience.real())));
    ASSERT_EQ(ambience_stops.size(), 1u);
    EXPECT_NEAR(ambience_stops[0].frame - left, 60, 1);
    const auto track_stops = Calls(*s, "audio_stop_sound", std::to_string(chosen));
    ASSERT_EQ(track_stops.size(), 1u);
    EXPECT_NEAR(track_stops[0].frame - left, 60, 1);
    EXPECT_TRUE(Calls(*s, "audio_stop_sound", std::to_string(faded_track)).empty());
    EXPECT_TRUE(Call(*s, "audio_is_playing", {music}).truthy()) << "the faded instance plays on";
    EXPECT_EQ(Call(*s, "audio_sound_get_gain", {music}).real(), 0);

    // A second after the return the chosen track starts; the ambience stays off.
    s->step(back + 62 - s->frame());
    const auto plays = Calls(*s, "audio_play_sound", std::to_string(chosen));
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NEAR(plays[0].frame - back, 60, 1);
    s->step(240);
    EXPECT_EQ(Calls(*s, "audio_play_sound_ext").size(), 1u);
    EXPECT_FALSE(Call(*s, "audio_is_playing", {Value(sound::ambBoard)}).truthy());
}

// A player who saves and quits to the title and loads the run again finds the board's ambience
// playing again: leaving the board fades it and stops it a second later, and a stopped sound is
// not playing, so the return to the board starts it anew. (A stopped stream once answered that
// it still played while the stream player let it go, and the board came back silent.)
TEST(MusicDirector, TheAmbienceComesBackAfterSaveAndQuitAndALoad)
{
    auto game = scenario_player::Boot(105, scenario_player::CommittedFiles("victory_run/chapter10"));
    ASSERT_TRUE(game->started()) << game->error();
    game->set_drawing(false);
    scenario_player::Player p(*game);
    scenario_player::LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    game->step(30);
    const Value first = game->var("oMusic", "ambience_sound_id").value;
    ASSERT_TRUE(Call(*game, "audio_is_playing", {first}).truthy()) << "no ambience on the loaded board";

    scenario_player::SaveAndQuit(p);
    if (HasFatalFailure()) return;
    // From the frame after its stop on, the ambience is not playing, frame after frame.
    const std::string voice = std::to_string(int(first.real()));
    int after_stop = 0;
    for (int frame = 0; frame < 240 && after_stop < 60; ++frame) {
        game->step(1);
        if (Calls(*game, "audio_stop_sound", voice).empty()) continue;
        SCOPED_TRACE(after_stop);
        EXPECT_FALSE(Call(*game, "audio_is_playing", {first}).truthy()) << "the stopped ambience still plays";
        EXPECT_FALSE(Call(*game, "audio_is_playing", {Value(sound::ambBoard)}).truthy());
        ++after_stop;
    }
    ASSERT_EQ(Calls(*game, "audio_stop_sound", voice).size(), 1u) << "the ambience was not stopped on leaving the board";

    scenario_player::LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    game->step(30);
    EXPECT_EQ(Calls(*game, "audio_play_sound_ext").size(), 2u) << "the ambience was not started again";
    const Value second = game->var("oMusic", "ambience_sound_id").value;
    EXPECT_NE(second.real(), first.real());
    EXPECT_TRUE(Call(*game, "audio_is_playing", {second}).truthy()) << "the board came back without its ambience";
}

} // namespace
