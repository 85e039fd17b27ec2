// The screen checks: texts recorded at the text library's draw path and at the draw_text
// family's glyph quads, mapped into the window, and measured against the screenshot.
#include "tests/game/screen_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/draw/surface.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/script/knl/knl.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_watch.h"
#include "engine/text/text_watch.h"
#include "game/scripts/folio/folio_draw.h"
#include "tools/datapack/lib/image_encode.h"

namespace screen_checks {

using knl::Value;

namespace {

// ---- recording ----

knl::Var v_text{"text"}, v_blend_colour{"blend_colour"}, v_blend_alpha{"blend_alpha"};
knl::Var v_wrap_max_width{"wrap_max_width"}, v_wrap_max_height{"wrap_max_height"};
knl::Var v_vertex_buffer_array{"vertex_buffer_array"}, v_vertex_buffer{"vertex_buffer"};
knl::Var v_width{"width"}, v_height{"height"};

// A text vertex of the text library: x and y at 0 and 4, the colour at 24.
constexpr uint32_t k_text_vertex_bytes = 44;

std::vector<DrawnText>* g_texts = nullptr;
std::vector<DrawnSprite>* g_sprites = nullptr;

// A point of the world in force through the world, view and projection matrices into the pixels
// of the target drawn to (the viewport's rectangle).
void to_target(float x, float y, double* out_x, double* out_y)
{
    const gfx::Matrix m = gfx::Matrix_Get(gfx::k_matrix_world_view_projection);
    const double v[4] = {x, y, 0, 1};
    double clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = v[0] * m.m[j] + v[1] * m.m[4 + j] + v[2] * m.m[8 + j] + v[3] * m.m[12 + j];
    const double w = clip[3] != 0 ? clip[3] : 1;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    gfx::Graphics_GetViewport(&vx, &vy, &vw, &vh);
    *out_x = vx + (clip[0] / w + 1) * 0.5 * vw;
    *out_y = vy + (1 - clip[1] / w) * 0.5 * vh;
}

Glyph glyph_of(const float* xs, const float* ys, int n, uint32_t colour)
{
    Glyph g;
    g.x0 = g.y0 = 1e30;
    g.x1 = g.y1 = -1e30;
    for (int i = 0; i < n; ++i) {
        double px = 0, py = 0;
        to_target(xs[i], ys[i], &px, &py);
        g.x0 = std::min(g.x0, px), g.x1 = std::max(g.x1, px);
        g.y0 = std::min(g.y0, py), g.y1 = std::max(g.y1, py);
    }
    g.colour = colour;
    return g;
}

double number(const Value& v, double fallback)
{
    return v.is_number() ? v.real() : fallback;
}

void on_page(const Value& page, const Value& element)
{
    if (g_texts == nullptr) return;
    DrawnText t;
    t.via = "folio";
    t.target = Surface_GetTarget();
    t.text = Value(element[v_text]).text();
    t.alpha = number(Value(element[v_blend_alpha]), 1);
    t.blend = uint32_t(int64_t(number(Value(element[v_blend_colour]), 0xFFFFFF))) & 0xFFFFFF;
    t.wrap_width = std::max(0.0, number(Value(element[v_wrap_max_width]), 0));
    t.wrap_height = std::max(0.0, number(Value(element[v_wrap_max_height]), 0));
    t.page_width = number(Value(page[v_width]), 0);
    t.page_height = number(Value(page[v_height]), 0);
    const Value buffers = Value(page[v_vertex_buffer_array]);
    if (buffers.is_array()) {
        const int n = int(buffers.raw().arr->m_length);
        for (int i = 0; i < n; ++i) {
            const Value s = buffers.at(i);
            Value index = Value(s[v_vertex_buffer]);
            if (!index.is_number() && !index.is_ref()) continue;
            const VertexBuffer* vb =
                VertexBuffer_Get(Ref_Index(RValue_ToRefIndex(&index.raw(), 0, k_RefVertexBuffer, true)));
            if (vb == nullptr || vb->data == nullptr) continue;
            const uint32_t bytes = std::min(vb->capacity, std::max(vb->write_offset, vb->vertex_count * k_text_vertex_bytes));
            const uint32_t quads = bytes / (6 * k_text_vertex_bytes);
            for (uint32_t q = 0; q < quads; ++q) {
                float xs[6], ys[6];
                const uint8_t* base = vb->data + size_t(q) * 6 * k_text_vertex_bytes;
                for (int k = 0; k < 6; ++k) {
                    std::memcpy(&xs[k], base + k * k_text_vertex_bytes, 4);
                    std::memcpy(&ys[k], base + k * k_text_vertex_bytes + 4, 4);
                }
                uint32_t colour = 0;
                std::memcpy(&colour, base + 24, 4);
                t.glyphs.push_back(glyph_of(xs, ys, 6, colour));
            }
        }
    }
    g_texts->push_back(std::move(t));
}

void on_draw_text(const char* utf8)
{
    if (g_texts == nullptr) return;
    DrawnText t;
    t.via = "draw_text";
    t.target = Surface_GetTarget();
    t.text = utf8 != nullptr ? utf8 : "";
    g_texts->push_back(std::move(t));
}

void on_quad(const float xs[4], const float ys[4], const uint32_t colours[4])
{
    if (g_texts == nullptr || g_texts->empty() || g_texts->back().via != "draw_text") return;
    g_texts->back().glyphs.push_back(glyph_of(xs, ys, 4, colours[0]));
}

void on_sprite(const CSprite* sprite, const float xs[4], const float ys[4])
{
    if (g_sprites == nullptr) return;
    const Glyph box = glyph_of(xs, ys, 4, 0);
    DrawnSprite d;
    d.name = sprite->name != nullptr ? sprite->name : "sprite " + std::to_string(sprite->index);
    d.target = Surface_GetTarget();
    d.x0 = box.x0, d.y0 = box.y0, d.x1 = box.x1, d.y1 = box.y1;
    g_sprites->push_back(std::move(d));
}

// Where the application surface lies in the window: the offset and scale of its pixels.
struct SurfacePlace {
    int32_t surface = -1;
    bool ok = false;
    double x = 0, y = 0, sx = 1, sy = 1;
};

SurfacePlace application_place(scenario::Scenario& s)
{
    SurfacePlace p;
    p.surface = Surface_GetApplicationSurface();
    const scenario::Answer rect = s.call("application_get_position");
    const double aw = Surface_GetWidth(p.surface), ah = Surface_GetHeight(p.surface);
    if (!rect.ok || !rect.value.is_array() || aw <= 0 || ah <= 0) return p;
    p.x = rect.value.at(0).real(), p.y = rect.value.at(1).real();
    p.sx = (rect.value.at(2).real() - p.x) / aw, p.sy = (rect.value.at(3).real() - p.y) / ah;
    p.ok = true;
    return p;
}

// A box drawn to `target` moved into the window; false when the target is a surface of the game's
// own, which the window shows only as the game draws it.
bool into_window(const SurfacePlace& place, int32_t target, double* x0, double* y0, double* x1, double* y1)
{
    if (target < 0) return true;
    if (target != place.surface || !place.ok) return false;
    *x0 = place.x + *x0 * place.sx, *x1 = place.x + *x1 * place.sx;
    *y0 = place.y + *y0 * place.sy, *y1 = place.y + *y1 * place.sy;
    return true;
}

// ---- measuring ----

double channel(uint8_t c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(uint8_t r, uint8_t g, uint8_t b) { return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); }

double ratio(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

std::string hex(uint32_t bgr)
{
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return out;
}

// A text's name in a message: its first 40 characters, markup and all, on one line.
std::string name_of(const DrawnText& t)
{
    std::string s = t.text.substr(0, 60);
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::ostringstream out;
    out << "\"" << s << (t.text.size() > 60 ? "..." : "") << "\" (" << t.via << " at " << int(t.left()) << ","
        << int(t.top()) << " " << int(t.right() - t.left()) << "x" << int(t.bottom() - t.top()) << ")";
    return out.str();
}

// The colour a glyph is drawn in: its vertex colour times the element's blend colour.
uint32_t drawn_colour(const DrawnText& t, const Glyph& g)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (g.colour >> shift) & 0xFF, b = (t.blend >> shift) & 0xFF;
        out |= ((a * b + 127) / 255) << shift;
    }
    return out;
}

double glyph_alpha(const DrawnText& t, const Glyph& g) { return t.alpha * double((g.colour >> 24) & 0xFF) / 255.0; }

// The pixels every glyph box of the frame covers (grown by a pixel for the edges' blending): what
// is left is what lies around the texts.
std::vector<uint8_t> glyph_mask(const std::vector<DrawnText>& texts, int w, int h)
{
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    for (const DrawnText& t : texts) {
        if (!t.on_window) continue;
        for (const Glyph& g : t.glyphs) {
            const int x0 = std::max(0, int(std::floor(g.x0)) - 1), x1 = std::min(w - 1, int(std::ceil(g.x1)) + 1);
            const int y0 = std::max(0, int(std::floor(g.y0)) - 1), y1 = std::min(h - 1, int(std::ceil(g.y1)) + 1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) mask[size_t(y) * size_t(w) + size_t(x)] = 1;
        }
    }
    return mask;
}

// Whether a text drawn later lies over most of this one: a shadow or an outline drawn first, or a
// text another covers. The one on top is the one read.
bool covered_by_later(const std::vector<DrawnText>& texts, size_t i)
{
    const DrawnText& t = texts[i];
    const double area = (t.right() - t.left()) * (t.bottom() - t.top());
    if (area <= 0) return false;
    for (size_t j = i + 1; j < texts.size(); ++j) {
        const DrawnText& o = texts[j];
        if (!o.on_window || o.glyphs.empty()) continue;
        const double w = std::min(t.right(), o.right()) - std::max(t.left(), o.left());
        const double h = std::min(t.bottom(), o.bottom()) - std::max(t.top(), o.top());
        if (w > 0 && h > 0 && w * h >= 0.5 * area) return true;
    }
    return false;
}

// Whether a text is on this screen: drawn to the window, with glyphs, and not wholly off it (a
// card beyond the view).
bool on_screen(const DrawnText& t, const scenario::Image& shot)
{
    if (!t.on_window || t.glyphs.empty()) return false;
    return !(t.right() < 0 || t.bottom() < 0 || t.left() > shot.width || t.top() > shot.height);
}

// ---- a small pixel font for the contact sheet's names (3 x 5, upper case) ----

struct PixelChar {
    char c;
    uint8_t rows[5];
};
constexpr PixelChar k_pixel_font[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 7}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {7, 5, 5, 5, 7}}, {'P', {7, 5, 7, 4, 4}}, {'Q', {7, 5, 5, 7, 1}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'_', {0, 0, 0, 0, 7}}, {'.', {0, 0, 0, 0, 2}}, {'(', {1, 2, 2, 2, 1}},
    {')', {4, 2, 2, 2, 4}}, {'/', {1, 1, 2, 4, 4}}, {':', {0, 2, 0, 2, 0}}, {',', {0, 0, 0, 2, 4}},
};

