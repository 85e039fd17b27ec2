// The debug overlay in the running game: a datapack-built game opens it with
// show_debug_overlay, builds a debug view with a slider bound to a global variable through
// ref_create, and a driver pushes mouse messages into the headless window system. The menu bar
// reaches the frame (pixel probe), the pointer over the view is the overlay's
// (is_mouse_over_debug_overlay) and the mouse's own events stop there, a click on the slider
// writes the variable, and the console's log captured the game's prints.
// A second run opens the built-in windows through the flag word and reads what they draw from
// the UI's draw data (texts decoded from the font's glyphs, images, draw callbacks): the
// texture window's checkerboard and alpha view in the frame's pixels, its tooltip zoom, the
// memory window's rows and its "Toggle GC" button, a console completion inserting a built-in's
// name, and the sync-group view's lines.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/debug/debug_overlay.h"
#include "engine/gfx/render_state.h"
#include "engine/debug/debug_views.h"
#include "engine/debug/debug_windows.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "engine/runner/window.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "platform/window/headless/headless_window.h"
#include "tests/app/app_fixture.h"

namespace {

namespace pw = platform::window;
using pw::MessageKind;
using app_test::CallBuiltin;
using builtintest::Val;

// A 400 x 300 window; oDriver runs the script of the test from its Begin Step, oTarget counts
// the global left-button presses it receives.
constexpr const char* k_manifest = R"({
  "game": {"name": "overlaygame", "speed": 60, "window_width": 400, "window_height": 300},
  "objects": [
    {"index": 0, "name": "oDriver", "events": [{"event": "Step", "number": 1}]},
    {"index": 1, "name": "oTarget", "events": [{"event": "Mouse", "number": 53}]}
  ],
  "rooms": [{"index": 0, "name": "rmOverlay", "width": 400, "height": 300, "speed": 60, "colour": 0,
             "instances": [{"object": "oDriver", "x": 0, "y": 0}, {"object": "oTarget", "x": 0, "y": 0}]}]
})";

// Where the view of the test sits, and a point on its slider's right part.
constexpr int k_ViewX = 20, k_ViewY = 40, k_ViewW = 300, k_ViewH = 200;

struct OverlayRun {
    int frame = 0;
    std::map<int, double> mouse_over;
    std::map<int, double> hp;
    uint32_t menu_pixel = 0, outside_pixel = 0;
    bool pixels_read = false;
    std::string element_name;
    double element_value = -1;
    double view_exists = -1, view_exists_after_delete = -1, forged_ref_added = -1;
    int global_presses = 0;
    std::map<int, int> presses_at;
};
OverlayRun g_run;

pw::HeadlessWindowSystem* headless() { return dynamic_cast<pw::HeadlessWindowSystem*>(Window_Record().system); }

double global_hp()
{
    RValue v;
    value_from_undefined(&v);
    Variable_GetFromObject(g_GlobalObject, Variable_FindOrAddSlot(nullptr, "hp"), INT32_MIN, &v);
    const double d = v.Is(RValueKind::Number) ? v.real : -1;
    free_value(&v);
    return d;
}

