// The in-game debug overlay: its frame, menu bar and windows drawn over the finished frame
// through the engine's own batcher; the per-frame timing markers; input capture; the debug
// font's text and rectangles; the queue of extra font glyphs. Main thread only, but for the
// log hook, which any thread's debug-console print reaches.
#pragma once

#include <cstdint>
#include <string>

// The overlay's flag word bits (the word itself is Debug_OverlayState().flags).
constexpr uint32_t k_OverlayOpen = 0x40000000u;
constexpr uint32_t k_OverlayFpsWindow = 0x2u;
constexpr uint32_t k_OverlayLogWindow = 0x4u;
constexpr uint32_t k_OverlayAudio = 0x10u;
constexpr uint32_t k_OverlaySyncGroupView = 0x20u;
constexpr uint32_t k_OverlayTextureGroupInfo = 0x80u;
constexpr uint32_t k_OverlayDebugViews = 0x100u;
constexpr uint32_t k_OverlayMemoryWindow = 0x200u;
constexpr uint32_t k_OverlayTextureWindow = 0x400u;

// Once the graphics device exists: the UI context on the first call, a fresh set of windows
// (and an empty debug-view host) on every call.
void DebugOverlay_Init();
// When a graphics frame begins; also run by DebugTiming_Begin and DebugOverlay_Draw when no
// frame is in progress.
void DebugOverlay_NewFrame();
// Before the present: the overlay when it is open, the after-UI views always, fps_real.
void DebugOverlay_Draw();
void DebugOverlay_Shutdown();
// True only when the UI exists, the overlay is open and the UI wants that device.
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();
// A typed character for the UI (ignored before the UI exists).
void DebugOverlay_ForwardInput(uint32_t character);
// The rate of the last frame: 1,000,000 over its "Total" marker's microseconds.
float DebugOverlay_FpsReal();

// Timing markers of the frame: name must outlive the frame; colour 0xAABBGGRR.
void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
struct TimingMarker {
    int64_t start, end;
    uint32_t colour;
    const char* name;
};
constexpr int32_t k_TimingMarkerCapacity = 1024;
int32_t DebugTiming_Count();
const TimingMarker* DebugTiming_Markers();

// Per-frame render statistics, cleared by DebugOverlay_NewFrame.
struct RenderStats {
    int32_t texture_swaps = 0;
    int32_t vertex_batches = 0;
};
RenderStats& Debug_RenderStats();

// Queues a font's glyphs (bytes kept while the UI lives) for the next UI frame; range kind 0
// Greek, 1 Korean, 2 Japanese, 3 Chinese full, 4 Chinese simplified common, 5 Cyrillic,
// 6 Thai, 7 Vietnamese, else the default Latin range. Returns the previous queue head.
struct DebugFontRequest;
DebugFontRequest* DBG_AddFontGlyphs(const uint8_t* bytes, int32_t count, int32_t pixel_size, int32_t range_kind);

// The overlay's 2-D drawing state for other engine code (debug text, virtual keys).
void DebugOverlay_BeginRender();
void DebugOverlay_EndRender();

// The debug console's log capture (installed as the console writer's log hook).
void DebugOverlay_LogHook(const char* text);
// The captured log text (a copy taken under the log lock).
std::string DebugOverlay_LogText();

// How the overlay reaches the rest of the engine: the app fills these.
struct DebugOverlayHooks {
    // The after-UI views of bits 0x20 and 0x80.
    void (*draw_sync_group_debug)() = nullptr;
    void (*draw_texture_group_info)() = nullptr;
    // The menu bar's game version and name; false before the data file is read.
    bool (*game_version)(int32_t version[4], const char** name) = nullptr;
    // The main loop's last frame time in microseconds.
    int64_t (*frame_time_micros)() = nullptr;
};
DebugOverlayHooks& DebugOverlay_Hooks();

// The debug-view callback queue's delivery (the update runs it before HTTP results).
void DebugCallback_RunQueue();
