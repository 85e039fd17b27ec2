// The graphics device record: start-up, frames, present, display modes, recovery and read-back.
#include "engine/gfx/graphics_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/core/timing.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"

namespace gfx {

using namespace platform::gpu;

namespace {

struct DeviceRecord {
    std::unique_ptr<IDevice> device;
    TextureHandle frame;
    std::vector<DeviceFactory> factories;
    void* window = nullptr;
    uint32_t flags = 0;
    int swap_w = 0, swap_h = 0;
    bool swap_chain = false;
    int display_w = 0, display_h = 0;
    bool lost = false;
    bool ready = false;
    uint32_t aa_supported = 0;
    int aa_level = 0;
    bool interpolate = false;
    bool keep_aspect = false;
    int render_w = 0, render_h = 0;
    int view[4] = {};         // the view port recorded by Graphics_SetViewport
    int device_view[4] = {};  // the viewport last given to the device
    int scissor[4] = {};      // the scissor rectangle last given to the device (left, top, right, bottom)
    int64_t present_micros = 0;
    GraphicsCounters counters;
    FramePacer pacer;
    WindowState fallback_window;
    WindowState* window_state = nullptr;
    WindowHooks window_hooks;
    std::function<void(const std::string&)> error_box;
};

DeviceRecord& G() {
    static DeviceRecord record;
    return record;
}

// The record's device, kept beside it where a draw reaches it without the record's start-up
// guard: drawing asks for the device several thousand times a frame. Set wherever the record's
// device is.
IDevice* g_device = nullptr;

WindowState& Win() {
    DeviceRecord& g = G();
    return g.window_state ? *g.window_state : g.fallback_window;
}

void CreateFrameTexture() {
    DeviceRecord& g = G();
    if (!g.device) return;
    if (g.frame) g.device->Release(g.frame);
    TextureDesc desc;
    desc.width = std::max(1, g.swap_w);
    desc.height = std::max(1, g.swap_h);
    desc.format = TextureFormat::Rgba8;
    desc.render_target = true;
    g.frame = g.device->CreateTexture(desc, nullptr);
    if (!g.frame) Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
}

void ReleaseFrameTexture() {
    DeviceRecord& g = G();
    if (g.device && g.frame) g.device->Release(g.frame);
    g.frame = {};
}

void RunHook(const std::function<void()>& hook) {
    if (hook) hook();
}

// Format codes of surfaces and the device formats behind them.
bool SurfaceFormatToTexture(int code, TextureFormat* out) {
    switch (code) {
        case 6: *out = TextureFormat::Rgba8; return true;
        case 9: *out = TextureFormat::R16F; return true;
        case 10: *out = TextureFormat::R32F; return true;
        case 12: *out = TextureFormat::R8; return true;
        case 13: *out = TextureFormat::Rg8; return true;
        case 14: *out = TextureFormat::Rgba16F; return true;
        case 15: *out = TextureFormat::Rgba32F; return true;
        default: return false;
    }
}

}  // namespace

void Window_SetState(WindowState* state) { G().window_state = state; }
WindowState* Window_GetState() { return G().window_state; }

void Graphics_SetDeviceFactories(std::vector<DeviceFactory> factories) { G().factories = std::move(factories); }
WindowHooks& Graphics_WindowHooks() { return G().window_hooks; }
IDevice* Graphics_Device() { return g_device; }
TextureHandle Graphics_FrameTexture() { return G().frame; }
bool Graphics_IsDeviceReady() { return G().ready; }
FramePacer& Graphics_Pacing() { return G().pacer; }
const GraphicsCounters& Graphics_Counters() { return G().counters; }
void Graphics_SetErrorBoxHook(std::function<void(const std::string&)> hook) { G().error_box = std::move(hook); }
bool Graphics_HasErrorBoxHook() { return static_cast<bool>(G().error_box); }

void Graphics_CheckResult(Result result, const char* call, const char* file, int line) {
    DeviceRecord& g = G();
    if (result == Result::Ok || g.lost) return;
    const char* name = file ? file : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash;
    else if (const char* back = std::strrchr(name, '\\')) name = back;
    char text[1024];
    std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                  unsigned(result), call ? call : "", line, name);
    std::string message = text;
    if (result == Result::DeviceRemoved) {
        // The reason a lost device gives is the loss itself here, so the text is only logged.
        g.lost = true;
        std::snprintf(text, sizeof text, "\nDevice lost - reason: 0x%x\n", unsigned(Result::DeviceRemoved));
        message += text;
        DebugConsole().Print(message.c_str());
        return;
    }
    if (g.error_box)
        g.error_box(message);
    else
        ShowMessageBox(message.c_str());
}

