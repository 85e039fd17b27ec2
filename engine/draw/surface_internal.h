// State shared by the surface files: the table and the application surface's sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/draw/surface.h"

struct SurfaceState {
    std::unordered_map<int32_t, std::unique_ptr<SurfaceRecord>> table;
    int32_t next_id = 0;
    int32_t app_id = k_no_application_surface;
    int32_t app_width = -1, app_height = -1;
    int32_t app_requested_width = -1, app_requested_height = -1;
    bool app_resize_requested = false;
    bool app_enabled = true;
    bool app_draw_enabled = true;
    bool depth = true;
};
SurfaceState& Surfaces();

// The device texture of a surface's page, or null.
struct GRTexture;
GRTexture* Surface_DeviceTexture(const SurfaceRecord* record);
// Flushes the batch (every target change, free and read-back does so first).
void Surface_FlushBatch();
