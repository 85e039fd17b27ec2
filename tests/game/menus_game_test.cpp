// The input set-up, the controls file, the shared menu and the menu helpers in the game as it
// ships: kilnary's own data file started through the real start-up. The set-up runs as the
// input manager's Create event (in the first room, and again for a second manager the test
// makes after writing a controls file); the helpers are called by the names their files'
// initialisers bind; the shared menu runs on an instance, one cycle per frame, with the real
// input library reading the keys the harness queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_verbs.h"
#include "game/scripts/menus/menu_screen.h"
#include "engine/script/builtin_registry.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/surface_pixels.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace verb = game::verb;

knl::Fn instance_create_depth{"instance_create_depth"};
knl::Fn instance_destroy{"instance_destroy"};
knl::Var k_alarm{"alarm"};

constexpr int64_t k_keyboard_and_mouse = game::input_source::KEYBOARD_AND_MOUSE;
// The key that carries "[" on a US layout, which has no constant of the language's own.
constexpr int k_key_open_bracket = 219;

// ---- the controls file ----

std::string ControlsPath(Scenario& s)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.data_home()))
        if (entry.path().filename() == "controls.json") return entry.path().string();
    return "";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The text of player 0's bindings with one keyboard-and-mouse slot replaced by slot_json (a
// binding record's JSON, or "null" to empty it), as a player's edits would leave the file.
std::string WithSlot(std::string json, int64_t v, int alt, const std::string& slot_json)
{
    const size_t source = json.find("\"keyboard and mouse\":{");
    EXPECT_NE(source, std::string::npos);
    const std::string head = "\"" + std::to_string(v) + "\":[";
    size_t at = json.find(head, source);
    EXPECT_NE(at, std::string::npos);
    at += head.size();
    // Walk to the alt-th element of the array: elements are separated by commas outside braces.
    for (int skipped = 0; skipped < alt; ++skipped) {
        int depth = 0;
        while (depth > 0 || json[at] != ',') {
            if (json[at] == '{') ++depth;
            if (json[at] == '}') --depth;
            ++at;
        }
        ++at;
    }
    size_t end = at;
    int depth = 0;
    while (depth > 0 || (json[end] != ',' && json[end] != ']')) {
        if (json[end] == '{') ++depth;
        if (json[end] == '}') --depth;
        ++end;
    }
    return json.replace(at, end - at, slot_json);
}

std::string KeyRecord(int key, const std::string& label)
{
    return "{\"type\":\"key\",\"value\":" + std::to_string(key) + ",\"label\":\"" + label + "\",\"axis_negative\":null}";
}

// The Create event of a second input manager: the whole start sequence again, over the file as
// the test left it. The manager goes again at once so that one manager ticks the input.
KNL_METHOD(input_set_up_probe)
{
    const Value manager = instance_create_depth(0, 0, 0, object::obj_input_manager);
    instance_destroy(manager);
    return f.ret();
}

void RunInputSetUp(Scenario& s)
{
    // Inside a frame, where a script error is thrown to the code that may catch it, as in the
    // running game (a call of the harness's own takes errors before they are thrown).
    Call(s, "call_later", {Value(1), Value(knl::time_source_units_frames), knl::Method(input_set_up_probe)});
    s.step(2);
}

// The key code in player 0's slot of the keyboard and mouse, or -1 for an empty slot.
double SlotValue(Scenario& s, int64_t v, int alt)
{
    const Value b = Call(s, "input_binding_get", {Value(v), Value(k_keyboard_and_mouse), Value(0), Value(alt)});
    if (b.is_undefined()) return -1;
    return Call(s, "variable_struct_get", {b, Value("value")}).real();
}

std::vector<std::string> Since(const std::vector<std::string>& lines, size_t from)
{
    return std::vector<std::string>(lines.begin() + long(from), lines.end());
}

// The default binding table as JSON text, from the game's own list.
std::string DefaultTableJson()
{
    std::string out = "[";
    for (const game::DefaultBinding& d : game::k_default_bindings) {
        if (out.size() > 1) out += ",";
        out += "{\"verb\":" + std::to_string(d.verb) + ",\"bindings\":[";
        bool first = true;
        for (int key : d.keys) {
            if (!first) out += ",";
            out += std::to_string(key);
            first = false;
        }
        out += "]";
        if (d.mouse_button != knl::mb_none) out += ",\"mouse_bindings\":[" + std::to_string(d.mouse_button) + "]";
        out += "}";
    }
    return out + "]";
}

bool Pressed(Scenario& s, int64_t v) { return Call(s, "input_check_pressed", {Value(v)}).truthy(); }

