// The system's audio output, in engine types: one stream of interleaved frames that a back end
// pulls from the engine's renderer. Back ends are sdl/ (SDL2) and null/ (threadless, pumped by hand).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio_out {

enum class SampleType : uint8_t { Float32, Int16, UInt8, Other };

// The format an output plays: frames per second, channels per frame and the sample type.
struct Format {
    int32_t rate = 48000;
    int32_t channels = 2;
    SampleType type = SampleType::Float32;
    bool operator==(const Format&) const = default;
};

// Bytes of one sample of the type (0 for Other).
int32_t BytesPerSample(SampleType type);

// Fills out with frames frames of the output's format. Runs on the output's own thread (the
// SDL callback thread) or inside NullOutput::Pump; the output holds its own device lock while
// it runs, so the renderer must never wait for a thread that is opening, starting, stopping or
// closing this output.
using RenderFn = void (*)(void* user, void* out, int32_t frames);
// Called, from any thread, when the device the output plays on has gone away.
using LostFn = void (*)();

class IOutput {
public:
    virtual ~IOutput() = default;
    // Opens the default output device, not yet rendering. True with *obtained set; false with
    // *error set. Called once.
    virtual bool Open(Format* obtained, std::string* error) = 0;
    // The renderer, set before Start.
    virtual void SetRenderer(RenderFn render, void* user) = 0;
    // Called when the device is lost; set before Open.
    virtual void SetLostHandler(LostFn lost) = 0;
    // Starts calling the renderer.
    virtual void Start() = 0;
    // Stops calling it: once Stop returns the renderer is not running and is not called again
    // until the next Start. Destroying an output stops it and closes the device.
    virtual void Stop() = 0;
};


}  // namespace platform::audio_out
