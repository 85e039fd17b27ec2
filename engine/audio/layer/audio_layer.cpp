// The audio layer's state, its start-up, tick and shutdown, the channel count and falloff
// model, the sound table and its queries, and the group and emitter tables.
#include "engine/audio/layer/audio_layer.h"

#include <cstdio>

#include "engine/audio/audio_library.h"
#include "engine/audio/bus/audio_bus.h"
#include "engine/audio/layer/audio_layer_state.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/library/qjal_mix.h"
#include "engine/core/console.h"

namespace {

constexpr int32_t k_stream_workers = 4;

void sources_ended(void* user, const int32_t* ids, int32_t count)
{
    static_cast<PlaybackEventTracker*>(user)->OnSourcesStopped(ids, count);
}

// The table and slot an id names; null for a negative id.
std::vector<std::unique_ptr<AudioSound>>* table_of(int32_t id)
{
    AudioLayerState& s = Audio_State();
    switch (id / 100000) {
    case 1: return &s.buffer_sounds;
    case 2: return &s.queues;
    case 3: return &s.streams;
    default: return &s.sounds;
    }
}

}  // namespace

void Audio_CreateSources(int32_t count)
{
    AudioLayerState& s = Audio_State();
    s.voice_limit = count - 1;
    s.channel_count = count;
    s.source_names.assign(size_t(count), 0);
    qjalGenSources(count, s.source_names.data());
    Audio_CheckALError("Generating AL sources");
    Audio_StreamPlayer().Init(k_stream_workers, count);
    s.voice_limit = count;
}

namespace {

void delete_sources()
{
    AudioLayerState& s = Audio_State();
    if (s.source_names.empty()) return;
    qjalDeleteSources(int32_t(s.source_names.size()), s.source_names.data());
    Audio_CheckALError("Deleting AL sources");
    s.source_names.clear();
}

void free_voices()
{
    AudioLayerState& s = Audio_State();
    for (auto& voice : s.voices) Audio_ReleaseVoice(voice.get());
    s.voices.clear();
}

}  // namespace

AudioLayerState& Audio_State()
{
    static AudioLayerState state;
    return state;
}

AudioGroupManager& Audio_Groups()
{
    static AudioGroupManager groups;
    return groups;
}

int32_t Audio_CheckALError(const char* label)
{
    int32_t code = qjalGetError();
    if (code == 0) return 0;
    if (label != nullptr)
        std::printf("OpenAL error: %d (%s)\n", code, label);
    else
        std::printf("OpenAL error: %d\n", code);
    std::fflush(stdout);
    return code;
}

// ---- start-up, tick and shutdown ----

void Audio_Init()
{
    AudioLayerState& s = Audio_State();
    // A fresh device and context every time, also after a shutdown in the same process: the
    // library's output is closed by Audio_Shutdown, so it opens again here.
    AudioLibrary_Start();
    if (!s.listener) s.listener = std::make_unique<AudioListener>();
    Audio_CreateSources(s.voice_limit + 1);
    qjalDistanceModel(AL_INVERSE_DISTANCE);
    s.listener->SetPosition(0.0f, 0.0f, 0.0f);
    s.listener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    if (AudioGroup* group = Audio_Groups().FindGroup(0))
        for (AudioSound* sound : group->sounds) sound->CreateBuffer();
    if (!s.tracker) s.tracker = std::make_unique<PlaybackEventTracker>();
    QJAL_SetSourcesEndedCallback(&sources_ended, s.tracker.get());
    Audio_CheckALError("Audio_Init");
    s.running = true;
}

