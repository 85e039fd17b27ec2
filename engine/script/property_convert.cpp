// Conversions of the language layer: to primitive, number, 32-bit integers, text and boolean,
// with the abstract and strict equalities, SameValue and the less-than comparison.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/number.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"

namespace {

bool is_numeric_kind(RValueKind k)
{
    return k == RValueKind::Number || k == RValueKind::Int32 || k == RValueKind::Int64 || k == RValueKind::Ref;
}

bool is_primitive_kind(RValueKind k)
{
    switch (k) {
    case RValueKind::Number:
    case RValueKind::String:
    case RValueKind::Undefined:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Null:
    case RValueKind::Bool:
    case RValueKind::Ref: return true;
    default: return false;
    }
}

double numeric_value(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Int32:
    case RValueKind::Ref: return double(v.v32);
    case RValueKind::Int64: return double(v.v64);
    default: return v.real;
    }
}

void set_number(RValue* out, double d)
{
    value_from_real(out, d);
    out->flags = 0;
}

// One UTF-8 code point at p (a lone byte that starts nothing decodes as itself).
uint32_t decode_utf8(const unsigned char* p, int* length)
{
    uint32_t c = p[0];
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n == 1) {
        *length = 1;
        return c;
    }
    uint32_t cp = c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        cp = cp << 6 | (p[i] & 0x3F);
    }
    *length = n;
    return cp;
}

const char* skip_white(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int n = 1;
        uint32_t cp = decode_utf8(p, &n);
        if (!IsJsWhiteSpace(cp)) break;
        p += n;
    }
    return reinterpret_cast<const char*>(p);
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void text_to_number(RValue* out, const char* text, bool want_int64)
{
    const char* p = skip_white(text ? text : "");
    if (*p == '\0') return set_number(out, 0.0);
    const char* end = p;
    bool is_int64 = false;
    int64_t i64 = 0;
    double d = std::nan("");
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        end = p + 2;
        uint64_t v = 0;
        while (hex_value(*end) >= 0) v = v << 4 | uint64_t(hex_value(*end++));
        if (end == p + 2) return set_number(out, std::nan(""));
        i64 = int64_t(v);
        is_int64 = want_int64 || i64 < INT32_MIN || i64 > INT32_MAX;
        d = double(i64);
    } else if (std::strncmp(p, "+Infinity", 9) == 0) {
        d = INFINITY;
        end = p + 9;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        d = -INFINITY;
        end = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        d = INFINITY;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        // The process never leaves the "C" locale, so strtod reads a '.' decimal point.
        char* stop = nullptr;
        d = std::strtod(p, &stop);
        end = stop;
    }
    if (*skip_white(end) != '\0' || end == p) return set_number(out, std::nan(""));
    if (is_int64) {
        value_from_int64(out, i64);
        out->flags = 0;
        return;
    }
    set_number(out, d);
}

} // namespace

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint)
{
    RValueKind k = value->Kind();
    if (is_primitive_kind(k)) {
        value_copy_construct(out, value);
        return k_JsOk;
    }
    if (k == RValueKind::Object) {
        if (value->obj == nullptr) {
            out->v64 = 0;
            out->flags = 0;
            out->kind = uint32_t(RValueKind::Null);
            return k_JsOk;
        }
        return JS_OrdinaryToPrimitive(value->obj, out, hint);
    }
    RaiseError("unhandled type for F_JS_ToPrimitive (%d)", int(value->kind & k_RValueKindMask));
    return k_JsFailed;
}

namespace {

// Tries one conversion method of object: 0 with a primitive in out, 1 when the method is
// missing or gave no primitive, 2 when an exception is pending.
int try_method(QJObjectBase* object, const char* name, RValue* out)
{
    RValue found;
    JS_CallGetHook(object, &found, name);
    if (found.Is(RValueKind::Unset) && object->m_prototype != nullptr) JS_GetProperty(object->m_prototype, &found, name);
    RValue resolved;
    value_init_unset(&resolved);
    if (JS_AccessorPairOf(&found) != nullptr) {
        value_from_undefined(&resolved);
        CallAccessorGetter(object, &resolved, &found);
    } else {
        value_copy_construct(&resolved, &found);
    }
    int answer = k_JsFailed;
    if (resolved.Is(RValueKind::Object) && resolved.obj != nullptr && IsFunctionObject(resolved.obj)) {
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        auto* self = reinterpret_cast<CInstance*>(object);
        int code = CallFunctionObject(self, self, &result, resolved.obj, 0, nullptr);
        if (code == k_JsPending) {
            answer = k_JsPending;
        } else if (is_primitive_kind(result.Kind())) {
            value_copy_construct(out, &result);
            answer = k_JsOk;
        }
        free_value(&result);
    } else if (!resolved.Is(RValueKind::Unset) && !resolved.Is(RValueKind::Object) &&
               !is_primitive_kind(resolved.Kind())) {
        RaiseError("unhandled type for JS_IsCallable %d", int(resolved.kind & k_RValueKindMask));
    }
    free_value(&resolved);
    return answer;
}

bool is_date(const QJObjectBase* object)
{
    return object->m_class_name != nullptr && std::strcmp(object->m_class_name, "Date") == 0;
}

} // namespace

