// What the dormant interpreter shares with the core: its executor context and frame records,
// returning from an interpreted frame, the search for an enclosing try handler, the fatal
// error of its instruction handlers, and the kind of a value. No code is interpreted in this
// program (every code entry is compiled), so only tests drive these.
#pragma once

#include <cstdint>

struct RValue;
class CCode;
class CInstance;
class QJObjectBase;

constexpr uint32_t k_VMFrameMarker = 0xAABBCCDDu;

// The try record in force in a frame: positions of the catch and finally code, -1 when absent.
struct VMTryRecord {
    int32_t catch_position = -1;
    int32_t finally_position = -1;
};

// One interpreted call: what the caller had, to be restored when the callee returns.
struct VMFrame {
    uint32_t marker = k_VMFrameMarker;
    VMFrame* previous = nullptr;
    int32_t caller_position = 0;
    CCode* caller_code = nullptr;  // null for the outermost frame
    const uint8_t* caller_code_bytes = nullptr;
    int32_t caller_code_size = 0;
    const void* caller_table = nullptr;
    RValue* caller_locals = nullptr;
    int32_t caller_local_count = 0;
    RValue* caller_args = nullptr;
    int32_t caller_arg_count = 0;
    CInstance* caller_self = nullptr;
    CInstance* caller_other = nullptr;
    QJObjectBase* caller_locals_object = nullptr;
    bool caller_made_locals = false;
    QJObjectBase* locals_object = nullptr;  // the callee's "Locals"
    bool made_locals = false;               // the frame created that object
    VMTryRecord* try_record = nullptr;
    RValue* args_block = nullptr;           // the frame's argument block (memory manager)
    int32_t args_count = 0;
};

// The state of one running interpreter; contexts of nested runs are chained.
struct VMContext {
    VMContext* outer = nullptr;
    VMFrame* frame = nullptr;
    int32_t position = 0;
    CCode* code = nullptr;
    const uint8_t* code_bytes = nullptr;
    int32_t code_size = 0;
    const void* table = nullptr;
    RValue* locals = nullptr;
    int32_t local_count = 0;
    RValue* args = nullptr;
    int32_t arg_count = 0;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    QJObjectBase* locals_object = nullptr;
    bool made_locals = false;
    int32_t call_depth = 0;
    bool stopped = false;  // a corrupt frame stopped the executor

    // The bytecode machine's own state (engine/bytecode): the stack block (the stack grows
    // down from base towards block), the running code buffer, the innermost call frame record
    // on the stack (null at top level), the running function's name and the debug strings'
    // owner. Other executors leave these empty.
    uint8_t* stack_block = nullptr;
    uint8_t* stack_base = nullptr;
    uint8_t* stack_top = nullptr;
    class VMBuffer* buffer = nullptr;
    uint8_t* call_frame = nullptr;
    const char* name = nullptr;
    bool locals_borrowed = false;
    bool has_result = false;  // a top-level "ret" left its value (16 bytes) at the stack top
    uint32_t instructions = 0;
    // The script stack's frames of this run, one per bytecode call (engine/bytecode).
    struct VMTraceFrames* traces = nullptr;
};

// The chain of running contexts (innermost first).
void VM_PushContext(VMContext* context);
void VM_PopContext(VMContext* context);
VMContext* VM_CurrentContext();

// Pops the current frame (see the source for the order) and answers the address just past
// the frame record; null when the frame's marker is wrong (the executor is stopped).
void* VM_ReturnFromFrame(VMContext* context);
// Whether some running context has, in its innermost frame that carries a try record, a
// catch or finally target.
bool VM_HasActiveHandler();

// The fatal error of the instruction handlers: while an error is already being handled the
// context is made to stop; otherwise the message (cut to 1,023 bytes) is shown as a fatal
// error and the process exits with -1.
void RaiseFatalError(VMContext* context, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool VM_FatalErrorRaised();
// The debugger's evaluation switch: while it is on, a fatal error shows nothing and ends
// nothing but the evaluated code (its context stops) and marks the evaluation failed.
void VM_SetEvaluating(bool on);
bool VM_Evaluating();
bool VM_EvaluationFailed();
void VM_SetEvaluationFailed(bool failed);
// How the process ends after a fatal error (std::exit by default; tests intercept).
using VMExitHook = void (*)(int code);
void VM_SetExitHook(VMExitHook hook);
VMExitHook VM_ExitHook();

// The kind word's low 24 bits.
uint32_t RValue_KindOf(const RValue* value);
