// The fixture game of the game-utility scripts (see utilities_fixture.h).
#include "tests/game/utilities_fixture.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "engine/script/calls.h"
#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "knl_functions.h"

using namespace knl;

namespace {

Var x{"x"};
Var y{"y"};
Var view_width{"view_width"};
Var view_height{"view_height"};
Var base_width{"base_width"};
Var base_height{"base_height"};
Var window_scale{"window_scale"};
Var enable_responsive_display_size_support{"enable_responsive_display_size_support"};
Var manually_force_ultrawide_mode_for_testing{"manually_force_ultrawide_mode_for_testing"};
Var zoomTarget{"zoomTarget"};
Var shakeMagnitude{"shakeMagnitude"};
Var shakeRemain{"shakeRemain"};
Var shakeLength{"shakeLength"};
Var surfaceX1{"surfaceX1"};
Var type{"type"};
Var key{"key"};
Var state{"state"};
Var cardTop{"cardTop"};
Var allWitchesInStack{"allWitchesInStack"};
Var move{"move"};
Var pushX{"pushX"};
Var pushY{"pushY"};
Var xSpdYSpd{"xSpdYSpd"};
Var arc{"arc"};

Fn window_center{"window_center"};
Fn use_tdmc{"use_tdmc"};
Fn draw_arc{"draw_arc"};

int32_t arc_object()
{
    using namespace knl_asset::object;
    return std::max({oCamera, oCard, oWall, oHaze, oFamiliarTracker}) + 1;
}

// oCamera's create event, as far as the utility scripts read it. The game has camera and
// tracker events of its own, so these carry other C++ names too, bound by the fixture's table.
KNL_CODE_(fx_oCamera_Create, "knl_Object_oCamera_Create_0")
{
    f[view_width] = 1920;
    f[view_height] = 1080;
    f[base_width] = 1920;
    f[base_height] = 1080;
    f[window_scale] = 1;
    f[enable_responsive_display_size_support] = true;
    f[manually_force_ultrawide_mode_for_testing] = false;
    f[zoomTarget] = 1;
    f[shakeMagnitude] = 0;
    f[shakeRemain] = 0;
    f[shakeLength] = 0;
}

// Centres the window a step after screen_mode or apply_screen_ratio sized it.
KNL_CODE_(fx_oCamera_Alarm, "knl_Object_oCamera_Alarm_0") { window_center(); }

KNL_CODE_(fx_oFamiliarTracker_Create, "knl_Object_oFamiliarTracker_Create_0") { f[surfaceX1] = 100; }

// A card: the fields the default collision check reads, and a movement controller that its step
// drives with (pushX, pushY) while pushX is set. The game has card events of its own, so these
// carry other C++ names and are bound to the card's rows by the fixture's own table.
KNL_CODE_(fx_oCard_Create, "knl_Object_oCard_Create_0")
{
    f[type] = "";
    f[key] = "";
    f[state] = "";
    f[cardTop] = noone.number;
    f[allWitchesInStack] = false;
    f[pushX] = Value();
    f[pushY] = 0;
    f[move] = use_tdmc();
}

KNL_CODE_(fx_oCard_Step, "knl_Object_oCard_Step_0")
{
    if (Value(f[pushX]).is_undefined()) return;
    f[move][xSpdYSpd](f[pushX], f[pushY]);
}

// Draws the band its arc array describes: [x1, y1, x2, y2, colour, texture, w, h, n].
KNL_EVENT(oArc, Draw, 0)
{
    Value a = f[arc];
    if (!a.is_array()) return;
    draw_arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
}

// fx_with(target, name, args...): with (target) result = name(args...).
KNL_SCRIPT(fx_with)
{
    const int32_t id = FunctionIdOf(f.arg(1).text().c_str());
    if (id < 0) Throw(Value("fx_with: no function called ") + f.arg(1));
    std::vector<Value> args;
    for (int i = 2; i < f.argc(); ++i) args.push_back(f.arg(i));
    std::vector<RValue*> pointers;
    for (Value& v : args) pointers.push_back(&v.raw());
    Value result;
    With(f.arg(0), [&] {
        result = Value();
        Code_CallFunctionId(f.self_instance(), f.other_instance(), result.raw(), int(pointers.size()), id,
                            pointers.empty() ? nullptr : pointers.data());
    });
    return f.ret(result);
}

// A collision check that collides everywhere.
KNL_METHOD(fx_blocked_everywhere) { return f.ret(true); }

// fx_stuck_controller(card): gives the card a controller whose check collides everywhere.
KNL_SCRIPT(fx_stuck_controller)
{
    With(f.arg(0), [&] { f[move] = use_tdmc(Method(fx_blocked_everywhere)); });
    return f.ret();
}

const char* const k_game_scripts[] = {
    "sound_limiter", "stop_music", "loop_audio", "approach", "wave", "screen_mode", "apply_screen_ratio",
    "screen_shake", "SyncInit", "SyncCheck", "SyncCheckTime", "SyncPatternCreate", "SyncPatternCheck",
    "SyncPatternReset", "draw_arc", "hex_to_dec", "hex_to_color", "convert_2d_to_3d_cam", "mouse_vector",
    "plane_equation", "line_plane_intersect_at", "vect2", "vec3", "vect4", "vec6", "movement_and_collision",
    "twerp", "use_tdmc"};
const char* const k_global_scripts[] = {"sound_helpers", "general_helpers", "screen_ratio", "screen_shake",
                                        "KNSync", "draw_arc", "math", "matrix_math",
                                        "movement_and_collision", "twerp", "use_tdmc"};

std::string object(int32_t index, const std::string& name, const std::string& more)
{
    return "{\"index\": " + std::to_string(index) + ", \"name\": \"" + name + "\"" + more + "}";
}

std::string manifest(const utilities_fixture::Shape& shape)
{
    using namespace knl_asset::object;
    const std::string w = std::to_string(shape.room_width), h = std::to_string(shape.room_height);
    std::string m = "{\n\"game\": {\"name\": \"utilities_fixture\", \"window_width\": " + w +
                    ", \"window_height\": " + h + ", \"speed\": 60},\n";
    m += "\"textures\": {\"pages\": [{\"width\": 8, \"height\": 8, \"colour\": [255, 255, 255, 255]}],\n"
         " \"entries\": [[0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0]]},\n";
    m += "\"sprites\": [{\"index\": 0, \"name\": \"sprDot\", \"frames\": [0]}],\n";
    m += "\"sounds\": [{\"index\": 0, \"name\": \"sndBeep\", \"kind\": 101, \"tone\": {\"seconds\": 0.5}},\n"
         " {\"index\": 1, \"name\": \"sndSong\", \"kind\": 101, \"tone\": {\"seconds\": 4}}],\n";
    m += "\"objects\": [\n " +
         object(oCamera, "oCamera", ", \"events\": [{\"event\": \"Create\"}, {\"event\": \"Alarm\", \"number\": 0}]") +
         ",\n " + object(oCard, "oCard", ", \"sprite\": 0, \"events\": [{\"event\": \"Create\"}, {\"event\": \"Step\"}]") +
         ",\n " + object(oWall, "oWall", ", \"sprite\": 0") + ",\n " + object(oHaze, "oHaze", ", \"sprite\": 0") +
         ",\n " + object(oFamiliarTracker, "oFamiliarTracker", ", \"events\": [{\"event\": \"Create\"}]") + ",\n " +
         object(arc_object(), "oArc", ", \"events\": [{\"event\": \"Draw\"}]") + "],\n";
    m += "\"scripts\": [";
    int index = 0;
    for (const char* name : k_game_scripts) m += "{\"index\": " + std::to_string(index++) + ", \"name\": \"" + name + "\"}, ";
    m += "{\"index\": " + std::to_string(index) + ", \"name\": \"fx_with\"}, ";
    m += "{\"index\": " + std::to_string(index + 1) + ", \"name\": \"fx_stuck_controller\"}],\n";
    m += "\"global_scripts\": [";
    for (const char* name : k_global_scripts) m += std::string(name == k_global_scripts[0] ? "" : ", ") + "\"" + name + "\"";
    m += "],\n";
    m += "\"rooms\": [{\"index\": 0, \"name\": \"rmUtilities\", \"width\": " + w + ", \"height\": " + h +
         ", \"colour\": 0, \"views_enabled\": " + (shape.views ? "true" : "false");
    if (shape.views)
        m += ", \"views\": [{\"visible\": true, \"view\": [0, 0, " + w + ", " + h + "], \"port\": [0, 0, " + w + ", " + h + "]}]";
    m += ",\n \"layers\": [{\"name\": \"Instances\", \"type\": \"instances\", \"depth\": 0}],\n \"instances\": [";
    m += "{\"object\": \"oCamera\", \"layer\": \"Instances\"}, {\"object\": \"oArc\", \"layer\": \"Instances\"}";
    if (shape.familiar_tracker) m += ", {\"object\": \"oFamiliarTracker\", \"layer\": \"Instances\"}";
    m += "]}]\n}\n";
    return m;
}

} // namespace

