// The PNG writer of surface and screen saves: 8-bit RGBA rows through libpng into memory,
// then one crash-consistent write of the collected bytes to a file in the save area.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/surface.h"

namespace {

struct PngSink {
    std::vector<uint8_t> bytes;
};

void write_block(png_structp png, png_bytep data, png_size_t size)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + size);
}

void flush_nothing(png_structp) {}

// libpng reports its errors by a long jump; the message is printed by the stage that catches it.
void on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The stages run in a function of their own so nothing with a destructor lives across the
// long jumps.
bool encode(png_structp png, png_infop info, PngSink* sink, png_bytep* rows, int32_t width, int32_t height)
{
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, sink, write_block, flush_nothing);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during writing header\n");
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during writing bytes");
        return false;
    }
    png_write_image(png, rows);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0 || name == nullptr) return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!png) {
        DebugConsole().Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        DebugConsole().Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        rows[size_t(i)] = const_cast<png_bytep>(pixels + size_t(i) * size_t(width) * 4);
    PngSink sink;
    const bool ok = encode(png, info, &sink, rows.data(), width, height);
    png_destroy_write_struct(&png, &info);
    // Only a whole image replaces the file, and in one step: a failed stage or a process killed
    // mid-write leaves the file that was there.
    if (!ok) return false;
    if (!Surface_Hooks().write_save_file(name, sink.bytes.data(), sink.bytes.size())) {
        DebugConsole().Output("[write_png_file] cannot write \"%s\"\n", name);
        return false;
    }
    return true;
}
