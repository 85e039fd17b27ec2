// Stand-in for the compendium's list builder until the compendium is written: the game manager
// calls it once the card table and the language are set; nothing reads the compendium's lists
// yet, so it builds none.
#include "engine/script/knl/knl.h"

using namespace knl;

KNL_SCRIPT(compendium_lists) { return f.ret(); }
