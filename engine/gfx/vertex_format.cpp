// Vertex formats: builder, table with a last-found cache, input elements and byte-order swaps.
#include "engine/gfx/vertex_format.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/errors.h"
#include "engine/gfx/batcher.h"

namespace {

constexpr int k_buckets = 128;

struct Table {
    std::vector<std::unique_ptr<VertexFormat>> buckets[k_buckets];
    int count = 0;
    VertexFormat* last_found = nullptr;
};
Table g_table;
std::unique_ptr<VertexFormat> g_building;
uint32_t g_next_bit = 0;
int32_t g_next_id = 0;

// The fixed adders share their checks; the messages carry the built-in's own name.
bool Add(const char* name, int32_t type, int32_t usage) {
    if (!g_building) {
        RaiseError("%s(): haven't started a new format.", name);
        return false;
    }
    if (g_next_bit == 0) {
        RaiseError("%s(): Too many elements", name);
        return false;
    }
    g_building->AddElement(type, usage, g_next_bit);
    g_next_bit <<= 1;
    return true;
}

}  // namespace

int32_t VertexType_Size(int32_t type) {
    switch (type) {
        case 1: return 4;
        case 2: return 8;
        case 3: return 12;
        case 4: return 16;
        case 5: case 6: return 4;
        default: return 0;
    }
}

int32_t VertexType_ComponentCount(int32_t type) {
    switch (type) {
        case 1: case 5: case 6: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        default: return 0;
    }
}

int32_t VertexType_ComponentSize(int32_t type) { return VertexType_ComponentCount(type) ? 4 : 0; }

const char* VertexUsage_SemanticName(int32_t usage) {
    static const char* const names[] = {"INVALID", "POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT",
                                        "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL", "TESSFACTOR",
                                        "POSITIONT", "FOG", "DEPTH", "SAMPLE"};
    return usage >= 1 && usage <= 14 ? names[usage] : names[0];
}

void VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
    int32_t offset = 0;
    for (const VertexElement& e : elements) offset += VertexType_Size(e.type);
    ++count;
    elements.push_back({offset, type, usage, int32_t(bit)});
    bits |= bit;
    stride = offset + VertexType_Size(type);
    usage_mask |= 1u << usage;
}

bool VertexFormat::Equals(const VertexFormat& o) const {
    if (count != o.count) return false;
    for (int32_t i = 0; i < count; ++i) {
        const VertexElement& a = elements[size_t(i)];
        const VertexElement& b = o.elements[size_t(i)];
        if (a.offset != b.offset || a.type != b.type || a.usage != b.usage || a.bit != b.bit) return false;
    }
    return true;
}

void VertexFormat_BuildInputElements(VertexFormat* f) {
    f->input_elements.clear();
    for (size_t i = 0; i < f->elements.size(); ++i) {
        const VertexElement& e = f->elements[i];
        int32_t index = 0;
        for (size_t j = 0; j < i; ++j)
            if (f->elements[j].usage == e.usage) ++index;
        int32_t dxgi = 2;  // R32G32B32A32_FLOAT
        switch (e.type) {
            case 1: dxgi = 41; break;
            case 2: dxgi = 16; break;
            case 3: dxgi = 6; break;
            case 5: dxgi = 28; break;
            case 6: dxgi = 30; break;
            default: break;
        }
        f->input_elements.push_back({e.usage, index, dxgi, e.offset});
    }
}

VertexFormat* VertexFormat_Find(int32_t id) {
    if (g_table.last_found && g_table.last_found->id == id) return g_table.last_found;
    VertexFormat* found = nullptr;
    for (auto& f : g_table.buckets[uint32_t(id) & (k_buckets - 1)]) {
        if (f->id == id) {
            found = f.get();
            break;
        }
    }
    g_table.last_found = found;
    return found;
}

void VertexFormat_FreeAll() {
    Batch_Flush();
    for (auto& bucket : g_table.buckets) bucket.clear();
    g_table.count = 0;
    g_table.last_found = nullptr;
}

