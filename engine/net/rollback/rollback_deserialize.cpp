// The rollback state reader: a blob's instance section back into the running game, into
// instances of no room (for the comparer and the state summary), or one value on its own.
// Every count and length is bounded by the bytes left, so a damaged blob ends in an error or
// a stop and never in a read past its end.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/errors.h"
#include "engine/core/gc_array_thing.h"
#include "engine/core/hash_map.h"
#include "engine/core/instance.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_types.h"
#include "engine/net/rollback/rollback_bytes.h"
#include "engine/net/rollback/rollback_fields.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/instance_commands.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/script/calls.h"
#include "engine/sequence/anim_curve.h"

namespace {

constexpr int64_t k_instance_ref_type = int64_t(0x4000001) << 32;
// The fewest bytes of a member (an empty name and a kind word), a value, a channel (an empty
// name and three counts) and a point.
constexpr int64_t k_min_member = 5, k_min_value = 4, k_min_channel = 13, k_min_point = 24;

bool g_detached_read = false;

void barrier(QJObjectBase* container, QJObjectBase* obj)
{
    if (container != nullptr && obj != nullptr) GC_WriteBarrier(container, obj);
}

}  // namespace

// The reader's bounded reads: a short read raises the cut-short error once and fails.
class RollbackReadGuard {
public:
    static bool Fail(bool* failed, IBuffer* b)
    {
        if (!*failed) {
            *failed = true;
            RaiseError("Rollback data ends too early at byte %d (malformed input?).", b->m_position);
        }
        return false;
    }
};

namespace {

thread_local bool* t_failed = nullptr;

template <typename T>
bool get(IBuffer* b, T* out)
{
    if (*t_failed) return false;
    if (rollback_bytes::Get(b, out)) return true;
    return RollbackReadGuard::Fail(t_failed, b);
}

bool get_text(IBuffer* b, const char** out)
{
    if (*t_failed) return false;
    if (rollback_bytes::GetText(b, out)) return true;
    return RollbackReadGuard::Fail(t_failed, b);
}

// A count read from the blob: at least 0 and no more than the bytes left can hold.
bool get_count(IBuffer* b, int64_t min_bytes, int32_t* out)
{
    if (!get(b, out)) return false;
    if (*out >= 0 && int64_t(*out) * min_bytes <= rollback_bytes::Left(b)) return true;
    *t_failed = true;
    RaiseError("Invalid count %d in rollback data (malformed input?).", *out);
    return false;
}

// Sets the failure flag of one reader for the reads of one call chain.
class FailScope {
public:
    explicit FailScope(bool* flag) : m_prev(t_failed) { t_failed = flag; }
    ~FailScope() { t_failed = m_prev; }

private:
    bool* m_prev;
};

}  // namespace

RollbackDeserializer::RollbackDeserializer(const std::vector<int32_t>& saved_ids)
    : m_ids(saved_ids), m_mapping(!saved_ids.empty())
{
}

RollbackDeserializer::~RollbackDeserializer()
{
    for (auto& entry : m_refs) free_value(&entry.second);
}

bool RollbackDeserializer::ReadInstance(IBuffer* b, CInstance* inst, bool fresh)
{
    FailScope scope(&m_failed);
    uint32_t flags = 0;
    if (!get(b, &flags)) return false;
    inst->m_inst_flags = flags | (inst->m_inst_flags & k_IfOnLayer);
    rollback_fields::VisitMain(inst, [&](const char*, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        T v{};
        if (!get(b, &v)) return;
        if (static_cast<void*>(&field) == static_cast<void*>(&inst->m_object_index)) {
            if (fresh) {
                const bool link = !g_detached_read && (inst->m_inst_flags & k_IfDeactivated) == 0;
                Instance_SetObjectIndex(inst, int32_t(v), link);
            }
            return;
        }
        field = v;
    });
    int32_t persistent = 0;
    if (!get(b, &persistent)) return false;
    inst->m_inst_flags = persistent != 0 ? inst->m_inst_flags | k_IfPersistent : inst->m_inst_flags & ~k_IfPersistent;
    for (int32_t& a : inst->m_alarms) get(b, &a);
    int32_t has_path = 0;
    if (!get(b, &has_path)) return false;
    if (has_path != 0) {
        PathRecord p;
        rollback_fields::VisitPath(p, [&](const char*, auto& field) { get(b, &field); });
        if (m_failed) return false;
        PathRecord& live = Instance_EnsurePathRecord(inst);
        live = p;
        live.path_position = std::clamp(live.path_position, 0.0f, 1.0f);
        live.path_position_previous = std::clamp(live.path_position_previous, 0.0f, 1.0f);
    }
    get(b, &inst->m_behaviour_short);
    get(b, &inst->m_last_frame_count);
    int32_t members = 0;
    if (!get_count(b, k_min_member, &members)) return false;
    for (int32_t i = 0; i < members; ++i)
        if (!ReadMember(b, inst, inst)) break;
    return !m_failed;
}

