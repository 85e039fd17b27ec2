// The debugger link: a TCP server (loopback unless asked otherwise) through which a debugger
// holds and resumes the game, plants breakpoints in bytecode, reads values, buffers and the
// game's description, and receives its messages and console output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qjSocket;
class qjServer;
class VMBuffer;
struct RValue;
struct VMContext;

constexpr uint32_t k_DebugTag = 0xBE11C0DEu;
// The largest packet the link accepts from a debugger; larger ones are dropped whole.
constexpr int64_t k_DebugMaxPacket = 1 << 20;
// The longest text a request may carry (names, edit strings, watch strings).
constexpr uint32_t k_DebugMaxText = 4096;
// Message queue bounds.
constexpr int32_t k_DebugMaxMessages = 4096;
constexpr int32_t k_DebugMessageChars = 511;
constexpr int32_t k_DebugCaptureBytes = 32768;

struct DebugMessage {
    int32_t kind;
    std::string text;
};

// One breakpoint: the code word it replaces and where; an optional condition blob.
struct BreakpointEntry {
    uint32_t saved = 0;
    uint8_t* address = nullptr;  // null: empty
    std::vector<uint8_t> condition;
};

struct DebugLink {
    qjServer* server = nullptr;
    qjSocket* client = nullptr;  // the connected debugger
    bool connected = false;
    bool paused = false;
    bool quit_requested = false;
    bool breakpoints_received = false;
    bool restart_pending = false;
    int64_t last_service = 0;
    std::string capture;
    bool capture_enabled = true;
    std::vector<DebugMessage> messages;
    std::vector<float> fps_samples;
    int32_t selected_instance = -1;
    bool pick_button = false;  // the left button's down state the pick step saw last
    std::string pending_error;
    int32_t step_mode = -1;
    int32_t step_line = -1;
    const void* step_code = nullptr;
    int32_t step_depth = 0;
    BreakpointEntry breakpoints[256];
    // Handles (struct and array addresses) given to the debugger since the game was last held;
    // only these are honoured when the debugger sends them back.
    std::vector<uint64_t> issued_handles;
    // The limit below which variable ids go by id alone (set by the game-data packet).
    int32_t known_names_limit = 0;
    // Discovery pings ("-debugping"): a framed "KNZ:Ping" datagram every half second to this
    // address while the server listens and no debugger is connected.
    bool ping_enabled = false;
    std::string ping_host;
    int32_t ping_port = 0;
    int32_t ping_socket = -1;  // a slot of the socket table
    int64_t last_ping = 0;
};

DebugLink& Debug_Link();

// Start-up: listens when "-debugserver [HOST:]PORT" was given; nothing otherwise.
void Debug_InitRemoteInterface();
// Installs a server on host (dotted IPv4) and port; false (with a console line) when it cannot
// listen. Port 0 picks a free port (Debug_ServerPort tells which).
bool Debug_StartServer(const std::string& host, int32_t port);
int32_t Debug_ServerPort();
void Debug_ShutdownServer();

void Debug_Poll();
bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
// Holds the game here until the debugger resumes it; true when a step ended the wait.
bool Debug_WaitWhilePaused();
void Debug_QueueMessage(int32_t kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Debug_CaptureConsoleText(const char* text);
// While paused: a click on an instance makes it the selected instance (-1 on empty space).
void Debug_PickInstanceUnderMouse();
// The error display's hold: the text becomes the pending error and the game waits.
void Debug_HoldError(const char* text);

// The server's hooks (engine/net).
void Debug_OnPacket(qjSocket* client, const uint8_t* bytes, int64_t length);
void Debug_OnConnected(qjSocket* client);
void Debug_OnDisconnected(qjSocket* client);

// Dispatches one debugger packet (the whole packet with its header) and answers into reply;
// true when reply holds an answer to send.
bool ProcessDebugPacket(const uint8_t* bytes, int64_t length, std::vector<uint8_t>* reply);

// The game-data packet (command 2) and the debug-information packet (command 21), built whole
// into reply (which they clear first).
void Debug_SendGameData(std::vector<uint8_t>* reply);
void Debug_SendQJDebug(std::vector<uint8_t>* reply);

// Breakpoints: the bytecode machine's hook, planting and restoring.
bool Debug_BreakpointHit(VMContext* context, uint8_t* address, uint32_t* saved);
void Debug_ApplyAllBreakpoints();
void Debug_RestoreAllBreakpoints();
void Debug_ClearBreakpoints();
// Whether address is the start of an instruction of a code buffer the game holds.
bool Debug_IsInstructionAddress(const uint8_t* address);

// Appends one value in the debugger's encoding.
void Debug_WriteValue(std::vector<uint8_t>* out, const RValue& value);

// Evaluations (debug_watch.cpp). Runs a piece of debugger bytecode in the running code's self,
// other and locals (or the evaluation instance and a fresh "Locals" struct); runtime errors
// only mark it failed: false, with result "Unable to evaluate".
bool Debug_EvaluateCode(const char* name, VMBuffer* buffer, RValue* result);
// Forgets the evaluation instance at the end of a pass, whose collection frees it.
void Debug_ForgetEvaluationInstance();
// Command 10 over the request fields: answers into out and returns the bytes read, -1 when
// the request is malformed (out is then to be dropped).
int64_t Debug_WriteWatches(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out);
// Whether a breakpoint with this condition stops the game: no condition, a failed
// evaluation or a value above 0.5.
bool Debug_ConditionStops(const std::vector<uint8_t>& condition);

// Stepping (debug_step.cpp): command 6 records where the step begins; the machine asks
// before each instruction whether the step ends there and then holds.
void Debug_BeginStep(int32_t mode);
bool Debug_StepEnds(VMContext* context, int32_t offset);
void Debug_HoldAt(VMContext* context, int32_t offset);
// The open calls plus one of every running bytecode context.
int32_t Debug_CallDepth();

// Restart (command 14, debug_restart.cpp): the game restarts at the next frame with the
// breakpoints lifted until it has; game_end does nothing meanwhile.
void Debug_Restart();
bool Debug_RestartPending();
// Called by the restart itself: plants the breakpoints again.
void Debug_ResetWatchesIfRequested();

// The "Debugger Thread" (debug_keepalive.cpp): serves the link every 16 ms while a modal
// dialog holds the main thread with a debugger connected.
void Debug_StartKeepAliveThread();
void Debug_StopKeepAliveThread();
bool Debug_KeepAliveRunning();

// Discovery pings (debug_ping.cpp). Starts them to host (dotted IPv4) and port: false, with a
// console line, when no datagram socket can be had.
bool Debug_StartPing(const std::string& host, int32_t port);
// Sends one ping when enabled and half a second has passed since the last (part of the poll).
void Debug_PingIfDue(int64_t now);
// Ends the pings and frees their socket (a debugger has connected).
void DebuggerDestroyIPSocket();
// "[HOST:]PORT" with host 127.0.0.1 by default: false when it is not that form.
bool Debug_ParseHostPort(const std::string& text, std::string* host, int32_t* port);
