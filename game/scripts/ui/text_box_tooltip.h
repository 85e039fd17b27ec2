// Script file text_box, the card tooltip's sections: each runs with the new box as self and
// writes only that box's texts and countdown. text_box (text_box_tooltip.cpp) picks the
// composition; the single card's two halves live in text_box_card.cpp.
#pragma once

#include "engine/script/knl/knl.h"

namespace game::tooltip {

// What every section is given: the hovered card (or button, or defeat screen), the id of the
// instance that asked (-1 for none) and the card whose timer runs for the stack (-1 for none).
struct Target {
    knl::Value card;
    knl::Value origin;
    knl::Value first;
};

// The markup openings every section shares, in the font names of the current language.
knl::Value Small();             // "fSmall" or its ALT twin
knl::Value Medium();            // "fMedium" or its ALT twin
knl::Value HeadOpening();       // "[fMedium][fa_center][fa_top]"
knl::Value HeadOpeningSmall();  // the same in the small font
knl::Value FootOpening();       // "[fSmall][fa_center][fa_bottom]"
knl::Value NoteOpening();       // a blank line, then a plain white centred small note
knl::Value ShortNoteOpening();  // the same after a single line break
knl::Value SmallTag();          // "[fSmall]"

// True when `origin` names the familiar tracker.
bool FromTracker(const knl::Value& origin);

// The single card's first half (name, description, flavour, combat, status, village and city
// lines) and its second half (storage, trade, link, recipe and building notes).
void CardLines(knl::Frame& f, const Target& t);
void CardNotes(knl::Frame& f, const Target& t);

} // namespace game::tooltip
