// Instance state: setters with their derived state (simple-draw flag, dirty box, collision
// tree, speed and direction), binding to an object, deferred object change, activation,
// copying and the object subsystem's part of freeing an instance.
#include "engine/object/instance_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/instance.h"
#include "engine/core/write_barrier.h"
#include "engine/object/collision_tree.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/sprite_shapes.h"

namespace {

constexpr float k_pi = 3.1415927f;

CollisionTreeHooks g_tree;
std::vector<CInstance*> g_object_changes;
std::vector<CInstance*> g_activation_changes;
bool g_active_changed = false;
bool g_deactivated_changed = false;

float snap(float v)
{
    float r = std::round(v);
    return std::fabs(v - r) < 1e-4f ? r : v;
}

void dirty(CInstance* inst)
{
    inst->m_inst_flags |= k_IfBoxDirty;
    Instance_UpdateCollisionTree(inst);
}

// dirty() for a position write, which every step that moves an instance makes twice (x, then
// y). With the tree's own update installed, an instance the tree neither holds nor follows is
// passed over here, as that update would pass over it, without the call through the hook.
void moved(CInstance* inst)
{
    inst->m_inst_flags |= k_IfBoxDirty;
    if (g_tree.update == CollisionTree_UpdateInstance) {
        const ObjectDef* def = static_cast<const ObjectDef*>(inst->m_object_def);
        if (def == nullptr || !CollisionTree_Follows(inst->m_inst_flags, def->m_flags)) return;
        CollisionTree_UpdateInstance(inst);
        return;
    }
    Instance_UpdateCollisionTree(inst);
}

void remove_from(std::vector<CInstance*>& list, CInstance* inst)
{
    list.erase(std::remove(list.begin(), list.end(), inst), list.end());
}

// Solid, tree membership, visible and persistent from the object (binding and switching).
void apply_object_flags(CInstance* inst, ObjectDef* def)
{
    if (def->Solid()) {
        inst->m_inst_flags |= k_IfSolid | k_IfBoxDirty;
        Instance_UpdateCollisionTree(inst);
    } else {
        inst->m_inst_flags &= ~k_IfSolid;
        bool all = g_tree.all_instances_mode != nullptr && g_tree.all_instances_mode();
        if (!all && (def->m_flags & (k_ObjCollides | k_ObjTreeTracked)) == 0) Instance_RemoveFromCollisionTree(inst);
    }
    inst->m_inst_flags = def->Visible() ? inst->m_inst_flags | k_IfVisible : inst->m_inst_flags & ~k_IfVisible;
    inst->m_inst_flags = def->Persistent() ? inst->m_inst_flags | k_IfPersistent : inst->m_inst_flags & ~k_IfPersistent;
}

} // namespace

CollisionTreeHooks& Object_CollisionTreeHooks() { return g_tree; }

void Instance_UpdateCollisionTree(CInstance* inst)
{
    if (g_tree.update != nullptr) g_tree.update(inst);
}

void Instance_RemoveFromCollisionTree(CInstance* inst)
{
    if (g_tree.remove != nullptr) g_tree.remove(inst);
}

ObjectDef* Instance_ObjectDef(const CInstance* inst) { return static_cast<ObjectDef*>(inst->m_object_def); }

PathRecord* Instance_PathRecord(CInstance* inst) { return static_cast<PathRecord*>(inst->m_path_timeline); }

PathRecord& Instance_EnsurePathRecord(CInstance* inst)
{
    if (inst->m_path_timeline == nullptr) {
        inst->m_path_timeline = new PathRecord();
        Instance_MotionMayStart();
    }
    return *static_cast<PathRecord*>(inst->m_path_timeline);
}

// ---- setters ----

