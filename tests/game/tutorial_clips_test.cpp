// The tutorial boxes' clips in the game as it ships: a new run started from the title by the
// pointer, the starting pack opened card by card, and the explore step's box that this brings up
// watched for a whole loop of its clip. The clip fills the box's video band and shows what the
// step teaches: the witch taken from her place and laid on the Explore card. Then every step
// that has a clip, its box opened as the game's requesters open it, at both window sizes.
// KILNARY_SHOT_DIR, when set, keeps the screenshots to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_fixture.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"
#include "tests/game/screen_walk.h"

namespace {

using knl::Value;
using scenario::Rgba;
using namespace scenario_player;
namespace object = knl_asset::object;

const char* ShotDir()
{
    const char* keep = std::getenv("KILNARY_SHOT_DIR");
    return keep != nullptr && *keep != 0 ? keep : nullptr;
}

int Distance(const Rgba& a, int r, int g, int b) { return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b); }

// Where the pixels of one colour lie within a rectangle of the frame: their count and mean x.
struct Spot {
    int count = 0;
    double x = 0;
};
Spot Find(const scenario::Image& frame, int left, int top, int width, int height, int r, int g, int b)
{
    Spot s;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (Distance(frame.at(x, y), r, g, b) < 60) ++s.count, s.x += x;
    if (s.count > 0) s.x /= s.count;
    return s;
}

// Steps frames one at a time until the video player plays (its first picture decoded and
// shown), or the seconds pass; whether it plays.
bool PlayingWithin(scenario::Scenario& s, int seconds)
{
    constexpr double k_playing = 2;  // video_get_status while a clip plays
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const scenario::Answer status = s.call("video_get_status");
        if (status.ok && status.value.real() == k_playing) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        s.step(1);
    }
}

TEST(TutorialClips, TheExploreBoxShowsTheWitchLaidOnExplore)
{
    auto game = Boot(105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    NewRunFromTheTitle(p, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count(object::oTextBoxTutorial), 1) << "opening the pack brought up no tutorial box";
    // The run's witch is the chaos witch, whose board card is her own red picture: the box plays
    // the clip's take that shows her so.
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    EXPECT_EQ(p.var("oTextBoxTutorial", "videoFile").text(), "videos/tutorial_explore_chaos.webm");
    ASSERT_TRUE(p.var("oTextBoxTutorial", "videoOpened").truthy());

    // The band in window pixels: the GUI layer is stretched over the window.
    const double gw = p.call("display_get_gui_width").real(), gh = p.call("display_get_gui_height").real();
    const double band_x = p.num("oTextBoxTutorial", "x") - p.num("oTextBoxTutorial", "width") + p.num("oTextBoxTutorial", "textSpacing");
    const double band_y = p.num("oTextBoxTutorial", "box_bottom") - 204 - p.num("oTextBoxTutorial", "textSpacing");
    p.gui_point(5, 5);
    p.s().set_drawing(true);
    p.s().step(2);
    ASSERT_TRUE(PlayingWithin(p.s(), 10)) << "the clip never started";
    std::vector<double> witch_x;
    int explore_seen = 0;
    const char* keep = ShotDir();
    for (int shot = 0; shot < 16; ++shot) {
        const scenario::Image frame = p.s().frame_screenshot();
        ASSERT_FALSE(frame.empty()) << p.s().error();
        const double sx = frame.width / gw, sy = frame.height / gh;
        const int left = int(band_x * sx + 0.5), top = int(band_y * sy + 0.5);
        const int width = int(360 * sx), height = int(204 * sy);
        if (keep != nullptr && shot % 4 == 0)
            screen_checks::WritePng(std::string(keep) + "/tutorial_explore_" + std::to_string(shot) + ".png", frame);
        if (shot == 0) {
            // The clip's board reaches every corner of the band.
            SCOPED_TRACE("band corners");
            EXPECT_LT(Distance(frame.at(left + 3, top + 3), 78, 66, 61), 40) << frame.at(left + 3, top + 3).text();
            EXPECT_LT(Distance(frame.at(left + width - 4, top + 3), 78, 66, 61), 40) << frame.at(left + width - 4, top + 3).text();
            EXPECT_LT(Distance(frame.at(left + width - 4, top + height - 4), 44, 36, 34), 40)
                << frame.at(left + width - 4, top + height - 4).text();
        }
        // The chaos witch's red card and the Explore card's green-blue one.
        const Spot witch = Find(frame, left, top, width, height, 155, 50, 38);
        if (witch.count > 200) witch_x.push_back((witch.x - left) / sx);
        if (Find(frame, left, top, width, height, 127, 176, 160).count > 100) ++explore_seen;
        p.s().step(15);
    }
    // Over one loop of the clip the witch is seen at her place on the left and on Explore to the right.
    ASSERT_FALSE(witch_x.empty()) << "the witch's card is never seen";
    double leftmost = witch_x[0], rightmost = witch_x[0];
    for (double x : witch_x) leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
    EXPECT_LT(leftmost, 130);
    EXPECT_GT(rightmost, 200);
    EXPECT_GE(explore_seen, 12) << "the Explore card stays in view";
}

// The mean colour of a rectangle of the frame.
Rgba Mean(const scenario::Image& frame, int left, int top, int width, int height)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = std::max(0, top); y < std::min(frame.height, top + height); ++y)
        for (int x = std::max(0, left); x < std::min(frame.width, left + width); ++x, ++n) {
            const Rgba c = frame.at(x, y);
            r += c.r, g += c.g, b += c.b;
        }
    if (n == 0) return {};
    return {uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), 255};
}

