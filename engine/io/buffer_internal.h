// What the buffer files share: the value encodings of the data-type table, modular offsets
// and the byte moves that continue at the start of a wrap buffer.
#pragma once

#include <cstdint>

#include "engine/core/ibuffer.h"

namespace buffer_detail {

// a modulo n in 0..n-1 (n > 0), for negative a too.
inline int64_t Mod(int64_t a, int64_t n)
{
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

inline bool IsStringType(BufferDataType type)
{
    return type == BufferDataType::String || type == BufferDataType::Text;
}

// A value in its buffer form: fixed-width values in bytes, strings in place.
struct EncodedValue {
    uint8_t bytes[8] = {};
    const uint8_t* data = bytes;
    int64_t length = 0;
};
// Encodes with the argument conversions (which raise their own type errors); false for an
// unknown type. for_fill: 16- and 32-bit unsigned values go through the signed conversion.
bool EncodeValue(BufferDataType type, const RValue* value, bool for_fill, EncodedValue* out);
// Decodes a fixed-width value into out (released first).
void DecodeValue(BufferDataType type, const uint8_t* bytes, RValue* out);
// A string value of length bytes (no zero among them).
void SetStringValue(RValue* out, const uint8_t* bytes, int64_t length);
// The number -3 that marks a read outside the buffer.
void SetOutside(RValue* out);

// Copies n bytes into the block at offset, continuing at 0 past the end when wrap is set
// (offset in 0..size-1 then); the caller has checked the bounds of a non-wrap copy.
void PutBytes(IBuffer& b, int64_t offset, const uint8_t* bytes, int64_t n, bool wrap);
void GetBytes(const IBuffer& b, int64_t offset, uint8_t* bytes, int64_t n, bool wrap);
// The string at offset: bytes up to the first zero or the end of the block (no wrapping);
// answers the offset of the zero, or the size when there is none.
int64_t GetString(const IBuffer& b, int64_t offset, RValue* out);

// Normalises a position of a wrap buffer into 0..size-1, moving the wrap phase by the size
// for every turn, forwards or backwards.
void WrapPosition(IBuffer& b, int64_t* position);
// The aligned position of a standard buffer's typed operations (the position is moved there
// at once); a wrap buffer's comes back inside the block.
int64_t AlignPosition(IBuffer& b);
// Stores a position, kept within the signed 32-bit range.
void StorePosition(IBuffer& b, int64_t position);

}  // namespace buffer_detail
