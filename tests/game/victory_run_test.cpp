// A run of the game as it ships played on from a new run the way a player plays it, with the
// pointer and keys only, in chapters chained by the game's own save. Each chapter ends with Save
// and Quit from the pause menu; the save area it leaves is kept under tests/game/victory_run/
// (written with KILNARY_UPDATE_GOLDENS set) and must come out byte for byte the same, since the
// run repeats itself from its seed; the next chapter starts from that save area, loads the slot
// from the title and speeds the clock up again. So the chain is proven whole while the chapters
// run side by side.
//
// The first chapter: the witch explores, the finds are sold at the button bar's Sell button, the
// stardrops buy more explore cards at its Explore button until the forest of the run's opening
// turns up on the ninth exploration, the beacon and the witch found a village on it, the nights
// are lived through with the day clock at its fast speed (its own button), and the council's
// first letter is opened. The second: the witch works the crystal deposits, builds the alchemist
// (the first village's gift) and puts it in a village slot, the council's reward pack is opened,
// the first potion buys the first spell (the mana extractor) at the Spells button, and the
// extractor is built and put in the village's other slot. The third: the day's potions buy the
// next spells on the route to the first waypoint (village upgrade and crystal quarry on this
// seed), stardrops buy an explore card, the witch works what it finds, and three crystals on the
// slotted extractor make the first mana. The fourth: the village upgrade is built, the extractor
// is laid aside for it and goes back once the village has its third slot, and the next potion
// buys the fourth spell (the herbalist). The fifth: the silversage is sold for an explore card,
// the witch works the deposit it finds, the crystal quarry is built (which fulfils the council's
// request for a building) and slotted, and two potions buy the storage chest. Void creatures
// gather on the board from here on; the witch, at one point of attack, leaves them alone so far.
// The sixth: three crystals on the extractor make the second mana, two potions buy the first
// waypoint's spell, and the First Waypoint is raised from its blueprint and the two mana. From the
// sixth chapter on the board is crowded and the player takes cards with the careful grip (see
// Player::careful_grip): a card under the pointer that is not the one meant is put back, not
// carried off. The sixth chapter also sells the void rift the new moon left before it opens: the
// witch cannot heal on this route, and every creature of a wave would strike her every night.
// The seventh: the village upgraded for a fourth slot, the First Waypoint in it (exploring reaches
// its next tier), the familiar home's spell, the council's letter. The eighth: the letters sold
// for a tier-one explore card, whose first exploration brings a capri, and the capri pen's spell.
// The ninth: the pen built, a fifth slot for it (a building makes nothing outside one), the first
// horn. The tenth: a second alchemist in the quarry's slot, the new moon's rift sold, the second
// horn. The eleventh to the fifteenth: idle blueprints piled up on the small board, rounds of
// spell purchases (the bottle village, the terrain recycler, the sorcerer's school, built from the
// horns, the fireball, the market, the chaos witch's flameblood), mana, and the council's pack.
// The sixteenth: the new moon's rift sold, the village's sixth and last slot (the extractor laid
// aside for the upgrade) with a third alchemist in it, the stardrops' explore card (a spell page
// among its finds), and three rounds of spells on the way to the third waypoint: the temple of
// rites (the chaos witch's asks for the school and the bottle village alone), the second waypoint
// and the gem forge. From the sixteenth on the player lifts a slotted building off a potion lying
// half under it before taking the potion (see Player::lift_slotted_buildings). The seventeenth:
// the village carried away from the board's left wall (its six slots reach past it), the
// council's letter, and four spells: the magnet, the spell archive and the nexus village on the
// way, and the sun altar when nothing on it was offered. The eighteenth: the council's silver
// request answered with six horns (its pack brings two moondrops), the pen laid aside for the
// crystal quarry (the waypoints' mana will take many crystals), and six potions for the moon altar
// (the third waypoint is not offered yet); the village ends it where it was, every building in its
// slot. The nineteenth: the village carried away from the wall again, and twelve potions for the
// third waypoint (the last spell on the way) and the dark ritual. The twentieth: nine of the
// quarry's crystals made into mana, two more First Waypoints from it (their blueprint laid well
// away from the village first), and the Second Waypoint from those two and a horn, the slotted
// First Waypoint staying where it is. The twenty-first: the gem forge built from four crystals,
// and fourteen potions for the autosorter and the void workshop (which opens the blacksmith and
// the armory). The twenty-second: three more mana from the quarry's crystals (one that the quarry
// brews may come down on the extractor by itself), two more First Waypoints, and the second Second
// Waypoint (a Third Waypoint asks for two); from it on the player measures each card by its own
// size when looking for a free spot (see Player::measure_each_card). The twenty-third: the idle
// blueprints piled up, a Bottle Village from two moondrops and a potion on the right of the board
// (a building in a bottle village makes nothing, but a waypoint there counts), a Second Waypoint
// and the First Waypoint in its slots, the gem forge in the First Waypoint's old slot, a
// second-tier exploration (its first find a gem deposit) sold lands paid for, and the first gem
// heart from three shards. The twenty-fourth: the first Third Waypoint from both Second Waypoints
// and the gem heart, slotted in the bottle village (the third tier of exploring), and seven
// potions for a spell. The twenty-fifth: ten horns sold one at a time from the top of their piles
// (the new moon's rift, left meanwhile, sold before it opens) for the third tier's explore card,
// its exploration, and two more mana. The twenty-sixth: seven potions for the armory's spell, and
// a First Waypoint from two mana toward the next Second Waypoint. The twenty-seventh: a third
// Second Waypoint from it, the First Waypoint taken out of the bottle village, and a horn. The
// twenty-eighth: five days of the quarry's crystals made into four mana, two First Waypoints, and
// a fourth Second Waypoint (the pair the second Third Waypoint asks for). The twenty-ninth: eight
// potions for the gem quarry's spell (a potion no press can take, at the bottom of a pile against
// the wall, is left where it lies). The thirtieth and thirty-first: the third tier explored twice,
// an abandoned library read, and the second gem heart. The thirty-second: the second Third
// Waypoint from the pair of Second Waypoints and the gem heart, which lay squarely under another
// card; from it on the player uncovers such a card before taking it (see
// Player::uncover_buried_cards). The thirty-third: eight potions for the trade hub's spell, the new
// moon's rift sold, and the first fireball from two mana, reagents and a spell page, thrown at one
// of the two voidlings that strike the witch each night (her armour, whole again each day, takes
// one blow, so one voidling fewer would leave her unhurt). The thirty-fourth: a second fireball
// (the last spell page) on the same voidling, and the witch fights out its last four hit points;
// the first enemy beaten brings the heal's spell. The thirty-fifth: eight potions for a spell (the
// blacksmith not offered), and a night with one voidling left. The thirty-sixth: the letters, the
// bog, the ruins and potions sold for the third tier's explore card, explored in the day's last
// quarter, when the void sends no enemy with a find (the witch, at two hit points, could not take
// another blow a night); no silversage for the heal yet. The thirty-seventh: two days of potions
// for a thirty-second spell (the blacksmith not offered yet). The thirty-eighth: the third tier
// explored for one silversage and the first faerie city, whose faerie fighter strikes the witch
// each night besides the voidling (one hit point left). The thirty-ninth: the herbalist built from
// its blueprint (taken out of the pile of idle blueprints a few cards at a time) and slotted in the
// gem forge's place, two silversage grown from the one, and the first heal cast before the night.
// The fortieth: the spellbook opened once (the game sells blueprints only after that), idle
// blueprints sold for the trader's gem shards and void core, a gem heart, and the moon altar in the
// bottle village, which heals the witch by one each nightfall: two blows a night, one taken by her
// armour, leave her where she was. The forty-first: the third tier explored nine frames into the
// day's last quarter (the next faerie city is still far off) for two gem deposits, their six shards,
// and two gem hearts; the new moon's rift sold. The forty-second: the trade hub from a gem heart,
// its void core bought with potions, and a second moon altar from the other heart: two hit points
// healed each nightfall, so the witch mends a point a night. The forty-third: idle blueprints sold for
// the hub's gem shards, two gem hearts, and the void workshop and the armory built (not yet slotted).
// The forty-fourth: nine potions for a thirty-third spell (the embassy; no blacksmith offered yet).
// The forty-fifth: the council's letter and potions sold for the trade hub's five void salts (the
// umbral mana asks for five), and a mana from the quarry's crystals. The forty-sixth: the void
// workshop slotted in the gem forge's place makes umbral mana from five salts and the mana, and the
// armory, slotted in the workshop's place, makes the shield from it and reagents. The
// forty-seventh: two potions sold for the umbral mana the hub offers on day 74 (the sword's). The
// forty-eighth: nine potions for the thirty-fourth spell, the blacksmith at last (a pile carried to
// the Spells button may leave a card over the last potions: it is carried off first). The
// forty-ninth: two built buildings' blueprints sold for the trader's five gem shards before it
// leaves, a gem heart from the forge slotted in the armory's place, the blacksmith from it, and
// the blacksmith, slotted in the forge's place, makes the sword from the umbral mana and reagents
// (the Ancient Waypoint's materials are on the board then, all but its blueprint). The fiftieth:
// a potion, the letter and the moon altar's blueprint sold before the new moon's night, after
// which the trade hub's goods of day 77 hold the Ancient Waypoint's blueprint (what is sold moves
// the run's random draws), the rift sold, and idle blueprints and potions sold for its thirty
// stardrops. The fifty-first: the Ancient Waypoint raised from the blueprint, both Third Waypoints
// (the one in the bottle village taken out of its slot), the shield and the sword; it stands out of
// any slot, so the night calls no herald yet. The fifty-second: three mana from the quarry's
// crystals, the Ancient Waypoint's blueprint sold (after which the hub's goods of day 79 hold
// reagents), the letter and potions sold for them (the stardrops, bunched in the corner by the left
// wall, piled anew in the open a card at a time), and a fireball from the last spell page thrown
// at the voidling in that corner (a pile of potions lifted off it first). The fifty-third: a mana,
// two potions sold before nightfall (after which the hub's goods of day 80 hold spell pages), two
// built buildings' blueprints and potions sold for the pages, a second fireball at the voidling,
// and the witch fights out its last four hit points: only the faerie fighter strikes her at night
// now, and her armour takes its blow. The fifty-fourth: a mana, two potions sold before nightfall
// (after which the hub's goods of day 81 hold reagents and mana), the letter and potions sold for
// the reagents, a second mana, and a fireball cast from the last page and kept for what the
// Ancient Waypoint will call. The fifty-fifth: the capri sold before nightfall (after which the
// hub's goods of day 82 hold spell pages), and the idle capri pen and sorcerer's school sold for two
// pages. The fifty-sixth: a potion sold before nightfall (after which the hub's goods of day 83
// hold mana), the letter and potions sold for two mana, and a second fireball kept; the witch,
// struck by the faerie fighter alone, is whole again. The fifty-seventh: the village carried away
// from the wall again (the potions lay under its first alchemist), the idle blueprints and potions
// sold for the hub's reagents and spell pages (a hub slot sells as often as it is paid), two mana
// from the quarry's crystals, and a third fireball kept. The fifty-eighth: the letter and potions
// sold for the hub's two mana, and a fourth fireball kept. The fifty-ninth: a gem shard sold
// before nightfall (after which the hub's goods of day 85 hold reagents), the armory (its shield
// made), gem shards and potions sold for two reagents, two mana from the quarry's crystals, and a
// fifth fireball kept: twenty of the herald's twenty-one hit points. The sixtieth: the letter sold
// for the hub's umbral mana, the sword forged from it and the last reagents and taken by the witch
// (two points of attack), and the Ancient Waypoint in the bottle village's free slot, which calls
// the void herald that night and falls back to a Third Waypoint. The herald may be left standing
// a while (with it on the board the witch holds at nine hit points night after night, the altars
// making up its blows): its fall opens the south the next morning, and the hives' first brood
// (four void beasts and four void ogres beside the void lord and his guards) strikes her the night
// after for more than her hit points. So the witch grows stronger while the herald stands. The
// sixty-first: the night with the herald standing, nothing sold or bought before it (the hub's
// goods of day 88 then hold umbral mana and reagents), and two swords forged from them and taken
// (four points of attack). The sixty-second: the potions, the chaos skull, the quarry's crystals and
// the Third Waypoint the Ancient Waypoint fell back to sold for the hub's goods of day 89, umbral
// mana twice and reagents, and two more swords (six points of attack). The sixty-third: the letter
// and three potions sold on day 90 for three umbral mana kept (after which the hub's goods of day
// 91 hold reagents), and on day 91 the letter, potions and salts sold for two reagents, and two
// more swords (eight points of attack). The sixty-fourth: a crystal sold before nightfall (after
// which the hub's goods of day 92 hold reagents), a sword from them and the umbral mana kept, the
// new moon's night with nothing sold before it (the goods of day 93 hold umbral mana), its rift
// sold, and a sword from the umbral mana and the reagents kept (ten points of attack), two more
// umbral mana kept. The sixty-fifth: the night with nothing sold before it (the hub's goods of day
// 94 hold reagents), the letter, potions and crystals sold for them (the stardrops, bunched in the
// corner by the left wall, piled anew in the open), and two swords from them and the umbral mana
// kept: twelve points of attack, more than the hit points of any of the brood the hives send. Yet
// every enemy struck strikes back once, however hard its blow, so the brood cannot be cut down
// for free: the south asks for armour and fireballs besides. The sixty-sixth: the faerie fighter
// beaten at one blow (her armour, whole again each day, takes its blow back), and the witch, come
// down in the slot it left, strikes the hostile faerie city itself until it falls (a city never
// strikes back; so will the hives fall): only the herald strikes at night now. The sixty-seventh:
// the letter, the city's bones and moondrops, a chaos skull and potions sold for the trader's two
// mana and two reagents, the night with nothing more sold (the hub's goods of day 97 hold spell
// pages), potions, salts and the idle bottle village sold for two pages, two mana from the
// quarry's crystals, and two fireballs kept (seven). The sixty-eighth: the letter and potions sold
// for the hub's two mana, the night with nothing more sold (the goods of day 99 hold spell pages),
// the letter, potions and the idle gem forge sold for two pages, and two mana from the quarry's
// crystals: two fireballs' mana and pages, their reagents still to come. The sixty-ninth: a crystal
// sold before nightfall (after which the hub's goods of day 100 hold reagents), the letter, potions
// and the void workshop sold for them, and two fireballs kept (nine). The seventieth: the new
// moon's night with nothing sold before it (the hub's goods of day 101 hold reagents), its rift,
// the potions, the heal's blueprint and the idle herbalist sold for two reagents, and a mana beside
// the one the extractor made in the night: a fireball's mana and two fireballs' reagents. The
// seventy-first: a mana from the quarry's crystals, made after the night fell, and two nights with
// nothing sold before them (the hub's goods of day 103 hold spell pages), the letter, potions and
// the idle blacksmith sold for two pages, and a fireball kept (ten). The seventy-second: a crystal
// sold before nightfall (after which the hub's goods of day 104 hold reagents), the letter and
// potions sold, the stardrops kept, and a fireball from a mana of the quarry's crystals and the
// mana, reagents and page kept (eleven). The seventy-third: the potions sold for the hub's two
// reagents (the stardrops, in two piles, the larger by the moon altars, laid anew in the open
// first), a night with nothing sold before it, two mana from the quarry's crystals (it brings three
// a day), and the letter and the potions sold as they come for two spell pages, which the hub
// offers on day 107 after the third night: a fireball kept (twelve), the next one's reagents and
// page kept. The board earns a fireball in about two and a half days now: three potions and every
// other day a letter make some five stardrops a day, against twelve for a fireball's reagents and
// page, and the quarry's three crystals a day make one of its two mana. The seventy-fourth: two
// mana from the quarry's crystals over two nights, the potions sold as they gather (a pile of them
// left grows into the village's row and pushes it against the wall), and a fireball from them and
// the reagents and page kept (thirteen). The seventy-fifth: a learned spell's blueprint comes out
// of the spellbook whenever its row is clicked, and sells for its value: the alchemist's, taken
// out and sold eight times, pays for ten of the hub's mana kept, five fireballs' worth. The board's
// earnings no longer bound the fireballs; the hub's goods of each day do (what it offers, it sells
// as often as it is paid). The seventy-sixth: six spell pages on day 110 and six reagents on day
// 111 (a mana made and a crystal sold before nightfall bring them into the hub's goods), each
// purchase paid from one pile of the spellbook's stardrops: five fireballs' materials in store. The
// seventy-seventh: the five fireballs cast and kept (eighteen), a night falling meanwhile. The
// seventy-eighth: the spellbook's blueprints taken out three at an opening and sold, for the hub's
// reagents and spell pages of day 112 by turns, five purchases before nightfall. The
// seventy-ninth: the night, and five purchases of the hub's mana of day 113 (ten); the pile of
// stardrops by the left wall is given time to close up before it is carried to the hub. The
// eightieth: five fireballs cast from the materials in store (twenty-three), a night falling
// meanwhile, and a purchase of the hub's mana of day 114. The eighty-first: the gem forge's
// blueprint taken out of the spellbook (its row scrolled into view with the wheel), the forge
// built from four crystals, the night falling meanwhile, and the fireballs piled up by sixes (the
// crowded board has little room left). The eighty-second: two mana and two pages from the hub,
// paid with the stardrops lying about, two fireballs cast (twenty-five), the night falling during
// the second, and the village carried away from the left wall again (the trader that came in the
// night carried off first). The eighty-third: the hub's reagents and mana bought twice each (four
// reagents, five mana), and the new moon's night, its rift sold. The eighty-fourth: the hub's
// silversage bought four times (twelve: six heals' worth, a heal mending two hit points from two
// silversage and reagents). The eighty-fifth: two spell pages and two fireballs cast
// (twenty-seven). The eighty-sixth: the hub's reagents bought three times (eight), the herald
// beaten by three fireballs and a blow of the witch's (she takes three, her armour one), a heal
// cast (its blueprint taken out of the spellbook), and the night, after which the south opens:
// four hives, each with an ogre in its slot, four beasts, the icicle, the void lord and his two
// guards, twelve enemies that strike the witch once each a night. The eighty-seventh: the icicle
// burnt with two fireballs (a blow would freeze the witch), the four beasts and the lord's two
// guards beaten by the witch, a blow each (a beast strikes back with two, a guard with one), three
// heals cast between the fights, and the night, the lord and the four ogres striking. The
// eighty-eighth: a heal, the void lord beaten by four fireballs and a blow (he strikes back with
// three), a heal, and the night, the four ogres striking (a hive razed from its slot takes some
// seven hundred frames, more than the day had left: a night falling meanwhile breeds the slot anew
// and throws the witch out). The eighty-ninth: two hives razed, each one's ogre burnt with two
// fireballs (the second while the witch razes the first from its slot), and the night, the two
// ogres left striking. The ninetieth: the last two hives razed the same way, and the first night
// with no hive in the south, which calls the void king and his two arms. The ninety-first: the
// stardrops' pile carried up from under the button bar, the hub's silversage and a heal, and the
// king's first night, all three striking (a beaten arm stands up again at nightfall while the king
// stands, so the ten fireballs are kept for a day that can beat all three). The ninety-second: the
// arms worn down without beating either (an arm that still stands keeps its wounds overnight): five
// fireballs on the left arm (two of its hit points left) and one on the right, thrown between the
// other moves, two more fireballs from the chaos witch's flameblood (a chaos skull and a mana each,
// and a hit point of hers), two heals, the hub's reagents, three of the spellbook's blueprints taken
// out for the morning, and the night of nine strikers (the king, both arms and the six beasts and
// ogres the right arm has called): one hit point left, and the hub's goods of day 126 hold
// silversage. The ninety-third and last: the blueprints sold for the hub's silversage (the first
// heal cast while the second purchase is made), three heals, the left arm burnt down, the right arm
// beaten by two blows of the witch's, and the king, open once both arms lie beaten, burnt by five
// fireballs before nightfall: his fall, the victory screen, Continue, and the run's rewards.
//
// What the herald's fall asks for, as tried from the seventy-seventh chapter's board: three
// fireballs and one blow of the witch's beat the herald (it strikes back with four, her armour
// taking one), and the night after holds no enemy. The next morning the south holds twelve enemies
// that strike at night, one blow each: four hives with an ogre in each one's slot, four void
// beasts, the icicle, the void lord and his two guards. Burning the icicle and the beasts takes
// fourteen fireballs and most of a day; the witch beats a hive's ogre in one blow (it strikes back
// with two) and, come down in its slot, razes the hive in some seven hundred frames. So a day does
// not hold both, and the nights and the void king's arms (22 and 25 hit points) and the king (20)
// ask for more: more fireballs, or armour for the witch (shields from an armory built again from
// the spellbook's blueprint), before the herald falls. The route taken from the eighty-first
// chapter on leans on the heal instead: two silversage and reagents mend two hit points, cheaper
// for each hit point than a shield or a fireball, though only once she is hurt; so the beasts and
// the lord's guards are beaten with blows, heals cast between the fights, and fireballs kept for
// the icicle, the lord, the hives' ogres (a hive razed the same day breeds no new one) and the
// king.
//
// What the void king asks for, as tried from the ninety-first chapter's board: each night every
// enemy that stands strikes the witch once (a beaten arm does not), her armour taking the first
// blow and the moon altars mending two first; each morning the right arm, while it stands, calls
// three more beasts and ogres, and the left arm strikes back with three and one more for every
// other enemy of the void on the board (eleven by then, more than the witch can take), so the left
// arm falls to fireballs alone. A fireball strikes for four and spends itself; a blow of the
// witch's strikes for twelve and takes the enemy's blow back (three from the right arm, five from
// the king), and she is thrown off an enemy whose blow would leave her no hit points. A beaten arm
// stands up again, whole, at nightfall while the king stands, so both arms and the king fall on
// one day; an arm that still stands keeps its wounds. With nine strikers a night the witch wakes
// at one or two hit points, and the night after, with twelve, no witch outlives: so the arms are
// worn down on the first day and the king beaten on the second, the heals for the blows bought
// with the hub's silversage of that morning (the hub's goods of a day follow the run's random
// draws, which everything before the night moves).
//
// Scenario reads only decide the moves (which card lies where) and check each milestone;
// nothing is created, counted or skipped by hand. Drawing is off between the frames compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/scenario_player.h"

namespace {

using knl::Value;
using namespace scenario_player;
namespace object = knl_asset::object;

int Count(Player& p, const std::string& key) { return p.count_of(key); }

std::multiset<std::string> Keys(const std::vector<Card>& cards)
{
    std::multiset<std::string> keys;
    for (const Card& c : cards) keys.insert(c.key);
    return keys;
}

// What holds play, for a failure's message: the screens that pause it, and each text box with
// what opened it and what it says.
std::string WhatHoldsPlay(Player& p)
{
    std::ostringstream out;
    out << "play stays held; text box " << p.count(object::oTextBox) << ", tutorial box "
        << p.count(object::oTextBoxTutorial) << ", spell choice " << p.count(object::oSpellChoice) << ", pause "
        << p.count(object::oPause) << ", night " << p.count(object::oEndOfDay) << ", transition "
        << p.count(object::oRoomTransition);
    for (int i = 0; i < p.count(object::oTextBox); ++i) {
        const double box = p.call("instance_find", {Value(object::oTextBox), Value(i)}).real();
        const Value origin = p.var(box, "origin");
        std::string opener = "?";
        if ((origin.is_number() || origin.is_ref()) && p.exists(origin.real())) {
            const scenario::Answer k = p.s().var(origin.real(), "key");
            opener = p.call("object_get_name", {p.var(origin.real(), "object_index")}).text() +
                     (k.ok ? " " + k.value.text() : std::string());
        }
        out << "\n  box #" << box << " opened by " << opener << ", prompt " << p.var(box, "prompt").text()
            << ": " << p.var(box, "text").text();
    }
    return out.str();
}

// A move is made in daylight: a night in progress, or one about to fall within the next hundred
// frames, is waited out first (the night holds play).
void ReadyToPlay(Player& p)
{
    const double left = p.global("dayTimerMax").real() - p.global("dayTimer").real();
    if (p.count(object::oEndOfDay) == 0 && left < 100 * p.global("daySpeed").real()) {
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 200)) << "the night did not fall";
    }
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 300)) << WhatHoldsPlay(p);
}

// The witch put to work on the explore card until it is used up; the keys of the cards that
// were not on the board before.
std::multiset<std::string> Explore(Player& p, const std::string& card = "cExplore")
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return {};
    std::multiset<std::string> left = Keys(p.cards());
    const std::vector<Card> explore = p.cards_of(card);
    EXPECT_EQ(explore.size(), 1u) << Describe(p.cards());
    if (explore.empty()) return {};
    const double witch = p.cards_of("cWitch").at(0).id;
    EXPECT_TRUE(p.stack_onto(witch, explore[0].id)) << "the witch did not go onto the explore card\n"
                                                    << Describe(p.cards());
    EXPECT_TRUE(p.until([&] { return !p.exists(explore[0].id); }, 4000)) << "the explore card was not used up";
    p.s().step(60);
    // A find may come down under the witch as she is let go: she is put apart from it.
    if (p.card(witch).state == "stacked") {
        EXPECT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    EXPECT_EQ(p.card(witch).state, "placed") << "the witch is free again\n" << Describe(p.cards());
    std::multiset<std::string> found;
    for (const Card& c : p.cards()) {
        auto it = left.find(c.key);
        if (it != left.end()) left.erase(it);
        else found.insert(c.key);
    }
    return found;
}

void SellCard(Player& p, double id);

// The card carried onto the Sell button: it is gone and its value came back in stardrops.
void Sell(Player& p, const std::string& key)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    SCOPED_TRACE("selling " + key);
    const std::vector<Card> cards = p.cards_of(key);
    ASSERT_FALSE(cards.empty()) << Describe(p.cards());
    SellCard(p, cards[0].id);
}

// The card (alone: nothing may lie on it) carried onto the Sell button.
void SellCard(Player& p, double id)
{
    const int value = p.var(id, "value").to_int();
    const int stardrops = Count(p, "cStardrop");
    double x = 0, y = 0;
    ASSERT_TRUE(p.bar_button("Sell", &x, &y));
    p.drag_to_gui(id, x, y);
    p.s().step(30);
    EXPECT_FALSE(p.exists(id)) << "not sold\n" << Describe(p.cards());
    EXPECT_EQ(Count(p, "cStardrop"), stardrops + value);
}

double TopOfAPile(Player& p, const std::string& key);

// Stardrops carried to the Explore button until it hands over an explore card for its price;
// with `from_the_top` each is taken from the top of a pile (on the crowded board of the later
// chapters the bottom of a pile may lie out of reach).
void BuyExplore(Player& p, int price = 3, const std::string& card = "cExplore", bool from_the_top = false)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    SCOPED_TRACE("buying an explore card");
    double x = 0, y = 0;
    ASSERT_TRUE(p.bar_button("Explore", &x, &y));
    const int stardrops = Count(p, "cStardrop");
    for (int i = 0; i < (from_the_top ? price : 6) && Count(p, card) == 0; ++i) {
        const std::vector<Card> coins = p.cards_of("cStardrop");
        ASSERT_FALSE(coins.empty()) << "out of stardrops\n" << Describe(p.cards());
        p.drag_to_gui(from_the_top ? TopOfAPile(p, "cStardrop") : coins[0].id, x, y);
        p.s().step(30);
    }
    p.s().step(60);
    ASSERT_EQ(Count(p, card), 1) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cStardrop"), stardrops - price) << "an explore card costs three stardrops at first, five a "
                                                           "slotted waypoint later";
}

// A slot of the village with no building in it; -1 when there is none.
double FreeSlot(Player& p, double village)
{
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == village && p.var(s, "slottedBuildingID").real() == -1) return s;
    }
    return -1;
}

// Every pack of the key clicked open card by card.
void OpenPacks(Player& p, const std::string& key)
{
    SCOPED_TRACE("opening " + key);
    for (int n = 0; n < 8 && Count(p, key) > 0; ++n) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        Card pack = p.cards_of(key).at(0);
        ASSERT_TRUE(p.into_view(pack.x, pack.y));
        for (int i = 0; i < 8 && p.exists(pack.id); ++i) {
            pack = p.card(pack.id);
            p.board_click(pack.x, pack.y);
            p.s().step(20);
        }
        EXPECT_FALSE(p.exists(pack.id)) << "the pack is not used up";
        p.s().step(60);
    }
}

// The keys in a list of the game's.
std::vector<std::string> ListKeys(Player& p, const Value& list)
{
    std::vector<std::string> out;
    const int n = p.call("ds_list_size", {list}).to_int();
    for (int i = 0; i < n; ++i) out.push_back(p.call("ds_list_find_value", {list, Value(i)}).text());
    return out;
}

bool IntoSlot(Player& p, double building, double village);

// A potion that came down squarely on a slotted building cannot be taken (a press there takes the
// building), nor, for a player who lifts slotted buildings, one that lies half under it: the
// building is lifted off it onto a free spot and put back into a free slot of its village once
// the potion lies clear, and so does any other potion left lying over that slot (the building
// would come down on it instead of in the slot).
void FreeTheCoveredPotions(Player& p)
{
    for (const Card& potion : p.cards_of("cPotion")) {
        const bool grippable = p.grippable(potion.id);
        if (grippable && !p.lifts_slotted_buildings()) continue;
        for (const Card& b : p.cards()) {
            if (b.type != "Building" || b.top == potion.top || std::abs(b.x - potion.x) > 40) continue;
            if (std::abs(b.y - potion.y) > (grippable ? 100 : 40)) continue;
            const double slot = p.var(b.id, "buildingSlotID").real();
            if (slot == -1) continue;
            const double village = p.var(slot, "originVillage").real();
            SCOPED_TRACE("a potion freed from under " + b.key);
            ASSERT_TRUE(p.put_apart(b.id)) << Describe(p.cards());
            p.s().step(10);
            if (p.grippable(potion.id)) {
                ASSERT_TRUE(p.put_apart(potion.id)) << Describe(p.cards());
                p.s().step(10);
            }
            const double sx = p.var(slot, "x").real(), sy = p.var(slot, "y").real();
            for (int guard = 0; guard < 4 && p.lifts_slotted_buildings(); ++guard) {
                double other = -1;
                for (const Card& c : p.cards_of("cPotion"))
                    if (std::abs(c.x - sx) <= 60 && std::abs(c.y - sy) <= 150 && p.grippable(c.id)) other = c.id;
                if (other < 0) break;
                ASSERT_TRUE(p.put_apart(other)) << Describe(p.cards());
                p.s().step(10);
            }
            ASSERT_TRUE(IntoSlot(p, b.id, village)) << Describe(p.cards());
            break;
        }
    }
}

// The potions that come away with nothing but potions: a card taken from a stack brings the cards
// lying on it, and a potion that jumped out of its alchemist may have come down under the
// building, which would then go to the button too (and out of its slot).
std::vector<Card> PotionsAlone(Player& p)
{
    FreeTheCoveredPotions(p);
    const std::vector<Card> all = p.cards();
    std::vector<Card> out;
    for (const Card& c : all) {
        if (c.key != "cPotion") continue;
        bool clean = true;
        for (const Card& o : all)
            if (o.top == c.top && o.y > c.y && o.key != "cPotion") clean = false;
        // A player who measures each card leaves a potion whose every strip is covered by another
        // card (one at the bottom of a pile against the wall, say): no press takes it.
        if (clean && p.measures_each_card() && !p.grippable(c.id)) clean = false;
        if (clean) out.push_back(c);
    }
    return out;
}

