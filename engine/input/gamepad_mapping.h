// Controller mapping strings ("GUID,name,input:raw,...", one per line) and the mapping
// database keyed by device GUID: which raw axis, button or hat of a generic controller plays
// which standard input, and the translation of a raw state into the standard layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The 40 standard inputs, by entry number.
constexpr int32_t k_MappingInputs = 40;
enum class MappingKind : int32_t { None = 0, Axis = 1, Button = 2, Hat = 3 };

struct MappingEntry {
    MappingKind kind = MappingKind::None;
    int32_t index = -1;
    int32_t hat_mask = -1;
    int32_t half = 0;  // 1 the positive half, 2 the negative half, 0 the whole axis
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;  // the next (older) database entry
    std::string guid;
    std::string name;
    int32_t platform = 0;  // 0 Windows, 1 Mac OS X, 4 Android, 6 Linux
    bool in_database = false;
    std::array<MappingEntry, k_MappingInputs> entries{};
};

// The input names as mapping strings write them ("a", "b", ..., "misc6").
const char* GamepadMapping_InputName(int32_t input);

// A new mapping for the current platform (0), every entry empty, not in the database.
GamepadMapping* GamepadMapping_Create(const char* guid, const char* name);
// One mapping string parsed into a new mapping (not added), or null when the text has fewer
// than two commas ("Unable to parse mapping string - ..." on the debug console).
GamepadMapping* GamepadMapping_Parse(const char* text);
void GamepadMapping_Free(GamepadMapping* mapping);
// The mapping as text: GUID, name, platform, then every bound input in entry order.
std::string GamepadMapping_ToString(const GamepadMapping& mapping);
// Clears marks[0..length) and sets 1 at each raw axis / button index the mapping uses.
void GamepadMapping_MarkAxes(const GamepadMapping& mapping, uint8_t* marks, int32_t length);
void GamepadMapping_MarkButtons(const GamepadMapping& mapping, uint8_t* marks, int32_t length);

// The value of a standard input from a raw state through the mapping (0 when nothing produces one).
float getMappedPadValueForMappingInput(const GamepadMapping& mapping, int32_t input, const float* axes,
                                       int32_t axis_count, const float* buttons, int32_t button_count,
                                       const int32_t* hats, int32_t hat_count);

// ---- the database (lives for the whole run; newest entries first) ----
// Parses every line of the text (comment lines start with "#") and adds each mapping; the
// number added. Null text adds nothing.
int32_t GamepadMappingDB_AddText(const char* text, size_t length);
// Puts a parsed mapping at the front of the database, which then owns it.
void GamepadMappingDB_Push(GamepadMapping* mapping);
// The file from the save area, else from the bundle area; the number added (0 when absent).
int32_t GamepadMappingDB_AddFile(const char* name);
// The newest mapping of the current platform whose GUID text equals the GUID's 32 lower-case
// hexadecimal digits, ignoring case; null when none.
const GamepadMapping* GamepadMappingDB_Find(const std::array<uint8_t, 16>& guid);
// Mapping texts that join the database behind every entry it holds, each parsed (and then given
// to adjust, when not null) only when the database is first read: as if pushed one by one now,
// without the work for a game that never looks. A text that does not parse is left out then.
// Texts queued before and not yet read join first.
void GamepadMappingDB_Queue(std::vector<std::string> texts, void (*adjust)(GamepadMapping*));
// As GamepadMappingDB_Queue, with the texts asked of fetch only when the database is first
// read (the gamepad system that gives them may not be open yet).
void GamepadMappingDB_QueueFetched(std::vector<std::string> (*fetch)(), void (*adjust)(GamepadMapping*));
// The database from the newest entry.
const GamepadMapping* GamepadMappingDB_First();
// Frees every entry (between test runs).
void GamepadMappingDB_Clear();
// The GUID as 32 lower-case hexadecimal digits.
std::string Gamepad_GuidText(const std::array<uint8_t, 16>& guid);
