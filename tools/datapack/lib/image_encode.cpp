// Texture-page image encoders: PNG through libpng, the QOI-style op stream and its bzip2 form.
#include "tools/datapack/lib/image_encode.h"

#include <bzlib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <map>

namespace datapack {

namespace {

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void set_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// ---- PNG ----

void append_png(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flush_png(png_structp) {}
[[noreturn]] void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// The rows in the layout libpng is told to write.
struct PngRows {
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    std::vector<uint8_t> data;
    size_t row_bytes = 0;
};

bool lay_out_rows(const uint8_t* rgba, int32_t width, int32_t height, const PngOptions& opt, PngRows* rows) {
    const size_t n = size_t(width) * size_t(height);
    const int bytes = opt.bit_depth == 16 ? 2 : 1;
    int channels = 4;
    switch (opt.colour) {
        case PngColour::RGBA: rows->colour_type = PNG_COLOR_TYPE_RGB_ALPHA; channels = 4; break;
        case PngColour::RGB: rows->colour_type = PNG_COLOR_TYPE_RGB; channels = 3; break;
        case PngColour::Grey: rows->colour_type = PNG_COLOR_TYPE_GRAY; channels = 1; break;
        case PngColour::GreyAlpha: rows->colour_type = PNG_COLOR_TYPE_GRAY_ALPHA; channels = 2; break;
        case PngColour::Palette: rows->colour_type = PNG_COLOR_TYPE_PALETTE; channels = 1; break;
    }
    if (opt.colour == PngColour::Palette) {
        if (opt.bit_depth != 8) return false;
        std::map<uint32_t, uint8_t> slots;
        rows->data.resize(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t key;
            std::memcpy(&key, rgba + i * 4, 4);
            auto it = slots.find(key);
            if (it == slots.end()) {
                if (slots.size() == 256) return false;
                it = slots.emplace(key, uint8_t(slots.size())).first;
                rows->palette.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
                rows->alphas.push_back(rgba[i * 4 + 3]);
            }
            rows->data[i] = it->second;
        }
        // Trailing opaque entries need no transparency value; none at all means no chunk.
        while (!rows->alphas.empty() && rows->alphas.back() == 255) rows->alphas.pop_back();
        rows->row_bytes = size_t(width);
        return true;
    }
    static const int k_Sources[5][4] = {{0, 1, 2, 3}, {0, 1, 2, -1}, {0, -1, -1, -1}, {0, 3, -1, -1}, {}};
    const int* source = k_Sources[int(opt.colour)];
    rows->row_bytes = size_t(width) * size_t(channels) * size_t(bytes);
    rows->data.reserve(rows->row_bytes * size_t(height));
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            uint8_t v = rgba[i * 4 + size_t(source[c])];
            for (int b = 0; b < bytes; ++b) rows->data.push_back(v);
        }
    }
    return true;
}

bool write_png(const PngRows& rows, int32_t width, int32_t height, const PngOptions& opt,
               std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append_png, flush_png);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), rows.colour_type == PNG_COLOR_TYPE_PALETTE ? 8 : opt.bit_depth,
                 rows.colour_type, opt.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, rows.palette.data(), int(rows.palette.size()));
        if (!rows.alphas.empty())
            png_set_tRNS(png, info, rows.alphas.data(), int(rows.alphas.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        pointers[size_t(y)] = const_cast<png_bytep>(rows.data.data() + rows.row_bytes * size_t(y));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- QOI-style op stream ----

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

int hash_of(const Pixel& p) { return (p.r ^ p.g ^ p.b ^ p.a) & 63; }
bool fits(int v, int lo, int hi) { return v >= lo && v <= hi; }
// The wrapped difference as a signed byte.
int delta(uint8_t now, uint8_t before) { return int(int8_t(uint8_t(now - before))); }

void flush_run(std::vector<uint8_t>& out, uint32_t& run) {
    // Runs of 33 and more take the two-byte form (up to 8224 pixels at a time).
    while (run > 0) {
        if (run >= 33) {
            uint32_t n = run > 8224 ? 8224 : run;
            uint32_t v = n - 33;
            out.push_back(uint8_t(0x60 | (v >> 8)));
            out.push_back(uint8_t(v & 0xFF));
            run -= n;
        } else {
            out.push_back(uint8_t(0x40 | (run - 1)));
            run = 0;
        }
    }
}

void encode_ops(const uint8_t* rgba, size_t count, std::vector<uint8_t>& out) {
    // The encoder mirrors the decoder's state exactly: only colour-changing ops (0x80 and up)
    // store into the index, INDEX and RUN ops leave it alone.
    Pixel index[64];
    std::memset(index, 0, sizeof index);
    Pixel prev{0, 0, 0, 255};
    uint32_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        Pixel px{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        if (px == prev) {
            ++run;
            continue;
        }
        flush_run(out, run);
        const int h = hash_of(px);
        if (index[h] == px) {
            out.push_back(uint8_t(h));
            prev = px;
            continue;
        }
        const int dr = delta(px.r, prev.r), dg = delta(px.g, prev.g), db = delta(px.b, prev.b);
        const int da = delta(px.a, prev.a);
        if (da == 0 && fits(dr, -2, 1) && fits(dg, -2, 1) && fits(db, -2, 1)) {
            out.push_back(uint8_t(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
        } else if (da == 0 && fits(dr, -16, 15) && fits(dg, -8, 7) && fits(db, -8, 7)) {
            out.push_back(uint8_t(0xC0 | (dr & 31)));
            out.push_back(uint8_t((dg & 15) << 4 | (db & 15)));
        } else if (fits(dr, -16, 15) && fits(dg, -16, 15) && fits(db, -16, 15) && fits(da, -16, 15)) {
            uint32_t v = 0xE00000u | uint32_t(dr & 31) << 15 | uint32_t(dg & 31) << 10 | uint32_t(db & 31) << 5 |
                         uint32_t(da & 31);
            out.push_back(uint8_t(v >> 16));
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        } else {
            uint8_t op = 0xF0;
            if (px.r != prev.r) op |= 8;
            if (px.g != prev.g) op |= 4;
            if (px.b != prev.b) op |= 2;
            if (px.a != prev.a) op |= 1;
            out.push_back(op);
            if (op & 8) out.push_back(px.r);
            if (op & 4) out.push_back(px.g);
            if (op & 2) out.push_back(px.b);
            if (op & 1) out.push_back(px.a);
        }
        index[h] = px;
        prev = px;
    }
    flush_run(out, run);
}

bool valid_size(int32_t width, int32_t height) {
    return width >= 1 && width <= 65535 && height >= 1 && height <= 65535;
}

}  // namespace

bool encode_png(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out,
                const PngOptions& options) {
    if (rgba == nullptr || width <= 0 || height <= 0) return false;
    if (options.bit_depth != 8 && options.bit_depth != 16) return false;
    PngRows rows;
    if (!lay_out_rows(rgba, width, height, options, &rows)) return false;
    std::vector<uint8_t> encoded;
    if (!write_png(rows, width, height, options, &encoded)) return false;
    out->insert(out->end(), encoded.begin(), encoded.end());
    return true;
}

bool encode_qoi(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    if (rgba == nullptr || !valid_size(width, height)) return false;
    std::vector<uint8_t> blob;
    blob.insert(blob.end(), {'f', 'i', 'o', 'q'});
    put_u16(blob, uint16_t(width));
    put_u16(blob, uint16_t(height));
    put_u32(blob, 0);
    encode_ops(rgba, size_t(width) * size_t(height), blob);
    // The length field holds the size of the op stream.
    set_u32(blob, 8, uint32_t(blob.size() - 12));
    out->insert(out->end(), blob.begin(), blob.end());
    return true;
}

bool encode_qoi_bzip2(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    std::vector<uint8_t> inner;
    if (!encode_qoi(rgba, width, height, &inner)) return false;
    // bzip2's documented worst case: 1% larger plus 600 bytes.
    unsigned int packed_size = unsigned(inner.size() + inner.size() / 100 + 600);
    std::vector<uint8_t> blob(12 + packed_size);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(blob.data() + 12), &packed_size,
                                 reinterpret_cast<char*>(inner.data()), unsigned(inner.size()), 9, 0, 0) != BZ_OK)
        return false;
    blob.resize(12 + packed_size);
    std::memcpy(blob.data(), "2zoq", 4);
    blob[4] = uint8_t(width);
    blob[5] = uint8_t(width >> 8);
    blob[6] = uint8_t(height);
    blob[7] = uint8_t(height >> 8);
    set_u32(blob, 8, uint32_t(inner.size()));
    out->insert(out->end(), blob.begin(), blob.end());
    return true;
}

}  // namespace datapack