bool Graphics_CreateDevice() {
    DeviceRecord& g = G();
    g.lost = false;
    if (g.factories.empty())
        g.factories.push_back({false, [] { return CreateNullDevice(); }});
    Result last = Result::Failed;
    for (const DeviceFactory& f : g.factories) {
        g.device = f.create ? f.create() : nullptr;
        g_device = g.device.get();
        if (g.device) {
            last = Result::Ok;
            DebugConsole().Print(f.hardware ? "DirectX11: Using hardware device\n" : "DirectX11: Using warp device\n");
            break;
        }
    }
    Graphics_CheckResult(last, "", __FILE__, __LINE__);
    if (g.device) {
        g.display_w = g.device->Info().display_width;
        g.display_h = g.device->Info().display_height;
    }
    return g.device != nullptr;
}

void Graphics_CreateSwapChain(void* window, int width, int height, uint32_t flags) {
    DeviceRecord& g = G();
    g.window = window;
    g.flags = flags;
    g.swap_w = width;
    g.swap_h = height;
    WindowState& ws = Win();
    ws.width = width;
    ws.height = height;
    if (!g.device) return;
    if (g.swap_chain) {
        DebugConsole().Print("Resizing swap chain...\n");
        g.device->SetRenderTarget({});
        Result r = g.device->ResizeSwapChain(width, height);
        ws.fullscreen_active = ws.fullscreen_requested && !ws.borderless;
        if (g.window_hooks.apply_window_mode && ws.fullscreen_requested)
            g.window_hooks.apply_window_mode(true, width, height, false);
        if (r == Result::DeviceRemoved) {
            Graphics_RecoverDevice();
            return;
        }
        Graphics_CheckResult(r, "", __FILE__, __LINE__);
    } else {
        g.device->SetRenderTarget({});
        Graphics_CheckResult(g.device->ResizeSwapChain(width, height), "pDXGIFactory->CreateSwapChain", __FILE__,
                             __LINE__);
        ws.fullscreen_active = ws.fullscreen_requested && !ws.borderless;
        g.swap_chain = true;
    }
    ws.pending_width = ws.pending_height = 0;
}

bool Graphics_InitDevice(void* window, int width, int height, uint32_t flags) {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    const bool fullscreen = (flags & k_gfx_fullscreen) != 0;
    if (!fullscreen) {
        ws.fullscreen_requested = ws.fullscreen_active = false;
    } else {
        ws.fullscreen_requested = true;
        ws.fullscreen_active = !ws.borderless;
        ws.windowed_width = width;
        ws.windowed_height = height;
        Graphics_GetMonitorSize(&width, &height);
    }
    g.aa_level = 0;
    g.pacer.vsync = (flags & k_gfx_vsync) != 0;
    if (!Graphics_CreateDevice()) return false;
    Graphics_CreateSwapChain(window, width, height, flags);
    CreateFrameTexture();
    RunHook(Gfx_Hooks().recreate_device_objects);
    StateCache().SetDevice(g.device.get());
    StateCache().MarkDirty(k_cache_all);
    g.ready = true;
    g.interpolate = (flags & k_gfx_interpolate) != 0;
    g.keep_aspect = (flags & k_gfx_keep_aspect) != 0;
    // Sample counts 2, 4 and 8 are offered when the device's render targets take exactly that
    // count.
    g.aa_supported = 0;
    for (int level = 2; level <= 8; level *= 2)
        if (g.device->SupportsSamples(TextureFormat::Rgba8, level)) g.aa_supported |= 1u << level;
    return true;
}