bool RollbackDeserializer::ReadMember(IBuffer* b, CInstance* current, QJObjectBase* object)
{
    FailScope scope(&m_failed);
    const char* name = nullptr;
    if (!get_text(b, &name)) return false;
    const std::string key = name;
    RValue value;
    value_from_undefined(&value);
    const size_t mark = m_deferred.size();
    const bool ok = ReadValue(b, current, object, &value);
    RValue* cell = nullptr;
    if (ok && object != nullptr) {
        object->AddRValue(key.c_str(), &value, 0);
        const int32_t id = Services().find_slot(key.c_str());
        if (id >= 0 && object->IsExtensible()) cell = object->GetOrCreateMember(id);
    }
    // A reference still waiting for its instance now lives in the member's cell.
    for (size_t k = mark; k < m_deferred.size();) {
        if (m_deferred[k].slot != &value) {
            ++k;
        } else if (cell != nullptr) {
            m_deferred[k++].slot = cell;
        } else {
            m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(k));
        }
    }
    free_value(&value);
    return ok;
}

bool RollbackDeserializer::ReadValue(IBuffer* b, CInstance* current, QJObjectBase* container, RValue* out)
{
    FailScope scope(&m_failed);
    value_from_undefined(out);
    out->flags = 0;
    uint32_t kind = 0;
    if (!get(b, &kind)) return false;
    switch (RValueKind(kind & k_RValueKindMask)) {
    case RValueKind::Number:
    case RValueKind::Bool:
        if (!get(b, &out->real)) return false;
        out->kind = kind;
        return true;
    case RValueKind::Ptr:
    case RValueKind::Int64:
        if (!get(b, &out->v64)) return false;
        out->kind = kind;
        return true;
    case RValueKind::Int32:
        if (!get(b, &out->v32)) return false;
        out->kind = kind;
        return true;
    case RValueKind::Undefined:
    case RValueKind::Null: out->kind = kind; return true;
    case RValueKind::String: {
        const char* text = nullptr;
        if (!get_text(b, &text)) return false;
        RValue_AssignString(out, text);
        return true;
    }
    case RValueKind::Array: {
        out->arr = nullptr;
        out->kind = uint32_t(RValueKind::Array);
        if (ReadObjectRef(b, current, container, out, int32_t(ObjectKind::ArrayThing))) return !m_failed;
        RefArray* array = out->arr;
        int32_t length = 0;
        if (!get_count(b, k_min_value, &length)) return false;
        if (array == nullptr) return false;
        if (length > 0) RefArray_EnsureLength(array, length);
        for (int32_t i = 0; i < length; ++i)
            if (!ReadValue(b, current, array->m_proxy, &array->m_items[i])) return false;
        return true;
    }
    case RValueKind::Object:
        value_from_object(out, nullptr);
        ReadObject(b, current, container, out);
        return !m_failed;
    case RValueKind::Ref: {
        int32_t k = 0;
        if (!get(b, &k)) return false;
        int32_t id = k;
        if (m_mapping) {
            if (k >= 0 && size_t(k) < m_ids.size()) {
                id = m_ids[size_t(k)];
            } else {
                RaiseError(
                    "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in "
                    "[0, %d].",
                    k, int32_t(m_ids.size()));
            }
        }
        out->v64 = int64_t(uint32_t(id)) | k_instance_ref_type;
        out->kind = kind;
        return true;
    }
    default:
        // Nothing says how long the payload of an unknown kind is: the value is undefined and
        // the read stops here.
        m_failed = true;
        RaiseError("Invalid RValue in deserialisation.");
        return false;
    }
}

