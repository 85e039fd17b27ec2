// oRoomTransition: the door between the title room and the board. It darkens the screen while two
// burn layers eat in over the black, switches rooms at full black (recording the room left for
// the music director and resetting the run with game_init), asks the game manager to load the
// current save when a saved run is entered (waiting six frames at black for it), brightens again,
// opens a new run's witch introduction in the board room and removes itself. Play is held paused
// every frame it exists. The object is persistent: it keeps running in the room it switched to.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var transitionSpd{"transitionSpd"}, v_OUT{"OUT"}, v_IN{"IN"}, percent{"percent"}, leading{"leading"};
Var target{"target"}, loadSave{"loadSave"}, loadTimer{"loadTimer"}, burnSprite{"burnSprite"};
Var burnXStart1{"burnXStart1"}, burnYStart1{"burnYStart1"}, burnXStart2{"burnXStart2"}, burnYStart2{"burnYStart2"};
Var v_Value{"Value"}, PosX{"PosX"}, PosY{"PosY"}, texture{"texture"}, uvs{"uvs"};
Var playerPaused{"playerPaused"}, newSaveOpening{"newSaveOpening"}, witchCard{"witchCard"};
Var devBuild{"devBuild"}, devAddAllSpellbook{"devAddAllSpellbook"}, tutorialFirstBooster{"tutorialFirstBooster"};
Var cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"}, cardStats{"cardStats"}, key{"key"};
Var known_blueprints{"known_blueprints"}, previousRoom{"previousRoom"}, stop_title{"stop_title"};
Var room{"room"}, x{"x"}, y{"y"}, depth{"depth"}, alarm{"alarm"}, application_surface{"application_surface"};
Var image_index{"image_index"}, image_blend{"image_blend"};

Fn shader_get_uniform{"shader_get_uniform"}, shader_set{"shader_set"}, shader_reset{"shader_reset"};
Fn shader_set_uniform_f{"shader_set_uniform_f"}, sprite_get_uvs{"sprite_get_uvs"};
Fn draw_sprite_stretched_ext{"draw_sprite_stretched_ext"}, draw_set_alpha{"draw_set_alpha"};
Fn draw_set_colour{"draw_set_colour"}, draw_rectangle{"draw_rectangle"};
Fn surface_get_width{"surface_get_width"}, surface_get_height{"surface_get_height"};
Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn sound_limiter{"sound_limiter"}, room_goto{"room_goto"}, game_init{"game_init"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, array_length{"array_length"};
Fn ds_list_find_index{"ds_list_find_index"}, ds_list_add{"ds_list_add"}, add_blueprint_name{"add_blueprint_name"};

const Value k_burn_shader = knl_asset::shader::shBurn;
const Value k_music = object::oMusic;
const Value k_game = object::oGame;

constexpr int k_title_room = knl_asset::room::Title;
constexpr int k_board_room = knl_asset::room::Main;

// One burn layer over the whole GUI: the burn sprite eaten away by `eaten` (1 shows nothing of it)
// from the point (px, py) of the sprite.
void burn_layer(Frame& f, const Value& eaten, const Value& px, const Value& py)
{
    shader_set(k_burn_shader);
    f[uvs] = sprite_get_uvs(f[burnSprite], 0);
    const Value u = f[uvs];
    shader_set_uniform_f(f[texture], u.at(0), u.at(1), u.at(2), u.at(3));
    shader_set_uniform_f(f[v_Value], eaten);
    shader_set_uniform_f(f[PosX], px);
    shader_set_uniform_f(f[PosY], py);
    draw_sprite_stretched_ext(f[burnSprite], f[image_index], 0, 0, display_get_gui_width(), display_get_gui_height(),
                              f[image_blend], 0.7);
    shader_reset();
}

// In a developer build with every blueprint asked for, each card key the game manager does not
// know yet becomes a known blueprint, once.
void add_all_blueprints()
{
    const Value stats = global[cardStats];
    const Value known = k_game[known_blueprints];
    for (int i = 0; i < array_length(stats).to_int(); ++i) {
        const Value card_key = stats.at(i)[key];
        if (ds_list_find_index(known, card_key) != -1) continue;
        ds_list_add(known, card_key);
        add_blueprint_name(card_key);
    }
}

// The end of the brightening: play resumes, the camera is freed where the game allows it, and the
// transition, a lost run's marker and (in a developer build) the missing blueprints go.
void finish(Frame& f)
{
    global[playerPaused] = false;
    if (global[devBuild] == true || global[tutorialFirstBooster] == true) {
        global[cameraCanPan] = true;
        global[cameraCanZoom] = true;
    }
    instance_destroy();
    if (instance_exists(object::oGameOverOccured).truthy())
        With(Value(object::oGameOverOccured), [] { instance_destroy(); });
    if (global[devBuild] == true && global[devAddAllSpellbook] == true) add_all_blueprints();
    (void)f;
}

} // namespace

