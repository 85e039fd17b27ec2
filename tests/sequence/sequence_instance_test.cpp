// Sequence instances and their evaluation: loop modes, the head's advance per step, the
// evaluation tree's transforms and inherited values, parameter evaluation (image position,
// fallback-only tracks), instance-track overrides, the evaluation stack after an exception, the
// node's script properties and the paragraph layout of text boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/exception.h"
#include "engine/core/object_services.h"
#include "engine/layer/layer_types.h"
#include "engine/object/object_world.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"
#include "tests/sequence/sequence_fixture.h"

using seqtest::SequenceTest;
using builtintest::Val;

namespace {

class SequenceInstanceTest : public SequenceTest {
protected:
    void TearDown() override
    {
        ObjectServices_Reset();
        SequenceTest::TearDown();
    }
    // A sub-track of a type and name (its parameter id from the name) in front of parent's list.
    static CSequenceBaseTrack* Sub(CSequenceBaseTrack* parent, int32_t type, const char* name)
    {
        CSequenceBaseTrack* t = Track_Create(type);
        t->SetName(name);
        t->SetParameterIdFromName();
        parent->PushSubTrackFront(t);
        return t;
    }
    // A real parameter track under parent holding one key per value (channels 0, 1, ...) at frame.
    static CSequenceParameterTrack* Param(CSequenceBaseTrack* parent, const char* name, std::vector<float> values,
                                          float frame = 0, float length = 100)
    {
        auto* t = static_cast<CSequenceParameterTrack*>(Sub(parent, 3, name));
        std::vector<CTrackKeyBase*> keys;
        for (size_t i = 0; i < values.size(); ++i) keys.push_back(RealKey(values[i], int32_t(i)));
        AddKeyframe(t->GetKeyframeStore(), frame, length, false, keys);
        return t;
    }
    // A sequence with one top-level track of a type.
    static CSequence* WithTrack(int32_t type, CSequenceBaseTrack** track, float length = 100)
    {
        CSequence* s = SequenceManager::CreateSequence();
        s->m_length = length;
        *track = Track_Create(type);
        (*track)->SetName("top");
        s->PushTrackFront(*track);
        return s;
    }
    // Evaluates a sequence's tracks at head into a fresh instance's tree, with the identity placement.
    static CSequenceInstance* Evaluate(CSequence* s, float head)
    {
        CSequenceInstance* inst = SequenceManager::CreateInstance();
        inst->sequence = s->m_index;
        gfx::Matrix world = gfx::Matrix_Identity();
        SequenceManager::EvaluateTracks(nullptr, s, inst, &inst->activeTracks, inst, world, nullptr, s->m_first_track,
                                        head, head, 1, false);
        return inst;
    }
    static void Map(const gfx::Matrix& m, float x, float y, float* ox, float* oy)
    {
        float out[4];
        gfx::Matrix_TransformPoint(m, x, y, 0, 1, out);
        *ox = out[0];
        *oy = out[1];
    }
};

TEST_F(SequenceInstanceTest, LoopModesWrapReflectAndEnd)
{
    struct Case {
        int32_t mode;
        float head, direction;
        float want_head, want_direction;
        bool end, wrapped;
    };
    const Case cases[] = {
        {1, 10.3f, 1, 0.3f, 1, false, true},   {1, -0.4f, 1, 9.6f, 1, false, true},
        {2, 10.5f, 1, 9.5f, -1, false, true},  {2, -0.5f, -1, 0.5f, 1, false, true},
        {2, 20.5f, 1, 0.5f, 1, false, true},   {0, 10.2f, 1, 10, 1, true, true},
        {0, -0.3f, -1, 0, -1, true, true},     {0, -0.3f, 1, 0, 1, false, false},
        {1, 5, 1, 5, 1, false, false},
    };
    CSequence* s = SequenceManager::CreateSequence();
    s->m_length = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " head " << c.head);
        s->m_loopmode = c.mode;
        float head = c.head, direction = c.direction;
        bool end = false, wrapped = false;
        Sequence_ApplyLoopMode(s, head, direction, end, wrapped);
        EXPECT_NEAR(head, c.want_head, 1e-5);
        EXPECT_EQ(direction, c.want_direction);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

TEST_F(SequenceInstanceTest, TheHeadAdvancesBySpeedAndTypeAndAPausedNewInstanceIsEvaluatedOnce)
{
    Services().game_fps = [] { return 60.0; };
    struct Case {
        int32_t type;
        bool paused;
        float want;
    };
    for (const Case& c : {Case{0, false, 0.5f}, Case{1, false, 30.0f}, Case{0, true, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " paused " << c.paused);
        CSequenceBaseTrack* track = nullptr;
        CSequence* s = WithTrack(11, &track);
        s->m_playback_speed = 30;
        s->m_playback_speed_type = c.type;
        CSequenceInstance* inst = SequenceManager::CreateInstance();
        inst->sequence = s->m_index;
        inst->paused = c.paused;
        CLayerSequenceElement element;
        element.sequenceInstance = inst->index;
        SequenceManager::UpdateInstance(&element, false);
        EXPECT_FLOAT_EQ(inst->headPosition, c.want);
        EXPECT_TRUE(inst->started);
        EXPECT_NE(inst->activeTracks, nullptr);
        // A paused instance stays frozen after its first evaluation.
        SequenceManager::UpdateInstance(&element, false);
        EXPECT_FLOAT_EQ(inst->headPosition, c.paused ? 0.0f : 2 * c.want);
        SequenceManager::DestroyInstance(inst);
    }
}

TEST_F(SequenceInstanceTest, ALocalMatrixMovesTheOriginToThePositionAfterRotating)
{
    CSequenceBaseTrack* graphic = nullptr;
    CSequence* s = WithTrack(1, &graphic);
    Param(graphic, "position", {100, 50});
    Param(graphic, "rotation", {90});
    Param(graphic, "origin", {16, 16});
    CSequenceInstance* inst = Evaluate(s, 0);
    ASSERT_NE(inst->activeTracks, nullptr);
    float x, y;
    Map(inst->activeTracks->values.matrix, 16, 16, &x, &y);
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 50, 1e-4);
    Map(inst->activeTracks->values.matrix, 17, 16, &x, &y);
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 49, 1e-4);
}

