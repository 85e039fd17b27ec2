// libFuzzer target: PNG header reading, decoding with the global scale, and the async job.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/draw/texture_formats/image_format.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile uint32_t g_sink;

void on_decoded(uint8_t* pixels, int32_t width, int32_t height, void*) {
    g_sink = g_sink + fuzz_touch(pixels, width, height);
    Image_FreePixels(pixels);
}
// Mutated chunks nearly always fail libpng's CRC check before reaching the decoder, so the
// input's chunk CRCs are recomputed first (chunks that run past the end are left alone).
void fix_crcs(std::vector<uint8_t>& png) {
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        uint32_t length = uint32_t(png[pos]) << 24 | uint32_t(png[pos + 1]) << 16 | uint32_t(png[pos + 2]) << 8 | png[pos + 3];
        if (length > png.size() - pos - 12) return;
        uint32_t crc = uint32_t(crc32(0, png.data() + pos + 4, uInt(length + 4)));
        uint8_t* out = png.data() + pos + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        pos += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_quiet_console();
    if (size > 0xFFFFFFFFu) return 0;
    // An exactly sized copy, so that a read past the end is still caught.
    std::vector<uint8_t> copy(data, data + size);
    fix_crcs(copy);
    data = copy.data();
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
