// The game manager in the game as it ships: kilnary's data file started through the real
// start-up, whose start-up room creates oGame. Its create event reads the options, sets the
// globals it owns, loads the two tables and builds the lists, then sends the game on to the
// title room; a new manager made later does it all again and the old one frees what it owned.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/ds.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;
using board_room::Call;
namespace object = knl_asset::object;
namespace room = knl_asset::room;

// The locale the operating system reports, for the life of the object; the variables that win
// over LANG are cleared meanwhile.
class Locale {
public:
    explicit Locale(const char* lang)
    {
        for (const char* name : k_names) {
            const char* v = std::getenv(name);
            m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", lang, 1);
    }
    ~Locale()
    {
        for (size_t i = 0; i < std::size(k_names); ++i) {
            if (m_saved[i]) setenv(k_names[i], m_saved[i]->c_str(), 1);
            else unsetenv(k_names[i]);
        }
    }

private:
    static constexpr const char* k_names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

Value global(Scenario& s, const std::string& name)
{
    const Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value game_var(Scenario& s, const std::string& name)
{
    const Answer a = s.var("oGame", name);
    EXPECT_TRUE(a.ok) << "oGame." << name << ": " << a.error;
    return a.value;
}

int length(Scenario& s, const Value& array) { return Call(s, "array_length", {array}).to_int(); }

// The game manager destroyed and made again where the game is, as the loader and the witch
// selection do; the answer of the creation (its create event runs inside it).
Answer recreate_manager(Scenario& s)
{
    Call(s, "instance_destroy", {cards_fixture::GameObject(s)});
    return s.call("instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oGame)});
}

// Data structures alive, of every kind.
int live_structures()
{
    int max_index = 0, table = 0, n = 0;
    for (auto count : {DsList_Count, DsMap_Count, DsGrid_Count, DsQueue_Count, DsStack_Count, DsPriority_Count})
        n += count(&max_index, &table);
    return n;
}

std::string read_file(const std::filesystem::path& p) { return scenario::ReadWholeFile(p); }

void write_file(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

bool log_has(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Data rows of a table file as the grid reader counts them: lines outside quotes, blank ones left
// out, less the header.
int table_rows(const std::string& text)
{
    int lines = 0;
    bool quoted = false, content = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) {
            lines += content ? 1 : 0;
            content = false;
        } else {
            content = true;
        }
    }
    return lines + (content ? 1 : 0) - 1;
}

const char* const k_tutorial_flags[] = {
    "tutorialFirstBooster",    "tutorialFirstExplore",  "tutorialFirstVillage",  "tutorialFirstEnemy",
    "tutorialFirstSpell",      "tutorialFirstSpellbook", "tutorialFirstSpellPurchase", "tutorialFirstQuest",
    "tutorialFirstFamiliarCap", "tutorialFirstMoondrop", "tutorialFirstCity",     "tutorialSecondCity",
    "tutorialCardLock",        "tutorialAutobuy",       "tutorialWitchPortrait", "tutorialVillageCollapse",
    "tutorialToggle",          "tutorialChaosFamiliar", "tutorialNewMoon",       "tutorialEnemyHUDCycle",
    "tutorialFirstWaypoint",   "tutorialFirstCorpse",   "tutorialPhoenixCast"};
const char* const k_achievement_flags[] = {
    "achHeal",      "achFireball",       "achFreeze",      "achQuest",    "achSilverQuest", "achGoldenQuest",
    "achWonder",    "achWaypoint1",      "achWaypoint2",   "achWaypoint3", "achWaypointAncient", "achHerald",
    "achKing",      "achDestroyFaerie",  "achBefriendFaerie", "achShield", "achSword",       "achRevive",
    "achNexus",     "achRite",           "achMeal",        "achGateway",  "achLetterSell",  "achAdvancedSettings",
    "achPhoenix",   "achAlchemists"};

// A first start on a German system without an options file: the game is in the title room after
// its first frame, with every step of the manager's creation done.
TEST(GameManager, FirstStartTakesTheSystemLanguageAndEveryStartValue)
{
    Locale german("de_DE.UTF-8");
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    ASSERT_TRUE(s.running());

    EXPECT_EQ(global(s, "room").real(), room::Title);
    EXPECT_EQ(Call(s, "window_get_cursor").real(), -1);

    // The options at their defaults, the language from the system.
    const struct {
        const char* name;
        double value;
    } options[] = {{"optionsLanguage", 1},       {"optionsFullscreen", 1},      {"optionsRatio", 0},
                   {"optionsMusic", 9},          {"optionsSound", 9},           {"optionsScreenshake", 1},
                   {"optionsMuteMinimized", 1},  {"optionsPauseMinimized", 1},  {"optionsAutoPause", 0},
                   {"optionsDayTimerSeconds", 0}, {"optionsTutorials", 1},      {"optionsFastEnd", 0},
                   {"optionsInteractPan", 1},    {"optionsMusicMaxAdjust", 0.9}};
    for (const auto& o : options) {
        SCOPED_TRACE(o.name);
        EXPECT_DOUBLE_EQ(global(s, o.name).real(), o.value);
    }
    EXPECT_EQ(global(s, "currentLanguage").text(), "german");
    EXPECT_NEAR(Call(s, "audio_group_get_gain", {Value(0)}).real(), 0.9, 1e-6);

    // The globals the manager owns. Texts, numbers and bools; the tutorial pause is the run
    // set-up's, which comes after. The autosave countdown starts at 1800 and, play being paused
    // on the title, is held at 1799 after each frame.
    EXPECT_EQ(global(s, "currentSave").text(), "savedgame1.save");
    EXPECT_EQ(global(s, "currentWitch").text(), "celestial");
    EXPECT_EQ(global(s, "versionNumber").text(), "1.1.02");
    const struct {
        const char* name;
        double value;
        bool is_bool;
    } starts[] = {{"devBuild", 0, true},           {"devHideHUD", 0, true},       {"devHideTooltips", 0, true},
                  {"devPauseDayTimer", 0, true},   {"devAddAllSpellbook", 1, true}, {"autosaveCooldownReset", 1800, false},
                  {"autosaveCooldown", 1799, false}, {"peacefulMode", 0, true},   {"newSaveOpening", 0, true},
                  {"tutorialPauseTimer", 1, true}};
    for (const auto& v : starts) {
        SCOPED_TRACE(v.name);
        const Value got = global(s, v.name);
        EXPECT_EQ(got.real(), v.value);
        EXPECT_EQ(got.kind() == RValueKind::Bool, v.is_bool);
    }
    const struct {
        const char* name;
        double value;
    } settings[] = {{"settingsDayLength", 1},      {"settingsMoondropRate", 0},        {"settingsSpellCostRate", 1},
                    {"settingsEnemyFrequency", 1}, {"settingsFaerieCityFrequency", 2}, {"settingsStartingSize", 1}};
    for (const auto& v : settings) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(global(s, v.name).real(), v.value);
        EXPECT_EQ(global(s, std::string(v.name) + "Default").real(), v.value);
    }
    for (const char* flag : k_tutorial_flags) {
        SCOPED_TRACE(flag);
        const Value v = global(s, flag);
        EXPECT_EQ(v.kind(), RValueKind::Bool);
        EXPECT_FALSE(v.truthy());
    }
    for (const char* flag : k_achievement_flags) {
        SCOPED_TRACE(flag);
        const Value v = global(s, flag);
        EXPECT_EQ(v.kind(), RValueKind::Bool);
        EXPECT_FALSE(v.truthy());
    }
    EXPECT_FALSE(game_var(s, "resumeSound").truthy());
    // The manager starts with the music's volume unset and sets it once the music group has loaded.
    EXPECT_EQ(game_var(s, "musicSet").truthy(), Call(s, "audio_group_is_loaded", {Value(1)}).truthy());
    EXPECT_EQ(game_var(s, "chaosReset").kind(), RValueKind::Bool);
    EXPECT_TRUE(game_var(s, "chaosReset").truthy());

    // The tables, one record per data row, the grids kept by the manager; the known-card lists
    // empty without a global progress file; the lists built after them.
    const std::string dir = KILNARY_GAME_DIR;
    EXPECT_EQ(length(s, global(s, "strings")), table_rows(read_file(dir + "/game_strings.csv")));
    EXPECT_EQ(length(s, global(s, "cardStats")), table_rows(read_file(dir + "/card_stats.csv")));
    EXPECT_EQ(Call(s, "ds_grid_height", {game_var(s, "card_stats")}).to_int(),
              length(s, global(s, "cardStats")) + 1);
    EXPECT_EQ(Call(s, "ds_grid_height", {game_var(s, "game_strings")}).to_int(), length(s, global(s, "strings")) + 1);
    for (const char* list : {"known_cards", "known_cards_seen"}) {
        SCOPED_TRACE(list);
        EXPECT_TRUE(Call(s, "ds_exists", {global(s, list), Value(knl::ds_type_list)}).truthy());
        EXPECT_EQ(Call(s, "ds_list_size", {global(s, list)}).real(), 0);
    }
    EXPECT_EQ(length(s, global(s, "recipeList")), 354);
    EXPECT_EQ(length(s, global(s, "spellPrerequisites")), 95);
    EXPECT_FALSE(cards_fixture::ListTexts(s, game_var(s, "known_blueprints")).empty());

    // The effects' gain is set at once in the start-up; the music group starts loading.
    bool gain_set = false;
    std::string calls;
    for (const scenario::AudioCall& c : s.audio_log()) {
        gain_set = gain_set || c.text() == "frame 0: audio_group_set_gain(0, 0.90, 0)";
        calls += c.text() + "\n";
    }
    EXPECT_TRUE(gain_set) << calls;
    for (int i = 0; i < 600 && !Call(s, "audio_group_is_loaded", {Value(1)}).truthy(); ++i) s.step(1);
    EXPECT_TRUE(Call(s, "audio_group_is_loaded", {Value(1)}).truthy());

    // Reading the options wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(global(s, "game_save_id").text() + "options.ini"));
    // Every function the manifest names for the board room and the manager is there.
    EXPECT_FALSE(log_has(s.debug_log(), "knl: no function called"));
}

// kilnary's own table has code for the manager, the walls' pre-create event and all 17 codes of
// the board room (the harness would put no-ops in the place of missing ones).
TEST(GameManager, KilnaryDefinesTheManagerAndTheBoardRoomCode)
{
    int room_codes = 0;
    for (int i = 0; i < k_knl_game.row_count; ++i) {
        const CompiledFunctionRow& row = k_knl_game.rows[i];
        if (row.name == nullptr) continue;
        const std::string name = row.name;
        for (const char* prefix : {"knl_RoomCC_Main_", "knl_Object_oGame_", "knl_Object_oWall_PreCreate"}) {
            if (name.rfind(prefix, 0) != 0) continue;
            EXPECT_NE(row.function, nullptr) << name;
            room_codes += name.rfind("knl_RoomCC_Main_", 0) == 0;
        }
    }
    EXPECT_EQ(room_codes, 17);
}

// What "options.ini" holds decides the options; the system's language is only the default. The
// file in the save area is read by every new manager and left byte for byte as it was.
TEST(GameManager, OptionsFileCases)
{
    Locale german("de_DE.UTF-8");
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    const std::filesystem::path file = global(s, "game_save_id").text() + "options.ini";

    const struct {
        const char* holds;
        const char* text;
        double language;
        const char* language_name;
        double sound_gain;
        std::vector<std::pair<const char*, double>> options;
    } cases[] = {
        {"language=2", "[options]\r\nlanguage=\"2\"\r\n", 2, "french", 0.9, {}},
        {"sound=0", "[options]\r\nsound=\"0\"\r\n", 1, "german", 0, {{"optionsSound", 0}}},
        {"fullscreen=abc", "[options]\r\nfullscreen=\"abc\"\r\n", 1, "german", 0.9, {{"optionsFullscreen", 0}}},
        {"language=7", "[options]\r\nlanguage=\"7\"\r\n", 0, "english", 0.9, {}},
        {"language=-1", "[options]\r\nlanguage=\"-1\"\r\n", 0, "english", 0.9, {}},
        {"language=1.5", "[options]\r\nlanguage=\"1.5\"\r\n", 0, "english", 0.9, {}},
        {"some keys only",
         "[options]\r\nmusic=\"3\"\r\npause minimized=\"0\"\r\nfast end=\"1\"\r\n",
         1,
         "german",
         0.9,
         {{"optionsMusic", 3}, {"optionsPauseMinimized", 0}, {"optionsFastEnd", 1}, {"optionsFullscreen", 1},
          {"optionsRatio", 0}, {"optionsSound", 9}, {"optionsScreenshake", 1}, {"optionsMuteMinimized", 1},
          {"optionsAutoPause", 0}, {"optionsDayTimerSeconds", 0}, {"optionsTutorials", 1},
          {"optionsInteractPan", 1}}},
        {"another section", "[sound]\r\nlanguage=\"2\"\r\n", 1, "german", 0.9, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        write_file(file, c.text);
        const Answer made = recreate_manager(s);
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_EQ(global(s, "optionsLanguage").real(), c.language);
        EXPECT_EQ(global(s, "currentLanguage").text(), c.language_name);
        EXPECT_NEAR(Call(s, "audio_group_get_gain", {Value(0)}).real(), c.sound_gain, 1e-6);
        for (const auto& [name, value] : c.options) {
            SCOPED_TRACE(name);
            EXPECT_EQ(global(s, name).real(), value);
        }
        EXPECT_EQ(read_file(file), c.text);
    }
}

// The game's own options file (beside the data file) is read when the save area has none, and
// neither it nor the save area changes.
TEST(GameManager, OptionsFromTheGameFilesLeaveBothPlacesAsTheyWere)
{
    Locale english("en_GB.UTF-8");
    scenario::Options o = cards_fixture::Game();
    const std::string text = "[options]\r\nlanguage=\"3\"\r\nratio=\"2\"\r\n";
    o.files["options.ini"] = text;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step(3);
    EXPECT_EQ(global(s, "currentLanguage").text(), "polish");
    EXPECT_EQ(global(s, "optionsRatio").real(), 2);
    EXPECT_EQ(read_file(s.game_directory() + "/options.ini"), text);
    EXPECT_FALSE(std::filesystem::exists(global(s, "game_save_id").text() + "options.ini"));
}

// The system's language picks the default language on a first start.
TEST(GameManager, SystemLanguageCases)
{
    const struct {
        const char* locale;
        double language;
        const char* name;
    } cases[] = {{"fr_FR.UTF-8", 2, "french"}, {"pl_PL.UTF-8", 3, "polish"}, {"es_ES.UTF-8", 0, "english"},
                 {"C", 0, "english"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Locale locale(c.locale);
        Scenario s(cards_fixture::Game());
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_EQ(global(s, "optionsLanguage").real(), c.language);
        EXPECT_EQ(global(s, "currentLanguage").text(), c.name);
    }
}

// A line of a table file: the fields as written (quotes and all), filled up with empty ones to
// the card table's 23.
std::string row(std::vector<std::string> fields)
{
    fields.resize(std::max<size_t>(fields.size(), 23));
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out;
}

const std::string k_card_header =
    "key,name,desc,flavor,sprite,color,value,hp,attack,type,stackable,witch,a,b,nameDE,descDE,flavorDE,"
    "namePL,descPL,flavorPL,nameFR,descFR,flavorFR";

// A card table written into the save area, which the grid reader takes before the game's own,
// read by a new manager: how its cells become records.
TEST(GameManager, CardTableCases)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    const std::filesystem::path file = global(s, "game_save_id").text() + "card_stats.csv";
    const std::string& h = k_card_header;

    struct Field {
        int record;
        const char* member;
        Value expected;
    };
    const struct {
        const char* what;
        std::string table;
        int records;
        std::vector<Field> fields;
    } cases[] = {
        {"header only", h + "\n", 0, {}},
        {"quoted commas, line breaks, doubled quotes",
         h + "\n" +
             row({"cA", "\"one, two\"", "\"line\nbreak\"", "\"say \"\"hi\"\"\"", "sCardForest", "#FFFFFF", "1", "2",
                  "3", "Land", "1", "", "", "", "\"x,y\""}) +
             "\n",
         1,
         {{0, "name", "one, two"}, {0, "desc", "line\nbreak"}, {0, "flavor", "say \"hi\""}, {0, "nameDE", "x,y"},
          {0, "color", 16777215}, {0, "hp", 2}, {0, "descDE", ""}}},
        {"CRLF and blank lines",
         h + "\r\n\r\n" + row({"cA", "A", "", "", "sCardForest", "#0000FF", "1", "-1", "-1", "Land", "1"}) +
             "\r\n\r\n\r\n" + row({"cB", "B", "", "", "nope", "#000000", "2", "-1", "-1", "Land", "0"}) + "\r\n\r\n",
         2,
         {{0, "key", "cA"}, {1, "key", "cB"}, {0, "color", 16711680}, {1, "value", 2}, {1, "sprite", -1},
          {1, "stackable", 0}}},
        {"a short row", h + "\ncShort,Short,Desc,Flavor\n", 1,
         {{0, "flavor", "Flavor"}, {0, "sprite", -1}, {0, "color", 0}, {0, "value", 0}, {0, "hp", 0},
          {0, "stackable", 0}, {0, "witch", 0}, {0, "nameDE", 0}, {0, "flavorFR", 0}}},
        {"a long row", h + "\n" + row({"cLong", "Long", "", "", "", "#FF0000", "1", "2", "3", "Land", "1"}) + ",extra,more\n",
         1, {{0, "flavorFR", ""}, {0, "color", 255}}},
        {"\"#FF0000\"", h + "\n" + row({"cR", "R", "", "", "sCardForest", "#FF0000", "1", "1", "1", "Land", "1"}) + "\n", 1,
         {{0, "color", 255}}},
        {"\"#12ab34\"", h + "\n" + row({"cL", "L", "", "", "sCardForest", "#12ab34", "1", "1", "1", "Land", "1"}) + "\n", 1,
         {{0, "color", 3473407}}},
        {"\"12x\"", h + "\n" + row({"cX", "X", "", "", "sCardForest", "#000000", "12x", " 7", "-1", "Land", "1"}) + "\n", 1,
         {{0, "value", 12}, {0, "hp", 7}, {0, "attack", -1}}},
        {"the same key twice",
         h + "\n" + row({"cD", "First", "", "", "", "", "1", "1", "1", "Land", "1"}) + "\n" +
             row({"cD", "Second", "", "", "", "", "1", "1", "1", "Land", "1"}) + "\n",
         2,
         {{0, "name", "First"}, {1, "name", "Second"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.table);
        const Answer made = recreate_manager(s);
        ASSERT_TRUE(made.ok) << made.error;
        const Value stats = global(s, "cardStats");
        ASSERT_EQ(length(s, stats), c.records);
        for (const Field& f : c.fields) {
            SCOPED_TRACE(f.member);
            const Value got = Call(s, "struct_get", {stats.at(f.record), Value(f.member)});
            if (f.expected.is_string()) {
                EXPECT_TRUE(got.is_string());
                EXPECT_EQ(got.text(), f.expected.text());
            } else {
                EXPECT_FALSE(got.is_string()) << got.text();
                EXPECT_EQ(got.real(), f.expected.real()) << got.text();
            }
        }
    }
}

// The text table: columns 0, 1, 3, 4 and 5 in the order of the record, column 2 never read.
TEST(GameManager, TextTableRecordsTakeTheirColumns)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    write_file(global(s, "game_save_id").text() + "game_strings.csv",
               "key,english,note,german,polish,french\r\nhello,Hello,\"any, thing\",Hallo,Czesc,Bonjour\r\n\r\n"
               "bye,Bye\r\n");
    const Answer made = recreate_manager(s);
    ASSERT_TRUE(made.ok) << made.error;
    const Value texts = global(s, "strings");
    ASSERT_EQ(length(s, texts), 2);
    const struct {
        int record;
        const char* member;
        Value expected;
    } fields[] = {{0, "key", "hello"}, {0, "english", "Hello"}, {0, "german", "Hallo"}, {0, "polish", "Czesc"},
                  {0, "french", "Bonjour"}, {1, "key", "bye"},  {1, "german", 0}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.member);
        EXPECT_EQ(Call(s, "struct_get", {texts.at(f.record), Value(f.member)}).text(), f.expected.text());
    }
    EXPECT_EQ(Call(s, "variable_struct_names_count", {texts.at(0)}).real(), 5);
}

// A table the start-up cannot use still stops it, but a console line first names the file and,
// for a bad number, its row and column.
TEST(GameManager, ABadTableStopsTheStartUpAfterALineNamingIt)
{
    const std::string header = k_card_header + "\n";
    const struct {
        const char* what;
        const char* file;
        std::optional<std::string> contents;  // none: the file is missing
        const char* line;
    } cases[] = {
        {"an empty hp cell", "card_stats.csv", header + "cOk,Ok,,,,,1,1,1,Land,1\ncBad,Bad,,,,,1,,1,Land,1\n",
         "card_stats.csv: row 2, column 7: \"\" is not a number"},
        {"a word for the stackable flag", "card_stats.csv", header + "cBad,Bad,,,,,1,1,1,Land,yes\n",
         "card_stats.csv: row 1, column 10: \"yes\" is not a number"},
        {"a header too narrow", "card_stats.csv", std::string("key,name\ncA,A\n"),
         "card_stats.csv: row 1, column 6: \"undefined\" is not a number"},
        {"an empty card table", "card_stats.csv", std::string(""), "card_stats.csv: the table is missing or empty"},
        {"no text table", "game_strings.csv", std::nullopt, "game_strings.csv: the table is missing or empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Options o = cards_fixture::Game();
        if (c.contents) o.files[c.file] = *c.contents;
        else o.files.erase(c.file);
        Scenario s(o);
        if (s.started()) s.step(2);
        EXPECT_FALSE(s.running());
        const std::vector<std::string> log = s.log();
        EXPECT_TRUE(log_has(log, c.line)) << [&] {
            std::string all;
            for (const std::string& l : log) all += l + "\n";
            return all;
        }();
    }
}

// Room Main entered through a room transition: the codes of its instances.
class BoardRoom : public ::testing::Test {
protected:
    // Into the board as the front end goes there, with the transition's loadSave and the
    // developer switch as given; the board's first frame run.
    std::unique_ptr<Scenario> enter(bool load_save, bool dev_build, scenario::Options o = cards_fixture::Game())
    {
        auto s = std::make_unique<Scenario>(o);
        EXPECT_TRUE(s->started()) << s->error();
        if (!s->started()) return nullptr;
        s->step(1);
        EXPECT_TRUE(s->set_global("devBuild", dev_build).ok);
        const Value transition = Call(*s, "instance_create_layer",
                                      {Value(0), Value(0), Value("Instances"), Value(object::oRoomTransition)});
        EXPECT_FALSE(s->var(transition.real(), "loadSave").value.truthy());
        if (load_save) {
            EXPECT_TRUE(s->set_var(transition.real(), "loadSave", true).ok);
        }
        board_room::ArriveBy(*s, transition, room::Main);
        Call(*s, "room_goto", {Value(room::Main)});
        s->step(2);
        if (!s->running()) {
            std::string log;
            for (const std::string& line : s->log()) log += line + "\n";
            ADD_FAILURE() << "the game ended on the way into the board:\n" << log;
            return nullptr;
        }
        EXPECT_EQ(global(*s, "room").real(), room::Main);
        return s;
    }
    static int count(Scenario& s, int object) { return Call(s, "instance_number", {Value(object)}).to_int(); }
    static std::vector<Value> cards(Scenario& s)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(s, object::oCard); ++i)
            out.push_back(Call(s, "instance_find", {Value(object::oCard), Value(i)}));
        return out;
    }
};

// The default game built in the test's process from the content's manifest, with a Destroy
// event on the placeholders' object that counts its runs, so that a placeholder destroyed with
// its Destroy event shows. The in-process build writes no music group: the music's tones become
// plain waves, and the shipped group file is left out.
int g_blocker_destroys = 0;
void blocker_destroy(CInstance*, CInstance*) { ++g_blocker_destroys; }

std::optional<scenario::Options> counting_blocker_destroys()
{
    std::string m = read_file(kilnary_test::SourceDir() + "/content/manifest.json");
    const std::string blocker = "{\"index\": 7, \"name\": \"oBlocker\", \"visible\": false}";
    const size_t at = m.find(blocker);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no oBlocker entry in the manifest";
        return std::nullopt;
    }
    m.replace(at, blocker.size(),
              "{\"index\": 7, \"name\": \"oBlocker\", \"visible\": false, \"events\": [{\"event\": \"Destroy\"}]}");
    scenario::Options o = cards_fixture::BuiltGame(m);
    o.rows.push_back({"knl_Object_oBlocker_Destroy_0", reinterpret_cast<KnlFunction>(&blocker_destroy)});
    g_blocker_destroys = 0;
    return o;
}

TEST_F(BoardRoom, ANewGameLaysOutThePackAndRemovesThePlaceholdersWithoutTheirDestroyEvent)
{
    const std::optional<scenario::Options> game = counting_blocker_destroys();
    ASSERT_TRUE(game);
    auto s = enter(false, false, *game);
    ASSERT_TRUE(s);
    const std::vector<Value> made = cards(*s);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(s->var(made[0].real(), "key").value.text(), "cCardPack");
    // Where the marker stands in the room, not where it was moved before it went.
    EXPECT_EQ(s->var(made[0].real(), "x").value.real(), 4000);
    EXPECT_EQ(s->var(made[0].real(), "y").value.real(), 3000);
    EXPECT_FALSE(s->var(made[0].real(), "flipping").value.truthy());
    EXPECT_EQ(count(*s, object::oBlocker), 0);
    EXPECT_EQ(g_blocker_destroys, 0);
}

TEST_F(BoardRoom, EachWallAndBorderFillStandsOnOneSideAndTwoButtonsAreRenamed)
{
    auto s = enter(false, false);
    ASSERT_TRUE(s);
    const char* const sides[] = {"top", "left", "bottom", "right"};
    for (int object : {object::oWall, object::oBGBorderFill}) {
        SCOPED_TRACE(object);
        ASSERT_EQ(count(*s, object), 4);
        std::vector<std::string> found;
        for (int i = 0; i < 4; ++i) {
            const Value inst = Call(*s, "instance_find", {Value(object), Value(i)});
            int set = 0;
            for (const char* side : sides) {
                const Value v = s->var(inst.real(), side).value;
                EXPECT_EQ(v.kind(), RValueKind::Bool) << side;
                if (v.truthy()) {
                    ++set;
                    found.push_back(side);
                }
            }
            EXPECT_EQ(set, 1);
        }
        // In the room's order: the walls top, left, bottom, right; the fills left, right, top, bottom.
        const std::vector<std::string> order = object == object::oWall
                                                   ? std::vector<std::string>{"top", "left", "bottom", "right"}
                                                   : std::vector<std::string>{"left", "right", "top", "bottom"};
        EXPECT_EQ(found, order);
    }
    std::vector<std::string> labels;
    for (int i = 0; i < count(*s, object::oButtons); ++i)
        labels.push_back(s->var(Call(*s, "instance_find", {Value(object::oButtons), Value(i)}).real(), "text").value.text());
    EXPECT_EQ(labels, (std::vector<std::string>{"Sell", "Explore", "Spells"}));
}

TEST_F(BoardRoom, ALoadedGameGetsNoPackAndADeveloperBuildKeepsThePlaceholders)
{
    const struct {
        const char* what;
        bool load_save, dev_build;
        int placeholders;
    } cases[] = {{"a loaded game", true, false, 0},
                 {"a developer build", false, true, 7},
                 {"a developer build loading", true, true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = enter(c.load_save, c.dev_build);
        ASSERT_TRUE(s);
        EXPECT_EQ(count(*s, object::oCard), 0);
        EXPECT_EQ(count(*s, object::oBlocker), c.placeholders);
        if (c.placeholders > 0) {
            EXPECT_EQ(s->var("oBlocker", "x").value.real(), 3400);
        }
    }
}

// A new manager in the board room, ten times over, as loading a saved game makes one: the room
// stays, every table is built afresh, the music group is not loaded again and the data
// structures the old managers held are all freed.
TEST(GameManager, ARecreatedManagerBuildsEverythingAgainAndLeavesNothingBehind)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step(1);
    const Value transition =
        Call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oRoomTransition)});
    board_room::ArriveBy(s, transition, room::Main);
    Call(s, "room_goto", {Value(room::Main)});
    s.step(2);
    ASSERT_EQ(global(s, "room").real(), room::Main);
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oRoomTransition)}).real(), 0);
    for (int i = 0; i < 600 && !Call(s, "audio_group_is_loaded", {Value(1)}).truthy(); ++i) s.step(1);
    ASSERT_TRUE(Call(s, "audio_group_is_loaded", {Value(1)}).truthy());
    s.step(1);

    const int card_rows = table_rows(read_file(std::string(KILNARY_GAME_DIR) + "/card_stats.csv"));
    const int first = live_structures();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        for (const char* table : {"strings", "cardStats", "recipeList", "spellPrerequisites"})
            ASSERT_TRUE(s.set_global(table, Value("stale")).ok);
        const Answer made = recreate_manager(s);
        ASSERT_TRUE(made.ok) << made.error;
        s.step(1);
        ASSERT_TRUE(s.running());
        EXPECT_EQ(global(s, "room").real(), room::Main);
        EXPECT_EQ(Call(s, "instance_number", {Value(object::oGame)}).real(), 1);
        EXPECT_EQ(length(s, global(s, "recipeList")), 354);
        EXPECT_EQ(length(s, global(s, "spellPrerequisites")), 95);
        EXPECT_EQ(length(s, global(s, "cardStats")), card_rows);
        EXPECT_GT(length(s, global(s, "strings")), 0);
        EXPECT_EQ(live_structures(), first);
    }
    s.step(2);
    EXPECT_EQ(global(s, "room").real(), room::Main);
    EXPECT_FALSE(log_has(s.debug_log(), "is not unloaded"));
}

} // namespace