void driver_begin_step(CInstance* self, CInstance*)
{
    const int f = ++g_run.frame;
    pw::HeadlessWindowSystem* s = headless();
    if (s == nullptr) {
        ADD_FAILURE() << "the app did not fall back to the headless window system";
        Game_RequestEnd();
        return;
    }
    g_run.mouse_over[f] = CallBuiltin(self, "is_mouse_over_debug_overlay").Num();
    g_run.hp[f] = global_hp();
    g_run.presses_at[f] = g_run.global_presses;
    // A point on the slider's row, near the right end of the widget column.
    const int slider_x = k_ViewX + k_ViewW - 70, slider_y = k_ViewY + 58;
    switch (f) {
    case 1: {
        CallBuiltin(self, "show_debug_overlay", {Val::Bool(true)});
        CallBuiltin(self, "variable_global_set", {"hp", 10});
        const Val ref = CallBuiltin(self, "ref_create", {-5, "hp"});
        const Val view = CallBuiltin(self, "dbg_view", {"Tuning", Val::Bool(true), k_ViewX, k_ViewY, k_ViewW, k_ViewH});
        CallBuiltin(self, "dbg_slider", {ref, 0, 100, "hp"});
        // Element 2 of the array a reference names, watched, and read through its reference.
        CallBuiltin(self, "variable_global_set", {"arr", Val::Array({4, 5, 6})});
        const Val arr = CallBuiltin(self, "ref_create", {-5, "arr"});
        const Val element = CallBuiltin(self, "ref_create", {arr, 2});
        CallBuiltin(self, "dbg_watch", {element});
        if (const DBGRef* r = DBGRef_Get(Ref_Index(element.v.v64))) {
            g_run.element_name = r->name;
            RValue v;
            value_from_undefined(&v);
            if (DBGRef_Read(r, &v) && v.Is(RValueKind::Number)) g_run.element_value = v.real;
            free_value(&v);
        }
        CallBuiltin(self, "show_debug_message", {"overlay hello"});
        g_run.view_exists = CallBuiltin(self, "dbg_view_exists", {view}).Num();
        // A second view that goes again: its handle names nothing afterwards.
        const Val gone = CallBuiltin(self, "dbg_view", {"Gone", Val::Bool(false)});
        CallBuiltin(self, "dbg_view_delete", {gone});
        g_run.view_exists_after_delete = CallBuiltin(self, "dbg_view_exists", {gone}).Num();
        // The pointer starts at the corner, over the menu bar: away from the overlay first.
        s->Push(pw::MouseMessage(MessageKind::MouseMove, 390, 290));
        break;
    }
    case 5: s->Push(pw::MouseMessage(MessageKind::MouseMove, slider_x, slider_y)); break;
    case 8: s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, slider_x, slider_y, 1)); break;
    case 10: s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, slider_x, slider_y, 1)); break;
    case 12: s->Push(pw::MouseMessage(MessageKind::MouseMove, 390, 290)); break;
    case 14: s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, 390, 290, 1)); break;
    case 16: {
        s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, 390, 290, 1));
        uint32_t rgba = 0;
        g_run.pixels_read = gfx::Graphics_GetPixel(5, 5, &g_run.menu_pixel) && gfx::Graphics_GetPixel(380, 280, &rgba);
        g_run.outside_pixel = rgba;
        break;
    }
    case 18: Game_RequestEnd(); break;
    default: break;
    }
}

void target_global_press(CInstance*, CInstance*) { ++g_run.global_presses; }

class AppOverlayTest : public app_test::ProbeTest {};

TEST_F(AppOverlayTest, TheOverlayDrawsTakesThePointerAndItsSliderWritesTheVariable)
{
    g_run = OverlayRun{};
    app_test::FixtureGame game;
    Build(game, k_manifest,
          {{"knl_Object_oDriver_Step_1", app_test::Event(driver_begin_step)},
           {"knl_Object_oTarget_Mouse_53", app_test::Event(target_global_press)}});
    ASSERT_EQ(game.Run({"-noerrors"}), 0);
    ASSERT_EQ(g_run.frame, 18);

    EXPECT_EQ(g_run.view_exists, 1);
    EXPECT_EQ(g_run.view_exists_after_delete, 0);
    EXPECT_EQ(g_run.element_name, "arr@2");
    EXPECT_EQ(g_run.element_value, 6);
    // The console's log holds what the game printed.
    EXPECT_NE(DebugOverlay_LogText().find("overlay hello"), std::string::npos);

    // The menu bar covers the window's top-left corner; the room's black shows elsewhere.
    ASSERT_TRUE(g_run.pixels_read);
    EXPECT_NE(g_run.menu_pixel & 0xffffffu, 0u) << std::hex << g_run.menu_pixel;
    EXPECT_EQ(g_run.outside_pixel & 0xffffffu, 0u) << std::hex << g_run.outside_pixel;

    // Over the view the pointer is the overlay's; back over the room it is not.
    // A closed overlay takes nothing, even with the pointer at the corner.
    EXPECT_EQ(g_run.mouse_over[1], 0);
    EXPECT_EQ(g_run.mouse_over[5], 0);
    EXPECT_EQ(g_run.mouse_over[8], 1);
    EXPECT_EQ(g_run.mouse_over[16], 0);

    // The click on the slider moved the variable from 10 to a value near its right end, and
    // the press over the view never reached the room's global mouse event; the one outside did.
    EXPECT_EQ(g_run.hp[8], 10);
    EXPECT_GT(g_run.hp[12], 50) << "hp after the click";
    EXPECT_LE(g_run.hp[12], 100);
    EXPECT_EQ(g_run.presses_at[12], 0);
    EXPECT_EQ(g_run.presses_at[18], 1);
}


