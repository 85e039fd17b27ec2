// The script-visible properties of curves, channels and points, read and written as scripts
// do: names, numbers, the channel and point lists with their element reads, and the refusals.
#include <gtest/gtest.h>

#include "tests/sequence/curve_fixture.h"

using curvetest::CurveTest;
using curvetest::Val;

namespace {

TEST_F(CurveTest, ScalarPropertiesReadAndWrite)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    EXPECT_EQ(Get(curve, "name").Text(), "");
    Set(curve, "name", Val("hop"));
    EXPECT_EQ(Get(curve, "name").Text(), "hop");
    EXPECT_EQ(AnimCurve_FindByName("hop"), curve->m_id);
    Set(curve, "name", Val(12));  // any value, as text
    EXPECT_EQ(Get(curve, "name").Text(), "12");

    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{0, 0}});
    Set(channel, "name", Val("curve1"));
    Set(channel, "type", Val(2.9));
    Set(channel, "iterations", Val(5));
    EXPECT_EQ(Get(channel, "name").Text(), "curve1");
    EXPECT_EQ(Get(channel, "type").Num(), 2.0);
    EXPECT_EQ(Get(channel, "iterations").Num(), 5.0);

    CCurvePoint* point = channel->m_points[0];
    Set(point, "posx", Val(0.25));
    Set(point, "value", Val("3.5"));
    EXPECT_EQ(Get(point, "posx").Num(), 0.25);
    EXPECT_EQ(Get(point, "value").Num(), 3.5);
    EXPECT_TRUE(scripttest::Errors().empty());
}

TEST_F(CurveTest, ChangingANameGivesTheCurveANewStamp)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    const int64_t stamp = curve->m_change_stamp;
    Set(curve, "name", Val("hop"));
    EXPECT_TRUE(curve->IsChangedSince(stamp));
    // A point edit reaches the curve's stamp through its channel.
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 1}});
    Set(curve, "channels", Val::Array({Obj(channel)}));
    const int64_t after = curve->m_change_stamp;
    Set(channel->m_points[0], "value", Val(5));
    EXPECT_TRUE(curve->IsChangedSince(after));
}

TEST_F(CurveTest, ScalarPropertiesRefuseAnIndex)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->SetName("kept");
    CAnimCurveChannel* channel = NewChannel(AnimCurveType::Linear, {{0, 1}});
    struct Case {
        QJObjectBase* object;
        const char* property;
    };
    const Case cases[] = {{curve, "name"}, {channel, "name"}, {channel, "type"}, {channel, "iterations"},
                          {channel->m_points[0], "posx"}, {channel->m_points[0], "value"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        scripttest::Errors().clear();
        Get(c.object, c.property, 0);
        EXPECT_EQ(LastError(), "trying to index a property which is not an array");
        scripttest::Errors().clear();
        Set(c.object, c.property, Val(9), 1);
        EXPECT_EQ(LastError(), "trying to index a property which is not an array");
    }
    EXPECT_STREQ(curve->Name(), "kept");
    EXPECT_EQ(channel->m_type, 0);
    EXPECT_EQ(channel->m_points[0]->m_value, 1.0f);
}

TEST_F(CurveTest, ListPropertiesGiveTheSameObjectsAndCheckWhatTheyTake)
{
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    CAnimCurveChannel* first = NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 1}});
    CAnimCurveChannel* second = NewChannel(AnimCurveType::Linear, {{0, 0}});
    Set(curve, "channels", Val::Array({Obj(first), Obj(second)}));
    Val channels = Get(curve, "channels");
    ASSERT_EQ(channels.Length(), 2);
    EXPECT_EQ(channels.At(0).v.obj, first);
    EXPECT_EQ(channels.At(1).v.obj, second);
    EXPECT_EQ(Get(curve, "channels", 1).v.obj, second);

    struct Refusal {
        const char* what;
        QJObjectBase* object;
        const char* property;
        Val value;
        int32_t index;
        const char* message;
    };
    const Refusal refusals[] = {
        {"curve element read", curve, "channels", Val(), 2, "Trying to access entry 2 in an array with 2 elements"},
        {"curve element write", curve, "channels", Obj(first), 0,
         "Can't currently set an individual element of the channels property"},
        {"a number among channels", curve, "channels", Val::Array({Obj(second), Obj(first), Val(3)}), k_NoIndex,
         "Entry 2 in array passed to channels property is not an animation curve channel"},
        {"a point among channels", curve, "channels", Val::Array({Obj(first->m_points[0])}), k_NoIndex,
         "Entry 0 in array passed to channels property is not an animation curve channel"},
        {"channel element read", first, "points", Val(), -1, "Trying to access entry -1 in an array with 2 elements"},
        {"channel element write", first, "points", Obj(first->m_points[0]), 1,
         "Can't currently set an individual element of the points property"},
        {"a channel among points", first, "points", Val::Array({Obj(second)}), k_NoIndex,
         "Entry 0 in array passed to points property is not a point"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        scripttest::Errors().clear();
        if (r.value.IsUndefined()) Get(r.object, r.property, r.index);
        else Set(r.object, r.property, r.value, r.index);
        EXPECT_EQ(LastError(), r.message);
    }
    // Nothing refused changed anything; a value that is no array is passed over silently.
    scripttest::Errors().clear();
    Set(curve, "channels", Val(5));
    Set(first, "points", Val("points"));
    EXPECT_TRUE(scripttest::Errors().empty());
    ASSERT_EQ(curve->m_channels.size(), 2u);
    EXPECT_EQ(curve->m_channels[0], first);
    EXPECT_EQ(first->m_points.size(), 2u);

    // A new point list drops the samples and is used at once.
    auto* p = new CCurvePoint();
    p->m_posx = 0;
    p->m_value = 4;
    auto* q = new CCurvePoint();
    q->m_posx = 1;
    q->m_value = 8;
    AnimCurveChannel_Evaluate(first, 0.5f);
    Set(first, "points", Val::Array({Obj(p), Obj(q)}));
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(first, 0.5f), 6.0f);
}

}  // namespace
