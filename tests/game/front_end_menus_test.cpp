// The witch selection and the advanced settings screen in the game as it ships, opened over the
// title: their navigation, the witches' slides, peaceful mode, Back, and the settings' sliders,
// reset and back.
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

// A screen opened over the title with the pointer out of the way and its input delay run out.
std::unique_ptr<Scenario> Opened(int screen)
{
    auto s = AtTitle();
    if (!s) return nullptr;
    PointAt(*s, 5, 5);
    EXPECT_TRUE(s->call("instance_create_layer", {Value(640), Value(360), Value("Instances"), Value(screen)}).ok);
    s->step(5);
    return s;
}

// The advanced settings over the witch selection, as the game opens them.
std::unique_ptr<Scenario> OpenedSettings(int delay = 5)
{
    auto s = AtTitle();
    if (!s) return nullptr;
    PointAt(*s, 5, 5);
    for (int screen : {object::oCharacterSelect, object::oAdvancedSettings})
        EXPECT_TRUE(s->call("instance_create_layer", {Value(640), Value(360), Value("Instances"), Value(screen)}).ok);
    s->step(delay);
    return s;
}

double Witch(Scenario& s, const std::string& name) { return Var(s, "oCharacterSelect", name).real(); }

// On every display shape the game takes, the four witch columns lie side by side inside the GUI,
// on a display narrower than 16:9 as on 16:9 itself (where they keep their full spacing), and
// they stay inside after the first or the last witch is chosen and the row has slid.
TEST(WitchSelection, EveryColumnStaysOnScreenWhateverTheDisplayShape)
{
    struct Case {
        const char* name;
        int width, height;
        double gui_width, spacing;
    };
    const Case cases[] = {{"16:9", 1920, 1080, 1920, 470},
                          {"5:4", 1280, 1024, 1350, 337.5},
                          {"4:3", 1024, 768, 1440, 360},
                          {"21:9", 2560, 1080, 2560, 470}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = front_end::AtTitle(false, false, c.width, c.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        PointAt(s, 5, 5);
        ASSERT_TRUE(
            s.call("instance_create_layer", {Value(640), Value(360), Value("Instances"), Value(object::oCharacterSelect)}).ok);
        s.step(5);
        ASSERT_EQ(s.call("display_get_gui_width", {}).value.real(), c.gui_width);
        EXPECT_EQ(Witch(s, "witches_x_spacing"), c.spacing);
        for (int chosen : {0, 1, 4}) {
            SCOPED_TRACE("witch chosen: " + std::to_string(chosen));
            if (chosen > 0) {
                ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(chosen - 1)).ok);
                Press(s, knl::vk_enter);
                ASSERT_EQ(Witch(s, "selectedWitch"), chosen);
                s.step(30);
            }
            const double half = Witch(s, "witches_x_spacing") * 0.5;
            double previous = -1e9;
            for (int w = 1; w <= 4; ++w) {
                const double x = Witch(s, "witch_" + std::to_string(w) + "_x");
                EXPECT_GE(x - half, -1e-9) << "witch " << w << " at " << x;
                EXPECT_LE(x + half, c.gui_width + 1e-9) << "witch " << w << " at " << x;
                EXPECT_GT(x, previous) << "witch " << w << " keeps her place in the row";
                previous = x;
            }
        }
    }
}

TEST(WitchSelection, LeftAndRightWalkTheItemsUpAndDownJumpBetweenRowAndButtons)
{
    auto game = Opened(object::oCharacterSelect);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    struct Case {
        int from, key, to;
    };
    const Case cases[] = {{7, knl::vk_right, 0}, {0, knl::vk_left, 7}, {2, knl::vk_right, 3}, {0, knl::vk_up, 3},
                          {1, knl::vk_down, 3},  {2, knl::vk_up, 3},   {3, knl::vk_down, 1}, {5, knl::vk_up, 1},
                          {7, knl::vk_down, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(c.from)).ok);
        Press(s, c.key);
        EXPECT_EQ(Witch(s, "menuItemSelected"), c.to);
    }
}

