// The animation-curve built-ins called by name: curves by reference, number or struct,
// channels by index or name, evaluation, creation and destruction with their refusals.
#include <gtest/gtest.h>

#include "engine/core/reference.h"
#include "tests/sequence/curve_fixture.h"

using curvetest::CurveTest;
using curvetest::Val;

namespace {

Val CurveRef(int32_t id)
{
    Val v;
    value_from_ref(&v.v, k_RefAnimCurve, id);
    return v;
}

class CurveBuiltins : public CurveTest {
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        hop = AnimCurveManager::CreateCurve();
        hop->SetName("hop");
        hop->SetChannels({NewChannel(AnimCurveType::Linear, {{0, 0}, {1, 10}}),
                          NewChannel(AnimCurveType::Linear, {{0, 5}, {1, 5}})});
        hop->m_channels[0]->SetName("curve1");
        hop->m_channels[1]->SetName("curve1_1");
        hop->m_from_data = true;
    }
    CAnimCurve* hop = nullptr;
};

TEST_F(CurveBuiltins, CurvesAndChannelsAreFoundByReferenceNumberStructIndexAndName)
{
    EXPECT_EQ(Call("animcurve_get", {CurveRef(0)}).v.obj, hop);
    EXPECT_EQ(Call("animcurve_get", {0}).v.obj, hop);
    EXPECT_EQ(Call("animcurve_get", {Obj(hop)}).v.obj, hop);

    EXPECT_EQ(Call("animcurve_get_channel", {CurveRef(0), "curve1_1"}).v.obj, hop->m_channels[1]);
    EXPECT_EQ(Call("animcurve_get_channel", {Obj(hop), 0}).v.obj, hop->m_channels[0]);
    EXPECT_EQ(Call("animcurve_get_channel", {0, "curve"}).Num(), -1);  // no such name: no error
    EXPECT_EQ(Call("animcurve_get_channel", {7, "curve1"}).Num(), -1); // no such curve: no error
    EXPECT_EQ(Call("animcurve_get_channel_index", {CurveRef(0), "curve1_1"}).Num(), 1);
    EXPECT_EQ(Call("animcurve_get_channel_index", {CurveRef(0), "nope"}).Num(), -1);
    EXPECT_TRUE(scripttest::Errors().empty());

    Val channel = Call("animcurve_get_channel", {CurveRef(0), "curve1"});
    EXPECT_EQ(Call("animcurve_channel_evaluate", {channel, 0.25}).Num(), 2.5);
}

TEST_F(CurveBuiltins, RefusalsCarryTheirMessagesAndLeaveMinusOne)
{
    Val plain = Obj(NewStruct());
    Val channel = Obj(hop->m_channels[0]);
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const Case cases[] = {
        {"animcurve_get", {}, "animcurve_get() - requires a curve ID"},
        {"animcurve_get", {plain}, "animcurve_get() - specified curve not valid"},
        {"animcurve_get", {5}, "animcurve_get argument 1 invalid reference to (animcurve) - requested 5 max is 1"},
        {"animcurve_get_channel", {0}, "animcurve_get_channel() - wrong number of arguments"},
        {"animcurve_get_channel", {plain, 0},
         "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
        {"animcurve_get_channel", {0, 99}, "animcurve_get_channel() - specified channel index out of range"},
        {"animcurve_get_channel_index", {0}, "animcurve_get_channel_index() - wrong number of arguments"},
        {"animcurve_get_channel_index", {0, 1}, "animcurve_get_channel_index() - requires a channel name"},
        {"animcurve_channel_evaluate", {channel}, "animcurvechannel_evaluate() - wrong number of arguments"},
        {"animcurve_channel_evaluate", {Obj(hop), 0.5},
         "animcurvechannel_evaluate() - first parameter is not valid animation curve channel"},
        {"animcurve_destroy", {}, "animcurve_destroy() - requires a curve ID or object"},
        {"animcurve_destroy", {plain}, "animcurve_destroy() - specified curve not valid"},
        {"animcurve_destroy", {CurveRef(0)}, "animcurve_destroy() - can't delete a curve created in the IDE"},
        {"animcurve_exists", {}, "animcurve_exists() - requires an animcurve ID or struct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.message);
        scripttest::Errors().clear();
        Val result = Call(c.name, c.args);
        ASSERT_FALSE(scripttest::Errors().empty());
        EXPECT_EQ(scripttest::Errors().front(), c.message);
        EXPECT_EQ(result.Num(), -1);
    }
    EXPECT_TRUE(AnimCurveManager::Exists(hop));
}

TEST_F(CurveBuiltins, ScriptCurvesAreMadeFilledAndDestroyed)
{
    Val made = Call("animcurve_create");
    ASSERT_TRUE(made.v.Is(RValueKind::Object));
    auto* curve = static_cast<CAnimCurve*>(made.v.obj);
    EXPECT_EQ(curve->m_id, 1);
    EXPECT_FALSE(curve->m_from_data);

    Val channel = Call("animcurve_channel_new");
    Val p0 = Call("animcurve_point_new");
    Val p1 = Call("animcurve_point_new");
    Set(p1.v.obj, "posx", Val(1));
    Set(p1.v.obj, "value", Val(4));
    Set(channel.v.obj, "name", Val("rise"));
    Set(channel.v.obj, "points", Val::Array({p0, p1}));
    Set(curve, "channels", Val::Array({channel}));
    EXPECT_EQ(Call("animcurve_channel_evaluate", {Call("animcurve_get_channel", {made, "rise"}), 0.5}).Num(), 2.0);
    // Points made by scripts have no handles.
    EXPECT_EQ(static_cast<CCurvePoint*>(p0.v.obj)->m_out_x, 0.0f);

    EXPECT_EQ(Call("animcurve_exists", {made}).Num(), 1);
    EXPECT_EQ(Call("animcurve_exists", {CurveRef(1)}).Num(), 1);
    Call("animcurve_destroy", {made});
    EXPECT_TRUE(scripttest::Errors().empty());
    EXPECT_EQ(Call("animcurve_exists", {made}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {1}).Num(), 0);
    // The existence test reads quietly and checks no range.
    EXPECT_EQ(Call("animcurve_exists", {Obj(NewStruct())}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {Val()}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {1000}).Num(), 0);
    EXPECT_EQ(Call("animcurve_exists", {0}).Num(), 1);
    EXPECT_TRUE(scripttest::Errors().empty());
}

}  // namespace
