// Script file __folio_init: the text library's once-only start-up (its globals, effect tables,
// vertex formats, shader uniform handles and hex table) and its six shared utilities.
#include <cmath>
#include <string>

#include "engine/core/errors.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_model_cache.h"
#include "game/scripts/folio/folio_shader.h"

using namespace knl;

namespace {

// The sub-directory of the included files that holds font descriptions; empty in this build.
const char* const k_font_directory = "";

// The shader assets the library draws with.
constexpr double k_standard_shader = 2;
constexpr double k_msdf_shader = 1;

Fn variable_global_exists{"variable_global_exists"};
Fn string_length{"string_length"};
Fn string_char_at{"string_char_at"};
Fn string_replace_all{"string_replace_all"};
Fn to_string{"string"};
Fn date_current_datetime{"date_current_datetime"};
Fn array_create{"array_create"};
Fn array_length{"array_length"};
Fn is_string{"is_string"};
Fn show_debug_message{"show_debug_message"};
Fn ds_map_create{"ds_map_create"};
Fn ds_list_create{"ds_list_create"};
Fn ds_map_set{"ds_map_set"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn buffer_create{"buffer_create"};
Fn directory_exists{"directory_exists"};
Fn vertex_format_begin{"vertex_format_begin"};
Fn vertex_format_add_position_3d{"vertex_format_add_position_3d"};
Fn vertex_format_add_position{"vertex_format_add_position"};
Fn vertex_format_add_normal{"vertex_format_add_normal"};
Fn vertex_format_add_colour{"vertex_format_add_colour"};
Fn vertex_format_add_color{"vertex_format_add_color"};
Fn vertex_format_add_texcoord{"vertex_format_add_texcoord"};
Fn vertex_format_add_custom{"vertex_format_add_custom"};
Fn vertex_format_end{"vertex_format_end"};
Fn shader_get_uniform{"shader_get_uniform"};

Fn folio_trace{"__folio_trace"};
Fn folio_error{"__folio_error"};
Fn folio_get_font_data{"__folio_get_font_data"};
Fn folio_process_colour{"__folio_process_colour"};
Fn folio_random{"__folio_random"};
Fn folio_array_find_index{"__folio_array_find_index"};
Fn folio_class_null_element{"__folio_class_null_element"};
Fn folio_class_null_model{"__folio_class_null_model"};
Fn folio{"folio"};

Var current_time{"current_time"};
Var game_save_id{"game_save_id"};

Var v_lcg{"__folio_lcg"};
Var v_font_directory{"__folio_font_directory"};
Var v_font_data{"__folio_font_data"};
Var v_effects{"__folio_effects"};
Var v_effects_slash{"__folio_effects_slash"};
Var v_default_font{"__folio_default_font"};
Var v_buffer{"__folio_buffer"};
Var v_character_delay{"__folio_character_delay"};
Var v_character_delay_map{"__folio_character_delay_map"};
Var v_cache_check_time{"__folio_cache_check_time"};
Var v_mcache_dict{"__folio_mcache_dict"};
Var v_mcache_name_list{"__folio_mcache_name_list"};
Var v_mcache_name_index{"__folio_mcache_name_index"};
Var v_ecache_dict{"__folio_ecache_dict"};
Var v_ecache_list{"__folio_ecache_list"};
Var v_ecache_list_index{"__folio_ecache_list_index"};
Var v_ecache_name_list{"__folio_ecache_name_list"};
Var v_ecache_name_index{"__folio_ecache_name_index"};
Var v_gc_vbuff_index{"__folio_gc_vbuff_index"};
Var v_gc_vbuff_refs{"__folio_gc_vbuff_refs"};
Var v_gc_vbuff_ids{"__folio_gc_vbuff_ids"};
Var v_colours{"__folio_colours"};
Var v_typewriter_events{"__folio_typewriter_events"};
Var v_vertex_format{"__folio_vertex_format"};
Var v_passthrough_vertex_format{"__folio_passthrough_vertex_format"};
Var v_hex_min{"__folio_hex_min"};
Var v_hex_max{"__folio_hex_max"};
Var v_hex_array{"__folio_hex_array"};
Var v_null_element{"__folio_null_element"};
Var v_null_model{"__folio_null_model"};
Var v_default_element{"__folio_default_element"};

Var v_trace{"__folio_trace"};
Var v_error{"__folio_error"};
Var v_get_font_data{"__folio_get_font_data"};
Var v_process_colour{"__folio_process_colour"};
Var v_random{"__folio_random"};
Var v_array_find_index{"__folio_array_find_index"};

// The uniform handles, each kept in the global named after the uniform with the shader's prefix.
Var v_standard_uniforms[] = {
    Var{"__folio_u_fTime"}, Var{"__folio_u_vColourBlend"}, Var{"__folio_u_vFog"},
    Var{"__folio_u_aDataFields"}, Var{"__folio_u_aBezier"}, Var{"__folio_u_fBlinkState"},
    Var{"__folio_u_iTypewriterMethod"}, Var{"__folio_u_iTypewriterCharMax"},
    Var{"__folio_u_fTypewriterWindowArray"}, Var{"__folio_u_fTypewriterSmoothness"},
    Var{"__folio_u_vTypewriterStartPos"}, Var{"__folio_u_vTypewriterStartScale"},
    Var{"__folio_u_fTypewriterStartRotation"}, Var{"__folio_u_fTypewriterAlphaDuration"}};
Var v_msdf_uniforms[] = {
    Var{"__folio_msdf_u_fTime"}, Var{"__folio_msdf_u_vColourBlend"}, Var{"__folio_msdf_u_vFog"},
    Var{"__folio_msdf_u_aDataFields"}, Var{"__folio_msdf_u_aBezier"}, Var{"__folio_msdf_u_fBlinkState"},
    Var{"__folio_msdf_u_vTexel"}, Var{"__folio_msdf_u_fMSDFRange"},
    Var{"__folio_msdf_u_iTypewriterMethod"}, Var{"__folio_msdf_u_iTypewriterCharMax"},
    Var{"__folio_msdf_u_fTypewriterWindowArray"}, Var{"__folio_msdf_u_fTypewriterSmoothness"},
    Var{"__folio_msdf_u_vTypewriterStartPos"}, Var{"__folio_msdf_u_vTypewriterStartScale"},
    Var{"__folio_msdf_u_fTypewriterStartRotation"}, Var{"__folio_msdf_u_fTypewriterAlphaDuration"},
    Var{"__folio_msdf_u_vShadowColour"}, Var{"__folio_msdf_u_vShadowOffset"},
    Var{"__folio_msdf_u_vBorderColour"}, Var{"__folio_msdf_u_fBorderThickness"},
    Var{"__folio_msdf_u_vOutputSize"}};

// The uniform names, in the order the handles are taken (the globals above follow it).
const char* const k_standard_uniform_names[] = {
    "u_fTime", "u_vColourBlend", "u_vFog", "u_aDataFields", "u_aBezier", "u_fBlinkState",
    "u_iTypewriterMethod", "u_iTypewriterCharMax", "u_fTypewriterWindowArray",
    "u_fTypewriterSmoothness", "u_vTypewriterStartPos", "u_vTypewriterStartScale",
    "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration"};
const char* const k_msdf_uniform_names[] = {
    "u_fTime", "u_vColourBlend", "u_vFog", "u_aDataFields", "u_aBezier", "u_fBlinkState",
    "u_vTexel", "u_fMSDFRange", "u_iTypewriterMethod", "u_iTypewriterCharMax",
    "u_fTypewriterWindowArray", "u_fTypewriterSmoothness", "u_vTypewriterStartPos",
    "u_vTypewriterStartScale", "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration",
    "u_vShadowColour", "u_vShadowOffset", "u_vBorderColour", "u_fBorderThickness", "u_vOutputSize"};

const char* const k_effects[] = {"wave", "shake", "rainbow", "wobble", "pulse", "wheel", "cycle", "jitter", "blink"};

// The arguments joined as the language's string() writes each, with nothing between them.
Value joined(const Frame& f)
{
    Value text = "";
    for (int i = 0; i < f.argc(); ++i) text = text + to_string(f.arg(i));
    return text;
}

} // namespace

// function __folio_trace() { show_debug_message("Folio: " + <each argument as a string>); }
KNL_SCRIPT(__folio_trace)
{
    show_debug_message(Value("Folio: ") + joined(f));
    return f.ret(Value());
}

// Logs the message with its continuation lines indented under the prefix, then raises it as a
// fatal error: control comes back only to a try/catch around the call. The error is raised as
// show_error(text, true) raises it: the text taken literally, cut to 1,023 bytes. Where a
// handler takes runtime errors instead of throwing them (a test harness), the text is thrown
// as a script exception all the same, so nothing after the call runs.
KNL_SCRIPT(__folio_error)
{
    const Value message = joined(f);
    show_debug_message(Value("Folio: ") + string_replace_all(message, "\n", "\n          "));
    const std::string text = (Value("Folio:\n") + message + "\n ").text().substr(0, 1023);
    RaiseError("%s", text.c_str());
    if (!Error_IgnoreErrors()) Throw(Value(text));
    return f.ret(Value());
}

KNL_SCRIPT(__folio_get_font_data)
{
    const Value name = f.arg(0);
    const Value data = ds_map_find_value(global[v_font_data], name);
    if (data.is_undefined())
        folio_error("Font \"", name,
                    "\" not recognised\nIf you're using tags, check this font has been tagged with \"Folio\"");
    return f.ret(data);
}

// A colour name is looked up in the colour table; any other value is a colour already.
KNL_SCRIPT(__folio_process_colour)
{
    const Value colour = f.arg(0);
    if (!is_string(colour).truthy()) return f.ret(colour);
    if (!ds_map_exists(global[v_colours], colour).truthy())
        folio_error("Colour \"", colour, "\" not recognised. Please add it to folio_colours()");
    return f.ret(ds_map_find_value(global[v_colours], colour));
}

// A Lehmer generator (multiplier 48271, modulus 2^31 - 1) run on reals: the seed carries a
// fraction, and the remainder keeps the dividend's sign, as the language's mod does.
KNL_SCRIPT(__folio_random)
{
    const double next = std::fmod(48271.0 * global[v_lcg].get().real(), 2147483647.0);
    global[v_lcg] = next;
    return f.ret(Value(next / 2147483648.0));
}

KNL_SCRIPT(__folio_array_find_index)
{
    const Value array = f.arg(0);
    const Value wanted = f.arg(1);
    const Value n = array_length(array);
    for (Value i = 0; i < n; ++i)
        if (array.at(int32_t(i.real())) == wanted) return f.ret(i);
    return f.ret(Value(-1));
}

KNL_GLOBAL_SCRIPT(__folio_init)
{
    Value directory = k_font_directory;
    if (variable_global_exists("__folio_lcg").truthy()) return;

    folio_trace("Welcome to Folio! This is version 1.0.0");

    if (string_length(directory) > 0) {
        const Value last = string_char_at(directory, string_length(directory));
        if (last != "\\" && last != "/") directory = directory + "\\";
        if (!directory_exists(directory).truthy())
            folio_trace("WARNING! Font directory \"", to_string(directory), "\" could not be found in \"",
                        global[game_save_id], "\"!");
    }

    global[v_lcg] = date_current_datetime() * 100;
    global[v_font_directory] = directory;
    global[v_font_data] = ds_map_create();
    global[v_effects] = ds_map_create();
    global[v_effects_slash] = ds_map_create();
    global[v_default_font] = Value();
    global[v_buffer] = buffer_create(1024, buffer_grow, 1);
    global[v_character_delay] = false;
    global[v_character_delay_map] = ds_map_create();

    global[v_cache_check_time] = global[current_time];
    global[v_mcache_dict] = ds_map_create();
    folio_model_cache::NewGeneration();
    global[v_mcache_name_list] = ds_list_create();
    global[v_mcache_name_index] = 0;
    global[v_ecache_dict] = ds_map_create();
    global[v_ecache_list] = ds_list_create();
    global[v_ecache_list_index] = 0;
    global[v_ecache_name_list] = ds_list_create();
    global[v_ecache_name_index] = 0;
    global[v_gc_vbuff_index] = 0;
    global[v_gc_vbuff_refs] = Array({});
    global[v_gc_vbuff_ids] = Array({});

    // The colour table's own initialiser may have run first and filled the map already.
    if (!variable_global_exists("__folio_colours").truthy()) global[v_colours] = ds_map_create();
    if (!variable_global_exists("__folio_typewriter_events").truthy())
        global[v_typewriter_events] = ds_map_create();
    for (const char* name : {"pause", "delay", "speed", "/speed"})
        ds_map_set(global[v_typewriter_events], name, Value());

    for (int bit = 1; const char* tag : k_effects) ds_map_set(global[v_effects], tag, bit++);
    for (int bit = 1; const char* tag : k_effects)
        ds_map_set(global[v_effects_slash], Value("/") + tag, bit++);

    vertex_format_begin();
    vertex_format_add_position_3d();
    vertex_format_add_normal();
    vertex_format_add_colour();
    vertex_format_add_texcoord();
    vertex_format_add_custom(vertex_type_float2, vertex_usage_colour);  // two floats, used as a colour
    global[v_vertex_format] = vertex_format_end();

    vertex_format_begin();
    vertex_format_add_position();
    vertex_format_add_color();
    vertex_format_add_texcoord();
    global[v_passthrough_vertex_format] = vertex_format_end();

    for (size_t i = 0; i < std::size(k_standard_uniform_names); ++i)
        global[v_standard_uniforms[i]] = shader_get_uniform(k_standard_shader, k_standard_uniform_names[i]);
    for (size_t i = 0; i < std::size(k_msdf_uniform_names); ++i)
        global[v_msdf_uniforms[i]] = shader_get_uniform(k_msdf_shader, k_msdf_uniform_names[i]);
    folio_shader::HandlesTaken();

    global[v_hex_min] = 48;
    global[v_hex_max] = 102;
    // The digits' values by character code - 48; every other code in the range reads 0.
    Value hex = array_create(1 + 102 - 48, 0);
    for (int d = 0; d < 10; ++d) hex['0' + d - 48] = d;
    for (int d = 0; d < 6; ++d) hex['A' + d - 48] = 10 + d;
    for (int d = 0; d < 6; ++d) hex['a' + d - 48] = 10 + d;
    global[v_hex_array] = hex;

    global[v_trace] = Bind(folio_trace.method(), f.self());
    global[v_error] = Bind(folio_error.method(), f.self());
    global[v_get_font_data] = Bind(folio_get_font_data.method(), f.self());
    global[v_process_colour] = Bind(folio_process_colour.method(), f.self());
    global[v_random] = Bind(folio_random.method(), f.self());
    global[v_array_find_index] = Bind(folio_array_find_index.method(), f.self());

    // The shared objects come last: they may use everything above.
    global[v_null_element] = New(folio_class_null_element);
    global[v_null_model] = New(folio_class_null_model);
    // The element a model draws with when it is given none.
    global[v_default_element] = folio();
}
