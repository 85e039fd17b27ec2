// Cards as the board shows them in the game as it ships: kilnary's own data file, the board room,
// cards made by create_card from the shipped table and drawn only by the card draw manager. The
// draw event's own state (the bar's slide, the flash fade, the switch) shows which cards were
// drawn; a reference screenshot shows what they look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/gfx/batcher.h"
#include "engine/script/variable_names.h"
#include "game/scripts/folio/folio_draw.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/surface_pixels.h"
#include "tests/support/source_tree.h"
#include "tools/datapack/lib/bytecode_asm.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

class CardDrawing : public ::testing::Test {
protected:
    void start(bool pixels = false)
    {
        game = board_room::SmallBoard(pixels, cx, cy);
        ASSERT_TRUE(game);
    }
    // create_card by name, made by the game manager, without a leap (so it does not turn over).
    Value make(const char* key, double x, double y)
    {
        const scenario::Answer a =
            cards_fixture::CallAs(*game, cards_fixture::GameObject(*game), "create_card",
                                  {Value(key), Value(x), Value(y), Value(false), Value(), Value(), Value(), Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        return Call(*game, "instance_find", {Value(object::oCard),
                                             Value(Call(*game, "instance_number", {Value(object::oCard)}).to_int() - 1)});
    }
    double num(const Value& who, const char* name)
    {
        const scenario::Answer a = game->var(who.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value.real();
    }
    Value var(const Value& who, const char* name) { return game->var(who.real(), name).value; }
    void set(const Value& who, const char* name, const Value& v)
    {
        ASSERT_TRUE(game->set_var(who.real(), name, v).ok) << name;
    }
    // The radius the manager draws within, from the camera as it is now.
    double radius()
    {
        return board_room::Number(*game, "oCamera", "view_width") * 0.15 *
               std::floor(std::abs(board_room::Number(*game, "oCamera", "camDistTarget")) / 70.0);
    }
    // The element folio keeps for a markup: the same text gives the same element.
    Value element(const std::string& markup) { return Call(*game, "folio", {Value(markup)}); }

    std::unique_ptr<Scenario> game;
    double cx = 0, cy = 0;
};

// A flash fades by 0.2 in each frame its card is drawn and stands still while it is not: the
// probe of which cards the manager draws.
TEST_F(CardDrawing, OnlyCardsWithinTheRadiusAreDrawnAndTheirFlashFadesByAFifth)
{
    start();
    // Made apart, so that no push between overlapping cards moves them once they are placed.
    const Value near = make("cCrystal", cx, cy);
    const Value rim = make("cCrystal", cx + 600, cy);
    const Value inside = make("cCrystal", cx, cy + 600);
    // A nearer camera, so that the radius lies inside the board's bounds.
    board_room::Set(*game, "oCamera", "camDistTarget", Value(-140));
    game->step(2);
    const double r = radius();
    ASSERT_GT(r, 0);
    // Placed where the radius falls (create_card keeps a new card inside the board's bounds).
    set(rim, "x", Value(cx + r));
    set(inside, "y", Value(cy + r - 1));
    for (const Value& c : {near, rim, inside}) set(c, "flashAlpha", Value(1));
    const double expected[] = {0.8, 0.6, 0.4, 0.2, 0, 0};
    for (double e : expected) {
        SCOPED_TRACE(e);
        game->step(1);
        EXPECT_NEAR(num(near, "flashAlpha"), e, 1e-9);
        EXPECT_NEAR(num(inside, "flashAlpha"), e, 1e-9);
        // A card exactly on the radius is out.
        EXPECT_EQ(num(rim, "flashAlpha"), 1) << "the rim card at " << num(rim, "x") << "," << num(rim, "y")
                                              << ", the radius " << r << " from " << cx << "," << cy;
    }
    // Below 70 of camera distance the radius is nothing and no card is drawn.
    set(near, "flashAlpha", Value(1));
    board_room::Set(*game, "oCamera", "camDistTarget", Value(-60));
    if (std::abs(board_room::Number(*game, "oCamera", "camDistTarget")) < 70) {
        game->step(1);
        if (std::abs(board_room::Number(*game, "oCamera", "camDistTarget")) < 70) {
            EXPECT_EQ(num(near, "flashAlpha"), 1);
        }
    }
}

// The crafting bar slides out over timerLength drawn frames with the overshoot of its tween:
// 48.6 above its rest in the tenth drawn frame, 45 from the sixteenth.
TEST_F(CardDrawing, TheCraftingBarSlidesOutAndSettles)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    game->step(1);
    const double rest = num(card, "y") - 75;
    EXPECT_EQ(num(card, "timerY"), rest);
    EXPECT_EQ(num(card, "timerTimer"), 0);
    set(card, "recipeOutputKey", Value("cCrystal"));
    set(card, "timerStart", Value(600));
    set(card, "timer", Value(600));
    game->step(1);
    EXPECT_NEAR(num(card, "timerY"), rest, 1e-9);
    game->step(9);
    EXPECT_NEAR(num(card, "timerY"), rest - 48.6, 1e-6);
    game->step(6);
    EXPECT_NEAR(num(card, "timerY"), rest - 45, 1e-9);
    game->step(3);
    EXPECT_NEAR(num(card, "timerY"), rest - 45, 1e-9);
    // The craft over, the bar hides and its slide starts again next time.
    set(card, "recipeOutputKey", Value(-1));
    game->step(1);
    EXPECT_EQ(num(card, "timerTimer"), 0);
    EXPECT_EQ(num(card, "timerY"), rest);
}

// A new card that leaps out turns over: 5 frames down to nothing, flipping cleared on the sixth,
// upright 5 frames later; a wiggle of 1 at speed 0.2 dies in 20 frames.
TEST_F(CardDrawing, ANewCardTurnsOverAndAShakenCardSettles)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    set(card, "flipping", Value(true));
    set(card, "image_yscale", Value(1));
    game->step(5);
    EXPECT_NEAR(num(card, "image_yscale"), 0, 1e-6);
    EXPECT_TRUE(var(card, "flipping").truthy());
    game->step(1);
    EXPECT_FALSE(var(card, "flipping").truthy());
    game->step(5);
    EXPECT_NEAR(num(card, "image_yscale"), 1, 1e-6);

    set(card, "wiggleAmount", Value(1));
    set(card, "wiggleSpeed", Value(0.2));
    game->step(19);
    EXPECT_GT(num(card, "wiggleAmount"), 0);
    game->step(1);
    EXPECT_NEAR(num(card, "wiggleAmount"), 0, 1e-9);
    set(card, "image_angle", Value(5));
    game->step(1);
    EXPECT_NEAR(num(card, "image_angle"), 3, 1e-6);
}

// The cached texts are the elements folio gives for their markup, rebuilt when their source
// changes: hit points red at 1 of 5, white at 1 of 1; a custom name shown as typed, brackets and
// all, without a tag being read from it.
TEST_F(CardDrawing, TextCachesFollowTheirSourcesAndAPlayersNameStaysText)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    game->step(1);
    const std::string head = "[fSmall][fa_center][fa_middle]";
    EXPECT_EQ(var(card, "nameString"), element(head + "[c_white]" + var(card, "name").text()));
    EXPECT_FALSE(var(card, "folioCacheName").truthy());

