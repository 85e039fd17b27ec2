// The player bot's widenings of the board and the ancient empire beyond its east wall: when a
// fortune chest is filled (each widening costs ten stardrops more than the last and lays new cards
// in the strips it opens), the empire's sentinels left alone, and what its quests ask for built
// while they lie on the board. Free functions on the player's hands, called in the bot's order.
#pragma once

#include <string>

#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace bot::expand {

using road::Hands;

// The widening a full fortune chest would make now (the board's count of them plus one).
int NextWidening(scenario_player::Player& p);

// Whether the next widening is one the bot takes now. The first four lay nothing that fights:
// the void nests of the second and later ones stay at peace until something strikes them (their
// haze keeps every card but the enemies out of their slots), and the third brings the ancient
// empire with its two sentinels, white while the empire is at peace. The fifth and sixth lay a
// void hive each, which breeds an ogre into its slots every night: they are taken only while the
// empire still waits for a quest (each quest comes with a widening) and the chaos witch, the one
// witch whose blows raze a hive, stands ready for the south's fights, or the quest is the road's
// way on (EmpireIsTheWay). Never after that: from the seventh on they bring hives alone. And only
// with a spell's worth of daylight left.
bool WideningWanted(scenario_player::Player& p);

// Whether a regular find made now brings the next widening nearer: the game counts the finds
// only while the board has widened fewer times than its cap (the Second and Third Waypoints'
// blueprints raise it) and no fortune teller lies on the board, and each counted find raises the
// chance that the next one is the teller. The bot wants those finds only for a widening it takes.
bool FindsCount(scenario_player::Player& p);

// Whether work of the road to the Ancient Waypoint waits that the finds must not keep waiting: a
// building the road still asks for (the trade hub, a Second or Third Waypoint, a forge whose arm
// is still to come, the waypoint itself) whose blueprint lies on the board or in the book, with
// every material of its recipe at hand (loose, or on that blueprint), the bot's own rules letting
// them go to it. The witch sent to an explore card ahead of it left seed 18's armory unraised for
// two days, five crystals and a heart beside its blueprint.
bool RoadWorkWaits(scenario_player::Player& p);

// The fortune teller's chest filled with stardrops on the terms of road::FillTheFortuneChest (a
// widening the bot takes, daylight for what it lays, and stardrops loose and stored beside it for
// the road's purchases), the chest's room at a time: of a loose pile only the cards that fill it,
// taken from the pile's top end, the nearest such part to the chest, first set down within reach
// of the chest where it lies too far for one drag. The piles of the middle game hold thirty
// stardrops and reach some eleven hundred units down the board; whole, the tallest found no
// free spot and could not be carried, and seed 15's chest stood empty for a week.
bool FillTheChest(scenario_player::Player& p, Hands& h);

// The stardrops kept out of the chest: what the road's purchases ask for at once (the trade hub
// sells the Ancient Waypoint's blueprint for thirty).
int StardropsKept(scenario_player::Player& p);

// The cards of the key the storage chests hold.
int Stored(scenario_player::Player& p, const std::string& key);

// Whether the bot's blows spare the enemy: an ancient sentinel while the empire stands and is not
// angered (a white sentinel strikes no one at night). A sentinel's fall sets the empire's
// friendship to nothing, it turns hostile, and every quest of its goes with it.
bool Spared(scenario_player::Player& p, const scenario_player::Card& enemy);

// Whether the bot seeks the empire's friendship: the empire stands, the quests it still gives
// (the one lying counted) would lift its friendship past the mark above which it befriends the
// witch, giving the Ancient Waypoint's blueprint and a pack that holds a sword and a shield, and
// the witch takes the widenings that bring those quests (the chaos witch: WideningWanted). Its
// first quest, two moondrops, is then answered as the road's work.
bool Befriends(scenario_player::Player& p);

// Whether the next quest of the empire's is the road's way on, so that the chaos witch takes the
// hive widenings that bring the second and third quests before the south is ready: the bot seeks
// the empire's friendship (Befriends), no quest of its lies (a widening made then brings none),
// the road has no nearer way to what the friendship gives (the Ancient Waypoint's blueprint not
// learned, or a sword or a shield to come with no forge of it standing or learned), and the witch
// meets the hive's nightly blows at most a point short with two heals at hand.
bool EmpireIsTheWay(scenario_player::Player& p);

// The count of a product the ancient quests ask the bot to make: one more First Waypoint than
// stands while the second quest lies on the board, and one more village of the product's kind
// while the third does (any village made answers it). Zero otherwise.
int Wanted(scenario_player::Player& p, const std::string& product);

// A report line of the widenings and the empire, for the day's progress.
std::string Progress(scenario_player::Player& p);

} // namespace bot::expand
