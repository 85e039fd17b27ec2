// The player at kilnary's own data file: pointer and key input as a player gives it, and the
// reads it decides its moves by.
#include "tests/game/scenario_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/surface_pixels.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace scenario_player {

using knl::Value;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

namespace {
constexpr int k_left = 1;
// Where a free spot may lie in the window: clear of its edges, the heads-up display's top and
// the button bar at the bottom.
constexpr double k_window_left = 260, k_window_right = 1660, k_window_top = 220, k_window_bottom = 760;
} // namespace

bool Card::operator<(const Card& o) const { return std::tie(key, x, y, state) < std::tie(o.key, o.x, o.y, o.state); }

std::string Describe(const std::vector<Card>& cards)
{
    std::ostringstream out;
    for (const Card& c : cards)
        out << "  " << c.key << " #" << c.id << " (" << c.type << ", " << c.state << ", top " << c.top << ") at " << c.x
            << "," << c.y << "\n";
    return out.str();
}

std::unique_ptr<scenario::Scenario> Boot(int seed, const std::map<std::string, std::string>& data_home,
                                         const std::vector<CompiledFunctionRow>& rows)
{
    scenario::Options o = cards_fixture::Game();
    o.data_home_files = data_home;
    o.rows.insert(o.rows.end(), rows.begin(), rows.end());
    o.pixels = true;
    o.seed = seed;
    // The collector's steps stop at their budget, as in the running game; no test here listens
    // to the mixed audio, so none of it is kept.
    o.collector_work_clock = true;
    o.keep_audio_samples = false;
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    return std::make_unique<scenario::Scenario>(o);
}

namespace {
// The built-ins the player reads the game with: calling one leaves the board as it was read.
bool only_reads(const std::string& name)
{
    static const std::set<std::string> k_reads = {
        "instance_find",     "instance_number",   "instance_exists",    "collision_point",       "sprite_get_width",
        "sprite_get_height", "ds_list_size",      "ds_list_find_value", "device_mouse_x_to_gui", "object_get_name",
        "window_get_width",  "window_get_height"};
    return k_reads.count(name) > 0;
}
} // namespace

