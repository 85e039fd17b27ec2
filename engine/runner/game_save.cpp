// Engine saved games. Saving writes the five blocks at once. Loading only queues the bytes; the
// frame applies them at its start, and only after every block has been read through once
// without keeping anything, so a damaged or cut-short save changes nothing.
#include "engine/runner/game_save.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/camera.h"
#include "engine/input/input_recorder.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/variable_access.h"

namespace {

void write_s32(IBuffer* b, int32_t v) { b->WriteNumber(BufferDataType::S32, double(v)); }

// Reads of one block; failed stays set once any read runs past the bytes.
struct BlockReader {
    IBuffer* b;
    bool failed = false;
    int32_t s32() { return int32_t(b->ReadNumber(BufferDataType::S32, &failed)); }
    double f64() { return b->ReadNumber(BufferDataType::F64, &failed); }
    std::string text()
    {
        char* t = b->ReadString();
        if (t == nullptr) {
            failed = true;
            return "";
        }
        std::string s = t;
        MemoryManager_Free(t);
        return s;
    }
    int64_t left() const { return b->IsWrap() ? b->m_size : int64_t(b->m_size) - b->m_position; }
};

// ---- block 1: the run state ----

struct RunState {
    int32_t game_id = 0, room = -1, pending = -1, transition = 0, score = 0;
    bool show_score = true, score_shown = false;
    std::string caption_score;
    int32_t lives = -1;
    bool show_lives = false;
    std::string caption_lives;
    double health = 100;
    bool show_health = false;
    std::string caption_health;
    int32_t cursor_sprite = -1, frame = 0;
    bool draw_enabled = true;
};

std::string caption_text(int32_t which)
{
    const RValue& v = GameState_Caption(which);
    return v.Is(RValueKind::String) ? RValue_GetTextOrEmpty(&v) : "";
}

void write_run_state(IBuffer* b)
{
    const GameStateVars& g = GameState_Vars();
    write_s32(b, k_GameSaveVersion);
    write_s32(b, int32_t(GameData().header.game_id));
    write_s32(b, Room_CurrentIndex());
    write_s32(b, PendingRoom);
    write_s32(b, g.transition_kind);
    write_s32(b, g.score);
    write_s32(b, g.show_score ? 1 : 0);
    write_s32(b, g.score_shown ? 1 : 0);
    b->WriteString(caption_text(0).c_str());
    write_s32(b, g.lives);
    write_s32(b, g.show_lives ? 1 : 0);
    b->WriteString(caption_text(1).c_str());
    b->WriteNumber(BufferDataType::F64, g.health);
    write_s32(b, g.show_health ? 1 : 0);
    b->WriteString(caption_text(2).c_str());
    write_s32(b, g.cursor_sprite);
    write_s32(b, int32_t(Frame_Timing().frame_counter));
    write_s32(b, Draw_EventsEnabled() ? 1 : 0);
}

bool read_run_state(IBuffer* b, RunState* r)
{
    BlockReader in{b};
    if (in.s32() != k_GameSaveVersion || in.failed) return false;
    r->game_id = in.s32();
    r->room = in.s32();
    r->pending = in.s32();
    r->transition = in.s32();
    r->score = in.s32();
    r->show_score = in.s32() != 0;
    r->score_shown = in.s32() != 0;
    r->caption_score = in.text();
    r->lives = in.s32();
    r->show_lives = in.s32() != 0;
    r->caption_lives = in.text();
    r->health = in.f64();
    r->show_health = in.s32() != 0;
    r->caption_health = in.text();
    r->cursor_sprite = in.s32();
    r->frame = in.s32();
    r->draw_enabled = in.s32() != 0;
    // A save another game wrote does not fit this game's rooms and objects.
    return !in.failed && r->game_id == int32_t(GameData().header.game_id);
}

void apply_run_state(const RunState& r)
{
    GameStateVars& g = GameState_Vars();
    PendingRoom = r.pending;
    g.transition_kind = r.transition;
    Room_TransitionKind() = r.transition;
    g.score = r.score;
    g.show_score = r.show_score;
    g.score_shown = r.score_shown;
    g.lives = r.lives;
    g.show_lives = r.show_lives;
    g.health = r.health;
    g.show_health = r.show_health;
    g.cursor_sprite = r.cursor_sprite;
    const std::string* captions[3] = {&r.caption_score, &r.caption_lives, &r.caption_health};
    for (int32_t i = 0; i < 3; ++i) {
        RValue& c = GameState_Caption(i);
        free_value(&c);
        RValue_InitString(&c, captions[i]->c_str());
    }
    Frame_Timing().frame_counter = uint64_t(uint32_t(r.frame));
    Draw_SetEventsEnabled(r.draw_enabled);
}

// ---- block 4: the rooms ----

bool write_rooms(IBuffer* b)
{
    const int32_t n = Room_RunningCount();
    write_s32(b, n);
    write_s32(b, InstanceId_Last());
    write_s32(b, int32_t(SavedIdCounter_Get()));
    for (int32_t i = 0; i < n; ++i) {
        CRoom* room = Room_RunningAt(i);
        write_s32(b, room != nullptr ? 1 : 0);
        if (room == nullptr) continue;
        // A room with a physics world refuses (with the script error) and stops the save.
        if (room->physics_world != nullptr) {
            room->Serialise(b);
            return false;
        }
        room->Serialise(b);
    }
    return true;
}

bool check_rooms(IBuffer* b, int32_t current)
{
    BlockReader in{b};
    const int32_t n = in.s32();
    in.s32();
    in.s32();
    if (in.failed || n < 0 || int64_t(n) * 4 > in.left()) return false;
    // The current room must be one of the saved rooms.
    if (current < 0 || current >= n) return false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t present = in.s32();
        if (in.failed) return false;
        if (present == 0) {
            if (i == current) return false;
            continue;
        }
        if (!CRoom::CheckRecord(b)) return false;
    }
    return true;
}

