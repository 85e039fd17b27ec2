// Value to text: the form of each kind, the visited set that stops recursive arrays and
// structs, and the container depth under which strings are quoted and past which nesting
// prints the cycle marker (the text of a deep chain is built by recursion, one level per
// container, so the depth bound is what keeps it on the stack).
#include "engine/core/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"

namespace {

StructToStringHook g_struct_to_string = nullptr;

// The addresses of the arrays and structs being printed, kept sorted for bisection.
std::vector<const void*>& visited() {
    static std::vector<const void*> set = [] {
        std::vector<const void*> v;
        v.reserve(10);
        return v;
    }();
    return set;
}
int32_t g_container_depth = 0;

bool is_visited(const void* p) {
    auto& set = visited();
    return std::binary_search(set.begin(), set.end(), p);
}

// Joins the visited set and raises the container depth for one array or struct; leaving is
// done by the destructor, so a script exception thrown by a toString call cannot leave the
// entry behind (which would make the next print of the same value claim a cycle).
class VisitScope {
public:
    explicit VisitScope(const void* p) : m_p(p) {
        auto& set = visited();
        set.insert(std::lower_bound(set.begin(), set.end(), p), p);
        ++g_container_depth;
    }
    ~VisitScope() {
        --g_container_depth;
        auto& set = visited();
        auto it = std::lower_bound(set.begin(), set.end(), m_p);
        if (it == set.end() || *it != m_p) {
            DebugConsole().Output("This should not happen\n");
            return;
        }
        set.erase(it);
    }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;

private:
    const void* m_p;
};

template <typename Int>
void append_int(std::string& out, Int v) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void append_value(std::string& out, const RValue* v);

void append_array(std::string& out, RefArray* array) {
    if (array == nullptr || is_visited(array) || g_container_depth >= k_ValueTextMaxDepth) {
        out += "\"Warning: recursive array found\"";
        return;
    }
    VisitScope scope(array);
    out += "[ ";
    // Elements are read as scripts read them, so accessor elements print their getter's value.
    RValue borrowed{};
    borrowed.arr = array;
    borrowed.kind = static_cast<uint32_t>(RValueKind::Array);
    for (int32_t i = 0; i < array->m_length; ++i) {
        if (i > 0) out += ',';
        RValue element{};
        value_from_undefined(&element);
        GetIndexedValue(&element, &borrowed, nullptr, i, false, false);
        append_value(out, &element);
        free_value(&element);
    }
    out += " ]";
}

// The member toString (own members, then the prototype chain) called with the struct as self
// and other when it is a method; the language layer may install a fuller lookup.
bool call_to_string(QJObjectBase* object, RValue* result) {
    RValue method{};
    if (!Services().get_property(object, "toString", &method)) return false;
    if (!method.Is(RValueKind::Object) || method.obj == nullptr || method.obj->Kind() != ObjectKind::ScriptRef) {
        return false;
    }
    return Services().call_method(&method, object, object, result, 0, nullptr);
}

void append_struct(std::string& out, QJObjectBase* object) {
    if (object == nullptr) {
        out += "null";
        return;
    }
    if (is_visited(object) || g_container_depth >= k_ValueTextMaxDepth) {
        out += "\"Warning: recursive struct found\"";
        return;
    }
    VisitScope scope(object);
    RValue result{};
    value_from_undefined(&result);
    bool called = g_struct_to_string != nullptr ? g_struct_to_string(object, &result) : call_to_string(object, &result);
    if (called && result.Is(RValueKind::String)) out += RValue_GetTextOrEmpty(&result);
    free_value(&result);
}

void append_value(std::string& out, const RValue* v) {
    switch (v->Kind()) {
        case RValueKind::Number:
            ValueText_AppendNumber(out, v->real);
            break;
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(v);
            if (g_container_depth > 0) {
                out += '"';
                if (text != nullptr) out += text;
                out += '"';
            } else if (text != nullptr) {
                out += text;
            }
            break;
        }
        case RValueKind::Array:
            append_array(out, v->arr);
            break;
        case RValueKind::Ptr:
            if (v->ptr == nullptr) {
                out += "null";
            } else {
                char digits[24];
                auto r = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(v->ptr), 16);
                out += "0x";
                out.append(digits, r.ptr);
            }
            break;
        case RValueKind::Undefined:
            out += "undefined";
            break;
        case RValueKind::Object:
            append_struct(out, v->obj);
            break;
        case RValueKind::Int32:
            append_int(out, v->v32);
            break;
        case RValueKind::Int64:
            append_int(out, v->v64);
            break;
        case RValueKind::Bool:
            out += v->real == 0.0 ? '0' : '1';
            break;
        case RValueKind::Ref:
            out += "ref ";
            out += RefType_Name(Ref_Type(v->v64));
            out += ' ';
            append_int(out, Ref_Index(v->v64));
            break;
        case RValueKind::Unset:
            RaiseError("STRING argument is unset");
            break;
        default:
            break;
    }
}

}  // namespace

void ValueText_SetStructToStringHook(StructToStringHook hook) { g_struct_to_string = hook; }
StructToStringHook ValueText_StructToStringHook() { return g_struct_to_string; }

int32_t ValueText_WholeNumber(double d, char* digits) {
    // Within the int64 range an integral value prints as that integer (so -0 prints as 0).
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    auto i = static_cast<int64_t>(d);
    if (static_cast<double>(i) != d) return 0;
    return static_cast<int32_t>(std::to_chars(digits, digits + 24, i).ptr - digits);
}

void ValueText_AppendNumber(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-inf" : "inf";
        return;
    }
    char digits[400];
    if (int32_t length = ValueText_WholeNumber(d, digits)) {
        out.append(digits, size_t(length));
        return;
    }
    auto r = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed, 2);
    out.append(digits, r.ptr);
}

void RValue_AppendText(std::string& out, const RValue* v) { append_value(out, v); }

std::string RValue_TextOf(const RValue* v) {
    std::string out;
    append_value(out, v);
    return out;
}

void RValue_ToText(char** cursor, char** start, int32_t* capacity, const RValue* v) {
    std::string text;
    append_value(text, v);
    int64_t used = *start != nullptr ? *cursor - *start : 0;
    int64_t needed = used + static_cast<int64_t>(text.size()) + 1;
    if (*start == nullptr || needed > *capacity) {
        int64_t grown = std::max<int64_t>(static_cast<int64_t>(*capacity) * 2, needed + 1);
        auto* block = static_cast<char*>(MemoryManager_Realloc(*start, static_cast<uint64_t>(grown), __FILE__, __LINE__));
        if (block == nullptr) return;
        *start = block;
        *capacity = static_cast<int32_t>(grown);
        *cursor = block + used;
    }
    std::memcpy(*cursor, text.data(), text.size());
    *cursor += text.size();
    **cursor = '\0';
}

void text_buffer_append_value(TextBuffer* buffer, const RValue* v) {
    std::string text;
    text.reserve(256);
    append_value(text, v);
    text_buffer_append(buffer, text.c_str());
}
