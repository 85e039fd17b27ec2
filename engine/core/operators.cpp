// The compiled-script operators. Every routine dispatches once on the left kind; the right
// operand is fully converted before the left one changes, so an error leaves it as it was.
#include "engine/core/operators.h"

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"

namespace {

using K = RValueKind;

// Integer arithmetic that wraps instead of overflowing.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t add64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t sub64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t mul64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
// The smallest integer divided by -1 keeps its value (the quotient wraps), remainder 0.
template <typename T>
T quotient(T a, T b) {
    return (b == -1) ? static_cast<T>(-static_cast<std::make_unsigned_t<T>>(a)) : a / b;
}
template <typename T>
T remainder(T a, T b) {
    return b == -1 ? 0 : a % b;
}

// The right operand as a double: the payload of a number, RValue_ToReal of anything else.
double real_of(const RValue* r) { return r->Is(K::Number) ? r->real : RValue_ToReal(r); }

// Kind kept: the number payload changes and a bool stays a bool.
void set_real_kept(RValue* l, double d) { l->real = d; }
void set_number(RValue* l, double d) {
    free_value(l);
    l->real = d;
    l->kind = static_cast<uint32_t>(K::Number);
}
void set_int32(RValue* l, int32_t v) {
    free_value(l);
    l->v64 = 0;
    l->v32 = v;
    l->kind = static_cast<uint32_t>(K::Int32);
}
void set_int64(RValue* l, int64_t v) {
    free_value(l);
    l->v64 = v;
    l->kind = static_cast<uint32_t>(K::Int64);
}
void set_string(RValue* l, const std::string& text) {
    uint32_t flags = l->flags;
    free_value(l);
    RValue_InitString(l, text.c_str());
    l->flags = flags;
}

// Runs a compound assignment on a copy of the left operand and moves it into out.
using Compound = RValue* (*)(RValue*, const RValue*);
RValue* two_operand(RValue* out, const RValue* l, const RValue* r, Compound op) {
    RValue tmp{};
    value_copy_construct(&tmp, l);
    op(&tmp, r);
    free_value(out);
    *out = tmp;
    return out;
}

RValue number_value(double d) {
    RValue v{};
    value_from_real(&v, d);
    return v;
}

RValue int64_value(int64_t i) {
    RValue v{};
    value_from_int64(&v, i);
    return v;
}

bool is_numberish(K k) { return k == K::Number || k == K::Bool; }

}  // namespace

void report_operand_type_error(const char* op, const RValue* l, const RValue* r) {
    std::string lt, rt;
    lt.reserve(256);
    rt.reserve(256);
    RValue_AppendText(lt, l);
    RValue_AppendText(rt, r);
    RaiseError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, lt.c_str(), static_cast<int>(l->Kind()),
               rt.c_str(), static_cast<int>(r->Kind()));
}

// ---------------------------------------------------------------------------------------------
// +=

RValue* value_add_assign(RValue* l, const RValue* r) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool: {
            double d = real_of(r);
            set_real_kept(l, l->real + d);
            break;
        }
        case K::String:
            if (r->Is(K::String)) {
                RValue_AppendString(l, r);
            } else {
                RaiseError("unable to add a number to string");
            }
            break;
        case K::Int32:
            switch (r->Kind()) {
                case K::Number:
                    set_number(l, l->v32 + r->real);
                    break;
                case K::Int32:
                    set_int32(l, add32(l->v32, r->v32));
                    break;
                case K::Int64:
                    set_int64(l, add64(l->v32, r->v64));
                    break;
                default: {
                    int32_t i = RValue_ToInt32(r);
                    set_int32(l, add32(l->v32, i));
                    break;
                }
            }
            break;
        case K::Int64:
            switch (r->Kind()) {
                case K::Number:
                    set_number(l, static_cast<double>(l->v64) + r->real);
                    break;
                case K::Int32:
                    set_int64(l, add64(l->v64, r->v32));
                    break;
                default: {
                    int64_t i = r->Is(K::Int64) ? r->v64 : RValue_ToInt64(r);
                    set_int64(l, add64(l->v64, i));
                    break;
                }
            }
            break;
        default:
            report_operand_type_error("+=", l, r);
            break;
    }
    return l;
}

