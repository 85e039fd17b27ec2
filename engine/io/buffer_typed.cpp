// Typed values at the position and at absolute offsets: the standard buffer with alignment,
// growth and wrapping, and the fast buffer's single bytes.
#include <algorithm>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_internal.h"

using namespace buffer_detail;

// ---- the standard buffer ----

int Buffer_Standard::Write(BufferDataType type, const RValue* value)
{
    // Nothing to wrap into: a wrap buffer of size 0 answers as a full fixed buffer.
    if (IsWrap() && m_size <= 0) return -2;
    int64_t p = AlignPosition(*this);
    if (!IsWrap() && !IsGrow() && p >= m_size) return -2;
    EncodedValue e;
    if (!EncodeValue(type, value, false, &e)) return -1;
    const int64_t length = e.length;
    if (IsWrap()) {
        if (length <= 1) {
            // A one-byte value may leave the position at the size, for the next operation
            // to wrap.
            if (length == 1) m_data[p] = e.data[0];
            StorePosition(*this, p + length);
            RaiseUsed(p + length);
            return 0;
        }
        // Byte by byte, turning to 0 at the end, with the wrap phase moving each turn.
        for (int64_t i = 0; i < length; ++i) {
            m_data[p++] = e.data[i];
            if (p == m_size) {
                p = 0;
                m_wrap_phase = int32_t((int64_t(m_wrap_phase) + m_size) % m_alignment);
                RaiseUsed(m_size);
            }
        }
        StorePosition(*this, p);
        RaiseUsed(p);
        return 0;
    }
    if (p + length > m_size) {
        if (!IsGrow()) return -2;
        const int64_t grown = Buffer_GrowSize(m_size, p + length);
        if (grown < 0) return -2;
        Resize(int32_t(grown));
        if (p + length > m_size) return -2;
    }
    if (length > 0) std::memcpy(m_data + p, e.data, size_t(length));
    StorePosition(*this, p + length);
    RaiseUsed(p + length);
    return 0;
}

int Buffer_Standard::Read(BufferDataType type, RValue* out)
{
    if (IsWrap() && m_size <= 0) {
        SetOutside(out);
        return -1;
    }
    int64_t p = AlignPosition(*this);
    if (!IsWrap() && p >= m_size) {
        SetOutside(out);
        return -1;
    }
    if (IsStringType(type)) {
        // No wrapping: the text ends at a zero byte or at the end of the block, and the
        // position moves past where the zero is or would be.
        const int64_t end = GetString(*this, p, out);
        StorePosition(*this, end + 1);
        return 0;
    }
    const int64_t width = Buffer_SizeOfType(int32_t(type));
    if (width == 0) return -1;
    uint8_t bytes[8];
    if (!IsWrap()) {
        if (p + width > m_size) {
            SetOutside(out);
            return -1;
        }
        std::memcpy(bytes, m_data + p, size_t(width));
        p += width;
    } else if (width == 1) {
        bytes[0] = m_data[p++];
    } else {
        for (int64_t i = 0; i < width; ++i) {
            bytes[i] = m_data[p++];
            if (p == m_size) {
                p = 0;
                m_wrap_phase = int32_t((int64_t(m_wrap_phase) + m_size) % m_alignment);
            }
        }
    }
    StorePosition(*this, p);
    DecodeValue(type, bytes, out);
    return 0;
}

void Buffer_Standard::Peek(int32_t offset, BufferDataType type, RValue* out)
{
    if (offset < 0) return;
    int64_t at = offset;
    if (IsWrap()) {
        if (m_size <= 0) return;
        at = Mod(at, m_size);
    }
    const int64_t width = Buffer_SizeOfType(int32_t(type));
    if (!IsWrap() && at > int64_t(m_size) - width) return;
    if (IsStringType(type)) {
        GetString(*this, at, out);
        return;
    }
    if (width == 0) {
        free_value(out);
        value_from_real(out, 0);
        return;
    }
    uint8_t bytes[8];
    GetBytes(*this, at, bytes, width, IsWrap());
    DecodeValue(type, bytes, out);
}

void Buffer_Standard::Poke(int32_t offset, BufferDataType type, const RValue* value)
{
    if (offset < 0) return;
    if (IsWrap() && m_size <= 0) return;
    EncodedValue e;
    if (!EncodeValue(type, value, false, &e)) return;
    int64_t at = offset;
    if (IsWrap()) {
        at = Mod(at, m_size);
    } else if (at > int64_t(m_size) - e.length) {
        return;
    }
    RaiseUsed(at + e.length);
    if (e.length > 0) PutBytes(*this, at, e.data, e.length, IsWrap());
}

// ---- the fast buffer ----

int Buffer_Fast::Write(BufferDataType type, const RValue* value)
{
    if (type != BufferDataType::U8) return -4;
    if (m_position < 0 || m_position >= m_size) return -2;
    const uint8_t byte = uint8_t(QJGI32(const_cast<RValue*>(value), 0));
    m_data[m_position] = byte;
    ++m_position;
    RaiseUsed(m_position);
    return 0;
}

int Buffer_Fast::Read(BufferDataType type, RValue* out)
{
    if (type != BufferDataType::U8) {
        free_value(out);
        value_from_real(out, 0);
        return -4;
    }
    if (m_position < 0 || m_position >= m_size) return -2;
    free_value(out);
    value_from_real(out, m_data[m_position]);
    ++m_position;
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, BufferDataType type, RValue* out)
{
    const bool inside = type == BufferDataType::U8 && offset >= 0 && offset < m_size;
    free_value(out);
    value_from_real(out, inside ? m_data[offset] : 0);
}

void Buffer_Fast::Poke(int32_t offset, BufferDataType type, const RValue* value)
{
    if (type != BufferDataType::U8 || offset < 0 || offset >= m_size) return;
    m_data[offset] = uint8_t(QJGI32(const_cast<RValue*>(value), 0));
    RaiseUsed(int64_t(offset) + 1);
}
