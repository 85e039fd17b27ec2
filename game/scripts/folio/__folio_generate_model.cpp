// Script file __folio_generate_model: lays the marked-up text of one element out into the model
// that is self. One pass over the text's bytes in the library's scratch buffer: command tags
// change the style, fonts and alignment; every other byte is a line break, a space, an ignored
// control code or the start of a UTF-8 glyph, written as a six-vertex quad into the page's
// vertex buffer for the glyph's texture. Lines wrap after the fact, by moving the last word's
// vertices in place; the finishing stage (folio_layout_finish.cpp) aligns and builds.
//
// Markup is player-reachable (card names, typed text), so a malformed tag never ends the game:
// it is written to the log with the "Folio: " prefix and lays out nothing, and the rest of the
// text lays out as before.
#include <algorithm>
#include <charconv>
#include <deque>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/scripts/folio/folio_layout.h"

using namespace knl;
using namespace folio_layout;

namespace {

Fn folio_generate_model{"__folio_generate_model"};
Fn folio_trace{"__folio_trace"};
Fn folio_error{"__folio_error"};
Fn folio_get_font_data{"__folio_get_font_data"};
Fn folio_process_colour{"__folio_process_colour"};
Fn ds_map_find_value{"ds_map_find_value"};
Fn ds_map_exists{"ds_map_exists"};
Fn buffer_seek{"buffer_seek"};
Fn buffer_write{"buffer_write"};
Fn asset_get_type{"asset_get_type"};
Fn asset_get_index{"asset_get_index"};
Fn to_string{"string"};
Fn make_colour_rgb{"make_colour_rgb"};
Fn array_length{"array_length"};
Fn buffer_copy{"buffer_copy"};
Fn buffer_resize{"buffer_resize"};
Fn surface_exists{"surface_exists"};
Fn surface_get_width{"surface_get_width"};
Fn surface_get_height{"surface_get_height"};
Fn surface_get_texture{"surface_get_texture"};
Fn sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn sprite_get_number{"sprite_get_number"};
Fn sprite_get_texture{"sprite_get_texture"};
Fn sprite_get_uvs{"sprite_get_uvs"};

Var v_generate_model{"__folio_generate_model"};
Var v_buffer{"__folio_buffer"}, v_character_delay{"__folio_character_delay"};
Var v_character_delay_map{"__folio_character_delay_map"}, v_effects{"__folio_effects"};
Var v_effects_slash{"__folio_effects_slash"}, v_font_data{"__folio_font_data"};
Var v_typewriter_events{"__folio_typewriter_events"}, v_colours{"__folio_colours"};
Var v_hex_min{"__folio_hex_min"}, v_hex_max{"__folio_hex_max"}, v_hex_array{"__folio_hex_array"};

// Element members read once.
Var e_wrap_max_width{"wrap_max_width"}, e_wrap_max_height{"wrap_max_height"}, e_wrap_no_pages{"wrap_no_pages"};
Var e_line_height_min{"line_height_min"}, e_line_height_max{"line_height_max"}, e_starting_colour{"starting_colour"};
Var e_starting_font{"starting_font"}, e_starting_halign{"starting_halign"}, e_starting_valign{"starting_valign"};
Var e_wrap_per_char{"wrap_per_char"}, e_freeze{"freeze"}, e_ignore_command_tags{"__ignore_command_tags"};
Var e_bezier_array{"bezier_array"}, e_text{"text"};
// Model, page, line, vertex buffer and font members.
Var fit_scale{"fit_scale"}, v_characters{"characters"}, valign{"valign"}, v_wrapped{"wrapped"}, height{"height"};
Var lines_array{"lines_array"}, vertex_buffer_array{"vertex_buffer_array"};
Var start_char{"start_char"}, last_char{"last_char"}, y{"y"}, width{"width"}, halign{"halign"};
Var buffer{"buffer"}, shader{"shader"}, msdf_range{"msdf_range"};
Var glyphs_map{"glyphs_map"}, glyphs_array{"glyphs_array"}, glyph_min{"glyph_min"}, glyph_max{"glyph_max"};
Var scale_dist{"scale_dist"}, style_regular{"style_regular"}, style_bold{"style_bold"};
Var style_italic{"style_italic"}, style_bold_italic{"style_bold_italic"};
Var m_new_page{"__new_page"}, m_new_event{"__new_event"}, m_new_line{"__new_line"};
Var m_find_vertex_buffer{"__find_vertex_buffer"}, m_new_vertex_buffer{"__new_vertex_buffer"};
Var v_lines{"lines"}, start_event{"start_event"}, events_name_array{"events_name_array"}, texture{"texture"};
Var line_start_array{"line_start_array"}, char_start_tell{"char_start_tell"}, word_start_tell{"word_start_tell"};

// Glyph row columns.
enum Column { k_width = 2, k_height = 3, k_x_offset = 4, k_y_offset = 5, k_separation = 6, k_texture = 7, k_uv = 8 };

constexpr int64_t k_opaque = 0xFF000000;
constexpr double k_question_mark = 63;

// The fixed command names: 43 names for 27 commands, tried before any map.
enum class Command {
    ResetAll, ResetFont, ResetColour, ResetScale, SlantOff, PageBreak, Scale, ScaleStack, SlantOn,
    AlignLeft, AlignCentre, AlignRight, AlignTop, AlignMiddle, AlignBottom, Withdrawn, PinLeft, PinCentre,
    PinRight, NonBreakingSpace, CycleOn, CycleOff, Regular, Bold, Italic, BoldItalic, Surface,
};

const std::unordered_map<std::string_view, Command>& command_table()
{
    static const std::unordered_map<std::string_view, Command> table = {
        {"", Command::ResetAll}, {"/", Command::ResetAll},
        {"/font", Command::ResetFont}, {"/f", Command::ResetFont},
        {"/colour", Command::ResetColour}, {"/color", Command::ResetColour}, {"/c", Command::ResetColour},
        {"/scale", Command::ResetScale}, {"/s", Command::ResetScale},
        {"/slant", Command::SlantOff}, {"/page", Command::PageBreak},
        {"scale", Command::Scale}, {"scaleStack", Command::ScaleStack}, {"slant", Command::SlantOn},
        {"fa_left", Command::AlignLeft}, {"fa_center", Command::AlignCentre}, {"fa_centre", Command::AlignCentre},
        {"fa_right", Command::AlignRight}, {"fa_top", Command::AlignTop}, {"fa_middle", Command::AlignMiddle},
        {"fa_bottom", Command::AlignBottom},
        {"js_left", Command::Withdrawn}, {"js_center", Command::Withdrawn}, {"js_centre", Command::Withdrawn},
        {"js_right", Command::Withdrawn},
        {"pin_left", Command::PinLeft}, {"pin_center", Command::PinCentre}, {"pin_centre", Command::PinCentre},
        {"pin_right", Command::PinRight},
        {"nbsp", Command::NonBreakingSpace}, {"&nbsp", Command::NonBreakingSpace},
        {"nbsp;", Command::NonBreakingSpace}, {"&nbsp;", Command::NonBreakingSpace},
        {"cycle", Command::CycleOn}, {"/cycle", Command::CycleOff},
        {"r", Command::Regular}, {"/b", Command::Regular}, {"/i", Command::Regular}, {"/bi", Command::Regular},
        {"b", Command::Bold}, {"i", Command::Italic}, {"bi", Command::BoldItalic},
        {"surface", Command::Surface},
    };
    return table;
}

// Integer conversion truncating toward zero, then integer division by 2 (also toward zero).
double half_int(double v) { return double(int64_t(v) / 2); }

enum class After { NextByte, Tail };

// One generation: the generator variables under their names, as natives where the scan reads
// them per byte.
struct Generator {
    Value model;
    Value element;

