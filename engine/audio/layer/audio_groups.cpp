// Audio groups, their loader threads and the two queues the main thread reads.
#include "engine/audio/layer/audio_groups.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/layer/audio_layer.h"
#include "engine/audio/layer/audio_sound.h"

namespace {

void log_state(int32_t id, AudioGroupState state)
{
    std::printf("Audio group %d -> %s\n", id, AudioGroupState_Name(state));
    std::fflush(stdout);
}

uint64_t loader_main(void* arg)
{
    AudioGroup* group = static_cast<AudioGroup*>(arg);
    Audio_LoadGroupSounds(group->id);
    group->load_done.store(1);
    return 0;
}

}  // namespace

const char* AudioGroupState_Name(AudioGroupState state)
{
    switch (state) {
    case AudioGroupState::Unloaded: return "Unloaded";
    case AudioGroupState::Loading: return "Loading...";
    case AudioGroupState::Loaded: return "Loaded";
    case AudioGroupState::Unloading: return "Unloading...";
    }
    return "";
}

AudioGroup::~AudioGroup()
{
    // The loader may still be making buffers: it finishes before the buffers go.
    loader.join();
}

void AudioGroup::AddSound(AudioSound* sound)
{
    if (state == AudioGroupState::Loading || state == AudioGroupState::Loaded) sound->CreateBuffer();
    sounds.push_back(sound);
}

void AudioGroup::SetGain(float value, int32_t duration_ms)
{
    float target = std::isnan(value) ? 0.0f : std::max(value, 0.0f);
    gain.Set(target, std::max(duration_ms, 0));
}

void AudioGroup::SetState(AudioGroupState next)
{
    if (next == state) return;
    log_state(id, next);
    state = next;
    if (next == AudioGroupState::Loaded) {
        loader.join();
        Audio_Groups().QueueLoaded(id);
    }
}

AudioGroup* AudioGroupManager::CreateGroup(const char* name)
{
    int32_t id = m_next_id++;
    auto group = std::make_unique<AudioGroup>(id, name != nullptr ? name : "");
    AudioGroup* made = group.get();
    m_groups[id] = std::move(group);
    return made;
}

AudioGroup* AudioGroupManager::FindGroup(int32_t id) const
{
    auto it = m_groups.find(id);
    return it == m_groups.end() ? nullptr : it->second.get();
}

std::string AudioGroupManager::GetGroupName(int32_t id) const
{
    AudioGroup* group = FindGroup(id);
    return group != nullptr ? group->name : std::string();
}

double AudioGroupManager::GetLoadProgress(int32_t id) const
{
    if (id == 0) return 100.0;
    AudioGroup* group = FindGroup(id);
    if (group == nullptr) return 0.0;
    if (group->state == AudioGroupState::Loaded) return 100.0;
    if (group->state == AudioGroupState::Loading) return double(group->progress.load());
    return 0.0;
}

bool AudioGroupManager::IsLoaded(int32_t id) const
{
    if (id == 0) return true;
    AudioGroup* group = FindGroup(id);
    return group != nullptr && group->state == AudioGroupState::Loaded;
}

bool AudioGroupManager::IsUnloaded(int32_t id) const
{
    if (id == 0) return false;
    AudioGroup* group = FindGroup(id);
    return group != nullptr && group->state == AudioGroupState::Unloaded;
}

bool AudioGroupManager::StartLoad(int32_t id, uint8_t* image)
{
    AudioGroup* group = FindGroup(id);
    if (group == nullptr || group->sounds.empty() || group->state != AudioGroupState::Unloaded) return false;
    group->state = AudioGroupState::Loading;
    log_state(id, AudioGroupState::Loading);
    group->image = image;
    group->progress.store(0);
    group->load_done.store(0);
    group->loader.join();
    // A loader that cannot start leaves the group Loading; there is nothing more to say.
    group->loader.start(&loader_main, group);
    return true;
}

bool AudioGroupManager::StartUnload(int32_t id)
{
    AudioGroup* group = FindGroup(id);
    if (id == 0 || group == nullptr || group->state != AudioGroupState::Loaded) return false;
    group->state = AudioGroupState::Unloading;
    log_state(id, AudioGroupState::Unloading);
    Audio_GroupStopAll(id);
    return true;
}

void AudioGroupManager::Update()
{
    for (auto& [id, group] : m_groups) {
        group->gain.Step();
        if (id == 0) continue;
        if (group->state == AudioGroupState::Unloading) {
            if (!Audio_GroupIsSilent(id)) continue;
            for (AudioSound* sound : group->sounds) Audio_ReleaseSoundBuffer(sound);
            QueueImageToFree(group->image);
            group->image = nullptr;
            if (group->state != AudioGroupState::Unloaded) {
                group->state = AudioGroupState::Unloaded;
                log_state(id, AudioGroupState::Unloaded);
            }
        } else if (group->state == AudioGroupState::Loading) {
            // A run that must repeat frame for frame waits for the loader here, so the group
            // is Loaded in the tick after its load began however busy the machine is.
            if (m_wait_for_loads) group->loader.join();
            if (group->load_done.load() != 0) group->SetState(AudioGroupState::Loaded);
        }
    }
}

int32_t AudioGroupManager::PopLoadedGroup()
{
    if (m_loaded.empty()) return -1;
    int32_t id = m_loaded.front();
    m_loaded.pop_front();
    return id;
}

uint8_t* AudioGroupManager::PopImageToFree()
{
    if (m_images_to_free.empty()) return nullptr;
    uint8_t* image = m_images_to_free.front();
    m_images_to_free.pop_front();
    return image;
}

void AudioGroupManager::Clear()
{
    for (auto& [id, group] : m_groups) {
        group->loader.join();
        if (group->image != nullptr) {
            for (AudioSound* sound : group->sounds) Audio_ReleaseSoundBuffer(sound);
            QueueImageToFree(group->image);
            group->image = nullptr;
        }
    }
    m_groups.clear();
    m_loaded.clear();
    m_next_id = 0;
}
