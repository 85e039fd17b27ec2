// Recording: the capture-device list, the recorder table and its handles, starting and
// stopping, and the reads of the per-frame delivery.
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_capture.h"

namespace {

struct AudioRecorder {
    std::string name;
    ALCcapture_device* device = nullptr;
    bool capturing = false;

    ~AudioRecorder() { qjalcCaptureCloseDevice(device); }
};

struct RecorderTable {
    std::map<int32_t, std::unique_ptr<AudioRecorder>> recorders;
    std::deque<int32_t> freed;
    int32_t next = 0;
};

std::vector<std::string> g_devices;
RecorderTable g_table;

// Asks the library again; an unchanged list is kept so that indices stay stable.
int32_t refresh_devices()
{
    const char* list = qjalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (list == nullptr) {
        g_devices.clear();
        return 0;
    }
    std::vector<std::string> names;
    for (const char* p = list; *p != '\0'; p += std::strlen(p) + 1) names.emplace_back(p);
    if (names != g_devices) g_devices = std::move(names);
    return int32_t(g_devices.size());
}

int32_t next_handle()
{
    if (!g_table.freed.empty()) {
        const int32_t handle = g_table.freed.front();
        g_table.freed.pop_front();
        return handle;
    }
    return g_table.next++;
}

AudioRecorder* recorder_of(int32_t handle)
{
    auto it = g_table.recorders.find(handle);
    return it != g_table.recorders.end() ? it->second.get() : nullptr;
}

}  // namespace

int32_t Audio_GetRecorderCount() { return refresh_devices(); }

int32_t Audio_GetRecorderName(int32_t index, std::string* out)
{
    if (out == nullptr) return 1;
    refresh_devices();
    if (index < 0 || index >= int32_t(g_devices.size())) {
        std::printf("audio_get_recorder_info: device %d does not exist\n", index);
        std::fflush(stdout);
        return 1;
    }
    *out = g_devices[size_t(index)];
    return 0;
}

int32_t Audio_StartRecording(int32_t index)
{
    refresh_devices();
    if (index < 0 || index >= int32_t(g_devices.size())) {
        std::printf("audio_start_recording: device %d does not exist\n", index);
        std::fflush(stdout);
        return -1;
    }
    const std::string& name = g_devices[size_t(index)];
    int32_t handle = -1;
    for (auto& [h, recorder] : g_table.recorders)
        if (recorder->name == name) handle = h;
    if (handle == -1) {
        handle = next_handle();
        auto recorder = std::make_unique<AudioRecorder>();
        recorder->name = name;
        recorder->device = qjalcCaptureOpenDevice(name.c_str(), 16000, AL_FORMAT_MONO16, 32000);
        if (qjalGetError() != 0) std::printf("Error: Unable to open audio input device '%s'\n", name.c_str());
        if (recorder->device == nullptr) {
            g_table.freed.push_back(handle);
            std::fflush(stdout);
            return -1;
        }
        g_table.recorders[handle] = std::move(recorder);
    }
    AudioRecorder* recorder = g_table.recorders[handle].get();
    if (recorder->capturing) std::printf("Error: Audio input device '%s' is already capturing\n", name.c_str());
    qjalcCaptureStart(recorder->device);
    if (qjalGetError() == 0) {
        recorder->capturing = true;
    } else {
        std::printf("Error: Unable to capture from audio input device '%s'\n", name.c_str());
        std::fflush(stdout);
        return -1;
    }
    std::fflush(stdout);
    return handle;
}

int32_t Audio_StopRecording(int32_t handle)
{
    AudioRecorder* recorder = recorder_of(handle);
    if (recorder == nullptr) return -1;
    if (!recorder->capturing) {
        std::printf("Error: Audio input device '%s' is not currently capturing\n", recorder->name.c_str());
        std::fflush(stdout);
        return -1;
    }
    qjalcCaptureStop(recorder->device);
    if (qjalGetError() != 0) return -1;
    // The stopped recorder's device is closed and deleted with it.
    g_table.recorders.erase(handle);
    g_table.freed.push_back(handle);
    return 0;
}

int32_t Audio_RecorderHandleCount() { return int32_t(g_table.recorders.size() + g_table.freed.size()); }

int32_t Audio_CaptureAvailable(int32_t handle, int32_t* bytes)
{
    AudioRecorder* recorder = recorder_of(handle);
    if (recorder == nullptr || !recorder->capturing || bytes == nullptr) return 1;
    int32_t samples = 0;
    qjalcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &samples);
    *bytes = samples * 2;
    return 0;
}

int32_t Audio_CaptureRead(int32_t handle, void* destination, int32_t bytes)
{
    AudioRecorder* recorder = recorder_of(handle);
    if (recorder == nullptr || !recorder->capturing || destination == nullptr || bytes < 0 || bytes % 2 != 0) return 1;
    qjalcCaptureSamples(recorder->device, destination, bytes / 2);
    return Audio_CheckALError("QJAL_InputGetData") != 0 ? 1 : 0;
}

void Audio_ShutdownRecording()
{
    for (auto& [handle, recorder] : g_table.recorders) {
        if (!recorder->capturing) continue;
        qjalcCaptureStop(recorder->device);
        if (qjalGetError() == 0) recorder->capturing = false;
    }
    g_table.recorders.clear();
    g_table.freed.clear();
    g_table.next = 0;
}