bool Graphics_Init(void* window, int width, int height, uint32_t flags) {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    // A new start counts its frames and presents from zero (the first present shows the window).
    g.counters = GraphicsCounters{};
    if (ws.width > 0) width = std::min(width, ws.width);
    if (ws.height > 0) height = std::min(height, ws.height);
    g.render_w = width;
    g.render_h = height;
    const bool ok = Graphics_InitDevice(window, width, height, flags);
    Matrix_Set(k_matrix_world, Matrix_Identity());
    RenderStates().Reset();
    if (g.device) {
        StateCache().Init();
        RenderStates().SetRenderState(k_rs_blendenable, 1);
        if (Gfx_Hooks().set_texture) Gfx_Hooks().set_texture(0, nullptr);
        RenderStates().SetTextureInterpolation(g.interpolate);
        Batch_FlushHook();
        RenderStates().Flush();
    }
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth | k_clear_stencil);
    if (g.device) {
        Batch_FlushHook();
        g.view[0] = g.view[1] = 0;
        g.view[2] = Graphics_GetWindowWidth();
        g.view[3] = Graphics_GetWindowHeight();
        Graphics_SetViewportRaw(0, 0, g.view[2], g.view[3]);
    }
    if (Gfx_Hooks().set_view_2d) Gfx_Hooks().set_view_2d(0, 0, Graphics_GetWindowWidth(), Graphics_GetWindowHeight(), 0);
    return ok;
}

void Graphics_ReleaseDevice() {
    DeviceRecord& g = G();
    ReleaseFrameTexture();
    if (g.device) {
        g.device->SetRenderTarget({});
        RunHook(Gfx_Hooks().free_all_surfaces);
    }
    RunHook(Gfx_Hooks().release_device_objects);
    StateCache().Release();
    StateCache().SetDevice(nullptr);
    g.device.reset();
    g_device = nullptr;
    g.swap_chain = false;
    g.ready = false;
}

void Graphics_Shutdown() {
    RunHook(Gfx_Hooks().free_all_surfaces);
    // A device reset leaves frozen vertex buffers' device buffers alone; the end of the device
    // does not, or a buffer would hold a handle that a later device could give out again.
    RunHook(Gfx_Hooks().release_frozen_buffers);
    Graphics_ReleaseDevice();
    // Without a device there is no render size: the next game's start sets its own, and
    // nothing in between sizes the application surface or the GUI from the last game's.
    G().render_w = G().render_h = 0;
}

void Graphics_RecoverDevice() {
    DeviceRecord& g = G();
    if (g.device) g.device->SetRenderTarget({});
    RunHook(Gfx_Hooks().free_all_surfaces);
    ReleaseFrameTexture();
    RunHook(Gfx_Hooks().release_device_objects);
    StateCache().Release();
    StateCache().SetDevice(nullptr);
    g.device.reset();
    g.swap_chain = false;
    g.ready = false;
    ++g.counters.recoveries;
    if (!Graphics_CreateDevice()) return;
    Graphics_CreateSwapChain(g.window, g.swap_w, g.swap_h, g.flags);
    CreateFrameTexture();
    RunHook(Gfx_Hooks().recreate_device_objects);
    StateCache().SetDevice(g.device.get());
    StateCache().MarkDirty(k_cache_all);
    g.ready = true;
    // A new device starts without a viewport; give it the one the engine last set.
    Graphics_SetViewportRaw(g.device_view[0], g.device_view[1], g.device_view[2], g.device_view[3]);
    if (g.counters.frame_begun) g.device->SetRenderTarget(g.frame);
}

bool Graphics_BeginFrame() {
    DeviceRecord& g = G();
    if (!g.device) return false;
    g.counters.presented = false;
    if (g.counters.frame_begun || !g.ready) return true;
    ++g.counters.frames_begun;
    RunHook(Gfx_Hooks().rebind_stage_textures);
    g.counters.parity ^= 1;
    g.device->SetRenderTarget(g.frame);
    g.counters.frame_begun = true;
    RunHook(Gfx_Hooks().overlay_new_frame);
    return true;
}

bool Graphics_EndFrame(bool present) {
    DeviceRecord& g = G();
    if (!g.device) return false;
    if (g.counters.frame_begun) {
        RunHook(Gfx_Hooks().overlay_draw);
        Batch_FlushHook();
        RunHook(Gfx_Hooks().batch_end_frame);
        g.counters.frame_begun = false;
    }
    if (present) {
        const int64_t start = g.pacer.Clock().NowMicros();
        Graphics_Present();
        g.present_micros = g.pacer.Clock().NowMicros() - start - g.pacer.last_wait_micros;
    } else {
        Graphics_WaitForVBlank();
    }
    return true;
}

bool Graphics_WaitForVBlank() { return G().pacer.WaitForVBlank(); }

