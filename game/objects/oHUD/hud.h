// What the heads-up display's step and drawing share: the objects they make, the layer they make
// them on and the sounds of the three day speeds.
#pragma once

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

namespace game::hud {

inline const knl::Value k_end_of_day = knl_asset::object::oEndOfDay;
inline const knl::Value k_ping = knl_asset::object::oPing;
inline const knl::Value k_layer = "Instances";
inline const knl::Value k_sound_play = knl_asset::sound::sndPlay;
inline const knl::Value k_sound_fast = knl_asset::sound::sndFast;
inline const knl::Value k_sound_pause = knl_asset::sound::sndPause;

} // namespace game::hud
