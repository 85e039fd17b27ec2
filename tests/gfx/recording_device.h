// A null device that also records what the state cache creates and binds, for the graphics tests.
#pragma once

#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"

namespace gfx_test {

using namespace platform::gpu;

class RecordingDevice : public IDevice {
public:
    RecordingDevice() : m_inner(CreateNullDevice()) {}

    std::vector<BlendDesc> blends;
    std::vector<DepthStencilDesc> depths;
    std::vector<RasterizerDesc> rasters;
    std::vector<SamplerDesc> samplers;
    std::vector<int> bound_sampler_counts;
    std::vector<std::pair<int, int>> constant_binds;  // stage, slot
    std::vector<std::vector<uint8_t>> constant_data;
    uint32_t last_stencil_ref = 0;
    int releases = 0;

    void ClearLog() {
        blends.clear();
        depths.clear();
        rasters.clear();
        samplers.clear();
        bound_sampler_counts.clear();
        constant_binds.clear();
        constant_data.clear();
    }

    const DeviceInfo& Info() const override { return m_inner->Info(); }
    Result ResizeSwapChain(int w, int h) override { return m_inner->ResizeSwapChain(w, h); }
    void SwapChainSize(int* w, int* h) const override { m_inner->SwapChainSize(w, h); }
    Result Present(TextureHandle f, int i) override { return m_inner->Present(f, i); }
    BlendStateHandle CreateBlendState(const BlendDesc& d) override {
        blends.push_back(d);
        return m_inner->CreateBlendState(d);
    }
    DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& d) override {
        depths.push_back(d);
        return m_inner->CreateDepthStencilState(d);
    }
    RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& d) override {
        rasters.push_back(d);
        return m_inner->CreateRasterizerState(d);
    }
    SamplerHandle CreateSampler(const SamplerDesc& d) override {
        samplers.push_back(d);
        return m_inner->CreateSampler(d);
    }
    void Release(BlendStateHandle h) override { ++releases, m_inner->Release(h); }
    void Release(DepthStencilStateHandle h) override { ++releases, m_inner->Release(h); }
    void Release(RasterizerStateHandle h) override { ++releases, m_inner->Release(h); }
    void Release(SamplerHandle h) override { ++releases, m_inner->Release(h); }
    void BindBlendState(BlendStateHandle h, const float* f, uint32_t m) override { m_inner->BindBlendState(h, f, m); }
    void BindDepthStencilState(DepthStencilStateHandle h, uint32_t r) override {
        last_stencil_ref = r;
        m_inner->BindDepthStencilState(h, r);
    }
    void BindRasterizerState(RasterizerStateHandle h) override { m_inner->BindRasterizerState(h); }
    void BindSamplers(int first, int count, const SamplerHandle* s) override {
        bound_sampler_counts.push_back(count);
        m_inner->BindSamplers(first, count, s);
    }
    BufferHandle CreateBuffer(BufferKind k, uint32_t size, const void* data) override {
        if (k == BufferKind::Constant) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            constant_data.emplace_back(p, p + size);
        }
        return m_inner->CreateBuffer(k, size, data);
    }
    void UpdateBuffer(BufferHandle h, uint32_t off, const void* data, uint32_t size) override {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        constant_data.emplace_back(p, p + size);
        m_inner->UpdateBuffer(h, off, data, size);
    }
    void Release(BufferHandle h) override { m_inner->Release(h); }
    void BindConstantBuffer(ShaderStage st, int slot, BufferHandle h) override {
        constant_binds.push_back({int(st), slot});
        m_inner->BindConstantBuffer(st, slot, h);
    }
    void BindVertexBuffer(BufferHandle h) override { m_inner->BindVertexBuffer(h); }
    TextureHandle CreateTexture(const TextureDesc& d, const void* p) override { return m_inner->CreateTexture(d, p); }
    void Release(TextureHandle h) override { m_inner->Release(h); }
    bool TextureSize(TextureHandle h, int* w, int* ht, TextureFormat* f) const override {
        return m_inner->TextureSize(h, w, ht, f);
    }
    void WriteTexture(TextureHandle h, int x, int y, int w, int ht, const void* p) override {
        m_inner->WriteTexture(h, x, y, w, ht, p);
    }
    bool ReadTexture(TextureHandle h, int x, int y, int w, int ht, void* out) override {
        return m_inner->ReadTexture(h, x, y, w, ht, out);
    }
    void BindTexture(int s, TextureHandle h) override { m_inner->BindTexture(s, h); }
    void SetRenderTarget(TextureHandle h) override { m_inner->SetRenderTarget(h); }
    ProgramHandle CreateProgram(const ProgramDesc& d, std::string* e) override { return m_inner->CreateProgram(d, e); }
    void Release(ProgramHandle h) override { m_inner->Release(h); }
    void BindProgram(ProgramHandle h) override { m_inner->BindProgram(h); }
    void SetViewport(const Viewport& v) override { m_inner->SetViewport(v); }
    void SetScissor(const Rect& r) override { m_inner->SetScissor(r); }
    void Clear(uint32_t f, const float* c, float d, uint8_t s) override { m_inner->Clear(f, c, d, s); }
    void Draw(Primitive p, int f, int c) override { m_inner->Draw(p, f, c); }
    void DrawIndexed(Primitive p, BufferHandle i, int f, int c, int b) override { m_inner->DrawIndexed(p, i, f, c, b); }
    void Finish() override {}

private:
    std::unique_ptr<IDevice> m_inner;
};

}  // namespace gfx_test
