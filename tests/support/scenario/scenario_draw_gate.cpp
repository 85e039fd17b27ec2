// The scenario's draw gate (see scenario_draw_gate.h). Software rendering costs far more than the
// game's own work in a frame, so a long stretch of play between two screenshots runs with the
// gate shut: nothing is rasterised, and what matters only to a draw is held and handed on before
// the next draw that goes through (which program is bound and the uniforms uploaded to each, the
// texture of each stage and the render targets: in a headless run they cost more than a frame's
// other state calls). A texture made while the gate is shut is only noted until something needs
// its pixels (a draw let through, a read, a write, a copy or a present), so the texture pages a
// stretch of play never shows are not made on the device at all. Every other resource and state
// call reaches the device, so surfaces and programs stay as the game made them. The frames drawn
// with the gate open are the same as in a run that never shut it, once the game has redrawn what
// it keeps on surfaces of its own. The vertices the batcher writes into a mapped range of a
// vertex buffer with the gate shut go to the gate's own copy of that buffer instead, and reach
// the device only if a draw the gate lets through comes first: mapping the driver's storage
// costs a frame more than anything else the shut gate still passes on.
#include "tests/support/scenario/scenario_draw_gate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

namespace scenario {

namespace {

using namespace platform::gpu;

class DrawGate final : public IDevice {
public:
    DrawGate(std::unique_ptr<IDevice> inner, const bool* drawing) : m_inner(std::move(inner)), m_drawing(drawing) {}

    // The device's own, except that a scenario's frames are looked at only at its screenshots:
    // a texture the game asks to have ready is decoded when a draw or a read first needs it.
    const DeviceInfo& Info() const override
    {
        m_info = m_inner->Info();
        m_info.prefetch_pays = false;
        return m_info;
    }
    Result ResizeSwapChain(int width, int height) override { return m_inner->ResizeSwapChain(width, height); }
    void SwapChainSize(int* width, int* height) const override { m_inner->SwapChainSize(width, height); }
    Result Present(TextureHandle frame, int sync_interval) override
    {
        return *m_drawing ? m_inner->Present(made(frame), sync_interval) : Result::Ok;
    }

    BlendStateHandle CreateBlendState(const BlendDesc& d) override { return m_inner->CreateBlendState(d); }
    DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& d) override
    {
        return m_inner->CreateDepthStencilState(d);
    }
    RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& d) override { return m_inner->CreateRasterizerState(d); }
    SamplerHandle CreateSampler(const SamplerDesc& d) override { return m_inner->CreateSampler(d); }
    void Release(BlendStateHandle h) override { m_inner->Release(h); }
    void Release(DepthStencilStateHandle h) override { m_inner->Release(h); }
    void Release(RasterizerStateHandle h) override { m_inner->Release(h); }
    void Release(SamplerHandle h) override { m_inner->Release(h); }
    void BindBlendState(BlendStateHandle h, const float factor[4], uint32_t mask) override
    {
        m_inner->BindBlendState(h, factor, mask);
    }
    void BindDepthStencilState(DepthStencilStateHandle h, uint32_t ref) override { m_inner->BindDepthStencilState(h, ref); }
    void BindRasterizerState(RasterizerStateHandle h) override { m_inner->BindRasterizerState(h); }
    void BindSamplers(int first, int count, const SamplerHandle* samplers) override
    {
        m_inner->BindSamplers(first, count, samplers);
    }

