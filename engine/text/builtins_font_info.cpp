// The font built-ins that describe a font to scripts or change its effect settings:
// font_get_info, font_cache_glyph and font_enable_effects.
#include <algorithm>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/texture_page.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/script/string_utf8.h"
#include "engine/text/builtins_text.h"
#include "engine/text/font.h"

namespace {

using Args = PaddedArgs;
constexpr uint32_t k_attr = 7;  // enumerable, configurable, writable

QJObjectBase* new_struct(RValue* holder)
{
    RValue_NewStruct(holder);
    return holder->obj;
}

void add_owned(QJObjectBase* s, const char* name, RValue* value)
{
    s->AddRValue(name, value, k_attr);
    free_value(value);
}

// The font of an argument read as a font reference below the font count; null when none.
CFontKN* font_arg(RValue* args)
{
    const int32_t index = GetArgRefIndex(args, 0, k_RefFont, Font_Count(), nullptr, false, false);
    return Font_Exists(index) ? Font_AtIndex(index) : nullptr;
}

// Where a glyph's image lies on its texture page: its position plus the font entry's.
void glyph_position(const CFontKN& font, const FontGlyph& g, int32_t* x, int32_t* y)
{
    int32_t page = -1;
    const TPE* entry = font.GetTexture(&page);
    *x = g.x + (entry ? entry->x : 0);
    *y = g.y + (entry ? entry->y : 0);
}

void describe_effects(QJObjectBase* s, const FontEffectParams& e)
{
    s->AddReal("thickness", e.thickness, k_attr);
    s->AddReal("coreColour", e.coreColour, k_attr);
    s->AddReal("coreAlpha", e.coreAlpha, k_attr);
    s->AddBool("glowEnable", e.glowEnable, k_attr);
    s->AddReal("glowStart", e.glowStart, k_attr);
    s->AddReal("glowEnd", e.glowEnd, k_attr);
    s->AddReal("glowColour", e.glowColour, k_attr);
    s->AddReal("glowAlpha", e.glowAlpha, k_attr);
    s->AddBool("outlineEnable", e.outlineEnable, k_attr);
    s->AddReal("outlineDistance", e.outlineDistance, k_attr);
    s->AddReal("outlineColour", e.outlineColour, k_attr);
    s->AddReal("outlineAlpha", e.outlineAlpha, k_attr);
    s->AddBool("dropShadowEnable", e.dropShadowEnable, k_attr);
    s->AddReal("dropShadowSoftness", e.dropShadowSoftness, k_attr);
    s->AddReal("dropShadowOffsetX", e.dropShadowOffsetX, k_attr);
    s->AddReal("dropShadowOffsetY", e.dropShadowOffsetY, k_attr);
    s->AddReal("dropShadowColour", e.dropShadowColour, k_attr);
    s->AddReal("dropShadowAlpha", e.dropShadowAlpha, k_attr);
}

void describe_glyph(QJObjectBase* s, const CFontKN& font, const FontGlyph& g)
{
    // A sprite font's glyph record keeps its frame number in the width field.
    if (font.m_sprite >= 0) {
        s->AddReal("char", g.width, k_attr);
        return;
    }
    int32_t x = 0, y = 0;
    glyph_position(font, g, &x, &y);
    s->AddReal("char", g.character, k_attr);
    s->AddReal("x", x, k_attr);
    s->AddReal("y", y, k_attr);
    s->AddReal("w", g.width, k_attr);
    s->AddReal("h", g.height, k_attr);
    s->AddReal("shift", g.advance, k_attr);
    s->AddReal("offset", g.offset, k_attr);
    if (g.kerning_count <= 0) return;
    // Each pair as its other character followed by its amount.
    RValue pairs;
    pairs.arr = RefArray_Create();
    pairs.kind = uint32_t(RValueKind::Array);
    pairs.flags = 0;
    RefArray_EnsureLength(pairs.arr, 2 * g.kerning_count);
    const FontKerningPair* k = g.kerning();
    for (int32_t i = 0; i < g.kerning_count; ++i) {
        value_from_real(&pairs.arr->m_items[2 * i], k[i].character);
        value_from_real(&pairs.arr->m_items[2 * i + 1], k[i].amount);
    }
    add_owned(s, "kerning", &pairs);
}

void F_FontGetInfo(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    const CFontKN* font = font_arg(a.get());
    if (font == nullptr) return;
    QJObjectBase* s = new_struct(&r);
    s->AddReal("ascenderOffset", font->m_ascender_offset, k_attr);
    s->AddReal("ascender", font->m_ascender, k_attr);
    s->AddReal("size", font->GetSize(), k_attr);
    s->AddReal("spriteIndex", font->m_sprite, k_attr);
    int32_t page = -1;
    const TPE* entry = font->GetTexture(&page);
    s->AddReal("texture", entry ? entry->page : page, k_attr);
    s->AddString("name", font->GetFontName(), k_attr);
    s->AddBool("bold", font->IsBold(), k_attr);
    s->AddBool("italic", font->IsItalic(), k_attr);
    s->AddBool("freetype", font->IsFreeType(), k_attr);
    s->AddReal("sdfSpread", font->GetSDFSpread(), k_attr);
    s->AddBool("sdfEnabled", font->IsSDF(), k_attr);
    s->AddBool("effectsEnabled", font->m_effects.enabled, k_attr);
    RValue effects;
    describe_effects(new_struct(&effects), font->m_effects);
    add_owned(s, "effectParams", &effects);
    RValue glyphs;
    QJObjectBase* list = new_struct(&glyphs);
    for (int32_t i = 0; i < font->glyph_count(); ++i) {
        const FontGlyph* g = font->glyph_at(i);
        if (g == nullptr) continue;
        std::string name;
        Utf8_Append(name, g->character);
        RValue one;
        describe_glyph(new_struct(&one), *font, *g);
        add_owned(list, name.c_str(), &one);
    }
    add_owned(s, "glyphs", &glyphs);
}

void F_FontCacheGlyph(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CFontKN* font = font_arg(a.get());
    if (font == nullptr) {
        RaiseError("trying to get texture from non-existing font");
        return;
    }
    // The character as a number, or the first character of a text.
    const RValue& c = a.get()[1];
    const char* text = RValue_GetTextOrNull(&c);
    const uint32_t character = text ? Utf8_PeekChar(text) : uint32_t(a.i(1));
    const FontGlyph* g = font->GetGlyph(character);
    if (g == nullptr) return;
    int32_t x = 0, y = 0;
    glyph_position(*font, *g, &x, &y);
    QJObjectBase* s = new_struct(&r);
    s->AddReal("x", x, k_attr);
    s->AddReal("y", y, k_attr);
}

// The id members of a name are kept under: a variable slot, else a built-in variable's index
// (struct members named like built-in variables, such as "x", use that).
int32_t member_id(const char* name)
{
    const int32_t id = Services().find_slot(name);
    return id >= 0 ? id : Services().builtin_variable_index(name);
}

// A member the parameters struct has, or null (looked up without making one).
RValue* member(QJObjectBase* s, const char* name)
{
    const int32_t id = member_id(name);
    RValue* cell = id >= 0 ? s->FindMemberById(id) : nullptr;
    return cell != nullptr && !cell->Is(RValueKind::Unset) ? cell : nullptr;
}

void read_clamped(QJObjectBase* s, const char* name, float low, float high, float* field)
{
    if (RValue* v = member(s, name)) *field = std::clamp(float(RValue_ToReal(v)), low, high);
}

void read_float(QJObjectBase* s, const char* name, float* field)
{
    if (RValue* v = member(s, name)) *field = float(RValue_ToReal(v));
}

void read_bool(QJObjectBase* s, const char* name, bool* field)
{
    if (RValue* v = member(s, name)) *field = RValue_ToBool(v);
}

// The "...Colour" key first, then its "...Color" spelling.
void read_colour(QJObjectBase* s, const char* stem, uint32_t* field)
{
    const std::string stem_text(stem);
    RValue* v = member(s, (stem_text + "Colour").c_str());
    if (v == nullptr) v = member(s, (stem_text + "Color").c_str());
    if (v != nullptr) *field = uint32_t(int64_t(RValue_ToReal(v)));
}

void F_FontEnableEffects(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CFontKN* font = Font_Exists(a.i(0)) ? Font_AtIndex(a.i(0)) : nullptr;
    if (font == nullptr) {
        RaiseError("font_enable_effects() - font not found");
        return;
    }
    FontEffectParams& e = font->m_effects;
    e.enabled = RValue_ToBool(&a.get()[1]);
    if (argc < 3 || !args[2].Is(RValueKind::Object) || args[2].obj == nullptr) return;
    QJObjectBase* s = args[2].obj;
    read_clamped(s, "thickness", -32, 32, &e.thickness);
    read_colour(s, "core", &e.coreColour);
    read_colour(s, "glow", &e.glowColour);
    read_colour(s, "outline", &e.outlineColour);
    read_colour(s, "dropShadow", &e.dropShadowColour);
    read_clamped(s, "coreAlpha", 0, 1, &e.coreAlpha);
    read_clamped(s, "glowAlpha", 0, 1, &e.glowAlpha);
    read_clamped(s, "outlineAlpha", 0, 1, &e.outlineAlpha);
    read_clamped(s, "dropShadowAlpha", 0, 1, &e.dropShadowAlpha);
    read_clamped(s, "glowStart", 0, 64, &e.glowStart);
    read_clamped(s, "glowEnd", 0, 64, &e.glowEnd);
    read_clamped(s, "outlineDistance", 0, 64, &e.outlineDistance);
    read_clamped(s, "dropShadowSoftness", 0, 64, &e.dropShadowSoftness);
    read_bool(s, "glowEnable", &e.glowEnable);
    read_bool(s, "outlineEnable", &e.outlineEnable);
    read_bool(s, "dropShadowEnable", &e.dropShadowEnable);
    read_float(s, "dropShadowOffsetX", &e.dropShadowOffsetX);
    read_float(s, "dropShadowOffsetY", &e.dropShadowOffsetY);
}

const BuiltinSupply k_rows[] = {
    {"font_get_info", F_FontGetInfo},
    {"font_cache_glyph", F_FontCacheGlyph},
    {"font_enable_effects", F_FontEnableEffects},
};

}  // namespace

int32_t Text_ProvideFontInfoBuiltins() { return Builtin_SupplyAll(k_rows); }
int32_t Text_FontInfoBuiltinCount() { return int32_t(sizeof k_rows / sizeof k_rows[0]); }