Value Player::call(const std::string& name, const std::vector<Value>& args)
{
    const bool current = cards_current();
    const scenario::Answer a = m_s.call(name, args);
    if (current && only_reads(name)) m_cards_at = m_s.changes();
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value Player::global(const std::string& name)
{
    const scenario::Answer a = m_s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

Value Player::var(const std::string& obj, const std::string& name)
{
    const scenario::Answer a = m_s.var(obj, name);
    EXPECT_TRUE(a.ok) << obj << "." << name << ": " << a.error;
    return a.value;
}

Value Player::var(double instance, const std::string& name)
{
    const scenario::Answer a = m_s.var(instance, name);
    EXPECT_TRUE(a.ok) << instance << "." << name << ": " << a.error;
    return a.value;
}

int Player::count(int obj) { return call("instance_number", {Value(obj)}).to_int(); }
double Player::sprite_w(int spr) { return call("sprite_get_width", {Value(spr)}).real(); }
double Player::sprite_h(int spr) { return call("sprite_get_height", {Value(spr)}).real(); }

bool Player::until(const std::function<bool()>& condition, int limit)
{
    for (int i = 0; i < limit && m_s.running(); ++i) {
        if (condition()) return true;
        m_s.step(1);
    }
    return condition();
}

// A GUI point is where the pointer stands in the window: the GUI layer is stretched over the
// window, which may be smaller than the GUI where the display is.
void Player::gui_point(double x, double y)
{
    const double gw = call("display_get_gui_width").real(), gh = call("display_get_gui_height").real();
    const double ww = call("window_get_width").real(), wh = call("window_get_height").real();
    const double sx = gw > 0 && ww > 0 ? ww / gw : 1, sy = gh > 0 && wh > 0 ? wh / gh : 1;
    m_s.mouse_move(int(x * sx + 0.5), int(y * sy + 0.5));
}

void Player::gui_click(double x, double y)
{
    gui_point(x, y);
    m_s.step(1);
    m_s.mouse_button(k_left, true);
    m_s.step(1);
    m_s.mouse_button(k_left, false);
    m_s.step(1);
}

void Player::press(int key)
{
    m_s.key_down(key);
    m_s.step(1);
    m_s.key_up(key);
    m_s.step(1);
}

std::vector<Card> Player::cards() { return board(); }

const std::vector<Card>& Player::board()
{
    if (cards_current()) return m_cards;
    // The cards instance_find would give for each index below instance_number, read in one walk.
    std::vector<double> ids = m_s.instances_of(object::oCard);
    ids.resize(std::min(ids.size(), size_t(std::max(count(object::oCard), 0))));
    m_cards.clear();
    m_cards.reserve(ids.size());
    for (const double id : ids) {
        Card& c = m_cards.emplace_back();
        c.id = id;
        c.key = var(c.id, "key").text();
        c.type = var(c.id, "type").text();
        c.state = var(c.id, "state").text();
        c.x = var(c.id, "x").real();
        c.y = var(c.id, "y").real();
        c.top = var(c.id, "cardTop").real();
    }
    m_cards_read = true;
    m_cards_at = m_s.changes();
    return m_cards;
}

int Player::count_of(const std::string& key)
{
    const std::vector<Card>& all = board();
    return int(std::count_if(all.begin(), all.end(), [&](const Card& c) { return c.key == key; }));
}

// The two lookups below only read the cards already read: nothing is called while they walk the
// list, so the list they walk stays as it is.
std::vector<Card> Player::cards_of(const std::string& key)
{
    std::vector<Card> out;
    for (const Card& c : board())
        if (c.key == key) out.push_back(c);
    return out;
}

Card Player::card(double id)
{
    for (const Card& c : board())
        if (c.id == id) return c;
    ADD_FAILURE() << "no card " << id;
    return {};
}

bool Player::exists(double id) { return call("instance_exists", {Value(id)}).truthy(); }

void Player::board_point(double x, double y)
{
    EXPECT_TRUE(m_s.mouse_move_board(x, y)) << m_s.error();
    m_s.step(1);
}

void Player::board_click(double x, double y)
{
    board_point(x, y);
    m_s.mouse_button(k_left, true);
    m_s.step(1);
    m_s.mouse_button(k_left, false);
    m_s.step(1);
}

void Player::drag(double from_x, double from_y, double to_x, double to_y, int key_as_it_lets_go)
{
    board_point(from_x, from_y);
    m_s.mouse_button(k_left, true);
    m_s.step(1);
    for (int i = 1; i <= 6; ++i) board_point(from_x + (to_x - from_x) * i / 6, from_y + (to_y - from_y) * i / 6);
    m_s.step(2);
    m_s.mouse_button(k_left, false);
    if (key_as_it_lets_go == 0) {
        m_s.step(2);
        return;
    }
    m_s.key_down(key_as_it_lets_go);
    m_s.step(1);
    m_s.key_up(key_as_it_lets_go);
    m_s.step(1);
}

void Player::drag_card(double id, double onto)
{
    const Card a = card(id), b = card(onto);
    drag(a.x, a.y, b.x, b.y);
}

namespace {
// A card's size on the board as the game measures it for the pointer: its mask's size in the
// sprite's own scale, times the scale the card is drawn at.
void drawn_size(Player& p, double id, double* w, double* h)
{
    const double base = p.var(id, "card_scale_base").real(), scale = p.var(id, "card_scale").real();
    const double mask_w = p.var(id, "bbox_right").real() - p.var(id, "bbox_left").real();
    const double mask_h = p.var(id, "bbox_bottom").real() - p.var(id, "bbox_top").real();
    *w = (base > 0 ? mask_w / base : mask_w) * scale;
    *h = (base > 0 ? mask_h / base : mask_h) * scale;
}

// A card's size on the board, from the first card's sprite. The careful player measures it as the
// game does (the card's mask at its drawn scale), which on this board is larger than the sprite
// fields say.
void card_size(Player& p, double* w, double* h)
{
    const double any = p.call("instance_find", {Value(object::oCard), Value(0)}).real();
    if (p.careful()) {
        drawn_size(p, any, w, h);
        *w = std::max(80.0, *w);
        *h = std::max(100.0, *h);
        return;
    }
    *w = std::max(80.0, p.var(any, "sprite_width").real());
    *h = std::max(100.0, p.var(any, "sprite_height").real());
}
} // namespace

bool Player::in_view(double x, double y)
{
    const scenario::WindowPoint wp = m_s.board_to_window(x, y);
    return wp.ok && wp.x >= k_window_left && wp.x <= k_window_right && wp.y >= k_window_top && wp.y <= k_window_bottom;
}

bool Player::on_window(double x, double y)
{
    const scenario::WindowPoint wp = m_s.board_to_window(x, y);
    return wp.ok && wp.x >= 0 && wp.y >= 0 && wp.x < call("window_get_width").real() && wp.y < call("window_get_height").real();
}

bool Player::into_view(double x, double y)
{
    std::set<int> held;
    auto hold = [&](int key, bool down) {
        if (down == (held.count(key) > 0)) return;
        m_s.key_down(key);
        if (down) held.insert(key);
        else {
            m_s.key_up(key);
            held.erase(key);
        }
    };
    bool inside = in_view(x, y);
    for (int i = 0; i < 240 && !inside; ++i) {
        const scenario::WindowPoint wp = m_s.board_to_window(x, y);
        if (!wp.ok) break;
        const double mid_x = (k_window_left + k_window_right) * 0.5, mid_y = (k_window_top + k_window_bottom) * 0.5;
        hold(knl::vk_left, wp.x < mid_x - 200);
        hold(knl::vk_right, wp.x > mid_x + 200);
        hold(knl::vk_up, wp.y < mid_y - 120);
        hold(knl::vk_down, wp.y > mid_y + 120);
        m_s.step(1);
        inside = in_view(x, y);
    }
    for (int key : std::set<int>(held)) hold(key, false);
    m_s.step(2);
    return in_view(x, y);
}

void Player::zoom_out()
{
    for (int i = 0; i < 12; ++i) press(189);  // the minus key
    m_s.step(30);
}

bool Player::free_spot(double near_x, double near_y, double* out_x, double* out_y, double below)
{
    double w = 0, h = 0;
    card_size(*this, &w, &h);
    const double left = num("oMapMarkerTopLeft", "x") + w, top = num("oMapMarkerTopLeft", "y") + h;
    const double right = num("oMapMarkerBottomRight", "x") - w, bottom = num("oMapMarkerBottomRight", "y") - h;
    const std::vector<Card> all = cards();
    // Each card's own size, when each card is measured; the village slots count as cards then (a
    // card put down on a village's row of slots is pushed off it).
    std::vector<std::pair<double, double>> sizes(all.size(), {w, h});
    std::vector<std::pair<double, double>> slots;
    if (m_measure) {
        for (size_t k = 0; k < all.size(); ++k) drawn_size(*this, all[k].id, &sizes[k].first, &sizes[k].second);
        for (int i = 0; i < count(object::oVillageSlot); ++i) {
            const double s = call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
            slots.emplace_back(var(s, "x").real(), var(s, "y").real());
        }
    }
    double best = -1;
    for (int ring = 0; ring <= 12; ++ring) {
        for (int i = -ring; i <= ring; ++i) {
            for (int j = -ring; j <= ring; ++j) {
                if (std::max(std::abs(i), std::abs(j)) != ring) continue;
                const double x = near_x + i * w * 0.75, y = near_y + j * h * 0.75;
                // The whole stack stands inside the walls: the game keeps a carried stack whose
                // cards would reach past the bottom wall clear of it, and the stack comes down
                // elsewhere, over whatever lies there (on seed 8's board of day 100, a faerie
                // city's slot).
                if (x < left || x > right || y < top || y + below > bottom) continue;
                const scenario::WindowPoint wp = m_s.board_to_window(x, y);
                if (!wp.ok || wp.x < k_window_left || wp.x > k_window_right || wp.y < k_window_top ||
                    wp.y > k_window_bottom)
                    continue;
                // The careful player measures cards at their true size, so a narrower margin keeps
                // them as far apart.
                const double margin_x = m_careful ? 1.15 : 1.5, margin_y = m_careful ? 1.2 : 1.6;
                bool clear = true;
                for (size_t k = 0; k < all.size() && clear; ++k) {
                    const Card& c = all[k];
                    if (!m_measure) {
                        if (std::abs(c.x - x) < w * margin_x && std::abs(c.y - y) < h * margin_y) clear = false;
                        continue;
                    }
                    // The same gaps between edges, for cards of their own sizes and the stack's reach.
                    const auto [cw, ch] = sizes[k];
                    const double gap_x = w * (margin_x - 1), gap_y = h * (margin_y - 1);
                    if (std::abs(c.x - x) < (cw + w) * 0.5 + gap_x && c.y - ch * 0.5 < y + below + h * 0.5 + gap_y &&
                        c.y + ch * 0.5 > y - h * 0.5 - gap_y)
                        clear = false;
                }
                for (const auto& [sx, sy] : slots)
                    if (std::abs(sx - x) < w * margin_x && sy - h * 0.5 < y + below + h * (margin_y - 0.5) &&
                        sy + h * 0.5 > y - h * (margin_y - 0.5))
                        clear = false;
                if (!clear) continue;
                const double d = std::hypot(x - near_x, y - near_y);
                if (best < 0 || d < best) {
                    best = d;
                    *out_x = x;
                    *out_y = y;
                }
            }
        }
        if (best >= 0) return true;
    }
    return false;
}

namespace {
// The point of a card a pointer takes it by: the strip along its top, which stays visible when
// other cards lie on it.
struct Grip {
    double x = 0, y = 0;
};

// The careful grip's point: the middle of the card's nameplate strip first, then along it, then
// across the card, the first where the game gives this card to a press.
bool careful_grip_point(Player& p, const Card& c, Grip* out)
{
    double w = 0, h = 0;
    drawn_size(p, c.id, &w, &h);
    const double top = c.y - h * 0.5;
    const double plate = std::min(p.var(c.id, "cardNameplateHeight").real(), h * 0.3);
    const double fy[] = {0.5, 0.2, 0.8, 0.05, 0.95};
    const double fx[] = {0, -0.3, 0.3, -0.4, 0.4};
    std::vector<Grip> points;
    for (double x : fx) points.push_back({c.x + x * w, top + plate * 0.5});
    for (double y : fy)
        for (double x : fx) points.push_back({c.x + x * w, top + plate + y * (h - plate)});
    for (const Grip& g : points)
        if (p.taken_at(g.x, g.y) == c.id) {
            *out = g;
            return true;
        }
    return false;
}

Grip grip(Player& p, const Card& c)
{
    if (p.careful()) {
        Grip g;
        if (careful_grip_point(p, c, &g)) return g;
    }
    double w = 0, h = 0;
    card_size(p, &w, &h);
    // The strip along the top first; then other edges and corners, should a card of another
    // stack lie over the strip (a building lifted in its slot, a card that jumped out of one).
    const double offsets[][2] = {{0, -0.4}, {-0.35, -0.4}, {0.35, -0.4}, {0, 0.4}, {-0.35, 0.4}, {0.35, 0.4}, {0, 0}};
    const std::vector<Card> all = p.cards();
    for (const auto& o : offsets) {
        const double gx = c.x + o[0] * w, gy = c.y + o[1] * h;
        bool covered = false;
        for (const Card& other : all)
            if (other.top != c.top && std::abs(other.x - gx) < w * 0.55 && std::abs(other.y - gy) < h * 0.55)
                covered = true;
        if (!covered) return {gx, gy};
    }
    return {c.x, c.y - h * 0.4};
}
} // namespace

bool Player::grippable(double id)
{
    Grip g;
    return exists(id) && careful_grip_point(*this, card(id), &g);
}

double Player::taken_at(double x, double y)
{
    const int n = count(object::oCard);
    // The cards whose masks hold the point; one lying on the board drawn over another there (its
    // depth at least 1 lower) keeps the press from the card under it.
    std::vector<std::pair<double, double>> here;  // id, depth
    for (int i = 0; i < n; ++i) {
        const double c = call("instance_find", {Value(object::oCard), Value(i)}).real();
        if (call("collision_point", {Value(x), Value(y), Value(c), Value(true), Value(false)}).real() != c) continue;
        // A card in flight or carried covers nothing: it answers no press and passes it on.
        const std::string state = var(c, "state").text();
        here.push_back({c, state == "placed" || state == "stacked" ? var(c, "depth").real() : 1e9});
    }
    for (const auto& [c, depth] : here) {
        bool covered = false;
        for (const auto& other : here) covered = covered || (other.first != c && other.second <= depth - 1);
        if (covered) continue;
        const std::string state = var(c, "state").text();
        const bool top = var(c, "cardTop").real() == c;
        double strip = 0;
        if (state == "placed") {
            if (var(c, "type").text() == "Enemy" || var(c, "permaLocked").truthy()) continue;
            strip = var(c, "cardNameplateHeight").real();
        } else if (state == "stacked") {
            strip = var(c, "cardStackY").real();
        } else {
            continue;
        }
        if (top) return c;
        double w = 0, h = 0;
        drawn_size(*this, c, &w, &h);
        const double from = var(c, "y").real() - h * 0.5;
        const double cx = var(c, "x").real();
        if (x >= cx - w * 0.5 && x <= cx + w * 0.5 && y >= from && y <= from + strip) return c;
    }
    return -1;
}

bool Player::take(double id, double gx, double gy)
{
    // Where each card lies before the press: one taken by mistake goes back to its slot when it
    // stood in one, else to a free spot near where it lay.
    std::map<double, std::pair<double, double>> before;
    std::map<double, double> slotted;  // building -> its slot
    for (const Card& c : cards()) {
        before[c.id] = {c.x, c.y};
        const double slot = var(c.id, "buildingSlotID").real();
        if (slot != -1) slotted[c.id] = slot;
    }
    board_point(gx, gy);
    m_s.mouse_button(k_left, true);
    m_s.step(1);
    const bool grabbing = global("mouseState").text() == "grabbing";
    const double held = global("grabbedCardID").real();
    if (grabbing && held == id && var(id, "state").text() == "grabbed") return true;
    // The bot's trace names each press that took another card than the one aimed at, or none.
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
        std::printf("player: frame %llu: the press for %s %.0f took %s %.0f\n", static_cast<unsigned long long>(m_s.frame()),
                    var(id, "key").text().c_str(), id, grabbing && exists(held) ? var(held, "key").text().c_str() : "nothing", held);
    if (grabbing && exists(held)) {
        // Put down where it came from when it stood in a slot, else on a free spot.
        double to_x = 0, to_y = 0;
        if (slotted.count(held) > 0 || before.count(held) == 0) {
            to_x = gx;
            to_y = gy;
        } else {
            const auto [px, py] = before[held];
            double fx = 0, fy = 0;
            if (free_spot(px, py, &fx, &fy)) {
                to_x = gx + (fx - px);
                to_y = gy + (fy - py);
            } else {
                to_x = gx;
                to_y = gy;
            }
        }
        for (int i = 1; i <= 6; ++i) board_point(gx + (to_x - gx) * i / 6, gy + (to_y - gy) * i / 6);
        m_s.step(2);
    }
    m_s.mouse_button(k_left, false);
    m_s.step(10);
    if (grabbing && slotted.count(held) > 0) back_into_slot(held, slotted[held]);
    return false;
}

void Player::back_into_slot(double building, double slot)
{
    // Let go where it was taken, a building may come down on a stack that reaches over its slot
    // rather than in the slot: it is carried onto the slot's middle, by a point the game gives it by.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!exists(building) || !exists(slot) || var(building, "buildingSlotID").real() == slot) return;
        if (var(slot, "slottedBuildingID").real() != -1) return;  // another building took the slot
        const Card c = card(building);
        Grip g;
        if (!careful_grip_point(*this, c, &g)) return;
        const double to_x = g.x + (var(slot, "x").real() - c.x), to_y = g.y + (var(slot, "y").real() - c.y);
        board_point(g.x, g.y);
        m_s.mouse_button(k_left, true);
        m_s.step(1);
        const bool ours = global("grabbedCardID").real() == building;
        if (ours)
            for (int i = 1; i <= 6; ++i) board_point(g.x + (to_x - g.x) * i / 6, g.y + (to_y - g.y) * i / 6);
        m_s.step(2);
        m_s.mouse_button(k_left, false);
        m_s.step(10);
        if (!ours) return;
    }
}

bool Player::uncover(double id)
{
    for (int guard = 0; guard < 3; ++guard) {
        if (!exists(id)) return false;
        if (grippable(id)) return true;
        // What a press on the card's middle takes instead: a card of another stack lying over it.
        const Card c = card(id);
        const double over = taken_at(c.x, c.y);
        if (over < 0 || over == id || card(over).top == c.top) return false;
        if (var(over, "buildingSlotID").real() != -1) return false;  // a slotted building stays
        if (m_aside && !m_aside_busy) {
            // Beside the card when a spot lies there, else wherever the player's own put-aside
            // finds room: on a full board the view round the card has none, and every sale of a
            // covered card went through here.
            const Card o = card(over);
            into_view(o.x, o.y);
            double x = 0, y = 0;
            if (!free_spot(o.x, o.y, &x, &y, reach_below(o))) {
                m_aside_busy = true;
                const bool off = m_aside(over);
                m_aside_busy = false;
                if (!off) return false;
                m_s.step(10);
                continue;
            }
        }
        if (!put_apart(over)) return false;
        m_s.step(10);
    }
    return grippable(id);
}

void Player::let_landings_come_down(double id)
{
    // A card that leaps onto a stack is aimed at one card of it (the nearest of its kind, often
    // the pile's bottom) and comes down on the stack's top right there: from the frame it lands
    // it is the top and answers a press anywhere on it, over the strip the press was aimed at
    // while it was still in the air (where it covers nothing). A stack taken before it lands
    // leaves it lying apart where the stack lay. A leap takes thirty frames.
    for (int frame = 0; frame < 45 && exists(id); ++frame) {
        const double top = card(id).top;
        bool coming = false;
        for (const Card& c : cards()) {
            if (c.state != "jump") continue;
            const double below = var(c.id, "cardBelow").real();
            coming = coming || (below >= 0 && exists(below) && card(below).top == top);
        }
        if (!coming) return;
        m_s.step(1);
    }
}

bool Player::careful_carry(double id, const std::function<std::pair<double, double>()>& where)
{
    if (m_uncover) uncover(id);
    // A card and a place across the board from each other do not show at once, and the view
    // between them may leave the card beyond the window's edge or under a panel there: seed 11's
    // phoenix witch pressed the top of a pile by the left wall eight times a move from day 100,
    // each press meeting the spellbook's panel, and took nothing. Once such a press has taken
    // nothing, the view goes to the card, which is taken there, and on to the place while it is
    // held. (A card by the room's edge, which no view brings clear of the window's margins, is
    // taken where the view between the two shows it, as before.)
    bool to_the_card = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        let_landings_come_down(id);
        if (!exists(id)) return false;
        Card c = card(id);
        Grip g = grip(*this, c);
        auto [x, y] = where();
        const bool pan = to_the_card ? !in_view(g.x, g.y) : !in_view(g.x, g.y) || !in_view(x, y);
        if (pan) {
            if (to_the_card) into_view(g.x, g.y);
            else into_view((c.x + x) * 0.5, (c.y + y) * 0.5);
            // The view's pan runs frames, in which the card may be used up or sold.
            let_landings_come_down(id);
            if (!exists(id)) return false;
            c = card(id);
            g = grip(*this, c);
            std::tie(x, y) = where();
        }
        const bool seen = in_view(g.x, g.y);
        if (!take(id, g.x, g.y)) {
            to_the_card = to_the_card || !seen;
            continue;
        }
        const double to_x = g.x + (x - c.x), to_y = g.y + (y - c.y);
        double from_x = g.x, from_y = g.y;
        // Held, the card is carried on to a place the view left behind it.
        if (to_the_card ? !in_view(x, y) : !on_window(x, y)) {
            into_view(x, y);
            // The pointer kept its place in the window while the view moved under it.
            from_x = var("oCamera", "mouse_vector_x").real();
            from_y = var("oCamera", "mouse_vector_y").real();
        }
        for (int i = 1; i <= 6; ++i) board_point(from_x + (to_x - from_x) * i / 6, from_y + (to_y - from_y) * i / 6);
        m_s.step(2);
        m_s.mouse_button(k_left, false);
        m_s.step(2);
        return true;
    }
    ADD_FAILURE() << "could not take " << id << "\n" << Describe(cards());
    return false;
}

