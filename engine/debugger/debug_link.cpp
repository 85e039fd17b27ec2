// The debugger link's life: its server, the per-frame poll, holding the game, the message
// queue, the console capture and breakpoints.
#include "engine/debugger/debug_link.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/bytecode/vm_exec.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/timing.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/profiler.h"
#include "engine/draw/display.h"
#include "engine/net/net_handshake.h"
#include "engine/net/qj_server.h"
#include "engine/net/qj_socket.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "engine/script/code_entries.h"

namespace {

DebugLink g_link;

// Holds the bytes of a debugger's stream until whole packets can be handed on.
void send(const std::vector<uint8_t>& reply)
{
    if (g_link.client != nullptr && !reply.empty()) g_link.client->Write(reply.data(), int32_t(reply.size()));
}

} // namespace

DebugLink& Debug_Link() { return g_link; }

bool Debug_StartServer(const std::string& host, int32_t port)
{
    unsigned a = 127, b = 0, c = 0, d = 1;
    char tail = 0;
    if (!host.empty() && (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
                          c > 255 || d > 255)) {
        ConsolePrintf("Debug server: \"%s\" is not an IPv4 address\n", host.c_str());
        return false;
    }
    if (port < 0 || port > 65535) {
        ConsolePrintf("Debug server: port %d is out of range\n", port);
        return false;
    }
    Debug_ShutdownServer();
    auto* server = new qjServer(false);
    server->m_debug_host[0] = uint8_t(a);
    server->m_debug_host[1] = uint8_t(b);
    server->m_debug_host[2] = uint8_t(c);
    server->m_debug_host[3] = uint8_t(d);
    // One debugger at a time.
    if (server->Start(0, port, 1, true) != 0) {
        ConsolePrintf("Debug server: cannot listen on %u.%u.%u.%u:%d\n", a, b, c, d, port);
        delete server;
        return false;
    }
    g_link.server = server;
    MainConsole().Output("Debug server listening on %u.%u.%u.%u:%d\n", a, b, c, d, Debug_ServerPort());
    return true;
}

int32_t Debug_ServerPort()
{
    return g_link.server != nullptr && g_link.server->m_listen != nullptr ? g_link.server->m_listen->m_port : -1;
}

void Debug_ShutdownServer()
{
    if (g_link.server == nullptr) return;
    g_link.server->Shutdown();
    delete g_link.server;
    g_link.server = nullptr;
    g_link.client = nullptr;
    g_link.connected = false;
}

void Debug_InitRemoteInterface()
{
    const LaunchOptions& options = Launch_Options();
    if (options.debug_server.empty()) return;
    std::string host;
    int32_t port = 0;
    if (!Debug_ParseHostPort(options.debug_server, &host, &port)) {
        ConsolePrintf("Debug server: \"%s\" is not [HOST:]PORT\n", options.debug_server.c_str());
        return;
    }
    if (!Debug_StartServer(host, port)) return;
    if (options.debug_ping.empty()) return;
    if (!Debug_ParseHostPort(options.debug_ping, &host, &port)) {
        ConsolePrintf("Debug ping: \"%s\" is not [HOST:]PORT\n", options.debug_ping.c_str());
        return;
    }
    Debug_StartPing(host, port);
}

bool Debug_IsConnected() { return g_link.connected; }

void Debug_SetConnected(bool connected)
{
    g_link.connected = connected;
    if (connected) {
        MainConsole().Output("Debugger connected\n");
    } else {
        MainConsole().Output("Debugger disconnected\n");
        g_link.client = nullptr;
        // The debugger may have let frames run without waiting, and switched profiling on.
        Frame_Timing().frame_wait = true;
        Profiler::SetEnabled(false);
    }
}

void Debug_SetPaused(bool paused)
{
    Profiler::SetPaused(paused);
    g_link.paused = paused;
    g_link.step_line = -1;
    g_link.step_code = nullptr;
    Runner_GameState().debugger_pause = paused;
    if (paused) g_link.issued_handles.clear();
    // Released, the game takes the front again (the debugger's window had it).
    if (!paused && !Window_GetFullscreen()) Window_BringToFront();
}

void Debug_OnConnected(qjSocket* client)
{
    g_link.client = client;
    // A reply must go out whole or the debugger loses its place in the stream; pixel replies
    // run to megabytes, so the link waits longer than a script socket for the debugger to read.
    client->m_send_timeout = 10000;
    DebuggerDestroyIPSocket();
    Debug_SetConnected(true);
}

