// Writing and reading the text form of lists, maps, grids, priority queues, queues and stacks.
#include "engine/io/ds_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"
#include "engine/core/stream.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"

namespace {

constexpr int32_t k_ListVersion = 300, k_MapVersion = 400, k_GridVersion = 600, k_PriorityVersion = 500,
                  k_QueueVersion = 200, k_StackVersion = 100;
// Arrays nested deeper than this are not written or read: a cyclic array would never end,
// and a hostile text could exhaust the stack.
constexpr int32_t k_MaxNesting = 256;

// ---- writing ----

void write_value(CStream& s, const RValue& v, int32_t depth) {
    uint32_t kind = v.kind & 0x00FFFFFFu;
    s.WriteInt32(int32_t(kind));
    switch (RValueKind(kind)) {
        case RValueKind::Number:
        case RValueKind::Bool:
            s.WriteDouble(v.real);
            break;
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(&v);
            s.WriteString(text);
            break;
        }
        case RValueKind::Array: {
            RefArray* array = v.arr;
            if (array != nullptr && depth >= k_MaxNesting) {
                DebugConsole().Output("Attempting to WriteValue for arrays nested deeper than %d\n", k_MaxNesting);
                array = nullptr;
            }
            int32_t n = array != nullptr ? array->m_length : 0;
            s.WriteInt32(n);
            for (int32_t i = 0; i < n; ++i) write_value(s, array->m_items[i], depth + 1);
            break;
        }
        case RValueKind::Ptr:
        case RValueKind::Int64:
        case RValueKind::Ref:
            s.WriteInt64(v.v64);
            break;
        case RValueKind::Int32:
            s.WriteInt32(v.v32);
            break;
        case RValueKind::Undefined:
            break;
        default:
            DebugConsole().Output("Attempting to WriteValue for unsupported type %d\n", int32_t(v.kind));
            break;
    }
}

void finish(CStream& s, RValue* out) {
    char* hex = s.ToHex();
    RValue_InitString(out, hex != nullptr ? hex : "");
    out->flags = 0;
    MemoryManager_Free(hex);
}

void write_values(CStream& s, const RValue* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) write_value(s, values[i], 0);
}

// ---- reading ----

enum class Mode { A, B, C, Legacy };

// A bounded reader over decoded bytes: any read past the end fails the whole text.
class Reader {
public:
    explicit Reader(const char* text) {
        if (text != nullptr) m_stream.FromHex(text);
        m_data = m_stream.Data();
        m_size = m_stream.Size();
    }
    bool Failed() const { return m_failed; }
    int64_t Left() const { return m_size - m_pos; }
    bool Fail() {
        m_failed = true;
        return false;
    }
    int32_t Int32() {
        int32_t v = 0;
        Take(&v, 4);
        return v;
    }
    int64_t Int64() {
        int64_t v = 0;
        Take(&v, 8);
        return v;
    }
    double Double() {
        double v = 0;
        Take(&v, 8);
        return v;
    }
    // n values of at least min_bytes each must fit in what is left.
    bool Fits(int64_t n, int64_t min_bytes) {
        if (n < 0 || n > k_DsMaxValues || n * min_bytes > Left()) return Fail();
        return true;
    }
    // An int32 length and that many bytes, into a string value.
    bool String(RValue* out) {
        int32_t n = Int32();
        if (m_failed || !Fits(n, 1)) return Fail();
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), size_t(n));
        m_pos += n;
        RValue_InitString(out, text.c_str());
        out->flags = 0;
        return true;
    }

private:
    void Take(void* out, int64_t n) {
        if (m_failed || Left() < n) {
            m_failed = true;
            return;
        }
        std::memcpy(out, m_data + m_pos, size_t(n));
        m_pos += n;
    }

    CStream m_stream;
    const uint8_t* m_data = nullptr;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    bool m_failed = false;
};