    struct Case {
        double hp, current;
        const char* tag;
    };
    const Case cases[] = {{5, 1, "[c_red]"}, {5, 0, "[c_red]"}, {1, 1, "[c_white]"}, {5, 4, "[c_white]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.hp));
        set(card, "hp", Value(c.hp));
        set(card, "currentHP", Value(c.current));
        set(card, "folioCacheHP", Value(true));
        game->step(1);
        EXPECT_EQ(var(card, "hpString"),
                  element(head + c.tag + Call(*game, "string", {Value(c.current)}).text()));
    }

    const size_t before = game->debug_log().size() + game->log().size();
    set(card, "customCardName", Value("[scale]"));
    game->step(2);
    EXPECT_EQ(var(card, "customCardName").text(), "[scale]");
    EXPECT_EQ(var(card, "nameString"), element(head + "[c_white][[scale]"));
    EXPECT_EQ(game->debug_log().size() + game->log().size(), before);
    // Back to no custom name: the card's own name again.
    set(card, "customCardName", Value(""));
    game->step(1);
    EXPECT_EQ(var(card, "nameString"), element(head + "[c_white]" + var(card, "name").text()));
}

// The armour and attack numbers are put together in the draw. Each place keeps the library's
// element for its markup while the number, its colour tag and the font stay; a new number, tag
// or language, or a flush of the library's elements, gives the element of the new markup.
TEST_F(CardDrawing, NumberTextsFollowTheirNumberTagLanguageAndFlushes)
{
    start();
    const Value card = make("cFaerieFighter", cx, cy);
    set(card, "armor", Value(2));
    game->step(1);
    auto kept = [&](const char* place) {
        const Value held = var(card, place);
        return held.is_array() ? held.at(0) : Value();
    };
    auto markup = [&](const char* font, const char* tag, double n) {
        return std::string("[") + font + "][fa_center][fa_middle]" + tag + Call(*game, "string", {Value(n)}).text();
    };
    EXPECT_EQ(kept("drawArmorText"), element(markup("fSmall", "[c_white]", 2)));
    EXPECT_EQ(kept("drawAttackText"), element(markup("fSmall", "[c_white]", 1)));

    struct Case {
        const char* what;
        double attack, bonus, weakened;
        const char* tag;
        double shown;
    };
    const Case cases[] = {{"a new attack", 4, 0, 0, "[c_white]", 4},
                          {"a bonus", 4, 2, 0, "[#32ED9B]", 6},
                          {"weakened", 4, 2, 1, "[c_red]", 5},
                          {"back to plain", 1, 0, 0, "[c_white]", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(card, "attack", Value(c.attack));
        set(card, "attackBonus", Value(c.bonus));
        set(card, "weakened", Value(c.weakened));
        game->step(1);
        EXPECT_EQ(kept("drawAttackText"), element(markup("fSmall", c.tag, c.shown)));
        EXPECT_EQ(kept("drawArmorText"), element(markup("fSmall", "[c_white]", 2)));
    }

    const Value before = kept("drawArmorText");
    Call(*game, "folio_flush_everything", {});
    game->step(1);
    EXPECT_NE(kept("drawArmorText"), before);
    EXPECT_EQ(kept("drawArmorText"), element(markup("fSmall", "[c_white]", 2)));

    ASSERT_TRUE(game->set_global("currentLanguage", Value("german")).ok);
    game->step(1);
    EXPECT_EQ(kept("drawArmorText"), element(markup("fSmallALT", "[c_white]", 2)));
    EXPECT_EQ(kept("drawAttackText"), element(markup("fSmallALT", "[c_white]", 1)));
}

// A hit card grows by 0.3 and shrinks back by 0.05 a frame.
TEST_F(CardDrawing, AHitCardPulses)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    game->step(1);
    const double base = num(card, "card_scale_base");
    set(card, "damageTaken", Value(true));
    game->step(1);
    EXPECT_NEAR(num(card, "card_scale"), base + 0.25, 1e-9);
    EXPECT_FALSE(var(card, "damageTaken").truthy());
    game->step(5);
    EXPECT_NEAR(num(card, "card_scale"), base, 1e-9);
}

// A card without a switch is always on; a village's switch toggles once per press of the
// interact verb over it, and hands its new value to the buildings in its slots.
TEST_F(CardDrawing, AVillageSwitchTogglesOncePerPressAndPassesItOn)
{
    start(true);
    const Value crystal = make("cCrystal", cx + 200, cy);
    set(crystal, "productionToggled", Value(false));
    const Value village = make("cForestVillage", cx, cy + 60);
    const Value building = make("cBlacksmith", cx - 300, cy + 250);
    set(building, "productionToggled", Value(true));
    const Value slot = cards_fixture::MakeInstance(*game, object::oVillageSlot, cx, cy + 300);
    set(slot, "originVillage", village);
    // A slot ends with its outline; the village card stands in for one, and a number past the
    // village's count keeps the slot where it was put.
    set(slot, "origin", village);
    set(slot, "slot", Value(99));
    set(slot, "slottedBuildingID", building);
    // In the slot, the building has a switch of its own (without one it is always on).
    set(building, "buildingSlotID", slot);
    game->step(1);
    EXPECT_TRUE(var(crystal, "productionToggled").truthy());
    ASSERT_EQ(var(village, "type").text(), "Village");
    ASSERT_TRUE(var(village, "productionToggled").truthy());

    // The switch sits 26 above the bar's place, 20 more while the village is not crafting.
    const double b = num(village, "timerY") - 26 - 20;
    ASSERT_TRUE(game->mouse_move_board(cx, b)) << game->error();
    game->step(1);
    game->mouse_button(1, true);
    game->step(1);
    EXPECT_FALSE(var(village, "productionToggled").truthy());
    EXPECT_FALSE(var(building, "productionToggled").truthy());
    // Held, it does not toggle again.
    game->step(3);
    EXPECT_FALSE(var(village, "productionToggled").truthy());
    game->mouse_button(1, false);
    game->step(1);
    game->mouse_button(1, true);
    game->step(1);
    EXPECT_TRUE(var(village, "productionToggled").truthy());
    EXPECT_TRUE(var(building, "productionToggled").truthy());
}

// The board with cards of many kinds, against its reviewed reference (regenerated with
// KILNARY_UPDATE_GOLDENS set).
TEST_F(CardDrawing, ABoardOfCardsMatchesTheReference)
{
    start(true);
    // The village's tutorial and blueprint were had: the picture is of these cards alone.
    for (const char* shown : {"tutorialFirstVillage", "alchemistSpellGiven"})
        ASSERT_TRUE(game->set_global(shown, Value(true)).ok);
    const Value crafting = make("cCrystal", cx - 240, cy - 40);
    make("cForestVillage", cx - 80, cy - 40);
    const Value city = make("cFaerieCity0", cx + 80, cy - 40);
    set(city, "friendshipState", Value("Neutral"));
    set(city, "friendship", Value(var(city, "friendshipMax").real() * 0.5));
    const Value frozen = make("cFamiliar", cx + 240, cy - 40);
    set(frozen, "frozen", Value(true));
    const Value flipping = make("cCrystal", cx - 160, cy + 100);
    const Value flash = make("cCrystal", cx, cy + 100);
    const Value hurt = make("cCrystal", cx + 160, cy + 100);
    set(hurt, "hp", Value(5));
    set(hurt, "currentHP", Value(1));
    // The crafting card is given its recipe once its first recipe search has run, and the day
    // clock is held, so that its bar stands half full.
    game->step(1);
    set(crafting, "recipeOutputKey", Value("cCrystal"));
    set(crafting, "timerStart", Value(600));
    set(crafting, "timer", Value(300));
    ASSERT_TRUE(game->set_global("tutorialPauseTimer", Value(false)).ok);
    ASSERT_TRUE(game->set_global("daySpeed", Value(0)).ok);
    game->step(19);
    // Turning over shows the back; the flash shows at 0.6 after two drawn frames.
    set(flipping, "flipping", Value(true));
    set(flash, "flashAlpha", Value(1));
    game->step(2);
    const scenario::Comparison c =
        game->compare(kilnary_test::SourceDir() + "/tests/golden/scenario/cards_on_board.png", 2, 40);
    EXPECT_TRUE(c.ok) << c.message;
}

// The cards' names and numbers are plain white texts: drawn in the sprite batch among the
// cards' pictures, without a device draw of their own, they leave the pixels the text shader
// leaves. The texts the board's cards keep are drawn as a card draws them, each after a badge,
// onto a surface twice: as the game draws them, and with a page watcher set, which sends every
// text through the text shader (it is told of each page with the text's world matrix in force).
int g_pages_watched = 0;
void count_page(const Value&, const Value&) { ++g_pages_watched; }

// Members of a text and its model that its draw reads (slots are resolved at start-up).
knl::Var v_model{"model"}, v_xscale{"xscale"}, v_origin_x{"origin_x"}, v_blend_colour{"blend_colour"};
knl::Var v_fog_alpha{"fog_alpha"}, v_tw_do{"tw_do"}, v_last_drawn{"last_drawn"}, v_flushed{"flushed"};
knl::Var v_fit_scale{"fit_scale"}, v_height{"height"};
knl::Var v_draw{"draw"}, v_animation_blink{"animation_blink"}, v_animation_time{"animation_time"};
knl::Var v_animation_blink_state{"animation_blink_state"};

TEST_F(CardDrawing, PlainLabelsJoinTheSpriteBatchAndLeaveTheTextShadersPixels)
{
    start(true);
    std::vector<Value> cards;
    for (int i = 0; i < 4; ++i) {
        cards.push_back(make(i % 2 ? "cCrystal" : "cFamiliar", cx - 240 + 160 * i, cy - 40));
        const Value hurt = make("cCrystal", cx - 240 + 160 * i, cy + 110);
        set(hurt, "hp", Value(5));
        set(hurt, "currentHP", Value(1 + i));
        cards.push_back(hurt);
    }
    game->step(5);
    // The texts the cards made for their names and badges.
    std::vector<Value> labels;
    for (const Value& card : cards)
        for (const char* text : {"nameString", "valueString", "hpString"})
            if (const Value e = var(card, text); e.is_struct()) labels.push_back(e);
    ASSERT_GE(labels.size(), cards.size() * 2);
    struct Drawn {
        surface_pixels::Pixels pixels;
        int device_draws = 0;
    };
    // The texts in rows, each over a badge when asked (the badge first, as a card draws it).
    const auto draw = [&](bool watched, bool badges, const char* file) {
        Drawn out;
        out.pixels = surface_pixels::DrawOnSurface(*game, 320, 320, file, [&] {
            g_pages_watched = 0;
            folio_draw::SetPageWatch(watched ? count_page : nullptr);
            Batch_Flush();
            const int before = Batch_Stats().draw_calls;
            for (size_t i = 0; i < labels.size(); ++i) {
                const double x = 40 + double(i % 4) * 80, y = 20 + double(i / 4) * 40;
                if (badges)
                    Call(*game, "draw_sprite", {Value(knl_asset::sprite::sBadgeValue), Value(0), Value(x), Value(y)});
                folio_draw::Element(labels[i], Value(x), Value(y));
            }
            Batch_Flush();
            out.device_draws = Batch_Stats().draw_calls - before;
            folio_draw::SetPageWatch(nullptr);
        });
        return out;
    };
    const Drawn batched = draw(false, false, "labels_batched.bin");
    const Drawn through_text = draw(true, false, "labels_text.bin");
    EXPECT_EQ(g_pages_watched, int(labels.size()));
    // The texts share the small font's page: one batch in all, where each text through the
    // text shader is a device draw of its own.
    EXPECT_EQ(batched.device_draws, 1) << "the plain texts were not drawn in one batch";
    EXPECT_GE(through_text.device_draws, int(labels.size()));
    EXPECT_GT(surface_pixels::Covered(batched.pixels), 500);
    EXPECT_EQ(surface_pixels::Differing(batched.pixels, through_text.pixels, 0), 0)
        << "the batch and the text shader left different pixels";
    // Over the badges, the texts keep their place in the order of drawing.
    const Drawn badged = draw(false, true, "badges_batched.bin");
    const Drawn badged_text = draw(true, true, "badges_text.bin");
    EXPECT_GT(surface_pixels::Differing(badged.pixels, batched.pixels, 0), 500) << "no badge was drawn";
    // The small font's glyphs lie on the cards' page, so a badge and the number over it go on in
    // the same batch: a card does not switch texture for its texts.
    EXPECT_EQ(badged.device_draws, 1) << "the badges and the texts over them were not drawn in one batch";
    EXPECT_EQ(surface_pixels::Differing(badged.pixels, badged_text.pixels, 0), 0)
        << "the texts over the badges differ between the batch and the text shader";
}

// A text many cards share is drawn again from what its last draw left: the same pixels in the
// same place as a draw made afresh, and never once a member the draw reads has changed since.
TEST_F(CardDrawing, ATextDrawnAgainLeavesTheFreshDrawsPixelsAndAChangeMakesItDrawAfresh)
{
    start(true);
    const Value card = make("cCrystal", cx, cy);
    const Value hurt = make("cFamiliar", cx + 160, cy);
    set(hurt, "hp", Value(5));
    set(hurt, "currentHP", Value(2));
    game->step(5);
    const Value name = var(card, "nameString"), hp = var(hurt, "hpString");
    ASSERT_TRUE(name.is_struct());
    ASSERT_TRUE(hp.is_struct());
    // Each text at four places: kept from its second draw on, or every draw made afresh.
    const auto rows = [&](bool afresh, const char* file) {
        return surface_pixels::DrawOnSurface(*game, 420, 200, file, [&] {
            folio_draw::ForgetDraws();
            for (int i = 0; i < 4; ++i)
                for (const Value* text : {&name, &hp}) {
                    if (afresh) folio_draw::ForgetDraws();
                    folio_draw::Element(*text, Value(60.0 + 100 * i + 0.75 * i), Value(text == &name ? 50 : 140.75));
                }
            Batch_Flush();
        });
    };
    const surface_pixels::Pixels again = rows(false, "texts_again.bin");
    const surface_pixels::Pixels afresh = rows(true, "texts_afresh.bin");
    EXPECT_GT(surface_pixels::Covered(again), 300);
    EXPECT_EQ(surface_pixels::Differing(again, afresh, 0), 0) << "a text drawn again left other pixels";

    // What a draw reads, each changed after the text was kept: the next draw is made afresh, and
    // once put back the text is kept again.
    const Value model = Value(name[v_model]);
    ASSERT_TRUE(model.is_struct());
    struct Change {
        const Value* on;
        const char* what;
        const knl::Var& member;
        Value to;
    };
    const Change changes[] = {
        {&name, "xscale", v_xscale, Value(2)},
        {&name, "origin_x", v_origin_x, Value(7)},
        {&name, "blend_colour", v_blend_colour, Value(255)},
        {&name, "fog_alpha", v_fog_alpha, Value(0.5)},
        {&name, "tw_do", v_tw_do, Value(true)},
        {&name, "last_drawn", v_last_drawn, Value(-1000)},
        {&name, "flushed", v_flushed, Value(true)},
        {&model, "the model's fit_scale", v_fit_scale, Value(0.5)},
        {&model, "the model's height", v_height, Value(300)},
        {&model, "the model's flushed", v_flushed, Value(true)},
    };
    surface_pixels::DrawOnSurface(*game, 64, 64, "texts_changed.bin", [&] {
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            const knl::Var& member = c.member;
            folio_draw::ForgetDraws();
            // A text is kept from its second draw at one time: the first is only noted.
            folio_draw::Element(name, Value(30), Value(30));
            EXPECT_FALSE(folio_draw::DrawAgain(name, Value(30), Value(30)));
            folio_draw::Element(name, Value(30), Value(30));
            EXPECT_TRUE(folio_draw::DrawAgain(name, Value(31), Value(30))) << "the text was not kept";
            const Value was = Value((*c.on)[member]);
            (*c.on)[member] = c.to;
            EXPECT_FALSE(folio_draw::DrawAgain(name, Value(32), Value(30)));
            (*c.on)[member] = was;
            EXPECT_TRUE(folio_draw::DrawAgain(name, Value(33), Value(30)));
        }
        // The element's member map grown and its members moved (a dozen members it never had, and
        // one taken away again): where the kept draw last found each member is stale, and the
        // draw again still reads the members themselves, so it draws as before while they stay
        // and a change of one is still seen.
        folio_draw::ForgetDraws();
        folio_draw::Element(name, Value(30), Value(30));
        folio_draw::Element(name, Value(30), Value(30));
        ASSERT_TRUE(folio_draw::DrawAgain(name, Value(31), Value(30))) << "the text was not kept";
        for (int i = 0; i < 12; ++i)
            Call(*game, "variable_struct_set", {name, Value("reshaped_" + std::to_string(i)), Value(i)});
        Call(*game, "variable_struct_remove", {name, Value("reshaped_0")});
        EXPECT_TRUE(folio_draw::DrawAgain(name, Value(32), Value(30))) << "a member the draw never reads";
        const Value scale = Value(name[v_xscale]);
        name[v_xscale] = Value(2);
        EXPECT_FALSE(folio_draw::DrawAgain(name, Value(33), Value(30))) << "a changed member in a reshaped map";
        name[v_xscale] = scale;
        EXPECT_TRUE(folio_draw::DrawAgain(name, Value(34), Value(30)));
        // A text through the text shader (a page watcher set) is never drawn from what was kept.
        folio_draw::SetPageWatch(count_page);
        EXPECT_FALSE(folio_draw::DrawAgain(name, Value(34), Value(30)));
        folio_draw::SetPageWatch(nullptr);
        Batch_Flush();
    });
}

