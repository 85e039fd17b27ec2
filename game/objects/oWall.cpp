// oWall: a wall closing one side of the board. The board's size is never stored: each wall
// works out its place from the run's expansion counters and starting size. On the board's
// first frame it goes there at once, with everything it pushes; later, when the camera hands it
// an expansion, it slides there two pixels a frame, then holds while the new strip's cards
// arrive, and gives the game back to the player.
#include <utility>

#include "engine/script/knl/knl.h"
#include "game/scripts/run/slot_file.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"}, depth{"depth"}, direction{"direction"}, image_alpha{"image_alpha"};
Var room_width{"room_width"}, room_height{"room_height"}, view_camera{"view_camera"};
Var right{"right"}, top{"top"}, left{"left"}, bottom{"bottom"};
Var startX{"startX"}, startY{"startY"}, expansionTime{"expansionTime"}, expansionEndTimer{"expansionEndTimer"};
Var expansionEndTimerSet{"expansionEndTimerSet"}, southExpansionTime{"southExpansionTime"};
Var northExpansionTime{"northExpansionTime"}, justLoaded{"justLoaded"}, createVictory{"createVictory"};
Var loadedSize{"loadedSize"};
Var right_id{"right_id"}, left_id{"left_id"}, top_id{"top_id"}, bottom_id{"bottom_id"};
Var bg_right_id{"bg_right_id"}, bg_left_id{"bg_left_id"}, bg_top_id{"bg_top_id"}, bg_bottom_id{"bg_bottom_id"};
// Of the mist, the camera and the saved records.
Var endX{"endX"}, paused{"paused"}, camDistTarget{"camDistTarget"}, rememberedDaySpeed{"rememberedDaySpeed"};
Var view_width{"view_width"}, view_height{"view_height"}, obj{"obj"};
// Globals.
Var expansionAmount{"expansionAmount"}, expansionsPerformed{"expansionsPerformed"};
Var southExpansionsPerformed{"southExpansionsPerformed"}, northExpansionsPerformed{"northExpansionsPerformed"};
Var settingsStartingSize{"settingsStartingSize"}, settingsEnemyFrequency{"settingsEnemyFrequency"};
Var peacefulMode{"peacefulMode"}, voidBG{"voidBG"}, voidKingDayCount{"voidKingDayCount"};
Var playerPaused{"playerPaused"}, cameraCanPan{"cameraCanPan"}, cameraCanZoom{"cameraCanZoom"};
Var devHideHUD{"devHideHUD"}, daySpeed{"daySpeed"}, currentSave{"currentSave"};

