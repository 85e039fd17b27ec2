// The file sandbox: every file name a script or an engine service hands to the file layer is
// turned into a full path in one of two areas before anything is opened.
//
// - The save area ($XDG_DATA_HOME/<project>/, the built-in variable game_save_id): every write
//   lands here. SaveArea_ResolvePath maps a name into it and refuses names that lead outside
//   it, unless the write allow-list lets them through or the sandbox is off.
// - The program area (the directory of the game data file): read only. BundleArea_ResolvePath
//   maps a name into it; names outside need the read allow-list or the sandbox off.
//
// Resolution is lexical: "/" and "\" separate, "." and ".." are applied to the text, relative
// names are taken against the area's directory, and the process's current directory is read
// once and never changed. Prefix tests compare whole components, and an empty directory
// matches nothing. Opens inside the save area refuse links at every component (path_routines).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileWriteBatch;

// What the sandbox asks of the running game; the app installs them. Until then there is no
// save area or program area and every name is refused.
struct FileSandboxHooks {
    // The save area's directory (game_save_id), ending in "/"; a relative one is taken against
    // the current directory.
    std::string (*save_directory)() = nullptr;
    // The directory of the game data file, ending in "/".
    std::string (*program_directory)() = nullptr;
    // The directory part of the game data file's path as start-up first received it, with its
    // trailing separator; empty when that path had none.
    std::string (*working_directory)() = nullptr;
    // The game's options let it out of the sandbox (and it is not a live wallpaper).
    bool (*sandbox_off)() = nullptr;
};
FileSandboxHooks& FileSandbox_Hooks();

// The save area and program area as absolute lexical paths without a trailing "/" (empty when
// not known).
std::string FileSandbox_SaveDirectory();
std::string FileSandbox_ProgramDirectory();
// The current directory the resolvers use: read from the process once, on first use.
std::string FileSandbox_CurrentDirectory();
// Replaces it (an empty text makes the next use read the process's again).
void FileSandbox_SetCurrentDirectory(const std::string& directory);
bool FileSandbox_Off();

// ---- allow-lists ----
// An entry is a directory (matching itself and every path below it, by whole components,
// case-sensitively) or a file (matching the same path, ASCII letters compared without case).
// Entries are pushed at the front and never removed; any thread may read a list while the main
// thread adds to it.
struct PathEntry {
    PathEntry* next;
    std::string text;
    bool is_directory;
};
struct PathList {
    std::atomic<PathEntry*> head{nullptr};
};
PathList& FileSandbox_ReadList();
PathList& FileSandbox_WriteList();
// Pushes an entry (its text made lexical) at the front of list; the stored text.
const std::string& PathList_Add(PathList& list, const std::string& text, bool is_directory);
// A directory entry holds the path.
bool PathList_MatchesDirectory(const PathList& list, const std::string& path);
// A directory entry holds the path or a file entry equals it.
bool PathList_Allows(const PathList& list, const std::string& path);
// The only way a temporary or cache directory joins the lists: it is made (or found) private
// with Dir_CreatePrivate and then entered as a directory in both lists. False, with nothing
// entered, when it is not private.
bool FileSandbox_AllowPrivateDirectory(const std::string& path);

// ---- resolvers ----
// -1 and an empty *out when the name is missing or empty; else 0 with the save-area path, or
// an empty *out when the name is refused ("Error! not allowing file operation with filename
// '%s'." on the debug console).
int SaveArea_ResolvePath(const char* name, std::string* out);
// -1 and an empty *out when the name is missing; else 0 with the program-area path, or an
// empty *out when the name is refused (silently).
int BundleArea_ResolvePath(const char* name, std::string* out);

// ---- whole files ----
bool SaveArea_FileExists(const char* name);
bool BundleArea_FileExists(const char* name);
bool SaveArea_LoadFile(const char* name, std::vector<uint8_t>* bytes);
bool BundleArea_LoadFile(const char* name, std::vector<uint8_t>* bytes);
// Resolves in the save area, makes the parent directories and replaces the file
// crash-consistently. False when the name is refused or the file cannot be written.
bool SaveArea_WriteFile(const char* name, const void* bytes, size_t count);
// The same as one file of a batch: nothing is in place before batch.Commit().
bool SaveArea_WriteFileBatched(const char* name, const void* bytes, size_t count, FileWriteBatch& batch);
bool SaveArea_DeleteFile(const char* name);
// Makes the directory that holds path, with every missing level.
void CreateParentDirectory(const std::string& path);

// Loads the program-area file on a job worker and calls done(bytes or null, size, user) there.
// The name is resolved on the calling thread. False when the name or the callback is missing
// or the job could not be submitted.
using BundleLoadCallback = void (*)(const uint8_t* bytes, size_t size, void* user);
bool BundleArea_LoadFileAsync(const char* name, BundleLoadCallback done, void* user);
