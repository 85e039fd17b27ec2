// The texts that teach the game, held to the game they teach: kilnary's own data file through the
// real start-up, each text read where the player reads it (the tutorial box, the card's tooltip)
// and then followed as a player follows it, with the pointer and the keys it names. A text that
// sends the player to a card, a rule or a key the game does not have fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
using namespace scenario_player;
namespace object = knl_asset::object;

const char* const k_languages[] = {"english", "german", "polish", "french"};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
bool Mentions(const std::string& text, const std::string& word) { return Lower(text).find(Lower(word)) != std::string::npos; }

// The text of the newest instance of a text box object.
std::string NewestText(Scenario& s, int box_object)
{
    const int n = Call(s, "instance_number", {Value(box_object)}).to_int();
    if (n == 0) return "";
    return s.var(Call(s, "instance_find", {Value(box_object), Value(n - 1)}).real(), "text").value.text();
}

// The tutorial box of a step as the game composes it in the language, asked for by the card as
// the game's requesters ask for it.
std::string Tutorial(Scenario& s, const Value& requester, const char* step, const char* language)
{
    EXPECT_TRUE(s.set_global("currentLanguage", Value(language)).ok);
    EXPECT_TRUE(s.set_global("tutorialTextStep", Value(step)).ok);
    const scenario::Answer a = cards_fixture::CallAs(s, requester, "text_box_tutorial");
    EXPECT_TRUE(a.ok) << a.error;
    return NewestText(s, object::oTextBoxTutorial);
}

// The key a text quotes ("... with "Tab"."): the label between its double quotes.
std::string QuotedKey(const std::string& text)
{
    const size_t open = text.find('"');
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) return "";
    return text.substr(open + 1, close - open - 1);
}

// Whether the stack the card lies in is crafting something: a timer runs on one of its cards.
bool Crafting(Player& p, double card)
{
    const double top = p.card(card).top;
    for (const Card& c : p.cards())
        if (c.top == top && p.var(c.id, "timer").real() > 0) return true;
    return false;
}

// The top card of a stack taken by its middle (which it covers) and carried off to bare board;
// whether it lies apart from the card it lay on.
bool TakeOff(Player& p, double card, double from)
{
    double x = 0, y = 0;
    if (!p.free_spot(p.card(card).x - 400, p.card(card).y, &x, &y)) return false;
    p.drag(p.card(card).x, p.card(card).y + 20, x, y);
    p.s().step(10);
    EXPECT_NE(p.card(card).top, p.card(from).top) << Describe(p.cards());
    return p.card(card).top != p.card(from).top;
}

// Words each language's texts use for the cards they name.
struct Words {
    const char* language;
    const char* witch;
    const char* stardrop;
};
const Words k_words[] = {{"english", "witch", "stardrop"},
                         {"german", "hexe", "sternentaler"},
                         {"polish", "wiedźm", "gwiezdn"},
                         {"french", "sorcière", "pièces étoilées"}};

