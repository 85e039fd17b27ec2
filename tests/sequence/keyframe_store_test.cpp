// Keyframe stores: adding keyframes in frame order, channel maps, the crossed-key search in
// every loop mode, the position look-ups and the change stamps that reach a store from its keys.
#include <gtest/gtest.h>

#include "engine/sequence/anim_curve.h"
#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;

namespace {

struct Crossing {
    const char* what;
    int32_t mode;
    float length;
    std::vector<std::pair<float, float>> keys;  // frame, length
    bool stretch;
    float from, to, direction;
    bool inclusive, wrapped;
    bool found;
    int32_t firsts[2], lasts[2];
};

TEST_F(SequenceTest, CrossedKeysFollowTheHeadInEveryLoopMode)
{
    const std::vector<std::pair<float, float>> three = {{0, 0}, {10, 0}, {20, 0}};
    const Crossing cases[] = {
        {"once: the key arrived at is still ahead", 0, 30, three, false, 0, 10, 1, true, false, true, {0, -1}, {0, -1}},
        {"once: the key left counts", 0, 30, three, false, 10, 20, 1, true, false, true, {1, -1}, {1, -1}},
        {"once: the end of the sequence is included", 0, 20, three, false, 19, 20, 1, true, false, true, {2, -1}, {2, -1}},
        {"once: backwards the key left counts", 0, 30, three, false, 20, 10, -1, true, false, true, {2, -1}, {2, -1}},
        {"once: backwards frame 0 is included", 0, 30, three, false, 10, 0, -1, true, false, true, {1, -1}, {0, -1}},
        {"loop: wrapping past the end gives two ranges", 1, 20, {{0, 0}, {20, 0}}, false, 19, 1, 1, true, false, true,
         {1, 0}, {1, 0}},
        {"loop: from the very end only the second range runs", 1, 20, {{0, 0}, {20, 0}}, false, 20, 1, 1, true, false,
         true, {-1, 0}, {-1, 0}},
        {"ping-pong: a bounce at the end reports it once", 2, 10, {{10, 0}}, false, 9.5f, 9.5f, -1, true, false, true,
         {-1, 0}, {-1, 0}},
        {"a keyframe ending where the head leaves is crossed", 0, 30, {{5, 5}}, false, 10, 11, 1, true, false, true,
         {0, -1}, {0, -1}},
        {"one ending where the head arrives is not", 0, 30, {{5, 5}}, false, 11, 10, -1, true, false, false, {-1, -1},
         {-1, -1}},
        {"stretch does not widen the search", 0, 30, {{0, 1}}, true, 5, 6, 1, true, false, false, {-1, -1}, {-1, -1}},
        {"an empty store", 0, 30, {}, false, 0, 10, 1, true, false, false, {-1, -1}, {-1, -1}},
        {"an unknown loop mode", 3, 30, three, false, 0, 10, 1, true, false, false, {-1, -1}, {-1, -1}},
    };
    for (const Crossing& c : cases) {
        SCOPED_TRACE(c.what);
        auto* store = new CKeyFrameStore(int32_t(SequenceType::MomentEvent));
        for (const auto& [frame, length] : c.keys) ASSERT_TRUE(AddKeyframe(store, frame, length, c.stretch));
        int32_t firsts[2] = {7, 7}, lasts[2] = {7, 7};
        EXPECT_EQ(store->FindCrossedKeys(c.mode, 1.0f, c.length, c.from, c.to, c.direction, firsts, lasts, c.inclusive,
                                         c.wrapped),
                  c.found);
        EXPECT_EQ(firsts[0], c.firsts[0]);
        EXPECT_EQ(firsts[1], c.firsts[1]);
        EXPECT_EQ(lasts[0], c.lasts[0]);
        EXPECT_EQ(lasts[1], c.lasts[1]);
    }
}

TEST_F(SequenceTest, AddKeyframeKeepsFrameOrderAndRefusesADuplicateFrame)
{
    auto* store = new CKeyFrameStore(int32_t(SequenceType::Graphic));
    const int64_t before = store->m_change_stamp;
    EXPECT_TRUE(AddKeyframe(store, 10, 1));
    EXPECT_TRUE(AddKeyframe(store, 5, 1));
    EXPECT_TRUE(AddKeyframe(store, 20, 1));
    ChannelMap map = ChannelMap_Create();
    CTrackKeyBase* kept = TrackKey_Create(int32_t(SequenceType::Graphic));
    kept->m_channel = 0;
    map.Insert(0, kept);
    EXPECT_FALSE(store->AddKeyframe(5, 3, false, false, map));
    // The refused map stays with the caller, untouched.
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(Frames(store), (std::vector<float>{5, 10, 20}));
    EXPECT_EQ(store->At(0)->m_length, 1.0f);
    EXPECT_TRUE(store->IsChangedSince(before));
}

TEST_F(SequenceTest, AChannelMapDoublesAsItsChannelsArrive)
{
    ChannelMap map = ChannelMap_Create();
    std::vector<int32_t> slots;
    for (int32_t channel : {0, 1, 2}) {
        CTrackKeyBase* key = TrackKey_Create(int32_t(SequenceType::Real));
        key->m_channel = channel;
        map.Insert(channel, key);
        slots.push_back(map.SlotCount());
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 2, 4}));
    // The same channel again replaces its key; the count stays.
    CTrackKeyBase* again = TrackKey_Create(int32_t(SequenceType::Real));
    map.Insert(1, again);
    EXPECT_EQ(map.Count(), 3);
    ASSERT_NE(map.Find(1), nullptr);
    EXPECT_EQ(*map.Find(1), again);
    EXPECT_TRUE(map.Delete(0));
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_NE(map.Find(2), nullptr);
    EXPECT_EQ(map.Count(), 2);
}

