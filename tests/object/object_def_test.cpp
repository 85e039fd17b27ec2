// Object definitions read from OBJT chunks that datapack wrote: record layouts by format
// version, names and gaps, parents with inherited events, collision-event expansion, event
// lists and collision pairs.
#include "object_test_support.h"

#include "engine/object/object_index.h"

using datapack::ObjectEventSpec;
using datapack::ObjectSpec;

namespace {

ObjectEventSpec ev(int32_t type, int32_t subtype, int32_t code) { return ObjectEventSpec{type, subtype, code, false}; }

class ObjectDefTest : public ObjectWorldTest {};

TEST_F(ObjectDefTest, RecordFieldsFollowTheFormatVersion)
{
    ObjectSpec o = object_spec("oBody");
    o.sprite = 4;
    o.visible = false;
    o.solid = true;
    o.persistent = true;
    o.managed = true;
    o.depth = -30;
    o.mask = 9;
    o.uses_physics = true;
    o.shape_kind = 1;
    o.density = 2.5f;
    o.friction = 0.75f;
    o.awake = false;
    o.kinematic = true;
    o.points = {1, 2, 3, 4};
    o.events = {ev(3, 0, 7)};
    const struct {
        int32_t version;
        bool physics;
        float friction;
        bool awake, kinematic;
    } cases[] = {{5, false, 0.2f, true, false}, {7, true, 0.2f, true, false}, {17, true, 0.75f, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(m_file.load({o}, c.version));
        ObjectDef* d = ObjectDef_Find(0);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(Object_GetName(0), "oBody");
        EXPECT_EQ(d->m_sprite, 4);
        EXPECT_EQ(d->m_mask, 9);
        EXPECT_EQ(d->m_depth, -30);
        EXPECT_EQ(d->m_flags & 0xFF, k_ObjSolid | k_ObjPersistent | k_ObjManaged | k_ObjConstructed | k_ObjCollisionsExpanded);
        EXPECT_EQ(d->m_uses_physics, c.physics);
        EXPECT_FLOAT_EQ(d->m_friction, c.friction);
        EXPECT_EQ(d->m_awake, c.awake);
        EXPECT_EQ(d->m_kinematic, c.kinematic);
        EXPECT_EQ(d->m_shape_points, c.physics ? std::vector<float>({1, 2, 3, 4}) : std::vector<float>{});
        if (c.physics) {
            EXPECT_FLOAT_EQ(d->m_density, 2.5f);
        }
        // The event list still lines up after the version's fields and the points.
        ASSERT_NE(d->GetEvent(3, 0), nullptr);
        EXPECT_EQ(d->GetEvent(3, 0)->m_code->m_number, 7);
    }
}

TEST_F(ObjectDefTest, SpriteTopBitIsClearedOnlyWhenBits28To30AreClear)
{
    ObjectSpec a = object_spec("oA"), b = object_spec("oB");
    a.sprite = int32_t(0x80000005u);
    b.sprite = -1;
    load({a, b});
    EXPECT_EQ(ObjectDef_Find(0)->m_sprite, 5);
    EXPECT_EQ(ObjectDef_Find(1)->m_sprite, -1);
}

TEST_F(ObjectDefTest, GapsNamesAndTheInternalObject)
{
    ObjectSpec gap;
    gap.present = false;
    load({object_spec("oFirst"), gap, object_spec("oThird")});
    EXPECT_TRUE(Object_Exists(0));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    EXPECT_STREQ(Object_GetName(3), "__QJInternalObject__3");
    EXPECT_EQ(Object_InternalIndex(), 3);
    EXPECT_EQ(Object_Count(), 4);
    EXPECT_EQ(Object_FindByName("oThird"), 2);
    EXPECT_EQ(Object_FindByName("nothing"), -1);
    std::vector<int32_t> ids;
    Object_CollectIndices(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    // Dispatch finds the same definitions.
    EXPECT_EQ(Object_FindByIndex(2), ObjectDef_Find(2));
}

// Small indices are found through an array beside the buckets, and large ones by their bucket:
// both give the first object inserted under the index, and nothing for an index never inserted.
TEST_F(ObjectDefTest, IndicesSharingABucketAreBothFound)
{
    auto* a = new ObjectDef(188);
    auto* b = new ObjectDef(700);
    auto* again = new ObjectDef(188);
    auto* far = new ObjectDef(70000);
    a->SetName("a188");
    b->SetName("b700");
    again->SetName("again188");
    far->SetName("far70000");
    for (ObjectDef* d : {a, b, again, far}) Object_Insert(d);
    const struct {
        int32_t index;
        ObjectDef* want;
    } cases[] = {{188, a}, {700, b}, {700 + 512, nullptr}, {70000, far}, {70000 + 512, nullptr},
                 {69999, nullptr}, {1000, nullptr}, {-5, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ObjectDef_Find(c.index), c.want);
        // The inline look-up the collision queries use answers the same.
        EXPECT_EQ(ObjectDef_FindInline(c.index), c.want);
    }
    // Once the table is freed, neither look-up reaches the freed definitions.
    Object_FreeAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ObjectDef_Find(c.index), nullptr);
        EXPECT_EQ(ObjectDef_FindInline(c.index), nullptr);
    }
}

TEST_F(ObjectDefTest, ALaterEntryWithTheSameKeyWins)
{
    load({object_spec("o", -1, {ev(3, 0, 1), ev(3, 0, 2)})});
    EXPECT_EQ(ObjectDef_Find(0)->GetEvent(3, 0)->m_code->m_number, 2);
}

TEST_F(ObjectDefTest, ChildrenInheritNearestAncestorsEventsWithTheAncestorAsOwner)
{
    // 0 grandparent (step, alarm 0), 1 parent (alarm 0 of its own), 2 child (draw), 3 listed
    // before... its parent is 2, so table order puts a descendant after its ancestors here.
    load({object_spec("oGrand", -1, {ev(3, 0, 10), ev(2, 0, 11)}), object_spec("oParent", 0, {ev(2, 0, 12)}),
          object_spec("oChild", 1, {ev(8, 0, 13)})});
    ObjectDef* child = ObjectDef_Find(2);
    ASSERT_NE(child->GetEvent(3, 0), nullptr);
    EXPECT_EQ(child->GetEvent(3, 0)->m_object_index, 0);
    EXPECT_EQ(child->GetEvent(2, 0)->m_object_index, 1);
    EXPECT_EQ(child->GetEvent(8, 0)->m_object_index, 2);
    EXPECT_EQ(ObjectDef_Find(1)->GetEvent(2, 0)->m_code->m_number, 12);
    EXPECT_TRUE(child->HasAncestor(0));
    EXPECT_TRUE(child->HasAncestor(1));
    EXPECT_FALSE(child->HasAncestor(2));
    EXPECT_EQ(ObjectDef_Find(0)->m_children.count(), 1);
}

TEST_F(ObjectDefTest, CollisionEventsExpandToDescendantsUnlessAChildHasItsOwn)
{
    // 0 oWall with children 1 oBrick (child 3 oGlass) and 2 oStone; 4 oBall collides with
    // oWall and explicitly with oBrick; 5 oSmallBall (child of oBall) comes after it.
    load({object_spec("oWall"), object_spec("oBrick", 0), object_spec("oStone", 0), object_spec("oGlass", 1),
          object_spec("oBall", -1, {ev(4, 0, 20), ev(4, 1, 21)}), object_spec("oSmallBall", 4)});
    ObjectDef* ball = ObjectDef_Find(4);
    const struct {
        int32_t other;
        int32_t code;
    } want[] = {{0, 20}, {1, 21}, {2, 20}, {3, 21}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.other);
        ASSERT_NE(ball->GetEvent(4, w.other), nullptr);
        EXPECT_EQ(ball->GetEvent(4, w.other)->m_code->m_number, w.code);
        ASSERT_NE(ObjectDef_Find(5)->GetEvent(4, w.other), nullptr);
        EXPECT_EQ(ObjectDef_Find(5)->GetEvent(4, w.other)->m_code->m_number, w.code);
    }
    EXPECT_EQ(ball->GetEvent(4, 5), nullptr);
}