bool Player::careful_carry_to_gui(double id, double gui_x, double gui_y)
{
    if (m_uncover) uncover(id);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!exists(id)) return false;
        Card c = card(id);
        into_view(c.x, grip(*this, c).y);
        let_landings_come_down(id);
        if (!exists(id)) return false;
        c = card(id);
        const Grip g = grip(*this, c);
        const scenario::WindowPoint from = board_in_gui(g.x, g.y);
        if (!from.ok) {
            ADD_FAILURE() << from.error;
            return false;
        }
        if (!take(id, g.x, g.y)) continue;
        carry_held_to_gui(from, gui_x, gui_y);
        return true;
    }
    ADD_FAILURE() << "could not take " << id << "\n" << Describe(cards());
    return false;
}

double Player::reach_below(const Card& c)
{
    double below = 0;
    if (m_measure)
        for (const Card& o : cards())
            if (o.top == c.top && o.y > c.y) below = std::max(below, o.y - c.y);
    return below;
}

bool Player::put_apart(double id)
{
    if (!exists(id)) return false;
    Card c = card(id);
    into_view(c.x, grip(*this, c).y);
    if (!exists(id)) return false;
    c = card(id);
    double x = 0, y = 0;
    if (!free_spot(c.x, c.y, &x, &y, reach_below(c))) {
        ADD_FAILURE() << "no free spot for " << c.key << "; board:\n" << Describe(cards());
        return false;
    }
    if (m_careful) {
        careful_carry(id, [&] { return std::make_pair(x, y); });
        m_s.step(2);
    } else {
        const Grip g = grip(*this, c);
        drag(g.x, g.y, g.x + (x - c.x), g.y + (y - c.y));
    }
    const Card after = card(id);
    return after.state == "placed";
}

