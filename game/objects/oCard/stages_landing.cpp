// oCard, Step: where a leaping card comes down. A card that leaps out of a pack, a chest or a
// crafting stack onto bare board is aimed so that it lands where the player sees it: inside the
// window, and not under one of the panels the heads-up display lays over the board.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oHUD/panels.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var x{"x"}, y{"y"}, cardBelow{"cardBelow"}, jumpDirection{"jumpDirection"}, jumpSpd{"jumpSpd"};
Var id{"id"}, state{"state"}, jumpPercent{"jumpPercent"};
Var bbox_left{"bbox_left"}, bbox_right{"bbox_right"}, bbox_top{"bbox_top"}, bbox_bottom{"bbox_bottom"};

Fn view_get_camera{"view_get_camera"}, camera_get_view_mat{"camera_get_view_mat"};
Fn camera_get_proj_mat{"camera_get_proj_mat"}, application_get_position{"application_get_position"};
Fn window_get_width{"window_get_width"}, window_get_height{"window_get_height"};
Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};

// The leap: the card moves a fifth of its leap speed a frame for the thirty frames of the curve.
constexpr double k_leap_frames = 30, k_leap_ground_speed = 0.2;
// How much further than the leap's own reach a card may come to rest.
constexpr double k_rest_spread = 1.4;

// The board's plane as the last frame showed it, for putting board points into the GUI layer.
struct Projection {
    double view[16], projection[16];
    double left, top, width, height;  // the board's rectangle in the window
    double gui_x, gui_y;              // GUI pixels per window pixel
    bool ok = false;

    // The GUI point that shows the board point; false when it lies behind the eye.
    bool to_gui(double bx, double by, double* gx, double* gy) const
    {
        const double p[4] = {bx, by, 0, 1};
        double eye[4], clip[4];
        times(p, view, eye);
        times(eye, projection, clip);
        if (!(clip[3] > 0)) return false;
        // The projection's y runs up the window: +1 is its top edge.
        *gx = (left + (clip[0] / clip[3] + 1) * 0.5 * width) * gui_x;
        *gy = (top + (1 - clip[1] / clip[3]) * 0.5 * height) * gui_y;
        return std::isfinite(*gx) && std::isfinite(*gy);
    }

    static void times(const double v[4], const double m[16], double out[4])
    {
        for (int c = 0; c < 4; ++c) out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
    }
};

bool read_matrix(const Value& m, double out[16])
{
    if (!m.is_array()) return false;
    for (int i = 0; i < 16; ++i) out[i] = m.at(i).real();
    return true;
}

Projection board_projection()
{
    Projection p;
    const Value camera = view_get_camera(0);
    const Value rect = application_get_position();
    const double window_w = window_get_width().real(), window_h = window_get_height().real();
    if (!read_matrix(camera_get_view_mat(camera), p.view) || !read_matrix(camera_get_proj_mat(camera), p.projection) ||
        !rect.is_array() || !(window_w > 0) || !(window_h > 0))
        return p;
    p.left = rect.at(0).real();
    p.top = rect.at(1).real();
    p.width = rect.at(2).real() - p.left;
    p.height = rect.at(3).real() - p.top;
    p.gui_x = display_get_gui_width().real() / window_w;
    p.gui_y = display_get_gui_height().real() / window_h;
    p.ok = p.width > 0 && p.height > 0;
    return p;
}

// Whether the card (self), set down with its middle on the board point, would lie under a panel
// or reach out of the window.
bool hidden_at(Frame& f, const Projection& p, double bx, double by)
{
    // Half the card's size, and a tenth more for the cards around it pushing it aside.
    const double hw = (Value(f[bbox_right]).real() - Value(f[bbox_left]).real()) * 0.6;
    const double hh = (Value(f[bbox_bottom]).real() - Value(f[bbox_top]).real()) * 0.6;
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const double cx : {bx - hw, bx + hw})
        for (const double cy : {by - hh, by + hh}) {
            double gx = 0, gy = 0;
            if (!p.to_gui(cx, cy, &gx, &gy)) return false;
            left = std::min(left, gx), right = std::max(right, gx);
            top = std::min(top, gy), bottom = std::max(bottom, gy);
        }
    if (left < 0 || top < 0 || right > display_get_gui_width().real() || bottom > display_get_gui_height().real())
        return true;
    return game::hud::PanelsCover(left, top, right, bottom);
}

