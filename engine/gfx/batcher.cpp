// The vertex batcher: one CPU batch, fan expansion, the ring of device vertex buffers, the
// built-in shader choice by format and the submission of each batch in one draw.
#include "engine/gfx/batcher.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/gfx/builtin_shaders.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/vertex_format.h"

using namespace platform::gpu;

namespace {

// The open batch's fields that a quad reads are BatchOpen's (batcher.h); the rest are here.
struct Batch : BatchOpen {
    uint8_t* buffer = nullptr;  // the CPU buffer
    size_t size = 0;
    // The ring buffer the open batch writes into straight, from its offset on; null while it
    // writes to the CPU buffer. mapped_want is the longest run of vertices (in bytes) that
    // overflowed a mapped range, which later ranges are at least as long as, as the CPU
    // buffer grows to what overflowed it.
    DeviceVertexBuffer* mapped = nullptr;
    uint32_t mapped_want = 0;
    bool map_writes = true;
    bool map_refused = false;  // the device has no mapped writes (until it is made again)
    DeviceVertexBuffer* head = nullptr;
    DeviceVertexBuffer* current = nullptr;
    int ring_count = 0;
    uint64_t frame = 0;
    BatchStats stats;
    std::vector<uint8_t> fan;  // expanded fans
};
Batch g_batch;

// The shared index buffers of quad batches, 16-bit: (0, 1, 2, 2, 3, 0) for every quad, and
// the same two triangles each turned the other way round, (1, 0, 2, 3, 2, 0). With the upper
// left as the window's origin a quad's triangles reach the rasterizer clockwise, and the
// software rasterizer turns every clockwise triangle round before it sets it up (the same
// vertices in that order, so the same pixels); the turned list saves it that step when
// nothing tells the windings apart.
BufferHandle g_quad_indices;
BufferHandle g_quad_indices_turned;

// Built-in programs 1..6; they read the state cache's constant buffers, not their own. Each is
// built at its first draw on a device (a device may never draw with some of the six, and a
// software rasterizer compiles each for a long while); g_builtin_tried says which have been.
constexpr int k_builtin_count = 6;
NativeShader g_builtin[k_builtin_count + 1];
bool g_builtin_tried[k_builtin_count + 1] = {};
bool g_builtin_made = false;

void MakeBuiltin(int index) {
    const BuiltinShaderSource src = BuiltinShader_Source(index);
    NativeShader& s = g_builtin[index];
    s.ReleaseDevice();
    s.vertex_source = src.vertex;
    s.pixel_source = src.pixel;
    if (s.CreateDevice() < 0) {
        gfx::Graphics_CheckResult(Result::Failed, "", __FILE__, __LINE__);
        return;
    }
    // The cache owns the built-in constant buffers; the program's own copies are not needed.
    if (IDevice* dev = gfx::Graphics_Device())
        for (NativeConstantBuffer& cb : s.buffers)
            if (cb.buffer) dev->Release(cb.buffer);
    s.buffers.clear();
    s.uniforms.clear();
}

Primitive Topology(int32_t type) {
    switch (type) {
        case 2: return Primitive::LineList;
        case 3: return Primitive::LineStrip;
        case 4: return Primitive::TriangleList;
        case 5: return Primitive::TriangleStrip;
        default: return Primitive::PointList;
    }
}

DeviceVertexBuffer* FindRingBuffer(uint32_t bytes, int* visited) {
    Batch& b = g_batch;
    DeviceVertexBuffer* start = b.current ? b.current->next : b.head;
    if (!start) start = b.head;
    DeviceVertexBuffer* r = start;
    for (int i = 0; i < b.ring_count && r; ++i) {
        ++*visited;
        if (r->size >= bytes && r->frame < b.frame) return r;
        r = r->next ? r->next : b.head;
    }
    return nullptr;
}


// The least room a mapped range is opened with, and the size of ring buffers made for one
// (as for a copied batch: a run longer than that gets a buffer of its own size).
constexpr uint32_t k_map_least_bytes = 0x10000;
constexpr uint32_t k_map_ring_bytes = uint32_t(Batch_GetMaxBytes());

// Whether a batch of this type is drawn from its vertices as they were written, so that they
// can be written into the device buffer itself (fans and quads without the index buffer are
// rewritten first).
bool DrawnAsWritten(int32_t type) {
    return type != k_prim_triangle_fan && (type != k_prim_quads || g_quad_indices);
}

void LinkRingBuffer(DeviceVertexBuffer* r) {
    Batch& b = g_batch;
    if (!b.head) {
        b.head = r;
    } else {
        DeviceVertexBuffer* tail = b.head;
        while (tail->next) tail = tail->next;
        tail->next = r;
    }
    ++b.ring_count;
    b.stats.ring_buffers = b.ring_count;
}

uint32_t AlignedOffset(const DeviceVertexBuffer* r, uint32_t stride) {
    return (r->offset + stride - 1) / stride * stride;
}

}  // namespace

