// oOpening: the chosen witch's introduction at the start of a new run, over the board: a backdrop
// drawn plain and again through the haze shader, a strip along the bottom, a burn sprite, the
// witch's portrait, her header and text, and after five seconds a Begin button. The game stays
// paused and the heads-up display hidden until the button is used; then the gameplay music takes
// over, play resumes and the opening burns away over twenty frames. When it goes it records
// whether the run plays with advanced settings other than the defaults.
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

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, overlayColor{"overlayColor"};
Var overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"}, menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRow{"menuRow"}, menuRowSelected{"menuRowSelected"}, prompting{"prompting"}, promptAnswer{"promptAnswer"};
Var promptedChoice{"promptedChoice"}, cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"};
Var waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var textAlpha{"textAlpha"}, textAlphaTarget{"textAlphaTarget"}, fadeSpeed{"fadeSpeed"};
Var v_Value{"Value"}, PosX{"PosX"}, PosY{"PosY"}, texture{"texture"}, burnSprite{"burnSprite"};
Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, Power{"Power"}, Width{"Width"}, Speed{"Speed"};
Var CurrentTime{"CurrentTime"}, dropTexture{"dropTexture"}, witchSprite{"witchSprite"}, headerText{"headerText"};
Var bodyText{"bodyText"}, text{"text"}, uvs{"uvs"};
Var playerPaused{"playerPaused"}, devBuild{"devBuild"}, devHideHUD{"devHideHUD"}, currentWitch{"currentWitch"};
Var achAdvancedSettings{"achAdvancedSettings"}, music_sound_id{"music_sound_id"};
Var last_played_gameplay_track{"last_played_gameplay_track"}, setup_gameplay_music{"setup_gameplay_music"};
Var image_index{"image_index"}, image_angle{"image_angle"}, image_blend{"image_blend"}, image_alpha{"image_alpha"};
Var draw{"draw"}, get_width{"get_width"}, wrap{"wrap"}, line_height{"line_height"}, blend{"blend"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn merge_color{"merge_color"}, approach{"approach"}, get_timer{"get_timer"};
Fn shader_get_uniform{"shader_get_uniform"}, shader_set{"shader_set"}, shader_reset{"shader_reset"};
Fn shader_set_uniform_f{"shader_set_uniform_f"}, sprite_get_uvs{"sprite_get_uvs"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched{"draw_sprite_stretched"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn input_player_source_get{"input_player_source_get"}, input_check_pressed{"input_check_pressed"};
Fn mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn instance_destroy{"instance_destroy"}, audio_stop_sound{"audio_stop_sound"}, sound_limiter{"sound_limiter"};
Fn string{"string"}, string_get{"string_get"}, set_font_string{"set_font_string"}, folio{"folio"};
Fn array_length{"array_length"};

const Value k_burn_shader = knl_asset::shader::shBurn;
const Value k_haze_shader = knl_asset::shader::shHaze;
const Value k_music = object::oMusic;

// Each advanced setting beside its default.
Var k_settings[6][2] = {
    {Var{"settingsDayLength"}, Var{"settingsDayLengthDefault"}},
    {Var{"settingsMoondropRate"}, Var{"settingsMoondropRateDefault"}},
    {Var{"settingsSpellCostRate"}, Var{"settingsSpellCostRateDefault"}},
    {Var{"settingsEnemyFrequency"}, Var{"settingsEnemyFrequencyDefault"}},
    {Var{"settingsFaerieCityFrequency"}, Var{"settingsFaerieCityFrequencyDefault"}},
    {Var{"settingsStartingSize"}, Var{"settingsStartingSizeDefault"}},
};

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }

// The Begin button: play resumes, and the gameplay music takes over from the opening's.
KNL_METHOD(opening_begin)
{
    f[textAlphaTarget] = 0;
    global[playerPaused] = false;
    global[devHideHUD] = false;
    f[waitToInteract] = 999;
    sound_limiter(sound::sndBegin);
    audio_stop_sound(k_music[music_sound_id]);
    k_music[last_played_gameplay_track] = -1;
    k_music[setup_gameplay_music]();
    return f.ret();
}

// The four texture coordinates of a sprite's frame 0 into a shader's vec4.
void frame_uvs(Frame& f, const Value& spr, const Value& handle)
{
    f[uvs] = sprite_get_uvs(spr, 0);
    const Value u = f[uvs];
    shader_set_uniform_f(handle, u.at(0), u.at(1), u.at(2), u.at(3));
}

// The button cycle: one button, shown and usable once the wait is over, confirmed by the verb
// without a click or by a click on it, with the cursor sound when the pointer comes onto it.
// The button is the screen's only control, so it holds the focus whether or not the pointer is
// on it: Enter, Space (the key that starts time on the board) and a gamepad's confirm press it,
// and a player without a mouse is never stuck here. A click still counts only on the button.
void button_cycle(Frame& f)
{
    bool hovered = false, any_highlighted = false;
    const Value previous = f[lastMenuItem];
    f[menuItemSelected] = 0;
    const bool idle = f[waitToInteract] == 0;
    const int count = array_length(f[menuItem]).to_int();
    const double measure = sprite_get_height(sprite::sSaveBand).real();
    for (int i = 0; i < count; ++i) {
        Value colour = "[c_white]";
        const Value font_tag = Value("[") + set_font_string(font::fMedium) + "]";
        bool highlighted = false;
        int frame = 0;
        const Value label = string_get("ui_begin");
        const double bx = Value(f[menuOriginX]).real();
        const double by = Value(f[menuOriginY]).real() + 0.45 * measure - 30 * (count - 1) + 60 * i;
        if (input_player_source_get() != game::input_source::GAMEPAD && idle) {
            if (menus::PointerWithin(bx, by, sprite_get_width(sprite::sBackButton).real() * 0.5,
                                     sprite_get_height(sprite::sBackButton).real() * 0.5)) {
                f[menuItemSelected] = i;
                f[menuRowSelected] = 0;
                hovered = true;
            }
        }
        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
            any_highlighted = true;
            highlighted = true;
            const bool space = pressed(game::verb::TIMER_TOGGLE) && !mouse_check_button_pressed(mb_left).truthy();
            if (f[menuRowSelected] == 0 && idle && (menus::Activated(hovered) || space))
                Bind(Method(opening_begin), f.self())();
        }
        if (idle) {
            if (highlighted) {
                frame = 1;
                colour = "[c_black]";
            }
            draw_sprite_ext(sprite::sBackButton, frame, bx, by, 1, 1, f[image_angle], f[image_blend], f[image_alpha]);
            folio(font_tag + "[fa_center][fa_middle]" + colour + label)[draw](bx, by);
        }
    }
    // The cursor sound greets the pointer coming onto the button; the focus it always has is no move.
    if (f[waitToInteract] == 0) menus::AnnounceHighlight(f, any_highlighted && hovered, previous);
}

} // namespace

