// The operators: arithmetic, bitwise and shift, negation, complement and conversion, each in
// its typed form (raw stack items by their declared types) and its value forms (the language's
// loose conversions). Integer results that the hardware would fault on or leave undefined get a
// stated value: the most negative integer divided by -1 is itself, its remainder 0, and a double
// outside an integer's range truncates to that range's nearest end (NaN to 0).
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/errors.h"
#include "engine/core/number.h"
#include "engine/core/rvalue.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"

namespace {

enum class T { D, I32, I64, S, B, Bad };

struct Item {
    T t = T::Bad;
    double d = 0;
    int64_t i = 0;  // int32 values sign-extended
    RefString* s = nullptr;
};

// The operator's names as its messages spell them.
struct OpText {
    const char* name;       // "DoAdd"
    const char* right_tag;  // ":1:" (DoShl: "::")
    const char* left_tag;   // ":2:"
};

int64_t trunc64(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

int32_t trunc32(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

const char* text_of(const RefString* s) { return s != nullptr && s->m_text != nullptr ? s->m_text : ""; }

// Takes an operand of a declared type at *sp; a variable gets its effective type, or the error
// (fatal, naming the side) of an unusable kind.
bool take(uint32_t type, uint8_t** sp, Item* out, const OpText& op, bool right, VMContext* c)
{
    uint8_t* p = *sp;
    const char* tag = right ? op.right_tag : op.left_tag;
    switch (type) {
    case k_VMDouble: out->t = T::D; out->d = vm::read<double>(p); *sp += 8; return true;
    case k_VMInt32: out->t = T::I32; out->i = vm::read<int32_t>(p); *sp += 4; return true;
    case k_VMInt64: out->t = T::I64; out->i = vm::read<int64_t>(p); *sp += 8; return true;
    case k_VMBool: out->t = T::B; out->i = vm::read<int32_t>(p); *sp += 4; return true;
    case k_VMString: out->t = T::S; out->s = vm::read<RefString*>(p); *sp += 8; return true;
    case k_VMVariable: {
        RValue v;
        std::memcpy(&v, p, 16);
        *sp += 16;
        switch (v.Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: out->t = T::D; out->d = v.real; return true;
        case RValueKind::Int32: out->t = T::I32; out->i = v.v32; return true;
        case RValueKind::Int64: out->t = T::I64; out->i = v.v64; return true;
        case RValueKind::String: out->t = T::S; out->s = v.str; return true;
        case RValueKind::Array:
            free_value(&v);
            RaiseFatalError(c, "%s %s illegal array use", op.name, tag);
            return false;
        case RValueKind::Ptr: RaiseFatalError(c, "%s %s illegal pointer use", op.name, tag); return false;
        case RValueKind::Undefined: RaiseFatalError(c, "%s %s undefined value", op.name, tag); return false;
        default:
            free_value(&v);
            RaiseFatalError(c, "%s %s Malformed variable", op.name, tag);
            return false;
        }
    }
    case k_VMFloat: out->t = T::Bad; *sp += 4; return true;
    default: out->t = T::Bad; return true;
    }
}

void drop(Item& it)
{
    if (it.t == T::S) vm::release_string(it.s);
    it.s = nullptr;
}

// Reads a string operand as a number (the operators that take strings as numbers).
bool as_number(Item& it, const OpText& op, bool right_variable, VMContext* c)
{
    if (it.t != T::S) return true;
    double d = 0;
    const std::string text = text_of(it.s);
    drop(it);
    if (!ParseNumberString(text.c_str(), &d)) {
        RaiseError("unable to convert string \"%s\" to float", text.c_str());
        RaiseFatalError(c, "%s %s Execution Engine - Cannot operate on string type", op.name, right_variable ? ":1:" : "::");
        return false;
    }
    it.t = T::D;
    it.d = d;
    return true;
}

// Places a typed result: a 16-byte value when either operand was a variable, else a raw item.
uint8_t* place(uint8_t* sp, bool as_variable, T t, double d, int64_t i, RefString* s)
{
    if (as_variable) {
        RValue v;
        v.flags = 0;
        switch (t) {
        case T::D: value_from_real(&v, d); break;
        case T::I32: v.v64 = 0; v.v32 = int32_t(i); v.kind = uint32_t(RValueKind::Int32); break;
        case T::I64: value_from_int64(&v, i); break;
        case T::S: v.str = s; v.kind = uint32_t(RValueKind::String); break;
        case T::B: value_from_real(&v, double(i)); v.kind = uint32_t(RValueKind::Bool); break;
        default: value_from_undefined(&v); break;
        }
        sp -= 16;
        std::memcpy(sp, &v, 16);
        return sp;
    }
    switch (t) {
    case T::D: sp -= 8; vm::write<double>(sp, d); break;
    case T::I32: sp -= 4; vm::write<int32_t>(sp, int32_t(i)); break;
    case T::I64: sp -= 8; vm::write<int64_t>(sp, i); break;
    case T::S: sp -= 8; vm::write<RefString*>(sp, s); break;
    case T::B: sp -= 4; vm::write<int32_t>(sp, int32_t(i)); break;
    default: break;
    }
    return sp;
}

bool is_num(T t) { return t == T::D || t == T::I32 || t == T::I64; }
double dbl(const Item& it) { return it.t == T::D ? it.d : double(it.i); }

// The promotion of a numeric pair: double, else int64, else int32.
T promote(const Item& l, const Item& r)
{
    if (l.t == T::D || r.t == T::D) return T::D;
    if (l.t == T::I64 || r.t == T::I64) return T::I64;
    return T::I32;
}

RefString* repeat(const char* text, int64_t n)
{
    if (n <= 0) return vm::new_string("");
    std::string out;
    const size_t len = std::strlen(text);
    if (len * size_t(n) > (size_t(1) << 30)) n = int64_t((size_t(1) << 30) / (len ? len : 1));
    out.reserve(len * size_t(n));
    for (int64_t k = 0; k < n; ++k) out += text;
    return vm::new_string(out.c_str());
}

// ---- value forms ----

struct ValuePair {
    RValue left, right;
    ~ValuePair()
    {
        free_value(&left);
        free_value(&right);
    }
};

// Pops both operands as values; throws the could-not-find errors.
uint8_t* take_values(uint32_t word, uint8_t* sp, ValuePair& v, const char* missing_left, const char* missing_right)
{
    VM_StackItemToRValue(VM_Type1(word), &sp, &v.right);
    VM_StackItemToRValue(VM_Type2(word), &sp, &v.left);
    if (v.left.Kind() == RValueKind::Unset) JS_ThrowReferenceError(missing_left);
    if (v.right.Kind() == RValueKind::Unset) JS_ThrowReferenceError(missing_right);
    return sp;
}

uint8_t* push_number(uint8_t* sp, double d)
{
    RValue v;
    v.flags = 0;
    value_from_real(&v, d);
    sp -= 16;
    std::memcpy(sp, &v, 16);
    return sp;
}

// Converts a value to a number; false (after reporting 1 with message) when it fails.
bool to_number(const RValue& in, double* out, const char* message)
{
    RValue n;
    value_init_unset(&n);
    const int r = JS_ToNumber(&n, &in, false);
    if (r != 0) {
        if (r == 1) RaiseError("%s", message);
        free_value(&n);
        return false;
    }
    *out = n.Is(RValueKind::Int64) ? double(n.v64) : n.real;
    free_value(&n);
    return true;
}

bool to_int32(const RValue& in, int32_t* out, const char* message, bool unsigned_form = false)
{
    RValue n;
    value_init_unset(&n);
    const int r = unsigned_form ? JS_ToUint32(&n, &in) : JS_ToInt32(&n, &in);
    if (r != 0) {
        if (r == 1) RaiseError("%s", message);
        free_value(&n);
        return false;
    }
    *out = int32_t(uint32_t(int64_t(n.real)));
    free_value(&n);
    return true;
}

// The arithmetic value forms that read both operands as numbers.
uint8_t* numeric_value_form(uint32_t word, uint8_t* sp, const char* ml, const char* mr, const char* cl, const char* cr,
                            double (*f)(double, double))
{
    ValuePair v;
    sp = take_values(word, sp, v, ml, mr);
    double a, b;
    if (!to_number(v.left, &a, cl) || !to_number(v.right, &b, cr)) return sp;
    return push_number(sp, f(a, b));
}

// The typed binary frame: pops right then left, and hands them to compute, which places the
// result. On an operand error the operands are dropped and nothing is pushed.
template <class F>
uint8_t* typed_binary(uint32_t word, uint8_t* sp, VMContext* c, const OpText& op, F compute)
{
    Item r, l;
    if (!take(VM_Type1(word), &sp, &r, op, true, c)) return sp;
    if (!take(VM_Type2(word), &sp, &l, op, false, c)) {
        drop(r);
        return sp;
    }
    const bool as_var = VM_Type1(word) == k_VMVariable || VM_Type2(word) == k_VMVariable;
    return compute(sp, as_var, l, r);
}

const OpText k_add{"DoAdd", ":1:", ":2:"};
const OpText k_sub{"DoSub", ":1:", ":2:"};
const OpText k_mul{"DoMul", ":1:", ":2:"};
const OpText k_div{"DoDiv", ":1:", ":2:"};
const OpText k_rem{"DoRem", ":1:", ":2:"};
const OpText k_mod{"DoMod", ":1:", ":2:"};
const OpText k_and{"DoAnd", ":1:", ":2:"};
const OpText k_or{"DoOr", ":1:", ":2:"};
const OpText k_xor{"DoXor", ":1:", ":2:"};
const OpText k_shl{"DoShl", "::", ":2:"};
const OpText k_shr{"DoShr", ":1:", ":2:"};

uint8_t* execution_error(uint8_t* sp, VMContext* c, const OpText& op, Item& l, Item& r)
{
    drop(l);
    drop(r);
    if (std::strcmp(op.name, "DoSub") == 0) RaiseFatalError(c, "DoSub:: Execution Error");
    else RaiseFatalError(c, "%s :: Execution Error", op.name);
    return sp;
}

// Both operands read as numbers (strings parsed), then the numeric rule.
template <class F>
uint8_t* numeric_typed(uint32_t word, uint8_t* sp, VMContext* c, const OpText& op, F f)
{
    const bool right_var = VM_Type1(word) == k_VMVariable;
    return typed_binary(word, sp, c, op, [&](uint8_t* at, bool as_var, Item& l, Item& r) {
        if (!as_number(r, op, right_var, c) || !as_number(l, op, false, c)) {
            drop(l);
            drop(r);
            return at;
        }
        if (!is_num(l.t) || !is_num(r.t)) return execution_error(at, c, op, l, r);
        return f(at, as_var, l, r);
    });
}

} // namespace

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const int32_t mode = int32_t((word >> 8) & 0xF);
    if (mode == 1) {
        ValuePair v;
        sp = take_values(word, sp, v, "could not find variable before '+' operator", "could not find variable after '+' operator");
        RValue lp, rp;
        value_init_unset(&lp);
        value_init_unset(&rp);
        struct Release {
            RValue* a;
            RValue* b;
            ~Release()
            {
                free_value(a);
                free_value(b);
            }
        } release{&lp, &rp};
        if (F_JS_ToPrimitive(&lp, &v.left, 0) != 0) {
            RaiseError("Could not convert left-hand-side of add operator to a primitive");
            return sp;
        }
        if (F_JS_ToPrimitive(&rp, &v.right, 0) != 0) {
            RaiseError("Could not convert right-hand-side of add operator to a primitive");
            return sp;
        }
        if (lp.Is(RValueKind::String) || rp.Is(RValueKind::String)) {
            RValue ls, rs;
            value_init_unset(&ls);
            value_init_unset(&rs);
            JS_ToString(&ls, &lp);
            JS_ToString(&rs, &rp);
            const std::string joined = std::string(RValue_GetTextOrEmpty(&ls)) + RValue_GetTextOrEmpty(&rs);
            free_value(&ls);
            free_value(&rs);
            RValue out;
            out.flags = 0;
            out.str = vm::new_string(joined.c_str());
            out.kind = uint32_t(RValueKind::String);
            sp -= 16;
            std::memcpy(sp, &out, 16);
            return sp;
        }
        double a, b;
        if (!to_number(lp, &a, "Could not convert left-hand-side of add operator to a number") ||
            !to_number(rp, &b, "Could not convert right-hand-side of add operator to a number"))
            return sp;
        return push_number(sp, a + b);
    }
    if (mode == 2)
        return numeric_value_form(word, sp, "could not find variable before '+'", "could not find variable after '+'",
                                  "Could not convert left-hand-side of add operator to a number # 2",
                                  "Could not convert right-hand-side of add operator to a number # 2",
                                  [](double a, double b) { return a + b; });
    return typed_binary(word, sp, c, k_add, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        if (is_num(l.t) && is_num(r.t)) {
            const T t = promote(l, r);
            if (t == T::D) return place(at, as_var, t, dbl(l) + dbl(r), 0, nullptr);
            if (t == T::I64) return place(at, as_var, t, 0, int64_t(uint64_t(l.i) + uint64_t(r.i)), nullptr);
            return place(at, as_var, t, 0, wrap32(l.i + r.i), nullptr);
        }
        if (l.t == T::S && r.t == T::S) {
            const std::string joined = std::string(text_of(l.s)) + text_of(r.s);
            drop(l);
            drop(r);
            return place(at, as_var, T::S, 0, 0, vm::new_string(joined.c_str()));
        }
        if (is_num(l.t) && r.t == T::S) {
            const std::string text = text_of(r.s);
            drop(r);
            bool failed = false;
            if (l.t == T::D) {
                // The text is read as a number with its fraction kept.
                double d = 0;
                if (!ParseNumberString(text.c_str(), &d)) RaiseError("unable to convert string \"%s\" to float", text.c_str());
                return place(at, as_var, T::D, l.d + d, 0, nullptr);
            }
            const int64_t n = StringToInt64(text.c_str(), true, &failed);
            if (l.t == T::I32) return place(at, as_var, T::I32, 0, wrap32(l.i + n), nullptr);
            return place(at, as_var, T::I64, 0, int64_t(uint64_t(l.i) + uint64_t(n)), nullptr);
        }
        return execution_error(at, c, k_add, l, r);
    });
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    if (((word >> 8) & 0xF) == 1)
        return numeric_value_form(word, sp, "could not find variable before '-'", "could not find variable after '-'",
                                  "Could not convert left-hand-side of subtraction operator to a number",
                                  "Could not convert right-hand-side of subtraction operator to a number",
                                  [](double a, double b) { return a - b; });
    return numeric_typed(word, sp, c, k_sub, [](uint8_t* at, bool as_var, Item& l, Item& r) {
        const T t = promote(l, r);
        if (t == T::D) return place(at, as_var, t, dbl(l) - dbl(r), 0, nullptr);
        if (t == T::I64) return place(at, as_var, t, 0, int64_t(uint64_t(l.i) - uint64_t(r.i)), nullptr);
        return place(at, as_var, t, 0, wrap32(l.i - r.i), nullptr);
    });
}

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    if (((word >> 8) & 0xF) == 1)
        return numeric_value_form(word, sp, "could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                  "Could not convert left-hand-side of '*' operator to a number",
                                  "Could not convert right-hand-side of '*' operator to a number",
                                  [](double a, double b) { return a * b; });
    return typed_binary(word, sp, c, k_mul, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        if (is_num(l.t) && is_num(r.t)) {
            const T t = promote(l, r);
            if (t == T::D) return place(at, as_var, t, dbl(l) * dbl(r), 0, nullptr);
            if (t == T::I64) return place(at, as_var, t, 0, int64_t(uint64_t(l.i) * uint64_t(r.i)), nullptr);
            return place(at, as_var, t, 0, wrap32(int64_t(uint64_t(l.i) * uint64_t(r.i))), nullptr);
        }
        if ((l.t == T::D || l.t == T::I32) && r.t == T::S) {
            const int64_t n = l.t == T::D ? trunc32(l.d) : l.i;
            RefString* s = repeat(text_of(r.s), n);
            drop(r);
            return place(at, as_var, T::S, 0, 0, s);
        }
        return execution_error(at, c, k_mul, l, r);
    });
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    if (((word >> 8) & 0xF) == 1)
        return numeric_value_form(word, sp, "could not find lhs variable on div", "could not find lhs variable on div",
                                  "Could not convert left-hand-side of '*' operator to a number",
                                  "Could not convert right-hand-side of '*' operator to a number",
                                  [](double a, double b) { return a / b; });
    return numeric_typed(word, sp, c, k_div, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        const T t = promote(l, r);
        if (t == T::D) return place(at, as_var, t, dbl(l) / dbl(r), 0, nullptr);
        if (r.i == 0) {
            RaiseFatalError(c, "DoDiv :: Divide by zero");
            return place(at, as_var, t, 0, 0, nullptr);
        }
        if (t == T::I64) {
            const int64_t v = (l.i == std::numeric_limits<int64_t>::min() && r.i == -1) ? l.i : l.i / r.i;
            return place(at, as_var, t, 0, v, nullptr);
        }
        const int32_t a = int32_t(l.i), b = int32_t(r.i);
        return place(at, as_var, t, 0, (a == std::numeric_limits<int32_t>::min() && b == -1) ? a : a / b, nullptr);
    });
}

uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    return numeric_typed(word, sp, c, k_rem, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        const auto quotient = [](int64_t a, int64_t b) {
            return (a == std::numeric_limits<int64_t>::min() && b == -1) ? a : a / b;
        };
        if (r.t == T::D) {
            if (trunc32(std::fabs(r.d)) == 0) {
                RaiseFatalError(c, "DoRem :: Divide by zero");
                return place(at, as_var, T::D, 0, 0, nullptr);
            }
            if (l.t == T::I32) {
                const int32_t b = trunc32(r.d);
                const int32_t a = int32_t(l.i);
                return place(at, as_var, T::D, double((a == std::numeric_limits<int32_t>::min() && b == -1) ? a : a / b), 0, nullptr);
            }
            const int64_t a = l.t == T::D ? trunc64(l.d) : l.i;
            return place(at, as_var, T::D, double(quotient(a, trunc64(r.d))), 0, nullptr);
        }
        if (r.i == 0) {
            RaiseFatalError(c, "DoRem :: Divide by zero");
            return place(at, as_var, l.t == T::I32 && r.t == T::I32 ? T::I32 : T::I64, 0, 0, nullptr);
        }
        if (l.t == T::D) {
            const int64_t q = quotient(trunc64(l.d), r.i);
            if (r.t == T::I64) return place(at, as_var, T::I64, 0, q, nullptr);
            return place(at, as_var, T::D, double(q), 0, nullptr);
        }
        if (l.t == T::I32 && r.t == T::I32) {
            const int32_t a = int32_t(l.i), b = int32_t(r.i);
            return place(at, as_var, T::I32, 0, (a == std::numeric_limits<int32_t>::min() && b == -1) ? a : a / b, nullptr);
        }
        return place(at, as_var, T::I64, 0, quotient(l.i, r.i), nullptr);
    });
}

uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    if (((word >> 8) & 0xF) == 1)
        return numeric_value_form(word, sp, "could not find lhs variable on mod", "could not find lhs variable on mod",
                                  "Could not convert left-hand-side of '%' operator to a number",
                                  "Could not convert right-hand-side of '%' operator to a number", [](double a, double b) {
                                      if (std::isnan(a) || std::isnan(b) || std::isinf(a) || b == 0) {
                                          double nan;
                                          const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
                                          std::memcpy(&nan, &bits, 8);
                                          return nan;
                                      }
                                      if (std::isinf(b) || a == 0) return a;
                                      return std::fmod(a, b);
                                  });
    return numeric_typed(word, sp, c, k_mod, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        const T t = promote(l, r);
        if (t == T::D) {
            const bool zero = r.t == T::D ? std::fabs(r.d) < 1e-10 : r.i == 0;
            if (zero) {
                RaiseFatalError(c, "DoMod :: Divide by zero");
                return place(at, as_var, t, 0, 0, nullptr);
            }
            return place(at, as_var, t, std::fmod(dbl(l), dbl(r)), 0, nullptr);
        }
        if (r.i == 0) {
            RaiseFatalError(c, "DoMod :: Divide by zero");
            return place(at, as_var, t, 0, 0, nullptr);
        }
        if (t == T::I64) return place(at, as_var, t, 0, r.i == -1 ? 0 : l.i % r.i, nullptr);
        const int32_t a = int32_t(l.i), b = int32_t(r.i);
        return place(at, as_var, t, 0, b == -1 ? 0 : a % b, nullptr);
    });
}

