// GIF decoding with giflib: the first frame at the logical screen size, with colour bleed.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/gfx/image/image_jobs.h"

namespace {

struct BlobCursor {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
};

// giflib pulls bytes through this; a request that would pass the end copies nothing.
int read_from_blob(GifFileType* gif, GifByteType* out, int count) {
    auto* cursor = static_cast<BlobCursor*>(gif->UserData);
    if (count < 0 || uint64_t(cursor->pos) + uint64_t(count) > cursor->size) return 0;
    std::memcpy(out, cursor->data + cursor->pos, size_t(count));
    cursor->pos += uint32_t(count);
    return count;
}

GifFileType* open_gif(BlobCursor* cursor) {
    int error = 0;
    return DGifOpen(cursor, read_from_blob, &error);
}

void close_gif(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

// Transparent pixels take the mean colour of the opaque pixels around them, so that filtered
// sampling at the edge does not pull in the transparent colour.
void bleed(uint8_t* px, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = px + (size_t(y) * size_t(width) + size_t(x)) * 4u;
            if (p[3] != 0) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const uint8_t* q = px + (size_t(ny) * size_t(width) + size_t(nx)) * 4u;
                    if (q[3] == 0) continue;
                    r += q[0];
                    g += q[1];
                    b += q[2];
                    ++n;
                }
            }
            if (n == 0) continue;
            p[0] = uint8_t(r / n);
            p[1] = uint8_t(g / n);
            p[2] = uint8_t(b / n);
        }
    }
}

uint8_t* gif_failed(GifFileType* gif) {
    if (gif != nullptr) close_gif(gif);
    DebugConsole().Output("ReadGIF :: a GIF error occured\n");
    return nullptr;
}

// The most pixels a logical screen or a frame may hold (256 MiB as RGBA). A descriptor is a few
// bytes that can claim 65535 x 65535 pixels, so sizes are checked before anything is allocated
// or decoded, and the frame is decoded one line at a time straight onto the screen.
constexpr uint64_t k_GifMaxPixels = uint64_t(1) << 26;

bool too_many_pixels(const char* what, int32_t w, int32_t h) {
    if (w < 0 || h < 0) {
        DebugConsole().Output("ReadGIF :: the %s has a negative size (%d x %d)\n", what, int(w), int(h));
        return true;
    }
    if (uint64_t(w) * uint64_t(h) <= k_GifMaxPixels) return false;
    DebugConsole().Output("ReadGIF :: the %s of %d x %d pixels is larger than the limit of %llu pixels\n", what,
                          int(w), int(h), static_cast<unsigned long long>(k_GifMaxPixels));
    return true;
}

// What the first frame needs from the records before its pixels: the last graphic-control
// extension's transparent index, and its own colour map.
struct FirstFrame {
    int transparent = -1;
    int colour_count = 0;
    GifColorType colours[256] = {};
};

// Reads one extension record. Graphic-control extensions before the first frame are its own: the
// last one whose first byte has bit 0 set names the transparent index.
bool read_extension(GifFileType* gif, bool before_first_frame, FirstFrame* first) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    if (before_first_frame && code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 &&
        (block[1] & 1) != 0)
        first->transparent = block[4];
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    return true;
}

// Passes over a later frame's compressed data without decoding it.
bool skip_frame(GifFileType* gif) {
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &code_size, &block) != GIF_OK) return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    return true;
}

