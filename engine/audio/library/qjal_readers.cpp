// The mixer's sample readers: a buffer's PCM data from the source's position, resampled to the
// device rate with linear interpolation, following the loop and the buffer queue.
//
// Positions are whole frames plus a 14-bit fraction; the step per output frame is
// trunc(doppler x pitch x buffer rate / device rate x 16384). Every frame index is checked
// against the bytes the buffer holds before it is read, so a position at or past a buffer's
// end, a step longer than the rest of a buffer (or of a loop), a queue whose buffers differ in
// format and a buffer without data all end the read or move it on instead of reading outside
// the data. A step that overshoots the loop end wraps with the remainder, as the advance pass
// does, so the reader and the advance pass land on the same frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"

namespace {

template <typename T>
float sample_value(const uint8_t* p);
template <>
float sample_value<uint8_t>(const uint8_t* p)
{
    return (float(*p) - 128.0f) * 0.0078125f;
}
template <>
float sample_value<int16_t>(const uint8_t* p)
{
    int16_t s;
    std::memcpy(&s, p, 2);
    return float(s) * 0.000030517578125f;
}
template <>
float sample_value<float>(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Where a reader stands: a buffer and a frame in it, in frames of the reader's own size.
struct Cursor {
    const QJALBuffer* buffer;
    uint64_t frame;
};

template <int Channels, typename T>
struct Reader {
    static constexpr uint32_t k_frame_bytes = Channels * sizeof(T);

    static uint64_t length(const QJALBuffer* b)
    {
        return b != nullptr && b->data != nullptr && b->size > 0 ? uint64_t(b->size) / k_frame_bytes : 0;
    }
    static bool loop_valid(const QJALBuffer* b) { return b->loop_start < b->loop_end && b->loop_end <= length(b); }
    static const QJALBuffer* next_of(const QJALBuffer* b, bool queued) { return queued ? b->queue_next : nullptr; }

    // Moves a position at or past its buffer's end on through the queue; false when the data
    // has run out.
    static bool settle(Cursor& at, bool queued)
    {
        while (at.buffer != nullptr && at.frame >= length(at.buffer)) {
            const QJALBuffer* next = next_of(at.buffer, queued);
            if (next == nullptr) return false;
            at.frame -= length(at.buffer);
            at.buffer = next;
        }
        return at.buffer != nullptr;
    }

    // The frame the current frame interpolates towards.
    static Cursor partner(const Cursor& at, bool looping, bool queued)
    {
        const QJALBuffer* b = at.buffer;
        uint64_t p = at.frame + 1;
        if (looping && loop_valid(b) && p >= b->loop_end && at.frame < b->loop_end)
            return {b, b->loop_start + (p - b->loop_end)};
        if (p >= length(b)) {
            const QJALBuffer* next = next_of(b, queued);
            if (next != nullptr && p - length(b) < length(next)) return {next, p - length(b)};
            return at;  // the last frame is held
        }
        return {b, p};
    }

    // One step of whole frames; false when the data has run out.
    static bool step(Cursor& at, uint32_t whole, bool looping, bool queued)
    {
        const QJALBuffer* b = at.buffer;
        uint64_t moved = at.frame + whole;
        if (looping && loop_valid(b) && moved >= b->loop_end && at.frame < b->loop_end) {
            at.frame = (moved - b->loop_end) % (b->loop_end - b->loop_start) + b->loop_start;
            return true;
        }
        at.frame = moved;
        return settle(at, queued);
    }

    // The end of the stretch from the frame on within which the partner is simply the next
    // frame and a step needs no loop or buffer checks.
    static uint64_t run_limit(const Cursor& at, bool looping)
    {
        const QJALBuffer* b = at.buffer;
        if (looping && loop_valid(b) && at.frame < b->loop_end) return b->loop_end;
        return length(b);
    }

    static void write_frame(float* out, const uint8_t* cur, const uint8_t* par, float u)
    {
        for (int c = 0; c < Channels; ++c)
            out[c] = (1.0f - u) * sample_value<T>(cur + c * sizeof(T)) + u * sample_value<T>(par + c * sizeof(T));
    }

    static int32_t read(float* out, int32_t frames, const QJALBuffer* buffer, const QJALSource* source,
                        const ALCdevice_struct* device)
    {
        const bool looping = source->looping != 0;
        const bool queued = source->queue_head != nullptr;
        const uint32_t step_size = uint32_t(QJAL_SourceStep(source, buffer, device));
        Cursor at{buffer, source->frame};
        uint32_t fraction = source->fraction & 0x3FFF;
        if (frames <= 0 || !settle(at, queued)) return 0;
        int32_t i = 0;
        for (;;) {
            const uint64_t limit = run_limit(at, looping);
            if (at.frame + 1 < limit) {
                // The fast run: no checks until a step would reach the limit.
                const auto* base = static_cast<const uint8_t*>(at.buffer->data);
                uint64_t pos = at.frame;
                for (;;) {
                    const uint8_t* cur = base + pos * k_frame_bytes;
                    write_frame(out + size_t(i) * Channels, cur, cur + k_frame_bytes, float(fraction) * (1.0f / 16384.0f));
                    const uint32_t sum = fraction + step_size;
                    fraction = sum & 0x3FFF;
                    const uint64_t moved = pos + (sum >> 14);
                    if (moved + 1 < limit) {
                        pos = moved;
                        if (++i == frames) return frames;
                        continue;
                    }
                    at.frame = pos;
                    if (!step(at, sum >> 14, looping, queued)) return i;
                    if (++i == frames) return frames;
                    break;
                }
                continue;
            }
            // Near a loop end or a buffer end: the partner and the step follow their rules.
            const Cursor with = partner(at, looping, queued);
            write_frame(out + size_t(i) * Channels,
                        static_cast<const uint8_t*>(at.buffer->data) + at.frame * k_frame_bytes,
                        static_cast<const uint8_t*>(with.buffer->data) + with.frame * k_frame_bytes,
                        float(fraction) * (1.0f / 16384.0f));
            const uint32_t sum = fraction + step_size;
            fraction = sum & 0x3FFF;
            if (!step(at, sum >> 14, looping, queued)) return i;
            if (++i == frames) return frames;
        }
    }
};

// Indexed by channels x 5 + bytes per sample.
constexpr QJALMixFunction k_mix_functions[15] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &Reader<1, uint8_t>::read, &Reader<1, int16_t>::read, nullptr, &Reader<1, float>::read, nullptr,
    &Reader<2, uint8_t>::read, &Reader<2, int16_t>::read, nullptr, &Reader<2, float>::read,
};

}  // namespace

QJALMixFunction QJAL_MixFunction(int32_t channels, int32_t bytes)
{
    if (channels < 0 || channels > 2 || bytes < 0 || bytes > 4) return nullptr;
    return k_mix_functions[channels * 5 + bytes];
}

int32_t QJAL_SourceStep(const QJALSource* source, const QJALBuffer* buffer, const ALCdevice_struct* device)
{
    if (device->frequency <= 0) return 0;
    float step = source->doppler_pitch * source->pitch;
    step = step * float(buffer->frequency);
    step = step / float(device->frequency);
    step = step * 16384.0f;
    // A step is never negative and never past int32's range, whatever the pitch.
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483647.0f) return INT32_MAX;
    return int32_t(step);
}
