// A camera: its six matrices, building them from the viewed rectangle, following a target,
// its script slots (kept alive for the collector by a proxy) and its saved-game record.
#include "engine/draw/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/value_slots_proxy.h"
#include "engine/gfx/matrix_state.h"

namespace {
CameraWorld g_world;

// Planes far enough apart for any room: the eye sits 16000 in front of the room plane.
constexpr float k_eye_distance = -16000.0f;
constexpr float k_far_plane = 32000.0f;
}  // namespace

void Camera_SetWorld(const CameraWorld& world) { g_world = world; }
const CameraWorld& Camera_World() { return g_world; }

CCamera::~CCamera()
{
    ValueSlots_Release(m_proxy);
    release_scripts();
}

void CCamera::release_scripts()
{
    for (RValue* slot : {&m_begin_script, &m_end_script, &m_update_script}) {
        free_value(slot);
        value_init_unset(slot);
        slot->kind = static_cast<uint32_t>(RValueKind::Undefined);
    }
}

void CCamera::Init()
{
    const gfx::Matrix id = gfx::Matrix_Identity();
    m_proj = m_view = m_view_proj = m_inv_proj = m_inv_view = m_inv_view_proj = id;
    m_x = m_y = m_width = m_height = 0.0f;
    m_speed_x = m_speed_y = m_border_x = m_border_y = 0.0f;
    m_angle = 0.0f;
    m_target = -1;
    m_id = -1;
    for (RValue* slot : {&m_begin_script, &m_end_script, &m_update_script}) {
        free_value(slot);
        value_from_real(slot, -1.0);
    }
    m_is_2d = true;
    m_dirty = false;
    m_room_copy = false;
    m_keep_at_room_end = false;
}

void CCamera::update_2d()
{
    const float* p = m_proj.m;
    const float* v = m_view.m;
    m_is_2d = p[11] == 0 && p[4] == 0 && p[8] == 0 && p[1] == 0 && p[9] == 0 && p[2] == 0 && p[6] == 0 &&
              v[2] == 0 && v[6] == 0;
}

// The inverses and the product follow from the view and the projection alone, so setting
// either to the matrix it holds (a view built again each frame) leaves them as they are.
void CCamera::SetProjMat(const gfx::Matrix& m)
{
    if (std::memcmp(&m_proj, &m, sizeof m) == 0) return;
    m_proj = m;
    m_inv_proj = m;
    gfx::Matrix_Inverse(&m_inv_proj);
    gfx::Matrix_Multiply(&m_view_proj, m_view, m_proj);
    m_inv_view_proj = m_view_proj;
    gfx::Matrix_Inverse(&m_inv_view_proj);
    update_2d();
}

void CCamera::SetViewMat(const gfx::Matrix& m)
{
    if (std::memcmp(&m_view, &m, sizeof m) == 0) return;
    m_view = m;
    m_inv_view = m;
    gfx::Matrix_Inverse(&m_inv_view);
    gfx::Matrix_Multiply(&m_view_proj, m_view, m_proj);
    m_inv_view_proj = m_view_proj;
    gfx::Matrix_Inverse(&m_inv_view_proj);
    update_2d();
}

namespace {
gfx::Vec3 up_vector(float angle)
{
    const float a = angle * gfx::k_deg_to_rad;
    return gfx::Vec3{-std::sin(a), std::cos(a), 0.0f};
}
}  // namespace

void CCamera::BuildOrthoView(float cx, float cy)
{
    gfx::Matrix view, proj;
    gfx::Matrix_BuildLookAt(&view, {cx, cy, k_eye_distance}, {cx, cy, 0.0f}, up_vector(m_angle));
    gfx::Matrix_BuildOrtho(&proj, m_width, m_height, 0.0f, k_far_plane);
    SetViewMat(view);
    SetProjMat(proj);
    m_dirty = false;
}

