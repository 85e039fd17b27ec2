// The file sandbox: the two resolvers, the allow-lists and the whole-file operations.
#include "engine/io/file_sandbox.h"

#include <climits>
#include <mutex>

#include "engine/core/console.h"
#include "engine/core/job_manager.h"
#include "engine/io/path_routines.h"

namespace {

FileSandboxHooks g_hooks;
std::mutex g_current_lock;
std::string g_current;

std::string join(const std::string& directory, const std::string& rest)
{
    if (rest.empty()) return directory;
    return directory == "/" ? "/" + rest : directory + "/" + rest;
}

// A directory text from a hook as an absolute lexical path; empty stays empty.
std::string absolute(const std::string& directory)
{
    return directory.empty() ? std::string() : Path_Lexical(FileSandbox_CurrentDirectory(), directory);
}

std::string working_directory()
{
    return g_hooks.working_directory != nullptr ? absolute(g_hooks.working_directory()) : std::string();
}

bool ascii_equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A resolved path no system call could take is refused rather than cut.
bool too_long(const std::string& path) { return path.size() >= PATH_MAX; }

struct AsyncLoad {
    std::string path;
    BundleLoadCallback done;
    void* user;
};

void bundle_load_job(void* arg)
{
    AsyncLoad* request = static_cast<AsyncLoad*>(arg);
    std::vector<uint8_t> bytes;
    if (LoadFileWhole(request->path, &bytes)) {
        request->done(bytes.data(), bytes.size(), request->user);
    } else {
        request->done(nullptr, 0, request->user);
    }
    delete request;
}

}  // namespace

FileSandboxHooks& FileSandbox_Hooks() { return g_hooks; }

std::string FileSandbox_CurrentDirectory()
{
    std::lock_guard<std::mutex> guard(g_current_lock);
    if (g_current.empty()) {
        g_current = GetWorkingDirectory();
        if (g_current.empty()) g_current.assign(1, '/');
    }
    return g_current;
}

void FileSandbox_SetCurrentDirectory(const std::string& directory)
{
    std::lock_guard<std::mutex> guard(g_current_lock);
    g_current = directory.empty() ? std::string() : Path_Lexical("/", directory);
}

std::string FileSandbox_SaveDirectory()
{
    return g_hooks.save_directory != nullptr ? absolute(g_hooks.save_directory()) : std::string();
}

std::string FileSandbox_ProgramDirectory()
{
    return g_hooks.program_directory != nullptr ? absolute(g_hooks.program_directory()) : std::string();
}

bool FileSandbox_Off() { return g_hooks.sandbox_off != nullptr && g_hooks.sandbox_off(); }

// ---- allow-lists ----

PathList& FileSandbox_ReadList()
{
    static PathList list;
    return list;
}

PathList& FileSandbox_WriteList()
{
    static PathList list;
    return list;
}

const std::string& PathList_Add(PathList& list, const std::string& text, bool is_directory)
{
    PathEntry* entry = new PathEntry{nullptr, Path_Lexical(FileSandbox_CurrentDirectory(), text), is_directory};
    entry->next = list.head.load(std::memory_order_acquire);
    while (!list.head.compare_exchange_weak(entry->next, entry, std::memory_order_acq_rel)) {
    }
    return entry->text;
}

bool PathList_MatchesDirectory(const PathList& list, const std::string& path)
{
    for (const PathEntry* e = list.head.load(std::memory_order_acquire); e != nullptr; e = e->next)
        if (e->is_directory && Path_IsWithin(path, e->text)) return true;
    return false;
}

bool PathList_Allows(const PathList& list, const std::string& path)
{
    for (const PathEntry* e = list.head.load(std::memory_order_acquire); e != nullptr; e = e->next) {
        if (e->is_directory ? Path_IsWithin(path, e->text) : ascii_equal_ignoring_case(path, e->text)) return true;
    }
    return false;
}

bool FileSandbox_AllowPrivateDirectory(const std::string& path)
{
    const std::string full = Path_Lexical(FileSandbox_CurrentDirectory(), path);
    if (!Dir_CreatePrivate(full)) return false;
    PathList_Add(FileSandbox_ReadList(), full, true);
    PathList_Add(FileSandbox_WriteList(), full, true);
    return true;
}

// ---- resolvers ----