KNL_EVENT(oOpening, Create, 0)
{
    global[playerPaused] = true;
    if (global[devBuild] == false) global[devHideHUD] = true;
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    // The menu state every screen carries; only the item, its highlight and the wait play a part.
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[overlayColor] = merge_color(6435918, c_black, 0.5);
    f[overlayAlphaFadeSpeed] = 0.05;
    f[menuItem] = Array({"Choice1"});
    f[menuItemSelected] = 0;
    f[menuRow] = Array({"Row1", "Row2"});
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = global[devBuild] == true ? 5 : 300;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    f[textAlpha] = 1;
    f[textAlphaTarget] = 1;
    f[fadeSpeed] = 0.05;
    f[v_Value] = shader_get_uniform(k_burn_shader, "Value");
    f[PosX] = shader_get_uniform(k_burn_shader, "PosX");
    f[PosY] = shader_get_uniform(k_burn_shader, "PosY");
    f[texture] = shader_get_uniform(k_burn_shader, "Texture");
    f[burnSprite] = sprite::sOpeningBurn;
    f[burnXStart] = 0.5;
    f[burnYStart] = 0.25;
    f[Power] = shader_get_uniform(k_haze_shader, "Power");
    f[Width] = shader_get_uniform(k_haze_shader, "Width");
    f[Speed] = shader_get_uniform(k_haze_shader, "Speed");
    f[CurrentTime] = shader_get_uniform(k_haze_shader, "time");
    f[dropTexture] = shader_get_uniform(k_haze_shader, "Texture");
    // The texts are looked up once: a change of language while the opening shows keeps them.
    f[witchSprite] = sprite::sOpeningCelestial;
    f[headerText] = string_get("ui_opening_header_celestial");
    f[bodyText] = string_get("ui_opening_celestial");
    const Value witch = global[currentWitch];
    if (witch == "chaos") {
        f[witchSprite] = sprite::sOpeningChaos;
        f[headerText] = string_get("ui_opening_header_chaos");
        f[bodyText] = string_get("ui_opening_chaos");
    } else if (witch == "chef") {
        f[witchSprite] = sprite::sOpeningChef;
        f[headerText] = string_get("ui_opening_header_culinary");
        f[bodyText] = string_get("ui_opening_culinary");
    } else if (witch == "phoenix") {
        f[witchSprite] = sprite::sOpeningPhoenix;
        f[headerText] = string_get("ui_opening_header_phoenix");
        f[bodyText] = string_get("ui_opening_phoenix");
    }
    f[text] = Value("[fa_left][fa_middle][") + set_font_string(font::fMediumish) + "][#ED51B9]" + string(f[headerText]) +
              "\n\n[c_white][" + set_font_string(font::fSmall) + "]" + string(f[bodyText]);
}

