// Script file math: reading hexadecimal text as an integer, and colour text (#RRGGBB) as the
// engine's colour value (red in the low byte).
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var v_hex_to_dec{"hex_to_dec"};
Var v_hex_to_color{"hex_to_color"};

Fn hex_to_dec{"hex_to_dec"};
Fn hex_to_color{"hex_to_color"};
Fn string_length{"string_length"};
Fn string_char_at{"string_char_at"};
Fn string_pos{"string_pos"};

int64_t as_int64(const Value& v) { return RValue_ToInt64(&v.raw()); }

} // namespace

// function hex_to_dec(hex) {
//     var dec = 0;
//     var digits = "0123456789ABCDEF";
//     var len = string_length(hex);
//     for (var i = 1; i <= len; i++) dec = dec << 4 | (string_pos(string_char_at(hex, i), digits) - 1);
//     return dec;
// }
// Only upper-case digits count: any other character ORs in -1, which sets every bit above the
// digits that follow it. Bits shifted out at the top are lost (the last 16 digits count).
// Plain ASCII text (the card table's colours) is read a byte at a time with the same result; any
// other argument goes through the string built-ins as written.
KNL_SCRIPT(hex_to_dec)
{
    Value hex = f.arg(0);
    if (hex.is_string()) {
        const char* text = RValue_GetTextOrEmpty(&hex.raw());
        const char* end = text;
        while (static_cast<unsigned char>(*end) != 0 && static_cast<unsigned char>(*end) < 0x80) ++end;
        if (*end == '\0') {
            if (end == text) return f.ret(Value(0));
            uint64_t bits = 0;
            for (const char* c = text; c < end; ++c) {
                const int64_t digit = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
                bits = (bits << 4) | uint64_t(digit);
            }
            return f.ret(Value(int64_t(bits)));
        }
    }
    Value dec = 0;
    Value len = string_length(hex);
    for (Value i = 1; i <= len; ++i) {
        Value digit = string_pos(string_char_at(hex, i), "0123456789ABCDEF") - 1;
        // Shifted as unsigned: the two's-complement bits are what the language keeps.
        dec = Value(int64_t((uint64_t(as_int64(dec)) << 4) | uint64_t(as_int64(digit))));
    }
    return f.ret(dec);
}

// function hex_to_color(hex) {
//     var dec = hex_to_dec(hex);
//     return ((dec >> 16) & $FF) | (dec & $FF00) | ((dec & $FF) << 16);
// }
// The "#" needs no treatment of its own: it lies above the six digits and is masked away.
KNL_SCRIPT(hex_to_color)
{
    const int64_t dec = as_int64(hex_to_dec(f.arg(0)));
    const int64_t red = (dec >> 16) & 0xFF;
    const int64_t green = dec & 0xFF00;
    const int64_t blue = (dec & 0xFF) << 16;
    return f.ret(Value(int64_t(red | green | blue)));
}

KNL_GLOBAL_SCRIPT(math)
{
    global[v_hex_to_dec] = Bind(hex_to_dec.method(), f.self());
    global[v_hex_to_color] = Bind(hex_to_color.method(), f.self());
}
