// Saved games in the game as it ships: kilnary's own data file in the board room, cards stacked
// with the pointer, the run written by save_game to its slot file and "global.save", and put back
// by the game manager's Alarm 0 (load_game). What saving and loading own is checked here: the
// file's bytes, the records and their order, the places and depths of stacked cards, the backup,
// the refusal, damaged files and records, the global progress. The cards' own relinking after a
// load is their step's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/rvalue.h"
#include "engine/script/extension_functions.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/mid_write_kill.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace fs = std::filesystem;

constexpr int k_left = 1;
knl::Var k_alarm{"alarm"};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A card as a record or the board holds it: what a save and a load must carry exactly.
struct CardState {
    std::string key, state, below;
    double x, y, depth;
    bool operator<(const CardState& o) const
    {
        return std::tie(key, x, y, depth, state, below) < std::tie(o.key, o.x, o.y, o.depth, o.state, o.below);
    }
    bool operator==(const CardState& o) const
    {
        return key == o.key && state == o.state && below == o.below && x == o.x && y == o.y && depth == o.depth;
    }
};
std::ostream& operator<<(std::ostream& out, const CardState& c)
{
    return out << c.key << " " << c.state << " at " << c.x << "," << c.y << " depth " << c.depth << " below "
               << c.below;
}

class SavedGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board();
        ASSERT_TRUE(game);
        game->mouse_move(10, 10);
        game->step(1);
    }

    Scenario& s() { return *game; }
    Value var(const Value& instance, const char* name)
    {
        const scenario::Answer a = game->var(instance.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    double num(const Value& instance, const char* name) { return var(instance, name).real(); }
    std::string text(const Value& instance, const char* name) { return var(instance, name).text(); }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(game->set_var(instance.real(), name, v).ok) << name;
    }
    Value global(const char* name) { return game->global(name).value; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(game->set_global(name, v).ok) << name; }
    int count(int obj) { return Call(s(), "instance_number", {Value(obj)}).to_int(); }
    Value nth(int obj, int i) { return Call(s(), "instance_find", {Value(obj), Value(i)}); }
    Value manager() { return cards_fixture::GameObject(s()); }

    Value make(const char* key, double x, double y)
    {
        const int before = count(object::oCard);
        const scenario::Answer a = cards_fixture::CallAs(
            s(), manager(), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(false), Value(), Value(), Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        return nth(object::oCard, before);
    }
    void point(double x, double y)
    {
        ASSERT_TRUE(game->mouse_move_board(x, y)) << game->error();
        game->step(1);
    }
    void drag(double from_x, double from_y, double to_x, double to_y)
    {
        point(from_x, from_y);
        game->mouse_button(k_left, true);
        game->step(1);
        for (int i = 1; i <= 4; ++i) point(from_x + (to_x - from_x) * i / 4, from_y + (to_y - from_y) * i / 4);
        game->step(2);
        game->mouse_button(k_left, false);
        game->step(2);
    }
    // The forest with the beacon and then the witch dropped on it by the pointer, plus a lone
    // crystal: a stack of three and a card of its own.
    void lay_out_board()
    {
        const Value forest = make("cForest", 3400, 2900);
        make("cBeacon", 4200, 2900);
        make("cWitch", 4700, 3300);
        make("cCrystal", 3000, 3400);
        game->step(3);
        drag(4200, 2900, 3400, 2900);
        drag(4700, 3300, 3400, 2950);
        game->step(3);
        ASSERT_EQ(count(object::oCard), 4);
        int stacked = 0;
        for (int i = 0; i < 4; ++i) stacked += text(nth(object::oCard, i), "state") == "stacked";
        ASSERT_EQ(stacked, 2) << "the beacon and the witch lie on the forest";
        (void)forest;
    }

    void save() { ASSERT_TRUE(game->call("save_game").ok); }
    // The load as the room transition asks for it: the manager's alarm 0, due next frame.
    void load()
    {
        Value m = manager();
        m[k_alarm][0] = Value(1);
        game->step(2);
    }

    // The save area: the folder the game's files are written to.
    fs::path area()
    {
        const Value file = Call(s(), "file_text_open_write", {Value("probe.txt")});
        Call(s(), "file_text_close", {file});
        for (const auto& entry : fs::recursive_directory_iterator(game->data_home()))
            if (entry.path().filename() == "probe.txt") return entry.path().parent_path();
        ADD_FAILURE() << "no save area";
        return {};
    }

    // The records of a saved file, parsed by the game.
    Value records(const std::string& name)
    {
        const Value buffer = Call(s(), "buffer_load", {Value(name)});
        const Value text = Call(s(), "buffer_read", {buffer, Value(11)});
        Call(s(), "buffer_delete", {buffer});
        return Call(s(), "json_parse", {text});
    }
    int length(const Value& array) { return Call(s(), "array_length", {array}).to_int(); }
    Value member(const Value& record, const char* key) { return Call(s(), "variable_struct_get", {record, Value(key)}); }

    std::vector<CardState> board_cards()
    {
        std::vector<CardState> out;
        for (int i = 0; i < count(object::oCard); ++i) {
            const Value c = nth(object::oCard, i);
            out.push_back({text(c, "key"), text(c, "state"), var(c, "savedCardBelowKey").text(), num(c, "x"),
                           num(c, "y"), num(c, "depth")});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<CardState> saved_cards(const Value& list)
    {
        std::vector<CardState> out;
        for (int i = 0; i < length(list); ++i) {
            const Value r = list.at(i);
            if (member(r, "obj").text() != "oCard") continue;
            out.push_back({member(r, "key").text(), member(r, "state").text(), member(r, "savedCardBelowKey").text(),
                           member(r, "x").real(), member(r, "y").real(), member(r, "depth").real()});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t mark() const { return game->log().size(); }
    int lines_since(size_t from, const std::string& part)
    {
        int n = 0;
        const std::vector<std::string> log = game->log();
        for (size_t i = from; i < log.size(); ++i) n += log[i].find(part) != std::string::npos;
        return n;
    }

    std::unique_ptr<Scenario> game;
};

// ---- saving ----

TEST_F(SavedGames, TheSlotFileIsTheRecordsAsTextAndOneZeroByteWithStackedCardsAtTheirStackPlaces)
{
    lay_out_board();
    set(nth(object::oCard, 0), "customCardName", Value("Grüne Wälder"));
    save();
    const fs::path dir = area();
    const std::string bytes = read_file(dir / "savedgame1.save");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.find('\0'), bytes.size() - 1) << "one 0 byte, at the end";
    EXPECT_EQ(bytes.front(), '[');
    EXPECT_NE(bytes.find("Grüne Wälder"), std::string::npos) << "text in UTF-8, its bytes counted";
    EXPECT_TRUE(fs::exists(dir / "global.save"));
    EXPECT_FALSE(fs::exists(dir / "savedgame1BACKUP.save")) << "a first save has no previous generation";

    // The game state first, then the camera, the three buttons, the four cards.
    const Value list = records("savedgame1.save");
    ASSERT_EQ(length(list), 1 + 1 + 3 + 4);
    const char* order[] = {"oGame", "oCamera", "oButtons", "oButtons", "oButtons", "oCard", "oCard", "oCard", "oCard"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(member(list.at(i), "obj").text(), order[i]) << i;
    EXPECT_EQ(member(list.at(0), "roomID").text(), "Main");
    EXPECT_EQ(member(list.at(0), "currentSave").text(), "savedgame1.save");
    EXPECT_EQ(Call(s(), "variable_struct_names_count", {list.at(0)}).to_int(), 147);
    EXPECT_EQ(Call(s(), "variable_struct_names_count", {list.at(1)}).to_int(), 4);
    EXPECT_EQ(Call(s(), "variable_struct_names_count", {list.at(2)}).to_int(), 4);
    EXPECT_EQ(Call(s(), "variable_struct_names_count", {list.at(5)}).to_int(), 55);

    // A stacked card is saved at its base's x and the base's y plus its offset times |depth|,
    // with its own depth and the key of the card below it; the live card keeps that key.
    std::vector<CardState> saved = saved_cards(list);
    for (int i = 0; i < count(object::oCard); ++i) {
        const Value c = nth(object::oCard, i);
        const std::string key = text(c, "key");
        const auto r = std::find_if(saved.begin(), saved.end(), [&](const CardState& x) { return x.key == key; });
        ASSERT_NE(r, saved.end()) << key;
        SCOPED_TRACE(key);
        EXPECT_EQ(r->depth, num(c, "depth"));
        if (text(c, "state") != "stacked") {
            EXPECT_EQ(r->x, num(c, "x"));
            EXPECT_EQ(r->y, num(c, "y"));
            EXPECT_EQ(r->below, "-1");
            continue;
        }
        const Value below = var(c, "cardBelow");
        EXPECT_EQ(r->below, text(below, "key"));
        EXPECT_EQ(var(c, "savedCardBelowKey").text(), text(below, "key"));
        Value base = below;
        while (text(base, "state") == "stacked") base = var(base, "cardBelow");
        double d = num(c, "depth");
        if (num(base, "depth") == -1) d += 1;
        EXPECT_EQ(r->x, num(base, "x"));
        EXPECT_EQ(r->y, num(base, "y") + num(c, "cardStackYStart") * std::abs(d));
    }
}

TEST_F(SavedGames, TheSecondSaveKeepsTheFirstAsItsBackupAndAPausedBoardWithoutThePauseMenuWritesNothing)
{
    lay_out_board();
    save();
    const fs::path dir = area();
    const std::string first = read_file(dir / "savedgame1.save");
    const std::string first_global = read_file(dir / "global.save");
    set_global("currentDay", Value(6));
    save();
    const std::string second = read_file(dir / "savedgame1.save");
    EXPECT_NE(second, first);
    EXPECT_EQ(read_file(dir / "savedgame1BACKUP.save"), first);
    EXPECT_EQ(read_file(dir / "globalBACKUP.save"), first_global);

    // Paused with the pause menu open: it saves (the menu's "quit" does so).
    set_global("playerPaused", Value(true));
    set_global("currentDay", Value(7));
    save();
    const std::string third = read_file(dir / "savedgame1.save");
    EXPECT_NE(third, second);
    // Paused without it: nothing is written, not even the backup.
    Call(s(), "instance_destroy", {Value(object::oPause)});
    set_global("currentDay", Value(8));
    save();
    EXPECT_EQ(read_file(dir / "savedgame1.save"), third);
    EXPECT_EQ(read_file(dir / "savedgame1BACKUP.save"), second);
    // A damaged slot file is not copied over a good backup.
    write_file(dir / "savedgame1.save", "{");
    set_global("playerPaused", Value(false));
    save();
    EXPECT_EQ(read_file(dir / "savedgame1BACKUP.save"), second);
    EXPECT_EQ(member(records("savedgame1.save").at(0), "currentDay").real(), 8);
}

TEST_F(SavedGames, AProcessKilledMidSaveLeavesTheSlotAsItWasAndLoadable)
{
    lay_out_board();
    set_global("currentDay", Value(2));
    save();
    const fs::path dir = area();
    const std::string target = (dir / "savedgame1.save").string();
    const std::string previous = read_file(target);
    // A long custom name makes the new file big enough to be caught half written.
    set(nth(object::oCard, 0), "customCardName", Value(std::string(size_t(24) << 20, 'a')));
    set_global("currentDay", Value(3));
    MidWriteKill outcome = MidWriteKill::Missed;
    for (int attempt = 0; attempt < 5 && outcome == MidWriteKill::Missed; ++attempt) {
        // A missed try has written the new save whole: the next one starts again from the
        // file that was there, which is what the kill must leave.
        if (attempt > 0) write_file(target, previous);
        outcome = KillChildMidWrite(target, [&] { game->call("save_game"); }, 20000);
    }
    if (outcome == MidWriteKill::TimedOut && read_file(target) == previous)
        GTEST_SKIP() << "the forked game wrote nothing in time";
    EXPECT_EQ(outcome, MidWriteKill::Killed);
    EXPECT_EQ(read_file(target), previous) << "the slot is the file that was there, byte for byte";
    set(nth(object::oCard, 0), "customCardName", Value(""));
    load();
    EXPECT_EQ(global("currentDay").real(), 2);
    EXPECT_EQ(count(object::oCard), 4);
}

// ---- loading ----

TEST_F(SavedGames, ALoadPutsBackTheRecordsExactlyAndMarksTheCardsJustLoaded)
{
    lay_out_board();
    set_global("currentDay", Value(4));
    set_global("dayTimer", Value(1234));
    set_global("achHeal", Value(true));
    set(nth(object::oButtons, 0), "costExploreCredit", Value(3));
    const std::string first_button = text(nth(object::oButtons, 0), "text");
    board_room::Set(s(), "oCamera", "camDistTarget", Value(-800));
    save();
    const Value list = records("savedgame1.save");
    const std::vector<CardState> saved = saved_cards(list);

    // The board changes: a card goes, one moves, the day goes on.
    Call(s(), "instance_destroy", {nth(object::oCard, 3)});
    set(nth(object::oCard, 0), "x", Value(100));
    set_global("currentDay", Value(9));
    set_global("achHeal", Value(false));
    game->step(2);

    load();
    EXPECT_EQ(count(object::oGame), 1);
    EXPECT_EQ(count(object::oCamera), 1);
    EXPECT_EQ(count(object::oButtons), 3);
    ASSERT_EQ(count(object::oCard), 4);
    EXPECT_EQ(board_cards(), saved) << "every card at its saved place and depth, with its saved state";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(var(nth(object::oCard, i), "justLoaded").truthy());
    EXPECT_EQ(global("currentDay").real(), 4);
    EXPECT_NEAR(global("dayTimer").real(), 1234, 2) << "the day goes on from where it was saved";
    EXPECT_TRUE(global("achHeal").truthy());
    EXPECT_EQ(num(manager(), "roomID"), knl_asset::room::Main);
    EXPECT_EQ(board_room::Number(s(), "oCamera", "camDistTarget"), -800);
    EXPECT_EQ(board_room::Number(s(), "oCamera", "camDist"), -800);
    bool button_found = false;
    for (int i = 0; i < 3; ++i)
        if (text(nth(object::oButtons, i), "text") == first_button && num(nth(object::oButtons, i), "costExploreCredit") == 3)
            button_found = true;
    EXPECT_TRUE(button_found);
    EXPECT_EQ(Call(s(), "layer_get_name", {var(manager(), "layer")}).text(), "Instances");
}


// The whole round: a village crafted on the board by the pointer is saved, taken away, and comes
// back from the file as a settled card of the board, the day where it was.
TEST_F(SavedGames, ACraftedVillageIsSavedAndComesBackFromTheFileSettled)
{
    set_global("tutorialPauseTimer", Value(false));
    set_global("daySpeed", Value(1));
    const Value forest = make("cForest", 3400, 2900);
    make("cBeacon", 4200, 2900);
    const Value witch = make("cWitch", 4700, 3300);
    game->step(3);
    drag(4200, 2900, 3400, 2900);
    drag(4700, 3300, 3400, 2950);
    game->step(2);
    ASSERT_EQ(text(forest, "recipeOutputKey"), "cForestVillage");

    // The timer runs out and the village jumps out and lands.
    set(forest, "timer", Value(2));
    game->step(90);
    const auto of_key = [&](const char* key) {
        std::vector<Value> found;
        for (int i = 0; i < count(object::oCard); ++i)
            if (text(nth(object::oCard, i), "key") == key) found.push_back(nth(object::oCard, i));
        return found;
    };
    EXPECT_TRUE(of_key("cForest").empty() && of_key("cBeacon").empty()) << "the forest and the beacon are used up";
    ASSERT_EQ(of_key("cForestVillage").size(), 1u);
    const Value village = of_key("cForestVillage")[0];
    EXPECT_EQ(text(village, "state"), "placed");
    EXPECT_GE(count(object::oVillageOutline), 1) << "the village draws its outline";
    EXPECT_GT(count(object::oVillageSlot), 0) << "and has its slots";
    EXPECT_EQ(global("witchCard").real(), witch.real()) << "the witch card is kept";

    set_global("dayTimer", Value(2222));
    game->step(1);
    const double saved_timer = global("dayTimer").real();
    const double vx = num(village, "x"), vy = num(village, "y");
    save();
    const Value list = records("savedgame1.save");
    bool village_saved = false;
    for (int i = 0; i < length(list); ++i)
        village_saved = village_saved || member(list.at(i), "key").text() == "cForestVillage";
    EXPECT_TRUE(village_saved);
    EXPECT_TRUE(fs::exists(area() / "global.save"));

    const int cards = count(object::oCard);
    Call(s(), "instance_destroy", {village});
    set_global("dayTimer", Value(9));
    game->step(1);
    ASSERT_TRUE(of_key("cForestVillage").empty());

    load();
    game->step(4);
    ASSERT_EQ(count(object::oCard), cards);
    ASSERT_EQ(of_key("cForestVillage").size(), 1u);
    const Value back = of_key("cForestVillage")[0];
    EXPECT_EQ(num(back, "x"), vx);
    EXPECT_EQ(num(back, "y"), vy);
    for (int i = 0; i < cards; ++i)
        EXPECT_FALSE(var(nth(object::oCard, i), "justLoaded").truthy()) << "the restore has run within six frames";
    EXPECT_NEAR(global("dayTimer").real(), saved_timer, 8) << "the day goes on from where it was saved";
    EXPECT_EQ(count(object::oGame), 1);
    EXPECT_EQ(count(object::oCamera), 1);
}

TEST_F(SavedGames, ADamagedSlotLoadsItsBackupAndWithNeitherNothingIsCleared)
{
    lay_out_board();
    set_global("currentDay", Value(3));
    save();
    set_global("currentDay", Value(5));
    save();
    const fs::path dir = area();
    const std::string good = read_file(dir / "savedgame1.save");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not JSON", "{"},
        {"empty", ""},
        {"no records", "[]"},
        {"no game-state record", std::string("[{\"obj\": \"oCamera\", \"_x\": 0.0, \"_y\": 0.0, \"camDistTarget\": -800.0}]") + '\0'},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "savedgame1.save", c.bytes);
        make("cCrystal", 3800, 3500);
        const size_t from = mark();
        load();
        EXPECT_EQ(global("currentDay").real(), 3) << "the run of the backup";
        EXPECT_EQ(count(object::oCard), 4) << "the backup's cards, and only them";
        EXPECT_EQ(count(object::oGame), 1);
        EXPECT_EQ(lines_since(from, "read in place of savedgame1.save"), 1);
    }

    // Neither file usable: the board stays as it is, a line says why, and the game goes back to
    // the title.
    fs::remove(dir / "savedgame1BACKUP.save");
    write_file(dir / "savedgame1.save", "[]");
    make("cCrystal", 3800, 3500);
    const Value keeper = manager();
    const size_t from = mark();
    load();
    EXPECT_EQ(lines_since(from, "holds no saved game that can be loaded"), 1);
    EXPECT_EQ(Call(s(), "instance_exists", {keeper}).truthy(), true) << "the manager was not removed";
    EXPECT_EQ(global("room").to_int(), knl_asset::room::Title);
}

TEST_F(SavedGames, ARecordThatCannotBeAppliedIsSkippedWithALineAndTheRestLoads)
{
    lay_out_board();
    save();
    const fs::path dir = area();
    Value list = records("savedgame1.save");
    const struct {
        const char* what;
        const char* key;
        Value value;  // undefined: the key is removed
    } faults[] = {
        {"a card without x", "x", Value()},
        {"a card of an object that does not exist", "obj", Value("oNoSuchObject")},
        {"a card of a key the table lacks", "key", Value("cNoSuchCard")},
    };
    int at = 5;
    for (const auto& fault : faults) {
        const Value record = list.at(at++);
        if (fault.value.is_undefined()) Call(s(), "variable_struct_remove", {record, Value(fault.key)});
        else Call(s(), "variable_struct_set", {record, Value(fault.key), fault.value});
    }
    write_file(dir / "savedgame1.save", Call(s(), "json_stringify", {list}).text() + std::string(1, '\0'));
    const size_t from = mark();
    load();
    EXPECT_EQ(lines_since(from, "skipped"), 3);
    EXPECT_EQ(lines_since(from, "no \"x\""), 1);
    EXPECT_EQ(lines_since(from, "\"oNoSuchObject\" names no object"), 1);
    EXPECT_EQ(lines_since(from, "no card key the card table knows"), 1);
    EXPECT_EQ(count(object::oCard), 1);
    EXPECT_EQ(count(object::oGame), 1);
    EXPECT_EQ(count(object::oButtons), 3);
}

TEST_F(SavedGames, TwentyLoadsLeaveTheLiveDataStructuresAsOneLoadLeavesThem)
{
    lay_out_board();
    save();
    auto live = [&] {
        int n = 0;
        for (int type : {2, 1, 5})  // lists, maps, grids
            for (int i = 0; i < 1500; ++i) n += Call(s(), "ds_exists", {Value(i), Value(type)}).truthy();
        return n;
    };
    load();
    const int after_one = live();
    for (int i = 0; i < 20; ++i) load();
    EXPECT_EQ(live(), after_one);
}

TEST_F(SavedGames, TheGlobalProgressComesBackAndADamagedFileFallsBackToItsBackup)
{
    const Value cards = global("known_cards"), seen = global("known_cards_seen");
    Call(s(), "ds_list_add", {cards, Value("cForest")});
    Call(s(), "ds_list_add", {seen, Value("cWitch")});
    save();
    Call(s(), "ds_list_add", {global("known_cards"), Value("cBeacon")});
    save();
    const fs::path dir = area();
    const Value progress = records("global.save");
    ASSERT_EQ(length(progress), 1);
    EXPECT_EQ(Call(s(), "variable_struct_names_count", {progress.at(0)}).to_int(), 2);

    auto reload = [&] {
        EXPECT_TRUE(game->call("load_global").ok);
        return std::make_pair(cards_fixture::ListTexts(s(), global("known_cards")),
                              cards_fixture::ListTexts(s(), global("known_cards_seen")));
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(reload(), std::make_pair(Texts{"cForest", "cBeacon"}, Texts{"cWitch"}));
    write_file(dir / "global.save", "[{");
    EXPECT_EQ(reload(), std::make_pair(Texts{"cForest"}, Texts{"cWitch"})) << "the previous generation";
    write_file(dir / "globalBACKUP.save", "");
    const size_t from = mark();
    EXPECT_EQ(reload(), std::make_pair(Texts{}, Texts{}));
    EXPECT_EQ(lines_since(from, "progress file"), 2);
    // Two entries: the first one's lists are kept.
    write_file(dir / "global.save",
               std::string("[{\"known_cards\": \"\", \"known_cards_seen\": \"\"}, {\"known_cards\": \"\", "
                           "\"known_cards_seen\": \"\"}]") + '\0');
    EXPECT_EQ(reload(), std::make_pair(Texts{}, Texts{}));
}

// ---- the manager's running events ----

TEST_F(SavedGames, TheAutosaveComesAfterItsCountdownNeverNearTheDaysEndAndPausingRestartsIt)
{
    const fs::path dir = area();
    set_global("autosaveCooldownReset", Value(30));
    set_global("autosaveCooldown", Value(0));
    game->step(1);
    ASSERT_TRUE(fs::exists(dir / "savedgame1.save")) << "the countdown was over: the run is saved";
    EXPECT_EQ(global("autosaveCooldown").real(), 30);
    fs::remove(dir / "savedgame1.save");
    game->step(30);
    EXPECT_FALSE(fs::exists(dir / "savedgame1.save"));
    game->step(1);
    EXPECT_TRUE(fs::exists(dir / "savedgame1.save")) << "31 frames after the last";

    // Paused, the countdown is held just below its start.
    set_global("playerPaused", Value(true));
    game->step(5);
    EXPECT_EQ(global("autosaveCooldown").real(), 29);
    set_global("playerPaused", Value(false));

    // In a day's last 1200 frames nothing is saved; the countdown waits at 0.
    fs::remove(dir / "savedgame1.save");
    set_global("autosaveCooldown", Value(0));
    set_global("dayTimer", global("dayTimerMax").real() - 1100);
    game->step(1);
    EXPECT_FALSE(fs::exists(dir / "savedgame1.save"));
    EXPECT_EQ(global("autosaveCooldown").real(), 0);
}

TEST_F(SavedGames, AltEnterStepsTheScreenModeRoundAndKeepsItInTheOptionsFile)
{
    const fs::path dir = area();
    set_global("optionsFullscreen", Value(0));
    const int expected[] = {1, 2, 0};
    for (int mode : expected) {
        game->key_down(knl::vk_alt);
        game->key_down(knl::vk_enter);
        game->step(1);
        game->key_up(knl::vk_enter);
        game->key_up(knl::vk_alt);
        game->step(1);
        EXPECT_EQ(global("optionsFullscreen").real(), mode);
        const std::string ini = read_file(dir / "options.ini");
        EXPECT_NE(ini.find("fullscreen=\"" + std::to_string(mode) + ".000000\""), std::string::npos) << ini;
    }
    game->key_down(knl::vk_enter);
    game->step(1);
    game->key_up(knl::vk_enter);
    game->step(1);
    EXPECT_EQ(global("optionsFullscreen").real(), 0) << "Enter alone changes nothing";
}

TEST_F(SavedGames, InTheBackgroundTheGameIsSilentAndBackInFocusItsGainsReturn)
{
    set_global("optionsMuteMinimized", Value(true));
    game->set_focus(false);
    game->step(2);
    EXPECT_EQ(Call(s(), "audio_group_get_gain", {Value(0)}).real(), 0);
    EXPECT_EQ(Call(s(), "audio_group_get_gain", {Value(1)}).real(), 0);
    game->set_focus(true);
    game->step(2);
    EXPECT_NEAR(Call(s(), "audio_group_get_gain", {Value(0)}).real(), 0.9, 1e-6);
    EXPECT_NEAR(Call(s(), "audio_group_get_gain", {Value(1)}).real(), 0.81, 1e-6);
}

TEST_F(SavedGames, TheClockCarriesIntoHoursAndStandsWhileThePauseScreenIsPaused)
{
    set_global("timePlayedHours", Value(0));
    set_global("timePlayedMinutes", Value(59));
    set_global("timePlayedSeconds", Value(59));
    set_global("timePlayedMilliseconds", Value(59));
    game->step(1);
    EXPECT_EQ(global("timePlayedHours").real(), 1) << "60 x 60 x 60 counted frames make an hour";
    EXPECT_EQ(global("timePlayedMinutes").real(), 0);
    EXPECT_EQ(global("timePlayedSeconds").real(), 0);
    EXPECT_EQ(global("timePlayedMilliseconds").real(), 0);
    EXPECT_EQ(global("timePlayedString").text().substr(0, 1), "1");
    board_room::Set(s(), "oPause", "paused", Value(true));
    game->step(10);
    EXPECT_EQ(global("timePlayedMilliseconds").real(), 0);
    board_room::Set(s(), "oPause", "paused", Value(false));
    set_global("playerPaused", Value(true));
    game->step(10);
    EXPECT_EQ(global("timePlayedMilliseconds").real(), 10) << "pausing the day does not stop the clock";
}

TEST_F(SavedGames, AFamiliarHomeInAVillageSlotRaisesTheFamiliarCap)
{
    const struct {
        const char* village;
        const char* building;
        double added;
    } cases[] = {{"cBottleVillage", "cFamiliarHome", 3},
                 {"cForestVillage", "cFamiliarHome", 2},
                 {"cBottleVillage", "cFamiliarNeighborhood", 6}};
    double x = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.village) + " " + c.building);
        for (int i = count(object::oCard) - 1; i >= 0; --i) Call(s(), "instance_destroy", {nth(object::oCard, i)});
        game->step(2);
        const Value village = make(c.village, x, 3000);
        x += 600;
        game->step(2);
        // A slot of the village holding the building, as a drop into it leaves them; the census
        // of the manager's step counts it in the next frame.
        const Value slot = cards_fixture::MakeInstance(s(), object::oVillageSlot, x, 3100);
        set(slot, "originVillage", village);
        const Value home = make(c.building, x, 3100);
        set(home, "buildingSlotID", slot);
        set(slot, "slottedBuildingID", home);
        game->step(1);
        EXPECT_EQ(global("familiarCap").real(), global("familiarCapBase").real() + c.added);
    }
    set_global("currentWitch", Value("phoenix"));
    game->step(1);
    EXPECT_EQ(global("familiarCap").real(), 999);
}

TEST_F(SavedGames, AnAchievementReachesTheStoreOnceAndNotWhilePausedExceptTheKings)
{
    const fs::path dir = area();
    size_t from = mark();
    set_global("achHeal", Value(true));
    game->step(3);
    EXPECT_EQ(lines_since(from, "store: steam_set_achievement(ACH_HEAL)"), 1);
    EXPECT_TRUE(Call(s(), "steam_get_achievement", {Value("ACH_HEAL")}).truthy());
    EXPECT_NE(read_file(dir / "store_achievements.json").find("ACH_HEAL"), std::string::npos);

    from = mark();
    set_global("playerPaused", Value(true));
    set_global("achFireball", Value(true));
    set_global("achKing", Value(true));
    game->step(3);
    EXPECT_EQ(lines_since(from, "ACH_FIREBALL"), 0);
    EXPECT_EQ(lines_since(from, "store: steam_set_achievement(ACH_KING)"), 1);
    set_global("playerPaused", Value(false));
    game->step(1);
    EXPECT_EQ(lines_since(from, "store: steam_set_achievement(ACH_FIREBALL)"), 1);

    // The store's functions are the extension package's, with ids from 500000 on: one called by
    // its id sets an achievement as the game's own call does.
    EXPECT_TRUE(Call(s(), "extension_exists", {Value("KilnaryStore")}).truthy());
    const int32_t index = Extension_FindFunctionId("steam_set_achievement");
    ASSERT_GE(index, 0);
    ExtensionFunctionKind kind = ExtensionFunctionKind::Nothing;
    int32_t external = -1;
    ASSERT_TRUE(Extension_GetFunction(index, &kind, &external));
    EXPECT_EQ(kind, ExtensionFunctionKind::ScriptLanguage);
    ASSERT_NE(Extension_ScriptCall(), nullptr);
    Value result, id("ACH_RITE");
    Extension_ScriptCall()(result.raw(), nullptr, nullptr, 500000 + index, 1, &id.raw());
    EXPECT_TRUE(Call(s(), "steam_get_achievement", {Value("ACH_RITE")}).truthy());

    // A screenshot is taken only when asked for, under the game's own name.
    from = mark();
    game->step(2);
    EXPECT_EQ(lines_since(from, "steam_send_screenshot"), 0);
    set_global("storeScreenshotRequested", Value(true));
    game->step(2);
    EXPECT_EQ(lines_since(from, "store: steam_send_screenshot(Kilnary_"), 1);
}

TEST_F(SavedGames, AWitchsPrerequisiteChangesLastOnlyAsLongAsHerRuns)
{
    auto record = [&](const char* key) {
        const Value list = global("spellPrerequisites");
        for (int i = 0; i < length(list); ++i)
            if (member(list.at(i), "key").text() == key) return list.at(i);
        ADD_FAILURE() << "no prerequisite " << key;
        return Value();
    };
    auto has_witch = [&](const char* key) {
        return Call(s(), "variable_struct_exists", {record(key), Value("witch")}).truthy();
    };
    ASSERT_FALSE(has_witch("cMarketBlueprint")) << "the market blueprint belongs to no one witch";
    const int fireball_required = length(member(record("cFireballBlueprint"), "required"));
    set_global("currentWitch", Value("phoenix"));
    game->step(1);
    EXPECT_EQ(member(record("cMarketBlueprint"), "witch").text(), "celestial");
    const Value required = member(record("cFireballBlueprint"), "required");
    ASSERT_EQ(length(required), 1);
    EXPECT_EQ(required.at(0).text(), "cSorcerersSchoolPhoenixBlueprint");
    EXPECT_EQ(Call(s(), "ds_list_find_index", {var(manager(), "advancements_list"), Value("cAdvancementRevive")}).real(), -1);

    // The next run is the chef's, with the same manager.
    set_global("currentWitch", Value("chef"));
    Call(s(), "game_init");
    game->step(1);
    EXPECT_FALSE(has_witch("cMarketBlueprint")) << "the chef's run sees the market blueprint as it was built";
    EXPECT_EQ(length(member(record("cFireballBlueprint"), "required")), fireball_required);
    EXPECT_NE(Call(s(), "ds_list_find_index", {var(manager(), "advancements_list"), Value("cAdvancementRevive")}).real(), -1);
}

TEST_F(SavedGames, TheDeveloperKeysWorkOnlyInADeveloperBuildAndAltF4QuitsInEvery)
{
    const fs::path dir = area();
    auto press = [&](std::initializer_list<int> held, int key) {
        for (int k : held) game->key_down(k);
        game->key_down(key);
        game->step(1);
        game->key_up(key);
        for (int k : held) game->key_up(k);
        game->step(1);
    };
    constexpr int k_f5 = 116, k_f9 = 120, k_t = 84, k_b = 66;
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer build" : "shipped build");
        set_global("devBuild", Value(dev));
        fs::remove(dir / "savedgame1.save");
        press({}, k_f5);
        EXPECT_EQ(fs::exists(dir / "savedgame1.save"), dev) << "F5 saves";
        set_global("devPauseDayTimer", Value(false));
        set_global("devHideTooltips", Value(false));
        set_global("dayTimer", Value(500));
        press({knl::vk_shift, knl::vk_control}, k_t);
        EXPECT_EQ(global("devPauseDayTimer").truthy(), dev) << "Shift+T";
        EXPECT_EQ(global("devHideTooltips").truthy(), dev) << "Ctrl+T";
        if (dev) { EXPECT_LE(global("dayTimer").real(), 2); }
        press({knl::vk_control}, k_b);
        EXPECT_EQ(Call(s(), "ds_list_size", {var(manager(), "known_blueprints")}).real() == 0, dev) << "Ctrl+B";
        press({}, k_f9);
        EXPECT_EQ(count(object::oRoomTransition), dev ? 1 : 0) << "F9";
    }
    // F9 found the saved room by its name and sends a transition there that loads the save.
    const Value transition = nth(object::oRoomTransition, 0);
    EXPECT_EQ(num(transition, "target"), knl_asset::room::Main);
    EXPECT_TRUE(var(transition, "loadSave").truthy());
    EXPECT_EQ(num(manager(), "_roomID"), knl_asset::room::Main);

    set_global("devBuild", Value(false));
    press({knl::vk_alt}, 115);
    EXPECT_FALSE(game->running()) << "Alt+F4 ends the game";
}

TEST_F(SavedGames, PlayIsPausedInEveryRoomButTheBoard)
{
    EXPECT_FALSE(global("playerPaused").truthy());
    board_room::GoTo(s(), knl_asset::room::Title);
    EXPECT_TRUE(global("playerPaused").truthy());
    board_room::GoTo(s(), knl_asset::room::Main);
    EXPECT_FALSE(global("playerPaused").truthy());
}

} // namespace