void Instance_SetXThenY(CInstance* inst, float x, float y)
{
    // With every number finite neither write starts motion, and each takes effect unless its
    // coordinate is unchanged on an instance without a skeleton. What the writes leave in the
    // collision tree's lists is the instance at the head of each it belongs to, whether it is
    // put there once or twice: it is put there once. Any other case, or another tree's update,
    // makes the two writes.
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(inst->m_x) && std::isfinite(inst->m_y);
    if (!finite || g_tree.update != CollisionTree_UpdateInstance) {
        Instance_SetX(inst, x);
        Instance_SetY(inst, y);
        return;
    }
    const bool skeleton = inst->m_skeleton != nullptr;
    const bool x_moves = !(x == inst->m_x && !skeleton), y_moves = !(y == inst->m_y && !skeleton);
    if (x_moves) inst->m_x = x;
    if (y_moves) inst->m_y = y;
    if (x_moves || y_moves) moved(inst);
}

void Instance_SetPosition(CInstance* inst, float x, float y)
{
    // Skeleton instances are the sprite subsystem's; without one an unchanged position is
    // left alone.
    if (x == inst->m_x && y == inst->m_y && inst->m_skeleton == nullptr) return;
    inst->m_x = x;
    inst->m_y = y;
    if (x != x || y != y) Instance_MotionMayStart();
    moved(inst);
}

// The other coordinate is left as it is; when it is not a number, the full setter would not
// take the write for unchanged and would start motion, and so do these. A write of another
// value, the usual one (a step moves the instance), is the first test's answer.
void Instance_SetX(CInstance* inst, float x)
{
    const float y = inst->m_y;
    if (x != inst->m_x || y != y || inst->m_skeleton != nullptr) [[likely]] {
        inst->m_x = x;
        if (__builtin_isunordered(x, y)) [[unlikely]]
            Instance_MotionMayStart();
        moved(inst);
    }
}

void Instance_SetY(CInstance* inst, float y)
{
    const float x = inst->m_x;
    if (y != inst->m_y || x != x || inst->m_skeleton != nullptr) [[likely]] {
        inst->m_y = y;
        if (__builtin_isunordered(x, y)) [[unlikely]]
            Instance_MotionMayStart();
        moved(inst);
    }
}

void Instance_UpdateSimpleDrawFlag(CInstance* inst)
{
    bool simple = inst->m_image_xscale == 1.0f && inst->m_image_yscale == 1.0f && inst->m_image_angle == 0.0f &&
                  inst->m_image_blend == 0xFFFFFF && inst->m_image_alpha == 1.0f;
    inst->m_inst_flags = simple ? inst->m_inst_flags | k_IfSimpleDraw : inst->m_inst_flags & ~k_IfSimpleDraw;
}

namespace {
void set_transform(CInstance* inst, float* field, float v)
{
    if (*field == v) return;
    *field = v;
    Instance_UpdateSimpleDrawFlag(inst);
    dirty(inst);
}
} // namespace

void Instance_SetImageAngle(CInstance* inst, float a) { set_transform(inst, &inst->m_image_angle, a); }
void Instance_SetImageXScale(CInstance* inst, float s) { set_transform(inst, &inst->m_image_xscale, s); }
void Instance_SetImageYScale(CInstance* inst, float s) { set_transform(inst, &inst->m_image_yscale, s); }

void Instance_SetImageAlpha(CInstance* inst, float a)
{
    inst->m_image_alpha = a;
    Instance_UpdateSimpleDrawFlag(inst);
}

void Instance_SetImageBlend(CInstance* inst, uint32_t colour)
{
    inst->m_image_blend = colour;
    Instance_UpdateSimpleDrawFlag(inst);
}

void Instance_SetMaskIndex(CInstance* inst, int32_t mask)
{
    if (inst->m_mask_index == mask) return;
    inst->m_mask_index = mask;
    dirty(inst);
}

