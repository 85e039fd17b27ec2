// Script file __input_exception_handler: a handler for uncaught script exceptions that the game
// may install; the library does not install it.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn exception_handler{"__input_exception_handler"};
Fn show_message{"show_message"};
Fn show_question{"show_question"};
Fn clipboard_set_text{"clipboard_set_text"};
Var m_long_message{"longMessage"};
} // namespace

// Traces the error, shows its long message, and offers to copy the error to the clipboard.
KNL_SCRIPT(__input_exception_handler)
{
    const Value error = f.arg(0);
    input_trace(to_string(error));
    show_message(error[m_long_message]);
    if (show_question("Would you like to copy this error to your clipboard?").truthy())
        clipboard_set_text(to_string(error));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_exception_handler) { Publish(f, exception_handler); }
