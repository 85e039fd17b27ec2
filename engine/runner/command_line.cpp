// The command line: tokenizer, the option table, the token list and the relaunch decision.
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
//   -nodirectinput       kept; gamepads come through SDL and there is no DirectInput path
//   -dir, -qjdebugpath   value consumed, no effect
//   -runTest             accepted, no effect
//   -wallpaper,          desktop-wallpaper mode and its monitor choice are kept; Linux
//   -monitor V           desktops have no wallpaper window to draw into, so the mode only
//                        changes what the options chunk and the file sandbox see
#include "engine/runner/launch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/runner/game_options.h"
#include "engine/runner/runner_hooks.h"

namespace {

LaunchOptions g_options;
std::optional<std::string> g_game_file;
std::string g_command_line;
std::vector<std::string> g_tokens;
bool g_restart = false;
int32_t g_exit_code = 0;
std::optional<std::string> g_change_target;
std::string g_change_exit_target;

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

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

LaunchOptions& Launch_Options() { return g_options; }
std::optional<std::string>& Launch_GameFile() { return g_game_file; }
std::string& Launch_CommandLine() { return g_command_line; }

size_t NextToken(const char* text, size_t pos, std::string* token) {
    token->clear();
    if (text == nullptr) return pos;
    size_t length = std::strlen(text);
    if (pos >= length) return pos;
    while (pos < length && is_blank(text[pos])) ++pos;
    if (pos >= length) return pos;
    bool quoted = false;
    while (pos < length) {
        char c = text[pos];
        if (!quoted && is_blank(c)) break;
        ++pos;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // The token buffer holds 4095 characters; the rest of a longer token is passed over.
        if (token->size() < k_MaxTokenLength) token->push_back(c);
    }
    if (g_tokens.size() < k_MaxCommandLineTokens) g_tokens.push_back(*token);
    return pos;
}

void ParseCommandLine(const char* text) {
    LaunchOptions& o = g_options;
    o.old_exec = false;
    o.overlay_flags = 0;
    o.debug = false;
    o.ext_calls_blocked = false;
    o.input_recording = false;
    o.input_playback = false;
    o.no_audio = false;
    o.in_a_window = false;
    if (text == nullptr) return;
    g_tokens.clear();

    size_t length = std::strlen(text);
    size_t pos = 0;
    std::string token;
    // The value of an option is the next token; a missing one reads as an empty text.
    auto value = [&]() -> std::string {
        std::string v;
        pos = NextToken(text, pos, &v);
        return v;
    };
    while (pos < length) {
        size_t before = pos;
        pos = NextToken(text, pos, &token);
        if (pos == before) break;
        if (token.empty() && pos >= length && is_blank(text[length - 1])) break;
        const std::string& t = token;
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
        } else if (t == "-software" || t == "-intel" || t == "-vanillaGFX" ||
                   t == "-compresstextures" || t == "-runTest") {
            // Accepted; no effect.
        } else if (t == "-audiodebug") {
            o.overlay_flags |= k_OverlayAudioWindow;
        } else if (t == "-networkdebug") {
            o.network_debug = true;
        } else if (t == "-playback") {
            o.playback_file = value();
            o.input_playback = true;
        } else if (t == "-output") {
            o.output_file = value();
        } else if (t == "-debugoutput") {
            o.debug_output_file = value();
        } else if (t == "-headless") {
            o.headless = true;
            o.minidump = true;
        } else if (t == "-profiledump") {
            o.profile_dump_file = value();
            o.profile_dump_frames = leading_int(value());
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
    }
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
        std::string line = "-game \"" + *g_change_target + "\"";
        if (!g_change_exit_target.empty()) {
            line += " -exit \"" + g_change_exit_target + "\"";
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
        g_command_line = line;
        g_restart = true;
        g_change_target.reset();
        g_change_exit_target.clear();
        if (hooks.reset_save_prefix) hooks.reset_save_prefix();
        return;
    }
    if (!g_options.exit_file.empty()) {
        Error_ResetState();
        g_command_line = "-game \"" + g_options.exit_file + "\"";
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
}
