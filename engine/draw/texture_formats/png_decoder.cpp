// PNG texture pages: libpng over an in-memory blob, expanded to 8-bit RGBA.
#include "engine/draw/texture_formats/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/draw/texture_formats/image_format.h"
#include "engine/gfx/image/image_jobs.h"

namespace {

constexpr uint32_t k_SignatureBytes = 8;

png_structp png_of(PNGReader* r) { return static_cast<png_structp>(r->png); }

// Fatal libpng errors return to ReadPNG's jump point; nothing is printed by libpng itself.
[[noreturn]] void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Copies from the blob after the signature; a read past the blob is a libpng error, so a
// truncated file fails instead of reading beyond its end.
void read_from_blob(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
    if (uint64_t(reader->cursor) + uint64_t(length) > reader->size) png_error(png, "read past the end of the blob");
    std::memcpy(out, reader->blob + reader->cursor, length);
    reader->cursor += uint32_t(length);
}

void destroy_structs(PNGReader* reader) {
    if (reader->png == nullptr) return;
    png_structp png = png_of(reader);
    png_infop info = static_cast<png_infop>(reader->info);
    png_infop end_info = static_cast<png_infop>(reader->end_info);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, end_info != nullptr ? &end_info : nullptr);
    reader->png = reader->info = reader->end_info = nullptr;
}

bool fail(PNGReader* reader) {
    destroy_structs(reader);
    MemoryManager_Free(reader->rows);
    reader->rows = nullptr;
    reader->error = true;
    if (!reader->quiet) DebugConsole().Output("ReadPNG :: a PNG error occured\n");
    return false;
}

}  // namespace

bool ReadPNG(PNGReader* reader, bool full) {
    if (reader->blob == nullptr || reader->size < k_SignatureBytes ||
        png_sig_cmp(reader->blob, 0, k_SignatureBytes) != 0) {
        if (!reader->quiet) DebugConsole().Output("Not a PNG\n");
        reader->error = true;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, on_png_error, on_png_warning);
    if (png == nullptr) return fail(reader);
    reader->png = png;
    reader->info = png_create_info_struct(png);
    reader->end_info = png_create_info_struct(png);
    if (reader->info == nullptr || reader->end_info == nullptr) return fail(reader);
    png_infop info = static_cast<png_infop>(reader->info);
    if (setjmp(png_jmpbuf(png)) != 0) return fail(reader);

    reader->cursor = k_SignatureBytes;
    png_set_read_fn(png, reader, read_from_blob);
    png_set_sig_bytes(png, int(k_SignatureBytes));
    png_read_info(png, info);

    const int colour = png_get_color_type(png, info);
    const bool has_trns = colour == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB ||
        (colour == PNG_COLOR_TYPE_PALETTE && !has_trns))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Pages are uploaded as 8-bit RGBA, so 16-bit channels are cut to their high bytes.
    png_set_strip_16(png);
    reader->width = int32_t(png_get_image_width(png, info));
    reader->height = int32_t(png_get_image_height(png, info));
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!full) {
        destroy_structs(reader);
        return true;
    }

    const uint64_t row_bytes = png_get_rowbytes(png, info);
    // Every colour type ends as four bytes per pixel; anything else would not fit the buffer.
    if (row_bytes != uint64_t(reader->width) * 4u) png_error(png, "unexpected row size");
    if (reader->pixels == nullptr) {
        reader->pixels = static_cast<uint8_t*>(KNL_ALLOC(row_bytes * uint64_t(reader->height), false));
        if (reader->pixels == nullptr) png_error(png, "out of memory");
        reader->owns_pixels = true;
    }
    reader->rows = static_cast<uint8_t**>(KNL_ALLOC(sizeof(uint8_t*) * uint64_t(reader->height), false));
    if (reader->rows == nullptr) png_error(png, "out of memory");
    for (int32_t y = 0; y < reader->height; ++y) reader->rows[y] = reader->pixels + row_bytes * uint64_t(y);
    png_read_image(png, reader->rows);
    destroy_structs(reader);
    return true;
}

