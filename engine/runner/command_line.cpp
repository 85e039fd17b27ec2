// The command line: the option table, the token list and the relaunch decision.
//
// The arguments are read as the system hands them over, one argument one value. They are not
// joined into one text and split again on blanks and quotes: that would let a quote inside a
// file name end the name and start options of its own (a game named
// `x" -output "victim.txt` would append the console to victim.txt), and would make a name
// holding a quote impossible to open.
//
// Every option of the runner is accepted. Some only have a meaning on the platform the runner
// was first written for; on Linux they are read (with their value, if any) and kept or
// ignored as follows:
//
//   option               on Linux
//   -------------------  -----------------------------------------------------------------
//   -minidump            set the crash-handler flag; start-up installs the crash handler
//   -fullminidump        through RunnerHooks().crash_handler_install, whose Linux report is
//                        its own format, not a Windows minidump
//   -minidumpdir DIR     kept for the crash handler as the directory of its reports
//   -outputdebugstring   kept; there is no debugger output channel, the consoles' stderr
//                        echo stands in for it
//   -software, -intel,   accepted, no effect (they chose Direct3D adapters)
//   -vanillaGFX,
//   -compresstextures
//   -multivb, -novb      record that the vertex-buffer method came from the command line
//   -manualvsync         records that manual vertical sync came from the command line
//   -nodirectinput       only the four controller slots: no joysticks, no joystick events
//   -dir, -qjdebugpath   value consumed, no effect
//   -runTest             accepted, no effect
//   -wallpaper,          desktop-wallpaper mode and its monitor choice are kept; Linux
//   -monitor V           desktops have no wallpaper window to draw into, so the mode only
//                        changes what the options chunk and the file sandbox see
#include "engine/runner/launch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/runner/entry.h"
#include "engine/runner/game_options.h"
#include "engine/runner/runner_hooks.h"