bool VertexFormat_Building() { return g_building != nullptr; }

bool VertexFormat_Begin(int argc) {
    if (argc != 0) {
        RaiseError("vertex_format_begin(): Illegal argument count");
        return false;
    }
    if (g_building) {
        RaiseError("vertex_format_begin(): Can't start a new format, still creating another one.");
        return false;
    }
    g_building = std::make_unique<VertexFormat>();
    g_next_bit = 1;
    return true;
}

bool VertexFormat_AddPosition() { return Add("vertex_format_add_position", 2, k_usage_position); }
bool VertexFormat_AddPosition3d() { return Add("vertex_format_add_position_3d", 3, k_usage_position); }
bool VertexFormat_AddColour() { return Add("vertex_format_add_colour", 5, k_usage_colour); }
bool VertexFormat_AddNormal() { return Add("vertex_format_add_normal", 3, k_usage_normal); }
bool VertexFormat_AddTexcoord() { return Add("vertex_format_add_textcoord", 2, k_usage_texcoord); }

bool VertexFormat_AddCustom(int32_t type, int32_t usage) {
    if (type < 1 || type > 6) {
        RaiseError("vertex_format_add_custom(): illegal types");
        return false;
    }
    if (usage < 1 || usage > 14) {
        RaiseError("vertex_format_add_custom(): illegal usage");
        return false;
    }
    if (usage == 5 || usage == 6) usage = k_usage_texcoord;
    // Without a format under construction, or past 32 elements, there is nowhere to add the
    // element: it is reported as the other adders report it.
    return Add("vertex_format_add_custom", type, usage);
}

int32_t VertexFormat_End() {
    if (!g_building) {
        RaiseError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return -1;
    }
    std::unique_ptr<VertexFormat> f = std::move(g_building);
    f->id = k_vertex_format_custom | g_next_id++;
    VertexFormat_BuildInputElements(f.get());
    const int32_t id = f->id;
    g_table.buckets[uint32_t(id) & (k_buckets - 1)].push_back(std::move(f));
    ++g_table.count;
    g_next_bit = 0;
    return id;
}

void VertexFormat_Delete(uint32_t id) {
    Batch_Flush();
    auto& bucket = g_table.buckets[id & (k_buckets - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (uint32_t((*it)->id) == id) {
            if (g_table.last_found == it->get()) g_table.last_found = nullptr;
            bucket.erase(it);
            --g_table.count;
            return;
        }
    }
}

bool VertexFormat_GetInfo(int32_t id, VertexFormatInfo* out) {
    const VertexFormat* f = VertexFormat_Find(id);
    if (!f) return false;
    out->stride = f->stride;
    out->num_elements = f->count;
    out->elements.clear();
    for (const VertexElement& e : f->elements) out->elements.push_back({e.usage, e.type, VertexType_Size(e.type), e.offset});
    return true;
}

void VertexData_SwapByteOrder(const VertexFormat* f, uint8_t* data, int32_t count, int32_t offset, int32_t size,
                              bool wraps) {
    if (!f || !data || count <= 0 || f->stride <= 0) return;
    if (wraps && size <= 0) return;
    if (!wraps) {
        if (size < 0 || offset < 0 || offset > size) return;
        count = std::min(count, (size - offset) / f->stride);
    }
    for (int32_t v = 0; v < count; ++v) {
        for (const VertexElement& e : f->elements) {
            const int32_t components = VertexType_ComponentCount(e.type);
            for (int32_t c = 0; c < components; ++c) {
                int64_t at = int64_t(offset) + int64_t(v) * f->stride + e.offset + c * 4;
                uint8_t* p[4];
                for (int k = 0; k < 4; ++k) p[k] = data + (wraps ? (at + k) % size : at + k);
                std::swap(*p[0], *p[3]);
                std::swap(*p[1], *p[2]);
            }
        }
    }
}
