// Instance commands: creation with its event order, copies, object changes, destroys by
// target and by position, activation and deactivation by object and region, and the count
// and search queries over the room's lists.
#include "engine/object/instance_commands.h"

#include <cfloat>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_iterator.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/object/sprite_shapes.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"
#include "engine/script/dispatch.h"
#include "engine/script/variable_access.h"

namespace {

constexpr uint32_t k_owned_by_sequence = 0x10000 | 0x20000 | 0x800000;
constexpr uint32_t k_destroy_runs_event = 0x400000;

InstanceCommandHooks g_hooks;
int32_t g_deleted = 0;
int32_t g_pending_destroys = 0;
std::vector<CInstance*> g_active_snapshot;
std::vector<CInstance*> g_deactivated_snapshot;

bool is_instance(const CInstance* o) { return Instance_IsInstance(o); }
bool alive(const CInstance* inst) { return (inst->m_inst_flags & k_IfSkipMask) == 0; }
bool gone(const CInstance* inst) { return (inst->m_inst_flags & (k_IfDeleted | k_IfDestroyPending)) != 0; }

bool of_object(const CInstance* inst, int32_t object)
{
    if (inst->m_object_index == object) return true;
    ObjectDef* def = ObjectDef_Find(inst->m_object_index);
    return def != nullptr && def->HasAncestor(object);
}

void event(CInstance* inst, EventType type) { PerformEvent(inst, inst, inst->m_object_index, int32_t(type), 0); }

void mark_snapshot_dirty(const CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfDeactivated) != 0) Instance_DeactivatedListChanged() = true;
    else Instance_ActiveListChanged() = true;
}

RoomStandIn* stand_in() { return dynamic_cast<RoomStandIn*>(Room_Current()); }

CInstance* room_create(float x, float y, float depth, int32_t object)
{
    if (g_hooks.create_at_depth != nullptr) return g_hooks.create_at_depth(x, y, depth, object);
    RoomStandIn* room = stand_in();
    if (room == nullptr) return nullptr;
    CInstance* inst = room->CreateInstance(x, y, object);
    inst->m_depth = depth;
    CollisionTree_AddInstance(inst);
    return inst;
}

// Steps 4 to 8 of a creation: owner, pre-create, variable struct, create, created flag.
CInstance* finish_create(CInstance* inst, QJObjectBase* owner, QJObjectBase* vars)
{
    if (inst == nullptr) return nullptr;
    if (owner != nullptr) {
        inst->m_inst_flags |= k_owned_by_sequence;
        inst->m_sequence_instance = owner;
        GC_WriteBarrier(inst, owner);
    }
    event(inst, EventType::PreCreate);
    if (vars != nullptr) Instance_ApplyVarStruct(inst, vars);
    event(inst, EventType::Create);
    inst->m_inst_flags |= k_IfCreated;
    return inst;
}

bool check_object(int32_t object)
{
    if (Object_Exists(object)) return true;
    RaiseError("Creating instance for non-existing object: %d", object);
    return false;
}

const char* managed_refusal()
{
    return g_hooks.managed_change_refused != nullptr ? g_hooks.managed_change_refused() : nullptr;
}

bool is_managed_object(int32_t object)
{
    ObjectDef* def = ObjectDef_Find(object);
    return def != nullptr && def->Managed();
}

// Region tests share one rule: touching edges count as overlapping.
bool box_outside(const float* b, float l, float t, float r, float btm)
{
    return b[1] > btm || t > b[3] || b[0] > r || l > b[2];
}

void fresh_box(CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfBoxDirty) != 0) Instance_ComputeBoundingBox(inst, true);
}

bool has_shape(const CInstance* inst)
{
    return Sprite_Exists(inst->m_sprite_index) || (inst->m_mask_index >= 0 && Sprite_Exists(inst->m_mask_index));
}

template <class Visit>
void each_active(Visit&& visit)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* inst = room->first_active(); inst != nullptr;) {
        CInstance* next = inst->m_room_next;
        visit(inst);
        inst = next;
    }
}

// Walks the instances of a target, taking each next one before acting on the current one.
template <class Visit>
void each_target(CInstance* self, CInstance* other, int32_t target, Visit&& visit)
{
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr; inst = it.Get()) {
        it.Next();
        if (is_instance(inst)) visit(inst);
    }
}

} // namespace

