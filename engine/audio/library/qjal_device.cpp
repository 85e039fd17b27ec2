// Output devices, opening and closing the output, the device-change flags and the clocks of
// the mixing threads.
#include "engine/audio/library/qjal_device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/audio/library/qjal_mix.h"
#include "engine/audio/library/qjal_records.h"
#include "platform/audio_out/audio_out.h"

namespace {

namespace ao = platform::audio_out;

std::atomic<int32_t> g_output_changed{1};  // 0: a default-device change is pending
std::atomic<uint8_t> g_device_unchanged{1};
std::atomic<int64_t> g_mix_end{0};
double g_catch_up_carry = 0.0;  // the mixing thread's fractional frame
bool g_opened = false;
QJALContext* g_opened_context = nullptr;
QJAL_OutputFactory g_factory;

// One record per output device that has mixed a block; the overlay copies them out.
struct MixerSlot {
    const ALCdevice_struct* device = nullptr;
    QJALMixerRecord record;
};
std::mutex g_mixer_lock;
std::vector<MixerSlot> g_mixers;

void forget_mixer(const ALCdevice_struct* device)
{
    std::lock_guard<std::mutex> hold(g_mixer_lock);
    g_mixers.erase(std::remove_if(g_mixers.begin(), g_mixers.end(),
                                  [device](const MixerSlot& m) { return m.device == device; }),
                   g_mixers.end());
}

// The device format code of a platform output's format.
int32_t format_code(const ao::Format& f)
{
    struct Row {
        int32_t channels, f32, s16, u8;
    };
    static const Row k_rows[] = {{2, 0x10011, 0x1103, 0x1102},
                                 {4, 0x1206, 0x1205, 0x1204},
                                 {6, 0x120C, 0x120B, 0x120A},
                                 {7, 0x120F, 0x120E, 0x120D},
                                 {8, 0x1212, 0x1211, 0x1210}};
    Row row{0, 0x10010, 0x1101, 0x1100};
    for (const Row& r : k_rows)
        if (r.channels == f.channels) row = r;
    switch (f.type) {
        case ao::SampleType::Float32: return row.f32;
        case ao::SampleType::Int16: return row.s16;
        case ao::SampleType::UInt8: return row.u8;
        case ao::SampleType::Other: break;
    }
    return 0x10011;
}

void print_fallback()
{
    std::printf("Could not initialize audio output device.  Falling back to use dummy output.\n");
    std::fflush(stdout);
}

}  // namespace

ALCdevice_struct::ALCdevice_struct()
{
    catch_up_pending = g_device_unchanged.load() == 0 ? 1 : 0;
}

ALCdevice_struct::~ALCdevice_struct() = default;

int32_t ALCdevice_struct::CatchUpAfterDeviceChange(int32_t frames)
{
    if (catch_up_pending == 0) return frames;
    int32_t surplus = QJAL_WaitFrames(frames, frequency);
    if (surplus > 0) QJAL_AdvanceSources(this, uint32_t(surplus));
    catch_up_pending = 0;
    return surplus;
}

ALCdevice_null::~ALCdevice_null()
{
    StopMixer();
    QJAL_Free(m_block);
}

void ALCdevice_null::StartMixer()
{
    QJALThread old = std::move(m_thread);
    m_thread.start(&ALCdevice_null::mixer_main, this);
    old.join();
}

void ALCdevice_null::StopMixer() { m_thread.join(); }

