// The text library's model, pages, vertex-buffer structs and cache clean-up in the fixture
// game. The layout is a stand-in (fx_generate_model) that makes the pages and writes the quads
// a plan asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"

namespace {

using folio_fixture::Call;
using folio_fixture::CallMethod;
using folio_fixture::Global;
using folio_fixture::Member;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;

constexpr double k_standard = 2, k_msdf = 1;

class FolioModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        texture = Call(s, "sprite_get_texture", {0, 0});
        element = Call(s, "fx_element");
        plan({{{texture, 2, k_standard, Value()}}}, 20);
    }
    // The stand-in layout's plan: per page its structs [texture, quads, shader, msdf range].
    void plan(const std::vector<std::vector<std::vector<Value>>>& pages, double height, Value valign = Value())
    {
        Value all = knl::Array({});
        for (size_t p = 0; p < pages.size(); ++p) {
            Value structs = knl::Array({});
            for (size_t i = 0; i < pages[p].size(); ++i) {
                Value spec = knl::Array({});
                for (size_t k = 0; k < pages[p][i].size(); ++k) spec[int(k)] = pages[p][i][k];
                structs[int(i)] = spec;
            }
            all[int(p)] = structs;
        }
        s.set_global("fx_plan_pages", all);
        s.set_global("fx_plan_height", height);
        s.set_global("fx_plan_valign", valign);
        s.set_global("fx_plan_fail", false);
        s.set_global("fx_generate_calls", 0);
        s.set_global("fx_made_structs", knl::Array({}));
    }
    Value model(const char* name) { return Call(s, "fx_new", {Value("__folio_class_model"), element, Value(name)}); }
    double length(const Value& array) { return Call(s, "array_length", {array}).real(); }
    Value set(const Value& target, const char* name, const Value& v)
    {
        return Call(s, "variable_struct_set", {target, Value(name), v});
    }

    Scenario s{folio_fixture::Options()};
    Value texture, element;
};

TEST_F(FolioModel, VertexBufferStructStartsWithRoomForItsKind)
{
    const struct {
        const char* what;
        std::vector<Value> args;
        double size;
    } cases[] = {{"text", {texture, true}, 26400}, {"sprite", {texture, false}, 264}, {"surface", {texture}, 264}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Value> args{Value("__folio_class_vertex_buffer")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Value vb = Call(s, "fx_new", args);
        const Value buffer = Member(s, vb, "buffer");
        EXPECT_EQ(Call(s, "buffer_get_size", {buffer}).real(), c.size);
        EXPECT_EQ(Member(s, vb, "shader").real(), k_standard);
        EXPECT_TRUE(Member(s, vb, "msdf_range").is_undefined());
        EXPECT_TRUE(Member(s, vb, "vertex_buffer").is_undefined());
        EXPECT_EQ(Member(s, vb, "texel_width").real(), Call(s, "texture_get_texel_width", {texture}).real());
        Call(s, "fx_write_quads", {buffer, 101});
        EXPECT_GE(Call(s, "buffer_get_size", {buffer}).real(), 101 * 264);
    }
}

TEST_F(FolioModel, TenQuadsBuildSixtyVerticesAndRegisterOnce)
{
    const Value vb = Call(s, "fx_new", {Value("__folio_class_vertex_buffer"), texture, true});
    const Value buffer = Member(s, vb, "buffer");
    Call(s, "fx_write_quads", {buffer, 10});
    EXPECT_EQ(Call(s, "buffer_tell", {buffer}).real(), 2640);
    CallMethod(s, vb, "__build_vertex_buffer", {false});
    const Value built = Member(s, vb, "vertex_buffer");
    EXPECT_EQ(Call(s, "vertex_get_number", {built}).real(), 60);
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 1);
    EXPECT_EQ(Call(s, "__folio_array_find_index", {Global(s, "__folio_gc_vbuff_ids"), built}).real(), 0);

    // Clean-up without destroying keeps the bytes; with it they go, once.
    CallMethod(s, vb, "__clean_up", {false});
    EXPECT_TRUE(Call(s, "buffer_exists", {buffer}).truthy());
    for (const char* gone : {"char_start_tell", "word_start_tell", "line_start_array"})
        EXPECT_TRUE(Member(s, vb, gone).is_undefined()) << gone;
    CallMethod(s, vb, "__clean_up", {true});
    EXPECT_FALSE(Call(s, "buffer_exists", {buffer}).truthy());
    EXPECT_TRUE(Member(s, vb, "buffer").is_undefined());
    EXPECT_TRUE(s.call("fx_call_method", {vb, Value("__clean_up"), true}).ok);

    // Flushing unregisters the vertex buffer before deleting it; a second flush does nothing.
    CallMethod(s, vb, "__flush");
    EXPECT_TRUE(Member(s, vb, "vertex_buffer").is_undefined());
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 0);
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 0);
    EXPECT_FALSE(s.call("vertex_get_number", {built}).ok);
    EXPECT_TRUE(s.call("fx_call_method", {vb, Value("__flush")}).ok);
}

