// Comparisons ("set"), calls, branches and with-blocks, and the handler table.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/number.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "engine/script/code_entries.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"
#include "engine/script/script_table.h"
#include "engine/script/with_iterator.h"

namespace {

uint32_t g_branches = 0;

// The effective type of a "set" operand.
enum class Cmp { Number, String, Int32, Int64, Raw, Undefined, Float, Bool };

struct Operand {
    Cmp kind = Cmp::Undefined;
    double d = 0;
    int64_t i = 0;
    const char* text = nullptr;
    bool array = false;
};

// Reads one "set" operand at *sp by its data type and steps past it; false when malformed.
bool read_operand(uint32_t type, uint8_t** sp, Operand* o, RValue* owned)
{
    uint8_t* p = *sp;
    value_init_unset(owned);
    switch (type) {
    case k_VMDouble: o->kind = Cmp::Number; o->d = vm::read<double>(p); *sp += 8; return true;
    case k_VMFloat: o->kind = Cmp::Float; o->d = vm::read<float>(p); *sp += 4; return true;
    case k_VMInt32: o->kind = Cmp::Int32; o->i = vm::read<int32_t>(p); *sp += 4; return true;
    case k_VMInt64: o->kind = Cmp::Int64; o->i = vm::read<int64_t>(p); *sp += 8; return true;
    case k_VMBool: o->kind = Cmp::Bool; o->d = vm::read<int32_t>(p) != 0 ? 1.0 : 0.0; *sp += 4; return true;
    case k_VMString: {
        VM_StackItemToRValue(k_VMString, sp, owned);
        o->kind = Cmp::String;
        o->text = owned->str != nullptr ? owned->str->m_text : nullptr;
        return true;
    }
    case k_VMVariable: {
        std::memcpy(owned, p, 16);
        *sp += 16;
        switch (owned->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: o->kind = Cmp::Number; o->d = owned->real; return true;
        case RValueKind::String: o->kind = Cmp::String; o->text = owned->str ? owned->str->m_text : nullptr; return true;
        case RValueKind::Int32: o->kind = Cmp::Int32; o->i = owned->v32; return true;
        case RValueKind::Ref: o->kind = Cmp::Int32; o->i = int32_t(owned->v64); return true;
        case RValueKind::Int64: o->kind = Cmp::Int64; o->i = owned->v64; return true;
        case RValueKind::Array: o->array = true; [[fallthrough]];
        case RValueKind::Ptr:
        case RValueKind::Object: o->kind = Cmp::Raw; o->i = owned->v64; return true;
        case RValueKind::Undefined: o->kind = Cmp::Undefined; return true;
        default: return false;
        }
    }
    default: return false;
    }
}

bool numeric(Cmp k) { return k == Cmp::Number || k == Cmp::Int32 || k == Cmp::Int64 || k == Cmp::Bool; }
bool integral(Cmp k) { return k == Cmp::Int32 || k == Cmp::Int64; }

bool by_sign(int32_t kind, int s)
{
    switch (kind) {
    case 1: return s < 0;
    case 2: return s <= 0;
    case 3: return s == 0;
    case 4: return s != 0;
    case 5: return s >= 0;
    case 6: return s > 0;
    default: return false;
    }
}

bool by_difference(int32_t kind, double d)
{
    const double e = MathEpsilon;
    switch (kind) {
    case 1: return d < -e;
    case 2: return d <= e;
    case 3: return d >= -e && d <= e;
    case 4: return d < -e || d > e;
    case 5: return d >= -e;
    case 6: return d > e;
    default: return false;
    }
}

// Converts a string operand for a comparison with a number of effective type other.
bool convert_string(Operand* s, Cmp other, int32_t kind)
{
    bool failed = false;
    const char* text = s->text != nullptr ? s->text : "";
    const bool report = kind != 3 && kind != 4;
    if (integral(other)) {
        s->i = StringToInt64(text, report, &failed);
        s->kind = Cmp::Int64;
    } else if (other == Cmp::Bool) {
        s->d = StringToBool(text, report, &failed) ? 1.0 : 0.0;
        s->kind = Cmp::Number;
    } else {
        if (!ParseNumberString(text, &s->d)) {
            failed = true;
            if (report) RaiseError("unable to convert string \"%s\" to float", text);
        }
        s->kind = Cmp::Number;
    }
    return !failed;
}

bool typed_compare(int32_t kind, Operand l, Operand r, VMContext* c, bool* fatal)
{
    *fatal = false;
    if ((r.array && !(l.array || l.kind == Cmp::Undefined) && kind != 3 && kind != 4) ||
        (l.array && !(r.array || r.kind == Cmp::Undefined) && kind != 3 && kind != 4)) {
        RaiseFatalError(c, "illegal array use");
        *fatal = true;
        return false;
    }
    const bool ls = l.kind == Cmp::String, rs = r.kind == Cmp::String;
    if (ls != rs && (numeric(l.kind) || numeric(r.kind) || l.kind == Cmp::Float || r.kind == Cmp::Float)) {
        Operand& s = ls ? l : r;
        const Cmp other = ls ? r.kind : l.kind;
        if (!convert_string(&s, other == Cmp::Float ? Cmp::Number : other, kind)) return kind == 4;
        if (l.kind == Cmp::Float) l.kind = Cmp::Number;
        if (r.kind == Cmp::Float) r.kind = Cmp::Number;
    }
    if (numeric(l.kind) && numeric(r.kind)) {
        if (integral(l.kind) && integral(r.kind)) {
            const int64_t a = l.i, b = r.i;
            return by_sign(kind, a < b ? -1 : a > b ? 1 : 0);
        }
        const double a = integral(l.kind) ? double(l.i) : l.d;
        const double b = integral(r.kind) ? double(r.i) : r.d;
        double d = a - b;
        if (std::isnan(d)) {
            const bool both_doubles = l.kind == Cmp::Number && r.kind == Cmp::Number;
            if (both_doubles && std::isinf(a) && std::isinf(b)) d = 0;
            else if ((both_doubles && std::isnan(a) && std::isnan(b)) || l.kind == Cmp::Bool || r.kind == Cmp::Bool)
                d = 2 * MathEpsilon;
            else return false;
        }
        return by_difference(kind, d);
    }
    if (ls && rs) {
        const auto* a = reinterpret_cast<const unsigned char*>(l.text != nullptr ? l.text : "");
        const auto* b = reinterpret_cast<const unsigned char*>(r.text != nullptr ? r.text : "");
        const int s = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
        return by_sign(kind, s < 0 ? -1 : s > 0 ? 1 : 0);
    }
    if (l.kind == Cmp::Raw && r.kind == Cmp::Raw) return by_sign(kind, l.i < r.i ? -1 : l.i > r.i ? 1 : 0);
    if (l.kind == Cmp::Undefined && r.kind == Cmp::Undefined) return kind == 2 || kind == 3 || kind == 5;
    return kind == 4;
}

uint8_t* push_int(uint8_t* sp, int32_t v)
{
    sp -= 4;
    vm::write<int32_t>(sp, v);
    return sp;
}

} // namespace

