// The card draw manager's sort: the game's array sort over the cards' depths, and the walk that
// finds when it would change nothing.
#include "game/objects/card_draw_order.h"

#include <algorithm>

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

} // namespace game::card_draw_order