int32_t Batch_FormatStride(int32_t format) {
    if (format & k_vertex_format_custom) {
        if (const VertexFormat* f = VertexFormat_Find(format)) return f->stride;
        DebugConsole().Output("Invalid vertex format: 0x%x\n", unsigned(format));
        return 1;
    }
    return format;
}

DeviceVertexBuffer* DeviceVertexBuffer::Create(int32_t format, int32_t count, uint32_t flags) {
    auto* r = new DeviceVertexBuffer();
    r->format = format;
    r->stride = Batch_FormatStride(format);
    r->flags = flags;
    r->size = uint32_t(std::max(0, count)) * uint32_t(r->stride);
    if (IDevice* dev = gfx::Graphics_Device()) {
        r->buffer = dev->CreateBuffer(BufferKind::Vertex, r->size, nullptr);
        if (!r->buffer) gfx::Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    }
    return r;
}

void DeviceVertexBuffer::Update(const void* data, uint32_t bytes) {
    if (!buffer) return;
    if (IDevice* dev = gfx::Graphics_Device()) dev->UpdateBuffer(buffer, 0, data, std::min(bytes, size));
}

void DeviceVertexBuffer::Release() {
    if (buffer)
        if (IDevice* dev = gfx::Graphics_Device()) dev->Release(buffer);
    buffer = {};
}

