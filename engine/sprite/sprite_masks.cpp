// Collision masks and bounding boxes: finding a frame's mask, building masks from frame pixels
// or as shapes inside the box, the bounding box of each mode and the box scaled for an instance.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/draw/texture_page.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/object/bounding_box.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"

namespace {

constexpr float k_float_max = 3.4028235e38f;

const uint32_t* pixels_of(const CBitmap32* b)
{
    int32_t size = 0;
    return b ? b->GetBits(&size) : nullptr;
}

}  // namespace

const uint8_t* CSprite::GetCollisionMask(int32_t frame) const
{
    if (maskCount > 0 && masks) {
        if (!separateMasks) return masks[0].bits;
        int32_t i = frame % maskCount;
        if (i < 0) i += maskCount;
        return masks[i].bits;
    }
    if (!dataMasks || dataMaskCount <= 0) return nullptr;
    if (!separateMasks) return dataMasks;
    int32_t i = frame % dataMaskCount;
    if (i < 0) i += dataMaskCount;
    return dataMasks + size_t(i) * size_t(CollisionMask_Size(width, height));
}

bool CSprite::PointInMask(int32_t x, int32_t y, const uint8_t* bits) const
{
    if (!bits) return true;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)] & (0x80u >> (x & 7))) != 0;
}

void CSprite::FreeMasks()
{
    if (masksBuilt) {
        for (int32_t i = 0; i < maskCount; ++i) delete[] masks[i].bits;
        delete[] masks;
    }
    masks = nullptr;
    maskCount = 0;
    masksBuilt = false;
}

void CSprite::SetBBox(const float box[4])
{
    if (bboxMode != k_bbox_manual) return;
    bboxLeft = box[0];
    bboxTop = box[1];
    bboxRight = box[2];
    bboxBottom = box[3];
}

void CSprite::SetBBoxMode(int32_t mode)
{
    if (mode < 0 || mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::ComputeBoundingBox()
{
    ComputeCullRadius();
    if (bboxMode == k_bbox_manual) return;
    if (!transparent || bboxMode == k_bbox_full) {
        bboxLeft = bboxTop = 0.0f;
        bboxRight = float(width - 1);
        bboxBottom = float(height - 1);
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
        return;
    }
    // A vector sprite's box comes with its vector data.
    if (spriteType == k_sprite_vector) return;
    if (bboxMode != k_bbox_automatic) return;
    bool generated = false;
    if (bitmapCount == 0 && spriteType == k_sprite_bitmap) {
        bitmaps = new CBitmap32*[size_t(frameCount)]();
        for (int32_t i = 0; i < frameCount; ++i) {
            CBitmap32* b = GenerateBitmapDataForFrame(i);
            if (!b) break;
            bitmaps[i] = b;
            bitmapCount = i + 1;
        }
        generated = true;
    }
    if (bitmapCount > 0) {
        float l = float(width - 1), t = float(height - 1), r = 0.0f, b = 0.0f;
        for (int32_t i = 0; i < bitmapCount; ++i) {
            if (!bitmaps[i]) continue;
            const BitmapBounds o = bitmaps[i]->GetOpaqueBounds();
            l = std::min(l, o.left);
            t = std::min(t, o.top);
            r = std::max(r, o.right);
            b = std::max(b, o.bottom);
        }
        bboxLeft = l;
        bboxTop = t;
        bboxRight = r;
        bboxBottom = b;
    }
    if (generated) free_bitmaps();
}

void CSprite::fill_collision_mask(const uint8_t* or_mask, uint8_t* target, const CBitmap32* bitmap, int32_t kind,
                                  uint32_t tolerance) const
{
    const int32_t stride = (width + 7) / 8;
    const int32_t size = CollisionMask_Size(width, height);
    if (kind == 0) {
        const uint32_t* px = pixels_of(bitmap);
        const int32_t bw = bitmap ? bitmap->GetWidth() : 0, bh = bitmap ? bitmap->GetHeight() : 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t j = 0; j < stride; ++j) {
                uint8_t byte = 0;
                for (int32_t b = 0; b < 8; ++b) {
                    const int32_t x = 8 * j + b;
                    if (px && x < bw && y < bh && (px[size_t(y) * size_t(bw) + size_t(x)] & 0xFF000000u) > tolerance)
                        byte |= uint8_t(0x80u >> b);
                }
                target[size_t(y) * size_t(stride) + size_t(j)] = byte;
            }
        }
    } else {
        std::memset(target, 0, size_t(size));
        if (kind == 2 || kind == 3) {
            const float L = bboxLeft, T = bboxTop, R = bboxRight, B = bboxBottom;
            const float cx = (L + R) / 2.0f, cy = (T + B) / 2.0f;
            const float rx = float(double(cx - L) + 0.5), ry = float(double(cy - T) + 0.5);
            if (rx > 0.0f && ry > 0.0f) {
                for (int32_t y = int32_t(T); y <= int32_t(B); ++y) {
                    for (int32_t x = int32_t(L); x <= int32_t(R); ++x) {
                        const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                        const bool in = kind == 2 ? dx * dx + dy * dy < 1.0f : std::fabs(dx) + std::fabs(dy) < 1.0f;
                        const int64_t at = int64_t(y) * stride + x / 8;
                        if (in && x >= 0 && at >= 0 && at < size) target[at] |= uint8_t(0x80u >> (x & 7));
                    }
                }
            }
        }
    }
    if (or_mask)
        for (int32_t i = 0; i < size; ++i) target[i] |= or_mask[i];
}

