// The text-file and binary-file handles of scripts: two tables of 31 slots (1 to 31; 0 is
// never handed out) over LoadSaveFile, their built-ins, and the shutdown that writes back
// what is still open.
#pragma once

#include <cstddef>

struct BuiltinFunction;

// Empties both tables without writing anything back (the file registrar does this).
void FileHandles_Reset();
// Closes every open binary file, writing back the writable ones.
void BinFiles_CloseAll();
// Closes every open text file, writing back the ones open for writing, so a game that ends
// with a text file open keeps what it wrote.
void TextFiles_CloseAll();
// The slots in use (tests and resource counts).
int FileHandles_OpenText();
int FileHandles_OpenBinary();

// The file_bin_ and file_text_ built-ins, for the file registrar's rows.
const BuiltinFunction* FileHandles_Builtins(size_t* count);
