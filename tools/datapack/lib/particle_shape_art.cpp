// Particle shape art: each shape is a coverage function of the offset from the image's centre,
// sampled four times a pixel on each axis.
#include "tools/datapack/lib/particle_shape_art.h"

#include <algorithm>
#include <cmath>

namespace datapack {

namespace {

constexpr const char* k_names[k_particle_shape_count] = {"pixel", "disk",  "square", "line",      "star",
                                                         "circle", "ring", "sphere", "flare",     "spark",
                                                         "explosion", "cloud", "smoke", "snow"};
constexpr double k_pi = 3.14159265358979323846;

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Coverage of shape at offset (x, y) from the centre, in pixels.
double coverage(int shape, double x, double y)
{
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    switch (shape) {
    case 0: return 1;
    case 1: return r <= 30 ? 1 : 0;
    case 2: return std::fabs(x) <= 28 && std::fabs(y) <= 28 ? 1 : 0;
    case 3: return std::fabs(y) <= 2 && std::fabs(x) <= 30 ? 1 : 0;
    case 4: return r <= 11 + 19 * std::pow(std::fabs(std::cos(2.5 * a)), 3) ? 1 : 0;
    case 5: return std::fabs(r - 28) <= 2 ? 1 : 0;
    case 6: return std::exp(-((r - 24) / 5) * ((r - 24) / 5));
    case 7: return r <= 30 ? 1 - (r / 30) * (r / 30) * 0.8 : 0;
    case 8: return clamp01(std::pow(clamp01(1 - r / 32), 3) + 0.5 * std::exp(-std::fabs(y) / 1.5) * clamp01(1 - std::fabs(x) / 32));
    case 9:
        return clamp01(std::max(std::exp(-std::fabs(x) / 2) * clamp01(1 - std::fabs(y) / 32),
                                std::exp(-std::fabs(y) / 2) * clamp01(1 - std::fabs(x) / 32)));
    case 10: return clamp01((1 - r / 30) * (0.75 + 0.25 * std::sin(5 * a)) * 1.6);
    case 11: {
        const double blobs[3][3] = {{-10, 4, 14}, {8, 2, 16}, {0, -8, 13}};
        double v = 0;
        for (const auto& b : blobs) v += clamp01(1 - std::hypot(x - b[0], y - b[1]) / b[2]);
        return clamp01(v);
    }
    case 12: return clamp01(std::pow(clamp01(1 - r / 31), 2) * (0.8 + 0.2 * std::cos(r / 3)));
    case 13: {
        if (r > 28) return 0;
        for (int k = 0; k < 3; ++k) {
            const double t = k * k_pi / 3;
            if (std::fabs(-x * std::sin(t) + y * std::cos(t)) <= 1.5) return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

}  // namespace

std::string particle_shape_name(int shape)
{
    return shape >= 0 && shape < k_particle_shape_count ? std::string("pt_shape_") + k_names[shape] : std::string();
}

std::vector<uint8_t> particle_shape_rgba(int shape)
{
    const int n = k_particle_shape_size;
    std::vector<uint8_t> px(size_t(n) * size_t(n) * 4, 255);
    for (int py = 0; py < n; ++py)
        for (int pxl = 0; pxl < n; ++pxl) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += coverage(shape, pxl + (sx + 0.5) / 4 - n / 2.0, py + (sy + 0.5) / 4 - n / 2.0);
            px[(size_t(py) * size_t(n) + size_t(pxl)) * 4 + 3] = uint8_t(std::lround(clamp01(sum / 16) * 255));
        }
    return px;
}

}  // namespace datapack