    BufferHandle CreateBuffer(BufferKind kind, uint32_t size, const void* data) override
    {
        const BufferHandle h = m_inner->CreateBuffer(kind, size, data);
        if (h && kind == BufferKind::Vertex) {
            Buffer& b = m_buffers[key(h)];
            b = Buffer{};
            b.size = size;
        }
        return h;
    }
    void UpdateBuffer(BufferHandle h, uint32_t offset, const void* data, uint32_t size) override
    {
        if (Buffer* b = vertex_buffer(h)) hand_on(h, *b);
        m_inner->UpdateBuffer(h, offset, data, size);
    }
    // With the gate shut a range of a vertex buffer the device has mapped before is mapped in the
    // gate's copy of it, refused where the device refuses (an empty or outlying range); what is
    // written there is handed on before the next draw the gate lets through, and before the
    // buffer is written or mapped on the device.
    uint8_t* MapBuffer(BufferHandle h, uint32_t offset, uint32_t size) override
    {
        Buffer* b = vertex_buffer(h);
        if (b == nullptr) return m_inner->MapBuffer(h, offset, size);
        if (!*m_drawing && b->mappable) {
            if (size == 0 || offset > b->size || size > b->size - offset) return nullptr;
            if (b->copy.size() < b->size) b->copy.resize(b->size);
            b->mapped_here = true;
            b->map_offset = offset;
            return b->copy.data() + offset;
        }
        hand_on(h, *b);
        uint8_t* p = m_inner->MapBuffer(h, offset, size);
        if (p != nullptr) b->mappable = true;
        return p;
    }
    void UnmapBuffer(BufferHandle h, uint32_t written) override
    {
        Buffer* b = vertex_buffer(h);
        if (b == nullptr || !b->mapped_here) {
            m_inner->UnmapBuffer(h, written);
            return;
        }
        b->mapped_here = false;
        if (written == 0) return;
        const uint32_t end = b->map_offset + std::min(written, b->size - b->map_offset);
        if (b->dirty_end == 0) m_dirty.push_back(h);
        b->dirty_begin = b->dirty_end == 0 ? b->map_offset : std::min(b->dirty_begin, b->map_offset);
        b->dirty_end = std::max(b->dirty_end, end);
    }
    void Release(BufferHandle h) override
    {
        if (m_buffers.erase(key(h)) > 0)
            m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), h), m_dirty.end());
        m_inner->Release(h);
    }
    void BindConstantBuffer(ShaderStage stage, int slot, BufferHandle h) override
    {
        m_inner->BindConstantBuffer(stage, slot, h);
    }
    void BindVertexBuffer(BufferHandle h) override { m_inner->BindVertexBuffer(h); }

    // With the gate shut a texture is only noted (its description and first pixels) and made on
    // the device when something needs what it holds: a draw the gate lets through that samples
    // or targets it, a read, a write, a copy, a resolve or a present. Until then nothing could
    // have changed it, so it is made then exactly as it would have been made at once. The
    // engine holds the gate's own handles, which stand for the device's once it is made.
    TextureHandle CreateTexture(const TextureDesc& desc, const void* pixels) override
    {
        if (*m_drawing || !deferrable(desc)) {
            const TextureHandle made = m_inner->CreateTexture(desc, pixels);
            if (!made) return {};
            Texture& t = new_texture(desc);
            t.device = made;
            return t.handle;
        }
        Texture& t = new_texture(desc);
        if (pixels) {
            const auto* p = static_cast<const uint8_t*>(pixels);
            t.pixels.assign(p, p + TextureLevelBytes(desc.format, desc.width, desc.height));
            t.has_pixels = true;
        }
        return t.handle;
    }
    void Release(TextureHandle h) override
    {
        Texture* t = find(h);
        if (!t) return;
        for (auto& [held, stage_texture] : m_stages)
            if (stage_texture == h) stage_texture = {};
        if (m_target_kept) {
            bool targeted = m_target_depth == h;
            for (const TextureHandle& c : m_target_colour) targeted = targeted || c == h;
            // The device falls back to its own frame when a target goes, as it does here.
            if (targeted) {
                for (TextureHandle& c : m_target_colour) c = {};
                m_target_depth = {};
            }
        }
        if (t->device) m_inner->Release(t->device);
        m_free.push_back(h.index);
        *t = Texture{};
        t->generation = h.generation + 1;
    }
    bool TextureSize(TextureHandle h, int* width, int* height, TextureFormat* format) const override
    {
        const Texture* t = find(h);
        if (!t) return false;
        if (t->device) return m_inner->TextureSize(t->device, width, height, format);
        if (width) *width = t->desc.width;
        if (height) *height = t->desc.height;
        if (format) *format = t->desc.format;
        return true;
    }
    void WriteTexture(TextureHandle h, int x, int y, int width, int height, const void* pixels) override
    {
        m_inner->WriteTexture(made(h), x, y, width, height, pixels);
    }
    bool ReadTexture(TextureHandle h, int x, int y, int width, int height, void* out) override
    {
        return m_inner->ReadTexture(made(h), x, y, width, height, out);
    }
    // Which texture a stage samples matters only to a draw: with the gate shut the latest of each
    // stage is kept and bound before the next draw the gate lets through.
    void BindTexture(int stage, TextureHandle h) override
    {
        if (*m_drawing) {
            m_stages.erase(stage);
            m_inner->BindTexture(stage, made(h));
            return;
        }
        m_stages[stage] = h;
    }
    void SetRenderTarget(TextureHandle h) override
    {
        const TextureHandle colour[4] = {h, {}, {}, {}};
        SetRenderTargets(colour, h);
    }
    // So do the targets: with the gate shut the latest are kept and set before the next draw or
    // clear the gate lets through.
    void SetRenderTargets(const TextureHandle colour[4], TextureHandle depth) override
    {
        for (int i = 0; i < 4; ++i) m_target_colour[i] = colour[i];
        m_target_depth = depth;
        m_target_kept = true;
        if (*m_drawing) hand_on_target();
    }
    void WriteTextureLevel(TextureHandle h, int level, int x, int y, int width, int height, const void* pixels) override
    {
        m_inner->WriteTextureLevel(made(h), level, x, y, width, height, pixels);
    }
    bool ReadTextureLevel(TextureHandle h, int level, void* out) override
    {
        return m_inner->ReadTextureLevel(made(h), level, out);
    }
    int MaxSamples(TextureFormat format) const override { return m_inner->MaxSamples(format); }
    bool SupportsSamples(TextureFormat format, int samples) const override
    {
        return m_inner->SupportsSamples(format, samples);
    }
    void ResolveTexture(TextureHandle h) override
    {
        if (*m_drawing) m_inner->ResolveTexture(made(h));
    }
    // A copy the gate drops counts as done, so the engine does not draw it instead.
    bool CopyTexture(TextureHandle source, TextureHandle target) override
    {
        if (!*m_drawing) return true;
        const TextureHandle from = made(source);
        return m_inner->CopyTexture(from, made(target));
    }

    ProgramHandle CreateProgram(const ProgramDesc& desc, std::string* error) override
    {
        return m_inner->CreateProgram(desc, error);
    }
    void Release(ProgramHandle h) override
    {
        m_globals.erase(key(h));
        if (m_program_kept && m_program == h) hand_on_program();
        m_inner->Release(h);
    }
    // Which program is bound matters only to a draw as well: with the gate shut the latest is
    // kept and bound before the next draw the gate lets through.
    void BindProgram(ProgramHandle h) override
    {
        if (*m_drawing) {
            m_program_kept = false;
            m_inner->BindProgram(h);
            return;
        }
        m_program = h;
        m_program_kept = true;
    }
    bool ReflectProgram(ProgramHandle h, ProgramReflection* out) override { return m_inner->ReflectProgram(h, out); }
    // A program's loose uniforms matter only to what it draws: with the gate shut they are kept
    // here, each program's bytes as the latest uploads left them, and handed on before the next
    // draw the gate lets through.
    void UploadProgramGlobals(ProgramHandle h, const void* data, uint32_t size) override
    {
        if (*m_drawing) {
            hand_on_globals();
            m_inner->UploadProgramGlobals(h, data, size);
            return;
        }
        Globals& kept = m_globals[key(h)];
        kept.program = h;
        if (kept.bytes.size() < size) kept.bytes.resize(size);
        if (size > 0) std::memcpy(kept.bytes.data(), data, size);
    }
    InputLayoutHandle CreateInputLayout(const LayoutElement* elements, int count, int stride) override
    {
        return m_inner->CreateInputLayout(elements, count, stride);
    }
    void Release(InputLayoutHandle h) override { m_inner->Release(h); }
    void BindInputLayout(InputLayoutHandle h) override { m_inner->BindInputLayout(h); }

    void SetViewport(const Viewport& vp) override { m_inner->SetViewport(vp); }
    void SetScissor(const Rect& r) override { m_inner->SetScissor(r); }
    void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) override
    {
        if (!*m_drawing) return;
        hand_on_target();
        m_inner->Clear(flags, rgba, depth, stencil);
    }
    void Draw(Primitive primitive, int first_vertex, int vertex_count) override
    {
        if (!*m_drawing) return;
        hand_on_program();
        hand_on_globals();
        hand_on_textures();
        hand_on_buffers();
        m_inner->Draw(primitive, first_vertex, vertex_count);
    }
    void DrawIndexed(Primitive primitive, BufferHandle indices, int first_index, int index_count, int base_vertex) override
    {
        if (!*m_drawing) return;
        hand_on_program();
        hand_on_globals();
        hand_on_textures();
        hand_on_buffers();
        m_inner->DrawIndexed(primitive, indices, first_index, index_count, base_vertex);
    }
    void Finish() override { m_inner->Finish(); }

