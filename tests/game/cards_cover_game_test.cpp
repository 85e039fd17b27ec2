// A stack as the board shows it in the game as it ships: a card under another is drawn less what
// the card on it covers, and looks as it did drawn whole; taken off the stack it is drawn whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/draw/hidden_area.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/source_tree.h"

namespace {

using knl::Value;

class CardCover : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::SmallBoard(true, cx, cy);
        ASSERT_TRUE(game);
        game->mouse_move(10, 10);
        game->step(1);
    }
    double num(const Value& who, const char* name) { return game->var(who.real(), name).value.real(); }
    void point(double x, double y)
    {
        ASSERT_TRUE(game->mouse_move_board(x, y)) << game->error();
        game->step(1);
    }
    // Takes hold of the card at (from_x, from_y) with the pointer, carries it to (to_x, to_y) and
    // lets go there; then waits for the cards to settle.
    void drag(double from_x, double from_y, double to_x, double to_y)
    {
        point(from_x, from_y);
        game->mouse_button(1, true);
        game->step(1);
        for (int i = 1; i <= 6; ++i) point(from_x + (to_x - from_x) * i / 6, from_y + (to_y - from_y) * i / 6);
        game->step(10);
        game->mouse_button(1, false);
        game->step(40);
    }
    // The quads the next frame draws less what a card on them covers.
    uint64_t cut_in_a_frame()
    {
        const uint64_t before = Draw_QuadsCut();
        game->step(1);
        return Draw_QuadsCut() - before;
    }
    void expect_reference(const char* name)
    {
        const scenario::Comparison c =
            game->compare(kilnary_test::SourceDir() + "/tests/golden/scenario/" + name, 1, 0);
        EXPECT_TRUE(c.ok) << name << ": " << c.message;
    }

    std::unique_ptr<scenario::Scenario> game;
    double cx = 0, cy = 0;
};

// Three crystals stacked by hand: the two under the top one are drawn less what the card on each
// covers, and the board looks as it did with every card drawn whole (the references were taken
// so). The top card taken off and laid down apart is drawn whole, and the two left behind still
// cut; a card under one that is turning over is drawn whole.
TEST_F(CardCover, AStackLooksAsDrawnWholeAndACardTakenOffIsDrawnWhole)
{
    for (const char* shown : {"tutorialFirstVillage", "alchemistSpellGiven"})
        ASSERT_TRUE(game->set_global(shown, Value(true)).ok);
    const Value a = cards_fixture::MakeCard(*game, "cCrystal", cx - 150, cy - 20);
    const Value b = cards_fixture::MakeCard(*game, "cCrystal", cx + 30, cy - 20);
    const Value c = cards_fixture::MakeCard(*game, "cCrystal", cx + 200, cy - 20);
    game->step(30);
    EXPECT_EQ(cut_in_a_frame(), 0u) << "cards apart cover nothing";

    drag(num(b, "x"), num(b, "y"), num(a, "x"), num(a, "y"));
    drag(num(c, "x"), num(c, "y"), num(a, "x"), num(a, "y"));
    ASSERT_EQ(num(b, "cardBelow"), a.real());
    ASSERT_EQ(num(c, "cardBelow"), b.real());
    EXPECT_GE(cut_in_a_frame(), 4u) << "the two covered cards' shadows, pictures and frames";
    expect_reference("cards_cover_stack.png");

    // Taken off by hand: the two left behind are a stack of two, the card carried lies apart.
    drag(num(c, "x"), num(c, "y"), cx + 200, cy + 40);
    ASSERT_EQ(num(c, "cardBelow"), -4);
    ASSERT_EQ(num(b, "cardBelow"), a.real());
    EXPECT_GE(cut_in_a_frame(), 2u);
    expect_reference("cards_cover_taken_off.png");

    // The top card turning over shows its back and covers nothing.
    ASSERT_TRUE(game->set_var(b.real(), "flipping", Value(true)).ok);
    EXPECT_EQ(cut_in_a_frame(), 0u);
}

} // namespace
