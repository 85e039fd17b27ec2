// The collision tree kept in step with instances (entry, moves, removal, rebuilds) and the
// collision event pass: pairs once each way per step, the stamp, solid put-back, instances
// destroyed by an earlier pair.
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "collision_fixture.h"
#include "engine/object/bounding_box.h"
#include "engine/object/rtree.h"

namespace {

using namespace collision_test;

std::set<CInstance*> tree_items()
{
    std::set<CInstance*> out;
    if (RTree* t = CollisionTree_Get()) {
        std::vector<CInstance*> v;
        t->Items(v);
        out.insert(v.begin(), v.end());
    }
    return out;
}

bool in_tree_at(CInstance* inst)
{
    RTree* t = CollisionTree_Get();
    if (t == nullptr) return false;
    RTreeRect r = RTreeRect_FromBox(inst->m_bbox);
    const float lo[2] = {r.min_x, r.min_y}, hi[2] = {r.max_x, r.max_y};
    struct Ctx {
        CInstance* who;
        bool found;
    } ctx{inst, false};
    t->Search(lo, hi,
              [](CInstance* i, void* c) {
                  auto* x = static_cast<Ctx*>(c);
                  x->found |= i == x->who;
                  return true;
              },
              &ctx);
    return ctx.found;
}

class TreeTest : public CollisionWorldTest {};

TEST_F(TreeTest, OnlyCollidingSolidOrQueriedObjectsEnterTheTree)
{
    // oA and oB collide with each other; oS is solid; oC is neither.
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB"), obj("oS", {}, true), obj("oC")});
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(1, 50, 0);
    CInstance* s = add(2, 100, 0);
    CInstance* c = add(3, 150, 0);
    EXPECT_EQ(tree_items(), (std::set<CInstance*>{a, b, s}));
    for (CInstance* i : {a, b, s}) EXPECT_NE(i->m_inst_flags & k_IfInTree, 0u);
    EXPECT_EQ(c->m_inst_flags & k_IfInTree, 0u);
    // Both objects of a collision event are queued for the pass; the solid one is not.
    std::vector<CInstance*> check;
    CollisionTree_CheckList(check);
    EXPECT_EQ(check, (std::vector<CInstance*>{b, a}));
    // An instance without sprite or mask gets a point box and stays out.
    CInstance* bare = make(0, 5, 5);
    Instance_SetSpriteIndex(bare, -1);
    CollisionTree_AddInstance(bare);
    EXPECT_EQ(bare->m_inst_flags & k_IfInTree, 0u);
}

TEST_F(TreeTest, MovesAreQueuedAndFlushedIntoTheTree)
{
    load_objects({obj("oS", {}, true)});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.0f, 400.0f);
    std::vector<CInstance*> all;
    for (int i = 0; i < 120; ++i) all.push_back(add(0, pos(rng), pos(rng)));
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 60; ++i) {
            CInstance* inst = all[size_t(rng() % all.size())];
            Instance_SetPosition(inst, pos(rng), pos(rng));
        }
        std::vector<CInstance*> moved;
        CollisionTree_MovedList(moved);
        EXPECT_FALSE(moved.empty());
        CollisionTree_FlushMoved();
        CollisionTree_MovedList(moved);
        EXPECT_TRUE(moved.empty());
        std::string why;
        ASSERT_TRUE(CollisionTree_Get()->Validate(&why)) << why;
        EXPECT_EQ(tree_items().size(), all.size());
        for (CInstance* inst : all) ASSERT_TRUE(in_tree_at(inst)) << inst->m_id;
    }
}

