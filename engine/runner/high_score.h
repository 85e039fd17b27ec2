// The high-score table: ten places of a name and a score, best first, kept in "hiscore.dat"
// in the save area (loaded at start-up, written at shutdown when it changed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t k_HighScorePlaces = 10;
constexpr const char* k_HighScoreFile = "hiscore.dat";
// A stored name longer than this ends the loading of the file at its place.
constexpr int32_t k_HighScoreNameLimit = 256;

// Every place gets the default name ("<nobody>") and score 0; the changed flag stays as it is.
void HighScore_Reset();
void HighScore_Clear();
// Puts name and score at the first place whose score is below score (an equal score goes
// below the stored one), moving the places under it down; the tenth falls out. Nothing when
// no stored score is below it.
void HighScore_Add(const char* name, int32_t score);
// The name and score at a place from 1 to 10; "" and 0 for other places ("" for an absent name).
std::string HighScore_GetName(int32_t place);
int32_t HighScore_GetValue(int32_t place);
// Whether an add has happened since the table was loaded or saved.
bool HighScore_Changed();

// The file's bytes for the table as it stands: "HISC", the total length, then per place the
// name's length, its bytes, 0xF0 up to a multiple of four, and the score. A name is cut to the
// length the loader takes (at a character's start), so a saved file always loads whole.
std::vector<uint8_t> HighScore_Serialise();
// Reads a file's entries into the table, never past its end: a name length below 0, above
// the limit or beyond the bytes left (or a score cut short) ends the reading, and the places
// from there keep what they held. False when the file is not a high-score file (too short,
// not "HISC", or shorter than its stored length), leaving the table alone.
bool HighScore_Parse(const uint8_t* bytes, size_t size);

// Start-up: reads the file from the save area when there is one; the changed flag is cleared.
void HighScore_Load();
// Shutdown: writes the file when the table changed (silently nothing when it cannot be
// written); the changed flag is cleared.
void HighScore_Save();
// Lets the names go and clears the changed flag, as the end of the runner leaves the table.
void HighScore_Free();
// Shutdown: saves, then frees.
void HighScore_SaveAndFree();

// draw_highscore: ten rows between y1 and y2, each the name from x1 and the score ending at x2,
// in the current font, colour and alignment.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
