// Lists through the registry by name: growth rules, positions at and past the ends, the search
// tolerance, marks and nested destruction, copies, sort and shuffle, and the messages.
#include "engine/core/random.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsList : public DsTest {};

TEST_F(DsList, SetPastTheEndFillsWithZeroAndGrowsToCountPlus16)
{
    Val l = List();
    Call("ds_list_set", {l, 5, "x"});
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 6);
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"0", "0", "0", "0", "0", "x"}));
    EXPECT_EQ(ListRecord(l)->m_capacity, 22);
    // The post form answers what the slot held: a fresh slot holds the number 0.
    Val fresh = List();
    Val old = Call("ds_list_set_post", {fresh, 5, "y"});
    EXPECT_EQ(old.Num(), 0);
    EXPECT_EQ(Call("ds_list_set_post", {fresh, 5, "z"}).Text(), "y");
    EXPECT_EQ(Call("ds_list_set_pre", {fresh, 1, "w"}).Text(), "w");
    EXPECT_EQ(Texts(fresh), (std::vector<std::string>{"0", "w", "0", "0", "0", "z"}));
}

TEST_F(DsList, AppendingGrowsBy16UntilAnEighthIsMore)
{
    Val l = List();
    struct Step {
        int adds_to;
        int32_t capacity;
    };
    const Step steps[] = {{1, 16}, {16, 16}, {17, 32}, {128, 128}, {129, 144}, {145, 162}};
    int added = 0;
    for (const Step& s : steps) {
        while (added < s.adds_to) Call("ds_list_add", {l, added++});
        SCOPED_TRACE(s.adds_to);
        EXPECT_EQ(ListRecord(l)->m_capacity, s.capacity);
    }
    EXPECT_EQ(Call("ds_list_find_value", {l, 144}).Num(), 144);
    // Several values in one call arrive in order.
    Val m = List({"a", "b", "c"});
    EXPECT_EQ(Texts(m), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(DsList, InsertDeleteAndReplaceAtTheEnds)
{
    Val l = List({"a", "b"});
    Call("ds_list_insert", {l, 2, "end"});   // at count: appends
    Call("ds_list_insert", {l, 4, "past"});  // count + 1: nothing
    Call("ds_list_insert", {l, -1, "neg"});
    Call("ds_list_insert", {l, 0, "first"});
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"first", "a", "b", "end"}));
    Call("ds_list_delete", {l, 4});  // at count: nothing
    Call("ds_list_delete", {l, 1});
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"first", "b", "end"}));
    // The vacated slot reads as the number 0 again.
    EXPECT_EQ(ListRecord(l)->m_elements[3].kind, uint32_t(RValueKind::Number));
    Call("ds_list_replace", {l, 2, "last"});
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"first", "b", "last"}));
    ExpectErrors({
        {"ds_list_replace", {l, 3, "x"}, "ds_list_replace :: Trying to access an out-of-bounds index [| 3]"},
        {"ds_list_set_post", {l, -2, "x"}, "DS_LIST index is negative (-2)\n"},
        {"ds_list_set_pre", {l, -1, "x"}, "DS_LIST index is negative (-1)\n"},
    });
    Errors().clear();
    Call("ds_list_set", {l, -3, "x"});
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(console, "LIST " + std::to_string(Slot(l)) + " index is negative (-3)\n");
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"first", "b", "last"}));
}

TEST_F(DsList, OutOfRangeReadsAnswerUndefinedOrMinusOne)
{
    Val l = List({"a"});
    for (int pos : {-1, 1}) {
        SCOPED_TRACE(pos);
        EXPECT_TRUE(Call("ds_list_find_value", {l, pos}).IsUndefined());
        EXPECT_TRUE(Call("ds_list_is_map", {l, pos}).IsUndefined());
        EXPECT_TRUE(Call("ds_list_is_list", {l, pos}).IsUndefined());
        EXPECT_EQ(Call("ds_list_mark_as_map", {l, pos}).Num(), -1);
    }
    EXPECT_EQ(Call("ds_list_find_index", {l, "b"}).Num(), -1);
}

