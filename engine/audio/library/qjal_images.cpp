// Sound images in memory: RIFF/WAVE images as library buffers, and the Ogg memory callbacks.
#include <cstring>

#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_ogg_memory.h"

namespace {

uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool tag_is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

int32_t QJAL_BufferFromWave(const void* image, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (bytes == nullptr || size < 12 || !tag_is(bytes, "RIFF") || !tag_is(bytes + 8, "WAVE")) return 0;
    uint64_t at = 12;
    bool have_format = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    while (at < size) {
        if (size - at < 8) return 0;
        const uint8_t* header = bytes + at;
        uint32_t length = read_u32(header + 4);
        at += 8;
        if (uint64_t(length) > size - at) return 0;
        const uint8_t* body = bytes + at;
        if (tag_is(header, "fmt ")) {
            if (length < 16 || read_u16(body) != 1) return 0;
            channels = read_u16(body + 2);
            rate = read_u32(body + 4);
            bits = read_u16(body + 14);
            have_format = true;
        } else if (tag_is(header, "data")) {
            if (!have_format) return 0;
            return QJAL_BufferFromPcm(body, int32_t(length > 0x7FFFFFFFu ? 0 : length), channels, bits, float(rate));
        }
        at += length;
        if ((length & 1) != 0) ++at;  // the pad byte after an odd-length chunk
    }
    return 0;
}

int32_t QJAL_BufferFromPcm(const void* samples, int32_t bytes, int32_t channels, int32_t bits, float sample_rate)
{
    int32_t id = 0;
    qjalGenBuffers(1, &id);
    if (qjalGetError() != 0 || id == 0) return 0;
    int32_t format = 0;
    if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
    // The buffer made above stays in the context, empty.
    if (format == 0) return 0;
    // The rate comes from the data file: one that is no whole number of samples a second in
    // range (NaN, negative, beyond 32 bits) is refused like an unknown format.
    if (!(sample_rate >= 1.0f && sample_rate <= 2147483520.0f)) return 0;
    qjalBufferData(id, format, samples, bytes, int32_t(sample_rate));
    return qjalGetError() != 0 ? 0 : id;
}

size_t OggMemoryRead(void* destination, size_t size, size_t count, void* source)
{
    auto* s = static_cast<OggMemorySource*>(source);
    uint64_t wanted = uint64_t(size) * uint64_t(count);
    uint32_t left = s->position < s->length ? s->length - s->position : 0;
    auto n = uint32_t(wanted < left ? wanted : left);
    if (n > 0) std::memcpy(destination, s->data + s->position, n);
    s->position += n;
    return n;
}

int OggMemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<OggMemorySource*>(source);
    int64_t base;
    switch (whence) {
        case 0: base = 0; break;
        case 1: base = s->position; break;
        case 2: base = s->length; break;
        default: return -1;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, int64_t(offset), &target) || target < 0 || target > int64_t(s->length)) {
        s->position = s->length;
        return -1;
    }
    s->position = uint32_t(target);
    return 0;
}

int OggMemoryClose(void*) { return 0; }

long OggMemoryTell(void* source) { return long(static_cast<OggMemorySource*>(source)->position); }

ov_callbacks OggMemoryCallbacks() { return {OggMemoryRead, OggMemorySeek, OggMemoryClose, OggMemoryTell}; }
