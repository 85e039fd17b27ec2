// oCard, Step: the stages that prepare what the draw event shows: the pulse of a hit card, and the
// text caches, which lay out the card's name, value, hit points, chest count and a city's sale
// value only when they change, so the draw event merely draws the stored elements.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/folio/folio_escape.h"
#include "knl_assets.h"

using namespace knl;
using card_step::own;
using card_step::own_flag;

namespace {

Var key{"key"}, type{"type"}, name{"name"}, customCardName{"customCardName"}, value{"value"};
Var currentHP{"currentHP"}, hp{"hp"}, storageChestContainsCount{"storageChestContainsCount"};
Var friendshipState{"friendshipState"}, damageTaken{"damageTaken"}, card_scale{"card_scale"};
Var folioCacheName{"folioCacheName"}, folioCacheValue{"folioCacheValue"}, folioCacheHP{"folioCacheHP"};
Var folioCacheChestCount{"folioCacheChestCount"}, folioCacheFaerieSellValue{"folioCacheFaerieSellValue"};
Var customCardNamePrevious{"customCardNamePrevious"}, currentHPPrevious{"currentHPPrevious"};
Var storageChestContainsCountPrevious{"storageChestContainsCountPrevious"};
Var friendshipStatePrevious{"friendshipStatePrevious"};
Var nameString{"nameString"}, valueString{"valueString"}, hpString{"hpString"};
Var chestCountString{"chestCountString"}, chestCountShadowString{"chestCountShadowString"};
Var faerieSellValueString{"faerieSellValueString"};
Var x{"x"}, image_angle{"image_angle"}, image_yscale{"image_yscale"}, flipping{"flipping"};
Var wiggleAmount{"wiggleAmount"}, wiggleAmountMax{"wiggleAmountMax"}, wiggleSpeed{"wiggleSpeed"};
Var m_wrap{"wrap"}, m_transform{"transform"}, m_build{"build"};

Fn folio{"folio"};
Fn wave{"wave"};
Fn string{"string"};
Fn string_width{"string_width"};
Fn draw_set_font{"draw_set_font"};
Fn set_font{"set_font"};
Fn set_font_string{"set_font_string"};
Fn burst_effect{"burst_effect"};
Fn faerie_city_sell_value{"faerie_city_sell_value"};

// Lays an element out now, so the draw event only draws it.
void build(const Value& element) { element[m_build](true); }

// A name wider than this is scaled down to it; past 1.25 times it, it wraps onto two lines.
constexpr double k_name_width = 130;

// The markup every card text starts with: the small font of the current language, centred.
Value head() { return Value("[") + set_font_string(knl_asset::font::fSmall) + "][fa_center][fa_middle]"; }

void name_cache(Frame& f)
{
    if (!own_flag(f, folioCacheName) && card_step::own_same(f, customCardNamePrevious, customCardName)) return;
    f[folioCacheName] = false;
    f[customCardNamePrevious] = f[customCardName];
    draw_set_font(set_font(knl_asset::font::fSmall));
    Value text = f[name];
    Value markup_text = text;
    if (!card_step::text_is(f, customCardName, "") && !card_step::text_is(f, key, "cSummonFamiliarRevival")) {
        text = f[customCardName];
        // The player typed it: brackets show as brackets, never as tags.
        markup_text = folio_markup::escape(text);
    }
    const Value element = folio(head() + "[c_white]" + markup_text);
    f[nameString] = element;
    const Value w = string_width(text);
    Value s = 1;
    if (w > k_name_width) s = k_name_width / w;
    if (w > k_name_width * 1.25) {
        element[m_wrap](k_name_width * 1.1, -1, false);
        s = s * 1.2;
    }
    element[m_transform](s, s, 0);
    element[m_build](true);
}

void value_cache(Frame& f)
{
    if (!(own_flag(f, folioCacheValue) && own(f, value) > 0)) return;
    f[folioCacheValue] = false;
    f[valueString] = folio(head() + "[c_white]" + string(f[value]));
    build(f[valueString]);
}

void hp_cache(Frame& f)
{
    if (!own_flag(f, folioCacheHP) && card_step::own_same(f, currentHPPrevious, currentHP)) return;
    f[folioCacheHP] = false;
    f[currentHPPrevious] = f[currentHP];
    const char* tag = (f[currentHP] <= 1 && f[hp] > 1) ? "[c_red]" : "[c_white]";
    f[hpString] = folio(head() + tag + string(f[currentHP]));
    build(f[hpString]);
}

void chest_cache(Frame& f)
{
    const bool asked = own_flag(f, folioCacheChestCount) && own(f, storageChestContainsCount) > 0;
    if (!asked && card_step::own_same(f, storageChestContainsCount, storageChestContainsCountPrevious)) return;
    f[folioCacheChestCount] = false;
    f[storageChestContainsCountPrevious] = f[storageChestContainsCount];
    f[chestCountShadowString] = folio(head() + "[c_black]" + string(f[storageChestContainsCount]));
    f[chestCountString] = folio(head() + "[c_white]" + string(f[storageChestContainsCount]));
    build(f[chestCountShadowString]);
    build(f[chestCountString]);
}

void sell_value_cache(Frame& f)
{
    if (!card_step::text_is(f, type, "City")) return;
    if (!card_step::own_flag(f, folioCacheFaerieSellValue) && f[friendshipStatePrevious] == f[friendshipState]) return;
    if (card_step::text_is(f, friendshipState, "Hostile") || card_step::text_is(f, key, "cVoidNest") ||
        card_step::text_is(f, key, "cVoidHive") || card_step::text_is(f, key, "cAncientEmpire"))
        return;
    f[folioCacheFaerieSellValue] = false;
    f[friendshipStatePrevious] = f[friendshipState];
    f[faerieSellValueString] = folio(head() + "[c_white]" + string(faerie_city_sell_value(f[key])));
    build(f[faerieSellValueString]);
}

} // namespace

