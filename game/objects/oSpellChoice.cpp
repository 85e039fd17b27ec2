// oSpellChoice: the modal screen over the paused board on which the player learns one of a few
// offered cards (spells, buildings, wonders, rewards). Create pauses the board; the first GUI draw
// builds the offer, every GUI draw then draws the screen and handles keys, pointer and the yes-or-no
// prompt; a confirmed card plays its closing animation, is learned and handed to the opener, and
// the screen ends. Destroy gives the board back.
#include <vector>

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

Var rememberedDaySpeed{"rememberedDaySpeed"}, windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, textAlpha{"textAlpha"};
Var textAlphaTarget{"textAlphaTarget"}, textY{"textY"}, fadeSpeed{"fadeSpeed"}, createList{"createList"};
Var golden{"golden"}, wonder{"wonder"}, chaosGateway{"chaosGateway"}, phoenixTamerWonder{"phoenixTamerWonder"};
Var menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"}, menuRowSelected{"menuRowSelected"};
Var cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"}, alarm{"alarm"};
Var prompting{"prompting"}, promptAnswer{"promptAnswer"}, promptedChoice{"promptedChoice"};
Var circleAngle{"circleAngle"}, circleAngleRate{"circleAngleRate"}, choiceAnimateCurve{"choiceAnimateCurve"};
Var choiceAnimatePercent{"choiceAnimatePercent"}, choiceScale{"choiceScale"}, choiceFlashX{"choiceFlashX"};
Var choiceFlashY{"choiceFlashY"}, choiceFlashAlpha{"choiceFlashAlpha"}, choiceFlashAlphaRate{"choiceFlashAlphaRate"};
Var choiceFlashScale{"choiceFlashScale"}, choiceFlashScaleRate{"choiceFlashScaleRate"};
Var item_choices{"item_choices"}, origin{"origin"}, purchaseCost{"purchaseCost"}, soldPotionX{"soldPotionX"};
Var soldPotionY{"soldPotionY"}, createSpell{"createSpell"}, text{"text"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var createName{"createName"}, createDesc{"createDesc"}, createFlavor{"createFlavor"}, createSprite{"createSprite"};
Var createColor{"createColor"}, createHp{"createHp"}, createAttack{"createAttack"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var room_width{"room_width"}, room_height{"room_height"}, draw{"draw"}, blend{"blend"}, transform{"transform"};
Var hoverStackTopID{"hoverStackTopID"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"}, daySpeed{"daySpeed"};
Var statsSpellPurchases{"statsSpellPurchases"}, tutorialFirstSpellPurchase{"tutorialFirstSpellPurchase"};
Var tutorialTextStep{"tutorialTextStep"}, achGoldenQuest{"achGoldenQuest"}, currentWitch{"currentWitch"};
Var peacefulMode{"peacefulMode"}, chaosGatewayCost{"chaosGatewayCost"}, spellPrerequisites{"spellPrerequisites"};
Var riteCards{"riteCards"}, chaosBannedSpells{"chaosBannedSpells"}, uniqueSpellCards{"uniqueSpellCards"};
Var phoenixEngulfingFlameID{"phoenixEngulfingFlameID"}, phoenixFiresOfIndustryID{"phoenixFiresOfIndustryID"};
Var phoenixRiseAgainID{"phoenixRiseAgainID"};
Var all_blueprints{"all_blueprints"}, wonders_base_list{"wonders_base_list"}, wonders_mid_list{"wonders_mid_list"};
Var chaos_gateway_buildings{"chaos_gateway_buildings"}, advancements_list{"advancements_list"};
Var known_blueprints{"known_blueprints"}, known_blueprints_names{"known_blueprints_names"};
Var v_key{"key"}, v_required{"required"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn sound_limiter{"sound_limiter"}, instance_destroy{"instance_destroy"}, instance_exists{"instance_exists"};
Fn animcurve_get_channel{"animcurve_get_channel"}, animcurve_channel_evaluate{"animcurve_channel_evaluate"};
Fn liquid_shader_create{"liquid_shader_create"}, liquid_shader{"liquid_shader"};
Fn ds_list_create{"ds_list_create"}, ds_list_destroy{"ds_list_destroy"}, ds_list_size{"ds_list_size"};
Fn ds_list_add{"ds_list_add"}, ds_list_find_index{"ds_list_find_index"}, ds_list_find_value{"ds_list_find_value"};
Fn ds_exists{"ds_exists"}, array_contains{"array_contains"}, array_length{"array_length"}, struct_get{"struct_get"};
Fn irandom{"irandom"}, wonder_owned_check{"wonder_owned_check"}, create_card{"create_card"};
Fn text_box_tutorial{"text_box_tutorial"}, text_box_text{"text_box_text"}, text_box_recipe{"text_box_recipe"};
Fn string_get{"string_get"}, set_font{"set_font"}, set_font_string{"set_font_string"}, string{"string"};
Fn card_stats_get{"card_stats_get"}, card_name_get{"card_name_get"}, spell_choice_wonder_sprite{"spell_choice_wonder_sprite"};
Fn approach{"approach"}, wave{"wave"}, merge_color{"merge_color"}, folio{"folio"};
Fn draw_set_alpha{"draw_set_alpha"}, draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};
Fn draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
Fn draw_set_font{"draw_set_font"}, string_width{"string_width"}, string_height{"string_height"};
Fn draw_roundrect_colour_ext{"draw_roundrect_colour_ext"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn mouse_check_button_pressed{"mouse_check_button_pressed"}, point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};

const Value k_game = object::oGame;
constexpr int k_max_tries = 1000;
constexpr double k_spacing = 400;
constexpr int32_t k_overlay_colour = 0x62344E;
constexpr int32_t k_familiar_colour = 0xB951ED;
// The name plate: the panels' dark purple (#1C1622), nearly opaque, a little wider and taller
// than the name.
constexpr int32_t k_plate_colour = 0x22161C;
constexpr double k_plate_alpha = 0.85, k_plate_margin_x = 14, k_plate_margin_y = 5;

bool flag(Frame& f, const Var& v) { return Value(f[v]).truthy(); }
bool listed(const Value& list, const Value& key) { return ds_list_find_index(list, key) != -1; }
bool in_array(const Value& array, const Value& key) { return array_contains(array, key).truthy(); }
bool input_open(Frame& f) { return Value(f[alarm][0]) == -1; }
Value markup_font(int32_t font_asset) { return Value("[") + set_font_string(font_asset) + "]"; }

// ---- the offer ----

// Whether a prerequisite record admits the key for this run, and the rite flag allows it.
bool admitted(const Value& record, const Value& key, const Value& known, bool rite_taken)
{
    const Value required = record[v_required];
    if (required != noone.number) {
        const int n = array_length(required).to_int();
        int learned = 0;
        for (int i = 0; i < n; ++i) {
            const Value need = required.at(i);
            if (need != noone.number && listed(known, need)) ++learned;
        }
        if (learned != n) return false;
    }
    const Value witch = struct_get(record, "witch");
    if (!witch.is_undefined() && witch != global[currentWitch]) return false;
    if (key == "cVoidLantern1" && Value(global[peacefulMode]).truthy()) return false;
    if (in_array(global[riteCards], key) && rite_taken) return false;
    if (in_array(global[chaosBannedSpells], key) && global[currentWitch] == "chaos") return false;
    return true;
}

void random_draw(Frame& f, Value pool)
{
    const Value choices = f[item_choices];
    const Value known = k_game[known_blueprints];
    const Value advancements = k_game[advancements_list];
    bool rite_taken = false;
    for (int tries = 0; tries < k_max_tries; ++tries) {
        const Value key = ds_list_find_value(pool, irandom(ds_list_size(pool) - 1));
        const bool from_advancements = pool == advancements;
        const bool known_key = listed(known, key) && key != "cChaosIron" && key != "cLuckySkull";
        if (!listed(choices, key) && (!known_key || from_advancements)) {
            if (from_advancements) {
                ds_list_add(choices, key);
            } else {
                const Value records = global[spellPrerequisites];
                const int n = array_length(records).to_int();
                for (int r = 0; r < n; ++r) {
                    const Value record = records.at(r);
                    if (record[v_key] != key || !admitted(record, key, known, rite_taken)) continue;
                    ds_list_add(choices, key);
                    if (in_array(global[riteCards], key)) rite_taken = true;
                }
            }
        }
        int limit = 3;
        if (flag(f, wonder)) limit += 1;
        if (wonder_owned_check("cLunatorium3").truthy()) limit += 1;
        if (ds_list_size(choices) == limit) break;
        // A purchase that found nothing learnable falls back to the advancements, which are
        // offered again and again.
        if (!flag(f, wonder) && !flag(f, chaosGateway) && tries >= k_max_tries - 1 && ds_list_size(choices) == 0) {
            pool = advancements;
            tries = 0;
        }
    }
}

void build_offer(Frame& f)
{
    f[createList] = false;
    f[item_choices] = ds_list_create();
    Value pool = k_game[all_blueprints];
    if (flag(f, wonder)) pool = k_game[wonders_base_list];
    if (flag(f, chaosGateway)) {
        pool = k_game[chaos_gateway_buildings];
        global[chaosGatewayCost] += 2;
    }
    const Value choices = f[item_choices];
    if (flag(f, golden)) {
        if (global[currentWitch] != "chaos" && global[currentWitch] != "phoenix") ds_list_add(choices, "cFamiliarFated");
        ds_list_add(choices, "cSword");
        ds_list_add(choices, "cMoondrop");
    } else if (flag(f, phoenixTamerWonder)) {
        if (global[phoenixEngulfingFlameID] == -1) ds_list_add(choices, "cEngulfingFlame");
        if (global[phoenixFiresOfIndustryID] == -1) ds_list_add(choices, "cFiresOfIndustry");
        if (global[phoenixRiseAgainID] == -1) ds_list_add(choices, "cRiseAgain");
    } else {
        random_draw(f, pool);
    }
}

// A choice that can offer nothing gives the paid potions back at the opener's spot and closes.
// The phoenix tamer's chest is one of them: with all three unique cards on the board it would
// otherwise stay open, with nothing to pick, over a paused board.
bool refund_if_empty(Frame& f)
{
    if (!flag(f, wonder) && !flag(f, chaosGateway) && !flag(f, phoenixTamerWonder)) return false;
    if (ds_list_size(f[item_choices]) != 0) return false;
    const Value cost = f[purchaseCost];
    const Value opener = f[origin];
    if (instance_exists(opener).truthy())
        With(opener, [&] {
            Frame& o = *Frame::Current();
            for (int i = 0; cost > i; ++i) create_card("cMana", o[soldPotionX], o[soldPotionY], true);
        });
    instance_destroy();
    return true;
}

// ---- the prompt ----

void open_choice_prompt(Frame& f, const Value& name, const Value& key)
{
    const bool advancement = listed(k_game[advancements_list], key);
    const bool rite = in_array(global[riteCards], key);
    const bool reward = flag(f, wonder) || flag(f, chaosGateway) || flag(f, golden) || flag(f, phoenixTamerWonder);
    const Value verb = string_get(advancement || reward ? "ui_choice_receive" : "ui_choice_learn");
    // The name's colour tells the kind of offer. The prompt's panel is dark, so the blue of a plain
    // purchase and the raspberry of a chaos gateway are the light shades of those colours that
    // read on it (5:1); the deep shades were lost against it.
    const char* colour = "[#5D94FF]";
    if (flag(f, wonder) || flag(f, golden) || flag(f, phoenixTamerWonder)) colour = "[#FFAB00]";
    if (flag(f, chaosGateway)) colour = "[#FF5AA5]";
    if (advancement) colour = "[#ED51B9]";
    if (rite) colour = "[#10F0FF]";
    const Value question = markup_font(font::fSmall) + "[fa_center][fa_middle]" + verb + " " + colour + name + "[c_white]" + "?";
    text_box_text(question, true);
    f[prompting] = true;
    f[promptedChoice] = key;
    sound_limiter(sound::sndSelect);
}

// ---- the frame ----

// Per-frame values of the highlight pass.
struct Pass {
    bool pointer_on_card = false;
    bool highlight_seen = false;
    Value previous_item;
    // The highlighted card's details box was opened in this pass.
    bool opened = false;
};

void title(Frame& f)
{
    const Value words = string_get(Value(global[tutorialFirstSpellPurchase]).truthy() ? "ui_choose_one" : "ui_learn_spell");
    f[textAlpha] = approach(f[textAlpha], f[textAlphaTarget], f[fadeSpeed]);
    if (flag(f, promptAnswer)) return;
    const Value shadow = folio(markup_font(font::fLarge) + "[fa_center][fa_middle][c_black]" + string(words));
    shadow[blend](0, f[textAlpha]);
    shadow[draw](f[windowCenterX], f[textY] + 4);
    const Value front = folio(markup_font(font::fLarge) + "[fa_center][fa_middle][c_white]" + string(words));
    front[blend](c_white, f[textAlpha]);
    front[draw](f[windowCenterX], f[textY]);
}

void keys(Frame& f, Pass& pass)
{
    pass.previous_item = f[lastMenuItem];
    const Value n = ds_list_size(f[item_choices]);
    if (n >= 1 && n <= 5) {
        Value items = Array({});
        for (int i = 0; n > i; ++i) items[i] = string(i + 1);
        f[menuItem] = items;
    }
    if (!input_open(f)) return;
    f[keyLeft] = input_check_pressed(game::verb::LEFT).truthy();
    f[keyRight] = input_check_pressed(game::verb::RIGHT).truthy();
    f[keyUp] = input_check_pressed(game::verb::UP).truthy();
    f[keyDown] = input_check_pressed(game::verb::DOWN).truthy();
    f[menuItemSelected] += Value(f[keyRight]).truthy() - int(Value(f[keyLeft]).truthy());
    const Value count = array_length(f[menuItem]);
    if (f[menuItemSelected] >= count) f[menuItemSelected] = 0;
    if (f[menuItemSelected] < 0) f[menuItemSelected] = count - 1;
}

// The waypoint blueprints list what they open, upright and white under the flavour.
Value waypoint_list(const Value& key)
{
    std::vector<const char*> cards;
    const bool phoenix = global[currentWitch] == "phoenix";
    if (key == "cFirstWaypointBlueprint") {
        cards = {"cTerrainRecycler", "cFireballBlueprint", "cBottleVillage"};
        if (!phoenix) cards.push_back("cFamiliarHealBlueprint");
    } else if (key == "cSecondWaypointBlueprint") {
        cards = {"cMagnet", "cNexusVillage", "cFreezeBlueprint", "cAutocaster"};
    } else if (key == "cThirdWaypointBlueprint") {
        cards = {"cBlacksmith", "cArmory", "cGemQuarry", "cTradeHub"};
        if (!phoenix) cards.push_back("cRevivalBlueprint");
    } else {
        return Value("");
    }
    Value out = Value("[/slant]") + markup_font(font::fSmall) + "[fa_center][fa_bottom][scale, 1][c_white]" + "\n\n" +
                string_get("ui_choice_waypoint");
    for (const char* c : cards) out = out + "\n" + card_name_get(c);
    return out;
}

// One candidate: its pointer test, its highlight, details box and pick, then its drawing.
struct Card {
    int index = 0;
    Value key, name, picture, desc, flavour, colour;
    bool advancement = false, rite = false, highlighted = false;
    Value x, y;
};

void highlight(Frame& f, Card& c, Pass& pass)
{
    if (input_player_source_get() != game::input_source::GAMEPAD && input_open(f)) {
        const Value hw = sprite_get_width(sprite::sCardFrame) * 0.5, hh = sprite_get_height(sprite::sCardFrame) * 0.5;
        if (point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), c.x - hw, c.y - hh, c.x + hw, c.y + hh)
                .truthy()) {
            f[menuItemSelected] = c.index;
            f[menuRowSelected] = 0;
            pass.pointer_on_card = true;
        }
    }
    if (f[menuItemSelected] != c.index) return;
    f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
    pass.highlight_seen = true;
    c.highlighted = true;
    if (f[menuRowSelected] != 0) return;

    if (!instance_exists(object::oTextBox).truthy() && !flag(f, promptAnswer)) {
        Value desc = c.desc;
        if (!c.advancement && !c.rite && !flag(f, chaosGateway) && !flag(f, golden) && !flag(f, phoenixTamerWonder)) {
            text_box_recipe(c.key, Value());
            desc = f[text];
        }
        text_box_text(desc, -1, c.flavour + waypoint_list(c.key));
        pass.opened = true;
    }
    if (!input_open(f)) return;
    const bool clicked = mouse_check_button_pressed(mb_left).truthy();
    if ((input_check_pressed(game::verb::INTERACT).truthy() && !clicked) || (clicked && pass.pointer_on_card))
        open_choice_prompt(f, c.name, c.key);
}

// The plate under a candidate's white name, centred on (cx, cy) and a little larger than the name:
// the name stands on whatever the board shows through the overlay and, for the highlighted card,
// on its white glow, where white alone does not read. The plate is the dark of the menus' panels.
void name_plate(const Value& name_width, const Value& name_height, const Value& cx, const Value& cy)
{
    const Value half_w = name_width * 0.5 + k_plate_margin_x, half_h = name_height * 0.5 + k_plate_margin_y;
    draw_set_alpha(k_plate_alpha);
    draw_roundrect_colour_ext(cx - half_w, cy - half_h, cx + half_w, cy + half_h, half_h, half_h, k_plate_colour,
                              k_plate_colour, false);
    draw_set_alpha(1);
}

void draw_card(Frame& f, Card& c)
{
    if (c.highlighted && input_open(f)) {
        const Value s = wave(2.06, 2.12, 1.2, 0);
        liquid_shader(sprite::sCardGlow, c.x, c.y, s, s, Value(), Value());
    }
    const bool answered = flag(f, promptAnswer);
    if (!answered || c.key == f[promptedChoice]) {
        const Value scale = f[choiceScale];
        draw_sprite_ext(c.picture, f[image_index], c.x, c.y, scale, scale, f[image_angle], f[image_blend], f[image_alpha]);
        draw_sprite_ext(sprite::sCardFrame, f[image_index], c.x, c.y, scale, scale, f[image_angle], c.colour, f[image_alpha]);
        if (c.key == "cFamiliarFated" && c.key != f[promptedChoice]) {
            draw_sprite_ext(sprite::sBadgeAttack, f[image_index], c.x, c.y + 1, scale, scale, f[image_angle], c.colour,
                            f[image_alpha]);
            folio(markup_font(font::fLarge) + "[fa_center][fa_middle]" + string(f[createAttack]))[draw](c.x - 98, c.y + 149);
            draw_sprite_ext(sprite::sBadgeHP, f[image_index], c.x, c.y, scale, scale, f[image_angle], k_familiar_colour,
                            f[image_alpha]);
            folio(markup_font(font::fLarge) + "[fa_center][fa_middle]" + "[c_white]" + string(f[createHp]))[draw](c.x + 100,
                                                                                                               c.y + 149);
        }
        if (answered) {
            f[choiceFlashX] = c.x;
            f[choiceFlashY] = c.y;
        }
    }
    if (answered) return;
    draw_set_font(set_font(font::fSmallMedium));
    const Value label = folio(markup_font(font::fSmallMedium) + "[fa_center][fa_middle][c_white]" + string(c.name));
    const Value w = string_width(c.name);
    const Value scale = w > 260 ? Value(260) / w : Value(f[choiceScale]);
    name_plate(w * scale, string_height(c.name) * scale, c.x, c.y - 146);
    label[transform](scale, scale, f[image_angle]);
    label[draw](c.x, c.y - 146);
}

void candidates(Frame& f, Pass& pass)
{
    const Value list = f[item_choices];
    if (!ds_exists(list, ds_type_list).truthy()) return;
    const int n = ds_list_size(list).to_int();
    const double spacing = n > 4 ? k_spacing * 0.85 : k_spacing;
    for (int i = 0; i < n; ++i) {
        Card c;
        c.index = i;
        c.key = ds_list_find_value(list, i);
        card_stats_get(c.key);
        c.name = f[createName];
        if (c.key == "cMoondrop") c.name = c.name + " x 2";
        c.picture = flag(f, wonder) ? spell_choice_wonder_sprite(c.key) : Value(f[createSprite]);
        c.desc = markup_font(font::fMedium) + "[fa_center][fa_top]" + c.name + "\n\n" + markup_font(font::fSmall) + f[createDesc];
        c.flavour = f[createFlavor];
        c.colour = f[createColor];
        c.advancement = listed(k_game[advancements_list], c.key);
        c.rite = in_array(global[riteCards], c.key);
        c.x = f[windowCenterX] - spacing * 0.5 * (n - 1) + spacing * i;
        c.y = f[windowCenterY] + 50;
        highlight(f, c, pass);
        draw_card(f, c);
    }
}

// The learned card, once the closing animation is over.
void learn_and_hand_over(Frame& f)
{
    Value chosen = f[promptedChoice];
    if (!listed(k_game[advancements_list], chosen) && !flag(f, golden)) {
        ds_list_add(k_game[known_blueprints], chosen);
        if (!listed(k_game[wonders_base_list], chosen) && !listed(k_game[wonders_mid_list], chosen) &&
            !in_array(global[uniqueSpellCards], chosen) && !flag(f, chaosGateway) && !flag(f, phoenixTamerWonder))
            ds_list_add(k_game[known_blueprints_names], card_name_get(chosen));
    }
    if (chosen == "cFamiliarFated") chosen = "cSummonFamiliarFated";
    const Value opener = f[origin];
    if (instance_exists(opener).truthy()) opener[createSpell] = chosen;
    instance_destroy();
}

void confirmed(Frame& f)
{
    if (!flag(f, promptAnswer)) return;
    menus::CloseTextBoxes();
    f[alarm][0] = 999;
    if (f[choiceScale] == 1) sound_limiter(sound::sndEntry);
    // The curve's position passing its end closes the screen as well: a curve that never comes
    // down to 0 would otherwise hold the board paused for good.
    if (f[choiceScale] > 0 && f[choiceAnimatePercent] < 1) {
        f[choiceAnimatePercent] += 0.02;
        f[choiceScale] = animcurve_channel_evaluate(f[choiceAnimateCurve], f[choiceAnimatePercent]);
        const Value s = f[choiceFlashScale] * 2.2;
        draw_sprite_ext(sprite::sCardGlow, f[image_index], f[choiceFlashX], f[choiceFlashY], s, s, f[image_angle],
                        f[image_blend], f[choiceFlashAlpha]);
        f[choiceFlashScale] += f[choiceFlashScaleRate];
        f[choiceFlashAlpha] -= f[choiceFlashAlphaRate];
        return;
    }
    learn_and_hand_over(f);
}

void hover_sound(Frame& f, const Pass& pass)
{
    if (!input_open(f)) return;
    if (!pass.highlight_seen) {
        f[cursorSoundTrigger] = false;
        return;
    }
    if (flag(f, cursorSoundTrigger) && pass.previous_item == f[lastMenuItem]) return;
    f[cursorSoundTrigger] = true;
    sound_limiter(sound::sndCursor);
    // The box of the card highlighted before goes; the one this pass opened for the new card stays,
    // or its fading copy would lie under the box the next pass opens again. A question asked in
    // this pass stays too: the pointer can land on a card and click it in one frame, and a
    // question closed unanswered would keep the input locked and the board paused for good.
    if (!pass.opened && !flag(f, prompting)) menus::CloseTextBoxes();
}

} // namespace

