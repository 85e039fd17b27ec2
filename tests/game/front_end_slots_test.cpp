// The save slots as the save-slot screen sees them, in the game as it ships: slot names, the
// summary and room read from slot files the test writes into the save area, deletion by move, and
// the screen itself over a save area with used, empty and damaged slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/front_end_test.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
using scenario::Scenario;
using namespace front_end;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
namespace sprite = knl_asset::sprite;

// The game started, in the title room; the slot scripts need nothing more.
std::unique_ptr<Scenario> Started()
{
    auto s = std::make_unique<Scenario>(cards_fixture::Game());
    if (!s->started()) {
        ADD_FAILURE() << s->error();
        return nullptr;
    }
    s->step(1);
    return s;
}

Value Field(Scenario& s, const Value& summary, const char* name)
{
    const scenario::Answer a = s.call("variable_struct_get", {summary, Value(name)});
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value Read(Scenario& s, const std::string& file)
{
    const scenario::Answer a = s.call("save_slot_read", {Value(file)});
    EXPECT_TRUE(a.ok) << a.error;
    return a.value;
}

std::string WithNul(std::string text)
{
    text.push_back('\0');
    return text;
}

TEST(SaveSlotFiles, SlotNamesFollowPageAndPosition)
{
    auto s = Started();
    ASSERT_TRUE(s);
    struct Case {
        int page, position;
        const char* name;
    };
    for (const Case c : {Case{0, 0, "savedgame1.save"}, Case{0, 2, "savedgame3.save"}, Case{1, 2, "savedgame6.save"},
                         Case{2, 0, "savedgame7.save"}, Case{2, 2, "savedgame9.save"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->call("save_slot_file_name", {Value(c.page), Value(c.position)}).value.text(), c.name);
        const std::string file = c.name;
        const std::string deleted = file.substr(0, file.size() - 5) + "deleted.save";
        EXPECT_EQ(s->call("save_slot_deleted_name", {Value(file)}).value.text(), deleted);
    }
}

// What a slot file gives: the game-state record's values, defaults where it lacks them, the
// record nearest the start where there are several, and an unreadable summary for a file that
// gives no run (instead of a script error in every frame of the screen).
TEST(SaveSlotFiles, SummariesFromSlotFiles)
{
    auto game = Started();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        bool used, found, unreadable;
        double day;
        const char* witch;  // null: undefined
        bool peaceful, victory;
        const char* time;
        int room;  // -1: undefined
    };
    const std::string main = std::to_string(knl_asset::room::Main);
    const Case cases[] = {
        {"no file", "", false, false, false, 0, nullptr, false, false, "", -1},
        {"an empty list", WithNul("[]"), true, false, false, 0, nullptr, false, false, "", -1},
        {"a whole run", SlotText(12, "chaos", "Main", true, true, "2h 5m"), true, true, false, 12, "chaos", true, true,
         "2h 5m", knl_asset::room::Main},
        {"no witch", SlotText(3, ""), true, true, false, 3, nullptr, false, false, "", knl_asset::room::Main},
        {"the celestial witch", SlotText(4, "celestial", "Title"), true, true, false, 4, "celestial", false, false, "",
         knl_asset::room::Title},
        {"only the required keys", WithNul(R"([{"obj":"oGame","roomID":"Main","currentDay":7}])"), true, true, false, 7,
         nullptr, false, false, "", knl_asset::room::Main},
        {"two game states", WithNul(R"([{"obj":"oGame","roomID":"Main","currentDay":5,"currentWitch":"chef"},)"
                                    R"({"obj":"oGame","roomID":"Title","currentDay":9,"peacefulMode":true}])"),
         true, true, false, 5, "chef", true, false, "", knl_asset::room::Main},
        {"text after the NUL", SlotText(2, "phoenix") + "garbage", true, true, false, 2, "phoenix", false, false, "",
         knl_asset::room::Main},
        {"not JSON", WithNul("{not json"), true, false, true, 0, nullptr, false, false, "", -1},
        {"not a list", WithNul(R"({"obj":"oGame"})"), true, false, true, 0, nullptr, false, false, "", -1},
        {"a record that is no struct", WithNul("[1]"), true, false, true, 0, nullptr, false, false, "", -1},
        {"a record without obj", WithNul(R"([{"currentDay":1}])"), true, false, true, 0, nullptr, false, false, "", -1},
        {"no day", WithNul(R"([{"obj":"oGame","roomID":"Main"}])"), true, false, true, 0, nullptr, false, false, "", -1},
        {"no room", WithNul(R"([{"obj":"oGame","currentDay":2}])"), true, false, true, 0, nullptr, false, false, "", -1},
        {"an unknown room", WithNul(R"([{"obj":"oGame","roomID":"Nowhere","currentDay":2}])"), true, false, true, 0,
         nullptr, false, false, "", -1},
        {"a room named by an object", WithNul(R"([{"obj":"oGame","roomID":"oGame","currentDay":2}])"), true, false, true,
         0, nullptr, false, false, "", -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of its own for each case: the summaries are remembered by file.
        const std::string file = "case" + std::to_string(++n) + ".save";
        if (!c.bytes.empty()) WriteSaveFile(s, file, c.bytes);
        const Value summary = Read(s, file);
        EXPECT_EQ(Field(s, summary, "used").truthy(), c.used);
        EXPECT_EQ(Field(s, summary, "found").truthy(), c.found);
        EXPECT_EQ(Field(s, summary, "unreadable").truthy(), c.unreadable);
        const Value day = Field(s, summary, "currentDay");
        EXPECT_EQ(c.found ? day.real() : double(day.is_undefined()), c.found ? c.day : 1.0);
        const Value witch = Field(s, summary, "currentWitch");
        EXPECT_EQ(witch.is_undefined() ? std::string("(undefined)") : witch.text(), c.witch ? c.witch : "(undefined)");
        EXPECT_EQ(Field(s, summary, "peacefulMode").truthy(), c.peaceful);
        EXPECT_EQ(Field(s, summary, "voidKingDefeated").truthy(), c.victory);
        EXPECT_EQ(Field(s, summary, "timePlayedString").text(), c.time);
        const Value room = s.call("save_slot_room_read", {Value(file)}).value;
        EXPECT_EQ(room.is_undefined() ? -1.0 : room.real(), double(c.room));
    }
}

// A summary is read once while the file stays as it is: a change of the same size whose time is
// put back is not seen; a change of the file's time is.
TEST(SaveSlotFiles, SummariesAreReadOnceUntilTheFileChanges)
{
    auto game = Started();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    WriteSaveFile(s, "savedgame1.save", SlotText(12, "chaos"));
    const std::filesystem::path path = std::filesystem::path(SaveArea(s)) / "savedgame1.save";
    const auto written = std::filesystem::last_write_time(path);
    EXPECT_EQ(Field(s, Read(s, "savedgame1.save"), "currentDay").real(), 12);
    WriteSaveFile(s, "savedgame1.save", SlotText(13, "chaos"));
    std::filesystem::last_write_time(path, written);
    EXPECT_EQ(Field(s, Read(s, "savedgame1.save"), "currentDay").real(), 12);
    std::filesystem::last_write_time(path, written + std::chrono::seconds(2));
    EXPECT_EQ(Field(s, Read(s, "savedgame1.save"), "currentDay").real(), 13);
}

// Deleting moves the slot's file to its deleted name, replacing an older deleted copy and leaving
// the backup alone; a slot whose file is gone changes nothing, its older deleted copy included.
TEST(SaveSlotFiles, DeletingMovesTheFileAndLeavesTheBackup)
{
    auto game = Started();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const std::filesystem::path dir = SaveArea(s);
    WriteSaveFile(s, "savedgame4.save", SlotText(8, "chef"));
    WriteSaveFile(s, "savedgame4deleted.save", SlotText(1, "chaos"));
    WriteSaveFile(s, "savedgame4BACKUP.save", SlotText(7, "chef"));
    ASSERT_TRUE(s.call("save_slot_delete", {Value("savedgame4.save")}).ok);
    EXPECT_FALSE(SaveFileExists(s, "savedgame4.save"));
    EXPECT_EQ(scenario::ReadWholeFile(dir / "savedgame4deleted.save"), SlotText(8, "chef"));
    EXPECT_EQ(scenario::ReadWholeFile(dir / "savedgame4BACKUP.save"), SlotText(7, "chef"));
    EXPECT_FALSE(Field(s, Read(s, "savedgame4.save"), "used").truthy());

    ASSERT_TRUE(s.call("save_slot_delete", {Value("savedgame4.save")}).ok);
    EXPECT_EQ(scenario::ReadWholeFile(dir / "savedgame4deleted.save"), SlotText(8, "chef"));
    EXPECT_EQ(scenario::ReadWholeFile(dir / "savedgame4BACKUP.save"), SlotText(7, "chef"));
}

} // namespace

namespace {

// The save-slot screen open over the title, with its input delay run out.
void OpenSlots(Scenario& s)
{
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oSaveSelect), 1);
    s.step(4);
}

