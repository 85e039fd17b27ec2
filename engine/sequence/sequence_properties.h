// The property set-ups of the sequence area's script objects: each installs its class's table
// of accessor properties on a new object (sharing one prototype per class).
#pragma once

class CKeyFrameStore;
class Keyframe;
class CTrackKeyBase;
class CSequenceBaseTrack;
struct CSequence;

void Keyframe_InitProperties(Keyframe* keyframe);
// A store is a plain struct of class "SequenceKeyframeStore" with its own "keyframes" member,
// an accessor bound to the store.
void KeyframeStore_InitProperties(CKeyFrameStore* store);
// The keyframe-data table of the key's kind.
void TrackKey_InitProperties(CTrackKeyBase* key);
// The base, clip-mask or parameter table by the track's type.
void Track_InitProperties(CSequenceBaseTrack* track);
void Sequence_InitProperties(CSequence* sequence);