namespace {

// Opens the new batch's vertices in the device buffer itself: the rest of the current ring
// buffer, or of one not drawn from this frame, when that holds at least `least` bytes, else
// a new one. False when the batch is to be written to the CPU buffer.
bool MapForBatch(Batch& b, uint32_t least) {
    if (!b.map_writes || b.map_refused || b.dropped || !DrawnAsWritten(b.type)) return false;
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return false;
    const uint32_t stride = uint32_t(b.stride);
    DeviceVertexBuffer* r = b.current;
    uint32_t offset = 0;
    if (r) {
        offset = AlignedOffset(r, stride);
        if (offset > r->size || r->size - offset < least) r = nullptr;
    }
    if (!r) {
        int visited = 0;
        r = FindRingBuffer(least, &visited);
        b.stats.deepest_search = std::max(b.stats.deepest_search, visited);
        offset = 0;
    }
    if (!r) {
        r = DeviceVertexBuffer::Create(b.format, int32_t(std::max(least, k_map_ring_bytes) / stride), 2);
        LinkRingBuffer(r);
    }
    uint8_t* p = r->buffer && r->size > offset ? dev->MapBuffer(r->buffer, offset, r->size - offset) : nullptr;
    if (!p) {
        b.map_refused = true;
        return false;
    }
    b.current = r;
    r->offset = offset;
    r->frame = b.frame;
    b.mapped = r;
    b.write = p;
    b.capacity = int32_t((r->size - offset) / stride);
    return true;
}

// Hands the mapped range back with the batch's vertices in it.
void Unmap(Batch& b, uint32_t written) {
    DeviceVertexBuffer* r = b.mapped;
    b.mapped = nullptr;
    b.write = b.buffer;
    if (IDevice* dev = gfx::Graphics_Device())
        if (r->buffer) dev->UnmapBuffer(r->buffer, written);
}

uint8_t* Alloc(int32_t type, GRTexture* texture, int32_t format, int32_t n) {
    Batch& b = g_batch;
    ++b.stats.alloc_calls;
    int32_t hint = 0;
    // A quad batch stays within what 16-bit indices reach.
    const bool quads_full = type == k_prim_quads && b.count + n > 4 * Batch_GetMaxQuads();
    if (!(b.texture == texture && b.type == type && b.format == format && gfx::RenderStates().PendingWord() == 0 &&
          !b.closed && b.count + n <= b.capacity && !quads_full)) {
        const int32_t old = b.count;
        Batch_Flush();
        b.type = type;
        b.texture = texture;
        b.format = format;
        b.stride = Batch_FormatStride(format);
        b.closed = type == k_prim_line_strip || type == k_prim_triangle_strip || type == k_prim_triangle_fan;
        b.count = 0;
        if (old + n > b.capacity && old + n <= Batch_GetMaxVerts()) {
            hint = old;
            b.mapped_want = std::max(b.mapped_want, std::min(uint32_t(old + n) * uint32_t(b.stride), k_map_ring_bytes));
        }
        const uint32_t least = std::max({uint32_t(n) * uint32_t(b.stride), b.mapped_want, k_map_least_bytes});
        if (MapForBatch(b, least)) {
            b.count = n;
            return b.write;
        }
    } else if (b.mapped) {
        uint8_t* out = b.write + size_t(b.count) * size_t(b.stride);
        b.count += n;
        return out;
    }
    const size_t needed = size_t(hint + b.count + n) * size_t(b.stride);
    if (b.size < needed) {
        size_t size = 1;
        while (size < needed) size <<= 1;
        b.buffer = static_cast<uint8_t*>(std::realloc(b.buffer, size));
        b.size = size;
    }
    b.capacity = int32_t(b.size / size_t(b.stride));
    b.write = b.buffer;
    uint8_t* out = b.buffer + size_t(b.count) * size_t(b.stride);
    b.count += n;
    return out;
}

// The four corners of each quad as two triangles: for a device without the index buffer.
const uint8_t* ExpandQuads(Batch& b, int32_t* vertices) {
    const int32_t quads = b.count / 4;
    const size_t stride = size_t(b.stride);
    b.fan.resize(size_t(quads) * 6 * stride);
    uint8_t* out = b.fan.data();
    for (int32_t q = 0; q < quads; ++q) {
        for (int32_t v : {0, 1, 2, 2, 3, 0}) {
            std::memcpy(out, b.buffer + (size_t(q) * 4 + size_t(v)) * stride, stride);
            out += stride;
        }
    }
    *vertices = quads * 6;
    return b.fan.data();
}

void MakeQuadIndices() {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev || g_quad_indices) return;
    std::vector<uint16_t> indices(size_t(Batch_GetMaxQuads()) * 6), turned(indices.size());
    for (int32_t q = 0; q < Batch_GetMaxQuads(); ++q) {
        const uint16_t base = uint16_t(q * 4);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3), base};
        const uint16_t quad_turned[6] = {quad[1], quad[0], quad[2], quad[4], quad[3], quad[5]};
        std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(q) * 6);
        std::copy(quad_turned, quad_turned + 6, turned.begin() + ptrdiff_t(q) * 6);
    }
    g_quad_indices = dev->CreateBuffer(BufferKind::Index, uint32_t(indices.size() * sizeof(uint16_t)), indices.data());
    g_quad_indices_turned = dev->CreateBuffer(BufferKind::Index, uint32_t(turned.size() * sizeof(uint16_t)), turned.data());
}

}  // namespace

BatchOpen& g_BatchOpen = g_batch;

uint8_t* Batch_AllocVerts(int32_t type, GRTexture* texture, int32_t format, int32_t n) {
    return Alloc(type, texture, format, n);
}

uint8_t* Batch_AllocQuadsGeneral(GRTexture* texture, int32_t format, int32_t quads) {
    // The render state manager lives as long as the program: found at the first quad, and not
    // asked for again (no guard for the inline path to test at every quad).
    if (g_batch.quad_states == nullptr) g_batch.quad_states = &gfx::RenderStates();
    return Alloc(k_prim_quads, texture, format, 4 * quads);
}

void Batch_ReturnVerts(int32_t n) { g_batch.count = std::max(0, g_batch.count - n); }

