// Skins, attachments, slots and bones of a skeleton state: the script-visible skin object,
// combined skins, engine-made region attachments with one-page atlases, slot colours and the
// bone reads and overrides through ds_maps.
#include <cmath>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/draw/texture_page.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"

namespace {

constexpr double k_pi = 3.1415927410125732;

// The value of a key of a map, null when absent.
const RValue* map_value(CDS_Map* map, const char* key)
{
    RValue k;
    RValue_SetConstString(&k, key);
    DsMapNode* n = map->Find(&k);
    free_value(&k);
    return n ? &n->value : nullptr;
}

bool read_float(CDS_Map* map, const char* key, float* field)
{
    const RValue* v = map_value(map, key);
    if (!v) return false;
    *field = float(value_as_real(v));
    return true;
}

void add_real(CDS_Map* map, const char* key, double value)
{
    RValue k, v;
    RValue_InitString(&k, key);
    value_from_real(&v, value);
    map->Add(&k, &v);
    free_value(&k);
}

void add_string(CDS_Map* map, const char* key, const char* value)
{
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_InitString(&v, value);
    map->Add(&k, &v);
    free_value(&k);
    free_value(&v);
}

}  // namespace

// ---- the skin object ----

CSkeletonSkin::CSkeletonSkin(skel::Skin* s) : QJObjectBase(0, static_cast<uint32_t>(RValueKind::Unset)), skin(s)
{
    Register();
    m_kind = k_SkeletonSkinObjectKind;
}

void CSkeletonSkin::DeleteThis(int flag) { QJObjectBase::DeleteThis(flag); }

void CSkeletonSkin::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CSkeletonSkin::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void CSkeletonSkin::PreFree()
{
    QJObjectBase::PreFree();
    if (ownsSkin && skin) skel::Skin_Free(skin);
    skin = nullptr;
}

CSkeletonSkin* SkeletonSkin_FromValue(const RValue* value)
{
    if (!value || !value->Is(RValueKind::Object) || !value->obj) return nullptr;
    return value->obj->m_kind == k_SkeletonSkinObjectKind ? static_cast<CSkeletonSkin*>(value->obj) : nullptr;
}

void Skeleton_SetSlotsToSetupPose(skel::Skeleton* skeleton)
{
    if (!skeleton) return;
    skeleton->draw_order.assign(skeleton->slots.begin(), skeleton->slots.end());
    for (skel::Slot* s : skeleton->slots) {
        s->color = s->data->color;
        if (s->has_dark) s->dark = s->data->dark;
        s->SetAttachment(s->data->has_attachment
                             ? skeleton->GetAttachment(s->data->index, s->data->attachment_name.c_str())
                             : nullptr);
    }
}

// ---- skins ----

CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const std::vector<std::string>& skins)
{
    skel::Skin* s = skel::Skin_Create(name);
    for (const std::string& n : skins) {
        const skel::Skin* from = skeletonData ? skeletonData->FindSkin(n.c_str()) : nullptr;
        if (from) s->AddSkin(*from);
        else DebugConsole().Output("Skin %s not found in skeleton\n", n.c_str());
    }
    return new CSkeletonSkin(s);
}

void CSkeletonInstance::ReleaseSkinObject()
{
    if (!skinObject) return;
    if (skeleton) skeleton->skin = nullptr;
    if (--skinObject->useCount == 0) GC_UnregisterObject(skinObject);
    skinObject = nullptr;
}

void CSkeletonInstance::SetSkin(CSkeletonSkin* object)
{
    if (!skeleton || !object || object->skin == skeleton->skin) return;
    ReleaseSkinObject();
    skinObject = object;
    if (++object->useCount == 1) AddToGlobalContainer(object);
    skeleton->SetSkin(object->skin);
    Skeleton_SetSlotsToSetupPose(skeleton);
}

void CSkeletonInstance::SetSkinByName(const char* name)
{
    ReleaseSkinObject();
    if (!skeleton) return;
    if (!name) {
        if (!skeletonData->default_skin || skeletonData->default_skin->name.empty()) return;
        name = skeletonData->default_skin->name.c_str();
    }
    if (skeleton->skin && skeleton->skin->name == name) return;
    if (skeleton->SetSkinByName(name)) Skeleton_SetSlotsToSetupPose(skeleton);
}

