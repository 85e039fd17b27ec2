// Decoding a compressed sound whole, reading a sound's stream information, and the texts of the
// decoder's result codes.
#include "engine/audio/streaming/ogg_decode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/audio/engine_hooks.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_sound.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_hooks.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/audio/streaming/ogg_channel.h"

namespace {

size_t file_read(void* dest, size_t size, size_t count, void* file) { return size_t(AudioFile_Read(dest, size, count, file)); }
int file_seek(void* file, ogg_int64_t offset, int whence) { return AudioFile_Seek(file, offset, whence) == 0 ? 0 : -1; }
int file_close(void* file) { return AudioFile_Close(file); }
long file_tell(void* file) { return long(AudioFile_Tell(file)); }

void* report_open_failure(void* user)
{
    auto* sound = static_cast<AudioSound*>(user);
    std::printf("Failed to open %s\n", sound->file_path.c_str());
    std::fflush(stdout);
    return nullptr;
}

void* read_info_from_file(void* file, void* user)
{
    auto* sound = static_cast<AudioSound*>(user);
    SOggChannel channel;
    channel.sound = sound;
    ov_callbacks callbacks = OggFileCallbacks();
    if (ov_open_callbacks(file, &channel.decoder, nullptr, 0, callbacks) != 0) {
        AudioFile_Close(file);
        return nullptr;
    }
    channel.decoder_open = true;
    channel.state = k_channel_opened;
    channel.ReadInfo();
    return nullptr;
}

}  // namespace

const char* OggErrorText(int32_t code)
{
    switch (code) {
    case -1: return "The call returned a 'false' status.";
    case -3:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)";
    case -128: return "A read from media returned an error.";
    case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.";
    case -130: return "The bitstream makes use of a feature not implemented in this library version.";
    case -131: return "Invalid argument value.";
    case -132: return "Bitstream/page/packet is not Vorbis data.";
    case -133: return "Invalid Vorbis bitstream header.";
    case -134: return "Vorbis version mismatch.";
    case -135: return "Packet data submitted to vorbis_synthesis is not audio data.";
    case -136: return "Invalid packet submitted to vorbis_synthesis.";
    case -137:
        return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.";
    case -138: return "Bitstream is not seekable.";
    default: return "Unknown return/error code.";
    }
}

ov_callbacks OggFileCallbacks()
{
    // Built once; worker, group and main threads may all be first.
    static const ov_callbacks table = {file_read, file_seek, file_close, file_tell};
    return table;
}

int32_t DecompressOgg(AudioSound* sound)
{
    if (sound == nullptr || sound->compressed_data == nullptr || sound->compressed_size == 0) return 0;
    std::printf("Decoding ogg %s ...\n", sound->name.c_str());
    SOggChannel channel;
    channel.sound = sound;
    int32_t result = 0;
    if (int r = channel.OpenStream(); r != 0) {
        std::printf("Error %d opening ogg stream for %s\n", r, sound->name.c_str());
        std::fflush(stdout);
        return 0;
    }
    vorbis_info* info = ov_info(&channel.decoder, -1);
    const int64_t frame_bytes = info != nullptr && info->channels == 1 ? 2 : 4;
    const int64_t size = ov_pcm_total(&channel.decoder, -1) * frame_bytes;
    // The allocator takes the size truncated to 32 bits and sign-extended.
    auto* block = static_cast<uint8_t*>(QJAL_Alloc(uint64_t(int64_t(int32_t(size)))));
    if (block == nullptr || size <= 0) {
        if (block != nullptr) QJAL_Free(block);
        std::printf("ERROR: failed to allocate buffer of %lld bytes for sound %s\n", (long long)size,
                    sound->name.c_str());
        std::fflush(stdout);
        return 0;
    }
    int32_t done = 0;
    // Nothing mixed hears the samples: the buffer gets the frames the header counts, silent,
    // and the sound plays, loops and ends as the decoded one would.
    if (QJAL_SilentMixForTest() && size <= INT32_MAX) {
        std::memset(block, 0, size_t(size));
        done = int32_t(size);
    }
    while (done < size) {
        int section = 0;
        long n = ov_read(&channel.decoder, reinterpret_cast<char*>(block + done), int(size - done), &section);
        if (n < 0) {
            std::printf("ov_read error: %d\n", int(n));
            break;
        }
        if (n == 0) break;
        done += int32_t(n);
    }
    if (done != size) std::printf("Ogg unexpected decompressed size: %d (expected: %lld)\n", done, (long long)size);
    qjalGenBuffers(1, &result);
    qjalBufferData(result, OggFormatOf(info != nullptr ? info->channels : 2), block, done,
                   info != nullptr ? int32_t(info->rate) : 0);
    Audio_CheckALError("DecompressOgg: qjalBufferData");
    std::fflush(stdout);
    // A buffer that could not be made cannot take the block.
    if (result == 0) QJAL_Free(block);
    return result;
}

void OggReadSoundInfo(AudioSound* sound)
{
    if (sound == nullptr) return;
    if (sound->streamed) {
        AudioFile_Open(sound->file_path.c_str(), sound, read_info_from_file, report_open_failure);
        return;
    }
    SOggChannel channel;
    channel.sound = sound;
    if (channel.OpenStream() != 0) return;
    channel.state = k_channel_opened;
    channel.ReadInfo();
}
