// Drawing script vertex buffers: frozen buffers straight from their device buffer, others copied
// into the batch in one piece or, past the batch's limits, in chunks of whole primitives.
#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/vertex_format.h"

namespace {

// The texture of a submission; false after the missing-texture message.
bool SubmitTexture(int64_t value, GRTexture** out)
{
    *out = nullptr;
    if (value == -1) return true;
    const TextureRef ref = Texture_Resolve(value);
    if (ref.kind == TextureValueKind::Entry) {
        if (TexturePage* p = TexturePage_Get(ref.page)) *out = p->texture;
        return true;
    }
    if (ref.kind == TextureValueKind::Page && TexturePage_EnsureLoaded(ref.page, false, false, false, true)) {
        if (TexturePage* p = TexturePage_Get(ref.page)) *out = p->texture;
        return true;
    }
    RaiseError("vertex_submit: trying to use a texture that does not exist");
    return false;
}

// The unit a list primitive splits by; 0 for primitives that cannot be split.
int32_t SplitUnit(int32_t primitive)
{
    switch (primitive) {
        case k_prim_point_list: return 1;
        case k_prim_line_list: return 2;
        case k_prim_triangle_list: return 3;
        default: return 0;
    }
}

void CopyIntoBatch(int32_t primitive, GRTexture* texture, int32_t format, const uint8_t* data, int32_t count,
                   int32_t stride)
{
    uint8_t* out = Batch_AllocVerts(primitive, texture, format, count);
    if (out) std::memcpy(out, data, size_t(count) * size_t(stride));
}

}  // namespace

void VertexBuffer_Submit(int32_t index, int32_t primitive, int64_t texture_value, int32_t first, int32_t count)
{
    if (index < 0 || index >= VertexBuffer_Count()) {
        RaiseError("Vertex Submit being passed an invalid buffer index");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) return;
    first = std::max(first, 0);
    const int64_t total = int64_t(vb->vertex_count);
    if (count < 0) count = int32_t(std::min<int64_t>(total, INT32_MAX));
    int64_t draw = int64_t(first) + count > total ? total - first : count;
    if (draw <= 0) return;

    GRTexture* texture = nullptr;
    if (!SubmitTexture(texture_value, &texture)) return;
    if (Shader_Changed()) Shader_ApplyPending();

    const VertexFormat* f = VertexFormat_Find(vb->finished_format);
    if (vb->frozen) {
        if (!Batch_CanDrawFrozen(primitive)) return;
        if (!f) {
            RaiseError("vertex_submit: vertex format invalid");
            return;
        }
        // This back end keeps frozen device buffers for the program's life; a buffer whose
        // device copy is gone has no data left to remake it from, so it draws nothing.
        if (!vb->device || !vb->device->buffer) return;
        Batch_Flush();
        Graphics_SetTexture(Shader_BaseTextureStage(), texture);
        Batch_DrawBuiltin(primitive, int32_t(draw), uint32_t(first) * uint32_t(f->stride), f->id, vb->device->buffer);
        return;
    }
    if (!f) {
        RaiseError("vertex_submit: vertex format invalid");
        return;
    }
    const uint32_t position_colour = (1u << k_usage_position) | (1u << k_usage_colour);
    if (!Shader_Current() && (f->usage_mask & position_colour) != position_colour) {
        RaiseError(
            "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
            "and colour)");
        return;
    }
    const int32_t stride = f->stride;
    const uint8_t* data = vb->data + size_t(first) * size_t(stride);
    if (draw * stride < Batch_GetMaxBytes() && draw < Batch_GetMaxVerts()) {
        CopyIntoBatch(primitive, texture, f->id, data, int32_t(draw), stride);
        return;
    }
    const int32_t unit = SplitUnit(primitive);
    if (unit == 0) {
        DebugConsole().Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int32_t chunk = std::min(Batch_GetMaxVerts(), Batch_GetMaxBytes() / std::max(1, stride));
    chunk -= chunk % unit;
    if (chunk <= 0) return;
    for (int64_t done = 0; done < draw;) {
        const int32_t n = int32_t(std::min<int64_t>(chunk, draw - done));
        CopyIntoBatch(primitive, texture, f->id, data + size_t(done) * size_t(stride), n, stride);
        done += n;
    }
}