int JS_OrdinaryToPrimitive(QJObjectBase* object, RValue* out, int hint)
{
    bool text_first = hint == k_HintString || (is_date(object) && hint != 0 && hint != 7 && hint != 10);
    if (text_first) {
        for (const char* name : {"toString", "valueOf"}) {
            int code = try_method(object, name, out);
            if (code != k_JsFailed) return code;
        }
        return k_JsFailed;
    }
    int code = try_method(object, "valueOf", out);
    if (code != k_JsFailed) return code;
    set_number(out, std::nan(""));
    return k_JsOk;
}

int JS_ToNumber(RValue* out, const RValue* value, bool want_int64)
{
    switch (value->Kind()) {
    case RValueKind::Number:
    case RValueKind::Bool: set_number(out, value->real); return k_JsOk;
    case RValueKind::Int32:
    case RValueKind::Ref: set_number(out, double(value->v32)); return k_JsOk;
    case RValueKind::Int64: set_number(out, double(value->v64)); return k_JsOk;
    case RValueKind::Null: set_number(out, 0.0); return k_JsOk;
    case RValueKind::String: text_to_number(out, RValue_GetTextOrEmpty(value), want_int64); return k_JsOk;
    case RValueKind::Object: {
        if (value->obj != nullptr && value->obj->Kind() == ObjectKind::Instance) {
            set_number(out, double(static_cast<CInstance*>(value->obj)->m_id));
            return k_JsOk;
        }
        RValue primitive;
        value_init_unset(&primitive);
        int code = F_JS_ToPrimitive(&primitive, value, k_HintNumber);
        if (code == k_JsOk) code = JS_ToNumber(out, &primitive, want_int64);
        free_value(&primitive);
        return code;
    }
    default: set_number(out, std::nan("")); return k_JsOk;
    }
}

int JS_ToInt32(RValue* out, const RValue* value)
{
    RValue n;
    int code = JS_ToNumber(&n, value, false);
    if (code != k_JsOk) return code;
    double x = n.Is(RValueKind::Int64) ? double(n.v64) : n.real;
    if (!std::isfinite(x) || x == 0.0) return set_number(out, 0.0), k_JsOk;
    double t = std::trunc(x);
    if (std::fabs(t) >= 9223372036854775808.0) return set_number(out, 0.0), k_JsOk;
    auto low = uint32_t(uint64_t(int64_t(t)));
    set_number(out, double(int32_t(low)));
    return k_JsOk;
}

int JS_ToUint32(RValue* out, const RValue* value)
{
    RValue n;
    int code = JS_ToNumber(&n, value, false);
    if (code != k_JsOk) return code;
    double x = n.Is(RValueKind::Int64) ? double(n.v64) : n.real;
    if (!std::isfinite(x) || x == 0.0) return set_number(out, 0.0), k_JsOk;
    double t = std::trunc(x);
    if (std::fabs(t) >= 9223372036854775808.0) return set_number(out, 0.0), k_JsOk;
    set_number(out, double(uint32_t(uint64_t(int64_t(t)))));
    return k_JsOk;
}

void JS_NumberToText(char* buffer, double x, int digits, int size)
{
    if (buffer == nullptr || size < (digits > 0 ? digits : 0) + 10) return;
    if (std::isnan(x)) {
        std::snprintf(buffer, size_t(size), "NaN");
    } else if (std::isinf(x)) {
        std::snprintf(buffer, size_t(size), x < 0 ? "-Infinity" : "Infinity");
    } else if (x == 0.0) {
        std::snprintf(buffer, size_t(size), std::signbit(x) ? "-0" : "0");
    } else {
        char text[160];
        int decpt = 0;
        bool negative = false;
        char* end = Dtoa_Digits(x, digits > 0 ? 2 : 0, digits > 0 ? digits : 0, text, &decpt, &negative);
        if (Dtoa_Format(buffer, text, end, decpt, negative, size) == nullptr) buffer[0] = '\0';
    }
}

