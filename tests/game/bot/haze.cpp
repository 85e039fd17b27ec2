#include "tests/game/bot/haze.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/heals.h"

namespace bot::haze {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;
namespace object = knl_asset::object;

namespace {

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The keys that lie in haze as a witch's cards do (the game's own list).
bool may_lie_in_haze(const std::string& key)
{
    for (const char* k : {"cVoidNest", "cVoidHive", "cAncientEmpire", "cFlameOfFriendship", "cFlameOfWar"})
        if (key == k) return true;
    return false;
}

// The boxes of the board's hazes and walls, each grown by the carried stack's reach about its
// card's place: the card's mask about it, and below it the foot the game keeps clear (the mask
// again, a stack's step below for each carried card), and by the margin (less than nothing for the
// boxes a card lying against the haze's edge is outside of).
std::vector<Box> grown_boxes(Player& p, double id, double margin)
{
    const Card c = p.card(id);
    int carried = 1;
    for (const Card& o : p.cards()) carried += o.top == c.top && o.id != c.id && o.y > c.y;
    const double step = p.var(id, "cardStackY").real();
    const double to_left = c.x - p.var(id, "bbox_left").real(), to_right = p.var(id, "bbox_right").real() - c.x;
    const double to_top = c.y - p.var(id, "bbox_top").real();
    const double to_bottom = p.var(id, "bbox_bottom").real() - c.y + carried * step + 1;
    std::vector<Box> out;
    for (int obj : {object::oHaze, object::oWall}) {
        const int n = p.count(obj);
        for (int i = 0; i < n; ++i) {
            const double h = p.call("instance_find", {Value(double(obj)), Value(double(i))}).real();
            out.push_back({p.var(h, "bbox_left").real() - to_right - margin, p.var(h, "bbox_top").real() - to_bottom - margin,
                           p.var(h, "bbox_right").real() + to_left + margin, p.var(h, "bbox_bottom").real() + to_top + margin});
        }
    }
    return out;
}

// Whether the segment from (ax, ay) to (bx, by) passes through the box (its inside, the edges
// left out).
bool crosses(const Box& b, double ax, double ay, double bx, double by)
{
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const auto clip = [&](double q, double r) {
        // The part of the segment where q * t < r.
        if (q == 0) return r > 0;
        const double t = r / q;
        if (q < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 < t1;
    };
    return clip(-dx, ax - b.left) && clip(dx, b.right - ax) && clip(-dy, ay - b.top) && clip(dy, b.bottom - ay);
}

bool clear(const std::vector<Box>& boxes, double ax, double ay, double bx, double by)
{
    return std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return crosses(b, ax, ay, bx, by); });
}

// The margin of a card that lies against a haze's edge.
constexpr double k_touching = -3;

bool inside_any(const std::vector<Box>& boxes, double x, double y)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return x > b.left && x < b.right && y > b.top && y < b.bottom; });
}

} // namespace

bool ClearWay(Player& p, double id, double x, double y)
{
    const Card c = p.card(id);
    return clear(grown_boxes(p, id, k_touching), c.x, c.y, x, y);
}

bool AroundTheHaze(Player& p, double id, double onto)
{
    if (!p.exists(id) || !p.exists(onto)) return false;
    const Card c = p.card(id), t = p.card(onto);
    if (c.type == "Witch" || may_lie_in_haze(c.key)) return false;
    // The turns keep a margin off the hazes for the pointer's last steps; the card itself may lie
    // against one, stopped there.
    const std::vector<Box> boxes = grown_boxes(p, id, 12), touching = grown_boxes(p, id, k_touching);
    if (clear(touching, c.x, c.y, t.x, t.y)) return false;
    // The corners of the hazes in the way, a little further out, as the turning points: the way
    // is by one of them, or by two, the shortest that the view holds whole.
    std::vector<std::pair<double, double>> corners;
    for (const Box& b : boxes) {
        if (b.right - b.left > 4000 || b.bottom - b.top > 4000) continue;  // the walls round the board
        for (const double x : {b.left - 8, b.right + 8})
            for (const double y : {b.top - 8, b.bottom + 8})
                if (!inside_any(boxes, x, y)) corners.push_back({x, y});
    }
    using Points = std::vector<std::pair<double, double>>;
    std::vector<std::pair<double, Points>> ways;
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto [ax, ay] = corners[i];
        if (!clear(touching, c.x, c.y, ax, ay)) continue;
        const double to_a = std::hypot(ax - c.x, ay - c.y);
        if (clear(boxes, ax, ay, t.x, t.y)) ways.push_back({to_a + std::hypot(t.x - ax, t.y - ay), {corners[i]}});
        for (size_t j = 0; j < corners.size(); ++j) {
            const auto [bx, by] = corners[j];
            if (j != i && clear(boxes, ax, ay, bx, by) && clear(boxes, bx, by, t.x, t.y))
                ways.push_back({to_a + std::hypot(bx - ax, by - ay) + std::hypot(t.x - bx, t.y - by), {corners[i], corners[j]}});
        }
    }
    std::stable_sort(ways.begin(), ways.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [length, by] : ways) {
        Points all = by;
        all.insert(all.begin(), {c.x, c.y});
        all.push_back({t.x, t.y});
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const auto& [x, y] : all) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        p.into_view((left + right) * 0.5, (top + bottom) * 0.5);
        if (!std::all_of(all.begin(), all.end(), [&](const auto& pt) { return p.in_view(pt.first, pt.second); })) continue;
        // Held all the way, taken where a press takes it: let go at a turn, it would come down on
        // whatever lies nearest there.
        const Card now = p.card(id);
        const double h = p.var(id, "bbox_bottom").real() - p.var(id, "bbox_top").real();
        double gx = 0, gy = 0;
        bool grip = false;
        for (const double k : {-0.4, -0.2, 0.0, 0.3})
            if (!grip && p.taken_at(now.x, now.y + k * h) == id) gx = now.x, gy = now.y + k * h, grip = true;
        if (!grip) return false;
        p.board_point(gx, gy);
        p.s().mouse_button(1, true);
        p.s().step(1);
        const bool held = p.global("grabbedCardID").real() == id;
        if (held) {
            double px = gx, py = gy;
            for (size_t k = 1; k < all.size(); ++k) {
                const double to_x = gx + (all[k].first - now.x), to_y = gy + (all[k].second - now.y);
                for (int i = 1; i <= 6; ++i) p.board_point(px + (to_x - px) * i / 6, py + (to_y - py) * i / 6);
                px = to_x, py = to_y;
            }
            p.s().step(2);
        }
        p.s().mouse_button(1, false);
        p.s().step(2);
        return held && p.exists(id) && p.exists(onto) && p.card(id).top == p.card(onto).top;
    }
    return false;
}

bool StackOnto(Player& p, double id, double onto)
{
    if (AroundTheHaze(p, id, onto)) return true;
    if (!p.exists(id) || !p.exists(onto)) return false;
    heals::CentreBetween(p, id, onto);
    return p.stack_onto(id, onto) || AroundTheHaze(p, id, onto);
}

} // namespace bot::haze
