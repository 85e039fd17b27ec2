// Where skeleton sprites meet the rest of the sprite area and the instances: the skeleton block
// of the SPRT record, skeleton files added as sprites, sizes from attachment bounds, the
// instances' skeleton states, their frame counts, and the skeleton collisions of the shapes
// provider.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/datafile/data_reader.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

// Attachment bounds of the current pose: false when no region or mesh shows.
bool skeleton_bounds(skel::Skeleton* sk, float out[4])
{
    out[0] = out[1] = 2147483648.0f;
    out[2] = out[3] = -2147483648.0f;
    bool any = false;
    std::vector<float> v;
    for (const skel::Slot* slot : sk->slots) {
        const skel::Attachment* a = slot->attachment;
        if (!a) continue;
        if (a->type == skel::AttachmentType::Region) {
            v.assign(8, 0.0f);
            static_cast<const skel::RegionAttachment*>(a)->ComputeWorldVertices(*slot->bone, v.data(), 0, 2);
        } else if (a->type == skel::AttachmentType::Mesh) {
            const auto* m = static_cast<const skel::MeshAttachment*>(a);
            v.assign(size_t(m->world_vertices_length), 0.0f);
            m->ComputeWorldVertices(*slot, 0, m->world_vertices_length, v.data(), 0, 2);
        } else {
            continue;
        }
        any = true;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            out[0] = std::trunc(std::min(out[0], v[i]));
            out[2] = std::trunc(std::max(out[2], v[i]));
            out[1] = std::trunc(std::min(out[1], v[i + 1]));
            out[3] = std::trunc(std::max(out[3], v[i + 1]));
        }
    }
    return any;
}

bool compute_size(skel::Skeleton* sk, int32_t* w, int32_t* h)
{
    float b[4];
    auto take = [&] {
        *w = int32_t(b[2] - b[0] + 0.5f);
        *h = int32_t(b[3] - b[1] + 0.5f);
        return true;
    };
    skel::SetYDown(true);
    sk->UpdateWorldTransform();
    if (skeleton_bounds(sk, b)) return take();
    for (skel::Skin* skin : sk->data->skins) {
        sk->SetSkin(skin);
        Skeleton_SetSlotsToSetupPose(sk);
        sk->UpdateWorldTransform();
        if (skeleton_bounds(sk, b)) return take();
    }
    return false;
}

CSkeletonSprite* skeleton_of(int32_t sprite)
{
    CSprite* s = Sprite_AtIndex(sprite);
    return s && s->spriteType == k_sprite_skeleton ? s->skeleton : nullptr;
}

}  // namespace

void CSprite::LoadSkeletonBlock(DataReader& r, const char* sprite_name, int32_t entry_count)
{
    const uint32_t version = r.u32();
    r.u32();
    const uint32_t json_length = r.u32();
    const uint32_t atlas_length = r.u32();
    if (!r.ok() || version > 3) return;
    uint32_t pages = 0;
    int32_t page_w = 0, page_h = 0;
    if (version <= 1) {
        r.u32();
        page_w = r.i32();
        page_h = r.i32();
    } else {
        pages = r.u32();
    }
    const uint64_t texts = uint64_t(json_length) + atlas_length;
    if (!r.ok() || texts > r.remaining() || (version >= 2 && uint64_t(pages) * 12 > r.remaining() - texts)) {
        r.errors()->fail("skeleton block of sprite %s does not fit the file", sprite_name ? sprite_name : "");
        return;
    }
    // The texts are unscrambled in a copy: the game data stays as written, so reading the
    // record again gives the same skeleton.
    const uint8_t* at = r.mutable_at(r.absolute(r.tell()), uint32_t(texts + (version >= 2 ? uint64_t(pages) * 12 : 0)));
    if (!at) return;
    std::vector<uint8_t> copy(at, at + texts);
    auto* data = new CSkeletonSprite();
    if (version <= 1) {
        data->LoadFromData(copy.data(), json_length, atlas_length, page_w, page_h, frameTPEs ? frameTPEs[0] : nullptr);
    } else {
        // Pages beyond the record's frame entries have no entry of their own.
        std::vector<TPE*> entries(pages, nullptr);
        for (uint32_t i = 0; i < pages && frameTPEs && int64_t(i) < entry_count; ++i) entries[i] = frameTPEs[i];
        TPE** saved = frameTPEs;
        frameTPEs = entries.data();
        data->LoadFromPagedData(copy.data(), json_length, atlas_length, int32_t(pages), at + texts, this);
        frameTPEs = saved;
    }
    skeleton = data;
    if (!data->IsValid()) Sprite_SetSkeletonErrorText(data->ErrorText());
}

