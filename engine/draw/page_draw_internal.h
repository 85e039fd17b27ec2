// Helpers shared by the page and entry drawing files.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/page_draw.h"

struct GRTexture;
struct TexturePage;

namespace page_draw {

// The four corners of a quad into the batch (TexturePage_EmitQuad); inline, as every sprite,
// tile and glyph drawn comes through here.
inline void EmitQuad(GRTexture* texture, const QuadPoint p[4], float u_min, float v_min, float u_max, float v_max,
                     const uint32_t c[4])
{
    const float z = Draw_GetDepth();
    TexVertex* v = Draw_AllocQuads(texture, 1);
    Draw_SetVertex(v[0], p[0].x, p[0].y, z, c[0], u_min, v_min);
    Draw_SetVertex(v[1], p[1].x, p[1].y, z, c[1], u_max, v_min);
    Draw_SetVertex(v[2], p[2].x, p[2].y, z, c[2], u_max, v_max);
    Draw_SetVertex(v[3], p[3].x, p[3].y, z, c[3], u_min, v_max);
}

// A quad with corners (left, top)..(right, bottom) relative to (x, y), turned about (x, y) by
// the angle when its size reaches the threshold. Always inline: called, its fourteen
// arguments cost as much as the quad.
[[gnu::always_inline]] inline void EmitRotated(GRTexture* texture, float x, float y, float left, float top, float right, float bottom,
                        float angle, float threshold, float u0, float v0, float u1, float v1,
                        const uint32_t colours[4])
{
    const float rel[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    QuadPoint p[4];
    if (std::fabs(angle) >= threshold) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i)
            p[i] = {x + c * rel[i][0] + s * rel[i][1], y - s * rel[i][0] + c * rel[i][1]};
    } else {
        for (int i = 0; i < 4; ++i) p[i] = {x + rel[i][0], y + rel[i][1]};
    }
    EmitQuad(texture, p, u0, v0, u1, v1, colours);
}
// Alpha byte round(clamp(alpha x 255, 0, 255)) of the corner-colour draws.
uint32_t GeneralAlphaByte(float alpha);
// Four corner colours with that alpha byte, with corner ids when they are on.
void GeneralColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha, uint32_t out[4]);
// The page when it is loaded and drawable, else null.
TexturePage* LoadedPage(int32_t id);

}  // namespace page_draw
