// The text library's effects on screen, in the fixture game through the real start-up with the
// game's own text and outline shaders: a half-typed text, waving and jittering glyphs, an
// animated in-line sprite over a second, and an outline-baked font. Each is read back with
// probes and compared with its reference (regenerated with KILNARY_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using knl::Value;
using scenario::Rgba;
using scenario::Scenario;

class FolioEffectsDrawing : public ::testing::Test {
protected:
    static scenario::Options options()
    {
        scenario::Options o = folio_fixture::Options({}, false, true);
        o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
        return o;
    }
    Scenario s{options()};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(Call(s, "folio_font_add", {Value("fTest")}).is_undefined());
    }
    void TearDown() override { folio_fixture::DrawEvent() = nullptr; }
    Value element(const std::string& text, const char* id = "")
    {
        const Value e = Call(s, "folio", {Value(text), Value(id)});
        CallMethod(s, e, "starting_format", {Value("fTest"), Value()});
        return e;
    }
    void set(const Value& target, const char* name, const Value& v)
    {
        Call(s, "variable_struct_set", {target, Value(name), v});
    }
    // Pixels of a rectangle of the last screenshot that match.
    int ink(const scenario::Image& shot, int x0, int y0, int x1, int y1, const std::function<bool(Rgba)>& match)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (match(shot.at(x, y))) ++n;
        return n;
    }
    // The first row from the top with a lit pixel in the columns, -1 for none.
    int top_of_ink(const scenario::Image& shot, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.at(x, y).r > 128) return y;
        return -1;
    }
    void expect_reference(const char* name)
    {
        const scenario::Comparison c =
            s.compare(kilnary_test::SourceDir() + "/tests/golden/scenario/" + name, 2, 0);
        EXPECT_TRUE(c.ok) << c.message;
    }
};

const auto lit = [](Rgba c) { return c.r > 128 && c.g > 128 && c.b > 128; };

TEST_F(FolioEffectsDrawing, AHalfTypedTextShowsItsFirstCharactersOnly)
{
    // Ten characters: the end position is 11, so a head of 5.5 is half way. At speed 0 the
    // head stays where it is put.
    const Value e = element("HHHHHHHHHH");
    CallMethod(s, e, "typewriter_in", {Value(0), Value(0)});
    set(e, "tw_window_array", knl::Array({5.5, 5.5, 5.5, 5.5, 5.5, 5.5, 5.5, 5.5}));
    EXPECT_EQ(CallMethod(s, e, "get_typewriter_state").real(), 0.5);
    const Value plain = element("HHHHHHHHHH", "plain");  // the same text fully shown, for its glyph width
    folio_fixture::DrawEvent() = [&] {
        CallMethod(s, e, "draw", {Value(20), Value(20)});
        CallMethod(s, plain, "draw", {Value(20), Value(60)});
    };
    s.step(2);
    const scenario::Image shot = s.screenshot();
    ASSERT_FALSE(shot.empty()) << s.error();
    const double glyph = CallMethod(s, plain, "get_width").real() / 10;
    const int shown_end = 20 + int(6 * glyph);
    EXPECT_GT(ink(shot, 20, 15, shown_end, 40, lit), 30) << "the first six characters are shown";
    EXPECT_EQ(ink(shot, shown_end + 1, 15, 320, 40, lit), 0) << "the later characters are blank";
    EXPECT_GT(ink(shot, shown_end + 1, 55, 320, 80, lit), 20) << "the plain copy shows them";
    expect_reference("folio_typewriter_half.png");
}

TEST_F(FolioEffectsDrawing, WavingAndJitteringGlyphsLeaveTheirPlainPlaces)
{
    const Value plain = element("IIIIIIII");
    const Value wave = element("[wave]IIIIIIII");
    const Value jitter = element("[jitter]IIIIIIII");
    for (const Value& e : {plain, wave, jitter}) set(e, "animation_time", 37);
    folio_fixture::DrawEvent() = [&] {
        CallMethod(s, plain, "draw", {Value(20), Value(20)});
        CallMethod(s, wave, "draw", {Value(20), Value(80)});
        CallMethod(s, jitter, "draw", {Value(20), Value(140)});
    };
    s.step(1);
    const scenario::Image shot = s.screenshot();
    ASSERT_FALSE(shot.empty()) << s.error();
    const double glyph = CallMethod(s, plain, "get_width").real() / 8;
    int plain_low = 1000, plain_high = -1, wave_low = 1000, wave_high = -1;
    for (int i = 0; i < 8; ++i) {
        const int x0 = 20 + int(i * glyph), x1 = 20 + int((i + 1) * glyph);
        const int p = top_of_ink(shot, x0, x1, 0, 60), w = top_of_ink(shot, x0, x1, 60, 120);
        ASSERT_GE(p, 0);
        ASSERT_GE(w, 0);
        plain_low = std::min(plain_low, p), plain_high = std::max(plain_high, p);
        wave_low = std::min(wave_low, w), wave_high = std::max(wave_high, w);
    }
    EXPECT_EQ(plain_low, plain_high) << "plain glyphs share a top line";
    EXPECT_GE(wave_high - wave_low, 2) << "waving glyphs rise and fall along the line";
    // Jittering glyphs are scaled between 0.8 and 1.2 about their centres: their ink differs.
    const int plain_ink = ink(shot, 0, 0, 320, 60, lit), jitter_ink = ink(shot, 0, 120, 320, 180, lit);
    EXPECT_GT(jitter_ink, 0);
    EXPECT_NE(plain_ink, jitter_ink);
    expect_reference("folio_wave_jitter.png");
}

