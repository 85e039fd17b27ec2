// libFuzzer target: GIF header reading and decoding of the first frame (each scale, with and
// without the colour bleed), at once and as the background job.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/image/image_decoders.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile uint32_t g_sink;

void on_decoded(uint8_t* pixels, int32_t width, int32_t height, void*)
{
    g_sink = g_sink + fuzz_touch(pixels, width, height);
    GIF_FreePixels(pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_console();
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    const std::vector<uint8_t> copy(data, data + size);
    int32_t w = 0, h = 0;
    if (!GIF_GetInfo(copy.data(), uint32_t(size), &w, &h)) return 0;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > k_FuzzMaxPixels) return 0;
    // The last byte picks the scale and the bleed.
    const uint8_t pick = copy[size - 1];
    uint8_t* pixels = ReadGIF(copy.data(), uint32_t(size), &w, &h, 1 << (pick & 3), (pick & 4) != 0);
    g_sink = g_sink + fuzz_touch(pixels, w, h);
    GIF_FreePixels(pixels);
    ReadGIF_Async(copy.data(), uint32_t(size), on_decoded, nullptr, 0, false);
    return 0;
}
