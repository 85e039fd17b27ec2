// The saved-game room record: the room's fields, its eight views, its layers (through the
// layer area's hooks) and its active and deactivated instances.
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/object/object_world.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"

namespace {

void write_s32(IBuffer* b, int32_t v) { b->WriteNumber(BufferDataType::S32, double(v)); }
void write_u32(IBuffer* b, uint32_t v) { b->WriteNumber(BufferDataType::U32, double(v)); }
void write_f32(IBuffer* b, float v) { b->WriteNumber(BufferDataType::F32, double(v)); }

// Set when a read runs past the buffer's end: the instance lists stop there rather than
// making instances from nothing (a damaged or cut-short save).
bool g_read_failed = false;

int32_t read_s32(IBuffer* b) { return int32_t(b->ReadNumber(BufferDataType::S32, &g_read_failed)); }
uint32_t read_u32(IBuffer* b) { return uint32_t(b->ReadNumber(BufferDataType::U32, &g_read_failed)); }
float read_f32(IBuffer* b) { return float(b->ReadNumber(BufferDataType::F32, &g_read_failed)); }

std::string read_string(IBuffer* b) {
    char* text = b->ReadString();
    std::string s = text != nullptr ? text : "";
    if (text != nullptr) FreeMemory(text);
    return s;
}

void view_serialise(const RoomView& v, IBuffer* b) {
    write_s32(b, v.visible ? 1 : 0);
    // View positions and sizes are saved as whole numbers.
    for (float f : {v.view_x, v.view_y, v.view_w, v.view_h}) write_s32(b, TruncToInt32(f));
    for (int32_t i : {v.port_x, v.port_y, v.port_w, v.port_h}) write_s32(b, i);
    write_f32(b, v.angle);
    for (int32_t i : {v.border_h, v.border_v, v.speed_h, v.speed_v, v.object, v.reserved, v.camera}) write_s32(b, i);
}

void view_deserialise(RoomView& v, IBuffer* b) {
    v.visible = read_s32(b) != 0;
    for (float* f : {&v.view_x, &v.view_y, &v.view_w, &v.view_h}) *f = float(read_s32(b));
    for (int32_t* i : {&v.port_x, &v.port_y, &v.port_w, &v.port_h}) *i = read_s32(b);
    v.angle = read_f32(b);
    for (int32_t* i : {&v.border_h, &v.border_v, &v.speed_h, &v.speed_v, &v.object, &v.reserved, &v.camera})
        *i = read_s32(b);
}

// Until the object area saves instances itself, the record keeps an instance's identity,
// place, image and alarms: enough to bring a saved room back with the same instances.
void instance_serialise(CInstance* inst, IBuffer* b) {
    RoomWorldHooks& h = RoomHooks();
    if (h.instance_serialise) {
        h.instance_serialise(inst, b);
        return;
    }
    write_s32(b, inst->m_id);
    write_s32(b, inst->m_object_index);
    for (float f : {inst->m_x, inst->m_y, inst->m_xstart, inst->m_ystart, inst->m_depth}) write_f32(b, f);
    write_s32(b, inst->m_sprite_index);
    for (float f : {inst->m_image_index, inst->m_image_speed, inst->m_image_xscale, inst->m_image_yscale,
                    inst->m_image_angle, inst->m_image_alpha})
        write_f32(b, f);
    write_u32(b, inst->m_image_blend);
    write_u32(b, inst->m_inst_flags);
    for (int32_t a : inst->m_alarms) write_s32(b, a);
}

// The fields of the record above, read and dropped.
bool instance_check(IBuffer* b) {
    RoomWorldHooks& h = RoomHooks();
    if (h.instance_check) return h.instance_check(b);
    g_read_failed = false;
    for (int i = 0; i < 2; ++i) read_s32(b);
    for (int i = 0; i < 5; ++i) read_f32(b);
    read_s32(b);
    for (int i = 0; i < 6; ++i) read_f32(b);
    read_u32(b);
    read_u32(b);
    for (int i = 0; i < k_InstanceAlarmCount; ++i) read_s32(b);
    return !g_read_failed;
}

CInstance* instance_deserialise(IBuffer* b, bool link) {
    RoomWorldHooks& h = RoomHooks();
    if (h.instance_deserialise) {
        CInstance* inst = h.instance_deserialise(b, link);
        if (inst == nullptr) g_read_failed = true;
        return inst;
    }
    int32_t id = read_s32(b);
    int32_t object = read_s32(b);
    float x = read_f32(b), y = read_f32(b);
    auto* inst = new CInstance(x, y, id, object);
    inst->m_xstart = read_f32(b);
    inst->m_ystart = read_f32(b);
    inst->m_depth = read_f32(b);
    inst->m_sprite_index = read_s32(b);
    for (float* f : {&inst->m_image_index, &inst->m_image_speed, &inst->m_image_xscale, &inst->m_image_yscale,
                     &inst->m_image_angle, &inst->m_image_alpha})
        *f = read_f32(b);
    inst->m_image_blend = read_u32(b);
    inst->m_inst_flags = read_u32(b);
    for (int32_t& a : inst->m_alarms) a = read_s32(b);
    return inst;
}

}  // namespace