KNL_EVENT(oRoomTransition, Create, 0)
{
    f[transitionSpd] = 0.01;
    f[v_OUT] = 0;
    f[v_IN] = 1;
    f[percent] = 0;
    f[leading] = Value(f[v_OUT]);
    global[playerPaused] = true;
    f[loadSave] = false;
    f[loadTimer] = -1;
    // Leaving the title: its theme fades out over half a second under the burn's two sounds.
    if (f[room] == k_title_room) {
        k_music[stop_title](0.5);
        sound_limiter(knl_asset::sound::sndBurn);
        sound_limiter(knl_asset::sound::sndQuestChime);
    }
    f[v_Value] = shader_get_uniform(k_burn_shader, "Value");
    f[PosX] = shader_get_uniform(k_burn_shader, "PosX");
    f[PosY] = shader_get_uniform(k_burn_shader, "PosY");
    f[texture] = shader_get_uniform(k_burn_shader, "Texture");
    f[burnSprite] = knl_asset::sprite::sBurnBackdrop;
    f[burnXStart1] = 0.25;
    f[burnYStart1] = 0.25;
    f[burnXStart2] = 0.75;
    f[burnYStart2] = 0.75;
}

KNL_EVENT(oRoomTransition, Step, 1)
{
    global[playerPaused] = true;
    // Reading the target first: a creator that never set it is told so here, at the first step.
    if (f[target] == k_title_room) f[transitionSpd] = 0.05;

    if (f[leading] == f[v_OUT]) {
        f[percent] = std::min(1.0, (f[percent] + f[transitionSpd]).real());
        if (f[percent] >= 1) {
            k_music[previousRoom] = f[room];
            room_goto(f[target]);
            game_init();
            f[leading] = Value(f[v_IN]);
        }
        return;
    }

    // In the new room: a load is asked for in the first frame (the manager's alarm runs later in
    // this same frame) and the screen stays black for six frames.
    if (Value(f[loadSave]).truthy() && f[loadTimer] == -1) {
        With(k_game, [&] { f[alarm][0] = 1; });
        f[loadTimer] = 6;
    }
    if (f[loadTimer] > 0) {
        f[loadTimer] -= 1;
        return;
    }
    if (global[newSaveOpening] == true && f[room] == k_board_room) {
        global[newSaveOpening] = false;
        if (global[witchCard] == noone.number && !instance_exists(object::oOpening).truthy())
            instance_create_layer(f[x], f[y], "Instances", object::oOpening);
    }
    f[percent] = std::max(0.0, (f[percent] - f[transitionSpd]).real());
    if (f[percent] <= 0) finish(f);
}

KNL_EVENT(oRoomTransition, Draw, 64)
{
    f[depth] = f[y] * -18;
    draw_set_alpha(f[percent]);
    draw_set_colour(c_black);
    draw_rectangle(0, 0, surface_get_width(f[application_surface]), surface_get_height(f[application_surface]), false);
    draw_set_alpha(1);
    burn_layer(f, 1 - f[percent], f[burnXStart1], f[burnYStart1]);
    burn_layer(f, 1 - f[percent] * 0.8, f[burnXStart2], f[burnYStart2]);
}
