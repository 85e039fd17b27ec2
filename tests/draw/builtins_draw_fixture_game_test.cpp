// A small game drawn through the built-ins as compiled scripts call them: its data file comes
// from a datapack manifest with a GLSL shader; each frame draws shapes, a custom-format vertex
// buffer through the data-file shader and its uniforms, and a frozen buffer of 20,000 vertices
// into a surface, which is then probed and compared with a golden.
#include <cmath>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/gfx/vertex_format.h"
#include "tests/draw/builtins_draw_fixture.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

using namespace builtins_draw_test;

namespace {

// The shader scales each vertex's colour by a per-vertex shade (a custom one-float element fed
// as in_TEXCOORD) and a gain uniform, and shifts the geometry by an offset uniform.
constexpr const char* k_manifest = R"({
  "game": {"name": "drawing"},
  "shaders": [
    {"index": 1, "name": "shd_shade", "attributes": ["in_POSITION", "in_COLOR", "in_TEXCOORD"],
     "vertex": "#version 330 core\nuniform mat4 kn_Matrices[5];\nuniform vec2 u_offset;\nin vec2 in_POSITION;\nin vec4 in_COLOR;\nin float in_TEXCOORD;\nout vec4 v_colour;\nvoid main() { gl_Position = kn_Matrices[4] * vec4(in_POSITION + u_offset, 0.0, 1.0); v_colour = vec4(in_COLOR.rgb * in_TEXCOORD, in_COLOR.a); }\n",
     "pixel": "#version 330 core\nuniform float u_gain;\nin vec4 v_colour;\nout vec4 o;\nvoid main() { o = vec4(v_colour.rgb * u_gain, v_colour.a); }\n"},
    {"index": 2, "name": "shd_nostages"}
  ]
})";

constexpr uint32_t c_red = 0x0000FF, c_lime = 0x00FF00, c_blue = 0xFF0000, c_white = 0xFFFFFF, c_yellow = 0x00FFFF;

class FixtureGameTest : public DrawBuiltinsTest {
protected:
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Code_End();
        ResetChunkReaders();
        TexturePages_RegisterReaders();
        Shader_RegisterReader();
        // Chunks this game writes but the drawing area does not read.
        for (const char* tag : {"OBJT", "FONT", "ROOM", "BGND", "TMLN"})
            RegisterChunkReader(tag, ChunkPass::Second, ChunkReader_Skip);
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, m_manifest, &error)) << error;
        ASSERT_TRUE(datapack::build_data_file(m_manifest, &m_bytes, &error)) << error;
        ASSERT_TRUE(DataFile_SetData(m_bytes.data(), uint32_t(m_bytes.size())));
        ASSERT_TRUE(Code_Load(GameData().data, GameData().size));
        ASSERT_TRUE(LoadGameData());
        ASSERT_TRUE(Errors().empty()) << LastError();
        GameStart();
    }
    void TearDown() override
    {
        Code_End();
        ResetChunkReaders();
        DrawBuiltinsTest::TearDown();
    }

    // The game-start code: asset look-ups, the surface, the formats and the buffers.
    void GameStart()
    {
        m_shader = Val::Ref(k_RefShader, 1);  // the asset constant of shd_shade
        m_u_gain = Call("shader_get_uniform", {m_shader, "u_gain"});
        m_u_offset = Call("shader_get_uniform", {m_shader, "u_offset"});
        m_surface = Call("surface_create", {64, 48});

        // The shaded format: position, colour and one custom float used as a texture coordinate.
        VertexFormat_Begin(0);
        VertexFormat_AddPosition();
        VertexFormat_AddColour();
        VertexFormat_AddCustom(1, k_usage_texcoord);
        const Val shaded = Val::Ref(k_RefVertexFormat, VertexFormat_End());
        m_quads = Call("vertex_create_buffer");
        Call("vertex_begin", {m_quads, shaded});
        // Two quads in the top right: full shade and half shade.
        ShadedQuad(34, 2, 46, 14, c_white, 1.0);
        ShadedQuad(48, 2, 60, 14, c_white, 0.5);
        Call("vertex_end", {m_quads});

        // 20,000 vertices: 10,000 one-pixel lines over rows 30..39, a colour per row, frozen.
        VertexFormat_Begin(0);
        VertexFormat_AddPosition();
        VertexFormat_AddColour();
        const Val plain = Val::Ref(k_RefVertexFormat, VertexFormat_End());
        m_lines = Call("vertex_create_buffer_ext", {1024});
        Call("vertex_begin", {m_lines, plain});
        for (int i = 0; i < 10000; ++i) {
            const int row = i % 10;
            const double y = 30 + row + 0.5;
            const double colour = Num("make_colour_rgb", {0, 20 * row + 50, 255 - 20 * row});
            Call("vertex_position", {m_lines, 0, y});
            Call("vertex_colour", {m_lines, colour, 1});
            Call("vertex_position", {m_lines, 64, y});
            Call("vertex_colour", {m_lines, colour, 1});
        }
        Call("vertex_end", {m_lines});
        EXPECT_EQ(Num("vertex_get_number", {m_lines}), 20000);
        EXPECT_EQ(Num("vertex_freeze", {m_lines}), 0);
    }

    void ShadedQuad(double x0, double y0, double x1, double y1, uint32_t colour, double shade)
    {
        const double xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
        for (int i = 0; i < 6; ++i) {
            Call("vertex_position", {m_quads, xs[i], ys[i]});
            Call("vertex_colour", {m_quads, colour, 1});
            Call("vertex_float1", {m_quads, shade});
        }
    }

    // One frame's draw event.
    void Draw(double gain, double offset_y)
    {
        Call("surface_set_target", {m_surface});
        Call("draw_clear", {0});
        Call("draw_set_colour", {c_red});
        Call("draw_rectangle", {2, 2, 13, 13, Val::Bool(false)});
        Call("draw_set_colour", {c_yellow});
        Call("draw_rectangle", {16, 2, 29, 13, Val::Bool(true)});
        Call("draw_circle_colour", {8, 22, 5, c_lime, c_lime, Val::Bool(false)});
        Call("draw_triangle_colour", {20, 17, 30, 17, 20, 27, c_blue, c_blue, c_blue, 0});
        Call("shader_set", {m_shader});
        Call("shader_set_uniform_f", {m_u_gain, gain});
        Call("shader_set_uniform_f", {m_u_offset, 0, offset_y});
        Call("vertex_submit", {m_quads, k_prim_triangle_list, -1});
        Call("shader_reset");
        Call("vertex_submit", {m_lines, k_prim_line_list, -1});
        Call("surface_reset_target");
    }

    uint32_t At(int x, int y) { return uint32_t(Num("surface_getpixel_ext", {m_surface, x, y})); }

    datapack::Manifest m_manifest;
    std::vector<uint8_t> m_bytes;
    Val m_shader, m_u_gain, m_u_offset, m_surface, m_quads, m_lines;
};