void Audio_Tick()
{
    AudioLayerState& s = Audio_State();
    AudioLibrary_ReopenIfChanged();
    if (s.tracker) s.tracker->Update();
    AudioLibrary_StampClocks();
    Audio_Groups().Update();
    if (s.listener) s.listener->Apply();
    Audio_CheckALError("Audio_Tick Start");
    std::vector<AudioVoice*> voices = Audio_Voices();
    Audio_StreamPlayer().Update(voices);
    GainRamp_StepAll();
    for (AudioVoice* voice : voices) {
        if (voice->soft_stop != 0) {
            ++voice->soft_stop;
            if (voice->soft_stop > 3)
                voice->soft_stop = 0;
            else if (voice->soft_stop == 3)
                Audio_StopVoice(voice, true);
        } else if (voice->IsActive() && voice->source_index >= 0) {
            qjalSourcef(voice->SourceName(), AL_GAIN, voice->GetGain());
        }
    }
    for (auto& emitter : s.emitters) {
        if (!emitter->in_use) continue;
        for (AudioVoice*& entry : emitter->voices) {
            AudioVoice* voice = entry;
            if (voice == nullptr) continue;
            AudioSound* sound = voice->Sound();
            bool alive = voice->IsActive() && sound != nullptr;
            if (alive && !sound->IsStreamPlayerSound()) {
                int32_t state = 0;
                qjalGetSourcei(voice->SourceName(), AL_SOURCE_STATE, &state);
                alive = state == AL_PLAYING || state == AL_PAUSED;
            }
            if (alive) {
                qjalSource3f(voice->SourceName(), AL_POSITION, emitter->x, emitter->y, emitter->z);
                qjalSource3f(voice->SourceName(), AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
                if (int32_t code = qjalGetError(); code != 0) std::printf("Error updating audio emitter %d\n", code);
            } else {
                voice->SetActive(false);
                voice->soft_stop = 0;
                voice->stopped = false;
                voice->emitter = nullptr;
                entry = nullptr;
            }
        }
    }
    for (size_t slot = 0; slot < s.queues.size(); ++slot) {
        if (!s.queues[slot]) continue;
        int32_t id = 200000 + int32_t(slot);
        if (AudioVoice* voice = Audio_FindVoiceBySound(id)) Audio_ReleaseQueueBuffers(voice, id, false);
    }
    Audio_CheckALError("Audio_Tick End");
}

void Audio_Shutdown()
{
    AudioLayerState& s = Audio_State();
    Audio_StopAll(true);
    Audio_ShutdownRecording();
    Audio_StreamPlayer().StopWorkers();
    if (QJALContext* context = QJAL_GetCurrentContext()) {
        if (ALCdevice_struct* device = QJAL_GetContextDevice(context)) {
            QJAL_CloseOutputDevice(device);
            QJAL_SetContextDevice(context, nullptr);
        }
    }
    // The mixing thread has stopped: nothing reports ended sources any more.
    QJAL_SetSourcesEndedCallback(nullptr, nullptr);
    delete_sources();
    s.listener.reset();
    Audio_Groups().Clear();
    s.emitters.clear();
    s.sounds.clear();
    s.buffer_sounds.clear();
    s.queues.clear();
    s.streams.clear();
    s.sound_names.clear();
    s.sound_index.clear();
    free_voices();
    AudioLibrary_Shutdown();
    s.tracker.reset();
    s.queue_events.clear();
    s.channel_count = 128;
    s.voice_limit = 127;
    s.running = false;
}

bool Audio_IsRunning() { return Audio_State().running; }

void Audio_SetChannelCount(int32_t requested)
{
    AudioLayerState& s = Audio_State();
    // Every channel is a mixing source made at once: a count in the millions would allocate
    // gigabytes, so counts above the limit are held at it.
    if (requested > k_AudioMaxChannels) {
        DebugConsole().Output("audio_channel_num: %d channels is above the limit of %d, %d are used\n", requested,
                              k_AudioMaxChannels, k_AudioMaxChannels);
        requested = k_AudioMaxChannels;
    }
    int32_t n = std::max(2, requested);
    int32_t count = n + n % 4;
    if (count == s.channel_count) return;
    std::printf("Audio setting channel count to %d\n", count);
    std::fflush(stdout);
    Audio_StopAll(true);
    Audio_StreamPlayer().StopWorkers();
    if (!s.source_names.empty()) {
        for (int32_t name : s.source_names) qjalSourcei(name, AL_BUFFER, 0);
        delete_sources();
    }
    free_voices();
    if (s.tracker) s.tracker->Flush();
    Audio_CreateSources(count);
}

int32_t Audio_ChannelCount() { return Audio_State().channel_count; }
int32_t Audio_VoiceLimit() { return Audio_State().voice_limit; }

void Audio_SetFalloffModel(uint32_t kind)
{
    Audio_State().falloff_kind = kind;
    if (kind == 0)
        qjalDistanceModel(AL_NONE);
    else if (kind <= 8)
        qjalDistanceModel(int32_t(0xD000 + kind));
    else
        std::printf("Attempting to set audio falloff to unknown model\n");
}

uint32_t Audio_FalloffKind() { return Audio_State().falloff_kind; }

int32_t Audio_GetDistanceModel()
{
    uint32_t kind = Audio_State().falloff_kind;
    if (kind == 0) return 0;
    if (kind <= 8) return int32_t(0xD000 + kind);
    std::printf("Audio falloff is an unknown model\n");
    return -1;
}

bool Audio_IsAvailable() { return true; }

int32_t Audio_NextPlaybackEnded(PlaybackEndedRecord* out)
{
    PlaybackEventTracker* tracker = Audio_State().tracker.get();
    if (out == nullptr || tracker == nullptr) return 1;
    return tracker->TakeReady(out) ? 0 : 1;
}

PlaybackEventTracker* Audio_Tracker() { return Audio_State().tracker.get(); }

// ---- sound table ----

int32_t Audio_RegisterSound(const SoundDefinition& definition)
{
    AudioLayerState& s = Audio_State();
    auto sound = std::make_unique<AudioSound>();
    sound->Init(definition);
    AudioSound* made = sound.get();
    size_t slot = 0;
    while (slot < s.sounds.size() && s.sounds[slot]) ++slot;
    if (slot == s.sounds.size()) {
        s.sounds.push_back(std::move(sound));
    } else {
        s.sounds[slot] = std::move(sound);
    }
    if (s.sound_names.size() <= slot) s.sound_names.resize(slot + 1);
    s.sound_names[slot] = made->name;
    s.sound_index.emplace(made->name, int32_t(slot));
    if (AudioGroup* group = Audio_Groups().FindGroup(made->group)) group->AddSound(made);
    return int32_t(slot);
}

AudioSound* Audio_AttachSoundData(int32_t group, int32_t data_index, const uint8_t* entry)
{
    for (auto& sound : Audio_State().sounds) {
        if (!sound || sound->group != group || sound->data_index != data_index) continue;
        if (sound->buffer > 0 && qjalIsBuffer(sound->buffer)) {
            qjalDeleteBuffers(1, &sound->buffer);
            sound->buffer = -1;
        }
        sound->data = entry;
        return sound.get();
    }
    return nullptr;
}

int32_t Audio_RegisterGroup(const char* name)
{
    AudioGroup* group = Audio_Groups().CreateGroup(name);
    if (group == nullptr) return -1;
    for (auto& sound : Audio_State().sounds)
        if (sound && sound->group == group->id) group->AddSound(sound.get());
    return group->id;
}

AudioSound* Audio_GetSound(int32_t id)
{
    if (id < 0) return nullptr;
    if (id / 100000 == 3) return Audio_GetStream(id % 100000);
    auto* table = table_of(id);
    size_t slot = size_t(id % 100000);
    if (slot >= table->size()) {
        std::printf("invalid vector subscript\n");
        return nullptr;
    }
    return (*table)[slot].get();
}

AudioSound* Audio_GetStream(int32_t slot)
{
    auto& streams = Audio_State().streams;
    if (slot < 0 || size_t(slot) >= streams.size() || !streams[size_t(slot)]) return nullptr;
    AudioSound* stream = streams[size_t(slot)].get();
    return stream->destroyed ? nullptr : stream;
}

const char* Audio_GetSoundName(int32_t index)
{
    auto& names = Audio_State().sound_names;
    if (index < 0 || size_t(index) >= names.size() || names[size_t(index)].empty()) return nullptr;
    return names[size_t(index)].c_str();
}

int32_t Audio_FindSoundByName(const char* name)
{
    if (name == nullptr) return -1;
    auto& index = Audio_State().sound_index;
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

int32_t Audio_GetSoundCount()
{
    AudioLayerState& s = Audio_State();
    int32_t count = 0;
    for (auto* table : {&s.sounds, &s.buffer_sounds, &s.queues, &s.streams})
        for (auto& sound : *table) count += sound ? 1 : 0;
    return count;
}

std::vector<int32_t> Audio_GetSoundIds()
{
    AudioLayerState& s = Audio_State();
    std::vector<int32_t> ids;
    int32_t base = 0;
    for (auto* table : {&s.sounds, &s.buffer_sounds, &s.queues, &s.streams}) {
        for (size_t slot = 0; slot < table->size(); ++slot)
            if ((*table)[slot]) ids.push_back(base + int32_t(slot));
        base += 100000;
    }
    return ids;
}

float Audio_GetSoundLength(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return -1.0f;
        id = int32_t(voice->sound_id);
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->GetLength() : -1.0f;
}

int32_t Audio_GetSoundType(int32_t id)
{
    AudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1;
    return sound->streamed ? 1 : 0;
}

int32_t Audio_GetSoundGroup(int32_t id)
{
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return -1;
        id = int32_t(voice->sound_id);
    }
    AudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? sound->group : -1;
}

const char* Audio_GetSoundFilePath(int32_t id)
{
    AudioSound* sound = SoundId_IsVoice(id) ? nullptr : Audio_GetSound(id);
    return sound != nullptr && !sound->file_path.empty() ? sound->file_path.c_str() : nullptr;
}

bool Audio_SoundExists(int32_t id)
{
    if (!SoundId_IsVoice(id)) return Audio_GetSound(id) != nullptr;
    AudioVoice* voice = Audio_FindVoice(id);
    return voice != nullptr && Audio_IsVoicePlaying(voice);
}

void Audio_CreateSoundBuffer(AudioSound* sound)
{
    if (sound != nullptr) sound->CreateBuffer();
}

void Audio_ReleaseSoundBuffer(AudioSound* sound)
{
    if (sound != nullptr) sound->FreeBuffer();
}

void Audio_LoadGroupSounds(int32_t group)
{
    if (Audio_Groups().FindGroup(group) == nullptr) return;
    for (auto& sound : Audio_State().sounds)
        if (sound && sound->group == group) sound->CreateBuffer();
}

bool Audio_GroupIsSilent(int32_t group)
{
    for (auto& voice : Audio_State().voices) {
        if (!voice->IsActive()) continue;
        AudioSound* sound = voice->Sound();
        if (sound != nullptr && sound->group == group) return false;
    }
    return true;
}

std::vector<QueueEventRecord> Audio_TakeQueueEvents()
{
    std::vector<QueueEventRecord> out;
    out.swap(Audio_State().queue_events);
    return out;
}

void Audio_AddQueueEvent(const QueueEventRecord& record) { Audio_State().queue_events.push_back(record); }

int32_t Audio_FreeBufferSound(int32_t id)
{
    auto& table = Audio_State().buffer_sounds;
    size_t slot = size_t(id % 100000);
    if (id / 100000 != 1 || slot >= table.size() || !table[slot]) return -1;
    for (auto& voice : Audio_State().voices)
        if (voice->sound_id == uint32_t(id)) Audio_StopVoice(voice.get(), true);
    int32_t engine_buffer = table[slot]->engine_buffer;
    table[slot].reset();
    return engine_buffer;
}

// ---- audio groups ----

int32_t Audio_GroupCount() { return Audio_Groups().Count(); }

std::vector<int32_t> Audio_GroupGetAssets(int32_t group)
{
    std::vector<int32_t> out;
    auto& sounds = Audio_State().sounds;
    for (size_t slot = 0; slot < sounds.size(); ++slot)
        if (sounds[slot] && sounds[slot]->group == group) out.push_back(int32_t(slot));
    return out;
}

bool Audio_GroupIsLoaded(int32_t group) { return Audio_Groups().IsLoaded(group); }
bool Audio_GroupIsUnloaded(int32_t group) { return Audio_Groups().IsUnloaded(group); }
double Audio_GroupGetLoadProgress(int32_t group) { return Audio_Groups().GetLoadProgress(group); }
std::string Audio_GroupGetName(int32_t group) { return Audio_Groups().GetGroupName(group); }

float Audio_GroupGetGain(int32_t group)
{
    AudioGroup* found = Audio_Groups().FindGroup(group);
    return found != nullptr ? found->GetGain() : 1.0f;
}

void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds)
{
    if (AudioGroup* found = Audio_Groups().FindGroup(group)) found->SetGain(gain, milliseconds);
}