// A text drawn once a frame (a card's own name or number) is kept at its second frame and drawn
// again from the third: its clock, its stamp and its blink move frame by frame as a draw in full
// moves those of a text made beside it at the same time, and its pixels are a full draw's.
TEST_F(CardDrawing, ATextDrawnOnceAFrameIsDrawnAgainInLaterFramesAsItsFullDrawWouldDrawIt)
{
    start(true);
    game->step(2);
    const Value kept = element("[fSmall][c_white]Seventy seven");
    const Value full = element("[fSmall][c_white]Seventy eight");
    ASSERT_TRUE(kept.is_struct());
    ASSERT_TRUE(full.is_struct());
    // Two frames on and three off: the blink state changes as the clock moves.
    for (const Value* text : {&kept, &full}) (*text)[v_animation_blink](2, 3, 0);
    folio_draw::ForgetDraws();
    const knl::Var* const moved[] = {&v_animation_time, &v_last_drawn, &v_animation_blink_state};
    bool blinked[2] = {false, false};
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        game->step(1);
        // The text library's draw, drawn again once kept, beside the other text's own draw method
        // (which always draws in full); then both by their draw methods.
        const surface_pixels::Pixels by_library = surface_pixels::DrawOnSurface(*game, 240, 70, "once_kept.bin", [&] {
            if (frame < 2) folio_draw::Element(kept, Value(20), Value(20));
            else EXPECT_TRUE(folio_draw::DrawAgain(kept, Value(20), Value(20))) << "not drawn again";
            full[v_draw](Value(20), Value(50));
            Batch_Flush();
        });
        for (const knl::Var* member : moved) {
            const Value a = Value(kept[*member]), b = Value(full[*member]);
            EXPECT_EQ(a.raw().kind, b.raw().kind) << member->name();
            EXPECT_EQ(a.raw().real, b.raw().real) << member->name();
        }
        blinked[Value(kept[v_animation_blink_state]).truthy() ? 1 : 0] = true;
        const surface_pixels::Pixels in_full = surface_pixels::DrawOnSurface(*game, 240, 70, "once_full.bin", [&] {
            kept[v_draw](Value(20), Value(20));
            full[v_draw](Value(20), Value(50));
            Batch_Flush();
        });
        EXPECT_GT(surface_pixels::Covered(by_library), 100);
        EXPECT_EQ(surface_pixels::Differing(by_library, in_full, 0), 0) << "a text drawn again left other pixels";
    }
    EXPECT_TRUE(blinked[0] && blinked[1]) << "the blink never changed";
}

