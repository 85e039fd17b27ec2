// The screen tour: kilnary as it ships, started through the real start-up at one window size and
// walked by the player's pointer and keys through every screen a player reaches (the title and
// its menus, the save slots, the witch selection, the opening, the board by day and by night, the
// pause menu and its screens, the spellbook and the spell choice, the end of a run), each
// screenshot checked (texts readable and inside their boxes and the window, overlays covering
// the window) and written, with a contact sheet of the size, under the tour's folder
// (KILNARY_TOUR_DIR, else screen_tour/ in the working directory). CI walks 1280x720 and
// 1920x1080; scripts/screen_tour.sh walks the other sizes (KILNARY_TOUR_SIZES="WxH ...").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"
#include "tests/game/screen_walk.h"

namespace {

using knl::Value;
using scenario_player::Player;
using screen_checks::Fault;
using namespace screen_walk;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

std::string TourDir()
{
    const char* dir = std::getenv("KILNARY_TOUR_DIR");
    return dir != nullptr && *dir != 0 ? dir : "screen_tour";
}

// Each screenshot is written beside the contact sheet only when a folder is asked for (the
// script asks; CI keeps the sheet and the list of faults).
bool KeepEachShot()
{
    const char* dir = std::getenv("KILNARY_TOUR_DIR");
    return dir != nullptr && *dir != 0;
}

// One walk at one size: shots taken, checked and kept for the contact sheet.
class Tour {
public:
    Tour(int width, int height) : m_width(width), m_height(height)
    {
        m_folder = TourDir() + "/" + std::to_string(width) + "x" + std::to_string(height);
    }