int32_t Audio_GroupStopAll(int32_t group)
{
    auto& voices = Audio_State().voices;
    for (auto& voice : voices) {
        if (!voice->IsActive()) continue;
        AudioSound* sound = voice->Sound();
        if (sound != nullptr && sound->group == group) Audio_StopVoice(voice.get(), false);
    }
    return int32_t(voices.size());
}

bool Audio_GroupBeginLoad(int32_t group, uint8_t* image) { return Audio_Groups().StartLoad(group, image); }
bool Audio_UnloadGroup(int32_t group) { return Audio_Groups().StartUnload(group); }
int32_t Audio_PopLoadedGroup() { return Audio_Groups().PopLoadedGroup(); }
uint8_t* Audio_PopGroupDataToFree() { return Audio_Groups().PopImageToFree(); }

// ---- emitters and the listener ----

AudioEmitter* Audio_GetEmitter(int32_t index)
{
    if (index == -1) return nullptr;
    auto& emitters = Audio_State().emitters;
    if (index < 0 || size_t(index) >= emitters.size()) {
        std::printf("Warning: Invalid audio emitter index (%d)\n", index);
        return nullptr;
    }
    AudioEmitter* emitter = emitters[size_t(index)].get();
    return emitter->in_use ? emitter : nullptr;
}