bool Graphics_Present() {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    g.counters.presented = true;
    if (!ws.shown) {
        const int times = (g.flags & k_gfx_quick_show) ? 1 : 10;
        for (int i = 0; i < times; ++i) {
            ++g.counters.show_window_calls;
            RunHook(g.window_hooks.show_window);
            RunHook(g.window_hooks.process_messages);
        }
        ws.shown = true;
    }
    if (g.counters.presents == 1 && g.window_state) ++ws.uncloak_counter;
    g.pacer.last_wait_micros = 0;
    if (g.pacer.display_reset_countdown != 1 && g.device) {
        const int interval = g.pacer.SyncIntervalForPresent(ws.vsync_disabled);
        const Result r = g.device->Present(g.frame, interval);
        ++g.counters.presents;
        if (r == Result::DeviceRemoved || r == Result::DeviceReset) {
            Graphics_RecoverDevice();
        } else if (r == Result::InvalidCall) {
            if (ws.has_focus) {
                Graphics_CreateSwapChain(g.window, g.swap_w, g.swap_h, g.flags);
                CreateFrameTexture();
                g.pacer.Clock().SleepMicros(1000000);
            }
        } else {
            Graphics_CheckResult(r, "", __FILE__, __LINE__);
        }
    }
    double composition = 0;
    int frequency = 0, monitor = 0;
    if (g.window_hooks.refresh_info) {
        g.window_hooks.refresh_info(&composition, &frequency, &monitor);
        g.pacer.UpdateRefreshRate(composition, frequency, monitor);
    }
    return true;
}

bool Graphics_ResetDevice() {
    RunHook(Gfx_Hooks().free_all_surfaces);
    Graphics_ApplyDisplayMode();
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth | k_clear_stencil);
    RenderStates().Flush();
    return true;
}

void Graphics_ApplyDisplayMode() {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    g.pacer.vsync_failed = false;
    const bool was_fullscreen = ws.fullscreen_active;
    int w, h;
    if (was_fullscreen && !ws.fullscreen_requested && ws.windowed_width > 0) {
        w = ws.windowed_width;
        h = ws.windowed_height;
    } else if (ws.pending_width > 0) {
        w = ws.pending_width;
        h = ws.pending_height;
    } else {
        w = ws.width;
        h = ws.height;
    }
    bool unchanged = (w == ws.width && h == ws.height) || (was_fullscreen && ws.fullscreen_requested);
    if (ws.fullscreen_requested) {
        if (!unchanged || ws.borderless) {
            Graphics_GetMonitorSize(&w, &h);
            g.display_w = w;
            g.display_h = h;
            DebugConsole().Print("Resizing fullscreen window...");
            if (g.window_hooks.apply_window_mode) g.window_hooks.apply_window_mode(true, w, h, true);
        } else {
            w = ws.width;
            h = ws.height;
        }
        Graphics_CreateSwapChain(g.window, w, h, g.flags);
    } else {
        Graphics_CreateSwapChain(g.window, w, h, g.flags);
        if (!unchanged) DebugConsole().Print("Resizing window...");
        if (g.window_hooks.apply_window_mode) g.window_hooks.apply_window_mode(false, w, h, !unchanged);
    }
    CreateFrameTexture();
    if (g.counters.frame_begun && g.device) g.device->SetRenderTarget(g.frame);
    Graphics_SetRenderSize(ws.width, ws.height);
    Graphics_ClearDevice(0, 1.0f, 1.0f, k_clear_colour | k_clear_depth | k_clear_stencil);
    if (!(was_fullscreen && ws.fullscreen_requested)) ws.pending_width = ws.pending_height = 0;
}

void Window_ApplyPendingSize() {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    if (ws.fullscreen_requested || ws.fullscreen_active || ws.pending_width <= 0) return;
    if (g.window_hooks.resize_client) g.window_hooks.resize_client(ws.pending_width, ws.pending_height);
    Graphics_SetRenderSize(ws.pending_width, ws.pending_height);
}

void Graphics_SetRenderSize(int width, int height) {
    DeviceRecord& g = G();
    WindowState& ws = Win();
    width = std::min(width, ws.width);
    height = std::min(height, ws.height);
    if (width == g.render_w && height == g.render_h) return;
    g.render_w = width;
    g.render_h = height;
    if (!g.device) return;
    Batch_FlushHook();
    g.view[0] = g.view[1] = 0;
    g.view[2] = width;
    g.view[3] = height;
    Graphics_SetViewportRaw(0, 0, width, height);
    if (Gfx_Hooks().set_view_2d) Gfx_Hooks().set_view_2d(0, 0, width, height, 0);
}

