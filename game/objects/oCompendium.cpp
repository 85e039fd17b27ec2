// oCompendium: the card compendium, opened from the title and from the pause menu. A scrolling
// list of every card under eleven category headers with the found counts, the hovered card's
// tooltips and its detail pane beside the list, a burnt-in panel with a header, the found count
// and a close prompt. All per-frame work, input included, runs in the GUI draw; the rows are drawn
// on a surface of the screen's own, which it frees when it closes.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/scripts/menus/menu_screen.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;
namespace shader = knl_asset::shader;

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, x{"x"}, y{"y"};
Var headerX{"headerX"}, headerY{"headerY"}, foundCountY{"foundCountY"}, buttonPromptY{"buttonPromptY"};
Var row1Y{"row1Y"}, row1YTarget{"row1YTarget"}, rowSpacing{"rowSpacing"}, row_border_size{"row_border_size"};
Var surfaceX1{"surfaceX1"}, surfaceY1{"surfaceY1"}, surfaceY2{"surfaceY2"}, selectX{"selectX"};
Var spellNameX{"spellNameX"}, spellIconX{"spellIconX"};
Var scroller_x{"scroller_x"}, scroller_y{"scroller_y"}, scroller_width{"scroller_width"};
Var scroller_height{"scroller_height"}, scroller_surface{"scroller_surface"};
Var menuOption{"menuOption"}, menuOptionSelected{"menuOptionSelected"}, lastMenuItem{"lastMenuItem"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, waitToInteract{"waitToInteract"};
Var can_scroll{"can_scroll"}, max_scroll_distance{"max_scroll_distance"}, scroll_distance{"scroll_distance"};
Var scroll_smoothing_speed{"scroll_smoothing_speed"};
Var scrollbar_x{"scrollbar_x"}, scrollbar_top{"scrollbar_top"}, scrollbar_height{"scrollbar_height"};
Var scrollbar_width{"scrollbar_width"}, scrollbar_button_min_height{"scrollbar_button_min_height"};
Var scrollbar_button_height{"scrollbar_button_height"}, scrollbar_track_color{"scrollbar_track_color"};
Var scrollbar_button_color{"scrollbar_button_color"}, scrollbar_button_color_down{"scrollbar_button_color_down"};
Var scrollbar_dragging{"scrollbar_dragging"}, scrollbar_drag_point{"scrollbar_drag_point"};
Var scrollbar_pos_point{"scrollbar_pos_point"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"};
Var overlayColor{"overlayColor"};
Var v_Value{"Value"}, PosX{"PosX"}, PosY{"PosY"}, burnTexture{"burnTexture"};
Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, burnAlpha{"burnAlpha"}, burnAlphaRate{"burnAlphaRate"};
Var uvs{"uvs"}, totalCount{"totalCount"}, closed{"closed"}, rowText{"rowText"};
Var createKey{"createKey"}, createDesc{"createDesc"}, createFlavor{"createFlavor"}, createSprite{"createSprite"};
Var createColor{"createColor"}, createValue{"createValue"}, createHp{"createHp"}, createAttack{"createAttack"};
Var createType{"createType"}, createWitch{"createWitch"}, text{"text"};
Var room{"room"}, room_width{"room_width"}, room_height{"room_height"}, view_height{"view_height"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, draw{"draw"}, blend{"blend"}, transform{"transform"};
Var all_compendium_cards{"all_compendium_cards"}, known_cards{"known_cards"}, known_cards_seen{"known_cards_seen"};
Var non_compendium_cards{"non_compendium_cards"}, compendium_master{"compendium_master"};
Var compendium_headers{"compendium_headers"}, currentWitch{"currentWitch"}, letterCards{"letterCards"};
Var riteCards{"riteCards"}, voidKingCards{"voidKingCards"}, lockedIntoSlotCards{"lockedIntoSlotCards"};
Var attackSpellsList{"attackSpellsList"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"}, sprite_get_uvs{"sprite_get_uvs"};
Fn merge_color{"merge_color"}, shader_get_uniform{"shader_get_uniform"}, shader_set{"shader_set"};
Fn shader_reset{"shader_reset"}, shader_set_uniform_f{"shader_set_uniform_f"};
Fn ds_list_size{"ds_list_size"}, ds_list_find_value{"ds_list_find_value"}, ds_list_find_index{"ds_list_find_index"};
Fn ds_list_add{"ds_list_add"}, ds_grid_get{"ds_grid_get"}, array_contains{"array_contains"};
Fn card_type_get{"card_type_get"}, card_stats_get{"card_stats_get"}, card_known_check{"card_known_check"};
Fn card_seen_check{"card_seen_check"}, card_name_get{"card_name_get"}, draw_quest_icons{"draw_quest_icons"};
Fn faerie_city_sell_value{"faerie_city_sell_value"}, text_box_recipe{"text_box_recipe"}, text_box_text{"text_box_text"};
Fn surface_create{"surface_create"}, surface_exists{"surface_exists"}, surface_free{"surface_free"};
Fn surface_set_target{"surface_set_target"}, surface_reset_target{"surface_reset_target"};
Fn draw_clear_alpha{"draw_clear_alpha"}, draw_surface_stretched{"draw_surface_stretched"};
Fn draw_set_alpha{"draw_set_alpha"}, draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};
Fn draw_rectangle_color{"draw_rectangle_color"}, draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"};
Fn draw_sprite_stretched{"draw_sprite_stretched"}, draw_text{"draw_text"}, draw_text_transformed{"draw_text_transformed"};
Fn draw_set_halign{"draw_set_halign"}, draw_set_valign{"draw_set_valign"}, draw_set_font{"draw_set_font"};
Fn string_width{"string_width"}, string_height{"string_height"}, string{"string"}, floor{"floor"}, clamp{"clamp"};
Fn approach{"approach"}, smooth_approach{"smooth_approach"}, sound_limiter{"sound_limiter"};
Fn audio_play_sound{"audio_play_sound"}, string_get{"string_get"}, set_font{"set_font"}, set_font_string{"set_font_string"};
Fn folio{"folio"}, input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn point_in_rectangle{"point_in_rectangle"}, mouse_check_button{"mouse_check_button"};
Fn mouse_check_button_pressed{"mouse_check_button_pressed"}, mouse_wheel_up{"mouse_wheel_up"};
Fn mouse_wheel_down{"mouse_wheel_down"}, instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"};

constexpr int32_t k_track_colour = 0x4C2A3D, k_thumb_colour = 0xB951ED, k_marker_colour = 0xB951ED;

// A delay is out when it is not above 0.5, as the truth of a script value is.
bool out(const Value& v) { return !(v > 0.5); }
bool gamepad() { return input_player_source_get() == game::input_source::GAMEPAD; }
Value font_name(int32_t font_asset) { return set_font_string(font_asset); }

// The eleven categories in list order: card type, header key, text key, found count, total.
struct Category {
    const char* type;
    const char* header;
    const char* label;
    Var count;
    Var total;
};
Category k_categories[] = {
    {"Witch", "header_witches", "ui_witches", Var("witch_count"), Var("compendium_witch_count")},
    {"Resource", "header_resources", "ui_resources", Var("resource_count"), Var("compendium_resource_count")},
    {"Source", "header_sources", "ui_sources", Var("source_count"), Var("compendium_source_count")},
    {"Land", "header_lands", "ui_lands", Var("land_count"), Var("compendium_land_count")},
    {"Village", "header_villages", "ui_villages", Var("village_count"), Var("compendium_village_count")},
    {"Building", "header_buildings", "ui_buildings", Var("building_count"), Var("compendium_building_count")},
    {"Blueprint", "header_spells", "ui_spells", Var("spell_count"), Var("compendium_spell_count")},
    {"City", "header_cities", "ui_cities", Var("city_count"), Var("compendium_city_count")},
    {"Quest", "header_quests", "ui_quests", Var("quest_count"), Var("compendium_quest_count")},
    {"Enemy", "header_enemies", "ui_enemies", Var("enemy_count"), Var("compendium_enemy_count")},
    {"Pack", "header_packs", "ui_card_packs", Var("pack_count"), Var("compendium_pack_count")},
};

// The current witch's own art for the witch card and the familiars: chaos, chef, phoenix (-1:
// the card keeps its own).
struct WitchArt {
    const char* key;
    int32_t chaos, chef, phoenix;
};
constexpr WitchArt k_witch_art[] = {
    {"cWitch", sprite::sWitchChaos, sprite::sWitchChef, sprite::sWitchPhoenix},
    {"cFamiliar", sprite::sFamiliarArtFamiliarChaos, sprite::sFamiliarArtFamiliarChef, -1},
    {"cFamiliarMerchant", sprite::sFamiliarArtMerchantChaos, sprite::sFamiliarArtMerchantChef, -1},
    {"cFamiliarWarrior", sprite::sFamiliarArtWarriorChaos, sprite::sFamiliarArtWarriorChef, -1},
    {"cFamiliarEnvoy", sprite::sFamiliarArtEnvoyChaos, sprite::sFamiliarArtEnvoyChef, -1},
    {"cFamiliarApprentice", sprite::sFamiliarArtApprenticeChaos, sprite::sFamiliarArtApprenticeChef, -1},
    {"cFamiliarFrostweaver", sprite::sFamiliarArtFrostweaverChaos, sprite::sFamiliarArtFrostweaverChef, -1},
    {"cFamiliarBramblepelt", sprite::sFamiliarArtBramblepeltChaos, sprite::sFamiliarArtBramblepeltChef, -1},
    {"cFamiliarScout", sprite::sFamiliarArtScoutChaos, sprite::sFamiliarArtScoutChef, -1},
};

struct WitchIcon {
    const char* witch;
    int32_t sprite;
    const char* markup;
    const char* name_key;
};
constexpr WitchIcon k_witch_icons[] = {
    {"celestial", sprite::sWitchIconCelestial, "[sWitchIconCelestial]", "ui_witch_celestial"},
    {"chef", sprite::sWitchIconChef, "[sWitchIconChef]", "ui_witch_culinary"},
    {"chaos", sprite::sWitchIconChaos, "[sWitchIconChaos]", "ui_witch_chaos"},
    {"phoenix", sprite::sWitchIconPhoenix, "[sWitchIconPhoenix]", "ui_witch_phoenix"},
};

// The faerie cities' trade icons; any other city shows the default pair.
struct TradeIcons {
    const char* key;
    int32_t a, b;
};
constexpr TradeIcons k_trade_icons[] = {
    {"cFaerieCity1", sprite::sCityIconSun, sprite::sCityIconCapital},
    {"cFaerieCity2", sprite::sCityIconLeaf, sprite::sCityIconSun},
    {"cFaerieCity3", sprite::sCityIconStar, sprite::sCityIconLeaf},
    {"cFaerieCity4", sprite::sCityIconLeaf, sprite::sCityIconStar},
    {"cFaerieCity5", sprite::sCityIconStar, sprite::sCityIconLantern},
    {"cFaerieCapital", sprite::sCityIconCapital, sprite::sCityIconCrown},
};

// One row of the list as the pass works on it.
struct Row {
    int index = 0;
    Value key, text;
    Value sprite = -1, desc = -1, flavour = -1, colour = -1, witch = -1;
    Value witch_icon = -1, witch_markup = -1, witch_name = -1;
    bool header = false, is_new = false, letter = false;
    bool has_witch() const { return witch != -1 && witch != "" && witch_icon != -1; }
};

// The pass-wide hover state.
struct Pass {
    bool close_hover = false;
    Value previous_item;
    // The hovered card row, whose detail pane is drawn over the screen once the list is on it.
    bool pane = false;
    // Its tooltips were opened in this pass.
    bool opened = false;
    Row hovered;
};

// A number in the detail pane's badge markup.
Value number_markup(const Value& n) { return Value("[") + font_name(font::fSmallMedium) + "][fa_center][fa_middle][c_white]" + string(n); }

void card_row(Frame& f, Row& r)
{
    card_stats_get(r.key);
    r.sprite = f[createSprite];
    const Value witch_now = global[currentWitch];
    for (const WitchArt& art : k_witch_art) {
        if (r.key != art.key) continue;
        if (witch_now == "chaos") r.sprite = art.chaos;
        if (witch_now == "chef") r.sprite = art.chef;
        if (witch_now == "phoenix" && art.phoenix != -1) r.sprite = art.phoenix;
    }
    const Value small = Value("[") + font_name(font::fSmall) + "]";
    r.desc = Value("[") + font_name(font::fMedium) + "][fa_center][fa_top]" + r.text + "\n\n" + small + f[createDesc];
    r.flavour = f[createFlavor];
    r.colour = f[createColor];
    r.witch = f[createWitch];
    for (const WitchIcon& icon : k_witch_icons) {
        if (r.witch != icon.witch) continue;
        r.witch_icon = icon.sprite;
        r.witch_markup = icon.markup;
        r.witch_name = string_get(icon.name_key);
        break;
    }
    if (!card_known_check(r.key).truthy()) {
        r.text = "???";
        r.sprite = -1;
        r.desc = Value("[fa_center][fa_top]") + small + string_get("ui_card_not_found");
        r.flavour = "";
        return;
    }
    if (!card_seen_check(r.key).truthy()) r.is_new = true;
    if (array_contains(global[letterCards], r.key).truthy()) {
        r.desc = small + "[fa_left]" + f[createDesc];
        r.flavour = small + "[fa_center][fa_bottom][scale,0.9]" + "[sLetterSignature]" + "\n";
        r.letter = true;
    }
}

void badge(Frame& f, int32_t spr, const Value& bx, const Value& by, bool scaled, const Value& colour)
{
    draw_sprite_ext(spr, f[image_index], bx, by, scaled ? Value(f[image_xscale]) : Value(1),
                    scaled ? Value(f[image_yscale]) : Value(1), f[image_angle], colour, f[image_alpha]);
}

// The hovered card large beside the list. It is drawn on the screen itself, after the list: on
// the scroller surface it would be cut off by the surface's edges (its centre lies below the list's
// bottom on a short window).
void detail_pane(Frame& f, const Row& r)
{
    // The card-record variables hold the last row of the pass by now: the hovered card's again.
    card_stats_get(r.key);
    const Value dx = f[windowCenterX] + 100;
    const Value dy = f[windowCenterY] - sprite_get_height(sprite::sCardFrame) * 0.4;
    if (r.sprite != -1) badge(f, r.sprite.to_int(), dx, dy, false, f[image_blend]);
    if (r.key == "cWitch" || f[createType] == "Pack" || array_contains(global[voidKingCards], r.key).truthy()) return;

    badge(f, sprite::sCardFrame, dx, dy, false, r.colour);
    draw_set_font(set_font(font::fSmallMedium));
    const Value name = folio(Value("[") + font_name(font::fSmallMedium) + "][fa_center][fa_middle][c_white]" + string(r.text));
    const Value tw = string_width(r.text);
    const Value scale = tw > 260 ? Value(260) / tw : Value(1);
    name[transform](scale, scale, f[image_angle]);
    name[draw](dx, dy - 146);
    if (r.text == "???") return;

    const Value key = f[createKey];
    if (f[createValue] != -1 && f[createValue] != 0 && !array_contains(global[lockedIntoSlotCards], key).truthy()) {
        badge(f, sprite::sBadgeValue, dx, dy, false, r.colour);
        folio(number_markup(f[createValue]))[draw](dx - 100, dy + 151);
    }
    if (f[createHp] > 0 && f[createType] != "City" && !array_contains(global[attackSpellsList], key).truthy()) {
        badge(f, sprite::sBadgeHP, dx, dy + 1, true, r.colour);
        folio(number_markup(f[createHp]))[draw](dx + 100, dy + 149);
    }
    const int count = key == "cVoidBramble" ? 2 : key == "cAncientSentinel" ? 5 : 0;
    if (count != 0) {
        const double step = 35;
        badge(f, sprite::sBadgeArmor, dx, dy - 2 * step, true, r.colour);
        folio(Value("[") + font_name(font::fSmallMedium) + "][fa_center][fa_middle]" + "[c_white]" + string(count))[draw](
            dx + 100, dy + 149 - 2 * step);
    }
    if (f[createAttack] > 0) {
        badge(f, sprite::sBadgeAttack, dx, dy + 1, true, r.colour);
        folio(Value("[") + font_name(font::fSmallMedium) + "][fa_center][fa_middle]" + string(f[createAttack]))[draw](
            dx - 98, dy + 149);
    }
    if (f[createType] == "Quest") draw_quest_icons();
    if (f[createType] == "City" && key != "cVoidNest" && key != "cVoidHive" && key != "cAncientEmpire") {
        int32_t a = sprite::sCityIconSun, b = sprite::sCityIconMoon;
        for (const TradeIcons& t : k_trade_icons)
            if (key == t.key) a = t.a, b = t.b;
        badge(f, a, dx - 98, dy + 149, true, c_white);
        badge(f, b, dx + 24, dy + 149, true, c_white);
        badge(f, sprite::sCityBadge, dx, dy, true, c_white);
        folio(number_markup(faerie_city_sell_value(key)))[draw](dx + 100, dy + 149);
    }
}

void open_tooltips(Frame& f, Row& r)
{
    const Value small = font_name(font::fSmall);
    if (card_type_get(r.key) == "Blueprint" && !array_contains(global[riteCards], r.key).truthy() &&
        card_known_check(r.key).truthy()) {
        text_box_recipe(r.key, Value());
        r.desc = f[text];
        if (r.key == "cTempleOfRitesBlueprint")
            r.flavour = r.flavour + "\n\n[" + small + "][scale,1][fa_center][fa_bottom][/slant][c_white]" +
                        string(card_name_get(r.key)) + " " + string_get("ui_cast_once");
    }
    text_box_text(r.desc, -1, r.flavour, -1, -1, false, r.letter);
    if (r.has_witch()) {
        // The witch's box stands 100 above the bottom of the camera's view (of the GUI where the
        // room has no camera).
        const Value camera = object::oCamera;
        const Value bottom = instance_exists(camera).truthy() ? camera[view_height] : display_get_gui_height();
        text_box_text(Value("[") + small + "][fa_center][fa_middle]" + r.witch_name + "  " + r.witch_markup, -1, "", -1,
                      bottom - 100, false, Value());
    }
}

void row_step(Frame& f, Row& r, Pass& pass, const Value& frame_sprite)
{
    const Value row_y = f[row1Y] + f[rowSpacing] * r.index;
    const bool visible = row_y > f[scroller_y] - 200 && row_y < f[scroller_y] + f[scroller_height];

    if (!gamepad() && !Value(f[scrollbar_dragging]).truthy() && visible) {
        const Value hw = sprite_get_width(frame_sprite) * 0.5, hh = sprite_get_height(frame_sprite) * 0.45;
        const Value cx = f[scroller_x] + f[selectX], cy = f[scroller_y] + row_y;
        const Value mx = device_mouse_x_to_gui(0), my = device_mouse_y_to_gui(0);
        if (point_in_rectangle(mx, my, cx - hw, cy - hh, cx + hw, cy + hh).truthy() &&
            mx < f[scroller_x] + f[scroller_width] && my < f[scroller_y] + f[scroller_height])
            f[menuOptionSelected] = r.index;
        else
            f[menuOptionSelected] = 999;
    }

    if (f[menuOptionSelected] == r.index && !r.header && out(f[waitToInteract])) {
        f[lastMenuItem] = Value(f[menuOptionSelected]);
        pass.close_hover = true;
        draw_sprite_ext(frame_sprite, 0, f[x] + f[selectX], row_y, 1.25, 1, 0, -1, 1);
        if (!instance_exists(object::oTextBox).truthy()) {
            open_tooltips(f, r);
            pass.opened = true;
        }
        pass.pane = true;
        pass.hovered = r;
        if (ds_list_find_index(global[known_cards_seen], r.key) == -1) ds_list_add(global[known_cards_seen], r.key);
    }

    if (!visible) return;
    draw_set_font(set_font(font::fSmall));
    if (r.header) draw_set_font(set_font(font::fSmallMedium));
    draw_set_halign(fa_right);
    draw_set_valign(fa_middle);
    draw_set_colour(c_white);
    const Value tw = string_width(r.text), fw = sprite_get_width(frame_sprite) * 0.75;
    const Value scale = tw > fw ? fw / tw : Value(1);
    draw_text_transformed(floor(f[x] + f[spellNameX]), floor(row_y), r.text, scale, scale, f[image_angle]);
    if (!r.header && r.sprite != -1)
        draw_sprite_ext(r.sprite, 0, f[x] + f[spellIconX], row_y - 7.5, 0.15, 0.15, f[image_angle], f[image_blend],
                        f[image_alpha]);
    double marker_offset = 0;
    if (r.has_witch()) {
        draw_sprite(r.witch_icon, 0, f[x] + f[spellIconX] + 45, row_y);
        marker_offset = 35;
    }
    draw_set_colour(k_marker_colour);
    draw_set_font(set_font(font::fSmallMedium));
    if (r.is_new) draw_text(floor(f[x] + f[spellIconX] + 50 + marker_offset), floor(row_y), "!!!");
    draw_set_colour(c_white);
}

// The panel, the header, the found count and the close prompt (which closes on Interact).
void header(Frame& f, Pass& pass)
{
    if (f[room] == knl_asset::room::Title) {
        f[overlayAlpha] = approach(f[overlayAlpha], f[overlayAlphaTarget], f[overlayAlphaFadeSpeed]);
        draw_set_alpha(f[overlayAlpha]);
        draw_set_colour(f[overlayColor]);
        draw_rectangle(-10, -10, f[room_width], f[room_height], false);
        draw_set_alpha(1);
    }
    pass.previous_item = f[lastMenuItem];

    const Value panel = sprite::sCompendiumPanel;
    shader_set(shader::shBurn);
    f[uvs] = sprite_get_uvs(panel, 0);
    const Value rect = f[uvs];
    shader_set_uniform_f(f[burnTexture], rect.at(0), rect.at(1), rect.at(2), rect.at(3));
    shader_set_uniform_f(f[v_Value], 1 - f[burnAlpha]);
    shader_set_uniform_f(f[PosX], f[burnXStart]);
    shader_set_uniform_f(f[PosY], f[burnYStart]);
    Value panel_w, panel_h;
    menus::PanelSize(panel, &panel_w, &panel_h);
    draw_sprite_stretched(panel, 0, 0, 0, panel_w, panel_h);
    shader_reset();
    f[burnAlpha] = clamp(f[burnAlpha] + f[burnAlphaRate], 0, 1);
    draw_set_alpha(f[burnAlpha]);

    const Value cx = f[x] + f[headerX];
    const Value title = folio(Value("[") + font_name(font::fMedium) + "][fa_center][fa_middle][c_white][sHeaderIconLeft] " +
                              string_get("ui_compendium") + " [sHeaderIconRight]");
    title[blend](c_white, f[burnAlpha]);
    title[draw](floor(cx), floor(f[headerY]));

    const Value total = ds_list_size(global[all_compendium_cards]);
    Value colour = c_white, star = "";
    if (f[totalCount] >= total) {
        colour = k_thumb_colour;
        star = " [sStarBitWhite] ";
    }
    const Value found = folio(Value("[") + font_name(font::fMediumish) + "][fa_center][fa_middle]" + star +
                              string(f[totalCount]) + "/" + string(total) + " " + string_get("ui_cards_found") + star);
    found[blend](colour, f[burnAlpha]);
    found[draw](floor(cx), f[foundCountY]);

    const Value close_text = string_get("ui_close");
    const Value cw = string_width(close_text);
    const Value close = folio(Value("[") + font_name(font::fMedium) + "][fa_center][fa_middle]" + close_text);
    close[blend](c_white, f[burnAlpha]);
    close[draw](floor(cx), f[buttonPromptY]);
    const Value hh = sprite_get_height(sprite::sKeyCap) * 0.6;
    if (point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), cx - cw * 0.6, f[buttonPromptY] - hh,
                           cx + cw * 0.6, f[buttonPromptY] + hh)
            .truthy() &&
        !Value(f[scrollbar_dragging]).truthy() && out(f[waitToInteract])) {
        f[lastMenuItem] = -1;
        pass.close_hover = true;
        draw_set_colour(c_white);
        const Value ha = string_height("A");
        const Value u = cx - cw * 0.5;
        draw_rectangle(u, f[buttonPromptY] + ha * 0.5, u + cw, f[buttonPromptY] + ha * 0.55, false);
        if (input_check_pressed(game::verb::INTERACT).truthy()) {
            instance_destroy();
            sound_limiter(sound::sndClose);
        }
    }
}

void rows(Frame& f, Pass& pass)
{
    if (!surface_exists(f[scroller_surface]).truthy())
        f[scroller_surface] = surface_create(f[scroller_width], f[scroller_height]);
    surface_set_target(f[scroller_surface]);
    draw_clear_alpha(0, 0);
    const Value frame_sprite = sprite::sMenuRowFrame;
    const Value master = global[compendium_master];
    // The text each row showed in this pass, kept for whoever inspects the screen.
    Value texts = Array({});
    for (int i = 0; f[menuOption] > i; ++i) {
        Row r;
        r.index = i;
        r.key = ds_grid_get(master, 0, i);
        if (r.key == -1) break;
        r.text = ds_grid_get(master, 1, i);
        r.header = array_contains(global[compendium_headers], r.key).truthy();
        if (r.header) {
            for (const Category& c : k_categories)
                if (r.key == c.header)
                    r.text = string_get(c.label) + " (" + string(f[c.count]) + "/" + string(global[c.total]) + ")";
        } else {
            card_row(f, r);
        }
        row_step(f, r, pass, frame_sprite);
        texts[i] = r.text;
    }
    f[rowText] = texts;
    draw_set_halign(fa_left);
    draw_set_valign(fa_top);
    surface_reset_target();
}

// The drawn rows on screen, the hovered card's pane, the scroll bar, the wheel and the thumb.
void scroller(Frame& f, const Pass& pass)
{
    draw_surface_stretched(f[scroller_surface], f[scroller_x], f[scroller_y], f[scroller_width], f[scroller_height]);
    if (pass.pane) detail_pane(f, pass.hovered);
    const bool show = f[menuOption] > 8;
    if (!Value(f[can_scroll]).truthy()) return;
    const Value bar_x = f[x] + f[scrollbar_x];
    const Value bar_right = bar_x + f[scrollbar_width];
    if (show)
        draw_rectangle_color(bar_x, f[scrollbar_top], bar_right, f[scrollbar_top] + f[scrollbar_height], k_track_colour,
                             k_track_colour, k_track_colour, k_track_colour, false);
    const Value range = f[scrollbar_height] - f[scrollbar_button_height];
    const Value thumb_y = clamp(f[scrollbar_top] + range * (f[row1Y] / -f[max_scroll_distance]), f[scrollbar_top], 9999);
    const Value thumb_bottom = thumb_y + f[scrollbar_button_height];
    // The drag moves the list further than the mouse when the thumb's track is shorter than the
    // list; a track no longer than the thumb has no such ratio, and the list follows the mouse.
    Value drag_ratio = 1;
    if (f[scrollbar_height] - f[max_scroll_distance] < f[scrollbar_button_min_height] && range > 0)
        drag_ratio = f[max_scroll_distance] / range;

    const Value my = device_mouse_y_to_gui(0);
    if (show && !gamepad() &&
        point_in_rectangle(device_mouse_x_to_gui(0), my, bar_x, thumb_y, bar_right, thumb_bottom).truthy() &&
        mouse_check_button_pressed(mb_left).truthy()) {
        f[scrollbar_dragging] = true;
        f[scrollbar_drag_point] = my;
        f[scrollbar_pos_point] = Value(f[row1Y]);
    }
    Value thumb_colour = f[scrollbar_button_color];
    if (Value(f[scrollbar_dragging]).truthy()) {
        if (show) {
            thumb_colour = f[scrollbar_button_color_down];
            f[row1Y] = clamp(f[scrollbar_pos_point] - (device_mouse_y_to_gui(0) - f[scrollbar_drag_point]) * drag_ratio,
                             -f[max_scroll_distance], f[row_border_size]);
            if (!mouse_check_button(mb_left).truthy()) {
                f[row1YTarget] = Value(f[row1Y]);
                f[scrollbar_dragging] = false;
            }
        }
    } else {
        if (mouse_wheel_down().truthy()) f[row1YTarget] -= f[scroll_distance];
        if (mouse_wheel_up().truthy()) f[row1YTarget] += f[scroll_distance];
        f[row1YTarget] = clamp(f[row1YTarget], -f[max_scroll_distance], f[row_border_size]);
        f[row1Y] = smooth_approach(f[row1Y], f[row1YTarget], f[scroll_smoothing_speed]);
    }
    if (show)
        draw_rectangle_color(bar_x, thumb_y, bar_right, thumb_bottom, thumb_colour, thumb_colour, thumb_colour,
                             thumb_colour, false);
}

} // namespace