// Where the other cards will lie, each as its box on the board: a card at rest where it is, and a
// card in the air where its leap comes down (cards dealt in quick succession are still in the air
// when the next one leaps, and would otherwise be taken to lie at the pack).
struct Box {
    double left, top, right, bottom;
};
std::vector<Box> other_cards(Frame& f)
{
    std::vector<Box> out;
    const Value me = f[id];
    With(Value(object::oCard), [&] {
        Frame& o = *Frame::Current();
        if (Value(o[id]) == me) return;
        double cx = Value(o[x]).real(), cy = Value(o[y]).real();
        if (card_step::text_is(o, state, "jump")) {
            const double frames_left = std::max(0.0, (1 - Value(o[jumpPercent]).real()) * k_leap_frames);
            const double radians = Value(o[jumpDirection]).real() * M_PI / 180;
            const double d = Value(o[jumpSpd]).real() * k_leap_ground_speed * frames_left;
            cx += std::cos(radians) * d, cy -= std::sin(radians) * d;
        }
        const double w = (Value(o[bbox_right]).real() - Value(o[bbox_left]).real()) * 0.5;
        const double h = (Value(o[bbox_bottom]).real() - Value(o[bbox_top]).real()) * 0.5;
        out.push_back({cx - w, cy - h, cx + w, cy + h});
    });
    return out;
}

bool meets_any(const std::vector<Box>& boxes, double cx, double cy, double hw, double hh)
{
    for (const Box& b : boxes)
        if (cx - hw < b.right && b.left < cx + hw && cy - hh < b.bottom && b.top < cy + hh) return true;
    return false;
}

} // namespace

namespace card_step {

// At the start of a leap onto bare board: when the card would come down out of sight, it leaps
// the opposite way, or else to either side, or else half-way between (and then in the eighths
// between those), whichever first lands in sight; when none does it keeps its way. A leap that
// also comes down clear of the cards lying there is taken first, of its own length, or shorter or
// longer: a card landing on another is pushed apart from it, and a push from a card beside a panel
// carried the card under it (at 5:4 the starting pack's Beacon came down on the Stardrop Coin and
// pushed it half under the display). A leap onto a stack comes down on that stack wherever it lies.
void aim_clear_of_panels(Frame& f)
{
    if (exists(f[cardBelow])) return;
    const Projection p = board_projection();
    if (!p.ok) return;
    const double reach = Value(f[jumpSpd]).real() * k_leap_ground_speed * k_leap_frames;
    const double x0 = Value(f[x]).real(), y0 = Value(f[y]).real(), way = Value(f[jumpDirection]).real();
    const double hw = (Value(f[bbox_right]).real() - Value(f[bbox_left]).real()) * 0.5;
    const double hh = (Value(f[bbox_bottom]).real() - Value(f[bbox_top]).real()) * 0.5;
    const std::vector<Box> others = other_cards(f);
    constexpr double k_turns[] = {0.0,  180.0, 90.0,  -90.0,  45.0,  -45.0, 135.0,  -135.0,
                                  22.5, -22.5, 157.5, -157.5, 67.5, -67.5, 112.5, -112.5};
    // Clear of the cards, a leap may be shorter or longer than its own (the card's speed is set to
    // match); among them, in sight is enough and it keeps its length.
    const struct Try {
        bool among_cards;  // may come down on other cards
        double length;
    } k_tries[] = {{false, 1}, {false, 0.6}, {false, 1.4}, {false, 1.8}, {true, 1}};
    for (const Try& t : k_tries)
        for (const double turn : k_turns) {
            const bool among_cards = t.among_cards;
            const double radians = (way + turn) * M_PI / 180;
            // Directions run anticlockwise with y down the board, as lengthdir takes them. The
            // card glides on a little once down and the cards it lands among push it aside, so
            // the far end of where it may come to rest is looked at too.
            const double dx = std::cos(radians) * reach * t.length, dy = -std::sin(radians) * reach * t.length;
            const double rx = x0 + dx * k_rest_spread, ry = y0 + dy * k_rest_spread;
            if (hidden_at(f, p, x0 + dx, y0 + dy) || hidden_at(f, p, rx, ry)) continue;
            if (!among_cards && (meets_any(others, x0 + dx, y0 + dy, hw, hh) || meets_any(others, rx, ry, hw, hh))) continue;
            if (turn != 0) f[jumpDirection] = std::fmod(way + turn + 360, 360);
            if (t.length != 1) f[jumpSpd] = Value(f[jumpSpd]).real() * t.length;
            return;
        }
}

} // namespace card_step
