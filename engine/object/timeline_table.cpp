// The table of timelines and their names: slots that may be empty, run-time additions and
// deletions that shift the later slots down.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/errors_display.h"
#include "engine/object/timeline.h"

namespace {

struct Slot {
    CTimeLine* timeline = nullptr;
    std::string name;
};
std::vector<Slot> g_slots;

void clear_slot(Slot& s) {
    delete s.timeline;
    s.timeline = nullptr;
    s.name.clear();
}

int32_t append(CTimeLine* timeline) {
    char name[32];
    std::snprintf(name, sizeof name, "__newtimeline%d", int(g_slots.size()));
    g_slots.push_back(Slot{timeline, name});
    return int32_t(g_slots.size()) - 1;
}

}  // namespace

void TimeLine_Init() { TimeLine_FreeAll(); }

void TimeLine_SetCount(int32_t n) {
    if (n < 0) n = 0;
    for (size_t i = size_t(n); i < g_slots.size(); ++i) clear_slot(g_slots[i]);
    g_slots.resize(size_t(n));
}

void TimeLine_Store(int32_t index, CTimeLine* timeline, const char* name) {
    if (index < 0 || size_t(index) >= g_slots.size()) {
        delete timeline;
        return;
    }
    Slot& s = g_slots[size_t(index)];
    clear_slot(s);
    s.timeline = timeline;
    s.name = name != nullptr ? name : "";
}

CTimeLine* TimeLine_AtIndex(int32_t index) {
    return index >= 0 && size_t(index) < g_slots.size() ? g_slots[size_t(index)].timeline : nullptr;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_AtIndex(index) != nullptr; }

const char* TimeLine_GetName(int32_t index) {
    return TimeLine_Exists(index) ? g_slots[size_t(index)].name.c_str() : "<undefined>";
}

int32_t TimeLine_FindByName(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i].timeline != nullptr && g_slots[i].name == name) return int32_t(i);
    return -1;
}

int32_t TimeLine_Count() { return int32_t(g_slots.size()); }

int32_t TimeLine_CountDefined() {
    int32_t n = 0;
    for (const Slot& s : g_slots) n += s.timeline != nullptr;
    return n;
}

void TimeLine_CollectIds(std::vector<int32_t>& out) {
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i].timeline != nullptr) out.push_back(int32_t(i));
}

int32_t TimeLine_Add() { return append(new CTimeLine()); }

int32_t TimeLine_Add(CTimeLine* timeline) { return append(timeline); }

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    clear_slot(g_slots[size_t(index)]);
    for (size_t i = size_t(index); i + 1 < g_slots.size(); ++i) {
        g_slots[i].timeline = g_slots[i + 1].timeline;
        g_slots[i].name = std::move(g_slots[i + 1].name);
    }
    g_slots.back().timeline = nullptr;
    g_slots.back().name.clear();
    return true;
}

void TimeLine_FreeAll() {
    for (Slot& s : g_slots) clear_slot(s);
    g_slots.clear();
}

bool TimeLine_Prepare() {
    ErrorContext& context = Error_Context();
    for (size_t i = 0; i < g_slots.size(); ++i) {
        CTimeLine* t = g_slots[i].timeline;
        if (t == nullptr) continue;
        context.object = int32_t(i);
        context.kind = k_ErrorContextTimeline;
        for (int32_t m = 0; m < t->GetMomentCount(); ++m) {
            context.subtype = t->GetMomentTime(m);
            t->Prepare();
        }
    }
    return true;
}
