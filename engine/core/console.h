// The engine's consoles: printf-style log text for the debug console and the main console.
// Output goes to stderr by default; start-up points consoles at files, tests capture them.
#pragma once

#include <string>

#include "engine/core/common.h"

// A console that prints. DummyConsole is the common console interface: the start-up trace
// console is a plain DummyConsole (silent) until "-debugoutput" makes it the debug console.
class TConsole : public DummyConsole {
public:
    explicit TConsole(const char* name);
    ~TConsole() override;
    bool IsOpen() const override { return true; }
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void Print(const char* text) override;
    // Writes text to the capture and the file but never to stderr.
    void Record(const char* text);
    // Keeps every printed text in *sink as well (null stops capturing).
    void SetCapture(std::string* sink);
    // Copies output to an extra file (null closes it); false when the file cannot be opened.
    // The file is emptied first unless append is set ("-output" and "-debugoutput" append).
    bool SetFile(const char* path, bool append = false);
    // The path of the file output is copied to; empty when there is none.
    const std::string& FilePath() const { return m_path; }
    // Echo to stderr on or off.
    void SetEcho(bool echo);
    bool Echo() const { return m_echo; }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    std::string* m_capture = nullptr;
    void* m_file = nullptr;
    std::string m_path;
    bool m_echo = true;
};

TConsole& DebugConsole();
TConsole& MainConsole();

// Every text the debug and main consoles print (show_debug_message goes to the main one) is
// handed to this hook first (the debug overlay's log), from whichever thread prints it,
// outside the consoles' lock.
using ConsoleLogHook = void (*)(const char* text);
void Console_SetLogHook(ConsoleLogHook hook);
ConsoleLogHook Console_LogHook();

// The start-up trace console: the silent console, or the debug console once
// Console_SetTraceToDebug(true) has run ("-debugoutput").
DummyConsole& StartupTraceConsole();
void Console_SetTraceToDebug(bool on);
bool Console_TraceToDebug();

// A line the user must see, such as why the game could not start: written to stderr once,
// whether or not stderr is a terminal, and recorded in the console's file and capture (a
// line break is added when the text has none).
void Console_Report(TConsole& console, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The debug and main consoles echo to stderr only when it is a terminal; a run whose stderr
// goes elsewhere (a pipe, a test harness) keeps its log in the "-output" and "-debugoutput"
// files. The runner's entry calls this once.
void Console_EchoWhenTerminal();
