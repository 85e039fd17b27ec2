// The title room's face at the window sizes players have, in the game as it ships (kilnary's data
// file through the real start-up): the window fits the display and shows the whole GUI layer, the
// screens opened over the title (save slots, witch selection, advanced settings, options,
// controls, compendium) cover the whole window, the title camera looks at the title's
// decorations, the pointer's room position follows the pointer, and the bottom-right ornament
// lies in its corner. KILNARY_FACE_SHOTS=DIR writes each screen looked at as a PNG into DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/front_end_test.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace front_end;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

struct Size {
    const char* name;
    int width, height;
};
// The display sizes the face of the game is looked at on.
const Size k_sizes[] = {{"1280x720", 1280, 720},   {"1920x1080", 1920, 1080}, {"1366x768", 1366, 768},
                        {"2560x1440", 2560, 1440}, {"1280x1024", 1280, 1024}, {"2560x1080", 2560, 1080}};

double Num(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value.real();
}

// Where the GUI layer lies in the window: the rectangle the application surface is drawn in,
// which the GUI layer is stretched over.
struct GuiToWindow {
    double x1 = 0, y1 = 0, sx = 1, sy = 1;
    double x(double gx) const { return x1 + gx * sx; }
    double y(double gy) const { return y1 + gy * sy; }
};

GuiToWindow Map(Scenario& s)
{
    const Value rect = s.call("application_get_position", {}).value;
    GuiToWindow m;
    m.x1 = rect.at(0).real();
    m.y1 = rect.at(1).real();
    m.sx = (rect.at(2).real() - m.x1) / Num(s, "display_get_gui_width");
    m.sy = (rect.at(3).real() - m.y1) / Num(s, "display_get_gui_height");
    return m;
}

// The pointer put where no screen over the title has anything to point at: the middle of the
// window's bottom edge (the witch selection's columns reach from the top down to its band, and on
// a narrow display they fill the width).
void Rest(Scenario& s)
{
    PointAt(s, Num(s, "window_get_width") * 0.5, Num(s, "window_get_height") - 2);
}

void ClickGui(Scenario& s, double gx, double gy)
{
    const GuiToWindow m = Map(s);
    Click(s, m.x(gx), m.y(gy));
}

