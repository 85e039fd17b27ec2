// The font and sprite description rows in a running game: a datapack-built game with a font
// baked from a system face and a sprite of two trimmed frames, started through the scenario
// harness; the rows are called by name and their structs read back.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/text/font.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Scenario;

const std::string k_game = R"({"game": {"name": "info_fixture", "window_width": 32, "window_height": 32},
  "textures": {"pages": [{"width": 64, "height": 32}],
               "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0], [16, 0, 12, 10, 2, 3, 12, 10, 16, 16, 0]]},
  "sprites": [{"index": 0, "name": "sprTwo", "frames": [0, 1], "origin": [8, 4], "collision_kind": 2}],
  "fonts": [{"index": 0, "name": "fntBody", "source": "DejaVuSans.ttf", "size": 14, "first": 32, "last": 127}],
  "rooms": [{"index": 0, "name": "rmInfo", "width": 32, "height": 32}]})";

// The id members of a name are kept under: a variable slot, else a built-in variable's index
// (struct members named like built-in variables, such as "x", use that).
int32_t member_id(const char* name)
{
    const int32_t id = Services().find_slot(name);
    return id >= 0 ? id : Services().builtin_variable_index(name);
}

// A member the struct has (looked up without making one), or null.
RValue* member(const knl::Value& s, const char* name)
{
    const int32_t id = s.object() != nullptr ? member_id(name) : -1;
    RValue* cell = id >= 0 ? s.object()->FindMemberById(id) : nullptr;
    return cell != nullptr && !cell->Is(RValueKind::Unset) ? cell : nullptr;
}

double number(const knl::Value& s, const char* name)
{
    RValue* v = member(s, name);
    return v != nullptr ? knl::Value(*v).real() : -12345;
}

TEST(GraphicsInfoGame, FontInfoDescribesTheFontAndEveryGlyph)
{
    scenario::Options o;
    o.manifest_text = k_game;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const scenario::Answer info = s.call("font_get_info", {knl::Value(0)});
    ASSERT_TRUE(info.ok) << info.error;
    ASSERT_TRUE(info.value.is_struct()) << info.value.text();
    EXPECT_EQ(knl::Value(*member(info.value, "name")).text(), "DejaVuSans.ttf");
    EXPECT_EQ(number(info.value, "size"), 14);
    EXPECT_EQ(number(info.value, "spriteIndex"), -1);
    EXPECT_EQ(number(info.value, "freetype"), 0);
    EXPECT_EQ(number(info.value, "effectsEnabled"), 0);

    const CFontKN* font = Font_AtIndex(0);
    ASSERT_NE(font, nullptr);
    RValue* glyphs = member(info.value, "glyphs");
    ASSERT_NE(glyphs, nullptr);
    const knl::Value list(*glyphs);
    // Every glyph, by its character, at its place on the page; the kerning pairs as
    // [other, amount, ...] exactly when the glyph has pairs.
    int32_t with_kerning = 0;
    for (int32_t i = 0; i < font->glyph_count(); ++i) {
        const FontGlyph* g = font->glyph_at(i);
        const std::string name(1, char(g->character));
        SCOPED_TRACE(name);
        RValue* one = member(list, name.c_str());
        ASSERT_NE(one, nullptr);
        const knl::Value glyph(*one);
        EXPECT_EQ(number(glyph, "char"), g->character);
        EXPECT_EQ(number(glyph, "w"), g->width);
        EXPECT_EQ(number(glyph, "shift"), g->advance);
        RValue* kerning = member(glyph, "kerning");
        if (g->kerning_count == 0) {
            EXPECT_EQ(kerning, nullptr);
            continue;
        }
        ++with_kerning;
        ASSERT_NE(kerning, nullptr);
        ASSERT_TRUE(kerning->Is(RValueKind::Array));
        ASSERT_EQ(kerning->arr->m_length, 2 * g->kerning_count);
        for (int32_t k = 0; k < g->kerning_count; ++k) {
            EXPECT_EQ(kerning->arr->m_items[2 * k].real, g->kerning()[k].character);
            EXPECT_EQ(kerning->arr->m_items[2 * k + 1].real, g->kerning()[k].amount);
        }
    }
    EXPECT_GT(with_kerning, 0) << "the face's kerning table gives some glyphs pairs";

    // A glyph the font has is cached where the info says it is; one it lacks gives nothing.
    const scenario::Answer a = s.call("font_cache_glyph", {knl::Value(0), knl::Value("A")});
    ASSERT_TRUE(a.ok) << a.error;
    const knl::Value glyph_a(*member(list, "A"));
    EXPECT_EQ(number(a.value, "x"), number(glyph_a, "x"));
    EXPECT_EQ(number(a.value, "y"), number(glyph_a, "y"));

    // Effects: the flag and the clamped parameters come back through the info.
    const scenario::Answer params = s.call("json_parse", {knl::Value(
        R"({"thickness": 40, "coreColor": 255, "glowEnable": true, "glowEnd": 100, "outlineAlpha": -1})")});
    ASSERT_TRUE(params.ok) << params.error;
    ASSERT_TRUE(s.call("font_enable_effects", {knl::Value(0), knl::Value(true), params.value}).ok);
    const knl::Value after = s.call("font_get_info", {knl::Value(0)}).value;
    EXPECT_EQ(number(after, "effectsEnabled"), 1);
    const knl::Value effects(*member(after, "effectParams"));
    EXPECT_EQ(number(effects, "thickness"), 32);
    EXPECT_EQ(number(effects, "coreColour"), 255);
    EXPECT_EQ(number(effects, "glowEnable"), 1);
    EXPECT_EQ(number(effects, "glowEnd"), 64);
    EXPECT_EQ(number(effects, "outlineAlpha"), 0);
    EXPECT_NE(s.call("font_enable_effects", {knl::Value(9), knl::Value(true)}).error.find(
                  "font_enable_effects() - font not found"),
              std::string::npos);

    // Once the font is deleted its slot is empty: caching a glyph raises, the info gives nothing.
    ASSERT_TRUE(s.call("font_delete", {knl::Value(0)}).ok);
    const std::string no_font = s.call("font_cache_glyph", {knl::Value(0), knl::Value(65)}).error;
    EXPECT_NE(no_font.find("trying to get texture from non-existing font"), std::string::npos) << no_font;
    EXPECT_TRUE(s.call("font_get_info", {knl::Value(0)}).value.is_undefined());
}

