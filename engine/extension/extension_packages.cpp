// The extension packages: the EXTN chunk, library loading, the id maps, start and end functions.
#include "engine/extension/extension_packages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/rvalue.h"
#include "engine/extension/external_library.h"
#include "engine/io/base64.h"
#include "engine/script/extension_functions.h"
#include "engine/script/script_table.h"

namespace {

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;
std::vector<int32_t> g_table_of_id, g_dispatch_of_id;

// The one entry the registration of a library is looked up under. The forms returning
// nothing, a bool or a double share this name, so one look-up covers them.
constexpr const char* k_InitialiseSymbol = "_Z21QJExtensionInitialisePK17QJRunnerInterfacem";

bool never_loaded(const CExtensionPackage& p) { return p.internal_name == k_ExtensionNeverLoaded; }

std::string text_at(DataReader& r, uint32_t offset)
{
    const char* t = offset != 0 ? r.string_at(offset) : nullptr;
    return t ? t : "";
}

template <typename Fn>
void each_record(DataReader& r, uint32_t list_offset, Fn read)
{
    if (list_offset == 0) return;
    DataReader list = r.from(list_offset);
    const uint32_t count = list.u32();
    if (!list.fits(count, 4)) return;
    for (uint32_t i = 0; i < count && list.ok(); ++i) {
        const uint32_t offset = list.u32();
        if (offset == 0) continue;
        DataReader record = r.from(offset);
        read(record);
    }
}

// Runs the script of a start or end function when there is one: true when it ran.
bool run_script(const std::string& name, bool* ok)
{
    const int32_t index = Script_Find(("knl_Script_" + name).c_str());
    if (index < 0) return false;
    RValue result;
    value_from_undefined(&result);
    *ok = Script_Perform(index, nullptr, nullptr, 0, &result, nullptr);
    free_value(&result);
    return true;
}

bool run_file_functions(bool initialise)
{
    for (size_t p = 0; p < g_packages.size(); ++p) {
        const CExtensionPackage* package = g_packages[p].get();
        if (package == nullptr) continue;
        for (const CExtensionFile& file : package->files) {
            const std::string& name = initialise ? file.init_name : file.final_name;
            if (name.empty()) continue;
            bool ok = true;
            if (run_script(name, &ok)) {
                if (!ok) {
                    RaiseErrorText(Error_LastMessage());
                    return false;
                }
                continue;
            }
            const CExtensionFunction* found = nullptr;
            for (const CExtensionFile& f : package->files)
                for (const CExtensionFunction& fn : f.functions)
                    if (found == nullptr && fn.name == name) found = &fn;
            if (found == nullptr) {
                RaiseError(initialise ? "Could not locate initialization function %s"
                                      : "Could not locate finalization function %s",
                           name.c_str());
                return false;
            }
            if (Extension_DispatchKindOfId(found->id) == 0) {
                RValue result;
                value_from_real(&result, 0);
                DLL_Call(nullptr, nullptr, Extension_TableIndexOfId(found->id), 0, nullptr, result);
                free_value(&result);
            }
        }
    }
    return true;
}

}  // namespace

bool Extension_Load(DataReader& payload)
{
    Extension_Clear();
    const uint32_t count = payload.u32();
    if (!payload.fits(count, 4)) return false;
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) offsets[i] = payload.u32();
    for (uint32_t i = 0; i < count && payload.ok(); ++i) {
        if (offsets[i] == 0) {
            g_packages.push_back(nullptr);
            continue;
        }
        DataReader r = payload.from(offsets[i]);
        auto package = std::make_unique<CExtensionPackage>();
        package->internal_name = text_at(r, r.u32());
        package->name = text_at(r, r.u32());
        package->version = text_at(r, r.u32());
        package->fourth = text_at(r, r.u32());
        const uint32_t files = r.u32();
        const uint32_t options = r.u32();
        each_record(payload, files, [&](DataReader& f) {
            CExtensionFile file;
            file.name = text_at(f, f.u32());
            file.final_name = text_at(f, f.u32());
            file.init_name = text_at(f, f.u32());
            file.kind = f.i32();
            const uint32_t nfunctions = f.u32();
            if (!f.fits(nfunctions, 4)) return;
            std::vector<uint32_t> function_offsets(nfunctions);
            for (uint32_t k = 0; k < nfunctions; ++k) function_offsets[k] = f.u32();
            for (uint32_t k = 0; k < nfunctions && f.ok(); ++k) {
                if (function_offsets[k] == 0) continue;
                DataReader fr = payload.from(function_offsets[k]);
                CExtensionFunction fn;
                fn.name = text_at(fr, fr.u32());
                fn.id = fr.i32();
                fn.kind = fr.i32();
                fn.types[16] = fr.i32();
                fn.external_name = text_at(fr, fr.u32());
                fn.argc = fr.i32();
                if (fn.argc < 0 || !fr.fits(uint32_t(fn.argc), 4)) return;
                for (int32_t a = 0; a < fn.argc; ++a) {
                    const int32_t type = fr.i32();
                    if (a < 16) fn.types[a] = type;
                }
                file.functions.push_back(fn);
            }
            package->files.push_back(std::move(file));
        });
        each_record(payload, options, [&](DataReader& o) {
            CExtensionOption option;
            option.name = text_at(o, o.u32());
            option.value = text_at(o, o.u32());
            option.kind = o.i32();
            package->options.push_back(option);
        });
        g_packages.push_back(std::move(package));
    }
    return payload.ok();
}

