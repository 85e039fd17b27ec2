// The button bar and the heads-up display at the window's edges, in the game as it ships: kilnary's
// own data file started through the real start-up and a save of the long run (day 21) loaded from
// the title with the keys, then the board's frame read back with the texts and sprites it drew.
// Each button's label lies on its face's band, clear of its price; the two panels the bar and the
// display stand on run to the window's edges and are drawn no further, at every window shape.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"
#include "tests/game/screen_walk.h"

namespace {

using scenario_player::Player;
using screen_checks::DrawnSprite;
using screen_checks::DrawnText;
using namespace screen_walk;

// The board of the long run's day 21 at a window size, the frame it shows.
Screen LoadedBoard(int width, int height)
{
    auto game = Start(width, height, scenario_player::CommittedFiles("victory_run/chapter10"));
    EXPECT_TRUE(game->started()) << game->error();
    Player p(*game);
    ContinueTheFirstSlot(p);
    Park(p);
    return Take(p);
}

// The last draw of a sprite of that name (a button's face comes after the pile under it).
const DrawnSprite* LastOf(const Screen& s, const std::string& name)
{
    const DrawnSprite* found = nullptr;
    for (const DrawnSprite& d : s.sprites)
        if (d.name == name && d.on_window) found = &d;
    return found;
}

TEST(BarEdges, EachButtonsLabelLiesOnItsBandClearOfItsPrice)
{
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Screen s = LoadedBoard(width, height);
        if (::testing::Test::HasFatalFailure()) return;
        struct Button {
            const char* label;
            const char* face;
            const char* price;  // or null
        };
        for (const Button& b : {Button{"Sell", "sButtonSell", nullptr}, Button{"Explore", "sButtonExplore", "sPriceStardrop"},
                                Button{"Spells", "sButtonSpells", "sPricePotion"}}) {
            SCOPED_TRACE(b.label);
            const DrawnText* label = nullptr;
            const std::string tail = std::string("[c_white]") + b.label;
            for (const DrawnText& t : s.texts)
                if (t.text.size() >= tail.size() && t.text.compare(t.text.size() - tail.size(), tail.size(), tail) == 0 &&
                    !t.glyphs.empty())
                    label = &t;
            const DrawnSprite* face = LastOf(s, b.face);
            ASSERT_TRUE(label != nullptr && face != nullptr) << "no label or no face drawn";
            const double fw = face->x1 - face->x0, fh = face->y1 - face->y0;
            const double band_left = face->x0 + 0.02 * fw, band_right = face->x0 + 0.98 * fw;
            const double band_top = face->y0 + 0.35 * fh, band_bottom = face->y0 + 0.68 * fh;
            const double middle = (label->top() + label->bottom()) * 0.5;
            EXPECT_GE(label->left(), band_left + 1);
            EXPECT_LE(label->right(), band_right - 1);
            EXPECT_GT(middle, band_top);
            EXPECT_LT(middle, band_bottom);
            if (b.price == nullptr) continue;
            const DrawnSprite* price = LastOf(s, b.price);
            ASSERT_NE(price, nullptr) << "no price drawn";
            // The letters stand about half as tall as the line the text library lays them on.
            const double letters_top = middle - 0.25 * (label->bottom() - label->top());
            EXPECT_LE(price->y1, letters_top) << "the price lies over the label's letters";
        }
    }
}

// At a wide window, a square one and the smallest: the bar's background runs from the window's
// left edge and the display's panel to its right edge, each drawn up to that edge and no further.
TEST(BarEdges, ThePanelsRunToTheWindowsEdgesAndNoFurther)
{
    for (const auto& [width, height] : {std::pair{2560, 1080}, std::pair{1280, 1024}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Screen s = LoadedBoard(width, height);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<const DrawnSprite*> panels;
        for (const DrawnSprite& d : s.sprites)
            if (d.name == "sHUDPanel" && d.on_window) panels.push_back(&d);
        ASSERT_EQ(panels.size(), 2u) << "the bar's background and the display's panel";
        const DrawnSprite& bar = panels[0]->x0 < panels[1]->x0 ? *panels[0] : *panels[1];
        const DrawnSprite& hud = &bar == panels[0] ? *panels[1] : *panels[0];
        for (const DrawnSprite* d : panels) {
            EXPECT_GE(d->x0, -2) << "a panel is drawn past the window's left edge";
            EXPECT_LE(d->x1, width + 2) << "a panel is drawn past the window's right edge";
            EXPECT_LE(d->y1, height + 2) << "a panel is drawn below the window";
        }
        EXPECT_LE(bar.x0, 2) << "the bar's background stops short of the left edge";
        EXPECT_GE(hud.x1, width - 2) << "the display's panel stops short of the right edge";
    }
}

}  // namespace
