// Matrix routines, the matrix built-ins' engine functions and the script matrix stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_functions.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/matrix_world_state.h"
#include "engine/gfx/gfx_hooks.h"
#include "tests/gfx/gfx_test_support.h"

using namespace gfx;

namespace {

std::vector<double> Elements(const Matrix& m) { return std::vector<double>(m.m, m.m + 16); }

void ExpectPoint(const Matrix& m, float x, float y, float z, float ex, float ey, float ez) {
    float out[4];
    Matrix_TransformPoint(m, x, y, z, 1.0f, out);
    EXPECT_NEAR(out[0], ex, 1e-5f);
    EXPECT_NEAR(out[1], ey, 1e-5f);
    EXPECT_NEAR(out[2], ez, 1e-5f);
}

Matrix Translation(float x, float y, float z) {
    Matrix m = Matrix_Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

}  // namespace

TEST(Matrix, ProjectionsFollowTheirFormulasAndDegenerateInputsGiveIdentity) {
    struct Case {
        const char* name;
        void (*build)(Matrix*, float, float, float, float);
        float a, b, n, f;
        std::vector<std::pair<int, float>> expect;  // listed elements; all others 0
    } cases[] = {
        {"ortho", Matrix_BuildOrtho, 640, 480, 1, 101, {{0, 2.0f / 640}, {5, 2.0f / 480}, {10, 0.01f}, {14, -0.01f}, {15, 1}}},
        {"perspective", Matrix_BuildPerspective, 4, 2, 1, 11, {{0, 0.5f}, {5, 1}, {10, 1.1f}, {11, 1}, {14, -1.1f}}},
        {"fov", Matrix_BuildPerspectiveFov, 3.14159265f / 2, 2, 1, 11, {{0, 0.5f}, {5, 1}, {10, 1.1f}, {11, 1}, {14, -1.1f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m;
        c.build(&m, c.a, c.b, c.n, c.f);
        float want[16] = {};
        for (auto [i, v] : c.expect) want[i] = v;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-5f) << "element " << i;
        // Each degenerate input gives the identity.
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(which);
            Matrix d;
            c.build(&d, which == 0 ? 0 : c.a, which == 1 ? 0 : c.b, c.n, which == 2 ? c.n : c.f);
            EXPECT_TRUE(Matrix_IsIdentity(d));
        }
    }
}

TEST(Matrix, RotationsTurnXTowardsNegativeYForPositiveDegrees) {
    Matrix rz;
    Matrix_BuildRotationZ(&rz, 90);
    ExpectPoint(rz, 1, 0, 0, 0, -1, 0);
    ExpectPoint(Matrix_BuildTransform(0, 0, 0, 0, 0, 90, 1, 1, 1), 1, 0, 0, 0, -1, 0);
    // Scale, then translate; no rotation.
    ExpectPoint(Matrix_BuildTransform(10, 20, 30, 0, 0, 0, 2, 3, 4), 1, 1, 1, 12, 23, 34);
    // x rotation of 90 takes y into z with the same sense of negated angles.
    ExpectPoint(Matrix_BuildTransform(0, 0, 0, 90, 0, 0, 1, 1, 1), 0, 1, 0, 0, 0, -1);
    ExpectPoint(Matrix_BuildTransform(0, 0, 0, 0, 90, 0, 1, 1, 1), 0, 0, 1, -1, 0, 0);
}

TEST(Matrix, LookAtMovesTheEyeToTheOriginLookingDownZ) {
    Matrix v;
    Matrix_BuildLookAt(&v, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    ExpectPoint(v, 0, 0, 0, 0, 0, 10);
    ExpectPoint(v, 1, 2, 0, 1, 2, 10);
    Matrix side;
    Matrix_BuildLookAt(&side, {5, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectPoint(side, 0, 0, 0, 0, 0, 5);  // the target lies straight ahead
    ExpectPoint(side, 0, 0, 1, 1, 0, 5);  // left-handed: looking down -x, +z is on the right
}

TEST(Matrix, ProductsApplyTheLeftMatrixFirst) {
    Matrix scale = Matrix_Identity();
    scale.m[0] = scale.m[5] = scale.m[10] = 2;
    Matrix out;
    Matrix_Multiply(&out, Translation(1, 0, 0), scale);
    ExpectPoint(out, 0, 0, 0, 2, 0, 0);
    Matrix_Multiply(&out, scale, Translation(1, 0, 0));
    ExpectPoint(out, 0, 0, 0, 1, 0, 0);
    Matrix a = Translation(1, 0, 0);
    Matrix_MultiplyOrdered(&a, a, scale);  // out may be a
    ExpectPoint(a, 0, 0, 0, 2, 0, 0);
}

// Every element of a product is a0*b0 + a1*b4 + a2*b8 + a3*b12 in single precision, summed left
// to right, bit for bit: pictures drawn through the products depend on their last bits. Factors
// whose sums round differently in another order, and a product written over a factor.
TEST(Matrix, ProductsSumEachElementLeftToRightInSinglePrecision) {
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const float unit = float(seed >> 8) / float(1u << 24);
        return (unit - 0.5f) * (seed & 1 ? 3.0e4f : 1.7f);
    };
    for (int round = 0; round < 50; ++round) {
        Matrix a, b;
        for (float& v : a.m) v = next();
        for (float& v : b.m) v = next();
        Matrix expected;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                volatile float sum = a.m[4 * r] * b.m[c];
                sum = sum + a.m[4 * r + 1] * b.m[4 + c];
                sum = sum + a.m[4 * r + 2] * b.m[8 + c];
                sum = sum + a.m[4 * r + 3] * b.m[12 + c];
                expected.m[4 * r + c] = sum;
            }
        Matrix out;
        Matrix_Multiply(&out, a, b);
        SCOPED_TRACE(round);
        EXPECT_EQ(0, std::memcmp(out.m, expected.m, sizeof out.m));
        // Written over its right-hand factor the product keeps the element-by-element walk:
        // the first row is complete before b's first row is read again.
        Matrix over = b;
        Matrix_Multiply(&over, a, over);
        EXPECT_EQ(0, std::memcmp(over.m, expected.m, 4 * sizeof(float)));
    }
}

TEST(MatrixFunctions, TransformVertexUsesWAndNeverReadsPastAShortArray) {
    const std::vector<double> m = Elements(Translation(5, 6, 7));
    EXPECT_EQ(MatrixFn_TransformVertex(m, 1, 1, 1, std::nullopt), (std::vector<double>{6, 7, 8}));
    EXPECT_EQ(MatrixFn_TransformVertex(m, 1, 1, 1, 0.0), (std::vector<double>{1, 1, 1, 0}));
    const std::vector<double> short_m = {2, 0, 0, 0, 0, 2};
    EXPECT_EQ(MatrixFn_TransformVertex(short_m, 1, 1, 1, std::nullopt), (std::vector<double>{2, 2, 0}));
}

TEST(MatrixFunctions, MisuseRaisesTheDocumentedMessages) {
    gfx_test::Capture capture;
    const std::vector<double> m16(16, 1.0), m15(15, 1.0);
    struct Case {
        const char* message;
        bool (*call)(const std::vector<double>&, const std::vector<double>&);
    } cases[] = {
        {"matrix_build_projection_perspective() - can't have width or height of zero",
         [](auto&, auto&) { return MatrixFn_BuildProjectionPerspective(0, 10, 1, 2).has_value(); }},
        {"matrix_build_projection_perspective_fov() - can't have fov or aspect of zero",
         [](auto&, auto&) { return MatrixFn_BuildProjectionPerspectiveFov(60, 0, 1, 2).has_value(); }},
        {"Illegal matrix expected array with 16 elements",
         [](auto& a, auto& b) { return MatrixFn_Multiply(a, b).has_value(); }},
        {"Illegal matrix type", [](auto&, auto&) { return MatrixFn_Get(3).has_value(); }},
        {"Illegal matrix type", [](auto& a, auto&) { return Matrix_SetFromValue(-1, {true, a}); }},
        {"Illegal argument type, expecting matrix", [](auto&, auto&) { return Matrix_SetFromValue(1, {false, {}}); }},
        {"Illegal matrix", [](auto&, auto& b) { return Matrix_SetFromValue(1, {true, b}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gfx_test::Capture::Errors().clear();
        EXPECT_FALSE(c.call(m16, m15));
        ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
        EXPECT_EQ(gfx_test::Capture::Errors()[0], c.message);
    }
    // The ortho routine takes equal planes without complaint.
    gfx_test::Capture::Errors().clear();
    EXPECT_TRUE(Matrix_IsIdentity(MatrixFn_BuildProjectionOrtho(100, 100, 5, 5)));
    EXPECT_TRUE(gfx_test::Capture::Errors().empty());
}

TEST(MatrixFunctions, SetFromValueUpdatesProductsFlagsAndViewExtents) {
    gfx_test::Capture capture;
    Matrix_ResetAll();
    Matrix seen_view{}, seen_proj{};
    int extent_calls = 0;
    Gfx_Hooks().update_view_extents = [&](const Matrix& v, const Matrix& p) {
        seen_view = v;
        seen_proj = p;
        ++extent_calls;
    };
    Matrix proj;
    Matrix_BuildOrtho(&proj, 200, 100, 1, 11);
    const std::vector<double> pe = Elements(proj), ve = Elements(Translation(1, 2, 3));
    ASSERT_TRUE(Matrix_SetFromValue(1, {true, pe}));
    EXPECT_EQ(extent_calls, 1);
    ASSERT_TRUE(Matrix_SetFromValue(0, {true, ve}));
    EXPECT_EQ(extent_calls, 2);
    EXPECT_EQ(seen_view.m[12], 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(seen_proj.m[i], (i % 4 == 1) ? -proj.m[i] : proj.m[i]) << i;

    Graphics_TakeViewsChangedFlag();
    const std::vector<double> we = Elements(Translation(10, 0, 0));
    ASSERT_TRUE(Matrix_SetFromValue(2, {true, we}));
    EXPECT_TRUE(Graphics_TakeViewsChangedFlag());
    // world x view x projection of the origin: translated by 11, 2, 3, then projected.
    float out[4];
    Matrix_TransformPoint(Matrix_Get(4), 0, 0, 0, 1, out);
    EXPECT_NEAR(out[0], 11 * 2.0f / 200, 1e-6f);
    EXPECT_NEAR(out[1], 2 * 2.0f / 100, 1e-6f);
    Gfx_Hooks().update_view_extents = nullptr;
    Matrix_ResetAll();
}

TEST(MatrixStack, PushesUpToFiftyThenReportsFull) {
    gfx_test::Capture capture;
    MatrixStack stack;
    stack.SetSlot0Identity();
    EXPECT_TRUE(stack.IsEmpty());
    for (int i = 1; i <= 50; ++i) ASSERT_TRUE(stack.Push(nullptr)) << i;
    EXPECT_EQ(stack.TopIndex(), 50);
    EXPECT_TRUE(gfx_test::Capture::Errors().empty());
    EXPECT_FALSE(stack.Push(nullptr));
    ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
    EXPECT_EQ(gfx_test::Capture::Errors()[0], "matrix_stack_push() - stack is full");
    EXPECT_EQ(stack.TopIndex(), 50);
}

TEST(MatrixStack, PushMultipliesArgumentByTopAndPopBelowBottomGivesIdentity) {
    gfx_test::Capture capture;
    MatrixStack stack;
    stack.SetSlot0Identity();
    const std::vector<double> t = Elements(Translation(1, 0, 0));
    Matrix scale = Matrix_Identity();
    scale.m[0] = 3;
    const std::vector<double> s = Elements(scale);
    MatrixArg targ{true, t}, sarg{true, s};
    ASSERT_TRUE(stack.Push(&sarg));
    ASSERT_TRUE(stack.Push(&targ));  // translate x scale: translate first, then scale
    ExpectPoint(stack.Top(), 0, 0, 0, 3, 0, 0);
    stack.Pop();
    stack.Pop();
    EXPECT_TRUE(stack.IsEmpty());
    ASSERT_TRUE(stack.Set(&targ));
    stack.Pop();  // below the bottom
    EXPECT_EQ(stack.TopIndex(), 0);
    EXPECT_TRUE(Matrix_IsIdentity(stack.Top()));
    stack.Push(nullptr);
    stack.Set(&sarg);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_TRUE(Matrix_IsIdentity(stack.Top()));
}

TEST(MatrixStack, MisuseLeavesTheStackAsItWas) {
    gfx_test::Capture capture;
    MatrixStack stack;
    stack.SetSlot0Identity();
    const std::vector<double> m15(15, 1.0);
    MatrixArg not_array{false, {}}, bad{true, m15};
    struct Case {
        const char* message;
        bool (*call)(MatrixStack&, MatrixArg&, MatrixArg&);
    } cases[] = {
        {"matrix_stack_push() - argument must be matrix", [](MatrixStack& s, MatrixArg& n, MatrixArg&) { return s.Push(&n); }},
        {"matrix_stack_push() - matrix not valid", [](MatrixStack& s, MatrixArg&, MatrixArg& b) { return s.Push(&b); }},
        {"matrix_stack_set() - expects matrix", [](MatrixStack& s, MatrixArg& n, MatrixArg&) { return s.Set(&n); }},
        {"matrix_stack_set() - expects matrix", [](MatrixStack& s, MatrixArg&, MatrixArg&) { return s.Set(nullptr); }},
        {"matrix_stack_set() - Illegal matrix", [](MatrixStack& s, MatrixArg&, MatrixArg& b) { return s.Set(&b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gfx_test::Capture::Errors().clear();
        EXPECT_FALSE(c.call(stack, not_array, bad));
        ASSERT_EQ(gfx_test::Capture::Errors().size(), 1u);
        EXPECT_EQ(gfx_test::Capture::Errors()[0], c.message);
        EXPECT_EQ(stack.TopIndex(), 0);
        EXPECT_TRUE(Matrix_IsIdentity(stack.Top()));
    }
}

// Culling asks for the world scale per sprite and keeps it between changes, so every way the
// world matrix changes must give the new scale at the next ask.
TEST(MatrixState, WorldScaleFollowsEveryChangeOfTheWorldMatrix) {
    auto scaled = [](float x, float y, float z) {
        Matrix m = Matrix_Identity();
        m.m[0] = x;
        m.m[5] = y;
        m.m[10] = z;
        return m;
    };
    Matrix_ResetAll();
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 1.0f);
    Matrix_Set(k_matrix_world, scaled(2.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 2.0f);
    // A view change leaves the world scale alone.
    Matrix_Set(k_matrix_view, scaled(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 2.0f);
    const Matrix three = scaled(1.0f, 3.0f, 1.0f);
    Matrix_SetWorldViewProjection(&three, nullptr, nullptr);
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 3.0f);
    EXPECT_FLOAT_EQ(Matrix_World().m[5], 3.0f);
    // A column's length counts, not its largest element: (3, 4, 0) is 5 long.
    Matrix turned = Matrix_Identity();
    turned.m[0] = 3.0f;
    turned.m[4] = 4.0f;
    Matrix_Set(k_matrix_world, turned);
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 5.0f);
    Matrix_ResetAll();
    EXPECT_FLOAT_EQ(Matrix_WorldScale(), 1.0f);
}

// A world put back after a temporary one leaves every matrix as setting it again would, with the
// products of the view and projection in force at the time it is put back.
TEST(MatrixState, APutBackWorldHasTheProductsOfTheViewsInForce) {
    Matrix_ResetAll();
    Matrix proj;
    Matrix_BuildOrtho(&proj, 200, 100, 1, 11);
    Matrix turned;
    Matrix_BuildRotationZ(&turned, 30.0f);
    Matrix_Set(k_matrix_projection, proj);
    Matrix_Set(k_matrix_view, Translation(5, -3, 0));
    Matrix_Set(k_matrix_world, turned);

    struct Case {
        const char* what;
        bool view_moves;
        bool reset;
    };
    const Case cases[] = {{"views unchanged", false, false},
                          {"the view moved meanwhile", true, false},
                          {"everything reset meanwhile", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix_Set(k_matrix_world, turned);
        const WorldState saved = Matrix_SaveWorld();
        Matrix_SetWorld(Translation(40, 7, 0));
        if (c.view_moves) Matrix_Set(k_matrix_view, Translation(-8, 2, 0));
        if (c.reset) {
            Matrix_ResetAll();
            Matrix_Set(k_matrix_projection, proj);
        }
        Graphics_TakeViewsChangedFlag();
        Matrix_RestoreWorld(saved);
        EXPECT_TRUE(Graphics_TakeViewsChangedFlag());
        std::vector<std::vector<double>> put_back;
        for (int i = 0; i < k_matrix_count; ++i) put_back.push_back(Elements(Matrix_Get(i)));
        Matrix_SetWorld(turned);
        for (int i = 0; i < k_matrix_count; ++i) EXPECT_EQ(put_back[size_t(i)], Elements(Matrix_Get(i))) << i;
        EXPECT_FLOAT_EQ(Matrix_WorldScale(), 1.0f);
    }
    Matrix_ResetAll();
}

// A world put back culls as the world set again would: what culling made of the saved world is
// kept only while the view and projection are those it was made with.
TEST(MatrixState, APutBackWorldCullsAsTheWorldSetAgain) {
    Matrix proj;
    Matrix_BuildOrtho(&proj, 200, 100, 1, 11);
    const auto same = [](const AxisCulling* a, const AxisCulling* b) {
        if ((a == nullptr) != (b == nullptr)) return false;
        if (a == nullptr) return true;
        for (int i = 0; i < 6; ++i)
            if (a->axis[i] != b->axis[i] || a->coef[i] != b->coef[i] || a->dist[i] != b->dist[i]) return false;
        return a->scale == b->scale;
    };
    struct Case {
        const char* what;
        bool culled_before_saving;
        bool view_moves;
        bool reset;
    };
    // The case never culled follows one that left culling made for another view.
    const Case cases[] = {{"culled, views unchanged", true, false, false},
                          {"culled, the view moved meanwhile", true, true, false},
                          {"never culled, views unchanged", false, false, false},
                          {"culled, everything reset meanwhile", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix_ResetAll();
        Matrix_Set(k_matrix_projection, proj);
        Matrix_Set(k_matrix_view, Translation(5, -3, 0));
        if (c.culled_before_saving) {
            ASSERT_NE(Graphics_GetAxisCulling(), nullptr);
            EXPECT_FLOAT_EQ(Matrix_WorldScale(), 1.0f);
        }
        const WorldState saved = Matrix_SaveWorld();
        Matrix turned;
        Matrix_BuildRotationZ(&turned, 30.0f);
        turned.m[0] *= 3.0f;
        Matrix_SetWorld(turned);
        EXPECT_EQ(Graphics_GetAxisCulling(), nullptr);  // a turned world takes the full test
        EXPECT_NE(Matrix_WorldScale(), 1.0f);
        if (c.view_moves) Matrix_Set(k_matrix_view, Translation(-80, 20, 0));
        if (c.reset) {
            Matrix_ResetAll();
            Matrix_Set(k_matrix_projection, proj);
        }
        Matrix_RestoreWorld(saved);
        const AxisCulling* put_back = Graphics_GetAxisCulling();
        const AxisCulling kept = put_back != nullptr ? *put_back : AxisCulling{};
        const float scale = Matrix_WorldScale();
        Matrix_SetWorld(Matrix_Identity());
        const AxisCulling* fresh = Graphics_GetAxisCulling();
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(same(put_back != nullptr ? &kept : nullptr, fresh));
        EXPECT_EQ(scale, Matrix_WorldScale());
    }
    Matrix_ResetAll();
}
