// Fonts: the CFontKN record, its glyph records and FreeType glyph cache, and the font table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TPE;
class DataReader;
struct FT_FaceRec_;

// A kerning pair of a glyph: the amount the pen moves when `character` precedes the glyph.
struct __attribute__((packed)) FontKerningPair {
    int16_t character;
    int16_t amount;
};

// A glyph record, 16 bytes then its kerning pairs, exactly as the FONT chunk stores it (packed:
// chunk records sit at any offset and are used in place).
struct __attribute__((packed)) FontGlyph {
    uint16_t character;
    int16_t x, y;          // image position relative to the font's entry or cache page; -1 uncached
    int16_t width, height; // image size (a sprite font keeps the frame number in width)
    int16_t advance;       // pen movement after the glyph
    int16_t offset;        // pen to image left edge
    int16_t kerning_count;
    const FontKerningPair* kerning() const { return reinterpret_cast<const FontKerningPair*>(this + 1); }
    FontKerningPair* kerning() { return reinterpret_cast<FontKerningPair*>(this + 1); }
};
static_assert(sizeof(FontGlyph) == 16, "a glyph record is 16 bytes before its kerning pairs");

// The effect parameters of signed-distance-field text (defaults of a new font).
struct FontEffectParams {
    bool enabled = false;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    bool glowEnable = false;
    float glowStart = 0.0f, glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    bool outlineEnable = false;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1.0f;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0.0f, dropShadowOffsetX = 0.0f, dropShadowOffsetY = 0.0f;
    uint32_t dropShadowColour = 0xFF000000u;
    float dropShadowAlpha = 1.0f;
};

struct FontGlyphCacheSlot {
    FontGlyphCacheSlot* next = nullptr;
    FontGlyphCacheSlot* prev = nullptr;
    FontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;
    uint32_t stamp = 0;
    bool stamped = false;
};

class CFontKN;

// The glyph images of a FreeType font: one texture page cut into equal slots, the slot
// allocated longest ago reused first. The list runs from the newest slot (head) to the next
// one to reuse (tail).
class FontGlyphCache {
public:
    FontGlyphCache();
    ~FontGlyphCache();
    FontGlyphCache(const FontGlyphCache&) = delete;
    FontGlyphCache& operator=(const FontGlyphCache&) = delete;

    // Evicts every glyph and lays the slots out again for the current slot size.
    void Rebuild();
    // Renders the glyph into the oldest slot; null when there is no slot to take.
    FontGlyphCacheSlot* AllocSlot(CFontKN& font, FontGlyph* glyph, uint32_t frame, bool antialias);
    // Forgets the page (the font frees it) and every slot.
    void Clear();

    FontGlyphCacheSlot* head() const { return m_head; }
    FontGlyphCacheSlot* tail() const { return m_tail; }

    int32_t page_id = -1;
    int32_t texture_width = 0, texture_height = 0;
    int32_t slot_width = -1, slot_height = -1;
    int32_t margin_x = 2, margin_y = 2;
    int32_t slot_count = 0;
    bool render_sdf = false;
    int32_t spread = 8;
    FT_FaceRec_* face = nullptr;

private:
    void free_slots();
    void append(FontGlyphCacheSlot* slot);
    void unlink(FontGlyphCacheSlot* slot);
    FontGlyphCacheSlot* m_head = nullptr;
    FontGlyphCacheSlot* m_tail = nullptr;
    std::vector<std::unique_ptr<FontGlyphCacheSlot>> m_slots;
};

// What a sprite font is built from (sprites belong to another area; see text_services.h).
struct FontSpriteFrames;

