// Voices and play requests: a voice is one playing instance of a sound on one library source
// (voice i of the voice table always drives source i). Every way of playing builds a
// SoundPlayRequest, checks it (Validate), takes a voice, starts the voice from the request
// (Start, which sets up its source) and then lets the sound play on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/layer/gain_ramp.h"

class AudioSound;
class AudioEmitter;
class AudioBus;

// The script's request to start a voice, as the play built-ins fill it.
struct SoundPlayParams {
    int32_t kind = 0;  // 0 plain, 1 at a position, 2 on an emitter
    int32_t sound = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;  // exactly -1: the sound's stored start position
    double pitch = 1.0;
    uint32_t listener_mask = 1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloff_ref = 0.0f;
    float falloff_max = 0.0f;
    float falloff_factor = 1.0f;
    int32_t emitter = -1;
};
void SoundPlayParams_Init(SoundPlayParams* params);

struct SoundPlayRequest {
    int32_t kind = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloff_ref = 0.0f;
    float falloff_max = 1.0f;
    float falloff_factor = 1.0f;
    AudioSound* sound = nullptr;
    int32_t sound_id = -1;
    AudioEmitter* emitter = nullptr;
    int32_t emitter_index = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float start_offset = -1.0f;
    float pitch = 1.0f;
    uint32_t listener_mask = 1;

    void SetSound(int32_t sound_id, int32_t emitter_index, double priority, bool loop);
    void FromParams(const SoundPlayParams& params);
    void InitForQueue(int32_t sound_id, double priority, bool loop);
    // True when the request must be refused, after printing the one line that says why.
    bool Validate() const;
};

class AudioVoice {
public:
    AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Written by atomic exchange, read by a plain load.
    bool IsActive() const { return m_active.load(std::memory_order_relaxed) != 0; }
    bool SetActive(bool value)
    {
        m_active.exchange(value ? 1 : 0);
        return value;
    }

    // Takes the next voice handle and the request's settings, joins the request's emitter and
    // sets up the source (ApplyToSource).
    void Start(const SoundPlayRequest& request);
    void ApplyToSource(const SoundPlayRequest& request);

    // Effective values: the products of the voice's, its sound's, its emitter's and its
    // group's factors; the start offset (-1: the sound's start position); the bus.
    float GetGain() const;
    float GetPitch() const;
    float GetStartOffset() const;
    AudioBus* GetBus() const;
    uint32_t GetListenerMask() const { return listener_mask; }
    // The sound the voice's sound id names (none when gone).
    AudioSound* Sound() const;
    // The library source name of the voice (0 without one).
    int32_t SourceName() const;

    // Loop accessors; they act only on a loop-ready voice (active, not in a soft stop, with a
    // source) and getters give 0 otherwise.
    bool LoopReady() const;
    bool GetLoop() const;
    double GetLoopStart() const;
    double GetLoopEnd() const;
    double GetEffectiveLoopEnd() const;
    void SetLoop(bool loop);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);

    int32_t soft_stop = 0;  // 0 none; 1-3 while a soft stop runs
    bool streamed = false;
    bool stopped = false;
    int32_t source_index = -1;
    uint32_t handle = 0;
    uint32_t sound_id = 0;
    float priority = 1.0f;
    bool loop = false;
    GainRamp gain{1.0f};
    float start_offset = 0.0f;
    float pitch = 1.0f;
    uint32_t listener_mask = 1;
    AudioEmitter* emitter = nullptr;
    double loop_start = 0.0;
    double loop_end = 0.0;

private:
    std::atomic<uint8_t> m_active{0};
};
