// Skeleton data lookups and lifetime, skins, attachments and their world vertices, and the
// posed skeleton: bones with their world transforms, slots and skins.
#include <cmath>
#include <cstring>

#include "engine/skeleton/skel.h"

namespace skel {

namespace {
constexpr float k_deg = 3.14159265358979323846f / 180.0f;
float cos_deg(float d) { return std::cos(d * k_deg); }
float sin_deg(float d) { return std::sin(d * k_deg); }
float atan2_deg(float y, float x) { return std::atan2(y, x) / k_deg; }

template <typename T>
T* find_named(const Vec<T*>& list, const char* name)
{
    if (!name) return nullptr;
    for (T* t : list)
        if (t->name == name) return t;
    return nullptr;
}
}  // namespace

// ---- attachments ----

void Attachment_Ref(Attachment* a)
{
    if (a) ++a->refs;
}

void Attachment_Unref(Attachment* a)
{
    if (a && --a->refs <= 0) Delete(a);
}

void RegionAttachment::UpdateOffset()
{
    const float rw = region ? float(region->width) : width;
    const float rh = region ? float(region->height) : height;
    const float ow = region && region->original_width > 0 ? float(region->original_width) : width;
    const float oh = region && region->original_height > 0 ? float(region->original_height) : height;
    const float ox = region ? float(region->offset_x) : 0.0f;
    const float oy = region ? float(region->offset_y) : 0.0f;
    const float rsx = ow != 0 ? width / ow * scale_x : 0.0f;
    const float rsy = oh != 0 ? height / oh * scale_y : 0.0f;
    const float lx = -width / 2 * scale_x + ox * rsx;
    const float ly = -height / 2 * scale_y + oy * rsy;
    const float lx2 = lx + rw * rsx;
    const float ly2 = ly + rh * rsy;
    const float c = cos_deg(rotation), s = sin_deg(rotation);
    const float xs[4] = {lx, lx, lx2, lx2}, ys[4] = {ly, ly2, ly2, ly};
    for (int k = 0; k < 4; ++k) {
        offset[2 * k] = xs[k] * c - ys[k] * s + x;
        offset[2 * k + 1] = xs[k] * s + ys[k] * c + y;
    }
    if (region) {
        const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
        if (region->degrees == 90) {
            // The image lies turned clockwise on the page: its left edge is the page's top.
            const float r[8] = {u, v, u2, v, u2, v2, u, v2};
            std::memcpy(uvs, r, sizeof uvs);
        } else {
            const float r[8] = {u, v2, u, v, u2, v, u2, v2};
            std::memcpy(uvs, r, sizeof uvs);
        }
    }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out, int32_t off, int32_t stride) const
{
    for (int k = 0; k < 4; ++k) {
        const float ox = offset[2 * k], oy = offset[2 * k + 1];
        out[off] = ox * bone.a + oy * bone.b + bone.world_x;
        out[off + 1] = ox * bone.c + oy * bone.d + bone.world_y;
        off += stride;
    }
}

void VertexAttachment::ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out,
                                            int32_t off, int32_t stride) const
{
    const int32_t end = off + (count >> 1) * stride;
    if (bones.empty()) {
        const Bone& b = *slot.bone;
        for (int32_t v = start, w = off; w < end; v += 2, w += stride) {
            const float vx = vertices[size_t(v)], vy = vertices[size_t(v) + 1];
            out[w] = vx * b.a + vy * b.b + b.world_x;
            out[w + 1] = vx * b.c + vy * b.d + b.world_y;
        }
        return;
    }
    const Skeleton& skeleton = *slot.bone->skeleton;
    size_t v = 0, f = 0;
    for (int32_t i = 0; i < start; i += 2) {
        const int32_t n = bones[v];
        v += size_t(n) + 1;
        f += size_t(n) * 3;
    }
    for (int32_t w = off; w < end; w += stride) {
        float wx = 0, wy = 0;
        const int32_t n = bones[v++];
        for (int32_t k = 0; k < n; ++k, ++v, f += 3) {
            const Bone& b = *skeleton.bones[size_t(bones[v])];
            const float vx = vertices[f], vy = vertices[f + 1], weight = vertices[f + 2];
            wx += (vx * b.a + vy * b.b + b.world_x) * weight;
            wy += (vx * b.c + vy * b.d + b.world_y) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

void MeshAttachment::UpdateUVs()
{
    uvs.assign(region_uvs.size(), 0.0f);
    if (!region) {
        uvs = region_uvs;
        return;
    }
    const float u = region->u, v = region->v;
    const float pw = region->page && region->page->width > 0 ? float(region->page->width) : 1.0f;
    const float ph = region->page && region->page->height > 0 ? float(region->page->height) : 1.0f;
    // The mesh's uvs cover the original image; the packed part sits at the region's offsets.
    const float ow = float(region->original_width > 0 ? region->original_width : region->width);
    const float oh = float(region->original_height > 0 ? region->original_height : region->height);
    const float left = -float(region->offset_x), top = -float(oh - region->offset_y - region->height);
    for (size_t i = 0; i + 1 < region_uvs.size(); i += 2) {
        const float px = region_uvs[i] * ow + left, py = region_uvs[i + 1] * oh + top;
        if (region->degrees == 90) {
            uvs[i] = u + (float(region->height) - py) / pw;
            uvs[i + 1] = v + px / ph;
        } else {
            uvs[i] = u + px / pw;
            uvs[i + 1] = v + py / ph;
        }
    }
}

// ---- skins ----

Skin::~Skin()
{
    for (SkinEntry& e : entries) Attachment_Unref(e.attachment);
}

void Skin::SetAttachment(int32_t slot_index, const char* name, Attachment* attachment)
{
    for (SkinEntry& e : entries) {
        if (e.slot_index == slot_index && e.name == name) {
            if (e.attachment == attachment) return;
            Attachment_Ref(attachment);
            Attachment_Unref(e.attachment);
            e.attachment = attachment;
            return;
        }
    }
    Attachment_Ref(attachment);
    entries.push_back({slot_index, Str(name), attachment});
}

Attachment* Skin::GetAttachment(int32_t slot_index, const char* name) const
{
    if (!name) return nullptr;
    for (const SkinEntry& e : entries)
        if (e.slot_index == slot_index && e.name == name) return e.attachment;
    return nullptr;
}

void Skin::AddSkin(const Skin& other)
{
    for (const SkinEntry& e : other.entries) SetAttachment(e.slot_index, e.name.c_str(), e.attachment);
}

Skin* Skin_Create(const char* name)
{
    Skin* s = New<Skin>();
    s->name = name ? name : "";
    return s;
}

void Skin_Free(Skin* skin) { Delete(skin); }

// ---- skeleton data ----

Animation::~Animation()
{
    for (Timeline* t : timelines) Delete(t);
}

SkeletonData::~SkeletonData()
{
    for (Animation* a : animations) Delete(a);
    for (Skin* s : skins) Delete(s);
    for (EventData* e : events) Delete(e);
    for (SlotData* s : slots) Delete(s);
    for (BoneData* b : bones) Delete(b);
}

BoneData* SkeletonData::FindBone(const char* name) const { return find_named(bones, name); }
SlotData* SkeletonData::FindSlot(const char* name) const { return find_named(slots, name); }
Skin* SkeletonData::FindSkin(const char* name) const { return find_named(skins, name); }
Animation* SkeletonData::FindAnimation(const char* name) const { return find_named(animations, name); }
EventData* SkeletonData::FindEvent(const char* name) const { return find_named(events, name); }

void SkeletonData_Free(SkeletonData* data) { Delete(data); }

Attachment* AtlasAttachmentLoader::Create(Skin*, AttachmentType type, const char* name, const char* path)
{
    const char* p = path && *path ? path : name;
    switch (type) {
    case AttachmentType::Region: {
        AtlasRegion* r = atlas ? atlas->FindRegion(p) : nullptr;
        if (!r) {
            error = Str("Region not found in atlas: ") + p + " (region attachment: " + name + ")";
            return nullptr;
        }
        RegionAttachment* a = New<RegionAttachment>();
        a->name = name;
        a->path = p;
        a->region = r;
        return a;
    }
    case AttachmentType::Mesh: {
        AtlasRegion* r = atlas ? atlas->FindRegion(p) : nullptr;
        if (!r) {
            error = Str("Region not found in atlas: ") + p + " (mesh attachment: " + name + ")";
            return nullptr;
        }
        MeshAttachment* a = New<MeshAttachment>();
        a->name = name;
        a->path = p;
        a->region = r;
        return a;
    }
    case AttachmentType::BoundingBox: {
        BoundingBoxAttachment* a = New<BoundingBoxAttachment>();
        a->name = name;
        return a;
    }
    case AttachmentType::Clipping: {
        ClippingAttachment* a = New<ClippingAttachment>();
        a->name = name;
        return a;
    }
    }
    error = Str("Unknown attachment type for ") + name;
    return nullptr;
}

// ---- bones ----

void Bone::SetToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scale_x = data->scale_x;
    scale_y = data->scale_y;
    shear_x = data->shear_x;
    shear_y = data->shear_y;
}

void Bone::UpdateWorldTransform()
{
    applied_rotation = rotation;
    const float sx = skeleton->scale_x;
    const float sy = skeleton->scale_y * (YDown() ? -1.0f : 1.0f);
    if (!parent) {
        const float rx = rotation + shear_x, ry = rotation + 90 + shear_y;
        a = cos_deg(rx) * scale_x * sx;
        b = cos_deg(ry) * scale_y * sx;
        c = sin_deg(rx) * scale_x * sy;
        d = sin_deg(ry) * scale_y * sy;
        world_x = x * sx + skeleton->x;
        world_y = y * sy + skeleton->y;
        return;
    }
    float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    world_x = pa * x + pb * y + parent->world_x;
    world_y = pc * x + pd * y + parent->world_y;
    switch (data->transform_mode) {
    case TransformMode::Normal: {
        const float rx = rotation + shear_x, ry = rotation + 90 + shear_y;
        const float la = cos_deg(rx) * scale_x, lb = cos_deg(ry) * scale_y;
        const float lc = sin_deg(rx) * scale_x, ld = sin_deg(ry) * scale_y;
        a = pa * la + pb * lc;
        b = pa * lb + pb * ld;
        c = pc * la + pd * lc;
        d = pc * lb + pd * ld;
        return;
    }
    case TransformMode::OnlyTranslation: {
        const float rx = rotation + shear_x, ry = rotation + 90 + shear_y;
        a = cos_deg(rx) * scale_x;
        b = cos_deg(ry) * scale_y;
        c = sin_deg(rx) * scale_x;
        d = sin_deg(ry) * scale_y;
        break;
    }
    case TransformMode::NoRotationOrReflection: {
        float s = pa * pa + pc * pc, prx;
        if (s > 0.0001f) {
            s = std::fabs(pa * pd - pb * pc) / s;
            pa /= sx;
            pc /= sy;
            pb = pc * s;
            pd = pa * s;
            prx = atan2_deg(pc, pa);
        } else {
            pa = 0;
            pc = 0;
            prx = 90 - atan2_deg(pd, pb);
        }
        const float rx = rotation + shear_x - prx, ry = rotation + shear_y - prx + 90;
        const float la = cos_deg(rx) * scale_x, lb = cos_deg(ry) * scale_y;
        const float lc = sin_deg(rx) * scale_x, ld = sin_deg(ry) * scale_y;
        a = pa * la - pb * lc;
        b = pa * lb - pb * ld;
        c = pc * la + pd * lc;
        d = pc * lb + pd * ld;
        break;
    }
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        const float co = cos_deg(rotation), si = sin_deg(rotation);
        float za = (pa * co + pb * si) / sx, zc = (pc * co + pd * si) / sy;
        float s = std::sqrt(za * za + zc * zc);
        if (s > 0.00001f) s = 1 / s;
        za *= s;
        zc *= s;
        s = std::sqrt(za * za + zc * zc);
        if (data->transform_mode == TransformMode::NoScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))) s = -s;
        const float r = 90 + atan2_deg(zc, za);
        const float zb = cos_deg(r) * s, zd = sin_deg(r) * s;
        const float la = cos_deg(shear_x) * scale_x, lb = cos_deg(90 + shear_y) * scale_y;
        const float lc = sin_deg(shear_x) * scale_x, ld = sin_deg(90 + shear_y) * scale_y;
        a = za * la + zb * lc;
        b = za * lb + zb * ld;
        c = zc * la + zd * lc;
        d = zc * lb + zd * ld;
        break;
    }
    }
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

