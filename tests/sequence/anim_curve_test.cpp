// Animation curves: channel evaluation by type (linear, bezier, catmull-rom) with the binary
// search and its extrapolation, channels with too few samples, the rebuild on edits, the curve
// table, the collector keeping a listed curve's channels and points, and the change stamps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/gc.h"
#include "engine/core/object_table.h"
#include "tests/sequence/curve_fixture.h"

using curvetest::CurveTest;
using curvetest::Val;

namespace {

using Points = std::vector<std::pair<float, float>>;

TEST_F(CurveTest, ChannelsEvaluateByTheirSamples)
{
    struct Case {
        const char* what;
        AnimCurveType type;
        Points points;
        float at;
        float expected;
    };
    const Case cases[] = {
        {"linear inside", AnimCurveType::Linear, {{0, 0}, {1, 10}}, 0.25f, 2.5f},
        {"linear below 0 clamps", AnimCurveType::Linear, {{0, 0}, {1, 10}}, -1.0f, 0.0f},
        {"linear above 1 clamps", AnimCurveType::Linear, {{0, 0}, {1, 10}}, 2.0f, 10.0f},
        {"left of the first sample extrapolates", AnimCurveType::Linear, {{0.2f, 0}, {0.6f, 4}}, 0.0f, -2.0f},
        {"right of the last sample extrapolates", AnimCurveType::Linear, {{0.2f, 0}, {0.6f, 4}}, 1.0f, 8.0f},
        {"between offset samples", AnimCurveType::Linear, {{0.2f, 0}, {0.6f, 4}}, 0.4f, 2.0f},
        {"three samples, second segment", AnimCurveType::Linear, {{0, 0}, {0.5f, 10}, {1, 30}}, 0.75f, 20.0f},
        {"equal x gives the first one's value", AnimCurveType::Linear, {{0, 0}, {0.5f, 1}, {0.5f, 3}}, 0.7f, 1.0f},
        {"bezier with flat handles lies on the chord", AnimCurveType::Bezier, {{0, 0}, {1, 1}}, 0.5f, 0.5f},
        {"catmull-rom passes through its points", AnimCurveType::CatmullRom, {{0, 0}, {0.5f, 100}, {1, 0}}, 0.5f,
         100.0f},
        {"unknown types behave as linear", AnimCurveType(7), {{0, 0}, {1, 10}}, 0.5f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimCurveChannel* channel = NewChannel(c.type, c.points);
        EXPECT_NEAR(AnimCurveChannel_Evaluate(channel, c.at), c.expected, 1e-5);
    }
}

TEST_F(CurveTest, ChannelsWithFewerThanTwoSamplesAnswerWithoutReadingPastThem)
{
    struct Case {
        const char* what;
        AnimCurveType type;
        Points points;
        int32_t iterations;
        float expected;
        const char* console;
    };
    const Case cases[] = {
        {"no points", AnimCurveType::Linear, {}, 16, 0.0f, ""},
        {"one linear point", AnimCurveType::Linear, {{0.3f, 7}}, 16, 7.0f, ""},
        {"one bezier point", AnimCurveType::Bezier, {{0.3f, 7}}, 16, 0.0f,
         "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n"},
        {"one catmull-rom point", AnimCurveType::CatmullRom, {{0.3f, 7}}, 16, 0.0f,
         "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n"},
        {"bezier without iterations keeps the last point", AnimCurveType::Bezier, {{0, 1}, {1, 9}}, 0, 9.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        CAnimCurveChannel* channel = NewChannel(c.type, c.points, c.iterations);
        for (float at : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(AnimCurveChannel_Evaluate(channel, at), c.expected);
        EXPECT_LE(channel->Samples().size(), 1u);
        // A curved channel below two points tries again (and says so) at every evaluation.
        const std::string once = c.console;
        EXPECT_EQ(console, once + once + once);
    }
}

TEST_F(CurveTest, BezierSamplesTwoPerIterationPerSegmentAndTheLastPoint)
{
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Bezier, {{0, 0}, {1, 1}}, 16);
    EXPECT_NEAR(AnimCurveChannel_Evaluate(channel, 0.5f), 0.5f, 1e-6);
    const std::vector<CurveSample>& s = channel->Samples();
    ASSERT_EQ(s.size(), 33u);
    for (const CurveSample& sample : s) EXPECT_NEAR(sample.y, sample.x, 1e-6);
    EXPECT_EQ(s.back().x, 1.0f);

    // The handles bend it: an out-handle straight up lifts the first half above the chord.
    channel->m_points[0]->m_out_y = 0.5f;
    channel->m_points[0]->MarkDirty();
    EXPECT_GT(AnimCurveChannel_Evaluate(channel, 0.25f), 0.3f);
}

TEST_F(CurveTest, CatmullRomSegmentsStayBetweenTheirPointsAndEndOnTheLast)
{
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::CatmullRom, {{0, 0}, {0.5f, 100}, {1, 0}}, 8);
    AnimCurveChannel_Evaluate(channel, 0);
    const std::vector<CurveSample>& s = channel->Samples();
    ASSERT_EQ(s.size(), 17u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_GE(s[i].x, 0.0f);
        EXPECT_LE(s[i].x, 0.5f);
        if (i > 0) {
            EXPECT_GE(s[i].x, s[i - 1].x);
        }
    }
    for (size_t i = 8; i < 16; ++i) {
        EXPECT_GE(s[i].x, 0.5f);
        EXPECT_LE(s[i].x, 1.0f);
    }
    EXPECT_EQ(s[0].x, 0.0f);
    EXPECT_NEAR(s[0].y, 0.0f, 1e-4);
    EXPECT_NEAR(s[8].y, 100.0f, 1e-3);
    EXPECT_EQ(s.back().x, 1.0f);
    EXPECT_EQ(s.back().y, 0.0f);
    // The arch rises over its first half and falls over its second.
    EXPECT_GT(AnimCurveChannel_Evaluate(channel, 0.25f), 40.0f);
    EXPECT_GT(AnimCurveChannel_Evaluate(channel, 0.25f), AnimCurveChannel_Evaluate(channel, 0.1f));
}

TEST_F(CurveTest, CatmullRomNormalisesByTheSpreadOfItsValues)
{
    struct Case {
        const char* what;
        Points points;
        float lo;
        float scale;
    };
    // The running maximum starts at the smallest positive float: all-negative values spread up
    // to it, so -5 and -3 spread over 5, not 2.
    const Case cases[] = {
        {"all negative", {{0, -5}, {1, -3}}, -5.0f, 5.0f},
        {"spread over 1", {{0, 0}, {0.5f, 100}, {1, 0}}, 0.0f, 100.0f},
        {"spread under 1 keeps scale 1", {{0, 0.25f}, {1, 0.75f}}, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimCurveChannel* channel = NewChannel(AnimCurveType::CatmullRom, c.points);
        float lo = 0, scale = 0;
        CatmullRom_Normalisation(channel->m_points, &lo, &scale);
        EXPECT_EQ(lo, c.lo);
        EXPECT_FLOAT_EQ(scale, c.scale);
    }
    // The samples come back in the values' own range.
    CAnimCurveChannel* negative = NewChannel(AnimCurveType::CatmullRom, {{0, -5}, {1, -3}}, 4);
    EXPECT_NEAR(AnimCurveChannel_Evaluate(negative, 0), -5.0f, 1e-5);
    EXPECT_NEAR(AnimCurveChannel_Evaluate(negative, 1), -3.0f, 1e-5);
}

TEST_F(CurveTest, EditsRebuildTheSamplesOnTheNextEvaluation)
{
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 5.0f);

    // A point's value through its property: the point's stamp is newer than the channel's.
    Set(channel->m_points[1], "value", Val(20));
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 10.0f);
    Set(channel->m_points[0], "posx", Val(0.5));
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.75f), 10.0f);

    // Type and iterations drop the samples although no point changed.
    CAnimCurveChannel* curved = NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 1}});
    AnimCurveChannel_Evaluate(curved, 0);
    EXPECT_EQ(curved->Samples().size(), 2u);
    Set(curved, "type", Val(int(AnimCurveType::Bezier)));
    AnimCurveChannel_Evaluate(curved, 0);
    EXPECT_EQ(curved->Samples().size(), 33u);
    Set(curved, "iterations", Val(2));
    AnimCurveChannel_Evaluate(curved, 0);
    EXPECT_EQ(curved->Samples().size(), 5u);
}

