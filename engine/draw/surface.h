// Surfaces: off-screen colour targets kept in a table under integer ids, the application
// surface, the surface target stack, drawing, copying, reading back and saving surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCamera;
class TBitmap;

// The application surface id while there is none.
constexpr int32_t k_no_application_surface = int32_t(0xFEEEDEADu);

struct SurfaceRecord {
    int32_t id;
    int32_t texture;  // texture page id of the render target; -1 while detached
    int32_t width;
    int32_t height;
};

// What surfaces need of the views, the GUI drawing, the sprite drawer, the window and the
// debugger. The room drawing and the window code install the real ones; until then the
// stand-ins below are used (see Surface_DefaultHooks).
struct SurfaceHooks {
    // Picks the default camera (or the manager's fallback), gives it the rectangle and angle,
    // applies it and makes it active.
    void (*set_active_camera)(float x, float y, float width, float height, float angle) = nullptr;
    // Applies a view rectangle with a camera (null: a plain 2-D view).
    void (*apply_camera)(float x, float y, float width, float height, float angle, CCamera* camera) = nullptr;
    // Viewport and orthographic projection of the GUI drawing.
    void (*setup_gui_projection)() = nullptr;
    // Whether the frame is drawing the GUI events.
    bool (*gui_drawing)() = nullptr;
    // The sprite drawer's culling-off flag.
    bool (*culling_off)() = nullptr;
    void (*set_culling_off)(bool off) = nullptr;
    // The window rectangle that shows the application surface, and the client size.
    void (*app_surface_rect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = nullptr;
    void (*client_size)(int32_t* width, int32_t* height) = nullptr;
    // A line for the debugger's message queue (kind 4); null drops it.
    void (*debug_message)(int32_t kind, const char* text) = nullptr;
    // Writes a whole file into the save area under a script's name, crash-consistently; false
    // when the name is refused or the file cannot be written.
    bool (*write_save_file)(const char* name, const void* bytes, size_t size) = nullptr;
};
// Installs hooks; entries left null take the stand-ins.
void Surface_SetHooks(const SurfaceHooks& hooks);
const SurfaceHooks& Surface_Hooks();
// The GUI-drawing and culling flags the stand-ins keep.
void Surface_SetGuiDrawing(bool on);
// The directory the stand-in save-file writer writes under (default "."). The stand-in takes
// relative names without an empty, "." or ".." part only.
void Surface_SetSaveDirectory(const std::string& directory);

// ---- Formats ----
const char* Surface_FormatName(int32_t format);
bool Surface_IsValidFormat(int32_t format);

// ---- The table ----
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
bool Surface_Exists(int32_t id);
// The number of surfaces, and the id the next new surface is tried at.
int32_t Surface_Count();
int32_t Surface_IdCounter();
SurfaceRecord* Surface_Find(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetFormat(int32_t id);
bool Surface_IsInStack(int32_t id);
SurfaceRecord* Surface_Detach(int32_t id);
void Surface_Free(int32_t id, bool force);
void Surface_FreeAll();
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// Every surface id in the table (tests and the debug overlay).
std::vector<int32_t> Surface_Ids();

// ---- The application surface ----
int32_t Surface_GetApplicationSurface();
void Surface_SetApplicationSurface(int32_t id);
// Requested size and flag (surface_resize of the application surface); the frame takes them.
void Surface_RequestApplicationResize(int32_t width, int32_t height);
bool Surface_TakeApplicationResize(int32_t* width, int32_t* height);
// The application surface's settings as a fresh runner has them: on, drawn to the screen, its
// size unknown and no resize asked for. A resize asked for in the last frames of one game
// belongs to that game's surface, which its end frees; the next game makes its own.
void Surface_ResetApplicationState();
void Surface_SetApplicationSize(int32_t width, int32_t height);
bool Surface_ApplicationEnabled();
void Surface_SetApplicationEnabled(bool on);
bool Surface_ApplicationDrawEnabled();
void Surface_SetApplicationDrawEnabled(bool on);
// Surfaces made while the depth flag is set get a depth buffer.
void Surface_SetDepthEnabled(bool on);
bool Surface_GetDepthEnabled();

// ---- Targets ----
bool Surface_SetTargetExt(int32_t slot, int32_t id);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int32_t slot);
int32_t SurfaceStack_Depth();
void SurfaceStack_ForgetCamera(int32_t camera_id);
// The frame's check after the GUI drawing: raises the unbalanced-stack error when entries remain.
bool SurfaceStack_CheckBalanced();

// ---- Drawing surfaces (angles in degrees) ----
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// Copies the surface onto the frame pixel for pixel (see Graphics_CopyOntoFrame): false, with
// nothing done, when the sizes, formats, viewport or target do not allow it.
bool Surface_CopyOntoFrame(int32_t id);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tile_h, bool tile_v,
                       float left, float top, float width, float height, uint32_t colour, float alpha);

// ---- Copying, reading and saving ----
// Draws a region of the source surface at (x, y) of the destination, blending off.
bool Surface_CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t source_x, int32_t source_y,
                      int32_t width, int32_t height);
// A rectangle of an RGBA8 surface as a new 32-bit bitmap (the caller owns it); pixels outside
// the surface are transparent black. Null when it cannot be read.
TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// The raw pixels of a rectangle of the surface in its own format; empty when unread.
std::vector<uint8_t> Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Replaces every pixel of the surface from rows in its own format, the top row first, each
// width x Surface_BytesPerPixel bytes; false when the surface has no device texture.
bool Surface_WritePixels(int32_t id, const uint8_t* pixels);
// Bytes per pixel of the surface's format (4, 2, 8 or 16); 0 when there is no such surface.
int32_t Surface_BytesPerPixel(int32_t id);
// Writes 8-bit RGBA rows as a PNG file in the save area.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