    // Settings.
    double max_width = -1, max_height = -1;
    bool wrap_no_pages = false, wrap_per_char = false, freeze = false, ignore_command_tags = false;
    double line_height_min = 0, line_height_max = -1;
    bool line_fixed_height = false;
    double line_fixed_half_height = 0;
    Value starting_colour, starting_font, starting_halign, starting_valign;

    // Current font.
    Value font_name, font_data, font_glyphs_map, font_glyphs_array, font_msdf_range;
    double font_glyph_min = 32, font_glyph_max = 32, font_scale_dist = 1;
    Value space_glyph;
    double font_space_width = 0, font_line_height = 0;
    Value current_texture;
    bool texture_set = false;

    // Text style.
    double text_colour = 0;
    int64_t text_effect_flags = 0;
    double text_scale = 1;
    bool text_slant = false, text_cycle = false;
    int64_t text_cycle_colour = 0;
    Value text_halign;
    Value new_halign, new_valign;
    Value model_valign;

    // Tags.
    int32_t tag_start = -1;
    int tag_parameter_count = 0;
    std::vector<std::string_view> tag_parameters;
    std::string_view tag_command_name;
    double character_code = 0;
    bool emit_glyph = true;

    // Page, line and cursor.
    Value page_data, line_data;
    int page_lines = 0;
    std::deque<VertexBufferState> vbuffs;  // a deque: pointers into it stay valid
    VertexBufferState* vbuff = nullptr;
    double line_width = 0, line_height = 0, line_y = 0, text_x = 0, text_y = 0, char_width = 0;
    double characters = 0;
    double word_start_character = 0, word_height = 0;
    std::optional<double> word_start_x, first_x_offset;
    double word_x_offset = 0;
    bool after_space = false, line_break = false, page_break = false, page_overflow = false;
    bool wrapped = false;
    double model_height = 0;

    // Globals.
    int32_t scratch = -1;
    bool character_delay = false;
    Value character_delay_map, effects, effects_slash, font_map, typewriter_events, colours;

    // Curve.
    bool bezier_active = false;
    double bezier_lengths[20] = {};

