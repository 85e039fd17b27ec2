// The graphics device interface the engine draws through, in engine types; back ends are gl33/ and null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gpu {

// A typed handle: a slot index plus the slot's generation when the object was made. Index 0 is
// the null handle; a stale handle (generation no longer matching) is ignored by every call.
template <class Tag>
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const Handle&) const = default;
};
using TextureHandle = Handle<struct TextureTag>;
using SamplerHandle = Handle<struct SamplerTag>;
using BlendStateHandle = Handle<struct BlendStateTag>;
using DepthStencilStateHandle = Handle<struct DepthStencilStateTag>;
using RasterizerStateHandle = Handle<struct RasterizerStateTag>;
using BufferHandle = Handle<struct BufferTag>;
using ProgramHandle = Handle<struct ProgramTag>;
using InputLayoutHandle = Handle<struct InputLayoutTag>;

// The enumerations carry the numbering the engine's state tables are written in, so the engine
// can hand values straight through; each back end maps them to its own API.
enum class BlendFactor : uint8_t {
    Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
    DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
    BlendFactor = 14, InvBlendFactor = 15
};
enum class BlendOp : uint8_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class Comparison : uint8_t {
    Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8
};
enum class StencilOp : uint8_t {
    Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8
};
enum class FillMode : uint8_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint8_t { None = 1, Front = 2, Back = 3 };
enum class TextureAddress : uint8_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

// Sampler filter bits: mip linear, magnification linear, minification linear; or anisotropic.
constexpr uint32_t k_filter_mip_linear = 0x1;
constexpr uint32_t k_filter_mag_linear = 0x4;
constexpr uint32_t k_filter_min_linear = 0x10;
constexpr uint32_t k_filter_anisotropic = 0x55;

struct BlendDesc {
    bool enable = false;
    BlendFactor src = BlendFactor::One, dest = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    BlendFactor src_alpha = BlendFactor::One, dest_alpha = BlendFactor::Zero;
    BlendOp op_alpha = BlendOp::Add;
    uint8_t write_mask = 15;  // bit 0 red, 1 green, 2 blue, 3 alpha
    bool operator==(const BlendDesc&) const = default;
};

struct StencilFaceDesc {
    StencilOp fail = StencilOp::Keep, depth_fail = StencilOp::Keep, pass = StencilOp::Keep;
    Comparison func = Comparison::Always;
    bool operator==(const StencilFaceDesc&) const = default;
};

struct DepthStencilDesc {
    bool depth_enable = false;
    bool depth_write = true;
    Comparison depth_func = Comparison::Less;
    bool stencil_enable = false;
    uint8_t stencil_read_mask = 0xFF, stencil_write_mask = 0xFF;
    StencilFaceDesc front, back;
    bool operator==(const DepthStencilDesc&) const = default;
};

// Front faces are those wound clockwise on screen (y down) unless front_ccw is set.
struct RasterizerDesc {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::None;
    bool front_ccw = false;
    bool depth_clip = true;
    bool scissor = true;
    bool operator==(const RasterizerDesc&) const = default;
};

struct SamplerDesc {
    uint32_t filter = k_filter_mag_linear | k_filter_min_linear;
    TextureAddress address_u = TextureAddress::Clamp, address_v = TextureAddress::Clamp,
                   address_w = TextureAddress::Clamp;
    float mip_bias = 0.0f;
    uint32_t max_anisotropy = 1;
    Comparison comparison = Comparison::Never;
    float min_lod = 0.0f, max_lod = 16.0f;
    bool operator==(const SamplerDesc&) const = default;
};

// Bgra4 is 16 bits a pixel with blue in bits 0-3 and alpha in 12-15. Bc1/Bc2/Bc3/Bc7 are
// block compressed (4 x 4 pixel blocks of 8 or 16 bytes) and cannot be render targets.
enum class TextureFormat : uint8_t { Rgba8, R8, Rg8, Rgba16F, R16F, R32F, Rgba32F, Bgra4, Bc1, Bc2, Bc3, Bc7 };
// Bytes per pixel of an uncompressed format; 0 for the block-compressed ones.
int FormatBytesPerPixel(TextureFormat format);
// Bytes of one 4 x 4 block of a compressed format; 0 for the others.
int FormatBlockBytes(TextureFormat format);
// Bytes a width x height level occupies, packed rows (whole blocks for compressed formats).
size_t TextureLevelBytes(TextureFormat format, int width, int height);

struct TextureDesc {
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::Rgba8;
    bool render_target = false;
    // Levels of the mip chain; every level starts zeroed except level 0 when pixels are given.
    int mip_levels = 1;
    // Render targets only: with samples >= 2 drawing goes to a multisampled surface that
    // ResolveTexture copies into the texture; with depth the target owns a 24-bit depth and
    // 8-bit stencil buffer (multisampled like the colour).
    int samples = 1;
    bool depth = true;
};

enum class BufferKind : uint8_t { Vertex, Index, Constant };
enum class ShaderStage : uint8_t { Vertex, Pixel };
enum class Primitive : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };
enum class AttributeType : uint8_t { Float, UByteNorm, UByte };

