// A whole run of the game as it ships, played as a player plays it: kilnary's own data file
// started through the real start-up, the title's menu, the save slots and the witch selection
// used with the pointer at their buttons' pixels, the starting pack opened by clicks, the witch
// dragged onto the explore card, the day clock sped up with its own button, the night lived
// through, the run saved from the pause menu, the title reached, the run loaded from its slot
// and the board found as it was saved. Each step asserts the state the game reached, and a few
// frames are compared with references (regenerated with KILNARY_UPDATE_GOLDENS set). Drawing is
// shut off between the frames compared, so the run takes seconds rather than many minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/surface_pixels.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

constexpr int k_left = 1;
// A card as the board shows it: what a save must carry and a load must give back.
struct Card {
    double id = 0;
    std::string key, type, state;
    double x = 0, y = 0;
    bool operator<(const Card& o) const { return std::tie(key, x, y, state) < std::tie(o.key, o.x, o.y, o.state); }
};

std::string Describe(const std::vector<Card>& cards)
{
    std::ostringstream out;
    for (const Card& c : cards) out << "  " << c.key << " (" << c.type << ", " << c.state << ") at " << c.x << "," << c.y << "\n";
    return out.str();
}

class Player {
public:
    explicit Player(Scenario& s) : m_s(s) {}

    Scenario& s() { return m_s; }

    Value call(const std::string& name, const std::vector<Value>& args = {})
    {
        const scenario::Answer a = m_s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    Value global(const std::string& name)
    {
        const scenario::Answer a = m_s.global(name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    Value var(const std::string& obj, const std::string& name)
    {
        const scenario::Answer a = m_s.var(obj, name);
        EXPECT_TRUE(a.ok) << obj << "." << name << ": " << a.error;
        return a.value;
    }
    Value var(double instance, const std::string& name)
    {
        const scenario::Answer a = m_s.var(instance, name);
        EXPECT_TRUE(a.ok) << instance << "." << name << ": " << a.error;
        return a.value;
    }
    double num(const std::string& obj, const std::string& name) { return var(obj, name).real(); }
    int count(int obj) { return call("instance_number", {Value(obj)}).to_int(); }
    double sprite_w(int spr) { return call("sprite_get_width", {Value(spr)}).real(); }
    double sprite_h(int spr) { return call("sprite_get_height", {Value(spr)}).real(); }

    // Steps one frame at a time until the condition holds, at most `limit` frames.
    bool until(const std::function<bool()>& condition, int limit)
    {
        for (int i = 0; i < limit && m_s.running(); ++i) {
            if (condition()) return true;
            m_s.step(1);
        }
        return condition();
    }

    // ---- the pointer in the GUI layer ----

    // The window shows the GUI layer one to one (checked once by the pointer itself).
    void gui_point(double x, double y) { m_s.mouse_move(int(x + 0.5), int(y + 0.5)); }
    void gui_click(double x, double y)
    {
        gui_point(x, y);
        m_s.step(1);
        m_s.mouse_button(k_left, true);
        m_s.step(1);
        m_s.mouse_button(k_left, false);
        m_s.step(1);
    }
    void press(int key)
    {
        m_s.key_down(key);
        m_s.step(1);
        m_s.key_up(key);
        m_s.step(1);
    }

    // ---- the board ----

    std::vector<Card> cards()
    {
        std::vector<Card> out;
        const int n = count(object::oCard);
        for (int i = 0; i < n; ++i) {
            Card c;
            c.id = call("instance_find", {Value(object::oCard), Value(i)}).real();
            c.key = var(c.id, "key").text();
            c.type = var(c.id, "type").text();
            c.state = var(c.id, "state").text();
            c.x = var(c.id, "x").real();
            c.y = var(c.id, "y").real();
            out.push_back(c);
        }
        return out;
    }
    std::vector<Card> cards_of(const std::string& key)
    {
        std::vector<Card> out;
        for (const Card& c : cards())
            if (c.key == key) out.push_back(c);
        return out;
    }
    Card card(double id)
    {
        for (const Card& c : cards())
            if (c.id == id) return c;
        ADD_FAILURE() << "no card " << id;
        return {};
    }

    void board_point(double x, double y)
    {
        EXPECT_TRUE(m_s.mouse_move_board(x, y)) << m_s.error();
        m_s.step(1);
    }
    // A click on a card that stays where it is (a pack, a chest).
    void board_click(double x, double y)
    {
        board_point(x, y);
        m_s.mouse_button(k_left, true);
        m_s.step(1);
        m_s.mouse_button(k_left, false);
        m_s.step(1);
    }
    // The card at (from) taken, carried over a few frames and let go at (to).
    void drag(double from_x, double from_y, double to_x, double to_y)
    {
        board_point(from_x, from_y);
        m_s.mouse_button(k_left, true);
        m_s.step(1);
        for (int i = 1; i <= 6; ++i) board_point(from_x + (to_x - from_x) * i / 6, from_y + (to_y - from_y) * i / 6);
        m_s.step(2);
        m_s.mouse_button(k_left, false);
        m_s.step(2);
    }
    void drag_card(double id, double onto)
    {
        const Card a = card(id), b = card(onto);
        drag(a.x, a.y, b.x, b.y);
    }

    // ---- looks ----

    // The frame the window shows against its reference, in a quarter of its size. The run
    // repeats itself frame for frame (one seed, randomize included), so cards land where they
    // landed when the reference was made.
    void looks_like(const std::string& name, int max_pixels = 60)
    {
        m_s.set_drawing(true);
        m_s.step(5);
        const scenario::Image frame = m_s.frame_screenshot();
        ASSERT_EQ(frame.width, 1920) << m_s.error();
        const char* root = std::getenv("KILNARY_SOURCE_DIR");
        const scenario::Comparison c = m_s.compare_image(
            surface_pixels::Quarter(frame), std::string(root ? root : ".") + "/tests/golden/scenario/" + name + ".png", 2,
            max_pixels);
        m_s.set_drawing(false);
        EXPECT_TRUE(c.ok) << name << ": " << c.message;
    }

    std::string log_text()
    {
        std::string out;
        for (const std::string& line : m_s.log()) out += line + "\n";
        for (const std::string& line : m_s.debug_log()) out += "debug: " + line + "\n";
        return out;
    }

private:
    Scenario& m_s;
};

std::unique_ptr<Scenario> Boot()
{
    scenario::Options o = cards_fixture::Game();
    o.pixels = true;
    o.seed = 105;
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    return std::make_unique<Scenario>(o);
}

TEST(EndToEnd, FromTheTitleThroughTheFirstDayANightASaveAndALoad)
{
    auto game = Boot();
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);

    // ---- the title ----
    p.s().set_drawing(false);
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700)) << p.log_text();
    EXPECT_EQ(p.global("room").to_int(), room::Title);
    p.gui_point(5, 5);
    p.s().step(3);
    p.looks_like("end_to_end_title");