std::string CSkeletonInstance::GetSkinName() const
{
    return skeleton && skeleton->skin ? std::string(skeleton->skin->name.c_str()) : std::string();
}

// ---- attachments ----

void CSkeletonInstance::AddCustomAttachment(const char* name, const char* page_name, int32_t texture_page,
                                            int32_t width, int32_t height, const float rect[4], float x, float y,
                                            float xs, float ys, float rotation, const float colour[4], bool replace)
{
    const TexturePage* tex = TexturePage_Get(texture_page, false, false, false, true);
    long replace_at = -1;
    for (size_t i = 0; i < customAttachments.size(); ++i) {
        if (customAttachments[i]->name != name) continue;
        if (!replace) {
            RaiseError("Custom attachment with name '%s' already exists", name);
            return;
        }
        replace_at = long(i);
        break;
    }
    skel::Atlas* atlas = skel::New<skel::Atlas>();
    skel::AtlasPage* page = skel::AtlasPage_Create(atlas, page_name);
    page->renderer_object = new AtlasPageRecord{nullptr, texture_page, true};
    page->width = tex ? tex->width : 0;
    page->height = tex ? tex->height : 0;
    atlas->pages = page;
    skel::AtlasRegion* region = skel::AtlasRegion_Create();
    region->name = name;
    region->page = page;
    region->width = region->original_width = width;
    region->height = region->original_height = height;
    region->u = rect[0], region->v = rect[1], region->u2 = rect[2], region->v2 = rect[3];
    atlas->regions = region;

    skel::AtlasAttachmentLoader loader(atlas);
    skel::Skin* first = skeletonData && !skeletonData->skins.empty() ? skeletonData->skins[0] : nullptr;
    auto* a = static_cast<skel::RegionAttachment*>(loader.Create(first, skel::AttachmentType::Region, name, name));
    a->width = float(width);
    a->height = float(height);
    a->x = x, a->y = y, a->scale_x = xs, a->scale_y = ys, a->rotation = rotation;
    a->color.Set(colour[0], colour[1], colour[2], colour[3]);
    a->UpdateOffset();
    if (replace_at >= 0) {
        const size_t i = size_t(replace_at);
        ReplaceAttachmentInSlots(customAttachments[i], a);
        // The custom atlas's page record is shared: freeing the atlas leaves the texture alone.
        delete static_cast<AtlasPageRecord*>(customAtlases[i]->pages->renderer_object);
        customAtlases[i]->pages->renderer_object = nullptr;
        skel::Atlas_Free(customAtlases[i]);
        customAtlases[i] = atlas;
        skel::Attachment_Unref(customAttachments[i]);
        customAttachments[i] = a;
        return;
    }
    customAttachments.push_back(a);
    customAtlases.push_back(atlas);
}

void CSkeletonInstance::CreateAttachmentFromSprite(const char* name, CSprite* sprite, int32_t subimage, float xorigin,
                                                   float yorigin, float xs, float ys, float rotation, uint32_t colour,
                                                   float alpha, bool replace)
{
    if (!sprite->frameTPEs || sprite->frameCount <= 0) {
        DebugConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", sprite->name ? sprite->name : "");
        return;
    }
    const TPE* e = sprite->frameTPEs[subimage % sprite->frameCount];
    if (!e) return;
    const TexturePage* tex = TexturePage_Get(e->page, false, false, false, true);
    const float tw = tex ? tex->texelWidth : 0.0f, th = tex ? tex->texelHeight : 0.0f;
    const float rect[4] = {float(e->x) * tw, float(e->y) * th, float(e->x + e->width) * tw, float(e->y + e->height) * th};
    if (e->width != e->boundingWidth || e->height != e->boundingHeight)
        DebugConsole().Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                              sprite->name ? sprite->name : "");
    const float c[4] = {float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                        float(colour >> 16 & 0xFF) / 255.0f, alpha};
    AddCustomAttachment(name, sprite->name ? sprite->name : "", e->page, e->width, e->height, rect,
                        xorigin - float(e->xoffset), yorigin - float(e->yoffset), xs, ys, rotation, c, replace);
}

