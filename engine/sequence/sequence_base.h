// CSequenceBaseClass: the common base of every script-visible object of the sequence area
// (curves, channels and points now; sequences, tracks, keyframes and evaluation nodes later),
// with the change stamps that let caches notice edits, and the conventions their accessor
// properties share.
//
// Change stamps. One process-wide counter, 1 at start, moves forward by one each time a
// sequence object is constructed and each time MarkDirty runs; nothing else moves it. An
// object's change stamp is the counter value of its last change (for a container, the newest
// among what it depends on); its update stamp is the counter value when Update last ran. The
// counter and the stamps are 64-bit, so they do not wrap in any run.
//
// Freeing. The collector's sweep runs PreFree on the main thread (the only place that may
// touch shared tables such as the curve table), then FreeDeferred on its freeing thread (own
// memory only); without the thread, Free does both on the main thread.
#pragma once

#include <cstdint>

#include "engine/core/native_property.h"
#include "engine/core/qj_object.h"

// Object kinds of the sequence area's objects, as the kind word of QJObjectBase holds them.
enum class SequenceObjectKind : int32_t {
    Sequence = 8,
    SequenceInstance = 9,
    Track = 10,
    AnimCurve = 11,
    CurveChannel = 12,
    CurvePoint = 13,
    KeyframeStore = 14,
    Keyframe = 15,
    TrackKey = 16,
    EvalNode = 18,
};

// The process-wide change counter.
int64_t SequenceChangeCounter();
// Takes a new stamp: answers the counter and moves it on by one.
int64_t SequenceChangeCounter_Take();
// Moves the counter to a value (tests; the counter only ever moves forward in a run).
void SequenceChangeCounter_Set(int64_t value);

class CSequenceBaseClass : public QJObjectBase {
public:
    // Enters the object table (collector generation and epoch recorded) and takes a stamp for
    // both change and update stamp. The concrete class then sets its kind and properties.
    CSequenceBaseClass();
    ~CSequenceBaseClass() override;

    // PreFree, the members, then the object itself.
    void Free(int flag) override;
    // The members (strings and arrays handed to the collector's lists), then the object.
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    // Brings derived data up to date; containers replace it. Runs through IsChangedSince.
    virtual void Update();
    // Runs Update when the counter moved since the last run, then answers whether the
    // object's change stamp is newer than stamp.
    bool IsChangedSince(int64_t stamp);
    // The object changed: change stamp := counter, counter + 1.
    void MarkDirty();

    bool IsKind(SequenceObjectKind kind) const { return m_kind == static_cast<int32_t>(kind); }

    int64_t m_change_stamp;
    int64_t m_update_stamp;
};

// The sequence object of a kind behind a value, or null.
CSequenceBaseClass* SequenceObject_Of(const RValue* value, SequenceObjectKind kind);

