// Script-facing text and font built-ins: thin adapters over the typed text and font functions,
// supplied by name to the graphics group (text) and the resource group (fonts).
#include "engine/text/builtins_text.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/texture_page.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/padded_args.h"
#include "engine/script/builtin_rows.h"
#include "engine/text/font.h"
#include "engine/text/text_draw.h"

namespace {

using Args = PaddedArgs;

void number(RValue& result, double d) { value_from_real(&result, d); }
void boolean(RValue& result, bool b) { value_from_bool(&result, b ? 1 : 0); }

// ---- Drawing ----

void F_DrawText(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    Text_Draw(a.f(0), a.f(1), a.s(2).c_str(), -1, -1);
}

void F_DrawTextExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 5);
    Text_Draw(a.f(0), a.f(1), a.s(2).c_str(), a.rounded(3), a.rounded(4));
}

void F_DrawTextColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    Text_DrawColour(a.f(0), a.f(1), a.s(2).c_str(), -1, -1, a.u(3), a.u(4), a.u(5), a.u(6), a.f(7));
}

void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 10);
    Text_DrawColour(a.f(0), a.f(1), a.s(2).c_str(), a.rounded(3), a.rounded(4), a.u(5), a.u(6), a.u(7), a.u(8),
                    a.f(9));
}

void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 6);
    Text_DrawTransformed(a.f(0), a.f(1), a.s(2).c_str(), -1, -1, a.f(3), a.f(4), a.f(5));
}

void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 8);
    Text_DrawTransformed(a.f(0), a.f(1), a.s(2).c_str(), a.rounded(3), a.rounded(4), a.f(5), a.f(6), a.f(7));
}

void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 11);
    Text_DrawTransformedColour(a.f(0), a.f(1), a.s(2).c_str(), -1, -1, a.f(3), a.f(4), a.f(5), a.u(6), a.u(7),
                               a.u(8), a.u(9), a.f(10));
}

void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 13);
    Text_DrawTransformedColour(a.f(0), a.f(1), a.s(2).c_str(), a.rounded(3), a.rounded(4), a.f(5), a.f(6), a.f(7),
                               a.u(8), a.u(9), a.u(10), a.u(11), a.f(12));
}

// ---- Measurement and state ----

void F_StringWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    number(result, Text_StringWidth(a.s(0).c_str(), -1, -1));
}

void F_StringHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    number(result, Text_StringHeight(a.s(0).c_str(), -1, -1));
}

void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    number(result, Text_StringWidth(a.s(0).c_str(), a.rounded(1), a.rounded(2)));
}

void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    number(result, Text_StringHeight(a.s(0).c_str(), a.rounded(1), a.rounded(2)));
}

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    Font_SetCurrent(a.i(0));
}

void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int, RValue*) { number(result, Draw_GetFont()); }

void F_DrawSetHAlign(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    Text_SetHAlign(a.i(0));
}

void F_DrawGetHAlign(RValue& result, CInstance*, CInstance*, int, RValue*) { number(result, Text_GetHAlign()); }

void F_DrawSetVAlign(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    Text_SetVAlign(a.i(0));
}

void F_DrawGetVAlign(RValue& result, CInstance*, CInstance*, int, RValue*) { number(result, Text_GetVAlign()); }

// ---- The font table ----

void F_FontAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 6);
    number(result, Font_Add(a.s(0).c_str(), a.f(1), a.b(2), a.b(3), a.i(4), a.i(5)));
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    const int32_t index = Font_AddSprite(a.i(0), a.i(1), a.b(2), a.i(3));
    if (index < 0) RaiseError("Trying to create font from non-existing sprite.");
    number(result, index);
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    const int32_t index = Font_AddSpriteExt(a.i(0), a.s(1).c_str(), a.b(2), a.i(3));
    if (index < 0) RaiseError("Trying to create font from non-existing sprite.");
    number(result, index);
}

void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 5);
    boolean(result, Font_ReplaceSprite(a.i(0), a.i(1), a.i(2), a.b(3), a.i(4)));
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 5);
    boolean(result, Font_ReplaceSpriteExt(a.i(0), a.i(1), a.s(2).c_str(), a.b(3), a.i(4)));
}

void F_FontDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (!Font_Delete(a.i(0))) RaiseError("Trying to delete non-existing font.");
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    boolean(result, Font_Exists(a.i(0)));
}

void F_FontGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    RValue_AssignString(&result, Font_GetName(a.i(0)));
}

// The getters of one font's fields; a font that does not exist answers the fallback.
template <typename Get>
void font_field(RValue& result, int argc, RValue* args, Get get, double fallback)
{
    Args a(argc, args, 1);
    CFontKN* font = Font_AtIndex(a.i(0));
    number(result, font ? double(get(*font)) : fallback);
}

void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    CFontKN* font = Font_AtIndex(a.i(0));
    RValue_AssignString(&result, font ? font->GetFontName() : "");
}

