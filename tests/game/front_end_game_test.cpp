// The front end in the game as it ships: from the title through the save slots, the witch
// selection and its advanced settings, the room transition into the board and the witch's
// opening, on kilnary's own data file through the real start-up.
#include <gtest/gtest.h>

#include <string>

#include "knl_assets.h"
#include "tests/game/front_end_test.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace front_end;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace sprite = knl_asset::sprite;

double Number(Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    return s.call(name, args).value.real();
}

// A page indicator's centre on the save-slot screen.
std::pair<double, double> Indicator(Scenario& s, int page)
{
    const double spacing = Number(s, "sprite_get_width", {Value(sprite::sPageIndicator)}) * 1.35;
    const double band = Number(s, "sprite_get_height", {Value(sprite::sSaveBand)});
    const double ox = Var(s, "oSaveSelect", "menuOriginX").real(), oy = Var(s, "oSaveSelect", "menuOriginY").real();
    return {ox - spacing + spacing * page, oy - band * 0.335};
}

// The right page arrow's centre.
std::pair<double, double> RightArrow(Scenario& s)
{
    const double frame = Number(s, "sprite_get_width", {Value(sprite::sSaveSlotFrame)});
    return {Var(s, "oSaveSelect", "menuOriginX").real() + frame * 1.74, Var(s, "oSaveSelect", "menuOriginY").real()};
}

// The title's Play opens the save slots.
void OpenSlots(Scenario& s)
{
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oSaveSelect), 1);
}

// Steps until the room transition has gone; the frames it took.
int AwaitTransitionEnd(Scenario& s, int limit = 400)
{
    int n = 0;
    while (n < limit && Count(s, object::oRoomTransition) > 0) {
        s.step(1);
        ++n;
    }
    return n;
}

// From the title to a new run: the slot screen, an empty slot on the third page, the chaos witch,
// peaceful mode, the enemy frequency raised twice on the advanced settings screen, Start, the
// transition into the board and the witch's opening with its Begin button.
TEST(FrontEnd, TheTitleLeadsToANewRunWithTheChosenWitchAndSettings)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    OpenSlots(s);
    const Value slots_x = Var(s, "oSaveSelect", "x"), slots_y = Var(s, "oSaveSelect", "y");

    // The slot screen takes no input in its first four frames.
    Press(s, knl::vk_right);
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oSaveSelect", "menuItemSelected").real(), 0);
    s.step(2);

    // Page 2 by the right arrow, twice; its first slot is empty.
    const auto [ax, ay] = RightArrow(s);
    Click(s, ax, ay);
    Click(s, ax, ay);
    ASSERT_EQ(Var(s, "oSaveSelect", "currentPage").real(), 2);
    PointAt(s, 5, 5);
    s.step(1);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Global(s, "currentSave").text(), "savedgame7.save");
    EXPECT_EQ(Count(s, object::oSaveSelect), 0);
    ASSERT_EQ(Count(s, object::oCharacterSelect), 1);
    EXPECT_EQ(Var(s, "oCharacterSelect", "x").real(), slots_x.real());
    EXPECT_EQ(Var(s, "oCharacterSelect", "y").real(), slots_y.real());

    // The witch selection: its first four frames are lost; then witch 1 (item 0) is chosen.
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 0);
    s.step(3);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Var(s, "oCharacterSelect", "selectedWitch").real(), 1);
    // Peaceful mode on (item 4), then the advanced settings (item 7).
    for (int i = 0; i < 4; ++i) Press(s, knl::vk_right);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 4);
    Press(s, knl::vk_enter);
    EXPECT_TRUE(Global(s, "peacefulMode").truthy());
    for (int i = 0; i < 3; ++i) Press(s, knl::vk_right);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 7);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oAdvancedSettings), 1);

    // Enemy frequency (item 3) from x1: Right gives x2, a second Right within four frames is
    // ignored, one later gives x3.
    s.step(4);
    for (int i = 0; i < 4; ++i) Press(s, knl::vk_down);
    ASSERT_EQ(Var(s, "oAdvancedSettings", "menuItemSelected").real(), 3);
    ASSERT_EQ(Global(s, "settingsEnemyFrequency").real(), 1);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 2);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 2);
    s.step(3);
    Press(s, knl::vk_right);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), 3);
    const size_t backs = Played(s, sound::sndBack);
    Press(s, knl::vk_escape);
    EXPECT_EQ(Count(s, object::oAdvancedSettings), 0);
    EXPECT_EQ(Played(s, sound::sndBack), backs + 1);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 1) << "the back verb reached the witch selection";

    // Start (item 5) once the witch selection takes input again; a second Start in the wait
    // makes no second transition.
    s.step(4);
    Press(s, knl::vk_left);
    Press(s, knl::vk_left);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 5);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oRoomTransition), 1);
    EXPECT_EQ(Var(s, "oRoomTransition", "target").real(), knl_asset::room::Main);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Count(s, object::oRoomTransition), 1);
    EXPECT_EQ(Count(s, object::oGame), 1);

    // Into the board: the run's choices survive the new game manager and the run's start.
    ASSERT_TRUE(StepUntil(s, [&] { return Global(s, "room").real() == knl_asset::room::Main; }, 120));
    ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 1; }, 10));
    AwaitTransitionEnd(s);
    EXPECT_EQ(Global(s, "currentWitch").text(), "chaos");
    EXPECT_TRUE(Global(s, "peacefulMode").truthy());
    EXPECT_EQ(Global(s, "cityPreviousEnemyCountCap").real(), 4);
    EXPECT_EQ(Global(s, "currentSave").text(), "savedgame7.save");
    EXPECT_EQ(Count(s, object::oCharacterSelect), 0);
    EXPECT_TRUE(Global(s, "playerPaused").truthy()) << "the opening holds play";
    for (const std::string& line : s.log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

} // namespace
