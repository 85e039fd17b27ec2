// Sources of the built-in shader pairs: 1 textured unlit, 2 textured lit, 3 colour only,
// 4 textured without a normal; 5 colour only and 6 textured without fog or alpha test.
#pragma once

struct BuiltinShaderSource {
    const char* vertex;
    const char* pixel;
};
BuiltinShaderSource BuiltinShader_Source(int index);
