// Conversions of the engine's 24-bit colours: merging, multiplying, HSV and byte order.
#pragma once

#include <cstdint>

// A colour is red + green x 256 + blue x 65536; a vertex colour carries alpha in byte 3.

// x clamped to 0..1, times 255, truncated (alpha bytes).
int32_t Colour_UnitToByte(float x);
// Alpha in byte 3 over the low 24 bits of the colour.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha_byte);
// Per channel a x (1 - x) + b x x, rounded to nearest with ties to even; byte 3 is 0.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float x);
// The same computation under the name the drawing primitives use.
uint32_t Colour_Lerp(uint32_t a, uint32_t b, float x);
// Per channel a x b / 255, truncated.
uint32_t Colour_Multiply(uint32_t a, uint32_t b);

struct ColourHSV {
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
};
// Hue, saturation and value, each on the 0..255 scale.
ColourHSV Colour_ToHSV(uint32_t colour);
// Each component clamped to 0..255 (make_colour_hsv clamps its arguments first).
ColourHSV Colour_ClampHSV(float hue, float saturation, float value);
uint32_t Colour_FromHSV(float hue, float saturation, float value);

// Stores blue, green, red in that order (the byte order of 24-bit bitmaps).
void Colour_StoreBytes(uint8_t* buffer, uint8_t red, uint8_t green, uint8_t blue);
// buffer[0] x 65536 + buffer[1] x 256 + buffer[2].
uint32_t Colour_FromBytes(const uint8_t* buffer);
