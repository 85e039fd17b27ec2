// CStream, zlib inflation into a stream, and the owning text array.
#include "engine/core/stream.h"

#include <cstring>
#include <zlib.h>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"

// --- CStream ---------------------------------------------------------------------------

void CStream::Init(int64_t capacity) {
    m_borrowed = false;
    m_position = 0;
    m_size = capacity > 0 ? capacity : 0;
    m_buffer = m_size > 0 ? static_cast<uint8_t*>(KNL_ALLOC(static_cast<uint64_t>(m_size), false))
                          : nullptr;
    if (m_buffer == nullptr) m_size = 0;
}

void CStream::InitBorrowed(const void* data, int64_t size) {
    m_borrowed = true;
    m_position = 0;
    m_size = data != nullptr && size > 0 ? size : 0;
    m_buffer = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
}

void CStream::Free() {
    if (!m_borrowed && m_buffer != nullptr) MemoryManager_Free(m_buffer);
    // The pointer is dropped too, so a second Free (or the destructor) cannot free it again.
    m_buffer = nullptr;
    m_borrowed = false;
    m_size = 0;
    m_position = 0;
}

bool CStream::Grow(int64_t needed) {
    int64_t new_size = m_size * 2 > needed ? m_size * 2 : needed;
    uint8_t* grown;
    if (m_borrowed) {
        // A borrowed buffer is never resized in place; the stream takes a copy it owns.
        grown = static_cast<uint8_t*>(KNL_ALLOC(static_cast<uint64_t>(new_size), false));
        if (grown == nullptr) return false;
        if (m_size > 0) std::memcpy(grown, m_buffer, static_cast<size_t>(m_size));
        m_borrowed = false;
    } else {
        grown = static_cast<uint8_t*>(KNL_REALLOC(m_buffer, static_cast<uint64_t>(new_size)));
        if (grown == nullptr) return false;
    }
    // A seek past the end leaves a gap; it reads as zeros rather than stale memory.
    std::memset(grown + m_size, 0, static_cast<size_t>(new_size - m_size));
    m_buffer = grown;
    m_size = new_size;
    return true;
}

void CStream::Trim() {
    if (m_position < 0 || m_position >= m_size) return;
    if (!m_borrowed) {
        if (m_position == 0) {
            MemoryManager_Free(m_buffer);
            m_buffer = nullptr;
        } else if (auto* shrunk = static_cast<uint8_t*>(KNL_REALLOC(m_buffer, static_cast<uint64_t>(m_position)))) {
            m_buffer = shrunk;
        }
    }
    m_size = m_position;
}

int64_t CStream::Readable() const {
    if (m_position < 0 || m_position >= m_size) return 0;
    return m_size - m_position;
}

void CStream::FromHex(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    auto hex_value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int64_t pairs = 0;
    while (hex_value(text[2 * pairs]) >= 0 && hex_value(text[2 * pairs + 1]) >= 0) ++pairs;
    uint8_t* buffer;
    if (m_borrowed) {
        buffer = pairs > 0 ? static_cast<uint8_t*>(KNL_ALLOC(static_cast<uint64_t>(pairs), false))
                           : nullptr;
    } else {
        buffer = static_cast<uint8_t*>(KNL_REALLOC(m_buffer, static_cast<uint64_t>(pairs)));
    }
    if (buffer == nullptr && pairs > 0) return;
    m_borrowed = false;
    m_buffer = buffer;
    m_size = pairs;
    m_position = 0;
    for (int64_t i = 0; i < pairs; ++i) {
        m_buffer[i] = static_cast<uint8_t>(hex_value(text[2 * i]) << 4 | hex_value(text[2 * i + 1]));
    }
}

