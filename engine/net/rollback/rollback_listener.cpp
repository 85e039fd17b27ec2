// The session listener: the engine's side of a rollback session. It frames the game state
// around the instance section (frame, room, inputs, random state), loads, compresses, dumps and
// compares states, and turns session events into console lines, set-up changes and script
// events (other event 78).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/random.h"
#include "engine/core/timing.h"
#include "engine/io/buffer.h"
#include "engine/net/rollback/rollback_bytes.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_commands.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/update.h"
#include "engine/script/dispatch.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

using rollback_bytes::Get;
using rollback_bytes::Put;

RollbackContext& ctx() { return Rollback_Context(); }

// A fixed buffer holding a copy of a state, at position 0.
struct StateBuffer {
    Buffer_Standard buffer;
    StateBuffer(const uint8_t* bytes, int32_t size) : buffer(size > 0 ? size : 1, BufferType::Fixed, 1)
    {
        if (size > 0) std::memcpy(buffer.m_data, bytes, size_t(size));
        buffer.m_size = buffer.m_used = size > 0 ? size : 0;
    }
};

}  // namespace

// The event parameter scripts read through rollback_event_param, kept alive while it is current.
void Rollback_SetEvent(int64_t id, QJObjectBase* param)
{
    if (ctx().event_param != nullptr) GC_UnregisterObject(ctx().event_param);
    ctx().event_id = id;
    ctx().event_param = param;
    if (param != nullptr) AddToGlobalContainer(param);
}

namespace {

void fatal_event()
{
    ctx().reset_requested = true;
    ctx().game_running = false;
}

// Every live instance of the room that is managed and neither deleted nor waiting for a
// rollback destroy.
template <typename F>
void each_managed(F&& f)
{
    for (CInstance* inst : Rollback_ChooseInstances()) f(inst);
}

class KNSessionListener final : public SessionListener {
public:
    bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* ids_size) override
    {
        Buffer_Standard b(128, BufferType::Grow, 1);
        Put<uint64_t>(&b, ctx().current_frame);
        Put<int32_t>(&b, Runner_CurrentRoomIndex());
        const int32_t at = b.m_position;
        uint8_t* list = nullptr;
        int32_t list_bytes = 0, count = 0;
        if (!RollbackState_WriteInstances(&b, &list, &list_bytes, &count)) {
            delete[] list;
            return false;
        }
        if (RollbackSession* session = Rollback_Session()) {
            session->last_state_bytes = b.m_position - at;
            session->last_state_instances = count;
        }
        const std::vector<uint8_t>& input = Rollback_AllPreviousInput();
        if (!input.empty()) b.AppendBytes(1, input.data(), int32_t(input.size()));
        RandomState random;
        Random_GetState(&random);
        b.AppendBytes(1, &random, int32_t(sizeof random));
        *size = b.m_position;
        *state = static_cast<uint8_t*>(std::malloc(size_t(*size)));
        std::memcpy(*state, b.m_data, size_t(*size));
        *ids = static_cast<uint8_t*>(std::malloc(size_t(list_bytes)));
        std::memcpy(*ids, list, size_t(list_bytes));
        *ids_size = list_bytes;
        delete[] list;
        return true;
    }

    bool LoadState(const uint8_t* state, int32_t size, const uint8_t* ids, int32_t ids_size) override
    {
        StateBuffer s(state, size);
        uint64_t frame = 0;
        int32_t room = 0;
        if (!Get(&s.buffer, &frame) || !Get(&s.buffer, &room)) return false;
        ctx().current_frame = frame;
        Run_SetRollbackFrame(int64_t(frame));
        if (ids == nullptr) {
            if (room != Runner_CurrentRoomIndex()) Room_Switch(room);
            if (CRoom* current = Runner_CurrentRoom()) current->RemoveManagedInstances();
        }
        if (!RollbackState_ReadInstances(&s.buffer, ids, ids_size)) return false;
        std::vector<uint8_t>& input = Rollback_AllPreviousInput();
        if (rollback_bytes::Left(&s.buffer) < int64_t(input.size() + sizeof(RandomState))) return false;
        if (!input.empty()) s.buffer.ReadBytes(input.data(), int32_t(input.size()), 1);
        RandomState random;
        s.buffer.ReadBytes(&random, 1, int32_t(sizeof random));
        Random_SetState(&random);
        return true;
    }

    bool CompressState(const uint8_t* bytes, uint32_t size, uint8_t** out, uint32_t* out_size) override
    {
        StateBuffer s(bytes, int32_t(size));
        int32_t n = 0;
        uint8_t* packed = s.buffer.Compress(0, int32_t(size), &n);
        return hand_over(packed, n, out, out_size);
    }

    bool DecompressState(const uint8_t* bytes, uint32_t size, uint8_t** out, uint32_t* out_size) override
    {
        StateBuffer s(bytes, int32_t(size));
        int32_t n = 0;
        uint8_t* unpacked = s.buffer.Decompress(&n);
        return hand_over(unpacked, n, out, out_size);
    }

