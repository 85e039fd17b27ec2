// CRC-32 (reflected, polynomial 0xEDB88320) for key hashing and checksums.
#pragma once

#include <cstdint>

// Builds the 256-entry table once; every other call does nothing. Start-up calls it, and the
// update functions call it too so that no caller can see an empty table.
void Crc32_InitTable();

// The CRC register over the bytes, starting from 0xFFFFFFFF and returned WITHOUT the final
// complement (so it is the bitwise complement of the standard CRC-32). A length of 0 or less
// gives 0xFFFFFFFF.
uint32_t Crc32_Update(const void* bytes, int32_t length);
// Feeds more bytes to a register from Crc32_Update (or 0xFFFFFFFF), for data in pieces.
uint32_t Crc32_Continue(uint32_t reg, const void* bytes, int32_t length);

// The same over a zero-terminated text's bytes; null gives 0xFFFFFFFF.
uint32_t Crc32_String(const char* text);
