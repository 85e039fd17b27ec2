// The device mix pass, the channel matrix with its gain ramps, the advance pass and the log of
// mixed blocks.
#include "engine/audio/library/qjal_mix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/library/qjal_device.h"

namespace {

constexpr int32_t k_front_left = 0, k_front_right = 1, k_front_center = 2, k_back_left = 4, k_back_right = 5,
                  k_back_center = 6, k_side_left = 7, k_side_right = 8;

QJAL_SourcesEndedFn g_ended = nullptr;
void* g_ended_user = nullptr;
std::atomic<bool> g_silent{false};

// The log of blocks mixed since the last advance pass: bounded copies, never pointers into the
// output's own memory (which belongs to the output and may be gone when the log is read).
struct MixChunkLog {
    QJALMutex lock;
    MixChunkRecord* records = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t high_water = 0;
};
MixChunkLog& chunk_log()
{
    static MixChunkLog* log = new MixChunkLog();
    return *log;
}

void log_chunk(const float* mixed, int32_t frames, int32_t channels, int32_t bytes)
{
    MixChunkLog& log = chunk_log();
    QJALLock hold(log.lock);
    if (log.count == log.capacity) {
        int32_t grown = std::max(2, log.capacity + log.capacity / 2);
        auto* block = static_cast<MixChunkRecord*>(QJAL_Alloc(uint64_t(grown) * sizeof(MixChunkRecord)));
        if (block == nullptr) return;
        if (log.records != nullptr) std::memcpy(block, log.records, size_t(log.count) * sizeof(MixChunkRecord));
        QJAL_Free(log.records);
        log.records = block;
        log.capacity = grown;
    }
    MixChunkRecord& r = log.records[log.count++];
    r.frames = frames;
    r.channels = channels;
    r.bytes_per_sample = bytes;
    r.kept = int32_t(std::min<int64_t>(int64_t(frames) * channels, k_mix_log_samples));
    if (mixed != nullptr && r.kept > 0) std::memcpy(r.samples, mixed, size_t(r.kept) * sizeof(float));
    log.high_water = std::max(log.high_water, log.count);
}

void reset_chunk_log()
{
    MixChunkLog& log = chunk_log();
    QJALLock hold(log.lock);
    log.count = 0;
}

// The device block from the summed floats.
void write_output(void* destination, const float* mixed, size_t count, int32_t bytes)
{
    if (destination == nullptr || mixed == nullptr) return;
    if (bytes == 2) {
        auto* out = static_cast<int16_t*>(destination);
        for (size_t i = 0; i < count; ++i) {
            float v = mixed[i] * 32768.0f;
            if (!(v > -32768.0f)) v = std::isnan(v) ? 0.0f : -32768.0f;
            if (v > 32767.0f) v = 32767.0f;
            out[i] = int16_t(v);
        }
    } else if (bytes == 4) {
        std::memcpy(destination, mixed, count * sizeof(float));
    }
}

bool shares_mask(const QJALSource* s, const ALCdevice_struct* d) { return (s->mask & d->mask) != 0; }

}  // namespace

void QJAL_SetSilentMixForTest(bool silent) { g_silent.store(silent, std::memory_order_relaxed); }
bool QJAL_SilentMixForTest() { return g_silent.load(std::memory_order_relaxed); }

void QJAL_SetSourcesEndedCallback(QJAL_SourcesEndedFn callback, void* user)
{
    // The advance pass reads the pair under the context's mutex, so a device already mixing
    // sees the old pair or the new one, never half of each.
    QJALCurrentLock lock;
    g_ended = callback;
    g_ended_user = user;
}

int32_t QJAL_ReadMixChunkLog(QJAL_MixLogVisitor visit, void* user)
{
    MixChunkLog& log = chunk_log();
    QJALLock hold(log.lock);
    if (visit != nullptr)
        for (int32_t i = 0; i < log.count; ++i) visit(user, log.records[i]);
    return log.high_water;
}

