// Sequence assets: defaults and property writes as scripts see them, the reversed tracks
// list, the event keyframe lists, the table with slot reuse and name look-ups, and the
// sequence rows that make, find, test and destroy sequences.
#include <gtest/gtest.h>

#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;
using seqtest::Val;

namespace {

CSequence* sequence_of(const Val& v)
{
    return static_cast<CSequence*>(SequenceObject_Of(&v.v, SequenceObjectKind::Sequence));
}

TEST_F(SequenceTest, ANewSequenceReadsItsDefaults)
{
    CSequence* s = sequence_of(Call("sequence_create"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Get(s, "playbackSpeed").Num(), 30.0);
    EXPECT_EQ(Get(s, "volume").Num(), 1.0);
    EXPECT_EQ(Get(s, "loopmode").Num(), 0.0);
    EXPECT_EQ(Get(s, "playbackSpeedType").Num(), 0.0);
    EXPECT_EQ(Get(s, "length").Num(), 0.0);
    EXPECT_EQ(Get(s, "name").Text(), "");
    EXPECT_EQ(Get(s, "tracks").Length(), 0);
    EXPECT_EQ(Get(s, "messageEventKeyframes").Length(), 0);
    EXPECT_EQ(Get(s, "momentKeyframes").Length(), 0);
    for (const char* member : {"event_create", "event_step_end", "event_broadcast_message"})
        EXPECT_EQ(Get(s, member).Num(), -1.0) << member;
    Get(s, "tracks", 0);
    EXPECT_EQ(LastError(), "trying to access index 0 from an array with 0 elements");
}

TEST_F(SequenceTest, PropertyWritesClampOrRefuseAsEachFieldDoes)
{
    CSequence* s = SequenceManager::CreateSequence();
    Set(s, "loopmode", Val(2));
    Set(s, "loopmode", Val(3));
    Set(s, "loopmode", Val(-1));
    EXPECT_EQ(Get(s, "loopmode").Num(), 2.0);
    EXPECT_NE(console.find("Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"),
              std::string::npos);
    EXPECT_NE(console.find("Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"),
              std::string::npos);
    Set(s, "playbackSpeedType", Val(2));
    EXPECT_EQ(Get(s, "playbackSpeedType").Num(), 0.0);
    EXPECT_NE(console.find("Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"),
              std::string::npos);
    struct Case {
        const char* property;
        double written, read;
    };
    for (const Case& c : {Case{"length", -5, 0}, Case{"length", 12.5, 12.5}, Case{"volume", -1, 0},
                          Case{"volume", 0, 0}, Case{"volume", 0.5, 0.5}, Case{"playbackSpeed", -60, -60},
                          Case{"xorigin", 3.25, 3.25}}) {
        SCOPED_TRACE(c.property);
        Set(s, c.property, Val(c.written));
        EXPECT_EQ(Get(s, c.property).Num(), c.read);
    }
    Set(s, "name", Val("seqIntro"));
    EXPECT_EQ(Sequence_FindByName("seqIntro"), s->m_index);
    Set(s, "length", Val(3), 1);
    EXPECT_EQ(LastError(), "trying to index a property which is not an array");
}

TEST_F(SequenceTest, TracksWrittenAreReadBackReversed)
{
    CSequence* s = SequenceManager::CreateSequence();
    Val a = Call("sequence_track_new", {Val(1)});
    Val b = Call("sequence_track_new", {Val(3)});
    Val c = Call("sequence_track_new", {Val(5)});
    Set(s, "tracks", Val::Array({a, b, c}));
    Val read = Get(s, "tracks");
    ASSERT_EQ(read.Length(), 3);
    EXPECT_EQ(read.At(0).v.obj, c.v.obj);
    EXPECT_EQ(read.At(1).v.obj, b.v.obj);
    EXPECT_EQ(read.At(2).v.obj, a.v.obj);
    EXPECT_EQ(Get(s, "tracks", 2).v.obj, a.v.obj);
    Set(s, "tracks", Val::Array({}));
    EXPECT_EQ(Get(s, "tracks").Length(), 0);
}

TEST_F(SequenceTest, EventKeyframeListsTakeArrayOrderAndRefuseStrangers)
{
    CSequence* s = SequenceManager::CreateSequence();
    Val k1 = Call("sequence_keyframe_new", {Val(15)});
    Val k2 = Call("sequence_keyframe_new", {Val(15)});
    Set(k1.v.obj, "frame", Val(5));
    Set(k2.v.obj, "frame", Val(20));
    Set(s, "messageEventKeyframes", Val::Array({k2, k1}));
    Val read = Get(s, "messageEventKeyframes");
    ASSERT_EQ(read.Length(), 2);
    EXPECT_EQ(read.At(0).v.obj, k2.v.obj);

    Val moment = Call("sequence_keyframe_new", {Val(16)});
    Set(s, "momentKeyframes", Val::Array({moment}));
    scripttest::Errors().clear();
    Set(s, "momentKeyframes", Val::Array({moment, Val(5)}));
    EXPECT_EQ(LastError(), "Invalid value found in keyframe array passed to keyframes property");
    // A message keyframe among moments would be read as a moment: refused the same way.
    Set(s, "momentKeyframes", Val::Array({k1}));
    EXPECT_EQ(LastError(), "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(Get(s, "momentKeyframes").Length(), 1);
    Get(s, "momentKeyframes", 0);
    EXPECT_EQ(LastError(), "trying to index a property which is not an array");
    // The store's own member reads the same list.
    EXPECT_EQ(Get(s->m_moment_keyframes, "keyframes").Length(), 1);
}

TEST_F(SequenceTest, TheTableReusesFreedSlotsAndFindsByName)
{
    CSequence* a = SequenceManager::CreateSequence();
    CSequence* b = SequenceManager::CreateSequence();
    CSequence* c = SequenceManager::CreateSequence();
    EXPECT_EQ(a->m_index, 0);
    EXPECT_EQ(b->m_index, 1);
    EXPECT_EQ(c->m_index, 2);
    EXPECT_EQ(SequenceManager::Capacity(), 4);
    a->SetName("twin");
    c->SetName("twin");
    EXPECT_EQ(Sequence_FindByName("twin"), 0);
    EXPECT_EQ(Sequence_FindByName("Twin"), -1);

    Call("sequence_destroy", {Obj(b)});
    std::vector<int32_t> ids;
    Sequence_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Call("sequence_exists", {Obj(b)}).Num(), 0.0);
    EXPECT_EQ(Call("sequence_exists", {Val(2)}).Num(), 1.0);
    EXPECT_EQ(SequenceManager::CreateSequence()->m_index, 1);

    // sequence_get takes a struct, an index or a name.
    EXPECT_EQ(Call("sequence_get", {Val("twin")}).v.obj, a);
    EXPECT_EQ(Call("sequence_get", {Val(2)}).v.obj, c);
    Call("sequence_get", {Val("nothing")});
    EXPECT_EQ(LastError(), "sequence_get() - specified sequence not valid");
    c->m_from_game_data = true;
    Call("sequence_destroy", {Val(2)});
    EXPECT_EQ(LastError(), "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_TRUE(SequenceManager::IsValidIndex(2));
}

TEST_F(SequenceTest, GetObjectsWalksInstanceTracksAndNestedSequences)
{
    auto instance_key = [](int32_t object) {
        auto* key = new CInstanceTrackKey();
        key->m_object_index = object;
        return key;
    };
    CSequence* inner = SequenceManager::CreateSequence();
    CSequenceBaseTrack* inner_track = Track_Create(14);
    ASSERT_TRUE(AddKeyframe(inner_track->GetKeyframeStore(), 0, 1, false, {instance_key(9)}));
    inner->PushTrackFront(inner_track);

    CSequence* outer = SequenceManager::CreateSequence();
    CSequenceBaseTrack* nest = Track_Create(7);
    auto* nested_key = new CSequenceTrackKey();
    nested_key->m_sequence = inner->m_index;
    ASSERT_TRUE(AddKeyframe(nest->GetKeyframeStore(), 0, 1, false, {nested_key}));
    CSequenceBaseTrack* own = Track_Create(14);
    ASSERT_TRUE(AddKeyframe(own->GetKeyframeStore(), 0, 1, false, {instance_key(4), instance_key(-1)}));
    ASSERT_TRUE(AddKeyframe(own->GetKeyframeStore(), 5, 1, false, {instance_key(4)}));
    outer->PushTrackFront(nest);
    outer->PushTrackFront(own);
    // A sequence that names itself is walked once.
    auto* self_key = new CSequenceTrackKey();
    self_key->m_sequence = outer->m_index;
    ASSERT_TRUE(AddKeyframe(nest->GetKeyframeStore(), 3, 1, false, {self_key}));

    EXPECT_EQ(Sequence_GetObjects(outer), (std::vector<int32_t>{4, 9}));
    Val objects = Call("sequence_get_objects", {Obj(outer)});
    ASSERT_EQ(objects.Length(), 2);
}

}  // namespace