void read_rooms(IBuffer* b, int32_t current)
{
    RoomWorldHooks& h = RoomHooks();
    // The running rooms go with their instances, without events; then the lists and the id
    // table are emptied of whatever remains.
    Room_FreeRunning();
    Object_ClearInstanceLists();
    InstanceId_Clear();

    BlockReader in{b};
    const int32_t n = in.s32();
    InstanceId_Last() = in.s32();
    SavedIdCounter_Set(uint32_t(in.s32()));
    std::vector<CRoom*> rooms(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        if (in.s32() == 0) continue;
        auto* room = new CRoom();
        // The current room's instances join the id table, their layers and their objects'
        // lists as they are read; the other rooms wait until they are entered.
        room->Deserialise(b, i == current);
        room->name = Room_GetName(i);
        rooms[size_t(i)] = room;
    }
    Room_ReplaceRunning(std::move(rooms), current);
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    if (h.app_surface_room_size) h.app_surface_room_size();
    for (CInstance* inst : room->active.Snapshot()) {
        if (FindInstanceByIdObject(inst->m_id) == nullptr) InstanceId_Add(inst);
        inst->m_inst_flags &= ~k_InstInCollisionTree;
        if (h.collision_add) h.collision_add(inst);
    }
    if (h.collision_rebuild) h.collision_rebuild(true);
}

// ---- the queued load ----

struct QueuedLoad {
    bool waiting = false;
    std::unique_ptr<IBuffer> owned;  // read from a file: the engine's own
    int32_t index = -1;              // a script buffer: looked up when applied
};
QueuedLoad g_queued;

void debugger_message(const char* text)
{
    if (!GameData().header.quiet && Update_Hooks().debug_queue_message) Update_Hooks().debug_queue_message(text);
}

constexpr const char* k_already_queued = "WARNING: Load game being ignored due to load game already queued\n";

}  // namespace

bool Game_WriteAll(IBuffer* b)
{
    write_run_state(b);
    SerializeGlobals(b);
    CameraManager().Serialise(*b);
    if (!write_rooms(b)) return false;
    IOState_SaveToBuffer(b);
    debugger_message("Save game");
    return true;
}

