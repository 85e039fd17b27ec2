// The OpenGL 3.3 core device: state objects, buffers, textures, programs, offscreen targets, present.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/gl33/gl33_context.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "platform/gpu/gl33/gl33_maps.h"
#include "platform/gpu/gl33/gl33_reflect.h"
#include "platform/gpu/handle_pool.h"

namespace platform::gpu {

namespace {

struct GlTexture {
    GLuint name = 0;
    GLuint fbo = 0;           // render targets: the framebuffer drawing goes to
    GLuint depth_stencil = 0; // render targets with depth: 24-bit depth, 8-bit stencil
    GLuint msaa_colour = 0;   // multisampled targets: the surface drawn into
    GLuint resolve_fbo = 0;   // multisampled targets: the texture as colour 0, resolves land here
    TextureDesc desc;
    // What the texture holds, so that work which would change nothing can be left out: its
    // version moves on with every write; the last clear of its own framebuffer and the last
    // whole copy onto it are kept with the version they left.
    uint64_t version = 0;
    uint64_t cleared_version = 0;
    uint32_t clear_flags = 0;
    float clear_rgba[4] = {};
    float clear_depth = 0;
    uint8_t clear_stencil = 0;
    uint64_t copied_version = 0;
    TextureHandle copied_from;
    uint64_t source_version = 0;
    // A whole copy onto the texture that has not been made yet (see CopyTexture): the texture
    // stands for the pixels of this source until something reads it or writes either of them.
    TextureHandle pending_from;
    // The pixels the pending copy stands for are those the window's buffer holds for its
    // source (see EnterWindowOnClear), not the source's own storage.
    bool pending_in_window = false;
    // A depth and stencil clear the texture's own depth buffer is owed: while the texture was
    // drawn in the window nothing but this clear touched its depth and stencil.
    bool owes_depth_clear = false;
    float owed_depth = 1;
    uint8_t owed_stencil = 0;
    // The framebuffer whose colour 0 holds the texture's own pixels.
    GLuint ReadFbo() const { return resolve_fbo ? resolve_fbo : fbo; }
};
struct GlLayout {
    std::vector<LayoutElement> elements;
    int stride = 0;
};

struct GlBuffer {
    GLuint name = 0;
    GLenum target = 0;
    uint32_t size = 0;
    // How far the buffer holds bytes written through it, and how far draws made since the last
    // map that waited for the buffer may read it: a range at or past `drawn_end` is read by no
    // pending draw, so it is written without waiting (the batcher's ring appends each batch past
    // the one before, all through a frame).
    uint32_t written_end = 0;
    uint32_t drawn_end = 0;
    uint32_t mapped_at = 0, mapped_size = 0;  // the range mapped now
};
struct GlProgram {
    GLuint name = 0;
    std::vector<VertexAttribute> attributes;
    int stride = 0;
    std::vector<GlGlobal> globals;
    ProgramReflection reflection;
    // The globals block as last sent; the program keeps those values until they are sent anew.
    std::vector<uint8_t> sent;
    // The pixel program depends on which way window rows run (fragment position, point
    // coordinate, vertical derivative): it is never drawn with into the window's buffer.
    bool reads_row_order = false;
};

// Binding points: vertex-stage slots 0..15, then pixel-stage slots 0..15. Script programs'
// own blocks take vertex-stage slots from 8 up, clear of the built-in shaders' slots.
constexpr int k_constant_slots = 16;
constexpr int k_program_block_slot = 8;

// What an unbound depth-stencil state means: depth test and write on, less, no stencil.
DepthStencilDesc DefaultDepthStencil() {
    DepthStencilDesc d;
    d.depth_enable = true;
    return d;
}

GLint BindingPoint(ShaderStage stage, int slot) { return (stage == ShaderStage::Vertex ? 0 : k_constant_slots) + slot; }

}  // namespace

class Gl33Device final : public IDevice {
public:
    explicit Gl33Device(std::unique_ptr<GlContext> context) : m_context(std::move(context)) {}
    ~Gl33Device() override {
        m_textures.ForEach([](GlTexture& t) { DeleteTexture(t); });
        m_buffers.ForEach([](GlBuffer& b) { glDeleteBuffers(1, &b.name); });
        m_samplers.ForEach([](GLuint& s) { glDeleteSamplers(1, &s); });
        m_programs.ForEach([](GlProgram& p) { glDeleteProgram(p.name); });
        if (m_scratch_fbo) glDeleteFramebuffers(1, &m_scratch_fbo);
        if (m_mrt_fbo) glDeleteFramebuffers(1, &m_mrt_fbo);
        if (m_vao) glDeleteVertexArrays(1, &m_vao);
    }

