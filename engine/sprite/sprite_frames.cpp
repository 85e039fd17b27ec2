// Run-time sprite frames: a CPU bitmap, a texture page and an owned TPE per frame, built from
// bitmaps and read back from texture pages; copying sprites and frames made from bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/gfx/texture.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"

namespace {

// The whole rectangle of a page's texture, rows from the top, RGBA bytes; empty on failure.
std::vector<uint8_t> read_page(int32_t page_id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format)
{
    TexturePage* p = TexturePage_Get(page_id, false, false, true, true);
    if (!p || !p->texture || !gfx::Graphics_Device()) return {};
    if (format) *format = p->texture->format;
    GRTexture_EnsureDeviceTexture(p->texture, true, -1, nullptr, 0, 0);
    if (!p->texture->device || !p->texture->device->texture) return {};
    return gfx::Graphics_ReadTexturePixels(p->texture->device->texture, x, y, w, h);
}

CBitmap32* bitmap_from_pixels(int32_t w, int32_t h, const uint32_t* pixels)
{
    auto* b = new CBitmap32(w, h, 0);
    int32_t size = 0;
    uint32_t* bits = b->GetBits(&size);
    if (!bits || size < w * h * 4) {
        delete b;
        return nullptr;
    }
    std::memcpy(bits, pixels, size_t(w) * size_t(h) * 4);
    return b;
}

// A CPU frame from a decoded bitmap, by the plain (32-bit) or the converting copy.
CBitmap32* bitmap_from_decoded(IBitmap* bitmap, bool remove_background, bool smooth, bool plain)
{
    auto* b = new CBitmap32();
    if (plain)
        b->InitFromTBitmap(bitmap, remove_background, smooth);
    else
        b->InitFromTBitmapConverted(bitmap, remove_background, smooth);
    return b;
}

}  // namespace

void CSprite::FreeTextures()
{
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textures[i] == -1) continue;
        TexturePage_Free(textures[i]);
        textures[i] = -1;
    }
}

void CSprite::CreateFrameTextures(bool from_raw)
{
    FreeTextures();
    if (FramesFromGameData()) return;
    delete[] textures;
    textures = frameCount > 0 ? new int32_t[size_t(frameCount)] : nullptr;
    textureCount = frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        textures[i] = -1;
        const CBitmap32* b = i < bitmapCount ? bitmaps[i] : nullptr;
        int32_t size = 0;
        const uint32_t* px = b ? b->GetBits(&size) : nullptr;
        if (!px) continue;
        const int32_t w = b->GetWidth(), h = b->GetHeight();
        textures[i] = from_raw ? TexturePage_CreateFromData(w, h, reinterpret_cast<const uint8_t*>(px),
                                                             uint32_t(w * h * 4), k_surface_rgba8unorm)
                               : TexturePage_CreateFromBitmap(w, h, reinterpret_cast<const uint8_t*>(px));
        if (preload && textures[i] >= 0) TexturePage_Preload(textures[i]);
    }
}

void CSprite::BuildFrameTPEs()
{
    if (FramesFromGameData()) return;
    if (frameTPEs) {
        for (int32_t i = 0; i < ownedTPECount; ++i) {
            if (!frameTPEs[i]) continue;
            TextureEntry_Unregister(frameTPEs[i]);
            delete frameTPEs[i];
        }
        delete[] frameTPEs;
    }
    frameTPEs = bitmapCount > 0 ? new TPE*[size_t(bitmapCount)] : nullptr;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        const int16_t w = int16_t(bitmaps[i] ? bitmaps[i]->GetWidth() : width);
        const int16_t h = int16_t(bitmaps[i] ? bitmaps[i]->GetHeight() : height);
        const int16_t page = int16_t(textures && i < textureCount ? textures[i] : -1);
        frameTPEs[i] = new TPE{0, 0, w, h, 0, 0, w, h, w, h, page};
        TextureEntry_Register(frameTPEs[i]);
    }
    ownsTPEs = true;
    m_tpe_array_owned = frameTPEs != nullptr;
    ownedTPECount = bitmapCount;
}

