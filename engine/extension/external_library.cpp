// The table of native library functions and the calls into it.
#include "engine/extension/external_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "platform/dynlib/dynlib.h"
#include "platform/system/runner_block.h"

namespace dl = platform::dynlib;

namespace {

std::vector<std::unique_ptr<DllFunction>>& table()
{
    static std::vector<std::unique_ptr<DllFunction>> functions;
    return functions;
}

bool g_calls_blocked = false;
bool g_wallpaper = false;
std::string g_program_directory;
// The last path whose load failed and its diagnosis, kept between calls.
std::string g_inspected_path, g_inspected_text;

// A name the program's directory can hold: one path component, not "." or "..".
bool plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

std::string resolve(const std::string& name) { return External_ProgramDirectory() + "/" + name; }

void* find_loaded(const std::string& path)
{
    for (const auto& f : table())
        if (f->module != nullptr && f->path == path) return f->module;
    return nullptr;
}

// Loads one resolved path, reusing a live module; the loader's text and errno on failure.
void* load_path(const std::string& path, std::string* error, int* code)
{
    if (void* module = find_loaded(path)) return module;
    return dl::Open(path, error, code);
}

// ---- call shapes ----
// Up to four arguments, each a double or a text, with a double or text result: one call
// shape per mix, chosen by the text bits. More arguments are all doubles.

template <typename R, int N, int I, typename... A>
struct Shape {
    static R Call(void* fn, uint32_t mask, const double* d, const char* const* p, A... a)
    {
        if (mask & (1u << I)) return Shape<R, N, I + 1, A..., const char*>::Call(fn, mask, d, p, a..., p[I]);
        return Shape<R, N, I + 1, A..., double>::Call(fn, mask, d, p, a..., d[I]);
    }
};
template <typename R, int N, typename... A>
struct Shape<R, N, N, A...> {
    static R Call(void* fn, uint32_t, const double*, const char* const*, A... a)
    {
        return reinterpret_cast<R (*)(A...)>(fn)(a...);
    }
};

template <typename R, size_t... I>
R call_doubles(void* fn, const double* d, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(decltype((void)I, 0.0)...)>(fn)(d[I]...);
}

template <typename R, size_t... N>
R call_many(void* fn, int argc, const double* d, std::index_sequence<N...>)
{
    using Caller = R (*)(void*, const double*);
    static constexpr Caller callers[] = {
        [](void* f, const double* a) { return call_doubles<R>(f, a, std::make_index_sequence<N>{}); }...};
    return callers[argc](fn, d);
}

template <typename R>
R call_shape(void* fn, int argc, uint32_t mask, const double* d, const char* const* p)
{
    switch (argc) {
    case 0: return Shape<R, 0, 0>::Call(fn, mask, d, p);
    case 1: return Shape<R, 1, 0>::Call(fn, mask, d, p);
    case 2: return Shape<R, 2, 0>::Call(fn, mask, d, p);
    case 3: return Shape<R, 3, 0>::Call(fn, mask, d, p);
    case 4: return Shape<R, 4, 0>::Call(fn, mask, d, p);
    default: return call_many<R>(fn, argc, d, std::make_index_sequence<17>{});
    }
}

double argument_real(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: return RValue_ToReal(&v);
    default: return 0.0;
    }
}

const char* argument_pointer(const RValue& v)
{
    if (v.Is(RValueKind::Ptr)) return static_cast<const char*>(v.ptr);
    if (v.Is(RValueKind::String)) return v.str != nullptr && v.str->m_text != nullptr ? v.str->m_text : "";
    return nullptr;
}

void set_real(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// What an extension's RegisterCallbacks export receives.
using QueueEventFn = int32_t (*)(int32_t, int32_t);
using CreateMapFn = int32_t (*)(int32_t, ...);
using AddRealFn = bool (*)(int32_t, const char*, double);
using AddStringFn = bool (*)(int32_t, const char*, const char*);
using RegisterCallbacksFn = void (*)(QueueEventFn, CreateMapFn, AddRealFn, AddStringFn);

}  // namespace

