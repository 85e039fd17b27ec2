// sprite_get_info: a sprite described to scripts as a struct (size, origin, flags, bounding
// box, frames and their texture entries, masks, the skeleton's pages, animations, skins, bones
// and slots, nine-slice data and sequence keys).
#include <string>
#include <vector>

#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/texture_page.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr uint32_t k_attr = 7;  // enumerable, configurable, writable

QJObjectBase* new_struct(RValue* holder)
{
    RValue_NewStruct(holder);
    return holder->obj;
}

void add_owned(QJObjectBase* s, const char* name, RValue* value)
{
    s->AddRValue(name, value, k_attr);
    free_value(value);
}

void add_undefined(QJObjectBase* s, const char* name)
{
    RValue v;
    value_from_undefined(&v);
    s->AddRValue(name, &v, k_attr);
}

// A new array value of n cells, each filled by fill(cell, i).
template <typename Fill>
void add_array(QJObjectBase* s, const char* name, size_t n, Fill fill)
{
    RValue v;
    v.arr = RefArray_Create();
    v.kind = uint32_t(RValueKind::Array);
    v.flags = 0;
    if (n > 0) RefArray_EnsureLength(v.arr, int32_t(n));
    for (size_t i = 0; i < n; ++i) fill(&v.arr->m_items[i], i);
    add_owned(s, name, &v);
}

template <typename T>
void add_names(QJObjectBase* s, const char* name, const T& items)
{
    add_array(s, name, items.size(), [&](RValue* cell, size_t i) { RValue_InitString(cell, items[i]->name.c_str()); });
}

void describe_bone(QJObjectBase* b, const skel::BoneData* bone)
{
    if (bone->parent) {
        b->AddString("parent", bone->parent->name.c_str(), k_attr);
    } else {
        add_undefined(b, "parent");
    }
    b->AddString("name", bone->name.c_str(), k_attr);
    b->AddReal("index", bone->index, k_attr);
    b->AddReal("length", bone->length, k_attr);
    b->AddReal("x", bone->x, k_attr);
    b->AddReal("y", bone->y, k_attr);
    b->AddReal("rotation", bone->rotation, k_attr);
    b->AddReal("scale_x", bone->scale_x, k_attr);
    b->AddReal("scale_y", bone->scale_y, k_attr);
    b->AddReal("shear_x", bone->shear_x, k_attr);
    b->AddReal("shear_y", bone->shear_y, k_attr);
    b->AddReal("transform_mode", double(int32_t(bone->transform_mode)), k_attr);
}

void describe_slot(QJObjectBase* o, const skel::SlotData* slot, const CSkeletonSprite* data)
{
    o->AddString("name", slot->name.c_str(), k_attr);
    o->AddReal("index", slot->index, k_attr);
    o->AddString("bone", slot->bone ? slot->bone->name.c_str() : "(none)", k_attr);
    // A slot without a setup attachment has none to name.
    if (slot->has_attachment) {
        o->AddString("attachment", slot->attachment_name.c_str(), k_attr);
    } else {
        add_undefined(o, "attachment");
    }
    o->AddReal("red", slot->color.r, k_attr);
    o->AddReal("green", slot->color.g, k_attr);
    o->AddReal("blue", slot->color.b, k_attr);
    o->AddReal("alpha", slot->color.a, k_attr);
    o->AddReal("blend_mode", double(int32_t(slot->blend)), k_attr);
    if (slot->has_dark) {
        o->AddReal("dark_red", slot->dark.r, k_attr);
        o->AddReal("dark_green", slot->dark.g, k_attr);
        o->AddReal("dark_blue", slot->dark.b, k_attr);
        o->AddReal("dark_alpha", slot->dark.a, k_attr);
    }
    const std::vector<std::string> names = data->GetSlotAttachmentNames(slot->name.c_str());
    add_array(o, "attachments", names.size(), [&](RValue* cell, size_t i) { RValue_InitString(cell, names[i].c_str()); });
}