// Choosing witch 1 slides the row right and grows her with six sparks; choosing witch 2 then
// keeps witch 2's goal from the first choice and sends the others home; confirming the chosen
// witch does nothing.
TEST(WitchSelection, ChoosingWitchesSlidesTheRowAndSparks)
{
    auto game = Opened(object::oCharacterSelect);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const double spacing = Witch(s, "witches_x_spacing");
    double defaults[5] = {};
    for (int w = 1; w <= 4; ++w) defaults[w] = Witch(s, "witch_" + std::to_string(w) + "_x_default");
    const size_t chosen_sounds = Played(s, sound::sndMenuOpen);
    Press(s, knl::vk_enter);  // item 0: witch 1
    EXPECT_EQ(Witch(s, "selectedWitch"), 1);
    EXPECT_EQ(Played(s, sound::sndMenuOpen), chosen_sounds + 1);
    EXPECT_EQ(Count(s, object::oHitSparkHeart), 6);
    const double goals1[5] = {0, 0.4, 0.1, 0.05, 0};
    for (int w = 1; w <= 4; ++w)
        EXPECT_NEAR(Witch(s, "witch_" + std::to_string(w) + "_x_goal"), defaults[w] + goals1[w] * spacing, 1e-9) << w;
    EXPECT_EQ(Witch(s, "witch1ScaleFinal"), 1);
    EXPECT_EQ(Witch(s, "witch2ScaleFinal"), 0.74);
    s.step(30);
    EXPECT_NEAR(Witch(s, "witch_1_x"), defaults[1] + 0.4 * spacing, 1e-6);
    EXPECT_NEAR(Witch(s, "witch1Scale"), 1, 1e-6);

    // The chosen witch again: no sound, nothing changes.
    Press(s, knl::vk_enter);
    EXPECT_EQ(Played(s, sound::sndMenuOpen), chosen_sounds + 1);

    Press(s, knl::vk_right);
    Press(s, knl::vk_enter);  // witch 2
    EXPECT_EQ(Witch(s, "selectedWitch"), 2);
    EXPECT_NEAR(Witch(s, "witch_2_x_goal"), defaults[2] + 0.1 * spacing, 1e-9);
    EXPECT_NEAR(Witch(s, "witch_2_x_start"), defaults[2], 1e-9) << "her start stays her default";
    for (int w : {1, 3, 4}) EXPECT_NEAR(Witch(s, "witch_" + std::to_string(w) + "_x_goal"), defaults[w], 1e-9) << w;
    EXPECT_NEAR(Witch(s, "witch_1_x_start"), defaults[1] + 0.4 * spacing, 1e-9);
}

// Peaceful mode toggles and toggles back; Back returns to the save slots with their overlay at
// full strength; during Start's wait Back does nothing.
TEST(WitchSelection, PeacefulBackAndTheWaitAfterStart)
{
    auto game = Opened(object::oCharacterSelect);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(4)).ok);
    s.step(6);
    EXPECT_EQ(Count(s, object::oTextBox), 1) << "the peaceful tooltip";
    Press(s, knl::vk_enter);
    EXPECT_TRUE(Global(s, "peacefulMode").truthy());
    Press(s, knl::vk_enter);
    EXPECT_FALSE(Global(s, "peacefulMode").truthy());

    const size_t backs = Played(s, sound::sndBack);
    Press(s, knl::vk_escape);
    EXPECT_EQ(Played(s, sound::sndBack), backs + 1);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 0);
    ASSERT_EQ(Count(s, object::oSaveSelect), 1);
    EXPECT_NEAR(Var(s, "oSaveSelect", "overlayAlpha").real(), 0.7, 1e-9);

    // A new selection, Start, then Escape within the wait.
    ASSERT_TRUE(s.call("instance_destroy", {Value(object::oSaveSelect)}).ok);
    ASSERT_TRUE(s.call("instance_create_layer", {Value(640), Value(360), Value("Instances"), Value(object::oCharacterSelect)})
                    .ok);
    s.step(5);
    ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(5)).ok);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oRoomTransition), 1);
    Press(s, knl::vk_escape);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 1);
    EXPECT_EQ(Count(s, object::oSaveSelect), 0);
}

