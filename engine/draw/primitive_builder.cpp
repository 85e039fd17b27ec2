// The script primitive builder: one open primitive of up to 1001 vertices, optionally
// textured by a page or a texture-page entry, submitted to the batch at its end.
#include <algorithm>

#include "engine/core/errors.h"
#include "engine/draw/colour.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/texture_page.h"

namespace {

constexpr int32_t k_max_vertices = 1001;

struct Builder {
    int32_t kind = 0;
    int32_t page = -1;
    const TPE* entry = nullptr;
    float texture_width = 1.0f, texture_height = 1.0f;
    int32_t count = 0;
    TexVertex vertices[k_max_vertices] = {};
};

Builder& B()
{
    static Builder b;
    return b;
}

void map_uv(float* u, float* v)
{
    const Builder& b = B();
    if (!b.entry) return;
    *u = (float(b.entry->targetWidth) * *u + float(b.entry->x)) / b.texture_width;
    *v = (float(b.entry->targetHeight) * *v + float(b.entry->y)) / b.texture_height;
}

void append(float x, float y, uint32_t colour, float u, float v)
{
    Builder& b = B();
    if (b.count >= k_max_vertices) return;  // later vertices are dropped silently
    Draw_SetVertex(b.vertices[b.count++], x, y, Draw_GetDepth(), colour, u, v);
}

uint32_t colour_with_alpha(uint32_t colour, float alpha)
{
    const uint32_t a = uint32_t(Colour_UnitToByte(alpha));
    return a << 24 | (colour & 0xFFFFFF);
}

}  // namespace

void Prim_Begin(int32_t kind, int64_t texture)
{
    Builder& b = B();
    b.kind = kind;
    b.count = 0;
    b.entry = nullptr;
    b.page = -1;
    const TextureRef ref = Texture_Resolve(texture);
    if (ref.kind == TextureValueKind::Page && TexturePage_EnsureLoaded(ref.page, false, false, false, true)) {
        b.page = ref.page;
        return;
    }
    if (ref.kind == TextureValueKind::None) return;
    if (ref.kind == TextureValueKind::Entry) {
        b.entry = ref.entry;
        b.page = ref.page;
        const TexturePage* p = TexturePage_Lookup(ref.page);
        b.texture_width = p && p->textureWidth ? float(p->textureWidth) : 1.0f;
        b.texture_height = p && p->textureHeight ? float(p->textureHeight) : 1.0f;
        return;
    }
    // A page that cannot be drawn yet, or a value that names no live entry: refused, never
    // followed as an address.
    RaiseError("Illegal texture supplied.");
    b.kind = 0;
}

void Prim_Vertex(float x, float y) { append(x, y, Draw_GetColour(), 0.0f, 0.0f); }

void Prim_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    append(x, y, colour_with_alpha(colour, alpha), 0.0f, 0.0f);
}

void Prim_VertexTexture(float x, float y, float u, float v)
{
    map_uv(&u, &v);
    append(x, y, Draw_GetColour(), u, v);
}

void Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    map_uv(&u, &v);
    append(x, y, colour_with_alpha(colour, alpha), u, v);
}

void Prim_End()
{
    Builder& b = B();
    int32_t primitives = 0;
    switch (b.kind) {
    case k_prim_point_list: primitives = b.count; break;
    case k_prim_line_list: primitives = b.count / 2; break;
    case k_prim_line_strip: primitives = b.count - 1; break;
    case k_prim_triangle_list: primitives = b.count / 3; break;
    case k_prim_triangle_strip:
    case k_prim_triangle_fan: primitives = b.count - 2; break;
    default: return;
    }
    if (primitives <= 0) return;
    GRTexture* texture = nullptr;
    if (b.page >= 0)
        if (TexturePage* p = TexturePage_Get(b.page)) texture = p->texture;
    TexVertex* v = Draw_AllocVerts(b.kind, texture, b.count);
    std::copy(b.vertices, b.vertices + b.count, v);
}

int32_t Prim_VertexCount() { return B().count; }
