// Pixels of the built-in images: the particle shapes, the glow and the debug font sheet.
#include "engine/gfx/image/embedded_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/image/embedded_images.h"

namespace {

constexpr float k_Pi = 3.14159265358979f;
constexpr int k_Samples = 4;  // sub-samples per axis for the hard-edged shapes

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Lattice value noise in [0, 1], from an integer hash so that the pictures never change.
float lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 65535.0f;
}
float value_noise(float x, float y, uint32_t seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
float fractal(float x, float y, uint32_t seed) {
    return 0.5f * value_noise(x, y, seed) + 0.3f * value_noise(x * 2, y * 2, seed + 1) +
           0.2f * value_noise(x * 4, y * 4, seed + 2);
}

// Inside test of the five-pointed star (outer radius 30, inner 12), by the even-odd rule.
bool in_star(float dx, float dy) {
    float vx[10], vy[10];
    for (int i = 0; i < 10; ++i) {
        float r = (i % 2 == 0) ? 30.0f : 12.0f;
        float a = -k_Pi / 2 + float(i) * k_Pi / 5;
        vx[i] = r * std::cos(a);
        vy[i] = r * std::sin(a);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        if ((vy[i] > dy) != (vy[j] > dy) && dx < (vx[j] - vx[i]) * (dy - vy[i]) / (vy[j] - vy[i]) + vx[i])
            inside = !inside;
    }
    return inside;
}

// Distance from a point to the segment from the origin to (ex, ey).
float segment_distance(float px, float py, float ex, float ey) {
    float t = clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
    float qx = px - ex * t, qy = py - ey * t;
    return std::sqrt(qx * qx + qy * qy);
}

// Six arms with two side branches each, drawn as thick strokes.
bool in_snowflake(float dx, float dy) {
    for (int arm = 0; arm < 6; ++arm) {
        float a = float(arm) * k_Pi / 3;
        float ex = 28 * std::cos(a), ey = 28 * std::sin(a);
        if (segment_distance(dx, dy, ex, ey) <= 1.6f) return true;
        for (int side = -1; side <= 1; side += 2) {
            float bx = 16 * std::cos(a), by = 16 * std::sin(a);
            float ba = a + float(side) * k_Pi / 4;
            if (segment_distance(dx - bx, dy - by, 9 * std::cos(ba), 9 * std::sin(ba)) <= 1.4f) return true;
        }
    }
    return false;
}

// Whether a point (relative to the centre) lies inside a hard-edged shape.
bool inside(int shape, float dx, float dy) {
    float r = std::sqrt(dx * dx + dy * dy);
    switch (shape) {
        case 1: return r <= 30.0f;                                           // disk
        case 2: return std::fabs(dx) <= 28.0f && std::fabs(dy) <= 28.0f;     // square
        case 3: return std::fabs(dy) <= 2.0f && std::fabs(dx) <= 30.0f;      // line
        case 4: return in_star(dx, dy);                                      // star
        case 5: return std::fabs(r - 28.0f) <= 1.5f;                         // circle
        case 13: return in_snowflake(dx, dy);                                // snow
        default: return false;
    }
}

// Alpha of the soft shapes at a pixel centre.
float soft_alpha(int shape, float dx, float dy) {
    float r = std::sqrt(dx * dx + dy * dy);
    float ax = std::fabs(dx), ay = std::fabs(dy);
    switch (shape) {
        case 6: {  // ring
            float t = (r - 24.0f) / 4.0f;
            return std::exp(-t * t);
        }
        case 7:  // sphere
            return clamp01(1.0f - r / 30.0f);
        case 8: {  // flare: a bright core with rays along both axes
            float core = std::exp(-(r / 7.0f) * (r / 7.0f));
            float rays = std::exp(-(ay / 1.5f) * (ay / 1.5f)) * clamp01(1 - ax / 31) +
                         std::exp(-(ax / 1.5f) * (ax / 1.5f)) * clamp01(1 - ay / 31);
            return clamp01(core + 0.8f * rays);
        }
        case 9: {  // spark: thin rays along the axes and the diagonals
            float d1 = std::fabs(dx - dy) / 1.4142f, d2 = std::fabs(dx + dy) / 1.4142f;
            float axis = std::exp(-ay * ay) * clamp01(1 - ax / 30) + std::exp(-ax * ax) * clamp01(1 - ay / 30);
            float diag = std::exp(-d1 * d1) * clamp01(1 - r / 18) + std::exp(-d2 * d2) * clamp01(1 - r / 18);
            float core = std::exp(-(r / 3.0f) * (r / 3.0f));
            return clamp01(axis + 0.7f * diag + core);
        }
        case 10: {  // explosion: a ragged blob whose rim follows the noise around its angle
            float angle = std::atan2(dy, dx);
            float rim = 20.0f + 10.0f * fractal(std::cos(angle) * 2 + 4, std::sin(angle) * 2 + 4, 10);
            return clamp01((rim - r) / 4.0f) * (0.6f + 0.4f * fractal(dx / 8 + 10, dy / 8 + 10, 11));
        }
        case 11: {  // cloud: overlapping soft puffs
            const float puffs[5][3] = {{-10, 4, 13}, {9, 5, 12}, {0, -7, 14}, {-16, 10, 8}, {17, 11, 8}};
            float a = 0;
            for (const auto& p : puffs) {
                float px = dx - p[0], py = dy - p[1];
                a = std::max(a, clamp01(1.2f - std::sqrt(px * px + py * py) / p[2]));
            }
            return clamp01(a * (0.7f + 0.3f * fractal(dx / 10 + 3, dy / 10 + 3, 12)));
        }
        case 12: {  // smoke: a soft puff broken up by noise
            float g = std::exp(-(r / 18.0f) * (r / 18.0f));
            return clamp01(g * (0.4f + 0.8f * fractal(dx / 9 + 7, dy / 9 + 7, 13)));
        }
        default: return 0.0f;
    }
}

void set_white(std::vector<uint8_t>& px, int32_t width, int32_t x, int32_t y, float alpha) {
    uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4u];
    p[0] = p[1] = p[2] = 255;
    p[3] = uint8_t(std::lround(clamp01(alpha) * 255.0f));
}

