// The runner interface handed to extension libraries: 100 slots of engine services in a fixed
// order. Every slot holds a function except 31 (null) and 54, 55 and 97, which hold the
// address of an engine value. The signatures libraries call them with (i32/i64 = int32_t /
// int64_t, text = const char*):
//
//   0 debug printf(fmt, ...)            1 main printf(fmt, ...)          2 message box(text) -> int
//   3 raise error(fmt, ...)             4 alloc(size) -> void*           5 realloc(ptr, size) -> void*
//   6 free(ptr)                         7 duplicate(text) -> char*
//   8-16 argument readers (RValue* args, int i) -> bool, float, double, i32, u32, i64, void*, i64, text
//   17-21 value readers (const RValue*) -> bool, double, void*, i64, i32     22 hash32(const RValue*)
//   23 SetIndexedValue, 24 GetIndexedValue  25 copy(RValue* to, const RValue* from)
//   26 kind(const RValue*) -> u32       27 release(RValue*)              28 assign text(RValue*, text)
//   29 assign doubles(RValue*, const double*, i32 count)                  30 script id(name) -> i32
//   32 function id(name, i32* id) -> bool
//   33-35 Http_Get, Http_Post, Http_Request (engine/io/http.h), answering the request id
//   36-38 sprite from a web answer: completion, clean-up, (i32* index, xorigin, yorigin, images,
//         flags) -> context (engine/sprite/sprite_add_request.h)
//   39 micros() -> i64                  40 sleep(i64 micros)
//   41 lock create(name) -> void*, 42 destroy(lock), 43 enter(lock), 44 leave(lock)  (recursive)
//   45 queue event(map, event) -> i32   46 queue event(map, buffer, event) -> i32
//   47 map from pairs(n, {key, double, text or null}...) -> i32
//   48-50 map add (map, key, double / text / i64) -> bool
//   51 buffer copy(buffer, void** out, i32* size) -> bool     52 buffer write(buffer, offset,
//      source, size, source offset, count) -> i32 (offset after the copy, -1 when nothing)
//   53 buffer create(size, type, alignment) -> i32
//   56 list create() -> i32             57 map add list(map, key, list)  58 list add map(list, map)
//   59 map clear(map)                   60 list clear(list)
//   61/63 bundle / save file exists(name) -> bool
//   62/64 bundle / save resolve(name, char* out, i32 capacity) -> bool
//   65 base64(source, i32 size, char* out, i32 capacity) -> bool          66 list add i64(list, i64)
//   67-70 allow for reading a directory, a file; for writing a directory, a file (path)
//   71 kind name(const RValue*) -> text 72 map add text(map, key, text) -> bool
//   73 map add value(map, key, const RValue*) -> bool                      74 map destroy(map)
//   75 new struct(RValue*)              76-80 struct set (RValue*, name, bool / double / i32 /
//      const RValue* / text)            89 struct set i32, 90 struct set i64
//   81 read list has directory(path) -> bool   82 write list allows(path) -> bool
//   83 read list add(path, bool directory) -> text   84 directory exists(path) -> bool
//   85 Buffer_Get(i32) -> IBuffer*      86 buffer position(i32) -> i32   87 buffer data(i32) -> uint8_t*
//   88 save area() -> text              91 struct member(RValue*, name) -> RValue* (null: none)
//   92 struct names(const RValue*, const char** names, i32* count) -> i32 member count
//   93 argument as struct(RValue* args, int i) -> RValue*
//   94-96 option (RValue* out, package, option) -> RValue*; (package, option) -> text, double
//   98 array length(const RValue*) -> i32 (-1 not an array)      99 package version(name) -> text
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/hash_map.h"
#include "engine/core/ibuffer.h"
#include "engine/core/memory_manager.h"
#include "engine/core/message_box.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/extension/extension_packages.h"
#include "engine/io/async_requests.h"
#include "engine/io/base64.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/http.h"
#include "engine/io/path_routines.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"
#include "engine/sprite/sprite_add_request.h"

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

