// The font table and FONT records: both record layouts, the first-character word, fonts baked
// by datapack and read back, and the table operations.
#include <cstring>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "tests/text/text_fixture.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/manifest.h"

using namespace text_test;

namespace {

using FontTable = TextTest;

// A FONT chunk of one hand-made record in either layout, loaded through Font_Load.
struct RecordFile {
    std::vector<uint8_t> bytes;
    ReadErrors errors;

    bool load(int32_t version, float size_current, int32_t size_old, uint32_t first_word, int32_t line_height)
    {
        datapack::DataFileWriter w;
        datapack::ChunkBuilder& c = w.add_chunk("FONT");
        c.u32(1);
        const size_t record = c.self_ref();
        c.set_self_ref(record, c.size());
        c.string_ref("fntTest");
        c.string_ref("Face");
        if (version >= 17)
            c.f32(size_current);
        else
            c.i32(size_old);
        c.u32(1);
        c.u32(0);
        c.u32(first_word);
        c.i32(127);
        c.u32(0);
        c.f32(1.0f);
        c.f32(2.0f);
        std::vector<size_t> glyphs;
        if (version >= 17) {
            c.i32(3);  // ascender offset
            c.i32(11);
            c.i32(0);
            c.i32(line_height);
        }
        c.u32(2);
        for (int i = 0; i < 2; ++i) glyphs.push_back(c.self_ref());
        const int16_t heights[2] = {14, 19};
        for (int i = 0; i < 2; ++i) {
            c.set_self_ref(glyphs[size_t(i)], c.size());
            c.u16(uint16_t(65 + i));
            for (int16_t v : {int16_t(0), int16_t(0), int16_t(8), heights[i], int16_t(9), int16_t(0)}) c.u16(uint16_t(v));
            c.u16(i == 1 ? 1 : 0);
            if (i == 1) c.u16(65), c.u16(uint16_t(int16_t(-2)));
        }
        std::string error;
        if (!w.finish(&bytes, &error)) return false;
        uint32_t length;
        std::memcpy(&length, &bytes[12], 4);
        DataReader payload(bytes.data(), uint32_t(bytes.size()), 16, length, &errors);
        return Font_Load(payload, version) && !errors.failed();
    }
};

TEST_F(FontTable, CurrentLayoutRecordReadsEveryField)
{
    RecordFile f;
    ASSERT_TRUE(f.load(17, -12.5f, 0, 32u | 0u << 8 | 1u << 16 | 3u << 24, 0)) << f.errors.message();
    CFontKN* font = Font_AtIndex(0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(Font_GetName(0), "fntTest");
    EXPECT_STREQ(font->GetFontName(), "Face");
    EXPECT_FLOAT_EQ(font->GetSize(), 12.5f);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->m_charset, 1);
    EXPECT_EQ(font->m_antialias, 2);
    EXPECT_EQ(font->GetLast(), 127);
    EXPECT_TRUE(font->IsBold());
    EXPECT_EQ(font->m_ascender_offset, 3);
    EXPECT_EQ(font->m_ascender, 11);
    EXPECT_FALSE(font->IsSDF());
    // A line height of 0 takes the tallest glyph; the y scale of 2 doubles it when drawn.
    EXPECT_EQ(font->m_line_height, 19);
    EXPECT_EQ(font->GetLineHeight(), 38);
    const FontGlyph* b = font->GetGlyph('B');
    ASSERT_NE(b, nullptr);
    const FontKerningPair* k = FontGlyph_FindKerning(b, 'A');
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->amount, -2);
    EXPECT_EQ(FontGlyph_FindKerning(b, 'C'), nullptr);
}

TEST_F(FontTable, OldLayoutHasNoAscenderAndTakesTheTallestGlyph)
{
    RecordFile f;
    ASSERT_TRUE(f.load(16, 0.0f, 10, 32, 0)) << f.errors.message();
    CFontKN* font = Font_AtIndex(0);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetSize(), 10.0f);
    EXPECT_EQ(font->m_ascender_offset, 0);
    EXPECT_EQ(font->m_line_height, 19);
    EXPECT_EQ(font->GetSDFSpread(), Font_DefaultSpread());
    EXPECT_NE(font->GetGlyph('A'), nullptr);
}

TEST_F(FontTable, GivenLineHeightIsKept)
{
    RecordFile f;
    ASSERT_TRUE(f.load(17, 12.0f, 0, 32, 25));
    EXPECT_EQ(Font_AtIndex(0)->m_line_height, 25);
}

TEST_F(FontTable, GlyphOffsetOutsideTheFileFailsTheChunk)
{
    RecordFile f;
    ASSERT_TRUE(f.load(17, 12.0f, 0, 32, 0));
    // Point the second glyph offset past the end of the file and read again.
    uint32_t record;
    std::memcpy(&record, &f.bytes[20], 4);
    const uint32_t bad = uint32_t(f.bytes.size()) + 100;
    std::memcpy(&f.bytes[record + 64], &bad, 4);
    uint32_t length;
    std::memcpy(&length, &f.bytes[12], 4);
    ReadErrors errors;
    DataReader payload(f.bytes.data(), uint32_t(f.bytes.size()), 16, length, &errors);
    Font_Load(payload, 17);
    EXPECT_TRUE(errors.failed());
}