TEST_F(FolioModel, FlushingAnUnbuiltStructOnlyFreesItsBytes)
{
    const Value registered = Call(s, "fx_new", {Value("__folio_class_vertex_buffer"), texture, true});
    Call(s, "fx_write_quads", {Member(s, registered, "buffer"), 1});
    CallMethod(s, registered, "__build_vertex_buffer", {true});
    const Value vb = Call(s, "fx_new", {Value("__folio_class_vertex_buffer"), texture, true});
    const Value buffer = Member(s, vb, "buffer");
    CallMethod(s, vb, "__flush");
    EXPECT_FALSE(Call(s, "buffer_exists", {buffer}).truthy());
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 1);
    EXPECT_EQ(Call(s, "vertex_get_number", {Member(s, registered, "vertex_buffer")}).real(), 6);
}

TEST_F(FolioModel, PageFindsOneStructPerTextureAndMakesLines)
{
    const Value page = Call(s, "fx_new", {Value("__folio_class_page")});
    EXPECT_EQ(Member(s, page, "lines").real(), 0);
    EXPECT_EQ(length(Member(s, page, "vertex_buffer_array")), 0);
    const Value a = CallMethod(s, page, "__find_vertex_buffer", {texture, true});
    EXPECT_TRUE(CallMethod(s, page, "__find_vertex_buffer", {texture, false}) == a);
    EXPECT_EQ(length(Member(s, page, "vertex_buffer_array")), 1);
    const Value other = Call(s, "font_get_texture", {0});
    EXPECT_FALSE(CallMethod(s, page, "__find_vertex_buffer", {other}) == a);

    // Structs made for a page break are drawn but not found by texture.
    const Value carried = CallMethod(s, page, "__new_vertex_buffer", {texture, true});
    EXPECT_FALSE(carried == a);
    EXPECT_EQ(length(Member(s, page, "vertex_buffer_array")), 3);
    EXPECT_TRUE(CallMethod(s, page, "__find_vertex_buffer", {texture}) == a);

    const Value line = CallMethod(s, page, "__new_line");
    CallMethod(s, page, "__new_line");
    EXPECT_EQ(Member(s, page, "lines").real(), 2);
    EXPECT_TRUE(Member(s, page, "lines_array").at(0) == line);

    Call(s, "fx_write_quads", {Member(s, a, "buffer"), 3});
    CallMethod(s, page, "__reset_word_start");
    EXPECT_EQ(Member(s, a, "word_start_tell").real(), 792);
    EXPECT_EQ(Member(s, carried, "word_start_tell").real(), 0);

    CallMethod(s, page, "__clean_up", {true});
    EXPECT_TRUE(Member(s, page, "texture_to_buffer_dict").is_undefined());
    EXPECT_EQ(length(Member(s, page, "vertex_buffer_array")), 3);
    EXPECT_TRUE(Member(s, a, "buffer").is_undefined());
}