TEST(InputSetUpInTheShippedGame, DefaultsFileAndVerbsAfterStartUp)
{
    Scenario s{cards_fixture::Game()};
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);

    // The file holds exactly the snapshot the set-up kept, and the snapshot is the defaults.
    const std::string path = ControlsPath(s);
    ASSERT_FALSE(path.empty()) << "no controls.json in the save area";
    const std::string snapshot = s.global("default_input_bindings_0").value.text();
    EXPECT_EQ(ReadFile(path), snapshot);
    EXPECT_EQ(Call(s, "input_bindings_write", {Value(0)}).text(), snapshot);
    for (const game::DefaultBinding& d : game::k_default_bindings) {
        SCOPED_TRACE("verb " + std::to_string(d.verb));
        int alt = 0;
        for (int key : d.keys) EXPECT_EQ(SlotValue(s, d.verb, alt++), key);
        if (d.mouse_button != knl::mb_none) { EXPECT_EQ(SlotValue(s, d.verb, alt), d.mouse_button); }
    }
    EXPECT_EQ(Call(s, "input_player_source_get").real(), k_keyboard_and_mouse);
    EXPECT_EQ(Call(s, "input_player_gamepad_get").real(), 4);

    // Escape is both back and pause in one frame; a left click is interact.
    s.key_down(scenario::KeyCode("escape"));
    s.step(1);
    EXPECT_TRUE(Pressed(s, verb::BACK));
    EXPECT_TRUE(Pressed(s, verb::PAUSE));
    EXPECT_FALSE(Pressed(s, verb::INTERACT));
    s.key_up(scenario::KeyCode("escape"));
    s.mouse_move(300, 200);
    s.mouse_button(1, true);
    s.step(1);
    EXPECT_TRUE(Pressed(s, verb::INTERACT));
    EXPECT_FALSE(Pressed(s, verb::BACK));
    s.mouse_button(1, false);
    s.step(1);

    // The verbose check on the defaults prints only its summary; with alt 0 of down emptied it
    // names the repair, puts S back and says so.
    const Value table = Call(s, "json_parse", {Value(DefaultTableJson())});
    const Value check = s.global("custom_input_integrity_check").value;
    ASSERT_TRUE(Call(s, "is_method", {check}).truthy());
    size_t lines = s.log().size();
    Call(s, "method_call", {check, knl::Array({table, Value(true)})});
    EXPECT_EQ(Since(s.log(), lines),
              (std::vector<std::string>{"INTEGRITY CHECK PASSED"}));
    Call(s, "input_binding_remove", {Value(verb::DOWN), Value(k_keyboard_and_mouse), Value(0), Value(0)});
    Call(s, "input_binding_remove", {Value(verb::CAMERA_PAN), Value(k_keyboard_and_mouse), Value(0), Value(1)});
    lines = s.log().size();
    Call(s, "method_call", {check, knl::Array({table, Value(true)})});
    EXPECT_EQ(Since(s.log(), lines),
              (std::vector<std::string>{"BINDING MISSING, VERB: 3  KEY: 83  ALT: 0",
                                        "BINDING MISSING, VERB: 16  BUTTON: 3  ALT: 1",
                                        "INTEGRITY CHECK FAILED, CORRECTIONS MADE"}));
    EXPECT_EQ(SlotValue(s, verb::DOWN, 0), 'S');
    EXPECT_EQ(SlotValue(s, verb::CAMERA_PAN, 1), knl::mb_middle);
}

TEST(InputSetUpInTheShippedGame, SavedFilesAreAppliedRepairedOrReplaced)
{
    Scenario s{cards_fixture::Game()};
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);
    const std::string path = ControlsPath(s);
    ASSERT_FALSE(path.empty());
    const std::string defaults = s.global("default_input_bindings_0").value.text();
    const Value k_code = Value(scenario::KeyCode("K"));

    // Interact moved to K: K stays at alt 0, Enter comes back nowhere, the left button stays.
    {
        WriteFile(path, WithSlot(defaults, verb::INTERACT, 0, KeyRecord(k_code.to_int(), "K")));
        RunInputSetUp(s);
        EXPECT_EQ(SlotValue(s, verb::INTERACT, 0), k_code.real());
        EXPECT_EQ(SlotValue(s, verb::INTERACT, 1), knl::mb_left);
        for (int alt = 0; alt < 20; ++alt) EXPECT_NE(SlotValue(s, verb::INTERACT, alt), knl::vk_enter) << "alt " << alt;
        EXPECT_EQ(ReadFile(path), Call(s, "input_bindings_write", {Value(0)}).text());
        EXPECT_EQ(ReadFile(path), s.global("default_input_bindings_0").value.text());
    }

    // A removed alt-0 key comes back; the player's other change (zoom in on 0 at alt 0, and an
    // extra key at an alternate the table does not name) stays.
    {
        Call(s, "input_bindings_read", {Value(defaults), Value(0)});
        std::string edited = WithSlot(defaults, verb::LEFT, 0, "null");
        edited = WithSlot(edited, verb::ZOOM_IN, 0, KeyRecord('1', "1"));
        edited = WithSlot(edited, verb::SELL, 5, KeyRecord(knl::vk_space, "Space"));
        WriteFile(path, edited);
        RunInputSetUp(s);
        EXPECT_EQ(SlotValue(s, verb::LEFT, 0), 'A');
        EXPECT_EQ(SlotValue(s, verb::LEFT, 1), knl::vk_left);
        EXPECT_EQ(SlotValue(s, verb::ZOOM_IN, 0), '1');
        EXPECT_EQ(SlotValue(s, verb::SELL, 0), knl::vk_backspace);
        EXPECT_EQ(SlotValue(s, verb::SELL, 5), knl::vk_space);
        EXPECT_EQ(ReadFile(path), Call(s, "input_bindings_write", {Value(0)}).text());
    }

    // A file the bindings reader refuses: the defaults, one debug line, no error, the file
    // written again.
    for (const char* text : {"{oops", ""}) {
        SCOPED_TRACE(std::string("file \"") + text + "\"");
        Call(s, "input_bindings_read", {Value(defaults), Value(0)});
        WriteFile(path, text);
        const size_t debug = s.debug_log().size(), main = s.log().size();
        RunInputSetUp(s);
        EXPECT_TRUE(s.running());
        EXPECT_EQ(ReadFile(path), defaults);
        EXPECT_EQ(Call(s, "input_bindings_write", {Value(0)}).text(), defaults);
        // The frames the set-up ran in draw through the null graphics device, which says so.
        std::vector<std::string> lines;
        std::vector<std::string> all = Since(s.log(), main);
        const std::vector<std::string> debug_lines = Since(s.debug_log(), debug);
        all.insert(all.end(), debug_lines.begin(), debug_lines.end());
        for (const std::string& line : all)
            if (line.rfind("Draw failed", 0) != 0) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("controls.json"), std::string::npos) << lines[0];
        s.step(1);
        EXPECT_TRUE(s.running());
    }
}

// ---- the shared menu ----