// Every cell a kept draw is checked against, changed alone through the general writes (a member
// of the element, of its model, of the page shown or of one of the page's vertex buffers, an item
// of the element's curve, of the model's pages or of the page's buffers), makes the next draw of
// the text a fresh one, and put back lets it be drawn again: the recheck reads each of them.
TEST_F(CardDrawing, AChangeOfAnyCellAKeptDrawReadsMakesTheTextDrawAfresh)
{
    start(true);
    const Value card = make("cCrystal", cx, cy);
    game->step(5);
    const Value name = var(card, "nameString");
    ASSERT_TRUE(name.is_struct());
    const auto get = [&](const Value& s, const char* member) {
        return Call(*game, "variable_struct_get", {s, Value(member)});
    };
    const Value model = get(name, "model");
    ASSERT_TRUE(model.is_struct());
    const Value pages = get(model, "pages_array");
    const int shown = get(name, "__page").to_int();
    const Value page = Call(*game, "array_get", {pages, Value(shown)});
    const Value buffers = get(page, "vertex_buffer_array");
    ASSERT_TRUE(page.is_struct());
    ASSERT_GE(Call(*game, "array_length", {buffers}).real(), 1);
    const Value buffer = Call(*game, "array_get", {buffers, Value(0)});
    const Value curve = get(name, "bezier_array");

    // A cell as the table names it: a member of a struct, or an item of an array.
    struct Cell {
        std::string what;
        Value on;
        std::string member;
        int item;
    };
    std::vector<Cell> cells;
    for (const char* m : {"flushed", "text", "model_cache_name_dirty", "model", "last_drawn",
                          "animation_blink_on_duration", "animation_blink_off_duration", "animation_time",
                          "animation_blink_time_offset", "animation_blink_state", "tw_do", "blend_colour", "blend_alpha",
                          "fog_alpha", "bezier_array", "__page", "origin_x", "origin_y", "xscale", "yscale", "angle"})
        cells.push_back({std::string("the element's ") + m, name, m, -1});
    for (const char* m : {"flushed", "__generation", "uses_standard_font", "uses_msdf_font", "pages_array", "height",
                          "fit_scale", "valign"})
        cells.push_back({std::string("the model's ") + m, model, m, -1});
    cells.push_back({"the page's vertex_buffer_array", page, "vertex_buffer_array", -1});
    for (const char* m : {"shader", "vertex_buffer", "texture"})
        cells.push_back({std::string("the vertex buffer's ") + m, buffer, m, -1});
    for (int i = 0; i < 6; ++i) cells.push_back({"curve item " + std::to_string(i), curve, "", i});
    cells.push_back({"the model's page shown", pages, "", shown});
    cells.push_back({"the page's first buffer", buffers, "", 0});

    const auto read = [&](const Cell& c) {
        return c.item < 0 ? get(c.on, c.member.c_str()) : Call(*game, "array_get", {c.on, Value(c.item)});
    };
    const auto write = [&](const Cell& c, const Value& v) {
        if (c.item < 0)
            Call(*game, "variable_struct_set", {c.on, Value(c.member), v});
        else
            Call(*game, "array_set", {c.on, Value(c.item), v});
    };
    surface_pixels::DrawOnSurface(*game, 64, 64, "texts_every_cell.bin", [&] {
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.what);
            folio_draw::ForgetDraws();
            folio_draw::Element(name, Value(30), Value(30));
            folio_draw::Element(name, Value(30), Value(30));
            ASSERT_TRUE(folio_draw::DrawAgain(name, Value(31), Value(30))) << "the text was not kept";
            const Value was = read(c);
            // A value none of the cells holds: a number where a reference or a truth value lies,
            // a string where a number lies.
            write(c, was.is_number() ? Value("changed") : Value(12345.5));
            EXPECT_FALSE(folio_draw::DrawAgain(name, Value(32), Value(30)));
            write(c, was);
            EXPECT_TRUE(folio_draw::DrawAgain(name, Value(33), Value(30))) << "not kept again once put back";
        }
        Batch_Flush();
    });
}