TEST_F(SequenceInstanceTest, AChildSitsAtItsParentsPivotUnlessTheParentSaysCorner)
{
    for (int traits : {0, 1}) {
        SCOPED_TRACE(traits);
        CSequenceBaseTrack* group = nullptr;
        CSequence* s = WithTrack(11, &group);
        group->m_traits = traits;
        Param(group, "origin", {10, 20});
        Param(group, "position", {50, 50});
        CSequenceBaseTrack* child = Sub(group, 11, "child");
        Param(child, "position", {0, 0});
        CSequenceInstance* inst = Evaluate(s, 0);
        TrackEvalNode* parent = inst->activeTracks;
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(parent->firstChild, nullptr);
        gfx::Matrix world;
        gfx::Matrix_Multiply(&world, parent->firstChild->values.matrix, parent->values.matrix);
        float x, y;
        Map(world, 0, 0, &x, &y);
        EXPECT_NEAR(x, traits == 0 ? 50 : 40, 1e-4);
        EXPECT_NEAR(y, traits == 0 ? 50 : 30, 1e-4);
    }
}

TEST_F(SequenceInstanceTest, ChildrenCombineWhatTheirParentsSet)
{
    CSequenceBaseTrack* group = nullptr;
    CSequence* s = WithTrack(11, &group);
    Param(group, "gain", {0.5f});
    Param(group, "image_index", {3});
    CSequenceBaseTrack* plain = Sub(group, 11, "plain");
    CSequenceBaseTrack* own = Sub(group, 11, "own");
    Param(own, "gain", {0.8f});
    Param(own, "image_index", {2});
    (void)plain;
    CSequenceInstance* inst = Evaluate(s, 0);
    // Sub-tracks were pushed to the front: "own" comes first.
    TrackEvalNode* first = inst->activeTracks->firstChild;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_FLOAT_EQ(first->values.gain, 0.4f);
    EXPECT_FLOAT_EQ(first->values.imageindex, 5);
    EXPECT_FLOAT_EQ(first->next->values.gain, 0.5f);
    EXPECT_NE(first->next->values.setMask & (uint64_t(1) << 5), 0u);
}

