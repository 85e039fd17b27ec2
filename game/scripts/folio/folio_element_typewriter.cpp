// The text element's typewriter: its settings and state, the per-frame advance with its events,
// typing sounds and the game's callback; the blink and distance-field settings; and the box the
// element covers when drawn. Part of the script file __folio_class_element.
//
// The typewriter reveals the current page from its start_char towards last_char + 2 through
// four fade windows (tw_window_array: head and tail of each). Only the current window's head
// moves; every tail catches up with its own head at the frame's speed, so characters revealed
// before a pause or a delay finish fading while a new window goes on.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/scripts/folio/folio_element.h"
#include "game/scripts/folio/folio_layout.h"

using namespace knl;

namespace {

Fn folio_trace{"__folio_trace"};
Fn folio_random{"__folio_random"};
Fn array_create{"array_create"};
Fn array_length{"array_length"};
Fn is_method{"is_method"};
Fn script_exists{"script_exists"};
Fn script_execute{"script_execute"};
Fn variable_struct_exists{"variable_struct_exists"};
Fn variable_struct_set{"variable_struct_set"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn audio_play_sound{"audio_play_sound"};
Fn audio_sound_pitch{"audio_sound_pitch"};
Fn audio_sound_length{"audio_sound_length"};
Fn matrix_build{"matrix_build"};
Fn matrix_multiply{"matrix_multiply"};
Fn matrix_transform_vertex{"matrix_transform_vertex"};
Fn to_string{"string"};

Var v_typewriter_events{"__folio_typewriter_events"}, current_time{"current_time"};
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
Var animation_blink_on_duration{"animation_blink_on_duration"};
Var animation_blink_off_duration{"animation_blink_off_duration"};
Var animation_blink_time_offset{"animation_blink_time_offset"};
Var msdf_shadow_colour{"msdf_shadow_colour"}, msdf_shadow_alpha{"msdf_shadow_alpha"};
Var msdf_shadow_xoffset{"msdf_shadow_xoffset"}, msdf_shadow_yoffset{"msdf_shadow_yoffset"};
Var msdf_border_colour{"msdf_border_colour"}, msdf_border_thickness{"msdf_border_thickness"};
Var msdf_feather_thickness{"msdf_feather_thickness"};
Var e_page{"__page"}, origin_x{"origin_x"}, origin_y{"origin_y"}, xscale{"xscale"}, yscale{"yscale"}, angle{"angle"};
Var start_char{"start_char"}, last_char{"last_char"}, start_event{"start_event"}, valign{"valign"};
Var left{"left"}, right{"right"}, height{"height"};
Var events_char_array{"events_char_array"}, events_name_array{"events_name_array"};
Var events_data_array{"events_data_array"};
Var m_get_model{"__get_model"}, m_get_page_array{"get_page_array"}, m_get_bbox{"get_bbox"};
Var m_refresh{"__refresh_typewriter_for_page"}, m_skip{"typewriter_skip"};

constexpr double k_skip_speed = 999999;

int length_of(const Value& v) { return v.is_array() ? array_length(v).to_int() : 0; }

// The current page of the element's model, or undefined when the model has no pages.
Value current_page(const Frame& f)
{
    const Value model = f[m_get_model](true);
    if (!model.is_struct()) return Value();
    const Value pages = model[m_get_page_array]();
    if (length_of(pages) == 0) return Value();
    return pages.at(f[e_page].get().to_int());
}

// Opens a new fade window at the current head: the next of the four slots, its tail the
// smoothness behind.
void open_window(const Frame& f)
{
    Value windows = f[tw_window_array];
    const Value head = windows.at(f[tw_window].get().to_int());
    const int next = (f[tw_window].get().to_int() + 2) % 8;
    f[tw_window] = next;
    windows[next] = head;
    windows[next + 1] = head - f[tw_anim_smoothness].get();
}

// A single sound is a list of one.
Value sound_list(const Value& sounds)
{
    return sounds.is_array() ? sounds : Array({sounds});
}

// ---- settings ----

KNL_METHOD(typewriter_reset)
{
    f[m_refresh]();
    return f.ret(f.self());
}

void start(const Frame& f, bool typing_in, const Value& backwards)
{
    f[tw_do] = true;
    f[tw_in] = typing_in;
    f[tw_backwards] = backwards;
    f[tw_anim_speed] = f.arg(0);
    f[tw_anim_smoothness] = f.arg(1);
    if (f.arg(0) > 99) f[m_skip]();
}

KNL_METHOD(typewriter_in)
{
    start(f, true, false);
    return f.ret(f.self());
}

KNL_METHOD(typewriter_out)
{
    start(f, false, folio_element::OrDefault(f, 2, false));
    return f.ret(f.self());
}

KNL_METHOD(typewriter_skip)
{
    f[tw_skip] = true;
    return f.ret(f.self());
}

KNL_METHOD(typewriter_sound)
{
    f[tw_sound_array] = sound_list(f.arg(0));
    f[tw_sound_overlap] = f.arg(1);
    f[tw_sound_pitch_min] = f.arg(2);
    f[tw_sound_pitch_max] = f.arg(3);
    f[tw_sound_per_char] = false;
    return f.ret(f.self());
}

KNL_METHOD(typewriter_sound_per_char)
{
    f[tw_sound_array] = sound_list(f.arg(0));
    f[tw_sound_pitch_min] = f.arg(1);
    f[tw_sound_pitch_max] = f.arg(2);
    f[tw_sound_per_char] = true;
    return f.ret(f.self());
}

KNL_METHOD(typewriter_function)
{
    f[tw_function] = f.arg(0);
    return f.ret(f.self());
}

KNL_METHOD(typewriter_pause)
{
    f[tw_paused] = true;
    return f.ret(f.self());
}

KNL_METHOD(typewriter_unpause)
{
    if (f[tw_paused].get().truthy()) open_window(f);
    f[tw_paused] = false;
    return f.ret(f.self());
}

KNL_METHOD(typewriter_ease)
{
    const Var* members[] = {&tw_anim_ease_method, &tw_anim_dx,       &tw_anim_dy,           &tw_anim_xscale,
                            &tw_anim_yscale,      &tw_anim_rotation, &tw_anim_alpha_duration};
    for (int i = 0; i < 7; ++i) f[*members[i]] = f.arg(i);
    return f.ret(f.self());
}

// Each argument, as given, into its member, in argument order.
template <const Var*... Members>
RValue* store_arguments(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    Frame f("element setter", self, other, result, argc, argv);
    int i = 0;
    ((f[*Members] = f.arg(i++)), ...);
    return f.ret(f.self());
}

// ---- state ----

KNL_METHOD(get_typewriter_state)
{
    if (!f[tw_do].get().truthy()) return f.ret(Value(1.0));
    const Value page = current_page(f);
    if (page.is_undefined()) return f.ret(Value(1.0));
    const Value lo = page[start_char];
    Value hi = page[last_char];
    if (hi <= lo) return f.ret(Value(1.0));
    hi = hi + 2;
    const double head = f[tw_window_array].get().at(f[tw_window].get().to_int()).real();
    const double t = std::clamp((head - lo.real()) / (hi - lo).real(), 0.0, 1.0);
    return f.ret(Value(f[tw_in].get().truthy() ? t : t + 1));
}

KNL_METHOD(get_typewriter_paused) { return f.ret(f[tw_paused].get()); }

KNL_METHOD(get_typewriter_pos)
{
    if (f[tw_do].get().truthy() && f[tw_in].get().truthy())
        return f.ret(f[tw_window_array].get().at(f[tw_window].get().to_int()));
    return f.ret(Value(0.0));
}

KNL_METHOD(refresh_typewriter_for_page)
{
    const Value page = current_page(f);
    if (page.is_undefined()) return f.ret();
    const Value s = page[start_char];
    const Value smoothness = f[tw_anim_smoothness];
    Value windows = array_create(8, s - smoothness);
    windows[0] = s;
    f[tw_window_array] = windows;
    f[tw_skip] = false;
    if (f[tw_in].get().truthy()) {
        f[tw_event_previous] = page[start_event].get() - 1;
        f[tw_event_char_previous] = s - 1;
        f[tw_event_visited_struct] = Struct({});
    }
    return f.ret();
}

// ---- the advance ----

// An event's first parameter as a number: the tags give strings, which a game may get wrong.
bool event_number(const Value& data, const char* event, double& out)
{
    const Value v = data.at(0);
    if (v.is_number()) {
        out = v.real();
        return true;
    }
    if (v.is_string() && folio_layout::parse_number(v.text(), out)) return true;
    folio_trace("Parameter \"", v, "\" of [", event, "] event is not a number; the event is ignored");
    return false;
}

struct Advance {
    const Frame& f;
    Value other;
    bool skip = false;
    double r = 0, h = 0, E = 0;

    void handle(const Value& name, const Value& data, double c);
    // Fires the events between the last scanned position and the target; answers T and S.
    void scan(double& T, double& S);
    void play_typing_sound();
};

void Advance::handle(const Value& name, const Value& data, double c)
{
    const std::string n = name.is_string() ? name.text() : std::string();
    const int entries = length_of(data);
    if (n == "pause") {
        if (!skip) f[tw_paused] = true;
    } else if (n == "delay") {
        if (skip) return;
        double duration = 450;
        if (entries >= 1 && !event_number(data, "delay", duration)) return;
        f[tw_delay_paused] = true;
        f[tw_delay_end] = global[current_time].get() + duration;
    } else if (n == "speed") {
        double speed = 1;
        if (entries >= 1 && event_number(data, "speed", speed)) f[tw_inline_speed] = speed;
    } else if (n == "/speed") {
        f[tw_inline_speed] = 1;
    } else if (n == "__folio_audio_playback__") {
        audio_play_sound(data.at(0), 1, false);
    } else {
        const Value handler = ds_map_find_value(global[v_typewriter_events].get(), name);
        const bool method = is_method(handler).truthy();
        const bool script = !method && (handler.is_number() || handler.is_ref()) && script_exists(handler).truthy();
        if (!method && !script) return;
        With(other, [&] {
            const Value scope = Frame::Current() != nullptr ? Frame::Current()->self() : Value();
            if (method) handler(scope, data, c);
            else script_execute(handler, scope, data, c);
        });
    }
}

void Advance::scan(double& T, double& S)
{
    T = std::min(std::ceil(h + r), E);
    S = f[tw_event_char_previous].get().real();
    double c = S;
    if (T <= S) return;
    const Value model = f[m_get_model](true);
    const Value chars = model[events_char_array], names = model[events_name_array];
    const Value datas = model[events_data_array];
    const int n = length_of(chars);
    int e = f[tw_event_previous].get().to_int() + 1;
    if (e >= n) {
        f[tw_event_char_previous] = T;
        return;
    }
    Value ec = chars.at(e);
    bool halted = false;
    const int64_t steps = int64_t(T - S);
    for (int64_t step = 0; step < steps; ++step) {
        while (e < n && ec == Value(c)) {
            const Value visited = f[tw_event_visited_struct];
            const Value key = to_string(e);
            if (!variable_struct_exists(visited, key).truthy()) {
                variable_struct_set(visited, key, true);
                f[tw_event_previous] = e;
                handle(names.at(e), datas.at(e), c);
            }
            if (f[tw_paused].get().truthy() || f[tw_delay_paused].get().truthy()) {
                r = c - h;
                halted = true;
                break;
            }
            ++e;
            if (e < n) ec = chars.at(e);
        }
        if (halted) break;
        c += 1;
    }
    f[tw_event_char_previous] = c;
}

void Advance::play_typing_sound()
{
    const Value sounds = f[tw_sound_array];
    const int count = length_of(sounds);
    if (count == 0) return;
    const Value now = global[current_time];
    const bool play = f[tw_sound_per_char].get().truthy() || now >= f[tw_sound_finish_time].get();
    if (!play) return;
    const int index = int(std::floor(folio_random().real() * count));
    const Value instance = audio_play_sound(sounds.at(index), 0, false);
    const double low = f[tw_sound_pitch_min].get().real(), high = f[tw_sound_pitch_max].get().real();
    audio_sound_pitch(instance, low + (high - low) * folio_random().real());
    f[tw_sound_finish_time] = now + 1000 * audio_sound_length(instance) - f[tw_sound_overlap].get();
}

KNL_METHOD(update_typewriter)
{
    folio_element::UpdateTypewriter(f.self_instance(), f.other_instance());
    return f.ret();
}

// ---- the box ----

// The box's 14 members, in this order.
Var box_members[] = {Var{"left"}, Var{"top"}, Var{"right"}, Var{"bottom"}, Var{"width"}, Var{"height"}, Var{"x0"},
                     Var{"y0"},   Var{"x1"},  Var{"y1"},    Var{"x2"},     Var{"y2"},    Var{"x3"},     Var{"y3"}};

KNL_METHOD(get_bbox)
{
    using folio_element::OrDefault;
    const double x = OrDefault(f, 0, 0).real(), y = OrDefault(f, 1, 0).real();
    const double ml = OrDefault(f, 2, 0).real(), mt = OrDefault(f, 3, 0).real();
    const double mr = OrDefault(f, 4, 0).real(), mb = OrDefault(f, 5, 0).real();
    const Value model = f[m_get_model](true);
    const Value box = model[m_get_bbox](Value());
    const double box_left = box[left].get().real(), box_right = box[right].get().real();
    const Value box_height = box[height];
    // Vertical alignment: top, middle (the height halved as an integer) or bottom; any other
    // value counts as top.
    double top = 0, bottom = box_height.real();
    const Value align = model[valign];
    if (align == Value(1)) {
        const double half = double(int64_t(box_height.real()) / 2);
        top = -half;
        bottom = half;
    } else if (align == Value(2)) {
        top = -box_height.real();
        bottom = 0;
    }
    const Value sx = f[xscale], sy = f[yscale], a = f[angle];
    const double ox = f[origin_x].get().real(), oy = f[origin_y].get().real();
    double l, t, r, b, corner[8];
    if (sx == Value(1) && sy == Value(1) && a == Value(0)) {
        l = x - ox + box_left - ml;
        t = y - oy + top - mt;
        r = x - ox + box_right + mr;
        b = y - oy + bottom + mb;
        const double c[8] = {l, t, r, t, l, b, r, b};
        std::copy(std::begin(c), std::end(c), corner);
    } else {
        const Value matrix = matrix_multiply(matrix_build(-ox, -oy, 0, 0, 0, 0, 1, 1, 1),
                                             matrix_build(x, y, 0, 0, 0, a, sx, sy, 1));
        const double el = box_left - ml, et = top - mt, er = box_right + mr, eb = bottom + mb;
        const double edges[8] = {el, et, er, et, el, eb, er, eb};
        for (int i = 0; i < 4; ++i) {
            const Value p = matrix_transform_vertex(matrix, edges[2 * i], edges[2 * i + 1], 0);
            corner[2 * i] = p.at(0).real();
            corner[2 * i + 1] = p.at(1).real();
        }
        l = std::min({corner[0], corner[2], corner[4], corner[6]});
        t = std::min({corner[1], corner[3], corner[5], corner[7]});
        r = std::max({corner[0], corner[2], corner[4], corner[6]});
        b = std::max({corner[1], corner[3], corner[5], corner[7]});
    }
    const double values[14] = {l,         t,         r,         b,         1 + r - l, 1 + b - t, corner[0],
                               corner[1], corner[2], corner[3], corner[4], corner[5], corner[6], corner[7]};
    Value out = Struct({});
    for (int i = 0; i < 14; ++i) out[box_members[i]] = values[i];
    return f.ret(out);
}

const struct {
    const char* name;
    MethodBody body;
} k_methods[] = {
    {"typewriter_reset", typewriter_reset},
    {"typewriter_in", typewriter_in},
    {"typewriter_out", typewriter_out},
    {"typewriter_skip", typewriter_skip},
    {"typewriter_sound", typewriter_sound},
    {"typewriter_sound_per_char", typewriter_sound_per_char},
    {"typewriter_function", typewriter_function},
    {"typewriter_pause", typewriter_pause},
    {"typewriter_unpause", typewriter_unpause},
    {"typewriter_ease", typewriter_ease},
    {"animation_blink", store_arguments<&animation_blink_on_duration, &animation_blink_off_duration,
                                        &animation_blink_time_offset>},
    {"msdf_shadow", store_arguments<&msdf_shadow_colour, &msdf_shadow_alpha, &msdf_shadow_xoffset,
                                    &msdf_shadow_yoffset>},
    {"msdf_border", store_arguments<&msdf_border_colour, &msdf_border_thickness>},
    {"msdf_feather", store_arguments<&msdf_feather_thickness>},
    {"get_bbox", get_bbox},
    {"get_typewriter_state", get_typewriter_state},
    {"get_typewriter_paused", get_typewriter_paused},
    {"get_typewriter_pos", get_typewriter_pos},
    {"__refresh_typewriter_for_page", refresh_typewriter_for_page},
    {"__update_typewriter", update_typewriter},
};

} // namespace

namespace folio_element {

MethodBody Method(const char* name)
{
    for (const auto& m : k_methods)
        if (std::string_view(m.name) == name) return m.body;
    return nullptr;
}

void UpdateTypewriter(CInstance* self, CInstance* other)
{
    Value ignored;
    Frame f("__update_typewriter", self, other, ignored.raw(), 0, nullptr);
    if (!f[tw_do].get().truthy()) return;
    Advance a{f, f.other()};
    a.skip = f[tw_skip].get().truthy();
    const double v = a.skip ? k_skip_speed
                            : (f[tw_anim_speed].get() * f[tw_inline_speed].get() * (DeltaTime() / 16666)).real();
    a.r = v;
    a.h = f[tw_window_array].get().at(f[tw_window].get().to_int()).real();
    const Value page = current_page(f);
    if (page.is_undefined()) return;
    a.E = page[last_char].get().real() + 2;

    if (f[tw_paused].get().truthy()) {
        a.r = 0;
    } else if (f[tw_delay_paused].get().truthy()) {
        if (global[current_time].get() > f[tw_delay_end].get()) {
            f[tw_delay_paused] = false;
            open_window(f);
        } else {
            a.r = 0;
        }
    }

    double T = 0, S = 0;
    const bool typing_in = f[tw_in].get().truthy();
    if (a.r > 0) {
        if (typing_in) a.scan(T, S);
        a.h = std::clamp(a.h + a.r, 0.0, a.E);
        Value windows = f[tw_window_array];
        windows[f[tw_window].get().to_int()] = a.h;
    }
    // Every tail follows its own head by the full frame speed, paused or not.
    Value windows = f[tw_window_array];
    for (int i = 0; i < 8; i += 2) windows[i + 1] = std::min(windows.at(i + 1).real() + v, windows.at(i).real());

    // Handlers may have changed the settings: they are read again here.
    if (f[tw_in].get().truthy() && typing_in && a.r > 0 && std::floor(T) > std::floor(S)) {
        if (std::floor(T) < a.E) a.play_typing_sound();
        const Value callback = f[tw_function];
        const Value head = f[tw_window_array].get().at(f[tw_window].get().to_int());
        if (is_method(callback).truthy()) callback(f.self(), head - 1);
        else if ((callback.is_number() || callback.is_ref()) && script_exists(callback).truthy()) script_execute(callback, f.self(), head - 1);
    }
}

} // namespace folio_element
