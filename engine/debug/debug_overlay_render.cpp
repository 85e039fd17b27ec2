// The overlay's renderer back end: the UI's draw lists become batches of the engine's batcher,
// one per draw command, each behind its scissor rectangle; the font atlas becomes an engine
// texture; the overlay's 2-D state is set and put back around the drawing.
#include <algorithm>
#include <cmath>

#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/draw/draw_vertex.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"

namespace {

using gfx::Matrix;
using gfx::RenderStates;

struct SavedState {
    uint32_t ztest = 0, cull = 0, lighting = 0, fog = 0;
    Matrix world{}, view{}, projection{};
};

GRTexture* g_font_texture = nullptr;

void remember(SavedState& s)
{
    s.ztest = RenderStates().GetRenderState(gfx::k_rs_ztestenable);
    s.cull = RenderStates().GetRenderState(gfx::k_rs_cullmode);
    s.lighting = RenderStates().GetRenderState(gfx::k_rs_lighting);
    s.fog = RenderStates().GetRenderState(gfx::k_rs_fogenable);
    s.view = gfx::Matrix_Get(gfx::k_matrix_view);
    s.projection = gfx::Matrix_Get(gfx::k_matrix_projection);
    s.world = gfx::Matrix_Get(gfx::k_matrix_world);
}

void restore(const SavedState& s)
{
    RenderStates().SetRenderState(gfx::k_rs_cullmode, s.cull);
    RenderStates().SetRenderState(gfx::k_rs_ztestenable, s.ztest);
    RenderStates().SetRenderState(gfx::k_rs_lighting, s.lighting);
    RenderStates().SetRenderState(gfx::k_rs_fogenable, s.fog);
    RenderStates().SetRenderState(gfx::k_rs_blendenable, 1);
    gfx::Matrix_SetWorldViewProjection(&s.world, &s.view, &s.projection);
}

// The 2-D view and projection over the window in pixels, the identity world, and the overlay's
// render states: no culling, depth test, lighting or fog; blending on.
void set_2d_state()
{
    const int w = std::max(1, gfx::Graphics_GetWindowWidth());
    const int h = std::max(1, gfx::Graphics_GetWindowHeight());
    Matrix view = gfx::Matrix_Identity();
    view.m[12] = -float(w / 2) - 1.0f / float(w);
    view.m[13] = -float(h / 2) + 1.0f / float(h);
    view.m[14] = 16000.0f;
    Matrix projection;
    gfx::Matrix_BuildOrtho(&projection, float(w), -float(h), 1.0f, 32000.0f);
    const Matrix world = gfx::Matrix_Identity();
    gfx::Matrix_SetWorldViewProjection(&world, &view, &projection);
    RenderStates().SetRenderState(gfx::k_rs_cullmode, 0);
    RenderStates().SetRenderState(gfx::k_rs_ztestenable, 0);
    RenderStates().SetRenderState(gfx::k_rs_lighting, 0);
    RenderStates().SetRenderState(gfx::k_rs_fogenable, 0);
    RenderStates().SetRenderState(gfx::k_rs_blendenable, 1);
}

SavedState g_begin_render;

// Commands longer than one batch are drawn in whole-triangle pieces.
constexpr int32_t k_PieceElements = Batch_GetMaxVerts() - Batch_GetMaxVerts() % 3;

}  // namespace

void DebugOverlay_RenderDrawData(ImDrawData* data)
{
    if (data == nullptr) return;
    const ImVec2 scale = data->FramebufferScale;
    const int fb_w = int(data->DisplaySize.x * scale.x);
    const int fb_h = int(data->DisplaySize.y * scale.y);
    if (fb_w <= 0 || fb_h <= 0) return;

    Batch_Flush();
    RenderStates().PushState();
    SavedState saved;
    remember(saved);
    set_2d_state();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                set_2d_state();
                continue;
            }
            if (cmd.UserCallback != nullptr) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            const float left = (cmd.ClipRect.x - data->DisplayPos.x) * scale.x;
            const float top = (cmd.ClipRect.y - data->DisplayPos.y) * scale.y;
            const float right = (cmd.ClipRect.z - data->DisplayPos.x) * scale.x;
            const float bottom = (cmd.ClipRect.w - data->DisplayPos.y) * scale.y;
            if (left >= right || top >= bottom) continue;
            Batch_Flush();
            gfx::Graphics_SetScissor(int(left), int(top), int(right - left), int(bottom - top));
            auto* texture = static_cast<GRTexture*>(cmd.TextureId);
            const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
            for (uint32_t done = 0; done < cmd.ElemCount;) {
                const int32_t n = int32_t(std::min<uint32_t>(cmd.ElemCount - done, uint32_t(k_PieceElements)));
                TexVertex* out = Draw_AllocVerts(k_prim_triangle_list, texture, n);
                for (int32_t k = 0; k < n; ++k) {
                    const ImDrawVert& v = vertices[indices[done + uint32_t(k)]];
                    Draw_SetVertex(out[k], v.pos.x * scale.x, v.pos.y * scale.y, 0.0f, v.col, v.uv.x, v.uv.y);
                }
                done += uint32_t(n);
                Batch_Flush();
            }
        }
    }
    // The last command is drawn under the overlay's own states and scissor before they go.
    Batch_Flush();
    restore(saved);
    RenderStates().PopState(true);
    gfx::Graphics_SetScissor(0, 0, gfx::Graphics_GetWindowWidth(), gfx::Graphics_GetWindowHeight());
}

void DebugOverlay_CreateFontTexture()
{
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    GRTextureInfo info{};
    g_font_texture = GRTexture_CreateFromPixels(pixels, uint32_t(width) * uint32_t(height) * 4u, width, height, &info, 6);
    io.Fonts->SetTexID(static_cast<ImTextureID>(g_font_texture));
}

// The atlas forgets its texture; the texture itself goes with the others when the device does
// (a rebuild after a glyph request is rare, so one old atlas texture may stay until then).
void DebugOverlay_ReleaseFontTexture()
{
    ImGui::GetIO().Fonts->SetTexID(nullptr);
    g_font_texture = nullptr;
}

bool DebugOverlay_HasFontTexture() { return g_font_texture != nullptr; }

void DebugOverlay_BeginRender()
{
    Batch_Flush();
    RenderStates().PushState();
    remember(g_begin_render);
    set_2d_state();
    Graphics_SetTexture(0, DebugFont_Texture());
}

void DebugOverlay_EndRender()
{
    Batch_Flush();
    Graphics_SetTexture(0, nullptr);
    restore(g_begin_render);
    RenderStates().PopState(true);
}
