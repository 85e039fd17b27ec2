// The phases that end a collection, each a walk that stops when the step's budget is spent
// (false) and picks up where it stopped in the next step. Collector use only.
#pragma once

#include <cstdint>

struct GCBudget;

// Puts the walk at the start of the collection's range.
void GC_BeginWalk();
// Calls the dispose method of unreachable structs (sets GCInternals::dispose_called).
bool GC_DisposeWalk(int32_t G, GCBudget* budget);
// Detaches the weak references of unreachable objects.
bool GC_UnlinkWalk(int32_t G, GCBudget* budget);
void GC_BeginSweep(int32_t G);
bool GC_SweepWalk(int32_t G, GCBudget* budget);
// Shifts the remembered sets and decides on compaction (reserving the slots it walks).
void GC_BeginPromote(int32_t G);
bool GC_MergeWalk(GCBudget* budget);
bool GC_CompactWalk(int32_t G, GCBudget* budget);
// Clears the mark bitmap for the next collection.
bool GC_ClearBitmapWalk(GCBudget* budget);
void GC_RecordStatistics(int32_t G, int32_t frame);
