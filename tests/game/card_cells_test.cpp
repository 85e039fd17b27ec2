// The card step's reads in place, on kilnary's own board: a text compared where it lies answers as
// the general comparison of the value read by name, and the cells the step reads for its card
// follow every write, a variable first asked for before the card held it, and the instance a with
// block makes self.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/reference.h"
#include "engine/object/object_world.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "knl_assets.h"

namespace {

using knl::Value;

knl::Var g_key{"key"};
knl::Var g_state{"state"};
knl::Var g_cardStackY{"cardStackY"};
// A variable of the spellbook, which no card holds until it is written here.
knl::Var g_scrollbar{"scrollbar_dragging"};
knl::Var g_haze_whitelist{"hazeWhitelist"};

class CardCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board();
        ASSERT_TRUE(game);
        game->step(1);
        forest = cards_fixture::MakeCard(*game, "cForest", 300, 300);
        mountain = cards_fixture::MakeCard(*game, "cMountain", 600, 300);
    }
    static CInstance* instance(const Value& card) { return FindInstanceByIdObject(int32_t(card.real())); }

    std::unique_ptr<scenario::Scenario> game;
    Value forest, mountain;
};

TEST_F(CardCells, ATextComparedInPlaceAnswersAsTheComparisonOfTheValueRead)
{
    CInstance* card = instance(forest);
    ASSERT_NE(card, nullptr);
    struct Case {
        Value held;
        const char* text;
    };
    const Case cases[] = {
        {Value("cForest"), "cForest"}, {Value("cForest"), "cFores"},   {Value("cForest"), "cForestX"},
        {Value("cForest"), "cMountain"}, {Value("cForest"), "dForest"}, {Value(""), ""},
        {Value(""), "c"},              {Value("c"), "c"},            {Value(5), "5"},
        {Value(true), "1"},            {Value(-1), "cForest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held.is_string() ? c.held.text() : "(not a text)") + " vs " + c.text);
        ASSERT_TRUE(game->set_var(forest.real(), "key", c.held).ok);
        RValue result;
        knl::Frame f("card cells", card, card, result, 0, nullptr);
        const bool general = knl::EqualsText(f[g_key], c.text);
        EXPECT_EQ(card_step::text_is(f, g_key, c.text), general);
        // Asked again, from the cell the slot hint now points at.
        EXPECT_EQ(card_step::text_is(f, g_key, c.text), general);
    }
}

TEST_F(CardCells, CellsFollowWritesLateVariablesAndTheWithInstance)
{
    CInstance* card = instance(forest);
    ASSERT_NE(card, nullptr);
    RValue result;
    knl::Frame f("card cells", card, card, result, 0, nullptr);

    // A write between two reads is seen: the cell is read, not a value kept.
    const Value spacing = card_step::own(f, g_cardStackY);
    EXPECT_EQ(spacing.real(), Value(f[g_cardStackY]).real());
    f[g_cardStackY] = spacing + 7;
    EXPECT_EQ(card_step::own(f, g_cardStackY).real(), spacing.real() + 7);
    f[g_state] = "stacked";
    EXPECT_TRUE(card_step::text_is(f, g_state, "stacked"));
    f[g_state] = "placed";
    EXPECT_TRUE(card_step::text_is(f, g_state, "placed"));
    EXPECT_FALSE(card_step::text_is(f, g_state, "stacked"));

    // A variable the card does not hold yet is found once it is written.
    EXPECT_EQ(card_step::own_cell(f, g_scrollbar), nullptr);
    f[g_scrollbar] = true;
    ASSERT_NE(card_step::own_cell(f, g_scrollbar), nullptr);
    EXPECT_TRUE(card_step::own_flag(f, g_scrollbar));
    f[g_scrollbar] = false;
    EXPECT_FALSE(card_step::own_flag(f, g_scrollbar));

    // Inside a with block the other card is self, and its own variables are read.
    bool ran = false;
    knl::With(mountain, [&] {
        ran = true;
        EXPECT_TRUE(card_step::text_is(f, g_key, "cMountain"));
        EXPECT_EQ(card_step::own(f, g_key).text(), "cMountain");
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(card_step::text_is(f, g_key, "cForest"));
    EXPECT_EQ(card_step::own(f, g_key).text(), "cForest");
}

// A card's key is found in a global list of keys as array_contains finds it, however the list
// changes between two questions: an element written in place, the list replaced by another of
// the same length, a list with an element that is no text, and a key that changes.
TEST_F(CardCells, AKeyIsFoundInAGlobalListAsArrayContainsFindsIt)
{
    CInstance* card = instance(forest);
    ASSERT_NE(card, nullptr);
    RValue result;
    knl::Frame f("card cells", card, card, result, 0, nullptr);
    const auto agrees = [&](const char* what) {
        SCOPED_TRACE(what);
        const scenario::Answer want =
            game->call("array_contains", {Value(knl::global[g_haze_whitelist]), Value(f[g_key])});
        ASSERT_TRUE(want.ok) << want.error;
        // Asked twice: the second answer may come from what the first left.
        EXPECT_EQ(card_step::key_in(f, g_haze_whitelist), want.value.truthy());
        EXPECT_EQ(card_step::key_in(f, g_haze_whitelist), want.value.truthy());
        EXPECT_EQ(card_step::in_keys(g_haze_whitelist, Value(f[g_key])), want.value.truthy());
    };
    ASSERT_TRUE(game->set_var(forest.real(), "key", Value("cVoidNest")).ok);
    agrees("a key the shipped list holds");
    ASSERT_TRUE(game->set_var(forest.real(), "key", Value("cForest")).ok);
    agrees("a key it does not hold");
    knl::global[g_haze_whitelist][2] = Value("cForest");
    agrees("the key written into the list in place");
    knl::global[g_haze_whitelist][2] = Value("cFores");
    agrees("the key written over again");
    knl::global[g_haze_whitelist] = knl::Array({"cVoidNest", "cVoidHive", "cForest", "cFlameOfWar", "cFlame"});
    agrees("a new list of the same length");
    knl::global[g_haze_whitelist] = knl::Array({"cVoidNest", "cVoidHive", "cFlameOfWar", "cFlame", "cNest"});
    agrees("another without the key");
    knl::global[g_haze_whitelist] = knl::Array({Value(5), "cVoidHive", "cFlameOfWar", "cFlame", "cForest"});
    agrees("a list with a number");
    ASSERT_TRUE(game->set_var(forest.real(), "key", Value(5)).ok);
    agrees("a key that is a number");
    ASSERT_TRUE(game->set_var(forest.real(), "key", Value("cFlame")).ok);
    agrees("a key changed to another text");
}

// A sprite's width measured in place is the built-in's answer for every way of naming a sprite
// the built-in reads (a whole number, a 32- and a 64-bit integer, of which it takes the low 32
// bits, a sprite reference), for a slot past the table and for what is asked of the built-in
// (a fraction, a negative number, a number past 32 bits); with the name rebound to other code,
// that code answers.
TEST_F(CardCells, ASpritesWidthMeasuredInPlaceIsTheBuiltInsAnswer)
{
    const int32_t frame = knl_asset::sprite::sCardFrame;
    const auto integer = [](RValueKind kind, int64_t bits) {
        RValue v{};
        v.v64 = bits;
        v.kind = uint32_t(kind);
        return Value(v);
    };
    const struct {
        const char* what;
        Value spr;
    } cases[] = {
        {"a whole number", Value(double(frame))},
        {"the first slot", Value(0.0)},
        {"a slot past the table", Value(1.0e6)},
        {"a fraction", Value(frame + 0.75)},
        {"a negative number", Value(-1.0)},
        {"a number past 32 bits", Value(4294967296.0 + frame)},
        {"a 32-bit integer", integer(RValueKind::Int32, frame)},
        {"a 64-bit integer", integer(RValueKind::Int64, (int64_t(1) << 32) + frame)},
        {"a sprite reference", Value::Ref(int32_t(k_RefAssetBase) + int32_t(k_AssetSprite), frame)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const scenario::Answer want = game->call("sprite_get_width", {c.spr});
        ASSERT_TRUE(want.ok) << want.error;
        EXPECT_EQ(card_step::width_of_sprite(c.spr).real(), want.value.real());
    }
    EXPECT_GT(card_step::width_of_sprite(Value(double(frame))).real(), 0);

    BuiltinFn own = nullptr;
    const int32_t index = Builtin_IndexOf("sprite_get_width");
    Builtin_GetEntry(index, nullptr, &own, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_GE(Builtin_Find("sprite_get_width", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
        value_from_real(&result, 7);
        result.flags = 0;
    }), 0);
    const double rebound = card_step::width_of_sprite(Value(double(frame))).real();
    Builtin_Find("sprite_get_width", own);
    EXPECT_EQ(rebound, 7);
}

} // namespace