int JS_ToString(RValue* out, const RValue* value)
{
    char text[256];
    switch (value->Kind()) {
    case RValueKind::String: value_copy_construct(out, value); return k_JsOk;
    case RValueKind::Int32:
    case RValueKind::Ref: std::snprintf(text, sizeof text, "%d", value->v32); break;
    case RValueKind::Int64: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value->v64)); break;
    case RValueKind::Number: {
        double d = value->real;
        if (d == 0.0) std::snprintf(text, sizeof text, "0");
        else JS_NumberToText(text, d, 0, int(sizeof text));
        break;
    }
    case RValueKind::Undefined: std::snprintf(text, sizeof text, "undefined"); break;
    case RValueKind::Null: std::snprintf(text, sizeof text, "null"); break;
    case RValueKind::Bool: std::snprintf(text, sizeof text, value->real != 0.0 ? "true" : "false"); break;
    case RValueKind::Object: {
        RValue primitive;
        value_init_unset(&primitive);
        int code = F_JS_ToPrimitive(&primitive, value, k_HintString);
        if (code == k_JsOk) code = JS_ToString(out, &primitive);
        free_value(&primitive);
        return code;
    }
    default: std::snprintf(text, sizeof text, "[[unknown]]"); break;
    }
    RValue_InitString(out, text);
    out->flags = 0;
    return k_JsOk;
}

bool JS_ToBoolean(const RValue* value)
{
    switch (value->Kind()) {
    case RValueKind::Number: return value->real != 0.0 && !std::isnan(value->real);
    case RValueKind::Int32:
    case RValueKind::Ref: return value->v32 != 0;
    case RValueKind::Int64: return value->v64 != 0;
    case RValueKind::Object: return true;
    case RValueKind::String: return RValue_GetTextOrEmpty(value)[0] != '\0';
    case RValueKind::Bool: return value->real != 0.0;
    case RValueKind::Undefined:
    case RValueKind::Null: return false;
    default:
        RaiseError("unhandled type (%d) for JS_ToBoolean", int(value->kind & k_RValueKindMask));
        return false;
    }
}

bool JS_IsCallable(const RValue* value)
{
    RValueKind k = value->Kind();
    if (k == RValueKind::Object) return value->obj != nullptr && IsFunctionObject(value->obj);
    if (is_primitive_kind(k) || k == RValueKind::Unset) return false;
    RaiseError("unhandled type for JS_IsCallable %d", int(value->kind & k_RValueKindMask));
    return false;
}

namespace {

bool texts_equal(const RValue* l, const RValue* r)
{
    return std::strcmp(RValue_GetTextOrEmpty(l), RValue_GetTextOrEmpty(r)) == 0;
}

bool nullish(RValueKind k) { return k == RValueKind::Undefined || k == RValueKind::Null; }

} // namespace

int JS_AbstractEquals(RValue* out, const RValue* left, const RValue* right)
{
    RValueKind lk = left->Kind();
    RValueKind rk = right->Kind();
    auto answer = [out](bool equal) {
        set_number(out, equal ? 1.0 : 0.0);
        return k_JsOk;
    };
    if (lk == rk) {
        switch (lk) {
        case RValueKind::Number: return answer(left->real == right->real);
        case RValueKind::String: return answer(texts_equal(left, right));
        case RValueKind::Undefined:
        case RValueKind::Null: return answer(true);
        case RValueKind::Object: return answer(left->obj == right->obj);
        case RValueKind::Bool: return answer(left->real == right->real);
        default: return answer(false);
        }
    }
    if (nullish(lk) && nullish(rk)) return answer(true);
    bool l_num = lk == RValueKind::Number;
    bool r_num = rk == RValueKind::Number;
    bool l_str = lk == RValueKind::String;
    bool r_str = rk == RValueKind::String;
    if ((l_num && r_str) || rk == RValueKind::Bool) {
        RValue n;
        if (JS_ToNumber(&n, right, false) != k_JsOk) {
            RaiseError("Failed to convert right-hand-side of == to a number.");
            return k_JsFailed;
        }
        return JS_AbstractEquals(out, left, &n);
    }
    if ((l_str && r_num) || lk == RValueKind::Bool) {
        RValue n;
        if (JS_ToNumber(&n, left, false) != k_JsOk) {
            RaiseError("Failed to convert left-hand-side of == to a number.");
            return k_JsFailed;
        }
        return JS_AbstractEquals(out, &n, right);
    }
    if ((l_num || l_str) && rk == RValueKind::Object) {
        RValue p;
        value_init_unset(&p);
        if (F_JS_ToPrimitive(&p, right, k_HintNumber) != k_JsOk) {
            RaiseError("Failed to convert right-hand-side of == to a primitive.");
            return k_JsFailed;
        }
        int code = p.Is(RValueKind::Object) ? answer(false) : JS_AbstractEquals(out, left, &p);
        free_value(&p);
        return code;
    }
    if ((r_num || r_str) && lk == RValueKind::Object) {
        RValue p;
        value_init_unset(&p);
        if (F_JS_ToPrimitive(&p, left, k_HintNumber) != k_JsOk) {
            RaiseError("Failed to convert left-hand-side of == to a primitive.");
            return k_JsFailed;
        }
        int code = p.Is(RValueKind::Object) ? answer(false) : JS_AbstractEquals(out, &p, right);
        free_value(&p);
        return code;
    }
    return answer(false);
}