int SaveArea_ResolvePath(const char* name, std::string* out)
{
    out->clear();
    if (name == nullptr || name[0] == '\0') return -1;
    const std::string current = FileSandbox_CurrentDirectory();
    std::string save = FileSandbox_SaveDirectory();
    // Without an application-data folder, names stay where the program was started.
    if (save.empty()) save = current;
    // Relative names are taken against the save area itself: the process's directory is
    // never changed, so every thread gets the same answer.
    const std::string full = Path_Lexical(save, name);
    const bool allowed = PathList_Allows(FileSandbox_WriteList(), full);
    const bool off = FileSandbox_Off();

    if (!off) {
        // A path already inside the save area stays as it is. This is tested before the
        // current directory: a game started from the home directory would otherwise move a
        // resolved save path into the save area a second time.
        // Only absolute names are moved from the current or working directory into the save
        // area: a relative name means the save area itself, so one that climbs out of it is
        // refused wherever the program was started.
        const bool absolute_name = name[0] == '/' || name[0] == '\\';
        std::string rest;
        bool matched = true;
        std::string result;
        const std::string working = working_directory();
        if (Path_IsWithin(full, save)) {
            result = full;
        } else if (absolute_name && Path_IsWithin(full, current, &rest)) {
            result = join(save, rest);
        } else if (absolute_name && Path_IsWithin(full, working, &rest)) {
            result = join(save, rest);
        } else {
            matched = false;
        }
        if (matched) {
            if (too_long(result)) {
                DebugConsole().Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
                return 0;
            }
            if (allowed) DebugConsole().Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
            *out = result;
            return 0;
        }
    }
    if ((off || allowed) && !too_long(full)) {
        *out = full;
    } else {
        DebugConsole().Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    }
    return 0;
}

int BundleArea_ResolvePath(const char* name, std::string* out)
{
    out->clear();
    if (name == nullptr) return -1;
    const std::string current = FileSandbox_CurrentDirectory();
    std::string program = FileSandbox_ProgramDirectory();
    if (program.empty()) program = current;
    const std::string full = Path_Lexical(current, name);
    // A relative name means the program area itself, wherever the process was started: taken
    // against the current directory first, it would stay in a folder inside the game's own
    // (a game in /tmp started from /tmp/build) and miss the file beside the game.
    const bool absolute_name = name[0] == '/' || name[0] == '\\';
    const std::string inside = absolute_name ? std::string() : Path_Lexical(program, name);
    std::string rest;
    std::string result;
    if (!absolute_name && Path_IsWithin(inside, program)) {
        result = inside;
    } else if (Path_IsWithin(full, program)) {
        // A path already inside the program area stays as it is, as in the save area.
        result = full;
    } else if (Path_IsWithin(full, current, &rest)) {
        result = join(program, rest);
    } else if (Path_IsWithin(full, working_directory(), &rest)) {
        result = join(program, rest);
    } else if (FileSandbox_Off() || PathList_Allows(FileSandbox_ReadList(), full)) {
        result = full;
    }
    if (!too_long(result)) *out = result;
    return 0;
}

// ---- whole files ----

bool SaveArea_FileExists(const char* name)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return !path.empty() && File_ExistsUTF8(path);
}

bool BundleArea_FileExists(const char* name)
{
    std::string path;
    BundleArea_ResolvePath(name, &path);
    return !path.empty() && File_ExistsUTF8(path);
}

bool SaveArea_LoadFile(const char* name, std::vector<uint8_t>* bytes)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return !path.empty() && LoadFileWhole(path, bytes);
}

bool BundleArea_LoadFile(const char* name, std::vector<uint8_t>* bytes)
{
    std::string path;
    BundleArea_ResolvePath(name, &path);
    return !path.empty() && LoadFileWhole(path, bytes);
}

bool SaveArea_WriteFile(const char* name, const void* bytes, size_t count)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return !path.empty() && Path_WriteWhole(path, bytes, count);
}

bool SaveArea_WriteFileBatched(const char* name, const void* bytes, size_t count, FileWriteBatch& batch)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return !path.empty() && Path_WriteWholeBatched(path, bytes, count, batch);
}

bool SaveArea_DeleteFile(const char* name)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return !path.empty() && File_Delete(path);
}

void CreateParentDirectory(const std::string& path)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos || cut == 0) return;
    Directory_CreateTree(path.substr(0, cut));
}

bool BundleArea_LoadFileAsync(const char* name, BundleLoadCallback done, void* user)
{
    if (name == nullptr || done == nullptr) return false;
    JobManager* jobs = JobManager_Get();
    if (jobs == nullptr || !jobs->Initialised()) return false;
    AsyncLoad* request = new AsyncLoad{std::string(), done, user};
    BundleArea_ResolvePath(name, &request->path);
    if (jobs->Submit(bundle_load_job, request, -1, nullptr, 0, false) < 0) {
        delete request;
        return false;
    }
    return true;
}
