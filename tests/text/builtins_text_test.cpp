// The text built-ins: every row finds its place in the graphics or resource group, and the
// adapters pass rounded numbers and texts to the typed functions.
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/text/builtins_text.h"
#include "tests/text/text_fixture.h"

using namespace text_test;

namespace {

using TextBuiltins = TextTest;

double call(const char* name, std::vector<RValue> args)
{
    const int32_t index = Builtin_IndexOf(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return -999;
    RValue result;
    value_from_undefined(&result);
    Builtin_Entry(index)->function(result, nullptr, nullptr, int(args.size()), args.data());
    const double out = result.kind == uint32_t(RValueKind::Number) || result.kind == uint32_t(RValueKind::Bool)
                           ? result.real
                           : -998;
    free_value(&result);
    return out;
}

RValue num(double d)
{
    RValue v;
    value_from_real(&v, d);
    return v;
}

RValue str(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

TEST_F(TextBuiltins, RegisterAndCall)
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    ASSERT_EQ(Text_ProvideBuiltins(), Text_BuiltinCount()) << "every row has its place in a group";
    BuiltinRows_Register(BuiltinRegistrar::Resource);
    Graphics_RegisterBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Graphics);
    for (const char* name : {"draw_text", "draw_text_ext_transformed_color", "draw_get_valign", "font_add",
                             "font_delete", "font_add_get_enable_aa"})
        EXPECT_GE(Builtin_IndexOf(name), 0) << name;

    Font_SetCurrent(MonoSpriteFont("abcd ", 10, 20));
    std::vector<RValue> args = {str("ab cd")};
    EXPECT_EQ(call("string_width", args), 50);
    EXPECT_EQ(call("string_height", args), 20);
    free_value(&args[0]);
    args = {str("ab cd"), num(24.6), num(30.4)};  // rounded to 25 and 30
    EXPECT_EQ(call("string_width_ext", args), 20);
    EXPECT_EQ(call("string_height_ext", args), 45);
    free_value(&args[0]);

    args = {num(2)};
    call("draw_set_halign", args);
    EXPECT_EQ(call("draw_get_halign", {}), 2);
    args = {num(44)};
    call("draw_set_font", args);
    EXPECT_EQ(call("draw_get_font", {}), -1);

    AddSprite(9, "sprNine", 2, 8, 8);
    args = {num(9), num(65), num(0), num(0)};
    EXPECT_EQ(call("font_add_sprite", args), 1);
    args = {num(1)};
    EXPECT_EQ(call("font_exists", args), 1);
    EXPECT_EQ(call("font_get_first", args), 32);
    RaisedErrors().clear();
    args = {num(77)};
    call("font_delete", args);
    ASSERT_EQ(RaisedErrors().size(), 1u);
    EXPECT_EQ(RaisedErrors()[0], "Trying to delete non-existing font.");
    args = {num(55), num(65), num(0), num(0)};
    call("font_add_sprite", args);
    ASSERT_EQ(RaisedErrors().size(), 2u);
    EXPECT_EQ(RaisedErrors()[1], "Trying to create font from non-existing sprite.");
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

// The text rows land at their places in the graphics group and the font rows at theirs in the
// resource group, wherever the registration order puts those groups.
TEST_F(TextBuiltins, RowsTakeTheirPlacesInTheirGroups)
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    DrawArea_InstallBuiltins();
    Text_ProvideBuiltins();
    InitKNLFunctions(nullptr);

    // The graphics group: every row in the group's order, the text rows among them.
    const BuiltinRowList list = BuiltinRows_Of(BuiltinRegistrar::Graphics);
    int32_t previous = -1;
    for (int32_t i = 0; i < list.count; ++i) {
        const int32_t index = Builtin_IndexOf(list.rows[i].name);
        EXPECT_GT(index, previous) << list.rows[i].name;
        previous = index;
    }
    const int32_t first = Builtin_IndexOf("draw_get_font");
    ASSERT_GE(first, 0);
    EXPECT_GT(first, Builtin_IndexOf("draw_vertex_texture_colour"));
    EXPECT_EQ(Builtin_IndexOf("draw_text_ext_transformed_colour"), first + 21) << "the text rows are one run";
    EXPECT_LT(first + 21, Builtin_IndexOf("surface_create"));
    const BuiltinFunction* colour = Builtin_Entry(Builtin_IndexOf("draw_text_colour"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->argc, 8);
    EXPECT_EQ(colour->function, Builtin_Entry(Builtin_IndexOf("draw_text_color"))->function);

    // The resource group follows the graphics group; the font rows keep its order.
    const int32_t exists = Builtin_IndexOf("font_exists");
    EXPECT_GT(exists, previous);
    EXPECT_EQ(Builtin_IndexOf("font_add"), exists + 10);
    EXPECT_EQ(Builtin_IndexOf("font_delete"), exists + 15);
    const BuiltinFunction* add = Builtin_Entry(Builtin_IndexOf("font_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->argc, 6);

    for (BuiltinRegistrar r : {BuiltinRegistrar::Graphics, BuiltinRegistrar::Shader, BuiltinRegistrar::VertexBuffer})
        BuiltinRegistrars_Install(r, nullptr);
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

}  // namespace

namespace {

// The signed-distance-field rows on a FreeType font and on a sprite font, by name.
TEST_F(TextBuiltins, SdfSettingsOfFreeTypeFontsOnly)
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Text_ProvideBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Graphics);
    const int32_t freetype = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(freetype, 0) << m_console;
    ASSERT_NE(Font_AtIndex(freetype)->GetGlyph('A'), nullptr);
    EXPECT_EQ(call("font_get_sdf_enabled", {num(freetype)}), 0);
    EXPECT_EQ(call("font_get_sdf_spread", {num(freetype)}), Font_DefaultSpread());

    // Out of range: the line, and the spread stays.
    for (int bad : {1, 33}) {
        SCOPED_TRACE(bad);
        m_console.clear();
        call("font_sdf_spread", {num(freetype), num(bad)});
        EXPECT_EQ(m_console, "font_sdf_spread() - specified spread value " + std::to_string(bad) +
                                 " out of range (must be between 2 and 32)\n");
        EXPECT_EQ(call("font_get_sdf_spread", {num(freetype)}), Font_DefaultSpread());
    }
    call("font_sdf_spread", {num(freetype), num(12)});
    EXPECT_EQ(call("font_get_sdf_spread", {num(freetype)}), 12);

    // Switching the mode empties the glyph cache; a glyph is cached again on its next use.
    call("font_enable_sdf", {num(freetype), num(1)});
    EXPECT_EQ(call("font_get_sdf_enabled", {num(freetype)}), 1);
    const FontGlyph* a = Font_AtIndex(freetype)->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->x, 0);
    EXPECT_TRUE(RaisedErrors().empty());

    // A sprite font refuses both setters; a missing font raises the row's own message.
    const int32_t sprite_font = MonoSpriteFont("ab", 10, 20);
    ASSERT_GE(sprite_font, 0);
    ASSERT_FALSE(Font_AtIndex(sprite_font)->IsFreeType());
    call("font_sdf_spread", {num(sprite_font), num(4)});
    call("font_enable_sdf", {num(sprite_font), num(1)});
    ASSERT_EQ(RaisedErrors().size(), 2u);
    EXPECT_EQ(RaisedErrors()[0],
              "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    EXPECT_EQ(RaisedErrors()[1], "font_enable_sdf() - SDF rendering mode can only be dynamically "
                                 "enabled\\disabled for freetype fonts added using font_add()");
    EXPECT_EQ(call("font_get_sdf_enabled", {num(sprite_font)}), 0);
    RaisedErrors().clear();
    call("font_get_sdf_spread", {num(freetype + 40)});
    ASSERT_FALSE(RaisedErrors().empty());
    EXPECT_EQ(RaisedErrors().back(), "font_get_sdf_spread() - font not found");
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

}  // namespace
