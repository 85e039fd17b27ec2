// The file-system built-ins (existence, copy, rename, delete, directories, searches, attributes),
// the file-name functions, the command line and environment, load_csv, and the file registrar.
#include "engine/io/builtins_file.h"

#include <fnmatch.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/csv.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/io/file_handles.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/ini_file.h"
#include "engine/io/path_routines.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"

namespace {

FileBuiltinHooks g_hooks;

// The one search of file_find_first.
struct FileFindList {
    std::vector<std::string> names;
    size_t cursor = 0;
    bool active = false;
} g_find;

void set_number(RValue& result, double d) { value_assign_real(&result, d); }
void set_bool(RValue& result, bool b) { value_assign_bool(&result, b); }
void set_text(RValue& result, const std::string& text) { RValue_AssignString(&result, text.c_str()); }

// A text argument, or null when it is missing (past the arguments given, or undefined).
const char* optional_text(int argc, RValue* args, int i)
{
    if (i >= argc || args[i].Is(RValueKind::Undefined)) return nullptr;
    return QJGS(args, i);
}

std::string save_path(const char* name)
{
    std::string path;
    SaveArea_ResolvePath(name, &path);
    return path;
}

std::string bundle_path(const char* name)
{
    std::string path;
    BundleArea_ResolvePath(name, &path);
    return path;
}

// The directory part of a path (before its last separator).
std::string directory_of(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Where a plain file name lies: its save-area path, else its program-area path, else empty.
std::string located(const char* name)
{
    if (SaveArea_FileExists(name)) return save_path(name);
    if (BundleArea_FileExists(name)) return bundle_path(name);
    return std::string();
}

int32_t attributes_of(const std::string& name, const struct stat& st)
{
    int32_t a = 0;
    if (S_ISDIR(st.st_mode)) {
        a |= 16;
    } else {
        a |= 32;
    }
    if ((st.st_mode & S_IWUSR) == 0) a |= 1;
    if (!name.empty() && name[0] == '.') a |= 2;
    return a;
}

// The pattern as fnmatch reads it: "[" stands for itself, as it does in the system's own
// wildcard searches.
std::string literal_brackets(const std::string& pattern)
{
    std::string out;
    for (char c : pattern) out += c == '[' ? std::string("[[]") : std::string(1, c);
    return out;
}

bool name_matches(const std::string& pattern, const std::string& name)
{
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) return true;
    // A pattern ending in ".*" also takes names without a dot ("*.*" is every name).
    const bool dot_star = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    return dot_star && name.find('.') == std::string::npos &&
           fnmatch(pattern.c_str(), (name + ".").c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

void search_one(const std::string& resolved, int32_t mask, std::vector<std::string>* names)
{
    if (resolved.empty()) return;
    const size_t cut = resolved.rfind('/');
    const std::string directory = cut == 0 ? "/" : resolved.substr(0, cut);
    const std::string pattern = literal_brackets(resolved.substr(cut + 1));
    std::vector<DirectoryEntry> entries;
    if (!Directory_List(directory, &entries)) return;
    for (const DirectoryEntry& e : entries) {
        if (!name_matches(pattern, e.name)) continue;
        const int32_t a = attributes_of(e.name, e.status);
        const bool taken = (a & 16) != 0 ? (mask & 16) != 0 : (mask == 0 || mask == 16 || (a & mask & 0x37) != 0);
        if (!taken) continue;
        bool known = false;
        for (const std::string& n : *names) known = known || n == e.name;
        if (!known) names->push_back(e.name);
    }
}

// ---- existence, copies, renames, deletions, directories ----

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    set_bool(result, BundleArea_FileExists(name.c_str()) || SaveArea_FileExists(name.c_str()));
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    set_bool(result, SaveArea_FileExists(name.c_str()) && SaveArea_DeleteFile(name.c_str()));
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_bool(result, false);
    const std::string from = QJGS(args, 0);
    const std::string to = QJGS(args, 1);
    if (!SaveArea_FileExists(from.c_str())) return;
    const std::string a = save_path(from.c_str());
    const std::string b = save_path(to.c_str());
    set_bool(result, !a.empty() && !b.empty() && File_Rename(a, b) == 0);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const std::string source = QJGS(args, 0);
    const std::string destination = QJGS(args, 1);
    const std::string from = located(source.c_str());
    const std::string to = save_path(destination.c_str());
    if (!to.empty()) CreateParentDirectory(to);
    std::vector<uint8_t> bytes;
    if ((from.empty() || !LoadFileWhole(from, &bytes)) && !BundleArea_LoadFile(source.c_str(), &bytes)) {
        DebugConsole().Output("Unable to open source file %s\n", source.c_str());
        return;
    }
    if (to.empty() || !Path_WriteWhole(to, bytes.data(), bytes.size())) {
        DebugConsole().Output("Unable to open destination file %s\n", destination.c_str());
        return;
    }
    set_number(result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    const std::string in_save = save_path(name.c_str());
    if (!in_save.empty() && Directory_Exists(in_save)) {
        set_bool(result, true);
        return;
    }
    const std::string in_bundle = bundle_path(name.c_str());
    set_bool(result, !in_bundle.empty() && Directory_Exists(in_bundle));
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string path = save_path(QJGS(args, 0));
    set_bool(result, !path.empty() && Directory_CreateTree(path));
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const std::string path = save_path(QJGS(args, 0));
    if (!path.empty()) Directory_DeleteTree(path);
}

// ---- searches and attributes ----

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string pattern = QJGS(args, 0);
    const int32_t mask = int32_t(TruncToInt64(QJGR(args, 1)));
    g_find = FileFindList{};
    g_find.names = FileFind_Search(pattern.c_str(), mask);
    g_find.active = !g_find.names.empty();
    set_text(result, g_find.active ? g_find.names[0] : std::string());
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    std::string name;
    if (g_find.active && ++g_find.cursor < g_find.names.size()) name = g_find.names[g_find.cursor];
    set_text(result, name);
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (g_find.active) g_find = FileFindList{};
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    set_number(result, QJGI32(args, 1) & File_GetAttributes(name.c_str()));
}

// ---- file names ----

void F_FilenameName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = optional_text(argc, args, 0);
    set_text(result, text != nullptr ? Filename_Name(text) : std::string());
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* arg = optional_text(argc, args, 0);
    if (arg == nullptr) {
        RaiseError("null string passed to filename_path");
        return;
    }
    const std::string text = arg;
    const size_t cut = text.find_last_of("/\\");
    if (text.empty()) {
        set_text(result, std::string());
    } else if (cut != std::string::npos) {
        set_text(result, text.substr(0, cut + 1));
    } else {
        const std::string found = located(text.c_str());
        set_text(result, found.empty() ? std::string() : directory_of(found) + "/");
    }
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* arg = optional_text(argc, args, 0);
    if (arg == nullptr) {
        RaiseError("null string passed to filename_dir");
        return;
    }
    std::string dir = directory_of(arg);
    if (dir.empty()) {
        const std::string found = located(arg);
        if (!found.empty()) dir = directory_of(found);
    }
    if (dir.size() >= 2 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    set_text(result, dir);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = optional_text(argc, args, 0);
    set_text(result, text != nullptr ? Filename_Drive(text) : std::string());
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = optional_text(argc, args, 0);
    set_text(result, text != nullptr ? Filename_Extension(text) : std::string());
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name_arg = optional_text(argc, args, 0);
    const char* ext_arg = optional_text(argc, args, 1);
    const std::string name = name_arg != nullptr ? name_arg : "";
    const std::string ext = ext_arg != nullptr ? ext_arg : "";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        set_text(result, name.substr(0, dot) + ext);
    } else if (!ext.empty() && ext[0] != '.') {
        set_text(result, name + "." + ext);
    } else {
        set_text(result, name + ext);
    }
}

// ---- the program's command line and environment ----

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    set_number(result, g_hooks.parameter_count != nullptr ? g_hooks.parameter_count() : 0);
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t index = QJGI32(args, 0);
    const int32_t count = g_hooks.parameter_count != nullptr ? g_hooks.parameter_count() : 0;
    const char* text = index >= 0 && index < count && g_hooks.parameter_string != nullptr
                           ? g_hooks.parameter_string(index)
                           : nullptr;
    set_text(result, text != nullptr ? text : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* value = std::getenv(QJGS(args, 0));
    set_text(result, value != nullptr ? value : "");
}

// ---- load_csv ----

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    if (!args[0].Is(RValueKind::String)) {
        RaiseError("load_csv - parameter should be a filename");
        return;
    }
    const int32_t grid = LoadCsvToGrid(RValue_GetTextOrEmpty(&args[0]));
    if (grid >= 0) {
        free_value(&result);
        value_from_ref(&result, k_RefDsGrid, grid);
        result.flags = 0;
    }
}

