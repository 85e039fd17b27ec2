// The system's audio input, in engine types: capture devices listed by name and opened for
// 16-bit mono samples at 16000 Hz, which the device hands to a receiver as they arrive. Back
// ends are sdl/ (SDL2 capture) and null/ (named devices whose samples a test scripts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio_in {

constexpr int32_t k_capture_rate = 16000;

// Receives count bytes of 16-bit mono samples at 16000 Hz. Runs on the device's own thread (the
// SDL callback thread) or inside NullCaptureSystem::Feed. count may be any number, odd ones
// included; the receiver must bound what it copies.
using CaptureFn = void (*)(void* user, const uint8_t* bytes, int32_t count);

// An open capture device: it delivers from the moment it opens until it is destroyed. Once the
// destructor returns the receiver is not called again.
class ICaptureDevice {
public:
    virtual ~ICaptureDevice() = default;
};

class ICaptureSystem {
public:
    virtual ~ICaptureSystem() = default;
    // The names of the capture devices now present, in the system's order.
    virtual std::vector<std::string> DeviceNames() = 0;
    // Opens the device of that name; null with *error set when it cannot.
    virtual std::unique_ptr<ICaptureDevice> Open(const std::string& name, CaptureFn receiver, void* user,
                                                 std::string* error) = 0;
};

}  // namespace platform::audio_in