class CFontKN {
public:
    // An empty font with the defaults (the FONT chunk's records fill it).
    CFontKN();
    // A font rendered from a font file through FreeType (font_add).
    CFontKN(const char* file_name, float size, bool bold, bool italic, int32_t first, int32_t last);
    // A font whose glyphs are a sprite's frames, one per character of the UTF-8 string.
    CFontKN(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    ~CFontKN();
    CFontKN(const CFontKN&) = delete;
    CFontKN& operator=(const CFontKN&) = delete;

    // The built-in font, made from the description baked into the program.
    static std::unique_ptr<CFontKN> MakeBuiltin();

    // Reads one FONT record (the reader's cursor is irrelevant; offsets are absolute).
    // version is the data file's version: 17 and up use the current record layout.
    bool LoadFromChunk(DataReader& file, uint32_t record_offset, int32_t version);
    void Clear();
    void FreeTexture();

    FontGlyph* GetGlyph(uint32_t character);
    int32_t GetAdvance(uint32_t character);
    int32_t TextWidth(const uint32_t* text, int32_t spacing);
    float TextWidthN(const uint32_t* text, int32_t count, int32_t spacing);

    // One line of text (zero-terminated code points) drawn from its top-left pen position in
    // the draw colour, a four-corner gradient, scaled and rotated, or both.
    void DrawLine(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    // DrawLine from the line's top (not its baseline), the pen moved by letter_spacing after
    // every character and by word_spacing after every space.
    void DrawLineSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float letter_spacing,
                        float word_spacing);
    void DrawLineColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawLineTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
    void DrawLineTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    const char* GetFontName() const { return m_name.c_str(); }
    float GetSize() const { return m_size; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    int32_t GetSDFSpread() const { return m_sdf_spread; }
    bool IsSDF() const { return m_sdf_enabled; }
    // Signed-distance-field rendering of a FreeType font on or off, and its spread: a change
    // empties the glyph cache, whose glyphs are rendered again on their next use.
    void EnableSDF(bool on);
    void SetSDFSpread(int32_t spread);
    bool IsFreeType() const { return m_has_slot_array; }
    bool IsValid() const { return m_valid; }
    // The texture entry, or null with the cache page id in *page (−1 when there is none).
    const TPE* GetTexture(int32_t* page) const;
    int32_t GetLineHeight() const { return int32_t(float(m_line_height) * m_yscale); }

    int32_t glyph_count() const { return int32_t(m_glyphs.size()); }
    FontGlyph* glyph_at(int32_t i) const { return m_glyphs[size_t(i)]; }
    FontGlyphCache& cache() { return m_cache; }

    // Fields, named after the record they come from.
    std::string m_name;
    TPE* m_entry = nullptr;
    std::vector<FontGlyph*> m_glyphs;
    std::vector<uint8_t> m_file_bytes;
    FontGlyphCache m_cache;
    std::vector<FontGlyphCacheSlot*> m_glyph_slots;  // FreeType fonts only
    bool m_has_slot_array = false;
    float m_size = 12.0f;
    int32_t m_ascender_offset = 0;
    int32_t m_ascender = 0;
    int32_t m_sdf_spread = 8;
    FontEffectParams m_effects;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32;
    int32_t m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_texture_width = 0, m_texture_height = 0;
    int32_t m_line_height = 0;
    int32_t m_texture_page = -1;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    bool m_bold = false, m_italic = false, m_valid = true, m_sdf_enabled = false;

private:
    friend class FontGlyphCache;
    bool InitFreeType();
    // Glyph records this font built (FreeType, sprite and built-in fonts); chunk glyphs live
    // in the data file.
    FontGlyph* own_glyph(int32_t kerning_count);
    std::vector<std::unique_ptr<uint8_t[]>> m_owned;
};

// FontGlyph_FindKerning: the glyph's pair for the preceding character, or null.
const FontKerningPair* FontGlyph_FindKerning(const FontGlyph* glyph, uint32_t preceding);
int32_t CodepointString_Length(const uint32_t* text);

// ---- The font table ----
void Font_Init();
// The FONT chunk payload (count, then absolute record offsets).
bool Font_Load(DataReader& payload, int32_t version);
void Font_FreeAll();
CFontKN* Font_AtIndex(int32_t index);
bool Font_Exists(int32_t index);
const char* Font_GetName(int32_t index);
int32_t Font_Count();
int32_t Font_Find(const char* name);
void Font_CollectIds(std::vector<int32_t>& out);
int32_t Font_Add(const char* file_name, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);
// font_add_enable_aa: whether font_add renders anti-aliased glyphs (on at start).
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();
// font_texture_page_size: the largest glyph cache page (1024 at start).
void Font_SetTexturePageSize(int32_t size);
int32_t Font_GetTexturePageSize();
// The spread new fonts take (8, or FreeType's own once it is initialised).
int32_t Font_DefaultSpread();

// Registers the "FONT" reader of the second pass.
void Font_RegisterReaders();
