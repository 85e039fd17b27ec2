// Drawing of the built-in images' pixels (internal to the built-in image table).
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t k_ShapeSize = 64;
constexpr int k_ParticleShapeCount = 14;
constexpr int32_t k_DebugFontSheetWidth = 256;
constexpr int32_t k_DebugFontSheetHeight = 128;

// RGBA8 rows of particle shape 0..13 (pixel, disk, square, line, star, circle, ring, sphere,
// flare, spark, explosion, cloud, smoke, snow): white, the shape in alpha, centred.
std::vector<uint8_t> ParticleShape_Draw(int shape);
// RGBA8 rows of the extra particle texture: a white glow fading out from the centre.
std::vector<uint8_t> ParticleGlow_Draw();
// RGBA8 rows of the debug font sheet.
std::vector<uint8_t> DebugFont_DrawSheet();