uint32_t VM_BranchCount() { return g_branches; }

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const int32_t kind = int32_t((word >> 8) & 0xF);
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (kind >= 1 && kind <= 6) {
        Operand l, r;
        RValue rown, lown;
        if (!read_operand(t1, &sp, &r, &rown)) {
            RaiseFatalError(c, "DoSet :1: Malformed variable");
            return sp;
        }
        if (!read_operand(t2, &sp, &l, &lown)) {
            free_value(&rown);
            RaiseFatalError(c, "DoSet :2: Malformed variable");
            return sp;
        }
        bool fatal = false;
        const bool result = typed_compare(kind, l, r, c, &fatal);
        free_value(&rown);
        free_value(&lown);
        return push_int(sp, result ? 1 : 0);
    }
    RValue right, left;
    VM_StackItemToRValue(t1, &sp, &right);
    VM_StackItemToRValue(t2, &sp, &left);
    struct Release {
        RValue* a;
        RValue* b;
        ~Release()
        {
            free_value(a);
            free_value(b);
        }
    } release{&left, &right};
    const bool lu = left.Kind() == RValueKind::Unset, ru = right.Kind() == RValueKind::Unset;
    RValue out;
    value_init_unset(&out);
    switch (kind) {
    case 7: case 8: case 9: case 10: {
        if (lu || ru) JS_ThrowReferenceError("could not find lhs variable on assignment");
        const bool swap = kind == 8 || kind == 9;
        if (JS_LessThan(&out, swap ? &right : &left, swap ? &left : &right, !swap) != 0) return sp;
        if (out.Kind() == RValueKind::Undefined) return push_int(sp, 0);
        const bool less = JS_ToBoolean(&out);
        return push_int(sp, (kind == 7 || kind == 8) ? less : !less);
    }
    case 12: case 13: {
        if (lu) JS_ThrowReferenceError("could not find variable before comparison");
        if (ru) JS_ThrowReferenceError("could not find variable after comparison");
        if (JS_AbstractEquals(&out, &left, &right) != 0) return sp;
        const bool equal = JS_ToBoolean(&out);
        return push_int(sp, kind == 12 ? equal : !equal);
    }
    case 14: case 15: {
        if (lu) JS_ThrowReferenceError("could not find variable before '==='/'!=='");
        if (ru) JS_ThrowReferenceError("could not find variable after '==='/'!=='");
        const bool equal = JS_StrictEquals(&left, &right);
        return push_int(sp, kind == 14 ? equal : !equal);
    }
    case 11: {
        if (lu) JS_ThrowReferenceError("could not find variable before 'in'");
        if (ru) JS_ThrowReferenceError("could not find variable after 'in'");
        if (!right.Is(RValueKind::Object) || right.obj == nullptr) {
            RaiseError("right-hand side of in operator must be an object");
            return sp;
        }
        RValue text;
        value_init_unset(&text);
        if (JS_ToString(&text, &left) != 0) {
            RaiseError("could not convert left-hand side of in operator to a string");
            return sp;
        }
        JS_GetProperty(right.obj, &out, RValue_GetTextOrEmpty(&text));
        free_value(&text);
        return push_int(sp, out.Kind() != RValueKind::Unset ? 1 : 0);
    }
    default:
        // Kind 0 is no comparison: it answers false.
        return push_int(sp, 0);
    }
}

