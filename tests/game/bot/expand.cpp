// The player bot's widenings of the board and the ancient empire: see expand.h.
#include "tests/game/bot/expand.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace bot::expand {

using knl::Value;
using scenario_player::Card;
using scenario_player::Player;

namespace {

// The engine's white, the colour of a sentinel whose empire is at peace.
constexpr double k_white = 16777215;

bool empire_stands(Player& p) { return p.count_of("cAncientEmpire") > 0; }

// Whether the empire still has a quest to give: it gives three, one with each widening made while
// it stands and none of its quests lies on the board.
bool quests_to_come(Player& p)
{
    return empire_stands(p) && p.global("previousAncientQuest").real() < 3;
}

bool quest_lies(Player& p, const char* key) { return p.count_of(key) > 0; }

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

bool WideningWanted(Player& p)
{
    const int n = NextWidening(p);
    if (n <= 4) return true;
    if (n > 6 || !quests_to_come(p) || p.global("currentWitch").text() != "chaos") return false;
    // A hive's ogre strikes every night it stands in a slot: the widening waits until the witch
    // has what the south's fights ask for (heals and fireballs at hand).
    return road::SouthReady(p);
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
    for (const char* q : {"cAncientQuest0", "cAncientQuest1", "cAncientQuest2"})
        if (p.count_of(q) > 0) o << " " << q;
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
    return o.str();
}

} // namespace bot::expand