void Graphics_GetRenderSize(int* width, int* height) {
    *width = G().render_w;
    *height = G().render_h;
}

void Graphics_SetViewport(int x, int y, int width, int height) {
    DeviceRecord& g = G();
    if (!g.device) return;
    Batch_FlushHook();
    g.view[0] = x;
    g.view[1] = y;
    g.view[2] = width;
    g.view[3] = height;
    Graphics_SetViewportRaw(x, y, width, height);
}

void Graphics_SetViewportRaw(int x, int y, int width, int height) {
    DeviceRecord& g = G();
    g.device_view[0] = x;
    g.device_view[1] = y;
    g.device_view[2] = width;
    g.device_view[3] = height;
    if (!g.device) return;
    g.device->SetViewport({float(x), float(y), float(width), float(height), 0.0f, 1.0f});
    g.device->SetScissor({x, y, x + width, y + height});
    g.scissor[0] = x, g.scissor[1] = y, g.scissor[2] = x + width, g.scissor[3] = y + height;
}

void Graphics_SetScissor(int x, int y, int width, int height) {
    DeviceRecord& g = G();
    if (!g.device) return;
    g.device->SetScissor({x, y, x + width, y + height});
    g.scissor[0] = x, g.scissor[1] = y, g.scissor[2] = x + width, g.scissor[3] = y + height;
}

void Graphics_DiscardFrame() {
    DeviceRecord& g = G();
    if (!g.device || !g.frame) return;
    Batch_FlushHook();
    g.device->DiscardTexture(g.frame);
}

bool Graphics_ViewCoversTarget(int width, int height) {
    const DeviceRecord& g = G();
    const int* v = g.device_view;
    const int* s = g.scissor;
    return v[0] == 0 && v[1] == 0 && v[2] == width && v[3] == height && s[0] <= 0 && s[1] <= 0 && s[2] >= width &&
           s[3] >= height;
}

bool Graphics_CopyOntoFrame(TextureHandle source) {
    DeviceRecord& g = G();
    if (!g.device || !g.frame || !g.counters.frame_begun) return false;
    for (int slot = 0; slot <= 4; ++slot)
        if (RenderTarget_Get(slot) != nullptr) return false;  // drawing goes into a surface
    int w = 0, h = 0;
    if (!g.device->TextureSize(g.frame, &w, &h, nullptr)) return false;
    // Only where a quad over the whole viewport would reach every pixel of the frame.
    if (!Graphics_ViewCoversTarget(w, h)) return false;
    if (!g.device->CopyTexture(g.frame, source)) return false;
    ++g.counters.frame_copies;
    return true;
}

void Graphics_GetViewport(int* x, int* y, int* w, int* h) {
    const int* v = G().view;
    *x = v[0], *y = v[1], *w = v[2], *h = v[3];
}

void Graphics_GetDeviceViewport(int* x, int* y, int* w, int* h) {
    const int* v = G().device_view;
    *x = v[0], *y = v[1], *w = v[2], *h = v[3];
}

int Graphics_GetWindowWidth() { return Win().width; }
int Graphics_GetWindowHeight() { return Win().height; }
int Graphics_GetDisplayWidth() { return G().display_w; }
int Graphics_GetDisplayHeight() { return G().display_h; }

void Graphics_GetMonitorSize(int* width, int* height) {
    DeviceRecord& g = G();
    if (g.window_hooks.monitor_size) {
        g.window_hooks.monitor_size(width, height);
        return;
    }
    *width = g.display_w > 0 ? g.display_w : Win().width;
    *height = g.display_h > 0 ? g.display_h : Win().height;
}

void Graphics_SetAntialias(int level) {
    DeviceRecord& g = G();
    g.aa_level = (level > 0 && level < 32 && (g.aa_supported & (1u << level))) ? level : 0;
}

int Graphics_GetAntialias() { return G().aa_level; }
void Graphics_SetVsync(bool on) { G().pacer.vsync = on; }

