// Writes the fuzz targets' seed corpus: small PNG and QOI-style images made by the encoders.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datapack/lib/image_encode.h"

namespace {

std::vector<uint8_t> picture(int w, int h, int variant) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = &px[size_t(i) * 4];
        int x = i % w, y = i / w;
        p[0] = uint8_t(variant == 0 ? x * 9 : (x / 2) * 40);
        p[1] = uint8_t(variant == 0 ? y * 5 : 200);
        p[2] = uint8_t(variant == 0 ? x ^ y : (y / 3) * 60);
        p[3] = uint8_t(variant == 0 ? 255 - x : ((x + y) % 3) * 127);
    }
    return px;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_corpus <png dir> <qoi dir>\n");
        return 2;
    }
    const std::string png_dir = argv[1], qoi_dir = argv[2];
    struct Png { const char* name; datapack::PngOptions opt; int variant; };
    const Png pngs[] = {
        {"rgba", {datapack::PngColour::RGBA, 8, false}, 0},
        {"rgba_interlaced", {datapack::PngColour::RGBA, 8, true}, 0},
        {"rgb16", {datapack::PngColour::RGB, 16, false}, 0},
        {"grey", {datapack::PngColour::Grey, 8, false}, 0},
        {"grey_alpha", {datapack::PngColour::GreyAlpha, 8, false}, 1},
        {"palette", {datapack::PngColour::Palette, 8, false}, 1},
    };
    bool ok = true;
    for (const Png& p : pngs) {
        std::vector<uint8_t> px = picture(13, 7, p.variant), out;
        ok = datapack::encode_png(px.data(), 13, 7, &out, p.opt) && write(png_dir + "/" + p.name + ".png", out) && ok;
    }
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<uint8_t> px = picture(17, 9, variant), plain, packed;
        ok = datapack::encode_qoi(px.data(), 17, 9, &plain) &&
             write(qoi_dir + "/plain" + std::to_string(variant) + ".fioq", plain) && ok;
        ok = datapack::encode_qoi_bzip2(px.data(), 17, 9, &packed) &&
             write(qoi_dir + "/packed" + std::to_string(variant) + ".2zoq", packed) && ok;
    }
    return ok ? 0 : 1;
}