// Potions carried to the Spells button until the spell choice opens; of its offer the first of
// the wanted keys is chosen with the pointer (else the first card offered) and the prompt is
// answered yes with keys. Answers the key learned; its card lies on the board afterwards.
bool PutApartNear(Player& p, double id, double near_x, double near_y);

std::string BuySpell(Player& p, const std::vector<std::string>& wanted)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return {};
    // A potion just brewed jumps out of its alchemist: it is taken once it has landed.
    EXPECT_TRUE(p.until([&] {
        for (const Card& c : p.cards_of("cPotion"))
            if (c.state == "jump") return false;
        return true;
    }, 300));
    double bx = 0, by = 0;
    EXPECT_TRUE(p.bar_button("Spells", &bx, &by));
    for (int i = 0; i < 16 && p.count(object::oSpellChoice) == 0; ++i) {
        std::vector<Card> potions = p.careful() ? PotionsAlone(p) : p.cards_of("cPotion");
        // A pile carried off may leave another card lying over the potions left (no press takes
        // them then): that card is carried off to where the board has room.
        if (potions.empty() && p.measures_each_card()) {
            for (const Card& potion : p.cards_of("cPotion")) {
                const Card now = p.card(potion.id);
                if (p.grippable(now.id)) continue;
                const double over = p.taken_at(now.x, now.y);
                if (over < 0 || p.card(over).top == now.top || p.card(over).type == "Building") continue;
                PutApartNear(p, over, 3600, 3200);  // it may come down on a pile of its own kind there
                break;
            }
            potions = PotionsAlone(p);
        }
        if (potions.empty()) break;
        p.drag_to_gui(potions[0].id, bx, by);
        p.s().step(30);
    }
    if (p.count(object::oSpellChoice) == 0) {
        ADD_FAILURE() << "the spell choice did not open\n" << Describe(p.cards());
        return {};
    }
    if (!p.until([&] {
            const scenario::Answer list = p.s().var("oSpellChoice", "item_choices");
            if (!list.ok) return false;
            const scenario::Answer n = p.s().call("ds_list_size", {list.value});
            return n.ok && n.value.real() > 0;
        }, 120)) {
        ADD_FAILURE() << "the spell choice offers nothing";
        return {};
    }
    p.s().step(30);  // the screen takes input once its opening lock has run out
    const std::vector<std::string> offer = ListKeys(p, p.var("oSpellChoice", "item_choices"));
    size_t pick = 0;
    for (const std::string& w : wanted) {
        auto it = std::find(offer.begin(), offer.end(), w);
        if (it != offer.end()) {
            pick = size_t(it - offer.begin());
            break;
        }
    }
    const double n = double(offer.size());
    const double cx = p.num("oSpellChoice", "windowCenterX") - 400 * 0.5 * (n - 1) + 400 * double(pick);
    const double cy = p.num("oSpellChoice", "windowCenterY") + 50;
    p.gui_point(cx, cy);
    p.s().step(3);
    p.gui_click(cx, cy);
    p.s().step(5);
    EXPECT_TRUE(p.var("oSpellChoice", "prompting").truthy()) << "no prompt for " << offer[pick];
    p.s().step(10);
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    EXPECT_TRUE(p.until([&] { return p.count(object::oSpellChoice) == 0; }, 400)) << "the spell choice stays open";
    p.s().step(60);
    EXPECT_EQ(Count(p, offer[pick]), 1) << offer[pick] << " is not on the board\n" << Describe(p.cards());
    return offer[pick];
}

// The chapter's end: Save and Quit from the pause menu, and the save area it leaves against the
// kept copy the next chapter starts from. The frames played are recorded with the test's result.
void EndOfChapter(Player& p, const std::string& folder)
{
    ::testing::Test::RecordProperty("frames", p.s().frame());
    SaveAndQuit(p);
    if (::testing::Test::HasFatalFailure()) return;
    SaveAreaIs(p, folder);
}

// The night lived through: the witch still stands, play resumes and the clock keeps its speed.
void NightOver(Player& p)
{
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
    EXPECT_EQ(p.count(object::oGameOver), 0) << "the witch fell";
    ASSERT_EQ(Count(p, "cWitch"), 1);
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 300));
    EXPECT_EQ(p.global("daySpeed").real(), p.global("daySpeedFast").real()) << "the clock keeps its fast speed";
}

// The day runs out at the fast speed (the count of days goes up as night falls), and the night
// is lived through.
void LiveThroughANight(Player& p)
{
    const double day = p.global("currentDay").real();
    SCOPED_TRACE("the night after day " + std::to_string(int(day)));
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    EXPECT_EQ(p.global("currentDay").real(), day + 1);
    NightOver(p);
}

TEST(VictoryRun, FromANewRunThroughAForestVillageAndTheNights)
{
    auto game = Boot(105);
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    NewRunFromTheTitle(p, false);
    if (HasFatalFailure()) return;
    p.s().set_drawing(false);
    p.zoom_out();

    // ---- three explorations, paid for by selling what the first two found ----
    EXPECT_EQ(Explore(p), (std::multiset<std::string>{"cCrystal", "cReagents", "cCrystalDeposit"}));
    Sell(p, "cCrystal");
    Sell(p, "cReagents");
    BuyExplore(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Explore(p), (std::multiset<std::string>{"cCrystalDeposit", "cSilversage", "cCrystal"}));
    Sell(p, "cSilversage");
    Sell(p, "cCrystal");
    BuyExplore(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Explore(p), (std::multiset<std::string>{"cReagents", "cSilversage", "cForest"}))
        << "the ninth exploration finds the forest";

    // ---- the village: the beacon on the forest, and the witch on both to found it ----
    const std::vector<Card> forest = p.cards_of("cForest");
    ASSERT_EQ(forest.size(), 1u) << Describe(p.cards());
    const double witch = p.cards_of("cWitch").at(0).id;
    ReadyToPlay(p);
    ASSERT_TRUE(p.stack_onto(p.cards_of("cBeacon").at(0).id, forest[0].id)) << Describe(p.cards());
    p.s().step(500);  // longer than the founding takes at the fast speed
    EXPECT_EQ(Count(p, "cForestVillage"), 0) << "a beacon on a forest needs the witch to found the village";
    ReadyToPlay(p);
    ASSERT_TRUE(p.stack_onto(witch, forest[0].id)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cForestVillage") == 1; }, 3000)) << Describe(p.cards());
    p.s().step(60);
    const Card village = p.cards_of("cForestVillage").at(0);
    EXPECT_EQ(village.type, "Village");
    EXPECT_EQ(Count(p, "cForest") + Count(p, "cBeacon"), 0) << "the forest and the beacon went into the village";
    EXPECT_EQ(p.card(witch).state, "placed") << "the witch is free again";
    int slots = 0;
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double slot = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(slot, "originVillage").real() == village.id) ++slots;
    }
    EXPECT_GT(slots, 0) << "the village has building slots";
    EXPECT_LE(p.global("currentDay").real(), 2) << "the village is founded by the first night";

    // ---- the nights: the witch lives through each, and the council's letters arrive ----
    if (p.count(object::oEndOfDay) > 0) NightOver(p);
    if (HasFatalFailure()) return;
    p.looks_like("victory_run_village");
    while (p.global("currentDay").real() < 7) {
        LiveThroughANight(p);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.global("currentDay").real(), 7);
    EXPECT_EQ(Count(p, "cForestVillage"), 1) << "the village stands";
    ASSERT_EQ(Count(p, "cMessage"), 1) << "the council's letter\n" << Describe(p.cards());

    // ---- the letter opened card by card, as the starting pack was ----
    ReadyToPlay(p);
    const std::multiset<std::string> before = Keys(p.cards());
    Card letter = p.cards_of("cMessage").at(0);
    ASSERT_TRUE(p.into_view(letter.x, letter.y));
    for (int i = 0; i < 8 && p.exists(letter.id); ++i) {
        letter = p.card(letter.id);
        p.board_click(letter.x, letter.y);
        p.s().step(20);
    }
    EXPECT_FALSE(p.exists(letter.id)) << "the letter is not used up";
    p.s().step(60);
    std::multiset<std::string> dealt = Keys(p.cards());
    for (const std::string& k : before) {
        auto it = dealt.find(k);
        if (it != dealt.end()) dealt.erase(it);
    }
    EXPECT_EQ(dealt, (std::multiset<std::string>{"cChaosLetter1"})) << "the first letter is the chaos witch's own";
    p.looks_like("victory_run_day7");

    // ---- the chapter ends with Save and Quit; the next one starts from the save area it left ----
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter1");
}

// The board of a saved run loaded from the first slot, its save area as the chapter before left
// it (kept under tests/game/<folder>/).
// A chapter after the second: the saved run loaded from the first slot, drawing off, and the
// day clock put back to its fast speed (a loaded run goes at the normal one).
void ResumeAtTheFastSpeed(Player& p)
{
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return;
    SpeedUpTheClock(p);
}

// The witch works every deposit of the key on the board until each is used up.
void WorkTheDeposits(Player& p, double witch, const std::string& key = "cCrystalDeposit")
{
    for (const Card& deposit : p.cards_of(key)) {
        ReadyToPlay(p);
        ASSERT_TRUE(p.stack_onto(witch, deposit.id)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return !p.exists(deposit.id); }, 3000)) << Describe(p.cards());
        p.s().step(60);
    }
}

std::unique_ptr<scenario::Scenario> ChapterFrom(const std::string& folder)
{
    const std::map<std::string, std::string> files = CommittedFiles(folder);
    EXPECT_FALSE(files.empty()) << "no save area under tests/game/" << folder << " (make it with KILNARY_UPDATE_GOLDENS)";
    return Boot(105, files);
}

TEST(VictoryRun, Chapter2FromTheSavedSeventhDayToAnAlchemistAndTheFirstSpell)
{
    auto game = ChapterFrom("victory_run/chapter1");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 7);
    EXPECT_EQ(p.global("currentWitch").text(), "chaos");
    EXPECT_EQ(Count(p, "cForestVillage"), 1);
    EXPECT_EQ(Count(p, "cChaosLetter1"), 1) << Describe(p.cards());
    EXPECT_EQ(p.global("daySpeed").real(), 1) << "a loaded run goes at the normal speed";
    SpeedUpTheClock(p);

    // ---- crystals from a deposit, worked by the witch ----
    ReadyToPlay(p);
    const double witch = p.cards_of("cWitch").at(0).id;
    const double deposit = p.cards_of("cCrystalDeposit").at(0).id;
    ASSERT_TRUE(p.stack_onto(witch, deposit)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(deposit); }, 3000)) << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cCrystal"), 3) << "a deposit gives three crystals";

    // ---- the alchemist: its blueprint (the first village's gift) with two crystals ----
    ReadyToPlay(p);
    const double blueprint = p.cards_of("cAlchemistBlueprint").at(0).id;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.carry_one_onto("cCrystal", blueprint)) << Describe(p.cards());
    p.s().step(300);
    EXPECT_EQ(Count(p, "cAlchemist"), 0) << "a blueprint is built by the witch";
    ReadyToPlay(p);
    ASSERT_TRUE(p.stack_onto(witch, blueprint)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cAlchemist") == 1; }, 1500)) << Describe(p.cards());
    p.s().step(30);
    EXPECT_EQ(Count(p, "cCrystal"), 1);

    // ---- the alchemist in one of the village's slots ----
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double slot = FreeSlot(p, village);
    ASSERT_GE(slot, 0) << "no free slot in the village";
    const double alchemist = p.cards_of("cAlchemist").at(0).id;
    ReadyToPlay(p);
    p.carry_to(alchemist, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    EXPECT_EQ(p.var(alchemist, "buildingSlotID").real(), slot) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") == 1; }, 4000)) << "the alchemist brews a potion a day\n"
                                                                          << Describe(p.cards());
    p.s().step(60);

    // ---- the council's reward opened card by card ----
    OpenPacks(p, "cCardPackFate");

    // ---- the potion brought to Spells: the first spell chosen from the offer ----
    const std::string learned = BuySpell(p, {"cManaExtractorBlueprint"});
    ASSERT_EQ(learned, "cManaExtractorBlueprint") << "the first offer holds the mana extractor";

    // ---- the second deposit worked, and the mana extractor built and put in the other slot ----
    ReadyToPlay(p);
    const double deposit2 = p.cards_of("cCrystalDeposit").at(0).id;
    ASSERT_TRUE(p.stack_onto(witch, deposit2)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(deposit2); }, 3000)) << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cCrystal"), 4);
    const double extractor_blueprint = p.cards_of("cManaExtractorBlueprint").at(0).id;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.carry_one_onto("cCrystal", extractor_blueprint)) << Describe(p.cards());
    ReadyToPlay(p);
    ASSERT_TRUE(p.stack_onto(witch, extractor_blueprint)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cManaExtractor") == 1; }, 1500)) << Describe(p.cards());
    p.s().step(30);
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    const double slot2 = FreeSlot(p, village);
    ASSERT_GE(slot2, 0) << "no second slot in the village";
    ReadyToPlay(p);
    p.carry_to(extractor, p.var(slot2, "x").real(), p.var(slot2, "y").real());
    p.s().step(30);
    EXPECT_EQ(p.var(extractor, "buildingSlotID").real(), slot2) << Describe(p.cards());
    EXPECT_EQ(p.var(alchemist, "buildingSlotID").real(), slot) << "the alchemist keeps its slot";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter2");
}

// The spells the route to the waypoints asks for, in the order they are wanted: the mana
// extractor opens the next three, and all three open the storage chest, which opens the first
// waypoint.
const std::vector<std::string> k_route_spells = {"cCrystalQuarryBlueprint", "cVillageUpgradeBlueprint",
                                                 "cHerbalistBlueprint", "cStorageChestBlueprint",
                                                 "cFirstWaypointBlueprint"};

// Crystals carried one at a time onto the building until it holds `n`.
void FeedCrystals(Player& p, double building, int n)
{
    for (int i = 0; i < n; ++i) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(p.carry_one_onto("cCrystal", building)) << Describe(p.cards());
    }
}

TEST(VictoryRun, Chapter3FromTheNinthDayToTheFirstManaAndTheNextSpells)
{
    auto game = ChapterFrom("victory_run/chapter2");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeAtTheFastSpeed(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cManaExtractor") + Count(p, "cAlchemist"), 2) << Describe(p.cards());
    const double witch = p.cards_of("cWitch").at(0).id;
    const double alchemist = p.cards_of("cAlchemist").at(0).id;
    const double alchemist_slot = p.var(alchemist, "buildingSlotID").real();
    ASSERT_NE(alchemist_slot, -1) << "the alchemist stands in its slot";

    // ---- the day's potion buys the second spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 1; }, 4000)) << Describe(p.cards());
    const std::string second = BuySpell(p, k_route_spells);
    EXPECT_NE(std::find(k_route_spells.begin(), k_route_spells.end(), second), k_route_spells.end())
        << second << " is not on the route";

    // ---- stardrops buy an explore card, and the witch explores ----
    BuyExplore(p);
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p);
    EXPECT_EQ(found.size(), 3u) << Describe(p.cards());
    WorkTheDeposits(p, witch);
    if (HasFatalFailure()) return;

    // ---- three crystals on the extractor in its slot make the first mana ----
    ASSERT_GE(Count(p, "cCrystal"), 3) << Describe(p.cards());
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    FeedCrystals(p, extractor, 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return Count(p, "cMana") == 1; }, 1500)) << "the extractor makes no mana\n"
                                                                     << Describe(p.cards());
    EXPECT_NE(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor stays in its slot";

    // ---- the next day's potion buys the third spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 1; }, 6000)) << Describe(p.cards());
    const std::string third = BuySpell(p, k_route_spells);
    EXPECT_NE(third, second);
    EXPECT_NE(std::find(k_route_spells.begin(), k_route_spells.end(), third), k_route_spells.end())
        << third << " is not on the route";
    EXPECT_EQ(p.var(alchemist, "buildingSlotID").real(), alchemist_slot) << "the alchemist keeps its slot";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter3");
}

// A blueprint built: the materials carried onto it one at a time, then the witch; answers once
// the card it makes is on the board.
void Build(Player& p, const std::string& blueprint_key, const std::vector<std::string>& materials,
           const std::string& made)
{
    SCOPED_TRACE("building " + made);
    const int before = Count(p, made);
    const double blueprint = p.cards_of(blueprint_key).at(0).id;
    for (const std::string& m : materials) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(p.carry_one_onto(m, blueprint)) << Describe(p.cards());
    }
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.stack_onto(p.cards_of("cWitch").at(0).id, blueprint)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, made) == before + 1; }, 2000)) << Describe(p.cards());
    p.s().step(60);
}

// The building carried into a free slot of the village; whether it stands there.
bool IntoSlot(Player& p, double building, double village)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return false;
    const double slot = FreeSlot(p, village);
    if (slot < 0) {
        ADD_FAILURE() << "no free slot in the village";
        return false;
    }
    p.carry_to(building, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    return p.var(building, "buildingSlotID").real() == slot;
}

TEST(VictoryRun, Chapter4FromTheTenthDayToAThirdSlotAndTheFourthSpell)
{
    auto game = ChapterFrom("victory_run/chapter3");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeAtTheFastSpeed(p);
    if (HasFatalFailure()) return;
    p.zoom_out();  // room to lay the extractor aside
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.var(village, "villageSlots").real(), 2);

    // ---- the village upgrade: its blueprint with a moondrop and reagents ----
    Build(p, "cVillageUpgradeBlueprint", {"cMoondrop", "cReagents"}, "cVillageUpgrade");
    if (HasFatalFailure()) return;

    // ---- the extractor taken out of its slot for the upgrade, and put back once the village has
    // its third slot ----
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    ReadyToPlay(p);
    {
        // Well above the village, so that the slot does not take it back.
        const Card v = p.card(village);
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(v.x + 600, v.y - 500, &x, &y)) << Describe(p.cards());
        ASSERT_GT(std::hypot(x - v.x, y - v.y), 400) << "no room away from the village";
        p.carry_to(extractor, x, y);
        p.s().step(30);
    }
    EXPECT_EQ(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor is out of its slot";
    const double upgrade = p.cards_of("cVillageUpgrade").at(0).id;
    ASSERT_TRUE(IntoSlot(p, upgrade, village)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.var(village, "villageSlots").real() == 3; }, 1500)) << Describe(p.cards());
    p.s().step(60);
    EXPECT_FALSE(p.exists(upgrade)) << "the upgrade is used up";
    ASSERT_TRUE(IntoSlot(p, extractor, village)) << Describe(p.cards());
    EXPECT_NE(p.var(p.cards_of("cAlchemist").at(0).id, "buildingSlotID").real(), -1) << "the alchemist keeps its slot";
    EXPECT_GE(FreeSlot(p, village), 0) << "one slot is free for the next building";

    // ---- the next potion buys the fourth spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 1; }, 6000)) << Describe(p.cards());
    const std::string fourth = BuySpell(p, k_route_spells);
    EXPECT_NE(std::find(k_route_spells.begin(), k_route_spells.end(), fourth), k_route_spells.end())
        << fourth << " is not on the route";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter4");
}

TEST(VictoryRun, Chapter5FromTheEleventhDayToACrystalQuarryAndTheStorageChest)
{
    auto game = ChapterFrom("victory_run/chapter4");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeAtTheFastSpeed(p);
    if (HasFatalFailure()) return;
    p.zoom_out();
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;

    // ---- the silversage sold, an explore card bought with the stardrops, and the witch explores ----
    Sell(p, "cSilversage");
    BuyExplore(p);
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p);
    EXPECT_EQ(found.size(), 3u) << Describe(p.cards());
    WorkTheDeposits(p, witch);
    if (HasFatalFailure()) return;

    // ---- the crystal quarry from four crystals, in the village's free slot ----
    ASSERT_GE(Count(p, "cCrystal"), 4) << Describe(p.cards());
    Build(p, "cCrystalQuarryBlueprint", {"cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "cCrystalQuarry");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cCrystalQuarry").at(0).id, village)) << Describe(p.cards());

    // ---- the council's pack for the building ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cCardPackFate") == 1; }, 3000)) << "building a building fulfils the "
                                                                                     "council's request\n"
                                                                                  << Describe(p.cards());
    OpenPacks(p, "cCardPackFate");

    // ---- two potions (the price has gone up) buy the fifth spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 2; }, 12000)) << Describe(p.cards());
    const std::string fifth = BuySpell(p, k_route_spells);
    EXPECT_EQ(fifth, "cStorageChestBlueprint") << "the first three spells after the extractor open the storage chest";
    EXPECT_EQ(Count(p, "cWitch"), 1);

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter5");
}

// The card alone on the board: when it came down on another stack (a bought blueprint lands
// where there is room, which on a crowded board may be another card), it is put apart, so that
// what is stacked on it next makes a recipe of its own.
void Alone(Player& p, double id)
{
    // A card still in the air has no stack yet: it is judged once it has come down.
    EXPECT_TRUE(p.until([&] {
        const std::string state = p.card(id).state;
        return state == "placed" || state == "stacked";
    }, 300)) << "the card never landed";
    const Card c = p.card(id);
    for (const Card& other : p.cards())
        if (other.id != id && other.top == c.top) {
            ASSERT_TRUE(p.put_apart(id)) << Describe(p.cards());
            p.s().step(10);
            return;
        }
}

TEST(VictoryRun, Chapter6FromTheThirteenthDayToTheFirstWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter5");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeAtTheFastSpeed(p);
    if (HasFatalFailure()) return;
    p.zoom_out();
    p.careful_grip();  // the board is crowded from here on

    // ---- the void rift the new moon left sold before it opens: its first wave, three voidlings,
    // would strike the witch every night from then on, and she has no way to heal ----
    ASSERT_EQ(Count(p, "cSummonVoid"), 1) << Describe(p.cards());
    Sell(p, "cSummonVoid");
    EXPECT_EQ(p.global("lunarVoidRiftsOpened").real(), 0);

    const double village = p.cards_of("cForestVillage").at(0).id;
    const double alchemist = p.cards_of("cAlchemist").at(0).id;
    const double alchemist_slot = p.var(alchemist, "buildingSlotID").real();
    ASSERT_NE(alchemist_slot, -1) << "the alchemist stands in its slot";

    // ---- the second mana: three more crystals on the slotted extractor ----
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    ASSERT_GE(Count(p, "cCrystal"), 3) << Describe(p.cards());
    const int mana = Count(p, "cMana");
    FeedCrystals(p, extractor, 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return Count(p, "cMana") == mana + 1; }, 1500)) << "the extractor makes no mana\n"
                                                                            << Describe(p.cards());

    // ---- two potions buy the first waypoint's spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 2; }, 12000)) << Describe(p.cards());
    const std::string sixth = BuySpell(p, {"cFirstWaypointBlueprint"});
    ASSERT_EQ(sixth, "cFirstWaypointBlueprint") << "the storage chest opens the first waypoint";
    Alone(p, p.cards_of("cFirstWaypointBlueprint").at(0).id);
    if (HasFatalFailure()) return;

    // ---- the First Waypoint from two mana ----
    Build(p, "cFirstWaypointBlueprint", {"cMana", "cMana"}, "cFirstWaypoint");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFirstWaypointBlueprint"), 1) << "a blueprint stays for the next one";
    EXPECT_EQ(Count(p, "cMana"), 0);
    EXPECT_EQ(p.var(alchemist, "buildingSlotID").real(), alchemist_slot) << "the alchemist keeps its slot";
    EXPECT_NE(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor keeps its slot";
    EXPECT_EQ(p.card(village).key, "cForestVillage");
    EXPECT_EQ(Count(p, "cWitch"), 1);

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter6");
}

// A chapter on the crowded board: the saved run resumed at the fast speed, the camera drawn back
// and the careful grip on.
void ResumeCarefully(Player& p)
{
    ResumeAtTheFastSpeed(p);
    if (::testing::Test::HasFatalFailure()) return;
    p.zoom_out();
    p.careful_grip();
}

// The building laid aside well away from its village, so that no slot takes it back (a blueprint,
// so that what is dropped on it cannot land on the village).
void LayAside(Player& p, double building, double village)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const Card v = p.card(village);
    double x = 0, y = 0;
    ASSERT_TRUE(p.free_spot(v.x + 600, v.y - 500, &x, &y)) << Describe(p.cards());
    ASSERT_GT(std::hypot(x - v.x, y - v.y), 400) << "no room away from the village";
    p.carry_to(building, x, y);
    p.s().step(30);
    EXPECT_EQ(p.var(building, "buildingSlotID").real(), -1) << "the building is out of its slot";
}

// The village given one more slot: a building is laid aside, the upgrade built from a moondrop
// and reagents goes into the slot it left, and the building goes back once the slot is added.
void UpgradeTheVillage(Player& p, double village, double aside)
{
    SCOPED_TRACE("the village upgraded");
    const double slots = p.var(village, "villageSlots").real();
    Build(p, "cVillageUpgradeBlueprint", {"cMoondrop", "cReagents"}, "cVillageUpgrade");
    if (::testing::Test::HasFatalFailure()) return;
    LayAside(p, aside, village);
    if (::testing::Test::HasFatalFailure()) return;
    const double upgrade = p.cards_of("cVillageUpgrade").at(0).id;
    ASSERT_TRUE(IntoSlot(p, upgrade, village)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.var(village, "villageSlots").real() == slots + 1; }, 1500))
        << Describe(p.cards());
    p.s().step(60);
    EXPECT_FALSE(p.exists(upgrade)) << "the upgrade is used up";
    ASSERT_TRUE(IntoSlot(p, aside, village)) << Describe(p.cards());
}

// The spells after the first waypoint on the way to the third: the capri pen opens the sorcerer's
// school and the bottle village, and the familiar home is one of the third waypoint's three.
const std::vector<std::string> k_waypoint_spells = {"cCapriPenBlueprint", "cFamiliarHomeBlueprint",
                                                    "cTrainingCampBlueprint"};

TEST(VictoryRun, Chapter7FromTheFifteenthDayToAFourthSlotAndTheNextSpell)
{
    auto game = ChapterFrom("victory_run/chapter6");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    EXPECT_EQ(p.global("exploreLevel").real(), 0) << "the first waypoint stands outside the village";

    // ---- a fourth slot for the village, and the First Waypoint in it ----
    UpgradeTheVillage(p, village, p.cards_of("cCrystalQuarry").at(0).id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cFirstWaypoint").at(0).id, village)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.global("exploreLevel").real() == 1; }, 60))
        << "a slotted waypoint opens the next tier of exploring";

    // ---- two potions buy the next spell on the way ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 2; }, 12000)) << Describe(p.cards());
    const std::string spell = BuySpell(p, k_waypoint_spells);
    EXPECT_NE(std::find(k_waypoint_spells.begin(), k_waypoint_spells.end(), spell), k_waypoint_spells.end())
        << spell << " is not on the way";
    Alone(p, p.cards_of(spell).at(0).id);
    if (HasFatalFailure()) return;

    // ---- the council's letter opened ----
    OpenPacks(p, "cMessage");
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), p.var(witch, "hp").real()) << "no enemy has struck the witch";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter7");
}

TEST(VictoryRun, Chapter8ToTheFirstCapriAndTheCapriPensSpell)
{
    auto game = ChapterFrom("victory_run/chapter7");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;

    // ---- the council's letters sold for an explore card, and the first exploration of the new
    // tier finds a capri ----
    Sell(p, "cChaosLetter1");
    Sell(p, "cChaosLetter2");
    ASSERT_GE(Count(p, "cStardrop"), 5) << Describe(p.cards());
    // A slotted first waypoint's explore card is of its own tier.
    BuyExplore(p, 5, "cExplore1");
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p, "cExplore1");
    EXPECT_EQ(found.count("cCapri"), 1u) << "the first exploration of a tier brings its own find";
    WorkTheDeposits(p, witch);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Count(p, "cCapri"), 1) << Describe(p.cards());

    // ---- two potions buy the capri pen's spell ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cPotion") >= 2; }, 12000)) << Describe(p.cards());
    const std::string spell = BuySpell(p, {"cCapriPenBlueprint"});
    ASSERT_EQ(spell, "cCapriPenBlueprint") << "the first waypoint opens the capri pen";
    Alone(p, p.cards_of("cCapriPenBlueprint").at(0).id);
    if (HasFatalFailure()) return;

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter8");
}

TEST(VictoryRun, Chapter9ToTheCapriPenInAFifthSlotAndItsFirstHorn)
{
    auto game = ChapterFrom("victory_run/chapter8");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the capri pen from four crystals ----
    Build(p, "cCapriPenBlueprint", {"cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "cCapriPen");
    if (HasFatalFailure()) return;
    const double pen = p.cards_of("cCapriPen").at(0).id;

    // ---- a building makes nothing outside a village slot: the village upgraded once more, and the
    // pen in its fifth slot ----
    UpgradeTheVillage(p, village, p.cards_of("cCrystalQuarry").at(0).id);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(village, "villageSlots").real(), 5);
    ASSERT_TRUE(IntoSlot(p, pen, village)) << Describe(p.cards());

    // ---- the capri in the slotted pen grows a horn ----
    ReadyToPlay(p);
    ASSERT_TRUE(p.stack_onto(p.cards_of("cCapri").at(0).id, pen)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cCapriHorn") == 1; }, 3000)) << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cCapri"), 1) << "the capri stays in its pen";
    EXPECT_NE(p.var(pen, "buildingSlotID").real(), -1) << "the pen keeps its slot";
    EXPECT_EQ(p.global("exploreLevel").real(), 1) << "the waypoint keeps its slot";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter9");
}

// The void rift a new moon leaves sold at once, before its first wave pours out (it opens a
// short while after the night): the witch has no way to heal, and every creature of a wave would
// strike her each night from then on.
void SellTheRift(Player& p)
{
    SCOPED_TRACE("the void rift sold");
    ASSERT_TRUE(p.until([&] {
        for (const Card& c : p.cards_of("cSummonVoid"))
            if (c.state != "placed") return false;
        return true;
    }, 300));
    const double opened = p.global("lunarVoidRiftsOpened").real();
    while (Count(p, "cSummonVoid") > 0 && !::testing::Test::HasFailure()) Sell(p, "cSummonVoid");
    EXPECT_EQ(p.global("lunarVoidRiftsOpened").real(), opened) << "a rift opened before it was sold";
}

