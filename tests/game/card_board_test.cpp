// Cards under the pointer and in stacks in the game as it ships: kilnary's own data file in the
// board room, the pointer moved to board points and its buttons pressed through the window, the
// cards made by create_card from the shipped card table and run by their own step. Hover and
// lift, pick-up, drag and drop onto stacks, slots, chests and the board, packs and chests
// clicked, stack membership, push-apart, board bounds, stacked cards following, village slots
// and jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_cards.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

constexpr int k_left = 1, k_right = 2;
constexpr int k_shift = 16;

class CardBoard : public board_cards::BoardCards {
protected:
    // A card leaping from (x, y) at the target (noone for the bare board).
    Value leap(const char* key, double x, double y, const Value& target)
    {
        const Value card = make(key, x, y, Value(), true);
        EXPECT_EQ(text(card, "state"), "jump");
        set(card, "cardBelow", target);
        return card;
    }
    static double noone() { return -4; }
    // The card's stack ids, as numbers.
    std::vector<double> stack_of(const Value& card)
    {
        std::vector<double> out;
        const Value a = var(card, "cardsInStack");
        if (!a.is_array()) return out;
        for (int i = 0; i < Call(s(), "array_length", {a}).to_int(); ++i) out.push_back(a.at(i).real());
        return out;
    }
    // Press and let go without moving.
    void click(double x, double y)
    {
        point(x, y);
        game->mouse_button(k_left, true);
        game->step(1);
        game->mouse_button(k_left, false);
        game->step(1);
    }
    // Drops the card where it lies as its step would with the interact verb up: taken up, the
    // first frame of its drag already behind it.
    void drop_here(const Value& card)
    {
        set(card, "state", Value("grabbed"));
        set(card, "stackGrabbed", Value(true));
        game->step(1);
    }
    // A card and whether a carried stack should have marked it as a place to lay it.
    struct Mark {
        const char* what;
        Value card;
        bool marked;
    };
    void expect_marks(const std::vector<Mark>& cases)
    {
        for (const Mark& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(var(c.card, "highlight").truthy(), c.marked);
        }
    }
};

// ---- drag and drop with the pointer ----

TEST_F(CardBoard, DraggingCardsOntoEachOtherBuildsOneStackAndTakingTheTopOffLeavesTheRest)
{
    const Value forest = make("cForest", 3400, 2900);
    const Value beacon = make("cBeacon", 4200, 2900);
    const Value witch = make("cWitch", 4700, 3300);
    game->step(3);

    drag(4200, 2900, 3400, 2900);
    ASSERT_EQ(text(beacon, "state"), "stacked");
    EXPECT_EQ(num(beacon, "cardBelow"), forest.real());
    EXPECT_EQ(global("mouseState").text(), "neutral") << "the pointer ended the drag";

    drag(4700, 3300, 3400, 2950);
    game->step(3);
    ASSERT_EQ(text(witch, "state"), "stacked");
    EXPECT_EQ(num(witch, "cardBelow"), beacon.real()) << "dropped on the stack, it lies on its top card";
    EXPECT_EQ(text(forest, "state"), "placed");
    for (const Value& c : {forest, beacon, witch}) EXPECT_EQ(num(c, "cardTop"), witch.real());
    const std::vector<double> members = stack_of(forest);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], forest.real()) << "the bottom card comes first";
    EXPECT_EQ(stack_of(witch), members) << "the stack shares one member list";
    // The stacked cards sit under one another by the stack spacing.
    EXPECT_NEAR(num(beacon, "y"), num(forest, "y") + num(beacon, "cardStackY"), 1.5);
    EXPECT_NEAR(num(beacon, "x"), num(forest, "x"), 1.5);

    // The witch, the top card, is taken off and put down on the bare board.
    drag(num(witch, "x"), num(witch, "y"), 4600, 3400);
    game->step(2);
    EXPECT_EQ(text(witch, "state"), "placed");
    EXPECT_EQ(num(witch, "cardTop"), witch.real());
    EXPECT_EQ(num(beacon, "cardTop"), beacon.real()) << "the beacon is the top of what stays";
    EXPECT_EQ(num(forest, "cardTop"), beacon.real());
    EXPECT_EQ(stack_of(forest).size(), 2u);
}

TEST_F(CardBoard, PickingUpPlaysTheSoundAndCarriesTheCardRaisedByItsLift)
{
    const Value forest = make("cForest", 3600, 2900);
    game->step(2);
    point(3600, 2900);
    const size_t audio = game->audio_log().size();
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(text(forest, "state"), "grabbed");
    EXPECT_EQ(global("mouseState").text(), "grabbing");
    EXPECT_EQ(global("grabbedCardID").real(), forest.real());
    EXPECT_EQ(num(forest, "depth"), -100);
    bool picked = false;
    for (size_t i = audio; i < game->audio_log().size(); ++i)
        if (game->audio_log()[i].call == "audio_play_sound" && !game->audio_log()[i].arguments.empty() &&
            game->audio_log()[i].arguments[0] == std::to_string(knl_asset::sound::sndCardPickUp))
            picked = true;
    EXPECT_TRUE(picked) << "the pick-up sound plays";
    // Carried, the card keeps its offset from the pointer, raised by its lift; let go, it comes
    // down by the lift.
    game->step(2);
    const double pointer_y = board_room::Number(s(), "oCamera", "mouse_vector_y");
    EXPECT_NEAR(num(forest, "y"), pointer_y - num(forest, "y_offset"), 2);
    const double carried = num(forest, "y");
    game->mouse_button(k_left, false);
    game->step(1);
    EXPECT_EQ(text(forest, "state"), "placed");
    EXPECT_NEAR(num(forest, "y"), carried + num(forest, "liftAmount"), 1);
    EXPECT_EQ(num(forest, "z"), num(forest, "liftAmount"));
}

// ---- hover and lift ----

TEST_F(CardBoard, AHoveredCardRisesOnItsEasedLift)
{
    const Value forest = make("cForest", 3600, 2900);
    game->step(2);
    ASSERT_TRUE(game->mouse_move_board(3600, 2900));
    std::vector<double> heights;
    for (int i = 0; i < 30 && heights.size() < 20; ++i) {
        game->step(1);
        const double z = num(forest, "z");
        if (z > 0 || !heights.empty()) heights.push_back(z);
    }
    ASSERT_GE(heights.size(), 17u);
    EXPECT_NEAR(heights[8], 6.4694, 0.001) << "the 9th hovered frame overshoots";
    for (size_t i = 15; i < heights.size(); ++i) EXPECT_DOUBLE_EQ(heights[i], 6) << "frame " << i + 1;
    EXPECT_EQ(num(Call(s(), "instance_find", {Value(object::oMouse), Value(0)}), "hoverStackTopID"), forest.real());

    // The pointer leaves (the camera sees it there at its next draw): the card drops at once.
    point(4800, 3500);
    game->step(1);
    EXPECT_EQ(num(forest, "z"), 0);
}