float SpeakerGain(const ALCdevice_struct* device, int32_t source_channels, int32_t output_channels, int32_t j,
                  int32_t k)
{
    if (source_channels == 1) return 1.0f;
    if (source_channels != 2) return 0.0f;
    const bool left = j == 0;
    const int32_t speaker = k >= 0 && k < 9 ? device->channel_order[k] : -1;
    const int32_t front = left ? k_front_left : k_front_right;
    const int32_t back = left ? k_back_left : k_back_right;
    const int32_t side = left ? k_side_left : k_side_right;
    switch (output_channels) {
        case 1: return 0.707f;
        case 2: return speaker == front ? 1.0f : 0.0f;
        case 4: return speaker == front || speaker == back ? 1.0f : 0.0f;
        case 6:
            if (speaker == front || speaker == back) return 1.0f;
            return speaker == k_front_center ? 0.707f : 0.0f;
        case 7:
            if (speaker == front || speaker == back) return 1.0f;
            return speaker == k_front_center || speaker == k_back_center ? 0.707f : 0.0f;
        case 8:
            if (speaker == front || speaker == back) return 1.0f;
            if (speaker == k_front_center) return 0.707f;
            return speaker == side ? 0.5f : 0.0f;
        default: return 0.0f;
    }
}

void MixChannelMatrix(const ALCdevice_struct* device, int32_t source_channels, const float* source,
                      int32_t output_channels, float* output, const float* previous, const float* target,
                      int32_t ramp_length, int32_t start, int32_t frames)
{
    const float inv = ramp_length > 0 ? 1.0f / float(ramp_length) : 0.0f;
    for (int32_t j = 0; j < source_channels; ++j) {
        for (int32_t k = 0; k < output_channels; ++k) {
            const float s = SpeakerGain(device, source_channels, output_channels, j, k);
            float g = s * previous[k];
            const float d = (s * target[k] - g) * inv;
            int32_t n = 0;
            if (std::fabs(d) > 1.1920929e-7f) {
                while (n < ramp_length && n < frames) {
                    output[(start + n) * output_channels + k] += g * source[n * source_channels + j];
                    g += d;
                    ++n;
                }
                if (n == ramp_length) g = s * target[k];
            }
            if (std::fabs(g) > 0.001f)
                for (; n < frames; ++n) output[(start + n) * output_channels + k] += g * source[n * source_channels + j];
        }
    }
}

void QJAL_MixSources(ALCdevice_struct* device, void* destination, int32_t frames, bool pan)
{
    QJALContext* c = QJAL_GetCurrentContext();
    AudioBusManager* buses = Audio_GetBusManager();
    if (c == nullptr || buses == nullptr || device == nullptr || frames <= 0) return;
    QJALLock bus_lock(buses->lock());
    QJALUniqueLock context_lock(c->mutex);

    // The sources that play here, and the widest of their buffers.
    std::vector<QJALSource*>& list = device->mix_list;
    list.clear();
    int32_t widest = 1;
    for (QJALSource* s = c->sources_head; s != nullptr; s = s->next) {
        if (s->state != AL_PLAYING || s->current == nullptr || !shares_mask(s, device)) continue;
        list.push_back(s);
        widest = std::max(widest, QJAL_FormatChannels(s->current->format));
    }
    int32_t out_channels = QJAL_FormatChannels(device->format);
    if (out_channels <= 0) out_channels = std::clamp(device->channel_count, 1, 9);
    const int32_t out_bytes = QJAL_FormatBytesPerSample(device->format);
    // A silent pass reads no source: without a scratch block each source only has its gains
    // worked out.
    const bool silent = g_silent.load(std::memory_order_relaxed);
    if (!silent) buses->PrepareMixBuffers(widest, out_channels, frames);
    float* scratch = silent ? nullptr : buses->mix_buffer().GetData();
    const int64_t mix_clock = QJAL_GetMixClock();

    for (QJALSource* s : list) {
        if (s->bus == nullptr || !buses->IsLive(s->bus)) s->bus = buses->GetMainBus();
        float* dest = s->bus->mix_buffer().GetData();
        const QJALBuffer* b = s->current;
        const int32_t src_channels = QJAL_FormatChannels(b->format);
        const int32_t src_bytes = QJAL_FormatBytesPerSample(b->format);
        // A source started during the block begins at its own frame of it.
        int32_t mix_frames = frames;
        s->start_period_frames = 0;
        if (s->frame == 0 && mix_clock > 0) {
            double offset = std::trunc(double(s->play_request_ns - mix_clock) / 1e9 * double(b->frequency));
            if (offset > 0.0 && offset < double(frames)) {
                auto skip = int32_t(offset);
                if (dest != nullptr) dest += size_t(skip) * size_t(out_channels);
                mix_frames = frames - skip;
                s->start_period_frames = mix_frames;
            }
        }
        const bool first = s->just_started != 0;
        if (first) {
            s->applied_gain = s->gain;
            QJAL_CalcSourceGains(s, c, device, s->gain, &s->previous_gains, pan);
            s->just_started = 0;
        }
        SourceGains target;
        QJAL_CalcSourceGains(s, c, device, s->gain, &target, pan);
        QJALMixFunction reader = QJAL_MixFunction(src_channels, src_bytes);
        if (reader == nullptr) {
            std::printf("no mixing function for %d source channels %d source bytes\n", src_channels, src_bytes);
            continue;
        }
        s->doppler_pitch = target.pitch;
        if (dest != nullptr && scratch != nullptr) {
            int32_t got = reader(scratch, mix_frames, b, s, device);
            MixChannelMatrix(device, src_channels, scratch, out_channels, dest, s->previous_gains.gains, target.gains,
                             first ? 0 : mix_frames, 0, std::min(mix_frames, got));
        }
        s->previous_gains = target;
        s->applied_gain = s->gain;
    }
    context_lock.unlock();

    if (!silent) {
        AudioBuffer& sum = buses->mix_buffer();
        sum.Resize(out_channels, frames);
        buses->MixBuses(sum.GetData(), out_channels, frames);
        const size_t count = size_t(out_channels) * size_t(frames);
        if (sum.GetData() != nullptr && sum.channels() == out_channels) {
            write_output(destination, sum.GetData(), count, out_bytes);
            log_chunk(sum.GetData(), frames, out_channels, out_bytes);
        }
    }
    QJAL_SetMixClock(QJAL_NowNs());
    QJAL_SetMixEnd(QJAL_GetMixClock(), frames, device->frequency);
}