// The keys of a skeleton sprite that has skeleton data.
void describe_skeleton(QJObjectBase* s, const CSkeletonSprite* data)
{
    const skel::SkeletonData* d = data->skeletonData;
    const int32_t pages = data->GetAtlasPageCount();
    s->AddReal("num_atlas", pages, k_attr);
    add_array(s, "atlas_textures", size_t(pages),
              [&](RValue* cell, size_t i) { value_from_real(cell, data->GetAtlasPageTexture(int32_t(i))); });
    s->AddBool("premultiplied", data->IsPremultiplied(), k_attr);
    add_names(s, "animation_names", d->animations);
    add_names(s, "skin_names", d->skins);
    add_array(s, "bones", d->bones.size(),
              [&](RValue* cell, size_t i) { describe_bone(new_struct(cell), d->bones[i]); });
    add_array(s, "slots", d->slots.size(),
              [&](RValue* cell, size_t i) { describe_slot(new_struct(cell), d->slots[i], data); });
}

void describe_frame(QJObjectBase* f, const TPE* e)
{
    f->AddReal("x", e ? e->x : 0, k_attr);
    f->AddReal("y", e ? e->y : 0, k_attr);
    f->AddReal("w", e ? e->width : 0, k_attr);
    f->AddReal("h", e ? e->height : 0, k_attr);
    f->AddReal("x_offset", e ? e->xoffset : 0, k_attr);
    f->AddReal("y_offset", e ? e->yoffset : 0, k_attr);
    f->AddReal("crop_width", e ? e->targetWidth : 0, k_attr);
    f->AddReal("crop_height", e ? e->targetHeight : 0, k_attr);
    f->AddReal("original_width", e ? e->boundingWidth : 0, k_attr);
    f->AddReal("original_height", e ? e->boundingHeight : 0, k_attr);
    f->AddReal("texture", e ? e->page : -1, k_attr);
}

void F_SpriteGetInfo(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const CSprite* sprite = Sprite_AtIndex(AssetArg_Index(a.get(), 0, k_AssetSprite, AssetArgMode::Name));
    if (sprite == nullptr) return;
    QJObjectBase* s = new_struct(&r);
    s->AddReal("width", sprite->width, k_attr);
    s->AddReal("height", sprite->height, k_attr);
    s->AddReal("xoffset", sprite->xOrigin, k_attr);
    s->AddReal("yoffset", sprite->yOrigin, k_attr);
    s->AddBool("transparent", sprite->transparent, k_attr);
    s->AddBool("smooth", sprite->smooth, k_attr);
    s->AddBool("preload", sprite->preload, k_attr);
    s->AddReal("type", sprite->spriteType, k_attr);
    s->AddReal("bbox_left", sprite->bboxLeft, k_attr);
    s->AddReal("bbox_top", sprite->bboxTop, k_attr);
    s->AddReal("bbox_right", sprite->bboxRight, k_attr);
    s->AddReal("bbox_bottom", sprite->bboxBottom, k_attr);
    s->AddString("name", sprite->name ? sprite->name : "", k_attr);
    const bool bitmap = sprite->spriteType == k_sprite_bitmap;
    const bool no_entry = bitmap && (sprite->frameTPEs == nullptr || sprite->frameCount <= 0 || sprite->frameTPEs[0] == nullptr);
    s->AddReal("num_subimages", no_entry ? 0 : sprite->frameCount, k_attr);
    // Sprites carry no playback sequence of their own until sequences are read.
    s->AddReal("frame_speed", 1, k_attr);
    s->AddReal("frame_type", -1, k_attr);
    s->AddBool("use_mask", sprite->collisionKind == 1, k_attr);
    s->AddBool("rotated_bounds", sprite->collisionKind == 2, k_attr);
    s->AddReal("num_masks", sprite->maskCount, k_attr);
    if (bitmap) {
        const int32_t n = sprite->frameCount > 0 ? sprite->frameCount : 0;
        add_array(s, "frames", size_t(n), [&](RValue* cell, size_t i) {
            describe_frame(new_struct(cell), sprite->frameTPEs ? sprite->frameTPEs[i] : nullptr);
        });
    }
    if (sprite->spriteType == k_sprite_skeleton && sprite->skeleton && sprite->skeleton->skeletonData)
        describe_skeleton(s, sprite->skeleton);
    if (sprite->nineSlice) {
        s->AddObject("nineslice", sprite->nineSlice, k_attr);
    } else {
        add_undefined(s, "nineslice");
    }
    // Without a sequence: "frame_info", then "messages", both undefined.
    add_undefined(s, "frame_info");
    add_undefined(s, "messages");
}

const BuiltinSupply k_rows[] = {
    {"sprite_get_info", F_SpriteGetInfo},
};

}  // namespace

int32_t Sprite_ProvideInfoBuiltins() { return Builtin_SupplyAll(k_rows); }
