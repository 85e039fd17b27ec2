// The built-in image table: the images are drawn by code once, then kept as constant data.
#include "engine/gfx/image/embedded_images.h"

#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/gfx/image/embedded_shapes.h"

namespace {

void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}
uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A "RAW " blob: magic, width, height, format 0 (RGBA8), then the pixels.
std::vector<uint8_t> raw_image(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out(16 + rgba.size());
    std::memcpy(out.data(), "RAW ", 4);
    put_u32(out, 4, uint32_t(width));
    put_u32(out, 8, uint32_t(height));
    put_u32(out, 12, 0);
    std::memcpy(out.data() + 16, rgba.data(), rgba.size());
    return out;
}

void append_png(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flush_png(png_structp) {}

// Encodes RGBA8 rows as a PNG; empty on a libpng error.
std::vector<uint8_t> png_image(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return out;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, append_png, flush_png);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4u));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> build_table() {
    std::vector<std::vector<uint8_t>> images;
    images.reserve(k_EmbeddedImageCount);
    // Image 0 is not used; it is kept as a blank shape so that the table's layout stays fixed.
    images.push_back(raw_image(k_ShapeSize, k_ShapeSize, std::vector<uint8_t>(size_t(k_ShapeSize) * k_ShapeSize * 4u, 0)));
    for (int shape = 0; shape < k_ParticleShapeCount; ++shape)
        images.push_back(raw_image(k_ShapeSize, k_ShapeSize, ParticleShape_Draw(shape)));
    images.push_back(raw_image(k_DebugFontSheetWidth, k_DebugFontSheetHeight, DebugFont_DrawSheet()));
    images.push_back(png_image(k_ShapeSize, k_ShapeSize, ParticleGlow_Draw()));

    const size_t header = 4 + 8 * images.size();
    size_t total = header;
    for (const auto& image : images) total += image.size();
    std::vector<uint8_t> table(total);
    put_u32(table, 0, uint32_t(images.size()));
    size_t offset = header;
    for (size_t i = 0; i < images.size(); ++i) {
        put_u32(table, 4 + 8 * i, uint32_t(images[i].size()));
        put_u32(table, 8 + 8 * i, uint32_t(offset));
        std::memcpy(table.data() + offset, images[i].data(), images[i].size());
        offset += images[i].size();
    }
    return table;
}

// The recorded table, in one word so that a reader never sees it half changed: a table, null
// (none), or the mark below for the built-in table that is recorded but maybe not made yet.
// A second start in the same process records the built-in table again while the first
// start's images may still be read (or still be drawn on their thread): with one word there
// is no moment at which the table is gone.
const uint8_t k_builtin_mark = 0;
const uint8_t* const k_builtin_pending = &k_builtin_mark;
std::atomic<const uint8_t*> g_table{nullptr};

// Drawing the built-in images takes a good part of a first start, so they are drawn on a
// thread of their own, started by the first request for the table. Start-up asks for it
// before it reads the data file and opens the window, and reads its first image after that,
// so the drawing overlaps the wait instead of adding to it. Made once per process, never
// freed (never destroyed either, so that a thread still drawing at exit finds it there).
struct BuiltinBuild {
    std::once_flag started, finished;
    std::thread thread;
    std::vector<uint8_t> table;
    // The table once its thread has been joined (null before): a start can tell the made
    // table from another without waiting for the drawing.
    std::atomic<const uint8_t*> made{nullptr};
};
BuiltinBuild& builtin() {
    static BuiltinBuild& build = *new BuiltinBuild();
    return build;
}

void finish_builtin() {
    BuiltinBuild& b = builtin();
    std::call_once(b.finished, [&b] {
        if (b.thread.joinable()) b.thread.join();
        b.made.store(b.table.data());
    });
}

const uint8_t* builtin_if_made() { return builtin().made.load(); }

void start_builtin() {
    BuiltinBuild& b = builtin();
    std::call_once(b.started, [&b] {
        b.thread = std::thread([&b] { b.table = build_table(); });
        // A process that ends before anything read the table waits for the drawing first.
        std::atexit(finish_builtin);
    });
}

// The recorded table, once the pending built-in one is made: the first reader waits for the
// drawing and puts the table in the mark's place (unless another table was recorded meanwhile).
const uint8_t* table_for_read() {
    for (;;) {
        const uint8_t* table = g_table.load();
        if (table != k_builtin_pending) return table;
        const uint8_t* made = EmbeddedImage_BuiltinTable();
        if (g_table.compare_exchange_strong(table, made)) return made;
    }
}

// The bytes from the table's start to its last image's end: the count, the size/offset pairs
// and every image, so that any image start (the last one included) is known as built in.
uint64_t span_of(const uint8_t* table) {
    const uint32_t count = get_u32(table);
    uint64_t span = 4 + 8 * uint64_t(count);
    for (uint32_t i = 0; i < count; ++i) span += get_u32(table + 4 + 8 * i);
    return span;
}

}  // namespace

const uint8_t* EmbeddedImage_BuiltinTable() {
    start_builtin();
    finish_builtin();
    return builtin().table.data();
}

void EmbeddedImage_UseBuiltinTable() {
    start_builtin();
    // A start that finds the built-in table recorded (made or not) leaves it as it is.
    const uint8_t* recorded = g_table.load();
    if (recorded == k_builtin_pending || (recorded != nullptr && recorded == builtin_if_made())) return;
    g_table.store(k_builtin_pending);
}

void EmbeddedImage_StartBuiltin() { start_builtin(); }

void EmbeddedImage_SetTable(const uint8_t* table) { g_table.store(table); }

bool EmbeddedImage_Get(uint32_t n, const uint8_t** blob, uint32_t* size) {
    const uint8_t* table = table_for_read();
    if (table == nullptr || n >= get_u32(table)) return false;
    *size = get_u32(table + 4 + 8 * n);
    *blob = table + get_u32(table + 8 + 8 * n);
    return true;
}

bool EmbeddedImage_IsBuiltin(const void* pointer) {
    const uint8_t* table = table_for_read();
    if (table == nullptr || pointer == nullptr) return false;
    auto p = reinterpret_cast<uintptr_t>(pointer);
    auto start = reinterpret_cast<uintptr_t>(table);
    return p >= start && p - start < span_of(table);
}
