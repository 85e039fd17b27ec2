// Native libraries and extension packages in the running game: the external and extension
// rows, the call path of extension functions, the EXTN chunk, the packages' start and end
// functions, the pre-graphics libraries, and the command line's switches for them.
#include "engine/app/app_install.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/extension/extension_packages.h"
#include "engine/extension/external_library.h"
#include "engine/io/pre_graphics.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/extension_functions.h"
#include "engine/script/script_table.h"

namespace {

void native_call(RValue& result, CInstance* self, CInstance* other, int32_t external_id, int argc, RValue* args)
{
    DLL_Call(self, other, external_id, argc, args, result);
}

// A function of a package's script file runs the game's script of that name.
void script_call(RValue& result, CInstance* self, CInstance* other, int32_t id, int argc, RValue* args)
{
    const char* name = Extension_FunctionName(id - 500000);
    const int32_t script = name != nullptr ? Script_FindByName(name) : -1;
    if (script >= 0) Script_Perform(script, self, other, argc, &result, args);
}

void read_extensions(ChunkContext& chunk)
{
    if (Extension_Load(chunk.payload)) Extension_LoadDLLs();
}

bool start_library(const std::string& path, const char* entry, const std::string& argument)
{
    const char* text = argument.c_str();
    return DLL_CallEntryAtPath(path, entry, &text);
}

}  // namespace

void App_InstallExtensions()
{
    External_SupplyBuiltins();
    Extension_SupplyBuiltins();
    Extension_SetNativeCall(native_call);
    Extension_SetScriptCall(script_call);
    RegisterChunkReader("EXTN", ChunkPass::First, read_extensions);
    Update_Hooks().extension_initialize = Extension_Initialize;
    Update_Hooks().extension_finalize = Extension_Finalize;
    PreGraphics_Hooks().start_library = start_library;
}

void App_ExtensionOptionsParsed(const LaunchOptions& options)
{
    External_SetOptions(options.ext_calls_blocked, options.wallpaper);
    Misc_SetSteamMode(options.steam);
}

void App_ExtensionsEndPass() { Extension_Clear(); }