void External_SetOptions(bool calls_blocked, bool wallpaper)
{
    g_calls_blocked = calls_blocked;
    g_wallpaper = wallpaper;
}
bool External_CallsBlocked() { return g_calls_blocked; }
bool External_Wallpaper() { return g_wallpaper; }

void External_SetProgramDirectory(const std::string& directory) { g_program_directory = directory; }

std::string External_ProgramDirectory()
{
    if (!g_program_directory.empty()) return g_program_directory;
    const std::string self = platform::system::SelfExecutable();
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

std::string DLL_BuiltinSymbol(const char* name)
{
    const std::string n = name ? name : "";
    return "_Z" + std::to_string(n.size()) + n + "R6RValueP9CInstanceS2_iPS_";
}

void* DLL_Load(const char* name_text, std::string* path_out)
{
    const std::string name = name_text ? name_text : "";
    if (g_wallpaper) {
        MainConsole().Output("Unable to load DLL %s in Live Wallpaper\n", name.c_str());
        return nullptr;
    }
    if (!plain_name(name)) {
        // Code is only taken from the program's own directory: a name that reaches elsewhere
        // (the save area, the working directory, anywhere a game could write) is refused.
        MainConsole().Output("Refusing to load library \"%s\": libraries load by plain name from the program's "
                             "directory only\n",
                             name.c_str());
        if (path_out) path_out->clear();
        return nullptr;
    }
    const std::string path = resolve(name);
    if (path_out) *path_out = path;
    std::string error;
    int code = 0;
    if (void* module = load_path(path, &error, &code)) return module;

    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string stem = name.substr(0, dot);
        for (const char* pattern : {"lib%s.so", "%s_x64.so", "lib%s_x64.so"}) {
            char candidate[1024];
            std::snprintf(candidate, sizeof candidate, pattern, stem.c_str());
            std::string ignored;
            int ignored_code = 0;
            if (void* module = load_path(resolve(candidate), &ignored, &ignored_code)) return module;
        }
    }
    if (path != g_inspected_path) {
        g_inspected_path = path;
        g_inspected_text = dl::InspectFile(path);
    }
    MainConsole().Output("dlopen(\"%s\") failed with error code %d (\"%s\")%s%s\n", path.c_str(), code,
                         error.c_str(), g_inspected_text.empty() ? "" : ". ", g_inspected_text.c_str());
    return nullptr;
}

int32_t DLL_Define(void* module, const std::string& path, const char* entry_text, int32_t convention, int32_t argc,
                   const int32_t* arg_text, bool result_text)
{
    (void)convention;
    const std::string entry = entry_text ? entry_text : "";
    if (module == nullptr) return -1;
    if (argc > 16) {
        DebugConsole().Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
                              entry.c_str(), argc);
        return -1;
    }
    if (argc < 0) argc = 0;
    bool any_text = false;
    for (int32_t i = 0; i < argc; ++i) any_text = any_text || (arg_text && arg_text[i] == 1);
    if (argc > 4 && any_text) {
        DebugConsole().Output("ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
                              entry.c_str());
        return -1;
    }
    auto& t = table();
    int32_t index = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i]->path == path && t[i]->entry_name == entry) {
            index = int32_t(i);
            break;
        }
    }
    if (index < 0) {
        DllCallKind kind = DllCallKind::Plain;
        void* fn = dl::Symbol(module, entry.c_str());
        if (fn == nullptr) {
            fn = dl::Symbol(module, DLL_BuiltinSymbol(entry.c_str()).c_str());
            kind = DllCallKind::Builtin;
        }
        if (fn == nullptr) {
            if (argc > 0 && arg_text != nullptr) {
                std::string types;
                for (int32_t i = 0; i < argc; ++i) types += (i ? ", " : "") + std::to_string(arg_text[i]);
                MainConsole().Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n",
                                     entry.c_str(), path.c_str(), types.c_str());
            }
            return -1;
        }
        auto f = std::make_unique<DllFunction>();
        f->path = path;
        f->module = module;
        f->entry_name = entry;
        f->entry = fn;
        f->kind = kind;
        t.push_back(std::move(f));
        index = int32_t(t.size()) - 1;
    }
    DllFunction& f = *t[size_t(index)];
    f.argc = argc;
    for (int32_t i = 0; i < 16; ++i) f.arg_text[i] = (i < argc && arg_text && arg_text[i] == 1) ? 1 : 0;
    f.result_text = result_text;
    if (entry.find("RegisterCallbacks") != std::string::npos && f.module != nullptr) {
        reinterpret_cast<RegisterCallbacksFn>(f.entry)(Async_QueueEvent, DsMap_CreateFromPairs, DsMap_AddReal,
                                                       DsMap_AddString);
    }
    return index;
}