namespace {

// kilnary's own data file and included files as they stand beside it, bound to kilnary's table
// alone: no function of the test fills a gap, so a function the manifest names that the game
// does not define stops the start-up by name.
scenario::Options kilnary_as_built()
{
    scenario::Options o = scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game);
    o.rows.clear();
    return o;
}

// A folder of the test's, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

// The game as it ships, from its start-up through the title room into the board and a few hundred
// frames of play there: the manager's creation, the title room, the room transition's way in and
// the board's own code all run on kilnary's table and nothing else.
TEST(GameManager, KilnaryRunsFromStartUpIntoTheBoardOnItsOwnCode)
{
    Scenario s(kilnary_as_built());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_EQ(s.step(1), 1);
    EXPECT_EQ(global(s, "room").real(), room::Title);

    // Into the board as the front end goes there for a new game.
    const Value transition =
        Call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oRoomTransition)});
    EXPECT_FALSE(s.var(transition.real(), "loadSave").value.truthy());
    board_room::ArriveBy(s, transition, room::Main);
    Call(s, "room_goto", {Value(room::Main)});
    ASSERT_EQ(s.step(2), 2);
    ASSERT_EQ(global(s, "room").real(), room::Main);
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oGame)}).real(), 1);
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oBlocker)}).real(), 0);
    ASSERT_EQ(Call(s, "instance_number", {Value(object::oCard)}).real(), 1);
    EXPECT_EQ(s.var("oCard", "key").value.text(), "cCardPack");

    EXPECT_EQ(s.step(300), 300);
    EXPECT_TRUE(s.running());
    EXPECT_EQ(global(s, "room").real(), room::Main);
    EXPECT_EQ(Call(s, "instance_number", {Value(object::oCard)}).real(), 1);
    for (const std::vector<std::string>& lines : {s.log(), s.debug_log()}) {
        EXPECT_FALSE(log_has(lines, "knl: no function called"));
        EXPECT_FALSE(log_has(lines, "no game code defines"));
        EXPECT_FALSE(log_has(lines, "ERROR"));
    }
}

