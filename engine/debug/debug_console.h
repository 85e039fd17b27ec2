// The debug console's command line: splitting a typed line into words and running it.
#pragma once

#include <cstdint>
#include <string>

// Splits line in place at white space outside double quotes; a word quoted at both ends loses
// its quotes. *words is a memory-manager array of the words (null for none); returns the count.
int32_t DebugConsole_SplitWords(char* line, char*** words);
// Runs the words: a function by name with the rest as arguments ("global", asset names, true,
// false and numbers converted), else the read of a built-in variable, else the unknown-command
// error. Prints the result text on the debug console unless quiet; returns it.
std::string DebugConsole_Execute(int32_t count, char** words, bool quiet);
// Empties the captured log.
void DebugOverlay_ClearLog();