TEST_F(CurveTest, PointsKeepTheOrderTheyAreGivenIn)
{
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{1, 10}, {0, 0}});
    Val points = Get(channel, "points");
    ASSERT_EQ(points.Length(), 2);
    EXPECT_EQ(Get(points.At(0).v.obj, "posx").Num(), 1.0);
    EXPECT_EQ(Get(points.At(1).v.obj, "posx").Num(), 0.0);
    // The search lands on the only segment, whatever its direction.
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 5.0f);
}

TEST_F(CurveTest, TheTableTakesTheFirstEmptySlotAndDoubles)
{
    CAnimCurve* a = AnimCurveManager::CreateCurve();
    CAnimCurve* b = AnimCurveManager::CreateCurve();
    CAnimCurve* c = AnimCurveManager::CreateCurve();
    EXPECT_EQ(a->m_id, 0);
    EXPECT_EQ(b->m_id, 1);
    EXPECT_EQ(c->m_id, 2);
    EXPECT_EQ(AnimCurveManager::SlotCount(), 4);
    AnimCurveManager::DestroyCurve(b);
    EXPECT_FALSE(AnimCurveManager::Exists(b));
    EXPECT_EQ(AnimCurveManager::GetCurve(1), nullptr);
    std::vector<int32_t> ids;
    AnimCurve_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(AnimCurveManager::CreateCurve()->m_id, 1);
    EXPECT_EQ(AnimCurveManager::LiveCount(), 3);
    EXPECT_EQ(AnimCurveManager::GetCurve(-1), nullptr);
    EXPECT_EQ(AnimCurveManager::GetCurve(99), nullptr);

    c->SetName("curveB");
    a->SetName("curveA");
    EXPECT_EQ(AnimCurve_FindByName("curveB"), 2);
    EXPECT_EQ(AnimCurve_FindByName("curveb"), -1);
    EXPECT_STREQ(AnimCurve_GetName(0), "curveA");
    EXPECT_EQ(AnimCurve_GetName(1), nullptr);  // no name
    EXPECT_TRUE(AnimCurve_IsValidIndex(1));
    EXPECT_FALSE(AnimCurve_IsValidIndex(4));
    // Curves in the data file keep their list position even past an empty slot.
    CAnimCurve* far = AnimCurveManager::CreateCurveAt(9);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->m_id, 9);
    EXPECT_EQ(AnimCurveManager::CreateCurveAt(9), nullptr);
    EXPECT_EQ(AnimCurveManager::SlotCount(), 16);
}