KNL_EVENT(oOpening, Draw, 64)
{
    if (f[textAlphaTarget] == 1) {
        global[playerPaused] = true;
        global[devHideHUD] = true;
    }
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    const Value gui_w = display_get_gui_width(), gui_h = display_get_gui_height();

    // The backdrop, plain and then hazed.
    const Value backdrop = sprite::sHeraldBackdrop;
    draw_sprite_stretched_ext(backdrop, 0, -50, -50, gui_w + 100, sprite_get_height(backdrop) + 100, -1, f[textAlpha]);
    shader_set(k_haze_shader);
    frame_uvs(f, backdrop, f[dropTexture]);
    shader_set_uniform_f(f[Power], 0.02);
    shader_set_uniform_f(f[Width], 0.08);
    shader_set_uniform_f(f[Speed], 0.7);
    shader_set_uniform_f(f[CurrentTime], get_timer() / 1000000);
    draw_sprite_stretched_ext(backdrop, 0, -50, -50, gui_w + 100, gui_h + 100, -1, f[textAlpha]);
    shader_reset();

    // The strip along the bottom.
    const Value footer_h = sprite_get_height(sprite::sGroundStrip);
    draw_sprite_stretched_ext(sprite::sGroundStrip, f[image_index], 0, gui_h - footer_h, gui_w, footer_h, -1,
                              f[textAlpha]);

    // The burn layer, burning away as the opening fades.
    shader_set(k_burn_shader);
    frame_uvs(f, f[burnSprite], f[texture]);
    shader_set_uniform_f(f[v_Value], 1 - f[textAlpha]);
    shader_set_uniform_f(f[PosX], f[burnXStart]);
    shader_set_uniform_f(f[PosY], f[burnYStart]);
    const Value burn_w = sprite_get_width(f[burnSprite]);
    draw_sprite_stretched(f[burnSprite], f[image_index], f[windowCenterX] - burn_w * 0.8, 0, burn_w * 1.6, gui_h);
    shader_reset();

    if (f[textAlphaTarget] == 1) draw_sprite(f[witchSprite], 0, f[windowCenterX], f[windowCenterY] * 2);

    f[textAlpha] = approach(f[textAlpha], f[textAlphaTarget], f[fadeSpeed]);
    if (f[textAlpha] == 0) instance_destroy();

    // The text, centred by the width it had with the wrap of the frame before.
    const Value element = folio(f[text]);
    const Value text_w = element[get_width]();
    element[wrap](450, -1, false);
    element[line_height](25, -1);
    element[blend](c_white, f[textAlpha]);
    element[draw](f[windowCenterX] - text_w * 0.5, f[windowCenterY] - 50);

    button_cycle(f);
}

KNL_EVENT(oOpening, Destroy, 0)
{
    for (const auto& pair : k_settings) {
        if (global[pair[0]] != global[pair[1]]) {
            global[achAdvancedSettings] = true;
            return;
        }
    }
}