// The clips that show the witch, each witch played: the box names her own take of the clip where
// she has one, and at one of the places the clip lays the witch card (where she lies, and where
// she is laid) its middle shows the colours the board's witch card shows in its middle. The board
// draws the chaos, culinary and phoenix witches with a whole-card picture of their own, the
// celestial one with the table's witch card.
TEST(TutorialClips, TheWitchInAClipIsTheWitchCardTheBoardDraws)
{
    const struct Clip {
        const char* step;
        const char* file;
        double at[2][2];  // the witch card's centres in the clip, at rest
    } clips[] = {{"explore", "tutorial_explore", {{100, 110}, {230, 124}}}, {"enemies", "tutorial_enemies", {{90, 110}, {250, 116}}}};
    for (const char* witch : {"chaos", "celestial", "chef", "phoenix"}) {
        SCOPED_TRACE(witch);
        auto s = board_room::Board({.display_width = 1920, .display_height = 1080, .pixels = true,
                                    .globals = {{"optionsTutorials", Value(true)}, {"currentWitch", Value(witch)}}});
        ASSERT_NE(s, nullptr);
        s->set_global("playerPaused", Value(true));
        s->mouse_move(2, 2);
        // The witch card on the board, where the camera looks, as the board draws her.
        const Value centre_x = board_room::Call(*s, "camera_get_view_x", {board_room::Call(*s, "view_get_camera", {Value(0)})});
        const Value centre_y = board_room::Call(*s, "camera_get_view_y", {board_room::Call(*s, "view_get_camera", {Value(0)})});
        const double bx = centre_x.real() + 960, by = centre_y.real() + 540;
        const Value card = board_fixture::CreateCard(*s, {.key = "cWitch", .x = bx, .y = by});
        s->set_global("witchCard", card);
        // A new card turns face up as it comes; by a second it lies face up.
        s->step(60);
        s->set_drawing(true);
        s->step(2);
        const double half_w = (s->var(card.real(), "bbox_right").value.real() - s->var(card.real(), "bbox_left").value.real()) * 0.2;
        const double half_h = (s->var(card.real(), "bbox_bottom").value.real() - s->var(card.real(), "bbox_top").value.real()) * 0.2;
        const scenario::WindowPoint a = s->board_to_window(bx - half_w, by - half_h), b = s->board_to_window(bx + half_w, by + half_h);
        ASSERT_TRUE(a.ok && b.ok);
        const scenario::Image board = s->frame_screenshot();
        ASSERT_FALSE(board.empty()) << s->error();
        if (ShotDir() != nullptr) screen_checks::WritePng(std::string(ShotDir()) + "/board_witch_" + witch + ".png", board);
        const Rgba on_board = Mean(board, int(a.x), int(a.y), int(b.x - a.x), int(b.y - a.y));
        // The witch card stays where she is (without her the run would be lost); the box opens over
        // the board's top, clear of her.
        const Value asker = board_room::Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(object::oBlocker)});
        for (const Clip& clip : clips) {
            SCOPED_TRACE(clip.step);
            board_room::Call(*s, "instance_destroy", {Value(object::oTextBoxTutorial)});
            s->step(1);
            s->set_global("tutorialTextStep", Value(clip.step));
            const scenario::Answer opened = cards_fixture::CallAs(*s, asker, "text_box_tutorial", {});
            ASSERT_TRUE(opened.ok) << opened.error;
            s->step(8);
            ASSERT_TRUE(PlayingWithin(*s, 10)) << "the clip never started";
            const Value box = board_room::Call(*s, "instance_find", {Value(object::oTextBoxTutorial), Value(0)});
            const std::string own = std::string("videos/") + clip.file + (std::string(witch) == "celestial" ? "" : "_" + std::string(witch)) + ".webm";
            EXPECT_EQ(s->var(box.real(), "videoFile").value.text(), own);
            const double left = s->var(box.real(), "x").value.real() - s->var(box.real(), "width").value.real() + 50;
            const double top = s->var(box.real(), "box_bottom").value.real() - 204 - 50;
            int best = 1 << 30;
            std::string seen;
            // A loop of the clip (four seconds) in shots, the witch's two places looked at in each: she
            // lies at the first for its first 40 frames and at the second from frame 110 to 195.
            for (int shot = 0; shot < 6; ++shot) {
                // The board is drawn for the shot only: the clip plays on between shots.
                s->set_drawing(true);
                s->step(1);
                const scenario::Image frame = s->frame_screenshot();
                s->set_drawing(false);
                ASSERT_FALSE(frame.empty()) << s->error();
                for (const auto& at : clip.at) {
                    // The middle of the clip's witch card, 70 x 98 in the clip, drawn 1:1 at 1920 x 1080.
                    const Rgba in_clip = Mean(frame, int(left + at[0] - 14), int(top + at[1] - 20), 28, 40);
                    const int d = Distance(in_clip, on_board.r, on_board.g, on_board.b);
                    if (d < best) best = d, seen = in_clip.text();
                }
                if (ShotDir() != nullptr && shot == 0)
                    screen_checks::WritePng(std::string(ShotDir()) + "/clip_witch_" + witch + "_" + clip.step + ".png", frame);
                s->step(39);
            }
            EXPECT_LT(best, 70) << "the board's witch card shows " << on_board.text() << " in its middle; the clip's at best "
                                << seen;
        }
    }
}