TEST_F(FolioModel, PageSubmitSwitchesShadersOnlyOnChangeAndFiltersOnlyForDistanceFields)
{
    const Value page = Call(s, "fx_new", {Value("__folio_class_page")});
    const double shaders[] = {k_standard, k_standard, k_msdf, k_standard};
    Value structs = knl::Array({});
    std::vector<Value> recorders;
    for (int i = 0; i < 4; ++i) {
        recorders.push_back(Call(s, "fx_new", {Value("fx_submit_recorder"), shaders[i], 3}));
        structs[i] = recorders.back();
    }
    set(page, "vertex_buffer_array", structs);
    Value with_feather = element;
    set(with_feather, "msdf_feather_thickness", 2);
    Call(s, "gpu_set_tex_filter", {false});
    CallMethod(s, page, "__submit", {with_feather});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Member(s, recorders[i], "shaders").at(0).real(), shaders[i]);
        EXPECT_EQ(Member(s, recorders[i], "filters").at(0).truthy(), shaders[i] == k_msdf);
    }
    EXPECT_FALSE(Call(s, "gpu_get_tex_filter").truthy());
    EXPECT_EQ(Call(s, "shader_current").real(), -1);

    // An empty page only resets the shader.
    Call(s, "shader_set", {k_standard});
    CallMethod(s, Call(s, "fx_new", {Value("__folio_class_page")}), "__submit", {element});
    EXPECT_EQ(Call(s, "shader_current").real(), -1);
}

TEST_F(FolioModel, ConstructionRegistersAndRebuildingFlushesTheLiveModel)
{
    const Value first = model("Hi:key");
    EXPECT_EQ(Global(s, "fx_generate_calls").real(), 1);
    EXPECT_EQ(Member(s, first, "fit_scale").real(), 1);
    EXPECT_EQ(Member(s, first, "pages").real(), 1);
    const Value dict = Global(s, "__folio_mcache_dict");
    const Value weak = Call(s, "ds_map_find_value", {dict, Value("Hi:key")});
    EXPECT_TRUE(Member(s, weak, "ref") == first);
    const Value vb = Member(s, Member(s, first, "pages_array").at(0), "vertex_buffer_array").at(0);
    const Value built = Member(s, vb, "vertex_buffer");
    EXPECT_EQ(Call(s, "vertex_get_number", {built}).real(), 12);

    const size_t lines = s.log().size();
    const Value second = model("Hi:key");
    const auto log = s.log();
    ASSERT_EQ(log.size(), lines + 1);
    EXPECT_EQ(log.back(), "Folio: Warning! Rebuilding model \"Hi:key\"");
    EXPECT_TRUE(Member(s, first, "flushed").truthy());
    EXPECT_EQ(Member(s, first, "pages").real(), 0);
    EXPECT_TRUE(Member(s, vb, "vertex_buffer").is_undefined());
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 1);
    EXPECT_TRUE(Member(s, Call(s, "ds_map_find_value", {dict, Value("Hi:key")}), "ref") == second);
    EXPECT_EQ(Call(s, "ds_list_size", {Global(s, "__folio_mcache_name_list")}).real(), 2);

    // A flushed model is taken over without a word; flushing it again changes nothing.
    CallMethod(s, second, "flush");
    EXPECT_FALSE(Call(s, "ds_map_exists", {dict, Value("Hi:key")}).truthy());
    const Value third = model("Hi:key");
    EXPECT_EQ(s.log().size(), lines + 1);
    CallMethod(s, second, "flush");
    EXPECT_TRUE(Member(s, Call(s, "ds_map_find_value", {dict, Value("Hi:key")}), "ref") == third);
}

TEST_F(FolioModel, ResetFlushesEveryPageAndEventsAppendInOrder)
{
    plan({{{texture, 1, k_standard, Value()}}, {{texture, 1, k_standard, Value()}}, {{texture, 2, k_msdf, 4}}}, 20);
    const Value m = model("three");
    const Value pages = Member(s, m, "pages_array");
    ASSERT_EQ(length(pages), 3);
    std::vector<Value> built;
    for (int p = 0; p < 3; ++p)
        built.push_back(Member(s, Member(s, pages.at(p), "vertex_buffer_array").at(0), "vertex_buffer"));
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 3);
    set(m, "wrapped", true);
    CallMethod(s, m, "reset");
    EXPECT_EQ(Member(s, m, "pages").real(), 0);
    EXPECT_EQ(length(Member(s, m, "pages_array")), 0);
    EXPECT_TRUE(Member(s, m, "valign").is_undefined());
    EXPECT_TRUE(Member(s, m, "wrapped").truthy());
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 0);
    for (const Value& b : built) EXPECT_FALSE(s.call("vertex_get_number", {b}).ok);

    CallMethod(s, m, "__new_event", {4, Value("delay"), knl::Array({100})});
    CallMethod(s, m, "__new_event", {4, Value("pause")});
    EXPECT_EQ(length(Member(s, m, "events_char_array")), 2);
    EXPECT_EQ(Member(s, m, "events_name_array").at(1).text(), "pause");
    EXPECT_TRUE(Member(s, m, "events_data_array").at(1).is_undefined());
    EXPECT_EQ(Member(s, m, "events_data_array").at(0).at(0).real(), 100);
}