TEST_F(ObjectDefTest, AChildBeforeItsParentStillGetsTheExpandedEntries)
{
    // 0 oKid (parent 2) comes first in table order; 2 oHero collides with 1 oEnemy, whose
    // child 3 oBoss gets the entry through the expansion of the parent first.
    load({object_spec("oKid", 2), object_spec("oEnemy"), object_spec("oHero", -1, {ev(4, 1, 30)}),
          object_spec("oBoss", 1)});
    ASSERT_NE(ObjectDef_Find(0)->GetEvent(4, 3), nullptr);
    EXPECT_EQ(ObjectDef_Find(0)->GetEvent(4, 3)->m_code->m_number, 30);
    EXPECT_EQ(ObjectDef_Find(0)->GetEvent(4, 3)->m_object_index, 2);
}

TEST_F(ObjectDefTest, ALoopOfParentsIsBrokenAndParentsOutOfRangeAreIgnored)
{
    load({object_spec("oA", 1, {ev(3, 0, 1)}), object_spec("oB", 0, {ev(3, 1, 2)}), object_spec("oC", 100000)});
    ObjectDef* a = ObjectDef_Find(0);
    ObjectDef* b = ObjectDef_Find(1);
    // One of the two links stands, the closing one is left out.
    EXPECT_TRUE((a->m_parent == nullptr) != (b->m_parent == nullptr));
    EXPECT_EQ(ObjectDef_Find(2)->m_parent, nullptr);
    EXPECT_FALSE(a->HasAncestor(5));
}