class SandboxCsvSource final : public CsvFileSource {
public:
    bool SaveAreaFileExists(const char* name) override { return SaveArea_FileExists(name); }
    bool SaveAreaLoadFile(const char* name, std::vector<uint8_t>* out) override { return SaveArea_LoadFile(name, out); }
    bool BundleAreaFileExists(const char* name) override { return BundleArea_FileExists(name); }
    bool BundleAreaLoadFile(const char* name, std::vector<uint8_t>* out) override
    {
        return BundleArea_LoadFile(name, out);
    }
};

#define ROW(name, fn, argc) {name, fn, argc}
const BuiltinFunction k_rows[] = {
    ROW("file_exists", F_FileExists, 1),
    ROW("file_delete", F_FileDelete, 1),
    ROW("file_rename", F_FileRename, 2),
    ROW("file_copy", F_FileCopy, 2),
    ROW("directory_exists", F_DirectoryExists, 1),
    ROW("directory_create", F_DirectoryCreate, 1),
    ROW("directory_destroy", F_DirectoryDestroy, 1),
    ROW("file_find_first", F_FileFindFirst, 2),
    ROW("file_find_next", F_FileFindNext, 0),
    ROW("file_find_close", F_FileFindClose, 0),
    ROW("file_attributes", F_FileAttributes, 2),
    ROW("filename_name", F_FilenameName, 1),
    ROW("filename_path", F_FilenamePath, 1),
    ROW("filename_dir", F_FilenameDir, 1),
    ROW("filename_drive", F_FilenameDrive, 1),
    ROW("filename_ext", F_FilenameExt, 1),
    ROW("filename_change_ext", F_FilenameChangeExt, 2),
    ROW("parameter_count", F_ParameterCount, 0),
    ROW("parameter_string", F_ParameterString, 1),
    ROW("environment_get_variable", F_EnvironmentGetVariable, 1),
    ROW("load_csv", F_LoadCsv, 1),
};
#undef ROW

}  // namespace

FileBuiltinHooks& File_Hooks() { return g_hooks; }

std::vector<std::string> FileFind_Search(const char* pattern, int32_t mask)
{
    std::vector<std::string> names;
    search_one(save_path(pattern), mask, &names);
    search_one(bundle_path(pattern), mask, &names);
    return names;
}

int32_t File_GetAttributes(const char* name)
{
    struct stat st;
    std::string path = save_path(name);
    if (path.empty() || !Path_Stat(path, &st)) {
        path = bundle_path(name);
        if (path.empty() || !Path_Stat(path, &st)) return 0;
    }
    return attributes_of(Filename_Name(path), st) & 0x37;
}

CsvFileSource* File_CsvSource()
{
    static SandboxCsvSource source;
    return &source;
}

void File_RegisterBuiltins()
{
    FileHandles_Reset();
    g_find = FileFindList{};
    size_t count = 0;
    const BuiltinFunction* handles = FileHandles_Builtins(&count);
    Builtin_SupplyAll(handles, count);
    const BuiltinFunction* ini = Ini_Builtins(&count);
    Builtin_SupplyAll(ini, count);
    Builtin_SupplyAll(k_rows);
}
