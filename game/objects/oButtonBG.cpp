// oButtonBG, the button bar's background, and the drawing of the three oButtons over it: face,
// drop-target glow, label, price with its pulse and sparks, and the explore level badge. The
// background draws the buttons itself, in instance order, so each button is drawn once a frame
// and its price pulse advances once a frame; the buttons' own pass of the GUI stage draws
// nothing.
#include "engine/script/knl/knl.h"
#include "game/scripts/menus/menu_screen.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace spr = knl_asset::sprite;
namespace fnt = knl_asset::font;

Var x{"x"}, y{"y"}, visible{"visible"}, mask_index{"mask_index"}, image_index{"image_index"}, image_angle{"image_angle"};
Var image_blend{"image_blend"}, image_alpha{"image_alpha"}, text{"text"}, sprite{"sprite"}, highlight{"highlight"};
Var yDefault{"yDefault"}, textY{"textY"}, costExplore{"costExplore"}, costExploreCredit{"costExploreCredit"};
Var costBlueprints{"costBlueprints"}, costBlueprintsCredit{"costBlueprintsCredit"}, costScale{"costScale"};
Var costScaleMax{"costScaleMax"}, costScaleRate{"costScaleRate"}, costScaleWait{"costScaleWait"};
// Set by the background around its run of a button's drawing: the only run that draws.
Var barPass{"barPass"};
Var exploreLevel{"exploreLevel"}, settingsSpellCostRate{"settingsSpellCostRate"};
Var statsSpellPurchases{"statsSpellPurchases"}, devHideHUD{"devHideHUD"}, tutorialFirstExplore{"tutorialFirstExplore"};
Var direction{"direction"}, sprite_index{"sprite_index"}, moveSpd{"moveSpd"}, image_xscale{"image_xscale"};
Var image_yscale{"image_yscale"}, transform{"transform"}, draw{"draw"};

Fn display_get_gui_height{"display_get_gui_height"}, sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"}, sprite_get_yoffset{"sprite_get_yoffset"};
Fn draw_sprite{"draw_sprite"}, draw_sprite_ext{"draw_sprite_ext"}, draw_set_font{"draw_set_font"};
Fn string_width{"string_width"}, instance_number{"instance_number"}, instance_find{"instance_find"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn array_push{"array_push"}, array_foreach{"array_foreach"}, random_range{"random_range"}, floor{"floor"};
Fn clamp{"clamp"}, string{"string"}, event_perform{"event_perform"};
Fn string_get{"string_get"}, set_font{"set_font"}, set_font_string{"set_font_string"}, folio{"folio"};
Fn approach{"approach"}, wave{"wave"}, draw_get_alpha{"draw_get_alpha"};

const Value k_buttons = object::oButtons;
// The widest a label is drawn, in GUI pixels.
constexpr double k_label_width = 115;

// function(button) { with (button) event_perform(ev_draw, ev_gui_begin); }
KNL_METHOD(button_visit)
{
    With(f.arg(0), [&] {
        f[barPass] = true;
        event_perform(ev_draw, ev_gui_begin);
        f[barPass] = false;
    });
    return f.ret();
}

// The price still to pay and the icon it is paid in.
void price(Frame& f, Value& amount, int& icon)
{
    if (f[text] == "Explore") {
        amount = clamp(global[exploreLevel] * 5, f[costExplore], 999) - f[costExploreCredit];
        icon = spr::sPriceStardrop;
        return;
    }
    const Value rate = global[settingsSpellCostRate];
    const int divisor = rate == 0 ? 8 : rate == 2 ? 2 : 4;
    amount = f[costBlueprints] + floor(global[statsSpellPurchases] / divisor) - f[costBlueprintsCredit];
    icon = spr::sPricePotion;
}

// The first runs after creation hold the pulse; after that a freshly started pulse throws six
// sparks from the price and shrinks back to 1 by the rate each run.
void pulse(Frame& f, const Value& cx, const Value& cy)
{
    if (f[costScaleWait] > 0) {
        f[costScaleWait] -= 1;
        f[costScale] = 1;
        return;
    }
    if (f[costScale] == f[costScaleMax]) {
        for (int i = 0; i < 6; ++i) {
            const Value d = Value(360.0 / 6 * i) + random_range(-20, 20);
            const Value spark = instance_create_layer(cx, cy, "Instances", object::oHitSparkHeart);
            spark[direction] = d;
            spark[sprite_index] = spr::sSpark;
            spark[image_blend] = c_white;
            spark[moveSpd] = 2;
            spark[image_xscale] = 2;
            spark[image_yscale] = 2;
        }
    }
    if (f[costScale] > 1) f[costScale] = approach(f[costScale], 1, f[costScaleRate]);
}

} // namespace

KNL_EVENT(oButtonBG, Create, 0)
{
    f[y] = display_get_gui_height();
    f[x] = -260;
}