// ---- named locks (recursive, as the engine's own) ----
struct NamedLock {
    std::string name;
    std::recursive_mutex mutex;
};
void* lock_create(const char* name) { return new NamedLock{name ? name : "", {}}; }
void lock_destroy(void* lock) { delete static_cast<NamedLock*>(lock); }
void lock_enter(void* lock)
{
    if (lock != nullptr) static_cast<NamedLock*>(lock)->mutex.lock();
}
void lock_leave(void* lock)
{
    if (lock != nullptr) static_cast<NamedLock*>(lock)->mutex.unlock();
}

// ---- data structures ----
bool map_add_int64(int32_t map, const char* key, int64_t value) { return DsMap_AddInt64(map, key, value); }
bool map_add_text_by_index(int32_t map, const char* key, const char* text)
{
    DsLock lock;
    return key != nullptr && DsMaps().Live(map) && DsMap_AddString(map, key, text);
}
bool map_add_value(int32_t map, const char* key, const RValue* value)
{
    DsLock lock;
    CDS_Map* m = DsMaps().At(map);
    if (m == nullptr || key == nullptr || value == nullptr) return false;
    RValue k;
    RValue_InitString(&k, key);
    const bool added = m->Add(&k, value);
    free_value(&k);
    return added;
}
void map_destroy(int32_t map)
{
    DsLock lock;
    if (DsMaps().Live(map)) DsMap_Destroy(map);
}

// ---- buffers (under the frame lock) ----
bool buffer_copy_out(int32_t index, void** out, int32_t* size)
{
    std::lock_guard<std::recursive_mutex> frame(Frame_Lock());
    IBuffer* b = Buffer_Get(index);
    if (out != nullptr) *out = nullptr;
    if (size != nullptr) *size = 0;
    if (b == nullptr) return false;
    if (b->m_used > 0 && out != nullptr) {
        *out = KNL_ALLOC(size_t(b->m_used), false);
        std::memcpy(*out, b->m_data, size_t(b->m_used));
        if (size != nullptr) *size = b->m_used;
    }
    return true;
}
int32_t buffer_write(int32_t index, int32_t offset, const void* source, int32_t size, int32_t source_offset,
                     int32_t count)
{
    std::lock_guard<std::recursive_mutex> frame(Frame_Lock());
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr || source == nullptr) return -1;
    return IBuffer_CopyBytes(b, static_cast<const uint8_t*>(source), size, source_offset, count, offset,
                             Buffer_MayGrow(*b), b->IsWrap(), false);
}
int32_t buffer_position(int32_t index)
{
    const IBuffer* b = Buffer_Get(index);
    return b != nullptr ? b->m_position : -1;
}
uint8_t* buffer_data(int32_t index)
{
    const IBuffer* b = Buffer_Get(index);
    return b != nullptr ? b->m_data : nullptr;
}

