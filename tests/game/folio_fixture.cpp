// The fixture game of the text library (see folio_fixture.h).
#include "tests/game/folio_fixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_element.h"
#include "game/scripts/folio/folio_glyphs.h"
#include "knl_functions.h"
#include "tests/support/source_tree.h"

// The library's start-up, run a second time by the fixture's own script.
RValue& knl_GlobalScript___folio_init(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

namespace {

KNL_SCRIPT(fx_folio_init_again)
{
    knl::Value ignored;
    knl_GlobalScript___folio_init(f.self_instance(), f.other_instance(), ignored.raw(), 0, nullptr);
    return f.ret();
}

// fx_call_method(target, name, arguments...): the target's method of that name, run with the
// target as self, as target.name(arguments...) runs it.
KNL_SCRIPT(fx_call_method)
{
    const knl::Value target = f.arg(0);
    const std::string name = f.arg(1).text();
    std::vector<knl::Value> args;
    for (int i = 2; i < f.argc(); ++i) args.push_back(f.arg(i));
    const knl::Value method = knl::Member(target.object(), knl::VariableIdOf(name.c_str())).get();
    return f.ret(method.call_on(target, args.data(), int(args.size())));
}

// fx_new(constructor name, arguments...): new constructor(arguments...).
KNL_SCRIPT(fx_new)
{
    std::vector<knl::Value> args;
    for (int i = 1; i < f.argc(); ++i) args.push_back(f.arg(i));
    const knl::Value constructor = knl::Value(double(knl::FunctionIdOf(f.arg(0).text().c_str())));
    return f.ret(knl::NewWith(constructor, args.data(), int(args.size())));
}

knl::Fn folio_get_font_data{"__folio_get_font_data"};

// fx_glyph_row(font name, code): the row layout finds for the code.
KNL_SCRIPT(fx_glyph_row)
{
    return f.ret(folio_glyph_row(folio_get_font_data(f.arg(0)), f.arg(1)));
}

knl::Fn folio_generate_model{"__folio_generate_model"};
knl::Var m_reset{"reset"};

// fx_generate(model, element): the model reset and laid out again, with the generator's own
// result (false when the text overflowed an element without pages).
KNL_SCRIPT(fx_generate)
{
    const knl::Value model = f.arg(0);
    model[m_reset]();
    knl::Value result;
    knl::With(model, [&] { result = folio_generate_model(f.arg(1)); });
    return f.ret(result);
}

knl::Var v_events_seen{"fx_events_seen"};
knl::Fn array_push_seen{"array_push"};
knl::Fn to_text{"string"};

// fx_event_seen(scope, data, position): a typewriter event handler that writes down each call
// as [scope is a struct, data, position] in the global fx_events_seen.
KNL_SCRIPT(fx_event_seen)
{
    if (!knl::global[v_events_seen].get().is_array()) knl::global[v_events_seen] = knl::Array({});
    array_push_seen(knl::global[v_events_seen].get(), knl::Array({knl::Value(f.arg(0).is_struct()), f.arg(1), f.arg(2)}));
    return f.ret();
}

// fx_delta_time(): the frame's length in microseconds.
KNL_SCRIPT(fx_delta_time) { return f.ret(folio_element::DeltaTime()); }

knl::Fn folio_config_default_template{"__folio_config_default_template"};
knl::Fn array_push{"array_push"};
knl::Var v_calls{"calls"};

// fx_with_template(element): with (element) __folio_config_default_template();
KNL_SCRIPT(fx_with_template)
{
    knl::With(f.arg(0), [&] { folio_config_default_template(); });
    return f.ret();
}

// A stand-in element whose setters write down each call: its name and its arguments, in order,
// in the member calls, and hand back the element.
void record_call(knl::Frame& f, const char* name)
{
    knl::Value entry = knl::Array({knl::Value(name)});
    for (int i = 0; i < f.argc(); ++i) entry[i + 1] = f.arg(i);
    array_push(f[v_calls].get(), entry);
}
#define FX_SETTER(n)                    \
    KNL_METHOD(fx_set_##n)              \
    {                                   \
        record_call(f, #n);             \
        return f.ret(f.self());         \
    }
FX_SETTER(starting_format)
FX_SETTER(align)
FX_SETTER(blend)
FX_SETTER(transform)
FX_SETTER(origin)
FX_SETTER(wrap)
FX_SETTER(line_height)
FX_SETTER(typewriter_off)
FX_SETTER(page)
FX_SETTER(fog)
FX_SETTER(ignore_command_tags)
FX_SETTER(animation_wave)
FX_SETTER(animation_shake)
FX_SETTER(animation_rainbow)
FX_SETTER(animation_wobble)
FX_SETTER(animation_pulse)
FX_SETTER(animation_wheel)
FX_SETTER(animation_cycle)
FX_SETTER(animation_jitter)
#undef FX_SETTER

KNL_CONSTRUCTOR(fx_recorder)
{
    const struct {
        const char* name;
        knl::MethodBody body;
    } setters[] = {
        {"starting_format", fx_set_starting_format}, {"align", fx_set_align}, {"blend", fx_set_blend},
        {"transform", fx_set_transform}, {"origin", fx_set_origin}, {"wrap", fx_set_wrap},
        {"line_height", fx_set_line_height}, {"typewriter_off", fx_set_typewriter_off}, {"page", fx_set_page},
        {"fog", fx_set_fog}, {"ignore_command_tags", fx_set_ignore_command_tags},
        {"animation_wave", fx_set_animation_wave}, {"animation_shake", fx_set_animation_shake},
        {"animation_rainbow", fx_set_animation_rainbow}, {"animation_wobble", fx_set_animation_wobble},
        {"animation_pulse", fx_set_animation_pulse}, {"animation_wheel", fx_set_animation_wheel},
        {"animation_cycle", fx_set_animation_cycle}, {"animation_jitter", fx_set_animation_jitter},
    };
    if (f.statics_once())
        for (const auto& s : setters)
            knl::Member(f.statics().object(), knl::VariableIdOf(s.name)) = knl::Method(s.body);
    f[v_calls] = knl::Array({});
    return f.ret();
}

// ---- stand-ins for the layout, until the library's generator is written ----

knl::Fn buffer_write{"buffer_write"};
knl::Fn array_length{"array_length"};
knl::Fn folio_error{"__folio_error"};
knl::Fn matrix_get{"matrix_get"};
knl::Fn shader_current{"shader_current"};
knl::Fn gpu_get_tex_filter{"gpu_get_tex_filter"};
knl::Var v_buffer{"buffer"}, v_shader{"shader"}, v_msdf_range{"msdf_range"}, v_freeze{"freeze"};
knl::Var v_height{"height"}, v_width{"width"}, v_min_x{"min_x"}, v_max_x{"max_x"}, v_valign{"valign"};
knl::Var v_lines{"lines"};
knl::Var v_plan_pages{"fx_plan_pages"}, v_plan_height{"fx_plan_height"}, v_plan_valign{"fx_plan_valign"};
knl::Var v_plan_extent{"fx_plan_extent"}, v_plan_fail{"fx_plan_fail"}, v_generate_calls{"fx_generate_calls"}, v_made_structs{"fx_made_structs"};
knl::Var m_new_page{"__new_page"}, m_new_line{"__new_line"}, m_new_vertex_buffer{"__new_vertex_buffer"};
knl::Var m_build{"__build_vertex_buffer"}, m_clean_up{"__clean_up"}, m_submit{"__submit"};
knl::Var e_page{"__page"}, origin_x{"origin_x"}, origin_y{"origin_y"}, xscale{"xscale"}, yscale{"yscale"};
knl::Var angle{"angle"}, wrap_no_pages{"wrap_no_pages"}, wrap_max_height{"wrap_max_height"};
knl::Var msdf_feather_thickness{"msdf_feather_thickness"}, texel_width{"texel_width"};
knl::Var texel_height{"texel_height"}, texture{"texture"};
knl::Var v_matrices{"matrices"}, v_shaders{"shaders"}, v_filters{"filters"};

// fx_write_quads(buffer, count): count quads of six 44-byte text vertices, a 10 x 10 square
// each, white.
void write_quads(const knl::Value& buffer, int count)
{
    const double corners[6][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 0}, {10, 10}, {0, 10}};
    for (int q = 0; q < count; ++q)
        for (const auto& c : corners) {
            for (double v : {c[0] + q * 10, c[1], 0.0, 0.0, 0.0, 0.0}) buffer_write(buffer, 8, v);
            buffer_write(buffer, 5, 4294967295.0);
            for (double v : {c[0] / 10, c[1] / 10, 0.0, 0.0}) buffer_write(buffer, 8, v);
        }
}

KNL_SCRIPT(fx_write_quads)
{
    write_quads(f.arg(0), f.arg(1).to_int());
    return f.ret();
}

// The layout's stand-in, run as __folio_generate_model with the model as self. The globals
// fx_plan_pages (per page, per vertex-buffer struct: [texture, quads, shader, msdf range]),
// fx_plan_height, fx_plan_valign and fx_plan_fail say what it makes; fx_generate_calls counts
// its runs, and fx_made_structs (when an array) gets every struct it makes. Like the layout it
// finishes every struct and cleans every page up; asked to fail, it raises after writing its
// quads.
KNL_SCRIPT(fx_generate_model)
{
    const knl::Value element = f.arg(0);
    knl::global[v_generate_calls] = knl::global[v_generate_calls].get() + 1;
    const knl::Value plan = knl::global[v_plan_pages];
    const int page_count = array_length(plan).to_int();
    std::vector<std::pair<knl::Value, std::vector<knl::Value>>> made;
    for (int p = 0; p < page_count; ++p) {
        const knl::Value page = f[m_new_page]();
        page[m_new_line]();
        const knl::Value structs = plan.at(p);
        const int n = array_length(structs).to_int();
        std::vector<knl::Value> page_structs;
        for (int i = 0; i < n; ++i) {
            const knl::Value spec = structs.at(i);
            const knl::Value vb = page[m_new_vertex_buffer](spec.at(0), true);
            write_quads(vb[v_buffer].get(), spec.at(1).to_int());
            vb[v_shader] = spec.at(2);
            vb[v_msdf_range] = spec.at(3);
            page_structs.push_back(vb);
            const knl::Value record = knl::global[v_made_structs];
            if (record.is_array()) array_push(record, vb);
        }
        page[v_height] = knl::global[v_plan_height].get();
        page[v_width] = 100;
        page[v_min_x] = -10;
        page[v_max_x] = 90;
        made.push_back({page, page_structs});
    }
    if (knl::global[v_plan_fail].get().truthy()) {
        folio_error("fx_generate_model: asked to fail");
        return f.ret();
    }
    for (const auto& [page, structs] : made) {
        for (const knl::Value& vb : structs) vb[m_build](element[v_freeze].get());
        page[m_clean_up](true);
    }
    // fx_plan_extent, when an array, gives the model's min_x and max_x.
    const knl::Value extent = knl::global[v_plan_extent];
    f[v_height] = knl::global[v_plan_height].get();
    f[v_min_x] = extent.is_array() ? extent.at(0) : knl::Value(-10);
    f[v_max_x] = extent.is_array() ? extent.at(1) : knl::Value(90);
    f[v_width] = f[v_max_x].get() - f[v_min_x].get();
    f[v_valign] = knl::global[v_plan_valign].get();
    return f.ret();
}

} // namespace

namespace folio_fixture {
std::function<void()>& DrawEvent();
}

namespace {

// The text object's Draw event: whatever the test asked it to draw.
KNL_EVENT(oFxText, Draw, 0)
{
    (void)f;
    if (folio_fixture::DrawEvent()) folio_fixture::DrawEvent()();
}

// fx_element(): a stand-in element with the members a model and its pages read.
KNL_SCRIPT(fx_element)
{
    return f.ret(knl::Struct({{e_page, 0}, {origin_x, 0}, {origin_y, 0}, {xscale, 1}, {yscale, 1}, {angle, 0},
                              {v_freeze, false}, {wrap_no_pages, false}, {wrap_max_height, -1},
                              {msdf_feather_thickness, 1}}));
}

// fx_submit_recorder(shader, msdf range): a vertex-buffer struct stand-in whose __submit writes
// down the world matrix, the shader and the filter it is drawn with.
KNL_METHOD(fx_recorder_submit)
{
    array_push(f[v_matrices].get(), matrix_get(2));
    array_push(f[v_shaders].get(), shader_current());
    array_push(f[v_filters].get(), gpu_get_tex_filter());
    return f.ret();
}

KNL_CONSTRUCTOR(fx_submit_recorder)
{
    if (f.statics_once()) f.statics()[m_submit] = knl::Method(fx_recorder_submit);
    f[v_shader] = f.arg(0);
    f[v_msdf_range] = f.arg(1);
    f[texel_width] = 0.25;
    f[texel_height] = 0.5;
    f[texture] = -1;
    f[v_matrices] = knl::Array({});
    f[v_shaders] = knl::Array({});
    f[v_filters] = knl::Array({});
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

struct ScriptRow {
    const char* name;
    bool constructor = false;
};
const ScriptRow k_scripts[] = {
    {"__folio_trace"}, {"__folio_random"}, {"__folio_error"}, {"__folio_get_font_data"}, {"__folio_process_colour"},
    {"__folio_array_find_index"}, {"fx_folio_init_again"}, {"folio_rgb_to_bgr"}, {"__folio_config_default_template"},
    {"__folio_class_null_element", true}, {"__folio_class_null_model", true}, {"__folio_class_font", true},
    {"__folio_class_line", true}, {"folio_font_add"}, {"folio_font_add_all"}, {"folio_font_set_default"},
    {"folio_font_has_character"}, {"folio_glyph_get"}, {"folio_glyph_set"}, {"folio_font_scale"},
    {"fx_call_method"}, {"fx_new"}, {"fx_with_template"}, {"fx_recorder", true}, {"fx_glyph_row"},
    {"__folio_class_model", true}, {"__folio_class_page", true}, {"__folio_class_vertex_buffer", true},
    {"__folio_gc_collect"}, {"__folio_gc_add_vbuff"}, {"__folio_gc_remove_vbuff"}, {"__folio_generate_model"},
    {"fx_element"}, {"fx_submit_recorder", true}, {"fx_write_quads"}, {"__folio_class_element", true}, {"folio"},
    {"folio_flush_everything"}, {"fx_generate"}, {"folio_typewriter_add_character_delay"},
    {"folio_typewriter_add_event"}, {"folio_font_add_from_sprite"}, {"folio_font_add_msdf"}, {"folio_font_combine"},
    {"folio_font_set_style_family"}, {"fx_event_seen"}, {"fx_delta_time"}, {"folio_font_bake_shader"}, {"folio_font_bake_outline"},
};
const char* const k_global_scripts[] = {
    "__folio_init", "__folio_config_colours", "__folio_config_macros", "__folio_config_default_template",
    "__folio_class_null_element", "__folio_class_null_model", "__folio_class_font", "__folio_class_line",
    "folio_rgb_to_bgr", "folio_font_add", "folio_font_add_all", "folio_font_set_default",
    "folio_font_has_character", "folio_glyph_get", "folio_glyph_set", "folio_font_scale", "__folio_class_model",
    "__folio_class_page", "__folio_class_vertex_buffer", "__folio_gc_collect", "__folio_generate_model",
    "__folio_class_element", "folio", "folio_flush_everything", "folio_typewriter_add_character_delay",
    "folio_typewriter_add_event", "folio_font_add_from_sprite", "folio_font_add_msdf", "folio_font_combine",
    "folio_font_set_style_family", "folio_font_bake_shader", "folio_font_bake_outline"};

// One of the game's own shaders, as the content's manifest has it on one line.
std::string game_shader(const char* name)
{
    std::ifstream in(kilnary_test::SourceDir() + "/content/manifest.json");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(std::string("\"name\": \"") + name + "\"") == std::string::npos) continue;
        while (!line.empty() && (line.back() == ',' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
        return line;
    }
    return {};
}

std::string manifest(bool colours_first, bool real_layout)
{
    std::string m = "{\n\"game\": {\"name\": \"folio_fixture\", \"window_width\": 320, \"window_height\": 240, \"speed\": 60},\n";
    // Page 0 white; pages 1-4 the frames of sFour in red, green, blue and yellow; page 5 the
    // distance-field atlas sAtlas. sGlyph's one frame is a 5 x 12 image 3 pixels into a 16 x 12
    // frame.
    m += "\"textures\": {\"pages\": [{\"width\": 8, \"height\": 8, \"colour\": [255, 255, 255, 255]},\n"
         " {\"width\": 16, \"height\": 16, \"colour\": [255, 0, 0, 255]},"
         " {\"width\": 16, \"height\": 16, \"colour\": [0, 255, 0, 255]},\n"
         " {\"width\": 16, \"height\": 16, \"colour\": [0, 0, 255, 255]},"
         " {\"width\": 16, \"height\": 16, \"colour\": [255, 255, 0, 255]},\n"
         " {\"width\": 256, \"height\": 256, \"colour\": [255, 255, 255, 255]}],\n"
         " \"entries\": [[0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0], [0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 1],\n"
         "  [0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 2], [0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 3],\n"
         "  [0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 4], [0, 0, 5, 12, 3, 0, 5, 12, 16, 12, 1],\n"
         "  [0, 0, 256, 256, 0, 0, 256, 256, 256, 256, 5]]},\n";
    // With the real layout, the game's own outline and standard text shaders.
    m += "\"shaders\": [" + (real_layout ? game_shader("shOutline") : shader(0, "shPlain", k_standard_pixel)) + ",\n " +
         shader(1, "shFolioMsdf", k_standard_pixel) + ",\n " +
         (real_layout ? game_shader("shFolioStandard") : shader(2, "shFolioStandard", k_standard_pixel)) + "],\n";
    m += "\"options\": {\"array_copy_on_write\": false},\n";
    std::string many;
    for (int i = 0; i < 65; ++i) many += i ? ", 0" : "0";
    m += "\"sprites\": [{\"index\": 0, \"name\": \"sDot\", \"frames\": [0]},\n"
         " {\"index\": 1, \"name\": \"sFour\", \"frames\": [1, 2, 3, 4]},\n"
         " {\"index\": 2, \"name\": \"sMany\", \"frames\": [" + many + "]},\n"
         " {\"index\": 3, \"name\": \"sGlyph\", \"frames\": [5], \"bbox\": [1, 0, 14, 11], \"bbox_mode\": 2},\n"
         " {\"index\": 4, \"name\": \"sAtlas\", \"frames\": [6]}],\n";
    m += "\"sounds\": [{\"index\": 0, \"name\": \"sndTick\", \"tone\": {\"seconds\": 0.3}}],\n";
    // fTest is baked and described by the build; the fCase fonts are one glyph each, and a test
    // writes their descriptions.
    m += "\"fonts\": [{\"index\": 0, \"name\": \"fTest\", \"source\": \"DejaVuSans.ttf\", \"size\": 14, "
         "\"first\": 32, \"last\": 126, \"description\": true}";
    for (int i = 0; i < 6; ++i)
        m += ",\n {\"index\": " + std::to_string(i + 1) + ", \"name\": \"fCase" + std::to_string(i) +
             "\", \"source\": \"DejaVuSans.ttf\", \"size\": 8, \"first\": 32, \"last\": 33}";
    m += "],\n";
    m += "\"scripts\": [";
    for (int index = 0; const ScriptRow& row : k_scripts) {
        if (index > 0) m += ", ";
        m += "{\"index\": " + std::to_string(index++) + ", \"name\": \"" + row.name + "\"" +
             (row.constructor ? ", \"constructor\": true}" : "}");
    }
    m += "],\n\"global_scripts\": [";
    std::vector<std::string> order(std::begin(k_global_scripts), std::end(k_global_scripts));
    if (colours_first) std::swap(order[0], order[1]);
    for (size_t i = 0; i < order.size(); ++i) m += (i ? ", \"" : "\"") + order[i] + "\"";
    m += "],\n";
    m += "\"objects\": [{\"index\": 0, \"name\": \"oFxText\", \"events\": [{\"event\": \"Draw\", \"number\": 0}]}],\n";
    m += "\"rooms\": [{\"index\": 0, \"name\": \"rmFolio\", \"width\": 320, \"height\": 240, \"colour\": 0,\n"
         " \"layers\": [{\"name\": \"Instances\", \"type\": \"instances\", \"depth\": 0}],\n"
         " \"instances\": [{\"object\": \"oFxText\", \"x\": 0, \"y\": 0, \"layer\": \"Instances\"}]}]\n}\n";
    return m;
}

} // namespace

namespace folio_fixture {

std::function<void()>& DrawEvent()
{
    static std::function<void()> draw;
    return draw;
}

scenario::Options Options(const std::map<std::string, std::string>& files, bool colours_first, bool real_layout)
{
    scenario::Options o;
    o.manifest_text = manifest(colours_first, real_layout);
    o.files = files;
    o.game = &k_knl_game;
    // The uniform handles come from shaders the headless OpenGL device has compiled.
    o.pixels = true;
    o.rows = {{"knl_Script_fx_folio_init_again", reinterpret_cast<KnlFunction>(&knl_Script_fx_folio_init_again)},
              {"knl_Script_fx_call_method", reinterpret_cast<KnlFunction>(&knl_Script_fx_call_method)},
              {"knl_Script_fx_new", reinterpret_cast<KnlFunction>(&knl_Script_fx_new)},
              {"knl_Script_fx_with_template", reinterpret_cast<KnlFunction>(&knl_Script_fx_with_template)},
              {"knl_Script_fx_recorder", reinterpret_cast<KnlFunction>(&knl_Script_fx_recorder)},
              {"knl_Script_fx_glyph_row", reinterpret_cast<KnlFunction>(&knl_Script_fx_glyph_row)},
              {"knl_Object_oFxText_Draw_0", reinterpret_cast<KnlFunction>(&knl_Object_oFxText_Draw_0)},
              {"knl_Script_fx_element", reinterpret_cast<KnlFunction>(&knl_Script_fx_element)},
              {"knl_Script_fx_submit_recorder", reinterpret_cast<KnlFunction>(&knl_Script_fx_submit_recorder)},
              {"knl_Script_fx_write_quads", reinterpret_cast<KnlFunction>(&knl_Script_fx_write_quads)},
              {"knl_Script_fx_generate", reinterpret_cast<KnlFunction>(&knl_Script_fx_generate)},
              {"knl_Script_fx_event_seen", reinterpret_cast<KnlFunction>(&knl_Script_fx_event_seen)},
              {"knl_Script_fx_delta_time", reinterpret_cast<KnlFunction>(&knl_Script_fx_delta_time)}};
    if (!real_layout)
        o.rows.push_back(
            {"knl_Script___folio_generate_model", reinterpret_cast<KnlFunction>(&knl_Script_fx_generate_model)});
    DrawEvent() = nullptr;
    return o;
}

void StartSoak(scenario::Scenario& s)
{
    const knl::Value texture = s.call("sprite_get_texture", {knl::Value(0), knl::Value(0)}).value;
    s.set_global("fx_plan_pages", knl::Array({knl::Array({knl::Array({texture, 2, 2, knl::Value()})})}));
    s.set_global("fx_plan_height", 20);
    s.set_global("fx_plan_valign", knl::Value());
    s.set_global("fx_plan_fail", false);
    s.set_global("fx_generate_calls", 0);
    // No record of the structs: that would keep them alive.
    s.set_global("fx_made_structs", knl::Value());
    s.set_global("fx_soak_element", s.call("fx_element").value);
}

void SoakFrame(scenario::Scenario& s, int n)
{
    s.call("fx_new", {knl::Value("__folio_class_model"), s.global("fx_soak_element").value,
                      knl::Value("soak " + std::to_string(n))});
    s.call("__folio_gc_collect");
    s.step(1);
}

int LiveVertexBuffers(scenario::Scenario& s)
{
    s.call("gc_collect");
    s.step(3);
    const int registered = s.call("array_length", {s.global("__folio_gc_vbuff_ids").value}).value.to_int();
    // Each run visits about the square root of the list; this many covers it all.
    for (int run = 0; run < 2 * registered + 10; ++run) {
        s.call("__folio_gc_collect");
        s.step(1);
    }
    return s.call("array_length", {s.global("__folio_gc_vbuff_ids").value}).value.to_int();
}

} // namespace folio_fixture