TEST_F(DsList, FindMatchesStringsByTheirBytesAndNumbersAgainstStrings)
{
    Val l = List({"ab", 3, "abc", "1", "abc"});
    EXPECT_EQ(Call("ds_list_find_index", {l, "abc"}).Num(), 2) << "the first of two";
    EXPECT_EQ(Call("ds_list_find_index", {l, "ab"}).Num(), 0);
    EXPECT_EQ(Call("ds_list_find_index", {l, "a"}).Num(), -1);
    EXPECT_EQ(Call("ds_list_find_index", {l, "abcd"}).Num(), -1);
    EXPECT_EQ(Call("ds_list_find_index", {l, "3"}).Num(), 1) << "a string against a number is parsed";
    EXPECT_EQ(Call("ds_list_find_index", {l, 1}).Num(), 3);
}

TEST_F(DsList, FindUsesTheToleranceWhichSetPrecisionChanges)
{
    Val l = List({0, 1});
    EXPECT_EQ(Call("ds_list_find_index", {l, 1.000000001}).Num(), 1);
    EXPECT_EQ(Call("ds_list_find_index", {l, 1.1}).Num(), -1);
    EXPECT_EQ(Call("ds_list_find_index", {l, 1.4}).Num(), -1);
    EXPECT_TRUE(Call("ds_set_precision", {-0.5}).IsUndefined());
    EXPECT_EQ(DsPrecision, 0.5);
    EXPECT_EQ(Call("ds_list_find_index", {l, 1.4}).Num(), 1);
}

TEST_F(DsList, AMarkedMapIsOwnedAndDestroyedWithTheList)
{
    Val m = Call("ds_map_create");
    Val l = List({m});
    Val marked = Call("ds_list_mark_as_map", {l, 0});
    EXPECT_EQ(marked.v.kind, uint32_t(RValueKind::Ref)) << "the copy handed out carries no mark";
    EXPECT_EQ(Call("ds_list_is_map", {l, 0}).v.kind, uint32_t(RValueKind::Bool));
    EXPECT_EQ(Call("ds_list_is_map", {l, 0}).Num(), 1);
    EXPECT_EQ(Call("ds_list_is_list", {l, 0}).Num(), 0);
    Val found = Call("ds_list_find_value", {l, 0});
    EXPECT_EQ(found.v.kind, uint32_t(RValueKind::Ref));
    EXPECT_EQ(found.v.v64, m.v.v64);
    // Deleting the element leaves the map; destroying the list takes a marked one along.
    Val keep = Call("ds_map_create");
    Val l2 = List({keep});
    Call("ds_list_mark_as_map", {l2, 0});
    Call("ds_list_delete", {l2, 0});
    Call("ds_list_destroy", {l});
    EXPECT_EQ(Call("ds_exists", {m, 1}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {keep, 1}).Num(), 1);
}

TEST_F(DsList, CopiesShareMarkedStructuresAndTheFirstClearDestroysThem)
{
    Val inner = List({"x"});
    Val a = List({inner});
    Call("ds_list_mark_as_list", {a, 0});
    Val b = List({"old", "values", "here"});
    Call("ds_list_copy", {b, a});
    EXPECT_EQ(Call("ds_list_size", {b}).Num(), 1);
    EXPECT_EQ(Call("ds_list_is_list", {b, 0}).Num(), 1);
    EXPECT_EQ(ListRecord(b)->m_capacity, ListRecord(a)->m_capacity);
    Call("ds_list_clear", {a});
    EXPECT_EQ(Call("ds_list_size", {a}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {inner, 2}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {a, 2}).Num(), 1) << "a cleared list stays";
}

TEST_F(DsList, SortOrdersByComparisonEitherWay)
{
    Val n = List({3, 1, 2, 1.000000001});
    Call("ds_list_sort", {n, Val::Bool(false)});
    EXPECT_EQ(Call("ds_list_find_value", {n, 0}).Num(), 3);
    EXPECT_EQ(Call("ds_list_find_value", {n, 1}).Num(), 2);
    Val s = List({"b", "c", "a"});
    Call("ds_list_sort", {s, Val::Bool(true)});
    EXPECT_EQ(Texts(s), (std::vector<std::string>{"a", "b", "c"}));
    // Kinds that order inconsistently against each other still sort without harm.
    Val mixed = List({3, "b", 1, "a", 2, "c", Val(), 0});
    Call("ds_list_sort", {mixed, Val::Bool(false)});
    EXPECT_EQ(Call("ds_list_size", {mixed}).Num(), 8);
}

