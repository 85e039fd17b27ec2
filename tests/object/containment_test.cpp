// The six containment built-ins: tables of points and rectangles against circles,
// rectangles and triangles, with their edge rules, through the registered adapters.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/rvalue.h"
#include "engine/object/containment.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

double call(const char* name, std::vector<double> args)
{
    const BuiltinFunction* f = Builtin_Entry(Builtin_IndexOf(name));
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return -99;
    EXPECT_EQ(size_t(f->argc), args.size()) << name;
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) value_from_real(&values[i], args[i]);
    RValue result;
    value_from_undefined(&result);
    f->function(result, nullptr, nullptr, int(values.size()), values.data());
    EXPECT_TRUE(result.Is(RValueKind::Number)) << name;
    return result.real;
}

class Containment : public ::testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeTable();
        Object_RegisterGameFunctions();
    }
    void TearDown() override { Builtin_FreeTable(); }
};

struct Case {
    const char* what;
    const char* fn;
    std::vector<double> args;
    double want;
};

TEST_F(Containment, Table)
{
    const Case cases[] = {
        {"on the circle", "point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"just outside", "point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"inside inclusive", "point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"swapped corners hold nothing", "point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"at p1", "point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"on edge p1-p2", "point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"on edge p1-p3", "point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"midpoint of p2-p3", "point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"inside", "point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"outside", "point_in_triangle", {-1, 2, 0, 0, 10, 0, 0, 10}, 0},
        {"degenerate", "point_in_triangle", {5, 5, 0, 0, 5, 5, 10, 10}, 0},
        {"corners on the circle", "rectangle_in_circle", {-3, -4, 3, 4, 0, 0, 5}, 1},
        {"partly", "rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"apart", "rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}, 0},
        {"circle inside the rectangle", "rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 1}, 2},
        {"inside", "rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"inside, swapped", "rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1},
        {"one corner", "rectangle_in_rectangle", {8, 8, 12, 12, 0, 0, 10, 10}, 2},
        {"destination inside source", "rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 4, 4}, 2},
        {"cross, no corner inside", "rectangle_in_rectangle", {4, 0, 6, 10, 0, 4, 10, 6}, 2},
        {"apart", "rectangle_in_rectangle", {0, 0, 1, 1, 5, 5, 6, 6}, 0},
        {"touching edges", "rectangle_in_rectangle", {0, 0, 5, 5, 5, 0, 10, 5}, 2},
        {"inside", "rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"one corner", "rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"triangle inside", "rectangle_in_triangle", {0, 0, 100, 100, 10, 10, 20, 10, 10, 20}, 2},
        {"touching the hypotenuse from outside", "rectangle_in_triangle", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0},
        {"apart", "rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
        {"edge crossing without corners", "rectangle_in_triangle", {-5, 2, 15, 3, 0, 0, 10, 0, 0, 10}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + ": " + c.what);
        EXPECT_EQ(call(c.fn, c.args), c.want);
    }
}

TEST_F(Containment, SwappedRectangleCornersGiveTheSameAnswer)
{
    const double s[4] = {3, 1, 12, 7}, d[4] = {0, 0, 10, 10};
    double base = call("rectangle_in_rectangle", {s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3]});
    EXPECT_EQ(call("rectangle_in_rectangle", {s[2], s[3], s[0], s[1], d[0], d[1], d[2], d[3]}), base);
    EXPECT_EQ(call("rectangle_in_rectangle", {s[0], s[1], s[2], s[3], d[2], d[3], d[0], d[1]}), base);
    EXPECT_EQ(base, 2);
}

TEST_F(Containment, RegistrationOrder)
{
    const char* const order[] = {"point_in_rectangle", "point_in_triangle", "point_in_circle",
                                 "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle"};
    // The last six rows of the game group.
    const int32_t last = BuiltinRows_Of(BuiltinRegistrar::Game).count - 1;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Builtin_IndexOf(order[i]), last - 5 + i);
}

} // namespace