// ---- calls ----

namespace {

// Releases the n arguments at sp and leaves result in the slot farthest from the top.
uint8_t* place_result(uint8_t* sp, int32_t n, RValue* result)
{
    auto* args = vm::value_at(sp);
    for (int32_t i = 0; i < n; ++i) free_value(&args[i]);
    uint8_t* slot = n > 0 ? sp + 16 * (n - 1) : sp - 16;
    std::memcpy(slot, result, 16);
    return slot;
}

uint8_t* call_builtin(int32_t f, int32_t n, uint8_t* sp, VMContext* c)
{
    const BuiltinFunction* entry = Builtin_Entry(f);
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    if (entry == nullptr) {
        RaiseError("attempting to call invalid function with script index %d", f);
        return place_result(sp, n, &result);
    }
    const BuiltinFunction* previous = Builtin_Current();
    Builtin_SetCurrent(entry);
    struct Restore {
        const BuiltinFunction* previous;
        VMContext* c;
        ~Restore() { Builtin_SetCurrent(previous); }
    } restore{previous, c};
    CodeProfileSection section(0, f);
    entry->function(result, c->self, c->other, n, vm::value_at(sp));
    return place_result(sp, n, &result);
}

uint8_t* call_id(int32_t f, int32_t n, uint8_t* sp, VMContext* c)
{
    if (int64_t(sp - c->stack_block) + int64_t(16) * n > k_VMStackBytes) {
        RaiseFatalError(c, "DoCall :: argument count %d passes the stack", n);
        return sp;
    }
    if (f >= 0 && f < k_ScriptIdBase) return call_builtin(f, n, sp, c);
    if (f >= k_ScriptIdBase && f <= k_ExtensionIdBase) {
        if (f == 499999) {
            if (n <= 0) {
                RaiseFatalError(c, "DoCall :: script call through an id without the id");
                return sp;
            }
            // The top argument names the script; it is passed over.
            f = RValue_ToInt32(vm::value_at(sp));
            free_value(vm::value_at(sp));
            sp += 16;
            --n;
            if (f < k_ScriptIdBase) f += k_ScriptIdBase;
        }
        return VM_EnterScript(f - k_ScriptIdBase, n, sp, c, nullptr);
    }
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    std::vector<RValue*> pointers;
    for (int32_t i = 0; i < n; ++i) pointers.push_back(vm::value_at(sp + 16 * i));
    CallExtensionFunction(c->self, c->other, result, n, f, pointers.empty() ? nullptr : pointers.data());
    return place_result(sp, n, &result);
}

} // namespace

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    const int32_t n = int32_t(word & 0xFFFF);
    const uint32_t type = VM_Type1(word);
    if (type == k_VMInt32) {
        // 0xD9 carries the id as its operand; 0x99 in the word that follows (the executor
        // stepped past both either way).
        const int32_t f = vm::read<int32_t>(operand);
        return call_id(f, n, sp, c);
    }
    if (type != k_VMVariable) {
        RaiseFatalError(c, "DoCall :: Execution Engine type error");
        return sp;
    }
    // The function on top, the value that chooses self beneath it, then the arguments.
    RValue function, chooser;
    std::memcpy(&function, sp, 16);
    std::memcpy(&chooser, sp + 16, 16);
    sp += 32;
    struct Release {
        RValue* a;
        RValue* b;
        ~Release()
        {
            free_value(a);
            free_value(b);
        }
    } release{&function, &chooser};
    switch (function.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: {
        const int32_t f = RValue_ToInt32(&function);
        if ((f >= 0 && f < Builtin_Count()) || (f >= k_ScriptIdBase && Script_Exists(f))) return call_id(f, n, sp, c);
        RaiseError("attempting to call invalid function with script index %d", f);
        RValue undefined;
        value_from_undefined(&undefined);
        undefined.flags = 0;
        return place_result(sp, n, &undefined);
    }
    case RValueKind::Object: {
        const int32_t f = Method_FunctionId(function);
        if (f >= k_ScriptIdBase && f < k_ExtensionIdBase) return call_id(f, n, sp, c);
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        std::vector<RValue*> pointers;
        for (int32_t i = 0; i < n; ++i) pointers.push_back(vm::value_at(sp + 16 * i));
        CInstance* self = c->self;
        if (chooser.Is(RValueKind::Object) || chooser.Is(RValueKind::Ptr))
            if (chooser.obj != nullptr) self = static_cast<CInstance*>(chooser.obj);
        CallMethodValue(self, c->other, result, n, function, pointers.empty() ? nullptr : pointers.data());
        return place_result(sp, n, &result);
    }
    case RValueKind::Unset: JS_ThrowReferenceError("Invalid callv target"); return sp;
    default:
        if (!VM_BadRefsIgnored()) RaiseError("Invalid callv target #2");
        return sp;
    }
}