bool CSkeletonInstance::DestroyAttachment(const char* name)
{
    for (size_t i = 0; i < customAttachments.size(); ++i) {
        if (customAttachments[i]->name != name) continue;
        ReplaceAttachmentInSlots(customAttachments[i], nullptr);
        delete static_cast<AtlasPageRecord*>(customAtlases[i]->pages->renderer_object);
        customAtlases[i]->pages->renderer_object = nullptr;
        skel::Atlas_Free(customAtlases[i]);
        skel::Attachment_Unref(customAttachments[i]);
        customAtlases.erase(customAtlases.begin() + long(i));
        customAttachments.erase(customAttachments.begin() + long(i));
        return true;
    }
    return false;
}

void CSkeletonInstance::ReplaceAttachmentInSlots(skel::Attachment* old_attachment, skel::Attachment* new_attachment)
{
    if (!skeleton) return;
    for (skel::Slot* s : skeleton->slots)
        if (s->attachment == old_attachment) s->SetAttachment(new_attachment);
}

const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool custom_only) const
{
    if (!custom_only && skeleton && skeletonData) {
        const int32_t index = skeleton->FindSlotIndex(slot);
        for (const skel::Skin* s : skeletonData->skins)
            if (const skel::Attachment* a = s->GetAttachment(index, name)) return a->name.c_str();
    }
    for (const skel::RegionAttachment* a : customAttachments)
        if (a->name == (name ? name : "")) return a->name.c_str();
    return nullptr;
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool custom_only)
{
    if (!skeleton) {
        DebugConsole().Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                              name ? name : "", slot ? slot : "");
        return;
    }
    if (!skeleton->skin) {
        DebugConsole().Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                              name ? name : "", slot ? slot : "");
        return;
    }
    skel::Slot* s = skeleton->FindSlot(slot);
    if (!s) return;
    if (!name) {
        s->SetAttachment(nullptr);
        return;
    }
    const int32_t index = s->data ? s->data->index : -1;
    if (!custom_only) {
        if (skel::Attachment* a = skeleton->skin->GetAttachment(index, name)) {
            s->SetAttachment(a);
            return;
        }
        for (const skel::Skin* other : skeletonData->skins) {
            if (other == skeleton->skin) continue;
            if (skel::Attachment* a = other->GetAttachment(index, name)) {
                s->SetAttachment(a);
                return;
            }
        }
    }
    for (skel::RegionAttachment* a : customAttachments)
        if (a->name == name) {
            s->SetAttachment(a);
            return;
        }
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slot) const
{
    const skel::Slot* s = skeleton ? skeleton->FindSlot(slot) : nullptr;
    return s && s->attachment ? std::string(s->attachment->name.c_str()) : std::string();
}

// ---- slots ----

