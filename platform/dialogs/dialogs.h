// Platform dialogs: message boxes, questions, lines of text, logins and file choosers. The
// engine talks to whichever back end the app installed; without one, the headless back end
// answers from the answers file (KILNARY_DIALOG_ANSWERS) or with its defaults.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageBoxButton { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// What an input dialog ended with: OK and the text, or Cancel.
struct TextAnswer {
    bool ok = false;
    std::string text;
};
struct LoginAnswer {
    bool ok = false;
    std::string user, password;
};

// An open or save dialog.
struct FileDialogSpec {
    bool save = false;
    // Alternating descriptions and pattern lists, bar-separated: "Text|*.txt;*.md|All|*.*".
    std::string filter;
    std::string name;    // the proposed file name
    std::string folder;  // the folder to start in; empty: the current one
    std::string title;   // empty: the back end's own
};

// The buttons of the "Code Error" dialog, by their control numbers.
enum class ErrorDialogButton { Abort = 3, Ignore = 4, Copy = 1063, Clear = 1064 };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows a topmost message box with an OK button; returns the button pressed.
    virtual MessageBoxButton ShowMessage(const char* title, const char* text) = 0;
    // Shows the message box only where the platform can show one (a display is open); false,
    // with nothing printed, where it cannot. The default cannot.
    virtual bool TryShowMessage(const char* title, const char* text)
    {
        (void)title;
        (void)text;
        return false;
    }
    // Shows a question with Yes and No; returns the button pressed.
    virtual MessageBoxButton AskYesNo(const char* title, const char* text) = 0;
    // Asks for a line of text, starting from initial. The default answers as the headless
    // back end does.
    virtual TextAnswer AskText(const char* title, const char* prompt, const char* initial);
    // Asks for a user name and a password, starting from the given ones.
    virtual LoginAnswer AskLogin(const char* title, const char* user, const char* password);
    // Lets the user choose a file; the chosen path as the platform gives it.
    virtual TextAnswer ChooseFile(const FileDialogSpec& spec);
    // Shows the "Code Error" box once: the text (a blank when null), Abort, Ignore when
    // allowed, Copy and Clear; the button pressed. The default has no Copy or Clear: with
    // Ignore allowed it asks Yes (Abort) or No (Ignore), else it shows the text and aborts.
    virtual ErrorDialogButton ShowErrorBox(const char* text, bool allow_ignore);
    // Puts text on the system clipboard; false where there is none (the default).
    virtual bool SetClipboardText(const char* text)
    {
        (void)text;
        return false;
    }
    virtual const char* Name() const = 0;
};

// The installed back end (never null: the headless one until the app installs another).
IDialogs& Dialogs();
// Installs a back end; null goes back to the headless one. The caller keeps ownership.
void SetDialogs(IDialogs* dialogs);

// The "Code Error" dialog: the box is shown again after Copy (the text, when there is one, goes
// to the clipboard) and after Clear (the text is forgotten), until Abort or Ignore. text may
// be null. True for Abort; Ignore counts only when allowed.
bool ErrorDialog_Run(IDialogs& dialogs, const char* text, bool allow_ignore);

// The part of an error text a box of max_lines lines of max_columns characters can show: each
// line longer than the box is wrapped (at a character, never inside one), and when the wrapped
// text is still too tall its middle (for a deep stack, the frames between the first and the
// last) gives way to one line counting what was left out. Line ends come out as "\n" alone.
// A limit of 0 or less leaves that direction as it is. The whole text still goes to the
// clipboard with Copy; only what is shown is cut.
std::string ErrorBox_FitText(const char* text, int max_lines, int max_columns);

// The headless back end: messages and questions are written to stderr. Each dialog takes the
// next line of the file named by KILNARY_DIALOG_ANSWERS (read again whenever the variable
// names another file, or the file has been written since it was read): "ok", "cancel", "yes", "no", "text <the rest of the line>",
// "login <user> <password>" (the user ends at the first blank), "file <path>"; a line
// "wait <ms>" before an answer makes the dialog wait that long (at most a minute), as a
// player takes time to answer. Without a line,
// messages say OK, questions Yes and the other dialogs Cancel.
IDialogs& HeadlessDialogs();

// ---- file choosers ----
// The zenity program on PATH, or empty.
std::string Zenity_Find();
// Runs zenity's file selection for spec (from an argument list, never a shell): OK and the
// path, or Cancel. ran is false when zenity could not be started.
TextAnswer Zenity_ChooseFile(const std::string& zenity, const FileDialogSpec& spec, bool* ran);
// The zenity "--file-filter" values of a bar-separated filter: "desc | *.a *.b" per pair.
std::vector<std::string> Zenity_Filters(const std::string& filter);
// A display is there to show zenity on (DISPLAY or WAYLAND_DISPLAY is set).
bool Dialogs_HaveDisplay();

}  // namespace platform
