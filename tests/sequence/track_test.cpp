// Tracks as scripts see them: the constructor by type, parameter ids from names, tags, links
// (a chain that loops back counts as none), sub-track order, keyframe lists that refuse other
// kinds, clip-mask sub-tracks and the interpolation line.
#include <gtest/gtest.h>

#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;
using seqtest::Val;

namespace {

CSequenceBaseTrack* track_of(const Val& v)
{
    return static_cast<CSequenceBaseTrack*>(SequenceObject_Of(&v.v, SequenceObjectKind::Track));
}

TEST_F(SequenceTest, TracksAreMadeByTypeWithTheirStoresAndPrototypes)
{
    struct Case {
        int32_t type;
        const char* class_name;
        bool store;
    };
    for (const Case& c : {Case{1, "SequenceTrack", true}, Case{3, "SequenceRealTrack", true},
                          Case{4, "SequenceColourTrack", true}, Case{8, "SequenceClipMaskTrack", false},
                          Case{11, "SequenceTrack", false}, Case{19, "SequenceAudioEffectTrack", true}}) {
        SCOPED_TRACE(c.type);
        Val made = Call("sequence_track_new", {Val(c.type)});
        CSequenceBaseTrack* t = track_of(made);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->m_class_name, c.class_name);
        EXPECT_EQ(Get(t, "type").Num(), c.type);
        EXPECT_EQ(t->GetKeyframeStore() != nullptr, c.store);
        EXPECT_EQ(Track_FindById(t->m_track_id), t);
    }
    for (int32_t bad : {12, 15, 16, 0, 20}) {
        SCOPED_TRACE(bad);
        scripttest::Errors().clear();
        EXPECT_EQ(Call("sequence_track_new", {Val(bad)}).Num(), -1.0);
        EXPECT_EQ(LastError(), "Unsupported track type");
    }
}

TEST_F(SequenceTest, TheNameSetsTheParameterId)
{
    CSequenceBaseTrack* t = Track_Create(3);
    struct Case {
        const char* name;
        int32_t id;
    };
    for (const Case& c : {Case{"Position", 14}, Case{"image_angle", 8}, Case{"frame_size", 20},
                          Case{"AUDIOEFFECT_REVERB1", 44}, Case{"colour", 0}}) {
        SCOPED_TRACE(c.name);
        Set(t, "name", Val(c.name));
        EXPECT_EQ(Get(t, "subType").Num(), c.id);
        EXPECT_EQ(Get(t, "name").Text(), c.name);
    }
}

TEST_F(SequenceTest, VisibleAndEnabledAreTags)
{
    CSequenceBaseTrack* t = Track_Create(1);
    EXPECT_EQ(Get(t, "visible").Num(), 1.0);
    EXPECT_EQ(Get(t, "enabled").Num(), 1.0);
    Set(t, "enabled", Val(0));
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_TRUE(t->IsVisible());
    Set(t, "enabled", Val(0));
    EXPECT_EQ(t->m_tags->Count(), 1);
    Set(t, "visible", Val(0));
    EXPECT_EQ(Get(t, "visible").Num(), 0.0);
    Set(t, "enabled", Val(1));
    EXPECT_TRUE(t->IsEnabled());
    EXPECT_EQ(t->m_tags->Count(), 1);
}

TEST_F(SequenceTest, ALinkedTrackReadsTheKeysOfTheTrackItLinksTo)
{
    CSequenceBaseTrack* source = Track_Create(1);
    ASSERT_TRUE(AddKeyframe(source->GetKeyframeStore(), 4, 1));
    CSequenceBaseTrack* linked = Track_Create(1);
    linked->SetTag(new TagLink(source->m_track_id));
    EXPECT_EQ(Get(linked, "linked").Num(), 1.0);
    EXPECT_EQ(Get(linked, "linkedTrack").v.obj, source);
    EXPECT_EQ(Get(linked, "keyframes").Length(), 1);
    EXPECT_EQ(linked->GetKeyframeCount(), 1);

    // A link to an id no track has reads as none.
    CSequenceBaseTrack* dangling = Track_Create(1);
    dangling->SetTag(new TagLink(9999));
    EXPECT_EQ(Get(dangling, "linked").Num(), 0.0);
    EXPECT_EQ(Get(dangling, "linkedTrack").Num(), -1.0);
}

