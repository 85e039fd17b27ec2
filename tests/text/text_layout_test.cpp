// Sprite fonts, the missing-glyph fallback, the glyph cache, line splitting and wrapping,
// measurement and the alignment of drawn lines (observed through a sprite font's frames).
#include "tests/text/text_fixture.h"

using namespace text_test;

namespace {

using TextLayout = TextTest;

std::vector<std::u32string> lines_of(const char* text, int32_t wrap)
{
    TextLineList list;
    Text_SplitLines(text, wrap, list);
    std::vector<std::u32string> out;
    for (const TextLine& l : list.lines) out.emplace_back(reinterpret_cast<const char32_t*>(l.text));
    return out;
}

TEST_F(TextLayout, SpriteFontGlyphs)
{
    AddSprite(1, "sprLetters", 4, 16, 20);
    const int32_t f = Font_AddSprite(1, 65, false, 2);
    ASSERT_GE(f, 0);
    CFontKN* font = Font_AtIndex(f);
    ASSERT_EQ(font->glyph_count(), 5);
    EXPECT_EQ(font->glyph_at(0)->character, 32);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(font->glyph_at(i)->advance, 18) << i;
    EXPECT_EQ(font->GetGlyph('C')->width, 2);  // frame 2
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 37);
    EXPECT_EQ(font->GetLineHeight(), 20);

    AddSprite(2, "sprProp", 2, 16, 20, {{3, 10}, {0, 16}});
    CFontKN* prop = Font_AtIndex(Font_AddSpriteExt(2, "ab", true, 1));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->GetGlyph('a')->advance, 11);
    EXPECT_EQ(prop->GetGlyph('a')->offset, -3);
    EXPECT_EQ(prop->GetGlyph('b')->advance, 17);
    EXPECT_EQ(prop->GetGlyph(' ')->advance, 17);  // the widest other glyph
}

TEST_F(TextLayout, MissingGlyphFallsBackToTheWhiteRectangle)
{
    ASSERT_EQ(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127), 0) << m_console;
    CFontKN* ft = Font_AtIndex(0);
    const FontGlyph* box = ft->GetGlyph(0x25AF);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ft->GetGlyph(0xE000), box);  // a private-use character the face lacks
    EXPECT_EQ(ft->GetAdvance(0xE000), box->advance);

    const int32_t sprite_font = MonoSpriteFont("ab", 10, 12);
    CFontKN* sf = Font_AtIndex(sprite_font);
    EXPECT_EQ(sf->GetGlyph('z'), nullptr);
    EXPECT_EQ(sf->GetAdvance('z'), 0);
    // Drawing skips it: no frame, no advance.
    Font_SetCurrent(sprite_font);
    Text_Draw(0, 0, "azb", -1, -1);
    ASSERT_EQ(SpriteDraws().size(), 2u);
    EXPECT_FLOAT_EQ(SpriteDraws()[1].x, 10.0f);
}

TEST_F(TextLayout, GlyphCacheSlotsAreReusedOldestFirst)
{
    Font_SetTexturePageSize(64);
    ASSERT_EQ(Font_Add("DejaVuSans.ttf", 9, false, false, 32, 127), 0) << m_console;
    CFontKN* font = Font_AtIndex(0);
    FontGlyphCache& cache = font->cache();
    EXPECT_EQ(cache.texture_width, 64);
    EXPECT_EQ(cache.slot_width, -1);
    // Every glyph once settles the slot size (it only grows); the rebuild then empties the
    // cache without changing it.
    const char* order = "abcdefghijklmnopqrstuvwxyz";
    for (const char* p = order; *p; ++p) font->GetGlyph(uint32_t(*p));
    ASSERT_GT(cache.slot_width, 0);
    const int32_t width = cache.slot_width;
    cache.Rebuild();
    EXPECT_EQ(cache.slot_width, width);
    const int32_t slots = cache.slot_count;
    EXPECT_EQ(slots, (64 / (cache.slot_height + 4)) * (64 / (cache.slot_width + 4)));
    ASSERT_LT(slots, 26);
    std::vector<FontGlyph*> seen;
    for (int32_t i = 0; i < slots; ++i) seen.push_back(font->GetGlyph(uint32_t(order[i])));
    for (FontGlyph* g : seen) EXPECT_GE(g->x, 0);
    font->GetGlyph(uint32_t(order[slots]));  // one more evicts the first allocated
    EXPECT_EQ(seen[0]->x, -1);
    EXPECT_EQ(seen[0]->y, -1);
    EXPECT_GE(seen[1]->x, 0);
    // Looking a glyph up again caches it afresh.
    EXPECT_GE(font->GetGlyph(uint32_t(order[0]))->x, 0);
    EXPECT_EQ(seen[1]->x, -1);
}

