// What a trade or shop slot card hands out once it is paid, shared by the slot's own purchase from
// a dragged stack (the card step) and the Shift-click purchase (auto_purchase).
#pragma once

namespace knl {
class Frame;
}

namespace cards {

// Run as the slot card: the trade slots make their goods jump out of the slot, the chaos gateway
// opens a spell choice for the player's witch card.
void hand_over_from_slot(knl::Frame& f);

} // namespace cards
