// The room's id maps: Robin Hood insertion keeps probe runs short, the probe-distance test ends
// failed searches early, and deletion shifts the displaced entries back instead of leaving
// tombstones.
#include "engine/layer/layer_maps.h"

#include <cstring>
#include <utility>

#include "engine/runner/room.h"

void LayerIdMap::Init()
{
    delete[] m_slots;
    m_slots = new Slot[size_t(m_slot_count)];
    std::memset(m_slots, 0, sizeof(Slot) * size_t(m_slot_count));
    m_mask = m_slot_count - 1;
    m_count = 0;
    m_grow = int32_t(float(m_slot_count) * 0.6f);
}

void LayerIdMap::FreeSlots()
{
    delete[] m_slots;
    m_slots = nullptr;
    m_count = 0;
}

void LayerIdMap::Insert(int32_t key, void* value)
{
    if (m_slots == nullptr) Init();
    if (m_count > m_grow) {
        Slot* old = m_slots;
        const int32_t old_count = m_slot_count;
        m_slots = nullptr;
        m_slot_count *= 2;
        Init();
        for (int32_t i = 0; i < old_count; ++i)
            if (old[i].hash != 0) Insert(old[i].key, old[i].value);
        delete[] old;
        m_grow = int32_t(float(m_slot_count) * 0.6f);
    }
    ++m_count;
    Slot carried{value, key, HashKeyInt(key) & 0x7FFFFFFFu};
    int32_t i = int32_t(carried.hash & uint32_t(m_mask));
    uint32_t dist = 0;
    while (m_slots[i].hash != 0) {
        const uint32_t d = distance(i);
        if (d < dist) {
            std::swap(carried, m_slots[i]);
            dist = d;
        } else if (d == dist && m_slots[i].hash == carried.hash && m_slots[i].key == carried.key) {
            m_slots[i].value = carried.value;
            m_slots[i].key = carried.key;
            --m_count;
            return;
        }
        i = (i + 1) & m_mask;
        ++dist;
    }
    m_slots[i] = carried;
}

int32_t LayerIdMap::find_slot(int32_t key) const
{
    if (m_slots == nullptr) return -1;
    const uint32_t h = HashKeyInt(key) & 0x7FFFFFFFu;
    int32_t i = int32_t(h & uint32_t(m_mask));
    for (uint32_t dist = 0;; ++dist) {
        if (m_slots[i].hash == 0) return -1;
        // Keys are not compared again: the masked hash decides.
        if (m_slots[i].hash == h) return i;
        if (distance(i) < dist) return -1;
        i = (i + 1) & m_mask;
    }
}

void* LayerIdMap::Find(int32_t key) const
{
    const int32_t i = find_slot(key);
    return i < 0 ? nullptr : m_slots[i].value;
}

void LayerIdMap::Remove(int32_t key)
{
    int32_t cur = find_slot(key);
    if (cur < 0) return;
    int32_t next = (cur + 1) & m_mask;
    while (m_slots[next].hash != 0 && distance(next) != 0) {
        m_slots[cur] = m_slots[next];
        cur = next;
        next = (next + 1) & m_mask;
    }
    m_slots[cur].hash = 0;
    m_slots[cur].value = nullptr;
    --m_count;
}

RoomLayers::RoomLayers()
{
    layer_hash.Init();
    element_hash.Init();
    instance_map.Init();
}

RoomLayers* Room_Layers(CRoom* room)
{
    if (room == nullptr) return nullptr;
    if (room->layers == nullptr) room->layers = new RoomLayers();
    return static_cast<RoomLayers*>(room->layers);
}

RoomLayers* Room_LayersIfAny(CRoom* room)
{
    return room == nullptr ? nullptr : static_cast<RoomLayers*>(room->layers);
}