double Row(Scenario& s) { return Var(s, "oSaveSelect", "menuRowSelected").real(); }
double Position(Scenario& s) { return Var(s, "oSaveSelect", "menuItemSelected").real(); }

// Deletes the highlighted slot through its prompt: Down to the delete button, Enter, Yes.
void DeleteHighlighted(Scenario& s)
{
    Press(s, knl::vk_down);
    ASSERT_EQ(Row(s), 1);
    Press(s, knl::vk_enter);
    ASSERT_EQ(Count(s, object::oTextBox), 1);
    ASSERT_TRUE(Var(s, "oSaveSelect", "prompting").truthy());
    s.step(12);
    Press(s, knl::vk_left);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Count(s, object::oTextBox), 0);
    s.step(6);
}

int DebugLines(const Scenario& s, const std::string& part)
{
    int n = 0;
    for (const std::string& line : s.debug_log()) n += line.find(part) != std::string::npos;
    for (const std::string& line : s.log()) n += line.find(part) != std::string::npos;
    return n;
}

} // namespace

// The slot screen over a save area with a run on day 12 (slot 1), an empty list (slot 2), a file
// that is not JSON (slot 4) and a valid run (slot 5): no error; the damaged and the record-less
// slots load nothing and can be deleted; the Deletes row never rests on an empty slot; a used
// slot loads its run through the room transition; each file is read once while it stays.
TEST(SaveSlotScreen, UsedEmptyAndDamagedSlots)
{
    auto game = AtTitle(false, true);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    WriteSaveFile(s, "savedgame1.save", SlotText(12, "chaos", "Main", false, false, "1h 4m"));
    WriteSaveFile(s, "savedgame2.save", std::string("[]") + '\0');
    WriteSaveFile(s, "savedgame4.save", std::string("{damaged") + '\0');
    WriteSaveFile(s, "savedgame5.save", SlotText(3, "phoenix"));
    OpenSlots(s);
    s.step(30);
    EXPECT_EQ(DebugLines(s, "savedgame4.save: not JSON"), 0) << "page 1 is not shown yet";

    // Slot 2 (no game state): Enter loads nothing and opens nothing but a box saying why.
    Press(s, knl::vk_right);
    ASSERT_EQ(Position(s), 1);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Count(s, object::oRoomTransition), 0);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 0);
    EXPECT_EQ(Count(s, object::oTextBox), 1);
    EXPECT_EQ(Var(s, "oSaveSelect", "waitToInteract").real(), 0);
    DeleteHighlighted(s);
    EXPECT_TRUE(SaveFileExists(s, "savedgame2deleted.save"));
    EXPECT_FALSE(SaveFileExists(s, "savedgame2.save"));
    EXPECT_EQ(Row(s), 0) << "the Deletes row stayed on the emptied slot";

    // From slot 1's Deletes row, Right onto the empty slot 2 lands on Saves.
    Press(s, knl::vk_left);
    Press(s, knl::vk_down);
    ASSERT_EQ(Row(s), 1);
    Press(s, knl::vk_right);
    EXPECT_EQ(Position(s), 1);
    EXPECT_EQ(Row(s), 0);
    // A delete of an empty slot changes nothing, its older deleted copy included.
    ASSERT_TRUE(s.call("save_slot_delete", {Value("savedgame2.save")}).ok);
    EXPECT_TRUE(SaveFileExists(s, "savedgame2deleted.save"));

    // Page 1: slot 4 (damaged) loads nothing and is deleted; slot 5 is deleted too.
    const double frame_w = s.call("sprite_get_width", {Value(sprite::sSaveSlotFrame)}).value.real();
    Click(s, Var(s, "oSaveSelect", "menuOriginX").real() + frame_w * 1.74, Var(s, "oSaveSelect", "menuOriginY").real());
    ASSERT_EQ(Var(s, "oSaveSelect", "currentPage").real(), 1);
    PointAt(s, 5, 5);
    s.step(20);
    EXPECT_EQ(DebugLines(s, "savedgame4.save: not JSON"), 1) << "the damaged file is read once";
    Press(s, knl::vk_left);
    ASSERT_EQ(Position(s), 0);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Count(s, object::oRoomTransition), 0);
    EXPECT_EQ(Count(s, object::oCharacterSelect), 0);
    EXPECT_EQ(Count(s, object::oTextBox), 1);
    DeleteHighlighted(s);
    EXPECT_TRUE(SaveFileExists(s, "savedgame4deleted.save"));
    Press(s, knl::vk_right);
    DeleteHighlighted(s);
    EXPECT_TRUE(SaveFileExists(s, "savedgame5deleted.save"));
    EXPECT_FALSE(SaveFileExists(s, "savedgame5.save"));
    EXPECT_FALSE(s.call("menu_save_select_exists", {Value(1)}).value.truthy());
    EXPECT_EQ(Row(s), 0);

    // Back on page 0, Enter on slot 1 loads its run: a transition into its room with the load.
    Click(s, Var(s, "oSaveSelect", "menuOriginX").real() - frame_w * 1.75, Var(s, "oSaveSelect", "menuOriginY").real());
    ASSERT_EQ(Var(s, "oSaveSelect", "currentPage").real(), 0);
    PointAt(s, 5, 5);
    s.step(2);
    Press(s, knl::vk_left);
    ASSERT_EQ(Position(s), 0);
    const size_t chosen = Played(s, sound::sndMenuOpen);
    Press(s, knl::vk_enter);
    EXPECT_EQ(Played(s, sound::sndMenuOpen), chosen + 1);
    EXPECT_EQ(Global(s, "currentSave").text(), "savedgame1.save");
    ASSERT_EQ(Count(s, object::oRoomTransition), 1);
    EXPECT_EQ(Var(s, "oRoomTransition", "target").real(), knl_asset::room::Main);
    EXPECT_TRUE(Var(s, "oRoomTransition", "loadSave").truthy());
    EXPECT_GT(Var(s, "oSaveSelect", "waitToInteract").real(), 400);
    ASSERT_TRUE(StepUntil(s, [&] { return !LoadRequests().empty(); }, 130));
    EXPECT_EQ(Global(s, "room").real(), knl_asset::room::Main);
    EXPECT_EQ(LoadRequests().size(), 1u);
    EXPECT_EQ(LoadRequests()[0].save, "savedgame1.save");

    for (const std::string& line : s.log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}
