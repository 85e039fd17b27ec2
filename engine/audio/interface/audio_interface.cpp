// The audio interface layer: the audio-off rule, the sound and voice operations, play
// parameters from a struct, the sound chunks and group files, and audio's start-up, frame,
// shutdown, async events and debug views.
#include "engine/audio/interface/audio_interface.h"

#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/audio/structs/audio_structs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "engine/audio/engine_hooks.h"
#include "engine/audio/layer/audio_emitter.h"
#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_stream_player.h"
#include "engine/audio/layer/audio_voices.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/audio/streaming/sync_group.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/async_requests.h"
#include "engine/object/event_types.h"
#include "engine/script/builtins_misc.h"

namespace {

bool g_audio_off = false;
std::set<int32_t> g_checked_stream_ids;

// Copies of the sound data the game data file carries (group 0's AUDO entries): the library
// plays WAVE images in place, and the data file is freed before audio shuts down.
std::vector<std::unique_ptr<uint8_t[]>> g_owned_entries;

// A group file read and waiting to be handed to the audio layer.
struct PendingGroupLoad {
    std::string file_name;
    int32_t state = 2;
    uint8_t* image = nullptr;
    uint32_t size = 0;
    int32_t group = 0;
};
std::vector<PendingGroupLoad> g_pending;

constexpr uint32_t k_tag_audo = 0x4F445541;  // "AUDO" read as a little-endian word

void queue_event(int32_t map, AsyncEventSubtype subtype) { Async_QueueEvent(map, int32_t(subtype)); }

void free_image(uint8_t* image) { delete[] image; }

// The entry offsets of an AUDO table at `table` (count, then offsets) inside an image of
// size bytes; each entry (length word and bytes) must lie inside the image.
void attach_entries(int32_t group, const uint8_t* image, uint32_t size, uint32_t table)
{
    auto word = [&](uint32_t at) -> uint32_t {
        uint32_t v = 0;
        if (uint64_t(at) + 4 <= size) std::memcpy(&v, image + at, 4);
        return v;
    };
    uint32_t count = word(table);
    for (uint32_t i = 0; i < count && uint64_t(table) + 4 + 4ull * (i + 1) <= size; ++i) {
        uint32_t offset = word(table + 4 + 4 * i);
        if (offset == 0 || uint64_t(offset) + 4 > size) continue;
        if (uint64_t(offset) + 4 + word(offset) > size) continue;
        Audio_AttachSoundData(group, int32_t(i), image + offset);
    }
}

void read_sond(ChunkContext& chunk)
{
    if (g_audio_off) return;
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t offset = r.u32();
        SoundDefinition definition;
        std::string path;
        if (offset == 0) {
            definition.name = "unused";
            definition.kind = 102;
            definition.gain = 1.0f;
            definition.group = -1;
            definition.data_index = -1;
        } else {
            DataReader entry = r.window(offset, 36);
            definition.name = entry.string_at(entry.u32_at(0));
            definition.kind = entry.u32_at(4);
            if (definition.kind == 100) {
                if (const char* file = entry.string_at(entry.u32_at(12))) {
                    BundleArea_ResolvePath(file, &path);
                    if (path.size() > 1024) path.resize(1024);
                    definition.file_path = path.c_str();
                }
            }
            definition.gain = entry.f32_at(20);
            definition.group = entry.i32_at(28);
            definition.data_index = entry.i32_at(32);
            if (!entry.ok()) return;
        }
        Audio_RegisterSound(definition);
    }
}

void read_agrp(ChunkContext& chunk)
{
    if (g_audio_off) return;
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t offset = r.u32();
        if (offset == 0) continue;
        DataReader entry = r.window(offset, 4);
        const char* name = entry.string_at(entry.u32_at(0));
        if (!entry.ok()) return;
        Audio_RegisterGroup(name);
    }
}

