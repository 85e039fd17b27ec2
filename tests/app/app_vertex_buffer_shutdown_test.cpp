// Frozen vertex buffers at the end of the running game: a datapack-built game freezes a buffer
// into a device buffer; when the game ends its graphics device goes, and no script of that game
// runs after it, so the buffer goes with the pass: neither a handle of the old device (which a
// later device could give out to something else) nor the record stays behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "engine/core/reference.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppVertexBufferShutdownTest = ProbeTest;

constexpr const char* k_objects = R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})";
constexpr const char* k_instances = R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})";

// A position-and-colour triangle in a new buffer, frozen: the buffer's index.
int32_t frozen_triangle(CInstance* self, double* freeze_result)
{
    Call("vertex_format_begin", self);
    Call("vertex_format_add_position", self);
    Call("vertex_format_add_colour", self);
    RValue format = Call("vertex_format_end", self);
    RValue buffer = Call("vertex_create_buffer", self);
    Call("vertex_begin", self, {buffer, format});
    const double corners[3][2] = {{0, 0}, {16, 0}, {0, 16}};
    for (const auto& c : corners) {
        Call("vertex_position", self, {buffer, Real(c[0]), Real(c[1])});
        Call("vertex_colour", self, {buffer, Real(255), Real(1)});
    }
    Call("vertex_end", self, {buffer});
    *freeze_result = CallReal("vertex_freeze", self, {buffer});
    const int32_t index = Ref_Index(buffer.v64);
    free_value(&buffer);
    free_value(&format);
    return index;
}

TEST_F(AppVertexBufferShutdownTest, TheEndOfTheGameReleasesFrozenDeviceBuffers)
{
    FixtureGame game;
    Build(game, FixtureManifest(60, "", k_objects, k_instances), {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    int32_t index = -1;
    double freeze_result = -2;
    bool had_device_buffer = false;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            index = frozen_triangle(self, &freeze_result);
            const VertexBuffer* vb = VertexBuffer_Get(index);
            had_device_buffer = vb != nullptr && vb->device != nullptr && bool(vb->device->buffer);
        }
        if (frame == 2) Game_RequestEnd();
    };
    // Watch the graphics shutdown: the device buffer must be gone while the device still is.
    std::function<void()>& release = gfx::Gfx_Hooks().release_frozen_buffers;
    const std::function<void()> installed = release;
    bool released_before_device = false;
    release = [&] {
        if (installed) installed();
        const VertexBuffer* vb = VertexBuffer_Get(index);
        released_before_device = vb != nullptr && vb->device == nullptr && gfx::Graphics_IsDeviceReady();
    };
    const int32_t status = game.Run();
    release = installed;
    ASSERT_EQ(status, 0);

    EXPECT_EQ(freeze_result, 0);
    EXPECT_TRUE(had_device_buffer);
    EXPECT_TRUE(released_before_device);
    // The end of the pass emptied the table: the record is gone with its device buffer.
    EXPECT_EQ(VertexBuffer_Get(index), nullptr);
    EXPECT_EQ(VertexBuffer_Count(), 0);
}

}  // namespace