// A write through each of the ways a script writes a struct's member or an array's item makes the
// next draw of a kept text a fresh one, and the value put back lets it be drawn again: game code's
// assignment and compound assignment, the bytecode machine, the variable built-ins, the array
// built-ins, an array item assigned in game code and a cell written where it is held. And a kept
// draw reads each member where the struct holds it now: a member taken away and given back holds
// its value in another cell, and a change of that cell is seen; a member of the element's or the
// model's own under the name of its class's draw makes it draw otherwise, and so afresh.
TEST_F(CardDrawing, AWriteThroughEveryWritePathMakesTheNextDrawFresh)
{
    start(true);
    const Value card = make("cCrystal", cx, cy);
    game->step(5);
    Value name = var(card, "nameString");
    ASSERT_TRUE(name.is_struct());
    const auto get = [&](const Value& s, const char* member) {
        return Call(*game, "variable_struct_get", {s, Value(member)});
    };
    const Value model = get(name, "model");
    Value curve = get(name, "bezier_array");
    ASSERT_TRUE(model.is_struct());
    ASSERT_TRUE(curve.is_array());
    const Value scale = get(name, "xscale"), bend = Call(*game, "array_get", {curve, Value(0)});
    ASSERT_TRUE(scale.is_number());
    ASSERT_TRUE(bend.is_number());
    // The element's xscale written in bytecode, the element the code's self.
    const auto run_bytecode = [&](const std::string& listing) {
        datapack::AssembledCode code;
        std::string error;
        ASSERT_TRUE(datapack::assemble_listing(listing, &code, &error)) << error;
        for (const auto& use : code.variables) {
            const int32_t id = Variable_FindOrAddInstanceSlot(use.name.c_str());
            uint32_t word;
            std::memcpy(&word, &code.bytes[use.offset + 4], 4);
            word = (word & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu);
            std::memcpy(&code.bytes[use.offset + 4], &word, 4);
        }
        auto* bytes = new uint8_t[code.bytes.size()];
        std::memcpy(bytes, code.bytes.data(), code.bytes.size());
        VMBuffer buffer(bytes, int32_t(code.bytes.size()), true);
        RValue result;
        value_from_undefined(&result);
        auto* self = reinterpret_cast<CInstance*>(name.object());
        VM_ExecuteBuffer(&buffer, "a write in bytecode", self, self, &result, nullptr);
        free_value(&result);
    };
    const auto held = [&](const Value& s, const char* member) {
        RValue* cell = s.object()->FindMemberById(Variable_FindOrAddInstanceSlot(member));
        EXPECT_NE(cell, nullptr) << member;
        return cell;
    };
    const auto put_back = [&] {
        Call(*game, "variable_struct_set", {name, Value("xscale"), scale});
        Call(*game, "array_set", {curve, Value(0), bend});
    };
    struct Path {
        const char* what;
        std::function<void()> write;
        std::function<void()> undo;
    };
    const Path paths[] = {
        {"an assignment in game code", [&] { name[v_xscale] = Value(2.5); }, put_back},
        {"a compound assignment in game code", [&] { name[v_xscale] += Value(1.5); }, put_back},
        {"a write in bytecode", [&] { run_bytecode("push.d 2.500000\npop.v.d $xscale$ ;self\nexit.i\n"); },
         put_back},
        {"variable_struct_set", [&] { Call(*game, "variable_struct_set", {name, Value("xscale"), Value(2.5)}); },
         put_back},
        {"variable_struct_set_pre", [&] { Call(*game, "variable_struct_set_pre", {name, Value("xscale"), Value(2.5)}); },
         put_back},
        {"array_set on the curve", [&] { Call(*game, "array_set", {curve, Value(0), Value(0.25)}); }, put_back},
        {"array_copy into the curve",
         [&] {
             const Value from = Call(*game, "array_create", {Value(1), Value(0.25)});
             Call(*game, "array_copy", {curve, Value(0), from, Value(0), Value(1)});
         },
         put_back},
        {"a curve item assigned in game code", [&] { curve[0] = Value(0.25); }, put_back},
        {"a held cell of the element", [&] { held(name, "xscale")->real = 2.5; }, put_back},
        {"a held cell of the model", [&] { held(model, "fit_scale")->real *= 0.5; },
         [&, fit = get(model, "fit_scale")] { Call(*game, "variable_struct_set", {model, Value("fit_scale"), fit}); }},
        {"a draw of the element's own",
         [&] { Call(*game, "variable_struct_set", {name, Value("draw"), Value(1)}); },
         [&] { Call(*game, "variable_struct_remove", {name, Value("draw")}); }},
        {"a draw of the model's own",
         [&] { Call(*game, "variable_struct_set", {model, Value("draw"), Value(1)}); },
         [&] { Call(*game, "variable_struct_remove", {model, Value("draw")}); }},
    };
    surface_pixels::DrawOnSurface(*game, 64, 64, "texts_every_path.bin", [&] {
        const auto kept = [&] {
            folio_draw::ForgetDraws();
            folio_draw::Element(name, Value(30), Value(30));
            folio_draw::Element(name, Value(30), Value(30));
            return folio_draw::DrawAgain(name, Value(31), Value(30));
        };
        for (const Path& p : paths) {
            SCOPED_TRACE(p.what);
            ASSERT_TRUE(kept()) << "the text was not kept";
            p.write();
            EXPECT_FALSE(folio_draw::DrawAgain(name, Value(32), Value(30))) << "a kept draw missed the write";
            p.undo();
            EXPECT_TRUE(folio_draw::DrawAgain(name, Value(33), Value(30))) << "not kept again once put back";
        }
        // The element's xscale taken away and given back as it was, in a new cell (another member
        // made in between takes the cell it had, with the same value): drawn again as before, and
        // a write into the member's new cell is seen.
        ASSERT_TRUE(kept());
        Call(*game, "variable_struct_remove", {name, Value("xscale")});
        EXPECT_FALSE(folio_draw::DrawAgain(name, Value(32), Value(30))) << "a member taken away";
        Call(*game, "variable_struct_set", {name, Value("in_the_old_cell"), scale});
        Call(*game, "variable_struct_set", {name, Value("xscale"), scale});
        EXPECT_TRUE(folio_draw::DrawAgain(name, Value(33), Value(30))) << "the member given back as it was";
        held(name, "xscale")->real = 2.5;
        EXPECT_FALSE(folio_draw::DrawAgain(name, Value(34), Value(30))) << "a write into the new cell";
        put_back();
        Call(*game, "variable_struct_remove", {name, Value("in_the_old_cell")});
        EXPECT_TRUE(folio_draw::DrawAgain(name, Value(35), Value(30)));
        Batch_Flush();
    });
}