void F_FontGetSize(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    font_field(r, n, a, [](CFontKN& f) { return f.GetSize(); }, 0.0);
}
void F_FontGetBold(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    font_field(r, n, a, [](CFontKN& f) { return f.IsBold() ? 1 : 0; }, 0.0);
}
void F_FontGetItalic(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    font_field(r, n, a, [](CFontKN& f) { return f.IsItalic() ? 1 : 0; }, 0.0);
}
void F_FontGetFirst(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    font_field(r, n, a, [](CFontKN& f) { return f.GetFirst(); }, 0.0);
}
void F_FontGetLast(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    font_field(r, n, a, [](CFontKN& f) { return f.GetLast(); }, 0.0);
}

void F_FontAddEnableAA(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    Font_SetAddAntialias(a.b(0));
}

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    boolean(result, Font_GetAddAntialias());
}

// ---- texture of a font ----

// The font a graphics built-in names: a font reference or number below the font count; a
// slot without a font raises missing.
CFontKN* graphics_font(RValue* args, const char* missing)
{
    const int32_t index = GetArgRefIndex(args, 0, k_RefFont, Font_Count(), nullptr, false, false);
    CFontKN* font = Font_Exists(index) ? Font_AtIndex(index) : nullptr;
    if (!font) RaiseError("%s", missing);
    return font;
}

constexpr const char* k_no_texture_font = "trying to get texture from non-existing font";

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const CFontKN* font = graphics_font(a.get(), k_no_texture_font);
    if (!font) return;
    int32_t page = -1;
    const TPE* entry = font->GetTexture(&page);
    if (entry)
        value_from_ptr(&result, const_cast<TPE*>(entry));
    else
        value_from_ptr(&result, reinterpret_cast<void*>(intptr_t(page)));
}

void F_FontGetUVs(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const CFontKN* font = graphics_font(a.get(), k_no_texture_font);
    if (!font) return;
    double uvs[8];
    TextureEntry_UVs(font->GetTexture(nullptr), uvs);
    Array_CreateFromReals(&result, 4, uvs);
}

// ---- signed-distance-field settings ----

void F_FontEnableSDF(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CFontKN* font = graphics_font(a.get(), "font_enable_sdf() - font not found");
    if (!font) return;
    if (!font->IsFreeType()) {
        RaiseError("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                   "fonts added using font_add()");
        return;
    }
    font->EnableSDF(a.b(1));
}

void F_FontGetSDFEnabled(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (const CFontKN* font = graphics_font(a.get(), "font_get_sdf_enabled() - font not found"))
        number(result, font->IsSDF() ? 1 : 0);
}

void F_FontSDFSpread(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CFontKN* font = graphics_font(a.get(), "font_sdf_spread() - font not found");
    if (!font) return;
    if (!font->IsFreeType()) {
        RaiseError("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
        return;
    }
    const int32_t spread = a.i(1);
    if (spread < 2 || spread > 32) {
        DebugConsole().Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                              spread, 2, 32);
        return;
    }
    font->SetSDFSpread(spread);
}

void F_FontGetSDFSpread(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (const CFontKN* font = graphics_font(a.get(), "font_get_sdf_spread() - font not found"))
        number(result, font->GetSDFSpread());
}

// The text rows of the graphics group (their places and counts are the graphics registrar's).
const BuiltinSupply k_graphics_rows[] = {
    {"font_get_texture", F_FontGetTexture},
    {"font_get_uvs", F_FontGetUVs},
    {"font_enable_sdf", F_FontEnableSDF},
    {"font_get_sdf_enabled", F_FontGetSDFEnabled},
    {"font_sdf_spread", F_FontSDFSpread},
    {"font_get_sdf_spread", F_FontGetSDFSpread},
    {"draw_get_font", F_DrawGetFont},
    {"draw_set_font", F_DrawSetFont},
    {"draw_get_halign", F_DrawGetHAlign},
    {"draw_set_halign", F_DrawSetHAlign},
    {"draw_get_valign", F_DrawGetVAlign},
    {"draw_set_valign", F_DrawSetVAlign},
    {"string_width", F_StringWidth},
    {"string_height", F_StringHeight},
    {"string_width_ext", F_StringWidthExt},
    {"string_height_ext", F_StringHeightExt},
    {"draw_text", F_DrawText},
    {"draw_text_ext", F_DrawTextExt},
    {"draw_text_transformed", F_DrawTextTransformed},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed},
    {"draw_text_color", F_DrawTextColour},
    {"draw_text_colour", F_DrawTextColour},
    {"draw_text_transformed_color", F_DrawTextTransformedColour},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour},
    {"draw_text_ext_color", F_DrawTextExtColour},
    {"draw_text_ext_colour", F_DrawTextExtColour},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour},
};

// The font rows of the resource group, with their registered argument counts.
const BuiltinFunction k_resource_rows[] = {
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

}  // namespace

int32_t Text_ProvideBuiltins()
{
    return Builtin_SupplyAll(k_graphics_rows) + Builtin_SupplyAll(k_resource_rows) + Text_ProvideFontInfoBuiltins();
}

int32_t Text_BuiltinCount()
{
    return int32_t(sizeof k_graphics_rows / sizeof k_graphics_rows[0] + sizeof k_resource_rows / sizeof k_resource_rows[0]) +
           Text_FontInfoBuiltinCount();
}

void Text_Install()
{
    Text_ProvideBuiltins();
    Font_RegisterReaders();
}