void put(scenario::Image& im, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) return;
    uint8_t* p = &im.rgba[(size_t(y) * size_t(im.width) + size_t(x)) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
}

void write_label(scenario::Image& im, int x, int y, const std::string& text, int scale)
{
    for (char c : text) {
        const char u = char(std::toupper(static_cast<unsigned char>(c)));
        for (const PixelChar& pc : k_pixel_font) {
            if (pc.c != u) continue;
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (pc.rows[row] & (4 >> col))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) put(im, x + col * scale + dx, y + row * scale + dy, 255, 255, 255);
        }
        x += 4 * scale;
    }
}

}  // namespace

double DrawnText::left() const
{
    double v = 1e30;
    for (const Glyph& g : glyphs) v = std::min(v, g.x0);
    return glyphs.empty() ? 0 : v;
}
double DrawnText::top() const
{
    double v = 1e30;
    for (const Glyph& g : glyphs) v = std::min(v, g.y0);
    return glyphs.empty() ? 0 : v;
}
double DrawnText::right() const
{
    double v = -1e30;
    for (const Glyph& g : glyphs) v = std::max(v, g.x1);
    return glyphs.empty() ? 0 : v;
}
double DrawnText::bottom() const
{
    double v = -1e30;
    for (const Glyph& g : glyphs) v = std::max(v, g.y1);
    return glyphs.empty() ? 0 : v;
}

