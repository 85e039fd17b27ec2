// Five of the overlay's built-in windows: frame timing, audio voices, memory, texture pages and
// the host of the script-built debug views. Graphs are drawn with the UI's own line plots.
#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/library/qjal_device.h"
#include "engine/core/gc.h"
#include "engine/audio/streaming/sync_group.h"
#include "engine/core/memory_manager.h"
#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/debug/debug_views.h"
#include "engine/debug/debug_windows.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/render_state.h"
#include "engine/script/builtins_misc.h"

namespace {

// A history of at most 2000 points; once full, the oldest point is overwritten.
struct ScrollingBuffer {
    int32_t max_size = 2000;
    int32_t offset = 0;
    std::vector<ImVec2> points;
    ScrollingBuffer() { points.reserve(2000); }
    void Add(float x, float y)
    {
        if (int32_t(points.size()) < max_size) {
            points.emplace_back(x, y);
        } else {
            points[size_t(offset)] = ImVec2(x, y);
            offset = (offset + 1) % max_size;
        }
    }
    // The y values oldest first, for the line plot.
    std::vector<float> Ys() const
    {
        std::vector<float> ys;
        ys.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i) ys.push_back(points[(size_t(offset) + i) % points.size()].y);
        return ys;
    }
};

double marker_seconds(const TimingMarker& m) { return double(m.end - m.start) / 1000000.0; }

class KNFPSWindow : public KNDebugWindowBase {
public:
    KNFPSWindow() : KNDebugWindowBase("FPS", k_OverlayFpsWindow) {}
    void Draw() override;

    std::vector<ScrollingBuffer> buffers;
    double graph_maximum = 0;
    float total_time = 0, history = 10;
    bool stacked = false;
    int32_t skip = 5;
    int32_t buffer_count = 0;
};

void KNFPSWindow::Draw()
{
    if (skip > 0) {
        --skip;
        return;
    }
    const int32_t count = DebugTiming_Count();
    const TimingMarker* markers = DebugTiming_Markers();
    if (buffers.empty() || count != buffer_count) {
        buffers.assign(size_t(std::max(count, 1)), ScrollingBuffer());
        buffer_count = count;
    }
    total_time += ImGui::GetIO().DeltaTime;
    if (count > 0) buffers[0].Add(total_time, float(marker_seconds(markers[0])));
    double s = 0;
    for (int32_t i = 1; i < count; ++i) {
        s += marker_seconds(markers[i]);
        buffers[size_t(i)].Add(total_time, float(s));
    }
    if (s > 0 && s < 1.0 / 30.0) {
        const double m = float(std::pow(10.0, std::ceil(std::log10(s))));
        if (m > graph_maximum) graph_maximum = m;
    }
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetIO().DisplaySize.x * 0.8f, -1), ImGuiCond_FirstUseEver);
    const RenderStats& stats = Debug_RenderStats();
    char heading[256];
    std::snprintf(heading, sizeof heading, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", stats.texture_swaps,
                  stats.vertex_batches, int(DebugOverlay_FpsReal()), title);
    const bool expanded = ImGui::Begin(heading, &open, 0);

    // The frame bar: one fifteenth of a second from the frame's start, a stripe per marker.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 text = ImGui::CalcTextSize(title);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 a = ImGui::GetContentRegionAvail();
    draw->PushClipRect(p, ImVec2(p.x + a.x, p.y + a.y), false);
    const int label = (int(text.x) + 50) / 50 * 50;
    const int bar = int(a.x - 50.0f - float(label));
    const float x0 = std::trunc(p.x + float(label));
    const float top = p.y + ImGui::GetStyle().FramePadding.y;
    const float bottom = top + std::trunc(text.y);
    const double span = DebugOverlay_TimingSpan();
    const int64_t start = DebugOverlay_FrameStart();
    for (int32_t i = 1; i < count; ++i) {
        const float l = x0 + float(double(markers[i].start - start) / span * bar);
        const float r = x0 + float(double(markers[i].end - start) / span * bar);
        draw->AddRectFilled(ImVec2(l, top), ImVec2(r, bottom), markers[i].colour);
    }
    for (int k = 0; k <= 4; ++k) {
        const float x = x0 + float(k * (bar / 4));
        draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), 0xffffffffu, 1.0f);
    }
    draw->PopClipRect();

    if (expanded) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked);
        ImGui::SameLine();
        ImGui::Text("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &history, 1.0f, 30.0f, "%.1f s");
        ImGui::EndGroup();
        const float scale_max = graph_maximum > 0 ? float(graph_maximum) : FLT_MAX;
        if (stacked) {
            for (int32_t i = 1; i < count; ++i) {
                const std::vector<float> ys = buffers[size_t(i)].Ys();
                ImGui::PlotLines(markers[i].name ? markers[i].name : "", ys.data(), int(ys.size()), 0, nullptr, 0.0f,
                                 scale_max, ImVec2(-1, 60));
            }
        }
        if (!buffers.empty()) {
            const std::vector<float> ys = buffers[0].Ys();
            ImGui::PlotLines("FrameTime", ys.data(), int(ys.size()), 0, nullptr, 0.0f, scale_max, ImVec2(-1, 200));
        }
    }
    RecordCollapsed();
    ImGui::End();
}

