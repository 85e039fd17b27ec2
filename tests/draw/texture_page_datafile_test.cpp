// Texture pages read from data files that datapack's writers made: pages of every image kind,
// entries pointed at their pages, embedded images, and texture values checked before use.
#include <array>
#include <cstring>

#include "engine/datafile/game_data.h"
#include "texture_page_fixture.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace {

using datapack::PageEncoding;

datapack::TexturePageSpec page_spec(int32_t w, int32_t h, PageEncoding encoding, int32_t group = 0,
                                    uint32_t mips = 0)
{
    datapack::TexturePageSpec p;
    p.width = w;
    p.height = h;
    p.rgba = SolidPixels(w, h, 0xFF336699);
    p.encoding = encoding;
    p.group = group;
    p.mip_count = mips;
    return p;
}

datapack::TextureEntrySpec entry_spec(int16_t x, int16_t y, int16_t w, int16_t h, int16_t page)
{
    return datapack::TextureEntrySpec{x, y, w, h, 1, 2, w, h, int16_t(w + 2), int16_t(h + 4), page};
}

// Four pages (PNG, QOI, bzip2 QOI, an external file), three entries and two embedded images.
datapack::TextureSet sample_set()
{
    datapack::TextureSet set;
    set.pages = {page_spec(32, 16, PageEncoding::Png, 0, 3), page_spec(8, 24, PageEncoding::Qoi, 1),
                 page_spec(12, 12, PageEncoding::QoiBzip2), page_spec(64, 128, PageEncoding::External, 2)};
    set.entries = {entry_spec(0, 0, 16, 16, 0), entry_spec(4, 8, 4, 8, 1), entry_spec(1, 1, 2, 2, 3)};
    set.embedded = {{"logo", entry_spec(0, 0, 8, 8, 1)}, {"qj_fallbacktexture", entry_spec(2, 2, 4, 4, 2)}};
    return set;
}

std::vector<uint8_t> file_of(const datapack::TextureSet& set)
{
    datapack::DataFileWriter w;
    std::string error;
    EXPECT_TRUE(datapack::write_texture_chunks(set, w, &error)) << error;
    std::vector<uint8_t> out;
    EXPECT_TRUE(w.finish(&out, &error)) << error;
    return out;
}

// The entries of the loaded TPAG chunk, in order.
std::vector<TPE*> loaded_entries()
{
    std::vector<TPE*> out;
    const GameDataState& g = GameData();
    uint32_t count;
    std::memcpy(&count, g.data + g.tpag_offset, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at;
        std::memcpy(&at, g.data + g.tpag_offset + 4 + 4 * i, 4);
        out.push_back(reinterpret_cast<TPE*>(g.data + at));
    }
    return out;
}

using TexturePageDataFile = TexturePageTest;

TEST_F(TexturePageDataFile, PagesOfEveryKindLoadWithTheirRecords)
{
    ASSERT_TRUE(load(file_of(sample_set())));
    ASSERT_EQ(TexturePage_Count(), 4);
    const struct { int16_t w, h; int32_t group, mips; bool embedded; } want[] = {
        {32, 16, 0, 3, true}, {8, 24, 1, 0, true}, {12, 12, 0, 0, true}, {64, 128, 2, 0, false},
    };
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TexturePage* p = TexturePage_Lookup(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->sourceIndex, i);
        EXPECT_EQ(p->width, want[i].w);
        EXPECT_EQ(p->height, want[i].h);
        EXPECT_FLOAT_EQ(p->texelWidth, 1.0f / float(want[i].w));
        EXPECT_FLOAT_EQ(p->texelHeight, 1.0f / float(want[i].h));
        EXPECT_EQ(p->group, want[i].group);
        EXPECT_EQ(p->mipLevels, want[i].mips);
        EXPECT_EQ(p->texture != nullptr, want[i].embedded);
        if (p->texture) {
            EXPECT_EQ(Fake(p->texture)->page, i);
            EXPECT_EQ(Fake(p->texture)->mips, want[i].mips);
        }
    }
    // The entries were kept in place, with their fields as written.
    const std::vector<TPE*> entries = loaded_entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]->x, 4);
    EXPECT_EQ(entries[1]->y, 8);
    EXPECT_EQ(entries[1]->xoffset, 1);
    EXPECT_EQ(entries[1]->boundingHeight, 12);
}