uint64_t ALCdevice_null::mixer_main(void* arg)
{
    auto* d = static_cast<ALCdevice_null*>(arg);
    void* self = d->m_thread.handle();
    if (d->m_block == nullptr) {
        uint64_t bytes = uint64_t(QJAL_FormatBytesPerSample(d->format)) * uint64_t(QJAL_FormatChannels(d->format)) *
                         uint64_t(d->update_size > 0 ? d->update_size : 1);
        d->m_block = QJAL_Alloc(bytes);
    }
    if (d->m_block == nullptr || d->frequency <= 0 || d->update_size <= 0) return 0;
    int64_t t0 = QJAL_NowNs();
    double period = double(d->update_size) / double(d->frequency);
    int64_t step = int64_t(std::trunc(period * 1e6)) * 1000;
    while (!QJALThread::should_stop(self)) {
        auto elapsed = int64_t(std::trunc(double(QJAL_NowNs() - t0) / 1e9 * double(d->frequency)));
        if (elapsed < d->update_size) {
            // Sleeps until the next block is due (at least a millisecond) rather than waking
            // every millisecond to look: an idle game's mixer then wakes once per block.
            int64_t wait_ms = (int64_t(d->update_size) - elapsed) * 1000 / d->frequency;
            QJALThread::sleep(int32_t(std::clamp<int64_t>(wait_ms, 1, 1000)));
            continue;
        }
        // A late thread catches up in a burst of whole blocks.
        while (elapsed >= d->update_size) {
            QJAL_MixSources(d, d->m_block, d->update_size, true);
            QJAL_RecordMixerBlock(d, d->m_block, d->update_size);
            QJAL_AdvanceSources(d, uint32_t(d->update_size));
            t0 += step;
            elapsed -= d->update_size;
        }
    }
    return 0;
}

ALCdevice_platform::~ALCdevice_platform()
{
    StopMixer();
    m_output.reset();
}

void ALCdevice_platform::Open(const char* name)
{
    (void)name;
    m_output = g_factory ? g_factory() : nullptr;
    if (!m_output) {
        QJAL_SetError(0xA003);
        return;
    }
    m_output->SetLostHandler(&QJAL_NotifyDeviceChange);
    ao::Format obtained;
    std::string error;
    if (!m_output->Open(&obtained, &error) || obtained.rate <= 0 || obtained.channels <= 0) {
        m_output.reset();
        QJAL_SetError(0xA003);
        return;
    }
    frequency = obtained.rate;
    channel_count = obtained.channels;
    format = format_code(obtained);
    m_output->SetRenderer(&ALCdevice_platform::render, this);
}

void ALCdevice_platform::StartMixer()
{
    if (!m_output) return;
    m_output->Start();
    m_running = true;
}

void ALCdevice_platform::StopMixer()
{
    if (!m_output || !m_running) return;
    m_output->Stop();
    m_running = false;
}

void ALCdevice_platform::render(void* user, void* out, int32_t frames)
{
    auto* d = static_cast<ALCdevice_platform*>(user);
    d->CatchUpAfterDeviceChange(frames);
    QJAL_MixSources(d, out, frames, true);
    QJAL_RecordMixerBlock(d, out, frames);
    QJAL_AdvanceSources(d, uint32_t(frames));
}

void QJAL_RecordMixerBlock(const ALCdevice_struct* device, const void* block, int32_t frames)
{
    if (device == nullptr || block == nullptr || frames <= 0) return;
    const int32_t channels = QJAL_FormatChannels(device->format);
    const int32_t width = QJAL_FormatBytesPerSample(device->format);
    if (channels <= 0 || width <= 0) return;
    const size_t bytes = size_t(frames) * size_t(channels) * size_t(width);
    std::lock_guard<std::mutex> hold(g_mixer_lock);
    auto it = std::find_if(g_mixers.begin(), g_mixers.end(), [device](const MixerSlot& m) { return m.device == device; });
    if (it == g_mixers.end()) {
        g_mixers.push_back(MixerSlot{device, {}});
        it = g_mixers.end() - 1;
    }
    QJALMixerRecord& r = it->record;
    r.samples.resize(bytes);
    std::memcpy(r.samples.data(), block, bytes);
    r.total_samples = frames * channels;
    r.channels = channels;
    r.bytes_per_sample = width;
}

void QJAL_GetMixerTable(std::vector<QJALMixerRecord>* out)
{
    out->clear();
    std::lock_guard<std::mutex> hold(g_mixer_lock);
    for (const MixerSlot& m : g_mixers) out->push_back(m.record);
}

void QJAL_SetOutputFactory(QJAL_OutputFactory factory) { g_factory = std::move(factory); }

