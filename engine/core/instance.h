// CInstance: the record of a game-object instance in a room (kind 1 script object) with its
// built-in variables, flags and alarms. Its behaviour (rooms, events, motion, collisions) is
// the object subsystem's, reached through InstanceServices.
#pragma once

#include <cstdint>

#include "engine/core/qj_object.h"

class CInstance;

// Instance flags.
constexpr uint32_t k_InstDeleted = 0x1;
constexpr uint32_t k_InstBoundsStale = 0x8;
constexpr uint32_t k_InstVisible = 0x10;
constexpr uint32_t k_InstSolid = 0x20;
constexpr uint32_t k_InstPersistent = 0x40;
constexpr uint32_t k_InstOnLayer = 0x400;
constexpr uint32_t k_InstTimelineRunning = 0x800;
constexpr uint32_t k_InstTimelineLoops = 0x1000;
constexpr uint32_t k_InstSimpleDraw = 0x4000;
constexpr uint32_t k_InstInCollisionTree = 0x8000;
constexpr uint32_t k_InstInSequence = 0x20000;
constexpr uint32_t k_InstManaged = 0x200000;
constexpr uint32_t k_InstInitialFlags = 0x01000000;

constexpr int32_t k_InstanceAlarmCount = 12;

// A link of one of the instance's three lists; empty when it points at itself.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* prev;
    void* list;
    void Reset() {
        next = this;
        prev = this;
        list = nullptr;
    }
    bool Linked() const { return next != this; }
};

// The services of the object, sprite and layer subsystems that instances call. Each is
// optional; an unset one does nothing (or answers "none").
struct InstanceServices {
    // Binds the object definition: object link, lists, mask, depth, flags and sprite.
    void (*set_object_index)(CInstance* inst, int32_t object_index);
    // The object subsystem's part of PreFree (lists, physics, collision tree, skeletons).
    void (*pre_free)(CInstance* inst);
    // Teardown before the record is deleted (DeleteThis); also used by FreeFromRoom.
    void (*teardown)(CInstance* inst);
    void (*update_speed_direction)(CInstance* inst);
    // Sprite queries: whether the sprite exists, is a skeleton sprite, its frame count (the
    // length of track 0 for a skeleton sprite) and collision kind; -1 / 0 when absent.
    bool (*sprite_exists)(int32_t sprite);
    bool (*sprite_is_skeleton)(int32_t sprite);
    float (*sprite_frame_count)(CInstance* inst, int32_t sprite);
    int32_t (*sprite_collision_kind)(int32_t sprite);
    // Keeps the skeleton instance only while the sprite is a skeleton sprite.
    bool (*release_stale_skeleton)(CInstance* inst);
    // Scales the skeleton instance's own frame position.
    void (*scale_skeleton_frame)(CInstance* inst, float factor);
    void* (*mask_skeleton)(CInstance* inst);
    // Frees the instance's skeleton states (its sprite or mask changed, or it is torn down).
    void (*free_skeleton)(CInstance* inst);
    // The default depth of the drawing code.
    float (*default_depth)();
    // Queues the sequence instance object for marking.
    QJObjectBase* (*sequence_object)(CInstance* inst);
    // The physics area's part of freeing (the physics object, its joints and body go) and of
    // an object change (the body goes; a new one comes when the new object uses physics).
    void (*physics_free)(CInstance* inst);
    void (*physics_switch_object)(CInstance* inst);
};
InstanceServices& InstanceHooks();

// The self or other a built-in receives is an instance only in instance code: methods and
// constructors run with a struct there. These read the kind through the object base that every
// self shares, without treating the object as an instance first.
inline bool Instance_IsInstance(const CInstance* self)
{
    return self != nullptr &&
           reinterpret_cast<const QJObjectBase*>(self)->Kind() == ObjectKind::Instance;
}
// The self (or other) as an instance, null when it is none.
inline CInstance* Instance_OrNull(CInstance* self) { return Instance_IsInstance(self) ? self : nullptr; }

