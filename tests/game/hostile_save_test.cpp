// Saved games a player did not write, loaded from the title's save slots with the pointer in
// kilnary's own game: a slot file cut short with a good backup beside it offers the backup's run,
// says so, and loads it into the board; a slot with no run to continue says why when it is
// clicked; a card name far longer than the name entry allows is cut to its limit on load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/support/peak_memory.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using knl::Value;
using scenario_player::Player;
namespace object = knl_asset::object;
namespace room = knl_asset::room;

std::unique_ptr<scenario::Scenario> Boot(const std::map<std::string, std::string>& files, int width = 1280,
                                          int height = 720)
{
    scenario::Options o = cards_fixture::Game();
    o.data_home_files = files;
    // Pixels only for whoever asked to see the screens.
    o.pixels = std::getenv("KILNARY_SHOTS") != nullptr;
    o.seed = 105;
    o.keep_audio_samples = false;
    o.display_width = width;
    o.display_height = height;
    return std::make_unique<scenario::Scenario>(o);
}

// The frame written under KILNARY_SHOTS, for whoever looks at the screen.
void Keep(scenario::Scenario& s, const std::string& name)
{
    const char* dir = std::getenv("KILNARY_SHOTS");
    if (!dir) return;
    const scenario::Image frame = s.frame_screenshot();
    std::vector<uint8_t> png;
    if (frame.empty() || !datapack::encode_png(frame.rgba.data(), frame.width, frame.height, &png)) return;
    std::filesystem::create_directories(dir);
    std::ofstream out(std::string(dir) + "/" + name + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The day of the first game-state record of a slot file's text.
int DayIn(const std::string& text)
{
    const size_t at = text.find("\"currentDay\":");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 13));
}

void WaitOutTheTitle(Player& p)
{
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700));
    p.gui_point(5, 5);
    p.s().step(3);
}

bool Logged(Player& p, const std::string& part) { return p.log_text().find(part) != std::string::npos; }

TEST(DamagedSlot, TheTitleLoadsTheBackupOfASlotFileCutShortAndSaysSo)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles("victory_run/chapter10");
    // The backup is the slot's run a day earlier, as the save before the last one left it (the
    // slot file with its day moved back one), so the day shown tells which of the two was read.
    std::string backup = files["Kilnary/savedgame1.save"];
    const int day = DayIn(backup);
    ASSERT_GT(day, 1);
    const size_t at = backup.find("\"currentDay\":");
    backup.replace(at, backup.find(',', at) - at, "\"currentDay\":" + std::to_string(day - 1) + ".0");
    files["Kilnary/savedgame1BACKUP.save"] = backup;
    const int backup_day = DayIn(files["Kilnary/savedgame1BACKUP.save"]);
    ASSERT_EQ(backup_day, day - 1);
    // A save cut short in the middle of its records, as a full disk leaves it.
    std::string& slot = files["Kilnary/savedgame1.save"];
    slot.resize(slot.size() / 2);
    auto game = Boot(files);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    WaitOutTheTitle(p);
    if (HasFatalFailure()) return;

    // Play, then the slot: it shows the backup's day with a line saying where the run comes from.
    const double logo_h = p.sprite_h(knl_asset::sprite::sLogo);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
    ASSERT_EQ(p.count(object::oSaveSelect), 1);
    p.s().step(8);
    Keep(p.s(), "damaged_slot_backup_offered");
    const Value summary = p.call("save_slot_read", {Value("savedgame1.save")});
    EXPECT_TRUE(p.call("variable_struct_get", {summary, Value("fromBackup")}).truthy());
    EXPECT_EQ(p.call("variable_struct_get", {summary, Value("currentDay")}).real(), backup_day);
    const double slot_spacing = p.sprite_w(knl_asset::sprite::sSaveSlotFrame) + 25;
    p.gui_click(p.num("oSaveSelect", "menuOriginX") - slot_spacing, p.num("oSaveSelect", "menuOriginY") - 60);
    EXPECT_TRUE(Logged(p, "savedgame1.save: its backup savedgame1BACKUP.save is offered in its place")) << p.log_text();
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300))
        << "the slot's backup was not loaded\n" << p.log_text();
    ASSERT_TRUE(p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400));
    p.s().step(5);
    EXPECT_EQ(p.global("currentDay").real(), backup_day);
    EXPECT_GT(p.count(object::oCard), 10);
    EXPECT_TRUE(Logged(p, "slot file savedgame1BACKUP.save: read in place of savedgame1.save")) << p.log_text();
}

