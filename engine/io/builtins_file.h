// The file group of built-ins: file handles, the file-system built-ins, file names, the command
// line and environment, ini files and load_csv. JSON, HTTP and zip supply their own rows of the
// group when they are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CsvFileSource;

// What the file-system built-ins ask of the running game; the app installs them.
struct FileBuiltinHooks {
    // The command line's parameters (the program first).
    int32_t (*parameter_count)() = nullptr;
    const char* (*parameter_string)(int32_t index) = nullptr;  // null outside the list
};
FileBuiltinHooks& File_Hooks();

// The file registrar: empties the text and binary file tables and supplies the group's rows.
void File_RegisterBuiltins();

// The file search of file_find_first: the names in the save area's and then the program
// area's directory of the pattern that match it (case-insensitively; "*.*" also matches names
// without a dot) and the attribute mask, each name once.
std::vector<std::string> FileFind_Search(const char* pattern, int32_t mask);
// A file's attributes (1 no owner write, 2 a dot-name, 16 directory, 32 any other file) in the
// save area, else in the program area; 0 when it is in neither.
int32_t File_GetAttributes(const char* name);

// load_csv's files: the save area first, then the program area.
CsvFileSource* File_CsvSource();