// Each step with a clip, its box opened by text_box_tutorial as its requester calls it, at
// 1920 x 1080 and 1280 x 720: the clip's board reaches the band's far corners and its cards are
// on it from its first frames.
TEST(TutorialClips, EveryStepWithAClipFillsItsBandAtBothSizes)
{
    const std::vector<std::pair<const char*, const char*>> steps = {
        {"explore", "tutorial_explore"}, {"purchase", "tutorial_purchase"}, {"spells", "tutorial_spells"},
        {"enemies", "tutorial_enemies"}, {"spellbook", "tutorial_spellbook"}, {"spell purchase", "tutorial_alchemists"},
        {"quests", "tutorial_quests"}, {"familiar cap", "tutorial_familiar_cap"}, {"moondrop", "tutorial_moondrop"},
        {"first city", "tutorial_city1"}, {"second city", "tutorial_city2"}, {"autobuy", "tutorial_autobuy"},
        {"collapse", "tutorial_village_collapse"}, {"toggle", "tutorial_toggle"}, {"magnets", "tutorial_magnets"},
        {"enemy cycle", "tutorial_enemy_cycle"}, {"waypoint", "tutorial_waypoint"}};
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto s = board_room::Board({.display_width = w, .display_height = h, .pixels = true,
                                    .globals = {{"optionsTutorials", Value(true)}, {"currentWitch", Value("celestial")}}});
        ASSERT_NE(s, nullptr);
        s->set_global("playerPaused", Value(true));
        s->mouse_move(2, 2);
        const Value asker = board_room::Call(*s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(object::oBlocker)});
        const double gw = board_room::Call(*s, "display_get_gui_width").real(), gh = board_room::Call(*s, "display_get_gui_height").real();
        for (const auto& [step, clip] : steps) {
            SCOPED_TRACE(step);
            // The box before is closed first, as the player closes it: its video closes at the
            // end of that frame. (A request made between frames, as here, would otherwise find
            // the old video still closing when the new box opens its own at the next Begin Step;
            // the game's requesters run inside a frame, before the video player's update.)
            board_room::Call(*s, "instance_destroy", {Value(object::oTextBoxTutorial)});
            s->step(1);
            s->set_global("tutorialTextStep", Value(step));
            const scenario::Answer opened = cards_fixture::CallAs(*s, asker, "text_box_tutorial", {});
            ASSERT_TRUE(opened.ok) << opened.error;
            // The box has popped in and faded in within eight frames. Its clip is decoded on a
            // thread of its own, in real time, while these frames run as fast as the machine
            // allows: on a busy machine the first picture can come later than eight frames, so
            // the frames go on (for at most ten seconds) until the player plays.
            s->step(8);
            ASSERT_TRUE(PlayingWithin(*s, 10)) << "the clip never started";
            const Value box = board_room::Call(*s, "instance_find", {Value(object::oTextBoxTutorial), Value(0)});
            EXPECT_EQ(s->var(box.real(), "videoFile").value.text(), std::string("videos/") + clip + ".webm");
            const double bx = s->var(box.real(), "x").value.real() - s->var(box.real(), "width").value.real() + 50;
            const double by = s->var(box.real(), "box_bottom").value.real() - 204 - 50;
            const scenario::Image frame = s->frame_screenshot();
            ASSERT_FALSE(frame.empty()) << s->error();
            if (ShotDir() != nullptr)
                screen_checks::WritePng(std::string(ShotDir()) + "/" + clip + "_" + std::to_string(w) + ".png", frame);
            const double sx = frame.width / gw, sy = frame.height / gh;
            const int left = int(bx * sx + 0.5), top = int(by * sy + 0.5), width = int(360 * sx), height = int(204 * sy);
            EXPECT_LT(Distance(frame.at(left + width - 3, top + 3), 78, 66, 61), 40) << frame.at(left + width - 3, top + 3).text();
            EXPECT_LT(Distance(frame.at(left + width - 3, top + height - 3), 44, 36, 34), 40)
                << frame.at(left + width - 3, top + height - 3).text();
            // Cards and pictures: a good share of the band is far from the board's colours.
            int drawn = 0;
            for (int y = top; y < top + height; y += 2)
                for (int x = left; x < left + width; x += 2)
                    if (Distance(frame.at(x, y), 60, 50, 46) > 120) ++drawn;
            EXPECT_GT(drawn, width * height / 4 / 20) << "little but the board shows";
        }
    }
}