    // The screen as the window shows it now, drawn afresh over a few frames, checked and written.
    scenario::Image shot(Player& p, const std::string& name)
    {
        if (!m_size_checked) {
            m_size_checked = true;
            const scenario::Image frame = p.s().frame_screenshot();
            if (frame.width > m_width || frame.height > m_height)
                m_faults.push_back({name, "window",
                                    "the window is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                                        " on a " + std::to_string(m_width) + "x" + std::to_string(m_height) + " display"});
        }
        const screen_walk::Screen screen = screen_walk::Take(p);
        const std::vector<Fault> found = screen_checks::CheckScreen(name, screen.image, screen.texts, screen.sprites);
        m_faults.insert(m_faults.end(), found.begin(), found.end());
        keep(name, screen.image);
        return screen.image;
    }

    // The same for an overlay opened over `before`: it must cover the whole window.
    scenario::Image overlay(Player& p, const std::string& name, const scenario::Image& before)
    {
        scenario::Image image = shot(p, name);
        const std::vector<Fault> found = screen_checks::CheckOverlay(name, before, image);
        m_faults.insert(m_faults.end(), found.begin(), found.end());
        return image;
    }

    // A screen the walk could not reach, said on the sheet's list.
    void missed(const std::string& name, const std::string& why) { m_missed.push_back(name + ": " + why); }

    // Writes the contact sheet and the list of faults; answers the faults.
    const std::vector<Fault>& finish()
    {
        screen_checks::WritePng(m_folder + "/contact_sheet.png", screen_checks::ContactSheet(m_shots, 480, 4));
        std::ofstream out(m_folder + "/faults.txt");
        for (const Fault& f : m_faults) out << f.text() << "\n";
        for (const std::string& m : m_missed) out << "not reached: " << m << "\n";
        return m_faults;
    }

    const std::vector<std::string>& missed_screens() const { return m_missed; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void keep(const std::string& name, const scenario::Image& image)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d_", int(m_shots.size()) + 1);
        if (KeepEachShot()) screen_checks::WritePng(m_folder + "/" + number + name + ".png", image);
        m_shots.push_back({name, image});
    }

    int m_width, m_height;
    std::string m_folder;
    std::vector<std::pair<std::string, scenario::Image>> m_shots;
    std::vector<Fault> m_faults;
    std::vector<std::string> m_missed;
    bool m_size_checked = false;
};

// Whether a fatal failure was reported since the walk began: a walk stops at its own, and the
// next walk still runs.
class FatalSince {
public:
    FatalSince() : m_start(result()->total_part_count()) {}
    bool operator()() const
    {
        for (int i = m_start; i < result()->total_part_count(); ++i)
            if (result()->GetTestPartResult(i).fatally_failed()) return true;
        return false;
    }

private:
    static const ::testing::TestResult* result() { return ::testing::UnitTest::GetInstance()->current_test_info()->result(); }
    int m_start;
};

// ---- the walks ----

// Options from the menu shown now and, with `every_page`, each language, the controls with a key
// being rebound and the credits; back to where it was opened. (The pages are the same from the
// title and from the pause menu: the second visit shows the screen over the board only.)
void OptionsScreens(Tour& t, Player& p, const std::string& where, const scenario::Image& under, bool every_page)
{
    const FatalSince fatal;
    ASSERT_TRUE(Idle(p, "oOptions"));
    t.overlay(p, where + "_options", under);
    if (!every_page) {
        p.press(knl::vk_escape);
        p.until([&] { return p.count(object::oOptions) == 0; }, 60);
        return;
    }
    MenuRow(p, "oOptions", 0);
    for (int i = 0; i < 4; ++i) {
        p.press(knl::vk_enter);
        p.s().step(4);
        t.overlay(p, where + "_options_" + p.global("currentLanguage").text(), under);
        if (p.global("currentLanguage").text() == "english") break;
    }
    MenuRow(p, "oOptions", 12);
    p.press(knl::vk_enter);
    if (!Idle(p, "oControls")) {
        t.missed(where + "_controls", "Controls opened no controls screen");
    } else {
        t.overlay(p, where + "_controls", under);
        MenuRow(p, "oControls", 2);
        p.press(knl::vk_enter);
        p.s().step(4);
        if (p.var("oControls", "rebinding").truthy()) t.overlay(p, where + "_controls_rebinding", under);
        else t.missed(where + "_controls_rebinding", "Enter started no rebinding");
        // The zoom bound to a key nothing else in the tour uses.
        p.s().step(8);
        p.press(scenario::KeyCode("f9"));
        p.s().step(10);
        ASSERT_EQ(p.count(object::oControls), 1) << "the rebinding closed the controls";
        ASSERT_TRUE(Idle(p, "oControls"));
        p.press(knl::vk_escape);
        p.until([&] { return p.count(object::oControls) == 0; }, 60);
    }
    ASSERT_EQ(p.count(object::oOptions), 1) << "closing the controls closed the options";
    ASSERT_TRUE(Idle(p, "oOptions"));
    MenuRow(p, "oOptions", 13);
    p.press(knl::vk_enter);
    p.s().step(20);
    t.overlay(p, where + "_credits", under);
    p.press(knl::vk_escape);
    p.s().step(10);
    if (p.count(object::oOptions) == 1) {
        p.press(knl::vk_escape);
        p.until([&] { return p.count(object::oOptions) == 0; }, 60);
    }
}

// The compendium just asked for: its list, and a row under the pointer; closed with Escape.
void CompendiumScreens(Tour& t, Player& p, const std::string& where, const scenario::Image& under)
{
    if (!p.until([&] { return p.count(object::oCompendium) == 1; }, 30)) {
        t.missed(where + "_compendium", "Compendium opened nothing");
        return;
    }
    p.s().step(40);
    t.overlay(p, where + "_compendium", under);
    p.gui_point(p.num("oCompendium", "x") + p.num("oCompendium", "spellNameX") + 40, p.num("oCompendium", "y") + 40);
    p.s().step(30);
    t.overlay(p, where + "_compendium_hover", under);
    Park(p);
    p.press(knl::vk_escape);
    p.until([&] { return p.count(object::oCompendium) == 0; }, 60);
}

void NightScreens(Tour& t, Player& p, const std::string& prefix, int wait);

// A fresh save area: the title, its options, the empty save slots, each witch, the advanced
// settings, the opening, the first board, its tooltip, tutorial box and button bar, the pause
// menu with its options and compendium, and the first night.
void NewRunWalk(Tour& t)
{
    const FatalSince fatal;
    auto game = Start(t.width(), t.height(), {});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ToTheTitle(p);
    if (fatal()) return;
    const scenario::Image title = t.shot(p, "title");

    TitleEntry(p, "Options");
    if (fatal()) return;
    OptionsScreens(t, p, "title", title, true);
    if (fatal()) return;
    ASSERT_TRUE(TitleReady(p));

    // Play, and the empty slots.
    Park(p);
    ToTheSlots(p);
    if (fatal()) return;
    t.overlay(p, "save_select_empty", title);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oCharacterSelect) == 1; }, 60)) << "the first slot opened nothing";
    ASSERT_TRUE(Idle(p, "oCharacterSelect"));

    // Each witch, walked with the arrow keys and chosen with Enter.
    for (int witch = 1; witch <= 4; ++witch) {
        for (int guard = 0; guard < 8 && p.var("oCharacterSelect", "menuItemSelected").real() != witch - 1; ++guard)
            p.press(knl::vk_right);
        p.press(knl::vk_enter);
        p.s().step(20);
        t.overlay(p, "witch_" + std::to_string(witch), title);
    }
    for (int guard = 0; guard < 8 && p.var("oCharacterSelect", "menuItemSelected").real() != 7; ++guard)
        p.press(knl::vk_right);
    p.press(knl::vk_enter);
    if (p.until([&] { return p.count(object::oAdvancedSettings) == 1; }, 20)) {
        p.s().step(20);
        t.overlay(p, "advanced_settings", title);
        p.press(knl::vk_escape);
        p.until([&] { return p.count(object::oAdvancedSettings) == 0; }, 60);
    } else {
        t.missed("advanced_settings", "Enter on its button opened nothing");
    }
    ASSERT_TRUE(Idle(p, "oCharacterSelect"));
    // The first witch, and Start.
    for (int guard = 0; guard < 8 && p.var("oCharacterSelect", "menuItemSelected").real() != 0; ++guard)
        p.press(knl::vk_right);
    p.press(knl::vk_enter);
    p.s().step(20);
    for (int guard = 0; guard < 8 && p.var("oCharacterSelect", "menuItemSelected").real() != 5; ++guard)
        p.press(knl::vk_right);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) << "Start did not start";
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 1 && p.count(object::oRoomTransition) == 0; }, 400));
    ASSERT_TRUE(Idle(p, "oOpening", 400));
    p.s().step(30);
    t.shot(p, "opening");
    const double band = p.sprite_h(sprite::sSaveBand);
    p.gui_click(p.num("oOpening", "menuOriginX"), p.num("oOpening", "menuOriginY") + 0.45 * band);
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 0; }, 60)) << "Begin did not start play";
    p.s().step(60);
    t.shot(p, "board_day");

    // The pack opened card by card; the tutorial's box shows meanwhile.
    const std::vector<scenario_player::Card> packs = p.cards_of("cCardPack");
    for (int i = 0; i < 8 && !packs.empty() && !p.cards_of("cCardPack").empty(); ++i) {
        p.board_click(packs[0].x, packs[0].y);
        p.s().step(20);
    }
    p.s().step(60);
    Park(p);
    if (p.count(object::oTextBoxTutorial) > 0) t.shot(p, "text_box_tutorial");
    else t.missed("text_box_tutorial", "no tutorial box on the first board");

    // A card's tooltip, the pointer resting on it.
    const std::vector<scenario_player::Card> witches = p.cards_of("cWitch");
    if (!witches.empty()) {
        p.board_point(witches[0].x, witches[0].y);
        p.s().step(60);
        t.shot(p, "tooltip_witch");
    }
    // The button bar, a card carried over it.
    const std::vector<scenario_player::Card> stardrops = p.cards_of("cStardrop");
    if (!stardrops.empty()) {
        p.board_point(stardrops[0].x, stardrops[0].y);
        p.s().step(2);
        p.s().mouse_button(1, true);
        p.s().step(3);
        double bx = 0, by = 0;
        if (p.bar_button("Explore", &bx, &by)) {
            p.gui_point(bx, by);
            p.s().step(20);
            t.shot(p, "button_bar");
        } else {
            t.missed("button_bar", "no Explore button while a card is carried");
        }
        p.board_point(stardrops[0].x, stardrops[0].y);
        p.s().step(2);
        p.s().mouse_button(1, false);
        p.s().step(10);
    }

    // The pause menu, its options and its compendium, over the board as it stands.
    Park(p);
    p.s().step(30);
    const scenario::Image dealt = t.shot(p, "board_dealt");
    PauseTheGame(p);
    ASSERT_TRUE(Idle(p, "oPause"));
    p.s().step(30);
    t.overlay(p, "pause", dealt);
    MenuRow(p, "oPause", 2);
    p.press(knl::vk_enter);
    if (p.until([&] { return p.count(object::oOptions) == 1; }, 20)) {
        OptionsScreens(t, p, "pause", dealt, false);
        if (fatal()) return;
    } else {
        t.missed("pause_options", "Options opened nothing");
    }
    // Leaving the credits and the options with Escape may leave the pause menu too: back into it.
    p.s().step(10);
    if (!p.var("oPause", "paused").truthy()) PauseTheGame(p);
    ASSERT_TRUE(Idle(p, "oPause"));
    MenuRow(p, "oPause", 1);
    p.press(knl::vk_enter);
    CompendiumScreens(t, p, "pause", dealt);
    ASSERT_TRUE(Idle(p, "oPause"));
    MenuRow(p, "oPause", 0);
    p.press(knl::vk_enter);
    p.until([&] { return !p.global("playerPaused").truthy(); }, 60);

    // The first night, the clock at its fast speed: each of its steps as it shows.
    scenario_player::SpeedUpTheClock(p);
    NightScreens(t, p, "", 8000);
    p.s().step(60);
    t.shot(p, "board_morning");
}