bool Player::stack_onto(double id, double onto)
{
    double w = 0, h = 0;
    card_size(*this, &w, &h);
    Card b = card(onto);
    const Card a0 = card(id);
    // Another stack this close to the target may take the drop instead; a player who measures each
    // card judges that by the margins a free spot keeps, so that a card just laid on one is not
    // moved again.
    const double near_x = m_measure ? 1.15 : 1.5, near_y = m_measure ? 1.2 : 1.6;
    bool crowded = false;
    for (const Card& c : cards())
        if (c.top != b.top && c.top != a0.top && std::abs(c.x - b.x) < w * near_x && std::abs(c.y - b.y) < h * near_y)
            crowded = true;
    // A building standing in a village slot stays there: the careful grip finds the target anyway.
    if (crowded && m_careful && var(onto, "buildingSlotID").real() != -1) crowded = false;
    // With no free spot left in view the measuring player drops onto the target where it lies.
    double spot_x = 0, spot_y = 0;
    if (crowded && m_measure && !free_spot(b.x, b.y, &spot_x, &spot_y, reach_below(b))) crowded = false;
    if (crowded) {
        put_apart(onto);
        m_s.step(10);
        b = card(onto);
    }
    if (m_careful) {
        careful_carry(id, [&] {
            const Card t = card(onto);
            return std::make_pair(t.x, t.y);
        });
        m_s.step(2);
        if (!exists(id) || !exists(onto)) return false;
        return card(id).top == card(onto).top;
    }
    Card a = card(id);
    if (!in_view(a.x, grip(*this, a).y) || !in_view(b.x, grip(*this, b).y)) {
        into_view((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
        a = card(id);
        b = card(onto);
    }
    const Grip g = grip(*this, a);
    drag(g.x, g.y, g.x + (b.x - a.x), g.y + (b.y - a.y));
    m_s.step(2);
    if (!exists(id) || !exists(onto)) return false;
    return card(id).top == card(onto).top;
}

bool Player::carry_one_onto(const std::string& key, double onto)
{
    const double target_top = card(onto).top;
    for (const Card& c : cards_of(key))
        if (c.top == c.id && c.top != target_top) return stack_onto(c.id, onto);
    ADD_FAILURE() << "no loose " << key;
    return false;
}

bool Player::drop_onto(double id, double onto)
{
    const Card target = card(onto);
    carry_to(id, target.x, target.y);
    m_s.step(2);
    return exists(id) && exists(onto) && card(id).top == card(onto).top;
}

void Player::carry_to(double id, double x, double y)
{
    if (m_careful) {
        careful_carry(id, [&] { return std::make_pair(x, y); });
        m_s.step(2);
        return;
    }
    Card a = card(id);
    if (!in_view(a.x, grip(*this, a).y) || !in_view(x, y)) {
        into_view((a.x + x) * 0.5, (a.y + y) * 0.5);
        a = card(id);
    }
    const Grip g = grip(*this, a);
    drag(g.x, g.y, g.x + (x - a.x), g.y + (y - a.y));
    m_s.step(2);
}

void Player::drag_to_gui(double id, double gui_x, double gui_y)
{
    if (m_careful) {
        careful_carry_to_gui(id, gui_x, gui_y);
        return;
    }
    Card c = card(id);
    into_view(c.x, grip(*this, c).y);
    if (!exists(id)) return;
    c = card(id);
    const Grip g = grip(*this, c);
    const scenario::WindowPoint from = board_in_gui(g.x, g.y);
    ASSERT_TRUE(from.ok) << from.error;
    gui_point(from.x, from.y);
    m_s.step(1);
    m_s.mouse_button(k_left, true);
    m_s.step(1);
    carry_held_to_gui(from, gui_x, gui_y);
}

// The board point where the pointer shows it, in GUI units as the buttons' places are: the GUI
// layer is stretched over the window, which may be smaller than it.
scenario::WindowPoint Player::board_in_gui(double x, double y)
{
    scenario::WindowPoint p = m_s.board_to_window(x, y);
    p.x *= call("display_get_gui_width").real() / call("window_get_width").real();
    p.y *= call("display_get_gui_height").real() / call("window_get_height").real();
    return p;
}

void Player::carry_held_to_gui(const scenario::WindowPoint& from, double gui_x, double gui_y)
{
    for (int i = 1; i <= 8; ++i) {
        gui_point(from.x + (gui_x - from.x) * i / 8, from.y + (gui_y - from.y) * i / 8);
        m_s.step(1);
    }
    m_s.step(3);
    m_s.mouse_button(k_left, false);
    m_s.step(2);
}

bool Player::carry_to_gui(double id, double gui_x, double gui_y)
{
    const bool careful = m_careful;
    m_careful = true;
    const bool taken = careful_carry_to_gui(id, gui_x, gui_y);
    m_careful = careful;
    return taken;
}

bool Player::bar_button(const std::string& text, double* x, double* y)
{
    const int n = count(object::oButtons);
    for (int i = 0; i < n; ++i) {
        const double b = call("instance_find", {Value(object::oButtons), Value(i)}).real();
        if (var(b, "text").text() != text) continue;
        *x = (var(b, "bbox_left").real() + var(b, "bbox_right").real()) * 0.5;
        // The button rises by its lift while a stack it takes is over it: aim at a point inside
        // it both before and after.
        const double lift = var(b, "yDefault").real() - var(b, "liftMax").real();
        *y = (var(b, "bbox_top").real() + var(b, "bbox_bottom").real()) * 0.5 - var(b, "y").real() +
             var(b, "yDefault").real() - lift * 0.5;
        return true;
    }
    return false;
}

void Player::looks_like(const std::string& name, int max_pixels)
{
    m_s.set_drawing(true);
    m_s.step(5);
    const scenario::Image frame = m_s.frame_screenshot();
    ASSERT_EQ(frame.width, 1920) << m_s.error();
    const scenario::Comparison c = m_s.compare_image(
        surface_pixels::Quarter(frame), kilnary_test::SourceDir() + "/tests/golden/scenario/" + name + ".png", 2,
        max_pixels);
    m_s.set_drawing(false);
    EXPECT_TRUE(c.ok) << name << ": " << c.message;
}

std::string Player::log_text()
{
    std::string out;
    for (const std::string& line : m_s.log()) out += line + "\n";
    for (const std::string& line : m_s.debug_log()) out += "debug: " + line + "\n";
    return out;
}

void ClickPlayAndTheFirstSlot(Player& p)
{
    const double logo_h = p.sprite_h(sprite::sLogo);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
    ASSERT_EQ(p.call("device_mouse_x_to_gui", {Value(0)}).real(), int(p.num("oTitleScreen", "menuOriginX") + 0.5))
        << "the window does not show the GUI one to one";
    ASSERT_EQ(p.count(object::oSaveSelect), 1) << "Play did not open the save slots";
    p.s().step(6);
    const double slot_spacing = p.sprite_w(sprite::sSaveSlotFrame) + 25;
    p.gui_click(p.num("oSaveSelect", "menuOriginX") - slot_spacing, p.num("oSaveSelect", "menuOriginY") - 60);
}

void NewRunFromTheTitle(Player& p, bool compare_frames, int witch)
{
    // ---- the title ----
    p.s().set_drawing(false);
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700)) << p.log_text();
    EXPECT_EQ(p.global("room").to_int(), room::Title);
    p.gui_point(5, 5);
    p.s().step(3);
    if (compare_frames) p.looks_like("end_to_end_title");

    // ---- Play, an empty slot, the first witch, Start ----
    ClickPlayAndTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(p.count(object::oCharacterSelect), 1) << "the first slot did not lead to the witch selection";
    EXPECT_EQ(p.global("currentSave").text(), "savedgame1.save");
    p.s().step(6);
    const double band = p.sprite_h(sprite::sSaveBand);
    const double origin_y = p.num("oCharacterSelect", "menuOriginY");
    p.gui_click(p.num("oCharacterSelect", "witch_" + std::to_string(witch) + "_x"), (origin_y + 0.3 * band) * 0.5);
    EXPECT_EQ(p.var("oCharacterSelect", "selectedWitch").real(), witch) << "the witch clicked";
    p.s().step(2);
    p.gui_click(p.num("oCharacterSelect", "menuOriginX") - (0.5 * p.sprite_w(sprite::sBackButton) + 30),
                origin_y + 0.45 * band);
    ASSERT_EQ(p.count(object::oRoomTransition), 1) << "Start made no transition";

    // ---- into the board: the opening and its Begin button ----
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 200));
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 1 && p.count(object::oRoomTransition) == 0; }, 400));
    static const char* const k_witches[] = {"chaos", "celestial", "chef", "phoenix"};
    EXPECT_EQ(p.global("currentWitch").text(), k_witches[std::clamp(witch, 1, 4) - 1]);
    EXPECT_TRUE(p.global("playerPaused").truthy()) << "the opening holds play";
    ASSERT_TRUE(p.until([&] { return p.var("oOpening", "waitToInteract").real() == 0; }, 400));
    p.gui_click(p.num("oOpening", "menuOriginX"), p.num("oOpening", "menuOriginY") + 0.45 * band);
    EXPECT_FALSE(p.global("playerPaused").truthy()) << "Begin did not start play";
    ASSERT_TRUE(p.until([&] { return p.count(object::oOpening) == 0; }, 60));

    // ---- the starting pack ----
    const std::vector<Card> packs = p.cards_of("cCardPack");
    ASSERT_EQ(packs.size(), 1u) << Describe(p.cards());
    if (compare_frames) p.looks_like("end_to_end_board");
    for (int i = 0; i < 8 && !p.cards_of("cCardPack").empty(); ++i) {
        p.board_click(packs[0].x, packs[0].y);
        p.s().step(20);
    }
    EXPECT_TRUE(p.cards_of("cCardPack").empty()) << "the pack is not used up";
    p.s().step(60);
    std::multiset<std::string> dealt;
    for (const Card& c : p.cards()) dealt.insert(c.key);
    std::multiset<std::string> pack = {"cBeacon", "cExplore", "cStardrop", "cWitch"};
    if (witch == 4) pack.insert("cPhoenixEgg");  // the phoenix witch's egg comes with it
    EXPECT_EQ(dealt, pack);

    SpeedUpTheClock(p);
}