// ---- the built-in windows ----

// One line of text the UI drew: its characters (spaces restored from the gaps) and each
// character's pen position.
struct UiLine {
    std::string window;
    std::string text;
    std::vector<ImVec2> at;
    ImU32 colour = 0;  // the first character's
};
// A textured quad that is not text: a page image.
struct UiImage {
    std::string window;
    ImVec2 p0, p1, uv0, uv1;
};
// Blend states (source, source alpha, destination, destination alpha) and the two filter
// states after each draw callback of the texture window, replayed in order.
struct CallbackStep {
    uint32_t blend[4];
    uint32_t filter[2];
};

struct WindowsRun {
    int frame = 0;
    std::vector<UiLine> lines;
    std::vector<UiImage> images;
    std::vector<CallbackStep> steps;
    std::map<int, std::vector<UiLine>> lines_at;
    std::map<int, std::vector<UiImage>> images_at;
    std::map<int, std::vector<CallbackStep>> steps_at;
    std::map<int, std::vector<uint32_t>> probes;  // light square, dark square, second row
    ImVec2 preview{-1, -1};
    bool gc_enabled_after_toggle = true;
    int sync_heading_right = -1, sync_queued_right = -1, plain_right = -1;
    float smallest_sample = 0, largest_sample = 0;
    std::vector<UiLine> audio_lines;
    std::string log;
    int hook_id = 0;
};
WindowsRun g_win;

constexpr int k_blend_states[4] = {gfx::k_rs_srcblend, gfx::k_rs_srcblendalpha, gfx::k_rs_destblend,
                                   gfx::k_rs_destblendalpha};

// The glyph whose top-left texture corner is uv, or null.
const ImFontGlyph* glyph_at(const ImFont* font, ImVec2 uv)
{
    for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible && g.U0 == uv.x && g.V0 == uv.y) return &g;
    return nullptr;
}

// Reads the frame's draw data back into lines of text, images and the texture window's
// callbacks (run here against the render states, which are put back afterwards).
void capture_draw_data(ImGuiContext*, ImGuiContextHook*)
{
    ImDrawData* data = ImGui::GetDrawData();
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    g_win.lines.clear();
    g_win.images.clear();
    g_win.steps.clear();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const std::string owner = list->_OwnerName ? list->_OwnerName : "";
        struct Glyph {
            float x, y;
            const ImFontGlyph* g;
            ImU32 colour;
        };
        std::vector<Glyph> glyphs;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr && cmd.UserCallback != ImDrawCallback_ResetRenderState &&
                owner == "Textures") {
                gfx::RenderStateManager& rs = gfx::RenderStates();
                cmd.UserCallback(list, &cmd);
                CallbackStep step;
                for (int i = 0; i < 4; ++i) step.blend[i] = rs.GetRenderState(k_blend_states[i]);
                step.filter[0] = rs.GetSamplerState(0, gfx::k_ss_magfilter);
                step.filter[1] = rs.GetSamplerState(0, gfx::k_ss_minfilter);
                g_win.steps.push_back(step);
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            if (cmd.TextureId != atlas) {
                // An image quad: its first corner and the corner opposite.
                g_win.images.push_back({owner, v[idx[0]].pos, v[idx[2]].pos, v[idx[0]].uv, v[idx[2]].uv});
                continue;
            }
            // A glyph is a quad of four new vertices, indexed 0 1 2 0 2 3; other shapes have
            // other index counts, so every position is tried.
            for (unsigned k = 0; k + 5 < cmd.ElemCount;) {
                const ImDrawIdx i0 = idx[k];
                const bool quad = idx[k + 1] == i0 + 1 && idx[k + 2] == i0 + 2 && idx[k + 3] == i0 &&
                                  idx[k + 4] == i0 + 2 && idx[k + 5] == i0 + 3;
                const ImFontGlyph* g = quad ? glyph_at(font, v[i0].uv) : nullptr;
                if (g == nullptr || v[i0 + 2].uv.x != g->U1 || v[i0 + 2].uv.y != g->V1) {
                    ++k;
                    continue;
                }
                glyphs.push_back({v[i0].pos.x - g->X0, v[i0].pos.y - g->Y0, g, v[i0].col});
                k += 6;
            }
        }
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const Glyph& p, const Glyph& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
        UiLine line;
        float end = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const Glyph& gl = glyphs[i];
            if (i == 0 || gl.y != glyphs[i - 1].y) {
                if (i != 0) g_win.lines.push_back(line);
                line = UiLine{owner, {}, {}, gl.colour};
            } else if (gl.x > end + 0.5f) {
                line.text += ' ';
                line.at.push_back(ImVec2(end, gl.y));
            }
            line.text += char(gl.g->Codepoint);
            line.at.push_back(ImVec2(gl.x, gl.y));
            end = gl.x + gl.g->AdvanceX;
        }
        if (!glyphs.empty()) g_win.lines.push_back(line);
    }
}

