// Introspection of linked GL programs: uniform blocks, their members, loose uniforms, samplers, inputs.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gpu/gl33/gl33_reflect.h"

namespace platform::gpu {

namespace {

struct TypeInfo {
    int kind;  // 1 bool, 2 int, 3 float, 5 matrix, 6 unsigned, 0 sampler, -1 unknown
    int columns, rows;
};

TypeInfo Describe(GLenum type) {
    switch (type) {
        case GL_FLOAT: return {3, 1, 1};
        case GL_FLOAT_VEC2: return {3, 2, 1};
        case GL_FLOAT_VEC3: return {3, 3, 1};
        case GL_FLOAT_VEC4: return {3, 4, 1};
        case GL_INT: return {2, 1, 1};
        case GL_INT_VEC2: return {2, 2, 1};
        case GL_INT_VEC3: return {2, 3, 1};
        case GL_INT_VEC4: return {2, 4, 1};
        case GL_UNSIGNED_INT: return {6, 1, 1};
        case GL_UNSIGNED_INT_VEC2: return {6, 2, 1};
        case GL_UNSIGNED_INT_VEC3: return {6, 3, 1};
        case GL_UNSIGNED_INT_VEC4: return {6, 4, 1};
        case GL_BOOL: return {1, 1, 1};
        case GL_BOOL_VEC2: return {1, 2, 1};
        case GL_BOOL_VEC3: return {1, 3, 1};
        case GL_BOOL_VEC4: return {1, 4, 1};
        case GL_FLOAT_MAT2: return {5, 2, 2};
        case GL_FLOAT_MAT3: return {5, 3, 3};
        case GL_FLOAT_MAT4: return {5, 4, 4};
        case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
            return {0, 1, 1};
        default: return {-1, 1, 1};
    }
}

// Array uniforms are reported as "name[0]"; the engine looks them up by the bare name.
std::string BareName(const char* name) {
    std::string s = name;
    const size_t bracket = s.find('[');
    if (bracket != std::string::npos) s.resize(bracket);
    return s;
}

bool ParseSlotName(const std::string& name, const char* prefix, int* slot) {
    const size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() == n || name.size() > n + 2) return false;
    int v = 0;
    for (size_t i = n; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        v = v * 10 + (name[i] - '0');
    }
    *slot = v;
    return true;
}

}  // namespace

void Gl33_ReflectProgram(GLuint p, int constant_slots, int first_program_slot, ProgramReflection* out,
                         std::vector<GlGlobal>* globals) {
    *out = ProgramReflection{};
    globals->clear();
    char name[256];

    GLint block_count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORM_BLOCKS, &block_count);
    int next_slot = first_program_slot;
    for (GLint b = 0; b < block_count; ++b) {
        glGetActiveUniformBlockName(p, GLuint(b), sizeof name, nullptr, name);
        GLint size = 0;
        glGetActiveUniformBlockiv(p, GLuint(b), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        ProgramReflection::Block block{name, ShaderStage::Vertex, 0, size};
        int slot = 0;
        if (ParseSlotName(block.name, "vs_cb", &slot) && slot < constant_slots) {
            block.slot = slot;
        } else if (ParseSlotName(block.name, "ps_cb", &slot) && slot < constant_slots) {
            block.stage = ShaderStage::Pixel;
            block.slot = slot;
        } else {
            // Blocks past the last slot stay unbound; their members read zero.
            block.slot = next_slot < constant_slots ? next_slot++ : -1;
        }
        if (block.slot >= 0)
            glUniformBlockBinding(p, GLuint(b), GLuint((block.stage == ShaderStage::Vertex ? 0 : constant_slots) +
                                                       block.slot));
        out->blocks.push_back(block);
    }

    GLint uniform_count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &uniform_count);
    bool unit_taken[32] = {};
    struct PendingSampler {
        std::string name;
        GLint location;
    };
    std::vector<PendingSampler> unnamed_samplers;
    int globals_size = 0;
    for (GLint u = 0; u < uniform_count; ++u) {
        GLint array_size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, GLuint(u), sizeof name, nullptr, &array_size, &type, name);
        const GLuint index = GLuint(u);
        GLint block = -1, offset = 0, array_stride = 0, matrix_stride = 0;
        glGetActiveUniformsiv(p, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        glGetActiveUniformsiv(p, 1, &index, GL_UNIFORM_OFFSET, &offset);
        glGetActiveUniformsiv(p, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &array_stride);
        glGetActiveUniformsiv(p, 1, &index, GL_UNIFORM_MATRIX_STRIDE, &matrix_stride);
        const TypeInfo info = Describe(type);
        const std::string bare = BareName(name);
        const bool is_array = std::strchr(name, '[') != nullptr;
        if (info.kind == 0) {
            const GLint location = glGetUniformLocation(p, name);
            int unit = 0;
            if (ParseSlotName(bare, "tex", &unit) && unit < 8) {
                unit_taken[unit] = true;
                glUniform1i(location, unit);
                out->samplers.push_back({bare, unit});
            } else {
                unnamed_samplers.push_back({bare, location});
            }
            continue;
        }
        if (info.kind < 0) continue;
        ProgramReflection::Variable v;
        v.name = bare;
        v.kind = info.kind;
        v.columns = info.columns;
        v.rows = info.rows;
        v.array_elements = is_array ? array_size : 0;
        const int element_size = info.columns * info.rows * 4;
        if (block >= 0) {
            v.block = block;
            v.offset = offset;
            const int stride = array_stride > 0 ? array_stride : element_size;
            v.size = is_array ? stride * (array_size - 1) + element_size : element_size;
        } else {
            // Loose uniforms are laid out as constant registers: each starts on 16 bytes and each
            // array element takes whole registers.
            const int reg_size = info.kind == 5 ? 16 * info.rows : 16;
            v.block = -1;
            v.offset = globals_size;
            v.size = is_array ? reg_size * (array_size - 1) + element_size : element_size;
            globals->push_back({glGetUniformLocation(p, name), type, is_array ? array_size : 1, globals_size,
                                (is_array ? array_size : 1) * reg_size});
            globals_size += (is_array ? array_size : 1) * reg_size;
        }
        out->variables.push_back(v);
    }
    int next_unit = 0;
    for (const PendingSampler& s : unnamed_samplers) {
        while (next_unit < 8 && unit_taken[next_unit]) ++next_unit;
        const int unit = next_unit < 8 ? next_unit++ : 7;
        glUniform1i(s.location, unit);
        out->samplers.push_back({s.name, unit});
    }
    out->globals_size = globals_size;

    GLint attribute_count = 0;
    glGetProgramiv(p, GL_ACTIVE_ATTRIBUTES, &attribute_count);
    for (GLint a = 0; a < attribute_count; ++a) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(p, GLuint(a), sizeof name, nullptr, &size, &type, name);
        if (std::strncmp(name, "gl_", 3) == 0) continue;
        out->attributes.push_back({name, glGetAttribLocation(p, name)});
    }
}

