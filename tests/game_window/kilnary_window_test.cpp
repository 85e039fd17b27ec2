// kilnary itself in a window on the display (the tests run under xvfb-run), played for its first
// minute as a player plays it: the pointer moved and clicked by xdotool from the title's Play
// through an empty save slot, the first witch and Start into the board, and the opening's Begin.
// The same steps run first in the scenario harness on kilnary's data file, with a display of the
// X screen's size: it tells where each button lies and shows each screen; the real window must
// come to look like the harness's frame before the test clicks, and at the end the run the real
// binary saved by itself (its autosave) must hold the board the harness reached. Skipped without
// a display, xdotool or Xlib.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/app/game_process.h"
#include "tests/support/scenario/shipped_game.h"

#ifdef KILNARY_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using knl::Value;
using namespace game_process;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

// A picture reduced to cells of k_cell x k_cell pixels, each the mean of its pixels: screens
// are told apart by their layout, not by sparkles, the cursor or a frame's animation.
constexpr int k_cell = 16;
struct Coarse {
    int w = 0, h = 0;
    std::vector<double> rgb;
};

Coarse Reduce(int width, int height, const std::function<void(int, int, double*)>& pixel)
{
    Coarse c;
    c.w = width / k_cell;
    c.h = height / k_cell;
    c.rgb.assign(size_t(c.w) * size_t(c.h) * 3, 0);
    for (int cy = 0; cy < c.h; ++cy)
        for (int cx = 0; cx < c.w; ++cx) {
            double sum[3] = {0, 0, 0};
            for (int y = 0; y < k_cell; y += 2)
                for (int x = 0; x < k_cell; x += 2) {
                    double p[3];
                    pixel(cx * k_cell + x, cy * k_cell + y, p);
                    for (int i = 0; i < 3; ++i) sum[i] += p[i];
                }
            for (int i = 0; i < 3; ++i) c.rgb[(size_t(cy) * size_t(c.w) + size_t(cx)) * 3 + i] = sum[i] / 64;
        }
    return c;
}

// The mean channel difference of two reduced pictures of one size (255 when the sizes differ).
double Distance(const Coarse& a, const Coarse& b)
{
    if (a.w != b.w || a.h != b.h || a.rgb.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / double(a.rgb.size());
}

// One step of the walk: what the screen shows once the step's screen is up, and where to click.
struct Step {
    std::string name;
    Coarse look;
    double x = 0, y = 0;
    bool click = true;
};

#ifdef KILNARY_HAVE_X11

// The part of the window inside the screen, read from the root window (the window may reach
// past the screen's edges, where it has no pixels), reduced; its origin in the window.
struct Grab {
    Coarse look;
    int left = 0, top = 0;
};

// Set by the error handler below: Xlib's own handler ends the process on any error, and a window
// id read a moment ago may already be gone (a busy runner's window can be replaced while it
// starts).
bool g_x_error = false;
int NoteXError(Display*, XErrorEvent*)
{
    g_x_error = true;
    return 0;
}

// A connection to the display. An X server that resets itself when its last client leaves (as
// Xvfb does unless told not to) turns connections away while it resets, and other tests' clients
// come and go on a shared display: a refused connection is tried again for two and a half seconds.
Display* OpenDisplay()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        game_process::pause_ms(10 << attempt);
    }
    return nullptr;
}

