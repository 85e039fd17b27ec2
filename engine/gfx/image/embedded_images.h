// The program's built-in image table: particle shapes, a glow texture and the debug font sheet.
#pragma once

#include <cstdint>

// Table layout: u32 count, then count pairs {u32 size, u32 offset from the table start}, then
// the images. Images 1-14 are the particle shapes 0-13 ("RAW " 64 x 64, white, shape in alpha),
// 15 the debug font sheet ("RAW " 256 x 128), 16 a 64 x 64 PNG glow; image 0 is unused.
constexpr uint32_t k_EmbeddedImageCount = 17;
constexpr uint32_t k_EmbeddedDebugFontImage = 15;

// The debug font sheet: 16 columns x 8 rows of 16 x 16 cells holding the characters 0-127 in
// code order (cell = code); each glyph is white with its shape in alpha.
constexpr int32_t k_DebugFontCellSize = 16;
constexpr int32_t k_DebugFontColumns = 16;

// The table built into the program (made once, and never freed); waits until it is made.
const uint8_t* EmbeddedImage_BuiltinTable();

// Records the table (null: none).
void EmbeddedImage_SetTable(const uint8_t* table);
// Records the built-in table, which is made in the background from now on; the first read of
// an image waits for it. A later start in the same process that records it again leaves it as
// it is: readers on any thread always find a table, never a gap between two recordings.
void EmbeddedImage_UseBuiltinTable();
// Starts drawing the built-in table in the background without recording it (once per
// process), for a start that will record it later: start-up does so before its other threads
// load libraries, since a thread made while the loader holds its lock waits for it.
void EmbeddedImage_StartBuiltin();
// Image n of the recorded table; false when n is outside it or no table is recorded.
bool EmbeddedImage_Get(uint32_t n, const uint8_t** blob, uint32_t* size);
// Whether the pointer lies inside the recorded table's images.
bool EmbeddedImage_IsBuiltin(const void* pointer);
