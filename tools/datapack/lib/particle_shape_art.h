// The pictures a data file offers in place of the runner's own particle shapes: fourteen
// 64 x 64 white images, the shape in alpha, drawn here by code and written as embedded images
// named "pt_shape_pixel" ... "pt_shape_snow".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

constexpr int k_particle_shape_count = 14;
constexpr int k_particle_shape_size = 64;

// The embedded-image name of shape i (0-13).
std::string particle_shape_name(int shape);
// RGBA bytes, 64 rows of 64 pixels, of shape i.
std::vector<uint8_t> particle_shape_rgba(int shape);

}  // namespace datapack
