// The pointer and the playable space in the game as it ships: drags end when the interact verb
// is let go, the auto-pause, the tooltip of the hovered stack, the cursor chosen and drawn, and
// the playable space stretched between the board's corner markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using board_room::Number;
using board_room::Set;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

constexpr int k_left = 1, k_middle = 3;

double Pointer(Scenario& s, const char* name) { return Number(s, "oMouse", name); }
int TextBoxes(Scenario& s) { return Call(s, "instance_number", {Value(object::oTextBox)}).to_int(); }

// A card on the board with the variables a drag leaves on it.
Value HeldCard(Scenario& s, double x = 4000, double y = 3000)
{
    const Value card = cards_fixture::MakeCard(s, "cForest", x, y);
    for (const char* name : {"stackGrabbed", "highlight"}) EXPECT_TRUE(s.set_var(card.real(), name, Value(true)).ok);
    EXPECT_TRUE(s.set_var(card.real(), "cardStackYStart", Value(30)).ok);
    EXPECT_TRUE(s.set_var(card.real(), "cardStackYTarget", Value(99)).ok);
    return card;
}

// Releasing the interact verb ends the drag in that frame; so does the pause menu opening while
// it is held.
TEST(BoardPointer, LettingGoEndsTheDragAndEveryHighlight)
{
    const struct Case {
        const char* what;
        bool release;  // let go of the button, else open the pause menu
    } cases[] = {{"interact let go", true}, {"pause menu opened", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = board_room::Board();
        ASSERT_TRUE(s);
        const Value card = HeldCard(*s);
        const Value slot = cards_fixture::MakeInstance(*s, object::oVillageSlot, 3900, 3000);
        ASSERT_TRUE(s->set_var(slot.real(), "highlight", Value(true)).ok);
        s->mouse_move(300, 300);
        s->mouse_button(k_left, true);
        s->step(1);
        ASSERT_TRUE(s->set_global("mouseState", Value("grabbing")).ok);
        ASSERT_TRUE(s->set_global("grabbedCardID", card).ok);
        s->step(1);
        ASSERT_EQ(s->global("mouseState").value.text(), "grabbing") << "held, the drag goes on";
        ASSERT_EQ(Pointer(*s, "grabbedCardIDPrevious"), card.real());
        if (c.release) s->mouse_button(k_left, false);
        else Set(*s, "oPause", "paused", Value(true));
        s->step(1);
        EXPECT_EQ(s->global("mouseState").value.text(), "neutral");
        EXPECT_EQ(s->global("grabbedCardID").value.real(), -4);
        EXPECT_FALSE(s->var(card.real(), "stackGrabbed").value.truthy());
        EXPECT_FALSE(s->var(card.real(), "highlight").value.truthy());
        EXPECT_EQ(s->var(card.real(), "cardStackYTarget").value.real(), 30);
        EXPECT_FALSE(s->var(slot.real(), "highlight").value.truthy());
        EXPECT_EQ(Pointer(*s, "grabbedCardIDPrevious"), card.real()) << "the last card held is remembered";
    }
}

TEST(BoardPointer, TakingUpACardPausesTheDayWhenThePlayerAsks)
{
    const struct Case {
        const char* what;
        bool option, tutorial_timer, paused, holding;
        double day_speed;
    } cases[] = {
        {"auto-pause on", true, false, false, true, 0},
        {"auto-pause off", false, false, false, true, 3},
        {"the tutorial holds it off", true, true, false, true, 3},
        {"the player paused", true, false, true, true, 3},
        {"nothing held", true, false, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = board_room::Board();
        ASSERT_TRUE(s);
        const Value card = cards_fixture::MakeCard(*s, "cForest", 4000, 3000);
        // The player's input source follows the device used first.
        s->mouse_move(10, 10);
        s->step(1);
        ASSERT_TRUE(s->set_global("optionsAutoPause", Value(c.option)).ok);
        ASSERT_TRUE(s->set_global("tutorialPauseTimer", Value(c.tutorial_timer)).ok);
        ASSERT_TRUE(s->set_global("playerPaused", Value(c.paused)).ok);
        ASSERT_TRUE(s->set_global("daySpeed", Value(3)).ok);
        if (c.holding) { ASSERT_TRUE(s->set_global("grabbedCardID", card).ok); }
        s->mouse_button(k_left, true);
        s->step(1);
        EXPECT_EQ(s->global("daySpeed").value.real(), c.day_speed);
        if (c.day_speed == 0) { EXPECT_EQ(Pointer(*s, "rememberedDaySpeed"), 3); }
    }
}

TEST(BoardPointer, TheCursorShowsWhatThePointerDoes)
{
    const struct Case {
        const char* what;
        bool paused, interact, middle, over_card;
        double sprite;
    } cases[] = {
        {"nothing", false, false, false, false, 517},
        {"interact held", false, true, false, false, 518},
        {"the middle button with nothing held", false, false, true, false, 518},
        {"over a card", false, false, false, true, 519},
        {"paused, interact held over a card", true, true, false, true, 517},
    };
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    s->mouse_move(800, 450);
    s->step(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value card;
        if (c.over_card) {
            ASSERT_TRUE(s->mouse_move_board(4200, 2800)) << s->error();
            card = cards_fixture::MakeCard(*s, "cForest", 4200, 2800);
            s->step(1);
        }
        ASSERT_TRUE(s->set_global("playerPaused", Value(c.paused)).ok);
        if (c.interact) s->mouse_button(k_left, true);
        if (c.middle) s->mouse_button(k_middle, true);
        s->step(1);
        EXPECT_EQ(Pointer(*s, "customCursorSprite"), c.sprite);
        if (c.interact) s->mouse_button(k_left, false);
        if (c.middle) s->mouse_button(k_middle, false);
        if (c.over_card) Call(*s, "instance_destroy", {card});
        s->mouse_move(800, 450);
        s->step(1);
    }
    EXPECT_EQ(knl_asset::sprite::sCursor, 517);
    EXPECT_EQ(knl_asset::sprite::sCursorGrab, 518);
    EXPECT_EQ(knl_asset::sprite::sCursorHover, 519);
}

// Over EGL: Draw GUI End draws the cursor at the pointer, over the board and the border.
TEST(BoardPointer, TheCursorIsDrawnAtThePointer)
{
    board_room::Setup setup;
    setup.pixels = true;
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    s->mouse_move(1700, 300);
    Set(*s, "oCamera", "boundsRightX", Value(1600));
    s->step(1);
    const scenario::Image frame = s->frame_screenshot();
    ASSERT_FALSE(frame.empty()) << s->error();
    // The normal cursor's picture, its tip at the pointer: an arrow 20 pixels tall, light inside
    // a dark outline, and nothing beside its slanted edge (the black border shows there).
    const scenario::Rgba inside = frame.at(1704, 308), outline = frame.at(1701, 310), beside = frame.at(1717, 304);
    EXPECT_TRUE(inside.r > 200 && inside.g > 200 && inside.b > 200) << inside.text();
    EXPECT_TRUE(outline.r < 60 && outline.g < 60 && outline.b < 60 && outline.r + outline.g + outline.b > 0) << outline.text();
    EXPECT_TRUE(beside.r == 0 && beside.g == 0 && beside.b == 0) << "the border beside it: " << beside.text();
}

// The card step held still: the test reports the hovered stack itself, as the cards' hover rules do.
void fx_card_step_held(CInstance*, CInstance*) {}

TEST(BoardPointer, TheTooltipOfTheHoveredStackOpensAndCloses)
{
    board_room::Setup setup;
    setup.rows = {{"knl_Object_oCard_Step_0", reinterpret_cast<KnlFunction>(&fx_card_step_held)}};
    auto s = board_room::Board(setup);
    ASSERT_TRUE(s);
    const Value first = cards_fixture::MakeCard(*s, "cForest", 4000, 3000);
    const Value second = cards_fixture::MakeCard(*s, "cMountain", 4300, 3000);
    // Made without create_card, they would turn over (flat, they leave the pointer's reach).
    for (const Value& c : {first, second}) ASSERT_TRUE(s->set_var(c.real(), "flipping", Value(false)).ok);
    ASSERT_TRUE(s->mouse_move_board(4000, 3000)) << s->error();
    s->step(1);

    // The card rules report the hovered top card; the pointer opens its tooltip.
    Set(*s, "oMouse", "hoverStackTopID", first);
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 1);
    EXPECT_EQ(Pointer(*s, "hoverStackTopIDPrevious"), first.real());
    EXPECT_EQ(s->var("oMouse", "hoverStackTopIDStatePrevious").value.text(), "placed");
    s->step(2);
    EXPECT_EQ(TextBoxes(*s), 1) << "it stays open while the same card is reported";

    // Another stack reported: closed at once, and the next frame opens the new one.
    Set(*s, "oMouse", "hoverStackTopID", second);
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 0);
    EXPECT_EQ(Pointer(*s, "hoverStackTopID"), -1);

    // Dropping a card onto the hovered stack closes it in the frame of the release.
    s->mouse_button(k_left, true);
    s->step(1);
    Set(*s, "oMouse", "hoverStackTopID", first);
    s->step(1);
    ASSERT_EQ(TextBoxes(*s), 1);
    ASSERT_TRUE(s->set_var(first.real(), "state", Value("stacked")).ok);
    s->mouse_button(k_left, false);
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 0);

    // Empty board under a neutral pointer closes it; over the same card it stays.
    Set(*s, "oMouse", "hoverStackTopID", second);
    s->step(1);
    ASSERT_EQ(TextBoxes(*s), 1);
    ASSERT_TRUE(s->mouse_move_board(3500, 2600)) << s->error();
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 1) << "the step sees the board point of the previous frame's draw";
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 0);
    EXPECT_EQ(Pointer(*s, "hoverStackTopID"), -1);

    // While paused, tooltips are neither opened nor closed.
    ASSERT_TRUE(s->set_global("playerPaused", Value(true)).ok);
    Set(*s, "oMouse", "hoverStackTopID", second);
    s->step(1);
    EXPECT_EQ(TextBoxes(*s), 0);
    EXPECT_EQ(Pointer(*s, "hoverStackTopID"), second.real());
}

