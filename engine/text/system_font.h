// The system's font files: the last place the font loader looks for a file a script names,
// after the save area and the game's own folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether a font file of that name lies in one of the font folders or below them: the name as
// given first, then with ".ttf" appended. A name holding "/" or equal to "." or ".." (or empty)
// is refused: it may only name a file, never a path.
bool SystemFont_Exists(const char* name);
// The bytes of the file SystemFont_Exists finds; false (and bytes emptied) when there is none
// or it cannot be read.
bool SystemFont_Load(const char* name, std::vector<uint8_t>* bytes);
// The file's path, or "" (for tests and diagnostics).
std::string SystemFont_Find(const char* name);

// The folders searched, in order, each with everything below it: /usr/share/fonts,
// /usr/local/share/fonts and ~/.local/share/fonts unless set otherwise.
void SystemFont_SetFolders(std::vector<std::string> folders);
