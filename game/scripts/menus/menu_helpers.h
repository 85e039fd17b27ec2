// What the menu helpers answer to native game code without a script call.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// set_font(font): the font to draw with in the current language (the font itself in English,
// else the base font's ALT twin; undefined for anything that is not a base font).
knl::Value language_font(const knl::Value& font);

} // namespace game