// The classic 5 x 7 font for the characters 32-126: five column bytes per glyph, bit 0 at
// the top row.
const uint8_t k_Font5x7[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x14, 0x08, 0x3E, 0x08, 0x14}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x07, 0x08, 0x70, 0x08, 0x07}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x0C, 0x52, 0x52, 0x52, 0x3E},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x10, 0x08, 0x08, 0x10, 0x08},
};

}  // namespace

std::vector<uint8_t> ParticleShape_Draw(int shape) {
    std::vector<uint8_t> px(size_t(k_ShapeSize) * k_ShapeSize * 4u, 0);
    const float centre = float(k_ShapeSize) / 2;
    for (int32_t y = 0; y < k_ShapeSize; ++y) {
        for (int32_t x = 0; x < k_ShapeSize; ++x) {
            float alpha;
            if (shape == 0) {
                alpha = 1.0f;  // the pixel shape covers the whole square
            } else if (shape >= 6 && shape <= 12) {
                alpha = soft_alpha(shape, float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            } else {
                // Hard-edged shapes are antialiased by counting covered sub-samples.
                int hits = 0;
                for (int sy = 0; sy < k_Samples; ++sy)
                    for (int sx = 0; sx < k_Samples; ++sx)
                        hits += inside(shape, float(x) + (float(sx) + 0.5f) / k_Samples - centre,
                                       float(y) + (float(sy) + 0.5f) / k_Samples - centre);
                alpha = float(hits) / float(k_Samples * k_Samples);
            }
            set_white(px, k_ShapeSize, x, y, alpha);
        }
    }
    return px;
}

std::vector<uint8_t> ParticleGlow_Draw() {
    std::vector<uint8_t> px(size_t(k_ShapeSize) * k_ShapeSize * 4u, 0);
    const float centre = float(k_ShapeSize) / 2;
    for (int32_t y = 0; y < k_ShapeSize; ++y) {
        for (int32_t x = 0; x < k_ShapeSize; ++x) {
            float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            float fall = clamp01(1.0f - std::sqrt(dx * dx + dy * dy) / 32.0f);
            set_white(px, k_ShapeSize, x, y, fall * fall);
        }
    }
    return px;
}

std::vector<uint8_t> DebugFont_DrawSheet() {
    // Empty texels are white with no alpha, so that filtering at a glyph's edge stays white.
    std::vector<uint8_t> px(size_t(k_DebugFontSheetWidth) * k_DebugFontSheetHeight * 4u, 255);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    // Glyphs are drawn at twice their width and nearly twice their height (10 x 13: the middle
    // row stays one pixel tall) from (3, 1) inside their 16 x 16 cell, so every glyph is 13
    // pixels high and debug text steps its lines by 15.
    static const int k_row_top[8] = {0, 2, 4, 6, 7, 9, 11, 13};
    for (int code = 32; code < 127; ++code) {
        const uint8_t* glyph = k_Font5x7[code - 32];
        int32_t cell_x = (code % k_DebugFontColumns) * k_DebugFontCellSize;
        int32_t cell_y = (code / k_DebugFontColumns) * k_DebugFontCellSize;
        for (int col = 0; col < 5; ++col) {
            for (int row = 0; row < 7; ++row) {
                if ((glyph[col] >> row & 1) == 0) continue;
                for (int sy = k_row_top[row]; sy < k_row_top[row + 1]; ++sy)
                    for (int sx = 0; sx < 2; ++sx)
                        set_white(px, k_DebugFontSheetWidth, cell_x + 3 + col * 2 + sx, cell_y + 1 + sy, 1.0f);
            }
        }
    }
    return px;
}
