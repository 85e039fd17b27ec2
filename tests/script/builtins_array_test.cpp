// The array built-ins: the offset-and-length walk, growth and shrinking, element access and
// its errors, copying, order, shuffling and the set operations, called through the registry.
#include <algorithm>
#include <cmath>

#include "engine/script/array_ops.h"
#include "tests/script/builtins_fixture.h"

using namespace builtintest;

namespace {

using Nums = std::vector<double>;

TEST(ArrayWalkRule, OffsetsAndLengthsChooseTheVisitedPositions)
{
    struct Case {
        int32_t length;
        double offset, count;
        int32_t start, step, n;
    } cases[] = {
        {4, 0, 4, 0, 1, 4},     // the whole array
        {4, 1, 2, 1, 1, 2},
        {4, 1, 10, 1, 1, 3},    // the count is cut at the end
        {4, -1, -2, 3, -1, 2},  // from the last element backward
        {4, -10, 2, 0, 1, 2},   // an offset before the start counts as 0
        {4, 4, -2, 3, -1, 1},   // backward from just past the end starts at the last element
        {4, 10, 1, 4, 1, 0},    // beyond the end: nothing
        {4, 2, -10, 2, -1, 3},  // backward runs out at index 0
        {4, 1.9, 1.9, 1, 1, 1}, // truncated toward zero
        {0, 0, 5, 0, 1, 0},
        {0, 0, -5, 0, -1, 0},
        {4, NAN, NAN, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.offset << " " << c.count);
        ArrayWalk w = ArrayWalk_Make(c.length, c.offset, c.count);
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.step, c.step);
        EXPECT_EQ(w.count, c.n);
        for (int32_t m = 0; m < w.count; ++m) {
            EXPECT_GE(w.At(m), 0);
            EXPECT_LT(w.At(m), c.length);
        }
    }
}

class ArrayBuiltins : public BuiltinsTest {};

TEST_F(ArrayBuiltins, CreateAndResize)
{
    EXPECT_EQ(Call("array_create", {3}).Nums(), (Nums{0, 0, 0}));
    EXPECT_EQ(Call("array_create", {0}).Length(), 0);
    EXPECT_EQ(Call("array_create", {-2}).Length(), 0);
    EXPECT_EQ(Call("array_create").Length(), 0);
    EXPECT_EQ(Call("array_create", {2, "x"}).Texts(), (std::vector<std::string>{"x", "x"}));

    Val a = Val::Array({7, 8});
    Call("array_resize", {a, 5});
    EXPECT_EQ(a.Nums(), (Nums{7, 8, 0, 0, 0}));
    Call("array_resize", {a, -1});
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(a.v.arr->m_items, nullptr);  // an empty array keeps no block
}

TEST_F(ArrayBuiltins, InsertAndDeleteFollowTheRangeRule)
{
    struct Insert {
        Val array;
        int index;
        Nums expected;
    } inserts[] = {
        {Val::Array({1, 2, 3}), -1, {1, 2, 9, 3}},
        {Val::Array({1, 2}), 5, {1, 2, 0, 0, 0, 9}},
        {Val::Array({1, 2}), 0, {9, 1, 2}},
        {Val::Array({1, 2}), -10, {9, 1, 2}},
    };
    for (Insert& c : inserts) {
        SCOPED_TRACE(c.index);
        Call("array_insert", {c.array, c.index, 9});
        EXPECT_EQ(c.array.Nums(), c.expected);
    }
    Val two = Val::Array({1, 2});
    Call("array_insert", {two, 1, 5, 6});
    EXPECT_EQ(two.Nums(), (Nums{1, 5, 6, 2}));

    struct Delete {
        double offset, number;
        Nums expected;
    } deletes[] = {
        {-1, -2, {1, 2}},
        {4, -2, {1, 2, 3}},
        {1, 2, {1, 4}},
        {0, 10, {}},
        {10, 1, {1, 2, 3, 4}},
    };
    for (const Delete& c : deletes) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.number);
        Val a = Val::Array({1, 2, 3, 4});
        Call("array_delete", {a, c.offset, c.number});
        EXPECT_EQ(a.Nums(), c.expected);
    }
    Val a = Val::Array({1});
    Call("array_delete", {a, 0});
    EXPECT_EQ(LastError(), "array_delete :: takes 3 arguments.");
    Call("array_insert", {a, 0});
    EXPECT_EQ(LastError(), "array_insert :: takes at least 3 arguments.");
}