// The first line of window that contains text, or null.
const UiLine* find_line(const std::vector<UiLine>& lines, const std::string& window, const std::string& text)
{
    for (const UiLine& l : lines)
        if (l.window == window && l.text.find(text) != std::string::npos) return &l;
    return nullptr;
}

// The line after the one that holds label in window (the value column of a two-column row
// is drawn on the same pen line as its label).
std::string row_text(const std::vector<UiLine>& lines, const std::string& window, const std::string& label)
{
    const UiLine* l = find_line(lines, window, label);
    return l != nullptr ? l->text : std::string("<no line with ") + label + ">";
}

// The point on the middle of text's first character in window, for a click.
bool point_of(const std::vector<UiLine>& lines, const std::string& window, const std::string& text, int* x, int* y)
{
    const UiLine* l = find_line(lines, window, text);
    if (l == nullptr) return false;
    const ImVec2 p = l->at[l->text.find(text)];
    *x = int(p.x) + 3;
    *y = int(p.y) + 6;
    return true;
}

void set_windows(uint32_t bits)
{
    DebugOverlayState& s = Debug_OverlayState();
    s.flags = k_OverlayOpen | bits;
    s.second_flags = k_OverlayOpen;
}

uint32_t pixel(float x, float y)
{
    uint32_t rgba = 0;
    return gfx::Graphics_GetPixel(int(x), int(y), &rgba) ? rgba : 0xdeadbeefu;
}

// The rightmost near-white pixel of the frame's rows y0..y1 (-1 for none).
int white_right(int y0, int y1)
{
    int format = 0;
    const int w = gfx::Graphics_GetWindowWidth();
    const std::vector<uint8_t> px = gfx::Graphics_ReadFramePixels(0, y0, w, y1 - y0, &format);
    int right = -1;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200) right = std::max(right, int((i / 4) % size_t(w)));
    return right;
}

void click(pw::HeadlessWindowSystem* s, int f, int start, int x, int y)
{
    if (f == start) s->Push(pw::MouseMessage(MessageKind::MouseMove, x, y));
    if (f == start + 2) s->Push(pw::MouseMessage(MessageKind::MouseButtonDown, x, y, 1));
    if (f == start + 4) s->Push(pw::MouseMessage(MessageKind::MouseButtonUp, x, y, 1));
}

void key(pw::HeadlessWindowSystem* s, int f, int start, int code)
{
    if (f == start) s->Push(pw::KeyMessage(MessageKind::KeyDown, code));
    if (f == start + 2) s->Push(pw::KeyMessage(MessageKind::KeyUp, code));
}

