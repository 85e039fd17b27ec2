// The higher-order array built-ins: the walk order and the arguments the function sees,
// what each does with the results, early stops, and walks over arrays the function shrinks.
#include "tests/script/builtins_fixture.h"

using namespace builtintest;

namespace {

using Nums = std::vector<double>;

// What the recording functions saw: "(element,index)" per call.
std::vector<std::string> g_calls;
Val* g_walked = nullptr;

std::string text_of(const RValue& v) { return RValue_TextOf(&v); }

void record(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string call = "(";
    for (int i = 0; i < argc; ++i) call += (i ? "," : "") + text_of(args[i]);
    g_calls.push_back(call + ")");
    // Answers element * 10 + index for numbers, so that map results show both.
    if (argc == 2 && args[0].Is(RValueKind::Number)) value_from_real(&result, args[0].real * 10 + args[1].real);
}

void is_even(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    record(result, nullptr, nullptr, argc, args);
    value_from_bool(&result, int64_t(args[0].real) % 2 == 0);
}

void below_three(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    record(result, nullptr, nullptr, argc, args);
    value_from_bool(&result, args[0].real < 3);
}

// Joins the accumulator's and the element's texts.
void join(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    record(result, nullptr, nullptr, argc, args);
    RValue_AssignString(&result, (text_of(args[0]) + text_of(args[1])).c_str());
}

// Removes the walked array's last element on every call.
void shrink(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    record(result, self, other, argc, args);
    RValue* pop_args[] = {&g_walked->v};
    RValue popped;
    value_from_undefined(&popped);
    Builtin_Call(self, other, popped, 1, Builtin_IndexOf("array_pop"), pop_args);
    free_value(&popped);
    value_from_bool(&result, true);
}

class HigherOrder : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        g_calls.clear();
        g_walked = nullptr;
        Builtin_Register("t_record", record, -1);
        Builtin_Register("t_is_even", is_even, 2);
        Builtin_Register("t_below_three", below_three, 2);
        Builtin_Register("t_join", join, 3);
        Builtin_Register("t_shrink", shrink, 2);
    }
    static Val Fn(const char* name) { return Val(Builtin_IndexOf(name)); }
    using Calls = std::vector<std::string>;
};

TEST_F(HigherOrder, ForeachWalksBackwardFromANegativeOffset)
{
    Call("array_foreach", {Val::Array({1, 2, 3}), Fn("t_record"), -1, -2});
    EXPECT_EQ(g_calls, (Calls{"(3,2)", "(2,1)"}));
}

TEST_F(HigherOrder, MapPutsResultsAtWalkPositions)
{
    Val mapped = Call("array_map", {Val::Array({1, 2, 3}), Fn("t_record"), 1});
    EXPECT_EQ(mapped.Nums(), (Nums{21, 32}));
    EXPECT_EQ(Call("array_map", {Val::Array({1})}).Length(), 0);
    EXPECT_EQ(LastError(), "array_map : requires at least 2 arguments");

    Val a = Val::Array({1, 2, 3});
    EXPECT_EQ(Call("array_map_ext", {a, Fn("t_record"), -1, -2}).Num(), 2);
    EXPECT_EQ(a.Nums(), (Nums{1, 21, 32}));
}

TEST_F(HigherOrder, FiltersKeepWhatTheFunctionApproves)
{
    EXPECT_EQ(Call("array_filter", {Val::Array({1, 2, 3, 4}), Fn("t_is_even")}).Nums(), (Nums{2, 4}));
    Val a = Val::Array({1, 2, 3, 4});
    EXPECT_EQ(Call("array_filter_ext", {a, Fn("t_is_even")}).Num(), 2);
    EXPECT_EQ(a.Nums(), (Nums{2, 4, 3, 4}));
    Val b = Val::Array({1, 2, 3, 4});
    EXPECT_EQ(Call("array_filter_ext", {b, Fn("t_is_even"), -1, -4}).Num(), 2);
    EXPECT_EQ(b.Nums(), (Nums{1, 2, 2, 4}));  // kept 4 then 2, closing up from index 3 backward
    EXPECT_EQ(Call("array_copy_while", {Val::Array({1, 2, 3, 1}), Fn("t_below_three")}).Nums(), (Nums{1, 2}));
}