void DLL_Call(CInstance* self, CInstance* other, int32_t index, int argc, RValue* args, RValue& result)
{
    set_real(result, 0);
    const DllFunction* f = DLL_Function(index);
    if (f == nullptr || f->module == nullptr || f->entry == nullptr) return;
    if (f->kind == DllCallKind::Builtin) {
        using BuiltinShape = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
        reinterpret_cast<BuiltinShape>(f->entry)(result, self, other, argc, args);
        return;
    }
    if (argc != f->argc || g_calls_blocked) return;
    double doubles[16] = {};
    const char* pointers[16] = {};
    uint32_t mask = 0;
    for (int i = 0; i < argc; ++i) {
        doubles[i] = argument_real(args[i]);
        pointers[i] = argument_pointer(args[i]);
        if (f->arg_text[i] == 1) mask |= 1u << i;
    }
    if (f->result_text) {
        const char* text = call_shape<const char*>(f->entry, argc, mask, doubles, pointers);
        free_value(&result);
        RValue_InitString(&result, text != nullptr ? text : "");
    } else {
        set_real(result, call_shape<double>(f->entry, argc, mask, doubles, pointers));
    }
}

void DLL_Free(const char* name_text)
{
    const std::string name = name_text ? name_text : "";
    if (!plain_name(name)) return;
    const std::string path = resolve(name);
    void* module = find_loaded(path);
    for (auto& f : table())
        if (f->path == path) f->module = nullptr;
    dl::Close(module);
}

namespace {

bool call_entry(void* module, const std::string& path, const char* entry, void* argument)
{
    void* fn = dl::Symbol(module, entry);
    if (fn == nullptr) fn = dl::Symbol(module, DLL_BuiltinSymbol(entry).c_str());
    if (fn == nullptr) {
        MainConsole().Output("Could not find function \"%s\" in \"%s\" with argument types [1].\n", entry, path.c_str());
        return false;
    }
    reinterpret_cast<void (*)(void*)>(fn)(argument);
    return true;
}

}  // namespace

bool DLL_CallNamedEntry(const char* library, const char* entry, void* argument)
{
    std::string path;
    void* module = DLL_Load(library, &path);
    return module != nullptr && call_entry(module, path, entry, argument);
}

bool DLL_CallEntryAtPath(const std::string& path, const char* entry, void* argument)
{
    if (g_wallpaper) return false;
    std::string error;
    int code = 0;
    void* module = load_path(path, &error, &code);
    if (module == nullptr) {
        MainConsole().Output("dlopen(\"%s\") failed with error code %d (\"%s\")\n", path.c_str(), code, error.c_str());
        return false;
    }
    return call_entry(module, path, entry, argument);
}

const DllFunction* DLL_Function(int32_t index)
{
    if (index < 0 || size_t(index) >= table().size()) return nullptr;
    return table()[size_t(index)].get();
}

int32_t DLL_Count() { return int32_t(table().size()); }

void DLL_FreeAll()
{
    std::vector<void*> modules;
    for (const auto& f : table())
        if (f->module != nullptr && std::find(modules.begin(), modules.end(), f->module) == modules.end())
            modules.push_back(f->module);
    table().clear();
    for (void* m : modules) dl::Close(m);
    g_inspected_path.clear();
    g_inspected_text.clear();
}