TEST_F(FolioEffectsDrawing, AnAnimatedInLineSpriteShowsOneFrameAtATime)
{
    // sFour's frames are red, green, blue and yellow 16 x 16 squares; at 0.1 frames a clock
    // unit it shows frame 0 at first and frame 2 a second (60 units) later.
    const Value e = element("[sFour]");
    set(e, "animation_time", 0);
    folio_fixture::DrawEvent() = [&] { CallMethod(s, e, "draw", {Value(40), Value(40)}); };
    const auto colour_at_centre = [&] {
        const scenario::Image shot = s.screenshot();
        return shot.at(48, 40);
    };
    s.step(1);
    EXPECT_EQ(colour_at_centre(), (Rgba{255, 0, 0, 255}));
    s.step(60);
    EXPECT_EQ(colour_at_centre(), (Rgba{0, 0, 255, 255}));
    expect_reference("folio_sprite_frame.png");
}

TEST_F(FolioEffectsDrawing, AnOutlineBakedFontDrawsItsGlyphsRinged)
{
    Call(s, "folio_font_bake_outline", {Value("fTest"), Value("fRinged"), Value(2), Value(16), Value("c_red"),
                                        Value(false)});
    const Value e = Call(s, "folio", {Value("[scale,3]T")});
    CallMethod(s, e, "starting_format", {Value("fRinged"), Value()});
    folio_fixture::DrawEvent() = [&] { CallMethod(s, e, "draw", {Value(40), Value(40)}); };
    s.step(1);
    const scenario::Image shot = s.screenshot();
    ASSERT_FALSE(shot.empty()) << s.error();
    const auto red = [](Rgba c) { return c.r > 160 && c.g < 90 && c.b < 90; };
    EXPECT_GT(ink(shot, 0, 0, 320, 240, red), 40) << "the outline rings the glyph";
    EXPECT_GT(ink(shot, 0, 0, 320, 240, lit), 40) << "the glyph's own ink stays inside";
    expect_reference("folio_outline_bake.png");
}

} // namespace

// Texts drawn one after another each show their own blend colour, whether the one before had the
// same colour, another or none, and a text drawn again shows its colour again.
TEST_F(FolioEffectsDrawing, EachTextDrawnInTurnShowsItsOwnBlendColour)
{
    const Value red_a = element("HHHHHHHH", "red a");
    const Value red_b = element("HHHHHHHH", "red b");
    const Value blue = element("HHHHHHHH", "blue");
    const Value plain = element("HHHHHHHH", "plain");
    CallMethod(s, red_a, "blend", {Value(255), Value(1)});
    CallMethod(s, red_b, "blend", {Value(255), Value(1)});
    CallMethod(s, blue, "blend", {Value(16711680), Value(1)});
    folio_fixture::DrawEvent() = [&] {
        CallMethod(s, red_a, "draw", {Value(20), Value(10)});
        CallMethod(s, red_b, "draw", {Value(20), Value(50)});
        CallMethod(s, blue, "draw", {Value(20), Value(90)});
        CallMethod(s, plain, "draw", {Value(20), Value(130)});
        CallMethod(s, red_a, "draw", {Value(20), Value(170)});
    };
    s.step(2);
    const scenario::Image shot = s.screenshot();
    ASSERT_FALSE(shot.empty()) << s.error();
    const auto red = [](Rgba c) { return c.r > 128 && c.g < 64 && c.b < 64; };
    const auto blueish = [](Rgba c) { return c.b > 128 && c.r < 64 && c.g < 64; };
    struct Row {
        const char* what;
        int top;
        std::function<bool(Rgba)> colour;
    };
    const Row rows[] = {{"the first red text", 10, red},
                        {"a red text after a red one", 50, red},
                        {"a blue text after a red one", 90, blueish},
                        {"a text without a blend after a blue one", 130, lit},
                        {"the first red text again", 170, red}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int all = ink(shot, 20, row.top, 320, row.top + 35, [](Rgba c) { return c.r > 128 || c.g > 128 || c.b > 128; });
        EXPECT_GT(all, 20);
        EXPECT_EQ(ink(shot, 20, row.top, 320, row.top + 35, row.colour), all);
    }
}

// A text drawn alone frame after frame shows each change of its blend and fog as it is made,
// though nothing else is drawn between its draws, and shows its plain look again once both go.
TEST_F(FolioEffectsDrawing, ATextDrawnAloneShowsEachChangeOfItsBlendAndFog)
{
    const Value e = element("HHHHHHHH", "alone");
    folio_fixture::DrawEvent() = [&] { CallMethod(s, e, "draw", {Value(20), Value(10)}); };
    const auto red = [](Rgba c) { return c.r > 128 && c.g < 64 && c.b < 64; };
    const auto blueish = [](Rgba c) { return c.b > 128 && c.r < 64 && c.g < 64; };
    const auto green = [](Rgba c) { return c.g > 128 && c.r < 64 && c.b < 64; };
    struct Step {
        const char* what;
        double blend, fog_alpha;
        std::function<bool(Rgba)> colour;
    };
    const Step steps[] = {{"red", 255, 0, red},
                          {"still red", 255, 0, red},
                          {"blue", 16711680, 0, blueish},
                          {"fogged green", 16711680, 1, green},
                          {"plain again", 16777215, 0, lit}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        CallMethod(s, e, "blend", {Value(step.blend), Value(1)});
        CallMethod(s, e, "fog", {Value(65280), Value(step.fog_alpha)});
        s.step(2);
        const scenario::Image shot = s.screenshot();
        ASSERT_FALSE(shot.empty()) << s.error();
        const int all = ink(shot, 20, 10, 320, 45, [](Rgba c) { return c.r > 128 || c.g > 128 || c.b > 128; });
        EXPECT_GT(all, 20);
        EXPECT_EQ(ink(shot, 20, 10, 320, 45, step.colour), all);
    }
}
