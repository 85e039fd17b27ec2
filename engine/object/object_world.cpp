// The current room, the instance-id table, the room stand-in for room-less tests and the instance world that
// variable access and `with` consult.
#include "engine/object/object_world.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/script/dispatch.h"
#include "engine/script/instance_world.h"

namespace {

IObjectRoom* g_room = nullptr;
int32_t g_room_index = -1;
int32_t g_transition_kind = 0;
int32_t g_last_id = 100000;

// The instances by id. Ids are handed out one after another (from 100000), so most are found
// in pages of a table indexed by the id itself, a page made when its first id is filed and let
// go when its last leaves; an id outside the paged range (a negative one, or one far past it,
// as a loaded save may bring) is kept in a map beside. The rules look instances up by id some
// thousands of times a frame.
class IdTable {
public:
    CInstance* find(int32_t id) const
    {
        if (uint32_t(id) >= k_paged) {
            const auto it = m_other.find(id);
            return it == m_other.end() ? nullptr : it->second;
        }
        const size_t page = size_t(id) >> k_page_bits;
        return page < m_pages.size() && m_pages[page].slots ? m_pages[page].slots[size_t(id) & k_page_mask] : nullptr;
    }

    void set(int32_t id, CInstance* inst)
    {
        if (uint32_t(id) >= k_paged) {
            m_other[id] = inst;
            return;
        }
        const size_t index = size_t(id) >> k_page_bits;
        if (index >= m_pages.size()) m_pages.resize(index + 1);
        Page& page = m_pages[index];
        if (!page.slots) page.slots = std::make_unique<CInstance*[]>(k_page_size);
        CInstance*& slot = page.slots[size_t(id) & k_page_mask];
        if (slot == nullptr) ++page.live, ++m_paged;
        slot = inst;
    }

    // Takes the id out while it names this instance.
    void erase(int32_t id, const CInstance* inst)
    {
        if (uint32_t(id) >= k_paged) {
            const auto it = m_other.find(id);
            if (it != m_other.end() && it->second == inst) m_other.erase(it);
            return;
        }
        const size_t index = size_t(id) >> k_page_bits;
        if (index >= m_pages.size() || !m_pages[index].slots) return;
        Page& page = m_pages[index];
        CInstance*& slot = page.slots[size_t(id) & k_page_mask];
        if (slot == nullptr || slot != inst) return;
        slot = nullptr;
        --m_paged;
        if (--page.live == 0) page.slots.reset();
    }

    size_t size() const { return m_paged + m_other.size(); }

    void clear()
    {
        m_pages.clear();
        m_other.clear();
        m_paged = 0;
    }

private:
    static constexpr int k_page_bits = 12;
    static constexpr size_t k_page_size = size_t(1) << k_page_bits;
    static constexpr size_t k_page_mask = k_page_size - 1;
    // Ids from 0 up to this are paged (a table of at most 16,384 page pointers).
    static constexpr uint32_t k_paged = uint32_t(1) << 26;
    struct Page {
        std::unique_ptr<CInstance*[]> slots;  // null while no id of the page is filed
        size_t live = 0;
    };
    std::vector<Page> m_pages;
    std::unordered_map<int32_t, CInstance*> m_other;
    size_t m_paged = 0;
};

IdTable g_ids;

} // namespace

IObjectRoom* Room_Current() { return g_room; }
void Room_SetCurrent(IObjectRoom* room) { g_room = room; }
int32_t& Room_PendingCode() { return PendingRoom; }
int32_t& Room_CurrentIndex() { return g_room_index; }
int32_t& Room_TransitionKind() { return g_transition_kind; }

CInstance* FindInstanceByIdObject(int32_t id) { return g_ids.find(id); }
void InstanceId_Add(CInstance* inst) { g_ids.set(inst->m_id, inst); }
void InstanceId_Remove(CInstance* inst) { g_ids.erase(inst->m_id, inst); }
int32_t& InstanceId_Last() { return g_last_id; }
int32_t InstanceId_Count() { return int32_t(g_ids.size()); }
void InstanceId_Clear() { g_ids.clear(); }

CInstance* Room_CreateInstance(float x, float y, int32_t object_index)
{
    return g_room != nullptr ? g_room->create_instance(x, y, object_index) : nullptr;
}

// ---- the room stand-in ----

void RoomStandIn::List::append(CInstance* inst)
{
    inst->m_room_prev = tail;
    inst->m_room_next = nullptr;
    (tail != nullptr ? tail->m_room_next : head) = inst;
    tail = inst;
    ++count;
}

void RoomStandIn::List::remove(CInstance* inst)
{
    (inst->m_room_prev != nullptr ? inst->m_room_prev->m_room_next : head) = inst->m_room_next;
    (inst->m_room_next != nullptr ? inst->m_room_next->m_room_prev : tail) = inst->m_room_prev;
    inst->m_room_next = inst->m_room_prev = nullptr;
    --count;
}

RoomStandIn::~RoomStandIn()
{
    if (g_room == this) g_room = nullptr;
    FreeAll();
}