InstanceCommandHooks& InstanceCommand_Hooks() { return g_hooks; }
int32_t& Instance_DeletedCount() { return g_deleted; }
int32_t& Instance_PendingDestroyCount() { return g_pending_destroys; }

// ---- creation ----

CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth, QJObjectBase* owner,
                                       QJObjectBase* vars)
{
    if (Room_Current() == nullptr || !check_object(object)) return nullptr;
    return finish_create(room_create(x, y, depth, object), owner, vars);
}

CInstance* Command_CreateInstanceLayerId(int32_t object, float x, float y, int32_t layer, QJObjectBase* owner,
                                         QJObjectBase* vars)
{
    if (Room_Current() == nullptr || !check_object(object)) return nullptr;
    if (g_hooks.layer_exists == nullptr || !g_hooks.layer_exists(layer) || g_hooks.create_on_layer == nullptr) {
        ConsoleWriter_Print(true, "Specified layer does not exist\n");
        return nullptr;
    }
    return finish_create(g_hooks.create_on_layer(x, y, layer, object), owner, vars);
}

CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layer, QJObjectBase* owner,
                                           QJObjectBase* vars)
{
    if (Room_Current() == nullptr || !check_object(object)) return nullptr;
    int32_t id = g_hooks.layer_by_name != nullptr ? g_hooks.layer_by_name(layer) : -1;
    if (id < 0 || g_hooks.create_on_layer == nullptr) {
        RaiseError("instance_create_layer :: specified layer \"%s\" does not exist", layer != nullptr ? layer : "");
        return nullptr;
    }
    return finish_create(g_hooks.create_on_layer(x, y, id, object), owner, vars);
}

void Instance_ApplyVarStruct(CInstance* inst, QJObjectBase* vars)
{
    const CHashMap* members = vars->m_members;
    if (members == nullptr) return;
    for (int32_t i = 0; i < members->m_capacity; ++i) {
        const CHashMap::Entry& e = members->m_entries[i];
        if (e.hash == 0 || e.value == nullptr) continue;
        RValue value = *e.value;
        if (!Variable_SetOnObject(inst, e.key, k_NoArrayIndex, &value)) continue;
        RValue* held = inst->FindMemberById(e.key);
        if (held == nullptr || !held->Is(RValueKind::Object) || held->obj == nullptr ||
            held->obj->m_kind != int32_t(ObjectKind::ScriptRef))
            continue;
        auto* shared = static_cast<CScriptRef*>(held->obj);
        if (!shared->m_bound_self.Is(RValueKind::Object) || shared->m_bound_self.obj != vars) continue;
        // A method bound to the struct: the instance gets its own copy bound to itself, and the
        // struct's method follows it to the instance.
        RValue made;
        RValue_NewMethodObject(&made);
        auto* copy = static_cast<CScriptRef*>(made.obj);
        assign_value(&copy->m_function, &shared->m_function);
        assign_value(&copy->m_statics, &shared->m_statics);
        copy->m_native = shared->m_native;
        copy->m_class_name = shared->m_class_name;
        copy->m_flags = CopiedObjectFlags(copy->m_flags, shared->m_flags);
        value_from_object(&copy->m_bound_self, inst);
        GC_WriteBarrier(copy, inst);
        if (copy->m_statics.Is(RValueKind::Object)) GC_WriteBarrier(copy, copy->m_statics.obj);
        PushWriteBarrierOwner(inst);
        assign_value(held, &made);
        PopWriteBarrierOwners(1);
        free_value(&shared->m_bound_self);
        value_from_object(&shared->m_bound_self, inst);
        GC_WriteBarrier(shared, inst);
    }
}

