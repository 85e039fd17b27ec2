// Unpacking "@" files: a file whose name holds "@" is moved into the directories its "@"
// parts name, so "a@b@c.txt" becomes a/b/c.txt.
#pragma once

// Unpacks every plain file of directory (the working directory when null). Names whose parts
// would lead outside that directory, whose directories exist as something else than a
// directory, or whose target exists are skipped with a line on the debug console, before any
// directory is made. Failures to create a directory or to move a file are passed over.
// Returns the number of files moved.
int AtFiles_Unpack(const char* directory);

// The relative path an "@" name unpacks to, or an empty text when it does not unpack: no "@",
// too long, a trailing "@" (no file name), or a part that leaves the directory (a leading "@"
// or a ".." part). Sets *escapes when the name was refused for leading outside.
const char* AtFiles_TargetPath(const char* name, bool* escapes, char* out, unsigned out_size);
