// Construction, copying, assignment and release of values and shared strings, argument arrays,
// the growable text buffer and the value stream format.
#include "engine/core/rvalue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/main_thread.h"
#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"

namespace {

// A record whose every field is set here: the pool's clear (a call through the pool to learn
// its element size, then memset) costs more than the record's own few stores.
RefString* new_string_record() {
    auto* record = static_cast<RefString*>(MemoryManager_Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record != nullptr) *record = RefString{nullptr, 0, 0, 0, 0};
    return record;
}

void delete_string_record(RefString* record) { MemoryManager_Free(record); }

void string_add_ref(RefString* record) {
    std::atomic_ref<int32_t>(record->m_count).fetch_add(1, std::memory_order_relaxed);
}

// Stamps an array with the current owner the first time a value copies or releases it.
void stamp_if_unset(RefArray* array) {
    if (array->m_owner == 0) array->m_owner = g_ArrayCurrentOwner;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Strings

void RefString::InitWithCapacity(int32_t n) {
    m_text = static_cast<char*>(MemoryManager_Alloc(static_cast<uint64_t>(n) + 1, __FILE__, __LINE__, false));
    if (m_text != nullptr) m_text[n] = '\0';
    m_count = 1;
    m_size = n;
    m_name_stamp = 0;
}

void RefString::InitCopy(const char* text) {
    m_count = 1;
    m_name_stamp = 0;
    if (text == nullptr) {
        m_text = nullptr;
        m_size = 0;
        return;
    }
    size_t n = std::strlen(text);
    m_text = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, false));
    if (m_text != nullptr) std::memcpy(m_text, text, n + 1);
    m_size = static_cast<int32_t>(n);
}

void string_ref_release(RefString* record) {
    if (record == nullptr) return;
    // The count changes atomically, so the release that takes it to 0 is the only one that
    // frees: the main thread needs no lock for that. Other threads keep to the string lock.
    bool locked = !Thread_IsMain();
    if (locked) LockRefStrings();
    if (std::atomic_ref<int32_t>(record->m_count).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (record->m_size >= 0) MemoryManager_Free(record->m_text);
        record->m_text = nullptr;
        record->m_size = 0;
        delete_string_record(record);
    }
    if (locked) UnlockRefStrings();
}

void RValue_InitString(RValue* v, const char* text) {
    RefString* record = new_string_record();
    record->InitCopy(text);
    v->str = record;
    v->kind = static_cast<uint32_t>(RValueKind::String);
}

void RValue_InitStringJoin(RValue* v, const char* a, int32_t na, const char* b, int32_t nb) {
    RefString* record = new_string_record();
    record->InitWithCapacity(na + nb);
    if (record->m_text != nullptr) {
        std::memcpy(record->m_text, a, static_cast<size_t>(na));
        std::memcpy(record->m_text + na, b, static_cast<size_t>(nb));
    }
    v->str = record;
    v->kind = static_cast<uint32_t>(RValueKind::String);
}

void RValue_InitStringAdopt(RValue* v, char* text, int32_t length) {
    RefString* record = new_string_record();
    record->m_text = text;
    record->m_count = 1;
    record->m_size = text != nullptr ? length : 0;
    record->m_name_stamp = 0;
    v->str = record;
    v->kind = static_cast<uint32_t>(RValueKind::String);
}

void RValue_SetConstString(RValue* v, const char* text) {
    RefString* record = new_string_record();
    record->m_text = const_cast<char*>(text);
    record->m_count = 1;
    record->m_size = text != nullptr ? static_cast<int32_t>(std::strlen(text) | 0x80000000u) : 0;
    v->str = record;
    v->kind = static_cast<uint32_t>(RValueKind::String);
}

void RValue_AssignString(RValue* v, const char* text) {
    free_value(v);
    v->flags = 0;
    RValue_InitString(v, text);
}