struct VertexAttribute {
    const char* name;  // the input's name in the vertex program
    AttributeType type;
    int components;
    int offset;
};

// Programs are written in the back end's shading language. Constant buffers are uniform
// blocks named vs_cb<slot> and ps_cb<slot>; textures are samplers named tex<stage>.
struct ProgramDesc {
    std::string vertex_source;
    std::string pixel_source;
    std::vector<VertexAttribute> attributes;
    int stride = 0;
};

// One element of an input layout: the vertex program's input location it feeds.
struct LayoutElement {
    int location;
    AttributeType type;
    int components;
    int offset;
};

// What a linked program declares, found by asking the driver. Uniform blocks become constant
// buffers bound at (stage, slot); uniforms outside blocks live in one "globals" block of
// CPU memory that UploadProgramGlobals sends (block -1, offsets into that memory, every array
// element on its own 16 bytes).
struct ProgramReflection {
    struct Block {
        std::string name;
        ShaderStage stage;
        int slot;
        int size;
    };
    // kind: 1 bool, 2 int, 3 float, 5 matrix (columns x rows floats), 6 unsigned.
    struct Variable {
        std::string name;
        int block;  // index into blocks, or -1 for the globals block
        int offset, size, kind, columns, rows, array_elements;
    };
    struct Sampler {
        std::string name;
        int unit;
    };
    struct Attribute {
        std::string name;
        int location;
    };
    std::vector<Block> blocks;
    std::vector<Variable> variables;
    std::vector<Sampler> samplers;
    std::vector<Attribute> attributes;
    int globals_size = 0;
};

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr uint32_t k_clear_colour = 1, k_clear_depth = 2, k_clear_stencil = 4;

enum class Result : uint8_t { Ok, DeviceRemoved, DeviceReset, InvalidCall, Failed };

struct DeviceInfo {
    std::string name;      // back end, e.g. "gl33" or "null"
    std::string renderer;  // what drives it
    bool top_left_origin = true;  // false when the back end flips in its projection instead
    // Whether making a texture ahead of its first use pays. It does where someone watches the
    // frames: a frame that finds its textures made never waits for them. Where nobody does (the
    // null device) a texture the game asks to have ready is made only once its pixels are
    // needed, so the images a run never shows are never decoded.
    bool prefetch_pays = true;
    int display_width = 0, display_height = 0;
};

// One device with its immediate context. The later calls (several targets, mip levels,
// multisampling, reflection, input layouts) have plain fallbacks so small test devices need
// not spell them out. Coordinates are top-left based everywhere: viewport,
// scissor, texture rows and read-back rows start at the top, as the engine's conventions want.
// All calls are made on the main thread.
class IDevice {
public:
    virtual ~IDevice() = default;
    virtual const DeviceInfo& Info() const = 0;

    // Swap chain: the window's back buffer (none for a headless device).
    virtual Result ResizeSwapChain(int width, int height) = 0;
    virtual void SwapChainSize(int* width, int* height) const = 0;
    // Copies the frame texture onto the back buffer scaled to it, then shows it. Interval 0
    // presents at once, 1 waits for the next vertical blank where the back end can.
    virtual Result Present(TextureHandle frame, int sync_interval) = 0;

