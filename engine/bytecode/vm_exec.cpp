// The executor: stacks, the run loop, script calls and returns, and the break handler.
#include "engine/bytecode/vm_exec.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/core/trace_frame.h"
#include "engine/script/calls.h"
#include "engine/script/code_entries.h"
#include "engine/script/script_table.h"

namespace {

VMDebugHooks g_debug;
VMPumpHooks g_pump;
bool g_bad_refs_ignored = false;

// The interpreter stack of one run: a block whose top holds the guard, then the base frame.
struct StackBlock {
    std::unique_ptr<uint8_t[]> bytes{new uint8_t[k_VMStackBytes]()};
    uint8_t* end() const { return bytes.get() + k_VMStackBytes; }
};

} // namespace

// The run's frames on the script stack, as compiled code keeps one per call: the top level's
// and one per script call the run enters, so errors, the call stack and crash reports name
// bytecode scripts as they name compiled ones. A deque keeps each frame in place while calls
// come and go; the head the run found is put back when it ends, however it ends.
struct VMTraceFrames {
    std::deque<TraceFrame> frames;
    TraceFrame* head_before = Trace_Head();
    void push(const char* name) { push_trace_frame(&frames.emplace_back(), name != nullptr ? name : "<code>", -1); }
    void pop()
    {
        if (frames.empty()) return;
        if (Trace_Head() == &frames.back()) pop_trace_frame(&frames.back());
        frames.pop_back();
    }
    ~VMTraceFrames() { *Trace_HeadSlot() = head_before; }
};

namespace {

int32_t instruction_bytes(uint32_t word) { return VM_InstructionSize(word); }

CCode* code_by_number(int32_t number)
{
    for (CCode* c = Code_ListHead(); c != nullptr; c = c->m_next)
        if (c->m_number == number) return c;
    return nullptr;
}

void free_locals(QJObjectBase* locals)
{
    if (locals == nullptr) return;
    if (GC().on) GC_ForgetObject(locals);
    QJObjectBase::FreeObject(locals);
}

void release_values(RValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        free_value(&values[i]);
        value_from_undefined(&values[i]);
    }
}

// The loop: fetch, step past the word and its operand, dispatch on the live word (so planted
// break words are seen), and end the run on a stack that left its block.
void run(VMContext* c)
{
    uint8_t* sp = c->stack_top;
    while (!c->stopped && c->position >= 0 && c->position + 4 <= c->code_size) {
        const int32_t offset = c->position;
        // A pending step that ends here holds the game before the instruction runs; the word
        // is read afterwards, as the debugger may have planted or removed breakpoints.
        if (g_debug.step != nullptr && g_debug.step(c, offset) && g_debug.hold != nullptr) {
            c->stack_top = sp;
            g_debug.hold(c, offset);
            if (c->stopped) break;
        }
        const uint8_t* at = c->code_bytes + c->position;
        const uint32_t word = vm::read<uint32_t>(at);
        c->position += instruction_bytes(word);
        if (c->position > c->code_size) {
            RaiseFatalError(c, "Bytecode instruction at 0x%08x of %s passes the end of its code", uint32_t(offset),
                            c->name ? c->name : "<code>");
            break;
        }
        sp = VMOpTable[VM_Opcode(word) & 0x1F](word, sp, at + 4, c);
        if (sp > c->stack_base) {
            RaiseFatalError(c, "Bytecode stack underflow at 0x%08x of %s", uint32_t(offset), c->name ? c->name : "<code>");
            sp = c->stack_base;
            break;
        }
        if (sp - c->stack_block < 4096) {
            RaiseFatalError(c, "Bytecode stack overflow at 0x%08x of %s", uint32_t(offset), c->name ? c->name : "<code>");
            break;
        }
        if (++c->instructions % 20000 == 0 && g_debug.long_run != nullptr) g_debug.long_run();
    }
    c->stack_top = sp;
}

// Closes the profiler section a script call opened.
void close_section(VMCallFrame* frame)
{
    if (frame->profiled != 0 && Code_ProfileHooks().leave != nullptr) Code_ProfileHooks().leave();
    frame->profiled = 0;
}

// Unwinds what the run left: open script calls (their locals and arguments) and the context.
struct RunGuard {
    VMContext* c;
    ~RunGuard()
    {
        while (c->call_frame != nullptr) {
            auto* frame = reinterpret_cast<VMCallFrame*>(c->call_frame);
            if (frame->buffer == nullptr) break;
            close_section(frame);
            if (!c->locals_borrowed) free_locals(c->locals_object);
            release_values(c->args, c->arg_count);
            c->locals_object = frame->locals;
            c->locals_borrowed = frame->locals_borrowed != 0;
            c->args = frame->arg_base >= 0 ? reinterpret_cast<RValue*>(c->stack_block + k_VMStackBytes - frame->arg_base) : nullptr;
            c->arg_count = frame->arg_count;
            c->call_frame = frame->link >= 0 ? c->stack_block + k_VMStackBytes - frame->link : nullptr;
        }
        VM_PopContext(c);
    }
};