    bool run();
    void set_up();
    void load_font(const Value& name);
    Value space_row() const;
    void set_up_curve();
    void scan();
    After dispatch();
    bool alignment_tail();
    void character_stage(IBuffer* text_bytes, int32_t& pos);
    void glyph(IBuffer* text_bytes, int32_t& pos);
    void delay_event(double code);
    VertexBufferState* vertex_buffer_for(const Value& texture, bool for_text);
    void choose_vertex_buffer(const Value& texture);
    void write_quad(const Value& row);
    void emit_quad(double left, double top, double right, double bottom, const double (&uv)[4], double animation);
    void register_image_start(VertexBufferState* target);
    void take_image_texture(const Value& texture, VertexBufferState* target, double image_x);
    void image_metrics(double image_width, double image_height);
    After surface_tag();
    After sprite_tag(const Value& name);
    void line_stage();
    void page_stage();
    void new_page();
    void open_first_line();
    void finish();
    void change_font(const Value& name);
    void style(const Var& member, const char* not_set, const char* not_found);
    void trace_bad_number(std::string_view value);
};

Value member_or_undefined(const Value& target, const Var& v)
{
    return target.is_struct() ? Value(target[v]) : Value();
}

void Generator::load_font(const Value& name)
{
    font_data = folio_get_font_data(name);
    font_glyphs_map = font_data[glyphs_map];
    font_glyphs_array = font_data[glyphs_array];
    font_glyph_min = font_data[glyph_min].get().real();
    font_glyph_max = font_data[glyph_max].get().real();
    font_msdf_range = font_data[msdf_range];
    font_scale_dist = font_data[scale_dist].get().real();
    space_glyph = space_row();
}

Value Generator::space_row() const
{
    if (font_glyphs_array.is_undefined()) return ds_map_find_value(font_glyphs_map, 32);
    const int index = int(32 - font_glyph_min);
    return index < 0 ? Value() : font_glyphs_array.at(index);
}

void Generator::set_up()
{
    if (!element.is_struct())
        folio_error("The default font has not been set\n",
                    "Check that you've added fonts to Folio (folio_font_add() / folio_font_add_from_sprite() etc.)");
    max_width = (element[e_wrap_max_width].get() / model[fit_scale].get()).real();
    max_height = (element[e_wrap_max_height].get() / model[fit_scale].get()).real();
    wrap_no_pages = element[e_wrap_no_pages].get().truthy();
    line_height_min = element[e_line_height_min].get().real();
    line_height_max = element[e_line_height_max].get().real();
    line_fixed_height = false;
    starting_colour = folio_process_colour(element[e_starting_colour].get());
    starting_font = element[e_starting_font];
    starting_halign = element[e_starting_halign];
    starting_valign = element[e_starting_valign];
    wrap_per_char = element[e_wrap_per_char].get().truthy();
    freeze = element[e_freeze].get().truthy();
    ignore_command_tags = element[e_ignore_command_tags].get().truthy();

    if (starting_font.is_undefined())
        folio_error("The default font has not been set\n",
                    "Check that you've added fonts to Folio (folio_font_add() / folio_font_add_from_sprite() etc.)");
    load_font(starting_font);
    current_texture = Value();
    texture_set = false;
    if (space_glyph.is_undefined())
        folio_error("The space character is missing from font definition for \"", starting_font, "\"");
    font_space_width = space_glyph.at(k_width).real();
    font_line_height = space_glyph.at(k_height).real();

    if (line_height_min < 0) line_height_min = 0;
    if (line_height_max >= 0 && line_height_max <= line_height_min) {
        line_fixed_height = true;
        line_fixed_half_height = double(int64_t(line_height_min) / 2);
    }
    set_up_curve();

    word_start_character = 0;
    word_height = 0;
    word_start_x.reset();
    page_data = model[m_new_page]();
    page_lines = 0;
    vbuffs.clear();
    after_space = false;
    line_width = 0;
    line_height = line_height_min;
    open_first_line();
    text_x = 0;
    text_y = line_fixed_height ? line_fixed_half_height : 0;
    line_y = 0;

    font_name = starting_font;
    text_colour = starting_colour.real();
    text_halign = starting_halign;
    text_effect_flags = 0;
    text_scale = 1;
    text_slant = false;
    text_cycle = false;
    text_cycle_colour = 0;
    new_halign = Value();
    new_valign = Value();
    page_overflow = false;

    tag_start = -1;
    tag_parameter_count = 0;
    tag_command_name = {};
    line_break = false;
    page_break = false;
    char_width = 0;
    emit_glyph = true;
    first_x_offset.reset();

    // The text goes into the scratch buffer with its terminator.
    const Value scratch_value = global[v_buffer];
    scratch = scratch_value.to_int();
    buffer_seek(scratch_value, buffer_seek_start, 0);
    buffer_write(scratch_value, buffer_string, element[e_text].get());
    buffer_seek(scratch_value, buffer_seek_start, 0);
}

void Generator::open_first_line()
{
    line_data = page_data[m_new_line]();
    ++page_lines;
    line_data[width] = line_width;
    line_data[height] = line_height;
    line_data[halign] = starting_halign;
}

void Generator::set_up_curve()
{
    double c[6] = {};
    const Value source = member_or_undefined(element, e_bezier_array);
    for (int i = 0; i < 6; ++i) c[i] = source.is_array() ? source.at(i).real() : 0;
    const double x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], x3 = c[4], y3 = c[5];
    bezier_active = x1 != x3 || y1 != y3;
    if (!bezier_active) return;
    double x = 0, yy = 0, length = 0, t = 0;
    const double step = 1.0 / 19.0;
    t = step;
    for (int index = 1; index < 20; ++index) {
        const double u = 1 - t;
        const double px = x, py = yy;
        x = 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
        yy = 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
        const double dx = x - px, dy = yy - py;
        length += std::sqrt(dx * dx + dy * dy);
        bezier_lengths[index] = length;
        t += step;
    }
    if (max_width >= 0)
        folio_trace("Warning! Maximum width set by folio_set_wrap() (", to_string(max_width),
                    ") has been replaced with Bezier curve length (", to_string(length),
                    "). Use -1 as the maximum width to turn off this warning");
    max_width = length;
}

void Generator::trace_bad_number(std::string_view value)
{
    folio_trace("Parameter \"", std::string(value), "\" of [", std::string(tag_command_name),
                "] tag is not a number; the tag is ignored");
}

// A font change by markup keeps the current font when the new one has no space to measure by.
void Generator::change_font(const Value& name)
{
    const Value previous = font_name;
    font_name = name;
    load_font(name);
    if (space_glyph.is_undefined()) {
        folio_trace("The space character is missing from font definition for \"", name, "\"");
        font_name = previous;
        load_font(previous);
    }
    font_space_width = space_glyph.at(k_width).real();
    font_line_height = space_glyph.at(k_height).real();
}

void Generator::style(const Var& member, const char* not_set, const char* not_found)
{
    const Value name = font_data[member];
    if (name.is_undefined()) folio_trace(not_set, "\"", font_name, "\"");
    else if (ds_map_exists(font_map, name).truthy()) change_font(name);
    else folio_trace("Font \"", name, "\"", not_found, "\"", font_name, "\")");
}

