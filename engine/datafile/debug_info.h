// The debug-info file beside the game data file (".qjdebug"): code-entry debug records.
#pragma once

#include <cstdint>
#include <string>

// Takes a copy of a debug-info file's bytes and walks its chunks ("DBGI", "SCPT", "INST").
// False (keeping nothing) when the size field does not match or a chunk is malformed.
bool DebugInfo_SetData(const uint8_t* bytes, uint32_t size);
// Reads the file at path whole and hands it to DebugInfo_SetData; false when unreadable.
bool DebugInfo_LoadFile(const char* path);
// The debug record of a code entry, or null: entry index[code] of the first list names a
// record offset in the second; both must be in range and the offset not 0.
const uint8_t* DebugInfo_Find(int32_t code_index);
// File offsets of the debug script table ("SCPT") and instance list ("INST"), 0 when absent.
uint32_t DebugInfo_ScriptTableOffset();
uint32_t DebugInfo_InstanceListOffset();
// The whole file as start-up loaded it (null and 0 when none was loaded).
const uint8_t* DebugInfo_Bytes(uint32_t* size);
// A code entry's line map from its debug record: the entries ({code offset, character offset}
// pairs, pair_count of them) and the source text they point into. False without a record or
// when the record does not fit the file.
bool DebugInfo_LineMap(int32_t code_index, const uint8_t** pairs, uint32_t* pair_count, const char** source);
// The name of the k-th room instance with creation code ("INST"), null past the table.
const char* DebugInfo_InstanceName(int32_t k);
// Reads the file beside a game data file: the game path with the extension of its last
// component replaced by ".qjdebug" (appended when it has none). False when there is none.
bool DebugInfo_LoadBeside(const char* game_path);
// The debug-info path of a game data file, as DebugInfo_LoadBeside forms it.
std::string DebugInfo_PathFor(const std::string& game_path);
// Frees the file and clears the pointers (part of Code_End).
void DebugInfo_Free();