void Instance_SetSpriteIndex(CInstance* inst, int32_t sprite)
{
    if (sprite == inst->m_sprite_index) return;
    inst->m_last_frame_count = -1.0f;
    inst->m_sprite_index = sprite;
    if (InstanceHooks().free_skeleton != nullptr) InstanceHooks().free_skeleton(inst);
    inst->m_skeleton = nullptr;
    SpriteShape shape;
    int32_t frames = Sprite_Shape(sprite, &shape) ? shape.frames : 0;
    if (int32_t(inst->m_image_index) >= frames) inst->m_image_index = 0.0f;
    inst->m_frame_advance = 0.0f;
    dirty(inst);
}

void Instance_SetHSpeed(CInstance* inst, float v)
{
    if (inst->m_hspeed == v) return;
    inst->m_hspeed = v;
    Instance_UpdateSpeedDirection(inst);
}

void Instance_SetVSpeed(CInstance* inst, float v)
{
    if (inst->m_vspeed == v) return;
    inst->m_vspeed = v;
    Instance_UpdateSpeedDirection(inst);
}

void Instance_SetSpeed(CInstance* inst, float v)
{
    if (inst->m_speed == v) return;
    inst->m_speed = v;
    Instance_UpdateHVSpeed(inst);
}

void Instance_SetDirection(CInstance* inst, float d)
{
    float m = std::fmod(d, 360.0f);
    if (m < 0.0f) m += 360.0f;
    inst->m_direction = m;
    Instance_UpdateHVSpeed(inst);
}

void Instance_UpdateSpeedDirection(CInstance* inst)
{
    float h = inst->m_hspeed;
    float v = inst->m_vspeed;
    float dir;
    if (h != 0.0f) {
        float d = float(std::atan2(double(v), double(h)) * 180.0 / double(k_pi));
        dir = d <= 0.0f ? -d : 360.0f - d;
    } else {
        dir = v > 0.0f ? 270.0f : v < 0.0f ? 90.0f : 0.0f;
    }
    inst->m_direction = std::fmod(snap(dir), 360.0f);
    inst->m_speed = snap(float(std::sqrt(double(h) * h + double(v) * v)));
    Instance_MotionMayStart();
    dirty(inst);
}

void Instance_UpdateHVSpeed(CInstance* inst)
{
    double r = double(inst->m_direction) * double(k_pi) / 180.0;
    inst->m_hspeed = snap(float(double(inst->m_speed) * std::cos(r)));
    inst->m_vspeed = snap(float(-double(inst->m_speed) * std::sin(r)));
    Instance_MotionMayStart();
    dirty(inst);
}

// The first motion step of an instance each update: friction brings the speed towards 0 (a
// negative friction speeds it up) without passing through it, then gravity pulls along its
// direction.
void Instance_ApplyFrictionAndGravity(CInstance* inst)
{
    if (inst->m_friction != 0.0f) {
        float s = inst->m_speed;
        float next = s > 0.0f ? s - inst->m_friction : s + inst->m_friction;
        if ((s > 0.0f && next < 0.0f) || (s < 0.0f && next > 0.0f)) {
            inst->m_speed = 0.0f;
            Instance_UpdateHVSpeed(inst);
        } else if (s != 0.0f && next != s) {
            inst->m_speed = next;
            Instance_UpdateHVSpeed(inst);
        }
    }
    if (inst->m_gravity != 0.0f) {
        double a = double(inst->m_gravity_direction) * double(k_pi) / 180.0;
        inst->m_hspeed += float(std::cos(a) * double(inst->m_gravity));
        inst->m_vspeed -= float(std::sin(a) * double(inst->m_gravity));
        Instance_UpdateSpeedDirection(inst);
    }
}