void CSkeletonInstance::SetSlotColour(const char* slot, uint32_t colour)
{
    skel::Slot* s = skeleton ? skeleton->FindSlot(slot) : nullptr;
    if (!s) return;
    s->color.r = float(colour & 0xFF) / 255.0f;
    s->color.g = float(colour >> 8 & 0xFF) / 255.0f;
    s->color.b = float(colour >> 16 & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha)
{
    skel::Slot* s = skeleton ? skeleton->FindSlot(slot) : nullptr;
    if (s) s->color.a = alpha;
}

uint32_t CSkeletonInstance::GetSlotColour(const char* slot) const
{
    const skel::Slot* s = skeleton ? skeleton->FindSlot(slot) : nullptr;
    if (!s) return 0xFFFFFFFFu;
    skel::Color c = s->color;
    c.Clamp();
    return 0xFF000000u + uint32_t(c.b * 255) * 65536u + uint32_t(c.g * 255) * 256u + uint32_t(c.r * 255);
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const
{
    const skel::Slot* s = skeleton ? skeleton->FindSlot(slot) : nullptr;
    return s ? s->color.a : 1.0f;
}

void CSkeletonInstance::ListSlotData(int32_t list) const
{
    CDS_List* l = DsList_Get(list);
    if (!l || !skeleton) return;
    for (const skel::Slot* s : skeleton->slots) {
        if (!s->data) continue;
        const int32_t map = DsMap_CreateFromPairs(3, "name", 0.0, s->data->name.c_str(), "bone", 0.0,
                                                  s->bone->data->name.c_str(), "attachment", 0.0,
                                                  s->attachment ? s->attachment->name.c_str() : "(none)");
        RValue v;
        value_from_real(&v, double(map));
        l->Add(&v);
    }
}

// ---- bones ----

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t map)
{
    DsLock lock;
    skel::Bone* b = skeleton ? skeleton->FindBone(bone) : nullptr;
    CDS_Map* m = DsMap_Get(map);
    if (!b || !m) return false;
    m->Clear();
    const skel::BoneData& d = *b->data;
    add_real(m, "length", d.length);
    add_real(m, "x", d.x);
    add_real(m, "y", d.y);
    add_real(m, "angle", d.rotation);
    add_real(m, "xscale", d.scale_x);
    add_real(m, "yscale", d.scale_y);
    add_string(m, "parent", d.parent ? d.parent->name.c_str() : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* bone, int32_t map)
{
    DsLock lock;
    skel::Bone* b = skeleton ? skeleton->FindBone(bone) : nullptr;
    CDS_Map* m = DsMap_Get(map);
    if (!b || !m) return false;
    skel::BoneData& d = *b->data;
    read_float(m, "length", &d.length);
    read_float(m, "x", &d.x);
    read_float(m, "y", &d.y);
    read_float(m, "angle", &d.rotation);
    read_float(m, "xscale", &d.scale_x);
    read_float(m, "yscale", &d.scale_y);
    return true;
}

bool CSkeletonInstance::GetBoneState(CInstance* inst, const char* bone, int32_t map)
{
    DsLock lock;
    skel::Bone* b = skeleton ? skeleton->FindBone(bone) : nullptr;
    CDS_Map* m = DsMap_Get(map);
    if (!b || !m) return false;
    m->Clear();
    const float angle = inst ? inst->m_image_angle : 0.0f;
    const double a = -double(angle) * k_pi / 180.0;
    const float cx = skeleton->x, cy = skeleton->y;
    const double dx = b->world_x - cx, dy = b->world_y - cy;
    add_real(m, "x", b->x);
    add_real(m, "y", b->y);
    add_real(m, "angle", b->rotation);
    add_real(m, "xscale", b->scale_x);
    add_real(m, "yscale", b->scale_y);
    add_real(m, "worldX", cx + std::cos(a) * dx - std::sin(a) * dy);
    add_real(m, "worldY", cy + std::sin(a) * dx + std::cos(a) * dy);
    add_real(m, "worldAngleX", b->WorldRotationX() - angle);
    add_real(m, "worldAngleY", b->WorldRotationY() - angle);
    add_real(m, "worldScaleX", b->WorldScaleX());
    add_real(m, "worldScaleY", b->WorldScaleY());
    add_real(m, "appliedAngle", b->applied_rotation);
    if (b->parent) add_string(m, "parent", b->parent->data->name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneState(CInstance* inst, const char* bone, int32_t map)
{
    DsLock lock;
    skel::Bone* b = skeleton ? skeleton->FindBone(bone) : nullptr;
    CDS_Map* m = DsMap_Get(map);
    if (!b || !m) return false;
    read_float(m, "angle", &b->rotation);
    read_float(m, "xscale", &b->scale_x);
    read_float(m, "yscale", &b->scale_y);
    const float angle = inst ? inst->m_image_angle : 0.0f;
    const float cx = skeleton->x, cy = skeleton->y;
    const double a = -double(angle) * k_pi / 180.0;
    float wx = float(cx + std::cos(a) * (b->world_x - cx) - std::sin(a) * (b->world_y - cy));
    float wy = float(cy + std::sin(a) * (b->world_x - cx) + std::cos(a) * (b->world_y - cy));
    read_float(m, "worldX", &wx);
    read_float(m, "worldY", &wy);
    const double r = double(angle) * k_pi / 180.0;
    const double ex = wx - cx, ey = wy - cy;
    const float A = float(cx + std::cos(r) * ex - std::sin(r) * ey);
    const float B = float(cy + std::sin(r) * ex + std::cos(r) * ey);
    if (std::fabs(A - b->world_x) < 0.01f && std::fabs(B - b->world_y) < 0.01f) {
        read_float(m, "x", &b->x);
        read_float(m, "y", &b->y);
    } else {
        const skel::Bone* frame = b->parent ? b->parent : b;
        frame->WorldToLocal(A, B, &b->x, &b->y);
    }
    return true;
}
