// The audio interface for sounds scripts make (buffer sounds, play queues, streams), sync
// groups and the per-stage stream service: the script-side checks with their exact messages,
// the engine buffers' use counts, and the "Audio Playback" events of play queues.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/event_types.h"

namespace {

// The data type codes a buffer sound accepts: buffer_u8 (1) and buffer_s16 (4).
int32_t bytes_per_sample(int32_t format) { return format == 1 ? 1 : format == 4 ? 2 : 0; }
bool rate_ok(int32_t rate) { return rate >= 8000 && rate <= 48000; }

void release_user(int32_t buffer_index)
{
    IBuffer* buffer = Buffer_Get(buffer_index);
    if (buffer == nullptr) return;
    if (--buffer->m_users < 0) DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
}

// The checks a buffer piece passes for both buffer sounds and queues (prefix names the call).
IBuffer* checked_piece(const char* call, int32_t index, int32_t offset, int32_t length, bool sound_checks,
                       int32_t format, int32_t rate, int32_t channels)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        RaiseError("%s: invalid buffer id: %d\n", call, index);
        return nullptr;
    }
    if (buffer->IsGrow()) {
        RaiseError("%s: unsupported buffer type (buffer_grow)\n", call);
        return nullptr;
    }
    if (buffer->m_used == 0) {
        RaiseError("%s: buffer with index %d is empty\n", call, index);
        return nullptr;
    }
    if (sound_checks) {
        if (bytes_per_sample(format) == 0) {
            RaiseError("%s: unsupported format (use buffer_u8 or buffer_s16)\n", call);
            return nullptr;
        }
        if (!rate_ok(rate)) {
            RaiseError("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", call);
            return nullptr;
        }
    }
    if (offset < 0) {
        RaiseError("%s: offset cannot be a negative value\n", call);
        return nullptr;
    }
    if (int64_t(offset) + int64_t(length) > int64_t(buffer->m_used)) {
        if (sound_checks)
            RaiseError("%s: not enough data in buffer to create sound with offset %d length %d", call, offset, length);
        else
            RaiseError("%s: not enough data in buffer to queue sound with offset %d and length %d", call, offset,
                       length);
        return nullptr;
    }
    if (sound_checks && uint32_t(channels) > 2) {
        RaiseError("%s: channels should be audio_mono, audio_stereo, or audio_3d", call);
        return nullptr;
    }
    if (length <= 0) {
        RaiseError("%s: length must be greater than zero", call);
        return nullptr;
    }
    return buffer;
}

}  // namespace

int32_t AudioInterface_CreateBufferSound(int32_t buffer_index, int32_t format, int32_t rate, int32_t offset,
                                         int32_t length, int32_t channels)
{
    if (AudioInterface_AudioOff()) return -1;
    IBuffer* buffer = checked_piece("audio_create_buffer_sound", buffer_index, offset, length, true, format, rate,
                                    channels);
    if (buffer == nullptr) return -1;
    const int32_t id = Audio_CreateBufferSound(buffer->m_data, buffer_index, bytes_per_sample(format), rate, offset,
                                               length, channels);
    // The sound plays straight from the buffer's memory: the buffer may not go away or move.
    if (id != -1) ++buffer->m_users;
    return id;
}

bool AudioInterface_FreeBufferSound(int32_t id)
{
    if (AudioInterface_AudioOff()) return false;
    const int32_t buffer_index = Audio_FreeBufferSound(id);
    if (buffer_index == -1) return false;
    release_user(buffer_index);
    return true;
}

