// Plain texts drawn in the sprite batch. A text whose shader settings leave its pixels as the
// glyph texel times the vertex colour (no effect on any glyph, no curve, no typewriter, tint
// white and opaque, no fog) draws exactly what the built-in textured shader draws from the same
// triangles. Such a text's quads are kept on this side as batch vertices when its vertex buffer
// is built, and a draw moves them by the text's placement and appends them to the open batch:
// no shader change, no world matrix change and no flush for each text.
#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/state_cache.h"
#include "game/scripts/folio/folio_draw.h"

using namespace knl;

namespace {

// The layout the text library writes its vertices in: position x, y and the character and line
// number; the normal (distance to the quad's centre, an in-line sprite's animation value, the
// effect bits); the colour; the texture coordinates; the distance scale and the vertical
// distance to the quad's centre. A glyph is six vertices, the triangles (top-left,
// bottom-right, bottom-left) and (bottom-right, top-left, top-right).
constexpr size_t k_vertex_bytes = 44;
constexpr size_t k_quad_vertices = 6;
constexpr size_t k_effects_at = 20, k_colour_at = 24, k_uv_at = 28;

float float_at(const uint8_t* vertex, size_t offset)
{
    float v;
    std::memcpy(&v, vertex + offset, sizeof v);
    return v;
}

TexVertex batch_vertex(const uint8_t* vertex)
{
    TexVertex out;
    out.u = float_at(vertex, k_uv_at);
    out.v = float_at(vertex, k_uv_at + 4);
    std::memcpy(&out.colour, vertex + k_colour_at, sizeof out.colour);
    out.x = float_at(vertex, 0);
    out.y = float_at(vertex, 4);
    // The text shaders place every vertex at depth 0 whatever its position's third value holds.
    out.z = 0;
    return out;
}

// The batch's quad corners 0..3 are drawn as the triangles (0, 1, 2) and (2, 3, 0). Corners
// (bottom-right, bottom-left, top-left, top-right) make those the glyph's own two triangles,
// each starting at another of its corners, so the same pixels are covered with the same
// values along the same diagonal.
constexpr int k_corner_of[4] = {1, 2, 0, 5};

struct KeptQuads {
    const VertexBuffer* buffer = nullptr;  // the engine buffer the copy was made from
    std::vector<TexVertex> corners;         // four a glyph; empty when the text is not plain
};
// By engine vertex buffer index: the library draws only buffers it built, and every build
// replaces what was kept for its index.
std::vector<KeptQuads> g_kept;

// Whether a glyph's six vertices form the two triangles the library writes (the shared corners
// equal) with no effect on it.
bool plain_glyph(const uint8_t* glyph)
{
    const auto vertex = [glyph](size_t i) { return glyph + i * k_vertex_bytes; };
    if (std::memcmp(vertex(0), vertex(4), k_vertex_bytes) != 0) return false;
    if (std::memcmp(vertex(1), vertex(3), k_vertex_bytes) != 0) return false;
    for (size_t i = 0; i < k_quad_vertices; ++i)
        if (float_at(vertex(i), k_effects_at) != 0) return false;
    return true;
}

// The index of the engine vertex buffer a value refers to, or -1.
int32_t buffer_index(const RValue* v)
{
    if (v == nullptr || !v->Is(RValueKind::Ref) || Ref_Type(v->v64) != k_RefVertexBuffer) return -1;
    return Ref_Index(v->v64);
}

const KeptQuads* kept_for(const RValue* buffer_value)
{
    const int32_t index = buffer_index(buffer_value);
    if (index < 0 || size_t(index) >= g_kept.size()) return nullptr;
    const KeptQuads& kept = g_kept[size_t(index)];
    if (kept.corners.empty() || kept.buffer == nullptr || VertexBuffer_Get(index) != kept.buffer) return nullptr;
    return &kept;
}

// The texture a vertex buffer struct submits with, as the submission resolves it, for the two
// usual kinds of value; false for anything else (the text path then gives the usual answer).
bool texture_of(const RValue* value, GRTexture** out)
{
    if (value == nullptr) return false;
    const int64_t v = GetArgPtrOrNumber(const_cast<RValue*>(value), 0);
    *out = nullptr;
    if (v == -1) return true;
    const TextureRef ref = Texture_Resolve(v);
    if (ref.kind == TextureValueKind::Page && !TexturePage_EnsureLoaded(ref.page, false, false, false, true))
        return false;
    if (ref.kind != TextureValueKind::Page && ref.kind != TextureValueKind::Entry) return false;
    TexturePage* page = TexturePage_Get(ref.page);
    if (page == nullptr) return false;
    *out = page->texture;
    return true;
}

Var v_vertex_buffer{"vertex_buffer"}, v_texture{"texture"}, v_vertex_buffer_array{"vertex_buffer_array"};
Var v_shader{"shader"};

} // namespace

