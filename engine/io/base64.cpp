// Base64 (standard alphabet, "=" padding) with the engine's framing: the decoder ends at the
// first character outside the alphabet, and the decoded length is estimated from the last
// group of four alone.
#include "engine/io/base64.h"

#include <cstring>

#include "engine/core/errors.h"

namespace {

constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits of an alphabet character, -1 for anything else ("=" included).
int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void Base64_Encode(const uint8_t* bytes, int32_t length, char* output, int32_t capacity)
{
    const int64_t n = length > 0 ? length : 0;
    const int64_t encoded = (n + 2) / 3 * 4;
    if (encoded + 1 > capacity) {
        RaiseError("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size "
                   "%d\n",
                   int32_t(encoded), capacity);
        return;
    }
    char* out = output;
    int64_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = k_alphabet[group >> 18];
        *out++ = k_alphabet[(group >> 12) & 63];
        *out++ = k_alphabet[(group >> 6) & 63];
        *out++ = k_alphabet[group & 63];
    }
    if (n - i == 1) {
        const uint32_t group = uint32_t(bytes[i]) << 16;
        *out++ = k_alphabet[group >> 18];
        *out++ = k_alphabet[(group >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (n - i == 2) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        *out++ = k_alphabet[group >> 18];
        *out++ = k_alphabet[(group >> 12) & 63];
        *out++ = k_alphabet[(group >> 6) & 63];
        *out++ = '=';
    }
    *out = '\0';
}

int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* output, bool terminate)
{
    int32_t written = 0;
    auto put = [&](uint8_t byte) {
        if (written < capacity) output[written++] = byte;
    };
    uint32_t group = 0;
    int held = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        const int bits = sextet(static_cast<unsigned char>(*c));
        if (bits < 0) break;
        group = group << 6 | uint32_t(bits);
        if (++held == 4) {
            put(uint8_t(group >> 16));
            put(uint8_t(group >> 8));
            put(uint8_t(group));
            group = 0;
            held = 0;
        }
    }
    // A partial group of two or three characters gives one or two bytes; one gives nothing.
    if (held == 2) {
        put(uint8_t(group >> 4));
    } else if (held == 3) {
        put(uint8_t(group >> 10));
        put(uint8_t(group >> 2));
    }
    if (terminate && written < capacity) output[written] = 0;
    return written;
}

int32_t Base64_DecodedLength(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) return -3;
    const int64_t groups = int64_t((length + 3) / 4);
    int64_t count = 0;
    for (size_t i = size_t(4 * groups - 3); i < length && sextet(static_cast<unsigned char>(text[i])) >= 0; ++i) ++count;
    const int64_t total = 3 * (groups - 1) + count;
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}