Fn event_inherited{"event_inherited"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn random_range{"random_range"};
Fn approach{"approach"};
Fn screen_shake{"screen_shake"};
Fn sound_limiter{"sound_limiter"};
Fn audio_is_playing{"audio_is_playing"};
Fn audio_play_sound{"audio_play_sound"};
Fn audio_stop_sound{"audio_stop_sound"};
Fn create_card{"create_card"};
Fn card_find{"card_find"};
Fn camera_set_view_pos{"camera_set_view_pos"};
Fn file_exists{"file_exists"};
Fn array_pop{"array_pop"};
Fn array_length{"array_length"};
Fn is_array{"is_array"};
Fn is_struct{"is_struct"};
Fn is_numeric{"is_numeric"};
Fn asset_get_index{"asset_get_index"};
Fn variable_instance_exists{"variable_instance_exists"};

namespace object = knl_asset::object;
const Value k_wall = object::oWall;
const Value k_fill = object::oBGBorderFill;
// The board decorations: every instance of the environment parent.
const Value k_decoration = object::parEnvironment;
const Value k_mist = object::oEnvironmentMist;
const Value k_marker_top_left = object::oMapMarkerTopLeft;
const Value k_marker_bottom_right = object::oMapMarkerBottomRight;
const Value k_smoke = object::oSmoke;
const Value k_camera = object::oCamera;
const Value k_alert = object::oAlert;
const Value k_victory = object::oVictoryScreen;
const Value k_game_over = object::oGameOverOccured;
const Value k_game = object::oGame;
// The expansion sound, played again and again while walls move, and the first expansion's.
const Value k_expansion_sound = knl_asset::sound::sndCoin;
const Value k_first_expansion_sound = knl_asset::sound::sndMorning;
constexpr double k_speed = 2;

bool flag(Frame& f, const Var& v) { return Value(f[v]).truthy(); }

// Moves every instance of the object passing the test by (dx, dy); deep by dy too when asked.
template <class Test>
void shift(Frame& f, const Value& target, const Value& dx, const Value& dy, bool deep, Test test)
{
    With(target, [&] {
        if (!test()) return;
        f[x] += dx;
        f[y] += dy;
        if (deep) f[depth] += dy;
    });
}
void shift_all(Frame& f, const Value& target, const Value& dx, const Value& dy)
{
    shift(f, target, dx, dy, false, [] { return true; });
}

// The band tests of the side and end walls, against positions read now.
struct Band {
    Value wall_x, wall_y, left_x, right_x, top_y, bottom_y;
};
Band band(Frame& f)
{
    return {f[x], f[y], Value(f[left_id])[x], Value(f[right_id])[x], Value(f[top_id])[y], Value(f[bottom_id])[y]};
}

// East-west pushes of the left or right wall by `by` (negative for the left wall), the mist
// band given; paused marks the mist while the walls move.
void push_side(Frame& f, const Value& by, bool mist_wide, bool pause_mist)
{
    const Band b = band(f);
    const bool is_left = flag(f, left);
    auto in_band = [&](const Value& top_margin) {
        return f[y] < b.bottom_y && f[y] > b.top_y + top_margin;
    };
    if (is_left) {
        shift(f, k_decoration, by, 0, false, [&] { return f[x] < b.wall_x + 800 && in_band(50); });
        With(k_mist, [&] {
            if (!(f[x] < b.wall_x + 800 && in_band(50))) return;
            f[startX] += by;
            f[endX] += by;
            if (pause_mist) f[paused] = true;
        });
        shift_all(f, k_marker_top_left, by, 0);
        Value(f[bg_left_id])[x] += by;
    } else {
        shift(f, k_decoration, by, 0, false, [&] { return f[x] > b.wall_x && in_band(0); });
        With(k_mist, [&] {
            if (!((mist_wide ? f[x] > b.wall_x - 1000 : f[x] > b.wall_x) && in_band(0))) return;
            f[startX] += by;
            f[endX] += by;
            if (pause_mist) f[paused] = true;
        });
        shift_all(f, k_marker_bottom_right, by, 0);
        Value(f[bg_right_id])[x] += by;
    }
}

// South (by > 0, bottom wall) or north (by < 0, top wall) pushes; `margin` is how far inside
// the side walls the pushed band starts.
void push_end(Frame& f, const Value& by, double margin, bool pause_mist)
{
    const Band b = band(f);
    const bool south = flag(f, bottom);
    auto in_band = [&] {
        return (south ? f[y] > b.wall_y : f[y] < b.wall_y + 320) && f[x] > b.left_x + margin && f[x] < b.right_x;
    };
    shift(f, k_decoration, 0, by, true, in_band);
    if (pause_mist)
        With(k_mist, [&] {
            if (in_band()) f[paused] = true;
        });
    shift_all(f, south ? k_marker_bottom_right : k_marker_top_left, 0, by);
    Value(f[south ? bg_bottom_id : bg_top_id])[y] += by;
}

// create_card with the fourth argument given and the rest left to its defaults.
void card(const char* key, const Value& cx, const Value& cy, bool jump = false)
{
    create_card(key, cx, cy, jump, Value(), Value(), Value(), Value());
}

// The camera turns to the bosses: zoomed out, the view on the middle king.
void face_kings(Frame& f, const char* middle, double lower)
{
    const Value camera = k_camera;
    camera[camDistTarget] = -600;
    const Value king = card_find(middle);
    With(camera, [&] {
        camera_set_view_pos(f[view_camera].get_at(0), Value(king[x]) - f[view_width] * 0.5,
                            Value(king[y]) - f[view_height] * 0.5 + lower);
    });
    With(k_alert, [&] { f[image_alpha] = 0.85; });
}

void east_west_cards(Frame& f)
{
    const Value n = global[expansionsPerformed];
    const Value a = global[expansionAmount];
    const Value h = f[room_height];
    const bool peaceful = global[peacefulMode].get().truthy();
    if (n == 1) sound_limiter(k_first_expansion_sound);
    const Value lx = f[x] + 0.45 * a + 96, rx = f[x] - 0.45 * a, cy = 0.515 * h;
    if (!peaceful) {
        if (flag(f, left)) {
            if (n > 6)
                card("cVoidHive", lx, cy + 80);
            else if (n > 2 && n != 5)
                card("cVoidNest", lx, cy + 80);
        }
        if (flag(f, right)) {
            if (n > 4)
                card("cVoidHive", rx, cy);
            else if (n > 1 && n != 3)
                card("cVoidNest", rx, cy);
        }
    }
    if (flag(f, left) && n == 5) card("cFaerieCapital", lx, cy);
    if (flag(f, right) && n == 3) {
        card("cAncientEmpire", rx, cy);
        create_card("cAncientSentinel", rx - 120, cy - 310, false, false, Value(), Value(), Value());
        create_card("cAncientSentinel", rx + 115, cy - 310, false, false, Value(), Value(), Value());
    }
}

void south_cards(Frame& f)
{
    if (global[peacefulMode].get().truthy()) return;
    const Value s = global[southExpansionsPerformed];
    const Value a = global[expansionAmount];
    const Value mid = f[room_width] * 0.5;
    if (s == 1) {
        const double d = 535;
        const Value row = f[y] - 1.2 * a;
        card("cVoidHive", mid - d, row);
        card("cVoidHive", mid + d, row);
        const char* outer = global[settingsEnemyFrequency] == 0 ? "cVoidNest" : "cVoidHive";
        card(outer, mid - 3 * d, row);
        card(outer, mid + 3 * d, row);
        if (global[settingsEnemyFrequency] > 0) card("cVoidIcicle", mid - 2 * d, f[y] - 1.1 * a);
        card("cVoidShieldling", mid - 1.9 * d, f[y] - 1.15 * a);
        card("cVoidBoss", mid + 1.9 * d, f[y] - 1.25 * a);
        card("cVoidShieldling", mid + 2 * d, f[y] - 1.1 * a);
    } else if (s == 2) {
        const Value row = f[y] - 1.2 * a + 105;
        card("cVoidKing1", mid - 155, row);
        card("cVoidKing2", mid, row);
        card("cVoidKing3", mid + 155, row);
        face_kings(f, "cVoidKing2", 250);
    }
}

void north_cards(Frame& f)
{
    const Value a = global[expansionAmount];
    const Value mid = f[room_width] * 0.5;
    if (global[peacefulMode].get().truthy()) {
        card("cBanishment", mid, f[y] + 1.2 * a + 105, true);
        card("cLighthouseFilled", mid, f[y] + 1.2 * a + 105, true);
        return;
    }
    const Value row = f[y] + 1.2 * a - 10;
    card("cSuperVoidKing1", mid - 155, row);
    card("cSuperVoidKing2", mid, row);
    card("cSuperVoidKing3", mid + 155, row);
    face_kings(f, "cSuperVoidKing2", 0);
    global[voidKingDayCount] = 0;
}

void moving_phase(Frame& f, const Value& target)
{
    if (flag(f, expansionTime)) {
        if (flag(f, left)) push_side(f, -k_speed, false, true);
        if (flag(f, right)) push_side(f, k_speed, false, true);
        f[x] = approach(f[x], f[startX] + target, k_speed);
    }
    if (flag(f, southExpansionTime)) {
        if (!global[peacefulMode].get().truthy()) global[voidBG] = true;
        if (flag(f, bottom)) push_end(f, k_speed, 820, true);
        f[y] = approach(f[y], f[startY] + target, k_speed);
    }
    if (flag(f, northExpansionTime)) {
        if (!global[peacefulMode].get().truthy()) global[voidBG] = true;
        if (flag(f, top)) push_end(f, -k_speed, 820, true);
        f[y] = approach(f[y], f[startY] - target, k_speed);
    }
    if (!audio_is_playing(k_expansion_sound).truthy()) audio_play_sound(k_expansion_sound, 0, false);
    const Value top_left = k_marker_top_left, bottom_right = k_marker_bottom_right;
    const bool along_end = flag(f, southExpansionTime) || flag(f, northExpansionTime);
    for (int i = 0; i < 4; ++i) {
        Value px = f[x];
        Value py = random_range(top_left[y], bottom_right[y]);
        if (along_end) {
            px = random_range(top_left[x], bottom_right[x]);
            py = f[y];
            if (flag(f, northExpansionTime)) py += 100;
        }
        const Value puff = instance_create_layer(px, py, "Instances", k_smoke);
        if (flag(f, right)) puff[direction] = 180;
        if (flag(f, bottom)) puff[direction] = 90;
    }
    screen_shake(5, 70);
}

void hold_phase(Frame& f)
{
    const Value camera = k_camera;
    if (f[expansionEndTimer] > 0) {
        if (f[expansionEndTimer] == f[expansionEndTimerSet]) {
            if (flag(f, expansionTime)) east_west_cards(f);
            if (flag(f, southExpansionTime) && flag(f, bottom)) {
                south_cards(f);
                camera[rememberedDaySpeed] = 1;
            }
            if (flag(f, northExpansionTime) && flag(f, top)) {
                north_cards(f);
                camera[rememberedDaySpeed] = 1;
            }
            With(k_mist, [&] { f[paused] = false; });
        }
        f[expansionEndTimer] -= 1;
        if (audio_is_playing(k_expansion_sound).truthy()) audio_stop_sound(k_expansion_sound);
        return;
    }
    f[expansionTime] = false;
    f[expansionEndTimer] = f[expansionEndTimerSet];
    if (global[peacefulMode].get().truthy() && flag(f, southExpansionTime)) {
        if (global[southExpansionsPerformed] == 1) {
            global[southExpansionsPerformed] = 2;
            camera[southExpansionTime] = true;
        } else if (global[southExpansionsPerformed] == 2) {
            f[createVictory] = true;
        }
    }
    f[southExpansionTime] = false;
    f[northExpansionTime] = false;
    if (!Value(camera[southExpansionTime]).truthy()) {
        global[playerPaused] = false;
        global[cameraCanPan] = true;
        global[cameraCanZoom] = true;
        global[devHideHUD] = false;
        global[daySpeed] = camera[rememberedDaySpeed];
    }
}

// The counts and starting size of the saved run's game-state records, scanned from the end of
// the file to its start; a value that is not a number is left out.
struct SavedSize {
    Value east_west = 0, south = 0, north = 0, starting_size;
};
void read_saved_size(SavedSize& size)
{
    Value records = game::slot_file_read(global[currentSave]);
    if (records.is_undefined()) return;
    const std::pair<const Var*, Value*> keys[] = {{&expansionsPerformed, &size.east_west},
                                                  {&southExpansionsPerformed, &size.south},
                                                  {&northExpansionsPerformed, &size.north},
                                                  {&settingsStartingSize, &size.starting_size}};
    while (array_length(records) > 0) {
        const Value record = array_pop(records);
        if (!is_struct(record).truthy() || asset_get_index(record[obj]) != k_game) continue;
        for (const auto& [name, into] : keys) {
            if (!variable_instance_exists(record, name->name()).truthy()) continue;
            const Value v = record[*name];
            if (is_numeric(v).truthy()) *into = v;
        }
    }
}

} // namespace