bool Game_ReadAll(IBuffer* b)
{
    // First every block is read through and thrown away; only a whole save is applied.
    b->Seek(int32_t(BufferSeekBase::Start), 0);
    RunState run;
    const char* damaged = nullptr;
    if (!read_run_state(b, &run)) damaged = "run state";
    else if (!DeserializeGlobals(b, false)) damaged = "globals";
    else if (!CCameraManager::CheckSaved(*b)) damaged = "cameras";
    else if (!check_rooms(b, run.room)) damaged = "rooms";
    else if (!IOState_LoadFromBuffer(b, false)) damaged = "input state";
    if (damaged != nullptr) {
        DebugConsole().Output("WARNING: Load game failed: the saved game's %s block is not whole or not of this "
                              "game; nothing was loaded\n",
                              damaged);
        return false;
    }
    b->Seek(int32_t(BufferSeekBase::Start), 0);
    read_run_state(b, &run);
    apply_run_state(run);
    DeserializeGlobals(b, true);
    CameraManager().Deserialise(*b);
    read_rooms(b, run.room);
    IOState_LoadFromBuffer(b, true);
    return true;
}

void Game_Save(const char* name)
{
    if (name == nullptr) return;
    Buffer_Standard buffer(131072, BufferType::Grow, 1);
    if (!Game_WriteAll(&buffer)) return;
    if (!SaveArea_WriteFile(name, buffer.m_data, size_t(buffer.m_position)))
        DebugConsole().Output("WARNING: Save game failed, %s could not be written\n", name);
}

bool Game_SaveBuffer(int32_t index)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return false;
    return Game_WriteAll(b);
}

void Game_Load(const char* name)
{
    if (name == nullptr) {
        DebugConsole().Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    std::vector<uint8_t> bytes;
    std::string resolved;
    bool found = false;
    if (SaveArea_FileExists(name)) {
        SaveArea_ResolvePath(name, &resolved);
        found = SaveArea_LoadFile(name, &bytes);
    } else if (BundleArea_FileExists(name)) {
        BundleArea_ResolvePath(name, &resolved);
        found = BundleArea_LoadFile(name, &bytes);
    }
    if (!found || bytes.size() > size_t(k_BufferMaxSize)) {
        DebugConsole().Output("WARNING: Game load failed, %s not found\n", resolved.empty() ? name : resolved.c_str());
        return;
    }
    if (g_queued.waiting) {
        DebugConsole().Output("%s", k_already_queued);
        return;
    }
    auto buffer = std::make_unique<Buffer_Standard>(int32_t(bytes.size()), BufferType::Grow, 1);
    if (!bytes.empty()) buffer->WriteBytes(bytes.data(), int32_t(bytes.size()), 1);
    buffer->Seek(int32_t(BufferSeekBase::Start), 0);
    g_queued.waiting = true;
    g_queued.owned = std::move(buffer);
    g_queued.index = -1;
    debugger_message("Load game");
}

bool Game_LoadBuffer(int32_t index)
{
    if (g_queued.waiting) {
        DebugConsole().Output("%s", k_already_queued);
        return false;
    }
    if (Buffer_Get(index) == nullptr) {
        DebugConsole().Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    g_queued.waiting = true;
    g_queued.owned.reset();
    g_queued.index = index;
    debugger_message("Load game");
    return true;
}

bool Game_ApplyQueuedLoad()
{
    if (!g_queued.waiting) return false;
    std::unique_ptr<IBuffer> owned = std::move(g_queued.owned);
    const int32_t index = g_queued.index;
    g_queued = QueuedLoad{};
    IBuffer* b = owned != nullptr ? owned.get() : Buffer_Get(index);
    if (b == nullptr) {
        DebugConsole().Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    return Game_ReadAll(b);
}

void Game_ForgetQueuedLoad() { g_queued = QueuedLoad{}; }

// ---- the built-ins ----
namespace {

int32_t buffer_arg(RValue* args) { return int32_t(GetArgRefIndex(args, 0, k_RefBuffer, 0, nullptr, true, true)); }

void F_GameLoad(RValue&, CInstance*, CInstance*, int, RValue* a) { Game_Load(QJGS(a, 0)); }
void F_GameSave(RValue&, CInstance*, CInstance*, int, RValue* a) { Game_Save(QJGS(a, 0)); }
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* a) { Game_SaveBuffer(buffer_arg(a)); }
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* a) { Game_LoadBuffer(buffer_arg(a)); }

const BuiltinFunction k_rows[] = {
    {"game_load", F_GameLoad, 1},
    {"game_save", F_GameSave, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
};

}  // namespace

void GameSave_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
