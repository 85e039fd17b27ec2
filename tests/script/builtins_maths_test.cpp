// The maths and random built-ins (rounding ties, checked functions, the epsilon, single-
// precision geometry, several-value functions, seeded draws) and the maths group's
// registration order.
#include <climits>
#include <cmath>

#include "engine/script/builtin_registrars.h"
#include "engine/script/maths.h"
#include "tests/script/builtins_fixture.h"

using namespace builtintest;

namespace {

class MathsBuiltins : public BuiltinsTest {
protected:
    void TearDown() override
    {
        Math_SetRandomSeedLocked(false);
        MathEpsilon = 0.00001;
        BuiltinsTest::TearDown();
    }
};

TEST_F(MathsBuiltins, ExactResults)
{
    const double inf = INFINITY;
    struct Row {
        const char* name;
        std::vector<Val> args;
        double expected;
    } rows[] = {
        {"round", {2.5}, 2},
        {"round", {3.5}, 4},
        {"round", {-2.5}, -2},
        {"round", {0.5}, 0},
        {"round", {1e20}, 0},
        {"round", {inf}, inf},
        {"round", {-inf}, -inf},
        {"round", {"7.5"}, 8},
        {"sign", {NAN}, -1},
        {"sign", {-0.0}, 0},
        {"sign", {-3}, -1},
        {"sign", {0.1}, 1},
        {"abs", {-2.5}, 2.5},
        {"floor", {-1.5}, -2},
        {"ceil", {1.2}, 2},
        {"frac", {-1.25}, -0.25},
        {"sqr", {-3}, 9},
        {"sqrt", {-0.000001}, 0},
        {"sqrt", {16}, 4},
        {"arccos", {1.000001}, 0},
        {"log2", {8}, 3},
        {"log10", {1000}, 3},
        {"power", {2, 10}, 1024},
        {"degtorad", {180}, 3.141592653589793},
        {"radtodeg", {3.141592653589793}, 180},
        {"darctan2", {1, 1}, 45},
        {"point_direction", {0, 0, 0, -1}, 90},
        {"point_direction", {0, 0, 1, 1}, 315},
        {"point_direction", {0, 0, -1, 0}, 180},
        {"point_direction", {0, 0, 0, 1}, 270},
        {"point_direction", {5, 5, 5, 5}, 0},
        {"lengthdir_x", {1, 0}, 1},
        {"lengthdir_y", {1, 90}, -1},
        {"lengthdir_x", {5, 180}, -5},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0},
        {"dot_product_normalized", {1, 0, 2, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 3, 0, 0, 1}, 1},
        {"median", {5, 1, 3, 2}, 3},
        {"median", {4, 1, 3}, 3},
        {"median", {}, 0},
        {"mean", {}, 0},
        {"mean", {1, 2}, 1.5},
        {"clamp", {5, 10, 0}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"lerp", {2, 4, 0.5}, 3},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {0, 180}, -180},
        {"max", {}, 0},
        {"min", {4, 2, 8}, 2},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " -> " << r.expected);
        Val result = Call(r.name, r.args);
        ASSERT_TRUE(result.v.Is(RValueKind::Number));
        EXPECT_EQ(result.v.real, r.expected);
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(std::isnan(Call("round", {NAN}).Num()));
    EXPECT_TRUE(std::isnan(Call("dot_product_normalised", {0, 0, 1, 1}).Num()));
    EXPECT_NEAR(Call("logn", {2, 8}).Num(), 3, 1e-12);
    EXPECT_NEAR(Call("darcsin", {1}).Num(), 90, 1e-12);
    EXPECT_NEAR(Call("dcos", {60}).Num(), 0.5, 1e-12);
}

TEST_F(MathsBuiltins, LengthdirSnapsTowardZero)
{
    // The single-precision cosine of 90 degrees is a tiny negative number: its whole part is -0.
    Val x = Call("lengthdir_x", {10, 90});
    EXPECT_EQ(x.Num(), 0);
    EXPECT_TRUE(std::signbit(x.Num()));
    // Just past an integer snaps to it; just short of one stays.
    EXPECT_EQ(Math_LengthdirX(1.00005f, 0), 1.0f);
    EXPECT_EQ(Math_LengthdirX(0.99995f, 0), 0.99995f);
}

