// libFuzzer target: the QOI-style decoder, plain and bzip2-compressed, and its async job.
#include <cstddef>
#include <cstdint>

#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/qoi_decoder.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile uint32_t g_sink;

void on_decoded(uint8_t* pixels, int32_t width, int32_t height, void*, bool) {
    g_sink = g_sink + fuzz_touch(pixels, width, height);
    Image_FreePixels(pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_quiet_console();
    if (size > 0xFFFFFFFFu) return 0;
    int32_t w = 0, h = 0;
    if (!QOI_GetInfo(data, uint32_t(size), &w, &h)) return 0;
    if (uint64_t(w) * uint64_t(h) > k_FuzzMaxPixels) return 0;
    uint8_t* px = ReadQOI(data, uint32_t(size), &w, &h);
    g_sink = g_sink + fuzz_touch(px, w, h);
    Image_FreePixels(px);
    ReadQOI_Async(data, uint32_t(size), on_decoded, nullptr, 0, false);
    return 0;
}
