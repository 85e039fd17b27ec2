// The rollback backends (single player and the sync test) behind the session holder, the ring
// of saved frames, the per-frame input record, the state checksum, the rollback log and the
// fatal ends of the rollback core.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/net/rollback/rollback_session.h"

// ---- fatal ends ----

namespace {

void (*g_fatal_handler)(const char* message) = nullptr;

// Whether a tracer (a debugger) is attached to the process.
bool debugger_attached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

[[noreturn]] void fatal_end(const char* message)
{
    if (g_fatal_handler != nullptr) {
        g_fatal_handler(message);
        std::abort();  // the handler must not return
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (debugger_attached()) std::raise(SIGTRAP);
    std::_Exit(3);
}

}  // namespace

void Rollback_SetFatalHandler(void (*handler)(const char* message)) { g_fatal_handler = handler; }

void Rollback_AssertionFailed(const char* expression, const char* file, int32_t line)
{
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line, int(getpid()));
    Rollback_Log("%s\n\n\n\n", text);
    // The box of the rollback core, "GGPO Assertion Failed": a line on standard error and the
    // debug console here, so that a run without anyone to press OK still ends.
    std::fprintf(stderr, "GGPO Assertion Failed: %s\n", text);
    DebugConsole().Output("GGPO Assertion Failed: %s\n", text);
    fatal_end(text);
}

void Rollback_SyncTestFailed(const char* message)
{
    std::fputs(message, stderr);
    fatal_end(message);
}

// ---- the log ----

namespace {

struct LogState {
    bool checked = false, enabled = false, to_file = false;
    int64_t start_ms = 0;
    std::FILE* file = nullptr;
};
LogState g_log;

}  // namespace

bool Rollback_EnvFlag(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == 0) return false;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", value);
    if (std::atoi(buffer) != 0) return true;
    return strcasecmp(buffer, "true") == 0;
}

void Rollback_ResetLog()
{
    if (g_log.file != nullptr) std::fclose(g_log.file);
    g_log = LogState{};
}

void Rollback_Log(const char* fmt, ...)
{
    if (!g_log.checked) {
        g_log.checked = true;
        g_log.enabled = Rollback_EnvFlag("ggpo_log");
        if (g_log.enabled) {
            g_log.to_file = Rollback_EnvFlag("ggpo_log_file");
            g_log.start_ms = Timing_NowMicros() / 1000;
        }
    }
    if (!g_log.enabled) return;
    if (g_log.to_file && g_log.file == nullptr) {
        char name[64];
        std::snprintf(name, sizeof name, "log-%d.log", int(getpid()));
        g_log.file = std::fopen(name, "w");
    }
    const int64_t elapsed = Timing_NowMicros() / 1000 - g_log.start_ms;
    std::FILE* out = g_log.file != nullptr ? g_log.file : stdout;
    std::fprintf(out, "%d.%03d : ", int(elapsed / 1000), int(elapsed % 1000));
    va_list args;
    va_start(args, fmt);
    std::vfprintf(out, fmt, args);
    va_end(args);
    std::fflush(out);
}

// ---- checksum and input record ----

uint32_t Rollback_Fletcher32(const uint8_t* bytes, int32_t size)
{
    int32_t s1 = 0xFFFF, s2 = 0xFFFF;
    int32_t words = size / 2;
    const uint8_t* p = bytes;
    while (words > 0) {
        const int32_t block = std::min(words, 360);
        words -= block;
        for (int32_t k = 0; k < block; ++k, p += 2) {
            s1 += int16_t(uint16_t(p[0] | (p[1] << 8)));
            s2 += s1;
        }
        s1 = (s1 & 0xFFFF) + (s1 >> 16);
        s2 = (s2 & 0xFFFF) + (s2 >> 16);
    }
    if ((size & 1) != 0) {
        s1 += bytes[size - 1];
        s2 += s1;
    }
    const uint32_t high = uint32_t(s2) & 0xFFFF0000u;
    const uint32_t shifted = uint32_t(s2) << 16;
    return (high + shifted) | uint32_t((s1 >> 16) + (s1 & 0xFFFF));
}

