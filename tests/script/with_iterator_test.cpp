// The with iterator: the order of all and of an object's instances, the targets that run
// nothing, self and other around the body, instances made or destroyed inside a block, and
// the reports of the checked variable read.
#include <vector>

#include "engine/script/with_iterator.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

class WithIteration : public ScriptTest {
public:
    FakeWorld& World() { return world; }

    // Runs a with block as compiled code does and answers the self of each pass.
    std::vector<QJObjectBase*> Visit(const RValue& target, int32_t* count = nullptr,
                                     void (*body)(WithIteration&, CInstance*) = nullptr)
    {
        std::vector<QJObjectBase*> seen;
        WithIterator it;
        int32_t n = WithIterator_Begin(&it, &self, &other, &target);
        if (count) *count = n;
        if (n > 0) {
            do {
                seen.push_back(self);
                if (body) body(*this, self);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        return seen;
    }

    CInstance* self = nullptr;
    CInstance* other = nullptr;
};

TEST_F(WithIteration, AllVisitsTheRoomFromLastToFirst)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 1);
    CInstance* c = world.Add(100003, 2);
    CInstance* caller = world.Add(100009, 5, 0);  // not in the room: only the caller
    self = caller;
    int32_t count = 0;
    CInstance* other_in_body = nullptr;
    WithIterator it;
    RValue all = Number(-3);
    count = WithIterator_Begin(&it, &self, &other, &all);
    other_in_body = other;
    std::vector<QJObjectBase*> seen;
    do seen.push_back(self);
    while (WithIterator_Next(&it, &self));
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, (std::vector<QJObjectBase*>{c, b, a}));
    EXPECT_EQ(other_in_body, caller);
    EXPECT_EQ(self, caller);
    EXPECT_EQ(other, nullptr);
}

TEST_F(WithIteration, TargetsThatRunNothingLeaveSelfAndOther)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 0);
    a->m_inst_flags |= k_InstDeactivatedFlag;
    b->m_inst_flags |= k_InstScheduledDestroyFlag;
    CInstance* me = world.Add(100005, 3, 0);
    CInstance* you = world.Add(100006, 3, 1);
    RValue undefined;
    value_from_undefined(&undefined);
    struct Case {
        const char* name;
        RValue target;
        int32_t count;
    } cases[] = {
        {"noone", Number(-4), -1}, {"global", Number(-5), -1}, {"-7", Number(-7), -1},
        {"undefined", undefined, -1}, {"-8", Number(-8), 0}, {"-9", Number(-9), 0},
        {"all, every instance inactive", Number(-3), 0}, {"object without instances", Number(7), 0},
        {"unknown instance id", Number(100077), 0}, {"inactive instance id", Number(100001), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self = me;
        other = you;
        int32_t count = 99;
        EXPECT_TRUE(Visit(c.target, &count).empty());
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(self, me);
        EXPECT_EQ(other, you);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WithIteration, SelfOtherAndOneInstanceSwapForTheBody)
{
    CInstance* me = world.Add(100005, 3);
    CInstance* you = world.Add(100006, 4);
    CInstance* it_one = world.Add(100007, 4);
    struct Case {
        const char* name;
        double target;
        CInstance* body_self;
    } cases[] = {{"self", -1, me}, {"-6", -6, me}, {"other", -2, you}, {"instance id", 100007, it_one}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self = me;
        other = you;
        CInstance* body_other = nullptr;
        WithIterator it;
        RValue target = Number(c.target);
        ASSERT_EQ(WithIterator_Begin(&it, &self, &other, &target), 1);
        EXPECT_EQ(self, c.body_self);
        body_other = other;
        EXPECT_FALSE(WithIterator_Next(&it, &self));
        WithIterator_End(&it, &self, &other);
        EXPECT_EQ(body_other, me);
        EXPECT_EQ(self, me);
        EXPECT_EQ(other, you);
    }
}

TEST_F(WithIteration, AStructBecomesSelf)
{
    QJObjectBase* s = NewStruct();
    CInstance* me = world.Add(100005, 3);
    self = me;
    int32_t count = 0;
    std::vector<QJObjectBase*> seen = Visit(Object(s), &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(seen, (std::vector<QJObjectBase*>{s}));
    EXPECT_EQ(self, me);
}

TEST_F(WithIteration, AnObjectVisitsDescendantsAndDeferredInstancesOnce)
{
    world.parents[1] = 0;
    CInstance* parent_inst = world.Add(100001, 0);
    CInstance* child_inst = world.Add(100002, 1);
    world.Add(100003, 2);  // another object: not visited
    CInstance* creating = world.Add(100004, 1, 0);
    // The child is also on a creation list: it is collected once, at its last place.
    world.creating[1].push_back(child_inst);
    CInstance* unrelated_creating = world.Add(100005, 2, 1);
    (void)unrelated_creating;
    int32_t count = 0;
    std::vector<QJObjectBase*> seen = Visit(Number(0), &count);
    // Collected: parent, creating, child; visited from the last.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, (std::vector<QJObjectBase*>{child_inst, creating, parent_inst}));
}

TEST_F(WithIteration, InstancesMadeOrDestroyedInsideTheBlock)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 0);
    CInstance* c = world.Add(100003, 0);
    int32_t count = 0;
    static CInstance* s_a;
    s_a = a;
    std::vector<QJObjectBase*> seen = Visit(Number(-3), &count, [](WithIteration& t, CInstance* inst) {
        // The first instance visited destroys one that is still to come and makes a new one.
        if (inst->m_id == 100003) {
            s_a->m_inst_flags |= k_InstDeletedFlag;
            t.World().room.erase(t.World().room.begin());
            t.World().Add(100010, 0);
        }
    });
    // The block walks what it collected at its start: the new instance waits for the next
    // block, and the destroyed one (its record still alive) is still handed to the body.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, (std::vector<QJObjectBase*>{c, b, a}));
    EXPECT_EQ(Visit(Number(-3)).size(), 3u);  // b, c and the new one
}

