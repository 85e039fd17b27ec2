// CInstance: the instance record, its construction, its collector operations and the small
// instance operations of the core runtime. Room, event and motion behaviour arrives through
// InstanceServices.
#include "engine/core/instance.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/gc.h"
#include "engine/core/object_services.h"
#include "engine/core/write_barrier.h"

QJObjectBase* g_InstancePrototype = nullptr;
int64_t g_EventPassCounter = 0;
bool g_InstanceMotionPossible = true;

namespace {
InstanceServices g_instance_services{};
WithList g_with_list{};
bool g_with_ready = false;

void unlink(InstanceLink& link) {
    if (!link.Linked()) return;
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.Reset();
}
}  // namespace

InstanceServices& InstanceHooks() { return g_instance_services; }

// ---- instance memory ----
// A frame walks every instance several times, as a rule in the order they were made. Made
// one after the other from blocks of their own, instances lie at one fixed stride on line
// boundaries: the processor sees each walk coming and fetches ahead, and the fields a frame
// reads share the fewest lines. A freed instance goes on a list the next one is taken from;
// the blocks are kept for the next instances. (The memory manager's pools do not serve here:
// those outside its checks enter its block ranges, which are set up only with its own pools,
// and a checking pool searches all its blocks at every free.) Builds that leave allocation to the
// C++ runtime (the sanitizer builds) give every instance its own block, so that misuse is caught.
namespace {
constexpr std::align_val_t k_instance_alignment{alignof(CInstance)};

#ifndef KILNARY_SYSTEM_ALLOCATOR
constexpr size_t k_instances_per_block = 64;

struct InstanceBlocks {
    std::mutex lock;
    void* free = nullptr;
    uint8_t* fresh = nullptr;
    size_t fresh_left = 0;
};

// Never destroyed: instances may still be freed while statics are torn down.
InstanceBlocks& instance_blocks() {
    static InstanceBlocks* blocks = new InstanceBlocks;
    return *blocks;
}
#endif
}  // namespace

void* CInstance::operator new(size_t size) {
#ifndef KILNARY_SYSTEM_ALLOCATOR
    if (size == sizeof(CInstance)) {
        InstanceBlocks& b = instance_blocks();
        std::lock_guard<std::mutex> guard(b.lock);
        if (b.free != nullptr) {
            void* p = b.free;
            b.free = *static_cast<void**>(p);
            return p;
        }
        if (b.fresh_left == 0) {
            b.fresh = static_cast<uint8_t*>(::operator new(sizeof(CInstance) * k_instances_per_block, k_instance_alignment));
            b.fresh_left = k_instances_per_block;
        }
        void* p = b.fresh;
        b.fresh += sizeof(CInstance);
        --b.fresh_left;
        return p;
    }
#endif
    return ::operator new(size, k_instance_alignment);
}

void CInstance::operator delete(void* p, size_t size) {
    if (p == nullptr) return;
#ifndef KILNARY_SYSTEM_ALLOCATOR
    if (size == sizeof(CInstance)) {
        InstanceBlocks& b = instance_blocks();
        std::lock_guard<std::mutex> guard(b.lock);
        *static_cast<void**>(p) = b.free;
        b.free = p;
        return;
    }
#endif
    ::operator delete(p, size, k_instance_alignment);
}

CInstance::CInstance(float x, float y, int32_t id, int32_t object_index)
    : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset)),
      m_inst_flags(k_InstInitialFlags),
      m_id(id),
      m_object_index(object_index),
      m_sprite_index(-1),
      m_image_index(0.0f),
      m_image_speed(1.0f),
      m_image_xscale(1.0f),
      m_image_yscale(1.0f),
      m_image_angle(0.0f),
      m_image_alpha(1.0f),
      m_image_blend(0xFFFFFF),
      m_x(x),
      m_y(y),
      m_xprevious(x),
      m_yprevious(y),
      m_frame_advance(0.0f),
      m_room_next(nullptr),
      m_room_prev(nullptr),
      m_path_timeline(nullptr),
      m_skeleton(nullptr),
      m_object_def(nullptr),
      m_sequence_instance(nullptr),
      m_creation_step(g_EventPassCounter),
      m_depth(0.0f),
      m_layer_id(-1),
      m_direction(0.0f),
      m_speed(0.0f),
      m_friction(0.0f),
      m_gravity_direction(270.0f),
      m_gravity(0.0f),
      m_hspeed(0.0f),
      m_vspeed(0.0f),
      m_bbox{0, 0, 0, 0},
      m_mask_index(-1),
      m_collision_stamp(-1),
      m_physics(nullptr),
      m_collision_skeleton(nullptr),
      m_xstart(x),
      m_ystart(y),
      m_last_frame_count(-1.0f),
      m_sequence_time(0.0f),
      m_last_sequence_time(0.0f),
      m_sequence_dir(1.0f),
      m_prev_object_def(nullptr),
      m_behaviour_a(-1),
      m_behaviour_b(-1),
      m_behaviour_c(-1),
      m_behaviour_short(2),
      m_behaviour_words{0, 0, 0, 0},
      m_rollback_destroy_frame(0) {
    Instance_MotionMayStart();
    for (int32_t& alarm : m_alarms) alarm = -1;
    for (InstanceLink& link : m_links) link.Reset();
    if (g_instance_services.set_object_index != nullptr) g_instance_services.set_object_index(this, object_index);
    m_x = m_xstart = m_xprevious = x;
    m_y = m_ystart = m_yprevious = y;
    m_id = id;
    Register();
    m_kind = static_cast<int32_t>(ObjectKind::Instance);
    if (g_InstancePrototype == nullptr) {
        g_InstancePrototype = AllocObject(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset),
                                          ObjectKind::Struct, false);
        g_InstancePrototype->m_class_name = "[[Instance]]";
        AddToGlobalContainer(g_InstancePrototype);
    }
    m_prototype = g_InstancePrototype;
    m_class_name = "[[Instance]]";
    GC_WriteBarrier(this, g_InstancePrototype);
}

