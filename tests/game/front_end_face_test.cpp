// The title-room menus as a player meets them, on kilnary's own data file through the real
// start-up: the keyboard alone carries a player from the title into play, a pointer at rest does
// not hold the witch selection's highlight, the plus icons of the sliders answer the mouse, the
// save slots' controls lie where a click means them, and what the screens show is where it
// reads: the witches above the band, the opening's text on a dark ground with its footer in
// sight, the menu titles on their banners, the game's name on the title's logo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/front_end_test.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace front_end;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

double Number(Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    return s.call(name, args).value.real();
}
double SpriteW(Scenario& s, int spr) { return Number(s, "sprite_get_width", {Value(spr)}); }
double SpriteH(Scenario& s, int spr) { return Number(s, "sprite_get_height", {Value(spr)}); }

// Steps until the screen accepts input, at most `limit` frames.
bool AwaitInput(Scenario& s, const std::string& screen, int limit = 60)
{
    return StepUntil(s, [&] { return Var(s, screen, "waitToInteract").real() == 0; }, limit);
}

// Play on the title: the save slots, taking input.
void OpenSlots(Scenario& s)
{
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oSaveSelect), 1);
    ASSERT_TRUE(AwaitInput(s, "oSaveSelect"));
}

// The first slot, empty, chosen by Enter: the witch selection, taking input.
void OpenWitchSelection(Scenario& s)
{
    OpenSlots(s);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oCharacterSelect), 1);
    ASSERT_TRUE(AwaitInput(s, "oCharacterSelect"));
}

// Relative luminance of a pixel (sRGB), 0 black to 1 white.
double Luminance(const scenario::Rgba& p)
{
    auto lin = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

int LargestChannelDifference(const scenario::Rgba& a, const scenario::Rgba& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Pixels of a box whose three channels are all above `floor`: white or near-white ink.
int BrightPixels(const scenario::Image& img, int x0, int y0, int x1, int y1, int floor = 215)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const scenario::Rgba p = img.at(x, y);
            if (p.r > floor && p.g > floor && p.b > floor) ++n;
        }
    return n;
}

// ---- the keyboard alone ----

// A player without a mouse goes from the title through an empty slot, the witch selection's
// Start and the whole opening into play; the opening's Begin takes Enter, and Space (which starts
// time on the board) as well. The pointer lies where the window opened it, on no control.
TEST(FrontEndKeys, TheKeyboardAloneLeadsFromTheTitleIntoPlay)
{
    struct Case {
        const char* name;
        int key;
    };
    for (const Case& c : {Case{"Enter", knl::vk_enter}, Case{"Space", knl::vk_space}}) {
        SCOPED_TRACE(c.name);
        auto game = AtTitle();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        OpenWitchSelection(s);
        // Start is item 5: three steps left of the first witch.
        for (int i = 0; i < 3; ++i) Press(s, knl::vk_left);
        ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 5);
        Press(s, knl::vk_enter);
        ASSERT_EQ(Count(s, object::oRoomTransition), 1);
        ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 1 && Count(s, object::oRoomTransition) == 0; },
                              400));
        ASSERT_TRUE(AwaitInput(s, "oOpening", 320));
        EXPECT_TRUE(Global(s, "playerPaused").truthy());
        Press(s, c.key);
        EXPECT_EQ(Var(s, "oOpening", "textAlphaTarget").real(), 0) << "Begin was not pressed";
        EXPECT_FALSE(Global(s, "playerPaused").truthy());
        EXPECT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 0; }, 40));
    }
}

// ---- the witch selection ----

// The pointer laid on the first witch highlights her; the keys then move the highlight on,
// although the pointer still rests there. Moving the pointer takes the highlight back, and a
// click without moving it chooses the witch under it.
TEST(WitchSelectionKeys, APointerAtRestDoesNotHoldTheHighlight)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 5, 5);
    OpenWitchSelection(s);
    const double band_top = Var(s, "oCharacterSelect", "menuOriginY").real();
    const double x1 = Var(s, "oCharacterSelect", "witch_1_x").real();
    const double x4 = Var(s, "oCharacterSelect", "witch_4_x").real();
    PointAt(s, x1, band_top * 0.6);
    s.step(1);
    ASSERT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 0);
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 1);
    Press(s, knl::vk_right);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 2);
    s.step(3);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 2) << "the resting pointer took the highlight back";
    PointAt(s, x4, band_top * 0.6);
    s.step(1);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 3);
    Press(s, knl::vk_left);
    EXPECT_EQ(Var(s, "oCharacterSelect", "menuItemSelected").real(), 2);
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    s.step(1);
    EXPECT_EQ(Var(s, "oCharacterSelect", "selectedWitch").real(), 4);
}

