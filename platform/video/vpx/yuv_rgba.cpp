// Planar YUV to RGBA with the integer BT.601 coefficients.
#include "platform/video/vpx/yuv_rgba.h"

namespace platform::video {

namespace {

inline uint8_t clamp_byte(int32_t x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); }

}  // namespace

void Yuv_PixelToRgba(int32_t y, int32_t u, int32_t v, uint8_t* out)
{
    const int32_t c = 298 * (y - 16);
    const int32_t d = u - 128;
    const int32_t e = v - 128;
    // Arithmetic shifts round towards minus infinity; every negative result clamps to 0 anyway.
    out[0] = clamp_byte((c + 409 * e + 128) >> 8);
    out[1] = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
    out[2] = clamp_byte((c + 516 * d + 128) >> 8);
    out[3] = 255;
}

void Yuv_ToRgba(const YuvPlanes& p, int32_t width, int32_t height, uint8_t* out)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* y = p.y + int64_t(row) * p.y_stride;
        const uint8_t* u = p.u + int64_t(row >> p.y_shift) * p.u_stride;
        const uint8_t* v = p.v + int64_t(row >> p.y_shift) * p.v_stride;
        uint8_t* o = out + int64_t(row) * width * 4;
        for (int32_t x = 0; x < width; ++x, o += 4) Yuv_PixelToRgba(y[x], u[x >> p.x_shift], v[x >> p.x_shift], o);
    }
}

}  // namespace platform::video