int32_t AudioInterface_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels, int32_t notify)
{
    if (AudioInterface_AudioOff()) return -1;
    if (uint32_t(channels) > 2) {
        RaiseError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (!rate_ok(rate)) {
        RaiseError("audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (bytes_per_sample(format) == 0) {
        RaiseError("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)");
        return -1;
    }
    return Audio_CreatePlayQueue(bytes_per_sample(format), rate, channels, notify != 0);
}

int32_t AudioInterface_QueueSound(int32_t queue, int32_t buffer_index, int32_t offset, int32_t length)
{
    if (AudioInterface_AudioOff()) return -1;
    IBuffer* buffer = checked_piece("audio_queue_sound", buffer_index, offset, length, false, 0, 0, 0);
    if (buffer == nullptr) return -1;
    const int32_t handle = Audio_QueueBufferSound(queue, buffer->m_data, buffer_index, offset, length);
    if (handle != -1) ++buffer->m_users;
    return handle;
}

bool AudioInterface_FreePlayQueue(int32_t queue)
{
    if (AudioInterface_AudioOff()) return false;
    const bool freed = Audio_FreePlayQueue(queue);
    // The pieces given back by the free are settled before the call returns.
    AudioInterface_DrainQueueEvents();
    return freed;
}

void AudioInterface_DrainQueueEvents()
{
    if (AudioInterface_AudioOff()) return;
    for (const QueueEventRecord& r : Audio_TakeQueueEvents()) {
        release_user(r.buffer_index);
        int32_t map = DsMap_CreateFromPairs(3, "queue_id", double(r.queue_id), nullptr, "buffer_id",
                                            double(r.buffer_index), nullptr, "queue_shutdown", double(r.shutdown),
                                            nullptr);
        Async_QueueEvent(map, int32_t(AsyncEventSubtype::AudioPlayback));
    }
}

int32_t AudioInterface_CreateStream(const char* name)
{
    if (AudioInterface_AudioOff()) return -1;
    // The save area first (the player's own copy wins), then the program's bundle.
    std::string path;
    if (name != nullptr && SaveArea_FileExists(name)) {
        SaveArea_ResolvePath(name, &path);
    } else if (name != nullptr && BundleArea_FileExists(name)) {
        BundleArea_ResolvePath(name, &path);
    }
    if (path.empty() || path.size() > 1024) {
        RaiseError("audio_create_stream: could not find file '%s'\n", name != nullptr ? name : "");
        return -1;
    }
    const int32_t id = Audio_CreateStream(path);
    AudioInterface_NoteCheckedStream(id);
    return id;
}

int32_t AudioInterface_DestroyStream(int32_t id)
{
    if (AudioInterface_AudioOff()) return -1;
    const int32_t result = Audio_DestroyStream(id);
    if (result == 1) AudioInterface_ForgetCheckedStream(id);
    return result;
}

// ---- sync groups ----

int32_t AudioInterface_CreateSyncGroup(bool looping)
{
    return AudioInterface_AudioOff() ? -1 : Audio_CreateSyncGroup(looping);
}
void AudioInterface_DestroySyncGroup(int32_t group)
{
    if (!AudioInterface_AudioOff()) Audio_StreamPlayer().DestroySyncGroup(group);
}
int32_t AudioInterface_PlayInSyncGroup(int32_t group, int32_t sound)
{
    return AudioInterface_AudioOff() ? -1 : Audio_PlayInSyncGroup(group, sound);
}
void AudioInterface_StartSyncGroup(int32_t group)
{
    if (!AudioInterface_AudioOff()) Audio_StreamPlayer().StartSyncGroup(group);
}
void AudioInterface_StopSyncGroup(int32_t group)
{
    if (!AudioInterface_AudioOff()) Audio_StreamPlayer().StopSyncGroup(group);
}
void AudioInterface_PauseSyncGroup(int32_t group)
{
    if (!AudioInterface_AudioOff()) Audio_StreamPlayer().PauseSyncGroup(group);
}
void AudioInterface_ResumeSyncGroup(int32_t group)
{
    if (!AudioInterface_AudioOff()) Audio_StreamPlayer().ResumeSyncGroup(group);
}
float AudioInterface_SyncGroupGetTrackPos(int32_t group)
{
    return AudioInterface_AudioOff() ? 0.0f : Audio_StreamPlayer().GetSyncGroupTrackPosition(group);
}
bool AudioInterface_SyncGroupIsPlaying(int32_t group)
{
    return !AudioInterface_AudioOff() && Audio_StreamPlayer().IsSyncGroupPlaying(group);
}
bool AudioInterface_SyncGroupIsPaused(int32_t group)
{
    return !AudioInterface_AudioOff() && Audio_StreamPlayer().IsSyncGroupPaused(group);
}

void AudioInterface_UpdateStreams()
{
    // The workers and groups feed themselves on their threads; between stages the main thread
    // prints what they collected.
    if (!AudioInterface_AudioOff() && Audio_IsRunning()) Audio_StreamPlayer().ReportErrors();
}

// ---- recording ----

int32_t AudioInterface_GetRecorderCount() { return AudioInterface_AudioOff() ? 0 : Audio_GetRecorderCount(); }

int32_t AudioInterface_GetRecorderInfo(int32_t device)
{
    if (AudioInterface_AudioOff()) return -1;
    std::string name;
    if (Audio_GetRecorderName(device, &name) != 0) return -1;
    // Captured data always comes as signed 16-bit mono samples at 16000 Hz.
    return DsMap_CreateFromPairs(5, "name", 0.0, name.c_str(), "index", double(device), nullptr, "data_format", 4.0,
                                 nullptr, "sample_rate", 16000.0, nullptr, "channels", 0.0, nullptr);
}

int32_t AudioInterface_StartRecording(int32_t device)
{
    return AudioInterface_AudioOff() ? -1 : Audio_StartRecording(device);
}

int32_t AudioInterface_StopRecording(int32_t channel)
{
    return AudioInterface_AudioOff() ? -1 : Audio_StopRecording(channel);
}

void AudioInterface_DeliverRecordings()
{
    if (AudioInterface_AudioOff()) return;
    const int32_t count = Audio_RecorderHandleCount();
    for (int32_t channel = 0; channel < count; ++channel) {
        int32_t bytes = 0;
        if (Audio_CaptureAvailable(channel, &bytes) != 0 || bytes <= 0) continue;
        const int32_t index = Buffer_Create(bytes, 3, 0);
        IBuffer* buffer = Buffer_Get(index);
        if (buffer == nullptr) return;
        if (Audio_CaptureRead(channel, buffer->m_data, bytes) != 0) {
            DebugConsole().Output("Error: Failed to fetch data for audio input handle %d\n", channel);
            Buffer_Delete(index);
            return;
        }
        buffer->m_used = std::min(bytes, buffer->m_size);
        const int32_t map = DsMap_CreateFromPairs(3, "buffer_id", double(index), nullptr, "channel_index",
                                                  double(channel), nullptr, "data_len", double(bytes), nullptr);
        // The async queue deletes the buffer once the event has been delivered.
        Async_QueueEventWithBuffer(map, index, int32_t(AsyncEventSubtype::AudioRecording));
    }
}
