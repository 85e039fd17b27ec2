// The default game's content: the check on the real manifest and tables, the same check on
// copies with one fault each (every fault must be named), and the built game run through the
// real start-up, reading back what the code relies on.
#include <json-c/json.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "knl_functions.h"
#include "tests/content/content_check.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace fs = std::filesystem;
using content_check::Inputs;

namespace {

std::string read_file(const fs::path& path) { return scenario::ReadWholeFile(path); }

fs::path source_dir()
{
    return fs::path(kilnary_test::SourceDir());
}

// The files of the game's code whose literals are rows of the boot-time lists: their keys are
// taken from the lists the running game builds, each with the row that names it.
const char* const k_table_sources[] = {"game/scripts/data/recipe_lists.cpp", "game/scripts/cards/recipe_list_recipes.cpp"};

// The card keys of the lists the game builds at start, as the game manager leaves them: every
// input of a recipe and its output where that is a card, and every key of a prerequisite.
std::vector<std::pair<std::string, std::string>> keys_in_lists()
{
    std::vector<std::pair<std::string, std::string>> out;
    scenario::Scenario s(scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game));
    if (!s.started()) {
        ADD_FAILURE() << "the shipped game does not start: " << s.error();
        return out;
    }
    const auto texts = [&](const knl::Value& v) {
        std::vector<std::string> keys;
        for (int i = 0; v.is_array() && i < s.call("array_length", {v}).value.to_int(); ++i) keys.push_back(v.at(i).text());
        return keys;
    };
    const auto member = [&](const knl::Value& record, const char* name) {
        return s.call("struct_get", {record, knl::Value(name)}).value;
    };
    for (const char* list : {"recipeList", "spellPrerequisites"}) {
        const knl::Value rows = s.global(list).value;
        EXPECT_TRUE(rows.is_array()) << list;
        for (int i = 0; rows.is_array() && i < s.call("array_length", {rows}).value.to_int(); ++i) {
            const knl::Value row = rows.at(i);
            const std::string key = member(row, "key").text();
            const std::string where = std::string(list) + " row " + std::to_string(i + 1) + " (" + key + ")";
            if (content_check::IsCardKey(key)) out.push_back({key, where});
            for (const std::string& k : texts(member(row, list == std::string("recipeList") ? "recipe" : "required")))
                out.push_back({k, where});
        }
    }
    return out;
}

// The sounds the manifest's sound recipe files synthesize.
std::set<std::string> sound_recipe_names(const std::string& manifest)
{
    std::set<std::string> out;
    json_object* root = json_tokener_parse(manifest.c_str());
    json_object* files = nullptr;
    if (root && json_object_object_get_ex(root, "sound_recipes", &files) && json_object_is_type(files, json_type_array))
        for (size_t i = 0; i < json_object_array_length(files); ++i) {
            const std::string text = read_file(source_dir() / "content" / json_object_get_string(json_object_array_get_idx(files, i)));
            json_object* book = json_tokener_parse(text.c_str());
            json_object* sounds = nullptr;
            json_object_iter it;
            if (book && json_object_object_get_ex(book, "sounds", &sounds))
                json_object_object_foreachC(sounds, it) out.insert(it.key);
            json_object_put(book);
        }
    json_object_put(root);
    return out;
}

// The texts of the manifest's art recipe files.
std::vector<std::string> art_recipe_texts(const std::string& manifest)
{
    std::vector<std::string> out;
    json_object* root = json_tokener_parse(manifest.c_str());
    json_object *art = nullptr, *files = nullptr;
    if (root && json_object_object_get_ex(root, "art", &art) && json_object_object_get_ex(art, "recipes", &files) &&
        json_object_is_type(files, json_type_array))
        for (size_t i = 0; i < json_object_array_length(files); ++i)
            out.push_back(read_file(source_dir() / "content" / json_object_get_string(json_object_array_get_idx(files, i))));
    json_object_put(root);
    return out;
}

