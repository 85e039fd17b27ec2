// The engine's QOI-style image format ("fioq") and its bzip2-compressed form ("2zoq").
#pragma once

#include <cstdint>

// Header: u32 magic, u16 width, u16 height, u32 length, then the op stream (little-endian).
constexpr uint32_t k_QOIHeaderSize = 12;

// Decodes a "fioq" or "2zoq" blob into width x height RGBA8 pixels (freed with
// Image_FreePixels). Null, with width and height left alone, for anything that does not decode
// to exactly the announced pixels inside the blob.
uint8_t* ReadQOI(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
// The outer header's width and height (the magic is not checked); false only for a blob too
// short to hold them.
bool QOI_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);

// Background decode; the callback runs on the worker with the pixels or null and -1 x -1.
using QoiDecodedCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user_data,
                                    bool flag);
bool ReadQOI_Async(const uint8_t* blob, uint32_t size, QoiDecodedCallback callback, void* user_data,
                   int64_t task_token, bool flag);