bool RollbackDeserializer::ReadObject(IBuffer* b, CInstance* current, QJObjectBase* container, RValue* slot)
{
    FailScope scope(&m_failed);
    int32_t null_flag = 0, kind = 0;
    if (!get(b, &null_flag)) return false;
    if (null_flag != 0) return true;
    if (!get(b, &kind)) return false;
    if (kind == int32_t(ObjectKind::Instance)) {
        int32_t id = 0, object = 0;
        if (!get(b, &id) || !get(b, &object)) return false;
        CInstance* inst = nullptr;
        if (id == -1) {
            inst = current;
        } else {
            inst = FindInstanceByIdObject(id);
            if (inst == nullptr) m_deferred.push_back({slot, id, object});
        }
        slot->obj = inst;
        barrier(container, inst);
        return true;
    }
    if (ReadObjectRef(b, current, container, slot, kind)) return !m_failed;
    QJObjectBase* obj = slot->obj;
    bool ok = true;
    if (obj != nullptr) {
        if (kind == int32_t(SequenceObjectKind::AnimCurve)) ok = ReadCurve(b, obj);
        else if (kind == int32_t(SequenceObjectKind::CurveChannel)) ok = ReadCurveChannel(b, obj);
        else if (kind == int32_t(SequenceObjectKind::CurvePoint)) ok = ReadCurvePoint(b, obj);
    }
    if (!ok) return false;
    int32_t members = 0;
    if (!get_count(b, k_min_member, &members)) return false;
    // Without an object (one that could not be made) the members are read and dropped.
    for (int32_t i = 0; i < members; ++i)
        if (!ReadMember(b, current, obj)) return false;
    return true;
}

bool RollbackDeserializer::ReadObjectRef(IBuffer* b, CInstance* current, QJObjectBase* container, RValue* slot,
                                         int32_t kind)
{
    FailScope scope(&m_failed);
    // Arrays are read into array values, everything else into struct values.
    const bool array = slot->Is(RValueKind::Array);
    uint8_t ref_kind = 0;
    if (!get(b, &ref_kind)) return true;
    switch (ReferenceKind(ref_kind)) {
    case ReferenceKind::New: {
        int32_t ref = 0;
        if (!get(b, &ref)) return true;
        if (kind == int32_t(ObjectKind::ScriptRef)) {
            int32_t function = 0, has_self = 0;
            if (!get(b, &function)) return true;
            MakeMethodValue(slot, function, nullptr);
            auto* method = static_cast<CScriptRef*>(slot->obj);
            barrier(container, method);
            value_copy_construct(&m_refs[ref], slot);
            if (!get(b, &has_self)) return true;
            value_init_unset(&method->m_bound_self);
            if (has_self != 0 && !ReadValue(b, current, method, &method->m_bound_self)) return true;
            return false;
        }
        CreateObject(slot, kind, container);
        RValue& entry = m_refs[ref];
        free_value(&entry);
        value_copy_construct(&entry, slot);
        return false;
    }
    case ReferenceKind::Seen: {
        int32_t ref = 0;
        if (!get(b, &ref)) return true;
        auto it = m_refs.find(ref);
        // A RefID of an array where an object belongs (or the reverse) names nothing usable.
        if (it == m_refs.end() || it->second.Is(RValueKind::Array) != array) {
            RaiseError("RefID %d has no object (malformed input?).", ref);
            return true;
        }
        if (array) {
            copy_value_ref(slot, &it->second);
            if (slot->arr != nullptr) barrier(container, slot->arr->m_proxy);
        } else {
            slot->obj = it->second.obj;
            barrier(container, slot->obj);
        }
        return true;
    }
    case ReferenceKind::CurrentInstance:
        if (!array) {
            slot->obj = current;
            barrier(container, current);
        }
        return true;
    case ReferenceKind::NewWithoutId: CreateObject(slot, kind, container); return false;
    default: RaiseError("Invalid ReferenceKind %d (malformed input?).", int32_t(ref_kind)); return true;
    }
}

