// Audio groups: group 0 is loaded for the whole run; every other group loads on request from
// its own file, on a loader thread that turns its sounds' data images into library buffers,
// and unloads on request. Each group has a gain that scales every voice of its sounds.
//
// Everything but the loader thread runs on the main thread. The loader writes only its
// sounds' buffer fields and, last, the load-done flag (atomic store); the main thread reads
// that flag in Update and joins the thread before the group counts as Loaded, so every buffer
// the thread made is visible then. A Loading group's sounds cannot be played meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/layer/gain_ramp.h"
#include "engine/audio/library/qjal_hooks.h"

class AudioSound;

enum class AudioGroupState : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };
// "Unloaded", "Loading...", "Loaded", "Unloading...".
const char* AudioGroupState_Name(AudioGroupState state);

class AudioGroup {
public:
    AudioGroup(int32_t id, std::string name) : id(id), name(std::move(name)) {}
    // Deletes the library buffers of its sounds and queues its image for freeing when it
    // still holds one; joins its loader thread.
    ~AudioGroup();
    AudioGroup(const AudioGroup&) = delete;
    AudioGroup& operator=(const AudioGroup&) = delete;

    // A Loading or Loaded group first makes the sound's library buffer.
    void AddSound(AudioSound* sound);
    float GetGain() const { return gain.GetValue(); }
    // max(gain, 0) (NaN counts as 0) over max(duration, 0) milliseconds.
    void SetGain(float value, int32_t duration_ms);
    // Logs "Audio group %d -> %s\n" for a new state; Loaded joins the loader and queues the id.
    void SetState(AudioGroupState state);

    AudioGroupState state = AudioGroupState::Unloaded;
    int32_t id;
    std::atomic<int32_t> progress{0};
    std::atomic<uint8_t> load_done{0};
    uint8_t* image = nullptr;
    std::string name;
    QJALThread loader;
    std::vector<AudioSound*> sounds;
    GainRamp gain{1.0f};
};

class AudioGroupManager {
public:
    AudioGroupManager() = default;
    ~AudioGroupManager() { Clear(); }

    // A new group with the next id (from 0), Unloaded, gain 1.
    AudioGroup* CreateGroup(const char* name);
    AudioGroup* FindGroup(int32_t id) const;
    int32_t Count() const { return int32_t(m_groups.size()); }
    std::string GetGroupName(int32_t id) const;
    double GetLoadProgress(int32_t id) const;
    bool IsLoaded(int32_t id) const;
    bool IsUnloaded(int32_t id) const;
    // Refused (false, nothing logged, the image not taken) for a missing group, one without
    // sounds and one that is not Unloaded. Otherwise Loading with the image and a new loader.
    bool StartLoad(int32_t id, uint8_t* image);
    // Refused for group 0, a missing group and one that is not Loaded; otherwise Unloading,
    // and every active voice of the group's sounds gets a soft stop.
    bool StartUnload(int32_t id);
    // Once a tick: steps each group's gain; finishes unloads and loads.
    void Update();
    // When set, Update waits for a loading group's loader instead of looking again next tick.
    void SetWaitForLoads(bool wait) { m_wait_for_loads = wait; }
    int32_t PopLoadedGroup();
    uint8_t* PopImageToFree();
    // Destroys every group (their images go to the images-to-free queue) and resets the ids.
    void Clear();
    // Queued by a group that reached Loaded, and by a group that let go of its image.
    void QueueLoaded(int32_t id) { m_loaded.push_back(id); }
    void QueueImageToFree(uint8_t* image) { m_images_to_free.push_back(image); }

private:
    std::map<int32_t, std::unique_ptr<AudioGroup>> m_groups;
    int32_t m_next_id = 0;
    std::deque<int32_t> m_loaded;
    std::deque<uint8_t*> m_images_to_free;
    bool m_wait_for_loads = false;
};
