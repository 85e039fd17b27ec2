// Timelines: moments ordered by step, each running an event or a script.
#pragma once

#include <cstdint>
#include <vector>

class CEvent;
class DataReader;

class CTimeLine {
public:
    ~CTimeLine() { Clear(); }

    // Reads a timeline record {name offset, moment count, (step, body offset) pairs}; the
    // reader starts at the record.
    bool LoadFromChunk(DataReader& record);
    void Clear();
    bool Prepare();
    int32_t FindMoment(int32_t step) const;
    void AddMomentScript(int32_t step, int32_t script);
    void SetMomentScript(int32_t step, int32_t script);
    void DeleteMoment(int32_t step);
    int32_t GetMomentCount() const { return int32_t(m_steps.size()); }
    int32_t GetMomentTime(int32_t i) const;
    // The entry: a CEvent pointer, or script index x 2 + 1; 0 out of range.
    uintptr_t GetMomentEvent(int32_t i) const;
    int32_t FirstMomentAtOrAfter(double position) const;
    int32_t LastMomentAtOrBefore(double position) const;
    // Adds an event moment (for timelines built in code).
    void AddMomentEvent(int32_t step, CEvent* event);

private:
    std::vector<int32_t> m_steps;
    std::vector<uintptr_t> m_entries;
};

// ---- the timeline table ----
// Slots may be empty; every slot has a name (empty slots "<undefined>" to the look-ups).
// The table owns its timelines. The TMLN reader fills it at load, the timeline built-ins
// add and delete at run time.
void TimeLine_Init();
// Makes the table n slots long: slots past n are deleted, new ones are empty.
void TimeLine_SetCount(int32_t n);
// Stores a timeline (owned; may be null) and its name at an existing slot, deleting what was
// there.
void TimeLine_Store(int32_t index, CTimeLine* timeline, const char* name);
CTimeLine* TimeLine_AtIndex(int32_t index);  // null when negative, past the count or empty
bool TimeLine_Exists(int32_t index);
const char* TimeLine_GetName(int32_t index);  // "<undefined>" for a missing timeline
// The first non-empty slot whose name equals name byte for byte, or -1.
int32_t TimeLine_FindByName(const char* name);
int32_t TimeLine_Count();         // slots, empty ones included
int32_t TimeLine_CountDefined();  // non-empty slots
void TimeLine_CollectIds(std::vector<int32_t>& out);
// A new empty timeline named "__newtimeline<count>" in a new last slot; its index.
int32_t TimeLine_Add();
// Appends a timeline made elsewhere (tests, code-built timelines) under the same kind of name.
int32_t TimeLine_Add(CTimeLine* timeline);
// Deletes the timeline; every later timeline and its name move down one slot and the last
// slot becomes empty (the count stays). False for a missing timeline.
bool TimeLine_Delete(int32_t index);
void TimeLine_FreeAll();
// Prepares every timeline with the error context on its moments.
bool TimeLine_Prepare();
// Installs the look-up dispatch uses to run a moment.
void TimeLine_InstallDispatchHook();