void type(pw::HeadlessWindowSystem* s, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) s->Push(pw::TextMessage(uint32_t(uint8_t(*p))));
}

// Frames of the run, in order: the texture window (preview, probes, tooltip, alpha view), the
// memory window (rows, Toggle GC), the console (completion, then the command), the sync view.
void windows_driver_step(CInstance* self, CInstance*)
{
    const int f = ++g_win.frame;
    pw::HeadlessWindowSystem* s = headless();
    if (s == nullptr) {
        ADD_FAILURE() << "the app did not fall back to the headless window system";
        Game_RequestEnd();
        return;
    }
    // What the last frame drew.
    g_win.lines_at[f] = g_win.lines;
    g_win.images_at[f] = g_win.images;
    g_win.steps_at[f] = g_win.steps;
    if (f == 1) {
        CallBuiltin(self, "show_debug_overlay", {Val::Bool(true)});
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_RenderPost;
        hook.Callback = capture_draw_data;
        g_win.hook_id = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
        set_windows(k_OverlayTextureWindow);
    }
    // The preview's top-left: where the page image begins.
    if (f == 6) {
        for (const UiImage& im : g_win.images)
            if (im.window == "Textures") {
                g_win.preview = im.p0;
                break;
            }
    }
    const ImVec2 p = g_win.preview;
    if (f == 6) g_win.probes[f] = {pixel(p.x + 16, p.y + 16), pixel(p.x + 48, p.y + 16), pixel(p.x + 16, p.y + 48)};
    // The tooltip over (100, 100) of the preview, then away again.
    if (f == 7) s->Push(pw::MouseMessage(MessageKind::MouseMove, int(p.x) + 100, int(p.y) + 100));
    // Draw Alpha Enable, clicked on its box.
    static int alpha_x = 0, alpha_y = 0;
    if (f == 12 && !point_of(g_win.lines_at[6], "Textures", "Draw Alpha Enable", &alpha_x, &alpha_y))
        ADD_FAILURE() << "no Draw Alpha Enable";
    if (f >= 12 && f <= 16 && alpha_x > 0) click(s, f, 12, alpha_x - 20, alpha_y);
    if (f == 18) s->Push(pw::MouseMessage(MessageKind::MouseMove, 5, 470));
    if (f == 21) g_win.probes[f] = {pixel(p.x + 16, p.y + 16)};
    if (f == 22) set_windows(k_OverlayMemoryWindow);
    // The memory section's header, clicked shut, so that the collector's rows all fit.
    static int header_x = 0, header_y = 0;
    if (f == 26) {
        for (const UiLine& l : g_win.lines_at[26])
            if (l.window == "Memory" && l.text == "Memory") {
                header_x = int(l.at[0].x) + 10;  // the last such line is the header's
                header_y = int(l.at[0].y) + 6;
            }
        if (header_x == 0) ADD_FAILURE() << "no Memory header";
    }
    if (f >= 26 && f <= 30 && header_x > 0) click(s, f, 26, header_x, header_y);
    static int gc_x = 0, gc_y = 0;
    if (f == 33 && !point_of(g_win.lines_at[33], "Memory", "Toggle GC", &gc_x, &gc_y)) ADD_FAILURE() << "no Toggle GC";
    if (f >= 33 && f <= 37 && gc_x > 0) click(s, f, 33, gc_x, gc_y);
    if (f == 40) {
        g_win.gc_enabled_after_toggle = GC().enabled;
        GC_SetEnabled(true);
        set_windows(k_OverlayLogWindow);
        s->Push(pw::MouseMessage(MessageKind::MouseMove, 5, 470));
    }
    if (f == 43) type(s, "show_debug_mess");
    if (f >= 45 && f <= 47) key(s, f, 45, 9);   // Tab: the popup opens
    if (f >= 49 && f <= 51) key(s, f, 49, 13);  // Enter: the highlighted name goes in
    if (f == 54) type(s, " \"picked\"");
    if (f >= 56 && f <= 58) key(s, f, 56, 13);  // Enter: the line runs
    if (f == 62) {
        g_win.log = DebugOverlay_LogText();
        const Val group = CallBuiltin(self, "audio_create_sync_group", {Val::Bool(false)});
        CallBuiltin(self, "audio_sync_group_debug", {group});
    }
    if (f == 65) {
        g_win.sync_heading_right = white_right(100, 115);
        g_win.sync_queued_right = white_right(130, 145);
        CallBuiltin(self, "audio_sync_group_debug", {-1});
    }
    if (f == 66) g_win.plain_right = white_right(100, 115);
    // The audio window: one voice playing, one paused.
    if (f == 67) {
        set_windows(k_OverlayAudio);
        CallBuiltin(self, "audio_play_sound", {0, 0, Val::Bool(true)});
        const Val paused = CallBuiltin(self, "audio_play_sound", {0, 0, Val::Bool(true)});
        CallBuiltin(self, "audio_pause_sound", {paused});
    }
    // The output device mixes on its own clock: the run goes on until the plots have seen the
    // tone on both sides of zero (or gives up after about four seconds).
    if (f >= 73) {
        g_win.audio_lines = g_win.lines;
        g_win.smallest_sample = AudioWindow_SmallestSample();
        g_win.largest_sample = AudioWindow_LargestSample();
    }
    if ((f >= 73 && g_win.smallest_sample < -0.01f && g_win.largest_sample > 0.01f) || f == 300) {
        ImGui::RemoveContextHook(ImGui::GetCurrentContext(), g_win.hook_id);
        Debug_OverlayState().flags = 0;
        Game_RequestEnd();
    }
}

