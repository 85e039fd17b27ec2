// Frame support of the dormant interpreter: frame return, handler search and fatal errors.
#include "engine/script/interp_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"

namespace {

VMContext* g_contexts = nullptr;
bool g_fatal_raised = false;
VMExitHook g_exit_hook = nullptr;
bool g_evaluating = false;
bool g_evaluation_failed = false;

constexpr int k_fatal_buffer = 1024;

} // namespace

void VM_PushContext(VMContext* context)
{
    context->outer = g_contexts;
    g_contexts = context;
}

void VM_PopContext(VMContext* context)
{
    if (g_contexts == context) g_contexts = context->outer;
}

VMContext* VM_CurrentContext() { return g_contexts; }

void* VM_ReturnFromFrame(VMContext* context)
{
    VMFrame* frame = context->frame;
    if (frame == nullptr || frame->marker != k_VMFrameMarker) {
        // A frame record that is not one is corruption: stop the executor where it stands.
        DebugConsole().Output("interpreted frame record is corrupt\n");
        context->stopped = true;
        context->position = context->code_size;
        context->call_depth = 0;
        return nullptr;
    }
    --context->call_depth;
    void* past = frame + 1;
    if (frame->caller_code == nullptr) return past;

    // The callee's locals go first, while its window is still the current one.
    for (int32_t i = 0; i < context->local_count; ++i) value_assign_undefined(&context->locals[i]);
    if (frame->made_locals && frame->locals_object != nullptr) {
        if (GC().on) GC_ForgetObject(frame->locals_object);
        QJObjectBase::FreeObject(frame->locals_object);
    }
    if (frame->args_block != nullptr) {
        for (int32_t i = 0; i < frame->args_count; ++i) free_value(&frame->args_block[i]);
        FreeMemory(frame->args_block);
        frame->args_block = nullptr;
    }
    context->locals = frame->caller_locals;
    context->local_count = frame->caller_local_count;
    context->args = frame->caller_args;
    context->arg_count = frame->caller_arg_count;
    context->self = frame->caller_self;
    context->other = frame->caller_other;
    context->position = frame->caller_position;
    context->code = frame->caller_code;
    context->code_bytes = frame->caller_code_bytes;
    context->code_size = frame->caller_code_size;
    context->table = frame->caller_table;
    context->locals_object = frame->caller_locals_object;
    context->made_locals = frame->caller_made_locals;
    context->frame = frame->previous;
    return past;
}

bool VM_HasActiveHandler()
{
    for (VMContext* c = g_contexts; c != nullptr; c = c->outer) {
        for (VMFrame* f = c->frame; f != nullptr; f = f->previous) {
            if (f->try_record == nullptr) continue;
            if (f->try_record->catch_position >= 0 || f->try_record->finally_position >= 0) return true;
            break;
        }
    }
    return false;
}

void RaiseFatalError(VMContext* context, const char* fmt, ...)
{
    if (g_evaluating) {
        g_evaluation_failed = true;
        char text[k_fatal_buffer];
        va_list list;
        va_start(list, fmt);
        std::vsnprintf(text, sizeof text, fmt, list);
        va_end(list);
        DebugConsole().Output("Evaluation failed: %s\n", text);
        if (context == nullptr) context = g_contexts;
        if (context != nullptr) {
            context->stopped = true;
            context->position = context->code_size;
        }
        return;
    }
    g_fatal_raised = true;
    if (Error_AbortInProgress()) {
        if (context != nullptr) {
            context->position = context->code_size;
            context->call_depth = 0;
        }
        return;
    }
    char message[k_fatal_buffer];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    Error_Raise(message, true, true);
    if (g_exit_hook != nullptr) {
        g_exit_hook(-1);
        return;
    }
    std::exit(-1);
}

bool VM_FatalErrorRaised() { return g_fatal_raised; }
void VM_SetEvaluating(bool on) { g_evaluating = on; }
bool VM_Evaluating() { return g_evaluating; }
bool VM_EvaluationFailed() { return g_evaluation_failed; }
void VM_SetEvaluationFailed(bool failed) { g_evaluation_failed = failed; }
void VM_SetExitHook(VMExitHook hook) { g_exit_hook = hook; }
VMExitHook VM_ExitHook() { return g_exit_hook; }

uint32_t RValue_KindOf(const RValue* value) { return value->kind & k_RValueKindMask; }