TEST_F(HigherOrder, ReduceStartsFromTheInitialValueOrTheFirstElement)
{
    Call("array_reduce", {Val::Array({}), Fn("t_join")});
    EXPECT_EQ(LastError(), "array_reduce :: called with both empty array and no initial value");
    EXPECT_EQ(Call("array_reduce", {Val::Array({}), Fn("t_join"), 5}).Num(), 5);
    EXPECT_EQ(Call("array_reduce", {Val::Array({7}), Fn("t_join")}).Num(), 7);
    EXPECT_TRUE(g_calls.empty());

    Val words = Val::Array({"a", "b"});
    EXPECT_EQ(Call("array_reduce", {words, Fn("t_join")}).Text(), "ab");
    EXPECT_EQ(g_calls, (Calls{"(a,b,1)"}));
    EXPECT_EQ(words.Texts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Call("array_reduce", {Val::Array({"x", "y", "z"}), Fn("t_join"), ">", 2, -3}).Text(), ">zyx");
}

TEST_F(HigherOrder, DecisionsStopEarlyAndAnswerIndices)
{
    EXPECT_TRUE(Call("array_all", {Val::Array({}), Fn("t_is_even")}).Num());
    EXPECT_FALSE(Call("array_any", {Val::Array({}), Fn("t_is_even")}).Num());
    EXPECT_TRUE(g_calls.empty());

    EXPECT_TRUE(Call("array_any", {Val::Array({1, 2, 3}), Fn("t_is_even")}).Num());
    EXPECT_EQ(g_calls, (Calls{"(1,0)", "(2,1)"}));
    g_calls.clear();
    EXPECT_FALSE(Call("array_all", {Val::Array({2, 3, 4}), Fn("t_is_even")}).Num());
    EXPECT_EQ(g_calls, (Calls{"(2,0)", "(3,1)"}));
    // The index in the array, not the walk position.
    EXPECT_EQ(Call("array_find_index", {Val::Array({1, 3, 4, 6}), Fn("t_is_even"), 2}).Num(), 2);
    EXPECT_EQ(Call("array_find_index", {Val::Array({1, 3}), Fn("t_is_even")}).Num(), -1);
}

TEST_F(HigherOrder, CreateExtCallsForEachIndexInOrder)
{
    Val made = Call("array_create_ext", {3, Fn("t_record")});
    EXPECT_EQ(g_calls, (Calls{"(0)", "(1)", "(2)"}));
    EXPECT_EQ(made.Length(), 3);
    EXPECT_EQ(Call("array_create_ext", {0, Fn("t_record")}).Length(), 0);
}

TEST_F(HigherOrder, RefusedArgumentsDoNothing)
{
    Call("array_foreach", {5, Fn("t_record")});
    EXPECT_EQ(LastError(), "array_foreach :: argument 0 is not an array");
    Call("array_foreach", {Val::Array({1}), "no function"});
    EXPECT_EQ(LastError(), "array_foreach :: argument 1 is neither a method or a function");
    Call("array_foreach", {Val::Array({1})});
    EXPECT_EQ(LastError(), "array_foreach :: argument 1 is neither a method or a function");
    EXPECT_TRUE(g_calls.empty());
}

// A function that shortens the array it walks: positions that no longer exist are skipped,
// never read (the count was fixed before the walk).
TEST_F(HigherOrder, AShrunkArrayIsNotReadPastItsEnd)
{
    struct Case {
        const char* name;
        Calls expected;
    } cases[] = {
        {"array_foreach", {"(1,0)", "(2,1)"}},
        {"array_map", {"(1,0)", "(2,1)"}},
        {"array_filter", {"(1,0)", "(2,1)"}},
        {"array_all", {"(1,0)", "(2,1)"}},
        {"array_filter_ext", {"(1,0)", "(2,1)"}},
        {"array_map_ext", {"(1,0)", "(2,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        Val a = Val::Array({1, 2, 3, 4});
        g_walked = &a;
        Call(c.name, {a, Fn("t_shrink")});
        EXPECT_EQ(g_calls, c.expected);
        EXPECT_EQ(a.Length(), 2);
    }
    g_calls.clear();
    Val a = Val::Array({"a", "b", "c", "d"});
    g_walked = &a;
    Call("array_reduce", {a, Fn("t_shrink"), "x"});
    EXPECT_EQ(g_calls, (Calls{"(x,a,0)", "(1,b,1)"}));
}

} // namespace
