// The bytecode executor: running a code entry's bytecode on the interpreter stack, entering and
// leaving script calls, and what handlers share (stack items as values, the break handler).
#pragma once

#include <cstdint>

#include "engine/bytecode/vm_buffer.h"
#include "engine/script/interp_frame.h"

struct RValue;
struct RefString;
class CCode;
class CInstance;
class QJObjectBase;

// The record of one script call, written on the stack directly below the callee's arguments.
// Offsets are fixed (see the static_asserts): the return slot of a call without arguments
// lies at 104 and the arguments begin at 120.
struct VMCallFrame {
    uint32_t marker;           // 0: k_VMFrameMarker
    int32_t pc;                // 4: the caller's program counter
    int32_t extra;             // 8
    int32_t arg_count;         // 12: the caller's argument count
    int32_t link;              // 16: the caller's frame as a distance from the stack's end, -1 none
    int32_t locals_borrowed;   // 20
    int32_t arg_base;          // 24: the caller's arguments as a distance from the stack's end, -1 none
    int32_t profiled;          // 28: 1 when the call opened a profiler section
    CInstance* self;           // 32
    CInstance* other;          // 40
    CCode* code;               // 48
    VMBuffer* buffer;          // 56: null in the executor's own base frame
    VMBuffer* line_map;        // 64
    const char* source;        // 72
    const char* name;          // 80
    void* aux;                 // 88
    QJObjectBase* locals;      // 96
    uint8_t return_slot[8];    // 104
    void* static_link;         // 112
};
static_assert(sizeof(VMCallFrame) == 120, "a call frame is 120 bytes");

// The size of a context's stack block. The stack does not move while code runs, so records on
// it may point into it; running past its bottom ends the run with a fatal error.
constexpr int32_t k_VMStackBytes = 256 * 1024;
// Bytes kept free below the stack top of a run: a handler that pops more than the run pushed
// reads zeros there, and the executor ends the run before anything else happens.
constexpr int32_t k_VMStackGuard = 64;

// Runs a code entry's bytecode (from the entry's start offset) with self, other and argc
// arguments; result receives the value "ret" leaves, else undefined. Locals: the given struct
// (borrowed) or a new one owned by the run.
void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args,
                    QJObjectBase* locals = nullptr);
// Runs a buffer that belongs to no code entry (the debugger's evaluations).
void VM_ExecuteBuffer(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                      QJObjectBase* locals);

// Enters a script's bytecode: n arguments lie at the stack top (the first argument lowest);
// the frame is written below them and the context switches to the script. Answers the new
// stack top. A script without bytecode is called natively and its result left on the stack.
uint8_t* VM_EnterScript(int32_t script_index, int32_t argc, uint8_t* sp, VMContext* context, QJObjectBase* locals);
// Leaves the innermost script call without a value (used by "exit"); answers where the caller's
// result slot lies.
uint8_t* VM_LeaveScript(VMContext* context, uint8_t* sp);

// Turns the stack item of a data type at *sp into a value (strings take over the item's
// reference; an int32, int64 or float becomes a number) and steps past it. Types 7 and above
// leave the value unset (9: undefined) and step over nothing.
void VM_StackItemToRValue(uint32_t type, uint8_t** sp, RValue* out);

// The sub-operations -1 to -11 of opcode 0xFF (their stack forms are listed in vm_sub_ops.cpp).
uint8_t* VM_SubOperation(int32_t sub, uint8_t* sp, VMContext* context);

// The per-variable flags and the shared switches of the handlers.
bool VM_BadRefsIgnored();
void VM_SetBadRefsIgnored(bool on);

// What the debugger link does when the machine meets a break word or runs long; null entries
// make a break word stop nothing.
struct VMDebugHooks {
    // A break word at address was reached: true when it was a planted breakpoint, whose saved
    // word is given back in saved (the hook has held the game as the debugger asked).
    bool (*breakpoint)(VMContext* context, uint8_t* address, uint32_t* saved) = nullptr;
    // Plants the breakpoints again after the replaced instruction ran.
    void (*replant)() = nullptr;
    // Called every 20,000 instructions so a long run keeps the link served.
    void (*long_run)() = nullptr;
    // Called before each instruction: true when a pending step ends at the instruction at
    // offset (the step is then over); the machine then holds there through hold.
    bool (*step)(VMContext* context, int32_t offset) = nullptr;
    // Holds the game at the instruction at offset (a step ended there).
    void (*hold)(VMContext* context, int32_t offset) = nullptr;
    // Evaluates a piece of debugger code (watches, breakpoint conditions): false when it
    // failed; result receives the value.
    bool (*evaluate)(const char* name, VMBuffer* buffer, RValue* result) = nullptr;
};
VMDebugHooks& VM_DebugHooks();

// The instruction counter of the message pump (every 4096th branch pumps messages).
struct VMPumpHooks {
    void (*process_messages)() = nullptr;
};
VMPumpHooks& VM_PumpHooks();
uint32_t VM_BranchCount();

// Stack helpers shared by the handler files.
namespace vm {
template <class T>
inline T read(const uint8_t* p)
{
    T v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void write(uint8_t* p, T v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
inline RValue* value_at(uint8_t* p) { return reinterpret_cast<RValue*>(p); }
// A new string record holding a copy of text (count 1); null text gives an empty text.
RefString* new_string(const char* text);
RefString* new_string(const char* text, size_t length);
void release_string(RefString* s);
// The running program counter as the handlers see it after it moved past the instruction.
inline void jump(VMContext* context, int32_t target) { context->position = target; }
// Whether the run was stopped by a fatal error that returned.
inline bool stopped(const VMContext* context) { return context->position >= context->code_size; }
} // namespace vm