void Debug_OnDisconnected(qjSocket* client)
{
    if (client != g_link.client) return;
    Debug_ClearBreakpoints();
    // A step the debugger left pending would hold the game with nobody to release it.
    g_link.step_mode = -1;
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

void Debug_OnPacket(qjSocket* client, const uint8_t* bytes, int64_t length)
{
    if (client != g_link.client) return;
    if (length > k_DebugMaxPacket) {
        ConsolePrintf("Debugger packet of %lld bytes dropped: larger than %lld\n", static_cast<long long>(length),
                      static_cast<long long>(k_DebugMaxPacket));
        return;
    }
    std::vector<uint8_t> reply;
    if (ProcessDebugPacket(bytes, length, &reply)) send(reply);
}

void Debug_Poll()
{
    if (g_link.server == nullptr) return;
    const int64_t now = Timing_NowMicros();
    g_link.last_service = now;
    Debug_RestoreAllBreakpoints();
    g_link.server->Process();
    Debug_ApplyAllBreakpoints();
    Debug_PingIfDue(now);
    if (g_link.paused) Debug_PickInstanceUnderMouse();
    else if (g_link.fps_samples.size() < 128) g_link.fps_samples.push_back(DebugOverlay_FpsReal());
    if (!g_link.connected && g_link.quit_requested) {
        MainConsole().Output("Killing debug server\n");
        g_link.quit_requested = false;
        Debug_ShutdownServer();
    }
}

bool Debug_WaitWhilePaused()
{
    // Time spent held is not the game's: the frame stops being profiled until resumed.
    Profiler::SetPaused(true);
    g_link.paused = true;
    Runner_GameState().debugger_pause = true;
    while (g_link.server != nullptr) {
        Debug_PickInstanceUnderMouse();
        g_link.last_service = Timing_NowMicros();
        if (Frame_Hooks().process_messages != nullptr) Frame_Hooks().process_messages();
        g_link.server->Process();
        if (g_link.step_mode >= 0) return true;
        if (!g_link.paused || Runner_GameState().running == 0) return false;
        // The loop waits for the debugger without spinning the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void Debug_HoldError(const char* text)
{
    g_link.pending_error = text != nullptr ? text : "";
    Debug_RestoreAllBreakpoints();
    Debug_WaitWhilePaused();
    g_link.pending_error.clear();
}

void Debug_QueueMessage(int32_t kind, const char* fmt, ...)
{
    if (int32_t(g_link.messages.size()) >= k_DebugMaxMessages) return;
    char text[k_DebugMessageChars + 1];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_link.messages.push_back({kind, text});
}

void Debug_CaptureConsoleText(const char* text)
{
    if (!g_link.capture_enabled || text == nullptr) return;
    const size_t n = std::strlen(text);
    if (g_link.capture.size() + n >= size_t(k_DebugCaptureBytes - 1)) return;
    g_link.capture += text;
}

// ---- breakpoints ----

bool Debug_IsInstructionAddress(const uint8_t* address)
{
    for (CCode* c = Code_ListHead(); c != nullptr; c = c->m_next) {
        VMBuffer* b = c->m_buffer;
        if (b == nullptr || b->m_code == nullptr || address < b->m_code || address >= b->m_code + b->m_size) continue;
        const int32_t offset = int32_t(address - b->m_code);
        if (offset % 4 != 0) return false;
        if (!b->Prepare()) return false;
        return b->m_index[offset / 4] >= 0;
    }
    return false;
}

void Debug_ApplyAllBreakpoints()
{
    if (g_link.restart_pending) return;
    for (BreakpointEntry& e : g_link.breakpoints)
        if (e.address != nullptr) std::memcpy(e.address, &k_VMBreakWord, 4);
}

void Debug_RestoreAllBreakpoints()
{
    for (int i = 255; i >= 0; --i) {
        BreakpointEntry& e = g_link.breakpoints[i];
        if (e.address != nullptr) std::memcpy(e.address, &e.saved, 4);
    }
}

void Debug_ClearBreakpoints()
{
    Debug_RestoreAllBreakpoints();
    for (BreakpointEntry& e : g_link.breakpoints) e = BreakpointEntry{};
}
