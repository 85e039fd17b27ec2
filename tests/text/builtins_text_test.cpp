// The text built-ins: every row registers, and the adapters pass rounded numbers and texts to
// the typed functions.
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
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
    Text_RegisterBuiltins();
    ASSERT_EQ(Builtin_Count(), Text_BuiltinCount());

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
}

}  // namespace
