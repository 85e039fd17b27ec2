// The sound record: filling it from a definition, turning its data image into a library
// buffer, its loop points and its lazily measured length, rate and channels.
#include "engine/audio/layer/audio_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/library/qjal.h"

SoundKindFlags SoundKind_Flags(uint32_t kind)
{
    // The kind word is read as a signed number below 100: the older form says "streamed and
    // compressed" for any positive value.
    if (kind < 100) {
        bool positive = int32_t(kind) > 0;
        return {positive, positive, false};
    }
    switch (kind) {
    case 100: return {true, true, false};
    case 102: return {false, true, false};
    case 103: return {false, false, true};
    default: return {};
    }
}

AudioSound::~AudioSound()
{
    FreeBuffer();
    queue_voice = nullptr;
}

void AudioSound::Init(const SoundDefinition& definition)
{
    name = definition.name != nullptr ? definition.name : "";
    if (definition.file_path != nullptr) file_path = definition.file_path;
    gain.Set(definition.gain, 0);
    pitch = 1.0f;
    data_index = definition.data_index;
    data = nullptr;
    buffer = 0;
    length = -1.0f;
    sample_rate = 0;
    sample_count = 0;
    channels = 1;
    start_position = 0.0f;
    group = definition.group;
    SoundKindFlags flags = SoundKind_Flags(definition.kind);
    streamed = flags.streamed;
    compressed = flags.compressed;
    decode_on_load = flags.decode_on_load;
    compressed_data = nullptr;
    compressed_size = 0;
}

void AudioSound::CreateBuffer()
{
    if (data == nullptr || streamed) return;
    uint32_t size = 0;
    std::memcpy(&size, data, 4);
    const uint8_t* bytes = data + 4;
    if (decode_on_load) {
        compressed_data = bytes;
        compressed_size = size;
        buffer = Audio_StreamPlayer().DecompressOgg(this);
        if (buffer > 0) QJAL_SetBufferOwnsData(buffer);
        return;
    }
    if (compressed) {
        compressed_data = bytes;
        compressed_size = size;
        return;
    }
    int32_t made = QJAL_BufferFromWave(bytes, size);
    if (made == 0 || qjalGetError() != 0) {
        std::printf("Error: Failed to create AL buffer from file image\n");
        std::fflush(stdout);
        return;
    }
    buffer = made;
    if (!name.empty()) QJAL_SetBufferName(buffer, name.c_str());
}

void AudioSound::FreeBuffer()
{
    if (buffer > 0 && qjalIsBuffer(buffer)) {
        qjalDeleteBuffers(1, &buffer);
        buffer = -1;
    }
}

void AudioSound::SetLoopEnd(double seconds)
{
    double lower = seconds > 0.0 ? loop_start : 0.0;
    loop_end = std::min(std::max(seconds, lower), double(length));
}

void AudioSound::SetLoopStart(double seconds)
{
    loop_start = std::min(std::max(seconds, 0.0), GetLoopEndOrLength());
}

int32_t AudioSound::GetChannels()
{
    if (channels > 0) return channels;
    if (IsStreamPlayerSound()) {
        Audio_StreamPlayer().ReadStreamInfo(this);
    } else if (buffer > 0) {
        int32_t value = 0;
        qjalGetBufferi(buffer, AL_CHANNELS, &value);
        channels = value;
    } else {
        return 0;
    }
    return channels;
}

int32_t AudioSound::GetSampleRate()
{
    if (sample_rate > 0) return sample_rate;
    if (IsStreamPlayerSound()) {
        Audio_StreamPlayer().ReadStreamInfo(this);
    } else if (buffer > 0) {
        int32_t value = 0;
        qjalGetBufferi(buffer, AL_FREQUENCY, &value);
        sample_rate = value;
    } else {
        return 0;
    }
    return sample_rate;
}

float AudioSound::GetLength()
{
    if (length > 0.0f) return length;
    if (IsStreamPlayerSound()) {
        Audio_StreamPlayer().ReadStreamInfo(this);
        return length;
    }
    if (buffer != 0) {
        int32_t size = 0, bits = 0, chans = 0, rate = 0;
        qjalGetBufferi(buffer, AL_SIZE, &size);
        qjalGetBufferi(buffer, AL_BITS, &bits);
        qjalGetBufferi(buffer, AL_CHANNELS, &chans);
        qjalGetBufferi(buffer, AL_FREQUENCY, &rate);
        if (qjalGetError() != 0) return -1.0f;
        // The two divisions are on unsigned 32-bit numbers; a zero divisor measures nothing.
        uint32_t per_channel = chans != 0 ? uint32_t(size) / uint32_t(chans) : 0;
        uint32_t bytes_per_sample = uint32_t(bits) / 8u;
        if (bytes_per_sample == 0 || rate == 0) return -1.0f;
        length = float(per_channel / bytes_per_sample) / float(rate);
    }
    return length;
}