TEST_F(FixtureGameTest, FramesDrawShapesShadedBuffersAndFrozenLines)
{
    EXPECT_EQ(Num("shader_is_compiled", {m_shader}), 1);
    EXPECT_GE(m_u_gain.Num(), 0);
    EXPECT_GE(m_u_offset.Num(), 0);

    // Frame 1: full gain.
    Draw(1.0, 0);
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(At(7, 7), 0xFF0000FFu);     // filled red square
    EXPECT_EQ(At(15, 8), 0xFF00FFFFu);    // yellow outline
    EXPECT_EQ(At(22, 8), 0xFF000000u);    // inside the outline
    EXPECT_EQ(At(8, 22), 0xFF00FF00u);    // lime circle
    EXPECT_EQ(At(22, 19), 0xFFFF0000u);   // blue triangle
    EXPECT_EQ(At(40, 8), 0xFFFFFFFFu);    // full shade
    const uint32_t half = At(54, 8);       // half shade: 127 or 128 per channel
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int((half >> (8 * c)) & 0xFF), 128, 1);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        const uint32_t want = 0xFF000000u | uint32_t(20 * row + 50) << 8 | uint32_t(255 - 20 * row) << 16;
        EXPECT_EQ(At(0, 30 + row), want);
        EXPECT_EQ(At(63, 30 + row), want);
    }
    EXPECT_EQ(At(10, 40), 0xFF000000u);

    // Frame 2: the uniforms change; the shaded quads move down 16 and darken.
    Draw(0.5, 16);
    EXPECT_EQ(At(40, 8), 0xFF000000u);
    const uint32_t moved = At(40, 24);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int((moved >> (8 * c)) & 0xFF), 128, 1);
    EXPECT_TRUE(Errors().empty()) << LastError();

    std::vector<uint8_t> rgba = Surface_ReadPixels(m_surface.Index(), 0, 0, 64, 48);
    ASSERT_EQ(rgba.size(), size_t(64 * 48 * 4));
    ExpectGolden("fixture_game_frame2.png", rgba, 64, 48, 2);
}

TEST_F(FixtureGameTest, EmptyShaderIndexIsNoShaderAndAShaderWithoutStagesIsInvalid)
{
    EXPECT_EQ(Shader_Count(), 3);
    EXPECT_NE(m_capture.Console().find(
                  "Invalid shader (is it marked as incompatible type for this target?) \"shd_nostages\":\n"),
              std::string::npos)
        << m_capture.Console();
    EXPECT_FALSE(Shader_Exists(0));
    EXPECT_STREQ(Shader_GetName(0), "<undefined>");
    EXPECT_EQ(Shader_Find("shd_shade"), 1);
    Call("shader_set", {Val::Ref(k_RefShader, 0)});
    EXPECT_EQ(Num("shader_current"), -1);
    EXPECT_TRUE(Errors().empty()) << LastError();
    EXPECT_EQ(Num("shader_is_compiled", {Val::Ref(k_RefShader, 2)}), 0);
    Call("shader_set", {Val::Ref(k_RefShader, 2)});
    EXPECT_EQ(LastError(), "Invalid shader");
}

}  // namespace
