// The surface built-ins' work: checks with the literal messages, log lines for the debugger,
// pixel conversion by format, PNG saves of surfaces and of the screen.
#include "engine/draw/surface_script.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/draw/surface.h"
#include "engine/draw/surface_internal.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/texture.h"

namespace {

void log_line(const char* fmt, int32_t a, int32_t b, int32_t c)
{
    const SurfaceHooks& h = Surface_Hooks();
    if (!h.debug_message) return;
    char text[128];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    h.debug_message(4, text);
}

float half_to_float(uint16_t h)
{
    const int32_t sign = h >> 15, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float v;
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return sign ? -v : v;
}

// Converts one read-back pixel; false for a format that has no script value.
bool pixel_to_value(int32_t format, const uint8_t* p, SurfacePixel* out)
{
    auto f32 = [](const uint8_t* b) {
        float v;
        std::memcpy(&v, b, 4);
        return double(v);
    };
    auto f16 = [](const uint8_t* b) { return double(half_to_float(uint16_t(b[0] | b[1] << 8))); };
    switch (format) {
    case 6: out->number = double(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); return true;
    case 11: {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        const uint32_t b = (v & 0xF) * 17, g = ((v >> 4) & 0xF) * 17, r = ((v >> 8) & 0xF) * 17, a = ((v >> 12) & 0xF) * 17;
        out->number = double(r | g << 8 | b << 16 | a << 24);
        return true;
    }
    case 12: out->number = double(p[0]); return true;
    case 13: out->number = double(uint32_t(p[0]) | uint32_t(p[1]) << 8); return true;
    case 9: out->values = {f16(p), 0, 0, 0}; break;
    case 10: out->values = {f32(p), 0, 0, 0}; break;
    case 14: out->values = {f16(p), f16(p + 2), f16(p + 4), f16(p + 6)}; break;
    case 15: out->values = {f32(p), f32(p + 4), f32(p + 8), f32(p + 12)}; break;
    default: return false;
    }
    out->is_array = true;
    return true;
}

bool save_rect(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h, const char* prefix)
{
    if (!Surface_Find(id)) {
        RaiseError("Trying to use non-existing surface.");
        return false;
    }
    const int32_t format = Surface_GetFormat(id);
    if (format != 6) {
        RaiseError("%s surface format is %s but must be %s", prefix, Surface_FormatName(format),
                   Surface_FormatName(6));
        return false;
    }
    const std::vector<uint8_t> pixels = Surface_ReadPixels(id, x, y, w, h);
    if (pixels.empty()) return false;
    return write_png_file(name, pixels.data(), w, h);
}

bool save_screen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, const char* who)
{
    int32_t format = 6;
    std::vector<uint8_t> pixels = gfx::Graphics_ReadFramePixels(x, y, w, h, &format);
    if (format != 6) {
        RaiseError("%s trying to save screen from surface with unsupported format %s", who, Surface_FormatName(format));
        return false;
    }
    if (pixels.empty()) return false;
    // The screen is saved fully opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return write_png_file(name, pixels.data(), w, h);
}

}  // namespace

int32_t SurfaceFn_Create(int32_t width, int32_t height, std::optional<int32_t> format)
{
    if (width <= 0 || height <= 0) {
        RaiseError("Can't create a surface with either a width or height with a value less than or equal to zero");
        return -1;
    }
    const int32_t f = format.value_or(6);
    if (format) {
        if (!Surface_IsValidFormat(f)) {
            RaiseError("Surface can't be created with format %d\n", f);
            return -1;
        }
        if (!gfx::Graphics_IsSurfaceFormatSupported(f)) {
            RaiseError("Platform doesn't support surface created with format %d\n", f);
            return -1;
        }
    }
    const int32_t id = Surface_Create(width, height, -1, f);
    log_line("Create %ix%i surface (id %i)", width, height, id);
    return id;
}

void SurfaceFn_Free(int32_t id)
{
    if (id < 0) return;
    if (Surface_IsInStack(id)) {
        RaiseError("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                   "surface stack.");
        return;
    }
    Surface_Free(id, false);
    log_line("Free surface (id %i)", id, 0, 0);
}

bool SurfaceFn_Resize(int32_t id, int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        RaiseError("Invalid surface dimensions");
        return false;
    }
    if (id == Surface_GetApplicationSurface()) {
        Surface_RequestApplicationResize(width, height);
        return true;
    }
    if (!Surface_Exists(id)) {
        RaiseError("Surface does not exist");
        return false;
    }
    if (!Surface_Resize(id, width, height)) return false;
    log_line("Resize surface to %ix%i (id %i)", width, height, id);
    return true;
}

bool SurfaceFn_FormatIsSupported(int32_t format)
{
    return Surface_IsValidFormat(format) && gfx::Graphics_IsSurfaceFormatSupported(format);
}

SurfacePixel SurfaceFn_GetPixel(int32_t id, int32_t x, int32_t y, bool ext)
{
    SurfacePixel out;
    if (!Surface_Find(id)) {
        RaiseError("Trying to use non-existing surface.");
        return out;
    }
    const int32_t format = Surface_GetFormat(id);
    const std::vector<uint8_t> px = Surface_ReadPixels(id, x, y, 1, 1);
    if (px.empty()) return out;
    SurfacePixel value;
    if (!pixel_to_value(format, px.data(), &value)) {
        RaiseError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                   Surface_FormatName(format));
        return out;
    }
    if (!ext) {
        if (value.is_array)
            value.values.resize(3);
        else
            value.number = double(uint32_t(value.number) & 0xFFFFFFu);
    }
    return value;
}

bool SurfaceFn_Save(int32_t id, const char* name)
{
    const SurfaceRecord* r = Surface_Find(id);
    return save_rect(id, name, 0, 0, r ? r->width : 0, r ? r->height : 0, "F_SurfaceSave:");
}

bool SurfaceFn_SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return save_rect(id, name, x, y, width, height, "F_SurfaceSavePart:");
}

void SurfaceFn_Copy(int32_t destination, int32_t x, int32_t y, int32_t source)
{
    const SurfaceRecord* from = Surface_Find(source);
    if (!from || !Surface_Find(destination)) {
        RaiseError("Trying to use non-existing surface.");
        return;
    }
    Surface_CopyPart(destination, x, y, source, 0, 0, from->width, from->height);
}

void SurfaceFn_CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t source_x,
                        int32_t source_y, int32_t width, int32_t height)
{
    if (!Surface_Find(source) || !Surface_Find(destination)) {
        RaiseError("Trying to use non-existing surface.");
        return;
    }
    Surface_CopyPart(destination, x, y, source, source_x, source_y, width, height);
}

bool ScreenFn_Save(const char* name)
{
    int32_t left, top, right, bottom;
    Surface_Hooks().app_surface_rect(&left, &top, &right, &bottom);
    return save_screen(name, left, top, right - left, bottom - top, "screen_save()");
}

bool ScreenFn_SavePart(const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    int32_t cw = 0, ch = 0;
    Surface_Hooks().client_size(&cw, &ch);
    if (width > cw - x) width = cw - x;
    if (height > ch - y) height = ch - y;
    if (width <= 0 || height <= 0) return false;
    return save_screen(name, x, y, width, height, "screen_save_part()");
}
