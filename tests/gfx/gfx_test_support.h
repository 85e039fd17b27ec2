// Helpers of the graphics tests: captured runtime errors and debug-console text.
#pragma once

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"

namespace gfx_test {

// Records every RaiseError message and the debug console's text while alive.
class Capture {
public:
    Capture() {
        Errors().clear();
        SetRaiseErrorHandler([](const char* message) { Errors().push_back(message); });
        DebugConsole().SetCapture(&m_console);
        DebugConsole().SetEcho(false);
    }
    ~Capture() {
        SetRaiseErrorHandler(nullptr);
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
    }
    static std::vector<std::string>& Errors() {
        static std::vector<std::string> errors;
        return errors;
    }
    const std::string& Console() const { return m_console; }
    void ClearConsole() { m_console.clear(); }

private:
    std::string m_console;
};

}  // namespace gfx_test
