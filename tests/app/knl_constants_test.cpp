// The named constants game code writes (knl_constants.h) mean what the engine makes of them:
// each sample goes through the engine function that reads that number (event names, key names,
// gamepad mapping, buffer type sizes, surface format names, blend presets and equations,
// colour packing), so a wrong value in the table shows as a wrong answer here.
#include <gtest/gtest.h>

#include <string>

#include "engine/draw/builtins_draw.h"
#include "engine/draw/surface.h"
#include "engine/gfx/gpu_state.h"
#include "engine/input/gamepad.h"
#include "engine/io/buffer.h"
#include "engine/object/event_types.h"
#include "engine/script/knl/knl_constants.h"

namespace {

TEST(KnlConstantsTest, ColoursPackAsMakeColourRgbDoes)
{
    const struct {
        const char* name;
        int32_t constant, red, green, blue;
    } cases[] = {
        {"c_white", knl::c_white, 255, 255, 255}, {"c_black", knl::c_black, 0, 0, 0},
        {"c_red", knl::c_red, 255, 0, 0},         {"c_blue", knl::c_blue, 0, 0, 255},
        {"c_lime", knl::c_lime, 0, 255, 0},       {"c_green", knl::c_green, 0, 128, 0},
        {"c_orange", knl::c_orange, 255, 160, 64}, {"c_ltgray", knl::c_ltgray, 192, 192, 192},
        {"c_dkgray", knl::c_dkgray, 64, 64, 64},  {"c_teal", knl::c_teal, 0, 128, 128},
        {"c_yellow", knl::c_yellow, 255, 255, 0}, {"c_purple", knl::c_purple, 128, 0, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.constant, Colour_MakeRGB(c.red, c.green, c.blue));
    }
}

TEST(KnlConstantsTest, KeysAreNamedAsTheEngineNamesThem)
{
    const struct {
        int32_t key;
        const char* name;
    } cases[] = {
        {knl::vk_nokey, "<no key>"},   {knl::vk_anykey, "<any key>"}, {knl::vk_enter, "<Enter>"},
        {knl::vk_return, "<Enter>"},   {knl::vk_escape, "<Escape>"},  {knl::vk_space, "<Space>"},
        {knl::vk_left, "<Left>"},      {knl::vk_up, "<Up>"},          {knl::vk_right, "<Right>"},
        {knl::vk_down, "<Down>"},      {knl::vk_f1, "F1"},            {knl::vk_f12, "F12"},
        {knl::vk_numpad1, "Keypad-1"}, {knl::vk_backspace, "<Backspace>"}, {knl::vk_shift, "<Shift>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(KeyName_Get(uint32_t(c.key))), c.name);
    }
}

TEST(KnlConstantsTest, EventNumbersNameTheEventsTheEngineRuns)
{
    const struct {
        int32_t type, number;
        const char* name;
    } cases[] = {
        {knl::ev_create, 0, "Create Event"},
        {knl::ev_step, knl::ev_step_end, " Step Event2"},
        {knl::ev_other, knl::ev_user2, "Other Event: User Defined 2"},
        {knl::ev_other, knl::ev_room_start, "Other Event: Room Start"},
        {knl::ev_other, knl::ev_animation_end, "Other Event: Animation End"},
        {knl::ev_other, knl::ev_boundary_view3, "Other Event: Boundary View 3"},
        {knl::ev_draw, knl::ev_gui, "Draw Event"},
        {knl::ev_other, knl::ev_dialog_async, "Async Event: Dialog"},
        {knl::ev_mouse, knl::ev_global_left_press, "Mouse Event for Glob Left Pressed"},
        {knl::ev_keypress, knl::vk_enter, "Key Press Event for <Enter> Key"},
        {knl::ev_alarm, 3, "Alarm Event for alarm 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(EventName_Get(uint32_t(c.type), uint32_t(c.number))), c.name);
    }
    const struct {
        int32_t number;
        const char* name;
    } mouse[] = {
        {knl::ev_left_press, "Left Pressed"},          {knl::ev_mouse_leave, "Mouse Leave"},
        {knl::ev_global_middle_release, "Glob Middle Released"}, {knl::ev_mouse_wheel_down, "Mouse Wheel Down"},
        {knl::ev_joystick1_down, "Joystick 1 Down"},   {knl::ev_joystick2_button8, "Joystick 2 Button 8"},
    };
    for (const auto& c : mouse) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(MouseEventName_Get(uint32_t(c.number))), c.name);
    }
    EXPECT_EQ(std::string(AsyncEventName_Get(uint32_t(knl::ev_web_async))), "HTTP");
    EXPECT_EQ(std::string(AsyncEventName_Get(uint32_t(knl::ev_async_save_load))), "Save-Load");
}

TEST(KnlConstantsTest, GamepadInputsMapToThePadsOwnIndices)
{
    // Slot 0 is a standard-layout pad, slot 4 one that keeps the logical order.
    EXPECT_EQ(Gamepad_MapButtonIndex(0, knl::gp_face1), 12);
    EXPECT_EQ(Gamepad_MapButtonIndex(0, knl::gp_start), 4);
    EXPECT_EQ(Gamepad_MapButtonIndex(0, knl::gp_padu), 0);
    EXPECT_EQ(Gamepad_MapButtonIndex(4, knl::gp_padr), 15);
    EXPECT_EQ(Gamepad_MapButtonIndex(4, knl::gp_home), 16);
    EXPECT_EQ(Gamepad_MapButtonIndex(4, knl::gp_extra6), 27);
    EXPECT_EQ(Gamepad_MapAxisIndex(0, knl::gp_axislv), 1 | k_PadInvert);
    EXPECT_EQ(Gamepad_MapAxisIndex(4, knl::gp_axisrh), 2);
}

TEST(KnlConstantsTest, BufferTypesHaveTheirSizes)
{
    const struct {
        int32_t type, bytes;
    } cases[] = {
        {knl::buffer_u8, 1},  {knl::buffer_s8, 1},  {knl::buffer_u16, 2},   {knl::buffer_s16, 2},
        {knl::buffer_u32, 4}, {knl::buffer_s32, 4}, {knl::buffer_f16, 2},   {knl::buffer_f32, 4},
        {knl::buffer_f64, 8}, {knl::buffer_bool, 1}, {knl::buffer_u64, 8}, {knl::buffer_string, 0},
        {knl::buffer_text, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Buffer_SizeOfType(c.type), c.bytes);
    }
}

TEST(KnlConstantsTest, SurfaceFormatsAreNamedByTheirConstants)
{
    const struct {
        int32_t format;
        const char* name;
    } cases[] = {
        {knl::surface_rgba8unorm, "surface_rgba8unorm"}, {knl::surface_r16float, "surface_r16float"},
        {knl::surface_r32float, "surface_r32float"},     {knl::surface_rgba4unorm, "surface_rgba4unorm"},
        {knl::surface_r8unorm, "surface_r8unorm"},       {knl::surface_rg8unorm, "surface_rg8unorm"},
        {knl::surface_rgba16float, "surface_rgba16float"}, {knl::surface_rgba32float, "surface_rgba32float"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(Surface_FormatName(c.format)), c.name);
}

TEST(KnlConstantsTest, BlendPresetsAndEquationsReadBackAsSet)
{
    for (int32_t mode : {knl::bm_add, knl::bm_max, knl::bm_subtract, knl::bm_normal}) {
        SCOPED_TRACE(mode);
        gfx::GpuState_SetBlendMode(mode);
        EXPECT_EQ(gfx::GpuState_GetBlendMode(), mode);
    }
    // The stored equation codes: add 0, reverse subtract 1, subtract 2, min 3, max 4.
    EXPECT_EQ(gfx::GpuState_MapBlendEquation(knl::bm_eq_add), 0u);
    EXPECT_EQ(gfx::GpuState_MapBlendEquation(knl::bm_eq_reverse_subtract), 1u);
    EXPECT_EQ(gfx::GpuState_MapBlendEquation(knl::bm_eq_subtract), 2u);
    EXPECT_EQ(gfx::GpuState_MapBlendEquation(knl::bm_eq_min), 3u);
    EXPECT_EQ(gfx::GpuState_MapBlendEquation(knl::bm_eq_max), 4u);
}

} // namespace
