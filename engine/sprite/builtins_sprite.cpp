// Script-facing sprite built-ins: the draw_sprite family (rows of the graphics group) and the
// sprite rows of the resource group, as thin adapters over the typed sprite operations; and
// the sprite area's install.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/padded_args.h"
#include "engine/script/builtin_rows.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_draw_ext.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

namespace {

using Args = PaddedArgs;

void sprite_ref(RValue& result, int32_t index)
{
    value_from_asset_ref(&result, int64_t(k_RefSprite) << 32 | int64_t(uint32_t(index)));
}

// A negative sub-image in an instance's context means the instance's image index; any other
// self (a struct in a method) passes it on unchanged.
float subimage(CInstance* self, float subimg)
{
    return subimg < 0.0f && Instance_IsInstance(self) ? self->m_image_index : subimg;
}

CSprite* renderable(int32_t index)
{
    CSprite* s = Sprite_AtIndex(index);
    if (!s) RaiseError("Unable to render sprite %d\n", index);
    return s;
}

// The refusals of the forms that draw bitmap frames only.
bool kind_refused(const CSprite* s, const char* name, bool vectors_too)
{
    if (vectors_too && s->spriteType == k_sprite_vector) {
        RaiseError("%s: not supported for vector sprites", name);
        return true;
    }
    if (s->spriteType == k_sprite_skeleton) {
        RaiseError("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

} // namespace

void Sprite_DrawExt(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha)
{
    if (CSprite* s = renderable(sprite))
        s->Draw(subimage(self, subimg), x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha);
}

void Sprite_DrawPartExt(CInstance* self, int32_t sprite, float subimg, float left, float top, float width,
                        float height, float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    CSprite* s = renderable(sprite);
    if (!s || kind_refused(s, "draw_sprite_part_ext", true)) return;
    s->DrawPart(subimage(self, subimg), left, top, width, height, x, y, xscale, yscale, colour & 0xFFFFFF, alpha);
}

namespace {

// ---- drawing ----

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    if (!RequireInstanceContext(reinterpret_cast<QJObjectBase*>(self))) return;
    CSprite* s = Sprite_AtIndex(self->m_sprite_index);
    if (!s) return;
    s->Draw(self->GetImageIndex(), self->m_x, self->m_y, self->m_image_xscale, self->m_image_yscale,
            self->m_image_angle, self->m_image_blend, self->m_image_alpha);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    if (CSprite* s = renderable(a.i(0))) s->DrawSimple(subimage(self, a.f(1)), a.f(2), a.f(3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 9);
    Sprite_DrawExt(self, a.i(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.u(7), a.f(8));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 16);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_general", true)) return;
    s->DrawGeneral(subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.f(9), a.f(10),
                   a.u(11), a.u(12), a.u(13), a.u(14), a.f(15));
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_part", true)) return;
    s->DrawPart(subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), 1.0f, 1.0f, 0xFFFFFF,
                Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 12);
    Sprite_DrawPartExt(self, a.i(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.f(9), a.u(10),
                       a.f(11));
}

void F_DrawSpritePos(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 11);
    CSprite* s = Sprite_AtIndex(a.i(0));
    if (!s) {
        RaiseError("Trying to draw non-existing sprite.");
        return;
    }
    if (kind_refused(s, "draw_sprite_pos", true)) return;
    s->DrawPos(subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.f(9), 0xFFFFFFFFu,
               a.f(10));
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 6);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_stretched", false)) return;
    s->DrawStretched(subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_stretched_ext", false)) return;
    s->DrawStretched(subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), a.u(6) & 0xFFFFFF, a.f(7));
}

void draw_tiled(CSprite* s, float sub, float x, float y, float xs, float ys, uint32_t colour, float alpha)
{
    int32_t w = 0, h = 0;
    const SpriteAreaHooks& hooks = Sprite_AreaHooks();
    if (!hooks.room_size || !hooks.room_size(&w, &h)) return;
    s->DrawTiled(sub, x, y, xs, ys, true, true, 0.0f, 0.0f, float(w), float(h), colour, alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_tiled", false)) return;
    draw_tiled(s, subimage(self, a.f(1)), a.f(2), a.f(3), 1.0f, 1.0f, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    CSprite* s = renderable(a.i(0));
    if (!s || kind_refused(s, "draw_sprite_tiled_ext", false)) return;
    draw_tiled(s, subimage(self, a.f(1)), a.f(2), a.f(3), a.f(4), a.f(5), a.u(6) & 0xFFFFFF, a.f(7));
}

// ---- resources ----

void sprite_changed(int32_t index)
{
    if (Sprite_AreaHooks().instances_sprite_changed) Sprite_AreaHooks().instances_sprite_changed(index);
}

// The sprite an argument names in one of the resource built-ins' modes (null when absent).
int32_t sprite_index(const Args& a, int i, AssetArgMode mode, bool* ok = nullptr)
{
    return AssetArg_Index(a.get(), i, k_AssetSprite, mode, ok);
}
CSprite* strict_sprite(const Args& a, int i) { return Sprite_AtIndex(sprite_index(a, i, AssetArgMode::Strict)); }

void F_SpriteExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, Sprite_AtIndex(sprite_index(a, 0, AssetArgMode::Exists)) != nullptr ? 1 : 0);
}

void F_SpriteGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    bool ok = true;
    const int32_t index = sprite_index(a, 0, AssetArgMode::Name, &ok);
    if (ok) RValue_InitString(&r, Sprite_GetName(index));
}

// The numeric getters: -1 when the sprite is absent. The frame count and width read their
// argument as the name getters do (no range check); the others strictly.
template <typename Get>
void getter(RValue& r, int argc, RValue* args, Get get, AssetArgMode mode = AssetArgMode::Strict)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1.0);
    const CSprite* s = Sprite_AtIndex(sprite_index(a, 0, mode));
    if (s) value_from_real(&r, double(get(s)));
}