CBitmap32* CSprite::GenerateBitmapDataForFrame(int32_t frame)
{
    if (spriteType != k_sprite_bitmap || frame < 0 || frame >= frameCount) return nullptr;
    const TPE* e = frameTPEs ? frameTPEs[frame] : nullptr;
    TPE run_time{};
    if (!e) {
        // Frames held only as run-time pages cover their whole page.
        if (!textures || frame >= textureCount || textures[frame] < 0) return nullptr;
        run_time = TPE{0, 0, int16_t(width), int16_t(height), 0, 0, int16_t(width), int16_t(height), int16_t(width),
                       int16_t(height), int16_t(textures[frame])};
        e = &run_time;
    }
    TexturePage* p = TexturePage_Get(e->page, false, false, true, true);
    if (!p || !p->texture) return nullptr;
    if (p->texture->format != k_surface_rgba8unorm) {
        RaiseError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                   Surface_FormatName(p->texture->format), Surface_FormatName(k_surface_rgba8unorm));
        return nullptr;
    }
    const int32_t pw = e->width, ph = e->height, tw = e->targetWidth, th = e->targetHeight;
    if (pw <= 0 || ph <= 0 || tw <= 0 || th <= 0) return nullptr;
    int32_t format = 0;
    const std::vector<uint8_t> block = read_page(e->page, e->x, e->y, pw, ph, &format);
    if (block.size() < size_t(pw) * size_t(ph) * 4) return nullptr;

    const float sx = float(tw) / float(pw), sy = float(th) / float(ph);
    const int32_t W = std::max(tw, int32_t(float(e->boundingWidth) * sx));
    const int32_t H = std::max(th, int32_t(float(e->boundingHeight) * sy));
    std::vector<uint32_t> out(size_t(W) * size_t(H), 0);
    int32_t dx = int32_t(float(e->xoffset) * sx), dy = int32_t(float(e->yoffset) * sy);
    if (dx + tw > W) dx = W - tw;
    if (dy + th > H) dy = H - th;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(block.data());
    if (pw == tw && ph == th) {
        for (int32_t j = 0; j < th; ++j)
            std::memcpy(&out[size_t(dy + j) * size_t(W) + size_t(dx)], src + size_t(j) * size_t(pw), size_t(tw) * 4);
    } else {
        const float step_y = sy > 0.0f ? 1.0f / sy : 1.0f, step_x = sx > 0.0f ? 1.0f / sx : 1.0f;
        float fy = float(e->yoffset) * sy - std::floor(float(e->yoffset) * sy);
        for (int32_t j = 0; j < th; ++j, fy += step_y) {
            const int32_t row = std::min(int32_t(fy), ph - 1);
            float fx = float(e->xoffset) * sx - std::floor(float(e->xoffset) * sx);
            for (int32_t i = 0; i < tw; ++i, fx += step_x) {
                const int32_t col = std::min(int32_t(fx), pw - 1);
                out[size_t(dy + j) * size_t(W) + size_t(dx + i)] = src[size_t(row) * size_t(pw) + size_t(col)];
            }
        }
    }
    return bitmap_from_pixels(W, H, out.data());
}

bool CSprite::GenerateAllBitmaps()
{
    if (spriteType != k_sprite_bitmap) return false;
    free_bitmaps();
    if (frameCount <= 0) return true;
    bitmaps = new CBitmap32*[size_t(frameCount)]();
    for (int32_t i = 0; i < frameCount; ++i) {
        CBitmap32* b = GenerateBitmapDataForFrame(i);
        if (!b) return false;
        bitmaps[i] = b;
        bitmapCount = i + 1;
    }
    return true;
}

TBitmap* CSprite::GetFrameBitmapCopy(int32_t frame) const
{
    if (spriteType != k_sprite_bitmap || frame < 0 || frame >= frameCount || frame >= bitmapCount || !bitmaps[frame])
        return nullptr;
    return bitmaps[frame]->ToTBitmap();
}

float* CSprite::GetFrameRect(int32_t frame) const
{
    float* box = new float[4]{0.0f, 0.0f, 0.0f, 0.0f};
    if (frame < 0 || frame >= frameCount) return box;
    // Vector frames keep their bounds in the vector area, not part of this build.
    if (spriteType == k_sprite_vector) return box;
    if (!frameTPEs) {
        if (frame < bitmapCount && bitmaps[frame]) {
            const BitmapBounds b = bitmaps[frame]->GetOpaqueBounds();
            box[0] = b.left, box[1] = b.top, box[2] = b.right, box[3] = b.bottom;
        }
        return box;
    }
    if (const TPE* e = frameTPEs[frame]) {
        box[0] = float(e->xoffset);
        box[1] = float(e->yoffset);
        box[2] = float(e->xoffset + e->width);
        box[3] = float(e->yoffset + e->height);
    }
    return box;
}

