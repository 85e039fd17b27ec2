// Slot table behind the typed handles of the gpu back ends: index plus generation, zero is null.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

// Objects live in slots 1..n; a freed slot bumps its generation so old handles stop matching.
template <class H, class T>
class HandlePool {
public:
    H Add(T value) {
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            m_slots.push_back(Slot{});
            index = static_cast<uint32_t>(m_slots.size());
        }
        Slot& s = m_slots[index - 1];
        s.value = std::move(value);
        s.live = true;
        ++m_live;
        return H{index, s.generation};
    }
    T* Get(H h) {
        if (h.index == 0 || h.index > m_slots.size()) return nullptr;
        Slot& s = m_slots[h.index - 1];
        return (s.live && s.generation == h.generation) ? &s.value : nullptr;
    }
    const T* Get(H h) const { return const_cast<HandlePool*>(this)->Get(h); }
    // Removes the object; false for a null or stale handle.
    bool Remove(H h) {
        if (!Get(h)) return false;
        Slot& s = m_slots[h.index - 1];
        s.value = T{};
        s.live = false;
        ++s.generation;
        m_free.push_back(h.index);
        --m_live;
        return true;
    }
    template <class F>
    void ForEach(F f) {
        for (auto& s : m_slots)
            if (s.live) f(s.value);
    }
    int Live() const { return m_live; }

private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    int m_live = 0;
};

}  // namespace platform::gpu