double Setting(Scenario& s, const char* name) { return Global(s, name).real(); }

// The first highlight by Down in the fifth cycle is silent, by Up it plays the cursor sound; the
// confirm verb on a slider changes nothing; reset restores the defaults; Escape closes.
TEST(AdvancedSettings, HighlightConfirmResetAndBack)
{
    for (const int key : {knl::vk_down, knl::vk_up}) {
        SCOPED_TRACE(key == knl::vk_down ? "down" : "up");
        auto s = OpenedSettings(4);
        ASSERT_TRUE(s);
        const size_t cursor = Played(*s, sound::sndCursor);
        s->key_down(key);
        s->step(1);
        s->key_up(key);
        EXPECT_EQ(Var(*s, "oAdvancedSettings", "menuItemSelected").real(), key == knl::vk_down ? 0 : 7);
        EXPECT_EQ(Played(*s, sound::sndCursor), cursor + (key == knl::vk_down ? 0 : 1));
    }

    auto game = OpenedSettings();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_var("oAdvancedSettings", "menuItemSelected", Value(1)).ok);
    const double rate = Setting(s, "settingsMoondropRate");
    Press(s, knl::vk_enter);
    EXPECT_EQ(Setting(s, "settingsMoondropRate"), rate) << "confirm steps no slider";
    Press(s, knl::vk_right);
    EXPECT_EQ(Setting(s, "settingsMoondropRate"), rate + 1);
    ASSERT_TRUE(s.set_global("settingsDayLength", Value(2)).ok);
    const size_t selects = Played(s, sound::sndSelect);
    ASSERT_TRUE(s.set_var("oAdvancedSettings", "menuItemSelected", Value(6)).ok);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Setting(s, "settingsMoondropRate"), Setting(s, "settingsMoondropRateDefault"));
    EXPECT_EQ(Setting(s, "settingsDayLength"), Setting(s, "settingsDayLengthDefault"));
    EXPECT_EQ(Played(s, sound::sndSelect), selects + 1);
    const size_t backs = Played(s, sound::sndBack);
    Press(s, knl::vk_escape);
    EXPECT_EQ(Count(s, object::oAdvancedSettings), 0);
    EXPECT_EQ(Played(s, sound::sndBack), backs + 1);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 1);
}

// A click on the faerie row left of the fill's end lowers the choice, right of it raises it.
TEST(AdvancedSettings, ClicksBesideTheFillStepTheSlider)
{
    auto game = Opened(object::oAdvancedSettings);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("settingsFaerieCityFrequency", Value(2)).ok);
    const double ox = Var(s, "oAdvancedSettings", "menuOriginX").real();
    const double oy = Var(s, "oAdvancedSettings", "menuOriginY").real();
    const double row_y = oy - 210 + 60 * 4;
    const double half_row = s.call("sprite_get_width", {Value(sprite::sMenuRowButton)}).value.real() * 0.5;
    const double knob = ox + 25 + s.call("sprite_get_width", {Value(sprite::sMinusIcon)}).value.real() + 20 +
                        s.call("sprite_get_width", {Value(sprite::sVolumeFill)}).value.real() * 2 / 3;
    PointAt(s, ox + half_row - 2, row_y);
    s.step(1);
    ASSERT_EQ(Var(s, "oAdvancedSettings", "menuItemSelected").real(), 4);
    s.step(6);
    const double left_x = ox - half_row + 2;
    ASSERT_LT(left_x, knob);
    Click(s, left_x, row_y);
    EXPECT_EQ(Setting(s, "settingsFaerieCityFrequency"), 1);
    s.step(6);
    // At "off" the fill is empty and its end lies inside the row: a click right of it raises.
    ASSERT_TRUE(s.set_global("settingsFaerieCityFrequency", Value(0)).ok);
    const double empty_knob = knob - s.call("sprite_get_width", {Value(sprite::sVolumeFill)}).value.real() * 2 / 3;
    const double right_x = ox + half_row - 2;
    ASSERT_GT(right_x, empty_knob);
    Click(s, right_x, row_y);
    EXPECT_EQ(Setting(s, "settingsFaerieCityFrequency"), 1);
}

} // namespace