void CRoom::Serialise(IBuffer* b) {
    if (physics_world != nullptr) {
        RaiseError("ERROR: game_save unavailable for rooms using physics");
        return;
    }
    RoomWorldHooks& h = RoomHooks();
    b->WriteString(caption.c_str());
    write_s32(b, width);
    write_s32(b, height);
    write_s32(b, speed);
    write_s32(b, persistent ? 1 : 0);
    write_u32(b, colour);
    write_s32(b, show_colour ? 1 : 0);
    b->WriteString(creation_code_name.c_str());
    write_s32(b, views_enabled ? 1 : 0);
    for (const RoomView& v : views) view_serialise(v, b);
    // The layer area writes the layer count and each layer with its elements.
    if (h.serialise_layers) h.serialise_layers(this, b);
    else write_s32(b, 0);
    std::vector<CInstance*> list = active.Snapshot();
    write_s32(b, int32_t(list.size()));
    for (CInstance* inst : list) instance_serialise(inst, b);
    list = deactivated.Snapshot();
    write_s32(b, int32_t(list.size()));
    for (CInstance* inst : list) instance_serialise(inst, b);
}

bool CRoom::CheckRecord(IBuffer* b) {
    RoomWorldHooks& h = RoomHooks();
    g_read_failed = false;
    char* caption = b->ReadString();
    if (caption == nullptr) return false;
    FreeMemory(caption);
    for (int i = 0; i < 6; ++i) read_s32(b);
    char* code = b->ReadString();
    if (code == nullptr) return false;
    FreeMemory(code);
    read_s32(b);
    RoomView scratch;
    for (int i = 0; i < k_RoomViewCount; ++i) view_deserialise(scratch, b);
    if (g_read_failed) return false;
    if (h.deserialise_layers) {
        if (!h.deserialise_layers(nullptr, b)) return false;
    } else if (read_s32(b) != 0) {
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t n = read_s32(b);
        const int64_t left = b->IsWrap() ? b->m_size : int64_t(b->m_size) - b->m_position;
        // Every instance record is longer than eight bytes.
        if (g_read_failed || n < 0 || int64_t(n) * 8 > left) return false;
        for (int32_t i = 0; i < n; ++i)
            if (!instance_check(b)) return false;
    }
    return !g_read_failed;
}

bool CRoom::Deserialise(IBuffer* b, bool register_instances) {
    RoomWorldHooks& h = RoomHooks();
    g_read_failed = false;
    caption = read_string(b);
    has_caption = true;
    width = read_s32(b);
    height = read_s32(b);
    speed = read_s32(b);
    persistent = read_s32(b) != 0;
    colour = read_u32(b);
    show_colour = read_s32(b) != 0;
    creation_code_name = read_string(b);
    views_enabled = read_s32(b) != 0;
    for (RoomView& v : views) view_deserialise(v, b);
    if (h.deserialise_layers) {
        if (!h.deserialise_layers(this, b)) return false;
    } else if (int32_t layers = read_s32(b); layers != 0) {
        // Without the layer reader the rest of the record cannot be found.
        RaiseError("Saved room has %d layers and no layer reader is installed", layers);
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        int32_t n = read_s32(b);
        for (int32_t i = 0; i < n && !g_read_failed; ++i) {
            CInstance* inst = instance_deserialise(b, register_instances && pass == 0);
            if (inst == nullptr) return false;
            if (g_read_failed) {
                // Cut short inside the instance: it is not part of the room.
                inst->Free(0);
                return false;
            }
            AddToGlobalContainer(inst);
            if (pass == 0) {
                active.PushBack(inst);
            } else {
                inst->m_inst_flags |= k_InstInDeactivatedList;
                deactivated.PushBack(inst);
            }
            if (register_instances) {
                InstanceId_Add(inst);
                if (h.layer_add_instance) h.layer_add_instance(this, inst);
            }
        }
    }
    return !g_read_failed;
}
