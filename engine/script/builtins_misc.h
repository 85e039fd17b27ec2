// The miscellaneous group of built-ins (events and alarms, variables and structs, dates, the
// collector, game speed and debug output, and the rows other areas provide) with its
// registrar, and the services of higher areas that its built-ins reach through hooks.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/maths_group.h"

struct RValue;
class CInstance;

// What the group needs of areas above the script runtime. Every entry may be null: the
// built-in then does nothing and answers its default.
struct MiscBuiltinHooks {
    // The game speed (GameSpeed::GetFPS / SetFPS), and the speed as set: 0 or less while the
    // game runs in real time, when GetFPS reports the measured rate. Without the last, the
    // first stands for both.
    double (*game_speed_get)() = nullptr;
    void (*game_speed_set)(double fps) = nullptr;
    double (*game_speed_set_rate)() = nullptr;
    // Queues a text for the debugger link (kind 1).
    void (*debug_queue_message)(int32_t kind, const char* text) = nullptr;
    // Queues a data-structure map as an async event of a subtype (event_perform_async).
    void (*async_queue_event)(int32_t subtype, int32_t map_index) = nullptr;
    // "DumpInstances": calls visit for every active instance of the current room.
    void (*visit_room_instances)(void (*visit)(CInstance* inst, void* user), void* user) = nullptr;
    // The object's name, or null.
    const char* (*object_name)(int32_t object_index) = nullptr;
    // "ResourceCounts": count, highest index in use and allocated size of a table by its key
    // ("list", "map", "queue", "grid", "priority", "stack", "mpGrid", "buffer", "audioEmitter",
    // "partSystem", "partType"; and the single counts "surface", "partEmitter", "timeSource",
    // "sprite", "path", "font", "room", "timeline", "instance"). False when the area keeps no
    // such table (the counts are then 0; "instance" false means there is no current room).
    bool (*resource_count)(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated) = nullptr;
    // The process's private memory in bytes, -1 when unknown.
    int64_t (*private_memory)() = nullptr;
    // "CrashNow": the platform's crash path; null aborts the process.
    void (*crash_now)() = nullptr;
};
MiscBuiltinHooks& Misc_Hooks();

// The debug overlay's state that the built-ins steer (read by the debug area).
struct DebugOverlayState {
    uint32_t flags = 0;         // 0x40000000 open, 0x2 overlay shown, 0x4 log window shown
    uint32_t second_flags = 0;  // 0x40000002 when shown; bit 0x2 minimised
    float scale = 1.0f;
    float alpha = 0.8f;
};
DebugOverlayState& Debug_OverlayState();

// Flags the debug commands set; their owners read them.
struct DebugCommandFlags {
    bool vm_trace = false;
    bool bad_refs_ignored = false;
    bool output_debug = false;
    bool break_on_error = false;
};
DebugCommandFlags& Debug_CommandFlags();

// Quiet mode of the command line: debug text is not copied to the debugger link.
void Misc_SetQuietMode(bool quiet);
// With "-steam" the external library rows are left out of the group.
void Misc_SetSteamMode(bool steam);

// Rows of the group that other areas implement (external_define, window_handle, clipboard_*,
// gif_*, extension_* ...) are supplied with Builtin_Supply (builtin_rows.h); a row nobody
// supplies holds its place and raises "... is not available yet".

// ---- typed bodies ----
// Prints to the main console in pieces of 1023 bytes and, unless quiet, queues the text for
// the debugger link.
void Value_PrintDebug(const RValue* value);
void Debug_PrintText(const std::string& text);
// game_set_speed: false (after the error) for a negative value.
bool Game_SetSpeed(double value, int32_t type);
double Game_GetSpeed(int32_t type);
void Debug_ShowOverlay(bool visible);

// The adapter tables of the group (each in its registration order).
BuiltinTable Misc_DebugTable();    // show_debug_message .. debug_event
BuiltinTable Misc_GcTable();       // gc_collect .. gc_get_target_frame_time
BuiltinTable Misc_SpeedTable();    // game_set_speed, game_get_speed
BuiltinTable Event_BuiltinTable();  // event_inherited .. event_perform_object, then alarm_set, alarm_get
BuiltinTable Variable_BuiltinTable();

// Registers the whole group in its fixed order.
void Misc_RegisterBuiltins();