TEST_F(FolioModel, DrawPlacesThePageUnderTheElementsTransform)
{
    const struct {
        const char* what;
        double valign_value;  // -1: undefined
        double height, x, y, origin_x, origin_y, xscale, fit;
        double move_x, move_y;
    } cases[] = {
        {"middle, 25.5 high", 1, 25.5, 100, 100, 0, 0, 1, 1, 100, 88},
        {"bottom, 40 high", 2, 40, 100, 100, 0, 0, 1, 1, 100, 60},
        {"top", 0, 40, 100, 100, 0, 0, 1, 1, 100, 100},
        {"no alignment", -1, 40, 100, 100, 0, 0, 1, 1, 100, 100},
        {"origin", 0, 40, 50, 60, 10, 4, 1, 1, 40, 56},
        {"fitted", 0, 40, 50, 60, 10, 4, 1, 0.5, 45, 58},
        {"scaled", 0, 40, 50, 60, 10, 4, 2, 1, 30, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plan({{{texture, 1, k_standard, Value()}}}, c.height, c.valign_value < 0 ? Value() : Value(c.valign_value));
        const Value m = model(c.what);
        set(m, "fit_scale", c.fit);
        const Value recorder = Call(s, "fx_new", {Value("fx_submit_recorder"), k_standard});
        const Value page = Member(s, m, "pages_array").at(0);
        set(page, "vertex_buffer_array", knl::Array({recorder}));
        const Value e = Call(s, "fx_element");
        set(e, "origin_x", c.origin_x);
        set(e, "origin_y", c.origin_y);
        set(e, "xscale", c.xscale);
        const std::string before = Call(s, "string", {Call(s, "matrix_get", {2})}).text();
        CallMethod(s, m, "draw", {c.x, c.y, e});
        const Value matrix = Member(s, recorder, "matrices").at(0);
        EXPECT_NEAR(matrix.at(12).real(), c.move_x, 1e-4);
        EXPECT_NEAR(matrix.at(13).real(), c.move_y, 1e-4);
        EXPECT_NEAR(matrix.at(0).real(), c.xscale * c.fit, 1e-6);
        EXPECT_NEAR(matrix.at(5).real(), c.fit, 1e-6);
        EXPECT_EQ(Call(s, "string", {Call(s, "matrix_get", {2})}).text(), before);
    }
    // A flushed model draws nothing and keeps its time.
    const Value m = model("flushed");
    CallMethod(s, m, "flush");
    const double drawn = Member(s, m, "last_drawn").real();
    s.step(3);
    EXPECT_TRUE(s.call("fx_call_method", {m, Value("draw"), 0, 0, element}).ok);
    EXPECT_EQ(Member(s, m, "last_drawn").real(), drawn);
}

TEST_F(FolioModel, QueriesAnswerForAPageOrTheWholeText)
{
    plan({{{texture, 1, k_standard, Value()}}, {{texture, 1, k_standard, Value()}}}, 30);
    const Value m = model("two pages");
    const Value second = Member(s, m, "pages_array").at(1);
    set(second, "width", 70);
    set(second, "height", 12);
    set(second, "lines", 4);
    set(m, "width", 250);
    set(m, "height", 44);
    const Value whole = CallMethod(s, m, "get_bbox");
    EXPECT_EQ(Member(s, whole, "left").real(), -10);
    EXPECT_EQ(Member(s, whole, "top").real(), 0);
    EXPECT_EQ(Member(s, whole, "right").real(), 90);
    EXPECT_EQ(Member(s, whole, "bottom").real(), 44);
    EXPECT_EQ(Member(s, whole, "width").real(), 250);
    EXPECT_EQ(Member(s, CallMethod(s, m, "get_bbox", {-1}), "width").real(), 250);
    EXPECT_EQ(Member(s, CallMethod(s, m, "get_bbox", {1}), "height").real(), 12);
    const struct {
        const char* method;
        std::vector<Value> args;
        double answer;
    } cases[] = {
        {"get_width", {}, 250},       {"get_width", {-1}, 250},      {"get_width", {1}, 70},
        {"get_height", {}, 44},       {"get_height", {1}, 12},       {"get_page_width", {}, 100},
        {"get_page_width", {-2}, 100}, {"get_page_width", {1}, 70},  {"get_page_height", {1}, 12},
        {"get_line_count", {}, 1},    {"get_line_count", {1}, 4},    {"get_pages", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.args.size()));
        EXPECT_EQ(CallMethod(s, m, c.method, c.args).real(), c.answer);
    }
    EXPECT_TRUE(CallMethod(s, m, "get_page_array") == Member(s, m, "pages_array"));
    EXPECT_FALSE(s.call("fx_call_method", {m, Value("get_width"), 2}).ok);
    const Answer ltrb = s.call("fx_call_method", {m, Value("get_ltrb_array")});
    EXPECT_NE(ltrb.error.find("FOLIO_CREATE_GLYPH_LTRB_ARRAY is not enabled"), std::string::npos) << ltrb.error;
}

