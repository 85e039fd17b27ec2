// The two kinds of buffer scripts and the engine use, the value layout helpers, and the copies
// between buffers and plain memory.
#pragma once

#include <cstdint>

#include "engine/core/ibuffer.h"

// The largest size a buffer can have: every offset and size stays a signed 32-bit number.
constexpr int64_t k_BufferMaxSize = INT32_MAX;

// The full buffer: alignment before every typed value, growth and wrapping.
class Buffer_Standard final : public IBuffer {
public:
    Buffer_Standard() = default;  // the empty grow buffer
    Buffer_Standard(int32_t size, BufferType type, int32_t alignment) : IBuffer(size, type, alignment) {}
    Buffer_Standard(void* memory, int32_t size, BufferType type, int32_t alignment, bool owns)
        : IBuffer(memory, size, type, alignment, owns) {}
    int Write(BufferDataType type, const RValue* value) override;
    int Read(BufferDataType type, RValue* out) override;
    void Peek(int32_t offset, BufferDataType type, RValue* out) override;
    void Poke(int32_t offset, BufferDataType type, const RValue* value) override;
};

// Unsigned bytes only: one bounds check and one byte move, no alignment, growth or wrapping.
class Buffer_Fast final : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : IBuffer(size, BufferType::Fast, alignment) {}
    int Write(BufferDataType type, const RValue* value) override;
    int Read(BufferDataType type, RValue* out) override;
    void Peek(int32_t offset, BufferDataType type, RValue* out) override;
    void Poke(int32_t offset, BufferDataType type, const RValue* value) override;
};

// The requested alignment modulo 512, rounded up to a power of two (1 for 0 and 1): 3 -> 4,
// 600 -> 128, 512 and 1024 -> 1.
int32_t Buffer_EffectiveAlignment(int32_t alignment);
// Bytes of a data type: 0 for strings, texts and unknown codes.
int32_t Buffer_SizeOfType(int32_t type);
// The size a grow buffer of size bytes doubles to (from 4 when empty, at least once) until
// needed bytes fit; -1 when needed is beyond k_BufferMaxSize. Doubling stops at that bound.
int64_t Buffer_GrowSize(int64_t size, int64_t needed);

// IEEE 754 binary16: sign kept, NaN 0x7E00, magnitudes that round to 65520 or more become
// infinity, the normal range rounds half away from zero, subnormals are truncated.
uint16_t FloatToHalf(double number);
float HalfToFloat(uint16_t bits);

// The growth flag copies into a buffer pass: a grow buffer, or one of size 0.
inline bool Buffer_MayGrow(const IBuffer& destination) { return destination.IsGrow() || destination.m_size == 0; }

// Copies count bytes (negative: the source length) from source + source_offset into the
// buffer at destination_offset, growing a grow buffer when may_grow, wrapping either side when
// asked. Answers the destination offset after the copy, or -1 when nothing can be copied.
int32_t IBuffer_CopyBytes(IBuffer* destination, const uint8_t* source, int32_t source_length, int32_t source_offset,
                          int32_t count, int32_t destination_offset, bool may_grow, bool destination_wraps,
                          bool source_wraps);
// The same rules on plain memory: no growth and no used size.
int32_t IBuffer_CopyBytesToMemory(uint8_t* destination, int32_t destination_length, const uint8_t* source,
                                  int32_t source_length, int32_t source_offset, int32_t count,
                                  int32_t destination_offset, bool destination_wraps, bool source_wraps);
