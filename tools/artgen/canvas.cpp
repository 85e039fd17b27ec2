// The canvas: shapes are filled from their signed distance at each pixel centre, which gives
// one pixel of antialiasing with a single evaluation per pixel.
#include "tools/artgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smooth(float t) { return t * t * (3 - 2 * t); }
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Colour mix(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool parse_colour(const std::string& text, Colour* out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float parts[4] = {0, 0, 0, 1};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        parts[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    *out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

Colour shade(const Colour& c, float amount)
{
    const Colour target = amount >= 0 ? Colour{1, 1, 1, c.a} : Colour{0, 0, 0, c.a};
    return mix(c, target, std::fabs(amount));
}

Colour Paint::at(float x, float y) const
{
    switch (kind) {
    case Kind::Solid: return from;
    case Kind::Linear: {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0;
        return mix(from, to, t);
    }
    case Kind::Radial: {
        const float d = std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
        return mix(from, to, radius > 0 ? clamp01(d / radius) : 1);
    }
    }
    return from;
}

float lattice(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = seed ^ (uint32_t(x) * 0x27d4eb2dU) ^ (uint32_t(y) * 0x165667b1U);
    h ^= h >> 15;
    h *= 0x2c1b3c6dU;
    h ^= h >> 12;
    h *= 0x297a2d39U;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float value_noise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fractal_noise(float x, float y, uint32_t seed, int octaves)
{
    float sum = 0, weight = 0, amp = 1, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += value_noise(x * freq, y * freq, seed + uint32_t(o) * 101U) * amp;
        weight += amp;
        amp *= 0.5f;
        freq *= 2;
    }
    return weight > 0 ? sum / weight : 0;
}

uint32_t hash_text(const std::string& text)
{
    uint32_t h = 2166136261U;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619U;
    }
    return h;
}

Canvas::Canvas(int32_t width, int32_t height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_px(size_t(m_width) * size_t(m_height))
{
}

void Canvas::blend(int32_t x, int32_t y, const Colour& c, float coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    const float sa = clamp01(c.a * coverage);
    if (sa <= 0) return;
    Colour& d = at(x, y);
    const float out_a = sa + d.a * (1 - sa);
    if (out_a <= 0) {
        d = {};
        return;
    }
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / out_a;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / out_a;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / out_a;
    d.a = out_a;
}

void Canvas::fill(float left, float top, float right, float bottom, const std::function<float(float, float)>& distance,
                  const Paint& paint)
{
    const int32_t x0 = std::max(0, int32_t(std::floor(left)) - 1), y0 = std::max(0, int32_t(std::floor(top)) - 1);
    const int32_t x1 = std::min(m_width, int32_t(std::ceil(right)) + 1);
    const int32_t y1 = std::min(m_height, int32_t(std::ceil(bottom)) + 1);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const float coverage = clamp01(0.5f - distance(cx, cy));
            if (coverage > 0) blend(x, y, paint.at(cx, cy), coverage);
        }
}

void Canvas::erase(float left, float top, float right, float bottom, const std::function<float(float, float)>& distance)
{
    const int32_t x0 = std::max(0, int32_t(std::floor(left)) - 1), y0 = std::max(0, int32_t(std::floor(top)) - 1);
    const int32_t x1 = std::min(m_width, int32_t(std::ceil(right)) + 1);
    const int32_t y1 = std::min(m_height, int32_t(std::ceil(bottom)) + 1);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float coverage = clamp01(0.5f - distance(float(x) + 0.5f, float(y) + 0.5f));
            at(x, y).a *= 1 - coverage;
        }
}

void Canvas::grain(float amount, float scale, uint32_t seed)
{
    const float s = scale > 0 ? scale : 1;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            Colour& c = at(x, y);
            if (c.a <= 0) continue;
            const float n = fractal_noise(float(x) / s, float(y) / s, seed, 3);
            const float k = 1 + amount * (n - 0.5f) * 2;
            c.r = clamp01(c.r * k);
            c.g = clamp01(c.g * k);
            c.b = clamp01(c.b * k);
        }
}

