// The per-frame event passes of instances: begin, normal and end step, alarms, timelines,
// outside-room, boundary and view events, and the delivery of asynchronous results. Every
// stage takes the event step counter as its stamp and skips the instances made after it.
#pragma once

#include <cstdint>

class CInstance;

void Run_DeliverStepEvent(int32_t subtype);
// Under a new stamp, performs event (type, subtype) on every instance of every object on the
// event's list that a pass would not skip, with the instance as self and other; with accept,
// only on the instances it accepts (checked just before each one's turn).
void Run_PerformEventOnAll(int32_t type, int32_t subtype, bool (*accept)(CInstance* inst, void* user) = nullptr,
                           void* user = nullptr);
// Under a new stamp, calls visit on the same instances without performing anything.
void Run_VisitEventInstances(int32_t type, int32_t subtype, void (*visit)(CInstance* inst, void* user), void* user);
void Run_DeliverAlarms();
void Run_StepTimeLines();
void Run_DeliverOutsideEvents();
// Performs async event (7, subtype) on every instance whose object has it; only the
// delivered subtypes (60-64, 66-75, 80) get through. The async request list (engine/io)
// calls it for every result it delivers, with `async_load` set.
void Run_DeliverAsyncEvent(int32_t subtype);
// Hook of the sequences, which see every delivered async event first.
void Async_SetSequenceHook(void (*perform_room_event)(int32_t type, int32_t subtype));
using AsyncSequenceHook = void (*)(int32_t type, int32_t subtype);
AsyncSequenceHook Async_SequenceHook();