void RValue_AppendString(RValue* l, const RValue* r) {
    RefString* left = l->str;
    const RefString* right = r->str;
    const char* add = right != nullptr && right->m_text != nullptr ? right->m_text : "";
    int32_t add_length = right != nullptr && right->m_text != nullptr ? right->Length() : 0;
    int32_t length = left != nullptr && left->m_text != nullptr ? left->Length() : 0;
    bool alone = left != nullptr && left->m_text != nullptr && !left->IsLiteral() &&
                 std::atomic_ref<int32_t>(left->m_count).load(std::memory_order_acquire) == 1;
    uint64_t need = static_cast<uint64_t>(length) + static_cast<uint64_t>(add_length) + 1;
    if (need > 0x7FFFFFFF) {
        RaiseError("Memory allocation failed: Attempting to allocate %llu bytes\n", static_cast<unsigned long long>(need));
        return;
    }
    if (alone) {
        uint64_t room = MemoryManager_BlockSize(left->m_text);
        if (room != 0) {
            if (need > room) {
                // s += s: the added text is this very text, and moves with it.
                bool self = right == left;
                uint64_t grown = std::min<uint64_t>(std::max<uint64_t>(need, room * 2), 0x7FFFFFFF);
                auto* text = static_cast<char*>(MemoryManager_Grow(left->m_text, grown, __FILE__, __LINE__));
                if (text == nullptr) return;
                left->m_text = text;
                if (self) add = text;
            }
            std::memcpy(left->m_text + length, add, static_cast<size_t>(add_length));
            left->m_text[length + add_length] = '\0';
            left->m_size = length + add_length;
            left->m_name_stamp = 0;  // another text: the id it named no longer holds
            return;
        }
    }
    // Shared, literal or foreign text: a new text holds both.
    RefString* record = new_string_record();
    record->InitWithCapacity(length + add_length);
    if (record->m_text != nullptr) {
        if (length > 0) std::memcpy(record->m_text, left->m_text, static_cast<size_t>(length));
        std::memcpy(record->m_text + length, add, static_cast<size_t>(add_length));
    }
    uint32_t flags = l->flags;
    free_value(l);
    l->str = record;
    l->flags = flags;
    l->kind = static_cast<uint32_t>(RValueKind::String);
}

void RValue_SetRefString(RValue* v, const RefString* source) {
    free_value(v);
    RefString* record = new_string_record();
    record->m_text = source->m_text;
    record->m_count = source->m_count;
    record->m_size = source->m_size;
    v->str = record;
    v->flags = 0;
    v->kind = static_cast<uint32_t>(RValueKind::String);
}

// ---------------------------------------------------------------------------------------------
// References

void copy_value_ref(RValue* dst, const RValue* src) {
    switch (src->Kind()) {
        case RValueKind::String:
            if (src->str != nullptr) string_add_ref(src->str);
            dst->str = src->str;
            break;
        case RValueKind::Array: {
            RefArray* array = src->arr;
            dst->arr = array;
            if (array == nullptr) break;
            if (g_ArrayCopyOnWrite) {
                ++array->m_count;
                stamp_if_unset(array);
            }
            GC_WriteBarrierFromOwner(array->m_proxy);
            break;
        }
        case RValueKind::Object:
            dst->obj = src->obj;
            if (src->obj != nullptr) GC_WriteBarrierFromOwner(src->obj);
            break;
        default:
            dst->v64 = src->v64;
            break;
    }
}

void release_value_ref(RValue* v) {
    switch (v->Kind()) {
        case RValueKind::String:
            if (v->str != nullptr) string_ref_release(v->str);
            v->str = nullptr;
            break;
        case RValueKind::Array:
            if (v->arr != nullptr && g_ArrayCopyOnWrite) {
                --v->arr->m_count;
                stamp_if_unset(v->arr);
            }
            // The record itself is freed only by the collector through its proxy.
            break;
        case RValueKind::Ptr:
            if ((v->flags & k_PtrOwnsObject) != 0 && v->ptr != nullptr) {
                delete static_cast<OwnedByValue*>(v->ptr);
            }
            break;
        default:
            break;
    }
}

