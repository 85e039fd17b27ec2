// Time sources: script timers in a tree under three roots that the frame loop feeds with time.
// A configurable source counts its own elapsed time, in microseconds or in frame updates, and
// when its period has passed calls its callback (a method or function) with its stored
// arguments, a given number of times or for ever. call_later makes self-destructing sources
// under a root of their own that scripts cannot name.
//
// Sources are plain engine objects owned by their parent (none is a script object); the
// collector keeps their callbacks and argument copies alive through the global container.
// Every source runs on the main thread. A source whose callback is running is never deleted
// by a destroy or cancel: it is marked, and the tree walk deletes it once the callback has
// returned. Children are kept in creation order, which is ascending id order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/rvalue.h"
#include "engine/script/knl/knl_constants.h"

class QJObjectBase;
struct RefArray;

enum class TimeSourceKind : int32_t { Stateless = 0, Stateful = 1, Configurable = 2, SelfDestructing = 3 };
enum class TimeSourceState : int32_t {
    Inactive = knl::time_source_state_initial,
    Active = knl::time_source_state_active,
    Paused = knl::time_source_state_paused,
    Stopped = knl::time_source_state_stopped,
};
enum class TimeSourceUnits : int32_t { Seconds = knl::time_source_units_seconds, Frames = knl::time_source_units_frames };
enum class TimeSourceExpiry : int32_t { Nearest = knl::time_source_expire_nearest, After = knl::time_source_expire_after };

class CConfigurableTimeSource;

class CTimeSource {
public:
    CTimeSource(int32_t id, TimeSourceKind kind);
    // Deletes every child.
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A root given itself deletes all its children; otherwise the source is deleted when it is
    // a child of this one.
    virtual void RemoveChild(CTimeSource* source);
    // Roots are their own parent.
    virtual CTimeSource* GetParent() { return this; }
    // Roots gather the time handed to them until the next tick of the tree.
    virtual void Tick(int64_t delta) { m_pending += delta; }
    // The first source of this subtree (this one included) whose callback is running.
    virtual CTimeSource* FindRunning();
    virtual void MarkForDestruction(bool recursive);

    // Hands the gathered time to every child (each Tick) and forgets it.
    void TickChildren();
    // Fires every due child, then walks its subtree, depth first; deletes marked children.
    // Children made or removed during the walk are left for the next tick.
    void TickTree();
    // Deletes a child (found by identity); nothing when it is not one.
    void DestroyChild(CTimeSource* source);
    // The child with that id, or null.
    CTimeSource* ChildById(int32_t id) const;
    // The source of this subtree with that id, or null.
    CTimeSource* FindById(int32_t id);

    // A new inactive configurable child (Configure may raise: nothing is added then).
    CConfigurableTimeSource* CreateConfigurable(double period, int32_t units, const RValue& callback,
                                                const RValue* args, int64_t repetitions, int32_t expiry);
    // A new self-destructing child that is active at once: fires once, or for ever with loop.
    CConfigurableTimeSource* CreateSelfDestructing(double period, int32_t units, const RValue& callback, bool loop);

    bool IsConfigurable() const { return m_kind == TimeSourceKind::Configurable || m_kind == TimeSourceKind::SelfDestructing; }

    int64_t m_pending = 0;
    std::vector<CTimeSource*> m_children;
    TimeSourceKind m_kind;
    int32_t m_id;
};

class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(int32_t id, TimeSourceKind kind);
    // Active, and every descendant Active.
    virtual void Start();
    // Active becomes Paused (Paused becomes Active), here and in every descendant.
    void Pause();
    void Resume();
    void SetStateRecursive(TimeSourceState state);

    TimeSourceState m_state = TimeSourceState::Inactive;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // A source with the defaults (period 1, seconds, no repetitions, expiry After, inactive).
    CConfigurableTimeSource(CTimeSource* parent, TimeSourceKind kind);
    ~CConfigurableTimeSource() override;

    void RemoveChild(CTimeSource* source) override { DestroyChild(source); }
    CTimeSource* GetParent() override { return m_parent; }
    // Counts the delta (seconds) or one frame while active, then ticks every child.
    void Tick(int64_t delta) override;
    CTimeSource* FindRunning() override;
    void MarkForDestruction(bool recursive) override;
    // Restarts the count after the last repetition, then Active with every descendant.
    void Start() override;
    // Not inactive and repetitions left: Stopped with elapsed 0, here and in every descendant.
    void Stop();
    // Inactive (every descendant too), with the repetitions, elapsed and completed count reset.
    void Reset();

    // Checks and stores a configuration; runtime errors for bad units, callbacks, argument
    // arrays, repetitions and expiry types, console warnings for clipped periods. The source
    // and its descendants become inactive with the count reset. args null: no arguments.
    void Configure(double period, int32_t units, const RValue& callback, const RValue* args, int64_t repetitions,
                   int32_t expiry);
    // One firing: counts it, carries the elapsed time into the next cycle (or stops, or marks
    // a self-destructing source), then calls the callback with the global object as self.
    void Fire();
    // Whether this tick is the one to fire in (elapsed reached the period, or for Nearest
    // seconds sources the due moment is nearer to this tick than to the next).
    bool IsDue() const;

    // The period and the time left in the source's units (seconds as fractions).
    double PeriodInUnits() const;
    double TimeRemainingInUnits() const;

    int64_t m_elapsed = 0;  // microseconds or frames; negative after an early firing
    int64_t m_period = 1;   // same unit, at least 1
    bool m_marked = false;
    CTimeSource* m_parent;
    QJObjectBase* m_callback_keeper = nullptr;
    RValue m_callback;
    RefArray* m_args = nullptr;  // a private copy, kept alive in the global container
    int32_t m_units = int32_t(TimeSourceUnits::Seconds);
    int64_t m_repetitions = 0;  // -1 for ever
    int64_t m_remaining = 0;
    int64_t m_completed = 0;
    int32_t m_expiry = int32_t(TimeSourceExpiry::After);
    bool m_running = false;
    int64_t m_last_delta = 0;  // the delta of the last Tick (the Nearest test reads it)

private:
    void ReleaseCallback();
    void ReleaseArgs();
};

// ---- the roots, the id map and the ticks ----

constexpr int32_t k_TimeSourceRealTimeRoot = 0;
constexpr int32_t k_TimeSourceFrameTimeRoot = 1;
constexpr int32_t k_TimeSourceCallLaterRoot = 2;

CTimeSource& TimeSource_RealTimeRoot();
CStatefulTimeSource& TimeSource_FrameTimeRoot();
CTimeSource& TimeSource_CallLaterRoot();
// The source with that id in the map (not the call_later root or its sources), or null.
CTimeSource* TimeSourceMap_Find(int32_t id);
void TimeSourceMap_Register(CTimeSource* source);
// Erases the ids of a source's subtree (children first), then its own.
void TimeSourceMap_UnregisterTree(int32_t id);

// The real time between main-loop iterations, for the real-time and call_later roots.
void TimeSources_FeedRealTime(int64_t elapsed_micros);
// The update's time-source stage: the three roots hand their time down (the frame root gets
// the frame delta), then every tree is walked: real time, call_later, frames. A script error
// from a callback ends nothing in the walk: the walk finishes (every running flag cleared) and
// the first error is then thrown on, as an event's would be.
void Run_TickTimeSources(int64_t frame_delta_micros);
// Deletes every source, puts the roots and the map back as at start-up (next id 3).
void TimeSources_Reset();
// User sources: call_later sources plus the script-made sources in the map.
int32_t TimeSources_Count();