void SpeedUpTheClock(Player& p)
{
    p.gui_click(p.num("oHUD", "timerX"), p.num("oHUD", "HUDY"));
    EXPECT_EQ(p.global("daySpeed").real(), p.global("daySpeedFast").real()) << "the day bar's click speeds the clock";
}

void SaveAndQuit(Player& p)
{
    // The pause menu selects the button under the pointer, whatever keys say: the careful player
    // moves the pointer to the window's corner first.
    if (p.careful()) {
        p.gui_point(5, 5);
        p.s().step(2);
    }
    p.press(knl::vk_escape);
    SaveAndQuitFromThePause(p);
}

void SaveAndQuitFromThePause(Player& p)
{
    ASSERT_TRUE(p.var("oPause", "paused").truthy());
    ASSERT_TRUE(p.until([&] { return p.var("oPause", "waitToInteract").real() == 0; }, 60));
    p.press(knl::vk_up);
    EXPECT_EQ(p.var("oPause", "menuItemSelected").real(), 3) << "Save and Quit";
    p.press(knl::vk_enter);
    p.s().step(1);
    EXPECT_TRUE(p.var("oPause", "prompting").truthy()) << "Save and Quit asks first";
    p.s().step(10);
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Title; }, 400))
        << "Save and Quit did not reach the title";
}

