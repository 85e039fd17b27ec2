// SeqIntMap: the int32-keyed open-addressing map of the sequence area (keyframe channel maps,
// a sequence's event functions, a track's tags, the track-id map). Slots are {value, key,
// hash}; a stored hash of 0 marks an empty slot. Keys hash as key x 0x9E3779B1 + 1 with bit 31
// cleared and are placed by Robin Hood probing: an entry never sits further from its home slot
// than an entry it passed. Before an insertion the map doubles when its entry count already
// exceeds 0.6 of its slots, so a one-slot map takes one key and grows to two at the second.
// The slot order is visible: "the first occupied slot" and walks in slot order depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename V>
class SeqIntMap {
public:
    struct Slot {
        V value{};
        int32_t key = 0;
        int32_t hash = 0;
    };
    // Called with the key and value of an entry that is replaced or deleted (null: none).
    using ReleaseHook = void (*)(int32_t key, V value);

    explicit SeqIntMap(int32_t slot_count = 8) { InitSlots(slot_count); }

    static int32_t HashOf(int32_t key)
    {
        const int32_t h = int32_t((uint32_t(key) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu);
        // The one key whose hash would read as empty is moved to a hash of its own.
        return h != 0 ? h : 0x7FFFFFFF;
    }

    int32_t SlotCount() const { return int32_t(m_slots.size()); }
    int32_t Count() const { return m_count; }
    const std::vector<Slot>& Slots() const { return m_slots; }

    // A fresh, empty slot array of the given size (the current size when 0).
    void InitSlots(int32_t slot_count = 0)
    {
        if (slot_count <= 0) slot_count = SlotCount() > 0 ? SlotCount() : 1;
        m_slots.assign(size_t(slot_count), Slot{});
        m_count = 0;
        m_threshold = int32_t(float(slot_count) * 0.6f);
    }

    void Insert(int32_t key, V value)
    {
        if (m_count > m_threshold) Grow();
        ++m_count;
        Place(Slot{value, key, HashOf(key)});
    }

    int32_t FindSlot(int32_t key) const
    {
        const int32_t hash = HashOf(key);
        const int32_t mask = SlotCount() - 1;
        int32_t pos = hash & mask;
        for (int32_t d = 0; d <= mask; ++d) {
            const Slot& s = m_slots[size_t(pos)];
            if (s.hash == 0 || Distance(pos, s.hash) < d) return -1;
            if (s.hash == hash && s.key == key) return pos;
            pos = (pos + 1) & mask;
        }
        return -1;
    }
    V* Find(int32_t key)
    {
        const int32_t at = FindSlot(key);
        return at >= 0 ? &m_slots[size_t(at)].value : nullptr;
    }
    bool Contains(int32_t key) const { return FindSlot(key) >= 0; }

    // Removes the key's entry (release hook first) and closes the gap by moving the following
    // entries of the probe run back one slot.
    bool Delete(int32_t key)
    {
        int32_t pos = FindSlot(key);
        if (pos < 0) return false;
        if (m_release != nullptr) m_release(m_slots[size_t(pos)].key, m_slots[size_t(pos)].value);
        const int32_t mask = SlotCount() - 1;
        for (;;) {
            const int32_t next = (pos + 1) & mask;
            const Slot& n = m_slots[size_t(next)];
            if (n.hash == 0 || Distance(next, n.hash) == 0) break;
            m_slots[size_t(pos)] = n;
            pos = next;
        }
        m_slots[size_t(pos)] = Slot{};
        --m_count;
        return true;
    }

    // The first occupied slot in slot order, or null.
    const Slot* FirstEntry() const
    {
        for (const Slot& s : m_slots)
            if (s.hash != 0) return &s;
        return nullptr;
    }

    ReleaseHook m_release = nullptr;

private:
    int32_t Distance(int32_t pos, int32_t hash) const
    {
        const int32_t mask = SlotCount() - 1;
        return (SlotCount() + pos - (hash & mask)) & mask;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        InitSlots(int32_t(old.size()) * 2);
        for (const Slot& s : old) {
            if (s.hash == 0) continue;
            ++m_count;
            Place(s);
        }
    }

    // Robin Hood placement of a counted entry; an equal key already present is replaced and
    // the count given back.
    void Place(Slot carried)
    {
        const int32_t mask = SlotCount() - 1;
        int32_t pos = carried.hash & mask;
        int32_t dist = 0;
        for (;;) {
            Slot& s = m_slots[size_t(pos)];
            if (s.hash == 0) {
                s = carried;
                return;
            }
            const int32_t theirs = Distance(pos, s.hash);
            if (theirs < dist) {
                Slot t = s;
                s = carried;
                carried = t;
                dist = theirs;
            } else if (theirs == dist && s.hash == carried.hash && s.key == carried.key) {
                if (m_release != nullptr) m_release(s.key, s.value);
                s = carried;
                --m_count;
                return;
            }
            pos = (pos + 1) & mask;
            ++dist;
        }
    }

    std::vector<Slot> m_slots;
    int32_t m_count = 0;
    int32_t m_threshold = 0;
};