RValue* value_add_assign_int(RValue* l, int32_t i) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool:
            set_real_kept(l, l->real + i);
            break;
        case K::String:
            RaiseError("unable to add a number to string");
            break;
        case K::Int32:
            set_int32(l, add32(l->v32, i));
            break;
        case K::Int64:
            set_int64(l, add64(l->v64, i));
            break;
        default: {
            RValue r = number_value(i);
            report_operand_type_error("+=", l, &r);
            break;
        }
    }
    return l;
}

RValue* value_add_assign_real(RValue* l, double x) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool:
            set_real_kept(l, l->real + x);
            break;
        case K::String:
            RaiseError("unable to add a number to string");
            break;
        case K::Int32:
            set_number(l, l->v32 + x);
            break;
        case K::Int64:
            set_number(l, static_cast<double>(l->v64) + x);
            break;
        default: {
            RValue r = number_value(x);
            report_operand_type_error("+=", l, &r);
            break;
        }
    }
    return l;
}

RValue* value_add_assign_int64(RValue* l, int64_t v) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool:
            set_real_kept(l, l->real + static_cast<double>(v));
            break;
        case K::String:
            RaiseError("unable to add a number to string");
            break;
        case K::Int32:
            set_int32(l, add32(l->v32, wrap32(v)));
            break;
        case K::Int64:
            set_int64(l, add64(l->v64, v));
            break;
        default: {
            RValue r = int64_value(v);
            report_operand_type_error("+=", l, &r);
            break;
        }
    }
    return l;
}

RValue* value_or_assign_int64(RValue* l, int64_t v) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool:
            set_real_kept(l, static_cast<double>(TruncToInt64(l->real) | v));
            break;
        case K::Int32:
            set_int32(l, l->v32 | wrap32(v));
            break;
        case K::Int64:
            set_int64(l, l->v64 | v);
            break;
        default: {
            RValue r = int64_value(v);
            report_operand_type_error("|=", l, &r);
            break;
        }
    }
    return l;
}

// ---------------------------------------------------------------------------------------------
// -=, *=

RValue* value_sub_assign(RValue* l, const RValue* r) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool: {
            double d = real_of(r);
            set_real_kept(l, l->real - d);
            break;
        }
        case K::String: {
            double a = RValue_ToReal(l);
            double d = real_of(r);
            set_number(l, a - d);
            break;
        }
        case K::Int32:
            if (r->Is(K::Number)) {
                set_number(l, l->v32 - r->real);
            } else if (r->Is(K::Int64)) {
                set_int64(l, sub64(l->v32, r->v64));
            } else {
                int32_t i = RValue_ToInt32(r);
                set_int32(l, sub32(l->v32, i));
            }
            break;
        case K::Int64:
            if (r->Is(K::Number)) {
                set_number(l, static_cast<double>(l->v64) - r->real);
            } else {
                int64_t i = RValue_ToInt64(r);
                set_int64(l, sub64(l->v64, i));
            }
            break;
        default:
            report_operand_type_error("-=", l, r);
            break;
    }
    return l;
}

RValue* value_mul_assign(RValue* l, const RValue* r) {
    K lk = l->Kind();
    if ((is_numberish(lk) || lk == K::Int32 || lk == K::Int64) && r->Is(K::String)) {
        int32_t times = RValue_ToInt32(l);
        std::string unit = RValue_GetTextOrEmpty(r);
        std::string text;
        if (times > 0) {
            text.reserve(unit.size() * static_cast<size_t>(times));
            for (int32_t n = 0; n < times; ++n) text += unit;
        }
        set_string(l, text);
        return l;
    }
    switch (lk) {
        case K::Number:
        case K::Bool: {
            double d = real_of(r);
            set_real_kept(l, l->real * d);
            break;
        }
        case K::Int32:
            if (r->Is(K::Int32)) {
                set_int32(l, mul32(l->v32, r->v32));
            } else if (r->Is(K::Int64)) {
                set_int64(l, mul64(l->v32, r->v64));
            } else {
                double d = real_of(r);
                set_number(l, l->v32 * d);
            }
            break;
        case K::Int64:
            if (r->Is(K::Int32)) {
                set_int64(l, mul64(l->v64, r->v32));
            } else if (r->Is(K::Int64)) {
                set_int64(l, mul64(l->v64, r->v64));
            } else {
                double d = real_of(r);
                set_number(l, static_cast<double>(l->v64) * d);
            }
            break;
        default:
            report_operand_type_error("*=", l, r);
            break;
    }
    return l;
}

