// The trace-frame list and the call stack it gives to scripts.
#include "engine/core/trace.h"

#include <pthread.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"

TraceFrame* g_TraceHead = nullptr;

namespace {
// The lowest address the native stack may reach before a call counts as too deep: the thread's
// stack end plus room for raising the error (formatting it, building the exception, unwinding),
// which sanitizer builds need more of.
constexpr size_t k_stack_reserve = 512 * 1024;

uintptr_t stack_floor() {
    thread_local uintptr_t floor = 0;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* low = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > 2 * k_stack_reserve)
                floor = reinterpret_cast<uintptr_t>(low) + k_stack_reserve;
            pthread_attr_destroy(&attr);
        }
    }
    return floor;
}
}  // namespace

bool Trace_NativeStackLow() {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t floor = stack_floor();
    return floor != 0 && here < floor;
}

void Trace_RaiseStackOverflow(const char* name) {
    RaiseError("Stack overflow detected - %s", name != nullptr ? name : "<script>");
}

void Trace_CheckDeepFrame(const TraceFrame* frame) {
    if (frame->depth > k_TraceMaxDepth || Trace_NativeStackLow()) Trace_RaiseStackOverflow(frame->name);
}

int32_t Trace_Depth() {
    int32_t depth = 0;
    for (TraceFrame* f = Trace_Head(); f != nullptr; f = f->previous) ++depth;
    return depth;
}

void Trace_GetCallstack(RValue* out, int32_t max) {
    int32_t depth = Trace_Depth();
    int32_t count = depth < max ? depth : max;
    if (count < 0) count = 0;
    RefArray* array = RefArray_Create();
    RefArray_EnsureLength(array, count + 1);
    TraceFrame* frame = Trace_Head();
    for (int32_t i = 0; i < count && frame != nullptr; ++i, frame = frame->previous) {
        std::string text = frame->name != nullptr ? frame->name : "";
        if (frame->line >= 0) {
            char digits[16];
            auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(frame->line) + 1);
            text += ':';
            text.append(digits, r.ptr);
        }
        RValue_InitString(&array->m_items[i], text.c_str());
    }
    free_value(out);
    out->arr = array;
    out->flags = 0;
    out->kind = static_cast<uint32_t>(RValueKind::Array);
}

void debug_get_callstack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int32_t max = argc > 0 ? QJGI32(args, 0) : 100;
    Trace_GetCallstack(&result, max);
}