void GameInput::Init(const uint8_t* bytes, int32_t new_size)
{
    if (new_size == 0) Rollback_AssertionFailed("new_size", "multiplayer/lib/game_input", 15);
    if (new_size > k_GameInputBytes)
        Rollback_AssertionFailed("new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS", "multiplayer/lib/game_input",
                                 16);
    frame = -1;
    second = -1;
    size = new_size;
    std::memset(bits, 0, sizeof bits);
    if (bytes != nullptr) std::memcpy(bits, bytes, size_t(new_size));
}

// ---- the ring of saved frames ----

Sync::~Sync()
{
    for (SavedFrame& e : m_ring) {
        if (e.state != nullptr) m_callbacks->Free(e.state);
        if (e.ids != nullptr) m_callbacks->Free(e.ids);
    }
}

void Sync::Init(int32_t prediction_frames)
{
    m_frame_count = 0;
    m_prediction_frames = prediction_frames;
}

void Sync::SaveCurrentFrame()
{
    SavedFrame& e = m_ring[ring_index(m_frame_count)];
    if (e.state != nullptr) m_callbacks->Free(e.state);
    if (e.ids != nullptr) m_callbacks->Free(e.ids);
    e.state = nullptr;
    e.ids = nullptr;
    e.state_size = e.ids_size = 0;
    e.frame = m_frame_count;
    e.word = m_word;
    m_callbacks->SaveState(&e.state, &e.state_size, &e.ids, &e.ids_size);
    e.checksum = Rollback_Fletcher32(e.state, e.state_size);
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", e.frame, e.state_size, e.checksum);
    m_last_saved = m_frame_count;
}

void Sync::LoadFrame(int32_t frame)
{
    SavedFrame& e = m_ring[ring_index(frame)];
    if (e.frame != frame) Rollback_AssertionFailed("state->frame == frame", "multiplayer/lib/sync", 273);
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame, e.state_size, e.checksum);
    if (e.state == nullptr || e.state_size == 0)
        Rollback_AssertionFailed("state->state && state->state_size", "multiplayer/lib/sync", 277);
    m_callbacks->LoadState(e.state, e.state_size, e.ids, e.ids_size);
    m_frame_count = e.frame;
    m_last_saved = e.frame;
}

void Sync::IncrementFrame()
{
    ++m_frame_count;
    SaveCurrentFrame();
}

// ---- the local backends ----

namespace {

RollbackEvent zero_event(int32_t type)
{
    RollbackEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

RollbackEvent chat_event(const char* text, int32_t to)
{
    RollbackEvent e = zero_event(1013);
    e.w.a = 0;
    e.w.b = to;
    std::snprintf(reinterpret_cast<char*>(e.w.data), 128, "%s", text != nullptr ? text : "");
    return e;
}

RollbackEvent prefs_event(int32_t player, const uint8_t* data, uint32_t size)
{
    RollbackEvent e = zero_event(1014);
    e.w.a = player;
    e.w.b = int32_t(size);
    if (size > 0) std::memcpy(e.w.data, data, size);
    return e;
}

}  // namespace

RollbackResult LocalBackend::Poll()
{
    if (!m_running && ((!m_manual_start && !m_use_prefs) || m_started)) {
        m_running = true;
        m_listener->OnEvent(zero_event(1003));
    }
    return RollbackResult::Ok;
}

RollbackResult LocalBackend::StartGame()
{
    if (m_use_prefs && !m_prefs_set) return RollbackResult::InvalidRequest;
    m_started = true;
    return RollbackResult::Ok;
}

RollbackResult LocalBackend::SendChat(const char* text, int32_t to)
{
    m_listener->OnEvent(chat_event(text, to));
    return RollbackResult::Ok;
}

RollbackResult LocalBackend::SetPrefs(const uint8_t* data, uint32_t size, int32_t player)
{
    if (!m_use_prefs || m_running) return RollbackResult::InvalidRequest;
    if (size > k_RollbackPrefsBytes) return RollbackResult::TooLarge;
    m_listener->OnEvent(prefs_event(player, data, size));
    m_prefs_set = true;
    return RollbackResult::Ok;
}

SinglePlayerBackend::SinglePlayerBackend(SessionListener* listener, bool manual_start, bool use_prefs)
    : LocalBackend(listener, manual_start, use_prefs)
{
    std::memset(m_input.bits, 0, sizeof m_input.bits);
}

RollbackResult SinglePlayerBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle)
{
    if (player.number != 1) return RollbackResult::PlayerOutOfRange;
    *handle = 0;
    return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t count)
{
    if (!m_running) return RollbackResult::NotRunning;
    for (int32_t k = 0; k < std::min(count, k_GameInputBytes); ++k) m_input.bits[k] |= bytes[k];
    return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::SynchronizeInput(uint8_t* out, int32_t size, int32_t* flags)
{
    std::memcpy(out, m_input.bits, size_t(std::clamp(size, 0, k_GameInputBytes)));
    if (flags != nullptr) *flags = 0;
    return RollbackResult::Ok;
}

RollbackResult SinglePlayerBackend::AdvanceFrame()
{
    ++m_frame;
    std::memset(m_input.bits, 0, sizeof m_input.bits);
    return RollbackResult::Ok;
}

// ---- sync test ----

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t input_bytes, bool manual_start,
                                 bool use_prefs)
    : LocalBackend(listener, manual_start, use_prefs),
      m_sync(listener),
      m_players(players),
      m_input_bytes(std::clamp(input_bytes, 0, k_GameInputBytes)),
      m_current(size_t(std::max(players, 0))),
      m_last(size_t(std::max(players, 0)))
{
    m_sync.Init(8);
}

