// Decoders of DDS, GIF and JPEG blobs into 32-bit RGBA pixels, with their header readers.
// Decoded pixels are width x height words, bytes red, green, blue, alpha, rows from the top,
// owned by the caller and freed with the matching *_FreePixels.
#pragma once

#include <cstdint>

// DDS: texture format kinds given by DDS_GetInfo.
constexpr int32_t k_DDSFormatBC3 = 5;
constexpr int32_t k_DDSFormatBC7 = 16;

// Header check: 124-byte header, four-character-code pixel format, "DXT5" (BC3) or "DX10"
// with BC7. False for anything else or for a blob shorter than its headers.
bool DDS_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, int32_t* format);
// The block-compressed data (width x height bytes, the size already in *width/*height) copied
// from behind the headers; null when the blob does not hold that much data.
uint8_t* DDS_ReadPixels(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
void DDS_FreePixels(void* pixels);

// GIF: the first frame at the logical screen size; with bleed, transparent pixels take the
// mean colour of their opaque neighbours. Null (and a console line) on a broken file.
uint8_t* ReadGIF(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, int32_t scale,
                 bool bleed);
bool GIF_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
void GIF_FreePixels(void* pixels);

// JPEG: grey, RGB or four-component images; null on a broken file.
uint8_t* ReadJPEG(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
bool JPEG_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
void JPEG_FreePixels(void* pixels);

// Background decodes. The callback runs on the worker with the pixels (the receiver owns
// them) or null with width and height -1. False when an argument is missing or the job could
// not be queued; the blob must stay alive until the callback has run.
using GifDecodedCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user_data);
using JpegDecodedCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user_data,
                                     bool flag);
bool ReadGIF_Async(const uint8_t* blob, uint32_t size, GifDecodedCallback callback, void* user_data,
                   int64_t task_token, bool flag);
bool ReadJPEG_Async(const uint8_t* blob, uint32_t size, JpegDecodedCallback callback, void* user_data,
                    int64_t task_token, bool flag);