TEST(GraphicsInfoGame, SpriteInfoDescribesTheSpriteAndItsFrames)
{
    scenario::Options o;
    o.manifest_text = k_game;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const scenario::Answer info = s.call("sprite_get_info", {knl::Value(0)});
    ASSERT_TRUE(info.ok) << info.error;
    ASSERT_TRUE(info.value.is_struct()) << info.value.text();
    EXPECT_EQ(knl::Value(*member(info.value, "name")).text(), "sprTwo");
    EXPECT_EQ(number(info.value, "width"), 16);
    EXPECT_EQ(number(info.value, "xoffset"), 8);
    EXPECT_EQ(number(info.value, "yoffset"), 4);
    EXPECT_EQ(number(info.value, "type"), 0);
    EXPECT_EQ(number(info.value, "num_subimages"), 2);
    EXPECT_EQ(number(info.value, "rotated_bounds"), 1);
    EXPECT_EQ(number(info.value, "use_mask"), 0);
    EXPECT_EQ(number(info.value, "frame_speed"), 1);
    EXPECT_EQ(number(info.value, "frame_type"), -1);
    // Without a sequence both sequence keys are there and undefined.
    ASSERT_NE(member(info.value, "frame_info"), nullptr);
    EXPECT_TRUE(member(info.value, "frame_info")->Is(RValueKind::Undefined));
    EXPECT_TRUE(member(info.value, "messages")->Is(RValueKind::Undefined));
    RValue* frames = member(info.value, "frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(frames->Is(RValueKind::Array));
    ASSERT_EQ(frames->arr->m_length, 2);
    const knl::Value second(frames->arr->m_items[1]);
    struct Key {
        const char* name;
        double value;
    };
    for (const Key& k : {Key{"x", 16}, Key{"y", 0}, Key{"w", 12}, Key{"h", 10}, Key{"x_offset", 2}, Key{"y_offset", 3},
                         Key{"crop_width", 12}, Key{"crop_height", 10}, Key{"original_width", 16},
                         Key{"original_height", 16}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(number(second, k.name), k.value);
    }
    // A sprite that does not exist gives nothing.
    EXPECT_TRUE(s.call("sprite_get_info", {knl::Value(5)}).value.is_undefined());
}

}  // namespace