// The placeholder menu's two halves as a menu object's events would run them, on the instance
// given.
KNL_METHOD(menu_probe_setup)
{
    knl::With(f.arg(0), [&] { menus::Setup(f, menus::TemplateScreen(), menus::TemplateItems(), menus::TemplateRows()); });
    return f.ret();
}
KNL_METHOD(menu_probe_cycle)
{
    knl::With(f.arg(0), [&] { menus::Cycle(f, menus::TemplateScreen()); });
    return f.ret();
}

void RunOn(Scenario& s, const Value& instance, knl::MethodBody body)
{
    Call(s, "method_call", {knl::Method(body), knl::Array({instance})});
}

int CursorSounds(Scenario& s)
{
    int n = 0;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == "audio_play_sound" && !c.arguments.empty() &&
            c.arguments[0] == std::to_string(knl_asset::sound::sndCursor))
            ++n;
    return n;
}

double MenuNumber(Scenario& s, const Value& menu, const char* name)
{
    const scenario::Answer a = s.var(menu.real(), name);
    if (!a.ok || !a.value.is_number()) {
        ADD_FAILURE() << name << ": " << a.text();
        return -999;
    }
    return a.value.real();
}

// A press of the key in its own frame, then one cycle of the menu; the key is let go in a
// frame of its own (no cycle), so each press is new.
void PressAndCycle(Scenario& s, const Value& menu, const char* key)
{
    if (key) s.key_down(scenario::KeyCode(key));
    s.step(1);
    RunOn(s, menu, menu_probe_cycle);
    if (key) {
        s.key_up(scenario::KeyCode(key));
        s.step(1);
    }
}

TEST(MenusInTheShippedGame, PlaceholderMenuWaitsWrapsAndSoundsOncePerMove)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    ASSERT_TRUE(Call(s, "is_method", {s.global("menu_template").value}).truthy());
    ASSERT_TRUE(Call(s, "is_method", {s.global("menu_navigation").value}).truthy());

    const Value menu = cards_fixture::MakeInstance(s, object::oMapMarkerTopLeft, 0, 0);
    RunOn(s, menu, menu_probe_setup);
    EXPECT_EQ(MenuNumber(s, menu, "waitToInteract"), 5);
    EXPECT_EQ(Call(s, "array_length", {s.var(menu.real(), "menuItem").value}).real(), 3);
    EXPECT_EQ(MenuNumber(s, menu, "overlayColor"),
              Call(s, "merge_color", {Value(6435918), Value(knl::c_black), Value(0.5)}).real());

    // Cycles 1 to 4 lose their presses; the fifth takes its own.
    const int sounds = CursorSounds(s);
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        PressAndCycle(s, menu, "down");
        EXPECT_EQ(MenuNumber(s, menu, "menuItemSelected"), 0);
        EXPECT_EQ(MenuNumber(s, menu, "waitToInteract"), 5 - cycle);
    }
    EXPECT_EQ(CursorSounds(s), sounds);
    PressAndCycle(s, menu, "down");
    EXPECT_EQ(MenuNumber(s, menu, "menuItemSelected"), 1);
    EXPECT_EQ(CursorSounds(s), sounds + 1);

    // Holding moves once; up from 0 wraps to the last item, down from the last back to 0; each
    // move is one cursor sound, a frame without a move none.
    PressAndCycle(s, menu, nullptr);
    EXPECT_EQ(CursorSounds(s), sounds + 1);
    struct Move {
        const char* key;
        double from, to;
    };
    for (const Move& m : {Move{"up", 0, 2}, Move{"S", 2, 0}, Move{"W", 1, 0}, Move{"down", 2, 0}}) {
        SCOPED_TRACE(std::string(m.key) + " from " + std::to_string(m.from));
        ASSERT_TRUE(s.set_var(menu.real(), "menuItemSelected", Value(m.from)).ok);
        ASSERT_TRUE(s.set_var(menu.real(), "lastMenuItem", Value(m.from)).ok);
        const int before = CursorSounds(s);
        PressAndCycle(s, menu, m.key);
        EXPECT_EQ(MenuNumber(s, menu, "menuItemSelected"), m.to);
        EXPECT_EQ(CursorSounds(s), before + 1);
    }

    // Escape closes the menu with the back sound. The menu holds the player, as a screen does, so
    // the pause menu of the board room leaves the same Escape alone.
    ASSERT_TRUE(s.set_global("playerPaused", Value(true)).ok);
    PressAndCycle(s, menu, "escape");
    EXPECT_FALSE(Call(s, "instance_exists", {menu}).truthy());
    bool back = false;
    for (const scenario::AudioCall& c : s.audio_log())
        back = back || (c.call == "audio_play_sound" && c.arguments[0] == std::to_string(knl_asset::sound::sndBack));
    EXPECT_TRUE(back);
}

TEST(MenusInTheShippedGame, GridNavigationMovesAndWraps)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    const Value menu = cards_fixture::MakeInstance(s, object::oMapMarkerTopLeft, 0, 0);
    const Value navigation = s.global("menu_navigation").value;
    struct Case {
        int items, row;
        const char* key;
        double from, to;
    };
    // 3 columns of 5 items (rows 0 1 2 and 3 4), then two full rows, then one column; a row
    // length of 0 moves nothing and raises nothing.
    const Case cases[] = {
        {5, 3, "left", 0, 2},  {5, 3, "left", 3, 4},  {5, 3, "left", 4, 3},  {5, 3, "right", 2, 0},
        {5, 3, "right", 4, 3}, {5, 3, "down", 1, 4},  {5, 3, "down", 2, 2},  {5, 3, "down", 4, 1},
        {5, 3, "up", 0, 3},    {5, 3, "up", 1, 4},    {5, 3, "up", 2, 2},    {5, 3, "up", 4, 1},
        {6, 3, "up", 0, 3},    {6, 3, "up", 2, 5},    {6, 3, "right", 5, 3}, {6, 3, "down", 5, 2},
        {4, 1, "up", 0, 3},    {4, 1, "down", 3, 0},  {4, 1, "left", 2, 1},  {4, 1, "left", 0, 0},
        {4, 1, "right", 2, 2}, {5, 3, "down", 7, 3},  {5, 3, "up", -1, 1},   {5, 0, "down", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, rows of " + std::to_string(c.row) + ": " + c.key + " from " +
                     std::to_string(c.from));
        ASSERT_TRUE(s.set_var(menu.real(), "menuItem", Value(c.items)).ok);
        ASSERT_TRUE(s.set_var(menu.real(), "rowLength", Value(c.row)).ok);
        ASSERT_TRUE(s.set_var(menu.real(), "menuItemSelected", Value(c.from)).ok);
        s.key_down(scenario::KeyCode(c.key));
        s.step(1);
        const scenario::Answer a = s.call("method_call", {Call(s, "method", {menu, navigation}), knl::Array({})});
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_EQ(s.var(menu.real(), "menuItemSelected").value.real(), c.to);
        s.key_up(scenario::KeyCode(c.key));
        s.step(1);
    }
}

