// Text to number: the C-library-shaped integer and double parses (hand-written so that the
// process locale never matters) and the string converters of script values.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/errors.h"
#include "engine/core/number.h"

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool starts_with_nocase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

bool equals_nocase(const char* text, const char* word) {
    return starts_with_nocase(text, word) && text[std::strlen(word)] == '\0';
}

bool is_hex(char c) { return digit_value(c) < 16; }

// Reads an unsigned magnitude in base; saturates into *overflow. Returns the end.
const char* read_digits(const char* p, int base, uint64_t limit, uint64_t* value, bool* overflow) {
    uint64_t v = 0;
    *overflow = false;
    for (;; ++p) {
        int d = digit_value(*p);
        if (d >= base) break;
        if (*overflow) continue;
        if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
            *overflow = true;
            continue;
        }
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    *value = v;
    return p;
}

// The shared shape of strtol and strtoll over a magnitude limit.
int64_t parse_integer(const char* text, int base, const char** end, int64_t min, int64_t max) {
    const char* p = text;
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex(p[2])) p += 2;
    uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
    uint64_t magnitude = 0;
    bool overflow = false;
    const char* stop = read_digits(p, base, limit, &magnitude, &overflow);
    if (stop == p) {
        if (end != nullptr) *end = text;
        return 0;
    }
    if (end != nullptr) *end = stop;
    if (overflow) return negative ? min : max;
    if (negative) return magnitude == limit ? min : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

// Decimal order of magnitude of a decimal mantissa and exponent, for parses out of range.
bool decimal_overflows(const char* start, const char* stop) {
    int position = 0;
    bool seen_point = false, seen_digit = false;
    const char* p = start;
    for (; p < stop && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_digit && *p == '0') {
            if (seen_point) --position;
            continue;
        }
        if (!seen_digit) seen_digit = true;
        if (!seen_point) ++position;
    }
    long exponent = 0;
    if (p < stop) {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        for (; p < stop && *p >= '0' && *p <= '9'; ++p) exponent = exponent < 100000 ? exponent * 10 + (*p - '0') : exponent;
        if (negative) exponent = -exponent;
    }
    return position + exponent > 0;
}

}  // namespace

int64_t ParseInt64(const char* text, int base, const char** end) {
    return parse_integer(text, base, end, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int32_t ParseInt32(const char* text, int base, const char** end) {
    return static_cast<int32_t>(
        parse_integer(text, base, end, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double ParseDouble(const char* text, const char** end) {
    const char* p = text;
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double sign = negative ? -1.0 : 1.0;
    if (starts_with_nocase(p, "inf")) {
        p += starts_with_nocase(p, "infinity") ? 8 : 3;
        *end = p;
        return sign * std::numeric_limits<double>::infinity();
    }
    if (starts_with_nocase(p, "nan")) {
        p += 3;
        if (*p == '(') {
            const char* q = p + 1;
            while (digit_value(*q) < 36 || *q == '_') ++q;
            if (*q == ')') p = q + 1;
        }
        *end = p;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (is_hex(p[2]) || (p[2] == '.' && is_hex(p[3])))) {
        const char* q = p + 2;
        double value = 0.0;
        auto result = std::from_chars(q, q + std::strlen(q), value, std::chars_format::hex);
        if (result.ec == std::errc::result_out_of_range) {
            const char* e = std::strpbrk(q, "pP");
            value = (e != nullptr && e < result.ptr && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
        }
        *end = result.ptr;
        return sign * value;
    }
    // Decimal: digits, an optional point and digits (one digit at least), an optional exponent.
    const char* q = p;
    bool digits = false;
    while (*q >= '0' && *q <= '9') ++q, digits = true;
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') ++q, digits = true;
    }
    if (!digits) {
        *end = text;
        return 0.0;
    }
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    double value = 0.0;
    auto result = std::from_chars(p, q, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = decimal_overflows(p, q) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    *end = q;
    return sign * value;
}

bool ParseNumberString(const char* text, double* out) {
    if (text == nullptr) {
        *out = 0.0;
        return false;
    }
    const char* end = nullptr;
    if (text[0] == '0' && text[1] == 'b') {
        int64_t v = ParseInt64(text + 2, 2, &end);
        *out = static_cast<double>(v);
        return end != text + 2;
    }
    *out = ParseDouble(text, &end);
    if (end != text) return true;
    if (std::strncmp(text, "ref ", 4) == 0) {
        *out = ParseDouble(text + 4, &end);
        return end != text + 4;
    }
    return false;
}

bool StringToBoolNoReport(const char* text, bool* out) {
    double d = 0.0;
    if (ParseNumberString(text, &d)) {
        *out = d > 0.5;
        return true;
    }
    const char* t = text != nullptr ? text : "";
    if (equals_nocase(t, "true")) {
        *out = true;
        return true;
    }
    *out = false;
    return equals_nocase(t, "false");
}

bool StringToBool(const char* text, bool report, bool* failed) {
    bool value = false;
    bool known = StringToBoolNoReport(text, &value);
    *failed = !known;
    if (!known && report) RaiseError("unable to convert string \"%s\" to bool", text != nullptr ? text : "");
    return value;
}

double StringToReal(const char* text, bool report, bool* failed) {
    double d = 0.0;
    *failed = !ParseNumberString(text, &d);
    if (*failed && report) RaiseError("unable to convert string \"%s\" to float", text != nullptr ? text : "");
    return d;
}

namespace {
template <typename Int, Int (*Parse)(const char*, int, const char**)>
bool parse_prefixed(const char* text, Int* out) {
    const char* t = text != nullptr ? text : "";
    int base = 10;
    const char* start = t;
    if (t[0] == '0' && t[1] == 'b') {
        base = 2;
        start = t + 2;
    } else if (t[0] == '0' && t[1] == 'x') {
        base = 16;
        start = t + 2;
    }
    const char* end = nullptr;
    *out = Parse(start, base, &end);
    return end != start;
}
}  // namespace

bool StringToInt32Prefixed(const char* text, int32_t* out) { return parse_prefixed<int32_t, ParseInt32>(text, out); }
bool StringToInt64Prefixed(const char* text, int64_t* out) { return parse_prefixed<int64_t, ParseInt64>(text, out); }

int64_t StringToInt64(const char* text, bool report, bool* failed) {
    int64_t v = 0;
    *failed = !StringToInt64Prefixed(text, &v);
    if (*failed && report) RaiseError("unable to convert string \"%s\" to int64", text != nullptr ? text : "");
    return v;
}

char* IntToText(int64_t value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    // Only base 10 writes a sign; other radixes show the two's-complement bits.
    if (radix == 10) {
        auto r = std::to_chars(buffer, buffer + 24, value, 10);
        *r.ptr = '\0';
    } else {
        auto r = std::to_chars(buffer, buffer + 70, static_cast<uint64_t>(value), radix);
        *r.ptr = '\0';
    }
    return buffer;
}

bool IsHexDigit(int character, int n) {
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    if (n > 16) n = 16;
    for (int i = 0; i < n; ++i) {
        if (character == lower[i] || character == upper[i]) return true;
    }
    return false;
}

bool IsJsWhiteSpace(uint32_t c) {
    if (c == ' ' || (c >= 9 && c <= 13) || c == 0xA0 || c == 0x2028) return true;
    if (c <= 0xA0 || c > 0x10FFFF) return false;
    // The space separators, line and paragraph separators above the Latin-1 range.
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsInfOrNaN(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
