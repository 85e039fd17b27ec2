// GLSL 3.30 sources of the distance-field font shaders. A glyph's alpha is its distance field:
// 0.5 on the outline, more inside. Thresholds arrive in that scale, already turned from pixel
// distances by the runner; each edge is smoothed over about one screen pixel.
#include "tools/datapack/lib/sdf_shaders.h"

#include <json-c/json.h>

#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/shdr_writer.h"

namespace datapack {

namespace {

const char* const k_vertex = R"(#version 330 core
uniform mat4 kn_Matrices[5];
in vec3 in_POSITION;
in vec4 in_COLOR;
in vec2 in_TEXCOORD;
out vec4 v_colour;
out vec2 v_uv;
void main() { gl_Position = kn_Matrices[4] * vec4(in_POSITION, 1.0); v_colour = in_COLOR; v_uv = in_TEXCOORD; }
)";

const char* const k_plain = R"(#version 330 core
uniform sampler2D kn_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o;
void main() {
  float d = texture(kn_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.5, 1e-4);
  o = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

const char* const k_effect = R"(#version 330 core
uniform sampler2D kn_BaseTexture;
uniform float kn_SDF_DrawGlow;
uniform vec2 kn_SDF_Glow_MinMax;
uniform vec4 kn_SDF_Glow_Col;
uniform float kn_SDF_DrawOutline;
uniform float kn_SDF_Outline_Thresh;
uniform vec4 kn_SDF_Outline_Col;
uniform float kn_SDF_Core_Thresh;
uniform vec4 kn_SDF_Core_Col;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o;
// a over b, straight alpha.
vec4 over(vec4 a, vec4 b) {
  float alpha = a.a + b.a * (1.0 - a.a);
  vec3 rgb = (a.rgb * a.a + b.rgb * b.a * (1.0 - a.a)) / max(alpha, 1e-5);
  return vec4(rgb, alpha);
}
void main() {
  float d = texture(kn_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.5, 1e-4);
  vec4 c = vec4(0.0);
  if (kn_SDF_DrawGlow > 0.5) {
    float g = smoothstep(kn_SDF_Glow_MinMax.x - w, kn_SDF_Glow_MinMax.y + w, d);
    c = vec4(kn_SDF_Glow_Col.rgb, kn_SDF_Glow_Col.a * g);
  }
  if (kn_SDF_DrawOutline > 0.5) {
    float t = smoothstep(kn_SDF_Outline_Thresh - w, kn_SDF_Outline_Thresh + w, d);
    c = over(vec4(kn_SDF_Outline_Col.rgb, kn_SDF_Outline_Col.a * t), c);
  }
  float k = smoothstep(kn_SDF_Core_Thresh - w, kn_SDF_Core_Thresh + w, d);
  c = over(vec4(kn_SDF_Core_Col.rgb * v_colour.rgb, kn_SDF_Core_Col.a * k), c);
  o = vec4(c.rgb, c.a * v_colour.a);
}
)";

const char* const k_blur = R"(#version 330 core
uniform sampler2D kn_BaseTexture;
uniform vec2 kn_SDF_Blur_MinMax;
uniform vec4 kn_SDF_Blur_Col;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o;
void main() {
  float d = texture(kn_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.5, 1e-4);
  float s = smoothstep(kn_SDF_Blur_MinMax.x - w, kn_SDF_Blur_MinMax.y + w, d);
  o = vec4(kn_SDF_Blur_Col.rgb, kn_SDF_Blur_Col.a * s * v_colour.a);
}
)";

ShaderSpec make(const char* name, const char* pixel)
{
    ShaderSpec s;
    s.name = name;
    s.vertex_glsl = k_vertex;
    s.pixel_glsl = pixel;
    s.attributes = {"in_POSITION", "in_COLOR", "in_TEXCOORD"};
    return s;
}

}  // namespace

std::vector<ShaderSpec> sdf_shaders()
{
    return {make("__qj_sdf_shader", k_plain), make("__qj_sdf_effect_shader", k_effect),
            make("__qj_sdf_blur_shader", k_blur)};
}

bool manifest_has_sdf_font(const Manifest& manifest)
{
    for (const ManifestAsset& a : manifest.list(ManifestKind::Font)) {
        json_object* v = nullptr;
        if (!a.placeholder && a.json && json_object_object_get_ex(a.json, "spread", &v) && json_object_get_int(v) > 0)
            return true;
    }
    return false;
}

}  // namespace datapack