void CInstance::DeleteThis(int flag) {
    for (InstanceLink& link : m_links) unlink(link);
    if (g_instance_services.teardown != nullptr) g_instance_services.teardown(this);
    m_skeleton = nullptr;
    m_collision_skeleton = nullptr;
    m_sequence_instance = nullptr;
    m_physics = nullptr;
    m_path_timeline = nullptr;
    QJObjectBase::DeleteThis(flag);
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bit_count) {
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (g_instance_services.sequence_object != nullptr) {
        GC_QueueForScan(g_instance_services.sequence_object(this), false);
    }
    return true;
}

void CInstance::Free(int flag) {
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CInstance::FreeDeferred(int flag, GCDeferredLists* lists) {
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void CInstance::PreFree() {
    if (g_instance_services.pre_free != nullptr) g_instance_services.pre_free(this);
    QJObjectBase::PreFree();
}

int32_t CInstance::GetAlarm(int32_t index) const {
    return static_cast<uint32_t>(index) < k_InstanceAlarmCount ? m_alarms[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (static_cast<uint32_t>(index) < k_InstanceAlarmCount) m_alarms[index] = value;
}

float CInstance::GetImageIndex() {
    if (m_kind != static_cast<int32_t>(ObjectKind::Instance)) return 0.0f;
    const InstanceServices& s = g_instance_services;
    bool keeps = s.release_stale_skeleton != nullptr ? s.release_stale_skeleton(this) : m_skeleton != nullptr;
    if (keeps && s.sprite_exists != nullptr && s.sprite_exists(m_sprite_index) && s.sprite_frame_count != nullptr) {
        float a = s.sprite_frame_count(this, m_sprite_index);
        if (a > 0.0f) {
            float b = m_last_frame_count;
            if (b > 0.0f && a != b) {
                float factor = a / b;
                m_image_index *= factor;
                if (s.scale_skeleton_frame != nullptr) s.scale_skeleton_frame(this, factor);
            }
            m_last_frame_count = a;
        }
    }
    return m_image_index;
}

float CInstance::GetImageNumber() {
    const InstanceServices& s = g_instance_services;
    if (s.sprite_exists == nullptr || !s.sprite_exists(m_sprite_index) || s.sprite_frame_count == nullptr) {
        return 0.0f;
    }
    return s.sprite_frame_count(this, m_sprite_index);
}

void* CInstance::GetCollisionSkeleton() {
    const InstanceServices& s = g_instance_services;
    if (m_mask_index >= 0) return s.mask_skeleton != nullptr ? s.mask_skeleton(this) : nullptr;
    if (s.sprite_collision_kind != nullptr && s.sprite_collision_kind(m_sprite_index) == 3) return m_skeleton;
    return nullptr;
}

bool CInstance::UsesSkeletonCollision() {
    const InstanceServices& s = g_instance_services;
    if (s.sprite_collision_kind == nullptr) return false;
    if (m_mask_index >= 0) return s.sprite_collision_kind(m_mask_index) == 3;
    return m_skeleton != nullptr && s.sprite_collision_kind(m_sprite_index) == 3;
}

void CInstance::AddMotion(float direction, float speed) {
    double radians = direction * (3.1415927f / 180.0f);
    m_hspeed += static_cast<float>(std::cos(radians) * speed);
    m_vspeed -= static_cast<float>(std::sin(radians) * speed);
    Instance_MotionMayStart();
    if (g_instance_services.update_speed_direction != nullptr) g_instance_services.update_speed_direction(this);
}

void CInstance::FreeFromRoom() {
    if (g_instance_services.teardown != nullptr) g_instance_services.teardown(this);
    m_object_def = nullptr;
}

float Instance_DepthOrDefault(QJObjectBase* self) {
    if (self != nullptr && self->m_kind == static_cast<int32_t>(ObjectKind::Instance)) {
        return static_cast<CInstance*>(self)->m_depth;
    }
    return g_instance_services.default_depth != nullptr ? g_instance_services.default_depth() : 0.0f;
}

WithList& GlobalWithList() {
    if (!g_with_ready) {
        g_with_list.head.Reset();
        g_with_list.head.list = &g_with_list;
        g_with_ready = true;
    }
    return g_with_list;
}

bool WithList_AppendReport(CInstance* inst) {
    WithList& list = GlobalWithList();
    InstanceLink& link = inst->m_links[2];
    bool was_in = link.list == &list && link.Linked();
    if (was_in) unlink(link);
    link.prev = list.head.prev;
    link.next = &list.head;
    list.head.prev->next = &link;
    list.head.prev = &link;
    link.list = &list;
    return was_in;
}

void WithList_Append(CInstance* inst) { WithList_AppendReport(inst); }