// The kilnary program itself on the data file beside it, without a window: the start-up (whose
// first room makes the game manager) ends with exit code 0, every function the game names has
// code, and reading the options wrote no options file.
TEST(GameManager, KilnaryStartsItsDefaultGameHeadless)
{
    const ScratchFolder dir("kilnary_headless");
    const std::filesystem::path saves = dir.path() / "data";
    const std::string command = "cd '" + dir.path().string() + "' && XDG_DATA_HOME='" + saves.string() +
                                "' SDL_AUDIODRIVER=none '" + std::string(KILNARY_GAME_DIR) +
                                "/kilnary' -headless -output log.txt -debugoutput dbg.txt >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir.path() / "stderr.txt");
    const std::string log = read_file(dir.path() / "log.txt");
    const std::string trace = read_file(dir.path() / "dbg.txt");
    EXPECT_NE(log.find("About to startroom"), std::string::npos) << log;
    EXPECT_EQ(trace.find("no game code defines"), std::string::npos) << trace;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The manager's creation ran: it asked for the music's audio group.
    EXPECT_NE(read_file(dir.path() / "stdout.txt").find("Audio group 1 -> Loading"), std::string::npos);
    bool options_written = false;
    if (std::filesystem::exists(saves))
        for (const auto& e : std::filesystem::recursive_directory_iterator(saves))
            options_written = options_written || e.path().filename() == "options.ini";
    EXPECT_FALSE(options_written);
}
