// The debug console's command line: splitting a typed line into words and running it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Splits line in place at white space outside double quotes; a word quoted at both ends loses
// its quotes. *words is a memory-manager array of the words (null for none); returns the count.
int32_t DebugConsole_SplitWords(char* line, char*** words);
// Runs the words: a function by name with the rest as arguments ("global", asset names, true,
// false and numbers converted), else the read of a built-in variable, else the unknown-command
// error. Prints the result text on the debug console unless quiet; returns it.
std::string DebugConsole_Execute(int32_t count, char** words, bool quiet);
// Empties the captured log.
void DebugOverlay_ClearLog();
// The completion list for typed text: built-in functions (not "@" names), built-in variables,
// objects and code entries (without white space or "@", once each) whose names contain it.
void DebugConsole_BuildCandidates(const char* typed, std::vector<const char*>* out);
// Completion order: names beginning with typed first, then shorter first, then by bytes.
bool DebugConsole_CompareCandidates(const char* a, const char* b, const char* typed);
// Where the word that ends at cursor begins: just after the white space before it, or 0. (The
// white space stays when a completion replaces the word, so it is not joined to the one before.)
int32_t DebugConsole_WordStart(const char* line, int32_t cursor);
