// Number parsing from text and number-to-text (shortest round-trip digits), free of the locale.
#pragma once

#include <cstdint>

// "0b" binary, otherwise a C-style double parse (decimal, hexadecimal, "inf", "nan", leading
// white space), then a "ref " prefix; trailing characters are ignored. True when anything was read.
bool ParseNumberString(const char* text, double* out);
// A number > 0.5, "true" or "false" (any case); anything else sets *failed and, when report is
// set, raises "unable to convert string \"%s\" to bool".
bool StringToBool(const char* text, bool report, bool* failed);
// Whether the text is recognised by the StringToBool rules; *out receives the answer.
bool StringToBoolNoReport(const char* text, bool* out);
// ParseNumberString; failure sets *failed and may raise "unable to convert string \"%s\" to float".
double StringToReal(const char* text, bool report, bool* failed);
// "0b" / "0x" prefixes or base 10, saturating at the int64 limits.
int64_t StringToInt64(const char* text, bool report, bool* failed);
bool StringToInt32Prefixed(const char* text, int32_t* out);
bool StringToInt64Prefixed(const char* text, int64_t* out);

// The C library's integer parses (strtol / strtoll shapes): optional white space and sign, an
// optional "0x" in base 16, saturation at the limits. *end gets the first unread character (the
// text itself when no digit was read).
int64_t ParseInt64(const char* text, int base, const char** end);
int32_t ParseInt32(const char* text, int base, const char** end);
// A C-style double parse of as much of the text as forms a number; *end as above.
double ParseDouble(const char* text, const char** end);

// Integer to text in radix 2..36 (lower-case digits, "-" for negatives); returns buffer.
char* IntToText(int64_t value, char* buffer, int radix);

// Decimal digits of d. mode 0: the shortest digits that read back to d; mode 2: at most
// ndigits significant digits, correctly rounded. Trailing zeros are dropped. Writes the digits
// (zero-terminated) into digits (at least max(ndigits, 17) + 2 bytes; ndigits is capped at 120), the decimal point position into *decpt
// and the sign into *negative; returns the end of the digits. Infinity gives "Infinity" and
// NaN "NaN" with *decpt = -32768; zero gives "0" with *decpt = 1.
char* Dtoa_Digits(double d, int mode, int ndigits, char* digits, int* decpt, bool* negative);
// Lays the digits out as text (plain or exponent form) into buffer of size bytes; returns the
// end of the text, or null when it does not fit.
char* Dtoa_Format(char* buffer, const char* digits, const char* end, int decpt, bool negative, int size);
// The shortest round-trip text of d through Dtoa_Digits and Dtoa_Format (-0 prints as 0);
// returns the length, or -1 (and an empty text) when it does not fit.
int Dtoa_Shortest(double d, char* buffer, int size);

bool IsHexDigit(int character, int n);
bool IsJsWhiteSpace(uint32_t code_point);
bool IsInfOrNaN(double d);
