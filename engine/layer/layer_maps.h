// The room's id maps (layer id to layer, element id to element, instance id to instance
// element), open addressing with Robin Hood insertion and backward-shift deletion, and the
// per-room layer state that holds them beside the depth-ordered layer list.
#pragma once

#include <cstdint>

#include "engine/layer/layer_types.h"

class CRoom;

// The integer hash of the id-keyed maps: key x 0x9E3779B1 + 1 in 32 bits.
inline uint32_t HashKeyInt(int32_t key) { return uint32_t(key) * 0x9E3779B1u + 1u; }

class LayerIdMap {
public:
    struct Slot {
        void* value;
        int32_t key;
        uint32_t hash;  // 0: empty
    };

    LayerIdMap() = default;
    ~LayerIdMap() { FreeSlots(); }
    LayerIdMap(const LayerIdMap&) = delete;
    LayerIdMap& operator=(const LayerIdMap&) = delete;

    // A zero-filled slot array of the current slot count (8 for a new map).
    void Init();
    void Insert(int32_t key, void* value);
    void* Find(int32_t key) const;
    void Remove(int32_t key);
    // Frees the slot array; Init makes a new one before the next use.
    void FreeSlots();

    int32_t SlotCount() const { return m_slot_count; }
    int32_t Count() const { return m_count; }
    int32_t GrowThreshold() const { return m_grow; }
    const Slot* Slots() const { return m_slots; }

private:
    int32_t find_slot(int32_t key) const;
    uint32_t distance(int32_t i) const {
        return (uint32_t(i) + uint32_t(m_slot_count) - (m_slots[i].hash & uint32_t(m_mask))) & uint32_t(m_mask);
    }

    int32_t m_slot_count = 8;
    int32_t m_count = 0;
    int32_t m_mask = 7;
    int32_t m_grow = 4;
    Slot* m_slots = nullptr;
};

// What a room keeps of its layers; hung on CRoom::layers and made on first use.
struct RoomLayers {
    RoomLayers();
    LayerList layers;
    LayerIdMap layer_hash;
    LayerIdMap element_hash;
    LayerIdMap instance_map;
    CLayerElement* lastElement = nullptr;
};

// The room's layer state, made (with initialised maps) when missing; null for a null room.
RoomLayers* Room_Layers(CRoom* room);
// The state when it exists, without making it.
RoomLayers* Room_LayersIfAny(CRoom* room);
