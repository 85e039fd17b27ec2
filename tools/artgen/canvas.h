// A small floating-point canvas for drawing art by code: antialiased shapes from signed
// distances, solid and gradient paints, value noise, and conversion to RGBA8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

// Straight (not premultiplied) colour, each part 0..1.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

Colour mix(const Colour& a, const Colour& b, float t);
// "#RRGGBB" or "#RRGGBBAA"; false on anything else.
bool parse_colour(const std::string& text, Colour* out);
// Lighter towards white (amount > 0) or darker towards black (amount < 0).
Colour shade(const Colour& c, float amount);

// What a shape is filled with, evaluated per pixel centre.
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Colour from, to;               // Solid uses `from` only
    float x0 = 0, y0 = 0;          // Linear: start; Radial: centre
    float x1 = 0, y1 = 0;          // Linear: end
    float radius = 1;              // Radial: where `to` is reached
    Colour at(float x, float y) const;
};

// Deterministic hash noise: integer lattice values in 0..1, smoothly interpolated.
float lattice(int32_t x, int32_t y, uint32_t seed);
float value_noise(float x, float y, uint32_t seed);
// A few octaves of value noise, 0..1.
float fractal_noise(float x, float y, uint32_t seed, int octaves);
// FNV-1a of a text, the seed every generated picture derives from.
uint32_t hash_text(const std::string& text);

class Canvas {
public:
    Canvas(int32_t width, int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const Colour& at(int32_t x, int32_t y) const { return m_px[size_t(y) * size_t(m_width) + size_t(x)]; }
    Colour& at(int32_t x, int32_t y) { return m_px[size_t(y) * size_t(m_width) + size_t(x)]; }

    // Source-over of `c` with its alpha scaled by `coverage`.
    void blend(int32_t x, int32_t y, const Colour& c, float coverage);
    // Every pixel whose box meets [left, right) x [top, bottom) gets the paint with coverage
    // 0.5 - distance (one pixel of antialiasing), where `distance` is the shape's signed distance
    // in pixels at the pixel centre (negative inside).
    void fill(float left, float top, float right, float bottom, const std::function<float(float, float)>& distance,
              const Paint& paint);
    // Clears what lies under a shape (same coverage as fill): a window cut into a frame.
    void erase(float left, float top, float right, float bottom, const std::function<float(float, float)>& distance);
    // Pixels kept by alpha are lit or darkened by noise: each colour part times 1 + amount x (n - 0.5) x 2.
    void grain(float amount, float scale, uint32_t seed);
    // Every pixel takes the colour `c` with the highest alpha found within `grow` pixels of it
    // (times c's own alpha): the shape drawn so far, grown, in one colour.
    void silhouette(float grow, const Colour& c);
    // RGBA8 rows from the top, rounded to nearest.
    std::vector<uint8_t> rgba8() const;

private:
    int32_t m_width, m_height;
    std::vector<Colour> m_px;
};

// Signed distances in pixels (negative inside).
float sd_round_rect(float px, float py, float x, float y, float w, float h, float radius);
float sd_ellipse(float px, float py, float cx, float cy, float rx, float ry);
float sd_segment(float px, float py, float x0, float y0, float x1, float y1, float half_width);
// A closed polygon of (x, y) pairs, filled by the even-odd rule.
float sd_polygon(float px, float py, const std::vector<float>& xy);

// The points of a star (inner == outer gives a regular polygon), the first at `rotation`
// radians from straight up, clockwise.
std::vector<float> star_points(float cx, float cy, int points, float outer, float inner, float rotation);

}  // namespace artgen