TEST_F(TexturePageDataFile, EntriesPointAtPageIdsNotRecordIndices)
{
    // A page made at run time before the file is read takes id 0, so record i becomes page i + 1.
    const std::vector<uint8_t> px = SolidPixels(1, 1, 0);
    ASSERT_EQ(TexturePage_CreateFromData(1, 1, px.data(), 4, k_surface_rgba8unorm), 0);
    datapack::TextureSet set = sample_set();
    set.embedded.clear();
    ASSERT_TRUE(load(file_of(set)));
    const std::vector<TPE*> entries = loaded_entries();
    EXPECT_EQ(entries[0]->page, 1);
    EXPECT_EQ(entries[1]->page, 2);
    EXPECT_EQ(entries[2]->page, 4);
    EXPECT_EQ(TexturePage_Lookup(4)->sourceIndex, 3);
}

TEST_F(TexturePageDataFile, AnEntryNamingNoRecordKeepsItsValue)
{
    datapack::TextureSet set = sample_set();
    set.entries.push_back(entry_spec(0, 0, 1, 1, 4));   // one past the last record
    set.entries.push_back(entry_spec(0, 0, 1, 1, -1));
    ASSERT_TRUE(load(file_of(set)));
    const std::vector<TPE*> entries = loaded_entries();
    EXPECT_EQ(entries[3]->page, 4);
    EXPECT_EQ(entries[4]->page, -1);
    EXPECT_EQ(m_debug, "what!!!!\nwhat!!!!\n");
}

TEST_F(TexturePageDataFile, EmbeddedImagesAreFoundByNameAndTheFallbackIsLent)
{
    ASSERT_TRUE(load(file_of(sample_set())));
    EXPECT_EQ(EmbeddedImage_Count(), 2);
    const TPE* logo = EmbeddedImage_Find("logo", false);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->width, 8);
    EXPECT_EQ(EmbeddedImage_Find("fallback", false), nullptr);
    const TPE* fallback = EmbeddedImage_Find("fallback", true);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(EmbeddedImage_Fallback(), fallback);
    EXPECT_EQ(fallback->page, 2);

    // The external page has no texture yet: it borrows the fallback's page texture.
    TexturePage* external = TexturePage_Get(3);
    ASSERT_NE(external, nullptr);
    EXPECT_TRUE(external->borrowed);
    EXPECT_EQ(external->texture, TexturePage_Lookup(2)->texture);
    EXPECT_EQ(m_loader.page_requests, std::vector<int32_t>{3});

    // Unloading the fallback's page takes the loan back.
    TexturePage_Free(2);
    EXPECT_EQ(TexturePage_Lookup(3)->texture, nullptr);
    EXPECT_FALSE(TexturePage_Lookup(3)->borrowed);
}

