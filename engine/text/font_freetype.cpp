// Fonts rendered through FreeType: the glyph table with metrics and kerning built from the
// face, and the glyph cache that renders glyph images into the slots of one texture page.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/texture.h"
#include "engine/text/font.h"
#include "engine/text/font_internal.h"
#include "engine/text/text_services.h"

namespace {

FT_Library g_library = nullptr;
bool g_library_tried = false;
int32_t g_default_spread = 8;

// 26.6 fixed-point values rounded up to whole pixels.
int32_t ceil26(FT_Pos v) { return int32_t((v + 63) >> 6); }

uint8_t* cache_pixels(const FontGlyphCache& cache, int32_t* row_pixels)
{
    const TexturePage* page = TexturePage_Lookup(cache.page_id);
    if (!page || !page->texture || !page->texture->pixelMemory) return nullptr;
    *row_pixels = page->texture->width;
    return page->texture->pixelMemory;
}

// Clears a rectangle of the cache's CPU copy to white with alpha 0.
void clear_region(const FontGlyphCache& cache, int32_t x, int32_t y, int32_t w, int32_t h)
{
    int32_t stride = 0;
    uint8_t* pixels = cache_pixels(cache, &stride);
    if (!pixels) return;
    for (int32_t row = y; row < y + h; ++row) {
        uint8_t* p = pixels + (size_t(row) * size_t(stride) + size_t(x)) * 4;
        for (int32_t col = 0; col < w; ++col, p += 4) p[0] = p[1] = p[2] = 255, p[3] = 0;
    }
}

uint8_t coverage(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t col, bool* known)
{
    *known = true;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return uint8_t(((row[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4: return uint8_t(((row[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 17);
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V: return row[col];
    default: *known = false; return 0;
    }
}

}  // namespace

// ---- The library ----

void Font_StartFreeType()
{
    if (g_library || g_library_tried) return;
    g_library_tried = true;
    const FT_Error error = FT_Init_FreeType(&g_library);
    if (error != 0) {
        DebugConsole().Output("Error while initialising FreeType %d\n", int(error));
        g_library = nullptr;
        return;
    }
    FT_Int spread = 0;
    const FT_Error perror = FT_Property_Get(g_library, "bsdf", "spread", &spread);
    if (perror != 0)
        DebugConsole().Output("Couldn't get SDF spread value from FreeType %d\n", int(perror));
    else
        g_default_spread = int32_t(spread);
}

FT_LibraryRec_* Font_FreeTypeLibrary()
{
    Font_StartFreeType();
    return g_library;
}

void Font_DoneFace(FT_FaceRec_* face)
{
    if (face) FT_Done_Face(face);
}

int32_t Font_DefaultSpread() { return g_default_spread; }
void Font_SetDefaultSpread(int32_t spread) { g_default_spread = spread; }

bool Font_SetFreeTypeSpread(int32_t spread)
{
    FT_Library library = Font_FreeTypeLibrary();
    if (!library) return false;
    FT_Int value = spread;
    return FT_Property_Set(library, "bsdf", "spread", &value) == 0;
}

// ---- Fonts from font files ----

CFontKN::CFontKN(const char* file_name, float size, bool bold, bool italic, int32_t first, int32_t last) : CFontKN()
{
    m_name = file_name;
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = Font_GetAddAntialias() ? 3 : 0;
    InitFreeType();
}

bool CFontKN::InitFreeType()
{
    auto invalid = [this] {
        m_valid = false;
        return false;
    };
    if (!TextHost_LoadFontFile(m_name.c_str(), &m_file_bytes) || m_file_bytes.empty()) {
        DebugConsole().Output("FreeType :: unable to find font file %s\n", m_name.c_str());
        return invalid();
    }
    FT_Library library = Font_FreeTypeLibrary();
    FT_Face face = nullptr;
    FT_Error error = library ? FT_New_Memory_Face(library, m_file_bytes.data(), FT_Long(m_file_bytes.size()), 0, &face)
                             : FT_Err_Invalid_Library_Handle;
    if (error != 0) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error),
                              int(error), m_name.c_str());
        return invalid();
    }
    m_cache.face = face;
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_size * 64.0f), 96, 96);
    if (error != 0) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(error),
                              int(error));
        return invalid();
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                              unsigned(error), int(error));
        return invalid();
    }

    // The character map below 65536, in its ascending order.
    struct MapEntry {
        FT_ULong code;
        FT_UInt index;
    };
    std::vector<MapEntry> map;
    FT_UInt gindex = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gindex); gindex != 0; c = FT_Get_Next_Char(face, c, &gindex))
        if (c < 65536) map.push_back({c, gindex});

    m_glyphs.reserve(map.size() + 1);
    FontGlyph* space = own_glyph(0);
    space->character = 32;
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space->advance = int16_t(ceil26(face->glyph->advance.x));
    m_glyphs.push_back(space);

    const bool kerning = FT_HAS_KERNING(face);
    std::vector<MapEntry> in_range;
    if (kerning)
        for (const MapEntry& m : map)
            if (int64_t(m.code) >= m_first && int64_t(m.code) <= m_last) in_range.push_back(m);
    const FT_Pos ascender = face->size->metrics.ascender;
    std::vector<FontKerningPair> pairs;
    pairs.reserve(128);
    for (const MapEntry& m : map) {
        pairs.clear();
        if (kerning && int64_t(m.code) >= m_first && int64_t(m.code) <= m_last) {
            for (const MapEntry& p : in_range) {
                FT_Vector v{};
                if (FT_Get_Kerning(face, p.index, m.index, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    pairs.push_back({int16_t(p.code), int16_t(ceil26(v.x))});
            }
        }
        FontGlyph* g = own_glyph(int32_t(pairs.size()));
        g->character = uint16_t(m.code);
        g->x = g->y = -1;
        if (FT_Load_Glyph(face, m.index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& mt = face->glyph->metrics;
            g->width = int16_t(ceil26(mt.width));
            g->height = int16_t(ceil26(ascender + mt.height - mt.horiBearingY));
            g->advance = int16_t(ceil26(mt.horiAdvance));
            g->offset = int16_t(ceil26(mt.horiBearingX));
        }
        if (!pairs.empty()) std::memcpy(g->kerning(), pairs.data(), pairs.size() * sizeof(FontKerningPair));
        m_glyphs.push_back(g);
    }
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
    m_line_height = ceil26(face->size->metrics.height);

    // The cache page: halved from the font texture page size while it would hold more than
    // four cells per character.
    int64_t s = std::max(Font_GetTexturePageSize(), 1);
    int64_t cell = int64_t(ceil26(face->size->metrics.height) + 4) * int64_t(ceil26(face->size->metrics.max_advance) + 4);
    if (cell <= 0) cell = 1;
    while (s > 1 && s * s / cell > 4 * (int64_t(map.size()) + 1)) s /= 2;

    m_cache.spread = m_sdf_spread;
    const int32_t page = TexturePage_CreateEmpty(int32_t(s), int32_t(s), false, 0, k_surface_rgba8unorm);
    const TexturePage* record = TexturePage_Lookup(page);
    if (!record || !record->texture || !record->texture->pixelMemory) {
        if (page >= 0) TexturePage_Free(page);
        RaiseError("Couldn't initialise glyph cache due to missing texture");
        return invalid();
    }
    m_cache.page_id = page;
    m_cache.texture_width = record->texture->width;
    m_cache.texture_height = record->texture->height;
    m_cache.slot_width = m_cache.slot_height = -1;
    clear_region(m_cache, 0, 0, m_cache.texture_width, m_cache.texture_height);
    m_glyph_slots.assign(m_glyphs.size(), nullptr);
    m_has_slot_array = true;
    m_texture_page = page;
    return true;
}

// ---- The glyph cache ----

FontGlyphCache::FontGlyphCache() = default;
FontGlyphCache::~FontGlyphCache() { free_slots(); }

void FontGlyphCache::append(FontGlyphCacheSlot* slot)
{
    slot->next = nullptr;
    slot->prev = m_tail;
    if (m_tail)
        m_tail->next = slot;
    else
        m_head = slot;
    m_tail = slot;
}

void FontGlyphCache::unlink(FontGlyphCacheSlot* slot)
{
    if (slot->prev) slot->prev->next = slot->next;
    else m_head = slot->next;
    if (slot->next) slot->next->prev = slot->prev;
    else m_tail = slot->prev;
    slot->next = slot->prev = nullptr;
}

void FontGlyphCache::free_slots()
{
    m_slots.clear();
    m_head = m_tail = nullptr;
    slot_count = 0;
}

void FontGlyphCache::Clear()
{
    page_id = -1;
    free_slots();
}

void FontGlyphCache::Rebuild()
{
    // Quads already queued may point at places about to change.
    Batch_Flush();
    for (FontGlyphCacheSlot* s = m_head; s; s = s->next)
        if (s->glyph) s->glyph->x = s->glyph->y = -1;
    free_slots();
    if (slot_width <= 0 || slot_height <= 0) return;
    const int32_t across = texture_width / (slot_width + 2 * margin_x);
    const int32_t down = texture_height / (slot_height + 2 * margin_y);
    slot_count = std::max(1, across * down);
    int32_t x = margin_x, y = margin_y;
    for (int32_t i = 0; i < slot_count; ++i) {
        m_slots.push_back(std::make_unique<FontGlyphCacheSlot>());
        FontGlyphCacheSlot* s = m_slots.back().get();
        s->x = x;
        s->y = y;
        append(s);
        x += slot_width + 2 * margin_x;
        if (x > texture_width - margin_x - slot_width) {
            x = margin_x;
            y += slot_height + 2 * margin_y;
        }
    }
}

FontGlyphCacheSlot* FontGlyphCache::AllocSlot(CFontKN& font, FontGlyph* glyph, uint32_t frame, bool antialias)
{
    FT_Face f = face;
    bool rendered = false;
    int32_t top = 0;
    if (f) {
        FT_Error e = FT_Load_Glyph(f, FT_Get_Char_Index(f, glyph->character), FT_LOAD_DEFAULT);
        if (e == 0) e = FT_Render_Glyph(f->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
        if (e == 0 && render_sdf) e = FT_Render_Glyph(f->glyph, FT_RENDER_MODE_SDF);
        rendered = e == 0;
    }
    if (rendered) {
        const FT_GlyphSlot g = f->glyph;
        top = std::max(0, ceil26(f->size->metrics.ascender - g->metrics.horiBearingY));
        const int32_t need_w = int32_t(g->bitmap.width), need_h = top + int32_t(g->bitmap.rows);
        if (need_w > slot_width || need_h > slot_height) {
            slot_width = std::max(slot_width, need_w);
            slot_height = std::max(slot_height, need_h);
            Rebuild();
        }
    }
    FontGlyphCacheSlot* slot = m_tail;
    if (!slot) return nullptr;
    unlink(slot);
    slot->next = m_head;
    if (m_head) m_head->prev = slot;
    m_head = slot;
    if (!m_tail) m_tail = slot;

    if (slot->glyph) {
        // The glyph leaving may already sit in the pending batch with its old place.
        if (slot->stamped && slot->stamp == frame) Batch_Flush();
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    slot->stamped = false;
    glyph->x = int16_t(slot->x);
    glyph->y = int16_t(slot->y);

    const int32_t rx = slot->x - margin_x, ry = slot->y - margin_y;
    const int32_t rw = slot_width + 2 * margin_x, rh = slot_height + 2 * margin_y;
    if (rx < 0 || ry < 0 || rx + rw > texture_width || ry + rh > texture_height) {
        DebugConsole().Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            texture_width, texture_height, rx, ry, rx + rw, ry + rh);
        glyph->x = glyph->y = -1;
        return slot;
    }
    clear_region(*this, rx, ry, rw, rh);

    if (rendered) {
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bitmap = g->bitmap;
        glyph->width = int16_t(bitmap.width);
        glyph->advance = int16_t(ceil26(g->metrics.horiAdvance));
        glyph->offset = int16_t(ceil26(g->metrics.horiBearingX));
        glyph->height = int16_t(top + int32_t(bitmap.rows));
        int32_t stride = 0;
        uint8_t* pixels = cache_pixels(*this, &stride);
        const int32_t rows = std::min(int32_t(bitmap.rows), slot_height - top);
        for (int32_t r = 0; pixels && r < rows; ++r) {
            const uint8_t* src = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            uint8_t* dst = pixels + (size_t(slot->y + top + r) * size_t(stride) + size_t(slot->x)) * 4;
            for (uint32_t c = 0; c < bitmap.width && int32_t(c) < slot_width; ++c, dst += 4) {
                bool known = false;
                const uint8_t a = coverage(bitmap, src, c, &known);
                if (!known) break;
                dst[0] = dst[1] = dst[2] = 255;
                dst[3] = a;
            }
        }
    }
    if (const TexturePage* page = TexturePage_Lookup(page_id))
        if (page->texture) GRTexture_UploadRegion(page->texture, rx, ry, rw, rh);
    (void)font;
    return slot;
}
