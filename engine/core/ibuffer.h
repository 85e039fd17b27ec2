// IBuffer: the typed read/write interface of script buffers, as the value runtime uses it.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

// Buffer data types used by the value stream and saving code.
enum class BufferType : int32_t {
    U8 = 1,
    S8 = 2,
    U16 = 3,
    S16 = 4,
    U32 = 5,
    S32 = 6,
    F16 = 7,
    F32 = 8,
    F64 = 9,
    Bool = 10,
    String = 11,
    U64 = 12,
    Text = 13,
};

class IBuffer {
public:
    virtual ~IBuffer() = default;
    // Writes value as the given type at the seek position and advances; returns 0 on success.
    virtual int Write(BufferType type, const RValue* value) = 0;
    // Reads one value of the given type at the seek position into out and advances.
    virtual int Read(BufferType type, RValue* out) = 0;

    // Writes a buffer string; a null text writes the one-character text of code 4.
    int WriteString(const char* text);
    // Reads a buffer string: a new memory-manager copy of its text, or null when the value read
    // is not a string.
    char* ReadString();

protected:
    RValue m_scratch{};  // the one value both typed operations use
};
