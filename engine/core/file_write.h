// Whole-file writes that a crash cannot half-do: every file the engine and its tools write
// whole (saved images, data files, generated code, save-area files) goes through here. Also
// the one check that keeps a script's file name inside the folder it is meant for.
#pragma once

#include <cstddef>
#include <string>

// Replaces the file at path with size bytes of data, crash-consistently: the bytes go to a new
// hidden file beside it (".<name>.tmp-<pid>-<n>", made with the process's umask), which is
// flushed to the disk and then renamed over path in one step, and the directory is flushed
// after. A process killed or a machine stopped at any moment leaves path either as it was or
// wholly new, never empty or cut short; the temporary file a killed process leaves is removed
// by the next write of the same path. A symbolic link at path is replaced by the file, not
// written through. On failure path is untouched, the temporary file is removed and *error
// (when given) says why.
bool File_WriteWhole(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
inline bool File_WriteWhole(const std::string& path, const std::string& text, std::string* error = nullptr) {
    return File_WriteWhole(path, text.data(), text.size(), error);
}

// Places a script's file name inside directory: *path = directory + "/" + name. Refused (false)
// are empty and absolute names, names longer than 2048 bytes, names with an empty, "." or ".."
// part, and names that pass through a symbolic link, at any part, whose target lies outside
// directory (a link whose target stays inside is followed). Parts that do not exist yet are
// fine.
bool Path_JoinInside(const std::string& directory, const char* name, std::string* path);