// ---- texture values and coordinates of frames ----

// The sprite of a texture built-in: the reference's type is checked, a missing sprite raises.
CSprite* texture_sprite(const Args& a)
{
    CSprite* s = Sprite_AtIndex(sprite_index(a, 0, AssetArgMode::Name));
    if (!s) RaiseError("Trying to get texture from non-existing sprite.");
    return s;
}

void F_SpriteGetUVs(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* s = texture_sprite(a);
    if (!s) return;
    if (s->spriteType != k_sprite_bitmap) {
        RaiseError("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    // A negative sub-image is the calling instance's image index, floored.
    double sub = std::floor(double(subimage(self, a.f(1))));
    if (!std::isfinite(sub)) sub = 0;
    const int32_t frame = s->WrapFrame(int32_t(std::fmod(sub, double(s->frameCount > 0 ? s->frameCount : 1))));
    const TPE* entry = s->frameTPEs && frame < s->frameCount ? s->frameTPEs[frame] : nullptr;
    double uvs[8];
    TextureEntry_UVs(entry, uvs);
    Array_CreateFromReals(&r, 8, uvs);
}

void F_SpriteGetTexture(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* s = texture_sprite(a);
    if (!s) return;
    value_from_real(&r, -1.0);
    if (kind_refused(s, "sprite_get_texture", true)) return;
    const intptr_t texture = s->GetTexture(a.i(1));
    if (texture != -1) value_from_ptr(&r, reinterpret_cast<void*>(texture));
}

void F_SpriteGetNumber(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->frameCount; }, AssetArgMode::Name); }
void F_SpriteGetWidth(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->width; }, AssetArgMode::Name); }
void F_SpriteGetHeight(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->height; }); }
void F_SpriteGetXOffset(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->xOrigin; }); }
void F_SpriteGetYOffset(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->yOrigin; }); }
void F_SpriteGetBBoxMode(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->bboxMode; }); }
void F_SpriteGetBBoxLeft(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->bboxLeft; }); }
void F_SpriteGetBBoxRight(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->bboxRight; }); }
void F_SpriteGetBBoxTop(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->bboxTop; }); }
void F_SpriteGetBBoxBottom(RValue& r, CInstance*, CInstance*, int n, RValue* a) { getter(r, n, a, [](const CSprite* s) { return s->bboxBottom; }); }

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 9);
    CSprite* s = strict_sprite(a, 0);
    if (!s || s->frameCount <= 0) return;
    if (s->spriteType == k_sprite_vector) {
        RaiseError("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    const int32_t kind = a.i(7);
    s->collisionKind = kind == 1 ? k_collide_box : k_collide_precise;
    const float box[4] = {a.f(3), a.f(4), a.f(5), a.f(6)};
    s->CreateCollisionMask(QJGR(args, 1) > 0.0, a.i(2), box, kind, a.u(8) << 24);
    sprite_changed(s->index);
}

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    CSprite* s = strict_sprite(a, 0);
    if (!s) return;
    s->xOrigin = a.i(1);
    s->yOrigin = a.i(2);
    s->ComputeCullRadius();
    sprite_changed(s->index);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* s = strict_sprite(a, 0);
    if (!s) return;
    s->SetBBoxMode(a.i(1));
    sprite_changed(s->index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 5);
    CSprite* s = strict_sprite(a, 0);
    if (!s) return;
    const float box[4] = {a.f(1), a.f(2), a.f(3), a.f(4)};
    s->SetBBox(box);
    sprite_changed(s->index);
}