// A position write asks the tree about an instance only when the tree follows it; each way
// of being followed is met here by an instance that is followed that way alone where it can be
// (an instance without a sprite stays out of the tree, so it is followed only by its flags).
TEST_F(TreeTest, APositionWriteQueuesExactlyTheInstancesTheTreeFollows)
{
    // oA collides with oB; oS is solid; oQ is named by a query; oF is first met by a query of
    // all instances; oN is none of these.
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB"), obj("oS", {}, true), obj("oQ"), obj("oF"), obj("oN")});
    const auto bare = [&](int32_t object) {
        CInstance* inst = make(object, 0, 0);
        Instance_SetSpriteIndex(inst, -1);
        CollisionTree_AddInstance(inst);
        return inst;
    };
    // What a query that takes oQ into the tree marks it with.
    ObjectDef_Find(3)->MarkTreeTracked();
    CInstance* colliding = add(0, 0, 0);
    CInstance* colliding_bare = bare(0);
    CInstance* partner = add(1, 50, 0);
    CInstance* solid_bare = bare(2);
    CInstance* queried_bare = bare(3);
    CInstance* plain = add(5, 250, 0);
    for (CInstance* inst : {colliding_bare, solid_bare, queried_bare, plain}) ASSERT_EQ(inst->m_inst_flags & k_IfInTree, 0u);
    struct Case {
        const char* what;
        CInstance* inst;
        bool moved, checked;
    };
    const auto write = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        CollisionTree_FlushMoved();
        // Another instance heads the check list, so that a queued one comes before it.
        CollisionTree_QueueCheck(colliding == c.inst ? colliding_bare : colliding);
        std::vector<CInstance*> checked;
        CollisionTree_CheckList(checked);
        ASSERT_FALSE(checked.empty());
        ASSERT_NE(checked.front(), c.inst);
        Instance_SetPosition(c.inst, c.inst->m_x + 7, 40);
        std::vector<CInstance*> moved;
        CollisionTree_MovedList(moved);
        CollisionTree_CheckList(checked);
        EXPECT_EQ(moved, c.moved ? std::vector<CInstance*>{c.inst} : std::vector<CInstance*>{});
        EXPECT_EQ(checked.front() == c.inst, c.checked);
        if ((c.inst->m_inst_flags & k_IfInTree) != 0) {
            CollisionTree_FlushMoved();
            EXPECT_TRUE(in_tree_at(c.inst));
        }
    };
    const Case cases[] = {
        {"colliding, filed", colliding, true, true},       {"colliding, not filed", colliding_bare, true, true},
        {"collided with", partner, true, true},            {"solid, not filed", solid_bare, true, false},
        {"queried, not filed", queried_bare, true, false}, {"none of these", plain, false, false},
    };
    for (const Case& c : cases) write(c);
    // oF has no instance when all instances are first asked for, so it is not marked; one made
    // afterwards is filed (every instance is, from then on) though its object is not followed.
    ASSERT_EQ(Collision_PrepareTree(-3), QuerySource::Tree);
    CInstance* filed = add(4, 200, 0);
    ASSERT_NE(filed->m_inst_flags & k_IfInTree, 0u);
    ASSERT_EQ(ObjectDef_Find(4)->m_flags & k_ObjTreeTracked, 0u);
    write({"filed, object not followed", filed, true, false});
    // An update hook installed in the tree's place hears every position write.
    static std::vector<CInstance*> heard;
    heard.clear();
    Object_CollisionTreeHooks().update = [](CInstance* inst) { heard.push_back(inst); };
    Instance_SetPosition(plain, 1, 1);
    Instance_SetPosition(colliding, 1, 1);
    CollisionTree_Install();
    EXPECT_EQ(heard, (std::vector<CInstance*>{plain, colliding}));
}

