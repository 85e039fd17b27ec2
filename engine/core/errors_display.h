// The error display: turns a runtime error's message into the text the player sees (where it
// happened and the script stack), then throws it as a script exception or, before the game's
// variables exist, shows it in the "Code Error" dialog and ends the game.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

// Where the running code came from; the dispatchers save and restore it around each call.
// kind: the event type of an object event, 100,000 for a timeline moment, -1 for a shader
// being compiled, -2 for a room's creation code.
struct ErrorContext {
    int32_t kind;
    int32_t subtype;      // the event subtype, or the timeline moment's step
    int32_t object;       // the object defining the event, or the timeline's index
    int32_t room;         // the room whose creation code runs
    const char* shader;   // the shader being compiled
    bool fragment;        // its fragment stage failed
};
constexpr int32_t k_ErrorContextTimeline = 100000;
constexpr int32_t k_ErrorContextShader = -1;
constexpr int32_t k_ErrorContextRoomCreation = -2;

// Inline: every event run saves, sets and restores it.
extern ErrorContext g_ErrorContext;
inline ErrorContext& Error_Context() { return g_ErrorContext; }
// The number added to 1 to give the action number shown (0).
int32_t& Error_ActionBase();

// Where the bytecode machine stands when it runs the code that raised the error.
struct ErrorCodePosition {
    const char* script = nullptr;  // the running code's name
    int32_t line = -1;             // its source line, -1 when the line map has none
    std::string source_line;       // that line's text ("<unknown source line>" without one)
    bool has_line_map = false;     // the code came with a line map and its source text
};

// What the display needs of the rest of the engine; the owners install their functions at
// start-up. Null members fall back to "<undefined>" names and to doing nothing.
struct ErrorDisplayHooks {
    const char* (*room_name)(int32_t room);
    const char* (*timeline_name)(int32_t timeline);
    const char* (*object_name)(int32_t object);
    const char* (*event_name)(int32_t type, int32_t subtype);
    void (*clear_input)();          // IO_Clear: nothing stays held after the dialog
    void (*request_end_game)();     // pending room -400 and the quit message to the window
    bool (*debugger_connected)();
    void (*debugger_hold_error)(const char* text);  // pending error, wait while paused, clear
    // Fills out and answers true while bytecode runs; compiled code leaves it untouched.
    bool (*running_code)(ErrorCodePosition* out);
};
void Error_SetHooks(const ErrorDisplayHooks& hooks);
const ErrorDisplayHooks& Error_Hooks();

// Flags the command line and the debugger link set.
void Error_SetDialogsEnabled(bool enabled);      // off with "-noerrors"
void Error_SetDialogsSuppressed(bool suppressed);  // on with "-headless"
bool Error_DialogsEnabled();
bool Error_DialogsSuppressed();
// The game's option to offer Ignore in every error dialog, aborting ones included.
void Error_SetAlwaysOfferIgnore(bool on);
// Set once the game's variable-name map exists: from then on errors are thrown.
void Error_SetScriptExceptionsLive(bool live);
bool Error_ScriptExceptionsLive();

// The state of the displays so far.
bool Error_Occurred();
bool Error_AbortInProgress();
const char* Error_LastText();  // "" before the first error
// The message of the last error the display showed, without its heading and stack ("" before
// the first); an error after an abort is not shown and leaves it alone.
const char* Error_LastMessage();
// What the error_occurred and error_last built-in variables write.
void Error_SetOccurred(bool occurred);
void Error_SetLastText(const RValue* text);  // shares a string value's record; else none
// Forgets the displays' state and the context (a new pass of the restart loop, tests).
void Error_ResetState();

// Builds the error text and throws it as a QJKNLException, or shows it (see above).
void Error_Raise(const char* message, bool abort, bool do_not_throw);
// The display half for a text that is already formatted.
void Error_Show(const char* text, bool abort);
// The "Code Error" dialog with the text laid out for it; true when the player chose Abort.
bool ShowErrorDialog(const char* text, bool offer_ignore);
// The dialog text ShowErrorDialog shows for text (a rule, then one line per line break).
std::string Error_LayoutDialogText(const char* text);

// Forgets the pending array-index failure once an error has been formatted.
void Error_ClearPendingIndexError();
