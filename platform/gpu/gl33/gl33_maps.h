// Maps the device interface's enumerations and descriptions onto OpenGL names (gl33 only).
#pragma once

#include "platform/gpu/gpu.h"

namespace platform::gpu {

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

inline GlFormat MapFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case TextureFormat::Rg8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case TextureFormat::Rgba16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
        case TextureFormat::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
        case TextureFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT};
        case TextureFormat::Rgba32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        // Blue in the low nibble, alpha in the high one, as the 16-bit word is laid out.
        case TextureFormat::Bgra4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case TextureFormat::Bc1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Bc2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Bc3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Bc7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, GL_RGBA, GL_UNSIGNED_BYTE};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

inline GLenum MapBlend(BlendFactor b) {
    switch (b) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha: return GL_DST_ALPHA;
        case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor: return GL_DST_COLOR;
        case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::BlendFactor: return GL_CONSTANT_COLOR;
        case BlendFactor::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ZERO;
}

inline GLenum MapBlendOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add: return GL_FUNC_ADD;
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

inline GLenum MapComparison(Comparison c) {
    switch (c) {
        case Comparison::Never: return GL_NEVER;
        case Comparison::Less: return GL_LESS;
        case Comparison::Equal: return GL_EQUAL;
        case Comparison::LessEqual: return GL_LEQUAL;
        case Comparison::Greater: return GL_GREATER;
        case Comparison::NotEqual: return GL_NOTEQUAL;
        case Comparison::GreaterEqual: return GL_GEQUAL;
        case Comparison::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

inline GLenum MapStencilOp(StencilOp op) {
    switch (op) {
        case StencilOp::Keep: return GL_KEEP;
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

inline GLenum MapAddress(TextureAddress a) {
    switch (a) {
        case TextureAddress::Wrap: return GL_REPEAT;
        case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

inline GLenum MapPrimitive(Primitive p) {
    switch (p) {
        case Primitive::PointList: return GL_POINTS;
        case Primitive::LineList: return GL_LINES;
        case Primitive::LineStrip: return GL_LINE_STRIP;
        case Primitive::TriangleList: return GL_TRIANGLES;
        case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// The engine calls a triangle front-facing when it is wound clockwise as seen on screen with
// y down. GL decides facing in window coordinates; with an upper-left origin those have y
// down as well, so screen-clockwise is GL's clockwise. Without clip control the back end
// flips y in the projection, which reverses every winding.
inline GLenum FrontFaceWinding(bool front_ccw, bool top_left_origin) {
    const bool gl_cw = front_ccw ? !top_left_origin : top_left_origin;
    return gl_cw ? GL_CW : GL_CCW;
}

inline void ApplySamplerDesc(GLuint s, const SamplerDesc& d, bool anisotropy) {
    const bool aniso = d.filter == k_filter_anisotropic;
    const bool mag = aniso || (d.filter & k_filter_mag_linear);
    const bool min = aniso || (d.filter & k_filter_min_linear);
    const bool mip = aniso || (d.filter & k_filter_mip_linear);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                        min ? (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                            : (mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, MapAddress(d.address_u));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, MapAddress(d.address_v));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, MapAddress(d.address_w));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mip_bias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.min_lod);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.max_lod);
    const float border[4] = {0, 0, 0, 0};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    if (anisotropy) {
        const float level = aniso ? float(d.max_anisotropy < 1 ? 1 : d.max_anisotropy) : 1.0f;
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, level);
    }
}

}  // namespace platform::gpu
