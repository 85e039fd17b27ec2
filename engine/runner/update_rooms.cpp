// Room changes at the end of a frame, with the persistent instances carried across, and game
// start, end and restart.
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/datafile/game_data.h"
#include "engine/debug/profiler.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/startup.h"
#include "engine/runner/update.h"

void Update_ResetDeferred();

namespace {

constexpr int32_t k_other = 7;
constexpr int32_t k_other_game_start = 2;
constexpr int32_t k_other_game_end = 3;
constexpr int32_t k_other_room_start = 4;
constexpr int32_t k_other_room_end = 5;

struct Carried {
    CInstance* inst;
    bool has_layer_name;
    std::string layer_name;
};

// The current room index is the object area's (Room_CurrentIndex), which the room
// commands read.
struct RoomRunState {
    std::vector<CRoom*> running;  // the room array: one running room per entered index
    CRoom* loose = nullptr;       // the room run at index -1, by a game without a room list
    std::vector<Carried> carry;
    bool room_started = false;
};
RoomRunState g_run;

void flush_and_reap() {
    Run_ProcessDeferred();
    if (CRoom* room = Runner_CurrentRoom()) room->RemoveDeadInstances(false);
}

void perform_all(int32_t type, int32_t subtype) {
    if (RoomHooks().perform_event_all) RoomHooks().perform_event_all(type, subtype);
}

void delete_running_rooms() {
    for (CRoom*& room : g_run.running) {
        CRoom* r = room;
        room = nullptr;
        delete r;
    }
    g_run.running.clear();
    CRoom* r = g_run.loose;
    g_run.loose = nullptr;
    delete r;
}

// The instance of the room that carries this id, if the room holds one.
CInstance* room_instance_with_id(CRoom* room, int32_t id) {
    CInstance* inst = FindInstanceByIdObject(id);
    if (inst == nullptr) return nullptr;
    return room->active.Contains(inst) || room->deactivated.Contains(inst) ? inst : nullptr;
}

void place_carried(CRoom* room) {
    RoomWorldHooks& h = RoomHooks();
    for (Carried& c : g_run.carry) {
        CInstance* inst = c.inst;
        int32_t layer = -1;
        if (c.has_layer_name && h.layer_find_or_add)
            layer = h.layer_find_or_add(room, c.layer_name.c_str(), inst->m_depth);
        if (CInstance* copy = room_instance_with_id(room, inst->m_id)) {
            // A stored persistent room kept its copy: the copy takes the travelling state.
            copy->m_depth = inst->m_depth;
            if (h.remove_instance_element) h.remove_instance_element(room, copy);
            if (h.instance_copy_from) h.instance_copy_from(copy, inst);
            if (h.physics_recreate) h.physics_recreate(copy);
            copy->m_inst_flags = (copy->m_inst_flags & ~k_InstOnLayer) | k_InstCarriedIn;
            if (h.layer_add_instance_to) h.layer_add_instance_to(room, copy, layer);
            copy->m_inst_flags &= ~k_InstInCollisionTree;
            continue;
        }
        if (h.object_add_instance) h.object_add_instance(inst);
        inst->m_inst_flags |= k_InstBoundsStale;
        if (h.collision_add) h.collision_add(inst);
        if (h.physics_recreate) h.physics_recreate(inst);
        room->active.PushFront(inst);
        InstanceId_Add(inst);
        inst->m_inst_flags &= ~k_InstOnLayer;
        if (h.layer_add_instance_to) h.layer_add_instance_to(room, inst, layer);
        inst->m_inst_flags = (inst->m_inst_flags & ~k_InstInCollisionTree) | k_InstCarriedIn;
        if (h.object_inherit_collision_flag) h.object_inherit_collision_flag(inst->m_object_index);
    }
}

// Carried instances that no room takes in (a restart, the end of the pass): each gives back its
// object link and path record while the objects still exist, and leaves the collector's
// container so the next collection frees it. Left in the container they would never be freed.
void drop_carried() {
    for (Carried& c : g_run.carry) {
        CInstance* inst = c.inst;
        if (inst == nullptr) continue;
        Instance_RemoveFromDeferredLists(inst);
        inst->FreeFromRoom();
        GC_UnregisterObject(inst);
    }
    g_run.carry.clear();
}

void run_creation(CRoom* room) {
    RoomWorldHooks& h = RoomHooks();
    for (size_t i = 0; i < room->creation_ids.size(); ++i) {
        CInstance* inst = FindInstanceByIdObject(room->creation_ids[i]);
        if (inst == nullptr) continue;
        if (inst->m_inst_flags & k_InstCarriedIn) {
            inst->m_inst_flags &= ~k_InstCarriedIn;
            continue;
        }
        if (inst->m_inst_flags & (k_InstDeleted | k_InstDestroyScheduled)) continue;
        int32_t pre = room->creation_codes[i].first, create = room->creation_codes[i].second;
        if (h.perform_event) h.perform_event(inst, inst, inst->m_object_index, 14, 0);
        if (pre >= 0 && h.code_run) h.code_run(pre, inst, inst);
        if (h.perform_event) h.perform_event(inst, inst, inst->m_object_index, 0, 0);
        if (create >= 0 && h.code_run) h.code_run(create, inst, inst);
        inst->m_inst_flags |= k_InstCreated;
    }
    room->creation_ids.clear();
    room->creation_codes.clear();
}

void run_room_code(CRoom* room) {
    RoomWorldHooks& h = RoomHooks();
    if (room->creation_code < 0 || h.code_run == nullptr) return;
    int32_t type = 0, number = 0, object = 0;
    if (h.event_context_get) h.event_context_get(&type, &number, &object);
    if (h.event_context_set) h.event_context_set(-2, -1, -1);
    uint32_t slots = h.room_code_slot_count ? uint32_t(h.room_code_slot_count()) : g_DefaultSlotCount;
    QJObjectBase* self = AllocObject(slots, 0xFFFFFF, ObjectKind::Struct, true);
    h.code_run(room->creation_code, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(self));
    if (h.event_context_set) h.event_context_set(type, number, object);
}

}  // namespace