// The y values of one mixer channel for the line plot.
struct MixerChannel {
    const QJALMixerRecord* mixer;
    int32_t channel;
};

float mixer_point(void* data, int n)
{
    const auto* m = static_cast<const MixerChannel*>(data);
    return AudioWindow_Sample(*m->mixer, n, m->channel, &AudioWindow_SmallestSample(), &AudioWindow_LargestSample());
}

class KNAudioWindow : public KNDebugWindowBase {
public:
    KNAudioWindow() : KNDebugWindowBase("Audio", k_OverlayAudio) {}
    void Draw() override
    {
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
        if (ImGui::Begin("Audio")) {
            ImGui::BeginChild("##Audio");
            DrawMixers();
            DrawVoices();
            ImGui::EndChild();
        }
        RecordCollapsed();
        ImGui::End();
    }

private:
    // One header per mixer that has mixed a block, one line per channel of its last block.
    void DrawMixers()
    {
        AudioInterface_GetMixerTable(&m_mixers);
        char label[32];
        for (size_t i = 0; i < m_mixers.size(); ++i) {
            const QJALMixerRecord& mixer = m_mixers[i];
            if (mixer.channels <= 0) continue;
            std::snprintf(label, sizeof label, "mix%d", int(i));
            if (!ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen)) continue;
            const float lo = AudioWindow_SmallestSample(), hi = AudioWindow_LargestSample();
            for (int32_t c = 0; c < mixer.channels; ++c) {
                MixerChannel data{&mixer, c};
                std::snprintf(label, sizeof label, "ch%d##mix%d", int(c), int(i));
                ImGui::PlotLines(label, mixer_point, &data, mixer.total_samples / mixer.channels, 0, nullptr, lo, hi,
                                 ImVec2(-1, 200.0f / float(mixer.channels)));
            }
        }
    }

    void DrawVoices()
    {
        if (!ImGui::BeginTable("##AudioTable", 8)) return;
        static const struct {
            const char* name;
            float width;
        } k_columns[] = {{"source", 50}, {"buffer", 50}, {"numProcessed", 50}, {"numQueued", 50},
                         {"gain", 50},   {"name", 0},    {"pos", 100}};
        for (const auto& c : k_columns)
            ImGui::TableSetupColumn(c.name, c.width > 0 ? ImGuiTableColumnFlags_WidthFixed : 0, c.width);
        ImGui::TableHeadersRow();
        for (const VoiceDebugInfo& v : AudioInterface_GetVoiceDebugInfo()) {
            if (v.state < 1 || v.state > 3) continue;
            const ImU32 colour = v.state == 1 ? 0xffffffffu : v.state == 2 ? 0xff00ffffu : 0xff0000ffu;
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%d", v.source);
            ImGui::TableNextColumn();
            ImGui::Text("%d", v.buffer);
            ImGui::TableNextColumn();
            ImGui::Text("%d", v.processed);
            ImGui::TableNextColumn();
            ImGui::Text("%d", v.queued);
            ImGui::TableNextColumn();
            ImGui::Text("%d", v.gain);
            ImGui::TableNextColumn();
            ImGui::Text("%-10s", v.label ? v.label : "none");
            ImGui::TableNextColumn();
            ImGui::Text("%08x", unsigned(v.position));
            ImGui::PopStyleColor();
        }
        ImGui::EndTable();
    }

    std::vector<QJALMixerRecord> m_mixers;
};