void CSprite::Assign(CSprite* source)
{
    if (!source || source == this || source->spriteType != k_sprite_bitmap) return;
    Clear();
    width = source->width;
    height = source->height;
    bboxLeft = source->bboxLeft, bboxTop = source->bboxTop;
    bboxRight = source->bboxRight, bboxBottom = source->bboxBottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bboxMode = source->bboxMode;
    collisionKind = source->collisionKind;
    xOrigin = source->xOrigin;
    yOrigin = source->yOrigin;
    frameCount = source->frameCount;
    cullRadius = source->cullRadius;
    if (source->FramesFromGameData()) {
        // The frames stay on the game data's pages; the entry array is shared.
        frameTPEs = source->frameTPEs;
        m_tpe_array_owned = false;
        for (int32_t i = 0; i < source->bitmapCount; ++i) {
            if (i == 0) bitmaps = new CBitmap32*[size_t(source->bitmapCount)]();
            bitmaps[i] = source->bitmaps[i] ? new CBitmap32(*source->bitmaps[i]) : nullptr;
            bitmapCount = i + 1;
        }
        // Game-data masks stay with the game data; the copy reads them through the same entries.
        dataMasks = source->dataMasks;
        dataMaskCount = source->dataMaskCount;
        separateMasks = source->separateMasks;
    } else if (source->ownsTPEs && source->bitmapCount == 0) {
        append_page_copies(*source, 1.0f, 1.0f, "CSprite::Assign()");
    } else {
        if (source->bitmapCount > 0) bitmaps = new CBitmap32*[size_t(source->bitmapCount)]();
        for (int32_t i = 0; i < source->bitmapCount; ++i) {
            bitmaps[i] = source->bitmaps[i] ? new CBitmap32(*source->bitmaps[i]) : nullptr;
            bitmapCount = i + 1;
        }
        CreateFrameTextures(false);
        if (!source->frameTPEs || source->ownsTPEs) BuildFrameTPEs();
    }
    BuildPreciseMasks();
    // The copy gets settings of its own, equal to the source's.
    if (source->nineSlice) SetNineSliceData(NineSlice_Copy(source->nineSlice));
}

void CSprite::append_page_copies(const CSprite& source, float ax, float ay, const char* who)
{
    const int32_t first_page = textureCount;
    auto* pages = new int32_t[size_t(textureCount + source.textureCount)];
    for (int32_t i = 0; i < textureCount; ++i) pages[i] = textures[i];
    for (int32_t i = 0; i < source.textureCount; ++i) {
        int32_t& copy = pages[first_page + i];
        copy = -1;
        TexturePage* p = source.textures[i] >= 0 ? TexturePage_Lookup(source.textures[i]) : nullptr;
        int32_t format = k_surface_rgba8unorm;
        const std::vector<uint8_t> px =
            p ? read_page(source.textures[i], 0, 0, p->width, p->height, &format) : std::vector<uint8_t>{};
        if (!px.empty()) copy = TexturePage_CreateFromData(p->width, p->height, px.data(), uint32_t(px.size()), format);
    }
    delete[] textures;
    textures = pages;
    textureCount += source.textureCount;

    const int32_t first_entry = ownedTPECount;
    auto** entries = new TPE*[size_t(ownedTPECount + source.ownedTPECount)]();
    for (int32_t i = 0; i < ownedTPECount && frameTPEs; ++i) entries[i] = frameTPEs[i];
    if (m_tpe_array_owned) delete[] frameTPEs;
    frameTPEs = entries;
    for (int32_t i = 0; i < source.ownedTPECount; ++i) {
        const TPE* e = source.frameTPEs[i];
        TPE* copy = new TPE(e ? *e : TPE{});
        copy->xoffset = int16_t(float(copy->xoffset) * ax);
        copy->targetWidth = int16_t(float(copy->targetWidth) * ax);
        copy->yoffset = int16_t(float(copy->yoffset) * ay);
        copy->targetHeight = int16_t(float(copy->targetHeight) * ay);
        int32_t at = -1;
        for (int32_t k = 0; e && k < source.textureCount; ++k)
            if (source.textures[k] == e->page) at = k;
        if (at < 0) {
            DebugConsole().Output("%s Error duplicating TPE data for sprite %d\n", who, source.index);
            copy->page = -1;
        } else {
            copy->page = int16_t(textures[first_page + at]);
        }
        TextureEntry_Register(copy);
        frameTPEs[first_entry + i] = copy;
    }
    ownedTPECount += source.ownedTPECount;
    ownsTPEs = true;
    m_tpe_array_owned = frameTPEs != nullptr;
}

void CSprite::drop_shared_entries()
{
    if (!FramesFromGameData()) return;
    frameTPEs = nullptr;
    m_tpe_array_owned = false;
}

