// Script file input_player_source_set: stores a player's source, unchecked.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_player_source_set"};
} // namespace

KNL_SCRIPT(input_player_source_set)
{
    Value player = CheckedPlayer(f.arg(1));
    player[m_source] = f.arg(0);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_player_source_set) { Publish(f, self_fn); }
