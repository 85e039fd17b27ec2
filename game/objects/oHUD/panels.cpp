// The panels of the heads-up display as rectangles of the GUI layer: the same rectangles the
// pointer's tests use where there is one (the display's panel, the tracker's strip), the drawn
// extent of the sprite where there is not.
#include "game/objects/oHUD/panels.h"

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

Var x{"x"}, y{"y"}, visible{"visible"}, onScreen{"onScreen"}, textY{"textY"}, spellbookOpen{"spellbookOpen"};
Var surfaceX1{"surfaceX1"}, surfaceX2{"surfaceX2"}, surfaceY2{"surfaceY2"};
Var familiarTrackerList{"familiarTrackerList"}, width{"width"}, textSpacing{"textSpacing"}, box_bottom{"box_bottom"};
Var tutorialFirstBooster{"tutorialFirstBooster"}, optionsTutorials{"optionsTutorials"};

// Where the first tutorial box opens once the starting pack's last card is out (the lesson of the
// witch laid on Explore): centred at the GUI's top, as wide as a tutorial box (its wrap of 360
// and its margins of 50) and as tall as that lesson's two lines and clip make it.
constexpr double k_first_box_half_width = 230, k_first_box_bottom_below_anchor = 370;

Fn instance_exists{"instance_exists"}, instance_find{"instance_find"}, sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn ds_exists{"ds_exists"}, ds_list_size{"ds_list_size"};
Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};

struct Rect {
    double left, top, right, bottom;
};

bool meets(const Rect& a, const Rect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

double w_of(int s) { return sprite_get_width(s).real(); }
double h_of(int s) { return sprite_get_height(s).real(); }
bool shown(const Value& instance) { return Value(instance[visible]).truthy(); }

} // namespace

namespace game::hud {

bool PanelsCover(double left, double top, double right, double bottom)
{
    const Rect r{left, top, right, bottom};
    const double panel_w = w_of(sprite::sHUDPanel), panel_h = h_of(sprite::sHUDPanel);
    // The display's panel, as the pointer's test over it takes it.
    const Value hud = object::oHUD;
    if (instance_exists(hud).truthy() && shown(hud)) {
        const double ax = Value(hud[x]).real(), ay = Value(hud[y]).real();
        if (meets(r, {ax - panel_w * 1.05, ay - panel_h * 0.9, ax, ay})) return true;
    }
    // The button bar's backdrop, the same panel drawn from its bottom-left corner, hidden or not:
    // it stays hidden until the first explore card is used up and then comes up over whatever
    // lies there (the starting pack's cards, and the witch laid on the explore card among them).
    const Value bar = object::oButtonBG;
    if (instance_exists(bar).truthy()) {
        const double bx = Value(bar[x]).real(), by = Value(bar[y]).real();
        if (meets(r, {bx, by - panel_h, bx + panel_w, by})) return true;
    }
    // The familiar tracker's strip, one and a half entries high, while it lists a familiar.
    const Value tracker = object::oFamiliarTracker;
    const Value familiars = GlobalExists(familiarTrackerList) ? global[familiarTrackerList].get() : Value(-1);
    if (instance_exists(tracker).truthy() && shown(tracker) && ds_exists(familiars, ds_type_list).truthy() &&
        ds_list_size(familiars) > 0) {
        const double y2 = Value(tracker[surfaceY2]).real();
        if (meets(r, {Value(tracker[surfaceX1]).real(), y2 - h_of(sprite::sTrackerEntry) * 1.5,
                      Value(tracker[surfaceX2]).real(), y2}))
            return true;
    }
    // The spellbook button, drawn from the left edge on its centre line, and the open panel.
    const Value button = object::oSpellbookButton;
    if (instance_exists(button).truthy() && shown(button) && Value(button[onScreen]).truthy()) {
        const double cy = Value(button[textY]).real(), half = h_of(sprite::sSpellbookButton) * 0.5;
        if (meets(r, {0, cy - half, w_of(sprite::sSpellbookButton), cy + half})) return true;
    }
    const Value book = object::oSpellbook;
    if (instance_exists(book).truthy() && Value(book[spellbookOpen]).truthy()) {
        const double px = Value(book[x]).real(), py = Value(book[y]).real();
        if (meets(r, {px, py, px + w_of(sprite::sSpellbookPanel), py + h_of(sprite::sSpellbookPanel)})) return true;
    }
    // A tutorial box over the board, and, while the starting pack deals, the place where the
    // first one will open: a card that came down there would lie under the lesson that names it.
    const Value tutorial = object::oTextBoxTutorial;
    if (instance_exists(tutorial).truthy()) {
        const Value box = instance_find(tutorial, 0);
        const double bx = Value(box[x]).real(), half = Value(box[width]).real(), bottom = Value(box[box_bottom]).real();
        const double top = Value(box[y]).real() - Value(box[textSpacing]).real();
        if (bottom > top && meets(r, {bx - half, top, bx + half, bottom})) return true;
    }
    if (GlobalExists(tutorialFirstBooster) && !global[tutorialFirstBooster].get().truthy() &&
        GlobalExists(optionsTutorials) && global[optionsTutorials].get().truthy()) {
        const double cx = display_get_gui_width().real() * 0.5, anchor = display_get_gui_height().real() * 0.06;
        if (meets(r, {cx - k_first_box_half_width, 0, cx + k_first_box_half_width, anchor + k_first_box_bottom_below_anchor}))
            return true;
    }
    return false;
}

} // namespace game::hud
