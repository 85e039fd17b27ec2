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

// The table of runner functions as a library's initialise entry receives it: an array of
// k_RunnerInterfaceSlots function pointers, named by the entry's symbol.
struct QJRunnerInterface;

namespace {

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;
std::vector<int32_t> g_table_of_id, g_dispatch_of_id;

// The one entry the registration of a library is looked up under. The forms returning
// nothing, a bool or a double share this name, so one look-up covers them.
constexpr const char* k_InitialiseSymbol = "_Z21QJExtensionInitialisePK17QJRunnerInterfacem";

bool never_loaded(const CExtensionPackage& p)
{
    const char* folder = p.GetFolderName();
    return folder != nullptr && std::strcmp(folder, k_ExtensionNeverLoaded) == 0;
}

// A file whose name has no "." or whose letters after the last one begin with "knl" is a
// script file, not a library.
bool is_script_file(const CExtensionFile& f)
{
    const char* name = f.GetFileName() ? f.GetFileName() : "";
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr || std::strncmp(dot + 1, "knl", 3) == 0;
}

bool has_text(const char* t) { return t != nullptr && t[0] != '\0'; }

// Every function of a package, files in order, each file's functions in order.
template <typename Fn>
void each_function(const CExtensionPackage& p, Fn fn)
{
    for (int32_t fi = 0; fi < p.GetFileCount(); ++fi) {
        CExtensionFile& f = *p.GetFile(fi);
        for (int32_t k = 0; k < f.GetFunctionCount(); ++k) fn(f, *f.GetFunction(k));
    }
}

std::string text_at(DataReader& r, uint32_t offset)
{
    const char* t = offset != 0 ? r.string_at(offset) : nullptr;
    return t ? t : "";
}

// A list of record offsets: sizes the children with set_count, then reads each record that
// has an offset into child i (a zero offset leaves child i as created).
template <typename SetCount, typename Fn>
void each_record(DataReader& r, uint32_t list_offset, SetCount set_count, Fn read)
{
    if (list_offset == 0) return;
    DataReader list = r.from(list_offset);
    const uint32_t count = list.u32();
    if (!list.fits(count, 4)) return;
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i) offsets[i] = list.u32();
    set_count(int32_t(count));
    for (uint32_t i = 0; i < count && list.ok(); ++i) {
        if (offsets[i] == 0) continue;
        DataReader record = r.from(offsets[i]);
        read(int32_t(i), record);
    }
}

