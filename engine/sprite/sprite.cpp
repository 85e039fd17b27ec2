// The sprite record: construction, clearing, the SPRT record reader, frame lookup and the
// culling radius.
#include "engine/sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/datafile/data_reader.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_table.h"

namespace {

SpriteAreaHooks g_hooks;

// Reads count TPE offsets at the reader's cursor into a new array; an offset of 0 gives null.
TPE** read_entries(DataReader& r, int32_t count)
{
    if (count <= 0 || !r.fits(uint64_t(count), 4)) return nullptr;
    TPE** entries = new TPE*[size_t(count)];
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = r.u32();
        entries[i] = at != 0 ? reinterpret_cast<TPE*>(r.mutable_at(at, sizeof(TPE))) : nullptr;
    }
    return entries;
}

int32_t g_skeleton_errors = 0;

void report_skeleton_error(const char* sprite_name)
{
    ++g_skeleton_errors;
    char text[1024];
    std::snprintf(text, sizeof text, "Spine Error Detected: %s - %s\n", sprite_name ? sprite_name : "",
                  Sprite_SkeletonErrorText());
    Sprite_SetSkeletonErrorText(text);
    const char* bar = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
    DebugConsole().Output("%s%s%s%s%s", bar, bar, text, bar, bar);
}

}  // namespace

SpriteAreaHooks& Sprite_AreaHooks() { return g_hooks; }

int32_t Sprite_SkeletonErrors(const char** last)
{
    if (last) *last = Sprite_SkeletonErrorText();
    return g_skeleton_errors;
}

void Sprite_ClearSkeletonErrors()
{
    g_skeleton_errors = 0;
    Sprite_SetSkeletonErrorText("");
}

CSprite::CSprite() { reset_defaults(); }

CSprite::~CSprite() { Clear(); }

void CSprite::reset_defaults()
{
    maskCount = 0;
    bitmapCount = 0;
    textureCount = 0;
    vectorItemCount = 0;
    width = height = 1;
    xOrigin = yOrigin = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    bboxMode = 0;
    collisionKind = 1;
    transparent = true;
    smooth = false;
    preload = true;
    spriteType = 0;
    frameCount = 0;
    cullRadius = 0;
    ownedTPECount = 0;
    dataMaskCount = 0;
    dataMasks = nullptr;
}

void CSprite::free_bitmaps()
{
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    delete[] bitmaps;
    bitmaps = nullptr;
    bitmapCount = 0;
}

void CSprite::Clear()
{
    if (skeleton) {
        delete skeleton;
        skeleton = nullptr;
    }
    if (ownsTPEs && frameTPEs) {
        for (int32_t i = 0; i < ownedTPECount; ++i) {
            if (!frameTPEs[i]) continue;
            TextureEntry_Unregister(frameTPEs[i]);
            delete frameTPEs[i];
        }
        m_tpe_array_owned = true;
    }
    ownsTPEs = false;
    if (m_tpe_array_owned) delete[] frameTPEs;
    frameTPEs = nullptr;
    m_tpe_array_owned = false;
    free_bitmaps();
    FreeVectorData();
    vectorTPECount = 0;
    if (sequence) {
        if (g_hooks.sequence_free) g_hooks.sequence_free(sequence);
        sequence = nullptr;
    }
    if (nineSlice || nineSliceProxy) SetNineSliceData(nullptr);
    for (int32_t i = 0; i < textureCount; ++i)
        if (textures[i] >= 0) TexturePage_Free(textures[i]);
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
    // Before the defaults: they zero the mask count the freeing walks.
    FreeMasks();
    reset_defaults();
    name = nullptr;
    index = 0;
}