TEST_F(TexturePageDataFile, EmbeddedImagesOfAnotherVersionAreIgnored)
{
    datapack::DataFileWriter w;
    std::string error;
    datapack::TextureSet set = sample_set();
    ASSERT_TRUE(datapack::write_texture_chunks(set, w, &error));
    datapack::ChunkBuilder& embi = w.add_chunk("EMBI");
    embi.u32(2);
    embi.u32(0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(w.finish(&bytes, &error));
    ASSERT_TRUE(load(bytes));
    // The second chunk is refused and leaves the first one's table.
    EXPECT_EQ(EmbeddedImage_Count(), 2);
    EXPECT_EQ(TexturePage_Count(), 4);
}

TEST_F(TexturePageDataFile, TextureValuesAreCheckedAgainstLiveEntries)
{
    ASSERT_TRUE(load(file_of(sample_set())));
    const std::vector<TPE*> entries = loaded_entries();
    TPE made_up{};
    struct Case {
        const char* name;
        int64_t value;
        TextureValueKind kind;
        int32_t page;
    };
    const Case cases[] = {
        {"none", -1, TextureValueKind::None, -1},
        {"page", 2, TextureValueKind::Page, 2},
        {"past the table", 4, TextureValueKind::Invalid, -1},
        {"small negative", -2, TextureValueKind::Invalid, -1},
        {"entry", Texture_ValueOfEntry(entries[1]), TextureValueKind::Entry, 1},
        {"embedded", Texture_ValueOfEntry(EmbeddedImage_Find("logo", false)), TextureValueKind::Entry, 1},
        {"inside an entry", Texture_ValueOfEntry(entries[1]) + 2, TextureValueKind::Invalid, -1},
        {"unregistered entry", Texture_ValueOfEntry(&made_up), TextureValueKind::Invalid, -1},
        {"arbitrary number", 0x12345678, TextureValueKind::Invalid, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureRef ref = Texture_Resolve(c.value);
        EXPECT_EQ(ref.kind, c.kind);
        EXPECT_EQ(ref.page, c.page);
        EXPECT_EQ(ref.entry != nullptr, c.kind == TextureValueKind::Entry);
    }

    // Entries made at run time count once registered, and stop counting when unregistered.
    TextureEntry_Register(&made_up);
    EXPECT_EQ(Texture_Resolve(Texture_ValueOfEntry(&made_up)).kind, TextureValueKind::Entry);
    TextureEntry_Unregister(&made_up);
    EXPECT_EQ(Texture_Resolve(Texture_ValueOfEntry(&made_up)).kind, TextureValueKind::Invalid);

    // A freed run-time page is no longer a page.
    const std::vector<uint8_t> px = SolidPixels(1, 1, 0);
    const int32_t run_time = TexturePage_CreateFromData(1, 1, px.data(), 4, k_surface_rgba8unorm);
    TexturePage_Free(run_time);
    EXPECT_EQ(Texture_Resolve(run_time).kind, TextureValueKind::Invalid);
}

TEST_F(TexturePageDataFile, EntriesDieWithTheDataFile)
{
    ASSERT_TRUE(load(file_of(sample_set())));
    const int64_t value = Texture_ValueOfEntry(loaded_entries()[0]);
    ASSERT_EQ(Texture_Resolve(value).kind, TextureValueKind::Entry);
    Code_End();  // the file's memory is gone
    EXPECT_EQ(Texture_Resolve(value).kind, TextureValueKind::Invalid);
    EXPECT_EQ(EmbeddedImage_Fallback(), nullptr);
}

TEST_F(TexturePageDataFile, ManifestTexturesGoThroughTheWriterTable)
{
    const char* json = R"({
      "game": {"name": "tex"},
      "textures": {
        "pages": [
          {"width": 4, "height": 4, "encoding": "png", "colour": [255, 0, 0, 255],
           "checker": {"cell": 2, "colour": [0, 0, 255, 255]}, "mips": 2},
          {"width": 16, "height": 8, "encoding": "external", "group": 1}
        ],
        "entries": [[0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0], [0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 1]],
        "embedded": [{"name": "fallbacktexture", "entry": [0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0]}]
      }
    })";
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(json, manifest, &error)) << error;
    datapack::TextureSet set;
    ASSERT_TRUE(datapack::texture_set_from_manifest(manifest, &set, &error)) << error;
    ASSERT_EQ(set.pages.size(), 2u);
    // The checker recipe: (0,0) red, (2,0) blue.
    EXPECT_EQ(set.pages[0].rgba[0], 255);
    EXPECT_EQ(set.pages[0].rgba[2 * 4 + 2], 255);
    EXPECT_EQ(set.pages[0].rgba[2 * 4 + 0], 0);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;
    // Chunks of other areas are passed over here.
    for (const datapack::ChunkWriter& w : datapack::chunk_writers())
        if (!FindChunkReader(datapack::tag_value(w.tag), ChunkPass::Second))
            ReplaceChunkReader(w.tag, ChunkPass::Second, ChunkReader_Skip);
    ASSERT_TRUE(load(bytes)) << m_debug;
    ASSERT_EQ(TexturePage_Count(), 2);
    EXPECT_EQ(TexturePage_Lookup(0)->width, 4);
    EXPECT_EQ(TexturePage_Lookup(0)->mipLevels, 2);
    EXPECT_EQ(TexturePage_Lookup(1)->texture, nullptr);
    EXPECT_EQ(TexturePage_Lookup(1)->width, 16);
    EXPECT_EQ(TexturePage_Lookup(1)->group, 1);
    EXPECT_NE(EmbeddedImage_Fallback(), nullptr);
    EXPECT_EQ(loaded_entries()[1]->page, 1);
}