TEST_F(FolioModel, FittingNarrowsTheScaleUntilTheTextFits)
{
    plan({{{texture, 1, k_standard, Value()}}}, 100);
    set(element, "wrap_no_pages", true);
    set(element, "wrap_max_height", 50);
    const Value m = model("fit");
    // The first layout, the lower bound, three halvings and the fall-back to the lower bound.
    EXPECT_EQ(Global(s, "fx_generate_calls").real(), 6);
    EXPECT_EQ(Member(s, m, "fit_scale").real(), 0.5);
    EXPECT_EQ(Member(s, m, "height").real(), 50);
    EXPECT_EQ(Member(s, m, "width").real(), 50);
    EXPECT_EQ(Member(s, m, "min_x").real(), -10);
    EXPECT_EQ(Member(s, Member(s, m, "pages_array").at(0), "height").real(), 50);
    // Each attempt freed the one before: one page's vertex buffer is left.
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 1);

    // A maximum height of zero or below is no box: one layout at scale 1.
    for (double max_height : {-1.0, 0.0}) {
        SCOPED_TRACE(max_height);
        plan({{{texture, 1, k_standard, Value()}}}, 100);
        set(element, "wrap_max_height", max_height);
        const Value unfitted = model("no box");
        EXPECT_EQ(Global(s, "fx_generate_calls").real(), 1);
        EXPECT_EQ(Member(s, unfitted, "fit_scale").real(), 1);
        EXPECT_EQ(Member(s, unfitted, "height").real(), 100);
    }
}

TEST_F(FolioModel, AFailedLayoutLeavesNoModelAndNoBuffersBehind)
{
    plan({{{texture, 3, k_standard, Value()}}}, 20);
    s.set_global("fx_plan_fail", true);
    const size_t buffers_before = size_t(length(Global(s, "__folio_gc_vbuff_ids")));
    const Answer a = s.call("fx_new", {Value("__folio_class_model"), element, Value("broken")});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("fx_generate_model: asked to fail"), std::string::npos) << a.error;
    EXPECT_FALSE(Call(s, "ds_map_exists", {Global(s, "__folio_mcache_dict"), Value("broken")}).truthy());
    EXPECT_EQ(size_t(length(Global(s, "__folio_gc_vbuff_ids"))), buffers_before);
    // The byte buffer the layout had written was freed with its page.
    const Value made = Global(s, "fx_made_structs");
    ASSERT_EQ(length(made), 1);
    EXPECT_TRUE(Member(s, made.at(0), "buffer").is_undefined());
}