CInstance* Command_InstanceCopy(CInstance* self, bool perform_events)
{
    if (Room_Current() == nullptr) return nullptr;
    if (!is_instance(self)) {
        RaiseError("instance_copy : source is not an instance");
        return nullptr;
    }
    CInstance* copy = nullptr;
    if (g_hooks.new_instance != nullptr) copy = g_hooks.new_instance(self->m_x, self->m_y, self->m_object_index);
    else if (RoomStandIn* room = stand_in()) copy = room->CreateInstance(self->m_x, self->m_y, self->m_object_index);
    if (copy == nullptr) return nullptr;
    int32_t id = copy->m_id;
    Instance_CopyFrom(copy, self, true);
    copy->m_id = id;
    // The copy is not in the tree yet, whatever the source's flags say.
    copy->m_inst_flags &= ~(k_IfOnLayer | k_IfInTree);
    if (g_hooks.add_copied_instance != nullptr) g_hooks.add_copied_instance(copy, self);
    else CollisionTree_AddInstance(copy);
    if (perform_events) {
        event(copy, EventType::PreCreate);
        event(copy, EventType::Create);
        copy->m_inst_flags |= k_IfCreated;
    }
    return copy;
}

// ---- change and destroy ----

void Instance_ChangeObject(CInstance* inst, int32_t object, bool perform_events)
{
    if (!Object_Exists(object)) {
        RaiseError("Asking to change into non-existing object: %d", object);
        return;
    }
    // The record is checked before any of its fields is read: a struct has no object index.
    if (!is_instance(inst)) {
        RaiseError("not an instance");
        return;
    }
    if (inst->m_object_index == object) return;
    if (!perform_events) {
        Instance_SwitchObject(inst, object);
        return;
    }
    if ((inst->m_inst_flags & k_IfDestroying) == 0) {
        event(inst, EventType::Destroy);
        event(inst, EventType::CleanUp);
    }
    Instance_SwitchObject(inst, object);
    event(inst, EventType::PreCreate);
    event(inst, EventType::Create);
}

void Instance_DestroyOne(CInstance* inst)
{
    if (!is_instance(inst)) {
        RaiseError("not an instance");
        return;
    }
    if ((inst->m_inst_flags & k_IfDestroying) != 0) return;
    inst->m_inst_flags |= k_IfDestroying;
    event(inst, EventType::Destroy);
    event(inst, EventType::CleanUp);
    inst->m_inst_flags |= k_IfDeleted;
    ++g_deleted;
    mark_snapshot_dirty(inst);
}

void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool perform_events, bool immediate)
{
    // Self, other and global name one record, which inside methods and callbacks is a struct:
    // destroying it is refused as destroying any record that is not an instance is.
    if (target == -1 || target == -2 || target == -5) {
        CInstance* one = target == -1 ? self : target == -2 ? other : reinterpret_cast<CInstance*>(g_GlobalObject);
        if (one != nullptr && !is_instance(one)) {
            RaiseError("not an instance");
            return;
        }
    }
    bool stop = false;
    each_target(self, other, target, [&](CInstance* inst) {
        if (stop) return;
        if (is_managed_object(inst->m_object_index) && managed_refusal() != nullptr) {
            RaiseError("Unable to destroy managed object during draw or destroy event and before the rollback start "
                       "event.");
            stop = true;
            return;
        }
        if ((inst->m_inst_flags & (k_IfDeleted | k_IfDeactivated)) != 0) return;
        if (!immediate && (inst->m_inst_flags & k_IfManaged) != 0 && Collision_RollbackActive()) {
            if ((inst->m_inst_flags & k_IfDestroyPending) != 0) return;
            inst->m_inst_flags |= k_IfDestroyPending;
            ++g_pending_destroys;
            inst->m_rollback_destroy_frame = g_hooks.rollback_frame != nullptr ? g_hooks.rollback_frame() : 0;
            if (perform_events) inst->m_inst_flags |= k_destroy_runs_event;
            else inst->m_inst_flags &= ~k_destroy_runs_event;
            return;
        }
        if (perform_events) {
            Instance_DestroyOne(inst);
            return;
        }
        event(inst, EventType::CleanUp);
        inst->m_inst_flags |= k_IfDeleted;
        ++g_deleted;
    });
}

void Command_InstanceChange(CInstance* self, int32_t object, bool perform_events)
{
    if (is_instance(self) && is_managed_object(self->m_object_index)) {
        if (const char* text = managed_refusal()) {
            RaiseError("Unable to change managed object: %s", text);
            return;
        }
    }
    Instance_ChangeObject(self, object, perform_events);
}

void Command_PositionChange(float x, float y, int32_t object, bool perform_events)
{
    if (is_managed_object(object)) {
        if (const char* text = managed_refusal()) {
            RaiseError("Unable to change managed object: %s", text);
            return;
        }
    }
    each_active([&](CInstance* inst) {
        if (Instance_CollisionPoint(inst, x, y, true)) Instance_ChangeObject(inst, object, perform_events);
    });
}