// The content as it ships: the sources, the files the build put beside kilnary, and the keys
// the game's code and its boot-time lists name.
const Inputs& real_inputs()
{
    static const Inputs in = [] {
        Inputs r;
        r.manifest_json = read_file(source_dir() / "content/manifest.json");
        r.card_csv = read_file(source_dir() / "content/card_stats.csv");
        r.strings_csv = read_file(source_dir() / "content/game_strings.csv");
        r.controller_types_csv = read_file(source_dir() / "content/controllertypes.csv");
        r.controller_blacklist_csv = read_file(source_dir() / "content/controllerblacklist.csv");
        r.sdl2_txt = read_file(source_dir() / "content/sdl2.txt");
        r.same_texts_csv = read_file(source_dir() / "content/same_texts.csv");
        r.shared_card_texts_csv = read_file(source_dir() / "content/shared_card_texts.csv");
        r.sound_recipes = sound_recipe_names(r.manifest_json);
        r.art_recipes = art_recipe_texts(r.manifest_json);
        for (const auto& e : fs::directory_iterator(KILNARY_GAME_DIR)) r.files_beside.insert(e.path().filename().string());
        const fs::path game = source_dir() / "game";
        for (const auto& e : fs::recursive_directory_iterator(game)) {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
            const std::string where = fs::relative(e.path(), source_dir()).string();
            std::vector<std::string> cards, texts;
            content_check::KeysInSource(read_file(e.path()), &cards, &texts);
            if (std::find(std::begin(k_table_sources), std::end(k_table_sources), where) == std::end(k_table_sources))
                for (const auto& k : cards) r.code_card_keys.push_back({k, where});
            for (const auto& k : texts) r.code_text_keys.push_back({k, where});
        }
        const auto listed = keys_in_lists();
        r.code_card_keys.insert(r.code_card_keys.end(), listed.begin(), listed.end());
        return r;
    }();
    return in;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Changes the rows of a table with the given key in column 0.
std::string edit_rows(const std::string& csv, const std::string& key,
                      const std::function<void(std::vector<std::vector<std::string>>&, size_t)>& edit)
{
    auto rows = content_check::ReadCsv(csv);
    for (size_t r = 1; r < rows.size(); ++r)
        if (rows[r][0] == key) {
            edit(rows, r);
            break;
        }
    return content_check::WriteCsv(rows);
}

std::string set_cell(const std::string& csv, const std::string& key, size_t column, const std::string& value)
{
    return edit_rows(csv, key, [&](auto& rows, size_t r) { rows[r][column] = value; });
}

// Gives object `name` the index `index` and whichever object held that index the old one.
std::string swap_object_index(const std::string& manifest, const std::string& name, int index)
{
    json_object* root = json_tokener_parse(manifest.c_str());
    json_object* objects = nullptr;
    json_object_object_get_ex(root, "objects", &objects);
    json_object *mine = nullptr, *theirs = nullptr;
    for (size_t i = 0; i < json_object_array_length(objects); ++i) {
        json_object* o = json_object_array_get_idx(objects, i);
        json_object *n = nullptr, *ix = nullptr;
        json_object_object_get_ex(o, "name", &n);
        json_object_object_get_ex(o, "index", &ix);
        if (std::string(json_object_get_string(n)) == name) mine = o;
        if (json_object_get_int(ix) == index) theirs = o;
    }
    json_object* old = nullptr;
    json_object_object_get_ex(mine, "index", &old);
    const int old_index = json_object_get_int(old);
    json_object_object_add(mine, "index", json_object_new_int(index));
    if (theirs) json_object_object_add(theirs, "index", json_object_new_int(old_index));
    std::string out = json_object_to_json_string(root);
    json_object_put(root);
    return out;
}

TEST(Content, TheShippedContentHolds)
{
    const auto problems = content_check::Check(real_inputs());
    EXPECT_TRUE(problems.empty()) << join(problems);
    // The boot-time lists were walked: the first recipe's inputs are among the keys checked.
    const auto& named = real_inputs().code_card_keys;
    EXPECT_NE(std::find(named.begin(), named.end(), std::pair<std::string, std::string>{"cBeacon", "recipeList row 1 (cForestVillage)"}),
              named.end());
    // The tables are not empty: a card row per key the code names and about 290 texts.
    EXPECT_GE(content_check::ReadCsv(real_inputs().card_csv).size(), 483u);
    EXPECT_GE(content_check::ReadCsv(real_inputs().strings_csv).size(), 293u);
}

// One fault in a copy of the content; the check must report it, and every line it reports must
// name the culprit.
struct Mutation {
    const char* what;
    std::function<void(Inputs&)> apply;
    const char* culprit;
};

TEST(Content, EachFaultIsNamed)
{
    const Mutation cases[] = {
        {"a lower-case colour", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cForest", 5, "#5c9e4a"); },
         "(cForest): colour \"#5c9e4a\""},
        {"an empty Polish name", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cBog", 17, ""); },
         "(cBog): empty Polish name"},
        {"a key the code names without a row",
         [](Inputs& in) {
             in.card_csv = edit_rows(in.card_csv, "cMoondrop", [](auto& rows, size_t r) { rows.erase(rows.begin() + r); });
             in.code_card_keys.push_back({"cMoondrop", "game/scripts/test.cpp"});
         },
         // The game's code and its recipe rows name the key too: every line names the missing
         // row and where the key is named.
         "no row for cMoondrop (named in "},
        {"a recipe input without its card row",
         [](Inputs& in) {
             in.card_csv =
                 edit_rows(in.card_csv, "cAncientEmpireFriendly", [](auto& rows, size_t r) { rows.erase(rows.begin() + r); });
         },
         // Each place that names it is named: the recipe matcher's code, and the one recipe that
         // takes it by its place in the list and its product (RecipeInputsAreNamedByRow).
         "no row for cAncientEmpireFriendly (named in "},
        {"a doubled key",
         [](Inputs& in) { in.card_csv = edit_rows(in.card_csv, "cMana", [](auto& rows, size_t r) { rows.push_back(rows[r]); }); },
         "cMana has 2 rows"},
        {"oMouse below oCard", [](Inputs& in) { in.manifest_json = swap_object_index(in.manifest_json, "oMouse", 7); },
         "oMouse (7) must come after oCard (11)"},
        {"a font without its description file", [](Inputs& in) { in.files_beside.erase("fSmall.qj"); },
         "font 8 (fSmall): no fSmall.qj"},
        {"a row of 22 fields",
         [](Inputs& in) { in.card_csv = edit_rows(in.card_csv, "cCapri", [](auto& rows, size_t r) { rows[r].pop_back(); }); },
         "(cCapri): 22 fields"},
        {"a value that is no number", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cBone", 6, "x2"); },
         "(cBone): column 6 \"x2\" is no number"},
        {"a city of the wrong type", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cVoidHive", 9, "Building"); },
         "(cVoidHive): must be City"},
        {"a familiar that is no Witch", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cFamiliarScout", 9, "Resource"); },
         "(cFamiliarScout): must be Witch"},
        {"an enemy without attack", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cVoidSpike", 8, "-1"); },
         "(cVoidSpike): an Enemy needs"},
        {"a sprite the manifest lacks", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cPotion", 4, "sNoSuchArt"); },
         "(cPotion): no sprite \"sNoSuchArt\""},
        {"an empty French text", [](Inputs& in) { in.strings_csv = set_cell(in.strings_csv, "ui_back", 5, ""); },
         "(ui_back): empty French text"},
        {"an alignment tag in a text",
         [](Inputs& in) { in.strings_csv = set_cell(in.strings_csv, "ui_close", 1, "[fa_center]Close"); },
         "(ui_close): the English text carries an alignment tag"},
        {"a text key the code names without a row",
         [](Inputs& in) { in.code_text_keys.push_back({"ui_not_written", "game/objects/oHUD.cpp"}); },
         "no row for ui_not_written (named in game/objects/oHUD.cpp)"},
        {"a pinned object renamed",
         [](Inputs& in) {
             const std::string from = "\"name\": \"oVillageSlot\"";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"name\": \"oSlot\"");
         },
         "object 68: is \"oSlot\", must be \"oVillageSlot\""},
        {"a cursor renamed",
         [](Inputs& in) {
             const std::string from = "\"name\": \"sCursorGrab\"";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"name\": \"sCursorHold\"");
         },
         "sprite 518: is \"sCursorHold\", must be \"sCursorGrab\""},
        {"a board without its pause menu",
         [](Inputs& in) {
             const std::string from = "\"object\": \"oPause\"";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"object\": \"oTextBox\"");
         },
         "room 1 (Main): no oPause"},
        {"the camera placed before the familiar tracker",
         [](Inputs& in) {
             const std::string tracker = "{\"object\": \"oFamiliarTracker\", \"x\": 0, \"y\": 0, \"layer\": \"Instances\"},";
             in.manifest_json.erase(in.manifest_json.find(tracker), tracker.size());
             const std::string walls = "{\"object\": \"oHUD\"";
             in.manifest_json.insert(in.manifest_json.find(walls), tracker);
         },
         "room 1 (Main): oFamiliarTracker must come before oCamera"},
        {"a second card draw manager",
         [](Inputs& in) {
             const std::string from = "\"object\": \"oAlert\"";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"object\": \"oCardDrawManager\"");
         },
         "room 1 (Main): 2 oCardDrawManager instances, not one"},
        {"cards left in the engine's draw pass",
         [](Inputs& in) {
             const std::string from = "\"name\": \"oCard\", \"mask\": 137, \"visible\": false";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"name\": \"oCard\", \"mask\": 137");
         },
         "object oCard: must be invisible"},
        {"a shader without a uniform the game sets",
         [](Inputs& in) {
             const std::string from = "uniform float PosX;";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "float PosX = 0.0;");
         },
         "shader 3 (shBurn): no uniform PosX"},
        {"a jump curve that ends in the air",
         [](Inputs& in) {
             const std::string from = "[[0, 0], [0.5, 32], [1, 0]]";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "[[0, 0], [0.5, 32], [1, 4]]");
         },
         "curve 0 (curveHop): channel \"curve1\" must start and end at 0"},
        {"a shrinking curve that stays above 0",
         [](Inputs& in) {
             const std::string from = "[[0, 1], [0.25, 1.15], [1, 0]]";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "[[0, 1], [0.25, 1.15], [1, 0.2]]");
         },
         "curve 1 (curveShrink): channel \"curve1\" must end at 0 or below at 1"},
        {"a defeat marker that dies with its room",
         [](Inputs& in) {
             const std::string from = "\"name\": \"oGameOverOccured\", \"persistent\": true";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"name\": \"oGameOverOccured\"");
         },
         "object 34 (oGameOverOccured): must be persistent"},
        {"a controller type key in capitals", [](Inputs& in) { in.controller_types_csv += "PS4Controller,4C05C405\n"; },
         "controllertypes.csv row 13 (PS4Controller): key \"4C05C405\""},
        {"an unknown controller type", [](Inputs& in) { in.controller_types_csv += "PS9Controller,aaaabbbb\n"; },
         "controllertypes.csv row 13 (PS9Controller): unknown type"},
        {"a blacklist row of one cell", [](Inputs& in) { in.controller_blacklist_csv += "all\n"; },
         "controllerblacklist.csv row 3: needs"},
        {"a blacklist word with a capital",
         [](Inputs& in) { in.controller_blacklist_csv += "windows,description contains,Wheel\n"; },
         "controllerblacklist.csv row 3: value \"Wheel\" has capitals"},
        {"an untranslated German name", [](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cForest", 14, "Forest"); },
         "(cForest): the German name is the English one, \"Forest\""},
        {"an untranslated French text",
         [](Inputs& in) { in.strings_csv = set_cell(in.strings_csv, "ui_close", 5, "Close"); },
         "(ui_close): the French text is the English one"},
        {"a same-text row whose texts differ", [](Inputs& in) { in.same_texts_csv += "cForest,name,polish\n"; },
         "same_texts.csv: \"cForest name polish\" is no longer the same"},
        {"a sound left to its tone", [](Inputs& in) { in.sound_recipes.erase("sndPop"); },
         "(sndPop): no recipe, so it is a plain tone"},
        {"a sprite slot left empty",
         [](Inputs& in) {
             const std::string from = "{\"index\": 647, \"name\": \"sSparkle3\", \"frames\": [25], \"origin\": [8, 8]},";
             in.manifest_json.erase(in.manifest_json.find(from), from.size());
         },
         "sprite 647: a placeholder slot (sprite_placeholder_647)"},
        {"a sprite painted one flat colour",
         [](Inputs& in) {
             in.art_recipes.push_back(R"({"sprites": [{"match": "sHUDPanel", "layers": [{"op": "fill", "colour": "#808080"}]}]})");
         },
         "art rule \"sHUDPanel\": one flat colour"},
        {"a manifest without its art", [](Inputs& in) {
             const std::string from = "\"art\":";
             in.manifest_json.replace(in.manifest_json.find(from), from.size(), "\"no_art\":");
         },
         "manifest: no art recipes"},
        {"a database definition", [](Inputs& in) { in.sdl2_txt += "03000000,Pad,a:b0,platform:Windows\n"; },
         "sdl2.txt line 5: only comment lines"},
    };
    for (const Mutation& m : cases) {
        SCOPED_TRACE(m.what);
        Inputs in = real_inputs();
        m.apply(in);
        const auto problems = content_check::Check(in);
        ASSERT_FALSE(problems.empty());
        for (const auto& p : problems) EXPECT_NE(p.find(m.culprit), std::string::npos) << p;
    }
}

