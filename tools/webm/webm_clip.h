// WebM clips (datapack's video recipes, the tests' clips): a small WebM file, its video
// encoded with libvpx from a recipe (size, frame count and rate, a colour per frame) and laid out in EBML by a minimal
// writer of our own: one video track, a cluster at every key frame, and cue points when asked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace webm_clip {

struct Recipe {
    int32_t width = 64, height = 48;
    int32_t frames = 30;
    int32_t fps = 30;
    bool vp9 = false;
    bool cues = true;
    int32_t key_every = 10;  // a key frame (and a new cluster) every this many frames
    int32_t bitrate = 400;   // kilobits a second the encoder aims at
    // The colour (red, green, blue) of frame n; red throughout when not given.
    std::function<std::array<uint8_t, 3>(int32_t frame)> colour;
    // Pictures in place of colours: frame n is pictures[n], RGB8 rows from the top, width x height.
    std::vector<std::vector<uint8_t>> pictures;
};

// The file's bytes; empty (with *error) when the encoder fails.
std::vector<uint8_t> Make(const Recipe& recipe, std::string* error);
// Make, written to path; false with *error.
bool Write(const Recipe& recipe, const std::string& path, std::string* error);

}  // namespace webm_clip