TEST_F(ObjectDefTest, EventListsHoldObjectsWithCodeAndAlarmsWithout)
{
    ObjectSpec a = object_spec("oA", -1, {ev(3, 0, 1), ev(2, 3, -1), ev(8, 0, -1)});
    ObjectSpec b = object_spec("oB", 0);
    b.events.push_back(ObjectEventSpec{3, 1, 0, true});  // a body without actions
    load({a, b});
    EventLists_Build();
    EXPECT_EQ(*EventList_Get(3, 0), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(*EventList_Get(2, 3), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(EventList_Get(8, 0)->empty());
    EXPECT_TRUE(EventList_Get(3, 1)->empty());
    EXPECT_NE(ObjectDef_Find(1)->GetEvent(3, 1), nullptr);
    EXPECT_EQ(EventList_Get(4, 0), nullptr);
    EXPECT_EQ(EventList_Get(12, 0), nullptr);
}

TEST_F(ObjectDefTest, CollisionPairsAreBuiltWhenAnObjectIsManaged)
{
    ObjectSpec a = object_spec("oA", -1, {ev(4, 1, 1)});
    ObjectSpec b = object_spec("oB", -1, {ev(4, 0, 2)});
    ObjectSpec c = object_spec("oC");
    Object_SetFeatureMask(0);
    load({a, b, c});
    EventLists_Build();
    EXPECT_TRUE(CollisionPairs().empty());
    EXPECT_NE(ObjectDef_Find(0)->m_flags & k_ObjCollides, 0);
    EXPECT_EQ(ObjectDef_Find(2)->m_flags & k_ObjCollides, 0);

    c.managed = true;
    load({a, b, c});
    EventLists_Build();
    EXPECT_EQ(CollisionPairs(), (std::vector<uint64_t>{(uint64_t(1) << 32) | 0}));
    Object_SetFeatureMask(~uint64_t(0));
}

TEST_F(ObjectDefTest, AnEventCountPastThePayloadFailsTheChunk)
{
    ASSERT_TRUE(m_file.load({object_spec("oA", -1, {ev(3, 0, 1)})}, 17));
    std::vector<uint8_t> bytes = m_file.m_bytes;
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // The record's offset follows the count; its event-type count sits at offset 84.
    const size_t count_at = word(20) + 84;
    ASSERT_EQ(word(count_at), 15u);
    bytes[count_at + 3] = 0x7F;
    ReadErrors errors;
    DataReader r(bytes.data(), uint32_t(bytes.size()), 16, word(12), &errors);
    Object_InitTable();
    EXPECT_FALSE(Object_Load(r, 17));
    EXPECT_TRUE(errors.failed());
    EXPECT_FALSE(Object_Exists(0));
}

// An object's event look-up ends early for keys it has none under: every key filed (by
// SetEvent or the inheriting AddEvent) is still found, over a spread of types and subtypes
// wide enough that several share a bit, and no key that was not filed is.
TEST(ObjectEventLookUp, EveryFiledEventIsFoundAndNoOther)
{
    CObjectDef d;
    std::vector<CEvent> events(15 * 90);
    auto filed = [](int32_t type, int32_t subtype) { return (type * 7 + subtype) % 3 == 0; };
    for (int32_t type = 0; type < 15; ++type)
        for (int32_t subtype = 0; subtype < 90; ++subtype) {
            if (!filed(type, subtype)) continue;
            CEvent* e = &events[size_t(type * 90 + subtype)];
            if (subtype % 2 == 0) d.SetEvent(type, subtype, e);
            else d.AddEvent(CObjectDef::EventKey(type, subtype), e, false);
        }
    for (int32_t type = 0; type < 15; ++type)
        for (int32_t subtype = 0; subtype < 90; ++subtype) {
            SCOPED_TRACE(testing::Message() << type << "," << subtype);
            EXPECT_EQ(d.GetEvent(type, subtype), filed(type, subtype) ? &events[size_t(type * 90 + subtype)] : nullptr);
        }
    EXPECT_EQ(d.GetEvent(7, 7), nullptr) << "Animation End was not filed";
    EXPECT_EQ(CObjectDef().GetEvent(3, 0), nullptr) << "an object with no events";
}

} // namespace
