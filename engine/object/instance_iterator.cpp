// InstanceIterator: the family list of an object, then the instances changed into it or
// activated during this step and not yet relinked, then (on request) its deactivated ones.
#include "engine/object/instance_iterator.h"

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"

void InstanceIterator::Init(int32_t target, CInstance* self, CInstance* other, bool include_deactivated)
{
    *this = InstanceIterator{};
    m_target = target;
    m_include_deactivated = include_deactivated;
    if (target == -1 || target == -2 || target == -5) {
        m_mode = Mode::Single;
        m_single = target == -1 ? self : target == -2 ? other : reinterpret_cast<CInstance*>(g_GlobalObject);
    } else if (target == -3) {
        m_mode = Mode::Room;
        m_room = Room_Current() != nullptr ? Room_Current()->first_active() : nullptr;
    } else if (target < 100000) {
        ObjectDef* def = ObjectDef_Find(target);
        if (def == nullptr) return;
        m_mode = Mode::Object;
        m_node = def->m_family_instances.head;
        m_stage = m_node != nullptr ? 1 : 2;
        if (include_deactivated && Room_Current() != nullptr) m_deactivated = Room_Current()->first_deactivated();
    } else {
        m_mode = Mode::Single;
        m_single = FindInstanceByIdObject(target);
    }
}

bool InstanceIterator::matches(CInstance* inst) const
{
    if (inst->m_object_index == m_target) return true;
    ObjectDef* def = ObjectDef_Find(inst->m_object_index);
    return def != nullptr && def->HasAncestor(m_target);
}

CInstance* InstanceIterator::Get()
{
    switch (m_mode) {
    case Mode::None: return nullptr;
    case Mode::Single: return m_single;
    case Mode::Room: return m_room;
    case Mode::Object: break;
    }
    if (m_stage == 1) {
        if (m_node != nullptr && m_node->inst != nullptr) return m_node->inst;
        m_stage = 2;
        m_index = 0;
    }
    if (m_stage == 2) {
        std::vector<CInstance*>& changes = ObjectChangeList();
        for (; m_index < changes.size(); ++m_index)
            if (matches(changes[m_index])) return changes[m_index];
        m_stage = 3;
        m_index = 0;
    }
    if (m_stage == 3) {
        std::vector<CInstance*>& activations = ActivationChangeList();
        for (; m_index < activations.size(); ++m_index) {
            CInstance* inst = activations[m_index];
            if ((inst->m_inst_flags & k_IfInDeactivatedList) != 0 && matches(inst)) return inst;
        }
        m_stage = 4;
    }
    if (m_stage == 4 && m_include_deactivated) {
        for (; m_deactivated != nullptr; m_deactivated = m_deactivated->m_room_next)
            if (matches(m_deactivated)) return m_deactivated;
    }
    return nullptr;
}

void InstanceIterator::Next()
{
    switch (m_mode) {
    case Mode::None: return;
    case Mode::Single: m_single = nullptr; return;
    case Mode::Room:
        if (m_room != nullptr) m_room = m_room->m_room_next;
        return;
    case Mode::Object: break;
    }
    if (m_stage == 1) {
        m_node = m_node != nullptr ? m_node->next : nullptr;
        if (m_node == nullptr) m_stage = 2, m_index = 0;
    } else if (m_stage == 2 || m_stage == 3) {
        ++m_index;
    } else if (m_stage == 4 && m_deactivated != nullptr) {
        m_deactivated = m_deactivated->m_room_next;
    }
}
