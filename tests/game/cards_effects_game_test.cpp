// The card effects and quest icons in the game as it ships: rings of effect instances round a
// card, the sparkle's puffs, flash and spell circle, the celestial link ribbon drawn over EGL, and
// the council quests' icons, in kilnary's own data file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/end_of_day_fixture.h"
#include "tests/game/surface_pixels.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using surface_pixels::Covered;
using surface_pixels::Differing;
using surface_pixels::DrawOnSurface;
using surface_pixels::Pixels;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

class Effects : public ::testing::Test {
protected:
    void start(bool pixels)
    {
        board_room::Setup setup;
        setup.pixels = pixels;
        game = board_room::Board(setup);
        ASSERT_TRUE(game);
    }
    void SetUp() override { start(false); }
    Scenario& s() { return *game; }

    Value as(const Value& self, const char* name, const std::vector<Value>& args = {})
    {
        const scenario::Answer a = cards_fixture::CallAs(s(), self, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    double num(const Value& instance, const char* name) { return s().var(instance.real(), name).value.real(); }
    Value var(const Value& instance, const char* name) { return s().var(instance.real(), name).value; }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(s().set_var(instance.real(), name, v).ok) << name;
    }
    int count(int object_index) { return Call(s(), "instance_number", {Value(object_index)}).to_int(); }
    // Instances of the object made after the first `from` of them, in instance order.
    std::vector<Value> made_since(int object_index, int from)
    {
        std::vector<Value> out;
        for (int i = from; i < count(object_index); ++i)
            out.push_back(Call(s(), "instance_find", {Value(object_index), Value(i)}));
        return out;
    }
    Value card(const char* key, double x, double y)
    {
        const Value c = cards_fixture::MakeCard(s(), key, x, y);
        // A new card is brought onto the board's playable space; the test puts it back.
        set(c, "x", Value(x));
        set(c, "y", Value(y));
        set(c, "image_index", Value(0));
        set(c, "image_alpha", Value(1));
        set(c, "z", Value(0));
        return c;
    }
    // Fills the object's live instances up to n, far from the board's cards.
    void fill(int object_index, int n)
    {
        while (count(object_index) < n) cards_fixture::MakeInstance(s(), object_index, 100, 100);
    }
    int live_surfaces()
    {
        const Value probe = Call(s(), "surface_create", {Value(1), Value(1)});
        int n = 0;
        for (int i = 0; i < probe.to_int(); ++i) n += Call(s(), "surface_exists", {Value(i)}).truthy();
        Call(s(), "surface_free", {probe});
        return n;
    }

    std::unique_ptr<Scenario> game;
};

// The angle of a point on the ring round (cx, cy), measured on the ring's own ellipse.
double RingAngle(double cx, double cy, double px, double py, double hw, double hh)
{
    const double a = std::atan2(-(py - cy) / hh, (px - cx) / hw) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
}

double AngleGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360);
    return d > 180 ? 360 - d : d;
}

TEST_F(Effects, ABurstThrowsItsRingOutwardFromTheCardsEdge)
{
    const Value c = card("cForest", 3000, 2600);
    const double hw = Call(s(), "sprite_get_width", {Value(sprite::sCardMask)}).real() * 0.5;
    const double hh = Call(s(), "sprite_get_height", {Value(sprite::sCardMask)}).real() * 0.5;
    const int before = count(object::oSmoke);
    as(c, "burst_effect", {Value(4), Value(object::oSmoke), Value(1)});
    const std::vector<Value> ring = made_since(object::oSmoke, before);
    ASSERT_EQ(ring.size(), 4u);
    for (size_t i = 0; i < ring.size(); ++i) {
        SCOPED_TRACE(i);
        const double px = num(ring[i], "x"), py = num(ring[i], "y");
        // On the card's ellipse, within 20 degrees of its share of the circle.
        const double along = RingAngle(3000, 2600, px, py, hw, hh);
        EXPECT_NEAR(std::pow((px - 3000) / hw, 2) + std::pow((py - 2600) / hh, 2), 1, 1e-4);
        EXPECT_LE(AngleGap(along, 90.0 * double(i)), 20.0 + 1e-9);
        EXPECT_NEAR(num(ring[i], "direction"),
                    Call(s(), "point_direction", {Value(3000), Value(2600), Value(px), Value(py)}).real(), 1e-9);
        // The object's own sprite stays when none is given.
        EXPECT_EQ(num(ring[i], "sprite_index"), Call(s(), "object_get_sprite", {Value(object::oSmoke)}).real());
    }

    // A sprite given replaces it; scale 0 starts every one on the centre; count 0 makes none.
    const int mid = count(object::oSmoke);
    as(c, "burst_effect", {Value(3), Value(object::oSmoke), Value(0), Value(sprite::sSmokePuff)});
    for (const Value& puff : made_since(object::oSmoke, mid)) {
        EXPECT_EQ(num(puff, "sprite_index"), sprite::sSmokePuff);
        EXPECT_EQ(num(puff, "x"), 3000);
        EXPECT_EQ(num(puff, "y"), 2600);
    }
    EXPECT_EQ(count(object::oSmoke), mid + 3);
    as(c, "burst_effect", {Value(0), Value(object::oSmoke), Value(1)});
    EXPECT_EQ(count(object::oSmoke), mid + 3);
}