// The first quest's box as a player meets it: a save of the long run whose player has not seen
// the quests' lesson yet (its tutorial flag unset, the board holding council quests), loaded from
// the title with the keys. The box opens with the quests' clip, and its band shows that clip's
// board to its far corners, with the quest card's gold on it: no flat square of one colour.
TEST(TutorialClips, TheFirstQuestsBoxPlaysItsClipWhenALoadedBoardHoldsAQuest)
{
    std::map<std::string, std::string> files = CommittedFiles("victory_run/chapter10");
    int unset = 0;
    for (auto& [name, body] : files) {
        const std::string seen = "\"tutorialFirstQuest\":true";
        for (size_t at = body.find(seen); at != std::string::npos; at = body.find(seen, at), ++unset)
            body.replace(at, seen.size(), "\"tutorialFirstQuest\":false");
    }
    ASSERT_GT(unset, 0) << "the save keeps no quests' tutorial flag";
    auto game = screen_walk::Start(1280, 720, files, 105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    screen_walk::ToTheTitle(p);
    screen_walk::ToTheSlots(p);
    p.press(knl::vk_enter);
    screen_walk::IntoTheBoard(p);
    ASSERT_TRUE(p.until([&] { return p.count(object::oTextBoxTutorial) == 1; }, 60)) << "no tutorial box came";
    EXPECT_EQ(p.var("oTextBoxTutorial", "videoFile").text(), "videos/tutorial_quests.webm");
    p.s().set_drawing(true);
    p.s().step(20);
    ASSERT_TRUE(PlayingWithin(p.s(), 10)) << "the clip never started";
    const scenario::Image frame = p.s().frame_screenshot();
    ASSERT_FALSE(frame.empty()) << p.s().error();
    if (ShotDir() != nullptr) screen_checks::WritePng(std::string(ShotDir()) + "/first_quest_box.png", frame);
    const double gw = p.call("display_get_gui_width").real(), gh = p.call("display_get_gui_height").real();
    const double sx = frame.width / gw, sy = frame.height / gh;
    const double bx = p.num("oTextBoxTutorial", "x") - p.num("oTextBoxTutorial", "width") + 50;
    const double by = p.num("oTextBoxTutorial", "box_bottom") - 204 - 50;
    const int left = int(bx * sx + 0.5), top = int(by * sy + 0.5), width = int(360 * sx), height = int(204 * sy);
    EXPECT_LT(Distance(frame.at(left + width - 3, top + 3), 78, 66, 61), 40) << frame.at(left + width - 3, top + 3).text();
    EXPECT_LT(Distance(frame.at(left + width - 3, top + height - 3), 44, 36, 34), 40)
        << frame.at(left + width - 3, top + height - 3).text();
    // The quest card's gold (the clip's Ancient Quest) somewhere in the band.
    EXPECT_GT(Find(frame, left, top, width, height, 226, 168, 48).count, 50) << "no quest card in the clip";
}

}  // namespace