void CCamera::BuildPerspectiveView(float cx, float cy)
{
    // The eye stands back by the width with a near plane of 1 and a view volume 1 wide there,
    // so the rectangle width x height on the room plane fills the view exactly. The height is
    // positive, as in the orthographic view: the device projection already turns y downwards,
    // and a negative height here would draw the room upside down (pixel tests pin this).
    gfx::Matrix view, proj;
    gfx::Matrix_BuildLookAt(&view, {cx, cy, -m_width}, {cx, cy, 0.0f}, up_vector(m_angle));
    gfx::Matrix_BuildPerspective(&proj, 1.0f, m_height / m_width, 1.0f, k_far_plane);
    SetViewMat(view);
    SetProjMat(proj);
    m_dirty = false;
}

void CCamera::Rebuild()
{
    const float cx = m_x + m_width * 0.5f, cy = m_y + m_height * 0.5f;
    if (m_proj.m[11] == 0.0f)
        BuildOrthoView(cx, cy);
    else
        BuildPerspectiveView(cx, cy);
}

gfx::Matrix CCamera::DeviceProjection() const
{
    gfx::Matrix m = m_proj;
    for (int i : {1, 5, 9, 13}) m.m[i] = -m.m[i];
    return m;
}

void CCamera::Apply()
{
    if (m_dirty) Rebuild();
    gfx::Graphics_UpdateViewExtentsFull(m_view, m_proj, &m_inv_view, &m_inv_view_proj);
    const gfx::Matrix device = DeviceProjection();
    gfx::Matrix_SetWorldViewProjection(nullptr, &m_view, &device);
}

namespace {

// One axis of following: where the view's edge goes so the target keeps its border.
float follow_axis(float pos, float size, float border, float target)
{
    if (size <= 2.0f * border) return target - size * 0.5f;
    if (pos > target - border) return target - border;
    if (target + border > pos + size) return target + border - size;
    return pos;
}

float limit_speed(float pos, float wanted, float speed)
{
    if (speed < 0.0f) return wanted;
    if (pos > wanted && pos - wanted > speed) return pos - speed;
    if (wanted > pos && wanted - pos > speed) return pos + speed;
    return wanted;
}

}  // namespace

void CCamera::Update()
{
    if (!RunUpdateScript() && m_target >= 0) {
        float ix = 0.0f, iy = 0.0f;
        if (g_world.target_position && g_world.target_position(m_target, &ix, &iy)) {
            const float tx = std::floor(ix), ty = std::floor(iy);
            float nx = follow_axis(m_x, m_width, m_border_x, tx);
            float ny = follow_axis(m_y, m_height, m_border_y, ty);
            nx = std::max(0.0f, nx);
            ny = std::max(0.0f, ny);
            int32_t room_w = 0, room_h = 0;
            if (g_world.room_size && g_world.room_size(&room_w, &room_h)) {
                // A view wider than the room therefore ends at a negative position.
                if (nx + m_width > float(room_w)) nx = float(room_w) - m_width;
                if (ny + m_height > float(room_h)) ny = float(room_h) - m_height;
            }
            m_x = limit_speed(m_x, nx, m_speed_x);
            m_y = limit_speed(m_y, ny, m_speed_y);
            const float cx = m_x + m_width * 0.5f, cy = m_y + m_height * 0.5f;
            if (m_proj.m[11] == 0.0f)
                BuildOrthoView(cx, cy);
            else
                BuildPerspectiveView(cx, cy);
        }
    }
    if (m_dirty) Rebuild();
}

bool CCamera::run_script(const RValue& slot)
{
    const int32_t saved = g_world.swap_event_object ? g_world.swap_event_object(m_id) : 0;
    CInstance* self = nullptr;
    // The internal instance belongs to the manager; cameras outside it run without one.
    self = CameraManager().InternalInstance();
    bool ran = true;
    if (slot.Is(RValueKind::Object)) {
        if (g_world.call_method) g_world.call_method(self, slot);
    } else {
        const int32_t index = RValue_ToInt32(&slot);
        if (index == -1) {
            ran = false;
        } else if (self && g_world.perform_script) {
            g_world.perform_script(index, self);
        }
    }
    if (g_world.swap_event_object) g_world.swap_event_object(saved);
    return ran;
}

