// Lettering in art recipes: a line of text set as large as fits its box and centred there, its
// outline round the letters, and the faults named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/artgen/art_book.h"

namespace {

using artgen::ArtBook;
using artgen::ArtSprite;
using artgen::Canvas;

const char* const k_book = R"({
  "palettes": {"ui": {"light": "#FFFFFF", "base": "#808080", "dark": "#202020", "accent": "#FF0000", "ink": "#FFFFFF"}},
  "sprites": [
    {"match": "sSign", "layers": [{"op": "text", "text": "Kilnary", "box": [0.25, 0.2, 0.5, 0.6], "colour": "#FFFFFF"}]},
    {"match": "sRimmed", "layers": [{"op": "text", "text": "Ho", "box": [0.1, 0.1, 0.8, 0.8], "colour": "#FFFFFF", "outline": 3, "outline_colour": "#FF0000"}]},
    {"match": "sMute", "layers": [{"op": "text", "box": [0.1, 0.1, 0.8, 0.8]}]},
    {"match": "sNoFont", "layers": [{"op": "text", "text": "x", "font": "/nowhere/none.ttf"}]}
  ]
})";

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

// The box of the pixels whose colour is exactly `rgb` and whose alpha is over half.
Ink InkOf(const Canvas& c, uint32_t rgb)
{
    const std::vector<uint8_t> px = c.rgba8();
    Ink ink;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const uint8_t* p = &px[(size_t(y) * size_t(c.width()) + size_t(x)) * 4];
            if (p[3] <= 128 || (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) != rgb) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    return ink;
}

bool Render(const ArtBook& book, const std::string& name, int w, int h, Canvas* c, std::string* error)
{
    ArtSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    return book.render(s, 0, c, error);
}

TEST(Lettering, TheTextFillsItsBoxAndStaysInside)
{
    ArtBook book;
    std::string error;
    ASSERT_TRUE(book.add_recipes(k_book, "book", &error)) << error;
    for (const auto& [w, h] : {std::pair{400, 100}, std::pair{200, 200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Canvas c(1, 1);
        ASSERT_TRUE(Render(book, "sSign", w, h, &c, &error)) << error;
        const Ink ink = InkOf(c, 0xFFFFFF);
        ASSERT_GT(ink.count, 0);
        const double x0 = 0.25 * w, y0 = 0.2 * h, x1 = 0.75 * w, y1 = 0.8 * h;
        EXPECT_GE(ink.left, x0 - 1);
        EXPECT_LE(ink.right, x1 + 1);
        EXPECT_GE(ink.top, y0 - 1);
        EXPECT_LE(ink.bottom, y1 + 1);
        // As large as fits: the ink fills the box across or down, and is centred in it.
        const double wide = (ink.right - ink.left + 1) / (x1 - x0), tall = (ink.bottom - ink.top + 1) / (y1 - y0);
        EXPECT_GE(std::max(wide, tall), 0.85) << wide << " " << tall;
        EXPECT_NEAR((ink.left + ink.right) * 0.5, w * 0.5, 2);
        EXPECT_NEAR((ink.top + ink.bottom) * 0.5, (y0 + y1) * 0.5, 2);
    }
}

TEST(Lettering, AnOutlineRingsTheLettersAndFaultsAreNamed)
{
    ArtBook book;
    std::string error;
    ASSERT_TRUE(book.add_recipes(k_book, "book", &error)) << error;
    Canvas c(1, 1);
    ASSERT_TRUE(Render(book, "sRimmed", 120, 80, &c, &error)) << error;
    const Ink letters = InkOf(c, 0xFFFFFF), rim = InkOf(c, 0xFF0000);
    ASSERT_GT(letters.count, 0);
    ASSERT_GT(rim.count, 0);
    // The rim reaches beyond the letters on every side, by about the outline's width.
    EXPECT_LT(rim.left, letters.left);
    EXPECT_GT(rim.right, letters.right);
    EXPECT_LT(rim.top, letters.top);
    EXPECT_GT(rim.bottom, letters.bottom);
    EXPECT_LE(letters.left - rim.left, 4);

    const struct {
        const char* name;
        const char* message;
    } faults[] = {{"sMute", "\"text\" is missing"}, {"sNoFont", "cannot open font"}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        Canvas bad(1, 1);
        std::string why;
        EXPECT_FALSE(Render(book, f.name, 40, 40, &bad, &why));
        EXPECT_NE(why.find(f.message), std::string::npos) << why;
        EXPECT_NE(why.find(f.name), std::string::npos) << why;
    }
}

} // namespace