TEST_F(CardBoard, NoCardRisesWhileThePointerIsBusyOrPlayIsPaused)
{
    enum class Book { None, Scrolling, UnderThePointer };
    const struct Case {
        const char* what;
        const char* global;
        Value value, reset;
        Book book;
    } cases[] = {
        {"grabbing", "mouseState", Value("grabbing"), Value("neutral"), Book::None},
        {"panning", "mouseState", Value("panning"), Value("neutral"), Book::None},
        {"paused", "playerPaused", Value(true), Value(false), Book::None},
        {"spellbook scrollbar held", nullptr, Value(), Value(), Book::Scrolling},
        {"spellbook under the pointer", nullptr, Value(), Value(), Book::UnderThePointer},
    };
    const Value forest = make("cForest", 3600, 2900);
    game->step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value book;
        if (c.book != Book::None) {
            // The board room's own panel.
            book = Call(s(), "instance_find", {Value(object::oSpellbook), Value(0)});
            set(book, "scrollbar_dragging", Value(c.book == Book::Scrolling));
        }
        if (c.book == Book::UnderThePointer) {
            // A mask over the whole GUI layer.
            set(book, "mask_index", Value(knl_asset::sprite::sPlayableSpace));
            set(book, "image_xscale", Value(4000));
            set(book, "image_yscale", Value(4000));
        }
        ASSERT_TRUE(game->mouse_move_board(3600, 2900));
        for (int i = 0; i < 6; ++i) {
            if (c.global != nullptr) set_global(c.global, c.value);
            game->step(1);
            EXPECT_EQ(num(forest, "z"), 0);
        }
        if (c.global != nullptr) {
            set_global(c.global, c.reset);
        } else {
            set(book, "scrollbar_dragging", Value(false));
            set(book, "mask_index", Value(-1));
            set(book, "image_xscale", Value(1));
            set(book, "image_yscale", Value(1));
        }
        point(4800, 3500);
    }
    // With nothing in the way the same pointer lifts it.
    point(3600, 2900);
    game->step(3);
    EXPECT_GT(num(forest, "z"), 0);
}

// ---- pick-up and lock ----

TEST_F(CardBoard, TheLockTogglesOncePerPressAndAPackOrPermaLockedCardRefuses)
{
    const Value forest = make("cForest", 3600, 2900);
    const Value pack = make("cCardPack", 4400, 2900);
    game->step(2);
    point(3600, 2900);
    game->mouse_button(k_right, true);
    game->step(4);
    EXPECT_TRUE(var(forest, "locked").truthy()) << "held, it toggles once";
    game->mouse_button(k_right, false);
    game->step(1);
    game->mouse_button(k_right, true);
    game->step(1);
    game->mouse_button(k_right, false);
    EXPECT_FALSE(var(forest, "locked").truthy());

    point(4400, 2900);
    game->mouse_button(k_right, true);
    game->step(1);
    game->mouse_button(k_right, false);
    EXPECT_FALSE(var(pack, "locked").truthy()) << "a pack is never locked";

    set(forest, "permaLocked", Value(true));
    set(forest, "locked", Value(true));
    point(3600, 2900);
    game->mouse_button(k_right, true);
    game->step(1);
    game->mouse_button(k_right, false);
    EXPECT_TRUE(var(forest, "locked").truthy()) << "a permanently locked card stays locked";
    // Nor can it be picked up: it wiggles instead.
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(text(forest, "state"), "placed");
    EXPECT_GT(num(forest, "wiggleAmount"), 0);
    game->mouse_button(k_left, false);
    game->step(1);
}

TEST_F(CardBoard, ShiftOnAVillageOpensTheNameEntryInsteadOfPickingItUp)
{
    const Value village = make("cBogVillage", 3600, 2900);
    game->step(2);
    point(3600, 2900);
    game->key_down(k_shift);
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(text(village, "state"), "placed");
    EXPECT_TRUE(var(village, "renamingCard").truthy());
    game->key_up(k_shift);
    game->mouse_button(k_left, false);
    game->step(1);
}

