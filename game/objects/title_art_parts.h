// The parts of the title's big see-through sprites that the title draws: the corner pieces as
// stairs of row bands and the logo as boxes that follow its outline. A content check
// holds the art to them: every pixel the art does not leave see-through lies inside a part.
#pragma once

#include <vector>

namespace game::title {

// A part of a sprite in its own pixels, from its top-left corner.
struct ArtPart {
    double left = 0, top = 0, width = 0, height = 0;
};

// The bands a corner piece of the given size is drawn in. The pieces are right triangles whose
// long side is the rectangle's diagonal from its top-right to its bottom-left corner: the
// top-left piece lies above it, the bottom-right one below.
std::vector<ArtPart> CornerParts(double width, double height, bool top_left);

// The parts of the logo that are drawn: boxes that follow its outline, one below the other.
std::vector<ArtPart> LogoParts(double width, double height);

} // namespace game::title
