// Object definitions, their events and instance lists, and the object table of 512 buckets.
#include "engine/object/object_def.h"

#include <cstring>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/datafile/data_reader.h"
#include "engine/object/object_index.h"

namespace {

constexpr int32_t k_buckets = 512;
constexpr const char* k_internal_prefix = "__QJInternalObject__";

// Objects are found by index far more often than they are added (the collision queries look up
// their target and its family every time): beside the buckets, the first object inserted under
// each index below k_direct is kept at that index, which is the one a walk of its bucket finds
// first. An index past the array that is below k_direct was never inserted.
constexpr int32_t k_direct = 1 << 16;

struct ObjectTable {
    std::vector<ObjectDef*> buckets[k_buckets];
    std::vector<ObjectDef*> by_index;
    int32_t count = 0;
    int32_t internal_index = -1;
};
ObjectTable* g_table = nullptr;

} // namespace

ObjectDirectView g_ObjectDirect;

// ---- events ----

bool Event_LoadFromChunk(CEvent* e, DataReader& body)
{
    delete e->m_code;
    e->m_code = nullptr;
    uint32_t actions = body.u32_at(0);
    if (actions == 0 || !body.ok()) return body.ok();
    uint32_t first = body.u32_at(4);
    if (first == 0) return body.ok();
    DataReader action = body.from(first);
    int32_t code = action.i32_at(32);
    if (action.ok() && code != -1) e->m_code = new CCode(code, 0);
    return action.ok();
}

// ---- instance lists ----

void InstanceList::Append(CInstance* inst)
{
    Node* n = new Node{nullptr, tail, inst};
    if (tail != nullptr)
        tail->next = n;
    else
        head = n;
    tail = n;
    ++count;
}

bool InstanceList::Remove(CInstance* inst)
{
    for (Node* n = head; n != nullptr; n = n->next) {
        if (n->inst != inst) continue;
        (n->prev ? n->prev->next : head) = n->next;
        (n->next ? n->next->prev : tail) = n->prev;
        delete n;
        --count;
        return true;
    }
    return false;
}

