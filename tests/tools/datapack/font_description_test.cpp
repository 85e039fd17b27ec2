// The fonts' description files: `datapack build` writes NAME.qj beside the data file for each
// font that asks for it, with every glyph's rectangle, offset and advance as the font was baked.
#include <json-c/json.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/datapack/lib/font_bake.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/texture_page_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* k_manifest = R"({
  "game": {"name": "fonts"},
  "fonts": [
    {"index": 0, "name": "fBody", "source": "DejaVuSans.ttf", "size": 14, "first": 32, "last": 383,
     "description": true},
    {"index": 1, "name": "fPlain", "source": "DejaVuSans.ttf", "size": 14}
  ]
})";

int run_datapack(const fs::path& manifest, const fs::path& out, std::string* err)
{
    const fs::path err_file = out.parent_path() / "stderr.txt";
    const std::string command = std::string("\"") + KILNARY_DATAPACK_EXE + "\" build \"" + manifest.string() + "\" \"" +
                                out.string() + "\" 2>\"" + err_file.string() + "\"";
    const int rc = std::system(command.c_str());
    std::ifstream in(err_file);
    std::stringstream s;
    s << in.rdbuf();
    *err = s.str();
    return rc;
}

// DejaVu Sans at 14 points, characters 32 to last, baked as the manifests below ask.
datapack::BakedFont dejavu_14(int32_t last)
{
    datapack::FontBakeOptions options;
    options.path = datapack::find_font_source("DejaVuSans.ttf");
    options.size = 14;
    options.first = 32;
    options.last = last;
    datapack::BakedFont baked;
    std::string why;
    EXPECT_TRUE(datapack::bake_font(options, &baked, &why)) << why;
    return baked;
}

class FontDescriptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_qj_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(FontDescriptions, EachAskingFontGetsItsGlyphsAsBaked)
{
    std::ofstream(m_dir / "fonts.json") << k_manifest;
    std::string err;
    ASSERT_EQ(run_datapack(m_dir / "fonts.json", m_dir / "fonts.win", &err), 0) << err;
    EXPECT_FALSE(fs::exists(m_dir / "fPlain.qj"));
    ASSERT_TRUE(fs::exists(m_dir / "fBody.qj"));

    json_object* root = json_object_from_file((m_dir / "fBody.qj").c_str());
    ASSERT_NE(root, nullptr);
    json_object* glyphs = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(root, "glyphs", &glyphs));

    const datapack::BakedFont baked = dejavu_14(383);
    ASSERT_FALSE(baked.glyphs.empty());
    EXPECT_EQ(size_t(json_object_object_length(glyphs)), baked.glyphs.size());
    // Letters of each language the game's texts use, and the space.
    for (uint16_t code : {uint16_t(' '), uint16_t('A'), uint16_t(0x00E9), uint16_t(0x0142), uint16_t(0x00DF)}) {
        SCOPED_TRACE(code);
        const datapack::BakedGlyph* g = nullptr;
        for (const auto& b : baked.glyphs)
            if (b.character == code) g = &b;
        ASSERT_NE(g, nullptr);
        json_object* entry = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(glyphs, std::to_string(code).c_str(), &entry));
        auto field = [&](const char* key) {
            json_object* v = nullptr;
            EXPECT_TRUE(json_object_object_get_ex(entry, key, &v)) << key;
            return json_object_get_int(v);
        };
        EXPECT_EQ(field("character"), code);
        EXPECT_EQ(field("x"), g->x);
        EXPECT_EQ(field("y"), g->y);
        // A glyph without an image (the space) is as wide as its advance.
        EXPECT_EQ(field("w"), g->width > 0 ? g->width : g->advance);
        // Every row runs the whole line height from the line's top.
        EXPECT_EQ(field("h"), datapack::description_line_height(baked.glyphs));
        EXPECT_GE(field("h"), g->height);
        EXPECT_EQ(field("offset"), g->offset);
        EXPECT_EQ(field("shift"), g->advance);
        EXPECT_GT(field("shift"), 0);
    }
    json_object_put(root);
}

TEST_F(FontDescriptions, LineHeightCellsOfTheAtlasDoNotOverlap)
{
    // A rectangle of the line height from each glyph's top stays clear of every other glyph's.
    const datapack::BakedFont baked = dejavu_14(126);
    ASSERT_FALSE(baked.glyphs.empty());
    const int32_t line = datapack::description_line_height(baked.glyphs);
    ASSERT_GT(line, 0);
    // The rectangles are the described ones: a blank glyph's is as wide as its advance.
    const auto described = [](const datapack::BakedGlyph& g) { return g.width > 0 ? g.width : g.advance; };
    for (const auto& a : baked.glyphs) {
        if (described(a) == 0) continue;
        EXPECT_LE(a.y + line, baked.atlas_height) << a.character;
        for (const auto& b : baked.glyphs) {
            if (&a == &b || described(b) == 0) continue;
            const bool apart = a.x + described(a) <= b.x || b.x + described(b) <= a.x || a.y + line <= b.y ||
                               b.y + line <= a.y;
            EXPECT_TRUE(apart) << a.character << " and " << b.character;
        }
    }
}

