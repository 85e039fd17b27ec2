// Glyph lookup with the U+25AF fallback, kerning pairs, string widths, sprite fonts and the
// built-in font.
#include <algorithm>
#include <cmath>

#include "engine/draw/texture_page.h"
#include "engine/script/string_utf8.h"
#include "engine/text/builtin_font.h"
#include "engine/text/font.h"
#include "engine/text/text_services.h"

namespace {

constexpr uint32_t k_missing_glyph = 0x25AF;  // WHITE VERTICAL RECTANGLE

// The index of the glyph of character c in a sorted glyph array, or -1.
int32_t find_glyph(const std::vector<FontGlyph*>& glyphs, uint32_t c)
{
    int32_t lo = 0, hi = int32_t(glyphs.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t here = glyphs[size_t(mid)]->character;
        if (here == c) return mid;
        if (c < here)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

std::vector<uint32_t> decode(const char* text)
{
    std::vector<uint32_t> out;
    const char* p = text;
    while (p && *p) out.push_back(Utf8_GetChar(&p) & 0xFFFF);
    return out;
}

// The built-in font's entry covers its whole sheet; the font owns it.
struct OwnedEntry {
    TPE entry{};
};

}  // namespace

FontGlyph* CFontKN::GetGlyph(uint32_t c)
{
    const int32_t index = find_glyph(m_glyphs, c);
    if (index < 0) return c == k_missing_glyph ? nullptr : GetGlyph(k_missing_glyph);
    FontGlyph* g = m_glyphs[size_t(index)];
    if (IsFreeType() && g->width > 0 && g->height > 0) {
        if (g->x == -1 && g->y == -1) {
            // A first glyph that fails to render finds no slot yet; it stays uncached and is
            // still returned for its metrics.
            m_glyph_slots[size_t(index)] = m_cache.AllocSlot(*this, g, TextHost_FrameNumber(), m_antialias != 0);
        }
        if (FontGlyphCacheSlot* slot = m_glyph_slots[size_t(index)]) {
            slot->stamp = TextHost_FrameNumber();
            slot->stamped = true;
        }
    }
    return g;
}

const FontKerningPair* FontGlyph_FindKerning(const FontGlyph* glyph, uint32_t p)
{
    if (!glyph) return nullptr;
    const FontKerningPair* pairs = glyph->kerning();
    int32_t lo = 0, hi = int32_t(glyph->kerning_count) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t here = pairs[mid].character;
        if (here == int32_t(p)) return &pairs[mid];
        if (int32_t(p) < here)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

int32_t CFontKN::GetAdvance(uint32_t c)
{
    const FontGlyph* g = GetGlyph(c);
    return g ? g->advance : 0;
}

int32_t CFontKN::TextWidth(const uint32_t* text, int32_t spacing)
{
    if (!text) return 0;
    int32_t total = 0;
    for (const uint32_t* p = text; *p; ++p) {
        if (p != text) total = int32_t(float(total) + float(spacing));
        total = int32_t(float(total) + float(GetAdvance(*p)) * m_xscale);
    }
    return total;
}

float CFontKN::TextWidthN(const uint32_t* text, int32_t count, int32_t spacing)
{
    if (!text || count <= 0) return 0.0f;
    float total = 0.0f;
    for (int32_t i = 0; i < count && text[i]; ++i) {
        total += float(GetAdvance(text[i])) * m_xscale;
        // Spacing goes between the count characters only: what follows them is not read.
        if (i + 1 < count && text[i + 1] != 0) total += float(spacing);
    }
    return total;
}

int32_t CodepointString_Length(const uint32_t* text)
{
    int32_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

// ---- Sprite fonts ----

CFontKN::CFontKN(int32_t sprite, const char* characters, bool proportional, int32_t separation) : CFontKN()
{
    TextSprite info;
    if (!TextHost_GetSprite(sprite, &info) || info.entries.empty()) {
        m_valid = false;
        return;
    }
    m_name = info.name;
    m_sprite = sprite;
    std::vector<uint32_t> codes = decode(characters);
    const size_t n = std::min(codes.size(), size_t(std::max(info.frames, 0)));
    codes.resize(n);
    const bool has_space = std::find(codes.begin(), codes.end(), 32u) != codes.end();
    if (!has_space) codes.push_back(32);

    int32_t line_height = 0;
    for (size_t j = 0; j < codes.size(); ++j) {
        FontGlyph* g = own_glyph(0);
        g->character = uint16_t(codes[j]);
        g->width = int16_t(j);
        g->height = int16_t(info.height);
        line_height = std::max(line_height, info.height);
        if (proportional && int32_t(j) < info.frames) {
            float left = 0.0f, right = 0.0f;
            const TPE* e = j < info.entries.size() ? info.entries[j] : nullptr;
            if (e) {
                left = float(e->xoffset);
                right = float(e->xoffset + e->targetWidth);
            } else if (Text_Services().sprite_frame_rect) {
                Text_Services().sprite_frame_rect(sprite, int32_t(j), &left, &right);
            }
            g->advance = int16_t(std::trunc(right - left + float(separation)));
            g->offset = int16_t(-left);
        } else {
            g->advance = int16_t(std::trunc(float(info.width) + float(separation)));
            g->offset = 0;
        }
        m_glyphs.push_back(g);
    }
    if (!has_space) {
        int16_t widest = 0;
        for (FontGlyph* g : m_glyphs)
            if (g->character != 32) widest = std::max(widest, g->advance);
        m_glyphs.back()->advance = widest;
    }
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
    m_line_height = line_height;
    m_first = m_glyphs.front()->character;
    m_last = m_first + int32_t(m_glyphs.size());
}

// ---- The built-in font ----

std::unique_ptr<CFontKN> CFontKN::MakeBuiltin()
{
    const BuiltinFontDescription& d = BuiltinFont_Description();
    auto font = std::make_unique<CFontKN>();
    font->m_name = d.face;
    font->m_size = d.size;
    font->m_bold = d.bold;
    font->m_italic = d.italic;
    if ((d.first_word >> 16) & 0xFF) font->m_charset = int32_t((d.first_word >> 16) & 0xFF);
    if (d.first_word >> 24) font->m_antialias = int32_t(d.first_word >> 24) - 1;
    font->m_first = int32_t(d.first_word & 0xFFFF);
    font->m_last = d.last;
    font->m_xscale = d.xscale;
    font->m_yscale = d.yscale;

    const int32_t page = TexturePage_CreateFromImage(d.png, d.png_size);
    font->m_texture_page = page;
    // The entry lives in an owned block so that it is freed with the glyphs.
    font->m_owned.push_back(std::make_unique<uint8_t[]>(sizeof(OwnedEntry)));
    auto* entry = new (font->m_owned.back().get()) OwnedEntry();
    entry->entry.x = entry->entry.y = 0;
    entry->entry.xoffset = entry->entry.yoffset = 0;
    entry->entry.width = entry->entry.targetWidth = entry->entry.boundingWidth = int16_t(d.sheet_width);
    entry->entry.height = entry->entry.targetHeight = entry->entry.boundingHeight = int16_t(d.sheet_height);
    entry->entry.page = int16_t(page);
    font->m_entry = &entry->entry;
    font->m_texture_width = d.sheet_width;
    font->m_texture_height = d.sheet_height;

    int32_t tallest = 0;
    for (int32_t i = 0; i < d.glyph_count; ++i) {
        const BuiltinFontGlyph& src = d.glyphs[i];
        FontGlyph* g = font->own_glyph(0);
        g->character = src.character;
        g->x = src.x;
        g->y = src.y;
        g->width = src.width;
        g->height = src.height;
        g->advance = src.advance;
        g->offset = src.offset;
        font->m_glyphs.push_back(g);
        tallest = std::max<int32_t>(tallest, src.height);
    }
    font->m_line_height = tallest;
    return font;
}
