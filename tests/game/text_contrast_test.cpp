// The texts whose colours were mended to read where a player meets them: kilnary as it ships,
// walked by keys to each screen (the title, the options, the controls, the advanced settings, the
// delete prompt with either answer chosen, the board, the pause menu, the spell choice and its
// prompt), and each text measured against the pixels behind it by the screen checks' own reading.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_checks.h"
#include "tests/game/screen_walk.h"

namespace {

using scenario_player::Player;
using namespace screen_walk;
namespace object = knl_asset::object;

// A text found by a piece of its markup, the colour tag included: the tag tells the state it is
// drawn in (a row not highlighted, an answer under the selection box or beside it).
struct Case {
    const char* screen;
    const char* markup;
};

const Case k_cases[] = {
    {"title", "[#F174C7]Version"},
    {"options", "[#A598AF][fa_right]Screen ratio"},
    {"options", "[#A598AF][fa_right]Fast witching hour"},
    {"options", "[#A598AF]Credits"},
    {"options", "[#A598AF]Controls"},
    {"controls", "[#A598AF][fa_right]Zoom out"},
    {"controls", "[#A598AF][fa_right]Spellbook"},
    {"advanced settings", "[#A598AF][fa_right]Moondrop rate"},
    {"advanced settings", "[#A598AF][fa_right]Starting area"},
    {"advanced settings", "[#A598AF]Back"},
    {"delete prompt, No chosen", "[#E00000]No"},
    {"delete prompt, No chosen", "[#05DB6A]Yes"},
    {"delete prompt, Yes chosen", "[#03803E]Yes"},
    {"delete prompt, Yes chosen", "[#FF7373]No"},
    {"board", "[#F174C7]Tab"},
    {"pause", "[#A598AF]Options"},
    {"pause", "[#A598AF]Save and quit"},
    {"spell choice", "[fSmallMedium][fa_center][fa_middle][c_white]Blueprint"},
    {"spell prompt", "[#5D94FF]Blueprint"},
    {"spell prompt", "[#E00000]No"},
};

// Every case of the screen: its text shown and measured, each of its colours at the contrast it
// needs.
void Measure(const std::string& screen, const Screen& shot)
{
    const std::vector<screen_checks::ContrastReading> readings = screen_checks::MeasureContrast(shot.image, shot.texts);
    for (const Case& c : k_cases) {
        if (screen != c.screen) continue;
        SCOPED_TRACE(screen + ": " + c.markup);
        int measured = 0;
        for (const screen_checks::ContrastReading& r : readings) {
            if (shot.texts[r.text].text.find(c.markup) == std::string::npos) continue;
            ++measured;
            std::ostringstream colour;
            colour << std::hex << r.colour;
            EXPECT_GE(r.measured + 1e-9, r.needed) << "colour 0x" << colour.str() << " (BGR) on luminance " << r.behind
                                                   << ": " << shot.texts[r.text].text;
        }
        EXPECT_GT(measured, 0) << "not shown on the screen";
    }
}

void Look(Player& p, const std::string& screen) { Measure(screen, Take(p)); }

// A fresh save area: the title, its options and controls, and the witch selection's advanced
// settings.
TEST(TextContrast, TheTitlesMenusReadWhereThePlayerMeetsThem)
{
    auto game = Start(1920, 1080, {});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ToTheTitle(p);
    Look(p, "title");

    TitleEntry(p, "Options");
    ASSERT_TRUE(Idle(p, "oOptions"));
    Look(p, "options");
    MenuRow(p, "oOptions", 12);
    p.press(knl::vk_enter);
    ASSERT_TRUE(Idle(p, "oControls"));
    Look(p, "controls");
    p.press(knl::vk_escape);
    ASSERT_TRUE(p.until([&] { return p.count(object::oControls) == 0; }, 60));
    ASSERT_TRUE(Idle(p, "oOptions"));
    p.press(knl::vk_escape);
    ASSERT_TRUE(p.until([&] { return p.count(object::oOptions) == 0; }, 60));
    ASSERT_TRUE(TitleReady(p));

    ToTheSlots(p);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oCharacterSelect) == 1; }, 60)) << "the first slot opened nothing";
    ASSERT_TRUE(Idle(p, "oCharacterSelect"));
    for (int guard = 0; guard < 8 && p.var("oCharacterSelect", "menuItemSelected").real() != 7; ++guard)
        p.press(knl::vk_right);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oAdvancedSettings) == 1; }, 20));
    ASSERT_TRUE(Idle(p, "oAdvancedSettings"));
    // The first row highlighted, so Back is drawn as a row that is not.
    MenuRow(p, "oAdvancedSettings", 0);
    p.s().step(20);
    Look(p, "advanced settings");
}

// The long run's save: the delete prompt with either answer chosen, the board, the pause menu, and
// the spell choice with its prompt.
TEST(TextContrast, TheRunsScreensReadWhereThePlayerMeetsThem)
{
    auto game = Start(1920, 1080, scenario_player::CommittedFiles("victory_run/chapter10"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ToTheTitle(p);
    ToTheSlots(p);
    p.press(knl::vk_down);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.var("oSaveSelect", "prompting").truthy(); }, 10)) << "no delete prompt";
    p.s().step(20);
    Look(p, "delete prompt, No chosen");
    p.press(knl::vk_left);
    p.s().step(5);
    Look(p, "delete prompt, Yes chosen");
    p.press(knl::vk_right);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return !p.var("oSaveSelect", "prompting").truthy(); }, 60));
    ASSERT_TRUE(p.call("file_exists", {knl::Value("savedgame1.save")}).truthy()) << "the walk deleted its save";
    ASSERT_TRUE(Idle(p, "oSaveSelect"));
    p.press(knl::vk_up);
    p.press(knl::vk_enter);
    IntoTheBoard(p);
    p.s().step(30);
    Park(p);
    Look(p, "board");

    PauseTheGame(p);
    ASSERT_TRUE(Idle(p, "oPause"));
    p.s().step(30);
    Look(p, "pause");
    MenuRow(p, "oPause", 0);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 60));

    // A spell bought with potions, the carried ones taken by the Spells button.
    int dragged = 0;
    std::string why;
    ASSERT_TRUE(BuyASpell(p, &dragged, &why)) << "no spell choice: " << why;
    EXPECT_GT(dragged, 0) << "the Spells button took no carried potion";
    p.s().step(60);
    Look(p, "spell choice");
    p.press(knl::vk_enter);
    p.s().step(20);
    Look(p, "spell prompt");
}

}  // namespace
