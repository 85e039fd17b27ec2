// Functions of native libraries shipped beside the program: loading a library by plain name
// from the program's own directory (with fallback names and a diagnosis when it fails), the
// table of defined functions, calls with script values turned into native arguments and
// back, and unloading. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// How a defined function is called.
enum class DllCallKind : int32_t {
    Plain = 0,    // a C export taking numbers (double) and texts (const char*)
    Builtin = 2,  // an export with the built-in signature (result, self, other, argc, args)
};

struct DllFunction {
    std::string path;        // the library path it was defined from
    void* module = nullptr;  // null once external_free unloaded the library
    std::string entry_name;
    void* entry = nullptr;
    DllCallKind kind = DllCallKind::Plain;
    int32_t argc = 0;
    int32_t arg_text[16] = {};
    bool result_text = false;
};

// The command line's switches: "-ext" makes plain calls return at once; wallpaper mode loads
// nothing and refuses the external built-ins.
void External_SetOptions(bool calls_blocked, bool wallpaper);
bool External_CallsBlocked();
bool External_Wallpaper();
// The directory libraries load from; by default the directory of the running program.
void External_SetProgramDirectory(const std::string& directory);
std::string External_ProgramDirectory();

// Finds or loads a library: the path in the program's directory of a plain name (a name with
// a directory part is refused), then the fallbacks lib<name>.so, <name>_x64.so and
// lib<name>_x64.so of the name without its extension. A failure prints the loader's text and
// the file's diagnosis on the main console. *path gets the resolved path.
void* DLL_Load(const char* name, std::string* path);
// Defines (or finds again) a function of a loaded module: its table index, -1 when the module
// is null, the counts are refused or the export is missing.
int32_t DLL_Define(void* module, const std::string& path, const char* entry, int32_t convention, int32_t argc,
                   const int32_t* arg_text, bool result_text);
// Calls table entry index. The result starts as 0; a wrong argument count, an unloaded module
// or an index outside the table leave it so.
void DLL_Call(CInstance* self, CInstance* other, int32_t index, int argc, RValue* args, RValue& result);
// Unloads the library that name resolves to; every function of it then returns 0.
void DLL_Free(const char* name);
// Loads a library and calls one named export with one pointer; false when it cannot.
bool DLL_CallNamedEntry(const char* library, const char* entry, void* argument);
// The same for a library the caller already found at a full path (the pre-graphics libraries
// of the program directory).
bool DLL_CallEntryAtPath(const std::string& path, const char* entry, void* argument);
// The symbol name of an export with the built-in signature.
std::string DLL_BuiltinSymbol(const char* name);
const DllFunction* DLL_Function(int32_t index);
int32_t DLL_Count();
// Unloads every library and empties the table (engine shutdown and tests).
void DLL_FreeAll();

// The external_* rows of the misc group, supplied to their registrar by name.
void External_SupplyBuiltins();