int32_t Runner_CurrentRoomIndex() { return Room_CurrentIndex(); }
CRoom* Room_RunningAt(int32_t index) {
    return index >= 0 && size_t(index) < g_run.running.size() ? g_run.running[size_t(index)] : nullptr;
}
bool Run_RoomStarted() { return g_run.room_started; }
int64_t Run_StepCounter() { return g_EventPassCounter; }

bool Room_CarriedHasId(int32_t id) {
    for (const Carried& c : g_run.carry)
        if (c.inst != nullptr && c.inst->m_id == id) return true;
    return false;
}
int32_t Room_CarriedCount() { return int32_t(g_run.carry.size()); }
void Room_FreeCarry() { drop_carried(); }

namespace {
bool g_freeing_running = false;
}  // namespace

bool Room_FreeingRunning() { return g_freeing_running; }

void Room_FreeRunning() {
    g_freeing_running = true;
    delete_running_rooms();
    g_freeing_running = false;
    Runner_SetCurrentRoom(nullptr);
    Room_CurrentIndex() = -1;
}

int32_t Room_RunningCount() { return int32_t(g_run.running.size()); }

void Room_ReplaceRunning(std::vector<CRoom*> rooms, int32_t current) {
    Room_FreeRunning();
    drop_carried();
    g_run.running = std::move(rooms);
    Room_CurrentIndex() = current;
    Runner_SetCurrentRoom(Room_RunningAt(current));
}

void Update_ResetState() {
    delete_running_rooms();
    Runner_SetCurrentRoom(nullptr);
    g_run = RoomRunState{};
    Room_CurrentIndex() = -1;
    Update_ResetDeferred();
    PendingRoom = -1;
}

bool Run_HandlePendingRoom() {
    UpdateHooks& u = Update_Hooks();
    switch (PendingRoom) {
    case -400:
    case -100:
        Runner_GameState().running = 0;
        return true;
    case -300:
        PendingRoom = -1;
        if (u.io_clear) u.io_clear();
        if (u.game_load) u.game_load(Runner_GameState().queued_save_name.c_str());
        return false;
    case -200:
        Run_EndGame();
        if (u.debug_reset_watches) u.debug_reset_watches();
        if (u.gamepad_post_discovered) u.gamepad_post_discovered();
        Run_StartGame();
        return false;
    case -1:
        return false;
    default:
        Room_Switch(PendingRoom);
        return false;
    }
}

void Room_Switch(int32_t index) {
    if (!GameData().header.quiet && Update_Hooks().debug_queue_message) {
        std::string text = std::string("Room switch from ") + Room_GetName(Room_CurrentIndex()) + " to " +
                           Room_GetName(index);
        Update_Hooks().debug_queue_message(text.c_str());
    }
    Room_End(false);
    Room_Start(index, false);
}