namespace utilities_fixture {

scenario::Options Options(const Shape& shape)
{
    scenario::Options o;
    o.manifest_text = manifest(shape);
    o.game = &k_knl_game;
    o.display_width = 1920;
    o.display_height = 1080;
    o.rows = {
        {"knl_Object_oCamera_Create_0", reinterpret_cast<KnlFunction>(&fx_oCamera_Create)},
        {"knl_Object_oCamera_Alarm_0", reinterpret_cast<KnlFunction>(&fx_oCamera_Alarm)},
        {"knl_Object_oFamiliarTracker_Create_0", reinterpret_cast<KnlFunction>(&fx_oFamiliarTracker_Create)},
        {"knl_Object_oCard_Create_0", reinterpret_cast<KnlFunction>(&fx_oCard_Create)},
        {"knl_Object_oCard_Step_0", reinterpret_cast<KnlFunction>(&fx_oCard_Step)},
        {"knl_Object_oArc_Draw_0", reinterpret_cast<KnlFunction>(&knl_Object_oArc_Draw_0)},
        {"knl_Script_fx_with", reinterpret_cast<KnlFunction>(&knl_Script_fx_with)},
        {"knl_Script_fx_stuck_controller", reinterpret_cast<KnlFunction>(&knl_Script_fx_stuck_controller)},
    };
    return o;
}

const std::vector<std::string>& GameScripts()
{
    static const std::vector<std::string> names(std::begin(k_game_scripts), std::end(k_game_scripts));
    return names;
}

int32_t ArcObject() { return arc_object(); }
int32_t SoundBeep() { return 0; }
int32_t SoundSong() { return 1; }

} // namespace utilities_fixture