// ---- branches ----

namespace {

void count_branch()
{
    if ((g_branches & 0xFFF) == 0xFFF && VM_PumpHooks().process_messages != nullptr) VM_PumpHooks().process_messages();
    ++g_branches;
}

int32_t own_offset(const uint8_t* operand, const VMContext* c) { return int32_t(operand - 4 - c->code_bytes); }

} // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    count_branch();
    vm::jump(c, VM_BranchTarget(own_offset(operand, c), word));
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    count_branch();
    const int32_t v = vm::read<int32_t>(sp);
    if (v != 0) vm::jump(c, VM_BranchTarget(own_offset(operand, c), word));
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    count_branch();
    const int32_t v = vm::read<int32_t>(sp);
    if (v == 0) vm::jump(c, VM_BranchTarget(own_offset(operand, c), word));
    return sp + 4;
}

// ---- with-blocks ----

namespace {

// What a with-block keeps on the stack while its body runs.
struct WithFrame {
    WithIterator it;
    uint64_t marker;
};
constexpr uint64_t k_WithMarker = 0x57495448424C4B31ull;

} // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    RValue target;
    target.flags = 0;
    if (word & (1u << 23)) {
        std::memcpy(&target, sp, 16);
        sp += 16;
        if (!target.Is(RValueKind::Object)) {
            free_value(&target);
            RaiseFatalError(c, "FOo");
            return sp;
        }
    } else {
        const int32_t selector = vm::read<int32_t>(sp);
        sp += 4;
        if (selector == -7) {
            RaiseFatalError(c, "Cannot use local in with statement");
            return sp;
        }
        if (selector == -5) {
            RaiseFatalError(c, "Cannot use global in with statement");
            return sp;
        }
        value_from_real(&target, double(selector));
    }
    sp -= sizeof(WithFrame);
    auto* frame = reinterpret_cast<WithFrame*>(sp);
    frame->marker = k_WithMarker;
    const int32_t count = WithIterator_Begin(&frame->it, &c->self, &c->other, &target);
    free_value(&target);
    if (count <= 0) vm::jump(c, VM_BranchTarget(own_offset(operand, c), word));
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* c)
{
    auto* frame = reinterpret_cast<WithFrame*>(sp);
    if (frame->marker != k_WithMarker) {
        RaiseFatalError(c, "popenv without its with-block in %s", c->name ? c->name : "<code>");
        return sp;
    }
    if (((word >> 16) & 0xFF) == 0xF0) {
        // Leaving the block early.
        WithIterator_End(&frame->it, &c->self, &c->other);
        frame->marker = 0;
        return sp + sizeof(WithFrame);
    }
    if (WithIterator_Next(&frame->it, &c->self)) {
        vm::jump(c, VM_BranchTarget(own_offset(operand, c), word));
        return sp;
    }
    WithIterator_End(&frame->it, &c->self, &c->other);
    frame->marker = 0;
    return sp + sizeof(WithFrame);
}

// ---- the table ----

uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPushI(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPop(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMContext*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMContext*);

const VMOpHandler VMOpTable[32] = {
    DoPush,     DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI,      DoPop,     DoDup,       DoConv,
    DoMul,      DoDiv,       DoRem,        DoMod,         DoAdd,        DoSub,     DoAnd,       DoOr,
    DoXor,      DoNeg,       DoNot,        DoShl,         DoShr,        DoSet,     DoBranch,    DoBranchTrue,
    DoBranchFalse, DoCall,   DoPushEnv,    DoPopEnv,      DoRet,        DoExit,    DoPopNull,   DoPopNull,
};