TEST_F(FontTable, TableOperations)
{
    AddSprite(3, "sprA", 2, 8, 8);
    const int32_t a = Font_AddSprite(3, 65, false, 0);
    const int32_t b = Font_AddSprite(3, 65, false, 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_STREQ(Font_GetName(1), "__newfont1");
    EXPECT_EQ(Font_Find("__newfont1"), 1);
    EXPECT_EQ(Font_Find("nothing"), -1);

    ASSERT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_AtIndex(0), nullptr);
    EXPECT_STREQ(Font_GetName(0), "<undefined>");
    EXPECT_EQ(Font_Find("__newfont0"), -1);
    EXPECT_EQ(Font_AddSprite(3, 65, false, 0), 2);  // appends at count
    std::vector<int32_t> ids;
    Font_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));

    // A missing file or sprite adds nothing.
    EXPECT_EQ(Font_Add("no_such_font.ttf", 12, false, false, 32, 127), -1);
    EXPECT_NE(m_console.find("FreeType :: unable to find font file no_such_font.ttf"), std::string::npos);
    EXPECT_EQ(Font_AddSprite(99, 65, false, 0), -1);
    EXPECT_EQ(Font_Count(), 3);
    // A font file name may not climb out of the folders it is looked up in.
    EXPECT_EQ(Font_Add("../../../usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_Count(), 3);

    // Replacing keeps the slot's name; an unknown sprite leaves the old font.
    AddSprite(4, "sprB", 3, 10, 12);
    EXPECT_TRUE(Font_ReplaceSprite(1, 4, 48, false, 0));
    EXPECT_STREQ(Font_AtIndex(1)->GetFontName(), "sprB");
    EXPECT_STREQ(Font_GetName(1), "__newfont1");
    EXPECT_FALSE(Font_ReplaceSprite(1, 98, 48, false, 0));
    EXPECT_FALSE(Font_ReplaceSprite(40, 4, 48, false, 0));
    EXPECT_STREQ(Font_AtIndex(1)->GetFontName(), "sprB");
}

TEST_F(FontTable, FreeTypeFontFromTheSystemFolder)
{
    const int32_t f = Font_Add("DejaVuSans.ttf", 12, false, false, -5, 400);
    ASSERT_EQ(f, 0) << m_console;
    CFontKN* font = Font_AtIndex(f);
    EXPECT_TRUE(font->IsFreeType());
    EXPECT_EQ(font->GetFirst(), 0);
    EXPECT_EQ(font->GetLast(), 255);
    EXPECT_STREQ(font->GetFontName(), "DejaVuSans.ttf");
    // 12 points at 96 dpi is a 16-pixel em; DejaVu Sans spaces lines at about 1.16 em.
    EXPECT_EQ(font->GetLineHeight(), 19);
    const FontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 11);
    EXPECT_GE(a->x, 0);  // cached on lookup
    int32_t page = -1;
    EXPECT_EQ(font->GetTexture(&page), nullptr);
    EXPECT_GE(page, 0);
}

// A manifest font baked by datapack reads back with its glyphs on a texture entry.
TEST_F(FontTable, BakedFontRoundTripsThroughTheDataFile)
{
    const char* json = R"({"game": {"name": "t"},
        "fonts": [{"index": 0, "name": "fntPlain"},
                  {"index": 2, "name": "fntBody", "source": "DejaVuSans.ttf", "size": 12, "first": 32, "last": 126,
                   "bold": true}]})";
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(json, manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;

    Code_End();
    ResetChunkReaders();
    TexturePages_RegisterReaders();
    Font_RegisterReaders();
    for (const datapack::ChunkWriter& w : datapack::chunk_writers())
        if (!FindChunkReader(datapack::tag_value(w.tag), ChunkPass::Second))
            ReplaceChunkReader(w.tag, ChunkPass::Second, ChunkReader_Skip);
    ASSERT_TRUE(DataFile_SetData(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(Code_Load(GameData().data, GameData().size) && LoadGameData()) << m_console;

    EXPECT_EQ(Font_Count(), 3);
    EXPECT_FALSE(Font_Exists(0));  // named but without a source: an empty slot
    EXPECT_FALSE(Font_Exists(1));  // a gap
    CFontKN* font = Font_AtIndex(2);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(Font_GetName(2), "fntBody");
    EXPECT_STREQ(font->GetFontName(), "DejaVuSans.ttf");
    EXPECT_FLOAT_EQ(font->GetSize(), 12.0f);
    EXPECT_TRUE(font->IsBold());
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 126);
    EXPECT_EQ(font->m_antialias, 1);
    EXPECT_FALSE(font->IsFreeType());
    int32_t page = -1;
    const TPE* entry = font->GetTexture(&page);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->page, 0);
    EXPECT_EQ(font->m_texture_width, TexturePage_Lookup(0)->width);
    const FontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->advance, 11);
    EXPECT_GT(a->width, 0);
    EXPECT_EQ(font->m_line_height, [&] {
        int32_t tallest = 0;
        for (int32_t i = 0; i < font->glyph_count(); ++i) tallest = std::max<int32_t>(tallest, font->glyph_at(i)->height);
        return tallest;
    }());
    Code_End();
    ResetChunkReaders();
}

TEST_F(FontTable, ManifestFontErrorsNameTheFont)
{
    const struct { const char* json; const char* message; } cases[] = {
        {R"({"game": {"name": "t"}, "fonts": [{"index": 0, "name": "f", "source": "NoSuchFace.ttf"}]})",
         "font f: cannot open font"},
        {R"({"game": {"name": "t"}, "fonts": [{"index": 0, "name": "f", "source": "DejaVuSans.ttf", "size": 0}]})",
         "\"size\" must be above 0"},
        {R"({"game": {"name": "t"}, "fonts": [{"index": 0, "name": "f", "source": "DejaVuSans.ttf", "first": 90,
            "last": 40}]})", "\"first\" is above \"last\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        datapack::Manifest manifest;
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(c.json, manifest, &error)) << error;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(datapack::build_data_file(manifest, &bytes, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