QJObjectBase* RollbackDeserializer::CreateObject(RValue* slot, int32_t kind, QJObjectBase* container)
{
    QJObjectBase* obj = nullptr;
    switch (kind) {
    case int32_t(ObjectKind::Struct):
        obj = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::Struct, false);
        Services().init_plain_struct(obj);
        obj->m_class_name = "___struct___";
        break;
    case int32_t(ObjectKind::ArrayThing): {
        if (!slot->Is(RValueKind::Array)) {
            RaiseError("No idea how to create OBJECT_KIND=%d.", kind);
            return nullptr;
        }
        RefArray* array = RefArray_Create();
        slot->arr = array;
        slot->kind = uint32_t(RValueKind::Array);
        barrier(container, array->m_proxy);
        return array->m_proxy;
    }
    case int32_t(SequenceObjectKind::AnimCurve): obj = AnimCurveManager::CreateCurve(); break;
    case int32_t(SequenceObjectKind::CurveChannel): obj = new CAnimCurveChannel(); break;
    case int32_t(SequenceObjectKind::CurvePoint): obj = new CCurvePoint(); break;
    default: RaiseError("No idea how to create OBJECT_KIND=%d.", kind); break;
    }
    if (kind == int32_t(ObjectKind::ArrayThing)) return nullptr;
    value_from_object(slot, obj);
    barrier(container, obj);
    return obj;
}

bool RollbackDeserializer::ReadCurve(IBuffer* b, QJObjectBase* object)
{
    FailScope scope(&m_failed);
    auto* curve = static_cast<CAnimCurve*>(object);
    const char* name = nullptr;
    int32_t count = 0, flag = 0;
    if (!get_text(b, &name)) return false;
    curve->SetName(name);
    if (!get_count(b, k_min_channel, &count) || !get(b, &flag)) return false;
    curve->m_from_data = flag != 0;
    std::vector<CAnimCurveChannel*> channels;
    for (int32_t i = 0; i < count && !m_failed; ++i) {
        auto* channel = new CAnimCurveChannel();
        channels.push_back(channel);
        ReadCurveChannel(b, channel);
    }
    curve->SetChannels(channels);
    return !m_failed;
}

bool RollbackDeserializer::ReadCurveChannel(IBuffer* b, QJObjectBase* object)
{
    FailScope scope(&m_failed);
    auto* channel = static_cast<CAnimCurveChannel*>(object);
    const char* name = nullptr;
    int32_t type = 0, iterations = 0, count = 0;
    if (!get_text(b, &name) || !get(b, &type) || !get(b, &iterations)) return false;
    channel->SetName(name);
    channel->m_type = type;
    channel->m_iterations = iterations;
    if (!get_count(b, k_min_point, &count)) return false;
    std::vector<CCurvePoint*> points;
    for (int32_t i = 0; i < count && !m_failed; ++i) {
        auto* point = new CCurvePoint();
        points.push_back(point);
        ReadCurvePoint(b, point);
    }
    channel->SetPoints(points);
    return !m_failed;
}

bool RollbackDeserializer::ReadCurvePoint(IBuffer* b, QJObjectBase* object)
{
    FailScope scope(&m_failed);
    auto* point = static_cast<CCurvePoint*>(object);
    for (float* f : {&point->m_posx, &point->m_value, &point->m_in_x, &point->m_in_y, &point->m_out_x, &point->m_out_y})
        get(b, f);
    return !m_failed;
}

void RollbackDeserializer::ResolveInstanceRefs()
{
    for (const Deferred& d : m_deferred) {
        if (CInstance* inst = FindInstanceByIdObject(d.id)) {
            value_from_object(d.slot, inst);
            continue;
        }
        const char* name = Object_GetName(d.object);
        RaiseError("Couldn't find instance %d of object %d (%s) referenced in rollback data.", d.id, d.object,
                   name != nullptr ? name : "<undefined>");
    }
    m_deferred.clear();
}

