// Decoder of the QOI-style op stream, plain or inside one bzip2 stream.
#include "engine/draw/texture_formats/qoi_decoder.h"

#include <bzlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/large_pages.h"
#include "engine/core/memory_manager.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/gfx/image/image_jobs.h"

namespace {

// The longest op is five bytes and every op writes at least one pixel, so a stream for n
// pixels never needs more than 5 n bytes; a "2zoq" announcing more is refused unread.
constexpr uint64_t k_MaxOpBytesPerPixel = 5;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A field of the given width read as two's complement.
constexpr int32_t signed_bits(uint32_t value, int bits) {
    const int32_t field = int32_t(value & ((1u << bits) - 1));
    const int32_t half = 1 << (bits - 1);
    return (field ^ half) - half;
}

// Pixels are handled as 32-bit words whose bytes, low to high, are red, green, blue and alpha,
// the order they have in memory on the little-endian machines the engine runs on.
static_assert(std::endian::native == std::endian::little);
constexpr uint32_t channels(int32_t r, int32_t g, int32_t b, int32_t a) {
    return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16 | uint32_t(a & 0xFF) << 24;
}

// Adds two pixels channel by channel, each channel modulo 256: the low seven bits of every
// byte are added without reaching the next byte, and the top bits are put back by XOR.
inline uint32_t add_channels(uint32_t a, uint32_t b) {
    return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}

inline uint32_t index_of(uint32_t px) {
    px ^= px >> 16;
    px ^= px >> 8;
    return px & 63;
}

// The channel steps of every DIFF op (0x80-0xBF), and of the two bytes of DIFF16: red from
// the op, green and blue from the byte after it.
struct StepTables {
    uint32_t diff[64];
    uint32_t diff16_red[32];
    uint32_t diff16_green_blue[256];
};

constexpr StepTables make_step_tables() {
    StepTables t{};
    for (uint32_t op = 0; op < 64; ++op)
        t.diff[op] = channels(signed_bits(op >> 4, 2), signed_bits(op >> 2, 2), signed_bits(op, 2), 0);
    for (uint32_t op = 0; op < 32; ++op) t.diff16_red[op] = channels(signed_bits(op, 5), 0, 0, 0);
    for (uint32_t n = 0; n < 256; ++n) t.diff16_green_blue[n] = channels(0, signed_bits(n >> 4, 4), signed_bits(n, 4), 0);
    return t;
}
constexpr StepTables k_steps = make_step_tables();

// One op of the stream at ops[pos] (the caller has checked that at least one byte is there):
// reads its bytes and moves the previous pixel on. Returns how many times the pixel is
// written (0 when the op needs bytes past the end), with pos past the op; with checked false
// the caller guarantees five bytes from pos.
template <bool checked>
inline uint32_t next_op(const uint8_t* ops, size_t length, size_t& pos, uint32_t& prev, uint32_t* index) {
    const uint8_t op = ops[pos++];
    if (op < 0x40) {
        prev = index[op];
        return 1;
    }
    if (op < 0x60) return (op & 0x1Fu) + 1u;
    if (op < 0x80) {
        if (checked && pos >= length) return 0;
        return ((uint32_t(op & 0x1F) << 8) | ops[pos++]) + 33u;
    }
    if (op < 0xC0) {
        prev = add_channels(prev, k_steps.diff[op & 0x3F]);
    } else if (op < 0xE0) {
        if (checked && pos >= length) return 0;
        prev = add_channels(prev, k_steps.diff16_red[op & 0x1F] | k_steps.diff16_green_blue[ops[pos++]]);
    } else if (op < 0xF0) {
        if (checked && length - pos < 2) return 0;
        const uint32_t v = uint32_t(op) << 16 | uint32_t(ops[pos]) << 8 | ops[pos + 1];
        pos += 2;
        prev = add_channels(prev, channels(signed_bits(v >> 15, 5), signed_bits(v >> 10, 5), signed_bits(v >> 5, 5),
                                           signed_bits(v, 5)));
    } else {
        if (checked) {
            const size_t need = size_t((op >> 3) & 1) + ((op >> 2) & 1) + ((op >> 1) & 1) + (op & 1);
            if (length - pos < need) return 0;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            if (op & (8 >> (shift / 8))) prev = (prev & ~(0xFFu << shift)) | uint32_t(ops[pos++]) << shift;
        }
    }
    index[index_of(prev)] = prev;
    return 1;
}

// Decodes count pixels from the op stream [ops, ops + length) into out. False when the stream
// ends before the last pixel or an op needs bytes past its end. Most of the stream is read
// without bounds checks: they are needed only within the last five bytes.
bool decode_ops(const uint8_t* ops, size_t length, uint8_t* out, uint64_t count) {
    uint32_t index[64] = {};
    uint32_t prev = channels(0, 0, 0, 255);
    uint64_t written = 0;
    size_t pos = 0;
    auto put = [&](uint32_t times) {
        // A run reaching past the image only fills what is left of it.
        const uint64_t n = std::min<uint64_t>(times, count - written);
        uint8_t* at = out + written * 4u;
        for (uint64_t i = 0; i < n; ++i) std::memcpy(at + i * 4u, &prev, 4);
        written += n;
    };
    while (written < count && length - pos >= 5) {
        const uint32_t times = next_op<false>(ops, length, pos, prev, index);
        if (times == 1) {
            std::memcpy(out + written * 4u, &prev, 4);
            ++written;
        } else {
            put(times);
        }
    }
    while (written < count) {
        if (pos >= length) return false;
        const uint32_t times = next_op<true>(ops, length, pos, prev, index);
        if (times == 0) return false;
        put(times);
    }
    return true;
}

}  // namespace

