// Helpers shared by the page and entry drawing files.
#pragma once

#include <cstdint>

struct GRTexture;
struct TexturePage;

namespace page_draw {

// A quad with corners (left, top)..(right, bottom) relative to (x, y), turned about (x, y) by
// the angle when its size reaches the threshold.
void EmitRotated(GRTexture* texture, float x, float y, float left, float top, float right, float bottom, float angle,
                 float threshold, float u0, float v0, float u1, float v1, const uint32_t colours[4]);
// Alpha byte round(clamp(alpha x 255, 0, 255)) of the corner-colour draws.
uint32_t GeneralAlphaByte(float alpha);
// Four corner colours with that alpha byte, with corner ids when they are on.
void GeneralColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha, uint32_t out[4]);
// The page when it is loaded and drawable, else null.
TexturePage* LoadedPage(int32_t id);

}  // namespace page_draw
