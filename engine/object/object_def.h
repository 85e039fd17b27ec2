// Object definitions: the templates instances are made from, with their event maps (own,
// inherited and expanded collision events), parents and children, and the per-object
// instance lists; the object table; events and their code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/event_types.h"
#include "engine/object/robin_map.h"

class CInstance;
class DataReader;

// Dispatch (engine/script) finds events through its CObjectDef and CEvent: an event is {code
// entry, owner}; inherited and expanded entries share the defining object's event, so the
// owner stays the ancestor. ObjectDef below is the whole definition built on that record.
#include "engine/script/code_entries.h"
#include "engine/script/dispatch_objects.h"

// Reads an event body {action count, action offsets} into e: only the first action's code
// index (offset 32 of the action) counts; -1 or a first offset of 0 leaves no code. body is
// a reader from the body's offset.
bool Event_LoadFromChunk(CEvent* e, DataReader& body);

// A doubly linked list of instances, appended at the tail.
struct InstanceList {
    struct Node {
        Node* next;
        Node* prev;
        CInstance* inst;
    };
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;

    void Append(CInstance* inst);
    // Removes the first node holding inst (from the head); false when none does.
    bool Remove(CInstance* inst);
    void Clear();
};

// Object flags.
constexpr uint32_t k_ObjSolid = 0x1;
constexpr uint32_t k_ObjVisible = 0x2;
constexpr uint32_t k_ObjPersistent = 0x4;
constexpr uint32_t k_ObjCollides = 0x08;
constexpr uint32_t k_ObjConstructed = 0x10;
constexpr uint32_t k_ObjTreeTracked = 0x20;
constexpr uint32_t k_ObjCollisionsExpanded = 0x40;
constexpr uint32_t k_ObjManaged = 0x80;

class ObjectDef;
using ChildMap = RobinMap<int32_t, ObjectDef*, IndexKeyHash>;

// The object definition. The base keeps what dispatch reads (name, index, parent, flags and
// the event map with inherited and expanded entries).
class ObjectDef : public CObjectDef {
public:
    explicit ObjectDef(int32_t index);
    ~ObjectDef();
    ObjectDef(const ObjectDef&) = delete;
    ObjectDef& operator=(const ObjectDef&) = delete;

    // Fills the definition from an object record (reader from the record's offset) of a
    // data file of format version `version`.
    bool LoadFromChunk(DataReader& record, int32_t version);
    void SetName(const char* name);

    bool HasEvent(int32_t type, int32_t subtype) const { return GetEvent(type, subtype) != nullptr; }
    // Inserts an event under (type, subtype); an earlier one under the same key is replaced
    // (and deleted when this object owned it).
    void SetEvent(int32_t type, int32_t subtype, CEvent* event);
    // True when index is the parent of this object or of any further ancestor.
    bool HasAncestor(int32_t index) const;

    void AddInstance(CInstance* inst);
    void RemoveInstance(CInstance* inst);
    void MarkTreeTracked();
    void InheritEvents();
    void ExpandCollisionEvents();

    bool Solid() const { return (m_flags & k_ObjSolid) != 0; }
    bool Visible() const { return (m_flags & k_ObjVisible) != 0; }
    bool Persistent() const { return (m_flags & k_ObjPersistent) != 0; }
    bool Managed() const { return (m_flags & k_ObjManaged) != 0; }

    ObjectDef* Parent() const { return static_cast<ObjectDef*>(m_parent); }

    std::string m_name_text;
    bool m_has_name = false;
    ChildMap m_children{4};
    std::vector<CEvent*> m_owned_events;  // the events this object defines (deleted with them their code)
    std::vector<float> m_shape_points;    // x, y pairs
    bool m_uses_physics = false;
    bool m_sensor = false;
    bool m_awake = true;
    bool m_kinematic = false;
    int32_t m_shape_kind = 0;
    int32_t m_group = 0;
    float m_density = 0.0f;
    float m_restitution = 0.0f;
    float m_linear_damping = 0.0f;
    float m_angular_damping = 0.0f;
    float m_friction = 0.2f;
    int32_t m_point_count = 0;
    InstanceList m_instances;         // instances of exactly this object
    InstanceList m_family_instances;  // instances of this object and every descendant
    int32_t m_sprite = -1;
    int32_t m_depth = 0;
    int32_t m_parent_index = -1;
    int32_t m_mask = -1;
};

// ---- the object table ----
void Object_InitTable();
bool Object_TableExists();
// Reads an OBJT payload (its reader at the payload's start) of a file of format version
// `version`; links parents, merges inherited events, expands collision events and adds the
// internal object. Returns true.
bool Object_Load(DataReader& payload, int32_t version);
bool Object_Prepare();
bool Object_Exists(int32_t index);
// The definition of an index from the object table, or null (dispatch's Object_FindByIndex
// answers the same definitions).
ObjectDef* ObjectDef_Find(int32_t index);
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* name);
void Object_CollectIndices(std::vector<int32_t>& out);
// The number of objects (the record count plus the internal object).
int32_t Object_Count();
int32_t Object_InternalIndex();
// Records the internal object's index; the count becomes index + 1 (gaps included).
void Object_SetInternalIndex(int32_t index);
// Registers Object_Load as the second-pass reader of "OBJT".
void Object_RegisterReader();
// Every definition in table order (bucket 0 to 511, insertion order within a bucket).
void Object_ForEach(void (*visit)(ObjectDef* def, void* user), void* user);
// Adds a definition under its index (loading, and tests that build objects by hand).
void Object_Insert(ObjectDef* def);
// Parents, inherited events and expanded collision events of every definition.
void Object_LinkParents();
void Object_ClearInstanceLists();
void Object_FreeAll();

// ---- per-event object lists and the collision-pair set ----
void EventLists_Build();
void EventLists_Free();
// The objects with (type, subtype), ascending; null for lists that are not built.
const std::vector<int32_t>* EventList_Get(int32_t type, int32_t subtype);
void CreateColPairs();
const std::vector<uint64_t>& CollisionPairs();
// Bit 57 of the header's feature mask forces the pair set to be built.
void Object_SetFeatureMask(uint64_t mask);