// ---- the menu helpers ----

// A helper called by the global its file's initialiser binds.
Value Helper(Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    const scenario::Answer a = cards_fixture::CallAs(s, cards_fixture::GameObject(s), name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

// A chest of `key` made at (x, y) holding `count` of what it stores.
Value MakeChestHolding(Scenario& s, const char* key, const char* holds, double count, double x, double y)
{
    const Value chest = cards_fixture::MakeCard(s, key, x, y);
    EXPECT_TRUE(s.set_var(chest.real(), "storageChestContains", Value(holds)).ok);
    EXPECT_TRUE(s.set_var(chest.real(), "storageChestContainsCount", Value(count)).ok);
    return chest;
}

TEST(MenuHelpersInTheShippedGame, InitialisersBindEveryFunctionByName)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    const char* const names[] = {
        "string_get", "set_font", "set_font_string", "count_cards", "count_resource_cards", "hud_count_cards",
        "count_faerie_cities", "count_violent_enemies", "count_void_enemies", "spell_choice_wonder_sprite",
        "familiar_tracker_sprite", "character_specific_sprites", "letter_get_key", "mouse_col", "mouse_gui_col",
        "mouse_col_familiar_tracker", "mouse_col_hud", "draw_keyboard_binding", "smooth_approach",
        "menu_save_select_exists", "menu_draw_header", "menu_highlight_animate_create", "menu_highlight_animate",
        "liquid_shader_create", "liquid_shader", "reset_advanced_settings", "advanced_settings_init",
        "advanced_moondrop_create", "credits_text", "victory_screen_text",
        // controls_helpers, menu_template, menu_navigation, compendium
        "load_controls", "save_controls", "custom_input_assign_input_map", "custom_input_integrity_check",
        "rebinding_keyboard", "menu_template", "menu_navigation", "compendium_lists"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Value bound = s.global(name).value;
        ASSERT_TRUE(Call(s, "is_method", {bound}).truthy());
        EXPECT_EQ(Call(s, "method_get_index", {bound}).real(), Call(s, "asset_get_index", {Value(name)}).real());
    }
    // The pinned script index (script ids count from k_ScriptIdBase).
    EXPECT_EQ(Call(s, "asset_get_index", {Value("count_violent_enemies")}).real(), k_ScriptIdBase + 132);
}

TEST(MenuHelpersInTheShippedGame, TextsFontsSpritesAndEasing)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    namespace font = knl_asset::font;
    namespace sprite = knl_asset::sprite;

    // A text table of two records of one key, the first with its German cell empty (the game
    // manager's stand-in loads no text table yet): the first record answers, and an empty cell
    // stays empty.
    ASSERT_TRUE(s.set_global("strings", Call(s, "json_parse", {Value(
        R"([{"key":"probe_key","english":"Open","german":"","polish":"Otworz","french":"Ouvrir"},)"
        R"({"key":"probe_key","english":"Later","german":"Spaeter","polish":"Pozniej","french":"Plus tard"}])")})).ok);
    const struct {
        const char* language;
        const char* text;
    } texts[] = {{"english", "Open"}, {"german", ""}, {"polish", "Otworz"}, {"french", "Ouvrir"}, {"klingon", ""}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.language);
        ASSERT_TRUE(s.set_global("currentLanguage", Value(t.language)).ok);
        EXPECT_EQ(Helper(s, "string_get", {Value("probe_key")}).text(), t.text);
        EXPECT_EQ(Helper(s, "string_get", {Value("no such key at all")}).text(), "");
    }
    // A key that is not a text is compared as the language compares values: the text "7"
    // equals the number 7, and the record before it, of another key, is passed over.
    ASSERT_TRUE(s.set_global("strings", Call(s, "json_parse", {Value(
        R"([{"key":"7x","english":"Wrong"},{"key":7,"english":"Seven"},{"key":"7","english":"Later"}])")})).ok);
    ASSERT_TRUE(s.set_global("currentLanguage", Value("english")).ok);
    EXPECT_EQ(Helper(s, "string_get", {Value("7")}).text(), "Seven");
    EXPECT_EQ(Helper(s, "string_get", {Value("7x")}).text(), "Wrong");
    // Texts follow edits of the table made between lookups: a record's key changed in place,
    // and a longer table.
    ASSERT_TRUE(s.set_global("strings", Call(s, "json_parse", {Value(
        R"([{"key":"a","english":"A"},{"key":"b","english":"B"}])")})).ok);
    EXPECT_EQ(Helper(s, "string_get", {Value("b")}).text(), "B");
    const Value table = s.global("strings").value;
    Call(s, "variable_struct_set", {Call(s, "array_get", {table, Value(1)}), Value("key"), Value("c")});
    EXPECT_EQ(Helper(s, "string_get", {Value("b")}).text(), "");
    EXPECT_EQ(Helper(s, "string_get", {Value("c")}).text(), "B");
    EXPECT_EQ(Helper(s, "string_get", {Value("a")}).text(), "A");
    ASSERT_TRUE(s.set_global("strings", Call(s, "json_parse", {Value(
        R"([{"key":"c","english":"C"},{"key":"b","english":"B"},{"key":"a","english":"Again"}])")})).ok);
    EXPECT_EQ(Helper(s, "string_get", {Value("a")}).text(), "Again");
    EXPECT_EQ(Helper(s, "string_get", {Value("c")}).text(), "C");
    EXPECT_EQ(Helper(s, "string_get", {Value("b")}).text(), "B");
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    EXPECT_EQ(Helper(s, "set_font", {Value(font::fSmall)}).real(), font::fSmallALT);
    EXPECT_TRUE(Helper(s, "set_font", {Value(font::fSmallALT)}).is_undefined());
    ASSERT_TRUE(s.set_global("currentLanguage", Value("french")).ok);
    EXPECT_EQ(Helper(s, "set_font_string", {Value(font::fSmallMedium)}).text(), "fSmallMediumALT");
    ASSERT_TRUE(s.set_global("currentLanguage", Value("english")).ok);
    EXPECT_EQ(Helper(s, "set_font_string", {Value(font::fSmallMedium)}).text(), "fSmallMedium");

    EXPECT_EQ(Helper(s, "smooth_approach", {Value(9.9996), Value(10), Value(0.25)}).real(), 10);
    EXPECT_DOUBLE_EQ(Helper(s, "smooth_approach", {Value(6), Value(10), Value(0.25)}).real(), 7);
    EXPECT_EQ(Helper(s, "familiar_tracker_sprite", {Value(sprite::sFamiliarArtFamiliarChef)}).real(), sprite::sTrackerIcon701);
    EXPECT_EQ(Helper(s, "familiar_tracker_sprite", {Value(sprite::sFamiliarArt186)}).real(), sprite::sTrackerIcon697);
    EXPECT_EQ(Helper(s, "familiar_tracker_sprite", {Value(sprite::sCardForest)}).real(), sprite::sTrackerIconDefault);

    // The pointer over the heads-up display: a rectangle 5% wider and 10% shorter than its
    // panel, reaching left and up from the display's anchor; half a pixel either side of its
    // left edge.
    s.mouse_move(400, 300);
    s.step(1);
    const double gx = Call(s, "device_mouse_x_to_gui", {Value(0)}).real();
    const double gy = Call(s, "device_mouse_y_to_gui", {Value(0)}).real();
    const double w = Call(s, "sprite_get_width", {Value(sprite::sHUDPanel)}).real();
    const double h = Call(s, "sprite_get_height", {Value(sprite::sHUDPanel)}).real();
    ASSERT_GT(w, 0);
    for (const auto& [offset, over] : {std::pair{-0.5, true}, std::pair{0.5, false}}) {
        SCOPED_TRACE(offset);
        board_room::Set(s, "oHUD", "x", Value(gx + w * 1.05 + offset));
        board_room::Set(s, "oHUD", "y", Value(gy + h * 0.45));
        EXPECT_EQ(Helper(s, "mouse_col_hud").truthy(), over);
    }

    // A key cap for a key the player bound to "[": drawn as plain text, with no complaint of
    // the markup reader about a tag.
    const std::string bindings = Call(s, "input_bindings_write", {Value(0)}).text();
    Call(s, "input_bindings_read", {Value(WithSlot(bindings, verb::INTERACT, 0, KeyRecord(k_key_open_bracket, "["))), Value(0)});
    const Value record =
        Call(s, "input_binding_get", {Value(verb::INTERACT), Value(k_keyboard_and_mouse), Value(0), Value(0)});
    EXPECT_EQ(Call(s, "input_binding_get_name", {record}).text(), "[");
    const size_t lines = s.log().size(), debug = s.debug_log().size();
    Helper(s, "draw_keyboard_binding", {Value(verb::INTERACT), Value(200), Value(200)});
    s.step(1);
    for (size_t i = lines; i < s.log().size(); ++i) EXPECT_EQ(s.log()[i].find("olio"), std::string::npos) << s.log()[i];
    for (size_t i = debug; i < s.debug_log().size(); ++i)
        EXPECT_EQ(s.debug_log()[i].find("olio"), std::string::npos) << s.debug_log()[i];
    EXPECT_TRUE(s.running());
}

