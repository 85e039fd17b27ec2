// oPause: the pause menu, placed by the board room's data. `paused` is the one request flag of
// pausing: whoever wants the game paused or resumed writes it, and the step carries the change
// out. Paused, the board is frozen (every instance but a few exempt ones deactivated) and the
// menu is drawn over a blurred snapshot of the last frame: Continue, Compendium, Options and
// Save and Quit, which asks first and then saves and goes back to the title.
#include "engine/script/calls.h"
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/spellbook_pause.h"
#include "game/scripts/menus/menu_screen.h"
#include "game/text_colours.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;
namespace shader = knl_asset::shader;

Var windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"};
Var overlayColor{"overlayColor"}, menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRowSelected{"menuRowSelected"}, cursorSoundTrigger{"cursorSoundTrigger"}, lastMenuItem{"lastMenuItem"};
Var waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var prompting{"prompting"}, promptAnswer{"promptAnswer"}, promptedChoice{"promptedChoice"};
Var paused_surface{"paused_surface"}, paused{"paused"}, pausedPrevious{"pausedPrevious"};
Var BlurIntensity{"BlurIntensity"}, texture{"texture"};
Var highlightScale{"highlightScale"}, highlightScaleStart{"highlightScaleStart"}, highlightScaleRate{"highlightScaleRate"};
Var v_Value{"Value"}, PosX{"PosX"}, PosY{"PosY"}, burnTexture{"burnTexture"};
Var burnXStart{"burnXStart"}, burnYStart{"burnYStart"}, burnAlpha{"burnAlpha"}, burnAlphaRate{"burnAlphaRate"};
Var keyUp{"keyUp"}, keyDown{"keyDown"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var devHideHUD{"devHideHUD"}, optionsPauseMinimized{"optionsPauseMinimized"}, grabbedCardID{"grabbedCardID"};
Var state{"state"}, cardBelow{"cardBelow"}, depth{"depth"}, y{"y"}, x{"x"}, z{"z"}, liftAmount{"liftAmount"};
Var target{"target"}, visible{"visible"}, room{"room"}, room_width{"room_width"}, room_height{"room_height"};
Var view_width{"view_width"}, view_height{"view_height"}, application_surface{"application_surface"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, image_angle{"image_angle"}, image_blend{"image_blend"};
Var draw{"draw"}, blend{"blend"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"}, sprite_get_uvs{"sprite_get_uvs"};
Fn merge_color{"merge_color"}, shader_get_uniform{"shader_get_uniform"}, shader_set{"shader_set"};
Fn shader_reset{"shader_reset"}, shader_set_uniform_f{"shader_set_uniform_f"};
Fn menu_highlight_animate_create{"menu_highlight_animate_create"}, menu_highlight_animate{"menu_highlight_animate"};
Fn input_check_pressed{"input_check_pressed"};
Fn audio_play_sound{"audio_play_sound"}, sound_limiter{"sound_limiter"};
Fn instance_exists{"instance_exists"}, instance_destroy{"instance_destroy"}, instance_create_layer{"instance_create_layer"};
Fn instance_activate_all{"instance_activate_all"}, instance_deactivate_all{"instance_deactivate_all"};
Fn instance_activate_object{"instance_activate_object"};
Fn surface_exists{"surface_exists"}, surface_create{"surface_create"}, surface_free{"surface_free"};
Fn surface_get_width{"surface_get_width"}, surface_get_height{"surface_get_height"};
Fn surface_set_target{"surface_set_target"}, surface_reset_target{"surface_reset_target"};
Fn surface_get_texture{"surface_get_texture"}, texture_get_uvs{"texture_get_uvs"};
Fn draw_surface{"draw_surface"}, draw_surface_stretched{"draw_surface_stretched"};
Fn draw_set_alpha{"draw_set_alpha"}, draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};
Fn draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched{"draw_sprite_stretched"};
Fn window_has_focus{"window_has_focus"}, approach{"approach"}, clamp{"clamp"};
Fn array_length{"array_length"}, folio{"folio"}, string_get{"string_get"}, set_font_string{"set_font_string"};
Fn text_box_text{"text_box_text"}, show_debug_message{"show_debug_message"};

const Value k_camera = object::oCamera;

// The objects that keep running while the board is frozen: input, the game manager, the camera,
// room transitions, the pointer, the music, the options screen and the familiar panel.
constexpr int32_t k_exempt[] = {object::obj_input_manager, object::oGame,  object::oCamera, object::oRoomTransition,
                                object::oMouse,            object::oMusic, object::oOptions, object::oFamiliarTracker};

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }
bool truthy(const Value& v) { return v.truthy(); }

// Calls a function that another part of the game supplies (the saved games' save_game, the store
// client's overlay queries) by its name, looked up when it is needed: a game without it answers
// undefined instead of failing to start, and the call reaches it once it is there.
Value call_by_name(const char* name)
{
    const int32_t id = FunctionIdOf(name);
    if (id < 0) return Value();
    RValue method;
    MakeMethodValue(&method, id, nullptr);
    return Value::Adopt(method)();
}

// ---- the four buttons ----

KNL_METHOD(pause_continue)
{
    f[paused] = false;
    return f.ret();
}

KNL_METHOD(pause_compendium)
{
    instance_create_layer(f[x], f[y], "Instances", object::oCompendium);
    sound_limiter(sound::sndMenuOpen);
    return f.ret();
}

KNL_METHOD(pause_options)
{
    instance_create_layer(f[x], f[y], "Instances", object::oOptions);
    sound_limiter(sound::sndMenuOpen);
    return f.ret();
}

// Save and Quit asks first; the answer comes back in promptAnswer and prompting.
KNL_METHOD(pause_save_quit)
{
    text_box_text(Value("[") + set_font_string(font::fSmall) + "][fa_center][fa_middle]" +
                      string_get("ui_save_quit_confirm"),
                  true);
    f[prompting] = true;
    f[promptedChoice] = "quit";
    sound_limiter(sound::sndMenuOpen);
    return f.ret();
}

struct Button {
    const char* label_key;
    RValue* (*handler)(CInstance*, CInstance*, RValue*, int32_t, RValue**);
};
const Button k_buttons[] = {{"ui_continue", pause_continue},
                            {"ui_compendium", pause_compendium},
                            {"ui_options", pause_options},
                            {"ui_save_quit", pause_save_quit}};

// ---- pausing and resuming ----

void pause_procedure()
{
    audio_play_sound(sound::sndSelect, 0, false);
    menus::CloseTextBoxes();
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    global[devHideHUD] = false;
}

void resume_procedure(Frame& f)
{
    if (!instance_exists(object::oRoomTransition).truthy()) audio_play_sound(sound::sndClose, 0, false);
    instance_activate_all();
    surface_free(f[paused_surface]);
    f[paused_surface] = -1;
    f[overlayAlpha] = 0;
    f[menuItemSelected] = 0;
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    global[playerPaused] = false;
    global[cameraCanPan] = true;
    global[cameraCanZoom] = true;
    f[burnAlpha] = 0;
}

// The store client's overlay is open (false without a store client).
bool store_overlay_open()
{
    return call_by_name("steam_is_overlay_enabled").truthy() && call_by_name("steam_is_overlay_activated").truthy();
}

// The freeze: the dragged card put down where it is, the board deactivated but for the exempt
// objects, and the last frame kept as the snapshot the menu draws behind itself.
void freeze(Frame& f)
{
    const Value grabbed = global[grabbedCardID];
    if (grabbed != noone.number && instance_exists(grabbed).truthy()) {
        With(grabbed, [&] {
            f[state] = "placed";
            f[cardBelow] = noone.number;
            f[depth] = 0;
            f[y] += f[liftAmount];
            f[z] = Value(f[liftAmount]);
        });
    }
    // Whatever shuts on a pause must see it before it is put to sleep: the panel's own drawing
    // would not run again until play resumes.
    game::spellbook::ShutForPause();
    instance_deactivate_all(true);
    for (const int32_t exempt : k_exempt) instance_activate_object(exempt);
    f[paused_surface] = surface_create(surface_get_width(f[application_surface]), surface_get_height(f[application_surface]));
    surface_set_target(f[paused_surface]);
    draw_surface(f[application_surface], 0, 0);
    surface_reset_target();
}

// The quit, once confirmed: a transition to the title, the world active again for the save,
// the save, and the HUD hidden until the room changes. It runs once per confirmed answer: the
// answer is used up here, so no later pass starts a second transition or writes a second save.
void quit(Frame& f)
{
    const Value transition = instance_create_layer(f[x], f[y], "Instances", object::oRoomTransition);
    transition[target] = knl_asset::room::Title;
    instance_activate_all();
    if (FunctionIdOf("save_game") < 0) show_debug_message("oPause: no save_game in this game; quitting without a save");
    call_by_name("save_game");
    global[devHideHUD] = true;
    With(object::oHUD, [&] { f[visible] = false; });
    f[promptAnswer] = false;
}

void draw_snapshot(Frame& f)
{
    shader_set(shader::shBlur);
    const Value rect = texture_get_uvs(surface_get_texture(f[paused_surface]));
    shader_set_uniform_f(f[texture], rect.at(0), rect.at(1), rect.at(2), rect.at(3));
    shader_set_uniform_f(f[BlurIntensity], 0.25);
    draw_surface_stretched(f[paused_surface], 0, 0, k_camera[view_width], k_camera[view_height]);
    shader_reset();
}

void draw_overlay(Frame& f)
{
    f[overlayAlpha] = approach(f[overlayAlpha], f[overlayAlphaTarget], f[overlayAlphaFadeSpeed]);
    draw_set_alpha(f[overlayAlpha]);
    draw_set_colour(f[overlayColor]);
    draw_rectangle(-10, -10, f[room_width], f[room_height], false);
    draw_set_alpha(1);
    const Value corner_alpha = f[overlayAlpha] - 0.2;
    draw_sprite_ext(sprite::sCornerTopLeft, 0, 0, 0, f[image_xscale], f[image_yscale], f[image_angle], f[image_blend],
                    corner_alpha);
    draw_sprite_ext(sprite::sCornerBottomRight, 0, display_get_gui_width(), display_get_gui_height(), f[image_xscale],
                    f[image_yscale], f[image_angle], f[image_blend], corner_alpha);
}

// The panel burns in from the middle of its right edge; it is never drawn taller than the GUI and
// runs the GUI's whole width.
void draw_panel(Frame& f)
{
    const Value panel = sprite::sCompendiumPanel;
    shader_set(shader::shBurn);
    const Value rect = sprite_get_uvs(panel, 0);
    shader_set_uniform_f(f[burnTexture], rect.at(0), rect.at(1), rect.at(2), rect.at(3));
    shader_set_uniform_f(f[v_Value], 1 - f[burnAlpha]);
    shader_set_uniform_f(f[PosX], f[burnXStart]);
    shader_set_uniform_f(f[PosY], f[burnYStart]);
    Value width, height;
    menus::PanelSize(panel, &width, &height);
    draw_sprite_stretched(panel, 0, 0, 0, width, height);
    shader_reset();
    f[burnAlpha] = clamp(f[burnAlpha] + f[burnAlphaRate], 0, 1);
}

// The buttons; answers whether one of them was the selected one in this pass.
bool draw_buttons(Frame& f)
{
    const int count = array_length(f[menuItem]).to_int();
    const double spacing = 60;
    const Value offset = spacing * 0.5 * (count - 1);
    const Value font_tag = Value("[") + set_font_string(font::fMedium) + "]";
    const Value button_sprite = sprite::sMenuRowFrame;
    bool hovered = false, any_selected = false;
    for (int i = 0; i < count; ++i) {
        Value colour = game::k_menu_item_colour;
        bool selected = false;
        const Button& button = k_buttons[i < 4 ? i : 3];
        const Value label = string_get(button.label_key);
        const Value bx = f[menuOriginX];
        const Value by = f[menuOriginY] - offset + Value(spacing * i);

        if (menus::PointerSelects(f, button_sprite, bx, by)) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 0;
            hovered = true;
        }

        if (f[menuItemSelected] == i) {
            f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
            any_selected = true;
            selected = true;
            if (f[waitToInteract] == 0 && menus::Activated(hovered)) Bind(Method(button.handler), f.self())();
        }

        if (selected && f[waitToInteract] == 0) {
            menu_highlight_animate(button_sprite, bx, by, f[highlightScale], f[highlightScale]);
            colour = "[c_white]";
        }

        const Value element = folio(font_tag + "[fa_center][fa_middle]" + colour + label);
        element[blend](c_white, f[burnAlpha]);
        element[draw](bx, by);

        if (i == 0)
            draw_sprite_ext(sprite::sMenuOrnament, 0, bx, by - spacing * 1.8, 1, 1, 0, -1, f[burnAlpha]);
        if (i == count - 1)
            draw_sprite_ext(sprite::sMenuOrnament, 0, bx, by + spacing * 1.8, 1, 1, 0, -1, f[burnAlpha]);
    }
    return any_selected;
}

} // namespace

