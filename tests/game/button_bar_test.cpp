// The button bar and the familiar tracker in the game as it ships: kilnary's own data file in the
// board room at 1920 x 1080 (GUI pixels are window pixels), stacks dragged with the mouse from
// the board onto the buttons, familiars made by create_card that list themselves, and the strip
// hovered, scrolled and clicked through the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "game/game_verbs.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

constexpr int k_left = 1;

class Bar : public ::testing::Test {
protected:
    void start(const board_room::Setup& setup = {})
    {
        game = board_room::Board(setup);
        ASSERT_NE(game, nullptr);
        // The bar shows once the first explore card is bought; no pulse is held back.
        set_global("tutorialFirstExplore", Value(true));
        set_global("optionsAutoPause", Value(false));
        game->mouse_move(960, 300);
        game->step(2);
        for (const char* t : {"Sell", "Explore", "Spells"}) set(button(t), "costScaleWait", Value(0));
    }
    void SetUp() override { start(); }
    void TearDown() override
    {
        if (!HasFailure() || game == nullptr) return;
        for (const std::string& line : game->log()) std::printf("log: %s\n", line.c_str());
    }

    Scenario& s() { return *game; }
    Value var(const Value& who, const char* name)
    {
        const scenario::Answer a = s().var(who.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    double num(const Value& who, const char* name) { return var(who, name).real(); }
    void set(const Value& who, const char* name, const Value& v) { ASSERT_TRUE(s().set_var(who.real(), name, v).ok) << name; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(s().set_global(name, v).ok) << name; }
    int count(int kind) { return Call(s(), "instance_number", {Value(kind)}).to_int(); }
    Value nth(int kind, int i) { return Call(s(), "instance_find", {Value(kind), Value(i)}); }
    bool exists(const Value& v) { return Call(s(), "instance_exists", {v}).truthy(); }
    Value button(const std::string& text)
    {
        for (int i = 0; i < count(object::oButtons); ++i)
            if (var(nth(object::oButtons, i), "text").text() == text) return nth(object::oButtons, i);
        ADD_FAILURE() << "no button " << text;
        return Value(-4);
    }
    std::vector<Value> cards_of(const std::string& key)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(object::oCard); ++i)
            if (var(nth(object::oCard, i), "key").text() == key) out.push_back(nth(object::oCard, i));
        return out;
    }
    Value card(const char* key, double x, double y, const Value& below = Value())
    {
        const int before = count(object::oCard);
        const scenario::Answer a = cards_fixture::CallAs(
            s(), cards_fixture::GameObject(s()), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(!below.is_undefined()), Value(), below, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        return nth(object::oCard, before);
    }
    // The explore level is the game manager's count of the highest waypoint standing in a village
    // slot: a village with the level's waypoint in one of its slots, away from the bar.
    void explore_level(int level)
    {
        const char* waypoints[] = {"cFirstWaypoint", "cSecondWaypoint", "cThirdWaypoint"};
        // The first village's tutorial and blueprint were had already.
        for (const char* had : {"tutorialFirstVillage", "alchemistSpellGiven"}) set_global(had, Value(true));
        const Value village = card("cForestVillage", 5200, 4200);
        const Value waypoint = card(waypoints[level - 1], 5200, 4600);
        const Value slot = cards_fixture::MakeInstance(s(), object::oVillageSlot, 5200, 4600);
        set(slot, "originVillage", village);
        set(slot, "origin", village);
        set(slot, "slot", Value(99));
        set(waypoint, "buildingSlotID", slot);
        set(slot, "slottedBuildingID", waypoint);
        s().step(1);
        EXPECT_EQ(s().global("exploreLevel").value.real(), level);
    }
    // A stack of the keys, bottom first, at a board point; its bottom card, which takes the
    // whole stack up. The tests lay their cards inside the view (x 3200): a pointer left of the
    // window would lie over the spellbook panel hidden there.
    Value stack(const std::vector<const char*>& keys, double x, double y)
    {
        Value top, bottom;
        for (const char* k : keys) {
            top = card(k, x, y, top);
            if (bottom.is_undefined()) bottom = top;
        }
        s().step(2);
        return bottom;
    }
    // Takes up the card and what lies on it and carries it to the button, where the frames
    // given pass with the button held; the grabbed card as it was then.
    Value carry_to(const Value& from, const Value& target, int hold = 8)
    {
        // The top strip of a card (its name plate) stays visible under the cards stacked on it.
        EXPECT_TRUE(s().mouse_move_board(num(from, "x"), num(from, "y") - 80));
        s().step(2);
        s().mouse_button(k_left, true);
        s().step(2);
        const Value held = s().global("grabbedCardID").value;
        EXPECT_TRUE(exists(held)) << "nothing was taken up";
        const double bx = num(target, "x"), by = num(target, "yDefault");
        for (int i = 1; i <= 4; ++i) {
            s().mouse_move(960 + (bx - 960) * i / 4, 300 + (by - 300) * i / 4);
            s().step(1);
        }
        s().step(hold);
        return held;
    }
    void let_go()
    {
        s().mouse_button(k_left, false);
        s().step(1);
    }
    int played(int asset, size_t from)
    {
        int n = 0;
        const auto& log = s().audio_log();
        for (size_t i = from; i < log.size(); ++i)
            n += log[i].call == "audio_play_sound" && !log[i].arguments.empty() &&
                 log[i].arguments[0] == std::to_string(asset);
        return n;
    }

    std::unique_ptr<Scenario> game;
};

TEST_F(Bar, FourStardropsOnExploreAtLevelZeroBuyOneExploreCardAndLeaveOne)
{
    const Value explore = button("Explore");
    const Value top = stack({"cStardrop", "cStardrop", "cStardrop", "cStardrop"}, 3200, 2600);
    carry_to(top, explore);
    EXPECT_TRUE(var(explore, "highlight").truthy());
    EXPECT_EQ(num(explore, "y"), num(explore, "liftMax")) << "a taking button rises 30 under the pointer";
    let_go();
    s().step(2);
    EXPECT_EQ(cards_of("cExplore").size(), 1u);
    EXPECT_EQ(cards_of("cStardrop").size(), 1u);
    EXPECT_EQ(num(explore, "costExploreCredit"), 0);
    EXPECT_EQ(num(explore, "y"), num(explore, "yDefault"));
}

TEST_F(Bar, ShortPaymentAtLevelTwoBecomesCreditAndPulsesThePrice)
{
    explore_level(2);
    s().step(8);  // the level's own pulse settles
    const Value explore = button("Explore");
    ASSERT_EQ(num(explore, "costScale"), 1);
    const Value top = stack({"cStardrop", "cStardrop"}, 3200, 2600);
    carry_to(top, explore);
    const int sparks = count(object::oHitSparkHeart);
    let_go();
    EXPECT_EQ(cards_of("cStardrop").size(), 0u);
    EXPECT_EQ(num(explore, "costExploreCredit"), 2);
    // The drawing of the same frame bursts six sparks and starts the way back from 2.5.
    EXPECT_EQ(num(explore, "costScale"), 2.25);
    EXPECT_GE(count(object::oHitSparkHeart), sparks + 6);
    for (double expected : {2.0, 1.75, 1.5, 1.25, 1.0, 1.0}) {
        s().step(1);
        EXPECT_DOUBLE_EQ(num(explore, "costScale"), expected);
    }
    // The next drop needs 10 - 2 = 8: seven more stardrops are credit, an eighth buys.
    const Value more = stack({"cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop", "cStardrop",
                              "cStardrop", "cStardrop"},
                             3200, 2600);
    carry_to(more, explore);
    let_go();
    s().step(2);
    EXPECT_EQ(cards_of("cExplore2").size(), 1u);
    EXPECT_EQ(cards_of("cStardrop").size(), 0u);
    EXPECT_EQ(num(explore, "costExploreCredit"), 0);
}

TEST_F(Bar, ASaleFillsTheNearChestFirstAndPaysTheRestBesideTheCard)
{
    const Value sell = button("Sell");
    // Land is worth something once the first village stands.
    set_global("tutorialFirstVillage", Value(true));
    const Value bottom = card("cForest", 3200, 2600);
    const Value top = card("cForest", 3200, 2600, bottom);
    s().step(2);
    set(bottom, "value", Value(3));
    set(top, "value", Value(4));
    const Value held = carry_to(bottom, sell);
    EXPECT_TRUE(var(sell, "highlight").truthy());
    // A stardrop chest with room for 3 near the board point under the pointer.
    const double px = board_room::Number(s(), "oCamera", "mouse_vector_x");
    const double py = board_room::Number(s(), "oCamera", "mouse_vector_y");
    const Value chest = card("cStorageChest", px + 300, py);
    set(chest, "storageChestContains", Value("cStardrop"));
    // The chest works out its own capacity; three places are left in it.
    s().step(1);
    const double capacity = num(chest, "storageChestContainsCountMax");
    set(chest, "storageChestContainsCount", Value(capacity - 3));
    s().step(1);
    const double gx = num(held, "x"), gy = num(held, "y");
    const size_t mark = s().audio_log().size();
    let_go();
    EXPECT_FALSE(exists(top));
    EXPECT_FALSE(exists(bottom));
    EXPECT_EQ(num(chest, "storageChestContainsCount"), capacity);
    // The chest's sound, and one for each of the four new stardrops.
    EXPECT_EQ(played(sound::sndChest, mark), 5);
    // Four cards made 50 right of and 300 above the card; in their first step they push apart.
    const std::vector<Value> paid = cards_of("cStardrop");
    ASSERT_EQ(paid.size(), 4u);
    double mx = 0, my = 0;
    for (const Value& c : paid) {
        mx += num(c, "x") / 4;
        my += num(c, "y") / 4;
    }
    EXPECT_NEAR(mx, gx + 50, 80);
    EXPECT_NEAR(my, gy - 300, 80);
    EXPECT_EQ(s().global("grabbedCardID").value.real(), -4);
}

TEST_F(Bar, AStackWithAFilledChestIsNotTakenAndShiftClickOnSellDoesNothing)
{
    const Value sell = button("Sell");
    const Value chest = card("cStorageChest", 3200, 2600);
    set(chest, "storageChestContains", Value("cBone"));
    set(chest, "storageChestContainsCount", Value(2));
    set(chest, "value", Value(5));
    s().step(2);
    carry_to(chest, sell);
    EXPECT_FALSE(var(sell, "highlight").truthy());
    EXPECT_EQ(num(sell, "y"), num(sell, "yDefault"));
    let_go();
    s().step(2);
    EXPECT_TRUE(exists(chest));
    EXPECT_EQ(cards_of("cStardrop").size(), 0u);

    // Shift+click: Sell buys nothing; Explore with no stardrops refuses with a pulse.
    const Value explore = button("Explore");
    const int cards = count(object::oCard);
    for (const Value& b : {sell, explore}) {
        s().mouse_move(num(b, "x"), num(b, "y"));
        s().step(2);
        s().key_down(16);
        s().mouse_button(k_left, true);
        s().step(1);
        s().mouse_button(k_left, false);
        s().key_up(16);
        s().step(1);
    }
    EXPECT_EQ(count(object::oCard), cards);
    EXPECT_EQ(count(object::oSpellChoice), 0);
    EXPECT_LT(num(sell, "costScale"), 1.0001) << "the Sell button has no price to pulse";
    EXPECT_GT(num(explore, "costScale"), 1) << "a refused auto-purchase pulses the price";
}

TEST_F(Bar, NothingLiftsOrBuysInTheLastFiveStepsOfARunningDay)
{
    set_global("devPauseDayTimer", Value(true));
    set_global("dayTimer", Value(s().global("dayTimerMax").value.real() - 3));
    set_global("daySpeed", Value(1));
    const Value explore = button("Explore");
    const Value top = stack({"cStardrop", "cStardrop", "cStardrop"}, 3200, 2600);
    carry_to(top, explore);
    EXPECT_FALSE(var(explore, "highlight").truthy());
    EXPECT_EQ(num(explore, "y"), num(explore, "yDefault"));
    let_go();
    s().step(2);
    EXPECT_EQ(cards_of("cExplore").size(), 0u);
    EXPECT_EQ(cards_of("cStardrop").size(), 3u);
}

// A long translation of a label: drawn at 115 pixels wide; the bar at explore level 2 with its
// badge and prices against its picture.
TEST_F(Bar, ALabelWiderThan115IsDrawnAt115AndTheBarAtLevelTwoMatchesItsPicture)
{
    game.reset();
    const std::string long_label = "A very long translation of the word Explore";
    start({.pixels = true,
           .files = {{"game_strings.csv", "key,english,note,german,polish,french\nui_button_sell,Sell,,,,\n"
                                          "ui_button_explore," + long_label + ",,,,\nui_button_spells,Spells,,,,\n"}}});
    const Value explore = button("Explore");
    explore_level(2);
    s().step(10);
    EXPECT_EQ(num(explore, "costScale"), 1) << "the level's pulse is back at rest";

    Call(s(), "draw_set_font", {Call(s(), "set_font", {Value(knl_asset::font::fMedium)})});
    const auto drawn_scale = [&](const std::string& label) {
        const Value element = Call(s(), "folio", {Value("[fMedium][fa_center][fa_middle][c_white]" + label)});
        const double scale = Call(s(), "variable_struct_get", {element, Value("xscale")}).real();
        return std::pair{scale, Call(s(), "string_width", {Value(label)}).real()};
    };
    const auto [wide_scale, wide] = drawn_scale(long_label);
    ASSERT_GT(wide, 115);
    EXPECT_NEAR(wide_scale * wide, 115, 1e-9);
    EXPECT_EQ(drawn_scale("Sell").first, 1);

    const scenario::Comparison c =
        s().compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/button_bar_level2.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

// The tracker with the board's familiars: they list themselves, the strip scrolls and a click
// on an entry brings the camera to its familiar.
class Tracker : public Bar {
protected:
    void SetUp() override { start(); }
    Value tracker() { return nth(object::oFamiliarTracker, 0); }
    std::vector<Value> familiars(int n)
    {
        std::vector<Value> out;
        // The list is the card rules' to keep; here each familiar is listed as it arrives.
        const Value list = s().global("familiarTrackerList").value;
        for (int i = 0; i < n; ++i) {
            out.push_back(card("cFamiliarBramblepelt", 2000 + 300 * (i % 7), 2000 + 400 * (i / 7)));
            if (Call(s(), "ds_list_find_index", {list, out.back()}).real() == -1) Call(s(), "ds_list_add", {list, out.back()});
        }
        s().step(3);
        return out;
    }
    // The GUI centre of entry i, with the strip as it stands.
    double entry_x(int i)
    {
        const Value t = tracker();
        return num(t, "scroller_x") + num(t, "entry1X") + num(t, "entrySpacing") * i;
    }
};

TEST_F(Tracker, FourteenFamiliarsScrollUnderTheWheelWithinTheirBounds)
{
    familiars(14);
    const Value t = tracker();
    ASSERT_EQ(num(t, "menuOption"), 14);
    ASSERT_TRUE(var(t, "can_scroll").truthy());
    s().mouse_move(900, num(t, "entriesY"));
    s().step(30);
    const double rest = num(t, "entry1XTarget");
    EXPECT_EQ(rest, 26) << "an unscrolled strip settles at the border";
    s().wheel(-1);
    s().step(1);
    EXPECT_EQ(num(t, "entry1XTarget"), rest - 50);
    for (int i = 0; i < 40; ++i) {
        s().wheel(-1);
        s().step(1);
    }
    EXPECT_EQ(num(t, "entry1XTarget"), -num(t, "max_scroll_distance"));
    s().wheel(1);
    s().step(1);
    EXPECT_EQ(num(t, "entry1XTarget"), -num(t, "max_scroll_distance") + 50);
}

TEST_F(Tracker, InteractOnAnEntryCentresTheCameraOnItsFamiliarWithOneWhitePing)
{
    const std::vector<Value> fams = familiars(4);
    const Value t = tracker();
    s().mouse_move(entry_x(3), num(t, "entriesY"));
    s().step(3);
    EXPECT_EQ(num(t, "menuOptionSelected"), 3);
    EXPECT_EQ(count(object::oTextBox), 1) << "the familiar's tooltip, from the second frame of the hover";
    const int pings = count(object::oPing);
    const size_t mark = s().audio_log().size();
    s().mouse_button(k_left, true);
    s().step(1);
    s().mouse_button(k_left, false);
    s().step(1);
    const Value fam = Call(s(), "ds_list_find_value", {s().global("familiarTrackerList").value, Value(3)});
    EXPECT_NEAR(board_room::ViewX(s()), num(fam, "x") - board_room::Number(s(), "oCamera", "view_width") * 0.5, 1);
    EXPECT_NEAR(board_room::ViewY(s()), num(fam, "y") - board_room::Number(s(), "oCamera", "view_height") * 0.5 + 50, 1);
    ASSERT_EQ(count(object::oPing), pings + 1);
    EXPECT_EQ(num(nth(object::oPing, pings), "image_blend"), 16777215);
    EXPECT_EQ(played(sound::sndHover, mark), 1);
}

TEST_F(Tracker, OnAGamepadNothingHovers)
{
    familiars(3);
    const Value t = tracker();
    // The last entry: a later entry's pass would reset the selection of an earlier one.
    s().mouse_move(entry_x(2), num(t, "entriesY"));
    s().step(3);
    ASSERT_EQ(num(t, "menuOptionSelected"), 2) << "the mouse hovers the entry";
    // The shipped game declares no pad binding; one default binding makes the pad a device the
    // player may switch to, and a held button keeps it the source whatever the mouse does.
    Call(s(), "input_default_gamepad_button", {Value(knl::gp_shoulderl), Value(game::verb::ZOOM_IN)});
    const int pad = s().pad_attach();
    s().step(3);
    ASSERT_TRUE(s().pad_button(pad, "leftshoulder", true));
    s().step(1);
    ASSERT_EQ(Call(s(), "input_player_source_get").real(), game::input_source::GAMEPAD);
    // The tooltip the mouse opened goes; none opens again while the pad is in use.
    Call(s(), "instance_destroy", {nth(object::oTextBox, 0)});
    s().step(3);
    EXPECT_EQ(num(t, "menuOptionSelected"), 999);
    EXPECT_EQ(count(object::oTextBox), 0);
}

TEST_F(Tracker, AHoveredEntryShowsItsStatsCardOverTheStrip)
{
    game.reset();
    start({.pixels = true});
    const std::vector<Value> fams = familiars(3);
    set(fams[2], "customCardName", Value("Thorn"));
    set(fams[2], "attackBonus", Value(1));
    set(fams[1], "cardsInStack", knl::Array({fams[1]}));
    set(fams[1], "timerStart", Value(400));
    set(fams[1], "timer", Value(100));
    const Value t = tracker();
    s().mouse_move(entry_x(2), num(t, "entriesY"));
    s().step(3);
    ASSERT_EQ(num(t, "menuOptionSelected"), 2);
    const scenario::Comparison c =
        s().compare_frame(kilnary_test::SourceDir() + "/tests/golden/scenario/tracker_stats.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

TEST_F(Tracker, NoScrollDistanceDrawsTheThumbAtTheTrackStartAndTheRoomEndFreesTheSurfaces)
{
    game.reset();
    start({.pixels = true});
    familiars(14);
    const Value t = tracker();
    set(t, "max_scroll_distance", Value(0));
    set(t, "entry1X", Value(0));
    set(t, "entry1XTarget", Value(0));
    s().mouse_move(900, 300);
    s().step(1);
    EXPECT_TRUE(std::isfinite(num(t, "entry1X")));
    // The thumb (237, 81, 185), 140 wide, lies at the track's start.
    const double top = num(t, "scrollbar_top"), left = num(t, "scrollbar_x");
    const scenario::Image frame = s().frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s().error();
    ASSERT_EQ(frame.width, 1920);
    ASSERT_EQ(frame.height, 1080);
    // Near the thumb's right end: the bar's background covers the track's first hundred pixels.
    const scenario::Rgba px = frame.at(int(left) + 120, int(top) + 5);
    EXPECT_EQ(frame.at(int(left) + 200, int(top) + 5), (scenario::Rgba{61, 42, 76, 255})) << "the track";
    EXPECT_EQ(px.r, 237);
    EXPECT_EQ(px.g, 81);
    EXPECT_EQ(px.b, 185);
    for (const std::string& line : s().log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;

    const Value strip = var(t, "scroller_surface"), stats = var(t, "stats_surface");
    ASSERT_TRUE(Call(s(), "surface_exists", {strip}).truthy());
    board_room::GoTo(s(), knl_asset::room::Title);
    EXPECT_FALSE(Call(s(), "surface_exists", {strip}).truthy());
    EXPECT_FALSE(Call(s(), "surface_exists", {stats}).truthy());
}

} // namespace
