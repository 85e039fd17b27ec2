// The GL context a gl33 device draws with: EGL without a surface, or an SDL2 window's context.
#pragma once

#include <memory>
#include <string>

namespace platform::gpu {

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual void* GetProcAddress(const char* name) = 0;
    // Size of the window's drawable; 0 x 0 without a window.
    virtual void DrawableSize(int* width, int* height) = 0;
    virtual bool HasWindow() const = 0;
    virtual void SetSwapInterval(int interval) = 0;
    virtual void Swap() = 0;
    virtual std::string Describe() const = 0;
};

std::unique_ptr<GlContext> CreateEglSurfacelessContext(std::string* error);
std::unique_ptr<GlContext> CreateSdlWindowContext(void* sdl_window, std::string* error);

}  // namespace platform::gpu
