// Double to decimal digits and their text layout. The correctly rounded digits come from
// std::to_chars, which is exact and ignores the locale; this file only reshapes its output.
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/number.h"

namespace {

// Splits to_chars' scientific form "d.ddde±x" into bare digits and the decimal point position.
char* split_scientific(const char* sci, const char* sci_end, char* digits, int* decpt) {
    char* out = digits;
    const char* p = sci;
    for (; p < sci_end && *p != 'e'; ++p) {
        if (*p != '.') *out++ = *p;
    }
    int exponent = 0;
    if (p < sci_end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), sci_end, exponent);
    // Gay's digits never end in zeros; a lone zero stays.
    while (out > digits + 1 && out[-1] == '0') --out;
    *out = '\0';
    *decpt = exponent + 1;
    return out;
}

}  // namespace

char* Dtoa_Digits(double d, int mode, int ndigits, char* digits, int* decpt, bool* negative) {
    *negative = std::signbit(d) && !std::isnan(d);
    if (std::isnan(d) || std::isinf(d)) {
        const char* word = std::isnan(d) ? "NaN" : "Infinity";
        std::strcpy(digits, word);
        *decpt = -32768;
        return digits + std::strlen(word);
    }
    double magnitude = std::fabs(d);
    if (magnitude == 0.0) {
        digits[0] = '0';
        digits[1] = '\0';
        *decpt = 1;
        return digits + 1;
    }
    char sci[160];
    std::to_chars_result r{};
    if (mode == 0) {
        r = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    } else {
        if (ndigits < 1) ndigits = 1;
        if (ndigits > 120) ndigits = 120;
        r = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, ndigits - 1);
    }
    return split_scientific(sci, r.ptr, digits, decpt);
}

char* Dtoa_Format(char* buffer, const char* digits, const char* end, int decpt, bool negative, int size) {
    char* out = buffer;
    char* limit = buffer + size - 1;  // room for the terminating zero
    auto put = [&](char c) {
        if (out >= limit) return false;
        *out++ = c;
        return true;
    };
    int count = static_cast<int>(end - digits);
    if (negative && !put('-')) return nullptr;
    if (decpt == -32768) {
        for (const char* p = digits; p < end; ++p)
            if (!put(*p)) return nullptr;
    } else if (decpt <= -6 || decpt > count + 20) {
        if (!put(digits[0])) return nullptr;
        if (count > 1) {
            if (!put('.')) return nullptr;
            for (const char* p = digits + 1; p < end; ++p)
                if (!put(*p)) return nullptr;
        }
        if (!put('e')) return nullptr;
        int exponent = decpt - 1;
        if (!put(exponent < 0 ? '-' : '+')) return nullptr;
        char text[16];
        auto r = std::to_chars(text, text + sizeof text, exponent < 0 ? -exponent : exponent);
        for (char* p = text; p < r.ptr; ++p)
            if (!put(*p)) return nullptr;
    } else if (decpt > 0) {
        for (int i = 0; i < count; ++i) {
            if (i == decpt && !put('.')) return nullptr;
            if (!put(digits[i])) return nullptr;
        }
        for (int i = count; i < decpt; ++i)
            if (!put('0')) return nullptr;
    } else {
        if (!put('0') || !put('.')) return nullptr;
        for (int i = 0; i < -decpt; ++i)
            if (!put('0')) return nullptr;
        for (const char* p = digits; p < end; ++p)
            if (!put(*p)) return nullptr;
    }
    *out = '\0';
    return out;
}

int Dtoa_Shortest(double d, char* buffer, int size) {
    char digits[40];
    int decpt = 0;
    bool negative = false;
    char* end = Dtoa_Digits(d, 0, 0, digits, &decpt, &negative);
    // The shortest form of zero has no sign, as the language prints -0 as 0.
    if (d == 0.0) negative = false;
    char* stop = Dtoa_Format(buffer, digits, end, decpt, negative, size);
    if (stop == nullptr) {
        if (size > 0) buffer[0] = '\0';
        return -1;
    }
    return static_cast<int>(stop - buffer);
}
