// A small growable IBuffer for tests.
#include "tests/support/memory_buffer.h"

#include <cstring>
#include <string>

void MemoryBuffer::Put(const void* data, size_t n) {
    if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n);
    std::memcpy(m_bytes.data() + m_pos, data, n);
    m_pos += n;
    Sync();
}

bool MemoryBuffer::Take(void* data, size_t n) {
    if (m_pos + n > m_bytes.size()) return false;
    std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    Sync();
    return true;
}

int MemoryBuffer::Write(BufferDataType type, const RValue* value) {
    double d = value->Kind() == RValueKind::Int64 ? static_cast<double>(value->v64) : value->real;
    switch (type) {
        case BufferDataType::U32: {
            uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(d));
            Put(&v, 4);
            return 0;
        }
        case BufferDataType::S32: {
            int32_t v = static_cast<int32_t>(d);
            Put(&v, 4);
            return 0;
        }
        case BufferDataType::F64:
            Put(&d, 8);
            return 0;
        case BufferDataType::U64: {
            uint64_t v = value->Kind() == RValueKind::Int64 ? static_cast<uint64_t>(value->v64)
                                                            : static_cast<uint64_t>(d);
            Put(&v, 8);
            return 0;
        }
        case BufferDataType::String: {
            const char* text = RValue_GetTextOrEmpty(value);
            Put(text, std::strlen(text) + 1);
            return 0;
        }
        default:
            return -1;
    }
}

int MemoryBuffer::Read(BufferDataType type, RValue* out) {
    free_value(out);
    switch (type) {
        case BufferDataType::U32: {
            uint32_t v = 0;
            const bool ok = Take(&v, 4);
            value_from_real(out, v);
            return ok ? 0 : -1;
        }
        case BufferDataType::S32: {
            int32_t v = 0;
            const bool ok = Take(&v, 4);
            value_from_real(out, v);
            return ok ? 0 : -1;
        }
        case BufferDataType::F64: {
            double v = 0;
            const bool ok = Take(&v, 8);
            value_from_real(out, v);
            return ok ? 0 : -1;
        }
        case BufferDataType::U64: {
            int64_t v = 0;
            const bool ok = Take(&v, 8);
            value_from_int64(out, v);
            return ok ? 0 : -1;
        }
        case BufferDataType::String: {
            size_t end = m_pos;
            while (end < m_bytes.size() && m_bytes[end] != 0) ++end;
            std::string text(reinterpret_cast<const char*>(m_bytes.data()) + m_pos, end - m_pos);
            if (end >= m_bytes.size()) {
                // No terminator: the string was cut short.
                m_pos = end;
                Sync();
                value_from_undefined(out);
                return -1;
            }
            m_pos = end + 1;
            Sync();
            RValue_InitString(out, text.c_str());
            return 0;
        }
        default:
            value_from_undefined(out);
            return -1;
    }
}
