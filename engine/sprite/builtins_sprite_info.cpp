// sprite_get_info: a sprite described to scripts as a struct (size, origin, flags, bounding
// box, frames and their texture entries, masks, nine-slice data and sequence keys).
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/texture_page.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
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
        RValue frames;
        frames.arr = RefArray_Create();
        frames.kind = uint32_t(RValueKind::Array);
        frames.flags = 0;
        const int32_t n = sprite->frameCount > 0 ? sprite->frameCount : 0;
        if (n > 0) RefArray_EnsureLength(frames.arr, n);
        for (int32_t i = 0; i < n; ++i) {
            RValue* cell = &frames.arr->m_items[i];
            describe_frame(new_struct(cell), sprite->frameTPEs ? sprite->frameTPEs[i] : nullptr);
        }
        add_owned(s, "frames", &frames);
    }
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