TEST_F(CardBoard, ASecondPressOnAVillageWithinFourteenFramesFoldsIt)
{
    const struct Case {
        int gap;  // frames from the first press to the second
        bool folds;
    } cases[] = {{2, true}, {14, true}, {15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const Value village = make("cBogVillage", 3600, 2900);
        game->step(2);
        point(3600, 2900);
        const bool before = var(village, "villageCollapsed").truthy();
        game->mouse_button(k_left, true);
        game->step(1);
        game->mouse_button(k_left, false);
        game->step(c.gap - 1);
        game->mouse_button(k_left, true);
        game->step(1);
        game->mouse_button(k_left, false);
        game->step(1);
        EXPECT_EQ(var(village, "villageCollapsed").truthy(), c.folds ? !before : before);
        Call(s(), "instance_destroy", {village});
        game->step(20);
    }
}

TEST_F(CardBoard, AnEnemyRefusesThePickUpWithAWiggle)
{
    const Value enemy = make("cVoidShieldling", 3600, 2900);
    game->step(2);
    point(3600, 2900);
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(text(enemy, "state"), "placed");
    EXPECT_GT(num(enemy, "wiggleAmount"), 0);
    EXPECT_EQ(global("mouseState").text(), "neutral");
    game->mouse_button(k_left, false);
    game->step(1);
}

// The card's strips, measured from the top of its mask (100 above its centre at rest): the
// nameplate is the top 50, the part a card above leaves visible the top cardStackY (41).
TEST_F(CardBoard, PointingAtTheBottomCardsNameplateLiftsTheWholeStack)
{
    const Value forest = make("cForest", 3600, 2900);
    const Value beacon = make("cBeacon", 3600, 2941, forest);
    game->step(2);
    point(3600, 2820);
    game->step(20);
    EXPECT_DOUBLE_EQ(num(forest, "z"), 6);
    EXPECT_DOUBLE_EQ(num(beacon, "z"), 6);
}

TEST_F(CardBoard, ACardTakenByItsVisibleStripTakesTheCardsAboveAndLeavesTheRest)
{
    const Value a = make("cCrystal", 3600, 2900);
    const Value b = make("cCrystal", 3600, 2941, a);
    const Value c = make("cCrystal", 3600, 2982, b);
    game->step(3);
    ASSERT_EQ(num(a, "cardTop"), c.real());
    drag(3600, 2862, 4600, 3400);
    game->step(3);
    EXPECT_EQ(text(b, "state"), "placed");
    EXPECT_EQ(num(b, "cardBelow"), -4);
    EXPECT_EQ(num(c, "cardBelow"), b.real()) << "the card above went with it";
    EXPECT_EQ(num(c, "cardTop"), c.real());
    EXPECT_EQ(num(b, "cardTop"), c.real());
    EXPECT_EQ(num(a, "cardTop"), a.real()) << "the card left behind is its own top";
    EXPECT_EQ(stack_of(a).size(), 1u);
    EXPECT_GT(num(b, "x"), 4000);
}

// Every card of the stack names the top of its chain of cards below, and no two lie on one card.
void ExpectOneChain(CardBoard& t, const std::vector<Value>& bottom_up, const char* what)
{
    SCOPED_TRACE(what);
    for (size_t i = 1; i < bottom_up.size(); ++i)
        ASSERT_EQ(t.num(bottom_up[i], "cardBelow"), bottom_up[i - 1].real()) << "card " << i << " left the chain";
    for (size_t i = 0; i < bottom_up.size(); ++i)
        EXPECT_EQ(t.num(bottom_up[i], "cardTop"), bottom_up.back().real()) << "card " << i << " names another top";
}

// Cards whose top had gone stale, naming another stack's top or a card that is gone, as the
// player bot's boards had them (seed 20, day 64; seed 15, day 42): the stale tops are set by hand
// as the test's input. A stack is cut in two by a card taken from it by its strip, and every card
// left below names the top of what is left, whatever it named; a card laid on a stack goes onto
// the top its chain of cards below reaches and gives the whole chain its top. (The drag gave new
// tops only to the cards naming the taken card's own top, and a card laid on a stale card went
// to the top it named: onto another stack far away, or onto a card that was gone.)
TEST_F(CardBoard, TheDragGivesTopsByTheChainOfCardsBelowNotByTheTopsTheyNamed)
{
    constexpr double spacing = 41;
    const auto stack_at = [&](double x, double y, int n) {
        std::vector<Value> cards{make("cCrystal", x, y)};
        for (int i = 1; i < n; ++i) cards.push_back(make("cCrystal", x, y + spacing * i, cards.back()));
        return cards;
    };
    const std::vector<Value> other = stack_at(4600, 2500, 4);
    const Value gone = make("cCrystal", 5000, 3400);
    game->step(3);
    Call(s(), "instance_destroy", {gone});
    game->step(1);

    {
        SCOPED_TRACE("a stack cut in two");
        const std::vector<Value> cut = stack_at(3400, 2400, 6);
        game->step(3);
        ExpectOneChain(*this, cut, "before");
        for (int i = 0; i < 3; ++i) set(cut[size_t(i)], "cardTop", other.back());
        const Value taken = cut[3];
        drag(3400, num(taken, "y") - 80, 3400, 3350);
        game->step(3);
        ASSERT_EQ(text(taken, "state"), "placed") << "the strip took the card";
        ExpectOneChain(*this, {cut[0], cut[1], cut[2]}, "the cards left behind");
        ExpectOneChain(*this, {cut[3], cut[4], cut[5]}, "the cards carried");
        ExpectOneChain(*this, other, "the other stack");
        for (const Value& c : cut) Call(s(), "instance_destroy", {c});
        game->step(2);
    }
    for (const Value& stale : {other.back(), gone}) {
        SCOPED_TRACE(stale == gone ? "a stack naming a card that is gone" : "a stack naming another stack's top");
        const Value laid = make("cCrystal", 4000, 3400);
        const std::vector<Value> joined = stack_at(3400, 2400, 4);
        game->step(3);
        // The lower cards name the stale top in the frame the card is let go (the card in hand,
        // the newest, steps first: the stack's own upkeep has not yet looked for a lost top).
        point(4000, 3400);
        game->mouse_button(k_left, true);
        game->step(1);
        for (int i = 1; i <= 4; ++i) point(4000 - 600 * i / 4, 3400 - (3400 - num(joined[1], "y")) * i / 4);
        game->step(2);
        for (const Value& c : joined) set(c, "cardTop", stale);
        game->mouse_button(k_left, false);
        game->step(3);
        EXPECT_EQ(num(laid, "cardBelow"), joined.back().real()) << "the card went onto the stack it was laid on";
        std::vector<Value> chain = joined;
        chain.push_back(laid);
        ExpectOneChain(*this, chain, "the stack joined");
        ExpectOneChain(*this, other, "the other stack");
        for (const Value& c : chain) Call(s(), "instance_destroy", {c});
        game->step(2);
    }
}

TEST_F(CardBoard, TakingACardOffACraftingStackPausesItUntilTheDrop)
{
    const Value forest = make("cForest", 3600, 2900);
    const Value beacon = make("cBeacon", 3600, 2941, forest);
    game->step(3);
    ASSERT_EQ(text(beacon, "state"), "stacked");
    set(forest, "timer", Value(100));
    set(forest, "recipeOutputKey", Value("cCrystal"));
    point(num(beacon, "x"), num(beacon, "y") + 20);
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(text(beacon, "state"), "grabbed");
    EXPECT_EQ(num(beacon, "previousCardBottom"), forest.real());
    EXPECT_TRUE(var(forest, "timerPaused").truthy());
    EXPECT_EQ(num(forest, "cardTop"), forest.real()) << "the card below is the new top";
    point(4600, 3400);
    game->mouse_button(k_left, false);
    game->step(1);
    EXPECT_FALSE(var(forest, "timerPaused").truthy());
    EXPECT_EQ(num(beacon, "previousCardBottom"), -1);
}

// ---- the drop ----

TEST_F(CardBoard, APauseMidDragDropsAtOnce)
{
    const Value forest = make("cForest", 3600, 2900);
    game->step(2);
    point(3600, 2900);
    game->mouse_button(k_left, true);
    game->step(1);
    point(3800, 3000);
    ASSERT_EQ(text(forest, "state"), "grabbed");
    set_global("playerPaused", Value(true));
    game->step(1);
    EXPECT_EQ(text(forest, "state"), "placed") << "dropped with the button still held";
    set_global("playerPaused", Value(false));
    game->mouse_button(k_left, false);
    game->step(1);
}

// A village slot under the dropped card: a slot of its own village (the outline's slot object
// with a card-sized mask), empty.
class SlotDrop : public CardBoard {
protected:
    Value slot_at(double x, double y, const Value& village)
    {
        const Value slot = cards_fixture::MakeInstance(s(), object::oVillageSlot, x, y);
        set(slot, "sprite_index", Value(knl_asset::sprite::sCardFrame));
        set(slot, "mask_index", Value(knl_asset::sprite::sCardFrame));
        set(slot, "originVillage", village);
        // A slot ends with its outline; the village card stands in for one here, and a number past
        // the village's count keeps the slot where the test put it.
        set(slot, "origin", village);
        set(slot, "slot", Value(99));
        return slot;
    }
};

TEST_F(SlotDrop, ASlotWinsOnlyWhenStrictlyNearerThanTheCard)
{
    const struct Case {
        const char* what;
        double card_dx, slot_dx;
        bool into_slot;
    } cases[] = {
        {"slot nearer", 60, 20, true},
        {"card nearer", 20, 60, false},
        {"equally near", 40, -40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.reset();
        SetUp();
        const Value village = make("cBogVillage", 3000, 2500);
        const Value under = make("cForest", 3800 + c.card_dx, 3000);
        const Value slot = slot_at(3800 + c.slot_dx, 3000, village);
        const Value building = make("cBlacksmith", 3800, 3000);
        game->step(1);
        drop_here(building);
        if (c.into_slot) {
            EXPECT_EQ(text(building, "state"), "placed");
            EXPECT_EQ(num(building, "buildingSlotID"), slot.real());
            EXPECT_EQ(num(slot, "slottedBuildingID"), building.real());
        } else {
            EXPECT_EQ(text(building, "state"), "stacked");
            EXPECT_EQ(num(building, "cardBelow"), under.real());
            EXPECT_EQ(num(slot, "slottedBuildingID"), -1);
        }
    }
}

// Taking up a building marks where it could go: the tops of stacks it may join (not an enemy,
// not a card inside a stack) and the empty village slots that take a building (not a city slot).
TEST_F(SlotDrop, TakingACardUpMarksTheStacksAndSlotsThatWouldTakeIt)
{
    const Value village = make("cBogVillage", 3000, 2400);
    const Value city = make("cBogVillage", 3000, 3400);
    const Value slot = slot_at(3400, 2400, village);
    const Value city_slot = slot_at(3400, 3400, city);
    set(city_slot, "citySlot", Value(true));
    const Value forest = make("cForest", 4000, 2500);
    const Value enemy = make("cVoidShieldling", 4400, 2500);
    const Value base = make("cCrystal", 4800, 2500);
    const Value top = make("cCrystal", 4800, 2541, base);
    const Value building = make("cBlacksmith", 3600, 3200);
    game->step(2);
    point(3600, 3200);
    game->mouse_button(k_left, true);
    game->step(1);
    ASSERT_EQ(text(building, "state"), "grabbed");
    const std::vector<Mark> cases = {
        {"a lone card that takes it", forest, true},     {"an enemy", enemy, false},
        {"a card under another", base, false},           {"the top of that stack", top, true},
        {"an empty village slot", slot, true},           {"a city slot", city_slot, false},
        {"the carried card itself", building, false},
    };
    expect_marks(cases);
    // Let go, the pointer clears every mark.
    game->mouse_button(k_left, false);
    game->step(1);
    for (const Mark& c : cases) EXPECT_FALSE(var(c.card, "highlight").truthy()) << c.what;
}

// Taking up a stack marks the tops of the stacks it could join and neither of its own cards: not
// the card taken up, nor the carried stack's top, which names itself its top as every top does.
TEST_F(CardBoard, TakingAStackUpMarksTheTopsItCouldJoinButNotItsOwn)
{
    const Value bottom = make("cCrystal", 3600, 2700);
    const Value carried_top = make("cCrystal", 3600, 2741, bottom);
    const Value other_base = make("cCrystal", 4400, 2700);
    const Value other_top = make("cCrystal", 4400, 2741, other_base);
    const Value lone = make("cCrystal", 5000, 2700);
    game->step(2);
    // Pressed on the bottom card's strip above the card lying on it.
    point(3600, 2610);
    game->mouse_button(k_left, true);
    game->step(1);
    ASSERT_EQ(text(bottom, "state"), "grabbed");
    ASSERT_TRUE(var(carried_top, "stackGrabbed").truthy());
    ASSERT_EQ(num(bottom, "cardTop"), carried_top.real());
    expect_marks({
        {"the card taken up", bottom, false},      {"the carried stack's top", carried_top, false},
        {"another stack's top", other_top, true},  {"the card under that top", other_base, false},
        {"a lone card", lone, true},
    });
    game->mouse_button(k_left, false);
    game->step(1);
}

TEST_F(SlotDrop, ASunAltarIntoASlotCountsOnceAndTakingItOutUncounts)
{
    const Value village = make("cBogVillage", 3000, 2500);
    const Value slot = slot_at(3800, 3000, village);
    const Value altar = make("cSunAltar", 3810, 3000);
    const double before = global("sunAltars").real();
    game->step(1);
    drop_here(altar);
    ASSERT_EQ(num(altar, "buildingSlotID"), slot.real());
    EXPECT_EQ(global("sunAltars").real(), before + 1);
    game->step(5);
    EXPECT_EQ(global("sunAltars").real(), before + 1) << "once per drop";
    // Picked up again out of its slot: the count falls back.
    point(num(altar, "x"), num(altar, "y"));
    game->mouse_button(k_left, true);
    game->step(1);
    EXPECT_EQ(global("sunAltars").real(), before);
    EXPECT_EQ(num(altar, "buildingSlotID"), -1) << "it has left the slot";
    EXPECT_EQ(num(slot, "slottedBuildingID"), -1);
    game->mouse_button(k_left, false);
    game->step(1);
}

TEST_F(CardBoard, ATallCarriedStackClosesUpAndAShortOneKeepsItsSpacing)
{
    for (int n : {10, 11}) {
        SCOPED_TRACE(n);
        std::vector<Value> cards{make("cCrystal", 3600, 2700)};
        for (int i = 1; i < n; ++i) cards.push_back(make("cCrystal", 3600, 2700 + 41 * i, cards.back()));
        game->step(2);
        // Held with the pointer off every card; the bottom card taken up.
        point(4800, 3500);
        game->mouse_button(k_left, true);
        game->step(1);
        set(cards.front(), "state", Value("grabbed"));
        game->step(8);
        EXPECT_EQ(stack_of(cards.front()).size(), size_t(n)) << "every card goes with it";
        for (const Value& c : cards) {
            EXPECT_TRUE(var(c, "stackGrabbed").truthy());
            EXPECT_EQ(num(c, "cardStackY"), n > 10 ? 18 : 41);
        }
        game->mouse_button(k_left, false);
        game->step(2);
        for (const Value& c : cards) Call(s(), "instance_destroy", {c});
        game->step(1);
    }
}

// The carried stack is gathered bottom up, each card one depth above the one it lies on, whether
// the stack's cards were made bottom first or top first (the engine visits the newest card
// first, so in one of the two the carried mark climbs a card per pass); a stack lying elsewhere
// is left as it was.
TEST_F(CardBoard, TheCarriedStackIsGatheredBottomUpWhateverOrderItsCardsWereMadeIn)
{
    const Value other = make("cCrystal", 4400, 2700);
    const Value other_top = make("cCrystal", 4400, 2741, other);
    for (bool top_first : {false, true}) {
        SCOPED_TRACE(top_first ? "made top first" : "made bottom first");
        constexpr int n = 5;
        std::vector<Value> cards(n);
        if (top_first) {
            for (int i = n - 1; i >= 0; --i) cards[size_t(i)] = make("cCrystal", 3600, 2700 + 41 * i);
            for (int i = 1; i < n; ++i) {
                set(cards[size_t(i)], "cardBelow", cards[size_t(i) - 1]);
                set(cards[size_t(i)], "state", Value("stacked"));
            }
            for (const Value& c : cards) set(c, "cardTop", cards.back());
        } else {
            cards[0] = make("cCrystal", 3600, 2700);
            for (int i = 1; i < n; ++i) cards[size_t(i)] = make("cCrystal", 3600, 2700 + 41 * i, cards[size_t(i) - 1]);
        }
        game->step(2);
        ASSERT_EQ(stack_of(cards.front()).size(), size_t(n));
        const double other_depth = num(other_top, "depth");
        point(4800, 3500);
        game->mouse_button(k_left, true);
        game->step(1);
        set(cards.front(), "state", Value("grabbed"));
        game->step(1);
        std::vector<double> want;
        for (const Value& c : cards) want.push_back(c.real());
        EXPECT_EQ(stack_of(cards.front()), want);
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(var(cards[size_t(i)], "stackGrabbed").truthy()) << i;
            EXPECT_EQ(num(cards[size_t(i)], "depth"), -100 - i) << i;
        }
        EXPECT_FALSE(var(other_top, "stackGrabbed").truthy());
        EXPECT_EQ(num(other_top, "depth"), other_depth);
        game->mouse_button(k_left, false);
        game->step(2);
        for (const Value& c : cards) Call(s(), "instance_destroy", {c});
        game->step(1);
    }
}

// ---- packs and chests ----

TEST_F(CardBoard, AClickedPackDealsOneCardThatLandsWithABurst)
{
    const Value pack = make("cCardPack", 3600, 2900);
    game->step(2);
    const double left = num(pack, "cardPackCards");
    const int before = count(object::oCard);
    click(3600, 2900);
    EXPECT_EQ(num(pack, "cardPackCards"), left - 1);
    ASSERT_EQ(count(object::oCard), before + 1);
    const Value dealt = Call(s(), "instance_find", {Value(object::oCard), Value(before)});
    EXPECT_EQ(text(dealt, "state"), "jump");
    int frames = 0, stars_before = 0;
    while (text(dealt, "state") == "jump" && frames < 60) {
        stars_before = count(object::oStarbit);
        game->step(1);
        ++frames;
    }
    EXPECT_EQ(text(dealt, "state"), "placed");
    EXPECT_GE(frames, 28);
    EXPECT_LE(frames, 31) << "a leap lasts the 30 frames of its curve";
    EXPECT_EQ(count(object::oStarbit) - stars_before, 6) << "six stars on the landing frame";

    // Moved 10 pixels before the release, the pack is carried, not opened.
    const int now = count(object::oCard);
    drag(3600, 2900, 3700, 2900);
    EXPECT_EQ(count(object::oCard), now);
    EXPECT_EQ(num(pack, "cardPackCards"), left - 1);
}

// A new game as the player starts it: the board room lays out the starting pack; four clicks
// deal its four cards, which land on the board, and the witch dragged onto the beacon stacks.
TEST_F(CardBoard, ANewGamesPackDealsItsCardsAndTheyStackByHand)
{
    const Value transition = cards_fixture::MakeInstance(s(), object::oRoomTransition, 0, 0);
    set(transition, "loadSave", Value(false));
    board_room::ArriveBy(s(), transition, knl_asset::room::Main);
    Call(s(), "room_goto", {Value(knl_asset::room::Main)});
    game->step(2);
    game->step(1);
    const std::vector<Value> packs = all_of("cCardPack");
    ASSERT_EQ(packs.size(), 1u);
    const Value pack = packs.front();
    const double px = num(pack, "x"), py = num(pack, "y");
    const double dealt = num(pack, "cardPackCards");
    ASSERT_EQ(dealt, 4);
    for (int i = 0; i < 4; ++i) {
        click(px, py);
        game->step(40);
    }
    EXPECT_FALSE(exists(pack));
    EXPECT_TRUE(global("cameraCanPan").truthy());
    for (const char* key : {"cBeacon", "cExplore", "cStardrop", "cWitch"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(cards_of(key), 1);
        EXPECT_EQ(text(all_of(key).front(), "state"), "placed");
    }
    game->step(60);
    const Value beacon = all_of("cBeacon").front(), witch = all_of("cWitch").front();
    drag(num(witch, "x"), num(witch, "y"), num(beacon, "x"), num(beacon, "y"));
    game->step(2);
    EXPECT_EQ(text(witch, "state"), "stacked");
    EXPECT_EQ(num(witch, "cardBelow"), beacon.real());
    EXPECT_EQ(num(beacon, "cardTop"), witch.real());
}

TEST_F(CardBoard, TheLastCardOfAPackFreesTheCameraAndOpensTheExploreStepOnce)
{
    set_global("tutorialFirstBooster", Value(false));
    set_global("optionsTutorials", Value(true));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (count(object::oTextBoxTutorial) > 0) Call(s(), "instance_destroy", {Value(object::oTextBoxTutorial)});
        const Value pack = make("cCardPack", 3600, 2900);
        set(pack, "cardPackCards", Value(1));
        set_global("cameraCanPan", Value(false));
        set_global("cameraCanZoom", Value(false));
        game->step(2);
        ASSERT_EQ(count(object::oTextBoxTutorial), 0);
        click(3600, 2900);
        EXPECT_FALSE(exists(pack));
        EXPECT_TRUE(global("cameraCanPan").truthy());
        EXPECT_TRUE(global("cameraCanZoom").truthy());
        EXPECT_TRUE(global("tutorialFirstBooster").truthy());
        EXPECT_EQ(count(object::oTextBoxTutorial), round == 0 ? 1 : 0) << "the explore step opens the first time only";
        game->step(40);
    }
}

TEST_F(CardBoard, AChestClickedWithShiftHandsOutWhatItHoldsUpToFive)
{
    const Value chest = make("cStorageChest", 3600, 2900);
    set(chest, "storageChestContains", Value("cCrystal"));
    set(chest, "storageChestContainsCount", Value(3));
    game->step(2);
    const int before = cards_of("cCrystal");
    game->key_down(k_shift);
    click(3600, 2900);
    game->key_up(k_shift);
    EXPECT_EQ(cards_of("cCrystal"), before + 3);
    EXPECT_EQ(num(chest, "storageChestContainsCount"), 0);
    EXPECT_EQ(text(chest, "storageChestContains"), "") << "an emptied unlocked chest forgets its card";
}

// ---- stacks on the board ----

TEST_F(CardBoard, OverlappingLooseCardsDriftApartEveryFrame)
{
    const Value a = make("cForest", 3600, 2900);
    const Value b = make("cMountain", 3630, 2900);
    game->step(2);
    double previous = 0;
    for (int i = 0; i < 4; ++i) {
        const double d = std::hypot(num(a, "x") - num(b, "x"), num(a, "y") - num(b, "y"));
        EXPECT_GT(d, previous) << "frame " << i;
        previous = d;
        game->step(1);
    }
}

// Where a small crowd stands after it has pushed itself apart for a while: loose cards lying
// over each other in a row (each of them may meet several others, and which one it pushes
// against is the first the collision search meets), a loose card over a stack, two cards at one
// point, a stack with a locked card, and cards at the bottom edge of the board, where the
// movement controller walks pixel by pixel beside the wall. The places were taken from the
// push-apart as first written, one frame after another, and taken again when the cards' faces
// grew to their full size (two cards at one point now part by twice as much); a faster way of
// finding the overlaps or of moving the cards must land every card on exactly the same place.
TEST_F(CardBoard, ACrowdPushedApartLandsEveryCardWhereItAlwaysHas)
{
    std::vector<Value> cards;
    for (int i = 0; i < 5; ++i) cards.push_back(make(i % 2 ? "cForest" : "cMountain", 3400 + 30 * i, 2900 + 7 * i));
    Value below = make("cCrystal", 3900, 2700);
    cards.push_back(below);
    for (int i = 1; i < 3; ++i) cards.push_back(below = make("cCrystal", 3900, 2700 + 41 * i, below));
    cards.push_back(make("cForest", 3940, 2760));
    cards.push_back(make("cForest", 4300, 3000));
    cards.push_back(make("cMountain", 4300, 3000));
    below = make("cCrystal", 4600, 2500);
    cards.push_back(below);
    cards.push_back(below = make("cCrystal", 4600, 2541, below));
    set(below, "locked", Value(true));
    cards.push_back(make("cCrystal", 4600, 2582, below));
    cards.push_back(make("cMountain", 4640, 2560));
    cards.push_back(make("cForest", 3200, 3695));
    cards.push_back(make("cMountain", 3230, 3697));
    cards.push_back(make("cForest", 2680, 3100));
    cards.push_back(make("cMountain", 2690, 3110));
    struct Place {
        double x, y;
    };
    const struct Frame {
        int frame;
        std::vector<Place> places;
    } frames[] = {
        {1,
         {{3400, 2900}, {3430, 2907}, {3460, 2914}, {3490, 2921}, {3520, 2928},
          {3900, 2700}, {3900, 2741}, {3900, 2782}, {3940, 2760}, {4300, 3000},
          {4300, 3000}, {4600, 2500}, {4600, 2541}, {4600, 2582}, {4640, 2560},
          {3200, 3695}, {3230, 3697}, {2680, 3100}, {2690, 3110}}},
        {2,
         {{3381, 2896}, {3413, 2902}, {3611, 3002}, {3370, 2841}, {3526, 2930},
          {3891, 2705}, {3891, 2746}, {3891, 2787}, {3949, 2755}, {4043, 3000},
          {4557, 3000}, {4597, 2495}, {4597, 2536}, {4597, 2577}, {4643, 2565},
          {3175, 3694}, {3255, 3698}, {2675, 3069}, {2719, 3141}}},
        {3,
         {{3357, 2892}, {3439, 2909}, {3618, 3008}, {3366, 2837}, {3520, 2925},
          {3881, 2698}, {3881, 2739}, {3881, 2780}, {3959, 2762}, {4043, 3000},
          {4557, 3000}, {4590, 2485}, {4590, 2526}, {4590, 2567}, {4650, 2575},
          {3163, 3693}, {3267, 3699}, {2675, 3059}, {2725, 3151}}},
        {5,
         {{3350, 2898}, {3433, 2914}, {3627, 3016}, {3361, 2821}, {3529, 2920},
          {3863, 2691}, {3863, 2732}, {3863, 2773}, {3977, 2769}, {4043, 3000},
          {4557, 3000}, {4572, 2469}, {4572, 2510}, {4572, 2551}, {4668, 2591},
          {3146, 3692}, {3284, 3700}, {2675, 3043}, {2733, 3167}}},
        {10,
         {{3324, 2933}, {3418, 2920}, {3639, 3030}, {3365, 2782}, {3553, 2904},
          {3845, 2682}, {3845, 2723}, {3845, 2764}, {3995, 2778}, {4043, 3000},
          {4557, 3000}, {4554, 2451}, {4554, 2492}, {4554, 2533}, {4686, 2609},
          {3139, 3692}, {3291, 3700}, {2675, 3014}, {2745, 3196}}},
        {20,
         {{3284, 2965}, {3433, 2940}, {3659, 3066}, {3366, 2738}, {3558, 2860},
          {3845, 2682}, {3845, 2723}, {3845, 2764}, {3995, 2778}, {4043, 3000},
          {4557, 3000}, {4545, 2440}, {4545, 2481}, {4545, 2522}, {4695, 2620},
          {3139, 3692}, {3291, 3700}, {2675, 3005}, {2749, 3205}}},
    };
    int stepped = 0;
    for (const Frame& want : frames) {
        game->step(want.frame - stepped);
        stepped = want.frame;
        ASSERT_EQ(want.places.size(), cards.size());
        for (size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(want.frame) + ", card " + std::to_string(i));
            EXPECT_EQ(num(cards[i], "x"), want.places[i].x);
            EXPECT_EQ(num(cards[i], "y"), want.places[i].y);
        }
    }
}