// A card text pasted under a second card is named on both cards, in its language and field;
// listing a card as rightly sharing the text quiets that card alone, and a listed card whose text
// is its own again is a stale row.
TEST(Content, EveryCardHasItsOwnDescriptionAndFlavour)
{
    const auto cell = [](const std::string& key, size_t column) {
        for (const auto& row : content_check::ReadCsv(real_inputs().card_csv))
            if (row[0] == key) return row[column];
        return std::string();
    };
    // Columns: 2 and 3 the English description and flavour, 15 the German description, 22 the
    // French flavour.
    const std::string bog_de = cell("cBog", 15), forest_fr = cell("cForest", 22), crystal_en = cell("cCrystal", 3);
    ASSERT_FALSE(bog_de.empty());
    struct Case {
        const char* what;
        std::function<void(Inputs&)> apply;
        std::vector<std::string> expected;  // every problem line, each by a part of it
    };
    const Case cases[] = {
        {"one text under two cards",
         [&](Inputs& in) { in.card_csv = set_cell(in.card_csv, "cForest", 15, bog_de); },
         {"(cForest): the German description is also cBog's", "(cBog): the German description is also cForest's"}},
        {"one text under three cards",
         [&](Inputs& in) {
             in.card_csv = set_cell(in.card_csv, "cMana", 3, crystal_en);
             in.card_csv = set_cell(in.card_csv, "cBone", 3, crystal_en);
         },
         {"(cCrystal): the English flavour is also", "(cMana): the English flavour is also",
          "(cBone): the English flavour is also"}},
        {"both cards listed as sharing",
         [&](Inputs& in) {
             in.card_csv = set_cell(in.card_csv, "cBog", 22, forest_fr);
             in.shared_card_texts_csv += "cForest,flavour,french\ncBog,flavour,french\n";
         },
         {}},
        {"one of the two listed",
         [&](Inputs& in) {
             in.card_csv = set_cell(in.card_csv, "cBog", 22, forest_fr);
             in.shared_card_texts_csv += "cBog,flavour,french\n";
         },
         {"(cForest): the French flavour is also cBog's"}},
        {"a listed text that is the card's own",
         [](Inputs& in) { in.shared_card_texts_csv += "cForest,description,polish\n"; },
         {"shared_card_texts.csv: \"cForest description polish\" is no longer shared"}},
        {"a listed row without its language",
         [](Inputs& in) { in.shared_card_texts_csv += "cForest,description\n"; },
         {"shared_card_texts.csv row 6: needs a key, a field and a language"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = real_inputs();
        c.apply(in);
        const auto problems = content_check::Check(in);
        ASSERT_EQ(problems.size(), c.expected.size()) << join(problems);
        for (const std::string& part : c.expected) {
            const bool named = std::any_of(problems.begin(), problems.end(),
                                           [&](const std::string& p) { return p.find(part) != std::string::npos; });
            EXPECT_TRUE(named) << part << "\n" << join(problems);
        }
    }
}

TEST(Content, RecipeInputsAreNamedByRow)
{
    Inputs in = real_inputs();
    in.card_csv = edit_rows(in.card_csv, "cAncientEmpireFriendly", [](auto& rows, size_t r) { rows.erase(rows.begin() + r); });
    const auto problems = content_check::Check(in);
    const auto names = [&](const std::string& culprit) {
        for (const auto& p : problems)
            if (p.find(culprit) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(names("no row for cAncientEmpireFriendly (named in recipeList row 28 (cCardPackAncient))"));
    EXPECT_TRUE(names("no row for cAncientEmpireFriendly (named in game/scripts/cards/card_helpers_recipe.cpp)"));
}

TEST(Content, ColoursReadDigitByDigitWithRedLow)
{
    const struct {
        const char* text;
        int64_t colour;
    } cases[] = {
        {"#D83947", 4667864}, {"#FFFFFF", 16777215}, {"#FF0000", 255}, {"#0000FF", 16711680}, {"", 0},
        // A lower-case digit turns everything before it into ones: "#12ab34" reads as FFFF34.
        {"#12ab34", 0x34FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(content_check::ColourOfText(c.text), c.colour);
    }
}

TEST(Content, TheTableReaderKeepsQuotedCommasAndLineBreaks)
{
    const auto rows = content_check::ReadCsv("a,b\r\n\n\"x, \"\"y\"\"\nz\",2\n");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(rows[1][0], "x, \"y\"\nz");
    EXPECT_EQ(rows[1][1], "2");
}

// The built game through the real start-up: the data file, tables and font files kilnary has
// beside it, with no-op stand-ins for the code the game does not define yet.
scenario::Options game_options()
{
    scenario::Options o = scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game);
    o.pixels = true;
    return o;
}

// Goes to the board room as the front end does, through a room transition; this one carries a
// saved game, so the room lays out no starting pack. It goes once the board is there.
void GoToTheBoard(scenario::Scenario& s)
{
    const knl::Value transition_object = s.call("asset_get_index", {knl::Value("oRoomTransition")}).value;
    const scenario::Answer transition = s.call(
        "instance_create_layer", {knl::Value(0.0), knl::Value(0.0), knl::Value("Instances"), transition_object});
    ASSERT_TRUE(transition.ok) << transition.error;
    ASSERT_TRUE(s.set_var(transition.value.real(), "loadSave", knl::Value(true)).ok);
    ASSERT_TRUE(s.call("room_goto", {knl::Value(1.0)}).ok);
    s.step(2);
    ASSERT_TRUE(s.call("instance_destroy", {transition.value}).ok);
}

TEST(ContentGame, TheBuiltGameStartsAndReadsBackWhatTheCodeNames)
{
    scenario::Scenario s(game_options());
    ASSERT_TRUE(s.started()) << s.error();
    // The start-up room's game manager sends the game on to the title room, whose background
    // fills the first frame.
    s.step(1);
    EXPECT_EQ(s.global("room").value.to_int(), 2);
    EXPECT_EQ(s.pixel(10, 10).text(), "#3a2e2aff");
    EXPECT_EQ(s.pixel(1270, 710).text(), "#3a2e2aff");

    const struct {
        const char* call;
        double index;
        const char* name;
    } names[] = {
        {"object_get_name", 11, "oCard"}, {"object_get_name", 32, "oGame"},
        {"object_get_name", 40, "oMapMarkerTopLeft"}, {"object_get_name", 68, "oVillageSlot"},
        {"object_get_name", 72, "parEnvironment"}, {"font_get_name", 8, "fSmall"},
        {"font_get_name", 11, "fSmallMediumALT"}, {"room_get_name", 1, "Main"},
        {"sprite_get_name", 136, "sCardFrame"}, {"sprite_get_name", 744, "sWitchIconPhoenix"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(std::string(n.call) + " " + std::to_string(int(n.index)));
        EXPECT_EQ(s.call(n.call, {knl::Value(n.index)}).text(), n.name);
    }
    // Every uniform the game sets survives the shader's compilation, so its handle resolves.
    for (const auto& su : content_check::GameShaderUniforms())
        for (const char* uniform : su.names) {
            SCOPED_TRACE("shader " + std::to_string(su.index) + " " + uniform);
            const scenario::Answer a = s.call("shader_get_uniform", {knl::Value(double(su.index)), knl::Value(uniform)});
            ASSERT_TRUE(a.ok) << a.error;
            EXPECT_GE(a.value.real(), 0.0);
        }
    EXPECT_TRUE(s.call("sprite_exists", {knl::Value(s.call("asset_get_index", {knl::Value("sCardForest")}).value)})
                    .value.truthy());

    // The engine's own grid reader takes the tables as the check does: 23 and 6 columns, a row
    // per record and the keys in order.
    for (const auto& [file, width] : {std::pair<const char*, int>{"card_stats.csv", 23}, {"game_strings.csv", 6}}) {
        SCOPED_TRACE(file);
        const scenario::Answer grid = s.call("load_csv", {knl::Value(file)});
        ASSERT_TRUE(grid.ok) << grid.error;
        const auto rows = content_check::ReadCsv(read_file(std::string(KILNARY_GAME_DIR) + "/" + file));
        EXPECT_EQ(s.call("ds_grid_width", {grid.value}).value.to_int(), width);
        ASSERT_EQ(s.call("ds_grid_height", {grid.value}).value.to_int(), int(rows.size()));
        for (size_t r = 1; r < rows.size(); r += 37)
            EXPECT_EQ(s.call("ds_grid_get", {grid.value, knl::Value(0.0), knl::Value(double(r))}).text(), rows[r][0]);
    }

    // The card colours through the game's own conversion, as the card table loader reads them.
    const scenario::Answer red = s.call("hex_to_color", {knl::Value("#D83947")});
    ASSERT_TRUE(red.ok) << red.error;
    EXPECT_EQ(red.value.real(), 4667864.0);
    for (const auto& row : content_check::ReadCsv(read_file(std::string(KILNARY_GAME_DIR) + "/card_stats.csv"))) {
        if (row[0] == "key") continue;
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(s.call("hex_to_color", {knl::Value(row[5])}).value.real(), double(content_check::ColourOfText(row[5])));
    }

    // The board room has both layers the code creates on, and its instances come to life.
    const scenario::Answer info = s.call("room_get_info", {knl::Value(1.0)});
    ASSERT_TRUE(info.ok) << info.error;
    const knl::Value layers = s.call("struct_get", {info.value, knl::Value("layers")}).value;
    std::set<std::string> layer_names;
    for (int i = 0; i < s.call("array_length", {layers}).value.to_int(); ++i)
        layer_names.insert(s.call("struct_get", {s.call("array_get", {layers, knl::Value(i)}).value, knl::Value("name")}).text());
    EXPECT_TRUE(layer_names.count("Instances"));
    EXPECT_TRUE(layer_names.count("Environment"));
    ASSERT_NO_FATAL_FAILURE(GoToTheBoard(s));
    EXPECT_EQ(s.global("room").value.to_int(), 1);
    EXPECT_EQ(s.call("instance_number", {knl::Value(71.0)}).value.to_int(), 4);  // the four walls
    EXPECT_TRUE(s.running());
}

// The text library in the built game: its start-up ran once with the other global scripts,
// and every font asset of the game is added, by the start-up room, with the description file
// beside the data file.
TEST(ContentGame, TheTextLibraryStartsAndAddsEveryFontOfTheGame)
{
    scenario::Scenario s(game_options());
    ASSERT_TRUE(s.started()) << s.error();
    const auto log = s.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Folio: Welcome to Folio! This is version 1.0.0"), 1);
    EXPECT_EQ(s.call("__folio_process_colour", {knl::Value("c_coquelicot")}).value.real(), 14591);
    const scenario::Answer box =
        s.call("variable_struct_get", {s.global("__folio_null_model").value, knl::Value("valign")});
    ASSERT_TRUE(box.ok) << box.error;
    EXPECT_EQ(box.value.real(), 0);

    // The start-up room's text layout object has added the fonts; adding them again is refused.
    const scenario::Answer added = s.call("folio_font_add_all");
    EXPECT_NE(added.error.find("Font \"fLarge\" has already been defined"), std::string::npos) << added.error;
    const char* const fonts[] = {"fLarge", "fLargeALT", "fLarger", "fLargerALT", "fMedium", "fMediumALT",
                                 "fMediumish", "fMediumishALT", "fSmall", "fSmallALT", "fSmallMedium", "fSmallMediumALT"};
    for (const char* name : fonts) {
        SCOPED_TRACE(name);
        const scenario::Answer font = s.call("__folio_get_font_data", {knl::Value(name)});
        ASSERT_TRUE(font.ok) << font.error;
        EXPECT_EQ(s.call("variable_struct_get", {font.value, knl::Value("type")}).value.text(), "standard");
        EXPECT_TRUE(s.call("folio_font_has_character", {knl::Value(name), knl::Value("?")}).value.truthy());
    }
    EXPECT_EQ(s.global("__folio_default_font").value.text(), "fLarge");
    // The ALT fonts reach past 300 codes, so they keep their rows in a map.
    const scenario::Answer alt = s.call("__folio_get_font_data", {knl::Value("fSmallALT")});
    EXPECT_FALSE(s.call("variable_struct_get", {alt.value, knl::Value("glyphs_map")}).value.is_undefined());
    // The game's own adjustment: the space row of fSmall four pixels lower.
    const double space = s.call("folio_glyph_get", {knl::Value("fSmall"), knl::Value(" "), knl::Value(3)}).value.real();
    EXPECT_GT(space, 4);
    EXPECT_EQ(s.call("folio_glyph_set", {knl::Value("fSmall"), knl::Value(" "), knl::Value(3), knl::Value(-4),
                                         knl::Value(true)})
                  .value.real(),
              space - 4);

    // The game's texts lay out in its own fonts: a command tag, a font change and wrapping.
    const knl::Value element = s.call("folio", {knl::Value("Hello [c_red]there [fLargeALT]world")}).value;
    // element.name(args...), as the game's code calls a method.
    const auto call_method = [&](const char* name, std::vector<knl::Value> args) {
        const knl::Value m = knl::Member(element.object(), knl::VariableIdOf(name)).get();
        return m.call_on(element, args.data(), int(args.size()));
    };
    call_method("wrap", {knl::Value(60)});
    const knl::Value model = call_method("__get_model", {knl::Value(true)});
    const auto member = [&](const knl::Value& of, const char* name) {
        return s.call("variable_struct_get", {of, knl::Value(name)}).value;
    };
    EXPECT_EQ(member(model, "characters").real(), 17);
    EXPECT_TRUE(member(model, "wrapped").truthy());
    EXPECT_TRUE(member(model, "uses_standard_font").truthy());
    EXPECT_GT(member(model, "height").real(), 0);
    // Lines are measured by advances, and a split word's line by its last glyph's left edge,
    // which a glyph's offset may put a few pixels past the width.
    EXPECT_LE(member(model, "width").real(), 60 + 8);
    EXPECT_GE(call_method("get_line_count", {}).real(), 2);
}

// The input manager's begin step runs the input library's update once a frame, so a key held
// on the desktop reaches a verb's checks in the running game, across a room change.
TEST(ContentGame, TheInputManagerTicksTheInputLibraryEveryFrame)
{
    scenario::Scenario s(game_options());
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_EQ(s.global("__input_frame").value.real(), 0);
    s.step(3);
    EXPECT_EQ(s.global("__input_frame").value.real(), 3);
    ASSERT_TRUE(s.call("input_default_key", {knl::Value(90.0), knl::Value("jump")}).ok);
    ASSERT_TRUE(s.call("input_player_source_set", {knl::Value(int64_t(1))}).ok);
    s.key_down(scenario::KeyCode("Z"));
    s.step(1);
    EXPECT_TRUE(s.call("input_check_pressed", {knl::Value("jump")}).value.truthy());
    ASSERT_NO_FATAL_FAILURE(GoToTheBoard(s));
    EXPECT_EQ(s.global("room").value.to_int(), 1);
    const double frame = s.global("__input_frame").value.real();
    s.step(1);
    EXPECT_EQ(s.global("__input_frame").value.real(), frame + 1) << "the manager persists into the board room";
    EXPECT_TRUE(s.call("input_check", {knl::Value("jump")}).value.truthy());
    EXPECT_FALSE(s.call("input_check_pressed", {knl::Value("jump")}).value.truthy());
}

// In the shipped game, player 0's cursor sits on the mouse once the game has declared a mouse
// binding; the deprecated cursor query says so instead of answering.
TEST(ContentGame, EachPlayersCursorFollowsTheMouse)
{
    scenario::Scenario s(game_options());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.call("input_default_mouse_button", {knl::Value(1.0), knl::Value("click")}).ok);
    ASSERT_TRUE(s.call("input_player_source_set", {knl::Value(int64_t(1))}).ok);
    s.mouse_move(300, 200);
    s.step(2);
    const knl::Value players = s.global("__input_players").value;
    const knl::Value cursor = s.call("variable_struct_get", {s.call("array_get", {players, knl::Value(0.0)}).value,
                                                             knl::Value("cursor")}).value;
    // The cursor sits on the room point under the pointer as the library read it at the start of
    // this frame; the title camera moves on after that, so the room point under the still pointer
    // is a different one by the time the frame ends.
    const double x = s.call("variable_struct_get", {cursor, knl::Value("x")}).value.real();
    const double y = s.call("variable_struct_get", {cursor, knl::Value("y")}).value.real();
    EXPECT_EQ(x, s.global("__input_mouse_x").value.real());
    EXPECT_EQ(y, s.global("__input_mouse_y").value.real());
    // A frame with the pointer held still: the library reads the new room point under it, and the
    // cursor follows it there.
    s.step(1);
    EXPECT_EQ(s.call("variable_struct_get", {cursor, knl::Value("x")}).value.real(),
              s.global("__input_mouse_x").value.real());
    EXPECT_EQ(s.call("variable_struct_get", {cursor, knl::Value("y")}).value.real(),
              s.global("__input_mouse_y").value.real());
    // The title room's camera decides which room point the window pixel shows; the cursor has
    // left its starting place for it.
    EXPECT_NE(x, 0);
    // Every public function of the cursor, assignment, rebinding, history, dialog and layout
    // files is bound to its global name by its file's initialiser.
    for (const char* name :
         {"input_cursor_follow_camera", "input_cursor_limit_box", "input_cursor_limit_circle", "input_cursor_move",
          "input_cursor_moved", "input_cursor_prev_x", "input_cursor_prev_y", "input_cursor_verbs", "input_cursor_x",
          "input_cursor_y", "input_rebind_tick_legacy", "input_rebind_tick", "input_rebind_undo_legacy",
          "input_rebind_undo", "input_assignment_tick", "input_async_system_event", "input_history_start",
          "input_history_end", "input_history_clear", "input_history_get", "input_history_global_include",
          "input_string_async_get", "input_string_dialog_async_event", "input_guess_keyboard_layout"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(s.call("is_method", {s.global(name).value}).value.truthy());
    }
    const scenario::Answer deprecated = s.call("input_cursor_x");
    EXPECT_FALSE(deprecated.ok);
    EXPECT_NE(deprecated.error.find("This function has been deprecated"), std::string::npos) << deprecated.error;
}

// The shipped controller files load at start-up; a pad plugged in while the game runs is
// identified from them and mapped; the input manager's step moves player 0 to the device used
// last; bindings changed safely survive a write and read of the controls text.
TEST(ContentGame, TheInputLibraryIdentifiesPadsAndFollowsTheDeviceUsedLast)
{
    scenario::Scenario s(game_options());
    ASSERT_TRUE(s.started()) << s.error();
    const auto log = s.log();
    for (const char* line : {"Input: Loading SDL2 database from \"sdl2.txt\"",
                             "Input: 0 controller definitions found, of which 0 are active for this platform",
                             "Input: Loading controller type CSV from \"controllertypes.csv\"",
                             "Input: Loading controller blacklist CSV from \"controllerblacklist.csv\""})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    auto call = [&](const char* name, std::vector<knl::Value> args = {}) {
        const scenario::Answer a = s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    };
    auto member = [&](const knl::Value& v, const char* name) { return call("variable_struct_get", {v, knl::Value(name)}); };
    // Keys the game's own verbs leave free (J and K), so that the safe set below swaps these two.
    call("input_default_key", {knl::Value(74.0), knl::Value("left")});
    call("input_default_key", {knl::Value(75.0), knl::Value("right")});
    call("input_default_gamepad_button", {knl::Value(32769.0), knl::Value("left")});
    s.step(1);

    s.joystick_attach("Wireless Controller", 0x054C, 0x05C4, 6, 14, 1);
    s.step(1);
    const knl::Value pad = call("array_get", {s.global("__input_gamepads").value, knl::Value(4.0)});
    EXPECT_EQ(member(pad, "raw_type").text(), "PS4Controller");
    EXPECT_FALSE(member(pad, "guessed_type").truthy());
    EXPECT_EQ(call("input_gamepad_get_type", {knl::Value(4.0)}).text(), "ps4");
    const int controller = s.pad_attach("Desk Pad");
    s.step(1);
    EXPECT_EQ(call("input_gamepad_get_description", {knl::Value(0.0)}).text(), "XInput");

    s.key_down(scenario::KeyCode("D"));
    s.step(1);
    EXPECT_EQ(call("input_player_source_get").real(), 1) << "a key takes player 0 to the keyboard";
    s.key_up(scenario::KeyCode("D"));
    s.step(4);
    s.pad_button(controller, "a", true);
    s.step(1);
    EXPECT_EQ(call("input_player_source_get").real(), 2) << "idle on the keyboard, the pad takes over";
    EXPECT_EQ(call("input_player_gamepad_get").real(), 0);
    s.step(1);
    EXPECT_TRUE(call("input_check", {knl::Value("left")}).truthy());

    knl::Value a = call("__input_binding_duplicate", {call("input_binding_get", {knl::Value("left"), knl::Value(int64_t(1))})});
    EXPECT_TRUE(call("input_binding_set_safe", {knl::Value("right"), a}).truthy());
    const std::string text = call("input_bindings_write").text();
    call("input_bindings_reset", {knl::Value(-3.0)});
    call("input_bindings_read", {knl::Value(text)});
    EXPECT_EQ(member(call("input_binding_get", {knl::Value("right"), knl::Value(int64_t(1))}), "value").real(), 74);
    EXPECT_EQ(member(call("input_binding_get", {knl::Value("left"), knl::Value(int64_t(1))}), "value").real(), 75);
    s.step(2);
    EXPECT_TRUE(s.running());
}

}  // namespace