    // ---- Play, an empty slot, the first witch, Start ----
    const double logo_h = p.sprite_h(sprite::sLogo);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
    ASSERT_EQ(p.call("device_mouse_x_to_gui", {Value(0)}).real(), int(p.num("oTitleScreen", "menuOriginX") + 0.5))
        << "the window does not show the GUI one to one";
    ASSERT_EQ(p.count(object::oSaveSelect), 1) << "Play did not open the save slots";
    p.s().step(6);
    const double slot_spacing = p.sprite_w(sprite::sSaveSlotFrame) + 25;
    p.gui_click(p.num("oSaveSelect", "menuOriginX") - slot_spacing, p.num("oSaveSelect", "menuOriginY") - 60);
    ASSERT_EQ(p.count(object::oCharacterSelect), 1) << "the first slot did not lead to the witch selection";
    EXPECT_EQ(p.global("currentSave").text(), "savedgame1.save");
    p.s().step(6);
    const double band = p.sprite_h(sprite::sSaveBand);
    const double origin_y = p.num("oCharacterSelect", "menuOriginY");
    p.gui_click(p.num("oCharacterSelect", "witch_1_x"), (origin_y + 0.3 * band) * 0.5);
    EXPECT_EQ(p.var("oCharacterSelect", "selectedWitch").real(), 1) << "the first witch";
    p.s().step(2);
    p.gui_click(p.num("oCharacterSelect", "menuOriginX") - (0.5 * p.sprite_w(sprite::sBackButton) + 30),
                origin_y + 0.45 * band);
    ASSERT_EQ(p.count(object::oRoomTransition), 1) << "Start made no transition";

