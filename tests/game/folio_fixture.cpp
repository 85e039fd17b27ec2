// The fixture game of the text library (see folio_fixture.h).
#include "tests/game/folio_fixture.h"

#include <string>

#include "engine/script/knl/knl.h"
#include "knl_functions.h"

// The library's start-up, run a second time by the fixture's own script.
RValue& knl_GlobalScript___folio_init(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

namespace {

KNL_SCRIPT(fx_folio_init_again)
{
    knl::Value ignored;
    knl_GlobalScript___folio_init(f.self_instance(), f.other_instance(), ignored.raw(), 0, nullptr);
    return f.ret();
}

// Every uniform the library looks up, declared and used in the vertex stage, so that compilation
// keeps them all and each handle resolves.
const char* const k_vertex =
    "#version 330 core\\n"
    "uniform float u_fTime; uniform vec4 u_vColourBlend; uniform vec4 u_vFog;\\n"
    "uniform float u_aDataFields[20]; uniform float u_aBezier[6]; uniform float u_fBlinkState;\\n"
    "uniform int u_iTypewriterMethod; uniform int u_iTypewriterCharMax;\\n"
    "uniform float u_fTypewriterWindowArray[8]; uniform float u_fTypewriterSmoothness;\\n"
    "uniform vec2 u_vTypewriterStartPos; uniform vec2 u_vTypewriterStartScale;\\n"
    "uniform float u_fTypewriterStartRotation; uniform float u_fTypewriterAlphaDuration;\\n"
    "uniform vec2 u_vTexel; uniform float u_fMSDFRange; uniform vec4 u_vShadowColour;\\n"
    "uniform vec2 u_vShadowOffset; uniform vec3 u_vBorderColour; uniform float u_fBorderThickness;\\n"
    "uniform vec2 u_vOutputSize;\\n"
    "in vec3 in_POSITION; in vec3 in_NORMAL; in vec4 in_COLOR; in vec2 in_TEXCOORD; in vec2 in_COLOR1;\\n"
    "out vec4 v_colour;\\n"
    "void main() {\\n"
    "  float k = u_fTime + u_aDataFields[0] + u_aBezier[0] + u_fBlinkState + float(u_iTypewriterMethod)\\n"
    "    + float(u_iTypewriterCharMax) + u_fTypewriterWindowArray[0] + u_fTypewriterSmoothness\\n"
    "    + u_vTypewriterStartPos.x + u_vTypewriterStartScale.x + u_fTypewriterStartRotation\\n"
    "    + u_fTypewriterAlphaDuration + u_vFog.x + in_NORMAL.x + in_TEXCOORD.x + in_COLOR1.x\\n"
    "    + u_vTexel.x + u_fMSDFRange + u_vShadowColour.x + u_vShadowOffset.x + u_vBorderColour.x\\n"
    "    + u_fBorderThickness + u_vOutputSize.x;\\n"
    "  gl_Position = vec4(in_POSITION + vec3(0.0, 0.0, k * 1e-20), 1.0);\\n"
    "  v_colour = in_COLOR * u_vColourBlend;\\n"
    "}\\n";
const char* const k_standard_pixel =
    "#version 330 core\\nin vec4 v_colour; out vec4 o;\\nvoid main() { o = v_colour; }\\n";
std::string shader(int index, const char* name, const char* pixel)
{
    return std::string("{\"index\": ") + std::to_string(index) + ", \"name\": \"" + name +
           "\", \"attributes\": [\"in_POSITION\", \"in_NORMAL\", \"in_COLOR\", \"in_TEXCOORD\", \"in_COLOR1\"], "
           "\"vertex\": \"" + k_vertex + "\", \"pixel\": \"" + pixel + "\"}";
}

const char* const k_scripts[] = {"__folio_trace", "__folio_random", "__folio_error", "__folio_get_font_data",
                                 "__folio_process_colour", "__folio_array_find_index", "fx_folio_init_again"};

std::string manifest()
{
    std::string m = "{\n\"game\": {\"name\": \"folio_fixture\", \"window_width\": 320, \"window_height\": 240, \"speed\": 60},\n";
    m += "\"textures\": {\"pages\": [{\"width\": 8, \"height\": 8, \"colour\": [255, 255, 255, 255]}],\n"
         " \"entries\": [[0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0]]},\n";
    m += "\"shaders\": [" + shader(0, "shPlain", k_standard_pixel) + ",\n " + shader(1, "shFolioMsdf", k_standard_pixel) +
         ",\n " + shader(2, "shFolioStandard", k_standard_pixel) + "],\n";
    m += "\"scripts\": [";
    for (int index = 0; const char* name : k_scripts) {
        if (index > 0) m += ", ";
        m += "{\"index\": " + std::to_string(index++) + ", \"name\": \"" + name + "\"}";
    }
    m += "],\n\"global_scripts\": [\"__folio_init\"],\n";
    m += "\"rooms\": [{\"index\": 0, \"name\": \"rmFolio\", \"width\": 320, \"height\": 240, \"colour\": 0,\n"
         " \"layers\": [{\"name\": \"Instances\", \"type\": \"instances\", \"depth\": 0}], \"instances\": []}]\n}\n";
    return m;
}

} // namespace

namespace folio_fixture {

scenario::Options Options()
{
    scenario::Options o;
    o.manifest_text = manifest();
    o.game = &k_knl_game;
    // The uniform handles come from shaders the headless OpenGL device has compiled.
    o.pixels = true;
    o.rows = {{"knl_Script_fx_folio_init_again", reinterpret_cast<KnlFunction>(&knl_Script_fx_folio_init_again)}};
    return o;
}

} // namespace folio_fixture