After Generator::dispatch()
{
    const auto& table = command_table();
    if (const auto it = table.find(tag_command_name); it != table.end()) {
        const auto parameter = [&](int i) { return i < tag_parameter_count ? tag_parameters[size_t(i)] : std::string_view(); };
        switch (it->second) {
        case Command::ResetAll:
            text_colour = starting_colour.real();
            text_effect_flags = 0;
            text_scale = 1;
            text_slant = false;
            change_font(starting_font);
            return After::NextByte;
        case Command::ResetFont: change_font(starting_font); return After::NextByte;
        case Command::ResetColour: text_colour = starting_colour.real(); return After::NextByte;
        case Command::ResetScale: text_scale = 1; return After::NextByte;
        case Command::SlantOff: text_slant = false; return After::NextByte;
        case Command::PageBreak:
            line_break = true;
            char_width = 0;
            page_break = true;
            line_width = std::max(line_width, text_x);
            if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
            return After::Tail;
        case Command::Scale:
        case Command::ScaleStack: {
            const bool stack = it->second == Command::ScaleStack;
            if (tag_parameter_count <= 1) {
                folio_trace(stack ? "Not enough parameters for [scaleStack] tag!" : "Not enough parameters for [scale] tag!");
                return After::NextByte;
            }
            double v = 0;
            if (!parse_number(parameter(1), v)) {
                trace_bad_number(parameter(1));
                return After::NextByte;
            }
            text_scale = stack ? text_scale * v : v;
            return After::NextByte;
        }
        case Command::SlantOn: text_slant = true; return After::NextByte;
        case Command::AlignLeft: new_halign = 0; return After::Tail;
        case Command::AlignCentre: new_halign = 1; return After::Tail;
        case Command::AlignRight: new_halign = 2; return After::Tail;
        case Command::AlignTop: new_valign = 0; return After::Tail;
        case Command::AlignMiddle: new_valign = 1; return After::Tail;
        case Command::AlignBottom: new_valign = 2; return After::Tail;
        case Command::Withdrawn:
            folio_trace("[js_*] tags have been deprecated. Please use [pin_*]");
            return After::NextByte;
        case Command::PinLeft: new_halign = 3; return After::Tail;
        case Command::PinCentre: new_halign = 4; return After::Tail;
        case Command::PinRight: new_halign = 5; return After::Tail;
        case Command::NonBreakingSpace:
            char_width = font_space_width * text_scale;
            if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
            word_height = std::max(word_height, font_line_height * text_scale);
            characters += 1;
            delay_event(32);
            emit_glyph = false;
            return After::Tail;
        case Command::CycleOn: {
            int64_t values[4] = {};
            for (int i = 1; i <= 4; ++i) {
                if (tag_parameter_count <= i) continue;
                double v = 0;
                if (!parse_number(parameter(i), v)) {
                    trace_bad_number(parameter(i));
                    return After::NextByte;
                }
                values[i - 1] = int64_t(std::max(1.0, v));
            }
            text_cycle = true;
            text_cycle_colour = (((values[3] * 256 | values[2]) * 256 | values[1]) * 256) | values[0];
            text_effect_flags |= int64_t(1) << ds_map_find_value(effects, "cycle").to_int();
            return After::NextByte;
        }
        case Command::CycleOff:
            text_cycle = false;
            text_effect_flags &= ~(int64_t(1) << ds_map_find_value(effects_slash, "/cycle").to_int());
            return After::NextByte;
        case Command::Regular:
            style(style_regular, "Regular style not set for font ", " not found (regular style for ");
            return After::NextByte;
        case Command::Bold:
            style(style_bold, "Bold style not set for font ", " not found (bold style for ");
            return After::NextByte;
        case Command::Italic:
            style(style_italic, "Italic style not set for font ", " not found (italic style for ");
            return After::NextByte;
        case Command::BoldItalic:
            style(style_bold_italic, "Bold-Italic style not set for font ", " not found (bold-italic style for ");
            return After::NextByte;
        case Command::Surface: return surface_tag();
        }
        return After::NextByte;
    }

    const Value name{std::string(tag_command_name)};
    if (ds_map_exists(typewriter_events, name).truthy()) {
        Value data = Array({});
        for (int i = 1; i < tag_parameter_count; ++i) data[i - 1] = Value(std::string(tag_parameters[size_t(i)]));
        model[m_new_event](characters, name, data);
        return After::NextByte;
    }
    if (ds_map_exists(effects, name).truthy()) {
        text_effect_flags |= int64_t(1) << ds_map_find_value(effects, name).to_int();
        return After::NextByte;
    }
    if (ds_map_exists(effects_slash, name).truthy()) {
        text_effect_flags &= ~(int64_t(1) << ds_map_find_value(effects_slash, name).to_int());
        return After::NextByte;
    }
    if (ds_map_exists(font_map, name).truthy()) {
        change_font(name);
        return After::NextByte;
    }
    const int asset_type = asset_get_type(name).to_int();
    if (asset_type == asset_sprite) return sprite_tag(name);
    if (asset_type == asset_sound) {
        model[m_new_event](characters, "__folio_audio_playback__", Array({asset_get_index(name)}));
        return After::NextByte;
    }
    if (ds_map_exists(colours, name).truthy()) {
        text_colour = ds_map_find_value(colours, name).real();
        return After::NextByte;
    }
    // Colour codes: #RRGGBB or $RRGGBB (up to six hexadecimal digits), d#N or D$N (decimal).
    const std::string_view code = tag_command_name;
    if (!code.empty() && code.size() <= 7 && (code[0] == '#' || code[0] == '$')) {
        const double low = global[v_hex_min].get().real(), high = global[v_hex_max].get().real();
        const Value digits = global[v_hex_array];
        const auto digit = [&](size_t p) {
            if (p >= code.size()) return 0.0;
            const double c = double(uint8_t(code[p]));
            return c >= low && c <= high ? digits.at(int(c - low)).real() : 0.0;
        };
        text_colour = make_colour_rgb(int64_t(16 * digit(1) + digit(2)), int64_t(16 * digit(3) + digit(4)),
                                      int64_t(16 * digit(5) + digit(6)))
                          .real();
        return After::NextByte;
    }
    if (code.size() >= 2 && (code[0] == 'd' || code[0] == 'D') && (code[1] == '#' || code[1] == '$')) {
        const std::string_view rest = code.substr(2);
        bool valid = true;
        for (char c : rest)
            if (c < '0' || c > '9') {
                valid = false;
                break;
            }
        if (!valid) {
            folio_trace("WARNING! Could not decode [", std::string(code), "], ensure it is a positive integer");
            return After::NextByte;
        }
        double v = 0;
        if (parse_number(rest, v)) {
            text_colour = v;
        } else {
            folio_trace("ERROR! Colour \"", std::string(rest), "\" not supported");
            text_colour = c_white;
        }
    }
    return After::NextByte;
}