TEST_F(CurveTest, TheCollectorKeepsAListedCurveWholeAndFreesItOnceDestroyed)
{
    // The classes' shared prototypes are made by their first objects and stay.
    AnimCurveManager::DestroyCurve(AnimCurveManager::CreateCurve());
    NewChannel(AnimCurveType::Linear, {{0, 0}});
    for (int i = 0; i < 3; ++i) GC_CollectNow();
    GC_WaitForThread();
    GC_ProcessFreedLists();
    const int32_t baseline = ObjectTable().live;
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->SetChannels({NewChannel(AnimCurveType::CatmullRom, {{0, 0}, {0.5f, 4}, {1, 0}})});
    for (int i = 0; i < 3; ++i) GC_CollectNow();
    GC_WaitForThread();
    // Curve, channel and three points survive, reachable only through the table.
    EXPECT_GE(ObjectTable().live, baseline + 5);
    EXPECT_NEAR(AnimCurveChannel_Evaluate(curve->m_channels[0], 0.5f), 4.0f, 1e-4);

    AnimCurveManager::DestroyCurve(curve);
    for (int i = 0; i < 3; ++i) GC_CollectNow();
    GC_WaitForThread();
    GC_ProcessFreedLists();
    EXPECT_EQ(ObjectTable().live, baseline);
}

// A sequence object that counts its updates.
class Counting : public CSequenceBaseClass {
public:
    Counting() { m_kind = int32_t(SequenceObjectKind::EvalNode); }
    void Update() override { ++updates; }
    int updates = 0;
};

TEST_F(CurveTest, ChangeStampsMoveTheCounterOncePerConstructionAndChange)
{
    const int64_t before = SequenceChangeCounter();
    auto* a = new Counting();
    auto* b = new Counting();
    EXPECT_EQ(SequenceChangeCounter(), before + 2);
    EXPECT_EQ(a->m_change_stamp, before);

    const int64_t old = a->m_change_stamp;
    EXPECT_FALSE(a->IsChangedSince(old));
    EXPECT_FALSE(a->IsChangedSince(old));
    EXPECT_EQ(a->updates, 1);  // once per counter value
    a->MarkDirty();
    EXPECT_EQ(a->m_change_stamp, SequenceChangeCounter() - 1);
    EXPECT_TRUE(a->IsChangedSince(old));
    EXPECT_FALSE(a->IsChangedSince(a->m_change_stamp));
    EXPECT_EQ(a->updates, 2);

    // Past 2^31 changes the stamps still order: the counter is 64-bit.
    SequenceChangeCounter_Set(int64_t(INT32_MAX) - 1);
    const int64_t stamp = b->m_change_stamp;
    for (int i = 0; i < 4; ++i) b->MarkDirty();
    EXPECT_GT(b->m_change_stamp, int64_t(INT32_MAX));
    EXPECT_TRUE(b->IsChangedSince(stamp));
    EXPECT_TRUE(b->IsChangedSince(int64_t(INT32_MAX) - 1));
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 10}});
    AnimCurveChannel_Evaluate(channel, 0.5f);
    channel->m_points[1]->m_value = 30;
    channel->m_points[1]->MarkDirty();
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 15.0f);
    a->DeleteThis(1);
    b->DeleteThis(1);
}

}  // namespace
