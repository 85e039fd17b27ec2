// What event dispatch needs of object definitions: an event (its code and the object that
// defines it), the definition's event map keyed by type << 32 | subtype, and the table that
// finds a definition by its object index. The object subsystem fills the maps at load,
// inherited events included, so one look-up in an object's own map is the whole search.
#pragma once

#include <cstdint>
#include <unordered_map>

class CInstance;
class CCode;

class CEvent {
public:
    CEvent() = default;
    CEvent(CCode* code, int32_t object_index) : m_code(code), m_object_index(object_index) {}
    // Runs the event's code with self and other; an event without code runs nothing.
    void Execute(CInstance* self, CInstance* other) const;

    CCode* m_code = nullptr;
    int32_t m_object_index = -1;  // the object whose code this is (a parent's, when inherited)
};

class CObjectDef {
public:
    static int64_t EventKey(int32_t type, int32_t subtype)
    {
        return int64_t(uint64_t(uint32_t(type)) << 32 | uint32_t(subtype));
    }
    // The event the object runs for type and subtype (its own or an inherited one), or null.
    // Most asks find nothing (Animation End, Draw of objects without them), and end at the
    // object's key bits without the map.
    CEvent* GetEvent(int32_t type, int32_t subtype) const
    {
        const int64_t key = EventKey(type, subtype);
        if ((m_event_bits & EventBit(key)) == 0) return nullptr;
        auto it = m_events.find(key);
        return it == m_events.end() ? nullptr : it->second;
    }
    void SetEvent(int32_t type, int32_t subtype, CEvent* event) { AddEvent(EventKey(type, subtype), event, true); }
    // Files event under key, replacing an entry there only when asked; every entry of
    // m_events is made here, so that the key bits cover them all.
    void AddEvent(int64_t key, CEvent* event, bool replace)
    {
        m_event_bits |= EventBit(key);
        if (replace) m_events[key] = event;
        else m_events.emplace(key, event);
    }
    // The bit of m_event_bits a key sets: the top six bits of a multiplicative hash.
    static uint64_t EventBit(int64_t key) { return uint64_t(1) << ((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 58); }

    const char* m_name = nullptr;
    int32_t m_index = -1;
    CObjectDef* m_parent = nullptr;
    uint8_t m_flags = 0;  // 0x80: managed (rollback)
    std::unordered_map<int64_t, CEvent*> m_events;  // not owned; filled through AddEvent
    uint64_t m_event_bits = 0;                      // EventBit of every key in m_events
};

// The definitions by object index (not owned). Registering an index again replaces the entry.
void Object_Register(CObjectDef* object);
void Object_Unregister(int32_t object_index);
void Object_ClearTable();
// Null for negative indices and for indices nothing registered.
CObjectDef* Object_FindByIndex(int32_t object_index);