// Every witch shows above the band at 16:9 and 4:3: in the middle of her column, between the
// header and the band, the screen is no longer the title under the overlay. The title and the
// overlay are known: the overlay's colour at 0.7 over the title as it stood before Play.
TEST(WitchSelectionLook, EveryWitchStandsInSightAboveTheBand)
{
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto game = AtTitle(true, false, w, h);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        PointAt(s, 2, 2);
        s.step(1);
        const scenario::Image title = s.frame_screenshot();
        OpenWitchSelection(s);
        s.step(30);
        const scenario::Image witches = s.frame_screenshot();
        const double gui_w = Number(s, "display_get_gui_width", {}), gui_h = Number(s, "display_get_gui_height", {});
        const double sx = witches.width / gui_w, sy = witches.height / gui_h;
        const double band_y = Var(s, "oCharacterSelect", "menuOriginY").real() + 0.3 * SpriteH(s, sprite::sSaveBand);
        const double head = 81 + SpriteH(s, sprite::sMenuHeader) * 0.5;
        const double half = Var(s, "oCharacterSelect", "witches_x_spacing").real() * 0.5;
        const scenario::Rgba overlay{39, 26, 49, 255};
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE("witch " + std::to_string(n));
            const double wx = Var(s, "oCharacterSelect", "witch_" + std::to_string(n) + "_x").real();
            int changed = 0, total = 0;
            for (double y = band_y - (band_y - head) * 0.55; y < band_y - (band_y - head) * 0.2; y += 4)
                for (double x = wx - half * 0.3; x < wx + half * 0.3; x += 4) {
                    const int px = int(x * sx), py = int(y * sy);
                    const scenario::Rgba t = title.at(px, py);
                    const scenario::Rgba expected{uint8_t(0.7 * overlay.r + 0.3 * t.r), uint8_t(0.7 * overlay.g + 0.3 * t.g),
                                                  uint8_t(0.7 * overlay.b + 0.3 * t.b), 255};
                    ++total;
                    if (LargestChannelDifference(witches.at(px, py), expected) > 24) ++changed;
                }
            EXPECT_GT(changed, total * 6 / 10) << changed << " of " << total << " pixels show her";
        }
    }
}

// The difficulty indicator shows whole above the button row: in a column through its left part,
// which lies over Start's span, its fill runs unbroken for most of its height, all of it above the
// buttons' top edge (the buttons are drawn after it and would hide what lies under them).
TEST(WitchSelectionLook, TheDifficultyShowsAboveTheButtons)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 2, 2);
    OpenWitchSelection(s);
    s.step(20);
    const scenario::Image img = s.frame_screenshot();
    const double ox = Var(s, "oCharacterSelect", "menuOriginX").real(), oy = Var(s, "oCharacterSelect", "menuOriginY").real();
    const double button_top = oy + 0.45 * SpriteH(s, sprite::sSaveBand) - SpriteH(s, sprite::sBackButton) * 0.5;
    const double indicator_h = SpriteH(s, sprite::sDifficulty);
    const scenario::Rgba fill{0x35, 0x2B, 0x3E, 255};  // the panel palette's base
    const int x = int(ox - 60);
    int run = 0, longest = 0;
    for (int y = int(oy); y < int(button_top); ++y) {
        run = LargestChannelDifference(img.at(x, y), fill) <= 6 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, int(indicator_h * 0.6)) << "the indicator's fill shows for " << longest << " rows above the buttons";
}

// ---- the opening ----

