// The rollback frame driver, which replaces the normal frame while a rollback game exists, and
// the player objects it makes: it polls the backend, feeds it the local input, lets it decide
// when frames are simulated, draws, collects garbage, announces the start of the game,
// synchronises room changes and resets everything when the game ends. The simulation draws its
// random numbers from a state of its own; the drawing uses the game's normal one.
#include <string>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/random.h"
#include "engine/core/timing.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_types.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/update.h"
#include "engine/script/dispatch.h"
#include "engine/script/maths.h"
#include "engine/script/variable_access.h"

namespace {

RollbackContext& ctx() { return Rollback_Context(); }

RandomState g_random{};
RandomState g_normal{};
int64_t g_wait_deadline = 0;
int32_t g_lock_depth = 0;
const char* g_lock_reason = nullptr;

// Random streams: the simulation's state in, the normal one out, and back.
void enter_simulation_random()
{
    Random_GetState(&g_normal);
    Random_SetState(&g_random);
    Math_SetRandomSeedLocked(true);
}
void leave_simulation_random()
{
    Random_GetState(&g_random);
    Math_SetRandomSeedLocked(false);
    Random_SetState(&g_normal);
}

}  // namespace

RandomState& Rollback_RandomState() { return g_random; }
int64_t& Rollback_WaitDeadline() { return g_wait_deadline; }

const char* Rollback_ManagedChangeRefused() { return g_lock_depth > 0 ? g_lock_reason : nullptr; }
// Variable writes into managed instances are refused while the lock is up, with its reason.
void Rollback_RaiseManagedLock(const char* reason)
{
    ++g_lock_depth;
    g_lock_reason = reason;
    ManagedWriteGuard& guard = Variable_ManagedGuard();
    guard.read_only_depth = g_lock_depth;
    guard.reason = reason;
}
void Rollback_LowerManagedLock()
{
    if (g_lock_depth > 0) --g_lock_depth;
    Variable_ManagedGuard().read_only_depth = g_lock_depth;
}

void Rollback_PerformStartEvent(bool first_start, bool late_join)
{
    QJObjectBase* param = Rollback_NewEventStruct();
    param->AddInt("num_players", ctx().player_count, 0);
    param->AddInt("player_id", ctx().local_player_id, 0);
    param->AddBool("first_start", first_start ? 1 : 0, 0);
    param->AddBool("late_join", late_join ? 1 : 0, 0);
    Rollback_SetEvent(0, param);
    PerformEventAll(7, 77);
}

void Rollback_RequestReset()
{
    ctx().reset_requested = true;
    ctx().game_running = false;
}

namespace {

void reset_session_state()
{
    Rollback_DestroySession();
    RollbackContext& c = ctx();
    c.players_need_creating = true;
    c.start_announced = c.game_set_up = c.reset_requested = c.connected = c.game_running = c.late_join = false;
    c.player_count = 0;
    c.player_instances.clear();
    c.player_infos.clear();
    c.prefs.clear();
    c.local_player_id = -1;
    c.session_type = SessionType::None;
    c.current_frame = 0;
    Rollback_SetEvent(0, nullptr);
    c.use_player_prefs = false;
    c.default_prefs = PlayerPrefs{};
    Run_SetFrameCallback(nullptr);
    Run_SetRollbackActive(false);
    Rollback_ClearInputBuffers();
    Math_SetRandomSeedLocked(false);
}

}  // namespace

void Rollback_ResetSession()
{
    DebugConsole().Output("Resetting the game state\n");
    reset_session_state();
}

void Rollback_EndGame()
{
    reset_session_state();
    Rollback_SetGameFlag(false);
    while (g_lock_depth > 0) Rollback_LowerManagedLock();
}

bool Rollback_AdvanceFrame()
{
    RollbackSession* session = Rollback_Session();
    if (session == nullptr) return false;
    int32_t flags = 0;
    std::vector<uint8_t>& all = Rollback_AllNewInput();
    if (session->SynchronizeInput(all.data(), int32_t(all.size()), &flags) != RollbackResult::Ok) return false;
    Rollback_DistributeInputs();
    Run_RollbackStep(Run_GetFrameState());
    if (ctx().reset_requested) return false;
    if (PendingRoom != -1) {
        if (session->SyncOnFrame(1) != RollbackResult::Ok) {
            DebugConsole().Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                  long(ctx().current_frame), PendingRoom);
            PendingRoom = -1;
            return false;
        }
        DebugConsole().Output("Success sync_on_frame: %ld, change room to %d.\n", long(ctx().current_frame),
                              PendingRoom);
    }
    ++ctx().current_frame;
    Run_SetRollbackFrame(int64_t(ctx().current_frame));
    Run_SetConfirmedFrame(session->GetConfirmedFrame());
    if (PendingRoom != -1) {
        if (Run_HandlePendingRoomForRollback()) return false;
        Rollback_CheckManagedReferences();
        Rollback_CreatePlayerObjects();
        Rollback_PerformStartEvent(false, false);
    }
    session->AdvanceFrame();
    return true;
}