using surface_pixels::DrawOnSurface;
using surface_pixels::Pixels;

TEST(MenuHelpersInTheShippedGame, LiquidAndHighlightShadersMoveTexelsAsTheirFormulasSay)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto sp = board_room::Board(setup);
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    namespace sprite = knl_asset::sprite;
    const Value inst = cards_fixture::MakeInstance(s, object::oMapMarkerTopLeft, 0, 0);
    ASSERT_TRUE(cards_fixture::CallAs(s, inst, "liquid_shader_create").ok);
    ASSERT_TRUE(cards_fixture::CallAs(s, inst, "menu_highlight_animate_create").ok);

    // The liquid: every fragment shows the texel its wave points at, inside the frame.
    {
        const Value card = Value(sprite::sCardForest);
        const int w = Call(s, "sprite_get_width", {card}).to_int(), h = Call(s, "sprite_get_height", {card}).to_int();
        const Value xo = Call(s, "sprite_get_xoffset", {card}), yo = Call(s, "sprite_get_yoffset", {card});
        const double t = Call(s, "get_timer").real() / 1000000;
        const Pixels plain = DrawOnSurface(s, w, h, "plain.bin", [&] { Call(s, "draw_sprite", {card, Value(0), xo, yo}); });
        const Pixels liquid = DrawOnSurface(s, w, h, "liquid.bin", [&] {
            const scenario::Answer a = cards_fixture::CallAs(s, inst, "liquid_shader", {card, xo, yo, Value(1), Value(1)});
            EXPECT_TRUE(a.ok) << a.error;
        });
        ASSERT_EQ(plain.at.size(), size_t(w * h));
        ASSERT_EQ(liquid.at.size(), size_t(w * h));
        const Value uvs = s.var(inst.real(), "uvs").value;
        const Value expected_uvs = Call(s, "sprite_get_uvs", {card, Value(0)});
        for (int i = 0; i < 4; ++i) EXPECT_EQ(uvs.at(i).real(), expected_uvs.at(i).real());

        int wrong = 0, moved = 0;
        const double k = 6.2831853 / 0.2, phase = t * 5;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double px = (x + 0.5) / w, py = (y + 0.5) / h;
                const double qx = std::clamp(px + 0.35 * 0.05 * std::sin(k * py + phase), 0.0, 1.0);
                const double qy = std::clamp(py + 0.35 * 0.05 * std::cos(k * px + phase), 0.0, 1.0);
                const int sx = std::min(int(qx * w), w - 1), sy = std::min(int(qy * h), h - 1);
                moved += liquid(x, y) != plain(x, y);
                // A fragment that lands within a twentieth of a texel of a texel's edge may round
                // either way; every other one shows exactly the texel the formula names.
                const double fx = qx * w - std::floor(qx * w), fy = qy * h - std::floor(qy * h);
                if (fx < 0.05 || fx > 0.95 || fy < 0.05 || fy > 0.95) continue;
                wrong += liquid(x, y) != plain(sx, sy);
            }
        }
        EXPECT_LE(wrong, w * h / 1000) << "of " << w * h;
        EXPECT_GT(moved, w * h / 100) << "the wave moves texels";
    }

    // The highlight: no texel moves further than Intensity 0.4 x 4 = 1.6 texels, and some move.
    {
        // A picture with detail (the menu's own highlight frame is flat, so nothing would show).
        const Value frame = Value(sprite::sCardForest);
        const int w = Call(s, "sprite_get_width", {frame}).to_int(), h = Call(s, "sprite_get_height", {frame}).to_int();
        const Value xo = Call(s, "sprite_get_xoffset", {frame}), yo = Call(s, "sprite_get_yoffset", {frame});
        const Pixels plain = DrawOnSurface(s, w, h, "plain_frame.bin", [&] { Call(s, "draw_sprite", {frame, Value(0), xo, yo}); });
        const Pixels doodle = DrawOnSurface(s, w, h, "doodle.bin", [&] {
            const scenario::Answer a = cards_fixture::CallAs(s, inst, "menu_highlight_animate", {frame, xo, yo, Value(1), Value(1)});
            EXPECT_TRUE(a.ok) << a.error;
        });
        ASSERT_EQ(plain.at.size(), size_t(w * h));
        ASSERT_EQ(doodle.at.size(), size_t(w * h));
        int far = 0, moved = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        near = sx >= 0 && sy >= 0 && sx < w && sy < h && doodle(x, y) == plain(sx, sy);
                    }
                far += !near && doodle(x, y) != 0;
                moved += doodle(x, y) != plain(x, y);
            }
        }
        EXPECT_EQ(far, 0);
        EXPECT_GT(moved, 0);
    }
}