// Every screenshot of the night from now on, a step at a time, while it lasts (at most 8).
void NightScreens(Tour& t, Player& p, const std::string& prefix, int wait)
{
    Park(p);
    if (!p.until([&] { return p.count(object::oEndOfDay) == 1 || p.count(object::oGameOver) == 1; }, wait)) {
        t.missed(prefix + "night", "no night came");
        return;
    }
    std::string last;
    int shots = 0;
    p.until([&] {
        if (p.count(object::oEndOfDay) == 0) return true;
        const std::string step = p.var("oEndOfDay", "step").text();
        if (step != last && shots < 8) {
            last = step;
            p.s().step(40);
            if (p.count(object::oEndOfDay) == 1) t.shot(p, prefix + "night_" + step), ++shots;
        }
        return false;
    }, 4000);
}

// A save area of the long run kept in the source tree: the title with its compendium, the used
// slots and the delete prompt, the loaded board, the spellbook, the spell choice and the night.
void SavedRunWalk(Tour& t, const std::string& chapter)
{
    const FatalSince fatal;
    auto game = Start(t.width(), t.height(), scenario_player::CommittedFiles("victory_run/" + chapter));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ToTheTitle(p);
    if (fatal()) return;
    const scenario::Image title = t.shot(p, "title_returning");

    TitleEntry(p, "Compendium");
    if (fatal()) return;
    CompendiumScreens(t, p, "title", title);
    ASSERT_TRUE(TitleReady(p));

    ToTheSlots(p);
    if (fatal()) return;
    t.overlay(p, "save_select_used", title);
    p.press(knl::vk_down);
    p.press(knl::vk_enter);
    p.s().step(2);
    if (p.var("oSaveSelect", "prompting").truthy()) {
        p.s().step(20);
        t.overlay(p, "save_select_delete_prompt", title);
        // No, the answer the prompt offers first.
        p.press(knl::vk_enter);
        p.until([&] { return !p.var("oSaveSelect", "prompting").truthy(); }, 60);
    } else {
        t.missed("save_select_delete_prompt", "Enter on the delete button asked nothing");
    }
    ASSERT_TRUE(Idle(p, "oSaveSelect"));
    ASSERT_TRUE(p.call("file_exists", {Value("savedgame1.save")}).truthy()) << "the tour deleted its save";
    p.press(knl::vk_up);
    p.press(knl::vk_enter);
    IntoTheBoard(p);
    if (fatal()) return;
    p.s().step(30);
    Park(p);
    const scenario::Image board = t.shot(p, "board_loaded");

    // The spellbook: open, scrolled, a row under the pointer.
    p.press(knl::vk_tab);
    if (p.until([&] { return p.var("oSpellbook", "spellbookOpen").truthy(); }, 10)) {
        p.s().step(40);
        t.shot(p, "spellbook");
        p.gui_point(p.num("oSpellbook", "x") + 100, p.num("oSpellbook", "row1YDefault") + 60);
        p.s().step(30);
        t.shot(p, "spellbook_hover");
        for (int i = 0; i < 4; ++i) {
            p.s().wheel(-1);
            p.s().step(1);
        }
        p.s().step(40);
        t.shot(p, "spellbook_scrolled");
        Park(p);
        p.press(knl::vk_tab);
        p.s().step(40);
    } else {
        t.missed("spellbook", "Tab opened no spellbook");
    }

    // The spell choice: potions carried to the Spells button.
    int dragged = 0;
    std::string why;
    if (BuyASpell(p, &dragged, &why)) {
        // The screen takes input once its opening lock has run out.
        p.s().step(60);
        t.shot(p, "spell_choice");
        p.press(knl::vk_enter);
        p.s().step(20);
        t.shot(p, "spell_choice_prompt");
        p.press(knl::vk_left);
        p.press(knl::vk_enter);
        p.until([&] { return p.count(object::oSpellChoice) == 0; }, 200);
    } else {
        t.missed("spell_choice", why);
    }
    (void)board;

    scenario_player::SpeedUpTheClock(p);
    NightScreens(t, p, chapter + "_", 20000);
}