// ---- bitwise ----

namespace {

template <class F>
uint8_t* bitwise(uint32_t word, uint8_t* sp, VMContext* c, const OpText& op, const char* const msgs[4], int which, F f)
{
    if (((word >> 8) & 0xF) != 0) {
        ValuePair v;
        sp = take_values(word, sp, v, msgs[0], msgs[1]);
        int32_t a, b;
        if (!to_int32(v.left, &a, msgs[2]) || !to_int32(v.right, &b, msgs[3])) return sp;
        return push_number(sp, double(int32_t(f(a, b))));
    }
    const bool right_var = VM_Type1(word) == k_VMVariable;
    return typed_binary(word, sp, c, op, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        if (!as_number(r, op, right_var, c) || !as_number(l, op, false, c)) {
            drop(l);
            drop(r);
            return at;
        }
        if (l.t == T::B && r.t == T::B) {
            const bool a = l.i != 0, b = r.i != 0;
            const bool v = which == 0 ? (a && b) : which == 1 ? (a || b) : (a != b);
            return place(at, as_var, T::B, 0, v ? 1 : 0, nullptr);
        }
        if (which != 2 && ((l.t == T::B && r.t == T::D) || (l.t == T::D && r.t == T::B))) {
            int64_t a = l.t == T::D ? trunc64(l.d) : (which == 1 ? (l.i == 1 ? 1 : 0) : l.i);
            int64_t b = r.t == T::D ? trunc64(r.d) : (which == 1 ? (r.i == 1 ? 1 : 0) : r.i);
            return place(at, as_var, T::D, double(f(a, b)), 0, nullptr);
        }
        if (!is_num(l.t) || !is_num(r.t)) return execution_error(at, c, op, l, r);
        const T t = promote(l, r);
        const int64_t a = l.t == T::D ? trunc64(l.d) : l.i;
        const int64_t b = r.t == T::D ? trunc64(r.d) : r.i;
        if (t == T::D) return place(at, as_var, T::D, double(f(a, b)), 0, nullptr);
        if (t == T::I64) return place(at, as_var, T::I64, 0, f(a, b), nullptr);
        return place(at, as_var, T::I32, 0, wrap32(f(a, b)), nullptr);
    });
}

