// Script file __folio_class_element: the text element, one per text and unique id. It holds the
// settings that chained setters change, registers itself in the element cache, finds or builds
// the model shared by every element with the same layout settings (the model cache name), and
// draws it once the text shaders have its uniforms.
#include <cmath>

#include <climits>

#include "engine/core/conversion.h"
#include "engine/core/gc.h"
#include "engine/draw/shader_record.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/folio/folio_draw.h"
#include "game/scripts/folio/folio_element.h"
#include "game/scripts/folio/folio_escape.h"
#include "game/scripts/folio/folio_model_cache.h"
#include "game/scripts/folio/folio_shader.h"

using namespace knl;
using folio_draw::Read;
using folio_draw::Truthy;

namespace {

Fn folio_class_element{"__folio_class_element"};
Fn folio_class_model{"__folio_class_model"};
Fn folio_config_default_template{"__folio_config_default_template"};
Fn folio_error{"__folio_error"};
Fn folio_trace{"__folio_trace"};
Fn folio_gc_collect{"__folio_gc_collect"};
Fn to_string{"string"};
Fn is_string{"is_string"};
Fn is_array{"is_array"};
Fn array_equals{"array_equals"};
Fn array_create{"array_create"};
Fn array_length{"array_length"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_exists{"ds_map_exists"};
Fn ds_map_set{"ds_map_set"};
Fn ds_map_delete{"ds_map_delete"};
Fn ds_list_add{"ds_list_add"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn weak_ref_create{"weak_ref_create"};
Fn weak_ref_alive{"weak_ref_alive"};
Fn surface_get_target{"surface_get_target"};
Fn surface_get_width{"surface_get_width"};
Fn surface_get_height{"surface_get_height"};
Fn window_get_width{"window_get_width"};
Fn window_get_height{"window_get_height"};

Var v_folio_class_element{"__folio_class_element"};
Var v_ecache_dict{"__folio_ecache_dict"}, v_ecache_list{"__folio_ecache_list"};
Var v_ecache_name_list{"__folio_ecache_name_list"}, v_mcache_dict{"__folio_mcache_dict"};
Var v_null_model{"__folio_null_model"}, v_null_element{"__folio_null_element"};
Var v_default_font{"__folio_default_font"}, v_colours{"__folio_colours"};
Var current_time{"current_time"};
Var v_cache_check_time{"__folio_cache_check_time"};
Var ref{"ref"};

// Identity, layout and drawing members.
Var text{"text"}, unique_id{"unique_id"}, cache_name{"cache_name"}, flushed{"flushed"};
Var model_cache_name_dirty{"model_cache_name_dirty"}, model_cache_name{"model_cache_name"}, model{"model"};
Var last_drawn{"last_drawn"}, freeze{"freeze"}, generation{"__generation"};
// The same member read on a model rather than on an element: a variable's slot hint follows one
// shape of member map, so the model's read keeps a hint of its own and neither read has to walk
// the map each time because the other moved the hint.
Var model_flushed{"flushed"};
Var starting_font{"starting_font"}, starting_colour{"starting_colour"}, starting_halign{"starting_halign"};
Var starting_valign{"starting_valign"}, wrap_max_width{"wrap_max_width"}, wrap_max_height{"wrap_max_height"};
Var wrap_per_char{"wrap_per_char"}, wrap_no_pages{"wrap_no_pages"}, line_height_min{"line_height_min"};
Var line_height_max{"line_height_max"}, bezier_array{"bezier_array"};
Var ignore_command_tags{"__ignore_command_tags"}, e_template{"__template"}, e_page{"__page"};
Var blend_colour{"blend_colour"}, blend_alpha{"blend_alpha"}, fog_colour{"fog_colour"}, fog_alpha{"fog_alpha"};
Var xscale{"xscale"}, yscale{"yscale"}, angle{"angle"}, origin_x{"origin_x"}, origin_y{"origin_y"};
// Typewriter state.
Var tw_window{"tw_window"}, tw_window_array{"tw_window_array"}, tw_do{"tw_do"}, tw_in{"tw_in"};
Var tw_skip{"tw_skip"}, tw_backwards{"tw_backwards"}, tw_function{"tw_function"}, tw_paused{"tw_paused"};
Var tw_delay_paused{"tw_delay_paused"}, tw_delay_end{"tw_delay_end"}, tw_event_previous{"tw_event_previous"};
Var tw_event_char_previous{"tw_event_char_previous"}, tw_event_visited_struct{"tw_event_visited_struct"};
Var tw_sound_array{"tw_sound_array"}, tw_sound_overlap{"tw_sound_overlap"};
Var tw_sound_pitch_min{"tw_sound_pitch_min"}, tw_sound_pitch_max{"tw_sound_pitch_max"};
Var tw_sound_per_char{"tw_sound_per_char"}, tw_sound_finish_time{"tw_sound_finish_time"};
Var tw_anim_speed{"tw_anim_speed"}, tw_anim_smoothness{"tw_anim_smoothness"}, tw_inline_speed{"tw_inline_speed"};
Var tw_anim_ease_method{"tw_anim_ease_method"}, tw_anim_dx{"tw_anim_dx"}, tw_anim_dy{"tw_anim_dy"};
Var tw_anim_xscale{"tw_anim_xscale"}, tw_anim_yscale{"tw_anim_yscale"}, tw_anim_rotation{"tw_anim_rotation"};
Var tw_anim_alpha_duration{"tw_anim_alpha_duration"};
// Animation and distance-field settings.
Var animation_time{"animation_time"}, animation_tick_speed__{"animation_tick_speed__"};
Var animation_array{"animation_array"}, animation_blink_on_duration{"animation_blink_on_duration"};
Var animation_blink_off_duration{"animation_blink_off_duration"};
Var animation_blink_time_offset{"animation_blink_time_offset"}, animation_blink_state{"animation_blink_state"};
Var msdf_shadow_colour{"msdf_shadow_colour"}, msdf_shadow_alpha{"msdf_shadow_alpha"};
Var msdf_shadow_xoffset{"msdf_shadow_xoffset"}, msdf_shadow_yoffset{"msdf_shadow_yoffset"};
Var msdf_border_colour{"msdf_border_colour"}, msdf_border_thickness{"msdf_border_thickness"};
Var msdf_feather_thickness{"msdf_feather_thickness"};
// Model members and methods.
Var uses_standard_font{"uses_standard_font"}, uses_msdf_font{"uses_msdf_font"};
Var start_char{"start_char"}, last_char{"last_char"};
Var m_flush{"flush"}, m_get_model{"__get_model"}, m_update_typewriter{"__update_typewriter"};
Var m_refresh_typewriter{"__refresh_typewriter_for_page"}, m_draw{"draw"}, m_get_page_array{"get_page_array"};
Var m_get_width{"get_width"}, m_get_height{"get_height"}, m_get_pages{"get_pages"};
Var m_get_page_height{"get_page_height"}, m_get_page_width{"get_page_width"}, m_get_wrapped{"get_wrapped"};
Var m_get_line_count{"get_line_count"}, m_get_ltrb_array{"get_ltrb_array"}, m_get_page{"get_page"};

// The standard shader's uniform handles, then the distance-field shader's.
Var u_std[] = {Var{"__folio_u_fTime"}, Var{"__folio_u_vColourBlend"}, Var{"__folio_u_vFog"},
               Var{"__folio_u_aDataFields"}, Var{"__folio_u_aBezier"}, Var{"__folio_u_fBlinkState"},
               Var{"__folio_u_iTypewriterMethod"}, Var{"__folio_u_iTypewriterCharMax"},
               Var{"__folio_u_fTypewriterSmoothness"}, Var{"__folio_u_vTypewriterStartPos"},
               Var{"__folio_u_vTypewriterStartScale"}, Var{"__folio_u_fTypewriterStartRotation"},
               Var{"__folio_u_fTypewriterAlphaDuration"}, Var{"__folio_u_fTypewriterWindowArray"}};
Var u_msdf[] = {Var{"__folio_msdf_u_fTime"}, Var{"__folio_msdf_u_vColourBlend"}, Var{"__folio_msdf_u_vFog"},
                Var{"__folio_msdf_u_aDataFields"}, Var{"__folio_msdf_u_aBezier"}, Var{"__folio_msdf_u_fBlinkState"},
                Var{"__folio_msdf_u_iTypewriterMethod"}, Var{"__folio_msdf_u_iTypewriterCharMax"},
                Var{"__folio_msdf_u_fTypewriterSmoothness"}, Var{"__folio_msdf_u_vTypewriterStartPos"},
                Var{"__folio_msdf_u_vTypewriterStartScale"}, Var{"__folio_msdf_u_fTypewriterStartRotation"},
                Var{"__folio_msdf_u_fTypewriterAlphaDuration"}, Var{"__folio_msdf_u_fTypewriterWindowArray"},
                Var{"__folio_msdf_u_vShadowOffset"}, Var{"__folio_msdf_u_vShadowColour"},
                Var{"__folio_msdf_u_vBorderColour"}, Var{"__folio_msdf_u_fBorderThickness"},
                Var{"__folio_msdf_u_vOutputSize"}};
folio_shader::HandleSet<14> h_std{{&u_std[0], &u_std[1], &u_std[2], &u_std[3], &u_std[4], &u_std[5], &u_std[6],
                                   &u_std[7], &u_std[8], &u_std[9], &u_std[10], &u_std[11], &u_std[12], &u_std[13]}};
folio_shader::HandleSet<19> h_msdf{{&u_msdf[0], &u_msdf[1], &u_msdf[2], &u_msdf[3], &u_msdf[4], &u_msdf[5],
                                    &u_msdf[6], &u_msdf[7], &u_msdf[8], &u_msdf[9], &u_msdf[10], &u_msdf[11],
                                    &u_msdf[12], &u_msdf[13], &u_msdf[14], &u_msdf[15], &u_msdf[16], &u_msdf[17],
                                    &u_msdf[18]}};
// The distance-field shader's own handles, after the fourteen it shares with the standard one.
enum MsdfOwn { k_shadow_offset = 14, k_shadow_colour, k_border_colour, k_border_thickness, k_output_size };

constexpr double k_standard_shader = 2;
constexpr double k_msdf_shader = 1;

// The thirteen members that decide a layout, in the order they enter the model cache name.
const Var* const k_key_members[] = {&starting_font, &starting_colour, &starting_halign, &starting_valign,
                                    &line_height_min, &line_height_max, &wrap_max_width, &wrap_max_height,
                                    &wrap_per_char, &wrap_no_pages, &bezier_array, &ignore_command_tags};

// Stores a key member and marks the model cache name dirty, when the value really changes.
void set_key(const Frame& f, const Var& member, const Value& value)
{
    if (f[member].get() != value) {
        f[model_cache_name_dirty] = true;
        f[member] = value;
    }
}

// A colour argument: a name goes through the colour table, anything else stands as given. The
// error ends the setter.
Value resolve_colour(const Value& colour)
{
    if (!is_string(colour).truthy()) return colour;
    const Value found = ds_map_find_value(global[v_colours].get(), colour);
    if (found.is_undefined()) folio_error("Colour name \"", colour, "\" not recognised");
    return found;
}

// Enters the element in the element cache under its cache name, flushing a live, unflushed
// element that holds the name first when asked to.
void register_element(const Frame& f, bool check_collision)
{
    const Value dict = global[v_ecache_dict];
    const Value name = f[cache_name];
    if (check_collision) {
        const Value weak = ds_map_find_value(dict, name);
        if (!weak.is_undefined() && weak_ref_alive(weak).truthy()) {
            const Value other = weak[ref];
            if (!other[flushed].get().truthy()) {
                folio_trace("Warning! Flushing element \"", name,
                            "\" due to cache name collision (try choosing a different unique ID)");
                other[m_flush]();
            }
        }
    }
    ds_map_set(dict, name, weak_ref_create(f.self()));
    ds_list_add(global[v_ecache_list].get(), f.self());
    ds_list_add(global[v_ecache_name_list].get(), name);
}

// ---- format and layout setters ----

KNL_METHOD(element_overwrite)
{
    bool cut = false;
    int64_t size = 0;
    f[text] = folio_markup::bounded(f.arg(0), &cut, &size);
    if (f.argc() > 1 && !f.arg(1).is_undefined()) f[unique_id] = f.arg(1);
    const Value name = f[text].get() + Value(":") + f[unique_id].get();
    if (name == f[cache_name].get()) return f.ret(f.self());
    if (cut) folio_markup::report_cut(size);
    f[m_flush]();
    f[flushed] = false;
    f[model_cache_name_dirty] = true;
    f[cache_name] = name;
    register_element(f, true);
    return f.ret(f.self());
}

KNL_METHOD(element_starting_format)
{
    const Value font = f.arg(0);
    if (is_string(font).truthy()) set_key(f, starting_font, font);
    else if (!font.is_undefined())
        folio_error("Fonts should be specified using their name as a string\nUse <undefined> to not set a new font");
    Value colour = f.arg(1);
    if (!colour.is_undefined()) {
        colour = resolve_colour(colour);
        if (!colour.is_undefined() && colour >= 0) set_key(f, starting_colour, colour);
    }
    return f.ret(f.self());
}

KNL_METHOD(element_align)
{
    Value h = f.arg(0);
    if (is_string(h).truthy()) {
        const std::string name = h.text();
        if (name == "pin_left") h = 3;
        else if (name == "pin_centre" || name == "pin_center") h = 4;
        else if (name == "pin_right") h = 5;
    }
    set_key(f, starting_halign, h);
    set_key(f, starting_valign, f.arg(1));
    return f.ret(f.self());
}

KNL_METHOD(element_blend)
{
    const Value colour = resolve_colour(f.arg(0));
    f[blend_colour] = colour;
    f[blend_alpha] = f.arg(1);
    return f.ret(f.self());
}

KNL_METHOD(element_transform)
{
    f[xscale] = f.arg(0);
    f[yscale] = f.arg(1);
    f[angle] = f.arg(2);
    return f.ret(f.self());
}

KNL_METHOD(element_origin)
{
    f[origin_x] = f.arg(0);
    f[origin_y] = f.arg(1);
    return f.ret(f.self());
}

// The four wrap members together: any difference marks the name dirty and stores all four.
void set_wrap(const Frame& f, const Value& w, const Value& h, const Value& per_char, bool no_pages)
{
    if (f[wrap_max_width].get() != w || f[wrap_max_height].get() != h || f[wrap_per_char].get() != per_char ||
        f[wrap_no_pages].get() != Value(no_pages)) {
        f[model_cache_name_dirty] = true;
        f[wrap_max_width] = w;
        f[wrap_max_height] = h;
        f[wrap_per_char] = per_char;
        f[wrap_no_pages] = no_pages;
    }
}

} // namespace

Value folio_element::OrDefault(const Frame& f, int i, const Value& fallback)
{
    return f.argc() > i && !f.arg(i).is_undefined() ? f.arg(i) : fallback;
}

namespace {

using folio_element::OrDefault;

KNL_METHOD(element_wrap)
{
    set_wrap(f, f.arg(0), OrDefault(f, 1, -1), OrDefault(f, 2, false), false);
    return f.ret(f.self());
}

KNL_METHOD(element_fit_to_box)
{
    set_wrap(f, f.arg(0), f.arg(1), OrDefault(f, 2, false), true);
    return f.ret(f.self());
}

KNL_METHOD(element_line_height)
{
    set_key(f, line_height_min, f.arg(0));
    set_key(f, line_height_max, f.arg(1));
    return f.ret(f.self());
}

KNL_METHOD(element_template)
{
    const Value t = f.arg(0);
    const bool only_on_change = OrDefault(f, 1, false).truthy();
    const Value current = f[e_template];
    if (is_array(t).truthy()) {
        if (only_on_change && is_array(current).truthy() && array_equals(current, t).truthy()) return f.ret(f.self());
        f[e_template] = t;
        const int n = array_length(t).to_int();
        for (int i = 0; i < n; ++i) t.at(i).call_on(f.self(), nullptr, 0);
    } else {
        if (only_on_change && !is_array(current).truthy() && current == t) return f.ret(f.self());
        f[e_template] = t;
        t.call_on(f.self(), nullptr, 0);
    }
    return f.ret(f.self());
}

KNL_METHOD(element_page)
{
    const Value old = f[e_page];
    f[e_page] = f.arg(0);
    if (old != f.arg(0)) f[m_refresh_typewriter]();
    return f.ret(f.self());
}

KNL_METHOD(element_fog)
{
    const Value colour = resolve_colour(f.arg(0));
    f[fog_colour] = colour;
    f[fog_alpha] = f.arg(1);
    return f.ret(f.self());
}

KNL_METHOD(element_ignore_command_tags)
{
    set_key(f, ignore_command_tags, f.arg(0));
    return f.ret(f.self());
}

KNL_METHOD(element_bezier)
{
    Value curve;
    if (f.argc() == 0) {
        curve = array_create(6, 0);
    } else if (f.argc() != 8) {
        folio_error("Wrong number of arguments (", f.argc(), ") provided\nExpecting 0 or 8");
        return f.ret(f.self());
    } else {
        const Value x1 = f.arg(0), y1 = f.arg(1);
        curve = Array({f.arg(2) - x1, f.arg(3) - y1, f.arg(4) - x1, f.arg(5) - y1, f.arg(6) - x1, f.arg(7) - y1});
    }
    if (!array_equals(curve, f[bezier_array].get()).truthy()) {
        f[model_cache_name_dirty] = true;
        f[bezier_array] = curve;
    }
    return f.ret(f.self());
}

// ---- typewriter and animation settings ----

KNL_METHOD(element_typewriter_off)
{
    if (f[tw_do].get().truthy()) f[m_refresh_typewriter]();
    f[tw_do] = false;
    return f.ret(f.self());
}

KNL_METHOD(element_animation_tick_speed)
{
    f[animation_tick_speed__] = f.arg(0);
    return f.ret(f.self());
}

KNL_METHOD(element_animation_sync)
{
    const Value source = f.arg(0);
    // The clock and its speed only; the effect settings stay each element's own.
    if (source.is_struct() && source.object() != global[v_null_element].get().object()) {
        f[animation_time] = source[animation_time].get();
        f[animation_tick_speed__] = source[animation_tick_speed__].get();
    }
    return f.ret(f.self());
}

// The effect settings: each setter stores its arguments, as given, into its slots of the
// animation array.
template <int First, int Count>
RValue* animation_slots(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    Frame f("animation setter", self, other, result, argc, argv);
    for (int i = 0; i < Count; ++i) f[animation_array][First + i] = f.arg(i);
    return f.ret(f.self());
}

// ---- queries ----

Value current_model(const Frame& f) { return f[m_get_model](true); }

KNL_METHOD(element_get_width) { return f.ret(current_model(f)[m_get_width]()); }
KNL_METHOD(element_get_height) { return f.ret(current_model(f)[m_get_height]()); }
KNL_METHOD(element_get_page) { return f.ret(f[e_page].get()); }
KNL_METHOD(element_get_pages) { return f.ret(current_model(f)[m_get_pages]()); }

// The page a page query asks about: the one given, else the page shown. The null model has no
// page sizes; it answers 0 as it does for its other sizes.
Value page_query(const Frame& f, const Var& method)
{
    const Value m = current_model(f);
    if (m.object() == global[v_null_model].get().object()) return Value(0.0);
    return m[method](OrDefault(f, 0, f[e_page].get()));
}
KNL_METHOD(element_get_page_height) { return f.ret(page_query(f, m_get_page_height)); }
KNL_METHOD(element_get_page_width) { return f.ret(page_query(f, m_get_page_width)); }

KNL_METHOD(element_on_last_page)
{
    const Value pages = f[m_get_pages]();
    return f.ret(Value(f[m_get_page]() >= pages - 1));
}

KNL_METHOD(element_get_wrapped) { return f.ret(current_model(f)[m_get_wrapped]()); }
KNL_METHOD(element_get_line_count)
{
    return f.ret(current_model(f)[m_get_line_count](OrDefault(f, 0, f[e_page].get())));
}
KNL_METHOD(element_get_ltrb_array) { return f.ret(current_model(f)[m_get_ltrb_array]()); }

// ---- model lookup, build, draw and flush ----

// The element's model: the null model while flushed or empty; else the model found last time
// while it is still the cache's, or the one the cache holds under the model cache name, made
// when allowed. real tells whether the answer is a model of the model class.
Value element_model(const Frame& f, bool allow_create, bool* real)
{
    *real = false;
    // The text compared where it lies when it is a text (one with no record reads as empty).
    const auto no_text = [&] {
        const RValue* held = folio_draw::Own(f, text);
        if (held != nullptr && held->Is(RValueKind::String)) return RValue_GetTextOrEmpty(held)[0] == 0;
        return Read(f, text) == "";
    };
    if (Truthy(f, flushed) || no_text()) {
        f[model] = global[v_null_model].get();
        return f[model].get();
    }
    // The model found last time is still the cache's under an unchanged name while it is
    // unflushed and of the cache's current generation: it is what the look-up would find.
    const bool dirty = Truthy(f, model_cache_name_dirty);
    if (!dirty) {
        const RValue* kept = folio_draw::Own(f, model);
        Value held = kept != nullptr ? Value(*kept) : Value(f[model]);
        if (held.is_struct() && !Truthy(held, model_flushed)) {
            const Value made = Read(held, generation);
            if (made.is_number() && made.real() == double(folio_model_cache::Generation())) {
                *real = true;
                return held;
            }
        }
    }
    if (dirty) {
        f[model_cache_name_dirty] = false;
        Value name = f[text].get();
        for (const Var* member : k_key_members) name = name + Value(":") + to_string(f[*member].get());
        f[model_cache_name] = name;
    }
    const Value weak = ds_map_find_value(global[v_mcache_dict].get(), f[model_cache_name].get());
    Value found;
    if (!weak.is_undefined() && weak_ref_alive(weak).truthy()) {
        const Value m = weak[ref];
        if (!m[flushed].get().truthy()) found = m;
    }
    if (found.is_undefined() && allow_create) found = New(folio_class_model, f.self(), f[model_cache_name].get());
    if (found.is_undefined()) found = global[v_null_model].get();
    else *real = true;
    f[model] = found;
    return found;
}

KNL_METHOD(element_get_model)
{
    bool real = false;
    return f.ret(element_model(f, f.arg(0).truthy(), &real));
}

KNL_METHOD(element_build)
{
    f[freeze] = f.arg(0);
    f[m_get_model](true);
    return f.ret();
}

} // namespace

// The frame's length in microseconds (an instance variable of the engine's, the same for all).
Value folio_element::DeltaTime()
{
    static const int32_t index = BuiltinVar_Find("delta_time");
    Value out;
    if (index >= 0) BuiltinVar_Get(nullptr, index, INT32_MIN, &out.raw());
    return out;
}

namespace {

using folio_shader::Channel;

// The uniforms both text shaders share, through one shader's handles. The element's members
// are read in place: a draw sets a dozen uniforms from them, hundreds of times a frame.
void set_shared_uniforms(const Frame& f, const int32_t* u, const Value& method, const Value& char_max)
{
    using folio_draw::Own;
    using folio_shader::AsFloat;
    // A shader that has none of these uniforms (a device that names none) is given none, so
    // nothing is read for them either.
    if (folio_shader::NoneToSet(u, 14)) return;
    const folio_shader::Settings run;
    const RValue* blend = Own(f, blend_colour);
    const RValue* fog = Own(f, fog_colour);
    // Texts drawn one after another mostly share all their settings but their clocks: with the
    // typewriter off and every setting a plain number, the shader is given the clock alone when
    // it holds the rest already (each of the other settings would be left out).
    const RValue* typing = Own(f, tw_do);
    const auto plain = [](const RValue* v) {
        return v != nullptr && (v->Is(RValueKind::Number) || v->Is(RValueKind::Bool));
    };
    const RValue* clock = Own(f, animation_time);
    const RValue* blend_a = Own(f, blend_alpha);
    const RValue* fog_a = Own(f, fog_alpha);
    const RValue* blink = Own(f, animation_blink_state);
    if ((typing == nullptr || (plain(typing) && !RValue_ToBool(typing))) && plain(clock) && plain(blend) &&
        plain(fog) && plain(blend_a) && plain(fog_a) && plain(blink)) {
        folio_shader::Shared shared{u, {}, {}, Own(f, animation_array), Own(f, bezier_array), 0};
        folio_shader::Channels(blend, shared.tint);
        shared.tint[3] = AsFloat(blend_a);
        folio_shader::Channels(fog, shared.haze);
        shared.haze[3] = AsFloat(fog_a);
        shared.on = RValue_ToBool(blink) ? 1.0 : 0.0;
        const double time[4] = {AsFloat(clock)};
        if (shared.held()) {
            folio_shader::SetFloats(u[0], 1, time);
            return;
        }
        folio_shader::SetFloats(u[0], 1, time);
        folio_shader::SetFloats(u[1], 4, shared.tint);
        folio_shader::SetFloats(u[2], 4, shared.haze);
        folio_shader::FloatArray(u[3], shared.animation);
        folio_shader::FloatArray(u[4], shared.curve);
        const double on[4] = {shared.on};
        folio_shader::SetFloats(u[5], 1, on);
        const double off[4] = {0};
        folio_shader::SetInts(u[6], 1, off);
        shared.taken();
        return;
    }
    const double time[4] = {AsFloat(clock)};
    folio_shader::SetFloats(u[0], 1, time);
    double tint[4];
    folio_shader::Channels(blend, tint);
    tint[3] = AsFloat(blend_a);
    folio_shader::SetFloats(u[1], 4, tint);
    double haze[4];
    folio_shader::Channels(fog, haze);
    haze[3] = AsFloat(fog_a);
    folio_shader::SetFloats(u[2], 4, haze);
    folio_shader::FloatArray(u[3], Own(f, animation_array));
    folio_shader::FloatArray(u[4], Own(f, bezier_array));
    const double on[4] = {blink != nullptr && RValue_ToBool(blink) ? 1.0 : 0.0};
    folio_shader::SetFloats(u[5], 1, on);
    if (typing == nullptr || !RValue_ToBool(typing)) {
        const double off[4] = {0};
        folio_shader::SetInts(u[6], 1, off);
        return;
    }
    folio_shader::Ints(u[6], {method});
    folio_shader::Ints(u[7], {char_max});
    folio_shader::Floats(u[8], {f[tw_anim_smoothness].get()});
    folio_shader::Floats(u[9], {f[tw_anim_dx].get(), f[tw_anim_dy].get()});
    folio_shader::Floats(u[10], {f[tw_anim_xscale].get(), f[tw_anim_yscale].get()});
    folio_shader::Floats(u[11], {f[tw_anim_rotation].get()});
    folio_shader::Floats(u[12], {f[tw_anim_alpha_duration].get()});
    folio_shader::FloatArray(u[13], Own(f, tw_window_array));
}

// Whether the element's own settings leave the standard text shader's pixels as the glyph
// texel times the vertex colour: the typewriter off, the tint white and opaque, no fog and no
// curve, each as the shader receives it (in single precision). The effects are the glyphs' own
// and are looked at where the quads are kept.
bool draws_plainly(const Frame& f)
{
    using folio_draw::Own;
    // A plain number or truth value is converted here as the conversions convert it; anything
    // else takes their general path (and its error).
    const auto plain = [](const RValue* v) { return v != nullptr && (v->Is(RValueKind::Number) || v->Is(RValueKind::Bool)); };
    const auto AsFloat = [&](const RValue* v) { return plain(v) ? double(float(v->real)) : folio_shader::AsFloat(v); };
    const auto AsInt = [&](const RValue* v) {
        return plain(v) ? double(int32_t(TruncToInt64(v->real))) : folio_shader::AsInt(v);
    };
    const RValue* typing = Own(f, tw_do);
    if (typing == nullptr || (plain(typing) ? typing->real > 0.5 : RValue_ToBool(typing))) return false;
    const RValue* blend = Own(f, blend_colour);
    if (blend == nullptr || (uint32_t(AsInt(blend)) & 0xFFFFFFu) != 0xFFFFFFu) return false;
    if (float(AsFloat(Own(f, blend_alpha))) != 1.0f || float(AsFloat(Own(f, fog_alpha))) != 0.0f) return false;
    const RValue* curve = Own(f, bezier_array);
    if (curve == nullptr || !curve->Is(RValueKind::Array) || curve->arr == nullptr || curve->arr->m_length < 6)
        return false;
    const RValue* b = curve->arr->m_items;
    for (int i = 0; i < 6; ++i)
        if (!b[i].Is(RValueKind::Number)) return false;
    return float(b[0].real) == float(b[4].real) && float(b[1].real) == float(b[5].real);
}

// l % r, worked out here for two plain numbers and a divisor it can take (the remainder keeps
// the left operand's flags, as the operator's does); anything else goes to the operator.
Value remainder_of(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw()) && r.raw().real != 0 && r.raw().real == r.raw().real)
        return detail::number_like(std::fmod(l.raw().real, r.raw().real), l.raw());
    return l % r;
}

// The frame length in milliseconds below which a second draw counts as the same frame.
double same_frame_ms() { return 0.95 * Game_GetSpeed(1) / 1000; }

} // namespace

