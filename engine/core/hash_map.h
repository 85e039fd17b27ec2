// CHashMap, the member map of script objects (variable id to value cell), and PointerSet, the
// pointer-keyed set of the global container and the collector's remembered sets. Both use
// open addressing with Robin Hood displacement; a hash of 0 marks an empty entry.
#pragma once

#include <cstdint>

struct RValue;

// Members by variable id. The hash of id k is (k + 1) & 0x7FFFFFFF, so distinct ids never
// share a hash and a lookup compares hashes only. The map owns its value cells.
//
// The map's holding is the set of (id, cell) pairs it holds. m_holding names it: a new map and
// every change of what it holds (an id added, an id's cell replaced, an id removed) take a number
// no map has had, from one counter of the process, while a write into a held cell changes
// nothing. So a caller that remembered where some members' cells are, with the map's address
// and m_holding, may read the cells there again, and take the ids it found absent as absent,
// for as long as the object still has that map with that number: no other map can carry it.
// Everything that changes the holding goes through InsertValue, InsertAbsent and Remove.
struct CHashMap {
    struct Entry {
        RValue* value;
        int32_t key;
        int32_t hash;
    };
    int32_t m_capacity;
    int32_t m_used;
    int32_t m_mask;
    int32_t m_threshold;
    Entry* m_entries;
    uint64_t m_holding;

    // A new map of 8 slots, threshold 4.
    static CHashMap* Create();
    // Frees the entry array and the map (not the cells).
    static void Destroy(CHashMap* map);
    static int32_t HashOf(int32_t id) { return static_cast<int32_t>((static_cast<uint32_t>(id) + 1u) & 0x7FFFFFFFu); }
    // The 32-bit integer key hash of the engine's other int-keyed maps.
    static uint32_t HashKey(uint32_t k) { return k * 0x9E3779B1u + 1u; }
    static bool KeysEqual(int32_t a, int32_t b) { return a == b; }

    // Inline: member reads of compiled code come through here.
    RValue* Find(int32_t id) const {
        int32_t at = FindPosition(id);
        return at < 0 ? nullptr : m_entries[at].value;
    }
    // Where id's entry sits in the entry array, or -1. A caller may keep the position as a
    // hint for the next look-up of the same id: the entry there is id's exactly when its hash
    // is id's, however the map has grown or shifted since.
    int32_t FindPosition(int32_t id) const {
        int32_t h = HashOf(id);
        int32_t i = h & m_mask;
        for (int32_t d = 0;; ++d) {
            const Entry& e = m_entries[i];
            if (e.hash == 0 || d > DistanceFromHome(i)) return -1;
            if (e.hash == h) return i;
            i = (i + 1) & m_mask;
        }
    }
    // Inserts (or replaces) the cell of id; doubles first when used > threshold.
    void InsertValue(int32_t id, RValue* cell);
    // Inserts the cell of an id the map does not hold (its caller has just looked), placed
    // where InsertValue would place it without searching for the id on the way.
    void InsertAbsent(int32_t id, RValue* cell);
    // Takes id's entry out (the entries after it shifted back) and gives its cell, which the
    // caller now owns; false, with nothing changed, when the map does not hold id.
    bool Remove(int32_t id, RValue** cell);
    // A number no map's holding has had yet (see m_holding).
    static uint64_t NewHolding();
    int32_t DistanceFromHome(int32_t position) const {
        return (m_capacity + position - (m_entries[position].hash & m_mask)) & m_mask;
    }
};

// A set of pointers (key and value are usually the same object).
struct PointerSet {
    struct Entry {
        void* value;
        void* key;
        int32_t hash;
    };
    using ReplaceCallback = void (*)(Entry* old_entry);

    int32_t m_capacity;
    int32_t m_used;
    int32_t m_mask;
    int32_t m_threshold;
    Entry* m_entries;
    ReplaceCallback m_replace;

    static int32_t HashOf(const void* p) {
        return static_cast<int32_t>((((reinterpret_cast<uintptr_t>(p) >> 6) * 7) + 1) & 0x7FFFFFFF);
    }
    // Capacity as given (a power of two), threshold int(capacity x 0.6), all entries empty.
    void Init(int32_t capacity, ReplaceCallback replace = nullptr);
    void Free();
    void Insert(void* key, void* value);
    bool Contains(const void* key) const;
    // Calls the replace callback for every entry in use, then gives the set a new empty table
    // of the same capacity.
    void ClearWithCallback();
    // Rebuilds the table at a new capacity, calling the replace callback for every moved entry.
    void Rebuild(int32_t capacity);
};

// Removes a pointer (null is ignored; an absent pointer changes nothing).
void PointerSet_Remove(PointerSet* set, const void* key);
