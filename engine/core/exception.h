// Script exceptions: the native exception that carries a thrown script value (for runtime
// errors a struct of class "QJKNLException"), the handler of uncaught ones, and the growable
// text stream the reports are built in.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

// The native exception compiled try/catch blocks catch. It holds one counted copy of the
// thrown value: a QJKNLException struct for runtime errors, any value for a script's throw.
class QJKNLException {
public:
    explicit QJKNLException(const RValue& value);
    QJKNLException(const QJKNLException& other);
    QJKNLException& operator=(const QJKNLException& other);
    ~QJKNLException();

    const RValue& Value() const { return m_value; }
    // The members of a runtime-error struct ("" / -1 / 0 when the value is something else).
    const char* Message() const;
    const char* LongMessage() const;
    const char* Script() const;
    double Line() const;
    int32_t StackCount() const;
    const char* StackEntry(int32_t i) const;

    // Builds the exception struct into out: message, longMessage and script as owned strings
    // (a null text gives a string with no text), line as a number and stacktrace as an array
    // of the n stack texts, innermost first. Each texts[i] is freed (MemoryManager_Free) and
    // cleared.
    static void Build(RValue* out, const char* message, const char* long_message, const char* script, int32_t line,
                      char** texts, int32_t n);
    // Whether the value is a struct of class "QJKNLException".
    static bool IsErrorStruct(const RValue& value);

private:
    const RValue* Member(const char* name) const;
    RValue m_value;
};

// The class names of the exception struct and its shared prototype.
extern const char* const k_ExceptionClassName;
extern const char* const k_ExceptionPrototypeClassName;

// A growable report text (starts with a capacity of 102,400 bytes, empty).
class TErrStreamConsole {
public:
    TErrStreamConsole();
    virtual ~TErrStreamConsole();
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    virtual bool IsOpen() const { return true; }
    // printf-style append (each piece cut at 16,383 bytes); returns the appended text.
    virtual const char* Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_text; }
    int32_t Length() const { return m_length; }
    int32_t Capacity() const { return m_capacity; }

private:
    int32_t m_capacity;
    int32_t m_length;
    char* m_text;
};

// The game's unhandled-exception handler as the language layer keeps it: when set and it
// accepts the exception it writes the handler's result (which starts as the number 1) into
// *result and returns true. Installed by the language intrinsics.
using UnhandledExceptionHook = bool (*)(const RValue& exception, RValue* result);
void Exception_SetUnhandledHook(UnhandledExceptionHook hook);
UnhandledExceptionHook Exception_UnhandledHook();
// The language's string form of a non-error value thrown by a script (JS_ToString).
using ValueToStringHook = void (*)(const RValue& value, TErrStreamConsole& out);
void Exception_SetToStringHook(ValueToStringHook hook);
ValueToStringHook Exception_ToStringHook();
// Gives the exception prototype its members (the language layer's toString function object,
// attribute word 6); called for every new prototype.
class QJObjectBase;
using ExceptionPrototypeHook = void (*)(QJObjectBase* prototype);
void Exception_SetPrototypeHook(ExceptionPrototypeHook hook);
ExceptionPrototypeHook Exception_PrototypeHook();
// How the process ends (std::exit by default; tests and the restart loop may intercept).
using ExitProcessHook = void (*)(int code);
void Exception_SetExitHook(ExitProcessHook hook);
ExitProcessHook Exception_ExitHook();
// The exit code stored by the last uncaught exception.
int Exception_ExitCode();

// Reports an uncaught exception (or hands it to the game's handler) and ends the process.
[[noreturn]] void HandleUncaughtException(const RValue& exception);
// Builds the report HandleUncaughtException shows for a value without a handler.
void Exception_BuildReport(const RValue& exception, TErrStreamConsole& out);
