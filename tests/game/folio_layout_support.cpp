// Laid-out texts of the text library's fixture game read back for tests (see
// folio_layout_support.h).
#include "tests/game/folio_layout_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ibuffer.h"
#include "engine/io/buffer_table.h"

namespace folio_layout_support {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Member;
using knl::Value;

namespace {

// The left texture coordinate that names a glyph: its code, offset by font.
double marker(int font, int code)
{
    if (font == 1) return 1 + code / 1000.0;
    if (font == 2) return -code / 1000.0;
    return code / 1000.0;
}

Value row(int code, double w, double h, double advance, const Value& texture, int font)
{
    const std::string ch(1, char(code < 128 ? code : '?'));
    return knl::Array({Value(ch), Value(code), Value(w), Value(h), Value(0), Value(0), Value(advance), texture,
                       Value(marker(font, code)), Value(0), Value(marker(font, code) + 0.0001), Value(1)});
}

Value new_font(scenario::Scenario& s, const char* name)
{
    return Call(s, "fx_new", {Value("__folio_class_font"), Value(name), Value("standard")});
}

void set(scenario::Scenario& s, const Value& target, const char* name, const Value& v)
{
    Call(s, "variable_struct_set", {target, Value(name), v});
}

} // namespace

void MakeFonts(scenario::Scenario& s)
{
    const Value texture = Call(s, "sprite_get_texture", {Value(0), Value(0)});
    for (int font = 0; font < 2; ++font) {
        const Value record = new_font(s, font == 0 ? "fA" : "fB");
        Value rows = Call(s, "array_create", {Value(95)});
        for (int code = 32; code <= 126; ++code) {
            double w = font == 0 ? 6 : 10, h = font == 0 ? 10 : 20;
            if (font == 0 && code == '|') w = 101;
            if (font == 0 && code == '~') w = 80;
            if (font == 0 && code == '`') w = 60;
            if (code == 32) w = font == 0 ? 4 : 5;
            rows[code - 32] = row(code, w, h, w, texture, font);
        }
        set(s, record, "glyph_min", Value(32));
        set(s, record, "glyph_max", Value(126));
        set(s, record, "glyphs_array", rows);
        set(s, record, "style_regular", Value("fA"));
        set(s, record, "style_bold", Value("fB"));
        set(s, record, "style_italic", Value("fB"));
    }
    const Value map_font = new_font(s, "fM");
    const Value map = Call(s, "ds_map_create");
    for (int code : {32, 63, 97, 0x1F600})
        Call(s, "ds_map_set", {map, Value(code), row(code, code == 32 ? 4 : 6, 10, code == 32 ? 4 : 6, texture, 2)});
    set(s, map_font, "glyphs_map", map);
    set(s, map_font, "style_bold", Value("fNone"));

    const Value no_space = new_font(s, "fNoSpace");
    set(s, no_space, "glyph_min", Value(97));
    set(s, no_space, "glyph_max", Value(97));
    set(s, no_space, "glyphs_array", knl::Array({row(97, 6, 10, 6, texture, 0)}));
}

Value Element(scenario::Scenario& s, const std::string& markup, const std::string& font)
{
    static int next_id = 0;
    const Value e = Call(s, "folio", {Value(markup), Value("layout " + std::to_string(next_id++))});
    CallMethod(s, e, "starting_format", {Value(font), Value()});
    return e;
}

Laid Lay(scenario::Scenario& s, const Value& element, int page_index)
{
    Laid out;
    out.model = CallMethod(s, element, "__get_model", {Value(true)});
    const Value pages = Member(s, out.model, "pages_array");
    if (Call(s, "array_length", {pages}).real() <= page_index) return out;
    const Value page = pages.at(page_index);
    const Value lines = Member(s, page, "lines_array");
    const int line_count = Call(s, "array_length", {lines}).to_int();
    for (int i = 0; i < line_count; ++i) {
        const Value l = lines.at(i);
        if (!l.is_struct()) continue;
        out.lines.push_back({Member(s, l, "start_char").real(), Member(s, l, "last_char").real(),
                             Member(s, l, "y").real(), Member(s, l, "width").real(), Member(s, l, "height").real(),
                             Member(s, l, "halign").real()});
    }
    const Value structs = Member(s, page, "vertex_buffer_array");
    const int n = Call(s, "array_length", {structs}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value vb = Member(s, structs.at(i), "vertex_buffer");
        if (vb.is_undefined()) continue;
        const int vertices = Call(s, "vertex_get_number", {vb}).to_int();
        const Value copy = Call(s, "buffer_create_from_vertex_buffer", {vb, Value(1), Value(1)});
        IBuffer* b = Buffer_Get(copy.to_int());
        if (b == nullptr) continue;
        const auto f32 = [&](int at) {
            float v = 0;
            std::memcpy(&v, b->m_data + at, 4);
            return double(v);
        };
        for (int q = 0; q + 6 <= vertices; q += 6) {
            const int base = q * 44;
            Quad quad;
            quad.left = f32(base + 2 * 44);
            quad.right = f32(base + 44);
            quad.top = f32(base + 4);
            quad.bottom = f32(base + 44 + 4);
            quad.slant = f32(base + 0) - f32(base + 2 * 44);
            quad.char_line = f32(base + 8);
            std::memcpy(&quad.colour, b->m_data + base + 24, 4);
            quad.animation = f32(base + 16);
            quad.flags = int(f32(base + 20));
            quad.u = f32(base + 28);
            quad.v = f32(base + 32);
            const double u = f32(base + 28);
            quad.font = u < 0 ? 2 : u >= 1 ? 1 : 0;
            quad.code = int(std::lround((u < 0 ? -u : u >= 1 ? u - 1 : u) * 1000));
            const double cx = f32(base) + f32(base + 12), cy = f32(base + 4) + f32(base + 40);
            for (int v = 1; v < 6; ++v) {
                const int at = base + v * 44;
                if (std::fabs(f32(at) + f32(at + 12) - cx) > 1e-3 || std::fabs(f32(at + 4) + f32(at + 40) - cy) > 1e-3)
                    quad.centred = false;
            }
            out.quads.push_back(quad);
        }
        Call(s, "buffer_delete", {copy});
    }
    std::stable_sort(out.quads.begin(), out.quads.end(),
                     [](const Quad& a, const Quad& b) { return int(a.char_line) / 1000 < int(b.char_line) / 1000; });
    return out;
}

std::string Laid::dump() const
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "|";
        text += std::to_string(int(lines[i].halign)) + ":";
        int font = 0;
        for (const Quad& q : quads) {
            if (int(q.char_line) % 1000 != int(i) + 1) continue;
            if (q.font != font) {
                if (font == 1) text += ">";
                if (font == 2) text += "}";
                if (q.font == 1) text += "<";
                if (q.font == 2) text += "{";
                font = q.font;
            }
            if (q.font == 2) {
                if (font == 2 && text.back() != '{') text += "}{";
            }
            text += q.code < 127 ? std::string(1, char(q.code)) : std::to_string(q.code);
        }
        if (font == 1) text += ">";
        if (font == 2) text += "}";
    }
    return text;
}

} // namespace folio_layout_support