TextRecorder::TextRecorder(scenario::Scenario& s) : m_s(s)
{
    static std::vector<DrawnText> texts;
    static std::vector<DrawnSprite> sprites;
    texts.clear();
    sprites.clear();
    g_texts = &texts;
    g_sprites = &sprites;
    folio_draw::SetPageWatch(&on_page);
    Text_Watch().text = &on_draw_text;
    Text_Watch().quad = &on_quad;
    Sprite_Watch().drawn = &on_sprite;
}

TextRecorder::~TextRecorder()
{
    folio_draw::SetPageWatch(nullptr);
    Text_Watch() = TextWatch{};
    Sprite_Watch() = SpriteWatch{};
    g_texts = nullptr;
    g_sprites = nullptr;
}

void TextRecorder::clear()
{
    if (g_texts != nullptr) g_texts->clear();
    if (g_sprites != nullptr) g_sprites->clear();
}

std::vector<DrawnText> TextRecorder::texts()
{
    std::vector<DrawnText> out = g_texts != nullptr ? *g_texts : std::vector<DrawnText>{};
    const SurfacePlace place = application_place(m_s);
    for (DrawnText& t : out) {
        t.on_window = true;
        for (Glyph& g : t.glyphs) t.on_window = into_window(place, t.target, &g.x0, &g.y0, &g.x1, &g.y1) && t.on_window;
    }
    return out;
}