void execute(VMContext& c, RValue* result, StackBlock& stack)
{
    c.stack_block = stack.bytes.get();
    c.stack_base = stack.end() - k_VMStackGuard - int32_t(sizeof(VMCallFrame));
    // The executor's base frame: a frame without a code buffer ends every walk of the frames.
    auto* base = reinterpret_cast<VMCallFrame*>(c.stack_base);
    std::memset(base, 0, sizeof *base);
    base->marker = k_VMFrameMarker;
    base->link = -1;
    base->arg_base = -1;
    c.call_frame = c.stack_base;
    c.stack_top = c.stack_base;
    VMTraceFrames traces;
    traces.push(c.name);
    c.traces = &traces;
    VM_PushContext(&c);
    RunGuard guard{&c};
    run(&c);
    if (result != nullptr) {
        free_value(result);
        if (c.has_result && c.stack_top + 16 <= c.stack_base) {
            std::memcpy(result, c.stack_top, 16);
            c.stack_top += 16;
        } else {
            value_from_undefined(result);
        }
    }
    // Values the code left behind are released.
    if (c.has_result == false || result == nullptr) {
        // Items without types cannot be released one by one; a well-formed run leaves none.
    }
}

} // namespace

VMDebugHooks& VM_DebugHooks() { return g_debug; }
VMPumpHooks& VM_PumpHooks() { return g_pump; }
bool VM_BadRefsIgnored() { return g_bad_refs_ignored; }
void VM_SetBadRefsIgnored(bool on) { g_bad_refs_ignored = on; }

RefString* vm::new_string(const char* text)
{
    RValue v;
    RValue_InitString(&v, text != nullptr ? text : "");
    return v.str;
}

RefString* vm::new_string(const char* text, size_t length)
{
    return new_string(std::string(text != nullptr ? text : "", text != nullptr ? length : 0).c_str());
}

void vm::release_string(RefString* s)
{
    if (s != nullptr) string_ref_release(s);
}

void VM_StackItemToRValue(uint32_t type, uint8_t** sp, RValue* out)
{
    uint8_t* p = *sp;
    out->flags = 0;
    switch (type & 0xF) {
    case k_VMDouble: value_from_real(out, vm::read<double>(p)); *sp += 8; break;
    case k_VMFloat: value_from_real(out, double(vm::read<float>(p))); *sp += 4; break;
    case k_VMInt32: value_from_real(out, double(vm::read<int32_t>(p))); *sp += 4; break;
    case k_VMInt64: value_from_real(out, double(vm::read<int64_t>(p))); *sp += 8; break;
    case k_VMBool: value_from_bool(out, vm::read<int32_t>(p) != 0); *sp += 4; break;
    case k_VMVariable: std::memcpy(out, p, 16); *sp += 16; break;
    case k_VMString: {
        RefString* s = vm::read<RefString*>(p);
        if (s == nullptr) s = vm::new_string("");
        out->str = s;
        out->kind = uint32_t(RValueKind::String);
        *sp += 8;
        break;
    }
    case k_VMUnsetMark: value_from_undefined(out); break;
    default: value_init_unset(out); break;
    }
}

void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args,
                    QJObjectBase* locals)
{
    if (code == nullptr || code->m_buffer == nullptr) return;
    std::string why;
    if (!code->m_buffer->Prepare(&why)) {
        RaiseFatalError(nullptr, "Bytecode of %s refused: %s", code->m_name ? code->m_name : "<code>", why.c_str());
        return;
    }
    StackBlock stack;
    VMContext c;
    c.self = self;
    c.other = other;
    c.code = code;
    c.buffer = code->m_buffer;
    c.code_bytes = code->m_buffer->m_code;
    c.code_size = code->m_buffer->m_size;
    c.position = code->m_start_offset;
    c.name = code->m_name;
    // The arguments live in a block of the run's own, counted copies of the caller's.
    std::vector<RValue> own(size_t(argc > 0 ? argc : 0));
    for (int32_t i = 0; i < argc; ++i) value_copy_construct(&own[size_t(i)], &args[i]);
    c.args = own.empty() ? nullptr : own.data();
    c.arg_count = argc;
    c.locals_object = locals != nullptr ? locals : CreateLocalsObject(0);
    c.locals_borrowed = locals != nullptr;
    struct Cleanup {
        VMContext& c;
        std::vector<RValue>& own;
        ~Cleanup()
        {
            for (RValue& v : own) free_value(&v);
            if (!c.locals_borrowed) free_locals(c.locals_object);
        }
    } cleanup{c, own};
    execute(c, result, stack);
}

