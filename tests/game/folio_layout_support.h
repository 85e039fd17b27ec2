// Laid-out texts of the text library's fixture game read back for tests: fonts with rows a test
// can reason about, an element for a text, and its model's lines and glyph quads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/folio_fixture.h"

namespace folio_layout_support {

// Adds the test fonts:
//   fA  codes 32-126 in an array: the space 4 wide, every glyph 6 x 10 advancing 6, but "|",
//       "~" and "`" 101, 80 and 60 wide; bold style fB.
//   fB  the same codes, every row 10 x 20 advancing 10; regular style fA, italic itself.
//   fM  a map with the space, "?", "a" and U+1F600; bold style fNone (never added).
//   fNoSpace  an array with "a" alone.
// Each row's left texture coordinate says which glyph it is (see Quad::code).
void MakeFonts(scenario::Scenario& s);

// folio(markup, a fresh id) in the given font.
knl::Value Element(scenario::Scenario& s, const std::string& markup, const std::string& font);

struct Quad {
    double left = 0, top = 0, right = 0, bottom = 0, slant = 0;
    double char_line = 0;
    uint32_t colour = 0;
    int code = 0;        // the character whose row drew it
    int font = 0;        // 0 fA, 1 fB, 2 fM
    double animation = 0;  // an in-line sprite's packed animation value
    int flags = 0;         // the effect bits
    double u = 0, v = 0;   // the top-left texture coordinate
    bool centred = true; // every vertex's position plus its centre delta is the quad's centre
};

struct Line {
    double start_char = 0, last_char = 0, y = 0, width = 0, height = 0, halign = 0;
};

struct Laid {
    knl::Value model;
    std::vector<Line> lines;  // of the page read, moved lines left out
    std::vector<Quad> quads;  // of the page read, in character order
    // Each line as "halign:glyphs", joined by "|"; glyphs of fB inside <>, of fM inside {}
    // (as the character, or its code past 126).
    std::string dump() const;
};

// A page of the element's model (built now when needed), read back.
Laid Lay(scenario::Scenario& s, const knl::Value& element, int page = 0);

} // namespace folio_layout_support
