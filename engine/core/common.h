// Small shared services: environment and path texts, powers of two, the silent console.
#pragma once

#include <cstdint>
#include <string>

// The variable's value as UTF-8 text in a new, cleared manager block (length + 1 bytes), or
// null when the variable is not set (or the name is null). Free with MemoryManager_Free.
char* GetEnvUTF8(const char* name);

// The text before the last "/" or "\" of path (with that separator when keep_separator is
// set) as a new manager block; a new empty text when there is no separator or the result
// would be empty. Free with MemoryManager_Free.
char* Path_GetDirectory(const char* path, bool keep_separator);

struct RValue;
// Makes v a string holding path with a "/" appended unless it already ends with "/" or "\".
// (Directories end in the platform's separator, and on Linux that is "/".)
void RValue_SetDirectory(RValue* v, const char* path);

// text as one printable line: a backslash becomes "\\", tab, line feed and carriage return
// "\t", "\n" and "\r", every other control byte (and DEL) "\xHH"; other bytes stay. Names a
// user gave (a file on the command line) are printed this way, so one name is one line.
std::string Text_Escaped(const std::string& text);

// The smallest power of two >= n, computed in 32 bits: 0 wraps round to 0.
uint32_t NextPowerOfTwo(uint32_t n);

// The answer of the buffer / vertex-buffer copies this graphics back end does not offer.
bool StubReturnsFalse();

// A console that swallows everything: the start-up trace console until "-debugoutput" turns
// it into a real one. It has the same printing calls as TConsole.
class DummyConsole {
public:
    virtual ~DummyConsole() = default;
    virtual bool IsOpen() const { return true; }
    virtual void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {}
    virtual void Print(const char* text) {}
};
