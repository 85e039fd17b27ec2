// Sequence assets: one timeline's length, speed, loop mode, origin and volume, its top-level
// tracks, its broadcast-message and moment keyframes and the eight event members a script
// function can be bound to; and the table of sequence assets, indexed by sequence index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sequence/keyframe_store.h"
#include "engine/sequence/seq_int_map.h"

class CSequenceBaseTrack;
class CSequenceInstance;
class TrackEvalNode;
class CRoom;
struct CLayerSequenceElement;
namespace gfx {
struct Matrix;
}

// The event member names the event numbers of a sequence's event functions index (0 to 6).
extern const char* const k_SequenceEventNames[7];

struct CSequence final : public CSequenceBaseClass {
    CSequence();
    // Queues the two event stores and every top-level track.
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;

    const char* Name() const { return m_has_name ? m_name.c_str() : nullptr; }
    void SetName(const char* name);
    // The top-level tracks in list order.
    std::vector<CSequenceBaseTrack*> Tracks() const;
    // Links a track at the front of the top-level list, under the write barrier.
    void PushTrackFront(CSequenceBaseTrack* track);
    // Empties the top-level list (the tracks are left to the collector).
    void ClearTracks();

    int32_t m_index = 0;
    int32_t m_loopmode = 0;  // 0 play once, 1 loop, 2 ping-pong
    float m_playback_speed = 30.0f;
    int32_t m_playback_speed_type = 0;  // 0 frames a second, else frames a game step
    float m_length = 0.0f;
    float m_xorigin = 0.0f, m_yorigin = 0.0f;
    float m_volume = 1.0f;
    bool m_from_game_data = false;
    CKeyFrameStore* m_message_keyframes = nullptr;
    CKeyFrameStore* m_moment_keyframes = nullptr;
    CSequenceBaseTrack* m_first_track = nullptr;
    CSequenceBaseTrack* m_last_track = nullptr;
    SeqIntMap<int32_t> m_event_functions{8};  // event number -> compiled-function id

private:
    std::string m_name;
    bool m_has_name = false;
};

// The table of sequence assets. A sequence in the table is kept alive by the collector's
// global container; slots never used are empty, freed slots are reused lowest first.
struct SequenceManager {
    // A new empty sequence in the lowest empty slot (the table doubles when full, 0 becoming 1).
    static CSequence* CreateSequence();
    // Places a sequence made elsewhere as CreateSequence would; its index is the slot. False
    // when no slot is free.
    static bool Place(CSequence* sequence);
    // Empties the sequence's slot and hands it to the collector; none and unlisted ones are
    // ignored.
    static void DestroySequence(CSequence* sequence);
    // The slot's sequence; null outside the table or for an empty slot.
    static CSequence* GetSequence(int32_t index);
    // The sequence of the first slot whose name equals text exactly (byte comparison), or null.
    static CSequence* FindByName(const char* text);
    static bool Exists(const CSequence* sequence);
    static bool IsValidIndex(int32_t index);
    static int32_t Capacity();
    static int32_t Count();
    // Every sequence, then every instance, leaves its table and the collector's container.
    static void FreeAll();

    // ---- instances ----
    // A new instance in the first empty slot (the table doubles when full); null when none.
    static CSequenceInstance* CreateInstance();
    // The instance of a slot; null outside the table or for an empty slot.
    static CSequenceInstance* GetInstance(int32_t index);
    // Releases what the instance started and empties its slot; null is ignored.
    static void DestroyInstance(CSequenceInstance* instance);
    static int32_t InstanceCount();
    // The step's update of every sequence element of the room, then the events they crossed.
    static void UpdateAll(CRoom* room);
    // One update of an element's instance; the drawing passes drawing = true (never moves the head).
    static void UpdateInstance(CLayerSequenceElement* element, bool drawing);
    // Evaluates one level of tracks into the node chain held by slot, and everything below.
    static void EvaluateTracks(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                               TrackEvalNode** slot, QJObjectBase* parent_object, gfx::Matrix& world,
                               CSequenceBaseTrack* parent_track, CSequenceBaseTrack* first_track, float head,
                               float previous_head, float direction, bool force);
    // The instance's event function of (type, subtype) (create, destroy, step, clean up).
    static void PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
    // The room's playing instances' event function of (type, subtype) (step, async, broadcast).
    static void PerformRoomEvent(CRoom* room, int32_t type, int32_t subtype);
};

int32_t Sequence_FindByName(const char* text);        // the index, or -1
const char* Sequence_GetName(int32_t index);          // null for none or no name
void Sequence_CollectIds(std::vector<int32_t>* ids);  // occupied slots in ascending order

// Turns the function ids of every table sequence's event functions into method values in its
// event members, and the function names of its moment keys into their "event" members.
bool Sequence_BindEventFunctions();

// The object indices the sequence's instance tracks use (nested sequences included), each once,
// in tree order.
std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence);