bool CCamera::RunBeginScript() { return run_script(m_begin_script); }
bool CCamera::RunEndScript() { return run_script(m_end_script); }
bool CCamera::RunUpdateScript() { return run_script(m_update_script); }

void Value_CheckScriptRef(const RValue& value, const char* name)
{
    switch (value.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool: return;
    case RValueKind::Object:
        if (value.obj && value.obj->Kind() == ObjectKind::ScriptRef) return;
        break;
    case RValueKind::Ref:
        if (Ref_Type(value.v64) == k_RefScript) return;
        break;
    default: break;
    }
    RaiseError("%s :: invalid script reference", name);
}

void CCamera::set_script(RValue& slot, const RValue& value, const char* name)
{
    Value_CheckScriptRef(value, name);
    // The proxy keeps the camera's script values alive for the collector from the first struct
    // or method stored until the camera goes.
    ValueSlots_Store(m_proxy, {&m_begin_script, &m_end_script, &m_update_script}, slot, value);
}

void CCamera::SetBeginScript(const RValue& value) { set_script(m_begin_script, value, "camera_set_begin_script"); }
void CCamera::SetEndScript(const RValue& value) { set_script(m_end_script, value, "camera_set_end_script"); }
void CCamera::SetUpdateScript(const RValue& value) { set_script(m_update_script, value, "camera_set_update_script"); }

void CCamera::CopyTransform(const CCamera& s)
{
    m_proj = s.m_proj;
    m_view = s.m_view;
    m_view_proj = s.m_view_proj;
    m_inv_proj = s.m_inv_proj;
    m_inv_view = s.m_inv_view;
    m_inv_view_proj = s.m_inv_view_proj;
    m_x = s.m_x;
    m_y = s.m_y;
    m_width = s.m_width;
    m_height = s.m_height;
    m_angle = s.m_angle;
}

namespace {

void write_s32(IBuffer& b, int32_t v) { b.WriteNumber(BufferDataType::S32, double(v)); }
void write_f32(IBuffer& b, float v) { b.WriteNumber(BufferDataType::F32, double(v)); }
int32_t read_s32(IBuffer& b) { return int32_t(b.ReadNumber(BufferDataType::S32)); }
float read_f32(IBuffer& b) { return float(b.ReadNumber(BufferDataType::F32)); }

int32_t slot_as_saved(const RValue& slot) { return slot.Is(RValueKind::Object) ? -1 : RValue_ToInt32(&slot); }

}  // namespace

void CCamera::Serialise(IBuffer& b) const
{
    write_s32(b, m_id);
    for (const gfx::Matrix* m : {&m_proj, &m_view, &m_view_proj, &m_inv_proj, &m_inv_view, &m_inv_view_proj})
        for (float f : m->m) write_f32(b, f);
    for (float f : {m_x, m_y, m_width, m_height, m_speed_x, m_speed_y, m_border_x, m_border_y, m_angle})
        write_f32(b, f);
    write_s32(b, m_target);
    write_s32(b, slot_as_saved(m_begin_script));
    write_s32(b, slot_as_saved(m_end_script));
    write_s32(b, slot_as_saved(m_update_script));
    write_s32(b, m_is_2d ? 1 : 0);
    write_s32(b, m_dirty ? 1 : 0);
}

void CCamera::Deserialise(IBuffer& b)
{
    m_id = read_s32(b);
    for (gfx::Matrix* m : {&m_proj, &m_view, &m_view_proj, &m_inv_proj, &m_inv_view, &m_inv_view_proj})
        for (float& f : m->m) f = read_f32(b);
    for (float* f : {&m_x, &m_y, &m_width, &m_height, &m_speed_x, &m_speed_y, &m_border_x, &m_border_y, &m_angle})
        *f = read_f32(b);
    m_target = read_s32(b);
    // Method values are not saved: the slots come back as numbers.
    for (RValue* slot : {&m_begin_script, &m_end_script, &m_update_script}) {
        free_value(slot);
        value_from_real(slot, double(read_s32(b)));
    }
    m_is_2d = read_s32(b) != 0;
    m_dirty = read_s32(b) != 0;
}