char* CStream::ToHex() const {
    if (m_position <= 0) return nullptr;
    // Only bytes that exist are shown, even when a seek has put the position past the end.
    int64_t n = m_position < m_size ? m_position : m_size;
    auto* out = static_cast<char*>(KNL_ALLOC(static_cast<uint64_t>(2 * n + 1), false));
    if (out == nullptr) return nullptr;
    static const char k_digits[] = "0123456789ABCDEF";
    for (int64_t i = 0; i < n; ++i) {
        out[2 * i] = k_digits[m_buffer[i] >> 4];
        out[2 * i + 1] = k_digits[m_buffer[i] & 15];
    }
    out[2 * n] = '\0';
    return out;
}

int64_t CStream::Seek(int32_t offset, int32_t whence) {
    switch (whence) {
        case 0: m_position = offset; break;
        case 1: m_position += offset; break;
        case 2: m_position = m_size + offset; break;
        default: break;
    }
    return m_position;
}

int64_t CStream::ReadBytes(void* destination, int64_t n) {
    if (destination == nullptr || n <= 0) return 0;
    int64_t available = Readable();
    if (n > available) n = available;
    if (n > 0) std::memcpy(destination, m_buffer + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// A fixed-width number: 0 when nothing is left; bytes missing at the very end read as zeros
// (the position still moves by the full width, as it does for a whole number).
void CStream::ReadFixed(void* out, int64_t width) {
    std::memset(out, 0, static_cast<size_t>(width));
    int64_t available = Readable();
    if (available == 0) return;
    std::memcpy(out, m_buffer + m_position, static_cast<size_t>(available < width ? available : width));
    m_position += width;
}

int32_t CStream::ReadInt32() {
    uint8_t b[4];
    ReadFixed(b, 4);
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                uint32_t{b[3]} << 24);
}

int64_t CStream::ReadInt64() {
    uint8_t b[8];
    ReadFixed(b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return static_cast<int64_t>(v);
}

double CStream::ReadDouble() {
    int64_t bits = ReadInt64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

char* CStream::ReadString() {
    int32_t length = ReadInt32();
    // A negative length cannot come from WriteString; it is read as no text.
    if (length <= 0) return nullptr;
    auto* text = static_cast<char*>(KNL_ALLOC(static_cast<uint64_t>(length) + 1, true));
    if (text == nullptr) return nullptr;
    ReadBytes(text, length);
    return text;
}

int64_t CStream::WriteBytes(const void* data, int64_t n) {
    if (data == nullptr || n <= 0 || m_position < 0) return 0;
    if (m_size - m_position < n && !Grow(m_position + n)) return 0;
    std::memcpy(m_buffer + m_position, data, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void CStream::WriteFixed(const void* value, int64_t width) {
    // A negative position (a seek before the start) has nowhere to write to.
    if (m_position < 0) return;
    if (m_size - m_position < width) Grow(m_position + width);
    if (m_size - m_position >= width) {
        std::memcpy(m_buffer + m_position, value, static_cast<size_t>(width));
    }
    m_position += width;
}

void CStream::WriteInt32(int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 24)};
    WriteFixed(b, 4);
}

void CStream::WriteInt64(int64_t value) {
    uint64_t u = static_cast<uint64_t>(value);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    WriteFixed(b, 8);
}

void CStream::WriteDouble(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInt64(bits);
}

void CStream::WriteString(const char* text) {
    size_t length = text != nullptr ? std::strlen(text) : 0;
    WriteInt32(static_cast<int32_t>(length));
    WriteBytes(text, static_cast<int64_t>(length));
}

// --- ZDecompressStream -------------------------------------------------------------------

namespace {
constexpr uInt k_chunk = 16384;

voidpf zlib_alloc(voidpf, uInt items, uInt size) {
    uint64_t bytes = static_cast<uint64_t>(items) * size;
    return MemoryManager_Alloc(bytes, __FILE__, __LINE__, false);
}

void zlib_free(voidpf, voidpf p) { MemoryManager_Free(p); }

// Inflates the bytes into out. 0 when the zlib stream reached its end; a zlib error code
// otherwise, including for input that runs out before the end (a truncated stream).
int inflate_into(const uint8_t* data, int64_t size, CStream* out) {
    z_stream zs{};
    zs.zalloc = zlib_alloc;
    zs.zfree = zlib_free;
    zs.opaque = nullptr;
    int ret = inflateInit(&zs);
    if (ret != Z_OK) return ret;
    uint8_t chunk[k_chunk];
    bool ended = false;
    int error = Z_OK;
    int64_t remaining = size;
    const uint8_t* next = data;
    while (!ended && error == Z_OK && remaining > 0) {
        uInt take = remaining < k_chunk ? static_cast<uInt>(remaining) : k_chunk;
        zs.next_in = const_cast<Bytef*>(next);
        zs.avail_in = take;
        next += take;
        remaining -= take;
        do {
            zs.next_out = chunk;
            zs.avail_out = k_chunk;
            ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                error = ret;
                break;
            }
            int64_t produced = k_chunk - zs.avail_out;
            if (produced > 0 && out->WriteBytes(chunk, produced) != produced) {
                error = -1;
                break;
            }
        } while (zs.avail_out == 0 && ret != Z_STREAM_END);
        if (ret == Z_STREAM_END) ended = true;
    }
    inflateEnd(&zs);
    if (error != Z_OK) return error;
    // The input ran out before the zlib stream's end: the block was cut short.
    return ended ? 0 : Z_DATA_ERROR;
}
}  // namespace

CStream* ZDecompressStream(CStream* input) {
    if (input == nullptr) return nullptr;
    uint32_t length = static_cast<uint32_t>(input->ReadInt32());
    const uint8_t* data;
    int64_t size;
    if (length != 0) {
        // A length from the file is never trusted past the bytes the input really has.
        int64_t available = input->Position() >= 0 && input->Position() < input->Size()
                                ? input->Size() - input->Position()
                                : 0;
        size = static_cast<int64_t>(length) < available ? static_cast<int64_t>(length) : available;
        data = input->Data() + (available > 0 ? input->Position() : 0);
        input->Seek(static_cast<int32_t>(size), 1);
    } else {
        data = input->Data();
        size = input->Size();
        input->Seek(0, 2);
    }
    DebugConsole().Output("ZDecompressStream %d\n", static_cast<int32_t>(length));
    auto* out = new CStream();
    if (data == nullptr || size <= 0 || inflate_into(data, size, out) != 0) {
        delete out;
        return nullptr;
    }
    DebugConsole().Output("Done ZDecompressStream\n");
    // The reader must see the inflated length as the size, not the capacity growth left.
    out->Trim();
    out->Seek(0, 0);
    return out;
}

// --- cOwningArrayFree --------------------------------------------------------------------

cOwningArrayFree::~cOwningArrayFree() {
    for (uint64_t i = 0; i < m_length; ++i) ClearSlot(i);
    if (m_items != nullptr) MemoryManager_Free(m_items);
}

bool cOwningArrayFree::ClearSlot(uint64_t index) {
    if (m_items == nullptr || index >= m_length) return false;
    if (m_items[index] != nullptr) MemoryManager_Free(m_items[index]);
    m_items[index] = nullptr;
    return true;
}

void cOwningArrayFree::SetLength(uint64_t n) {
    if (n == m_length) return;
    for (uint64_t i = n; i < m_length; ++i) ClearSlot(i);
    if (n == 0) {
        if (m_items != nullptr) MemoryManager_Free(m_items);
        m_items = nullptr;
        m_length = 0;
        return;
    }
    if (n > UINT64_MAX / sizeof(char*)) return;
    auto* items = static_cast<char**>(KNL_REALLOC(m_items, n * sizeof(char*)));
    if (items == nullptr) {
        // The shrunk slots are already cleared; the array keeps its old block and length.
        return;
    }
    for (uint64_t i = m_length; i < n; ++i) items[i] = nullptr;
    m_items = items;
    m_length = n;
}

bool cOwningArrayFree::Set(uint64_t index, char* text) {
    if (index >= m_length) return false;
    if (m_items[index] != nullptr && m_items[index] != text) MemoryManager_Free(m_items[index]);
    m_items[index] = text;
    return true;
}