// Decodes the first frame line by line (interlaced frames in their four passes) and writes each
// line's colours at the frame's offset on the screen; pixels the frame does not cover stay zero.
bool decode_first_frame(GifFileType* gif, const FirstFrame& first, const ColorMapObject* global, uint8_t* px,
                        int32_t w, int32_t h) {
    const GifImageDesc d = gif->Image;
    const GifColorType* colours = nullptr;
    int colour_count = 0;
    if (global != nullptr && global->Colors != nullptr) {
        colours = global->Colors;
        colour_count = global->ColorCount;
    } else if (first.colour_count > 0) {
        colours = first.colours;
        colour_count = first.colour_count;
    }
    std::vector<GifPixelType> line(size_t(std::max(d.Width, 1)));
    auto put_line = [&](int32_t fy) {
        const int32_t y = d.Top + fy;
        if (colours == nullptr || y < 0 || y >= h) return;
        for (int32_t fx = 0; fx < d.Width; ++fx) {
            const int32_t x = d.Left + fx;
            if (x < 0 || x >= w) continue;
            const int index = line[size_t(fx)];
            uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4u;
            if (index < colour_count) {
                p[0] = colours[index].Red;
                p[1] = colours[index].Green;
                p[2] = colours[index].Blue;
            }
            p[3] = index == first.transparent ? 0 : 255;
        }
    };
    static constexpr int32_t k_PassStart[4] = {0, 4, 2, 1};
    static constexpr int32_t k_PassStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int32_t start = d.Interlace ? k_PassStart[pass] : 0;
        const int32_t step = d.Interlace ? k_PassStep[pass] : 1;
        for (int32_t fy = start; fy < d.Height; fy += step) {
            if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
            put_line(fy);
        }
    }
    return true;
}

}  // namespace

uint8_t* ReadGIF(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, int32_t scale,
                 bool bleed_edges) {
    (void)scale;
    if (blob == nullptr) return gif_failed(nullptr);
    BlobCursor cursor{blob, size, 0};
    GifFileType* gif = open_gif(&cursor);
    if (gif == nullptr) return gif_failed(nullptr);
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (too_many_pixels("logical screen", w, h)) return gif_failed(gif);

    // The whole file is read record by record, so that a damaged record anywhere fails the
    // decode; only the first frame is decoded, later ones are passed over.
    FirstFrame first;
    uint8_t* px = nullptr;
    auto fail = [&]() {
        if (px != nullptr) MemoryManager_Free(px);
        return gif_failed(gif);
    };
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return fail();
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!read_extension(gif, px == nullptr, &first)) return fail();
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return fail();
        if (DGifGetImageDesc(gif) != GIF_OK) return fail();
        if (too_many_pixels("frame", gif->Image.Width, gif->Image.Height)) return fail();
        if (px != nullptr) {
            if (!skip_frame(gif)) return fail();
            continue;
        }
        if (const ColorMapObject* own = gif->Image.ColorMap; own != nullptr && own->Colors != nullptr) {
            first.colour_count = std::clamp(own->ColorCount, 0, 256);
            std::copy_n(own->Colors, first.colour_count, first.colours);
        }
        const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4u;
        px = static_cast<uint8_t*>(KNL_ALLOC(bytes == 0 ? 4 : bytes, true));
        if (px == nullptr) return fail();
        if (!decode_first_frame(gif, first, gif->SColorMap, px, w, h)) return fail();
    }
    if (px == nullptr) return fail();  // no frame at all

    *width = w;
    *height = h;
    if (bleed_edges && (gif->SColorMap != nullptr || first.colour_count > 0)) bleed(px, w, h);
    close_gif(gif);
    return px;
}

bool GIF_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr) return false;
    BlobCursor cursor{blob, size, 0};
    GifFileType* gif = open_gif(&cursor);
    if (gif == nullptr) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    close_gif(gif);
    return true;
}

void GIF_FreePixels(void* pixels) { MemoryManager_Free(pixels); }

namespace {
struct GifJob {
    const uint8_t* blob;
    uint32_t size;
    bool flag;
    GifDecodedCallback callback;
    void* user_data;
};

void run_gif_job(void* record) {
    auto* job = static_cast<GifJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* px = ReadGIF(job->blob, job->size, &w, &h, 0, true);
    if (px == nullptr) w = h = -1;
    job->callback(px, w, h, job->user_data);
    delete job;
}
}  // namespace

bool ReadGIF_Async(const uint8_t* blob, uint32_t size, GifDecodedCallback callback, void* user_data,
                   int64_t task_token, bool flag) {
    if (blob == nullptr || size == 0 || callback == nullptr) return false;
    auto* job = new GifJob{blob, size, flag, callback, user_data};
    if (ImageJobs_Submit(run_gif_job, job, task_token) == -1) {
        delete job;
        return false;
    }
    return true;
}
