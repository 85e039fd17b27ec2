// The name-keyed hash map: text keys (not owned) to 32-bit values, Robin Hood probing over a
// power-of-two table, keyed by the MurmurHash3 of the text.
#pragma once

#include <cstdint>

struct NameHashMap {
    struct Slot {
        int32_t value;
        const char* key;
        int32_t hash;  // 0 marks an empty slot
    };
    using ReplaceHook = void (*)(Slot* replaced);

    int32_t m_slot_count;
    int32_t m_count;
    int32_t m_mask;
    int32_t m_threshold;
    Slot* m_slots;
    ReplaceHook m_replace;

    // slot_count must be a power of two; the threshold is slot_count x 0.6 in single precision.
    void Init(int32_t slot_count, ReplaceHook replace = nullptr);
    void Free();
    // Inserts key, or replaces the entry of an equal key (calling the replace hook on it).
    void InsertName(const char* key, int32_t value);
    // The slot of key, or null.
    const Slot* Find(const char* key) const;
};

// MurmurHash3 (x86, 32-bit) of a zero-terminated text.
uint32_t HashCString(const char* text, uint32_t seed = 0);