// The element's draw and a text drawn again in a later frame (folio_batch_quads.cpp) move the
// clock and stamp the element with these, so that both do it alike.
bool folio_element::ClockDue(const Value& element, const Value& now, double frame_ms)
{
    return now - Read(element, last_drawn) > frame_ms;
}

void folio_element::MoveClock(const Value& element)
{
    Value clock =
        element[animation_time].get() + element[animation_tick_speed__].get() * (folio_element::DeltaTime() / 16666);
    clock = Value(std::fmod(clock.real(), 16383.0));
    element[animation_time] = clock;
}

void folio_element::StampAndBlink(const Value& element, const Value& now)
{
    folio_draw::Stamp(element, last_drawn, now);
    const Value blink_on = Read(element, animation_blink_on_duration);
    const Value period = blink_on + Read(element, animation_blink_off_duration);
    const bool blink =
        (remainder_of(Read(element, animation_time) + Read(element, animation_blink_time_offset), period)) < blink_on;
    // The state is stored only when it changes: it changes every few frames at most.
    const RValue* shown = folio_draw::Own(element, animation_blink_state);
    if (shown == nullptr || !shown->Is(RValueKind::Bool) || shown->real != (blink ? 1.0 : 0.0) || shown->flags != 0)
        element[animation_blink_state] = Value(blink);
}