TEST_F(MathsBuiltins, CheckedFunctionsRaise)
{
    struct Row {
        const char* name;
        Val arg;
        const char* message;
    } rows[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"sqrt", NAN, "Cannot apply sqrt to NaN"},
        {"arccos", 1.1, "Error in function arccos()."},
        {"darccos", -2, "Error in function arccos()."},
        {"arcsin", 2, "Error in function arcsin()."},
        {"darcsin", NAN, "Error in function arcsin()."},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        Errors().clear();
        EXPECT_TRUE(Call(r.name, {r.arg}).IsUndefined());
        EXPECT_EQ(LastError(), r.message);
    }
}

TEST_F(MathsBuiltins, EpsilonChangesOnlyWithinItsRange)
{
    EXPECT_EQ(Call("math_get_epsilon").Num(), 0.00001);
    Call("math_set_epsilon", {0});
    EXPECT_EQ(MathEpsilon, 1e-11);
    Call("math_set_epsilon", {1});
    Call("math_set_epsilon", {-0.5});
    Call("math_set_epsilon", {NAN});
    EXPECT_EQ(MathEpsilon, 1e-11);
    Call("math_set_epsilon", {0.1});
    EXPECT_EQ(Call("math_get_epsilon").Num(), 0.1);
    // The epsilon is the tolerance of the checked functions too.
    EXPECT_EQ(Call("sqrt", {-0.05}).Num(), 0);
    EXPECT_TRUE(Call("array_contains", {Val::Array({1.05}), 1}).Num());
}

TEST_F(MathsBuiltins, MinAndMaxAnswerTheArgumentItself)
{
    Val second = Call("max", {1, 3, Val::Int64(3)});
    EXPECT_TRUE(second.v.Is(RValueKind::Number));  // a tie keeps the earlier argument
    Val big = Call("max", {1, Val::Int64(3), 3});
    ASSERT_TRUE(big.v.Is(RValueKind::Int64));
    EXPECT_EQ(big.v.v64, 3);
    EXPECT_EQ(Call("min", {"5", 2, "-1"}).Text(), "-1");  // the string itself comes back

    Val a(5), b(9), c(-1);
    RValue* values[] = {&a.v, &b.v, &c.v};
    Val out;
    Math_Max(&out.v, 3, values);
    EXPECT_EQ(out.Num(), 9);
    Math_Min(&out.v, 3, values);
    EXPECT_EQ(out.Num(), -1);
    Math_Choose(&out.v, 0, values);
    EXPECT_EQ(out.Num(), 0);
}

TEST_F(MathsBuiltins, RandomDrawsStayInTheirRanges)
{
    Random_Seed(1234);
    bool low_seen = false, high_seen = false;
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(Call("irandom", {0}).Num(), 0);
        EXPECT_EQ(Call("irandom_range", {5, 5}).Num(), 5);
        double r = Call("irandom_range", {3, 1}).Num();
        EXPECT_TRUE(r == 1 || r == 2 || r == 3) << r;
        low_seen |= r == 1;
        high_seen |= r == 3;
        double n = Call("irandom", {-3}).Num();
        EXPECT_TRUE(n >= -3 && n <= 0 && n == std::floor(n)) << n;
        double u = Call("random", {10}).Num();
        EXPECT_TRUE(u >= 0 && u < 10) << u;
        double v = Call("random_range", {5, -5}).Num();
        EXPECT_TRUE(v >= -5 && v < 5) << v;
        double c = Call("choose", {"a", "b", "c"}).Text()[0];
        EXPECT_TRUE(c >= 'a' && c <= 'c');
    }
    EXPECT_TRUE(low_seen && high_seen);
}