// The alignment tail: true when the iteration goes on to the line stage.
bool Generator::alignment_tail()
{
    if (!new_halign.is_undefined() && new_halign != text_halign) {
        text_halign = new_halign;
        new_halign = Value();
        if (text_x > 0) {
            line_break = true;
            char_width = 0;
            line_width = std::max(line_width, text_x);
            if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
        } else {
            line_data[halign] = text_halign;
            return false;
        }
    }
    if (!new_valign.is_undefined()) {
        if (model_valign.is_undefined()) {
            model_valign = new_valign;
        } else if (model_valign != new_valign) {
            new_valign = Value();
            folio_trace("In-line vertical alignment cannot be set more than once");
            return false;
        }
        new_valign = Value();
    }
    return true;
}

void Generator::delay_event(double code)
{
    if (!character_delay) return;
    const Value delay = ds_map_find_value(character_delay_map, code);
    if (!delay.is_undefined() && delay > 0) model[m_new_event](characters, "delay", Array({delay}));
}

// The page's vertex buffer struct for a texture, with every line of the page given a start
// position in it.
VertexBufferState* Generator::vertex_buffer_for(const Value& texture_value, bool for_text)
{
    const Value record = page_data[m_find_vertex_buffer](texture_value, for_text);
    VertexBufferState* found = nullptr;
    for (VertexBufferState& s : vbuffs)
        if (s.record.object() == record.object()) found = &s;
    if (found == nullptr) {
        VertexBufferState s;
        s.record = record;
        s.buffer = record[buffer].get().to_int();
        s.char_start_tell = s.word_start_tell = s.tell();
        vbuffs.push_back(std::move(s));
        found = &vbuffs.back();
    }
    const double position = found->tell();
    while (int(found->line_starts.size()) < page_lines) found->line_starts.push_back(position);
    return found;
}

void Generator::choose_vertex_buffer(const Value& texture_value)
{
    vbuff = vertex_buffer_for(texture_value, true);
    current_texture = texture_value;
    texture_set = true;
    vbuff->record[msdf_range] = font_msdf_range;
    if (!font_msdf_range.is_undefined()) vbuff->record[shader] = k_msdf_shader;
}

void Generator::write_quad(const Value& row)
{
    const double s = text_scale;
    double left = row.at(k_x_offset).real() * s;
    if (!first_x_offset) first_x_offset = left;
    if (!word_start_x) word_start_x = text_x + left - *first_x_offset;
    left += text_x;
    const double top = text_y + row.at(k_y_offset).real() * s - half_int(font_line_height * s);
    const double right = left + row.at(k_width).real() * s;
    const double bottom = top + row.at(k_height).real() * s;
    const double uv[4] = {row.at(k_uv).real(), row.at(k_uv + 1).real(), row.at(k_uv + 2).real(),
                          row.at(k_uv + 3).real()};
    emit_quad(left, top, right, bottom, uv, 0);
}

// Six vertices, two triangles (top-left, bottom-right, bottom-left; bottom-right, top-left,
// top-right), the top corners leaning right when slanted. uv is left, top, right, bottom.
void Generator::emit_quad(double left, double top, double right, double bottom, const double (&uv)[4],
                          double animation)
{
    const double s = text_scale;
    const double cx = 0.5 * (left + right), cy = 0.5 * (top + bottom);
    const double slant = 0.25 * s * (text_slant ? 1 : 0) * (bottom - top);
    const double distance_scale = s * font_scale_dist;
    const double char_line = characters * 1000 + page_lines;
    const uint32_t colour = text_cycle ? uint32_t(text_cycle_colour) : uint32_t(int64_t(text_colour) | k_opaque);
    const double ul = uv[0], vt = uv[1], ur = uv[2], vb = uv[3];

    const double corners[6][4] = {{left + slant, top, ul, vt}, {right, bottom, ur, vb},      {left, bottom, ul, vb},
                                  {right, bottom, ur, vb},     {left + slant, top, ul, vt}, {right + slant, top, ur, vt}};
    uint8_t bytes[k_quad_bytes];
    for (int v = 0; v < 6; ++v) {
        const double* c = corners[v];
        const float fields[11] = {float(c[0]), float(c[1]), float(char_line), float(cx - c[0]), float(animation),
                                  float(text_effect_flags), 0.0f, float(c[2]), float(c[3]), float(distance_scale),
                                  float(cy - c[1])};
        uint8_t* out = bytes + v * k_vertex_bytes;
        std::memcpy(out, fields, sizeof fields);
        std::memcpy(out + 24, &colour, 4);
    }
    if (IBuffer* b = vbuff->bytes()) b->AppendBytes(1, bytes, k_quad_bytes);
}

// ---- in-line images: one character each, centred on the line's middle ----

// The size an image claims on its line, and where the glyphs of its word start.
void Generator::image_metrics(double image_width, double image_height)
{
    if (!first_x_offset) first_x_offset = 0.0;
    char_width = image_width;
    if (!line_fixed_height) line_height = std::max(line_height, image_height);
    word_height = std::max(word_height, image_height);
}

// Marks where the image starts in a vertex buffer; with per-character wrapping every image is
// a word of its own.
void Generator::register_image_start(VertexBufferState* target)
{
    target->char_start_tell = target->tell();
    if (wrap_per_char) {
        target->word_start_tell = target->tell();
        word_start_x.reset();
        line_width = std::max(line_width, text_x);
        word_start_character = characters;
    }
}

// Quads go to the struct of the image's texture; a word begun on another texture starts here.
void Generator::take_image_texture(const Value& texture_value, VertexBufferState* target, double image_x)
{
    if (texture_set && texture_value == current_texture) return;
    current_texture = texture_value;
    texture_set = true;
    vbuff = target;
    if (!word_start_x) word_start_x = image_x - *first_x_offset;
}

