// The font table, the FONT chunk's records and the table operations of the font built-ins.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/texture_page.h"
#include "engine/script/string_utf8.h"
#include "engine/text/font.h"
#include "engine/text/font_internal.h"
#include "engine/text/text_services.h"

namespace {

// One slot of the table. A deleted font leaves its slot empty; slots are never removed.
struct FontSlot {
    std::unique_ptr<CFontKN> font;
    std::string name;
};
std::vector<FontSlot> g_table;

bool g_add_antialias = true;
int32_t g_texture_page_size = 1024;

std::string new_font_name(size_t index)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "__newfont%d", int(index));
    return buffer;
}

// The characters first, first + 1, ... one per frame of the sprite, as UTF-8.
std::string consecutive_characters(int32_t sprite, int32_t first)
{
    TextSprite info;
    std::string out;
    if (!TextHost_GetSprite(sprite, &info)) return out;
    for (int32_t i = 0; i < info.frames; ++i) Utf8_Append(out, uint32_t(first + i));
    return out;
}

int32_t add_font(std::unique_ptr<CFontKN> font)
{
    if (!font->IsValid()) return -1;
    const size_t index = g_table.size();
    g_table.push_back({std::move(font), new_font_name(index)});
    return int32_t(index);
}

bool replace_font(int32_t index, std::unique_ptr<CFontKN> font)
{
    if (!font->IsValid()) return false;
    g_table[size_t(index)].font = std::move(font);
    return true;
}

bool sprite_exists(int32_t sprite)
{
    TextSprite info;
    return TextHost_GetSprite(sprite, &info);
}

void Font_LoadChunk(ChunkContext& chunk) { Font_Load(chunk.payload, chunk.game.header.version); }

}  // namespace

// ---- CFontKN records ----

CFontKN::CFontKN() { m_sdf_spread = Font_DefaultSpread(); }

CFontKN::~CFontKN()
{
    Clear();
    m_cache.Clear();
}

FontGlyph* CFontKN::own_glyph(int32_t kerning_count)
{
    const size_t bytes = sizeof(FontGlyph) + size_t(kerning_count > 0 ? kerning_count : 0) * sizeof(FontKerningPair);
    m_owned.push_back(std::make_unique<uint8_t[]>(bytes));
    std::memset(m_owned.back().get(), 0, bytes);
    auto* g = reinterpret_cast<FontGlyph*>(m_owned.back().get());
    g->kerning_count = int16_t(kerning_count);
    return g;
}

void CFontKN::Clear()
{
    m_name.clear();
    m_file_bytes.clear();
    m_file_bytes.shrink_to_fit();
    m_xscale = m_yscale = 1.0f;
    m_size = 12.0f;
    m_ascender_offset = 0;
    m_ascender = 0;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_valid = true;
    m_sprite = -1;
    // The cache's slots point at glyphs about to go; the cache forgets them with its page.
    m_cache.Clear();
    FreeTexture();
    if (m_cache.face) {
        Font_DoneFace(m_cache.face);
        m_cache.face = nullptr;
    }
    m_glyphs.clear();
    m_owned.clear();
    m_glyph_slots.clear();
    m_has_slot_array = false;
    m_entry = nullptr;
    m_line_height = 0;
}

void CFontKN::FreeTexture()
{
    if (m_texture_page >= 0) TexturePage_Free(m_texture_page);
    m_texture_page = -1;
}

namespace {

// Every cached glyph image goes; each glyph is rendered into a slot again on its next use.
void empty_glyph_cache(CFontKN& font)
{
    if (!font.IsFreeType()) return;
    font.m_cache.render_sdf = font.IsSDF();
    font.m_cache.spread = font.GetSDFSpread();
    font.m_cache.Rebuild();
    std::fill(font.m_glyph_slots.begin(), font.m_glyph_slots.end(), nullptr);
}

}  // namespace

void CFontKN::EnableSDF(bool on)
{
    if (m_sdf_enabled == on) return;
    m_sdf_enabled = on;
    empty_glyph_cache(*this);
}

void CFontKN::SetSDFSpread(int32_t spread)
{
    if (m_sdf_spread == spread) return;
    m_sdf_spread = spread;
    if (m_sdf_enabled) empty_glyph_cache(*this);
}

const TPE* CFontKN::GetTexture(int32_t* page) const
{
    if (page) *page = m_texture_page;
    return m_entry;
}