TEST_F(MathsBuiltins, DrawsBelowZeroOrAtTheEndsNeverTrap)
{
    EXPECT_EQ(Random_BelowInt64(0), 0);  // no value lies below a bound of 0
    for (int i = 0; i < 50; ++i) {
        int64_t v = Random_BelowInt64(-5);
        EXPECT_TRUE(v <= 0 && v > -5);
        EXPECT_GE(Math_IRandom(INT64_MAX), 0);
        EXPECT_LE(Math_IRandom(INT64_MIN), 0);
        int64_t full = Math_IRandomRange(INT64_MIN, INT64_MAX);
        (void)full;
        int64_t top = Math_IRandomRange(INT64_MAX - 1, INT64_MAX);
        EXPECT_GE(top, INT64_MAX - 1);
        EXPECT_LE(Random_BelowInt64(INT64_MIN), 0);
    }
}

TEST_F(MathsBuiltins, SeedsReplayTheSameDraws)
{
    auto draws = [this] {
        std::vector<double> out;
        for (int i = 0; i < 4; ++i) {
            out.push_back(Call("random", {1}).Num());
            out.push_back(Call("irandom", {1000000}).Num());
            out.push_back(Call("random_range", {-3, 3}).Num());
            out.push_back(Call("choose", {1, 2, 3, 4, 5}).Num());
        }
        return out;
    };
    EXPECT_EQ(Call("random_set_seed", {424242}).Num(), 0);
    std::vector<double> first = draws();
    EXPECT_EQ(Call("random_get_seed").Num(), 424242);
    Call("random_set_seed", {424242});
    EXPECT_EQ(draws(), first);
    Call("random_set_seed", {424243});
    EXPECT_NE(draws(), first);
    // A negative seed is read as unsigned 32 bits.
    Call("random_set_seed", {-1});
    EXPECT_EQ(Call("random_get_seed").Num(), 4294967295.0);

    double seed = Call("randomize").Num();
    EXPECT_EQ(Call("random_get_seed").Num(), seed);
    EXPECT_EQ(Math_SeedFromClock(0x0000000100000002ull), 0x20003u);
}

TEST_F(MathsBuiltins, ALockedSeedRefusesEveryReseed)
{
    Math_SetRandomSeedLocked(true);
    Call("random_set_seed", {5});
    Math_SetRandomSeedLocked(false);
    uint32_t before = Random_GetSeed();
    Math_SetRandomSeedLocked(true);
    for (const char* name : {"random_set_seed", "randomize", "randomise"}) {
        SCOPED_TRACE(name);
        Errors().clear();
        Call(name, {7});
        EXPECT_EQ(LastError(), "The random number seed is set to be read-only");
        EXPECT_EQ(Random_GetSeed(), before);
    }
}

