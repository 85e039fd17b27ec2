// Room and game commands and the console writer.
#include "engine/object/room_commands.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/core/conversion.h"
#include "engine/object/object_world.h"
#include "engine/script/code_entries.h"

namespace {

std::vector<int32_t> g_order;
int32_t g_room_count = 0;
std::vector<int32_t> g_end_scripts;
bool g_end_scripts_ran = false;  // the count is -1 once they ran
bool g_end_running = false;
int32_t g_exit_code = 0;
int32_t g_scheduler_resolution = -1;
RoomCommandHooks g_hooks;

std::string g_files[2];
void (*g_log_hook)(const char*) = nullptr;
void (*g_capture)(const char*) = nullptr;
bool g_ods_on = false;
void (*g_ods_sink)(const char*) = nullptr;

bool exiting() { return Room_PendingCode() == -100 || Room_PendingCode() == -400; }

int32_t order_position(int32_t index)
{
    auto it = std::find(g_order.begin(), g_order.end(), index);
    return it == g_order.end() ? -1 : int32_t(it - g_order.begin());
}

void print_text(bool debug, const char* text)
{
    if (g_capture != nullptr) g_capture(text);
    if (g_log_hook != nullptr) g_log_hook(text);
    if (g_ods_on && g_ods_sink != nullptr) g_ods_sink(text);
    const std::string& path = g_files[debug ? 1 : 0];
    if (!path.empty()) {
        if (FILE* f = std::fopen(path.c_str(), "a+")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    std::string folded = Console_FoldLineEnds(text);
    std::fputs(folded.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

void RoomOrder_Set(const std::vector<int32_t>& order, int32_t room_count)
{
    g_order = order;
    g_room_count = room_count;
}

RoomCommandHooks& RoomCommand_Hooks() { return g_hooks; }

bool RoomCmd_Exists(int32_t index)
{
    if (g_hooks.room_exists != nullptr) return g_hooks.room_exists(index);
    return index >= 0 && index < g_room_count && order_position(index) >= 0;
}
int32_t RoomCmd_First()
{
    if (g_hooks.room_first != nullptr) return g_hooks.room_first();
    return g_order.empty() ? -1 : g_order.front();
}
int32_t RoomCmd_Last()
{
    if (g_hooks.room_last != nullptr) return g_hooks.room_last();
    return g_order.empty() ? -1 : g_order.back();
}
int32_t RoomCmd_CurrentIndex()
{
    return g_hooks.current_room_index != nullptr ? g_hooks.current_room_index() : Room_CurrentIndex();
}

int32_t RoomCmd_Next(int32_t index)
{
    if (g_hooks.room_next != nullptr) return g_hooks.room_next(index);
    int32_t at = order_position(index);
    return at >= 0 && size_t(at) + 1 < g_order.size() ? g_order[size_t(at) + 1] : -1;
}

int32_t RoomCmd_Previous(int32_t index)
{
    if (g_hooks.room_previous != nullptr) return g_hooks.room_previous(index);
    int32_t at = order_position(index);
    return at > 0 ? g_order[size_t(at) - 1] : -1;
}

void Room_Goto(int32_t index)
{
    if (exiting()) {
        ConsoleWriter_Print(true, "Unable to change room when exiting the game\n");
        return;
    }
    Room_TransitionKind() = 0;
    Room_PendingCode() = index;
    if (!RoomCmd_Exists(index)) {
        Room_PendingCode() = -400;
        RaiseError("Unexisting room number: %d", index);
    }
}

void Room_GotoNext()
{
    int32_t current = RoomCmd_CurrentIndex();
    if (current != RoomCmd_Last() && RoomCmd_Next(current) >= 0) {
        Room_Goto(RoomCmd_Next(current));
        return;
    }
    Room_PendingCode() = -400;
    RaiseError("Moving to next room after the last room.");
}

void Room_GotoPrevious()
{
    int32_t current = RoomCmd_CurrentIndex();
    if (current != RoomCmd_First() && RoomCmd_Previous(current) >= 0) {
        Room_Goto(RoomCmd_Previous(current));
        return;
    }
    Room_PendingCode() = -400;
    RaiseError("Moving to previous room before the first room.");
}

void Game_SetEndScripts(const std::vector<int32_t>& codes)
{
    g_end_scripts = codes;
    g_end_scripts_ran = false;
}

void Game_RequestEnd()
{
    if (g_hooks.debugger_restart_pending != nullptr && g_hooks.debugger_restart_pending()) return;
    g_end_running = true;
    struct Clear {
        ~Clear() { g_end_running = false; }
    } clear;
    if (!g_end_scripts_ran) {
        g_end_scripts_ran = true;
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        for (int32_t number : g_end_scripts) {
            CCode code(number, 0);
            RValue result;
            value_from_undefined(&result);
            Code_ExecuteOrReport(global, global, &code, &result, 0);
            free_value(&result);
        }
    }
    Room_PendingCode() = -100;
}

void Game_End(int32_t argc, RValue** args)
{
    if (g_hooks.debugger_restart_pending != nullptr && g_hooks.debugger_restart_pending()) return;
    if (argc > 0 && args != nullptr && args[0] != nullptr) {
        g_exit_code = RValue_ToInt32(args[0]);
        if (g_hooks.set_exit_code != nullptr) g_hooks.set_exit_code(g_exit_code);
    }
    if (!g_end_running) Game_RequestEnd();
    ConsoleWriter_Print(false, "###game_end###%d\n", g_exit_code);
}

void Game_Restart()
{
    Room_PendingCode() = -200;
    if (g_hooks.debug_queue_message != nullptr) g_hooks.debug_queue_message(2, "Game restarted");
}
int32_t& Game_ExitCode() { return g_exit_code; }
void Scheduler_SetResolution(int32_t millis)
{
    if (g_hooks.set_scheduler_resolution != nullptr) {
        g_hooks.set_scheduler_resolution(millis);
        return;
    }
    g_scheduler_resolution = millis;
}
int32_t Scheduler_GetResolution()
{
    return g_hooks.get_scheduler_resolution != nullptr ? g_hooks.get_scheduler_resolution() : g_scheduler_resolution;
}

void RoomCommands_Reset()
{
    g_end_scripts_ran = false;
    g_end_running = false;
    g_exit_code = 0;
    g_scheduler_resolution = -1;
}

// ---- the console writer ----

std::string Console_FoldLineEnds(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            out.push_back('\n');
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

void ConsoleWriter_Print(bool debug, const char* fmt, ...)
{
    if (fmt == nullptr) return;
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    print_text(debug, buffer);
}

void ConsoleWriter_SetFile(bool debug, const char* path) { g_files[debug ? 1 : 0] = path != nullptr ? path : ""; }
void ConsoleWriter_SetLogHook(void (*hook)(const char*)) { g_log_hook = hook; }
void ConsoleWriter_SetDebuggerCapture(void (*capture)(const char*)) { g_capture = capture; }
ConsoleTextHook ConsoleWriter_LogHook() { return g_log_hook; }
ConsoleTextHook ConsoleWriter_DebuggerCapture() { return g_capture; }
void ConsoleWriter_SetOutputDebugString(bool on, void (*sink)(const char*))
{
    g_ods_on = on;
    g_ods_sink = sink;
}

void Game_ChangeDirect(const char* dir, const char* params)
{
    if (g_hooks.game_change != nullptr) g_hooks.game_change("", params, dir);
}