void read_audo(ChunkContext& chunk)
{
    if (g_audio_off) return;
    DataReader& r = chunk.payload;
    uint32_t count = r.u32();
    if (!r.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t offset = r.u32();
        if (offset == 0) continue;
        DataReader entry = r.window(offset, 4);
        uint32_t length = entry.u32_at(0);
        const uint8_t* bytes = entry.mutable_at(offset, uint32_t(std::min<uint64_t>(4ull + length, UINT32_MAX)));
        if (!entry.ok() || bytes == nullptr) return;
        auto copy = std::make_unique<uint8_t[]>(size_t(length) + 4);
        std::memcpy(copy.get(), bytes, size_t(length) + 4);
        Audio_AttachSoundData(0, int32_t(i), copy.get());
        g_owned_entries.push_back(std::move(copy));
    }
}

}  // namespace

void AudioInterface_SetAudioOff(bool off) { g_audio_off = off; }
bool AudioInterface_AudioOff() { return g_audio_off; }

// ---- sounds and voices ----

int32_t AudioInterface_PlaySound(const SoundPlayParams& params)
{
    if (g_audio_off) return -1;
    const char* path = Audio_GetSoundFilePath(params.sound);
    if (path != nullptr && g_checked_stream_ids.count(params.sound) == 0) {
        if (!BundleArea_FileExists(path)) {
            RaiseError("Failed to find streamed sound with path '%s'\n", path);
            return -1;
        }
        g_checked_stream_ids.insert(params.sound);
    }
    return Audio_PlaySound(params);
}

void AudioInterface_StopSound(int32_t id)
{
    if (!g_audio_off) Audio_Stop(id);
}
void AudioInterface_StopAll(bool immediate)
{
    if (!g_audio_off) Audio_StopAll(immediate);
}
void AudioInterface_PauseSound(int32_t id)
{
    if (!g_audio_off) Audio_PauseSound(id);
}
void AudioInterface_ResumeSound(int32_t id)
{
    if (!g_audio_off) Audio_ResumeSound(id);
}
void AudioInterface_PauseAll()
{
    if (!g_audio_off) Audio_PauseAll();
}
void AudioInterface_ResumeAll()
{
    if (!g_audio_off) Audio_ResumeAll();
}
bool AudioInterface_IsPlaying(int32_t id) { return !g_audio_off && Audio_IsPlaying(id); }
bool AudioInterface_IsPaused(int32_t id) { return !g_audio_off && Audio_IsPaused(id); }
bool AudioInterface_SoundExists(int32_t id) { return !g_audio_off && Audio_SoundExists(id); }

std::string AudioInterface_GetSoundName(int32_t id)
{
    if (g_audio_off) return "<undefined>";
    if (SoundId_IsVoice(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice == nullptr) return "<undefined>";
        id = int32_t(voice->sound_id);
    }
    const char* name = Audio_GetSoundName(id);
    return name != nullptr ? name : "<undefined>";
}

int32_t AudioInterface_FindSoundByName(const char* name) { return g_audio_off ? -1 : Audio_FindSoundByName(name); }

void AudioInterface_GetSoundIds(std::vector<int32_t>* ids)
{
    if (ids == nullptr) return;
    std::vector<int32_t> live = Audio_GetSoundIds();
    if (ids->size() < live.size()) ids->resize(live.size(), 0);
    std::copy(live.begin(), live.end(), ids->begin());
}