bool CFontKN::LoadFromChunk(DataReader& file, uint32_t at, int32_t version)
{
    Clear();
    const bool current = version >= 17;
    DataReader r = file.window(at, current ? 60 : 44);
    r.u32();  // the table's name, which Font_Load keeps
    const char* face = file.string_at(r.u32());
    m_size = current ? std::fabs(r.f32()) : float(r.i32());
    m_bold = r.u32() != 0;
    m_italic = r.u32() != 0;
    const uint32_t word = r.u32();
    if ((word >> 16) & 0xFF) m_charset = int32_t((word >> 16) & 0xFF);
    if (word >> 24) m_antialias = int32_t(word >> 24) - 1;
    m_first = int32_t(word & 0xFFFF);
    m_last = r.i32();
    const uint32_t entry_at = r.u32();
    if (entry_at != 0) {
        m_entry = reinterpret_cast<TPE*>(file.mutable_at(entry_at, sizeof(TPE)));
        if (m_entry) {
            m_texture_width = m_entry->width;
            m_texture_height = m_entry->height;
        }
    }
    m_xscale = r.f32();
    m_yscale = r.f32();
    int32_t line_height = 0;
    uint32_t count = 0;
    if (current) {
        m_ascender_offset = r.i32();
        m_ascender = r.i32();
        m_sdf_spread = r.i32();
        m_sdf_enabled = m_sdf_spread > 0;
        line_height = r.i32();
        count = r.u32();
    } else {
        count = r.u32();
    }
    if (!r.ok()) return false;
    if (count > 0x3FFFFFFFu) {
        if (file.errors()) file.errors()->fail("FONT record at %u: glyph count %u is too large", at, count);
        return false;
    }
    DataReader list = file.window(at + (current ? 60u : 44u), count * 4);
    if (!list.fits(count, 4)) return false;
    int32_t tallest = 0;
    m_glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t glyph_at = list.u32();
        // A glyph offset of 0 names no glyph: it is left out, so lookups never meet a hole.
        if (glyph_at == 0) continue;
        auto* g = reinterpret_cast<FontGlyph*>(file.mutable_at(glyph_at, sizeof(FontGlyph)));
        if (!g) return false;
        if (g->kerning_count > 0 &&
            !file.mutable_at(glyph_at + uint32_t(sizeof(FontGlyph)), uint32_t(g->kerning_count) * 4))
            return false;
        m_glyphs.push_back(g);
        tallest = std::max<int32_t>(tallest, g->height);
    }
    m_name = face ? face : "";
    m_line_height = line_height != 0 ? line_height : tallest;
    return file.ok();
}

// ---- The table ----

void Font_Init()
{
    Font_StartFreeType();
    g_table.clear();
    g_table.shrink_to_fit();
}

bool Font_Load(DataReader& payload, int32_t version)
{
    const uint32_t count = payload.u32();
    if (!payload.fits(count, 4)) return true;
    g_table.clear();
    g_table.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = payload.u32();
        if (at == 0) continue;
        auto font = std::make_unique<CFontKN>();
        if (!font->LoadFromChunk(payload, at, version)) return true;
        const char* name = payload.string_at(payload.window(at, 4).u32());
        g_table[i].name = name ? name : "";
        g_table[i].font = std::move(font);
    }
    return true;
}

void Font_FreeAll()
{
    for (FontSlot& slot : g_table)
        if (slot.font) slot.font->FreeTexture();
    g_table.clear();
}

CFontKN* Font_AtIndex(int32_t index)
{
    if (index < 0 || size_t(index) >= g_table.size()) return nullptr;
    return g_table[size_t(index)].font.get();
}

bool Font_Exists(int32_t index) { return Font_AtIndex(index) != nullptr; }

const char* Font_GetName(int32_t index)
{
    return Font_Exists(index) ? g_table[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Font_Count() { return int32_t(g_table.size()); }

int32_t Font_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_table.size(); ++i)
        if (g_table[i].font && g_table[i].name == name) return int32_t(i);
    return -1;
}

void Font_CollectIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_table.size(); ++i)
        if (g_table[i].font) out.push_back(int32_t(i));
}

int32_t Font_Add(const char* file_name, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    return add_font(std::make_unique<CFontKN>(file_name ? file_name : "", size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    const std::string characters = consecutive_characters(sprite, first);
    return add_font(std::make_unique<CFontKN>(sprite, characters.c_str(), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    return add_font(std::make_unique<CFontKN>(sprite, characters ? characters : "", proportional, separation));
}

bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    if (font < 0 || size_t(font) >= g_table.size() || !sprite_exists(sprite)) return false;
    const std::string characters = consecutive_characters(sprite, first);
    return replace_font(font, std::make_unique<CFontKN>(sprite, characters.c_str(), proportional, separation));
}

bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation)
{
    if (font < 0 || size_t(font) >= g_table.size() || !sprite_exists(sprite)) return false;
    return replace_font(font,
                        std::make_unique<CFontKN>(sprite, characters ? characters : "", proportional, separation));
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index)) return false;
    g_table[size_t(index)].font.reset();
    g_table[size_t(index)].name.clear();
    return true;
}

void Font_SetAddAntialias(bool on) { g_add_antialias = on; }
bool Font_GetAddAntialias() { return g_add_antialias; }
void Font_SetTexturePageSize(int32_t size) { g_texture_page_size = size; }
int32_t Font_GetTexturePageSize() { return g_texture_page_size; }

void Font_RegisterReaders() { RegisterChunkReader("FONT", ChunkPass::Second, Font_LoadChunk); }
