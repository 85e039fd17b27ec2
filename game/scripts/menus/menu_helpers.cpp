// Script file menu_helpers, first share: texts and fonts by language, and the file's initialiser.
// The card counters, sprite choosers, pointer tests, drawing functions, advanced settings and
// credits of the same file live beside it (menu_helpers_*.cpp).
#include <cstring>
#include <iterator>
#include <string>

#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/script/knl/knl.h"
#include "game/scripts/menus/menu_helpers.h"
#include "game/scripts/utilities/first_record_index.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var strings{"strings"};
Var currentLanguage{"currentLanguage"};
Var key{"key"}, english{"english"}, german{"german"}, polish{"polish"}, french{"french"};

Fn array_length{"array_length"};

// The six base fonts, each with its ALT twin at the next index, and their markup names.
struct FontPair {
    int32_t base;
    int32_t twin;
    const char* base_name;
    const char* twin_name;
};
namespace font = knl_asset::font;
const FontPair k_fonts[] = {
    {font::fLarge, font::fLargeALT, "fLarge", "fLargeALT"},
    {font::fLarger, font::fLargerALT, "fLarger", "fLargerALT"},
    {font::fMedium, font::fMediumALT, "fMedium", "fMediumALT"},
    {font::fMediumish, font::fMediumishALT, "fMediumish", "fMediumishALT"},
    {font::fSmall, font::fSmallALT, "fSmall", "fSmallALT"},
    {font::fSmallMedium, font::fSmallMediumALT, "fSmallMedium", "fSmallMediumALT"},
};

const FontPair* base_font(const Value& font)
{
    for (const FontPair& pair : k_fonts)
        if (font == pair.base) return &pair;
    return nullptr;
}

bool english_now() { return global[currentLanguage] == "english"; }

// The globals the initialiser binds, one per function of the file, in the file's order.
#define MENU_HELPERS(X)                                                                                          \
    X(string_get) X(set_font) X(set_font_string) X(count_cards) X(count_resource_cards) X(hud_count_cards)        \
    X(count_faerie_cities) X(count_violent_enemies) X(count_void_enemies) X(spell_choice_wonder_sprite)           \
    X(familiar_tracker_sprite) X(character_specific_sprites) X(letter_get_key) X(mouse_col) X(mouse_gui_col)      \
    X(mouse_col_familiar_tracker) X(mouse_col_hud) X(draw_keyboard_binding) X(smooth_approach)                   \
    X(menu_save_select_exists) X(menu_draw_header) X(menu_highlight_animate_create) X(menu_highlight_animate)     \
    X(liquid_shader_create) X(liquid_shader) X(reset_advanced_settings) X(advanced_settings_init)                \
    X(advanced_moondrop_create) X(credits_text) X(victory_screen_text) X(save_slot_file_name)         \
    X(save_slot_read) X(save_slot_room_read) X(save_slot_deleted_name) X(save_slot_delete)

struct Binding {
    Var var;
    Fn fn;
    explicit Binding(const char* name) : var(name), fn(name) {}
};
#define MENU_HELPER_BINDING(name) Binding(#name),
Binding k_bindings[] = {MENU_HELPERS(MENU_HELPER_BINDING)};
#undef MENU_HELPER_BINDING

} // namespace

// function string_get(key): the text of the first record of the text table with that key, in
// the current language; "" when no record has it or the language is none of the four. A cell
// left empty stays empty: there is no fallback to English.
namespace {

// The first record of each key in the text table: menus and the heads-up display ask for
// several texts a frame, so they are not looked for over the whole table.
game::FirstRecordIndex g_text_index{"key"};

// A text record's cell in the current language; "" for a language that is none of the four.
Value in_current_language(const Value& record)
{
    const Value language = global[currentLanguage];
    if (language == "english") return record[english];
    if (language == "german") return record[german];
    if (language == "polish") return record[polish];
    if (language == "french") return record[french];
    return Value("");
}

} // namespace

KNL_SCRIPT(string_get)
{
    const Value wanted = f.arg(0);
    const Value table = global[strings];
    if (const int at = g_text_index.row_of(table, wanted); at >= 0) {
        const Value record = table.at(at);
        return f.ret(in_current_language(record));
    }
    // The table holds some fifteen hundred records and menus and the heads-up display ask for
    // several texts a frame, so a text key is compared with each record's key where it lies:
    // two texts are equal byte for byte, as the general comparison finds them. Any other
    // record or key takes the general comparison.
    const RefArray* rows = wanted.is_string() && table.is_array() ? table.raw().arr : nullptr;
    const char* wanted_text = rows != nullptr ? RValue_GetTextOrEmpty(&wanted.raw()) : nullptr;
    // Comparing runs no code, so the table keeps its length through the walk.
    const int count = rows != nullptr ? rows->m_length : array_length(table).to_int();
    for (int i = 0; i < count; ++i) {
        if (rows != nullptr) {
            const QJObjectBase* o = Value::View(rows->m_items[i]).object();
            const RValue* held = o != nullptr ? o->FindMemberById(key.id()) : nullptr;
            if (held != nullptr && held->Is(RValueKind::String) &&
                std::strcmp(RValue_GetTextOrEmpty(held), wanted_text) != 0)
                continue;
        }
        const Value record = table.at(i);
        if (record[key] != wanted) continue;
        return f.ret(in_current_language(record));
    }
    return f.ret(Value(""));
}

// function set_font(font): the font to draw with: the font itself in English, else the base
// font's ALT twin (undefined for anything that is not a base font).
Value game::language_font(const Value& font)
{
    if (english_now()) return font;
    const FontPair* pair = base_font(font);
    return pair ? Value(pair->twin) : Value();
}

KNL_SCRIPT(set_font) { return f.ret(game::language_font(f.arg(0))); }

// function set_font_string(font): the markup name of the font to draw a base font's text with
// in the current language; undefined for anything that is not a base font.
KNL_SCRIPT(set_font_string)
{
    const FontPair* pair = base_font(f.arg(0));
    if (pair == nullptr) return f.ret(Value());
    return f.ret(Value(english_now() ? pair->base_name : pair->twin_name));
}

// The file's top-level code: each of its functions as a global method of its own name.
KNL_GLOBAL_SCRIPT(menu_helpers)
{
    for (Binding& b : k_bindings) global[b.var] = Bind(b.fn.method(), f.self());
}
