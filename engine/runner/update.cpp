// The update order of one frame with its early stop on a pending room change, the deferred
// lists it flushes after every stage, and the image advance of each instance. Activation
// changes and object relinks are the object area's lists (instance_state.h); the layer moves
// and particle-system moves are kept here.
#include "engine/runner/update.h"

#include <algorithm>

#include "engine/core/instance.h"
#include "engine/debug/profiler.h"
#include "engine/object/instance_state.h"
#include "engine/object/motion.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"

namespace {

constexpr int32_t k_other = 7;
constexpr int32_t k_other_animation_end = 7;
constexpr int32_t k_other_end_of_path = 8;

struct DeferredLists {
    std::vector<CInstance*> layer_moves;
    std::vector<int32_t> particle_systems;
};
DeferredLists g_deferred;

bool remove_from(std::vector<CInstance*>& list, CInstance* inst) {
    auto it = std::find(list.begin(), list.end(), inst);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool pending() { return PendingRoom != -1; }

// Runs a stage hook, flushes and tells whether the update is to stop.
template <typename Fn, typename... Args>
bool stage(Fn fn, Args... args) {
    if (fn != nullptr) fn(args...);
    Run_ProcessDeferred();
    return pending();
}

// The previous position and the image advance of one instance without the sprite subsystem,
// where every sprite counts in frames per game frame at speed 1; true when the image wrapped.
bool advance_image(CInstance* inst) {
    inst->m_xprevious = inst->m_x;
    inst->m_yprevious = inst->m_y;
    inst->m_image_index += inst->m_image_speed;
    float n = inst->GetImageNumber();
    if (inst->m_image_index >= n) {
        inst->m_image_index -= n;
        return true;
    }
    if (inst->m_image_index < 0) {
        inst->m_image_index += n;
        return true;
    }
    return false;
}

// Whether the instance follows a path, as the hook answers. With the object subsystem's own
// answer an instance without a path record (most of them) answers no without the call.
bool follows_path(const UpdateHooks& u, CInstance* inst) {
    if (u.follows_path == Instance_FollowsPath && inst->m_path_timeline == nullptr) return false;
    return u.follows_path != nullptr && u.follows_path(inst);
}

// A stage timed as one of the profiler's engine steps.
template <typename Fn, typename... Args>
bool timed_stage(int32_t step, Fn fn, Args... args) {
    ProfileScope section(k_ProfileKindEngine, step);
    return stage(fn, args...);
}

// With the object subsystem's own motion steps, an instance that has no friction, gravity,
// path record or speed and no skeleton is one they leave as it is: friction and gravity are
// off, there is no path to advance, and the position it is set to is the one it has. Such an
// instance (most of a frame's, as a rule) is passed over without the three calls.
bool own_motion_steps(const UpdateHooks& u) {
    return u.apply_friction_gravity == Instance_ApplyFrictionAndGravity && u.advance_path == Instance_AdvancePath &&
           u.set_position == Instance_SetPosition;
}

bool motion_leaves_alone(const UpdateHooks& u, const CInstance* inst) {
    return inst->m_hspeed == 0.0f && inst->m_vspeed == 0.0f && inst->m_friction == 0.0f && inst->m_gravity == 0.0f &&
           inst->m_path_timeline == nullptr && inst->m_skeleton == nullptr && inst->m_x == inst->m_x &&
           inst->m_y == inst->m_y && own_motion_steps(u);
}

// With the object subsystem's own motion steps, a frame in which no instance can have motion
// (see g_InstanceMotionPossible) is passed over without a walk: at thousands of instances
// the walk's reads alone take a good part of the frame. Any instance the walk finds with
// motion (or on its way out, or deactivated in place) keeps the walks going.
void motion_stage(CRoom* room) {
    UpdateHooks& u = Update_Hooks();
    int64_t s = g_EventPassCounter++;
    if (own_motion_steps(u) && !g_InstanceMotionPossible) return;
    g_InstanceMotionPossible = false;
    for (CInstance* inst : room->active.Snapshot()) {
        if (inst->m_inst_flags & (k_InstDeleted | k_InstDeactivated)) {
            Instance_MotionMayStart();
            continue;
        }
        if (motion_leaves_alone(u, inst)) continue;
        Instance_MotionMayStart();
        if (u.apply_friction_gravity) u.apply_friction_gravity(inst);
        bool ended = u.advance_path ? u.advance_path(inst) : false;
        if (ended && inst->m_creation_step <= s && RoomHooks().try_perform_event)
            RoomHooks().try_perform_event(inst, inst, k_other, k_other_end_of_path);
        float x = inst->m_x + inst->m_hspeed, y = inst->m_y + inst->m_vspeed;
        if (u.set_position) u.set_position(inst, x, y);
        else if (x != inst->m_x || y != inst->m_y) {
            inst->m_x = x;
            inst->m_y = y;
            inst->m_inst_flags |= k_InstBoundsStale;
        }
    }
}

}  // namespace

void Run_Update() {
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    UpdateHooks& u = Update_Hooks();
    RoomWorldHooks& h = RoomHooks();

    // Each instance in turn: its previous position, its image advance with the Animation End
    // of a wrap, and whether it runs a timeline or follows a path. No code runs between two
    // instances' advances but a wrap's event, so the advances of the instances up to the next
    // wrap are taken in one call, and the rest of each instance's turn follows in order: what an
    // event changes is seen by the instances after it, as one walk sees it.
    bool timelines = false, paths = false;
    const InstanceSnapshot list = room->active.Snapshot();
    for (CInstance* const* at = list.begin(); at != list.end();) {
        bool wrapped = false;
        size_t taken = 1;
        if (u.advance_images != nullptr) taken = std::max<size_t>(u.advance_images(at, size_t(list.end() - at), &wrapped), 1);
        else wrapped = advance_image(*at);
        const auto rest_of_turn = [&](CInstance* inst) {
            timelines = timelines || (inst->m_inst_flags & k_InstTimelineRunning) != 0;
            paths = paths || follows_path(u, inst);
        };
        CInstance* const* const last = at + taken - 1;
        for (; at != last; ++at) rest_of_turn(*at);
        if (wrapped && RoomHooks().try_perform_event)
            RoomHooks().try_perform_event(*last, *last, k_other, k_other_animation_end);
        rest_of_turn(*at++);
    }
    if (h.update_layers) h.update_layers(room);

    if (u.sequences_event) u.sequences_event(3, 1);
    if (timed_stage(k_ProfHandleStep, u.deliver_step_event, 1)) return;
    if (stage(u.network_process)) return;
    if (timelines && stage(u.step_timelines)) return;
    if (stage(u.tick_time_sources)) return;
    if (timed_stage(k_ProfHandleAlarm, u.deliver_alarms)) return;
    if (stage(u.keyboard_events)) return;
    if (stage(u.joystick_events)) return;
    if (timed_stage(k_ProfHandleMouse, u.mouse_events)) return;

    if (u.layer_effects_step) u.layer_effects_step();
    if (u.sequences_update_all) u.sequences_update_all();
    if (u.sequences_event) u.sequences_event(3, 0);
    if (timed_stage(k_ProfHandleStep, u.deliver_step_event, 0)) return;
    if (u.sprite_events_dispatch) u.sprite_events_dispatch();

    if (room->physics_world != nullptr && u.physics_step) {
        extern int32_t Frame_GameSpeedInt();
        ProfileScope section(k_ProfileKindEngine, k_ProfPhysicsWorldUpdate);
        u.physics_step(room, Frame_GameSpeedInt(), paths);
    } else {
        ProfileScope section(k_ProfileKindEngine, k_ProfHandleInstanceMovement);
        motion_stage(room);
    }
    Run_ProcessDeferred();
    if (pending()) return;

    if (timed_stage(k_ProfHandleOther, u.deliver_outside_events)) return;
    if (stage(u.deliver_http_events)) return;
    if (room->physics_world == nullptr && timed_stage(k_ProfHandleCollision, u.perform_collisions)) return;
    if (u.sequences_event) u.sequences_event(3, 2);
    if (timed_stage(k_ProfHandleStep, u.deliver_step_event, 2)) return;
    if (u.particles_update_all) {
        ProfileScope section(k_ProfileKindEngine, k_ProfParticleSystemUpdateAll);
        u.particles_update_all();
    }
    if (u.wallpaper_process) u.wallpaper_process();
}

void Run_ProcessDeferred() {
    ProfileScope section(k_ProfileKindEngine, k_ProfUpdateActiveLists);
    UpdateHooks& u = Update_Hooks();
    // The current room's activation moves, then the object relinks.
    Object_ProcessDeferred();
    for (CInstance* inst : g_deferred.layer_moves)
        if (RoomHooks().process_deferred_layer_move) RoomHooks().process_deferred_layer_move(inst);
    g_deferred.layer_moves.clear();
    for (int32_t id : g_deferred.particle_systems)
        if (u.particle_process_deferred) u.particle_process_deferred(id);
    g_deferred.particle_systems.clear();
    if (u.audio_update_streams) u.audio_update_streams();
}

void Deferred_AddLayerMove(CInstance* inst) { g_deferred.layer_moves.push_back(inst); }
void Deferred_AddParticleSystem(int32_t id) { g_deferred.particle_systems.push_back(id); }
void Deferred_RemoveLayerMove(CInstance* inst) { remove_from(g_deferred.layer_moves, inst); }

void Instance_RemoveFromDeferredLists(CInstance* inst) {
    std::vector<CInstance*>& activation = ActivationChangeList();
    if (!activation.empty()) {
        remove_from(activation, inst);
        if (CRoom* room = Runner_CurrentRoom()) room->UnlinkInstance(inst);
    }
    remove_from(g_deferred.layer_moves, inst);
    remove_from(ObjectChangeList(), inst);
}

void Instance_ClearDeferredLists() {
    ObjectChangeList().clear();
    g_deferred.layer_moves.clear();
}

void Room_EndUpdateLists() {
    if (CRoom* room = Runner_CurrentRoom()) room->UpdateActiveLists();
    ActivationChangeList().clear();
}

void Update_ResetDeferred() {
    g_deferred = DeferredLists{};
    ObjectChangeList().clear();
    ActivationChangeList().clear();
}