KNL_EVENT(oPause, Create, 0)
{
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = sprite_get_width(sprite::sCompendiumPanel) * 0.5 - 70;
    f[menuOriginY] = Value(f[windowCenterY]);
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.8;
    f[overlayAlphaFadeSpeed] = 0.1;
    f[overlayColor] = merge_color(6435918, c_black, 0.7);
    f[menuItem] = Array({"Continue", "Compendium", "Options", "Save and Quit"});
    f[menuItemSelected] = 0;
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[prompting] = false;
    f[promptAnswer] = false;
    f[promptedChoice] = -1;
    f[paused_surface] = -1;
    f[paused] = false;
    f[pausedPrevious] = Value(f[paused]);
    f[BlurIntensity] = shader_get_uniform(shader::shBlur, "BlurIntensity");
    f[texture] = shader_get_uniform(shader::shBlur, "Texture");
    f[highlightScale] = 1;
    f[highlightScaleStart] = Value(f[highlightScale]);
    f[highlightScaleRate] = 0.05;
    menu_highlight_animate_create();
    menus::SetUpPanelBurn(f);
}

KNL_EVENT(oPause, Step, 0)
{
    // The pause verb opens the menu; while it is open the same verb closes it through the back
    // check of the GUI pass.
    if (pressed(game::verb::PAUSE) && global[playerPaused] == false) {
        f[waitToInteract] = Value(f[waitToInteractSet]);
        f[paused] = !truthy(f[paused]);
    }

    if (f[paused] != f[pausedPrevious]) {
        f[pausedPrevious] = Value(f[paused]);
        if (truthy(f[paused])) pause_procedure();
        else resume_procedure(f);
    }

    // The automatic pause: the window left with "pause minimized" on, or the store overlay open;
    // never while another screen has the player, after a confirmed quit, in a room transition or
    // in the opening.
    if (global[playerPaused] == false && f[promptedChoice] != "quit" &&
        !instance_exists(object::oRoomTransition).truthy() && !instance_exists(object::oOpening).truthy() &&
        ((truthy(global[optionsPauseMinimized]) && !window_has_focus().truthy()) || store_overlay_open()))
        f[paused] = true;

    // The menu never stays open in the title room.
    if (f[room] == knl_asset::room::Title) f[paused] = false;
}