namespace {

bool BindForDraw(IDevice* dev, int32_t format, BufferHandle buffer, bool* builtin_out, bool bind);

// The texture of the batch being flushed, while its draw is made (null for draws from buffers of
// their own): a batch of the white texture is drawn by a built-in shader without sampling it.
GRTexture* g_flushed_texture = nullptr;

// A flush while draws are dropped: the batch's texture goes to its stage and its program is
// chosen as for a draw (either may make something on the device, or say why it cannot draw)
// and the figures count it, but no vertices are written to the device and nothing is bound,
// uploaded or drawn.
void FlushDropped(Batch& b) {
    if (b.mapped) Unmap(b, 0);
    if (b.type == -1 || b.count <= 0 || !gfx::Graphics_Device()) return;
    b.stats.largest_batch = std::max(b.stats.largest_batch, b.count);
    int32_t vertices = b.count;
    if (b.type == k_prim_triangle_fan) vertices = std::max(0, b.count - 2) * 3;
    else if (b.type == k_prim_quads && !g_quad_indices) vertices = b.count / 4 * 6;
    if (vertices > 0) {
        ShaderRecord* shader = Shader_Current();
        const int stage = shader && NativeShader_Get(shader->native_id) && shader->base_texture_stage >= 0
                              ? shader->base_texture_stage : 0;
        Graphics_SetTexture(stage, b.texture);
        BindForDraw(gfx::Graphics_Device(), b.format, {}, nullptr, false);
    }
    b.stats.vertices += vertices;
    ++b.stats.draws;
}

}  // namespace

void Batch_Flush() {
    Batch& b = g_batch;
    IDevice* dev = gfx::Graphics_Device();
    if (b.dropped) {
        FlushDropped(b);
    } else if (b.mapped) {
        // The vertices are in the device buffer already, from the ring buffer's offset on.
        DeviceVertexBuffer* r = b.mapped;
        const int32_t vertices = b.type != -1 ? b.count : 0;
        const uint32_t bytes = uint32_t(vertices) * uint32_t(b.stride);
        Unmap(b, bytes);
        if (vertices > 0 && dev) {
            b.stats.largest_batch = std::max(b.stats.largest_batch, vertices);
            ShaderRecord* shader = Shader_Current();
            const int stage = shader && NativeShader_Get(shader->native_id) && shader->base_texture_stage >= 0
                                  ? shader->base_texture_stage : 0;
            Graphics_SetTexture(stage, b.texture);
            g_flushed_texture = b.texture;
            if (b.type == k_prim_quads) Batch_DrawQuads(vertices / 4, r->offset, b.format, r->buffer);
            else Batch_DrawBuiltin(b.type, vertices, r->offset, b.format, r->buffer);
            g_flushed_texture = nullptr;
            r->offset += bytes;
            b.stats.vertices += vertices;
            ++b.stats.draws;
            ++b.stats.mapped_draws;
        }
    } else if (b.type != -1 && b.count > 0 && dev) {
        b.stats.largest_batch = std::max(b.stats.largest_batch, b.count);
        int32_t type = b.type;
        int32_t vertices = b.count;
        const uint8_t* data = b.buffer;
        if (type == k_prim_triangle_fan) {
            // A fan becomes the list of its triangles (0, i, i + 1).
            const int32_t tris = std::max(0, b.count - 2);
            b.fan.resize(size_t(tris) * 3 * size_t(b.stride));
            uint8_t* out = b.fan.data();
            for (int32_t i = 1; i <= tris; ++i) {
                for (int32_t v : {0, i, i + 1}) {
                    std::memcpy(out, b.buffer + size_t(v) * size_t(b.stride), size_t(b.stride));
                    out += b.stride;
                }
            }
            data = b.fan.data();
            vertices = tris * 3;
            type = k_prim_triangle_list;
        } else if (type == k_prim_quads && !g_quad_indices) {
            data = ExpandQuads(b, &vertices);
            type = k_prim_triangle_list;
        }
        const uint32_t bytes = uint32_t(vertices) * uint32_t(b.stride);
        DeviceVertexBuffer* r = nullptr;
        if (b.current) {
            b.current->offset = (b.current->offset + uint32_t(b.stride) - 1) / uint32_t(b.stride) * uint32_t(b.stride);
            if (b.current->offset + bytes <= b.current->size) r = b.current;
        }
        if (!r) {
            int visited = 0;
            r = FindRingBuffer(bytes, &visited);
            b.stats.deepest_search = std::max(b.stats.deepest_search, visited);
            if (r) r->offset = 0;
        }
        if (!r) {
            const int32_t capacity = int32_t(std::max<uint32_t>(bytes, uint32_t(Batch_GetMaxBytes())) / uint32_t(b.stride));
            r = DeviceVertexBuffer::Create(b.format, capacity, 2);
            LinkRingBuffer(r);
        }
        b.current = r;
        r->frame = b.frame;
        if (r->buffer && bytes > 0) dev->UpdateBuffer(r->buffer, r->offset, data, bytes);
        if (vertices > 0) {
            ShaderRecord* shader = Shader_Current();
            const int stage = shader && NativeShader_Get(shader->native_id) && shader->base_texture_stage >= 0
                                  ? shader->base_texture_stage : 0;
            Graphics_SetTexture(stage, b.texture);
            g_flushed_texture = b.texture;
            if (type == k_prim_quads) Batch_DrawQuads(vertices / 4, r->offset, b.format, r->buffer);
            else Batch_DrawBuiltin(type, vertices, r->offset, b.format, r->buffer);
            g_flushed_texture = nullptr;
        }
        r->offset += bytes;
        b.stats.vertices += vertices;
        ++b.stats.draws;
    }
    b.count = 0;
    b.type = -1;
    b.closed = true;
    gfx::RenderStates().FlushDirty();
}

