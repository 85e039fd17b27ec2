// Script file __folio_class_null_model: the model's empty twin, which an element draws and
// measures while it is flushed or its text is empty. Its methods draw nothing and answer zero
// sizes and no pages.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn folio_class_null_model{"__folio_class_null_model"};
Fn folio_error{"__folio_error"};
Var v_folio_class_null_model{"__folio_class_null_model"};
Var current_time{"current_time"};

Var last_drawn{"last_drawn"}, flushed{"flushed"}, valign{"valign"};
Var uses_standard_font{"uses_standard_font"}, uses_msdf_font{"uses_msdf_font"};
Var left{"left"}, top{"top"}, right{"right"}, bottom{"bottom"}, width{"width"}, height{"height"};

KNL_METHOD(null_model_nothing)
{
    return f.ret(Value());
}

KNL_METHOD(null_model_zero)
{
    return f.ret(Value(0.0));
}

KNL_METHOD(null_model_false)
{
    return f.ret(Value(false));
}

KNL_METHOD(null_model_get_bbox)
{
    return f.ret(Struct({{left, 0.0}, {top, 0.0}, {right, 0.0}, {bottom, 0.0}, {width, 0.0}, {height, 0.0}}));
}

KNL_METHOD(null_model_get_page_array)
{
    return f.ret(Array({}));
}

KNL_METHOD(null_model_get_ltrb_array)
{
    folio_error("FOLIO_CREATE_GLYPH_LTRB_ARRAY is not enabled\nPlease set this macro to <true> to use this function");
    return f.ret();
}

const struct {
    const char* name;
    MethodBody body;
} k_methods[] = {
    {"draw", null_model_nothing},
    {"flush", null_model_nothing},
    {"reset", null_model_nothing},
    {"get_bbox", null_model_get_bbox},
    {"get_width", null_model_zero},
    {"get_height", null_model_zero},
    {"get_page_array", null_model_get_page_array},
    {"get_pages", null_model_zero},
    {"get_wrapped", null_model_false},
    {"get_line_count", null_model_zero},
    {"get_ltrb_array", null_model_get_ltrb_array},
};

} // namespace

KNL_CONSTRUCTOR(__folio_class_null_model)
{
    if (f.statics_once()) {
        const Value statics = f.statics();
        for (const auto& m : k_methods) Member(statics.object(), VariableIdOf(m.name)) = Method(m.body);
    }
    f[last_drawn] = global[current_time].get();
    f[flushed] = false;
    f[valign] = 0;
    f[uses_standard_font] = false;
    f[uses_msdf_font] = false;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_null_model)
{
    global[v_folio_class_null_model] = Bind(folio_class_null_model.method(), f.self());
}
