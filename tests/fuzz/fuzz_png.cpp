// libFuzzer target: PNG header reading, decoding with the global scale, and the async job.
#include <cstddef>
#include <cstdint>

#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile uint32_t g_sink;

void on_decoded(uint8_t* pixels, int32_t width, int32_t height, void*) {
    g_sink = g_sink + fuzz_touch(pixels, width, height);
    Image_FreePixels(pixels);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_quiet_console();
    if (size > 0xFFFFFFFFu) return 0;
    int32_t w = 0, h = 0;
    if (!PNG_GetInfo(data, uint32_t(size), &w, &h)) return 0;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > k_FuzzMaxPixels) return 0;
    // The last byte picks the texture scale, so halving runs on odd sizes too.
    Texture_SetGlobalScale(1 << (data[size - 1] & 3));
    uint8_t* px = PNG_DecodeToRGBA(data, uint32_t(size), &w, &h, true);
    g_sink = g_sink + fuzz_touch(px, w, h);
    PNG_ReleaseDecoder();
    // With no submitter installed the job runs at once on this thread.
    ReadPNG_Async(data, uint32_t(size), on_decoded, nullptr, 0, (data[0] & 1) != 0);
    return 0;
}
