// The language table of the LANG chunk: entry names and, per language, its name, region and
// one text per entry. Loaded once per game; nothing in the engine reads it yet beyond its own
// queries.
#pragma once

#include <cstdint>

// Reads a LANG payload (begin, length inside the file; text offsets are absolute, 0 none).
// Every count and offset is checked against the data first: a chunk that does not fit loads
// nothing, prints one line on the main console and answers false. Zero or negative counts
// give no tables and current language -1.
bool Language_Load(const uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length);
void LanguageTable_Reset();

int32_t LanguageTable_Count();
int32_t LanguageTable_EntryCount();
// -1 when no table was loaded, 0 after a load.
int32_t LanguageTable_Current();
// Null for an index outside the table or a text whose offset was 0.
const char* LanguageTable_EntryName(int32_t entry);
const char* LanguageTable_Name(int32_t language);
const char* LanguageTable_Region(int32_t language);
const char* LanguageTable_Text(int32_t language, int32_t entry);