void Command_PositionDestroy(float x, float y)
{
    each_active([&](CInstance* inst) {
        if (Instance_CollisionPoint(inst, x, y, true)) Instance_DestroyOne(inst);
    });
}

// ---- snapshots ----

const std::vector<CInstance*>& Instance_ActiveSnapshot()
{
    // Rebuilt on every request: creation does not mark the snapshot out of date, and a walk
    // of the active list is cheaper than a stale answer.
    g_active_snapshot.clear();
    each_active([](CInstance* inst) {
        if (alive(inst)) g_active_snapshot.push_back(inst);
    });
    Instance_ActiveListChanged() = false;
    return g_active_snapshot;
}

const std::vector<CInstance*>& Instance_DeactivatedSnapshot()
{
    g_deactivated_snapshot.clear();
    IObjectRoom* room = Room_Current();
    if (room != nullptr) {
        for (CInstance* list : {room->first_active(), room->first_deactivated()})
            for (CInstance* inst = list; inst != nullptr; inst = inst->m_room_next)
                if ((inst->m_inst_flags & k_IfSkipMask) == k_IfDeactivated) g_deactivated_snapshot.push_back(inst);
    }
    Instance_DeactivatedListChanged() = false;
    return g_deactivated_snapshot;
}

// ---- activation ----

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target)
{
    each_target(self, other, target, [](CInstance* inst) {
        if (alive(inst)) Instance_Deactivate(inst);
    });
}

void Command_DeactivateAll(CInstance* self, bool notme)
{
    std::vector<CInstance*> all = Instance_ActiveSnapshot();
    for (CInstance* inst : all)
        if (alive(inst)) Instance_Deactivate(inst);
    if (notme && is_instance(self) && !gone(self)) Instance_Activate(self);
}

void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notme)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    float right = left + width, bottom = top + height;
    std::vector<CInstance*> candidates;
    for (CInstance* inst = room->first_active(); inst != nullptr; inst = inst->m_room_next) candidates.push_back(inst);
    if (!ActivationChangeList().empty())
        for (CInstance* inst = room->first_deactivated(); inst != nullptr; inst = inst->m_room_next)
            candidates.push_back(inst);
    for (CInstance* inst : candidates) {
        if (!alive(inst)) continue;
        fresh_box(inst);
        if (box_outside(inst->m_bbox, left, top, right, bottom) != inside) Instance_Deactivate(inst);
    }
    if (notme && is_instance(self) && !gone(self) && (self->m_inst_flags & k_IfDeactivated) != 0)
        Instance_Activate(self);
}

void Command_ActivateAll()
{
    std::vector<CInstance*> all = Instance_DeactivatedSnapshot();
    for (CInstance* inst : all) Instance_Activate(inst);
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (is_instance(inst) && !gone(inst)) Instance_Activate(inst);
        return;
    }
    if (target >= 100000) {
        CInstance* inst = FindInstanceByIdObject(target);
        if (inst != nullptr && (inst->m_inst_flags & k_IfDeactivated) != 0 && !gone(inst)) Instance_Activate(inst);
        return;
    }
    if (target != -3 && target < 0) return;
    std::vector<CInstance*> all = Instance_DeactivatedSnapshot();
    for (CInstance* inst : all)
        if (target == -3 || of_object(inst, target)) Instance_Activate(inst);
}

void Command_ActivateRegion(float left, float top, float width, float height, bool inside)
{
    float right = left + width, bottom = top + height;
    std::vector<CInstance*> all = Instance_DeactivatedSnapshot();
    for (CInstance* inst : all) {
        bool outside;
        if (has_shape(inst)) {
            fresh_box(inst);
            outside = box_outside(inst->m_bbox, left, top, right, bottom);
        } else {
            outside = inst->m_y > bottom || top > inst->m_y || inst->m_x > right || inst->m_x < left;
        }
        if (outside != inside) Instance_Activate(inst);
    }
}

// ---- queries ----

int32_t Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        return is_instance(inst) && alive(inst) ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}

