// Calls the graphics core makes into drawing code that sits above it (batcher, textures, surfaces).
#pragma once

#include <functional>

#include "engine/gfx/matrix.h"

struct GRTexture;  // a device texture record, owned by the texture code

namespace gfx {

// Each hook is optional; an empty one does nothing. The owners install them at start-up:
// the batcher its flush, the texture code its binding and its frame-texture lifetime, the
// surface code its release of all surfaces, the debug overlay its frame calls.
struct GfxHooks {
    std::function<void()> flush_batch;             // draw the pending batch
    std::function<void()> batch_end_frame;         // end-of-frame work of the batcher
    std::function<void(int stage, GRTexture* texture)> set_texture;  // bind and record a stage
    std::function<void()> rebind_stage_textures;   // bind the 8 recorded stage textures again
    std::function<void()> free_all_surfaces;       // free every surface
    std::function<void()> release_device_objects;  // device data of textures, shaders, batch buffers
    std::function<void()> recreate_device_objects; // built-in and script shaders after a new device
    std::function<void()> release_frozen_buffers;  // device buffers of frozen vertex buffers, at shutdown
    std::function<void()> overlay_new_frame;
    std::function<void()> overlay_draw;
    std::function<void(const Matrix& view, const Matrix& projection)> update_view_extents;
    std::function<void(int x, int y, int width, int height, float angle)> set_view_2d;
    std::function<long long(long long micros)> run_jobs_for;  // background jobs; returns time left
};
GfxHooks& Gfx_Hooks();

// Runs the batch flush hook when one is installed.
void Batch_FlushHook();

}  // namespace gfx