// ---- files ----
bool copy_path(int code, const std::string& path, char* out, int32_t capacity)
{
    if (out == nullptr || capacity <= 0) return false;
    out[0] = '\0';
    if (code != 0 || path.empty() || path.size() >= size_t(capacity)) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
bool bundle_resolve(const char* name, char* out, int32_t capacity)
{
    std::string path;
    const int code = BundleArea_ResolvePath(name, &path);
    return copy_path(code, path, out, capacity);
}
bool save_resolve(const char* name, char* out, int32_t capacity)
{
    std::string path;
    const int code = SaveArea_ResolvePath(name, &path);
    return copy_path(code, path, out, capacity);
}
bool base64_encode(const uint8_t* source, int32_t size, char* out, int32_t capacity)
{
    if (out == nullptr || capacity < 4 || size < 0 || (source == nullptr && size > 0)) return false;
    if (capacity / 4 - 1 < (int64_t(size) + 2) / 3) return false;
    Base64_Encode(source, size, out, capacity);
    return true;
}
// Widens an allow-list unless an entry already covers the path.
void allow(PathList& list, const char* path, bool directory)
{
    if (path == nullptr) return;
    const bool covered = directory ? PathList_MatchesDirectory(list, path) : PathList_Allows(list, path);
    if (!covered) PathList_Add(list, path, directory);
}
void allow_read_directory(const char* path) { allow(FileSandbox_ReadList(), path, true); }
void allow_read_file(const char* path) { allow(FileSandbox_ReadList(), path, false); }
void allow_write_directory(const char* path) { allow(FileSandbox_WriteList(), path, true); }
void allow_write_file(const char* path) { allow(FileSandbox_WriteList(), path, false); }
bool read_list_has_directory(const char* path)
{
    return path != nullptr && PathList_MatchesDirectory(FileSandbox_ReadList(), path);
}
bool write_list_allows(const char* path) { return path != nullptr && PathList_Allows(FileSandbox_WriteList(), path); }
const char* read_list_add(const char* path, bool directory)
{
    return path != nullptr ? PathList_Add(FileSandbox_ReadList(), path, directory).c_str() : nullptr;
}
bool directory_exists(const char* path) { return path != nullptr && Directory_Exists(path); }
const char* save_prefix()
{
    static std::string prefix;
    prefix = FileSandbox_Hooks().save_directory ? FileSandbox_Hooks().save_directory() : std::string();
    return prefix.c_str();
}

// ---- structs ----
QJObjectBase* struct_of(const RValue* v)
{
    return v != nullptr && v->Is(RValueKind::Object) ? v->obj : nullptr;
}
void new_struct(RValue* v)
{
    free_value(v);
    RValue_NewStruct(v);
}
constexpr uint32_t k_MemberAttr = 7;
void struct_set_bool(RValue* v, const char* name, bool value)
{
    if (QJObjectBase* o = struct_of(v)) o->AddBool(name, value ? 1 : 0, k_MemberAttr);
}
void struct_set_real(RValue* v, const char* name, double value)
{
    if (QJObjectBase* o = struct_of(v)) o->AddReal(name, value, k_MemberAttr);
}
void struct_set_int(RValue* v, const char* name, int32_t value)
{
    if (QJObjectBase* o = struct_of(v)) o->AddInt(name, value, k_MemberAttr);
}
void struct_set_value(RValue* v, const char* name, const RValue* value)
{
    if (QJObjectBase* o = struct_of(v); o != nullptr && value != nullptr) o->AddRValue(name, value, k_MemberAttr);
}
void struct_set_text(RValue* v, const char* name, const char* text)
{
    if (QJObjectBase* o = struct_of(v)) o->AddString(name, text ? text : "", k_MemberAttr);
}
void struct_set_int64(RValue* v, const char* name, int64_t value)
{
    if (QJObjectBase* o = struct_of(v)) o->AddInt64(name, value, k_MemberAttr);
}
RValue* struct_member(RValue* v, const char* name)
{
    QJObjectBase* o = struct_of(v);
    if (o == nullptr || name == nullptr) return nullptr;
    // Extensions may write through the cell they get, so a known name gets its member made
    // when the struct lacks it, as before; a name no script uses stays without one.
    const int32_t id = Services().find_slot(name);
    return id < 0 ? nullptr : o->GetOrCreateMember(id);
}
int32_t struct_names(const RValue* v, const char** names, int32_t* count)
{
    const QJObjectBase* o = struct_of(v);
    const int32_t room = count != nullptr ? *count : 0;
    int32_t written = 0, members = 0;
    if (o != nullptr && o->m_members != nullptr) {
        const CHashMap* map = o->m_members;
        for (int32_t i = 0; i < map->m_capacity; ++i) {
            if (map->m_entries[i].hash == 0) continue;
            const char* name = Variable_GetName(0, map->m_entries[i].key);
            if (name == nullptr) continue;
            ++members;
            if (names != nullptr && written < room) names[written++] = name;
        }
    }
    if (count != nullptr) *count = written;
    return members;
}
RValue* arg_struct(RValue* args, int i)
{
    if (args[i].Is(RValueKind::Object)) return &args[i];
    RaiseError("%s argument %d incorrect type (%s) expecting a struct (object)", GetFunctionName(Builtin_Current()),
               i + 1, RValue_KindName(&args[i]));
    return nullptr;
}

// ---- values the table points at ----
const int32_t k_Zero = 0;
uint8_t g_extension_flag = 0;

template <typename Fn>
void* slot(Fn fn)
{
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void RunnerInterface_Build(void* slots[k_RunnerInterfaceSlots])
{
    g_extension_flag = (GameData().header.info_flags & datafile::gen::k_flag_extension) != 0 ? 1 : 0;
    void* const table[k_RunnerInterfaceSlots] = {
        slot(debug_printf), slot(main_printf), slot(show_message), slot(raise_printf),  // 0
        slot(alloc_memory), slot(realloc_memory), slot(free_memory), slot(duplicate_string),
        slot(arg_bool), slot(arg_float), slot(arg_real), slot(arg_int32),  // 8
        slot(arg_uint32), slot(arg_int64), slot(arg_pointer), slot(arg_ptr_or_number),
        slot(arg_text), slot(to_bool), slot(to_real), slot(to_pointer),  // 16
        slot(to_int64), slot(to_int32), slot(hash32), slot(SetIndexedValue),
        slot(GetIndexedValue), slot(copy_value), slot(kind_of), slot(release_value),  // 24
        slot(assign_text), slot(assign_reals), slot(script_id), nullptr,
        slot(Code_FindFunctionId), slot(Http_Get), slot(Http_Post), slot(Http_Request),  // 32
        slot(Sprite_Add), slot(SpriteAddRequest_Free), slot(Sprite_CreateForRequest), slot(now_micros),
        slot(sleep_micros), slot(lock_create), slot(lock_destroy), slot(lock_enter),  // 40
        slot(lock_leave), slot(Async_QueueEvent), slot(Async_QueueEventWithBuffer), slot(DsMap_CreateFromPairs),
        slot(DsMap_AddReal), slot(DsMap_AddString), slot(map_add_int64), slot(buffer_copy_out),  // 48
        slot(buffer_write), slot(buffer_create), const_cast<int32_t*>(&k_Zero),
        const_cast<int32_t*>(Async_NextRequestIdAddress()),
        slot(DsList_CreateIndex), slot(DsMap_AddList), slot(DsList_AddMap), slot(DsMap_ClearIndex),  // 56
        slot(DsList_ClearIndex), slot(bundle_exists), slot(bundle_resolve), slot(save_exists),
        slot(save_resolve), slot(base64_encode), slot(DsList_AddInt64), slot(allow_read_directory),  // 64
        slot(allow_read_file), slot(allow_write_directory), slot(allow_write_file), slot(kind_name),
        slot(map_add_text_by_index), slot(map_add_value), slot(map_destroy), slot(new_struct),  // 72
        slot(struct_set_bool), slot(struct_set_real), slot(struct_set_int), slot(struct_set_value),
        slot(struct_set_text), slot(read_list_has_directory), slot(write_list_allows), slot(read_list_add),  // 80
        slot(directory_exists), slot(Buffer_Get), slot(buffer_position), slot(buffer_data),
        slot(save_prefix), slot(struct_set_int), slot(struct_set_int64), slot(struct_member),  // 88
        slot(struct_names), slot(arg_struct), slot(option_value), slot(option_text),
        slot(option_real), &g_extension_flag, slot(array_length), slot(package_version),  // 96
    };
    std::memcpy(slots, table, sizeof table);
}