void folio_draw::KeepQuads(const Value& built)
{
    const int32_t index = buffer_index(&built.raw());
    // The engine's vertex buffer record (the name alone is the library's submit function here).
    const ::VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || index < 0) return;
    if (g_kept.size() <= size_t(index)) g_kept.resize(size_t(index) + 1);
    KeptQuads& kept = g_kept[size_t(index)];
    kept.buffer = vb;
    kept.corners.clear();
    const size_t vertices = vb->vertex_count;
    if (vb->data == nullptr || vertices == 0 || vertices % k_quad_vertices != 0 ||
        size_t(vb->write_offset) < vertices * k_vertex_bytes)
        return;
    std::vector<TexVertex> corners;
    corners.reserve(vertices / k_quad_vertices * 4);
    for (size_t g = 0; g < vertices; g += k_quad_vertices) {
        const uint8_t* glyph = vb->data + g * k_vertex_bytes;
        if (!plain_glyph(glyph)) return;
        for (int c : k_corner_of) corners.push_back(batch_vertex(glyph + size_t(c) * k_vertex_bytes));
    }
    kept.corners = std::move(corners);
}

void folio_draw::ForgetQuads(const Value& buffer)
{
    const int32_t index = buffer_index(&buffer.raw());
    if (index >= 0 && size_t(index) < g_kept.size()) g_kept[size_t(index)] = KeptQuads{};
}

bool folio_draw::BatchDrawsPlainText()
{
    // A shader of the caller's would draw the batch; fog and alpha test are the built-in
    // shader's and not the text shader's.
    return !Shader_Changed() && Shader_GetCurrentIndex() == -1 && gfx::StateCache().PlainPixels() &&
           GetPageWatch() == nullptr;
}

bool folio_draw::PageInBatch(const Value& page, const gfx::Matrix& m)
{
    constexpr double k_standard_shader = 2;
    const RValue* held = Own(page, v_vertex_buffer_array);
    if (held == nullptr || !held->Is(RValueKind::Array) || held->arr == nullptr) return false;
    const RefArray* items = held->arr;
    // Every struct is looked at before anything is drawn: a page draws whole one way or the other.
    constexpr int32_t k_most_structs = 8;
    if (items->m_length > k_most_structs) return false;
    const KeptQuads* quads[k_most_structs];
    GRTexture* textures[k_most_structs];
    for (int32_t i = 0; i < items->m_length; ++i) {
        const RValue& s = items->m_items[i];
        if (!s.Is(RValueKind::Object) || !VertexBufferByClass(Value::View(s))) return false;
        const Value view = Value::View(s);
        const RValue* wanted = Own(view, v_shader);
        if (wanted == nullptr || !wanted->Is(RValueKind::Number) || wanted->real != k_standard_shader) return false;
        quads[i] = kept_for(Own(view, v_vertex_buffer));
        if (quads[i] == nullptr || !texture_of(Own(view, v_texture), &textures[i])) return false;

    }
    const float* w = m.m;
    // Most texts are placed by a move alone: x * 1 + y * 0 + dx is x + dx exactly.
    const bool moved_only = w[0] == 1 && w[1] == 0 && w[2] == 0 && w[4] == 0 && w[5] == 1 && w[6] == 0 && w[14] == 0;
    for (int32_t i = 0; i < items->m_length; ++i) {
        const std::vector<TexVertex>& from = quads[i]->corners;
        const int32_t count = int32_t(from.size() / 4);
        for (int32_t done = 0; done < count;) {
            const int32_t n = std::min(count - done, Batch_GetMaxQuads());
            TexVertex* out = Draw_AllocQuads(textures[i], n);
            if (out == nullptr) return true;
            const TexVertex* c = from.data() + size_t(done) * 4;
            const size_t corners = size_t(n) * 4;
            if (moved_only) {
                for (size_t v = 0; v < corners; ++v) {
                    out[v] = c[v];
                    out[v].x = c[v].x + w[12];
                    out[v].y = c[v].y + w[13];
                }
            } else {
                // The placement as the vertex stage applies it to (x, y, 0, 1).
                for (size_t v = 0; v < corners; ++v) {
                    out[v] = c[v];
                    out[v].x = c[v].x * w[0] + c[v].y * w[4] + w[12];
                    out[v].y = c[v].x * w[1] + c[v].y * w[5] + w[13];
                    out[v].z = c[v].x * w[2] + c[v].y * w[6] + w[14];
                }
            }
            done += n;
        }
    }
    return true;
}
