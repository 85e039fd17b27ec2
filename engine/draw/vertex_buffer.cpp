// Script vertex buffers: the table, opening and closing, the vertex builder's checked element
// writes, the fast appends, freezing and filling from byte buffers.
#include "engine/draw/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/vertex_format.h"

namespace {

std::vector<VertexBuffer*> g_buffers;
ScriptByteBufferLookup g_byte_lookup = nullptr;

void SetData(VertexBuffer* vb, uint32_t capacity)
{
    vb->data = static_cast<uint8_t*>(MemoryManager_Realloc(vb->data, capacity, __FILE__, __LINE__));
    if (capacity > vb->capacity && vb->data) std::memset(vb->data + vb->capacity, 0, capacity - vb->capacity);
    vb->capacity = capacity;
}

void FreeRecord(VertexBuffer* vb)
{
    if (vb->data) MemoryManager_Free(vb->data);
    if (vb->device) {
        vb->device->Release();
        delete vb->device;
    }
    delete vb;
}

// Room for one more vertex at the write offset: capacity + capacity / 2 + stride when short.
void EnsureVertexRoom(VertexBuffer* vb, uint32_t stride)
{
    if (vb->capacity >= vb->write_offset + stride) return;
    SetData(vb, vb->capacity + vb->capacity / 2 + stride);
}

}  // namespace

void ScriptByteBuffer_SetLookup(ScriptByteBufferLookup lookup) { g_byte_lookup = lookup; }
ScriptByteBufferLookup ScriptByteBuffer_Lookup() { return g_byte_lookup; }

bool ScriptByteBuffer_Get(int32_t index, ScriptByteBuffer* out)
{
    return g_byte_lookup && index >= 0 && g_byte_lookup(index, out) && out->data != nullptr;
}

int32_t VertexBuffer_Create(uint32_t capacity)
{
    size_t slot = 0;
    while (slot < g_buffers.size() && g_buffers[slot]) ++slot;
    if (slot == g_buffers.size()) g_buffers.resize(g_buffers.empty() ? 32 : g_buffers.size() * 2, nullptr);
    auto* vb = new VertexBuffer();
    SetData(vb, capacity);
    g_buffers[slot] = vb;
    return int32_t(slot);
}

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    if (index < 0 || index >= int32_t(g_buffers.size())) return nullptr;
    return g_buffers[size_t(index)];
}

int32_t VertexBuffer_Count() { return int32_t(g_buffers.size()); }

bool VertexBuffer_Delete(int32_t index)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) return false;
    FreeRecord(vb);
    g_buffers[size_t(index)] = nullptr;
    return true;
}

void VertexBuffer_Resize(VertexBuffer* vb, uint32_t capacity)
{
    if (vb && !vb->frozen && capacity != vb->capacity) SetData(vb, capacity);
}

void VertexBuffer_FreeAll()
{
    for (VertexBuffer*& vb : g_buffers) {
        if (vb) FreeRecord(vb);
        vb = nullptr;
    }
    g_buffers.clear();
}

void VertexBuffer_ReleaseAllGPU()
{
    for (VertexBuffer* vb : g_buffers) {
        if (!vb || !vb->device) continue;
        vb->device->Release();
        delete vb->device;
        vb->device = nullptr;
    }
}

bool VertexBuffer_Begin(int32_t index, int32_t format_id)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb || vb->frozen) {
        RaiseError("Illegal vertex buffer specified");
        return false;
    }
    VertexFormat* f = VertexFormat_Find(format_id);
    if (!f) {
        RaiseError("Illegal vertex format specified");
        return false;
    }
    vb->write_offset = 0;
    vb->reserved0 = 0;
    vb->written_mask = 0;
    vb->elements_in_vertex = 0;
    vb->vertex_count = 0;
    vb->building_format = f->id;
    vb->elements_per_vertex = uint32_t(f->count);
    vb->format = f;
    return true;
}

bool VertexBuffer_End(int32_t index)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb || vb->frozen) {
        RaiseError("Illegal vertex buffer specified.");
        return false;
    }
    if (vb->written_mask != 0 || vb->elements_in_vertex != 0) {
        RaiseError("Must finish writing vertex before end.");
        return false;
    }
    vb->finished_format = vb->building_format;
    vb->building_format = -1;
    vb->format = nullptr;
    return true;
}

