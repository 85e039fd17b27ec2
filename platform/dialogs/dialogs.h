// Platform dialogs: blocking message boxes. The engine talks to whichever back end the app
// installed; without one, messages go to stderr (the headless back end).
#pragma once

namespace platform {

enum class MessageBoxButton { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows a topmost message box with an OK button; returns the button pressed.
    virtual MessageBoxButton ShowMessage(const char* title, const char* text) = 0;
    // Shows the message box only where the platform can show one (a display is open); false,
    // with nothing printed, where it cannot. The default cannot.
    virtual bool TryShowMessage(const char* title, const char* text) {
        (void)title;
        (void)text;
        return false;
    }
    // Shows a question with Yes and No; returns the button pressed.
    virtual MessageBoxButton AskYesNo(const char* title, const char* text) = 0;
    virtual const char* Name() const = 0;
};

// The installed back end (never null: the headless one until the app installs another).
IDialogs& Dialogs();
// Installs a back end; null goes back to the headless one. The caller keeps ownership.
void SetDialogs(IDialogs* dialogs);

// The headless back end: writes the title and text to stderr and answers Ok / Yes.
IDialogs& HeadlessDialogs();

}  // namespace platform
