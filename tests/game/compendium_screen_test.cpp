// The compendium screen in the game as it ships, over a small card table of the test's: the found
// counts in the category headers, unfound cards, hovering a card (its tooltip, the seen mark),
// closing by Escape and by the close prompt with its surface freed, and the thumb drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using board_room::GuiMap;
using board_room::Measure;
using board_room::PointerAt;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

// Four witches (Agnes, Bella, Cora, Dora in list order), three resources and a faerie city.
std::string Table()
{
    std::vector<cards_fixture::Card> cards;
    for (const char* w : {"Dora", "Bella", "Agnes", "Cora"}) cards.emplace_back(std::string("cWitch") + w, "Witch", w);
    for (const char* r : {"Ash", "Bone", "Salt"}) cards.emplace_back(std::string("c") + r, "Resource", r);
    cards.emplace_back("cFaerieCity3", "City", "Faerie City");
    return cards_fixture::CardTable(cards);
}

struct Compendium {
    std::unique_ptr<Scenario> s;
    Value id;
    Value var(const std::string& name) { return s->var(id.real(), name).value; }
    std::string row(int i)
    {
        return var("rowText").at(i).text();
    }
};

// The game over the table with Agnes, Bella, Cora and Ash found, and a compendium open.
Compendium Open()
{
    Compendium c;
    c.s = std::make_unique<Scenario>(cards_fixture::Game(Table()));
    EXPECT_TRUE(c.s->started()) << c.s->error();
    c.s->step(2);
    const Value known = c.s->global("known_cards").value;
    for (const char* key : {"cWitchAgnes", "cWitchBella", "cWitchCora", "cAsh"}) Call(*c.s, "ds_list_add", {known, Value(key)});
    c.id = cards_fixture::MakeInstance(*c.s, object::oCompendium);
    c.s->step(1);
    return c;
}

void Press(Scenario& s, const char* key)
{
    s.key_down(scenario::KeyCode(key));
    s.step(1);
    s.key_up(scenario::KeyCode(key));
}

int Played(const Scenario& s, int snd, int from_frame)
{
    int n = 0;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == "audio_play_sound" && c.frame >= from_frame && !c.arguments.empty() &&
            c.arguments[0] == std::to_string(snd))
            ++n;
    return n;
}

bool AwaitInput(Compendium& c)
{
    for (int i = 0; i < 60; ++i) {
        if (c.var("waitToInteract").real() == 0) return true;
        c.s->step(1);
    }
    return false;
}

TEST(CompendiumScreenGame, HeadersCountTheFoundCardsAndUnfoundCardsShowQuestionMarks)
{
    Compendium c = Open();
    EXPECT_EQ(c.var("witch_count").real(), 3);
    EXPECT_EQ(c.var("resource_count").real(), 1);
    EXPECT_EQ(c.var("totalCount").real(), 4);
    const std::string witches = Call(*c.s, "string_get", {Value("ui_witches")}).text();
    EXPECT_EQ(c.row(0), witches + " (3/4)");
    EXPECT_EQ(c.row(1), "Agnes");
    EXPECT_EQ(c.row(4), "???");  // Dora
    EXPECT_EQ(c.row(5), Call(*c.s, "string_get", {Value("ui_resources")}).text() + " (1/3)");
    EXPECT_EQ(c.row(6), "Ash");
    EXPECT_EQ(c.row(7), "???");
}

// Hovering a found card nobody has seen opens its tooltip and marks it seen (its "!!!" gone from
// the next pass); before the input delay has run out the hover does neither.
TEST(CompendiumScreenGame, HoveringAnUnseenCardOpensItsTooltipAndMarksItSeen)
{
    Compendium c = Open();
    // The list eases to its first place.
    c.s->step(40);
    ASSERT_TRUE(AwaitInput(c));
    const double gx = c.var("scroller_x").real() + c.var("selectX").real();
    const double gy = c.var("scroller_y").real() + c.var("row1Y").real() + c.var("rowSpacing").real() * 1;
    ASSERT_FALSE(Call(*c.s, "card_seen_check", {Value("cWitchAgnes")}).truthy());
    const GuiMap m = Measure(*c.s);
    PointerAt(*c.s, m, gx, gy);
    c.s->step(2);
    // Every row tested after it overwrites the selection, so the pass ends on 999; the hovered
    // item is kept in lastMenuItem.
    EXPECT_EQ(c.var("lastMenuItem").real(), 1);
    EXPECT_TRUE(Call(*c.s, "card_seen_check", {Value("cWitchAgnes")}).truthy());
    ASSERT_TRUE(Call(*c.s, "instance_exists", {Value(object::oTextBox)}).truthy());
    EXPECT_NE(c.s->var("oTextBox", "text").value.text().find("Agnes"), std::string::npos);
    // Moving off the rows closes the tooltip.
    PointerAt(*c.s, m, 5, 5);
    c.s->step(2);
    EXPECT_FALSE(Call(*c.s, "instance_exists", {Value(object::oTextBox)}).truthy());
}

