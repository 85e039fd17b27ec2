// Stand-in for the spell choice screen's create event until the screen is written: the kind of
// the choice starts unset, so that an opener sets at most the one flag it means.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Var golden{"golden"}, wonder{"wonder"}, chaosGateway{"chaosGateway"}, phoenixTamerWonder{"phoenixTamerWonder"};
} // namespace

KNL_EVENT(oSpellChoice, Create, 0)
{
    f[golden] = false;
    f[wonder] = false;
    f[chaosGateway] = false;
    f[phoenixTamerWonder] = false;
}