TEST_F(SequenceTest, SpriteFramesPositionsAndKeyLengths)
{
    auto frames_key = [](int32_t image) {
        auto* key = new CSpriteFramesTrackKey();
        key->m_image_index = image;
        return key;
    };
    auto* store = new CKeyFrameStore(int32_t(SequenceType::SpriteFrames));
    ASSERT_TRUE(AddKeyframe(store, 0, 1, true, {frames_key(0)}));
    ASSERT_TRUE(AddKeyframe(store, 10, 1, false, {frames_key(5)}));
    EXPECT_FLOAT_EQ(SpriteFrames_FrameAtPosition(store, 4), 2.0f);

    auto* single = new CKeyFrameStore(int32_t(SequenceType::SpriteFrames));
    ASSERT_TRUE(AddKeyframe(single, 0, 4, false, {frames_key(3)}));
    EXPECT_FLOAT_EQ(SpriteFrames_FrameAtPosition(single, 2), 3.5f);
    EXPECT_FLOAT_EQ(SpriteFrames_FrameAtPosition(single, 4), -1.0f);

    auto* stretched = new CKeyFrameStore(int32_t(SequenceType::SpriteFrames));
    ASSERT_TRUE(AddKeyframe(stretched, 10, 1, true, {frames_key(1)}));
    ASSERT_TRUE(AddKeyframe(stretched, 20, 1, true, {frames_key(2)}));
    EXPECT_FLOAT_EQ(stretched->KeyLength(0, 30), 9.0f);
    EXPECT_FLOAT_EQ(stretched->KeyLength(1, 30), 9.0f);
    EXPECT_FLOAT_EQ(stretched->KeyLength(2, 30), 0.0f);
}

TEST_F(SequenceTest, FindKeyAtCoversSpansAndTheExactEnd)
{
    auto* store = new CKeyFrameStore(int32_t(SequenceType::Graphic));
    ASSERT_TRUE(AddKeyframe(store, 0, 5));
    ASSERT_TRUE(AddKeyframe(store, 10, 5));
    struct Case {
        float position, length;
        int32_t index;
    };
    for (const Case& c : {Case{3, 30, 0}, Case{7, 30, -1}, Case{12, 30, 1}, Case{15, 15, 1}, Case{15, 30, -1}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(store->FindKeyAt(c.position, c.length), c.index);
    }
    auto* stretched = new CKeyFrameStore(int32_t(SequenceType::Instance));
    ASSERT_TRUE(AddKeyframe(stretched, 0, 1, true));
    ASSERT_TRUE(AddKeyframe(stretched, 10, 1, true));
    ASSERT_TRUE(AddKeyframe(stretched, 20, 5, false));
    EXPECT_EQ(stretched->FindKeyAt(22, 60), 2);
    EXPECT_EQ(stretched->FindKeyAt(12, 60), 1);
    EXPECT_EQ((new CKeyFrameStore(int32_t(SequenceType::Graphic)))->FindKeyAt(0, 10), -1);
}

TEST_F(SequenceTest, AStoreSeesTheCurveItsRealKeysName)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->SetChannels({NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 1}})});
    CRealTrackKey* key = RealKey(0);
    key->m_curve_index = curve->m_id;
    auto* store = new CKeyFrameStore(int32_t(SequenceType::Real));
    ASSERT_TRUE(AddKeyframe(store, 0, 10, false, {key}));
    const int64_t seen = store->m_change_stamp;
    EXPECT_FALSE(store->IsChangedSince(seen));
    curve->m_channels[0]->m_points[1]->MarkDirty();
    EXPECT_TRUE(store->IsChangedSince(seen));
}

TEST_F(SequenceTest, TrackPathsHashTheirLowWordsAndMapWhole)
{
    const TrackPath a = {0x100000001ull, 2, 3};
    const TrackPath b = {0x200000001ull, 2, 3};  // the same low words
    EXPECT_EQ(PtrArray_Hash(a), PtrArray_Hash(b));
    EXPECT_FALSE(PtrArray_Equals(a, b));
    TrackPathMap<int> map;
    for (int i = 0; i < 20; ++i) map.Insert({uint64_t(i), 7}, i);
    map.Insert(a, 100);
    map.Insert(b, 200);
    map.Insert(a, 101);
    EXPECT_EQ(map.Count(), 22);
    ASSERT_NE(map.Get(a), nullptr);
    EXPECT_EQ(*map.Get(a), 101);
    EXPECT_EQ(*map.Get(b), 200);
    EXPECT_EQ(*map.Get({13, 7}), 13);
    EXPECT_EQ(map.Get({13, 8}), nullptr);
}

}  // namespace
