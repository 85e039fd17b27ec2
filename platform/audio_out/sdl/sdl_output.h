// The SDL2 audio output: the default playback device in 32-bit float at the device's own rate
// and channel count, fed from SDL's callback thread.
#pragma once

#include <memory>

#include "platform/audio_out/audio_out.h"

namespace platform::audio_out {

// A new SDL output, not yet open. Open starts SDL's audio subsystem and fails (with SDL's
// reason) when no playback device opens; a device of 3, 5 or more than 8 channels is reopened as stereo.
// SDL_AUDIODRIVER picks the driver as usual ("dummy" plays nowhere, "disk" writes a file).
std::unique_ptr<IOutput> CreateSdlOutput();

}  // namespace platform::audio_out
