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

// The timeline table (filled by the TMLN reader; tests add their own).
CTimeLine* TimeLine_AtIndex(int32_t index);
int32_t TimeLine_Add(CTimeLine* timeline);
void TimeLine_FreeAll();
bool TimeLine_Prepare();
// Installs the look-up dispatch uses to run a moment.
void TimeLine_InstallDispatchHook();