void assign_value_counted(RValue* dst, const RValue* src) {
    if (dst == src) return;
    // src may live inside what releasing dst frees: work from a snapshot.
    RValue snapshot;
    std::memcpy(&snapshot, src, sizeof snapshot);
    free_value(dst);
    dst->kind = snapshot.kind;
    dst->flags = snapshot.flags;
    if (RValue_IsCountedKind(snapshot.kind)) {
        copy_value_ref(dst, &snapshot);
    } else {
        dst->v64 = snapshot.v64;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

const char* RValue_GetTextOrEmpty(const RValue* v) {
    const char* text = RValue_GetTextOrNull(v);
    return text != nullptr ? text : "";
}

const char* RValue_GetTextOrNull(const RValue* v) {
    if (v->Kind() != RValueKind::String || v->str == nullptr) return nullptr;
    return v->str->m_text;
}

char* DuplicateString(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, false));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

char* ConcatStrings(const char* a, const char* b) {
    if (a == nullptr && b == nullptr) return nullptr;
    size_t na = a != nullptr ? std::strlen(a) : 0;
    size_t nb = b != nullptr ? std::strlen(b) : 0;
    auto* out = static_cast<char*>(MemoryManager_Alloc(na + nb + 1, __FILE__, __LINE__, false));
    if (out == nullptr) return nullptr;
    if (na != 0) std::memcpy(out, a, na);
    if (nb != 0) std::memcpy(out + na, b, nb);
    out[na + nb] = '\0';
    return out;
}

size_t StrNLen(const char* text, size_t max) {
    if (text == nullptr) return 0;
    const void* end = std::memchr(text, 0, max);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : max;
}

void* AllocMemory(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void* ReallocMemory(void* block, size_t size) { return MemoryManager_Realloc(block, size, __FILE__, __LINE__); }
void FreeMemory(void* block) { MemoryManager_Free(block); }

// ---------------------------------------------------------------------------------------------
// Argument arrays: one block of max(count, n) value pointers followed by the values.

ArgumentArray make_argument_array(int32_t count, int32_t n, RValue* const* values) {
    int32_t slots = count > n ? count : n;
    ArgumentArray array{slots, nullptr};
    if (slots <= 0) return array;
    auto* block = static_cast<uint8_t*>(
        MemoryManager_Alloc(static_cast<uint64_t>(slots) * (sizeof(RValue*) + sizeof(RValue)), __FILE__, __LINE__,
                            true));
    if (block == nullptr) {
        array.count = 0;
        return array;
    }
    array.args = reinterpret_cast<RValue**>(block);
    RValue* cells = reinterpret_cast<RValue*>(block + static_cast<size_t>(slots) * sizeof(RValue*));
    for (int32_t i = 0; i < slots; ++i) {
        array.args[i] = &cells[i];
        if (i < count) {
            value_copy_construct(&cells[i], values[i]);
        } else {
            value_from_undefined(&cells[i]);
            cells[i].flags = 0;
        }
    }
    return array;
}

void destroy_argument_array(ArgumentArray* array) {
    if (array->args == nullptr) return;
    for (int32_t i = 0; i < array->count; ++i) {
        free_value(array->args[i]);
        value_from_undefined(array->args[i]);
        array->args[i]->flags = 0;
    }
    MemoryManager_Free(array->args);
    array->args = nullptr;
    array->count = 0;
}

// ---------------------------------------------------------------------------------------------
// Growable text buffer

bool text_buffer_reserve(TextBuffer* buf, int32_t n) {
    if (n < 0) return false;
    if (buf->capacity - buf->length - 1 >= n) return true;
    int64_t capacity = buf->capacity != 0 ? buf->capacity * 3LL / 2 : n * 3LL / 2;
    if (capacity - buf->length - 1 < n) capacity = (static_cast<int64_t>(buf->length) + n) * 3 / 2 + 1;
    if (capacity > INT32_MAX) return false;
    auto* text = static_cast<char*>(MemoryManager_Alloc(static_cast<uint64_t>(capacity), __FILE__, __LINE__, true));
    if (text == nullptr) return false;
    if (buf->text != nullptr) {
        std::memcpy(text, buf->text, static_cast<size_t>(buf->length));
        MemoryManager_Free(buf->text);
    }
    buf->text = text;
    buf->capacity = static_cast<int32_t>(capacity);
    return true;
}

bool text_buffer_append(TextBuffer* buf, const char* text) {
    if (text == nullptr) return true;
    size_t n = std::strlen(text);
    if (n > INT32_MAX || !text_buffer_reserve(buf, static_cast<int32_t>(n))) return false;
    std::memcpy(buf->text + buf->length, text, n);
    buf->length += static_cast<int32_t>(n);
    buf->text[buf->length] = '\0';
    return true;
}

void text_buffer_free(TextBuffer* buf) {
    MemoryManager_Free(buf->text);
    buf->text = nullptr;
    buf->capacity = 0;
    buf->length = 0;
}

// ---------------------------------------------------------------------------------------------
// Value stream: the kind word, then the payload by kind; arrays recurse.

namespace {
// Arrays nested deeper than this in a stream are refused rather than followed down the stack.
constexpr int32_t k_ValueStreamMaxDepth = 1024;

// path holds the arrays being written around this value: an array that holds itself (or one
// nested past what a reader follows) is written as undefined instead of without end.
void write_value(IBuffer* buffer, const RValue* v, std::vector<const RefArray*>& path) {
    RValue word;
    word.flags = 0;
    const bool array = v->Kind() == RValueKind::Array && v->arr != nullptr;
    if (array && (path.size() >= size_t(k_ValueStreamMaxDepth) ||
                  std::find(path.begin(), path.end(), v->arr) != path.end())) {
        value_from_real(&word, static_cast<double>(static_cast<uint32_t>(RValueKind::Undefined)));
        buffer->Write(BufferDataType::U32, &word);
        return;
    }
    value_from_real(&word, static_cast<double>(v->kind));
    buffer->Write(BufferDataType::U32, &word);
    RValue item;
    item.flags = 0;
    switch (v->Kind()) {
        case RValueKind::Number:
        case RValueKind::Bool:
            value_from_real(&item, v->real);
            buffer->Write(BufferDataType::F64, &item);
            break;
        case RValueKind::String:
            if (v->str != nullptr) buffer->WriteString(v->str->m_text);
            break;
        case RValueKind::Array:
            if (v->arr == nullptr) break;
            value_from_real(&item, v->arr->m_length);
            buffer->Write(BufferDataType::S32, &item);
            path.push_back(v->arr);
            for (int32_t i = 0; i < v->arr->m_length; ++i) write_value(buffer, &v->arr->m_items[i], path);
            path.pop_back();
            break;
        case RValueKind::Ptr:
        case RValueKind::Int64:
        case RValueKind::Ref:
            value_from_int64(&item, v->v64);
            buffer->Write(BufferDataType::U64, &item);
            break;
        case RValueKind::Int32:
            value_from_real(&item, v->v32);
            buffer->Write(BufferDataType::S32, &item);
            break;
        default:
            break;
    }
}
}  // namespace

void Value_WriteToBuffer(IBuffer* buffer, const RValue* v) {
    std::vector<const RefArray*> path;
    write_value(buffer, v, path);
}

namespace {
int64_t read_int64(IBuffer* buffer) {
    RValue value;
    value_init_unset(&value);
    value.flags = 0;
    buffer->Read(BufferDataType::U64, &value);
    int64_t i = value.Kind() == RValueKind::Int64   ? value.v64
                : value.Kind() == RValueKind::Int32 ? value.v32
                : value.Kind() == RValueKind::Number ? static_cast<int64_t>(value.real)
                                                     : 0;
    free_value(&value);
    return i;
}
}  // namespace

namespace {
// The bytes a read can still find: the rest of the block (a wrap buffer starts over, so all of it).
int64_t bytes_left(const IBuffer* buffer) {
    if (buffer->IsWrap()) return buffer->m_size;
    return int64_t(buffer->m_size) - int64_t(buffer->m_position);
}

bool read_value(IBuffer* buffer, RValue* v, int32_t depth) {
    bool failed = false;
    uint32_t kind = static_cast<uint32_t>(static_cast<int32_t>(buffer->ReadNumber(BufferDataType::S32, &failed)));
    v->kind = kind;
    v->flags = 0;
    v->v64 = 0;
    if (failed) {
        value_from_undefined(v);
        return false;
    }
    switch (static_cast<RValueKind>(kind & k_RValueKindMask)) {
        case RValueKind::Number:
        case RValueKind::Bool:
            v->real = buffer->ReadNumber(BufferDataType::F64, &failed);
            break;
        case RValueKind::String: {
            char* text = buffer->ReadString();
            if (text == nullptr) {
                value_from_undefined(v);
                return false;
            }
            RValue_InitString(v, text);
            v->kind = kind;
            MemoryManager_Free(text);
            break;
        }
        case RValueKind::Array: {
            const double n = buffer->ReadNumber(BufferDataType::S32, &failed);
            // Every item takes at least its four-byte kind word: a count the bytes left cannot
            // hold is a damaged stream, not an allocation to attempt.
            if (failed || n < 0 || n * 4.0 > double(bytes_left(buffer)) || depth >= k_ValueStreamMaxDepth) {
                value_from_undefined(v);
                return false;
            }
            const int32_t count = static_cast<int32_t>(n);
            RefArray* array = RefArray_Create();
            v->arr = array;
            if (array != nullptr && count > 0 && RefArray_EnsureLength(array, count)) {
                for (int32_t i = 0; i < count; ++i)
                    if (!read_value(buffer, &array->m_items[i], depth + 1)) return false;
            }
            break;
        }
        case RValueKind::Ptr:
            // A pointer cannot be trusted from a stream: it comes back as the null pointer.
            read_int64(buffer);
            v->ptr = nullptr;
            break;
        case RValueKind::Int64:
        case RValueKind::Ref:
            v->v64 = read_int64(buffer);
            break;
        case RValueKind::Int32:
            v->v32 = static_cast<int32_t>(buffer->ReadNumber(BufferDataType::S32, &failed));
            break;
        case RValueKind::Undefined:
        case RValueKind::Null:
        case RValueKind::Unset:
            break;
        default:
            // Structs, methods and the other object kinds are written as their kind alone: they
            // cannot come back, and a kind without its object would be a dangling value.
            value_from_undefined(v);
            break;
    }
    return !failed;
}
}  // namespace

bool Value_ReadFromBuffer(IBuffer* buffer, RValue* v) { return read_value(buffer, v, 0); }
