// Text elements in the fixture game, through the real start-up: folio() and its cache, the
// setters, the model cache name and model sharing, flushing, and drawing with the game's
// standard text shader (the clock, and pixels of laid-out paragraphs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_layout_support.h"
#include "tests/support/source_tree.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Scenario;
using namespace folio_layout_support;

class FolioElement : public ::testing::Test {
protected:
    Scenario s{folio_fixture::Options({}, false, true)};
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        MakeFonts(s);
    }
    Value folio(std::vector<Value> args) { return Call(s, "folio", args); }
    Value get(const Value& e, const char* name) { return Member(s, e, name); }
    bool same(const Value& a, const Value& b) { return a.object() != nullptr && a.object() == b.object(); }
};

TEST_F(FolioElement, FolioHandsOutOneElementPerTextAndId)
{
    EXPECT_TRUE(same(folio({Value("Hello")}), folio({Value("Hello"), Value("default")})));
    EXPECT_TRUE(same(folio({Value(5)}), folio({Value("5")})));
    EXPECT_FALSE(same(folio({Value("Hello"), Value("a")}), folio({Value("Hello"), Value("b")})));
    const Value a = folio({}), b = folio({});
    EXPECT_FALSE(same(a, b));
    for (const Value& e : {a, b}) {
        EXPECT_EQ(get(e, "text").text(), "");
        EXPECT_EQ(get(e, "unique_id").text().rfind("anonymous ", 0), 0u);
    }
    // Settings chained onto an element stay with it.
    CallMethod(s, folio({Value("Kept")}), "wrap", {Value(200)});
    EXPECT_EQ(get(folio({Value("Kept")}), "wrap_max_width").real(), 200);

    const Value before = folio({Value("Hello")});
    Call(s, "folio_flush_everything");
    EXPECT_TRUE(get(before, "flushed").truthy());
    const Value after = folio({Value("Hello")});
    EXPECT_FALSE(same(before, after));
    EXPECT_FALSE(get(after, "flushed").truthy());
    EXPECT_EQ(Call(s, "ds_list_size", {Global(s, "__folio_ecache_list")}).real(), 1) << "only the new element";
}

TEST_F(FolioElement, AFreshElementHasTheLibrarysDefaults)
{
    const Value e = folio({Value("Fresh")});
    EXPECT_EQ(get(e, "cache_name").text(), "Fresh:default");
    EXPECT_EQ(get(e, "starting_halign").real(), 0);
    EXPECT_EQ(get(e, "wrap_max_width").real(), -1);
    EXPECT_EQ(get(e, "__page").real(), 0);
    EXPECT_FALSE(get(e, "flushed").truthy());
    EXPECT_TRUE(get(e, "model_cache_name_dirty").truthy());
    EXPECT_TRUE(get(e, "model").is_undefined());
    EXPECT_EQ(get(e, "tw_anim_ease_method").kind(), Value(int64_t(1)).kind());
    EXPECT_EQ(get(e, "tw_anim_ease_method").real(), 1);
    // The default template's effect settings, in their slots.
    const double slots[20] = {4, 50, 0.2, 2, 0.4, 0.5, 0.01, 40, 0.15, 0.4, 0.1, 1, 0.5, 0.2, 0.3, 180, 255, 0.8, 1.2, 0.4};
    const Value array = get(e, "animation_array");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(array.at(i).real(), slots[i]) << i;
    // The methods are shared, made once.
    EXPECT_TRUE(Call(s, "variable_struct_get", {e, Value("draw")}) ==
                Call(s, "variable_struct_get", {folio({Value("Other")}), Value("draw")}));
    // The start-up's shared default element.
    const Value shared = Global(s, "__folio_default_element");
    EXPECT_EQ(get(shared, "text").text(), "");
    EXPECT_EQ(get(shared, "unique_id").text().rfind("anonymous ", 0), 0u);
}

