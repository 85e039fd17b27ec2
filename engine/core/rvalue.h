// RValue: the 16-byte tagged value of scripts and built-ins, and RefString, the shared string.
//
// Layout (16 bytes): an 8-byte payload (double, int32 in the low 4 bytes, int64, or a pointer),
// a 32-bit flags word (a member's attribute word: bit 0 enumerable, bit 1 configurable, bit 2
// writable; bit 3 on a ptr value means the value owns what it points at), then a 32-bit kind
// word whose low 24 bits are the RValueKind (always masked before a kind is tested).
//
// Counted kinds are string, array and struct: bit (kind & 31) of 0x46. Unset (0xFFFFFF)
// therefore never counts. Strings hold a reference count; arrays hold a count and an owner
// stamp used for copy-on-write; structs are kept alive by the collector, so copying one only
// tells the write barrier. Every copy, assignment and release goes through the one path in
// rvalue.cpp; the inline forms here only short-cut the kinds that carry no reference.
#pragma once

#include <cstddef>
#include <cstdint>

struct RefString;
struct RefArray;
class QJObjectBase;
class CInstance;
class IBuffer;

enum class RValueKind : uint32_t {
    Number = 0,
    String = 1,
    Array = 2,
    Ptr = 3,
    Vec3 = 4,
    Undefined = 5,
    Object = 6,  // a struct, or a method when the object is a CScriptRef
    Int32 = 7,
    Vec4 = 8,
    Vec44 = 9,
    Int64 = 10,
    Accessor = 11,
    Null = 12,
    Bool = 13,
    Iterator = 14,
    Ref = 15,
    Unset = 0xFFFFFF,
};

constexpr uint32_t k_RValueKindMask = 0xFFFFFF;
constexpr uint32_t k_CountedKinds = 0x46;
constexpr uint32_t k_PtrOwnsObject = 0x8;

struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* str;
        RefArray* arr;
        QJObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;

    RValueKind Kind() const { return static_cast<RValueKind>(kind & k_RValueKindMask); }
    bool Is(RValueKind k) const { return Kind() == k; }
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes");

// dst = src for a value that carries no reference, word by word. The source is
// often a loop counter or a sum whose payload was just stored on its own: a 16-byte load of
// it cannot be forwarded from that narrower store and waits for it to reach the cache, a
// stall longer than the rest of a simple store's work. Each word is loaded at the width it
// is written; the empty asm statement keeps the compiler from merging them back into one
// 16-byte move.
inline void RValue_StoreWords(RValue* dst, const RValue* src) {
    uint64_t payload = static_cast<uint64_t>(src->v64);
    uint32_t flags = src->flags, kind = src->kind;
    asm("" : "+r"(payload), "+r"(flags), "+r"(kind));
    dst->v64 = static_cast<int64_t>(payload);
    dst->flags = flags;
    dst->kind = kind;
}

// Base of the objects a ptr value can own (flags bit 3): releasing such a value deletes it.
class OwnedByValue {
public:
    virtual ~OwnedByValue() = default;
};

inline bool RValue_IsCountedKind(uint32_t kind) { return ((1u << (kind & 31)) & k_CountedKinds) != 0; }
inline bool RValue_IsCounted(const RValue& v) { return RValue_IsCountedKind(v.kind); }

// The shared string record. size bit 31 set (negative) marks a literal: its text is not owned
// and is never freed. count is changed atomically: copies on the main thread increment
// without the string lock, while every release holds it.
//
// A text used as a variable name (a struct key) remembers the variable id it resolved to, so
// the next look-up of the same record neither hashes nor reads the text: m_name_id holds the
// id and m_name_stamp the generation of the variable-name tables it was found in (0: none;
// the tables' generation starts at 1 and moves when they are emptied). Only the main thread
// reads or writes the pair; a record whose text changes in place forgets it.
struct RefString {
    char* m_text;
    int32_t m_count;
    int32_t m_size;
    int32_t m_name_id;
    uint32_t m_name_stamp;

    // A new uninitialised owned text of n + 1 bytes, size n, count 1.
    void InitWithCapacity(int32_t n);
    // An owned copy of text (count 1); a null text gives {null, 1, 0}.
    void InitCopy(const char* text);
    bool IsLiteral() const { return m_size < 0; }
    int32_t Length() const { return m_size & 0x7FFFFFFF; }
};