// ---------------------------------------------------------------------------------------------
// /=, %=

RValue* value_div_assign(RValue* l, const RValue* r) {
    switch (l->Kind()) {
        case K::Number:
        case K::Bool: {
            if (r->Is(K::Ptr)) {
                report_operand_type_error("/=", l, r);
                break;
            }
            double d = real_of(r);
            set_real_kept(l, l->real / d);
            break;
        }
        case K::String: {
            double a = RValue_ToReal(l);
            double d = real_of(r);
            set_number(l, a / d);
            break;
        }
        case K::Int32:
            if (r->Is(K::Int32)) {
                if (r->v32 == 0) {
                    RaiseError("divide by zero");
                    break;
                }
                set_int32(l, quotient(l->v32, r->v32));
            } else if (r->Is(K::Int64)) {
                if (r->v64 == 0) {
                    RaiseError("divide by zero");
                    break;
                }
                set_int64(l, quotient<int64_t>(l->v32, r->v64));
            } else {
                double d = real_of(r);
                set_number(l, l->v32 / d);
            }
            break;
        case K::Int64:
            if (r->Is(K::Ptr)) {
                report_operand_type_error("/=", l, r);
            } else if (r->Is(K::Int32) || r->Is(K::Int64)) {
                int64_t b = r->Is(K::Int32) ? r->v32 : r->v64;
                if (b == 0) {
                    RaiseError("divide by zero");
                    break;
                }
                set_int64(l, quotient(l->v64, b));
            } else {
                double d = real_of(r);
                set_number(l, static_cast<double>(l->v64) / d);
            }
            break;
        default:
            report_operand_type_error("/=", l, r);
            break;
    }
    return l;
}

namespace {
// The divisor of the real remainders; false (after the message) for 0 and NaN.
bool mod_divisor(const RValue* r, double* d) {
    *d = real_of(r);
    if (*d == 0.0 || std::isnan(*d)) {
        RaiseError("unable to mod by 0");
        return false;
    }
    return true;
}
}  // namespace

RValue* value_mod_assign(RValue* l, const RValue* r) {
    double d = 0.0;
    switch (l->Kind()) {
        case K::Number:
        case K::Bool:
            if (r->Is(K::Ptr)) {
                report_operand_type_error("%=", l, r);
            } else if (mod_divisor(r, &d)) {
                set_real_kept(l, std::fmod(l->real, d));
            }
            break;
        case K::String: {
            double a = RValue_ToReal(l);
            if (mod_divisor(r, &d)) set_number(l, std::fmod(a, d));
            break;
        }
        case K::Int32:
            if (r->Is(K::Ptr)) {
                report_operand_type_error("%=", l, r);
            } else if (r->Is(K::Int32)) {
                if (r->v32 == 0) {
                    RaiseError("unable to mod by 0");
                    break;
                }
                set_int32(l, remainder(l->v32, r->v32));
            } else if (r->Is(K::Int64)) {
                if (r->v64 == 0) {
                    RaiseError("unable to mod by 0");
                    break;
                }
                set_int64(l, remainder<int64_t>(l->v32, r->v64));
            } else if (mod_divisor(r, &d)) {
                set_number(l, std::fmod(static_cast<double>(l->v32), d));
            }
            break;
        case K::Int64:
            if (r->Is(K::Ptr)) {
                report_operand_type_error("%=", l, r);
            } else if (r->Is(K::Int32) || r->Is(K::Int64)) {
                int64_t b = r->Is(K::Int32) ? r->v32 : r->v64;
                if (b == 0) {
                    RaiseError("unable to mod by 0");
                    break;
                }
                set_int64(l, remainder(l->v64, b));
            } else if (mod_divisor(r, &d)) {
                set_number(l, std::fmod(static_cast<double>(l->v64), d));
            }
            break;
        default:
            report_operand_type_error("%=", l, r);
            break;
    }
    return l;
}

