// GL contexts for the gl33 device: a surfaceless EGL context for headless runs, SDL2 for windows.
#include "platform/gpu/gl33/gl33_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstring>

namespace platform::gpu {

namespace {

class EglContext final : public GlContext {
public:
    EglContext(EGLDisplay d, EGLContext c) : m_display(d), m_context(c) {}
    // The display stays initialised (see surfaceless_display).
    ~EglContext() override {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    void* GetProcAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
    void DrawableSize(int* w, int* h) override { *w = *h = 0; }
    bool HasWindow() const override { return false; }
    void SetSwapInterval(int) override {}
    void Swap() override {}
    std::string Describe() const override { return "EGL surfaceless"; }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

class SdlContext final : public GlContext {
public:
    SdlContext(SDL_Window* w, SDL_GLContext c) : m_window(w), m_context(c) {}
    ~SdlContext() override { SDL_GL_DeleteContext(m_context); }
    void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }
    void DrawableSize(int* w, int* h) override { SDL_GL_GetDrawableSize(m_window, w, h); }
    bool HasWindow() const override { return true; }
    void SetSwapInterval(int interval) override {
        if (interval != m_interval) {
            SDL_GL_SetSwapInterval(interval);
            m_interval = interval;
        }
    }
    void Swap() override { SDL_GL_SwapWindow(m_window); }
    std::string Describe() const override { return "SDL2 window"; }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
    int m_interval = -1;
};

}  // namespace

// The surfaceless display, initialised at the first device and kept for the whole process:
// terminating it unloads the GL driver, which a device reset or the next headless run would
// load again, and whose allocations the leak checker can then no longer attribute to it.
// EGL_NO_DISPLAY when there is none.
namespace {

EGLDisplay surfaceless_display() {
    static const EGLDisplay display = [] {
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay d = EGL_NO_DISPLAY;
        auto get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get_platform_display && HasExtension(client, "EGL_MESA_platform_surfaceless"))
            d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

}  // namespace

std::unique_ptr<GlContext> CreateEglSurfacelessContext(std::string* error) {
    EGLDisplay display = surfaceless_display();
    if (display == EGL_NO_DISPLAY) {
        if (error) *error = "no EGL display";
        return nullptr;
    }
    const char* ext = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(ext, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "EGL has no surfaceless OpenGL contexts";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(ext, "EGL_KHR_no_config_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, want, &config, 1, &count) || count < 1) {
            if (error) *error = "no EGL config for OpenGL";
            return nullptr;
        }
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (error) *error = "cannot create an OpenGL 3.3 core context through EGL";
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<EglContext>(display, context);
}

std::unique_ptr<GlContext> CreateSdlWindowContext(void* sdl_window, std::string* error) {
    auto* window = static_cast<SDL_Window*>(sdl_window);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        if (error) *error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    return std::make_unique<SdlContext>(window, context);
}

}  // namespace platform::gpu
