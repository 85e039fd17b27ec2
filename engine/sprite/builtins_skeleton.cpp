// Script-facing skeleton built-ins: animations, tracks, skins, attachments, slots, bones,
// bounds and drawing, as thin adapters over CSkeletonSprite and CSkeletonInstance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/script/with_iterator.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

namespace {

using Args = PaddedArgs;

RValue* new_array(RValue& r, int32_t n)
{
    r.arr = RefArray_Create();
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
    if (n > 0) RefArray_EnsureLength(r.arr, n);
    return r.arr->m_items;
}

// The calling instance's skeleton state; null (the initial result stays) when it has none.
CSkeletonInstance* state_of(CInstance* self)
{
    if (!RequireInstanceContext(self)) return nullptr;
    return Instance_GetSkeleton(self);
}

CSprite* sprite_arg(const Args& a, int i) { return Sprite_AtIndex(AssetArg_Index(a.get(), i, k_AssetSprite, AssetArgMode::Strict, nullptr)); }

CSprite* skeleton_sprite_arg(const Args& a, int i, const char* refusal)
{
    CSprite* s = sprite_arg(a, i);
    if (!s || s->spriteType != k_sprite_skeleton || !s->skeleton) {
        RaiseError("%s", refusal);
        return nullptr;
    }
    return s;
}

// An optional name: undefined (or a missing argument) gives none.
std::string name_arg(const Args& a, int i, bool* given)
{
    const RValue& v = a.get()[i];
    *given = !v.Is(RValueKind::Undefined) && !v.Is(RValueKind::Unset);
    return *given ? a.s(i) : std::string();
}

// ---- animations and tracks ----

void F_AnimationSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, 0);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    const bool loop = argc < 2 || a.b(1);
    const std::string name = a.s(0);
    if (!st->SetAnimation(name.c_str(), loop, self)) {
        self->m_image_index = 0;
        st->SetTrackFrame(Sprite_AtIndex(self->m_sprite_index), 0, 0);
    }
    value_from_real(&r, 1);
}

void F_AnimationSetExt(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    value_from_real(&r, 0);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    const int32_t track = a.i(1);
    const std::string name = a.s(0);
    if (!st->SetTrackAnimation(name.c_str(), track, argc < 3 || a.b(2), self) && track == 0) {
        self->m_image_index = 0;
        st->SetTrackFrame(Sprite_AtIndex(self->m_sprite_index), 0, 0);
    }
    value_from_real(&r, 1);
}

void F_AnimationGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue_InitString(&r, "");
    CSkeletonInstance* st = state_of(self);
    if (st) RValue_AssignString(&r, st->GetTrackAnimationName(argc == 1 ? a.i(0) : 0).c_str());
}

void F_AnimationMix(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->SetMix(a.s(0).c_str(), a.s(1).c_str(), a.f(2));
        value_from_real(&r, 1);
    }
}

void F_AnimationClear(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->ClearTrack(a.i(0), argc >= 2 && a.b(1), argc >= 3 ? a.f(2) : 0.0f);
        value_from_real(&r, 0);
    }
}

void F_AnimationGetDuration(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, 0);
    if (CSkeletonInstance* st = state_of(self)) value_from_real(&r, st->GetAnimationDuration(a.s(0).c_str()));
}

void F_AnimationGetFrames(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, 0);
    if (CSkeletonInstance* st = state_of(self))
        value_from_real(&r, st->GetAnimationFrames(Sprite_AtIndex(self->m_sprite_index), a.s(0).c_str()));
}

void F_AnimationGetFrame(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->UpdateFromInstance(self);
        value_from_real(&r, st->GetTrackFrame(Sprite_AtIndex(self->m_sprite_index), a.i(0)));
    }
}

void F_AnimationSetFrame(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->SetTrackFrame(Sprite_AtIndex(self->m_sprite_index), a.i(0), a.f(1));
        value_from_real(&r, 0);
    }
}

void F_AnimationGetPosition(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    st->UpdateFromInstance(self);
    const int32_t track = a.i(0);
    const CSprite* sprite = Sprite_AtIndex(self->m_sprite_index);
    const int32_t n = int32_t(st->GetTrackFrameCount(sprite, track));
    if (n == 0) return;
    const double p = double(int32_t(st->GetTrackFrame(sprite, track))) / double(n);
    value_from_real(&r, std::clamp(p, 0.0, 1.0));
}