void Canvas::silhouette(float grow, const Colour& c)
{
    // The offsets within reach, each with the coverage its distance leaves (one pixel of
    // antialiasing at the grown edge, as shapes have).
    struct Reach {
        int32_t dx, dy;
        float cover;
    };
    std::vector<Reach> reach;
    const int32_t r = int32_t(std::ceil(std::max(grow, 0.0f) + 0.5f));
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
            const float cover = clamp01(std::max(grow, 0.0f) + 0.5f - std::hypot(float(dx), float(dy)));
            if (cover > 0) reach.push_back({dx, dy, cover});
        }
    std::vector<Colour> out(m_px.size());
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            float a = 0;
            for (const Reach& k : reach) {
                const int32_t sx = x + k.dx, sy = y + k.dy;
                if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height) continue;
                a = std::max(a, at(sx, sy).a * k.cover);
            }
            out[size_t(y) * size_t(m_width) + size_t(x)] = {c.r, c.g, c.b, c.a * a};
        }
    m_px = std::move(out);
}

std::vector<uint8_t> Canvas::rgba8() const
{
    std::vector<uint8_t> out(m_px.size() * 4);
    for (size_t i = 0; i < m_px.size(); ++i) {
        const Colour& c = m_px[i];
        const float parts[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k) out[i * 4 + size_t(k)] = uint8_t(std::lround(clamp01(parts[k]) * 255.0f));
        // A fully transparent pixel carries no colour, so equal pictures give equal bytes.
        if (out[i * 4 + 3] == 0) out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
    }
    return out;
}

float sd_round_rect(float px, float py, float x, float y, float w, float h, float radius)
{
    const float r = std::min(std::max(radius, 0.0f), std::min(w, h) * 0.5f);
    const float hx = w * 0.5f, hy = h * 0.5f;
    const float qx = std::fabs(px - (x + hx)) - (hx - r), qy = std::fabs(py - (y + hy)) - (hy - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float sd_ellipse(float px, float py, float cx, float cy, float rx, float ry)
{
    if (rx <= 0 || ry <= 0) return 1e9f;
    const float dx = (px - cx) / rx, dy = (py - cy) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    // Scaled by the gradient's length, which keeps the edge about a pixel wide on both axes.
    const float gx = dx / rx, gy = dy / ry;
    const float g = std::sqrt(gx * gx + gy * gy);
    if (g <= 1e-6f) return -std::min(rx, ry);
    return (k - 1) * k / g;
}

float sd_segment(float px, float py, float x0, float y0, float x1, float y1, float half_width)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::min(std::max(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f), 1.0f) : 0;
    const float ex = px - (x0 + dx * t), ey = py - (y0 + dy * t);
    return std::sqrt(ex * ex + ey * ey) - half_width;
}

float sd_polygon(float px, float py, const std::vector<float>& xy)
{
    const size_t n = xy.size() / 2;
    if (n < 3) return 1e9f;
    float best = 1e18f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        const float ex = xj - xi, ey = yj - yi;
        const float len2 = ex * ex + ey * ey;
        const float t = len2 > 0 ? std::min(std::max(((px - xi) * ex + (py - yi) * ey) / len2, 0.0f), 1.0f) : 0;
        const float dx = px - (xi + ex * t), dy = py - (yi + ey * t);
        best = std::min(best, dx * dx + dy * dy);
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    const float d = std::sqrt(best);
    return inside ? -d : d;
}

std::vector<float> star_points(float cx, float cy, int points, float outer, float inner, float rotation)
{
    std::vector<float> xy;
    const int n = std::max(points, 2);
    const bool star = inner != outer;
    const int corners = star ? n * 2 : n;
    for (int i = 0; i < corners; ++i) {
        const float r = (star && i % 2 == 1) ? inner : outer;
        const float angle = rotation + float(i) * 6.28318530718f / float(corners);
        xy.push_back(cx + std::sin(angle) * r);
        xy.push_back(cy - std::cos(angle) * r);
    }
    return xy;
}

}  // namespace artgen