int32_t AudioInterface_GetSoundType(int32_t id) { return g_audio_off ? -1 : Audio_GetSoundType(id); }
int32_t AudioInterface_GetSoundGroup(int32_t id) { return g_audio_off ? -1 : Audio_GetSoundGroup(id); }
float AudioInterface_GetSoundLength(int32_t id) { return g_audio_off ? -1.0f : Audio_GetSoundLength(id); }
float AudioInterface_GetGain(int32_t id) { return g_audio_off ? 0.0f : Audio_GetGain(id); }
void AudioInterface_SetGain(int32_t id, float gain, int32_t milliseconds)
{
    if (!g_audio_off) Audio_SetGain(id, gain, milliseconds);
}
float AudioInterface_GetPitch(int32_t id) { return g_audio_off ? 1.0f : Audio_GetPitch(id); }
void AudioInterface_SetPitch(int32_t id, float pitch)
{
    if (!g_audio_off) Audio_SetPitch(id, pitch);
}
float AudioInterface_GetTrackPosition(int32_t id) { return g_audio_off ? 0.0f : Audio_GetTrackPosition(id); }
void AudioInterface_SetTrackPosition(int32_t id, float seconds)
{
    if (!g_audio_off) Audio_SetTrackPosition(id, seconds);
}
bool AudioInterface_GetLoop(int32_t id) { return !g_audio_off && Audio_GetLoop(id); }
void AudioInterface_SetLoop(int32_t id, bool loop)
{
    if (!g_audio_off) Audio_SetLoop(id, loop);
}
double AudioInterface_GetLoopStart(int32_t id) { return g_audio_off ? 0.0 : Audio_GetLoopStart(id); }
double AudioInterface_GetLoopEnd(int32_t id) { return g_audio_off ? 0.0 : Audio_GetLoopEnd(id); }
void AudioInterface_SetLoopStart(int32_t id, double seconds)
{
    if (!g_audio_off) Audio_SetLoopStart(id, seconds);
}
void AudioInterface_SetLoopEnd(int32_t id, double seconds)
{
    if (!g_audio_off) Audio_SetLoopEnd(id, seconds);
}
int32_t AudioInterface_GetSoundListenerMask(int32_t id)
{
    return g_audio_off ? 0 : int32_t(Audio_GetSoundListenerMask(id));
}
void AudioInterface_SetSoundListenerMask(int32_t id, int32_t mask)
{
    if (!g_audio_off) Audio_SetSoundListenerMask(id, uint32_t(mask));
}
int32_t AudioInterface_GetSystem() { return 1; }
bool AudioInterface_IsAvailable() { return !g_audio_off && Audio_IsAvailable(); }
void AudioInterface_SetFalloffModel(int32_t model)
{
    if (!g_audio_off) Audio_SetFalloffModel(uint32_t(model));
}
void AudioInterface_SetChannelCount(int32_t count)
{
    if (!g_audio_off) Audio_SetChannelCount(count);
}
double AudioInterface_DecibelsToGain(double decibels) { return g_audio_off ? 0.0 : std::pow(10.0, decibels / 20.0); }
double AudioInterface_GainToDecibels(double gain)
{
    return g_audio_off ? -std::numeric_limits<double>::infinity() : 20.0 * std::log10(gain);
}

// ---- play parameters from a struct ----

namespace {
RValue* member(QJObjectBase* object, const char* name)
{
    RValue* v = object->FindMemberByName(name);
    if (v == nullptr || v->Is(RValueKind::Unset)) return nullptr;
    return v;
}
double as_double(RValue* v) { return value_as_real(v); }
}  // namespace

bool SoundPlayParams_FromStruct(QJObjectBase* object, SoundPlayParams* params)
{
    SoundPlayParams_Init(params);
    if (object == nullptr) return true;
    if (RValue* v = member(object, "sound")) params->sound = RValue_ToInt32(v);
    if (RValue* v = member(object, "priority")) params->priority = as_double(v);
    if (RValue* v = member(object, "loop")) params->loop = RValue_ToBool(v);
    if (RValue* v = member(object, "gain")) params->gain = as_double(v);
    if (RValue* v = member(object, "offset")) params->offset = as_double(v);
    if (RValue* v = member(object, "pitch")) params->pitch = as_double(v);
    if (RValue* v = member(object, "emitter")) {
        params->kind = 2;
        params->emitter = RValue_ToInt32(v);
        if (!g_audio_off) {
            AudioEmitter* emitter = Audio_GetEmitter(params->emitter);
            if (emitter == nullptr) {
                RaiseError("Audio emitter with index %d does not exist!\n", params->emitter);
                return false;
            }
            params->listener_mask = emitter->listener_mask;
        }
    } else if (RValue* v = member(object, "position")) {
        // A position that is not a struct is taken as absent.
        if (v->Is(RValueKind::Object) && v->obj != nullptr) {
            params->kind = 1;
            QJObjectBase* p = v->obj;
            if (RValue* c = member(p, "x")) params->x = float(as_double(c));
            if (RValue* c = member(p, "y")) params->y = float(as_double(c));
            if (RValue* c = member(p, "z")) params->z = float(as_double(c));
            if (RValue* c = member(p, "falloff_ref")) params->falloff_ref = float(as_double(c));
            if (RValue* c = member(p, "falloff_max")) params->falloff_max = float(as_double(c));
            if (RValue* c = member(p, "falloff_fac")) params->falloff_factor = float(as_double(c));
        }
    }
    if (RValue* v = member(object, "listener_mask")) params->listener_mask = uint32_t(RValue_ToInt32(v));
    return true;
}