TEST(VictoryRun, Chapter10ToASecondAlchemistThroughTheNewMoon)
{
    auto game = ChapterFrom("victory_run/chapter9");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double quarry = p.cards_of("cCrystalQuarry").at(0).id;

    // ---- a second alchemist from two crystals takes the quarry's slot: spells cost more potions
    // every fourth purchase, and the crystals on the board last a while ----
    Build(p, "cAlchemistBlueprint", {"cCrystal", "cCrystal"}, "cAlchemist");
    if (HasFatalFailure()) return;
    LayAside(p, quarry, village);
    if (HasFatalFailure()) return;
    double second = -1;
    for (const Card& c : p.cards_of("cAlchemist"))
        if (p.var(c.id, "buildingSlotID").real() == -1) second = c.id;
    ASSERT_NE(second, -1) << Describe(p.cards());
    ASSERT_TRUE(IntoSlot(p, second, village)) << Describe(p.cards());

    // ---- the new moon's night leaves a void rift: it is sold before it opens ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    NightOver(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSummonVoid"), 1) << "the new moon leaves a rift\n" << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;

    // ---- the pen's second horn ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cCapriHorn") >= 2; }, 4000)) << Describe(p.cards());
    p.s().step(60);
    const double witch = p.cards_of("cWitch").at(0).id;
    EXPECT_EQ(p.var(witch, "currentHP").real(), p.var(witch, "hp").real()) << "no enemy has struck the witch";

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter10");
}

// Blueprints not wanted for a while piled onto one another in one place, as a player tidies a
// small board: a pile of blueprints alone makes nothing, and each spot it frees takes a new card.
void PileTheBlueprints(Player& p, const std::vector<std::string>& keys)
{
    SCOPED_TRACE("the idle blueprints piled up");
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const double base = p.cards_of(keys.at(0)).at(0).id;
    for (size_t i = 1; i < keys.size(); ++i) {
        const std::vector<Card> cards = p.cards_of(keys[i]);
        ASSERT_FALSE(cards.empty()) << keys[i] << "\n" << Describe(p.cards());
        ASSERT_TRUE(p.stack_onto(cards[0].id, base)) << keys[i] << "\n" << Describe(p.cards());
        p.s().step(10);
    }
}

// What a late chapter keeps whole: both alchemists in their slots, no void rift left open, and the
// witch unhurt (short of `wounds` hit points a chapter has seen her take).
void KeptWhole(Player& p, int wounds = 0)
{
    for (const Card& a : p.cards_of("cAlchemist"))
        EXPECT_NE(p.var(a.id, "buildingSlotID").real(), -1) << "an alchemist left its slot\n" << Describe(p.cards());
    EXPECT_EQ(Count(p, "cSummonVoid"), 0);
    const double witch = p.cards_of("cWitch").at(0).id;
    EXPECT_EQ(p.var(witch, "currentHP").real(), p.var(witch, "hp").real() - wounds) << "no other enemy has struck the witch";
}

// Rounds of spell purchases, each waiting for the price in potions (one more every fourth spell:
// three from the ninth on, four from the thirteenth): of each offer the first not yet bought of `preferred` is taken, and the first card offered
// when none is (the spell bought leaves the pool the next offers are drawn from). The sorcerer's
// school is built at once from three crystals and two horns. Answers the keys bought.
std::vector<std::string> SpellRounds(Player& p, int rounds, const std::vector<std::string>& preferred)
{
    std::vector<std::string> bought;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("spell round " + std::to_string(round + 1));
        const double price = 1 + std::floor(p.global("statsSpellPurchases").real() / 4);
        // A void rift a new moon leaves while the potions brew is sold before it opens.
        for (int wait = 0; wait < 3 && Count(p, "cPotion") < price; ++wait) {
            EXPECT_TRUE(p.until([&] { return Count(p, "cPotion") >= price || Count(p, "cSummonVoid") > 0; }, 6000))
                << Describe(p.cards());
            if (Count(p, "cSummonVoid") > 0) SellTheRift(p);
            if (::testing::Test::HasFatalFailure()) return bought;
        }
        EXPECT_GE(Count(p, "cPotion"), price) << Describe(p.cards());
        std::vector<std::string> wanted;
        for (const std::string& k : preferred)
            if (std::find(bought.begin(), bought.end(), k) == bought.end()) wanted.push_back(k);
        const std::string spell = BuySpell(p, wanted);
        if (spell.empty()) {
            ADD_FAILURE() << "no spell bought";
            return bought;
        }
        bought.push_back(spell);
        Alone(p, p.cards_of(spell).at(0).id);
        if (::testing::Test::HasFatalFailure()) return bought;
        if (spell == "cSorcerersSchoolBlueprint") {
            Build(p, spell, {"cCrystal", "cCrystal", "cCrystal", "cCapriHorn", "cCapriHorn"}, "cSorcerersSchool");
            if (::testing::Test::HasFatalFailure()) return bought;
        }
    }
    return bought;
}

TEST(VictoryRun, Chapter11ToTwoMoreSpellsAndMoreMana)
{
    auto game = ChapterFrom("victory_run/chapter10");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    PileTheBlueprints(p, {"cStorageChestBlueprint", "cHerbalistBlueprint", "cCrystalQuarryBlueprint",
                          "cManaExtractorBlueprint", "cCapriPenBlueprint"});
    if (HasFatalFailure()) return;

    // ---- two rounds of three potions (the ninth spell costs one more) buy the next spells, those
    // the temple of rites asks for when they are offered ----
    SpellRounds(p, 2, {"cSorcerersSchoolBlueprint", "cBottleVillageBlueprint", "cTrainingCampBlueprint"});
    if (HasFatalFailure()) return;
    for (const Card& a : p.cards_of("cAlchemist"))
        EXPECT_NE(p.var(a.id, "buildingSlotID").real(), -1) << "an alchemist left its slot\n" << Describe(p.cards());

    // ---- three more crystals on the extractor make mana ----
    const int mana = Count(p, "cMana");
    FeedCrystals(p, p.cards_of("cManaExtractor").at(0).id, 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return Count(p, "cMana") == mana + 1; }, 1500)) << "the extractor makes no mana\n"
                                                                            << Describe(p.cards());

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter11");
}

TEST(VictoryRun, Chapter12ToTheSorcerersSchool)
{
    auto game = ChapterFrom("victory_run/chapter11");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    PileTheBlueprints(p, {"cStorageChestBlueprint", "cTerrainRecyclerBlueprint"});
    if (HasFatalFailure()) return;

    // ---- three potions buy the school, which is built from three crystals and two horns ----
    const std::vector<std::string> bought =
        SpellRounds(p, 1, {"cSorcerersSchoolBlueprint", "cTrainingCampBlueprint", "cFireballBlueprint"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(bought, (std::vector<std::string>{"cSorcerersSchoolBlueprint"}));
    EXPECT_EQ(Count(p, "cSorcerersSchool"), 1) << Describe(p.cards());
    KeptWhole(p);

    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter12");
}

// From here on the sorcerer's school stands; its fireballs (four attack each) are what the herald
// and the void king will be fought with.
TEST(VictoryRun, Chapter13ToTheFireballsSpell)
{
    auto game = ChapterFrom("victory_run/chapter12");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;

    const std::vector<std::string> bought =
        SpellRounds(p, 1, {"cTrainingCampBlueprint", "cFireballBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cFireballBlueprint"})) << "the school opens the fireball";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 12);
    KeptWhole(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter13");
}

TEST(VictoryRun, Chapter14ToAThirteenthSpell)
{
    auto game = ChapterFrom("victory_run/chapter13");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;

    // ---- three potions buy a spell: the training camp is asked for when it is offered (it never
    // is to the chaos witch: it is the celestial witch's); this offer brings the market, which
    // leaves the pool ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cTrainingCampBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cMarketBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 13);
    KeptWhole(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter14");
}

TEST(VictoryRun, Chapter15ToTheCouncilsPackAndAFourteenthSpell)
{
    auto game = ChapterFrom("victory_run/chapter14");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;

    // ---- the council's request for two crystals answered: its pack brings a moondrop ----
    const double quest = p.cards_of("cCouncilQuest0").at(0).id;
    FeedCrystals(p, quest, 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return Count(p, "cCardPackFate") == 1; }, 1000)) << Describe(p.cards());
    const int moondrops = Count(p, "cMoondrop");
    OpenPacks(p, "cCardPackFate");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMoondrop"), moondrops + 1) << Describe(p.cards());

    // ---- four potions (the price has gone up again) buy the next spell: the training camp is not
    // offered (it never is to the chaos witch), and her own flameblood (a fireball from a chaos
    // skull and mana) comes first ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cTrainingCampBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cFlamebloodBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 14);
    KeptWhole(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter15");
}

// The spells on the way from the school to the third waypoint, in the order each opens the next:
// for the chaos witch the temple of rites asks for the school and the bottle village alone (the
// training camp is the celestial witch's), the temple opens the second waypoint, that one the gem
// forge, the forge the magnet and the spell archive, the magnet the nexus village, and the nexus
// village with the archive (and the familiar home) the third waypoint. A spell opens the next
// ones once it is learned: none of them has to be built for that.
const std::vector<std::string> k_late_route = {"cTempleOfRitesBlueprint", "cSecondWaypointBlueprint",
                                               "cGemForgeBlueprint",      "cMagnetBlueprint",
                                               "cSpellArchiveBlueprint",  "cNexusVillageBlueprint",
                                               "cThirdWaypointBlueprint"};

TEST(VictoryRun, Chapter16ThroughTheNewMoonToASixthSlotAndAThirdAlchemist)
{
    auto game = ChapterFrom("victory_run/chapter15");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the new moon's night leaves a void rift: it is sold before it opens ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    NightOver(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSummonVoid"), 1) << "the new moon leaves a rift\n" << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;

    // ---- the village's sixth and last slot, from the last moondrop and reagents: the extractor
    // makes room for the upgrade and goes back ----
    ASSERT_EQ(p.var(village, "villageSlots").real(), 5);
    UpgradeTheVillage(p, village, p.cards_of("cManaExtractor").at(0).id);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(village, "villageSlots").real(), 6);

    // ---- a third alchemist from two crystals in it: potions are what every spell costs ----
    Build(p, "cAlchemistBlueprint", {"cCrystal", "cCrystal"}, "cAlchemist");
    if (HasFatalFailure()) return;
    double third = -1;
    for (const Card& c : p.cards_of("cAlchemist"))
        if (p.var(c.id, "buildingSlotID").real() == -1) third = c.id;
    ASSERT_NE(third, -1) << Describe(p.cards());
    ASSERT_TRUE(IntoSlot(p, third, village)) << Describe(p.cards());
    EXPECT_EQ(FreeSlot(p, village), -1) << "every slot of the village is taken";

    // ---- the stardrops buy an explore card, and the witch works what it finds ----
    ASSERT_GE(Count(p, "cStardrop"), 5) << Describe(p.cards());
    BuyExplore(p, 5, "cExplore1");
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p, "cExplore1");
    EXPECT_EQ(found.count("cSpellPage"), 1u) << "a tier-one exploration may find a spell page\n" << Describe(p.cards());
    WorkTheDeposits(p, p.cards_of("cWitch").at(0).id);
    WorkTheDeposits(p, p.cards_of("cWitch").at(0).id, "cGemDeposit");
    if (HasFatalFailure()) return;

    // ---- rounds of four potions, then five, buy the next spells on the way: the temple, the
    // second waypoint it opens, and the gem forge that one opens ----
    const std::vector<std::string> bought = SpellRounds(p, 3, k_late_route);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cTempleOfRitesBlueprint", "cSecondWaypointBlueprint",
                                                 "cGemForgeBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 17);
    KeptWhole(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter16");
}

// The village carried 200 pixels to the right, its slots and the buildings in them coming along:
// with six slots its row reaches past the board's left wall, where the building of the first slot
// stands off it, against the wall, and the potions brewed there come down under it (and the cards
// that land on the row push the village further that way).
void VillageAwayFromTheWall(Player& p, double village)
{
    SCOPED_TRACE("the village carried away from the wall");
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const Card v = p.card(village);
    p.carry_to(village, v.x + 200, v.y);
    p.s().step(120);
    EXPECT_GT(p.card(village).x, v.x + 150) << Describe(p.cards());
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double slot = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        const double b = p.var(slot, "slottedBuildingID").real();
        if (p.var(slot, "originVillage").real() != village || b == -1) continue;
        EXPECT_LT(std::abs(p.card(b).x - p.var(slot, "x").real()), 5) << p.card(b).key << " stands off its slot";
    }
}

TEST(VictoryRun, Chapter17ToTheMagnetTheSpellArchiveAndTheNexusVillage)
{
    auto game = ChapterFrom("victory_run/chapter16");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();

    // ---- the village carried clear of the board's left wall ----
    VillageAwayFromTheWall(p, p.cards_of("cForestVillage").at(0).id);
    if (HasFatalFailure()) return;

    // ---- the council's letter opened ----
    OpenPacks(p, "cMessage");
    if (HasFatalFailure()) return;

    // ---- rounds of five potions, then six, buy the spells the gem forge opens on the way: the
    // magnet, the spell archive and the nexus village the magnet opens (the sun altar when no
    // spell on the way is offered); the third waypoint is left for the next offer ----
    const std::vector<std::string> bought = SpellRounds(p, 4, k_late_route);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cMagnetBlueprint", "cSunAltarBlueprint", "cSpellArchiveBlueprint",
                                                 "cNexusVillageBlueprint"}))
        << "the second offer holds nothing on the way";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 21);
    KeptWhole(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter17");
}

// Whether every building of the village stands in its slot (none pushed off it against the wall).
bool AllInTheirSlots(Player& p, double village)
{
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double slot = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        const double b = p.var(slot, "slottedBuildingID").real();
        if (p.var(slot, "originVillage").real() != village || b == -1) continue;
        if (std::abs(p.card(b).x - p.var(slot, "x").real()) > 5) return false;
    }
    return true;
}

// What a chapter on the six-slot village keeps whole besides: the village lies on its own (no card
// dropped on it), and every building in it stands in its slot.
void VillageKeptWhole(Player& p, double village, int wounds = 0)
{
    EXPECT_EQ(p.card(village).state, "placed") << Describe(p.cards());
    EXPECT_TRUE(AllInTheirSlots(p, village)) << Describe(p.cards());
    KeptWhole(p, wounds);
}

TEST(VictoryRun, Chapter18ToTheSilverPackACrystalQuarryAgainAndAnotherSpell)
{
    auto game = ChapterFrom("victory_run/chapter17");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the council's silver request answered with six of the pen's horns, and its pack opened ----
    ASSERT_GE(Count(p, "cCapriHorn"), 6) << Describe(p.cards());
    {
        SCOPED_TRACE("the silver request");
        const double quest = p.cards_of("cCouncilQuest5Silver").at(0).id;
        for (int i = 0; i < 6; ++i) {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.carry_one_onto("cCapriHorn", quest)) << Describe(p.cards());
        }
    }
    ASSERT_TRUE(p.until([&] { return Count(p, "cCardPackFateSilver") == 1; }, 1000)) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cCouncilQuest5Silver"), 0) << "the request is used up";
    const int moondrops = Count(p, "cMoondrop");
    OpenPacks(p, "cCardPackFateSilver");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMoondrop"), moondrops + 2) << "the silver pack brings two moondrops\n" << Describe(p.cards());

    // ---- the horns are plenty: the pen makes way for the crystal quarry, whose crystals the
    // waypoints' mana will be made from ----
    const double pen = p.cards_of("cCapriPen").at(0).id;
    LayAside(p, pen, village);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cCrystalQuarry").at(0).id, village)) << Describe(p.cards());
    const int crystals = Count(p, "cCrystal");
    ASSERT_TRUE(p.until([&] { return Count(p, "cCrystal") > crystals; }, 3000)) << "the quarry makes no crystal\n"
                                                                             << Describe(p.cards());

    // ---- six potions buy the next spell: the third waypoint is not offered yet ----
    const std::vector<std::string> bought = SpellRounds(p, 1, k_late_route);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cMoonAltarBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 22);
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter18");
}

TEST(VictoryRun, Chapter19ToTheThirdWaypointsSpell)
{
    auto game = ChapterFrom("victory_run/chapter18");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the village carried away from the wall once more: the cards landing on its row have
    // pushed it back toward the wall ----
    VillageAwayFromTheWall(p, village);
    if (HasFatalFailure()) return;

    // ---- rounds of six potions buy the next spells: the third waypoint, the last on the way, and
    // the dark ritual ----
    const std::vector<std::string> bought = SpellRounds(p, 2, k_late_route);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cThirdWaypointBlueprint", "cDarkRitualBlueprint"}))
        << "the first offer holds the third waypoint, the last spell on the way";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 24);
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter19");
}

// How many cards of the key share the card's stack.
int OnItsStack(Player& p, const std::string& key, double card)
{
    const double top = p.card(card).top;
    int n = 0;
    for (const Card& c : p.cards_of(key))
        if (c.top == top) ++n;
    return n;
}

// Mana made on the slotted extractor from the crystals on the board, `n` times: crystals are
// carried onto it one at a time until it holds three (a crystal the quarry brews may come down on
// it by itself), and when none lies loose the quarry's next one is waited for.
void MakeMana(Player& p, int n)
{
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    const auto loose = [&] {
        const double target = p.card(extractor).top;
        for (const Card& c : p.cards_of("cCrystal"))
            if (c.top == c.id && c.top != target) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("mana " + std::to_string(i + 1));
        const int mana = Count(p, "cMana");
        while (OnItsStack(p, "cCrystal", extractor) < 3) {
            ASSERT_TRUE(p.until([&] { return loose() || OnItsStack(p, "cCrystal", extractor) >= 3; }, 12000))
                << "the quarry makes no crystal\n" << Describe(p.cards());
            if (OnItsStack(p, "cCrystal", extractor) >= 3) break;
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            // The loose crystal may have come down on the extractor by itself while a night was
            // waited out.
            if (!loose()) continue;
            ASSERT_TRUE(p.carry_one_onto("cCrystal", extractor)) << Describe(p.cards());
        }
        ASSERT_TRUE(p.until([&] { return Count(p, "cMana") == mana + 1; }, 1500)) << "the extractor makes no mana\n"
                                                                                << Describe(p.cards());
    }
}

// A waypoint raised from its blueprint where it lies: the waypoints it asks for stacked on it one at
// a time, then one card of the key `extra` (a horn, a gem heart), then the witch; answers once the
// waypoint it makes is on the board.
void RaiseFrom(Player& p, double blueprint, const std::vector<double>& waypoints, const std::string& extra,
               const std::string& made)
{
    SCOPED_TRACE("raising " + made);
    const int before = Count(p, made);
    for (double w : waypoints) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(p.stack_onto(w, blueprint)) << Describe(p.cards());
    }
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.carry_one_onto(extra, blueprint)) << Describe(p.cards());
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.stack_onto(p.cards_of("cWitch").at(0).id, blueprint)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, made) == before + 1; }, 2000)) << Describe(p.cards());
    p.s().step(60);
}

void LayAsideNear(Player& p, double card, double near_x, double near_y);

// With `above` each blueprint is laid aside near a point well above the village instead (on the
// crowded board of the later chapters LayAside finds no room).
void RaiseASecondWaypoint(Player& p, double village, bool above = false)
{
    const auto aside = [&](double card) {
        if (!above) {
            LayAside(p, card, village);
            return;
        }
        // The witch, still lying on the blueprint she built from, is put apart from it first.
        const double witch = p.cards_of("cWitch").at(0).id;
        if (p.card(witch).top == p.card(card).top) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
            p.s().step(10);
        }
        LayAsideNear(p, card, p.card(village).x, p.card(village).y - 800);
    };
    const int seconds = Count(p, "cSecondWaypoint");
    ASSERT_GE(Count(p, "cMana"), 4) << Describe(p.cards());
    for (int i = 0; i < 2; ++i) {
        aside(p.cards_of("cFirstWaypointBlueprint").at(0).id);
        if (::testing::Test::HasFatalFailure()) return;
        Build(p, "cFirstWaypointBlueprint", {"cMana", "cMana"}, "cFirstWaypoint");
        if (::testing::Test::HasFatalFailure()) return;
    }
    const int firsts = Count(p, "cFirstWaypoint");
    EXPECT_GE(firsts, 2);

    const double blueprint = p.cards_of("cSecondWaypointBlueprint").at(0).id;
    aside(blueprint);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<double> loose;
    for (const Card& w : p.cards_of("cFirstWaypoint"))
        if (p.var(w.id, "buildingSlotID").real() == -1) loose.push_back(w.id);
    RaiseFrom(p, blueprint, loose, "cCapriHorn", "cSecondWaypoint");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSecondWaypoint"), seconds + 1);
    EXPECT_EQ(Count(p, "cFirstWaypoint"), firsts - 2) << "a slotted one stays";
}

TEST(VictoryRun, Chapter20ToTheSecondWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter19");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the quarry's crystals made into mana on the extractor, three at a time ----
    MakeMana(p, 3);
    if (HasFatalFailure()) return;

    // ---- two more First Waypoints, and the Second Waypoint from them and a horn ----
    RaiseASecondWaypoint(p, village);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFirstWaypoint"), 1) << "the slotted one stays";
    EXPECT_EQ(p.global("exploreLevel").real(), 1) << "the first waypoint keeps its slot";
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter20");
}

TEST(VictoryRun, Chapter21ToTheGemForgeAndTwoMoreSpells)
{
    auto game = ChapterFrom("victory_run/chapter20");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeCarefully(p);
    if (HasFatalFailure()) return;
    p.lift_slotted_buildings();
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the gem forge from four crystals: the third waypoints ask for gem hearts ----
    ASSERT_GE(Count(p, "cCrystal"), 4) << Describe(p.cards());
    LayAside(p, p.cards_of("cGemForgeBlueprint").at(0).id, village);
    if (HasFatalFailure()) return;
    Build(p, "cGemForgeBlueprint", {"cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "cGemForge");
    if (HasFatalFailure()) return;

    // ---- rounds of seven potions buy the next spells: the void workshop (which opens the
    // blacksmith's swords and the armory's shields) when it is offered ----
    const std::vector<std::string> bought =
        SpellRounds(p, 2, {"cVoidWorkshopBlueprint", "cBlacksmithBlueprint", "cArmoryBlueprint", "cGemQuarryBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cAutosorterBlueprint", "cVoidWorkshopBlueprint"}))
        << "the second offer holds the void workshop";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 26);
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter21");
}

// A chapter from the twenty-second on: resumed carefully, the slotted buildings lifted off what
// lies half under them, and each card measured by its own size.
void ResumeMeasuring(Player& p)
{
    ResumeCarefully(p);
    if (::testing::Test::HasFatalFailure()) return;
    p.lift_slotted_buildings();
    p.measure_each_card();
}

TEST(VictoryRun, Chapter22ToASecondSecondWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter21");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cSecondWaypoint"), 1);

    // ---- three more mana from the quarry's crystals: four with the one left over ----
    MakeMana(p, 3);
    if (HasFatalFailure()) return;

    // ---- the second Second Waypoint: a Third Waypoint asks for two ----
    RaiseASecondWaypoint(p, village);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFirstWaypoint"), 1) << "the slotted one stays";
    EXPECT_EQ(p.global("exploreLevel").real(), 1) << "the first waypoint keeps its slot";
    EXPECT_EQ(Count(p, "cSecondWaypoint"), 2);
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter22");
}

// The card carried to a free spot near the board point (brought into view first): where
// LayAside finds no room on the crowded board.
void LayAsideNear(Player& p, double card, double near_x, double near_y)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.into_view(near_x, near_y));
    double x = 0, y = 0;
    ASSERT_TRUE(p.free_spot(near_x, near_y, &x, &y)) << Describe(p.cards());
    p.carry_to(card, x, y);
    p.s().step(30);
}

// The top card of a stack of the key's cards: taken, it comes away alone.
double TopOfAPile(Player& p, const std::string& key)
{
    for (const Card& c : p.cards_of(key))
        if (c.top == c.id) return c.id;
    ADD_FAILURE() << "no " << key << " on top of a stack\n" << Describe(p.cards());
    return -1;
}

// Three gem shards carried one at a time onto the slotted gem forge, and the gem heart it makes.
void ForgeAGemHeart(Player& p)
{
    SCOPED_TRACE("a gem heart");
    ASSERT_GE(Count(p, "cGemShard"), 3) << Describe(p.cards());
    const int hearts = Count(p, "cGemHeart");
    const double forge = p.cards_of("cGemForge").at(0).id;
    for (int i = 0; i < 3; ++i) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(p.carry_one_onto("cGemShard", forge)) << Describe(p.cards());
    }
    ASSERT_TRUE(p.until([&] { return Count(p, "cGemHeart") == hearts + 1; }, 3000)) << "the forge makes no gem heart\n"
                                                                                  << Describe(p.cards());
    p.s().step(60);
}

// A Third Waypoint raised from its blueprint (laid aside above the village), every Second Waypoint
// on the board and a gem heart.
void RaiseAThirdWaypoint(Player& p, double village)
{
    const double blueprint = p.cards_of("cThirdWaypointBlueprint").at(0).id;
    LayAsideNear(p, blueprint, p.card(village).x, p.card(village).y - 800);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<double> seconds;
    for (const Card& w : p.cards_of("cSecondWaypoint")) seconds.push_back(w.id);
    RaiseFrom(p, blueprint, seconds, "cGemHeart", "cThirdWaypoint");
}

TEST(VictoryRun, Chapter23ToABottleVillageAndTheSecondTierOfExploring)
{
    auto game = ChapterFrom("victory_run/chapter22");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- the idle blueprints piled onto the old pile: the board has no room left for a village ----
    PileTheBlueprints(p, {"cStorageChestBlueprint", "cSunAltarBlueprint", "cMoonAltarBlueprint", "cMagnetLandBlueprint",
                          "cMagnetFireballBlueprint", "cDarkRitualBlueprint", "cAutosorterBlueprint", "cMarketBlueprint",
                          "cTempleOfRitesBlueprint", "cNexusVillageBlueprint", "cSorcerersSchoolBlueprint",
                          "cGemForgeBlueprint"});
    if (HasFatalFailure()) return;

    // ---- a second village, from the bottle village's blueprint, two moondrops and a potion: the
    // forest village's six slots are all taken ----
    // On the right of the board, far from the forest village: its row of slots will need the
    // room, and two villages whose outlines meet push each other about.
    LayAsideNear(p, p.cards_of("cBottleVillageBlueprint").at(0).id, p.card(village).x + 1550, p.card(village).y - 650);
    if (HasFatalFailure()) return;
    Build(p, "cBottleVillageBlueprint", {"cMoondrop", "cMoondrop", "cPotion"}, "cBottleVillage");
    if (HasFatalFailure()) return;
    const double bottle = p.cards_of("cBottleVillage").at(0).id;
    EXPECT_EQ(p.var(bottle, "villageSlots").real(), 4);

    // ---- a Second Waypoint in one of its slots (exploring reaches its second tier) and the First
    // Waypoint in another: a building in a bottle village makes nothing, so the gem forge takes the
    // waypoint's slot in the forest village ----
    const double waypoint = TopOfAPile(p, "cSecondWaypoint");
    ASSERT_GE(waypoint, 0);
    ASSERT_TRUE(IntoSlot(p, waypoint, bottle)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.global("exploreLevel").real() == 2; }, 60))
        << "a slotted Second Waypoint opens the second tier of exploring";
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cFirstWaypoint").at(0).id, bottle)) << Describe(p.cards());
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cGemForge").at(0).id, village)) << Describe(p.cards());

    // ---- the lands sold for the second tier's explore card (ten stardrops), and the witch explores ----
    Sell(p, "cMeadow");
    Sell(p, "cMountain");
    ASSERT_GE(Count(p, "cStardrop"), 10) << Describe(p.cards());
    BuyExplore(p, 10, "cExplore2");
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p, "cExplore2");
    EXPECT_EQ(found.count("cGemDeposit"), 1u) << "the first exploration of a tier brings its own find\n"
                                             << Describe(p.cards());
    const double witch = p.cards_of("cWitch").at(0).id;
    WorkTheDeposits(p, witch, "cGemDeposit");
    WorkTheDeposits(p, witch);
    if (HasFatalFailure()) return;

    // ---- three gem shards on the slotted forge make the first gem heart ----
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter23");
}

TEST(VictoryRun, Chapter24ToTheFirstThirdWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter23");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double bottle = p.cards_of("cBottleVillage").at(0).id;
    ASSERT_EQ(Count(p, "cSecondWaypoint"), 2);
    ASSERT_EQ(Count(p, "cGemHeart"), 1);

    // ---- the Third Waypoint from both Second Waypoints (the slotted one taken out of the bottle
    // village) and the gem heart ----
    RaiseAThirdWaypoint(p, village);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSecondWaypoint"), 0);
    EXPECT_TRUE(p.global("achWaypoint3").truthy());

    // ---- the Third Waypoint in the bottle village: exploring reaches its third tier ----
    ASSERT_TRUE(IntoSlot(p, p.cards_of("cThirdWaypoint").at(0).id, bottle)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.global("exploreLevel").real() == 3; }, 60))
        << "a slotted Third Waypoint opens the third tier of exploring";

    // ---- seven potions buy a spell: the gem quarry (whose shards the next gem hearts would be
    // made from), the blacksmith, the armory or the trade hub when offered; this offer holds none
    // of them, and the autocaster is taken ----
    const std::vector<std::string> bought =
        SpellRounds(p, 1, {"cGemQuarryBlueprint", "cBlacksmithBlueprint", "cArmoryBlueprint", "cTradeHubBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cAutocasterBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 27);
    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter24");
}

// Cards of the key taken one at a time from the top of their piles and sold, `n` of them; a void
// rift a new moon leaves meanwhile is sold first, before it opens.
void SellFromThePiles(Player& p, const std::string& key, int n)
{
    SCOPED_TRACE("selling " + key + " from the piles");
    for (int i = 0; i < n; ++i) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        if (Count(p, "cSummonVoid") > 0) SellTheRift(p);
        if (::testing::Test::HasFatalFailure()) return;
        const double top = TopOfAPile(p, key);
        ASSERT_GE(top, 0);
        SellCard(p, top);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(VictoryRun, Chapter25ThroughTheNewMoonToTheThirdTierOfExploring)
{
    auto game = ChapterFrom("victory_run/chapter24");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("exploreLevel").real(), 3);
    const double rifts = p.global("lunarVoidRiftsOpened").real();

    // ---- ten of the sixteen horns sold (the waypoints still to come need two) for the third
    // tier's explore card, fifteen stardrops; the new moon's rift, left by the night that falls
    // meanwhile, is sold before it opens ----
    SellFromThePiles(p, "cCapriHorn", 10);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 53);
    EXPECT_EQ(p.global("lunarVoidRiftsOpened").real(), rifts) << "a rift opened";
    ASSERT_GE(Count(p, "cStardrop"), 15) << Describe(p.cards());
    BuyExplore(p, 15, "cExplore3");
    if (HasFatalFailure()) return;

    // ---- the witch explores ----
    const std::multiset<std::string> found = Explore(p, "cExplore3");
    EXPECT_EQ(found, (std::multiset<std::string>{"cCrystal", "cReagents", "cRuins", "cSilversage"}))
        << "no gem deposit this time";

    // ---- the crystals made into mana for the First Waypoints still to come ----
    const int mana = Count(p, "cMana");
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), mana + 2);

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter25");
}

