// Script file __folio_class_font: the record of one font the library lays text out in: its
// name and kind, its glyph table, the parameters of sprite and distance-field fonts, its scale
// and its style family. Construction registers the record in the font table under its name.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn folio_class_font{"__folio_class_font"};
Fn ds_map_set{"ds_map_set"};
Fn variable_struct_get_names{"variable_struct_get_names"};
Fn variable_struct_get{"variable_struct_get"};
Fn variable_struct_set{"variable_struct_set"};
Fn array_length{"array_length"};
Var v_folio_class_font{"__folio_class_font"};
Var v_font_data{"__folio_font_data"};

Var name{"name"}, type{"type"}, path{"path"}, glyphs_map{"glyphs_map"}, glyphs_array{"glyphs_array"};
Var glyph_min{"glyph_min"}, glyph_max{"glyph_max"}, space_width{"space_width"}, mapstring{"mapstring"};
Var separation{"separation"}, msdf_range{"msdf_range"}, xscale{"xscale"}, yscale{"yscale"};
Var scale_dist{"scale_dist"}, style_regular{"style_regular"}, style_bold{"style_bold"};
Var style_italic{"style_italic"}, style_bold_italic{"style_bold_italic"};
Var copy_to{"copy_to"};

// Copies every own member but the name and the kind onto the target; maps, arrays and rows
// are shared, not duplicated.
KNL_METHOD(font_copy_to)
{
    const Value target = f.arg(0);
    const Value names = variable_struct_get_names(f.self());
    const Value n = array_length(names);
    for (Value i = 0; i < n; ++i) {
        const Value member = names.at(i.to_int());
        if (member == "name" || member == "type") continue;
        variable_struct_set(target, member, variable_struct_get(f.self(), member));
    }
    return f.ret();
}

} // namespace

KNL_CONSTRUCTOR(__folio_class_font)
{
    if (f.statics_once()) f.statics()[copy_to] = Method(font_copy_to);
    ds_map_set(global[v_font_data].get(), f.arg(0), f.self());
    f[name] = f.arg(0);
    f[type] = f.arg(1);
    f[path] = Value();
    f[glyphs_map] = Value();
    f[glyphs_array] = Value();
    f[glyph_min] = 32;
    f[glyph_max] = 32;
    f[space_width] = Value();
    f[mapstring] = Value();
    f[separation] = Value();
    f[msdf_range] = Value();
    f[xscale] = 1;
    f[yscale] = 1;
    f[scale_dist] = 1;
    f[style_regular] = Value();
    f[style_bold] = Value();
    f[style_italic] = Value();
    f[style_bold_italic] = Value();
    return f.ret();
}

KNL_GLOBAL_SCRIPT(__folio_class_font)
{
    global[v_folio_class_font] = Bind(folio_class_font.method(), f.self());
}
