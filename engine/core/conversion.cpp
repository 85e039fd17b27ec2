// The general converters (value to bool, int32, int64, real and pointer), the language number
// conversion they fall back on for structs, and the record of the built-in being called.
#include "engine/core/conversion.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/compare.h"
#include "engine/core/errors.h"
#include "engine/core/number.h"

const BuiltinFunction* g_CurrentBuiltin = nullptr;

namespace {

ToNumberHook g_to_number = nullptr;

// One UTF-8 code point at p (a lone byte counts as itself); *length gets its byte count.
uint32_t decode_utf8(const unsigned char* p, int* length) {
    uint32_t c = p[0];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (n == 1) {
        *length = 1;
        return c;
    }
    uint32_t cp = c & (0xFFu >> (n + 1));
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    *length = n;
    return cp;
}

const unsigned char* skip_js_space(const unsigned char* p) {
    while (*p != 0) {
        int n = 1;
        uint32_t cp = decode_utf8(p, &n);
        if (!IsJsWhiteSpace(cp)) break;
        p += n;
    }
    return p;
}

// The language's text-to-number: white space around a hexadecimal integer, an infinity or a
// decimal number; anything else is NaN, and an empty text is 0.
void text_to_number(RValue* out, const char* text, bool want_int64) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    p = skip_js_space(p);
    value_from_real(out, 0.0);
    if (*p == 0) return;
    const char* s = reinterpret_cast<const char*>(p);
    const char* end = s;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint64_t v = 0;
        const char* q = s + 2;
        while (IsHexDigit(*q, 16)) {
            int d = *q <= '9' ? *q - '0' : (*q | 0x20) - 'a' + 10;
            v = v * 16 + static_cast<uint64_t>(d);
            ++q;
        }
        if (q == s + 2) {
            out->real = nan;
            return;
        }
        auto i = static_cast<int64_t>(v);
        if (want_int64 || i < INT32_MIN || i > INT32_MAX) {
            value_from_int64(out, i);
        } else {
            out->real = static_cast<double>(i);
        }
        end = q;
    } else if (std::strncmp(s, "Infinity", 8) == 0 || std::strncmp(s, "+Infinity", 9) == 0) {
        out->real = std::numeric_limits<double>::infinity();
        end = s + (s[0] == '+' ? 9 : 8);
    } else if (std::strncmp(s, "-Infinity", 9) == 0) {
        out->real = -std::numeric_limits<double>::infinity();
        end = s + 9;
    } else if (*s == '+' || *s == '-' || *s == '.' || (*s >= '0' && *s <= '9')) {
        out->real = ParseDouble(s, &end);
    }
    if (end == s || *skip_js_space(reinterpret_cast<const unsigned char*>(end)) != 0) {
        value_from_real(out, nan);
    }
}

}  // namespace


const char* GetFunctionName(const BuiltinFunction* entry) {
    if (entry == nullptr) return "Unknown Function";
    // A registry entry starts with its name pointer (the registry fixes that layout).
    const char* name = *reinterpret_cast<const char* const*>(entry);
    return name != nullptr ? name : "Unknown Function";
}

void Conversion_SetToNumberHook(ToNumberHook hook) { g_to_number = hook; }
ToNumberHook Conversion_ToNumberHook() { return g_to_number; }

bool Value_ToNumber(RValue* out, const RValue* value, bool want_int64) {
    if (g_to_number != nullptr) return g_to_number(out, value, want_int64);
    switch (value->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            value_from_real(out, value->real);
            return true;
        case RValueKind::Int32:
        case RValueKind::Ref:
            value_from_real(out, static_cast<double>(value->v32));
            return true;
        case RValueKind::Int64:
            value_from_real(out, static_cast<double>(value->v64));
            return true;
        case RValueKind::Null:
            value_from_real(out, 0.0);
            return true;
        case RValueKind::String:
            text_to_number(out, RValue_GetTextOrNull(value), want_int64);
            return true;
        default:
            value_from_real(out, std::numeric_limits<double>::quiet_NaN());
            return true;
    }
}

