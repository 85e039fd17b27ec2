// Little-endian field writes and bounded reads at a buffer's position, shared by the rollback
// state writer, reader and session listener. Reads never pass the end of the bytes in use: a
// read that does not fit fails and leaves the position where it was.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/ibuffer.h"

namespace rollback_bytes {

template <typename T>
inline void Put(IBuffer* b, T v)
{
    b->AppendBytes(1, &v, int32_t(sizeof(T)));
}

// The end of the readable bytes: the used size of a grow buffer, else the size.
inline int64_t End(const IBuffer* b) { return b->IsGrow() ? b->m_used : b->m_size; }
inline int64_t Left(const IBuffer* b)
{
    const int64_t left = End(b) - b->m_position;
    return left < 0 ? 0 : left;
}

template <typename T>
inline bool Get(IBuffer* b, T* out)
{
    if (b->m_position < 0 || Left(b) < int64_t(sizeof(T))) return false;
    std::memcpy(out, b->m_data + b->m_position, sizeof(T));
    b->m_position += int32_t(sizeof(T));
    return true;
}

// A zero-terminated text at the position (pointing into the buffer); false when no zero byte
// ends it before the end of the bytes.
inline bool GetText(IBuffer* b, const char** out)
{
    if (b->m_position < 0) return false;
    const int64_t left = Left(b);
    const uint8_t* start = b->m_data + b->m_position;
    const void* zero = left > 0 ? std::memchr(start, 0, size_t(left)) : nullptr;
    if (zero == nullptr) return false;
    *out = reinterpret_cast<const char*>(start);
    b->m_position += int32_t(static_cast<const uint8_t*>(zero) - start + 1);
    return true;
}

}  // namespace rollback_bytes

namespace rollback_bytes {

// A text and its zero byte; a missing text is the one-character text of code 4.
inline void PutText(IBuffer* b, const char* text)
{
    static const char k_missing[] = {4, 0};
    if (text == nullptr) text = k_missing;
    b->AppendBytes(1, text, int32_t(std::strlen(text) + 1));
}

}  // namespace rollback_bytes