    bool Init(std::string* error) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < 33) {
            if (error) *error = "OpenGL 3.3 core is not available";
            return false;
        }
        m_info.name = "gl33";
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        m_info.renderer = std::string(renderer ? renderer : "?") + " | " + (version ? version : "?") + " | " +
                          m_context->Describe();
        // Upper-left origin and a 0..1 depth range make viewports, scissors, texture rows and
        // read-back rows line up with the engine's conventions without flipping anything.
        auto clip_control = reinterpret_cast<void (*)(GLenum, GLenum)>(m_context->GetProcAddress("glClipControl"));
        if (clip_control && (major * 10 + minor >= 45 || HasGlExtension("GL_ARB_clip_control"))) {
            clip_control(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
            m_info.top_left_origin = true;
            m_clip_control = clip_control;
        } else {
            m_info.top_left_origin = false;
        }
        // Mesa's software rasteriser clears a framebuffer tile by tile in its threads, a short
        // fill for each row of each tile, which costs several times a fill of whole rows; its
        // texture clear fills whole rows. Other drivers clear framebuffers their own fast way.
        if (renderer && std::strncmp(renderer, "llvmpipe", 8) == 0 &&
            (major * 10 + minor >= 44 || HasGlExtension("GL_ARB_clear_texture")))
            m_clear_texture = reinterpret_cast<void (*)(GLuint, GLint, GLenum, GLenum, const void*)>(
                m_context->GetProcAddress("glClearTexImage"));
        m_anisotropy = HasGlExtension("GL_ARB_texture_filter_anisotropic") ||
                       HasGlExtension("GL_EXT_texture_filter_anisotropic");
        SDL_DisplayMode mode;
        if (m_context->HasWindow() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            m_info.display_width = mode.w;
            m_info.display_height = mode.h;
        }
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenFramebuffers(1, &m_scratch_fbo);
        glGenFramebuffers(1, &m_mrt_fbo);
        glGetIntegerv(GL_MAX_SAMPLES, &m_max_samples);
        m_sample_counts = QuerySampleCounts(major * 10 + minor >= 42 || HasGlExtension("GL_ARB_internalformat_query"));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glEnable(GL_SCISSOR_TEST);
        m_context->DrawableSize(&m_swap_w, &m_swap_h);
        const bool ok = glGetError() == GL_NO_ERROR;
        // A window whose pixels carry alpha to the screen is never drawn in, and its alpha is
        // set opaque after each copy onto it.
        SDL_Window* window = m_context->HasWindow() ? SDL_GL_GetCurrentWindow() : nullptr;
        m_window_alpha_shows = window && SDL_ISPIXELFORMAT_ALPHA(SDL_GetWindowPixelFormat(window));
        // (The swaps first: until the window's buffer has been drawn to, the driver may not
        // have made the buffers whose sizes are asked for.)
        m_window_direct = m_clip_control && window && !m_window_alpha_shows && WindowBufferKeptOverSwap() &&
                          WindowBufferFitsTargets();
        while (glGetError() != GL_NO_ERROR) {
        }
        return ok;
    }
    // Whether the window's buffer keeps its pixels over a swap, as a texture drawn there must:
    // after two swaps of different clears the buffer holds the second (a driver that swaps
    // between two or more buffers shows the first, or nothing drawn).
    bool WindowBufferKeptOverSwap() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_context->SetSwapInterval(0);
        const float colours[2][3] = {{1, 0, 0}, {0, 1, 0}};
        for (const auto& c : colours) {
            glClearColor(c[0], c[1], c[2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
            m_context->Swap();
        }
        uint8_t pixel[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        return pixel[0] == 0 && pixel[1] == 255 && pixel[2] == 0;
    }
    // Whether the window's buffer can hold what a render target holds: 8-bit colour with
    // alpha, 24-bit depth and 8-bit stencil, one sample.
    static bool WindowBufferFitsTargets() {
        GLint red = 0, alpha = 0, depth = 0, stencil = 0, samples = 1;
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                              &stencil);
        glGetIntegerv(GL_SAMPLES, &samples);
        const GLenum err = glGetError();
        const bool fits = err == GL_NO_ERROR && red == 8 && alpha == 8 && depth == 24 && stencil == 8 &&
                          samples <= 1;
        return fits;
    }

    const DeviceInfo& Info() const override { return m_info; }
    TextureHandle InWindow() const { return m_in_window; }

    Result ResizeSwapChain(int width, int height) override {
        // The window's drawable follows the window; only the recorded size changes here.
        m_swap_w = width;
        m_swap_h = height;
        return Result::Ok;
    }
    void SwapChainSize(int* width, int* height) const override {
        *width = m_swap_w;
        *height = m_swap_h;
    }

    Result Present(TextureHandle frame, int sync_interval) override {
        PayFill();
        if (!m_context->HasWindow()) {
            glFlush();
            return Result::Ok;
        }
        int dw = 0, dh = 0;
        m_context->DrawableSize(&dw, &dh);
        GlTexture* t = m_textures.Get(frame);
        // A frame that only waits for a copy shows its source: the copy is made only if the
        // frame is read or drawn on later.
        TextureHandle shown = frame;
        bool in_window = t && frame == m_in_window;
        if (t && t->pending_from) {
            in_window = t->pending_in_window;
            shown = t->pending_from;
            t = m_textures.Get(shown);
        }
        const bool fits = t && t->fbo && t->desc.width == dw && t->desc.height == dh;
        if (!(in_window && fits)) {
            // Unless the window's buffer holds the frame already (the texture drawn there stays
            // there, the buffer being kept over the swap), it is copied onto the window.
            if (m_in_window) LeaveWindow();
            t = m_textures.Get(shown);
            if (t && t->fbo) {
                // The only flip: frame rows run top-down, the window's default framebuffer bottom-up.
                // A blit rather than a textured draw: on the software rasterizer the blit does its
                // work at once and leaves the swap no second scene to flush and wait for, which costs
                // the calling thread less time a frame than the draw, though more instructions.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, t->ReadFbo());
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glDisable(GL_SCISSOR_TEST);
                glBlitFramebuffer(0, 0, t->desc.width, t->desc.height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                                  (t->desc.width == dw && t->desc.height == dh) ? GL_NEAREST : GL_LINEAR);
                if (m_window_alpha_shows) {
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
                    glClearColor(0, 0, 0, 1);
                    glClear(GL_COLOR_BUFFER_BIT);
                    ApplyBlend();
                }
            }
        }
        m_context->SetSwapInterval(sync_interval);
        m_context->Swap();
        // The swap waits for every call before it.
        m_drawn_since_map = false;
        // The texture shown (the application surface through a waiting copy when nothing was
        // drawn over it, else the frame itself) may be drawn straight into the window next frame.
        t = m_textures.Get(shown);
        m_shown = (m_window_direct && fits && !t->msaa_colour && t->desc.mip_levels == 1 &&
                   t->desc.format == TextureFormat::Rgba8)
                      ? shown
                      : TextureHandle{};
        RestoreTarget();
        ApplyRasterizer();
        return glGetError() == GL_OUT_OF_MEMORY ? Result::Failed : Result::Ok;
    }

    BlendStateHandle CreateBlendState(const BlendDesc& d) override { return m_blend.Add(d); }
    DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& d) override { return m_depth.Add(d); }
    RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& d) override { return m_raster.Add(d); }
    SamplerHandle CreateSampler(const SamplerDesc& d) override {
        GLuint s = 0;
        glGenSamplers(1, &s);
        ApplySamplerDesc(s, d, m_anisotropy);
        return m_samplers.Add(s);
    }
    void Release(BlendStateHandle h) override { m_blend.Remove(h); }
    void Release(DepthStencilStateHandle h) override { m_depth.Remove(h); }
    void Release(RasterizerStateHandle h) override { m_raster.Remove(h); }
    void Release(SamplerHandle h) override {
        if (GLuint* s = m_samplers.Get(h)) {
            // GL unbinds a deleted sampler from every unit, and may give its name out again.
            for (GLuint& bound : m_stage_samplers)
                if (bound == *s) bound = 0;
            glDeleteSamplers(1, s);
        }
        m_samplers.Remove(h);
    }

    void BindBlendState(BlendStateHandle h, const float factor[4], uint32_t) override {
        const BlendDesc* d = m_blend.Get(h);
        m_cur_blend = d ? *d : BlendDesc{};
        std::memcpy(m_blend_factor, factor, sizeof m_blend_factor);
        ApplyBlend();
    }
    void BindDepthStencilState(DepthStencilStateHandle h, uint32_t ref) override {
        const DepthStencilDesc* d = m_depth.Get(h);
        m_cur_depth = d ? *d : DefaultDepthStencil();
        m_stencil_ref = ref;
        ApplyDepthStencil();
    }
    void BindRasterizerState(RasterizerStateHandle h) override {
        const RasterizerDesc* d = m_raster.Get(h);
        m_cur_raster = d ? *d : RasterizerDesc{FillMode::Solid, CullMode::Back, false, true, false};
        ApplyRasterizer();
    }
    void BindSamplers(int first, int count, const SamplerHandle* samplers) override {
        // Every draw's state sets all stages; only the units whose sampler changes are told.
        for (int i = 0; i < count; ++i) {
            const GLuint* s = m_samplers.Get(samplers[i]);
            const GLuint name = s ? *s : 0;
            const int unit = first + i;
            if (unit >= 0 && unit < k_sampler_units) {
                if (m_stage_samplers[unit] == name) continue;
                m_stage_samplers[unit] = name;
            }
            glBindSampler(GLuint(unit), name);
        }
    }

    BufferHandle CreateBuffer(BufferKind kind, uint32_t size, const void* data) override {
        GlBuffer b;
        b.target = kind == BufferKind::Vertex ? GL_ARRAY_BUFFER
                   : kind == BufferKind::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_UNIFORM_BUFFER;
        b.size = size;
        b.written_end = data ? size : 0;
        glGenBuffers(1, &b.name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
        glBufferData(GL_COPY_WRITE_BUFFER, size, data, GL_DYNAMIC_DRAW);
        return m_buffers.Add(b);
    }
    void UpdateBuffer(BufferHandle h, uint32_t offset, const void* data, uint32_t size) override {
        GlBuffer* b = m_buffers.Get(h);
        if (!b || offset > b->size || size > b->size - offset) return;
        glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
        b->written_end = std::max(b->written_end, offset + size);
        if (b->target == GL_ARRAY_BUFFER && offset >= b->drawn_end && size > 0) {
            // No pending draw reads the range (draws read vertex buffers only through the one
            // bound for them, which PrepareDraw marks): written through a map that does not wait
            // for them (a plain update would, on a software rasterizer, finish every draw made
            // from the buffer first).
            void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
            if (p) {
                std::memcpy(p, data, size);
                glUnmapBuffer(GL_COPY_WRITE_BUFFER);
                return;
            }
        }
        if (offset == 0 && size == b->size) {
            // The whole buffer anew (a constant buffer each time its shader's settings change):
            // given fresh storage, so that draws still pending keep the old one and nothing
            // waits for them.
            glBufferData(GL_COPY_WRITE_BUFFER, size, data, GL_DYNAMIC_DRAW);
            return;
        }
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
    }
    // Vertices are written into the driver's own storage, which a software rasterizer reads
    // them from as they are, instead of being copied there from the caller's memory.
    uint8_t* MapBuffer(BufferHandle h, uint32_t offset, uint32_t size) override {
        GlBuffer* b = m_buffers.Get(h);
        if (!b || b->target != GL_ARRAY_BUFFER || size == 0 || offset > b->size || size > b->size - offset)
            return nullptr;
        glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
        GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
        if (offset >= b->drawn_end) {
            // No pending draw reads the range: the map need not wait for them. A software
            // rasterizer would otherwise finish every draw made from the buffer before each
            // batch, one whole pass over the target per batch.
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
            // Even so, a driver that runs the GL calls on a thread of its own runs the calls it
            // has not been handed yet on the caller's thread while the map waits. The first map
            // of a frame has only the frame's state changes before it, and the first of those to
            // reach the window's buffer after a swap asks the X server for the window's size:
            // a round trip the game's thread would make each frame. Handed over first, they run
            // on the driver's thread. With no draw among them nothing is drawn earlier for it.
            if (!m_drawn_since_map) glFlush();
        } else {
            // A map waits for the commands before it. A driver that runs them on a thread of its
            // own runs those it has not yet been handed on the caller's thread during that wait:
            // a frame's earlier batches would be drawn there. Handed over first, they are drawn on
            // the driver's thread while the caller waits.
            if (m_drawn_since_map) {
                glFlush();
                m_drawn_since_map = false;
            }
            // Once the map has waited, no draw made before it reads the buffer any more.
            b->drawn_end = 0;
        }
        b->mapped_at = offset;
        b->mapped_size = size;
        return static_cast<uint8_t*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), access));
    }
    void UnmapBuffer(BufferHandle h, uint32_t written) override {
        GlBuffer* b = m_buffers.Get(h);
        if (!b) return;
        glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
        if (written > 0) glFlushMappedBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(written));
        // The map dropped what the range held: when it reached the end of what was written, what
        // is written now ends the buffer's contents.
        if (b->mapped_at + b->mapped_size >= b->written_end) b->written_end = b->mapped_at + written;
        else b->written_end = std::max(b->written_end, b->mapped_at + written);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }
    void Release(BufferHandle h) override {
        if (GlBuffer* b = m_buffers.Get(h)) {
            if (h == m_vertex_buffer) m_vertex_buffer = {};
            // Deleting a buffer unbinds it from every binding point; its name may come back.
            for (GLuint& bound : m_uniform_bindings)
                if (bound == b->name) bound = 0;
            glDeleteBuffers(1, &b->name);
            // The vertex array lets go of a deleted buffer, whose name may come back.
            m_layout_dirty = true;
        }
        m_buffers.Remove(h);
    }
    void BindConstantBuffer(ShaderStage stage, int slot, BufferHandle h) override {
        if (slot < 0 || slot >= k_constant_slots) return;
        const GlBuffer* b = m_buffers.Get(h);
        // Every draw binds the constant buffers of its program; a binding point keeps what
        // it holds.
        const GLuint name = b ? b->name : 0;
        GLuint& bound = m_uniform_bindings[BindingPoint(stage, slot)];
        if (bound == name) return;
        bound = name;
        glBindBufferBase(GL_UNIFORM_BUFFER, BindingPoint(stage, slot), name);
    }
    void BindVertexBuffer(BufferHandle h) override {
        // The vertex layout is specified again only when what feeds it changes.
        if (h == m_vertex_buffer) return;
        m_vertex_buffer = h;
        m_layout_dirty = true;
    }

    TextureHandle CreateTexture(const TextureDesc& desc, const void* pixels) override {
        PayFill();
        if (desc.width <= 0 || desc.height <= 0) return {};
        const bool compressed = FormatBlockBytes(desc.format) != 0;
        if (desc.render_target && compressed) return {};
        if (desc.mip_levels < 1 || desc.samples < 1 || desc.samples > (m_max_samples > 1 ? m_max_samples : 1))
            return {};
        GlTexture t;
        t.desc = desc;
        const GlFormat f = MapFormat(desc.format);
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &t.name);
        glBindTexture(GL_TEXTURE_2D, t.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.mip_levels - 1);
        // Every level starts zeroed (level 0 holds the pixels when they are given), as a
        // device texture made without initial data reads back. A render target's first level
        // is cleared through its framebuffer below instead of from a buffer of zeros the size of
        // the target (the frame texture, surfaces), which the driver would copy.
        const bool clear_through_target = desc.render_target && pixels == nullptr;
        // A single-sampled 8-bit target made empty is stored in the order the window's pixels
        // have (blue first), which the driver then picks from the unsized format and the
        // order given. A software rasterizer draws into such targets, and copies them to the
        // window, on its fast paths, and the engine sees the same pixels as ever: every upload
        // and read-back names its own order. Multisampled targets keep the sized format their
        // colour buffer has, since a resolve needs identical formats on both sides.
        const bool bgra_target = clear_through_target && desc.format == TextureFormat::Rgba8 && desc.samples < 2;
        for (int level = 0; level < desc.mip_levels; ++level) {
            const int w = std::max(1, desc.width >> level), h = std::max(1, desc.height >> level);
            const size_t bytes = TextureLevelBytes(desc.format, w, h);
            std::vector<uint8_t> zeros;
            const void* data = level == 0 ? pixels : nullptr;
            if (!data && !(level == 0 && clear_through_target)) {
                zeros.assign(bytes, 0);
                data = zeros.data();
            }
            if (compressed)
                glCompressedTexImage2D(GL_TEXTURE_2D, level, GLenum(f.internal), w, h, 0, GLsizei(bytes), data);
            else if (bgra_target)  // every level alike (the lower ones are zeros in any order)
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
            else
                glTexImage2D(GL_TEXTURE_2D, level, f.internal, w, h, 0, f.format, f.type, data);
        }
        if (glGetError() != GL_NO_ERROR) {
            DeleteTexture(t);
            RebindStage0();
            return {};
        }
        if (desc.render_target) {
            const bool msaa = desc.samples >= 2;
            if (desc.depth) {
                glGenRenderbuffers(1, &t.depth_stencil);
                glBindRenderbuffer(GL_RENDERBUFFER, t.depth_stencil);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, msaa ? desc.samples : 0, GL_DEPTH24_STENCIL8,
                                                 desc.width, desc.height);
            }
            glGenFramebuffers(1, &t.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            if (msaa) {
                glGenRenderbuffers(1, &t.msaa_colour);
                glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_colour);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, GLenum(f.internal), desc.width,
                                                 desc.height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_colour);
            } else {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
            }
            if (t.depth_stencil)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth_stencil);
            bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (complete && clear_through_target) ClearBoundColour();
            if (msaa && complete) {
                glGenFramebuffers(1, &t.resolve_fbo);
                glBindFramebuffer(GL_FRAMEBUFFER, t.resolve_fbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
                complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
                if (complete && clear_through_target) ClearBoundColour();
            }
            if (clear_through_target) {
                ApplyBlend();
                ApplyRasterizer();
            }
            RestoreTarget();
            if (!complete) {
                DeleteTexture(t);
                RebindStage0();
                return {};
            }
        }
        RebindStage0();
        t.version = ++m_writes;
        return m_textures.Add(t);
    }
    // Zeroes the colour of the bound framebuffer whole, whatever the scissor and write mask;
    // the caller puts those back.
    static void ClearBoundColour() {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Release(TextureHandle h) override {
        PayFill();
        if (GlTexture* t = m_textures.Get(h)) {
            if (h == m_in_window) LeaveWindow();
            SettleCopiesOf(h);
            t = m_textures.Get(h);
            if (t->owes_depth_clear) --m_depth_owed;
            if (t->pending_from) ForgetPending(h, *t);
            bool targeted = false;
            for (TextureHandle& c : m_targets) {
                if (c == h) {
                    c = {};
                    targeted = true;
                }
            }
            if (targeted) {
                m_bound_fbo = 0;
                RestoreTarget();
            }
            // GL unbinds a deleted texture from every unit, and may give its name out again.
            for (int stage = 0; stage < 8; ++stage) {
                if (m_stage_textures[stage] != t->name) continue;
                m_stage_textures[stage] = 0;
                m_stage_handles[stage] = {};
            }
            DeleteTexture(*t);
        }
        m_textures.Remove(h);
    }
    bool TextureSize(TextureHandle h, int* w, int* ht, TextureFormat* f) const override {
        const GlTexture* t = m_textures.Get(h);
        if (!t) return false;
        if (w) *w = t->desc.width;
        if (ht) *ht = t->desc.height;
        if (f) *f = t->desc.format;
        return true;
    }
    void WriteTexture(TextureHandle h, int x, int y, int w, int ht, const void* pixels) override {
        WriteTextureLevel(h, 0, x, y, w, ht, pixels);
    }
    void WriteTextureLevel(TextureHandle h, int level, int x, int y, int w, int ht, const void* pixels) override {
        PayFill();
        if (h == m_in_window) LeaveWindow();
        Settle(h);
        SettleCopiesOf(h);
        GlTexture* t = m_textures.Get(h);
        if (!t || level < 0 || level >= t->desc.mip_levels) return;
        const int lw = std::max(1, t->desc.width >> level), lh = std::max(1, t->desc.height >> level);
        if (x < 0 || y < 0 || w <= 0 || ht <= 0 || x + w > lw || y + ht > lh) return;
        const GlFormat f = MapFormat(t->desc.format);
        glBindTexture(GL_TEXTURE_2D, t->name);
        if (FormatBlockBytes(t->desc.format))
            glCompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, ht, GLenum(f.internal),
                                      GLsizei(TextureLevelBytes(t->desc.format, w, ht)), pixels);
        else
            glTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, ht, f.format, f.type, pixels);
        RebindStage0();
        t->version = ++m_writes;
    }
    bool ReadTextureLevel(TextureHandle h, int level, void* out) override {
        PayFill();
        if (h == m_in_window) LeaveWindow();
        Settle(h);
        GlTexture* t = m_textures.Get(h);
        if (!t || level < 0 || level >= t->desc.mip_levels) return false;
        const GlFormat f = MapFormat(t->desc.format);
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindTexture(GL_TEXTURE_2D, t->name);
        if (FormatBlockBytes(t->desc.format))
            glGetCompressedTexImage(GL_TEXTURE_2D, level, out);
        else
            glGetTexImage(GL_TEXTURE_2D, level, f.format, f.type, out);
        RebindStage0();
        return glGetError() == GL_NO_ERROR;
    }
    int MaxSamples(TextureFormat format) const override {
        if (FormatBlockBytes(format)) return 1;
        return m_max_samples > 1 ? m_max_samples : 1;
    }
    bool SupportsSamples(TextureFormat format, int samples) const override {
        if (FormatBlockBytes(format) || samples < 2 || samples >= 32) return false;
        return (m_sample_counts & (1u << samples)) != 0;
    }
    void ResolveTexture(TextureHandle h) override {
        PayFill();
        GlTexture* t = m_textures.Get(h);
        if (!t || !t->resolve_fbo) return;
        SettleCopiesOf(h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t->resolve_fbo);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, t->desc.width, t->desc.height, 0, 0, t->desc.width, t->desc.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        RestoreTarget();
        ApplyRasterizer();
        t->version = ++m_writes;
    }
    void DiscardTexture(TextureHandle h) override {
        PayFill();
        GlTexture* t = m_textures.Get(h);
        if (!t) return;
        // Copies waiting for its pixels get them first; a copy it waits for is not made.
        SettleCopiesOf(h);
        t = m_textures.Get(h);
        if (t->pending_from) ForgetPending(h, *t);
        t->version = ++m_writes;
    }
    bool CopyTexture(TextureHandle target, TextureHandle source) override {
        PayFill();
        GlTexture* to = m_textures.Get(target);
        const GlTexture* from = m_textures.Get(source);
        if (!to || !from || to == from || !to->fbo || !from->fbo || to->msaa_colour || from->msaa_colour ||
            to->desc.width != from->desc.width || to->desc.height != from->desc.height ||
            to->desc.format != from->desc.format)
            return false;
        // Neither written since the last copy between them: the target holds the copy already.
        if (to->copied_version == to->version && to->copied_from == source && to->source_version == from->version)
            return true;
        // The copy replaces the colour whole: the window's colour is not copied back.
        if (target == m_in_window) LeaveWindow(false);
        // The copy itself waits until something reads the target or writes either texture, so
        // a frame that only takes the application surface and is shown is never copied at
        // all: Present shows the source. What reads the source's own pending copy or the
        // target's old pixels has them first.
        Settle(source);
        SettleCopiesOf(target);
        to = m_textures.Get(target);
        from = m_textures.Get(source);
        if (!to->pending_from) m_pending.push_back(target);
        to->pending_from = source;
        to->pending_in_window = source == m_in_window;
        to->version = to->copied_version = ++m_writes;
        to->copied_from = source;
        to->source_version = from->version;
        return true;
    }
    // Makes the copy h waits for, if any.
    void Settle(TextureHandle h) {
        GlTexture* to = m_textures.Get(h);
        if (!to || !to->pending_from) return;
        if (to->pending_in_window) {
            LeaveWindow();  // the source's pixels back in its own storage
            to = m_textures.Get(h);
        }
        const TextureHandle source = to->pending_from;
        ForgetPending(h, *to);
        const GlTexture* from = m_textures.Get(source);
        if (!from) return;
        // A same-size blit without scaling or flipping is a plain copy on every driver.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from->ReadFbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->fbo);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, from->desc.width, from->desc.height, 0, 0, to->desc.width, to->desc.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        RestoreTarget();
        ApplyBlend();
        ApplyRasterizer();
    }
    // Makes every copy that waits for source, before source's pixels change or go.
    void SettleCopiesOf(TextureHandle source) {
        for (size_t i = 0; i < m_pending.size();) {
            const GlTexture* t = m_textures.Get(m_pending[i]);
            // While the source is drawn in the window its own storage keeps the pixels the
            // copies made before wait for; only those made since follow the window's pixels.
            if (t && t->pending_from == source && (source != m_in_window || t->pending_in_window)) {
                Settle(m_pending[i]);  // takes it off the list
                continue;
            }
            ++i;
        }
    }
    void ForgetPending(TextureHandle h, GlTexture& t) {
        t.pending_from = {};
        t.pending_in_window = false;
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), h), m_pending.end());
    }
    // A colour clear overwrites the bound target whole. When one texture waits for a copy of
    // it (the frame, after the application surface was put on it and shown), the two swap
    // their colour storage instead of copying: the waiting texture takes the pixels it waits
    // for, and the target takes the other's old storage, which the clear then overwrites.
    void HandOverBeforeClear() {
        if (m_pending.empty()) return;
        GlTexture* own = OwnFramebufferTarget();
        if (!own) return;
        const TextureHandle source = m_targets[0];
        TextureHandle waiting;
        int count = 0;
        for (const TextureHandle& h : m_pending) {
            const GlTexture* t = m_textures.Get(h);
            if (t && t->pending_from == source) {
                waiting = h;
                ++count;
            }
        }
        GlTexture* w = m_textures.Get(waiting);
        if (count != 1 || !w || !w->fbo || w->msaa_colour || w->desc.mip_levels != own->desc.mip_levels) return;
        std::swap(w->name, own->name);
        glBindFramebuffer(GL_FRAMEBUFFER, own->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, own->name, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, w->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, w->name, 0);
        RestoreTarget();
        ForgetPending(waiting, *w);
        own->cleared_version = 0;  // what it holds now is the other's old pixels: clear them
        for (int stage = 0; stage < 8; ++stage) {
            if (m_stage_handles[stage] != source && m_stage_handles[stage] != waiting) continue;
            m_stage_textures[stage] = m_textures.Get(m_stage_handles[stage])->name;
            glActiveTexture(GL_TEXTURE0 + stage);
            glBindTexture(GL_TEXTURE_2D, m_stage_textures[stage]);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    // Before a draw or a clear: the bound targets are about to change and the bound textures
    // to be read.
    void SettleForDraw() {
        if (m_pending.empty()) return;
        for (const TextureHandle& h : m_targets) {
            if (!h) continue;
            Settle(h);
            SettleCopiesOf(h);
        }
        for (const TextureHandle& h : m_stage_handles) Settle(h);
    }
    bool ReadTexture(TextureHandle h, int x, int y, int w, int ht, void* out) override {
        PayFill();
        if (h == m_in_window) LeaveWindow();
        Settle(h);
        GlTexture* t = m_textures.Get(h);
        if (!t || !InBounds(*t, x, y, w, ht) || FormatBlockBytes(t->desc.format)) return false;
        const GlFormat f = MapFormat(t->desc.format);
        if (t->fbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, t->ReadFbo());
        } else {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratch_fbo);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
        }
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Row 0 of a texture is its top row, so the rows come out top first.
        glReadPixels(x, y, w, ht, f.format, f.type, out);
        RestoreTarget();
        return glGetError() == GL_NO_ERROR;
    }
    void BindTexture(int stage, TextureHandle h) override {
        PayFill();
        if (stage < 0 || stage >= 8) return;
        if (h && h == m_in_window) LeaveWindow();
        const GlTexture* t = m_textures.Get(h);
        m_stage_handles[stage] = t ? h : TextureHandle{};
        const GLuint name = t ? t->name : 0;
        // Every draw's state sets all stages; only a stage whose texture changes is bound.
        if (m_stage_textures[stage] == name) return;
        m_stage_textures[stage] = name;
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, m_stage_textures[stage]);
        glActiveTexture(GL_TEXTURE0);
    }
    void SetRenderTarget(TextureHandle h) override {
        const TextureHandle colour[4] = {h, {}, {}, {}};
        SetRenderTargets(colour, h);
    }
    void SetRenderTargets(const TextureHandle colour[4], TextureHandle depth) override {
        PayFill();
        if (m_in_window) {
            // The texture drawn in the window is drawn there alone with its own depth buffer;
            // any other use of it as a target has its pixels back in its own storage first.
            const GlTexture* w = m_textures.Get(m_in_window);
            const bool alone = colour[0] == m_in_window && !colour[1] && !colour[2] && !colour[3] &&
                               (depth == m_in_window || (!depth && !w->depth_stencil));
            bool used = depth == m_in_window;
            for (int i = 0; i < 4; ++i) used = used || colour[i] == m_in_window;
            if (used && !alone) LeaveWindow();
        }
        const bool was_window = m_window_bound;
        m_window_bound = false;
        for (TextureHandle& c : m_targets) c = {};
        const GlTexture* ts[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            ts[i] = m_textures.Get(colour[i]);
            if (ts[i] && !ts[i]->fbo) ts[i] = nullptr;
            if (ts[i]) {
                m_targets[i] = colour[i];
                ++count;
            }
        }
        const GlTexture* d = m_textures.Get(depth);
        if (d && !d->depth_stencil) d = nullptr;
        if (d) m_targets[4] = depth;
        if (count == 0 && !d) {
            // With no target, drawing lands in the window's buffer.
            if (m_in_window) LeaveWindow();
            m_bound_fbo = 0;
        } else if (count == 1 && ts[0] && (d == ts[0] || (!d && !ts[0]->depth_stencil))) {
            // The common case: one target with its own depth buffer, drawn through its own
            // framebuffer, or into the window's buffer when that holds the target's pixels.
            m_window_bound = colour[0] == m_in_window;
            m_bound_fbo = m_window_bound ? 0 : ts[0]->fbo;
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, m_mrt_fbo);
            GLenum buffers[4];
            for (int i = 0; i < 4; ++i) {
                const GLenum point = GL_COLOR_ATTACHMENT0 + GLenum(i);
                if (!ts[i]) {
                    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
                    buffers[i] = GL_NONE;
                } else if (ts[i]->msaa_colour) {
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, ts[i]->msaa_colour);
                    buffers[i] = point;
                } else {
                    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, ts[i]->name, 0);
                    buffers[i] = point;
                }
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      d ? d->depth_stencil : 0);
            glDrawBuffers(4, buffers);
            m_bound_fbo = m_mrt_fbo;
        }
        RestoreTarget();
        if (m_window_bound != was_window) ApplyOrientation();
    }

    // Compiles and links a vertex and a pixel source; 0 (with the message) when either fails.
    // Attributes listed get locations 0..n-1.
    static GLuint LinkProgram(const std::string& vertex, const std::string& pixel,
                              const std::vector<VertexAttribute>& attributes, std::string* error) {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
        GLuint ps = vs ? Compile(GL_FRAGMENT_SHADER, pixel, error) : 0;
        if (!vs || !ps) {
            if (vs) glDeleteShader(vs);
            return 0;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, ps);
        for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(p, GLuint(i), attributes[i].name);
        glLinkProgram(p);
        glDeleteShader(vs);
        glDeleteShader(ps);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            if (error) *error = "link: " + InfoLog(p, true);
            glDeleteProgram(p);
            return 0;
        }
        return p;
    }

    ProgramHandle CreateProgram(const ProgramDesc& desc, std::string* error) override {
        // Programs made with their own attributes get locations 0..n-1; others keep the
        // locations their source declares and are fed through input layouts.
        const GLuint p = LinkProgram(desc.vertex_source, desc.pixel_source, desc.attributes, error);
        if (!p) return {};
        GlProgram program{p, desc.attributes, desc.stride, {}, {}, {}};
        for (const char* word : {"gl_FragCoord", "gl_PointCoord", "dFdy", "interpolateAt"})
            if (desc.pixel_source.find(word) != std::string::npos) program.reads_row_order = true;
        UseProgram(p);
        Gl33_ReflectProgram(p, k_constant_slots, k_program_block_slot, &program.reflection, &program.globals);
        return m_programs.Add(std::move(program));
    }
    void Release(ProgramHandle h) override {
        if (GlProgram* p = m_programs.Get(h)) {
            // The deleted program is not left current: its name may come back for a program made
            // later, which would then be taken for current already.
            if (p->name == m_used_program) UseProgram(0);
            glDeleteProgram(p->name);
        }
        m_programs.Remove(h);
        m_layout_dirty = true;
    }
    // glUseProgram, left out when the program is current already. The bound program is made
    // current when a draw needs it, not when it is bound: a script shader's draw sends its
    // uniforms (to its program) and binds it, and the two share one change of program.
    void UseProgram(GLuint name) {
        if (name == m_used_program) return;
        glUseProgram(name);
        m_used_program = name;
    }
    void BindProgram(ProgramHandle h) override {
        const GlProgram* p = m_programs.Get(h);
        const ProgramHandle bound = p ? h : ProgramHandle{};
        // A program's own attributes feed it when no input layout is bound.
        if (bound != m_program) m_layout_dirty = true;
        m_program = bound;
    }
    bool ReflectProgram(ProgramHandle h, ProgramReflection* out) override {
        const GlProgram* p = m_programs.Get(h);
        if (!p) return false;
        *out = p->reflection;
        return true;
    }
    void UploadProgramGlobals(ProgramHandle h, const void* data, uint32_t size) override {
        GlProgram* p = m_programs.Get(h);
        if (!p || p->globals.empty()) return;
        // Most uploads repeat most of what the program holds (a draw's shader settings are
        // those of the draw before it): only the globals that changed are sent.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const bool known = p->sent.size() == size_t(size);
        if (known && std::memcmp(p->sent.data(), bytes, size) == 0) return;
        UseProgram(p->name);
        Gl33_UploadGlobals(p->globals, bytes, size, known ? p->sent.data() : nullptr);
        p->sent.assign(bytes, bytes + size);
    }
    InputLayoutHandle CreateInputLayout(const LayoutElement* elements, int count, int stride) override {
        GlLayout l;
        for (int i = 0; i < count; ++i) {
            if (elements[i].location < 0 || elements[i].location >= 16) return {};
            l.elements.push_back(elements[i]);
        }
        l.stride = stride;
        return m_layouts.Add(std::move(l));
    }
    void Release(InputLayoutHandle h) override {
        if (h == m_layout) m_layout = {};
        m_layouts.Remove(h);
        m_layout_dirty = true;
    }
    void BindInputLayout(InputLayoutHandle h) override {
        if (h == m_layout) return;
        m_layout = h;
        m_layout_dirty = true;
    }

    void SetViewport(const Viewport& vp) override {
        m_viewport = vp;
        ApplyViewport();
        glDepthRangef(vp.min_depth, vp.max_depth);
    }
    void SetScissor(const Rect& r) override {
        m_scissor = r;
        ApplyScissor();
    }
    // Viewport and scissor are given top-down; the window's rows run bottom-up.
    void ApplyViewport() {
        const Viewport& vp = m_viewport;
        const GLint y = m_window_bound ? GLint(WindowRows() - vp.y - vp.height) : GLint(vp.y);
        glViewport(GLint(vp.x), y, GLsizei(vp.width), GLsizei(vp.height));
    }
    void ApplyScissor() {
        const Rect& r = m_scissor;
        const GLsizei w = r.right - r.left > 0 ? r.right - r.left : 0, h = r.bottom - r.top > 0 ? r.bottom - r.top : 0;
        glScissor(r.left, m_window_bound ? WindowRows() - r.top - h : r.top, w, h);
    }
    int WindowRows() const {
        const GlTexture* t = m_textures.Get(m_in_window);
        return t ? t->desc.height : 0;
    }
    void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) override {
        // A colour clear of the target whose fill waits replaces the fill (below), unless a copy
        // waits for the pixels the fill brings.
        const bool replaces_fill = m_fill && (flags & k_clear_colour) && m_pending.empty() && !m_window_bound &&
                                   m_targets[0] == m_fill && OwnFramebufferTarget();
        if (!replaces_fill) PayFill();
        // Depth and stencil that stayed in the texture's own buffer are cleared there.
        if (m_window_bound && m_window_depth_own && (flags & (k_clear_depth | k_clear_stencil))) LeaveWindow();
        if (m_shown && !m_window_bound) EnterWindowOnClear(flags);
        if ((flags & k_clear_colour) && !m_window_bound) HandOverBeforeClear();
        if (flags & k_clear_colour) {
            // The clear overwrites every pixel a copy onto the target would bring.
            GlTexture* own = OwnFramebufferTarget();
            if (own && own->pending_from) ForgetPending(m_targets[0], *own);
        }
        SettleForDraw();
        // A colour clear alone leaves depth and stencil as they are, owed clear included.
        if (flags & (k_clear_depth | k_clear_stencil)) PayDepthClear(flags);
        if (m_window_bound && (flags & (k_clear_depth | k_clear_stencil))) {
            // Depth and stencil cleared together are known again; one of them alone is not.
            const bool both = (flags & k_clear_depth) && (flags & k_clear_stencil);
            m_window_depth_known = both;
            m_window_depth = depth;
            m_window_stencil = stencil;
        }
        // A target that holds the same clear, untouched since, is left as it is.
        GlTexture* own = OwnFramebufferTarget();
        if (own && own->cleared_version == own->version && (flags & ~own->clear_flags) == 0 &&
            (!(flags & k_clear_colour) || std::memcmp(own->clear_rgba, rgba, sizeof own->clear_rgba) == 0) &&
            (!(flags & k_clear_depth) || std::memcmp(&own->clear_depth, &depth, sizeof depth) == 0) &&
            (!(flags & k_clear_stencil) || own->clear_stencil == stencil))
            return;
        // A clear covers the whole target whatever the scissor and write masks say.
        GLbitfield bits = 0;
        const bool deferred = DeferDepthClear(flags, depth, stencil);
        glDisable(GL_SCISSOR_TEST);
        if (flags & k_clear_colour) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & k_clear_depth) && !deferred) {
            glDepthMask(GL_TRUE);
            glClearDepth(depth);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & k_clear_stencil) && !deferred) {
            glStencilMask(0xFF);
            glClearStencil(stencil);
            bits |= GL_STENCIL_BUFFER_BIT;
        }
        // A large single-sampled RGBA8 target's colour is filled through the texture where that
        // is the cheaper way (see Init): the same pixels, whatever the scissor and write mask.
        const bool filled = (bits & GL_COLOR_BUFFER_BIT) && m_clear_texture && own &&
                            own->desc.format == TextureFormat::Rgba8 &&
                            int64_t(own->desc.width) * own->desc.height >= k_texture_clear_pixels;
        if (replaces_fill && !filled) PayFill();
        if (filled) {
            m_fill = m_targets[0];
            std::memcpy(m_fill_rgba, rgba, sizeof m_fill_rgba);
            bits &= ~GLbitfield(GL_COLOR_BUFFER_BIT);
        }
        if (bits) glClear(bits);
        ApplyBlend();
        ApplyDepthStencil();
        ApplyRasterizer();
        if (!bits && !deferred && !filled) return;
        TouchTargets();
        if (own) {
            own->cleared_version = own->version;
            own->clear_flags = flags;
            std::memcpy(own->clear_rgba, rgba, sizeof own->clear_rgba);
            own->clear_depth = depth;
            own->clear_stencil = stencil;
        }
    }
    void Draw(Primitive primitive, int first, int count) override {
        PayFill();
        if (count <= 0 || !PrepareDraw()) return;
        if (m_shown && !m_in_window && !m_pending.empty()) EnterWindowOnSettle();
        if (m_in_window) BeforeWindowDraw();
        SettleForDraw();
        if (DrawTestsDepth()) PayDepthClear(0);
        glDrawArrays(MapPrimitive(primitive), first, count);
        m_drawn_since_map = true;
        TouchTargets();
    }

    void DrawIndexed(Primitive primitive, BufferHandle indices, int first, int count, int base_vertex) override {
        PayFill();
        const GlBuffer* ib = m_buffers.Get(indices);
        if (!ib || count <= 0 || first < 0 || uint64_t(first + count) * 2 > ib->size || !PrepareDraw()) return;
        if (m_shown && !m_in_window && !m_pending.empty()) EnterWindowOnSettle();
        if (m_in_window) BeforeWindowDraw();
        SettleForDraw();
        if (DrawTestsDepth()) PayDepthClear(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
        glDrawElementsBaseVertex(MapPrimitive(primitive), count, GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(intptr_t(first) * 2), base_vertex);
        m_drawn_since_map = true;
        TouchTargets();
    }

    // Whether a draw with the current states reads or writes depth or stencil (without a depth
    // test GL writes no depth either).
    bool DrawTestsDepth() const { return m_cur_depth.depth_enable || m_cur_depth.stencil_enable; }
    // Every bound target has new contents.
    void TouchTargets() {
        for (const TextureHandle& h : m_targets)
            if (GlTexture* t = m_textures.Get(h)) t->version = ++m_writes;
    }
    // The single-sampled target drawn through its own framebuffer (its own depth buffer, if
    // any), whose clears can be remembered; null for several targets or none.
    GlTexture* OwnFramebufferTarget() {
        GlTexture* t = m_textures.Get(m_targets[0]);
        return t && m_bound_fbo != 0 && m_bound_fbo == t->fbo && !t->msaa_colour ? t : nullptr;
    }

    // Feeds the bound vertex buffer to the program (through the bound input layout, or the
    // program's own attributes); false when there is nothing to draw with.
    bool PrepareDraw() {
        const GlProgram* p = m_programs.Get(m_program);
        GlBuffer* vb = m_buffers.Get(m_vertex_buffer);
        if (!p || !vb) return false;
        // The draw may read whatever the buffer holds.
        vb->drawn_end = vb->written_end;
        UseProgram(p->name);
        if (m_layout_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, vb->name);
            if (const GlLayout* l = m_layouts.Get(m_layout)) {
                ApplyLayout(*l);
                m_layout_dirty = false;
                return true;
            }
            for (GLuint i = 0; i < 16; ++i) {
                if (i < p->attributes.size()) {
                    const VertexAttribute& a = p->attributes[i];
                    glEnableVertexAttribArray(i);
                    glVertexAttribPointer(i, a.components, a.type == AttributeType::Float ? GL_FLOAT : GL_UNSIGNED_BYTE,
                                          a.type == AttributeType::UByteNorm, p->stride,
                                          reinterpret_cast<const void*>(intptr_t(a.offset)));
                } else {
                    glDisableVertexAttribArray(i);
                }
            }
            m_layout_dirty = false;
        }
        return true;
    }
    void Finish() override {
        PayFill();
        glFinish();
    }

