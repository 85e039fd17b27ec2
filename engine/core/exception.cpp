// The native script exception, the report stream and the uncaught-exception handler.
#include "engine/core/exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"
#include "engine/core/value_text.h"

namespace {
UnhandledExceptionHook g_unhandled_hook = nullptr;
ValueToStringHook g_to_string_hook = nullptr;
ExitProcessHook g_exit_hook = nullptr;
int g_exit_code = 0;

constexpr int32_t k_StreamStartCapacity = 102400;
constexpr int32_t k_StreamScratch = 16384;
}  // namespace

const char* const k_ExceptionClassName = "QJKNLException";
const char* const k_ExceptionPrototypeClassName = "[[QJKNLException]]";

// ---------------------------------------------------------------------------------------------
// The native exception

QJKNLException::QJKNLException(const RValue& value) {
    m_value.v64 = 0;
    value_copy_construct(&m_value, &value);
}

QJKNLException::QJKNLException(const QJKNLException& other) : QJKNLException(other.m_value) {}

QJKNLException& QJKNLException::operator=(const QJKNLException& other) {
    assign_value(&m_value, &other.m_value);
    return *this;
}

QJKNLException::~QJKNLException() { free_value(&m_value); }

const char* QJKNLException::Message() const {
    const RValue* v = Member("message");
    return v != nullptr ? RValue_GetTextOrEmpty(v) : "";
}

const char* QJKNLException::LongMessage() const {
    const RValue* v = Member("longMessage");
    return v != nullptr ? RValue_GetTextOrEmpty(v) : "";
}

const char* QJKNLException::Script() const {
    const RValue* v = Member("script");
    return v != nullptr ? RValue_GetTextOrEmpty(v) : "";
}

double QJKNLException::Line() const {
    const RValue* v = Member("line");
    return v != nullptr && v->Is(RValueKind::Number) ? v->real : -1.0;
}

int32_t QJKNLException::StackCount() const {
    const RValue* v = Member("stacktrace");
    if (v == nullptr || !v->Is(RValueKind::Array) || v->arr == nullptr) return 0;
    return v->arr->m_length;
}

const char* QJKNLException::StackEntry(int32_t i) const {
    const RValue* v = Member("stacktrace");
    if (v == nullptr || !v->Is(RValueKind::Array) || v->arr == nullptr || i < 0 || i >= v->arr->m_length) return "";
    return RValue_GetTextOrEmpty(&v->arr->m_items[i]);
}

// ---------------------------------------------------------------------------------------------
// The report stream

TErrStreamConsole::TErrStreamConsole() : m_capacity(k_StreamStartCapacity), m_length(0) {
    m_text = static_cast<char*>(MemoryManager_Alloc(static_cast<uint64_t>(m_capacity), __FILE__, __LINE__, true));
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

const char* TErrStreamConsole::Print(const char* fmt, ...) {
    char scratch[k_StreamScratch];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(scratch, sizeof scratch, fmt, args);
    va_end(args);
    if (n < 0) n = 0;
    if (n >= k_StreamScratch) n = k_StreamScratch - 1;
    if (m_length + n + 2 >= m_capacity) {
        int32_t capacity = m_capacity + n + 1024;
        void* grown = MemoryManager_Realloc(m_text, static_cast<uint64_t>(capacity), __FILE__, __LINE__);
        if (grown == nullptr) return m_text + m_length;
        m_text = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    char* start = m_text + m_length;
    std::memcpy(start, scratch, static_cast<size_t>(n));
    m_length += n;
    m_text[m_length] = '\0';
    return start;
}

// ---------------------------------------------------------------------------------------------
// Uncaught exceptions

void Exception_SetUnhandledHook(UnhandledExceptionHook hook) { g_unhandled_hook = hook; }
UnhandledExceptionHook Exception_UnhandledHook() { return g_unhandled_hook; }
void Exception_SetToStringHook(ValueToStringHook hook) { g_to_string_hook = hook; }
ValueToStringHook Exception_ToStringHook() { return g_to_string_hook; }
void Exception_SetExitHook(ExitProcessHook hook) { g_exit_hook = hook; }
ExitProcessHook Exception_ExitHook() { return g_exit_hook; }
int Exception_ExitCode() { return g_exit_code; }

void Exception_BuildReport(const RValue& exception, TErrStreamConsole& out) {
    if (QJKNLException::IsErrorStruct(exception)) {
        const std::string row(92, '#');
        QJKNLException e(exception);
        out.Print("%s\n", row.c_str());
        out.Print("%s", e.LongMessage());
        out.Print("%s\n", row.c_str());
        for (int32_t i = 0; i < e.StackCount(); ++i) out.Print("%s\n", e.StackEntry(i));
        return;
    }
    if (g_to_string_hook != nullptr) {
        g_to_string_hook(exception, out);
    } else {
        std::string text;
        RValue_AppendText(text, &exception);
        out.Print("%s", text.c_str());
    }
    out.Print("\n");
}

namespace {

// The first line of the exception's message with text on it, on stderr.
void report_one_line(const RValue& exception) {
    std::string text;
    if (QJKNLException::IsErrorStruct(exception)) {
        QJKNLException e(exception);
        text = e.Message() != nullptr ? e.Message() : "";
    } else {
        RValue_AppendText(text, &exception);
    }
    size_t start = text.find_first_not_of("\r\n\t ");
    text = start == std::string::npos ? std::string() : text.substr(start);
    text = text.substr(0, text.find_first_of("\r\n"));
    std::fprintf(stderr, "The game ended on an unhandled error: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

void HandleUncaughtException(const RValue& exception) {
    int code = 1;
    RValue result;
    value_from_real(&result, 1.0);
    result.flags = 0;
    if (g_unhandled_hook != nullptr && g_unhandled_hook(exception, &result)) {
        Error_SetIgnoreErrors(true);
        code = RValue_ToInt32(&result);
    } else {
        TErrStreamConsole report;
        Exception_BuildReport(exception, report);
        Error_Show(report.Text(), true);
        // A console that does not echo (stderr is a pipe or a file) kept the report to itself:
        // whoever started the process still gets one line saying why it ended.
        if (!MainConsole().Echo()) report_one_line(exception);
    }
    free_value(&result);
    g_exit_code = code;
    if (g_exit_hook != nullptr) g_exit_hook(code);
    std::exit(code);
}
