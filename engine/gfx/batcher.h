// The vertex batcher: vertices of every draw gathered into one CPU batch, submitted through a
// ring of device vertex buffers with the built-in or the current script shader; Graphics_Clear.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gfx/render_state.h"
#include "engine/script/knl/knl_constants.h"

#include "platform/gpu/gpu.h"

struct GRTexture;

// Primitive types.
constexpr int32_t k_prim_point_list = knl::pr_pointlist, k_prim_line_list = knl::pr_linelist,
                  k_prim_line_strip = knl::pr_linestrip, k_prim_triangle_list = knl::pr_trianglelist,
                  k_prim_triangle_strip = knl::pr_trianglestrip, k_prim_triangle_fan = knl::pr_trianglefan;
// Built-in vertex formats (ids equal strides).
constexpr int32_t k_format_colour = 16;          // position xyz, colour
constexpr int32_t k_format_textured = 24;        // texcoord uv, colour, position xyz
constexpr int32_t k_format_normal_textured = 36; // position xyz, normal xyz, colour, texcoord uv

struct DeviceVertexBuffer {
    int32_t format = 0, stride = 0;
    uint32_t flags = 0;  // 2 = rewritten often
    platform::gpu::BufferHandle buffer;
    uint32_t offset = 0, size = 0;
    uint64_t frame = 0;
    DeviceVertexBuffer* next = nullptr;

    static DeviceVertexBuffer* Create(int32_t format, int32_t count, uint32_t flags);
    void Update(const void* data, uint32_t bytes);
    void Release();
};

struct BatchStats {
    int draws = 0, vertices = 0;  // this frame
    int64_t alloc_calls = 0;
    int largest_batch = 0, largest_frame_vertices = 0, deepest_search = 0;
    int last_frame_draws = 0, last_frame_vertices = 0;
    // Draws made on the device: batches and buffers drawn whole (this frame, the last frame).
    int draw_calls = 0, last_frame_draw_calls = 0;
    int ring_buffers = 0;
    int clears = 0;
    int64_t mapped_draws = 0;  // draws of vertices written into the device buffer itself
};

uint8_t* Batch_AllocVerts(int32_t type, GRTexture* texture, int32_t format, int32_t count);
constexpr int32_t Batch_GetMaxQuads() { return 16384; }

// The open batch as far as one more quad reads it. The batcher owns these fields and alone
// writes them, Batch_AllocQuads below aside: every sprite and glyph drawn calls that, and it
// is inline, so that a quad of the open quad batch costs its caller no call.
struct BatchOpen {
    int32_t type = -1;
    GRTexture* texture = nullptr;
    int32_t format = 0, stride = 1;
    int32_t count = 0;
    // Where the open batch's vertices go: the CPU buffer, or the device buffer mapped for it.
    uint8_t* write = nullptr;
    int32_t capacity = 0;
    bool closed = true;
    bool dropped = false;  // see Batch_SetDrawsDropped
    // Allocations made inline since Batch_Stats() last counted them into alloc_calls.
    int64_t inline_allocs = 0;
    // Set at the first quad, which takes the general path: from then on the inline path reads
    // the render state manager's pending word itself (the manager lives as long as the program).
    const gfx::RenderStateManager* quad_states = nullptr;
};
// The batch type of quads (drawn as indexed triangle lists); not a primitive type callers use.
constexpr int32_t k_prim_quads = 7;
extern BatchOpen& g_BatchOpen;

