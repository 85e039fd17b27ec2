// Connects instance behaviour to the areas that own what it reads: sprites (frame counts,
// sizes, playback speed and collision kinds), room layers (the layer variable and depth
// changes), the frame loop (delta time) and the update's image advance and motion step.
#include "engine/app/app_install.h"

#include <algorithm>

#include "engine/core/instance.h"
#include "engine/draw/draw_state.h"
#include "engine/gfx/graphics_device.h"
#include "engine/layer/layer_manager.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_tree.h"
#include "engine/object/motion.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/game_speed.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_table.h"
#include "platform/gpu/gpu.h"

namespace {

// ---- sprites ----

float sprite_frame_count(CInstance*, int32_t sprite)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    return s != nullptr ? float(s->frameCount) : 0.0f;
}

int32_t sprite_collision_kind(int32_t sprite)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    return s != nullptr ? s->collisionKind : 0;
}

bool sprite_metrics(int32_t sprite, float* w, float* h, float* xorigin, float* yorigin)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr) return false;
    *w = float(s->width);
    *h = float(s->height);
    *xorigin = float(s->xOrigin);
    *yorigin = float(s->yOrigin);
    return true;
}

// Every instance that shows or masks with the sprite gets its box recomputed.
void instances_sprite_changed(int32_t sprite)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    auto mark = [sprite](CInstance* inst) {
        if (inst->m_sprite_index == sprite || inst->m_mask_index == sprite) inst->m_inst_flags |= k_IfBoxDirty;
    };
    for (CInstance* inst : room->active.Snapshot()) mark(inst);
    for (CInstance* inst : room->deactivated.Snapshot()) mark(inst);
}

// ---- the image advance of the update ----

// The index passing either end of its n frames wraps once; true when it wrapped.
bool wrap_image(CInstance* inst, float n)
{
    if (inst->m_image_index >= n) {
        inst->m_frame_advance += n;
        inst->m_image_index -= n;
        return true;
    }
    if (inst->m_image_index < 0.0f) {
        inst->m_frame_advance -= n;
        inst->m_image_index += n;
        return true;
    }
    return false;
}

// The image index moves by the image speed, scaled by the sprite's playback speed: per game
// frame (speed type 1) or per second (any other type, divided by the game speed). True when it
// passed either end of the frames and wrapped (Animation End is then due).
bool advance_image(CInstance* inst)
{
    const CSprite* s = Sprite_AtIndex(inst->m_sprite_index);
    // A plain sprite's frame count is its own; skeleton sprites ask the instance's state.
    const bool plain = s != nullptr && s->spriteType != k_sprite_skeleton;
    // Sprite_InstanceImageIndex's choice, made here without the call.
    float index = plain && inst->m_skeleton == nullptr ? inst->m_image_index : inst->GetImageIndex();
    if (s == nullptr) {
        index += inst->m_image_speed;
    } else if (s->playbackSpeedType == 1) {
        index += inst->m_image_speed * s->playbackSpeed;
    } else {
        const float fps = float(Game_Speed().GetFPS());
        if (fps != 0.0f) index += s->playbackSpeed / fps * inst->m_image_speed;
    }
    inst->m_image_index = index;
    return wrap_image(inst, plain ? float(s->frameCount) : inst->GetImageNumber());
}

// The update's walk before the Begin Step (UpdateHooks::advance_images). Until an image wraps
// no code runs, so the sprite an index names, its playback speed and the game speed stay what
// they were at the first instance: an instance of a plain sprite without a skeleton, after one
// of the same sprite, takes the step and frame count found for that one. The step is the same
// product advance_image makes (the game speed's quotient first, then times the image speed).
size_t advance_images(CInstance* const* list, size_t count, bool* wrapped)
{
    int32_t sprite = 0;
    bool known = false;     // whether the figures below are sprite's
    bool plain = false;     // sprite is a plain sprite
    bool moves = false;     // the index moves (the game speed is not 0, or the speed is per frame)
    float step = 0.0f, frames = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        CInstance* inst = list[i];
        inst->m_xprevious = inst->m_x;
        inst->m_yprevious = inst->m_y;
        if (!known || inst->m_sprite_index != sprite) {
            sprite = inst->m_sprite_index;
            known = true;
            const CSprite* s = Sprite_AtIndex(sprite);
            plain = s != nullptr && s->spriteType != k_sprite_skeleton;
            if (plain) {
                frames = float(s->frameCount);
                if (s->playbackSpeedType == 1) {
                    moves = true;
                    step = s->playbackSpeed;
                } else {
                    const float fps = float(Game_Speed().GetFPS());
                    moves = fps != 0.0f;
                    step = moves ? s->playbackSpeed / fps : 0.0f;
                }
            }
        }
        bool wrap;
        if (plain && inst->m_skeleton == nullptr) {
            if (moves) inst->m_image_index += step * inst->m_image_speed;
            wrap = wrap_image(inst, frames);
        } else {
            wrap = advance_image(inst);
        }
        if (wrap) {
            *wrapped = true;
            return i + 1;
        }
    }
    return count;
}

