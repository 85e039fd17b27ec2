// Stand-ins for the tooltip builders of the text box script file until the card tooltips are
// written. text_box opens an empty tooltip box (oTextBox) for a card that exists, with the origin,
// prompt flag and offset the caller gives, so that the pointer's tooltip rules open and close
// something real; text_box_explore and text_box_recipe leave the caller an empty text.
#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var devHideTooltips{"devHideTooltips"};
Var x{"x"}, y{"y"}, origin{"origin"}, prompt{"prompt"}, bottomY{"bottomY"}, text{"text"};
Var textName{"textName"}, cards_in_recipe{"cards_in_recipe"};

Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};

const Value k_text_box = knl_asset::object::oTextBox;

} // namespace

// function text_box(card, origin = -1, prompt = false, offset = 0)
KNL_SCRIPT(text_box)
{
    const Value card = f.arg(0);
    const Value box_origin = f.arg(1).is_undefined() ? Value(-1) : f.arg(1);
    const Value box_prompt = f.arg(2).is_undefined() ? Value(false) : f.arg(2);
    const Value offset = f.arg(3).is_undefined() ? Value(0) : f.arg(3);
    if (!instance_exists(card).truthy() || Value(global[devHideTooltips]).truthy()) return f.ret();
    const Value box = instance_create_layer(f[x], f[y], "Instances", k_text_box);
    box[text] = "";
    if (box_origin != -1) box[origin] = box_origin;
    box[prompt] = box_prompt;
    box[y] = box[y] + offset;
    box[bottomY] = box[bottomY] + offset;
    return f.ret();
}

// function text_box_explore(card)
KNL_SCRIPT(text_box_explore)
{
    f[text] = "";
    return f.ret();
}

// function text_box_recipe(card key, unused)
KNL_SCRIPT(text_box_recipe)
{
    f[text] = "";
    f[textName] = -1;
    f[cards_in_recipe] = Array({});
    return f.ret();
}
