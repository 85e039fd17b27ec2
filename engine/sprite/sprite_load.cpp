// Sprite frames from image files: the kind by the first bytes (JPEG, GIF, PNG, raw 32-bit),
// decoding, the strip of frames side by side, and vector sprite files.
#include <strings.h>

#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/texture_formats/png_decoder.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/io/file_sandbox.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_load.h"

bool Sprite_LoadSkeletonFile(CSprite* sprite, const char* file);

namespace {

bool starts_with(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> magic)
{
    if (b.size() < magic.size()) return false;
    size_t i = 0;
    for (uint8_t m : magic)
        if (b[i++] != m) return false;
    return true;
}

uint32_t u24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

}  // namespace

SpriteImageKind Sprite_ImageKind(const std::vector<uint8_t>& bytes)
{
    if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return SpriteImageKind::Jpeg;
    if (starts_with(bytes, {'G', 'I', 'F', '8'})) return SpriteImageKind::Gif;
    if (starts_with(bytes, {0x89, 'P', 'N', 'G'})) return SpriteImageKind::Png;
    if (starts_with(bytes, {0x13, 0xAB, 0xA1, 0x5C})) return SpriteImageKind::Raw;
    return SpriteImageKind::Unknown;
}

bool Sprite_IsSkeletonFileName(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 5 && strncasecmp(name + n - 5, ".json", 5) == 0;
}

bool Sprite_IsVectorFileName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot, ".qjs") == 0;
}

bool Sprite_ReadAreaFile(const char* name, std::vector<uint8_t>* bytes)
{
    if (SaveArea_FileExists(name)) return SaveArea_LoadFile(name, bytes);
    if (BundleArea_FileExists(name)) return BundleArea_LoadFile(name, bytes);
    return false;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool remove_background, bool smooth_edges, int32_t count,
                        bool plain_copy)
{
    IBitmap* image = loader ? loader->CreateFrameBitmap(0) : nullptr;
    Clear();
    transparent = remove_background;
    smooth = smooth_edges;
    frameCount = count > 0 ? count : 1;
    if (!image) {
        DebugConsole().Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // Leftover columns on the right of the last frame are dropped.
    width = image->GetWidth() / frameCount;
    height = image->GetHeight();
    auto* whole = new CBitmap32();
    if (plain_copy)
        whole->InitFromTBitmap(image, false, false);
    else
        whole->InitFromTBitmapConverted(image, transparent, smooth);
    delete image;
    bitmaps = new CBitmap32*[size_t(frameCount)];
    for (int32_t i = 0; i < frameCount; ++i) bitmaps[i] = new CBitmap32(*whole, i * width, 0, width, height);
    bitmapCount = frameCount;
    delete whole;
}

bool CSprite::LoadFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t count, bool precise,
                             bool remove_background, bool smooth_edges, int32_t xorigin, int32_t yorigin,
                             bool plain_copy)
{
    BitmapLoader loader(reinterpret_cast<const uint32_t*>(pixels), w, h);
    LoadStrip(&loader, remove_background, smooth_edges, count, plain_copy);
    bboxMode = k_bbox_automatic;
    preload = true;
    collisionKind = precise ? k_collide_precise : k_collide_box;
    xOrigin = xorigin;
    yOrigin = yorigin;
    CreateFrameTextures(false);
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

bool CSprite::LoadFromEncoded(const uint8_t* bytes, uint32_t size, SpriteImageKind kind, int32_t count, bool precise,
                              bool remove_background, bool smooth_edges, int32_t xorigin, int32_t yorigin,
                              bool plain_copy)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    switch (kind) {
    case SpriteImageKind::Jpeg: pixels = ReadJPEG(bytes, size, &w, &h); break;
    case SpriteImageKind::Gif: pixels = ReadGIF(bytes, size, &w, &h, 0, false); break;
    case SpriteImageKind::Png: pixels = PNG_DecodeToRGBA(bytes, size, &w, &h, false); break;
    default: return false;
    }
    bool ok = pixels != nullptr && w > 0 && h > 0;
    if (ok) ok = LoadFromPixels(pixels, w, h, count, precise, remove_background, smooth_edges, xorigin, yorigin, plain_copy);
    switch (kind) {
    case SpriteImageKind::Jpeg: JPEG_FreePixels(pixels); break;
    case SpriteImageKind::Gif: GIF_FreePixels(pixels); break;
    default: PNG_ReleaseDecoder(); break;
    }
    return ok;
}

bool CSprite::LoadFromRaw(const std::vector<uint8_t>& bytes, bool precise, int32_t xorigin, int32_t yorigin)
{
    // The size comes from the header; the pixels are the file itself from its first byte. A
    // file that does not hold width x height pixels is refused instead of read past its end.
    if (bytes.size() < 13) return false;
    const uint32_t w = u24(&bytes[7]), h = u24(&bytes[10]);
    if (w == 0 || h == 0 || uint64_t(w) * h * 4 > bytes.size()) {
        DebugConsole().Output("Raw image is %u x %u pixels but its file holds only %zu bytes\n", w, h, bytes.size());
        return false;
    }
    Clear();
    frameCount = 1;
    width = int32_t(w);
    height = int32_t(h);
    auto* b = new CBitmap32(width, height, 0);
    int32_t size = 0;
    if (uint32_t* px = b->GetBits(&size)) std::memcpy(px, bytes.data(), size_t(size));
    bitmaps = new CBitmap32*[1]{b};
    bitmapCount = 1;
    bboxMode = k_bbox_automatic;
    preload = true;
    collisionKind = precise ? k_collide_precise : k_collide_box;
    xOrigin = xorigin;
    yOrigin = yorigin;
    CreateFrameTextures(true);
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

bool CSprite::LoadFromFile(const char* file, int32_t count, bool precise, bool remove_background, bool smooth_edges,
                           int32_t xorigin, int32_t yorigin, bool plain_copy)
{
    // A skeleton that does not load is tried as an image, which fails.
    if (Sprite_IsSkeletonFileName(file) && Sprite_LoadSkeletonFile(this, file)) return true;
    std::vector<uint8_t> bytes;
    if (!Sprite_ReadAreaFile(file, &bytes)) return false;
    const SpriteImageKind kind = Sprite_ImageKind(bytes);
    if (kind == SpriteImageKind::Raw) return LoadFromRaw(bytes, precise, xorigin, yorigin);
    if (kind == SpriteImageKind::Unknown) return false;
    return LoadFromEncoded(bytes.data(), uint32_t(bytes.size()), kind, count, precise, remove_background, smooth_edges,
                           xorigin, yorigin, plain_copy);
}

bool CSprite::LoadVectorFile(const char* file, int32_t xorigin, int32_t yorigin)
{
    std::vector<uint8_t> bytes;
    if (!Sprite_ReadAreaFile(file, &bytes)) return false;
    Clear();
    if (!LoadVectorData(bytes.data(), uint32_t(bytes.size()), xorigin, yorigin)) return false;
    spriteType = k_sprite_vector;
    return true;
}
