// Copies between buffers and memory, copies between buffers, and fills.
#include <algorithm>
#include <cstring>

#include "engine/io/buffer.h"
#include "engine/io/buffer_internal.h"
#include "engine/io/buffer_range.h"

using namespace buffer_detail;

namespace {

// The source side of a copy: its offset brought into range and the count cut to what a
// non-wrapping source holds. False when nothing can be copied.
bool clamp_source(int32_t length, int64_t* offset, int64_t* count, bool wraps, bool* needs_wrap)
{
    if (*count < 0) *count = length;
    if (wraps) {
        *offset = Mod(*offset, length);
        *needs_wrap = *offset + *count > length;
    } else {
        *offset = std::clamp<int64_t>(*offset, 0, length - 1);
        *count = std::min<int64_t>(*count, length - *offset);
    }
    return *count > 0;
}

// Copies in chunks that end wherever either side reaches its end; both sides continue at 0.
// Answers the destination offset after the last chunk.
template <class OnChunk>
int64_t wrapping_copy(uint8_t* destination, int64_t destination_length, int64_t destination_offset,
                      const uint8_t* source, int64_t source_length, int64_t source_offset, int64_t count,
                      bool destination_wraps, OnChunk on_chunk)
{
    while (count > 0) {
        const int64_t chunk = std::min({count, destination_length - destination_offset, source_length - source_offset});
        if (chunk <= 0) break;
        std::memmove(destination + destination_offset, source + source_offset, size_t(chunk));
        on_chunk(destination_offset + chunk);
        count -= chunk;
        destination_offset += chunk;
        source_offset += chunk;
        if (source_offset >= source_length) source_offset = 0;
        if (destination_offset >= destination_length) {
            if (!destination_wraps) break;
            destination_offset = 0;
        }
    }
    return destination_offset;
}

}  // namespace

bool Buffer_UsedRange(const IBuffer& b, int32_t offset, int32_t count, int32_t* start, int32_t* length)
{
    if (b.m_used <= 0 || b.m_data == nullptr) return false;
    const int64_t from = std::clamp<int64_t>(offset, 0, b.m_used - 1);
    const int64_t n = count < 0 ? b.m_used : std::min<int64_t>(count, b.m_used - from);
    *start = int32_t(from);
    *length = int32_t(std::min<int64_t>(n, b.m_used - from));
    return *length > 0;
}

void Buffer_VisitSizeRange(const IBuffer& b, int32_t offset, int32_t count, BufferPieceFn visit, void* user)
{
    if (b.m_size <= 0 || b.m_data == nullptr) return;
    const int64_t size = b.m_size;
    int64_t n = count < 0 ? size : count;
    int64_t at = offset;
    if (b.IsWrap()) {
        // The range continues at 0 after the end, as many times round as the count asks.
        at = Mod(at, size);
        while (n > 0) {
            const int64_t piece = std::min(n, size - at);
            visit(user, b.m_data + at, int32_t(piece));
            n -= piece;
            at = 0;
        }
        return;
    }
    at = std::clamp<int64_t>(at, 0, size - 1);
    n = std::min(n, size - at);
    if (n > 0) visit(user, b.m_data + at, int32_t(n));
}

int32_t IBuffer_CopyBytes(IBuffer* destination, const uint8_t* source, int32_t source_length, int32_t source_offset,
                          int32_t count, int32_t destination_offset, bool may_grow, bool destination_wraps,
                          bool source_wraps)
{
    if (destination == nullptr || source == nullptr || source_length < 1) return -1;
    int64_t from = source_offset, n = count;
    bool wrap_source = false;
    if (!clamp_source(source_length, &from, &n, source_wraps, &wrap_source)) return -1;
    int64_t to = std::max<int32_t>(destination_offset, 0);
    bool wrap_destination = false;
    if (may_grow && destination->IsGrow()) {
        // Bytes past the largest size a buffer can have are not copied.
        n = std::min(n, k_BufferMaxSize - to);
        if (n <= 0) return -1;
        if (to + n > destination->m_size) destination->Resize(int32_t(to + n));
        if (to + n > destination->m_size) return -1;
    } else {
        if (destination->m_size < 1) return -1;
        if (destination_wraps) {
            to = Mod(to, destination->m_size);
            wrap_destination = to + n > destination->m_size;
        } else {
            if (to >= destination->m_size) return -1;
            n = std::min<int64_t>(n, destination->m_size - to);
        }
    }
    if (!wrap_source && !wrap_destination) {
        std::memmove(destination->m_data + to, source + from, size_t(n));
        destination->RaiseUsed(to + n);
        return int32_t(to + n);
    }
    return int32_t(wrapping_copy(destination->m_data, destination->m_size, to, source, source_length, from, n,
                                 destination_wraps, [&](int64_t end) { destination->RaiseUsed(end); }));
}