// The first tutorial of a new run sends the witch onto the Explore card, and she explores there,
// where the Stardrop Coin it once named does nothing. The Beacon's tooltip and every land's ask
// for the witch on the Beacon too, and a Beacon on a land founds nothing until she comes.
TEST(TeachingTexts, TheOpeningTutorialsNameWhoExploresAndWhoFoundsAVillage)
{
    auto game = Boot(105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    NewRunFromTheTitle(p, false);
    if (HasFatalFailure()) return;
    p.s().set_drawing(false);
    // Each card taken by a point where the game gives that card: a coin put down beside the witch
    // may lie over the point a plain grip would press her by.
    p.careful_grip();

    // The box the last card of the starting pack opened.
    const std::string shown = NewestText(p.s(), object::oTextBoxTutorial);
    EXPECT_TRUE(Mentions(shown, "witch")) << shown;
    EXPECT_FALSE(Mentions(shown, "stardrop")) << shown;
    const double witch = p.cards_of("cWitch").at(0).id, explore = p.cards_of("cExplore").at(0).id;
    const double coin = p.cards_of("cStardrop").at(0).id, beacon = p.cards_of("cBeacon").at(0).id;
    for (const Words& w : k_words) {
        SCOPED_TRACE(w.language);
        const std::string text = Tutorial(p.s(), Value(explore), "explore", w.language);
        EXPECT_TRUE(Mentions(text, w.witch)) << text;
        EXPECT_FALSE(Mentions(text, w.stardrop)) << text;
        // The Beacon's description (its tooltip's text, in the card's new language) and the note
        // every land's tooltip ends with.
        p.s().step(2);
        const std::string described = p.var(beacon, "desc").text();
        EXPECT_TRUE(Mentions(described, w.witch)) << described;
        const std::string land_note = Call(p.s(), "string_get", {Value("tooltip_beacon")}).text();
        EXPECT_TRUE(Mentions(land_note, w.witch)) << land_note;
    }
    p.s().set_global("currentLanguage", Value("english"));
    p.s().step(2);

    // A coin on the Explore card explores nothing; the witch does.
    ASSERT_TRUE(p.drop_onto(coin, explore));
    p.s().step(90);
    EXPECT_FALSE(Crafting(p, explore)) << Describe(p.cards());
    ASSERT_TRUE(TakeOff(p, coin, explore));
    ASSERT_TRUE(p.drop_onto(witch, explore)) << Describe(p.cards());
    EXPECT_TRUE(p.until([&] { return Crafting(p, explore); }, 90)) << "the witch does not explore";
    // Taken off again, she is free for the Beacon.
    ASSERT_TRUE(TakeOff(p, witch, explore));

    // The Beacon on a land founds nothing; with the witch on it, the village is under way.
    double fx = 0, fy = 0;
    ASSERT_TRUE(p.free_spot(p.card(beacon).x, p.card(beacon).y, &fx, &fy));
    p.call("create_card", {Value("cForest"), Value(fx), Value(fy), Value(false)});
    p.s().step(60);
    const double forest = p.cards_of("cForest").at(0).id;
    ASSERT_TRUE(p.drop_onto(beacon, forest));
    p.s().step(90);
    EXPECT_FALSE(Crafting(p, forest)) << "a Beacon on a land founds a village without the witch";
    ASSERT_TRUE(p.drop_onto(witch, forest));
    EXPECT_TRUE(p.until([&] { return Crafting(p, forest); }, 90)) << "the witch on the Beacon founds no village";
}

// A tutorial that quotes a key quotes one that does what its text says, in every language: the
// spellbook's key opens the spellbook, the pause key stops the day, the sell key sends a spell card
// away while the spell stays in the spellbook.
TEST(TeachingTexts, EveryQuotedKeyDoesWhatItsTutorialSays)
{
    auto s = board_room::Board();
    ASSERT_TRUE(s);
    for (const char* hold : {"tutorialPauseTimer", "playerPaused", "devPauseDayTimer"})
        ASSERT_TRUE(s->set_global(hold, Value(false)).ok);
    ASSERT_TRUE(s->set_global("daySpeed", Value(1)).ok);
    ASSERT_TRUE(s->set_global("tutorialFirstSpell", Value(true)).ok);
    ASSERT_TRUE(s->set_global("tutorialFirstSpellbook", Value(true)).ok);
    const Value requester = cards_fixture::MakeCard(*s, "cForest", 3000, 2600);
    s->step(2);
    const auto press = [&](const std::string& label) {
        const int32_t key = scenario::KeyCode(Lower(label));
        ASSERT_NE(key, 0) << "no key is called \"" << label << "\"";
        s->key_down(key);
        s->step(1);
        s->key_up(key);
        s->step(2);
    };

    for (const char* language : k_languages) {
        SCOPED_TRACE(language);
        for (const char* step : {"spells", "enemies", "spellbook"}) {
            SCOPED_TRACE(step);
            const std::string text = Tutorial(*s, requester, step, language);
            EXPECT_FALSE(QuotedKey(text).empty()) << text;
        }
    }
    const struct Case {
        const char* step;
        const char* says;
    } cases[] = {{"spells", "spellbook"}, {"enemies", "pause"}, {"spellbook", "spell card"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string text = Tutorial(*s, requester, c.step, "english");
        EXPECT_TRUE(Mentions(text, c.says)) << text;
        const std::string key = QuotedKey(text);
        if (std::string(c.step) == "spells") {
            EXPECT_EQ(key, "Tab");
            press(key);
            EXPECT_TRUE(s->var("oSpellbook", "spellbookOpen").value.truthy()) << "\"" << key << "\" opened no spellbook";
            press(key);
        } else if (std::string(c.step) == "enemies") {
            press(key);
            EXPECT_EQ(s->global("daySpeed").value.real(), 0) << "\"" << key << "\" did not pause the day";
            press(key);
            EXPECT_EQ(s->global("daySpeed").value.real(), 1);
        } else {
            // A spell the player knows, taken out as a card and pointed at.
            const Value game_object = cards_fixture::GameObject(*s);
            const Value keys = s->var(game_object.real(), "known_blueprints").value;
            ASSERT_GT(Call(*s, "ds_list_size", {keys}).to_int(), 0);
            const std::string spell = Call(*s, "ds_list_find_value", {keys, Value(0)}).text();
            s->mouse_move(960, 540);
            s->step(2);
            Call(*s, "create_card", {Value(spell), s->var("oCamera", "mouse_vector_x").value,
                                     s->var("oCamera", "mouse_vector_y").value, Value(false)});
            const int cards = Call(*s, "instance_number", {Value(object::oCard)}).to_int();
            const Value card = Call(*s, "instance_find", {Value(object::oCard), Value(cards - 1)});
            ASSERT_EQ(s->var(card.real(), "key").value.text(), spell);
            s->step(30);
            ASSERT_TRUE(s->mouse_move_board(s->var(card.real(), "x").value.real(), s->var(card.real(), "y").value.real()));
            s->step(3);
            press(key);
            EXPECT_FALSE(Call(*s, "instance_exists", {card}).truthy()) << "\"" << key << "\" did not send the spell card away";
            EXPECT_GT(Call(*s, "ds_list_find_index", {keys, Value(spell)}).real(), -1) << "the spellbook lost the spell";
        }
    }
}

} // namespace
