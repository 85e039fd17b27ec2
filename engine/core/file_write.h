// Whole-file writes that a crash cannot half-do: the bytes go to a new hidden file beside the
// target (".<name>.tmp-<pid>-<n>"), which is flushed to the disk, renamed over the target in
// one step, and the directory is flushed after. A process killed or a machine stopped at any
// moment leaves the target either as it was or wholly new, never empty or cut short; the
// temporary file a killed process leaves is removed by the next write of the same name. A
// symbolic link at the target is replaced by the file, not written through. On failure the
// target is untouched, the temporary file is removed and *error (when given) says why.
#pragma once

#include <cstddef>
#include <string>

// The target is name inside the open directory directory_fd (name is one component, no "/").
bool File_WriteWholeAt(int directory_fd, const char* name, const void* data, size_t size,
                       std::string* error = nullptr);
// Moves from_name in from_dir to to_name in to_dir, never over an existing file, in one step
// where the file system allows (a hard link and an unlink where it does not). 0 on success,
// else -1 with errno, both names as they were. AT_FDCWD is a directory as usual.
int File_RenameNoReplaceAt(int from_dir, const char* from_name, int to_dir, const char* to_name);
// The target is path; its directory must exist.
bool File_WriteWhole(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
inline bool File_WriteWhole(const std::string& path, const std::string& text, std::string* error = nullptr)
{
    return File_WriteWhole(path, text.data(), text.size(), error);
}
