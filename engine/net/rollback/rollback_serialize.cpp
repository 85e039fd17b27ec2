// The rollback state writer: the instance section of a blob, single values and the check for
// instance references a blob cannot keep.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/compare.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc_array_thing.h"
#include "engine/core/hash_map.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/net/rollback/rollback_bytes.h"
#include "engine/net/rollback/rollback_fields.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/bounding_box.h"
#include "engine/runner/room.h"
#include "engine/script/maths_group.h"
#include "engine/script/variable_names.h"
#include "engine/sequence/anim_curve.h"

using rollback_bytes::Put;
using rollback_bytes::PutText;

namespace {

constexpr uint32_t k_skip_flags = k_IfDeleted | k_IfDeactivated | k_IfDestroyPending;

// The set entries of a member map, in ascending variable id.
std::vector<std::pair<int32_t, const RValue*>> set_members(const CHashMap* map)
{
    std::vector<std::pair<int32_t, const RValue*>> out;
    if (map == nullptr) return out;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        const CHashMap::Entry& e = map->m_entries[i];
        if (e.hash > 0 && e.value != nullptr && !e.value->Is(RValueKind::Unset)) out.emplace_back(e.key, e.value);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace

std::vector<CInstance*> Rollback_ChooseInstances()
{
    std::vector<CInstance*> out;
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return out;
    for (CInstance* inst = room->active.First(); inst != nullptr; inst = room->active.Next(inst)) {
        const uint32_t f = inst->m_inst_flags;
        if ((f & k_IfManaged) != 0 && (f & k_skip_flags) == 0) out.push_back(inst);
    }
    return out;
}

RollbackSerializer::RollbackSerializer(const std::vector<CInstance*>& instances)
{
    for (size_t k = 0; k < instances.size(); ++k) m_ordinals.emplace(instances[k]->m_id, int32_t(k));
    m_mapping = !instances.empty();
}

bool RollbackSerializer::WriteInstance(IBuffer* b, CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, false);
    Put<uint32_t>(b, inst->m_inst_flags & ~uint32_t(k_IfOnLayer | k_IfInTree));
    rollback_fields::VisitMain(inst, [&](const char*, auto& field) { Put(b, field); });
    Put<int32_t>(b, (inst->m_inst_flags & k_IfPersistent) != 0 ? 1 : 0);
    for (int32_t a : inst->m_alarms) Put<int32_t>(b, a);
    PathRecord* path = Instance_PathRecord(inst);
    Put<int32_t>(b, path != nullptr ? 1 : 0);
    if (path != nullptr) rollback_fields::VisitPath(*path, [&](const char*, auto& field) { Put(b, field); });
    Put<int16_t>(b, inst->m_behaviour_short);
    Put<float>(b, inst->m_last_frame_count);
    const int32_t at = b->m_position;
    Put<int32_t>(b, 0);
    if (inst->m_members != nullptr) {
        int32_t count = 0;
        if (WriteVarMap(b, inst, inst->m_members, &count)) std::memcpy(b->m_data + at, &count, 4);
    }
    return true;
}

bool RollbackSerializer::WriteVarMap(IBuffer* b, CInstance* current, const CHashMap* map, int32_t* count)
{
    const auto members = set_members(map);
    *count = int32_t(members.size());
    for (const auto& [id, value] : members) {
        PutText(b, Variable_GetName(0, id));
        if (!WriteValue(b, current, value)) return false;
    }
    return true;
}

bool RollbackSerializer::WriteValue(IBuffer* b, CInstance* current, const RValue* value)
{
    const RValueKind kind = value->Kind();
    if (kind == RValueKind::Ref) {
        const int32_t id = int32_t(uint32_t(uint64_t(value->v64)));
        if (!m_mapping) {
            Put<uint32_t>(b, value->kind);
            Put<int32_t>(b, id);
            return true;
        }
        auto it = m_ordinals.find(id);
        if (it == m_ordinals.end()) {
            Put<int32_t>(b, int32_t(RValueKind::Undefined));
            return true;
        }
        Put<uint32_t>(b, value->kind);
        Put<int32_t>(b, it->second);
        return true;
    }
    Put<uint32_t>(b, value->kind);
    switch (kind) {
    case RValueKind::Number:
    case RValueKind::Bool: Put<double>(b, value->real); return true;
    case RValueKind::String:
        PutText(b, value->str != nullptr ? value->str->m_text : nullptr);
        return true;
    case RValueKind::Array: {
        RefArray* array = value->arr;
        if (array == nullptr) {
            Put<uint8_t>(b, uint8_t(ReferenceKind::NewWithoutId));
            Put<int32_t>(b, 0);
            return true;
        }
        if (WriteObjectRef(b, current, array->m_proxy)) return true;
        Put<int32_t>(b, array->m_length);
        for (int32_t i = 0; i < array->m_length; ++i)
            if (!WriteValue(b, current, &array->m_items[i])) return false;
        return true;
    }
    case RValueKind::Ptr:
    case RValueKind::Int64: Put<uint64_t>(b, uint64_t(value->v64)); return true;
    case RValueKind::Undefined:
    case RValueKind::Null: return true;
    case RValueKind::Object: return WriteObject(b, current, value);
    case RValueKind::Int32: Put<int32_t>(b, value->v32); return true;
    default:
        RaiseError("Can't serialize RValue with kind=%d (%s).", int32_t(value->kind), RValue_KindName(value));
        return true;
    }
}

bool RollbackSerializer::WriteObject(IBuffer* b, CInstance* current, const RValue* value)
{
    QJObjectBase* obj = value->obj;
    if (obj == nullptr) {
        Put<int32_t>(b, 1);
        return true;
    }
    Put<int32_t>(b, 0);
    Put<int32_t>(b, obj->m_kind);
    if (obj->m_kind == int32_t(ObjectKind::Instance)) {
        auto* inst = static_cast<CInstance*>(obj);
        Put<int32_t>(b, inst == current ? -1 : inst->m_id);
        Put<int32_t>(b, inst->m_object_index);
        return true;
    }
    if (WriteObjectRef(b, current, obj)) return true;
    switch (obj->m_kind) {
    case int32_t(ObjectKind::ScriptRef): {
        auto* method = static_cast<CScriptRef*>(obj);
        Put<int32_t>(b, Method_GetFunctionIndex(value));
        const bool bound = !method->m_bound_self.Is(RValueKind::Unset);
        Put<int32_t>(b, bound ? 1 : 0);
        if (bound && !WriteValue(b, current, &method->m_bound_self)) return false;
        break;
    }
    case int32_t(SequenceObjectKind::AnimCurve): {
        auto* curve = static_cast<CAnimCurve*>(obj);
        PutText(b, curve->Name());
        Put<int32_t>(b, int32_t(curve->m_channels.size()));
        Put<int32_t>(b, curve->m_from_data ? 1 : 0);
        for (CAnimCurveChannel* channel : curve->m_channels)
            if (!WriteCurveChannel(b, current, channel)) break;
        break;
    }
    case int32_t(SequenceObjectKind::CurveChannel):
        WriteCurveChannel(b, current, static_cast<CAnimCurveChannel*>(obj));
        break;
    case int32_t(SequenceObjectKind::CurvePoint): WriteCurvePoint(b, current, static_cast<CCurvePoint*>(obj)); break;
    default: break;
    }
    const int32_t at = b->m_position;
    Put<int32_t>(b, 0);
    if (obj->m_members != nullptr) {
        int32_t count = 0;
        if (!WriteVarMap(b, current, obj->m_members, &count)) return false;
        std::memcpy(b->m_data + at, &count, 4);
    }
    return true;
}

bool RollbackSerializer::WriteObjectRef(IBuffer* b, CInstance* current, const void* identity)
{
    if (current != nullptr && identity == current) {
        Put<uint8_t>(b, uint8_t(ReferenceKind::CurrentInstance));
        return true;
    }
    auto it = m_refs.find(identity);
    if (it != m_refs.end()) {
        Put<uint8_t>(b, uint8_t(ReferenceKind::Seen));
        Put<int32_t>(b, it->second);
        return true;
    }
    Put<uint8_t>(b, uint8_t(ReferenceKind::New));
    Put<int32_t>(b, m_next_ref);
    m_refs.emplace(identity, m_next_ref++);
    return false;
}

bool RollbackSerializer::WriteCurveChannel(IBuffer* b, CInstance* current, CAnimCurveChannel* channel)
{
    PutText(b, channel->Name());
    Put<int32_t>(b, channel->m_type);
    Put<int32_t>(b, channel->m_iterations);
    Put<int32_t>(b, int32_t(channel->m_points.size()));
    for (CCurvePoint* point : channel->m_points) WriteCurvePoint(b, current, point);
    return true;
}

bool RollbackSerializer::WriteCurvePoint(IBuffer* b, CInstance*, CCurvePoint* point)
{
    for (float f : {point->m_posx, point->m_value, point->m_in_x, point->m_in_y, point->m_out_x, point->m_out_y})
        Put<float>(b, f);
    return true;
}

bool RollbackState_WriteInstances(IBuffer* b, uint8_t** id_list, int32_t* id_list_bytes, int32_t* count)
{
    const std::vector<CInstance*> chosen = Rollback_ChooseInstances();
    const int32_t n = int32_t(chosen.size());
    *id_list_bytes = 4 + 4 * n;
    *id_list = new uint8_t[size_t(*id_list_bytes)];
    std::memcpy(*id_list, &n, 4);
    for (int32_t k = 0; k < n; ++k) std::memcpy(*id_list + 4 + 4 * k, &chosen[size_t(k)]->m_id, 4);
    *count = n;
    RollbackSerializer writer(chosen);
    Put<int32_t>(b, n);
    for (CInstance* inst : chosen)
        if (!writer.WriteInstance(b, inst)) return false;
    return true;
}

// ---- the reference check ----

RollbackRefCheck::RollbackRefCheck(const std::vector<CInstance*>& instances)
{
    for (CInstance* inst : instances) m_ids.insert(inst->m_id);
}

void RollbackRefCheck::CheckInstance(CInstance* inst) { ExamineMap(inst, inst->m_members); }

void RollbackRefCheck::ExamineMap(CInstance* inst, const CHashMap* map)
{
    if (map == nullptr) return;
    for (int32_t i = 0; i < map->m_capacity; ++i) {
        const CHashMap::Entry& e = map->m_entries[i];
        if (e.hash > 0 && e.value != nullptr && !e.value->Is(RValueKind::Unset)) Examine(inst, e.key, e.value);
    }
}

void RollbackRefCheck::Examine(CInstance* inst, int32_t var_id, const RValue* value)
{
    switch (value->Kind()) {
    case RValueKind::Array: {
        RefArray* array = value->arr;
        if (array == nullptr || !m_walked.insert(array->m_proxy).second) return;
        for (int32_t i = 0; i < array->m_length; ++i) Examine(inst, var_id, &array->m_items[i]);
        return;
    }
    case RValueKind::Object: {
        QJObjectBase* obj = value->obj;
        if (obj == nullptr || obj->m_kind == int32_t(ObjectKind::Instance) || obj == inst) return;
        if (!m_walked.insert(obj).second) return;
        ExamineMap(inst, obj->m_members);
        return;
    }
    case RValueKind::Ref: {
        const int32_t id = int32_t(uint32_t(uint64_t(value->v64)));
        if (m_ids.count(id) != 0) return;
        const char* name = Variable_GetName(0, var_id);
        DebugConsole().Output(
            "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
            "creating the object in a different room. This reference will be replaced with 'undefined' in "
            "Rollback state.\n",
            name != nullptr ? name : "");
        return;
    }
    default: return;
    }
}