// Texts drawn in turn are each drawn again, whatever their addresses: the kept draws are found by
// the element's address, and two texts that fell into one place of that table once put each
// other out at every draw, so that a board of two kinds of card drew both names afresh for
// every card. Of some hundred texts, the three that share a place with the most others are
// drawn in turn, each at two places a round.
TEST_F(CardDrawing, TextsDrawnInTurnAreEachDrawnAgainWhateverTheirAddresses)
{
    start(true);
    game->step(2);
    std::vector<Value> texts;
    for (int i = 0; i < 130; ++i) texts.push_back(element("[c_white]turn " + std::to_string(i)));
    // The place of the table an address falls into, as the kept draws find it.
    const auto place = [](const Value& v) { return (reinterpret_cast<uintptr_t>(v.object()) >> 4) % 64; };
    std::vector<std::vector<Value>> by_place(64);
    for (const Value& t : texts) by_place[place(t)].push_back(t);
    const auto& crowded = *std::max_element(by_place.begin(), by_place.end(),
                                            [](const auto& a, const auto& b) { return a.size() < b.size(); });
    ASSERT_GE(crowded.size(), 3u) << "no three of the texts share a place";
    surface_pixels::DrawOnSurface(*game, 64, 64, "texts_in_turn.bin", [&] {
        folio_draw::ForgetDraws();
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE("round " + std::to_string(round) + ", text " + std::to_string(i));
                const Value& text = crowded[i];
                // Kept from the second draw at one time on, as a text alone is.
                if (round > 0) EXPECT_TRUE(folio_draw::DrawAgain(text, Value(10), Value(10)));
                else folio_draw::Element(text, Value(10), Value(10));
                folio_draw::Element(text, Value(20), Value(20));
            }
        Batch_Flush();
    });
}

// A text wholly outside the view puts nothing into the batch; one across an edge of the view is
// drawn whole, as the text shader draws it.
TEST_F(CardDrawing, ATextOutsideTheViewAddsNoQuadsAndOneAcrossItsEdgeDrawsWhole)
{
    start(true);
    const Value card = make("cCrystal", cx, cy);
    game->step(5);
    const Value name = var(card, "nameString");
    ASSERT_TRUE(name.is_struct());
    const auto drawn = [&](bool through_text, const std::vector<std::pair<double, double>>& places, int* vertices,
                           const char* file) {
        return surface_pixels::DrawOnSurface(*game, 200, 120, file, [&] {
            folio_draw::ForgetDraws();
            folio_draw::SetPageWatch(through_text ? count_page : nullptr);
            Batch_Flush();
            const int before = Batch_Stats().vertices;
            for (const auto& [x, y] : places) folio_draw::Element(name, Value(x), Value(y));
            Batch_Flush();
            *vertices = Batch_Stats().vertices - before;
            folio_draw::SetPageWatch(nullptr);
        });
    };
    int vertices = 0, unused = 0;
    // Far off each side of the 200 by 120 surface.
    drawn(false, {{-400, 60}, {600, 60}, {100, -300}, {100, 420}}, &vertices, "texts_outside.bin");
    EXPECT_EQ(vertices, 0) << "a text outside the view went into the batch";
    // Across each edge: centred on it, centred just outside it (a few pixels of the text still
    // inside), and a hair inside the corners.
    const std::vector<std::pair<double, double>> edges = {{0, 60},   {200, 60},  {100, 0},   {100, 120},
                                                          {-12, 30}, {212, 90},  {60, -5},   {140, 125},
                                                          {2, 2},    {198, 118}};
    const surface_pixels::Pixels batched = drawn(false, edges, &vertices, "texts_edges.bin");
    EXPECT_GT(vertices, 0);
    const surface_pixels::Pixels shader = drawn(true, edges, &unused, "texts_edges_shader.bin");
    EXPECT_GT(surface_pixels::Covered(batched), 100);
    EXPECT_EQ(surface_pixels::Differing(batched, shader, 0), 0) << "a text across an edge was cut";
}

// A burn draws 51 times, its progress 0 to 1 in steps of 0.02, and is gone after its 51st draw;
// it turns by its own speed each drawn frame.
TEST_F(CardDrawing, ABurnEndsAfterItsFiftyFirstDraw)
{
    // On the graphics device, where the burn shader's uniforms are found.
    start(true);
    for (const char* key : {"cCrystal", "cWitch"}) {
        SCOPED_TRACE(key);
        const Value burn = cards_fixture::MakeInstance(*game, object::oCardBurn, cx, cy);
        set(burn, "key", Value(key));
        set(burn, "sprite", Value(knl_asset::sprite::sCardCrystal));
        set(burn, "color", Value(16777215));
        set(burn, "card_scale", Value(0.5));
        set(burn, "z", Value(0));
        for (const char* u : {"Value", "PosX", "PosY", "texture"}) EXPECT_GE(num(burn, u), 0) << u;
        EXPECT_GE(num(burn, "burnXStart"), 0.1);
        EXPECT_LE(num(burn, "burnXStart"), 0.3);
        const double spin = num(burn, "rotateSpd");
        game->step(50);
        ASSERT_TRUE(Call(*game, "instance_exists", {burn}).truthy());
        EXPECT_NEAR(num(burn, "timer"), 1, 1e-9);
        EXPECT_NEAR(num(burn, "image_angle"), 50 * spin, 1e-3);
        game->step(1);
        EXPECT_FALSE(Call(*game, "instance_exists", {burn}).truthy());
    }
}