bool CSprite::TakeSkeleton(CSkeletonSprite* data)
{
    if (!data || !data->IsValid()) {
        delete data;
        return false;
    }
    Clear();
    skeleton = data;
    frameCount = 2147483647;
    spriteType = k_sprite_skeleton;
    CSkeletonInstance temp(data);
    int32_t w = width, h = height;
    if (temp.skeleton && compute_size(temp.skeleton, &w, &h)) width = w, height = h;
    return true;
}

bool CSprite::FindSkeletonSlots(CInstance* inst, float x, float y, int32_t list)
{
    if (!inst || spriteType != k_sprite_skeleton || !skeleton) return false;
    float frame = inst->GetImageIndex();
    CSkeletonInstance* st = Instance_GetSkeleton(inst);
    const float n = st ? st->GetTrackFrameCount(this, 0) : 0.0f;
    if (n > 0 && (frame < 0 || frame >= n)) frame = std::fmod(std::fmod(frame, n) + n, n);
    skeleton->FindSlotsAtPoint(inst, nullptr, nullptr, frame, inst->m_x, inst->m_y, inst->m_image_xscale,
                               inst->m_image_yscale, inst->m_image_angle, x, y, list);
    return true;
}

// ---- skeleton files as sprites ----

// A ".json" name: the skeleton and its atlas beside it. False when they do not make a valid
// skeleton (the caller then tries the file as an image, which fails).
bool Sprite_LoadSkeletonFile(CSprite* sprite, const char* file)
{
    auto* data = new CSkeletonSprite();
    data->LoadFromFiles(file, -1);
    return sprite->TakeSkeleton(data);
}

// ---- instance states ----

CSkeletonInstance* Instance_GetSkeleton(CInstance* inst)
{
    if (!inst || !Instance_IsInstance(inst)) return nullptr;
    CSkeletonSprite* data = skeleton_of(inst->m_sprite_index);
    if (!data) return nullptr;
    auto* st = static_cast<CSkeletonInstance*>(inst->m_skeleton);
    // A state made from other skeleton data (the sprite was replaced) is made again.
    if (st && st->skeletonData != data->skeletonData) {
        delete st;
        st = nullptr;
    }
    if (!st) {
        inst->m_skeleton = st = new CSkeletonInstance(data);
        Instance_MotionMayStart();
    }
    return st;
}

void Skeleton_FreeInstanceState(CInstance* inst)
{
    delete static_cast<CSkeletonInstance*>(inst->m_skeleton);
    delete static_cast<CSkeletonInstance*>(inst->m_collision_skeleton);
    inst->m_skeleton = nullptr;
    inst->m_collision_skeleton = nullptr;
}

bool Skeleton_ReleaseStale(CInstance* inst)
{
    if (!skeleton_of(inst->m_sprite_index)) {
        delete static_cast<CSkeletonInstance*>(inst->m_skeleton);
        inst->m_skeleton = nullptr;
        return false;
    }
    return Instance_GetSkeleton(inst) != nullptr;
}

// The frame count of a sprite for an instance: track 0's length for a skeleton sprite.
float Skeleton_SpriteFrameCount(CInstance* inst, int32_t sprite)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    if (!s) return 0.0f;
    if (s->spriteType != k_sprite_skeleton) return float(s->frameCount);
    CSkeletonInstance* st = inst && inst->m_sprite_index == sprite ? Instance_GetSkeleton(inst) : nullptr;
    if (st) return st->GetTrackFrameCount(s, 0);
    CSkeletonInstance temp(s->skeleton);
    return temp.GetTrackFrameCount(s, 0);
}

