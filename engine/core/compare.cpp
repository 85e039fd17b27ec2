// RValue_Compare kind pair by kind pair, the value hashes and the kind names.
#include "engine/core/compare.h"

#include <cmath>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/crc32.h"
#include "engine/core/errors.h"
#include "engine/core/number.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"

double MathEpsilon = 0.00001;

namespace {

using K = RValueKind;

int numeric(double a, double b, double epsilon) {
    double d = a - b;
    if (std::isnan(d)) d = (std::isinf(a) && std::isinf(b)) ? 0.0 : 2.0 * epsilon;
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}

int single(double a, double b, double epsilon) {
    float fa = static_cast<float>(a);
    float fb = static_cast<float>(b);
    float d = fa - fb;
    double dd = d;
    if (std::isnan(dd)) dd = (std::isinf(fa) && std::isinf(fb)) ? 0.0 : 2.0 * epsilon;
    if (std::fabs(dd) <= epsilon) return 0;
    return dd < 0 ? -1 : 1;
}

template <typename T>
int integer(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

const char* text_of(const RValue* v) { return RValue_GetTextOrEmpty(v); }

// A ref standing in for an integer is its index.
int32_t index_of(const RValue* v) { return v->v32; }

bool parse_real(const RValue* s, int mode, double* out) {
    bool failed = false;
    *out = StringToReal(text_of(s), mode == k_CompareOrdering, &failed);
    return !failed;
}

bool parse_int64(const RValue* s, int mode, int64_t* out) {
    bool failed = false;
    *out = StringToInt64(text_of(s), mode == k_CompareOrdering, &failed);
    return !failed;
}

bool parse_bool(const RValue* s, int mode, int64_t* out) {
    bool failed = false;
    *out = StringToBool(text_of(s), mode == k_CompareOrdering, &failed) ? 1 : 0;
    return !failed;
}

int illegal_array(int mode) {
    if (mode == k_CompareOrdering) RaiseError("Illegal array use");
    return 1;
}

int unset_compare() {
    RaiseError("Cannot compare unset variables");
    return 0;
}

// What a number, int32, int64, bool, ref or struct on the left answers for a right side it has
// no rule of its own for: an array is illegal, undefined is not comparable, unset raises, and
// anything else differs.
int against_other(K rk, int mode) {
    switch (rk) {
        case K::Array:
            return illegal_array(mode);
        case K::Undefined:
            return k_CompareNotComparable;
        case K::Unset:
            return unset_compare();
        default:
            return 1;
    }
}

int byte_compare(const char* a, const char* b) {
    int r = std::strcmp(a, b);  // strcmp compares as unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int address_compare(const void* a, const void* b) {
    if (a == b) return 0;
    return a < b ? 1 : -1;
}

// A string against an integer-like right side: the string parsed by StringToInt64 (low 32
// bits when the other side is an int32 or a ref) against the integer.
int string_vs_int(const RValue* s, int64_t other, bool low32, int mode, bool string_left) {
    int64_t parsed = 0;
    if (!parse_int64(s, mode, &parsed)) return 1;
    if (low32) parsed = static_cast<int32_t>(parsed);
    return string_left ? integer(parsed, other) : integer(other, parsed);
}

}  // namespace

int RValue_Compare(const RValue* l, const RValue* r, double eps, int mode) {
    const K lk = l->Kind();
    const K rk = r->Kind();
    switch (lk) {
        case K::Number:
            switch (rk) {
                case K::Number:
                case K::Bool:
                    return numeric(l->real, r->real, eps);
                case K::String: {
                    double d = 0.0;
                    return parse_real(r, mode, &d) ? numeric(l->real, d, eps) : 1;
                }
                case K::Int32:
                case K::Ref:
                    return single(l->real, index_of(r), eps);
                case K::Int64:
                    return numeric(l->real, static_cast<double>(r->v64), eps);
                case K::Array:
                case K::Undefined:
                case K::Unset:
                    return against_other(rk, mode);
                default:
                    return -1;
            }
        case K::String:
            switch (rk) {
                case K::Number: {
                    double d = 0.0;
                    return parse_real(l, mode, &d) ? numeric(d, r->real, eps) : 1;
                }
                case K::String:
                    return byte_compare(text_of(l), text_of(r));
                case K::Int32:
                case K::Ref:
                    return string_vs_int(l, index_of(r), true, mode, true);
                case K::Int64:
                    return string_vs_int(l, r->v64, false, mode, true);
                case K::Bool: {
                    int64_t b = 0;
                    return parse_bool(l, mode, &b) ? integer(b, TruncToInt64(r->real)) : 1;
                }
                default:
                    return 1;
            }
        case K::Array:
            switch (rk) {
                case K::Number:
                case K::Int32:
                case K::Int64:
                case K::Bool:
                case K::Ref:
                    return illegal_array(mode);
                case K::Array:
                    return (l->arr != nullptr && l->arr == r->arr) ? 0 : 1;
                case K::Undefined:
                    return l->arr == nullptr ? 0 : 1;
                case K::Unset:
                    return unset_compare();
                default:
                    return 1;
            }
        case K::Undefined:
            switch (rk) {
                case K::Number:
                case K::Int32:
                case K::Int64:
                case K::Bool:
                case K::Ref:
                    return k_CompareNotComparable;
                case K::Array:
                    return r->arr == nullptr ? 0 : 1;
                case K::Undefined:
                    return 0;
                default:
                    return 1;
            }
        case K::Object:
            switch (rk) {
                case K::Object:
                    return address_compare(l->obj, r->obj);
                default:
                    return against_other(rk, mode);
            }
        case K::Int32:
            switch (rk) {
                case K::Number:
                    return single(l->v32, r->real, eps);
                case K::String:
                    return string_vs_int(r, l->v32, true, mode, false);
                case K::Int32:
                    return integer(l->v32, r->v32);
                case K::Int64:
                    return integer<int64_t>(l->v32, r->v64);
                case K::Bool:
                    return integer<int64_t>(l->v32, TruncToInt64(r->real));
                default:
                    return against_other(rk, mode);
            }
        case K::Int64:
            switch (rk) {
                case K::Number:
                    return numeric(static_cast<double>(l->v64), r->real, eps);
                case K::String:
                    return string_vs_int(r, l->v64, false, mode, false);
                case K::Int32:
                case K::Ref:
                    return integer<int64_t>(l->v64, index_of(r));
                case K::Int64:
                    return integer(l->v64, r->v64);
                case K::Bool:
                    return integer(l->v64, TruncToInt64(r->real));
                default:
                    return against_other(rk, mode);
            }
        case K::Bool:
            switch (rk) {
                case K::Number:
                case K::Bool:
                    return numeric(l->real, r->real, eps);
                case K::String: {
                    int64_t b = 0;
                    return parse_bool(r, mode, &b) ? integer(TruncToInt64(l->real), b) : 1;
                }
                case K::Int32:
                case K::Ref:
                    return integer<int64_t>(TruncToInt64(l->real), index_of(r));
                case K::Int64:
                    return integer(TruncToInt64(l->real), r->v64);
                default:
                    return against_other(rk, mode);
            }
        case K::Ref:
            switch (rk) {
                case K::Number:
                    return single(index_of(l), r->real, eps);
                case K::String:
                    return string_vs_int(r, index_of(l), true, mode, false);
                case K::Int64:
                    return integer<int64_t>(index_of(l), r->v64);
                case K::Bool:
                    return integer<int64_t>(index_of(l), TruncToInt64(r->real));
                case K::Ref:
                    return integer(l->v64, r->v64);
                default:
                    return against_other(rk, mode);
            }
        case K::Unset:
            switch (rk) {
                case K::String:
                case K::Undefined:
                    return 1;
                case K::Number:
                case K::Array:
                case K::Object:
                case K::Int32:
                case K::Int64:
                case K::Bool:
                case K::Ref:
                case K::Unset:
                    return unset_compare();
                default:
                    return 1;
            }
        case K::Ptr:
            if (rk == K::Ptr) return address_compare(l->ptr, r->ptr);
            return 1;
        default:
            return 1;
    }
}

uint64_t RValue_Hash(const RValue* v) {
    switch (v->Kind()) {
        case K::String:
            return v->str != nullptr ? Crc32_String(v->str->m_text != nullptr ? v->str->m_text : "") : 0;
        case K::Undefined:
            return 1;
        case K::Int32:
            return static_cast<uint64_t>(static_cast<int64_t>(v->v32));
        case K::Unset:
            RaiseError("HASH argument is unset");
            return static_cast<uint64_t>(v->v64);
        default:
            return static_cast<uint64_t>(v->v64);
    }
}

uint32_t RValue_Hash32(const RValue* v) {
    switch (v->Kind()) {
        case K::Number:
            return static_cast<uint32_t>(TruncToInt32(v->real));
        case K::String:
            return v->str != nullptr ? Crc32_String(v->str->m_text != nullptr ? v->str->m_text : "") : 0;
        case K::Array:
            return v->arr != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->m_items)) : 0;
        case K::Undefined:
            return 1;
        case K::Unset:
            RaiseError("HASH argument is unset");
            return static_cast<uint32_t>(v->v64);
        default:
            return static_cast<uint32_t>(v->v64);
    }
}

const char* RValue_KindName(const RValue* v) {
    static const char* const k_names[] = {"number", "string", "array", "ptr",  "vec3",   "undefined",
                                          "struct", "int32",  "vec4",  "vec44", "int64", "accessor",
                                          "null",   "bool",   "iterator", "ref"};
    uint32_t kind = v->kind & k_RValueKindMask;
    if (kind > 15) return "unknown";
    if (kind == static_cast<uint32_t>(K::Object) && v->obj != nullptr && v->obj->Kind() == ObjectKind::ScriptRef) {
        return "method";
    }
    return k_names[kind];
}