After Generator::surface_tag()
{
    double surface = -1;
    if (tag_parameter_count < 2 || !parse_number(tag_parameters[1], surface)) {
        if (tag_parameter_count < 2) folio_trace("Not enough parameters for [surface] tag!");
        else trace_bad_number(tag_parameters[1]);
        return After::NextByte;
    }
    // A freed surface has no size or texture to lay out: the tag places nothing.
    if (!surface_exists(surface).truthy()) {
        folio_trace("Surface ", to_string(surface), " of [surface] tag does not exist; the tag is ignored");
        return After::NextByte;
    }
    const double image_width = surface_get_width(surface).real() * text_scale;
    const double image_height = surface_get_height(surface).real() * text_scale;
    const double image_x = text_x;
    const double image_top = text_y - half_int(image_height);
    image_metrics(image_width, image_height);

    const Value image_texture = surface_get_texture(surface);
    VertexBufferState* target = vertex_buffer_for(image_texture, false);
    register_image_start(target);
    take_image_texture(image_texture, target, image_x);
    static const double whole[4] = {0, 0, 1, 1};
    emit_quad(image_x, image_top, image_x + image_width, image_top + image_height, whole, 0);
    characters += 1;
    emit_glyph = false;
    return After::Tail;
}

After Generator::sprite_tag(const Value& name)
{
    double first_frame = 0, speed = 0.1;
    if (tag_parameter_count >= 2) {
        speed = 0;
        if (!parse_number(tag_parameters[1], first_frame)) {
            trace_bad_number(tag_parameters[1]);
            return After::NextByte;
        }
    }
    if (tag_parameter_count >= 3 && !parse_number(tag_parameters[2], speed)) {
        trace_bad_number(tag_parameters[2]);
        return After::NextByte;
    }
    // A negative frame would ask for the calling instance's frame, and layout runs with no
    // instance: the tag places nothing.
    if (int64_t(first_frame) < 0) {
        folio_trace("Frame ", to_string(first_frame), " of in-line sprite [", name,
                    "] is negative; the tag is ignored");
        return After::NextByte;
    }
    const Value sprite = asset_get_index(name);
    const double image_width = sprite_get_width(sprite).real() * text_scale;
    const double image_height = sprite_get_height(sprite).real() * text_scale;
    double image_frames = sprite_get_number(sprite).real();
    const double image_x = text_x;
    const double image_top = text_y - half_int(image_height);
    image_metrics(image_width, image_height);
    if (image_frames > 64) {
        folio_trace("In-line sprites cannot have more than 64 frames (", name, ")");
        image_frames = 64;
    }
    if (speed > 4) {
        folio_trace("Image speed cannot be more than 4.0 (", to_string(speed), ")");
        speed = 4;
    }
    const bool animated = speed > 0;
    if (!animated) {
        speed = 0;
        image_frames = 1;
    } else {
        text_effect_flags |= 1;
    }
    const int frames = int(image_frames);

    // Every vertex buffer that receives a frame marks the character's start.
    double frame = animated ? 0 : first_frame;
    for (int i = 0; i < frames; ++i, frame += 1)
        register_image_start(vertex_buffer_for(sprite_get_texture(sprite, frame), false));

    frame = first_frame;
    for (int offset = 0; offset < frames; ++offset) {
        const Value image_texture = sprite_get_texture(sprite, frame);
        if (!texture_set || image_texture != current_texture)
            take_image_texture(image_texture, vertex_buffer_for(image_texture, false), image_x);
        const Value uvs = sprite_get_uvs(sprite, frame);
        const double left = image_x + uvs.at(4).real() * text_scale;
        const double top = image_top + uvs.at(5).real() * text_scale;
        const double right = left + uvs.at(6).real() * image_width;
        const double bottom = top + uvs.at(7).real() * image_height;
        const double uv[4] = {uvs.at(0).real(), uvs.at(1).real(), uvs.at(2).real(), uvs.at(3).real()};
        const double animation = 4096 * std::floor(1024 * speed) + 64 * image_frames + offset;
        emit_quad(left, top, right, bottom, uv, animation);
        frame = std::fmod(frame + 1, image_frames);
    }
    text_effect_flags &= ~int64_t(1);
    characters += 1;
    emit_glyph = false;
    return After::Tail;
}