// ---------------------------------------------------------------------------------------------
// Two-operand forms

RValue* value_add(RValue* out, const RValue* l, const RValue* r) { return two_operand(out, l, r, value_add_assign); }
RValue* value_sub(RValue* out, const RValue* l, const RValue* r) { return two_operand(out, l, r, value_sub_assign); }
RValue* value_mul(RValue* out, const RValue* l, const RValue* r) { return two_operand(out, l, r, value_mul_assign); }
RValue* value_div(RValue* out, const RValue* l, const RValue* r) { return two_operand(out, l, r, value_div_assign); }
RValue* value_mod(RValue* out, const RValue* l, const RValue* r) { return two_operand(out, l, r, value_mod_assign); }

RValue* value_add_int(RValue* out, const RValue* l, int32_t i) {
    RValue tmp{};
    value_copy_construct(&tmp, l);
    value_add_assign_int(&tmp, i);
    free_value(out);
    *out = tmp;
    return out;
}

RValue* value_sub_int(RValue* out, const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return two_operand(out, l, &r, value_sub_assign);
}

RValue* value_mul_int(RValue* out, const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return two_operand(out, l, &r, value_mul_assign);
}

RValue* value_add_real(RValue* out, const RValue* l, double x) {
    RValue tmp{};
    value_copy_construct(&tmp, l);
    value_add_assign_real(&tmp, x);
    free_value(out);
    *out = tmp;
    return out;
}

RValue* value_sub_real(RValue* out, const RValue* l, double x) {
    RValue r = number_value(x);
    return two_operand(out, l, &r, value_sub_assign);
}

RValue* value_mul_real(RValue* out, const RValue* l, double x) {
    RValue r = number_value(x);
    return two_operand(out, l, &r, value_mul_assign);
}

RValue* value_div_real(RValue* out, const RValue* l, double x) {
    RValue r = number_value(x);
    return two_operand(out, l, &r, value_div_assign);
}

RValue* value_add_float(RValue* out, const RValue* l, float x) { return value_add_real(out, l, static_cast<double>(x)); }

RValue* value_add_int64(RValue* out, const RValue* l, int64_t v) {
    RValue tmp{};
    value_copy_construct(&tmp, l);
    value_add_assign_int64(&tmp, v);
    free_value(out);
    *out = tmp;
    return out;
}

RValue* int_add_value(RValue* out, int32_t i, const RValue* r) {
    RValue l = number_value(i);
    return two_operand(out, &l, r, value_add_assign);
}

RValue* int_sub_value(RValue* out, int32_t i, const RValue* r) {
    RValue l = number_value(i);
    return two_operand(out, &l, r, value_sub_assign);
}

RValue* int_mul_value(RValue* out, int32_t i, const RValue* r) {
    RValue l = number_value(i);
    return two_operand(out, &l, r, value_mul_assign);
}

RValue* real_sub_value(RValue* out, double x, const RValue* r) {
    RValue l = number_value(x);
    return two_operand(out, &l, r, value_sub_assign);
}

RValue* real_mul_value(RValue* out, double x, const RValue* r) {
    RValue l = number_value(x);
    return two_operand(out, &l, r, value_mul_assign);
}

RValue* real_div_value(RValue* out, double x, const RValue* r) {
    RValue l = number_value(x);
    return two_operand(out, &l, r, value_div_assign);
}

// ---------------------------------------------------------------------------------------------
// Increments

RValue* value_increment(RValue* v) {
    switch (v->Kind()) {
        case K::Number:
        case K::Bool:
            set_number(v, v->real + 1.0);
            break;
        case K::String: {
            double d = RValue_ToReal(v);
            set_number(v, d + 1.0);
            break;
        }
        case K::Int32:
            set_int32(v, add32(v->v32, 1));
            break;
        case K::Int64:
            set_int64(v, add64(v->v64, 1));
            break;
        default:
            report_operand_type_error("++", v, v);
            break;
    }
    return v;
}

