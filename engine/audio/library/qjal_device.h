// Output devices of the audio library. An output device owns a mixing thread that, for every
// block it hands to the output, runs the mix pass (QJAL_MixSources) and then the advance pass
// (QJAL_AdvanceSources). Two kinds exist: the platform output (the system's sound device
// through platform/audio_out, picked by the app with QJAL_SetOutputFactory; its mixing thread
// is the output's own callback thread) and the null device, which mixes 1600-frame blocks of
// 48 kHz stereo 16-bit audio on a timer thread and throws them away. Opening the output tries
// the platform output first and falls back to the null device, printing
// "Could not initialize audio output device.  Falling back to use dummy output.\n".
//
// Devices are opened, replaced and closed on the main thread, never while a library or bus
// lock is held: stopping a platform output waits for its callback, which takes those locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/library/qjal_hooks.h"

namespace platform::audio_out {
class IOutput;
}
struct QJALSource;

class ALCdevice_struct {
public:
    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // The output channel order for the format (quad, 5.1, 6.1, 7.1; others unchanged).
    void UpdateChannelOrder();
    // Opens the output stream (the name is not used). Failure sets AL_INVALID_VALUE.
    virtual void Open(const char* name) { (void)name; }
    virtual void StopStream() {}
    virtual void StartStream() {}
    // Starts the mixing thread (stopping and joining any thread held before).
    virtual void StartMixer() {}
    // Stops and joins the mixing thread.
    virtual void StopMixer() {}

    // Before the first block of a device built after a device change: waits until frames frames
    // of wall time have passed since the end of the last mixed audio and advances every playing
    // source by the surplus; returns the surplus (frames when no catch-up is pending).
    int32_t CatchUpAfterDeviceChange(int32_t frames);

    int32_t format = 0x1103;       // AL_FORMAT_STEREO16
    int32_t frequency = 48000;
    int32_t update_size = 1600;    // frames per block of the null device
    int32_t mask = 1;              // sources mix here when their mask shares a bit with it
    int32_t channel_count = 2;
    int32_t channel_order[9] = {};  // speaker id of each output channel
    float pan_table[512][9] = {};   // speaker gains by direction row
    uint8_t catch_up_pending = 0;
    // The mix pass's list of sources to mix, kept between passes (device thread only).
    std::vector<QJALSource*> mix_list;
};

// The fallback device: a timer thread mixing update_size frames at a time in real time.
class ALCdevice_null final : public ALCdevice_struct {
public:
    ~ALCdevice_null() override;
    void StartMixer() override;
    void StopMixer() override;

private:
    static uint64_t mixer_main(void* arg);
    QJALThread m_thread;
    void* m_block = nullptr;
};

// The system's output through the platform interface. Open asks the output factory for an
// output, opens it and takes its format: 32-bit float outputs give 0x10011 (stereo), 0x1206,
// 0x120C, 0x120F, 0x1212 (4, 6, 7, 8 channels) and 0x10010 otherwise; 16-bit and 8-bit ones
// the matching 16-bit and 8-bit codes. A loss of the device reaches QJAL_NotifyDeviceChange.
class ALCdevice_platform final : public ALCdevice_struct {
public:
    ~ALCdevice_platform() override;
    void Open(const char* name) override;
    void StartMixer() override;
    void StopMixer() override;
    // The opened output (null before Open or after a failed one).
    platform::audio_out::IOutput* output() const { return m_output.get(); }

private:
    static void render(void* user, void* out, int32_t frames);
    std::unique_ptr<platform::audio_out::IOutput> m_output;
    bool m_running = false;
};

// The app's choice of system output: a function making a new, unopened output (null when
// there is none). Without a factory the platform device fails to open and the null device
// takes over. Set before the output opens.
using QJAL_OutputFactory = std::function<std::unique_ptr<platform::audio_out::IOutput>()>;
void QJAL_SetOutputFactory(QJAL_OutputFactory factory);

// Opens the output device and the context and makes the context current. False when the
// output is already open, when exactly one of name and attributes is null, or when no context
// can be made (the device is then closed).
bool QJAL_OpenOutput(const char* name, const int32_t* attributes);
// Closes what QJAL_OpenOutput opened: the current context's device, then the context; the
// output may then be opened again in the same process. Call with no library lock held.
void QJAL_CloseOutput();
// A platform device when one opens, else the null device (with the fallback line). The
// device is built, opened, given its speakers, started and its mixer started.
ALCdevice_struct* QJAL_OpenOutputDevice(const char* name);
// StopMixer, StopStream, then deletes the device. Always true.
bool QJAL_CloseOutputDevice(ALCdevice_struct* device);

// The mixer table: the last block each open output device mixed, copied by its mixing thread
// after every mix pass, for the overlay's audio window. A device's record exists from its
// first block until the device closes.
struct QJALMixerRecord {
    std::vector<uint8_t> samples;  // the block's bytes, interleaved
    int32_t total_samples = 0;     // frames x channels
    int32_t channels = 0;
    int32_t bytes_per_sample = 0;  // 2: 16-bit integers, 4: floats
};
void QJAL_GetMixerTable(std::vector<QJALMixerRecord>* out);
// Called by a mixing thread after its mix pass with the block it wrote.
void QJAL_RecordMixerBlock(const ALCdevice_struct* device, const void* block, int32_t frames);

// The device-change flags: a notification (from any thread) raises a change that
// QJAL_TakeDeviceChange answers true for exactly once. QJAL_DeviceUnchanged is 1 until the
// first notification.
void QJAL_NotifyDeviceChange();
bool QJAL_TakeDeviceChange();
uint8_t QJAL_DeviceUnchanged();
// For tests: no change pending and no change ever seen.
void QJAL_ResetDeviceChangeForTest();

// The end of the last mixed audio: clock + frames x 10^9 / frequency ns.
void QJAL_SetMixEnd(int64_t clock, int32_t frames, int32_t frequency);
// Waits until at least n frames of wall time have passed since the end of the last mixed
// audio and returns the surplus beyond n, keeping the fractional frame for the next call.
int32_t QJAL_WaitFrames(int32_t n, int32_t frequency);
// Sets the device's channel count, speaker order and panning table from its format.
void QJAL_SetupSpeakers(ALCdevice_struct* device);