void LoadTheFirstSlot(Player& p)
{
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700));
    p.s().step(3);
    ClickPlayAndTheFirstSlot(p);
    ASSERT_TRUE(p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) << "the slot did not load";
    ASSERT_TRUE(p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400));
    p.s().step(5);
}

namespace {
std::map<std::string, std::string> files_under(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = scenario::ReadWholeFile(e.path());
    return out;
}

std::filesystem::path committed_root(const std::string& folder)
{
    return std::filesystem::path(kilnary_test::SourceDir()) / "tests/game" / folder;
}
} // namespace

std::map<std::string, std::string> DataHomeFiles(Player& p) { return files_under(p.s().data_home()); }

std::map<std::string, std::string> CommittedFiles(const std::string& folder) { return files_under(committed_root(folder)); }

void SaveAreaIs(Player& p, const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::map<std::string, std::string> now = DataHomeFiles(p);
    ASSERT_FALSE(now.empty()) << "the save area is empty";
    if (std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr) {
        const fs::path root = committed_root(folder);
        std::error_code ec;
        fs::remove_all(root, ec);
        for (const auto& [name, bytes] : now) {
            fs::create_directories((root / name).parent_path(), ec);
            std::ofstream out(root / name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            ASSERT_TRUE(bool(out)) << "cannot write " << (root / name);
        }
        return;
    }
    const std::map<std::string, std::string> kept = CommittedFiles(folder);
    std::vector<std::string> names_now, names_kept;
    for (const auto& [name, bytes] : now) names_now.push_back(name);
    for (const auto& [name, bytes] : kept) names_kept.push_back(name);
    ASSERT_EQ(names_now, names_kept) << "the save area's files differ from tests/game/" << folder;
    for (const auto& [name, bytes] : now) {
        const std::string& want = kept.at(name);
        if (bytes == want) continue;
        size_t at = 0;
        while (at < bytes.size() && at < want.size() && bytes[at] == want[at]) ++at;
        const size_t from = at < 60 ? 0 : at - 60;
        ADD_FAILURE() << name << " differs from the kept copy at byte " << at << ":\n  now:  "
                      << bytes.substr(from, 160) << "\n  kept: " << want.substr(from, 160);
    }
}

} // namespace scenario_player