// ---- layers ----

bool instance_layer(CInstance* inst, int32_t* layer_id)
{
    CRoom* room = Runner_CurrentRoom();
    CLayer* layer = room != nullptr ? CLayerManager::GetLayerFromID(room, inst->m_layer_id) : nullptr;
    if (layer == nullptr || layer->dynamic) return false;
    *layer_id = layer->id;
    return true;
}

bool layer_exists(int32_t layer_id)
{
    CRoom* room = Runner_CurrentRoom();
    return room != nullptr && CLayerManager::GetLayerFromID(room, layer_id) != nullptr;
}

void move_to_layer(CInstance* inst, int32_t layer_id)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) {
        inst->m_layer_id = layer_id;
        return;
    }
    CLayerManager::RemoveInstance(room, inst);
    inst->m_layer_id = layer_id;
    if (CLayer* layer = CLayerManager::GetLayerFromID(room, layer_id))
        CLayerManager::AddInstanceToLayer(room, layer, inst);
}

// A depth write moves the instance between layers after the stage (once per change list).
void depth_changed(CInstance* inst)
{
    Deferred_RemoveLayerMove(inst);
    Deferred_AddLayerMove(inst);
}

uint32_t object_flags(int32_t object_index)
{
    const ObjectDef* def = ObjectDef_Find(object_index);
    return def != nullptr ? def->m_flags : 0;
}

const char* object_name(int32_t object_index)
{
    return ObjectDef_Find(object_index) != nullptr ? Object_GetName(object_index) : nullptr;
}

// One bit per sample count the device can draw a colour target with exactly: 2, 4, 8 and 16.
int32_t display_aa()
{
    platform::gpu::IDevice* device = gfx::Graphics_Device();
    if (device == nullptr) return 0;
    int32_t flags = 0;
    for (int n = 2; n <= 16; n *= 2)
        if (device->SupportsSamples(platform::gpu::TextureFormat::Rgba8, n)) flags |= n;
    return flags;
}

}  // namespace

void App_InstallInstances()
{
    InstanceServices& s = InstanceHooks();
    s.sprite_frame_count = sprite_frame_count;
    s.sprite_collision_kind = sprite_collision_kind;
    s.default_depth = Draw_GetDepth;

    InstanceVarHooks& v = InstanceVar_Hooks();
    v.compute_bbox = [](CInstance* inst) { Instance_ComputeBoundingBox(inst, true); };
    v.collision_all_mode = [] {
        const CollisionTreeHooks& tree = Object_CollisionTreeHooks();
        return tree.all_instances_mode != nullptr && tree.all_instances_mode();
    };
    v.object_flags = object_flags;
    v.object_name = object_name;
    v.depth_changed = depth_changed;
    v.sprite_exists = [](int32_t sprite) { return Sprite_AtIndex(sprite) != nullptr; };
    v.sprite_count = Sprite_Count;
    v.sprite_metrics = sprite_metrics;
    v.instance_layer = instance_layer;
    v.layer_exists = layer_exists;
    v.move_to_layer = move_to_layer;
    v.delta_time = [] { return int64_t(Frame_Timing().frame_delta); };
    v.display_aa = display_aa;

    Sprite_AreaHooks().instances_sprite_changed = instances_sprite_changed;

    UpdateHooks& u = Update_Hooks();
    u.advance_images = advance_images;
    u.apply_friction_gravity = Instance_ApplyFrictionAndGravity;
    u.advance_path = Instance_AdvancePath;
    u.follows_path = Instance_FollowsPath;
    Collision_Services().advance_path = Instance_AdvancePath;
}
