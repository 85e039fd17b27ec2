// The player's way through the shipped game's screens (see screen_walk.h).
#include "tests/game/screen_walk.h"

#include <gtest/gtest.h>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

namespace screen_walk {

using scenario_player::Player;
// The left mouse button, as the harness numbers it.
constexpr int k_left_button = 1;
namespace object = knl_asset::object;
namespace room = knl_asset::room;

std::unique_ptr<scenario::Scenario> Start(int width, int height, const std::map<std::string, std::string>& data_home,
                                           int seed)
{
    scenario::Options o = cards_fixture::Game();
    o.data_home_files = data_home;
    o.pixels = true;
    o.seed = seed;
    o.display_width = width;
    o.display_height = height;
    o.collector_work_clock = true;
    o.keep_audio_samples = false;
    return std::make_unique<scenario::Scenario>(o);
}

Screen Take(Player& p)
{
    screen_checks::TextRecorder recorder(p.s());
    p.s().set_drawing(true);
    p.s().step(2);
    recorder.clear();
    p.s().step(1);
    Screen out;
    out.image = p.s().frame_screenshot();
    out.texts = recorder.texts();
    out.sprites = recorder.sprites();
    p.s().set_drawing(false);
    return out;
}

void Park(Player& p)
{
    p.gui_point(3, 3);
    p.s().step(2);
}

bool TitleReady(Player& p)
{
    return p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy() && p.var("oTitleScreen", "waitToInteract").real() == 0;
    }, 900);
}

bool Idle(Player& p, const std::string& object, int limit)
{
    return p.until([&] {
        const scenario::Answer wait = p.s().var(object, "waitToInteract");
        return wait.ok && wait.value.real() == 0;
    }, limit);
}

void TitleEntry(Player& p, const std::string& name)
{
    const knl::Value items = p.var("oTitleScreen", "menuItem");
    int want = -1;
    for (int i = 0; i < int(p.call("array_length", {items}).real()); ++i)
        if (items.at(i).text() == name) want = i;
    ASSERT_GE(want, 0) << "no " << name << " on the title";
    for (int guard = 0; guard < 8 && p.var("oTitleScreen", "menuItemSelected").real() != want; ++guard)
        p.press(knl::vk_down);
    p.press(knl::vk_enter);
}

void PauseTheGame(Player& p)
{
    p.s().set_drawing(true);
    p.press(knl::vk_escape);
    p.s().step(3);
    p.s().set_drawing(false);
}

void MenuRow(Player& p, const std::string& object, int row)
{
    for (int guard = 0; guard < 20 && p.var(object, "menuItemSelected").real() != row; ++guard) p.press(knl::vk_down);
    ASSERT_EQ(p.var(object, "menuItemSelected").real(), row) << object;
}

void ToTheTitle(Player& p)
{
    p.s().set_drawing(false);
    ASSERT_TRUE(TitleReady(p)) << p.log_text();
    Park(p);
}

void ToTheSlots(Player& p)
{
    TitleEntry(p, "Play");
    ASSERT_TRUE(p.until([&] { return p.count(object::oSaveSelect) == 1; }, 30)) << "Play opened no save slots";
    ASSERT_TRUE(Idle(p, "oSaveSelect"));
}

void IntoTheBoard(Player& p)
{
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) << "the slot did not load";
    ASSERT_TRUE(p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400));
}

void ContinueTheFirstSlot(Player& p)
{
    ToTheTitle(p);
    ToTheSlots(p);
    p.press(knl::vk_enter);
    IntoTheBoard(p);
    p.s().step(30);
}

bool BuyASpell(Player& p, int* dragged, std::string* why)
{
    *dragged = 0;
    double bx = 0, by = 0;
    if (!p.bar_button("Spells", &bx, &by)) {
        *why = "no Spells button";
        return false;
    }
    const size_t before = p.cards_of("cPotion").size();
    for (int i = 0; i < 8 && p.count(object::oSpellChoice) == 0; ++i) {
        double potion = -1;
        for (const scenario_player::Card& c : p.cards_of("cPotion"))
            if (p.grippable(c.id)) {
                potion = c.id;
                break;
            }
        // A potion buried under another stack is dug out first, as a player moves the cards
        // drawn over it aside.
        if (potion < 0)
            for (const scenario_player::Card& c : p.cards_of("cPotion"))
                if (p.uncover(c.id)) {
                    potion = c.id;
                    break;
                }
        if (potion < 0) break;
        const size_t left = p.cards_of("cPotion").size();
        if (!p.carry_to_gui(potion, bx, by)) break;
        p.s().step(30);
        *dragged += int(left - p.cards_of("cPotion").size());
    }
    if (p.count(object::oSpellChoice) == 0 && !p.cards_of("cPotion").empty()) {
        p.gui_point(bx, by);
        p.s().step(2);
        p.s().key_down(knl::vk_shift);
        p.s().mouse_button(k_left_button, true);
        p.s().step(1);
        p.s().mouse_button(k_left_button, false);
        p.s().key_up(knl::vk_shift);
        p.s().step(1);
    }
    if (p.until([&] { return p.count(object::oSpellChoice) == 1; }, 30)) return true;
    *why = "potions paid no spell (" + std::to_string(before) + " potions before, " + std::to_string(*dragged) +
           " taken by the button from carried stacks, " + std::to_string(p.cards_of("cPotion").size()) + " left)";
    return false;
}

}  // namespace screen_walk
