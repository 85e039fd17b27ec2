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
Var familiarTrackerList{"familiarTrackerList"};

Fn instance_exists{"instance_exists"}, sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn ds_exists{"ds_exists"}, ds_list_size{"ds_list_size"};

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
    // The button bar's backdrop, the same panel drawn from its bottom-left corner.
    const Value bar = object::oButtonBG;
    if (instance_exists(bar).truthy() && shown(bar)) {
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
    return false;
}

} // namespace game::hud
