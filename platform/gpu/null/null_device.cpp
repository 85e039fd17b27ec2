// The null graphics device: keeps objects and texture pixels, draws nothing, presents nowhere.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/handle_pool.h"

namespace platform::gpu {

namespace {

struct NullTexture {
    TextureDesc desc;
    std::vector<uint8_t> pixels;               // level 0
    std::vector<std::vector<uint8_t>> levels;  // levels 1 and up
    // A clear is kept as its colour until level 0 is next read or written: frames clear their
    // targets every frame and are rarely read back, so the pixels are filled only when asked.
    bool clear_pending = false;
    uint8_t clear_colour[4] = {};
};
struct NullLayout {
    std::vector<LayoutElement> elements;
    int stride = 0;
};

int LevelSide(int side, int level) {
    const int s = side >> level;
    return s < 1 ? 1 : s;
}
// A buffer of the null device is its handle alone: nothing reads a buffer back, so what is
// handed to it, made or updated, is dropped. A board frame updates its vertex buffers with some
// hundreds of kilobytes, which a copy kept for nothing would cost.
struct NullBuffer {};

// The vertex inputs a program's source declares at its top level ("in vec3 in_POSITION;",
// with "layout(location = N)" before it or else numbered in order), so that input layouts can
// be made for the null device's programs as for compiled ones: without them no draw would get
// as far as the device. Bodies and blocks are skipped; nothing else is checked.
std::vector<ProgramReflection::Attribute> DeclaredInputs(const std::string& source) {
    std::vector<ProgramReflection::Attribute> inputs;
    int depth = 0, next_location = 0;
    std::string statement;
    auto finish = [&] {
        std::string rest = statement;
        statement.clear();
        int location = -1;
        const size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) return;
        rest.erase(0, start);
        if (rest.rfind("layout", 0) == 0) {
            const size_t open = rest.find('('), close = rest.find(')');
            if (open == std::string::npos || close == std::string::npos || close < open) return;
            const std::string qualifiers = rest.substr(open + 1, close - open - 1);
            const size_t key = qualifiers.find("location");
            const size_t equals = key == std::string::npos ? key : qualifiers.find('=', key);
            if (equals != std::string::npos) location = std::atoi(qualifiers.c_str() + equals + 1);
            rest.erase(0, close + 1);
        }
        std::vector<std::string> words;
        std::string word;
        for (char c : rest + " ") {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (words.size() < 3 || words[words.size() - 3] != "in") return;
        inputs.push_back({words.back(), location >= 0 ? location : next_location});
        next_location = inputs.back().location + 1;
    };
    for (char c : source) {
        if (c == '{') {
            if (depth++ == 0) statement.clear();
        } else if (c == '}') {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            if (c == ';') finish();
            else statement += c;
        }
    }
    return inputs;
}

}  // namespace

class NullDevice final : public IDevice {
public:
    NullDevice(int display_width, int display_height) {
        m_info.name = "null";
        m_info.renderer = "null device (draws nothing)";
        m_info.display_width = display_width;
        m_info.display_height = display_height;
        m_info.prefetch_pays = false;
    }

    const DeviceInfo& Info() const override { return m_info; }
    Result ResizeSwapChain(int width, int height) override {
        m_swap_w = width;
        m_swap_h = height;
        return Result::Ok;
    }
    void SwapChainSize(int* width, int* height) const override {
        *width = m_swap_w;
        *height = m_swap_h;
    }
    Result Present(TextureHandle, int) override {
        Result r = m_next_present;
        m_next_present = Result::Ok;
        if (r == Result::Ok) ++m_stats.presents;
        return r;
    }

