// The scenario harness: a game run inside the test's process through the real start-up and the
// real frame loop, one frame at a time, on a fixed clock and seed, with input pushed through the
// headless window, names read and called through the registries, and the application surface
// read back. See README.md beside this file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/datafile/compiled_game_info.h"
#include "engine/script/knl/knl.h"
#include "platform/gamepad/gamepad.h"

struct AppHost;
struct GRTexture;
namespace platform::window {
class HeadlessWindowSystem;
}
namespace platform::gamepad {
class NullGamepadSystem;
}

namespace scenario {

struct Options {
    // The game: a manifest (a file, or its JSON text) that is built into a data file in a
    // temporary folder, or a data file as it is. One of the three.
    std::string manifest_path;
    std::string manifest_text;
    std::string data_file;
    // Files written beside the built data file (the game's included files): name, contents.
    std::map<std::string, std::string> files;
    // Files put under the temporary XDG_DATA_HOME before start-up (name relative to it, so the
    // first part is the save area's folder, named after the game's project): a player's save
    // area as an earlier run left it.
    std::map<std::string, std::string> data_home_files;

    // The game's code: its generated table (k_knl_game of the game's code library), and the
    // test's own functions, which win over the table's for the same name. Every function the
    // manifest names must be bound by one of them, or the run fails naming it.
    const CompiledGameTables* game = nullptr;
    std::vector<CompiledFunctionRow> rows;

    uint32_t seed = 0;
    // The display the headless window system reports, and whether the game window has the focus.
    int32_t display_width = 1920;
    int32_t display_height = 1080;
    float refresh_hz = 60.0f;
    bool focused = true;
    // Offscreen OpenGL 3.3 when pixels are read back, else the null graphics device.
    bool pixels = false;
    // The clock adds 1/frame_rate seconds a frame, exactly over frame_rate frames.
    int32_t frame_rate = 60;
    // The date and time at frame 0, seconds since 1970-01-01 00:00 UTC; it moves with the clock.
    int64_t date = 1704067200;  // 2024-01-01 00:00:00 UTC
    // More command-line options for the runner (the harness gives -game and -noerrors).
    std::vector<std::string> arguments;

    // The collector's step budget measured in its own work, a microsecond for every 32 units
    // (the stretch between two readings of its clock), instead of on the game's clock. The game's clock stands still
    // within a frame, so there a step never reaches its budget's end and runs its collection to
    // the end every frame; with this a step stops about where the shipped game's stops, and stops
    // at the same point on every run.
    bool collector_work_clock = false;
    // Whether the mixed audio is kept for audio_samples(). Without it no samples are computed;
    // the sources and streams move on and end as in a mixed run all the same.
    bool keep_audio_samples = true;

    // compare() writes the reference from the screenshot instead of comparing.
    bool update_references = false;
    // Where a failed compare() writes <reference name>/actual.png and diff.png ("" = the working
    // directory).
    std::string output_directory;
};

// What reading, writing or calling by name gave: the value, or the error the game raised.
struct Answer {
    bool ok = false;
    knl::Value value;
    std::string error;
    // The value's text, or "error: " and the error.
    std::string text() const;
};

// One call of an audio built-in that changes what plays, as the tap logged it.
struct AudioCall {
    int frame = 0;
    std::string call;
    std::vector<std::string> arguments;  // each argument's text
    std::string result;                  // the text of what the call answered ("" for nothing)
    // "frame 3: audio_play_sound(0, 10, 0) = 400001"
    std::string text() const;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
    // "#rrggbbaa"
    std::string text() const;
};

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, bytes red, green, blue, alpha
    bool empty() const { return rgba.empty(); }
    Rgba at(int32_t x, int32_t y) const;  // transparent black outside
};

struct Comparison {
    bool ok = false;
    bool updated = false;          // the reference was written (update_references)
    int32_t largest_difference = 0;  // the largest channel difference over all pixels
    int32_t differing_pixels = 0;    // pixels with a channel differing by more than the tolerance
    std::string message;
    std::string actual_path, diff_path;  // written on failure
};

// Keys by the names the scenario files use: "A".."Z", "0".."9", "left", "right", "up", "down",
// "space", "enter", "escape", "tab", "backspace", "shift", "control", "alt", "f1".."f12",
// "delete", "home", "end", or a number (the virtual-key code). -1 for none of these.
int32_t KeyCode(const std::string& name);

// A window point, or why there is none.
struct WindowPoint {
    bool ok = false;
    double x = 0, y = 0;
    std::string error;
};

class AudioTap;

