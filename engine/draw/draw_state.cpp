// The draw state shared by every 2-D draw: colour and alpha, circle tables, corner ids, the
// white-quad colour cache, depth, and clearing the current target.
#include "engine/draw/draw_state.h"

#include <algorithm>
#include <cmath>

#include "engine/draw/colour.h"
#include "engine/draw/shader_record.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"

namespace {

constexpr int32_t k_max_precision = 64;

struct DrawState {
    uint32_t colour = 0xFF000000u;
    uint32_t alpha = 255;
    int32_t precision = 0;
    float cos_table[k_max_precision + 1] = {};
    float sin_table[k_max_precision + 1] = {};
    // The white quad at the last alpha asked for, plain and with corner ids.
    float white_alpha = 1.0f;
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Opaque white with the corner ids Draw_MarkCornerIds gives it.
    uint32_t white_ids[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
};

// Set up before any code runs (no guard to test at each draw), so every draw reads it inline.
constinit DrawState g_state;

DrawState& S() { return g_state; }

void build_tables(int32_t p)
{
    DrawState& s = S();
    s.precision = p;
    for (int32_t i = 0; i <= p; ++i) {
        const float a = float(2.0 * M_PI * double(i) / double(p));
        s.cos_table[i] = std::cos(a);
        s.sin_table[i] = std::sin(a);
    }
}

void ensure_tables()
{
    if (S().precision == 0) build_tables(24);
}

}  // namespace

void Draw_SetColour(uint32_t colour) { S().colour = S().alpha << 24 | (colour & 0xFFFFFF); }

void Draw_SetAlpha(float alpha)
{
    DrawState& s = S();
    s.alpha = uint32_t(Colour_UnitToByte(alpha));
    s.colour = s.alpha << 24 | (s.colour & 0xFFFFFF);
}

uint32_t Draw_GetColour() { return S().colour; }
float Draw_GetAlpha() { return float(S().alpha) / 255.0f; }

void Draw_SetCirclePrecision(int32_t n)
{
    int32_t p = std::max(4, n);
    p = p <= k_max_precision ? p & ~3 : k_max_precision;
    build_tables(p);
}

int32_t Draw_GetCirclePrecision()
{
    ensure_tables();
    return S().precision;
}

void Draw_ResetCirclePrecision() { build_tables(24); }

const float* Draw_CircleCos()
{
    ensure_tables();
    return S().cos_table;
}

const float* Draw_CircleSin()
{
    ensure_tables();
    return S().sin_table;
}

constinit bool g_DrawCornerIds = false;

void Draw_SetShaderCornerIds(bool on) { g_DrawCornerIds = on; }
bool Draw_GetShaderCornerIds() { return g_DrawCornerIds; }

void Draw_MarkCornerIds(uint32_t c[4])
{
    c[0] &= ~0x00010001u;
    c[1] = (c[1] | 0x1u) & ~0x10000u;
    c[2] = (c[2] | 0x10000u) & ~0x1u;
    c[3] |= 0x00010001u;
}

bool Draw_TransparentShowsNothing()
{
    using namespace gfx;
    const RenderStateManager& rs = RenderStates();
    if (Shader_GetPending() != nullptr || !rs.GetRenderState(k_rs_blendenable)) return false;
    if (rs.GetRenderState(k_rs_stencilenable)) return false;
    if (rs.GetRenderState(k_rs_ztestenable) && rs.GetRenderState(k_rs_zwriteenable)) return false;
    // Source factors scale by the source alpha (the alpha channel reads a source colour factor
    // as its alpha), destination factors keep the target (the source alpha being 0), and the
    // equations add the two or take the source from the target.
    const uint32_t src = rs.GetRenderState(k_rs_srcblend), dest = rs.GetRenderState(k_rs_destblend);
    const uint32_t src_alpha = rs.GetRenderState(k_rs_srcblendalpha);
    const uint32_t dest_alpha = rs.GetRenderState(k_rs_destblendalpha);
    const auto keeps = [](uint32_t op) { return op == 0 || op == 1; };
    return src == 5 && (dest == 6 || dest == 2) && (src_alpha == 5 || src_alpha == 3) &&
           (dest_alpha == 6 || dest_alpha == 4 || dest_alpha == 2) && keeps(rs.GetRenderState(k_rs_blendop)) &&
           keeps(rs.GetRenderState(k_rs_blendopalpha));
}

void Draw_GetQuadColoursGeneral(uint32_t colour, float alpha, uint32_t out[4])
{
    DrawState& s = S();
    if (colour == 0xFFFFFFFFu) {
        if (std::fabs(alpha - s.white_alpha) > 0.0001f) {
            s.white_alpha = alpha;
            const uint32_t c = Draw_QuadAlphaByte(alpha) << 24 | 0xFFFFFFu;
            for (int i = 0; i < 4; ++i) s.white[i] = s.white_ids[i] = c;
            Draw_MarkCornerIds(s.white_ids);
        }
        const uint32_t* src = g_DrawCornerIds ? s.white_ids : s.white;
        std::copy(src, src + 4, out);
        return;
    }
    const uint32_t c = Draw_QuadAlphaByte(alpha) << 24 | (colour & 0xFFFFFF);
    for (int i = 0; i < 4; ++i) out[i] = c;
    if (g_DrawCornerIds) Draw_MarkCornerIds(out);
}

uint32_t Colour_FromRGBBytes(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

void Draw_Clear(uint32_t colour)
{
    Batch_Flush();
    Graphics_Clear(colour, 1.0f, 3);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    const uint32_t a = uint32_t(Colour_UnitToByte(alpha));
    Draw_Clear(a << 24 | (colour & 0xFFFFFF));
}

float g_DrawDepth = 0.0f;

void Draw_SetDepth(float depth) { g_DrawDepth = std::min(std::max(depth, -16000.0f), 16000.0f); }
void Draw_SetDepthRaw(float depth) { g_DrawDepth = depth; }

GRTexture* Draw_WhiteTexture() { return WhiteTexture_Get(); }