// A history of at most 999 entries: the oldest goes before a new one comes.
template <typename T>
void push_history(std::vector<T>& history, T value)
{
    if (history.size() >= 999) history.erase(history.begin());
    history.push_back(value);
}

template <typename T>
float history_point(void* data, int n)
{
    return float((*static_cast<const std::vector<T>*>(data))[size_t(n)]);
}

template <typename T>
void plot_history(const char* label, std::vector<T>& history)
{
    ImGui::PlotLines(label, history_point<T>, &history, int(history.size()), 0, nullptr, FLT_MAX, FLT_MAX,
                     ImVec2(-1, 100));
}

// A label in the first column, its value in the second.
void row(const char* label, const char* format, ...) IM_FMTARGS(2);
void row(const char* label, const char* format, ...)
{
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    va_list args;
    va_start(args, format);
    ImGui::TextV(format, args);
    va_end(args);
    ImGui::NextColumn();
}

class KNMemoryView : public KNDebugWindowBase {
public:
    KNMemoryView() : KNDebugWindowBase("Memory", k_OverlayMemoryWindow)
    {
        allocated.reserve(1000);
        free_mb.reserve(1000);
        touched.reserve(1000);
        collected.reserve(1000);
    }
    void Draw() override
    {
        uint64_t used = 0, pooled = 0, peak = 0;
        Memory_GetUsage(&used, &pooled, &peak);
        if (allocated.size() >= 999 && !free_mb.empty()) free_mb.erase(free_mb.begin());
        push_history(allocated, double(used) / 1048576.0);
        free_mb.push_back(double(pooled) / 1048576.0);
        const GCStatistics gc = GC_GetStatistics();
        if (touched.size() >= 999 && !collected.empty()) collected.erase(collected.begin());
        push_history(touched, gc.valid ? gc.touched : 0);
        collected.push_back(gc.valid ? gc.collected : 0);

        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
        if (ImGui::Begin("Memory")) {
            ImGui::Columns(1);
            if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
                ImGui::Columns(2);
                row("Allocated memory", "%lld (0x%08llx) bytes %.2fMB", (long long)used, (unsigned long long)used,
                    double(used) / 1048576.0);
                row("Free memory", "%lld (0x%08llx) bytes %.2fMB", (long long)pooled, (unsigned long long)pooled,
                    double(pooled) / 1048576.0);
                ImGui::Columns(1);
                plot_history("alloc", allocated);
                plot_history("free", free_mb);
            }
            if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
                if (ImGui::Button("Force Collection")) GC_RequestGeneration(4);
                ImGui::SameLine();
                if (ImGui::Button("Toggle GC")) GC_SetEnabled(!GC().enabled);
                ImGui::Columns(2);
                row("GC Enabled", "%s", GC().enabled ? "true" : "false");
                row("Objects Touched", "%d", gc.touched);
                row("Objects Collected", "%d", gc.collected);
                row("Traversal Time", "%lld", (long long)gc.traversal_time);
                row("Collection Time", "%d", int(gc.collection_time));
                row("GC Frame", "%d", gc.frame);
                row("Generation Collected", "%d", gc.generation);
                char label[32];
                for (int32_t g = 0; g < k_GCGenerations; ++g) {
                    std::snprintf(label, sizeof label, "Generation %d", int(g));
                    row(label, "%d", gc.live[g]);
                }
                ImGui::Columns(1);
                plot_history("touched", touched);
                plot_history("collected", collected);
            }
        }
        RecordCollapsed();
        ImGui::End();
        ++frames;
    }
    std::vector<double> allocated, free_mb;
    std::vector<int32_t> touched, collected;
    int32_t frames = 0;
};