// ---- construction (none releases what the destination held) ----
inline void value_init_unset(RValue* v) {
    v->v64 = 0;
    v->kind = static_cast<uint32_t>(RValueKind::Unset);
}
inline void value_from_real(RValue* v, double d) {
    v->real = d;
    v->kind = static_cast<uint32_t>(RValueKind::Number);
}
inline void value_from_int(RValue* v, int32_t i) { value_from_real(v, static_cast<double>(i)); }
inline void value_from_int64(RValue* v, int64_t i) {
    v->v64 = i;
    v->kind = static_cast<uint32_t>(RValueKind::Int64);
}
// The low byte of b as a double.
inline void value_from_bool(RValue* v, int b) {
    v->real = static_cast<double>(static_cast<uint8_t>(b));
    v->kind = static_cast<uint32_t>(RValueKind::Bool);
}
inline void value_from_object(RValue* v, QJObjectBase* o) {
    v->obj = o;
    v->kind = static_cast<uint32_t>(RValueKind::Object);
}
inline void value_from_undefined(RValue* v) {
    v->v64 = 0;
    v->kind = static_cast<uint32_t>(RValueKind::Undefined);
}
inline void value_from_ptr(RValue* v, void* p) {
    v->ptr = p;
    v->kind = static_cast<uint32_t>(RValueKind::Ptr);
}
// A reference value from a compiled asset constant: type code << 32 | index.
inline void value_from_asset_ref(RValue* v, int64_t code) {
    v->v64 = code;
    v->kind = static_cast<uint32_t>(RValueKind::Ref);
}
// A string value holding a new owned copy of text (count 1).
void RValue_InitString(RValue* v, const char* text);
// A string value holding a new owned text of a's first na bytes then b's first nb (count 1):
// a literal joined to a string needs no string of its own for the literal.
void RValue_InitStringJoin(RValue* v, const char* a, int32_t na, const char* b, int32_t nb);
// A string value that takes over text (count 1): a manager block (MemoryManager_Alloc) of at
// least length + 1 bytes whose byte at length is 0. Large texts made elsewhere (an HTTP body)
// become strings without another copy.
void RValue_InitStringAdopt(RValue* v, char* text, int32_t length);
// A string value holding a new literal record pointing straight at text; flags untouched.
void RValue_SetConstString(RValue* v, const char* text);

// ---- copying and releasing ----
// Takes a new reference to src's counted payload and stores it in dst's payload.
void copy_value_ref(RValue* dst, const RValue* src);
inline void RValue_CopyPayload(RValue* dst, const RValue* src) { copy_value_ref(dst, src); }
// Drops v's reference (string count, array count); a ptr that owns its object deletes it.
void release_value_ref(RValue* v);
inline void free_value(RValue* v) {
    if (RValue_IsCounted(*v)) release_value_ref(v);
}
inline void value_copy_construct(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_IsCounted(*src)) {
        copy_value_ref(dst, src);
    } else {
        dst->v64 = src->v64;
    }
}
// dst = src, safe when src lives inside what dst's release frees (a[i] = a[j] and friends).
void assign_value_counted(RValue* dst, const RValue* src);
inline void assign_value(RValue* dst, const RValue* src) {
    if (!RValue_IsCounted(*dst) && !RValue_IsCounted(*src)) {
        dst->v64 = src->v64;
        dst->flags = src->flags;
        dst->kind = src->kind;
        return;
    }
    assign_value_counted(dst, src);
}
void string_ref_release(RefString* record);

// ---- assignment (each first releases the destination's counted payload) ----
inline void value_assign_real(RValue* v, double d) {
    free_value(v);
    value_from_real(v, d);
}
inline void value_assign_int(RValue* v, int32_t i) { value_assign_real(v, static_cast<double>(i)); }
inline void value_assign_float(RValue* v, float f) { value_assign_real(v, static_cast<double>(f)); }
inline void value_assign_int64(RValue* v, int64_t i) {
    free_value(v);
    value_from_int64(v, i);
}
inline void value_assign_bool(RValue* v, bool b) {
    free_value(v);
    value_from_bool(v, b ? 1 : 0);
}
inline void value_assign_undefined(RValue* v) {
    free_value(v);
    value_from_undefined(v);
}
// The destination becomes undefined with flags 0, then a string holding an owned copy.
void RValue_AssignString(RValue* v, const char* text);
// Flags 0, kind string, holding a new record whose fields are copied from record.
void RValue_SetRefString(RValue* v, const RefString* record);
// l (a string) gets r's text (a string) appended; flags kept. When l holds the only reference
// to a text of its own, the text grows where it lies, its block at least doubling, so a run of
// appends is linear; otherwise l gets a new text of its own.
void RValue_AppendString(RValue* l, const RValue* r);

// ---- texts ----
const char* RValue_GetTextOrEmpty(const RValue* v);
const char* RValue_GetTextOrNull(const RValue* v);
char* DuplicateString(const char* text);
char* ConcatStrings(const char* a, const char* b);
size_t StrNLen(const char* text, size_t max);
void* AllocMemory(size_t size);
void* ReallocMemory(void* block, size_t size);
void FreeMemory(void* block);

// ---- argument arrays of compiled calls ----
struct ArgumentArray {
    int32_t count;
    RValue** args;
};
// max(count, n) slots: the first count copied from values, the rest undefined.
ArgumentArray make_argument_array(int32_t count, int32_t n, RValue* const* values);
void destroy_argument_array(ArgumentArray* array);

// ---- growable text buffer for messages ----
struct TextBuffer {
    char* text;
    int32_t capacity;
    int32_t length;
};
// Makes room for n more bytes (and the terminator); false when the memory is not there.
bool text_buffer_reserve(TextBuffer* buf, int32_t n);
bool text_buffer_append(TextBuffer* buf, const char* text);
void text_buffer_free(TextBuffer* buf);

// ---- the value stream format (saved globals and instances) ----
void Value_WriteToBuffer(IBuffer* buffer, const RValue* v);
// Reads one value; false for a stream that is cut short or damaged (an array count the bytes
// left cannot hold, nesting past 1024 arrays), with v holding what was read. Structs and
// methods come back undefined and pointers as the null pointer.
bool Value_ReadFromBuffer(IBuffer* buffer, RValue* v);
