// The drawing area's built-ins: the suppliers of the graphics group's rows (display, drawing,
// colours, surfaces), the area's install and the switches its built-ins own.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"

// Runs before the graphics group's rows register: supplies the drawing area's own functions.
// The rows themselves (their order, names and counts) are the graphics list of builtin_rows.
void Graphics_RegisterBuiltins();

// The drawing area's suppliers, one per adapter file.
void Display_ProvideBuiltins();
void Colour_ProvideBuiltins();
void Draw_ProvideBuiltins();
void Texture_ProvideBuiltins();

// The suppliers of the camera and view rows (in the graphics group, after its own rows), of the
// 3-D group's matrix rows (which also leaves the matrix stack's first slot the identity) and of
// the vertex-format rows (in the shaders group).
void Camera_ProvideBuiltins();
void Graphics3D_RegisterBuiltins();
// The GPU-state, light and texture-flush rows of the 3-D group.
void GpuState_ProvideBuiltins();
void VertexFormat_ProvideBuiltins();

// Installs the drawing area's registrars (graphics, shaders, vertex buffers) into the fixed
// registration order and its data-file readers.
void DrawArea_InstallBuiltins();

// The switches owned by the drawing built-ins.
bool Draw_EventsEnabled();
void Draw_SetEventsEnabled(bool on);
bool Draw_VectorAntialias();
float Draw_VectorAntialiasLevel();
bool Draw_SkeletonBlendModes();
// The switches back to their start values (tests and restarts).
void Draw_ResetSwitches();
// The view being drawn (view_current), as the display services report it; 0 without them.
int32_t Draw_CurrentView();
// The surface drawing, surface and screen-save built-ins' supplier.
void DrawSurface_ProvideBuiltins();

// ---- values the graphics built-ins return ----
struct RValue;
// The result (released first) becomes a new array of count numbers.
void Array_CreateFromReals(RValue* result, int32_t count, const double* values);
// A script matrix: an array value of 16 numbers in row-major order. The result becomes a new
// array of the matrix's elements; reading takes each element as a number (others converted)
// and answers false, reading nothing, unless the value is an array of exactly 16 elements.
namespace gfx { struct Matrix; }
void Array_FromMatrix(RValue* result, const gfx::Matrix& m);
bool Array_ToMatrix(const RValue* value, gfx::Matrix* out);
// The length of an array value, -1 for anything else.
int32_t Array_GetLength(const RValue* value);
// Appends a counted copy of value to an array value (structs and methods through the write
// barrier); false when array is no array.
bool Array_PushValue(RValue* array, const RValue* value);
// A pixel of a surface format as a script value: numbers for the 8-bit formats, [r, g, b, a]
// for the float formats; -1 (result untouched) for an unknown format, else 1.
int32_t Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format);

// Direct forms compiled scripts call for the colour built-ins.
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
int32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
// The direct form compiled scripts call for surface_set_target.
bool Surface_SetTarget(int32_t id);
