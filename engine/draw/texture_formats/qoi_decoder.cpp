// Decoder of the QOI-style op stream, plain or inside one bzip2 stream.
#include "engine/draw/texture_formats/qoi_decoder.h"

#include <bzlib.h>

#include <cstring>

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
int32_t signed_bits(uint32_t value, int bits) {
    const int32_t field = int32_t(value & ((1u << bits) - 1));
    const int32_t half = 1 << (bits - 1);
    return (field ^ half) - half;
}

struct Pixel {
    uint8_t r, g, b, a;
};

// Decodes count pixels from the op stream [ops, ops + length) into out. False when the stream
// ends before the last pixel or an op needs bytes past its end.
bool decode_ops(const uint8_t* ops, size_t length, uint8_t* out, uint64_t count) {
    Pixel index[64];
    std::memset(index, 0, sizeof index);
    Pixel prev{0, 0, 0, 255};
    uint64_t written = 0;
    size_t pos = 0;
    auto put = [&](const Pixel& p, uint64_t times) {
        // A run reaching past the image only fills what is left of it.
        if (times > count - written) times = count - written;
        for (uint64_t i = 0; i < times; ++i) {
            std::memcpy(out + written * 4u, &p, 4);
            ++written;
        }
    };
    while (written < count) {
        if (pos >= length) return false;
        const uint8_t op = ops[pos++];
        if (op < 0x40) {
            prev = index[op];
            put(prev, 1);
            continue;
        }
        if (op < 0x60) {
            put(prev, (op & 0x1F) + 1u);
            continue;
        }
        if (op < 0x80) {
            if (pos >= length) return false;
            put(prev, ((uint32_t(op & 0x1F) << 8) | ops[pos++]) + 33u);
            continue;
        }
        if (op < 0xC0) {
            prev.r = uint8_t(prev.r + signed_bits(op >> 4, 2));
            prev.g = uint8_t(prev.g + signed_bits(op >> 2, 2));
            prev.b = uint8_t(prev.b + signed_bits(op, 2));
        } else if (op < 0xE0) {
            if (pos >= length) return false;
            const uint8_t n = ops[pos++];
            prev.r = uint8_t(prev.r + signed_bits(op, 5));
            prev.g = uint8_t(prev.g + signed_bits(n >> 4, 4));
            prev.b = uint8_t(prev.b + signed_bits(n, 4));
        } else if (op < 0xF0) {
            if (length - pos < 2) return false;
            const uint32_t v = uint32_t(op) << 16 | uint32_t(ops[pos]) << 8 | ops[pos + 1];
            pos += 2;
            prev.r = uint8_t(prev.r + signed_bits(v >> 15, 5));
            prev.g = uint8_t(prev.g + signed_bits(v >> 10, 5));
            prev.b = uint8_t(prev.b + signed_bits(v >> 5, 5));
            prev.a = uint8_t(prev.a + signed_bits(v, 5));
        } else {
            const size_t need = size_t((op >> 3) & 1) + ((op >> 2) & 1) + ((op >> 1) & 1) + (op & 1);
            if (length - pos < need) return false;
            if (op & 8) prev.r = ops[pos++];
            if (op & 4) prev.g = ops[pos++];
            if (op & 2) prev.b = ops[pos++];
            if (op & 1) prev.a = ops[pos++];
        }
        put(prev, 1);
        index[(prev.r ^ prev.g ^ prev.b ^ prev.a) & 63] = prev;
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
