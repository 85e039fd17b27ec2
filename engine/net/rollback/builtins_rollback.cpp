// The rollback built-ins and variables, and the set-up state they share with the session:
// RollbackContext, the player infos and the preference records.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/io/buffer.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/collision_tree.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/maths.h"
#include "engine/script/variable_access.h"
#include "engine/sprite/sprite_table.h"

namespace {

RollbackContext g_context;
std::unique_ptr<RollbackSession> g_session;

RollbackContext& ctx() { return g_context; }

void refuse_after_setup(const char* text, bool* refused)
{
    *refused = ctx().game_set_up;
    if (*refused) RaiseErrorText(text);
}

void begin_game_flags()
{
    Rollback_SetGameFlag(true);
    Run_BeginManagedInstances();
    ctx().game_set_up = true;
    Math_SetRandomSeedLocked(true);
}

const char* const k_refuse_manual = "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.";
const char* const k_refuse_late = "rollback_use_late_join must be called before rollback_create_game and rollback_join_game.";
const char* const k_refuse_prefs = "rollback_use_player_prefs must be called before rollback_create_game and rollback_join_game.";
const char* const k_refuse_input = "rollback_define_input must be called before rollback_create_game and rollback_join_game.";
const char* const k_refuse_mock =
    "rollback_define_mock_input must be called before rollback_create_game and rollback_join_game.";
const char* const k_refuse_player = "rollback_define_player must be called before rollback_create_game and rollback_join_game.";

void rollback_use_manual_start(RValue&, CInstance*, CInstance*, int, RValue*)
{
    bool refused = false;
    refuse_after_setup(k_refuse_manual, &refused);
    if (!refused) ctx().manual_start = true;
}

void rollback_use_late_join(RValue&, CInstance*, CInstance*, int, RValue*)
{
    bool refused = false;
    refuse_after_setup(k_refuse_late, &refused);
    if (!refused) ctx().late_join_option = true;
}

void rollback_chat(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (ctx().session_type == SessionType::Multiplayer && !ctx().connected) {
        RaiseErrorText("Could not call rollback_chat before fully connected to the game. Try waiting for the "
                       "rollback_game_info event.");
        return;
    }
    if (argc >= 1) (void)QJGS(args, 0);
    if (argc >= 2) (void)QJGI32(args, 1);
}

void rollback_use_player_prefs(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    bool refused = false;
    refuse_after_setup(k_refuse_prefs, &refused);
    if (refused) return;
    ctx().use_player_prefs = true;
    if (argc >= 1) Rollback_PrefsFromValue(&args[0], &ctx().default_prefs);
}

void rollback_set_player_prefs(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!ctx().use_player_prefs) RaiseErrorText("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    if (ctx().game_running) {
        RaiseErrorText("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    PlayerPrefs prefs;
    RValue undefined;
    value_from_undefined(&undefined);
    if (!Rollback_PrefsFromValue(argc >= 1 ? &args[0] : &undefined, &prefs)) return;
    if ((ctx().session_type == SessionType::Multiplayer && !ctx().connected) || g_session == nullptr) {
        ctx().default_prefs = prefs;
        return;
    }
    if (g_session->SetLocalPlayerPrefs(prefs.data, prefs.size) != RollbackResult::Ok)
        RaiseErrorText("rollback_set_player_prefs failed to set the preferences.");
}

void rollback_get_player_prefs(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!ctx().use_player_prefs) RaiseErrorText("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    const int32_t player = argc >= 1 ? QJGI32(args, 0) : ctx().local_player_id;
    const PlayerPrefs* record = nullptr;
    if (ctx().session_type == SessionType::Multiplayer && !ctx().connected && player == ctx().local_player_id &&
        ctx().default_prefs.set) {
        record = &ctx().default_prefs;
    } else {
        auto it = ctx().prefs.find(player);
        if (it != ctx().prefs.end() && it->second.set) record = &it->second;
    }
    free_value(&result);
    if (record == nullptr) {
        value_from_undefined(&result);
        return;
    }
    Rollback_PrefsToValue(*record, &result);
}

void rollback_define_player(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t object = QJGI32(args, 0);
    if (ctx().game_set_up && object != ctx().player_object) {
        RaiseErrorText(k_refuse_player);
        return;
    }
    if (argc > 1 && args[1].Is(RValueKind::String)) ctx().player_layer = RValue_GetTextOrEmpty(&args[1]);
    ctx().player_object = object;
}

void rollback_define_input(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    bool refused = false;
    refuse_after_setup(k_refuse_input, &refused);
    if (!refused && args[0].Is(RValueKind::Object)) Rollback_DefineInputs(args[0].obj);
}

void rollback_define_mock_input(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    bool refused = false;
    refuse_after_setup(k_refuse_mock, &refused);
    if (refused || argc < 2 || !args[1].Is(RValueKind::Object) || args[1].obj == nullptr) return;
    Rollback_DefineMockInputs(int32_t(int64_t(RValue_ToReal(&args[0]))), args[1].obj);
}

void rollback_define_input_frame_delay(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ctx().input_frame_delay = QJGI32(args, 0);
    if (g_session) g_session->SetInputDelay(ctx().input_frame_delay);
}

void rollback_define_extra_network_latency(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ctx().extra_latency = QJGI32(args, 0);
    if (g_session) g_session->SetExtraLatency(ctx().extra_latency);
}

void set_default_prefs(int32_t player, bool single)
{
    if (!ctx().default_prefs.set) return;
    const PlayerPrefs& d = ctx().default_prefs;
    const RollbackResult r =
        single ? g_session->SetLocalPlayerPrefs(d.data, d.size) : g_session->SetPlayerPrefs(d.data, d.size, player);
    if (r != RollbackResult::Ok) RaiseErrorText("rollback_create_game failed to set the default player preferences.");
}

void rollback_create_game(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    begin_game_flags();
    if (Instance_IsInstance(self) && (self->m_inst_flags & k_InstManaged) == 0)
        DebugConsole().Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    const std::string api = Rollback_CommandLineValue("api_env");
    if (!api.empty()) ctx().api_host = api;
    const int32_t players = QJGI32(args, 0);
    if (players < 1 || players > 4) {
        RaiseError("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", players);
        return;
    }
    ctx().player_count = players;
    SessionType type = SessionType::SyncTest;
    if (argc >= 2 && !QJGB(args, 1)) type = players == 1 ? SessionType::SinglePlayer : SessionType::Multiplayer;
    if (argc >= 3) (void)QJGS(args, 2);
    ctx().session_type = type;
    Rollback_SetDefaultInputs();
    if (type == SessionType::SyncTest) {
        DebugConsole().Output("Starting in local synctest mode, all events will fire twice.\n");
        if (ctx().display_events) Rollback_ShowNotice("Starting in local synctest mode, all events will fire twice.");
        RollbackSession& session = Rollback_CreateSession();
        session.MakeSyncTest(Rollback_GetListener(), k_RollbackGameName, players, Rollback_InputBytesPerPlayer(),
                             ctx().manual_start, ctx().use_player_prefs);
        session.SetRandomInput(ctx().random_input);
        Run_SetFrameCallback(Rollback_FrameCallback);
        Run_SetRollbackActive(true);
        ctx().local_player_id = 0;
        for (int32_t i = 0; i < players; ++i) {
            Rollback_AddPlayerInfo(i, i != 0);
            int32_t handle = 0;
            session.AddPlayer({i == 0 ? 0 : 1, i + 1}, &handle);
            set_default_prefs(i, false);
        }
        return;
    }
    if (type == SessionType::SinglePlayer) {
        DebugConsole().Output("Starting in single player mode.\n");
        if (ctx().display_events) Rollback_ShowNotice("Starting in single player mode.");
        RollbackSession& session = Rollback_CreateSession();
        session.MakeSinglePlayer(Rollback_GetListener(), ctx().manual_start, ctx().use_player_prefs);
        Run_SetFrameCallback(Rollback_FrameCallback);
        ctx().local_player_id = 0;
        Rollback_AddPlayerInfo(0, false);
        int32_t handle = 0;
        session.AddPlayer({0, 1}, &handle);
        set_default_prefs(0, true);
        return;
    }
    if (type == SessionType::Multiplayer) {
        RaiseErrorText("Multiplayer rollback is only supported in the lumarin target.");
        return;
    }
    RaiseErrorText("Failed to create a game (unknown session type).");
}

void rollback_join_game(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    value_from_bool(&result, 0);
    begin_game_flags();
    DebugConsole().Output("Warning: You can only join multiplayer games in the lumarin target.\n");
}

void rollback_start_game(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (g_session && !ctx().game_running) g_session->StartGame();
}

void rollback_leave_game(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Rollback_SetGameFlag(false);
    Run_EndManagedInstances();
    Rollback_RequestReset();
}

// The player of rollback_get_input and rollback_get_info; false when the game is not running.
bool player_argument(RValue& result, CInstance* self, int argc, RValue* args, const char* not_running,
                     const char* no_player, int32_t* player)
{
    free_value(&result);
    value_from_object(&result, nullptr);
    if (!ctx().game_running) {
        RaiseErrorText(not_running);
        return false;
    }
    if (argc >= 1) {
        *player = QJGI32(args, 0);
        return true;
    }
    RValue* member = Instance_IsInstance(self) ? self->FindMemberByName("player_id") : nullptr;
    if (member == nullptr || member->Is(RValueKind::Unset)) {
        RaiseErrorText(no_player);
        *player = 0;
        return true;
    }
    *player = int32_t(int64_t(RValue_ToReal(member)));
    return true;
}

void rollback_get_input(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int32_t player = 0;
    if (!player_argument(result, self, argc, args,
                         "Do not read player input before the game has started. Call to rollback_get_input().",
                         "Could not find player_id on this instance, you need to pass it in to rollback_get_input().",
                         &player))
        return;
    value_from_object(&result, Rollback_BuildInputStruct(player, ctx().session_type == SessionType::SyncTest));
}

void rollback_get_info(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int32_t player = 0;
    if (!player_argument(result, self, argc, args,
                         "Do not read player info before the game has started. Call to rollback_get_info().",
                         "Could not find player_id on this instance, you need to pass it in to rollback_get_info().",
                         &player))
        return;
    value_from_object(&result, Rollback_BuildPlayerInfo(player));
}

void rollback_use_random_input(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ctx().random_input = QJGB(args, 0);
    if (g_session) g_session->SetRandomInput(ctx().random_input);
}

void rollback_display_events(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ctx().display_events = argc >= 1 ? QJGB(args, 0) : true;
}

void rollback_sync_on_frame(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    value_from_bool(&result, g_session && g_session->SyncOnFrame(0) == RollbackResult::Ok ? 1 : 0);
}

constexpr BuiltinFunction k_rows[] = {
    {"rollback_use_manual_start", rollback_use_manual_start, 0},
    {"rollback_use_late_join", rollback_use_late_join, 0},
    {"rollback_chat", rollback_chat, 2},
    {"rollback_use_player_prefs", rollback_use_player_prefs, 1},
    {"rollback_set_player_prefs", rollback_set_player_prefs, 1},
    {"rollback_get_player_prefs", rollback_get_player_prefs, 1},
    {"rollback_define_player", rollback_define_player, 1},
    {"rollback_define_input", rollback_define_input, 1},
    {"rollback_define_mock_input", rollback_define_mock_input, 1},
    {"rollback_define_input_frame_delay", rollback_define_input_frame_delay, 1},
    {"rollback_define_extra_network_latency", rollback_define_extra_network_latency, 1},
    {"rollback_create_game", rollback_create_game, 1},
    {"rollback_join_game", rollback_join_game, 1},
    {"rollback_start_game", rollback_start_game, 1},
    {"rollback_leave_game", rollback_leave_game, 1},
    {"rollback_get_input", rollback_get_input, 1},
    {"rollback_get_info", rollback_get_info, 1},
    {"rollback_use_random_input", rollback_use_random_input, 1},
    {"rollback_display_events", rollback_display_events, 1},
    {"rollback_sync_on_frame", rollback_sync_on_frame, 1},
};

bool get_current_frame(CInstance*, int32_t, RValue* out)
{
    value_from_int64(out, int64_t(ctx().current_frame));
    return true;
}
bool get_confirmed_frame(CInstance*, int32_t, RValue* out)
{
    value_from_int64(out, g_session ? int64_t(g_session->GetConfirmedFrame()) : -1);
    return true;
}
bool get_event_id(CInstance*, int32_t, RValue* out)
{
    value_from_int64(out, ctx().event_id);
    return true;
}
bool get_event_param(CInstance*, int32_t, RValue* out)
{
    value_from_object(out, ctx().event_param);
    return true;
}
bool get_game_running(CInstance*, int32_t, RValue* out)
{
    value_from_bool(out, ctx().game_running ? 1 : 0);
    return true;
}
bool get_api_server(CInstance*, int32_t, RValue* out)
{
    const std::string env = Rollback_CommandLineValue("api_env");
    RValue_AssignString(out, ("https://" + (env.empty() ? ctx().api_host : env)).c_str());
    return true;
}

bool g_rollback_game = false;

}  // namespace

RollbackContext& Rollback_Context() { return g_context; }
RollbackSession* Rollback_Session() { return g_session.get(); }
RollbackSession& Rollback_CreateSession()
{
    g_session = std::make_unique<RollbackSession>();
    return *g_session;
}
void Rollback_DestroySession() { g_session.reset(); }
// The flag also switches on the checks of variable writes into managed instances.
void Rollback_SetGameFlag(bool on)
{
    g_rollback_game = on;
    Variable_ManagedGuard().mode = on;
}
bool Rollback_GameFlag() { return g_rollback_game; }

void Rollback_AddPlayerInfo(int32_t player, bool guest)
{
    PlayerInfo& info = ctx().player_infos[player];
    info.name = "player " + std::to_string(player);
    info.avatar_url.clear();
    info.status = "JOINED";
    info.guest = guest;
    info.user_id.clear();
    // The avatar: a new sprite of its own, an empty placeholder until a service fills it.
    info.avatar_sprite = Sprite_CreateNew();
}

QJObjectBase* Rollback_BuildPlayerInfo(int32_t player)
{
    QJObjectBase* obj = Rollback_NewEventStruct();
    if (player < 0 || player >= ctx().player_count) {
        RaiseError("Info player_id %d is out of range.", player);
        return obj;
    }
    auto it = ctx().player_infos.find(player);
    if (it != ctx().player_infos.end()) {
        const PlayerInfo& info = it->second;
        obj->AddString("player_name", info.name.c_str(), 0);
        obj->AddString("player_avatar_url", info.avatar_url.c_str(), 0);
        obj->AddInt("player_avatar_sprite", info.avatar_sprite, 0);
        obj->AddString("player_type", info.guest ? "Guest" : "User", 0);
        obj->AddString("player_user_id", info.user_id.c_str(), 0);
        return obj;
    }
    if (ctx().player_count == 1 || ctx().session_type == SessionType::SyncTest) {
        obj->AddString("player_name", ("local player " + std::to_string(player)).c_str(), 0);
    } else {
        RaiseError("Failed to get user info for player_id %d.", player);
    }
    return obj;
}

void Rollback_SetPlayerStatus(int32_t player, const char* text)
{
    auto it = ctx().player_infos.find(player);
    if (it != ctx().player_infos.end()) it->second.status = text;
}

bool Rollback_PrefsFromValue(const RValue* value, PlayerPrefs* out)
{
    Buffer_Standard buffer;
    RollbackSerializer writer({});
    writer.WriteValue(&buffer, nullptr, value);
    // Checked before anything is copied: a record holds at most 800 bytes.
    if (uint32_t(buffer.m_used) > k_RollbackPrefsBytes) {
        RaiseError("Player preferences take %d bytes, more than the %u bytes allowed.", buffer.m_used,
                   k_RollbackPrefsBytes);
        return false;
    }
    out->size = uint32_t(buffer.m_used);
    std::memset(out->data, 0, sizeof out->data);
    if (out->size > 0) std::memcpy(out->data, buffer.m_data, out->size);
    out->set = true;
    return true;
}

void Rollback_PrefsToValue(const PlayerPrefs& prefs, RValue* out)
{
    const uint32_t size = std::min(prefs.size, k_RollbackPrefsBytes);
    Buffer_Standard buffer(int32_t(std::max<uint32_t>(size, 1)), BufferType::Fixed, 1);
    if (size > 0) std::memcpy(buffer.m_data, prefs.data, size);
    buffer.m_size = buffer.m_used = int32_t(size);
    RollbackDeserializer reader({});
    reader.ReadValue(&buffer, nullptr, nullptr, out);
}

QJObjectBase* Rollback_NewEventStruct()
{
    QJObjectBase* obj = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::Struct, false);
    Services().init_plain_struct(obj);
    return obj;
}

std::string Rollback_CommandLineValue(const char* key)
{
    const size_t n = std::strlen(key);
    for (int32_t i = 1; i < CommandLine_Count(); ++i) {
        const char* p = CommandLine_Get(i);
        if (p == nullptr || std::strncmp(p, key, n) != 0) continue;
        const char* eq = std::strchr(p, '=');
        if (eq != nullptr) return eq + 1;
    }
    return {};
}

void Rollback_ShowNotice(const char*, ...) {}

void Rollback_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }

void RegisterRollbackFunctions() {}

void RegisterRollbackVariables()
{
    BuiltinVar_Add("rollback_current_frame", get_current_frame, nullptr);
    BuiltinVar_Add("rollback_confirmed_frame", get_confirmed_frame, nullptr);
    BuiltinVar_Add("rollback_event_id", get_event_id, nullptr);
    BuiltinVar_Add("rollback_event_param", get_event_param, nullptr);
    BuiltinVar_Add("rollback_game_running", get_game_running, nullptr);
    BuiltinVar_Add("rollback_api_server", get_api_server, nullptr);
}