class Scenario {
public:
    // Starts the game: builds its data file, binds its code, starts it up and seeds the random
    // generator. Only one scenario may be alive at a time.
    explicit Scenario(Options options);
    // Ends the game and its pass, and removes the temporary folders.
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Whether start-up got the game running; when not, error() says why.
    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }

    // Runs frames; stops early when the game ends. Answers the frames run.
    int step(int frames = 1);
    // Frames run since start-up (0 before the first).
    int frame() const { return m_frame; }
    // Counts what may have changed the game since start-up: every frame run, every write and
    // every call by name (reads do not count). While it stays the same, what was read still holds.
    uint64_t changes() const { return m_changes; }
    // Whether the game still runs (not ended, no start-up failure).
    bool running() const;
    // The exit code once the game has ended (game_end, an uncaught error), else 0.
    int32_t exit_code() const { return m_exit_code; }

    // Variables by name: a global (built-in ones included), and a variable of an instance named
    // by its id or of the first instance of an object named by its name.
    Answer global(const std::string& name);
    Answer set_global(const std::string& name, const knl::Value& value);
    Answer var(const std::string& object, const std::string& name);
    Answer var(double instance, const std::string& name);
    Answer set_var(const std::string& object, const std::string& name, const knl::Value& value);
    Answer set_var(double instance, const std::string& name, const knl::Value& value);
    // Calls a script or a built-in by name, with the global object as self.
    Answer call(const std::string& name, const std::vector<knl::Value>& arguments = {});
    // The ids of an object's instances in the order instance_find counts them, read in one walk
    // (instance_find walks from the first for each index); a read: it changes nothing.
    std::vector<double> instances_of(int32_t object);

    // Input, queued on the headless window as the desktop would send it; the game sees it in
    // the next frame. Keys are virtual-key codes (KeyCode); key_down sends no text.
    void key_down(int32_t key);
    void key_up(int32_t key);
    void text(const std::string& utf8);
    // Client pixels of the game window.
    void mouse_move(int32_t x, int32_t y);
    // 1 left, 2 right, 3 middle; at the last mouse position.
    void mouse_button(int32_t button, bool down);
    // Notches, away from the player positive.
    void wheel(int32_t notches);
    void set_focus(bool focused);
    // Where view 0's camera shows the room point (x, y) on the plane z = 0, in client pixels of
    // the window: the point through the camera's view and projection matrices, as the last
    // frame's draw left them, into the rectangle the application surface is drawn in. It works
    // for a perspective camera as for the flat one. Not ok (with the reason) when there is no
    // camera or the point lies behind the eye.
    WindowPoint board_to_window(double x, double y);
    // The same room point in pixels of the application surface, as screenshot() and pixel()
    // read it. The window may be smaller than the surface (a window larger than its display
    // shrinks to fit it), so a window point is no place to read the picture at.
    WindowPoint board_to_surface(double x, double y);
    // mouse_move to that point, rounded to whole pixels; false (error() says why) when there
    // is none.
    bool mouse_move_board(double x, double y);
    // A finger (0..9) of the touch screen at a window point: down (the first time) or moved
    // while down, or lifted.
    void touch(int32_t finger, int32_t x, int32_t y, bool down);
    platform::window::HeadlessWindowSystem& window_system();

    // Virtual gamepads: the game reads them through the app's gamepad hook, as it reads the
    // desktop's. A pad is numbered in attach order from 0 (its number is not its slot: a
    // controller takes the first free slot of 0-3, a joystick one of 4-11). Attaching and
    // detaching are seen in the next frame, as the desktop reports a device change.
    int pad_attach(const std::string& name = "Virtual Pad");
    // A joystick with the GUID's vendor and product (bytes 4-5 and 8-9) and raw counts.
    int joystick_attach(const std::string& name, uint16_t vendor, uint16_t product, int32_t axes, int32_t buttons,
                        int32_t hats);
    // False for a pad that is not attached.
    bool pad_detach(int pad);
    // Controller buttons by name: "a", "b", "x", "y", "start", "back", "leftstick",
    // "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright".
    bool pad_button(int pad, const std::string& button, bool down);
    // Controller axes by name: "leftx", "lefty", "rightx", "righty" (-1..1, y upwards) and
    // "lefttrigger", "righttrigger" (0..255).
    bool pad_axis(int pad, const std::string& axis, double value);
    // A joystick's raw axis (-1..1), button (0 or 1) or hat (bits 1 up, 2 right, 4 down, 8 left).
    bool joystick_axis(int pad, int32_t axis, double value);
    bool joystick_button(int pad, int32_t button, bool down);
    bool joystick_hat(int pad, int32_t hat, int32_t bits);
    // The motor speeds the game last sent a controller (low, high; 0..65535).
    std::pair<int32_t, int32_t> pad_rumble(int pad) const;
    platform::gamepad::NullGamepadSystem& gamepads() { return *m_gamepads; }

    // The main console (show_debug_message) and the debug console, as lines.
    std::vector<std::string> log() const;
    std::vector<std::string> debug_log() const;
    const std::vector<AudioCall>& audio_log() const { return m_audio_log; }
    // What the game's audio output mixed so far, interleaved floats (empty with -noaudio),
    // with the output's rate and channel count.
    const std::vector<float>& audio_samples() const;
    int32_t audio_rate() const;
    int32_t audio_channels() const;

    // With pixels: whether the frames are rasterised (on at the start). Off, the OpenGL device
    // still takes every resource and state call (a program bound and its uniforms only once the
    // next draw goes through) but draws, clears and presents nothing, so a
    // long stretch of play between two screenshots runs nearly at the null device's pace; the
    // game runs exactly as with drawing on. Screenshots taken while it is off show the last
    // frame drawn: turn it on a few frames before one, so that the game redraws what it keeps on
    // surfaces of its own. While it is off the engine's batcher is told that its draws are
    // dropped, so it hands the device none of them (nor their vertices, binds and states).
    void set_drawing(bool on);

    // The application surface as the last frame drew it (an empty image, and error() set, when
    // there are no pixels to read).
    Image screenshot();
    // The frame the window showed last: the application surface as drawn into the window, with
    // the GUI layer and the cursor over it (an empty image, and error() set, when there is none).
    Image frame_screenshot();
    // A pixel of this frame's screenshot (taken when there is none yet).
    Rgba pixel(int32_t x, int32_t y);
    // This frame's screenshot against a PNG: pixels differ where a channel differs by more than
    // the tolerance; the comparison holds with at most max_pixels such pixels. On failure
    // actual.png and diff.png are written (see Options::output_directory).
    Comparison compare(const std::string& reference_png, int32_t tolerance = 0, int32_t max_pixels = 0);
    // The same comparison for the frame the window showed (frame_screenshot), where the GUI layer
    // lies over the application surface.
    Comparison compare_frame(const std::string& reference_png, int32_t tolerance = 0, int32_t max_pixels = 0);
    // The same for an image of the test's own (a part of frame_screenshot(), say).
    Comparison compare_image(const Image& image, const std::string& reference_png, int32_t tolerance = 0,
                             int32_t max_pixels = 0) const;

    // The temporary XDG_DATA_HOME, and the folder the built data file and its files are in.
    const std::string& data_home() const { return m_data_home; }
    const std::string& game_directory() const { return m_game_directory; }

    // The scenario alive now, null when none (the audio tap records into it).
    static Scenario* Current();

