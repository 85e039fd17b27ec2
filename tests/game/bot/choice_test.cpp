// The player bot at a choice screen that a move left with a question already asked: the wonders'
// choice opened by a golden wonder quest the pointer fed, a card of it clicked by a stray press
// of the move it opened under (its Yes marked, or not, or the pointer left over it), then the
// bot's turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/bot.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;
namespace object = knl_asset::object;

class BotChoice : public bot::LoadedBoardTest {
protected:
    // Seed 16's board of day 133 (the chaos witch and the trade hub) loaded afresh at the day's
    // start, with a golden wonder quest and its twenty stardrops made beside the witch and the
    // pile carried onto the quest with the pointer; the wonders' choice that its completion opens,
    // once its cards take the pointer. Its id in `choice`.
    Player& TheWondersChoice(double* choice)
    {
        Player& p = Load("bot/boards/seed16_day133_hub", 105);
        if (HasFatalFailure()) return p;
        [&] {
            ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
            const double w = p.cards_of("cWitch").at(0).id;
            double quest = -1;
            bot::MakeCardBeside(p, "cCouncilQuestGoldenWonder", w, &quest);
            if (HasFatalFailure()) return;
            bot::MakePileBeside(p, "cStardrop", 20, w);
            if (HasFatalFailure()) return;
            // The piles that came down carried over from their bottoms, each grip taking what lies
            // above it, until the quest holds all twenty (some leap onto it as they are made).
            for (int carry = 0; carry < 8 && p.count(object::oSpellChoice) == 0; ++carry) {
                double from = -1;
                for (const Card& c : p.cards_of("cStardrop"))
                    if (c.state == "placed" && c.top != p.card(quest).top) from = c.id;
                if (from < 0) break;
                p.stack_onto(from, quest);
                p.s().step(10);
            }
            ASSERT_TRUE(p.until([&] { return p.count(object::oSpellChoice) > 0; }, 1200)) << Describe(p.cards());
            *choice = p.call("instance_find", {knl::Value(object::oSpellChoice), knl::Value(0)}).real();
            ASSERT_TRUE(p.var(*choice, "wonder").truthy());
            ASSERT_TRUE(p.until([&] { return p.var(*choice, "alarm").real() == -1; }, 120)) << "the screen's input stays locked";
        }();
        return p;
    }

    static std::vector<std::string> Keys(Player& p, const knl::Value& list)
    {
        std::vector<std::string> out;
        const int n = p.call("ds_list_size", {list}).to_int();
        for (int i = 0; i < n; ++i) out.push_back(p.call("ds_list_find_value", {list, knl::Value(i)}).text());
        return out;
    }

    // The offered keys that were learned since `known` was read.
    static std::vector<std::string> Learned(Player& p, const std::vector<std::string>& offer, const std::vector<std::string>& known)
    {
        std::vector<std::string> out;
        for (const std::string& k : Keys(p, p.var("oGame", "known_blueprints")))
            if (std::find(offer.begin(), offer.end(), k) != offer.end() && std::find(known.begin(), known.end(), k) == known.end())
                out.push_back(k);
        return out;
    }
};

// The bot answers the screen in its first move, whatever question a stray press asked before it,
// and takes the card it takes from a screen that asked nothing: a question about another card is
// answered No, with Yes marked on it or the pointer left over Yes. (With Yes marked, the bot's
// Left used to move the mark to No and answer it, and the move failed; with No marked, it took
// the stray card. Seeds 4 and 6 went round the first way until no new day came.)
TEST_F(BotChoice, AQuestionAskedBeforeTheBotsTurnDoesNotDecideThePick)
{
    struct Case {
        const char* name;
        bool stray;     // a card clicked before the bot's turn
        bool yes_marked;  // and the question's mark moved onto Yes
        bool pointer_on_yes;  // the pointer left over Yes, which marks it in every frame
    };
    std::vector<std::string> offer;
    std::string reference;
    int reference_at = -1;
    for (const Case& c : {Case{"nothing asked", false, false, false}, Case{"asked, No marked", true, false, false},
                          Case{"asked, Yes marked", true, true, false}, Case{"asked, the pointer on Yes", true, false, true}}) {
        SCOPED_TRACE(c.name);
        double choice = -1;
        Player& p = TheWondersChoice(&choice);
        if (HasFatalFailure()) return;
        const std::vector<std::string> now = Keys(p, p.var(choice, "item_choices"));
        const std::vector<std::string> known = Keys(p, p.var("oGame", "known_blueprints"));
        ASSERT_GE(now.size(), 2u);
        const int n = int(now.size());
        if (c.stray) {
            ASSERT_EQ(now, offer) << "the loaded board draws the same offer";
            // A card other than the bot's pick: the rightmost, or the leftmost where the bot
            // takes the rightmost.
            const int at = reference_at == n - 1 ? 0 : n - 1;
            const double cx = p.num("oSpellChoice", "windowCenterX") - 200 * (n - 1) + 400 * at;
            const double cy = p.num("oSpellChoice", "windowCenterY") + 50;
            p.gui_point(cx, cy);
            p.s().step(3);
            p.gui_click(cx, cy);
            ASSERT_TRUE(p.var(choice, "prompting").truthy());
            ASSERT_EQ(p.var(choice, "promptedChoice").text(), now[at]);
            double box = -1;
            ASSERT_TRUE(p.until([&] {
                for (int b = 0; b < p.count(object::oTextBox); ++b) {
                    box = p.call("instance_find", {knl::Value(object::oTextBox), knl::Value(b)}).real();
                    if (p.var(box, "prompt").real() == 1 && p.var(box, "waitToInteract").real() == 0) return true;
                }
                return false;
            }, 60));
            if (c.yes_marked) p.press(knl::vk_left);
            if (c.pointer_on_yes)
                p.gui_point(p.var(box, "yesX").real(), p.var(box, "frameBottom").real() + 30);
            else
                p.gui_point(5, 5);
            p.s().step(3);
            ASSERT_EQ(p.var(box, "menuOptionSelected").real(), c.yes_marked || c.pointer_on_yes ? 0 : 1);
        }
        bot::Options o;
        o.seed = 105;
        o.last_day = p.global("currentDay").to_int() + 1;
        o.round_trip_every = 0;
        o.until = [&] { return p.count(object::oSpellChoice) == 0; };
        const bot::Result r = bot::PlayOn(p, o, 1500);
        EXPECT_EQ(p.count(object::oSpellChoice), 0) << "the screen stays open; " << r.note;
        EXPECT_EQ(r.failed_moves, 0) << r.note;
        const std::vector<std::string> learned = Learned(p, now, known);
        ASSERT_EQ(learned.size(), 1u) << "one wonder of the offer is learned";
        if (!c.stray) {
            offer = now;
            reference = learned[0];
            reference_at = int(std::find(now.begin(), now.end(), reference) - now.begin());
            continue;
        }
        EXPECT_EQ(learned[0], reference) << "the stray question decided the pick";
    }
}

} // namespace