KNL_EVENT(oButtonBG, Step, 0)
{
    f[visible] = !global[devHideHUD].get().truthy() && global[tutorialFirstExplore].get().truthy() &&
                 !instance_exists(object::oGameOver).truthy();
    // A hidden bar takes no pointer: the board under it stays the player's.
    f[mask_index] = f[visible].get().truthy() ? Value(spr::sHUDPanel) : Value(-1);
}

KNL_EVENT(oButtonBG, Draw, 74)
{
    // The bar's background is laid to run off the window's left edge; it is drawn from that edge.
    menus::DrawPanelWithinGui(spr::sHUDPanel, f[image_index], f[x], f[y], 1, 1, c_white, draw_get_alpha());
    Value buttons = Array({});
    Value i = 0;
    while (i < instance_number(k_buttons)) {
        array_push(buttons, instance_find(k_buttons, i));
        i += 1;
    }
    array_foreach(buttons, Bind(Method(button_visit), f.self()));
}

KNL_EVENT(oButtons, Draw, 74)
{
    if (!f[barPass].get().truthy()) return;
    const Value t = f[text];
    const Value frame = f[image_index];

    // Not Sell: the face sits on a small pile of cards that stays put while the face lifts. The pile
    // steps up and to the left behind the face, since a face at rest already reaches the window's
    // bottom and a pile stepping down would be cut off by it.
    if (t != "Sell")
        for (int i = 3; i >= 1; --i) draw_sprite(f[sprite], frame, f[x] - 5 * i, f[yDefault] - 5 * i);
    if (f[highlight].get().truthy()) {
        const Value s = wave(1.12, 1.16, 1.2, 0);
        // A glow around the button's face, about the size of the face and resting on its bottom:
        // the card's glow at full size below the button would reach past the window's left and
        // bottom edges.
        const Value face_w = sprite_get_width(f[sprite]), face_h = sprite_get_height(f[sprite]);
        const Value face_bottom = f[y] - sprite_get_yoffset(f[sprite]) + face_h;
        const Value gx = face_w * 0.95 / sprite_get_width(spr::sCardGlow) * s;
        const Value gy = face_h * 0.95 / sprite_get_height(spr::sCardGlow) * s;
        const Value glow_h = sprite_get_height(spr::sCardGlow) * gy;
        draw_sprite_ext(spr::sCardGlow, frame, f[x], face_bottom - glow_h * 0.5, gx, gy, f[image_angle],
                        f[image_blend], f[image_alpha]);
    }
    draw_sprite(f[sprite], frame, f[x], f[y]);

    // The label, never wider than 115 pixels: the face's band is wide enough for that.
    draw_set_font(set_font(fnt::fMedium));
    Value label = "";
    if (t == "Sell") label = string_get("ui_button_sell");
    else if (t == "Explore") label = string_get("ui_button_explore");
    else if (t == "Spells") label = string_get("ui_button_spells");
    const Value element = folio(Value("[") + set_font_string(fnt::fMedium) + "][fa_center][fa_middle][c_white]" + label);
    const Value w = string_width(label);
    const Value scale = w > k_label_width ? Value(k_label_width) / w : Value(1);
    element[transform](scale, scale, f[image_angle]);
    element[draw](f[x], f[y] - f[textY]);

    if (t == "Sell") return;
    // The price tag sits on the band's upper corner, clear of the label's letters: 18 pixels
    // above the label's middle its lower part lay over the label's last letters.
    const Value cx = f[x] + sprite_get_width(spr::sButtonSell) * 0.38;
    const Value cy = f[y] - f[textY] - 26;
    Value amount;
    int icon = 0;
    price(f, amount, icon);
    draw_sprite_ext(icon, 0, cx, cy, f[costScale], f[costScale], f[image_angle], f[image_blend], f[image_alpha]);
    const Value number = folio(Value("[") + set_font_string(fnt::fSmall) + "][fa_center][fa_middle][c_black]" + string(amount));
    if (!instance_exists(object::oRoomTransition).truthy()) {
        number[transform](f[costScale], f[costScale], f[image_angle]);
        number[draw](cx, cy + 1);
    }
    pulse(f, cx, cy);

    // The explore level's badge, above the button.
    if (t == "Explore" && global[exploreLevel] > 0) {
        const Value level = global[exploreLevel];
        int badge = spr::sExploreOverlay1;
        if (level == 2) badge = spr::sExploreOverlay2;
        else if (level == 3) badge = spr::sExploreOverlay3;
        // The badge is the explore card's own overlay, drawn at the size a card rests at on the
        // board; at full size it would reach past the window's bottom.
        draw_sprite_ext(badge, frame, f[x], f[y] - 155, 0.5, 0.5, 0, c_white, 1);
    }
}