    bool LogState(const char*, const uint8_t* bytes, int32_t size) override
    {
        TConsole& out = DebugConsole();
        out.Output("--------------------------\n");
        print_summary(bytes, size);
        out.Output("\n");
        for (int32_t i = 0; i < size; ++i) {
            out.Output("%02x ", bytes[i]);
            if ((i + 1) % 32 == 0) out.Output("\n");
        }
        out.Output("\n--------------------------\n");
        return false;
    }

    bool DiffStates(const uint8_t* a, int32_t a_size, const uint8_t* b, int32_t b_size) override
    {
        RollbackStateDiff().Run(a, a_size, b, b_size);
        return true;
    }

    void* Allocate(uint32_t size) override { return std::malloc(size); }
    void Free(void* block) override { std::free(block); }
    bool OnAdvanceFrame() override { return Rollback_AdvanceFrame(); }
    bool OnEvent(const RollbackEvent& event) override;

    bool ArePlayersReady() override
    {
        if (ctx().game_running) return true;
        for (const auto& [player, instance] : ctx().player_instances) {
            (void)instance;
            auto it = ctx().player_infos.find(player);
            if (it == ctx().player_infos.end()) return false;
            CSprite* sprite = Sprite_AtIndex(it->second.avatar_sprite);
            if (sprite == nullptr || (sprite->width == 1 && sprite->height == 1)) return false;
        }
        return true;
    }

private:
    static bool hand_over(uint8_t* block, int32_t n, uint8_t** out, uint32_t* out_size)
    {
        if (block == nullptr || n == 0) {
            MemoryManager_Free(block);
            return false;
        }
        *out = static_cast<uint8_t*>(std::malloc(size_t(n)));
        std::memcpy(*out, block, size_t(n));
        *out_size = uint32_t(n);
        MemoryManager_Free(block);
        return true;
    }

    static void print_summary(const uint8_t* bytes, int32_t size)
    {
        TConsole& out = DebugConsole();
        StateBuffer s(bytes, size);
        uint64_t frame = 0;
        int32_t room = 0;
        Get(&s.buffer, &frame);
        Get(&s.buffer, &room);
        out.Output("** state summary **\n");
        out.Output("current frame: %d, current room: %d\n", int32_t(frame), room);
        out.Output("size: %d bytes\n\n", size);
        std::vector<CInstance*> instances;
        const bool ok = RollbackState_ReadDetached(&s.buffer, &instances);
        if (ok) {
            out.Output("number of instances: %d\n", int32_t(instances.size()));
            for (CInstance* inst : instances) {
                const char* name = Object_GetName(inst->m_object_index);
                out.Output("- %s, x: %4f, y: %4f\n", name != nullptr ? name : "<undefined>", double(inst->m_x),
                           double(inst->m_y));
            }
            out.Output("\n");
            const size_t input = Rollback_AllPreviousInput().size();
            out.Output("\ninput data:\n");
            for (size_t i = 0; i < input && rollback_bytes::Left(&s.buffer) > 0; ++i) {
                uint8_t byte = 0;
                Get(&s.buffer, &byte);
                out.Output("%02x ", byte);
            }
            out.Output("\n");
            RandomState random{};
            if (rollback_bytes::Left(&s.buffer) >= int64_t(sizeof random)) {
                s.buffer.ReadBytes(&random, 1, int32_t(sizeof random));
                out.Output("random state:\n");
                out.Output("seed: %d\n", int32_t(random.seed));
                out.Output("index: %d\n", int32_t(random.index));
                out.Output("state: ");
                for (uint32_t w : random.words) out.Output("%04x ", w);
                out.Output("\n");
            }
        }
        RollbackState_FreeDetached(&instances);
    }
};

KNSessionListener g_listener;

const char* text_at(const RollbackEvent& e, size_t offset)
{
    // The texts of an event end at its last byte at the latest.
    static char buffer[sizeof(RollbackEvent)];
    const auto* raw = reinterpret_cast<const char*>(&e);
    const size_t n = sizeof(RollbackEvent) - offset;
    std::memcpy(buffer, raw + offset, n);
    buffer[n - 1] = 0;
    return buffer;
}

}  // namespace

SessionListener* Rollback_GetListener() { return &g_listener; }