// Flushing everything frees the buffers of a model the game still holds; the engine hands the
// freed id to the next buffer made. Flushing or drawing the held model afterwards must leave
// that other model's buffer and its clean-up registration alone.
TEST_F(FolioModel, AModelKeptOverFlushEverythingNeverTouchesABufferThatReusedItsId)
{
    const Value kept = model("kept");
    const Value old_struct = Global(s, "fx_made_structs").at(0);
    const Value old_id = Member(s, old_struct, "vertex_buffer");
    ASSERT_EQ(Call(s, "vertex_get_number", {old_id}).real(), 12);

    Call(s, "folio_flush_everything");
    EXPECT_FALSE(s.call("vertex_get_number", {old_id}).ok);
    EXPECT_TRUE(Member(s, old_struct, "vertex_buffer").is_undefined());

    plan({{{texture, 3, k_standard, Value()}}}, 20);
    const Value fresh = model("fresh");
    const Value new_id = Member(s, Global(s, "fx_made_structs").at(0), "vertex_buffer");
    ASSERT_EQ(Call(s, "string", {new_id}).text(), Call(s, "string", {old_id}).text()) << "the id is reused";

    EXPECT_TRUE(s.call("fx_call_method", {kept, Value("draw"), 0, 0, element}).ok);
    CallMethod(s, kept, "flush");
    EXPECT_EQ(Call(s, "vertex_get_number", {new_id}).real(), 18) << "the fresh model keeps its buffer";
    EXPECT_EQ(Call(s, "__folio_array_find_index", {Global(s, "__folio_gc_vbuff_ids"), new_id}).real(), 0);
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 1);
    EXPECT_FALSE(Member(s, fresh, "flushed").truthy());
}

// ---- the cache clean-up ----

class FolioCleanUp : public FolioModel {
protected:
    // Runs the clean-up after a frame has passed, so the frame guard lets it through.
    void run()
    {
        s.step(1);
        Call(s, "__folio_gc_collect");
    }
    Value list(const char* name) { return Global(s, name); }
    double size(const char* name) { return Call(s, "ds_list_size", {list(name)}).real(); }
};

TEST_F(FolioCleanUp, RunsAtMostOncePerFrame)
{
    const Value names = list("__folio_mcache_name_list");
    Call(s, "ds_list_add", {names, Value("gone")});
    s.step(1);
    // Two runs in one frame: the first sweeps, the second returns at once.
    Call(s, "__folio_gc_collect");
    const double checked = Global(s, "__folio_cache_check_time").real();
    Call(s, "ds_list_add", {names, Value("gone too")});
    Call(s, "__folio_gc_collect");
    EXPECT_EQ(size("__folio_mcache_name_list"), 1);
    EXPECT_EQ(Global(s, "__folio_cache_check_time").real(), checked);
    run();
    EXPECT_EQ(size("__folio_mcache_name_list"), 0);
    EXPECT_EQ(Global(s, "__folio_mcache_name_index").real(), 0);
}

TEST_F(FolioCleanUp, AHundredEntriesAreVisitedTenARun)
{
    // Live names: each maps to a reference to a struct that stays alive.
    const Value keeper = Call(s, "fx_element");
    s.set_global("fx_keeper", keeper);
    const Value names = list("__folio_mcache_name_list");
    for (int i = 0; i < 100; ++i) {
        const Value name = Value("m" + std::to_string(i));
        Call(s, "ds_list_add", {names, name});
        Call(s, "ds_map_set", {Global(s, "__folio_mcache_dict"), name, Call(s, "weak_ref_create", {keeper})});
    }
    for (double expected : {90.0, 80.0, 70.0}) {
        run();
        EXPECT_EQ(Global(s, "__folio_mcache_name_index").real(), expected);
    }
    EXPECT_EQ(size("__folio_mcache_name_list"), 100);
    // With every list empty each sweep stops at once at 0.
    EXPECT_EQ(Global(s, "__folio_ecache_name_index").real(), 0);
    EXPECT_EQ(Global(s, "__folio_gc_vbuff_index").real(), 0);
}

TEST_F(FolioCleanUp, ElementsUndrawnForMoreThan120MsLeaveTheList)
{
    const Value elements = list("__folio_ecache_list");
    const double already = size("__folio_ecache_list");
    s.step(10);
    // Ages are measured from the run's own time, so they are set in the frame it runs in.
    s.step(1);
    const double now = Global(s, "current_time").real();
    std::vector<Value> made;
    for (double age : {121.0, 150.0, 120.0}) {
        const Value e = Call(s, "fx_element");
        set(e, "last_drawn", now - age);
        Call(s, "ds_list_add", {elements, e});
        made.push_back(e);
    }
    Call(s, "__folio_gc_collect");
    ASSERT_EQ(size("__folio_ecache_list"), already + 1);
    EXPECT_TRUE(Call(s, "ds_list_find_value", {elements, Value(already)}) == made[2]);
}