TEST_F(FontDescriptions, ADescribedFontNeedsTheSpaceAndTheQuestionMark)
{
    std::ofstream(m_dir / "narrow.json") << R"({"game": {"name": "x"},
      "fonts": [{"index": 0, "name": "fDigits", "source": "DejaVuSans.ttf", "first": 48, "last": 57,
                 "description": true}]})";
    std::string err;
    EXPECT_NE(run_datapack(m_dir / "narrow.json", m_dir / "narrow.win", &err), 0);
    EXPECT_NE(err.find("font fDigits: \"description\" needs characters 32 and 63"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(m_dir / "fDigits.qj"));
}

TEST_F(FontDescriptions, AFontWithoutSourceCannotBeDescribed)
{
    std::ofstream(m_dir / "bad.json") << R"({"game": {"name": "x"},
      "fonts": [{"index": 0, "name": "fEmpty", "description": true}]})";
    std::string err;
    EXPECT_NE(run_datapack(m_dir / "bad.json", m_dir / "bad.win", &err), 0);
    EXPECT_NE(err.find("font fEmpty: \"description\" needs a \"source\" to bake"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(m_dir / "fEmpty.qj"));
}

// A font the art's page group names has its atlas on the group's page, beside the group's
// sprite, pixel for pixel as baked, and its record names that entry; a font no group names keeps
// a page of its own. Text drawn among the group's sprites then keeps to their texture.
TEST_F(FontDescriptions, AFontAPageGroupNamesHasItsAtlasOnTheGroupsPage)
{
    std::ofstream(m_dir / "art.json") << R"({
      "palettes": {"ui": {"light": "#FFFFFF", "base": "#808080", "dark": "#000000", "accent": "#FF0000", "ink": "#FFFFFF"}},
      "sprites": [{"match": "sBox", "layers": [{"op": "fill", "colour": "#FF0000"}]}],
      "page_groups": [{"name": "cards", "page_size": 512, "sprites": ["sBox"], "fonts": ["fSmall"]}]})";
    std::ofstream(m_dir / "grouped.json") << R"({"game": {"name": "grouped"},
      "art": {"recipes": ["art.json"]},
      "sprites": [{"index": 0, "name": "sBox", "frames": [0], "width": 30, "height": 20}],
      "textures": {"pages": [{"width": 64, "height": 64, "colour": [0, 0, 0, 0]}],
                   "entries": [[0, 0, 30, 20, 0, 0, 30, 20, 30, 20, 0]]},
      "fonts": [{"index": 0, "name": "fSmall", "source": "DejaVuSans.ttf", "size": 14, "first": 32, "last": 126},
                {"index": 1, "name": "fPlain", "source": "DejaVuSans.ttf", "size": 14, "first": 32, "last": 126}]})";
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::load_manifest((m_dir / "grouped.json").string(), manifest, &error)) << error;
    datapack::TextureSet art_only;
    ASSERT_TRUE(datapack::texture_set_from_manifest(manifest, &art_only, &error)) << error;
    datapack::TextureSet set;
    std::vector<datapack::FontSpec> fonts;
    ASSERT_TRUE(datapack::texture_set_from_manifest(manifest, &set, &error)) << error;
    ASSERT_TRUE(datapack::fonts_from_manifest(manifest, &set, &fonts, &error)) << error;
    ASSERT_EQ(fonts.size(), 2u);
    // Only the font no group names adds a page (and its entry).
    EXPECT_EQ(set.pages.size(), art_only.pages.size() + 1);
    EXPECT_EQ(set.entries.size(), art_only.entries.size() + 1);

    const artgen::GeneratedArt* art = datapack::made_art(manifest);
    ASSERT_NE(art, nullptr);
    const datapack::TextureEntrySpec& box =
        set.entries.at(size_t(manifest.generated->art_entry_base + art->sprite_frames.at(0).at(0)));
    const datapack::TextureEntrySpec& grouped = set.entries.at(size_t(fonts[0].entry));
    const datapack::TextureEntrySpec& plain = set.entries.at(size_t(fonts[1].entry));
    EXPECT_EQ(grouped.page, box.page);
    EXPECT_NE(plain.page, grouped.page);
    EXPECT_EQ(set.pages.at(size_t(grouped.page)).width, 512);

    const datapack::BakedFont baked = dejavu_14(126);
    ASSERT_EQ(grouped.width, baked.atlas_width);
    ASSERT_EQ(grouped.height, baked.atlas_height);
    const datapack::TexturePageSpec& page = set.pages.at(size_t(grouped.page));
    const std::vector<uint8_t>& pixels = page.pixels();
    for (int32_t y = 0; y < baked.atlas_height; ++y)
        ASSERT_EQ(0, std::memcmp(&pixels[(size_t(grouped.y + y) * size_t(page.width) + size_t(grouped.x)) * 4],
                                 &baked.rgba[size_t(y) * size_t(baked.atlas_width) * 4], size_t(baked.atlas_width) * 4))
            << "row " << y;
}

}  // namespace
