// What the data-file writer and the engine agree on for shader stage objects carrying GLSL.
#pragma once

#include <cstdint>

// A stage object keeps the layout of the shader container: a header of little-endian u32
// words, then its tables and code. Here the code is GLSL 3.30 source (not zero-terminated;
// its length is the code-size word). The writer leaves the reflection tables empty (counts
// and offsets 0): the engine learns constant buffers, variables, samplers and inputs from the
// linked program.
namespace shader_conventions {

constexpr uint32_t k_header_word = 0;
constexpr uint32_t k_constant_buffer_count = 4;
constexpr uint32_t k_variable_count = 8;
constexpr uint32_t k_sampler_count = 12;
constexpr uint32_t k_texture_count = 16;
constexpr uint32_t k_input_count = 20;
constexpr uint32_t k_code_size = 24;
constexpr uint32_t k_constant_buffer_table = 28;
constexpr uint32_t k_variable_table = 32;
constexpr uint32_t k_sampler_table = 36;
constexpr uint32_t k_texture_table = 40;
constexpr uint32_t k_input_table = 44;
constexpr uint32_t k_code_offset = 48;
constexpr uint32_t k_header_size = 52;

// Vertex inputs are named "in_" + semantic + an optional index: in_POSITION, in_COLOR,
// in_NORMAL, in_TEXCOORD, in_TEXCOORD1 ... The semantic is matched without regard to case
// against POSITION, COLOR, NORMAL, TEXCOORD, BLENDWEIGHT, BLENDINDICES, PSIZE, TANGENT,
// BINORMAL, TESSFACTOR, POSITIONT and FOG; an index of 0 may be left out.
constexpr const char* k_input_prefix = "in_";

// Uniforms live in uniform blocks (any name) or outside them; matrices arrive as the engine's
// row-major arrays, so "m * v" in GLSL computes the engine's row vector times matrix. The
// sampler of the texture being drawn is kn_BaseTexture.
constexpr const char* k_base_texture = "kn_BaseTexture";

}  // namespace shader_conventions