float Bone::WorldRotationX() const { return atan2_deg(c, a); }
float Bone::WorldRotationY() const { return atan2_deg(d, b); }
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

void Bone::WorldToLocal(float wx, float wy, float* lx, float* ly) const
{
    const float det = a * d - b * c;
    const float inv = det != 0 ? 1 / det : 0.0f;
    const float x0 = wx - world_x, y0 = wy - world_y;
    *lx = x0 * d * inv - y0 * b * inv;
    *ly = y0 * a * inv - x0 * c * inv;
}

void Bone::LocalToWorld(float lx, float ly, float* wx, float* wy) const
{
    *wx = lx * a + ly * b + world_x;
    *wy = lx * c + ly * d + world_y;
}

// ---- slots and skeleton ----

void Slot::SetToSetupPose()
{
    color = data->color;
    if (has_dark) dark = data->dark;
    attachment = nullptr;
    if (data->has_attachment) attachment = bone->skeleton->GetAttachment(data->index, data->attachment_name.c_str());
}

Skeleton* Skeleton_Create(SkeletonData* data)
{
    Skeleton* s = New<Skeleton>();
    s->data = data;
    for (BoneData* bd : data->bones) {
        Bone* b = New<Bone>();
        b->data = bd;
        b->skeleton = s;
        b->parent = bd->parent ? s->bones[size_t(bd->parent->index)] : nullptr;
        b->SetToSetupPose();
        s->bones.push_back(b);
    }
    for (SlotData* sd : data->slots) {
        Slot* slot = New<Slot>();
        slot->data = sd;
        slot->bone = s->bones[size_t(sd->bone->index)];
        slot->has_dark = sd->has_dark;
        s->slots.push_back(slot);
        s->draw_order.push_back(slot);
    }
    for (Slot* slot : s->slots) slot->SetToSetupPose();
    return s;
}

