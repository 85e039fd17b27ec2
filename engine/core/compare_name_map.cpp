// The name-keyed hash map's insertion, look-up and growth.
#include "engine/core/compare_name_map.h"

#include <cstring>

#include "engine/core/memory_manager.h"

namespace {

uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// The probing hash of a key: 31 bits, never 0 (0 marks an empty slot, so a key whose hash
// masked to 0 would otherwise be stored as if absent).
int32_t key_hash(const char* key) {
    auto h = static_cast<int32_t>(HashCString(key) & 0x7FFFFFFFu);
    return h != 0 ? h : 1;
}

}  // namespace

uint32_t HashCString(const char* text, uint32_t seed) {
    const auto* data = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
    const size_t length = std::strlen(reinterpret_cast<const char*>(data));
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k = 0;
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
        case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

void NameHashMap::Init(int32_t slot_count, ReplaceHook replace) {
    m_slot_count = slot_count;
    m_count = 0;
    m_mask = slot_count - 1;
    m_threshold = static_cast<int32_t>(static_cast<float>(slot_count) * 0.6f);
    m_slots = static_cast<Slot*>(MemoryManager_Alloc(sizeof(Slot) * static_cast<uint64_t>(slot_count), __FILE__,
                                                     __LINE__, true));
    m_replace = replace;
}

void NameHashMap::Free() {
    MemoryManager_Free(m_slots);
    m_slots = nullptr;
    m_slot_count = m_count = m_threshold = 0;
    m_mask = -1;
}

void NameHashMap::InsertName(const char* key, int32_t value) {
    if (m_threshold < m_count) {
        Slot* old = m_slots;
        int32_t old_count = m_slot_count;
        Init(old_count * 2, m_replace);
        for (int32_t i = 0; i < old_count; ++i) {
            if (old[i].hash > 0) InsertName(old[i].key, old[i].value);
        }
        MemoryManager_Free(old);
    }
    ++m_count;
    Slot incoming{value, key, key_hash(key)};
    int32_t position = incoming.hash & m_mask;
    int32_t distance = 0;
    for (;;) {
        Slot& slot = m_slots[position];
        if (slot.hash == 0) {
            slot = incoming;
            return;
        }
        int32_t resident = (m_slot_count + position - (slot.hash & m_mask)) & m_mask;
        if (resident < distance) {
            Slot moved = slot;
            slot = incoming;
            incoming = moved;
            distance = resident;
        } else if (resident == distance && slot.hash == incoming.hash && std::strcmp(slot.key, incoming.key) == 0) {
            if (m_replace != nullptr) m_replace(&slot);
            slot = incoming;
            --m_count;
            return;
        }
        position = (position + 1) & m_mask;
        ++distance;
    }
}

const NameHashMap::Slot* NameHashMap::Find(const char* key) const {
    if (m_slots == nullptr || key == nullptr) return nullptr;
    int32_t hash = key_hash(key);
    int32_t position = hash & m_mask;
    for (int32_t distance = 0; distance <= m_slot_count; ++distance) {
        const Slot& slot = m_slots[position];
        if (slot.hash == 0) return nullptr;
        int32_t resident = (m_slot_count + position - (slot.hash & m_mask)) & m_mask;
        if (resident < distance) return nullptr;
        if (slot.hash == hash && std::strcmp(slot.key, key) == 0) return &slot;
        position = (position + 1) & m_mask;
    }
    return nullptr;
}
