// The extension function table seen by name resolution and the call path.
#include "engine/script/extension_functions.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ExtensionFunction {
    std::string name;
    ExtensionFunctionKind kind;
    int32_t external_id;
};

std::vector<ExtensionFunction>& table()
{
    static std::vector<ExtensionFunction> functions;
    return functions;
}

ExtensionCallFn g_native_call = nullptr;
ExtensionCallFn g_script_call = nullptr;

} // namespace

int32_t Extension_AddFunction(const char* name, ExtensionFunctionKind kind, int32_t external_id)
{
    table().push_back({name ? name : "", kind, external_id});
    return int32_t(table().size()) - 1;
}

int32_t Extension_FindFunctionId(const char* name)
{
    if (name == nullptr) return -1;
    const auto& functions = table();
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i].name == name) return int32_t(i);
    }
    return -1;
}

int32_t Extension_FunctionCount() { return int32_t(table().size()); }

const char* Extension_FunctionName(int32_t index)
{
    if (index < 0 || size_t(index) >= table().size()) return nullptr;
    return table()[size_t(index)].name.c_str();
}

bool Extension_GetFunction(int32_t index, ExtensionFunctionKind* kind, int32_t* external_id)
{
    if (index < 0 || size_t(index) >= table().size()) return false;
    if (kind) *kind = table()[size_t(index)].kind;
    if (external_id) *external_id = table()[size_t(index)].external_id;
    return true;
}

void Extension_ClearFunctions() { table().clear(); }

void Extension_SetNativeCall(ExtensionCallFn call) { g_native_call = call; }
void Extension_SetScriptCall(ExtensionCallFn call) { g_script_call = call; }
ExtensionCallFn Extension_NativeCall() { return g_native_call; }
ExtensionCallFn Extension_ScriptCall() { return g_script_call; }
