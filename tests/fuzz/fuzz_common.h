// Shared limits and helpers of the decoder fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/console.h"

// Inputs announcing more pixels than this are skipped: a header can ask for gigabytes, which
// measures the machine, not the decoder.
constexpr uint64_t k_FuzzMaxPixels = 1u << 22;

// Reads every decoded byte, so that a buffer shorter than width x height x 4 is caught.
inline uint32_t fuzz_touch(const uint8_t* pixels, int32_t width, int32_t height) {
    uint32_t sum = 0;
    if (pixels == nullptr || width <= 0 || height <= 0) return sum;
    for (uint64_t i = 0, n = uint64_t(width) * uint64_t(height) * 4u; i < n; ++i) sum += pixels[i];
    return sum;
}

inline void fuzz_quiet_console() {
    static const bool once = (DebugConsole().SetEcho(false), true);
    (void)once;
}