TEST_F(Effects, NoRingIsMadeOnceFiveHundredOfItsObjectLive)
{
    const Value c = card("cForest", 3000, 2600);
    fill(object::oSmoke, 499);
    as(c, "burst_effect", {Value(8), Value(object::oSmoke), Value(0.5)});
    EXPECT_EQ(count(object::oSmoke), 507);

    // At 500 and more, neither a burst nor the sparkle's puffs; the sparkle still flashes.
    const int flashes = count(object::oCardFlash), circles = count(object::oSpellCircle);
    as(c, "burst_effect", {Value(8), Value(object::oSmoke), Value(0.5)});
    as(c, "sparkle_effect", {Value(8), Value(1)});
    EXPECT_EQ(count(object::oSmoke), 507);
    EXPECT_EQ(count(object::oCardFlash), flashes + 1);
    EXPECT_EQ(count(object::oSpellCircle), circles + 1);
}

TEST_F(Effects, ASparkleRaisesDressedPuffsAndLaysAFlashAndACircleOnTheCard)
{
    const Value c = card("cForest", 3000, 2600);
    const int smoke = count(object::oSmoke), flashes = count(object::oCardFlash), circles = count(object::oSpellCircle);
    as(c, "sparkle_effect", {Value(6), Value(0.8)});
    const std::vector<Value> puffs = made_since(object::oSmoke, smoke);
    ASSERT_EQ(puffs.size(), 6u);
    for (const Value& p : puffs) {
        EXPECT_EQ(num(p, "direction"), 90);
        EXPECT_EQ(num(p, "sprite_index"), sprite::sSmokePuff);
        EXPECT_EQ(num(p, "image_blend"), knl::c_white);
        const double scale = num(p, "image_xscale");
        EXPECT_GE(scale, 1.2);
        EXPECT_LE(scale, 1.5);
        EXPECT_EQ(num(p, "image_yscale"), scale);
        EXPECT_GE(num(p, "moveSpd"), 2.25);
        EXPECT_LE(num(p, "moveSpd"), 3);
        EXPECT_GE(num(p, "scaleRate"), 0.05);
        EXPECT_LE(num(p, "scaleRate"), 0.08);
    }
    const std::vector<Value> flash = made_since(object::oCardFlash, flashes);
    const std::vector<Value> circle = made_since(object::oSpellCircle, circles);
    ASSERT_EQ(flash.size(), 1u);
    ASSERT_EQ(circle.size(), 1u);
    for (const Value& e : {flash[0], circle[0]}) {
        EXPECT_EQ(num(e, "origin"), c.real());
        EXPECT_EQ(num(e, "x"), 3000);
        EXPECT_EQ(num(e, "y"), 2600);
    }

    // No puffs at count 0, and no circle when told so.
    as(c, "sparkle_effect", {Value(0), Value(1)});
    EXPECT_EQ(count(object::oCardFlash), flashes + 2);
    EXPECT_EQ(count(object::oSpellCircle), circles + 2);
    as(c, "sparkle_effect", {Value(0), Value(1), Value(false)});
    EXPECT_EQ(count(object::oCardFlash), flashes + 3);
    EXPECT_EQ(count(object::oSpellCircle), circles + 2);
    EXPECT_EQ(count(object::oSmoke), smoke + 6);
}

// ---- the link ribbon ----

class Drawn : public Effects {
protected:
    void SetUp() override { start(true); }
};