// Values read apart: released and freed unless taken.
class ValueBlock {
public:
    explicit ValueBlock(int64_t n) : m_values(Ds_AllocValues(n)), m_n(n) {}
    ~ValueBlock() {
        Ds_ReleaseValues(m_values, m_n);
        MemoryManager_Free(m_values);
    }
    ValueBlock(const ValueBlock&) = delete;
    ValueBlock& operator=(const ValueBlock&) = delete;
    RValue* Get() const { return m_values; }
    RValue* Take() {
        RValue* v = m_values;
        m_values = nullptr;
        m_n = 0;
        return v;
    }

private:
    RValue* m_values;
    int64_t m_n;
};

bool read_value(Reader& r, Mode mode, RValue* out, int32_t depth);

void set_undefined(RValue* out) {
    value_from_undefined(out);
    out->flags = 0;
}

void unsupported(RValue* out, int32_t kind) {
    DebugConsole().Output("Attempting to ReadValue for unsupported type %d\n", kind);
    set_undefined(out);
}

// out becomes a new array of n elements, each filled by fill(element).
template <class F>
bool read_array(Reader& r, RValue* out, int32_t n, int32_t depth, F fill) {
    if (depth >= k_MaxNesting || !r.Fits(n, 4)) return r.Fail();
    out->arr = RefArray_Create();
    out->kind = uint32_t(RValueKind::Array);
    out->flags = 0;
    if (n > 0) RefArray_EnsureLength(out->arr, n);
    for (int32_t i = 0; i < n; ++i)
        if (!fill(&out->arr->m_items[i])) return false;
    return true;
}

// m values read in mode into a new flat array.
bool read_flat(Reader& r, Mode mode, RValue* out, int32_t m, int32_t depth) {
    return read_array(r, out, m, depth, [&](RValue* item) { return read_value(r, mode, item, depth + 1); });
}

// n rows, each an int32 m and m values, into an array of arrays.
bool read_rows(Reader& r, Mode mode, RValue* out, int32_t n, int32_t depth) {
    return read_array(r, out, n, depth, [&](RValue* row) {
        int32_t m = r.Int32();
        return !r.Failed() && read_flat(r, mode, row, m, depth + 1);
    });
}

bool read_value(Reader& r, Mode mode, RValue* out, int32_t depth) {
    set_undefined(out);
    int32_t kind = r.Int32();
    if (r.Failed()) return false;
    if (mode == Mode::Legacy) {
        r.Double();
        return r.String(out);
    }
    switch (kind) {
        case int32_t(RValueKind::Number):
        case int32_t(RValueKind::Bool): {
            if (mode == Mode::A && kind == int32_t(RValueKind::Bool)) break;
            double d = r.Double();
            out->real = d;
            out->kind = uint32_t(kind);
            return !r.Failed();
        }
        case int32_t(RValueKind::String):
            return r.String(out);
        case int32_t(RValueKind::Array): {
            int32_t n = r.Int32();
            if (r.Failed()) return false;
            if (mode == Mode::A) return read_rows(r, mode, out, n, depth);
            if (mode == Mode::B && n != 1) return read_rows(r, mode, out, n, depth);
            if (mode == Mode::B) {
                int32_t m = r.Int32();
                return !r.Failed() && read_flat(r, mode, out, m, depth);
            }
            return read_flat(r, mode, out, n, depth);
        }
        default:
            break;
    }
    if (mode == Mode::A) {
        // Older texts carry only the kind: the value keeps it with a zero payload, where that
        // is a value at all; a kind that needs a payload to be safe becomes undefined.
        constexpr uint32_t k_zero_safe = (1u << 3) | (1u << 5) | (1u << 7) | (1u << 10) | (1u << 12) | (1u << 13) |
                                         (1u << 15);
        if (kind >= 0 && kind <= 15 && ((1u << kind) & k_zero_safe) != 0) {
            out->v64 = 0;
            out->kind = uint32_t(kind);
        } else {
            unsupported(out, kind);
        }
        return true;
    }
    switch (kind) {
        case int32_t(RValueKind::Ptr):
        case int32_t(RValueKind::Int64):
        case int32_t(RValueKind::Ref):
            out->v64 = r.Int64();
            out->kind = uint32_t(kind);
            return !r.Failed();
        case int32_t(RValueKind::Int32):
            out->v64 = 0;
            out->v32 = r.Int32();
            out->kind = uint32_t(kind);
            return !r.Failed();
        case int32_t(RValueKind::Undefined):
            return true;
        default:
            unsupported(out, kind);
            return true;
    }
}