std::vector<DrawnSprite> TextRecorder::sprites()
{
    std::vector<DrawnSprite> out = g_sprites != nullptr ? *g_sprites : std::vector<DrawnSprite>{};
    const SurfacePlace place = application_place(m_s);
    for (DrawnSprite& d : out) d.on_window = into_window(place, d.target, &d.x0, &d.y0, &d.x1, &d.y1);
    return out;
}

double Contrast(uint32_t a, uint32_t b)
{
    return ratio(luminance(a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF),
                 luminance(b & 0xFF, (b >> 8) & 0xFF, (b >> 16) & 0xFF));
}

namespace {
// Whether a pixel is of the colour (0xAABBGGRR) give or take a little.
bool near_colour(const scenario::Rgba& p, uint32_t colour)
{
    return std::abs(p.r - int(colour & 0xFF)) <= 24 && std::abs(p.g - int((colour >> 8) & 0xFF)) <= 24 &&
           std::abs(p.b - int((colour >> 16) & 0xFF)) <= 24;
}
}  // namespace

std::vector<ContrastReading> MeasureContrast(const scenario::Image& shot, const std::vector<DrawnText>& texts)
{
    std::vector<ContrastReading> readings;
    const std::vector<uint8_t> mask = glyph_mask(texts, shot.width, shot.height);
    for (size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        if (!on_screen(t, shot) || covered_by_later(texts, i)) continue;
        std::vector<std::pair<uint32_t, std::vector<const Glyph*>>> by_colour;
        double tallest = 0;
        for (const Glyph& g : t.glyphs) {
            if (glyph_alpha(t, g) < 0.9) continue;  // fading in or out: measured once it stands
            tallest = std::max(tallest, g.y1 - g.y0);
            const uint32_t c = drawn_colour(t, g);
            auto it = std::find_if(by_colour.begin(), by_colour.end(), [&](const auto& e) { return e.first == c; });
            if (it == by_colour.end()) by_colour.push_back({c, {&g}});
            else it->second.push_back(&g);
        }
        // The font's size from its tallest glyph box: the text library's boxes are a line's
        // height (about 1.55 times the size), draw_text's the glyph's own bitmap.
        const double size = t.via == "folio" ? tallest / 1.55 : tallest;
        const double needed = size >= 24 ? 3.0 : 4.5;
        for (const auto& [colour, glyphs] : by_colour) {
            double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
            for (const Glyph* g : glyphs)
                x0 = std::min(x0, g->x0), y0 = std::min(y0, g->y0), x1 = std::max(x1, g->x1), y1 = std::max(y1, g->y1);
            std::vector<double> around;
            const int ix0 = std::max(0, int(std::floor(x0)) - 3), iy0 = std::max(0, int(std::floor(y0)) - 3);
            const int ix1 = std::min(shot.width - 1, int(std::ceil(x1)) + 3);
            const int iy1 = std::min(shot.height - 1, int(std::ceil(y1)) + 3);
            for (int y = iy0; y <= iy1; ++y)
                for (int x = ix0; x <= ix1; ++x) {
                    if (mask[size_t(y) * size_t(shot.width) + size_t(x)] != 0) continue;
                    const scenario::Rgba p = shot.at(x, y);
                    around.push_back(luminance(p.r, p.g, p.b));
                }
            if (around.size() < 8) continue;  // nothing around it to measure against
            // A text a later draw hides (a panel over it) shows none of its colour: not on screen.
            int shown = 0, inside = 0;
            for (const Glyph* g : glyphs)
                for (int y = std::max(0, int(g->y0)); y < std::min(shot.height, int(std::ceil(g->y1))); ++y)
                    for (int x = std::max(0, int(g->x0)); x < std::min(shot.width, int(std::ceil(g->x1))); ++x) {
                        const scenario::Rgba p = shot.at(x, y);
                        ++inside;
                        shown += near_colour(p, colour);
                    }
            if (shown < 0.02 * inside) continue;
            // A board text under something of its own colour on the GUI (a card's countdown under
            // a prompt's white answer marker): letters cover well under half of their glyph boxes,
            // so when nearly every pixel of those boxes is of the text's colour, the gaps between
            // and around the letters too, something of that colour lies over it and none of the
            // letters shows.
            if (t.target >= 0 && shown >= 0.9 * inside) continue;
            std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
            ContrastReading r;
            r.text = i;
            r.colour = colour & 0xFFFFFFu;
            r.behind = around[around.size() / 2];
            r.text_luminance = luminance(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
            r.measured = ratio(r.text_luminance, r.behind);
            r.needed = needed;
            readings.push_back(r);
        }
    }
    return readings;
}

std::vector<Fault> CheckScreen(const std::string& screen, const scenario::Image& shot,
                               const std::vector<DrawnText>& texts, const std::vector<DrawnSprite>& sprites)
{
    std::vector<Fault> faults;
    const double W = shot.width, H = shot.height;
    // A backdrop: a sprite laid from the window's top-left corner over much of it (40%) must
    // reach its other edges too.
    std::vector<std::string> backdrops;
    for (const DrawnSprite& d : sprites) {
        if (!d.on_window || d.target >= 0 || d.x0 > 2 || d.y0 > 2) continue;
        const double w = std::min(d.x1, W) - std::max(d.x0, 0.0), h = std::min(d.y1, H) - std::max(d.y0, 0.0);
        if (w * h < 0.4 * W * H || (d.x1 >= W - 2 && d.y1 >= H - 2)) continue;
        if (std::find(backdrops.begin(), backdrops.end(), d.name) != backdrops.end()) continue;
        backdrops.push_back(d.name);
        std::ostringstream out;
        out << d.name << " is laid over " << int(w) << "x" << int(h) << " of the " << shot.width << "x" << shot.height
            << " window";
        faults.push_back({screen, "overlay", out.str()});
    }
    // Decorations that drift across the window (the title's rising sparks) cross its edges as they go.
    static const char* const k_drifting[] = {"sSpark"};
    std::vector<std::string> named(std::begin(k_drifting), std::end(k_drifting));  // one fault a sprite
    for (const DrawnSprite& d : sprites) {
        if (!d.on_window || d.target >= 0) continue;
        if (std::find(named.begin(), named.end(), d.name) != named.end()) continue;
        const bool inside_x = d.x0 >= -2 && d.x1 <= W + 2, inside_y = d.y0 >= -2 && d.y1 <= H + 2;
        if (inside_x && inside_y) continue;
        const bool seen = d.x1 > 0 && d.x0 < W && d.y1 > 0 && d.y0 < H;
        if (seen) {
            // A panel or backdrop (40% of the window along the way it crosses an edge) may bleed
            // past it; anything smaller crossing an edge is cut off.
            const bool bleeds_x = inside_x || d.x1 - d.x0 >= 0.4 * W;
            const bool bleeds_y = inside_y || d.y1 - d.y0 >= 0.4 * H;
            if (bleeds_x && bleeds_y) continue;
        } else {
            // Wholly outside: a panel slid away is not on screen, but a thing placed at a corner of
            // the window and drawn away from it is.
            const auto near = [](double a, double b) { return std::abs(a - b) <= 2; };
            const bool at_corner = (near(d.x0, W) || near(d.x1, 0)) && (near(d.y0, H) || near(d.y1, 0) || d.y0 >= H - 2 || d.y1 <= 2);
            if (!at_corner) continue;
        }
        std::ostringstream w;
        w << d.name << " at " << int(d.x0) << "," << int(d.y0) << " " << int(d.x1 - d.x0) << "x" << int(d.y1 - d.y0)
          << (seen ? " is cut off by the edge of the " : " lies wholly outside, at a corner of the ") << shot.width
          << "x" << shot.height << " window";
        faults.push_back({screen, "window", w.str()});
        named.push_back(d.name);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const DrawnText& t = texts[i];
        if (!on_screen(t, shot)) continue;

        if (t.target < 0 && (t.left() < -2 || t.top() < -2 || t.right() > shot.width + 2 || t.bottom() > shot.height + 2)) {
            std::ostringstream w;
            w << name_of(t) << " reaches outside the " << shot.width << "x" << shot.height << " window";
            faults.push_back({screen, "window", w.str()});
        }
        if (t.wrap_width > 0 && t.page_width > t.wrap_width + 1) {
            std::ostringstream w;
            w << name_of(t) << " is " << t.page_width << " wide in a box " << t.wrap_width << " wide";
            faults.push_back({screen, "box", w.str()});
        }
        if (t.wrap_height > 0 && t.page_height > t.wrap_height + 1) {
            std::ostringstream w;
            w << name_of(t) << " is " << t.page_height << " tall in a box " << t.wrap_height << " tall";
            faults.push_back({screen, "box", w.str()});
        }
    }
    for (const ContrastReading& r : MeasureContrast(shot, texts)) {
        if (r.measured + 1e-9 >= r.needed) continue;
        std::ostringstream w;
        w.precision(3);
        w << name_of(texts[r.text]) << " in " << hex(r.colour) << " has contrast " << r.measured
          << ":1 against its background (luminance " << r.behind << " vs " << r.text_luminance << "), needs " << r.needed
          << ":1";
        faults.push_back({screen, "contrast", w.str()});
    }
    return faults;
}

std::vector<Fault> CheckOverlay(const std::string& screen, const scenario::Image& before, const scenario::Image& after)
{
    std::vector<Fault> faults;
    if (before.width != after.width || before.height != after.height || after.empty()) {
        faults.push_back({screen, "overlay", "no screenshot to compare"});
        return faults;
    }
    const int w = after.width, h = after.height;
    const auto same = [&](int x, int y) {
        const scenario::Rgba a = before.at(x, y), b = after.at(x, y);
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    // A column (row) is left uncovered when 80% of its pixels are as they were; the overlay
    // fails when a run of such columns or rows 2% of the window wide lies against the right or
    // bottom edge, or against them but for a frame the overlay draws along the edge.
    std::vector<bool> column_left(static_cast<size_t>(w), false), row_left(static_cast<size_t>(h), false);
    for (int x = 0; x < w; ++x) {
        int n = 0;
        for (int y = 0; y < h; ++y) n += same(x, y);
        column_left[size_t(x)] = n >= 0.8 * h;
    }
    for (int y = 0; y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w; ++x) n += same(x, y);
        row_left[size_t(y)] = n >= 0.8 * w;
    }
    // The longest run of uncovered lines that starts in the last tenth of the window.
    const auto run = [](const std::vector<bool>& left, int* from, int* to) {
        const int n = int(left.size());
        int best = 0;
        for (int i = 0; i < n;) {
            if (!left[size_t(i)]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && left[size_t(j)]) ++j;
            if (j >= n - n / 10 && j - i > best) best = j - i, *from = i, *to = j;
            i = j;
        }
        return best;
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const int columns = run(column_left, &x0, &x1), rows = run(row_left, &y0, &y1);
    if (columns >= w / 50 || rows >= h / 50) {
        std::ostringstream out;
        out << "the window is left as it was under the overlay";
        if (columns >= w / 50) out << " in columns " << x0 << ".." << x1 - 1;
        if (columns >= w / 50 && rows >= h / 50) out << " and";
        if (rows >= h / 50) out << " in rows " << y0 << ".." << y1 - 1;
        out << " of the " << w << "x" << h << " window";
        faults.push_back({screen, "overlay", out.str()});
    }
    return faults;
}

bool WritePng(const std::string& path, const scenario::Image& image)
{
    // The window shows no alpha: the frame's alpha channel (what the blending left in the
    // framebuffer) is dropped, so a viewer shows the screen as the player sees it rather than
    // washed out over its own background.
    std::vector<uint8_t> opaque(image.rgba.begin(), image.rgba.end());
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    std::vector<uint8_t> png;
    if (!datapack::encode_png(opaque.data(), image.width, image.height, &png)) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

scenario::Image ContactSheet(const std::vector<std::pair<std::string, scenario::Image>>& shots, int32_t cell_width,
                             int32_t columns)
{
    scenario::Image sheet;
    if (shots.empty()) return sheet;
    const scenario::Image& first = shots.front().second;
    const int32_t cell_height = first.width > 0 ? int32_t(int64_t(cell_width) * first.height / first.width) : cell_width;
    constexpr int32_t k_label = 18, k_gap = 6;
    const int32_t rows = (int32_t(shots.size()) + columns - 1) / columns;
    sheet.width = columns * (cell_width + k_gap) + k_gap;
    sheet.height = rows * (cell_height + k_label + k_gap) + k_gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (size_t n = 0; n < shots.size(); ++n) {
        const scenario::Image& im = shots[n].second;
        const int32_t ox = k_gap + int32_t(n % size_t(columns)) * (cell_width + k_gap);
        const int32_t oy = k_gap + int32_t(n / size_t(columns)) * (cell_height + k_label + k_gap);
        if (!im.empty())
            for (int32_t y = 0; y < cell_height; ++y)
                for (int32_t x = 0; x < cell_width; ++x) {
                    const scenario::Rgba p = im.at(int32_t(int64_t(x) * im.width / cell_width),
                                                   int32_t(int64_t(y) * im.height / cell_height));
                    put(sheet, ox + x, oy + y, p.r, p.g, p.b);
                }
        write_label(sheet, ox, oy + cell_height + 4, shots[n].first, 2);
    }
    return sheet;
}

}  // namespace screen_checks
