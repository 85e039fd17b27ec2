// The board's invariants, read the way the bot reads the board: through instances and globals.
#include "tests/game/bot/board_checks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_round_trip.h"

namespace bot {

using knl::Value;
using scenario_player::Player;
namespace object = knl_asset::object;

namespace {

// The number a card's variable holds, or NaN when it holds no number (a timer that was never set
// is no fault, so only numbers are judged).
bool is_nan_number(const scenario::Answer& a) { return a.ok && a.value.is_number() && std::isnan(a.value.real()); }

struct Link {
    std::string key;
    double below = -1;
    double x = 0, y = 0;
};

// How far a stacked card may lie from its place under the card below (that card's place and the
// stack's spacing) when the bot looks at the board between its moves: a stack just dropped or
// carried with its village closes most of its gap in a few frames; one strung out across the
// board never comes to rest.
constexpr double k_stack_reach = 300;

// What each slot holds, by what can be told apart across a load (ids are new after it): the held
// card's key, the slot's number and the key of the village or city that owns the slot. (Cards
// stacked on a slotted building name its slot too once loaded, but not when they landed there in
// play; only the card the slot itself holds is compared.)
std::multiset<std::string> Seats(Player& p)
{
    std::multiset<std::string> out;
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n; ++i) {
        const double slot = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        const Value held = p.var(slot, "slottedBuildingID");
        if (!held.is_number() && !held.is_ref()) continue;
        if (held.real() == -1 || !p.exists(held.real())) continue;
        const double village = p.var(slot, "originVillage").real();
        out.insert(p.var(held.real(), "key").text() + " in slot " + std::to_string(p.var(slot, "slot").to_int()) + " of " +
                   (p.exists(village) ? p.var(village, "key").text() : std::string("no village")));
    }
    return out;
}

// The seats one board has and the other lacks (each seat as often as it is missing).
std::string SeatDifferences(const std::multiset<std::string>& before, const std::multiset<std::string>& after)
{
    std::ostringstream out;
    std::multiset<std::string> lost, gained;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(lost, lost.end()));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(gained, gained.end()));
    for (const std::string& seat : lost) out << "seated before the save, not after the load: " << seat << "\n";
    for (const std::string& seat : gained) out << "seated after the load, not before the save: " << seat << "\n";
    return out.str();
}

} // namespace

std::string BoardFaults(Player& p)
{
    std::ostringstream out;
    scenario::Scenario& s = p.s();
    const double room_w = p.global("room_width").real(), room_h = p.global("room_height").real();
    const int n = p.count(object::oCard);
    std::map<double, Link> links;
    int shieldlings = 0;
    for (int i = 0; i < n; ++i) {
        const double id = p.call("instance_find", {Value(object::oCard), Value(i)}).real();
        Link l;
        l.key = p.var(id, "key").text();
        // A card in flight names the card it will land on as its card below; it lies on nothing
        // yet, so two cards leaping onto one stack at once share no link.
        const Value below = p.var(id, "cardBelow");
        const bool leaping = p.var(id, "state").text() == "jump";
        l.below = !leaping && (below.is_number() || below.is_ref()) ? below.real() : -1;
        links[id] = l;
        if (l.key == "cVoidShieldling") ++shieldlings;
        const double x = p.var(id, "x").real(), y = p.var(id, "y").real();
        links[id].x = x;
        links[id].y = y;
        if (std::isnan(x) || std::isnan(y)) {
            out << l.key << " #" << id << " stands at NaN (" << x << ", " << y << ")\n";
        } else if (x < 0 || y < 0 || x > room_w || y > room_h) {
            out << l.key << " #" << id << " lies outside the board at (" << x << ", " << y << "), room " << room_w
                << " by " << room_h << "\n";
        }
        for (const char* timer : {"timer", "timerLength", "hasteTimer", "questTimer", "templeActiveTimer",
                                  "templeCooldownTimer", "mysticWorkflowTimer", "voidKingPingTimer"})
            if (is_nan_number(s.var(id, timer))) out << l.key << " #" << id << " has NaN in " << timer << "\n";
    }
    // Chains: following the cards below from any card ends on a card that lies on nothing, never
    // comes back to a card already passed, and never meets a card that is gone.
    std::map<double, std::vector<double>> above;
    for (const auto& [id, l] : links) {
        if (l.below < 0) continue;
        if (l.below == id) {
            out << l.key << " #" << id << " names itself as its card below\n";
            continue;
        }
        above[l.below].push_back(id);
        std::set<double> seen = {id};
        double at = l.below;
        while (at >= 0) {
            auto it = links.find(at);
            if (it == links.end()) {
                out << l.key << " #" << id << " lies on #" << at << ", which is no card on the board\n";
                break;
            }
            if (!seen.insert(at).second) {
                out << l.key << " #" << id << " lies on a chain that comes back to #" << at << " ("
                    << it->second.key << ")\n";
                break;
            }
            at = it->second.below;
        }
    }
    // Stacks at rest: each stacked card within reach of its place below the card it lies on (on a
    // void king's stack or in a collapsed village the place lies further down or up, by less).
    for (const auto& [id, l] : links) {
        if (l.below < 0 || l.below == id || links.count(l.below) == 0) continue;
        const Link& b = links[l.below];
        const double place_y = b.y + p.var(id, "cardStackY").real();
        const double off = std::hypot(l.x - b.x, l.y - place_y);
        if (off > k_stack_reach)
            out << l.key << " #" << id << " lies " << off << " from its place on #" << l.below << " (" << b.key << ") at ("
                << b.x << ", " << place_y << "): the stack is strung out\n";
    }
    for (const auto& [below, ids] : above) {
        if (ids.size() < 2) continue;
        out << ids.size() << " cards lie on #" << below << " (" << (links.count(below) ? links[below].key : "?") << "):";
        for (double id : ids) out << " " << links[id].key << " #" << id;
        out << "\n";
    }
    const double counted = p.global("voidShieldlingCount").real();
    if (counted != shieldlings)
        out << "the void shieldlings' counter says " << counted << ", the board holds " << shieldlings << "\n";
    return out.str();
}

