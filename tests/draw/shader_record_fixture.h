// A data file whose SHDR chunk datapack writes (a working GLSL shader, an empty index and one
// whose pixel stage does not compile), read into the shader table on the headless device.
#pragma once

#include <cstring>

#include "engine/datafile/data_reader.h"
#include "tests/draw/builtins_draw_fixture.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/shdr_writer.h"

namespace shader_test {

// Position through the engine's matrices, the vertex colour times a tint uniform, the base
// texture sampled at the vertex's coordinates.
inline const char* k_tint_vs = R"(#version 330 core
uniform mat4 kn_Matrices[5];
in vec3 in_POSITION;
in vec4 in_COLOR;
in vec2 in_TEXCOORD;
out vec4 v_colour;
out vec2 v_uv;
void main() { gl_Position = kn_Matrices[4] * vec4(in_POSITION, 1.0); v_colour = in_COLOR; v_uv = in_TEXCOORD; }
)";
inline const char* k_tint_ps = R"(#version 330 core
uniform vec4 u_tint;
uniform vec4 u_add[2];
uniform sampler2D kn_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o;
void main() { o = v_colour * u_tint * texture(kn_BaseTexture, v_uv) + u_add[1]; }
)";
inline const char* k_broken_ps = "#version 330 core\nvoid main() { this is not glsl; }\n";

class ShaderRecordTest : public builtins_draw_test::DrawBuiltinsTest {
protected:
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<datapack::ShaderSpec> specs(3);
        specs[0].name = "shd_tint";
        specs[0].vertex_glsl = k_tint_vs;
        specs[0].pixel_glsl = k_tint_ps;
        specs[0].attributes = {"in_POSITION", "in_COLOR", "in_TEXCOORD"};
        specs[1].present = false;
        specs[2].name = "shd_broken";
        specs[2].vertex_glsl = k_tint_vs;
        specs[2].pixel_glsl = k_broken_ps;
        LoadShaders(specs);
        Errors().clear();
        m_capture.ClearConsole();
    }

    // Writes a data file holding only the SHDR chunk and reads the chunk into the table.
    void LoadShaders(const std::vector<datapack::ShaderSpec>& specs)
    {
        datapack::DataFileWriter writer;
        datapack::write_shdr_chunk(specs, writer);
        std::string error;
        ASSERT_TRUE(writer.finish(&m_file, &error)) << error;
        // FORM, size, then chunks of tag, length, payload.
        uint32_t at = 8;
        while (at + 8 <= m_file.size()) {
            uint32_t length;
            std::memcpy(&length, &m_file[at + 4], 4);
            if (std::memcmp(&m_file[at], "SHDR", 4) == 0) {
                DataReader payload(m_file.data(), uint32_t(m_file.size()), at + 8, length, &m_errors);
                ASSERT_TRUE(Shader_Load(payload)) << m_errors.message();
                return;
            }
            at += 8 + length;
        }
        FAIL() << "no SHDR chunk written";
    }

    std::vector<uint8_t> m_file;
    ReadErrors m_errors;
};

}  // namespace shader_test
