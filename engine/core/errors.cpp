// Raising runtime errors: formats the message and hands it to the installed handler.
#include "engine/core/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/console.h"

namespace {
RaiseErrorHandler g_handler = nullptr;

[[noreturn]] void default_handler(const char* message) {
    DebugConsole().Output("%s\n", message);
    std::exit(1);
}
}  // namespace

void SetRaiseErrorHandler(RaiseErrorHandler handler) { g_handler = handler; }

void RaiseError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size(), fmt, copy);
    va_end(copy);
    if (g_handler != nullptr) {
        g_handler(text.data());
        return;
    }
    default_handler(text.data());
}