void InstanceList::Clear()
{
    for (Node* n = head; n != nullptr;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    head = tail = nullptr;
    count = 0;
}

// ---- definitions ----

ObjectDef::ObjectDef(int32_t index)
{
    m_index = index;
    m_flags = k_ObjConstructed | k_ObjVisible;
}

ObjectDef::~ObjectDef()
{
    m_instances.Clear();
    m_family_instances.Clear();
    for (CEvent* e : m_owned_events) {
        delete e->m_code;
        delete e;
    }
}

void ObjectDef::SetName(const char* name)
{
    m_has_name = name != nullptr && name[0] != '\0';
    m_name_text = m_has_name ? name : "";
    m_name = m_has_name ? m_name_text.c_str() : nullptr;
}

void ObjectDef::SetEvent(int32_t type, int32_t subtype, CEvent* event)
{
    if (CEvent* old = GetEvent(type, subtype); old != nullptr && old->m_object_index == m_index) {
        for (CEvent*& owned : m_owned_events) {
            if (owned == old) {
                owned = m_owned_events.back();
                m_owned_events.pop_back();
                delete old->m_code;
                delete old;
                break;
            }
        }
    }
    CObjectDef::SetEvent(type, subtype, event);
    if (event->m_object_index == m_index) m_owned_events.push_back(event);
}

bool ObjectDef::HasAncestor(int32_t index) const
{
    int32_t guard = Object_Count() + 1;
    for (const ObjectDef* d = this; guard-- > 0;) {
        if (d->m_parent_index == index) return true;
        d = ObjectDef_Find(d->m_parent_index);
        if (d == nullptr) return false;
    }
    return false;
}

void ObjectDef::AddInstance(CInstance* inst)
{
    m_instances.Append(inst);
    for (ObjectDef* d = this; d != nullptr; d = d->Parent()) d->m_family_instances.Append(inst);
}

void ObjectDef::RemoveInstance(CInstance* inst)
{
    m_instances.Remove(inst);
    for (ObjectDef* d = this; d != nullptr; d = d->Parent()) d->m_family_instances.Remove(inst);
}

void ObjectDef::MarkTreeTracked()
{
    if ((m_flags & (k_ObjCollides | k_ObjTreeTracked)) != 0) return;
    m_flags |= k_ObjTreeTracked;
    m_children.each([](int32_t, ObjectDef* child) { child->MarkTreeTracked(); });
}

void ObjectDef::InheritEvents()
{
    for (ObjectDef* a = Parent(); a != nullptr; a = a->Parent()) {
        for (const auto& [key, e] : a->m_events) AddEvent(key, e, false);
    }
}

namespace {

// Files event e under (4, C) for every child C of x (and their children) that has no entry.
void expand_to_children(ObjectDef* d, ObjectDef* x, CEvent* e)
{
    std::vector<ObjectDef*> children;
    x->m_children.each([&](int32_t, ObjectDef* c) { children.push_back(c); });
    for (ObjectDef* c : children) {
        int64_t key = CObjectDef::EventKey(int32_t(EventType::Collision), c->m_index);
        if (d->m_events.count(key) != 0) continue;
        d->AddEvent(key, e, false);
        expand_to_children(d, c, e);
    }
}

} // namespace

void ObjectDef::ExpandCollisionEvents()
{
    if ((m_flags & k_ObjCollisionsExpanded) != 0) return;
    if (Parent() != nullptr && (Parent()->m_flags & k_ObjCollisionsExpanded) == 0) Parent()->ExpandCollisionEvents();

    struct Entry {
        CEvent* event;
        ObjectDef* other;
    };
    std::vector<Entry> collected;
    collected.reserve(256);
    for (const auto& [key, e] : m_events) {
        if (int32_t(uint64_t(key) >> 32) != int32_t(EventType::Collision)) continue;
        ObjectDef* x = ObjectDef_Find(int32_t(uint32_t(key)));
        if (x != nullptr && x->m_children.count() > 0) collected.push_back({e, x});
    }
    for (const Entry& c : collected) expand_to_children(this, c.other, c.event);

    if (Parent() != nullptr) {
        for (const auto& [key, e] : Parent()->m_events) {
            if (int32_t(uint64_t(key) >> 32) != int32_t(EventType::Collision)) continue;
            if (ObjectDef_Find(int32_t(uint32_t(key))) == nullptr) continue;
            AddEvent(key, e, false);
        }
    }
    m_flags |= k_ObjCollisionsExpanded;
}

bool ObjectDef::LoadFromChunk(DataReader& r, int32_t version)
{
    uint32_t sprite = r.u32_at(4);
    if (((sprite >> 28) & 7u) == 0) sprite &= 0x7FFFFFFFu;
    m_sprite = int32_t(sprite);
    m_flags = k_ObjConstructed;
    if (r.u32_at(8) != 0) m_flags |= k_ObjVisible;
    if (r.u32_at(12) != 0) m_flags |= k_ObjManaged;
    if (r.u32_at(16) != 0) m_flags |= k_ObjSolid;
    m_depth = r.i32_at(20);
    if (r.u32_at(24) != 0) m_flags |= k_ObjPersistent;
    m_parent_index = r.i32_at(28);
    m_mask = r.i32_at(32);

    uint32_t events_at = 36;
    m_shape_points.clear();
    if (version >= 6) {
        m_uses_physics = r.u32_at(36) != 0;
        m_sensor = r.u32_at(40) != 0;
        m_shape_kind = r.i32_at(44);
        m_density = r.f32_at(48);
        m_restitution = r.f32_at(52);
        m_group = r.i32_at(56);
        m_linear_damping = r.f32_at(60);
        m_angular_damping = r.f32_at(64);
        m_point_count = r.i32_at(68);
        uint32_t points_at = 72;
        if (version >= 9) {
            m_friction = r.f32_at(72);
            m_awake = r.u32_at(76) != 0;
            m_kinematic = r.u32_at(80) != 0;
            points_at = 84;
        } else {
            m_friction = 0.2f;
            m_awake = true;
            m_kinematic = false;
        }
        if (!r.seek(points_at) || m_point_count < 0 || !r.fits(uint64_t(m_point_count), 8)) return false;
        for (int32_t i = 0; i < 2 * m_point_count; ++i) m_shape_points.push_back(r.f32());
        events_at = points_at + uint32_t(m_point_count) * 8;
    } else {
        m_uses_physics = false;
        m_point_count = 0;
    }

    if (!r.seek(events_at)) return false;
    uint32_t type_count = r.u32();
    if (!r.fits(type_count, 4)) return false;
    for (uint32_t k = 0; k < type_count && r.ok(); ++k) {
        DataReader list = r.from(r.u32());
        uint32_t entries = list.u32();
        if (!list.fits(entries, 4)) return false;
        for (uint32_t i = 0; i < entries && list.ok(); ++i) {
            DataReader entry = list.from(list.u32());
            int32_t subtype = entry.i32_at(0);
            DataReader body = entry.from(entry.absolute(4));
            auto* e = new CEvent(nullptr, m_index);
            if (!entry.ok() || !Event_LoadFromChunk(e, body)) {
                delete e->m_code;
                delete e;
                return false;
            }
            SetEvent(int32_t(k), subtype, e);
        }
    }
    return r.ok();
}

// ---- the table ----

void Object_InitTable()
{
    Object_FreeAll();
    g_table = new ObjectTable();
}

bool Object_TableExists() { return g_table != nullptr; }

void Object_Insert(ObjectDef* def)
{
    if (g_table == nullptr) Object_InitTable();
    Object_Register(def);
    g_table->buckets[def->m_index & (k_buckets - 1)].push_back(def);
    const int32_t index = def->m_index;
    if (index >= 0 && index < k_direct) {
        std::vector<ObjectDef*>& direct = g_table->by_index;
        if (size_t(index) >= direct.size()) direct.resize(size_t(index) + 1, nullptr);
        if (direct[size_t(index)] == nullptr) direct[size_t(index)] = def;
        g_ObjectDirect = ObjectDirectView{direct.data(), direct.size()};
    }
    ++g_table->count;
}

ObjectDef* ObjectDef_Find(int32_t index)
{
    if (g_table == nullptr) return nullptr;
    if (index >= 0 && index < k_direct) {
        const std::vector<ObjectDef*>& direct = g_table->by_index;
        return size_t(index) < direct.size() ? direct[size_t(index)] : nullptr;
    }
    for (ObjectDef* d : g_table->buckets[index & (k_buckets - 1)])
        if (d->m_index == index) return d;
    return nullptr;
}

bool Object_Exists(int32_t index) { return ObjectDef_Find(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    ObjectDef* d = ObjectDef_Find(index);
    return d != nullptr && d->m_has_name ? d->m_name : "<undefined>";
}

void Object_ForEach(void (*visit)(ObjectDef* def, void* user), void* user)
{
    if (g_table == nullptr) return;
    for (auto& bucket : g_table->buckets)
        for (size_t i = 0; i < bucket.size(); ++i) visit(bucket[i], user);
}

int32_t Object_FindByName(const char* name)
{
    if (g_table == nullptr || name == nullptr) return -1;
    for (auto& bucket : g_table->buckets)
        for (ObjectDef* d : bucket)
            if (d->m_has_name && d->m_name_text == name) return d->m_index;
    return -1;
}

void Object_CollectIndices(std::vector<int32_t>& out)
{
    if (g_table == nullptr) return;
    for (auto& bucket : g_table->buckets)
        for (ObjectDef* d : bucket)
            if (d->m_has_name && std::strncmp(d->m_name, k_internal_prefix, 20) != 0)
                out.push_back(d->m_index);
}

int32_t Object_Count() { return g_table != nullptr ? g_table->count : 0; }
int32_t Object_InternalIndex() { return g_table != nullptr ? g_table->internal_index : -1; }

void Object_SetInternalIndex(int32_t index)
{
    if (g_table == nullptr) return;
    g_table->internal_index = index;
    g_table->count = index + 1;
}

bool Object_Prepare()
{
    DebugConsole().Output("Preparing %d objects:\n", Object_Count());
    return true;
}

void Object_ClearInstanceLists()
{
    Object_ForEach(
        [](ObjectDef* d, void*) {
            d->m_instances.Clear();
            d->m_family_instances.Clear();
        },
        nullptr);
}

void Object_FreeAll()
{
    if (g_table == nullptr) return;
    // Instances that outlive the definitions (the collector frees them later) must not reach
    // back into freed lists: every listed instance forgets its definitions first.
    for (auto& bucket : g_table->buckets)
        for (ObjectDef* d : bucket)
            for (InstanceList* list : {&d->m_instances, &d->m_family_instances})
                for (InstanceList::Node* n = list->head; n != nullptr; n = n->next) {
                    n->inst->m_object_def = nullptr;
                    n->inst->m_prev_object_def = nullptr;
                }
    for (auto& bucket : g_table->buckets)
        for (ObjectDef* d : bucket) {
            Object_Unregister(d->m_index);
            delete d;
        }
    g_ObjectDirect = ObjectDirectView{};
    delete g_table;
    g_table = nullptr;
}