TEST_F(CardBoard, TwoCardsAtOnePointPartWithFinitePositions)
{
    const Value a = make("cForest", 3600, 2900);
    const Value b = make("cMountain", 3600, 2900);
    game->step(3);
    for (const Value& c : {a, b}) {
        EXPECT_TRUE(std::isfinite(num(c, "x")));
        EXPECT_TRUE(std::isfinite(num(c, "y")));
    }
    EXPECT_NE(num(a, "x"), num(b, "x"));
    // The card with the greater id went right.
    const Value greater = a.real() > b.real() ? a : b;
    EXPECT_GT(num(greater, "x"), 3600);
}

// Short of the pile's bound a push has the rules' full strength, however long: two cards laid a
// pixel apart part by twice the card's width over that pixel, far past what a pile's push may
// go in a frame.
TEST_F(CardBoard, TwoCardsLaidAPixelApartPartAtTheRulesFullStrength)
{
    const Value a = make("cForest", 3600, 2900);
    const Value b = make("cMountain", 3601, 2900);
    game->step(2);
    EXPECT_LT(num(a, "x"), 3600 - 64);
    EXPECT_GT(num(b, "x"), 3601 + 64);
    // Apart, each the other's way.
    EXPECT_LT(num(a, "x"), num(b, "x"));
}

