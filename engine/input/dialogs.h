// Message, question, text and login dialogs for scripts. The modal forms answer at once; the
// async forms are requests on the async request list that answer through the async dialog
// event (63). At most one async dialog is on screen: later requests wait, oldest first, and
// the next opens when the previous one's event is delivered. The platform's dialogs are modal,
// so an async dialog holds the game while it is on screen; its answer still arrives as an
// event in a later frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class DialogKind : int32_t { InputQuery = 0, Question = 1, Message = 2, Login = 3 };

// A UTF-8 text cut to at most limit bytes, before a character that would not fit whole.
std::string Dialog_CutText(std::string text, size_t limit);
// A default text as the dialogs take it: at most 8,193 bytes.
std::string Dialog_CutDefault(const char* text);

// Modal dialogs, titled with the window caption. Each clears all input after it closes.
// OK: true and the text; Cancel: false.
bool InputQuery_ShowModal(const char* caption, const char* prompt, const char* initial, std::string* out);
// 1 for Yes, 0 for No.
int32_t Question_ShowModal(const char* caption, const char* question);

// Async requests: create, queue (showing at once when no other dialog is pending) and answer
// the request id. Login's slots hold the default user name and password.
int32_t DialogRequest_InputQuery(const char* caption, const char* prompt, const char* initial);
int32_t DialogRequest_Question(const char* caption, const char* question);
int32_t DialogRequest_Message(const char* caption, const char* message);
int32_t DialogRequest_Login(const char* user, const char* password);
// Opens the oldest pending dialog.
void DialogRequest_ShowNext();
// Completes the pending request with that id (none: nothing happens).
void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text);
// Login: the user name and the password; status is the user name's length + 1, or 0.
void DialogRequest_CompleteLogin(int32_t id, bool ok, const std::string& user, const std::string& password);
// Async dialog requests waiting for their event (tests).
int32_t DialogRequest_PendingCount();

// The interaction group's dialog and file-dialog rows (builtins_dialogs.cpp).
void Dialogs_SupplyBuiltins();

// What a modal dialog of the built-ins does while a debugger is connected: the link is kept
// served from another thread until the dialog closes, and show_message and show_question
// tell the debugger ("Show modal dialog").
struct DialogDebugHooks {
    bool (*debugger_connected)() = nullptr;
    void (*keep_alive_start)() = nullptr;
    void (*keep_alive_stop)() = nullptr;
    void (*modal_message)() = nullptr;
};
DialogDebugHooks& Dialog_DebugHooks();

// ---- file dialogs ----
// Open and save dialogs: the chosen path, or false on Cancel. folder and title may be null.
// A save dialog adds the filter's first extension to a chosen name that has none.
bool FileDialog_Open(const char* filter, const char* name, const char* folder, const char* title, std::string* out);
bool FileDialog_Save(const char* filter, const char* name, const char* folder, const char* title, std::string* out);
// The extension a save dialog adds: the text after the first dot that follows the first bar
// of the filter, up to the next bar or semicolon; empty when there is none (or it holds a
// wildcard).
std::string FileDialog_DefaultExtension(const char* filter);
// Start-up without a game file: an open dialog for any file. False on Cancel.
bool OpenGameFileDialog(std::string* out);