TEST_F(ArrayBuiltins, PushPopShiftFirstLast)
{
    Val a = Val::Array({});
    EXPECT_TRUE(Call("array_pop", {a}).IsUndefined());
    EXPECT_TRUE(Call("array_shift", {a}).IsUndefined());
    EXPECT_TRUE(Call("array_first", {a}).IsUndefined());
    EXPECT_EQ(a.Length(), 0);
    Call("array_push", {a, 1, "two", 3});
    EXPECT_EQ(a.Texts(), (std::vector<std::string>{"1", "two", "3"}));
    EXPECT_EQ(Call("array_shift", {a}).Num(), 1);
    EXPECT_EQ(Call("array_pop", {a}).Num(), 3);
    EXPECT_EQ(a.Texts(), (std::vector<std::string>{"two"}));
    EXPECT_EQ(Call("array_last", {a}).Text(), "two");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayBuiltins, ElementAccessAndItsMessages)
{
    Val a = Val::Array({10, 20, 30});
    EXPECT_EQ(Call("array_get", {a, 1}).Num(), 20);
    EXPECT_TRUE(Call("array_get", {a, 5}).IsUndefined());
    EXPECT_EQ(LastError(), "array_get :: Index [5] out of range [3]");
    Call("array_get", {5, 0});
    EXPECT_EQ(LastError(), "array_get :: argument 0 is not an array 0(00000000)");

    Call("array_set", {a, 5, 7});
    EXPECT_EQ(a.Nums(), (Nums{10, 20, 30, 0, 0, 7}));
    Call("array_set", {a, -1, 7});
    EXPECT_EQ(LastError(), "array_set :: variable Index [-1] out of range [6]");
    EXPECT_EQ(Call("array_set_pre", {a, 0, 4}).Num(), 4);
    EXPECT_EQ(Call("array_set_post", {a, 0, 5}).Num(), 4);
    EXPECT_EQ(a.At(0).Num(), 5);
    Errors().clear();
    Call("array_set_post", {a, 9, 1});
    EXPECT_EQ(LastError(), "array_set_post :: variable Index [9] out of range [6]");
    EXPECT_EQ(a.Length(), 6);
    Call("array_set", {a, 1});
    EXPECT_EQ(LastError(), "array_set :: takes 3 arguments");
    Call("array_set", {1, 1, 1});
    EXPECT_EQ(LastError(), "array_set :: argument 0 is not an array");

    // Compiled scripts pass array variables by reference.
    RValue pointer;
    value_from_ptr(&pointer, &a.v);
    pointer.flags = 0;
    EXPECT_EQ(Call("array_get", {Val::Of(pointer), 2}).Num(), 30);

    // The direct-call form: no error for what is not an array.
    Val out;
    Val five(5);
    Array_Get(&out.v, &five.v, 0, false);
    EXPECT_TRUE(out.IsUndefined());
    Array_Get(&out.v, &pointer, 1, false);
    EXPECT_EQ(out.Num(), 20);
    Array_Get(&out.v, &a.v, 9, false);
    EXPECT_EQ(LastError(), "array_get :: Index [9] out of range [6]");

    // An old out-of-range failure is not reported again by a later good access.
    Call("array_get", {a, 100});
    Errors().clear();
    EXPECT_EQ(Call("array_get", {a, 0}).Num(), 5);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayBuiltins, LengthsNeverRaise)
{
    Val grid = Val::Array({Val::Array({1, 2, 3}), 5});
    EXPECT_EQ(Call("array_length", {5}).Num(), 0);
    EXPECT_EQ(Call("array_length_1d", {grid}).Num(), 2);
    EXPECT_EQ(Call("array_length_2d", {grid, 0}).Num(), 3);
    EXPECT_EQ(Call("array_length_2d", {grid, 1}).Num(), 0);
    EXPECT_EQ(Call("array_length_2d", {grid, 7}).Num(), 0);
    EXPECT_EQ(Call("array_height_2d", {grid}).Num(), 2);
    EXPECT_EQ(Call("array_height_2d", {grid, 1}).Num(), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayBuiltins, TwoDimensionalForms)
{
    Val a = Val::Array({});
    Call("array_set_2D", {a, 1, 2, 9});
    ASSERT_EQ(a.Length(), 2);
    EXPECT_EQ(a.At(1).Nums(), (Nums{0, 0, 9}));
    EXPECT_EQ(Call("array_get_2D", {a, 1, 2}).Num(), 9);
    EXPECT_EQ(Call("array_set_2D_pre", {a, 1, 0, 4}).Num(), 4);
    EXPECT_EQ(Call("array_set_2D_post", {a, 1, 0, 6}).Num(), 4);
    EXPECT_EQ(Call("array_get_2D", {a, 1, 0}).Num(), 6);

    ExpectErrors({
        {"array_get_2D", {a, 0, 0}, "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {a, 7, 0}, "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {a, 1, 5}, "array_get_2d :: variable Index [5] out of range [3]"},
        {"array_get_2D", {a, 1}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {1, 1, 1}, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D", {a, -1, 0, 1}, "array_set_2D :: first referenced entry is not an array"},
        {"array_set_2D", {a, 1, -3, 1}, "array_set_2d :: variable Index [-3] out of range [3]"},
        {"array_set_2D", {a, 1, 1}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_pre", {2, 1, 1, 1}, "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_post", {a, 1, 8, 1}, "array_set_2d_post :: variable Index [8] out of range [3]"},
    });
}

TEST_F(ArrayBuiltins, CopyConcatAndEquality)
{
    Val a = Val::Array({1, 2, 3, 4});
    Call("array_copy", {a, 2, a, 0, 3});  // within one array, to a higher index
    EXPECT_EQ(a.Nums(), (Nums{1, 2, 1, 2, 3}));
    Val d = Val::Array({9});
    Call("array_copy", {d, 3, Val::Array({1, 2, 3}), -1, -2});
    EXPECT_EQ(d.Nums(), (Nums{9, 0, 0, 3, 2}));
    Call("array_copy", {d, 0, a});
    EXPECT_EQ(LastError(), "array_copy :: takes 5 arguments");

    EXPECT_EQ(Call("array_concat", {Val::Array({1}), Val::Array({}), Val::Array({2, 3})}).Nums(), (Nums{1, 2, 3}));
    Val refused = Call("array_concat", {Val::Array({1}), 5});
    EXPECT_EQ(refused.Length(), 0);
    EXPECT_EQ(LastError(), "array_concat :: argument 1 is not an array");

    EXPECT_TRUE(Call("array_equals", {Val::Array({1, Val::Array({2})}), Val::Array({1, Val::Array({2})})}).Num());
    EXPECT_FALSE(Call("array_equals", {Val::Array({1, 2}), Val::Array({1})}).Num());
    EXPECT_TRUE(Call("array_equals", {Val::Array({1.000001}), Val::Array({1})}).Num());  // within the epsilon
    Call("array_equals", {Val::Array({1})});
    EXPECT_EQ(LastError(), "array_equals :: takes 2 arguments");
}

TEST_F(ArrayBuiltins, SearchesWalkTheirRange)
{
    Val a = Val::Array({5, 6, 5, 7});
    EXPECT_EQ(Call("array_get_index", {a, 5}).Num(), 0);
    EXPECT_EQ(Call("array_get_index", {a, 5, -1, -4}).Num(), 2);  // backward walk finds index 2 first
    EXPECT_EQ(Call("array_get_index", {a, 9}).Num(), -1);
    EXPECT_TRUE(Call("array_contains", {a, 7}).Num());
    EXPECT_FALSE(Call("array_contains", {a, 7, 0, 3}).Num());
    EXPECT_TRUE(Call("array_contains_ext", {a, Val::Array({})}).Num());
    EXPECT_TRUE(Call("array_contains_ext", {a, Val::Array({9, 6})}).Num());
    EXPECT_FALSE(Call("array_contains_ext", {a, Val::Array({9, 6}), Val::Bool(true)}).Num());
    EXPECT_TRUE(Call("array_contains_ext", {a, Val::Array({6, 7}), Val::Bool(true)}).Num());
    EXPECT_FALSE(Call("array_contains_ext", {a, Val::Array({6}), Val::Bool(false), 10}).Num());
}

TEST_F(ArrayBuiltins, ReversalAndUniqueness)
{
    Val a = Val::Array({1, 2, 3, 4});
    EXPECT_EQ(Call("array_reverse", {a, -1, -2}).Nums(), (Nums{3, 4}));
    EXPECT_EQ(Call("array_reverse", {a}).Nums(), (Nums{4, 3, 2, 1}));
    EXPECT_EQ(Call("array_reverse_ext", {a, 1}).Num(), 3);
    EXPECT_EQ(a.Nums(), (Nums{1, 4, 3, 2}));

    Val u = Val::Array({1, 1, 2});
    EXPECT_EQ(Call("array_unique_ext", {u}).Num(), 2);
    EXPECT_EQ(u.Nums(), (Nums{1, 2, 2}));
    EXPECT_EQ(Call("array_unique", {Val::Array({3, 1, 3, 2, 1})}).Nums(), (Nums{3, 1, 2}));
    EXPECT_EQ(Call("array_union", {Val::Array({1, 2}), Val::Array({2, 3})}).Nums(), (Nums{1, 2, 3}));
    EXPECT_EQ(Call("array_intersection", {Val::Array({1, 2, 2, 3}), Val::Array({2, 3, 4})}).Nums(), (Nums{2, 3}));
    EXPECT_EQ(Call("array_intersection", {Val::Array({1, 2, 3}), Val::Array({2, 3}), Val::Array({3})}).Nums(),
              (Nums{3}));
    Call("array_union", {Val::Array({1})});
    EXPECT_EQ(LastError(), "array_union :: needs at least 2 arguments to operate on");
}

// A comparison function for array_sort: descending numbers.
void compare_descending(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, argc == 2 ? args[1].real - args[0].real : 0);
}

TEST_F(ArrayBuiltins, SortTakesAFlagOrAFunctionNumber)
{
    Val a = Val::Array({3, 1, 2});
    Call("array_sort", {a, Val::Bool(true)});
    EXPECT_EQ(a.Nums(), (Nums{1, 2, 3}));
    Call("array_sort", {a, Val::Bool(false)});
    EXPECT_EQ(a.Nums(), (Nums{3, 2, 1}));

    ASSERT_TRUE(Builtin_Register("test_compare_descending", compare_descending, 2));
    Val b = Val::Array({2, 9, 4, 4, 1});
    // A plain number names a function; it is not the ascending flag.
    Call("array_sort", {b, Builtin_IndexOf("test_compare_descending")});
    EXPECT_EQ(b.Nums(), (Nums{9, 4, 4, 2, 1}));
    EXPECT_TRUE(Errors().empty());

    Val frozen = Val::Array({2, 1});
    frozen.v.arr->m_flags |= k_RefArrayImmutable;
    Call("array_sort", {frozen, Val::Bool(true)});
    EXPECT_EQ(LastError(), "array_sort :: argument 0 cannot be an immutable array");
    EXPECT_EQ(frozen.Nums(), (Nums{2, 1}));
}

TEST_F(ArrayBuiltins, ShufflesKeepTheElementsAndReplayFromASeed)
{
    EXPECT_EQ(Call("array_shuffle", {Val::Array({1, 2, 3, 4}), 0, -1}).Nums(), (Nums{1}));
    EXPECT_EQ(Call("array_shuffle", {Val::Array({1, 2, 3, 4}), 10}).Length(), 0);

    auto shuffled = [this](uint32_t seed) {
        Random_Seed(seed);
        Val a = Val::Array({1, 2, 3, 4, 5, 6, 7, 8});
        Call("array_shuffle_ext", {a, 2, 4});
        return a.Nums();
    };
    Nums first = shuffled(77);
    EXPECT_EQ(first, shuffled(77));
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 2);
    EXPECT_EQ(first[6], 7);
    EXPECT_EQ(first[7], 8);
    Nums middle(first.begin() + 2, first.begin() + 6);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (Nums{3, 4, 5, 6}));
}

} // namespace