SyncTestBackend::~SyncTestBackend() = default;

RollbackResult SyncTestBackend::AddPlayer(const RollbackPlayer& player, int32_t* handle)
{
    if (player.number < 1 || player.number > m_players) return RollbackResult::PlayerOutOfRange;
    *handle = player.number - 1;
    return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t count)
{
    if (!m_running) return RollbackResult::NotRunning;
    if (handle < 0 || handle >= m_players) return RollbackResult::PlayerOutOfRange;
    uint8_t* bits = m_current[size_t(handle)].bits;
    for (int32_t k = 0; k < std::min(count, k_GameInputBytes); ++k) bits[k] |= bytes[k];
    return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::SetRandomInput(bool on)
{
    m_random_input = on;
    return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::SyncOnFrame(int32_t)
{
    m_sync_frame = m_sync.FrameCount();
    return RollbackResult::Ok;
}

int32_t SyncTestBackend::GetConfirmedFrame()
{
    const int32_t frame = m_sync.FrameCount() - (m_rolling_back ? 0 : 1);
    return std::max(frame, 0);
}

RollbackResult SyncTestBackend::SynchronizeInput(uint8_t* out, int32_t size, int32_t* flags)
{
    const std::vector<GameInput>* source = &m_saved_inputs;
    if (!m_rolling_back) {
        if (m_sync.FrameCount() == 0) m_sync.SaveCurrentFrame();
        if (m_random_input) {
            for (int32_t p = 1; p < m_players; ++p)
                for (int32_t k = 0; k < m_input_bytes; ++k) m_current[size_t(p)].bits[k] = uint8_t(std::rand());
        }
        source = &m_current;
    }
    m_last = *source;
    for (int32_t p = 0; p < m_players && p < int32_t(m_last.size()); ++p) {
        const int32_t at = p * m_input_bytes;
        const int32_t n = std::min(m_input_bytes, size - at);
        if (n > 0) std::memcpy(out + at, m_last[size_t(p)].bits, size_t(n));
    }
    if (flags != nullptr) *flags = 0;
    return RollbackResult::Ok;
}

RollbackResult SyncTestBackend::AdvanceFrame()
{
    const int32_t before = m_sync.FrameCount();
    m_sync.IncrementFrame();
    for (GameInput& g : m_current) std::memset(g.bits, 0, sizeof g.bits);
    if (m_rolling_back) return RollbackResult::Ok;

    const int32_t n = m_sync.FrameCount();
    m_saved_frame = n;
    m_saved_inputs = m_last;
    const SavedFrame& last = m_sync.GetLastSavedFrame();
    m_saved_state.assign(last.state, last.state + last.state_size);
    m_saved_checksum = last.checksum;
    if (before == m_sync_frame || before == m_sync_frame + 1) {
        m_last_verified = n;
        return RollbackResult::Ok;
    }
    if (n <= m_last_verified) return RollbackResult::Ok;

    m_sync.LoadFrame(m_last_verified);
    m_rolling_back = true;
    m_listener->OnAdvanceFrame();

    char message[160];
    if (m_saved_frame != m_sync.FrameCount()) {
        std::snprintf(message, sizeof message, "Frame number %d does not match saved frame number %d\n", m_saved_frame,
                      n);
        Rollback_SyncTestFailed(message);
    }
    const SavedFrame& again = m_sync.GetLastSavedFrame();
    if (m_saved_checksum != again.checksum) {
        std::vector<uint8_t> rolled(again.state, again.state + again.state_size);
        m_listener->LogState("state-original.log", m_saved_state.data(), int32_t(m_saved_state.size()));
        m_listener->LogState("state-rollback.log", rolled.data(), int32_t(rolled.size()));
        m_listener->DiffStates(m_saved_state.data(), int32_t(m_saved_state.size()), rolled.data(),
                               int32_t(rolled.size()));
        std::snprintf(message, sizeof message, "Checksum for frame %d does not match saved (%u != %u)\n", n,
                      again.checksum, m_saved_checksum);
        Rollback_SyncTestFailed(message);
    }
    m_last_verified = n;
    m_rolling_back = false;
    return RollbackResult::Ok;
}

// ---- the holder ----

#define RB_FORWARD(call) \
    if (!backend) return RollbackResult::NoSession; \
    return backend->call

RollbackResult RollbackSession::Poll()
{
    if (!backend) return RollbackResult::NoSession;
    const RollbackResult r = backend->Poll();
    backend->GetNetworkStats(stats);
    return r;
}
RollbackResult RollbackSession::AddPlayer(const RollbackPlayer& p, int32_t* h) { RB_FORWARD(AddPlayer(p, h)); }
RollbackResult RollbackSession::AddLocalInput(int32_t h, const uint8_t* b, int32_t n) { RB_FORWARD(AddLocalInput(h, b, n)); }
RollbackResult RollbackSession::SynchronizeInput(uint8_t* o, int32_t s, int32_t* f) { RB_FORWARD(SynchronizeInput(o, s, f)); }
RollbackResult RollbackSession::AdvanceFrame() { RB_FORWARD(AdvanceFrame()); }
RollbackResult RollbackSession::SetInputDelay(int32_t f) { RB_FORWARD(SetInputDelay(f)); }
RollbackResult RollbackSession::SetRandomInput(bool on) { RB_FORWARD(SetRandomInput(on)); }
RollbackResult RollbackSession::SyncOnFrame(int32_t a) { RB_FORWARD(SyncOnFrame(a)); }
RollbackResult RollbackSession::StartGame() { RB_FORWARD(StartGame()); }
RollbackResult RollbackSession::SetPlayerPrefs(const uint8_t* d, uint32_t s, int32_t p) { RB_FORWARD(SetPlayerPrefs(d, s, p)); }
RollbackResult RollbackSession::SetLocalPlayerPrefs(const uint8_t* d, uint32_t s) { RB_FORWARD(SetLocalPlayerPrefs(d, s)); }
RollbackResult RollbackSession::SetExtraLatency(int32_t v) { RB_FORWARD(SetExtraLatency(v)); }
int32_t RollbackSession::GetConfirmedFrame() { return backend ? backend->GetConfirmedFrame() : -1; }

#undef RB_FORWARD

void RollbackSession::MakeSinglePlayer(SessionListener* listener, bool manual_start, bool use_prefs)
{
    backend.reset();
    backend = std::make_unique<SinglePlayerBackend>(listener, manual_start, use_prefs);
}

void RollbackSession::MakeSyncTest(SessionListener* listener, const char*, int32_t players, int32_t input_bytes,
                                   bool manual_start, bool use_prefs)
{
    backend.reset();
    backend = std::make_unique<SyncTestBackend>(listener, players, input_bytes, manual_start, use_prefs);
}