constexpr const char* k_windows_manifest = R"({
  "game": {"name": "windowsgame", "speed": 60, "window_width": 640, "window_height": 480},
  "textures": {
    "pages": [{"width": 64, "height": 64, "encoding": "png", "colour": [0, 0, 0, 0]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprClear", "frames": [0]}],
  "sounds": [{"index": 0, "name": "sndBeep", "kind": 101, "tone": {"hz": 440, "seconds": 1.0, "rate": 22050}}],
  "objects": [{"index": 0, "name": "oDriver", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmWindows", "width": 640, "height": 480, "speed": 60, "colour": 0,
             "instances": [{"object": "oDriver", "x": 0, "y": 0}]}]
})";

uint8_t channel(uint32_t rgba, int i) { return uint8_t(rgba >> (8 * i)); }

void expect_grey(uint32_t rgba, int level, const char* what)
{
    SCOPED_TRACE(testing::Message() << what << " " << std::hex << rgba);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(channel(rgba, i), level, 1);
}

TEST_F(AppOverlayTest, BuiltInWindowsDrawTheirRowsPreviewsAndCompletions)
{
    g_win = WindowsRun{};
    app_test::FixtureGame game;
    Build(game, k_windows_manifest, {{"knl_Object_oDriver_Step_1", app_test::Event(windows_driver_step)}});
    ASSERT_EQ(game.Run({"-noerrors"}), 0);
    ASSERT_GE(g_win.frame, 73);

    // The texture window: the page's rows, and the preview's checkerboard, light square first.
    const std::vector<UiLine>& tex = g_win.lines_at[6];
    EXPECT_NE(row_text(tex, "Textures", "width").find("64"), std::string::npos) << row_text(tex, "Textures", "width");
    EXPECT_NE(find_line(tex, "Textures", "index in group"), nullptr);
    EXPECT_NE(find_line(tex, "Textures", "Grid Enable"), nullptr);
    EXPECT_EQ(find_line(tex, "Textures", "texture is NULL"), nullptr);
    ASSERT_GE(g_win.preview.x, 0);
    ASSERT_EQ(g_win.probes[6].size(), 3u);
    expect_grey(g_win.probes[6][0], 128, "light square");
    expect_grey(g_win.probes[6][1], 32, "dark square");
    expect_grey(g_win.probes[6][2], 32, "second row starts dark");
    // Its callbacks: point sampling and saved blend states, then both back as they were.
    const std::vector<CallbackStep>& plain = g_win.steps_at[6];
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].filter[0], 0u);
    EXPECT_EQ(plain[0].filter[1], 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plain[3].blend[i], plain[0].blend[i]);

    // The tooltip at zoom 1: a 64-pixel region around (100, 100) of the 256-pixel preview,
    // shown at 128 pixels.
    const UiImage* zoomed = nullptr;
    for (int f = 8; f <= 12 && zoomed == nullptr; ++f)
        for (const UiImage& im : g_win.images_at[f])
            if (im.window.find("Tooltip") != std::string::npos) zoomed = &im;
    ASSERT_NE(zoomed, nullptr);
    EXPECT_FLOAT_EQ(zoomed->p1.x - zoomed->p0.x, 128);
    EXPECT_FLOAT_EQ(zoomed->p1.y - zoomed->p0.y, 128);
    EXPECT_FLOAT_EQ(zoomed->uv0.x, 68.0f / 256.0f);
    EXPECT_FLOAT_EQ(zoomed->uv1.y, 132.0f / 256.0f);

    // Draw Alpha Enable: the alpha blend between the saving and the restoring callbacks, and
    // the transparent page shows black over its white rectangle.
    const std::vector<CallbackStep>& alpha = g_win.steps_at[21];
    ASSERT_EQ(alpha.size(), 5u);
    const uint32_t expected_alpha[4] = {1, 1, 5, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(alpha[2].blend[i], expected_alpha[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(alpha[3].blend[i], alpha[1].blend[i]) << i;
    ASSERT_EQ(g_win.probes[21].size(), 1u);
    expect_grey(g_win.probes[21][0], 0, "alpha view");

    // The memory window's rows, and Toggle GC turned the collector off.
    const std::vector<UiLine>& mem = g_win.lines_at[26];
    const std::string allocated = row_text(mem, "Memory", "Allocated memory");
    EXPECT_NE(allocated.find("bytes"), std::string::npos) << allocated;
    EXPECT_NE(allocated.find("(0x"), std::string::npos) << allocated;
    // The second row is the pooled figure of the usage statistics, shown as free memory.
    const std::string free_row = row_text(mem, "Memory", "Free memory");
    EXPECT_NE(free_row.find(" bytes "), std::string::npos) << free_row;
    EXPECT_NE(free_row.find("MB"), std::string::npos) << free_row;
    EXPECT_NE(row_text(mem, "Memory", "GC Enabled").find("true"), std::string::npos);
    EXPECT_NE(find_line(mem, "Memory", "Objects Touched"), nullptr);
    // With the memory section shut, every row of the collector's section shows.
    const std::vector<UiLine>& gc = g_win.lines_at[33];
    for (const char* label : {"Objects Collected", "Traversal Time", "Collection Time", "GC Frame",
                              "Generation Collected", "Generation 0", "Generation 4", "Force Collection"})
        EXPECT_NE(find_line(gc, "Memory", label), nullptr) << label;
    EXPECT_EQ(find_line(gc, "Memory", "Allocated memory"), nullptr);
    EXPECT_FALSE(g_win.gc_enabled_after_toggle);
    EXPECT_NE(row_text(g_win.lines_at[40], "Memory", "GC Enabled").find("false"), std::string::npos);

    // The completion popup listed show_debug_message first; Enter put it on the line, and the
    // line ran.
    const UiLine* first = nullptr;
    for (int f = 46; f <= 50 && first == nullptr; ++f)
        for (const UiLine& l : g_win.lines_at[f])
            if (l.window == "input_popup") {
                first = &l;
                break;
            }
    ASSERT_NE(first, nullptr) << "no completion popup";
    EXPECT_EQ(first->text, "show_debug_message");
    EXPECT_NE(g_win.log.find(">show_debug_message \"picked\"\npicked\n"), std::string::npos) << g_win.log;

    // The sync-group view of a group: the long heading from x = 10 on row 100 ("Audio Sync
    // Count 1 Debug 0, 0 channels, 0 fails", wider than 250 pixels) and "0 buffers queued" two
    // lines below; without the view nothing white is there.
    EXPECT_GT(g_win.sync_heading_right, 250);
    EXPECT_GT(g_win.sync_queued_right, 60);
    EXPECT_LT(g_win.sync_queued_right, 250);
    EXPECT_EQ(g_win.plain_right, -1);

    // The audio window: the output device's mixer with a plot per channel over the tone, whose
    // samples widened the plots' range on both sides of zero; the voice table's rows named
    // after their sound, white while playing and yellow while paused.
    bool mix0 = false, ch0 = false, ch1 = false;
    std::vector<ImU32> voice_colours;
    for (const UiLine& l : g_win.audio_lines) {
        if (l.window.rfind("Audio/", 0) != 0) continue;
        mix0 |= l.text == "mix0";
        ch0 |= l.text == "ch0";
        ch1 |= l.text == "ch1";
        if (l.text.find("sndBeep") != std::string::npos) voice_colours.push_back(l.colour);
    }
    EXPECT_TRUE(mix0);
    EXPECT_TRUE(ch0);
    EXPECT_TRUE(ch1);
    std::sort(voice_colours.begin(), voice_colours.end());
    EXPECT_EQ(voice_colours, (std::vector<ImU32>{0xff00ffffu, 0xffffffffu}));
    EXPECT_LT(g_win.smallest_sample, -0.01f);
    EXPECT_GT(g_win.largest_sample, 0.01f);
}

// A page number past the last page, typed into the index slider (Ctrl+click): the window
// shows "texture is NULL" instead of the page's rows.
void nopage_driver_step(CInstance* self, CInstance*)
{
    const int f = ++g_win.frame;
    pw::HeadlessWindowSystem* s = headless();
    if (s == nullptr) {
        ADD_FAILURE() << "the app did not fall back to the headless window system";
        Game_RequestEnd();
        return;
    }
    g_win.lines_at[f] = g_win.lines;
    if (f == 1) {
        CallBuiltin(self, "show_debug_overlay", {Val::Bool(true)});
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_RenderPost;
        hook.Callback = capture_draw_data;
        g_win.hook_id = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
        set_windows(k_OverlayTextureWindow);
    }
    // The slider's value text sits on the line after "Texture Index".
    static int slider_x = 0, slider_y = 0;
    if (f == 4) {
        const std::vector<UiLine>& lines = g_win.lines_at[4];
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].window == "Textures" && lines[i].text == "Texture Index") {
                slider_x = int(lines[i + 1].at[0].x) + 3;
                slider_y = int(lines[i + 1].at[0].y) + 6;
            }
        if (slider_x == 0) ADD_FAILURE() << "no index slider";
        s->Push(pw::KeyMessage(MessageKind::KeyDown, 17));
    }
    if (f >= 4 && f <= 8 && slider_x > 0) click(s, f, 4, slider_x, slider_y);
    if (f == 10) s->Push(pw::KeyMessage(MessageKind::KeyUp, 17));
    if (f == 12) type(s, "99");
    if (f >= 14 && f <= 16) key(s, f, 14, 13);
    if (f == 20) {
        ImGui::RemoveContextHook(ImGui::GetCurrentContext(), g_win.hook_id);
        Debug_OverlayState().flags = 0;
        Game_RequestEnd();
    }
}

TEST_F(AppOverlayTest, TextureWindowPastTheLastPageSaysSo)
{
    g_win = WindowsRun{};
    app_test::FixtureGame game;
    Build(game, k_windows_manifest, {{"knl_Object_oDriver_Step_1", app_test::Event(nopage_driver_step)}});
    ASSERT_EQ(game.Run({"-noerrors"}), 0);
    ASSERT_EQ(g_win.frame, 20);
    EXPECT_NE(find_line(g_win.lines_at[4], "Textures", "width"), nullptr);
    EXPECT_EQ(find_line(g_win.lines_at[4], "Textures", "texture is NULL"), nullptr);
    EXPECT_NE(find_line(g_win.lines_at[20], "Textures", "99"), nullptr);
    EXPECT_NE(find_line(g_win.lines_at[20], "Textures", "texture is NULL"), nullptr);
    EXPECT_EQ(find_line(g_win.lines_at[20], "Textures", "width"), nullptr);
}

}  // namespace
