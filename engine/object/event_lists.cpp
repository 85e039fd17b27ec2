// The per-event object lists the frame's passes walk, and the set of object pairs that are
// connected by a collision event.
#include <algorithm>
#include <chrono>

#include "engine/core/console.h"
#include "engine/object/object_def.h"

namespace {

constexpr int32_t k_subtypes = 256;

struct EventLists {
    std::vector<int32_t> lists[k_EventTypeCount][k_subtypes];
    bool built[k_EventTypeCount][k_subtypes] = {};
};
EventLists* g_lists = nullptr;
std::vector<uint64_t> g_pairs;
uint64_t g_feature_mask = ~uint64_t(0);

// The lists that are built: (type, highest subtype). The three key events list every key code
// 0..255, so keys above 128 (the left and right Shift, Control and Alt, the punctuation keys)
// raise their events too.
struct BuiltRange {
    EventType type;
    int32_t last;
};
constexpr BuiltRange k_built[] = {
    {EventType::Create, 0},      {EventType::Destroy, 0},  {EventType::Alarm, 12},
    {EventType::Step, 16},       {EventType::Keyboard, 255}, {EventType::Mouse, 128},
    {EventType::Other, 128},     {EventType::Draw, 77},    {EventType::KeyPress, 255},
    {EventType::KeyRelease, 255}, {EventType::Gesture, 128}, {EventType::PreCreate, 0},
};

std::vector<ObjectDef*> by_index()
{
    std::vector<ObjectDef*> all;
    for (int32_t i = 0; i < Object_Count(); ++i)
        if (ObjectDef* d = ObjectDef_Find(i)) all.push_back(d);
    return all;
}

} // namespace

void Object_SetFeatureMask(uint64_t mask) { g_feature_mask = mask; }

void EventLists_Build()
{
    EventLists_Free();
    g_lists = new EventLists();
    const std::vector<ObjectDef*> all = by_index();
    for (const BuiltRange& r : k_built) {
        int32_t t = int32_t(r.type);
        for (int32_t s = 0; s <= r.last; ++s) {
            g_lists->built[t][s] = true;
            for (ObjectDef* d : all) {
                CEvent* e = d->GetEvent(t, s);
                if (e != nullptr && (e->m_code != nullptr || r.type == EventType::Alarm)) g_lists->lists[t][s].push_back(d->m_index);
            }
        }
    }
    CreateColPairs();
}

void EventLists_Free()
{
    delete g_lists;
    g_lists = nullptr;
    g_pairs.clear();
}

const std::vector<int32_t>* EventList_Get(int32_t type, int32_t subtype)
{
    if (g_lists == nullptr || type < 0 || type >= k_EventTypeCount || subtype < 0 || subtype >= k_subtypes) return nullptr;
    return g_lists->built[type][subtype] ? &g_lists->lists[type][subtype] : nullptr;
}

const std::vector<uint64_t>& CollisionPairs() { return g_pairs; }

void CreateColPairs()
{
    auto start = std::chrono::steady_clock::now();
    const std::vector<ObjectDef*> all = by_index();
    bool with_pairs = ((g_feature_mask >> 57) & 1) != 0;
    for (ObjectDef* d : all)
        if (d->Managed() || d->m_uses_physics) with_pairs = true;

    g_pairs.clear();
    int32_t colliding_objects = 0;
    for (ObjectDef* d : all) {
        bool any = false;
        for (const auto& [key, event] : d->m_events) {
            if (int32_t(uint64_t(key) >> 32) != int32_t(EventType::Collision)) continue;
            int32_t x = int32_t(uint32_t(key));
            any = true;
            d->m_flags |= k_ObjCollides;
            if (ObjectDef* other = ObjectDef_Find(x)) other->m_flags |= k_ObjCollides;
            if (!with_pairs) continue;
            uint64_t pair = (uint64_t(uint32_t(std::max(d->m_index, x))) << 32) | uint32_t(std::min(d->m_index, x));
            if (std::find(g_pairs.begin(), g_pairs.end(), pair) == g_pairs.end()) g_pairs.push_back(pair);
        }
        if (any && with_pairs) ++colliding_objects;
    }
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    DebugConsole().Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                          "resizes %d final size %d\n",
                          double(micros) / 1e6, (long long)micros, Object_Count(), colliding_objects, 0, 0,
                          int32_t(g_pairs.size()));
}