TEST(VictoryRun, Chapter26ToTheArmorysSpellAndAFirstWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter25");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- seven potions buy a spell: one of those the third waypoint opens, the armory (whose
    // shields the Ancient Waypoint and the witch will want) ----
    const std::vector<std::string> bought =
        SpellRounds(p, 1, {"cGemQuarryBlueprint", "cBlacksmithBlueprint", "cArmoryBlueprint", "cTradeHubBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cArmoryBlueprint"})) << "the offer holds the armory";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 28);

    // ---- a First Waypoint from two mana, toward the next Second Waypoint ----
    LayAsideNear(p, p.cards_of("cFirstWaypointBlueprint").at(0).id, p.card(village).x, p.card(village).y - 800);
    if (HasFatalFailure()) return;
    Build(p, "cFirstWaypointBlueprint", {"cMana", "cMana"}, "cFirstWaypoint");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFirstWaypoint"), 2);

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter26");
}

TEST(VictoryRun, Chapter27ToAThirdSecondWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter26");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cFirstWaypoint"), 2);
    EXPECT_EQ(p.global("exploreLevel").real(), 3);

    // ---- a Second Waypoint from both First Waypoints (the one in the bottle village is no longer
    // wanted there: the Third Waypoint beside it sets the tier) and a horn ----
    {
        const double blueprint = p.cards_of("cSecondWaypointBlueprint").at(0).id;
        LayAsideNear(p, blueprint, p.card(village).x, p.card(village).y - 800);
        if (HasFatalFailure()) return;
        std::vector<double> firsts;
        for (const Card& w : p.cards_of("cFirstWaypoint")) firsts.push_back(w.id);
        RaiseFrom(p, blueprint, firsts, "cCapriHorn", "cSecondWaypoint");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFirstWaypoint"), 0);
    EXPECT_EQ(p.global("exploreLevel").real(), 3) << "the Third Waypoint keeps its slot";

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter27");
}

TEST(VictoryRun, Chapter28ThroughFiveDaysOfTheQuarryToAFourthSecondWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter27");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cSecondWaypoint"), 1);

    // ---- the quarry's crystals made into mana as they come, until there are four ----
    const int mana = Count(p, "cMana");
    MakeMana(p, std::max(0, 4 - mana));
    if (HasFatalFailure()) return;

    // ---- two First Waypoints, and the fourth Second Waypoint from them and a horn: with the one
    // on the board, the second Third Waypoint's pair ----
    RaiseASecondWaypoint(p, village, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSecondWaypoint"), 2);
    EXPECT_EQ(p.global("exploreLevel").real(), 3) << "the Third Waypoint keeps its slot";

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter28");
}

TEST(VictoryRun, Chapter29ToTheGemQuarrysSpell)
{
    auto game = ChapterFrom("victory_run/chapter28");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;

    // ---- eight potions buy a spell: the gem quarry, the blacksmith or the trade hub when offered ----
    const std::vector<std::string> bought =
        SpellRounds(p, 1, {"cGemQuarryBlueprint", "cBlacksmithBlueprint", "cTradeHubBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cGemQuarryBlueprint"})) << "the offer holds the gem quarry";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 29);

    VillageKeptWhole(p, village);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter29");
}

// The third tier's explore card bought for fifteen stardrops (taken from the tops of their piles)
// and explored by the witch; the keys of what she finds.
std::multiset<std::string> ExploreTheThirdTier(Player& p)
{
    EXPECT_GE(Count(p, "cStardrop"), 15) << Describe(p.cards());
    BuyExplore(p, 15, "cExplore3", true);
    if (::testing::Test::HasFatalFailure()) return {};
    return Explore(p, "cExplore3");
}

TEST(VictoryRun, Chapter30ThroughTheThirdTierAgainAndAnAbandonedLibrary)
{
    auto game = ChapterFrom("victory_run/chapter29");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cGemShard"), 0);

    // ---- the four horns sold (no waypoint still to come asks for one) for the third tier's
    // explore card; the reagents are kept, so that a source's last find may be a deposit ----
    SellFromThePiles(p, "cCapriHorn", 4);
    if (HasFatalFailure()) return;

    // ---- the witch explores: the void's enemy is due, and she leaves the voidling be (ten hit
    // points and one of attack against its twelve and one: she would fall first) ----
    const std::multiset<std::string> found = ExploreTheThirdTier(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(found, (std::multiset<std::string>{"cAbandonedLibrary", "cCrystal", "cPotion", "cSilversage",
                                                 "cVoidling"}))
        << "no gem shard and no gem deposit this time";
    const double witch = p.cards_of("cWitch").at(0).id;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);

    // ---- the abandoned library worked by the witch: spell pages, a potion and a council quest;
    // the voidling beside it strikes her once ----
    const std::multiset<std::string> read = Explore(p, "cAbandonedLibrary");
    if (HasFatalFailure()) return;
    EXPECT_EQ(read, (std::multiset<std::string>{"cCouncilQuest3", "cPotion", "cSpellPage", "cSpellPage", "cSpellPage"}));
    EXPECT_EQ(Count(p, "cGemShard"), 0);
    EXPECT_EQ(Count(p, "cSpellPage"), 4);
    EXPECT_EQ(p.global("currentDay").real(), 59);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter30");
}

TEST(VictoryRun, Chapter31ThroughTheThirdTierOnceMoreToASecondGemHeart)
{
    auto game = ChapterFrom("victory_run/chapter30");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cStardrop"), 0);

    // ---- two silversage and three spell pages sold for another explore card of the third tier
    // (the third silversage lies under another card) ----
    SellFromThePiles(p, "cSilversage", 2);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cSpellPage", 3);
    if (HasFatalFailure()) return;

    // ---- the witch explores: the void's enemy came last time, and the card's last find is a gem
    // deposit, which she works for three shards ----
    const std::multiset<std::string> found = ExploreTheThirdTier(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(found, (std::multiset<std::string>{"cGemDeposit", "cPotion", "cReagents", "cSpellPage"}));
    WorkTheDeposits(p, p.cards_of("cWitch").at(0).id, "cGemDeposit");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemShard"), 3);

    // ---- the shards forged into the second gem heart, for the second Third Waypoint ----
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemHeart"), 1);
    EXPECT_EQ(Count(p, "cGemShard"), 0);
    EXPECT_EQ(Count(p, "cSecondWaypoint"), 2);
    EXPECT_EQ(p.global("currentDay").real(), 60);

    // The witch, at nine hit points from the last chapter, loses one more meanwhile: the two
    // voidlings are still at large (she has no heal yet).
    VillageKeptWhole(p, village, 2);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter31");
}

TEST(VictoryRun, Chapter32ToTheSecondThirdWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter31");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeMeasuring(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cSecondWaypoint"), 2);
    ASSERT_EQ(Count(p, "cGemHeart"), 1);

    // The gem heart lies squarely under the spell archive's blueprint, which answers every press
    // on it: from here on the player uncovers such a card first (see Player::uncover_buried_cards).
    p.uncover_buried_cards();

    // ---- the second Third Waypoint from both Second Waypoints and the gem heart ----
    RaiseAThirdWaypoint(p, village);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cThirdWaypoint"), 2);
    EXPECT_EQ(Count(p, "cSecondWaypoint"), 0);
    EXPECT_EQ(Count(p, "cGemHeart"), 0);
    EXPECT_EQ(p.global("exploreLevel").real(), 3) << "the first Third Waypoint keeps its slot";
    EXPECT_EQ(p.global("currentDay").real(), 60);

    VillageKeptWhole(p, village, 2);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter32");
}

// A chapter from the thirty-third on: resumed measuring each card, and a card another stack covers
// squarely uncovered before it is taken.
void ResumeUncovering(Player& p)
{
    ResumeMeasuring(p);
    if (::testing::Test::HasFatalFailure()) return;
    p.uncover_buried_cards();
}

// The fireball's spell cast from its blueprint where it lies: two mana, reagents and a spell page
// stacked on it, then the witch; answers the new fireball, or -1.
double CastAFireball(Player& p)
{
    SCOPED_TRACE("a fireball");
    const int before = Count(p, "cFireball");
    const double blueprint = p.cards_of("cFireballBlueprint").at(0).id;
    // Each material carried over until the blueprint's stack holds as many as the spell asks for
    // (a card taken from a pile may bring the one lying on it along).
    for (const auto& [key, n] : std::vector<std::pair<std::string, int>>{{"cMana", 2}, {"cReagents", 1}, {"cSpellPage", 1}})
        for (int guard = 0; guard < 4 && OnItsStack(p, key, blueprint) < n; ++guard) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return -1;
            EXPECT_TRUE(p.carry_one_onto(key, blueprint)) << Describe(p.cards());
        }
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return -1;
    EXPECT_TRUE(p.stack_onto(p.cards_of("cWitch").at(0).id, blueprint)) << Describe(p.cards());
    if (!p.until([&] { return Count(p, "cFireball") == before + 1; }, 2000)) {
        ADD_FAILURE() << "no fireball\n" << Describe(p.cards());
        return -1;
    }
    p.s().step(60);
    EXPECT_EQ(Count(p, "cFireballBlueprint"), 1) << "the blueprint stays for the next one";
    // The witch, still lying on the blueprint, is put apart from it.
    const double witch = p.cards_of("cWitch").at(0).id;
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return -1;
        EXPECT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    return p.cards_of("cFireball").back().id;
}

// The fireball carried onto the enemy where it stands: it strikes with four and is spent.
void Strike(Player& p, double fireball, double enemy)
{
    SCOPED_TRACE("a fireball thrown");
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const double hp = p.var(enemy, "currentHP").real();
    const Card target = p.card(enemy);
    ASSERT_TRUE(p.into_view(target.x, target.y));
    p.carry_to(fireball, p.card(enemy).x, p.card(enemy).y);
    ASSERT_TRUE(p.until([&] { return !p.exists(enemy) || p.var(enemy, "currentHP").real() < hp; }, 1500))
        << "the fireball did not strike\n" << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(fireball); }, 600)) << "the fireball is not spent";
    p.s().step(30);
}

TEST(VictoryRun, Chapter33ThroughTheNewMoonToTheTradeHubsSpellAndAFireball)
{
    auto game = ChapterFrom("victory_run/chapter32");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cVoidling"), 2);

    // ---- eight potions buy a spell: the trade hub (whose slots sell umbral mana, spell pages and,
    // now and then, the Ancient Waypoint's blueprint) or the blacksmith when offered ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cTradeHubBlueprint", "cBlacksmithBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cTradeHubBlueprint"})) << "the offer holds the trade hub";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 30);

    // ---- the new moon's night leaves a void rift: it is sold before it opens. Each of the two
    // voidlings strikes the witch at night; her armour takes one blow ----
    const double hp = p.var(witch, "currentHP").real();
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSummonVoid"), 1) << "the new moon leaves a rift\n" << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp - 1);
    EXPECT_EQ(p.var(witch, "armor").real(), 1) << "her armour is whole again";

    // ---- two mana from the crystals, and the first fireball cast and thrown at a voidling: every
    // night fewer by one of them, the armour takes the only blow ----
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    const double voidling = p.cards_of("cVoidling").at(0).id;
    Strike(p, fireball, voidling);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(voidling, "currentHP").real(), 8) << "a fireball strikes with four";

    VillageKeptWhole(p, village, 3);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter33");
}

TEST(VictoryRun, Chapter34ToASecondFireballAndTheFirstVoidlingBeaten)
{
    auto game = ChapterFrom("victory_run/chapter33");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cVoidling"), 2);
    double voidling = -1;
    for (const Card& v : p.cards_of("cVoidling"))
        if (p.var(v.id, "currentHP").real() < 12) voidling = v.id;
    ASSERT_GE(voidling, 0) << "the voidling the first fireball struck";

    // ---- two more mana from the quarry's crystals, and the second fireball (the last spell page)
    // thrown at the same voidling ----
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    Strike(p, fireball, voidling);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(voidling, "currentHP").real(), 4);
    EXPECT_EQ(Count(p, "cSpellPage"), 0);

    // ---- the witch fights it out: four bouts, in each of which it strikes back once (her armour
    // takes the first blow) ----
    const double hp = p.var(witch, "currentHP").real();
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(witch, voidling)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(voidling); }, 4000)) << "the voidling stands\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cVoidling"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp - 3);

    // ---- the first enemy beaten brings the heal's spell, and the void's salts or a bone ----
    EXPECT_EQ(Count(p, "cHealBlueprint"), 1) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cVoidSalts") + Count(p, "cBone"), 1) << Describe(p.cards());

    VillageKeptWhole(p, village, 7);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter34");
}

TEST(VictoryRun, Chapter35ToAThirtyFirstSpellAndANightWithOneVoidling)
{
    auto game = ChapterFrom("victory_run/chapter34");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cVoidling"), 1);

    // ---- eight potions buy a spell: the blacksmith (whose swords the Ancient Waypoint and the
    // witch will want) when offered; this offer (the shackle, the freeze and the chaos altar) holds
    // none, and the first card offered leaves the pool the next offers are drawn from ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cBlacksmithBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cShackleBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 31);

    // ---- a night with one voidling left: her armour, spent in the fight, is made whole only once
    // the night is over, so its one blow still costs her a hit point ----
    const double hp = p.var(witch, "currentHP").real();
    EXPECT_EQ(p.var(witch, "armor").real(), 0);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp - 1);
    EXPECT_EQ(p.var(witch, "armor").real(), 1) << "her armour is whole again for the next night";

    VillageKeptWhole(p, village, 8);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter35");
}

// The enemies the void sends with an exploration are drawn only in the first three quarters of a
// day: the witch sets out once the last quarter has begun (waiting out a night first when too
// little of the day is left to finish before it).
void WaitForTheDaysLastQuarter(Player& p)
{
    const double max = p.global("dayTimerMax").real();
    if (p.global("dayTimer").real() > max * 0.8) {
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 3000)) << "the day never ended";
        NightOver(p);
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(p.until([&] { return p.global("dayTimer").real() >= max * 0.75 + 10; }, 3000));
}

TEST(VictoryRun, Chapter36ToAnExplorationInTheDaysLastQuarter)
{
    auto game = ChapterFrom("victory_run/chapter35");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cSilversage"), 0) << "the heal asks for two";
    const int voidlings = Count(p, "cVoidling");

    // ---- the chaos witch's letter, the bog, the council's unopened letter and the ruins sold, and
    // potions from the tops of their piles, for the third tier's explore card; the stardrops are
    // carried in daylight (the night holds play and would stop the purchase halfway) ----
    for (const char* k : {"cChaosLetter3", "cBog", "cMessage", "cRuins"}) Sell(p, k);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", std::max(0, 15 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 15) << Describe(p.cards());
    if (p.global("dayTimerMax").real() - p.global("dayTimer").real() < 1500 * p.global("daySpeed").real()) {
        ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 3000));
        NightOver(p);
        if (HasFatalFailure()) return;
    }
    BuyExplore(p, 15, "cExplore3", true);
    if (HasFatalFailure()) return;

    // ---- the witch explores in the day's last quarter, when the void sends no enemy ----
    WaitForTheDaysLastQuarter(p);
    if (HasFatalFailure()) return;
    const std::multiset<std::string> found = Explore(p, "cExplore3");
    if (HasFatalFailure()) return;
    EXPECT_EQ(found, (std::multiset<std::string>{"cCrystal", "cForest", "cMountain", "cReagents"}))
        << "no silversage this time";
    EXPECT_EQ(Count(p, "cVoidling"), voidlings) << "no new enemy";

    VillageKeptWhole(p, village, 8);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter36");
}

TEST(VictoryRun, Chapter37ThroughTwoDaysOfPotionsToAThirtySecondSpell)
{
    auto game = ChapterFrom("victory_run/chapter36");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const int voidlings = Count(p, "cVoidling");

    // ---- nine potions buy a spell: the blacksmith when offered; the chaos watchtower, which sends
    // the witch onto any enemy about, is not for a witch at two hit points ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cBlacksmithBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cSoulTrainerBlueprint"}))
        << "the offer (the soul trainer, the chaos watchtower and pathfinding) holds no blacksmith";
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 32);
    EXPECT_EQ(p.global("currentDay").real(), 65);
    EXPECT_EQ(Count(p, "cVoidling"), voidlings) << "no new enemy";

    VillageKeptWhole(p, village, 8);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter37");
}

TEST(VictoryRun, Chapter38ThroughTheThirdTierToSilversageAndAFaerieCity)
{
    auto game = ChapterFrom("victory_run/chapter37");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const int voidlings = Count(p, "cVoidling");
    ASSERT_EQ(Count(p, "cSilversage"), 0) << "the heal asks for two";
    ASSERT_EQ(Count(p, "cStardrop"), 0);

    // ---- the council's second letter, the chaos skull, the mountain and the forest sold, and
    // crystals from the top of the quarry's pile, for the third tier's explore card ----
    for (const char* k : {"cMessage", "cChaosSkull", "cMountain", "cForest"}) Sell(p, k);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", std::max(0, 15 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 15) << Describe(p.cards());
    BuyExplore(p, 15, "cExplore3", true);
    if (HasFatalFailure()) return;

    // ---- the witch explores in the day's last quarter, when the void sends no enemy; the
    // exploring count reaches the first faerie city, which comes with a faerie fighter. What else
    // she finds hangs on the frame she sets out in: a quarter of a second after the quarter begins
    // she finds silversage and a spell page ----
    WaitForTheDaysLastQuarter(p);
    if (HasFatalFailure()) return;
    p.s().step(15);
    std::multiset<std::string> found = Explore(p, "cExplore3");
    if (HasFatalFailure()) return;
    found.erase("cPotion");  // what the alchemists brewed meanwhile
    EXPECT_EQ(found, (std::multiset<std::string>{"cCrystal", "cFaerieCity0", "cFaerieFighter", "cSilversage", "cSpellPage"}))
        << "one silversage: the heal asks for two";
    EXPECT_EQ(Count(p, "cVoidling"), voidlings) << "no new enemy of the void";
    EXPECT_EQ(p.global("currentDay").real(), 65);
    const double witch = p.cards_of("cWitch").at(0).id;
    // The finds come down beside the village and push it along; its buildings follow.
    EXPECT_TRUE(p.until([&] { return AllInTheirSlots(p, village); }, 300)) << Describe(p.cards());
    VillageKeptWhole(p, village, 8);

    // ---- the night falls as she comes back: the faerie fighter strikes her as the voidling does,
    // and her armour takes only one of the two blows ----
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 66);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 1) << "one more night with both of them is her last";
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EndOfChapter(p, "victory_run/chapter38");
}

// The cards of a stack from the bottom up, each the card below the next (the game's own links: on
// a pile pushed into a corner of the walls the cards may lie bunched, out of their order down the
// board).
std::vector<double> StackOf(Player& p, double card)
{
    const double top = p.card(card).top;
    std::vector<double> rest;
    for (const Card& c : p.cards())
        if (c.top == top) rest.push_back(c.id);
    std::vector<double> ids;
    double below = -4;
    while (!rest.empty()) {
        auto it = std::find_if(rest.begin(), rest.end(), [&](double c) {
            const double b = p.var(c, "cardBelow").real();
            return ids.empty() ? std::find(rest.begin(), rest.end(), b) == rest.end() : b == below;
        });
        if (it == rest.end()) break;
        below = *it;
        ids.push_back(*it);
        rest.erase(it);
    }
    EXPECT_TRUE(rest.empty()) << "a stack that is no chain of cards";
    return ids;
}

// The card, and the cards lying on it, carried to a free spot near the board point (where the
// board has room, in the middle, when the card lies at a crowded edge); whether it lies there.
bool PutApartNear(Player& p, double id, double near_x, double near_y)
{
    const std::vector<double> pile = StackOf(p, id);
    double below = 0;
    for (double c : pile) below = std::max(below, p.card(c).y - p.card(id).y);
    EXPECT_TRUE(p.into_view(near_x, near_y));
    double x = 0, y = 0;
    if (!p.free_spot(near_x, near_y, &x, &y, below)) {
        ADD_FAILURE() << "no free spot near " << near_x << "," << near_y << "\n" << Describe(p.cards());
        return false;
    }
    p.carry_to(id, x, y);
    p.s().step(10);
    return p.card(id).state == "placed";
}

// A blueprint taken out of the pile of idle blueprints it lies in, so that materials can be stacked
// on it alone: the cards above it are carried off a few at a time to the middle of the board (the
// pile lies against the right wall, and no free spot holds the whole of it), the blueprint is put
// apart there too, and the cards carried off go back onto the pile's rest in their order.
// A part made only of the `spare` blueprints is sold at the Sell button instead (blueprints the run
// has no more use for).
void OutOfThePile(Player& p, const std::string& key, double near_x, double near_y,
                  const std::set<std::string>& spare = {})
{
    SCOPED_TRACE("taking " + key + " out of its pile");
    const double blueprint = p.cards_of(key).at(0).id;
    std::vector<double> parts;  // the bottom card of each part carried off, the topmost part first
    for (int guard = 0; guard < 8; ++guard) {
        const std::vector<double> pile = StackOf(p, blueprint);
        const size_t at = size_t(std::find(pile.begin(), pile.end(), blueprint) - pile.begin());
        if (at + 1 >= pile.size()) break;
        const size_t from = std::max(at + 1, pile.size() >= 5 ? pile.size() - 5 : 0);
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        int value = 0;
        bool sold = !spare.empty();
        for (size_t i = from; i < pile.size(); ++i) {
            value += p.var(pile[i], "value").to_int();
            if (spare.count(p.card(pile[i]).key) == 0) sold = false;
        }
        if (sold) {
            const int stardrops = Count(p, "cStardrop");
            double x = 0, y = 0;
            ASSERT_TRUE(p.bar_button("Sell", &x, &y));
            p.drag_to_gui(pile[from], x, y);
            p.s().step(30);
            for (size_t i = from; i < pile.size(); ++i) EXPECT_FALSE(p.exists(pile[i])) << "not sold\n" << Describe(p.cards());
            EXPECT_EQ(Count(p, "cStardrop"), stardrops + value);
            continue;
        }
        ASSERT_TRUE(PutApartNear(p, pile[from], near_x, near_y));
        parts.push_back(pile[from]);
    }
    const std::vector<double> pile = StackOf(p, blueprint);
    ASSERT_EQ(pile.back(), blueprint) << Describe(p.cards());
    if (pile.size() > 1) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, blueprint, near_x, near_y));
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            const double onto = StackOf(p, pile.front()).back();
            EXPECT_TRUE(p.drop_onto(*it, onto)) << Describe(p.cards());
            p.s().step(10);
        }
    }
    EXPECT_EQ(StackOf(p, blueprint).size(), 1u) << Describe(p.cards());
}

TEST(VictoryRun, Chapter39ToAHerbalistAndTheFirstHeal)
{
    auto game = ChapterFrom("victory_run/chapter38");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.var(witch, "currentHP").real(), 1);
    ASSERT_EQ(p.var(witch, "armor").real(), 1);
    ASSERT_EQ(Count(p, "cSilversage"), 1) << "the heal asks for two";
    ASSERT_EQ(Count(p, "cFaerieFighter"), 1);
    ASSERT_EQ(p.global("currentDay").real(), 66);

    // ---- the herbalist from its blueprint, taken out of the pile of idle blueprints, and three of
    // the quarry's crystals ----
    OutOfThePile(p, "cHerbalistBlueprint", 3600, 3200);
    if (HasFatalFailure()) return;
    Build(p, "cHerbalistBlueprint", {"cCrystal", "cCrystal", "cCrystal"}, "cHerbalist");
    if (HasFatalFailure()) return;
    const double herbalist = p.cards_of("cHerbalist").at(0).id;
    // The witch, left on the herbalist's blueprint, is put apart from it.
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    // ---- the gem forge, with no shards to forge, makes room in the village for the herbalist ----
    const double forge = p.cards_of("cGemForge").at(0).id;
    LayAsideNear(p, forge, 3600, 3000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(forge, "buildingSlotID").real(), -1) << "the forge is out of its slot";
    ASSERT_TRUE(IntoSlot(p, herbalist, village)) << Describe(p.cards());

    // ---- the silversage on the slotted herbalist, which grows two from it ----
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.carry_one_onto("cSilversage", herbalist)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cSilversage") == 2; }, 2000)) << "the herbalist grows nothing\n"
                                                                            << Describe(p.cards());
    p.s().step(60);

    // ---- the heal cast from its blueprint: both silversage and reagents on it, then the witch, who
    // gains two hit points before the night falls ----
    const double heal = p.cards_of("cHealBlueprint").at(0).id;
    for (const auto& [key, n] : std::vector<std::pair<std::string, int>>{{"cSilversage", 2}, {"cReagents", 1}})
        for (int guard = 0; guard < 4 && OnItsStack(p, key, heal) < n; ++guard) {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(p.carry_one_onto(key, heal)) << Describe(p.cards());
        }
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.stack_onto(witch, heal)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.var(witch, "currentHP").real() == 3; }, 1000)) << "no heal\n"
                                                                                     << Describe(p.cards());
    EXPECT_EQ(Count(p, "cSilversage"), 0);
    EXPECT_EQ(Count(p, "cHealBlueprint"), 1) << "the blueprint stays for the next heal";
    EXPECT_TRUE(p.global("achHeal").truthy());
    EXPECT_EQ(p.global("currentDay").real(), 66);

    // ---- the night: the voidling and the faerie fighter strike her, the armour takes one blow ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 2);
    EXPECT_EQ(p.var(witch, "armor").real(), 1) << "her armour is whole again";
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    // The witch, left on the heal's blueprint in the top corner, is put apart where the board has room.
    if (p.card(witch).state == "stacked") {
        ASSERT_TRUE(PutApartNear(p, witch, 3600, 3200)) << Describe(p.cards());
    }
    EXPECT_EQ(p.card(witch).state, "placed");
    EXPECT_NE(p.var(herbalist, "buildingSlotID").real(), -1) << "the herbalist keeps its slot";
    EXPECT_EQ(Count(p, "cTrader"), 1) << "the trader came that night\n" << Describe(p.cards());
    VillageKeptWhole(p, village, 8);
    EndOfChapter(p, "victory_run/chapter39");
}

// The spellbook opened with its key and closed again, as a player does once: from then on the
// game lets blueprints be sold (until a spellbook has been opened it keeps them off the Sell
// button).
void OpenAndCloseTheSpellbook(Player& p)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    p.press(knl::vk_tab);
    p.s().step(30);
    EXPECT_TRUE(p.global("tutorialFirstSpellbook").truthy()) << "the spellbook did not open";
    p.press(knl::vk_tab);
    p.s().step(30);
}

// The cards of a pile carried one at a time from its top to a new pile in the open, near the
// board point: a pile bunched into a corner of the walls lies out of the places it shows, and a
// press there may take another card of it than the one meant (its top card comes away alone).
void Repile(Player& p, double card, double near_x, double near_y)
{
    SCOPED_TRACE("a pile laid anew in the open");
    double pile = -1;
    for (int guard = 0; guard < 40; ++guard) {
        const std::vector<double> old = StackOf(p, card);
        if (pile >= 0 && p.card(card).top == p.card(pile).top) break;
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        const double top = old.back();
        if (pile < 0) {
            ASSERT_TRUE(PutApartNear(p, top, near_x, near_y)) << Describe(p.cards());
            pile = top;
        } else {
            ASSERT_TRUE(p.drop_onto(top, StackOf(p, pile).back())) << Describe(p.cards());
            p.s().step(10);
        }
        if (top == card) break;
    }
}

// The offer of the key bought from a trade slot (the trader's, or the trade hub's): a pile of at least its price in stardrops taken by its
// bottom card and let go on the offer's slot, which takes the price from the top of the pile and
// hands out the goods.
void BuyFromTheTrader(Player& p, const std::string& key, const std::string& slot_key = "cTraderSlot")
{
    SCOPED_TRACE("buying " + key + " at a " + slot_key);
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    double slot = -1;
    for (const Card& c : p.cards_of(slot_key))
        if (p.var(c.id, "tradeSlotKey").text() == key) slot = c.id;
    ASSERT_GE(slot, 0) << "no " << slot_key << " offers " << key;
    const int price = p.var(slot, "tradeSlotValue").to_int();
    const int amount = p.var(slot, "tradeSlotAmount").to_int();
    const int stardrops = Count(p, "cStardrop"), goods = Count(p, key);
    // The stardrops gathered into one pile first where they lie in several: each smaller pile is
    // carried onto the largest.
    double pile = -1;
    for (int guard = 0; guard < 6 && pile < 0; ++guard) {
        std::vector<std::vector<double>> piles;
        for (const Card& c : p.cards_of("cStardrop")) {
            const std::vector<double> stack = StackOf(p, c.id);
            if (stack.front() == c.id) piles.push_back(stack);
        }
        ASSERT_FALSE(piles.empty()) << "no stardrops\n" << Describe(p.cards());
        std::sort(piles.begin(), piles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        if (int(piles[0].size()) >= price) {
            pile = piles[0].front();
            break;
        }
        ASSERT_GT(piles.size(), 1u) << "too few stardrops for " << price << "\n" << Describe(p.cards());
        EXPECT_TRUE(p.drop_onto(piles.back().front(), piles[0].back())) << Describe(p.cards());
        p.s().step(10);
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_GE(pile, 0) << "no pile of " << price << " stardrops\n" << Describe(p.cards());
    const Card at = p.card(slot);
    ASSERT_TRUE(p.into_view(at.x, at.y));
    // The pile is taken by its bottom card's nameplate: the card comes down a little below the slot,
    // so that the pointer lets go on it.
    p.carry_to(pile, at.x, at.y + 40);
    p.s().step(60);
    EXPECT_EQ(Count(p, "cStardrop"), stardrops - price) << Describe(p.cards());
    EXPECT_EQ(Count(p, key), goods + amount) << Describe(p.cards());
}

TEST(VictoryRun, Chapter40ToTheTradersVoidCoreAndAMoonAltar)
{
    auto game = ChapterFrom("victory_run/chapter39");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.var(witch, "currentHP").real(), 2);
    ASSERT_EQ(Count(p, "cTrader"), 1) << "the trader leaves at nightfall";
    ASSERT_EQ(Count(p, "cStardrop"), 0);
    ASSERT_EQ(Count(p, "cSilversage"), 0) << "the herbalist has nothing to grow";
    ASSERT_EQ(p.global("moonAltars").real(), 0);

    // ---- the spellbook opened once (the game sells no blueprint before), and five idle blueprints
    // sold with the council's letter ----
    OpenAndCloseTheSpellbook(p);
    if (HasFatalFailure()) return;
    for (const char* k : {"cSoulTrainerBlueprint", "cFlamebloodBlueprint", "cAlchemistBlueprint", "cVillageUpgradeBlueprint",
                          "cBottleVillageBlueprint", "cMessage"})
        Sell(p, k);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 28);

    // ---- the trader's five gem shards and its void core, each paid with a pile of stardrops let
    // go on its slot ----
    BuyFromTheTrader(p, "cGemShard");
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cVoidCore");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemShard"), 5);
    EXPECT_EQ(Count(p, "cVoidCore"), 1);
    EXPECT_EQ(Count(p, "cStardrop"), 3);

    // ---- the gem forge back in the village in the idle herbalist's place, and three of the shards
    // forged into a gem heart ----
    const double herbalist = p.cards_of("cHerbalist").at(0).id;
    const double forge = p.cards_of("cGemForge").at(0).id;
    LayAsideNear(p, herbalist, 3600, 3000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(herbalist, "buildingSlotID").real(), -1) << "the herbalist is out of its slot";
    ASSERT_TRUE(IntoSlot(p, forge, village)) << Describe(p.cards());
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;

    // ---- the moon altar from its blueprint, two crystals, the gem heart and the void core: the
    // blueprint is taken out of its pile, and the four idle blueprints above it (the magnet's two,
    // the dark ritual and the autosorter) are sold on the way ----
    OutOfThePile(p, "cMoonAltarBlueprint", 3600, 3200,
                 {"cMagnetLandBlueprint", "cMagnetFireballBlueprint", "cDarkRitualBlueprint", "cAutosorterBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 19);
    Build(p, "cMoonAltarBlueprint", {"cCrystal", "cCrystal", "cGemHeart", "cVoidCore"}, "cMoonAltar");
    if (HasFatalFailure()) return;
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    EXPECT_EQ(Count(p, "cGemHeart") + Count(p, "cVoidCore"), 0);

    // ---- the altar set in a free slot of the bottle village: each nightfall it heals the witch by
    // one, before the voidling and the faerie fighter strike ----
    const double altar = p.cards_of("cMoonAltar").at(0).id;
    const double bottle = p.cards_of("cBottleVillage").at(0).id;
    ASSERT_TRUE(IntoSlot(p, altar, bottle)) << Describe(p.cards());
    EXPECT_EQ(p.global("moonAltars").real(), 1);
    EXPECT_EQ(p.global("currentDay").real(), 67);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 2) << "healed by one, then struck once past her armour";
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cTrader"), 0) << "the trader left";
    EXPECT_EQ(p.var(altar, "buildingSlotID").real() != -1, true) << "the altar keeps its slot";
    VillageKeptWhole(p, village, 8);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter40");
}