TEST_F(SequenceInstanceTest, AnImageSpeedIntegratesFromTheStartOfTheCoveringKey)
{
    CSequenceBaseTrack* graphic = nullptr;
    CSequence* s = WithTrack(1, &graphic);
    AddKeyframe(graphic->GetKeyframeStore(), 4, 50);
    Param(graphic, "image_speed", {2}, 0, 100);
    for (auto [head, want] : {std::pair{10.0f, 12.0f}, std::pair{3.0f, -1.0f}}) {
        SCOPED_TRACE(head);
        CSequenceInstance* inst = Evaluate(s, head);
        EXPECT_FLOAT_EQ(inst->activeTracks->values.imagePosition, want);
    }
}

TEST_F(SequenceInstanceTest, AFallbackOnlyTrackHoldsItsFirstValue)
{
    CSequenceBaseTrack* graphic = nullptr;
    CSequence* s = WithTrack(11, &graphic);
    CSequenceParameterTrack* rotation = Param(graphic, "rotation", {0}, 0, 10);
    AddKeyframe(rotation->GetKeyframeStore(), 10, 10, false, {RealKey(45)});
    rotation->m_fallback_only = true;
    CSequenceInstance* inst = Evaluate(s, 0);
    gfx::Matrix world = gfx::Matrix_Identity();
    SequenceManager::EvaluateTracks(nullptr, s, inst, &inst->activeTracks, inst, world, nullptr, s->m_first_track, 15,
                                    0, 1, false);
    EXPECT_FLOAT_EQ(inst->activeTracks->values.rotation, 0);
    rotation->m_fallback_only = false;
    SequenceManager::EvaluateTracks(nullptr, s, inst, &inst->activeTracks, inst, world, nullptr, s->m_first_track, 16,
                                    15, 1, false);
    EXPECT_FLOAT_EQ(inst->activeTracks->values.rotation, 45);
}

TEST_F(SequenceInstanceTest, AnOverrideBelowTheFirstInstanceIdIsAnObject)
{
    CSequenceBaseTrack* track = nullptr;
    CSequence* s = WithTrack(14, &track);
    auto* key = static_cast<CInstanceTrackKey*>(TrackKey_Create(14));
    key->m_object_index = 3;
    AddKeyframe(track->GetKeyframeStore(), 0, 10, false, {key});
    CSequenceInstance* inst = SequenceManager::CreateInstance();
    inst->sequence = s->m_index;
    struct Case {
        int32_t replacement;
        int32_t object, instance;
        bool owned;
    };
    for (const Case& c : {Case{50000, 50000, -1, true}, Case{100005, -1, 100005, false}, Case{7, 7, -1, true}}) {
        SCOPED_TRACE(c.replacement);
        {
            SeqEvalScope scope(s);
            inst->UpdateInstanceTracks(s->m_first_track, 3, c.replacement, -1);
        }
        ASSERT_EQ(inst->trackInstances.Count(), 1);
        for (auto& slot : inst->trackInstances.Slots()) {
            if (slot.hash == 0) continue;
            EXPECT_EQ(slot.value.objectIndex, c.object);
            EXPECT_EQ(slot.value.instanceId, c.instance);
            EXPECT_EQ(slot.value.owned, c.owned);
        }
    }
}

