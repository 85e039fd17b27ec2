// The motifs are drawn in a unit square (-1..1, y down) turned by a small seeded tilt and
// scaled to the emblem's size; each part is a signed distance in unit space.
#include "tools/artgen/emblem.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace artgen {

namespace {

constexpr float k_pi = 3.14159265358979f;

using UnitShape = std::function<float(float, float)>;

UnitShape circle(float x, float y, float r)
{
    return [=](float u, float v) { return std::sqrt((u - x) * (u - x) + (v - y) * (v - y)) - r; };
}
UnitShape ellipse(float x, float y, float rx, float ry)
{
    return [=](float u, float v) { return sd_ellipse(u, v, x, y, rx, ry); };
}
UnitShape box(float x, float y, float w, float h, float r = 0)
{
    return [=](float u, float v) { return sd_round_rect(u, v, x, y, w, h, r); };
}
UnitShape poly(std::vector<float> xy)
{
    return [xy = std::move(xy)](float u, float v) { return sd_polygon(u, v, xy); };
}
UnitShape seg(float x0, float y0, float x1, float y1, float w)
{
    return [=](float u, float v) { return sd_segment(u, v, x0, y0, x1, y1, w * 0.5f); };
}
UnitShape ring(float x, float y, float r, float w)
{
    return [=](float u, float v) { return std::fabs(std::sqrt((u - x) * (u - x) + (v - y) * (v - y)) - r) - w * 0.5f; };
}
UnitShape unite(std::vector<UnitShape> parts)
{
    return [parts = std::move(parts)](float u, float v) {
        float d = 1e9f;
        for (const UnitShape& p : parts) d = std::min(d, p(u, v));
        return d;
    };
}
UnitShape cut(UnitShape a, UnitShape b)
{
    return [a = std::move(a), b = std::move(b)](float u, float v) { return std::max(a(u, v), -b(u, v)); };
}

// Draws unit-space shapes at the emblem's place, size and tilt.
struct Drawer {
    Canvas& canvas;
    float cx, cy, half, tilt;
    float outline;  // > 0: only the band inside the edge, in pixels
    void draw(const UnitShape& shape, const Colour& colour, bool banded = true) const
    {
        const float c = std::cos(tilt), s = std::sin(tilt);
        const float reach = half * 1.3f;
        Paint paint;
        paint.from = colour;
        const float band = banded ? outline : 0;
        canvas.fill(cx - reach, cy - reach, cx + reach, cy + reach,
                    [&](float px, float py) {
                        const float dx = (px - cx) / half, dy = (py - cy) / half;
                        const float u = dx * c + dy * s, v = -dx * s + dy * c;
                        const float d = shape(u, v) * half;
                        return band > 0 ? std::max(d, -d - band) : d;
                    },
                    paint);
    }
};

struct Motif {
    const char* name;
    void (*draw)(const Drawer& d, const Colour& fill, const Colour& detail, uint32_t seed);
};

uint32_t bits(uint32_t seed, int shift, uint32_t mod) { return ((seed >> shift) & 0xFFFF) % mod; }

const Motif k_motifs[] = {
    {"star", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t seed) {
         const int n = 4 + int(bits(seed, 3, 4));
         d.draw(poly(star_points(0, 0, n, 0.95f, 0.42f, 0)), f);
         d.draw(circle(0, 0, 0.16f), k);
     }},
    {"sun", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t seed) {
         const int n = 8 + int(bits(seed, 5, 5));
         std::vector<UnitShape> rays;
         for (int i = 0; i < n; ++i) {
             const float a = float(i) * 2 * k_pi / float(n);
             rays.push_back(seg(std::sin(a) * 0.62f, -std::cos(a) * 0.62f, std::sin(a) * 0.95f, -std::cos(a) * 0.95f, 0.14f));
         }
         d.draw(unite(rays), f);
         d.draw(circle(0, 0, 0.5f), f);
         d.draw(circle(0, 0, 0.3f), k);
     }},
    {"moon", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(cut(circle(0, 0, 0.85f), circle(0.38f, -0.22f, 0.7f)), f);
         d.draw(poly(star_points(0.55f, 0.35f, 4, 0.22f, 0.07f, 0)), k);
     }},
    {"flame", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(0, 0.38f, 0.55f), poly({-0.5f, 0.2f, 0.05f, -0.98f, 0.5f, 0.2f})}), f);
         d.draw(unite({circle(0, 0.52f, 0.28f), poly({-0.26f, 0.45f, 0.02f, -0.2f, 0.26f, 0.45f})}), k);
     }},
    {"drop", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(0, 0.3f, 0.62f), poly({-0.56f, 0.06f, 0, -0.95f, 0.56f, 0.06f})}), f);
         d.draw(ellipse(-0.22f, 0.25f, 0.1f, 0.22f), k);
     }},
    {"leaf", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(cut(circle(-0.45f, 0, 0.95f), circle(-1.3f, 0.55f, 0.95f)), f);
         d.draw(unite({cut(circle(0.45f, 0, 0.95f), circle(1.3f, 0.55f, 0.95f))}), f);
         d.draw(seg(0, 0.92f, 0, -0.7f, 0.08f), k);
     }},
    {"tree", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(box(-0.11f, 0.45f, 0.22f, 0.5f), k);
         d.draw(unite({poly({-0.8f, 0.55f, 0, -0.1f, 0.8f, 0.55f}), poly({-0.65f, 0.15f, 0, -0.55f, 0.65f, 0.15f}),
                       poly({-0.48f, -0.25f, 0, -0.95f, 0.48f, -0.25f})}),
                f);
     }},
    {"mountain", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({poly({-0.95f, 0.7f, -0.25f, -0.75f, 0.45f, 0.7f}), poly({-0.1f, 0.7f, 0.45f, -0.25f, 0.95f, 0.7f})}), f);
         d.draw(poly({-0.46f, -0.32f, -0.25f, -0.75f, -0.04f, -0.32f, -0.15f, -0.4f, -0.25f, -0.28f, -0.35f, -0.4f}), k);
     }},
    {"gem", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.85f, -0.3f, -0.45f, -0.75f, 0.45f, -0.75f, 0.85f, -0.3f, 0, 0.92f}), f);
         d.draw(unite({seg(-0.85f, -0.3f, 0.85f, -0.3f, 0.07f), seg(-0.3f, -0.3f, 0, 0.85f, 0.06f),
                       seg(0.3f, -0.3f, 0, 0.85f, 0.06f)}),
                k);
     }},
    {"crystal", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.2f, 0.85f, -0.2f, -0.5f, 0.05f, -0.95f, 0.3f, -0.5f, 0.3f, 0.85f}), f);
         d.draw(poly({-0.75f, 0.85f, -0.75f, -0.05f, -0.55f, -0.4f, -0.35f, -0.05f, -0.35f, 0.85f}), f);
         d.draw(poly({0.45f, 0.85f, 0.45f, -0.1f, 0.65f, -0.45f, 0.85f, -0.1f, 0.85f, 0.85f}), f);
         d.draw(seg(0.05f, -0.6f, 0.05f, 0.7f, 0.06f), k);
     }},
    {"house", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({box(-0.65f, -0.05f, 1.3f, 0.9f), poly({-0.9f, 0.05f, 0, -0.85f, 0.9f, 0.05f})}), f);
         d.draw(box(-0.17f, 0.35f, 0.34f, 0.5f, 0.08f), k);
         d.draw(box(0.3f, 0.1f, 0.22f, 0.22f), k);
     }},
    {"tower", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({box(-0.45f, -0.55f, 0.9f, 1.5f), box(-0.6f, -0.8f, 0.3f, 0.35f), box(-0.15f, -0.8f, 0.3f, 0.35f),
                       box(0.3f, -0.8f, 0.3f, 0.35f), box(-0.6f, -0.55f, 1.2f, 0.15f)}),
                f);
         d.draw(box(-0.12f, -0.2f, 0.24f, 0.35f, 0.12f), k);
         d.draw(box(-0.18f, 0.5f, 0.36f, 0.45f, 0.15f), k);
     }},
    {"shield", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.8f, -0.8f, 0.8f, -0.8f, 0.75f, 0.1f, 0, 0.95f, -0.75f, 0.1f}), f);
         d.draw(unite({box(-0.1f, -0.6f, 0.2f, 1.2f), box(-0.55f, -0.3f, 1.1f, 0.2f)}), k);
     }},
    {"sword", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.14f, 0.35f, -0.14f, -0.7f, 0, -0.97f, 0.14f, -0.7f, 0.14f, 0.35f}), f);
         d.draw(box(-0.5f, 0.33f, 1.0f, 0.16f, 0.06f), k);
         d.draw(box(-0.08f, 0.45f, 0.16f, 0.35f), k);
         d.draw(circle(0, 0.88f, 0.12f), f);
     }},
    {"skull", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(0, -0.15f, 0.72f), box(-0.42f, 0.3f, 0.84f, 0.55f, 0.12f)}), f);
         d.draw(unite({circle(-0.28f, -0.1f, 0.2f), circle(0.28f, -0.1f, 0.2f), poly({-0.08f, 0.3f, 0, 0.12f, 0.08f, 0.3f})}), k);
         d.draw(unite({seg(-0.15f, 0.6f, -0.15f, 0.85f, 0.07f), seg(0.15f, 0.6f, 0.15f, 0.85f, 0.07f)}), k);
     }},
    {"eye", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({cut(circle(0, 0.7f, 1.1f), box(-2, 0.55f, 4, 2))}), f);
         d.draw(cut(circle(0, -0.7f, 1.1f), box(-2, -2.55f, 4, 2)), f);
         d.draw(circle(0, 0, 0.38f), k);
         d.draw(circle(0, 0, 0.16f), f);
     }},
    {"scroll", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(box(-0.6f, -0.75f, 1.2f, 1.5f, 0.05f), f);
         d.draw(unite({box(-0.75f, -0.9f, 1.5f, 0.26f, 0.13f), box(-0.75f, 0.64f, 1.5f, 0.26f, 0.13f)}), k);
         d.draw(unite({seg(-0.4f, -0.35f, 0.4f, -0.35f, 0.08f), seg(-0.4f, -0.1f, 0.3f, -0.1f, 0.08f),
                       seg(-0.4f, 0.15f, 0.4f, 0.15f, 0.08f), seg(-0.4f, 0.4f, 0.2f, 0.4f, 0.08f)}),
                k);
     }},
    {"coin", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(circle(0, 0, 0.88f), f);
         d.draw(ring(0, 0, 0.68f, 0.08f), k);
         d.draw(poly(star_points(0, 0, 5, 0.42f, 0.18f, 0)), k);
     }},
    {"flask", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(0, 0.35f, 0.6f), box(-0.2f, -0.75f, 0.4f, 0.8f)}), f);
         d.draw(box(-0.3f, -0.92f, 0.6f, 0.18f, 0.06f), k);
         d.draw(cut(circle(0, 0.35f, 0.48f), box(-1, -1, 2, 1.25f)), k);
         d.draw(circle(0.18f, 0.1f, 0.07f), k);
     }},
    {"bowl", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(cut(circle(0, 0.05f, 0.85f), box(-1, -1, 2, 1.05f)), f);
         d.draw(box(-0.9f, -0.02f, 1.8f, 0.14f, 0.07f), f);
         d.draw(unite({seg(-0.3f, -0.2f, -0.2f, -0.8f, 0.09f), seg(0, -0.25f, 0.1f, -0.9f, 0.09f),
                       seg(0.3f, -0.2f, 0.4f, -0.75f, 0.09f)}),
                k);
     }},
    {"crown", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.85f, 0.6f, -0.85f, -0.55f, -0.42f, -0.05f, 0, -0.75f, 0.42f, -0.05f, 0.85f, -0.55f, 0.85f, 0.6f}), f);
         d.draw(unite({circle(-0.45f, 0.3f, 0.11f), circle(0, 0.3f, 0.13f), circle(0.45f, 0.3f, 0.11f)}), k);
     }},
    {"heart", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(-0.4f, -0.3f, 0.47f), circle(0.4f, -0.3f, 0.47f), poly({-0.85f, -0.15f, 0, 0.85f, 0.85f, -0.15f})}), f);
         d.draw(ellipse(-0.45f, -0.4f, 0.12f, 0.18f), k);
     }},
    {"gear", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t seed) {
         const int teeth = 6 + int(bits(seed, 7, 4));
         std::vector<float> pts;
         for (int i = 0; i < teeth * 4; ++i) {
             const float a = (float(i) + 0.5f) * 2 * k_pi / float(teeth * 4);
             const float r = (i % 4 < 2) ? 0.95f : 0.72f;
             pts.push_back(std::sin(a) * r);
             pts.push_back(-std::cos(a) * r);
         }
         d.draw(cut(poly(pts), circle(0, 0, 0.3f)), f);
         d.draw(ring(0, 0, 0.45f, 0.08f), k);
     }},
    {"book", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.9f, -0.6f, -0.05f, -0.45f, -0.05f, 0.8f, -0.9f, 0.65f}), f);
         d.draw(poly({0.9f, -0.6f, 0.05f, -0.45f, 0.05f, 0.8f, 0.9f, 0.65f}), f);
         d.draw(unite({seg(-0.7f, -0.2f, -0.25f, -0.12f, 0.07f), seg(-0.7f, 0.1f, -0.25f, 0.18f, 0.07f),
                       seg(0.7f, -0.2f, 0.25f, -0.12f, 0.07f), seg(0.7f, 0.1f, 0.25f, 0.18f, 0.07f)}),
                k);
     }},
    {"pack", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.75f, -0.55f, 0.25f, -0.85f, 0.6f, 0.5f, -0.4f, 0.8f}), k);
         d.draw(box(-0.55f, -0.75f, 1.1f, 1.5f, 0.1f), f);
         d.draw(poly(star_points(0, 0, 4, 0.4f, 0.12f, 0)), k);
     }},
    {"obelisk", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(poly({-0.35f, 0.85f, -0.22f, -0.6f, 0, -0.95f, 0.22f, -0.6f, 0.35f, 0.85f}), f);
         d.draw(box(-0.6f, 0.75f, 1.2f, 0.2f, 0.05f), f);
         d.draw(unite({circle(0, -0.3f, 0.1f), seg(0, -0.1f, 0, 0.5f, 0.08f)}), k);
     }},
    {"altar", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({box(-0.8f, -0.05f, 1.6f, 0.22f, 0.05f), box(-0.55f, 0.15f, 1.1f, 0.7f), box(-0.8f, 0.8f, 1.6f, 0.15f)}), f);
         d.draw(unite({circle(0, -0.35f, 0.25f), poly({-0.22f, -0.45f, 0, -0.95f, 0.22f, -0.45f})}), k);
     }},
    {"bone", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({seg(-0.55f, 0.55f, 0.55f, -0.55f, 0.3f), circle(-0.75f, 0.5f, 0.2f), circle(-0.5f, 0.75f, 0.2f),
                       circle(0.75f, -0.5f, 0.2f), circle(0.5f, -0.75f, 0.2f)}),
                f);
         d.draw(seg(-0.2f, 0.1f, 0.1f, -0.2f, 0.06f), k);
     }},
    {"cloud", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({circle(-0.45f, 0.1f, 0.38f), circle(0.05f, -0.2f, 0.52f), circle(0.5f, 0.12f, 0.36f),
                       box(-0.8f, 0.1f, 1.6f, 0.38f, 0.19f)}),
                f);
         d.draw(unite({seg(-0.4f, 0.65f, -0.5f, 0.9f, 0.08f), seg(0, 0.65f, -0.1f, 0.9f, 0.08f), seg(0.4f, 0.65f, 0.3f, 0.9f, 0.08f)}), k);
     }},
    {"vortex", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         std::vector<UnitShape> arcs;
         for (int i = 0; i < 60; ++i) {
             const float t0 = float(i) / 60.0f, t1 = float(i + 1) / 60.0f;
             const float a0 = t0 * 5 * k_pi, a1 = t1 * 5 * k_pi;
             const float r0 = 0.12f + t0 * 0.8f, r1 = 0.12f + t1 * 0.8f;
             arcs.push_back(seg(std::cos(a0) * r0, std::sin(a0) * r0, std::cos(a1) * r1, std::sin(a1) * r1, 0.08f + t0 * 0.12f));
         }
         d.draw(unite(arcs), f);
         d.draw(circle(0, 0, 0.12f), k);
     }},
    {"fang", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(cut(ellipse(0, 0, 0.95f, 0.75f), ellipse(0, 0.25f, 0.7f, 0.4f)), f);
         d.draw(unite({poly({-0.55f, -0.02f, -0.4f, 0.5f, -0.25f, -0.02f}), poly({0.25f, -0.02f, 0.4f, 0.5f, 0.55f, -0.02f})}), k);
         d.draw(unite({circle(-0.35f, -0.35f, 0.12f), circle(0.35f, -0.35f, 0.12f)}), k);
     }},
    {"wave", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         for (int row = 0; row < 3; ++row) {
             std::vector<UnitShape> parts;
             const float y = -0.5f + float(row) * 0.5f;
             for (int i = 0; i < 24; ++i) {
                 const float x0 = -0.9f + float(i) * 1.8f / 24, x1 = -0.9f + float(i + 1) * 1.8f / 24;
                 parts.push_back(seg(x0, y + std::sin(x0 * 5) * 0.12f, x1, y + std::sin(x1 * 5) * 0.12f, 0.16f));
             }
             d.draw(unite(parts), row == 1 ? k : f);
         }
     }},
    {"orb", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(circle(0, 0, 0.82f), f);
         d.draw(ring(0, 0, 0.55f, 0.08f), k);
         d.draw(ellipse(-0.3f, -0.35f, 0.16f, 0.1f), k);
     }},
    {"hourglass", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({poly({-0.6f, -0.8f, 0.6f, -0.8f, 0.08f, 0, 0.6f, 0.8f, -0.6f, 0.8f, -0.08f, 0})}), f);
         d.draw(unite({box(-0.75f, -0.95f, 1.5f, 0.16f, 0.05f), box(-0.75f, 0.8f, 1.5f, 0.16f, 0.05f),
                       poly({-0.35f, 0.7f, 0, 0.3f, 0.35f, 0.7f})}),
                k);
     }},
    {"chest", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({box(-0.85f, -0.2f, 1.7f, 0.95f, 0.06f), cut(ellipse(0, -0.2f, 0.85f, 0.55f), box(-1, -0.2f, 2, 2))}), f);
         d.draw(unite({box(-0.85f, -0.22f, 1.7f, 0.12f), box(-0.14f, -0.1f, 0.28f, 0.32f, 0.05f)}), k);
     }},
    {"paw", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({ellipse(0, 0.35f, 0.5f, 0.42f), circle(-0.62f, -0.15f, 0.2f), circle(-0.25f, -0.55f, 0.22f),
                       circle(0.25f, -0.55f, 0.22f), circle(0.62f, -0.15f, 0.2f)}),
                f);
         d.draw(ellipse(0, 0.4f, 0.22f, 0.16f), k);
     }},
    {"hat", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({ellipse(0, 0.6f, 0.95f, 0.22f), poly({-0.5f, 0.6f, 0.15f, -0.95f, 0.5f, 0.6f})}), f);
         d.draw(box(-0.46f, 0.3f, 0.92f, 0.16f), k);
     }},
    {"anvil", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({poly({-0.95f, -0.45f, 0.75f, -0.45f, 0.75f, -0.1f, 0.3f, 0.1f, 0.3f, 0.5f, -0.3f, 0.5f, -0.3f, 0.1f, -0.55f, -0.1f}),
                       box(-0.6f, 0.5f, 1.2f, 0.3f, 0.05f)}),
                f);
         d.draw(seg(-0.7f, -0.35f, 0.6f, -0.35f, 0.05f), k);
     }},
    {"key", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t) {
         d.draw(unite({ring(-0.45f, -0.45f, 0.32f, 0.18f), seg(-0.2f, -0.2f, 0.75f, 0.75f, 0.18f),
                       seg(0.45f, 0.45f, 0.25f, 0.65f, 0.16f), seg(0.65f, 0.65f, 0.45f, 0.85f, 0.16f)}),
                f);
         d.draw(circle(-0.45f, -0.45f, 0.1f), k);
     }},
    {"rune", [](const Drawer& d, const Colour& f, const Colour& k, uint32_t seed) {
         d.draw(ring(0, 0, 0.8f, 0.12f), f);
         const int n = 3 + int(bits(seed, 9, 3));
         std::vector<UnitShape> strokes;
         for (int i = 0; i < n; ++i) {
             const float a = float(i) * 2 * k_pi / float(n), b = float(i + 2) * 2 * k_pi / float(n);
             strokes.push_back(seg(std::sin(a) * 0.62f, -std::cos(a) * 0.62f, std::sin(b) * 0.62f, -std::cos(b) * 0.62f, 0.1f));
         }
         d.draw(unite(strokes), f);
         d.draw(circle(0, 0, 0.14f), k);
     }},
};

