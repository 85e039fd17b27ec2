// Script file __folio_class_null_element: an element with every public method of the text
// element and no content. Setters hand back the element, queries answer fixed neutral values,
// and draw, flush and build do nothing; no method reads or writes any state.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn folio_class_null_element{"__folio_class_null_element"};
Var v_folio_class_null_element{"__folio_class_null_element"};

Var left{"left"}, top{"top"}, right{"right"}, bottom{"bottom"}, width{"width"}, height{"height"};
Var x0{"x0"}, y0{"y0"}, x1{"x1"}, y1{"y1"}, x2{"x2"}, y2{"y2"}, x3{"x3"}, y3{"y3"};

KNL_METHOD(null_element_self)
{
    return f.ret(f.self());
}

KNL_METHOD(null_element_nothing)
{
    return f.ret(Value());
}

KNL_METHOD(null_element_zero)
{
    return f.ret(Value(0.0));
}

KNL_METHOD(null_element_one)
{
    return f.ret(Value(1.0));
}

KNL_METHOD(null_element_true)
{
    return f.ret(Value(true));
}

KNL_METHOD(null_element_false)
{
    return f.ret(Value(false));
}

// A box of no size at the drawing position (arguments 0 and 1, passed through as given).
KNL_METHOD(null_element_get_bbox)
{
    const Value x = f.arg(0), y = f.arg(1);
    return f.ret(Struct({{left, x}, {top, y}, {right, x}, {bottom, y}, {width, 0.0}, {height, 0.0}, {x0, x},
                         {y0, y}, {x1, x}, {y1, y}, {x2, x}, {y2, y}, {x3, x}, {y3, y}}));
}

// The methods in the order the constructor installs them, each with its constant answer.
const struct {
    const char* name;
    MethodBody body;
} k_methods[] = {
    {"overwrite", null_element_self},
    {"starting_format", null_element_self},
    {"align", null_element_self},
    {"blend", null_element_self},
    {"transform", null_element_self},
    {"origin", null_element_self},
    {"wrap", null_element_self},
    {"fit_to_box", null_element_self},
    {"line_height", null_element_self},
    {"template", null_element_self},
    {"page", null_element_self},
    {"fog", null_element_self},
    {"ignore_command_tags", null_element_self},
    {"bezier", null_element_self},
    {"typewriter_off", null_element_self},
    {"typewriter_reset", null_element_self},
    {"typewriter_in", null_element_self},
    {"typewriter_out", null_element_self},
    {"typewriter_skip", null_element_self},
    {"typewriter_sound", null_element_self},
    {"typewriter_sound_per_char", null_element_self},
    {"typewriter_function", null_element_self},
    {"typewriter_pause", null_element_self},
    {"typewriter_unpause", null_element_self},
    {"typewriter_ease", null_element_self},
    {"animation_tick_speed", null_element_self},
    {"animation_sync", null_element_self},
    {"animation_wave", null_element_self},
    {"animation_shake", null_element_self},
    {"animation_rainbow", null_element_self},
    {"animation_wobble", null_element_self},
    {"animation_pulse", null_element_self},
    {"animation_wheel", null_element_self},
    {"animation_cycle", null_element_self},
    {"animation_jitter", null_element_self},
    {"animation_blink", null_element_self},
    {"msdf_shadow", null_element_self},
    {"msdf_border", null_element_self},
    {"msdf_feather", null_element_self},
    {"get_bbox", null_element_get_bbox},
    {"get_width", null_element_zero},
    {"get_height", null_element_zero},
    {"get_page", null_element_zero},
    {"get_pages", null_element_zero},
    {"get_page_height", null_element_zero},
    {"get_page_width", null_element_zero},
    {"on_last_page", null_element_true},
    {"get_typewriter_state", null_element_one},
    {"get_typewriter_paused", null_element_false},
    {"get_typewriter_pos", null_element_zero},
    {"get_wrapped", null_element_false},
    {"get_line_count", null_element_zero},
    {"get_ltrb_array", null_element_nothing},
    {"draw", null_element_nothing},
    {"flush", null_element_nothing},
    {"build", null_element_nothing},
};
static_assert(std::size(k_methods) == 56);

} // namespace

// The methods are written into the class's statics on the first construction only; every
// instance reaches them through its prototype and holds nothing of its own.
KNL_CONSTRUCTOR(__folio_class_null_element)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        for (const auto& m : k_methods) Member(statics.object(), VariableIdOf(m.name)) = Method(m.body);
    }
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_null_element)
{
    global[v_folio_class_null_element] = Bind(folio_class_null_element.method(), f.self());
}
