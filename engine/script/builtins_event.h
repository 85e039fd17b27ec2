// Running object events by hand from scripts (inherited, by type, of another object, user
// events), queueing async events, and the calling instance's alarms.
#pragma once

#include <cstdint>

class CInstance;

// The direct forms compiled events call.
void Event_Inherited(CInstance* self, CInstance* other);
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void Event_User(CInstance* self, CInstance* other, int32_t n);
void Event_PerformObject(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype);

// The running event as dispatch keeps it: its type, subtype and the object defining it.
void Event_Running(int32_t* type, int32_t* subtype, int32_t* object_index);

// Self's alarm n (0..11); -1 outside the range or when self is not an instance.
int32_t Alarm_Get(CInstance* self, int32_t n);
// Ignored outside the range or when self is not an instance.
void Alarm_Set(CInstance* self, int32_t n, int32_t value);
