// zlib streams of a buffer's used bytes: single-call compression at the default level, and
// inflation into output that grows as it fills.
#include <zlib.h>

#include <algorithm>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_range.h"

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* out_count)
{
    if (out_count != nullptr) *out_count = 0;
    int32_t start = 0, length = 0;
    if (!Buffer_UsedRange(*this, offset, count, &start, &length)) return nullptr;
    uLongf capacity = uLongf(length) + uLongf(length) / 100 + 12;
    auto* out = static_cast<uint8_t*>(KNL_ALLOC(capacity, false));
    if (out == nullptr) return nullptr;
    if (compress(out, &capacity, m_data + start, uLong(length)) != Z_OK) {
        MemoryManager_Free(out);
        return nullptr;
    }
    auto* shrunk = static_cast<uint8_t*>(KNL_REALLOC(out, capacity));
    if (shrunk != nullptr) out = shrunk;
    if (out_count != nullptr) *out_count = int32_t(capacity);
    return out;
}

uint8_t* IBuffer::Decompress(int32_t* out_count)
{
    if (out_count != nullptr) *out_count = 0;
    if (m_data == nullptr || m_used <= 0) return nullptr;
    z_stream stream{};
    const int started = inflateInit(&stream);
    if (started != Z_OK) {
        DebugConsole().Output("inflateInit failed with error:%d\n", started);
        return nullptr;
    }
    // The output starts at max(8192, 2 x used size) and grows by as much whenever it fills.
    const uint64_t step = std::max<uint64_t>(8192, 2 * uint64_t(m_used));
    uint64_t capacity = step;
    auto* out = static_cast<uint8_t*>(KNL_ALLOC(capacity, false));
    if (out == nullptr) {
        inflateEnd(&stream);
        return nullptr;
    }
    stream.next_in = m_data;
    stream.avail_in = uInt(m_used);
    stream.next_out = out;
    stream.avail_out = uInt(capacity);
    int result;
    for (;;) {
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK) break;
        if (stream.avail_out != 0) continue;
        // Inflated data past the largest buffer size cannot be held.
        if (capacity + step > uint64_t(k_BufferMaxSize)) {
            result = Z_BUF_ERROR;
            break;
        }
        auto* grown = static_cast<uint8_t*>(KNL_REALLOC(out, capacity + step));
        if (grown == nullptr) {
            result = Z_MEM_ERROR;
            break;
        }
        out = grown;
        stream.next_out = out + capacity;
        stream.avail_out = uInt(step);
        capacity += step;
    }
    if (result != Z_STREAM_END) {
        DebugConsole().Output("inflate failed with error:%d %s\n", result, stream.msg != nullptr ? stream.msg : "");
        inflateEnd(&stream);
        MemoryManager_Free(out);
        return nullptr;
    }
    const uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    if (out_count != nullptr) *out_count = int32_t(produced);
    return out;
}