bool Instance_AnyExists(CInstance* self, CInstance* other, int32_t target)
{
    // An object: the lists the iterator walks for it (the family list up to its first empty
    // node, the instances changed into the object or activated during this step), looked
    // through here for one that counts. Only whether one does is asked, so the order of the
    // lists does not matter; the card rules ask this of a few objects for every card each frame.
    if (target >= 0 && target < 100000) {
        const ObjectDef* def = ObjectDef_Find(target);
        if (def == nullptr) return false;
        const auto counts = [](const CInstance* inst) {
            return inst->m_kind == int32_t(ObjectKind::Instance) && (inst->m_inst_flags & k_IfSkipMask) == 0;
        };
        for (const InstanceList::Node* node = def->m_family_instances.head; node != nullptr && node->inst != nullptr;
             node = node->next)
            if (counts(node->inst)) return true;
        for (const CInstance* inst : ObjectChangeList())
            if (counts(inst) && of_object(inst, target)) return true;
        for (const CInstance* inst : ActivationChangeList())
            if ((inst->m_inst_flags & k_IfInDeactivatedList) != 0 && counts(inst) && of_object(inst, target))
                return true;
        return false;
    }
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr; it.Next(), inst = it.Get())
        if (inst->m_kind == int32_t(ObjectKind::Instance) && (inst->m_inst_flags & k_IfSkipMask) == 0) return true;
    return false;
}

int32_t Command_InstanceNumber(int32_t target)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return 0;
    int32_t n = 0;
    if (target == -3) {
        each_active([&](CInstance* inst) { n += alive(inst) ? 1 : 0; });
        return n;
    }
    if (target >= 100000) {
        CInstance* inst = FindInstanceByIdObject(target);
        return inst != nullptr && alive(inst) ? 1 : 0;
    }
    ObjectDef* def = target >= 0 ? ObjectDef_Find(target) : nullptr;
    if (def == nullptr) return 0;
    for (InstanceList::Node* node = def->m_family_instances.head; node != nullptr; node = node->next)
        if (alive(node->inst) && (node->inst->m_inst_flags & k_IfObjectChanged) == 0) ++n;
    for (CInstance* inst : ObjectChangeList())
        if (alive(inst) && of_object(inst, target)) ++n;
    for (CInstance* inst : ActivationChangeList())
        if ((inst->m_inst_flags & k_IfInDeactivatedList) != 0 && alive(inst) && of_object(inst, target)) ++n;
    return n;
}

CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n)
{
    if (n < 0) return nullptr;
    int32_t count = 0;
    CInstance* found = nullptr;
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr && found == nullptr; it.Next(), inst = it.Get()) {
        if (!is_instance(inst) || !alive(inst)) continue;
        if (count++ == n) found = inst;
    }
    return found;
}

void Command_InstanceFindAll(CInstance* self, CInstance* other, int32_t target, std::vector<CInstance*>* out)
{
    out->clear();
    InstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* inst = it.Get(); inst != nullptr; it.Next(), inst = it.Get())
        if (is_instance(inst) && alive(inst)) out->push_back(inst);
}

namespace {

CInstance* by_distance(float x, float y, int32_t object, bool nearest)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr || (object != -3 && (object < 0 || object >= 100000))) return nullptr;
    CInstance* best = nullptr;
    float best_d = nearest ? FLT_MAX : -1.0f;
    auto consider = [&](CInstance* inst) {
        if (!alive(inst)) return;
        float dx = inst->m_x - x, dy = inst->m_y - y;
        float d = dx * dx + dy * dy;
        if (nearest ? d < best_d : d > best_d) {
            best_d = d;
            best = inst;
        }
    };
    if (object == -3) {
        each_active(consider);
    } else if (ObjectDef* def = ObjectDef_Find(object)) {
        for (InstanceList::Node* n = def->m_family_instances.head; n != nullptr; n = n->next) consider(n->inst);
    }
    return best;
}

} // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t object) { return by_distance(x, y, object, true); }
CInstance* Command_InstanceFurthest(float x, float y, int32_t object) { return by_distance(x, y, object, false); }

int32_t Command_InstanceIdGet(int32_t n)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr || n < 0) return -4;
    CInstance* inst = room->first_active();
    for (int32_t i = 0; i < n && inst != nullptr; ++i) inst = inst->m_room_next;
    return inst != nullptr ? inst->m_id : -4;
}