bool JS_StrictEquals(const RValue* left, const RValue* right)
{
    RValueKind lk = left->Kind();
    RValueKind rk = right->Kind();
    bool r_numeric = is_numeric_kind(rk) || rk == RValueKind::Bool;
    if (lk == RValueKind::Number || lk == RValueKind::Bool) {
        if (!r_numeric) return false;
        return left->real == RValue_ToReal(right);
    }
    if (lk != rk) return false;
    switch (lk) {
    case RValueKind::String: return texts_equal(left, right);
    case RValueKind::Undefined:
    case RValueKind::Null: return true;
    case RValueKind::Object: return left->obj == right->obj;
    default: return false;
    }
}

bool JS_SameValue(const RValue* left, const RValue* right)
{
    RValueKind lk = left->Kind();
    if (lk != right->Kind()) return false;
    if (is_numeric_kind(lk) || lk == RValueKind::Bool) return numeric_value(*left) == numeric_value(*right);
    switch (lk) {
    case RValueKind::String: return texts_equal(left, right);
    case RValueKind::Undefined:
    case RValueKind::Null: return true;
    case RValueKind::Object: return left->obj == right->obj;
    default: return false;
    }
}

int JS_LessThan(RValue* out, const RValue* left, const RValue* right, bool left_first)
{
    RValue lp;
    RValue rp;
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
    int lc = k_JsOk;
    int rc = k_JsOk;
    if (left_first) {
        lc = F_JS_ToPrimitive(&lp, left, k_HintNumber);
        if (lc == k_JsOk) rc = F_JS_ToPrimitive(&rp, right, k_HintNumber);
    } else {
        rc = F_JS_ToPrimitive(&rp, right, k_HintNumber);
        if (rc == k_JsOk) lc = F_JS_ToPrimitive(&lp, left, k_HintNumber);
    }
    if (lc != k_JsOk || rc != k_JsOk) {
        RaiseError("Comparison failed to convert left argument to primitive value.");
        return k_JsFailed;
    }
    auto answer = [out](bool less) {
        set_number(out, less ? 1.0 : 0.0);
        return k_JsOk;
    };
    if (lp.Is(RValueKind::String) && rp.Is(RValueKind::String)) {
        const auto* l = reinterpret_cast<const unsigned char*>(RValue_GetTextOrEmpty(&lp));
        const auto* r = reinterpret_cast<const unsigned char*>(RValue_GetTextOrEmpty(&rp));
        size_t ln = std::strlen(reinterpret_cast<const char*>(l));
        size_t rn = std::strlen(reinterpret_cast<const char*>(r));
        if (rn <= ln && std::memcmp(l, r, rn) == 0) return answer(false);
        if (ln < rn && std::memcmp(l, r, ln) == 0) return answer(true);
        while (true) {
            int a = 1;
            int b = 1;
            uint32_t lc_point = decode_utf8(l, &a);
            uint32_t rc_point = decode_utf8(r, &b);
            if (lc_point == 0 || rc_point == 0) {
                RaiseError("I don't think we should get here...");
                return answer(true);
            }
            if (lc_point != rc_point) return answer(lc_point < rc_point);
            l += a;
            r += b;
        }
    }
    RValue ln;
    RValue rn;
    if (JS_ToNumber(&ln, &lp, false) != k_JsOk || JS_ToNumber(&rn, &rp, false) != k_JsOk) return k_JsFailed;
    double x = ln.Is(RValueKind::Int64) ? double(ln.v64) : ln.real;
    double y = rn.Is(RValueKind::Int64) ? double(rn.v64) : rn.real;
    if (std::isnan(x) || std::isnan(y)) {
        value_from_undefined(out);
        out->flags = 0;
        return k_JsOk;
    }
    if (x == y) return answer(false);
    if (x == INFINITY) return answer(false);
    if (y == INFINITY) return answer(true);
    if (y == -INFINITY) return answer(false);
    if (x == -INFINITY) return answer(true);
    return answer(x < y);
}
