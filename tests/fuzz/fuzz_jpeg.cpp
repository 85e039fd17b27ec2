// libFuzzer target: JPEG header reading and decoding, at once and as the background job.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/image/image_decoders.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile uint32_t g_sink;

void on_decoded(uint8_t* pixels, int32_t width, int32_t height, void*, bool)
{
    g_sink = g_sink + fuzz_touch(pixels, width, height);
    JPEG_FreePixels(pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_console();
    if (size > 0xFFFFFFFFu) return 0;
    // An exactly sized copy, so that a read past the end is still caught.
    const std::vector<uint8_t> copy(data, data + size);
    int32_t w = 0, h = 0;
    if (!JPEG_GetInfo(copy.data(), uint32_t(size), &w, &h)) return 0;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > k_FuzzMaxPixels) return 0;
    uint8_t* pixels = ReadJPEG(copy.data(), uint32_t(size), &w, &h);
    g_sink = g_sink + fuzz_touch(pixels, w, h);
    JPEG_FreePixels(pixels);
    // With no submitter installed the job runs at once on this thread.
    ReadJPEG_Async(copy.data(), uint32_t(size), on_decoded, nullptr, 0, false);
    return 0;
}