void Generator::glyph(IBuffer* text_bytes, int32_t& pos)
{
    // UTF-8: a lead byte takes one to three continuation bytes. The text ends at its
    // terminator whatever the sequence promised: a cut sequence lays out nothing.
    const uint32_t c = uint32_t(character_code);
    int more = 0;
    uint32_t code = c;
    if ((c & 0xE0) == 0xC0) { more = 1; code = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { more = 2; code = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { more = 3; code = c & 0x07; }
    for (int i = 0; i < more; ++i) {
        const uint8_t next = pos < text_bytes->m_size ? text_bytes->m_data[pos] : 0;
        if (next == 0) {
            emit_glyph = false;
            character_code = 0;
            return;
        }
        ++pos;
        code = (code << 6) | (next & 0x3F);
    }
    character_code = code;

    Value row;
    if (font_glyphs_array.is_undefined()) {
        row = ds_map_find_value(font_glyphs_map, character_code);
        if (row.is_undefined()) row = ds_map_find_value(font_glyphs_map, k_question_mark);
    } else {
        if (character_code < font_glyph_min || character_code > font_glyph_max) character_code = k_question_mark;
        if (character_code >= font_glyph_min && character_code <= font_glyph_max)
            row = font_glyphs_array.at(int(character_code - font_glyph_min));
    }
    space_glyph = row;

    if (row.is_array()) {
        const Value texture = row.at(k_texture);
        if (!texture_set || texture != current_texture) choose_vertex_buffer(texture);
        const int32_t here = vbuff->tell();
        vbuff->char_start_tell = here;
        if (wrap_per_char) {
            vbuff->word_start_tell = here;
            word_start_x.reset();
            line_width = std::max(line_width, text_x);
            word_start_character = characters;
        }
        write_quad(row);
        characters += 1;
        char_width = row.at(k_separation).real() * text_scale;
    }
    if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
    word_height = std::max(word_height, font_line_height * text_scale);
    delay_event(character_code);
}

void Generator::line_stage()
{
    const bool wraps = max_width >= 0 && text_x + char_width > max_width && character_code > 32;
    if (line_break || wraps) {
        word_x_offset = 0;
        if (line_break) {
            word_height = 0;
            word_x_offset = -text_x;
        }
        for (VertexBufferState& vb : vbuffs) {
            const int32_t end = vb.tell();
            if (line_break) {
                vb.line_starts.push_back(end);
                continue;
            }
            wrapped = true;
            const int32_t start = int32_t(after_space ? vb.word_start_tell : vb.char_start_tell);
            vb.line_starts.push_back(start);
            IBuffer* b = vb.bytes();
            if (start < end && !after_space) {
                vb.char_start_tell = vb.word_start_tell = end;
                word_start_x = peek_f32(b, end - k_quad_bytes);
                line_width = std::max(line_width, *word_start_x);
            }
            word_x_offset = word_start_x ? -*word_start_x : 0;
            if (word_x_offset < 0) {
                for (int32_t at = start; at + k_vertex_bytes <= end; at += k_vertex_bytes) {
                    poke_f32(b, at + 8, float(double(peek_f32(b, at + 8)) + 1));
                    poke_f32(b, at, float(double(peek_f32(b, at)) + word_x_offset));
                    if (line_fixed_height) poke_f32(b, at + 4, float(double(peek_f32(b, at + 4)) + line_height));
                }
            }
        }

        // Close the line.
        word_start_x.reset();
        if (line_height_max >= 0) line_height = std::min(line_height, line_height_max);
        line_data[last_char] = line_break ? characters - 1 : word_start_character;
        line_data[y] = line_y + half_int(line_height);
        line_data[width] = line_width;
        line_data[height] = line_height;
        page_data[height] = line_y + line_height;

        // Open the next.
        text_x += word_x_offset;
        line_y += line_height;
        after_space = false;
        line_width = 0;
        if (!line_fixed_height) line_height = std::max(line_height_min, word_height);
        if (line_fixed_height) text_y += line_height;
        line_data = page_data[m_new_line]();
        ++page_lines;
        line_data[start_char] = line_break ? characters : word_start_character + 1;
        line_data[last_char] = characters;
        line_data[y] = line_y;
        line_data[width] = 0;
        line_data[height] = line_height;
        line_data[halign] = text_halign;
        line_break = false;
    }
    page_stage();
}

// The page stage: a /page tag, or a line whose bottom passes the page height, starts a new page
// and the open line moves there; without pages the scan stops instead. Then the cursor moves
// on by the item's width.
void Generator::page_stage()
{
    const bool too_tall = max_height >= 0 && line_y + line_height > max_height;
    if (page_break || too_tall) {
        if (wrap_no_pages) {
            page_overflow = true;
            model[height] = line_height + line_y;
            return;
        }
        // A line alone on its page would be no shorter on a new one: it stays where it is,
        // rather than leaving an empty page behind for every further byte.
        if (page_break || page_lines > 1) new_page();
    }
    text_x += char_width;
}

void Generator::new_page()
{
    const Value old_page = page_data;
    const Value page = model[m_new_page]();
    const double moved_start = line_data[start_char].get().real();
    page[v_lines] = 1;
    page[start_char] = characters;
    page[last_char] = characters;
    page[start_event] = array_length(model[events_name_array].get());
    page[height] = line_height;
    old_page[v_lines] = page_lines - 1;
    Value old_lines = old_page[lines_array];
    old_lines[array_length(old_lines).to_int() - 1] = Value();
    old_page[last_char] = moved_start - 1;
    page[start_char] = moved_start;

    std::deque<VertexBufferState> moved;
    if (page_break) {
        old_page[height] = line_y + line_height;
        text_x = 0;
        line_width = 0;
        line_height = line_height_min;
    } else {
        // The open line's bytes, in every buffer that holds some, go to buffers of the new page;
        // their vertices take the new page's first line (and, at fixed heights, its y).
        const size_t index = size_t(page_lines - 1);
        const double y_shift = line_fixed_height ? line_fixed_half_height - text_y : 0;
        for (VertexBufferState& old : vbuffs) {
            if (old.line_starts.size() <= index) continue;
            const int32_t start = int32_t(old.line_starts[index]), end = old.tell();
            if (start >= end) continue;
            const int32_t size = end - start;
            VertexBufferState s;
            s.record = page[m_new_vertex_buffer](old.record[texture].get(), true);
            s.buffer = s.record[buffer].get().to_int();
            s.line_starts = {0};
            s.record[shader] = old.record[shader].get();
            s.char_start_tell = old.char_start_tell - start;
            s.word_start_tell = old.word_start_tell - start;
            s.record[msdf_range] = old.record[msdf_range].get();
            buffer_copy(old.buffer, start, size, s.buffer, 0);
            buffer_seek(s.buffer, buffer_seek_start, size);
            buffer_resize(old.buffer, start);
            buffer_seek(old.buffer, buffer_seek_start, start);
            old.line_starts.resize(index);
            IBuffer* b = s.bytes();
            for (int32_t at = 0; at + k_vertex_bytes <= size; at += k_vertex_bytes) {
                const double char_line = peek_f32(b, at + 8);
                poke_f32(b, at + 8, float(std::floor(char_line / 1000) * 1000 + 1));
                if (y_shift != 0) poke_f32(b, at + 4, float(double(peek_f32(b, at + 4)) + y_shift));
            }
            moved.push_back(std::move(s));
        }
    }
    store_vertex_buffer_states(vbuffs);

    page[lines_array][0] = line_data;
    page_data = page;
    page_lines = 1;
    vbuffs = std::move(moved);
    model[height] = std::max(model[height].get().real(), line_y);
    line_y = 0;
    texture_set = false;
    current_texture = -1;
    vbuff = nullptr;
    if (line_fixed_height) text_y = line_fixed_half_height;
    page_break = false;
}

void Generator::character_stage(IBuffer* text_bytes, int32_t& pos)
{
    const int c = int(character_code);
    const uint8_t next = pos < text_bytes->m_size ? text_bytes->m_data[pos] : 0;
    if (c == 10 || (c == 13 && next != 10)) {
        line_break = true;
        char_width = 0;
        line_width = std::max(line_width, text_x);
        if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
        delay_event(character_code);
        emit_glyph = false;
        line_stage();
        return;
    }
    if (c == 32) {
        char_width = font_space_width * text_scale;
        after_space = true;
        line_width = std::max(line_width, text_x);
        if (!line_fixed_height) line_height = std::max(line_height, font_line_height * text_scale);
        word_height = 0;
        for (VertexBufferState& vb : vbuffs) vb.word_start_tell = vb.tell();
        word_start_x.reset();
        word_start_character = characters;
        characters += 1;
        delay_event(32);
        emit_glyph = false;
        line_stage();
        return;
    }
    if (c < 32) return;
    glyph(text_bytes, pos);
    // A sequence cut by the end of the text stops here, before its terminator.
    if (!emit_glyph && character_code == 0) return;
    line_stage();
}

void Generator::scan()
{
    const Value text_value = element[e_text];
    const int64_t limit = int64_t(text_value.text().size()) + 1;
    IBuffer* bytes = Buffer_Get(scratch);
    if (bytes == nullptr) return;
    int32_t pos = 0;
    for (int64_t iteration = 0; iteration < limit; ++iteration) {
        if (pos >= bytes->m_size) break;
        character_code = bytes->m_data[pos++];
        if (character_code == 0) break;
        emit_glyph = true;
        if (tag_start >= 0) {
            const int c = int(character_code);
            if (c == ']') {
                emit_glyph = false;
                tag_parameter_count += 1;
                bytes->m_data[pos - 1] = 0;
                tag_parameters.clear();
                int32_t at = tag_start;
                for (int i = 0; i < tag_parameter_count; ++i) {
                    const char* start = reinterpret_cast<const char*>(bytes->m_data + at);
                    const size_t n = std::strlen(start);
                    tag_parameters.emplace_back(start, n);
                    at += int32_t(n) + 1;
                }
                tag_start = -1;
                tag_command_name = tag_parameters.empty() ? std::string_view() : tag_parameters[0];
                if (dispatch() == After::NextByte) continue;
                if (!alignment_tail()) continue;
                line_stage();
                if (page_overflow) break;
                continue;
            }
            if (c == ',') {
                tag_parameter_count += 1;
                bytes->m_data[pos - 1] = 0;
                continue;
            }
            if (c == '[' && pos == tag_start + 1) {
                tag_start = -1;
                character_stage(bytes, pos);
                if ((!emit_glyph && character_code == 0) || page_overflow) break;
                continue;
            }
            continue;
        }
        if (character_code == '[' && !ignore_command_tags) {
            tag_start = pos;
            tag_parameter_count = 0;
            tag_parameters.clear();
            continue;
        }
        character_stage(bytes, pos);
        if (!emit_glyph && character_code == 0) break;
        if (page_overflow) break;
    }
}

void Generator::finish()
{
    // Close the last line and page.
    line_width = std::max(line_width, text_x);
    if (line_height_max >= 0) line_height = std::min(line_height, line_height_max);
    line_data[last_char] = characters - 1;
    line_data[y] = line_y + half_int(line_height);
    line_data[width] = line_width;
    line_data[height] = line_height;
    model[height] = std::max(model[height].get().real(), line_y + line_height);
    page_data[last_char] = characters - 1;
    page_data[height] = line_y + line_height;
    model[v_characters] = characters;
    if (wrapped) model[v_wrapped] = true;
    if (model_valign.is_undefined()) model_valign = starting_valign;
    model[valign] = model_valign;

    store_vertex_buffer_states(vbuffs);
    FinishInput in;
    in.model = model;
    in.line_fixed_height = line_fixed_height;
    in.max_width = max_width;
    in.freeze = freeze;
    in.bezier_active = bezier_active;
    std::copy(std::begin(bezier_lengths), std::end(bezier_lengths), in.bezier_lengths);
    finish_pages(in);
}

bool Generator::run()
{
    set_up();
    characters = model[v_characters].get().real();
    character_delay = global[v_character_delay].get().truthy();
    character_delay_map = global[v_character_delay_map];
    effects = global[v_effects];
    effects_slash = global[v_effects_slash];
    font_map = global[v_font_data];
    typewriter_events = global[v_typewriter_events];
    colours = global[v_colours];
    model_valign = model[valign];
    scan();
    finish();
    return !page_overflow;
}

} // namespace

// A tag parameter as a number, as the language's real() reads one: surrounding spaces allowed,
// nothing else around the number.
bool folio_layout::parse_number(std::string_view s, double& out)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

void folio_layout::store_vertex_buffer_states(std::deque<VertexBufferState>& states)
{
    for (VertexBufferState& s : states) {
        Value starts = Array({});
        for (size_t i = 0; i < s.line_starts.size(); ++i) starts[int(i)] = s.line_starts[i];
        s.record[line_start_array] = starts;
        s.record[char_start_tell] = s.char_start_tell;
        s.record[word_start_tell] = s.word_start_tell;
    }
}

KNL_SCRIPT(__folio_generate_model)
{
    Generator g;
    g.model = f.self();
    g.element = f.arg(0);
    return f.ret(Value(g.run()));
}

KNL_GLOBAL_SCRIPT(__folio_generate_model)
{
    global[v_generate_model] = Bind(folio_generate_model.method(), f.self());
}
