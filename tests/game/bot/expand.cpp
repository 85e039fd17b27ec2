// The player bot's widenings of the board and the ancient empire: see expand.h.
#include "tests/game/bot/expand.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "knl_assets.h"
#include "tests/game/bot/midroad.h"

namespace bot::expand {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;
namespace object = knl_asset::object;

namespace {

// The engine's white, the colour of a sentinel whose empire is at peace.
constexpr double k_white = 16777215;

// The longest carry of a pile the fortune chest's fill makes in one move, in board units: about
// half of what the view shows across at the bot's zoom.
constexpr double k_short_carry = 700;

bool empire_stands(Player& p) { return p.count_of("cAncientEmpire") > 0; }

// Whether the empire still has a quest to give: it gives three, one with each widening made while
// it stands and none of its quests lies on the board.
bool quests_to_come(Player& p)
{
    return empire_stands(p) && p.global("previousAncientQuest").real() < 3;
}

bool quest_lies(Player& p, const char* key) { return p.count_of(key) > 0; }

// The empire's three quests, in the order it gives them.
const char* const k_ancient_quests[] = {"cAncientQuest0", "cAncientQuest1", "cAncientQuest2"};

// How many of them lie on the board.
int quests_lying(Player& p)
{
    int n = 0;
    for (const char* q : k_ancient_quests) n += quest_lies(p, q);
    return n;
}

// What each answered quest adds to the empire's friendship, and the mark above which it turns
// friendly (the game's own figures).
constexpr double k_quest_friendship = 0.2;
constexpr double k_friendly_above = 0.8;

} // namespace

int NextWidening(Player& p) { return int(p.global("expansionsPerformed").real()) + 1; }

int StardropsKept(Player& p)
{
    // The hub's dearest good of the road, the Ancient Waypoint's blueprint, and a heal's or a
    // fireball's worth beside it; from the herald on, the fireballs' and heals' materials come
    // first.
    return road::Late(p) ? 60 : 40;
}

int Stored(Player& p, const std::string& key)
{
    int n = 0;
    for (const Card& c : p.cards_of("cStorageChest"))
        if (p.var(c.id, "storageChestContains").text() == key) n += int(p.var(c.id, "storageChestContainsCount").real());
    return n;
}

namespace {

// Whether the road has no nearer way to what the empire's friendship gives: the Ancient Waypoint
// is still to be raised and its blueprint is not learned, or a sword or a shield is still to come
// with no blueprint of its forge learned (none stands).
bool road_waits_for_the_empire(Player& p)
{
    if (p.global("ancientWaypointActivated").truthy() || p.count_of("cAncientWaypoint") > 0) return false;
    const auto learned = [&](const char* bp) { return p.count_of(bp) > 0 || road::InBook(p, bp); };
    const auto unforged = [&](const char* arm, const char* forge, const char* bp) {
        return p.count_of(arm) == 0 && p.count_of(forge) == 0 && !learned(bp);
    };
    return !learned("cAncientWaypointBlueprint") || unforged("cShield", "cArmory", "cArmoryBlueprint") ||
           unforged("cSword", "cBlacksmith", "cBlacksmithBlueprint");
}

} // namespace

bool EmpireIsTheWay(Player& p)
{
    if (!Befriends(p) || !road_waits_for_the_empire(p)) return false;
    // A widening made while a quest lies brings none.
    if (quests_lying(p) > 0) return false;
    // The hive's nightly blows met with two heals at hand and the witch at most a point short.
    const std::vector<Card> witch = p.cards_of("cWitch");
    if (witch.empty() || !road::InBook(p, "cHealBlueprint")) return false;
    const double hp = p.var(witch[0].id, "currentHP").real(), most = p.var(witch[0].id, "hp").real();
    return hp >= most - 1 && p.count_of("cSilversage") >= 4 && p.count_of("cReagents") >= 2;
}

bool WideningWanted(Player& p)
{
    const int n = NextWidening(p);
    if (n <= 4) return true;
    if (n > 6 || !quests_to_come(p) || p.global("currentWitch").text() != "chaos") return false;
    // A hive's ogre strikes every night it stands in a slot: the widening waits until the witch
    // has what the south's fights ask for (heals and fireballs at hand), or what its quest brings
    // is the road's way on (EmpireIsTheWay).
    return road::SouthReady(p) || EmpireIsTheWay(p);
}

bool FindsCount(Player& p)
{
    return p.global("expansionsPerformed").real() < p.global("expansionCap").real() &&
           !p.global("fortuneTellerExists").truthy() && WideningWanted(p);
}

namespace {

// The road's buildings that a find's day must not keep waiting, each with its blueprint: the
// trade hub, the Second and Third Waypoints, the Ancient Waypoint's three forges and the waypoint
// itself, and the capri pen that makes the Second Waypoints' horns. The First Waypoints are left
// out: their two mana lie at hand most of the middle game.
const std::pair<const char*, const char*> k_road_buildings[] = {
    {"cTradeHub", "cTradeHubBlueprint"},       {"cSecondWaypoint", "cSecondWaypointBlueprint"},
    {"cThirdWaypoint", "cThirdWaypointBlueprint"}, {"cVoidWorkshop", "cVoidWorkshopBlueprint"},
    {"cBlacksmith", "cBlacksmithBlueprint"},   {"cArmory", "cArmoryBlueprint"},
    {"cAncientWaypoint", "cAncientWaypointBlueprint"}, {"cCapriPen", "cCapriPenBlueprint"}};

// Whether the road still asks for one more of the building: two Third Waypoints, the Second
// Waypoints they take, one each of the others; a forge only while the arm it forges (the void
// workshop: the umbral mana of either) is still to come.
bool road_asks_for(Player& p, const std::string& building)
{
    const int n = p.count_of(building);
    const bool chaos = p.global("currentWitch").text() == "chaos";
    const bool sword = p.count_of("cSword") == 0 || chaos, shield = p.count_of("cShield") == 0;
    if (building == "cThirdWaypoint") return n < 2;
    if (building == "cSecondWaypoint") return n < road::Wanted(p, building);
    if (building == "cArmory") return n == 0 && shield;
    if (building == "cBlacksmith") return n == 0 && sword;
    if (building == "cVoidWorkshop") return n == 0 && (sword || shield) && p.count_of("cUmbralMana") == 0;
    // The capri pen while its horn is the next Second Waypoint's: left to the day's last moves,
    // after the extractor's mana, seed 15's phoenix witch (her rounds taken by the phoenix's
    // treats and flames) had its blueprint hold three of its four crystals from day 41 to day 47
    // of her day-40 save while the extractor took three crystals a day; the pen stood on day 48.
    if (building == "cCapriPen") return road::PenFirst(p);
    return n == 0;
}

} // namespace

bool RoadWorkWaits(Player& p)
{
    if (p.global("ancientWaypointActivated").truthy() || road::Late(p)) return false;
    const std::vector<Card> all = p.cards();
    // Every card of a stack names its top card, and its bottom card alone lies placed.
    std::map<double, const Card*> bottom;
    for (const Card& c : all)
        if (c.state == "placed") bottom[c.top] = &c;
    const auto bottom_of = [&](const Card& c) { return bottom.count(c.top) ? bottom[c.top] : &c; };
    for (const auto& [building, blueprint] : k_road_buildings) {
        if (!road_asks_for(p, building)) continue;
        const Card* laid = nullptr;
        for (const Card& c : all)
            if (c.key == blueprint && c.state == "placed") laid = &c;
        if (laid == nullptr && !road::InBook(p, blueprint)) continue;
        const auto range = road::BlueprintRecipes(p).equal_range(blueprint);
        for (auto it = range.first; it != range.second; ++it) {
            std::vector<std::string> inputs = {blueprint};
            inputs.insert(inputs.end(), it->second.begin(), it->second.end());
            // Only what the bot's own rules build now: the forges keep their crystals and the
            // hub's heart, the road's hearts and moondrops go where they are due.
            if (!road::Spares(p, building, inputs) || !midroad::SparesTheForgesCrystals(p, building, inputs) ||
                !midroad::LeavesTheHubAHeart(p, building, inputs))
                continue;
            // At hand: a card lying alone or in a pile of loose cards, or on this blueprint; not
            // one a building works on, nor one on another blueprint or a quest.
            std::map<std::string, int> held;
            for (const Card& c : all) {
                if (!it->second.count(c.key)) continue;
                const Card* b = bottom_of(c);
                const bool here = laid != nullptr && b->id == laid->id;
                held[c.key] += b->id == c.id || here || b->type == "Resource";
            }
            bool all_there = true;
            for (const std::string& k : it->second) all_there = all_there && held[k] >= int(it->second.count(k));
            if (all_there) return true;
        }
    }
    return false;
}

bool FillTheChest(Player& p, Hands& h)
{
    const std::vector<Card> chests = p.cards_of("cFortuneChest");
    if (chests.empty() || !WideningWanted(p)) return false;
    // The widening's sequence stands the clock still, but what it lays is met in daylight.
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    if (left <= 600 * std::max(1.0, p.global("daySpeed").real())) return false;
    const double chest = chests[0].id;
    const double held = p.var(chest, "storageChestContainsCount").real();
    const int room = int(p.var(chest, "storageChestContainsCountMax").real() - held);
    const std::vector<Card> all = p.cards();
    const std::vector<Card> piles = h.loose("cStardrop");
    int loose = 0;
    for (const Card& top : piles)
        for (const Card& c : all) loose += c.top == top.id;
    if (room <= 0 || loose + Stored(p, "cStardrop") < room + StardropsKept(p)) return false;
    // Of each loose pile the card that carries the chest's room with it (the cards above a card
    // of a pile go with it; a pile lies downward from its bottom card), and of those the nearest
    // to the chest that the pointer can take. The piles of the middle game hold thirty stardrops
    // and reach some eleven hundred units down the board: whole, none found a free spot.
    const Card at = p.card(chest);
    double best = -1, best_d = 0;
    for (const Card& top : piles) {
        std::vector<Card> pile;
        for (const Card& c : all)
            if (c.top == top.id) pile.push_back(c);
        std::sort(pile.begin(), pile.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
        const Card& cut = pile[pile.size() > size_t(room) ? pile.size() - room : 0];
        if (h.resting("fortune pile " + std::to_string(cut.id)) || !p.grippable(cut.id)) continue;
        const double d = std::hypot(cut.x - at.x, cut.y - at.y);
        if (best < 0 || d < best_d) best = cut.id, best_d = d;
    }
    if (best < 0) return false;
    return h.move("fortune pile " + std::to_string(best), [&, best, best_d] {
        const Card b = p.card(best);
        if (!p.in_view(b.x, b.y) || !p.in_view(at.x, at.y)) {
            // Too far to carry in one drag: first to a free spot toward the chest that shows with
            // the pile; the next move carries it on.
            double x = 0, y = 0;
            bool spot = false;
            for (const double reach : {k_short_carry, 0.7 * k_short_carry, 0.45 * k_short_carry}) {
                const double f = std::min(1.0, reach / std::max(1.0, best_d));
                const double tx = b.x + (at.x - b.x) * f, ty = b.y + (at.y - b.y) * f;
                p.into_view((b.x + tx) * 0.5, (b.y + ty) * 0.5);
                spot = p.free_spot(tx, ty, &x, &y) && std::hypot(x - at.x, y - at.y) < best_d - 100;
                if (spot) break;
            }
            if (!spot) return false;
            p.carry_to(best, x, y);
            p.s().step(10);
            return p.exists(best) && std::hypot(p.card(best).x - b.x, p.card(best).y - b.y) > 50;
        }
        p.drop_onto(best, chest);
        p.s().step(10);
        return !p.exists(chest) || p.var(chest, "storageChestContainsCount").real() > held;
    });
}

bool Spared(Player& p, const Card& enemy)
{
    if (enemy.key != "cAncientSentinel") return false;
    // The empire's own state, not the sentinel's colour alone: on seed 16's board of day 124 the
    // bot's fireballs went at a sentinel on the day the empire came, and the empire was hostile
    // the next morning with every quest gone.
    for (const Card& e : p.cards_of("cAncientEmpire"))
        if (p.var(e.id, "friendshipState").text() != "Hostile") return true;
    return p.global("ancientEmpireID").real() != -1 && p.var(enemy.id, "color").real() == k_white;
}

bool Befriends(Player& p)
{
    const std::vector<Card> empire = p.cards_of("cAncientEmpire");
    if (empire.empty() || p.global("currentWitch").text() != "chaos") return false;
    const int quests = std::max(0, 3 - int(p.global("previousAncientQuest").real())) + quests_lying(p);
    return p.var(empire[0].id, "friendship").real() + k_quest_friendship * quests > k_friendly_above;
}

int Wanted(Player& p, const std::string& product)
{
    if (!empire_stands(p)) return 0;
    if (product == "cFirstWaypoint" && quest_lies(p, "cAncientQuest1")) return p.count_of(product) + 1;
    if (quest_lies(p, "cAncientQuest2") && p.call("card_type_get", {Value(product)}).text() == "Village")
        return p.count_of(product) + 1;
    return 0;
}

std::string Progress(Player& p)
{
    std::ostringstream o;
    o << "widenings " << p.global("expansionsPerformed").real();
    const std::vector<Card> chests = p.cards_of("cFortuneChest");
    if (!chests.empty())
        o << " chest " << p.var(chests[0].id, "storageChestContainsCount").real() << "/"
          << p.var(chests[0].id, "storageChestContainsCountMax").real();
    o << " cap " << p.global("expansionCap").real() << " teller " << p.count_of("cFortuneTeller") << " explores_since "
      << p.global("expansionPreviousExploreCount").real();
    const std::vector<Card> empire = p.cards_of("cAncientEmpire");
    if (!empire.empty())
        o << " empire " << p.var(empire[0].id, "friendshipState").text() << " " << p.var(empire[0].id, "friendship").real();
    if (p.count_of("cAncientEmpireFriendly") > 0) o << " empire Friendly";
    o << " quests " << p.global("previousAncientQuest").real();
    for (const char* q : k_ancient_quests)
        if (quest_lies(p, q)) o << " " << q;
    o << " ancient_blueprint " << p.count_of("cAncientWaypointBlueprint");
    // The storage chests and what they hold, by key.
    std::map<std::string, int> held;
    int boxes = 0, room = 0;
    for (const Card& c : p.cards_of("cStorageChest")) {
        ++boxes;
        const int n = int(p.var(c.id, "storageChestContainsCount").real());
        room += int(p.var(c.id, "storageChestContainsCountMax").real()) - n;
        if (n > 0) held[p.var(c.id, "storageChestContains").text()] += n;
    }
    o << " storage " << boxes << " room " << room;
    for (const auto& [key, n] : held) o << " " << key << ":" << n;
    // What lies out of the chests: the piles that crowd the board late in a run.
    o << " board cStardrop:" << p.count_of("cStardrop") << " cCrystal:" << p.count_of("cCrystal") << " extractors "
      << p.count_of("cManaExtractor");
    return o.str();
}

} // namespace bot::expand