// The shipped game's board with every card taken off it.
std::unique_ptr<Scenario> EmptyBoard()
{
    auto sp = board_room::Board();
    if (sp) {
        Call(*sp, "instance_destroy", {Value(object::oCard)});
        sp->step(1);
    }
    return sp;
}

TEST(MenuHelpersInTheShippedGame, CountersOnTheBoard)
{
    auto sp = EmptyBoard();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    // An empty board counts nothing.
    EXPECT_EQ(Helper(s, "count_cards", {Value("cCorpse")}).real(), 0);
    EXPECT_EQ(Helper(s, "count_faerie_cities").real(), 0);
    EXPECT_EQ(Helper(s, "count_violent_enemies").real(), 0);
    EXPECT_EQ(Helper(s, "count_void_enemies").real(), 0);

    // Two corpses (one jumping) and a storage chest of three; a lighthouse core chest's corpses
    // do not count.
    cards_fixture::MakeCard(s, "cCorpse", 100, 100);
    const Value jumping = cards_fixture::MakeCard(s, "cCorpse", 300, 100);
    ASSERT_TRUE(s.set_var(jumping.real(), "state", Value("jump")).ok);
    MakeChestHolding(s, "cStorageChest", "cCorpse", 3, 500, 100);
    MakeChestHolding(s, "cLighthouseCoreChest", "cCorpse", 5, 700, 100);
    EXPECT_EQ(Helper(s, "count_cards", {Value("cCorpse")}).real(), 4);
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cCorpse")}).real(), 0);

    // Enemies: one that can attack; a white one and one of attack 0 cannot, though both are of
    // the void; an arm of the void king that is not stackable is of the void only.
    const Value enemies = s.global("enemyIDList").value;
    Call(s, "ds_list_clear", {enemies});
    struct Enemy {
        const char* key;
        double colour, attack;
        bool stackable;
    };
    const Enemy list[] = {{"cVoidling", 255, 2, true},
                          {"cVoidling", knl::c_white, 2, true},
                          {"cVoidling", 255, 0, true},
                          {"cVoidKing1", 255, 3, false},
                          {"cFaerieFighter", 255, 3, true}};
    double x = 100;
    for (const Enemy& e : list) {
        const Value card = cards_fixture::MakeCard(s, e.key, x += 200, 400);
        ASSERT_TRUE(s.set_var(card.real(), "color", Value(e.colour)).ok);
        ASSERT_TRUE(s.set_var(card.real(), "attack", Value(e.attack)).ok);
        ASSERT_TRUE(s.set_var(card.real(), "stackable", Value(e.stackable)).ok);
        ASSERT_TRUE(s.set_var(card.real(), "frozen", Value(false)).ok);
        Call(s, "ds_list_add", {enemies, card});
    }
    EXPECT_EQ(Helper(s, "count_violent_enemies").real(), 2);
    EXPECT_EQ(Helper(s, "count_void_enemies").real(), 4);
}

