// The game's number scripts run by name in the fixture game: twerp's curves and its kind,
// position and loop handling; hex_to_dec and hex_to_color; approach; wave on the game clock; the
// picking maths and the array builders; the beat-sync records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "knl_assets.h"
#include "tests/game/utilities_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;

// The runtime's value of a call that must not fail.
Value call(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value camera_object() { return Value(knl_asset::object::oCamera); }

// The elements of an array value as numbers (NaN for undefined); empty for no array.
std::vector<double> reals(const Value& array)
{
    std::vector<double> out;
    if (!array.is_array()) return out;
    for (int32_t i = 0; i < array.raw().arr->m_length; ++i) {
        const Value v = array.at(i);
        out.push_back(v.is_undefined() ? NAN : v.real());
    }
    return out;
}

class UtilityScripts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Scenario s{utilities_fixture::Options({.familiar_tracker = false})};
};

TEST_F(UtilityScripts, InitialisersBindEveryScriptToItsGlobal)
{
    for (const std::string& name : utilities_fixture::GameScripts()) {
        SCOPED_TRACE(name);
        const Answer global = s.global(name);
        ASSERT_TRUE(global.ok) << global.error;
        EXPECT_TRUE(call(s, "is_method", {global.value}).truthy());
    }
    // The method runs the script: the global twerp is twerp.
    const Answer a = s.call("method_call", {s.global("twerp").value, knl::Array({3, 0, 1, 0.6})});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_NEAR(a.value.real(), 1.08, 1e-12);
    // draw_arc's initialiser made its format and buffer.
    EXPECT_TRUE(call(s, "vertex_get_number", {s.global("arcBuffer").value}).is_number());
    EXPECT_TRUE(s.global("arcBufferFormat").value.is_ref() || s.global("arcBufferFormat").value.is_number());
}

TEST_F(UtilityScripts, TwerpCurvesAtTheirKnownPoints)
{
    struct Case {
        std::vector<Value> args;  // kind, start, end, position [, loop, option, option]
        double expected;
    };
    const Case cases[] = {
        // Back out overshoots to 1.08 at 0.6 and settles at the end.
        {{3, 0, 1, 0.6}, 1.08},
        {{3, 0, 1, 1}, 1},
        {{3, 0, 1, 0}, 0},
        {{3, 10, 20, 0.6, Value()}, 20.8},
        // Bounce out and bounce in mirror each other.
        {{5, 0, 1, 0.5}, 0.765625},
        {{6, 0, 1, 0.5}, 0.234375},
        {{5, 0, 1, 0.2}, 7.5625 * 0.04},
        {{5, 0, 1, 0.8}, 7.5625 * (0.8 - 0.8181818181818182) * (0.8 - 0.8181818181818182) + 0.9375},
        {{5, 0, 1, 0.95}, 7.5625 * (0.95 - 0.9545454545454546) * (0.95 - 0.9545454545454546) + 0.984375},
        // Exponential curves never quite reach their ends.
        {{18, 0, 1, 0}, 1.0 / 1024},
        {{17, 0, 1, 1}, 0.9990234375},
        {{16, 0, 1, 0}, 0.5 / 1024},
        {{16, 0, 1, 1}, 0.5 + 0.5 * 0.9990234375},
        // Kind numbers are clamped, then matched with the comparison tolerance.
        {{-3, 0, 10, 0.25}, 2.5},
        {{3.000001, 0, 1, 0.6}, 1.08},
        // Positions clamp; with the loop flag only the fraction counts.
        {{0, 0, 10, 1.5}, 10},
        {{0, 0, 10, -2}, 0},
        {{0, 0, 10, 1.25, true}, 2.5},
        {{0, 0, 10, 2.0, true}, 0},
        {{0, 0, 10, -0.25, true}, 0},
        // In-out kinds give the midpoint at 0.5.
        {{1, 0, 10, 0.5}, 5},
        {{4, 0, 10, 0.5}, 5},
        {{7, 0, 10, 0.5}, 5},
        {{10, 0, 10, 0.5}, 5},
        {{13, 0, 10, 0.5}, 5},
        {{19, 0, 10, 0.5}, 5},
        {{22, 0, 10, 0.5}, 5},
        {{25, 0, 10, 0.5}, 5},
        {{28, 0, 10, 0.5}, 5},
        // The polynomial and circular curves.
        {{12, 0, 1, 0.5}, 0.125},
        {{11, 0, 1, 0.5}, 0.875},
        {{21, 0, 1, 0.5}, 0.25},
        {{20, 0, 1, 0.5}, 0.75},
        {{24, 0, 1, 0.5}, 0.0625},
        {{23, 0, 1, 0.5}, 0.9375},
        {{27, 0, 1, 0.5}, 0.03125},
        {{26, 0, 1, 0.5}, 0.96875},
        {{9, 0, 1, 0.6}, 0.2},
        {{8, 0, 1, 0.4}, 0.8},
        {{10, 0, 1, 0.25}, 0.0625},
        // The sine kinds use the quarter turn 1.57079632679 as written.
        {{29, 0, 1, 1}, std::sin(1.57079632679)},
        {{30, 0, 1, 1}, 1 - std::cos(1.57079632679)},
        // Back in with no overshoot is the cubic curve; back in-out passes its overshoot on.
        {{2, 0, 1, 0.5, false, 0}, 0.125},
        {{1, 0, 10, 0.25, false, 0}, 0.625},
        // Elastic: ends exact, start returned when there is no change.
        {{14, 0, 1, 1}, 1},
        {{15, 0, 1, 0}, 0},
        {{14, 3, 3, 0.4}, 3},
        {{14, 0, 1, 0.5}, std::pow(2.0, -5) * std::sin((0.5 * 5 - 1.5 / 6.283185307179586 * (3.141592653589793 / 2)) *
                                                        6.283185307179586 / 1.5) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.args[0].real() << " at " << c.args[3].real());
        const Value v = call(s, "twerp", c.args);
        ASSERT_TRUE(v.is_number());
        EXPECT_NEAR(v.real(), c.expected, 1e-12);
    }
}

