// The debugger link: a TCP server (loopback unless asked otherwise) through which a debugger
// holds and resumes the game, plants breakpoints in bytecode, reads values, buffers and the
// game's description, and receives its messages and console output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qjSocket;
class qjServer;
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
