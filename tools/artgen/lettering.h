// Lettering: a line of text drawn into a picture with a system font (a logo's name, a sign), as
// a coverage mask that the recipe's paint fills, with an optional outline and drop shadow.
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

// Where a font file named by a recipe or a manifest is found: the path as given when it exists,
// else the name in the system's DejaVu folder.
std::string find_font_file(const std::string& name);

// One line of text set in a font, as coverage (0..1) over a box of whole pixels.
struct LetteringMask {
    int32_t width = 0, height = 0;
    std::vector<float> coverage;  // rows from the top
    float at(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return coverage[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Sets `text` (UTF-8) in the font at the largest pixel size whose ink fits `max_width` by
// `max_height`, the mask cropped to the ink. False with a message when the font cannot be read
// or the text has no ink.
bool set_lettering(const std::string& font_path, const std::string& text, float max_width, float max_height,
                   LetteringMask* out, std::string* error);

}  // namespace artgen