TEST(VictoryRun, Chapter41ThroughTheThirdTierToTwoGemDepositsAndTwoGemHearts)
{
    auto game = ChapterFrom("victory_run/chapter40");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cStardrop"), 19);
    ASSERT_EQ(Count(p, "cGemShard"), 2);
    ASSERT_EQ(p.global("tutorialExploreStep").real(), 39) << "the next faerie city comes with the seventy-fifth exploration";

    // ---- the third tier's explore card from the stardrops left over ----
    BuyExplore(p, 15, "cExplore3", true);
    if (HasFatalFailure()) return;

    // ---- the witch explores in the day's last quarter, when the void sends no enemy; setting out
    // nine frames after the quarter begins, she finds two gem deposits ----
    WaitForTheDaysLastQuarter(p);
    if (HasFatalFailure()) return;
    p.s().step(9);
    std::multiset<std::string> found = Explore(p, "cExplore3");
    if (HasFatalFailure()) return;
    found.erase("cPotion");  // what the alchemists brewed meanwhile
    EXPECT_EQ(found, (std::multiset<std::string>{"cBarrens", "cCrystal", "cGemDeposit", "cGemDeposit"}));
    EXPECT_EQ(p.global("currentDay").real(), 68);

    // ---- the new moon's night falls as she comes back and leaves a void rift: it is sold before it
    // opens (its wave, three voidlings, would strike the witch every night past the altar's heal) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSummonVoid"), 1) << "the new moon leaves a rift\n" << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 2);

    // ---- she works both deposits for three shards each (the second find came down on the first,
    // so each is taken as it lies when its turn comes) ----
    for (int guard = 0; guard < 4 && Count(p, "cGemDeposit") > 0; ++guard) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double deposit = p.cards_of("cGemDeposit").at(0).id;
        ASSERT_TRUE(p.stack_onto(witch, deposit)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return !p.exists(deposit); }, 3000)) << Describe(p.cards());
        p.s().step(60);
    }
    EXPECT_EQ(Count(p, "cGemDeposit"), 0);
    EXPECT_EQ(Count(p, "cGemShard"), 8);

    // ---- six shards forged into two gem hearts on the slotted forge (the trade hub asks for one,
    // the void workshop, the blacksmith and the armory for one each) ----
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemHeart"), 2);
    EXPECT_EQ(Count(p, "cGemShard"), 2);

    VillageKeptWhole(p, village, 8);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter41");
}

TEST(VictoryRun, Chapter42ToTheTradeHubAndASecondMoonAltar)
{
    auto game = ChapterFrom("victory_run/chapter41");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cGemHeart"), 2);
    ASSERT_EQ(Count(p, "cMoondrop"), 1);
    ASSERT_EQ(p.global("moonAltars").real(), 1);

    // ---- the trade hub from its blueprint, the moondrop, a gem heart and a stardrop: a village
    // whose four slots offer new goods for stardrops every day ----
    Build(p, "cTradeHubBlueprint", {"cMoondrop", "cGemHeart", "cStardrop"}, "cTradeHub");
    if (HasFatalFailure()) return;
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    p.s().step(60);
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCapri", "cGemShard", "cReagents", "cVoidCore"}));
    EXPECT_EQ(p.global("currentDay").real(), 70);

    // ---- potions sold from the tops of their piles for the hub's void core (fifteen stardrops) ----
    SellFromThePiles(p, "cPotion", std::max(0, 15 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cVoidCore", "cTradeHubSlot");
    if (HasFatalFailure()) return;

    // ---- a second moon altar from the altar's blueprint, two crystals, the other gem heart and the
    // void core. The void workshop's blueprint lies squarely on the gem heart with no free spot
    // beside them: it is carried off to where the board has room first ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const Card heart = p.cards_of("cGemHeart").at(0);
        const double over = p.taken_at(heart.x, heart.y);
        if (over >= 0 && over != heart.id && p.card(over).top != heart.top) {
            ASSERT_TRUE(PutApartNear(p, over, 3600, 3200)) << Describe(p.cards());
        }
    }
    Build(p, "cMoonAltarBlueprint", {"cCrystal", "cCrystal", "cGemHeart", "cVoidCore"}, "cMoonAltar");
    if (HasFatalFailure()) return;
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    double altar = -1;
    for (const Card& c : p.cards_of("cMoonAltar"))
        if (p.var(c.id, "buildingSlotID").real() == -1) altar = c.id;
    ASSERT_GE(altar, 0) << Describe(p.cards());

    // ---- the second altar in the bottle village: two hit points healed each nightfall against the
    // one that gets past her armour, so the witch mends a point a night ----
    const double bottle = p.cards_of("cBottleVillage").at(0).id;
    ASSERT_TRUE(IntoSlot(p, altar, bottle)) << Describe(p.cards());
    EXPECT_EQ(p.global("moonAltars").real(), 2);
    EXPECT_EQ(p.global("currentDay").real(), 70);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 3);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cGemHeart") + Count(p, "cVoidCore"), 0);
    VillageKeptWhole(p, village, 7);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter42");
}

TEST(VictoryRun, Chapter43ToTheVoidWorkshopAndTheArmory)
{
    auto game = ChapterFrom("victory_run/chapter42");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cGemShard"), 2);
    ASSERT_EQ(Count(p, "cStardrop"), 0);

    // ---- idle blueprints (spells already built or of no more use), the council's letter and the
    // barrens sold ----
    for (const char* k : {"cFirstWaypointBlueprint", "cFamiliarHomeBlueprint", "cSecondWaypointBlueprint", "cMagnetBlueprint",
                          "cSpellArchiveBlueprint", "cThirdWaypointBlueprint", "cAutocasterBlueprint", "cShackleBlueprint",
                          "cHerbalistBlueprint", "cMessage", "cBarrens"})
        Sell(p, k);
    if (HasFatalFailure()) return;

    // ---- the hub's five gem shards, and two gem hearts from seven shards. The stardrops came down
    // in the top corner on the gem quarry's blueprint, which takes every press on the pile's bottom
    // card: the blueprint is carried off to where the board has room first ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double quarry = p.cards_of("cGemQuarryBlueprint").at(0).id;
        ASSERT_TRUE(PutApartNear(p, quarry, 3600, 3200)) << Describe(p.cards());
    }
    BuyFromTheTrader(p, "cGemShard", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemShard"), 7);
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemHeart"), 2);

    // ---- the void workshop and the armory, each from its blueprint, a gem heart and five crystals ----
    for (const auto& [blueprint, made] : std::vector<std::pair<std::string, std::string>>{
             {"cVoidWorkshopBlueprint", "cVoidWorkshop"}, {"cArmoryBlueprint", "cArmory"}}) {
        {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            const Card heart = p.cards_of("cGemHeart").at(0);
            const double over = p.taken_at(heart.x, heart.y);
            if (over >= 0 && over != heart.id && p.card(over).top != heart.top) {
                ASSERT_TRUE(PutApartNear(p, over, 3600, 3200)) << Describe(p.cards());
            }
        }
        // The blueprint is laid in the open first: a stack of seven reaches well down the board.
        ASSERT_TRUE(PutApartNear(p, p.cards_of(blueprint).at(0).id, 3400, 2500)) << Describe(p.cards());
        Build(p, blueprint, {"cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, made);
        if (HasFatalFailure()) return;
        if (p.card(witch).state == "stacked") {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
            p.s().step(10);
        }
    }
    EXPECT_EQ(Count(p, "cVoidWorkshop"), 1);
    EXPECT_EQ(Count(p, "cArmory"), 1);
    EXPECT_EQ(Count(p, "cGemHeart") + Count(p, "cGemShard"), 1) << "one shard left over";
    EXPECT_EQ(Count(p, "cStardrop"), 22);
    EXPECT_EQ(p.global("currentDay").real(), 72);
    // The two moon altars mend her a point each night.
    VillageKeptWhole(p, village, 6);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter43");
}

TEST(VictoryRun, Chapter44ToAThirtyThirdSpell)
{
    auto game = ChapterFrom("victory_run/chapter43");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cBlacksmithBlueprint"), 0) << "the sword's building is still to come";

    // ---- nine potions buy a spell: the blacksmith when offered; this offer holds none, and the
    // embassy, offered first, leaves the pool (its envoys befriend a faerie city) ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cBlacksmithBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cEmbassyBlueprint"}));
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 33);
    EXPECT_EQ(p.global("currentDay").real(), 72);

    VillageKeptWhole(p, village, 6);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter44");
}

TEST(VictoryRun, Chapter45ThroughTheNightToTheHubsVoidSaltsAndAMana)
{
    auto game = ChapterFrom("victory_run/chapter44");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 72);
    ASSERT_EQ(p.var(witch, "currentHP").real(), 4);
    ASSERT_EQ(Count(p, "cVoidSalts"), 1) << "umbral mana asks for five";
    ASSERT_EQ(Count(p, "cMana"), 0);

    // ---- the night lived through: the altars mend the witch a point ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 5);
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cGemShard", "cMana", "cVoidSalts", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 73";

    // ---- the council's letter and potions from the tops of their piles sold for the thirty
    // stardrops of the hub's five void salts, toward umbral mana on the void workshop ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 30; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cStardrop"), 30);
    BuyFromTheTrader(p, "cVoidSalts", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidSalts"), 6) << "five bought to the one found";
    EXPECT_EQ(Count(p, "cStardrop"), 0);

    // ---- a mana from three of the quarry's crystals on the slotted extractor ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 73);

    VillageKeptWhole(p, village, 5);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter45");
}

// The materials carried onto the building one card at a time until its stack holds `n` of each key,
// and the card they make waited for.
void WorkOn(Player& p, double building, const std::vector<std::pair<std::string, int>>& materials, const std::string& made)
{
    SCOPED_TRACE("making " + made);
    const int before = Count(p, made);
    for (const auto& [key, n] : materials)
        for (int guard = 0; guard < n + 3 && OnItsStack(p, key, building) < n; ++guard) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_TRUE(p.carry_one_onto(key, building)) << Describe(p.cards());
        }
    ASSERT_TRUE(p.until([&] { return Count(p, made) == before + 1; }, 6000)) << made << " is not made\n"
                                                                           << Describe(p.cards());
    p.s().step(60);
}

TEST(VictoryRun, Chapter46ToTheUmbralManaAndTheShield)
{
    auto game = ChapterFrom("victory_run/chapter45");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cVoidSalts"), 6);
    ASSERT_EQ(Count(p, "cMana"), 1);
    ASSERT_GE(Count(p, "cReagents"), 1);

    // ---- the gem forge, with one shard and nothing to forge, makes room in the village for the void
    // workshop, which makes umbral mana from five void salts and a mana ----
    const double forge = p.cards_of("cGemForge").at(0).id;
    const double workshop = p.cards_of("cVoidWorkshop").at(0).id;
    LayAsideNear(p, forge, 3600, 3000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(forge, "buildingSlotID").real(), -1) << "the forge is out of its slot";
    ASSERT_TRUE(IntoSlot(p, workshop, village)) << Describe(p.cards());
    WorkOn(p, workshop, {{"cVoidSalts", 5}, {"cMana", 1}}, "cUmbralMana");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidSalts"), 1);

    // ---- the armory in the workshop's slot makes the witch's shield from the umbral mana and
    // reagents ----
    const double armory = p.cards_of("cArmory").at(0).id;
    LayAsideNear(p, workshop, 3600, 3000);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IntoSlot(p, armory, village)) << Describe(p.cards());
    WorkOn(p, armory, {{"cUmbralMana", 1}, {"cReagents", 1}}, "cShield");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cUmbralMana"), 0);
    EXPECT_EQ(Count(p, "cShield"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 1) << "one left for the sword";
    EXPECT_EQ(p.global("currentDay").real(), 73);

    VillageKeptWhole(p, village, 5);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter46");
}


TEST(VictoryRun, Chapter47ThroughTheNightToTheHubsUmbralMana)
{
    auto game = ChapterFrom("victory_run/chapter46");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cStardrop"), 0);
    ASSERT_EQ(Count(p, "cUmbralMana"), 0);
    ASSERT_EQ(Count(p, "cShield"), 1);

    // ---- the night falls as the chapter begins; day 74's goods at the hub hold an umbral mana
    // for two stardrops (the sword's, once the blacksmith is built) ----
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 74);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 6) << "the altars mend her a point a night";
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cGemShard", "cMoondrop", "cUmbralMana", "cVoidSalts"}))
        << "the hub's goods of day 74";

    // ---- two potions from the tops of their piles sold for it ----
    SellFromThePiles(p, "cPotion", 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 2);
    BuyFromTheTrader(p, "cUmbralMana", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cUmbralMana"), 1);
    EXPECT_EQ(Count(p, "cStardrop"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 74);

    VillageKeptWhole(p, village, 4);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter47");
}

TEST(VictoryRun, Chapter48ToTheBlacksmithsSpell)
{
    auto game = ChapterFrom("victory_run/chapter47");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(Count(p, "cBlacksmithBlueprint"), 0) << "the sword's building is still to come";

    // ---- nine potions buy a spell: the blacksmith when offered (a rift the new moon leaves while
    // they brew is sold before it opens) ----
    const std::vector<std::string> bought = SpellRounds(p, 1, {"cBlacksmithBlueprint"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(bought, (std::vector<std::string>{"cBlacksmithBlueprint"}))
        << "offered beside the familiar neighbourhood and the freeze";
    EXPECT_EQ(p.global("currentDay").real(), 75);
    EXPECT_EQ(p.global("statsSpellPurchases").real(), 34);

    VillageKeptWhole(p, village, 3);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter48");
}

TEST(VictoryRun, Chapter49ToTheTradersGemShardsAndTheSword)
{
    auto game = ChapterFrom("victory_run/chapter48");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cGemShard"), 1);
    ASSERT_EQ(Count(p, "cStardrop"), 0);
    ASSERT_EQ(Count(p, "cUmbralMana"), 1);
    ASSERT_EQ(Count(p, "cTrader"), 1) << "the trader leaves at nightfall";

    // ---- the armory's and the void workshop's blueprints (both built) sold for the five gem shards
    // the trader offers before it leaves at nightfall. The blacksmith's blueprint, lying where the
    // stardrops would come down over it against the left wall, is laid in the open first ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, p.cards_of("cBlacksmithBlueprint").at(0).id, 3400, 2500)) << Describe(p.cards());
    }
    Sell(p, "cArmoryBlueprint");
    Sell(p, "cVoidWorkshopBlueprint");
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cGemShard");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cGemShard"), 6);
    EXPECT_EQ(Count(p, "cStardrop"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 75);

    // ---- the night: the altars mend the witch a point ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 8);

    // ---- the gem forge back in the village in the armory's place (the shield is made), and three
    // of the shards forged into a gem heart ----
    const double armory = p.cards_of("cArmory").at(0).id;
    const double forge = p.cards_of("cGemForge").at(0).id;
    LayAsideNear(p, armory, 3600, 3000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(armory, "buildingSlotID").real(), -1) << "the armory is out of its slot";
    ASSERT_TRUE(IntoSlot(p, forge, village)) << Describe(p.cards());
    ForgeAGemHeart(p);
    if (HasFatalFailure()) return;

    // ---- the blacksmith from its blueprint, the gem heart and five crystals ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const Card heart = p.cards_of("cGemHeart").at(0);
        const double over = p.taken_at(heart.x, heart.y);
        if (over >= 0 && over != heart.id && p.card(over).top != heart.top) {
            ASSERT_TRUE(PutApartNear(p, over, 3600, 3200)) << Describe(p.cards());
        }
    }
    Build(p, "cBlacksmithBlueprint", {"cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "cBlacksmith");
    if (HasFatalFailure()) return;
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    // ---- the blacksmith in the forge's slot forges the sword from the umbral mana and reagents ----
    const double blacksmith = p.cards_of("cBlacksmith").at(0).id;
    LayAsideNear(p, forge, 3600, 3000);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(IntoSlot(p, blacksmith, village)) << Describe(p.cards());
    WorkOn(p, blacksmith, {{"cUmbralMana", 1}, {"cReagents", 1}}, "cSword");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSword"), 1);
    EXPECT_EQ(Count(p, "cShield"), 1);
    EXPECT_EQ(Count(p, "cThirdWaypoint"), 2) << "the Ancient Waypoint's materials but its blueprint";
    EXPECT_EQ(Count(p, "cUmbralMana") + Count(p, "cReagents"), 0);
    EXPECT_EQ(Count(p, "cGemShard"), 3);
    EXPECT_EQ(p.global("currentDay").real(), 76);

    VillageKeptWhole(p, village, 2);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter49");
}

TEST(VictoryRun, Chapter50ToTheAncientWaypointsBlueprint)
{
    auto game = ChapterFrom("victory_run/chapter49");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 76);
    ASSERT_EQ(Count(p, "cAncientWaypointBlueprint"), 0);
    ASSERT_EQ(Count(p, "cStardrop"), 0);

    // ---- a potion, the council's letter and the moon altar's blueprint (both altars stand) sold
    // before the new moon's night. What is sold moves the run's random draws; after these three the trade
    // hub's goods of the next day hold the Ancient Waypoint's blueprint ----
    SellFromThePiles(p, "cPotion", 1);
    Sell(p, "cMessage");
    Sell(p, "cMoonAltarBlueprint");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 9);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 9);
    // The new moon's night leaves a void rift: it is sold before it opens.
    EXPECT_EQ(Count(p, "cSummonVoid"), 1) << "the new moon leaves a rift\n" << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cAncientWaypointBlueprint", "cBone", "cSilversage", "cVoidSalts"}))
        << "the hub's goods of day 77";

    // ---- the blueprints of the buildings built (the trade hub, the blacksmith, the gem forge from
    // the top of the pile of idle blueprints), the gem quarry's and the embassy's, and potions from
    // the tops of their piles sold for its thirty stardrops ----
    for (const char* k : {"cTradeHubBlueprint", "cBlacksmithBlueprint", "cGemQuarryBlueprint", "cEmbassyBlueprint", "cGemForgeBlueprint"})
        Sell(p, k);
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 30; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cStardrop"), 30);
    BuyFromTheTrader(p, "cAncientWaypointBlueprint", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cAncientWaypointBlueprint"), 1);
    EXPECT_EQ(Count(p, "cStardrop"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 77);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter50");
}

TEST(VictoryRun, Chapter51ToTheAncientWaypoint)
{
    auto game = ChapterFrom("victory_run/chapter50");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(Count(p, "cAncientWaypointBlueprint"), 1);
    ASSERT_EQ(Count(p, "cThirdWaypoint"), 2);
    ASSERT_EQ(p.global("exploreLevel").real(), 3) << "a Third Waypoint stands in the bottle village";

    // ---- the Ancient Waypoint raised from its blueprint (laid in the open first: the stack reaches
    // well down the board), both Third Waypoints (the one in the bottle village taken out of its
    // slot), the shield and the sword, and the witch ----
    const double blueprint = p.cards_of("cAncientWaypointBlueprint").at(0).id;
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, blueprint, 3400, 2500)) << Describe(p.cards());
    }
    for (const Card& w : p.cards_of("cThirdWaypoint")) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.stack_onto(w.id, blueprint)) << Describe(p.cards());
    }
    for (const char* m : {"cShield", "cSword"}) {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.carry_one_onto(m, blueprint)) << m << "\n" << Describe(p.cards());
    }
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.stack_onto(witch, blueprint)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return Count(p, "cAncientWaypoint") == 1; }, 3000)) << Describe(p.cards());
    p.s().step(60);
    const double waypoint = p.cards_of("cAncientWaypoint").at(0).id;
    EXPECT_EQ(Count(p, "cThirdWaypoint") + Count(p, "cShield") + Count(p, "cSword"), 0);
    EXPECT_EQ(Count(p, "cAncientWaypointBlueprint"), 1) << "the blueprint stays";
    EXPECT_EQ(p.var(waypoint, "buildingSlotID").real(), -1);

    // ---- the night falls as it stands: out of any slot it calls nothing yet ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 3000)) << "the day never ended";
    NightOver(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 78);
    EXPECT_FALSE(p.global("ancientWaypointActivated").truthy());
    EXPECT_EQ(Count(p, "cVoidHerald"), 0);
    EXPECT_EQ(p.global("exploreLevel").real(), 0) << "no waypoint stands in a slot now";
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    if (p.card(witch).state == "stacked") {
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    // The altars mend her to her full ten at nightfall; one blow of the two gets past her armour.
    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter51");
}

// The enemy (which no press moves) uncovered where it stands: a stack of other cards that came down
// over it, which a card dropped on the enemy would land on instead, is carried off to where the
// board has room.
void UncoverTheEnemy(Player& p, double enemy)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const Card e = p.card(enemy);
    const double over = p.taken_at(e.x, e.y);
    if (over >= 0 && over != enemy && p.card(over).top != e.top) {
        ASSERT_TRUE(PutApartNear(p, StackOf(p, over).front(), 3600, 3200)) << Describe(p.cards());
    }
}

TEST(VictoryRun, Chapter52ToAFireballOnTheVoidling)
{
    auto game = ChapterFrom("victory_run/chapter51");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 78);
    ASSERT_EQ(Count(p, "cMana"), 0);
    ASSERT_EQ(Count(p, "cReagents"), 0);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);
    ASSERT_EQ(Count(p, "cVoidling"), 1);

    // ---- three mana from nine of the quarry's crystals on the slotted extractor ----
    MakeMana(p, 3);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 3);

    // ---- the Ancient Waypoint's blueprint sold (the first waypoint raised is the one that calls
    // the herald); the trade hub's goods of the next day hold reagents ----
    Sell(p, "cAncientWaypointBlueprint");
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCapri", "cMana", "cReagents", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 79";

    // ---- the council's letter and potions from the tops of their piles sold for the hub's two
    // reagents ----
    Sell(p, "cMessage");
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 12; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    // The stardrops came down in one pile bunched into the bottom corner by the left wall: they are
    // laid anew in the open, a card at a time.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3400, 2900);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;

    // ---- a fireball from two mana, reagents and the spell page, thrown at the voidling ----
    const double voidling = p.cards_of("cVoidling").at(0).id;
    const double hp = p.var(voidling, "currentHP").real();
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    // The voidling stands in the bottom corner by the left wall under a pile of potions that jumped
    // out of the alchemist beside it: the pile is carried off first.
    UncoverTheEnemy(p, voidling);
    if (HasFatalFailure()) return;
    Strike(p, fireball, voidling);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(voidling, "currentHP").real(), hp - 4);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cSpellPage"), 0) << "the next fireball asks for a page";
    EXPECT_EQ(p.global("currentDay").real(), 79);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter52");
}

TEST(VictoryRun, Chapter53ToTheVoidlingBeaten)
{
    auto game = ChapterFrom("victory_run/chapter52");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 79);
    ASSERT_EQ(Count(p, "cMana"), 1);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(Count(p, "cSpellPage"), 0);
    const double voidling = p.cards_of("cVoidling").at(0).id;
    ASSERT_EQ(p.var(voidling, "currentHP").real(), 8);

    // ---- a mana from three of the quarry's crystals, and two potions sold before nightfall; the
    // trade hub's goods of the next day hold spell pages ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", 2);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCapri", "cReagents", "cSpellPage", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 80";

    // ---- the sorcerer's school's and the nexus village's blueprints (both built) from the top of
    // the pile of idle blueprints, and potions, sold for the hub's two spell pages ----
    Sell(p, "cSorcerersSchoolBlueprint");
    Sell(p, "cNexusVillageBlueprint");
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 12; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSpellPage"), 2);

    // ---- a second fireball at the voidling ----
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    UncoverTheEnemy(p, voidling);
    if (HasFatalFailure()) return;
    Strike(p, fireball, voidling);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(voidling, "currentHP").real(), 4);

    // ---- the witch fights it out: four bouts, in each of which it strikes back once (her armour
    // takes the first blow) ----
    const double hp = p.var(witch, "currentHP").real();
    UncoverTheEnemy(p, voidling);
    if (HasFatalFailure()) return;
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(witch, voidling)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(voidling); }, 4000)) << "the voidling stands\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cVoidling"), 0) << "no voidling strikes her at night any more";
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp - 3);
    EXPECT_EQ(Count(p, "cVoidSalts"), 2) << "the voidling leaves its salts\n" << Describe(p.cards());
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 80);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    VillageKeptWhole(p, village, 4);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter53");
}

TEST(VictoryRun, Chapter54ToAFireballInStore)
{
    auto game = ChapterFrom("victory_run/chapter53");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 80);
    ASSERT_EQ(Count(p, "cMana"), 0);
    ASSERT_EQ(Count(p, "cReagents"), 0);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);

    // ---- a mana from three of the quarry's crystals, and two potions sold before nightfall; the
    // trade hub's goods of the next day hold reagents and mana ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", 2);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCouncilQuestGoldenWonder", "cMana", "cReagents", "cSilversage"}))
        << "the hub's goods of day 81";

    // ---- the council's letter and potions sold for the hub's reagents and two mana ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 20 && Count(p, "cPotion") > 0; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cPotion"), 0);
    EXPECT_EQ(Count(p, "cStardrop"), 13) << "short of the mana's eight after the reagents' twelve";
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;

    // ---- the second mana from three more of the quarry's crystals, and a fireball cast from the
    // last spell page and kept for what the Ancient Waypoint calls ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    EXPECT_EQ(Count(p, "cFireball"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 81);

    // The altars mend her two points at nightfall, and the faerie fighter's blow got past her
    // armour, spent on the voidling.
    VillageKeptWhole(p, village, 3);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter54");
}

TEST(VictoryRun, Chapter55ToTwoSpellPages)
{
    auto game = ChapterFrom("victory_run/chapter54");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 81);
    ASSERT_EQ(Count(p, "cFireball"), 1);
    ASSERT_EQ(Count(p, "cSpellPage"), 0);

    // ---- the capri (its pen stands out of any slot) sold before nightfall; the trade hub's goods
    // of the next day hold spell pages ----
    Sell(p, "cCapri");
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCapri", "cReagents", "cSilverLight", "cSpellPage"}))
        << "the hub's goods of day 82";

    // ---- the capri pen (no capri left for it) and the sorcerer's school (no familiar to train),
    // both standing idle out of any slot, sold for the hub's two spell pages ----
    Sell(p, "cCapriPen");
    Sell(p, "cSorcerersSchool");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 12);
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSpellPage"), 2) << "two more fireballs' pages";
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cFireball"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 82);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter55");
}

TEST(VictoryRun, Chapter56ToASecondFireballInStore)
{
    auto game = ChapterFrom("victory_run/chapter55");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 82);
    ASSERT_EQ(Count(p, "cFireball"), 1);
    ASSERT_EQ(Count(p, "cMana"), 0);

    // ---- a potion sold before nightfall; the trade hub's goods of the next day hold mana ----
    SellFromThePiles(p, "cPotion", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCrystal", "cMana", "cReagents", "cSpellPage"}))
        << "the hub's goods of day 83";

    // ---- the council's letter and potions sold for the hub's two mana ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 8 && Count(p, "cPotion") > 0; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    BuyFromTheTrader(p, "cMana", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 2);

    // ---- a second fireball cast and kept ----
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    EXPECT_EQ(Count(p, "cFireball"), 2);
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 83);

    // Only the faerie fighter strikes her at night, and her armour takes its blow: the altars
    // have mended her whole.
    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter56");
}


TEST(VictoryRun, Chapter57ToAThirdFireball)
{
    auto game = ChapterFrom("victory_run/chapter56");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 83);
    ASSERT_EQ(Count(p, "cFireball"), 2);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);
    ASSERT_EQ(Count(p, "cStardrop"), 0);

    // ---- the village carried away from the wall once more (the cards on its right stop it a
    // little short of the two hundred pixels it is carried): the alchemist of its first slot,
    // pushed against the wall, stood over the potions ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const Card v = p.card(village);
        p.carry_to(village, v.x + 200, v.y);
        p.s().step(120);
        EXPECT_GT(p.card(village).x, v.x + 100) << Describe(p.cards());
        EXPECT_TRUE(AllInTheirSlots(p, village)) << Describe(p.cards());
    }

    // ---- the idle blueprints (every building they raise stands, or is no longer wanted) sold from
    // the top of their pile, and the potions: the trade hub's goods of the day hold all a fireball
    // asks for, and a slot sells as often as it is paid. The temple's blueprint on top, a spell the
    // Sell button does not take, is laid in the open first ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, p.cards_of("cTempleOfRitesBlueprint").at(0).id, 3400, 2500)) << Describe(p.cards());
    }
    for (const char* k : {"cMarketBlueprint", "cSunAltarBlueprint", "cTerrainRecyclerBlueprint", "cCapriPenBlueprint",
                          "cManaExtractorBlueprint", "cCrystalQuarryBlueprint", "cStorageChestBlueprint"})
        Sell(p, k);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", 3);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cStardrop"), 25);

    // ---- two reagents and two spell pages bought at the hub ----
    for (const char* k : {"cReagents", "cSpellPage"}) {
        BuyFromTheTrader(p, k, "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cStardrop"), 1);

    // ---- two mana from the quarry's crystals (the sixth comes the next morning), and a third
    // fireball cast and kept ----
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    EXPECT_EQ(Count(p, "cFireball"), 3);
    EXPECT_EQ(Count(p, "cMana"), 0);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cSpellPage"), 2);
    EXPECT_EQ(p.global("currentDay").real(), 84);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter57");
}

