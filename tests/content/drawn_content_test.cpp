// The drawn and synthesized content: every sprite the game pins is drawn by a recipe at the
// frame count, size and origin the manifest pins, and every sound is synthesized at its
// recipe's length (the music long enough for the loop points the game sets).
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"
#include "tools/artgen/synth.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/sprt_writer.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/texture_page_writer.h"
#include "tests/support/source_tree.h"

namespace {

std::string content_dir()
{
    return kilnary_test::SourceDir() + "/content/";
}

struct Pin {
    int index;
    std::string name;
    int frames, width, height, xorigin, yorigin;
};

// What the manifest pins of every sprite with frames: its own texture entries give the frame
// size unless the entry says otherwise.
std::vector<Pin> pinned_sprites()
{
    datapack::Manifest m;
    std::string error;
    EXPECT_TRUE(datapack::parse_manifest(scenario::ReadWholeFile(content_dir() + "manifest.json"), m, &error)) << error;
    datapack::TextureSet set;
    EXPECT_TRUE(datapack::texture_set_from_manifest(m, &set, &error)) << error;
    std::vector<Pin> out;
    for (const datapack::ManifestAsset& a : m.list(datapack::ManifestKind::Sprite)) {
        json_object* frames = nullptr;
        if (a.placeholder || !a.json || !json_object_object_get_ex(a.json, "frames", &frames)) continue;
        Pin p{a.index, a.name, int(json_object_array_length(frames)), 0, 0, 0, 0};
        const int first = json_object_get_int(json_object_array_get_idx(frames, 0));
        p.width = set.entries.at(size_t(first)).bounding_width;
        p.height = set.entries.at(size_t(first)).bounding_height;
        json_object* v = nullptr;
        if (json_object_object_get_ex(a.json, "width", &v)) p.width = json_object_get_int(v);
        if (json_object_object_get_ex(a.json, "height", &v)) p.height = json_object_get_int(v);
        if (json_object_object_get_ex(a.json, "origin", &v))
            p.xorigin = json_object_get_int(json_object_array_get_idx(v, 0)), p.yorigin = json_object_get_int(json_object_array_get_idx(v, 1));
        out.push_back(p);
    }
    return out;
}

TEST(DrawnContent, EveryPinnedSpriteIsDrawnByARecipeOnPagesOfItsOwn)
{
    // The manifest read from its folder, as the build reads it: the art is drawn.
    datapack::Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::load_manifest(content_dir() + "manifest.json", m, &error)) << error;
    datapack::TextureSet set;
    ASSERT_TRUE(datapack::texture_set_with_fonts(m, &set, &error)) << error;
    const artgen::GeneratedArt* art = datapack::made_art(m);
    ASSERT_NE(art, nullptr);
    std::vector<datapack::SpriteSpec> sprites;
    ASSERT_TRUE(datapack::sprites_from_manifest(m, set, &sprites, &error)) << error;
    const int first_art = m.generated->art_entry_base, end_art = first_art + int(art->entries.size());
    for (const Pin& p : pinned_sprites()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(art->sprite_frames.count(p.index)) << "no recipe drew it";
        const datapack::SpriteSpec& s = sprites.at(size_t(p.index));
        ASSERT_EQ(int(s.frames.size()), p.frames);
        for (int f : s.frames) {
            EXPECT_GE(f, first_art);
            EXPECT_LT(f, end_art);
            EXPECT_EQ(set.entries.at(size_t(f)).bounding_width, p.width);
            EXPECT_EQ(set.entries.at(size_t(f)).bounding_height, p.height);
        }
    }
}

TEST(DrawnContent, TheShippedGameHasEverySpriteAndSoundAsPinned)
{
    scenario::Scenario s(scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game));
    ASSERT_TRUE(s.started()) << s.error();
    const auto number = [&](const char* call, int index) { return s.call(call, {knl::Value(index)}).value.real(); };
    for (const Pin& p : pinned_sprites()) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(number("sprite_get_number", p.index), p.frames);
        EXPECT_EQ(number("sprite_get_width", p.index), p.width);
        EXPECT_EQ(number("sprite_get_height", p.index), p.height);
        EXPECT_EQ(number("sprite_get_xoffset", p.index), p.xorigin);
        EXPECT_EQ(number("sprite_get_yoffset", p.index), p.yorigin);
    }

    // The music group loads in the first frames; then every sound's length is its recipe's.
    for (int i = 0; i < 120 && !s.call("audio_group_is_loaded", {knl::Value(1)}).value.truthy(); ++i) s.step(1);
    ASSERT_TRUE(s.call("audio_group_is_loaded", {knl::Value(1)}).value.truthy());
    artgen::SoundBook book;
    std::string error;
    for (const char* file : {"sounds/effects.json", "sounds/music.json"})
        ASSERT_TRUE(book.add_recipe_file(content_dir() + file, &error)) << error;
    datapack::Manifest m;
    ASSERT_TRUE(datapack::parse_manifest(scenario::ReadWholeFile(content_dir() + "manifest.json"), m, &error)) << error;
    for (const datapack::ManifestAsset& a : m.list(datapack::ManifestKind::Sound)) {
        if (a.placeholder) continue;
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(book.has(a.name)) << "no recipe";
        EXPECT_NEAR(number("audio_sound_length", a.index), book.seconds(a.name), 0.002);
    }
    // The battle loops from 7.013 s to 231.429 s, and the title theme is 32 beats at 124 a minute.
    const int battle = s.call("asset_get_index", {knl::Value("musBattle")}).value.to_int();
    const int title = s.call("asset_get_index", {knl::Value("musTitle")}).value.to_int();
    EXPECT_GT(number("audio_sound_length", battle), 231.429);
    EXPECT_NEAR(number("audio_sound_length", title), 32 * 60.0 / 124, 0.002);
}

}  // namespace