    // ---- into the board: the opening and its Begin button ----
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 200));
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 1 && p.count(object::oRoomTransition) == 0; }, 400));
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    EXPECT_TRUE(p.global("playerPaused").truthy()) << "the opening holds play";
    ASSERT_TRUE(p.until([&] { return p.var("oOpening", "waitToInteract").real() == 0; }, 400));
    p.gui_click(p.num("oOpening", "menuOriginX"), p.num("oOpening", "menuOriginY") + 0.45 * band);
    EXPECT_FALSE(p.global("playerPaused").truthy()) << "Begin did not start play";
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 0; }, 60));

    // ---- the starting pack ----
    const std::vector<Card> packs = p.cards_of("cCardPack");
    ASSERT_EQ(packs.size(), 1u) << Describe(p.cards());
    p.looks_like("end_to_end_board");
    for (int i = 0; i < 8 && !p.cards_of("cCardPack").empty(); ++i) {
        p.board_click(packs[0].x, packs[0].y);
        p.s().step(20);
    }
    EXPECT_TRUE(p.cards_of("cCardPack").empty()) << "the pack is not used up";
    p.s().step(60);
    std::multiset<std::string> dealt;
    for (const Card& c : p.cards()) dealt.insert(c.key);
    EXPECT_EQ(dealt, (std::multiset<std::string>{"cBeacon", "cExplore", "cStardrop", "cWitch"}));

    // ---- the day clock sped up with its own button ----
    p.gui_click(p.num("oHUD", "timerX"), p.num("oHUD", "HUDY"));
    EXPECT_EQ(p.global("daySpeed").real(), p.global("daySpeedFast").real()) << "the day bar's click speeds the clock";
    p.s().set_drawing(false);

    // ---- the witch explores: the starter explore card's three uses give the run's scripted
    // opening finds ----
    const double witch = p.cards_of("cWitch").at(0).id;
    p.drag_card(witch, p.cards_of("cExplore").at(0).id);
    EXPECT_EQ(p.card(witch).state, "stacked") << "the witch did not go onto the explore card";
    ASSERT_TRUE(p.until([&] { return p.cards_of("cExplore").empty(); }, 3000)) << "the explore card was not used up";
    p.s().step(60);
    std::multiset<std::string> found;
    for (const Card& c : p.cards())
        if (!dealt.count(c.key)) found.insert(c.key);
    for (const char* key : {"cCrystal", "cReagents", "cCrystalDeposit"})
        EXPECT_EQ(found.count(key), 1u) << key << " not found; board:\n" << Describe(p.cards());
    EXPECT_EQ(p.card(witch).state, "placed") << "the witch is free again";
    EXPECT_TRUE(p.var("oButtons", "visible").truthy()) << "the button bar shows once the first explore card is used up";
    p.looks_like("end_to_end_explored");

    // ---- the day runs out and the night is lived through ----
    const double day = p.global("currentDay").real();
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    p.s().step(90);
    p.looks_like("end_to_end_night");
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 6000)) << "the night never ended";
    EXPECT_EQ(p.global("currentDay").real(), day + 1);
    EXPECT_EQ(p.count(object::oGameOver), 0) << "the witch fell";
    ASSERT_EQ(p.cards_of("cWitch").size(), 1u);

    // ---- Save and Quit from the pause menu, with keys ----
    p.until([&] { return !p.global("playerPaused").truthy(); }, 300);
    // The board as it stands (the pause menu takes the cards out of the room while it is open).
    std::vector<Card> saved = p.cards();
    std::sort(saved.begin(), saved.end());
    const double saved_day = p.global("currentDay").real();
    p.press(knl::vk_escape);
    ASSERT_TRUE(p.var("oPause", "paused").truthy());
    ASSERT_TRUE(p.until([&] { return p.var("oPause", "waitToInteract").real() == 0; }, 60));
    p.press(knl::vk_up);
    EXPECT_EQ(p.var("oPause", "menuItemSelected").real(), 3) << "Save and Quit";
    p.press(knl::vk_enter);
    p.s().step(1);
    EXPECT_TRUE(p.var("oPause", "prompting").truthy()) << "Save and Quit asks first";
    p.s().step(10);
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Title; }, 400)) << "Save and Quit did not reach the title";
    const std::string area = p.global("game_save_id").text();
    const std::string slot_file = scenario::ReadWholeFile(area + "/savedgame1.save");
    EXPECT_NE(slot_file.find("\"currentWitch\":\"chaos\""), std::string::npos) << slot_file.substr(0, 400);
    EXPECT_NE(slot_file.find("\"roomID\":\"Main\""), std::string::npos);

    // ---- back from the title: Play, the used slot, and the board as it was saved ----
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700));
    p.s().step(3);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
    ASSERT_EQ(p.count(object::oSaveSelect), 1);
    p.s().step(6);
    p.gui_click(p.num("oSaveSelect", "menuOriginX") - slot_spacing, p.num("oSaveSelect", "menuOriginY") - 60);
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) << "the slot did not load";
    ASSERT_TRUE(p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400));
    p.s().step(5);
    EXPECT_EQ(p.global("currentDay").real(), saved_day);
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    std::vector<Card> loaded = p.cards();
    std::sort(loaded.begin(), loaded.end());
    ASSERT_EQ(loaded.size(), saved.size()) << "saved:\n" << Describe(saved) << "loaded:\n" << Describe(loaded);
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].key);
        EXPECT_EQ(loaded[i].key, saved[i].key);
        EXPECT_NEAR(loaded[i].x, saved[i].x, 1);
        EXPECT_NEAR(loaded[i].y, saved[i].y, 1);
    }
    p.looks_like("end_to_end_loaded");
}

} // namespace