    // State objects, made from descriptions and bound whole.
    virtual BlendStateHandle CreateBlendState(const BlendDesc& desc) = 0;
    virtual DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& desc) = 0;
    virtual RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& desc) = 0;
    virtual SamplerHandle CreateSampler(const SamplerDesc& desc) = 0;
    virtual void Release(BlendStateHandle h) = 0;
    virtual void Release(DepthStencilStateHandle h) = 0;
    virtual void Release(RasterizerStateHandle h) = 0;
    virtual void Release(SamplerHandle h) = 0;
    virtual void BindBlendState(BlendStateHandle h, const float factor[4], uint32_t sample_mask) = 0;
    virtual void BindDepthStencilState(DepthStencilStateHandle h, uint32_t stencil_ref) = 0;
    virtual void BindRasterizerState(RasterizerStateHandle h) = 0;
    // Binds samplers first .. first + count - 1 of the pixel stage.
    virtual void BindSamplers(int first, int count, const SamplerHandle* samplers) = 0;

    // Buffers. Constant buffers bind to a stage and slot.
    virtual BufferHandle CreateBuffer(BufferKind kind, uint32_t size, const void* data) = 0;
    virtual void UpdateBuffer(BufferHandle h, uint32_t offset, const void* data, uint32_t size) = 0;
    // Bytes offset .. offset + size - 1 of a vertex buffer to write into where the device keeps
    // them, their old contents dropped; null when the device has no such way (the bytes then
    // go through UpdateBuffer). The buffer is not drawn from until UnmapBuffer hands the range
    // back with its first `written` bytes filled.
    virtual uint8_t* MapBuffer(BufferHandle, uint32_t /*offset*/, uint32_t /*size*/) { return nullptr; }
    virtual void UnmapBuffer(BufferHandle, uint32_t /*written*/) {}
    virtual void Release(BufferHandle h) = 0;
    virtual void BindConstantBuffer(ShaderStage stage, int slot, BufferHandle h) = 0;
    virtual void BindVertexBuffer(BufferHandle h) = 0;

    // Textures: pixels rows from the top, tightly packed; null pixels leave them zero.
    virtual TextureHandle CreateTexture(const TextureDesc& desc, const void* pixels) = 0;
    virtual void Release(TextureHandle h) = 0;
    virtual bool TextureSize(TextureHandle h, int* width, int* height, TextureFormat* format) const = 0;
    virtual void WriteTexture(TextureHandle h, int x, int y, int width, int height, const void* pixels) = 0;
    // Copies a rectangle, already inside the texture, into out (rows from the top, packed).
    virtual bool ReadTexture(TextureHandle h, int x, int y, int width, int height, void* out) = 0;
    virtual void BindTexture(int stage, TextureHandle h) = 0;
    // Makes a render-target texture the target of drawing and clears; null unbinds.
    virtual void SetRenderTarget(TextureHandle h) = 0;
    // Up to four colour targets (null slots skipped) and the target whose depth buffer is used.
    // All null falls back to no target, as SetRenderTarget with null.
    virtual void SetRenderTargets(const TextureHandle colour[4], TextureHandle) { SetRenderTarget(colour[0]); }
    // Writes a rectangle of one mip level; for compressed formats x, y are multiples of 4 and
    // the data is whole blocks.
    virtual void WriteTextureLevel(TextureHandle h, int level, int x, int y, int width, int height,
                                   const void* pixels) {
        if (level == 0) WriteTexture(h, x, y, width, height, pixels);
    }
    // Reads a whole mip level (TextureLevelBytes of its size); compressed levels come back as blocks.
    virtual bool ReadTextureLevel(TextureHandle, int, void*) { return false; }
    // Largest sample count a render target of the format can have (1 = no multisampling).
    virtual int MaxSamples(TextureFormat) const { return 1; }
    // Whether a render target of the format, with its depth buffer, can have exactly this many
    // samples (a device that would give more when asked for this count answers false).
    virtual bool SupportsSamples(TextureFormat format, int samples) const {
        return samples >= 2 && samples <= MaxSamples(format);
    }
    // Copies a multisampled target's drawing into its texture; nothing for other textures.
    virtual void ResolveTexture(TextureHandle) {}
    // Copies all of source onto target, pixel for pixel, whatever the scissor, write mask and
    // blend say: both render targets of one size and format, neither multisampled. False (and
    // nothing done) when they are not, or when the back end has no copy (the caller draws).
    virtual bool CopyTexture(TextureHandle, TextureHandle) { return false; }
    // The texture's pixels are no longer needed: until it is next written they are undefined,
    // and the device may leave out work done only to keep them (a copy waiting to be made onto
    // it). Textures copied from it keep what it held.
    virtual void DiscardTexture(TextureHandle) {}

    // On failure *error starts with "vertex: ", "pixel: " or "link: " by what failed.
    virtual ProgramHandle CreateProgram(const ProgramDesc& desc, std::string* error) = 0;
    virtual void Release(ProgramHandle h) = 0;
    virtual void BindProgram(ProgramHandle h) = 0;
    virtual bool ReflectProgram(ProgramHandle, ProgramReflection*) { return false; }
    // Sends the program's globals block (ProgramReflection::globals_size bytes).
    virtual void UploadProgramGlobals(ProgramHandle, const void*, uint32_t) {}
    // An input layout feeds the bound vertex buffer to program inputs by location. While one
    // is bound it replaces the attributes the bound program was created with.
    virtual InputLayoutHandle CreateInputLayout(const LayoutElement*, int, int) { return {}; }
    virtual void Release(InputLayoutHandle) {}
    virtual void BindInputLayout(InputLayoutHandle) {}

    virtual void SetViewport(const Viewport& vp) = 0;
    virtual void SetScissor(const Rect& r) = 0;
    // Clears the whole current target (viewport and scissor do not limit it).
    virtual void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) = 0;
    virtual void Draw(Primitive primitive, int first_vertex, int vertex_count) = 0;
    // Draws index_count 16-bit indices of an index buffer, from first_index on; each index
    // counts from base_vertex in the bound vertex buffer.
    virtual void DrawIndexed(Primitive primitive, BufferHandle indices, int first_index, int index_count,
                             int base_vertex) = 0;
    // Waits until the device has done everything submitted.
    virtual void Finish() = 0;
};

// The null device: accepts every call, keeps objects and texture pixels in memory (so writes
// read back) but draws nothing. Deterministic and threadless.
class NullDevice;
std::unique_ptr<IDevice> CreateNullDevice(int display_width = 1920, int display_height = 1080);

// Test support for the null device: the next Present answers this result (once).
void NullDevice_FailNextPresent(IDevice& device, Result result);
// Counters of the null device: objects alive, presents done.
struct NullDeviceStats {
    int live_objects = 0;
    int presents = 0;
    int draws = 0;
    int clears = 0;
};
NullDeviceStats NullDevice_Stats(const IDevice& device);

}  // namespace platform::gpu