// A save can lay a thousand overlapping cards on one spot, more than the board holds side by
// side, so the pile pushes itself apart every frame for ever. Past a bound no player's board
// reaches, the cards take turns at the board: a frame lets only a window of 128 of them look for
// the card they lie on and push (each push moves the pusher's stack and the other's), and the
// window goes round, so within a round of eight frames every card of the pile has moved. Round
// after round the pile spreads, and its cards stay on the board.
TEST_F(CardBoard, AHugePileTakesTurnsAtPushingSoAFrameMovesABoundedPartOfIt)
{
    constexpr int k_cards = 1000;
    std::vector<Value> pile;
    for (int i = 0; i < k_cards; ++i) pile.push_back(make(i % 2 ? "cForest" : "cMountain", 3600, 2900));
    // How far the pile's cards lie from their mean place, on the mean.
    const auto spread = [&] {
        double mx = 0, my = 0;
        for (const Value& c : pile) mx += num(c, "x"), my += num(c, "y");
        mx /= k_cards, my /= k_cards;
        double d = 0;
        for (const Value& c : pile) d += std::hypot(num(c, "x") - mx, num(c, "y") - my);
        return d / k_cards;
    };
    game->step(2);
    std::vector<bool> ever(k_cards, false);
    std::vector<double> spreads{spread()};
    constexpr int k_round = 8, k_rounds = 3;
    for (int frame = 0; frame < k_round * k_rounds; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<std::pair<double, double>> before;
        for (const Value& c : pile) before.emplace_back(num(c, "x"), num(c, "y"));
        game->step(1);
        int moved = 0;
        double travelled = 0;
        for (int i = 0; i < k_cards; ++i) {
            if (num(pile[i], "x") == before[i].first && num(pile[i], "y") == before[i].second) continue;
            ++moved;
            ever[i] = true;
            travelled += std::hypot(num(pile[i], "x") - before[i].first, num(pile[i], "y") - before[i].second);
        }
        // At most 128 cards push in a frame, and each push moves two single cards: without the
        // turns some 930 of the thousand move every frame.
        EXPECT_LE(moved, 2 * 128);
        EXPECT_GT(moved, 0);
        // Each card of a pile's push goes at most 64 pixels, so the frame's pushes move the pile's
        // cards no further in all than 128 pushes of two cards each that far: unheld, the pushes
        // of these first frames carry them some 110,000 to 200,000 pixels.
        EXPECT_LE(travelled, 128 * 2 * 64.0);
        if (frame + 1 == k_round) {
            // One round of turns covers the pile; a card held in a corner may stay put.
            EXPECT_GE(std::count(ever.begin(), ever.end(), true), 950);
        }
        if ((frame + 1) % k_round == 0) spreads.push_back(spread());
    }
    for (size_t i = 1; i < spreads.size(); ++i) EXPECT_GT(spreads[i], spreads[i - 1]) << "round " << i;
    // The cards lie on the playable space, 2600 to 5400 across and 2200 to 3800 down.
    for (int i = 0; i < k_cards; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(num(pile[i], "bbox_left"), 2600);
        EXPECT_LE(num(pile[i], "bbox_right"), 5400);
        EXPECT_GE(num(pile[i], "bbox_top"), 2200);
        EXPECT_LE(num(pile[i], "bbox_bottom"), 3800);
    }
}

