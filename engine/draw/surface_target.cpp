// The surface target stack: pushing a surface as a colour target saves the viewport, the
// camera (or the plain view) and its matrices, and the targets; popping restores them.
#include <cstring>

#include "engine/core/errors.h"
#include "engine/draw/camera.h"
#include "engine/draw/surface.h"
#include "engine/draw/surface_internal.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/texture.h"

namespace {

constexpr int32_t k_stack_entries = 17;

struct StackEntry {
    int32_t viewport[4];
    float view_x, view_y, view_width, view_height, view_angle;
    gfx::Matrix view, projection;
    int32_t camera_id;
    bool has_matrices;  // a camera was active at the push, so view and projection are its
    bool culling_off;
    int32_t targets[4];
};

struct TargetState {
    int32_t current[4] = {-1, -1, -1, -1};
    StackEntry stack[k_stack_entries] = {};
    int32_t count = 0;
};

TargetState& T()
{
    static TargetState t;
    return t;
}

bool have_device() { return gfx::Graphics_Device() != nullptr; }

void fill_entry(StackEntry& e)
{
    gfx::Graphics_GetViewport(&e.viewport[0], &e.viewport[1], &e.viewport[2], &e.viewport[3]);
    if (const CCamera* c = CameraManager().GetActive()) {
        e.view_x = c->GetX();
        e.view_y = c->GetY();
        e.view_width = c->GetWidth();
        e.view_height = c->GetHeight();
        e.view_angle = c->GetAngle();
        e.view = c->GetViewMat();
        e.projection = c->GetProjMat();
        e.camera_id = c->GetID();
        e.has_matrices = true;
    } else {
        const gfx::ViewRect v = gfx::Graphics_GetViewRect();
        e.view_x = v.x;
        e.view_y = v.y;
        e.view_width = v.width;
        e.view_height = v.height;
        e.view_angle = v.angle;
        e.camera_id = -1;
        e.has_matrices = false;
    }
    const SurfaceHooks& h = Surface_Hooks();
    e.culling_off = h.culling_off ? h.culling_off() : false;
    std::memcpy(e.targets, T().current, sizeof e.targets);
}

// The camera the surface stand-in selects for a target: the default camera, else the
// manager's fallback.
const CCamera* surface_camera()
{
    CCameraManager& m = CameraManager();
    if (CCamera* c = m.Find(m.DefaultCameraId())) return c;
    return m.GetDefault();
}

}  // namespace

int32_t Surface_GetTarget() { return T().current[0]; }
int32_t Surface_GetTargetExt(int32_t slot) { return slot >= 0 && slot < 4 ? T().current[slot] : -1; }
int32_t SurfaceStack_Depth() { return T().count; }

bool Surface_IsInStack(int32_t id)
{
    const TargetState& t = T();
    for (int32_t i = t.count - 1; i >= 0; --i)
        for (int32_t target : t.stack[i].targets)
            if (target == id) return true;
    for (int32_t target : t.current)
        if (target == id) return true;
    return false;
}

void SurfaceStack_ForgetCamera(int32_t camera_id)
{
    TargetState& t = T();
    for (int32_t i = 0; i < t.count; ++i)
        if (t.stack[i].camera_id == camera_id) t.stack[i].camera_id = -2;
}

bool Surface_SetTargetExt(int32_t slot, int32_t id)
{
    TargetState& t = T();
    if (uint32_t(slot) > 3) return false;
    const bool changed = id != t.current[slot];
    if (changed) {
        if (!have_device()) return false;
        Surface_FlushBatch();
    }
    const SurfaceRecord* r = Surface_Find(id);
    if (!r) {
        RaiseError("Trying to set a surface target that does not exist.");
        return false;
    }
    GRTexture* texture = Surface_DeviceTexture(r);
    if (!texture) return false;
    if (t.count > k_stack_entries - 1) {
        RaiseError("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot != 0) {
        if (!changed) return true;
        t.current[slot] = id;
        return RenderTarget_Set(slot, texture);
    }
    fill_entry(t.stack[t.count]);
    ++t.count;
    if (changed) {
        if (!RenderTarget_Push()) {
            RaiseError("surface stack is full - ensure surface_reset_target() is called for each "
                       "surface_set_target().");
            return false;
        }
        if (!RenderTarget_Set(0, texture)) return false;
        gfx::Graphics_SetViewport(0, 0, r->width, r->height);
        Surface_Hooks().set_active_camera(0.0f, 0.0f, float(r->width), float(r->height), 0.0f);
        t.current[0] = id;
    }
    return true;
}

bool Surface_ResetTarget()
{
    TargetState& t = T();
    if (t.count == 0) {
        RaiseError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const StackEntry& e = t.stack[t.count - 1];
    bool changed = false;
    for (int32_t slot = 3; slot >= 0; --slot)
        if (t.current[slot] != e.targets[slot]) changed = true;
    if (changed) {
        if (!have_device()) return false;
        Surface_FlushBatch();
        RenderTarget_Pop();
    }
    --t.count;
    std::memcpy(t.current, e.targets, sizeof t.current);
    const SurfaceHooks& h = Surface_Hooks();
    if (h.set_culling_off) h.set_culling_off(e.culling_off);
    if (h.gui_drawing() && t.count == 0) {
        h.setup_gui_projection();
        return true;
    }
    if (!changed) return true;

    gfx::Graphics_SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    CCameraManager& m = CameraManager();
    CCamera* saved = e.camera_id != -1 && e.camera_id != -2 ? m.Find(e.camera_id) : nullptr;
    if (saved) {
        m.SetActive(saved->GetID());
        saved->SetViewMat(e.view);
        saved->SetProjMat(e.projection);
        saved->Apply();
        if (saved != surface_camera()) return true;
    }
    h.apply_camera(e.view_x, e.view_y, e.view_width, e.view_height, e.view_angle, m.GetActive());
    // Without a camera at the push there are no saved matrices: the rectangle alone is restored.
    CCamera* active = m.GetActive();
    if (active && e.has_matrices) {
        active->SetViewMat(e.view);
        active->SetProjMat(e.projection);
        active->Apply();
    }
    return true;
}

bool SurfaceStack_CheckBalanced()
{
    if (T().count == 0) return true;
    RaiseError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    return false;
}