// The whole group in its fixed order: built-in indices follow it.
const char* const k_expected_order[] = {
    "is_bool", "is_real", "is_numeric", "is_string", "is_array", "is_undefined", "is_int32", "is_int64", "is_ptr",
    "is_struct", "is_callable", "is_handle", "method", "method_get_index", "method_get_self", "method_call",
    "is_method", "is_nan", "is_infinity", "typeof", "instanceof", "is_instanceof",
    "array_length", "array_length_1d", "array_length_2d", "array_height_2d", "array_get", "array_set",
    "array_set_pre", "array_set_post", "array_get_2D", "array_set_2D", "array_set_2D_pre", "array_set_2D_post",
    "array_equals", "array_create", "array_copy", "array_resize", "array_push", "array_pop", "array_shift",
    "array_insert", "array_delete", "array_sort", "array_shuffle", "array_shuffle_ext", "array_first", "array_last",
    "array_create_ext", "array_find_index",
    "array_get_index", "array_contains", "array_contains_ext",
    "array_any", "array_all", "array_foreach", "array_reduce", "array_filter", "array_filter_ext", "array_map",
    "array_map_ext", "array_copy_while",
    "array_unique", "array_unique_ext", "array_reverse", "array_reverse_ext", "array_concat", "array_union",
    "array_intersection", "@@array_set_owner@@",
    "random", "random_range", "irandom", "irandom_range", "random_set_seed", "random_get_seed", "randomize",
    "randomise", "abs", "round", "floor", "ceil", "sign", "frac", "sqrt", "sqr", "exp", "ln", "log2", "log10", "sin",
    "cos", "tan", "arcsin", "arccos", "arctan", "arctan2", "dsin", "dcos", "dtan", "darcsin", "darccos", "darctan",
    "darctan2", "degtorad", "radtodeg", "power", "logn", "min", "max", "mean", "median", "choose", "clamp", "lerp",
    "real", "bool",
    "string",
    "int64", "ptr", "handle_parse",
    "string_format", "chr", "ansi_char", "ord", "string_length",
    "string_pos", "string_pos_ext", "string_last_pos", "string_last_pos_ext",
    "string_copy", "string_char_at", "string_ord_at", "string_byte_length", "string_byte_at", "string_set_byte_at",
    "string_delete", "string_insert", "string_lower", "string_upper", "string_repeat", "string_letters",
    "string_digits", "string_lettersdigits",
    "string_replace", "string_replace_all", "string_count",
    "string_hash_to_newline", "string_ext",
    "string_trim_start", "string_trim_end", "string_trim", "string_starts_with", "string_ends_with", "string_split",
    "string_split_ext", "string_join", "string_join_ext", "string_concat", "string_concat_ext", "string_foreach",
    "point_distance", "point_direction", "lengthdir_x", "lengthdir_y", "point_distance_3d", "dot_product",
    "dot_product_normalised", "dot_product_normalized", "dot_product_3d", "dot_product_3d_normalised",
    "dot_product_3d_normalized", "math_set_epsilon", "math_get_epsilon", "angle_difference",
    "weak_ref_create", "weak_ref_alive", "weak_ref_any_alive",
};

TEST_F(MathsBuiltins, TheGroupRegistersInItsFixedOrderFromTheOrderFile)
{
    // Registered the way start-up does it: through the one registration-order list (the
    // maths group is installed there by default; installed again here in case an earlier
    // test took it out).
    Builtin_FreeTable();
    BuiltinRegistrars_Install(BuiltinRegistrar::Math, Math_RegisterBuiltins);
    InitKNLFunctions(nullptr);
    constexpr int32_t n = int32_t(sizeof k_expected_order / sizeof k_expected_order[0]);
    static_assert(n == 178, "the maths group has 178 built-ins");
    // The game group's rows come first, then this group, one row after the other.
    const int32_t first = Builtin_IndexOf(k_expected_order[0]);
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Builtin_Entry(first + i), nullptr);
        EXPECT_STREQ(Builtin_Entry(first + i)->name, k_expected_order[i]);
    }
    struct Count {
        const char* name;
        int32_t argc;
    } counts[] = {{"is_bool", 1}, {"method_call", -1}, {"array_get", 2}, {"array_set_2D", 3}, {"array_create", -1},
                  {"array_create_ext", 2}, {"random_get_seed", 0}, {"string", -1}, {"string_format", 3},
                  {"string_trim", 1}, {"angle_difference", 1}, {"point_distance_3d", 6}, {"@@array_set_owner@@", 1},
                  {"weak_ref_any_alive", -1}};
    for (const Count& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Builtin_Entry(Builtin_IndexOf(c.name))->argc, c.argc);
    }
    // The spellings share one implementation.
    auto fn = [](const char* name) { return Builtin_Entry(Builtin_IndexOf(name))->function; };
    EXPECT_EQ(fn("randomize"), fn("randomise"));
    EXPECT_EQ(fn("array_length"), fn("array_length_1d"));
    EXPECT_EQ(fn("dot_product_normalised"), fn("dot_product_normalized"));
    EXPECT_EQ(fn("dot_product_3d_normalised"), fn("dot_product_3d_normalized"));
    // Every table row is registered exactly once.
    int32_t rows = 0;
    for (BuiltinTable t : {MathGroup_ArrayTable(), MathGroup_ArrayHigherOrderTable(), MathGroup_TypesTable(),
                           MathGroup_StringTable(), MathGroup_StringSearchTable(), MathGroup_MathsTable()})
        rows += t.count;
    EXPECT_EQ(rows, n);
}

} // namespace
