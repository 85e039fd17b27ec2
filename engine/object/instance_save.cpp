// The saved-game instance record. One reader serves both the check and the load: it reads the
// whole record into a plain form first, so nothing is made from a record that is cut short.
#include "engine/object/instance_save.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/hash_map.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"
#include "engine/object/bounding_box.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"

namespace {

struct InstanceRecord {
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t object = 0, sprite = -1;
    float image[6] = {};  // index, speed, xscale, yscale, angle, alpha
    uint32_t blend = 0;
    int32_t mask = -1;
    float depth = 0;
    float place[6] = {};   // x, y, xstart, ystart, xprevious, yprevious
    float motion[7] = {};  // direction, speed, friction, gravity_direction, gravity, hspeed, vspeed
    float box[4] = {};
    bool persistent = false;
    int32_t alarms[k_InstanceAlarmCount] = {};
    bool has_path = false;
    PathRecord path;
    int32_t layer = -1;
    std::vector<std::pair<int32_t, RValue>> vars;

    ~InstanceRecord()
    {
        for (auto& v : vars) free_value(&v.second);
    }
};

void write_s32(IBuffer* b, int32_t v) { b->WriteNumber(BufferDataType::S32, double(v)); }
void write_u32(IBuffer* b, uint32_t v) { b->WriteNumber(BufferDataType::U32, double(v)); }
void write_f32(IBuffer* b, float v) { b->WriteNumber(BufferDataType::F32, double(v)); }

class Reader {
public:
    explicit Reader(IBuffer* b) : m_b(b) {}
    int32_t s32() { return int32_t(m_b->ReadNumber(BufferDataType::S32, &m_failed)); }
    uint32_t u32() { return uint32_t(m_b->ReadNumber(BufferDataType::U32, &m_failed)); }
    float f32() { return float(m_b->ReadNumber(BufferDataType::F32, &m_failed)); }
    int64_t left() const { return m_b->IsWrap() ? m_b->m_size : int64_t(m_b->m_size) - m_b->m_position; }
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

private:
    IBuffer* m_b;
    bool m_failed = false;
};

bool read_record(IBuffer* b, InstanceRecord& r)
{
    Reader in(b);
    r.id = in.s32();
    r.flags = in.u32();
    r.object = in.s32();
    r.sprite = in.s32();
    for (float& f : r.image) f = in.f32();
    r.blend = in.u32();
    r.mask = in.s32();
    r.depth = in.f32();
    for (float& f : r.place) f = in.f32();
    for (float& f : r.motion) f = in.f32();
    for (float& f : r.box) f = in.f32();
    r.persistent = in.s32() != 0;
    for (int32_t& a : r.alarms) a = in.s32();
    r.has_path = in.s32() != 0;
    if (r.has_path) {
        PathRecord& p = r.path;
        p.path_index = in.s32();
        p.path_position = in.f32();
        p.path_position_previous = in.f32();
        p.path_speed = in.f32();
        p.path_scale = in.f32();
        p.path_orientation = in.f32();
        p.path_end_action = in.s32();
        p.path_start_x = in.f32();
        p.path_start_y = in.f32();
        p.timeline_index = in.s32();
        p.timeline_prev_position = in.f32();
        p.timeline_position = in.f32();
        p.timeline_speed = in.f32();
    }
    r.layer = in.s32();
    const int32_t count = in.s32();
    // A variable takes at least its id and its value's kind word.
    if (in.failed() || count < 0 || int64_t(count) * 8 > in.left()) return false;
    // The instance must be of an object this game has.
    if (!Object_Exists(r.object)) return false;
    r.vars.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = in.s32();
        RValue value;
        value_init_unset(&value);
        const bool ok = Value_ReadFromBuffer(b, &value);
        r.vars.emplace_back(id, value);
        if (!ok || in.failed()) return false;
    }
    return !in.failed();
}

}  // namespace