bool VertexBuffer_WriteElement(int32_t index, int32_t usage, int32_t type, const void* value, const char* name,
                               bool by_type_only)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb || vb->frozen) {
        RaiseError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return false;
    }
    if (vb->building_format == -1) {
        RaiseError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return false;
    }
    const VertexFormat* f = VertexFormat_Find(vb->building_format);
    if (!f) {
        RaiseError("VERTEX BUILDER: vertex format invalid\n\n");
        return false;
    }
    const VertexElement* found = nullptr;
    bool skipped = false;
    for (const VertexElement& e : f->elements) {
        if (e.type != type || (!by_type_only && e.usage != usage)) continue;
        if (vb->written_mask & uint32_t(e.bit)) {
            skipped = true;
            continue;
        }
        found = &e;
        break;
    }
    if (!found) {
        RaiseError(skipped ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                           : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return false;
    }
    if (vb->written_mask == 0) EnsureVertexRoom(vb, uint32_t(f->stride));
    vb->written_mask |= uint32_t(found->bit);
    if (!by_type_only) {
        for (uint32_t bit = 1; bit < uint32_t(found->bit); bit <<= 1) {
            if (vb->written_mask & bit) continue;
            DebugConsole().Output(
                "warning - %s - vertex buffer is being filled out of order, should be filled in same order as "
                "format declaration\n",
                name);
        }
    }
    std::memcpy(vb->data + vb->write_offset + uint32_t(found->offset), value, size_t(VertexType_Size(type)));
    if (vb->written_mask == f->bits) {
        vb->written_mask = 0;
        ++vb->vertex_count;
        vb->write_offset += uint32_t(f->stride);
    }
    return true;
}

void VertexBuffer_Append(int32_t index, const void* value, uint32_t size)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    // Without an open format the stride is unknown and nothing can be placed safely.
    if (!vb || vb->frozen || !vb->format) return;
    EnsureVertexRoom(vb, std::max<uint32_t>(uint32_t(vb->format->stride), size));
    std::memcpy(vb->data + vb->write_offset, value, size);
    vb->write_offset += size;
    if (++vb->elements_in_vertex >= vb->elements_per_vertex) {
        vb->elements_in_vertex = 0;
        ++vb->vertex_count;
    }
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb)
{
    if (!vb || vb->frozen || !VertexFormat_Find(vb->finished_format)) return -1;
    DeviceVertexBuffer* device = DeviceVertexBuffer::Create(vb->finished_format, int32_t(vb->vertex_count), 0);
    if (!device->buffer) {
        device->Release();
        delete device;
        return -1;
    }
    device->Update(vb->data, vb->write_offset);
    if (vb->device) {
        vb->device->Release();
        delete vb->device;
    }
    vb->device = device;
    MemoryManager_Free(vb->data);
    vb->data = nullptr;
    vb->capacity = 0;
    vb->frozen = true;
    return 0;
}

void VertexBuffer_FillFromBuffer(VertexBuffer* vb, const ScriptByteBuffer& source, const VertexFormat* f,
                                 int32_t source_offset, int32_t count)
{
    const uint32_t stride = uint32_t(std::max(1, f->stride));
    uint32_t size = 0;
    if (source_offset == 0 && count < 0) {
        size = uint32_t(std::max(0, source.used));
        SetData(vb, size);
        if (size) std::memcpy(vb->data, source.data, size);
        vb->vertex_count = size / stride;
    } else {
        const uint32_t n = uint32_t(std::max(0, count));
        size = stride * n;
        SetData(vb, size);
        // A strided copy through the byte buffer: a wrap buffer wraps around its end, any other
        // stops at its end (the rest stays zero) so a count from a script never reads past it.
        const int64_t span = std::max(0, source.size);
        for (uint32_t i = 0; i < size && span > 0; ++i) {
            int64_t at = int64_t(source_offset) + i;
            if (source.type == 2) at %= span;
            else if (at >= span) break;
            vb->data[i] = source.data[at];
        }
        vb->vertex_count = n;
    }
    vb->written_mask = 0;
    vb->building_format = -1;
    vb->finished_format = f->id;
    vb->write_offset = size;
    vb->elements_in_vertex = 0;
    vb->elements_per_vertex = uint32_t(f->count);
    vb->format = nullptr;
}

uint32_t Vertex_ColourValue(uint32_t colour, float alpha)
{
    const float f = alpha * 255.0f;
    const int32_t a = f >= 256.0f ? 255 : f > 0.0f ? std::min(int32_t(f), 255) : 0;
    return (colour & 0xFFFFFFu) | uint32_t(a) << 24;
}

void Vertex_Begin(int32_t index, int32_t format_id) { VertexBuffer_Begin(index, format_id); }
void Vertex_End(int32_t index) { VertexBuffer_End(index); }

void Vertex_Position(int32_t index, float x, float y)
{
    const float v[2] = {x, y};
    VertexBuffer_Append(index, v, 8);
}

void Vertex_Colour(int32_t index, uint32_t colour, float alpha)
{
    const uint32_t c = Vertex_ColourValue(colour, alpha);
    VertexBuffer_Append(index, &c, 4);
}

void Vertex_Texcoord(int32_t index, float u, float v)
{
    const float uv[2] = {u, v};
    VertexBuffer_Append(index, uv, 8);
}