// ---- emitters ----

// ---- groups and chunks ----

void Audio_RegisterChunkReaders()
{
    RegisterChunkReader("SOND", ChunkPass::Second, read_sond);
    RegisterChunkReader("AGRP", ChunkPass::Second, read_agrp);
    RegisterChunkReader("AUDO", ChunkPass::Second, read_audo);
}

bool AudioInterface_LoadGroup(int32_t group)
{
    if (g_audio_off || group == 0 || group >= Audio_GroupCount() || group < 0) return false;
    if (!Audio_GroupIsUnloaded(group)) {
        DebugConsole().Output("audio_group_load() -> Group '%s' is not unloaded\n", Audio_GroupGetName(group).c_str());
        return false;
    }
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", group);
    std::vector<uint8_t> bytes;
    if (!BundleArea_LoadFile(name, &bytes)) {
        std::printf("Failed to load %s\n", name);
        std::fflush(stdout);
        return false;
    }
    PendingGroupLoad pending;
    pending.file_name = name;
    pending.size = uint32_t(bytes.size());
    pending.image = new uint8_t[bytes.size() + 1];
    std::memcpy(pending.image, bytes.data(), bytes.size());
    pending.group = group;
    g_pending.insert(g_pending.begin(), std::move(pending));
    AudioInterface_ProcessPendingGroups();
    return true;
}

void AudioInterface_ProcessPendingGroups()
{
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->state != 2) {
            ++it;
            continue;
        }
        auto word = [&](uint32_t at) -> uint32_t {
            uint32_t v = 0;
            if (uint64_t(at) + 4 <= it->size) std::memcpy(&v, it->image + at, 4);
            return v;
        };
        uint32_t tag = word(8), length = word(12);
        if (tag != k_tag_audo || length == 0) {
            std::printf("Format error loading %s, id=%08x, size=%08x\n", it->file_name.c_str(), tag, length);
            std::fflush(stdout);
            free_image(it->image);
        } else {
            attach_entries(it->group, it->image, it->size, 16);
            if (!Audio_GroupBeginLoad(it->group, it->image)) free_image(it->image);
        }
        it = g_pending.erase(it);
    }
}

bool AudioInterface_UnloadGroup(int32_t group) { return !g_audio_off && Audio_UnloadGroup(group); }
bool AudioInterface_GroupIsLoaded(int32_t group) { return !g_audio_off && Audio_GroupIsLoaded(group); }
double AudioInterface_GroupGetLoadProgress(int32_t group)
{
    return g_audio_off ? 0.0 : Audio_GroupGetLoadProgress(group);
}
std::string AudioInterface_GroupGetName(int32_t group)
{
    return g_audio_off ? "<undefined>" : Audio_GroupGetName(group);
}
float AudioInterface_GroupGetGain(int32_t group) { return g_audio_off ? 0.0f : Audio_GroupGetGain(group); }
void AudioInterface_GroupSetGain(int32_t group, float gain, int32_t milliseconds)
{
    if (!g_audio_off) Audio_GroupSetGain(group, std::max(gain, 0.0f), std::max(milliseconds, 0));
}
void AudioInterface_GroupStopAll(int32_t group)
{
    if (!g_audio_off) Audio_GroupStopAll(group);
}
std::vector<int32_t> AudioInterface_GroupGetAssets(int32_t group)
{
    return g_audio_off ? std::vector<int32_t>{} : Audio_GroupGetAssets(group);
}

