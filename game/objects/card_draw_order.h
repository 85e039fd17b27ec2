// The order the card draw manager draws the board's cards in: the array sort of the game's own
// draw loop, by the comparison function(a, b) { return b.depth - a.depth; }, over the cards'
// depths as found, and the test that tells when that sort would leave them as found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game::card_draw_order {

// Whether the comparison puts the card of depth b strictly before the card of depth a. The sort
// truncates the difference a - b to a whole number and takes b first when that is below zero, so
// cards less than 1 apart in depth come in no fixed order (the array sort's own merge keeps them
// as the walk found them). The truncation answers its smallest whole number for a difference out
// of its range (or not a number), which is below zero as well: only a difference above -1 and
// below 2^31 keeps the order. Inline: the sort weighs some three thousand pairs a board frame.
inline bool ComesFirst(double b, double a)
{
    const double difference = a - b;
    return !(difference > -1.0 && difference < 2147483648.0);
}

// The array sort's merge sort, step for step, over positions into depths (items holds the
// positions, scratch is as long as items); the range [lo, hi) is sorted.
void MergeSort(std::vector<uint32_t>& items, std::vector<uint32_t>& scratch, size_t lo, size_t hi,
               const std::vector<double>& depths);

// Whether MergeSort would leave the positions 0, 1, 2, ... of these depths in that order.
bool SortedAsFound(const std::vector<double>& depths);

// The positions 0, 1, 2, ... of these depths in the order MergeSort leaves them (items and
// scratch as long as depths; items comes out holding the order). Where every depth is a whole
// number of modest size (as the rules give cards: 0 loose, one less up each stack) the
// comparison is a plain "deeper first" that keeps ties as found, and the one order a stable
// sort can give is reached by counting the cards of each depth instead of merging halves.
void Sort(std::vector<uint32_t>& items, std::vector<uint32_t>& scratch, const std::vector<double>& depths);

} // namespace game::card_draw_order