TEST_F(FolioCleanUp, DeadNamesAndOrphanedVertexBuffersGo)
{
    // A model that nothing holds dies at a collection; its name and its vertex buffer are then
    // released by the sweeps, while a live model's stay. (`new` keeps the last struct each
    // constructor made, so the live model is made after the orphan.)
    model("orphan");
    const Value built = Global(s, "__folio_gc_vbuff_ids").at(0);
    s.set_global("fx_keeper", model("kept"));
    s.set_global("fx_made_structs", knl::Array({}));
    Call(s, "ds_list_add", {list("__folio_ecache_name_list"), Value("never registered")});
    s.set_global("fx_weak", Call(s, "ds_map_find_value", {Global(s, "__folio_mcache_dict"), Value("orphan")}));
    // The collector works over frames once asked; the clean-up runs after it has.
    Call(s, "gc_collect");
    for (int frame = 0; frame < 30 && Call(s, "weak_ref_alive", {Global(s, "fx_weak")}).truthy(); ++frame) s.step(1);
    ASSERT_FALSE(Call(s, "weak_ref_alive", {Global(s, "fx_weak")}).truthy());
    run();
    EXPECT_EQ(size("__folio_mcache_name_list"), 1);
    EXPECT_FALSE(Call(s, "ds_map_exists", {Global(s, "__folio_mcache_dict"), Value("orphan")}).truthy());
    EXPECT_TRUE(Call(s, "ds_map_exists", {Global(s, "__folio_mcache_dict"), Value("kept")}).truthy());
    // Only the shared default element's name stays: the start-up keeps that element.
    EXPECT_EQ(size("__folio_ecache_name_list"), 1);
    EXPECT_EQ(Call(s, "ds_list_find_value", {list("__folio_ecache_name_list"), Value(0)}).text(),
              Member(s, Global(s, "__folio_default_element"), "cache_name").text());
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 1);
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 1);
    EXPECT_FALSE(Global(s, "__folio_gc_vbuff_ids").at(0) == built);
    EXPECT_FALSE(s.call("vertex_get_number", {built}).ok);
}

TEST_F(FolioCleanUp, RegistrationsAddAndRemoveInPairs)
{
    // The owner is kept alive by a global: a value the test holds is no root of the collector.
    const Value owner = Call(s, "fx_element");
    s.set_global("fx_keeper", owner);
    const Value a = Call(s, "vertex_create_buffer"), b = Call(s, "vertex_create_buffer");
    Call(s, "__folio_gc_add_vbuff", {owner, a});
    Call(s, "__folio_gc_add_vbuff", {owner, b});
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 2);
    Call(s, "__folio_gc_remove_vbuff", {Call(s, "vertex_create_buffer")});
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 2);
    Call(s, "__folio_gc_remove_vbuff", {a});
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_refs")), 1);
    EXPECT_TRUE(Global(s, "__folio_gc_vbuff_ids").at(0) == b);
    // The vertex buffer is the caller's to delete.
    EXPECT_TRUE(s.call("vertex_get_number", {a}).ok);

    // Past the arrays' end after removals, the sweep starts at their end.
    s.set_global("__folio_gc_vbuff_index", 40);
    run();
    EXPECT_EQ(Global(s, "__folio_gc_vbuff_index").real(), 0);
    EXPECT_EQ(length(Global(s, "__folio_gc_vbuff_ids")), 1);
}

// A new owner of a vertex buffer every frame: the clean-up keeps up, so what is left after a
// collection does not grow with the frames (the engine keeps the last struct a constructor
// made, so one model stays).
TEST(FolioSoak, VertexBuffersOfDroppedModelsDoNotPileUp)
{
    Scenario s{folio_fixture::Options()};
    ASSERT_TRUE(s.started()) << s.error();
    folio_fixture::StartSoak(s);
    const int baseline = folio_fixture::LiveVertexBuffers(s);
    for (int n = 0; n < 240; ++n) folio_fixture::SoakFrame(s, n);
    EXPECT_EQ(Global(s, "fx_generate_calls").real(), 240);
    EXPECT_LE(folio_fixture::LiveVertexBuffers(s), baseline + 5);
}

} // namespace
