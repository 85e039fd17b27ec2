// The graphics device record: start-up and shutdown, frames, present and pacing, render size,
// viewports, pixel read-back, display-mode changes, device recovery and failed-call reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/frame_pacing.h"
#include "platform/gpu/gpu.h"

namespace gfx {

// The game window's record as the graphics code sees it. The window code owns the real one and
// installs it; without one the graphics code uses the size it was started with.
struct WindowState {
    int width = 0, height = 0;
    bool has_focus = true;
    bool fullscreen_requested = false;
    bool fullscreen_active = false;
    bool borderless = false;
    bool vsync_disabled = false;
    int uncloak_counter = 0;
    bool shown = false;              // cleared until the first present shows the window
    int pending_width = 0, pending_height = 0;  // a size asked for by window_set_size (0 = none)
    int windowed_width = 0, windowed_height = 0;  // the size to return to from fullscreen
};
void Window_SetState(WindowState* state);
WindowState* Window_GetState();

// Start-up flags.
constexpr uint32_t k_gfx_fullscreen = 0x1;
constexpr uint32_t k_gfx_vsync = 0x2;
constexpr uint32_t k_gfx_interpolate = 0x8;
constexpr uint32_t k_gfx_keep_aspect = 0x10;
constexpr uint32_t k_gfx_quick_show = 0x4000;

// Ways to make a device, tried in order; the first is the preferred ("hardware") one and
// later ones are software fallbacks ("warp").
struct DeviceFactory {
    bool hardware = true;
    std::function<std::unique_ptr<platform::gpu::IDevice>()> create;
};
void Graphics_SetDeviceFactories(std::vector<DeviceFactory> factories);

// Window calls the graphics code needs from the window code (all optional).
struct WindowHooks {
    std::function<void()> show_window;       // show it for the first time
    std::function<void()> process_messages;  // pump window messages
    std::function<void(bool fullscreen, int width, int height, bool centre)> apply_window_mode;
    std::function<void(int width, int height)> resize_client;  // keep the corner, new client size
    // The desktop's refresh figures this frame: composition rate (0 unknown), display
    // frequency (0 unknown) and the monitor the window is on.
    std::function<void(double* composition, int* frequency, int* monitor)> refresh_info;
    std::function<void(int* width, int* height)> monitor_size;
};
WindowHooks& Graphics_WindowHooks();

bool Graphics_Init(void* window, int width, int height, uint32_t flags);
void Graphics_Shutdown();
bool Graphics_InitDevice(void* window, int width, int height, uint32_t flags);
bool Graphics_CreateDevice();
void Graphics_CreateSwapChain(void* window, int width, int height, uint32_t flags);
void Graphics_ReleaseDevice();
void Graphics_RecoverDevice();

bool Graphics_BeginFrame();
bool Graphics_EndFrame(bool present);
bool Graphics_Present();
bool Graphics_WaitForVBlank();
bool Graphics_ResetDevice();
void Graphics_ApplyDisplayMode();
void Window_ApplyPendingSize();

void Graphics_SetRenderSize(int width, int height);
void Graphics_GetRenderSize(int* width, int* height);
void Graphics_SetViewport(int x, int y, int width, int height);
void Graphics_SetViewportRaw(int x, int y, int width, int height);
void Graphics_SetScissor(int x, int y, int width, int height);
void Graphics_GetViewport(int* x, int* y, int* width, int* height);
void Graphics_GetDeviceViewport(int* x, int* y, int* width, int* height);
// Whether the viewport and the scissor both take in the whole of a target of this size, so
// that a quad over the whole viewport reaches every pixel of it.
bool Graphics_ViewCoversTarget(int width, int height);
// Copies a render target of the frame's size and format onto the frame texture pixel for pixel,
// in place of drawing it over the whole frame: false (nothing done) when the frame is not being
// drawn, the viewport or scissor leave part of it out, or the device cannot copy the two.
bool Graphics_CopyOntoFrame(platform::gpu::TextureHandle source);
// The frame's pixels are not needed any more (it is about to be cleared or covered whole):
// the device may leave out work done only to keep them.
void Graphics_DiscardFrame();
int Graphics_GetWindowWidth();
int Graphics_GetWindowHeight();
int Graphics_GetDisplayWidth();
int Graphics_GetDisplayHeight();
void Graphics_GetMonitorSize(int* width, int* height);
void Graphics_SetAntialias(int level);
int Graphics_GetAntialias();
void Graphics_SetVsync(bool on);
// Surface formats 6 and 9..15; with a device the device's texture formats decide.
bool Graphics_IsSurfaceFormatSupported(int surface_format);
// Clears the frame texture (or the current target): colour as 0xAABBGGRR-style engine colour
// with red in the low byte, depth, and the device clear flags.
void Graphics_ClearDevice(uint32_t colour, float alpha, float depth, uint32_t flags);

// Pixels of a texture, rows from the top: a block of the requested size with whatever lies
// outside the texture left zero; empty when nothing of it overlaps the texture.
std::vector<uint8_t> Graphics_ReadTexturePixels(platform::gpu::TextureHandle texture, int x, int y, int width,
                                                int height);
void Graphics_WriteTexturePixels(const uint8_t* pixels, platform::gpu::TextureHandle texture, int x, int y,
                                 int width, int height);
std::vector<uint8_t> Graphics_ReadFramePixels(int x, int y, int width, int height, int* surface_format);
// The frame's pixel at (x, y) as red | green << 8 | blue << 16 | alpha << 24; false when unread.
bool Graphics_GetPixel(int x, int y, uint32_t* rgba);

// Reports a failed device call once per device: on screen, or on the debug console when the
// device is already lost.
void Graphics_CheckResult(platform::gpu::Result result, const char* call, const char* file, int line);

// The device and its frame texture, for the drawing code above; null before start-up.
platform::gpu::IDevice* Graphics_Device();
platform::gpu::TextureHandle Graphics_FrameTexture();
bool Graphics_IsDeviceReady();
FramePacer& Graphics_Pacing();

// Counters for tests and the debug overlay.
struct GraphicsCounters {
    int frames_begun = 0;
    int presents = 0;
    int recoveries = 0;
    int show_window_calls = 0;
    int frame_copies = 0;  // render targets copied onto the frame in place of a draw
    bool frame_begun = false;
    bool presented = false;
    int parity = 0;
};
const GraphicsCounters& Graphics_Counters();
// Called instead of the message box by failed-call reports (tests capture them); null restores.
void Graphics_SetErrorBoxHook(std::function<void(const std::string& text)> hook);
bool Graphics_HasErrorBoxHook();

// Small utilities of the device module.
void Frame_Sleep(int64_t micros, bool flag);
uint32_t MurmurHash3_x86_32(const void* data, int length, uint32_t seed);
bool Graphics_ShadersSupported();
void NoOp();

}  // namespace gfx
