// libFuzzer target: an Ogg Vorbis sound image in memory, its stream information read and the
// whole image decoded the way a sound asset is (without an audio device the decoded block is
// not kept).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/streaming/ogg_decode.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_console();
    static const bool quiet = (std::freopen("/dev/null", "w", stdout), true);
    (void)quiet;
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    std::vector<uint8_t> copy(data, data + size);
    AudioSound sound;
    sound.name = "fuzz";
    sound.compressed_data = copy.data();
    sound.compressed_size = uint32_t(size);
    OggReadSoundInfo(&sound);
    DecompressOgg(&sound);
    sound.compressed_data = nullptr;
    sound.compressed_size = 0;
    return 0;
}
