// Text that comes from the player (a key's name, a card renamed by the player) enters the text
// layout library's markup only through MarkupLiteral: there a "[" opens a tag, so a key bound to
// "[" would swallow the text after it. Each "[" is doubled, which the markup reads as one "[";
// every other character, "]" included, is literal outside a tag already.
#pragma once

#include <string>

#include "engine/script/knl/knl.h"

namespace game {

// The most characters a name the player gives a card may have: the name entry never holds more
// (typing stops at 20, a paste is cut to what is left), and a name read from a saved game is cut
// to it too, so a save edited by hand cannot give the card's label a text the layout chokes on.
constexpr int k_player_name_limit = 1000;

inline knl::Value MarkupLiteral(const knl::Value& text)
{
    const std::string in = text.text();
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        out += c;
        if (c == '[') out += '[';
    }
    return knl::Value(out);
}

} // namespace game
