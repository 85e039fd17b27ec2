// The drawn and synthesized content: every sprite the game pins is drawn by a recipe at the
// frame count, size and origin the manifest pins, and every sound is synthesized at its
// recipe's length (the music long enough for the loop points the game sets).
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "game/objects/title_art_parts.h"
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
    // The battle loops from 7.013 s to 231.429 s, and the title theme is whole bars at 124 a minute.
    const int battle = s.call("asset_get_index", {knl::Value("musBattle")}).value.to_int();
    const int title = s.call("asset_get_index", {knl::Value("musTitle")}).value.to_int();
    EXPECT_GT(number("audio_sound_length", battle), 231.429);
    const double title_bars = number("audio_sound_length", title) / (4 * 60.0 / 124);
    EXPECT_NEAR(title_bars, std::round(title_bars), 0.002);
}

// A song recipe of the shipped music: its tempo, intro, loop and sections.
struct Song {
    double seconds = 0, bpm = 0;
    int intro = 0, bars = 0, sections = 0;
    std::vector<double> loop;  // bar numbers, empty when the song does not loop
    double bar() const { return 4 * 60.0 / bpm; }
};

Song song_of(const std::string& name)
{
    Song out;
    json_object* doc = json_tokener_parse(scenario::ReadWholeFile(content_dir() + "sounds/music.json").c_str());
    json_object *sounds = nullptr, *r = nullptr, *song = nullptr, *v = nullptr;
    if (doc && json_object_object_get_ex(doc, "sounds", &sounds) && json_object_object_get_ex(sounds, name.c_str(), &r) &&
        json_object_object_get_ex(r, "song", &song)) {
        if (json_object_object_get_ex(r, "seconds", &v)) out.seconds = json_object_get_double(v);
        if (json_object_object_get_ex(song, "bpm", &v)) out.bpm = json_object_get_double(v);
        if (json_object_object_get_ex(song, "intro_bars", &v)) out.intro = json_object_get_int(v);
        out.bars = out.intro;
        if (json_object_object_get_ex(song, "sections", &v))
            for (size_t i = 0; i < json_object_array_length(v); ++i) {
                json_object* bars = nullptr;
                if (json_object_object_get_ex(json_object_array_get_idx(v, i), "bars", &bars)) out.bars += json_object_get_int(bars);
                ++out.sections;
            }
        if (json_object_object_get_ex(song, "loop_bars", &v))
            for (size_t i = 0; i < json_object_array_length(v); ++i) out.loop.push_back(json_object_get_double(json_object_array_get_idx(v, i)));
    }
    if (doc) json_object_put(doc);
    return out;
}

// The music is as long as the music director's uses imply, and long enough that an hour on the
// board does not hear one phrase on repeat: the battle's loop points fall on its bar lines, the
// title theme loops whole bars at the beat its sparkles follow, and each of the five gameplay
// tracks (played once, then 30 to 90 s of silence) runs for minutes in several sections.
TEST(DrawnContent, TheMusicLastsWhatItsLoopPointsAndRotationImply)
{
    const Song battle = song_of("musBattle");
    ASSERT_GT(battle.bpm, 0);
    EXPECT_NEAR(battle.intro * battle.bar(), 7.013, 0.001);
    ASSERT_EQ(battle.loop.size(), 2u);
    EXPECT_NEAR(battle.loop[0] * battle.bar(), 7.013, 0.001);
    EXPECT_NEAR(battle.loop[1] * battle.bar(), 231.429, 0.001);
    EXPECT_EQ(battle.loop[1], battle.bars) << "the loop ends where the last section does";
    EXPECT_GE(battle.seconds, 231.429);
    EXPECT_GE(battle.sections, 6);

    const Song title = song_of("musTitle");
    EXPECT_EQ(title.bpm, 124);
    EXPECT_NEAR(title.seconds, title.bars * title.bar(), 1e-5) << "a whole number of bars, so the beat grid holds over the loop";
    EXPECT_EQ(title.loop, (std::vector<double>{0, double(title.bars)}));
    EXPECT_GE(title.seconds, 90);
    EXPECT_GE(title.sections, 6);

    double rotation = 0;
    for (const char* name : {"musCuriousCoven", "musHeartfeltIncantation", "musCelestial", "musChef", "musChaos"}) {
        SCOPED_TRACE(name);
        const Song track = song_of(name);
        EXPECT_TRUE(track.loop.empty()) << "a gameplay track plays once and ends";
        EXPECT_GE(track.seconds, 150);
        EXPECT_GE(track.sections, 6);
        EXPECT_GE(track.seconds, track.bars * track.bar()) << "the last bar is heard to its end";
        rotation += track.seconds;
    }
    // The five tracks with the longest silences between them fill well over a quarter of an hour.
    EXPECT_GE(rotation + 5 * 90, 15 * 60);
}

