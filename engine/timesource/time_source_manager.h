// The operations behind the time-source built-ins, by id. Refusals (unknown ids, built-in
// sources, sources with children) print a line on the debug console and change nothing; the
// getters then answer -1 ("none"). Runtime errors come only from a source's configuration.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/rvalue.h"

// A new inactive source under the parent; its id, or -1. args null: no argument array.
int32_t TimeSource_Create(int32_t parent, double period, int32_t units, const RValue& callback, const RValue* args,
                          int64_t repetitions, int32_t expiry);
// A new self-destructing source under the call_later root, active at once; its id or -1.
int32_t TimeSource_CallLater(double period, int32_t units, const RValue& callback, bool loop);
// Ends a call_later source (marked when its callback is running).
void TimeSource_CallCancel(int32_t id);
// Destroys a source without children (marked when its callback is running).
void TimeSource_Destroy(int32_t id);
// Destroys a source and its subtree; a root keeps its place but loses its children and its id.
void TimeSource_DestroyTree(int32_t id);
bool TimeSource_Exists(int32_t id);
// The children's ids in creation order; false for an unknown id.
bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids);
int32_t TimeSource_GetParent(int32_t id);
double TimeSource_GetPeriod(int32_t id);
int64_t TimeSource_GetRepsCompleted(int32_t id);
int64_t TimeSource_GetRepsRemaining(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id);
int32_t TimeSource_GetUnits(int32_t id);
int32_t TimeSource_GetState(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Reset(int32_t id);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue& callback, const RValue* args,
                            int64_t repetitions, int32_t expiry);

// 60 / x for x above 0, else +infinity (both ways round).
double Time_BpmToSeconds(double bpm);
double Time_SecondsToBpm(double seconds);
