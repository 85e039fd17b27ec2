// Room Main, the board: the code its instances carry. The development placeholders take
// themselves away (the one that marks the starting pack lays the pack out first when a new game
// begins), each board wall and border fill learns the edge it stands on, and two of the board's
// buttons are given their functions. It runs at every start of the room, new game or loaded one.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, id{"id"};
Var devBuild{"devBuild"}, loadSave{"loadSave"};
Var top{"top"}, left{"left"}, bottom{"bottom"}, right{"right"}, text{"text"};

Fn instance_destroy{"instance_destroy"};
Fn create_card{"create_card"};

const Value k_room_transition = knl_asset::object::oRoomTransition;

// Out of sight, then gone without its Destroy event: a placeholder leaves nothing behind.
void remove_placeholder(Frame& f)
{
    f[x] = -100;
    instance_destroy(f[id], false);
}

// Codes 0, 1 and 3 to 6: a development placeholder, kept only in a developer build.
void placeholder(Frame& f)
{
    if (global[devBuild] == true) return;
    remove_placeholder(f);
}

} // namespace

KNL_ROOM_CODE(Main_0_Create) { placeholder(f); }
KNL_ROOM_CODE(Main_1_Create) { placeholder(f); }

// The marker of the starting card pack: a new game's pack appears here at once, without
// flipping in; a loaded game brings its own cards.
KNL_ROOM_CODE(Main_2_Create)
{
    if (global[devBuild] == true) return;
    if (k_room_transition[loadSave] == false) create_card("cCardPack", f[x], f[y], false, Value(), Value(), Value(), Value());
    remove_placeholder(f);
}

KNL_ROOM_CODE(Main_3_Create) { placeholder(f); }
KNL_ROOM_CODE(Main_4_Create) { placeholder(f); }
KNL_ROOM_CODE(Main_5_Create) { placeholder(f); }
KNL_ROOM_CODE(Main_6_Create) { placeholder(f); }

// The walls, before their create events: the wall's own pre-create event has cleared all four
// sides just before.
KNL_ROOM_CODE(Main_7_PreCreate) { f[top] = true; }
KNL_ROOM_CODE(Main_8_PreCreate) { f[left] = true; }
KNL_ROOM_CODE(Main_9_PreCreate) { f[bottom] = true; }
KNL_ROOM_CODE(Main_10_PreCreate) { f[right] = true; }

// Two buttons take other functions than the "Sell" their pre-create event gives every button.
KNL_ROOM_CODE(Main_11_PreCreate) { f[text] = "Explore"; }
KNL_ROOM_CODE(Main_12_PreCreate) { f[text] = "Spells"; }

// The border fills get their side after their create event, which clears all four.
KNL_ROOM_CODE(Main_13_Create) { f[left] = true; }
KNL_ROOM_CODE(Main_14_Create) { f[right] = true; }
KNL_ROOM_CODE(Main_15_Create) { f[top] = true; }
KNL_ROOM_CODE(Main_16_Create) { f[bottom] = true; }
