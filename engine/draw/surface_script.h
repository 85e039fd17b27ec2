// Typed forms of the surface and screen-save built-ins: argument checks with their messages
// and the work; reading script arguments stays with the built-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// surface_create: the new id, or -1 (after its message when the arguments are refused).
int32_t SurfaceFn_Create(int32_t width, int32_t height, std::optional<int32_t> format = std::nullopt);
void SurfaceFn_Free(int32_t id);
bool SurfaceFn_Resize(int32_t id, int32_t width, int32_t height);
bool SurfaceFn_FormatIsSupported(int32_t format);

// A pixel as surface_getpixel_ext answers it: a number, or four reals for the float formats.
struct SurfacePixel {
    bool is_array = false;
    double number = 0.0;
    std::vector<double> values;
};
// ext: surface_getpixel_ext; otherwise the alpha byte is dropped and arrays keep three values.
SurfacePixel SurfaceFn_GetPixel(int32_t id, int32_t x, int32_t y, bool ext);

bool SurfaceFn_Save(int32_t id, const char* name);
bool SurfaceFn_SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height);
void SurfaceFn_Copy(int32_t destination, int32_t x, int32_t y, int32_t source);
void SurfaceFn_CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t source_x,
                        int32_t source_y, int32_t width, int32_t height);
bool ScreenFn_Save(const char* name);
bool ScreenFn_SavePart(const char* name, int32_t x, int32_t y, int32_t width, int32_t height);
