// CRC-32 table and register updates.
#include "engine/core/crc32.h"

#include <bit>
#include <cstring>
#include <mutex>

namespace {
// g_table[0] is the byte table; g_table[k][n] is the register change of byte n followed by k
// zero bytes, so that eight bytes are taken in one step (the same register as byte by byte).
uint32_t g_table[8][256];
std::once_flag g_table_built;

void build_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[0][n] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t n = 0; n < 256; ++n)
            g_table[k][n] = (g_table[k - 1][n] >> 8) ^ g_table[0][g_table[k - 1][n] & 0xFFu];
}
}  // namespace

void Crc32_InitTable() { std::call_once(g_table_built, build_table); }

uint32_t Crc32_Update(const void* bytes, int32_t length) { return Crc32_Continue(0xFFFFFFFFu, bytes, length); }

uint32_t Crc32_Continue(uint32_t reg, const void* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) return reg;
    Crc32_InitTable();
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, p + i, 4);
        std::memcpy(&high, p + i + 4, 4);
        // The words as little-endian numbers, whatever the machine's order.
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        low ^= reg;
        reg = g_table[7][low & 0xFFu] ^ g_table[6][(low >> 8) & 0xFFu] ^ g_table[5][(low >> 16) & 0xFFu] ^
              g_table[4][low >> 24] ^ g_table[3][high & 0xFFu] ^ g_table[2][(high >> 8) & 0xFFu] ^
              g_table[1][(high >> 16) & 0xFFu] ^ g_table[0][high >> 24];
    }
    for (; i < length; ++i) reg = (reg >> 8) ^ g_table[0][(reg ^ p[i]) & 0xFFu];
    return reg;
}

uint32_t Crc32_String(const char* text) {
    if (text == nullptr) return 0xFFFFFFFFu;
    size_t n = std::strlen(text);
    // Texts longer than 2 GiB do not occur; the register covers the first INT32_MAX bytes.
    if (n > 0x7FFFFFFFu) n = 0x7FFFFFFFu;
    return Crc32_Update(text, static_cast<int32_t>(n));
}