// Once the pile is gone the board is an ordinary one again, within a round of turns over what is
// left of it (here one card): two cards laid a pixel apart part at the rules' full strength, some
// 500 pixels each in one frame, where a pile's turns would let each go no more than 64 pixels a
// push (twice that in a frame, as the pusher and as the other).
TEST_F(CardBoard, ABoardWhosePileIsGonePushesAtTheRulesFullStrengthAgain)
{
    std::vector<Value> pile;
    for (int i = 0; i < 1000; ++i) pile.push_back(make(i % 2 ? "cForest" : "cMountain", 3600, 2900));
    game->step(3);
    std::vector<double> before;
    for (const Value& c : pile) before.push_back(num(c, "x"));
    game->step(1);
    int moved = 0;
    for (size_t i = 0; i < pile.size(); ++i) moved += num(pile[i], "x") != before[i];
    ASSERT_LE(moved, 2 * 128) << "the pile takes turns";
    for (size_t i = 1; i < pile.size(); ++i) Call(s(), "instance_destroy", {pile[i]});
    game->step(3);
    // Below the card left of the pile, clear of it.
    const Value a = make("cForest", 3600, 3400);
    const Value b = make("cMountain", 3601, 3400);
    game->step(2);
    EXPECT_LT(num(a, "x"), 3600 - 2 * 2 * 64);
    EXPECT_GT(num(b, "x"), 3601 + 2 * 2 * 64);
}