void F_AnimationSetPosition(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    value_from_real(&r, 0);
    const int32_t track = a.i(0);
    const CSprite* sprite = Sprite_AtIndex(self->m_sprite_index);
    const int32_t n = int32_t(st->GetTrackFrameCount(sprite, track));
    if (n == 0) return;
    const double pos = QJGR(a.get(), 1);
    double frac = std::isnan(pos) ? 0.0 : pos - std::trunc(pos);
    if (frac < 0) frac += 1;
    const int32_t frame = std::clamp(int32_t(std::trunc(double(n) * frac)), 0, n - 1);
    st->SetTrackFrame(sprite, track, float(frame));
}

void F_AnimationIsLooping(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_bool(&r, 0);
    if (CSkeletonInstance* st = state_of(self)) value_from_bool(&r, st->IsTrackLooping(a.i(0)));
}

void F_AnimationIsFinished(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_bool(&r, 0);
    if (CSkeletonInstance* st = state_of(self)) {
        st->UpdateFromInstance(self);
        value_from_bool(&r, st->IsTrackFinished(a.i(0)));
    }
}

void F_AnimationGetEventFrames(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CSkeletonInstance* st = state_of(self);
    int32_t count = 0;
    float* frames = st ? st->GetEventFrames(a.s(0).c_str(), a.s(1).c_str(), &count) : nullptr;
    if (!frames) {
        value_from_real(&new_array(r, 1)[0], -1);
        return;
    }
    RValue* items = new_array(r, count);
    for (int32_t i = 0; i < count; ++i) value_from_real(&items[i], frames[i]);
    delete[] frames;
}

// ---- skins ----

void F_SkinSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    if (CSkeletonSkin* skin = SkeletonSkin_FromValue(&a.get()[0])) {
        st->SetSkin(skin);
        return;
    }
    st->SetSkinByName(a.s(0).c_str());
    value_from_real(&r, 1);
}

void F_SkinGet(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    RValue_InitString(&r, "");
    if (CSkeletonInstance* st = state_of(self)) RValue_AssignString(&r, st->GetSkinName().c_str());
}

void F_SkinCreate(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_undefined(&r);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    RValue* list = &a.get()[1];
    if (!list->Is(RValueKind::Array) || !list->arr) {
        RaiseError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(list));
        return;
    }
    std::vector<std::string> names;
    const int32_t n = RefArray::Length(list->arr);
    for (int32_t i = 0; i < n; ++i) {
        RValue* e = &list->arr->m_items[i];
        if (!e->Is(RValueKind::String)) {
            RaiseError("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                       RValue_KindName(e));
            continue;
        }
        names.push_back(RValue_GetTextOrEmpty(e));
    }
    value_from_object(&r, st->CreateSkin(a.s(0).c_str(), names));
}

// ---- attachments ----

void attachment_from_sprite(RValue& r, CInstance* self, int argc, RValue* args, bool coloured, bool replace)
{
    Args a(argc, args, coloured ? 10 : 8);
    value_from_real(&r, -1);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    CSprite* s = Sprite_AtIndex(AssetArg_Index(a.get(), 1, k_AssetSprite, AssetArgMode::Exists, nullptr));
    const int32_t sub = a.i(2);
    if (!s || sub < 0) return;
    if (s->spriteType != k_sprite_bitmap) {
        DebugConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                              s->name ? s->name : "");
        return;
    }
    st->CreateAttachmentFromSprite(a.s(0).c_str(), s, sub, a.f(3), a.f(4), a.f(5), a.f(6), a.f(7),
                                   coloured ? a.u(8) : 0xFFFFFFFFu, coloured ? a.f(9) : 1.0f, replace);
    value_from_real(&r, 1);
}