TEST_F(Drawn, TwoLinkedCardsDrawTheirRibbonAndSkipTheGoneAndThemselves)
{
    const Value a = card("cForest", 40, 100);
    const Value b = card("cForest", 260, 100);
    const Value gone = card("cForest", 150, 10);
    Call(s(), "instance_destroy", {gone});
    const Value list = Call(s(), "ds_list_create");
    for (const Value& v : {a, gone, b}) Call(s(), "ds_list_add", {list, v});
    const double scroll = num(a, "scrollX");

    const Pixels ribbon = DrawOnSurface(s(), 300, 200, "ribbon.bin", [&] {
        const Value target = Call(s(), "surface_get_target");
        as(a, "link_connections_effect", {list, Value(knl::c_white)});
        // The pattern surface was pushed and popped again.
        EXPECT_EQ(Call(s(), "surface_get_target").real(), target.real());
    });
    const double half = Call(s(), "sprite_get_height", {Value(sprite::sLinkRibbon)}).real() * 0.5;
    // Along the line between the two cards the ribbon covers; well above and below it, nothing.
    int on = 0, off = 0;
    for (int x = 60; x < 240; x += 10) {
        on += (ribbon(x, 100) >> 24) != 0;
        off += (ribbon(x, int(100 - half - 6)) >> 24) != 0;
        off += (ribbon(x, int(100 + half + 6)) >> 24) != 0;
    }
    EXPECT_GE(on, 15);
    EXPECT_EQ(off, 0);
    // Nothing towards the destroyed card's point.
    EXPECT_EQ((ribbon(150, 20) >> 24), 0u);
    const Value pattern = var(a, "celestialSurface1");
    ASSERT_TRUE(Call(s(), "surface_exists", {pattern}).truthy());
    EXPECT_EQ(Call(s(), "surface_get_width", {pattern}).real(), 50);
    EXPECT_EQ(Call(s(), "surface_get_height", {pattern}).real(),
              Call(s(), "sprite_get_height", {Value(sprite::sLinkPatternHeight)}).real());
    EXPECT_NEAR(num(a, "scrollX"), scroll + 0.1, 1e-9);

    // A list of the card alone draws nothing and makes no surface, yet the pattern moves on.
    const Value alone = Call(s(), "ds_list_create");
    Call(s(), "ds_list_add", {alone, b});
    const Pixels empty = DrawOnSurface(s(), 300, 200, "alone.bin", [&] {
        as(b, "link_connections_effect", {alone, Value(knl::c_white)});
    });
    EXPECT_EQ(Covered(empty), 0);
    EXPECT_NEAR(num(b, "scrollX"), scroll + 0.1, 1e-9);
    EXPECT_FALSE(Call(s(), "surface_exists", {var(b, "celestialSurface1")}).truthy());

    // A lost pattern surface is made again by the next call.
    Call(s(), "surface_free", {pattern});
    DrawOnSurface(s(), 300, 200, "again.bin", [&] { as(a, "link_connections_effect", {list, Value(knl::c_white)}); });
    EXPECT_TRUE(Call(s(), "surface_exists", {var(a, "celestialSurface1")}).truthy());
}

TEST_F(Drawn, LinkedCardsMadeAndDestroyedLeaveNoSurfaces)
{
    const int surfaces = live_surfaces();
    std::vector<Value> cards;
    const Value list = Call(s(), "ds_list_create");
    for (int i = 0; i < 50; ++i) {
        cards.push_back(card("cForest", 3000 + 10 * i, 2600));
        Call(s(), "ds_list_add", {list, cards.back()});
    }
    DrawOnSurface(s(), 64, 64, "fifty.bin", [&] {
        for (const Value& c : cards) as(c, "link_connections_effect", {list, Value(knl::c_white)});
    });
    EXPECT_EQ(live_surfaces(), surfaces + 50);
    for (const Value& c : cards) Call(s(), "instance_destroy", {c});
    EXPECT_EQ(live_surfaces(), surfaces);
}

// ---- quest icons ----

