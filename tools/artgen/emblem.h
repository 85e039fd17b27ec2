// Emblems: simple bold pictures (a star, a tree, a flask, ...) drawn from a motif name and a
// seed, readable when a card is small on the board; and the card face built around one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

// The colours a picture is drawn in.
struct Palette {
    Colour light, base, dark, accent, ink;
};

// Every motif name, in a fixed order (a seed picks one of these when no word of a name does).
const std::vector<std::string>& motif_names();
bool is_motif(const std::string& name);

// Draws the motif centred at (cx, cy), `size` pixels across, in `fill` with `detail` for its
// inner marks; `seed` varies it (points of a star, tilt, proportions). `outline` above 0 draws
// only a band of that many pixels inside the edge (blueprints).
void draw_motif(Canvas& canvas, const std::string& motif, float cx, float cy, float size, const Colour& fill,
                const Colour& detail, uint32_t seed, float outline = 0);

struct CardFaceSpec {
    std::string key;        // seeds the picture
    std::string motif;      // a motif name
    Palette palette;
    bool blueprint = false; // a plan: grid lines and the motif in outline
    int number = -1;        // shown as pips along the bottom (0-9), -1 for none
};
// A card's face at the canvas's size: background in the palette, a halo, the emblem with its
// shadow, a seeded ornament and the pips.
void draw_card_face(Canvas& canvas, const CardFaceSpec& spec);

}  // namespace artgen
