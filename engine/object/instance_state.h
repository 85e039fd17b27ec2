// Instance behaviour beyond the core record: the flags word, setters that keep derived state
// consistent, binding to an object and changing object, activation, copying, the path and
// timeline record and the pre-free step. The record itself lives in engine/core, so these
// are free functions taking the instance first (Instance_SetPosition is CInstance::SetPosition).
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class ObjectDef;

// Instance flags (the core header names a few of them too).
constexpr uint32_t k_IfDeleted = 0x1;
constexpr uint32_t k_IfDeactivated = 0x2;
constexpr uint32_t k_IfCreated = 0x4;
constexpr uint32_t k_IfBoxDirty = 0x8;
constexpr uint32_t k_IfVisible = 0x10;
constexpr uint32_t k_IfSolid = 0x20;
constexpr uint32_t k_IfPersistent = 0x40;
constexpr uint32_t k_IfDestroying = 0x80;
constexpr uint32_t k_IfPrecise = 0x200;
constexpr uint32_t k_IfOnLayer = 0x400;
constexpr uint32_t k_IfTimelineRunning = 0x800;
constexpr uint32_t k_IfTimelineLoops = 0x1000;
constexpr uint32_t k_IfWasOutside = 0x2000;
constexpr uint32_t k_IfSimpleDraw = 0x4000;
constexpr uint32_t k_IfInTree = 0x8000;
constexpr uint32_t k_IfObjectChanged = 0x40000;
constexpr uint32_t k_IfInDeactivatedList = 0x80000;
constexpr uint32_t k_IfDestroyPending = 0x100000;
constexpr uint32_t k_IfManaged = 0x200000;
// What every event pass and most queries skip: deleted, deactivated, destroy pending.
constexpr uint32_t k_IfSkipMask = 0x100003;

// The path and timeline record, made on first use by any path or timeline setter.
struct PathRecord {
    int32_t path_index = -1;
    float path_position = 0.0f;
    float path_position_previous = 0.0f;
    float path_speed = 0.0f;
    float path_scale = 0.0f;
    float path_orientation = 0.0f;
    int32_t path_end_action = 0;
    float path_start_x = 0.0f;
    float path_start_y = 0.0f;
    int32_t timeline_index = -1;
    float timeline_prev_position = 0.0f;
    float timeline_position = 0.0f;
    float timeline_speed = 1.0f;
};
PathRecord* Instance_PathRecord(CInstance* inst);         // null when none was made
PathRecord& Instance_EnsurePathRecord(CInstance* inst);

ObjectDef* Instance_ObjectDef(const CInstance* inst);

// The collision tree's calls (Part of the collision subsystem); until it is installed they
// do nothing and the tree is never in all-instances mode.
struct CollisionTreeHooks {
    void (*update)(CInstance* inst) = nullptr;                        // UpdateCollisionTree
    void (*remove)(CInstance* inst) = nullptr;                        // RemoveFromCollisionTree
    void (*update_entry)(CInstance* inst, const float old_box[4]) = nullptr;
    bool (*all_instances_mode)() = nullptr;
};
CollisionTreeHooks& Object_CollisionTreeHooks();
void Instance_UpdateCollisionTree(CInstance* inst);
void Instance_RemoveFromCollisionTree(CInstance* inst);

// ---- setters ----
void Instance_SetPosition(CInstance* inst, float x, float y);
// Instance_SetPosition(inst, x, inst->m_y) and Instance_SetPosition(inst, inst->m_x, y), with
// nothing done for the coordinate that stays (a write of x or y alone, as scripts make them).
void Instance_SetX(CInstance* inst, float x);
void Instance_SetY(CInstance* inst, float y);
// Instance_SetX(inst, x) and then Instance_SetY(inst, y), with the move recorded once: a walk that
// has moved its instance both ways places it so.
void Instance_SetXThenY(CInstance* inst, float x, float y);
void Instance_SetImageAngle(CInstance* inst, float a);
void Instance_SetImageXScale(CInstance* inst, float s);
void Instance_SetImageYScale(CInstance* inst, float s);
void Instance_SetImageAlpha(CInstance* inst, float a);
void Instance_SetImageBlend(CInstance* inst, uint32_t colour);
void Instance_UpdateSimpleDrawFlag(CInstance* inst);
void Instance_SetMaskIndex(CInstance* inst, int32_t mask);
void Instance_SetSpriteIndex(CInstance* inst, int32_t sprite);
void Instance_SetHSpeed(CInstance* inst, float v);
void Instance_SetVSpeed(CInstance* inst, float v);
void Instance_SetSpeed(CInstance* inst, float v);
void Instance_SetDirection(CInstance* inst, float d);
void Instance_UpdateSpeedDirection(CInstance* inst);
void Instance_UpdateHVSpeed(CInstance* inst);
// Friction towards speed 0, then gravity along its direction (the motion stage's first step).
void Instance_ApplyFrictionAndGravity(CInstance* inst);

// Path and timeline fields; path positions are clamped to 0..1.
enum class PathField {
    PathIndex, PathPosition, PathPositionPrevious, PathSpeed, PathScale, PathOrientation, PathEndAction,
    PathStartX, PathStartY, TimelineIndex, TimelinePrevPosition, TimelinePosition, TimelineSpeed,
};
void Instance_SetPathField(CInstance* inst, PathField field, double value);

// ---- object binding ----
void Instance_SetObjectIndex(CInstance* inst, int32_t index, bool link);
void Instance_SwitchObject(CInstance* inst, int32_t index);
void Instance_RelinkObjectLists(CInstance* inst);

// ---- activation ----
void Instance_SetDeactivated(CInstance* inst, bool on);
void Instance_Deactivate(CInstance* inst);
void Instance_Activate(CInstance* inst);

// ---- copy and free ----
void Instance_CopyFrom(CInstance* inst, CInstance* source, bool link);
// The object subsystem's part of freeing: deferred lists, physics, tree, object lists,
// skeletons, then the weak references (the base's pre-free).
void Instance_PreFree(CInstance* inst);

// ---- the deferred lists flushed after every update stage ----
std::vector<CInstance*>& ObjectChangeList();
std::vector<CInstance*>& ActivationChangeList();
// The two list-changed flags (active and deactivated snapshots of the instance commands).
bool& Instance_ActiveListChanged();
bool& Instance_DeactivatedListChanged();
void Object_RemoveFromDeferredLists(CInstance* inst);
// Object_ProcessDeferred (the flush of Run_ProcessDeferred): the room's activation moves, then the object relinks.
void Object_ProcessDeferred();

// Installs the instance hooks of the core record (binding, pre-free, teardown, speeds).
void Object_InstallInstanceHooks();
