// Five of the overlay's built-in windows: frame timing, audio voices, memory, texture pages and
// the host of the script-built debug views. Graphs are drawn with the UI's own line plots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/audio/interface/audio_interface.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/debug/debug_views.h"
#include "engine/draw/texture_page.h"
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

class KNAudioWindow : public KNDebugWindowBase {
public:
    KNAudioWindow() : KNDebugWindowBase("Audio", k_OverlayAudio) {}
    void Draw() override
    {
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
        if (ImGui::Begin("Audio")) {
            ImGui::BeginChild("##Audio");
            if (ImGui::BeginTable("##AudioTable", 8)) {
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
            ImGui::EndChild();
        }
        RecordCollapsed();
        ImGui::End();
    }
};

class KNMemoryView : public KNDebugWindowBase {
public:
    KNMemoryView() : KNDebugWindowBase("Memory", k_OverlayMemoryWindow)
    {
        allocated.reserve(1000);
        free_mb.reserve(1000);
    }
    void Draw() override
    {
        uint64_t used = 0, free_bytes = 0, peak = 0;
        Memory_GetUsage(&used, &free_bytes, &peak);
        const uint64_t pooled = MemoryManager_PooledBytesFree();
        if (allocated.size() >= 999) {
            allocated.erase(allocated.begin());
            free_mb.erase(free_mb.begin());
        }
        allocated.push_back(float(double(used) / 1048576.0));
        free_mb.push_back(float(double(pooled) / 1048576.0));
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
        if (ImGui::Begin("Memory")) {
            ImGui::Columns(1);
            if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
                ImGui::Columns(2);
                ImGui::Text("Allocated memory");
                ImGui::NextColumn();
                ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)used, (unsigned long long)used, double(used) / 1048576.0);
                ImGui::NextColumn();
                ImGui::Text("Free memory");
                ImGui::NextColumn();
                ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)pooled, (unsigned long long)pooled,
                            double(pooled) / 1048576.0);
                ImGui::NextColumn();
                ImGui::Columns(1);
                ImGui::PlotLines("alloc", allocated.data(), int(allocated.size()), 0, nullptr, FLT_MAX, FLT_MAX, ImVec2(-1, 100));
                ImGui::PlotLines("free", free_mb.data(), int(free_mb.size()), 0, nullptr, FLT_MAX, FLT_MAX, ImVec2(-1, 100));
            }
            if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
                if (ImGui::Button("Force Collection")) GC_RequestCollection();
                ImGui::SameLine();
                if (ImGui::Button("Toggle GC")) {
                    gc_enabled = !gc_enabled;
                    GC_SetEnabled(gc_enabled);
                }
                ImGui::Columns(2);
                ImGui::Text("GC Enabled");
                ImGui::NextColumn();
                ImGui::Text("%s", gc_enabled ? "true" : "false");
                ImGui::NextColumn();
                ImGui::Columns(1);
            }
        }
        RecordCollapsed();
        ImGui::End();
        ++frames;
    }
    std::vector<float> allocated, free_mb;
    int32_t frames = 0;
    bool gc_enabled = true;
};

class KNTextureView : public KNDebugWindowBase {
public:
    KNTextureView() : KNDebugWindowBase("Texture", k_OverlayTextureWindow) {}
    void Draw() override
    {
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
        if (ImGui::Begin("Textures")) {
            ImGui::Columns(2);
            ImGui::Text("Texture Index");
            ImGui::NextColumn();
            ImGui::SliderInt("##1", &selected, 0, std::max(0, TexturePage_Count() - 1));
            ImGui::NextColumn();
            TexturePage* page = TexturePage_Get(selected);
            if (page != nullptr) {
                ImGui::Text("width");
                ImGui::NextColumn();
                ImGui::Text("%d", page->width);
                ImGui::NextColumn();
                ImGui::Text("height");
                ImGui::NextColumn();
                ImGui::Text("%d", page->height);
                ImGui::NextColumn();
                ImGui::Text("num mips");
                ImGui::NextColumn();
                ImGui::Text("%d", page->mipLevels);
                ImGui::NextColumn();
                ImGui::Columns(1);
                const int avail = int(ImGui::GetContentRegionAvail().x) - 1;
                int size = 1;
                while (size * 2 <= avail) size *= 2;
                if (page->width > 0 && avail > 0) {
                    const float h = float(page->height) * float(size) / float(page->width);
                    ImGui::Image(static_cast<ImTextureID>(page->texture), ImVec2(float(size), h));
                }
            } else {
                ImGui::Columns(1);
                ImGui::TextUnformatted("texture is NULL");
            }
        }
        RecordCollapsed();
        ImGui::End();
    }
    int selected = 0;
};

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