CInstance* RoomStandIn::CreateInstance(float x, float y, int32_t object_index)
{
    auto* inst = new CInstance(x, y, ++g_last_id, object_index);
    InstanceId_Add(inst);
    m_active.append(inst);
    return inst;
}

void RoomStandIn::update_active_lists()
{
    for (CInstance* inst = m_deactivated.head; inst != nullptr;) {
        CInstance* next = inst->m_room_next;
        if ((inst->m_inst_flags & k_IfDeactivated) == 0) {
            m_deactivated.remove(inst);
            m_active.append(inst);
            if (ObjectDef* def = Instance_ObjectDef(inst)) def->AddInstance(inst);
            inst->m_inst_flags &= ~k_IfInDeactivatedList;
        }
        inst = next;
    }
    for (CInstance* inst = m_active.head; inst != nullptr;) {
        CInstance* next = inst->m_room_next;
        if ((inst->m_inst_flags & k_IfDeactivated) != 0 && (inst->m_inst_flags & k_IfInDeactivatedList) == 0) {
            m_active.remove(inst);
            m_deactivated.append(inst);
            if (ObjectDef* def = Instance_ObjectDef(inst)) def->RemoveInstance(inst);
            inst->m_inst_flags |= k_IfInDeactivatedList;
        }
        inst = next;
    }
}

void RoomStandIn::free_instance(CInstance* inst)
{
    InstanceId_Remove(inst);
    inst->PreFree();
    inst->Free(0);
}

void RoomStandIn::RemoveDeadInstances()
{
    for (List* list : {&m_active, &m_deactivated}) {
        for (CInstance* inst = list->head; inst != nullptr;) {
            CInstance* next = inst->m_room_next;
            if ((inst->m_inst_flags & k_IfDeleted) != 0) {
                list->remove(inst);
                free_instance(inst);
            }
            inst = next;
        }
    }
}

void RoomStandIn::FreeAll()
{
    for (List* list : {&m_active, &m_deactivated}) {
        while (CInstance* inst = list->head) {
            list->remove(inst);
            free_instance(inst);
        }
    }
}

void RoomStandIn::SetView(int32_t j, bool visible, bool has_camera, float x, float y, float w, float h)
{
    if (j < 0 || j >= 8) return;
    ViewArea& v = m_views[j];
    v.visible = visible;
    v.has_camera = has_camera;
    // Bottom-left, bottom-right, top-right, top-left: each edge has the outside on its
    // positive side, as the corners of a camera's inverse view-projection come out.
    const float c[8] = {x, y + h, x + w, y + h, x + w, y, x, y};
    for (int32_t i = 0; i < 8; ++i) v.corners[i] = has_camera ? c[i] : 0.0f;
}

bool RoomStandIn::view(int32_t j, ViewArea* out)
{
    if (j < 0 || j >= 8) return false;
    *out = m_views[j];
    return true;
}

// ---- the instance world ----

namespace {

class ObjectInstanceWorld : public IInstanceWorld {
public:
    CInstance* find_instance(int32_t id) override { return FindInstanceByIdObject(id); }
    bool has_current_room() override { return g_room != nullptr; }
    void visit_room(InstanceVisitor visit, void* user) override
    {
        if (g_room == nullptr) return;
        for (CInstance* inst = g_room->first_active(); inst != nullptr;) {
            CInstance* next = inst->m_room_next;
            if (!visit(inst, user)) return;
            inst = next;
        }
    }
    void visit_object(int32_t object_index, InstanceVisitor visit, void* user) override
    {
        ObjectDef* def = ObjectDef_Find(object_index);
        if (def == nullptr) return;
        for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr;) {
            InstanceList::Node* next = n->next;
            if (!visit(n->inst, user)) return;
            n = next;
        }
    }
    // The two deferred lists of the update: instances whose active state changed (0) and
    // instances changed into another object whose object lists are not relinked yet (1).
    void visit_creating(int32_t list, InstanceVisitor visit, void* user) override
    {
        std::vector<CInstance*>& pending = list == 0 ? ActivationChangeList() : ObjectChangeList();
        const std::vector<CInstance*> snapshot = pending;
        for (CInstance* inst : snapshot)
            if (!visit(inst, user)) return;
    }
    bool object_is_or_inherits(int32_t instance_object, int32_t object_index) override
    {
        if (instance_object == object_index) return true;
        ObjectDef* def = ObjectDef_Find(instance_object);
        return def != nullptr && def->HasAncestor(object_index);
    }
    const char* object_name(int32_t object_index) override
    {
        ObjectDef* def = ObjectDef_Find(object_index);
        return def != nullptr ? Object_GetName(object_index) : nullptr;
    }
    bool object_is_managed(int32_t object_index) override
    {
        ObjectDef* def = ObjectDef_Find(object_index);
        return def != nullptr && def->Managed();
    }
};

} // namespace

void Object_InstallInstanceWorld()
{
    static ObjectInstanceWorld world;
    Variable_SetInstanceWorld(&world);
}