TEST_F(WithIteration, NestedBlocksEachKeepTheirOwnList)
{
    world.Add(100001, 0);
    world.Add(100002, 1);
    world.Add(100003, 0);
    static int s_inner_passes;
    s_inner_passes = 0;
    static std::vector<QJObjectBase*> s_outer;
    s_outer.clear();
    Visit(Number(-3), nullptr, [](WithIteration& t, CInstance* inst) {
        s_outer.push_back(inst);
        CInstance* saved_self = t.self;
        CInstance* saved_other = t.other;
        s_inner_passes += int(t.Visit(Number(0)).size());
        EXPECT_EQ(t.self, saved_self);
        EXPECT_EQ(t.other, saved_other);
    });
    EXPECT_EQ(s_outer.size(), 3u);
    EXPECT_EQ(s_inner_passes, 3 * 2);
}

TEST_F(WithIteration, AnUnusableTargetIsReported)
{
    RValue array;
    array.arr = RefArray_Create();
    array.kind = uint32_t(RValueKind::Array);
    array.flags = 0;
    int32_t count = 99;
    EXPECT_TRUE(Visit(array, &count).empty());
    EXPECT_EQ(count, 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "invalid with reference");
    free_value(&array);
}

TEST_F(WithIteration, AnExceptionInTheBodyFreesTheList)
{
    world.Add(100001, 0);
    world.Add(100002, 0);
    WithIterator it;
    RValue all = Number(-3);
    ASSERT_EQ(WithIterator_Begin(&it, &self, &other, &all), 2);
    ASSERT_NE(it.list, nullptr);
    with_iterator_free(&it);
    EXPECT_EQ(it.list, nullptr);
    EXPECT_FALSE(WithIterator_Next(&it, &self));
}

TEST_F(WithIteration, CheckedReadsReportWhyTheyFailed)
{
    world.names[4] = "oCard";
    int32_t hp = Variable_FindOrAddSlot(nullptr, "hp");
    RValue out;
    value_from_undefined(&out);
    EXPECT_FALSE(Variable_GetFromIdChecked_2(4, hp, k_NoArrayIndex, &out));
    EXPECT_FALSE(Variable_GetFromIdChecked_2(-7, hp, 2, &out));
    // An instance that never set the variable.
    world.Add(100001, 4);
    EXPECT_FALSE(Variable_GetFromIdChecked_2(100001, hp, 3, &out));
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[0], "Unable to find any instance for object index '4' name 'oCard'");
    EXPECT_EQ(Errors()[1], "Unable to find any instance for object index '-7' name '<undefined>'");
    EXPECT_EQ(Errors()[2], "Variable Get 100001 (" + std::to_string(hp) + ", 3)");

    CInstance* inst = world.Add(100002, 4);
    RValue five = Number(5);
    Variable_SetOnObject(inst, hp, k_NoArrayIndex, &five);
    EXPECT_TRUE(Variable_GetFromIdChecked_2(100002, hp, k_NoArrayIndex, &out));
    EXPECT_EQ(Real(out), 5);
}

} // namespace