// Escape during the first passes does nothing; then it closes the screen with the back sound and
// the scroller surface goes with it.
TEST(CompendiumScreenGame, EscapeClosesOnceTheDelayHasRunAndFreesTheSurface)
{
    Compendium c = Open();
    const Value surface = c.var("scroller_surface");
    ASSERT_TRUE(Call(*c.s, "surface_exists", {surface}).truthy());
    Press(*c.s, "escape");
    c.s->step(1);
    EXPECT_TRUE(Call(*c.s, "instance_exists", {c.id}).truthy());
    ASSERT_TRUE(AwaitInput(c));
    const int at = c.s->frame() + 1;
    Press(*c.s, "escape");
    c.s->step(1);
    EXPECT_FALSE(Call(*c.s, "instance_exists", {c.id}).truthy());
    EXPECT_EQ(Played(*c.s, sound::sndBack, at), 1);
    EXPECT_FALSE(Call(*c.s, "surface_exists", {surface}).truthy());
}

// The close prompt closes with the close sound; the pass that closes makes no new surface.
TEST(CompendiumScreenGame, ClosePromptClosesAndLeavesNoSurfaceBehind)
{
    Compendium c = Open();
    ASSERT_TRUE(AwaitInput(c));
    const Value surface = c.var("scroller_surface");
    const GuiMap m = Measure(*c.s);
    PointerAt(*c.s, m, c.var("x").real() + c.var("headerX").real(), c.var("buttonPromptY").real());
    c.s->step(2);
    EXPECT_EQ(c.var("lastMenuItem").real(), -1);
    const int at = c.s->frame() + 1;
    Press(*c.s, "enter");
    c.s->step(1);
    EXPECT_FALSE(Call(*c.s, "instance_exists", {c.id}).truthy());
    EXPECT_EQ(Played(*c.s, sound::sndClose, at), 1);
    EXPECT_FALSE(Call(*c.s, "surface_exists", {surface}).truthy());
    // The closing pass made no new surface for the screen that had gone.
    EXPECT_FALSE(Call(*c.s, "surface_exists", {Value(surface.real() + 1)}).truthy());
}

// Dragging the thumb moves the list by the drag ratio; a track no longer than the thumb (no room
// for it to travel) moves the list exactly as far as the pointer.
TEST(CompendiumScreenGame, ThumbDragFollowsThePointerWhenTheTrackHasNoRoom)
{
    struct Case {
        bool squeezed;  // the thumb as tall as the track
    };
    for (const Case k : {Case{false}, Case{true}}) {
        SCOPED_TRACE(k.squeezed ? "thumb as tall as its track" : "normal thumb");
        Compendium c = Open();
        ASSERT_TRUE(c.var("can_scroll").truthy());
        ASSERT_TRUE(AwaitInput(c));
        const double height = c.var("scrollbar_height").real(), button = c.var("scrollbar_button_height").real();
        const double max_scroll = c.var("max_scroll_distance").real();
        if (k.squeezed) { ASSERT_TRUE(c.s->set_var(c.id.real(), "scrollbar_button_height", Value(height)).ok); }
        const double range = k.squeezed ? 0 : height - button;
        const double ratio = (!k.squeezed && height - max_scroll < 80) ? max_scroll / range : 1;

        const GuiMap m = Measure(*c.s);
        PointerAt(*c.s, m, 5, 300);
        c.s->step(1);
        const double my = Call(*c.s, "device_mouse_y_to_gui", {Value(0)}).real();
        ASSERT_TRUE(c.s->set_var(c.id.real(), "scrollbar_dragging", Value(true)).ok);
        ASSERT_TRUE(c.s->set_var(c.id.real(), "scrollbar_drag_point", Value(my)).ok);
        ASSERT_TRUE(c.s->set_var(c.id.real(), "scrollbar_pos_point", Value(0)).ok);
        c.s->mouse_button(1, true);
        PointerAt(*c.s, m, 5, 310);
        c.s->step(1);
        const double moved = Call(*c.s, "device_mouse_y_to_gui", {Value(0)}).real() - my;
        ASSERT_GT(moved, 0);
        EXPECT_NEAR(c.var("row1Y").real(), -moved * ratio, 1e-6);
        c.s->mouse_button(1, false);
        c.s->step(1);
        EXPECT_FALSE(c.var("scrollbar_dragging").truthy());
    }
}

} // namespace
