// The runner interface handed to extension libraries: 100 slots of engine services in a fixed
// order. Slots of services this build does not hand out hold a stub that says so once on the
// debug console and answers 0.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/compare.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/message_box.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/extension/extension_packages.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/script_table.h"

namespace {

void debug_printf(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    DebugConsole().Print(text);
}

void main_printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, ap);
    va_end(ap);
    MainConsole().Print(text.c_str());
}

void raise_printf(const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    RaiseErrorText(text);
}

int show_message(const char* text) { return ShowMessageBox(text); }
void* alloc_memory(size_t size) { return KNL_ALLOC(size, true); }
void* realloc_memory(void* p, size_t size) { return MemoryManager_Realloc(p, size, __FILE__, __LINE__); }
void free_memory(void* p) { MemoryManager_Free(p); }
char* duplicate_string(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(KNL_ALLOC(n + 1, true));
    if (n) std::memcpy(copy, text, n);
    return copy;
}

bool arg_bool(RValue* args, int i) { return QJGB(args, i); }
float arg_float(RValue* args, int i) { return QJGF(args, i); }
double arg_real(RValue* args, int i) { return QJGR(args, i); }
int32_t arg_int32(RValue* args, int i) { return QJGI32(args, i); }
uint32_t arg_uint32(RValue* args, int i) { return QJGU32(args, i); }
int64_t arg_int64(RValue* args, int i) { return GetArgInt64(args, i); }
void* arg_pointer(RValue* args, int i) { return GetArgPointer(args, i); }
int64_t arg_ptr_or_number(RValue* args, int i) { return GetArgPtrOrNumber(args, i); }
const char* arg_text(RValue* args, int i) { return QJGS(args, i); }

bool to_bool(const RValue* v) { return RValue_ToBool(v); }
double to_real(const RValue* v) { return value_as_real(v); }
void* to_pointer(const RValue* v) { return RValue_ToPointer(v); }
int64_t to_int64(const RValue* v) { return RValue_ToInt64(v); }
int32_t to_int32(const RValue* v) { return RValue_ToInt32(v); }
uint32_t hash32(const RValue* v) { return RValue_Hash32(v); }
void copy_value(RValue* to, const RValue* from) { assign_value(to, from); }
uint32_t kind_of(const RValue* v) { return v->kind & k_RValueKindMask; }
void release_value(RValue* v)
{
    free_value(v);
    value_from_undefined(v);
}
void assign_text(RValue* v, const char* text) { RValue_AssignString(v, text); }
void assign_reals(RValue* v, const double* values, int32_t count)
{
    free_value(v);
    v->arr = RefArray_Create();
    v->kind = uint32_t(RValueKind::Array);
    v->flags = 0;
    if (count > 0) RefArray_EnsureLength(v->arr, count);
    for (int32_t i = 0; i < count; ++i) value_from_real(&v->arr->m_items[i], values[i]);
}
int32_t script_id(const char* name) { return Script_FindByName(name); }
int64_t now_micros() { return Timing_NowMicros(); }
void sleep_micros(int64_t micros) { Timing_Sleep(micros, false); }
int32_t buffer_create(int32_t size, int32_t type, int32_t alignment) { return Buffer_Create(size, type, alignment); }
bool save_exists(const char* name) { return SaveArea_FileExists(name); }
bool bundle_exists(const char* name) { return BundleArea_FileExists(name); }
const char* kind_name(const RValue* v) { return RValue_KindName(v); }
int32_t array_length(const RValue* v)
{
    return v->Is(RValueKind::Array) && v->arr ? v->arr->m_length : -1;
}
RValue* option_value(RValue* out, const char* package, const char* option)
{
    Extension_OptionValue(package, option, out);
    return out;
}
double option_real(const char* package, const char* option)
{
    RValue v;
    value_from_undefined(&v);
    Extension_OptionValue(package, option, &v);
    double d;
    std::memcpy(&d, &v, sizeof d);
    free_value(&v);
    return d;
}
const char* option_text(const char* package, const char* option)
{
    static std::string text;
    RValue v;
    value_from_undefined(&v);
    Extension_OptionValue(package, option, &v);
    text = RValue_TextOf(&v);
    free_value(&v);
    return text.c_str();
}
const char* package_version(const char* package)
{
    const CExtensionPackage* p = Extension_Package(Extension_FindPackage(package));
    return p ? p->GetVersion() : nullptr;
}

template <int Slot>
int64_t not_available()
{
    static bool said = false;
    if (!said) {
        said = true;
        DebugConsole().Output("runner interface: slot %d is not available in this build\n", Slot);
    }
    return 0;
}

template <size_t... I>
void fill_stubs(void* slots[], std::index_sequence<I...>)
{
    ((slots[I] = reinterpret_cast<void*>(&not_available<int(I)>)), ...);
}

template <typename Fn>
void* slot(Fn fn)
{
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void RunnerInterface_Build(void* slots[k_RunnerInterfaceSlots])
{
    fill_stubs(slots, std::make_index_sequence<k_RunnerInterfaceSlots>{});
    slots[0] = slot(debug_printf);
    slots[1] = slot(main_printf);
    slots[2] = slot(show_message);
    slots[3] = slot(raise_printf);
    slots[4] = slot(alloc_memory);
    slots[5] = slot(realloc_memory);
    slots[6] = slot(free_memory);
    slots[7] = slot(duplicate_string);
    slots[8] = slot(arg_bool);
    slots[9] = slot(arg_float);
    slots[10] = slot(arg_real);
    slots[11] = slot(arg_int32);
    slots[12] = slot(arg_uint32);
    slots[13] = slot(arg_int64);
    slots[14] = slot(arg_pointer);
    slots[15] = slot(arg_ptr_or_number);
    slots[16] = slot(arg_text);
    slots[17] = slot(to_bool);
    slots[18] = slot(to_real);
    slots[19] = slot(to_pointer);
    slots[20] = slot(to_int64);
    slots[21] = slot(to_int32);
    slots[22] = slot(hash32);
    slots[23] = slot(SetIndexedValue);
    slots[24] = slot(GetIndexedValue);
    slots[25] = slot(copy_value);
    slots[26] = slot(kind_of);
    slots[27] = slot(release_value);
    slots[28] = slot(assign_text);
    slots[29] = slot(assign_reals);
    slots[30] = slot(script_id);
    slots[31] = nullptr;
    slots[39] = slot(now_micros);
    slots[40] = slot(sleep_micros);
    slots[45] = slot(Async_QueueEvent);
    slots[47] = slot(DsMap_CreateFromPairs);
    slots[48] = slot(DsMap_AddReal);
    slots[49] = slot(DsMap_AddString);
    slots[53] = slot(buffer_create);
    slots[61] = slot(bundle_exists);
    slots[63] = slot(save_exists);
    slots[71] = slot(kind_name);
    slots[85] = slot(Buffer_Get);
    slots[94] = slot(option_value);
    slots[95] = slot(option_text);
    slots[96] = slot(option_real);
    slots[98] = slot(array_length);
    slots[99] = slot(package_version);
}
