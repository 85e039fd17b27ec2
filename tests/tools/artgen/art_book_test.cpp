// The art book: recipes drawn at a sprite's size, rules chosen by name, errors that name the
// sprite, card faces in their type's palette, packing, and the same pixels every time.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/artgen/art_book.h"

namespace {

using artgen::ArtBook;
using artgen::ArtSprite;
using artgen::Canvas;

const char* const k_book = R"({
  "palettes": {
    "ui": {"light": "#FFFFFF", "base": "#808080", "dark": "#202020", "accent": "#FF0000", "ink": "#FFFFFF"},
    "Resource": {"light": "#E0FFE0", "base": "#30A030", "dark": "#104010", "accent": "#FFFF00", "ink": "#FFFFFF"},
    "Enemy": {"light": "#FFE0E0", "base": "#C02020", "dark": "#400808", "accent": "#FFFF00", "ink": "#FFFFFF"}
  },
  "motif_words": {"tree": ["Forest"], "skull": ["Bone"]},
  "sprites": [
    {"match": "sBox", "layers": [{"op": "rect", "box": [0.25, 0.25, 0.5, 0.5], "colour": "#FF0000"}]},
    {"match": "sWindow", "layers": [{"op": "fill", "colour": "#0000FF"}, {"op": "rect", "box": [0.25, 0.25, 0.5, 0.5], "erase": true}]},
    {"match": "sTwo", "layers": [{"op": "fill", "colour": "#00FF00", "frames": [1]}, {"op": "fill", "colour": "$accent", "frames": [0]}]},
    {"match": "sPip", "layers": [{"op": "pips", "centre": [0.5, 0.5], "r": 0.08, "gap": 0.2, "colour": "#FFFFFF"}]},
    {"match": "sSelect*Outline", "layers": [{"op": "fill", "colour": "#FFFF00"}]},
    {"match": "sSelect*", "layers": [{"op": "fill", "colour": "#00FFFF"}]},
    {"match": "sBad", "layers": [{"op": "fill", "colour": "red"}]},
    {"match": "sRing", "layers": [{"op": "recipe", "of": "sBox"}, {"op": "silhouette", "grow": 2, "colour": "#FFFFFF"}]},
    {"match": "sLoop", "layers": [{"op": "recipe", "of": "sLoop"}]},
    {"match": "sLost", "layers": [{"op": "recipe", "of": "sNothing"}]},
    {"match": "sCard*", "layers": [{"op": "card"}]}
  ]
})";

struct Book {
    ArtBook book;
    Book()
    {
        std::string error;
        EXPECT_TRUE(book.add_recipes(k_book, "book", &error)) << error;
    }
};

ArtSprite sprite(const std::string& name, int w, int h, int frames = 1)
{
    ArtSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.frames = frames;
    return s;
}

std::vector<uint8_t> render(const ArtBook& book, const ArtSprite& s, int frame = 0)
{
    Canvas c(1, 1);
    std::string error;
    EXPECT_TRUE(book.render(s, frame, &c, &error)) << error;
    return c.rgba8();
}

uint32_t pixel(const std::vector<uint8_t>& rgba, int w, int x, int y)
{
    const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(rgba[at]) << 24 | uint32_t(rgba[at + 1]) << 16 | uint32_t(rgba[at + 2]) << 8 | rgba[at + 3];
}

TEST(ArtBook, ShapesLandWhereTheirFractionsOfTheFramePutThem)
{
    Book b;
    // The same recipe at two sizes: a square over the middle half, clear around it.
    for (int size : {16, 40}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> px = render(b.book, sprite("sBox", size, size));
        EXPECT_EQ(pixel(px, size, size / 2, size / 2), 0xFF0000FFu);
        EXPECT_EQ(pixel(px, size, size / 4 + 1, size / 4 + 1), 0xFF0000FFu);
        EXPECT_EQ(pixel(px, size, 1, 1), 0u);
        EXPECT_EQ(pixel(px, size, size - 2, size / 2), 0u);
    }
    // An erased window is clear inside and keeps the fill outside it.
    const std::vector<uint8_t> w = render(b.book, sprite("sWindow", 20, 20));
    EXPECT_EQ(pixel(w, 20, 10, 10) & 0xFF, 0u);
    EXPECT_EQ(pixel(w, 20, 1, 1), 0x0000FFFFu);
}