// A save of the long run loaded from the title as a player loads it, the clock sped up, and the
// night it comes to: each of its steps, or the lost run's screen when the witch falls.
void NightOfTheSave(Tour& t, const std::string& chapter)
{
    const FatalSince fatal;
    auto game = Start(t.width(), t.height(), scenario_player::CommittedFiles("victory_run/" + chapter));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ToTheTitle(p);
    if (fatal()) return;
    ToTheSlots(p);
    if (fatal()) return;
    p.press(knl::vk_enter);
    IntoTheBoard(p);
    if (fatal()) return;
    scenario_player::SpeedUpTheClock(p);
    NightScreens(t, p, chapter + "_", 30000);
    if (p.count(object::oGameOver) == 0) return;
    p.until([&] {
        const scenario::Answer wait = p.s().var("oTextBox", "waitToInteract");
        return wait.ok && wait.value.real() == 0;
    }, 400);
    p.s().step(30);
    t.shot(p, chapter + "_defeat");
}

}  // namespace

// The walk at each size; every fault of every screen is listed in one failure.
void WalkAt(int width, int height)
{
    Tour t(width, height);
    NewRunWalk(t);
    SavedRunWalk(t, "chapter10");
    const char* longer = std::getenv("KILNARY_TOUR_LONG");
    // The nights that follow the long run's later saves, left alone (the chapters that follow them
    // in the run pass through the new moon, the herald and the void king's first night), and the
    // last save's night, in which the witch at one hit point falls.
    if (longer != nullptr && *longer != 0 && std::string(longer) != "0")
        for (const char* chapter : {"chapter82", "chapter92"}) NightOfTheSave(t, chapter);
    const std::vector<Fault>& faults = t.finish();
    std::ostringstream all;
    for (const Fault& f : faults) all << "  " << f.text() << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults at " << width << "x" << height << ":\n" << all.str();
    for (const std::string& m : t.missed_screens()) ADD_FAILURE() << "not reached: " << m;
}

TEST(ScreenTour, At1280x720) { WalkAt(1280, 720); }
TEST(ScreenTour, At1920x1080) { WalkAt(1920, 1080); }

// The sizes KILNARY_TOUR_SIZES names ("1366x768 2560x1440 ..."); nothing without it:
// scripts/screen_tour.sh walks the other sizes through it.
TEST(ScreenTour, AtTheSizesAsked)
{
    const char* sizes = std::getenv("KILNARY_TOUR_SIZES");
    if (sizes == nullptr || *sizes == 0) GTEST_SKIP() << "KILNARY_TOUR_SIZES names no sizes";
    std::istringstream in(sizes);
    std::string size;
    while (in >> size) {
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &w, &h), 2) << size;
        SCOPED_TRACE(size);
        WalkAt(w, h);
    }
}
