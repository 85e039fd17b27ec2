// The overlay's renderer back end on the headless GL device: draw lists past 65,535 vertices
// (vertex offsets), the framebuffer scale, scissor clipping, a zero-sized display, the game's
// render states and matrices put back afterwards; the platform side's scaled mouse; the debug
// font's quads reaching the frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/input/io_state.h"
#include "engine/script/builtins_misc.h"
#include "tests/gfx/backend_fixture.h"

namespace {

using gfx_test::BackendTest;

constexpr uint32_t k_Red = 0xff0000ffu;

void add_quad(ImDrawList& list, float x0, float y0, float x1, float y1, ImU32 colour)
{
    const ImDrawIdx base = ImDrawIdx(list.VtxBuffer.Size - int(list.CmdBuffer.back().VtxOffset));
    const ImVec2 uv(0, 0);
    list.VtxBuffer.push_back({ImVec2(x0, y0), uv, colour});
    list.VtxBuffer.push_back({ImVec2(x1, y0), uv, colour});
    list.VtxBuffer.push_back({ImVec2(x1, y1), uv, colour});
    list.VtxBuffer.push_back({ImVec2(x0, y1), uv, colour});
    for (int k : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(ImDrawIdx(base + k));
    list.CmdBuffer.back().ElemCount += 6;
}

class OverlayRenderTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        DebugOverlay_Init();
        m_list = new ImDrawList(ImGui::GetDrawListSharedData());
        m_list->CmdBuffer.push_back(ImDrawCmd());
        Clip(0, 0, float(gfx_test::k_w), float(gfx_test::k_h));
    }
    void TearDown() override
    {
        delete m_list;
        BackendTest::TearDown();
    }
    void Clip(float x0, float y0, float x1, float y1) { m_list->CmdBuffer.back().ClipRect = ImVec4(x0, y0, x1, y1); }
    // A new command whose vertices start where the buffer ends.
    void NewCommand()
    {
        ImDrawCmd cmd;
        cmd.ClipRect = m_list->CmdBuffer.back().ClipRect;
        cmd.VtxOffset = unsigned(m_list->VtxBuffer.Size);
        cmd.IdxOffset = unsigned(m_list->IdxBuffer.Size);
        m_list->CmdBuffer.push_back(cmd);
    }
    void Render(float scale = 1.0f, float width = float(gfx_test::k_w), float height = float(gfx_test::k_h))
    {
        ImDrawList* lists[] = {m_list};
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.TotalVtxCount = m_list->VtxBuffer.Size;
        data.TotalIdxCount = m_list->IdxBuffer.Size;
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = ImVec2(width / scale, height / scale);
        data.FramebufferScale = ImVec2(scale, scale);
        DebugOverlay_RenderDrawData(&data);
    }

    ImDrawList* m_list = nullptr;
};

TEST_F(OverlayRenderTest, SeventyThousandVerticesDrawThroughVertexOffsets)
{
    // 16,384 quads fill the 16-bit indices of the first command, all off screen; the second
    // command starts at vertex 65,536 and its last quad is the red one on screen.
    for (int q = 0; q < 16384; ++q) add_quad(*m_list, -50, -50, -40, -40, 0xff00ff00u);
    NewCommand();
    for (int q = 0; q < 1115; ++q) add_quad(*m_list, -50, -50, -40, -40, 0xff00ff00u);
    add_quad(*m_list, 8, 8, 24, 24, k_Red);
    ASSERT_EQ(m_list->VtxBuffer.Size, 70000);
    Render();
    ExpectNear(Pixel(16, 16), k_Red, 0, "inside the last quad");
    ExpectNear(Pixel(40, 40), 0xff000000u, 0, "outside");
}

TEST_F(OverlayRenderTest, ScaleDoublesGeometryAndClipRectangles)
{
    Clip(0, 0, 10, 10);  // 20 x 20 pixels at scale 2
    add_quad(*m_list, 0, 0, 16, 16, k_Red);
    Render(2.0f);
    ExpectNear(Pixel(18, 18), k_Red, 0, "inside the scaled clip");
    ExpectNear(Pixel(22, 22), 0xff000000u, 0, "outside the scaled clip");
}

TEST_F(OverlayRenderTest, TheGamesStatesAndMatricesComeBack)
{
    gfx::RenderStates().SetRenderState(gfx::k_rs_cullmode, 2);
    gfx::RenderStates().SetRenderState(gfx::k_rs_ztestenable, 1);
    gfx::RenderStates().SetRenderState(gfx::k_rs_fogenable, 1);
    gfx::RenderStates().SetRenderState(gfx::k_rs_blendenable, 0);
    gfx::Matrix view = gfx::Matrix_Identity();
    view.m[12] = 7;
    gfx::Matrix_SetWorldViewProjection(nullptr, &view, nullptr);
    const gfx::Matrix projection = gfx::Matrix_Get(gfx::k_matrix_projection);
    add_quad(*m_list, 8, 8, 24, 24, k_Red);
    for (float width : {float(gfx_test::k_w), 0.0f}) {
        SCOPED_TRACE(width);
        Render(1.0f, width);
        EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_cullmode), 2u);
        EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_ztestenable), 1u);
        EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_fogenable), 1u);
        EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_blendenable), 0u);
        EXPECT_EQ(gfx::Matrix_Get(gfx::k_matrix_view).m[12], 7.0f);
        EXPECT_EQ(std::memcmp(&projection, gfx::Matrix_Get(gfx::k_matrix_projection).m, sizeof projection), 0);
    }
}

TEST_F(OverlayRenderTest, TheMouseReachesTheUiDividedByTheScale)
{
    DebugOverlayState& s = Debug_OverlayState();
    const DebugOverlayState saved = s;
    s.scale = 2.0f;
    s.flags = 0x40000002u;
    IO_OnMouseMove(200, 100);
    IO_ApplyPendingInput();
    DebugOverlay_NewFrame();
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 100.0f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 50.0f);
    DebugOverlay_Draw();  // closes the UI frame
    s = saved;
}

TEST_F(OverlayRenderTest, DebugTextReachesTheFrame)
{
    DebugOverlay_BeginRender();
    DebugDraw_Rect(30, 30, 10, 10, k_Red);
    const int32_t w = DebugFont_DrawText(2, 2, 1, 1, 0xffffffffu, "WWW", 0x7fffffff);
    DebugOverlay_EndRender();
    ExpectNear(Pixel(35, 35), k_Red, 0, "the rectangle");
    EXPECT_EQ(w, 3 * DebugFont_Glyph('W')->width);
    // Some pixel of the glyphs' row is white.
    bool lit = false;
    for (int x = 2; x < 2 + w && !lit; ++x)
        for (int y = 2; y < 15 && !lit; ++y) lit = (Pixel(x, y) & 0xffffff) == 0xffffff;
    EXPECT_TRUE(lit);
}

}  // namespace
