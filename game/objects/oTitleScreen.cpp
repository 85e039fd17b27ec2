// oTitleScreen: the title screen, one instance in the title room. Every visit plays the opening
// sequence (a black hold, the splash image fading in with a sting and a line typing itself in,
// a hold, the image fading out and the title music starting, a second black hold, the black
// layer fading out) over the main menu, which takes the player's choices once the black layer
// has gone: Play, Compendium (with a global progress file), Options, Exit and the More link.
#include <algorithm>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/objects/title_art_parts.h"
#include "game/scripts/menus/menu_screen.h"
#include "game/text_colours.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"}, cursorSoundTrigger{"cursorSoundTrigger"};
Var lastMenuItem{"lastMenuItem"}, waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var splashTimer{"splashTimer"}, splashBlack{"splashBlack"}, splashImage{"splashImage"}, transitionSpd{"transitionSpd"};
Var v_OUT{"OUT"}, v_IN{"IN"}, splashBlackPercent{"splashBlackPercent"}, splashImagePercent{"splashImagePercent"};
Var splashImageLeading{"splashImageLeading"}, splashTextScale{"splashTextScale"}, splashTextSparkle{"splashTextSparkle"};
Var highlightScale{"highlightScale"}, highlightScaleStart{"highlightScaleStart"}, highlightScaleRate{"highlightScaleRate"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var devBuild{"devBuild"}, versionNumber{"versionNumber"}, play_title_music{"play_title_music"};
Var x{"x"}, y{"y"}, image_angle{"image_angle"}, image_blend{"image_blend"}, application_surface{"application_surface"};
Var direction{"direction"}, sprite_index{"sprite_index"}, moveSpd{"moveSpd"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, scaleRate{"scaleRate"};
Var typewriter_in{"typewriter_in"}, typewriter_ease{"typewriter_ease"}, blend{"blend"}, transform{"transform"};
Var draw{"draw"}, get_typewriter_state{"get_typewriter_state"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn file_exists{"file_exists"}, array_length{"array_length"}, menu_highlight_animate_create{"menu_highlight_animate_create"};
Fn menu_highlight_animate{"menu_highlight_animate"}, sound_limiter{"sound_limiter"}, audio_is_playing{"audio_is_playing"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"}, game_end{"game_end"};
Fn keyboard_check_pressed{"keyboard_check_pressed"}, mouse_check_button_pressed{"mouse_check_button_pressed"};
Fn input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn draw_set_alpha{"draw_set_alpha"}, draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, surface_get_width{"surface_get_width"};
Fn draw_sprite_part{"draw_sprite_part"}, sprite_get_xoffset{"sprite_get_xoffset"}, sprite_get_yoffset{"sprite_get_yoffset"};
Fn surface_get_height{"surface_get_height"}, sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"}, device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn point_in_rectangle{"point_in_rectangle"}, string_width{"string_width"}, random_range{"random_range"};
Fn folio{"folio"}, string_get{"string_get"}, set_font_string{"set_font_string"}, string{"string"};
Fn steam_activate_overlay_browser{"steam_activate_overlay_browser"};

// The maker's developer page, which lists the maker's games. There is no store page to point at,
// so the game ships the page among its own files and More opens that file.
constexpr const char* k_developer_page = "maker_page.html";

const Value k_music = object::oMusic;

// A timer or a delay is out when it is not above 0.5, as the truth of a script value is.
bool out(const Value& v) { return !(v > 0.5); }
double gui_width() { return display_get_gui_width().real(); }
double gui_height() { return display_get_gui_height().real(); }
bool global_save_exists() { return file_exists("global.save").truthy(); }

void layout(Frame& f)
{
    f[windowCenterX] = gui_width() * 0.5;
    f[windowCenterY] = gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
}

// Play, Options and Compendium open their screen at the title's place, with the confirm sound,
// and the title waits its input delay once the screen has gone.
void open_screen(Frame& f, int screen)
{
    instance_create_layer(f[x], f[y], "Instances", screen);
    sound_limiter(sound::sndMenuOpen);
    f[waitToInteract] = Value(f[waitToInteractSet]);
}

KNL_METHOD(title_play)
{
    open_screen(f, object::oSaveSelect);
    return f.ret();
}

KNL_METHOD(title_options)
{
    open_screen(f, object::oOptions);
    return f.ret();
}

KNL_METHOD(title_compendium)
{
    open_screen(f, object::oCompendium);
    return f.ret();
}

// Exit ends the game at once: no question, no sound.
KNL_METHOD(title_exit)
{
    game_end();
    return f.ret();
}

// More opens the maker's page through the store client.
KNL_METHOD(title_more)
{
    steam_activate_overlay_browser(k_developer_page);
    f[waitToInteract] = Value(f[waitToInteractSet]);
    return f.ret();
}

enum class Entry { Play, Compendium, Options, Exit, More };

// The entry at index i: the Compendium only with the global progress file, the others moving
// up one place without it.
Entry entry_at(int i, bool with_save)
{
    static constexpr Entry k_with[] = {Entry::Play, Entry::Compendium, Entry::Options, Entry::Exit, Entry::More};
    static constexpr Entry k_without[] = {Entry::Play, Entry::Options, Entry::Exit, Entry::More, Entry::More};
    if (i < 0 || i > 4) return Entry::More;
    return with_save ? k_with[i] : k_without[i];
}

Value entry_label(Entry e)
{
    switch (e) {
    case Entry::Play: return string_get("ui_play");
    case Entry::Compendium: return string_get("ui_compendium");
    case Entry::Options: return string_get("ui_options");
    case Entry::Exit: return string_get("ui_exit");
    case Entry::More: return Value("[fa_left][sSplashArtBlackSquare][scale, 0.9]  ") + string_get("ui_more");
    }
    return Value("");
}

Value entry_action(Frame& f, Entry e)
{
    switch (e) {
    case Entry::Play: return Bind(Method(title_play), f.self());
    case Entry::Compendium: return Bind(Method(title_compendium), f.self());
    case Entry::Options: return Bind(Method(title_options), f.self());
    case Entry::Exit: return Bind(Method(title_exit), f.self());
    case Entry::More: return Bind(Method(title_more), f.self());
    }
    return Value();
}

// The corner pieces and the logo are mostly see-through, yet a whole draw shades every pixel of
// their rectangles: only the parts their art shows through are drawn (see title_art_parts.h),
// each laid where the whole sprite would put it, so the pixels drawn are the whole draw's.
void draw_parts(const Value& spr, const std::vector<game::title::ArtPart>& parts, double left, double top)
{
    for (const game::title::ArtPart& p : parts)
        draw_sprite_part(spr, 0, p.left, p.top, p.width, p.height, left + p.left, top + p.top);
}

void draw_corner(const Value& spr, double left, double top, bool top_left)
{
    draw_parts(spr, game::title::CornerParts(sprite_get_width(spr).real(), sprite_get_height(spr).real(), top_left),
               left, top);
}

void draw_logo(double x, double y)
{
    const Value spr = sprite::sLogo;
    draw_parts(spr, game::title::LogoParts(sprite_get_width(spr).real(), sprite_get_height(spr).real()),
               x - sprite_get_xoffset(spr).real(), y - sprite_get_yoffset(spr).real());
}

// The menu block of the GUI draw: timers, backdrop, logo, version, input and the entries.
void menu(Frame& f)
{
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    if (f[splashTimer] > 0) f[splashTimer] -= 1;
    if (f[highlightScale] > f[highlightScaleStart]) f[highlightScale] -= f[highlightScaleRate];

    const double w = gui_width(), h = gui_height();
    draw_corner(sprite::sCornerTopLeft, 0, 0, true);
    const Value br = sprite::sCornerBottomRight;
    draw_corner(br, w - sprite_get_width(br).real(), h - sprite_get_height(br).real(), false);
    const Value logo_height = sprite_get_height(sprite::sLogo);
    draw_logo(Value(f[menuOriginX]).real(), (f[menuOriginY] - logo_height * 0.5).real());

    folio(Value("[") + set_font_string(font::fSmall) + "][fa_right][fa_middle]" + game::k_small_pink +
          string_get("ui_version") + " " + string(global[versionNumber]))[draw](w - 30, h - 30);

    const int count = array_length(f[menuItem]).to_int();
    if (out(f[waitToInteract])) menus::ReadDirections(f, count);

    const bool with_save = global_save_exists();
    const Value last_at_start = f[lastMenuItem];
    bool mouse_over = false, hovering = false;
    const Value font_tag = Value("[") + set_font_string(font::fMedium) + "]";
    for (int i = 0; i < count; ++i) {
        const Entry entry = entry_at(i, with_save);
        const bool more = entry == Entry::More;
        const Value label = entry_label(entry);
        bool highlight = false;

        Value ex = f[menuOriginX];
        Value ey = f[menuOriginY] + Value(60 * i) + logo_height * 0.5;
        if (more) {
            ex = 0;
            ey = h - 30;
        }

        // The pointer selects, unless the player is on the gamepad.
        if (input_player_source_get() != game::input_source::GAMEPAD && out(f[waitToInteract])) {
            Value half_w = sprite_get_width(sprite::sMenuRowFrame) * 0.5;
            if (more) half_w += string_width(label) * 0.3;
            const Value half_h = sprite_get_height(sprite::sMenuRowFrame) * 0.5;
            if (point_in_rectangle(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), ex - half_w, ey - half_h, ex + half_w,
                                   ey + half_h)
                    .truthy()) {
                f[menuItemSelected] = i;
                mouse_over = true;
            }
        }

        if (f[menuItemSelected] == i && !Value(f[splashBlack]).truthy()) {
            f[lastMenuItem] = i;
            hovering = true;
            highlight = true;
            if (out(f[waitToInteract])) {
                const bool click = mouse_check_button_pressed(mb_left).truthy();
                if ((input_check_pressed(game::verb::INTERACT).truthy() && !click) || (click && mouse_over))
                    entry_action(f, entry)();
            }
        }

        if (highlight && out(f[waitToInteract])) {
            const Value offset = more ? string_width(label) * 0.28 : Value(0);
            menu_highlight_animate(sprite::sMenuRowFrame, ex + offset, ey, f[highlightScale], f[highlightScale]);
        }

        folio(font_tag + "[fa_center][fa_middle][c_white]" + label)[draw](ex, ey);
    }

    if (!out(f[waitToInteract])) return;
    if (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() || Value(f[keyLeft]).truthy() ||
        Value(f[keyRight]).truthy())
        menus::CloseTextBoxes();

    // The hover sound and the highlight's pop, once per change of the highlighted entry.
    if (hovering) {
        if (!(Value(f[cursorSoundTrigger]).truthy() && f[lastMenuItem] == last_at_start)) {
            f[cursorSoundTrigger] = true;
            sound_limiter(sound::sndHover);
            menus::CloseTextBoxes();
            f[highlightScale] = random_range(1.2, 1.3);
        }
    } else {
        f[cursorSoundTrigger] = false;
    }
}

// The splash line and, once it has typed in, its one spark.
void splash_line(Frame& f)
{
    if (f[splashTextScale] > 0.9) f[splashTextScale] -= 0.08;
    const Value line = folio(Value("[") + set_font_string(font::fSmallMedium) + "][fa_center][fa_middle][c_white]" +
                             string_get("ui_title_splash"));
    line[typewriter_in](1.2, 10);
    line[typewriter_ease](1, f[windowCenterX], f[windowCenterY] + 220, 2, 2, 340, 1);
    line[blend](c_white, f[splashImagePercent]);
    line[transform](f[splashTextScale], f[splashTextScale], 0);
    line[draw](f[windowCenterX], f[windowCenterY] + 190);

    if (line[get_typewriter_state]() == 1 && !Value(f[splashTextSparkle]).truthy()) {
        f[splashTextSparkle] = true;
        const Value spark =
            instance_create_layer(f[windowCenterX] + 170, f[windowCenterY] + 190, "Instances", object::oHitSparkHeart);
        With(spark, [&] {
            f[direction] = 80;
            f[sprite_index] = sprite::sSpark;
            f[image_blend] = c_white;
            f[moveSpd] = 0;
            f[image_xscale] = 2.5;
            f[image_yscale] = Value(f[image_xscale]);
            f[scaleRate] = 0.2;
        });
    }
}

// The opening sequence's black layer, splash image and line, over the menu.
void overlay(Frame& f)
{
    if (!Value(f[splashBlack]).truthy()) return;
    draw_set_alpha(f[splashBlackPercent]);
    draw_set_colour(c_black);
    draw_rectangle(0, 0, surface_get_width(f[application_surface]), surface_get_height(f[application_surface]), false);
    draw_set_alpha(1);
    draw_sprite_ext(sprite::sSplash, 0, f[windowCenterX], f[windowCenterY], 1, 1, f[image_angle], f[image_blend],
                    f[splashImagePercent]);
    draw_set_alpha(1);
    if (f[splashImageLeading] == f[v_IN]) splash_line(f);
}

// A developer build may cut the image's hold short.
bool developer_skip()
{
    return keyboard_check_pressed(vk_anykey).truthy() || mouse_check_button_pressed(mb_any).truthy() ||
           input_check_pressed(game::verb::INTERACT).truthy() || input_check_pressed(game::verb::BACK).truthy() ||
           input_check_pressed(game::verb::PAUSE).truthy();
}

} // namespace

KNL_EVENT(oTitleScreen, Create, 0)
{
    layout(f);
    f[menuItem] = global_save_exists() ? Array({"Play", "Compendium", "Options", "Exit", "More"})
                                       : Array({"Play", "Options", "Exit", "More"});
    f[menuItemSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[splashTimer] = 80;
    f[splashBlack] = true;
    f[splashImage] = true;
    f[transitionSpd] = 0.06;
    f[v_OUT] = 0;
    f[v_IN] = 1;
    f[splashBlackPercent] = 1;
    f[splashImagePercent] = 0;
    f[splashImageLeading] = Value(f[v_OUT]);
    f[splashTextScale] = 1.5;
    f[splashTextSparkle] = false;
    f[highlightScale] = 1;
    f[highlightScaleStart] = Value(f[highlightScale]);
    f[highlightScaleRate] = 0.05;
    menu_highlight_animate_create();
}

// Begin step: the layout follows the GUI size; the three fades of the opening sequence.
KNL_EVENT(oTitleScreen, Step, 1)
{
    layout(f);
    if (!Value(f[splashBlack]).truthy()) return;
    if (Value(f[splashImage]).truthy()) {
        if (f[splashImageLeading] == f[v_OUT]) {
            if (out(f[splashTimer])) {
                f[splashImagePercent] = std::min((f[splashImagePercent] + f[transitionSpd]).real(), 1.0);
                if (f[splashImagePercent] == 1) {
                    f[splashImageLeading] = Value(f[v_IN]);
                    f[splashTimer] = 150;
                    sound_limiter(sound::sndEntry);
                }
            }
        } else if (out(f[splashTimer])) {
            f[splashImagePercent] = std::max((f[splashImagePercent] - f[transitionSpd]).real(), 0.0);
            if (f[splashImagePercent] == 0) {
                f[splashImage] = false;
                f[splashTimer] = 40;
                if (!audio_is_playing(sound::musTitle).truthy() && !instance_exists(object::oRoomTransition).truthy())
                    k_music[play_title_music]();
            }
        }
        if (f[splashTimer] > 0 && f[splashImageLeading] == f[v_IN] && Value(global[devBuild]).truthy() &&
            developer_skip())
            f[splashTimer] = 0;
    }
    if (!Value(f[splashImage]).truthy() && out(f[splashTimer])) {
        f[splashBlackPercent] = std::max((f[splashBlackPercent] - f[transitionSpd]).real(), 0.0);
        if (f[splashBlackPercent] == 0) f[splashBlack] = false;
    }
}

// Draw GUI begin: the pause flags, the menu unless another front-end screen is open, and the
// opening sequence's overlay on top.
KNL_EVENT(oTitleScreen, Draw, 74)
{
    global[playerPaused] = true;
    global[cameraCanPan] = false;
    global[cameraCanZoom] = false;
    const bool covered = instance_exists(object::oOptions).truthy() || instance_exists(object::oSaveSelect).truthy() ||
                         instance_exists(object::oCharacterSelect).truthy() ||
                         instance_exists(object::oCompendium).truthy();
    if (!covered) menu(f);
    overlay(f);
}
