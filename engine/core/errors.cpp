// Raising runtime errors: the message is cut into its fixed-size buffer and handed to the
// error display (or to a handler installed by a tool or a test).
#include "engine/core/errors.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/core/errors_display.h"

namespace {
RaiseErrorHandler g_handler = nullptr;
bool g_errors_ignored = false;

// vsnprintf never writes past the buffer; a message that does not fit is cut.
void format_cut(char* buffer, int size, const char* fmt, va_list args) {
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), fmt, args);
    if (n < 0) buffer[0] = '\0';
}

void raise_formatted(const char* text) {
    // A pending array-index failure belongs to the access that recorded it; once any error
    // has been formatted it must not be reported again with a later, unrelated error.
    Error_ClearPendingIndexError();
    if (g_errors_ignored) return;
    if (g_handler != nullptr) {
        g_handler(text);
        return;
    }
    Error_Raise(text, true, false);
}
}  // namespace

bool g_ErrorSuppressed = false;

void SetRaiseErrorHandler(RaiseErrorHandler handler) { g_handler = handler; }
RaiseErrorHandler GetRaiseErrorHandler() { return g_handler; }

bool Error_IgnoreErrors() { return g_errors_ignored; }
void Error_SetIgnoreErrors(bool ignore) { g_errors_ignored = ignore; }

void RaiseError(const char* fmt, ...) {
    if (g_errors_ignored) {
        g_ErrorSuppressed = true;
        return;
    }
    char text[k_RaiseErrorBufferSize];
    va_list args;
    va_start(args, fmt);
    format_cut(text, sizeof text, fmt != nullptr ? fmt : "", args);
    va_end(args);
    raise_formatted(text);
}

void RaiseErrorText(const char* text) {
    if (g_errors_ignored) {
        g_ErrorSuppressed = true;
        return;
    }
    char cut[k_RaiseErrorBufferSize];
    std::snprintf(cut, sizeof cut, "%s", text != nullptr ? text : "");
    raise_formatted(cut);
}

void ConsolePrintf(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    format_cut(text, sizeof text, fmt != nullptr ? fmt : "", args);
    va_end(args);
    DebugConsole().Print(text);
}
