// The two kinds of byte range the range operations of a buffer work on.
#pragma once

#include <cstdint>

class IBuffer;

// The used bytes from offset (clamped to 0..used - 1) for count bytes (negative: all of them),
// cut at the used size. False when that leaves nothing.
bool Buffer_UsedRange(const IBuffer& buffer, int32_t offset, int32_t count, int32_t* start, int32_t* length);

// Calls visit with each contiguous piece of the range from offset for count bytes (negative:
// the size) of the whole block: a wrap buffer's range continues at 0 after the end (several
// times round when count exceeds the size); other buffers clamp the offset into the block and
// cut the count at its end. A buffer of size 0 has no pieces.
using BufferPieceFn = void (*)(void* user, const uint8_t* bytes, int32_t length);
void Buffer_VisitSizeRange(const IBuffer& buffer, int32_t offset, int32_t count, BufferPieceFn visit, void* user);