ALCdevice_struct* QJAL_OpenOutputDevice(const char* name)
{
    (void)name;
    auto* device = new ALCdevice_platform();
    bool failed = false;
    device->Open("null");
    failed = qjalGetError() != 0;
    if (!failed) {
        QJAL_SetupSpeakers(device);
        failed = qjalGetError() != 0;
    }
    if (!failed) {
        device->StartStream();
        failed = qjalGetError() != 0;
    }
    if (!failed) {
        device->StartMixer();
        failed = qjalGetError() != 0;
    }
    if (!failed) return device;
    delete device;
    print_fallback();
    auto* fallback = new ALCdevice_null();
    fallback->Open("null");
    QJAL_SetupSpeakers(fallback);
    fallback->StartStream();
    fallback->StartMixer();
    return fallback;
}

bool QJAL_CloseOutputDevice(ALCdevice_struct* device)
{
    if (device == nullptr) return true;
    device->StopMixer();
    device->StopStream();
    forget_mixer(device);
    delete device;
    return true;
}

bool QJAL_OpenOutput(const char* name, const int32_t* attributes)
{
    if (g_opened || ((name == nullptr) != (attributes == nullptr))) return false;
    ALCdevice_struct* device = QJAL_OpenOutputDevice(name);
    if (device == nullptr) return false;
    QJALContext* context = QJAL_CreateContext(device);
    if (context == nullptr) {
        QJAL_CloseOutputDevice(device);
        return false;
    }
    QJAL_MakeContextCurrent(context);
    g_opened = true;
    g_opened_context = context;
    return true;
}

void QJAL_CloseOutput()
{
    if (!g_opened) return;
    QJALContext* context = g_opened_context;
    if (context != nullptr) {
        // The mixing thread stops before the context it reads goes away.
        QJAL_CloseOutputDevice(QJAL_GetContextDevice(context));
        QJAL_SetContextDevice(context, nullptr);
        if (QJAL_GetCurrentContext() == context) QJAL_MakeContextCurrent(nullptr);
        QJAL_DestroyContext(context);
    }
    g_opened = false;
    g_opened_context = nullptr;
}

void QJAL_NotifyDeviceChange()
{
    g_output_changed.exchange(0);
    g_device_unchanged.store(0);
}

bool QJAL_TakeDeviceChange() { return g_output_changed.exchange(1) == 0; }

uint8_t QJAL_DeviceUnchanged() { return g_device_unchanged.load(); }

void QJAL_ResetDeviceChangeForTest()
{
    g_output_changed.store(1);
    g_device_unchanged.store(1);
    g_catch_up_carry = 0.0;
}

void QJAL_SetMixEnd(int64_t clock, int32_t frames, int32_t frequency)
{
    if (frequency <= 0) return;
    g_mix_end.store(clock + int64_t(frames) * 1000000000 / frequency);
}

int64_t QJAL_GetMixEndClock() { return g_mix_end.load(); }

int32_t QJAL_WaitFrames(int32_t n, int32_t frequency)
{
    // Without a rate or a mixed block there is no wall time to make up.
    if (frequency <= 0 || g_mix_end.load() == 0) return 0;
    auto measure = [&] { return double(QJAL_NowNs() - g_mix_end.load()) / 1e9 * double(frequency) + g_catch_up_carry; };
    double x = measure();
    auto c = int64_t(std::trunc(x));
    while (c - n < 0) {
        QJALThread::sleep(1);
        x = measure();
        c = int64_t(std::trunc(x));
    }
    g_catch_up_carry = x - double(c);
    int64_t surplus = c - n;
    return surplus > INT32_MAX ? INT32_MAX : int32_t(surplus);
}

void QJAL_GetDeviceFormat(int32_t* sample_rate, int32_t* channel_count)
{
    QJALContext* c = QJAL_GetCurrentContext();
    ALCdevice_struct* d = c != nullptr ? c->device : nullptr;
    if (sample_rate != nullptr) *sample_rate = d != nullptr ? d->frequency : 0;
    if (channel_count != nullptr) *channel_count = d != nullptr ? d->channel_count : 0;
}