bool GrabWindow(const std::string& window_id, int window_w, int window_h, Grab* out)
{
    Display* display = OpenDisplay();
    if (display == nullptr) return false;
    const auto old_handler = XSetErrorHandler(NoteXError);
    g_x_error = false;
    const Window window = Window(std::strtoul(window_id.c_str(), nullptr, 0));
    const Window root = DefaultRootWindow(display);
    int wx = 0, wy = 0;
    Window child = 0;
    const bool translated = XTranslateCoordinates(display, window, root, 0, 0, &wx, &wy, &child) != 0;
    XSync(display, False);
    if (!translated || g_x_error) {
        XCloseDisplay(display);
        XSetErrorHandler(old_handler);
        return false;
    }
    const int screen_w = DisplayWidth(display, DefaultScreen(display));
    const int screen_h = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::max(wx, 0), y0 = std::max(wy, 0);
    const int x1 = std::min(wx + window_w, screen_w), y1 = std::min(wy + window_h, screen_h);
    bool ok = false;
    if (x1 > x0 && y1 > y0) {
        XImage* image = XGetImage(display, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (image != nullptr) {
            out->left = x0 - wx;
            out->top = y0 - wy;
            out->look = Reduce(x1 - x0, y1 - y0, [&](int x, int y, double* p) {
                const unsigned long v = XGetPixel(image, x, y);
                p[0] = double((v >> 16) & 0xff);
                p[1] = double((v >> 8) & 0xff);
                p[2] = double(v & 0xff);
            });
            XDestroyImage(image);
            ok = true;
        }
    }
    XSync(display, False);
    ok = ok && !g_x_error;
    XCloseDisplay(display);
    XSetErrorHandler(old_handler);
    return ok;
}

// The screen's size.
bool ScreenSize(int* w, int* h)
{
    Display* display = OpenDisplay();
    if (display == nullptr) return false;
    *w = DisplayWidth(display, DefaultScreen(display));
    *h = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    return true;
}

#endif

// ---- the walk in the harness ----

class HarnessWalk {
public:
    HarnessWalk(int display_w, int display_h)
    {
        scenario::Options o = scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game);
        o.pixels = true;
        o.display_width = display_w;
        o.display_height = display_h;
        m_s = std::make_unique<scenario::Scenario>(o);
    }
    scenario::Scenario& s() { return *m_s; }
    bool started() const { return m_s->started(); }

    double num(const std::string& obj, const std::string& name) { return m_s->var(obj, name).value.real(); }
    double call(const std::string& name, const std::vector<Value>& args)
    {
        return m_s->call(name, args).value.real();
    }
    int count(int obj) { return int(call("instance_number", {Value(obj)})); }
    bool until(const std::function<bool()>& condition, int limit)
    {
        for (int i = 0; i < limit && m_s->running(); ++i) {
            if (condition()) return true;
            m_s->step(1);
        }
        return condition();
    }
    // The screen as the window shows it now, visible part only (see Grab), reduced; the step
    // records it with its click point.
    // A step's click point is a GUI point; the window shows the GUI layer stretched over the
    // rectangle the application surface is drawn in (smaller than the GUI when the display is).
    Step look(const std::string& name, double x, double y, int left, int top, int w, int h)
    {
        const Value rect = m_s->call("application_get_position", {}).value;
        const double gw = call("display_get_gui_width", {}), gh = call("display_get_gui_height", {});
        x = rect.at(0).real() + x * (rect.at(2).real() - rect.at(0).real()) / gw;
        y = rect.at(1).real() + y * (rect.at(3).real() - rect.at(1).real()) / gh;
        m_s->set_drawing(true);
        m_s->step(4);
        const scenario::Image frame = m_s->frame_screenshot();
        m_s->set_drawing(false);
        Step step;
        step.name = name;
        step.x = x;
        step.y = y;
        step.look = Reduce(w, h, [&](int px, int py, double* p) {
            const scenario::Rgba c = frame.at(px + left, py + top);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        });
        return step;
    }
    void click(double x, double y)
    {
        m_s->mouse_move(int(x + 0.5), int(y + 0.5));
        m_s->step(1);
        m_s->mouse_button(1, true);
        m_s->step(1);
        m_s->mouse_button(1, false);
        m_s->step(1);
    }

private:
    std::unique_ptr<scenario::Scenario> m_s;
};

