// The SDL2 audio input.
#pragma once

#include <memory>

#include "platform/audio_in/audio_in.h"

namespace platform::audio_in {

// Capture devices named by SDL_GetAudioDeviceName(i, 1), opened for 16000 Hz mono 16-bit
// samples (SDL converts whatever the device gives).
std::unique_ptr<ICaptureSystem> CreateSdlCaptureSystem();

}  // namespace platform::audio_in
