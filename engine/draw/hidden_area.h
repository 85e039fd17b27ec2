// Rectangles of the target that a draw to come covers with opaque pixels, which quads drawn
// meanwhile leave out, and the question whether an entry is opaque over a rectangle.
#pragma once

#include <cstdint>

struct GRTexture;
struct QuadPoint;
struct TPE;

struct HiddenRect {
    float left, top, right, bottom;
};
constexpr int k_hidden_rects_most = 8;

// Names rectangles, in the coordinates quads are drawn in under the current transform, at the
// current depth and on the current target, that the caller promises to cover before anything
// else shows there: later in the frame, on this target under this transform and depth, with
// pixels of full alpha drawn with the usual blending, which leave no trace of what was under
// them. Until Draw_ClearHiddenRects, an axis-aligned quad of one corner colour is drawn less
// those rectangles (in up to four pieces round each, the texture coordinates of a piece's new
// edges interpolated along the quad), or not at all where they hold all of it: the software
// rasteriser shades none of the pixels that would be painted over. A quad drawn under another
// transform, at another depth or on another target than the rectangles were named under, or
// turned, mirrored or shaded by its corners, is drawn whole. Nothing is hidden when the
// transform turns rows of the plane off the target's rows (pieces would meet along slanted
// lines, where the rasteriser may leave a pixel between them or draw it twice).
void Draw_SetHiddenRects(const HiddenRect* rects, int count);
void Draw_ClearHiddenRects();
// Whether naming rectangles can spare any work: not while draws are dropped, nor on the null
// device, which shades no pixel to spare, so a caller need not work out what covers what.
bool Draw_HidingPays();
// Read inline by every quad: whether rectangles are named.
extern bool g_DrawHiding;
// Quads drawn less the rectangles (in pieces or not at all) since start-up.
uint64_t Draw_QuadsCut();
// The quad drawn less the rectangles; false, with nothing drawn, when it is to be drawn whole.
bool Draw_EmitCutQuad(GRTexture* texture, const QuadPoint p[4], float u_min, float v_min, float u_max, float v_max,
                      const uint32_t colours[4]);

// Whether every pixel of the rectangle (full-image pixels of the entry, left and top inclusive)
// drawn from the entry at its own size or any other, filtered or not, samples only texels of
// full alpha: the texels under it and one round them lie inside the entry's trimmed image and
// are all opaque. Read back from the device once and kept while the page's texture lives. False
// while the page is not on the device, and for a page with smaller levels or of another format.
bool TPE_OpaqueOver(const TPE* entry, float left, float top, float right, float bottom);
