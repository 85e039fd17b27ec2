// SHA-1 as published in FIPS 180 and, in its streaming form, RFC 3174: 64-byte blocks, eighty
// steps, big-endian words and length; a context fed after its final step is corrupted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/io/digest.h"

namespace {

uint32_t rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }

void process_block(Sha1* c)
{
    static constexpr uint32_t k_constants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = uint32_t(c->block[t * 4]) << 24 | uint32_t(c->block[t * 4 + 1]) << 16 |
               uint32_t(c->block[t * 4 + 2]) << 8 | uint32_t(c->block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = c->state[0], b = c->state[1], d3 = c->state[2], d = c->state[3], e = c->state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) f = (b & d3) | (~b & d);
        else if (t < 40 || t >= 60) f = b ^ d3 ^ d;
        else f = (b & d3) | (b & d) | (d3 & d);
        const uint32_t temp = rotl(a, 5) + f + e + w[t] + k_constants[t / 20];
        e = d;
        d = d3;
        d3 = rotl(b, 30);
        b = a;
        a = temp;
    }
    c->state[0] += a;
    c->state[1] += b;
    c->state[2] += d3;
    c->state[3] += d;
    c->state[4] += e;
    c->block_index = 0;
}

// Fills the rest of the block with the padding and the 64-bit big-endian length.
void pad_message(Sha1* c)
{
    c->block[c->block_index++] = 0x80;
    if (c->block_index > 56) {
        while (c->block_index < 64) c->block[c->block_index++] = 0;
        process_block(c);
    }
    while (c->block_index < 56) c->block[c->block_index++] = 0;
    for (int i = 0; i < 4; ++i) {
        c->block[56 + i] = uint8_t(c->length_high >> (24 - 8 * i));
        c->block[60 + i] = uint8_t(c->length_low >> (24 - 8 * i));
    }
    process_block(c);
}

}  // namespace

void Sha1::Init(Sha1* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->length_low = context->length_high = 0;
    context->block_index = 0;
    std::memset(context->block, 0, sizeof(context->block));
    context->computed = false;
    context->corrupted = false;
}

void Sha1::Update(Sha1* context, const void* bytes, uint32_t length)
{
    if (length == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = true;
        return;
    }
    // A message of 2^64 bits or more has no length field.
    const uint64_t bits = uint64_t(context->length_high) << 32 | context->length_low;
    const uint64_t added = uint64_t(length) << 3;
    if (bits + added < bits) {
        context->corrupted = true;
        return;
    }
    context->length_low = uint32_t(bits + added);
    context->length_high = uint32_t((bits + added) >> 32);
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const uint32_t n = std::min<uint32_t>(length, uint32_t(64 - context->block_index));
        std::memcpy(context->block + context->block_index, p, n);
        context->block_index += int32_t(n);
        p += n;
        length -= n;
        if (context->block_index == 64) process_block(context);
    }
}

int Sha1::Final(Sha1* context)
{
    if (context->corrupted) return 0;
    if (!context->computed) {
        pad_message(context);
        // The message is no longer needed; RFC 3174 clears it.
        std::memset(context->block, 0, sizeof(context->block));
        context->length_low = context->length_high = 0;
        context->computed = true;
    }
    return 1;
}

std::string Sha1_Text(const Sha1& context)
{
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", context.state[i]);
    return std::string(text, 40);
}
