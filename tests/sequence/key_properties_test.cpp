// Keyframes and keyframe data as scripts see them: colours as four fractions, curves by table
// index or embedded, text alignments, message texts, the channels of a keyframe by channel
// number, sequences named by keys, and the refusals with their messages.
#include <gtest/gtest.h>

#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;
using seqtest::Val;

namespace {

TEST_F(SequenceTest, ColourKeysReadAndWriteFourFractions)
{
    Val made = Call("sequence_keyframedata_new", {Val(4)});
    QJObjectBase* key = made.v.obj;
    EXPECT_EQ(Get(key, "color").Nums(), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Get(key, "colour").Nums(), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Get(key, "curve").Num(), -1.0);
    Set(key, "color", Val::Array({Val(0.5), Val(1), Val(0), Val(0)}));
    EXPECT_EQ(static_cast<CColorTrackKey*>(key)->m_colour, 0x7F0000FFu);
    EXPECT_FLOAT_EQ(float(Get(key, "color", 0).Num()), 127.0f / 255.0f);
    Set(key, "color", Val::Array({Val(1), Val(1), Val(1)}));
    EXPECT_EQ(LastError(), "Invalid array passed to color property");
    Get(key, "colour", 4);
    EXPECT_EQ(LastError(), "trying to access index 4 from an array with 4 elements");
    Set(key, "colour", Val(0x12345678));
    EXPECT_EQ(static_cast<CColorTrackKey*>(key)->m_colour, 0x12345678u);
}

TEST_F(SequenceTest, CurvesByIndexOrEmbeddedAndDroppedByAPlainValue)
{
    CAnimCurve* listed = AnimCurveManager::CreateCurve();
    Val made = Call("sequence_keyframedata_new", {Val(3)});
    QJObjectBase* key = made.v.obj;
    Set(key, "curve", Val(listed->m_id));
    EXPECT_EQ(Get(key, "curve").v.obj, listed);
    Set(key, "value", Val(2.5));
    EXPECT_EQ(Get(key, "curve").Num(), -1.0);
    EXPECT_EQ(Get(key, "value").Num(), 2.5);

    Val table_curve = Call("animcurve_create");
    auto* free_standing = new CAnimCurve();
    Set(key, "curve", Obj(free_standing));
    EXPECT_EQ(Get(key, "curve").v.obj, free_standing);
    EXPECT_EQ(static_cast<CRealTrackKey*>(key)->m_has_embedded_curve, 1);
    Set(key, "curve", Val(77));
    EXPECT_EQ(LastError(), "Invalid curve passed to curve property of keyframe channel");
    EXPECT_EQ(Get(key, "curve").v.obj, free_standing);
    // A curve struct of the table is taken by its index.
    Set(key, "curve", table_curve);
    EXPECT_EQ(static_cast<CRealTrackKey*>(key)->m_curve_index, static_cast<CAnimCurve*>(table_curve.v.obj)->m_id);
    EXPECT_EQ(static_cast<CRealTrackKey*>(key)->m_has_embedded_curve, 0);
}

TEST_F(SequenceTest, TextAlignmentIsTwoBytesOfOneWord)
{
    Val made = Call("sequence_keyframedata_new", {Val(17)});
    QJObjectBase* key = made.v.obj;
    Set(key, "alignmentH", Val(2));
    Set(key, "alignmentV", Val(1));
    EXPECT_EQ(static_cast<CTextTrackKey*>(key)->m_alignment, 0x102);
    Val h = Get(key, "alignmentH");
    EXPECT_TRUE(h.v.Is(RValueKind::Int32));
    EXPECT_EQ(h.v.v32, 2);
    Set(key, "alignmentV", Val(300));
    EXPECT_EQ(static_cast<CTextTrackKey*>(key)->m_alignment, (44 << 8) | 2);
    Set(key, "text", Val("hello"));
    EXPECT_EQ(Get(key, "text").Text(), "hello");
    Set(key, "wrap", Val(1));
    EXPECT_EQ(Get(key, "wrap").Num(), 1.0);
}

TEST_F(SequenceTest, MessageEventsAreTextsOnly)
{
    Val made = Call("sequence_keyframedata_new", {Val(15)});
    QJObjectBase* key = made.v.obj;
    Set(key, "events", Val::Array({Val("a"), Val("b")}));
    EXPECT_EQ(Get(key, "events").Texts(), (std::vector<std::string>{"a", "b"}));
    Get(key, "events", 5);
    EXPECT_EQ(LastError(), "Trying to access entry 5 in an array with 2 elements");
    Set(key, "events", Val::Array({Val("c"), Val(3)}));
    EXPECT_EQ(LastError(), "Entry 1 in array passed to events property is not a string");
    Set(key, "events", Val(4));
    EXPECT_EQ(Get(key, "events").Texts(), (std::vector<std::string>{"a", "b"}));
    Set(key, "events", Val::Array({Val("x")}), 0);
    EXPECT_EQ(LastError(), "Can't currently set an individual element of the events property");
}

TEST_F(SequenceTest, ChannelsReadInChannelOrderAndRefuseOtherKinds)
{
    Val keyframe = Call("sequence_keyframe_new", {Val(1)});
    QJObjectBase* k = keyframe.v.obj;
    std::vector<Val> keys;
    for (int channel : {3, 1, 2}) {
        keys.push_back(Call("sequence_keyframedata_new", {Val(1)}));
        Set(keys.back().v.obj, "channel", Val(channel));
    }
    Set(k, "channels", Val::Array({keys[0], keys[1], keys[2]}));
    Val read = Get(k, "channels");
    ASSERT_EQ(read.Length(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(read.At(i).v.obj, "channel").Num(), i + 1);

    Val stranger = Call("sequence_keyframedata_new", {Val(14)});
    Set(k, "channels", Val::Array({keys[0], stranger}));
    EXPECT_EQ(LastError(), "Entry 1 in array passed to channels property is not an keyframe channel");
    EXPECT_EQ(Get(k, "channels").Length(), 3);
    // Two keys on one channel: the later stays.
    Set(keys[1].v.obj, "channel", Val(3));
    Set(k, "channels", Val::Array({keys[0], keys[1]}));
    read = Get(k, "channels");
    ASSERT_EQ(read.Length(), 1);
    EXPECT_EQ(read.At(0).v.obj, keys[1].v.obj);
    // Writing a key's channel leaves the map as it is.
    Set(keys[1].v.obj, "channel", Val(9));
    EXPECT_NE(static_cast<Keyframe*>(k)->m_channels.Find(3), nullptr);
    Set(k, "channels", Val::Array({}));
    EXPECT_EQ(Get(k, "channels").Length(), 0);
}

TEST_F(SequenceTest, SequenceKeysNameLiveSequences)
{
    CSequence* s = SequenceManager::CreateSequence();
    SequenceManager::CreateSequence();
    Val made = Call("sequence_keyframedata_new", {Val(7)});
    QJObjectBase* key = made.v.obj;
    EXPECT_EQ(Get(key, "sequence").Num(), -1.0);
    Set(key, "sequence", Obj(s));
    EXPECT_EQ(Get(key, "sequence").v.obj, s);
    Set(key, "sequence", Val(1));
    EXPECT_EQ(static_cast<CSequenceTrackKey*>(key)->m_sequence, 1);
    Set(key, "sequence", Val(8));
    EXPECT_EQ(LastError(), "Invalid sequence passed to sequence property of keyframe channel");
    Set(key, "sequence", Obj(s));
    SequenceManager::DestroySequence(s);
    EXPECT_EQ(Get(key, "sequence").Num(), -1.0);
}

TEST_F(SequenceTest, KeyConstructorsKnowTheirTypes)
{
    struct Case {
        int32_t type;
        const char* class_name;
    };
    for (const Case& c : {Case{14, "SequenceInstanceKeyframeData"}, Case{18, "SequenceParticleKeyframeData"},
                          Case{16, "SequenceKeyframeData"}, Case{13, "SequenceSpriteFramesKeyframeData"}}) {
        SCOPED_TRACE(c.type);
        Val made = Call("sequence_keyframedata_new", {Val(c.type)});
        ASSERT_TRUE(made.v.Is(RValueKind::Object));
        EXPECT_STREQ(made.v.obj->m_class_name, c.class_name);
    }
    // Each kind its own prototype: the instance key has objectIndex, the particle key not.
    Val instance = Call("sequence_keyframedata_new", {Val(14)});
    Val particle = Call("sequence_keyframedata_new", {Val(18)});
    EXPECT_EQ(Get(instance.v.obj, "objectIndex").Num(), -1.0);
    EXPECT_EQ(Get(particle.v.obj, "particleSystemIndex").Num(), -1.0);
    EXPECT_FALSE(Get(particle.v.obj, "objectIndex").v.Is(RValueKind::Number));
    for (int32_t bad : {8, 19, 12}) {
        SCOPED_TRACE(bad);
        scripttest::Errors().clear();
        EXPECT_EQ(Call("sequence_keyframedata_new", {Val(bad)}).Num(), -1.0);
        EXPECT_EQ(LastError(), "Unsupported keyframe type");
    }
    Val message = Call("sequence_keyframe_new", {Val(15)});
    EXPECT_STREQ(message.v.obj->m_class_name, "SequenceKeyframe");
    EXPECT_EQ(static_cast<Keyframe*>(message.v.obj)->m_key_kind, 15);
}

}  // namespace
