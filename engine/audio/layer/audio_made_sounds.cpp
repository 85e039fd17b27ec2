// Sounds that scripts make at run time: buffer sounds from PCM in engine buffers, play queues
// of such buffers on one voice, streams of Ogg files, and the checks before a sound joins a
// sync group.
#include <cstdio>
#include <memory>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/layer/audio_voice.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"

namespace {

// The first empty slot of the table, else a new one at its end.
size_t take_slot(std::vector<std::unique_ptr<AudioSound>>& table)
{
    for (size_t slot = 0; slot < table.size(); ++slot)
        if (!table[slot]) return slot;
    table.emplace_back();
    return table.size() - 1;
}

AudioSound* queue_at(int32_t id)
{
    auto& table = Audio_State().queues;
    const int64_t slot = int64_t(id) - 200000;
    if (slot < 0 || slot >= int64_t(table.size())) return nullptr;
    return table[size_t(slot)].get();
}

}  // namespace

int32_t Audio_CreateBufferSound(const uint8_t* samples, int32_t engine_buffer, int32_t bytes_per_sample, int32_t rate,
                                int32_t offset, int32_t length, int32_t channels)
{
    auto& table = Audio_State().buffer_sounds;
    const size_t slot = take_slot(table);
    const int32_t id = 100000 + int32_t(slot);
    table[slot] = std::make_unique<AudioSound>();
    AudioSound* sound = table[slot].get();
    int32_t buffer = 0;
    qjalGenBuffers(1, &buffer);
    if (Audio_CheckALError("Audio_CreateBufferSound(1)") != 0) {
        table[slot].reset();
        return -1;
    }
    sound->buffer = buffer;
    int32_t format = bytes_per_sample == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    if (channels == 1) format += 2;  // stereo; mono and 3-D are both mono
    qjalBufferData(buffer, format, samples + offset, length, rate);
    if (Audio_CheckALError("Audio_CreateBufferSound(2)") != 0) {
        table[slot].reset();
        std::printf("audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        std::fflush(stdout);
        return -1;
    }
    sound->channels = channels == 1 ? 2 : 1;
    const int32_t bytes = bytes_per_sample == 1 ? 1 : 2;
    sound->length = float(length / (bytes * sound->channels)) / float(rate);
    sound->sample_rate = 0;
    sound->engine_buffer = engine_buffer;
    sound->name = "buffer sound: " + std::to_string(id);
    QJAL_SetBufferName(buffer, sound->name.c_str());
    return id;
}

int32_t Audio_CreatePlayQueue(int32_t bytes_per_sample, int32_t rate, int32_t channels, bool notify)
{
    auto& table = Audio_State().queues;
    const size_t slot = take_slot(table);
    const int32_t id = 200000 + int32_t(slot);
    table[slot] = std::make_unique<AudioSound>();
    AudioSound* queue = table[slot].get();
    queue->buffer = -1;
    queue->channels = 1;
    queue->length = 0.0f;
    queue->sample_rate = rate;
    queue->queue_format = bytes_per_sample;
    queue->queue_channels = channels;
    queue->is_queue = true;
    queue->queue_notify = notify;
    std::printf("create queue %d\n", id);
    std::fflush(stdout);
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queue_id, const uint8_t* samples, int32_t engine_buffer, int32_t offset,
                               int32_t length)
{
    AudioSound* queue = queue_at(queue_id);
    if (queue == nullptr) {
        std::printf("audio_queue_buffer_sound: Invalid queue id: %d\n", queue_id);
        std::fflush(stdout);
        return -1;
    }
    const int32_t piece_id = Audio_CreateBufferSound(samples, engine_buffer, queue->queue_format, queue->sample_rate,
                                                     offset, length, queue->queue_channels);
    AudioSound* piece = piece_id != -1 ? Audio_GetSound(piece_id) : nullptr;
    if (piece == nullptr) {
        std::printf("audio_queue_buffer_sound: Invalid buffer sound id: %d\n", piece_id);
        std::fflush(stdout);
        return -1;
    }
    // The queue's voice is found by its sound id (not held as a pointer): a new channel count
    // remakes every voice.
    AudioVoice* voice = Audio_FindVoiceBySound(queue_id);
    if (voice == nullptr) {
        SoundPlayRequest request;
        request.InitForQueue(queue_id, 10.0, false);
        voice = Audio_AllocateVoice(queue_id, 10.0f);
        if (voice == nullptr) {
            std::printf("audio_queue_buffer_sound: Failed to find free voice\n");
            std::fflush(stdout);
            return -1;
        }
        voice->Start(request);
    }
    queue->queue_voice = voice;
    const int32_t source = voice->SourceName();
    qjalSourceQueueBuffers(source, 1, &piece->buffer);
    Audio_CheckALError("audio_queue_buffer_sound (queueing buffer)");
    qjalSourcei(source, AL_LOOPING, 0);
    return int32_t(voice->handle);
}

bool Audio_FreePlayQueue(int32_t id)
{
    auto& table = Audio_State().queues;
    const int64_t slot = int64_t(id) - 200000;
    if (slot < 0 || slot >= int64_t(table.size()) || !table[size_t(slot)]) return false;
    if (AudioVoice* voice = Audio_FindVoiceBySound(id)) {
        // Playing and stopping the source at once marks every queued piece processed.
        qjalSourcePlay(voice->SourceName());
        qjalSourceStop(voice->SourceName());
        Audio_ReleaseQueueBuffers(voice, id, true);
        Audio_StopVoice(voice, true);
    }
    table[size_t(slot)].reset();
    return true;
}

int32_t Audio_CreateStream(const std::string& path)
{
    auto& table = Audio_State().streams;
    const size_t slot = take_slot(table);
    table[slot] = std::make_unique<AudioSound>();
    AudioSound* stream = table[slot].get();
    stream->name = path;
    stream->file_path = path;
    stream->buffer = 0;
    stream->channels = 1;
    stream->length = 0.0f;
    stream->streamed = true;
    stream->compressed = true;
    stream->destroyed = false;
    return 300000 + int32_t(slot);
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (!(id > 299999 && id < 400000)) {
        std::printf("audio_destroy_stream : Invalid stream id: %d\n", id);
        std::fflush(stdout);
        return -1;
    }
    AudioSound* stream = Audio_GetStream(id - 300000);
    if (stream == nullptr) return -1;
    for (AudioVoice* voice : Audio_Voices())
        if (voice->sound_id == uint32_t(id)) Audio_StopVoice(voice, true);
    // The record stays until the stream player no longer plays it (its update frees it).
    stream->destroyed = true;
    return 1;
}

int32_t Audio_CreateSyncGroup(bool loop)
{
    const int32_t index = Audio_StreamPlayer().CreateSyncGroup(loop);
    Audio_CheckALError("QJAL_SyncGroupCreate");
    return index;
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound_id)
{
    AudioSound* sound = Audio_GetSound(sound_id);
    if (sound == nullptr) {
        std::printf("Error: no sound exists for soundid %d\n", sound_id);
        std::fflush(stdout);
        return -1;
    }
    if (!sound->IsStreamPlayerSound()) {
        std::printf("Error: cannot play uncompressed sounds in a sync group\n");
        std::fflush(stdout);
        return -1;
    }
    if (!Audio_GroupIsLoaded(sound->group)) {
        std::printf("%s: Audio Group %d is not loaded\n", sound->name.c_str(), sound->group);
        std::fflush(stdout);
        return -1;
    }
    AudioStreamPlayer& player = Audio_StreamPlayer();
    const int32_t group_rate = player.GetSyncGroupSampleRate(group);
    const int32_t group_channels = player.GetSyncGroupChannels(group);
    // The rate first: reading it fills the channel count of a stream not yet measured.
    const int32_t rate = sound->GetSampleRate();
    const int32_t channels = sound->GetChannels();
    if (group_rate > 0 && group_rate != rate) {
        std::printf("Error: Cannot mix assets of differing sample rates in a sync group.\nNote: Sync group %d uses "
                    "assets with a sample rate of %dHz, but asset %s has a sample rate of %dHz\n",
                    group, group_rate, sound->name.c_str(), rate);
        std::fflush(stdout);
        return -1;
    }
    if (group_channels > 0 && group_channels != channels) {
        std::printf("Error: Cannot mix assets of differing channel formats in a sync group.\nNote: Sync group %d uses "
                    "assets with %d channel(s), but asset %s has %d channel(s)\n",
                    group, group_channels, sound->name.c_str(), channels);
        std::fflush(stdout);
        return -1;
    }
    return player.PlaySound(sound, nullptr, group);
}
