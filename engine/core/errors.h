// Runtime errors raised by the engine with a literal, printf-style message.
#pragma once

// Formats the message and raises it as a runtime error. Once the script runtime is up this
// throws a script exception; until then it is shown and the game ends. It returns only when
// the installed handler chooses to carry on (callers then return their failure value).
void RaiseError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The handler RaiseError hands the formatted message to.
using RaiseErrorHandler = void (*)(const char* message);
void SetRaiseErrorHandler(RaiseErrorHandler handler);
