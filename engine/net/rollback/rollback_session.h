// The rollback session: the module-wide set-up and session state (RollbackContext), the
// backends that drive a session on this machine (single player and the sync test), the ring of
// saved frames with their checksums, the input definitions and buffers, the listener that
// saves, loads and compares states and turns session events into script events, the player
// objects, and the frame driver that replaces the normal frame while a rollback game exists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/rvalue.h"

class CInstance;
class CLayer;
class QJObjectBase;

// ---- results, players and events of the backends ----
enum class RollbackResult : int32_t {
    Ok = 0,
    NoSession = 1,
    PlayerOutOfRange = 3,
    Unsupported = 5,
    NotRunning = 6,
    InvalidRequest = 11,
    TooLarge = 14,
};

struct RollbackPlayer {
    int32_t kind;    // 0 the local player, 1 another player
    int32_t number;  // 1-based
};

// The most bytes of one player's preferences, and of one player's input in a frame.
constexpr uint32_t k_RollbackPrefsBytes = 800;
constexpr int32_t k_GameInputBytes = 30;
constexpr int32_t k_GameInputBits = k_GameInputBytes * 8;

// A session event: type 1000..1016, three words, text or data overlaid from byte 4.
struct RollbackEvent {
    int32_t type;
    union {
        struct {
            int32_t a, b, c;
            uint8_t data[800];
        } w;
        char text[812];
    };
};
static_assert(sizeof(RollbackEvent) == 816, "a session event is 816 bytes");

// One frame's input bytes of one player.
struct GameInput {
    int32_t frame = -1;
    int32_t second = -1;
    int32_t size = 0;
    uint8_t bits[k_GameInputBytes] = {};
    // Sets size bytes (copied from bytes when given); a size of 0 or above 30 is fatal.
    void Init(const uint8_t* bytes, int32_t new_size);
};

// The engine's side of a session: saving, loading and comparing states, memory, simulating a
// frame again and receiving events.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    virtual bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* ids_size) = 0;
    virtual bool CompressState(const uint8_t* bytes, uint32_t size, uint8_t** out, uint32_t* out_size) = 0;
    virtual bool LoadState(const uint8_t* state, int32_t size, const uint8_t* ids, int32_t ids_size) = 0;
    virtual bool DecompressState(const uint8_t* bytes, uint32_t size, uint8_t** out, uint32_t* out_size) = 0;
    virtual bool LogState(const char* name, const uint8_t* bytes, int32_t size) = 0;
    virtual bool DiffStates(const uint8_t* a, int32_t a_size, const uint8_t* b, int32_t b_size) = 0;
    virtual void* Allocate(uint32_t size) = 0;
    virtual void Free(void* block) = 0;
    virtual bool OnAdvanceFrame() = 0;
    virtual bool OnEvent(const RollbackEvent& event) = 0;
    virtual bool ArePlayersReady() = 0;
};
SessionListener* Rollback_GetListener();

// One saved frame of the ring.
struct SavedFrame {
    uint8_t* state = nullptr;
    int32_t state_size = 0;
    uint8_t* ids = nullptr;
    int32_t ids_size = 0;
    int32_t frame = -1;
    int32_t word = 0;
    uint32_t checksum = 0;
};

// The ring of the last 22 saved frames, filled through the listener.
class Sync {
public:
    static constexpr int32_t k_RingSize = 22;
    explicit Sync(SessionListener* callbacks) : m_callbacks(callbacks) {}
    ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    void Init(int32_t prediction_frames);
    void SaveCurrentFrame();
    void LoadFrame(int32_t frame);
    void IncrementFrame();
    SavedFrame& GetLastSavedFrame() { return m_ring[ring_index(m_last_saved)]; }
    int32_t FrameCount() const { return m_frame_count; }
    const SavedFrame& Entry(int32_t frame) const { return m_ring[ring_index(frame)]; }

private:
    static int32_t ring_index(int32_t frame) { return ((frame % k_RingSize) + k_RingSize) % k_RingSize; }
    SessionListener* m_callbacks;
    SavedFrame m_ring[k_RingSize];
    int32_t m_last_saved = -1;
    int32_t m_frame_count = 0;
    int32_t m_prediction_frames = 8;
    int32_t m_word = 0;
};

