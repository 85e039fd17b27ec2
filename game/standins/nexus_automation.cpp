// Stand-in for the card helper nexus_automation until the nexus chest's feeding is written: it
// hands out nothing and only logs each call, "nexus_automation(CARD) by chest CHEST", so that
// the chest's cadence and the producers it picks can be followed.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var id{"id"};

Fn show_debug_message{"show_debug_message"};
Fn string{"string"};

} // namespace

// Called inside a with over the producer: self is the producer, other the chest.
KNL_SCRIPT(nexus_automation)
{
    show_debug_message(Value("nexus_automation(") + string(f.arg(0)) + ") by chest " + string(f.other()[id]));
    return f.ret();
}
