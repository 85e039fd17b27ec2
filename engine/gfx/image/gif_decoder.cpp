// GIF decoding with giflib: the first frame at the logical screen size, with colour bleed.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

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

// The transparent colour index of a frame, or -1.
int transparent_index(const SavedImage& frame) {
    int index = -1;
    for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock& ext = frame.ExtensionBlocks[i];
        if (ext.Function == GRAPHICS_EXT_FUNC_CODE && ext.ByteCount >= 4 && ext.Bytes != nullptr &&
            (ext.Bytes[0] & 1) != 0)
            index = ext.Bytes[3];
    }
    return index;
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

}  // namespace

uint8_t* ReadGIF(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, int32_t scale,
                 bool bleed_edges) {
    if (blob == nullptr) return gif_failed(nullptr);
    BlobCursor cursor{blob, size, 0};
    GifFileType* gif = open_gif(&cursor);
    if (gif == nullptr) return gif_failed(nullptr);
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SavedImages == nullptr)
        return gif_failed(gif);

    const SavedImage& frame = gif->SavedImages[0];
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (w < 0 || h < 0) return gif_failed(gif);
    uint64_t bytes = uint64_t(w) * uint64_t(h) * 4u;
    auto* px = static_cast<uint8_t*>(KNL_ALLOC(bytes == 0 ? 4 : bytes, true));
    if (px == nullptr) return gif_failed(gif);
    *width = w;
    *height = h;

    const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap : frame.ImageDesc.ColorMap;
    if (map != nullptr && map->Colors != nullptr && frame.RasterBits != nullptr) {
        const int transparent = transparent_index(frame);
        const GifImageDesc& d = frame.ImageDesc;
        // The frame is placed at its offset on the screen; pixels it does not cover stay zero.
        for (int32_t fy = 0; fy < d.Height; ++fy) {
            int32_t y = d.Top + fy;
            if (y < 0 || y >= h) continue;
            for (int32_t fx = 0; fx < d.Width; ++fx) {
                int32_t x = d.Left + fx;
                if (x < 0 || x >= w) continue;
                int index = frame.RasterBits[size_t(fy) * size_t(d.Width) + size_t(fx)];
                uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4u;
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                }
                p[3] = index == transparent ? 0 : 255;
            }
        }
        if (bleed_edges) bleed(px, w, h);
    }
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