// A slot with no run to continue and no backup: a click loads nothing and a box says why.
TEST(DamagedSlot, ASlotWithNoRunSaysWhyWhenClicked)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* text_key;
    } cases[] = {
        {"no game-state record", std::string("[{\"obj\":\"oCard\",\"key\":\"cForest\"}]") + '\0', "ui_save_no_game"},
        {"not JSON", std::string("{damaged") + '\0', "ui_save_damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto game = Boot({{"Kilnary/savedgame1.save", c.bytes}});
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        WaitOutTheTitle(p);
        if (HasFatalFailure()) return;
        scenario_player::ClickPlayAndTheFirstSlot(p);
        if (HasFatalFailure()) return;
        p.s().step(3);
        Keep(p.s(), std::string("damaged_slot_") + c.text_key);
        EXPECT_EQ(p.count(object::oRoomTransition), 0);
        EXPECT_EQ(p.count(object::oCharacterSelect), 0);
        ASSERT_EQ(p.count(object::oTextBox), 1) << "the click said nothing";
        const std::string why = p.call("string_get", {Value(c.text_key)}).text();
        EXPECT_NE(p.var("oTextBox", "text").text().find(why), std::string::npos) << p.var("oTextBox", "text").text();
    }
}

// A slot file lying beside the game instead of in the save area is read once while the slot page
// stays open, not again in every frame (a big one made the title crawl): each read of a damaged
// file says so once on the console.
TEST(DamagedSlot, ASlotFileBesideTheGameIsReadOnce)
{
    scenario::Options o = cards_fixture::Game();
    o.files["savedgame1.save"] = std::string("{damaged") + '\0';
    o.seed = 105;
    o.display_width = 1280;
    o.display_height = 720;
    scenario::Scenario game(o);
    ASSERT_TRUE(game.started()) << game.error();
    Player p(game);
    WaitOutTheTitle(p);
    if (HasFatalFailure()) return;
    const double logo_h = p.sprite_h(knl_asset::sprite::sLogo);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
    ASSERT_EQ(p.count(object::oSaveSelect), 1);
    p.s().step(60);
    const std::string log = p.log_text();
    int reads = 0;
    for (size_t at = log.find("savedgame1.save: not JSON"); at != std::string::npos;
         at = log.find("savedgame1.save: not JSON", at + 1))
        ++reads;
    EXPECT_EQ(reads, 1) << log;
}

// A card renamed by hand in the save to a name of a megabyte: the load cuts it to the name
// entry's limit, with a line, and the board draws it without the layout's cost of the whole.
TEST(HostileSave, ACardNameLongerThanTheEntryAllowsIsCutOnLoad)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles("victory_run/chapter10");
    std::string& slot = files["Kilnary/savedgame1.save"];
    const std::string unnamed = "\"customCardName\":\"\"";
    const size_t card = slot.find(unnamed);
    ASSERT_NE(card, std::string::npos);
    slot.replace(card, unnamed.size(), "\"customCardName\":\"" + std::string(1 << 20, 'n') + "\"");
    auto game = Boot(files);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    WaitOutTheTitle(p);
    if (HasFatalFailure()) return;
    uint64_t growth = 0;
    growth = peak_memory::GrowthDuring([&] {
        scenario_player::ClickPlayAndTheFirstSlot(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) << p.log_text();
        ASSERT_TRUE(p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400));
        p.s().step(30);
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Logged(p, "load_game: a card's name of 1048576 characters is cut to 1000")) << p.log_text();
    int named = 0;
    for (int i = 0; i < p.count(object::oCard); ++i) {
        const double id = p.call("instance_find", {Value(object::oCard), Value(i)}).real();
        const Value name = p.var(id, "customCardName");
        if (!name.is_string() || name.text().empty()) continue;
        ++named;
        EXPECT_EQ(name.text(), std::string(1000, 'n'));
    }
    EXPECT_EQ(named, 1);
    // Loading this board costs about 330 MB at its highest with or without the long name; the
    // layout of the whole name alone would cost more than a gigabyte.
    EXPECT_LT(growth, uint64_t(600) << 20) << "bytes more at the highest, from the click to the board";
}

// The slot file of chapter 10 with `count` more crystals, all at one point of the board.
std::map<std::string, std::string> WithAPile(int count)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles("victory_run/chapter10");
    std::string& slot = files["Kilnary/savedgame1.save"];
    const size_t from = slot.find("{\"x\":4248.0,\"y\":3390.0");
    if (from == std::string::npos) return {};
    const std::string record = slot.substr(from, slot.find('}', from) + 1 - from);
    std::string pile;
    for (int i = 0; i < count; ++i) pile += record + ",";
    slot.insert(from, pile);
    return files;
}

