// The round-trip check of a saved board: load, save again, and compare the card records.
#include "tests/game/board_round_trip.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cmath>
#include <memory>
#include <sstream>

#include "knl_assets.h"
#include "tests/support/scenario/shipped_game.h"

namespace board_round_trip {

using knl::Value;
using scenario_player::Player;
namespace object = knl_asset::object;
namespace room = knl_asset::room;

namespace {

struct JsonFree {
    void operator()(json_object* j) const { json_object_put(j); }
};
using Json = std::unique_ptr<json_object, JsonFree>;

std::string plain(json_object* v) { return json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN); }

json_object* member(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// A value as the comparison reads it: a number by its value (the game writes 3 as 3.0, a test's
// record may write 3), a text without its quotes, anything else as its JSON text.
std::string value_text(json_object* v)
{
    if (v == nullptr) return "null";
    if (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", json_object_get_double(v));
        return buf;
    }
    if (json_object_is_type(v, json_type_string)) return json_object_get_string(v);
    return plain(v);
}

// A record's fields as key and value text, in key order.
std::vector<std::pair<std::string, std::string>> fields(const std::string& record)
{
    std::vector<std::pair<std::string, std::string>> out;
    Json o(json_tokener_parse(record.c_str()));
    if (!o || !json_object_is_type(o.get(), json_type_object)) return out;
    json_object_object_foreach(o.get(), k, v) out.emplace_back(k, value_text(v));
    std::sort(out.begin(), out.end());
    return out;
}

std::string field(const std::string& record, const char* key)
{
    for (const auto& [k, v] : fields(record))
        if (k == key) return v;
    return {};
}

// What the comparison leaves aside, and why:
// - A card saved while it leapt or was carried loads lying on the board, at depth 0, on nothing
//   (the loader's own rule), where the restore puts it: its state, depth, card below and place
//   are not compared, only that it comes back placed.
// - The attack of a void king of the first group is counted afresh every frame from the enemies
//   the board's registers hold, and those are filled only as the loaded cards register: it is the
//   board's, not the card's.
// - The slot a slotted card's record names (its number and its village's key) is a hint for the
//   load, written only while another slot or placed card lies within reach of its place: what a
//   building makes lies on the building's place in its leap, saved where it lands, so after the
//   load nothing lies there and the hint is not written again. Where the card is seated shows in
//   its place, which is compared.
bool left_aside(const std::vector<std::pair<std::string, std::string>>& all, const std::string& k, bool before)
{
    std::string key, state;
    for (const auto& [n, v] : all) {
        if (n == "key") key = v;
        if (n == "state") state = v;
    }
    if (k == "attackBonus" && (key == "cVoidKing1" || key == "cSuperVoidKing1")) return true;
    if (k == "savedSlot" || k == "savedSlotVillageKey") return true;
    if (before && (state == "jump" || state == "grabbed"))
        return k == "depth" || k == "savedCardBelowKey" || k == "x" || k == "y" || k == "previousX" ||
               k == "previousY" || k == "state";
    return false;
}

// A place as the comparison reads it: to a thousandth of a pixel. A card held against a wall may
// be saved a ten-thousandth of a pixel past its edge and loaded on it (the player bot's seed 20,
// day 69: a storage chest at x 2053.99988 saved again at 2054), the same board to every eye.
std::string compared_value(const std::string& k, const std::string& v)
{
    if (k != "x" && k != "y" && k != "previousX" && k != "previousY") return v;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || !std::isfinite(d)) return v;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", d == 0 ? 0.0 : d);
    // Minus zero and a place that rounds to it read alike.
    return std::string(text) == "-0.000" ? "0.000" : text;
}

// The record as one text of its fields in key order, so that two records of the same values
// compare equal however their keys and numbers were written. `before`: the record as first
// saved, whose leaping or carried card is to come back placed.
std::string canonical(const std::string& record, bool before)
{
    const auto all = fields(record);
    std::string out;
    bool moving = false;
    for (const auto& [k, v] : all) {
        if (k == "state" && before && (v == "jump" || v == "grabbed")) moving = true;
        if (left_aside(all, k, before)) continue;
        out += k + "=" + compared_value(k, v) + "\n";
    }
    if (moving) out += "state=placed\n";
    return out;
}

// The after-record the same way; a placed card's place is left aside when it is compared with
// a card that leapt or was carried.
std::string canonical_after(const std::string& record, bool moving)
{
    const auto all = fields(record);
    std::string out;
    for (const auto& [k, v] : all) {
        if (left_aside(all, k, false)) continue;
        if (moving && (k == "depth" || k == "savedCardBelowKey" || k == "x" || k == "y" || k == "previousX" ||
                       k == "previousY" || k == "state"))
            continue;
        out += k + "=" + compared_value(k, v) + "\n";
    }
    if (moving) out += "state=" + field(record, "state") + "\n";
    return out;
}

bool moving(const std::string& record)
{
    const std::string state = field(record, "state");
    return state == "jump" || state == "grabbed";
}

double number(const std::string& record, const char* key) { return std::atof(field(record, key).c_str()); }

// Of the records, the one of the same key that lies nearest the record; -1 when none has its key.
int nearest_of_key(const std::string& record, const std::vector<std::string>& others)
{
    const std::string k = field(record, "key");
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < others.size(); ++i) {
        if (field(others[i], "key") != k) continue;
        const double d = std::hypot(number(others[i], "x") - number(record, "x"), number(others[i], "y") - number(record, "y"));
        if (best == -1 || d < best_d) {
            best = int(i);
            best_d = d;
        }
    }
    return best;
}

} // namespace