KNL_EVENT(oSpellChoice, Create, 0)
{
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    f[rememberedDaySpeed] = global[daySpeed];
    global[daySpeed] = 0;
    sound_limiter(sound::sndRite);
    menus::CloseTextBoxes();
    With(Value(object::oMouse), [&] { (*Frame::Current())[hoverStackTopID] = -1; });

    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[textAlpha] = 0;
    f[textAlphaTarget] = 1;
    f[textY] = display_get_gui_height() * 0.2 + 60;
    f[fadeSpeed] = 0.05;
    f[createList] = true;
    f[golden] = false;
    f[wonder] = false;
    f[chaosGateway] = false;
    f[phoenixTamerWonder] = false;
    f[menuItem] = Array({"Choice1", "Choice2", "Choice3"});
    f[menuItemSelected] = 0;
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[alarm][0] = 5;
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    f[circleAngle] = 0;
    f[circleAngleRate] = -0.02;
    f[choiceAnimateCurve] = animcurve_get_channel(knl_asset::curve::curveShrink, "curve1");
    f[choiceAnimatePercent] = 0;
    f[choiceScale] = 1.5;
    f[choiceFlashX] = 0;
    f[choiceFlashY] = 0;
    f[choiceFlashAlpha] = 1;
    f[choiceFlashAlphaRate] = 0.08;
    f[choiceFlashScale] = 1;
    f[choiceFlashScaleRate] = 0.009;
    liquid_shader_create();
}