bool Graphics_IsSurfaceFormatSupported(int code) {
    DeviceRecord& g = G();
    TextureFormat format;
    const bool known = SurfaceFormatToTexture(code, &format);
    if (!g.ready || !g.device) return known;
    if (!known) return false;
    // A 1 x 1 render target of the format answers for sampling, targeting and blending.
    TextureDesc desc{1, 1, format, true};
    TextureHandle probe = g.device->CreateTexture(desc, nullptr);
    if (!probe) return false;
    g.device->Release(probe);
    return true;
}

void Graphics_ClearDevice(uint32_t colour, float alpha, float depth, uint32_t flags) {
    IDevice* d = G().device.get();
    if (!d) return;
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, alpha};
    TextureHandle frame = G().frame;
    if (!G().counters.frame_begun) d->SetRenderTarget(frame);
    d->Clear(flags, rgba, depth, 0);
}

std::vector<uint8_t> Graphics_ReadTexturePixels(TextureHandle texture, int x, int y, int w, int h) {
    DeviceRecord& g = G();
    Batch_FlushHook();
    int tw = 0, th = 0;
    TextureFormat format;
    if (!g.device || !g.device->TextureSize(texture, &tw, &th, &format) || w <= 0 || h <= 0) return {};
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int cw = (x + w > tw) ? tw - x0 : w + std::min(x, 0);
    const int ch = (y + h > th) ? th - y0 : h + std::min(y, 0);
    if (cw <= 0 || ch <= 0) return {};
    const int bpp = FormatBytesPerPixel(format);
    std::vector<uint8_t> copied(size_t(cw) * ch * bpp);
    if (!g.device->ReadTexture(texture, x0, y0, cw, ch, copied.data())) {
        Graphics_CheckResult(Result::Failed, "GR_D3D_Context->Map", __FILE__, __LINE__);
        return {};
    }
    std::vector<uint8_t> block(size_t(w) * h * bpp, 0);
    const int dx = x < 0 ? -x : 0, dy = y < 0 ? -y : 0;
    for (int row = 0; row < ch; ++row)
        std::memcpy(&block[(size_t(row + dy) * w + dx) * bpp], &copied[size_t(row) * cw * bpp], size_t(cw) * bpp);
    return block;
}

void Graphics_WriteTexturePixels(const uint8_t* pixels, TextureHandle texture, int x, int y, int w, int h) {
    DeviceRecord& g = G();
    Batch_FlushHook();
    int tw = 0, th = 0;
    TextureFormat format;
    if (!g.device || !pixels || !g.device->TextureSize(texture, &tw, &th, &format) || w <= 0 || h <= 0) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int cw = (x + w > tw) ? tw - x0 : w + std::min(x, 0);
    const int ch = (y + h > th) ? th - y0 : h + std::min(y, 0);
    if (cw <= 0 || ch <= 0) return;
    const int bpp = FormatBytesPerPixel(format);
    if (cw == w && ch == h) {
        g.device->WriteTexture(texture, x0, y0, w, h, pixels);
        return;
    }
    // Clipped: the rows and columns of the source that land inside the texture.
    std::vector<uint8_t> part(size_t(cw) * ch * bpp);
    const int sx = x0 - x, sy = y0 - y;
    for (int row = 0; row < ch; ++row)
        std::memcpy(&part[size_t(row) * cw * bpp], pixels + (size_t(row + sy) * w + sx) * bpp, size_t(cw) * bpp);
    g.device->WriteTexture(texture, x0, y0, cw, ch, part.data());
}

std::vector<uint8_t> Graphics_ReadFramePixels(int x, int y, int width, int height, int* surface_format) {
    if (surface_format) *surface_format = 6;
    return Graphics_ReadTexturePixels(G().frame, x, y, width, height);
}

bool Graphics_GetPixel(int x, int y, uint32_t* rgba) {
    *rgba = 0;
    std::vector<uint8_t> px = Graphics_ReadFramePixels(x, y, 1, 1, nullptr);
    if (px.size() < 4) return false;
    *rgba = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    return true;
}

void Frame_Sleep(int64_t micros, bool flag) { Timing_Sleep(micros, flag); }

uint32_t MurmurHash3_x86_32(const void* data, int length, uint32_t seed) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h = seed;
    auto rotl = [](uint32_t v, int r) { return (v << r) | (v >> (32 - r)); };
    for (int i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
        case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

bool Graphics_ShadersSupported() { return true; }
void NoOp() {}

}  // namespace gfx