// The title draws its corner pieces and its logo only in the parts their art shows through (the
// rest of each rectangle is left undrawn): every pixel of their frames that is not wholly
// see-through lies inside one of those parts, at the size the art is drawn, so a change of the
// art that reaches outside them fails here rather than losing pixels on the title.
TEST(DrawnContent, TheTitlesBigSpritesShowOnlyInsideThePartsTheTitleDraws)
{
    datapack::Manifest m;
    std::string error;
    ASSERT_TRUE(datapack::load_manifest(content_dir() + "manifest.json", m, &error)) << error;
    datapack::TextureSet set;
    ASSERT_TRUE(datapack::texture_set_with_fonts(m, &set, &error)) << error;
    std::vector<datapack::SpriteSpec> sprites;
    ASSERT_TRUE(datapack::sprites_from_manifest(m, set, &sprites, &error)) << error;
    const auto index_of = [&](const std::string& name) {
        for (const datapack::ManifestAsset& a : m.list(datapack::ManifestKind::Sprite))
            if (a.name == name) return a.index;
        return -1;
    };
    struct Case {
        const char* sprite;
        std::vector<game::title::ArtPart> (*parts)(double, double);
    };
    const Case cases[] = {
        {"sCornerTopLeft", [](double w, double h) { return game::title::CornerParts(w, h, true); }},
        {"sCornerBottomRight", [](double w, double h) { return game::title::CornerParts(w, h, false); }},
        {"sLogo", game::title::LogoParts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        const int index = index_of(c.sprite);
        ASSERT_GE(index, 0);
        const datapack::SpriteSpec& s = sprites.at(size_t(index));
        const std::vector<game::title::ArtPart> parts = c.parts(s.width, s.height);
        const auto inside = [&](int x, int y) {
            for (const game::title::ArtPart& p : parts)
                if (x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height) return true;
            return false;
        };
        // The parts leave out a good share of the rectangle, or drawing them would buy nothing,
        // and no two overlap: a see-through pixel drawn twice would show twice as strong.
        double drawn = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const game::title::ArtPart& p = parts[i];
            drawn += p.width * p.height;
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const game::title::ArtPart& q = parts[j];
                const bool apart = p.left + p.width <= q.left || q.left + q.width <= p.left ||
                                   p.top + p.height <= q.top || q.top + q.height <= p.top;
                EXPECT_TRUE(apart) << "parts " << i << " and " << j << " overlap";
            }
        }
        EXPECT_LT(drawn, 0.9 * s.width * s.height);
        ASSERT_FALSE(s.frames.empty());
        for (int f : s.frames) {
            const datapack::TextureEntrySpec& e = set.entries.at(size_t(f));
            const datapack::TexturePageSpec& page = set.pages.at(size_t(e.page));
            const std::vector<uint8_t>& rgba = page.pixels();
            int shown = 0, outside = 0;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    if (rgba.at((size_t(e.y + y) * size_t(page.width) + size_t(e.x + x)) * 4 + 3) == 0) continue;
                    ++shown;
                    if (!inside(x + e.xoffset, y + e.yoffset)) ++outside;
                }
            EXPECT_GT(shown, 0);
            EXPECT_EQ(outside, 0) << "of " << shown << " pixels that show";
        }
    }
}

}  // namespace