TEST(VictoryRun, Chapter58ToAFourthFireball)
{
    auto game = ChapterFrom("victory_run/chapter57");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 84);
    ASSERT_EQ(Count(p, "cFireball"), 3);
    ASSERT_EQ(Count(p, "cMana"), 0);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(Count(p, "cSpellPage"), 2);
    ASSERT_EQ(Count(p, "cStardrop"), 1);

    // ---- the council's letter and potions sold for the two mana the hub offers on day 84 ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 8 && Count(p, "cPotion") > 0; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    BuyFromTheTrader(p, "cMana", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 2);

    // ---- a fourth fireball cast and kept ----
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    EXPECT_EQ(Count(p, "cFireball"), 4);
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 84);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter58");
}

TEST(VictoryRun, Chapter59ToAFifthFireball)
{
    auto game = ChapterFrom("victory_run/chapter58");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 84);
    ASSERT_EQ(Count(p, "cFireball"), 4);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);
    ASSERT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cStardrop"), 0);

    // ---- a gem shard sold before nightfall; the trade hub's goods of the next day hold reagents ----
    SellFromThePiles(p, "cGemShard", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    EXPECT_EQ(offer, (std::vector<std::string>{"cCouncilQuestGoldenWonder", "cCrystal", "cMana", "cReagents"}))
        << "the hub's goods of day 85";

    // ---- the armory (its shield is made, and the waypoint asks for no other), the last two gem
    // shards and potions sold for two reagents ----
    Sell(p, "cArmory");
    SellFromThePiles(p, "cGemShard", 2);
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 12 && Count(p, "cStardrop") < 12 && Count(p, "cPotion") > 0; ++guard) {
        SellFromThePiles(p, "cPotion", 1);
        if (HasFatalFailure()) return;
    }
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;

    // ---- two mana from the quarry's crystals, and a fifth fireball cast and kept ----
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    const double fireball = CastAFireball(p);
    ASSERT_GE(fireball, 0);
    EXPECT_EQ(Count(p, "cFireball"), 5) << "twenty of the herald's twenty-one hit points";
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cSpellPage"), 0);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter59");
}

TEST(VictoryRun, Chapter60ToASwordAndTheVoidHerald)
{
    auto game = ChapterFrom("victory_run/chapter59");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 86);
    ASSERT_EQ(Count(p, "cFireball"), 5);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 0);
    ASSERT_EQ(Count(p, "cVoidHerald"), 0);

    // ---- the council's letter sold for the umbral mana the trade hub offers on day 86, and the
    // slotted blacksmith forges a sword from it and the last reagents ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cUmbralMana", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    WorkOn(p, p.cards_of("cBlacksmith").at(0).id, {{"cUmbralMana", 1}, {"cReagents", 1}}, "cSword");
    if (HasFatalFailure()) return;

    // ---- the witch takes the sword: a second point of attack, for the blow after the fireballs ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double sword = p.cards_of("cSword").at(0).id;
        ASSERT_TRUE(p.stack_onto(witch, sword)) << Describe(p.cards());
        ASSERT_TRUE(p.until([&] { return !p.exists(sword); }, 2000)) << "the sword is not taken\n" << Describe(p.cards());
        p.s().step(60);
        EXPECT_EQ(p.var(witch, "attackBonus").real(), 1);
        if (p.card(witch).state == "stacked") {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
            p.s().step(10);
        }
    }

    // ---- the Ancient Waypoint in the bottle village's free slot: that night it calls the herald ----
    const double waypoint = p.cards_of("cAncientWaypoint").at(0).id;
    ASSERT_TRUE(IntoSlot(p, waypoint, p.cards_of("cBottleVillage").at(0).id)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    ASSERT_TRUE(p.until([&] { return Count(p, "cVoidHerald") == 1; }, 4000)) << "the herald did not come";
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0; }, 8000)) << "the night never ended";
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 300)) << WhatHoldsPlay(p);
    EXPECT_EQ(p.count(object::oGameOver), 0) << "the witch fell";
    EXPECT_TRUE(p.global("ancientWaypointActivated").truthy());
    EXPECT_FALSE(p.exists(waypoint)) << "the waypoint has called the void";
    EXPECT_EQ(p.var(p.cards_of("cVoidHerald").at(0).id, "currentHP").real(), 21);
    EXPECT_EQ(p.global("currentDay").real(), 87);
    // The herald's night leaves the clock at its normal speed: it is sped up again.
    EXPECT_EQ(p.global("daySpeed").real(), 1);
    SpeedUpTheClock(p);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter60");
}

// The sword forged by the slotted blacksmith from umbral mana and reagents, and taken by the
// witch: a point of attack more.
void ForgeAndTakeASword(Player& p, double witch)
{
    SCOPED_TRACE("a sword");
    const double bonus = p.var(witch, "attackBonus").real();
    WorkOn(p, p.cards_of("cBlacksmith").at(0).id, {{"cUmbralMana", 1}, {"cReagents", 1}}, "cSword");
    if (::testing::Test::HasFatalFailure()) return;
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const double sword = p.cards_of("cSword").at(0).id;
    ASSERT_TRUE(p.stack_onto(witch, sword)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(sword); }, 2000)) << "the sword is not taken\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(p.var(witch, "attackBonus").real(), bonus + 1);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
}

// The trade hub's goods of the day, their keys in order.
std::vector<std::string> HubOffer(Player& p)
{
    std::vector<std::string> offer;
    for (const Card& c : p.cards_of("cTradeHubSlot")) offer.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(offer.begin(), offer.end());
    return offer;
}

// Each pile of the key carried whole to the Sell button by its bottom card (a pile of two may
// not give its top card up alone): it pays the value of every card in it.
void SellThePiles(Player& p, const std::string& key)
{
    SCOPED_TRACE("selling the piles of " + key);
    for (int guard = 0; guard < 8 && Count(p, key) > 0; ++guard) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        const std::vector<double> pile = StackOf(p, p.cards_of(key).at(0).id);
        for (double id : pile) ASSERT_EQ(p.card(id).key, key) << "a pile of others\n" << Describe(p.cards());
        const int value = p.var(pile.front(), "value").to_int() * int(pile.size());
        const int stardrops = Count(p, "cStardrop");
        double x = 0, y = 0;
        ASSERT_TRUE(p.bar_button("Sell", &x, &y));
        p.drag_to_gui(pile.front(), x, y);
        p.s().step(30);
        EXPECT_FALSE(p.exists(pile.front())) << "not sold\n" << Describe(p.cards());
        EXPECT_EQ(Count(p, "cStardrop"), stardrops + value);
    }
}

TEST(VictoryRun, Chapter61ThroughTheNightToTwoMoreSwords)
{
    auto game = ChapterFrom("victory_run/chapter60");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 87);
    ASSERT_EQ(Count(p, "cVoidHerald"), 1);
    ASSERT_EQ(Count(p, "cStardrop"), 2);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 1);

    // ---- the night, the herald standing (nothing sold or bought before it: the hub's goods of the
    // next day then hold the swords' materials) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cReagents", "cSpellPage", "cUmbralMana", "cVoidCore"}))
        << "the hub's goods of day 88";

    // ---- the letter, the potions and a crystal sold (the nexus in its box, a spell the Sell button
    // does not take, lying on a pile of potions, is laid in the open first); the hub's umbral mana
    // bought twice (a slot sells as often as it is paid) and its reagents once (two of them) ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, p.cards_of("cNexusInABox").at(0).id, 3400, 2500)) << Describe(p.cards());
    }
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", 8);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", std::max(0, 16 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 16) << Describe(p.cards());
    for (const char* k : {"cUmbralMana", "cUmbralMana", "cReagents"}) {
        BuyFromTheTrader(p, k, "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cUmbralMana"), 2);
    EXPECT_EQ(Count(p, "cReagents"), 2);

    // ---- two swords forged and taken: four points of attack ----
    for (int i = 0; i < 2; ++i) {
        ForgeAndTakeASword(p, witch);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 4);
    EXPECT_EQ(p.global("currentDay").real(), 88);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter61");
}

TEST(VictoryRun, Chapter62ToSixPointsOfAttack)
{
    auto game = ChapterFrom("victory_run/chapter61");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 89) << "the night fell as the run was loaded";
    ASSERT_EQ(Count(p, "cVoidHerald"), 1);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 3);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cReagents", "cSilverLight", "cSilversage", "cUmbralMana"}))
        << "the hub's goods of day 89";

    // ---- the potions, the chaos skull, the quarry's crystals, the Third Waypoint the Ancient
    // Waypoint fell back to (no more exploring is wanted) and a potion brewed meanwhile sold for
    // the hub's umbral mana, twice, and its reagents ----
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    Sell(p, "cChaosSkull");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", Count(p, "cCrystal"));
    if (HasFatalFailure()) return;
    Sell(p, "cThirdWaypoint");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", std::max(0, 16 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 16) << Describe(p.cards());
    for (const char* k : {"cUmbralMana", "cUmbralMana", "cReagents"}) {
        BuyFromTheTrader(p, k, "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }

    // ---- two swords forged and taken: six points of attack (the night falls meanwhile; her
    // armour and the altars make up the blows of the herald and the faerie fighter) ----
    for (int i = 0; i < 2; ++i) {
        ForgeAndTakeASword(p, witch);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 6);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 90);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 1);
    EndOfChapter(p, "victory_run/chapter62");
}

TEST(VictoryRun, Chapter63ThroughTheNightToEightPointsOfAttack)
{
    auto game = ChapterFrom("victory_run/chapter62");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 90);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 5);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cGemShard", "cMana", "cSilversage", "cUmbralMana"}))
        << "the hub's goods of day 90";

    // ---- the letter and three potions sold for the hub's umbral mana, bought three times and kept
    // (the swords' reagents are not offered today; with these sales the goods of day 91 hold them) ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", 3);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) {
        BuyFromTheTrader(p, "cUmbralMana", "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cUmbralMana"), 3);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cFrostCrystal", "cMana", "cReagents", "cSpellPage"}))
        << "the hub's goods of day 91";

    // ---- the letter, the potions and the salts sold for the hub's reagents, and two swords forged
    // and taken: eight points of attack ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    for (int guard = 0; guard < 2 && Count(p, "cStardrop") < 12; ++guard) {
        Sell(p, "cVoidSalts");
        if (HasFatalFailure()) return;
    }
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ForgeAndTakeASword(p, witch);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 8);
    EXPECT_EQ(Count(p, "cUmbralMana"), 1);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter63");
}

TEST(VictoryRun, Chapter64ThroughTwoNightsToTenPointsOfAttack)
{
    auto game = ChapterFrom("victory_run/chapter63");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 91);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 7);
    ASSERT_EQ(Count(p, "cUmbralMana"), 1);

    // ---- a crystal sold before nightfall; the hub's goods of day 92 hold reagents ----
    SellFromThePiles(p, "cCrystal", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cReagents", "cSilversage", "cVoidCore"}))
        << "the hub's goods of day 92";

    // ---- the letter, the potions and crystals sold for the reagents: a sword from them and the
    // umbral mana kept (nine points of attack), and the second reagents kept ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", std::max(0, 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    ForgeAndTakeASword(p, witch);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 9);
    EXPECT_EQ(Count(p, "cReagents"), 1);

    // ---- the night of the new moon, nothing sold before it (the hub's goods of day 93 then hold
    // umbral mana); the rift it leaves sold before it opens ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cSilverLight", "cSpellPage", "cUmbralMana", "cVoidSalts"}))
        << "the hub's goods of day 93";
    ASSERT_EQ(Count(p, "cSummonVoid"), 1) << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;

    // ---- potions and crystals sold for the hub's umbral mana, bought three times: a sword from one
    // and the reagents kept (ten points of attack), the other two kept for the next swords ----
    for (int i = 0; i < 3; ++i) {
        while (Count(p, "cStardrop") < 2 && !HasFailure())
            SellFromThePiles(p, Count(p, "cPotion") > 0 ? "cPotion" : "cCrystal", 1);
        if (HasFatalFailure()) return;
        BuyFromTheTrader(p, "cUmbralMana", "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    ForgeAndTakeASword(p, witch);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 10);
    EXPECT_EQ(Count(p, "cUmbralMana"), 2);
    EXPECT_EQ(p.global("currentDay").real(), 93);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter64");
}

TEST(VictoryRun, Chapter65ThroughTheNightToTwelvePointsOfAttack)
{
    auto game = ChapterFrom("victory_run/chapter64");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 93);
    ASSERT_EQ(p.var(witch, "attackBonus").real(), 9);
    ASSERT_EQ(Count(p, "cUmbralMana"), 2);

    // ---- the night, nothing sold before it (the hub's goods of day 94 then hold reagents) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cGemShard", "cMoondrop", "cReagents"}))
        << "the hub's goods of day 94";

    // ---- the letter, the potions and crystals sold for the reagents, and two swords from them and
    // the umbral mana kept: twelve points of attack, more than the hit points of any of the brood
    // the hives will send ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", std::max(0, 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    // The stardrops came down in one pile bunched into the bottom corner by the left wall: they are
    // laid anew in the open, a card at a time.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ForgeAndTakeASword(p, witch);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.var(witch, "attack").real() + p.var(witch, "attackBonus").real(), 12);
    EXPECT_EQ(Count(p, "cUmbralMana") + Count(p, "cReagents"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 94);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter65");
}

TEST(VictoryRun, Chapter66ToTheFaerieCityRazed)
{
    auto game = ChapterFrom("victory_run/chapter65");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 95) << "the night fell as the run was loaded";
    ASSERT_EQ(Count(p, "cVoidHerald"), 1);
    ASSERT_EQ(Count(p, "cFaerieCity0"), 1);
    ASSERT_EQ(Count(p, "cFaerieFighter"), 1);
    const double city = p.cards_of("cFaerieCity0").at(0).id;
    const double fighter = p.cards_of("cFaerieFighter").at(0).id;
    ASSERT_EQ(p.var(fighter, "currentHP").real(), 11);
    ASSERT_EQ(p.var(witch, "armor").real(), 1);
    const double hp = p.var(witch, "currentHP").real();

    // ---- the faerie fighter in the city's slot beaten at one blow of twelve: its blow back is
    // taken by her armour, whole again each day ----
    UncoverTheEnemy(p, fighter);
    if (HasFatalFailure()) return;
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(witch, fighter)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(fighter); }, 4000)) << "the fighter stands\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp);
    EXPECT_EQ(p.var(witch, "armor").real(), 0);
    EXPECT_GE(Count(p, "cChaosSkull"), 1) << "the chaos witch's skull for an enemy beaten";

    // ---- the witch, come down in the city's slot the fighter left, strikes the hostile city
    // itself until it falls: a city never strikes back ----
    const double slot = p.var(witch, "buildingSlotID").real();
    ASSERT_NE(slot, -1) << Describe(p.cards());
    EXPECT_EQ(p.var(slot, "originVillage").real(), city);
    ASSERT_TRUE(p.until([&] { return !p.exists(city); }, 6000)) << "the city stands\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_EQ(Count(p, "cFaerieCity0") + Count(p, "cFaerieFighter"), 0);
    EXPECT_TRUE(p.global("achDestroyFaerie").truthy());
    EXPECT_GE(Count(p, "cMoondrop"), 2) << "a fallen city leaves moondrops\n" << Describe(p.cards());
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    EXPECT_EQ(p.var(witch, "buildingSlotID").real(), -1);

    // ---- the night: the herald's blow alone (her armour, spent on the fighter, comes back the next
    // morning), the altars making it up; the trader comes ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 96);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cTrader"), 1);

    VillageKeptWhole(p, village, 1);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter66");
}

TEST(VictoryRun, Chapter67ThroughTheNightToSevenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter66");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 96);
    ASSERT_EQ(Count(p, "cFireball"), 5);
    ASSERT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);

    // ---- the letter, the fallen city's bones and moondrops, the chaos skull and potions sold for
    // the trader's two mana and two reagents, a fireball's materials but its page ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    for (const char* k : {"cBone", "cChaosSkull", "cMoondrop"}) {
        SellThePiles(p, k);
        if (HasFatalFailure()) return;
    }
    SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 20 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 20) << Describe(p.cards());
    // The stardrops came down in one pile bunched into the bottom corner by the left wall: they are
    // laid anew in the open, a card at a time.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    for (const char* k : {"cMana", "cReagents"}) {
        BuyFromTheTrader(p, k, "cTraderSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cMana"), 2);
    EXPECT_EQ(Count(p, "cReagents"), 2);

    // ---- the night, nothing more sold before it (the hub's goods of day 97 hold spell pages) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cMana", "cSpellPage", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 97";
    EXPECT_EQ(Count(p, "cTrader"), 0) << "the trader has left";

    // ---- potions, the salts and the idle bottle village sold for two spell pages; two mana from the
    // quarry's crystals (the last of them made the next morning), and two fireballs cast and kept ----
    SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 12 - Count(p, "cStardrop")));
    if (HasFatalFailure()) return;
    for (const char* k : {"cVoidSalts", "cBottleVillage"})
        if (Count(p, "cStardrop") < 12) {
            SellThePiles(p, k);
            if (HasFatalFailure()) return;
        }
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 7);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 98) << "the quarry's last crystals came after the night";

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter67");
}

TEST(VictoryRun, Chapter68ThroughTheNightToTwoFireballsManaAndPages)
{
    auto game = ChapterFrom("victory_run/chapter67");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 98);
    ASSERT_EQ(Count(p, "cFireball"), 7);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCouncilQuestGoldenWonder", "cCrystal", "cGemShard", "cMana"}))
        << "the hub's goods of day 98";

    // ---- the letter and the potions sold for the hub's two mana ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellThePiles(p, "cPotion");
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 8) << Describe(p.cards());
    // The stardrops, bunched in the corner by the left wall, are laid anew in the open (so at
    // each purchase of this chapter).
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cMana", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 2);

    // ---- the night, nothing more sold before it (the hub's goods of day 99 hold spell pages) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cFrostCrystal", "cSpellPage", "cVoidSalts"}))
        << "the hub's goods of day 99";

    // ---- the letter, potions and the gem forge sold for two spell pages, kept with the mana ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellThePiles(p, "cPotion");
    if (HasFatalFailure()) return;
    // The gem forge stands idle: no gem heart is wanted any more.
    Sell(p, "cGemForge");
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSpellPage"), 2);

    // ---- two more mana from the quarry's crystals: two fireballs' mana and pages, their reagents
    // still to come ----
    MakeMana(p, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 4);
    EXPECT_EQ(p.global("currentDay").real(), 99);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter68");
}

TEST(VictoryRun, Chapter69ThroughTheNightToNineFireballs)
{
    auto game = ChapterFrom("victory_run/chapter68");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 99);
    ASSERT_EQ(Count(p, "cFireball"), 7);
    ASSERT_EQ(Count(p, "cMana"), 4);
    ASSERT_EQ(Count(p, "cSpellPage"), 2);

    // ---- a crystal sold before nightfall; the hub's goods of day 100 hold reagents ----
    SellFromThePiles(p, "cCrystal", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cGemShard", "cMoondrop", "cReagents"}))
        << "the hub's goods of day 100";

    // ---- the letter, potions and the void workshop (the hub sells umbral mana for less than its
    // salts fetch) sold for two reagents, and two fireballs cast and kept: nine ----
    for (const char* k : {"cMessage", "cPotion", "cVoidWorkshop", "cCrystal"}) {
        if (Count(p, "cStardrop") >= 12) break;
        SellThePiles(p, k);
        if (HasFatalFailure()) return;
    }
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    // The stardrops, bunched in the corner by the left wall, are laid anew in the open.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 9);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 100);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter69");
}


TEST(VictoryRun, Chapter70ThroughTheNewMoonToManaAndReagents)
{
    auto game = ChapterFrom("victory_run/chapter69");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 100);
    ASSERT_EQ(Count(p, "cFireball"), 9);
    ASSERT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);

    // ---- the night, the new moon's, nothing sold before it (the hub's goods of day 101 hold
    // reagents); the rift it leaves sold before it opens ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cGemShard", "cReagents", "cUmbralMana", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 101";
    ASSERT_EQ(Count(p, "cSummonVoid"), 1) << Describe(p.cards());
    SellTheRift(p);
    if (HasFatalFailure()) return;

    // ---- the potions, the heal's blueprint and the idle herbalist (no heal is cast on this route:
    // the altars mend the witch) sold for the hub's two reagents ----
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    for (const char* k : {"cHealBlueprint", "cHerbalist"}) {
        Sell(p, k);
        if (HasFatalFailure()) return;
    }
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    // The stardrops, bunched in the corner by the left wall, are laid anew in the open.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cReagents"), 2);

    // ---- a mana from the quarry's crystals beside the one the extractor made in the night: a
    // fireball's mana, and the reagents of two, their pages still to come ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 2);
    EXPECT_EQ(Count(p, "cFireball"), 9);
    EXPECT_EQ(p.global("currentDay").real(), 101);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter70");
}