std::vector<std::string> CardRecords(const std::string& slot_text, std::string* error)
{
    std::vector<std::string> out;
    // The file ends in one 0 byte after its JSON text.
    const std::string text = slot_text.substr(0, slot_text.find('\0'));
    Json all(json_tokener_parse(text.c_str()));
    if (!all || !json_object_is_type(all.get(), json_type_array)) {
        if (error != nullptr) *error = "not a slot file";
        return out;
    }
    for (size_t i = 0; i < json_object_array_length(all.get()); ++i) {
        json_object* r = json_object_array_get_idx(all.get(), i);
        json_object* obj = member(r, "obj");
        if (obj != nullptr && std::string(json_object_get_string(obj)) == "oCard") out.push_back(plain(r));
    }
    return out;
}

std::string BoardDifferences(const std::string& before, const std::string& after)
{
    std::string error;
    const std::vector<std::string> a = CardRecords(before, &error), b = CardRecords(after, &error);
    if (!error.empty()) return error;
    std::ostringstream out;
    if (a.size() != b.size()) out << a.size() << " cards saved before, " << b.size() << " after\n";
    // What both hold goes; what is left differs.
    std::vector<std::string> only_a, rest_b = b;
    // Settled cards first, so that a card that leapt, matched by less, takes what is left.
    std::vector<std::string> order;
    for (const std::string& r : a)
        if (!moving(r)) order.push_back(r);
    for (const std::string& r : a)
        if (moving(r)) order.push_back(r);
    for (const std::string& r : order) {
        const std::string want = canonical(r, true);
        auto it = std::find_if(rest_b.begin(), rest_b.end(),
                               [&](const std::string& c) { return canonical_after(c, moving(r)) == want; });
        if (it == rest_b.end()) {
            only_a.push_back(r);
            continue;
        }
        rest_b.erase(it);
    }
    for (const std::string& r : only_a) {
        out << field(r, "key") << " at " << field(r, "x") << "," << field(r, "y") << " (" << field(r, "state")
            << ", depth " << field(r, "depth") << ", on " << field(r, "savedCardBelowKey") << ")";
        const int n = nearest_of_key(r, rest_b);
        if (n == -1) {
            out << ": not saved again\n";
            continue;
        }
        out << " saved again with";
        const auto was = fields(r), now = fields(rest_b[size_t(n)]);
        for (const auto& [k, v] : now) {
            auto old = std::find_if(was.begin(), was.end(), [&](const auto& p) { return p.first == k; });
            if (old == was.end() || old->second != v)
                out << " " << k << " " << (old == was.end() ? "(none)" : old->second) << " -> " << v;
        }
        for (const auto& [k, v] : was)
            if (std::none_of(now.begin(), now.end(), [&](const auto& p) { return p.first == k; }))
                out << " " << k << " " << v << " -> (none)";
        out << "\n";
        rest_b.erase(rest_b.begin() + n);
    }
    for (const std::string& r : rest_b)
        out << field(r, "key") << " at " << field(r, "x") << "," << field(r, "y") << ": saved again, not saved before\n";
    return out.str();
}