namespace {

// Binds the vertex buffer, the program for the format (the current script shader, else a
// built-in one) and its input layout, and applies the cached states; false (after the message)
// when there is no input layout to draw with. *builtin_out says whether a built-in program
// draws. Without `bind` the program and its layout are only chosen (and made, as for a draw)
// and nothing is bound or uploaded: the script shader's constants and the cached states stay
// pending for the next draw that binds.
bool BindForDraw(IDevice* dev, int32_t format, BufferHandle buffer, bool* builtin_out, bool bind) {
    NativeShader* shader = nullptr;
    InputLayoutHandle layout;
    bool builtin = false;
    ShaderRecord* current = Shader_Current();
    if (current && (shader = NativeShader_Get(current->native_id)) != nullptr) {
        if (bind) shader->UploadConstants();
        layout = shader->GetInputLayout(format);
        // Its constant buffers may take the built-in ones' slots; those are bound again, not
        // rebuilt, when a built-in shader next draws.
        gfx::StateCache().MarkUnbound(gfx::k_cache_matrices | gfx::k_cache_pixel | gfx::k_cache_lighting_fog |
                                      gfx::k_cache_lights);
    } else {
        builtin = true;
        const bool lit = gfx::StateCache().LightingEnabled();
        int index = 3;
        int32_t layout_format = format;
        if (format & k_vertex_format_custom) {
            const VertexFormat* f = VertexFormat_Find(format);
            const uint32_t mask = f ? f->usage_mask : 0;
            if (mask == 6) index = 3;
            else if (mask == 22) index = 4;
            else if (mask == 30) index = lit ? 2 : 1;
            else layout_format = k_format_normal_textured;
        } else if (format == k_format_colour) {
            index = 3;
        } else if (format == k_format_textured) {
            index = 4;
        } else if (format == k_format_normal_textured) {
            index = lit ? 2 : 1;
        } else {
            layout_format = k_format_normal_textured;
        }
        // Without fog and alpha test the colour and textured pairs have plain forms that
        // give the same pixels with less work per triangle and pixel.
        // A batch of the white texture (shapes, lines, rectangles) is drawn by the colour pair:
        // every texel it holds is opaque white, which any filtering and either address mode
        // reads as one in every channel, so the texture's colour times the vertices' is the
        // vertices' colour exactly. A software rasterizer fetches a texel for every pixel of a
        // textured triangle; the colour pair fetches none (a night's veil covers the window).
        if (index == 4 && g_flushed_texture != nullptr && g_flushed_texture == WhiteTexture_Get()) index = 3;
        if ((index == 3 || index == 4) && gfx::StateCache().PlainPixels()) index = index == 3 ? 5 : 6;
        shader = &g_builtin[index];
        if (g_builtin_made && !g_builtin_tried[index]) {
            g_builtin_tried[index] = true;
            MakeBuiltin(index);
        }
        if (shader->program) layout = shader->GetInputLayout(layout_format);
    }
    if (!layout || !shader->program) {
        DebugConsole().Output("Draw failed due to invalid input layout\n");
        return false;
    }
    if (!bind) return true;
    GRTexture_BindOwedStages();
    dev->BindVertexBuffer(buffer);
    dev->BindInputLayout(layout);
    dev->BindProgram(shader->program);
    gfx::StateCache().Apply(builtin);
    if (builtin_out) *builtin_out = builtin;
    return true;
}

}  // namespace