// The value mode of a version of the kind, or false for another version.
bool mode_for(Reader& r, int32_t base, bool legacy, Mode* mode) {
    int32_t version = r.Int32();
    if (r.Failed() || version < base + 1 || version > base + 3) return false;
    *mode = legacy ? Mode::Legacy : version == base + 1 ? Mode::A : version == base + 2 ? Mode::B : Mode::C;
    return true;
}

bool read_values(Reader& r, Mode mode, RValue* values, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (!read_value(r, mode, &values[i], 0)) return false;
    return true;
}

// ---- the legacy colon text of maps ----

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The field from p up to ':', ',' or the end; p ends on the delimiter.
std::string field(const char*& p) {
    const char* start = p;
    while (*p != '\0' && *p != ':' && *p != ',') ++p;
    return std::string(start, size_t(p - start));
}

void field_value(const std::string& f, bool is_string, RValue* out) {
    if (is_string) {
        std::string bytes;
        for (size_t i = 0; i + 1 < f.size(); i += 2) {
            int hi = hex_digit(f[i]), lo = hex_digit(f[i + 1]);
            if (hi < 0 || lo < 0) break;
            bytes.push_back(char(hi << 4 | lo));
        }
        RValue_InitString(out, bytes.c_str());
        out->flags = 0;
        return;
    }
    // The double's bytes, most significant first; more than 16 digits keep the last 16.
    uint64_t bits = 0;
    for (char c : f) {
        int d = hex_digit(c);
        if (d < 0) break;
        bits = bits << 4 | uint64_t(d);
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    value_from_real(out, d);
    out->flags = 0;
}

void read_colon_text(CDS_Map& map, const char* text) {
    const char* p = text;
    while (*p != '\0') {
        int flag = static_cast<unsigned char>(*p++);
        RValue key, value;
        if (*p == ':') ++p;
        field_value(field(p), (flag & 1) != 0, &key);
        if (*p == ':') ++p;
        field_value(field(p), (flag & 2) != 0, &value);
        map.AddUnchecked(&key, &value);
        free_value(&key);
        free_value(&value);
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
}

}  // namespace

// ---- writers ----

void DsText_WriteList(const CDS_List& list, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_ListVersion + 3);
    s.WriteInt32(list.m_count);
    write_values(s, list.m_elements, list.m_count);
    finish(s, out);
}

void DsText_WriteMap(const CDS_Map& map, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_MapVersion + 3);
    s.WriteInt32(map.m_count);
    for (DsMapNode* n = map.FindFirst(); n != nullptr; n = map.Next(n)) {
        write_value(s, n->key, 0);
        write_value(s, n->value, 0);
    }
    finish(s, out);
}

void DsText_WriteGrid(const CDS_Grid& grid, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_GridVersion + 3);
    s.WriteInt32(grid.m_width);
    s.WriteInt32(grid.m_height);
    if (grid.m_cells != nullptr)
        for (int32_t x = 0; x < grid.m_width; ++x)
            for (int32_t y = 0; y < grid.m_height; ++y) write_value(s, *grid.Cell(x, y), 0);
    finish(s, out);
}

void DsText_WritePriority(const CDS_Priority& priority, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_PriorityVersion + 3);
    s.WriteInt32(priority.m_count);
    write_values(s, priority.m_priorities, priority.m_count);
    write_values(s, priority.m_values, priority.m_count);
    finish(s, out);
}

void DsText_WriteQueue(const CDS_Queue& queue, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_QueueVersion + 3);
    s.WriteInt32(queue.m_tail);
    s.WriteInt32(queue.m_head);
    s.WriteInt32(queue.m_capacity);
    write_values(s, queue.m_values, queue.m_capacity);
    finish(s, out);
}

