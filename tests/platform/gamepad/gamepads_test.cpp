// The gamepad systems: SDL2's over its virtual joysticks (no hardware, no display), and the
// null one the harness drives.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/gamepad/null/null_gamepads.h"
#include "platform/gamepad/sdl/sdl_gamepads.h"

namespace pg = platform::gamepad;

namespace {

// The device of a kind, or an empty info.
pg::DeviceInfo first_of(pg::IGamepadSystem& system, pg::DeviceKind kind)
{
    for (const pg::DeviceInfo& d : system.Devices())
        if (d.kind == kind) return d;
    return {};
}

class SdlGamepads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No real devices take part: only the virtual ones attached here.
        setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
        setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
        system = pg::CreateSdlGamepadSystem();
        std::string error;
        ASSERT_TRUE(system->Open(&error)) << error;
        system->Update();
    }
    void TearDown() override
    {
        for (int index : attached) SDL_JoystickDetachVirtual(index);
        system.reset();
    }

    int attach(SDL_JoystickType type, int axes, int buttons, int hats, Uint16 vendor, Uint16 product)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? "Virtual Controller" : "Virtual Stick";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return index;
    }

    std::unique_ptr<pg::IGamepadSystem> system;
    std::vector<int> attached;
};

TEST_F(SdlGamepads, AControllerIsReadInTheStandardLayout)
{
    const int index = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX,
                             0, 0x045E, 0x028E);
    ASSERT_TRUE(system->Update());
    const pg::DeviceInfo pad = first_of(*system, pg::DeviceKind::Controller);
    ASSERT_TRUE(pad.handle.valid());
    EXPECT_EQ(pad.vendor, 0x045E);
    EXPECT_EQ(pad.product, 0x028E);
    EXPECT_FALSE(system->Update());

    // SDL's controller numbering of a virtual controller follows SDL's own button and axis order.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    system->Update();
    pg::ControllerState s;
    ASSERT_TRUE(system->ReadController(pad.handle, &s));
    EXPECT_EQ(s.buttons, uint16_t(pg::k_FaceA | pg::k_DpadLeft));
    EXPECT_EQ(s.axes[1], 32767);
    EXPECT_EQ(s.axes[2], 32767);
    EXPECT_EQ(s.left_trigger, 255);
    EXPECT_EQ(s.right_trigger, 0);
    pg::JoystickState raw;
    EXPECT_FALSE(system->ReadJoystick(pad.handle, &raw));
    system->Rumble(pad.handle, 32767, 65535);  // a virtual device takes it without effect

    SDL_JoystickDetachVirtual(index);
    attached.clear();
    EXPECT_TRUE(system->Update());
    EXPECT_FALSE(system->ReadController(pad.handle, &s));
    EXPECT_TRUE(system->Devices().empty());
}

TEST_F(SdlGamepads, AJoystickIsReadRaw)
{
    const int index = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 5, 1, 0x054C, 0x05C4);
    ASSERT_TRUE(system->Update());
    const pg::DeviceInfo stick = first_of(*system, pg::DeviceKind::Joystick);
    ASSERT_TRUE(stick.handle.valid());
    EXPECT_EQ(stick.name, "Virtual Stick");
    EXPECT_EQ(stick.vendor, 0x054C);
    EXPECT_EQ(stick.product, 0x05C4);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 2, 32767);
    SDL_JoystickSetVirtualButton(j, 4, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    system->Update();
    pg::JoystickState s;
    ASSERT_TRUE(system->ReadJoystick(stick.handle, &s));
    ASSERT_EQ(s.axes.size(), 3u);
    EXPECT_FLOAT_EQ(s.axes[0], -1.0f);
    EXPECT_FLOAT_EQ(s.axes[2], 1.0f);
    ASSERT_EQ(s.buttons.size(), 5u);
    EXPECT_EQ(s.buttons[4], 1.0f);
    EXPECT_EQ(s.buttons[0], 0.0f);
    ASSERT_EQ(s.hats.size(), 1u);
    EXPECT_EQ(s.hats[0], pg::k_HatUp | pg::k_HatRight);
}

TEST(NullGamepads, VirtualDevicesComeAndGo)
{
    pg::NullGamepadSystem system;
    ASSERT_TRUE(system.Open(nullptr));
    EXPECT_FALSE(system.Update());
    const pg::DeviceHandle pad = system.AttachController("Pad");
    const pg::DeviceHandle stick = system.AttachJoystick("Stick", {}, 2, 3, 1);
    EXPECT_TRUE(system.Update());
    EXPECT_FALSE(system.Update());
    ASSERT_EQ(system.Devices().size(), 2u);
    EXPECT_EQ(system.Devices()[0].handle, pad);
    pg::JoystickState set;
    set.axes = {0.5f, -0.5f, 1.0f};  // one axis too many: cut off
    EXPECT_TRUE(system.SetJoystick(stick, set));
    pg::JoystickState read;
    ASSERT_TRUE(system.ReadJoystick(stick, &read));
    EXPECT_EQ(read.axes, (std::vector<float>{0.5f, -0.5f}));
    EXPECT_EQ(read.buttons.size(), 3u);
    EXPECT_FALSE(system.SetController(stick, {}));
    system.Rumble(pad, 10, 20);
    EXPECT_EQ(system.RumbleOf(pad), std::make_pair(uint16_t(10), uint16_t(20)));
    EXPECT_TRUE(system.Detach(pad));
    EXPECT_FALSE(system.Detach(pad));
    EXPECT_TRUE(system.Update());
    // A stale handle never reaches the device that takes its place.
    const pg::DeviceHandle again = system.AttachController("Again");
    EXPECT_FALSE(again == pad);
    pg::ControllerState s;
    EXPECT_FALSE(system.ReadController(pad, &s));
    EXPECT_TRUE(system.ReadController(again, &s));
    pg::NullGamepadSystem failing(true);
    std::string error;
    EXPECT_FALSE(failing.Open(&error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