const char* const k_and_msgs[4] = {"could not find variable before '&'", "could not find variable after '&'",
                                   "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
const char* const k_or_msgs[4] = {"could not find variable before '|'", "could not find variable after '|'",
                                  "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
const char* const k_xor_msgs[4] = {"could not find variable before '^'", "could not find variable after '^'",
                                   "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};

} // namespace

uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    return bitwise(word, sp, c, k_and, k_and_msgs, 0, [](int64_t a, int64_t b) { return a & b; });
}
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    return bitwise(word, sp, c, k_or, k_or_msgs, 1, [](int64_t a, int64_t b) { return a | b; });
}
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    return bitwise(word, sp, c, k_xor, k_xor_msgs, 2, [](int64_t a, int64_t b) { return a ^ b; });
}

// ---- shifts ----

namespace {

// Shifts by the table of widths: int32 left by an int32 or a double count works in 32 bits
// (5 count bits), every other pair in 64 bits (6 count bits). The unsigned flag of "shr"
// shifts with zero fill in the width; double results are the shifted integers read signed.
uint8_t* shift(uint32_t word, uint8_t* sp, VMContext* c, bool left)
{
    const OpText& op = left ? k_shl : k_shr;
    const bool unsigned_flag = !left && (word & 0x8000u) != 0;
    if (((word >> 8) & 0xF) != 0) {
        ValuePair v;
        sp = take_values(word, sp, v, left ? "could not find variable before '<<'" : "could not find variable before '>>'",
                         left ? "could not find variable after '<<'" : "could not find variable after '>>'");
        const char* ml = left ? "DoOr - could not convert lhs expr to a number"
                              : unsigned_flag ? "DoOr - could not convert lhs expr to a number #1"
                                              : "DoOr - could not convert lhs expr to a number #2";
        const char* mr = left ? "DoOr - could not convert rhs expr to a number"
                              : unsigned_flag ? "DoOr - could not convert rhs expr to a number #1"
                                              : "DoOr - could not convert rhs expr to a number #2";
        int32_t a, b;
        if (!to_int32(v.left, &a, ml, unsigned_flag) || !to_int32(v.right, &b, mr, !left)) return sp;
        const int32_t count = b & 31;
        if (left) return push_number(sp, double(int32_t(uint32_t(a) << count)));
        if (unsigned_flag) return push_number(sp, double(uint32_t(a) >> count));
        return push_number(sp, double(a >> count));
    }
    const bool right_var = VM_Type1(word) == k_VMVariable;
    return typed_binary(word, sp, c, op, [&](uint8_t* at, bool as_var, Item& l, Item& r) -> uint8_t* {
        if (!as_number(r, op, right_var, c) || !as_number(l, op, false, c)) {
            drop(l);
            drop(r);
            return at;
        }
        if (!is_num(l.t) || !is_num(r.t) || (l.t == T::I64 && r.t == T::D && false)) return execution_error(at, c, op, l, r);
        const int64_t count = r.t == T::D ? trunc64(r.d) : r.i;
        const bool narrow = l.t == T::I32 && (r.t == T::I32 || r.t == T::D);
        T result;
        if (l.t == T::D || r.t == T::D) result = T::D;
        else if (l.t == T::I32 && r.t == T::I32) result = T::I32;
        else result = T::I64;
        int64_t value;
        if (narrow) {
            const int32_t a = int32_t(l.i);
            const int n = int(count & 31);
            if (left) value = int32_t(uint32_t(a) << n);
            else if (unsigned_flag) value = int32_t(uint32_t(a) >> n);
            else value = a >> n;
        } else {
            const int64_t a = l.t == T::D ? trunc64(l.d) : l.i;
            const int n = int(count & 63);
            if (left) value = int64_t(uint64_t(a) << n);
            else if (unsigned_flag) value = int64_t(uint64_t(a) >> n);
            else value = a >> n;
        }
        if (result == T::D) return place(at, as_var, T::D, double(value), 0, nullptr);
        if (result == T::I32) return place(at, as_var, T::I32, 0, value, nullptr);
        return place(at, as_var, T::I64, 0, value, nullptr);
    });
}

} // namespace

uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c) { return shift(word, sp, c, true); }
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c) { return shift(word, sp, c, false); }

// ---- unary ----

namespace {

double nan_pattern()
{
    double d;
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Parses a string item for neg and not; false (after the messages) when it does not parse.
bool parse_for_unary(RefString* s, double* out, const char* name, VMContext* c)
{
    const std::string text = text_of(s);
    vm::release_string(s);
    if (!ParseNumberString(text.c_str(), out)) {
        RaiseError("unable to convert string \"%s\" to float", text.c_str());
        RaiseFatalError(c, "%s :: Execution Engine - Cannot operate on string type", name);
        return false;
    }
    return true;
}

// A string item (8 bytes) becomes a number variable (16 bytes) ending where it ended.
uint8_t* string_to_number_variable(uint8_t* sp, double d) { return push_number(sp + 8, d); }

uint8_t* unary_value(uint32_t word, uint8_t* sp, RValue* v, const char* missing)
{
    VM_StackItemToRValue(VM_Type1(word), &sp, v);
    if (v->Kind() == RValueKind::Unset) JS_ThrowReferenceError(missing);
    return sp;
}

uint8_t* push_bool_item(uint8_t* sp, bool b)
{
    sp -= 4;
    vm::write<int32_t>(sp, b ? 1 : 0);
    return sp;
}

double not_double(double d) { return double(~trunc64(d)); }

} // namespace

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const int32_t mode = int32_t((word >> 8) & 0xF);
    if (mode == 1 || mode == 2) {
        RValue v;
        sp = unary_value(word, sp, &v, mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2");
        double d = 0;
        const bool ok = to_number(v, &d, "Unary - could not convert expr to a number");
        free_value(&v);
        if (!ok) return sp;
        if (mode == 2) return push_number(sp, d);
        return push_number(sp, std::isnan(d) ? nan_pattern() : -d);
    }
    switch (VM_Type1(word)) {
    case k_VMDouble: vm::write<double>(sp, -vm::read<double>(sp)); return sp;
    case k_VMFloat: vm::write<float>(sp, -vm::read<float>(sp)); return sp;
    case k_VMInt32:
    case k_VMBool: vm::write<int32_t>(sp, int32_t(0u - uint32_t(vm::read<int32_t>(sp)))); return sp;
    case k_VMInt64: vm::write<int64_t>(sp, int64_t(0ull - uint64_t(vm::read<int64_t>(sp)))); return sp;
    case k_VMString: {
        double d = 0;
        if (!parse_for_unary(vm::read<RefString*>(sp), &d, "DoNeg", c)) return sp + 8;
        return string_to_number_variable(sp, -d);
    }
    case k_VMVariable: {
        RValue* v = vm::value_at(sp);
        switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: v->real = -v->real; return sp;
        case RValueKind::Int32: v->v32 = int32_t(0u - uint32_t(v->v32)); return sp;
        case RValueKind::Int64: v->v64 = int64_t(0ull - uint64_t(v->v64)); return sp;
        case RValueKind::String: {
            RefString* s = v->str;
            double d = 0;
            value_from_real(v, 0);
            if (!parse_for_unary(s, &d, "DoNeg", c)) return sp;
            value_from_real(v, -d);
            return sp;
        }
        case RValueKind::Array: RaiseFatalError(c, "DoNeg :1: illegal array use"); return sp;
        case RValueKind::Ptr: RaiseFatalError(c, "DoNeg :1: illegal pointer use"); return sp;
        case RValueKind::Undefined: RaiseFatalError(c, "DoNeg :1: undefined value"); return sp;
        case RValueKind::Ref: RaiseFatalError(c, "DoNeg :1: illegal reference use"); return sp;
        default: RaiseFatalError(c, "DoNeg :1: Malformed variable"); return sp;
        }
    }
    default: return sp;
    }
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const int32_t mode = int32_t((word >> 8) & 0xF);
    if (mode == 1) {
        RValue v;
        sp = unary_value(word, sp, &v, "could not find lhs variable in logical not");
        const bool b = JS_ToBoolean(&v);
        free_value(&v);
        return push_bool_item(sp, !b);
    }
    if (mode == 2) {
        RValue v;
        sp = unary_value(word, sp, &v, "could not find lhs variable in binary not");
        int32_t i = 0;
        const bool ok = to_int32(v, &i, "Unary ~ could not convert expr to a number");
        free_value(&v);
        if (!ok) return sp;
        return push_number(sp, double(~i));
    }
    switch (VM_Type1(word)) {
    case k_VMDouble: vm::write<double>(sp, not_double(vm::read<double>(sp))); return sp;
    case k_VMFloat: vm::write<float>(sp, float(~trunc32(vm::read<float>(sp)))); return sp;
    case k_VMInt32: vm::write<int32_t>(sp, ~vm::read<int32_t>(sp)); return sp;
    case k_VMInt64: vm::write<int64_t>(sp, ~vm::read<int64_t>(sp)); return sp;
    case k_VMBool: vm::write<int32_t>(sp, vm::read<int32_t>(sp) == 0 ? 1 : 0); return sp;
    case k_VMString: {
        double d = 0;
        if (!parse_for_unary(vm::read<RefString*>(sp), &d, "DoNot", c)) return sp + 8;
        return string_to_number_variable(sp, not_double(d));
    }
    case k_VMVariable: {
        RValue* v = vm::value_at(sp);
        switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: v->real = not_double(v->real); return sp;
        case RValueKind::Int32: v->v32 = ~v->v32; return sp;
        case RValueKind::Int64: v->v64 = ~v->v64; return sp;
        case RValueKind::String: {
            RefString* s = v->str;
            double d = 0;
            value_from_real(v, 0);
            if (!parse_for_unary(s, &d, "DoNot", c)) return sp;
            value_from_real(v, not_double(d));
            return sp;
        }
        case RValueKind::Array: RaiseFatalError(c, "DoNot :: illegal array use"); return sp;
        default: RaiseFatalError(c, "DoNot :: Malformed variable"); return sp;
        }
    }
    default: return sp;
    }
}

