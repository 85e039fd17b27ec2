// The debug-info file beside the game data file (".qjdebug"): code-entry debug records.
#pragma once

#include <cstdint>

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
// Frees the file and clears the pointers (part of Code_End).
void DebugInfo_Free();