private:
    // One bit per sample count a colour target and its depth buffer can both have exactly. A
    // driver asked for a count it lacks silently gives a larger one (a software renderer that
    // has only 4 answers 2 with 4, at twice the memory and drawing work), so only the counts
    // both formats list are offered; without the query, every count up to the most.
    uint32_t QuerySampleCounts(bool can_query) const {
        uint32_t counts = 0;
        if (m_max_samples < 2) return 0;
        if (!can_query) {
            for (int n = 2; n <= m_max_samples && n < 32; ++n) counts |= 1u << n;
            return counts;
        }
        auto listed = [](GLenum format) {
            GLint number = 0;
            glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &number);
            std::vector<GLint> list(size_t(std::clamp(number, 0, 32)));
            if (!list.empty()) glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, GLsizei(list.size()), list.data());
            uint32_t bits = 0;
            for (GLint n : list)
                if (n >= 2 && n < 32) bits |= 1u << n;
            return bits;
        };
        counts = listed(GL_RGBA8) & listed(GL_DEPTH24_STENCIL8);
        while (glGetError() != GL_NO_ERROR) {
        }
        return counts;
    }
    bool HasGlExtension(const char* name) const {
        GLint n = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n; ++i)
            if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)), name) == 0) return true;
        return false;
    }
    static void ApplyLayout(const GlLayout& l) {
        bool used[16] = {};
        for (const LayoutElement& e : l.elements) {
            const GLuint loc = GLuint(e.location);
            used[loc] = true;
            glEnableVertexAttribArray(loc);
            const void* offset = reinterpret_cast<const void*>(intptr_t(e.offset));
            if (e.type == AttributeType::UByte)
                glVertexAttribIPointer(loc, e.components, GL_UNSIGNED_BYTE, l.stride, offset);
            else
                glVertexAttribPointer(loc, e.components, e.type == AttributeType::Float ? GL_FLOAT : GL_UNSIGNED_BYTE,
                                      e.type == AttributeType::UByteNorm, l.stride, offset);
        }
        for (GLuint i = 0; i < 16; ++i)
            if (!used[i]) glDisableVertexAttribArray(i);
    }
    static void DeleteTexture(GlTexture& t) {
        if (t.resolve_fbo) glDeleteFramebuffers(1, &t.resolve_fbo);
        if (t.msaa_colour) glDeleteRenderbuffers(1, &t.msaa_colour);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth_stencil) glDeleteRenderbuffers(1, &t.depth_stencil);
        if (t.name) glDeleteTextures(1, &t.name);
        t = GlTexture{};
    }
    static bool InBounds(const GlTexture& t, int x, int y, int w, int h) {
        return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= t.desc.width && y + h <= t.desc.height;
    }
    void RebindStage0() { glBindTexture(GL_TEXTURE_2D, m_stage_textures[0]); }
    void RestoreTarget() { glBindFramebuffer(GL_FRAMEBUFFER, m_bound_fbo); }

    // Drawing straight into the window. The texture the last present showed through a waiting
    // copy (the application surface, shown unchanged) is drawn into the window's own buffer
    // from the frame's first clear of it on, instead of into its own storage: the present then
    // has nothing to copy onto the window. Its storage keeps the pixels it held, which copies
    // made before wait for. Whatever else uses its pixels (a read, a write, drawing with it, a
    // copy onto it, another way of targeting it, a program that depends on the row order) has
    // them copied back first, and it is drawn through its own framebuffer from then on; the
    // present copies them back too, since the window's buffer is not kept over the swap.
    void EnterWindowOnClear(uint32_t flags) {
        GlTexture* t = OwnFramebufferTarget();
        if (!t || m_targets[0] != m_shown || m_in_window || t->pending_from) return;
        // The clear must cover everything the texture holds: its old pixels stay in its storage.
        const uint32_t needed = k_clear_colour | (t->depth_stencil ? k_clear_depth | k_clear_stencil : 0);
        if ((flags & needed) != needed) return;
        int dw = 0, dh = 0;
        m_context->DrawableSize(&dw, &dh);
        if (dw != t->desc.width || dh != t->desc.height) return;
        if (t->owes_depth_clear) {
            t->owes_depth_clear = false;
            --m_depth_owed;
        }
        TakeWindow(*t, false);
    }
    // The bound target is drawn in the window's buffer from now on; with depth_own its depth and
    // stencil stay in its own buffer.
    void TakeWindow(const GlTexture& t, bool depth_own) {
        m_in_window = m_targets[0];
        m_window_bound = true;
        m_window_has_depth = t.depth_stencil != 0;
        m_window_depth_known = false;
        m_window_depth_own = depth_own;
        m_bound_fbo = 0;
        RestoreTarget();
        ApplyOrientation();
    }
    // The texture the last present showed itself (the frame, with the GUI drawn over the
    // application surface's copy) takes the whole copy it waits for in the window's buffer, at
    // the first draw on it alone: the copy goes onto the window (turned over, as the present's
    // would) instead of into its storage, and the texture is drawn in the window from then on,
    // so the present has nothing to copy. The copy brings colour only: its depth and stencil
    // stay in its own buffer, and a draw or a clear that uses them has the colour copied back
    // first. Its storage keeps its old pixels, which nothing waits for (a copy from it settles
    // the copy onto it first).
    void EnterWindowOnSettle() {
        GlTexture* t = OwnFramebufferTarget();
        if (!t || m_targets[0] != m_shown || !t->pending_from || t->pending_in_window) return;
        // A draw that would take it out of the window at once (see BeforeWindowDraw) leaves it
        // to its own storage.
        const GlProgram* p = m_programs.Get(m_program);
        if (DrawTestsDepth() || (p && p->reads_row_order)) return;
        for (const TextureHandle& h : m_stage_handles)
            if (h == m_targets[0]) return;
        const GlTexture* from = m_textures.Get(t->pending_from);
        if (!from || !from->fbo || from->desc.width != t->desc.width || from->desc.height != t->desc.height) return;
        int dw = 0, dh = 0;
        m_context->DrawableSize(&dw, &dh);
        if (dw != t->desc.width || dh != t->desc.height) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from->ReadFbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, dw, dh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ForgetPending(m_targets[0], *t);
        ApplyBlend();
        TakeWindow(*t, true);
    }
    // Before a draw while a texture is in the window (the first draw on it included).
    void BeforeWindowDraw() {
        const GlProgram* p = m_programs.Get(m_program);
        bool leave = m_window_bound && ((p && p->reads_row_order) || (m_window_depth_own && DrawTestsDepth()));
        for (const TextureHandle& h : m_stage_handles) leave = leave || h == m_in_window;
        if (leave) {
            LeaveWindow();
            return;
        }
        if (m_window_bound && ((m_cur_depth.depth_enable && m_cur_depth.depth_write) || m_cur_depth.stencil_enable))
            m_window_depth_known = false;
    }
    // Copies the window's buffer back into the texture drawn there, which is drawn through its
    // own framebuffer from now on; without colour when its colour is about to be replaced whole.
    void LeaveWindow(bool colour = true) {
        const TextureHandle h = m_in_window;
        GlTexture* t = m_textures.Get(h);
        if (t) {
            // Copies that wait for the pixels its storage still holds are made first.
            for (size_t i = 0; i < m_pending.size();) {
                const GlTexture* w = m_textures.Get(m_pending[i]);
                if (w && w->pending_from == h && !w->pending_in_window) {
                    Settle(m_pending[i]);
                    continue;
                }
                ++i;
            }
            t = m_textures.Get(h);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t->fbo);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Copies made while it was in the window wait for the window's colour.
            for (const TextureHandle& p : m_pending)
                if (const GlTexture* w = m_textures.Get(p); w && w->pending_from == h) colour = true;
            GLbitfield bits = colour ? GL_COLOR_BUFFER_BIT : 0;
            if (m_window_depth_own) {
                // Its depth and stencil never left its own buffer.
            } else if (t->depth_stencil && m_window_depth_known) {
                // Nothing but a clear touched depth and stencil: the clear is owed to the
                // texture's own depth buffer, made when that is next drawn with.
                t->owes_depth_clear = true;
                t->owed_depth = m_window_depth;
                t->owed_stencil = m_window_stencil;
                ++m_depth_owed;
            } else if (t->depth_stencil) {
                glDepthMask(GL_TRUE);
                glStencilMask(0xFF);
                bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
            }
            if (bits)
                glBlitFramebuffer(0, 0, t->desc.width, t->desc.height, 0, t->desc.height, t->desc.width, 0, bits,
                                  GL_NEAREST);
            for (const TextureHandle& p : m_pending)
                if (GlTexture* w = m_textures.Get(p); w && w->pending_from == h) w->pending_in_window = false;
        }
        m_in_window = {};
        m_window_depth_own = false;
        const bool was_bound = m_window_bound;
        m_window_bound = false;
        if (was_bound && t) m_bound_fbo = t->fbo;
        RestoreTarget();
        ApplyBlend();
        if (was_bound) ApplyOrientation();
        else {
            ApplyDepthStencil();
            ApplyRasterizer();
        }
    }
    // A depth and stencil clear of a texture's own depth buffer is owed rather than made: a 2-D
    // frame clears them every time yet seldom draws with a depth or stencil test, and on a
    // software rasterizer each clear is a pass over every pixel of the buffer. The first draw
    // that tests depth or stencil pays it (PayDepthClear); nothing else reads that buffer.
    bool DeferDepthClear(uint32_t flags, float depth, uint8_t stencil) {
        if (m_window_bound || !(flags & k_clear_depth) || !(flags & k_clear_stencil)) return false;
        GlTexture* t = m_textures.Get(m_targets[4]);
        if (!t || !t->depth_stencil) return false;
        if (!t->owes_depth_clear) ++m_depth_owed;
        t->owes_depth_clear = true;
        t->owed_depth = depth;
        t->owed_stencil = stencil;
        return true;
    }
    // Makes the depth clear the bound depth target owes, unless this clear covers it.
    void PayDepthClear(uint32_t clear_flags) {
        if (m_depth_owed == 0 || m_window_bound) return;
        GlTexture* t = m_textures.Get(m_targets[4]);
        if (!t || !t->owes_depth_clear) return;
        t->owes_depth_clear = false;
        --m_depth_owed;
        if ((clear_flags & k_clear_depth) && (clear_flags & k_clear_stencil)) return;
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepth(t->owed_depth);
        glClearStencil(t->owed_stencil);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ApplyDepthStencil();
        ApplyRasterizer();
    }
    // Clip origin, viewport, scissor and facing for the bound target's row order.
    void ApplyOrientation() {
        if (m_clip_control) m_clip_control(m_window_bound ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        ApplyViewport();
        ApplyScissor();
        ApplyDepthStencil();
        ApplyRasterizer();
    }
    void ApplyBlend() {
        const BlendDesc& d = m_cur_blend;
        if (d.enable) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        glBlendFuncSeparate(MapBlend(d.src), MapBlend(d.dest), MapBlend(d.src_alpha), MapBlend(d.dest_alpha));
        glBlendEquationSeparate(MapBlendOp(d.op), MapBlendOp(d.op_alpha));
        glBlendColor(m_blend_factor[0], m_blend_factor[1], m_blend_factor[2], m_blend_factor[3]);
        glColorMask(d.write_mask & 1, (d.write_mask >> 1) & 1, (d.write_mask >> 2) & 1, (d.write_mask >> 3) & 1);
    }
    void ApplyDepthStencil() {
        const DepthStencilDesc& d = m_cur_depth;
        // Without a depth test no depth is written either (GL does the same when the test is off).
        // A target without a depth buffer passes every depth and stencil test; drawn in the
        // window, whose buffer has them, the tests are off instead.
        const bool no_buffer = m_window_bound && !m_window_has_depth;
        if (d.depth_enable && !no_buffer) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        glDepthFunc(MapComparison(d.depth_func));
        glDepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
        if (d.stencil_enable && !no_buffer) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
        const StencilFaceDesc* faces[2] = {&d.front, &d.back};
        const GLenum gl_faces[2] = {GL_FRONT, GL_BACK};
        for (int i = 0; i < 2; ++i) {
            // GL names faces by its own winding; our front is the rasterizer's front.
            const StencilFaceDesc& f = *faces[i];
            glStencilFuncSeparate(gl_faces[i], MapComparison(f.func), GLint(m_stencil_ref & 0xFF), d.stencil_read_mask);
            glStencilOpSeparate(gl_faces[i], MapStencilOp(f.fail), MapStencilOp(f.depth_fail), MapStencilOp(f.pass));
        }
        glStencilMask(d.stencil_write_mask);
    }
    void ApplyRasterizer() {
        const RasterizerDesc& d = m_cur_raster;
        glPolygonMode(GL_FRONT_AND_BACK, d.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
        if (d.cull == CullMode::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(d.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        // The same in the window's buffer: an upper-left clip origin negates the area GL decides
        // facing by, so facing does not change with the origin.
        glFrontFace(FrontFaceWinding(d.front_ccw, m_info.top_left_origin));
        if (d.depth_clip) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
        if (d.scissor) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
    }
    static GLuint Compile(GLenum kind, const std::string& source, std::string* error) {
        GLuint s = glCreateShader(kind);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "pixel: ") + InfoLog(s, false);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }
    static std::string InfoLog(GLuint object, bool program) {
        char log[2048] = {};
        if (program)
            glGetProgramInfoLog(object, sizeof log, nullptr, log);
        else
            glGetShaderInfoLog(object, sizeof log, nullptr, log);
        return log;
    }

    std::unique_ptr<GlContext> m_context;
    DeviceInfo m_info;
    bool m_anisotropy = false;
    void (*m_clip_control)(GLenum, GLenum) = nullptr;
    // The target whose colour clear is still to be filled, and its colour. The fill waits for
    // the next call that may touch a texture, so that a clear the next clear replaces (a room
    // clears its colour, then lays its background colour as a clear) is not filled at all.
    TextureHandle m_fill;
    float m_fill_rgba[4] = {};
    void PayFill() {
        if (!m_fill) return;
        if (const GlTexture* t = m_textures.Get(m_fill)) m_clear_texture(t->name, 0, GL_RGBA, GL_FLOAT, m_fill_rgba);
        m_fill = {};
    }
    // glClearTexImage, where colour clears go through it (see Init), for targets of at least
    // this many pixels: a texture clear waits for the drawing queued on the texture, which a
    // small target's fill saves less than.
    void (*m_clear_texture)(GLuint, GLint, GLenum, GLenum, const void*) = nullptr;
    static constexpr int64_t k_texture_clear_pixels = 512 * 512;
    bool m_window_direct = false;  // the window's buffer can stand in for a texture
    bool m_window_alpha_shows = false;
    TextureHandle m_shown;         // what the last present showed, when it may be drawn in the window
    TextureHandle m_in_window;     // the texture whose pixels the window's buffer holds
    bool m_window_bound = false;   // drawing goes into the window's buffer
    bool m_window_has_depth = false;
    // The texture in the window keeps its depth and stencil in its own buffer (it came in by a
    // copy of its colour, see EnterWindowOnSettle).
    bool m_window_depth_own = false;
    // A draw was issued since the last buffer map: the next map flushes first.
    bool m_drawn_since_map = false;
    bool m_window_depth_known = false;  // the window's depth and stencil hold one clear
    float m_window_depth = 1;
    uint8_t m_window_stencil = 0;
    int m_depth_owed = 0;  // textures owing a depth clear
    Viewport m_viewport;
    Rect m_scissor;
    GLuint m_vao = 0, m_scratch_fbo = 0, m_mrt_fbo = 0;
    GLint m_max_samples = 0;
    uint32_t m_sample_counts = 0;
    int m_swap_w = 0, m_swap_h = 0;
    TextureHandle m_targets[5];  // colour 0..3 and the depth texture now bound
    uint64_t m_writes = 0;       // the last texture version given out
    GLuint m_bound_fbo = 0;
    InputLayoutHandle m_layout;
    ProgramHandle m_program;
    GLuint m_used_program = 0;  // the program glUseProgram last made current
    GLuint m_uniform_bindings[2 * k_constant_slots] = {};  // the buffer at each binding point
    BufferHandle m_vertex_buffer;
    bool m_layout_dirty = true;
    GLuint m_stage_textures[8] = {};
    static constexpr int k_sampler_units = 16;
    GLuint m_stage_samplers[k_sampler_units] = {};
    TextureHandle m_stage_handles[8];
    std::vector<TextureHandle> m_pending;  // targets whose whole copy is not made yet
    BlendDesc m_cur_blend;
    float m_blend_factor[4] = {};
    DepthStencilDesc m_cur_depth = DefaultDepthStencil();
    uint32_t m_stencil_ref = 0;
    RasterizerDesc m_cur_raster{FillMode::Solid, CullMode::Back, false, true, false};
    HandlePool<BlendStateHandle, BlendDesc> m_blend;
    HandlePool<DepthStencilStateHandle, DepthStencilDesc> m_depth;
    HandlePool<RasterizerStateHandle, RasterizerDesc> m_raster;
    HandlePool<SamplerHandle, GLuint> m_samplers;
    HandlePool<BufferHandle, GlBuffer> m_buffers;
    HandlePool<TextureHandle, GlTexture> m_textures;
    HandlePool<ProgramHandle, GlProgram> m_programs;
    HandlePool<InputLayoutHandle, GlLayout> m_layouts;
};

bool Gl33_TextureIsInWindow(const IDevice& device, TextureHandle texture) {
    const auto* gl = dynamic_cast<const Gl33Device*>(&device);
    return gl && texture && gl->InWindow() == texture;
}

std::unique_ptr<IDevice> CreateGl33HeadlessDevice(std::string* error) {
    auto context = CreateEglSurfacelessContext(error);
    if (!context) return nullptr;
    auto device = std::make_unique<Gl33Device>(std::move(context));
    if (!device->Init(error)) return nullptr;
    return device;
}

void Gl33_PrepareWindowAttributes() {
    // Mesa's drivers can run the GL calls of a context on a thread of their own: the window's
    // vertex work and triangle set-up (the software rasterizer does both on the calling thread)
    // then leave the game's thread, which keeps only its own frame. Asked for before the video
    // subsystem loads the driver, unless the player's environment already says.
    setenv("mesa_glthread", "true", 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's buffer can stand in for a render target (see the device's EnterWindowOnClear)
    // when it has what one has: alpha, 24-bit depth and 8-bit stencil. Under X the alpha is
    // the GL buffer's own and the window's visual stays opaque; elsewhere an alpha channel
    // could make the window see-through, so the buffer there is only a blit destination.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, x11 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, x11 ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, x11 ? 8 : 0);
}

std::unique_ptr<IDevice> CreateGl33WindowDevice(void* sdl_window, std::string* error) {
    auto context = CreateSdlWindowContext(sdl_window, error);
    if (!context) return nullptr;
    auto device = std::make_unique<Gl33Device>(std::move(context));
    if (!device->Init(error)) return nullptr;
    return device;
}

}  // namespace platform::gpu