    BlendStateHandle CreateBlendState(const BlendDesc& d) override { return m_blend.Add(d); }
    DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& d) override { return m_depth.Add(d); }
    RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& d) override { return m_raster.Add(d); }
    SamplerHandle CreateSampler(const SamplerDesc& d) override { return m_samplers.Add(d); }
    void Release(BlendStateHandle h) override { m_blend.Remove(h); }
    void Release(DepthStencilStateHandle h) override { m_depth.Remove(h); }
    void Release(RasterizerStateHandle h) override { m_raster.Remove(h); }
    void Release(SamplerHandle h) override { m_samplers.Remove(h); }
    void BindBlendState(BlendStateHandle, const float*, uint32_t) override {}
    void BindDepthStencilState(DepthStencilStateHandle, uint32_t) override {}
    void BindRasterizerState(RasterizerStateHandle) override {}
    void BindSamplers(int, int, const SamplerHandle*) override {}

    BufferHandle CreateBuffer(BufferKind, uint32_t, const void*) override { return m_buffers.Add(NullBuffer{}); }
    void UpdateBuffer(BufferHandle, uint32_t, const void*, uint32_t) override {}
    void Release(BufferHandle h) override { m_buffers.Remove(h); }
    void BindConstantBuffer(ShaderStage, int, BufferHandle) override {}
    void BindVertexBuffer(BufferHandle) override {}

    TextureHandle CreateTexture(const TextureDesc& desc, const void* pixels) override {
        if (desc.width <= 0 || desc.height <= 0) return {};
        if (desc.render_target && FormatBlockBytes(desc.format)) return {};
        NullTexture t;
        t.desc = desc;
        size_t bytes = TextureLevelBytes(desc.format, desc.width, desc.height);
        // Copied in as the vector is made, not over zeros written first: a game's texture page
        // is megabytes, and every test on this device makes the pages its first frames draw.
        if (pixels) {
            const auto* p = static_cast<const uint8_t*>(pixels);
            t.pixels.assign(p, p + bytes);
        } else {
            t.pixels.assign(bytes, 0);
        }
        for (int level = 1; level < desc.mip_levels; ++level)
            t.levels.emplace_back(TextureLevelBytes(desc.format, LevelSide(desc.width, level),
                                                    LevelSide(desc.height, level)), uint8_t(0));
        return m_textures.Add(std::move(t));
    }
    void Release(TextureHandle h) override { m_textures.Remove(h); }
    bool TextureSize(TextureHandle h, int* w, int* ht, TextureFormat* f) const override {
        const NullTexture* t = m_textures.Get(h);
        if (!t) return false;
        if (w) *w = t->desc.width;
        if (ht) *ht = t->desc.height;
        if (f) *f = t->desc.format;
        return true;
    }
    void WriteTexture(TextureHandle h, int x, int y, int w, int ht, const void* pixels) override {
        CopyRect(h, x, y, w, ht, const_cast<void*>(pixels), true);
    }
    bool ReadTexture(TextureHandle h, int x, int y, int w, int ht, void* out) override {
        return CopyRect(h, x, y, w, ht, out, false);
    }
    void BindTexture(int, TextureHandle) override {}
    void SetRenderTarget(TextureHandle h) override { m_target = h; }
    void SetRenderTargets(const TextureHandle colour[4], TextureHandle depth) override {
        m_target = colour[0] ? colour[0] : depth;
    }
    void WriteTextureLevel(TextureHandle h, int level, int x, int y, int w, int ht, const void* pixels) override {
        if (level == 0 && !FormatBlockBytes(FormatOf(h))) {
            WriteTexture(h, x, y, w, ht, pixels);
            return;
        }
        // Compressed data and smaller levels are kept whole: only full-level writes are taken.
        std::vector<uint8_t>* bytes = Level(h, level);
        NullTexture* t = m_textures.Get(h);
        if (!bytes || !t || x != 0 || y != 0) return;
        if (w != LevelSide(t->desc.width, level) || ht != LevelSide(t->desc.height, level)) {
            if (FormatBlockBytes(t->desc.format)) return;
            CopyLevelRect(*bytes, LevelSide(t->desc.width, level), FormatBytesPerPixel(t->desc.format), w, ht,
                          pixels);
            return;
        }
        std::memcpy(bytes->data(), pixels, bytes->size());
    }
    bool ReadTextureLevel(TextureHandle h, int level, void* out) override {
        std::vector<uint8_t>* bytes = Level(h, level);
        if (!bytes) return false;
        std::memcpy(out, bytes->data(), bytes->size());
        return true;
    }
    int MaxSamples(TextureFormat) const override { return 1; }
    void ResolveTexture(TextureHandle) override {}

    ProgramHandle CreateProgram(const ProgramDesc& desc, std::string*) override {
        return m_programs.Add(DeclaredInputs(desc.vertex_source));
    }
    void Release(ProgramHandle h) override { m_programs.Remove(h); }
    void BindProgram(ProgramHandle) override {}
    // The null device compiles nothing: its programs declare only the vertex inputs their
    // source names, and no constants or samplers.
    bool ReflectProgram(ProgramHandle h, ProgramReflection* out) override {
        const std::vector<ProgramReflection::Attribute>* inputs = m_programs.Get(h);
        if (!inputs) return false;
        *out = ProgramReflection{};
        out->attributes = *inputs;
        return true;
    }
    void UploadProgramGlobals(ProgramHandle, const void*, uint32_t) override {}
    InputLayoutHandle CreateInputLayout(const LayoutElement* elements, int count, int stride) override {
        NullLayout l;
        l.elements.assign(elements, elements + count);
        l.stride = stride;
        return m_layouts.Add(std::move(l));
    }
    void Release(InputLayoutHandle h) override { m_layouts.Remove(h); }
    void BindInputLayout(InputLayoutHandle) override {}

    void SetViewport(const Viewport&) override {}
    void SetScissor(const Rect&) override {}
    // A clear is the one drawing operation the null device carries out, so frame read-back
    // shows the clear colour in runs without a GPU.
    void Clear(uint32_t flags, const float rgba[4], float, uint8_t) override {
        ++m_stats.clears;
        NullTexture* t = m_textures.Get(m_target);
        if (!t || !(flags & k_clear_colour) || t->desc.format != TextureFormat::Rgba8) return;
        uint8_t px[4];
        for (int i = 0; i < 4; ++i) {
            float c = rgba[i] < 0 ? 0 : (rgba[i] > 1 ? 1 : rgba[i]);
            px[i] = static_cast<uint8_t>(c * 255.0f + 0.5f);
        }
        t->clear_pending = true;
        std::memcpy(t->clear_colour, px, 4);
    }
    void Draw(Primitive, int, int) override { ++m_stats.draws; }
    void DrawIndexed(Primitive, BufferHandle, int, int, int) override { ++m_stats.draws; }
    void Finish() override {}

    void FailNextPresent(Result r) { m_next_present = r; }
    NullDeviceStats Stats() const {
        NullDeviceStats s = m_stats;
        s.live_objects = m_blend.Live() + m_depth.Live() + m_raster.Live() + m_samplers.Live() +
                         m_buffers.Live() + m_textures.Live() + m_programs.Live() + m_layouts.Live();
        return s;
    }

