// The buffer built-ins that meet the drawing area: surface pixels in and out, and buffers made
// from or filled with the bytes of script vertex buffers.
#include <algorithm>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/surface.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/vertex_format.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// The surface a surface argument names; "surface does not exist %d" and -1 when none does.
int32_t surface_arg(RValue* args, int i)
{
    const int32_t surface = Ref_Index(RValue_ToRefIndex(args, i, k_RefSurface, false));
    if (Surface_Exists(surface)) return surface;
    RaiseError("surface does not exist %d", surface);
    return -1;
}

VertexBuffer* vertex_buffer_arg(RValue* args, int i)
{
    return VertexBuffer_Get(Ref_Index(RValue_ToRefIndex(args, i, k_RefVertexBuffer, false)));
}

// The checks buffer_create_from_vertex_buffer and its _ext form share, in their order: true
// when the vertex buffer can give its bytes.
bool vertex_source_usable(const VertexBuffer* vb, int32_t alignment, const char* prefix)
{
    if (vb == nullptr) {
        RaiseError("%s: Specified vertex buffer doesn't exist.", prefix);
        return false;
    }
    if (vb->frozen) {
        RaiseError("%s: Can't create buffer from frozen vertex buffer.", prefix);
        return false;
    }
    if (vb->vertex_count == 0 || vb->finished_format < 0) {
        RaiseError("%s: Can't create buffer from empty vertex buffer.", prefix);
        return false;
    }
    if (alignment < 1 || alignment > 1024) {
        RaiseError("%s: Illegal alignment size", prefix);
        return false;
    }
    return true;
}

// A new buffer of count vertices copied from vertex first on; its handle, or -1.
void create_from_vertices(RValue& result, const VertexBuffer* vb, int64_t stride, int64_t first, int64_t count,
                          int32_t type, int32_t alignment)
{
    const int64_t bytes = count * stride;
    if (bytes > k_BufferMaxSize || (first + count) * stride > int64_t(vb->capacity)) return;
    const int32_t index = Buffer_Create(int32_t(bytes), type, alignment);
    if (index < 0) return;
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        RaiseError("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return;
    }
    if (bytes > 0)
        IBuffer_CopyBytes(b, vb->data + first * stride, int32_t(bytes), 0, int32_t(bytes), 0, false, false, false);
    BufferResult(result, index);
}

}  // namespace

// ---- surfaces ----

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    const int32_t surface = surface_arg(args, 1);
    if (surface < 0) return;
    b->Seek(int32_t(BufferSeekBase::Start), QJGI32(args, 2));
    b->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = BufferArg(args, 0);
    if (b == nullptr) return;
    const int32_t surface = surface_arg(args, 1);
    if (surface < 0) return;
    b->SetSurface(surface, QJGI32(args, 2));
}

// ---- vertex buffers ----

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const VertexBuffer* vb = vertex_buffer_arg(args, 0);
    const int32_t type = QJGI32(args, 1);
    const int32_t alignment = QJGI32(args, 2);
    if (!vertex_source_usable(vb, alignment, "buffer_create_from_vertex_buffer")) return;
    const VertexFormat* format = VertexFormat_Find(vb->finished_format);
    if (format == nullptr) return;
    create_from_vertices(result, vb, format->stride, 0, vb->vertex_count, type, alignment);
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const VertexBuffer* vb = vertex_buffer_arg(args, 0);
    const int32_t type = QJGI32(args, 1);
    const int32_t alignment = QJGI32(args, 2);
    const int64_t first = QJGI32(args, 3);
    int64_t count = QJGI32(args, 4);
    if (!vertex_source_usable(vb, alignment, "buffer_create_from_vertex_buffer_ext")) return;
    if (count <= 0) {
        RaiseError("buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.");
        return;
    }
    if (first < 0 || first >= vb->vertex_count) {
        RaiseError("buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
        return;
    }
    count = std::min<int64_t>(count, vb->vertex_count - first);
    const VertexFormat* format = VertexFormat_Find(vb->finished_format);
    if (format == nullptr) {
        RaiseError("buffer_create_from_vertex_buffer_ext: vertex format is invalid.");
        return;
    }
    create_from_vertices(result, vb, format->stride, first, count, type, alignment);
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const VertexBuffer* vb = vertex_buffer_arg(args, 0);
    const int64_t first = QJGI32(args, 1);
    int64_t count = QJGI32(args, 2);
    const char* fault = nullptr;
    const VertexFormat* format = nullptr;
    if (vb == nullptr) fault = "Illegal Vertex Buffer Index";
    else if (vb->frozen) fault = "Can't copy from frozen vertex buffer.";
    else if (vb->vertex_count == 0 || vb->finished_format < 0) fault = "Can't copy from empty vertex buffer.";
    else if (count <= 0) fault = "Specified number of verts invalid.";
    else if (first < 0 || first >= vb->vertex_count) fault = "Specified start vertex out of range.";
    else if ((format = VertexFormat_Find(vb->finished_format)) == nullptr) fault = "vertex format is invalid.";
    IBuffer* destination = fault == nullptr ? Buffer_Get(BufferArgIndex(args, 3)) : nullptr;
    if (fault == nullptr && destination == nullptr) fault = "Illegal Destination Buffer Index";
    if (fault != nullptr) {
        RaiseError("buffer_copy_from_vertex_buffer: %s", fault);
        return;
    }
    count = std::min<int64_t>(count, vb->vertex_count - first);
    const int64_t stride = format->stride;
    const int64_t length = int64_t(vb->vertex_count) * stride;
    if (length > k_BufferMaxSize || length > int64_t(vb->capacity)) return;
    IBuffer_CopyBytes(destination, vb->data, int32_t(length), int32_t(first * stride), int32_t(count * stride),
                      QJGI32(args, 4), Buffer_MayGrow(*destination), destination->IsWrap(),
                      false);
}
