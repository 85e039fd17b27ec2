// oGame's other running events: the load a room transition asks for (Alarm 0), the autosave (End
// Step), play paused outside the board room (Room Start), the music's volume once its audio group
// has loaded, the store client's shutdown, and the manager's keys: Alt+Enter and Alt+F4 in every
// build, the rest only in a developer build.
#include "engine/script/knl/knl.h"
#include "game/scripts/run/slot_file.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var devBuild{"devBuild"}, playerPaused{"playerPaused"}, autosaveCooldown{"autosaveCooldown"};
Var autosaveCooldownReset{"autosaveCooldownReset"}, dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"};
Var paused{"paused"}, room{"room"}, musicSet{"musicSet"}, optionsMusic{"optionsMusic"};
Var optionsMusicMaxAdjust{"optionsMusicMaxAdjust"}, optionsFullscreen{"optionsFullscreen"};
Var currentSave{"currentSave"}, _roomID{"_roomID"}, roomID{"roomID"}, obj{"obj"};
Var devPauseDayTimer{"devPauseDayTimer"}, devHideTooltips{"devHideTooltips"};
Var known_blueprints{"known_blueprints"}, known_blueprints_names{"known_blueprints_names"};
Var target{"target"}, loadSave{"loadSave"}, v_x{"x"}, v_y{"y"};

Fn load_game{"load_game"};
Fn save_game{"save_game"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn audio_group_is_loaded{"audio_group_is_loaded"};
Fn audio_group_set_gain{"audio_group_set_gain"};
Fn steam_shutdown{"steam_shutdown"};
Fn keyboard_check{"keyboard_check"};
Fn keyboard_check_pressed{"keyboard_check_pressed"};
Fn game_restart{"game_restart"};
Fn game_end{"game_end"};
Fn ord{"ord"};
Fn screen_mode{"screen_mode"};
Fn ini_open{"ini_open"};
Fn ini_write_real{"ini_write_real"};
Fn ini_close{"ini_close"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_exists{"ds_exists"};
Fn is_handle{"is_handle"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn asset_get_index{"asset_get_index"};
Fn array_pop{"array_pop"};
Fn array_length{"array_length"};
Fn is_struct{"is_struct"};

constexpr int k_music_group = 1;
// The frames before a day's end in which no autosave happens.
constexpr int k_day_end_margin = 1200;

bool truthy(const Value& v) { return v.truthy(); }
bool dev() { return truthy(global[devBuild]); }

} // namespace

// A room transition that loads a saved game sets this alarm once the saved room is in.
KNL_EVENT(oGame, Alarm, 0) { load_game(); }

// The autosave: every 1800 frames of play, never in a day's last 1200 frames, never while the
// pause screen is paused on the board; pausing starts the countdown again.
KNL_EVENT(oGame, Step, 2)
{
    if (dev()) return;
    if (truthy(global[playerPaused])) global[autosaveCooldown] = global[autosaveCooldownReset];
    if (global[autosaveCooldown] > 0) {
        global[autosaveCooldown] -= 1;
        return;
    }
    if (truthy(global[playerPaused]) || !(global[dayTimer] < global[dayTimerMax] - Value(k_day_end_margin))) return;
    const Value pause = object::oPause;
    if (instance_exists(pause).truthy() && truthy(pause[paused]) && global[room] != knl_asset::room::Title) return;
    save_game();
    global[autosaveCooldown] = global[autosaveCooldownReset];
}

// Play runs only on the board.
KNL_EVENT(oGame, Other, 4) { global[playerPaused] = global[room] != knl_asset::room::Main; }

// The music's volume, once its audio group has loaded.
KNL_EVENT(oGame, Other, 72)
{
    if (!audio_group_is_loaded(k_music_group).truthy() || truthy(f[musicSet])) return;
    audio_group_set_gain(k_music_group, global[optionsMusic] / Value(10) * global[optionsMusicMaxAdjust], 0);
    f[musicSet] = true;
}

KNL_EVENT(oGame, Other, 3) { steam_shutdown(); }

// The game manager draws nothing.
KNL_EVENT(oGame, Draw, 0) {}

// Ctrl+R restarts the game (developer build).
KNL_EVENT(oGame, KeyPress, 17)
{
    if (dev() && keyboard_check_pressed(ord("R")).truthy()) game_restart();
}

// Alt+Enter steps the screen mode 0, 1, 2 and round, and keeps it in the options file.
KNL_EVENT(oGame, KeyPress, 13)
{
    if (!keyboard_check(vk_alt).truthy()) return;
    global[optionsFullscreen] += 1;
    if (global[optionsFullscreen] > 2) global[optionsFullscreen] = 0;
    screen_mode();
    ini_open("options.ini");
    ini_write_real("options", "fullscreen", global[optionsFullscreen]);
    ini_close();
}

// F5 saves (developer build).
KNL_EVENT(oGame, KeyPress, 116)
{
    if (dev()) save_game();
}

// F9 reloads the current save (developer build): the saved room is found through the same
// reader the loader uses (a damaged slot gives its backup's room, none gives nothing to do), and
// a room transition takes the game there with the save to load.
KNL_EVENT(oGame, KeyPress, 120)
{
    if (!dev()) return;
    Value records = game::slot_file_read(global[currentSave]);
    if (records.is_undefined()) return;
    while (array_length(records) > 0) {
        const Value record = array_pop(records);
        if (!is_struct(record).truthy() || !variable_instance_exists(record, "obj").truthy()) continue;
        if (asset_get_index(record[obj]) == object::oGame) f[_roomID] = asset_get_index(record[roomID]);
    }
    if (instance_exists(object::oRoomTransition).truthy()) return;
    const Value transition = instance_create_layer(f[v_x], f[v_y], "Instances", object::oRoomTransition);
    transition[target] = f[_roomID];
    transition[loadSave] = true;
}

// Shift+T holds or frees the day clock from the day's start; Ctrl+T hides or shows tooltips
// (developer build).
KNL_EVENT(oGame, KeyPress, 84)
{
    if (!dev()) return;
    if (keyboard_check(vk_shift).truthy()) {
        global[devPauseDayTimer] = !truthy(global[devPauseDayTimer]);
        global[dayTimer] = 0;
    }
    if (keyboard_check(vk_control).truthy()) global[devHideTooltips] = !truthy(global[devHideTooltips]);
}

// Ctrl+B forgets every learned blueprint (developer build).
KNL_EVENT(oGame, KeyPress, 66)
{
    if (!dev() || !keyboard_check(vk_control).truthy()) return;
    for (const Var* list : {&known_blueprints, &known_blueprints_names}) {
        if (variable_instance_exists(f.self(), list->name()).truthy()) {
            const Value held = f[*list];
            if (is_handle(held).truthy() && ds_exists(held, ds_type_list).truthy()) ds_list_destroy(held);
        }
        f[*list] = ds_list_create();
    }
}

// Alt+F4 quits.
KNL_EVENT(oGame, KeyPress, 115)
{
    if (keyboard_check(vk_alt).truthy()) game_end();
}