void F_AttachmentCreate(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { attachment_from_sprite(r, self, argc, args, false, false); }
void F_AttachmentCreateColour(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { attachment_from_sprite(r, self, argc, args, true, false); }
void F_AttachmentReplace(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { attachment_from_sprite(r, self, argc, args, false, true); }
void F_AttachmentReplaceColour(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { attachment_from_sprite(r, self, argc, args, true, true); }

void F_AttachmentDestroy(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_undefined(&r);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    const std::string name = a.s(0);
    if (!st->DestroyAttachment(name.c_str()))
        DebugConsole().Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name.c_str());
}

void F_AttachmentExists(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_undefined(&r);
    if (CSkeletonInstance* st = state_of(self)) value_from_bool(&r, st->FindAttachment(nullptr, a.s(0).c_str(), true) != nullptr);
}

void F_AttachmentGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue_InitString(&r, "");
    if (CSkeletonInstance* st = state_of(self)) RValue_AssignString(&r, st->GetSlotAttachmentName(a.s(0).c_str()).c_str());
}

void F_AttachmentSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    CSkeletonInstance* st = state_of(self);
    if (!st) return;
    const std::string slot = a.s(0);
    const RValue& v = a.get()[1];
    if (v.Is(RValueKind::String)) {
        st->SetAttachment(slot.c_str(), RValue_GetTextOrEmpty(&v), false);
    } else if (v.Is(RValueKind::Number) && v.real == -1) {
        st->SetAttachment(slot.c_str(), nullptr, false);
    } else if (CSprite* s = Sprite_AtIndex(AssetArg_Index(a.get(), 1, k_AssetSprite, AssetArgMode::Exists, nullptr))) {
        const char* name = s->name ? s->name : "";
        if (!st->FindAttachment(slot.c_str(), name, false) && s->spriteType == k_sprite_bitmap)
            st->CreateAttachmentFromSprite(name, s, 0, float(s->xOrigin), float(s->yOrigin), 1, 1, 0, 0xFFFFFFFFu, 1, false);
        st->SetAttachment(slot.c_str(), name, false);
    }
    value_from_real(&r, 1);
}

void F_CollisionDrawSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->drawCollision = a.b(0);
        value_from_real(&r, 1);
    }
}

// ---- bones and slots ----

template <bool (CSkeletonInstance::*Op)(const char*, int32_t)>
void bone_data(RValue& r, CInstance* self, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) value_from_real(&r, (st->*Op)(a.s(0).c_str(), a.i(1)) ? 1 : 0);
}
void F_BoneDataGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { bone_data<&CSkeletonInstance::GetBoneData>(r, self, argc, args); }
void F_BoneDataSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { bone_data<&CSkeletonInstance::SetBoneData>(r, self, argc, args); }

template <bool (CSkeletonInstance::*Op)(CInstance*, const char*, int32_t)>
void bone_state(RValue& r, CInstance* self, int argc, RValue* args)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) value_from_real(&r, (st->*Op)(self, a.s(0).c_str(), a.i(1)) ? 1 : 0);
}
void F_BoneStateGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    // The bone's state is read from the pose at the instance's current frame.
    if (Instance_IsInstance(self))
        if (CSkeletonInstance* st = Instance_GetSkeleton(self)) st->UpdateFromInstance(self);
    bone_state<&CSkeletonInstance::GetBoneState>(r, self, argc, args);
}
void F_BoneStateSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) { bone_state<&CSkeletonInstance::SetBoneState>(r, self, argc, args); }

void F_SlotColourSet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        const std::string slot = a.s(0);
        st->SetSlotColour(slot.c_str(), a.u(1));
        st->SetSlotAlpha(slot.c_str(), a.f(2));
        value_from_real(&r, 1);
    }
}

void F_SlotColourGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) value_from_real(&r, double(st->GetSlotColour(a.s(0).c_str())));
}

void F_SlotAlphaGet(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) value_from_real(&r, st->GetSlotAlpha(a.s(0).c_str()));
}

void F_SlotDataInstance(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (CSkeletonInstance* st = state_of(self)) {
        st->ListSlotData(a.i(0));
        value_from_real(&r, 1);
    }
}

// ---- lists of a skeleton sprite ----

