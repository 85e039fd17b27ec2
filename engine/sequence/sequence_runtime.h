// What the parts of the sequence runtime share: the instance table's shutdown, the pending
// event lists, the parameter evaluation, the kind evaluators and the services of the rooms,
// instances and sprites around them.
#pragma once

#include <cstdint>

#include "engine/gfx/matrix.h"

class CSequenceInstance;
class CSequenceBaseTrack;
class CTrackKeyBase;
class CSequenceParameterTrack;
class CKeyFrameStore;
class Keyframe;
class CRoom;
class CInstance;
class QJObjectBase;
class TrackEvalNode;
struct TrackEvalValues;
struct CSequence;
struct CLayerSequenceElement;
struct RValue;

// Every instance leaves the table and the collector's container.
void SequenceInstances_FreeAll();

// ---- events ----
void SequenceEvents_ResetPending();
void Sequence_CollectMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t element_id, double fps);
void Sequence_CollectMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t element_id, double fps);
// Keys of a sprite's sequence crossed between two heads, for the sprite-message list.
void Sequence_CollectEventKeys(CSequence* sprite_sequence, int32_t id, double fps, float speed_multiplier,
                               float direction, float previous_head, float head);
void SequenceEvents_Dispatch();
void SequenceEvents_RunMoments();
void SpriteEvents_Dispatch();
void SpriteEvents_Reset();
// The event_data map while a broadcast message is delivered; -1 otherwise.
int32_t SequenceEvents_EventDataMap();
// Calls a method member of an object with self as self and other; an exception thrown by it
// goes to the uncaught-exception path as an event's does.
void Sequence_CallMethodMember(QJObjectBase* holder, const char* member, QJObjectBase* self);

// ---- parameters ----
void Sequence_EvaluateParameters(CSequenceBaseTrack* track, float head, float length, TrackEvalValues& values,
                                 uint64_t passed);
// The area under channel row of a real track between two head positions; false without points.
bool ParameterTrack_IntegrateRow(CSequenceParameterTrack* track, int32_t row, float from, float to, float length,
                                 float* out);

// ---- kind evaluators ----
void Sequence_EvaluateGraphicTrack(TrackEvalNode* node, CSequenceInstance* instance, CSequenceBaseTrack* track,
                                   float direction, float previous_head, float head, float length, bool reevaluated);
void Sequence_EvaluateSequenceTrack(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                    TrackEvalNode* node, gfx::Matrix& world, CSequenceBaseTrack* track, float head,
                                    float previous_head, float direction, int32_t phase, bool reevaluated);
void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance, TrackEvalValues& values,
                                 const gfx::Matrix& world, CSequenceBaseTrack* track, float head, float previous_head,
                                 float direction);
void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                    TrackEvalValues& values, const gfx::Matrix& world, CSequenceBaseTrack* track,
                                    float head);
void Sequence_EvaluateTextTrack(TrackEvalValues& values, CSequenceBaseTrack* track, float head, float length);
void Sequence_EvaluateParticleTrack(CSequenceInstance* instance, const gfx::Matrix& world, CSequenceBaseTrack* track,
                                    float head, float length);

// The key of a keyframe's first occupied channel slot, when it is of the kind.
CTrackKeyBase* Keyframe_DataOf(const Keyframe* keyframe, int32_t kind);

// ---- the world around ----
// The sequence-element of an id in a room, null when none or another kind.
CLayerSequenceElement* Sequence_ElementOf(CRoom* room, int32_t element_id);
CRoom* Sequence_CurrentRoom();
CInstance* Sequence_FindInstance(int32_t id);