KNL_EVENT(oWall, PreCreate, 0)
{
    event_inherited();
    f[right] = false;
    f[top] = false;
    f[left] = false;
    f[bottom] = false;
}

KNL_EVENT(oWall, Create, 0)
{
    f[startX] = f[x];
    f[startY] = f[y];
    f[expansionTime] = false;
    f[expansionEndTimer] = 120;
    f[expansionEndTimerSet] = f[expansionEndTimer];
    f[southExpansionTime] = false;
    f[northExpansionTime] = false;
    f[justLoaded] = true;
    f[createVictory] = false;
    f[right_id] = -1;
    f[left_id] = -1;
    f[top_id] = -1;
    f[bottom_id] = -1;
    f[bg_right_id] = -1;
    f[bg_left_id] = -1;
    f[bg_top_id] = -1;
    f[bg_bottom_id] = -1;
    // The saved counts and starting size, once read (see the Begin Step).
    f[loadedSize] = Value();
}

// Step: the target from the counters; a wall handed an expansion for its side moves there,
// then holds; the victory screen of a finished peaceful run waits for play to resume.
KNL_EVENT(oWall, Step, 0)
{
    const Value a = global[expansionAmount];
    const double sign = flag(f, left) || flag(f, top) ? -1 : 1;
    Value correction = 0;
    if (global[settingsStartingSize] == 0) correction = -a;
    if (global[settingsStartingSize] == 2) correction = a;
    Value target = (a * global[expansionsPerformed] + correction) * sign;
    if (flag(f, southExpansionTime)) target = a * 2 * global[southExpansionsPerformed];
    if (flag(f, northExpansionTime)) target = a * 2 * global[northExpansionsPerformed];

    const bool takes_part = ((flag(f, left) || flag(f, right)) && flag(f, expansionTime)) ||
                            (flag(f, bottom) && flag(f, southExpansionTime)) ||
                            (flag(f, top) && flag(f, northExpansionTime));
    if (takes_part) {
        const bool moving = (flag(f, expansionTime) && f[x] != f[startX] + target) ||
                            (flag(f, southExpansionTime) && f[y] != f[startY] + target) ||
                            (flag(f, northExpansionTime) && f[y] != f[startY] - target);
        if (moving)
            moving_phase(f, target);
        else
            hold_phase(f);
    }
    if (flag(f, createVictory) && !global[playerPaused].get().truthy()) {
        f[createVictory] = false;
        instance_create_layer(f[x], f[y], "Instances", k_victory);
    }
}

