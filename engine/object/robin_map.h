// A small open-addressing map with linear probing and Robin Hood displacement, the shape of
// the engine's CHashMap: a stored hash of 0 marks an empty slot, the slots double when the
// count passes 0.6 of them, and a walk visits the slots in order.
#pragma once

#include <cstdint>
#include <vector>

template <typename Key, typename Value, uint32_t (*HashFn)(Key)>
class RobinMap {
public:
    explicit RobinMap(int32_t capacity = 8) { reset(capacity); }

    void reset(int32_t capacity)
    {
        m_slots.assign(size_t(capacity), Slot{});
        m_count = 0;
        m_threshold = int32_t(double(capacity) * 0.6);
    }
    int32_t count() const { return m_count; }
    int32_t capacity() const { return int32_t(m_slots.size()); }

    Value* find(Key key)
    {
        uint32_t h = hash(key);
        uint32_t mask = uint32_t(m_slots.size()) - 1;
        uint32_t pos = h & mask;
        for (uint32_t dist = 0;; ++dist, pos = (pos + 1) & mask) {
            Slot& s = m_slots[pos];
            if (s.hash == 0 || distance(pos, s.hash) < dist) return nullptr;
            if (s.hash == h && s.key == key) return &s.value;
        }
    }
    bool contains(Key key) { return find(key) != nullptr; }

    // Inserts or replaces.
    void insert(Key key, Value value)
    {
        if (Value* v = find(key)) {
            *v = value;
            return;
        }
        if (m_count + 1 > m_threshold) grow();
        place(Slot{hash(key), key, value});
        ++m_count;
    }

    // Visits (key, value) in slot order.
    template <typename F> void each(F&& f) const
    {
        for (const Slot& s : m_slots)
            if (s.hash != 0) f(s.key, s.value);
    }

private:
    struct Slot {
        uint32_t hash = 0;
        Key key{};
        Value value{};
    };
    static uint32_t hash(Key key) { return (HashFn(key) & 0x7FFFFFFFu) == 0 ? 1u : (HashFn(key) & 0x7FFFFFFFu); }
    uint32_t distance(uint32_t pos, uint32_t h) const
    {
        uint32_t mask = uint32_t(m_slots.size()) - 1;
        return (pos + uint32_t(m_slots.size()) - (h & mask)) & mask;
    }
    void place(Slot slot)
    {
        uint32_t mask = uint32_t(m_slots.size()) - 1;
        uint32_t pos = slot.hash & mask;
        for (uint32_t dist = 0;; pos = (pos + 1) & mask, ++dist) {
            Slot& s = m_slots[pos];
            if (s.hash == 0) {
                s = slot;
                return;
            }
            uint32_t their = distance(pos, s.hash);
            if (their < dist) {
                std::swap(s, slot);
                dist = their;
            }
        }
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        m_threshold = int32_t(double(m_slots.size()) * 0.6);
        for (const Slot& s : old)
            if (s.hash != 0) place(s);
    }

    std::vector<Slot> m_slots;
    int32_t m_count = 0;
    int32_t m_threshold = 0;
};

// The two key hashes: 64-bit event keys and 32-bit object indices.
inline uint32_t EventKeyHash(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u; }
inline uint32_t IndexKeyHash(int32_t key) { return 1u - uint32_t(key) * 0x61C8864Fu; }