TEST_F(SequenceTest, ALinkChainThatLoopsBackCountsAsUnlinked)
{
    CSequenceBaseTrack* a = Track_Create(1);
    CSequenceBaseTrack* b = Track_Create(1);
    ASSERT_TRUE(AddKeyframe(b->GetKeyframeStore(), 1, 1));
    a->SetTag(new TagLink(b->m_track_id));
    b->SetTag(new TagLink(a->m_track_id));
    // Each walks back to itself: its own store, found in a bounded number of hops.
    EXPECT_EQ(a->EffectiveStore(), a->GetKeyframeStore());
    EXPECT_EQ(b->EffectiveStore(), b->GetKeyframeStore());
    EXPECT_EQ(Get(a, "keyframes").Length(), 0);
    EXPECT_EQ(b->GetKeyframeCount(), 1);
}

TEST_F(SequenceTest, SubTracksKeepArrayOrderWithTheirParent)
{
    CSequenceBaseTrack* group = Track_Create(11);
    CSequenceBaseTrack* a = Track_Create(1);
    CSequenceBaseTrack* b = Track_Create(3);
    CSequenceBaseTrack* c = Track_Create(5);
    Set(group, "tracks", Val::Array({Obj(a), Obj(b), Obj(c)}));
    Val read = Get(group, "tracks");
    ASSERT_EQ(read.Length(), 3);
    EXPECT_EQ(read.At(0).v.obj, a);
    EXPECT_EQ(read.At(2).v.obj, c);
    for (CSequenceBaseTrack* t : {a, b, c}) EXPECT_EQ(t->m_parent, group);
    EXPECT_EQ(Get(group, "tracks", 1).v.obj, b);

    Set(group, "tracks", Val::Array({Obj(c), Val(5)}));
    EXPECT_EQ(LastError(), "Entry 1 in array passed to tracks property is not a track");
    EXPECT_EQ(group->SubTracks().size(), 3u);
    Set(group, "tracks", Val::Array({Obj(a)}), 0);
    EXPECT_EQ(LastError(), "Can't currently set an individual element of the tracks property");
    Get(group, "tracks", 3);
    EXPECT_EQ(LastError(), "trying to access index 3 from an array with 3 elements");
}

TEST_F(SequenceTest, KeyframeListsRefuseOtherKindsAndTracksWithoutStores)
{
    CSequenceBaseTrack* group = Track_Create(11);
    EXPECT_EQ(Get(group, "keyframes").Num(), -1.0);
    Set(group, "keyframes", Val::Array({}));
    EXPECT_EQ(LastError(), "Track data is corrupted");

    CSequenceBaseTrack* graphic = Track_Create(1);
    Val graphic_key = Call("sequence_keyframe_new", {Val(1)});
    Val real_key = Call("sequence_keyframe_new", {Val(3)});
    Set(graphic, "keyframes", Val::Array({graphic_key, real_key}));
    EXPECT_EQ(LastError(), "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(graphic->GetKeyframeStore()->GetKeyframeCount(), 0);
    scripttest::Errors().clear();
    Set(graphic, "keyframes", Val::Array({graphic_key}));
    EXPECT_TRUE(scripttest::Errors().empty());
    EXPECT_EQ(graphic->GetKeyframeStore()->GetKeyframeCount(), 1);
}

TEST_F(SequenceTest, ClipMaskSubTracksAreReplacedInPlace)
{
    auto* clip = static_cast<CSequenceClipMaskTrack*>(Track_Create(8));
    CSequenceBaseTrack* first = Track_Create(9);
    CSequenceBaseTrack* subject = Track_Create(10);
    Set(clip, "mask", Obj(subject));
    EXPECT_EQ(LastError(), "Attempting to set mask track to an invalid value");
    Set(clip, "subject", Obj(subject));
    Set(clip, "mask", Obj(first));
    EXPECT_EQ(Get(clip, "mask").v.obj, first);
    CSequenceBaseTrack* second = Track_Create(9);
    Set(clip, "mask", Obj(second));
    const std::vector<CSequenceBaseTrack*> subs = clip->SubTracks();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0], second);  // in the first mask's place, at the front
    EXPECT_EQ(subs[1], subject);
    EXPECT_EQ(first->m_next, nullptr);
    EXPECT_EQ(Get(clip, "subject").v.obj, subject);
}

TEST_F(SequenceTest, InterpolationAcceptsZeroOrOneAndPrintsItsLine)
{
    CSequenceBaseTrack* t = Track_Create(4);
    Set(t, "interpolation", Val(1));
    EXPECT_EQ(Get(t, "interpolation").Num(), 1.0);
    Set(t, "interpolation", Val(2));
    EXPECT_EQ(Get(t, "interpolation").Num(), 1.0);
    EXPECT_NE(console.find("Trying to set interpolation property of track to out-of-bounds value 2.000000\n"),
              std::string::npos)
        << console;
    Get(t, "type", 0);
    EXPECT_EQ(LastError(), "trying to index a property which is not an array");
}

}  // namespace
