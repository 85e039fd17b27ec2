// Parameter tracks: rows of (frame, value) samples built from real, colour and curve keys,
// looked up with step or linear interpolation, rebuilt when a key changes, and colours packed
// from four rows.
#include <gtest/gtest.h>

#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;

namespace {

class ParameterTrackTest : public SequenceTest {
protected:
    CSequenceParameterTrack* Real(int32_t interpolation)
    {
        auto* t = static_cast<CSequenceParameterTrack*>(Track_Create(3));
        t->m_interpolation = interpolation;
        return t;
    }
    static float At(CSequenceParameterTrack* t, float head, float length = 60)
    {
        float out = -999;
        EXPECT_TRUE(t->Evaluate(0, head, length, &out));
        return out;
    }
    static std::vector<std::pair<float, float>> Row(const CSequenceParameterTrack* t, int32_t row = 0)
    {
        std::vector<std::pair<float, float>> out;
        for (const CurveSample& s : t->m_rows[size_t(row)]) out.emplace_back(s.x, s.y);
        return out;
    }
};

TEST_F(ParameterTrackTest, PlainKeysInterpolateOrStep)
{
    struct Case {
        int32_t interpolation;
        float head, value;
    };
    for (const Case& c : {Case{1, 5, 5}, Case{1, -1, 0}, Case{1, 20, 10}, Case{0, 5, 0}, Case{0, 10, 10}}) {
        SCOPED_TRACE(testing::Message() << c.interpolation << " at " << c.head);
        CSequenceParameterTrack* t = Real(c.interpolation);
        ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 0, 1, false, {RealKey(0)}));
        ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 10, 1, false, {RealKey(10)}));
        EXPECT_FLOAT_EQ(At(t, c.head), c.value);
    }
}

TEST_F(ParameterTrackTest, HoldsLastToTheKeyframesEndOrTheNextKeyframe)
{
    CSequenceParameterTrack* held = Real(1);
    ASSERT_TRUE(AddKeyframe(held->GetKeyframeStore(), 0, 4, false, {RealKey(0)}));
    ASSERT_TRUE(AddKeyframe(held->GetKeyframeStore(), 10, 1, false, {RealKey(10)}));
    EXPECT_FLOAT_EQ(At(held, 7), 5.0f);
    EXPECT_EQ(Row(held), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {10, 10}}));

    CSequenceParameterTrack* stretched = Real(1);
    ASSERT_TRUE(AddKeyframe(stretched->GetKeyframeStore(), 0, 1, true, {RealKey(2)}));
    ASSERT_TRUE(AddKeyframe(stretched->GetKeyframeStore(), 10, 1, false, {RealKey(8)}));
    EXPECT_FLOAT_EQ(At(stretched, 9.5f), 2.0f);
    EXPECT_EQ(Row(stretched), (std::vector<std::pair<float, float>>{{0, 2}, {10, 2}, {10, 8}}));

    CSequenceParameterTrack* last = Real(0);
    ASSERT_TRUE(AddKeyframe(last->GetKeyframeStore(), 50, 1, true, {RealKey(3)}));
    At(last, 55);
    EXPECT_EQ(Row(last), (std::vector<std::pair<float, float>>{{50, 3}, {61, 3}}));
}

TEST_F(ParameterTrackTest, CurveKeysSpreadTheCurveOverTheKeyframe)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->SetChannels({NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 1}})});
    CSequenceParameterTrack* t = Real(1);
    CRealTrackKey* key = RealKey(0);
    key->m_curve_index = curve->m_id;
    ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 20, 10, false, {key}));
    EXPECT_FLOAT_EQ(At(t, 25), 0.5f);
    EXPECT_EQ(Row(t), (std::vector<std::pair<float, float>>{{20, 0}, {30, 1}}));
    // An edit of the curve reaches the rows through the change stamps.
    curve->m_channels[0]->m_points[1]->m_value = 3;
    curve->m_channels[0]->m_points[1]->MarkDirty();
    EXPECT_FLOAT_EQ(At(t, 25), 1.5f);

    CSequenceParameterTrack* missing = Real(1);
    CRealTrackKey* lost = RealKey(0);
    lost->m_curve_index = 40;
    ASSERT_TRUE(AddKeyframe(missing->GetKeyframeStore(), 0, 10, false, {lost}));
    float out = -1;
    EXPECT_FALSE(missing->Evaluate(0, 5, 60, &out));
    EXPECT_NE(console.find("Could not find anim curve.\n"), std::string::npos);
}

TEST_F(ParameterTrackTest, NewKeyframesRebuildTheRows)
{
    CSequenceParameterTrack* t = Real(1);
    CRealTrackKey* key = RealKey(4);
    ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 0, 1, false, {key}));
    EXPECT_FLOAT_EQ(At(t, 10), 4.0f);
    // A keyframe added marks the store changed; the rows see it at the next look-up.
    ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 10, 1, false, {RealKey(6)}));
    EXPECT_FLOAT_EQ(At(t, 10), 6.0f);
    // A disabled track gives nothing.
    t->SetTag(new TagDisable());
    float out = 0;
    EXPECT_FALSE(t->Evaluate(0, 0, 60, &out));
}

TEST_F(ParameterTrackTest, ColourTracksPackFourRows)
{
    auto* t = static_cast<CSequenceParameterTrack*>(Track_Create(4));
    auto* key = new CColorTrackKey();
    key->m_channel = 0;
    key->m_colour = 0xFF0000FFu;  // alpha 255, red 255
    ASSERT_TRUE(AddKeyframe(t->GetKeyframeStore(), 0, 5, false, {key}));
    for (float head : {0.0f, 3.0f, 40.0f}) {
        uint32_t packed = 0;
        ASSERT_TRUE(t->EvaluateColour(head, 60, &packed));
        EXPECT_EQ(packed, 0xFF0000FFu) << head;
    }
    // One colour key serves every row; the hold sits a frame before the keyframe's end.
    EXPECT_EQ(Row(t, 3), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}}));
    EXPECT_EQ(Row(t, 0), (std::vector<std::pair<float, float>>{{0, 1}, {4, 1}}));
}

}  // namespace