TEST(VictoryRun, Chapter71ThroughTwoNightsToTenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter70");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 101);
    ASSERT_EQ(Count(p, "cFireball"), 9);
    ASSERT_EQ(Count(p, "cMana"), 2);
    ASSERT_EQ(Count(p, "cReagents"), 2);

    // ---- a mana from the quarry's crystals, the night falling while they come, and nothing sold
    // before either night (the hub's goods of day 103 then hold spell pages) ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 3);
    EXPECT_EQ(p.global("currentDay").real(), 102);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cMoondrop", "cReagents", "cUmbralMana", "cVoidSalts"}))
        << "the hub's goods of day 102";
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cGemShard", "cSilversage", "cSpellPage", "cVoidCore"}))
        << "the hub's goods of day 103";

    // ---- the letter, the potions and the idle blacksmith (twelve points of attack are enough for
    // the brood) sold for two spell pages, and a fireball cast and kept (ten); the next one's
    // reagents and page kept ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    Sell(p, "cBlacksmith");
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    // The stardrops, bunched in the corner by the left wall, are laid anew in the open.
    Repile(p, StackOf(p, p.cards_of("cStardrop").at(0).id).front(), 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSpellPage"), 2);
    ASSERT_GE(CastAFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFireball"), 10);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 103);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter71");
}

TEST(VictoryRun, Chapter72ThroughTheNightToElevenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter71");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 103);
    ASSERT_EQ(Count(p, "cFireball"), 10);
    ASSERT_EQ(Count(p, "cMana"), 1);

    // ---- a crystal sold before nightfall; the hub's goods of day 104 hold reagents ----
    SellFromThePiles(p, "cCrystal", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cReagents", "cSilverLight", "cSilversage"}))
        << "the hub's goods of day 104";

    // ---- the letter and potions sold (the stardrops kept toward the next goods), a mana from the
    // quarry's crystals, and a fireball from it and the mana, reagents and page kept: eleven ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    ASSERT_GE(CastAFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFireball"), 11);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);
    EXPECT_GE(Count(p, "cStardrop"), 10) << "kept toward the next fireballs' goods";
    EXPECT_EQ(p.global("currentDay").real(), 104);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter72");
}

// The largest pile of stardrops laid anew in the open near the board point (a pile sold into comes
// down by the moon altars against the left wall, where a pile carried by its bottom card may come
// apart): the next purchase gathers the others onto it there.
void RepileTheStardrops(Player& p, double near_x, double near_y)
{
    double largest = -1;
    size_t most = 0;
    for (const Card& c : p.cards_of("cStardrop")) {
        const std::vector<double> pile = StackOf(p, c.id);
        if (pile.front() == c.id && pile.size() > most) {
            most = pile.size();
            largest = c.id;
        }
    }
    ASSERT_GE(largest, 0) << "no stardrops\n" << Describe(p.cards());
    Repile(p, largest, near_x, near_y);
}

TEST(VictoryRun, Chapter73ThroughThreeNightsToTwelveFireballs)
{
    auto game = ChapterFrom("victory_run/chapter72");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 104);
    ASSERT_EQ(Count(p, "cFireball"), 11);
    ASSERT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);

    // ---- the potions sold, and the stardrops, in two piles (the larger by the moon altars), laid
    // anew in the open and spent on the hub's two reagents (after which the goods of day 105 hold
    // spell pages, though the day brings too little to pay for them) ----
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    ASSERT_GE(Count(p, "cStardrop"), 12) << Describe(p.cards());
    RepileTheStardrops(p, 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cReagents"), 2);
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cFrostCrystal", "cSpellPage", "cVoidSalts"}))
        << "the hub's goods of day 105";

    // ---- a mana from the quarry's crystals, and the night with nothing sold before it (the hub's
    // goods of day 106 hold spell pages again) ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cCapri", "cSilverLight", "cSpellPage"}))
        << "the hub's goods of day 106";

    // ---- the letter sold, a second mana (the quarry brings three crystals a day), and the
    // alchemists' potions sold as they come until the pages' price is made: the night falls
    // meanwhile (the temple's blueprint, a wonder's, is not for sale), and the hub's goods of day
    // 107 hold spell pages too ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    while (Count(p, "cStardrop") < 12) {
        ASSERT_TRUE(p.until([&] {
            for (const Card& c : p.cards_of("cPotion"))
                if (c.state != "jump") return true;
            return false;
        }, 3000)) << "no potion comes\n" << Describe(p.cards());
        SellFromThePiles(p, "cPotion", std::min(Count(p, "cPotion"), 12 - Count(p, "cStardrop")));
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.global("currentDay").real(), 107);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cGemShard", "cMana", "cMoondrop", "cSpellPage"}))
        << "the hub's goods of day 107";

    // ---- two spell pages, and a fireball cast and kept (twelve); the next one's reagents and page
    // kept ----
    RepileTheStardrops(p, 3800, 3500);
    if (HasFatalFailure()) return;
    BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSpellPage"), 2);
    ASSERT_GE(CastAFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFireball"), 12);
    EXPECT_EQ(Count(p, "cMana"), 0);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter73");
}

TEST(VictoryRun, Chapter74ThroughTwoNightsToThirteenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter73");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 107);
    ASSERT_EQ(Count(p, "cFireball"), 12);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);

    // ---- two mana from the quarry's crystals (three a day: two nights fall while they come), the
    // potions sold as they gather (a pile of them left grows into the village's row and pushes it
    // against the wall), and a fireball from the mana and the reagents and page kept (thirteen);
    // the letter is kept toward the next goods ----
    for (int i = 0; i < 2; ++i) {
        MakeMana(p, 1);
        if (HasFatalFailure()) return;
        SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.global("currentDay").real(), 109) << "the quarry's crystals came slowly";
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cGemShard", "cMana", "cVoidSalts"}))
        << "the hub's goods of day 109";
    ASSERT_GE(CastAFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cFireball"), 13);
    EXPECT_EQ(Count(p, "cMana") + Count(p, "cReagents") + Count(p, "cSpellPage"), 0);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter74");
}


// A learned spell's blueprint taken out of the spellbook with a click on its row (released at
// once, so the card stays where the book puts it down); the new card, or -1.
double TakeFromTheSpellbook(Player& p, const std::string& key)
{
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return -1;
    p.press(knl::vk_tab);
    EXPECT_TRUE(p.until([&] { return p.var("oSpellbook", "spellbookOpen").truthy() && p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal"); }, 120));
    p.s().step(5);
    const std::vector<std::string> rows = ListKeys(p, p.var("oSpellbook", "sortedBlueprintKeys"));
    const auto it = std::find(rows.begin(), rows.end(), key);
    EXPECT_NE(it, rows.end()) << key << " is not in the spellbook";
    const int i = int(it - rows.begin());
    const double gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
    const double gy = p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y") + p.num("oSpellbook", "rowSpacing") * i;
    const int before = Count(p, key);
    p.gui_point(gx, gy);
    p.s().step(3);
    p.gui_click(gx, gy);
    p.s().step(3);
    p.press(knl::vk_tab);
    p.s().step(30);
    EXPECT_EQ(Count(p, key), before + 1) << "no " << key << " came out of the spellbook";
    return p.cards_of(key).back().id;
}


TEST(VictoryRun, Chapter75ToTenManaFromTheSpellbooksBlueprints)
{
    auto game = ChapterFrom("victory_run/chapter74");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 109);
    ASSERT_EQ(Count(p, "cFireball"), 13);
    ASSERT_EQ(Count(p, "cMana"), 0);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cGemShard", "cMana", "cVoidSalts"}))
        << "the hub's goods of day 109";

    // ---- the alchemist's blueprint taken out of the spellbook and sold, again and again, for forty
    // stardrops (a learned spell's blueprint comes out of the book whenever it is clicked, and
    // sells for its value): the board's own earnings, some five stardrops a day, no longer bound
    // the fireballs ----
    while (Count(p, "cStardrop") < 40) {
        const double card = TakeFromTheSpellbook(p, "cAlchemistBlueprint");
        if (HasFatalFailure()) return;
        SellCard(p, card);
        if (HasFatalFailure()) return;
    }

    // ---- the hub's mana, two for eight stardrops, bought five times: five fireballs' mana kept
    // (the quarry's crystals made one a day) ----
    for (int i = 0; i < 5; ++i) {
        BuyFromTheTrader(p, "cMana", "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cMana"), 10);
    EXPECT_EQ(p.global("currentDay").real(), 109);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter75");
}

// Stardrops made from the spellbook until there are at least `n`: a learned spell's blueprint taken
// out and sold, again and again.
void StardropsFromTheSpellbook(Player& p, int n, const std::string& key = "cAlchemistBlueprint")
{
    SCOPED_TRACE("stardrops from the spellbook");
    while (Count(p, "cStardrop") < n) {
        const double card = TakeFromTheSpellbook(p, key);
        if (::testing::Test::HasFatalFailure()) return;
        SellCard(p, card);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The stardrops in the largest pile.
int LargestPileOfStardrops(Player& p)
{
    size_t most = 0;
    for (const Card& c : p.cards_of("cStardrop")) {
        const std::vector<double> pile = StackOf(p, c.id);
        if (pile.front() == c.id) most = std::max(most, pile.size());
    }
    return int(most);
}

// Blueprints from the spellbook sold until one pile of stardrops holds `n`, so that a purchase
// takes that pile alone (the sales' stardrops come down in a pile by the left wall, beside which a
// smaller pile left there may lie out of reach).
void APileOfStardropsFromTheSpellbook(Player& p, int n)
{
    SCOPED_TRACE("a pile of stardrops from the spellbook");
    while (LargestPileOfStardrops(p) < n) {
        const double card = TakeFromTheSpellbook(p, "cAlchemistBlueprint");
        if (::testing::Test::HasFatalFailure()) return;
        SellCard(p, card);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(VictoryRun, Chapter76ThroughTwoNightsToSpellPagesAndReagents)
{
    auto game = ChapterFrom("victory_run/chapter75");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 109);
    ASSERT_EQ(Count(p, "cFireball"), 13);
    ASSERT_EQ(Count(p, "cMana"), 10);

    // ---- the night; the hub's goods of day 110 hold spell pages ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cMana", "cSilversage", "cSpellPage", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 110";

    // ---- the letter, the potions and the spellbook's blueprints sold for six spell pages ----
    Sell(p, "cMessage");
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cPotion", Count(p, "cPotion"));
    if (HasFatalFailure()) return;
    StardropsFromTheSpellbook(p, 36);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) {
        BuyFromTheTrader(p, "cSpellPage", "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cSpellPage"), 6);

    // ---- a mana from the quarry's crystals and a crystal sold before nightfall (after which the
    // hub's goods of day 111 hold reagents) ----
    MakeMana(p, 1);
    if (HasFatalFailure()) return;
    SellFromThePiles(p, "cCrystal", 1);
    if (HasFatalFailure()) return;
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cGemShard", "cReagents", "cVoidSalts"}))
        << "the hub's goods of day 111";

    // ---- the spellbook's blueprints sold for six reagents, a purchase at a time (a pile of three
    // purchases' stardrops reaches too far down the board to be carried whole): five fireballs'
    // materials in store ----
    for (int i = 0; i < 3; ++i) {
        APileOfStardropsFromTheSpellbook(p, 12);
        if (HasFatalFailure()) return;
        BuyFromTheTrader(p, "cReagents", "cTradeHubSlot");
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cReagents"), 6);
    EXPECT_EQ(Count(p, "cMana"), 11);
    EXPECT_EQ(p.global("currentDay").real(), 111);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter76");
}

TEST(VictoryRun, Chapter77ToEighteenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter76");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 111);
    ASSERT_EQ(Count(p, "cFireball"), 13);
    ASSERT_EQ(Count(p, "cMana"), 11);
    ASSERT_EQ(Count(p, "cReagents"), 6);
    ASSERT_EQ(Count(p, "cSpellPage"), 6);

    // ---- five fireballs cast from the materials in store and kept (a cast takes some three hundred
    // frames; the night falls after the second): eighteen ----
    for (int i = 0; i < 5; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 18);
    EXPECT_EQ(p.global("currentDay").real(), 112);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter77");
}


// Blueprints of a learned spell taken out of the spellbook at one opening, a click on its row for
// each (cheaper than opening the book for every one), and each sold; the stardrops come down in a
// pile by the left wall.
void SellFromTheSpellbook(Player& p, int n, int settle = 0, const std::string& key = "cAlchemistBlueprint")
{
    SCOPED_TRACE("blueprints from the spellbook sold");
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    std::set<double> before;
    for (const Card& c : p.cards_of(key)) before.insert(c.id);
    p.press(knl::vk_tab);
    ASSERT_TRUE(p.until([&] { return p.var("oSpellbook", "spellbookOpen").truthy() && p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal"); }, 120));
    p.s().step(5);
    const std::vector<std::string> rows = ListKeys(p, p.var("oSpellbook", "sortedBlueprintKeys"));
    const auto it = std::find(rows.begin(), rows.end(), key);
    ASSERT_NE(it, rows.end()) << key << " is not in the spellbook";
    const int i = int(it - rows.begin());
    const double gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
    const double gy = p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y") + p.num("oSpellbook", "rowSpacing") * i;
    p.gui_point(gx, gy);
    p.s().step(3);
    for (int k = 0; k < n; ++k) {
        p.gui_click(gx, gy);
        p.s().step(2);
    }
    p.press(knl::vk_tab);
    p.s().step(30);
    std::vector<double> made;
    for (const Card& c : p.cards_of(key))
        if (!before.count(c.id)) made.push_back(c.id);
    ASSERT_EQ(int(made.size()), n) << "the spellbook gave out another number of " << key;
    const int stardrops = Count(p, "cStardrop");
    double x = 0, y = 0;
    ASSERT_TRUE(p.bar_button("Sell", &x, &y));
    // Each carried to the Sell button as soon as the one before is gone: the stardrops are counted
    // once they have all come down.
    for (double id : made) {
        // Blueprints that came down on one another go to the button together.
        if (!p.exists(id)) continue;
        p.drag_to_gui(id, x, y);
        ASSERT_TRUE(p.until([&] { return !p.exists(id); }, 30)) << "not sold\n" << Describe(p.cards());
    }
    ASSERT_TRUE(p.until([&] { return Count(p, "cStardrop") == stardrops + 5 * n; }, 60)) << Describe(p.cards());
    // With `settle`, the pile by the wall is given that many frames to close up (a pile taken
    // before may come apart on the way to the hub).
    if (settle > 0) p.s().step(settle);
}

// The frames left of the day at the clock's speed.
double FramesLeftOfTheDay(Player& p)
{
    return (p.global("dayTimerMax").real() - p.global("dayTimer").real()) / p.global("daySpeed").real();
}

// The fireballs' materials bought from the hub's goods of the day, a purchase at a time, each paid
// from one pile of the spellbook's stardrops, until the night falls: each purchase goes to the
// material in shortest supply against `fireballs` more fireballs (mana counting half) that the
// day offers, at most `purchases` of them. Stardrops made as the night fell are kept for the next
// day.
void StockUpForFireballs(Player& p, int fireballs, double margin = 0, int purchases = 40, int settle = 0)
{
    SCOPED_TRACE("the day's goods for fireballs");
    const double day = p.global("currentDay").real();
    for (int guard = 0; guard < purchases; ++guard) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        if (p.global("currentDay").real() != day) return;
        const std::vector<std::string> offer = HubOffer(p);
        std::string pick;
        double shortest = 1e9;
        for (const auto& [key, per] : std::vector<std::pair<std::string, int>>{{"cMana", 2}, {"cReagents", 1}, {"cSpellPage", 1}}) {
            if (std::find(offer.begin(), offer.end(), key) == offer.end()) continue;
            const double have = double(Count(p, key)) / per;
            if (have < fireballs && have < shortest) {
                shortest = have;
                pick = key;
            }
        }
        if (pick.empty() || FramesLeftOfTheDay(p) < margin) return;
        double slot = -1;
        for (const Card& c : p.cards_of("cTradeHubSlot"))
            if (p.var(c.id, "tradeSlotKey").text() == pick) slot = c.id;
        const int price = p.var(slot, "tradeSlotValue").to_int();
        // The sales' stardrops come down in a pile by the left wall (what a purchase leaves lies in
        // small piles that may be out of reach).
        for (int more = 0; more < 4 && LargestPileOfStardrops(p) < price; ++more) {
            SellFromTheSpellbook(p, (price - LargestPileOfStardrops(p) + 4) / 5, settle);
            if (::testing::Test::HasFatalFailure()) return;
        }
        ASSERT_GE(LargestPileOfStardrops(p), price) << Describe(p.cards());
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        if (p.global("currentDay").real() != day) return;
        // The largest pile, by the left wall, is taken by its bottom card and let go on the slot;
        // among the small piles a purchase leaves, the careful grip may miss it: it is tried again.
        const int stardrops = Count(p, "cStardrop"), goods = Count(p, pick);
        for (int attempt = 0; attempt < 3 && Count(p, pick) == goods; ++attempt) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            double pile = -1;
            for (const Card& c : p.cards_of("cStardrop")) {
                const std::vector<double> stack = StackOf(p, c.id);
                if (stack.front() == c.id && int(stack.size()) == LargestPileOfStardrops(p)) pile = c.id;
            }
            const Card at = p.card(slot);
            ASSERT_TRUE(p.into_view(at.x, at.y));
            p.carry_to(pile, at.x, at.y + 40);
            p.s().step(60);
        }
        EXPECT_EQ(Count(p, "cStardrop"), stardrops - price) << Describe(p.cards());
        ASSERT_EQ(Count(p, pick), goods + p.var(slot, "tradeSlotAmount").to_int()) << Describe(p.cards());
    }
}

TEST(VictoryRun, Chapter78ToTheHubsReagentsAndSpellPagesOfDay112)
{
    auto game = ChapterFrom("victory_run/chapter77");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 112);
    ASSERT_EQ(Count(p, "cFireball"), 18);
    ASSERT_EQ(Count(p, "cMana"), 1);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(Count(p, "cSpellPage"), 1);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cReagents", "cSpellPage", "cUmbralMana", "cVoidSalts"}))
        << "the hub's goods of day 112";

    // ---- the spellbook's blueprints sold, three at an opening, for the hub's reagents and spell
    // pages by turns while the day leaves time for another purchase ----
    StockUpForFireballs(p, 17, 200);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cReagents"), 7);
    EXPECT_EQ(Count(p, "cSpellPage"), 5);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 112);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter78");
}

TEST(VictoryRun, Chapter79ThroughTheNightToTheHubsManaOfDay113)
{
    auto game = ChapterFrom("victory_run/chapter78");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 112);
    ASSERT_EQ(Count(p, "cFireball"), 18);
    ASSERT_EQ(Count(p, "cMana"), 1);

    // ---- the night; the hub's goods of day 113 hold mana (two for eight stardrops) and reagents ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cFrostCrystal", "cGemShard", "cMana", "cReagents"}))
        << "the hub's goods of day 113";

    // ---- the spellbook's blueprints sold for the hub's mana, five purchases (a sixth, the pile by
    // the left wall then lying among the small piles the purchases leave, is not taken whole) ----
    StockUpForFireballs(p, 17, 200, 5, 60);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 11);
    EXPECT_EQ(Count(p, "cReagents"), 7);
    EXPECT_EQ(Count(p, "cSpellPage"), 5);
    EXPECT_EQ(p.global("currentDay").real(), 113);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter79");
}

TEST(VictoryRun, Chapter80ThroughTheNightToTwentyThreeFireballs)
{
    auto game = ChapterFrom("victory_run/chapter79");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 113);
    ASSERT_EQ(Count(p, "cFireball"), 18);
    ASSERT_EQ(Count(p, "cMana"), 11);
    ASSERT_EQ(Count(p, "cReagents"), 7);
    ASSERT_EQ(Count(p, "cSpellPage"), 5);

    // ---- five fireballs cast from the materials in store and kept (the night falls during the
    // first): twenty-three ----
    for (int i = 0; i < 5; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 23);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 2);
    EXPECT_EQ(Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 114);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cFrostCrystal", "cGemShard", "cMana"}))
        << "the hub's goods of day 114";

    // ---- the rest of the day spent on the hub's mana: one purchase, the chapter ending before the
    // night ----
    StockUpForFireballs(p, 17, 450, 40, 60);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cMana"), 3);
    EXPECT_EQ(p.global("currentDay").real(), 114);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter80");
}

// The piles of the key's cards as the game groups them, by the top card their cards share, the
// largest first, each from its bottom card up. A purchase that takes the price from the top of a
// pile of stardrops may leave a card lying on a card of another pile as a pile of its own: it is
// one here too.
std::vector<std::vector<double>> PilesOf(Player& p, const std::string& key)
{
    std::map<double, std::vector<double>> by_top;
    for (const Card& c : p.cards_of(key)) by_top[c.top].push_back(c.id);
    std::vector<std::vector<double>> piles;
    for (auto& [top, rest] : by_top) {
        // From the card that lies on none of the others up, each the card below the next.
        std::vector<double> ids;
        double below = -4;
        while (!rest.empty()) {
            auto it = std::find_if(rest.begin(), rest.end(), [&](double c) {
                const double b = p.var(c, "cardBelow").real();
                return ids.empty() ? std::find(rest.begin(), rest.end(), b) == rest.end() : b == below;
            });
            if (it == rest.end()) it = rest.begin();
            below = *it;
            ids.push_back(*it);
            rest.erase(it);
        }
        piles.push_back(ids);
    }
    std::stable_sort(piles.begin(), piles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return piles;
}

std::vector<std::vector<double>> StardropPiles(Player& p) { return PilesOf(p, "cStardrop"); }

// The key's cards piled up, at most `per_pile` to a pile: the smallest pile the careful grip can
// take by its bottom card is carried onto the largest pile that has room for it, until none can
// be (the crowded board asks for room).
void PileUp(Player& p, const std::string& key, int per_pile)
{
    SCOPED_TRACE("the " + key + " piled up");
    std::set<double> refused;
    for (int guard = 0; guard < 60; ++guard) {
        const std::vector<std::vector<double>> piles = PilesOf(p, key);
        int target = -1, source = -1;
        for (int i = int(piles.size()) - 1; i >= 0 && source < 0; --i)
            if (!refused.count(piles[i].front()) && p.grippable(piles[i].front())) source = i;
        if (source < 0) return;
        for (int i = 0; i < int(piles.size()) && target < 0; ++i)
            if (i != source && int(piles[i].size() + piles[source].size()) <= per_pile) target = i;
        if (target < 0) return;
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        if (!p.drop_onto(piles[source].front(), piles[target].back())) refused.insert(piles[source].front());
        p.s().step(10);
    }
}

// The largest pile of stardrops whose bottom card the careful grip can take, from its bottom card
// up; empty when there is none.
std::vector<double> LargestGrippablePile(Player& p)
{
    for (const std::vector<double>& pile : StardropPiles(p))
        if (p.grippable(pile.front())) return pile;
    return {};
}

// The offer of the key bought from the trade hub `times` over, each paid with the largest pile of
// stardrops the careful grip can take, let go on the offer's slot, which takes the price from its
// top. A pile short of the price is first topped up with smaller piles carried onto it (the
// smallest first), or else with the spellbook's blueprints sold; a pile the careful grip misses
// among the small piles a purchase leaves is tried again.
void BuyFromTheHub(Player& p, const std::string& key, int times)
{
    SCOPED_TRACE("buying " + key + " at the trade hub");
    for (int i = 0; i < times; ++i) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        double slot = -1;
        for (const Card& c : p.cards_of("cTradeHubSlot"))
            if (p.var(c.id, "tradeSlotKey").text() == key) slot = c.id;
        ASSERT_GE(slot, 0) << "the hub does not offer " << key;
        const int price = p.var(slot, "tradeSlotValue").to_int();
        const int amount = p.var(slot, "tradeSlotAmount").to_int();
        std::set<double> refused;
        for (int guard = 0; guard < 20 && int(LargestGrippablePile(p).size()) < price; ++guard) {
            const std::vector<double> target = LargestGrippablePile(p);
            double source = -1;
            const std::vector<std::vector<double>> piles = StardropPiles(p);
            for (int k = int(piles.size()) - 1; k >= 0 && source < 0 && !target.empty(); --k)
                if (piles[k].front() != target.front() && !refused.count(piles[k].front()) && p.grippable(piles[k].front()))
                    source = piles[k].front();
            if (source < 0) {
                SellFromTheSpellbook(p, (price - int(target.size()) + 4) / 5, 60);
                if (::testing::Test::HasFatalFailure()) return;
                continue;
            }
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            if (!p.drop_onto(source, target.back())) refused.insert(source);
            p.s().step(10);
        }
        ASSERT_GE(int(LargestGrippablePile(p).size()), price) << Describe(p.cards());
        const int stardrops = Count(p, "cStardrop"), goods = Count(p, key);
        for (int attempt = 0; attempt < 3 && Count(p, key) == goods; ++attempt) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            const Card at = p.card(slot);
            ASSERT_TRUE(p.into_view(at.x, at.y));
            p.carry_to(LargestGrippablePile(p).at(0), at.x, at.y + 40);
            p.until([&] { return Count(p, key) != goods; }, 90);
        }
        EXPECT_EQ(Count(p, "cStardrop"), stardrops - price) << Describe(p.cards());
        ASSERT_EQ(Count(p, key), goods + amount) << Describe(p.cards());
    }
}

// The spellbook opened and the row of the key scrolled into its window with the mouse wheel (the
// book shows some nine rows at a time); the GUI point of the row's marker, where a click takes a
// blueprint out.
bool OpenTheSpellbookAt(Player& p, const std::string& key, double* gx, double* gy)
{
    p.press(knl::vk_tab);
    if (!p.until([&] { return p.var("oSpellbook", "spellbookOpen").truthy() && p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal"); }, 120))
        return false;
    p.s().step(5);
    const std::vector<std::string> rows = ListKeys(p, p.var("oSpellbook", "sortedBlueprintKeys"));
    const auto it = std::find(rows.begin(), rows.end(), key);
    if (it == rows.end()) return false;
    const int i = int(it - rows.begin());
    const auto row_y = [&] { return p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y") + p.num("oSpellbook", "rowSpacing") * i; };
    const double top = p.num("oSpellbook", "scroller_y"), bottom = top + p.num("oSpellbook", "scroller_height");
    *gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
    for (int guard = 0; guard < 12 && (row_y() > bottom - 40 || row_y() < top + 20); ++guard) {
        p.gui_point(*gx, (top + bottom) / 2);
        p.s().step(1);
        p.s().wheel(row_y() > bottom - 40 ? -1 : 1);
        p.s().step(1);
        p.until([&] { return std::abs(p.num("oSpellbook", "row1Y") - p.num("oSpellbook", "row1YTarget")) < 1; }, 60);
    }
    *gy = row_y();
    return *gy <= bottom - 40 && *gy >= top + 20;
}

// A blueprint of a learned spell taken out of the spellbook, its row scrolled into view first; the
// new card, or -1.
double ScrolledFromTheSpellbook(Player& p, const std::string& key)
{
    SCOPED_TRACE("a " + key + " from the spellbook");
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return -1;
    const int before = Count(p, key);
    double gx = 0, gy = 0;
    EXPECT_TRUE(OpenTheSpellbookAt(p, key, &gx, &gy)) << key << " does not show in the spellbook";
    p.gui_point(gx, gy);
    p.s().step(3);
    p.gui_click(gx, gy);
    p.s().step(3);
    p.press(knl::vk_tab);
    p.s().step(30);
    EXPECT_EQ(Count(p, key), before + 1) << "no " << key << " came out of the spellbook";
    return Count(p, key) > before ? p.cards_of(key).back().id : -1;
}

TEST(VictoryRun, Chapter81ThroughTheNightToAGemForge)
{
    auto game = ChapterFrom("victory_run/chapter80");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 114);
    ASSERT_EQ(Count(p, "cFireball"), 23);
    ASSERT_EQ(Count(p, "cVoidHerald"), 1);
    ASSERT_EQ(p.var(witch, "currentHP").real(), 10);

    // ---- the gem forge's blueprint taken out of the spellbook (its row scrolled into view) and the
    // forge built from four crystals, the night falling meanwhile: the first step toward an armory,
    // whose shields give the witch the armour the south asks for ----
    ASSERT_GE(ScrolledFromTheSpellbook(p, "cGemForgeBlueprint"), 0);
    if (HasFatalFailure()) return;
    Build(p, "cGemForgeBlueprint", {"cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "cGemForge");
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 115);
    EXPECT_EQ(Count(p, "cGemForge"), 1);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10) << "the herald's blow taken by her armour";
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCouncilQuestGoldenWonder", "cMana", "cSpellPage", "cUmbralMana"}))
        << "the hub's goods of day 115";
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    // ---- the fireballs, each lying on its own, piled up by sixes: the crowded board has little
    // room left to put a card down ----
    PileUp(p, "cFireball", 6);
    if (HasFatalFailure()) return;
    EXPECT_LE(PilesOf(p, "cFireball").size(), 6u) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cFireball"), 23);

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter81");
}

TEST(VictoryRun, Chapter82ThroughTheNightToTwentyFiveFireballs)
{
    auto game = ChapterFrom("victory_run/chapter81");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 115);
    ASSERT_EQ(Count(p, "cFireball"), 23);
    ASSERT_EQ(Count(p, "cMana"), 3);
    ASSERT_EQ(Count(p, "cReagents"), 2);
    ASSERT_EQ(Count(p, "cSpellPage"), 0);

    // ---- two mana and two spell pages from the hub, paid with the stardrops lying about (the
    // small piles carried onto the largest), and two fireballs cast from them and the reagents
    // kept (twenty-five), the night falling during the second with the herald standing ----
    BuyFromTheHub(p, "cMana", 1);
    if (HasFatalFailure()) return;
    BuyFromTheHub(p, "cSpellPage", 1);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 25);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents") + Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 116);
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);

    // ---- the goods of day 116 hold mana, reagents and a void core, and the trader has come with
    // mana and reagents too ----
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cMana", "cReagents", "cVoidCore"}))
        << "the hub's goods of day 116";
    std::vector<std::string> trader;
    for (const Card& c : p.cards_of("cTraderSlot")) trader.push_back(p.var(c.id, "tradeSlotKey").text());
    std::sort(trader.begin(), trader.end());
    EXPECT_EQ(trader, (std::vector<std::string>{"cCapri", "cMana", "cReagents", "cVoidSalts"})) << "the trader's goods";

    // ---- the village, pushed against the left wall meanwhile (its buildings off their slots),
    // carried away from it again, the trader come beside it carried off to the right first ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const double trader_village = p.cards_of("cTrader").at(0).id;
        const Card t = p.card(trader_village);
        p.carry_to(trader_village, t.x + 600, t.y + 150);
        p.s().step(60);
        EXPECT_GT(p.card(trader_village).x, t.x + 400) << Describe(p.cards());
    }
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const Card v = p.card(village);
        p.carry_to(village, v.x + 400, v.y);
        p.s().step(120);
        EXPECT_TRUE(AllInTheirSlots(p, village)) << Describe(p.cards());
    }

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter82");
}

TEST(VictoryRun, Chapter83ThroughTheNewMoonToReagentsAndMana)
{
    auto game = ChapterFrom("victory_run/chapter82");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 116);
    ASSERT_EQ(Count(p, "cFireball"), 25);
    ASSERT_EQ(Count(p, "cMana"), 1);
    ASSERT_EQ(Count(p, "cReagents"), 0);

    // ---- the hub's reagents and mana bought twice each (four reagents for heals and fireballs,
    // five mana), the stardrops lying about spent first ----
    for (const char* key : {"cReagents", "cReagents", "cMana", "cMana"}) {
        BuyFromTheHub(p, key, 1);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cReagents"), 4);
    EXPECT_EQ(Count(p, "cMana"), 5);
    EXPECT_EQ(p.global("currentDay").real(), 116);

    // ---- the new moon's night, the herald standing, and its rift sold before it opens; the goods
    // of day 117 hold silversage for the heal ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    SellTheRift(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cMana", "cSilversage", "cVoidCore"}))
        << "the hub's goods of day 117";

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter83");
}

TEST(VictoryRun, Chapter84ThroughTheNightToTwelveSilversage)
{
    auto game = ChapterFrom("victory_run/chapter83");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 117);
    ASSERT_EQ(Count(p, "cReagents"), 4);
    ASSERT_EQ(Count(p, "cSilversage"), 0);

    // ---- the hub's silversage bought four times: twelve, six heals' worth (a heal asks for two
    // and reagents, and mends two hit points) for the days the south strikes back ----
    BuyFromTheHub(p, "cSilversage", 4);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSilversage"), 12);
    EXPECT_EQ(p.global("currentDay").real(), 117);

    // ---- the night, the herald standing; the goods of day 118 hold spell pages ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cSilversage", "cSpellPage", "cVoidSalts"}))
        << "the hub's goods of day 118";

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter84");
}

TEST(VictoryRun, Chapter85ThroughTheNightToTwentySevenFireballs)
{
    auto game = ChapterFrom("victory_run/chapter84");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 118);
    ASSERT_EQ(Count(p, "cFireball"), 25);
    ASSERT_EQ(Count(p, "cMana"), 5);
    ASSERT_EQ(Count(p, "cReagents"), 4);
    ASSERT_EQ(Count(p, "cSilversage"), 12);

    // ---- two spell pages from the hub and two fireballs cast from them, the mana and two of the
    // reagents (twenty-seven); two reagents are kept for heals ----
    BuyFromTheHub(p, "cSpellPage", 1);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(CastAFireball(p), 0);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(Count(p, "cFireball"), 27);
    EXPECT_EQ(Count(p, "cMana"), 1);
    EXPECT_EQ(Count(p, "cReagents"), 2);
    EXPECT_EQ(Count(p, "cSpellPage"), 0);
    EXPECT_EQ(p.global("currentDay").real(), 118);

    // ---- the night, the herald standing; the goods of day 119 hold reagents and mana ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidHerald"), 1);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCouncilQuestGoldenWonder", "cCrystal", "cMana", "cReagents"}))
        << "the hub's goods of day 119";

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter85");
}

// The heal cast from its blueprint where it lies (taken out of the spellbook first when there is
// none on the board): two silversage and reagents on it, then the witch, who mends two hit points
// (no more than her whole); she is put apart from it after.
void CastAHeal(Player& p)
{
    SCOPED_TRACE("a heal");
    if (Count(p, "cHealBlueprint") == 0) {
        ASSERT_GE(ScrolledFromTheSpellbook(p, "cHealBlueprint"), 0);
        if (::testing::Test::HasFatalFailure()) return;
    }
    const double heal = p.cards_of("cHealBlueprint").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const double hp = p.var(witch, "currentHP").real();
    for (const auto& [key, n] : std::vector<std::pair<std::string, int>>{{"cSilversage", 2}, {"cReagents", 1}})
        for (int guard = 0; guard < 4 && OnItsStack(p, key, heal) < n; ++guard) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_TRUE(p.carry_one_onto(key, heal)) << Describe(p.cards());
        }
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.stack_onto(witch, heal)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.var(witch, "currentHP").real() > hp; }, 1000)) << "no heal\n" << Describe(p.cards());
    p.s().step(30);
    EXPECT_EQ(p.var(witch, "currentHP").real(), std::min(hp + 2, p.var(witch, "hp").real()));
    // The blueprint lies where the board is crowded: the witch is put down in the open to the right.
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(PutApartNear(p, witch, 4600, 3000)) << Describe(p.cards());
        p.s().step(10);
    }
}

// The top card of the smallest pile of fireballs: taken, it comes away alone.
double ATopFireball(Player& p)
{
    const std::vector<std::vector<double>> piles = PilesOf(p, "cFireball");
    return piles.empty() ? -1 : piles.back().back();
}

TEST(VictoryRun, Chapter86ThroughTheNightToTheHeraldBeatenAndTheSouthOpen)
{
    auto game = ChapterFrom("victory_run/chapter85");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.global("currentDay").real(), 119);
    ASSERT_EQ(Count(p, "cFireball"), 27);
    ASSERT_EQ(Count(p, "cReagents"), 2);
    ASSERT_EQ(Count(p, "cSilversage"), 12);
    ASSERT_EQ(Count(p, "cVoidHerald"), 1);

    // ---- the hub's reagents bought three times: eight, for the heals and fireballs to come ----
    BuyFromTheHub(p, "cReagents", 3);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cReagents"), 8);

    // ---- the herald: three fireballs (four each of its twenty-one hit points gone), then one blow
    // of the witch's twelve; it strikes back with four, her armour taking one ----
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    UncoverTheEnemy(p, herald);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) {
        Strike(p, ATopFireball(p), herald);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(p.var(herald, "currentHP").real(), 9);
    EXPECT_EQ(Count(p, "cFireball"), 24);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(witch, herald)) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return !p.exists(herald); }, 3000)) << "the herald stands\n" << Describe(p.cards());
    p.s().step(60);
    EXPECT_TRUE(p.global("voidHeraldDefeated").truthy());
    EXPECT_EQ(p.var(witch, "currentHP").real(), 7);
    EXPECT_EQ(p.var(witch, "armor").real(), 0);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }

    // ---- a heal (the blueprint taken out of the spellbook): nine hit points ----
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(witch, "currentHP").real(), 9);
    EXPECT_EQ(Count(p, "cSilversage"), 10);
    EXPECT_EQ(Count(p, "cReagents"), 7);

    // ---- the night holds no enemy, and the next morning the south opens: four hives, an ogre in
    // each one's slot, four void beasts, the icicle, and the void lord with his two guards ----
    ASSERT_TRUE(p.until([&] { return p.global("southExpansionsPerformed").real() == 1; }, 8000))
        << "the herald's fall opens the south";
    // The opening holds play while the camera shows the south.
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 2000)) << WhatHoldsPlay(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 120);
    EXPECT_EQ(p.var(witch, "currentHP").real(), 10);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cVoidHive"), 4);
    EXPECT_EQ(Count(p, "cVoidOgre"), 4);
    EXPECT_EQ(Count(p, "cVoidBeast"), 4);
    EXPECT_EQ(Count(p, "cVoidIcicle"), 1);
    EXPECT_EQ(Count(p, "cVoidShieldling"), 2);
    EXPECT_EQ(Count(p, "cVoidBoss"), 1);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cCrystal", "cGemShard", "cVoidCore"}))
        << "the hub's goods of day 120";

    VillageKeptWhole(p, village, 0);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter86");
}

// The witch carried onto the enemy where it stands (uncovered first) and the fight waited out:
// she strikes with twelve and it strikes back once, her armour first. Whether it is beaten.
bool Fight(Player& p, double enemy)
{
    SCOPED_TRACE("a fight with " + p.card(enemy).key);
    UncoverTheEnemy(p, enemy);
    if (::testing::Test::HasFatalFailure()) return false;
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return false;
    const double witch = p.cards_of("cWitch").at(0).id;
    const Card e = p.card(enemy);
    EXPECT_TRUE(p.into_view(e.x, e.y));
    if (!p.drop_onto(witch, enemy)) {
        ADD_FAILURE() << "the witch is not on the enemy\n" << Describe(p.cards());
        return false;
    }
    if (!p.until([&] { return !p.exists(enemy); }, 2000)) {
        ADD_FAILURE() << "the enemy stands\n" << Describe(p.cards());
        return false;
    }
    p.s().step(30);
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return false;
        EXPECT_TRUE(p.put_apart(witch)) << Describe(p.cards());
        p.s().step(10);
    }
    return true;
}

