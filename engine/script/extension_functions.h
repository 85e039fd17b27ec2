// The table of extension functions as the call path sees it: a name, a kind and, for native
// library functions, the external id. Extension packages fill it when they load.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

enum class ExtensionFunctionKind : int32_t {
    Nothing = -1,       // an id no loaded function has: calls do nothing
    NativeLibrary = 0,  // a function of a loaded library, called through the external-call layer
    ScriptLanguage = 2, // a function written in the scripting language
};

// Appends a function and returns its index (its function id is 500,000 + the index).
int32_t Extension_AddFunction(const char* name, ExtensionFunctionKind kind, int32_t external_id);
// The index of the first function called name (exact, case-sensitive), or -1.
int32_t Extension_FindFunctionId(const char* name);
int32_t Extension_FunctionCount();
// The name of the function at index, null outside the table.
const char* Extension_FunctionName(int32_t index);
// False for an index outside the table.
bool Extension_GetFunction(int32_t index, ExtensionFunctionKind* kind, int32_t* external_id);
void Extension_ClearFunctions();

// The two ways an extension function runs. The external-call layer and the extension loader
// install them; without one, calls of that kind do nothing and leave the result undefined.
using ExtensionCallFn = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t id,
                                 int argc, RValue* args);
void Extension_SetNativeCall(ExtensionCallFn call);
void Extension_SetScriptCall(ExtensionCallFn call);
ExtensionCallFn Extension_NativeCall();
ExtensionCallFn Extension_ScriptCall();