void CSprite::CreateCollisionMask(bool separate, int32_t mode, const float box[4], int32_t kind, uint32_t tolerance)
{
    if (spriteType != k_sprite_bitmap) return;
    if (masksBuilt) FreeMasks();
    if (FramesFromGameData()) return;

    // The pixels: our own bitmaps, or temporary read-backs unless none are needed.
    std::vector<CBitmap32*> temporary;
    const bool own = bitmapCount > 0;
    const bool need_pixels = !(mode != k_bbox_automatic && kind == 1);
    if (!own && need_pixels) {
        for (int32_t i = 0; i < frameCount; ++i) temporary.push_back(GenerateBitmapDataForFrame(i));
    }
    auto frame_bitmap = [&](int32_t i) -> CBitmap32* {
        if (own) return i < bitmapCount ? bitmaps[i] : nullptr;
        return size_t(i) < temporary.size() ? temporary[size_t(i)] : nullptr;
    };

    bboxMode = mode;
    if (mode == k_bbox_full) {
        bboxLeft = bboxTop = 0.0f;
        bboxRight = float(width - 1);
        bboxBottom = float(height - 1);
    } else if (mode == k_bbox_manual) {
        auto clamp = [](float v, int32_t limit) { return v < 0.0f ? 0.0f : std::min(float(limit), v); };
        bboxLeft = clamp(box[0], width - 1);
        bboxTop = clamp(box[1], height - 1);
        bboxRight = clamp(box[2], width - 1);
        bboxBottom = clamp(box[3], height - 1);
    } else if (mode == k_bbox_automatic) {
        float l = k_float_max, t = k_float_max, r = -k_float_max, b = -k_float_max;
        for (int32_t i = 0; i < frameCount; ++i) {
            const CBitmap32* bm = frame_bitmap(i);
            const uint32_t* px = pixels_of(bm);
            if (!px) continue;
            for (int32_t y = 0; y < bm->GetHeight(); ++y)
                for (int32_t x = 0; x < bm->GetWidth(); ++x)
                    if ((px[size_t(y) * size_t(bm->GetWidth()) + size_t(x)] & 0xFF000000u) > tolerance) {
                        l = std::min(l, float(x));
                        t = std::min(t, float(y));
                        r = std::max(r, float(x));
                        b = std::max(b, float(y));
                    }
        }
        if (l == k_float_max) l = t = r = b = 0.0f;
        bboxLeft = l;
        bboxTop = t;
        bboxRight = r;
        bboxBottom = b;

        // Trimming: each owned entry crops to the frame's pixels of any alpha.
        if (ownsTPEs && frameTPEs && own) {
            for (int32_t i = 0; i < frameCount && i < ownedTPECount; ++i) {
                TPE* e = frameTPEs[i];
                const CBitmap32* bm = frame_bitmap(i);
                const uint32_t* px = pixels_of(bm);
                if (!e) continue;
                int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
                for (int32_t y = 0; px && y < bm->GetHeight(); ++y)
                    for (int32_t x = 0; x < bm->GetWidth(); ++x)
                        if ((px[size_t(y) * size_t(bm->GetWidth()) + size_t(x)] >> 24) != 0) {
                            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                        }
                if (x1 < 0) {
                    e->xoffset = e->yoffset = 0;
                    e->targetWidth = e->targetHeight = 1;
                    continue;
                }
                e->x = int16_t(e->x + x0);
                e->y = int16_t(e->y + y0);
                e->width = e->targetWidth = int16_t(x1 - x0 + 1);
                e->height = e->targetHeight = int16_t(y1 - y0 + 1);
                e->xoffset = int16_t(x0);
                e->yoffset = int16_t(y0);
            }
        }
    }

    if (kind != 1 && frameCount > 0) {
        const int32_t size = CollisionMask_Size(width, height);
        maskCount = frameCount;
        masks = new CollisionMask[size_t(frameCount)];
        for (int32_t i = 0; i < frameCount; ++i) {
            masks[i].size = size;
            masks[i].bits = new uint8_t[size_t(std::max(size, 1))]();
        }
        masksBuilt = true;
        for (int32_t i = 0; i < frameCount; ++i) {
            if (separate)
                fill_collision_mask(nullptr, masks[i].bits, frame_bitmap(i), kind, tolerance);
            else
                fill_collision_mask(i == 0 ? nullptr : masks[0].bits, masks[i].bits, frame_bitmap(i), kind, tolerance);
        }
    }
    for (CBitmap32* b : temporary) delete b;
}

