// The engine's consoles: printf-style log text for the debug console and the main console.
// Output goes to stderr by default; start-up points consoles at files, tests capture them.
#pragma once

#include <string>

class TConsole {
public:
    explicit TConsole(const char* name);
    void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Print(const char* text);
    // Keeps every printed text in *sink as well (null stops capturing).
    void SetCapture(std::string* sink);
    // Copies output to an extra file (null closes it); false when the file cannot be opened.
    bool SetFile(const char* path);
    // Echo to stderr on or off.
    void SetEcho(bool echo);
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    std::string* m_capture = nullptr;
    void* m_file = nullptr;
    bool m_echo = true;
};

TConsole& DebugConsole();
TConsole& MainConsole();
