// The textured 24-byte vertex that 2-D drawing writes into the batch, and its helpers.
#pragma once

#include <cstdint>

#include "engine/draw/draw_state.h"
#include "engine/gfx/batcher.h"

struct TexVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(TexVertex) == 24, "the batch's textured layout is 24 bytes");

inline TexVertex* Draw_AllocVerts(int32_t type, GRTexture* texture, int32_t count)
{
    return reinterpret_cast<TexVertex*>(Batch_AllocVerts(type, texture, k_format_textured, count));
}

// Four vertices per quad: top-left, top-right, bottom-right, bottom-left.
inline TexVertex* Draw_AllocQuads(GRTexture* texture, int32_t quads)
{
    return reinterpret_cast<TexVertex*>(Batch_AllocQuads(texture, k_format_textured, quads));
}

inline void Draw_SetVertex(TexVertex& v, float x, float y, float z, uint32_t colour, float u = 0.0f, float w = 0.0f)
{
    v.u = u;
    v.v = w;
    v.colour = colour;
    v.x = x;
    v.y = y;
    v.z = z;
}
