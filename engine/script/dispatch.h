// Event dispatch: the one door through which the engine runs an object's event for an
// instance, with the nesting limit, the error context kept current and the gate that holds
// events back while a room change is pending; its variants for every instance of the room,
// for the top level (script exceptions handled as uncaught), for async delivery, and for one
// timeline moment.
#pragma once

#include <cstdint>

class CInstance;
class QJObjectBase;

// The one value through which any code asks for a room change; acted on at the end of a tick.
extern int32_t PendingRoom;
constexpr int32_t k_PendingRoomNone = -1;
constexpr int32_t k_PendingRoomEndGame = -100;
constexpr int32_t k_PendingRoomRestart = -200;
constexpr int32_t k_PendingRoomLoadGame = -300;
constexpr int32_t k_PendingRoomEndNow = -400;

// Event types the gates name.
constexpr int32_t k_EventCreate = 0;
constexpr int32_t k_EventDestroy = 1;
constexpr int32_t k_EventAlarm = 2;
constexpr int32_t k_EventStep = 3;
constexpr int32_t k_EventOther = 7;
constexpr int32_t k_EventCleanUp = 12;
constexpr int32_t k_EventPreCreate = 14;

// The deepest nesting of events in progress; the next one is refused.
constexpr int32_t k_EventNestingLimit = 32;
int32_t Event_NestingDepth();

// Runs event (type, subtype) of the object with that index for self (normally self's own
// object; event_inherited passes a parent).
void PerformEvent(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype);
// PerformEvent with self's own object, any script exception handed to the uncaught handler;
// nothing for a null self.
void TryPerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// TryPerformEvent(self, self, type, subtype) for an instance (never a struct) whose own
// object's event the caller has found already: a pass over an object's instances looks the
// event up once for all of them.
class CEvent;
void TryPerformFoundEvent(CInstance* self, const CEvent* event, int32_t type, int32_t subtype);
// TryPerformFoundEvent for the instances of one object in turn, the event found once: what
// does not depend on the instance (whether the event is a compiled body to call straight) is
// worked out when the run is made, and Perform does the rest.
class FoundEventRun {
public:
    FoundEventRun(const CEvent* event, int32_t type, int32_t subtype);
    // TryPerformFoundEvent(self, event, type, subtype).
    void Perform(CInstance* self) const;

    // What every Perform of a pass sets up and takes down around its instance (one level of
    // nesting and the event's error context), set up once for instances run in turn, with
    // nothing run between them. While one is open, only PerformInScope runs the event.
    class Scope {
    public:
        explicit Scope(const FoundEventRun& run);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class FoundEventRun;
        // Puts the level and context of the code around the pass back, and takes them again.
        void leave();
        void enter();
        const FoundEventRun& m_run;
        bool m_too_deep;
        int32_t m_kind, m_object, m_subtype;
    };
    // Perform(self) inside an open scope of this run: the same gates, the same run, the same
    // handling of an uncaught exception (with the surrounding level and context, as Perform
    // hands it on).
    void PerformInScope(CInstance* self, Scope& scope) const;
    // PerformInScope with its usual case written in the caller (dispatch_inline.h), for a walk
    // that runs it for every instance of an object: the same gates and the same run.
    inline void PerformInScopeInline(CInstance* self, Scope& scope) const;

private:
    // The handler of PerformInScope for the exception in flight (called inside a catch): a
    // script exception is the uncaught handler's, with the level and context around the scope;
    // any other goes on.
    static void CatchInScope(Scope& scope);
    const CEvent* m_event;
    int32_t m_type, m_subtype;
    void (*m_body)(CInstance* self, CInstance* other);  // the compiled body, or null
};
// The event for every active instance of the current room, in list order, as self and
// other; nothing while a room change is pending. Instances are taken before the events run,
// so an event may destroy its own instance or others (those are skipped once flagged).
void PerformEventAll(int32_t type, int32_t subtype);
// Look-up, nesting guard, context and run, without the instance and room gates (async).
void PerformEventUnfiltered(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                            int32_t subtype);
// Runs one moment of a timeline for an instance.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// What dispatch asks of the room and timeline subsystems; unset members answer "not
// persistent" and "no such timeline".
struct EventDispatchHooks {
    bool (*room_is_persistent)();
    // The entry and time step of a timeline's moment; false when the timeline does not exist
    // or the moment has no entry. An entry is a CEvent pointer, or 2 x script index + 1.
    bool (*timeline_moment)(int32_t timeline, int32_t moment, uintptr_t* entry, int32_t* step);
};
void EventDispatch_SetHooks(const EventDispatchHooks& hooks);
const EventDispatchHooks& EventDispatch_Hooks();
// Forgets the nesting depth and the pending room (a new pass of the restart loop, tests).
void EventDispatch_Reset();
