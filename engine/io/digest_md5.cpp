// MD5 as published in RFC 1321: 64-byte blocks, four rounds of sixteen steps, little-endian
// words and length.
#include <cstdio>
#include <cstring>

#include "engine/io/digest.h"

namespace {

constexpr uint32_t k_sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int k_shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }

void transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const uint32_t next = b + rotl(a + f + k_sines[i] + m[g], k_shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void Md5::Init(Md5* context)
{
    context->bits[0] = context->bits[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->block, 0, sizeof(context->block));
    std::memset(context->digest, 0, sizeof(context->digest));
}

void Md5::Update(Md5* context, const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t used = (context->bits[0] >> 3) & 63;
    const uint32_t low = context->bits[0] + (length << 3);
    if (low < context->bits[0]) ++context->bits[1];
    context->bits[0] = low;
    context->bits[1] += length >> 29;
    if (used != 0) {
        const uint32_t room = 64 - used;
        if (length < room) {
            std::memcpy(context->block + used, p, length);
            return;
        }
        std::memcpy(context->block + used, p, room);
        transform(context->state, context->block);
        p += room;
        length -= room;
    }
    for (; length >= 64; p += 64, length -= 64) transform(context->state, p);
    std::memcpy(context->block, p, length);
}

void Md5::Final(Md5* context)
{
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(context->bits[i / 4] >> (8 * (i % 4)));
    static const uint8_t k_padding[64] = {0x80};
    const uint32_t used = (context->bits[0] >> 3) & 63;
    Update(context, k_padding, used < 56 ? 56 - used : 120 - used);
    Update(context, length, 8);
    for (int i = 0; i < 16; ++i) context->digest[i] = uint8_t(context->state[i / 4] >> (8 * (i % 4)));
}

std::string Md5_Text(const Md5& context)
{
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02x", context.digest[i]);
    return std::string(text, 32);
}