// The slot file of chapter 10 with its first unnamed card renamed to `bytes` letters.
std::map<std::string, std::string> WithALongName(size_t bytes)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles("victory_run/chapter10");
    std::string& slot = files["Kilnary/savedgame1.save"];
    const std::string unnamed = "\"customCardName\":\"\"";
    const size_t card = slot.find(unnamed);
    if (card == std::string::npos) return {};
    slot.replace(card, unnamed.size(), "\"customCardName\":\"" + std::string(bytes, 'n') + "\"");
    return files;
}

// A save of more cards than a run may hold (2,000; a long run holds about 200), or a slot file
// larger than a saved run may be (16 MiB; a long run's is a few hundred kilobytes), is refused
// whole: the slot says why when chosen, nothing is loaded, and the file stays as it was.
TEST(HostileSave, ASaveOfTooManyCardsOrBytesIsRefusedAndKept)
{
    struct Case {
        const char* what;
        const char* shot;
        std::map<std::string, std::string> files;
        const char* logged;
    } cases[] = {
        {"2,000 more cards", "too_many_cards", WithAPile(2000), "savedgame1.save: more cards than a run may hold"},
        {"a file just past 16 MiB", "too_many_bytes", WithALongName(size_t(16) << 20),
         "savedgame1.save: larger than a saved run may be"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.files.empty());
        c.files.erase("Kilnary/savedgame1BACKUP.save");
        const std::string written = c.files["Kilnary/savedgame1.save"];
        auto game = Boot(c.files);
        c.files.clear();
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        WaitOutTheTitle(p);
        if (HasFatalFailure()) return;
        scenario_player::ClickPlayAndTheFirstSlot(p);
        if (HasFatalFailure()) return;
        p.s().step(3);
        Keep(p.s(), c.shot);
        EXPECT_EQ(p.count(object::oRoomTransition), 0);
        ASSERT_EQ(p.count(object::oTextBox), 1) << "the click said nothing";
        const std::string why = p.call("string_get", {Value("ui_save_too_large")}).text();
        EXPECT_NE(p.var("oTextBox", "text").text().find(why), std::string::npos);
        p.s().step(30);
        EXPECT_EQ(p.global("room").to_int(), room::Title);
        EXPECT_EQ(scenario_player::DataHomeFiles(p)["Kilnary/savedgame1.save"], written);
        EXPECT_TRUE(Logged(p, c.logged)) << p.log_text().substr(0, 4000);
    }
}

// A saved file far past the largest a saved run may be is refused by its size, before it is read:
// a slot file of 96 MiB chosen on the title and a progress file of 96 MiB read as the game reads
// it each cost twice the file at the highest when the size was looked at only after the load.
TEST(HostileSave, AFileFarPastTheBoundIsRefusedWithoutBeingRead)
{
    constexpr size_t k_name = size_t(96) << 20;
    std::map<std::string, std::string> files = WithALongName(k_name);
    ASSERT_FALSE(files.empty());
    files.erase("Kilnary/savedgame1BACKUP.save");
    files.erase("Kilnary/globalBACKUP.save");
    // The progress file: the slot file's text, which is as large and as much JSON.
    files["Kilnary/global.save"] = files["Kilnary/savedgame1.save"];
    auto game = Boot(files);
    files.clear();
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    WaitOutTheTitle(p);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Logged(p, "progress file global.save: larger than 16777216 bytes; nothing is read from it"))
        << p.log_text().substr(0, 4000);
    const uint64_t global_growth = peak_memory::GrowthDuring([&] { p.call("load_global"); });
    EXPECT_LT(global_growth, uint64_t(8) << 20) << "bytes more at the highest while global.save was refused";
    const uint64_t slot_growth = peak_memory::GrowthDuring([&] {
        scenario_player::ClickPlayAndTheFirstSlot(p);
        p.s().step(3);
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count(object::oTextBox), 1) << "the click said nothing";
    EXPECT_TRUE(Logged(p, "savedgame1.save: larger than a saved run may be")) << p.log_text().substr(0, 4000);
    EXPECT_EQ(p.global("room").to_int(), room::Title);
    // The slot page itself costs some 48 MiB at its highest whatever the file's size; a read of
    // the file would add at least the file.
    EXPECT_LT(slot_growth, uint64_t(k_name)) << "bytes more at the highest, from Play to the refusal";
}

}  // namespace