// Fireballs from the tops of their piles thrown at the enemy until it is beaten or `n` are spent.
void Burn(Player& p, double enemy, int n)
{
    for (int i = 0; i < n && p.exists(enemy); ++i) {
        Strike(p, ATopFireball(p), enemy);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(VictoryRun, Chapter87ThroughTheSouthsFirstDayToTheBeastsAndGuardsBeaten)
{
    auto game = ChapterFrom("victory_run/chapter86");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 120);
    ASSERT_EQ(Count(p, "cFireball"), 24);
    ASSERT_EQ(hp(), 10);
    ASSERT_EQ(Count(p, "cSilversage"), 10);
    ASSERT_EQ(Count(p, "cReagents"), 7);

    // ---- the icicle burnt with two fireballs (a blow of the witch's would freeze her) ----
    Burn(p, p.cards_of("cVoidIcicle").at(0).id, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidIcicle"), 0);
    EXPECT_EQ(Count(p, "cFireball"), 22);

    // ---- the four beasts beaten by the witch, a blow each (each strikes back with two, her armour
    // taking one of the first), and the void lord's two guards (each strikes back with one); a heal
    // whenever she is down to six hit points ----
    int heals = 0;
    for (const char* key : {"cVoidBeast", "cVoidBeast", "cVoidBeast", "cVoidBeast", "cVoidShieldling", "cVoidShieldling"}) {
        ASSERT_TRUE(Fight(p, p.cards_of(key).at(0).id));
        if (HasFatalFailure()) return;
        if (hp() <= 6) {
            CastAHeal(p);
            if (HasFatalFailure()) return;
            ++heals;
        }
    }
    EXPECT_EQ(Count(p, "cVoidBeast") + Count(p, "cVoidShieldling"), 0);
    EXPECT_EQ(heals, 3);
    EXPECT_EQ(hp(), 7);
    EXPECT_EQ(Count(p, "cSilversage"), 4);
    EXPECT_EQ(Count(p, "cReagents"), 4);
    EXPECT_EQ(p.global("currentDay").real(), 120);

    // ---- the night: the void lord and the four ogres in the hives' slots strike, one blow each,
    // the altars mending two first; her armour comes back in the morning ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 4);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cVoidOgre"), 4) << "a hive whose slot holds its ogre breeds nothing";
    EXPECT_EQ(Count(p, "cVoidHive"), 4);
    EXPECT_EQ(Count(p, "cVoidBoss"), 1);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cCrystal", "cMana", "cMoondrop"}))
        << "the hub's goods of day 121";

    VillageKeptWhole(p, village, 6);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter87");
}

TEST(VictoryRun, Chapter88ThroughTheSouthsSecondDayToTheVoidLordBeaten)
{
    auto game = ChapterFrom("victory_run/chapter87");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 121);
    ASSERT_EQ(hp(), 4);
    ASSERT_EQ(Count(p, "cFireball"), 22);
    ASSERT_EQ(Count(p, "cSilversage"), 4);
    ASSERT_EQ(Count(p, "cReagents"), 4);

    // ---- a heal, then the void lord, open to blows since his guards fell: four fireballs and the
    // witch's blow (he strikes back with three, her armour taking one), and a heal ----
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 6);
    const double boss = p.cards_of("cVoidBoss").at(0).id;
    Burn(p, boss, 4);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(boss, "currentHP").real(), 9);
    ASSERT_TRUE(Fight(p, boss));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cVoidBoss"), 0);
    EXPECT_EQ(hp(), 4);
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 6);
    EXPECT_EQ(Count(p, "cFireball"), 18);
    EXPECT_EQ(Count(p, "cSilversage"), 0);
    EXPECT_EQ(Count(p, "cReagents"), 2);
    EXPECT_EQ(p.global("currentDay").real(), 121);

    // ---- the night, the four ogres in the hives' slots striking (a hive razed from its slot takes
    // some seven hundred frames, more than the day had left: the night would have bred its slot
    // anew and thrown the witch out) ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 4);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cVoidOgre"), 4);
    EXPECT_EQ(Count(p, "cVoidHive"), 4);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cMana", "cSilverLight", "cUmbralMana"}))
        << "the hub's goods of day 122";

    VillageKeptWhole(p, village, 6);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter88");
}

// The slot of a southern hive (-1 when there is none) and what stands in it (-1 when nothing).
double HiveSlot(Player& p, double hive, double* held = nullptr)
{
    for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() != hive) continue;
        if (held) *held = p.var(s, "slottedBuildingID").real();
        return s;
    }
    return -1;
}

// The witch carried into the hive's slot, its ogre beaten already: from there she strikes the hive
// (which never strikes back) until it falls.
void IntoTheHive(Player& p, double hive)
{
    SCOPED_TRACE("the witch into a hive's slot");
    double held = -1;
    const double slot = HiveSlot(p, hive, &held);
    ASSERT_GE(slot, 0) << "the hive has no slot";
    ASSERT_TRUE(p.until([&] { return p.var(slot, "slottedBuildingID").real() == -1; }, 60)) << "the slot holds its ogre";
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.into_view(p.var(slot, "x").real(), p.var(slot, "y").real()));
    p.carry_to(witch, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(10);
    ASSERT_EQ(p.var(witch, "buildingSlotID").real(), slot) << Describe(p.cards());
}

TEST(VictoryRun, Chapter89ThroughTheSouthsThirdDayToTwoHivesRazed)
{
    auto game = ChapterFrom("victory_run/chapter88");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 122);
    ASSERT_EQ(hp(), 4);
    ASSERT_EQ(Count(p, "cFireball"), 18);
    ASSERT_EQ(Count(p, "cVoidHive"), 4);

    // ---- two hives razed: each one's ogre burnt with two fireballs (the second while the witch
    // razes the first), and the witch in the slot it leaves until the hive falls ----
    const std::vector<Card> hives = p.cards_of("cVoidHive");
    const double first = hives.at(0).id, second = hives.at(1).id;
    double ogre1 = -1, ogre2 = -1;
    HiveSlot(p, first, &ogre1);
    HiveSlot(p, second, &ogre2);
    ASSERT_TRUE(ogre1 != -1 && ogre2 != -1);
    Burn(p, ogre1, 2);
    if (HasFatalFailure()) return;
    IntoTheHive(p, first);
    if (HasFatalFailure()) return;
    Burn(p, ogre2, 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return !p.exists(first); }, 2000)) << "the hive stands\n" << Describe(p.cards());
    p.s().step(30);
    IntoTheHive(p, second);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return !p.exists(second); }, 2000)) << "the hive stands\n" << Describe(p.cards());
    p.s().step(30);
    EXPECT_EQ(Count(p, "cVoidHive"), 2);
    EXPECT_EQ(Count(p, "cRuinedFoundation"), 2) << "a razed hive leaves a ruined foundation";
    EXPECT_EQ(Count(p, "cFireball"), 14);
    EXPECT_EQ(hp(), 4) << "a hive never strikes back";
    EXPECT_EQ(p.global("currentDay").real(), 122);

    // ---- the night, the two ogres left striking, her armour (untouched by the day) taking one
    // blow and the altars mending two ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 5);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(Count(p, "cVoidOgre"), 2);
    EXPECT_EQ(Count(p, "cVoidHive"), 2);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCrystal", "cMoondrop", "cReagents", "cSpellPage"}))
        << "the hub's goods of day 123";

    VillageKeptWhole(p, village, 5);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter89");
}

TEST(VictoryRun, Chapter90ThroughTheSouthsFourthDayToTheLastHivesRazedAndTheVoidKing)
{
    auto game = ChapterFrom("victory_run/chapter89");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 123);
    ASSERT_EQ(hp(), 5);
    ASSERT_EQ(Count(p, "cFireball"), 14);
    ASSERT_EQ(Count(p, "cVoidHive"), 2);

    // ---- the last two hives razed as the two before ----
    const std::vector<Card> hives = p.cards_of("cVoidHive");
    const double first = hives.at(0).id, second = hives.at(1).id;
    double ogre1 = -1, ogre2 = -1;
    HiveSlot(p, first, &ogre1);
    HiveSlot(p, second, &ogre2);
    ASSERT_TRUE(ogre1 != -1 && ogre2 != -1);
    Burn(p, ogre1, 2);
    if (HasFatalFailure()) return;
    IntoTheHive(p, first);
    if (HasFatalFailure()) return;
    Burn(p, ogre2, 2);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return !p.exists(first); }, 2000)) << "the hive stands\n" << Describe(p.cards());
    p.s().step(30);
    IntoTheHive(p, second);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return !p.exists(second); }, 2000)) << "the hive stands\n" << Describe(p.cards());
    p.s().step(30);
    EXPECT_EQ(Count(p, "cVoidHive") + Count(p, "cVoidOgre"), 0);
    EXPECT_EQ(Count(p, "cFireball"), 10);
    EXPECT_EQ(p.global("currentDay").real(), 123);

    // ---- the first night with no hive in the south calls the void king and his two arms (the
    // camera's visit to them holds play a while) ----
    ASSERT_TRUE(p.until([&] { return Count(p, "cVoidKing2") == 1; }, 6000)) << "the void king did not come";
    ASSERT_TRUE(p.until([&] { return !p.global("playerPaused").truthy(); }, 3000)) << WhatHoldsPlay(p);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 124);
    EXPECT_EQ(p.global("southExpansionsPerformed").real(), 2);
    EXPECT_EQ(Count(p, "cVoidKing1"), 1);
    EXPECT_EQ(Count(p, "cVoidKing3"), 1);
    const double king = p.cards_of("cVoidKing2").at(0).id;
    EXPECT_FALSE(p.var(king, "stackable").truthy()) << "the king cannot be struck while an arm can";
    EXPECT_EQ(p.count(object::oGameOver), 0);
    EXPECT_EQ(hp(), 7) << "no enemy struck in the night; the altars mended two";
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cGemShard", "cSilversage", "cVoidSalts"}))
        << "the hub's goods of day 124";

    VillageKeptWhole(p, village, 3);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter90");
}



TEST(VictoryRun, Chapter91ThroughTheVoidKingsFirstNightToSixSilversageAndAHeal)
{
    auto game = ChapterFrom("victory_run/chapter90");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 124);
    ASSERT_EQ(hp(), 7);
    ASSERT_EQ(Count(p, "cFireball"), 10);
    ASSERT_EQ(Count(p, "cReagents"), 2);
    const double arm1 = p.cards_of("cVoidKing1").at(0).id, king = p.cards_of("cVoidKing2").at(0).id,
                 arm3 = p.cards_of("cVoidKing3").at(0).id;

    // ---- the stardrops' pile by the left wall lies so far south that, seen together with the hub,
    // its bottom card is under the button bar: it is carried up first, where the hub is in reach ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        const std::vector<double> pile = PilesOf(p, "cStardrop").front();
        const Card b = p.card(pile.front());
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(3400, 4300, &x, &y)) << Describe(p.cards());
        ASSERT_TRUE(p.into_view(b.x, b.y));
        p.carry_to(pile.front(), x, y);
        p.s().step(30);
    }

    // ---- the hub's silversage bought twice (six) and a heal: nine hit points ----
    BuyFromTheHub(p, "cSilversage", 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(p, "cSilversage"), 6);
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 9);
    EXPECT_EQ(Count(p, "cSilversage"), 4);
    EXPECT_EQ(Count(p, "cReagents"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 124);

    // ---- the new moon's night, the king and both arms striking (the fireballs are kept: a beaten
    // arm stands up again at nightfall while the king stands, so all three must fall in one day);
    // its rift sold before it opens. The goods of day 125 hold reagents and spell pages ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    SellTheRift(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 125);
    EXPECT_EQ(hp(), 5);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(p.var(arm1, "currentHP").real() + p.var(king, "currentHP").real() + p.var(arm3, "currentHP").real(), 67);
    EXPECT_EQ(Count(p, "cFireball"), 10);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cCapri", "cReagents", "cSpellPage", "cWitchsMarkBlueprint"}))
        << "the hub's goods of day 125";

    VillageKeptWhole(p, village, 5);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter91");
}

} // namespace



namespace {
// The top of the smallest pile of fireballs lying on nothing else (one thrown a moment ago lies on
// its enemy as a pile of its own); -1 when there is none.
double AFreeFireball(Player& p)
{
    std::set<double> taken;
    for (const Card& c : p.cards())
        if (c.key != "cFireball") taken.insert(c.top);
    double fireball = -1;
    for (const std::vector<double>& pile : PilesOf(p, "cFireball"))
        if (!taken.count(p.card(pile.front()).top)) fireball = pile.back();
    return fireball;
}

// Between other moves: a fireball carried onto each enemy of the list that still has throws left
// and has none on it now (the throw strikes while the next move is made).
void KeepBurning(Player& p, std::vector<std::pair<double, int>>& targets)
{
    for (auto& [e, n] : targets) {
        if (n <= 0 || !p.exists(e) || p.var(e, "currentHP").real() <= 0 || !p.var(e, "stackable").truthy()) continue;
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        bool busy = false;
        for (const Card& c : p.cards_of("cFireball"))
            if (c.top == p.card(e).top) busy = true;
        if (busy) continue;
        const double fireball = AFreeFireball(p);
        ASSERT_GE(fireball, 0) << "out of fireballs\n" << Describe(p.cards());
        const Card t = p.card(e);
        EXPECT_TRUE(p.into_view(t.x, t.y));
        p.carry_to(fireball, t.x, t.y);
        p.s().step(2);
        if (p.exists(fireball) && p.card(fireball).top == p.card(e).top) --n;
    }
}
}

namespace {
// Fireballs thrown at several enemies at once: whenever one of them that can be struck and still
// has throws left has no fireball on its stack, the top fireball of the smallest pile is carried
// onto it.
void BurnTogether(Player& p, std::vector<std::pair<double, int>> targets, int frames, int poll = 10)
{
    const int end = p.s().frame() + frames;
    const auto open = [&](double e) { return p.exists(e) && p.var(e, "currentHP").real() > 0 && p.var(e, "stackable").truthy(); };
    for (;;) {
        // Until every throw is made and has struck.
        bool left = false;
        for (auto& [e, n] : targets) {
            if (n > 0 && open(e)) left = true;
            if (p.exists(e))
                for (const Card& c : p.cards_of("cFireball"))
                    if (c.top == p.card(e).top) left = true;
        }
        if (!left || p.s().frame() > end) return;
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        for (auto& [e, n] : targets) {
            if (n <= 0 || !open(e)) continue;
            const double top = p.card(e).top;
            bool busy = false;
            for (const Card& c : p.cards_of("cFireball")) if (c.top == top) busy = true;
            if (busy) continue;
            const double fireball = AFreeFireball(p);
            ASSERT_GE(fireball, 0) << "out of fireballs\n" << Describe(p.cards());
            const Card t = p.card(e);
            p.into_view(t.x, t.y);  // near the south edge the camera may stop short of it
            p.carry_to(fireball, t.x, t.y);
            p.s().step(2);
            if (p.exists(fireball) && p.card(fireball).top == p.card(e).top) --n;
        }
        p.s().step(poll);
    }
}
}



namespace {
// The slotted extractor kept at work: when no crystal lies on it, three more are carried onto it
// from the top of the largest pile of them that has three (a card taken from a pile brings the
// cards lying on it along).
void FeedTheExtractor(Player& p)
{
    const double extractor = p.cards_of("cManaExtractor").at(0).id;
    if (OnItsStack(p, "cCrystal", extractor) > 0) return;
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return;
    const double target_top = p.card(extractor).top;
    for (const std::vector<double>& pile : PilesOf(p, "cCrystal")) {
        if (p.card(pile.front()).top == target_top || pile.size() < 3) continue;
        const double take = pile[pile.size() - 3];
        if (!p.grippable(take)) continue;
        EXPECT_TRUE(p.stack_onto(take, extractor)) << Describe(p.cards());
        p.s().step(5);
        EXPECT_EQ(OnItsStack(p, "cCrystal", extractor), 3) << Describe(p.cards());
        return;
    }
    ADD_FAILURE() << "no pile of three crystals\n" << Describe(p.cards());
}

// The stardrops of the spellbook's blueprints sold (`n` of them), each pile of them carried up
// from by the left wall, where seen together with the hub its bottom card lies under the button
// bar, to the open ground south of the village.
void StardropsCarriedUp(Player& p, int n, const std::set<double>* kept = nullptr, int settle = 60)
{
    SCOPED_TRACE("stardrops carried up");
    std::set<double> before;
    if (kept) before = *kept;
    else
        for (const Card& c : p.cards_of("cStardrop")) before.insert(c.id);
    // A few at a time: many at an opening come down on one another, out of the careful grip's reach.
    for (int left = n; left > 0; left -= 5) {
        const int k = std::min(left, 5);
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        std::set<double> blueprints;
        for (const Card& c : p.cards_of("cAlchemistBlueprint")) blueprints.insert(c.id);
        // The book may have been scrolled away from the alchemist's row since.
        double gx = 0, gy = 0;
        ASSERT_TRUE(OpenTheSpellbookAt(p, "cAlchemistBlueprint", &gx, &gy));
        p.gui_point(gx, gy);
        p.s().step(3);
        for (int i = 0; i < k; ++i) {
            p.gui_click(gx, gy);
            p.s().step(2);
        }
        p.press(knl::vk_tab);
        p.s().step(30);
        const int stardrops = Count(p, "cStardrop");
        double x = 0, y = 0;
        ASSERT_TRUE(p.bar_button("Sell", &x, &y));
        int sold = 0;
        for (const Card& c : p.cards_of("cAlchemistBlueprint")) {
            if (blueprints.count(c.id) || !p.exists(c.id)) continue;
            p.drag_to_gui(c.id, x, y);
            ASSERT_TRUE(p.until([&] { return !p.exists(c.id); }, 30)) << "not sold\n" << Describe(p.cards());
            ++sold;
        }
        ASSERT_TRUE(p.until([&] { return Count(p, "cStardrop") == stardrops + 5 * k; }, 60)) << Describe(p.cards());
        p.s().step(settle);
    }
    for (int guard = 0; guard < 8; ++guard) {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<double> pile;
        for (const std::vector<double>& candidate : PilesOf(p, "cStardrop"))
            if (!before.count(candidate.front()) && candidate.size() > pile.size()) pile = candidate;
        if (pile.empty()) return;
        const Card b = p.card(pile.front());
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(3400, 4300, &x, &y)) << Describe(p.cards());
        ASSERT_TRUE(p.into_view(b.x, b.y));
        p.carry_to(pile.front(), x, y);
        p.s().step(30);
        for (double id : pile) before.insert(id);
    }
}
}

namespace {
// The chaos witch's flameblood cast from its blueprint where it lies (taken out of the spellbook
// first when there is none on the board): a chaos skull and a mana on it, then the witch, who makes
// a fireball of them and burns herself for one hit point; she is put apart from it after. Answers
// the new fireball, or -1.
double CastAFlamebloodFireball(Player& p)
{
    SCOPED_TRACE("a flameblood fireball");
    if (Count(p, "cFlamebloodBlueprint") == 0) {
        const double made = ScrolledFromTheSpellbook(p, "cFlamebloodBlueprint");
        if (made < 0 || ::testing::Test::HasFatalFailure()) return -1;
        // It comes out where the board is crowded: it is put down in the open to the right.
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return -1;
        EXPECT_TRUE(PutApartNear(p, made, 4600, 3200)) << Describe(p.cards());
    }
    // Counted by their ids: one thrown meanwhile may be spent as the new one comes.
    std::set<double> before;
    for (const Card& c : p.cards_of("cFireball")) before.insert(c.id);
    const auto made = [&] {
        for (const Card& c : p.cards_of("cFireball"))
            if (!before.count(c.id)) return c.id;
        return -1.0;
    };
    const double blueprint = p.cards_of("cFlamebloodBlueprint").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const double hp = p.var(witch, "currentHP").real();
    for (const char* key : {"cChaosSkull", "cMana"})
        for (int guard = 0; guard < 4 && OnItsStack(p, key, blueprint) < 1; ++guard) {
            ReadyToPlay(p);
            if (::testing::Test::HasFatalFailure()) return -1;
            // A skull taken from the top of its pile comes away alone.
            const std::vector<std::vector<double>> piles = PilesOf(p, key);
            double one = -1;
            for (const std::vector<double>& pile : piles)
                if (p.card(pile.front()).top != p.card(blueprint).top && p.grippable(pile.back())) one = pile.back();
            EXPECT_GE(one, 0) << Describe(p.cards());
            if (one < 0) return -1;
            EXPECT_TRUE(p.stack_onto(one, blueprint)) << Describe(p.cards());
        }
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return -1;
    EXPECT_TRUE(p.stack_onto(witch, blueprint)) << Describe(p.cards());
    if (!p.until([&] { return made() >= 0; }, 600)) {
        ADD_FAILURE() << "no fireball\n" << Describe(p.cards());
        return -1;
    }
    p.s().step(30);
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp - 1) << "the flameblood burns the chaos witch for one";
    const double fireball = made();
    if (p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return -1;
        EXPECT_TRUE(PutApartNear(p, witch, 4600, 3000)) << Describe(p.cards());
        p.s().step(10);
    }
    return fireball;
}
}

TEST(VictoryRun, Chapter92ThroughTheNightToTheArmsWornDown)
{
    auto game = ChapterFrom("victory_run/chapter91");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 125);
    ASSERT_EQ(hp(), 5);
    ASSERT_EQ(Count(p, "cFireball"), 10);
    ASSERT_EQ(Count(p, "cSilversage"), 4);
    ASSERT_EQ(Count(p, "cReagents"), 1);
    ASSERT_EQ(Count(p, "cMana"), 1);
    const double arm1 = p.cards_of("cVoidKing1").at(0).id, king = p.cards_of("cVoidKing2").at(0).id,
                 arm3 = p.cards_of("cVoidKing3").at(0).id;

    // ---- the arms worn down, not beaten, between the other moves: five fireballs on the left (two
    // of its twenty-two hit points left) and one on the right; the extractor kept at work ----
    std::vector<std::pair<double, int>> burning = {{arm1, 5}, {arm3, 1}};
    FeedTheExtractor(p);
    if (HasFatalFailure()) return;
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;

    // ---- a fireball from the flameblood and the mana kept (a hit point of the witch's), a heal,
    // the hub's reagents bought twice (for tomorrow's heals too), a second heal, and a second
    // flameblood fireball from the extractor's mana: seven hit points for the night, twelve
    // fireballs in all ----
    ASSERT_GE(CastAFlamebloodFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 4);
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 6);
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;
    StardropsCarriedUp(p, 5);
    if (HasFatalFailure()) return;
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;
    BuyFromTheHub(p, "cReagents", 2);
    if (HasFatalFailure()) return;
    // Three of the alchemist's blueprints taken out of the spellbook while it is open to hand, to
    // be sold tomorrow for the silversage.
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        double gx = 0, gy = 0;
        ASSERT_TRUE(OpenTheSpellbookAt(p, "cAlchemistBlueprint", &gx, &gy));
        p.gui_point(gx, gy);
        p.s().step(3);
        for (int i = 0; i < 3; ++i) {
            p.gui_click(gx, gy);
            p.s().step(2);
        }
        p.press(knl::vk_tab);
        p.s().step(30);
    }
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;
    CastAHeal(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 8);
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return Count(p, "cMana") >= 1; }, 600)) << "the extractor makes no mana";
    ASSERT_GE(CastAFlamebloodFireball(p), 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(hp(), 7);
    BurnTogether(p, burning, 3000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(arm1, "currentHP").real(), 2);
    EXPECT_EQ(p.var(arm3, "currentHP").real(), 21);
    EXPECT_EQ(Count(p, "cFireball"), 6);

    // ---- the night of nine strikers, her armour taking one blow and the altars mending two: one
    // hit point left; the arms keep their wounds, and the goods of day 126 hold silversage ----
    LiveThroughANight(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.global("currentDay").real(), 126);
    EXPECT_EQ(hp(), 1);
    EXPECT_EQ(p.var(witch, "armor").real(), 1);
    EXPECT_EQ(p.var(arm1, "currentHP").real(), 2);
    EXPECT_EQ(p.var(arm3, "currentHP").real(), 21);
    EXPECT_EQ(p.var(king, "currentHP").real(), 20);

    EXPECT_EQ(Count(p, "cReagents"), 3);
    EXPECT_EQ(Count(p, "cAlchemistBlueprint"), 3);
    EXPECT_EQ(HubOffer(p), (std::vector<std::string>{"cBone", "cCapri", "cCrystal", "cSilversage"}))
        << "the hub's goods of day 126";

    VillageKeptWhole(p, village, 9);
    ReadyToPlay(p);
    if (HasFatalFailure()) return;
    EndOfChapter(p, "victory_run/chapter92");
}

namespace {
// The witch carried onto the enemy where it stands (uncovered first): she strikes with twelve, it
// strikes back, and she strikes again for as long as its blow would leave her standing, until it is
// beaten or she is thrown off. With `put_apart` she is put apart from it after (a beaten arm stays
// on the board). Whether it is beaten.
bool StrikeItDown(Player& p, double enemy, bool put_apart = true)
{
    SCOPED_TRACE("the witch on " + p.card(enemy).key);
    UncoverTheEnemy(p, enemy);
    if (::testing::Test::HasFatalFailure()) return false;
    ReadyToPlay(p);
    if (::testing::Test::HasFatalFailure()) return false;
    const double witch = p.cards_of("cWitch").at(0).id;
    const Card e = p.card(enemy);
    EXPECT_TRUE(p.into_view(e.x, e.y));
    if (!p.drop_onto(witch, enemy)) {
        ADD_FAILURE() << "the witch is not on the enemy\n" << Describe(p.cards());
        return false;
    }
    const auto beaten = [&] { return !p.exists(enemy) || p.var(enemy, "currentHP").real() <= 0; };
    p.until([&] { return beaten() || p.card(witch).top != p.card(enemy).top; }, 3000);
    if (!put_apart) return beaten();
    p.s().step(30);
    if (p.exists(witch) && p.card(witch).state == "stacked") {
        ReadyToPlay(p);
        if (::testing::Test::HasFatalFailure()) return false;
        EXPECT_TRUE(PutApartNear(p, witch, 4600, 3000)) << Describe(p.cards());
        p.s().step(10);
    }
    return beaten();
}
}


namespace {
// The card brought into view and the pointer moved off the board (so that no tooltip opens), and
// the frame against its reference.
void Look(Player& p, double card, const std::string& name)
{
    // The king stands near the board's south edge, where the camera may stop short of centring it.
    const Card c = p.card(card);
    p.into_view(c.x, c.y);
    p.gui_point(5, 5);
    p.s().step(20);
    p.looks_like(name);
}
}

TEST(VictoryRun, Chapter93ToTheVoidKingsFallAndTheVictory)
{
    auto game = ChapterFrom("victory_run/chapter92");
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    ResumeUncovering(p);
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto hp = [&] { return p.var(witch, "currentHP").real(); };
    ASSERT_EQ(p.global("currentDay").real(), 126);
    ASSERT_EQ(hp(), 1);
    ASSERT_EQ(Count(p, "cFireball"), 6);
    ASSERT_EQ(Count(p, "cReagents"), 3);
    const double arm1 = p.cards_of("cVoidKing1").at(0).id, king = p.cards_of("cVoidKing2").at(0).id,
                 arm3 = p.cards_of("cVoidKing3").at(0).id;
    // The left arm's last two hit points burnt while the rest is done.
    std::vector<std::pair<double, int>> burning = {{arm1, 1}};
    KeepBurning(p, burning);
    if (HasFatalFailure()) return;

    // ---- the three blueprints taken out yesterday sold, and four more from the spellbook, their
    // stardrops carried up; the hub's silversage bought twice (six) ----
    {
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        std::set<double> kept;
        for (const Card& c : p.cards_of("cStardrop")) kept.insert(c.id);
        const int stardrops = Count(p, "cStardrop");
        double x = 0, y = 0;
        ASSERT_TRUE(p.bar_button("Sell", &x, &y));
        for (const Card& c : p.cards_of("cAlchemistBlueprint")) {
            if (!p.exists(c.id)) continue;  // gone with one it lay under
            p.drag_to_gui(c.id, x, y);
            ASSERT_TRUE(p.until([&] { return !p.exists(c.id); }, 30)) << "not sold\n" << Describe(p.cards());
        }
        ASSERT_TRUE(p.until([&] { return Count(p, "cStardrop") == stardrops + 15; }, 60)) << Describe(p.cards());
        StardropsCarriedUp(p, 4, &kept, 20);
        if (HasFatalFailure()) return;
    }
    BuyFromTheHub(p, "cSilversage", 1);
    if (HasFatalFailure()) return;

    // ---- the first heal cast, and the second purchase made while it works ----
    {
        const double heal = p.cards_of("cHealBlueprint").at(0).id;
        for (const auto& [key, n] : std::vector<std::pair<std::string, int>>{{"cSilversage", 2}, {"cReagents", 1}})
            for (int guard = 0; guard < 4 && OnItsStack(p, key, heal) < n; ++guard) {
                ReadyToPlay(p);
                if (HasFatalFailure()) return;
                EXPECT_TRUE(p.carry_one_onto(key, heal)) << Describe(p.cards());
            }
        ReadyToPlay(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.stack_onto(witch, heal)) << Describe(p.cards());
        BuyFromTheHub(p, "cSilversage", 1);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.until([&] { return hp() == 3; }, 1000)) << "no heal\n" << Describe(p.cards());
        p.s().step(30);
        if (p.card(witch).state == "stacked") {
            ReadyToPlay(p);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(PutApartNear(p, witch, 4600, 3000)) << Describe(p.cards());
            p.s().step(10);
        }
    }
    EXPECT_EQ(Count(p, "cSilversage"), 4);

    // ---- two more heals: seven hit points ----
    for (int i = 0; i < 2; ++i) {
        KeepBurning(p, burning);
        if (HasFatalFailure()) return;
        CastAHeal(p);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(hp(), 7);
    BurnTogether(p, burning, 1000);
    if (HasFatalFailure()) return;
    EXPECT_LE(p.var(arm1, "currentHP").real(), 0);

    // ---- the right arm beaten by two blows ----
    // The witch is left lying on it: the king's fireballs come first.
    EXPECT_TRUE(StrikeItDown(p, arm3, false));
    if (HasFatalFailure()) return;
    for (double arm : {arm1, arm3}) {
        ASSERT_TRUE(p.exists(arm)) << "a beaten arm stays on the board";
        EXPECT_LE(p.var(arm, "currentHP").real(), 0);
        EXPECT_FALSE(p.var(arm, "stackable").truthy());
    }

    // ---- the king, open once both arms lie beaten, burnt by five fireballs before nightfall ----
    ASSERT_TRUE(p.until([&] { return p.var(king, "stackable").truthy(); }, 30)) << "the king opens once both arms fall";
    Look(p, king, "victory_run_finale_kings");
    EXPECT_EQ(p.var(king, "currentHP").real(), 20);
    BurnTogether(p, {{king, 1}}, 1000, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.var(king, "currentHP").real(), 16);
    BurnTogether(p, {{king, 4}}, 3000, 2);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.count(object::oVoidKingDeath), 1) << "the king's fall";
    EXPECT_EQ(p.global("voidKing2ID").real(), -1);
    EXPECT_EQ(Count(p, "cVoidKing1") + Count(p, "cVoidKing2") + Count(p, "cVoidKing3"), 0) << "all three kings go";

    // ---- the victory screen, and Continue ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 1; }, 3000)) << "no victory screen";
    EXPECT_TRUE(p.global("playerPaused").truthy()) << "the victory screen holds play";
    EXPECT_TRUE(p.global("achKing").truthy());
    EXPECT_NE(p.var("oTextBox", "text").text().find("Victory!"), std::string::npos) << p.var("oTextBox", "text").text();
    ASSERT_TRUE(p.until([&] { return p.var("oTextBox", "waitToInteract").real() == 0; }, 400));
    p.looks_like("victory_run_finale_victory");
    const int cores = Count(p, "cVoidCore"), lights = Count(p, "cSilverLight"), packs = Count(p, "cCardPackLighthouse");
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 0; }, 120)) << "Continue did not close it";
    p.s().step(120);
    EXPECT_TRUE(p.global("voidKingDefeated").truthy());
    EXPECT_FALSE(p.global("playerPaused").truthy()) << "play goes on after the victory";
    // The rewards: a void core, two silver lights and the lighthouse's card pack (the chaos witch
    // gets no familiar heal).
    EXPECT_EQ(Count(p, "cVoidCore"), cores + 1) << Describe(p.cards());
    EXPECT_EQ(Count(p, "cSilverLight"), lights + 2);
    EXPECT_EQ(Count(p, "cCardPackLighthouse"), packs + 1);
    EXPECT_EQ(Count(p, "cSuperFamiliarHealBlueprint"), 0);
    EXPECT_EQ(Count(p, "cWitch"), 1);
    EXPECT_EQ(p.global("currentDay").real(), 126);
    ::testing::Test::RecordProperty("frames", p.s().frame());
    ::testing::Test::RecordProperty("witch_hp", p.var(witch, "currentHP").to_int());
}
