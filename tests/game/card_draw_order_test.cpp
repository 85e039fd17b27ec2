// The card draw manager's order: the test that lets a board skip the sort answers yes only where
// the sort would leave the cards as found (and for the boards that matter: cards of one depth,
// cards drawn back to front already), over depths laid out as boards lay them and at the edges
// of the sort's comparison (less than 1 apart, 1 apart, far apart, not a number). Cards less than
// 1 apart are in no order of their own, so the sort may leave cards as found that the test,
// which weighs every pair, sends to the sort: the same order either way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "game/objects/card_draw_order.h"

namespace {

using namespace game::card_draw_order;

// Whether the sort leaves the positions of these depths in the order found.
bool sort_keeps(const std::vector<double>& depths)
{
    std::vector<uint32_t> order(depths.size()), scratch(depths.size());
    std::iota(order.begin(), order.end(), 0u);
    MergeSort(order, scratch, 0, order.size(), depths);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != i) return false;
    return true;
}

std::string text(const std::vector<double>& depths)
{
    std::string s;
    for (double d : depths) s += std::to_string(d) + " ";
    return s;
}

TEST(CardDrawOrder, TheSortIsSkippedOnlyWhereItWouldLeaveTheCardsAsFound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> depths;
        bool kept;     // the sort leaves them as found
        bool skipped;  // the test says so
    };
    const Case cases[] = {
        {{}, true, true},
        {{0}, true, true},
        {{0, 0, 0, 0, 0}, true, true},  // a pile of one depth
        {{0.5, 0, 0.9, 0.2}, true, true},  // less than 1 apart: as found
        {{0, 1}, false, false},  // the later card 1 deeper comes first
        {{0, 0.99}, true, true},
        {{1, 0}, true, true},  // the deeper card found first stays first
        {{3, 2, 1, 0}, true, true},  // deepest first: drawn back to front already
        // Neighbours less than 1 apart and the ends 1.2 apart: the sort never weighs the ends.
        {{0, 0.6, 1.2}, true, false},
        {{0, 0, 0, 0, 0, 0, 0, 5}, false, false},  // one card far back, found last
        {{2147483648.0, 0}, false, false},  // a difference past the truncation's range
        {{2147483647.0, 0}, true, true},
        {{0, nan}, false, false},
        {{nan}, true, true},  // a lone card is never compared
        {{nan, 0}, false, false},
        {{inf, inf}, false, false},
        {{-inf, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.depths));
        EXPECT_EQ(sort_keeps(c.depths), c.kept);
        EXPECT_EQ(SortedAsFound(c.depths), c.skipped);
    }
}

// Boards of stacks (depths falling by one up each stack), loose cards at depth 0 and cards
// lifted a fraction, in random orders: no board the test lets skip the sort is one the sort
// would reorder, and every board of one depth skips it.
TEST(CardDrawOrder, TheTestAgreesWithTheSortOnRandomBoards)
{
    std::mt19937 draw(20261220);
    int kept = 0;
    for (int board = 0; board < 4000; ++board) {
        std::vector<double> depths(1 + draw() % 40);
        const int kind = board % 4;
        for (size_t i = 0; i < depths.size(); ++i) {
            switch (kind) {
            case 0: depths[i] = 0; break;
            case 1: depths[i] = -double(draw() % 3) * 0.25; break;
            case 2: depths[i] = -double(i) + (draw() % 8 == 0 ? 1.0 : 0.0); break;
            default: depths[i] = -double(draw() % 12); break;
            }
        }
        const bool skips = SortedAsFound(depths);
        kept += skips ? 1 : 0;
        ASSERT_TRUE(!skips || sort_keeps(depths)) << text(depths);
        if (kind == 0) {
            ASSERT_TRUE(skips) << text(depths);
        }
    }
    // Both answers came up many times.
    EXPECT_GT(kept, 1000);
    EXPECT_LT(kept, 3500);
}

// The order the manager draws in is the merge sort's, step for step, whatever way it is reached:
// boards of whole depths (counted depth by depth), of whole depths spread wider than that count
// takes, of fractions, of depths far apart and not numbers (the merge itself), in random orders.
TEST(CardDrawOrder, TheDrawOrderIsTheMergeSortsOnEveryKindOfBoard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 draw(20261221);
    for (int board = 0; board < 4000; ++board) {
        std::vector<double> depths(1 + draw() % 60);
        const int kind = board % 6;
        for (size_t i = 0; i < depths.size(); ++i) {
            switch (kind) {
            case 0: depths[i] = -double(draw() % 12); break;  // stacks and loose cards
            case 1: depths[i] = double(draw() % 3) - 1; break;  // many ties
            case 2: depths[i] = draw() % 4 == 0 ? -100000.0 : -double(draw() % 5); break;  // wide spread
            case 3: depths[i] = -double(draw() % 3) * 0.25 - double(draw() % 2); break;  // fractions
            case 4: depths[i] = draw() % 10 == 0 ? 3e9 : -double(draw() % 4); break;  // past the truncation
            default: depths[i] = draw() % 10 == 0 ? nan : -double(draw() % 4); break;
            }
        }
        std::vector<uint32_t> merged(depths.size()), scratch(depths.size()), sorted(depths.size());
        std::iota(merged.begin(), merged.end(), 0u);
        MergeSort(merged, scratch, 0, merged.size(), depths);
        Sort(sorted, scratch, depths);
        ASSERT_EQ(sorted, merged) << text(depths);
    }
}

} // namespace