bool ReadPNG_Header(PNGReader* reader) { return ReadPNG(reader, false); }

void PNGReader_Destroy(PNGReader* reader) {
    destroy_structs(reader);
    MemoryManager_Free(reader->rows);
    reader->rows = nullptr;
    if (reader->owns_pixels) MemoryManager_Free(reader->pixels);
    reader->pixels = nullptr;
    reader->owns_pixels = false;
}

namespace {
// The reader PNG_DecodeToRGBA keeps until PNG_ReleaseDecoder (main thread only).
PNGReader* g_kept_reader = nullptr;
}  // namespace

uint8_t* PNG_DecodeToRGBA(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height,
                          bool apply_scale) {
    if (g_kept_reader == nullptr) {
        auto* reader = new PNGReader();
        reader->blob = blob;
        reader->size = size;
        if (!ReadPNG(reader, true)) {
            PNGReader_Destroy(reader);
            delete reader;
            *width = -1;
            *height = -1;
            return nullptr;
        }
        if (apply_scale) Image_ApplyGlobalScale(reader->pixels, &reader->width, &reader->height);
        g_kept_reader = reader;
    }
    *width = g_kept_reader->width;
    *height = g_kept_reader->height;
    return g_kept_reader->pixels;
}

void PNG_ReleaseDecoder() {
    if (g_kept_reader == nullptr) return;
    PNGReader_Destroy(g_kept_reader);
    delete g_kept_reader;
    g_kept_reader = nullptr;
}

namespace {
// A decode into pixels of the caller's own: the header first, to size them.
uint8_t* decode_owned(const uint8_t* blob, uint32_t size, bool apply_scale, bool quiet, int32_t* width,
                      int32_t* height) {
    PNGReader reader;
    reader.blob = blob;
    reader.size = size;
    reader.quiet = quiet;
    if (!ReadPNG_Header(&reader)) return nullptr;
    uint64_t bytes = uint64_t(reader.width) * uint64_t(reader.height) * 4u;
    auto* pixels = static_cast<uint8_t*>(KNL_ALLOC(bytes == 0 ? 4 : bytes, false));
    if (pixels == nullptr) return nullptr;
    PNGReader body;
    body.blob = blob;
    body.size = size;
    body.quiet = quiet;
    body.pixels = pixels;  // supplied: the reader does not own them
    bool ok = ReadPNG(&body, true) && body.width == reader.width && body.height == reader.height;
    PNGReader_Destroy(&body);
    if (!ok) {
        MemoryManager_Free(pixels);
        return nullptr;
    }
    *width = body.width;
    *height = body.height;
    if (apply_scale) Image_ApplyGlobalScale(pixels, width, height);
    return pixels;
}
}  // namespace

uint8_t* PNG_DecodeQuiet(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    return decode_owned(blob, size, false, true, width, height);
}

bool PNG_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    PNGReader reader;
    reader.blob = blob;
    reader.size = size;
    bool ok = ReadPNG_Header(&reader);
    PNGReader_Destroy(&reader);
    *width = ok ? reader.width : -1;
    *height = ok ? reader.height : -1;
    return ok;
}

namespace {
struct PngJob {
    const uint8_t* blob;
    uint32_t size;
    bool apply_scale;
    PngDecodedCallback callback;
    void* user_data;
};

void run_png_job(void* record) {
    auto* job = static_cast<PngJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* pixels = decode_owned(job->blob, job->size, job->apply_scale, false, &w, &h);
    if (pixels == nullptr) w = h = -1;
    job->callback(pixels, w, h, job->user_data);
    delete job;
}
}  // namespace

bool ReadPNG_Async(const uint8_t* blob, uint32_t size, PngDecodedCallback callback, void* user_data,
                   int64_t task_token, bool apply_scale) {
    if (blob == nullptr || size == 0 || callback == nullptr) return false;
    auto* job = new PngJob{blob, size, apply_scale, callback, user_data};
    if (ImageJobs_Submit(run_png_job, job, task_token) == -1) {
        delete job;
        return false;
    }
    return true;
}