// Begin Step, once: the walls and border fills linked by side, then the wall and what it pushes
// put straight where the saved run's counters and starting size say.
KNL_EVENT(oWall, Step, 1)
{
    if (!flag(f, justLoaded)) return;
    Value ids[4] = {-1, -1, -1, -1};  // right, left, top, bottom
    auto by_side = [&] {
        if (flag(f, right)) ids[0] = f[id];
        if (flag(f, left)) ids[1] = f[id];
        if (flag(f, top)) ids[2] = f[id];
        if (flag(f, bottom)) ids[3] = f[id];
    };
    With(k_wall, by_side);
    f[right_id] = ids[0];
    f[left_id] = ids[1];
    f[top_id] = ids[2];
    f[bottom_id] = ids[3];
    for (Value& v : ids) v = -1;
    With(k_fill, by_side);
    f[bg_right_id] = ids[0];
    f[bg_left_id] = ids[1];
    f[bg_top_id] = ids[2];
    f[bg_bottom_id] = ids[3];

    // The first wall of the board to get here reads the slot file for all four, so a damaged
    // file is reported once.
    if (f[loadedSize].get().is_undefined()) {
        SavedSize read;
        read.starting_size = global[settingsStartingSize];
        if (file_exists(global[currentSave]).truthy()) read_saved_size(read);
        const Value counts = Array({read.east_west, read.south, read.north, read.starting_size});
        With(k_wall, [&] {
            if (flag(f, justLoaded)) f[loadedSize] = counts;
        });
    }
    const Value counts = f[loadedSize];
    SavedSize saved;
    saved.east_west = counts.at(0);
    saved.south = counts.at(1);
    saved.north = counts.at(2);
    saved.starting_size = counts.at(3);
    if (instance_exists(k_game_over).truthy()) saved.east_west = saved.south = saved.north = 0;

    const Value a = global[expansionAmount];
    if (saved.east_west > 0 || saved.starting_size != 1) {
        Value distance = a * saved.east_west;
        if (saved.starting_size == 0) distance -= a;
        if (saved.starting_size == 2) distance += a;
        if (flag(f, left)) {
            push_side(f, -distance, false, false);
            f[x] -= distance;
        }
        if (flag(f, right)) {
            push_side(f, distance, true, false);
            f[x] += distance;
        }
    }
    if (saved.south > 0 && flag(f, bottom)) {
        const Value distance = a * 2 * saved.south;
        push_end(f, distance, 810, false);
        f[y] += distance;
    }
    if (saved.north > 0 && flag(f, top)) {
        const Value distance = a * 2 * saved.north;
        push_end(f, -distance, 810, false);
        f[y] -= distance;
    }
    f[justLoaded] = false;
}
