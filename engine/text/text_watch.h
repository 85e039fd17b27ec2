// A watcher of the text the draw_text family draws: test support sets it to learn where each
// string's glyphs land and in what colour. The game leaves it empty and pays one test a draw.
#pragma once

#include <cstdint>

struct TextWatch {
    // A draw_text call begins with this string (its glyph quads follow).
    void (*text)(const char* utf8) = nullptr;
    // One glyph quad in the coordinates of the world in force (corners top-left, top-right,
    // bottom-right, bottom-left) with its corner colours (0xAABBGGRR).
    void (*quad)(const float xs[4], const float ys[4], const uint32_t colours[4]) = nullptr;
};

TextWatch& Text_Watch();