// A flash follows its card one depth in front at its raised place, loses 0.075 a step and ends
// on its 15th step, or at once when its card goes.
TEST_F(CardDrawing, ACardFlashFadesFollowsAndDiesWithItsCard)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    game->step(1);
    // Under the pointer the card rises on its lift; the flash takes its raised place.
    ASSERT_TRUE(game->mouse_move_board(num(card, "x"), num(card, "y"))) << game->error();
    game->step(4);
    const Value flash = cards_fixture::MakeInstance(*game, object::oCardFlash, 0, 0);
    set(flash, "origin", card);
    game->step(1);
    EXPECT_NEAR(num(flash, "image_alpha"), 0.925, 1e-6);
    EXPECT_GT(num(card, "z"), 0);
    EXPECT_EQ(num(flash, "x"), num(card, "x"));
    EXPECT_NEAR(num(flash, "y"), num(card, "y") - num(card, "z"), 1e-3) << "positions are kept in single precision";
    EXPECT_EQ(num(flash, "depth"), num(card, "depth") - 1);
    EXPECT_NEAR(num(flash, "image_yscale"), 1.008, 1e-6);
    game->step(13);
    ASSERT_TRUE(Call(*game, "instance_exists", {flash}).truthy());
    game->step(1);
    EXPECT_FALSE(Call(*game, "instance_exists", {flash}).truthy());

    const Value second = cards_fixture::MakeInstance(*game, object::oCardFlash, 0, 0);
    set(second, "origin", card);
    game->step(1);
    Call(*game, "instance_destroy", {card});
    game->step(1);
    EXPECT_FALSE(Call(*game, "instance_exists", {second}).truthy());
}

// The alarm flash fades by 0.035 a step without a clamp and follows the view; the armour effect
// shrinks, sparkles on the witch card at step 11 and ends at step 63.
TEST_F(CardDrawing, TheAlertFadesAndTheArmourEffectRunsItsCourse)
{
    start();
    ASSERT_EQ(Call(*game, "instance_number", {Value(object::oAlert)}).to_int(), 1);
    board_room::Set(*game, "oAlert", "image_alpha", Value(0.85));
    game->step(1);
    EXPECT_NEAR(board_room::Number(*game, "oAlert", "image_alpha"), 0.815, 1e-6);
    EXPECT_EQ(board_room::Number(*game, "oAlert", "x"), board_room::ViewX(*game));
    game->step(23);
    EXPECT_GT(board_room::Number(*game, "oAlert", "image_alpha"), 0);
    game->step(1);
    EXPECT_NEAR(board_room::Number(*game, "oAlert", "image_alpha"), -0.025, 1e-6);
    game->step(3);
    EXPECT_NEAR(board_room::Number(*game, "oAlert", "image_alpha"), -0.025, 1e-6);

    const Value witch = make("cCrystal", cx, cy);
    ASSERT_TRUE(game->set_global("witchCard", witch).ok);
    game->step(1);
    const Value effect = cards_fixture::MakeInstance(*game, object::oArmorGain, cx, cy);
    set(effect, "origin", witch);
    const int flashes = Call(*game, "instance_number", {Value(object::oCardFlash)}).to_int();
    game->step(10);
    EXPECT_NEAR(num(effect, "image_xscale"), 1.25, 1e-6);
    EXPECT_EQ(Call(*game, "instance_number", {Value(object::oCardFlash)}).to_int(), flashes);
    game->step(1);
    EXPECT_EQ(Call(*game, "instance_number", {Value(object::oCardFlash)}).to_int(), flashes + 1);
    EXPECT_FALSE(var(effect, "sparkle").truthy());
    game->step(51);
    ASSERT_TRUE(Call(*game, "instance_exists", {effect}).truthy());
    EXPECT_EQ(num(effect, "image_yscale"), num(effect, "image_xscale"));
    game->step(1);
    EXPECT_FALSE(Call(*game, "instance_exists", {effect}).truthy());
}

// Under the chaos witch a drawn familiar takes her art and keeps it; the witch card is drawn with
// her art without its own being changed.
TEST_F(CardDrawing, AChaosFamiliarTakesTheWitchsArtWhenDrawn)
{
    start();
    ASSERT_TRUE(game->set_global("currentWitch", Value("chaos")).ok);
    const Value familiar = make("cFamiliar", cx, cy);
    const Value witch = make("cFamiliar", cx + 200, cy);
    set(witch, "key", Value("cWitch"));
    const double own = num(witch, "sprite");
    ASSERT_TRUE(game->set_global("witchCard", witch).ok);
    game->step(1);
    EXPECT_EQ(num(familiar, "sprite"), knl_asset::sprite::sFamiliarArtFamiliarChaos);
    EXPECT_EQ(num(witch, "sprite"), own);
}

// A card's draw asks the game's card tables about its key, and a table changed between frames
// answers anew, even changed in place: a key written into the void kings' table lifts the
// card's timer bar end by the kings' 80 more than the step's own rise from the next frame on,
// and written out again lowers it.
TEST_F(CardDrawing, TheCardTablesAnswerAsTheyAreInEachFrame)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    const Value twin = make("cCrystal", cx + 200, cy);
    game->step(1);
    const double rise = num(card, "timerYDefault") - num(card, "timerYEnd");
    const Value kings = game->global("voidKingCards").value;
    ASSERT_TRUE(kings.is_array());
    ASSERT_GT(Call(*game, "array_length", {kings}).real(), 0);
    const Value first = Call(*game, "array_get", {kings, Value(0)});
    const struct {
        Value key;
        double lift;
    } frames[] = {{Value("cCrystal"), 130}, {first, rise}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.lift);
        Call(*game, "array_set", {game->global("voidKingCards").value, Value(0), frame.key});
        ASSERT_TRUE(Call(*game, "array_get", {game->global("voidKingCards").value, Value(0)}) == frame.key)
            << "the table is changed where it lies";
        game->step(1);
        for (const Value& who : {card, twin}) EXPECT_EQ(num(who, "timerYDefault") - num(who, "timerYEnd"), frame.lift);
    }
}

