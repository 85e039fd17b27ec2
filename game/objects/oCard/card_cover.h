// What a card covers when it is drawn: the rectangles its face paints with opaque pixels.
#pragma once

#include "engine/draw/hidden_area.h"
#include "engine/script/knl/knl.h"

namespace game {

// The rectangles of the room that the card running the frame (self) paints over with opaque
// pixels when its draw event runs as things stand: its picture's middle and its frame's bands,
// each found opaque in the art itself, with a texel's margin inside the frame's rounded corners,
// the seam round the picture and any edge the filtering softens. None for a card drawn turned,
// scaled apart from its card scale, faded, flipping or collapsed, or one whose face draws no
// frame or another picture than its sprite (the witch cards, packs, the void kings and warnings).
// At most `most` are written; the count is returned.
int card_cover_rects(knl::Frame& f, HiddenRect* out, int most);

} // namespace game