template <void (CSkeletonSprite::*Op)(int32_t) const>
void sprite_list(RValue& r, int argc, RValue* args, const char* refusal, bool result_one)
{
    Args a(argc, args, 2);
    value_from_real(&r, -1);
    CSprite* s = skeleton_sprite_arg(a, 0, refusal);
    if (!s) return;
    (s->skeleton->*Op)(a.i(1));
    if (result_one) value_from_real(&r, 1);
}
void F_AnimationList(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { sprite_list<&CSkeletonSprite::ListAnimations>(r, argc, args, "skeleton_animation_list: Sprite is not a Skeleton", false); }
void F_SkinList(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { sprite_list<&CSkeletonSprite::ListSkins>(r, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", false); }
void F_BoneList(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { sprite_list<&CSkeletonSprite::ListBones>(r, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", false); }
void F_SlotList(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { sprite_list<&CSkeletonSprite::ListSlots>(r, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", false); }
void F_SlotData(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { sprite_list<&CSkeletonSprite::ListSlotData>(r, argc, args, "skeleton_slot_map: Sprite is not a Skeleton", true); }

// ---- drawing ----

CSprite* drawable_skeleton(const Args& a)
{
    CSprite* s = sprite_arg(a, 0);
    return s && s->spriteType == k_sprite_skeleton && s->skeleton ? s : nullptr;
}

void F_DrawSkeleton(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 11);
    value_from_real(&r, -1);
    CSprite* s = drawable_skeleton(a);
    if (!s) return;
    bool has_anim, has_skin;
    const std::string anim = name_arg(a, 1, &has_anim), skin = name_arg(a, 2, &has_skin);
    CInstance* inst = Instance_IsInstance(self) && self->m_sprite_index == s->index ? self : nullptr;
    s->skeleton->DrawAnimation(has_anim ? anim.c_str() : nullptr, has_skin ? skin.c_str() : nullptr, a.f(3), a.f(4),
                               a.f(5), a.f(6), a.f(7), a.f(8), a.u(9), a.f(10), inst, s);
}

void F_DrawSkeletonTime(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 11);
    value_from_real(&r, -1);
    CSprite* s = drawable_skeleton(a);
    if (!s) return;
    bool has_anim, has_skin;
    const std::string anim = name_arg(a, 1, &has_anim), skin = name_arg(a, 2, &has_skin);
    s->skeleton->DrawAtTime(has_anim ? anim.c_str() : nullptr, has_skin ? skin.c_str() : nullptr, a.f(3), a.f(4), a.f(5),
                            a.f(6), a.f(7), a.f(8), a.u(9), a.f(10));
}

void F_DrawSkeletonCollision(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 9);
    value_from_real(&r, -1);
    CSprite* s = drawable_skeleton(a);
    if (!s) return;
    bool has_anim;
    const std::string anim = name_arg(a, 1, &has_anim);
    s->skeleton->DrawCollision(has_anim ? anim.c_str() : nullptr, a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), s);
}

void F_DrawSkeletonInstance(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Registered for four arguments; the rest read as undefined when the call has fewer.
    Args a(argc, args, 11);
    value_from_real(&r, -1);
    const int32_t id = a.i(0);
    CInstance* inst = FindInstanceById(id);
    if (!inst) {
        DebugConsole().Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSprite* s = Sprite_AtIndex(inst->m_sprite_index);
    CSkeletonInstance* st = Instance_GetSkeleton(inst);
    if (!s || s->spriteType != k_sprite_skeleton || !st) {
        DebugConsole().Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    bool has_anim, has_skin;
    const std::string anim = name_arg(a, 1, &has_anim), skin = name_arg(a, 2, &has_skin);
    s->skeleton->DrawInstanceCopy(st, has_anim ? anim.c_str() : nullptr, has_skin ? skin.c_str() : nullptr, a.f(3),
                                  a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.u(9), a.f(10));
}

// ---- bounds ----

void F_GetMinMax(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    float v[4] = {0, 0, 0, 0};
    CSkeletonInstance* st = state_of(self);
    if (st && !st->GetMinMax(&v[0], &v[1], &v[2], &v[3])) v[0] = v[1] = v[2] = v[3] = 0;
    RValue* items = new_array(r, 4);
    for (int i = 0; i < 4; ++i) value_from_real(&items[i], v[i]);
}

void F_GetNumBounds(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    CSkeletonInstance* st = state_of(self);
    value_from_real(&r, st ? st->GetNumBounds() : 0);
}

void F_GetBounds(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CSkeletonInstance* st = state_of(self);
    const char* name = nullptr;
    int32_t count = 0;
    if (!st || !st->GetBounds(a.i(0), &name, &count, nullptr)) {
        RValue* items = new_array(r, 2);
        value_from_real(&items[0], 0);
        RValue_InitString(&items[1], "");
        return;
    }
    std::vector<float> points(size_t(count) * 2);
    st->GetBounds(a.i(0), nullptr, nullptr, points.data());
    RValue* items = new_array(r, 2 + count * 2);
    value_from_real(&items[0], count);
    RValue_InitString(&items[1], name);
    for (size_t i = 0; i < points.size(); ++i) value_from_real(&items[2 + i], points[i]);
}

void F_FindSlot(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    value_from_undefined(&r);
    if (!RequireInstanceContext(self)) return;
    CSprite* s = Sprite_AtIndex(self->m_sprite_index);
    if (!s || s->spriteType != k_sprite_skeleton) return;
    s->FindSkeletonSlots(self, a.f(0), a.f(1), a.i(2));
}

const BuiltinSupply k_rows[] = {
    {"skeleton_animation_set", F_AnimationSet},
    {"skeleton_animation_get", F_AnimationGet},
    {"skeleton_animation_mix", F_AnimationMix},
    {"skeleton_animation_set_ext", F_AnimationSetExt},
    {"skeleton_animation_get_ext", F_AnimationGet},
    {"skeleton_animation_get_duration", F_AnimationGetDuration},
    {"skeleton_animation_get_frames", F_AnimationGetFrames},
    {"skeleton_animation_clear", F_AnimationClear},
    {"skeleton_skin_set", F_SkinSet},
    {"skeleton_skin_get", F_SkinGet},
    {"skeleton_skin_create", F_SkinCreate},
    {"skeleton_attachment_set", F_AttachmentSet},
    {"skeleton_attachment_get", F_AttachmentGet},
    {"skeleton_attachment_create", F_AttachmentCreate},
    {"skeleton_attachment_create_colour", F_AttachmentCreateColour},
    {"skeleton_attachment_create_color", F_AttachmentCreateColour},
    {"skeleton_attachment_replace", F_AttachmentReplace},
    {"skeleton_attachment_replace_colour", F_AttachmentReplaceColour},
    {"skeleton_attachment_replace_color", F_AttachmentReplaceColour},
    {"skeleton_attachment_destroy", F_AttachmentDestroy},
    {"skeleton_attachment_exists", F_AttachmentExists},
    {"skeleton_collision_draw_set", F_CollisionDrawSet},
    {"skeleton_bone_data_get", F_BoneDataGet},
    {"skeleton_bone_data_set", F_BoneDataSet},
    {"skeleton_bone_state_get", F_BoneStateGet},
    {"skeleton_bone_state_set", F_BoneStateSet},
    {"draw_skeleton", F_DrawSkeleton},
    {"draw_skeleton_time", F_DrawSkeletonTime},
    {"draw_skeleton_instance", F_DrawSkeletonInstance},
    {"draw_skeleton_collision", F_DrawSkeletonCollision},
    {"skeleton_animation_list", F_AnimationList},
    {"skeleton_skin_list", F_SkinList},
    {"skeleton_bone_list", F_BoneList},
    {"skeleton_slot_list", F_SlotList},
    {"skeleton_slot_data", F_SlotData},
    {"skeleton_slot_data_instance", F_SlotDataInstance},
    {"skeleton_slot_colour_set", F_SlotColourSet},
    {"skeleton_slot_color_set", F_SlotColourSet},
    {"skeleton_slot_colour_get", F_SlotColourGet},
    {"skeleton_slot_color_get", F_SlotColourGet},
    {"skeleton_slot_alpha_get", F_SlotAlphaGet},
    {"skeleton_animation_get_frame", F_AnimationGetFrame},
    {"skeleton_animation_set_frame", F_AnimationSetFrame},
    {"skeleton_animation_is_looping", F_AnimationIsLooping},
    {"skeleton_animation_is_finished", F_AnimationIsFinished},
    {"skeleton_animation_get_position", F_AnimationGetPosition},
    {"skeleton_animation_set_position", F_AnimationSetPosition},
    {"skeleton_animation_get_event_frames", F_AnimationGetEventFrames},
    {"skeleton_get_minmax", F_GetMinMax},
    {"skeleton_get_num_bounds", F_GetNumBounds},
    {"skeleton_get_bounds", F_GetBounds},
    {"skeleton_find_slot", F_FindSlot},
};

}  // namespace

int32_t Sprite_ProvideSkeletonBuiltins() { return Builtin_SupplyAll(k_rows); }