TEST_F(Drawn, AQuestCardDrawsItsIconBelowItRaisedWithItAndAtItsAlpha)
{
    const Value quest = card("cCouncilQuest5Silver", 100, 60);
    struct Case {
        const char* what;
        double z, alpha, icon_y;
    };
    const Case cases[] = {
        {"resting", 0, 1, 134.5},
        {"lifted by 10", 10, 1, 124.5},
        {"half transparent", 0, 0.5, 134.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(quest, "z", Value(c.z));
        set(quest, "image_alpha", Value(c.alpha));
        const Pixels drawn = DrawOnSurface(s(), 200, 200, "icon.bin", [&] { as(quest, "draw_quest_icons"); });
        const Pixels expected = DrawOnSurface(s(), 200, 200, "icon_ref.bin", [&] {
            Call(s(), "draw_sprite_ext", {Value(sprite::sQuestIconCouncil5), Value(0), Value(100), Value(c.icon_y),
                                          Value(1), Value(1), Value(0), Value(knl::c_white), Value(c.alpha)});
        });
        EXPECT_GT(Covered(expected), 0);
        EXPECT_EQ(Differing(drawn, expected, 2), 0);
    }

    const Value forest = card("cForest", 100, 60);
    const Pixels nothing = DrawOnSurface(s(), 200, 200, "forest.bin", [&] { as(forest, "draw_quest_icons"); });
    EXPECT_EQ(Covered(nothing), 0);
}

// The compendium's page of the first council quest's Silver variant shows that quest's icon: the
// sprite the data file names for it, at the index the rules give it, a quest icon's 48 pixels.
TEST_F(Drawn, TheCompendiumDrawsTheIconAtTwiceItsScaleRightOfThePageCentre)
{
    const int icon = Call(s(), "asset_get_index", {Value("sQuestIconCouncil0")}).to_int();
    EXPECT_EQ(icon, 562);
    EXPECT_EQ(Call(s(), "sprite_get_width", {Value(icon)}), 48);
    EXPECT_EQ(Call(s(), "sprite_get_height", {Value(icon)}), 48);

    const Value page = cards_fixture::MakeInstance(s(), object::oCompendium, 0, 0);
    set(page, "createKey", Value("cCouncilQuest0Silver"));
    set(page, "windowCenterX", Value(40));
    set(page, "windowCenterY", Value(60));
    set(page, "image_xscale", Value(0.5));
    set(page, "image_yscale", Value(0.75));
    const double iy = 60 - Call(s(), "sprite_get_height", {Value(sprite::sCardFrame)}).real() * 0.4 + 149;
    const Pixels drawn = DrawOnSurface(s(), 300, 300, "page.bin", [&] { as(page, "draw_quest_icons"); });
    const Pixels expected = DrawOnSurface(s(), 300, 300, "page_ref.bin", [&] {
        Call(s(), "draw_sprite_ext", {Value(icon), Value(0), Value(140), Value(iy), Value(1), Value(1.5), Value(0),
                                      Value(knl::c_white), Value(1)});
    });
    EXPECT_GT(Covered(expected), 0);
    EXPECT_EQ(Differing(drawn, expected, 2), 0);
}

// The player's way to a quest: the day ends by its clock and the night's council gives the
// familiar quest; under that card the game draws the icon the data file names for the quest, a
// quest icon of 48 pixels at the index the rules give it, not a card's art.
TEST(QuestIcon, TheCouncilsQuestCardShowsItsQuestsIconOnTheBoard)
{
    board_room::Setup setup;
    setup.pixels = true;
    night_fixture::Night n = night_fixture::Board(setup);
    ASSERT_TRUE(n);
    Scenario& s = *n;
    const int cards = night_fixture::Count(s, object::oCard);
    s.set_drawing(false);
    night_fixture::Nightfall(s, 6);
    night_fixture::Steps(s, 1600);
    ASSERT_EQ(night_fixture::Count(s, object::oCard), cards + 1);
    const Value quest = Call(s, "instance_find", {Value(object::oCard), Value(cards)});
    ASSERT_EQ(night_fixture::V(s, quest, "key").text(), "cCouncilQuest3");

    const int icon = Call(s, "asset_get_index", {Value("sQuestIconCouncil3")}).to_int();
    EXPECT_EQ(icon, 564);
    EXPECT_EQ(Call(s, "sprite_get_width", {Value(icon)}), 48);
    // The icon the card's drawing draws under it, where a surface shows it (only the card's place
    // changes), against the quest's icon drawn alone there.
    night_fixture::SetV(s, quest, "x", Value(100));
    night_fixture::SetV(s, quest, "y", Value(60));
    const double z = night_fixture::V(s, quest, "z").real();
    s.set_drawing(true);
    const Pixels drawn = DrawOnSurface(s, 200, 200, "quest.bin", [&] {
        const scenario::Answer a = cards_fixture::CallAs(s, quest, "draw_quest_icons");
        EXPECT_TRUE(a.ok) << a.error;
    });
    const Pixels alone = DrawOnSurface(s, 200, 200, "quest_icon.bin", [&] {
        Call(s, "draw_sprite_ext", {Value(icon), Value(0), Value(100), Value(60 + 74.5 - z), Value(1), Value(1), Value(0),
                                    Value(knl::c_white), Value(1)});
    });
    int core = 0;
    for (uint32_t p : alone.at) core += (p >> 24) == 0xFF;
    const int differing = Differing(drawn, alone, 2);
    EXPECT_GT(core, 1000) << "a 48-pixel disc";
    EXPECT_EQ(differing, 0);
}

} // namespace