void Room_End(bool ending) {
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    RoomWorldHooks& h = RoomHooks();
    if (h.cameras_room_end) h.cameras_room_end(room);
    Run_ProcessDeferred();
    room->RemoveDeadInstances(true);

    int32_t saved = PendingRoom;
    PendingRoom = -1;
    if (h.layer_effects_call) h.layer_effects_call(room, "room_end");
    perform_all(k_other, k_other_room_end);
    flush_and_reap();
    if (ending) {
        perform_all(k_other, k_other_game_end);
        room->CleanUpPersistent();
        flush_and_reap();
    }
    PendingRoom = saved;

    if (h.particles_room_end) h.particles_room_end();
    if (h.virtual_keys_clear) h.virtual_keys_clear();
    Room_EndUpdateLists();

    g_run.carry.clear();
    g_run.carry.reserve(10);
    for (CInstance* inst : room->active.Snapshot()) {
        if (h.physics_free) h.physics_free(inst);
        uint32_t f = inst->m_inst_flags;
        if (!(f & k_InstPersistent) || (f & (k_InstDeleted | k_InstDeactivated | k_InstDestroyScheduled))) continue;
        Carried c{inst, false, {}};
        if (h.instance_layer_name) {
            if (const char* name = h.instance_layer_name(inst)) {
                c.has_layer_name = true;
                c.layer_name = name;
            }
        }
        g_run.carry.push_back(std::move(c));
    }
    if (room->persistent)
        for (Carried& c : g_run.carry) room->DetachInstance(c.inst, true);
    flush_and_reap();

    if (room->persistent) {
        for (CInstance* inst : room->active.Snapshot()) {
            if (inst->m_inst_flags & (k_InstDeleted | k_InstDeactivated | k_InstPersistent | k_InstDestroyScheduled))
                continue;
            if (h.object_remove_instance) h.object_remove_instance(inst);
            InstanceId_Remove(inst);
        }
        if (h.destroy_room_sequences) h.destroy_room_sequences(room);
        if (h.collision_reset) h.collision_reset();
    } else {
        if (h.destroy_room_sequences) h.destroy_room_sequences(room);
        int32_t index = Room_CurrentIndex();
        if (index >= 0 && size_t(index) < g_run.running.size() && g_run.running[size_t(index)] == room)
            g_run.running[size_t(index)] = nullptr;
        if (g_run.loose == room) g_run.loose = nullptr;
        delete room;
        Runner_SetCurrentRoom(nullptr);
    }
    Room_EndUpdateLists();
}

void Room_Start(int32_t index, bool first) {
    RoomWorldHooks& h = RoomHooks();
    UpdateHooks& u = Update_Hooks();
    // An index past the room list (from the data file's room order, or a script) would grow
    // the running-room array to it: 2^31 entries for 0x7FFFFFFF. The game ends at the end of
    // the tick instead.
    if (index >= Room_Count()) {
        DebugConsole().Output("Room_Start: there is no room %d; the game ends\n", index);
        PendingRoom = -400;
        return;
    }
    PendingRoom = -1;
    if (first && u.io_clear) u.io_clear();
    if (h.effects_clear) h.effects_clear();
    if (index >= 0 && size_t(index) >= g_run.running.size()) g_run.running.resize(size_t(index) + 1, nullptr);
    Room_CurrentIndex() = index;
    CRoom* room = index >= 0 ? Room_RunningAt(index) : g_run.loose;
    Runner_SetCurrentRoom(room);

    bool fresh = room == nullptr;
    if (!fresh) {
        for (CInstance* inst : room->active.Snapshot()) {
            if (h.object_add_instance) h.object_add_instance(inst);
            if (h.physics_recreate) h.physics_recreate(inst);
            InstanceId_Add(inst);
            inst->m_inst_flags &= ~k_InstInCollisionTree;
            if (h.collision_add) h.collision_add(inst);
        }
        for (CInstance* inst : room->deactivated.Snapshot()) {
            if (h.physics_recreate) h.physics_recreate(inst);
            inst->m_inst_flags &= ~k_InstInCollisionTree;
        }
        if (h.collision_rebuild) h.collision_rebuild(true);
    } else {
        room = new CRoom();
        // Held before its instances are made: an error that ends the game while they are made
        // leaves the room to the shutdown that frees the running rooms.
        if (index >= 0) g_run.running[size_t(index)] = room;
        else g_run.loose = room;
        room->InstantiateFromDefinition(Room_AtIndex(index), false, true);
        room->name = Room_GetName(index);
        Runner_SetCurrentRoom(room);
    }

    if (h.collision_exists && !h.collision_exists() && h.collision_rebuild) h.collision_rebuild(false);
    if (h.cameras_room_start) h.cameras_room_start(room);
    if (h.particles_room_start) h.particles_room_start(room);
    if (h.app_surface_room_size) h.app_surface_room_size();

    place_carried(room);
    g_run.carry.clear();
    if (h.place_room_instances) h.place_room_instances(room);

    if (fresh) run_creation(room);
    flush_and_reap();
    g_run.carry.clear();

    if (first) {
        perform_all(k_other, k_other_game_start);
        flush_and_reap();
    }
    if (fresh) run_room_code(room);
    perform_all(k_other, k_other_room_start);
    if (h.layer_effects_call) h.layer_effects_call(room, "room_start");
    flush_and_reap();
    g_run.room_started = true;
}