RValue* value_decrement(RValue* v) {
    switch (v->Kind()) {
        case K::Number:
        case K::Bool:
            set_real_kept(v, v->real - 1.0);
            break;
        case K::String: {
            double d = RValue_ToReal(v);
            set_number(v, d - 1.0);
            break;
        }
        case K::Int32:
            set_int32(v, sub32(v->v32, 1));
            break;
        case K::Int64:
            set_int64(v, sub64(v->v64, 1));
            break;
        default:
            report_operand_type_error("--", v, v);
            break;
    }
    return v;
}

RValue* value_post_increment(RValue* out, RValue* v) {
    RValue old{};
    value_copy_construct(&old, v);
    value_increment(v);
    free_value(out);
    *out = old;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Comparisons

namespace {
int eq(const RValue* l, const RValue* r) { return RValue_Compare(l, r, MathEpsilon, k_CompareEquality); }
int ord(const RValue* l, const RValue* r) { return RValue_Compare(l, r, MathEpsilon, k_CompareOrdering); }
}  // namespace

namespace {
const char* text_or_empty(const RValue* v) { return v->str != nullptr && v->str->m_text != nullptr ? v->str->m_text : ""; }
}  // namespace

bool value_equals(const RValue* l, const RValue* r) {
    // The scripts' usual questions, answered here as the comparison answers them: two numbers
    // are equal within the tolerance (equal infinities are equal, NaN is equal to nothing unless
    // the tolerance is 0); two strings by their bytes, one record being equal to itself.
    const RValueKind lk = l->Kind(), rk = r->Kind();
    if (lk == RValueKind::Number && rk == RValueKind::Number) {
        const double a = l->real, b = r->real;
        double d = a - b;
        if (std::isnan(d)) d = (std::isinf(a) && std::isinf(b)) ? 0.0 : 2.0 * MathEpsilon;
        return std::fabs(d) <= MathEpsilon;
    }
    if (lk == RValueKind::String && rk == RValueKind::String)
        return l->str == r->str || std::strcmp(text_or_empty(l), text_or_empty(r)) == 0;
    return eq(l, r) == 0;
}
bool value_equals_int(const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return eq(l, &r) == 0;
}
bool value_equals_int64(const RValue* l, int64_t v) {
    RValue r = int64_value(v);
    return eq(l, &r) == 0;
}
bool value_not_equals(const RValue* l, const RValue* r) { return eq(l, r) != 0; }
bool value_not_equals_int(const RValue* l, int32_t i) { return !value_equals_int(l, i); }
bool value_not_equals_int64(const RValue* l, int64_t v) { return !value_equals_int64(l, v); }
bool value_less(const RValue* l, const RValue* r) { return ord(l, r) == -1; }
bool value_less_int(const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return ord(l, &r) == -1;
}
bool value_less_real(const RValue* l, double x) {
    RValue r = number_value(x);
    return ord(l, &r) == -1;
}
bool value_less_equal(const RValue* l, const RValue* r) {
    int c = ord(l, r);
    return c == 0 || c == -1;
}
bool value_less_equal_int(const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return value_less_equal(l, &r);
}
bool value_greater(const RValue* l, const RValue* r) { return ord(l, r) == 1; }
bool value_greater_int(const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return ord(l, &r) == 1;
}
bool value_greater_than_real(const RValue* l, double x) {
    RValue r = number_value(x);
    return ord(l, &r) == 1;
}
bool value_greater_equal(const RValue* l, const RValue* r) {
    int c = ord(l, r);
    return c == 0 || c == 1;
}
bool value_greater_equal_int(const RValue* l, int32_t i) {
    RValue r = number_value(i);
    return value_greater_equal(l, &r);
}
bool value_greater_equal_int64_3(const RValue* l) {
    RValue r = int64_value(3);
    return value_greater_equal(l, &r);
}