namespace {

LaunchOptions g_options;
std::optional<std::string> g_game_file;
std::vector<std::string> g_command_line;
std::vector<std::string> g_tokens;
bool g_restart = false;
int32_t g_exit_code = 0;
std::optional<std::string> g_change_target;
std::string g_change_exit_target;

// One row per option: its exact name, the names of the values it reads (the next arguments,
// as many as there are names; a missing one reads as empty) and the line "--help" prints.
struct OptionRow {
    const char* name;
    const char* values;  // "" for none, else blank-separated value names
    const char* help;
};

const OptionRow k_option_rows[] = {
    {"-game", "FILE", "the game data file (default: data.win beside kilnary)"},
    {"-exit", "FILE", "the game to start when this one ends"},
    {"-headless", "", "no window: start-up only, then exit (exit code 1 when the game cannot be loaded)"},
    {"-output", "FILE", "append the main console to FILE"},
    {"-debugoutput", "FILE", "append the debug console and the start-up trace to FILE"},
    {"-debug", "", "debug flag and overlay (only when no game is known yet, so put it before -game)"},
    {"-trace", "", "trace script calls on the debug console"},
    {"-vmtrace", "", "set the VM trace flag"},
    {"-noerrors", "", "no error dialog for errors raised before the game data is read"},
    {"-noaudio", "", "no audio"},
    {"-inawindow", "", "never fullscreen"},
    {"-ext", "", "external library calls return at once"},
    {"-steam", "", "no external_define, external_call or external_free"},
    {"-oldexec", "", "the older code-execution path"},
    {"-sleepmargin", "MS", "the frame loop's sleep margin in milliseconds"},
    {"-record", "FILE", "record the input to FILE"},
    {"-playback", "FILE", "play the input back from FILE"},
    {"-profiledump", "FILE N", "profile every frame into FILE, rewritten every N seconds (0: at the end)"},
    {"-audiodebug", "", "the debug overlay's audio window"},
    {"-networkdebug", "", "dump socket data on the debug console"},
    {"-debugserver", "[HOST:]PORT", "let a debugger connect on PORT (of 127.0.0.1 unless HOST is given)"},
    {"-debugping", "[HOST:]PORT", "with -debugserver: send discovery pings there until a debugger connects"},
    {"-minidump", "", "crash reports"},
    {"-fullminidump", "", "crash reports with full memory"},
    {"-minidumpdir", "DIR", "the directory of crash reports"},
    {"-wallpaper", "", "desktop-wallpaper mode (recorded; Linux desktops have no wallpaper window)"},
    {"-monitor", "span|main|N", "the wallpaper monitor"},
    {"-outputdebugstring", "", "recorded; the consoles' stderr echo stands in for it"},
    {"-nodirectinput", "", "controllers only: no joystick slots or joystick events"},
    {"-multivb", "", "recorded"},
    {"-novb", "", "recorded"},
    {"-manualvsync", "", "recorded"},
    {"-software", "", "accepted, no effect"},
    {"-intel", "", "accepted, no effect"},
    {"-vanillaGFX", "", "accepted, no effect"},
    {"-compresstextures", "", "accepted, no effect"},
    {"-runTest", "", "accepted, no effect"},
    {"-dir", "X", "value read, no effect"},
    {"-qjdebugpath", "X", "value read, no effect"},
    {"-version", "", "print the version and exit"},
    {"--version", "", nullptr},
    {"--help", "", "print this text and exit"},
    {"-h", "", nullptr},
};

const OptionRow* find_option(const std::string& name) {
    for (const OptionRow& row : k_option_rows)
        if (name == row.name) return &row;
    return nullptr;
}

int value_count(const OptionRow& row) {
    if (row.values[0] == '\0') return 0;
    int n = 1;
    for (const char* p = row.values; *p != '\0'; ++p) n += *p == ' ' ? 1 : 0;
    return n;
}

// Walks the arguments as the parser reads them: calls visit(index, row) for each argument in
// an option's place (row null when it names none) and skips the values an option reads.
template <class Visit>
void walk_arguments(const std::vector<std::string>& args, size_t first, Visit visit) {
    for (size_t i = first; i < args.size(); ++i) {
        const OptionRow* row = find_option(args[i]);
        visit(i, row);
        if (row != nullptr) i += size_t(value_count(*row));
    }
}

// The C runtime's decimal conversion: optional blanks and sign, then leading digits; 0 when
// there are none. Written out so it never depends on the process locale.
int32_t leading_int(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

LaunchOptions& Launch_Options() { return g_options; }
std::optional<std::string>& Launch_GameFile() { return g_game_file; }
std::vector<std::string>& Launch_CommandLine() { return g_command_line; }

void ParseCommandLine(const std::vector<std::string>* args) {
    LaunchOptions& o = g_options;
    o.old_exec = false;
    o.overlay_flags = 0;
    o.debug = false;
    o.ext_calls_blocked = false;
    o.input_recording = false;
    o.input_playback = false;
    o.no_audio = false;
    o.in_a_window = false;
    if (args == nullptr) return;
    g_tokens.assign(args->begin(), args->begin() + std::min(args->size(), k_MaxCommandLineTokens));

    size_t pos = 0;
    // The value of an option is the next argument, whatever it looks like; a missing one
    // reads as an empty text.
    auto value = [&]() -> std::string { return pos < args->size() ? (*args)[pos++] : std::string(); };
    while (pos < args->size()) {
        const std::string& t = (*args)[pos++];
        if (t == "-debug") {
            // Only a game chosen later on the command line (or none at all) lets it through:
            // a data.win beside the executable is a shipped game.
            if (!g_game_file.has_value()) {
                o.debug = true;
                o.overlay_flags = k_OverlayDefaultWindows;
                o.physics_assert_handler = true;
            }
        } else if (t == "-trace") {
            o.trace = true;
        } else if (t == "-vmtrace") {
            o.vm_trace = true;
        } else if (t == "-ext") {
            o.ext_calls_blocked = true;
        } else if (t == "-noerrors") {
            o.no_errors = true;
            Options_SetShowErrorDialogs(false);
        } else if (t == "-oldexec") {
            o.old_exec = true;
        } else if (t == "-noaudio") {
            o.no_audio = true;
        } else if (t == "-inawindow") {
            o.in_a_window = true;
        } else if (t == "-minidump") {
            o.minidump = true;
        } else if (t == "-fullminidump") {
            o.minidump = true;
            o.full_minidump = true;
        } else if (t == "-outputdebugstring") {
            o.output_debug_string = true;
        } else if (t == "-minidumpdir") {
            o.minidump_dir = value();
        } else if (t == "-game") {
            g_game_file = value();
        } else if (t == "-exit") {
            o.exit_file = value();
        } else if (t == "-dir" || t == "-qjdebugpath") {
            value();
        } else if (t == "-record") {
            o.record_file = value();
            o.input_recording = true;
        } else if (t == "-steam") {
            o.steam = true;
        } else if (t == "-audiodebug") {
            o.overlay_flags |= k_OverlayAudioWindow;
        } else if (t == "-networkdebug") {
            o.network_debug = true;
        } else if (t == "-playback") {
            o.playback_file = value();
            o.input_playback = true;
        } else if (t == "-output") {
            o.output_file = value();
        } else if (t == "-debugserver") {
            o.debug_server = value();
        } else if (t == "-debugping") {
            o.debug_ping = value();
        } else if (t == "-debugoutput") {
            o.debug_output_file = value();
        } else if (t == "-headless") {
            o.headless = true;
            o.minidump = true;
        } else if (t == "-profiledump") {
            o.profile_dump_file = value();
            o.profile_dump_interval = leading_int(value());
        } else if (t == "-sleepmargin") {
            o.sleep_margin = leading_int(value());
            o.sleep_margin_given = true;
        } else if (t == "-multivb" || t == "-novb") {
            o.vb_method_from_command_line = true;
            (t == "-multivb" ? o.multi_vb : o.no_vb) = true;
        } else if (t == "-manualvsync") {
            o.manual_vsync_from_command_line = true;
        } else if (t == "-nodirectinput") {
            o.no_direct_input = true;
        } else if (t == "-wallpaper") {
            o.wallpaper = true;
        } else if (t == "-monitor") {
            std::string v = value();
            o.monitor_given = true;
            if (v == "span") {
                o.monitor_mode = 2;
            } else if (v == "main") {
                o.monitor_mode = 0;
            } else {
                o.monitor_mode = 1;
                o.monitor_index = leading_int(v);
            }
        }
        // Every other argument, known options without an effect here included, is passed over.
    }
}

std::vector<std::string> CommandLine_Unknown(const std::vector<std::string>& args) {
    std::vector<std::string> unknown;
    walk_arguments(args, 1, [&](size_t i, const OptionRow* row) {
        if (row == nullptr) unknown.push_back(args[i]);
    });
    return unknown;
}

bool CommandLine_AsksForHelp(const std::vector<std::string>& args) {
    bool help = false;
    walk_arguments(args, 1, [&](size_t i, const OptionRow* row) {
        help = help || (row != nullptr && (args[i] == "--help" || args[i] == "-h"));
    });
    return help;
}

std::string CommandLine_Usage() {
    std::string text =
        "usage: kilnary [options]\n"
        "Runs a game data file: data.win beside kilnary, or the one given with -game FILE.\n"
        "Options are exact and case-sensitive; an option's value is the next argument.\n\n";
    for (const OptionRow& row : k_option_rows) {
        if (row.help == nullptr) continue;
        std::string left = std::string("  ") + row.name;
        if (row.values[0] != '\0') left += std::string(" ") + row.values;
        if (left.size() < 26) left.resize(26, ' ');
        else left += "  ";
        text += left + row.help + "\n";
    }
    text += "  (--version and -h are the same as -version and --help)\n";
    return text;
}

int32_t CommandLine_Count() { return static_cast<int32_t>(g_tokens.size()); }

const char* CommandLine_Get(int32_t index) {
    if (index < 0 || index >= CommandLine_Count()) return nullptr;
    return g_tokens[static_cast<size_t>(index)].c_str();
}

int32_t Launch_ExitCode() { return g_exit_code; }
void Launch_SetExitCode(int32_t code) { g_exit_code = code; }

void Runner_RequestGameChange(const char* target, const char* exit_target) {
    g_change_target = target != nullptr ? target : "";
    g_change_exit_target = exit_target != nullptr ? exit_target : "";
}

bool Runner_GameChangePending() { return g_change_target.has_value(); }
bool Launch_RestartRequested() { return g_restart; }
void Launch_ClearRestart() { g_restart = false; }

void Runner_Relaunch() {
    RunnerHookTable& hooks = RunnerHooks();
    if (g_change_target.has_value()) {
        g_command_line = {"-game", *g_change_target};
        if (!g_change_exit_target.empty()) {
            g_command_line.insert(g_command_line.end(), {"-exit", g_change_exit_target});
            std::printf("-game \"%s\" -exit \"%s\"\n", g_change_target->c_str(), g_change_exit_target.c_str());
            std::fflush(stdout);
        }
        g_restart = true;
        g_change_target.reset();
        g_change_exit_target.clear();
        if (hooks.reset_save_prefix) hooks.reset_save_prefix();
        return;
    }
    if (!g_options.exit_file.empty()) {
        Error_ResetState();
        g_command_line = {"-game", g_options.exit_file};
        if (hooks.clear_save_working_directory) hooks.clear_save_working_directory();
        g_restart = true;
        g_options.exit_file.clear();
        // The next game brings its own save-area prefix and display name.
        if (hooks.reset_save_prefix) hooks.reset_save_prefix();
        if (hooks.clear_display_name) hooks.clear_display_name();
    }
}

void Launch_ResetProcessState() {
    g_options = LaunchOptions{};
    g_game_file.reset();
    g_command_line.clear();
    g_tokens.clear();
    g_restart = false;
    g_exit_code = 0;
    g_change_target.reset();
    g_change_exit_target.clear();
    Runner_ResetOptionEffects();
}