void VM_ExecuteBuffer(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                      QJObjectBase* locals)
{
    std::string why;
    if (buffer == nullptr || !buffer->Prepare(&why)) {
        RaiseFatalError(nullptr, "Bytecode of %s refused: %s", name ? name : "<code>", why.c_str());
        return;
    }
    StackBlock stack;
    VMContext c;
    c.self = self;
    c.other = other;
    c.buffer = buffer;
    c.code_bytes = buffer->m_code;
    c.code_size = buffer->m_size;
    c.name = name;
    c.locals_object = locals != nullptr ? locals : CreateLocalsObject(0);
    c.locals_borrowed = locals != nullptr;
    struct Cleanup {
        VMContext& c;
        ~Cleanup()
        {
            if (!c.locals_borrowed) free_locals(c.locals_object);
        }
    } cleanup{c};
    execute(c, result, stack);
}

uint8_t* VM_EnterScript(int32_t script_index, int32_t argc, uint8_t* sp, VMContext* context, QJObjectBase* locals)
{
    CScript* script = Script_AtIndex(script_index);
    if (script == nullptr) {
        RaiseFatalError(context, "call to non-existent script\n");
        return sp;
    }
    CCode* code = code_by_number(script->m_codeIndex & 0x7FFFFFFF);
    auto* args = reinterpret_cast<RValue*>(sp);
    if (code == nullptr || code->m_buffer == nullptr) {
        // A compiled script: called natively, its result placed as a built-in's is.
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        std::vector<RValue*> pointers;
        for (int32_t i = 0; i < argc; ++i) pointers.push_back(&args[i]);
        if (script->m_compiledFunction != nullptr)
            script->m_compiledFunction(context->self, context->other, result, argc, pointers.empty() ? nullptr : pointers.data());
        if (locals != nullptr) free_locals(locals);
        release_values(args, argc);
        uint8_t* slot = argc > 0 ? sp + 16 * (argc - 1) : sp - 16;
        std::memcpy(slot, &result, 16);
        return slot;
    }
    std::string why;
    if (!code->m_buffer->Prepare(&why)) {
        RaiseFatalError(context, "Bytecode of %s refused: %s", code->m_name ? code->m_name : "<code>", why.c_str());
        return sp;
    }
    uint8_t* end = context->stack_block + k_VMStackBytes;
    if (sp - context->stack_block < int32_t(sizeof(VMCallFrame)) + 4096) {
        RaiseFatalError(context, "Bytecode stack overflow calling %s", code->m_name ? code->m_name : "<script>");
        return sp;
    }
    auto* frame = reinterpret_cast<VMCallFrame*>(sp - sizeof(VMCallFrame));
    std::memset(frame, 0, sizeof *frame);
    frame->marker = k_VMFrameMarker;
    frame->pc = context->position;
    frame->arg_count = context->arg_count;
    frame->link = context->call_frame != nullptr ? int32_t(end - context->call_frame) : -1;
    frame->locals_borrowed = context->locals_borrowed ? 1 : 0;
    frame->arg_base = context->args != nullptr && reinterpret_cast<uint8_t*>(context->args) >= context->stack_block &&
                              reinterpret_cast<uint8_t*>(context->args) < end
                          ? int32_t(end - reinterpret_cast<uint8_t*>(context->args))
                          : -1;
    frame->self = context->self;
    frame->other = context->other;
    frame->code = context->code;
    frame->buffer = context->buffer;
    frame->source = context->code != nullptr ? context->code->m_source : nullptr;
    frame->name = context->name;
    frame->locals = context->locals_object;
    // Arguments outside the stack (the run's own block) are kept through aux.
    frame->aux = frame->arg_base < 0 ? context->args : nullptr;
    context->code = code;
    context->buffer = code->m_buffer;
    context->code_bytes = code->m_buffer->m_code;
    context->code_size = code->m_buffer->m_size;
    context->position = code->m_start_offset;
    context->name = code->m_name;
    context->args = args;
    context->arg_count = argc;
    context->locals_object = locals != nullptr ? locals : CreateLocalsObject(0);
    context->locals_borrowed = false;
    context->call_frame = reinterpret_cast<uint8_t*>(frame);
    ++context->call_depth;
    if (context->traces != nullptr) context->traces->push(code->m_name);
    // The call is the script's profiler section until its "ret" or "exit".
    const CodeProfileHooks& profile = Code_ProfileHooks();
    frame->profiled = profile.enter != nullptr && profile.enter(1, code->m_number) ? 1 : 0;
    return reinterpret_cast<uint8_t*>(frame);
}