// A card noted as hovered or held and destroyed since is tested for existence, never read.
TEST(BoardPointer, ADestroyedCardInTheHoverVariablesIsHarmless)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    const Value card = cards_fixture::MakeCard(*s, "cForest", 4000, 3000);
    Set(*s, "oMouse", "hoverStackTopID", card);
    Set(*s, "oMouse", "hoverStackTopIDPrevious", card);
    Set(*s, "oMouse", "grabbedCardIDPrevious", card);
    Set(*s, "oMouse", "grabbedCardIDStatePrevious", Value("grabbed"));
    Call(*s, "instance_destroy", {card});
    s->mouse_button(k_left, true);
    s->step(1);
    s->mouse_button(k_left, false);
    s->step(2);
    EXPECT_TRUE(s->running()) << "an uncaught error would have ended the game";
    EXPECT_EQ(TextBoxes(*s), 0);
}

// ---- the playable space ----

TEST(BoardPlayableSpace, ItStretchesBetweenTheCornerMarkers)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    EXPECT_EQ(Number(*s, "oMapMarkerBottomRight", "startY"), 3800);
    EXPECT_EQ(Number(*s, "oPlayableSpace", "image_xscale"), 2800);
    const struct Case {
        double left, top, right, bottom;
    } cases[] = {{100, 200, 4100, 2700}, {2600, 2200, 5400, 4720}, {3000, 3000, 2000, 2500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " to " << c.right << "," << c.bottom);
        Set(*s, "oMapMarkerTopLeft", "x", Value(c.left));
        Set(*s, "oMapMarkerTopLeft", "y", Value(c.top));
        Set(*s, "oMapMarkerBottomRight", "x", Value(c.right));
        Set(*s, "oMapMarkerBottomRight", "y", Value(c.bottom));
        s->step(1);
        EXPECT_EQ(Number(*s, "oPlayableSpace", "x"), c.left);
        EXPECT_EQ(Number(*s, "oPlayableSpace", "y"), c.top);
        EXPECT_EQ(Number(*s, "oPlayableSpace", "image_xscale"), c.right - c.left);
        EXPECT_EQ(Number(*s, "oPlayableSpace", "image_yscale"), c.bottom - c.top);
    }
    EXPECT_EQ(Number(*s, "oMapMarkerBottomRight", "startY"), 3800) << "moving the marker leaves startY";
    // Its mask covers exactly the rectangle between the markers.
    Set(*s, "oMapMarkerTopLeft", "x", Value(100));
    Set(*s, "oMapMarkerTopLeft", "y", Value(200));
    Set(*s, "oMapMarkerBottomRight", "x", Value(4100));
    Set(*s, "oMapMarkerBottomRight", "y", Value(2700));
    s->step(1);
    const double points[][3] = {{102, 202, 1}, {4098, 2698, 1}, {98, 1000, 0}, {4102, 1000, 0}, {2000, 2702, 0}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const Value found = Call(*s, "collision_point", {Value(p[0]), Value(p[1]), Value(object::oPlayableSpace),
                                                          Value(false), Value(false)});
        EXPECT_EQ(found.truthy(), p[2] == 1);
    }
}

}  // namespace