// ---- start-up, frame, shutdown ----

void AudioInterface_Init()
{
    if (g_audio_off) return;
    // A refused table raises its own error inside the hook installer.
    if (!Audio_InstallEngineHooks()) return;
    Audio_Init();
    AudioBusStruct_CreateMain();
}

void AudioInterface_Update()
{
    if (g_audio_off || !Audio_IsRunning()) return;
    Audio_Tick();
    PlaybackEndedRecord record;
    while (Audio_NextPlaybackEnded(&record) == 0) {
        int32_t map = DsMap_CreateFromPairs(3, "sound_id", double(record.voice_handle), nullptr, "asset_id",
                                            double(record.sound_id), nullptr, "was_stopped",
                                            double(record.was_stopped), nullptr);
        queue_event(map, AsyncEventSubtype::AudioPlaybackEnded);
    }
    AudioInterface_DrainQueueEvents();
    AudioInterface_ProcessPendingGroups();
    for (int32_t id = Audio_PopLoadedGroup(); id != -1; id = Audio_PopLoadedGroup()) {
        int32_t map = DsMap_CreateFromPairs(2, "type", 0.0, "audiogroup_load", "group_id", double(id), nullptr);
        queue_event(map, AsyncEventSubtype::SaveLoad);
    }
    for (uint8_t* image = Audio_PopGroupDataToFree(); image != nullptr; image = Audio_PopGroupDataToFree())
        free_image(image);
    AudioInterface_DeliverRecordings();
}

void AudioInterface_Shutdown()
{
    if (g_audio_off) return;
    AudioBusStruct_ReleaseMain();
    Audio_Shutdown();
    for (uint8_t* image = Audio_PopGroupDataToFree(); image != nullptr; image = Audio_PopGroupDataToFree())
        free_image(image);
    for (PendingGroupLoad& pending : g_pending) free_image(pending.image);
    g_pending.clear();
    g_owned_entries.clear();
}

void AudioInterface_SendSystemStatusEvent()
{
    int32_t map = DsMap_CreateFromPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                                        g_audio_off ? "unavailable" : "available");
    queue_event(map, AsyncEventSubtype::SystemEvent);
}

void AudioInterface_SetDebugView(bool on)
{
    if (!g_audio_off) Debug_OverlayState().flags = on ? 0x40000010u : 0u;
}

void AudioInterface_SetSyncGroupDebug(int32_t group)
{
    if (g_audio_off) return;
    Debug_OverlayState().flags = group == -1 ? 0u : 0x40000020u;
    Audio_StreamPlayer().SetSyncGroupDebug(group);
}

void AudioInterface_NoteCheckedStream(int32_t id) { g_checked_stream_ids.insert(id); }
void AudioInterface_ForgetCheckedStream(int32_t id) { g_checked_stream_ids.erase(id); }

std::vector<VoiceDebugInfo> AudioInterface_GetVoiceDebugInfo()
{
    std::vector<VoiceDebugInfo> out;
    if (g_audio_off || Audio_GetVoiceDebugCount() <= 0 || Audio_GetVoiceDebugInfo(&out) != 0) out.clear();
    return out;
}

void AudioInterface_GetMixerTable(std::vector<QJALMixerRecord>* out)
{
    out->clear();
    if (!g_audio_off) QJAL_GetMixerTable(out);
}

bool AudioInterface_GetSyncDebugInfo(SyncGroupDebugInfo* info, std::vector<SyncGroupDebugTrack>* tracks)
{
    tracks->clear();
    if (g_audio_off) return false;
    AudioStreamPlayer& player = Audio_StreamPlayer();
    const int32_t n = player.GetSyncGroupDebugTrackCount();
    if (n > 0) tracks->resize(size_t(n));
    info->tracks = n > 0 ? tracks->data() : nullptr;
    info->track_count = n;
    const bool filled = player.GetSyncGroupDebugInfo(info) == 0;
    // The group may have gained a track between the two calls: only the rows asked for count.
    if (info->track_count > n) info->track_count = n;
    info->tracks = nullptr;
    return filled;
}
