// Plain texts drawn in the sprite batch. A text whose shader settings leave its pixels as the
// glyph texel times the vertex colour (no effect on any glyph, no curve, no typewriter, tint
// white and opaque, no fog) draws exactly what the built-in textured shader draws from the same
// triangles. Such a text's quads are kept on this side as batch vertices when its vertex buffer
// is built, and a draw moves them by the text's placement and appends them to the open batch:
// no shader change, no world matrix change and no flush for each text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/conversion.h"
#include "engine/core/gc.h"
#include "engine/core/reference.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/state_cache.h"
#include "engine/script/builtins_misc.h"
#include "engine/sprite/sprite.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_element.h"
#include "game/scripts/folio/folio_model_cache.h"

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
    // The centre of the corners' box and the distance from it to the farthest corner, in the
    // text's own space: what the cull test of a placed text is made of.
    float centre_x = 0, centre_y = 0, reach = 0;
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

// The most vertex buffers a page may have and still be drawn in the batch.
constexpr int32_t k_most_structs = 8;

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
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const TexVertex& c : corners) {
        left = std::min(left, c.x), right = std::max(right, c.x);
        top = std::min(top, c.y), bottom = std::max(bottom, c.y);
    }
    kept.centre_x = left + (right - left) * 0.5f;
    kept.centre_y = top + (bottom - top) * 0.5f;
    float reach = 0;
    for (const TexVertex& c : corners) {
        const float dx = c.x - kept.centre_x, dy = c.y - kept.centre_y;
        reach = std::max(reach, std::sqrt(dx * dx + dy * dy));
    }
    // A hair more than the farthest corner, for the rounding of the centre and of the sums.
    kept.reach = reach * 1.001f + 1.0f;
    kept.corners = std::move(corners);
}

namespace {

// Whether a kept text placed by the matrix lies wholly outside the view, as the sprite draws
// cull: its box's circle through the placement (stretched by the largest the placement's
// linear part can stretch, the root of its squared entries' sum) tested against the frustum.
// Such a text covers no pixel, and its quads need not go into the batch: a board draws the
// names and numbers of every card within reach of the view, many of them beyond its edges.
bool placed_out_of_view(const KeptQuads& q, const float* w, bool moved_only)
{
    if (q.corners.empty() || Sprite_CullingOff()) return false;
    float cx, cy, cz, reach = q.reach;
    if (moved_only) {
        cx = q.centre_x + w[12], cy = q.centre_y + w[13], cz = 0;
    } else {
        cx = q.centre_x * w[0] + q.centre_y * w[4] + w[12];
        cy = q.centre_x * w[1] + q.centre_y * w[5] + w[13];
        cz = q.centre_x * w[2] + q.centre_y * w[6] + w[14];
        reach *= std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + w[4] * w[4] + w[5] * w[5] + w[6] * w[6]);
    }
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cz) && std::isfinite(reach) &&
           !Draw_IsVisible(cx, cy, cz, reach);
}

// Whether a placement is a move alone: most texts are placed so, and x * 1 + y * 0 + dx is
// x + dx exactly.
bool moves_only(const gfx::Matrix& m)
{
    const float* w = m.m;
    return w[0] == 1 && w[1] == 0 && w[2] == 0 && w[4] == 0 && w[5] == 1 && w[6] == 0 && w[14] == 0;
}