// The opening's body text lies on a dark ground (white on it reads at 4.5:1 or better), the
// footer strip shows at both bottom corners, beyond the portrait, and the portrait is whole.
TEST(OpeningLook, TheTextReadsAndTheFooterShows)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 2, 2);
    OpenWitchSelection(s);
    for (int i = 0; i < 3; ++i) Press(s, knl::vk_left);
    Press(s, knl::vk_enter);
    ASSERT_TRUE(StepUntil(s, [&] { return Count(s, object::oOpening) == 1 && Count(s, object::oRoomTransition) == 0; }, 400));
    s.step(10);
    const scenario::Image img = s.frame_screenshot();
    const double gui_w = Number(s, "display_get_gui_width", {}), gui_h = Number(s, "display_get_gui_height", {});
    const double sx = img.width / gui_w, sy = img.height / gui_h;
    const double cx = Var(s, "oOpening", "windowCenterX").real(), cy = Var(s, "oOpening", "windowCenterY").real();
    // The ground under the text block (450 wide, centred at cy - 50): the median of its
    // pixels is ground, not ink.
    std::vector<double> lum;
    for (double y = cy - 50 - 80; y < cy - 50 + 80; y += 3)
        for (double x = cx - 225; x < cx + 225; x += 3) lum.push_back(Luminance(img.at(int(x * sx), int(y * sy))));
    std::nth_element(lum.begin(), lum.begin() + lum.size() / 2, lum.end());
    const double ground = lum[lum.size() / 2];
    EXPECT_GE(1.05 / (ground + 0.05), 4.5) << "ground luminance " << ground;
    // The footer: the ground strip's green at the bottom corners.
    for (double x : {30.0, gui_w - 30}) {
        const scenario::Rgba p = img.at(int(x * sx), int((gui_h - 20) * sy));
        EXPECT_TRUE(p.g > p.r && p.g > p.b) << "footer at x " << x << ": " << p.text();
    }
    // The portrait, drawn at the window's bottom centre, stands on that edge and lies whole inside
    // the window (it hung half below it).
    const Value portrait = Var(s, "oOpening", "witchSprite");
    const double top = gui_h - Number(s, "sprite_get_yoffset", {portrait});
    EXPECT_GE(top, 0);
    EXPECT_LE(top + SpriteH(s, int(portrait.real())), gui_h) << "the portrait runs below the window";
}

// ---- the save slots ----

// A click on the middle slot's frame chooses it wherever it lands, high or low on the frame:
// no page indicator and no Back button lies over the slot.
TEST(SaveSlotsLayout, AClickAnywhereOnASlotChoosesIt)
{
    for (double at : {-0.3, 0.0, 0.38}) {
        SCOPED_TRACE("at " + std::to_string(at) + " of the frame's height from its centre");
        auto game = AtTitle();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        PointAt(s, 2, 2);
        OpenSlots(s);
        const double cx = Var(s, "oSaveSelect", "menuOriginX").real(), cy = Var(s, "oSaveSelect", "menuOriginY").real();
        Click(s, cx, cy + at * SpriteH(s, sprite::sSaveSlotFrame));
        EXPECT_EQ(Count(s, object::oCharacterSelect), 1);
        EXPECT_EQ(Global(s, "currentSave").text(), "savedgame2.save");
    }
}

// A used slot's number and day lie inside its frame, on its top line: white ink in the frame's
// top-left corner and at its top centre.
TEST(SaveSlotsLayout, NumberAndDayLieInsideTheFrame)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    WriteSaveFile(s, "savedgame1.save", SlotText(12, "chaos"));
    PointAt(s, 2, 2);
    OpenSlots(s);
    Press(s, knl::vk_right);  // the highlight off the first slot
    s.step(2);
    const scenario::Image img = s.frame_screenshot();
    const double fw = SpriteW(s, sprite::sSaveSlotFrame), fh = SpriteH(s, sprite::sSaveSlotFrame);
    const double cx = Var(s, "oSaveSelect", "menuOriginX").real() - (fw + 25), cy = Var(s, "oSaveSelect", "menuOriginY").real();
    const int top = int(cy - fh * 0.5), left = int(cx - fw * 0.5);
    EXPECT_GT(BrightPixels(img, left + 4, top + 4, left + 60, top + 56), 8) << "no number in the corner";
    EXPECT_GT(BrightPixels(img, int(cx - 60), top + 4, int(cx + 60), top + 56), 20) << "no day on the top line";
}

// The delete prompt asks about the slot by its number: "Delete save slot 1?" in English, and the
// second line below it.
TEST(SaveSlotsPrompt, TheDeletePromptNamesTheSlot)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    WriteSaveFile(s, "savedgame1.save", SlotText(3, "celestial"));
    PointAt(s, 2, 2);
    OpenSlots(s);
    Press(s, knl::vk_down);
    ASSERT_EQ(Var(s, "oSaveSelect", "menuRowSelected").real(), 1);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oTextBox), 1);
    const std::string text = Var(s, "oTextBox", "text").text();
    EXPECT_NE(text.find("Delete save slot 1?\n"), std::string::npos) << text;
    EXPECT_NE(text.find(s.call("string_get", {Value("ui_save_slot_delete_1")}).value.text()), std::string::npos) << text;
}

// ---- headers and the logo ----

