// The joystick pool's records through windows and game preparations: made with the window,
// taken over by the slot table at the preparation, and deleted exactly once whichever comes
// next. A record deleted twice or never is what the sanitizer build of these tests reports.
#include <gtest/gtest.h>

#include "engine/input/gamepad.h"
#include "engine/input/gamepad_devices.h"

namespace {

class GamepadPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = Gamepad_Hooks();
        Gamepad_Hooks() = GamepadHooks{};
        GamepadSlots_Free();
    }
    void TearDown() override
    {
        GamepadSlots_Free();
        Gamepad_Hooks() = saved;
    }
    GamepadHooks saved;
};

TEST_F(GamepadPoolTest, ANewWindowKeepsThePlacedPoolUntilTheNextPreparationReplacesIt)
{
    // Two windows before any preparation: the first window's pool is nobody's but the layer's.
    Gamepads_Init();
    Gamepads_Init();
    EXPECT_EQ(Gamepads_Count(), 0);

    XInput_Load();
    ASSERT_EQ(Gamepads_Count(), 12);
    Gamepad* placed = Gamepads_At(4);
    ASSERT_NE(placed, nullptr);

    // A window made again while the slots hold the pool: the slots keep their records, which
    // stay usable until the next preparation puts the new pool in their place.
    Gamepads_Init();
    ASSERT_EQ(Gamepads_At(4), placed);
    placed->SetDescription("kept");
    EXPECT_STREQ(placed->Description(), "kept");

    XInput_Load();
    ASSERT_EQ(Gamepads_Count(), 12);
    EXPECT_NE(Gamepads_At(4), placed);
    for (int32_t slot = 4; slot < 12; ++slot) EXPECT_NE(Gamepads_At(slot), nullptr) << slot;
    // A second preparation with the same pool puts the same records back.
    Gamepad* again = Gamepads_At(4);
    XInput_Load();
    EXPECT_EQ(Gamepads_At(4), again);
}

TEST_F(GamepadPoolTest, WithoutJoystickSlotsThePoolGoesWhereverItWas)
{
    Gamepad_Hooks().direct_input_off = [] { return true; };
    // Unplaced at the preparation.
    Gamepads_Init();
    XInput_Load();
    EXPECT_EQ(Gamepads_Count(), 4);

    // Placed by an earlier preparation, then cut off by one without joystick slots.
    Gamepad_Hooks().direct_input_off = nullptr;
    Gamepads_Init();
    XInput_Load();
    ASSERT_EQ(Gamepads_Count(), 12);
    Gamepad_Hooks().direct_input_off = [] { return true; };
    XInput_Load();
    EXPECT_EQ(Gamepads_Count(), 4);
    // The next window's pool starts afresh and is placed again once slots exist.
    Gamepad_Hooks().direct_input_off = nullptr;
    Gamepads_Init();
    XInput_Load();
    EXPECT_EQ(Gamepads_Count(), 12);
    EXPECT_NE(Gamepads_At(11), nullptr);
}

}  // namespace