// The backend interface; the base answers as a backend that supports nothing.
class Backend {
public:
    virtual ~Backend() = default;
    virtual RollbackResult Poll() { return RollbackResult::Ok; }
    virtual RollbackResult AddPlayer(const RollbackPlayer& player, int32_t* handle) = 0;
    virtual RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) = 0;
    virtual RollbackResult SynchronizeInput(uint8_t* out, int32_t size, int32_t* disconnect_flags) = 0;
    virtual RollbackResult AdvanceFrame() { return RollbackResult::Ok; }
    virtual RollbackResult SetInputDelay(int32_t) { return RollbackResult::Unsupported; }
    virtual RollbackResult SetRandomInput(bool) { return RollbackResult::Unsupported; }
    virtual RollbackResult SyncOnFrame(int32_t) { return RollbackResult::Unsupported; }
    virtual RollbackResult StartGame() { return RollbackResult::Unsupported; }
    virtual RollbackResult SendChat(const char*, int32_t) { return RollbackResult::Unsupported; }
    virtual RollbackResult SetPlayerPrefs(const uint8_t*, uint32_t, int32_t) { return RollbackResult::Unsupported; }
    virtual RollbackResult SetLocalPlayerPrefs(const uint8_t*, uint32_t) { return RollbackResult::Unsupported; }
    virtual RollbackResult SetExtraLatency(int32_t) { return RollbackResult::Unsupported; }
    virtual int32_t GetConfirmedFrame() { return -1; }
    virtual void GetNetworkStats(uint8_t*) {}
};

// What the two local backends share: the start of the game (at once, or after StartGame when a
// manual start or preferences are asked for), chat and the preferences event.
class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manual_start, bool use_prefs)
        : m_listener(listener), m_manual_start(manual_start), m_use_prefs(use_prefs)
    {
    }
    RollbackResult Poll() override;
    RollbackResult StartGame() override;
    RollbackResult SendChat(const char* text, int32_t to) override;
    RollbackResult SetLocalPlayerPrefs(const uint8_t* data, uint32_t size) override { return SetPrefs(data, size, 0); }

protected:
    RollbackResult SetPrefs(const uint8_t* data, uint32_t size, int32_t player);
    SessionListener* m_listener;
    bool m_running = false;

private:
    bool m_manual_start, m_use_prefs;
    bool m_prefs_set = false, m_started = false;
};

// One local player, no rollback.
class SinglePlayerBackend final : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manual_start, bool use_prefs);
    RollbackResult AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
    RollbackResult SynchronizeInput(uint8_t* out, int32_t size, int32_t* disconnect_flags) override;
    RollbackResult AdvanceFrame() override;
    RollbackResult SyncOnFrame(int32_t) override { return RollbackResult::Ok; }
    int32_t GetConfirmedFrame() override { return m_frame; }

private:
    int32_t m_frame = -1;
    GameInput m_input;
};

// Every player on this machine; every frame is simulated a second time from its saved start and
// the two results' checksums are compared.
class SyncTestBackend final : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int32_t players, int32_t input_bytes, bool manual_start, bool use_prefs);
    ~SyncTestBackend() override;
    RollbackResult AddPlayer(const RollbackPlayer& player, int32_t* handle) override;
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
    RollbackResult SynchronizeInput(uint8_t* out, int32_t size, int32_t* disconnect_flags) override;
    RollbackResult AdvanceFrame() override;
    RollbackResult SetRandomInput(bool on) override;
    RollbackResult SyncOnFrame(int32_t) override;
    RollbackResult SetPlayerPrefs(const uint8_t* data, uint32_t size, int32_t player) override
    {
        return SetPrefs(data, size, player);
    }
    int32_t GetConfirmedFrame() override;
    Sync& GetSync() { return m_sync; }