void Instance_SetPathField(CInstance* inst, PathField field, double value)
{
    PathRecord& p = Instance_EnsurePathRecord(inst);
    float f = float(value);
    switch (field) {
    case PathField::PathIndex: p.path_index = int32_t(value); break;
    case PathField::PathPosition: p.path_position = std::clamp(f, 0.0f, 1.0f); break;
    case PathField::PathPositionPrevious: p.path_position_previous = std::clamp(f, 0.0f, 1.0f); break;
    case PathField::PathSpeed: p.path_speed = f; break;
    case PathField::PathScale: p.path_scale = f; break;
    case PathField::PathOrientation: p.path_orientation = f; break;
    case PathField::PathEndAction: p.path_end_action = int32_t(value); break;
    case PathField::PathStartX: p.path_start_x = f; break;
    case PathField::PathStartY: p.path_start_y = f; break;
    case PathField::TimelineIndex: p.timeline_index = int32_t(value); break;
    case PathField::TimelinePrevPosition: p.timeline_prev_position = f; break;
    case PathField::TimelinePosition: p.timeline_position = f; break;
    case PathField::TimelineSpeed: p.timeline_speed = f; break;
    }
}

// ---- object binding ----

void Instance_SetObjectIndex(CInstance* inst, int32_t index, bool link)
{
    inst->m_object_index = index;
    if (ObjectDef* old = Instance_ObjectDef(inst)) {
        old->RemoveInstance(inst);
        inst->m_object_def = nullptr;
    }
    if (index == -1) {
        inst->m_object_index = 0;
        return;
    }
    ObjectDef* def = ObjectDef_Find(index);
    if (def == nullptr) return;
    inst->m_object_def = def;
    if (link) def->AddInstance(inst);
    inst->m_mask_index = def->m_mask;
    inst->m_depth = float(def->m_depth);
    apply_object_flags(inst, def);
    Instance_SetSpriteIndex(inst, def->m_sprite);
    inst->m_inst_flags = def->Managed() ? inst->m_inst_flags | k_IfManaged : inst->m_inst_flags & ~k_IfManaged;
    dirty(inst);
}

void Instance_SwitchObject(CInstance* inst, int32_t index)
{
    if ((inst->m_inst_flags & k_IfObjectChanged) == 0 &&
        std::find(g_object_changes.begin(), g_object_changes.end(), inst) == g_object_changes.end())
        g_object_changes.push_back(inst);
    inst->m_inst_flags |= k_IfObjectChanged;
    if (inst->m_prev_object_def == nullptr) inst->m_prev_object_def = inst->m_object_def;
    inst->m_object_index = index;
    ObjectDef* def = ObjectDef_Find(index);
    inst->m_object_def = def;
    if (def == nullptr) return;
    inst->m_mask_index = def->m_mask;
    apply_object_flags(inst, def);
    Instance_SetSpriteIndex(inst, def->m_sprite);
    if (InstanceHooks().physics_switch_object) InstanceHooks().physics_switch_object(inst);
    dirty(inst);
}

void Instance_RelinkObjectLists(CInstance* inst)
{
    if (auto* prev = static_cast<ObjectDef*>(inst->m_prev_object_def)) prev->RemoveInstance(inst);
    inst->m_prev_object_def = nullptr;
    if (ObjectDef* def = Instance_ObjectDef(inst)) def->AddInstance(inst);
}

// ---- activation ----

void Instance_SetDeactivated(CInstance* inst, bool on)
{
    bool was = (inst->m_inst_flags & k_IfDeactivated) != 0;
    if (!on && was) Instance_UpdateCollisionTree(inst);
    inst->m_inst_flags = on ? inst->m_inst_flags | k_IfDeactivated : inst->m_inst_flags & ~k_IfDeactivated;
    if (was != on) g_active_changed = g_deactivated_changed = true;
}

void Instance_Deactivate(CInstance* inst)
{
    if ((inst->m_inst_flags & k_IfInDeactivatedList) == 0 &&
        std::find(g_activation_changes.begin(), g_activation_changes.end(), inst) == g_activation_changes.end())
        g_activation_changes.push_back(inst);
    bool was = (inst->m_inst_flags & k_IfDeactivated) != 0;
    inst->m_inst_flags |= k_IfDeactivated;
    if (!was) g_active_changed = g_deactivated_changed = true;
}

