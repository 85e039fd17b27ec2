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
// witch whose blows raze a hive, stands ready for the south's fights. Never after that: from the
// seventh on they bring hives alone. And only with a spell's worth of daylight left.
bool WideningWanted(scenario_player::Player& p);

// The stardrops kept out of the chest: what the road's purchases ask for at once (the trade hub
// sells the Ancient Waypoint's blueprint for thirty).
int StardropsKept(scenario_player::Player& p);

// The cards of the key the storage chests hold.
int Stored(scenario_player::Player& p, const std::string& key);

// Whether the bot's blows spare the enemy: an ancient sentinel while the empire stands and is not
// angered (a white sentinel strikes no one at night). A sentinel's fall sets the empire's
// friendship to nothing, it turns hostile, and every quest of its goes with it.
bool Spared(scenario_player::Player& p, const scenario_player::Card& enemy);

// The count of a product the ancient quests ask the bot to make: one more First Waypoint than
// stands while the second quest lies on the board, and one more village of the product's kind
// while the third does (any village made answers it). Zero otherwise.
int Wanted(scenario_player::Player& p, const std::string& product);

// A report line of the widenings and the empire, for the day's progress.
std::string Progress(scenario_player::Player& p);

} // namespace bot::expand