// Appends the kept quads of a page's vertex buffers, moved by the placement, to the open batch;
// moved_only says the placement is a move alone (see moves_only).
void append_page(const KeptQuads* const* quads, GRTexture* const* textures, int32_t buffers, const float* w,
                 bool moved_only)
{
    for (int32_t i = 0; i < buffers; ++i) {
        if (placed_out_of_view(*quads[i], w, moved_only)) continue;
        const std::vector<TexVertex>& from = quads[i]->corners;
        const int32_t count = int32_t(from.size() / 4);
        for (int32_t done = 0; done < count;) {
            const int32_t n = std::min(count - done, Batch_GetMaxQuads());
            TexVertex* out = Draw_AllocQuads(textures[i], n);
            if (out == nullptr) return;
            const TexVertex* c = from.data() + size_t(done) * 4;
            const size_t corners = size_t(n) * 4;
            if (moved_only) {
                // The corners go over whole, and only their places are moved.
                std::memcpy(out, c, corners * sizeof(TexVertex));
                const float dx = w[12], dy = w[13];
                for (size_t v = 0; v < corners; ++v) {
                    out[v].x = c[v].x + dx;
                    out[v].y = c[v].y + dy;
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
}

} // namespace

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
    append_page(quads, textures, items->m_length, m.m, moves_only(m));
    return true;
}

// ---- a text drawn again ----

namespace {

Var e_flushed{"flushed"}, e_text{"text"}, e_dirty{"model_cache_name_dirty"}, e_model{"model"};
Var e_last_drawn{"last_drawn"}, e_blink_on{"animation_blink_on_duration"};
Var e_blink_off{"animation_blink_off_duration"}, e_clock{"animation_time"};
Var e_blink_offset{"animation_blink_time_offset"}, e_blink_state{"animation_blink_state"}, e_typing{"tw_do"};
Var e_blend{"blend_colour"}, e_alpha{"blend_alpha"}, e_fog{"fog_alpha"}, e_curve{"bezier_array"};
Var e_page{"__page"}, e_origin_x{"origin_x"}, e_origin_y{"origin_y"}, e_xscale{"xscale"}, e_yscale{"yscale"};
Var e_angle{"angle"};
Var m_generation{"__generation"}, m_standard{"uses_standard_font"}, m_msdf{"uses_msdf_font"};
Var m_pages{"pages_array"}, m_height{"height"}, m_fit{"fit_scale"}, m_valign{"valign"};
Var v_cache_check_time{"__folio_cache_check_time"};
Fn folio_gc_collect{"__folio_gc_collect"};

// What an element's draw reads of the element: every member its model look-up, its clock and
// blink, its test for a plain text and its placement read.
const Var* const k_element_members[] = {&e_flushed,      &e_text,     &e_dirty,     &e_model,       &e_last_drawn,
                                        &e_blink_on,     &e_blink_off, &e_clock,    &e_blink_offset, &e_blink_state,
                                        &e_typing,       &e_blend,    &e_alpha,     &e_fog,         &e_curve,
                                        &e_page,         &e_origin_x, &e_origin_y,  &e_xscale,      &e_yscale,
                                        &e_angle};
enum ElementCell { k_e_flushed, k_e_text, k_e_dirty, k_e_model, k_e_last_drawn, k_e_clock = 7, k_e_blink_state = 9,
                   k_e_typing = 10, k_e_curve = 14, k_e_page = 15 };
// And of the model: whether it is flushed and of the cache's generation, its fonts, its pages
// and what its placement is made of.
const Var* const k_model_members[] = {&e_flushed, &m_generation, &m_standard, &m_msdf,
                                      &m_pages,   &m_height,     &m_fit,      &m_valign};
enum ModelCell { k_m_flushed, k_m_generation, k_m_standard, k_m_msdf, k_m_pages };
// And of the page, and of each of its vertex buffers.
const Var* const k_page_members[] = {&v_vertex_buffer_array};
const Var* const k_buffer_members[] = {&v_shader, &v_vertex_buffer, &v_texture};
enum BufferCell { k_b_shader, k_b_vertex_buffer, k_b_texture };
constexpr size_t k_curve_items = 6;

// Where the cells of the members a draw reads of one struct lie: the struct's member map, the
// map's holding when they were found in it, and the cells. While the struct has that map with
// that holding the cells are the members' own, and any id found absent then is absent still
// (see CHashMap::m_holding): a draw made again reads them there, without looking the ids up.
template <size_t N>
struct CellsAt {
    const CHashMap* map = nullptr;
    uint64_t holding = 0;
    const RValue* cells[N] = {};
};

struct KeptDraw {
    // The element last drawn in full here: a text is noted at its first draw and kept at its
    // next, in the same frame or a later one (a text drawn once a frame, as a card's own name or
    // number and most of the heads-up display's are, is drawn again from the frame after).
    const QJObjectBase* seen = nullptr;
    const QJObjectBase* element = nullptr;
    RValue now{};
    int64_t generation = 0;
    RValue element_cells[std::size(k_element_members)];
    int32_t curve_length = 0;
    RValue curve[k_curve_items];
    RValue model_cells[std::size(k_model_members)];
    RValue page{};
    RValue buffers{};
    int32_t buffer_count = 0;
    RValue buffer_items[k_most_structs];
    RValue buffer_cells[k_most_structs][3];
    folio_draw::Placement placement;
    // Where the kept members' cells lie in their structs.
    CellsAt<std::size(k_element_members)> element_at;
    CellsAt<std::size(k_model_members)> model_at;
    CellsAt<std::size(k_page_members)> page_at;
    CellsAt<std::size(k_buffer_members)> buffer_at[k_most_structs];
    // What the walk that kept the draw worked out from the cells it kept, which equal cells
    // leave as they were: the model, the page shown and the page's struct, and the page's index.
    const QJObjectBase* model = nullptr;
    const QJObjectBase* page_struct = nullptr;
    int32_t shown = 0;
};
// By the element's address, in sets of a few: the texts drawn hundreds of times a frame (the
// names of the kinds of card on the board) are a handful, and with one kept draw to a set two of
// them whose addresses fell into one set would put each other out at every draw, so that both
// were drawn afresh every time, as they were whenever the heap happened to lay them so. An
// element is kept in a way of its set the others do not take while it is drawn again; a new one
// takes the way least recently drawn from.
// Texts drawn once a frame are kept too, a few for each card of a large board: sets enough for
// some thousand texts.
constexpr size_t k_kept_sets = 256;
constexpr size_t k_kept_ways = 4;
KeptDraw g_kept_draws[k_kept_sets][k_kept_ways];
uint64_t g_kept_use = 0;
uint64_t g_kept_used[k_kept_sets][k_kept_ways];

size_t kept_set(const QJObjectBase* element) { return (reinterpret_cast<uintptr_t>(element) >> 4) % k_kept_sets; }

// The kept draw of the element, or null.
KeptDraw* kept_draw(const QJObjectBase* element)
{
    const size_t set = kept_set(element);
    for (size_t w = 0; w < k_kept_ways; ++w)
        if (g_kept_draws[set][w].element == element) {
            g_kept_used[set][w] = ++g_kept_use;
            return &g_kept_draws[set][w];
        }
    return nullptr;
}

// The way an element's draw is noted or kept in: its own when it has one, else the way of its
// set least recently drawn from.
KeptDraw& keeping_draw(const QJObjectBase* element)
{
    const size_t set = kept_set(element);
    size_t oldest = 0;
    for (size_t w = 0; w < k_kept_ways; ++w) {
        const KeptDraw& k = g_kept_draws[set][w];
        if (k.element == element || k.seen == element) {
            oldest = w;
            break;
        }
        if (g_kept_used[set][w] < g_kept_used[set][oldest]) oldest = w;
    }
    g_kept_used[set][oldest] = ++g_kept_use;
    return g_kept_draws[set][oldest];
}

// Whether a cell holds what was kept, bit for bit (two words each, compared inline).
[[gnu::always_inline]] inline bool same_cell(const RValue& cell, const RValue& kept)
{
    uint64_t now[2], then[2];
    std::memcpy(now, &cell, sizeof now);
    std::memcpy(then, &kept, sizeof then);
    return now[0] == then[0] && now[1] == then[1];
}

// Finds the cells of the members the struct holds itself, as OwnIn finds them, and notes where
// they lie with its map's holding. False when the struct holds one of them not, or (for a
// method id of zero or more) holds a member of its own under that id, which would take the
// place of its class's method.
template <size_t N>
bool find_cells(const QJObjectBase* o, const Var* const (&vars)[N], CellsAt<N>& at, int32_t method)
{
    const CHashMap* map = o != nullptr ? o->m_members : nullptr;
    if (map == nullptr) return false;
    for (size_t i = 0; i < N; ++i) {
        const int32_t found = map->FindPosition(vars[i]->id());
        const RValue* cell = found >= 0 ? map->m_entries[found].value : nullptr;
        if (cell == nullptr || cell->Is(RValueKind::Unset)) return false;
        at.cells[i] = cell;
    }
    if (method >= 0) {
        const int32_t own = map->FindPosition(method);
        if (own >= 0 && map->m_entries[own].value != nullptr) return false;
    }
    at.map = map;
    at.holding = map->m_holding;
    return true;
}

// The keeping walk's copy of a struct's cells found by find_cells.
template <size_t N>
void keep_cells(const CellsAt<N>& at, RValue* kept)
{
    for (size_t i = 0; i < N; ++i) std::memcpy(&kept[i], at.cells[i], sizeof kept[i]);
}

const QJObjectBase* struct_in(const RValue& cell)
{
    return cell.Is(RValueKind::Object) ? Value::View(cell).object() : nullptr;
}

bool falsy(const RValue& cell) { return !Value::View(cell).truthy(); }

// A cell copied into its keeping.
void keep(const RValue& cell, RValue& kept) { std::memcpy(&kept, &cell, sizeof kept); }

// Walks from the element to its model, the page it shows and the page's vertex buffers, keeping
// every member the draw reads on the way and where it lies, and finds the quads and textures the
// page draws with as the draw finds them. Only live structs are read: each is reached through
// a member of the one before, never through what was kept. False when the way is not the one a
// plain text in the batch takes.
bool walk(KeptDraw& k, const QJObjectBase* element, const KeptQuads** quads, GRTexture** textures,
          const QJObjectBase** model_out)
{
    // The element takes its draw from its class, as the model and the vertex buffers do theirs.
    const QJObjectBase* const element_statics = folio_draw::ElementStatics();
    if (element_statics == nullptr || element->m_prototype != element_statics ||
        !find_cells(element, k_element_members, k.element_at, folio_draw::ElementDrawId()))
        return false;
    keep_cells(k.element_at, k.element_cells);
    // A plain text's draw took its model as it was and found it drawn at this time, with some
    // text: a new model, a typewriter or a flush makes the draw take another way.
    const RValue& text = k.element_cells[k_e_text];
    if (!falsy(k.element_cells[k_e_flushed]) || !falsy(k.element_cells[k_e_dirty]) ||
        !falsy(k.element_cells[k_e_typing]) || !text.Is(RValueKind::String) || RValue_GetTextOrEmpty(&text)[0] == 0)
        return false;
    const RValue& curve = k.element_cells[k_e_curve];
    if (!curve.Is(RValueKind::Array) || curve.arr == nullptr || curve.arr->m_length < int32_t(k_curve_items))
        return false;
    k.curve_length = curve.arr->m_length;
    for (size_t i = 0; i < k_curve_items; ++i) keep(curve.arr->m_items[i], k.curve[i]);

    const QJObjectBase* model = struct_in(k.element_cells[k_e_model]);
    if (model == nullptr || !folio_draw::ModelClassDraws(Value::View(k.element_cells[k_e_model]))) return false;
    if (!find_cells(model, k_model_members, k.model_at, folio_draw::ModelDrawId())) return false;
    keep_cells(k.model_at, k.model_cells);
    if (!falsy(k.model_cells[k_m_flushed]) || falsy(k.model_cells[k_m_standard]) ||
        !falsy(k.model_cells[k_m_msdf]))
        return false;
    const int shown = Value::View(k.element_cells[k_e_page]).to_int();
    const RValue& pages = k.model_cells[k_m_pages];
    if (!pages.Is(RValueKind::Array) || pages.arr == nullptr || uint32_t(shown) >= uint32_t(pages.arr->m_length))
        return false;
    keep(pages.arr->m_items[shown], k.page);
    const QJObjectBase* page = struct_in(k.page);
    if (page == nullptr || !find_cells(page, k_page_members, k.page_at, -1)) return false;
    keep_cells(k.page_at, &k.buffers);
    const RValue& buffers = k.buffers;
    if (!buffers.Is(RValueKind::Array) || buffers.arr == nullptr || buffers.arr->m_length > k_most_structs)
        return false;
    k.buffer_count = buffers.arr->m_length;
    constexpr double k_standard_shader = 2;
    for (int32_t i = 0; i < k.buffer_count; ++i) {
        keep(buffers.arr->m_items[i], k.buffer_items[i]);
        const QJObjectBase* buffer = struct_in(k.buffer_items[i]);
        if (buffer == nullptr || !folio_draw::VertexBufferByClass(Value::View(k.buffer_items[i]))) return false;
        RValue* cells = k.buffer_cells[i];
        if (!find_cells(buffer, k_buffer_members, k.buffer_at[i], folio_draw::VertexBufferSubmitId())) return false;
        keep_cells(k.buffer_at[i], cells);
        if (!cells[k_b_shader].Is(RValueKind::Number) || cells[k_b_shader].real != k_standard_shader) return false;
        quads[i] = kept_for(&cells[k_b_vertex_buffer]);
        if (quads[i] == nullptr || !texture_of(&cells[k_b_texture], &textures[i])) return false;
    }
    *model_out = model;
    k.model = model;
    k.page_struct = page;
    k.shown = shown;
    return true;
}

// Two cells' sixteen bytes compared, the answers gathered: a text drawn again compares some
// forty cells, and a running mask of equal bytes costs a load, a compare and an and a cell where
// two words each side and their differences cost twice that. Cells differ seldom, so nothing is
// asked until the last of a struct's cells (or an array's items) has been compared.
struct SameBytes {
#if defined(__SSE2__)
    __m128i equal = _mm_set1_epi8(-1);
    [[gnu::always_inline]] void add(const RValue* now, const RValue* then)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(then));
        equal = _mm_and_si128(equal, _mm_cmpeq_epi8(a, b));
    }
    [[gnu::always_inline]] bool all() const { return _mm_movemask_epi8(equal) == 0xFFFF; }
#else
    uint64_t differ = 0;
    [[gnu::always_inline]] void add(const RValue* now, const RValue* then)
    {
        uint64_t a[2], b[2];
        std::memcpy(a, now, sizeof a);
        std::memcpy(b, then, sizeof b);
        differ |= (a[0] ^ b[0]) | (a[1] ^ b[1]);
    }
    [[gnu::always_inline]] bool all() const { return differ == 0; }
#endif
};
static_assert(sizeof(RValue) == 16, "a cell is compared as sixteen bytes");

// Whether the members a struct holds still hold the kept cells, bit for bit. While the struct
// has the map its cells were found in with the holding noted then, they are read where they
// were found, the map itself not looked into; else they are found afresh (see find_cells,
// which also asks again that no member of the struct's own hides its class's method).
template <size_t N>
[[gnu::always_inline]] inline bool same_cells(const QJObjectBase* o, const Var* const (&vars)[N], CellsAt<N>& at,
                                               const RValue* kept, int32_t method)
{
    const CHashMap* map = o->m_members;
    if (map != at.map || map == nullptr || map->m_holding != at.holding) [[unlikely]] {
        if (!find_cells(o, vars, at, method)) return false;
    }
    SameBytes same;
    for (size_t i = 0; i < N; ++i) same.add(at.cells[i], &kept[i]);
    return same.all();
}

// Whether count array items equal the kept cells bit for bit (a handful each, compared inline).
[[gnu::always_inline]] inline bool same_items(const RValue* items, const RValue* kept, size_t count)
{
    SameBytes same;
    for (size_t i = 0; i < count; ++i) same.add(&items[i], &kept[i]);
    return same.all();
}

// The walk of a kept draw made again, comparing: every member the draw reads still holds what it
// held when the draw was kept, so that each answer the keeping walk worked out from them holds
// too, and what depends on more than the members (the structs' classes, the quads kept for the
// vertex buffers and the textures as the pages stand) is asked again. False when anything
// differs; quads and textures are then left unset.
bool same_as_kept(KeptDraw& k, const QJObjectBase* element, const KeptQuads** quads, GRTexture** textures)
{
    const QJObjectBase* const element_statics = folio_draw::ElementStatics();
    if (element_statics == nullptr || element->m_prototype != element_statics ||
        !same_cells(element, k_element_members, k.element_at, k.element_cells, folio_draw::ElementDrawId()))
        return false;
    // The cells hold the same arrays and structs: their items are read through them.
    const RefArray* curve = k.element_cells[k_e_curve].arr;
    if (curve->m_length != k.curve_length || !same_items(curve->m_items, k.curve, k_curve_items)) return false;
    // Of the class still: the same prototype, and (asked by same_cells) no method of its own.
    const QJObjectBase* model = k.model;
    const QJObjectBase* const model_statics = folio_draw::ModelStatics();
    if (model_statics == nullptr || model->m_prototype != model_statics ||
        !same_cells(model, k_model_members, k.model_at, k.model_cells, folio_draw::ModelDrawId()))
        return false;
    const RefArray* pages = k.model_cells[k_m_pages].arr;
    if (uint32_t(k.shown) >= uint32_t(pages->m_length) || !same_items(&pages->m_items[k.shown], &k.page, 1) ||
        !same_cells(k.page_struct, k_page_members, k.page_at, &k.buffers, -1))
        return false;
    const RefArray* buffers = k.buffers.arr;
    if (buffers->m_length != k.buffer_count || !same_items(buffers->m_items, k.buffer_items, size_t(k.buffer_count)))
        return false;
    const QJObjectBase* const buffer_statics = folio_draw::VertexBufferStatics();
    const int32_t submit = folio_draw::VertexBufferSubmitId();
    for (int32_t i = 0; i < k.buffer_count; ++i) {
        const QJObjectBase* buffer = struct_in(k.buffer_items[i]);
        if (buffer_statics == nullptr || buffer->m_prototype != buffer_statics ||
            !same_cells(buffer, k_buffer_members, k.buffer_at[i], k.buffer_cells[i], submit))
            return false;
        quads[i] = kept_for(&k.buffer_cells[i][k_b_vertex_buffer]);
        if (quads[i] == nullptr || !texture_of(&k.buffer_cells[i][k_b_texture], &textures[i])) return false;
    }
    return true;
}

Var e_draw{"draw"};

// The part of an element's draw made at another time than the kept draw's, as the element's
// draw makes it (see element_draw): the clock moved when a frame has passed since the last draw
// and the element stamped with the time and its blink worked out; those members' kept cells
// then take what they now hold, the draw's other answers not depending on them. Made only
// where the element's draw would be the class's own, which this is part of, with no typewriter
// (whose handlers may run game code). Should the rest of the kept draw then differ, the
// element is drawn in full, and that draw's own clock and stamp change nothing: it finds the
// element drawn at this time already.
bool at_a_later_time(KeptDraw& k, const Value& element, const Value& now, double frame_ms)
{
    if (!now.raw().Is(RValueKind::Number) || !folio_draw::ClassMethod(element, folio_draw::ElementStatics(), e_draw) ||
        folio_draw::Truthy(element, e_typing))
        return false;
    if (folio_element::ClockDue(element, now, frame_ms)) folio_element::MoveClock(element);
    folio_element::StampAndBlink(element, now);
    static constexpr ElementCell k_moved[] = {k_e_last_drawn, k_e_clock, k_e_blink_state};
    for (const ElementCell c : k_moved) {
        const RValue* cell = folio_draw::Own(element, *k_element_members[c]);
        if (cell == nullptr) return false;
        keep(*cell, k.element_cells[c]);
    }
    keep(now.raw(), k.now);
    return true;
}

} // namespace