// Opaque ImGui colour of an editor's three floats.
ImU32 opaque(const float rgb[3]) { return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb[0], rgb[1], rgb[2], 1.0f)); }

class KNTextureView : public KNDebugWindowBase {
public:
    KNTextureView() : KNDebugWindowBase("Texture", k_OverlayTextureWindow) {}
    void Draw() override;

    int32_t selected = 0;
    bool grid = true, draw_alpha = false, tooltip_zoom = true;
    uint32_t saved_blend[4] = {};
    uint32_t saved_filter[2] = {};
    float dark[3] = {0.125f, 0.125f, 0.125f};
    float light[3] = {0.5f, 0.5f, 0.5f};
    int32_t zoom = 1;

private:
    // The draw callbacks run inside the renderer, between the draw commands around them.
    static void save_filter(const ImDrawList*, const ImDrawCmd* cmd)
    {
        auto* w = static_cast<KNTextureView*>(cmd->UserCallbackData);
        w->saved_filter[0] = gfx::RenderStates().GetSamplerState(0, gfx::k_ss_magfilter);
        w->saved_filter[1] = gfx::RenderStates().GetSamplerState(0, gfx::k_ss_minfilter);
        gfx::RenderStates().SetSamplerState(0, gfx::k_ss_magfilter, 0);
        gfx::RenderStates().SetSamplerState(0, gfx::k_ss_minfilter, 0);
    }
    static void restore_filter(const ImDrawList*, const ImDrawCmd* cmd)
    {
        auto* w = static_cast<KNTextureView*>(cmd->UserCallbackData);
        gfx::RenderStates().SetSamplerState(0, gfx::k_ss_magfilter, w->saved_filter[0]);
        gfx::RenderStates().SetSamplerState(0, gfx::k_ss_minfilter, w->saved_filter[1]);
    }
    static void save_blend(const ImDrawList*, const ImDrawCmd* cmd)
    {
        auto* w = static_cast<KNTextureView*>(cmd->UserCallbackData);
        for (int i = 0; i < 4; ++i) w->saved_blend[i] = gfx::RenderStates().GetRenderState(k_blend_states[i]);
    }
    static void restore_blend(const ImDrawList*, const ImDrawCmd* cmd)
    {
        auto* w = static_cast<KNTextureView*>(cmd->UserCallbackData);
        for (int i = 0; i < 4; ++i) gfx::RenderStates().SetRenderState(k_blend_states[i], w->saved_blend[i]);
    }
    // Over a white rectangle: the image's colour counts for nothing and its alpha scales the
    // white, so the alpha shows as brightness.
    static void alpha_blend(const ImDrawList*, const ImDrawCmd*)
    {
        const uint32_t values[4] = {1, 1, 5, 2};
        for (int i = 0; i < 4; ++i) gfx::RenderStates().SetRenderState(k_blend_states[i], values[i]);
    }
    static constexpr int k_blend_states[4] = {gfx::k_rs_srcblend, gfx::k_rs_srcblendalpha, gfx::k_rs_destblend,
                                              gfx::k_rs_destblendalpha};

    // Squares of side square over the w x h area at p, light first, alternating.
    void checkerboard(ImDrawList* draw, ImVec2 p, float w, float h, float square)
    {
        const ImU32 colours[2] = {opaque(light), opaque(dark)};
        int r = 0;
        for (float y = 0; y < h; y += square, ++r) {
            int c = 0;
            for (float x = 0; x < w; x += square, ++c) {
                draw->AddRectFilled(ImVec2(p.x + x, p.y + y),
                                    ImVec2(p.x + std::min(x + square, w), p.y + std::min(y + square, h)),
                                    colours[(r + c) & 1]);
            }
        }
    }
    // The page drawn at p: saved states, the grid, the alpha view, the image, states back.
    void draw_page(ImDrawList* draw, ImTextureID texture, ImVec2 p, ImVec2 size, ImVec2 uv0, ImVec2 uv1, float square)
    {
        draw->AddCallback(save_filter, this);
        draw->AddCallback(save_blend, this);
        if (grid) checkerboard(draw, p, size.x, size.y, square);
        if (draw_alpha) {
            draw->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), 0xffffffffu);
            draw->AddCallback(alpha_blend, this);
        }
        draw->AddImage(texture, p, ImVec2(p.x + size.x, p.y + size.y), uv0, uv1, 0xffffffffu);
        draw->AddCallback(restore_blend, this);
        draw->AddCallback(restore_filter, this);
    }
};

