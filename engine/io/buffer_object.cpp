// The buffer object: construction, the block and its growth, the seek position with the
// alignment and wrap phase, and raw byte moves at the position.
#include <algorithm>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_internal.h"

using namespace buffer_detail;

namespace {

uint8_t* aligned(uint8_t* raw, int32_t alignment)
{
    const uintptr_t a = uintptr_t(alignment);
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + a - 1) & ~(a - 1));
}

}  // namespace

IBuffer::IBuffer(int32_t size, BufferType type, int32_t alignment)
    : m_alignment(Buffer_EffectiveAlignment(alignment)), m_type(type)
{
    const int32_t n = size > 0 ? size : 0;
    m_allocated = uint64_t(n) + uint64_t(m_alignment);
    m_raw = static_cast<uint8_t*>(KNL_ALLOC(m_allocated, true));
    if (m_raw == nullptr) {
        m_allocated = 0;
        return;
    }
    m_data = aligned(m_raw, m_alignment);
    m_size = n;
}

IBuffer::IBuffer(void* memory, int32_t size, BufferType type, int32_t alignment, bool owns_memory)
    : m_raw(static_cast<uint8_t*>(memory)),
      m_allocated(memory != nullptr && size > 0 ? uint64_t(size) : 0),
      m_data(static_cast<uint8_t*>(memory)),
      m_size(memory != nullptr && size > 0 ? size : 0),
      m_alignment(Buffer_EffectiveAlignment(alignment)),
      m_type(type),
      m_owns_memory(owns_memory)
{
}

void IBuffer::RaiseUsed(int64_t end)
{
    const int64_t used = std::min<int64_t>(std::max<int64_t>(m_used, end), m_size);
    m_used = int32_t(std::max<int64_t>(used, 0));
}

int32_t IBuffer::Resize(int32_t new_size)
{
    const int32_t n = new_size > 0 ? new_size : 0;
    const uint64_t allocated = uint64_t(n) + uint64_t(m_alignment);
    auto* raw = static_cast<uint8_t*>(KNL_ALLOC(allocated, false));
    if (raw == nullptr) return m_used;  // the memory manager has reported it; the block stays
    uint8_t* data = aligned(raw, m_alignment);
    const int32_t keep = std::min(m_size, n);
    if (keep > 0 && m_data != nullptr) std::memcpy(data, m_data, size_t(keep));
    std::memset(data + keep, 0, size_t(n - keep));
    if (m_owns_memory && m_raw != nullptr) MemoryManager_Free(m_raw);
    m_raw = raw;
    m_allocated = allocated;
    m_data = data;
    m_size = n;
    m_owns_memory = true;
    if (m_position >= n) {
        m_position = 0;
        m_wrap_phase = 0;
    }
    m_used = std::min(std::max(m_used, m_position), n);
    return m_used;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    // A wrap buffer of size 0 has nothing to wrap into: it answers as a fixed buffer would
    // and stays as it is.
    const bool inert = IsWrap() && m_size <= 0;
    int64_t p = m_position;
    int32_t phase = m_wrap_phase;
    switch (BufferSeekBase(base)) {
    case BufferSeekBase::Start:
        phase = 0;
        p = std::max(offset, 0);
        break;
    case BufferSeekBase::Relative:
        p = int64_t(m_position) + offset;
        if (IsWrap() && !inert) {
            const int32_t saved = m_wrap_phase;
            WrapPosition(*this, &p);
            phase = m_wrap_phase;
            m_wrap_phase = saved;
        } else if (p < 0) {
            p = 0;
        }
        break;
    case BufferSeekBase::End:
        phase = 0;
        p = int64_t(m_size) - std::clamp<int64_t>(offset, 0, m_size);
        break;
    default:
        return m_position;
    }
    p = std::min<int64_t>(p, INT32_MAX);
    if (!inert) {
        m_position = int32_t(p);
        m_wrap_phase = phase;
    }
    return int32_t(p);
}

int IBuffer::AppendBytes(int32_t mode, const void* bytes, int32_t count)
{
    if (mode != 1) return -4;
    if (count <= 0 || bytes == nullptr) return 0;
    const int64_t p = std::max(m_position, 0);
    const int64_t end = p + count;
    if (end > m_size) {
        if (!IsGrow() || end > k_BufferMaxSize) return -2;
        Resize(int32_t(std::min<int64_t>(std::max<int64_t>(2 * int64_t(m_size), end), k_BufferMaxSize)));
        if (end > m_size) return -2;
    }
    std::memcpy(m_data + p, bytes, size_t(count));
    m_position = int32_t(end);
    RaiseUsed(end);
    return 0;
}