TEST_F(DsList, ShuffleDrawsEightPairsPerElement)
{
    Random_Seed(77);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 17; ++i) draws.push_back(Random_Next());
    Random_Seed(77);
    Val one = List({"only"});
    Call("ds_list_shuffle", {one});
    EXPECT_EQ(Texts(one), (std::vector<std::string>{"only"}));
    EXPECT_EQ(Random_Next(), draws[16]) << "8 swaps of two draws each";
    Random_Seed(77);
    Call("ds_list_shuffle", {List()});
    EXPECT_EQ(Random_Next(), draws[0]) << "an empty list draws nothing";
    Val many = List({1, 2, 3, 4, 5, 6});
    Call("ds_list_shuffle", {many});
    Call("ds_list_sort", {many, Val::Bool(true)});
    EXPECT_EQ(Texts(many), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(DsList, HandlesAreCheckedAndTheLowestFreeSlotReused)
{
    Val a = List();
    Val b = List();
    ASSERT_EQ(Slot(a), 0);
    ASSERT_EQ(Slot(b), 1);
    Call("ds_list_destroy", {a});
    Call("ds_list_destroy", {a});  // within the count: nothing
    Val c = List();
    EXPECT_EQ(c.v.v64, a.v.v64);
    EXPECT_EQ(Call("ds_list_size", {1}).Num(), 0) << "a bare slot number names the list";
    ExpectErrors({
        {"ds_list_destroy", {5}, "ds_list_destroy argument 1 invalid reference to (ds_list) - requested 5 max is 2"},
        {"ds_list_size", {Ref(k_RefDsMap, 0)}, "ds_list_size argument 1 invalid reference to (ds_list) - requested -1 max is 2"},
        {"ds_list_add", {Val(), 1}, "ds_list_add argument 1 invalid reference to (ds_list) - requested -1 max is 2"},
    });
    Call("ds_list_destroy", {c});
    Errors().clear();
    Call("ds_list_size", {c});
    EXPECT_EQ(Errors().front(), "ds_list_size argument 1 invalid reference to (ds_list) - requested 0 max is 2");
}

TEST_F(DsList, WrongTypedHandlesNameTheExpectedType)
{
    Val m = Call("ds_map_create");
    Errors().clear();
    Call("ds_list_size", {m});
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
}

TEST_F(DsList, HugePositionsAreRefusedAndAllocateNothing)
{
    Val l = List({"a"});
    int32_t capacity = ListRecord(l)->m_capacity;
    Errors().clear();
    Call("ds_list_set", {l, 2147483647, 0});
    EXPECT_EQ(LastError(), "ds_list_set :: size 2147483648 is over the limit of 67108864 values");
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 1);
    EXPECT_EQ(ListRecord(l)->m_capacity, capacity);
    Call("ds_list_set_post", {l, 67108864, 0});
    EXPECT_EQ(LastError(), "ds_list_set_post :: size 67108865 is over the limit of 67108864 values");
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 1);
}

TEST_F(DsList, EngineEntryPoints)
{
    int32_t index = DsList_CreateIndex();
    DsList_AddInt64(index, int64_t(1) << 40);
    Val m = Call("ds_map_create");
    DsList_AddMap(index, Slot(m));
    Val l = Ref(k_RefDsList, index);
    EXPECT_EQ(Call("ds_list_find_value", {l, 0}).v.kind, uint32_t(RValueKind::Int64));
    EXPECT_EQ(Call("ds_list_is_map", {l, 1}).Num(), 1);
    EXPECT_EQ(DsList_Get(index)->Size(), 2);
    EXPECT_EQ(DsList_Get(index)->Get(2), nullptr);
    DsList_ClearIndex(index);
    EXPECT_EQ(Call("ds_exists", {m, 1}).Num(), 0);
    Errors().clear();
    EXPECT_EQ(DsList_Get(40), nullptr);
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
}

} // namespace