TEST_F(FolioElement, SettersMarkTheLayoutDirtyOnlyOnARealChange)
{
    const Value e = folio({Value("Dirty")});
    const auto clean = [&] { Call(s, "variable_struct_set", {e, Value("model_cache_name_dirty"), Value(false)}); };
    const auto dirty = [&] { return get(e, "model_cache_name_dirty").truthy(); };
    const struct {
        const char* method;
        std::vector<Value> args;
        bool marks;
    } steps[] = {
        {"wrap", {Value(200)}, true},
        {"wrap", {Value(200)}, false},
        {"wrap", {Value(200), Value(-1), Value(false)}, false},
        {"fit_to_box", {Value(200), Value(-1)}, true},
        {"wrap", {Value(200)}, true},
        {"blend", {Value("c_red"), Value(0.5)}, false},
        {"align", {Value("pin_center"), Value(1)}, true},
        {"line_height", {Value(10.001), Value(-1)}, true},
        {"line_height", {Value(10.001), Value(-1)}, false},
        {"starting_format", {Value(), Value()}, false},
        {"starting_format", {Value("fNowhere"), Value(-5)}, true},
        {"bezier", {}, false},
        {"bezier", {Value(0), Value(0), Value(10), Value(0), Value(20), Value(0), Value(30), Value(0)}, true},
        {"ignore_command_tags", {Value(false)}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        clean();
        const Value back = CallMethod(s, e, step.method, step.args);
        EXPECT_TRUE(same(back, e)) << "setters return the element";
        EXPECT_EQ(dirty(), step.marks);
    }
    EXPECT_EQ(get(e, "starting_halign").real(), 4);
    EXPECT_EQ(get(e, "blend_colour").real(), 255);
    EXPECT_EQ(get(e, "starting_font").text(), "fNowhere");
    EXPECT_EQ(get(e, "starting_colour").real(), 16777215);
    EXPECT_EQ(Call(s, "string", {get(e, "bezier_array")}).text(), "[ 10,0,20,0,30,0 ]");

    const struct {
        const char* method;
        std::vector<Value> args;
        const char* message;
    } errors[] = {
        {"starting_format", {Value(3), Value()}, "Fonts should be specified using their name as a string"},
        {"blend", {Value("c_nothing"), Value(1)}, "Colour name \"c_nothing\" not recognised"},
        {"bezier", {Value(1), Value(2), Value(3)}, "Wrong number of arguments (3) provided\nExpecting 0 or 8"},
    };
    for (const auto& err : errors) {
        SCOPED_TRACE(err.method);
        std::vector<Value> all{e, Value(err.method)};
        all.insert(all.end(), err.args.begin(), err.args.end());
        const scenario::Answer a = s.call("fx_call_method", all);
        EXPECT_FALSE(a.ok);
        EXPECT_NE(a.error.find(err.message), std::string::npos) << a.error;
    }
}

TEST_F(FolioElement, TheModelCacheNameSharesModelsBetweenEqualLayouts)
{
    const Value hi = folio({Value("Hi")});
    CallMethod(s, hi, "starting_format", {Value("fSmall"), Value()});
    EXPECT_TRUE(same(CallMethod(s, hi, "__get_model", {Value(false)}), Global(s, "__folio_null_model")));
    EXPECT_EQ(get(hi, "model_cache_name").text(), "Hi:fSmall:16777215:0:0:-1:-1:-1:-1:0:0:[ 0,0,0,0,0,0 ]:0");

    const Value a = Element(s, "Shared", "fA"), b = Element(s, "Shared", "fA");
    CallMethod(s, b, "blend", {Value(255), Value(0.5)});
    const Value model = CallMethod(s, a, "__get_model", {Value(true)});
    EXPECT_FALSE(same(model, Global(s, "__folio_null_model")));
    EXPECT_TRUE(same(CallMethod(s, b, "__get_model", {Value(true)}), model));

    CallMethod(s, a, "line_height", {Value(10.001), Value(-1)});
    CallMethod(s, b, "line_height", {Value(10.004), Value(-1)});
    const Value tall = CallMethod(s, a, "__get_model", {Value(true)});
    EXPECT_FALSE(same(tall, model));
    EXPECT_TRUE(same(CallMethod(s, b, "__get_model", {Value(true)}), tall));
    EXPECT_EQ(get(a, "model_cache_name").text(), get(b, "model_cache_name").text());

    // A flushed model is never handed out again; flushing an element gives it the null model.
    CallMethod(s, tall, "flush");
    EXPECT_FALSE(same(CallMethod(s, a, "__get_model", {Value(true)}), tall));
    CallMethod(s, a, "flush");
    CallMethod(s, a, "flush");
    EXPECT_TRUE(get(a, "flushed").truthy());
    EXPECT_TRUE(same(CallMethod(s, a, "__get_model", {Value(true)}), Global(s, "__folio_null_model")));
    EXPECT_FALSE(same(Element(s, "Shared", "fA"), a));
}

// An element keeps the model it found and hands it out again without a look-up, but only while
// the cache still holds that model: emptying the cache wholesale leaves the model unflushed, and
// an element the flush did not reach (the clean-up had let go of it) must build a new one.
TEST_F(FolioElement, AKeptModelIsNotHandedOutOnceTheCacheIsEmptied)
{
    const Value a = Element(s, "Kept", "fA");
    const Value model = CallMethod(s, a, "__get_model", {Value(true)});
    ASSERT_FALSE(same(model, Global(s, "__folio_null_model")));
    EXPECT_TRUE(same(CallMethod(s, a, "__get_model", {Value(false)}), model));

    const Value list = Global(s, "__folio_ecache_list");
    Call(s, "ds_list_delete", {list, Call(s, "ds_list_find_index", {list, a})});
    Call(s, "folio_flush_everything");
    ASSERT_FALSE(get(a, "flushed").truthy());
    ASSERT_FALSE(get(model, "flushed").truthy()) << "the wholesale flush leaves models as they are";

    EXPECT_TRUE(same(CallMethod(s, a, "__get_model", {Value(false)}), Global(s, "__folio_null_model")))
        << "nothing is cached under the name any more";
    const Value fresh = CallMethod(s, a, "__get_model", {Value(true)});
    EXPECT_FALSE(same(fresh, model));
    EXPECT_FALSE(same(fresh, Global(s, "__folio_null_model")));
    const Value entry = Call(s, "ds_map_find_value", {Global(s, "__folio_mcache_dict"), get(a, "model_cache_name")});
    EXPECT_TRUE(same(get(entry, "ref"), fresh));
    EXPECT_TRUE(same(CallMethod(s, a, "__get_model", {Value(true)}), fresh));
}

TEST_F(FolioElement, TheClockMovesOnceAFrameHoweverOftenTheElementDraws)
{
    const Value e = Element(s, "Tick", "fA");
    std::vector<double> times;
    int draws = 2;
    folio_fixture::DrawEvent() = [&] {
        for (int i = 0; i < draws; ++i) Call(s, "fx_call_method", {e, Value("draw"), Value(10), Value(10)});
        times.push_back(get(e, "animation_time").real());
    };
    s.step(3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 16666.67 / 16666, 1e-3);
    EXPECT_NEAR(times[2] - times[1], 16666.67 / 16666, 1e-3);

    // 16 ms after the last draw the clock moves; 10 ms after, it does not.
    draws = 1;
    for (const auto& [gap, moves] : {std::pair{16.0, true}, std::pair{10.0, false}}) {
        SCOPED_TRACE(gap);
        folio_fixture::DrawEvent() = [&, gap = gap] {
            Call(s, "variable_struct_set", {e, Value("last_drawn"), Value(Global(s, "current_time").real() - gap)});
            const double before = get(e, "animation_time").real();
            Call(s, "fx_call_method", {e, Value("draw"), Value(10), Value(10)});
            times.push_back(get(e, "animation_time").real() - before);
        };
        s.step(1);
        EXPECT_EQ(times.back() != 0, moves);
    }
    folio_fixture::DrawEvent() = nullptr;
}

// Left, centred, right and wrapped paragraphs in three colours, in the fixture's baked font.
TEST(FolioDrawing, ParagraphsDrawAlignedWrappedAndColoured)
{
    scenario::Options o = folio_fixture::Options({}, false, true);
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    Scenario s{o};
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(Call(s, "folio_font_add", {Value("fTest")}).is_undefined());
    const struct {
        const char* text;
        double x, y, halign, colour, wrap;
    } paragraphs[] = {
        {"Left aligned", 10, 10, 0, 16777215, -1},
        {"[fa_center]Centred", 160, 40, 0, 255, -1},
        {"Right aligned", 310, 70, 2, 65280, -1},
        {"A paragraph that wraps at a width of one hundred pixels", 10, 110, 0, 16711680, 100},
    };
    folio_fixture::DrawEvent() = [&] {
        for (const auto& p : paragraphs) {
            const Value e = Call(s, "folio", {Value(p.text)});
            CallMethod(s, e, "starting_format", {Value(), Value(p.colour)});
            CallMethod(s, e, "align", {Value(p.halign), Value(0)});
            CallMethod(s, e, "wrap", {Value(p.wrap)});
            CallMethod(s, e, "draw", {Value(p.x), Value(p.y)});
        }
    };
    s.step(2);
    const scenario::Image shot = s.screenshot();
    ASSERT_FALSE(shot.empty()) << s.error();
    // Ink per colour: each paragraph's pixels lie where its alignment puts them.
    const auto ink = [&](int x0, int y0, int x1, int y1, auto match) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (match(shot.at(x, y))) ++n;
        return n;
    };
    const auto white = [](scenario::Rgba c) { return c.r > 128 && c.g > 128 && c.b > 128; };
    const auto red = [](scenario::Rgba c) { return c.r > 128 && c.g < 64 && c.b < 64; };
    const auto green = [](scenario::Rgba c) { return c.g > 128 && c.r < 64 && c.b < 64; };
    const auto blue = [](scenario::Rgba c) { return c.b > 128 && c.r < 64 && c.g < 64; };
    EXPECT_GT(ink(10, 10, 120, 30, white), 20);
    EXPECT_EQ(ink(0, 0, 10, 240, white), 0) << "left text starts at its x";
    EXPECT_GT(ink(110, 40, 160, 60, red), 10) << "centred text reaches left of its x";
    EXPECT_GT(ink(160, 40, 210, 60, red), 10) << "and right of it";
    EXPECT_GT(ink(200, 70, 310, 90, green), 20);
    EXPECT_EQ(ink(311, 60, 320, 100, green), 0) << "right text ends at its x";
    EXPECT_GT(ink(10, 110, 110, 180, blue), 40);
    EXPECT_EQ(ink(111, 100, 320, 240, blue), 0) << "no ink past the wrap width";
    EXPECT_GT(ink(10, 130, 110, 240, blue), 20) << "the paragraph wraps onto further lines";

    const scenario::Comparison c =
        s.compare(kilnary_test::SourceDir() + "/tests/golden/scenario/folio_paragraphs.png", 2, 0);
    EXPECT_TRUE(c.ok) << c.message;
    folio_fixture::DrawEvent() = nullptr;
}

} // namespace