namespace card_step {

// A new card squashes to nothing and springs back (the draw event shows its back meanwhile); a
// shaken card rocks with a dying wave; otherwise the card settles upright.
void flip_and_wiggle(Frame& f, Run&)
{
    if (card_step::own_flag(f, flipping)) {
        if (f[image_angle] != 0) f[image_angle] = card_step::approach_to(f[image_angle], 0, 2);
        if (f[image_yscale] > 0) f[image_yscale] = card_step::approach_to(f[image_yscale], 0, 0.2);
        else f[flipping] = false;
    } else if (f[wiggleAmount] == 0) {
        if (f[image_yscale] < 1) f[image_yscale] = card_step::approach_to(f[image_yscale], 1, 0.2);
        if (f[image_angle] != 0) f[image_angle] = card_step::approach_to(f[image_angle], 0, 2);
    } else {
        f[image_angle] = f[wiggleAmount] * wave(-f[wiggleAmountMax], f[wiggleAmountMax], f[wiggleSpeed], 0);
        f[wiggleAmount] = card_step::approach_to(f[wiggleAmount], 0, f[wiggleSpeed] * 0.25);
    }
}

// The red void warning turns as it crosses the board: its angle is its x, as a remainder that
// keeps the sign of x.
void warning_spin(Frame& f, Run&) { f[image_angle] = f[x] % 360; }


void damage_pulse(Frame& f, Run&)
{
    f[damageTaken] = false;
    f[card_scale] = f[card_scale] + 0.3;
    burst_effect(6, knl_asset::object::oHitSpark, 1.25, Value());
}

void text_caches(Frame& f, Run&)
{
    name_cache(f);
    value_cache(f);
    hp_cache(f);
    chest_cache(f);
    sell_value_cache(f);
}

} // namespace card_step