KNL_EVENT(oCompendium, Create, 0)
{
    const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();
    const Value panel_w = sprite_get_width(sprite::sCompendiumPanel), panel_h = sprite_get_height(sprite::sCompendiumPanel);
    const Value list_w = sprite_get_width(sprite::sListRowMarker);
    f[windowCenterX] = gui_w * 0.5;
    f[windowCenterY] = gui_h * 0.5;
    f[x] = 19;
    f[y] = gui_h * 0.01;
    f[headerX] = panel_w * 0.4;
    f[headerY] = f[y] + 75;
    f[buttonPromptY] = f[y] + panel_h - 80;
    f[foundCountY] = f[headerY] + 40;
    f[row1Y] = f[y] + 154 + 40;
    f[rowSpacing] = 55;
    f[surfaceX1] = 40;
    f[surfaceY1] = f[y] + 125 + 35;
    f[surfaceY2] = f[y] + panel_h - 125;
    f[selectX] = f[surfaceX1] + list_w * 0.5 + 100;
    f[spellNameX] = f[selectX] + list_w * 0.3;
    f[spellIconX] = f[spellNameX] + 36;

    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[overlayAlphaFadeSpeed] = 0.1;
    f[overlayColor] = merge_color(6435918, c_black, 0.7);
    f[menuOption] = ds_list_size(global[all_compendium_cards]) + 11;
    f[menuOptionSelected] = 999;
    f[cursorSoundTrigger] = false;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[closed] = false;
    // The quest icons and the city values read the card of the row being drawn; none yet.
    f[createKey] = "";

    // The found counts, taken once: every known card in a category (not a warning or a caller).
    for (Category& c : k_categories) f[c.count] = 0;
    const Value known = global[known_cards];
    for (int i = 0; ds_list_size(known) > i; ++i) {
        const Value key = ds_list_find_value(known, i);
        const Value type = card_type_get(key);
        if (array_contains(global[non_compendium_cards], key).truthy()) continue;
        for (Category& c : k_categories)
            if (type == c.type) f[c.count] += 1;
    }
    Value total = 0;
    for (Category& c : k_categories) total = total + f[c.count];
    f[totalCount] = total;

    f[row1YTarget] = Value(f[row1Y]);
    f[row_border_size] = 26;
    f[scrollbar_track_color] = k_track_colour;
    f[scrollbar_button_color] = k_thumb_colour;
    f[scrollbar_button_color_down] = c_white;
    f[scroller_x] = 0;
    f[scroller_y] = f[row1Y] - f[row_border_size];
    f[scroller_width] = gui_w;
    f[scroller_height] = f[surfaceY2] - f[surfaceY1] - 2;
    f[scroller_surface] = surface_create(f[scroller_width], f[scroller_height]);
    f[scrollbar_x] = panel_w * 0.7;
    f[scrollbar_height] = f[surfaceY2] - f[surfaceY1];
    f[scrollbar_width] = 10;
    f[scrollbar_top] = Value(f[surfaceY1]);
    f[scroll_distance] = 200;
    f[scroll_smoothing_speed] = 0.35;
    const Value list_bottom = f[row1Y] + f[rowSpacing] * (f[menuOption] - 1);
    f[can_scroll] = list_bottom > f[scroller_height];
    f[max_scroll_distance] = list_bottom - f[scroller_height];
    f[scrollbar_button_min_height] = 80;
    f[scrollbar_button_height] = Value(f[scrollbar_button_min_height]);
    f[scrollbar_dragging] = false;
    f[scrollbar_drag_point] = 0;
    f[scrollbar_pos_point] = 0;

    menus::SetUpPanelBurn(f);
}

