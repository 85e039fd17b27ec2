// Helpers shared by the page and entry drawing files.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/hidden_area.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"
#include "engine/gfx/batcher.h"

struct GRTexture;

namespace page_draw {

// The four corners of a quad into the batch (TexturePage_EmitQuad); inline, as every sprite,
// tile and glyph drawn comes through here.
inline void EmitQuad(GRTexture* texture, const QuadPoint p[4], float u_min, float v_min, float u_max, float v_max,
                     const uint32_t c[4])
{
    // A quad whose four corners are wholly transparent leaves the target as it was under the usual
    // blending, yet the software rasteriser would still shade every pixel it covers (a faded-out
    // overlay stretched over the window costs a whole screen of fragments): it is left out.
    if (((c[0] | c[1] | c[2] | c[3]) >> 24) == 0 && Draw_TransparentShowsNothing()) [[unlikely]]
        return;
    // Parts a later opaque draw covers are left out (Draw_SetHiddenRects).
    if (g_DrawHiding && Draw_EmitCutQuad(texture, p, u_min, v_min, u_max, v_max, c)) [[unlikely]]
        return;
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
// An entry's page, or a lent fallback while it loads; null when there is none. The usual
// answer (a page in use that owns its texture, in no dynamic group) is found here without the
// call: TexturePage_Get gives that same page at once, starting nothing.
// That usual answer alone, or null when the entry's page is not so settled (then only
// EntryPage knows what to draw from, and may start a load to get it).
inline TexturePage* SettledEntryPage(const TPE* entry)
{
    const int32_t id = entry->page;
    const std::vector<TexturePage*>& table = TexturePage_Table();
    if (id >= 0 && size_t(id) < table.size()) {
        TexturePage* p = table[size_t(id)];
        if (p != nullptr && p->inUse && p->texture != nullptr && !p->borrowed &&
            (p->group < 0 || !TexturePage_CurrentLoader().GroupIsDynamic(p->group)))
            return p;
    }
    return nullptr;
}
inline TexturePage* EntryPage(const TPE* entry)
{
    if (!entry) return nullptr;
    if (TexturePage* p = SettledEntryPage(entry)) return p;
    TexturePage* p = TexturePage_Get(entry->page, false, false, false, true);
    return p && p->texture ? p : nullptr;
}

// TPE_Draw's body. Always inline: the default draw of an instance (every sprite a frame draws)
// has it written into its own body rather than called with its ten arguments.
[[gnu::always_inline]] inline bool DrawEntry(TPE* entry, float xorigin, float yorigin, float x, float y, float xscale,
                                             float yscale, float angle, uint32_t colour, float alpha)
{
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    // An entry without a target size is drawn one pixel wide (and high) from then on.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    // A quad nobody will see (the batcher drops its draws) takes its place in the batch, which
    // is flushed, counted and hands its texture on as ever, without its corners worked out.
    if (Batch_DrawsDropped()) [[unlikely]] {
        Draw_AllocQuads(p->texture, 1);
        return true;
    }
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    const float left = -(xorigin - float(entry->xoffset)) * xscale;
    const float top = -(yorigin - float(entry->yoffset)) * yscale;
    const float right = left + float(entry->targetWidth) * xscale;
    const float bottom = top + float(entry->targetHeight) * yscale;
    EmitRotated(p->texture, x, y, left, top, right, bottom, angle, 0.001f, float(entry->x) * p->texelWidth,
                float(entry->y) * p->texelHeight, float(entry->x + entry->width) * p->texelWidth,
                float(entry->y + entry->height) * p->texelHeight, colours);
    return true;
}

// Alpha byte round(clamp(alpha x 255, 0, 255)) of the corner-colour draws.
uint32_t GeneralAlphaByte(float alpha);
// Four corner colours with that alpha byte, with corner ids when they are on.
void GeneralColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha, uint32_t out[4]);
// The page when it is loaded and drawable, else null.
TexturePage* LoadedPage(int32_t id);

}  // namespace page_draw
