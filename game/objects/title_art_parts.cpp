// The parts of the title's corner pieces and logo that the title draws (see title_art_parts.h).
#include "game/objects/title_art_parts.h"

#include <algorithm>
#include <cmath>

namespace game::title {

namespace {
// Six bands leave out all but a twelfth of each piece's see-through half; every band is one more
// quad in the same batch.
constexpr int k_corner_bands = 6;
// The diagonal's soft edge reaches a pixel or so past it.
constexpr double k_corner_edge = 3;
} // namespace

std::vector<ArtPart> CornerParts(double width, double height, bool top_left)
{
    std::vector<ArtPart> parts;
    for (int band = 0; band < k_corner_bands; ++band) {
        const double y0 = std::floor(height * band / k_corner_bands);
        const double y1 = std::floor(height * (band + 1) / k_corner_bands);
        // The triangle's widest row in the band: its first row for the top-left piece, its last
        // for the bottom-right one.
        const double reach =
            std::min(width, std::ceil(width * (top_left ? 1 - y0 / height : y1 / height)) + k_corner_edge);
        parts.push_back({top_left ? 0 : width - reach, y0, reach, y1 - y0});
    }
    return parts;
}

ArtPart LogoPart(double width, double height)
{
    // The art (a glow under the name's plate, the hat and the star poking out above it) leaves
    // its rows above the hat's tip and below the glow, and its columns beyond the glow's ends,
    // see-through; the box keeps a few pixels' margin inside that border, as fractions of the
    // size so that it holds at any size the art is made.
    const double left = std::floor(width * 0.015), right = std::ceil(width * 0.985);
    const double top = std::floor(height * 0.085), bottom = std::ceil(height * 0.965);
    return {left, top, right - left, bottom - top};
}

} // namespace game::title