int64_t TruncToInt64(double d) {
    if (!(d > -9223372036854775809.0 && d < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

int32_t TruncToInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

namespace {
// The number of a struct, for the converters that take one.
RValue struct_number(const RValue* v) {
    RValue n{};
    value_from_real(&n, 0.0);
    Value_ToNumber(&n, v, false);
    return n;
}
}  // namespace

bool RValue_ToBool(const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return v->real > 0.5;
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (text == nullptr) return false;
            bool result = false;
            if (StringToBoolNoReport(text, &result)) return result;
            RaiseError("unable to convert string \"%s\" to bool", text);
            return false;
        }
        case RValueKind::Array:
            RaiseError("bool argument is array");
            return false;
        case RValueKind::Ptr:
        case RValueKind::Object:
        case RValueKind::Int64:
            return v->Is(RValueKind::Int64) ? v->v64 > 0 : v->v64 != 0;
        case RValueKind::Undefined:
            return false;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return v->v32 > 0;
        case RValueKind::Unset:
            RaiseError("bool argument is unset");
            return false;
        default:
            RaiseError("bool argument incorrect type %d", static_cast<int>(v->Kind()));
            return false;
    }
}

int32_t RValue_ToInt32(const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return TruncToInt32(v->real);
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (text == nullptr) return 0;
            int32_t result = 0;
            if (StringToInt32Prefixed(text, &result)) return result;
            RaiseError("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        case RValueKind::Array:
            RaiseError("I32 argument is array");
            return 0;
        case RValueKind::Undefined:
            RaiseError("I32 argument is undefined");
            return 0;
        case RValueKind::Object: {
            RValue n = struct_number(v);
            return RValue_ToInt32(&n);
        }
        case RValueKind::Ptr:
        case RValueKind::Int32:
        case RValueKind::Ref:
        case RValueKind::Int64:
            return v->v32;
        case RValueKind::Unset:
            RaiseError("I32 argument is unset");
            return 0;
        default:
            RaiseError("I32 argument incorrect type %d", static_cast<int>(v->Kind()));
            return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool: {
            double d = v->real;
            if (std::isnan(d)) return 0;
            if (std::isinf(d)) return d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
            return TruncToInt64(d);
        }
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (text == nullptr) return 0;
            int64_t result = 0;
            if (StringToInt64Prefixed(text, &result)) return result;
            RaiseError("unable to convert string \"%s\" to int64", text);
            return 0;
        }
        case RValueKind::Array:
            RaiseError("INT64 argument is array");
            return 0;
        case RValueKind::Undefined:
            RaiseError("I64 argument is undefined");
            return 0;
        case RValueKind::Object: {
            RValue n = struct_number(v);
            return RValue_ToInt64(&n);
        }
        case RValueKind::Ptr:
        case RValueKind::Int64:
            return v->v64;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return v->v32;
        case RValueKind::Unset:
            RaiseError("I64 argument is unset");
            return 0;
        default:
            RaiseError("I64 argument incorrect type %d", static_cast<int>(v->Kind()));
            return 0;
    }
}

double RValue_ToReal(const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return v->real;
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (text == nullptr) return 0.0;
            double d = 0.0;
            if (ParseNumberString(text, &d)) return d;
            RaiseError("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        case RValueKind::Object: {
            RValue n = struct_number(v);
            return n.Is(RValueKind::Int64) ? static_cast<double>(n.v64) : n.real;
        }
        case RValueKind::Int32:
        case RValueKind::Ref:
            return static_cast<double>(v->v32);
        case RValueKind::Int64:
            return static_cast<double>(v->v64);
        case RValueKind::Unset:
            RaiseError("REAL argument is unset");
            return 0.0;
        default:
            RaiseError("REAL argument incorrect type %s", RValue_KindName(v));
            return 0.0;
    }
}

void* RValue_ToPointer(const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            return reinterpret_cast<void*>(static_cast<intptr_t>(TruncToInt64(v->real)));
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (text == nullptr) return nullptr;
            return reinterpret_cast<void*>(static_cast<intptr_t>(ParseInt64(text, 16, nullptr)));
        }
        case RValueKind::Array:
        case RValueKind::Ptr:
        case RValueKind::Object:
        case RValueKind::Int64:
            return v->ptr;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return reinterpret_cast<void*>(static_cast<intptr_t>(v->v32));
        case RValueKind::Undefined:
            RaiseError("PTR argument is undefined");
            return nullptr;
        case RValueKind::Unset:
            RaiseError("PTR argument is unset");
            return nullptr;
        default:
            RaiseError("PTR argument incorrect type %d", static_cast<int>(v->Kind()));
            return nullptr;
    }
}