const Motif* find_motif(const std::string& name)
{
    for (const Motif& m : k_motifs)
        if (name == m.name) return &m;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& motif_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Motif& m : k_motifs) n.emplace_back(m.name);
        return n;
    }();
    return names;
}

bool is_motif(const std::string& name) { return find_motif(name) != nullptr; }

void draw_motif(Canvas& canvas, const std::string& motif, float cx, float cy, float size, const Colour& fill,
                const Colour& detail, uint32_t seed, float outline)
{
    const Motif* m = find_motif(motif);
    if (!m) m = &k_motifs[seed % (sizeof(k_motifs) / sizeof(k_motifs[0]))];
    // A tilt of up to about seven degrees either way, so cards of one motif still differ.
    const float tilt = (float(seed % 29) - 14.0f) * 0.0087f;
    const Drawer d{canvas, cx, cy, size * 0.5f, tilt, outline};
    m->draw(d, fill, detail, seed);
}

void draw_card_face(Canvas& canvas, const CardFaceSpec& spec)
{
    const float w = float(canvas.width()), h = float(canvas.height());
    const uint32_t seed = hash_text(spec.key);
    const Palette& p = spec.palette;

    Paint bg;
    bg.kind = Paint::Kind::Linear;
    bg.from = p.base;
    bg.to = p.dark;
    bg.x0 = 0, bg.y0 = 0, bg.x1 = w * 0.3f, bg.y1 = h;
    canvas.fill(0, 0, w, h, [&](float x, float y) { return sd_round_rect(x, y, 0, 0, w, h, 0); }, bg);

    if (spec.blueprint) {
        // Drafting lines: a fine grid and a border, as on a plan.
        Paint line;
        line.from = p.light;
        line.from.a = 0.22f;
        const float step = std::max(8.0f, std::round(w / 10));
        for (float x = step * 0.5f; x < w; x += step)
            canvas.fill(x - 1, 0, x + 1, h, [&](float px, float py) { return sd_segment(px, py, x, 0, x, h, 0.5f); }, line);
        for (float y = step * 0.5f; y < h; y += step)
            canvas.fill(0, y - 1, w, y + 1, [&](float px, float py) { return sd_segment(px, py, 0, y, w, y, 0.5f); }, line);
    }

    // A soft halo behind the emblem lifts it off the background.
    Paint halo;
    halo.kind = Paint::Kind::Radial;
    halo.from = p.light;
    halo.from.a = spec.blueprint ? 0.25f : 0.55f;
    halo.to = p.light;
    halo.to.a = 0;
    halo.x0 = w * 0.5f, halo.y0 = h * 0.48f, halo.radius = std::min(w, h) * 0.48f;
    canvas.fill(0, 0, w, h, [&](float x, float y) { return sd_round_rect(x, y, 0, 0, w, h, 0); }, halo);

    // The ornament: a ring of small marks, its count and size from the key.
    const int marks = 6 + int((seed >> 11) % 7);
    const float ring_r = std::min(w, h) * (0.40f + float((seed >> 17) % 5) * 0.01f);
    Paint mark;
    mark.from = p.accent;
    mark.from.a = 0.7f;
    for (int i = 0; i < marks; ++i) {
        const float a = float(i) * 6.2831853f / float(marks) + float(seed % 360) * 0.01745f;
        const float mx = w * 0.5f + std::sin(a) * ring_r, my = h * 0.48f - std::cos(a) * ring_r;
        const float r = std::max(1.5f, std::min(w, h) * 0.022f);
        canvas.fill(mx - r, my - r, mx + r, my + r, [&](float x, float y) { return std::hypot(x - mx, y - my) - r; }, mark);
    }

    const float size = std::min(w, h) * 0.62f;
    const float cx = w * 0.5f, cy = h * 0.48f;
    if (spec.blueprint) {
        draw_motif(canvas, spec.motif, cx, cy, size, p.ink, p.light, seed, std::max(2.0f, size * 0.05f));
    } else {
        Colour shadow{0, 0, 0, 0.35f};
        const float drop = std::max(1.5f, size * 0.04f);
        draw_motif(canvas, spec.motif, cx + drop, cy + drop, size, shadow, shadow, seed);
        draw_motif(canvas, spec.motif, cx, cy, size, p.ink, p.accent, seed);
    }

    if (spec.number >= 0) {
        // Pips along the bottom tell numbered cards apart (letters, quests, stages).
        const int n = std::min(spec.number, 9) + 1;
        const float r = std::max(2.0f, std::min(w, h) * 0.035f), gap = r * 2.8f;
        const float x0 = cx - gap * float(n - 1) * 0.5f, y = h - r * 2.6f;
        Paint pip;
        pip.from = p.ink;
        for (int i = 0; i < n; ++i) {
            const float px0 = x0 + gap * float(i);
            canvas.fill(px0 - r, y - r, px0 + r, y + r, [&](float x, float yy) { return std::hypot(x - px0, yy - y) - r; }, pip);
        }
    }
    canvas.grain(0.07f, std::max(2.0f, w / 32), seed);
}

}  // namespace artgen
