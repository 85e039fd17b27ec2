// The error display: headings by error context, the script stack, the script exception thrown
// once the game runs, and the "Code Error" dialog with the abort that ends the game.
#include "engine/core/errors_display.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/trace.h"
#include "platform/dialogs/dialogs.h"

namespace {

struct DisplayState {
    bool occurred = false;
    bool abort_in_progress = false;
    bool dialogs_enabled = true;
    bool dialogs_suppressed = false;
    bool always_offer_ignore = false;  // the options chunk: Ignore even when aborting
    bool exceptions_live = false;
    RValue last_text{};
    std::string last_message;
};

DisplayState g_state;
int32_t g_action_base = 0;
ErrorDisplayHooks g_hooks{};

constexpr int k_TextBuffer = 32 * 1024;

// One formatting step of the display, cut at 32,767 characters.
std::string format_step(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format_step(const char* fmt, ...) {
    std::vector<char> buffer(k_TextBuffer, '\0');
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    va_end(args);
    if (n < 0) return std::string();
    return std::string(buffer.data());
}

const char* or_undefined(const char* name) { return name != nullptr ? name : "<undefined>"; }

// The action number bytecode shows: the trailing digits of a "knl_Object" code's name (its
// event's action); -1 when the name has none, which leaves the compiled form's number.
int32_t action_from_code_name(const char* name) {
    if (name == nullptr || std::strncmp(name, "knl_Object", 10) != 0) return -1;
    const char* end = name + std::strlen(name);
    const char* digits = end;
    while (digits > name && std::isdigit(static_cast<unsigned char>(digits[-1]))) --digits;
    if (digits == end) return -1;
    return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

std::string build_heading(const char* message, int32_t action) {
    const ErrorContext& c = g_ErrorContext;
    if (c.kind == k_ErrorContextRoomCreation) {
        const char* room = g_hooks.room_name != nullptr ? g_hooks.room_name(c.room) : nullptr;
        return format_step("FATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", or_undefined(room), message);
    }
    if (c.kind == k_ErrorContextShader) {
        const char* stage = c.fragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                       : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        return format_step("%s%s\n\n\n%s\n", stage, c.shader != nullptr ? c.shader : "", message);
    }
    if (c.kind == k_ErrorContextTimeline) {
        const char* timeline = g_hooks.timeline_name != nullptr ? g_hooks.timeline_name(c.object) : nullptr;
        return format_step("ERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", action, c.subtype,
                           or_undefined(timeline), message);
    }
    const char* event = g_hooks.event_name != nullptr ? g_hooks.event_name(c.kind, c.subtype) : nullptr;
    const char* object = g_hooks.object_name != nullptr ? g_hooks.object_name(c.object) : nullptr;
    return format_step("ERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", action, or_undefined(event),
                       or_undefined(object), message);
}

}  // namespace

ErrorContext g_ErrorContext{};

int32_t& Error_ActionBase() { return g_action_base; }
void Error_SetHooks(const ErrorDisplayHooks& hooks) { g_hooks = hooks; }
const ErrorDisplayHooks& Error_Hooks() { return g_hooks; }

void Error_SetDialogsEnabled(bool enabled) { g_state.dialogs_enabled = enabled; }
void Error_SetDialogsSuppressed(bool suppressed) { g_state.dialogs_suppressed = suppressed; }
bool Error_DialogsEnabled() { return g_state.dialogs_enabled; }
bool Error_DialogsSuppressed() { return g_state.dialogs_suppressed; }
void Error_SetAlwaysOfferIgnore(bool on) { g_state.always_offer_ignore = on; }
void Error_SetScriptExceptionsLive(bool live) { g_state.exceptions_live = live; }
bool Error_ScriptExceptionsLive() { return g_state.exceptions_live; }
bool Error_Occurred() { return g_state.occurred; }
bool Error_AbortInProgress() { return g_state.abort_in_progress; }

const char* Error_LastText() {
    return g_state.last_text.Is(RValueKind::String) ? RValue_GetTextOrEmpty(&g_state.last_text) : "";
}

void Error_SetOccurred(bool occurred) { g_state.occurred = occurred; }

void Error_SetLastText(const RValue* text) {
    free_value(&g_state.last_text);
    g_state.last_text = RValue{};
    if (text != nullptr && text->Is(RValueKind::String)) value_copy_construct(&g_state.last_text, text);
}

const char* Error_LastMessage() { return g_state.last_message.c_str(); }

void Error_ResetState() {
    free_value(&g_state.last_text);
    g_state.last_text = RValue{};
    g_state.occurred = false;
    g_state.abort_in_progress = false;
    g_state.dialogs_enabled = true;
    g_state.dialogs_suppressed = false;
    g_state.always_offer_ignore = false;
    g_state.exceptions_live = false;
    g_state.last_message.clear();
    g_ErrorContext = ErrorContext{};
    g_action_base = 0;
}

void Error_Raise(const char* message, bool abort, bool do_not_throw) {
    if (message == nullptr) message = "";
    // The script stack, innermost first; the innermost frame names the script of the error.
    std::vector<char*> texts;
    const char* script = nullptr;
    for (TraceFrame* f = Trace_Head(); f != nullptr; f = f->previous) {
        const char* name = f->name != nullptr ? f->name : "";
        if (script == nullptr) script = name;
        std::string text = f->line >= 0 ? format_step("%s (line %d)", name, f->line) : std::string(name);
        texts.push_back(DuplicateString(text.c_str()));
    }
    // Bytecode knows more than the trace frames: its code's name gives the action, and its
    // position the script line, whose text closes the report.
    ErrorCodePosition running;
    const bool interpreted = g_hooks.running_code != nullptr && g_hooks.running_code(&running);
    int32_t action = g_action_base + 1;
    int32_t line = 0;
    if (interpreted) {
        const int32_t from_name = action_from_code_name(running.script);
        if (from_name >= 0) action = from_name;
        if (running.script != nullptr) script = running.script;
        if (running.line >= 0) line = running.line;
    }
    std::string long_text = build_heading(message, action) + "\n";
    if (interpreted && running.script != nullptr) {
        long_text += running.has_line_map ? format_step(" at %s (line %d) - %s\n", running.script, running.line,
                                                        running.source_line.c_str())
                                          : format_step("at %s\n", running.script);
    }

    if (!do_not_throw && g_state.exceptions_live) {
        RValue value{};
        QJKNLException::Build(&value, message, long_text.c_str(), script != nullptr ? script : "unknown", line,
                              texts.data(), static_cast<int32_t>(texts.size()));
        QJKNLException exception(value);
        free_value(&value);
        throw exception;
    }
    for (char* t : texts) FreeMemory(t);
    if (!g_state.abort_in_progress) g_state.last_message = message;
    Error_Show(long_text.c_str(), abort);
}

void Error_Show(const char* text, bool abort) {
    if (g_state.abort_in_progress) return;
    if (text == nullptr) text = "";
    if (!g_state.dialogs_suppressed && g_state.dialogs_enabled) {
        if (abort && !g_state.always_offer_ignore) {
            ShowErrorDialog(text, false);
        } else {
            abort = ShowErrorDialog(text, true);
        }
    }
    if (g_hooks.clear_input != nullptr) g_hooks.clear_input();
    RValue_AssignString(&g_state.last_text, text);
    if (!Error_IgnoreErrors()) MainConsole().Output("ERROR!!! :: %s\n", text);
    g_state.occurred = true;
    if (abort) {
        g_state.abort_in_progress = true;
        if (g_hooks.request_end_game != nullptr) g_hooks.request_end_game();
    }
}

std::string Error_LayoutDialogText(const char* text) {
    std::string dialog = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        char c = *p;
        if (c == '\t') {
            line += "       ";
        } else if (c == '\r' || c == '\n') {
            dialog += line;
            dialog += "\r\n";
            line.clear();
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            line += c;
        }
    }
    dialog += line;
    return dialog;
}

bool ShowErrorDialog(const char* text, bool offer_ignore) {
    std::string dialog = Error_LayoutDialogText(text);
    if (g_hooks.debugger_connected != nullptr && g_hooks.debugger_connected()) {
        if (g_hooks.debugger_hold_error != nullptr) g_hooks.debugger_hold_error(dialog.c_str());
        return false;
    }
    return platform::ErrorDialog_Run(platform::Dialogs(), dialog.c_str(), offer_ignore);
}

void Error_ClearPendingIndexError() { PendingIndexError_Clear(); }