std::string SaveLoadSaveFaults(Player& p)
{
    // A building just slotted (or whose village was just pushed) glides onto its slot for a few
    // frames; saved mid-glide it would be seated on the slot by the load, which is where it was
    // going. The board is let come to rest first.
    p.s().step(20);
    // A craft that ends within the frames the save takes, or within the loaded board's first
    // frames (before its seats are read there), seats or frees its card on one board only: a
    // village upgrade saved on its last frame is spent in the loaded board's first frame and its
    // slot is empty there while it was full before the save. So the save waits, as a player would
    // a moment, until no craft is that near its end (a timer counts down by the day's speed each
    // frame of play; after a load, by 1). Nor is any card in the air: the load sets a card saved
    // in flight down where it was, in front, so a city that was leaping in comes back landed, its
    // village drawn round it and its slots filled at once, where the board before the save had
    // them still to come. A player's save may be made mid-leap; the check compares boards at rest.
    // Nor has a village or city that came down (or was made) in the frames just gone still to
    // draw its outline, make its slots and fill them: a fortune teller that landed in the last
    // frames of the wait above was never seen in the air, its chest was made in the first frames
    // of the save, after the seats were read, and the load seated it (seed 3, day 60).
    const double speed = std::max(1.0, p.global("daySpeed").real());
    bool leapt = false;
    const auto calm = [&] {
        for (const scenario_player::Card& c : p.cards()) {
            const double left = p.var(c.id, "timer").real();
            if (left >= 0 && left <= 4 * speed + 6) return false;
            if (c.state == "jump") return leapt = true, false;
            if (c.type != "Village" && c.type != "City") continue;
            const knl::Value outline = p.var(c.id, "villageOutlineID");
            if (!outline.is_number() && !outline.is_ref()) return false;
            if (outline.real() == -1 || !p.exists(outline.real())) return false;
            if (p.var(outline.real(), "createSlot1").truthy() || p.var(c.id, "citySpawnEnemy").truthy()) return false;
        }
        return true;
    };
    p.until(calm, 120);
    // The frames after a landing let a landed city draw its village and fill its slots.
    if (leapt) {
        p.s().step(10);
        p.until(calm, 120);
    }
    // The slots are not in the slot file (the load sits each card down again in the slot it lies
    // on), so the seats are compared on the live boards before the save and after the load.
    const std::multiset<std::string> seats = Seats(p);
    scenario_player::SaveAndQuit(p);
    if (p.global("room").to_int() != knl_asset::room::Title) return "Save and Quit did not reach the title";
    const board_round_trip::Trip trip = board_round_trip::LoadAndSaveAgain(p);
    if (trip.before.empty()) return "Save and Quit left no slot file";
    if (trip.after.empty()) return "the load did not save again";
    const std::string diff = board_round_trip::BoardDifferences(trip.before, trip.after);
    // The run goes on from the loaded board once the transition lets go of play.
    p.until([&] { return p.count(object::oRoomTransition) == 0; }, 400);
    p.until([&] { return !p.global("playerPaused").truthy(); }, 300);
    return diff + SeatDifferences(seats, Seats(p));
}

} // namespace bot