namespace {

// Pops the innermost script call and leaves value (taken over) in the caller's result slot.
uint8_t* leave_with(VMContext* c, RValue* value)
{
    auto* frame = reinterpret_cast<VMCallFrame*>(c->call_frame);
    if (frame == nullptr || frame->marker != k_VMFrameMarker) {
        free_value(value);
        RaiseFatalError(c, "Bytecode call frame is corrupt in %s", c->name ? c->name : "<code>");
        c->stopped = true;
        return c->stack_top;
    }
    uint8_t* end = c->stack_block + k_VMStackBytes;
    const int32_t callee_args = c->arg_count;
    if (c->traces != nullptr) c->traces->pop();
    close_section(frame);
    if (!c->locals_borrowed) free_locals(c->locals_object);
    release_values(c->args, c->arg_count);
    --c->call_depth;
    c->self = frame->self;
    c->other = frame->other;
    c->code = frame->code;
    c->buffer = frame->buffer;
    c->code_bytes = frame->buffer->m_code;
    c->code_size = frame->buffer->m_size;
    c->position = frame->pc;
    c->name = frame->name;
    c->locals_object = frame->locals;
    c->locals_borrowed = frame->locals_borrowed != 0;
    c->arg_count = frame->arg_count;
    c->args = frame->arg_base >= 0 ? reinterpret_cast<RValue*>(end - frame->arg_base) : static_cast<RValue*>(frame->aux);
    c->call_frame = frame->link >= 0 ? end - frame->link : nullptr;
    uint8_t* slot = reinterpret_cast<uint8_t*>(frame) + 104 + 16 * callee_args;
    std::memcpy(slot, value, 16);
    return slot;
}

} // namespace

uint8_t* VM_LeaveScript(VMContext* context, uint8_t*)
{
    RValue undefined;
    value_from_undefined(&undefined);
    undefined.flags = 0;
    return leave_with(context, &undefined);
}

// ---- "ret" and "exit" ----

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    RValue value;
    const uint32_t type = (word >> 16) & 0xFF;
    if (type == k_VMSmall) {
        value_from_undefined(&value);
        value.flags = 0;
    } else {
        VM_StackItemToRValue(type, &sp, &value);
        if (value.Kind() == RValueKind::Unset) value_from_undefined(&value);
    }
    if (c->call_depth <= 0) {
        // Top level: the run ends and the value stays for the executor.
        sp -= 16;
        std::memcpy(sp, &value, 16);
        c->has_result = true;
        c->position = c->code_size;
        return sp;
    }
    return leave_with(c, &value);
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMContext* c)
{
    if (c->call_depth <= 0) {
        c->position = c->code_size;
        return sp;
    }
    return VM_LeaveScript(c, sp);
}

// ---- opcode 0xFF ----

uint8_t* VM_Break(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const int32_t sub = VM_Immediate(word);
    if (sub <= -1 && sub >= -11) return VM_SubOperation(sub, sp, c);
    // A breakpoint word: the debugger holds the game, then the instruction it replaced runs.
    uint8_t* address = const_cast<uint8_t*>(operand) - 4;
    uint32_t saved = 0;
    if (g_debug.breakpoint != nullptr && g_debug.breakpoint(c, address, &saved)) {
        if (saved == k_VMBreakWord || VM_Opcode(saved) == vmop::brk) return sp;
        const int32_t offset = int32_t(address - c->code_bytes);
        c->position = offset + instruction_bytes(saved);
        if (c->position > c->code_size) {
            RaiseFatalError(c, "Bytecode instruction at 0x%08x passes the end of its code", uint32_t(offset));
            return sp;
        }
        uint8_t* next = VMOpTable[VM_Opcode(saved) & 0x1F](saved, sp, address + 4, c);
        if (g_debug.replant != nullptr) g_debug.replant();
        return next;
    }
    if (g_debug.breakpoint != nullptr) {
        // A break word no breakpoint owns stops all the same (nothing was replaced).
        if (g_debug.hold != nullptr) g_debug.hold(c, int32_t(address - c->code_bytes));
        return sp;
    }
    RaiseFatalError(c, "Unhandled break instruction %08x", word);
    return sp;
}