int32_t IBuffer_CopyBytesToMemory(uint8_t* destination, int32_t destination_length, const uint8_t* source,
                                  int32_t source_length, int32_t source_offset, int32_t count,
                                  int32_t destination_offset, bool destination_wraps, bool source_wraps)
{
    if (destination == nullptr || source == nullptr || source_length < 1 || destination_length < 1) return -1;
    int64_t from = source_offset, n = count;
    bool wrap_source = false;
    if (!clamp_source(source_length, &from, &n, source_wraps, &wrap_source)) return -1;
    int64_t to = std::max<int32_t>(destination_offset, 0);
    bool wrap_destination = false;
    if (destination_wraps) {
        to = Mod(to, destination_length);
        wrap_destination = to + n > destination_length;
    } else {
        if (to >= destination_length) return -1;
        n = std::min<int64_t>(n, destination_length - to);
    }
    if (!wrap_source && !wrap_destination) {
        std::memmove(destination + to, source + from, size_t(n));
        return int32_t(to + n);
    }
    return int32_t(wrapping_copy(destination, destination_length, to, source, source_length, from, n,
                                 destination_wraps, [](int64_t) {}));
}

void IBuffer::CopyTo(int32_t offset, int32_t count, IBuffer* destination, int32_t destination_offset)
{
    if (destination == nullptr) return;
    const int32_t from = std::min(offset, m_used);
    if (std::min<int64_t>(count, int64_t(m_used) - from) == 0) return;
    IBuffer_CopyBytes(destination, m_data, m_size, offset, count, destination_offset, Buffer_MayGrow(*destination),
                      destination->IsWrap(), IsWrap());
}

void IBuffer::Fill(int32_t offset, int32_t count, BufferDataType type, const RValue* value, int32_t stride,
                   bool zero_gaps)
{
    if (m_size == 0) return;
    EncodedValue e;
    if (!EncodeValue(type, value, true, &e)) return;
    int64_t length = e.length;
    if (stride > 0) length = std::min<int64_t>(length, stride);
    // An empty text covers nothing: there is no value to repeat.
    if (length <= 0) return;
    int64_t n = count < 0 ? m_size : count;
    int64_t start = offset;
    if (IsWrap()) {
        start = Mod(start, m_size);
    } else {
        if (start < 0 || start >= m_size) return;
        n = std::min<int64_t>(n, m_size - start);
    }
    const int64_t end = start + n;
    const bool wrap = IsWrap();
    auto physical = [&](int64_t at) { return wrap ? Mod(at, m_size) : at; };
    // Bytes [at, at + span) of the walk were covered: the used size reaches their end (all of
    // the block when they run past the end of a wrap buffer).
    auto covered = [&](int64_t at, int64_t span) { RaiseUsed(physical(at) + span); };
    // The next place a value may start: the next aligned offset, or with a stride the next
    // start + k x stride.
    auto next_slot = [&](int64_t at) {
        if (stride > 0) return start + (at - start + stride - 1) / stride * stride;
        const int64_t a = m_alignment;
        return (at + a - 1) / a * a;
    };
    static const uint8_t k_zeros[256] = {};
    int64_t at = start;
    bool value_next = (stride > 0 || start % m_alignment == 0) && length <= n;
    while (at < end) {
        if (value_next) {
            PutBytes(*this, physical(at), e.data, length, wrap);
            covered(at, length);
            at += length;
            value_next = false;
            continue;
        }
        // The gap runs to the next slot; when no value fits after it, to the end of the range.
        int64_t to = std::min(next_slot(at), end);
        if (to + length > end) to = end;
        if (to > at) {
            if (zero_gaps) {
                for (int64_t z = at; z < to; z += 256)
                    PutBytes(*this, physical(z), k_zeros, std::min<int64_t>(256, to - z), wrap);
            }
            covered(at, to - at);
        }
        at = to;
        value_next = at + length <= end;
    }
}
