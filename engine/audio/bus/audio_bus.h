// Audio buses and their manager. Every playing source is mixed into one bus's buffer (the main
// bus unless the source was pointed at another). After the sources of a pass are in, every
// other bus runs its eight effect slots and its gain stage and is added into the main bus; the
// main bus runs its own and is added into the output.
//
// Locking: the manager's lock is taken before the library context's mutex, never after it.
// The mix pass holds it for the whole pass; the main thread takes it to change buses, slots
// and emitter lists (CreateBus, DestroyBus, SetEffect, MoveEmitterToBus, NotifyDeviceChange),
// so these never change during a pass. Bypass and gain are single values read at next use.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/bus/audio_buffer.h"
#include "engine/audio/effects/audio_effect.h"
#include "engine/audio/effects/gain_effect.h"
#include "engine/audio/library/qjal_hooks.h"

class AudioBus;

// What the bus manager needs of an emitter (the audio layer's AudioEmitter derives from it):
// its bus, and setting its bus, which also points the library source of every voice on the
// emitter at that bus (QJAL_SetSourceBus). SetBus is called only by the manager, which keeps
// the buses' emitter lists in step.
class AudioEmitterBase {
public:
    virtual ~AudioEmitterBase() = default;
    virtual AudioBus* GetBus() const = 0;
    virtual void SetBus(AudioBus* bus) = 0;
};

constexpr int32_t k_bus_effect_slots = 8;

class AudioBus {
public:
    uint32_t GetId() const { return m_id; }
    bool GetBypass() const { return m_bypass.load(std::memory_order_relaxed) != 0; }
    void SetBypass(bool bypass) { m_bypass.store(bypass ? 1 : 0, std::memory_order_relaxed); }
    // The gain stage's target; SetGain clamps to 0 and up and applies without smoothing.
    double GetGain() const { return m_gain.GetGain(); }
    void SetGain(double gain);
    // The effect in a slot (empty for an empty slot or one outside 0..7).
    std::shared_ptr<AudioEffect> GetEffect(int32_t slot) const;
    // Puts the effect into the slot under the manager's lock; outside 0..7 nothing changes.
    void SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect);
    const std::vector<AudioEmitterBase*>& emitters() const { return m_emitters; }
    AudioBuffer& mix_buffer() { return m_mix; }

private:
    friend class AudioBusManager;
    AudioBus(class AudioBusManager* manager, uint32_t id) : m_manager(manager), m_id(id) {}
    // The slots and the gain stage, in place over the mix buffer.
    void RunEffects(int32_t channels, int32_t frames);

    AudioBusManager* m_manager;
    uint32_t m_id;
    std::atomic<uint8_t> m_bypass{0};
    GainEffect m_gain;
    std::shared_ptr<AudioEffect> m_slots[k_bus_effect_slots];
    AudioBuffer m_mix;
    std::vector<AudioEmitterBase*> m_emitters;
};

class AudioBusManager {
public:
    // Makes the lock, then the main bus (id 0 when it is the process's first bus).
    AudioBusManager();
    ~AudioBusManager();
    AudioBusManager(const AudioBusManager&) = delete;
    AudioBusManager& operator=(const AudioBusManager&) = delete;

    // A new bus (ids come from a process-wide counter and are never reused); returns its id.
    uint32_t CreateBus();
    // Moves the bus's emitters to the main bus and destroys it; sources still pointed at it
    // fall back to the main bus. Nothing for the main bus or a bus not in the list.
    void DestroyBus(AudioBus* bus);
    AudioBus* FindBus(uint32_t id);
    AudioBus* GetMainBus() { return m_main.get(); }
    // True for the main bus and every bus of the list.
    bool IsLive(const AudioBus* bus) const;

    // Builds an effect for the current output format and registers it (replacing an entry of
    // the same id); returns its id, or -1 when the kind makes no effect.
    int32_t CreateEffect(int32_t kind, const double* params);
    std::shared_ptr<AudioEffect> FindEffect(int32_t id) const;
    void RemoveEffect(int32_t id);
    // Tells every registered effect of a new output format, under the lock.
    void NotifyDeviceChange(const DeviceFormat& format);

    void MoveEmitterToBus(AudioEmitterBase* emitter, AudioBus* bus);
    void MoveEmitterToMainBus(AudioEmitterBase* emitter) { MoveEmitterToBus(emitter, GetMainBus()); }
    // Takes an emitter that is going away out of its bus's emitter list.
    void ForgetEmitter(AudioEmitterBase* emitter);

    // The mix pass (lock held): clears the scratch buffer to (source channels, frames) and
    // every bus buffer to (output channels, frames).
    void PrepareMixBuffers(int32_t source_channels, int32_t output_channels, int32_t frames);
    // The mix pass (lock held): runs the buses and adds them into output.
    void MixBuses(float* output, int32_t channels, int32_t frames);

    QJALMutex& lock() { return m_lock; }
    AudioBuffer& mix_buffer() { return m_mix; }

private:
    QJALMutex m_lock;
    std::unique_ptr<AudioBus> m_main;
    std::vector<std::unique_ptr<AudioBus>> m_buses;
    AudioBuffer m_mix;
    std::map<int32_t, std::shared_ptr<AudioEffect>> m_effects;
};

// The one bus manager of the process (null until created). The audio layer creates it at
// start-up and destroys it at shutdown, after the output has closed.
AudioBusManager* Audio_GetBusManager();
AudioBusManager* Audio_CreateBusManager();  // the existing one when there is one
void Audio_DestroyBusManager();
// The process-wide bus counter (the id the next bus takes).
uint32_t AudioBus_NextId();
