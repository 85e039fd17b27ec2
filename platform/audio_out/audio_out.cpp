// Shared helpers of the audio output interface.
#include "platform/audio_out/audio_out.h"

namespace platform::audio_out {

int32_t BytesPerSample(SampleType type)
{
    switch (type) {
        case SampleType::Float32: return 4;
        case SampleType::Int16: return 2;
        case SampleType::UInt8: return 1;
        case SampleType::Other: break;
    }
    return 0;
}

}  // namespace platform::audio_out