// ---- conversion ----

namespace {

enum class Src { D, F, I32, I64, B, S };

RefString* formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
RefString* formatted(const char* fmt, ...)
{
    char text[64];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return vm::new_string(text);
}

} // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* c)
{
    const int32_t mode = int32_t((word >> 8) & 0xF);
    if (mode & 1) {
        RValue v;
        sp = unary_value(word, sp, &v, "could not find lhs variable on conv");
        const bool b = JS_ToBoolean(&v);
        free_value(&v);
        return push_bool_item(sp, b);
    }
    if (mode == 2 || mode == 6 || mode == 10 || mode == 14) {
        RValue v;
        sp = unary_value(word, sp, &v, "could not find lhs variable on conv");
        double d = 0;
        const bool ok = to_number(v, &d, "DoConv - could not convert expr to a number");
        free_value(&v);
        if (!ok) return sp;
        return push_number(sp, d);
    }
    const uint32_t from = VM_Type1(word), to = VM_Type2(word);
    if (from >= 7 || to >= 7) {
        RaiseFatalError(c, "DoConv :: Execution Error");
        return sp;
    }
    Src src;
    double d = 0;
    int64_t i = 0;
    RefString* s = nullptr;
    switch (from) {
    case k_VMDouble: src = Src::D; d = vm::read<double>(sp); sp += 8; break;
    case k_VMFloat: src = Src::F; d = vm::read<float>(sp); sp += 4; break;
    case k_VMInt32: src = Src::I32; i = vm::read<int32_t>(sp); sp += 4; break;
    case k_VMInt64: src = Src::I64; i = vm::read<int64_t>(sp); sp += 8; break;
    case k_VMBool: src = Src::B; i = vm::read<int32_t>(sp); sp += 4; break;
    case k_VMString: src = Src::S; s = vm::read<RefString*>(sp); sp += 8; break;
    default: {
        RValue* v = vm::value_at(sp);
        switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: src = Src::D; d = v->real; break;
        case RValueKind::String: src = Src::S; s = v->str; break;
        case RValueKind::Int32: src = Src::I32; i = v->v32; break;
        case RValueKind::Ref: src = Src::I32; i = int32_t(v->v64); break;
        case RValueKind::Ptr:
        case RValueKind::Object:
        case RValueKind::Int64: src = Src::I64; i = v->v64; break;
        case RValueKind::Undefined:
        case RValueKind::Null:
            if (to == k_VMBool) {
                sp += 16;
                return push_bool_item(sp, false);
            }
            RaiseFatalError(c, "DoConv :1: illegal undefined/null use");
            return sp;
        case RValueKind::Array: RaiseFatalError(c, "DoConv :1: illegal array use"); return sp;
        case RValueKind::Unset: RaiseFatalError(c, "DoConv :1: Could not find variable"); return sp;
        default: RaiseFatalError(c, "DoConv :1: Malformed variable"); return sp;
        }
        sp += 16;
        break;
    }
    }
    // The source as each target reads it.
    bool failed = false;
    std::string text = src == Src::S ? text_of(s) : std::string();
    const auto as_double = [&]() -> double {
        switch (src) {
        case Src::D: return d;
        case Src::F: return double(trunc32(d));  // the float's fraction is dropped, as stated
        case Src::I32:
        case Src::I64: return double(i);
        case Src::B: return i != 0 ? 1.0 : 0.0;
        case Src::S: {
            double v = 0;
            if (!ParseNumberString(text.c_str(), &v)) RaiseError("unable to convert string \"%s\" to float", text.c_str());
            return v;
        }
        }
        return 0;
    };
    const auto as_int64 = [&]() -> int64_t {
        switch (src) {
        case Src::D:
        case Src::F: return trunc64(d);
        case Src::I32:
        case Src::I64: return i;
        case Src::B: return i != 0 ? 1 : 0;
        case Src::S: return StringToInt64(text.c_str(), true, &failed);
        }
        return 0;
    };
    const auto as_bool = [&]() -> bool {
        switch (src) {
        case Src::D:
        case Src::F: return d > 0.5;
        case Src::I32:
        case Src::I64: return i > 0;
        case Src::B: return i != 0;
        case Src::S: return StringToBool(text.c_str(), true, &failed);
        }
        return false;
    };
    const bool keeps_string = src == Src::S && (to == k_VMString || to == k_VMVariable);
    if (src == Src::S && !keeps_string) vm::release_string(s);
    switch (to) {
    case k_VMDouble: sp -= 8; vm::write<double>(sp, as_double()); return sp;
    case k_VMFloat: {
        const float f = src == Src::F ? float(d) : float(src == Src::D ? d : as_double());
        sp -= 4;
        vm::write<float>(sp, f);
        return sp;
    }
    case k_VMInt32: {
        const int32_t v = (src == Src::D || src == Src::F) ? trunc32(d) : wrap32(as_int64());
        sp -= 4;
        vm::write<int32_t>(sp, v);
        return sp;
    }
    case k_VMInt64: sp -= 8; vm::write<int64_t>(sp, as_int64()); return sp;
    case k_VMBool: return push_bool_item(sp, as_bool());
    case k_VMString: {
        RefString* out = nullptr;
        switch (src) {
        case Src::D:
        case Src::F: out = formatted("%g", d); break;
        case Src::I32: out = formatted("%d", int32_t(i)); break;
        case Src::I64: out = formatted("%" PRId64, i); break;
        case Src::B: out = formatted("%s", i != 0 ? "true" : "false"); break;
        case Src::S: out = s != nullptr ? s : vm::new_string(""); break;
        }
        sp -= 8;
        vm::write<RefString*>(sp, out);
        return sp;
    }
    default: {
        RValue v;
        v.flags = 0;
        switch (src) {
        case Src::D:
        case Src::F:
        case Src::I32: value_from_real(&v, src == Src::I32 ? double(i) : d); break;
        case Src::I64: value_from_int64(&v, i); break;
        case Src::B: value_from_real(&v, i != 0 ? 1.0 : 0.0); v.kind = uint32_t(RValueKind::Bool); break;
        case Src::S: v.str = s != nullptr ? s : vm::new_string(""); v.kind = uint32_t(RValueKind::String); break;
        }
        sp -= 16;
        std::memcpy(sp, &v, 16);
        return sp;
    }
    }
}