private:
    // A room point on the plane z = 0 in view 0's normalised device coordinates, x right and y
    // down, -1..1 across the picture.
    WindowPoint board_to_device(double x, double y);
    class TestClock;
    bool prepare_game();
    bool bind_code(const std::vector<std::string>& names, const std::vector<bool>& placeholders);
    bool begin_pass();
    void end_pass();
    void cleanup();
    static constexpr int32_t k_global_target = -5;
    Answer access(int32_t target_number, const std::string& name, const knl::Value* write);
    static Answer not_running();
    void push_key(int32_t key, bool down);

    Options m_options;
    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<platform::window::HeadlessWindowSystem> m_window_system;
    std::unique_ptr<platform::gamepad::NullGamepadSystem> m_gamepads;
    std::vector<platform::gamepad::DeviceHandle> m_pads;
    bool m_fingers[10] = {};
    platform::gamepad::DeviceHandle pad_handle(int pad) const;
    std::unique_ptr<AppHost> m_host;
    bool m_drawing = true;
    std::unique_ptr<AudioTap> m_audio;
    std::vector<AudioCall> m_audio_log;
    friend class AudioTap;

    // The game's code as registered for start-up: names and rows kept alive here.
    std::string m_game_name;
    std::vector<std::string> m_function_names;
    std::vector<CompiledFunctionRow> m_rows;
    std::vector<const char*> m_variables;
    std::vector<std::string> m_variable_names;
    std::unique_ptr<CompiledGameTables> m_tables;
    const CompiledGameTables* m_previous_tables = nullptr;

    std::string m_root, m_data_home, m_game_directory, m_data_path;
    std::string m_saved_xdg;
    bool m_had_xdg = false;
    std::string m_main_text, m_debug_text;
    bool m_main_echo = true, m_debug_echo = true;
    void (*m_previous_exit_hook)(int) = nullptr;
    void (*m_previous_decode_ahead)(GRTexture*) = nullptr;
    void (*m_previous_decode_blob_ahead)(const uint8_t*, uint32_t) = nullptr;

    bool m_started = false;
    bool m_in_pass = false;
    bool m_ended = false;
    int32_t m_exit_code = 0;
    int m_frame = 0;
    uint64_t m_changes = 0;
    // The function ids call() found by name in this pass (the data file's scripts and the
    // built-ins keep their ids while it runs).
    std::map<std::string, int32_t, std::less<>> m_function_ids;
    std::string m_error;
    Image m_shot;
    int m_shot_frame = -1;
    int32_t m_mouse_x = 0, m_mouse_y = 0;
    uint32_t m_modifiers = 0;
};

}  // namespace scenario