// The general path of Batch_AllocQuads: a new batch, a flush, a full buffer.
uint8_t* Batch_AllocQuadsGeneral(GRTexture* texture, int32_t format, int32_t quads);
// Room for quads of four vertices each, in the order top-left, top-right, bottom-right,
// bottom-left of the quad (the triangles (0, 1, 2) and (2, 3, 0)). Quads share a batch with the
// quads before them as triangle lists do, and are drawn through a shared index buffer, so a
// quad sends four vertices instead of six. At most Batch_GetMaxQuads() at once. The usual case,
// more quads of the open quad batch with nothing pending to hand on, is the test here (the
// general path's conditions, in the order they most often fail).
inline uint8_t* Batch_AllocQuads(GRTexture* texture, int32_t format, int32_t quads)
{
    BatchOpen& b = g_BatchOpen;
    const int32_t n = 4 * quads;
    const gfx::RenderStateManager* states = b.quad_states;
    if (states != nullptr && b.texture == texture && b.type == k_prim_quads && b.format == format &&
        b.count + n <= b.capacity && b.count + n <= 4 * Batch_GetMaxQuads() && !b.closed && n > 0 &&
        states->PendingWord() == 0) [[likely]] {
        ++b.inline_allocs;
        uint8_t* out = b.write + size_t(b.count) * size_t(b.stride);
        b.count += n;
        return out;
    }
    return Batch_AllocQuadsGeneral(texture, format, quads);
}
// How many more quads of the texture and format the open batch takes through the inline path
// of Batch_AllocQuads as things stand: 0 when the next one would take the general path.
inline int32_t Batch_InlineQuadRoom(GRTexture* texture, int32_t format)
{
    const BatchOpen& b = g_BatchOpen;
    const gfx::RenderStateManager* states = b.quad_states;
    if (states == nullptr || b.texture != texture || b.type != k_prim_quads || b.format != format || b.closed ||
        states->PendingWord() != 0)
        return 0;
    const int32_t limit = b.capacity < 4 * Batch_GetMaxQuads() ? b.capacity : 4 * Batch_GetMaxQuads();
    return limit > b.count ? (limit - b.count) / 4 : 0;
}
// One quad of that room: what Batch_AllocQuads(texture, format, 1) returns while the room it
// gave is not used up and nothing else has touched the batch or the render states since.
inline uint8_t* Batch_TakeInlineQuad()
{
    BatchOpen& b = g_BatchOpen;
    ++b.inline_allocs;
    uint8_t* out = b.write + size_t(b.count) * size_t(b.stride);
    b.count += 4;
    return out;
}
void Batch_ReturnVerts(int32_t count);
void Batch_Flush();
constexpr int32_t Batch_GetMaxVerts() { return 16384; }
constexpr int32_t Batch_GetMaxBytes() { return 0x90000; }
constexpr bool Batch_CanDrawFrozen(int32_t type) { return type != k_prim_triangle_fan; }
constexpr bool Batch_KeepsFrozenBuffers() { return true; }
void Batch_DrawBuiltin(int32_t type, int32_t count, uint32_t offset, int32_t format, platform::gpu::BufferHandle buffer);
// Draws quads of four vertices from the byte offset of a buffer through the quad index buffer.
void Batch_DrawQuads(int32_t quads, uint32_t offset, int32_t format, platform::gpu::BufferHandle buffer);
void Batch_EndFrame();
// Whether batches drawn from their vertices as written (all but fans) have them written into
// the device's vertex buffer itself, where the device allows (on by default); off, they are
// gathered in memory of the batcher's own and copied to the device at the flush.
void Batch_SetMappedWrites(bool on);
// While on, every draw the batcher submits is known to be dropped by the device (a test
// harness that rasterises only some frames says so for the frames it drops): batches are
// gathered as usual, in the batcher's own memory, and a flush sets the texture stage as before
// but binds, uploads and draws nothing, leaving the cached states pending for the next draw
// that is made; a draw from a buffer of its own (Batch_DrawBuiltin, Batch_DrawQuads) is left
// the same way. An image texture set on a stage meanwhile is made on the device only when a
// draw that is made needs it. Off by default; an open batch keeps its vertices across a change.
void Batch_SetDrawsDropped(bool on);
inline bool Batch_DrawsDropped() { return g_BatchOpen.dropped; }
void Batch_ReleaseAll();
void Batch_CreateBuiltinShaders();
void Batch_Shutdown();
// The batch drops a texture that is being freed.
void Batch_ForgetTexture(GRTexture* texture);
const BatchStats& Batch_Stats();
uint64_t Batch_FrameNumber();
// The stride of a format id: custom formats by their table entry, built-ins by their id; an
// unknown custom id prints "Invalid vertex format" and gives 1.
int32_t Batch_FormatStride(int32_t format);

// Clears the current targets; flags bit 0 colour, bit 1 depth and stencil.
void Graphics_Clear(uint32_t colour, float depth, uint32_t flags);
// Fills the current target with an opaque colour (alpha in the top byte, 255) by a colour
// clear, where a quad of that colour drawn with the built-in shader over the whole viewport,
// with the current states, would leave exactly the same pixels: one target, the viewport and
// scissor over all of it, no script shader, and states under which the colour overwrites
// what is there. A clear costs a software rasterizer next to nothing where the quad is a
// pass over every pixel. False, with nothing done, otherwise: the caller draws the quad.
bool Graphics_FillByClear(uint32_t colour);

// Installs the graphics core's hooks for the batcher, textures and shaders (flush, end of
// frame, stage binding, device release and re-creation, 2-D view).
void Gfx_InstallBackEndHooks();