void Instance_Activate(CInstance* inst)
{
    if (std::find(g_activation_changes.begin(), g_activation_changes.end(), inst) == g_activation_changes.end())
        g_activation_changes.push_back(inst);
    bool was = (inst->m_inst_flags & k_IfDeactivated) != 0;
    if (was) Instance_UpdateCollisionTree(inst);
    inst->m_inst_flags &= ~k_IfDeactivated;
    if (was) g_active_changed = g_deactivated_changed = true;
}

// ---- copy ----

void Instance_CopyFrom(CInstance* inst, CInstance* src, bool link)
{
    if (ObjectDef* old = Instance_ObjectDef(inst)) old->RemoveInstance(inst);
    inst->m_last_frame_count = -1.0f;
    inst->m_id = src->m_id;
    inst->m_sprite_index = src->m_sprite_index;
    inst->m_sequence_time = src->m_sequence_time;
    inst->m_last_sequence_time = src->m_last_sequence_time;
    inst->m_sequence_dir = src->m_sequence_dir;
    inst->m_image_index = src->m_image_index;
    inst->m_frame_advance = src->m_frame_advance;
    inst->m_image_speed = src->m_image_speed;
    inst->m_image_xscale = src->m_image_xscale;
    inst->m_image_yscale = src->m_image_yscale;
    inst->m_image_angle = src->m_image_angle;
    inst->m_image_alpha = src->m_image_alpha;
    inst->m_image_blend = src->m_image_blend;
    inst->m_mask_index = src->m_mask_index;
    inst->m_depth = src->m_depth;
    inst->m_x = src->m_x;
    inst->m_y = src->m_y;
    inst->m_xstart = src->m_xstart;
    inst->m_ystart = src->m_ystart;
    inst->m_xprevious = src->m_xprevious;
    inst->m_yprevious = src->m_yprevious;
    inst->m_direction = src->m_direction;
    inst->m_speed = src->m_speed;
    inst->m_friction = src->m_friction;
    inst->m_gravity_direction = src->m_gravity_direction;
    inst->m_gravity = src->m_gravity;
    inst->m_hspeed = src->m_hspeed;
    inst->m_vspeed = src->m_vspeed;
    Instance_MotionMayStart();
    if ((src->m_inst_flags & k_IfBoxDirty) != 0) {
        dirty(inst);
    } else {
        inst->m_inst_flags &= ~k_IfBoxDirty;
    }
    std::copy(src->m_bbox, src->m_bbox + 4, inst->m_bbox);
    inst->m_object_index = src->m_object_index;
    inst->m_object_def = src->m_object_def;
    if (link && inst->m_object_def != nullptr) Instance_ObjectDef(inst)->AddInstance(inst);
    std::copy(src->m_alarms, src->m_alarms + k_InstanceAlarmCount, inst->m_alarms);

    if (src->m_members != nullptr) {
        const CHashMap* from = src->m_members;
        for (int32_t i = 0; i < from->m_capacity; ++i) {
            const CHashMap::Entry& e = from->m_entries[i];
            if (e.hash == 0 || e.value == nullptr) continue;
            RValue* cell = inst->GetOrCreateMapMember(e.key);
            PushWriteBarrierOwner(inst);
            assign_value(cell, e.value);
            PopWriteBarrierOwners(1);
        }
    }
    inst->m_inst_flags = src->m_inst_flags;

    if (PathRecord* p = Instance_PathRecord(src)) {
        PathRecord& q = Instance_EnsurePathRecord(inst);
        q.path_index = p->path_index;
        q.path_position = std::clamp(p->path_position, 0.0f, 1.0f);
        q.path_speed = p->path_speed;
        q.path_scale = p->path_scale;
        q.path_orientation = p->path_orientation;
        q.path_end_action = p->path_end_action;
        q.path_position_previous = p->path_position_previous;
        q.timeline_index = p->timeline_index;
        q.timeline_prev_position = p->timeline_prev_position;
        q.timeline_position = p->timeline_position;
        q.timeline_speed = p->timeline_speed;
    }
    inst->m_layer_id = src->m_layer_id;
}