TEST_F(TextLayout, GlyphCacheLayoutForTwentyPixelSlots)
{
    FontGlyphCache cache;
    cache.texture_width = cache.texture_height = 64;
    cache.slot_width = cache.slot_height = 20;
    cache.Rebuild();
    EXPECT_EQ(cache.slot_count, 4);
    std::vector<std::pair<int32_t, int32_t>> at;
    for (FontGlyphCacheSlot* s = cache.head(); s; s = s->next) at.push_back({s->x, s->y});
    EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {26, 2}, {2, 26}, {26, 26}}));
}

TEST_F(TextLayout, GlyphTallerThanTheCacheStaysUncached)
{
    Font_SetTexturePageSize(64);
    ASSERT_EQ(Font_Add("DejaVuSans.ttf", 80, false, false, 32, 127), 0) << m_console;
    CFontKN* font = Font_AtIndex(0);
    const FontGlyph* g = font->GetGlyph('W');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, -1);
    EXPECT_GT(g->advance, 0);
    EXPECT_NE(m_console.find("ERROR: Font cache too small for font glyph - cache size is 64x64"), std::string::npos)
        << m_console;
}

TEST_F(TextLayout, LineBreaks)
{
    Font_SetCurrent(MonoSpriteFont("ABab ", 10, 20));
    Text_PrepareFont();
    const struct { const char* text; std::vector<std::u32string> lines; } cases[] = {
        {"A\r\nB", {U"A", U"B"}},
        {"A\n\rB", {U"A", U"B"}},
        {"A\n\nB", {U"A", U"", U"B"}},
        {"A\r\n\r\nB", {U"A", U"", U"B"}},
        {"A\n", {U"A"}},
        {"\nA", {U"", U"A"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_of(c.text, -1), c.lines);
    }
}

TEST_F(TextLayout, Wrapping)
{
    Font_SetCurrent(MonoSpriteFont("abcdefgh ", 10, 20));
    Text_PrepareFont();
    const struct { const char* text; int32_t wrap; std::vector<std::u32string> lines; } cases[] = {
        // "ab " fills 30 exactly; the second word's first letter does not fit.
        {"ab cd", 30, {U"ab", U"cd"}},
        {"ab cd", 50, {U"ab cd"}},
        {"abcdefgh", 30, {U"abcdefgh"}},      // a long word stays whole
        {"ab abcdefgh cd", 35, {U"ab", U"abcdefgh", U"cd"}},
        {"ab   cd", 40, {U"ab", U"cd"}},      // trailing spaces trimmed
        {"ab\ncd ef", 40, {U"ab", U"cd", U"ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_of(c.text, c.wrap), c.lines);
    }
    m_console.clear();
    EXPECT_TRUE(lines_of("abc", 1).empty());
    EXPECT_NE(m_console.find("string \"abc\" with width 1 - unable to fit\ncallstack - \n"), std::string::npos)
        << m_console;
    Text_Draw(0, 0, "abc", -1, 1);
    EXPECT_TRUE(SpriteDraws().empty());
    // U+00A0 is no break opportunity, so the words joined by it stay together.
    EXPECT_EQ(lines_of("ab\xC2\xA0""cd", 30), (std::vector<std::u32string>{U"ab\u00A0cd"}));
}

TEST_F(TextLayout, WhiteSpaceTable)
{
    for (uint32_t c : {0u, 9u, 10u, 13u, 32u, 0x85u, 0x1680u, 0x2000u, 0x2006u, 0x2008u, 0x200Du, 0x2028u, 0x205Fu,
                       0x3000u})
        EXPECT_TRUE(IsUnicodeWhitespace(c)) << std::hex << c;
    for (uint32_t c : {0xA0u, 0x2007u, 0x200Eu, 65u, 0x3001u}) EXPECT_FALSE(IsUnicodeWhitespace(c)) << std::hex << c;
}

TEST_F(TextLayout, Measurement)
{
    Font_SetCurrent(MonoSpriteFont("abcd ", 10, 20));
    EXPECT_EQ(Text_StringWidth("ab", -1, -1), 20);
    EXPECT_EQ(Text_StringWidth("abc\nd", -1, -1), 30);
    EXPECT_EQ(Text_StringWidth("", -1, -1), 0);
    EXPECT_EQ(Text_StringHeight("", -1, -1), 0);
    EXPECT_EQ(Text_StringHeight("a", -1, -1), 20);
    EXPECT_EQ(Text_StringHeight("a\nb\nc", -1, -1), 60);
    EXPECT_EQ(Text_StringHeight("a\nb\nc", 30, -1), 80);
    // Wrapped at 30: "ab" and "cd", two lines 25 apart.
    EXPECT_EQ(Text_StringHeight("ab cd", 25, 30), 45);
    EXPECT_EQ(Text_StringWidth("ab cd", 25, 30), 20);

    // The built-in font: 9 pixels a character.
    Font_SetCurrent(-1);
    EXPECT_EQ(Text_StringWidth("Hello", -1, -1), 45);
    EXPECT_EQ(Text_StringHeight("a\nb", -1, -1), 2 * Text_PrepareFont()->GetLineHeight());
}

TEST_F(TextLayout, CurrentFontAndAlignmentState)
{
    Font_SetCurrent(12);
    EXPECT_EQ(Draw_GetFont(), -1);
    EXPECT_STREQ(Text_PrepareFont()->GetFontName(), "DejaVu Sans Mono");
    const int32_t f = MonoSpriteFont("ab", 10, 20);
    Font_SetCurrent(f);
    EXPECT_EQ(Draw_GetFont(), f);
    Font_Delete(f);
    EXPECT_EQ(Text_PrepareFont()->GetFontName(), std::string("DejaVu Sans Mono"));
    Text_SetHAlign(5);
    EXPECT_EQ(Text_GetHAlign(), 0);
    Text_SetHAlign(2);
    Text_SetVAlign(1);
    EXPECT_EQ(Text_GetHAlign(), 2);
    EXPECT_EQ(Text_GetVAlign(), 1);
    Text_Reset();
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Text_GetVAlign(), 0);
}

TEST_F(TextLayout, VerticalAlignmentMovesTheBlock)
{
    Font_SetCurrent(MonoSpriteFont("abc", 15, 20));
    Text_SetVAlign(2);
    const struct { int32_t sep; bool colour; float first_y; } cases[] = {
        {30, false, 100.0f - 80.0f},
        {30, true, 100.0f - 90.0f},
        {-1, false, 100.0f - 60.0f},
        {-1, true, 100.0f - 60.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sep);
        SpriteDraws().clear();
        if (c.colour)
            Text_DrawColour(0, 100, "a\nb\nc", c.sep, -1, 0xFF, 0xFF, 0xFF, 0xFF, 1);
        else
            Text_Draw(0, 100, "a\nb\nc", c.sep, -1);
        ASSERT_EQ(SpriteDraws().size(), 3u);
        EXPECT_FLOAT_EQ(SpriteDraws()[0].y, c.first_y);
        EXPECT_FLOAT_EQ(SpriteDraws()[1].y - SpriteDraws()[0].y, float(c.sep < 0 ? 20 : c.sep));
    }
    Text_SetVAlign(1);
    SpriteDraws().clear();
    Text_Draw(0, 100, "a\nb\nc", 30, -1);
    EXPECT_FLOAT_EQ(SpriteDraws()[0].y, 100.0f - 10.0f - 30.0f);
}

TEST_F(TextLayout, HorizontalAlignmentMovesEachLine)
{
    Font_SetCurrent(MonoSpriteFont("abc", 15, 20));
    const struct { int32_t align; float x; } cases[] = {{0, 50.0f}, {1, 43.0f}, {2, 35.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        Text_SetHAlign(c.align);
        SpriteDraws().clear();
        Text_Draw(50, 0, "a", -1, -1);
        ASSERT_EQ(SpriteDraws().size(), 1u);
        EXPECT_FLOAT_EQ(SpriteDraws()[0].x, c.x);
    }
    // Transformed text at 90 degrees runs upwards: the right-aligned line starts below (x, y).
    Text_SetHAlign(2);
    SpriteDraws().clear();
    Text_DrawTransformed(50, 50, "ab", -1, -1, 1, 1, 90);
    ASSERT_EQ(SpriteDraws().size(), 2u);
    EXPECT_NEAR(SpriteDraws()[0].x, 50.0f, 1e-3);
    EXPECT_NEAR(SpriteDraws()[0].y, 80.0f, 1e-3);
    EXPECT_NEAR(SpriteDraws()[1].y, 65.0f, 1e-3);
}

}  // namespace