void QJAL_AdvanceSources(ALCdevice_struct* device, uint32_t frames)
{
    QJALContext* c = QJAL_GetCurrentContext();
    if (c == nullptr || device == nullptr) return;
    // Reused between passes on the mixing thread.
    static thread_local std::vector<int32_t> ended;
    ended.clear();
    QJAL_SourcesEndedFn report = nullptr;
    void* report_user = nullptr;
    {
        QJALLock hold(c->mutex);
        report = g_ended;
        report_user = g_ended_user;
        for (QJALSource* s = c->sources_head; s != nullptr; s = s->next) {
            if (s->state != AL_PLAYING || s->current == nullptr) continue;
            const uint64_t n = s->start_period_frames > 0 ? uint64_t(s->start_period_frames) : frames;
            const uint64_t step = uint64_t(QJAL_SourceStep(s, s->current, device));
            // In 64 bits, so that a long block at a high pitch cannot wrap around.
            const uint64_t total = n * step + s->fraction;
            const uint64_t whole = total >> 14;
            uint64_t position = uint64_t(s->frame) + whole;
            s->fraction = uint32_t(total & 0x3FFF);
            while (s->current != nullptr) {
                const QJALBuffer* b = s->current;
                if (s->looping != 0 && b->loop_start < b->loop_end && position >= b->loop_end &&
                    position - whole < b->loop_end) {
                    position = (position - b->loop_end) % (b->loop_end - b->loop_start) + b->loop_start;
                    if (position < b->frame_count) break;
                }
                if (position < b->frame_count) break;
                if (s->queue_head != nullptr) {
                    position -= b->frame_count;
                    s->current = b->queue_next;
                    ++s->processed;
                    if (s->current == nullptr) {
                        s->state = AL_STOPPED;
                        position = 0;
                        ended.push_back(s->id);
                    }
                } else {
                    s->state = AL_STOPPED;
                    position = 0;
                    ended.push_back(s->id);
                    break;
                }
            }
            s->frame = uint32_t(position);
        }
    }
    reset_chunk_log();
    if (!ended.empty() && report != nullptr) report(report_user, ended.data(), int32_t(ended.size()));
}
