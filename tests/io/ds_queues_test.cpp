// Priority queues, queues and stacks through the registry by name: the search among equal
// priorities, removal by moving the last pair in, queue compaction, and the empty answers.
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsSmall : public DsTest {
protected:
    // The pairs as "value:priority" in position order.
    std::vector<std::string> Pairs(const Val& p)
    {
        CDS_Priority* r = DsPriorities().At(Slot(p));
        std::vector<std::string> out;
        for (int32_t i = 0; i < r->m_count; ++i)
            out.push_back(Val::Of(r->m_values[i]).Text() + ":" + Val::Of(r->m_priorities[i]).Text());
        return out;
    }
};

TEST_F(DsSmall, PriorityPrefersTheLowestPositionAmongEquals)
{
    Val p = Call("ds_priority_create");
    Call("ds_priority_add", {p, "a", 5});
    Call("ds_priority_add", {p, "b", 5});
    Call("ds_priority_add", {p, "c", 1});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "a");
    EXPECT_EQ(Call("ds_priority_delete_max", {p}).Text(), "a");
    EXPECT_EQ(Pairs(p), (std::vector<std::string>{"c:1", "b:5"}));
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "b");
    EXPECT_EQ(Call("ds_priority_find_min", {p}).Text(), "c");
    EXPECT_EQ(Call("ds_priority_find_priority", {p, "b"}).Num(), 5);
    Call("ds_priority_change_priority", {p, "b", 0});
    Call("ds_priority_change_priority", {p, "absent", 9});
    EXPECT_EQ(Pairs(p), (std::vector<std::string>{"c:1", "b:0"}));
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).Text(), "b");
    EXPECT_EQ(Call("ds_priority_size", {p}).Num(), 1);
}

TEST_F(DsSmall, PriorityDeleteValueMovesTheLastPairIn)
{
    Val p = Call("ds_priority_create");
    for (auto [v, pr] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}}) Call("ds_priority_add", {p, v, pr});
    Call("ds_priority_delete_value", {p, "a"});
    EXPECT_EQ(Pairs(p), (std::vector<std::string>{"c:3", "b:2"}));
    Call("ds_priority_delete_value", {p, "zz"});
    EXPECT_EQ(Call("ds_priority_size", {p}).Num(), 2);
    Val copy = Call("ds_priority_create");
    Call("ds_priority_copy", {copy, p});
    EXPECT_EQ(Pairs(copy), Pairs(p));
    Call("ds_priority_clear", {p});
    EXPECT_EQ(Call("ds_priority_empty", {p}).Num(), 1);
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).Num(), 0);
    EXPECT_EQ(Call("ds_priority_delete_max", {p}).v.kind, uint32_t(RValueKind::Number));
    EXPECT_TRUE(Call("ds_priority_find_min", {p}).IsUndefined());
    EXPECT_TRUE(Call("ds_priority_find_priority", {p, "c"}).IsUndefined());
}

TEST_F(DsSmall, QueueCompactsOnlyPastSixteenAndHalfTheTail)
{
    Val q = Call("ds_queue_create");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {q, i});
    CDS_Queue* r = DsQueues().At(Slot(q));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(Call("ds_queue_dequeue", {q}).Num(), i);
    EXPECT_EQ(r->m_head, 17) << "17 > 40 / 2 is false: no compaction";
    EXPECT_EQ(r->m_tail, 40);
    for (int i = 17; i < 21; ++i) Call("ds_queue_dequeue", {q});
    EXPECT_EQ(r->m_head, 0);
    EXPECT_EQ(r->m_tail, 19);
    EXPECT_EQ(r->m_values[0].real, 21);
    EXPECT_EQ(r->m_values[18].real, 39);
    EXPECT_EQ(r->m_values[19].kind, uint32_t(RValueKind::Number));
    EXPECT_EQ(r->m_values[19].real, 0) << "vacated slots hold the number 0";
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 19);
    EXPECT_EQ(Call("ds_queue_head", {q}).Num(), 21);
    EXPECT_EQ(Call("ds_queue_tail", {q}).Num(), 39);
}

TEST_F(DsSmall, QueueAndStackBasics)
{
    Val q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, 1, 2, 3});
    EXPECT_EQ(Call("ds_queue_head", {q}).Num(), 1);
    EXPECT_EQ(Call("ds_queue_tail", {q}).Num(), 3);
    Call("ds_queue_clear", {q});
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 0);
    EXPECT_TRUE(Call("ds_queue_dequeue", {q}).IsUndefined());
    EXPECT_TRUE(Call("ds_queue_head", {q}).IsUndefined());
    Call("ds_queue_enqueue", {q, "again"});
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 1);
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).Text(), "again");
    EXPECT_EQ(Call("ds_queue_empty", {q}).Num(), 1);

    Val s = Call("ds_stack_create");
    Call("ds_stack_push", {s, 1, 2, 3});
    EXPECT_EQ(Call("ds_stack_top", {s}).Num(), 3);
    Val copy = Call("ds_stack_create");
    Call("ds_stack_copy", {copy, s});
    EXPECT_EQ(Call("ds_stack_pop", {s}).Num(), 3);
    EXPECT_EQ(Call("ds_stack_pop", {s}).Num(), 2);
    EXPECT_EQ(Call("ds_stack_size", {s}).Num(), 1);
    EXPECT_EQ(Call("ds_stack_size", {copy}).Num(), 3);
    Call("ds_stack_clear", {s});
    EXPECT_TRUE(Call("ds_stack_pop", {s}).IsUndefined());
    EXPECT_TRUE(Call("ds_stack_top", {s}).IsUndefined());
    EXPECT_EQ(Call("ds_stack_empty", {s}).Num(), 1);
    Call("ds_stack_destroy", {s});
    Errors().clear();
    Call("ds_stack_destroy", {s});
    EXPECT_EQ(LastError(), "ds_stack_destroy argument 1 invalid reference to (ds_stack) - requested 0 max is 2");
}

} // namespace
