// JPEG decoding with libjpeg from a memory blob into 32-bit RGBA pixels.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "engine/core/memory_manager.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/gfx/image/image_jobs.h"

namespace {

// libjpeg's standard error manager ends the process on a fatal error; a broken file must only
// fail this decode, so fatal errors jump back to the caller instead.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void on_fatal_error(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegErrorManager*>(info->err);
    longjmp(err->jump, 1);
}

// Warnings (a corrupt segment, premature end of data) are not printed: the decode carries on.
void on_message(j_common_ptr) {}

// Reads the header, skipping tables-only streams; false when the header cannot be read.
bool read_header(jpeg_decompress_struct* info) {
    for (;;) {
        int rc = jpeg_read_header(info, TRUE);
        if (rc == JPEG_HEADER_OK) return true;
        if (rc != JPEG_HEADER_TABLES_ONLY) return false;
    }
}

// The decode proper, kept apart from the setjmp frame so that no local changes after it.
uint8_t* decode(jpeg_decompress_struct* info, uint8_t* volatile* blocks, int32_t* width, int32_t* height) {
    if (!read_header(info)) return nullptr;
    if (!jpeg_start_decompress(info)) return nullptr;
    const uint32_t w = info->output_width, h = info->output_height;
    const int comps = info->output_components;
    if (comps != 1 && comps != 3 && comps != 4) return nullptr;
    uint64_t bytes = uint64_t(w) * uint64_t(h) * 4u;
    auto* px = static_cast<uint8_t*>(KNL_ALLOC(bytes == 0 ? 4 : bytes, false));
    if (px == nullptr) return nullptr;
    blocks[0] = px;
    auto* line = static_cast<uint8_t*>(KNL_ALLOC(uint64_t(w) * uint64_t(comps) + 4, false));
    if (line == nullptr) return nullptr;
    blocks[1] = line;
    while (info->output_scanline < h) {
        JSAMPROW rows[1] = {line};
        uint32_t y = info->output_scanline;
        if (jpeg_read_scanlines(info, rows, 1) != 1) return nullptr;
        uint8_t* out = px + uint64_t(y) * w * 4u;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s = line + size_t(x) * size_t(comps);
            if (comps == 1) {
                out[0] = out[1] = out[2] = s[0];
                out[3] = 255;
            } else if (comps == 3) {
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
                out[3] = 255;
            } else {
                std::memcpy(out, s, 4);
            }
            out += 4;
        }
    }
    jpeg_finish_decompress(info);
    *width = int32_t(w);
    *height = int32_t(h);
    return px;
}

}  // namespace

uint8_t* ReadJPEG(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size == 0) return nullptr;
    jpeg_decompress_struct info;
    JpegErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_fatal_error;
    err.base.output_message = on_message;
    // Blocks made before a fatal error are freed after the jump, so they are kept in volatile
    // slots that the jump does not roll back.
    uint8_t* volatile blocks[2] = {nullptr, nullptr};
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&info);
        MemoryManager_Free(blocks[0]);
        MemoryManager_Free(blocks[1]);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    // The memory source never refills: at the end of the blob it reports an end-of-image
    // marker, so a truncated file ends instead of reading past the blob.
    jpeg_mem_src(&info, const_cast<unsigned char*>(blob), size);
    uint8_t* result = decode(&info, blocks, width, height);
    MemoryManager_Free(blocks[1]);
    if (result == nullptr) MemoryManager_Free(blocks[0]);
    jpeg_destroy_decompress(&info);
    return result;
}

bool JPEG_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size == 0) return false;
    jpeg_decompress_struct info;
    JpegErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_fatal_error;
    err.base.output_message = on_message;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(blob), size);
    if (!read_header(&info)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_calc_output_dimensions(&info);
    *width = int32_t(info.output_width);
    *height = int32_t(info.output_height);
    jpeg_destroy_decompress(&info);
    return true;
}

void JPEG_FreePixels(void* pixels) { MemoryManager_Free(pixels); }

namespace {
struct JpegJob {
    const uint8_t* blob;
    uint32_t size;
    bool flag;
    JpegDecodedCallback callback;
    void* user_data;
};

void run_jpeg_job(void* record) {
    auto* job = static_cast<JpegJob*>(record);
    int32_t w = -1, h = -1;
    uint8_t* px = ReadJPEG(job->blob, job->size, &w, &h);
    if (px == nullptr) w = h = -1;
    job->callback(px, w, h, job->user_data, job->flag);
    delete job;
}
}  // namespace

bool ReadJPEG_Async(const uint8_t* blob, uint32_t size, JpegDecodedCallback callback, void* user_data,
                    int64_t task_token, bool flag) {
    if (blob == nullptr || size == 0 || callback == nullptr) return false;
    auto* job = new JpegJob{blob, size, flag, callback, user_data};
    if (ImageJobs_Submit(run_jpeg_job, job, task_token) == -1) {
        delete job;
        return false;
    }
    return true;
}