void DsText_WriteStack(const CDS_Stack& stack, RValue* out) {
    CStream s(64);
    s.WriteInt32(k_StackVersion + 3);
    s.WriteInt32(stack.m_count);
    write_values(s, stack.m_values, stack.m_count);
    finish(s, out);
}

// ---- readers ----

bool DsText_ReadList(CDS_List& list, const char* text, bool legacy) {
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_ListVersion, legacy, &mode)) return false;
    int32_t count = r.Int32();
    if (r.Failed() || !r.Fits(count, 4)) return false;
    ValueBlock values(count);
    if (!read_values(r, mode, values.Get(), count)) return false;
    list.Clear();
    list.Adopt(values.Take(), count);
    return true;
}

bool DsText_ReadMap(CDS_Map& map, const char* text) {
    map.Clear();
    if (text == nullptr || std::strlen(text) < 2) return false;
    if (text[1] == ':') {
        read_colon_text(map, text);
        return true;
    }
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_MapVersion, false, &mode)) return false;
    int32_t count = r.Int32();
    if (r.Failed() || !r.Fits(count, 8)) return false;
    ValueBlock entries(int64_t(count) * 2);
    if (!read_values(r, mode, entries.Get(), int64_t(count) * 2)) return false;
    for (int32_t i = 0; i < count; ++i) map.Add(&entries.Get()[2 * i], &entries.Get()[2 * i + 1]);
    return true;
}

bool DsText_ReadGrid(CDS_Grid& grid, const char* text, bool legacy) {
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_GridVersion, legacy, &mode)) return false;
    int32_t width = r.Int32();
    int32_t height = r.Int32();
    if (r.Failed() || width < 0 || height < 0) return false;
    int64_t cells = width > 0 && height > 0 ? int64_t(width) * height : 0;
    if (!r.Fits(cells, 4)) return false;
    ValueBlock values(cells);
    if (!read_values(r, mode, values.Get(), cells)) return false;
    grid.SetSize(width, height);
    // Column by column in the text, row after row in the grid.
    RValue* read = values.Get();
    for (int32_t x = 0; x < width && cells > 0; ++x)
        for (int32_t y = 0; y < height; ++y) {
            RValue* v = &read[int64_t(x) * height + y];
            *grid.Cell(x, y) = *v;
            std::memset(v, 0, sizeof(RValue));
            if (Ds_ValueNeedsProxy(*grid.Cell(x, y))) DsProxy_Create(grid.m_proxy, DsKind::Grid, &grid);
        }
    return true;
}

bool DsText_ReadPriority(CDS_Priority& priority, const char* text, bool legacy) {
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_PriorityVersion, legacy, &mode)) return false;
    int32_t count = r.Int32();
    if (r.Failed() || !r.Fits(count, 8)) return false;
    ValueBlock priorities(count), values(count);
    if (!read_values(r, mode, priorities.Get(), count) || !read_values(r, mode, values.Get(), count)) return false;
    priority.Clear();
    priority.Adopt(priorities.Take(), values.Take(), count);
    return true;
}

bool DsText_ReadQueue(CDS_Queue& queue, const char* text, bool legacy) {
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_QueueVersion, legacy, &mode)) return false;
    int32_t tail = r.Int32();
    int32_t head = r.Int32();
    int32_t capacity = r.Int32();
    if (r.Failed() || !r.Fits(capacity, 4)) return false;
    if (head < 0 || head > tail || tail > capacity) return false;
    ValueBlock values(capacity);
    if (!read_values(r, mode, values.Get(), capacity)) return false;
    queue.Clear();
    queue.Adopt(values.Take(), capacity, tail, head);
    return true;
}

bool DsText_ReadStack(CDS_Stack& stack, const char* text, bool legacy) {
    Reader r(text);
    Mode mode;
    if (!mode_for(r, k_StackVersion, legacy, &mode)) return false;
    int32_t count = r.Int32();
    if (r.Failed() || !r.Fits(count, 4)) return false;
    ValueBlock values(count);
    if (!read_values(r, mode, values.Get(), count)) return false;
    stack.Clear();
    stack.Adopt(values.Take(), count);
    return true;
}