private:
    // A vertex buffer: its size, whether the device has mapped it (a device without mapping
    // never has), and the gate's copy with the range written there since it was last handed on.
    struct Buffer {
        uint32_t size = 0;
        bool mappable = false;
        bool mapped_here = false;
        uint32_t map_offset = 0;
        uint32_t dirty_begin = 0, dirty_end = 0;  // empty when dirty_end is 0
        std::vector<uint8_t> copy;
    };
    struct Globals {
        ProgramHandle program;
        std::vector<uint8_t> bytes;
    };
    struct Texture {
        TextureHandle handle;
        uint32_t generation = 1;
        bool live = false;
        TextureDesc desc;
        TextureHandle device;  // null until made
        bool has_pixels = false;
        std::vector<uint8_t> pixels;  // level 0 as created, until made
    };
    // Only what the device is sure to make: uncompressed, single-sampled, of a plain size.
    static bool deferrable(const TextureDesc& d)
    {
        return d.format == TextureFormat::Rgba8 && d.width > 0 && d.height > 0 && d.width <= 8192 &&
               d.height <= 8192 && d.mip_levels >= 1 && d.samples == 1;
    }
    Texture& new_texture(const TextureDesc& desc)
    {
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            m_textures.emplace_back();
            index = uint32_t(m_textures.size());
        }
        Texture& t = m_textures[index - 1];
        t.live = true;
        t.desc = desc;
        t.handle = TextureHandle{index, t.generation};
        return t;
    }
    Texture* find(TextureHandle h)
    {
        if (h.index == 0 || h.index > m_textures.size()) return nullptr;
        Texture& t = m_textures[h.index - 1];
        return t.live && t.generation == h.generation ? &t : nullptr;
    }
    const Texture* find(TextureHandle h) const { return const_cast<DrawGate*>(this)->find(h); }
    // The device's texture for h, made now if it was only noted; null for a null or stale handle.
    TextureHandle made(TextureHandle h)
    {
        Texture* t = find(h);
        if (!t) return {};
        if (!t->device) {
            t->device = m_inner->CreateTexture(t->desc, t->has_pixels ? t->pixels.data() : nullptr);
            t->pixels = std::vector<uint8_t>();
            t->has_pixels = false;
        }
        return t->device;
    }
    void hand_on_textures()
    {
        hand_on_target();
        if (m_stages.empty()) return;
        for (const auto& [stage, h] : m_stages) m_inner->BindTexture(stage, made(h));
        m_stages.clear();
    }
    void hand_on_target()
    {
        if (!m_target_kept) return;
        m_target_kept = false;
        TextureHandle colour[4];
        for (int i = 0; i < 4; ++i) colour[i] = made(m_target_colour[i]);
        m_inner->SetRenderTargets(colour, made(m_target_depth));
    }

    template <class Tag>
    static uint64_t key(Handle<Tag> h)
    {
        return (uint64_t(h.generation) << 32) | h.index;
    }
    Buffer* vertex_buffer(BufferHandle h)
    {
        if (m_buffers.empty()) return nullptr;
        const auto it = m_buffers.find(key(h));
        return it == m_buffers.end() ? nullptr : &it->second;
    }
    void send(BufferHandle h, Buffer& b)
    {
        m_inner->UpdateBuffer(h, b.dirty_begin, b.copy.data() + b.dirty_begin, b.dirty_end - b.dirty_begin);
        b.dirty_begin = b.dirty_end = 0;
    }
    void hand_on(BufferHandle h, Buffer& b)
    {
        if (b.dirty_end == 0) return;
        send(h, b);
        m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), h), m_dirty.end());
    }
    void hand_on_buffers()
    {
        if (m_dirty.empty()) return;
        for (const BufferHandle h : m_dirty)
            if (Buffer* b = vertex_buffer(h); b != nullptr && b->dirty_end != 0) send(h, *b);
        m_dirty.clear();
    }
    void hand_on_program()
    {
        if (!m_program_kept) return;
        m_program_kept = false;
        m_inner->BindProgram(m_program);
    }
    void hand_on_globals()
    {
        if (m_globals.empty()) return;
        for (const auto& [k, g] : m_globals)
            m_inner->UploadProgramGlobals(g.program, g.bytes.data(), uint32_t(g.bytes.size()));
        m_globals.clear();
    }

    std::unique_ptr<IDevice> m_inner;
    const bool* m_drawing;
    mutable DeviceInfo m_info;
    std::unordered_map<uint64_t, Buffer> m_buffers;  // the vertex buffers
    std::vector<BufferHandle> m_dirty;                // those whose copy holds what the device lacks
    std::map<uint64_t, Globals> m_globals;
    ProgramHandle m_program;
    bool m_program_kept = false;
    std::vector<Texture> m_textures;  // handle index - 1
    std::vector<uint32_t> m_free;
    std::map<int, TextureHandle> m_stages;
    TextureHandle m_target_colour[4];
    TextureHandle m_target_depth;
    bool m_target_kept = false;
};

}  // namespace

std::unique_ptr<IDevice> GateDrawing(std::unique_ptr<IDevice> device, const bool* drawing)
{
    return std::make_unique<DrawGate>(std::move(device), drawing);
}

}  // namespace scenario