// The scroller surface is the screen's own: it goes with the screen, where each opening would
// otherwise leave one behind.
KNL_EVENT(oCompendium, Destroy, 0)
{
    if (surface_exists(f[scroller_surface]).truthy()) surface_free(f[scroller_surface]);
    f[scroller_surface] = -1;
    f[closed] = true;
}

KNL_EVENT(oCompendium, Draw, 64)
{
    if (f[burnAlpha] > 0.5 && f[waitToInteract] > 0) f[waitToInteract] -= 1;
    Pass pass;
    header(f, pass);
    // Closed by its prompt in this pass: no new scroller surface is made for a screen that has gone.
    if (!Value(f[closed]).truthy()) {
        rows(f, pass);
        scroller(f, pass);
    }

    if (out(f[waitToInteract]) &&
        (input_check_pressed(game::verb::BACK).truthy() || input_check_pressed(game::verb::PAUSE).truthy())) {
        audio_play_sound(sound::sndBack, 0, false);
        instance_destroy();
    }

    // The hover sound once per change of the hovered item; nothing hovered closes the tooltips.
    // A change closes the boxes of the item hovered before, never the ones this pass has just
    // opened for the new one: closed, they would leave a fading copy under the boxes the next pass
    // opens again, the same text twice.
    if (out(f[waitToInteract])) {
        if (pass.close_hover) {
            if (!Value(f[cursorSoundTrigger]).truthy() || pass.previous_item != f[lastMenuItem]) {
                f[cursorSoundTrigger] = true;
                sound_limiter(sound::sndHover);
                if (!pass.opened) menus::CloseTextBoxes();
            }
        } else {
            f[cursorSoundTrigger] = false;
            menus::CloseTextBoxes();
        }
    }
    draw_set_alpha(1);
}