bool KNSessionListener::OnEvent(const RollbackEvent& e)
{
    TConsole& out = DebugConsole();
    QJObjectBase* param = Rollback_NewEventStruct();
    const int32_t a = e.w.a, b = e.w.b, c = e.w.c;
    switch (e.type) {
    case 1000:
        out.Output("Connected to player %d.\n", a);
        ctx().player_instances[a] = -1;
        param->AddInt("player_id", a, 0);
        break;
    case 1001:
        if (b == 1) out.Output("Synchronizing with player %d, progress: %d%%\n", a, c != 0 ? 100 / c : 0);
        param->AddInt("player_id", a, 0);
        param->AddInt("count", b, 0);
        param->AddInt("total", c, 0);
        break;
    case 1002:
        out.Output("Synchronized with player %d.\n", a);
        param->AddInt("player_id", a, 0);
        break;
    case 1003: {
        out.Output("Game is running! You are player %u.\n", uint32_t(ctx().local_player_id));
        if (!ctx().late_join) ctx().player_instances[ctx().local_player_id] = -1;
        if (ctx().session_type == SessionType::SyncTest)
            for (int32_t i = 0; i < ctx().player_count; ++i) ctx().player_instances[i] = -1;
        if (ctx().session_type == SessionType::SinglePlayer || ctx().session_type == SessionType::SyncTest)
            Rollback_AllocateInputBuffers(ctx().player_count);
        ctx().game_running = true;
        Run_SetRollbackFrame(int64_t(ctx().current_frame));
        if (!ctx().late_join) {
            Random_Seed(0);
            each_managed([](CInstance* inst) { inst->m_image_index = 0; });
        }
        return true;
    }
    case 1004: {
        out.Output("Disconnected from player %u.\n", uint32_t(a));
        auto it = ctx().player_instances.find(a);
        if (it != ctx().player_instances.end()) {
            if (it->second != -1) {
                if (CInstance* inst = FindInstanceByIdObject(it->second)) Instance_Destroy(inst, inst, -1, true, false);
            }
            ctx().player_instances.erase(it);
        }
        Rollback_SetPlayerStatus(a, "DISCONNECTED");
        param->AddInt("player_id", a, 0);
        break;
    }
    case 1005: {
        const double fps = GameSpeed_GetFPS();
        Rollback_WaitDeadline() = Timing_NowMicros() + (fps > 0 ? int64_t(double(a) * 1000000.0 / fps) : 0);
        return true;
    }
    case 1006:
        out.Output("Connection to player %u interrupted, timeout: %d\n", uint32_t(a), b);
        Rollback_SetPlayerStatus(a, "INTERRUPTED");
        param->AddInt("player_id", a, 0);
        param->AddInt("timeout", b, 0);
        break;
    case 1007:
        out.Output("Connection to player %u resumed.\n", uint32_t(a));
        Rollback_SetPlayerStatus(a, "RESUMED");
        param->AddInt("player_id", a, 0);
        break;
    case 1008:
        out.Output("Game is full!\n");
        fatal_event();
        break;
    case 1009:
        out.Output("Server says you are player %d of total %d players.\n", a, b);
        Random_Seed(0);
        ctx().current_frame = 0;
        if (c >= 0) {
            ctx().late_join = true;
            ctx().current_frame = uint64_t(c);
        }
        ctx().local_player_id = a;
        ctx().player_count = b;
        ctx().connected = true;
        if (RollbackSession* s = Rollback_Session()) {
            s->SetInputDelay(ctx().input_frame_delay);
            s->SetExtraLatency(ctx().extra_latency);
            if (ctx().use_player_prefs && ctx().default_prefs.set)
                s->SetLocalPlayerPrefs(ctx().default_prefs.data, ctx().default_prefs.size);
        }
        Rollback_AllocateInputBuffers(b);
        param->AddInt("player_id", a, 0);
        param->AddInt("num_players", b, 0);
        break;
    case 1010:
        out.Output("Client version unsupported\n");
        fatal_event();
        break;
    case 1011: {
        const char* text = text_at(e, 5);
        out.Output("Unsupported protocol version. Error: %s\n", text);
        Rollback_ShowNotice("%s", text);
        fatal_event();
        break;
    }
    case 1012: {
        const char* text = text_at(e, 4);
        out.Output("The game has ended. Error: %s\n", text);
        Rollback_ShowNotice("%s", text);
        Rollback_SetGameFlag(false);
        Run_EndManagedInstances();
        fatal_event();
        break;
    }
    case 1013: {
        const char* text = text_at(e, 12);
        if (b == -1) out.Output("Received chat message from player %d to everyone: \"%s\".\n", a, text);
        else out.Output("Received chat message from player %d to %d: \"%s\".\n", a, b, text);
        if (ctx().display_events) {
            if (b == -1) Rollback_ShowNotice("Received chat message from player %d to everyone: \"%s\".", a, text);
            else Rollback_ShowNotice("Received chat message from player %d to %d: \"%s\".", a, b, text);
        }
        param->AddString("message", text, 0);
        param->AddInt("from", a, 0);
        param->AddInt("to", b, 0);
        break;
    }
    case 1014: {
        out.Output("Preferences set for player %d.\n", a);
        PlayerPrefs record;
        record.size = uint32_t(std::clamp(b, 0, int32_t(k_RollbackPrefsBytes)));
        record.set = true;
        std::memcpy(record.data, e.w.data, record.size);
        ctx().prefs[a] = record;
        RValue prefs;
        Rollback_PrefsToValue(record, &prefs);
        param->AddRValue("preferences", &prefs, 0);
        free_value(&prefs);
        param->AddInt("player_id", a, 0);
        break;
    }
    case 1015:
        out.Output("Latency too high, not allowed to join game.\n");
        fatal_event();
        break;
    case 1016: {
        out.Output("Player %d joined the game.\n", a);
        if (CLayer* layer = Rollback_PlayerLayer()) Rollback_CreatePlayerObject(layer, a);
        break;
    }
    default: break;
    }
    Rollback_SetEvent(e.type, param);
    PerformEventAll(7, 78);
    return true;
}