// Room start: a menu paused when the room changed resumes in the new room.
KNL_EVENT(oPause, Other, 4) { f[paused] = false; }

KNL_EVENT(oPause, Draw, 74)
{
    if (!truthy(f[paused])) return;
    if (f[burnAlpha] > 0.5 && f[waitToInteract] > 0) f[waitToInteract] -= 1;
    if (f[highlightScale] > f[highlightScaleStart]) f[highlightScale] -= f[highlightScaleRate];

    // The first pass after pausing only freezes the board; so does any pass that finds the
    // snapshot gone.
    if (!surface_exists(f[paused_surface]).truthy()) {
        freeze(f);
        return;
    }
    // The options screen draws itself; the menu draws nothing under it.
    if (instance_exists(object::oOptions).truthy()) return;

    draw_snapshot(f);
    draw_overlay(f);

    const Value previous_last_item = f[lastMenuItem];
    const int count = array_length(f[menuItem]).to_int();
    if (f[waitToInteract] == 0) menus::ReadDirections(f, count);

    // A prompt, the options screen or the compendium holds the menu's input.
    if (truthy(f[prompting]) || instance_exists(object::oOptions).truthy() ||
        instance_exists(object::oCompendium).truthy())
        f[waitToInteract] = Value(f[waitToInteractSet]);

    draw_panel(f);
    const bool any_selected = draw_buttons(f);

    if (truthy(f[promptAnswer]) && f[promptedChoice] == "quit") quit(f);

    // Back: Escape closes the menu (the resume follows in the next step).
    if (f[waitToInteract] == 0 && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) f[paused] = false;

    // The cursor sound and the highlight's pop, once per change of the selected button.
    if (f[waitToInteract] == 0) menus::SelectionFeedback(f, any_selected, previous_last_item, sound::sndHover, 1.2, 1.3);
}