TEST(ArtBook, AnOutlineDrawsAnotherRecipeAndGrowsItsShapeInOneColour)
{
    Book b;
    // sBox's square covers pixels 5 to 14 of 20; grown by 2 it is whole white from 4 to 15 and
    // half covered at 3 and 16, its antialiased edge.
    const std::vector<uint8_t> px = render(b.book, sprite("sRing", 20, 20));
    EXPECT_EQ(pixel(px, 20, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(px, 20, 4, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(px, 20, 15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(px, 20, 16, 10), 0xFFFFFF80u);
    EXPECT_EQ(pixel(px, 20, 1, 10) & 0xFF, 0u);
    EXPECT_EQ(pixel(px, 20, 10, 18) & 0xFF, 0u);
    // The grown corner is rounded: the diagonal beyond the square's corner stays clear.
    EXPECT_EQ(pixel(px, 20, 3, 3) & 0xFF, 0u);
}

TEST(ArtBook, EachFrameDrawsItsOwnLayersAndPipsCountTheFrame)
{
    Book b;
    const ArtSprite two = sprite("sTwo", 4, 4, 2);
    EXPECT_EQ(pixel(render(b.book, two, 0), 4, 2, 2), 0xFF0000FFu);  // the palette's accent
    EXPECT_EQ(pixel(render(b.book, two, 1), 4, 2, 2), 0x00FF00FFu);
    // Pips: the frame number plus one, in a row across the middle.
    for (int frame : {0, 2}) {
        SCOPED_TRACE(frame);
        const std::vector<uint8_t> px = render(b.book, sprite("sPip", 100, 20, 3), frame);
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < 100; ++x) {
            const bool lit = (pixel(px, 100, x, 10) & 0xFF) > 128;
            if (lit && !inside) ++runs;
            inside = lit;
        }
        EXPECT_EQ(runs, frame + 1);
    }
}

TEST(ArtBook, TheFirstMatchingRuleDrawsAndProblemsNameTheSprite)
{
    Book b;
    EXPECT_EQ(pixel(render(b.book, sprite("sSelectChefOutline", 4, 4)), 4, 1, 1), 0xFFFF00FFu);
    EXPECT_EQ(pixel(render(b.book, sprite("sSelectChef", 4, 4)), 4, 1, 1), 0x00FFFFFFu);

    const struct {
        const char* name;
        const char* message;
    } faults[] = {{"sNothing", "sprite sNothing: no art recipe matches it"},
                  {"sBad", "bad colour \"red\""},
                  {"sCardLoose", "no card shows this sprite"},
                  {"sLoop", "too deep"},
                  {"sLost", "no art recipe matches \"sNothing\""}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        Canvas c(1, 1);
        std::string error;
        EXPECT_FALSE(b.book.render(sprite(f.name, 8, 8), 0, &c, &error));
        EXPECT_NE(error.find(f.message), std::string::npos) << error;
        EXPECT_NE(error.find(f.name), std::string::npos) << error;
    }
    ArtBook broken;
    std::string error;
    EXPECT_FALSE(broken.add_recipes(R"({"palettes": {"x": {"light": "#FFF"}}})", "p.json", &error));
    EXPECT_NE(error.find("p.json: palette x"), std::string::npos) << error;
    EXPECT_FALSE(broken.add_recipes(R"({"motif_words": {"teapot": ["Tea"]}})", "m.json", &error));
    EXPECT_NE(error.find("unknown motif \"teapot\""), std::string::npos) << error;
}

TEST(ArtBook, CardFacesTakeTheirTypesPaletteAndDifferByKey)
{
    Book b;
    ArtSprite forest = sprite("sCardForest", 64, 64);
    forest.card_key = "cForest", forest.card_type = "Resource";
    ArtSprite bone = sprite("sCardBone", 64, 64);
    bone.card_key = "cBone", bone.card_type = "Enemy";
    ArtSprite grove = forest;
    grove.name = "sCardForest2", grove.card_key = "cForest2";
    const std::vector<uint8_t> f = render(b.book, forest), e = render(b.book, bone), g = render(b.book, grove);
    // The top corner is the palette's background: green for a resource, red for an enemy.
    const uint32_t fc = pixel(f, 64, 1, 1), ec = pixel(e, 64, 1, 1);
    EXPECT_GT((fc >> 16) & 0xFF, (fc >> 24) & 0xFF);
    EXPECT_GT((ec >> 24) & 0xFF, (ec >> 16) & 0xFF);
    EXPECT_EQ(fc & 0xFF, 0xFFu);
    // The words of a key choose the motif; another key of the same words still differs.
    EXPECT_EQ(b.book.motif_for("cForest"), "tree");
    EXPECT_EQ(b.book.motif_for("cBone"), "skull");
    EXPECT_NE(f, g);
    // Without a palette for its type a card cannot be drawn.
    ArtSprite odd = forest;
    odd.card_type = "Teapot";
    Canvas c(1, 1);
    std::string error;
    EXPECT_FALSE(b.book.render(odd, 0, &c, &error));
    EXPECT_NE(error.find("no palette for card type \"Teapot\""), std::string::npos) << error;
}

TEST(ArtBook, GeneratedArtIsTheSameEveryTimeAndInAnyCompany)
{
    Book b;
    std::vector<ArtSprite> sprites = {sprite("sBox", 30, 20), sprite("sTwo", 8, 8, 2), sprite("sPip", 50, 10, 3)};
    ArtSprite card = sprite("sCardForest", 40, 40);
    card.card_key = "cForest", card.card_type = "Resource";
    sprites.push_back(card);
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i].index = int(i) * 3;

    artgen::GeneratedArt one, two, alone;
    std::string error;
    ASSERT_TRUE(artgen::generate_art(b.book, sprites, &one, &error)) << error;
    ASSERT_TRUE(artgen::generate_art(b.book, sprites, &two, &error)) << error;
    ASSERT_EQ(one.pages.size(), two.pages.size());
    for (size_t p = 0; p < one.pages.size(); ++p) EXPECT_EQ(one.pages[p].rgba, two.pages[p].rgba) << "page " << p;
    EXPECT_EQ(one.sprite_frames, two.sprite_frames);

    // The card drawn on its own has the same pixels as in the set.
    ASSERT_TRUE(artgen::generate_art(b.book, {card}, &alone, &error)) << error;
    const artgen::ArtEntry& a = alone.entries[size_t(alone.sprite_frames.at(card.index)[0])];
    const artgen::ArtEntry& s = one.entries[size_t(one.sprite_frames.at(9)[0])];
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(alone.pages[size_t(a.page)].rgba, alone.pages[size_t(a.page)].width, a.x + x, a.y + y),
                      pixel(one.pages[size_t(s.page)].rgba, one.pages[size_t(s.page)].width, s.x + x, s.y + y))
                << x << "," << y;
}

TEST(ArtBook, PackedFramesDoNotOverlapAndEqualFramesShareAnEntry)
{
    Book b;
    std::vector<ArtSprite> sprites;
    for (int i = 0; i < 40; ++i) {
        ArtSprite s = sprite(i % 2 ? "sBox" : "sWindow", 600 + i, 400 - i);
        s.index = i;
        sprites.push_back(s);
    }
    sprites.push_back(sprite("sBox", 600, 400));  // a size no sBox of the forty has
    sprites.back().index = 100;
    ArtSprite twin = sprites.back();
    twin.index = 101;
    sprites.push_back(twin);
    artgen::GeneratedArt art;
    std::string error;
    ASSERT_TRUE(artgen::generate_art(b.book, sprites, &art, &error)) << error;
    EXPECT_EQ(art.sprite_frames.at(100), art.sprite_frames.at(101));
    EXPECT_EQ(art.entries.size(), 41u);
    EXPECT_GT(art.pages.size(), 2u);  // fifteen frames of about 600 x 400 fill a page
    for (size_t i = 0; i < art.entries.size(); ++i) {
        const artgen::ArtEntry& e = art.entries[i];
        const artgen::ArtPage& page = art.pages[size_t(e.page)];
        EXPECT_LE(e.x + e.width, page.width);
        EXPECT_LE(e.y + e.height, page.height);
        for (size_t j = 0; j < i; ++j) {
            const artgen::ArtEntry& o = art.entries[j];
            if (o.page != e.page) continue;
            const bool apart = e.x >= o.x + o.width || o.x >= e.x + e.width || e.y >= o.y + o.height || o.y >= e.y + e.height;
            EXPECT_TRUE(apart) << "entries " << i << " and " << j;
        }
    }
    // A frame larger than a page is refused by name.
    artgen::GeneratedArt none;
    EXPECT_FALSE(artgen::generate_art(b.book, {sprite("sBox", 3000, 10)}, &none, &error));
    EXPECT_NE(error.find("sprite sBox"), std::string::npos) << error;
}

// The sprites a card draws one after another share one page of their group's size, apart from
// the rest; every frame keeps its pixels, and clear pixels around them, wherever it lands.
TEST(ArtBook, APageGroupGathersItsSpritesOntoPagesOfItsOwn)
{
    Book b;
    std::string error;
    ASSERT_TRUE(b.book.add_recipes(R"({"page_groups": [
        {"name": "cards", "page_size": 512, "card_faces": true, "sprites": ["sBox", "sSelect*"]}]})",
                                   "groups", &error))
        << error;
    std::vector<ArtSprite> sprites;
    // Tall frames of no group, which sorted by height alone would come first and fill the page.
    for (int i = 0; i < 6; ++i) sprites.push_back(sprite("sWindow", 300 + i, 600 - i));
    sprites.push_back(sprite("sBox", 30, 20));
    sprites.push_back(sprite("sSelectChef", 24, 16));
    for (int i = 0; i < 3; ++i) {
        ArtSprite card = sprite("sCardForest" + std::to_string(i), 40, 40);
        card.card_key = "cForest" + std::to_string(i), card.card_type = "Resource";
        sprites.push_back(card);
    }
    sprites.push_back(sprite("sPip", 50, 10, 3));
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i].index = int(i);
    EXPECT_EQ(b.book.page_group_of(sprites[6]), 0);
    EXPECT_EQ(b.book.page_group_of(sprites[8]), 0);
    EXPECT_EQ(b.book.page_group_of(sprites[0]), -1);

    artgen::GeneratedArt art;
    ASSERT_TRUE(artgen::generate_art(b.book, sprites, &art, &error)) << error;
    const auto page_of = [&](int index) { return art.entries[size_t(art.sprite_frames.at(index)[0])].page; };
    const int group_page = page_of(6);
    for (int i : {7, 8, 9, 10}) EXPECT_EQ(page_of(i), group_page) << "sprite " << i;
    for (int i : {0, 1, 2, 3, 4, 5, 11}) EXPECT_NE(page_of(i), group_page) << "sprite " << i;
    // The group's page is its size wide and keeps only the rows it uses; the others are the
    // usual size.
    EXPECT_EQ(art.pages[size_t(group_page)].width, 512);
    EXPECT_EQ(art.pages[size_t(group_page)].height, 44);  // one row of faces and the gaps above and below
    for (size_t p = 0; p < art.pages.size(); ++p) {
        if (int(p) == group_page) continue;
        EXPECT_EQ(art.pages[p].width, artgen::k_art_page_size) << "page " << p;
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const ArtSprite& s = sprites[i];
        for (int f = 0; f < s.frames; ++f) {
            const artgen::ArtEntry& e = art.entries[size_t(art.sprite_frames.at(s.index)[size_t(f)])];
            const artgen::ArtPage& page = art.pages[size_t(e.page)];
            // Two clear pixels on every side, whatever the frame lies against: a filtered draw
            // reads the same texels beyond its edges on any page.
            ASSERT_GE(e.x, 2);
            ASSERT_GE(e.y, 2);
            ASSERT_LE(e.x + e.width + 2, page.width);
            ASSERT_LE(e.y + e.height + 2, page.height);
            for (int y = -2; y < s.height + 2; ++y)
                for (int x = -2; x < s.width + 2; ++x) {
                    if (x >= 0 && y >= 0 && x < s.width && y < s.height) continue;
                    ASSERT_EQ(pixel(page.rgba, page.width, e.x + x, e.y + y), 0u)
                        << s.name << " frame " << f << " border at " << x << "," << y;
                }
            const std::vector<uint8_t> alone = render(b.book, s, f);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(pixel(page.rgba, page.width, e.x + x, e.y + y), pixel(alone, s.width, x, y))
                        << s.name << " frame " << f << " at " << x << "," << y;
        }
    }

    // A group's frame larger than its pages is refused by name; a page size that is not a power
    // of two is refused when the recipes are read.
    artgen::GeneratedArt none;
    EXPECT_FALSE(artgen::generate_art(b.book, {sprite("sBox", 600, 10)}, &none, &error));
    EXPECT_NE(error.find("sprite sBox"), std::string::npos) << error;
    ArtBook bad;
    EXPECT_FALSE(bad.add_recipes(R"({"page_groups": [{"name": "odd", "page_size": 1000}]})", "odd", &error));
    EXPECT_NE(error.find("power of two"), std::string::npos) << error;
    EXPECT_FALSE(bad.add_recipes(R"({"page_groups": [{"sprites": ["sBox"]}]})", "unnamed", &error));
    EXPECT_NE(error.find("missing \"name\""), std::string::npos) << error;
}

