// Audio capture in the audio library: the capture devices the platform's input offers, listed
// by name, opened for 16-bit mono samples at 16000 Hz and kept in a byte ring until the audio
// layer reads them once a frame. The input's thread writes the ring (silence while the device
// is not capturing); the main thread reads it and toggles capturing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/audio/library/qjal_hooks.h"

namespace platform::audio_in {
class ICaptureSystem;
class ICaptureDevice;
}  // namespace platform::audio_in

constexpr int32_t ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER = 0x311;
constexpr int32_t ALC_CAPTURE_SAMPLES = 0x312;

// A byte ring holding at most size - 1 bytes; each index update is made under its mutex.
class CaptureRingBuffer {
public:
    explicit CaptureRingBuffer(uint64_t size);
    ~CaptureRingBuffer();
    CaptureRingBuffer(const CaptureRingBuffer&) = delete;
    CaptureRingBuffer& operator=(const CaptureRingBuffer&) = delete;

    uint64_t Used();
    // Copies at most n bytes out / in (what does not fit is dropped); the bytes moved.
    uint64_t Read(uint8_t* destination, uint64_t n);
    uint64_t Write(const uint8_t* source, uint64_t n);
    uint64_t size() const { return m_size; }

private:
    QJALMutex m_lock;
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_read = 0;
    uint64_t m_write = 0;
};

class ALCcapture_device {
public:
    explicit ALCcapture_device(uint64_t ring_bytes);
    ~ALCcapture_device();
    // What the input delivers: the bytes while capturing, as many zero bytes otherwise.
    static void Receive(void* user, const uint8_t* bytes, int32_t count);
    // Closes the platform device; the ring stays.
    void CloseCapture();

    std::unique_ptr<platform::audio_in::ICaptureDevice> input;
    CaptureRingBuffer ring;
    std::atomic<uint8_t> capturing{0};
};

// The platform's input the library lists and opens (null: no capture devices).
void QJAL_SetCaptureSystem(platform::audio_in::ICaptureSystem* system);
platform::audio_in::ICaptureSystem* QJAL_CaptureSystem();

// ALC_CAPTURE_DEVICE_SPECIFIER without a device: the names of the capture devices, each ended
// by a NUL, the list ended by an empty name (at most 1024 bytes; "out of space for device
// string %d\n" ends it early). ALC_DEVICE_SPECIFIER with a device: "QJOpenAL Device".
// Anything else: a line and null.
const char* qjalcGetString(ALCcapture_device* device, int32_t param);
// ALC_CAPTURE_SAMPLES: the samples waiting (when out is given and size >= 1).
void qjalcGetIntegerv(ALCcapture_device* device, int32_t param, int32_t size, int32_t* out);
// Opens the device of that name from the last listing (the other arguments are not used; the
// ring holds 64000 bytes); null (with a line and AL_INVALID_VALUE) when it cannot.
ALCcapture_device* qjalcCaptureOpenDevice(const char* name, uint32_t rate, int32_t format, int32_t buffer_samples);
void qjalcCaptureStart(ALCcapture_device* device);
// Stops capturing and closes the platform device; the object stays. True.
bool qjalcCaptureStop(ALCcapture_device* device);
// Reads up to count samples (count x 2 bytes); the bytes read.
int32_t qjalcCaptureSamples(ALCcapture_device* device, void* out, int32_t count);
void qjalcCaptureCloseDevice(ALCcapture_device* device);