// A write of x or y alone does what the whole position's setter does with the other coordinate
// kept: the same fields, the same box mark, the same moves queued for the tree and the same word
// to the motion stage, for a followed and an unfollowed instance, an unchanged coordinate, a
// coordinate that is no number and an instance whose other coordinate is none.
TEST_F(TreeTest, AWriteOfOneCoordinateIsTheWholePositionsWrite)
{
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB"), obj("oN")});
    CInstance* colliding = add(0, 10, 20);
    add(1, 60, 20);
    CInstance* plain = add(2, 10, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Outcome {
        float x, y;
        bool dirty, motion;
        std::vector<CInstance*> moved;
    };
    const auto same = [](float a, float b) { return a == b || (a != a && b != b); };
    struct Case {
        const char* what;
        CInstance* inst;
        float x, y;  // where the instance is before the write
        bool write_x;
        float value;
    };
    const Case cases[] = {
        {"followed, x moves", colliding, 10, 20, true, 17},
        {"followed, y moves", colliding, 10, 20, false, 33},
        {"followed, x stays", colliding, 10, 20, true, 10},
        {"followed, y stays", colliding, 10, 20, false, 20},
        {"unfollowed, x moves", plain, 10, 20, true, -4},
        {"unfollowed, y stays", plain, 10, 20, false, 20},
        {"x becomes no number", plain, 10, 20, true, nan},
        {"y becomes no number", plain, 10, 20, false, nan},
        {"x stays, y is no number", plain, 10, nan, true, 10},
        {"y stays, x is no number", plain, nan, 20, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&](bool single) {
            CollisionTree_FlushMoved();
            c.inst->m_x = c.x;
            c.inst->m_y = c.y;
            c.inst->m_inst_flags &= ~k_IfBoxDirty;
            g_InstanceMotionPossible = false;
            if (single && c.write_x) Instance_SetX(c.inst, c.value);
            else if (single) Instance_SetY(c.inst, c.value);
            else if (c.write_x) Instance_SetPosition(c.inst, c.value, c.inst->m_y);
            else Instance_SetPosition(c.inst, c.inst->m_x, c.value);
            Outcome out{c.inst->m_x, c.inst->m_y, (c.inst->m_inst_flags & k_IfBoxDirty) != 0, g_InstanceMotionPossible, {}};
            CollisionTree_MovedList(out.moved);
            return out;
        };
        const Outcome whole = run(false), single = run(true);
        EXPECT_TRUE(same(single.x, whole.x)) << single.x << " " << whole.x;
        EXPECT_TRUE(same(single.y, whole.y)) << single.y << " " << whole.y;
        EXPECT_EQ(single.dirty, whole.dirty);
        EXPECT_EQ(single.motion, whole.motion);
        EXPECT_EQ(single.moved, whole.moved);
        c.inst->m_x = 10;
        c.inst->m_y = 20;
    }
    // The cases above do differ where they should: a followed move is queued, a kept
    // coordinate is left alone, and a coordinate that is no number wakes the motion stage.
    CollisionTree_FlushMoved();
    std::vector<CInstance*> moved;
    Instance_SetX(colliding, 11);
    CollisionTree_MovedList(moved);
    EXPECT_EQ(moved, std::vector<CInstance*>{colliding});
    plain->m_inst_flags &= ~k_IfBoxDirty;
    Instance_SetY(plain, 20);
    EXPECT_EQ(plain->m_inst_flags & k_IfBoxDirty, 0u);
    g_InstanceMotionPossible = false;
    Instance_SetY(plain, nan);
    EXPECT_TRUE(g_InstanceMotionPossible);
    plain->m_y = 20;
    CollisionTree_FlushMoved();
}

// A walk that moved its instance both ways places it with one call, which must leave what the
// write of x and then the write of y leave: the same bits in both fields (a zero keeps its sign
// when the write only changes it), the same box mark, the same word to the motion stage and the
// same instances queued, in the same order, for the tree and for the collision pass.
TEST_F(TreeTest, WritingXThenYInOneCallIsTheTwoWrites)
{
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB"), obj("oN")});
    CInstance* colliding = add(0, 10, 20);
    CInstance* partner = add(1, 60, 20);
    CInstance* plain = add(2, 10, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Outcome {
        uint32_t x, y;
        bool dirty, motion;
        std::vector<CInstance*> moved, checked;
    };
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    struct Case {
        const char* what;
        CInstance* inst;
        float x, y;          // where the instance is before the writes
        float to_x, to_y;    // what is written
    };
    const Case cases[] = {
        {"followed, both move", colliding, 10, 20, 17, 24},
        {"followed, x stays", colliding, 10, 20, 10, 24},
        {"followed, y stays", colliding, 10, 20, 17, 20},
        {"followed, neither moves", colliding, 10, 20, 10, 20},
        {"followed, a zero written over the other zero", colliding, 0.0f, 20, -0.0f, 21},
        {"unfollowed, both move", plain, 10, 20, -4, 3},
        {"unfollowed, neither moves", plain, 10, 20, 10, 20},
        {"x becomes no number", colliding, 10, 20, nan, 24},
        {"y becomes no number", colliding, 10, 20, 17, nan},
        {"x was no number", colliding, nan, 20, 17, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&](bool one_call) {
            CollisionTree_FlushMoved();
            c.inst->m_x = c.x;
            c.inst->m_y = c.y;
            c.inst->m_inst_flags &= ~k_IfBoxDirty;
            // Another instance heads the check list, so that the order of what is queued shows.
            CollisionTree_QueueCheck(partner);
            g_InstanceMotionPossible = false;
            if (one_call) {
                Instance_SetXThenY(c.inst, c.to_x, c.to_y);
            } else {
                Instance_SetX(c.inst, c.to_x);
                Instance_SetY(c.inst, c.to_y);
            }
            Outcome out{bits(c.inst->m_x), bits(c.inst->m_y), (c.inst->m_inst_flags & k_IfBoxDirty) != 0,
                        g_InstanceMotionPossible, {}, {}};
            CollisionTree_MovedList(out.moved);
            CollisionTree_CheckList(out.checked);
            return out;
        };
        const Outcome two = run(false), one = run(true);
        EXPECT_EQ(one.x, two.x);
        EXPECT_EQ(one.y, two.y);
        EXPECT_EQ(one.dirty, two.dirty);
        EXPECT_EQ(one.motion, two.motion);
        EXPECT_EQ(one.moved, two.moved);
        EXPECT_EQ(one.checked, two.checked);
        c.inst->m_x = 10;
        c.inst->m_y = 20;
    }
    // The cases do differ where they should: a followed move is queued ahead of the partner for
    // the pass, and an instance that stays is queued for nothing.
    CollisionTree_FlushMoved();
    CollisionTree_QueueCheck(partner);
    Instance_SetXThenY(colliding, 12, 22);
    std::vector<CInstance*> moved, checked;
    CollisionTree_MovedList(moved);
    CollisionTree_CheckList(checked);
    EXPECT_EQ(moved, std::vector<CInstance*>{colliding});
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.front(), colliding);
    CollisionTree_FlushMoved();
    Instance_SetXThenY(colliding, 12, 22);
    CollisionTree_MovedList(moved);
    EXPECT_TRUE(moved.empty());
    colliding->m_x = 10;
    colliding->m_y = 20;
    CollisionTree_FlushMoved();
}

TEST_F(TreeTest, RemovalFallsBackToTheWholeTreeAndUnlinksTheLists)
{
    load_objects({obj("oA", {{4, 0, 0}})});
    std::vector<CInstance*> all;
    for (int i = 0; i < 40; ++i) all.push_back(add(0, float(i * 20), 0));
    CInstance* victim = all[7];
    // The box changes behind the tree's back: removal under it misses, the root cover finds it.
    victim->m_bbox[0] = 5000, victim->m_bbox[1] = 5000, victim->m_bbox[2] = 5010, victim->m_bbox[3] = 5010;
    Instance_RemoveFromCollisionTree(victim);
    EXPECT_EQ(tree_items().count(victim), 0u);
    EXPECT_EQ(tree_items().size(), 39u);
    EXPECT_EQ(victim->m_inst_flags & k_IfInTree, 0u);
    std::vector<CInstance*> check;
    CollisionTree_CheckList(check);
    EXPECT_EQ(std::count(check.begin(), check.end(), victim), 0);
    // Freeing an instance takes it out as well.
    CInstance* freed = all[3];
    freed->m_inst_flags |= k_IfDeleted;
    m_room->RemoveDeadInstances();
    EXPECT_EQ(tree_items().size(), 38u);
    CollisionTree_CheckList(check);
    EXPECT_EQ(check.size(), 38u);
}

TEST_F(TreeTest, RebuildIndexesTheActiveListAndClearsQueryMarksOnRequest)
{
    load_objects({obj("oA", {{4, 0, 0}}), obj("oQ")});
    CInstance* a = add(0, 0, 0);
    CInstance* q = add(1, 20, 0);
    EXPECT_EQ(Collision_PrepareTree(1), QuerySource::Tree);  // the query marks oQ
    EXPECT_TRUE(tree_items().count(q));
    CollisionTree_Rebuild(false);
    EXPECT_EQ(tree_items(), (std::set<CInstance*>{a, q}));
    CollisionTree_Rebuild(true);
    EXPECT_EQ(ObjectDef_Find(1)->m_flags & k_ObjTreeTracked, 0u);
    EXPECT_EQ(tree_items(), (std::set<CInstance*>{a}));
    EXPECT_EQ(q->m_inst_flags & k_IfInTree, 0u);
    // Deactivated instances are left out and lose their mark.
    Instance_Deactivate(a);
    Object_ProcessDeferred();
    CollisionTree_Rebuild(true);
    EXPECT_TRUE(tree_items().empty());
    EXPECT_EQ(a->m_inst_flags & k_IfInTree, 0u);
    // Managed instances are kept out while a rollback session runs.
    Instance_Activate(a);
    Object_ProcessDeferred();
    a->m_inst_flags |= k_IfManaged;
    Run_BeginManagedInstances();
    EXPECT_TRUE(tree_items().empty());
    Run_EndManagedInstances();
    EXPECT_EQ(tree_items(), (std::set<CInstance*>{a}));
}

class PassTest : public CollisionWorldTest {};

TEST_F(PassTest, OverlappingPairsGetTheirEventsOnceEachWayEveryStep)
{
    // oA's event with oB logs code 0; oB's event with oA logs code 1.
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB", {{4, 0, 1}})});
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(1, 5, 0);
    add(1, 100, 100);  // far away: no pair
    const std::string ab = "0:" + id_of(a) + ":" + id_of(b), ba = "1:" + id_of(b) + ":" + id_of(a);
    std::vector<std::vector<std::string>> steps;
    for (int i = 0; i < 4; ++i) {
        Log().clear();
        Run_PerformCollisions();
        steps.push_back(Log());
    }
    // The most recently queued instance is examined first; the one found is queued for the
    // next step, so the order alternates while they keep overlapping without moving.
    EXPECT_EQ(steps[0], (std::vector<std::string>{ba, ab}));
    EXPECT_EQ(steps[1], (std::vector<std::string>{ab, ba}));
    EXPECT_EQ(steps[2], (std::vector<std::string>{ba, ab}));
    EXPECT_EQ(steps[3], (std::vector<std::string>{ab, ba}));
    // Apart, nothing more.
    Instance_SetPosition(b, 300, 300);
    Log().clear();
    Run_PerformCollisions();
    Run_PerformCollisions();
    EXPECT_TRUE(Log().empty());
}

TEST_F(PassTest, InheritedEventsCountAndTouchingBoxesAreLeftToTheExactTest)
{
    // oChild inherits oParent's event with oB.
    load_objects({obj("oParent", {{4, 2, 0}}), obj("oChild", {}, false, 0), obj("oB")});
    CInstance* c = add(1, 0, 0);
    CInstance* b = add(2, 10, 0);  // boxes 0..10 and 10..20 only touch: no collision
    Run_PerformCollisions();
    EXPECT_TRUE(Log().empty());
    Instance_SetPosition(b, 9, 0);
    Run_PerformCollisions();
    EXPECT_EQ(Log(), (std::vector<std::string>{"0:" + id_of(c) + ":" + id_of(b)}));
}

TEST_F(PassTest, AnInstanceDestroyedByAnEarlierPairGetsNoMoreEvents)
{
    // oA's event with oB logs and destroys oA.
    load_objects({obj("oA", {{4, 1, 7}}), obj("oB")});
    CInstance* a = add(0, 0, 0);
    add(1, 3, 0);
    add(1, 6, 0);
    Run_PerformCollisions();
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_NE(a->m_inst_flags & k_IfDeleted, 0u);
    Run_PerformCollisions();
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(PassTest, SolidInstancesAndTheirPartnersArePutBack)
{
    load_objects({obj("oSolid", {{4, 1, 0}}, true), obj("oPlain")});
    CInstance* s = add(0, 0, 0);
    CInstance* p = add(1, 50, 0);
    s->m_xprevious = 0, s->m_yprevious = 0;
    p->m_xprevious = 60, p->m_yprevious = 0;
    Instance_SetPosition(s, 45, 0);
    Instance_EnsurePathRecord(p).path_position = 0.5f;
    Instance_PathRecord(p)->path_position_previous = 0.25f;
    Run_PerformCollisions();
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_FLOAT_EQ(s->m_x, 0.0f);
    EXPECT_FLOAT_EQ(p->m_x, 60.0f);
    EXPECT_FLOAT_EQ(Instance_PathRecord(p)->path_position, 0.25f);
}

TEST_F(PassTest, DeactivatedInstancesAreSkipped)
{
    load_objects({obj("oA", {{4, 1, 0}}), obj("oB", {{4, 0, 1}})});
    add(0, 0, 0);
    CInstance* b = add(1, 5, 0);
    Instance_Deactivate(b);
    Run_PerformCollisions();
    EXPECT_TRUE(Log().empty());
}

TEST_F(PassTest, PassWithoutTreeOnlyCountsTheStep)
{
    load_objects({obj("oA", {{4, 0, 0}})});
    int32_t before = CollisionTree_PassNumber();
    Run_PerformCollisions();
    EXPECT_EQ(CollisionTree_PassNumber(), before + 1);
    EXPECT_TRUE(Log().empty());
}

} // namespace

namespace {

using namespace collision_test;

class RollbackPassTest : public CollisionWorldTest {
protected:
    void TearDown() override
    {
        Collision_Services() = CollisionServices{};
        CollisionWorldTest::TearDown();
    }
};

TEST_F(RollbackPassTest, ManagedPairsRunStraightOverTheObjectListsWithoutTheTree)
{
    datapack::ObjectSpec m1 = obj("oM1", {{4, 1, 0}}), m2 = obj("oM2", {{4, 0, 1}});
    m1.managed = m2.managed = true;
    load_objects({m1, m2});
    CInstance* a = add(0, 0, 0);
    CInstance* b = add(1, 5, 0);
    EXPECT_NE(a->m_inst_flags & k_IfManaged, 0u);
    Collision_Services().rollback_active = [] { return true; };
    Run_BeginManagedInstances();
    EXPECT_EQ(a->m_inst_flags & k_IfInTree, 0u);
    const std::vector<std::string> each_step = {"0:" + id_of(a) + ":" + id_of(b), "1:" + id_of(b) + ":" + id_of(a)};
    for (int i = 0; i < 2; ++i) {
        Log().clear();
        Run_PerformCollisions();
        EXPECT_EQ(Log(), each_step);
    }
    Collision_Services().rollback_active = nullptr;
    Run_EndManagedInstances();
    EXPECT_NE(a->m_inst_flags & k_IfInTree, 0u);
}

} // namespace