void KNTextureView::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Textures")) {
        ImGui::Columns(2);
        TexturePage* page = TexturePage_Get(selected);
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        ImGui::SliderInt("##1", &selected, 0, TexturePage_Count() - 1);
        ImGui::NextColumn();
        if (page != nullptr) {
            row("width", "%d", int(page->width));
            row("height", "%d", int(page->height));
            const TextureGroup* group = TextureGroup_At(page->group);
            row("group", "%s", group != nullptr ? group->name.c_str() : "<unknown>");
            row("index in group", "%d", int(page->groupPageNumber));
            row("num mips", "%d", int(page->mipLevels));
            ImGui::Columns(1);
            ImGui::Checkbox("Grid Enable", &grid);
            ImGui::SameLine();
            ImGui::ColorEdit3("dark", dark, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::ColorEdit3("light", light, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::Checkbox("Draw Alpha Enable", &draw_alpha);
            ImGui::SameLine();
            ImGui::Checkbox("Tooltip Zoom Enable", &tooltip_zoom);
            ImGui::SameLine();
            ImGui::TextUnformatted("zoom");
            ImGui::SameLine();
            ImGui::SliderInt("##2", &zoom, 1, 5);

            const TexturePreview preview =
                TextureView_Preview(ImGui::GetContentRegionAvail().x, page->width, page->height);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const ImVec2 size(float(preview.width), float(preview.height));
            const auto texture = static_cast<ImTextureID>(page->texture);
            if (preview.width > 0 && preview.height > 0) {
                draw_page(ImGui::GetWindowDrawList(), texture, p, size, ImVec2(0, 0), ImVec2(1, 1), 32.0f);
                ImGui::Dummy(size);
                const ImVec2 mouse = ImGui::GetIO().MousePos;
                if (tooltip_zoom && mouse.x >= p.x && mouse.y >= p.y && mouse.x < p.x + size.x && mouse.y < p.y + size.y) {
                    const TextureZoom z = TextureView_Zoom(mouse.x, mouse.y, p.x, p.y, preview, zoom);
                    ImGui::BeginTooltip();
                    const ImVec2 at = ImGui::GetCursorScreenPos();
                    const ImVec2 uv0(z.origin_x / size.x, z.origin_y / size.y);
                    const ImVec2 uv1((z.origin_x + z.region) / size.x, (z.origin_y + z.region) / size.y);
                    draw_page(ImGui::GetWindowDrawList(), texture, at, ImVec2(z.image, z.image), uv0, uv1, 16.0f);
                    ImGui::Dummy(ImVec2(z.image, z.image));
                    ImGui::EndTooltip();
                }
            }
        } else {
            ImGui::Columns(1);
            ImGui::TextUnformatted("texture is NULL");
        }
    }
    RecordCollapsed();
    ImGui::End();
}

// The host of the script-built views: each view is its own window.
class KNDebugViewControl : public KNDebugWindowBase {
public:
    KNDebugViewControl() : KNDebugWindowBase("DebugView", k_OverlayDebugViews) {}
    void Draw() override { DBG_DrawViews(); }
};

}  // namespace

KNDebugWindowBase* DebugWindow_MakeFps() { return new KNFPSWindow(); }
KNDebugWindowBase* DebugWindow_MakeAudio() { return new KNAudioWindow(); }
KNDebugWindowBase* DebugWindow_MakeMemory() { return new KNMemoryView(); }
KNDebugWindowBase* DebugWindow_MakeTexture() { return new KNTextureView(); }
KNDebugWindowBase* DebugWindow_MakeViewHost() { return new KNDebugViewControl(); }

