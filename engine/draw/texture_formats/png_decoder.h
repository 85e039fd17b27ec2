// PNG decoding of texture pages through libpng, into 32-bit RGBA pixels.
#pragma once

#include <cstdint>

// One decode's state. Readers are plain values; PNG_DecodeToRGBA keeps one between its call
// and PNG_ReleaseDecoder.
struct PNGReader {
    bool error = false;
    const uint8_t* blob = nullptr;
    uint32_t size = 0;
    uint32_t cursor = 0;
    int32_t width = 0;
    int32_t height = 0;
    void* png = nullptr;       // libpng read structure
    void* info = nullptr;      // libpng info structures
    void* end_info = nullptr;
    uint8_t* pixels = nullptr; // owned unless supplied by the caller
    bool owns_pixels = false;
    uint8_t** rows = nullptr;
    bool quiet = false;        // a failure prints nothing (decodes whose failure is reported later)
};

// Decodes the reader's blob into its pixels (allocated when none are supplied); fills width
// and height. With full false stops after the header. False (and a console line) on failure.
bool ReadPNG(PNGReader* reader, bool full);
bool ReadPNG_Header(PNGReader* reader);
// Frees a reader's libpng structures, rows and owned pixels.
void PNGReader_Destroy(PNGReader* reader);

// Decodes into the kept reader (made on first call) and returns its pixels; a reader already
// kept is returned unchanged, so every caller ends with PNG_ReleaseDecoder. With apply_scale
// the image is halved by the global texture scale. Null and -1 x -1 on failure. Main thread.
uint8_t* PNG_DecodeToRGBA(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height,
                          bool apply_scale);
void PNG_ReleaseDecoder();
// Decodes on any thread into pixels the caller owns (freed with Image_FreePixels), without the
// global scale and without a console line on failure; null on failure.
uint8_t* PNG_DecodeQuiet(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
// Width and height from the header; -1, -1 and false on failure.
bool PNG_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);

// Background decode: the callback gets the pixels (the receiver owns them, freed with
// Image_FreePixels) or null with -1 x -1, on the worker thread.
using PngDecodedCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user_data);
bool ReadPNG_Async(const uint8_t* blob, uint32_t size, PngDecodedCallback callback, void* user_data,
                   int64_t task_token, bool apply_scale);
