// Sequence instances: one playing copy of a sequence asset on a sequence layer element, with
// its play head, direction, speed, pause and finish state and the per-key state of the tracks
// that start things (driven instances, sound emitters, particle systems). Also the table of
// instances, the loop modes, and the process-wide stack of sequence objects under evaluation
// whose snapshots name one key of an instance's tree.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sequence/keyframe_store.h"
#include "engine/sequence/seq_int_map.h"

struct CSequence;
class CSequenceBaseTrack;
class TrackEvalNode;
class CRoom;
struct CLayerSequenceElement;

// The state of one instance-track key of an instance.
struct TrackInstanceEntry {
    CTrackKeyBase* key = nullptr;
    int32_t objectIndex = -1;  // -1: the key's own object; else an override's
    int32_t instanceId = -1;   // the driven instance, -1 none (or released)
    bool owned = false;        // made by the sequence, destroyed with it
};

// The state of one audio key of an instance: the sound playing on its own emitter.
struct AudioSoundEntry {
    int32_t sound = -1;
    int32_t playDirection = 1;
    int32_t emitter = -1;
};

// Instance flags a sequence sets on the instances it drives.
constexpr uint32_t k_SeqInstCreatedBySequence = 0x10000;
constexpr uint32_t k_SeqInstControlled = 0x20000;
constexpr uint32_t k_SeqInstDriven = 0x800000;

class CSequenceInstance final : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    // Stops every sound and frees every emitter still held (the collector's release).
    void PreFree() override;

    void Pause();
    void Play();

    // Instance tracks: the set-up and override walk from a first track, the release from
    // sequence control (instances stay) and the final release (owned ones destroyed).
    void UpdateInstanceTracks(CSequenceBaseTrack* first, int32_t filter, int32_t replacement, int32_t layer_id);
    void SetTrackInstancesControlled(bool controlled);
    void ReleaseTrackInstances();
    // Audio tracks: one emitter for every audio key of the tree below first.
    void CreateAudioEmitters(CSequenceBaseTrack* first);

    CSequence* Sequence() const;

    int32_t index = -1;
    TrackEvalNode* activeTracks = nullptr;
    int32_t sequence = -1;
    float headPosition = 0.0f;
    float previousHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    float volume = 1.0f;
    bool paused = false;
    bool finished = false;
    bool started = false;
    bool wrapped = false;
    int32_t cachedElementID = -1;
    TrackPathMap<AudioSoundEntry> audioSounds;
    TrackPathMap<TrackInstanceEntry> trackInstances;
    SeqIntMap<int32_t> trackParticleSystems{8};
    SeqIntMap<CTrackKeyBase*> trackParticleKeys{8};
};

// ---- the stack of sequence objects under evaluation ----
void SeqEvalStack_Push(const void* object);
void SeqEvalStack_Pop();
TrackPath SeqEvalStack_Snapshot();
int32_t SeqEvalStack_Depth();
// Empties the stack (the start of every update: a walk left by an exception leaves nothing).
void SeqEvalStack_Reset();
// Pushes for the life of the scope, so that an exception leaving a walk pops it too.
class SeqEvalScope {
public:
    explicit SeqEvalScope(const void* object) { SeqEvalStack_Push(object); }
    ~SeqEvalScope() { SeqEvalStack_Pop(); }
    SeqEvalScope(const SeqEvalScope&) = delete;
    SeqEvalScope& operator=(const SeqEvalScope&) = delete;
};

// The loop mode of a sequence applied to a head (the caller clears both flags first).
void Sequence_ApplyLoopMode(const CSequence* sequence, float& head, float& direction, bool& endReached,
                            bool& wrapped);
// The loop mode applied to a position alone (nested and sprite sequences); reflected reports
// the bounce count's parity for ping-pong (-1 odd, +1 even, 0 not reflected).
float Sequence_LoopPosition(const CSequence* sequence, float head, int32_t* reflected = nullptr);

// The frames a second of the game speed; the measured frames of the last second.
double Sequence_GameFps();
double Sequence_MeasuredFps();
void Sequence_SetMeasuredFpsSource(double (*source)());
double (*Sequence_MeasuredFpsSource())();

// Builds the instance's script properties (class "SequenceInstance").
void SequenceInstance_InitProperties(CSequenceInstance* instance);
