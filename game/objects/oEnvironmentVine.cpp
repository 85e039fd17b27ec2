// oEnvironmentVine: a hanging vine, shown at a random flip and height.
// It draws itself as any instance would and leaves once it stands on the playable board.
#include "engine/script/knl/knl.h"
#include "game/objects/environment_decoration.h"

using namespace knl;
namespace environment = game::environment;

// Create: depth by the foot line, a random flip and height.
KNL_EVENT(oEnvironmentVine, Create, 0) { environment::create_still(f, {.random_height = true}); }

// Draw: draw_self(), then the foot-line removal test.
KNL_EVENT(oEnvironmentVine, Draw, 0) { environment::draw_still(f); }
