// Emitters (movable points that the voices started on them follow, each with its own falloff,
// gain, pitch, listener mask and bus) and the one listener that hears every position.
// Both are used on the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/bus/audio_bus.h"

class AudioVoice;

// The process-wide default listener mask (1 at start): new and reset emitters and new voice
// records take it.
uint32_t Audio_DefaultListenerMask();
void Audio_SetDefaultListenerMask(uint32_t mask);

class AudioEmitter final : public AudioEmitterBase {
public:
    // Every field at its default; then onto the main bus.
    AudioEmitter();
    ~AudioEmitter() override;

    // Position and velocity 0, not in use, falloff, gain and pitch at their defaults, the
    // default listener mask in force now, no voices, back on the main bus.
    void Reset();
    // Takes the first entry that is empty or holds an inactive voice; else appends.
    void AddVoice(AudioVoice* voice);
    // Empties the first entry holding the voice and clears the voice's emitter.
    void RemoveVoice(AudioVoice* voice);
    AudioBus* GetBus() const override { return m_bus; }
    // Stores the bus and points the source of every voice on the emitter at it. Called only
    // by the bus manager, which keeps the buses' emitter lists in step.
    void SetBus(AudioBus* bus) override;

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool in_use = false;
    float falloff_ref = 100.0f;
    float falloff_max = 100000.0f;
    float falloff_factor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listener_mask = 1;
    std::vector<AudioVoice*> voices;

private:
    AudioBus* m_bus = nullptr;
};

// The one listener (index 0, "default", mask 1). Its position, velocity and orientation reach
// the library at every tick (Apply); its gain (the master gain) at once.
class AudioListener {
public:
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float at_x, float at_y, float at_z, float up_x, float up_y, float up_z);
    float GetGain() const { return m_gain; }
    void SetGain(float gain);
    // Sends position, velocity and orientation to the library, each with its own error line.
    void Apply() const;

    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float look_at[3] = {0, 0, -1};
    float up[3] = {0, 0, 1};

private:
    float m_gain = 1.0f;
};
