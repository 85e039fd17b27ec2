// A small growable IBuffer for tests: little-endian typed values, strings zero-terminated. The
// base's size and position follow the bytes, so readers can tell how many bytes are left; a
// read past the end (a string without its terminator included) fails.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ibuffer.h"

// Base of the test buffers that only stream values: positioned access is not theirs to test.
class StreamOnlyBuffer : public IBuffer {
public:
    void Peek(int32_t, BufferDataType, RValue*) override {}
    void Poke(int32_t, BufferDataType, const RValue*) override {}
};

class MemoryBuffer final : public StreamOnlyBuffer {
public:
    int Write(BufferDataType type, const RValue* value) override;
    int Read(BufferDataType type, RValue* out) override;
    void Rewind()
    {
        m_pos = 0;
        Sync();
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Sync()
    {
        m_size = int32_t(m_bytes.size());
        m_position = int32_t(m_pos);
    }
    void Put(const void* data, size_t n);
    bool Take(void* data, size_t n);
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};
