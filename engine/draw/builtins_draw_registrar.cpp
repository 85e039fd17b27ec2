// The drawing area's install: its registrars (the graphics group's rows, cameras, matrices,
// shaders, vertex buffers and vertex formats) and its data-file readers.
#include "engine/draw/builtins_draw.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/script/builtin_registrars.h"

void Graphics_RegisterBuiltins()
{
    Display_ProvideBuiltins();
    Colour_ProvideBuiltins();
    Draw_ProvideBuiltins();
    Texture_ProvideBuiltins();
}

void DrawArea_InstallBuiltins()
{
    BuiltinRegistrars_Install(BuiltinRegistrar::Graphics, Graphics_RegisterBuiltins);
    BuiltinRegistrars_Install(BuiltinRegistrar::Camera, Camera_ProvideBuiltins);
    BuiltinRegistrars_Install(BuiltinRegistrar::Graphics3D, Graphics3D_RegisterBuiltins);
    BuiltinRegistrars_Install(BuiltinRegistrar::VertexFormat, VertexFormat_ProvideBuiltins);
    BuiltinRegistrars_Install(BuiltinRegistrar::Shader, Shader_RegisterBuiltins);
    BuiltinRegistrars_Install(BuiltinRegistrar::VertexBuffer, VertexBuffer_RegisterBuiltins);
    Shader_RegisterReader();
}