void folio_draw::KeepDraw(const Value& element, const Value& now)
{
    const QJObjectBase* e = element.object();
    if (e == nullptr) return;
    KeptDraw& k = keeping_draw(e);
    k.element = nullptr;
    if (k.seen != e) {
        k.seen = e;
        return;
    }
    const KeptQuads* quads[k_most_structs];
    GRTexture* textures[k_most_structs];
    const QJObjectBase* model = nullptr;
    if (!now.raw().Is(RValueKind::Number) || !walk(k, e, quads, textures, &model)) return;
    // The draw stamped the element with its time; the placement is made of plain numbers.
    const RValue& made = k.model_cells[k_m_generation];
    if (!HoldsNumber(&k.element_cells[k_e_last_drawn], now) || !made.Is(RValueKind::Number) ||
        made.real != double(folio_model_cache::Generation()) ||
        !PlacementOfNumbers(Value::View(k.element_cells[k_e_model]), element, &k.placement))
        return;
    std::memcpy(&k.now, &now.raw(), sizeof k.now);
    k.generation = folio_model_cache::Generation();
    k.element = e;
}

bool folio_draw::DrawAgain(const Value& element, const Value& x, const Value& y)
{
    const QJObjectBase* e = element.object();
    if (e == nullptr) return false;
    KeptDraw* const kept = kept_draw(e);
    if (kept == nullptr || !x.raw().Is(RValueKind::Number) || !y.raw().Is(RValueKind::Number)) return false;
    KeptDraw& k = *kept;
    // A new generation of the cache makes every model the cache's no more.
    const Value now = CurrentTime();
    if (folio_model_cache::Generation() != k.generation) return false;
    // The frame length below which a second draw counts as the same frame (a length below zero
    // would move the clock at every draw).
    const double frame_ms = 0.95 * Game_GetSpeed(1) / 1000;
    if (!(frame_ms >= 0) || !BatchDrawsPlainText()) return false;
    // At another time the draw moves the text's clock first.
    if (!same_cell(now.raw(), k.now) && !at_a_later_time(k, element, now, frame_ms)) return false;
    const KeptQuads* quads[k_most_structs];
    GRTexture* textures[k_most_structs];
    if (!same_as_kept(k, e, quads, textures)) return false;
    // What the draw does besides: the model stamped with the time of its draw, the page moved to
    // its place, and the clean-up asked as the draw asks it, at most once a frame.
    // The time read above is the draw's: the same as the kept one, which the model was stamped
    // with unless something wrote another time since.
    Stamp(Value::View(k.element_cells[k_e_model]), e_last_drawn, now);
    const Placement& p = k.placement;
    if (p.moved_only) {
        // The matrix PlacementAt makes of a move alone is the identity moved by it, each entry
        // of its linear part 1 or a zero: only the move is made here.
        const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(p.x_move + x.raw().real),
                                float(p.y_move + y.raw().real), 0, 1};
        append_page(quads, textures, k.buffer_count, move, true);
    } else {
        const gfx::Matrix m = PlacementAt(p, x.raw().real, y.raw().real);
        append_page(quads, textures, k.buffer_count, m.m, moves_only(m));
    }
    const RValue* checked = OwnIn(g_GlobalObject, v_cache_check_time);
    const double since = checked != nullptr && checked->Is(RValueKind::Number) ? now.raw().real - checked->real
                                                                                : (now - global[v_cache_check_time].get()).real();
    if (!(since < frame_ms)) folio_gc_collect();
    return true;
}

void folio_draw::ForgetDraws()
{
    for (auto& set : g_kept_draws)
        for (KeptDraw& k : set) k.element = k.seen = nullptr;
}
