// The screen checks on screenshots made here: a text's contrast against what lies around its
// glyphs, a shadow under its text, a hidden text, a wrap box overflowed, sprites at the window's
// edges and overlays that stop short of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/screen_checks.h"

namespace {

using screen_checks::DrawnSprite;
using screen_checks::DrawnText;
using screen_checks::Fault;
using screen_checks::Glyph;

scenario::Image Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    scenario::Image im;
    im.width = w, im.height = h;
    im.rgba.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < im.rgba.size(); i += 4) im.rgba[i] = r, im.rgba[i + 1] = g, im.rgba[i + 2] = b, im.rgba[i + 3] = 255;
    return im;
}

void Paint(scenario::Image& im, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = &im.rgba[(size_t(y) * size_t(im.width) + size_t(x)) * 4];
            p[0] = r, p[1] = g, p[2] = b;
        }
}

// A one-line text of `n` glyphs 10 x 14 pixels from (x, y), each glyph's ink painted as a bar.
DrawnText Text(scenario::Image& im, double x, double y, uint32_t colour, int n = 4)
{
    DrawnText t;
    t.text = "label";
    t.via = "folio";
    t.on_window = true;
    for (int i = 0; i < n; ++i) {
        const double gx = x + 12 * i;
        t.glyphs.push_back({gx, y, gx + 10, y + 14, 0xFF000000u | colour});
        Paint(im, int(gx) + 3, int(y) + 2, int(gx) + 7, int(y) + 12, colour & 0xFF, (colour >> 8) & 0xFF,
              (colour >> 16) & 0xFF);
    }
    return t;
}

std::vector<std::string> Checks(const std::vector<Fault>& faults)
{
    std::vector<std::string> out;
    for (const Fault& f : faults) out.push_back(f.check);
    return out;
}