TEST_F(UtilityScripts, TwerpKindsThatNameNoCurveGiveUndefined)
{
    for (const Value& kind : {Value(31), Value(99), Value(2.5), Value(30.5)}) {
        SCOPED_TRACE(kind.real());
        EXPECT_TRUE(call(s, "twerp", {kind, 0, 1, 0.5}).is_undefined());
    }
    // A string is no number: the runtime's error, not a silent curve.
    EXPECT_FALSE(s.call("twerp", {Value(0), Value("a"), Value(1), Value(0.5)}).ok);
}

TEST_F(UtilityScripts, HexTextBecomesNumbersAndColours)
{
    struct Case {
        const char* name;
        const char* text;
        int64_t expected;
    };
    const Case cases[] = {
        {"hex_to_color", "#9B5FFF", 16736155}, {"hex_to_color", "9B5FFF", 16736155},
        {"hex_to_color", "#FFFFFF", 16777215}, {"hex_to_color", "#000000", 0},
        {"hex_to_color", "FF", 16711680},      {"hex_to_color", "#9b5fff", 16777215},
        {"hex_to_color", "", 0},               {"hex_to_dec", "1A", 26},
        {"hex_to_dec", "ABC", 2748},           {"hex_to_dec", "#", -1},
        {"hex_to_dec", "G1", -15},             {"hex_to_dec", "#9B5FFF", -6594561},
        {"hex_to_dec", "10000000000000001", 1},
        // Text beyond ASCII: a character that is no digit, however many bytes it takes.
        {"hex_to_dec", "A\xC3\xA9", -1},       {"hex_to_dec", "\xC3\xA9" "1", -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(\"" + c.text + "\")");
        const Value v = call(s, c.name, {Value(c.text)});
        EXPECT_EQ(v.kind(), RValueKind::Int64);
        EXPECT_EQ(RValue_ToInt64(&v.raw()), c.expected);
    }
    // Nothing read: the number 0, not an int64.
    const Value empty = call(s, "hex_to_dec", {Value("")});
    EXPECT_EQ(empty.kind(), RValueKind::Number);
    EXPECT_EQ(empty.real(), 0);
}

TEST_F(UtilityScripts, ApproachStepsTowardTheTargetWithoutPassingIt)
{
    const double cases[][4] = {{5, 10, 2, 7}, {9, 10, 2, 10}, {10, 10, 2, 10}, {3, 0, 2, 1}, {1, 0, 2, 0},
                               {10.000001, 10, 2, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " toward " << c[1] << " by " << c[2]);
        EXPECT_DOUBLE_EQ(call(s, "approach", {c[0], c[1], c[2]}).real(), c[3]);
    }
}

TEST_F(UtilityScripts, WaveFollowsTheGameClock)
{
    // current_time is 0 at start-up, 500 ms after 30 frames and 1500 ms after 90.
    EXPECT_NEAR(call(s, "wave", {0, 1, 2, 0}).real(), 0.5, 1e-12);
    EXPECT_NEAR(call(s, "wave", {0, 1, 2, 0.25}).real(), 1, 1e-12);
    ASSERT_EQ(s.step(30), 30);
    EXPECT_NEAR(call(s, "wave", {0, 1, 2, 0}).real(), 1, 1e-12);
    ASSERT_EQ(s.step(60), 60);
    EXPECT_NEAR(call(s, "wave", {0, 1, 2, 0}).real(), 0, 1e-12);
    EXPECT_NEAR(call(s, "wave", {10, 20, 4, 0}).real(), 10 + 5 + std::sin(1.5 / 4 * 6.283185307179586) * 5, 1e-12);
    // A period of 0 divides a real by zero, which the runtime answers with no number.
    EXPECT_TRUE(std::isnan(call(s, "wave", {0, 1, 0, 0}).real()));
}

TEST_F(UtilityScripts, ArrayBuildersTakeTheirCountOfArguments)
{
    const Value v3 = call(s, "vec3", {1, 2});
    ASSERT_TRUE(v3.is_array());
    EXPECT_EQ(call(s, "array_length", {v3}).real(), 3);
    EXPECT_EQ(v3.at(0).real(), 1);
    EXPECT_EQ(v3.at(1).real(), 2);
    EXPECT_TRUE(v3.at(2).is_undefined());
    EXPECT_EQ(reals(call(s, "vect2", {1, 2, 3})), (std::vector<double>{1, 2}));
    EXPECT_EQ(reals(call(s, "vect4", {1, 2, 3, 4})), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(reals(call(s, "vec6", {1, 2, 3, 4, 5, 6, 7})), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(UtilityScripts, PlanesAndRaysMeetWhereTheyShould)
{
    EXPECT_EQ(reals(call(s, "plane_equation", {call(s, "vec3", {0, 0, 1}), call(s, "vec3", {1, 1, 0})})),
              (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(reals(call(s, "plane_equation", {call(s, "vec3", {0, 0, 1}), call(s, "vec3", {5, 7, 3})})),
              (std::vector<double>{0, 0, 1, 3}));
    const Value plane = call(s, "vect4", {0, 0, 1, 0});
    // Called with an instance as self, the working values stay on the caller.
    const Value camera = s.call("instance_find", {camera_object(), 0}).value;
    const Value hit = call(s, "fx_with", {camera, "line_plane_intersect_at", call(s, "vec6", {0, 0, -1, 2, 3, 10}), plane});
    EXPECT_EQ(reals(hit), (std::vector<double>{2, 3, 0}));
    EXPECT_EQ(s.var(camera.real(), "t").value.real(), 10);
    EXPECT_EQ(s.var(camera.real(), "planeConstant").value.real(), -10);
    // A ray parallel to the plane: no error, no finite point.
    const std::vector<double> parallel =
        reals(call(s, "line_plane_intersect_at", {call(s, "vec6", {1, 0, 0, 2, 3, 10}), plane}));
    ASSERT_EQ(parallel.size(), 3u);
    EXPECT_FALSE(std::isfinite(parallel[0]));
    // A short array is the runtime's indexing error.
    EXPECT_FALSE(s.call("line_plane_intersect_at", {call(s, "vect2", {1, 2}), plane}).ok);
}

TEST_F(UtilityScripts, MouseVectorThroughThePointer)
{
    const double k = std::tan(45 * 3.141592653589793 / 180);
    const Value camera = s.call("instance_find", {camera_object(), 0}).value;
    struct Case {
        double up_y, target_z, aspect, width, px, py;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1, 1, 1, 100, 50, 50, {0, 0, 1}},
        {1, 1, 1, 100, 0, 0, {-k, k, 1}},
        {1, 1, 1, 100, 100, 100, {k, -k, 1}},
        // An up vector off square to the look is corrected; a longer look is normalised.
        {3, 2, 1, 100, 0, 0, {-k, k, 1}},
        // Aspect 2 doubles the side share.
        {1, 1, 2, 200, 0, 50, {-2 * k, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer " << c.px << "," << c.py);
        const Value port = call(s, "vect2", {0, 0});
        const Value ray = call(s, "fx_with", {camera, "mouse_vector", 0, 0, 0, 0, 0, c.target_z, 0, c.up_y, 0, 90,
                                              c.aspect, c.width, 100, c.px, c.py, port});
        const std::vector<double> got = reals(ray);
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << "component " << i;
    }
    // The last call's working values stay on the caller.
    EXPECT_NEAR(s.var(camera.real(), "tfov").value.real(), k, 1e-15);
    EXPECT_EQ(s.var(camera.real(), "pointerx").value.real(), 0);
    EXPECT_EQ(s.var(camera.real(), "pointery").value.real(), 50);
    EXPECT_EQ(s.var(camera.real(), "dz").value.real(), 1);
    EXPECT_EQ(reals(s.var(camera.real(), "oVec").value).size(), 3u);
}

TEST_F(UtilityScripts, CameraRaysFromTheViewAndProjection)
{
    const Value camera = call(s, "camera_create");
    const Value identity = call(s, "matrix_build_identity");
    call(s, "camera_set_view_mat", {camera, identity});
    const double width = call(s, "window_get_width").real(), height = call(s, "window_get_height").real();
    struct Case {
        bool perspective;
        double x;  // window pixels; y is the middle
        std::vector<double> expected;
    };
    const Value perspective = call(s, "matrix_build_projection_perspective_fov", {90, width / height, 1, 100});
    const Value ortho = call(s, "matrix_build_projection_ortho", {width, height, 1, 100});
    const double p0 = perspective.at(0).real(), o0 = ortho.at(0).real();
    const Case cases[] = {
        {true, width / 2, {0, 0, 1, 0, 0, 0}},
        {true, width, {1 / p0, 0, 1, 0, 0, 0}},
        {false, width / 2, {0, 0, 1, 0, 0, 0}},
        {false, width, {0, 0, 1, 1 / o0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.perspective ? "perspective" : "orthographic") << " at x " << c.x);
        call(s, "camera_set_proj_mat", {camera, c.perspective ? perspective : ortho});
        const std::vector<double> ray = reals(call(s, "convert_2d_to_3d_cam", {camera, c.x, height / 2}));
        ASSERT_EQ(ray.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(ray[i], c.expected[i], 1e-9) << "element " << i;
    }
}

TEST_F(UtilityScripts, SyncRecordsHoldTheNoteLengths)
{
    const Value sync = call(s, "SyncInit", {120});
    ASSERT_TRUE(sync.is_struct());
    const std::vector<double> expected = {2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125, 4.0 / 3, 2.0 / 3, 1.0 / 3,
                                          1.0 / 6, 1.0 / 12, 1.0 / 24, 1.0 / 48};
    const std::vector<double> notes = reals(call(s, "variable_struct_get", {sync, "noteValues"}));
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(notes[i], expected[i], 1e-15) << "note " << i;
    EXPECT_NEAR(call(s, "variable_struct_get", {sync, "margin"}).real(), 1.0 / 60, 1e-15);
    EXPECT_EQ(call(s, "variable_struct_get", {sync, "delay"}).real(), 0);
    EXPECT_EQ(call(s, "variable_struct_get", {call(s, "SyncInit", {120, 0.2}), "delay"}).real(), 0.2);

    const Value pattern = call(s, "SyncPatternCreate", {sync, 1.0, knl::Array({2, 3, 3})});
    EXPECT_EQ(reals(call(s, "variable_struct_get", {pattern, "patternTimes"})), (std::vector<double>{1.0, 1.5, 1.75}));
    EXPECT_EQ(call(s, "variable_struct_get", {pattern, "size"}).real(), 3);
    EXPECT_EQ(call(s, "variable_struct_get", {pattern, "position"}).real(), 0);
    for (const Value& none : {knl::Array({}), Value("not an array")}) {
        const Value empty = call(s, "SyncPatternCreate", {sync, 1.0, none});
        EXPECT_EQ(call(s, "variable_struct_get", {empty, "size"}).real(), 0);
        EXPECT_EQ(call(s, "SyncPatternCheck", {sync, 0, empty}).truthy(), false);
    }
    // A note index past the table is the runtime's indexing error.
    EXPECT_FALSE(s.call("SyncPatternCreate", {sync, Value(0), knl::Array({14, 1})}).ok);
}

} // namespace
