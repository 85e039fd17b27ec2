// The row lists of the registrars, one function per list (engine/script/builtin_rows/).
#pragma once

#include "engine/script/builtin_rows.h"

BuiltinRowList BuiltinRows_Game();
BuiltinRowList BuiltinRows_Graphics();
BuiltinRowList BuiltinRows_Camera();
BuiltinRowList BuiltinRows_File();
BuiltinRowList BuiltinRows_Resource();
BuiltinRowList BuiltinRows_Interaction();
BuiltinRowList BuiltinRows_Graphics3D();
BuiltinRowList BuiltinRows_Particle();
BuiltinRowList BuiltinRows_TimeSource();
BuiltinRowList BuiltinRows_Ds();
BuiltinRowList BuiltinRows_Sound();
BuiltinRowList BuiltinRows_Physics();
BuiltinRowList BuiltinRows_Gamepad();
BuiltinRowList BuiltinRows_Buffer();
BuiltinRowList BuiltinRows_Network();
BuiltinRowList BuiltinRows_VertexFormat();
BuiltinRowList BuiltinRows_Platform();
BuiltinRowList BuiltinRows_PlatformStubs();
BuiltinRowList BuiltinRows_Layer();
BuiltinRowList BuiltinRows_Rollback();
BuiltinRowList BuiltinRows_Wallpaper();