// The resource counts walk the run's id list of the resource: each live card in it counts (one
// in the air only when jumping cards are not skipped), an id whose card has gone is passed over,
// and the chests add what they hold of it. The heads-up display shows the same count.
TEST(MenuHelpersInTheShippedGame, ResourceCountsWalkTheirListAndTheChests)
{
    auto sp = EmptyBoard();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    for (int i = 0; i < 3; ++i) cards_fixture::MakeCard(s, "cCrystal", 300 + 250 * i, 300);
    const Value gone = cards_fixture::MakeCard(s, "cCrystal", 300, 700);
    MakeChestHolding(s, "cStorageChest", "cCrystal", 4, 1100, 700);
    s.step(5);
    const Value crystals = s.global("crystalIDList").value;
    ASSERT_EQ(Call(s, "ds_list_size", {crystals}).real(), 4);
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cCrystal")}).real(), 8);

    // A card destroyed leaves the list; an id kept there all the same is passed over.
    Call(s, "instance_destroy", {gone});
    s.step(1);
    ASSERT_EQ(Call(s, "ds_list_size", {crystals}).real(), 3);
    Call(s, "ds_list_add", {crystals, gone});
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cCrystal")}).real(), 7);

    // A crystal in the air counts unless jumping cards are skipped.
    const Value first = Call(s, "ds_list_find_value", {crystals, Value(0)});
    ASSERT_TRUE(s.set_var(first.real(), "state", Value("jump")).ok);
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cCrystal")}).real(), 7);
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cCrystal"), Value(true)}).real(), 6);
    EXPECT_EQ(Helper(s, "count_resource_cards", {Value("cMana")}).real(), 0);

    s.step(1);
    EXPECT_EQ(s.var(Call(s, "instance_find", {Value(object::oHUD), Value(0)}).real(), "crystalsCount").value.real(), 7);
}

TEST(MenuHelpersInTheShippedGame, CompendiumListsFollowTheTableAndFreeTheirOldBuild)
{
    std::vector<cards_fixture::Card> cards;
    for (const char* w : {"Wanda", "Agnes", "Morgan"}) cards.emplace_back(std::string("cWitch") + w, "Witch", w);
    const char* resources[] = {"Mana", "Crystal", "Stardrop", "Potion", "Reagents", "Bone", "Ash", "Salt", "Iron", "Wax"};
    const char* german[] = {"Zauber", "Kristall", "Sternentropfen", "Trank", "Reagenzien", "Knochen", "Asche", "Salz", "Eisen", "Wachs"};
    for (int i = 0; i < 10; ++i) {
        cards.emplace_back(std::string("c") + resources[i], "Resource", resources[i]);
        cards.back().de[0] = german[i];
    }
    cards.emplace_back("cVoidCaller", "Resource", "Void Caller");
    Scenario s{cards_fixture::Game(cards_fixture::CardTable(cards))};
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);

    // The game manager built them at start; rebuilt here by name.
    ASSERT_TRUE(Call(s, "ds_exists", {s.global("compendium_master").value, Value(knl::ds_type_grid)}).truthy());
    EXPECT_EQ(s.global("compendium_resource_count").value.real(), 10);
    Call(s, "compendium_lists");
    const Value master = s.global("compendium_master").value;
    auto cell = [&](int column, int row) { return Call(s, "ds_grid_get", {master, Value(column), Value(row)}); };
    EXPECT_EQ(cell(0, 0).text(), "header_witches");
    EXPECT_EQ(cell(1, 1).text(), "Agnes");
    EXPECT_EQ(cell(1, 3).text(), "Wanda");
    EXPECT_EQ(cell(0, 4).text(), "header_resources");
    EXPECT_EQ(cell(1, 5).text(), "Ash");
    EXPECT_EQ(cell(1, 14).text(), "Wax");
    EXPECT_EQ(cell(0, 15).text(), "header_sources");
    EXPECT_EQ(cell(0, 23).text(), "header_packs");
    EXPECT_EQ(cell(0, 24).real(), -1);
    EXPECT_EQ(cell(1, 599).real(), -1);
    EXPECT_EQ(s.global("compendium_resource_count").value.real(), 10);
    EXPECT_EQ(s.global("compendium_witch_count").value.real(), 3);
    EXPECT_EQ(s.global("compendium_enemy_count").value.real(), 0);
    EXPECT_EQ(Call(s, "ds_list_size", {s.global("all_compendium_cards").value}).real(), 13);

    // German names sort by nameDE.
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    Call(s, "compendium_lists");
    const Value resources_grid = s.global("compendium_resources").value;
    EXPECT_EQ(Call(s, "ds_grid_get", {resources_grid, Value(1), Value(0)}).text(), "Asche");
    EXPECT_EQ(Call(s, "ds_grid_get", {resources_grid, Value(0), Value(0)}).text(), "cAsh");
    EXPECT_EQ(Call(s, "ds_grid_get", {resources_grid, Value(1), Value(9)}).text(), "Zauber");

    // Ten rebuilds leave the structures of one build: the old ones are freed, so the handles
    // the next build gets stay the same.
    const double first_master = s.global("compendium_master").value.real();
    const double first_list = s.global("all_compendium_cards").value.real();
    for (int i = 0; i < 10; ++i) Call(s, "compendium_lists");
    EXPECT_EQ(s.global("compendium_master").value.real(), first_master);
    EXPECT_EQ(s.global("all_compendium_cards").value.real(), first_list);
    EXPECT_TRUE(Call(s, "ds_exists", {s.global("compendium_master").value, Value(knl::ds_type_grid)}).truthy());
}

