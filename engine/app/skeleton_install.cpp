// Skeleton sprites in the running game: the runtime's memory and page hooks, the sprite
// hooks that draw and free skeleton data, the instance hooks of skeleton states and frame
// counts, the start-up error count and the event map of skeleton events.
#include "engine/app/app_install.h"

#include "engine/core/instance.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"

float Skeleton_SpriteFrameCount(CInstance* inst, int32_t sprite);
void Skeleton_ScaleFrame(CInstance* inst, float factor);
void* Skeleton_MaskState(CInstance* inst);
int32_t Sprite_SkeletonErrors(const char** last);

namespace {

// The event map that event_data names: a skeleton event's while one runs, else the one of the
// area installed before (gestures).
int32_t (*g_previous_event_data)() = nullptr;

int32_t event_data_map()
{
    const int32_t own = Skeleton_EventDataMap();
    if (own >= 0) return own;
    return g_previous_event_data ? g_previous_event_data() : -1;
}

}  // namespace

void App_InstallSkeletons()
{
    Skeleton_InstallRuntimeHooks();

    SpriteAreaHooks& h = Sprite_AreaHooks();
    h.skeleton_draw = [](CSkeletonSprite* skeleton, float subimg, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha, CSprite* sprite) {
        if (skeleton) skeleton->Draw(subimg, x, y, xs, ys, angle, colour, alpha, sprite);
    };

    InstanceServices& s = InstanceHooks();
    s.sprite_is_skeleton = [](int32_t sprite) {
        const CSprite* p = Sprite_AtIndex(sprite);
        return p != nullptr && p->spriteType == k_sprite_skeleton;
    };
    s.sprite_frame_count = Skeleton_SpriteFrameCount;
    s.release_stale_skeleton = Skeleton_ReleaseStale;
    s.scale_skeleton_frame = Skeleton_ScaleFrame;
    s.mask_skeleton = Skeleton_MaskState;
    s.free_skeleton = Skeleton_FreeInstanceState;

    RunnerHooks().spine_error_count = Sprite_SkeletonErrors;

    InstanceVarHooks& v = InstanceVar_Hooks();
    if (v.event_data_map != event_data_map) g_previous_event_data = v.event_data_map;
    v.event_data_map = event_data_map;
}