int32_t IBuffer::WriteBytes(const void* source, int32_t item_count, int32_t item_size)
{
    int64_t n = int64_t(item_count) * int64_t(item_size);
    if (n <= 0 || source == nullptr) {
        RaiseUsed(m_position);
        return 0;
    }
    n = std::min<int64_t>(n, k_BufferMaxSize);
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (IsGrow()) {
        const int64_t start = std::max(m_position, 0);
        // Bytes that would lie past the largest size are not written.
        n = std::min(n, k_BufferMaxSize - start);
        if (n <= 0) return 0;
        if (start + n > m_size) Resize(int32_t(start + n));
        if (start + n > m_size) return 0;
        std::memcpy(m_data + start, bytes, size_t(n));
        StorePosition(*this, start + n);
    } else if (IsWrap()) {
        if (m_size < 1) return 0;
        int64_t start = m_position;
        WrapPosition(*this, &start);
        PutBytes(*this, start, bytes, n, true);
        // The position runs on past the end; the next aligned operation wraps it.
        int64_t end = start + n;
        if (end > INT32_MAX) WrapPosition(*this, &end);
        m_position = int32_t(end);
    } else {
        if (m_size < 1 || m_position >= m_size) return 0;
        const int64_t start = std::max(m_position, 0);
        n = std::min<int64_t>(n, m_size - start);
        std::memcpy(m_data + start, bytes, size_t(n));
        m_position = int32_t(start + n);
    }
    RaiseUsed(IsWrap() && n >= m_size ? m_size : m_position);
    return int32_t(n);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t item_count, int32_t item_size)
{
    int64_t n = int64_t(item_count) * int64_t(item_size);
    if (n <= 0 || destination == nullptr || m_size < 1) return 0;
    n = std::min<int64_t>(n, k_BufferMaxSize);
    auto* bytes = static_cast<uint8_t*>(destination);
    if (IsWrap()) {
        // The position comes into the block; the wrap phase is not changed.
        int64_t start = Mod(m_position, m_size);
        GetBytes(*this, start, bytes, n, true);
        StorePosition(*this, start + n);
        return int32_t(n);
    }
    const int64_t start = std::max(m_position, 0);
    if (start >= m_size) return 0;
    n = std::min<int64_t>(n, m_size - start);
    std::memcpy(bytes, m_data + start, size_t(n));
    m_position = int32_t(start + n);
    return int32_t(n);
}

namespace buffer_detail {

void PutBytes(IBuffer& b, int64_t offset, const uint8_t* bytes, int64_t n, bool wrap)
{
    if (!wrap) {
        std::memcpy(b.m_data + offset, bytes, size_t(n));
        return;
    }
    // Only the last turn round the block survives; earlier bytes would be overwritten.
    if (n > b.m_size) {
        offset = Mod(offset + (n - b.m_size), b.m_size);
        bytes += n - b.m_size;
        n = b.m_size;
    }
    const int64_t first = std::min<int64_t>(n, b.m_size - offset);
    std::memcpy(b.m_data + offset, bytes, size_t(first));
    if (n > first) std::memcpy(b.m_data, bytes + first, size_t(n - first));
}

void GetBytes(const IBuffer& b, int64_t offset, uint8_t* bytes, int64_t n, bool wrap)
{
    if (!wrap) {
        std::memcpy(bytes, b.m_data + offset, size_t(n));
        return;
    }
    while (n > 0) {
        const int64_t chunk = std::min<int64_t>(n, b.m_size - offset);
        std::memcpy(bytes, b.m_data + offset, size_t(chunk));
        bytes += chunk;
        n -= chunk;
        offset = 0;
    }
}

int64_t GetString(const IBuffer& b, int64_t offset, RValue* out)
{
    const int64_t size = b.m_size;
    const uint8_t* start = b.m_data + offset;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, size_t(size - offset)));
    const int64_t end = zero != nullptr ? zero - b.m_data : size;
    SetStringValue(out, start, end - offset);
    return end;
}

void WrapPosition(IBuffer& b, int64_t* position)
{
    const int64_t size = b.m_size;
    const int64_t align = b.m_alignment;
    const int64_t step = size % align;  // how far the phase moves per turn
    int64_t p = *position;
    if (p >= size) {
        const int64_t turns = p / size;
        p -= turns * size;
        b.m_wrap_phase = int32_t(Mod(b.m_wrap_phase + Mod(turns, align) * step, align));
    } else if (p < 0) {
        const int64_t turns = (-p + size - 1) / size;
        p += turns * size;
        b.m_wrap_phase = int32_t(Mod(b.m_wrap_phase - Mod(turns, align) * step, align));
    }
    *position = p;
}

int64_t AlignPosition(IBuffer& b)
{
    const int64_t a = b.m_alignment;
    const int64_t phase = b.m_wrap_phase;
    int64_t p = (int64_t(b.m_position) + phase + a - 1) / a * a - phase;
    if (b.IsWrap() && b.m_size > 0) WrapPosition(b, &p);
    StorePosition(b, p);
    return p;
}

void StorePosition(IBuffer& b, int64_t position)
{
    b.m_position = int32_t(std::clamp<int64_t>(position, 0, INT32_MAX));
}

}  // namespace buffer_detail