TEST(ScreenChecks, ContrastIsMeasuredAgainstWhatLiesAroundTheGlyphs)
{
    struct Case {
        const char* name;
        uint8_t background;
        uint32_t text;
        bool fault;
    };
    const Case cases[] = {
        {"white on black", 0, 0xFFFFFF, false},
        {"white on near-white", 235, 0xFFFFFF, true},
        {"black on white", 255, 0x000000, false},
        {"mid grey on dark grey (about 3:1)", 60, 0x909090, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario::Image shot = Filled(200, 100, c.background, c.background, c.background);
        const std::vector<DrawnText> texts = {Text(shot, 40, 40, c.text)};
        const std::vector<Fault> faults = screen_checks::CheckScreen("s", shot, texts, {});
        EXPECT_EQ(!faults.empty(), c.fault) << (faults.empty() ? "" : faults[0].text());
        if (!faults.empty()) { EXPECT_EQ(faults[0].check, "contrast"); }
    }
    EXPECT_NEAR(screen_checks::Contrast(0xFFFFFF, 0x000000), 21.0, 1e-9);
    EXPECT_NEAR(screen_checks::Contrast(0x777777, 0x777777), 1.0, 1e-9);
}

TEST(ScreenChecks, AShadowUnderItsTextAndAHiddenTextAreNotMeasured)
{
    scenario::Image shot = Filled(200, 100, 40, 40, 40);
    // The black shadow two pixels off, then the white text over it.
    std::vector<DrawnText> texts = {Text(shot, 42, 42, 0x000000), Text(shot, 40, 40, 0xFFFFFF)};
    EXPECT_TRUE(screen_checks::CheckScreen("shadow", shot, texts, {}).empty());

    // A dim text a panel drew over afterwards: none of its colour shows.
    scenario::Image covered = Filled(200, 100, 40, 40, 40);
    std::vector<DrawnText> under = {Text(covered, 40, 40, 0x505050)};
    Paint(covered, 30, 30, 100, 70, 200, 200, 200);
    EXPECT_TRUE(screen_checks::CheckScreen("hidden", covered, under, {}).empty());
    // The same dim text left in sight is a fault.
    scenario::Image seen = Filled(200, 100, 40, 40, 40);
    EXPECT_EQ(Checks(screen_checks::CheckScreen("seen", seen, {Text(seen, 40, 40, 0x505050)}, {})),
              std::vector<std::string>{"contrast"});

    // A white board text (drawn onto the application surface) under a white answer marker of the
    // GUI leaves one flat white patch: not on screen. The same white text drawn on the GUI over
    // white is a fault: that is white on white.
    for (const bool on_board : {true, false}) {
        SCOPED_TRACE(on_board ? "on the board" : "on the GUI");
        scenario::Image marked = Filled(200, 100, 40, 40, 40);
        DrawnText countdown = Text(marked, 40, 40, 0xFFFFFF);
        countdown.target = on_board ? 3 : -1;
        Paint(marked, 30, 30, 100, 70, 255, 255, 255);
        EXPECT_EQ(Checks(screen_checks::CheckScreen("marker", marked, {countdown}, {})),
                  on_board ? std::vector<std::string>{} : std::vector<std::string>{"contrast"});
    }
}

TEST(ScreenChecks, TextsLeavingTheirBoxOrTheWindow)
{
    scenario::Image shot = Filled(200, 100, 0, 0, 0);
    DrawnText wide = Text(shot, 20, 20, 0xFFFFFF);
    wide.wrap_width = 30, wide.page_width = 46;
    DrawnText low = Text(shot, 20, 60, 0xFFFFFF);
    low.wrap_height = 10, low.page_height = 14;
    DrawnText past = Text(shot, 170, 80, 0xFFFFFF);  // reaches x 216 in a 200-pixel window
    past.target = -1;
    const std::vector<Fault> faults = screen_checks::CheckScreen("s", shot, {wide, low, past}, {});
    EXPECT_EQ(Checks(faults), (std::vector<std::string>{"box", "box", "window"}));
}

TEST(ScreenChecks, SpritesAtTheWindowsEdges)
{
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        const char* check;  // "" for none
    };
    const Case cases[] = {
        {"inside", 10, 10, 50, 50, ""},
        {"a button cut off by the bottom", 10, 85, 50, 115, "window"},
        {"a panel bleeding past the left edge", -60, 10, 100, 40, ""},
        {"a panel slid away to the left", -100, 10, 0, 40, ""},
        {"an ornament hung off the bottom-right corner", 200, 99, 260, 150, "window"},
        {"a backdrop laid over the top-left part", 0, 0, 140, 70, "overlay"},
        {"a backdrop over the whole window", -5, -5, 205, 105, ""},
    };
    const scenario::Image shot = Filled(200, 100, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSprite d;
        d.name = "sThing";
        d.on_window = true;
        d.x0 = c.x0, d.y0 = c.y0, d.x1 = c.x1, d.y1 = c.y1;
        const std::vector<std::string> found = Checks(screen_checks::CheckScreen("s", shot, {}, {d}));
        EXPECT_EQ(found, *c.check ? std::vector<std::string>{c.check} : std::vector<std::string>{});
    }
}

TEST(ScreenChecks, AnOverlayThatStopsShortOfTheWindowsEdges)
{
    const scenario::Image before = Filled(200, 100, 50, 40, 40);
    scenario::Image whole = before, part = before, framed = before;
    Paint(whole, 0, 0, 200, 100, 20, 20, 30);
    Paint(part, 0, 0, 134, 67, 20, 20, 30);
    // The same short overlay with a frame drawn down the window's right edge: the strip left
    // uncovered lies just inside the frame.
    Paint(framed, 0, 0, 134, 67, 20, 20, 30);
    Paint(framed, 196, 0, 200, 100, 200, 180, 150);
    EXPECT_TRUE(screen_checks::CheckOverlay("whole", before, whole).empty());
    const std::vector<Fault> faults = screen_checks::CheckOverlay("part", before, part);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].what.find("columns 134..199 and in rows 67..99"), std::string::npos) << faults[0].what;
    const std::vector<Fault> inside = screen_checks::CheckOverlay("framed", before, framed);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NE(inside[0].what.find("columns 134..195"), std::string::npos) << inside[0].what;
}

}  // namespace