namespace {

// After a record was read into a live instance: put it back on the layer its layer id names
// when the layer that holds its element is another one.
void repair_layer(CRoom* room, CInstance* inst)
{
    if (inst->m_layer_id == -1) return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, inst->m_layer_id);
    if (layer == nullptr) return;
    const int32_t holding = CLayerManager::GetInstanceLayerID(room, inst->m_id);
    if (holding == layer->id) return;
    inst->m_layer_id = holding;
    CLayerManager::AddInstanceToLayer(room, layer, inst);
}

CInstance* new_room_instance() { return Room_CreateInstance(0.0f, 0.0f, Object_InternalIndex()); }

}  // namespace

bool RollbackState_ReadInstances(IBuffer* b, const uint8_t* id_list, int32_t id_list_bytes)
{
    std::vector<int32_t> ids;
    if (id_list != nullptr && id_list_bytes >= 4) {
        int32_t n = 0;
        std::memcpy(&n, id_list, 4);
        n = std::clamp(n, 0, (id_list_bytes - 4) / 4);
        ids.resize(size_t(n));
        if (n > 0) std::memcpy(ids.data(), id_list + 4, size_t(n) * 4);
    }
    const std::unordered_set<int32_t> wanted(ids.begin(), ids.end());
    std::unordered_map<int32_t, CInstance*> live;
    CRoom* room = Runner_CurrentRoom();
    if (room != nullptr) {
        for (CInstance* inst : room->active.Snapshot()) {
            const uint32_t f = inst->m_inst_flags;
            if ((f & k_IfManaged) == 0 || (f & (k_IfDeleted | k_IfDeactivated)) != 0) continue;
            if (wanted.count(inst->m_id) != 0) {
                live[inst->m_id] = inst;
                continue;
            }
            if ((f & k_IfDestroyPending) != 0 && inst->m_rollback_destroy_frame <= Run_GetRollbackFrame()) continue;
            Instance_Destroy(inst, inst, -1, false, true);
        }
    }
    RollbackDeserializer reader(ids);
    int32_t n = 0;
    {
        bool failed = false;
        FailScope scope(&failed);
        if (!get(b, &n)) return false;
    }
    if (id_list != nullptr || n == 0) {
        for (int32_t id : ids) {
            auto it = live.find(id);
            if (it != live.end()) {
                if (!reader.ReadInstance(b, it->second, false)) return false;
                if (room != nullptr) repair_layer(room, it->second);
                continue;
            }
            CInstance* inst = new_room_instance();
            if (inst == nullptr || !reader.ReadInstance(b, inst, true)) return false;
        }
    } else {
        if (n < 0 || int64_t(n) * k_RollbackRecordBytes > rollback_bytes::Left(b)) {
            RaiseError("Invalid count %d in rollback data (malformed input?).", n);
            return false;
        }
        for (int32_t i = 0; i < n; ++i) {
            CInstance* inst = new_room_instance();
            if (inst == nullptr || !reader.ReadInstance(b, inst, true)) return false;
        }
    }
    reader.ResolveInstanceRefs();
    return true;
}

bool RollbackState_ReadDetached(IBuffer* b, std::vector<CInstance*>* out)
{
    int32_t n = 0;
    {
        bool failed = false;
        FailScope scope(&failed);
        if (!get_count(b, k_RollbackRecordBytes, &n)) return false;
    }
    RollbackDeserializer reader({});
    struct Detached {
        bool prev;
        Detached() : prev(g_detached_read) { g_detached_read = true; }
        ~Detached() { g_detached_read = prev; }
    } detached;
    for (int32_t i = 0; i < n; ++i) {
        auto* inst = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex());
        Instance_SetObjectIndex(inst, -1, false);
        out->push_back(inst);
        if (!reader.ReadInstance(b, inst, true)) return false;
    }
    return true;
}

void RollbackState_FreeDetached(std::vector<CInstance*>* instances)
{
    for (CInstance* inst : *instances) {
        inst->FreeFromRoom();
        GC_UnregisterObject(inst);
    }
    instances->clear();
}