// Shapes over the base: rectangles first, then ellipses, each replacing the pixels under it and
// clipped to the page. An ellipse holds the pixels whose centres lie inside it.
TEST_F(TexturePageDataFile, PageRecipesPaintRectsThenEllipses)
{
    const char* json = R"({
      "game": {"name": "tex"},
      "textures": {"pages": [{"width": 8, "height": 8, "colour": [0, 0, 0, 0],
        "rects": [[0, 0, 8, 2, [255, 0, 0, 255]], [6, 6, 9, 9, [0, 0, 255, 128]]],
        "ellipses": [[4, 4, 3, 2, [0, 255, 0, 255]], [0, 0, 1, 1, [9, 9, 9, 9]], [2, 2, 0, 3, [1, 1, 1, 1]]]}]}
    })";
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(json, manifest, &error)) << error;
    datapack::TextureSet set;
    ASSERT_TRUE(datapack::texture_set_from_manifest(manifest, &set, &error)) << error;
    ASSERT_EQ(set.pages.size(), 1u);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &set.pages[0].rgba[size_t((y * 8 + x) * 4)];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    using Px = std::array<int, 4>;
    const struct { int x, y; Px want; const char* what; } cases[] = {
        {7, 0, {255, 0, 0, 255}, "rect"},
        {7, 7, {0, 0, 255, 128}, "rect clipped at the page's corner"},
        {0, 0, {9, 9, 9, 9}, "a later shape over a rect"},
        {1, 0, {255, 0, 0, 255}, "outside a one-pixel ellipse"},
        {4, 4, {0, 255, 0, 255}, "ellipse centre"},
        {1, 4, {0, 255, 0, 255}, "ellipse's left end (centre 1.5 lies inside)"},
        {6, 4, {0, 255, 0, 255}, "ellipse's right end"},
        {7, 4, {0, 0, 0, 0}, "past the ellipse"},
        {1, 2, {0, 0, 0, 0}, "outside the ellipse's corner"},
        {4, 2, {0, 255, 0, 255}, "ellipse's top, over the rect"},
        {2, 2, {0, 255, 0, 255}, "an ellipse of no width paints nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(at(c.x, c.y), c.want) << c.x << "," << c.y;
    }

    const char* bad = R"({"game": {"name": "t"}, "textures": {"pages": [{"width": 2, "height": 2,
        "ellipses": [[1, 1, 1, [0, 0, 0, 255]]]}]}})";
    ASSERT_TRUE(datapack::parse_manifest(bad, manifest, &error)) << error;
    EXPECT_FALSE(datapack::texture_set_from_manifest(manifest, &set, &error));
    EXPECT_NE(error.find("texture page 0 ellipse 0: an ellipse is"), std::string::npos) << error;
}

TEST_F(TexturePageDataFile, WriterRefusesBadContent)
{
    datapack::TextureSet set;
    set.pages = {page_spec(4, 4, PageEncoding::Png)};
    set.pages[0].rgba.pop_back();
    datapack::DataFileWriter w;
    std::string error;
    EXPECT_FALSE(datapack::write_texture_chunks(set, w, &error));
    EXPECT_NE(error.find("texture page 0"), std::string::npos) << error;

    const struct { const char* json; const char* message; } cases[] = {
        {R"({"game": {"name": "t"}, "textures": {"pages": [{"width": 0, "height": 4}]}})", "1..8192"},
        {R"({"game": {"name": "t"}, "textures": {"pages": [{"width": 2, "height": 2, "encoding": "jpeg"}]}})",
         "unknown encoding"},
        {R"({"game": {"name": "t"}, "textures": {"pages": [], "entries": [[0,0,1,1,0,0,1,1,1,1,0]]}})",
         "page out of range"},
        {R"({"game": {"name": "t"}, "textures": {"pages": [{"width": 2, "height": 2, "colour": [1, 2, 3]}]}})",
         "[r, g, b, a]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        datapack::Manifest manifest;
        ASSERT_TRUE(datapack::parse_manifest(c.json, manifest, &error)) << error;
        datapack::TextureSet parsed;
        error.clear();
        EXPECT_FALSE(datapack::texture_set_from_manifest(manifest, &parsed, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