private:
    Sync m_sync;
    int32_t m_players, m_input_bytes;
    int32_t m_last_verified = 0, m_sync_frame = -1;
    bool m_rolling_back = false, m_random_input = true;
    std::vector<GameInput> m_current, m_last, m_saved_inputs;
    int32_t m_saved_frame = 0;
    uint32_t m_saved_checksum = 0;
    std::vector<uint8_t> m_saved_state;
};

// The holder the built-ins and the driver reach the backend through.
class RollbackSession {
public:
    RollbackResult Poll();
    RollbackResult AddPlayer(const RollbackPlayer& player, int32_t* handle);
    RollbackResult AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count);
    RollbackResult SynchronizeInput(uint8_t* out, int32_t size, int32_t* flags);
    RollbackResult AdvanceFrame();
    RollbackResult SetInputDelay(int32_t frames);
    RollbackResult SetRandomInput(bool on);
    RollbackResult SyncOnFrame(int32_t arg);
    RollbackResult StartGame();
    RollbackResult SetPlayerPrefs(const uint8_t* data, uint32_t size, int32_t player);
    RollbackResult SetLocalPlayerPrefs(const uint8_t* data, uint32_t size);
    RollbackResult SetExtraLatency(int32_t value);
    int32_t GetConfirmedFrame();
    void MakeSinglePlayer(SessionListener* listener, bool manual_start, bool use_prefs);
    void MakeSyncTest(SessionListener* listener, const char* game, int32_t players, int32_t input_bytes,
                      bool manual_start, bool use_prefs);

    std::unique_ptr<Backend> backend;
    uint8_t stats[48] = {};
    int32_t last_state_bytes = 0;
    int32_t last_state_instances = 0;
};

// ---- module state ----
struct PlayerInfo {
    std::string name, avatar_url;
    int32_t avatar_sprite = -1;
    std::string status;
    bool guest = false;
    std::string user_id;
};

struct PlayerPrefs {
    uint32_t size = 0;
    bool set = false;
    uint8_t data[k_RollbackPrefsBytes] = {};
};

enum class SessionType : int32_t { SinglePlayer = 0, SyncTest = 1, Multiplayer = 2, None = 3 };

struct RollbackContext {
    bool players_need_creating = true;
    bool start_announced = false;
    bool game_set_up = false;
    bool reset_requested = false;
    bool connected = false;
    bool game_running = false;
    bool late_join = false;
    int32_t player_count = 0;
    std::map<int32_t, int32_t> player_instances;
    std::map<int32_t, PlayerInfo> player_infos;
    int32_t local_player_id = -1;
    int32_t input_frame_delay = -1;
    int32_t extra_latency = 0;
    int32_t player_object = -1;
    std::string player_layer;
    SessionType session_type = SessionType::None;
    bool display_events = true;
    bool random_input = true;
    bool manual_start = false;
    bool late_join_option = false;
    bool use_player_prefs = false;
    PlayerPrefs default_prefs;
    std::map<int32_t, PlayerPrefs> prefs;
    uint64_t current_frame = 0;
    int64_t event_id = 0;
    QJObjectBase* event_param = nullptr;
    std::string api_host = "api.kilnary.invalid";
};
RollbackContext& Rollback_Context();
// The session holder, null while no game exists.
RollbackSession* Rollback_Session();
void Rollback_DestroySession();
RollbackSession& Rollback_CreateSession();