namespace {

KNL_METHOD(element_draw)
{
    bool real = false;
    const Value m = element_model(f, true, &real);
    // A model of the model class is drawn by its own body, straight.
    const bool direct = real && folio_draw::ModelClassDraws(m);
    const Value now = folio_draw::CurrentTime();
    // The game's speed is asked once a draw, and again at the end only when a handler of the
    // typewriter or a model's own method, which may change it, has run meanwhile.
    double frame_ms = same_frame_ms();
    bool game_code_ran = false;
    // The clock and the typewriter move once a frame, however often the element is drawn.
    const Value self = f.self();
    if (folio_element::ClockDue(self, now, frame_ms)) {
        folio_element::MoveClock(self);
        // The typewriter's handlers run with the other this draw was called with.
        if (Truthy(f, tw_do)) {
            folio_element::UpdateTypewriter(f.self_instance(), f.other_instance());
            game_code_ran = true;
        }
    }
    folio_element::StampAndBlink(self, now);

    Value method = 0, char_max = 0;
    if (Truthy(f, tw_do)) {
        method = f[tw_anim_ease_method].get();
        if (!f[tw_in].get().truthy()) method = method + 15;
        if (f[tw_backwards].get().truthy()) {
            const Value pages = m[m_get_page_array]();
            if (array_length(pages) > 0) {
                const Value page = pages.at(f[e_page].get().to_int());
                char_max = 1 + page[last_char].get() - page[start_char].get();
            }
        }
    }
    const bool standard = Truthy(m, uses_standard_font);
    const bool msdf = Truthy(m, uses_msdf_font);
    const bool in_batch = direct && standard && !msdf && draws_plainly(f) && folio_draw::BatchDrawsPlainText() &&
                          folio_draw::ModelInBatch(m, f.arg(0), f.arg(1), f.self());
    // A plain text has joined the sprite batch already: no shader is set for it.
    if (standard && !in_batch) {
        folio_shader::Set(k_standard_shader);
        set_shared_uniforms(f, h_std.get(), method, char_max);
        // A model drawn with the standard shader alone sets it again first thing: it stays.
        if (msdf || !direct) folio_shader::Reset();
    }
    if (msdf) {
        const int32_t* u = h_msdf.get();
        folio_shader::Set(k_msdf_shader);
        set_shared_uniforms(f, u, method, char_max);
        folio_shader::Floats(u[k_shadow_offset], {f[msdf_shadow_xoffset].get(), f[msdf_shadow_yoffset].get()});
        const Value shadow = f[msdf_shadow_colour], border = f[msdf_border_colour];
        folio_shader::Floats(u[k_shadow_colour],
                             {Channel(shadow, 0), Channel(shadow, 8), Channel(shadow, 16), f[msdf_shadow_alpha].get()});
        folio_shader::Floats(u[k_border_colour], {Channel(border, 0), Channel(border, 8), Channel(border, 16)});
        folio_shader::Floats(u[k_border_thickness], {f[msdf_border_thickness].get()});
        const Value target = surface_get_target();
        if (target >= 0)
            folio_shader::Floats(u[k_output_size], {surface_get_width(target), surface_get_height(target)});
        else
            folio_shader::Floats(u[k_output_size], {window_get_width(), window_get_height()});
        folio_shader::Reset();
    }
    if (direct && !in_batch) {
        folio_draw::ModelByClass(m, f.arg(0), f.arg(1), f.self());
        folio_shader::Reset();
    } else if (!direct) {
        m[m_draw](f.arg(0), f.arg(1), f.self());
        game_code_ran = true;
    }
    if (game_code_ran) frame_ms = same_frame_ms();
    // The clean-up runs at most once a frame: it is called only when its own test, made with
    // this draw's time, would let it run. A plain number the global holds is read where it lies.
    const RValue* checked = folio_draw::OwnIn(g_GlobalObject, v_cache_check_time);
    const double since = checked != nullptr && checked->Is(RValueKind::Number) && now.is_number()
                             ? now.raw().real - checked->real
                             : (now - global[v_cache_check_time].get()).real();
    if (!(since < frame_ms)) folio_gc_collect();
    // The next draw of this text in the same frame reads what this one left.
    if (in_batch && !game_code_ran) folio_draw::KeepDraw(f.self(), now);
    return f.ret();
}

KNL_METHOD(element_flush)
{
    if (f[flushed].get().truthy()) return f.ret();
    ds_map_delete(global[v_ecache_dict].get(), f[cache_name].get());
    const Value list = global[v_ecache_list];
    const Value i = ds_list_find_index(list, f.self());
    if (i >= 0) ds_list_delete(list, i);
    f[flushed] = true;
    return f.ret();
}

// The 59 methods in declaration order; a null body is one of folio_element::Method's.
const struct {
    const char* name;
    MethodBody body;
} k_methods[] = {
    {"overwrite", element_overwrite},
    {"starting_format", element_starting_format},
    {"align", element_align},
    {"blend", element_blend},
    {"transform", element_transform},
    {"origin", element_origin},
    {"wrap", element_wrap},
    {"fit_to_box", element_fit_to_box},
    {"line_height", element_line_height},
    {"template", element_template},
    {"page", element_page},
    {"fog", element_fog},
    {"ignore_command_tags", element_ignore_command_tags},
    {"bezier", element_bezier},
    {"typewriter_off", element_typewriter_off},
    {"typewriter_reset", nullptr},
    {"typewriter_in", nullptr},
    {"typewriter_out", nullptr},
    {"typewriter_skip", nullptr},
    {"typewriter_sound", nullptr},
    {"typewriter_sound_per_char", nullptr},
    {"typewriter_function", nullptr},
    {"typewriter_pause", nullptr},
    {"typewriter_unpause", nullptr},
    {"typewriter_ease", nullptr},
    {"animation_tick_speed", element_animation_tick_speed},
    {"animation_sync", element_animation_sync},
    {"animation_wave", animation_slots<0, 3>},
    {"animation_shake", animation_slots<3, 2>},
    {"animation_rainbow", animation_slots<5, 2>},
    {"animation_wobble", animation_slots<7, 2>},
    {"animation_pulse", animation_slots<9, 2>},
    {"animation_wheel", animation_slots<11, 3>},
    {"animation_cycle", animation_slots<14, 3>},
    {"animation_jitter", animation_slots<17, 3>},
    {"animation_blink", nullptr},
    {"msdf_shadow", nullptr},
    {"msdf_border", nullptr},
    {"msdf_feather", nullptr},
    {"get_bbox", nullptr},
    {"get_width", element_get_width},
    {"get_height", element_get_height},
    {"get_page", element_get_page},
    {"get_pages", element_get_pages},
    {"get_page_height", element_get_page_height},
    {"get_page_width", element_get_page_width},
    {"on_last_page", element_on_last_page},
    {"get_typewriter_state", nullptr},
    {"get_typewriter_paused", nullptr},
    {"get_typewriter_pos", nullptr},
    {"get_wrapped", element_get_wrapped},
    {"get_line_count", element_get_line_count},
    {"get_ltrb_array", element_get_ltrb_array},
    {"draw", element_draw},
    {"flush", element_flush},
    {"build", element_build},
    {"__refresh_typewriter_for_page", nullptr},
    {"__get_model", element_get_model},
    {"__update_typewriter", nullptr},
};
static_assert(std::size(k_methods) == 59);

} // namespace