uint8_t* ReadQOI(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size < k_QOIHeaderSize) return nullptr;
    const uint32_t magic = read_u32(blob);
    if (magic != k_MagicQOI && magic != k_MagicQOIBzip2) return nullptr;
    const uint64_t outer_pixels = uint64_t(read_u16(blob + 4)) * read_u16(blob + 6);
    if (outer_pixels == 0) return nullptr;
    auto* out = static_cast<uint8_t*>(KNL_ALLOC(outer_pixels * 4u, false));
    if (out == nullptr) return nullptr;
    Memory_PreferLargePages(out, size_t(outer_pixels * 4u));

    const uint8_t* image = blob;
    uint64_t image_size = size;
    char* inflated = nullptr;
    if (magic == k_MagicQOIBzip2) {
        const uint32_t announced = read_u32(blob + 8);
        if (announced < k_QOIHeaderSize || announced > k_QOIHeaderSize + k_MaxOpBytesPerPixel * outer_pixels) {
            MemoryManager_Free(out);
            return nullptr;
        }
        inflated = static_cast<char*>(KNL_ALLOC(announced, false));
        unsigned int inflated_size = announced;
        if (inflated == nullptr ||
            BZ2_bzBuffToBuffDecompress(inflated, &inflated_size,
                                       const_cast<char*>(reinterpret_cast<const char*>(blob + k_QOIHeaderSize)),
                                       size - k_QOIHeaderSize, 1, 0) != BZ_OK) {
            MemoryManager_Free(inflated);
            MemoryManager_Free(out);
            return nullptr;
        }
        image = reinterpret_cast<const uint8_t*>(inflated);
        image_size = inflated_size;
    }

    // The inner image drives the decode; it must fit the output sized by the outer header.
    bool ok = image_size >= k_QOIHeaderSize && read_u32(image) == k_MagicQOI;
    const int32_t w = ok ? read_u16(image + 4) : 0;
    const int32_t h = ok ? read_u16(image + 6) : 0;
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    ok = ok && pixels != 0 && pixels <= outer_pixels &&
         decode_ops(image + k_QOIHeaderSize, size_t(image_size - k_QOIHeaderSize), out, pixels);
    MemoryManager_Free(inflated);
    if (!ok) {
        MemoryManager_Free(out);
        return nullptr;
    }
    *width = w;
    *height = h;
    return out;
}

bool QOI_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size < 8) return false;
    *width = read_u16(blob + 4);
    *height = read_u16(blob + 6);
    return true;
}

namespace {
struct QoiJob {
    const uint8_t* blob;
    uint32_t size;
    bool flag;
    QoiDecodedCallback callback;
    void* user_data;
};

void run_qoi_job(void* record) {
    auto* job = static_cast<QoiJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* pixels = ReadQOI(job->blob, job->size, &w, &h);
    if (pixels == nullptr) w = h = -1;
    job->callback(pixels, w, h, job->user_data, job->flag);
    delete job;
}
}  // namespace

bool ReadQOI_Async(const uint8_t* blob, uint32_t size, QoiDecodedCallback callback, void* user_data,
                   int64_t task_token, bool flag) {
    if (blob == nullptr || size == 0 || callback == nullptr) return false;
    auto* job = new QoiJob{blob, size, flag, callback, user_data};
    if (ImageJobs_Submit(run_qoi_job, job, task_token) == -1) {
        delete job;
        return false;
    }
    return true;
}