void Skeleton_ScaleFrame(CInstance* inst, float factor)
{
    if (auto* st = static_cast<CSkeletonInstance*>(inst->m_skeleton)) st->lastFrame *= factor;
}

// The state that collides for an instance with a skeleton mask sprite.
void* Skeleton_MaskState(CInstance* inst)
{
    CSkeletonSprite* data = skeleton_of(inst->m_mask_index);
    if (!data) return nullptr;
    auto* st = static_cast<CSkeletonInstance*>(inst->m_collision_skeleton);
    if (st && st->skeletonData != data->skeletonData) {
        delete st;
        st = nullptr;
    }
    if (!st) inst->m_collision_skeleton = st = new CSkeletonInstance(data);
    return st;
}

namespace {

// The state an instance collides with, posed at its frame and transform by the tests.
CSkeletonInstance* colliding_state(CInstance* inst)
{
    if (inst->m_mask_index >= 0) return static_cast<CSkeletonInstance*>(Skeleton_MaskState(inst));
    return Instance_GetSkeleton(inst);
}

// The frame an instance is drawn at: its image index as the drawing reads it, rescaled first when
// its skeleton's animation length has changed, so that it collides where it shows.
float frame_of(CInstance* inst) { return inst->GetImageIndex(); }

}  // namespace

bool Skeleton_InstanceBox(CInstance* inst, float out[4])
{
    CSkeletonInstance* st = colliding_state(inst);
    if (!st) return false;
    CInstance* saved = Skeleton_CurrentInstance();
    Skeleton_SetCurrentInstance(inst);
    float box[4];
    const bool ok = st->GetBoundingBox(box, frame_of(inst), inst->m_x, inst->m_y, inst->m_image_xscale,
                                       inst->m_image_yscale, inst->m_image_angle);
    Skeleton_SetCurrentInstance(saved);
    if (ok) {
        out[0] = box[0], out[1] = box[1], out[2] = box[2], out[3] = box[3];
    }
    return ok;
}

bool Skeleton_InstanceTest(CInstance* inst, int kind, const float a[4])
{
    CSkeletonInstance* st = colliding_state(inst);
    if (!st) return false;
    const float f = frame_of(inst), x = inst->m_x, y = inst->m_y, xs = inst->m_image_xscale, ys = inst->m_image_yscale,
                an = inst->m_image_angle;
    switch (kind) {
    case 0: return st->CollisionPoint(f, x, y, xs, ys, an, a[0], a[1]);
    case 1: return st->CollisionLine(f, x, y, xs, ys, an, a[0], a[1], a[2], a[3]);
    case 2: return st->CollisionRectangle(f, x, y, xs, ys, an, a[0], a[1], a[2], a[3]);
    default: return st->CollisionEllipse(f, x, y, xs, ys, an, a);
    }
}

bool Skeleton_InstancesCollide(CInstance* a, CInstance* b)
{
    CSkeletonInstance* sa = colliding_state(a);
    CSkeletonInstance* sb = colliding_state(b);
    if (!sa) std::swap(a, b), std::swap(sa, sb);
    if (!sa) return false;
    const float f = frame_of(a);
    if (sb)
        return sa->CollisionSkeleton(f, a->m_x, a->m_y, a->m_image_xscale, a->m_image_yscale, a->m_image_angle, sb,
                                     frame_of(b), b->m_x, b->m_y, b->m_image_xscale, b->m_image_yscale, b->m_image_angle);
    CSprite* other = Sprite_AtIndex(b->m_mask_index >= 0 ? b->m_mask_index : b->m_sprite_index);
    if (other && other->collisionKind == k_collide_precise)
        return sa->CollisionMask(f, a->m_x, a->m_y, a->m_image_xscale, a->m_image_yscale, a->m_image_angle, other,
                                 b->m_bbox, int32_t(b->m_image_index), b->m_x, b->m_y, b->m_image_xscale,
                                 b->m_image_yscale, b->m_image_angle);
    return sa->CollisionRectangle(f, a->m_x, a->m_y, a->m_image_xscale, a->m_image_yscale, a->m_image_angle,
                                  b->m_bbox[0], b->m_bbox[1], b->m_bbox[2], b->m_bbox[3]);
}