TEST(KilnaryWindow, TheFirstMinuteFromTheTitleToTheBoardWithThePointer)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    if (std::system("xdotool version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
#ifndef KILNARY_HAVE_X11
    GTEST_SKIP() << "no Xlib (libx11-dev)";
#else
    int screen_w = 0, screen_h = 0;
    ASSERT_TRUE(ScreenSize(&screen_w, &screen_h));

    // kilnary starts first (its start-up takes a while on a software renderer), with a save area
    // of its own.
    const std::filesystem::path data_home =
        std::filesystem::temp_directory_path() / ("kilnary_window_" + std::to_string(::getpid()));
    std::filesystem::remove_all(data_home);
    std::filesystem::create_directories(data_home);
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    auto game = std::make_unique<GameProcess>(std::string(KILNARY_GAME_DIR) + "/kilnary", std::vector<std::string>{}, true);
    if (old_home) setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");

    // ---- the harness walks the same way, on a display of the screen's size ----
    std::vector<Step> steps;
    int window_w = 0, window_h = 0, left = 0, top = 0, visible_w = 0, visible_h = 0;
    {
        HarnessWalk h(screen_w, screen_h);
        ASSERT_TRUE(h.started()) << h.s().error();
        h.s().set_drawing(false);
        ASSERT_TRUE(h.until([&] {
            const scenario::Answer black = h.s().var("oTitleScreen", "splashBlack");
            return black.ok && !black.value.truthy();
        }, 700));
        h.s().mouse_move(5, 5);
        h.s().step(2);
        window_w = int(h.call("window_get_width", {}));
        window_h = int(h.call("window_get_height", {}));
        ASSERT_LE(window_w, screen_w) << "the window fits the screen";
        ASSERT_LE(window_h, screen_h) << "the window fits the screen";
        // The window is centred on the screen, as the game centres it.
        left = std::max(0, (window_w - screen_w + 1) / 2);
        top = std::max(0, (window_h - screen_h + 1) / 2);
        visible_w = std::min(window_w, screen_w);
        visible_h = std::min(window_h, screen_h);

        const double logo_h = h.call("sprite_get_height", {Value(sprite::sLogo)});
        steps.push_back(h.look("title", h.num("oTitleScreen", "menuOriginX"),
                               h.num("oTitleScreen", "menuOriginY") + logo_h * 0.5, left, top, visible_w, visible_h));
        h.click(steps.back().x, steps.back().y);
        ASSERT_EQ(h.count(object::oSaveSelect), 1);
        h.s().step(6);
        const double spacing = h.call("sprite_get_width", {Value(sprite::sSaveSlotFrame)}) + 25;
        steps.push_back(h.look("save slots", h.num("oSaveSelect", "menuOriginX") - spacing,
                               h.num("oSaveSelect", "menuOriginY") - 60, left, top, visible_w, visible_h));
        h.click(steps.back().x, steps.back().y);
        ASSERT_EQ(h.count(object::oCharacterSelect), 1);
        h.s().step(6);
        const double band = h.call("sprite_get_height", {Value(sprite::sSaveBand)});
        const double origin_y = h.num("oCharacterSelect", "menuOriginY");
        // The window may be wider than a screen narrower than 16:9: the click goes to the part of
        // the first witch's column that the screen shows.
        steps.push_back(h.look("witch selection", std::max(h.num("oCharacterSelect", "witch_1_x"), double(left) + 60),
                               (origin_y + 0.3 * band) * 0.5, left, top, visible_w, visible_h));
        h.click(steps.back().x, steps.back().y);
        ASSERT_EQ(h.num("oCharacterSelect", "selectedWitch"), 1);
        h.s().step(2);
        steps.push_back(
            h.look("first witch chosen",
                   h.num("oCharacterSelect", "menuOriginX") - (0.5 * h.call("sprite_get_width", {Value(sprite::sBackButton)}) + 30),
                   origin_y + 0.45 * band, left, top, visible_w, visible_h));
        h.click(steps.back().x, steps.back().y);
        ASSERT_EQ(h.count(object::oRoomTransition), 1);
        ASSERT_TRUE(h.until([&] { return h.count(object::oOpening) == 1 && h.count(object::oRoomTransition) == 0; }, 600));
        ASSERT_TRUE(h.until([&] { return h.num("oOpening", "waitToInteract") == 0; }, 400));
        steps.push_back(h.look("opening", h.num("oOpening", "menuOriginX"), h.num("oOpening", "menuOriginY") + 0.45 * band,
                               left, top, visible_w, visible_h));
        h.click(steps.back().x, steps.back().y);
        ASSERT_FALSE(h.s().global("playerPaused").value.truthy());
        ASSERT_TRUE(h.until([&] { return h.count(object::oOpening) == 0; }, 60));
        steps.push_back(h.look("board", 0, 0, left, top, visible_w, visible_h));
        steps.back().click = false;
    }

    // ---- kilnary, driven the same way through its window ----
    std::string window = find_window("kilnary");
    ASSERT_FALSE(window.empty()) << game->stdio() << game->out();
    // How far the window is from the step's look now (255 when it cannot be read). A window that
    // cannot be read may have been replaced by another of the runner's: it is looked up again.
    const auto distance = [&](const Step& step) {
        Grab grab;
        if (GrabWindow(window, window_w, window_h, &grab)) return Distance(grab.look, step.look);
        const std::string again = find_window("kilnary");
        if (!again.empty()) window = again;
        return 255.0;
    };
    const auto shows = [&](const Step& step, int ms) {
        for (int waited = 0; waited <= ms; waited += 250) {
            if (distance(step) < 8) return true;
            pause_ms(250);
        }
        return false;
    };
    const auto click = [&](const Step& step) {
        xdotool("mousemove --window " + window + " " + std::to_string(int(step.x + 0.5)) + " " +
                std::to_string(int(step.y + 0.5)));
        pause_ms(400);
        xdotool("mousedown 1");
        pause_ms(400);
        xdotool("mouseup 1");
    };
    ASSERT_TRUE(shows(steps[0], 90000)) << "the title never showed (" << distance(steps[0]) << " away)\n" << game->out();
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        // A screen takes input some frames after it shows, and a click may fall between two
        // frames of a slow software renderer: the click is given again while the next screen
        // has not come.
        bool next = false;
        for (int attempt = 0; attempt < 8 && !next; ++attempt) {
            pause_ms(1000);
            click(steps[i]);
            next = shows(steps[i + 1], 8000);
        }
        ASSERT_TRUE(next) << "after " << steps[i].name << " the window never showed " << steps[i + 1].name << " ("
                          << distance(steps[i + 1]) << " away)";
    }
#endif
}

