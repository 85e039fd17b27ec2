// Planar YUV (BT.601, studio range) to RGBA bytes, alpha 255.
#pragma once

#include <cstdint>

namespace platform::video {

struct YuvPlanes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int32_t y_stride = 0, u_stride = 0, v_stride = 0;
    // log2 of how many luma samples share one chroma sample across and down (1 and 1 for 4:2:0).
    int32_t x_shift = 1, y_shift = 1;
};

// Writes width x height pixels, 4 bytes each (red, green, blue, alpha), rows packed from the top.
void Yuv_ToRgba(const YuvPlanes& planes, int32_t width, int32_t height, uint8_t* out);

// One pixel: red = C + 409 V', green = C - 100 U' - 208 V', blue = C + 516 U', each plus 128,
// divided by 256 and held to 0..255, where C = 298 (Y - 16), U' = U - 128, V' = V - 128.
void Yuv_PixelToRgba(int32_t y, int32_t u, int32_t v, uint8_t* out);

}  // namespace platform::video