int32_t Audio_CreateEmitter()
{
    auto& emitters = Audio_State().emitters;
    for (size_t i = 0; i < emitters.size(); ++i) {
        if (!emitters[i]->in_use) {
            emitters[i]->Reset();
            emitters[i]->in_use = true;
            return int32_t(i);
        }
    }
    emitters.push_back(std::make_unique<AudioEmitter>());
    emitters.back()->in_use = true;
    return int32_t(emitters.size() - 1);
}

std::vector<AudioEmitter*> Audio_Emitters()
{
    std::vector<AudioEmitter*> out;
    for (auto& e : Audio_State().emitters) out.push_back(e.get());
    return out;
}

AudioListener* Audio_Listener() { return Audio_State().listener.get(); }

// ---- layer state ----

std::vector<AudioVoice*> Audio_Voices()
{
    std::vector<AudioVoice*> out;
    for (auto& v : Audio_State().voices) out.push_back(v.get());
    return out;
}

int32_t Audio_SourceName(int32_t source_index)
{
    auto& names = Audio_State().source_names;
    if (source_index < 0 || size_t(source_index) >= names.size()) return 0;
    return names[size_t(source_index)];
}

uint32_t Audio_NextVoiceHandle() { return Audio_State().next_voice_handle; }
uint32_t Audio_TakeVoiceHandle() { return Audio_State().next_voice_handle++; }