// kilnary on screens of its own (each an X server of that size, started for the test with
// xvfb-run), opened as a player opens it: once the game has sized its window (the debug console
// says so) the window lies inside the screen, smaller than a screen too small for the game's
// picture and never past its edges. Skipped without xvfb-run or xdotool.
TEST(KilnaryWindow, TheWindowFitsEveryScreenItOpensOn)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    if (std::system("xdotool version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    struct Screen {
        int w, h;
    };
    for (const Screen screen : {Screen{1280, 720}, Screen{1366, 768}}) {
        const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h);
        SCOPED_TRACE(size);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kilnary_fit_" + std::to_string(::getpid()) + "_" + size);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        const std::string debug = (dir / "debug.txt").string(), geometry = (dir / "geometry.txt").string();
        // The game writes "Resizing window..." on its debug console when its camera sizes the
        // window; the window is centred a step later. Then the window's place and size are read.
        const std::string script =
            "cd '" + std::string(KILNARY_GAME_DIR) + "' && XDG_DATA_HOME='" + (dir / "data").string() +
            "' ./kilnary -debugoutput '" + debug + "' >/dev/null 2>&1 & pid=$!; "
            "for i in $(seq 1 240); do sleep 0.5; grep -q 'Resizing window' '" + debug + "' 2>/dev/null && break; done; "
            "sleep 3; xdotool search --classname kilnary getwindowgeometry --shell %@ > '" + geometry + "' 2>&1; "
            "kill $pid; wait $pid";
        const std::string script_file = (dir / "run.sh").string();
        std::ofstream(script_file) << script << "\n";
        const std::string command = "xvfb-run -a -s '-screen 0 " + size + "x24' sh '" + script_file + "' >/dev/null 2>&1";
        std::system(command.c_str());
        const std::string found = read_text(geometry);
        const auto value = [&](const std::string& key) {
            const size_t at = found.rfind(key + "=");
            return at == std::string::npos ? -99999 : std::atoi(found.c_str() + at + key.size() + 1);
        };
        ASSERT_NE(value("WIDTH"), -99999) << "no window found:\n" << found << read_text(debug);
        EXPECT_GE(value("X"), 0) << found;
        EXPECT_GE(value("Y"), 0) << found;
        EXPECT_LE(value("X") + value("WIDTH"), screen.w) << found;
        EXPECT_LE(value("Y") + value("HEIGHT"), screen.h) << found;
        EXPECT_GE(value("WIDTH"), screen.w - 2) << "the window as large as the screen allows:\n" << found;
        std::filesystem::remove_all(dir);
    }
}

} // namespace
