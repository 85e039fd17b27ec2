// Timelines and their moments, and the dispatch hook that runs a moment.
#include "engine/object/timeline.h"

#include "engine/datafile/data_reader.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/script/dispatch.h"

namespace {

bool is_script(uintptr_t entry) { return (entry & 1u) != 0; }

void delete_entry(uintptr_t entry)
{
    if (entry == 0 || is_script(entry)) return;
    auto* e = reinterpret_cast<CEvent*>(entry);
    delete e->m_code;
    delete e;
}

} // namespace

bool CTimeLine::LoadFromChunk(DataReader& r)
{
    Clear();
    uint32_t n = r.u32_at(4);
    if (!r.seek(8) || !r.fits(n, 8)) return false;
    for (uint32_t k = 0; k < n && r.ok(); ++k) {
        int32_t step = r.i32();
        DataReader body = r.from(r.u32());
        auto* e = new CEvent(nullptr, -1);
        if (!Event_LoadFromChunk(e, body)) {
            delete e;
            return false;
        }
        m_steps.push_back(step);
        m_entries.push_back(reinterpret_cast<uintptr_t>(e));
    }
    return r.ok();
}

void CTimeLine::Clear()
{
    for (uintptr_t e : m_entries) delete_entry(e);
    m_steps.clear();
    m_entries.clear();
}

// Moments need no preparation: every entry is compiled code bound at load.
bool CTimeLine::Prepare() { return true; }

int32_t CTimeLine::FindMoment(int32_t step) const
{
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i] == step) return int32_t(i);
    return -1;
}

void CTimeLine::AddMomentEvent(int32_t step, CEvent* event)
{
    int32_t at = FirstMomentAtOrAfter(step);
    m_steps.insert(m_steps.begin() + at, step);
    m_entries.insert(m_entries.begin() + at, reinterpret_cast<uintptr_t>(event));
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script)
{
    int32_t last = LastMomentAtOrBefore(step);
    if (last >= 0 && m_steps[size_t(last)] == step) return;
    size_t at = size_t(last + 1);
    m_steps.insert(m_steps.begin() + at, step);
    m_entries.insert(m_entries.begin() + at, uintptr_t(script) * 2 + 1);
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script)
{
    int32_t i = FindMoment(step);
    if (i < 0) return;
    delete_entry(m_entries[size_t(i)]);
    m_entries[size_t(i)] = uintptr_t(script) * 2 + 1;
}

void CTimeLine::DeleteMoment(int32_t step)
{
    if (m_steps.empty()) return;
    int32_t i = FirstMomentAtOrAfter(step);
    if (i >= GetMomentCount()) i = GetMomentCount() - 1;
    if (m_steps[size_t(i)] != step) return;
    delete_entry(m_entries[size_t(i)]);
    m_steps.erase(m_steps.begin() + i);
    m_entries.erase(m_entries.begin() + i);
}

int32_t CTimeLine::GetMomentTime(int32_t i) const
{
    return i >= 0 && i < GetMomentCount() ? m_steps[size_t(i)] : 0;
}

uintptr_t CTimeLine::GetMomentEvent(int32_t i) const
{
    return i >= 0 && i < GetMomentCount() ? m_entries[size_t(i)] : 0;
}

int32_t CTimeLine::FirstMomentAtOrAfter(double x) const
{
    if (m_steps.empty() || x > double(m_steps.back())) return GetMomentCount();
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (double(m_steps[i]) >= x) return int32_t(i);
    return GetMomentCount();
}

int32_t CTimeLine::LastMomentAtOrBefore(double x) const
{
    if (m_steps.empty() || x < double(m_steps.front())) return -1;
    for (size_t i = m_steps.size(); i-- > 0;)
        if (double(m_steps[i]) <= x) return int32_t(i);
    return -1;
}

void TimeLine_InstallDispatchHook()
{
    EventDispatchHooks hooks{};
    hooks.room_is_persistent = [] { return Room_Current() != nullptr && Room_Current()->room_persistent(); };
    hooks.timeline_moment = [](int32_t timeline, int32_t moment, uintptr_t* entry, int32_t* step) {
        CTimeLine* t = TimeLine_AtIndex(timeline);
        if (t == nullptr || moment < 0 || moment >= t->GetMomentCount()) return false;
        *entry = t->GetMomentEvent(moment);
        *step = t->GetMomentTime(moment);
        return *entry != 0;
    };
    EventDispatch_SetHooks(hooks);
}
