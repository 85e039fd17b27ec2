// Stand-ins for what surfaces need of the room drawing, the window and the file sandbox until
// those install their own: the surface camera, plain view application, the GUI projection,
// the culling and GUI flags, the window rectangles and save-area paths.
#include <filesystem>
#include <string>

#include "engine/core/file_write.h"
#include "engine/draw/camera.h"
#include "engine/draw/surface.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"

namespace {

SurfaceHooks g_hooks;
bool g_gui_drawing = false;
bool g_culling_off = false;
std::string g_save_directory = ".";

void apply_camera(float x, float y, float w, float h, float angle, CCamera* camera)
{
    if (!camera) {
        gfx::Graphics_SetView2D(x, y, w, h, angle);
        return;
    }
    camera->SetX(x);
    camera->SetY(y);
    camera->SetWidth(w);
    camera->SetHeight(h);
    camera->SetAngle(angle);
    if (camera->Is2D())
        camera->BuildOrthoView(x + w * 0.5f, y + h * 0.5f);
    else
        camera->BuildPerspectiveView(x + w * 0.5f, y + h * 0.5f);
    camera->Apply();
}

void set_active_camera(float x, float y, float w, float h, float angle)
{
    CCameraManager& m = CameraManager();
    CCamera* c = m.Find(m.DefaultCameraId());
    if (!c) c = m.GetDefault();
    apply_camera(x, y, w, h, angle, c);
    m.SetActive(c->GetID());
}

void setup_gui_projection()
{
    int32_t w = 0, h = 0;
    Surface_Hooks().client_size(&w, &h);
    gfx::Graphics_SetViewport(0, 0, w, h);
    gfx::Graphics_SetView2D(0.0f, 0.0f, float(w), float(h), 0.0f);
}

void client_size(int32_t* w, int32_t* h)
{
    *w = gfx::Graphics_GetWindowWidth();
    *h = gfx::Graphics_GetWindowHeight();
}

void app_surface_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = *top = 0;
    client_size(right, bottom);
}

// Relative names whose every part is a plain name, so the file stays below the directory.
bool write_save_file(const char* name, const void* bytes, size_t size)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    const std::string n(name);
    for (size_t start = 0;;) {
        const size_t end = n.find('/', start);
        const std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::filesystem::path path = std::filesystem::path(g_save_directory) / n;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return File_WriteWhole(path.string(), bytes, size);
}

SurfaceHooks with_defaults(SurfaceHooks h)
{
    if (!h.set_active_camera) h.set_active_camera = set_active_camera;
    if (!h.apply_camera) h.apply_camera = apply_camera;
    if (!h.setup_gui_projection) h.setup_gui_projection = setup_gui_projection;
    if (!h.gui_drawing) h.gui_drawing = [] { return g_gui_drawing; };
    if (!h.culling_off) h.culling_off = [] { return g_culling_off; };
    if (!h.set_culling_off) h.set_culling_off = [](bool off) { g_culling_off = off; };
    if (!h.app_surface_rect) h.app_surface_rect = app_surface_rect;
    if (!h.client_size) h.client_size = client_size;
    if (!h.write_save_file) h.write_save_file = write_save_file;
    return h;
}

}  // namespace

void Surface_SetHooks(const SurfaceHooks& hooks) { g_hooks = with_defaults(hooks); }

const SurfaceHooks& Surface_Hooks()
{
    if (!g_hooks.set_active_camera) g_hooks = with_defaults(g_hooks);
    return g_hooks;
}

void Surface_SetGuiDrawing(bool on) { g_gui_drawing = on; }
void Surface_SetSaveDirectory(const std::string& directory) { g_save_directory = directory; }