namespace {
const QJObjectBase* g_statics = nullptr;
} // namespace

const QJObjectBase* folio_draw::ElementStatics() { return g_statics; }
int32_t folio_draw::ElementDrawId() { return m_draw.id(); }

void folio_draw::Element(const Value& element, const Value& x, const Value& y)
{
    // A text drawn again has been found of the class, with no draw of its own, by DrawAgain.
    if (DrawAgain(element, x, y)) return;
    if (!ClassMethod(element, g_statics, m_draw)) {
        element[m_draw](x, y);
        return;
    }
    RValue* argv[2] = {const_cast<RValue*>(&x.raw()), const_cast<RValue*>(&y.raw())};
    RunOn(element_draw, element, argv, 2);
}

KNL_CONSTRUCTOR(__folio_class_element)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        // Rows without a body here live in folio_element_typewriter.cpp.
        for (const auto& m : k_methods)
            Member(statics.object(), VariableIdOf(m.name)) = Method(m.body ? m.body : folio_element::Method(m.name));
        g_statics = statics.object();
    }
    f[text] = f.arg(0);
    f[unique_id] = f.arg(1);
    f[cache_name] = f.arg(0) + Value(":") + f.arg(1);
    register_element(f, false);

    const Value now = global[current_time];
    f[flushed] = false;
    f[model_cache_name_dirty] = true;
    f[model_cache_name] = Value();
    f[model] = Value();
    f[last_drawn] = now;
    f[freeze] = false;
    f[starting_font] = global[v_default_font].get();
    f[starting_colour] = c_white;
    f[starting_halign] = 0;
    f[starting_valign] = 0;
    f[wrap_max_width] = -1;
    f[wrap_max_height] = -1;
    f[wrap_per_char] = false;
    f[wrap_no_pages] = false;
    f[line_height_min] = -1;
    f[line_height_max] = -1;
    f[bezier_array] = array_create(6, 0);
    f[ignore_command_tags] = false;
    f[e_template] = folio_config_default_template.method();
    f[e_page] = 0;
    f[blend_colour] = c_white;
    f[blend_alpha] = 1;
    f[fog_colour] = c_white;
    f[fog_alpha] = 0;
    f[xscale] = 1;
    f[yscale] = 1;
    f[angle] = 0;
    f[origin_x] = 0;
    f[origin_y] = 0;

    f[tw_window] = 0;
    f[tw_window_array] = array_create(8, 0);
    f[tw_do] = false;
    f[tw_in] = true;
    f[tw_skip] = false;
    f[tw_backwards] = false;
    f[tw_function] = Value();
    f[tw_paused] = false;
    f[tw_delay_paused] = false;
    f[tw_delay_end] = -1;
    f[tw_event_previous] = -1;
    f[tw_event_char_previous] = -1;
    f[tw_event_visited_struct] = Struct({});
    f[tw_sound_array] = Value();
    f[tw_sound_overlap] = 0;
    f[tw_sound_pitch_min] = 1;
    f[tw_sound_pitch_max] = 1;
    f[tw_sound_per_char] = false;
    f[tw_sound_finish_time] = now;
    f[tw_anim_speed] = 1;
    f[tw_anim_smoothness] = 0;
    f[tw_inline_speed] = 1;
    f[tw_anim_ease_method] = Value(int64_t(1));
    f[tw_anim_dx] = 0;
    f[tw_anim_dy] = 0;
    f[tw_anim_xscale] = 1;
    f[tw_anim_yscale] = 1;
    f[tw_anim_rotation] = 0;
    f[tw_anim_alpha_duration] = 1;

    f[animation_time] = now;
    f[animation_tick_speed__] = 1;
    f[animation_array] = array_create(20, 0);
    f[animation_blink_on_duration] = 8;
    f[animation_blink_off_duration] = 8;
    f[animation_blink_time_offset] = 0;
    f[animation_blink_state] = true;
    f[msdf_shadow_colour] = 0;
    f[msdf_shadow_alpha] = 0;
    f[msdf_shadow_xoffset] = 0;
    f[msdf_shadow_yoffset] = 0;
    f[msdf_border_colour] = 0;
    f[msdf_border_thickness] = 0;
    f[msdf_feather_thickness] = 1;

    folio_config_default_template();
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_element)
{
    global[v_folio_class_element] = Bind(folio_class_element.method(), f.self());
}