void CSprite::AddFromSprite(CSprite* source)
{
    if (!source) return;
    // Frames that still sit on the game data's entries without CPU copies cannot grow either.
    if (fromGameData || (FramesFromGameData() && bitmapCount == 0)) {
        RaiseError("sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
        return;
    }
    // The source's frames would be read while this sprite's frame arrays are replaced.
    if (source == this) {
        RaiseError("sprite_merge() cannot merge a sprite into itself");
        return;
    }
    if (frameCount == 0) {
        width = source->width;
        height = source->height;
    }
    if (bitmapCount > 0) {
        drop_shared_entries();
        const int32_t n = bitmapCount + source->frameCount;
        auto** grown = new CBitmap32*[size_t(n)]();
        for (int32_t i = 0; i < bitmapCount; ++i) grown[i] = bitmaps[i];
        for (int32_t j = 0; j < source->frameCount; ++j) {
            CBitmap32* b = j < source->bitmapCount && source->bitmaps[j] ? new CBitmap32(*source->bitmaps[j])
                                                                          : source->GenerateBitmapDataForFrame(j);
            // A frame that cannot be read back becomes an empty frame of this sprite's size, so
            // the textures, entries and masks built next never meet a missing bitmap.
            if (!b) b = new CBitmap32(width, height, 0);
            if (b->GetWidth() != width || b->GetHeight() != height) b->Resize(width, height);
            grown[bitmapCount + j] = b;
        }
        delete[] bitmaps;
        bitmaps = grown;
        bitmapCount = n;
        frameCount += source->frameCount;
        CreateFrameTextures(false);
        BuildFrameTPEs();
        ComputeBoundingBox();
    } else {
        const float ax = source->width != 0 ? float(width) / float(source->width) : 1.0f;
        const float ay = source->height != 0 ? float(height) / float(source->height) : 1.0f;
        append_page_copies(*source, ax, ay, "CSprite::AddFromSprite()");
        frameCount += source->frameCount;
        bboxLeft = std::min(bboxLeft, ax * source->bboxLeft);
        bboxRight = std::max(bboxRight, ax * source->bboxRight);
        bboxTop = std::min(bboxTop, ay * source->bboxTop);
        bboxBottom = std::max(bboxBottom, ay * source->bboxBottom);
    }
    BuildPreciseMasks();
}

void CSprite::SetAlphaFromSprite(CSprite* source)
{
    if (!source || source->frameCount <= 0) return;
    if (FramesFromGameData()) {
        RaiseError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->FramesFromGameData()) {
        RaiseError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (int32_t i = 0; i < frameCount && i < bitmapCount; ++i) {
        const int32_t j = i % source->frameCount;
        if (bitmaps[i] && j < source->bitmapCount && source->bitmaps[j]) bitmaps[i]->SetAlphaFromBitmap(*source->bitmaps[j]);
    }
    CreateFrameTextures(false);
    BuildFrameTPEs();
}

void CSprite::AddFromBitmap(IBitmap* bitmap, bool remove_background, bool smooth_edges, bool plain_copy)
{
    if (!bitmap) return;
    if (frameCount == 0) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
    }
    const int32_t n = frameCount + 1;
    auto** grown = new CBitmap32*[size_t(n)]();
    for (int32_t i = 0; i < bitmapCount && i < n; ++i) grown[i] = bitmaps[i];
    delete[] bitmaps;
    bitmaps = grown;
    frameCount = n;
    bitmaps[n - 1] = bitmap_from_decoded(bitmap, remove_background, smooth_edges, plain_copy);
    drop_shared_entries();
    if (ownsTPEs && frameTPEs) {
        for (int32_t i = 0; i < ownedTPECount; ++i) {
            if (!frameTPEs[i]) continue;
            TextureEntry_Unregister(frameTPEs[i]);
            delete frameTPEs[i];
        }
        delete[] frameTPEs;
        frameTPEs = nullptr;
        ownedTPECount = 0;
        ownsTPEs = false;
        m_tpe_array_owned = false;
    }
    bitmapCount = frameCount;
    // Earlier frames that had no bitmap (none should) get an empty one rather than none.
    for (int32_t i = 0; i < n; ++i)
        if (!bitmaps[i]) bitmaps[i] = new CBitmap32(width, height, 0);
    bitmaps[n - 1]->Resize(width, height);
    CreateFrameTextures(false);
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::CreateFromBitmap(IBitmap* bitmap, int32_t collision_kind, bool transparent_, bool smooth_,
                               bool preload_, int32_t xorigin, int32_t yorigin, bool plain_copy)
{
    const char* keep_name = name;
    const int32_t keep_index = index;
    Clear();
    name = keep_name;
    index = keep_index;
    if (!bitmap) return;
    frameCount = 1;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    bboxMode = k_bbox_automatic;
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    collisionKind = collision_kind;
    xOrigin = xorigin;
    yOrigin = yorigin;
    bitmaps = new CBitmap32*[1];
    bitmaps[0] = bitmap_from_decoded(bitmap, transparent, smooth, plain_copy);
    bitmapCount = 1;
    CreateFrameTextures(false);
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
}
