// Runtime errors raised by the engine with a literal, printf-style message, and the two flags
// that govern them once the game is ending.
#pragma once

// The longest message RaiseError keeps (longer text is cut to one byte less).
constexpr int k_RaiseErrorBufferSize = 1024;

// Formats the message and raises it as a runtime error: once the game's variables exist the
// error display throws it as a script exception (QJKNLException); before that the error is
// shown and the game is asked to end, and RaiseError returns (callers then return their
// fallback value). While errors are ignored it only sets the error-suppressed flag.
void RaiseError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// RaiseError with text as the whole message (no format directives are read).
void RaiseErrorText(const char* text);

// Replaces the error display as the receiver of formatted messages (null restores it). Tools
// and tests that run without the runtime use it; the message arrives already cut to size.
using RaiseErrorHandler = void (*)(const char* message);
void SetRaiseErrorHandler(RaiseErrorHandler handler);
RaiseErrorHandler GetRaiseErrorHandler();

// Set once the game's unhandled-exception handler has run: every later RaiseError returns at once.
bool Error_IgnoreErrors();
void Error_SetIgnoreErrors(bool ignore);
// Set when RaiseError was called while errors were ignored; cleared before each code run
// (inline: every event an instance runs clears it).
extern bool g_ErrorSuppressed;
inline bool Error_Suppressed() { return g_ErrorSuppressed; }
inline void Error_ClearSuppressed() { g_ErrorSuppressed = false; }

// Formats a message (cut to 1,023 bytes) and prints it on the debug console.
void ConsolePrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