// Aligned on a cache line: see the field order below and the allocation in instance.cpp.
class alignas(64) CInstance : public QJObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t object_index);
    // Instances come from blocks of their own, one after the other at a fixed stride on line
    // boundaries (see instance.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    void DeleteThis(int flag) override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;
    void PreFree() override;

    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    float GetImageIndex();
    float GetImageNumber();
    void* GetCollisionSkeleton();
    bool UsesSkeletonCollision();
    void AddMotion(float direction, float speed);
    void FreeFromRoom();

    // The fields a frame reads or writes for every instance come first, in the two cache lines
    // after the object's own (the instance is allocated on a line boundary): flags, image and
    // position in the first; the room links and the records the passes look at in the second.
    // A frame walks thousands of instances several times, and each line more costs a wait on
    // memory per instance and walk. Motion and the box follow, then the rest.
    uint32_t m_inst_flags;
    int32_t m_id;
    int32_t m_object_index;
    int32_t m_sprite_index;
    float m_image_index;
    float m_image_speed;
    float m_image_xscale;
    float m_image_yscale;
    float m_image_angle;
    float m_image_alpha;
    uint32_t m_image_blend;
    float m_x, m_y;
    float m_xprevious, m_yprevious;
    // Frames of animation accumulated since a skeleton was last posed.
    float m_frame_advance;
    // The current room's active or deactivated list.
    CInstance* m_room_next;
    CInstance* m_room_prev;
    void* m_path_timeline;
    void* m_skeleton;
    void* m_object_def;
    void* m_sequence_instance;
    int64_t m_creation_step;
    float m_depth;
    int32_t m_layer_id;
    float m_direction, m_speed, m_friction;
    float m_gravity_direction;
    float m_gravity, m_hspeed, m_vspeed;
    // Bounding box left, top, right, bottom (whole pixels under the integer-box option).
    float m_bbox[4];
    int32_t m_mask_index;
    // The number of the last collision pass that examined the instance (-1 none).
    int32_t m_collision_stamp;
    void* m_physics;

    void* m_collision_skeleton;
    float m_xstart, m_ystart;
    int32_t m_alarms[k_InstanceAlarmCount];
    InstanceLink m_links[3];
    float m_last_frame_count;
    // Playback time of the sequence that drives the sprite, its value one frame before and
    // its direction of play (1 forwards, -1 backwards).
    float m_sequence_time;
    float m_last_sequence_time;
    float m_sequence_dir;
    // The object definition kept between an object change and the relink of its lists.
    void* m_prev_object_def;
    // Fields of the instance behaviour: three start at -1, the 16-bit one at 2, the rest 0.
    int32_t m_behaviour_a;
    int32_t m_behaviour_b;
    int32_t m_behaviour_c;
    int16_t m_behaviour_short;
    int64_t m_behaviour_words[4];
    // The rollback frame at which a scheduled destroy (flag 0x100000) was asked for.
    int64_t m_rollback_destroy_frame;
};

// A walk that only knows the instance it is at and the one before asks for the lines a frame
// reads of the instance a few steps on, the last step repeated (instances made one after the
// other lie at one stride): it then finds them in cache however well the processor's own
// prediction fares, which at thousands of instances varies with where the walk's code happens
// to lie. Nothing is read there, so a wrong guess costs the fetch and nothing more.
inline void Instance_PrefetchAhead(const CInstance* inst, const CInstance* prev) {
    constexpr uintptr_t k_steps = 4;
    const uintptr_t at = reinterpret_cast<uintptr_t>(inst);
    const char* ahead = reinterpret_cast<const char*>(at + (at - reinterpret_cast<uintptr_t>(prev)) * k_steps);
    __builtin_prefetch(ahead + 64);
    __builtin_prefetch(ahead + 128);
    __builtin_prefetch(ahead + 192);
}

// The shared "[[Instance]]" prototype (made with the first instance).
extern QJObjectBase* g_InstancePrototype;
// The engine's event-pass counter (creation step of new instances).
extern int64_t g_EventPassCounter;

// Whether an instance may have motion for the update's motion stage to apply: a speed,
// friction, gravity, a path or timeline record, a skeleton or a position that is not a number.
// Every change that can give an instance any of them raises it, as does every instance made or
// put on a room's list; the motion stage lowers it after a pass over instances that had none,
// and passes over every instance only while it is raised.
extern bool g_InstanceMotionPossible;
inline void Instance_MotionMayStart() { g_InstanceMotionPossible = true; }

// The depth of self when it is an instance, else the drawing code's default depth.
float Instance_DepthOrDefault(QJObjectBase* self);

// The global with-iteration list (a ring through link 2 of each instance).
struct WithList {
    InstanceLink head;
};
WithList& GlobalWithList();
void WithList_Append(CInstance* inst);
bool WithList_AppendReport(CInstance* inst);