void Extension_LoadDLLs()
{
    int32_t largest = -1;
    for (const auto& p : g_packages) {
        if (!p || never_loaded(*p)) continue;
        for (CExtensionFile& f : p->files)
            for (CExtensionFunction& fn : f.functions) largest = std::max(largest, fn.id);
    }
    g_table_of_id.assign(size_t(largest + 1), -1);
    g_dispatch_of_id.assign(size_t(largest + 1), -1);

    for (size_t pi = 0; pi < g_packages.size(); ++pi) {
        CExtensionPackage* p = g_packages[pi].get();
        if (!p || never_loaded(*p)) continue;
        for (CExtensionFile& f : p->files) {
            const size_t dot = f.name.rfind('.');
            if (dot == std::string::npos || f.name.compare(dot + 1, 3, "knl") == 0) {
                for (CExtensionFunction& fn : f.functions) fn.package = int32_t(pi);
                continue;
            }
            std::string path;
            void* module = DLL_Load(f.name.c_str(), &path);
            for (CExtensionFunction& fn : f.functions) {
                fn.package = int32_t(pi);
                int32_t text[17];
                for (int i = 0; i < 17; ++i) text[i] = fn.types[i] == 1 ? 1 : 0;
                const int32_t index = DLL_Define(module, path, fn.external_name.c_str(), fn.kind == 12 ? 0 : 1,
                                                 fn.argc, text, fn.types[16] == 1);
                if (fn.id >= 0 && fn.id <= largest) {
                    g_table_of_id[size_t(fn.id)] = index;
                    g_dispatch_of_id[size_t(fn.id)] = 0;
                }
            }
            const int32_t entry = DLL_Define(module, path, k_InitialiseSymbol, 0, 0, nullptr, false);
            if (const DllFunction* init = DLL_Function(entry); init != nullptr && init->module != nullptr) {
                void* slots[k_RunnerInterfaceSlots];
                RunnerInterface_Build(slots);
                reinterpret_cast<void (*)(const void*, size_t)>(init->entry)(slots, sizeof slots);
            }
        }
    }

    // The call path's table: one row per id, under the name of the first function with it.
    Extension_ClearFunctions();
    for (int32_t id = 0; id <= largest; ++id) {
        const CExtensionFunction* named = nullptr;
        bool script_file = false;
        for (const auto& p : g_packages) {
            if (!p || never_loaded(*p)) continue;
            for (const CExtensionFile& f : p->files)
                for (const CExtensionFunction& fn : f.functions)
                    if (named == nullptr && fn.id == id) {
                        named = &fn;
                        const size_t dot = f.name.rfind('.');
                        script_file = dot == std::string::npos || f.name.compare(dot + 1, 3, "knl") == 0;
                    }
        }
        ExtensionFunctionKind kind = ExtensionFunctionKind::Nothing;
        if (named != nullptr && script_file) kind = ExtensionFunctionKind::ScriptLanguage;
        if (g_dispatch_of_id[size_t(id)] == 0) kind = ExtensionFunctionKind::NativeLibrary;
        Extension_AddFunction(named ? named->name.c_str() : "", kind, g_table_of_id[size_t(id)]);
    }
}

bool Extension_Initialize() { return run_file_functions(true); }
bool Extension_Finalize() { return run_file_functions(false); }

void Extension_Clear()
{
    g_packages.clear();
    g_table_of_id.clear();
    g_dispatch_of_id.clear();
    Extension_ClearFunctions();
}

int32_t Extension_PackageCount() { return int32_t(g_packages.size()); }

const CExtensionPackage* Extension_Package(int32_t index)
{
    if (index < 0 || size_t(index) >= g_packages.size()) return nullptr;
    return g_packages[size_t(index)].get();
}

int32_t Extension_FindPackage(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_packages.size(); ++i)
        if (g_packages[i] && g_packages[i]->name == name) return int32_t(i);
    return -1;
}

int32_t Extension_LargestId() { return int32_t(g_table_of_id.size()) - 1; }

int32_t Extension_TableIndexOfId(int32_t id)
{
    return id >= 0 && size_t(id) < g_table_of_id.size() ? g_table_of_id[size_t(id)] : -1;
}

int32_t Extension_DispatchKindOfId(int32_t id)
{
    return id >= 0 && size_t(id) < g_dispatch_of_id.size() ? g_dispatch_of_id[size_t(id)] : -1;
}

bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args, RValue& result)
{
    if (Extension_DispatchKindOfId(id) != 0) return false;
    DLL_Call(self, other, Extension_TableIndexOfId(id), argc, args, result);
    return true;
}

std::string Extension_DecodeOption(const std::string& base64)
{
    std::vector<uint8_t> bytes(base64.size() * 3 / 4 + 4, 0);
    const int32_t n = Base64_Decode(base64.c_str(), int32_t(bytes.size()), bytes.data(), true);
    return std::string(reinterpret_cast<const char*>(bytes.data()), size_t(std::max(n, 0)));
}

void Extension_OptionValue(const char* package_name, const char* option_name, RValue* out)
{
    free_value(out);
    value_from_undefined(out);
    const CExtensionPackage* p = Extension_Package(Extension_FindPackage(package_name));
    if (p == nullptr || option_name == nullptr) return;
    for (const CExtensionOption& o : p->options) {
        if (o.name != option_name) continue;
        const std::string text = Extension_DecodeOption(o.value);
        switch (o.kind) {
        case 0: value_from_bool(out, text == "True" ? 1 : 0); break;
        case 1: value_from_real(out, double(std::strtof(text.c_str(), nullptr))); break;
        case 2: RValue_InitString(out, text.c_str()); break;
        default: break;
        }
        return;
    }
}
