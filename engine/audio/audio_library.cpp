// The engine's start, per-frame work and end of the audio library.
#include "engine/audio/audio_library.h"

#include <cstdio>

#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/engine_hooks.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_hooks.h"

namespace {
void report_error(const char* label)
{
    if (int32_t code = qjalGetError(); code != 0) {
        std::printf("OpenAL error: %d (%s)\n", code, label);
        std::fflush(stdout);
    }
}
}  // namespace

bool AudioLibrary_Start()
{
    Audio_InstallEngineHooks();
    if (QJAL_GetCurrentContext() == nullptr) QJAL_OpenOutput(nullptr, nullptr);
    report_error("Initialising AL");
    Audio_CreateBusManager();
    return QJAL_GetCurrentContext() != nullptr;
}

bool AudioLibrary_ReopenIfChanged()
{
    if (!QJAL_TakeDeviceChange()) return false;
    QJALContext* context = QJAL_GetCurrentContext();
    ALCdevice_struct* device = QJAL_GetContextDevice(context);
    if (context == nullptr || device == nullptr) return false;
    QJAL_CloseOutputDevice(device);
    QJAL_SetContextDevice(context, nullptr);
    QJAL_SetContextDevice(context, QJAL_OpenOutputDevice(nullptr));
    if (AudioBusManager* buses = Audio_GetBusManager()) {
        DeviceFormat format;
        QJAL_GetDeviceFormat(&format.sample_rate, &format.channel_count);
        buses->NotifyDeviceChange(format);
    }
    return true;
}

void AudioLibrary_StampClocks()
{
    int64_t now = QJAL_NowNs();
    if (QJAL_GetMixClock() == 0) QJAL_SetMixClock(now);
    QJAL_SetTickClock(now);
}

void AudioLibrary_Tick()
{
    AudioLibrary_ReopenIfChanged();
    AudioLibrary_StampClocks();
}

void AudioLibrary_Shutdown()
{
    QJAL_CloseOutput();
    Audio_DestroyBusManager();
    QJAL_SetMixClock(0);
    QJAL_SetTickClock(0);
}