// The frame the window shows now, drawn afresh; written to KILNARY_FACE_SHOTS/<name>.png when set.
scenario::Image Look(Scenario& s, const std::string& name)
{
    s.set_drawing(true);
    s.step(3);
    const scenario::Image image = s.frame_screenshot();
    s.set_drawing(false);
    if (const char* dir = std::getenv("KILNARY_FACE_SHOTS")) {
        std::vector<uint8_t> png;
        if (datapack::encode_png(image.rgba.data(), image.width, image.height, &png)) {
            std::ofstream out(std::string(dir) + "/" + name + ".png", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    return image;
}

bool Near(const scenario::Rgba& a, const scenario::Rgba& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The pixels of the window's outermost columns on the right and rows at the bottom that still show
// the title room's bare background: a backdrop or overlay drawn over the whole window leaves none.
int BarePixelsAtTheEdges(const scenario::Image& image, const scenario::Rgba& background)
{
    int bare = 0;
    for (int y = 0; y < image.height; y += 2)
        for (int x = image.width - 6; x < image.width; ++x) bare += Near(image.at(x, y), background, 1);
    for (int x = 0; x < image.width; x += 2)
        for (int y = image.height - 6; y < image.height; ++y) bare += Near(image.at(x, y), background, 1);
    return bare;
}

// The title room's background colour (the background layer's, as drawn): the colour most of
// the window's right edge shows on the bare title.
scenario::Rgba Background(const scenario::Image& title)
{
    std::vector<std::pair<scenario::Rgba, int>> seen;
    for (int y = 0; y < title.height; y += 4) {
        const scenario::Rgba c = title.at(title.width - 3, y);
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == c; });
        if (it == seen.end()) seen.push_back({c, 1});
        else ++it->second;
    }
    return std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// ---- the window ----

// On every display the game opens a window that fits it (the title's default is a window, not
// full screen), inside it, with the GUI layer laid out at the game's GUI size (1080 high, as wide
// as the display's shape) and drawn over the whole window, so the pointer reaches every corner of
// the GUI and the title's Play opens the save slots with a click where the window shows it.
TEST(TitleFace, TheWindowFitsTheDisplayAndShowsTheWholeGui)
{
    for (const Size& size : k_sizes) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(false, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        s.step(2);  // the window is centred a step after it is sized
        const double ww = Num(s, "window_get_width"), wh = Num(s, "window_get_height");
        const double wx = Num(s, "window_get_x"), wy = Num(s, "window_get_y");
        EXPECT_LE(ww, size.width);
        EXPECT_LE(wh, size.height);
        EXPECT_GE(wx, 0);
        EXPECT_GE(wy, 0);
        EXPECT_LE(wx + ww, size.width);
        EXPECT_LE(wy + wh, size.height);

        const double gw = Num(s, "display_get_gui_width"), gh = Num(s, "display_get_gui_height");
        EXPECT_EQ(gh, 1080);
        EXPECT_EQ(gw, std::round(1080.0 * size.width / size.height));
        // The window's corners are the GUI's corners.
        s.mouse_move(0, 0);
        s.step(1);
        EXPECT_NEAR(Num(s, "device_mouse_x_to_gui", {Value(0)}), 0, 2);
        EXPECT_NEAR(Num(s, "device_mouse_y_to_gui", {Value(0)}), 0, 2);
        s.mouse_move(int(ww) - 1, int(wh) - 1);
        s.step(1);
        EXPECT_NEAR(Num(s, "device_mouse_x_to_gui", {Value(0)}), gw, gw / ww + 1);
        EXPECT_NEAR(Num(s, "device_mouse_y_to_gui", {Value(0)}), gh, gh / wh + 1);

        const double logo_h = Num(s, "sprite_get_height", {Value(sprite::sLogo)});
        ClickGui(s, Var(s, "oTitleScreen", "menuOriginX").real(), Var(s, "oTitleScreen", "menuOriginY").real() + logo_h * 0.5);
        EXPECT_EQ(Count(s, object::oSaveSelect), 1) << "Play, clicked where the window shows it";
    }
}

// ---- the screens over the title ----

struct Screen {
    std::string name;
    std::function<bool(Scenario&)> open;  // from the screen before it
};

// The screens a player opens over the title, each from the one before: Play, the first slot, the
// witch selection's Advanced settings; back to the title; Options, its Controls; back to the
// title; the Compendium (with the progress file that brings its entry).
TEST(TitleFace, EveryScreenOverTheTitleCoversTheWholeWindow)
{
    for (const Size& size : k_sizes) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(true, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        s.set_drawing(false);
        Rest(s);
        const std::string prefix = std::string("title_") + size.name + "_";
        const scenario::Rgba background = Background(Look(s, prefix + "title"));

        const auto shows = [&](const std::string& name) {
            s.step(30);  // overlays fade in
            const scenario::Image image = Look(s, prefix + name);
            EXPECT_EQ(BarePixelsAtTheEdges(image, background), 0)
                << name << ": the window's right or bottom edge shows the bare title room";
        };
        const double logo_h = Num(s, "sprite_get_height", {Value(sprite::sLogo)});
        const auto entry = [&](int i) {
            ClickGui(s, Var(s, "oTitleScreen", "menuOriginX").real(),
                     Var(s, "oTitleScreen", "menuOriginY").real() + logo_h * 0.5 + 60 * i);
            Rest(s);
        };
        const auto back = [&] { Press(s, knl::vk_escape); s.step(6); };

        entry(0);
        ASSERT_EQ(Count(s, object::oSaveSelect), 1);
        s.step(6);
        shows("save_select");
        const double spacing = Num(s, "sprite_get_width", {Value(sprite::sSaveSlotFrame)}) + 25;
        ClickGui(s, Var(s, "oSaveSelect", "menuOriginX").real() - spacing, Var(s, "oSaveSelect", "menuOriginY").real() - 60);
        ASSERT_EQ(Count(s, object::oCharacterSelect), 1);
        Rest(s);
        s.step(6);
        shows("witch_selection");
        ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(7)).ok);
        Press(s, knl::vk_enter);
        ASSERT_EQ(Count(s, object::oAdvancedSettings), 1);
        shows("advanced_settings");
        back();
        ASSERT_EQ(Count(s, object::oAdvancedSettings), 0);
        back();
        ASSERT_EQ(Count(s, object::oCharacterSelect), 0);
        back();
        ASSERT_EQ(Count(s, object::oSaveSelect), 0);

        entry(1);
        ASSERT_EQ(Count(s, object::oOptions), 1);
        s.step(6);
        shows("options");
        ASSERT_TRUE(s.set_var("oOptions", "menuItemSelected", Value(12)).ok);
        Press(s, knl::vk_enter);
        ASSERT_EQ(Count(s, object::oControls), 1);
        shows("controls");
        back();
        ASSERT_EQ(Count(s, object::oControls), 0);
        back();
        ASSERT_EQ(Count(s, object::oOptions), 0);

        // With the progress file a new visit of the title offers the Compendium second.
        const Value file = s.call("file_text_open_write", {Value("global.save")}).value;
        s.call("file_text_close", {file});
        s.call("room_goto", {Value(knl_asset::room::Title)});
        s.step(2);
        ASSERT_TRUE(StepUntil(s, [&] {
            const scenario::Answer black = s.var("oTitleScreen", "splashBlack");
            return black.ok && !black.value.truthy();
        }, 600));
        s.step(2);
        entry(1);
        ASSERT_EQ(Count(s, object::oCompendium), 1);
        shows("compendium");
    }
}

// Over the advanced settings nothing of the witch selection below takes the eye: her name, the
// band and the row of buttons (whose Advanced settings button, at the right edge, no item of the
// settings covers) are not drawn while the settings are open, so that corner of the row shows
// only the settings' overlay.
TEST(TitleFace, TheWitchSelectionLiesUnderTheAdvancedSettings)
{
    for (const Size& size : {k_sizes[1], k_sizes[0]}) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(true, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        Rest(s);
        ASSERT_TRUE(
            s.call("instance_create_layer", {Value(640), Value(360), Value("Instances"), Value(object::oCharacterSelect)}).ok);
        s.step(6);
        ASSERT_TRUE(s.set_var("oCharacterSelect", "menuItemSelected", Value(7)).ok);
        Press(s, knl::vk_enter);
        ASSERT_EQ(Count(s, object::oAdvancedSettings), 1);
        s.step(40);
        const scenario::Image image = Look(s, std::string("advanced_over_witches_") + size.name);
        const GuiToWindow m = Map(s);
        const double row_y = Var(s, "oCharacterSelect", "menuOriginY").real() +
                             0.45 * Num(s, "sprite_get_height", {Value(sprite::sSaveBand)});
        const double button_x = Num(s, "display_get_gui_width") -
                                0.75 * Num(s, "sprite_get_width", {Value(sprite::sToggleButton)});
        double lowest = 255, highest = 0;
        for (double gy = row_y - 10; gy <= row_y + 10; gy += 2)
            for (double gx = button_x - 50; gx <= button_x + 50; gx += 2) {
                const scenario::Rgba c = image.at(int(m.x(gx)), int(m.y(gy)));
                const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
                lowest = std::min(lowest, luminance);
                highest = std::max(highest, luminance);
            }
        EXPECT_LT(highest - lowest, 6) << "the witch selection's Advanced settings button shows through";
    }
}

// ---- the title camera and its decorations ----

// Every decoration of the title (its grass, trees and rock) stands where the title camera looks:
// the view stays where the room start put it, and the decorations' foot points lie inside the
// window at 16:9; on every display shape most of them do, and the picture shows them.
TEST(TitleFace, TheTitleCameraShowsTheTitlesDecorations)
{
    for (const Size& size : k_sizes) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(size.width == 1920, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        const double rw = s.global("room_width").value.real(), rh = s.global("room_height").value.real();
        const double vw = Var(s, "oCamera", "view_width").real(), vh = Var(s, "oCamera", "view_height").real();
        const Value camera = s.call("view_get_camera", {Value(0)}).value;
        const double vx = Num(s, "camera_get_view_x", {camera}), vy = Num(s, "camera_get_view_y", {camera});
        EXPECT_NEAR(vx, std::min(rw * 0.5 - vw * 0.125, rw - vw * 1.75), 1) << "the view left where the room start put it";
        EXPECT_NEAR(vy, rh * 0.22, 1);
        EXPECT_GE(vx, vw * 0.75 - 1) << "the view inside the camera's limits";
        EXPECT_LE(vy, rh - vh * 1.75 + 100 + 1);

        const int count = int(Num(s, "instance_number", {Value(object::parEnvironment)}));
        ASSERT_GE(count, 4);
        const double ww = Num(s, "window_get_width"), wh = Num(s, "window_get_height");
        int inside = 0;
        for (int i = 0; i < count; ++i) {
            const double id = Num(s, "instance_find", {Value(object::parEnvironment), Value(i)});
            const double x = s.var(id, "x").value.real(), y = s.var(id, "y").value.real();
            const scenario::WindowPoint p = s.board_to_window(x, y);
            ASSERT_TRUE(p.ok) << p.error;
            const bool in = p.x >= 0 && p.x < ww && p.y >= 0 && p.y < wh;
            inside += in;
            if (size.width * 9 == size.height * 16) {
                EXPECT_TRUE(in) << "decoration " << i << " at " << x << ", " << y;
            }
        }
        EXPECT_GE(inside, count - 2);

        if (size.width == 1920) {
            // Each tree's crown is drawn where the camera shows it: its pixels are not the room's
            // background.
            const scenario::Image title = Look(s, "title_decorations");
            const scenario::Rgba background = Background(title);
            for (int i = 0; i < count; ++i) {
                const double id = Num(s, "instance_find", {Value(object::parEnvironment), Value(i)});
                if (s.var(id, "object_index").value.real() != object::oEnvironmentTree) continue;
                const scenario::WindowPoint crown =
                    s.board_to_window(s.var(id, "x").value.real(), s.var(id, "y").value.real() - 280);
                ASSERT_TRUE(crown.ok);
                EXPECT_FALSE(Near(title.at(int(crown.x), int(crown.y)), background, 4))
                    << "no tree crown at " << crown.x << ", " << crown.y;
            }
        }
    }
}

// ---- the pointer in the room ----

// device_mouse_x and device_mouse_y (the room point under the pointer, which the input library
// reads every frame to know that the mouse moved) follow the pointer over the title's perspective
// view: over a decoration they read the decoration's place, and a move across the window moves
// them across the room the window shows.
TEST(TitleFace, TheRoomPointUnderThePointerFollowsThePointer)
{
    for (const Size& size : {k_sizes[0], k_sizes[1], k_sizes[4]}) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(false, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        const int count = int(Num(s, "instance_number", {Value(object::parEnvironment)}));
        for (int i = 0; i < count; ++i) {
            const double id = Num(s, "instance_find", {Value(object::parEnvironment), Value(i)});
            const double x = s.var(id, "x").value.real(), y = s.var(id, "y").value.real();
            const scenario::WindowPoint p = s.board_to_window(x, y);
            ASSERT_TRUE(p.ok) << p.error;
            if (p.x < 0 || p.y < 0 || p.x >= Num(s, "window_get_width") || p.y >= Num(s, "window_get_height")) continue;
            ASSERT_TRUE(s.mouse_move_board(x, y)) << s.error();
            s.step(1);
            // A window pixel covers about 1.5 room units here.
            EXPECT_NEAR(Num(s, "device_mouse_x", {Value(0)}), x, 4) << "decoration " << i;
            EXPECT_NEAR(Num(s, "device_mouse_y", {Value(0)}), y, 4) << "decoration " << i;
            EXPECT_NEAR(s.global("mouse_x").value.real(), x, 4);
        }
        // A move of 40 window pixels is a move to the input library.
        const double ww = Num(s, "window_get_width"), wh = Num(s, "window_get_height");
        s.mouse_move(int(ww / 2), int(wh / 2));
        s.step(2);
        const double x0 = Num(s, "device_mouse_x", {Value(0)});
        s.mouse_move(int(ww / 2) + 40, int(wh / 2));
        s.step(1);
        EXPECT_TRUE(s.global("__input_mouse_moved").value.truthy());
        EXPECT_GT(Num(s, "device_mouse_x", {Value(0)}) - x0, 40);
    }
}

// ---- the corner ornaments ----

// The bottom-right ornament lies in the window's bottom-right corner, as the top-left one lies in
// its top-left corner: the two are each other turned half round, so the pixels the same distance
// in from their corners match, and neither is the bare background.
TEST(TitleFace, TheBottomRightOrnamentLiesInTheBottomRightCorner)
{
    for (const Size& size : {k_sizes[0], k_sizes[1]}) {
        SCOPED_TRACE(size.name);
        auto game = AtTitle(true, false, size.width, size.height);
        ASSERT_TRUE(game);
        Scenario& s = *game;
        PointAt(s, 1, 1);
        const scenario::Image title = Look(s, std::string("ornaments_") + size.name);
        const scenario::Rgba background = Background(title);
        const GuiToWindow m = Map(s);
        for (double in : {6.0, 16.0, 40.0}) {
            const scenario::Rgba top_left = title.at(int(m.x(in)), int(m.y(in)));
            const double gw = Num(s, "display_get_gui_width"), gh = Num(s, "display_get_gui_height");
            const scenario::Rgba bottom_right = title.at(int(m.x(gw - in)), int(m.y(gh - in)));
            EXPECT_FALSE(Near(bottom_right, background, 2)) << in << " in: " << bottom_right.text();
            EXPECT_TRUE(Near(bottom_right, top_left, 12)) << in << " in: " << bottom_right.text() << " against "
                                                          << top_left.text();
        }
    }
}

} // namespace