// ---- deferred lists ----

std::vector<CInstance*>& ObjectChangeList() { return g_object_changes; }
std::vector<CInstance*>& ActivationChangeList() { return g_activation_changes; }
bool& Instance_ActiveListChanged() { return g_active_changed; }
bool& Instance_DeactivatedListChanged() { return g_deactivated_changed; }

void Object_RemoveFromDeferredLists(CInstance* inst)
{
    remove_from(g_object_changes, inst);
    remove_from(g_activation_changes, inst);
}

void Object_ProcessDeferred()
{
    if (!g_activation_changes.empty()) {
        if (IObjectRoom* room = Room_Current()) room->update_active_lists();
        g_activation_changes.clear();
    }
    // Relinking never adds to the list, so walking it by index is safe.
    for (size_t i = 0; i < g_object_changes.size(); ++i) {
        CInstance* inst = g_object_changes[i];
        Instance_RelinkObjectLists(inst);
        inst->m_inst_flags &= ~k_IfObjectChanged;
    }
    g_object_changes.clear();
}

// ---- freeing ----

namespace {

void teardown(CInstance* inst)
{
    Object_RemoveFromDeferredLists(inst);
    if (InstanceHooks().physics_free) InstanceHooks().physics_free(inst);
    Instance_RemoveFromCollisionTree(inst);
    // A definition freed before the instance (at shutdown) is no longer the one its index finds.
    ObjectDef* def = Instance_ObjectDef(inst);
    if (def && Object_FindByIndex(inst->m_object_index) == def) def->RemoveInstance(inst);
    if (auto* prev = static_cast<ObjectDef*>(inst->m_prev_object_def)) prev->RemoveInstance(inst);
    inst->m_object_def = nullptr;
    inst->m_prev_object_def = nullptr;
    delete Instance_PathRecord(inst);
    inst->m_path_timeline = nullptr;
    if (FindInstanceByIdObject(inst->m_id) == inst) InstanceId_Remove(inst);
}

void bind_hook(CInstance* inst, int32_t index)
{
    // Auxiliary instances of the internal object are never linked into its lists.
    Instance_SetObjectIndex(inst, index, index != Object_InternalIndex());
}

} // namespace

void Instance_PreFree(CInstance* inst)
{
    Object_RemoveFromDeferredLists(inst);
    if (InstanceHooks().physics_free) InstanceHooks().physics_free(inst);
    Instance_RemoveFromCollisionTree(inst);
    // A definition freed before the instance (at shutdown) is no longer the one its index finds.
    ObjectDef* def = Instance_ObjectDef(inst);
    if (def && Object_FindByIndex(inst->m_object_index) == def) def->RemoveInstance(inst);
    if (auto* prev = static_cast<ObjectDef*>(inst->m_prev_object_def)) prev->RemoveInstance(inst);
    inst->m_object_def = nullptr;
    inst->m_prev_object_def = nullptr;
    if (InstanceHooks().free_skeleton != nullptr) InstanceHooks().free_skeleton(inst);
    inst->m_skeleton = nullptr;
    inst->m_collision_skeleton = nullptr;
    Instance_RemoveFromCollisionTree(inst);
}

void Object_InstallInstanceHooks()
{
    InstanceServices& s = InstanceHooks();
    s.set_object_index = bind_hook;
    s.pre_free = Instance_PreFree;
    s.teardown = teardown;
    s.update_speed_direction = Instance_UpdateSpeedDirection;
    s.sprite_exists = Sprite_Exists;
}
