// The title room and the music director in the game as it ships: kilnary's own data file started
// through the real start-up, which goes from the first room to the title. The opening sequence,
// the menu, the beat pulse and the sparkles run there with the real input library and the
// harness's audio log; the board's music runs in room Main entered as the front end enters it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/game_verbs.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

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

Title StartTitle(bool with_global_save = false)
{
    Title t;
    t.s = std::make_unique<Scenario>(cards_fixture::Game());
    EXPECT_TRUE(t.s->started()) << t.s->error();
    if (with_global_save) {
        // The progress file where the game keeps its files; a new visit of the title reads it.
        const Value file = Call(*t.s, "file_text_open_write", {Value("global.save")});
        Call(*t.s, "file_text_close", {file});
        Call(*t.s, "room_goto", {Value(knl_asset::room::Title)});
        t.s->step(1);
    }
    for (int i = 0; i < 10 && t.s->running() && t.s->var("oTitleScreen", "splashTimer").value.real() != 79; ++i)
        t.s->step(1);
    if (!t.s->running()) {
        std::string log;
        for (const std::string& line : t.s->log()) log += line + "\n";
        for (const std::string& line : t.s->debug_log()) log += "debug: " + line + "\n";
        ADD_FAILURE() << "the game ended before the title drew; log:\n" << log;
    }
    EXPECT_EQ(t.s->var("oTitleScreen", "splashTimer").value.real(), 79) << "the title never drew";
    t.base = t.s->frame() - 1;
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
    const double group_gain = Call(*t.s, "audio_group_get_gain", {Value(1)}).real();
    bool gain_set = false;
    for (const AudioCall& c : Calls(*t.s, "audio_sound_gain", voice))
        if (c.arguments.size() == 3 && std::stod(c.arguments[1]) == group_gain && std::stod(c.arguments[2]) == 0)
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

// ---- the menu ----

void Press(Scenario& s, int key)
{
    s.key_down(key);
    s.step(1);
    s.key_up(key);
    s.step(1);
}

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
    Press(*t.s, knl::vk_enter);
    EXPECT_EQ(Count(*t.s, object::oSaveSelect), 1);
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

TEST(TitleGame, MoreLogsTheStoreAddressAndExitEndsTheGame)
{
    Title t = StartTitle();
    PastOpening(t);
    Press(*t.s, knl::vk_up);  // More
    const auto lines_before = t.s->log().size();
    Press(*t.s, knl::vk_enter);
    int more_lines = 0;
    for (size_t i = lines_before; i < t.s->log().size(); ++i)
        if (t.s->log()[i].find("steam_activate_overlay_browser(https://") != std::string::npos) ++more_lines;
    EXPECT_EQ(more_lines, 1);
    EXPECT_EQ(t.var("waitToInteract").real(), 4);  // re-armed to 5, counted once since

    t.s->step(6);
    Press(*t.s, knl::vk_up);  // Exit
    t.s->key_down(knl::vk_enter);
    t.s->step(3);
    EXPECT_FALSE(t.s->running());
    EXPECT_EQ(t.s->exit_code(), 0);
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
            if (!before)
                EXPECT_NEAR(t.s->var(sparkle.real(), "image_xscale").value.real(), target - 0.0015 + 0.045, 1e-6);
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
    t.s->set_var(s, "target_scale", Value(1));
    t.s->set_var(s, "x", Value(-2000));
    t.s->set_var(s, "y", Value(300));
    t.s->step(1);
    EXPECT_EQ(t.s->var(s, "x").value.real(), -2000);
    EXPECT_EQ(t.s->var(s, "y").value.real(), 300);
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
    EXPECT_EQ(std::stod(ramps[0].arguments[1]), Call(*s, "audio_group_get_gain", {Value(1)}).real());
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

TEST(MusicDirector, LeavingTheBoardFadesAmbienceAndMusic)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    s->step(62);
    const Value ambience = s->var("oMusic", "ambience_sound_id").value;
    const Value music = s->var("oMusic", "music_sound_id").value;
    ASSERT_TRUE(Call(*s, "audio_is_playing", {music}).truthy());
    s->set_var("oMusic", "previousRoom", Value(knl_asset::room::Main));
    Call(*s, "room_goto", {Value(knl_asset::room::Title)});
    s->step(2);
    const int left = s->frame();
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

} // namespace