TEST(MenuHelpersInTheShippedGame, AdvancedSettingsApplyOncePerRun)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;
    const Value game_object = cards_fixture::GameObject(s);
    auto moondrops = [&](const char* pool) {
        int n = 0;
        for (const std::string& key : cards_fixture::ListTexts(s, s.var(game_object.real(), pool).value))
            n += key == "cMoondrop";
        return n;
    };
    // Defaults change nothing of what game_init set.
    EXPECT_EQ(s.global("dayTimerMax").value.real(), 9000);
    EXPECT_EQ(s.global("cityPreviousEnemyCountCap").value.real(), 12);
    const int fate = moondrops("booster_fate"), silver = moondrops("booster_fate_silver");

    // Moondrops at x3: two more in the fate pool and four in the silver one; a second
    // application (a load after game_init) adds none.
    ASSERT_TRUE(s.set_global("settingsMoondropRate", Value(2)).ok);
    Helper(s, "advanced_settings_init");
    EXPECT_EQ(moondrops("booster_fate"), fate + 2);
    EXPECT_EQ(moondrops("booster_fate_silver"), silver + 4);
    Helper(s, "advanced_settings_init");
    EXPECT_EQ(moondrops("booster_fate"), fate + 2);
    EXPECT_EQ(moondrops("booster_fate_silver"), silver + 4);

    // Enemies at x3 on a cap of 13: 4, and 4 again after a second application.
    ASSERT_TRUE(s.set_global("cityPreviousEnemyCountCap", Value(13)).ok);
    ASSERT_TRUE(s.set_global("settingsEnemyFrequency", Value(3)).ok);
    Helper(s, "advanced_settings_init");
    EXPECT_EQ(s.global("cityPreviousEnemyCountCap").value.real(), 4);
    Helper(s, "advanced_settings_init");
    EXPECT_EQ(s.global("cityPreviousEnemyCountCap").value.real(), 4);

    // Ten moondrops dropped at x3 bring twenty more.
    const int before = Call(s, "instance_number", {Value(object::oCard)}).to_int();
    Helper(s, "advanced_moondrop_create", {Value(10), Value(2000), Value(2000)});
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oCard)}).to_int(), before + 20);

    // The reset puts the defaults back.
    Helper(s, "reset_advanced_settings");
    EXPECT_EQ(s.global("settingsMoondropRate").value.real(), 0);
    EXPECT_EQ(s.global("settingsEnemyFrequency").value.real(), 1);
}

// Alarm 1 of the instance given; set first when a value is given.
KNL_METHOD(alarm_1_probe)
{
    Value out;
    knl::With(f.arg(0), [&] {
        if (!f.arg(1).is_undefined()) f[k_alarm][1] = f.arg(1);
        out = Value(f[k_alarm][1]);
    });
    return f.ret(out);
}

TEST(InputSetUpInTheShippedGame, RebindingAKeyTakesTheNextKeyPlaysTheSoundAndWaits)
{
    Scenario s{cards_fixture::Game()};
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);
    // The title camera eases in at the start, so the room point under the still pointer moves
    // and the library counts the mouse as moving: a scan waits for all input to stop before it
    // listens. The player rebinds once the title has settled.
    int settled_in = 0;
    for (double last = Call(s, "device_mouse_x", {Value(0)}).real(); settled_in < 600; ++settled_in) {
        s.step(1);
        const double now = Call(s, "device_mouse_x", {Value(0)}).real();
        if (std::abs(now - last) <= 2 && !s.global("__input_mouse_moved").value.truthy()) break;
        last = now;
    }
    ASSERT_LT(settled_in, 600) << "the title camera never settles";
    const Value screen = Call(s, "instance_create_depth", {Value(0), Value(0), Value(0), Value(object::oMapMarkerTopLeft)});
    const auto rebind = [&] {
        const scenario::Answer a = cards_fixture::CallAs(s, screen, "rebinding_keyboard", {Value(verb::SELL)});
        EXPECT_TRUE(a.ok) << a.error;
    };
    const auto alarm_1 = [&] { return Call(s, "method_call", {knl::Method(alarm_1_probe), knl::Array({screen})}).real(); };
    const auto step = [&] { return s.var(screen.real(), "step").value.real(); };

    // A round of the rebinding: the scan runs once a frame (a frame without it ends it) and takes
    // the key that goes down; the round plays the cursor sound, counts and waits. The last of
    // eight rounds waits 20 frames, any other 5.
    const auto round = [&](const char* key) {
        for (int frame = 0; frame < 3; ++frame) {
            s.step(1);
            rebind();
        }
        const int sounds = CursorSounds(s);
        EXPECT_EQ(alarm_1(), -1);
        s.key_down(scenario::KeyCode(key));
        s.step(1);
        rebind();
        EXPECT_EQ(CursorSounds(s), sounds + 1);
        s.key_up(scenario::KeyCode(key));
    };
    ASSERT_TRUE(s.set_var(screen.real(), "step", Value(6)).ok);
    round("K");
    EXPECT_EQ(SlotValue(s, verb::SELL, 0), 'K');
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(alarm_1(), 5);

    // While the alarm runs nothing is scanned and nothing plays, whatever goes down.
    s.key_down(scenario::KeyCode("J"));
    s.step(1);
    const int sounds = CursorSounds(s);
    rebind();
    EXPECT_EQ(CursorSounds(s), sounds);
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(SlotValue(s, verb::SELL, 0), 'K');
    s.key_up(scenario::KeyCode("J"));
    // The controls screen's alarm-1 event ends the pause; the object the test rebinds on has no
    // alarm event, so the test ends it.
    Call(s, "method_call", {knl::Method(alarm_1_probe), knl::Array({screen, Value(-1)})});

    // The eighth round.
    round("M");
    EXPECT_EQ(SlotValue(s, verb::SELL, 0), 'M');
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(alarm_1(), 20);
}

}  // namespace
