// Script calls in kilnary as it starts: the game code's slots are resolved while the data file
// is read, before the scripts are bound to their compiled functions, and binding them points
// every slot at its script's code, so a call of a script goes straight to it rather than
// through the function table, with the same result.
#include <gtest/gtest.h>

#include "engine/script/knl/knl.h"
#include "tests/game/cards_fixture.h"

RValue& knl_Script_approach(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& knl_Script_wave(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

namespace {

using knl::Value;
using scenario::Scenario;

// Slots alive before the game starts, as the game's own are.
knl::Fn approach{"approach"};
knl::Fn wave{"wave"};
knl::Fn array_length{"array_length"};

TEST(ScriptCalls, AGameScriptIsCalledStraightAfterStartUp)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    EXPECT_EQ(approach.compiled_script(), &knl_Script_approach);
    EXPECT_EQ(wave.compiled_script(), &knl_Script_wave);
    // A built-in has no compiled script: it is called through its own table.
    EXPECT_EQ(array_length.compiled_script(), nullptr);

    // The straight call answers as the script does: approach(value, target, step).
    const struct {
        double value, target, step, expected;
    } cases[] = {{0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 4, 6}, {2, 0, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(approach(Value(c.value), Value(c.target), Value(c.step)).real(), c.expected);
        EXPECT_EQ(s.call("approach", {Value(c.value), Value(c.target), Value(c.step)}).value.real(), c.expected);
    }
}

} // namespace