void Batch_DrawBuiltin(int32_t type, int32_t count, uint32_t offset, int32_t format, BufferHandle buffer) {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return;
    // A draw from a buffer of its own (a frozen vertex buffer) is dropped as a batch's is.
    if (g_batch.dropped) {
        BindForDraw(dev, format, buffer, nullptr, false);
        return;
    }
    const int32_t stride = Batch_FormatStride(format);
    if (!BindForDraw(dev, format, buffer, nullptr, true)) return;
    ++g_batch.stats.draw_calls;
    dev->Draw(Topology(type), int(offset / uint32_t(std::max(1, stride))), count);
}

void Batch_DrawQuads(int32_t quads, uint32_t offset, int32_t format, BufferHandle buffer) {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev || !g_quad_indices) return;
    if (g_batch.dropped) {
        BindForDraw(dev, format, buffer, nullptr, false);
        return;
    }
    const int32_t stride = Batch_FormatStride(format);
    bool builtin = false;
    if (!BindForDraw(dev, format, buffer, &builtin, true)) return;
    ++g_batch.stats.draw_calls;
    // A script shader may ask which face it draws; the built-in ones never do.
    const bool turned = builtin && g_quad_indices_turned && gfx::StateCache().WindingFree();
    dev->DrawIndexed(Primitive::TriangleList, turned ? g_quad_indices_turned : g_quad_indices, 0, quads * 6,
                     int(offset / uint32_t(std::max(1, stride))));
}

void Batch_EndFrame() {
    Batch& b = g_batch;
    if (b.mapped) Unmap(b, 0);
    ++b.frame;
    b.type = -1;
    b.count = 0;
    b.closed = true;
    b.stats.largest_frame_vertices = std::max(b.stats.largest_frame_vertices, b.stats.vertices);
    b.stats.last_frame_draws = b.stats.draws;
    b.stats.last_frame_vertices = b.stats.vertices;
    b.stats.last_frame_draw_calls = b.stats.draw_calls;
    b.stats.draw_calls = 0;
    b.stats.draws = 0;
    b.stats.vertices = 0;
}

void Batch_ReleaseAll() {
    Batch& b = g_batch;
    if (b.mapped) Unmap(b, 0);
    b.map_refused = false;
    for (DeviceVertexBuffer* r = b.head; r;) {
        DeviceVertexBuffer* next = r->next;
        r->Release();
        delete r;
        r = next;
    }
    b.head = b.current = nullptr;
    b.ring_count = 0;
    b.stats = BatchStats{};
    b.inline_allocs = 0;
    for (NativeShader& s : g_builtin) s.ReleaseDevice();
    std::fill(std::begin(g_builtin_tried), std::end(g_builtin_tried), false);
    g_builtin_made = false;
    if (IDevice* dev = gfx::Graphics_Device())
        for (BufferHandle h : {g_quad_indices, g_quad_indices_turned})
            if (h) dev->Release(h);
    g_quad_indices = g_quad_indices_turned = {};
}

void Batch_CreateBuiltinShaders() {
    Batch_ReleaseAll();
    MakeQuadIndices();
    g_builtin_made = true;
}

void Batch_Shutdown() {}

void Batch_SetMappedWrites(bool on) {
    Batch_Flush();
    g_batch.map_writes = on;
}

void Batch_SetDrawsDropped(bool on) { g_batch.dropped = on; }

void Batch_ForgetTexture(GRTexture* texture) {
    if (g_batch.texture == texture) g_batch.texture = nullptr;
}

const BatchStats& Batch_Stats() {
    g_batch.stats.alloc_calls += g_batch.inline_allocs;
    g_batch.inline_allocs = 0;
    return g_batch.stats;
}
uint64_t Batch_FrameNumber() { return g_batch.frame; }