// The alarm has no code: it only has to exist for the engine to count the input lock down.
KNL_EVENT(oSpellChoice, Alarm, 0) {}

KNL_EVENT(oSpellChoice, Destroy, 0)
{
    global[playerPaused] = false;
    global[cameraCanPan] = true;
    global[cameraCanZoom] = true;
    global[daySpeed] = f[rememberedDaySpeed];
    // A screen ended before its first draw built no list.
    const bool has_list = !flag(f, createList) && ds_exists(f[item_choices], ds_type_list).truthy();
    if (has_list && ds_list_size(f[item_choices]) != 0 && !flag(f, wonder) && !flag(f, chaosGateway))
        global[statsSpellPurchases] += 1;
    if (!Value(global[tutorialFirstSpellPurchase]).truthy()) {
        global[tutorialTextStep] = "spell purchase";
        text_box_tutorial();
        global[tutorialFirstSpellPurchase] = true;
    }
    if (flag(f, golden)) global[achGoldenQuest] = true;
    if (has_list) ds_list_destroy(f[item_choices]);
}

KNL_EVENT(oSpellChoice, Draw, 64)
{
    if (flag(f, createList)) build_offer(f);
    if (refund_if_empty(f)) return;

    f[overlayAlpha] = approach(f[overlayAlpha], f[overlayAlphaTarget], f[fadeSpeed]);
    draw_set_alpha(f[overlayAlpha]);
    draw_set_colour(merge_color(k_overlay_colour, 0, 0.5));
    draw_rectangle(-10, -10, f[room_width], f[room_height], false);
    draw_set_alpha(1);
    draw_sprite_stretched_ext(sprite::sBackgroundTexture, f[image_index], 0, 0, display_get_gui_width(),
                              display_get_gui_height(), c_white, 0.25);
    f[circleAngle] += f[circleAngleRate];
    draw_sprite_ext(sprite::sSpellCircle, 0, f[windowCenterX], f[windowCenterY], 1, 1, f[circleAngle], -1, 0.04);
    title(f);

    Pass pass;
    keys(f, pass);
    if (flag(f, prompting)) f[alarm][0] = 5;
    if (f[choiceScale] > 1 && !flag(f, promptAnswer)) f[choiceScale] = approach(f[choiceScale], 1, 0.1);
    candidates(f, pass);
    // A move with the keys closes the details box, but not a question the same pass asked.
    if (input_open(f) && !flag(f, prompting) &&
        (flag(f, keyUp) || flag(f, keyDown) || flag(f, keyLeft) || flag(f, keyRight)))
        menus::CloseTextBoxes();
    confirmed(f);
    hover_sound(f, pass);
}
