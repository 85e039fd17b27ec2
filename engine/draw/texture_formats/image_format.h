// Recognition of encoded image blobs by their first bytes, and helpers shared by the decoders.
#pragma once

#include <cstdint>

enum class ImageFormat {
    Unknown,
    PNG,
    JPEG,
    GIF,
    DDS,
    Raw,        // "RAW ": 16-byte header, then RGBA8 or RGBA4 pixels
    QOI,        // "fioq"
    QOIBzip2,   // "2zoq"
    RawPixels,  // 13 AB A1 5C: the caller knows the size
};

// The first four bytes read as a little-endian word.
constexpr uint32_t k_MagicPNG = 0x474E5089u;
constexpr uint32_t k_MagicJPEG24 = 0xFFD8FFu;  // low 24 bits
constexpr uint32_t k_MagicGIF = 0x38464947u;
constexpr uint32_t k_MagicDDS = 0x20534444u;
constexpr uint32_t k_MagicRaw = 0x20574152u;
constexpr uint32_t k_MagicQOI = 0x716F6966u;
constexpr uint32_t k_MagicQOIBzip2 = 0x716F7A32u;
constexpr uint32_t k_MagicRawPixels = 0x5CA1AB13u;

// Unknown for a blob shorter than four bytes (three suffice for JPEG).
ImageFormat Image_DetectFormat(const uint8_t* blob, uint32_t size);

// "RAW " header: width, height and whether the pixels are 16-bit RGBA4 (format word 1).
// False when the blob is shorter than its header and pixels.
bool RawImage_GetInfo(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height, bool* rgba4);

// Frees pixels given by the decoders of this folder.
void Image_FreePixels(void* pixels);

// Each destination pixel is the truncated per-channel mean of the 2 x 2 source block at
// (2x, 2y). Works in place (destination == source).
void Image_HalveRGBA(int32_t new_width, int32_t new_height, uint8_t* destination, int32_t source_width,
                     int32_t source_height, const uint8_t* source);

// The global texture scale (1 at start; texture_global_scale sets it). Decoders told to apply
// it halve an image once per power of two of the scale while both sides allow.
void Texture_SetGlobalScale(int32_t scale);
int32_t Texture_GetGlobalScale();
// Halves the image in place by the global scale; updates width and height.
void Image_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height);
