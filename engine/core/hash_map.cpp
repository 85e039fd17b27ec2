// The member map and the pointer set: Robin Hood open addressing over power-of-two tables.
#include "engine/core/hash_map.h"

#include <atomic>
#include <cstring>

#include "engine/core/memory_manager.h"

namespace {
// The last number a map's holding was given: maps are made on more than one thread (the
// collector's and the jobs' too), so it is taken atomically.
std::atomic<uint64_t> g_holdings{0};

template <typename Entry>
Entry* new_entries(int32_t capacity) {
    return static_cast<Entry*>(KNL_ALLOC(static_cast<uint64_t>(capacity) * sizeof(Entry), true));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CHashMap

CHashMap* CHashMap::Create() {
    auto* map = static_cast<CHashMap*>(KNL_ALLOC(sizeof(CHashMap), true));
    map->m_capacity = 8;
    map->m_used = 0;
    map->m_mask = 7;
    map->m_threshold = static_cast<int32_t>(8 * 0.6);
    map->m_entries = new_entries<Entry>(8);
    map->m_holding = NewHolding();
    return map;
}

uint64_t CHashMap::NewHolding() { return g_holdings.fetch_add(1, std::memory_order_relaxed) + 1; }

void CHashMap::Destroy(CHashMap* map) {
    if (map == nullptr) return;
    KNL_FREE(map->m_entries);
    KNL_FREE(map);
}

namespace {
// Places cur in the map's table by Robin Hood displacement (the table has room). With
// find_same, an entry of the same key met on the way takes cur's cell instead and the answer
// is false: nothing was added. Entries moved out of a smaller table are distinct, so they are
// placed without that search.
template <bool find_same>
bool place_entry(CHashMap& map, CHashMap::Entry cur) {
    int32_t i = cur.hash & map.m_mask;
    for (int32_t d = 0;; ++d) {
        CHashMap::Entry& e = map.m_entries[i];
        if (e.hash == 0) {
            e = cur;
            return true;
        }
        if constexpr (find_same) {
            if (e.hash == cur.hash && e.key == cur.key) {
                e.value = cur.value;
                return false;
            }
        }
        int32_t dist = map.DistanceFromHome(i);
        if (dist < d) {
            CHashMap::Entry displaced = e;
            e = cur;
            cur = displaced;
            d = dist;
        }
        i = (i + 1) & map.m_mask;
    }
}

// Doubles the table when used > threshold, moving the entries in table order.
void grow_when_full(CHashMap& map) {
    if (map.m_used <= map.m_threshold) return;
    CHashMap::Entry* old = map.m_entries;
    int32_t old_capacity = map.m_capacity;
    map.m_capacity *= 2;
    map.m_mask = map.m_capacity - 1;
    map.m_entries = new_entries<CHashMap::Entry>(map.m_capacity);
    map.m_used = 0;
    map.m_threshold = static_cast<int32_t>(map.m_capacity * 0.6);
    for (int32_t k = 0; k < old_capacity; ++k) {
        if (old[k].hash == 0) continue;
        ++map.m_used;
        place_entry<false>(map, old[k]);
    }
    KNL_FREE(old);
}
}  // namespace

void CHashMap::InsertAbsent(int32_t id, RValue* cell) {
    grow_when_full(*this);
    ++m_used;
    place_entry<false>(*this, Entry{cell, id, HashOf(id)});
    m_holding = NewHolding();
}

void CHashMap::InsertValue(int32_t id, RValue* cell) {
    grow_when_full(*this);
    ++m_used;
    if (!place_entry<true>(*this, Entry{cell, id, HashOf(id)})) --m_used;
    m_holding = NewHolding();
}

bool CHashMap::Remove(int32_t id, RValue** cell) {
    int32_t at = FindPosition(id);
    if (at < 0) return false;
    *cell = m_entries[at].value;
    // Backward shift: each following entry away from its home moves back one place.
    for (int32_t next = (at + 1) & m_mask; m_entries[next].hash != 0 && DistanceFromHome(next) > 0;
         next = (next + 1) & m_mask) {
        m_entries[at] = m_entries[next];
        at = next;
    }
    m_entries[at] = Entry{nullptr, 0, 0};
    --m_used;
    m_holding = NewHolding();
    return true;
}

// ---------------------------------------------------------------------------------------------
// PointerSet

void PointerSet::Init(int32_t capacity, ReplaceCallback replace) {
    m_capacity = capacity;
    m_mask = capacity - 1;
    m_used = 0;
    m_threshold = static_cast<int32_t>(capacity * 0.6);
    m_entries = new_entries<Entry>(capacity);
    m_replace = replace;
}

void PointerSet::Free() {
    KNL_FREE(m_entries);
    m_entries = nullptr;
    m_capacity = m_used = m_threshold = 0;
    m_mask = -1;
}

namespace {
int32_t set_distance(const PointerSet& s, int32_t position) {
    return (s.m_capacity + position - (s.m_entries[position].hash & s.m_mask)) & s.m_mask;
}

// Places an entry without growth checks (the table has room).
void place(PointerSet& s, PointerSet::Entry cur) {
    int32_t i = cur.hash & s.m_mask;
    for (int32_t d = 0;; ++d) {
        PointerSet::Entry& e = s.m_entries[i];
        if (e.hash == 0) {
            e = cur;
            ++s.m_used;
            return;
        }
        if (e.hash == cur.hash && e.key == cur.key) {
            if (s.m_replace != nullptr) s.m_replace(&e);
            e = cur;
            return;
        }
        int32_t dist = set_distance(s, i);
        if (dist < d) {
            PointerSet::Entry displaced = e;
            e = cur;
            cur = displaced;
            d = dist;
        }
        i = (i + 1) & s.m_mask;
    }
}

void rehash(PointerSet& s, int32_t capacity, bool call_replace) {
    PointerSet::Entry* old = s.m_entries;
    int32_t old_capacity = s.m_capacity;
    s.m_capacity = capacity;
    s.m_mask = capacity - 1;
    s.m_threshold = static_cast<int32_t>(capacity * 0.6);
    s.m_entries = static_cast<PointerSet::Entry*>(
        KNL_ALLOC(static_cast<uint64_t>(capacity) * sizeof(PointerSet::Entry), true));
    s.m_used = 0;
    for (int32_t i = 0; i < old_capacity; ++i) {
        if (old[i].hash == 0) continue;
        if (call_replace && s.m_replace != nullptr) s.m_replace(&old[i]);
        place(s, old[i]);
    }
    KNL_FREE(old);
}
}  // namespace

void PointerSet::Insert(void* key, void* value) {
    if (m_used > m_threshold) rehash(*this, m_capacity * 2, false);
    place(*this, Entry{value, key, HashOf(key)});
}

bool PointerSet::Contains(const void* key) const {
    if (m_entries == nullptr) return false;
    int32_t h = HashOf(key);
    int32_t i = h & m_mask;
    for (int32_t d = 0;; ++d) {
        const Entry& e = m_entries[i];
        if (e.hash == 0 || d > set_distance(*this, i)) return false;
        if (e.hash == h && e.key == key) return true;
        i = (i + 1) & m_mask;
    }
}

void PointerSet::ClearWithCallback() {
    if (m_replace != nullptr) {
        for (int32_t i = 0; i < m_capacity; ++i) {
            if (m_entries[i].hash != 0) m_replace(&m_entries[i]);
        }
    }
    std::memset(m_entries, 0, static_cast<size_t>(m_capacity) * sizeof(Entry));
    m_used = 0;
}

void PointerSet::Rebuild(int32_t capacity) { rehash(*this, capacity, true); }

void PointerSet_Remove(PointerSet* set, const void* key) {
    if (key == nullptr || set->m_entries == nullptr) return;
    int32_t h = PointerSet::HashOf(key);
    int32_t i = h & set->m_mask;
    for (int32_t d = 0;; ++d) {
        PointerSet::Entry& e = set->m_entries[i];
        if (e.hash == 0 || d > set_distance(*set, i)) return;
        if (e.hash == h && e.key == key) break;
        i = (i + 1) & set->m_mask;
    }
    if (set->m_replace != nullptr) set->m_replace(&set->m_entries[i]);
    // Backward shift: pull each following displaced entry one place back.
    for (;;) {
        int32_t next = (i + 1) & set->m_mask;
        PointerSet::Entry& n = set->m_entries[next];
        if (n.hash == 0 || set_distance(*set, next) == 0) {
            set->m_entries[i] = PointerSet::Entry{nullptr, nullptr, 0};
            break;
        }
        set->m_entries[i] = n;
        i = next;
    }
    --set->m_used;
}
