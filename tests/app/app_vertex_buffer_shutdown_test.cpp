// Frozen vertex buffers at the end of the running game: a datapack-built game freezes a buffer
// into a device buffer; when the game ends and its graphics device goes, the buffer must not
// keep a handle of that device, which a later device could give out to something else.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/reference.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/batcher.h"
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
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(freeze_result, 0);
    EXPECT_TRUE(had_device_buffer);
    // The record outlives the device; its device buffer does not.
    VertexBuffer* vb = VertexBuffer_Get(index);
    ASSERT_NE(vb, nullptr);
    EXPECT_TRUE(vb->frozen);
    EXPECT_EQ(vb->device, nullptr);
    VertexBuffer_Delete(index);
}

}  // namespace