void Skeleton_Free(Skeleton* skeleton)
{
    if (!skeleton) return;
    for (Slot* s : skeleton->slots) Delete(s);
    for (Bone* b : skeleton->bones) Delete(b);
    Delete(skeleton);
}

void Skeleton::UpdateWorldTransform()
{
    for (Bone* b : bones) b->UpdateWorldTransform();
}

void Skeleton::SetBonesToSetupPose()
{
    for (Bone* b : bones) b->SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose()
{
    draw_order.assign(slots.begin(), slots.end());
    for (Slot* s : slots) s->SetToSetupPose();
}

Bone* Skeleton::FindBone(const char* name) const
{
    if (!name) return nullptr;
    for (Bone* b : bones)
        if (b->data->name == name) return b;
    return nullptr;
}

Slot* Skeleton::FindSlot(const char* name) const
{
    if (!name) return nullptr;
    for (Slot* s : slots)
        if (s->data->name == name) return s;
    return nullptr;
}

int32_t Skeleton::FindSlotIndex(const char* name) const
{
    const Slot* s = FindSlot(name);
    return s ? s->data->index : -1;
}

Attachment* Skeleton::GetAttachment(int32_t slot_index, const char* name) const
{
    if (skin)
        if (Attachment* a = skin->GetAttachment(slot_index, name)) return a;
    if (data->default_skin) return data->default_skin->GetAttachment(slot_index, name);
    return nullptr;
}

void Skeleton::SetSkin(Skin* next)
{
    if (next == skin) return;
    if (next) {
        if (skin) {
            // Where the old skin's attachment shows, the new skin's of the same name takes over.
            for (const SkinEntry& e : skin->entries) {
                Slot* slot = slots[size_t(e.slot_index)];
                if (slot->attachment == e.attachment)
                    if (Attachment* a = next->GetAttachment(e.slot_index, e.name.c_str())) slot->SetAttachment(a);
            }
        } else {
            for (Slot* slot : slots) {
                if (!slot->data->has_attachment) continue;
                if (Attachment* a = next->GetAttachment(slot->data->index, slot->data->attachment_name.c_str()))
                    slot->SetAttachment(a);
            }
        }
    }
    skin = next;
}

bool Skeleton::SetSkinByName(const char* name)
{
    Skin* s = data->FindSkin(name);
    if (!s) return false;
    SetSkin(s);
    return true;
}

}  // namespace skel