void Instance_Serialise(CInstance* inst, IBuffer* b)
{
    if (inst->m_inst_flags & k_IfBoxDirty) Instance_ComputeBoundingBox(inst, false);
    write_s32(b, inst->m_id);
    write_u32(b, inst->m_inst_flags);
    write_s32(b, inst->m_object_index);
    write_s32(b, inst->m_sprite_index);
    for (float f : {inst->m_image_index, inst->m_image_speed, inst->m_image_xscale, inst->m_image_yscale,
                    inst->m_image_angle, inst->m_image_alpha})
        write_f32(b, f);
    write_u32(b, inst->m_image_blend);
    write_s32(b, inst->m_mask_index);
    write_f32(b, inst->m_depth);
    for (float f : {inst->m_x, inst->m_y, inst->m_xstart, inst->m_ystart, inst->m_xprevious, inst->m_yprevious})
        write_f32(b, f);
    for (float f : {inst->m_direction, inst->m_speed, inst->m_friction, inst->m_gravity_direction, inst->m_gravity,
                    inst->m_hspeed, inst->m_vspeed})
        write_f32(b, f);
    // left, right, top, bottom
    for (int i : {0, 2, 1, 3}) write_f32(b, inst->m_bbox[i]);
    write_s32(b, (inst->m_inst_flags & k_IfPersistent) ? 1 : 0);
    for (int32_t a : inst->m_alarms) write_s32(b, a);
    const PathRecord* p = Instance_PathRecord(inst);
    write_s32(b, p != nullptr ? 1 : 0);
    if (p != nullptr) {
        write_s32(b, p->path_index);
        for (float f : {p->path_position, p->path_position_previous, p->path_speed, p->path_scale, p->path_orientation})
            write_f32(b, f);
        write_s32(b, p->path_end_action);
        write_f32(b, p->path_start_x);
        write_f32(b, p->path_start_y);
        write_s32(b, p->timeline_index);
        for (float f : {p->timeline_prev_position, p->timeline_position, p->timeline_speed}) write_f32(b, f);
    }
    write_s32(b, inst->m_layer_id);
    // The variables in member-table order.
    std::vector<std::pair<int32_t, const RValue*>> vars;
    if (const CHashMap* members = inst->m_members) {
        for (int32_t i = 0; i < members->m_capacity; ++i) {
            const CHashMap::Entry& e = members->m_entries[i];
            if (e.hash != 0 && e.value != nullptr) vars.emplace_back(e.key, e.value);
        }
    }
    write_s32(b, int32_t(vars.size()));
    for (const auto& [id, value] : vars) {
        write_s32(b, id);
        Value_WriteToBuffer(b, value);
    }
}

bool Instance_CheckRecord(IBuffer* b)
{
    InstanceRecord r;
    return read_record(b, r);
}

CInstance* Instance_Deserialise(IBuffer* b, bool link)
{
    InstanceRecord r;
    if (!read_record(b, r)) return nullptr;
    auto* inst = new CInstance(r.place[0], r.place[1], r.id, r.object);
    Instance_SetObjectIndex(inst, r.object, link && (r.flags & k_IfDeactivated) == 0);
    inst->m_sprite_index = r.sprite;
    inst->m_image_index = r.image[0];
    inst->m_image_speed = r.image[1];
    inst->m_image_xscale = r.image[2];
    inst->m_image_yscale = r.image[3];
    inst->m_image_angle = r.image[4];
    inst->m_image_alpha = r.image[5];
    inst->m_image_blend = r.blend;
    inst->m_mask_index = r.mask;
    inst->m_depth = r.depth;
    inst->m_x = r.place[0];
    inst->m_y = r.place[1];
    inst->m_xstart = r.place[2];
    inst->m_ystart = r.place[3];
    inst->m_xprevious = r.place[4];
    inst->m_yprevious = r.place[5];
    inst->m_direction = r.motion[0];
    inst->m_speed = r.motion[1];
    inst->m_friction = r.motion[2];
    inst->m_gravity_direction = r.motion[3];
    inst->m_gravity = r.motion[4];
    inst->m_hspeed = r.motion[5];
    inst->m_vspeed = r.motion[6];
    Instance_MotionMayStart();
    inst->m_bbox[0] = r.box[0];
    inst->m_bbox[2] = r.box[1];
    inst->m_bbox[1] = r.box[2];
    inst->m_bbox[3] = r.box[3];
    // The layer-element bit stays the new instance's own: joining a layer sets it.
    const uint32_t keep = inst->m_inst_flags & k_IfOnLayer;
    inst->m_inst_flags = (r.flags & ~k_IfOnLayer) | keep;
    inst->m_inst_flags = r.persistent ? inst->m_inst_flags | k_IfPersistent : inst->m_inst_flags & ~k_IfPersistent;
    std::copy(std::begin(r.alarms), std::end(r.alarms), inst->m_alarms);
    if (r.has_path) {
        PathRecord& p = Instance_EnsurePathRecord(inst);
        p = r.path;
        p.path_position = std::clamp(p.path_position, 0.0f, 1.0f);
        p.path_position_previous = std::clamp(p.path_position_previous, 0.0f, 1.0f);
    }
    inst->m_layer_id = r.layer;
    PushWriteBarrierOwner(inst);
    for (auto& [id, value] : r.vars) {
        RValue* cell = inst->GetOrCreateMapMember(id);
        assign_value(cell, &value);
    }
    PopWriteBarrierOwners(1);
    return inst;
}
