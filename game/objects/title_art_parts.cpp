// The parts of the title's corner pieces and logo that the title draws (see title_art_parts.h).
#include "game/objects/title_art_parts.h"

#include <algorithm>
#include <cmath>

namespace game::title {

namespace {
// Twelve bands leave out all but a twenty-fourth of each piece's see-through half; every band is
// one more quad in the same batch. Finer parts shade fewer pixels yet do not make the title any
// cheaper on the software rasteriser, and may make it dearer: it shades pixels in blocks of 4 x 4,
// a block that two triangles share (along a quad's diagonal, or where two parts meet) is shaded
// for each, and a thin band is little but such blocks. Thirty or forty-eight bands here, with the
// logo in bands of 4 or 8 rows following its glow, shaded 7 % fewer pixels of the window and
// left the rasteriser's threads as busy or busier, so the fragment count alone is no guide.
constexpr int k_corner_bands = 12;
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

std::vector<ArtPart> LogoParts(double width, double height)
{
    // The art: a glow (an ellipse from 0.02 to 0.98 across and 0.15 to 0.95 down, fading to
    // nothing at its rim) under the name's plate, with the hat and the star poking out above
    // the glow at its two ends. Its rows above the hat's tip and below the glow and its columns
    // beyond the glow's ends show nothing; above the glow only the hat and the star show, and
    // below the plate the glow narrows. The parts follow that outline with a few pixels'
    // margin, as fractions of the size so that they hold at any size the art is made.
    struct Box {
        double left, top, right, bottom;
    };
    static constexpr Box k_boxes[] = {
        {0.04, 0.085, 0.29, 0.15},    // the hat's tip
        {0.72, 0.085, 0.955, 0.15},   // the star's tip
        {0.015, 0.15, 0.985, 0.75},   // the glow's middle, the plate, the hat and the star
        {0.07, 0.75, 0.93, 0.85},     // the glow below the plate
        {0.17, 0.85, 0.83, 0.965},    // the glow's bottom
    };
    std::vector<ArtPart> parts;
    for (const Box& b : k_boxes) {
        // Rows meet where one box ends and the next begins, so no row is drawn twice.
        const double left = std::floor(width * b.left), right = std::ceil(width * b.right);
        const double top = std::floor(height * b.top), bottom = std::floor(height * b.bottom);
        parts.push_back({left, top, right - left, bottom - top});
    }
    return parts;
}

} // namespace game::title
