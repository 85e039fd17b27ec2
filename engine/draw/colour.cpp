// Colour conversions shared by the drawing primitives, the colour built-ins, fog and text.
#include "engine/draw/colour.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// The default rounding mode rounds to nearest with ties to even, which the merge relies on:
// a half-way blend of 0 and 255 lands on 128.
int64_t round_even(float v) { return std::llrint(v); }

// NaN clamps to 0.
float clamp255(float v) { return v > 0.0f ? std::min(v, 255.0f) : 0.0f; }

}  // namespace

// NaN counts as 0.
int32_t Colour_UnitToByte(float x)
{
    const float c = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    return int32_t(c * 255.0f);
}

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha_byte)
{
    return (alpha_byte << 24) | (colour & 0xFFFFFF);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float x)
{
    const float keep = 1.0f - x;
    const int64_t r = round_even(float(channel(a, 0)) * keep + float(channel(b, 0)) * x);
    const int64_t g = round_even(float(channel(a, 8)) * keep + float(channel(b, 8)) * x);
    const int64_t bl = round_even(float(channel(a, 16)) * keep + float(channel(b, 16)) * x);
    // Each result is kept to its own field, so an amount outside 0..1 cannot spill into the
    // neighbouring channel.
    return uint32_t(r & 0xFF) | uint32_t((g << 8) & 0xFF00) | uint32_t((bl << 16) & 0xFF0000);
}

uint32_t Colour_Lerp(uint32_t a, uint32_t b, float x) { return Colour_Merge(a, b, x); }

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    const uint32_t red = uint32_t(double(channel(a, 0) * channel(b, 0)) / 255.0);
    const uint32_t green = channel(a, 8) * channel(b, 8) / 255;
    const uint32_t blue = channel(a, 16) * channel(b, 16) / 255;
    return red + green * 256 + blue * 65536;
}

ColourHSV Colour_ToHSV(uint32_t colour)
{
    const float r = float(channel(colour, 0)) / 255.0f;
    const float g = float(channel(colour, 8)) / 255.0f;
    const float b = float(channel(colour, 16)) / 255.0f;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    const float delta = max - min;
    float h = 0.0f, s = 0.0f;
    if (max != 0.0f) {
        s = delta / max;
        if (s != 0.0f) {
            // Red is tested first, so a tie between red and green takes the red formula.
            if (r == max)
                h = (g - b) * 60.0f / delta;
            else if (g == max)
                h = (b - r) * 60.0f / delta + 120.0f;
            else
                h = (r - g) * 60.0f / delta + 240.0f;
            if (h < 0.0f) h += 360.0f;
        }
    }
    return ColourHSV{clamp255(h * 255.0f / 360.0f), clamp255(s * 255.0f), clamp255(max * 255.0f)};
}

ColourHSV Colour_ClampHSV(float hue, float saturation, float value)
{
    return ColourHSV{clamp255(hue), clamp255(saturation), clamp255(value)};
}

uint32_t Colour_FromHSV(float hue, float saturation, float value)
{
    float h = hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    const float s = saturation / 255.0f;
    const float v = value / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        h /= 60.0f;
        const int i = int(h);
        const float f = h - float(i);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - f * s) * v;
        const float t = (1.0f - (1.0f - f) * s) * v;
        switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    auto to_byte = [](float c) {
        int32_t n = int32_t(c * 255.0f + 0.5f);
        if (n > 254) n = 255;
        if (n < 0) n = 0;
        return uint32_t(n);
    };
    return to_byte(r) + to_byte(g) * 256 + to_byte(b) * 65536;
}

void Colour_StoreBytes(uint8_t* buffer, uint8_t red, uint8_t green, uint8_t blue)
{
    buffer[0] = blue;
    buffer[1] = green;
    buffer[2] = red;
}

uint32_t Colour_FromBytes(const uint8_t* buffer)
{
    return uint32_t(buffer[0]) * 65536 + uint32_t(buffer[1]) * 256 + uint32_t(buffer[2]);
}
