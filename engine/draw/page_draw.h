// Drawing whole pages and texture-page entries: whole, part, general (corner colours),
// simple, on free corners and tiled. Angles are radians, counter-clockwise on screen.
#pragma once

#include <cstdint>

struct GRTexture;
struct TPE;

struct QuadPoint {
    float x, y;
};

// The page routines draw nothing and answer false while the page is not loaded; the entry
// routines draw a lent fallback texture while the entry's page loads.
bool TexturePage_Draw(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha);
bool TPE_Draw(TPE* entry, float xorigin, float yorigin, float x, float y, float xscale, float yscale, float angle,
              uint32_t colour, float alpha);
bool TexturePage_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha);
// The part rectangle is in full-image pixels; the trimmed border is clipped away.
bool TPE_DrawPart(TPE* entry, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha);
bool TexturePage_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
bool TPE_DrawGeneral(TPE* entry, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool TexturePage_DrawSimple(int32_t id, float x, float y);
bool TPE_DrawSimple(TPE* entry, float x, float y);
// Corners top-left, top-right, bottom-right, bottom-left.
bool TPE_DrawPos(TPE* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
// Tiles over the region (left, top, width, height); surfaces and run-time pages.
bool TexturePage_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                           bool tile_h, bool tile_v, float left, float top, float width, float height,
                           uint32_t colour, float alpha);
// Tiles over the current view bounds (sprites and backgrounds); the region arguments are unused.
bool TPE_DrawTiled(TPE* entry, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                   bool tile_h, bool tile_v, float left, float top, float width, float height, uint32_t colour,
                   float alpha);
// Six vertices P1, P2, P3, P3, P4, P1 of a triangle list on the texture.
void TexturePage_EmitQuad(GRTexture* texture, const QuadPoint corners[4], float u_min, float v_min, float u_max,
                          float v_max, const uint32_t colours[4]);