private:
    // Level 0 as the device's calls have left it: a pending clear is carried out first.
    static std::vector<uint8_t>& Pixels(NullTexture& t) {
        if (t.clear_pending) {
            t.clear_pending = false;
            FillPixels(t.pixels, t.clear_colour);
        }
        return t.pixels;
    }
    // Every whole pixel of the image takes the colour: the first pixel is written and the
    // filled part copied onto the rest, doubling, so a frame-sized clear is a few block copies
    // rather than a copy per pixel.
    static void FillPixels(std::vector<uint8_t>& pixels, const uint8_t px[4]) {
        const size_t size = pixels.size() / 4 * 4;
        if (size == 0) return;
        uint8_t* p = pixels.data();
        std::memcpy(p, px, 4);
        for (size_t filled = 4; filled < size;) {
            const size_t n = filled < size - filled ? filled : size - filled;
            std::memcpy(p + filled, p, n);
            filled += n;
        }
    }
    TextureFormat FormatOf(TextureHandle h) {
        NullTexture* t = m_textures.Get(h);
        return t ? t->desc.format : TextureFormat::Rgba8;
    }
    std::vector<uint8_t>* Level(TextureHandle h, int level) {
        NullTexture* t = m_textures.Get(h);
        if (!t || level < 0 || level >= t->desc.mip_levels) return nullptr;
        return level == 0 ? &Pixels(*t) : &t->levels[size_t(level - 1)];
    }
    static void CopyLevelRect(std::vector<uint8_t>& bytes, int level_w, int bpp, int w, int h, const void* pixels) {
        for (int row = 0; row < h; ++row)
            std::memcpy(&bytes[size_t(row) * level_w * bpp], static_cast<const uint8_t*>(pixels) + size_t(row) * w * bpp,
                        size_t(w) * bpp);
    }
    bool CopyRect(TextureHandle h, int x, int y, int w, int ht, void* data, bool write) {
        NullTexture* t = m_textures.Get(h);
        if (!t || x < 0 || y < 0 || w <= 0 || ht <= 0 || x + w > t->desc.width || y + ht > t->desc.height)
            return false;
        const int bpp = FormatBytesPerPixel(t->desc.format);
        if (bpp == 0) return false;
        std::vector<uint8_t>& pixels = Pixels(*t);
        for (int row = 0; row < ht; ++row) {
            uint8_t* tex = &pixels[(size_t(y + row) * t->desc.width + x) * bpp];
            uint8_t* mem = static_cast<uint8_t*>(data) + size_t(row) * w * bpp;
            if (write)
                std::memcpy(tex, mem, size_t(w) * bpp);
            else
                std::memcpy(mem, tex, size_t(w) * bpp);
        }
        return true;
    }

    DeviceInfo m_info;
    int m_swap_w = 0, m_swap_h = 0;
    Result m_next_present = Result::Ok;
    TextureHandle m_target;
    NullDeviceStats m_stats;
    HandlePool<BlendStateHandle, BlendDesc> m_blend;
    HandlePool<DepthStencilStateHandle, DepthStencilDesc> m_depth;
    HandlePool<RasterizerStateHandle, RasterizerDesc> m_raster;
    HandlePool<SamplerHandle, SamplerDesc> m_samplers;
    HandlePool<BufferHandle, NullBuffer> m_buffers;
    HandlePool<TextureHandle, NullTexture> m_textures;
    HandlePool<ProgramHandle, std::vector<ProgramReflection::Attribute>> m_programs;
    HandlePool<InputLayoutHandle, NullLayout> m_layouts;
};

std::unique_ptr<IDevice> CreateNullDevice(int display_width, int display_height) {
    return std::make_unique<NullDevice>(display_width, display_height);
}

void NullDevice_FailNextPresent(IDevice& device, Result result) {
    if (auto* d = dynamic_cast<NullDevice*>(&device)) d->FailNextPresent(result);
}

NullDeviceStats NullDevice_Stats(const IDevice& device) {
    if (auto* d = dynamic_cast<const NullDevice*>(&device)) return d->Stats();
    return {};
}

}  // namespace platform::gpu
