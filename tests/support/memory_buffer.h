// A small growable IBuffer for tests: little-endian typed values, strings zero-terminated.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ibuffer.h"

class MemoryBuffer final : public IBuffer {
public:
    int Write(BufferType type, const RValue* value) override;
    int Read(BufferType type, RValue* out) override;
    void Rewind() { m_pos = 0; }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Put(const void* data, size_t n);
    bool Take(void* data, size_t n);
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};
