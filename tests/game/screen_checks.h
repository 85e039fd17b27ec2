// What the player sees, checked on a screenshot: every text the game drew this frame recorded
// where its glyphs landed in the window and in what colour (from the text layout library's pages
// and the draw_text family's glyph quads), then measured against the pixels around it; and an
// overlay measured against the screen it was opened over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scenario/scenario.h"

namespace screen_checks {

// A glyph quad's box in the window's pixels and its colour (0xAABBGGRR).
struct Glyph {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t colour = 0;
};

// One text as a draw left it: the text library's element or one draw_text call.
struct DrawnText {
    std::string text;       // its markup or string, for the messages
    std::string via;        // "folio" or "draw_text"
    int32_t target = -1;    // the surface drawn to (-1: the window, the GUI layer)
    bool on_window = false;  // mapped into window pixels (drawn to the window or the application surface)
    double alpha = 1;       // the element's blend alpha (a draw_text quad carries its own)
    uint32_t blend = 0xFFFFFF;  // the element's blend colour (0xBBGGRR), white for draw_text
    // The element's wrap box in its own units (0 when it has none) and the size its page took.
    double wrap_width = 0, wrap_height = 0, page_width = 0, page_height = 0;
    std::vector<Glyph> glyphs;
    // The union of the glyph boxes.
    double left() const;
    double top() const;
    double right() const;
    double bottom() const;
};

// One sprite as a draw left it: its frame's box in the window's pixels.
struct DrawnSprite {
    std::string name;
    int32_t target = -1;
    bool on_window = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Records every text drawn while it lives (one at a time). The texts of the last frame drawn
// are what a screenshot shows: clear() before the frame, texts() after it.
class TextRecorder {
public:
    explicit TextRecorder(scenario::Scenario& s);
    ~TextRecorder();
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;
    void clear();
    // The texts since clear(), those drawn onto the application surface moved to where the
    // surface lies in the window.
    std::vector<DrawnText> texts();
    // The sprites since clear(), mapped the same way.
    std::vector<DrawnSprite> sprites();

private:
    scenario::Scenario& m_s;
};

// WCAG's contrast of two colours (0xBBGGRR or 0xAABBGGRR, alpha ignored): 1 to 21.
double Contrast(uint32_t a, uint32_t b);

// One colour of one text measured against the pixels around its glyphs (inside the text's box
// grown by 3 pixels, outside every glyph box of the frame; their median luminance): what the
// "contrast" check below reads.
struct ContrastReading {
    size_t text = 0;          // the index of the text in the list measured
    uint32_t colour = 0;      // the glyphs' colour as drawn (0xBBGGRR)
    double text_luminance = 0, behind = 0;
    double measured = 1;      // the contrast of the two
    double needed = 4.5;      // 4.5:1, or 3:1 for large text (24 pixels and up, from the tallest glyph box)
};

// Every colour of every text on the screen that shows in the shot, measured. Left out: texts
// drawn elsewhere than the window or wholly outside it, a text a later text lies over (its
// shadow), glyphs still fading (under 0.9 alpha), and a colour none of whose pixels show (a later
// draw hides it).
std::vector<ContrastReading> MeasureContrast(const scenario::Image& shot, const std::vector<DrawnText>& texts);

// A fault one check found on one screen: which check, which text or element, what was measured.
struct Fault {
    std::string screen, check, what;
    std::string text() const { return screen + ": " + check + ": " + what; }
};

// The checks of one screenshot and the texts drawn in its frame:
// - "contrast": each reading of MeasureContrast reaches the contrast it needs;
// - "box": a text wrapped to a box takes no more than the box;
// - "window": a text or a sprite drawn on the GUI layer lies inside the window (a sprite that
//   spans the whole window's width or height, a backdrop, may reach past it that way).
// Texts drawn to surfaces of the game's own, wholly outside the window or nearly transparent are
// left out.
std::vector<Fault> CheckScreen(const std::string& screen, const scenario::Image& shot,
                               const std::vector<DrawnText>& texts, const std::vector<DrawnSprite>& sprites);

// (CheckScreen also says "overlay" of a backdrop sprite laid from the window's top-left corner
// over 40% of it or more that stops short of its right or bottom edge.)
// "overlay": an overlay opened over `before` covers the whole window in `after`: a window edge
// strip (right or bottom, 2% of the window) that stays as it was over most of its pixels is a
// part the overlay left uncovered; the fault says how far the overlay reaches.
std::vector<Fault> CheckOverlay(const std::string& screen, const scenario::Image& before, const scenario::Image& after);

// Writes the image as a PNG (folders made as needed); false when it could not.
bool WritePng(const std::string& path, const scenario::Image& image);

// The screenshots of one window size side by side, each scaled to `cell_width` pixels wide with
// its name written under it, as one image.
scenario::Image ContactSheet(const std::vector<std::pair<std::string, scenario::Image>>& shots, int32_t cell_width,
                             int32_t columns);

}  // namespace screen_checks
