// The debug overlay's frame: the UI context and its platform side (window size, frame time,
// keyboard, mouse), the menu bar, the window list, the timing markers, the font requests and
// the after-UI views.
#include "engine/debug/debug_overlay.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/core/timing.h"
#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/debug/debug_views.h"
#include "engine/debug/debug_windows.h"
#include "engine/gfx/graphics_device.h"
#include "engine/input/io_state.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtins_misc.h"

struct DebugFontRequest {
    DebugFontRequest* next;
    const uint8_t* bytes;
    int32_t count;
    int32_t pixel_size;
    int32_t range_kind;
};

namespace {

struct Overlay {
    bool context_created = false;
    int32_t frames_begun = 0;  // 1 while the UI's frame is open
    bool in_frame = false;
    int64_t frame_start = 0;
    double timing_span = 66666.664;
    TimingMarker markers[k_TimingMarkerCapacity] = {};
    TimingMarker* stack[k_TimingMarkerCapacity] = {};
    int32_t marker_count = 0;
    int32_t stack_depth = 0;
    float fps_real = 0.0f;
    RenderStats stats;
    DebugFontRequest* font_requests = nullptr;
    KNDebugWindowBase* windows = nullptr;
    uint8_t platform_user_data = 0;
};
Overlay g_o;
DebugOverlayHooks g_hooks;

int64_t now_micros() { return Timing_NowMicros(); }

// The engine's key codes (Windows virtual keys) for the UI's named keys; the others reach the
// UI through KeysDown by their own code.
struct KeyMapping {
    int ui_key;
    int code;
};
const KeyMapping k_key_map[] = {
    {ImGuiKey_Tab, 9},       {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
    {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},   {ImGuiKey_PageDown, 34},    {ImGuiKey_Home, 36},
    {ImGuiKey_End, 35},       {ImGuiKey_Insert, 45},   {ImGuiKey_Delete, 46},      {ImGuiKey_Backspace, 8},
    {ImGuiKey_Space, 32},     {ImGuiKey_Enter, 13},    {ImGuiKey_Escape, 27},      {ImGuiKey_A, 65},
    {ImGuiKey_C, 67},         {ImGuiKey_V, 86},        {ImGuiKey_X, 88},           {ImGuiKey_Y, 89},
    {ImGuiKey_Z, 90},
};

// Whether a key code stands for a key of the UI; the modifier codes 16-18, caps lock, the
// menu key and the lock keys do not.
bool code_is_ui_key(int k)
{
    if (k == 8 || k == 9 || k == 13 || k == 19 || k == 27 || k == 32) return true;
    if ((k >= 33 && k <= 40) || (k >= 44 && k <= 46) || (k >= 48 && k <= 57) || (k >= 65 && k <= 92)) return true;
    if ((k >= 96 && k <= 107) || (k >= 109 && k <= 123) || (k >= 160 && k <= 165)) return true;
    return (k >= 186 && k <= 192) || (k >= 219 && k <= 222);
}

// Our own Greek range: the default Latin range and the Greek and Coptic block.
const ImWchar k_GreekRange[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};

const ImWchar* glyph_ranges(ImFontAtlas* atlas, int32_t kind)
{
    switch (kind) {
    case 0: return k_GreekRange;
    case 1: return atlas->GetGlyphRangesKorean();
    case 2: return atlas->GetGlyphRangesJapanese();
    case 3: return atlas->GetGlyphRangesChineseFull();
    case 4: return atlas->GetGlyphRangesChineseSimplifiedCommon();
    case 5: return atlas->GetGlyphRangesCyrillic();
    case 6: return atlas->GetGlyphRangesThai();
    case 7: return atlas->GetGlyphRangesVietnamese();
    default: return atlas->GetGlyphRangesDefault();
    }
}

void apply_font_requests()
{
    ImGuiIO& io = ImGui::GetIO();
    while (DebugFontRequest* r = g_o.font_requests) {
        g_o.font_requests = r->next;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.MergeMode = true;
        io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(r->bytes), r->count, float(r->pixel_size), &config,
                                       glyph_ranges(io.Fonts, r->range_kind));
        io.Fonts->Build();
        if (DebugOverlay_HasFontTexture()) DebugOverlay_ReleaseFontTexture();
        DebugOverlay_CreateFontTexture();
        KNL_FREE(r);
    }
}

void feed_platform()
{
    DebugOverlayState& s = Debug_OverlayState();
    ImGuiIO& io = ImGui::GetIO();
    const float scale = s.scale > 0 ? s.scale : 1.0f;
    io.DisplaySize = ImVec2(float(gfx::Graphics_GetWindowWidth()) / scale, float(gfx::Graphics_GetWindowHeight()) / scale);
    const int64_t micros = g_hooks.frame_time_micros ? g_hooks.frame_time_micros() : 16667;
    // The UI refuses a zero step: the first frame counts as one microsecond.
    io.DeltaTime = float(std::max<int64_t>(micros, 1)) / 1000000.0f;
    io.MousePos = ImVec2(float(IO_MouseX()) / scale, float(IO_MouseY()) / scale);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = IO_MouseButtonDown(b + 1, 0);
    io.KeyCtrl = IO_KeyDown(17);
    io.KeyShift = IO_KeyDown(16);
    io.KeyAlt = IO_KeyDown(18);
    io.KeySuper = IO_KeyDown(91) || IO_KeyDown(92);
    for (int k = 0; k < 256; ++k) io.KeysDown[k] = code_is_ui_key(k) && IO_KeyDown(k);
}

void draw_menu_bar()
{
    DebugOverlayState& s = Debug_OverlayState();
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        for (KNDebugWindowBase* w = g_o.windows; w != nullptr; w = w->next) ImGui::MenuItem(w->title, nullptr, &w->open);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        DBG_ForEachView([](DBGView* v) { ImGui::MenuItem(v->name ? v->name : "", nullptr, &v->visible); });
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        if (ImGui::BeginMenu("Scale")) {
            static const struct {
                const char* label;
                float value;
            } k_scales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
            for (const auto& item : k_scales) {
                const bool checked = item.value == 0.5f ? s.scale <= 0.5f : s.scale == item.value;
                if (ImGui::MenuItem(item.label, nullptr, checked)) s.scale = item.value;
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            static const struct {
                const char* label;
                float value;
            } k_alphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};
            for (const auto& item : k_alphas) {
                const bool checked = item.value == 0.5f ? s.alpha <= 0.5f : s.alpha == item.value;
                if (ImGui::MenuItem(item.label, nullptr, checked)) s.alpha = item.value;
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::SameLine(ImGui::GetWindowWidth() - 400.0f);
    ImGui::Text("Kilnary v%d.%d.%d.%d", 2024, 4, 1, 201);
    int32_t version[4] = {};
    const char* name = nullptr;
    if (g_hooks.game_version && g_hooks.game_version(version, &name)) {
        ImGui::SameLine();
        ImGui::Text(" - v%d.%d.%d.%d %s", version[0], version[1], version[2], version[3], name ? name : "");
    }
    ImGui::EndMainMenuBar();
}

void free_windows()
{
    while (KNDebugWindowBase* w = g_o.windows) {
        g_o.windows = w->next;
        delete w;
    }
}

}  // namespace

DebugOverlayHooks& DebugOverlay_Hooks() { return g_hooks; }
RenderStats& Debug_RenderStats() { return g_o.stats; }
float DebugOverlay_FpsReal() { return g_o.fps_real; }
double DebugOverlay_TimingSpan() { return g_o.timing_span; }
int64_t DebugOverlay_FrameStart() { return g_o.frame_start; }
int32_t DebugTiming_Count() { return g_o.marker_count; }
const TimingMarker* DebugTiming_Markers() { return g_o.markers; }

// ---- the window base ----

KNDebugWindowBase::KNDebugWindowBase(const char* t, uint32_t bit) : title(MemoryManager_DupString(t)), flag_bit(bit) {}
KNDebugWindowBase::~KNDebugWindowBase()
{
    if (title != nullptr) KNL_FREE(title);
}

void KNDebugWindowBase::SyncFromFlags()
{
    if (flag_bit != 0) open = (flag_bit & Debug_OverlayState().flags & ~k_OverlayOpen) != 0;
}

void KNDebugWindowBase::SetupWindow()
{
    const DebugOverlayState& s = Debug_OverlayState();
    ImGui::SetNextWindowCollapsed((flag_bit & s.second_flags & ~k_OverlayOpen) != 0, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(s.alpha);
}

void KNDebugWindowBase::RecordCollapsed()
{
    DebugOverlayState& s = Debug_OverlayState();
    if (ImGui::IsWindowCollapsed()) s.second_flags |= flag_bit;
    else s.second_flags &= ~(flag_bit & ~k_OverlayOpen);
}

void KNDebugWindowBase::StoreToFlags()
{
    if (flag_bit == 0) return;
    DebugOverlayState& s = Debug_OverlayState();
    if (open) s.flags |= flag_bit;
    else s.flags &= ~(flag_bit & ~k_OverlayOpen);
}

// ---- frame ----

void DebugOverlay_Init()
{
    g_o.timing_span = 66666.664;
    g_o.stack_depth = 0;
    // The textures of an earlier device went with it: both are made again for this one.
    DebugFont_ForgetTexture();
    if (DebugOverlay_HasFontTexture()) DebugOverlay_ReleaseFontTexture();
    DebugFont_Texture();
    g_o.in_frame = false;
    AudioWindow_SmallestSample() = FLT_MAX;
    AudioWindow_LargestSample() = FLT_MIN;
    if (!g_o.context_created) {
        ImGui::CreateContext();
        ImGui::StyleColorsDark();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // the overlay keeps no settings file in the working directory
        io.LogFilename = nullptr;
        io.BackendPlatformUserData = &g_o.platform_user_data;
        io.BackendPlatformName = "imgui_impl_KN";
        io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
        io.BackendRendererName = "imgui_impl_kn_gfx";
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        for (const KeyMapping& m : k_key_map) io.KeyMap[m.ui_key] = m.code;
        io.KeyMap[ImGuiKey_KeyPadEnter] = -1;
        g_o.context_created = true;
        ConsoleWriter_SetLogHook(DebugOverlay_LogHook);
    }
    // A fresh set of windows, linked in menu order; the view host starts empty.
    free_windows();
    DBG_ResetViews();
    KNDebugWindowBase* fps = DebugWindow_MakeFps();
    KNDebugWindowBase* log = DebugWindow_MakeLog();
    KNDebugWindowBase* audio = DebugWindow_MakeAudio();
    KNDebugWindowBase* memory = DebugWindow_MakeMemory();
    KNDebugWindowBase* texture = DebugWindow_MakeTexture();
    KNDebugWindowBase* views = DebugWindow_MakeViewHost();
    fps->next = log;
    log->next = audio;
    audio->next = memory;
    memory->next = texture;
    texture->next = views;
    g_o.windows = fps;
}

void DebugOverlay_NewFrame()
{
    g_o.in_frame = true;
    g_o.stack_depth = 0;
    g_o.frame_start = now_micros();
    g_o.marker_count = 0;
    g_o.stats = RenderStats{};
    if (g_o.context_created && g_o.frames_begun == 0) {
        apply_font_requests();
        feed_platform();
        if (!DebugOverlay_HasFontTexture()) DebugOverlay_CreateFontTexture();
        ImGui::NewFrame();
        g_o.frames_begun = 1;
    }
    DebugTiming_Begin(0xff000080u, "Total");
}

void DebugOverlay_Draw()
{
    if (!g_o.in_frame) DebugOverlay_NewFrame();
    DebugTiming_End();
    const TimingMarker& total = g_o.markers[0];
    const int64_t took = total.end - total.start;
    g_o.fps_real = took > 0 ? float(1000000.0 / double(took)) : 0.0f;
    g_o.stack_depth = 0;

    DebugOverlayState& s = Debug_OverlayState();
    if (g_o.context_created && (s.flags & k_OverlayOpen) != 0) {
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(s.scale, s.scale);
        for (KNDebugWindowBase* w = g_o.windows; w != nullptr; w = w->next) w->SyncFromFlags();
        draw_menu_bar();
        for (KNDebugWindowBase* w = g_o.windows; w != nullptr; w = w->next) {
            if (!w->open) continue;
            w->SetupWindow();
            w->Draw();
            w->AfterDraw();
        }
        ImGui::Render();
        DebugOverlay_RenderDrawData(ImGui::GetDrawData());
        g_o.frames_begun = 0;
        for (KNDebugWindowBase* w = g_o.windows; w != nullptr; w = w->next) w->StoreToFlags();
    }

    // The render states are set up (and put back) only for a view that draws: most frames
    // have none, and the frame's batch is flushed after the overlay in any case.
    const bool sync_view = (s.flags & k_OverlaySyncGroupView) != 0 && g_hooks.draw_sync_group_debug;
    const bool group_info = (s.flags & k_OverlayTextureGroupInfo) != 0 && g_hooks.draw_texture_group_info;
    if (sync_view || group_info) {
        DebugOverlay_BeginRender();
        if (sync_view) g_hooks.draw_sync_group_debug();
        if (group_info) g_hooks.draw_texture_group_info();
        DebugOverlay_EndRender();
    }
    g_o.in_frame = false;
}

void DebugOverlay_Shutdown() {}

bool DebugOverlay_WantsKeyboard()
{
    return g_o.context_created && (Debug_OverlayState().flags & k_OverlayOpen) != 0 &&
           ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlay_WantsMouse()
{
    return g_o.context_created && (Debug_OverlayState().flags & k_OverlayOpen) != 0 &&
           ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlay_ForwardInput(uint32_t character)
{
    if (g_o.context_created) ImGui::GetIO().AddInputCharacter(character);
}

void DebugTiming_Begin(uint32_t colour, const char* name)
{
    if (!g_o.in_frame) DebugOverlay_NewFrame();
    if (g_o.marker_count >= k_TimingMarkerCapacity) return;
    TimingMarker& m = g_o.markers[g_o.marker_count++];
    g_o.stack[g_o.stack_depth++] = &m;
    m.start = now_micros();
    m.end = m.start;
    m.colour = colour;
    m.name = name;
}

void DebugTiming_End()
{
    if (g_o.stack_depth <= 0) return;
    g_o.stack[--g_o.stack_depth]->end = now_micros();
}

DebugFontRequest* DBG_AddFontGlyphs(const uint8_t* bytes, int32_t count, int32_t pixel_size, int32_t range_kind)
{
    auto* r = static_cast<DebugFontRequest*>(KNL_ALLOC(sizeof(DebugFontRequest), true));
    DebugFontRequest* previous = g_o.font_requests;
    *r = DebugFontRequest{previous, bytes, count, pixel_size, range_kind};
    g_o.font_requests = r;
    return previous;
}