bool CSprite::LoadFromChunk(DataReader& file, uint32_t record_offset)
{
    Clear();
    DataReader r = file.from(record_offset);
    const uint32_t name_at = r.u32();
    width = r.i32();
    height = r.i32();
    bboxLeft = float(r.i32());
    bboxRight = float(r.i32());
    bboxBottom = float(r.i32());
    bboxTop = float(r.i32());
    transparent = r.u32() != 0;
    smooth = r.u32() != 0;
    preload = r.u32() != 0;
    bboxMode = r.i32();
    collisionKind = r.i32();
    xOrigin = r.i32();
    yOrigin = r.i32();
    frameCount = r.i32();
    fromGameData = true;
    if (!r.ok()) return false;
    // Sizes come from the file: a frame size that could not be a mask's is refused here, so
    // that every later mask computation stays inside 32 bits.
    if (width < 0 || height < 0 || width > 32767 || height > 32767) {
        r.errors()->fail("sprite record at %u has a frame of %d x %d", record_offset, width, height);
        return false;
    }

    uint32_t sequence_at = 0, nine_slice_at = 0;
    bool bitmap_block = true;
    if (frameCount != -1) {
        spriteType = k_sprite_bitmap;
        if (frameCount == 0) frameCount = r.i32();
    } else {
        const int32_t version = r.i32();
        spriteType = r.i32();
        playbackSpeed = r.f32();
        playbackSpeedType = r.i32();
        if (version >= 2) sequence_at = r.u32();
        if (version >= 3) nine_slice_at = r.u32();
        frameCount = 0;
        bitmap_block = spriteType == k_sprite_bitmap;
        if (spriteType == k_sprite_bitmap) {
            frameCount = r.i32();
        } else if (spriteType == k_sprite_vector) {
            // The vector data itself belongs to the vector area; its frame entries are read.
            const int32_t vector_version = r.i32();
            if (vector_version >= 8) {
                const int32_t k = r.i32();
                frameTPEs = read_entries(r, k);
                m_tpe_array_owned = frameTPEs != nullptr;
                vectorTPECount = frameTPEs ? k : 0;
            }
            // The rest of the record is the vector data block, read up to the file's end at most.
            const uint32_t left = r.remaining();
            const uint8_t* block = r.ok() ? r.mutable_at(r.absolute(r.tell()), left) : nullptr;
            if (block && !LoadVectorData(block, left, xOrigin, yOrigin))
                DebugConsole().Output("Vector sprite %s has no usable vector data\n", r.string_at(name_at));
        } else if (spriteType == k_sprite_skeleton) {
            const int32_t k = r.i32();
            frameTPEs = read_entries(r, k);
            m_tpe_array_owned = frameTPEs != nullptr;
            frameCount = 2147483647;
            if (r.ok()) LoadSkeletonBlock(r, r.string_at(name_at), k);
            if (!skeleton || !skeleton->IsValid())
                report_skeleton_error(r.string_at(name_at));
        }
    }
    if (!r.ok()) return false;

    if (bitmap_block) {
        if (frameCount < 0 || !r.fits(uint64_t(frameCount), 4)) {
            r.errors()->fail("sprite record at %u has %d frames", record_offset, frameCount);
            frameCount = 0;
            return false;
        }
        frameTPEs = read_entries(r, frameCount);
        m_tpe_array_owned = frameTPEs != nullptr;
        dataMaskCount = r.i32();
        const uint64_t mask_bytes = uint64_t(CollisionMask_Size(width, height));
        if (dataMaskCount > 0) {
            separateMasks = dataMaskCount == frameCount;
            if (mask_bytes == 0) {
                dataMasks = nullptr;
            } else {
                if (!r.fits(uint64_t(dataMaskCount), mask_bytes)) return false;
                dataMasks = r.mutable_at(r.absolute(r.tell()), uint32_t(uint64_t(dataMaskCount) * mask_bytes));
            }
        } else {
            dataMaskCount = std::max(dataMaskCount, 0);
            dataMasks = nullptr;
        }
        ComputeCullRadius();
    }
    if (!r.ok()) return false;

    if (sequence_at != 0 && g_hooks.sequence_load) {
        float sx = 0.0f, sy = 0.0f;
        // The word in front of the sequence record is skipped.
        if (CSequence* s = g_hooks.sequence_load(file, sequence_at + 4, &sx, &sy)) {
            sequence = s;
            xOrigin = int32_t(sx);
            yOrigin = int32_t(sy);
        }
    }
    if (nine_slice_at != 0 && g_hooks.nine_slice_load) {
        if (CNineSliceData* n = g_hooks.nine_slice_load(file, nine_slice_at)) SetNineSliceData(n);
    }
    return true;
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (frameCount <= 0) return 0;
    // Most frames asked for are in range already (every draw asks): no division for those.
    if (uint32_t(frame) < uint32_t(frameCount)) return frame;
    int32_t f = frame % frameCount;
    return f < 0 ? f + frameCount : f;
}

intptr_t CSprite::GetTexture(int32_t frame) const
{
    if (spriteType == k_sprite_vector || frameCount <= 0) return -1;
    const int32_t f = WrapFrame(frame);
    if (frameTPEs) return reinterpret_cast<intptr_t>(frameTPEs[f]);
    if (textures && f < textureCount) return intptr_t(textures[f]);
    return -1;
}

void CSprite::ComputeCullRadius()
{
    // In doubles: an origin from the file can be anywhere in the int32 range, where the
    // differences and squares overflow 32 bits; a radius past the range is cut to it.
    const double ox = xOrigin, oy = yOrigin, w = width, h = height;
    auto dist = [](double a, double b) {
        const double r = std::ceil(double(std::sqrt(float(a * a + b * b))));
        return r < 2147483647.0 ? int32_t(r) : INT32_MAX;
    };
    cullRadius = std::max(std::max(dist(ox, oy), dist(w - ox, oy)), std::max(dist(ox, h - oy), dist(w - ox, h - oy)));
}