void Run_StartGame() {
    UpdateHooks& u = Update_Hooks();
    TConsole& out = MainConsole();
    if (u.effects_init) u.effects_init();
    out.Print("Done g_EffectsManager.Init()\n");
    if (u.restore_render_state) u.restore_render_state();
    out.Print("Done RenderStateManager\n");
    if (u.build_object_lists) u.build_object_lists();
    out.Print("Done ObjectLists\n");
    if (u.extension_initialize && !u.extension_initialize()) return;
    out.Print("Done Extension_Initialize\n");

    if (g_run.running.size() < size_t(Room_Count())) g_run.running.resize(size_t(Room_Count()), nullptr);
    if (!g_run.carry.empty()) {
        out.Print("Doing Persistent Instances\n");
        drop_carried();
        out.Print("Done Persistent Instances\n");
    }
    g_run.carry.clear();

    if (PendingRoom == -100 || PendingRoom == -400) {
        DebugConsole().Print("Game ended before loading first room\n");
        Runner_GameState().running = 0;
        return;
    }
    if (PendingRoom == -200 || PendingRoom == -1) PendingRoom = Room_First();
    if (PendingRoom >= Room_Count()) {
        // The room order comes from the data file: a first room past the room list ends the
        // game before it starts.
        Runner_ReportStartFailure("The game's first room (" + std::to_string(PendingRoom) + ") does not exist");
        Runner_GameState().running = 0;
        return;
    }
    out.Print("About to startroom\n");
    Room_Start(PendingRoom, true);
    if (PendingRoom >= 0) Room_Switch(PendingRoom);
    MemoryManager_ReportStats(nullptr, nullptr, false);
}

void Run_Start() {
    RunnerGameState& game = Runner_GameState();
    if (game.running == 0) {
        game.running = 1;
        Run_StartGame();
    }
    game.debugger_pause = false;
    // "-profiledump FILE N" profiles from the first frame; a game built quiet is never profiled.
    if (GameData().header.quiet == 0) {
        const LaunchOptions& options = Launch_Options();
        const std::optional<std::string>& game_file = Launch_GameFile();
        Profiler::Init(options.profile_dump_file.empty() ? nullptr : options.profile_dump_file.c_str(),
                       options.profile_dump_interval, game_file ? game_file->c_str() : "");
    }
    Frame_ResetTiming();
    Frame_ProcessMessages();
    TConsole& out = MainConsole();
    out.Print("**********************************.\n");
    out.Print("Entering main loop.\n");
    out.Print("**********************************.\n");
}

void Run_DiscardGame() {
    delete_running_rooms();
    Runner_SetCurrentRoom(nullptr);
    Room_CurrentIndex() = -1;
    if (RoomHooks().collision_reset) RoomHooks().collision_reset();
}

void Run_EndGame() {
    Room_End(true);
    delete_running_rooms();
    Runner_SetCurrentRoom(nullptr);
    Room_CurrentIndex() = -1;
    UpdateHooks& u = Update_Hooks();
    if (u.extension_finalize && !u.extension_finalize()) return;
    if (u.end_game_reset) u.end_game_reset();
    if (RoomHooks().collision_reset) RoomHooks().collision_reset();
    if (GC().enabled) GC_Collect(4);
}
