// The scenario's draw gate (see scenario_draw_gate.h). Software rendering costs far more than the
// game's own work in a frame, so a long stretch of play between two screenshots runs with the
// gate shut: every resource and state call still reaches the device, so textures, surfaces and
// programs stay exactly as the game made them, but nothing is rasterised (which program is bound,
// and the uniforms uploaded to each, are held and handed on before the next draw that goes
// through: they matter to nothing else, and in a headless run they cost more than a frame's
// other state calls). The frames drawn with
// the gate open are the same as in a run that never shut it, once the game has redrawn what it
// keeps on surfaces of its own.
#include "tests/support/scenario/scenario_draw_gate.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <utility>

namespace scenario {

namespace {

using namespace platform::gpu;

class DrawGate final : public IDevice {
public:
    DrawGate(std::unique_ptr<IDevice> inner, const bool* drawing) : m_inner(std::move(inner)), m_drawing(drawing) {}

    const DeviceInfo& Info() const override { return m_inner->Info(); }
    Result ResizeSwapChain(int width, int height) override { return m_inner->ResizeSwapChain(width, height); }
    void SwapChainSize(int* width, int* height) const override { m_inner->SwapChainSize(width, height); }
    Result Present(TextureHandle frame, int sync_interval) override
    {
        return *m_drawing ? m_inner->Present(frame, sync_interval) : Result::Ok;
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
        return m_inner->CreateBuffer(kind, size, data);
    }
    void UpdateBuffer(BufferHandle h, uint32_t offset, const void* data, uint32_t size) override
    {
        m_inner->UpdateBuffer(h, offset, data, size);
    }
    uint8_t* MapBuffer(BufferHandle h, uint32_t offset, uint32_t size) override
    {
        return m_inner->MapBuffer(h, offset, size);
    }
    void UnmapBuffer(BufferHandle h, uint32_t written) override { m_inner->UnmapBuffer(h, written); }
    void Release(BufferHandle h) override { m_inner->Release(h); }
    void BindConstantBuffer(ShaderStage stage, int slot, BufferHandle h) override
    {
        m_inner->BindConstantBuffer(stage, slot, h);
    }
    void BindVertexBuffer(BufferHandle h) override { m_inner->BindVertexBuffer(h); }

    TextureHandle CreateTexture(const TextureDesc& desc, const void* pixels) override
    {
        return m_inner->CreateTexture(desc, pixels);
    }
    void Release(TextureHandle h) override { m_inner->Release(h); }
    bool TextureSize(TextureHandle h, int* width, int* height, TextureFormat* format) const override
    {
        return m_inner->TextureSize(h, width, height, format);
    }
    void WriteTexture(TextureHandle h, int x, int y, int width, int height, const void* pixels) override
    {
        m_inner->WriteTexture(h, x, y, width, height, pixels);
    }
    bool ReadTexture(TextureHandle h, int x, int y, int width, int height, void* out) override
    {
        return m_inner->ReadTexture(h, x, y, width, height, out);
    }
    void BindTexture(int stage, TextureHandle h) override { m_inner->BindTexture(stage, h); }
    void SetRenderTarget(TextureHandle h) override { m_inner->SetRenderTarget(h); }
    void SetRenderTargets(const TextureHandle colour[4], TextureHandle depth) override
    {
        m_inner->SetRenderTargets(colour, depth);
    }
    void WriteTextureLevel(TextureHandle h, int level, int x, int y, int width, int height, const void* pixels) override
    {
        m_inner->WriteTextureLevel(h, level, x, y, width, height, pixels);
    }
    bool ReadTextureLevel(TextureHandle h, int level, void* out) override { return m_inner->ReadTextureLevel(h, level, out); }
    int MaxSamples(TextureFormat format) const override { return m_inner->MaxSamples(format); }
    bool SupportsSamples(TextureFormat format, int samples) const override
    {
        return m_inner->SupportsSamples(format, samples);
    }
    void ResolveTexture(TextureHandle h) override
    {
        if (*m_drawing) m_inner->ResolveTexture(h);
    }
    // A copy the gate drops counts as done, so the engine does not draw it instead.
    bool CopyTexture(TextureHandle source, TextureHandle target) override
    {
        return *m_drawing ? m_inner->CopyTexture(source, target) : true;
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
        if (*m_drawing) m_inner->Clear(flags, rgba, depth, stencil);
    }
    void Draw(Primitive primitive, int first_vertex, int vertex_count) override
    {
        if (!*m_drawing) return;
        hand_on_program();
        hand_on_globals();
        m_inner->Draw(primitive, first_vertex, vertex_count);
    }
    void DrawIndexed(Primitive primitive, BufferHandle indices, int first_index, int index_count, int base_vertex) override
    {
        if (!*m_drawing) return;
        hand_on_program();
        hand_on_globals();
        m_inner->DrawIndexed(primitive, indices, first_index, index_count, base_vertex);
    }
    void Finish() override { m_inner->Finish(); }

private:
    struct Globals {
        ProgramHandle program;
        std::vector<uint8_t> bytes;
    };
    static uint64_t key(ProgramHandle h) { return (uint64_t(h.generation) << 32) | h.index; }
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
    std::map<uint64_t, Globals> m_globals;
    ProgramHandle m_program;
    bool m_program_kept = false;
};

}  // namespace

std::unique_ptr<IDevice> GateDrawing(std::unique_ptr<IDevice> device, const bool* drawing)
{
    return std::make_unique<DrawGate>(std::move(device), drawing);
}

}  // namespace scenario