// A menu's title sits on its banner: left of the title, on the title's centre line, the banner
// shows (its fill, lighter than the overlay), and above the banner's top it does not.
TEST(MenuHeaderLook, TheTitleSitsOnItsBanner)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 2, 2);
    OpenSlots(s);
    s.step(20);
    const scenario::Image img = s.frame_screenshot();
    // The banner's fill at mid-height: the panel palette's light and base mixed.
    const scenario::Rgba fill{0x47, 0x3A, 0x52, 255};
    EXPECT_LE(LargestChannelDifference(img.at(30, 80), fill), 24) << img.at(30, 80).text();
    EXPECT_GT(LargestChannelDifference(img.at(30, 150), fill), 24) << img.at(30, 150).text();
}

// The title's logo carries the game's name: light lettering in the middle of its banner.
TEST(TitleLook, TheLogoCarriesTheGamesName)
{
    auto game = AtTitle(true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 2, 2);
    s.step(2);
    const scenario::Image img = s.frame_screenshot();
    const double ox = Var(s, "oTitleScreen", "menuOriginX").real(), oy = Var(s, "oTitleScreen", "menuOriginY").real();
    const double lw = SpriteW(s, sprite::sLogo), lh = SpriteH(s, sprite::sLogo);
    const double centre_y = oy - lh * 0.5;  // the logo is drawn there, about its centre
    const int x0 = int(ox - lw * 0.2), x1 = int(ox + lw * 0.2), y0 = int(centre_y - lh * 0.06), y1 = int(centre_y + lh * 0.06);
    EXPECT_GT(BrightPixels(img, x0, y0, x1, y1, 200), (x1 - x0) * (y1 - y0) / 20);
}

// ---- the sliders' plus icons ----

// On the options screen opened from the title, a click on the plus icon of the music row and
// of the sound row raises that volume a step, as Right does; a click on the minus lowers it.
TEST(OptionsMouse, ThePlusIconsRaiseTheVolumes)
{
    struct Case {
        int row;
        const char* global;
    };
    for (const Case& c : {Case{3, "optionsMusic"}, Case{4, "optionsSound"}}) {
        SCOPED_TRACE(c.global);
        auto game = AtTitle();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        PointAt(s, 2, 2);
        Press(s, knl::vk_down);  // Options, below Play
        Press(s, knl::vk_enter);
        ASSERT_EQ(Count(s, object::oOptions), 1);
        ASSERT_TRUE(AwaitInput(s, "oOptions"));
        ASSERT_TRUE(s.set_global(c.global, Value(5)).ok);
        s.step(6);
        const double rx = Var(s, "oOptions", "menuOriginX").real();
        const double ry = Var(s, "oOptions", "menuOriginY").real() - 30 * 14 + 60 * c.row;
        const double plus = rx + 25 + SpriteW(s, sprite::sMinusIcon) + 20 + SpriteW(s, sprite::sVolumeFill) + 20 +
                            SpriteW(s, sprite::sMenuOptionsPlus) * 0.5;
        Click(s, plus, ry);
        EXPECT_EQ(Global(s, c.global).real(), 6);
        s.step(6);
        Click(s, rx + 25 + SpriteW(s, sprite::sMinusIcon) * 0.5, ry);
        EXPECT_EQ(Global(s, c.global).real(), 5);
    }
}

// On the advanced settings screen, a click on a slider's plus icon steps the setting up.
TEST(AdvancedSettingsMouse, ThePlusIconStepsTheSettingUp)
{
    auto game = AtTitle();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    PointAt(s, 2, 2);
    OpenWitchSelection(s);
    Press(s, knl::vk_left);  // Advanced settings, item 7
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oAdvancedSettings), 1);
    ASSERT_TRUE(AwaitInput(s, "oAdvancedSettings"));
    const double ix = Var(s, "oAdvancedSettings", "menuOriginX").real();
    const double iy = Var(s, "oAdvancedSettings", "menuOriginY").real() - 60 * 0.5 * 7 + 60 * 3;  // enemy frequency
    const double before = Global(s, "settingsEnemyFrequency").real();
    const double plus = ix + 25 + SpriteW(s, sprite::sMinusIcon) + 20 + SpriteW(s, sprite::sVolumeFill) + 20 +
                        SpriteW(s, sprite::sMenuOptionsPlus) * 0.5;
    Click(s, plus, iy);
    EXPECT_EQ(Global(s, "settingsEnemyFrequency").real(), before + 1);
}

} // namespace