TexturePreview TextureView_Preview(float content_width, int32_t page_width, int32_t page_height)
{
    TexturePreview out;
    const int32_t room = int32_t(content_width) - 1;
    if (room < 1 || page_width <= 0 || page_height <= 0) return out;
    int32_t s = 1;
    while (s <= room / 2) s *= 2;
    out.width = s;
    out.height = int32_t(int64_t(page_height) * s / page_width);
    return out;
}

TextureZoom TextureView_Zoom(float mouse_x, float mouse_y, float left, float top, const TexturePreview& preview,
                             int32_t zoom)
{
    TextureZoom z;
    const float factor = std::ldexp(1.0f, zoom);
    z.region = 128.0f / factor;
    const auto inside = [&](float v, float extent) { return std::max(0.0f, std::min(v, extent - z.region)); };
    z.origin_x = inside(mouse_x - left - z.region / 2, float(preview.width));
    z.origin_y = inside(mouse_y - top - z.region / 2, float(preview.height));
    z.image = std::min(64.0f * factor, 256.0f);
    return z;
}

float AudioWindow_Sample(const QJALMixerRecord& mixer, int32_t n, int32_t channel, float* smallest, float* largest)
{
    float y = 0.0f;
    const int64_t index = int64_t(n) * mixer.channels + channel;
    const int64_t width = mixer.bytes_per_sample;
    const bool inside = n >= 0 && channel >= 0 && index < mixer.total_samples &&
                        (index + 1) * width <= int64_t(mixer.samples.size());
    if (inside && width == 2) {
        int16_t v;
        std::memcpy(&v, mixer.samples.data() + index * 2, 2);
        y = float(v) / 32768.0f;
    } else if (inside && width == 4) {
        std::memcpy(&y, mixer.samples.data() + index * 4, 4);
    }
    *smallest = std::min(*smallest, y);
    *largest = std::max(*largest, y);
    return y;
}

namespace {
float g_smallest_sample = FLT_MAX;
float g_largest_sample = FLT_MIN;
}  // namespace
float& AudioWindow_SmallestSample() { return g_smallest_sample; }
float& AudioWindow_LargestSample() { return g_largest_sample; }

void DebugOverlay_DrawSyncGroupView()
{
    constexpr uint32_t k_outline = 0xff000000u, k_white = 0xffffffffu;
    const float h = float(DebugFont_LineHeight());
    SyncGroupDebugInfo info;
    std::vector<SyncGroupDebugTrack> tracks;
    if (!AudioInterface_GetSyncDebugInfo(&info, &tracks)) {
        DebugDraw_TextOutlined(10.0f, 100.0f, k_outline, k_white, "Audio Sync Count %d", info.group_count);
        return;
    }
    DebugDraw_TextOutlined(10.0f, 100.0f, k_outline, k_white, "Audio Sync Count %d Debug %d, %d channels, %d fails",
                           info.group_count, info.index, info.track_count, info.fail_count);
    float y = 100.0f + 2.0f * h;
    for (int32_t i = 0; i < info.buffers_queued; ++i) {
        DebugDraw_Rect(10.0f + 105.0f * float(i), y, 100.0f, h, k_white);
        if (i == 0) DebugDraw_Rect(10.0f + 100.0f * info.buffer_progress, y, 1.0f, h, 0xff0000ffu);
    }
    DebugDraw_TextOutlined(10.0f, y, k_outline, k_white, "%d buffers queued", info.buffers_queued);
    y += 2.0f * h;
    for (int32_t t = 0; t < info.track_count; ++t) {
        const SyncGroupDebugTrack& row = tracks[size_t(t)];
        // A muted track is the one that is not playing out.
        const bool ok = !row.muted;
        const uint32_t colour = info.source_state == 0   ? 0xff00ffffu
                                : info.source_state == 2 ? 0xffff0000u
                                : info.source_state == 3 ? 0xffff00ffu
                                : ok                     ? 0xff00ff00u
                                                         : 0xff0000ffu;
        DebugDraw_TextOutlined(10.0f, y, k_outline, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                               row.track, row.name ? row.name : "NULL", (long long)row.length, row.channels,
                               row.sample_rate, (long long)row.track_length, (long long)info.position);
        y += h;
    }
}
