// The card draw manager's sort: the game's array sort over the cards' depths, and the walk that
// finds when it would change nothing.
#include "game/objects/card_draw_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace game::card_draw_order {

// The same halves as the array sort, the right-hand card taken only when it comes strictly first.
void MergeSort(std::vector<uint32_t>& items, std::vector<uint32_t>& scratch, size_t lo, size_t hi,
               const std::vector<double>& depths)
{
    if (hi - lo < 2) return;
    const size_t mid = lo + (hi - lo) / 2;
    MergeSort(items, scratch, lo, mid, depths);
    MergeSort(items, scratch, mid, hi, depths);
    size_t a = lo, b = mid, out = lo;
    while (a < mid && b < hi) {
        if (ComesFirst(depths[items[b]], depths[items[a]])) scratch[out++] = items[b++];
        else scratch[out++] = items[a++];
    }
    while (a < mid) scratch[out++] = items[a++];
    while (b < hi) scratch[out++] = items[b++];
    for (size_t i = lo; i < hi; ++i) items[i] = scratch[i];
}

// The sort leaves the cards as found when no card comes first before any card found ahead of it
// (each merge then keeps its halves as they lie). Of the cards found after a card, the deepest
// and the shallowest decide that, since the difference of two depths grows and shrinks with each
// of them; so one walk from the back answers for every pair (a depth that is not a number makes
// every difference with it come first, and so answers no as soon as it is compared). A board whose cards share one depth (a pile laid on one spot) is so drawn without
// a sort.
bool SortedAsFound(const std::vector<double>& depths)
{
    if (depths.empty()) return true;
    double deepest = depths.back(), shallowest = depths.back();
    for (size_t i = depths.size() - 1; i-- > 0;) {
        const double d = depths[i];
        if (ComesFirst(deepest, d) || ComesFirst(shallowest, d)) return false;
        deepest = std::max(deepest, d);
        shallowest = std::min(shallowest, d);
    }
    return true;
}

// Whole depths at most this far from zero: their differences are exact and far inside the
// truncation's range, so ComesFirst(b, a) is b > a, a strict order in which equal depths tie.
constexpr double k_whole_bound = 1073741824.0;
// The widest spread of whole depths counted depth by depth; a wider one is sorted stably.
constexpr double k_counted_spread = 4096;

void Sort(std::vector<uint32_t>& items, std::vector<uint32_t>& scratch, const std::vector<double>& depths)
{
    const size_t n = depths.size();
    std::iota(items.begin(), items.begin() + n, 0u);
    if (SortedAsFound(depths)) return;
    double deepest = -k_whole_bound, shallowest = k_whole_bound;
    bool whole = true;
    for (const double d : depths) {
        if (!(std::fabs(d) < k_whole_bound) || d != std::trunc(d)) {
            whole = false;
            break;
        }
        deepest = std::max(deepest, d);
        shallowest = std::min(shallowest, d);
    }
    if (!whole) {
        MergeSort(items, scratch, 0, n, depths);
        return;
    }
    // MergeSort takes the right-hand card only when it comes strictly first, so ties keep the
    // order found: it is a stable sort by that strict order, and every stable sort gives the one
    // same order.
    if (deepest - shallowest > k_counted_spread) {
        std::stable_sort(items.begin(), items.begin() + n,
                         [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
        return;
    }
    // Deepest first: each card's place is the count of deeper cards and of cards of its depth
    // found before it.
    const size_t spread = size_t(deepest - shallowest) + 1;
    std::vector<uint32_t> starts(spread + 1, 0);
    for (const double d : depths) ++starts[size_t(deepest - d) + 1];
    for (size_t i = 1; i <= spread; ++i) starts[i] += starts[i - 1];
    for (size_t i = 0; i < n; ++i) scratch[starts[size_t(deepest - depths[i])]++] = uint32_t(i);
    std::copy(scratch.begin(), scratch.begin() + n, items.begin());
}

} // namespace game::card_draw_order
