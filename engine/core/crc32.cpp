// CRC-32 table and register updates.
#include "engine/core/crc32.h"

#include <cstring>
#include <mutex>

namespace {
uint32_t g_table[256];
std::once_flag g_table_built;

void build_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_table[n] = c;
    }
}
}  // namespace

void Crc32_InitTable() { std::call_once(g_table_built, build_table); }

uint32_t Crc32_Update(const void* bytes, int32_t length) { return Crc32_Continue(0xFFFFFFFFu, bytes, length); }

uint32_t Crc32_Continue(uint32_t reg, const void* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) return reg;
    Crc32_InitTable();
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < length; ++i) reg = (reg >> 8) ^ g_table[(reg ^ p[i]) & 0xFFu];
    return reg;
}

uint32_t Crc32_String(const char* text) {
    if (text == nullptr) return 0xFFFFFFFFu;
    size_t n = std::strlen(text);
    // Texts longer than 2 GiB do not occur; the register covers the first INT32_MAX bytes.
    if (n > 0x7FFFFFFFu) n = 0x7FFFFFFFu;
    return Crc32_Update(text, static_cast<int32_t>(n));
}