void Rollback_FrameCallback(void* state)
{
    if (ctx().reset_requested) {
        Rollback_ResetSession();
        return;
    }
    RollbackSession* session = Rollback_Session();
    if (session == nullptr) return;
    enter_simulation_random();
    Run_CollectGarbageTiming();
    session->Poll();
    bool waiting = false;
    if (g_wait_deadline > 0) {
        if (Timing_NowMicros() < g_wait_deadline) waiting = true;
        else g_wait_deadline = 0;
    }
    if (!waiting) {
        Run_IoUpdate();
        if (!ctx().game_running) {
            Rollback_RaiseManagedLock("Managed object can't be changed before the game has started");
            Run_RollbackStep(state);
            Rollback_LowerManagedLock();
        } else {
            bool simulate = true;
            if (!ctx().start_announced) {
                ctx().start_announced = true;
                Rollback_PerformStartEvent(true, ctx().late_join);
                if (PendingRoom != -1) simulate = false;
            }
            if (simulate) {
                if (ctx().players_need_creating) {
                    ctx().players_need_creating = false;
                    Rollback_CheckManagedReferences();
                    if (!ctx().late_join) Rollback_CreatePlayerObjects();
                }
                if (ctx().local_player_id == -1) {
                    Rollback_AdvanceFrame();
                } else {
                    std::vector<uint8_t>& local = Rollback_ReadLocalInput();
                    if (session->AddLocalInput(ctx().local_player_id, local.data(), Rollback_InputBytesPerPlayer()) ==
                        RollbackResult::Ok)
                        Rollback_AdvanceFrame();
                }
            }
        }
        // The draw runs on the normal random state, with managed instances locked.
        leave_simulation_random();
        Rollback_RaiseManagedLock("Managed object can't be changed during the draw event");
        Run_Draw(state);
        Rollback_LowerManagedLock();
        enter_simulation_random();
    }
    Run_CollectGarbage(state);
    leave_simulation_random();
}

// ---- player objects ----

CLayer* Rollback_PlayerLayer()
{
    const char* name = ctx().player_layer.empty() ? "Instances" : ctx().player_layer.c_str();
    CRoom* room = Runner_CurrentRoom();
    CLayer* layer = room != nullptr ? CLayerManager::GetLayerFromName(room, name) : nullptr;
    if (layer == nullptr) {
        RaiseError("Could not get the layer to create players. You should pass layer name to the "
                   "rollback_define_player function or create Instances layer.");
    }
    return layer;
}

void Rollback_CreatePlayerObject(CLayer* layer, int32_t player)
{
    DebugConsole().Output("Creating player object for player %d.\n", player);
    const int32_t object = ctx().player_object;
    if (object == -1) {
        DebugConsole().Output("If player objects are created manually, make sure they are managed or multiplayer may "
                              "not work correctly.\n");
        return;
    }
    if (!Object_Exists(object)) {
        DebugConsole().Output("Could not find the provided player object: %d.\n", object);
        return;
    }
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    CInstance* inst = room->CreateInstance(0.0f, 0.0f, layer->id, object);
    if (inst == nullptr) return;
    if ((inst->m_inst_flags & k_IfManaged) == 0) RaiseError("Player objects must be managed when running multiplayer games.");
    ctx().player_instances[player] = inst->m_id;
    auto info = ctx().player_infos.find(player);
    if (info != ctx().player_infos.end()) {
        inst->AddString("player_name", info->second.name.c_str(), 0);
    } else if (ctx().player_count == 1 || ctx().session_type == SessionType::SyncTest) {
        inst->AddString("player_name", ("local player " + std::to_string(player)).c_str(), 0);
    } else {
        RaiseError("Failed to get user info for player_id %d.", player);
    }
    inst->AddInt("player_id", player, 0);
    inst->AddBool("player_local", player == ctx().local_player_id ? 1 : 0, 0);
    if (info != ctx().player_infos.end()) {
        inst->AddString("player_avatar_url", info->second.avatar_url.c_str(), 0);
        inst->AddInt("player_avatar_sprite", info->second.avatar_sprite, 0);
        inst->AddString("player_type", info->second.guest ? "Guest" : "User", 0);
        inst->AddString("player_user_id", info->second.user_id.c_str(), 0);
    }
    RValue prefs;
    value_from_undefined(&prefs);
    auto p = ctx().prefs.find(player);
    if (p != ctx().prefs.end()) Rollback_PrefsToValue(p->second, &prefs);
    inst->AddRValue("player_prefs", &prefs, 0);
    free_value(&prefs);
    TryPerformEvent(inst, inst, 14, 0);
    TryPerformEvent(inst, inst, 0, 0);
    inst->m_inst_flags |= k_IfCreated;
}

void Rollback_CreatePlayerObjects()
{
    DebugConsole().Output("Creating %d player objects in room.\n", int32_t(ctx().player_instances.size()));
    CLayer* layer = Rollback_PlayerLayer();
    if (layer == nullptr) return;
    std::vector<int32_t> players;
    for (const auto& entry : ctx().player_instances) players.push_back(entry.first);
    for (int32_t player : players) Rollback_CreatePlayerObject(layer, player);
}

void Rollback_CheckManagedReferences()
{
    const std::vector<CInstance*> chosen = Rollback_ChooseInstances();
    RollbackRefCheck check(chosen);
    for (CInstance* inst : chosen)
        if ((inst->m_inst_flags & k_IfPersistent) != 0) check.CheckInstance(inst);
}