void CSprite::BuildPreciseMasks()
{
    if (masksBuilt) FreeMasks();
    if (collisionKind != k_collide_precise || !transparent || frameCount == 0 || spriteType != k_sprite_bitmap ||
        bitmapCount == 0 || FramesFromGameData())
        return;
    const int32_t size = CollisionMask_Size(width, height);
    const int32_t stride = (width + 7) / 8;
    maskCount = frameCount;
    masks = new CollisionMask[size_t(frameCount)];
    masksBuilt = true;
    for (int32_t i = 0; i < frameCount; ++i) {
        masks[i].size = size;
        masks[i].bits = new uint8_t[size_t(std::max(size, 1))]();
        const CBitmap32* bm = i < bitmapCount ? bitmaps[i] : nullptr;
        const uint32_t* px = pixels_of(bm);
        if (!px) continue;
        const int32_t w = std::min(width, bm->GetWidth()), h = std::min(height, bm->GetHeight());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (px[size_t(y) * size_t(bm->GetWidth()) + size_t(x)] > 0xFFFFFFu)
                    masks[i].bits[size_t(y) * size_t(stride) + size_t(x / 8)] |= uint8_t(0x80u >> (x & 7));
    }
}

float* CSprite::GetScaledBBox(float out[4], float xs, float ys) const
{
    const float e = IntegerBoundingBoxes() ? 1.0f : 0.0f;
    const float L = bboxLeft, T = bboxTop, R1 = bboxRight + 1.0f, B1 = bboxBottom + 1.0f;
    const float ox = float(xOrigin), oy = float(yOrigin), ax = std::fabs(xs), ay = std::fabs(ys);
    if (nineSlice && nineSlice->enabled) {
        const float W = float(width), H = float(height), SW = W * ax, SH = H * ay;
        if (L == 0.0f && T == 0.0f && std::trunc(R1) == std::trunc(W - 1.0f + e) &&
            std::trunc(B1) == std::trunc(H - 1.0f + e)) {
            out[0] = 0.0f, out[1] = 0.0f, out[2] = R1 * ax, out[3] = B1 * ay;
        } else {
            // Each coordinate through the borders: the leading border keeps its size, the middle
            // stretches, the trailing border follows. A middle of no size maps onto its start.
            auto map = [](float m, float size, float scaled, float lead, float trail) {
                const float f = std::min(lead, scaled);
                const float g = lead > scaled || lead + trail > scaled ? 0.0f : scaled - lead - trail;
                if (m <= lead) return m;
                if (m >= size - trail) return m - (size - trail) + g + f;
                const float middle = size - trail - lead;
                return middle > 0.0f ? (m - lead) / middle * g + f : f;
            };
            const float bl = float(nineSlice->left), bt = float(nineSlice->top);
            const float br = float(nineSlice->right), bb = float(nineSlice->bottom);
            out[0] = std::min(map(L, W, SW, bl, br), SW);
            out[2] = std::min(map(R1, W, SW, bl, br), SW);
            out[1] = std::min(map(T, H, SH, bt, bb), SH);
            out[3] = std::min(map(B1, H, SH, bt, bb), SH);
        }
        out[0] -= ox * ax, out[2] -= ox * ax;
        out[1] -= oy * ay, out[3] -= oy * ay;
    } else {
        out[0] = (L - ox) * ax;
        out[1] = (T - oy) * ay;
        out[2] = (R1 - ox) * ax;
        out[3] = (B1 - oy) * ay;
    }
    if (xs < 0.0f) out[0] = -out[0], out[2] = -out[2];
    if (ys < 0.0f) out[1] = -out[1], out[3] = -out[3];
    if (out[0] > out[2]) std::swap(out[0], out[2]);
    if (out[1] > out[3]) std::swap(out[1], out[3]);
    out[2] -= e;
    out[3] -= e;
    return out;
}