// Runs the script of a start or end function when there is one: true when it ran.
bool run_script(const char* name, bool* ok)
{
    const int32_t index = Script_Find((std::string("knl_Script_") + name).c_str());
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
        for (int32_t fi = 0; fi < package->GetFileCount(); ++fi) {
            const CExtensionFile& file = *package->GetFile(fi);
            const char* name = initialise ? file.GetInitFunction() : file.GetFinalFunction();
            if (!has_text(name)) continue;
            bool ok = true;
            if (run_script(name, &ok)) {
                if (!ok) {
                    RaiseErrorText(Error_LastMessage());
                    return false;
                }
                continue;
            }
            const CExtensionFunction* found = package->FindFunction(name);
            if (found == nullptr) {
                RaiseError(initialise ? "Could not locate initialization function %s"
                                      : "Could not locate finalization function %s",
                           name);
                return false;
            }
            if (Extension_DispatchKindOfId(found->GetId()) == 0) {
                RValue result;
                value_from_real(&result, 0);
                DLL_Call(nullptr, nullptr, Extension_TableIndexOfId(found->GetId()), 0, nullptr, result);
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
        // The loader's order: folder name, name, version, class name, files, options.
        package->SetFolderName(text_at(r, r.u32()).c_str());
        package->SetName(text_at(r, r.u32()).c_str());
        package->SetVersion(text_at(r, r.u32()).c_str());
        package->SetClassName(text_at(r, r.u32()).c_str());
        const uint32_t files = r.u32();
        const uint32_t options = r.u32();
        CExtensionPackage& pk = *package;
        each_record(payload, files, [&](int32_t n) { pk.SetFileCount(n); }, [&](int32_t index, DataReader& f) {
            CExtensionFile& file = *pk.GetFile(index);
            file.SetFileName(text_at(f, f.u32()).c_str());
            file.SetFinalFunction(text_at(f, f.u32()).c_str());
            file.SetInitFunction(text_at(f, f.u32()).c_str());
            file.SetKind(f.i32());
            each_record(payload, f.absolute(f.tell()), [&](int32_t n) { file.SetFunctionCount(n); },
                        [&](int32_t k, DataReader& fr) {
                            CExtensionFunction& fn = *file.GetFunction(k);
                            fn.SetName(text_at(fr, fr.u32()).c_str());
                            fn.SetId(fr.i32());
                            fn.SetKind(fr.i32());
                            fn.SetReturnType(fr.i32());
                            fn.SetExternalName(text_at(fr, fr.u32()).c_str());
                            const int32_t argc = fr.i32();
                            if (argc < 0 || !fr.fits(uint32_t(argc), 4)) return;
                            fn.SetArgumentCount(argc);
                            for (int32_t a = 0; a < argc; ++a) fn.SetArgumentType(a, fr.i32());
                        });
        });
        each_record(payload, options, [&](int32_t n) { pk.SetOptionCount(n); }, [&](int32_t index, DataReader& o) {
            CExtensionOption& option = *pk.GetOption(index);
            option.SetName(text_at(o, o.u32()).c_str());
            option.SetValue(text_at(o, o.u32()).c_str());
            option.SetType(o.i32());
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
        each_function(*p, [&](CExtensionFile&, CExtensionFunction& fn) { largest = std::max(largest, fn.GetId()); });
    }
    g_table_of_id.assign(size_t(largest + 1), -1);
    g_dispatch_of_id.assign(size_t(largest + 1), -1);

    for (size_t pi = 0; pi < g_packages.size(); ++pi) {
        CExtensionPackage* p = g_packages[pi].get();
        if (!p || never_loaded(*p)) continue;
        for (int32_t fi = 0; fi < p->GetFileCount(); ++fi) {
            CExtensionFile& f = *p->GetFile(fi);
            if (is_script_file(f)) {
                for (int32_t k = 0; k < f.GetFunctionCount(); ++k) f.GetFunction(k)->SetPackage(p);
                continue;
            }
            std::string path;
            void* module = DLL_Load(f.GetFileName(), &path);
            for (int32_t k = 0; k < f.GetFunctionCount(); ++k) {
                CExtensionFunction& fn = *f.GetFunction(k);
                fn.SetPackage(p);
                int32_t text[17];
                for (int i = 0; i < 16; ++i) text[i] = fn.GetArgumentType(i) == 1 ? 1 : 0;
                text[16] = fn.GetReturnType() == 1 ? 1 : 0;
                const char* external = fn.GetExternalName() ? fn.GetExternalName() : "";
                const int32_t index = DLL_Define(module, path, external, fn.GetKind() == 12 ? 0 : 1,
                                                 fn.GetArgumentCount(), text, fn.GetReturnType() == 1);
                if (fn.GetId() >= 0 && fn.GetId() <= largest) {
                    g_table_of_id[size_t(fn.GetId())] = index;
                    g_dispatch_of_id[size_t(fn.GetId())] = 0;
                }
            }
            const int32_t entry = DLL_Define(module, path, k_InitialiseSymbol, 0, 0, nullptr, false);
            if (const DllFunction* init = DLL_Function(entry); init != nullptr && init->module != nullptr) {
                void* slots[k_RunnerInterfaceSlots];
                RunnerInterface_Build(slots);
                // Called as the type its symbol names, (const QJRunnerInterface*, size_t): a call
                // through any other function type is undefined, whatever the arguments' layout.
                reinterpret_cast<void (*)(const QJRunnerInterface*, size_t)>(init->entry)(
                    reinterpret_cast<const QJRunnerInterface*>(slots), sizeof slots);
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
            each_function(*p, [&](CExtensionFile& f, CExtensionFunction& fn) {
                if (named != nullptr || fn.GetId() != id) return;
                named = &fn;
                script_file = is_script_file(f);
            });
        }
        ExtensionFunctionKind kind = ExtensionFunctionKind::Nothing;
        if (named != nullptr && script_file) kind = ExtensionFunctionKind::ScriptLanguage;
        if (g_dispatch_of_id[size_t(id)] == 0) kind = ExtensionFunctionKind::NativeLibrary;
        const char* name = named != nullptr && named->GetName() != nullptr ? named->GetName() : "";
        Extension_AddFunction(name, kind, g_table_of_id[size_t(id)]);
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
        if (g_packages[i] && g_packages[i]->GetName() && std::strcmp(g_packages[i]->GetName(), name) == 0) return int32_t(i);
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
    if (const CExtensionOption* o = p->FindOption(option_name)) {
        const std::string text = Extension_DecodeOption(o->GetValue() ? o->GetValue() : "");
        switch (o->GetType()) {
        case 0: value_from_bool(out, text == "True" ? 1 : 0); break;
        case 1: value_from_real(out, double(std::strtof(text.c_str(), nullptr))); break;
        case 2: RValue_InitString(out, text.c_str()); break;
        default: break;
        }
    }
}