// A pile laid in one frame is a pile from its second frame on, the first in which its cards can
// push (a card's stack is listed in its first frame, after the push): its cards, which would
// have pushed in the first frame but for their lists, count against the bound. Its second frame
// is so one of turns, where it was an ordinary one in which 320 cards pushed at the rules' full
// strength (each push moving two cards) and every card searched the pile.
TEST_F(CardBoard, APileLaidInOneFrameTakesTurnsFromItsSecondFrame)
{
    constexpr int k_cards = 1000;
    std::vector<Value> pile;
    for (int i = 0; i < k_cards; ++i) pile.push_back(make(i % 2 ? "cForest" : "cMountain", 3600, 2900));
    game->step(1);
    std::vector<std::pair<double, double>> before;
    for (const Value& c : pile) before.emplace_back(num(c, "x"), num(c, "y"));
    game->step(1);
    int moved = 0;
    for (int i = 0; i < k_cards; ++i) moved += num(pile[i], "x") != before[i].first || num(pile[i], "y") != before[i].second;
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 2 * 128);
}

// The frame in which a board first goes past the bound is the pile's from the card that goes
// past it on: the cards after it are off their turn, and neither search for the card they lie on
// nor have their stacks measured against the walls. The wall check of a stack clear of the walls
// clears its cards' wall marks, which is what shows it ran. In the pile's first frame half its
// cards are marked (a marked card does not push, so the bound is passed about two thirds of the
// way through the pile); the marked cards before that point lose their marks in that frame, and
// those after it keep them until their turn, within the next round of turns.
TEST_F(CardBoard, TheCardsAfterTheOneThatGoesPastTheBoundAreOffTheirTurnInThatFrame)
{
    constexpr int k_cards = 1000;
    std::vector<Value> pile;
    for (int i = 0; i < k_cards; ++i) {
        pile.push_back(make(i % 2 ? "cForest" : "cMountain", 3600, 2900));
        if (i % 2 == 1) set(pile.back(), "collidingWithWall", Value(true));
    }
    const auto marked = [&] {
        int n = 0;
        for (const Value& c : pile) n += var(c, "collidingWithWall").truthy();
        return n;
    };
    ASSERT_EQ(marked(), k_cards / 2);
    game->step(1);
    const int kept = marked();
    // Some 320 marked cards before the bound was passed had their stacks measured: stepped in
    // full, every one of the 500 would have been.
    EXPECT_LE(kept, k_cards / 2 - 250);
    EXPECT_GE(kept, 100) << "the marked cards after the bound keep their marks";
    // One round of turns of 128 cards a frame covers the thousand.
    game->step(8);
    EXPECT_EQ(marked(), 0);
}

