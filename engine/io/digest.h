// MD5 and SHA-1 digests, fed in pieces, and the text forms scripts receive.
#pragma once

#include <cstdint>
#include <string>

// The MD5 context: the message length in bits (low and high words), the four chaining words,
// the block being filled and, after Final, the 16 digest bytes.
struct Md5 {
    uint32_t bits[2];
    uint32_t state[4];
    uint8_t block[64];
    uint8_t digest[16];

    static void Init(Md5* context);
    static void Update(Md5* context, const void* bytes, uint32_t length);
    // Pads, appends the length and leaves the digest in the context.
    static void Final(Md5* context);
};

// The SHA-1 context: five chaining words, the message length in bits, the index into the
// block, and the computed and corrupted flags.
struct Sha1 {
    uint32_t state[5];
    uint32_t length_low;
    uint32_t length_high;
    int32_t block_index;
    uint8_t block[64];
    bool computed;
    bool corrupted;

    static void Init(Sha1* context);
    // Bytes fed after Final, or a message longer than 2^64 bits, mark the context corrupted.
    static void Update(Sha1* context, const void* bytes, uint32_t length);
    // 1 with the digest in the chaining words (again on a computed context), 0 when corrupted.
    static int Final(Sha1* context);
};

// 32 lower-case hexadecimal digits of the 16 digest bytes.
std::string Md5_Text(const Md5& context);
// 40 lower-case hexadecimal digits of the five chaining words (the big-endian digest).
std::string Sha1_Text(const Sha1& context);