// A name wider than 130 is scaled to fit; past 162.5 it wraps at 143 and is scaled by 1.2 more.
TEST_F(CardDrawing, ANameIsFittedToTheCard)
{
    start();
    const Value card = make("cCrystal", cx, cy);
    game->step(1);
    Call(*game, "draw_set_font", {Call(*game, "set_font", {Value(knl_asset::font::fSmall)})});
    const auto width = [&](const std::string& t) { return Call(*game, "string_width", {Value(t)}).real(); };
    // Names of the three kinds, made of as many letters as each needs.
    std::string medium, wide;
    for (std::string t = "m"; t.size() < 80 && wide.empty(); t += "m") {
        if (medium.empty() && width(t) > 130 && width(t) <= 162.5) medium = t;
        if (width(t) > 162.5) wide = t;
    }
    ASSERT_FALSE(medium.empty());
    ASSERT_FALSE(wide.empty());
    struct Case {
        std::string name;
        double scale;
        double wrap;
    };
    const Case cases[] = {{"mm", 1, -1}, {medium, 130 / width(medium), -1}, {wide, 130 / width(wide) * 1.2, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(card, "customCardName", Value(c.name));
        game->step(1);
        const Value element = var(card, "nameString");
        EXPECT_EQ(element, this->element("[fSmall][fa_center][fa_middle][c_white]" + c.name));
        EXPECT_NEAR(Call(*game, "variable_struct_get", {element, Value("xscale")}).real(), c.scale, 1e-9);
        EXPECT_NEAR(Call(*game, "variable_struct_get", {element, Value("yscale")}).real(), c.scale, 1e-9);
        if (c.wrap > 0) {
            EXPECT_NEAR(Call(*game, "variable_struct_get", {element, Value("wrap_max_width")}).real(), c.wrap, 1e-9);
        }
    }
}

// The quest countdown: the frames left over 60 with one decimal and an "s", in the small font,
// drawn only on a quest that is the top of its stack, has time left and is not one of the quests
// that never count down. Every text drawn is the element folio keeps for its markup, so the
// markup's cached element, and when it was last drawn, show what the card wrote.
TEST_F(CardDrawing, AQuestShowsItsTimeLeftInSecondsOnlyWhenItCountsDown)
{
    start();
    // The day clock held, so that the timers stay as they are set.
    ASSERT_TRUE(game->set_global("daySpeed", Value(0)).ok);
    const Value other = make("cCrystal", cx + 300, cy);
    struct Case {
        const char* key;
        double frames;
        bool under_another;
        const char* text; // what the card would write
        bool shown;
    };
    const Case cases[] = {
        {"cCouncilQuest2", 750, false, "12.5s", true},
        {"cCouncilQuest2", 100, false, "1.7s", true},
        {"cCouncilQuest2", 2, false, "0.0s", true},
        {"cCouncilQuest2", 660, true, "11.0s", false},
        {"cAncientQuest0", 720, false, "12.0s", false},
        {"cAncientQuest2", 780, false, "13.0s", false},
        {"cCouncilQuestGoldenWonder", 840, false, "14.0s", false},
    };
    const std::string head = "[fSmall][fa_center][fa_top][c_white]";
    double x = cx - 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.frames));
        const Value card = make(c.key, x, cy + 200);
        x += 150;
        game->step(1);
        set(card, "questTimer", Value(c.frames));
        set(card, "questTimerStart", Value(1500));
        if (c.under_another) set(card, "cardTop", other);
        game->step(1);
        ASSERT_EQ(num(card, "questTimer"), c.frames);
        ASSERT_EQ(var(card, "cardTop"), c.under_another ? other : card);
        const Value weak = Call(*game, "ds_map_find_value",
                                {game->global("__folio_ecache_dict").value, Value(head + c.text + ":default")});
        if (!c.shown) {
            EXPECT_TRUE(weak.is_undefined()) << "a countdown was written";
            continue;
        }
        ASSERT_FALSE(weak.is_undefined()) << "no countdown was written";
        const Value text = Call(*game, "variable_struct_get", {weak, Value("ref")});
        EXPECT_EQ(Call(*game, "variable_struct_get", {text, Value("last_drawn")}).real(),
                  game->global("current_time").value.real())
            << "drawn in this frame";
        Call(*game, "instance_destroy", {card});
    }
}

// The border is its own sprite stretched between the two corner markers, read as it draws: a
// marker moved 500 to the right widens it by 500 in the very next frame's picture, and a marker
// past the other leaves no border drawn.
TEST_F(CardDrawing, TheBoardBorderSpansItsMarkersAsTheyMove)
{
    start(true);
    game->step(1);
    ASSERT_EQ(Call(*game, "instance_number", {Value(object::oBGBorder)}).to_int(), 1);
    EXPECT_EQ(board_room::Number(*game, "oBGBorder", "sprite_index"), knl_asset::sprite::sBGBorder);
    const auto at = [&](double bx, double by) {
        const scenario::WindowPoint p = game->board_to_surface(bx, by);
        EXPECT_TRUE(p.ok) << p.error;
        const scenario::Image shot = game->screenshot();
        EXPECT_TRUE(p.x >= 0 && p.x < shot.width && p.y >= 0 && p.y < shot.height) << bx << "," << by << " is out of view";
        return game->pixel(int32_t(p.x), int32_t(p.y));
    };
    // The border's edge colour, a pale sand the board's dark ground and its grass never show.
    const auto is_border = [](const scenario::Rgba& c) {
        return std::abs(c.r - 214) <= 12 && std::abs(c.g - 186) <= 12 && std::abs(c.b - 132) <= 12;
    };
    // Its sprite's edges are 4 of 256 pixels: about 40 of the 2600 stretched across, so a probe
    // 20 inside an end of the border lies on its edge.
    struct Case {
        double left, right;
        double edge; // where a vertical edge of the border falls, 20 inside it
        bool shown;  // whether the border is drawn there
        double off;  // a point on neither edge
    };
    const double a = cx - 200;
    const Case cases[] = {
        {a - 2600, a, a - 20, true, a + 500 - 20},
        {a - 2600, a + 500, a + 500 - 20, true, a - 20},
        // The bottom-right marker left of the top-left one: the negative width is passed on, and
        // a stretched sprite of no width draws nothing, so no border shows rather than a
        // mirrored one.
        {a, a - 2600, a - 20, false, a + 500 - 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left - cx) + " to " + std::to_string(c.right - cx));
        board_room::Set(*game, "oMapMarkerTopLeft", "x", Value(c.left));
        board_room::Set(*game, "oMapMarkerTopLeft", "y", Value(cy - 1000));
        board_room::Set(*game, "oMapMarkerBottomRight", "x", Value(c.right));
        board_room::Set(*game, "oMapMarkerBottomRight", "y", Value(cy + 1000));
        game->step(1);
        const scenario::Rgba on = at(c.edge, cy), off = at(c.off, cy);
        EXPECT_EQ(is_border(on), c.shown) << on.text();
        EXPECT_FALSE(is_border(off)) << off.text();
    }
}

// The border draws only a band six texels deep at each edge of its sprite, taken to hold every
// texel that is not clear and the filtered samples that reach half a texel past the last of them:
// the sprite drawn alone at its own size has an outline, and nothing but clear pixels deeper in
// than its fifth texel from an edge.
TEST_F(CardDrawing, TheBoardBorderSpriteIsClearBeyondTheBandItsFrameDraws)
{
    start(true);
    const Value sprite(knl_asset::sprite::sBGBorder);
    const int w = Call(*game, "sprite_get_width", {sprite}).to_int();
    const int h = Call(*game, "sprite_get_height", {sprite}).to_int();
    ASSERT_GT(w, 12);
    ASSERT_GT(h, 12);
    const surface_pixels::Pixels alone = surface_pixels::DrawOnSurface(*game, w, h, "border.bin", [&] {
        Call(*game, "draw_sprite", {sprite, Value(0), Value(0), Value(0)});
    });
    ASSERT_EQ(alone.w, w);
    int deepest = -1; // texels from the nearest edge of the deepest one that is not clear
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((alone(x, y) >> 24) != 0) deepest = std::max(deepest, std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)));
    EXPECT_GE(deepest, 0) << "the sprite has no outline";
    EXPECT_LE(deepest, 4) << "the sprite shows deeper in than the band the border draws";
    EXPECT_EQ(alone(0, h / 2) >> 24, 0xFFu) << "the outline reaches the sprite's edge";
}

} // namespace
