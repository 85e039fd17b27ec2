// Updating script vertex buffers in place from byte buffers and from other vertex buffers, and
// filling new ones from byte buffers: the checks, the element alignment rule and the copy.
#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/vertex_format.h"

namespace {

// A byte offset inside a vertex that starts a 4-byte component of one of the elements.
bool OnElementComponent(const VertexFormat* f, int64_t offset)
{
    if (offset % 4 != 0) return false;
    for (const VertexElement& e : f->elements)
        if (offset >= e.offset && offset < e.offset + VertexType_Size(e.type)) return true;
    return false;
}

void GrowTo(VertexBuffer* vb, uint32_t end)
{
    if (vb->capacity >= end) return;
    vb->data = static_cast<uint8_t*>(MemoryManager_Realloc(vb->data, end, __FILE__, __LINE__));
    std::memset(vb->data + vb->capacity, 0, end - vb->capacity);
    vb->capacity = end;
}

// After an update the buffer is closed with its format.
void CloseAfterUpdate(VertexBuffer* vb, const VertexFormat* f, uint32_t end)
{
    vb->written_mask = 0;
    vb->building_format = -1;
    vb->write_offset = std::max(vb->write_offset, end);
    vb->elements_in_vertex = 0;
    vb->vertex_count = std::max(vb->vertex_count, end / uint32_t(std::max(1, f->stride)));
    vb->elements_per_vertex = uint32_t(f->count);
    vb->format = nullptr;
}

}  // namespace

void VertexBuffer_UpdateFromBuffer(int32_t index, int32_t destination, int32_t byte_buffer, int32_t source_offset,
                                   bool has_source_offset, int32_t size)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) {
        RaiseError("vertex_update_buffer_from_buffer: Vertex Buffer index is out of range");
        return;
    }
    if (destination < 0) {
        RaiseError("vertex_update_buffer_from_buffer: destination offset must be a positive number");
        return;
    }
    ScriptByteBuffer source;
    if (!ScriptByteBuffer_Get(byte_buffer, &source)) {
        RaiseError("vertex_update_buffer_from_buffer: specified buffer doesn't exists");
        return;
    }
    if (!has_source_offset) source_offset = 0;
    if (source_offset < 0) {
        RaiseError("vertex_update_buffer_from_buffer: source offset must be a positive number");
        return;
    }
    if (vb->frozen) {
        RaiseError("vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(vb->finished_format);
    if (!f) {
        RaiseError("vertex_update_buffer_from_buffer: unknown vertex buffer format");
        return;
    }
    // The used size is trusted only as far as the buffer's own bytes go.
    const int64_t used = std::min(source.used, source.size);
    const int64_t wanted = size >= 0 ? size : used;
    const int64_t n = std::min(wanted, used - source_offset);
    if (n <= 0) return;
    const int64_t stride = std::max(1, f->stride);
    if (!OnElementComponent(f, destination % stride)) {
        RaiseError("vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
        return;
    }
    if (!OnElementComponent(f, (destination + n) % stride)) {
        RaiseError("vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
        return;
    }
    const int64_t end = destination + n;
    if (end > INT32_MAX) return;
    GrowTo(vb, uint32_t(end));
    std::memcpy(vb->data + destination, source.data + source_offset, size_t(n));
    CloseAfterUpdate(vb, f, uint32_t(end));
}

void VertexBuffer_UpdateFromVertex(int32_t index, int32_t destination_vertex, int32_t source_index,
                                   int32_t source_vertex, bool has_source_vertex, int32_t count)
{
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) {
        RaiseError("vertex_update_buffer_from_vertex: destination vertex buffer index is out of range");
        return;
    }
    if (destination_vertex < 0) {
        RaiseError("vertex_update_buffer_from_buffer: destination vertex must be a positive number");
        return;
    }
    VertexBuffer* src = VertexBuffer_Get(source_index);
    if (!src) {
        RaiseError("vertex_update_buffer_from_vertex: source vertex buffer index is out of range");
        return;
    }
    if (src == vb) {
        RaiseError("vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
        return;
    }
    if (vb->frozen) {
        RaiseError("vertex_update_buffer_from_vertex: destination vertex buffer cannot be frozen");
        return;
    }
    if (src->frozen) {
        RaiseError("vertex_update_buffer_from_vertex: source vertex buffer cannot be frozen");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(src->finished_format);
    if (!f) {
        RaiseError("vertex_update_buffer_from_vertex: unknown source vertex buffer format");
        return;
    }
    if (VertexFormat_Find(vb->finished_format)) {
        if (vb->finished_format != src->finished_format) {
            RaiseError(
                "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex "
                "format");
            return;
        }
    } else {
        vb->finished_format = src->finished_format;
    }
    if (!has_source_vertex) source_vertex = 0;
    if (source_vertex < 0) {
        RaiseError("vertex_update_buffer_from_buffer: source vertex must be a positive number");
        return;
    }
    const int64_t stride = std::max(1, f->stride);
    const int64_t wanted = count >= 0 ? count : int64_t(src->vertex_count);
    const int64_t n = std::min(wanted * stride, (int64_t(src->vertex_count) - source_vertex) * stride);
    if (n <= 0) return;
    const int64_t end = destination_vertex * stride + n;
    if (end > INT32_MAX) return;
    GrowTo(vb, uint32_t(end));
    std::memcpy(vb->data + destination_vertex * stride, src->data + source_vertex * stride, size_t(n));
    CloseAfterUpdate(vb, f, uint32_t(end));
}