TEST_F(SequenceInstanceTest, AnExceptionLeavingAWalkLeavesTheStackEmpty)
{
    CSequenceBaseTrack* track = nullptr;
    CSequence* s = WithTrack(14, &track);
    auto* key = static_cast<CInstanceTrackKey*>(TrackKey_Create(14));
    key->m_object_index = 12;  // no such object: creating its instance raises
    AddKeyframe(track->GetKeyframeStore(), 0, 10, false, {key});
    CSequenceInstance* inst = SequenceManager::CreateInstance();
    inst->sequence = s->m_index;
    // A raised error leaves the walk as the script exception does in the running game.
    SetRaiseErrorHandler([](const char* message) { throw std::runtime_error(message); });
    RoomStandIn room(64, 64);
    Room_SetCurrent(&room);
    bool thrown = false;
    try {
        SeqEvalScope scope(s);
        inst->UpdateInstanceTracks(s->m_first_track, -1, -1, -1);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    Room_SetCurrent(nullptr);
    SetRaiseErrorHandler(scripttest::CaptureError);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(SeqEvalStack_Depth(), 0);
}

TEST_F(SequenceInstanceTest, NodePropertiesReadAndWriteColoursAndTransforms)
{
    CSequenceBaseTrack* graphic = nullptr;
    CSequence* s = WithTrack(1, &graphic);
    CSequenceInstance* inst = Evaluate(s, 0);
    QJObjectBase* node = inst->activeTracks;
    EXPECT_EQ(Get(node, "colormultiply").Length(), 4);
    EXPECT_EQ(Get(node, "colormultiply").At(0).Num(), 1);
    Set(node, "colormultiply", double(0x40FF0000));
    TrackEvalValues& v = inst->activeTracks->values;
    EXPECT_FLOAT_EQ(v.colormultiply[3], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(v.colormultiply[0], 1);
    EXPECT_FLOAT_EQ(v.colormultiply[1], 0);
    EXPECT_EQ(Get(node, "instanceID").Num(), -4);
    EXPECT_EQ(Get(node, "sequence").Num(), -1);
    // A text colour on a graphic node does nothing and reads zeros.
    Set(node, "coreColor", Val::Array({Val(0.5), Val(1), Val(0), Val(0)}));
    EXPECT_EQ(Get(node, "coreColor").At(0).Num(), 0);
    // Writing posx rebuilds the matrix at once.
    Set(node, "scalex", 2);
    Set(node, "xorigin", 8);
    Set(node, "posx", 100);
    float x, y;
    Map(v.matrix, 8, 0, &x, &y);
    EXPECT_NEAR(x, 100, 1e-4);
    scripttest::Errors().clear();
    Set(node, "matrix", Val::Array({Val(1), Val(2), Val(3)}));
    EXPECT_EQ(scripttest::Errors().back(), "Invalid array passed to matrix property");
    scripttest::Errors().clear();
    Get(node, "activeTracks");
    EXPECT_TRUE(scripttest::Errors().empty());
}

TEST_F(SequenceInstanceTest, ParagraphsWrapJustifyAndCentre)
{
    Text_PrepareFont();
    CFontKN* font = Text_PreparedFont();
    ASSERT_NE(font, nullptr);
    const float space = float(font->GetAdvance(32));
    auto width = [&](const char* text) {
        std::vector<uint32_t> cps;
        for (const char* p = text; *p; ++p) cps.push_back(uint32_t(uint8_t(*p)));
        return font->TextWidthN(cps.data(), int32_t(cps.size()), 0);
    };
    // Two words that do not fit together make two lines, each centred in the box (the gap
    // between words is not counted in the test).
    const float w = width("wwww");
    const float box = 2 * w - 1;
    TextLineList list;
    float out_w = 0, out_h = 0;
    Text_LayoutParagraphs("wwww wwww", list, box, 100, 1, true, 0, 0, 0, &out_w, &out_h);
    ASSERT_EQ(list.count(), 2);
    EXPECT_FLOAT_EQ(list.lines[0].x, (box - w) / 2);
    EXPECT_FLOAT_EQ(list.lines[1].y, float(font->m_line_height));
    // Justified: a line that is not its paragraph's last spreads the room over its gaps.
    Text_LayoutParagraphs("ww ww ww wwwwwwwwwwwwwwww", list, 3 * width("ww") + 2 * space + 8, 100, 3, true, 0, 0, 0,
                          &out_w, &out_h);
    ASSERT_GE(list.count(), 2);
    EXPECT_EQ(list.lines[0].word_count, 3);
    EXPECT_FLOAT_EQ(list.lines[0].word_gap, 4);
    EXPECT_FLOAT_EQ(list.lines.back().word_gap, 0);
    // Unwrapped: one line per paragraph; runs of spaces kept; height of one line.
    Text_LayoutParagraphs("a   b", list, -1, -1, 0, false, 0, 0, 0, &out_w, &out_h);
    ASSERT_EQ(list.count(), 1);
    EXPECT_FLOAT_EQ(out_h, float(font->m_line_height));
    // Wrapped: three spaces between two words become one.
    Text_LayoutParagraphs("a   b", list, 1000, 100, 0, true, 0, 0, 0, &out_w, &out_h);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.lines[0].text[1], uint32_t(' '));
    EXPECT_EQ(list.lines[0].text[2], uint32_t('b'));
    list.Free();
}

}  // namespace