void F_SpriteCreateFromSurface(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 9);
    sprite_ref(r, Sprite_CreateFromSurface(a.i(0), a.i(1), a.i(2), a.i(3), a.i(4), QJGR(args, 5) > 0.0,
                                           QJGR(args, 6) > 0.0, a.i(7), a.i(8)));
}

void F_SpriteDelete(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const int32_t index = sprite_index(a, 0, AssetArgMode::Strict);
    value_from_real(&r, Sprite_AtIndex(index) ? (Sprite_Delete(index) ? 1.0 : 0.0) : -1.0);
}

void F_SpriteDuplicate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    sprite_ref(r, Sprite_Duplicate(sprite_index(a, 0, AssetArgMode::Strict)));
}

// The refusals sprite_assign and sprite_merge share, in their order; false after raising one.
bool pair_accepted(const char* verb, const char* missing, const CSprite* d, const CSprite* s)
{
    if (!d || !s) {
        RaiseError("%s", missing);
        return false;
    }
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    } refusals[] = {
        {d, k_sprite_vector, "not supported for vector sprites - destination sprite is a vector sprite"},
        {s, k_sprite_vector, "not supported for vector sprites - source sprite is a vector sprite"},
        {d, k_sprite_skeleton, "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {s, k_sprite_skeleton, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& r : refusals) {
        if (r.sprite->spriteType == r.kind) {
            RaiseError("%s: %s", verb, r.text);
            return false;
        }
    }
    return true;
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    if (pair_accepted("sprite_assign", "Cannot assign to or from non-existing sprite", strict_sprite(a, 0),
                      strict_sprite(a, 1)))
        Sprite_Assign(a.i(0), a.i(1));
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* d = strict_sprite(a, 0);
    CSprite* s = strict_sprite(a, 1);
    if (pair_accepted("sprite_merge", "Cannot merge to or from non-existing sprite", d, s)) d->AddFromSprite(s);
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSprite* d = strict_sprite(a, 0);
    CSprite* s = strict_sprite(a, 1);
    if (!d || !s) return;
    if (d->spriteType == k_sprite_vector) {
        RaiseError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (s->spriteType == k_sprite_vector) {
        RaiseError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
                   "from is a vector sprite");
        return;
    }
    d->SetAlphaFromSprite(s);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    CSprite* d = strict_sprite(a, 0);
    if (!d) return;
    if (d->spriteType == k_sprite_vector) {
        RaiseError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    if (d->bitmapCount == 0 && d->frameCount > 0) {
        RaiseError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    TBitmap* bitmap = GR_Surface_Screenshot_Part(a.i(1), a.i(2), a.i(3), a.i(4), a.i(5));
    if (!bitmap) return;
    const bool remove_background = QJGR(a.get(), 6) > 0.0;
    d->AddFromBitmap(bitmap, remove_background, QJGR(a.get(), 7) > 0.0, !remove_background);
    delete bitmap;
}

const BuiltinFunction k_graphics_rows[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
};

// The sprite rows of the resource group.
const BuiltinFunction k_resource_rows[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
};

}  // namespace

BuiltinFn Sprite_BuiltinFunction(const char* name)
{
    if (name == nullptr) return nullptr;
    for (const BuiltinFunction& row : k_graphics_rows)
        if (std::strcmp(row.name, name) == 0) return row.function;
    for (const BuiltinFunction& row : k_resource_rows)
        if (std::strcmp(row.name, name) == 0) return row.function;
    return nullptr;
}

void Sprite_ProvideBuiltins()
{
    // Sprites as an asset kind: strict reads refuse an empty slot as well as a number out of range.
    AssetKindOps sprites{Sprite_Count, [](int32_t i) { return Sprite_AtIndex(i) != nullptr; },
                         [](int32_t i) { return Sprite_AtIndex(i) ? Sprite_GetName(i) : static_cast<const char*>(nullptr); },
                         Sprite_Find, [](std::vector<int32_t>& out) { Sprite_CollectIds(&out); }};
    sprites.empty_slot_is_invalid = true;
    Asset_RegisterKind(k_AssetSprite, sprites);
    Builtin_SupplyAll(k_graphics_rows);
    Builtin_SupplyAll(k_resource_rows);
    Sprite_ProvideInfoBuiltins();
    Sprite_ProvideNineSliceBuiltins();
    Sprite_ProvideSkeletonBuiltins();
    Sprite_ProvideAddBuiltins();
}

void Sprite_Install()
{
    Sprite_RegisterReader();
    Sprite_InstallShapes();
    Sprite_InstallTextHooks();
    Sprite_ProvideBuiltins();
}