TEST_F(CardBoard, ALooseCardOffThePlayableSpaceIsBackOnItAfterOneFrame)
{
    const struct Case {
        const char* what;
        double x, y;
    } cases[] = {{"west", 2400, 3000}, {"north", 4000, 2000}, {"south-east", 5600, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value card = make("cForest", c.x, c.y);
        game->step(1);
        // The playable space covers 2600 to 5400 across and 2200 to 3800 down.
        EXPECT_TRUE(num(card, "bbox_right") > 2600 && num(card, "bbox_left") < 5400 && num(card, "bbox_bottom") > 2200 &&
                    num(card, "bbox_top") < 3800)
            << num(card, "x") << ", " << num(card, "y");
        Call(s(), "instance_destroy", {card});
    }
}

TEST_F(CardBoard, AStackReachingTheWallIsPushedBackAndMarked)
{
    // The bottom wall as a solid band below the playable space (the room's walls carry no mask
    // of their own yet); a four-card stack measured down from 3700 reaches it.
    Value wall;
    for (int i = 0; i < count(object::oWall); ++i) {
        const Value w = Call(s(), "instance_find", {Value(object::oWall), Value(i)});
        if (var(w, "bottom").truthy()) wall = w;
    }
    ASSERT_FALSE(wall.is_undefined());
    set(wall, "sprite_index", Value(knl_asset::sprite::sPlayableSpace));
    set(wall, "mask_index", Value(knl_asset::sprite::sPlayableSpace));
    set(wall, "x", Value(2500));
    set(wall, "y", Value(3800));
    set(wall, "image_xscale", Value(3000));
    set(wall, "image_yscale", Value(100));
    std::vector<Value> cards{make("cCrystal", 3600, 3700)};
    for (int i = 1; i < 4; ++i) cards.push_back(make("cCrystal", 3600, 3700 + 41 * i, cards.back()));
    game->step(1);
    EXPECT_GT(num(wall, "bbox_bottom"), 3850);
    const double before = num(cards.front(), "y");
    game->step(1);
    // Pushed up by a quarter of the card's height, 400 (its mask taken back to its resting
    // scale), its distance to the playable space being 0.
    EXPECT_EQ(num(cards.front(), "y"), before - 100) << "pushed up, away from the wall";
    for (const Value& c : cards) EXPECT_TRUE(var(c, "collidingWithWall").truthy());
}

// A board walled everywhere: the carried card's search for clear ground gives up after the
// room's height each frame, and says so once.
TEST_F(CardBoard, TheClearanceSearchOfACarriedCardEndsOnAWalledBoard)
{
    const Value wall = Call(s(), "instance_find", {Value(object::oWall), Value(0)});
    set(wall, "sprite_index", Value(knl_asset::sprite::sPlayableSpace));
    set(wall, "mask_index", Value(knl_asset::sprite::sPlayableSpace));
    set(wall, "x", Value(-10000));
    set(wall, "y", Value(-20000));
    set(wall, "image_xscale", Value(30000));
    set(wall, "image_yscale", Value(40000));
    const Value card = make("cForest", 3600, 2900);
    game->step(1);
    point(4800, 3500);
    game->mouse_button(k_left, true);
    game->step(1);
    set(card, "state", Value("grabbed"));
    const size_t from = mark();
    game->step(2);
    EXPECT_EQ(text(card, "state"), "grabbed");
    EXPECT_TRUE(std::isfinite(num(card, "y")));
    EXPECT_EQ(lines_since(from, "found no clear place"), 1);
    game->mouse_button(k_left, false);
    game->step(1);
}

TEST_F(CardBoard, APlacedStackRebuildsItsMembersAndFindsANewTopWhenItsTopIsGone)
{
    const Value a = make("cCrystal", 3600, 2900);
    const Value b = make("cCrystal", 3600, 2941, a);
    const Value c = make("cCrystal", 3600, 2982, b);
    game->step(2);
    std::vector<double> members = stack_of(a);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], a.real()) << "itself first, then the others in the engine's order";
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<double>{a.real(), b.real(), c.real()}));
    Call(s(), "instance_destroy", {c});
    game->step(2);
    EXPECT_EQ(num(a, "cardTop"), b.real());
    EXPECT_EQ(num(b, "cardTop"), b.real());
    EXPECT_EQ(stack_of(a).size(), 2u);
    // Three placed cards claiming one top break apart into lone cards.
    const Value d = make("cForest", 4400, 2900), e = make("cForest", 4400, 3300), g = make("cForest", 4800, 3100);
    for (const Value& v : {d, e, g}) set(v, "cardTop", d);
    set(d, "cardsInStackChecked", Value(false));
    game->step(1);
    for (const Value& v : {d, e, g}) {
        EXPECT_EQ(num(v, "cardTop"), v.real());
        EXPECT_EQ(text(v, "state"), "placed");
    }
}

TEST_F(CardBoard, AStackedCardWhoseCardBelowIsGoneIsPlacedWhereItStands)
{
    const Value a = make("cCrystal", 3600, 2900);
    const Value b = make("cCrystal", 3600, 2941, a);
    game->step(2);
    const double y = num(b, "y");
    Call(s(), "instance_destroy", {a});
    game->step(1);
    EXPECT_EQ(text(b, "state"), "placed");
    EXPECT_EQ(num(b, "cardBelow"), -4);
    EXPECT_EQ(num(b, "depth"), 0);
    EXPECT_NEAR(num(b, "y"), y, 1);
}

// ---- jumps ----

TEST_F(CardBoard, CrystalsLeapingAtAFullChestLandAsOneNewStack)
{
    const Value chest = make("cStorageChest", 3600, 2900);
    set(chest, "storageChestContains", Value("cCrystal"));
    set(chest, "storageChestContainsCount", var(chest, "storageChestContainsCountMax"));
    game->step(1);
    std::vector<Value> crystals;
    for (int i = 0; i < 5; ++i) crystals.push_back(leap("cCrystal", 3900, 3100, chest));
    game->step(45);
    int placed = 0;
    for (const Value& c : crystals) {
        ASSERT_TRUE(exists(c));
        if (text(c, "state") == "placed") ++placed;
        EXPECT_EQ(num(c, "cardTop"), num(crystals.front(), "cardTop"));
    }
    EXPECT_EQ(placed, 1) << "one new stack, one bottom card";
    EXPECT_EQ(num(chest, "cardTop"), chest.real()) << "the chest stays alone";
}

TEST_F(CardBoard, TheVoidBossLandingOnTheBoardReleasesTwoShieldlings)
{
    const int before = cards_of("cVoidShieldling");
    const Value boss = leap("cVoidBoss", 3600, 2900, Value(noone()));
    game->step(40);
    EXPECT_EQ(text(boss, "state"), "placed");
    EXPECT_EQ(cards_of("cVoidShieldling"), before + 2);
}

TEST_F(CardBoard, ACardLeapingAtAStackLandsOnItsTop)
{
    const Value a = make("cCrystal", 3600, 2900);
    const Value b = make("cCrystal", 3600, 2941, a);
    game->step(2);
    const Value leaper = leap("cCrystal", 4000, 3200, a);
    game->step(40);
    EXPECT_EQ(text(leaper, "state"), "stacked");
    EXPECT_EQ(num(leaper, "cardBelow"), b.real());
    for (const Value& c : {a, b, leaper}) EXPECT_EQ(num(c, "cardTop"), leaper.real());
}

// ---- village slots ----

TEST_F(SlotDrop, ACardInASlotFollowsItsVillageAndIsFreedWhenTheVillageGoes)
{
    const Value village = make("cBogVillage", 3000, 2500);
    const Value slot = slot_at(3800, 3000, village);
    const Value building = make("cBlacksmith", 3900, 3100);
    set(building, "buildingSlotID", slot);
    set(slot, "slottedBuildingID", building);
    set(village, "villageCollapsed", Value(true));
    game->step(12);
    EXPECT_NEAR(num(building, "x"), 3800, 2) << "glides onto its slot";
    EXPECT_NEAR(num(building, "y"), 3000, 2);
    EXPECT_TRUE(var(building, "collapsed").truthy());
    // Set to 0.15 in its slot stage, eased back by 0.05 in its scale stage: drawn at 0.2.
    EXPECT_NEAR(num(building, "card_scale"), 0.2, 1e-9);

    Call(s(), "instance_destroy", {slot});
    Call(s(), "instance_destroy", {village});
    game->step(1);
    EXPECT_EQ(num(building, "buildingSlotID"), -1);
    EXPECT_FALSE(var(building, "collapsed").truthy());
    game->step(10);
    EXPECT_EQ(num(building, "card_scale"), num(building, "card_scale_base")) << "full-scale again";
}

} // namespace