void Rollback_AddPlayerInfo(int32_t player, bool guest);
QJObjectBase* Rollback_BuildPlayerInfo(int32_t player);
void Rollback_SetPlayerStatus(int32_t player, const char* text);
// The value's encoding as preferences; false (and an error naming 800) when it is larger.
bool Rollback_PrefsFromValue(const RValue* value, PlayerPrefs* out);
void Rollback_PrefsToValue(const PlayerPrefs& prefs, RValue* out);
QJObjectBase* Rollback_NewEventStruct();
std::string Rollback_CommandLineValue(const char* key);
void Rollback_ShowNotice(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- checksum, log and fatal assertions ----
uint32_t Rollback_Fletcher32(const uint8_t* bytes, int32_t size);
bool Rollback_EnvFlag(const char* name);
void Rollback_Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Forgets the log's switches (tests).
void Rollback_ResetLog();
// Logs and reports the failed assertion, then ends the process with exit code 3.
[[noreturn]] void Rollback_AssertionFailed(const char* expression, const char* file, int32_t line);
// A failed determinism check: the message on standard error, then the process ends with exit
// code 3 (a break into the debugger instead when one is attached).
[[noreturn]] void Rollback_SyncTestFailed(const char* message);
// Replaces the process end of the two calls above (tests): the handler must not return.
void Rollback_SetFatalHandler(void (*handler)(const char* message));

// ---- inputs ----
struct InputDefinition {
    std::string label;
    int32_t key;
};
int32_t Rollback_KeyWidth(int32_t key);
void Rollback_DefineInputs(QJObjectBase* definition);
void Rollback_DefineMockInputs(int32_t player, QJObjectBase* definition);
void Rollback_SetDefaultInputs();
int32_t Rollback_InputBytesPerPlayer();
const std::vector<InputDefinition>& Rollback_InputDefinitions();
void Rollback_AllocateInputBuffers(int32_t players);
std::vector<uint8_t>& Rollback_ReadLocalInput();
std::vector<uint8_t>& Rollback_AllNewInput();
std::vector<uint8_t>& Rollback_AllPreviousInput();
void Rollback_DistributeInputs();
QJObjectBase* Rollback_BuildInputStruct(int32_t player, bool mock_allowed);
void Rollback_ClearInputBuffers();
// Forgets the definitions too (tests).
void Rollback_ClearInputDefinitions();
// Packs width bits of value at bit position p, most significant bit first; and the reverse.
void Rollback_PackBits(uint8_t* bytes, int32_t p, int32_t width, uint32_t value);
uint32_t Rollback_UnpackBits(const uint8_t* bytes, int32_t p, int32_t width);

// ---- players ----
void Rollback_CreatePlayerObject(CLayer* layer, int32_t player);
void Rollback_CreatePlayerObjects();
void Rollback_CheckManagedReferences();
CLayer* Rollback_PlayerLayer();

// ---- the frame driver ----
void Rollback_FrameCallback(void* frame_state);
bool Rollback_AdvanceFrame();
void Rollback_RequestReset();
void Rollback_ResetSession();
// Ends the rollback game with the game itself (at shutdown, while the collector still runs): its
// session, frame driver, players, input buffers, locked random seed and game flag go, so a
// game that follows in this process (a relaunch, a game change) starts as without one.
void Rollback_EndGame();
// The simulation's random state, and the wait deadline of a time synchronisation.
RandomState& Rollback_RandomState();
int64_t& Rollback_WaitDeadline();
// The managed-change lock: its refusal text while raised, else null.
const char* Rollback_ManagedChangeRefused();
void Rollback_RaiseManagedLock(const char* reason);
void Rollback_LowerManagedLock();
// Performs the start event (other event 77) with its parameter struct.
void Rollback_PerformStartEvent(bool first_start, bool late_join);

// The game's name given to the sync test.
constexpr const char* k_RollbackGameName = "kilnary";
// The registrars of the built-ins and variables.
void Rollback_SupplyBuiltins();
void RegisterRollbackFunctions();
void RegisterRollbackVariables();
// The rollback-game flag: set while a game exists (managed instances stay out of the collision
// tree).
void Rollback_SetGameFlag(bool on);
bool Rollback_GameFlag();
// The values of rollback_event_id and rollback_event_param (the struct is kept alive while it
// is the current parameter; null for none).
void Rollback_SetEvent(int64_t id, QJObjectBase* param);