Trip LoadAndSaveAgain(Player& p, int settle)
{
    Trip trip;
    const std::string slot = p.s().data_home() + "/Kilnary/savedgame1.save";
    trip.before = scenario::ReadWholeFile(slot);
    EXPECT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700)) << "the title did not show";
    p.s().step(3);
    const uint64_t from = p.s().frame();
    scenario_player::ClickPlayAndTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return trip;
    // The cards come with the load; their restore runs in their third step.
    const auto restored = [&] {
        if (p.global("room").to_int() != room::Main) return false;
        const int n = p.count(object::oCard);
        if (n == 0) return false;
        for (int i = 0; i < n; ++i) {
            const Value c = p.call("instance_find", {Value(object::oCard), Value(i)});
            if (p.var(c.real(), "justLoaded").truthy()) return false;
        }
        return true;
    };
    EXPECT_TRUE(p.until(restored, 900)) << "the board was not restored";
    trip.frames = int(p.s().frame() - from);
    p.s().step(settle);
    const Value held = p.global("playerPaused");
    EXPECT_TRUE(p.s().set_global("playerPaused", Value(false)).ok);
    const scenario::Answer saved = p.s().call("save_game", {});
    EXPECT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(p.s().set_global("playerPaused", held).ok);
    trip.after = scenario::ReadWholeFile(slot);
    return trip;
}

std::string RoundTrip(const std::string& folder)
{
    const std::map<std::string, std::string> files = scenario_player::CommittedFiles(folder);
    if (files.empty()) return "no save area under tests/game/" + folder;
    return RoundTrip(files);
}

namespace {

// The save area booted, its first slot loaded and saved again; the trip, or why there is none.
Trip BootLoadAndSave(const std::map<std::string, std::string>& files, std::string* failure, int settle = 0)
{
    auto game = scenario_player::Boot(105, files);
    if (!game->started()) {
        *failure = "the game did not start: " + game->error();
        return {};
    }
    game->set_drawing(false);
    Player p(*game);
    Trip trip = LoadAndSaveAgain(p, settle);
    if (trip.after.empty()) *failure = "no slot file after the save";
    return trip;
}

} // namespace

std::string RoundTrip(const std::map<std::string, std::string>& files)
{
    std::string failure;
    const Trip trip = BootLoadAndSave(files, &failure);
    return failure.empty() ? BoardDifferences(trip.before, trip.after) : failure;
}

std::string RoundTripOfTheMendedBoard(const std::string& folder)
{
    std::map<std::string, std::string> files = scenario_player::CommittedFiles(folder);
    if (files.empty()) return "no save area under tests/game/" + folder;
    std::string failure;
    // The first save comes once the mended stacks have settled (a card the mend left without a
    // card below lies down on the board in its first step), as a player's save would.
    const Trip first = BootLoadAndSave(files, &failure, 60);
    if (!failure.empty()) return failure;
    files["Kilnary/savedgame1.save"] = first.after;
    files.erase("Kilnary/savedgame1BACKUP.save");
    return RoundTrip(files);
}

} // namespace board_round_trip
