// Clips: actors placed where their key frames say (eased between them), shown only in their
// frames, faded, revealed from the left, cards drawn from the card and sprite sources, and
// recipe faults named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/artgen/clip.h"

namespace {

const char* const k_clips = R"({"clips": {
  "move": {"background": ["#000000", "#000000"], "actors": [
    {"rect": "#FF0000", "size": [10, 10], "keys": [[2, 10, 20], [6, 50, 20]]},
    {"rect": "#00FF00", "size": [4, 4], "keys": [[0, 30, 5]], "show": [1, 2]},
    {"rect": "#0000FF", "size": [20, 4], "keys": [[0, 70, 35, 0.5]], "reveal": [[0, 0], [4, 0.5]]}]},
  "card": {"background": ["#202020", "#202020"], "actors": [{"card": "cThing", "size": [40, 56], "keys": [[0, 40, 30]]}]},
  "witch": {"background": ["#202020", "#202020"], "actors": [{"card": "cWitch", "size": [40, 56], "keys": [[0, 40, 30]]}]},
  "nocard": {"background": ["#202020", "#202020"], "actors": [{"card": "cNone", "size": [40, 56], "keys": [[0, 40, 30]]}]},
  "nokeys": {"background": ["#202020", "#202020"], "actors": [{"rect": "#FFFFFF", "size": [4, 4]}]},
  "backwards": {"background": ["#202020", "#202020"], "actors": [{"rect": "#FFFFFF", "size": [4, 4], "keys": [[5, 1, 1], [2, 1, 1]]}]},
  "nobackground": {"actors": []}
}})";

struct Clips {
    artgen::ClipBook book;
    artgen::ClipSources sources;
    Clips()
    {
        std::string error;
        EXPECT_TRUE(book.add_recipes(k_clips, "clips.json", &error)) << error;
        // One card, whose picture is a plain white square of the board's card-art size; the
        // board's card frame, white with the picture's window cut out; and a witch's whole-card
        // picture, plain red and as large as the card.
        sources.card = [](const std::string& key, artgen::ClipCard* out) {
            if (key != "cThing" && key != "cWitch") return false;
            out->sprite = "sThing", out->name = "Thing", out->colour = {0.2f, 0.4f, 0.8f, 1};
            return true;
        };
        sources.sprite = [](const std::string& name, int, artgen::ClipPicture* out) {
            if (name == "sThing") {
                out->width = out->height = 256;
                out->rgba.assign(256 * 256 * 4, 255);
                return true;
            }
            if (name == "sWitchRed") {
                out->width = 300, out->height = 400;
                out->rgba.assign(300 * 400 * 4, 255);
                for (size_t p = 0; p < out->rgba.size(); p += 4) out->rgba[p + 1] = out->rgba[p + 2] = 0;
                return true;
            }
            if (name != "sCardFrame") return false;
            out->width = 300, out->height = 400;
            out->rgba.assign(300 * 400 * 4, 255);
            for (int y = 72; y < 328; ++y)
                for (int x = 22; x < 278; ++x) out->rgba[(size_t(y) * 300 + size_t(x)) * 4 + 3] = 0;
            return true;
        };
    }
};

struct Px {
    int r, g, b;
};
Px at(const std::vector<uint8_t>& rgb, int width, int x, int y)
{
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

TEST(Clip, ActorsFollowTheirKeysFramesAndReveal)
{
    Clips c;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    ASSERT_TRUE(c.book.render("move", 100, 40, 8, c.sources, &frames, &error)) << error;
    ASSERT_EQ(frames.size(), 8u);
    ASSERT_EQ(frames[0].size(), 100u * 40u * 3u);
    // The red square is hidden before its first key, at x 10 on it, half-way (eased, so exactly
    // half-way in the middle) on frame 4, and stays at x 50 after its last key.
    EXPECT_LT(at(frames[1], 100, 10, 20).r, 40);
    EXPECT_GT(at(frames[2], 100, 10, 20).r, 200);
    EXPECT_GT(at(frames[4], 100, 30, 20).r, 200);
    EXPECT_LT(at(frames[4], 100, 10, 20).r, 40);
    EXPECT_GT(at(frames[7], 100, 50, 20).r, 200);
    // The green one shows on frames 1 and 2 only.
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(at(frames[size_t(f)], 100, 30, 5).g > 200, f == 1 || f == 2);
    }
    // The blue bar, at half strength, is drawn from its left end only as far as revealed.
    EXPECT_LT(at(frames[0], 100, 62, 35).b, 40);
    EXPECT_NEAR(at(frames[4], 100, 62, 35).b, 128, 20);
    EXPECT_LT(at(frames[4], 100, 75, 35).b, 40);
}

TEST(Clip, ACardShowsItsColourAndPicture)
{
    Clips c;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    ASSERT_TRUE(c.book.render("card", 80, 60, 1, c.sources, &frames, &error)) << error;
    // The card spans x 20..60 and y 2..58: its colour at its left edge, its white picture in the middle.
    const Px edge = at(frames[0], 80, 22, 40), middle = at(frames[0], 80, 40, 32), outside = at(frames[0], 80, 10, 30);
    EXPECT_NEAR(edge.b, 204, 12);
    EXPECT_NEAR(edge.r, 51, 12);
    EXPECT_GT(middle.r + middle.g + middle.b, 700);
    EXPECT_NEAR(outside.r, 32, 6);
}

// The player's witch whose board card is one picture: the clip's witch card is that picture,
// without the table card's frame over it; any other card keeps its frame.
TEST(Clip, TheWitchCardTakesTheBoardsWholeCardArtWhenGiven)
{
    Clips c;
    std::vector<std::vector<uint8_t>> plain, own;
    std::string error;
    ASSERT_TRUE(c.book.render("witch", 80, 60, 1, c.sources, &plain, &error)) << error;
    ASSERT_TRUE(c.book.render("witch", 80, 60, 1, c.sources, &own, &error, "sWitchRed")) << error;
    const Px framed = at(plain[0], 80, 22, 40), whole = at(own[0], 80, 22, 40), middle = at(own[0], 80, 40, 32);
    EXPECT_NEAR(framed.b, 204, 12) << "the table's witch card is framed in its colour";
    EXPECT_GT(whole.r, 200);
    EXPECT_LT(whole.b, 40) << "the whole-card witch has no frame over her picture";
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 40);
    std::vector<std::vector<uint8_t>> other;
    ASSERT_TRUE(c.book.render("card", 80, 60, 1, c.sources, &other, &error, "sWitchRed")) << error;
    EXPECT_NEAR(at(other[0], 80, 22, 40).b, 204, 12);
}

TEST(Clip, RecipeFaultsAreNamed)
{
    Clips c;
    const struct {
        const char* name;
        const char* message;
    } faults[] = {{"nocard", "clip nocard: actor 0: no card cNone"},
                  {"nokeys", "clip nokeys: actor 0: \"keys\" are missing"},
                  {"backwards", "clip backwards: actor 0: keys go forward in frames"},
                  {"nobackground", "clip nobackground: \"background\" is [top colour, bottom colour]"},
                  {"missing", "clip missing: no recipe"}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        std::vector<std::vector<uint8_t>> frames;
        std::string error;
        EXPECT_FALSE(c.book.render(f.name, 40, 40, 2, c.sources, &frames, &error));
        EXPECT_EQ(error, f.message);
    }
    artgen::ClipBook book;
    std::string error;
    EXPECT_FALSE(book.add_recipes("{\"sounds\": {}}", "x.json", &error));
    EXPECT_NE(error.find("x.json"), std::string::npos);
}

}  // namespace