// A picture made elsewhere (a font's glyph atlas) lands, pixel for pixel, on the pages of the
// group whose "fonts" name it, beside the group's sprites; one no group names goes with the
// frames of no group. Neither counts among the sprites' frames.
TEST(ArtBook, AFontsAtlasJoinsThePagesOfTheGroupThatNamesIt)
{
    Book b;
    std::string error;
    ASSERT_TRUE(b.book.add_recipes(R"({"page_groups": [
        {"name": "cards", "page_size": 512, "sprites": ["sBox"], "fonts": ["fSmall*"]}]})",
                                   "groups", &error))
        << error;
    EXPECT_TRUE(b.book.groups_font("fSmallALT"));
    EXPECT_FALSE(b.book.groups_font("fLarge"));
    const auto picture = [](const std::string& name, int w, int h) {
        ArtSprite p;
        p.index = -1;
        p.name = name, p.width = w, p.height = h;
        p.picture.resize(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < p.picture.size(); ++i) p.picture[i] = uint8_t(i * 7 + name.size());
        return p;
    };
    std::vector<ArtSprite> sprites = {sprite("sWindow", 300, 600), sprite("sBox", 30, 20), picture("fSmall", 64, 48),
                                      picture("fLarge", 40, 30)};
    sprites[0].index = 0, sprites[1].index = 1;
    // A picture with a sprite's name is taken by the group's fonts, never by its sprite patterns.
    EXPECT_EQ(b.book.page_group_of(picture("sBox", 2, 2)), -1);

    artgen::GeneratedArt art;
    ASSERT_TRUE(artgen::generate_art(b.book, sprites, &art, &error)) << error;
    EXPECT_EQ(art.sprite_frames.size(), 2u);
    ASSERT_EQ(art.picture_entries.size(), 2u);
    const artgen::ArtEntry& box = art.entries[size_t(art.sprite_frames.at(1)[0])];
    const artgen::ArtEntry& font = art.entries[size_t(art.picture_entries.at("fSmall"))];
    const artgen::ArtEntry& other = art.entries[size_t(art.picture_entries.at("fLarge"))];
    EXPECT_EQ(font.page, box.page);
    EXPECT_EQ(art.pages[size_t(font.page)].width, 512);
    EXPECT_NE(other.page, box.page);
    for (const auto* e : {&font, &other}) {
        const ArtSprite& p = e == &font ? sprites[2] : sprites[3];
        ASSERT_EQ(e->width, p.width);
        ASSERT_EQ(e->height, p.height);
        const artgen::ArtPage& page = art.pages[size_t(e->page)];
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(pixel(page.rgba, page.width, e->x + x, e->y + y), pixel(p.picture, p.width, x, y))
                    << p.name << " at " << x << "," << y;
    }

    // Pixels that do not match the picture's size are refused by name.
    ArtSprite short_of = picture("fSmall", 8, 8);
    short_of.picture.pop_back();
    EXPECT_FALSE(artgen::generate_art(b.book, {short_of}, &art, &error));
    EXPECT_NE(error.find("picture fSmall"), std::string::npos) << error;
}

TEST(ArtBook, CsvFieldsKeepQuotedCommasQuotesAndLineBreaks)
{
    const auto rows = artgen::parse_csv("key,name\ncA,\"one, two\"\r\ncB,\"say \"\"hi\"\"\nthere\"\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "one, two");
    EXPECT_EQ(rows[2][1], "say \"hi\"\nthere");
}

}  // namespace
