// Path and directory routines shared by the file sandbox, the file handles and the file-system
// built-ins: lexical paths, existence tests, directories made and removed, renames, file-name
// parts. Every path is UTF-8 with "/" separators (a "\" in a script's name is a separator too).
//
// Inside the guarded directory (the save area, FileSandbox_SaveDirectory) no component of a
// path may be a symbolic link: those paths are opened one component at a time from the
// guarded directory with O_NOFOLLOW, so a link placed in the save area can never lead a read,
// a write, a rename or a deletion out of it. Paths outside it (the program area, allow-listed places) open normally.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- lexical paths ----

// name as an absolute path: "\" becomes "/", a relative name is taken against base (itself
// absolute), "." and empty components are dropped and ".." removes the component before it
// (never climbing above "/"). No file system call is made. The result has no trailing "/"
// except the root itself.
std::string Path_Lexical(const std::string& base, const std::string& name);
// Whether path lies in directory, comparing whole components: "/t/Cache" holds "/t/Cache" and
// "/t/Cache/a.bin" but not "/t/CacheOld/b.bin". An empty directory holds nothing. When it
// holds the path, *rest (if given) is what follows the directory and its separator.
bool Path_IsWithin(const std::string& path, const std::string& directory, std::string* rest = nullptr);

// ---- files and directories ----

// The path's status without following a final link inside the guarded directory (a link
// there reads as a link); elsewhere links are followed. False when it does not exist.
bool Path_Stat(const std::string& path, struct stat* out);
// True when the path exists and is a directory.
bool Directory_Exists(const std::string& path);
// True when the path exists and is a regular file (not a directory, device, FIFO or socket).
bool File_IsPlainFile(const std::string& path);
// Whether the file opens for reading (a directory does not count).
bool File_ExistsUTF8(const std::string& path);
// Opens path with open(2) flags; inside the guarded directory every component is walked with
// O_NOFOLLOW. make_parents creates missing directories first. -1 with errno on failure.
int Path_Open(const std::string& path, int flags, mode_t mode = 0666, bool make_parents = false);
// The whole file, or false when it does not open, is not a regular file or cannot be read.
bool LoadFileWhole(const std::string& path, std::vector<uint8_t>* out);
// Replaces the file with the bytes crash-consistently (temporary file beside it, flushed,
// renamed, directory flushed), making missing parent directories first.
bool Path_WriteWhole(const std::string& path, const void* bytes, size_t count);
// The same as one file of a batch (see FileWriteBatch): in place once the batch commits.
class FileWriteBatch;
bool Path_WriteWholeBatched(const std::string& path, const void* bytes, size_t count, FileWriteBatch& batch);
// Deletes one file (not a directory).
bool File_Delete(const std::string& path);

// False for an empty path; true when the directory exists afterwards. Missing parents are
// made first; a failure prints "Error creating directory %s\n" on the debug console.
bool Directory_CreateTree(const std::string& path);
// mkdir of one directory: 0 on success, else -1.
int Directory_CreateOne(const std::string& path);
// Removes the directory and everything below it without following links (a link inside is
// removed, not its target); read-only entries go too. Stops at the first entry it cannot
// remove. Nonzero when the directory itself was removed.
int Directory_DeleteTree(const std::string& path);
// Renames from onto to, never over an existing file: 0 on success, else -1 (both files stay
// as they were).
int File_Rename(const std::string& from, const std::string& to);
// Makes a directory only this user can use, for temporary and cache files: created 0700 when
// missing; an existing one must be a real directory (no link) owned by this user with mode
// 0700. False when it cannot be made so, with nothing changed.
bool Dir_CreatePrivate(const std::string& path);

// The names in a directory (without "." and ".."), each with its status (a link inside the
// guarded directory reads as a link). False when the directory does not open.
struct DirectoryEntry {
    std::string name;
    struct stat status;
};
bool Directory_List(const std::string& path, std::vector<DirectoryEntry>* out);

// ---- file-name parts ----

// The drive part ("C:") of a name that starts with a letter and a colon, else empty.
std::string Filename_Drive(const std::string& path);
// From the last "." of the whole text to the end, dot included; empty without a dot.
std::string Filename_Extension(const std::string& path);
// The text after the last "/" or "\"; the whole text without either.
std::string Filename_Name(const std::string& path);
// The directory of the process as the system reports it (no trailing "/").
std::string GetWorkingDirectory();