void Gl33_UploadGlobals(const std::vector<GlGlobal>& globals, const uint8_t* data, uint32_t size,
                        const uint8_t* sent) {
    float f[16 * 64];
    GLint iv[4 * 64];
    for (const GlGlobal& g : globals) {
        if (sent && g.offset >= 0 && uint32_t(g.offset) + uint32_t(g.span) <= size &&
            std::memcmp(data + g.offset, sent + g.offset, size_t(g.span)) == 0)
            continue;
        const TypeInfo info = Describe(g.type);
        const int reg = info.kind == 5 ? 16 * info.rows : 16;
        const int count = g.count > 64 ? 64 : g.count;
        if (g.offset < 0 || uint32_t(g.offset) + uint32_t(reg * count) > size) continue;
        const uint8_t* src = data + g.offset;
        const int n = info.columns * info.rows;
        for (int e = 0; e < count; ++e) {
            if (info.kind == 3 || info.kind == 5)
                std::memcpy(&f[e * n], src + e * reg, size_t(n) * 4);
            else
                std::memcpy(&iv[e * n], src + e * reg, size_t(n) * 4);
        }
        switch (g.type) {
            case GL_FLOAT: glUniform1fv(g.location, count, f); break;
            case GL_FLOAT_VEC2: glUniform2fv(g.location, count, f); break;
            case GL_FLOAT_VEC3: glUniform3fv(g.location, count, f); break;
            case GL_FLOAT_VEC4: glUniform4fv(g.location, count, f); break;
            case GL_INT: case GL_BOOL: glUniform1iv(g.location, count, iv); break;
            case GL_INT_VEC2: case GL_BOOL_VEC2: glUniform2iv(g.location, count, iv); break;
            case GL_INT_VEC3: case GL_BOOL_VEC3: glUniform3iv(g.location, count, iv); break;
            case GL_INT_VEC4: case GL_BOOL_VEC4: glUniform4iv(g.location, count, iv); break;
            case GL_UNSIGNED_INT: glUniform1uiv(g.location, count, reinterpret_cast<GLuint*>(iv)); break;
            case GL_UNSIGNED_INT_VEC2: glUniform2uiv(g.location, count, reinterpret_cast<GLuint*>(iv)); break;
            case GL_UNSIGNED_INT_VEC3: glUniform3uiv(g.location, count, reinterpret_cast<GLuint*>(iv)); break;
            case GL_UNSIGNED_INT_VEC4: glUniform4uiv(g.location, count, reinterpret_cast<GLuint*>(iv)); break;
            // Engine matrices are row-major with row vectors; handed over untransposed, a
            // shader's "m * v" gives the engine's "v x m".
            case GL_FLOAT_MAT2: glUniformMatrix2fv(g.location, count, GL_FALSE, f); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(g.location, count, GL_FALSE, f); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(g.location, count, GL_FALSE, f); break;
            default: break;
        }
    }
}

}  // namespace platform::gpu
