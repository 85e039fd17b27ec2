// The player bot's late road to the void king: the moves of the days after the first villages
// (the spellbook scrolled to any row, the heal's materials kept in store, the fights of the south
// and of the king) as free functions on the player's hands, which the bot calls in its order.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/scenario_player.h"

namespace bot::road {

// What the road's moves borrow from the bot: its way of making a move (noted, its target rested
// when it goes wrong) and a few of its hands.
struct Hands {
    // The move `what` made by `body`; whether it did what it meant.
    std::function<bool(const std::string& what, const std::function<bool()>& body)> move;
    // Whether a move's target rests after going wrong.
    std::function<bool(const std::string& what)> resting;
    // A card (a pile, by its bottom card) carried to the Sell button.
    std::function<bool(double id)> sell;
    // Whether the spellbook holds the spell.
    std::function<bool(const std::string& key)> in_the_spellbook;
    // One blow: the acting card dropped on the enemy until it strikes, then put apart.
    std::function<bool(double acting, double enemy)> strike_once;
    // The top cards of the piles that hold that key alone, lying still.
    std::function<std::vector<scenario_player::Card>(const std::string& key)> loose;
    // Whether the witch lies alone and still, ready for a move.
    std::function<bool()> witch_free;
    // The free slot of a village furthest from the board's left wall (-1 when it has none).
    std::function<double(double village)> free_slot;
    // One step toward buying the key from the trade slot that offers it (stardrops minted or
    // gathered into one pile first, then the pile let go on the slot); whether a move was made.
    std::function<bool(const std::string& key)> buy;
    // What the road's moves remember of this game, by card key or id: kept with the hands, so a
    // second game played in the same process (a test after another) starts with none of it.
    struct Records {
        std::map<std::string, int> sold_on;  // the day a learned blueprint of the key was last sold
        std::set<double> untaken;            // cards on a slotted building the pointer could not take
        std::set<double> no_spot;            // buildings MakeRoom found no spot to lay aside
        // While the south's last hive waits for the king's fight (RazeHives): the fewest fireballs
        // more the fight has asked for yet, and the day it last asked for fewer.
        int hive_wait_shortfall = 1 << 20;
        int hive_wait_gained_on = -1;
    };
    Records records;
};

// With the spellbook open, the row of `key` scrolled into the book's window with the mouse wheel
// (the book shows some six rows at a time) and the GUI point of its marker, where a click takes
// the spell's blueprint out. False when the book holds no such row or it cannot be brought into
// sight.
bool BookRowInSight(scenario_player::Player& p, const std::string& key, double* gx, double* gy);

// Whether the road's end is near: the herald called, the south opened or the king come (not yet
// while the Ancient Waypoint waits for its slot: the swords and shields are forged before it). From then on every night may bring blows the witch lives through only
// with heals at hand, so the bot builds nothing but fireballs, buys no spell (each crowds the small
// board with a blueprint) and keeps the day at its normal speed.
bool Late(scenario_player::Player& p);
// Whether the card works the stack it lies on: the witch or a familiar. An attack spell (a
// fireball, a freeze, a shackle) is one of the witch's cards too, but works nothing: counted as a
// worker, a fireball let go on the fireball's blueprint kept it from every other fireball.
bool Works(scenario_player::Player& p, const scenario_player::Card& c);
// Whether the spellbook holds the spell (its blueprint can be taken out again at any time).
bool InBook(scenario_player::Player& p, const std::string& key);

// The blueprint recipes of the game's recipe list, by the blueprint each is worked from and the
// materials each takes; read once, as no run changes the list.
const std::multimap<std::string, std::multiset<std::string>>& BlueprintRecipes(scenario_player::Player& p);

// The goods kept in store (a key and how many), bought when the trade hub or a trader offers them
// and never sold below that. Before the end is near: what the Ancient Waypoint's road still asks
// for (its blueprint, which only the trade hub sells, the umbral mana, void salts and reagents
// of its sword and shield, and the capri of the Second Waypoints' horns). Once it is near: the
// heals' and fireballs' materials, and the chaos witch's swords.
std::vector<std::pair<std::string, int>> Stock(scenario_player::Player& p);
int Keep(scenario_player::Player& p, const std::string& key);

// Whether the witch casts from this blueprint now: the chaos witch's flameblood costs her a hit
// point a fireball, which she spends only while she has six or more.
bool Casting(scenario_player::Player& p, const std::string& blueprint);

// Whether a good is one the road's end spends stardrops on: the heal's and the fireballs'
// materials, and a sword's umbral mana. Nothing else is bought then (nor explore cards: a find may
// be an enemy).
bool Arms(const std::string& key);

// The rank of a card offered by the council's golden quest, which gives the chaos and phoenix
// witches a sword or two moondrops: the moondrops go first while no trade hub stands and the
// board holds fewer than two (the hub is built from one, and moondrops come otherwise only by
// chance), else the first card offered. On seed 16's board the bot took the sword at all three
// golden quests of days 65 to 99, and the hub's blueprint, learned on day 112, found no moondrop
// on the board. The other witches' choice offers a fated familiar first: it is taken but while the
// Ancient Waypoint is still to be built with no sword on the board, when the sword (one of its
// materials, which else waits for the blacksmith, its blueprint, a heart and an umbral mana) goes
// first. Seed 18's chef took a familiar on day 97 and never built the waypoint.
int GoldenRank(scenario_player::Player& p, const std::string& key, int rank);

// Whether a recipe may take its materials now: a moondrop is kept for the trade hub while it is
// to be built, and a gem heart for the buildings on the Ancient Waypoint's road (the hub, the
// void workshop, the blacksmith, the armory and the Third Waypoints) while one of them is.
// Besides: the trade hub takes the first gem heart while a moondrop waits for it, and no gem shard
// goes to a heart while a gem quarry is due (GemQuarryDue), and a First Waypoint beyond the next
// two takes only mana a fireball does not need. And while a storage chest is wanted for the
// board's surplus (Wanted) and its blueprint is known, nothing else takes the chest's three
// crystals.
bool Spares(scenario_player::Player& p, const std::string& product, const std::vector<std::string>& inputs);
// Whether the capri pen comes before every other recipe that takes crystals: none stands, a capri
// lies by, two First Waypoints stand, a horn is still due and the pen's and the Second Waypoint's
// blueprints are known. Its blueprint's crystals are then laid on with the road's own buildings
// (expand::RoadWorkWaits), before the witch's other work and the extractor's mana.
bool PenFirst(scenario_player::Player& p);

// Whether a building that makes the road's materials (a quarry, the extractor, an alchemist, the
// gem forge, the capri pen) lies out of any slot while no village but a bottle village (which
// runs none of them) has a free slot for it: a village upgrade is what it waits for.
bool MakerWaitsForASlot(scenario_player::Player& p);

// Whether a gem quarry is to be built before any heart is forged: its blueprint is known, none
// stands, the trade hub has its heart (or is built), and more than two gem hearts are still due
// for the road.
bool GemQuarryDue(scenario_player::Player& p);

// Whether the road's gem hearts wait for shards that nothing on the board brings: more hearts are
// due than the board holds in hearts and shards (three to a heart), no gem quarry or deposit
// lies on it, and the explore cards are below the second level, whose finds are the first to hold
// gem deposits (the level is that of the highest waypoint in a slot). On seed 12's board of day
// 110 the Third Waypoint's blueprint and a Second Waypoint waited for a heart while the Third
// Waypoint lay out of any slot and the explore cards found crystals.
bool ShardsWanted(scenario_player::Player& p);

// Whether no explore card is bought or worked: the road's end is near (a find may be an enemy),
// or the witch is down to her last three hit points while a heal is in reach (from the third
// month on a board with none waits for nothing).
bool NoExploring(scenario_player::Player& p);

// Whether the chaos witch may take up a sword or a shield lying loose: the Ancient Waypoint is
// built from one of each, so the last one waits for it until it stands.
bool ArmsSpare(scenario_player::Player& p, const std::string& key);

// A card lying on the witch taken off her (a fireball she has just raised may come down on her):
// while anything lies on her she takes no work, and a board kept a fireball on her for twenty
// days while a blueprint waited with all its materials on it.
bool FreeTheWitch(scenario_player::Player& p, Hands& h);

// The witch carried off a stack she is done with to a free spot anywhere on the board, once the
// bot's own put-apart found none near her (its search reaches a few card widths about her, and a
// witch left on a blueprint at the board's edge lay there for days, the bot doing nothing else
// while she was not free). On a board with no spot free anywhere she is carried straight onto a
// blueprint that holds the whole of one of its recipes, her next job.
bool FreeTheStuckWitch(scenario_player::Player& p, Hands& h);

// A heal's blueprint put right: one that came down on another card (a slotted building, say:
// a carry let go over it) is carried off to open board with what lies on it, since a recipe runs
// only from its stack's bottom card; one lying at the bottom with the heal's whole recipe on it
// is cast at once by the hurt witch; and one holding anything else (a part of the recipe, a
// potion that jumped onto it) has its top card taken off, so that it lies alone again for the
// next heal. Left as they were, the heals of the south's first day failed one after another and
// the witch went into the night at two hit points with ten silversage in store.
bool SettleHeals(scenario_player::Player& p, Hands& h);

// The card, with everything above it, taken off the card it lies on the way a player makes room
// on a full board: put apart near itself where a spot shows, else (a run of one resource) dropped
// onto a loose pile of its key that has room for the whole run, else carried to a spot anywhere
// on the board, else, with `sell_when_stuck`, sold when it is resources the heals, fireballs and
// purchases do not take. Whether it no longer lies on that card.
bool SetAside(scenario_player::Player& p, Hands& h, double id, bool sell_when_stuck);

// Any other blueprint that came down on a card of another key (a Second Waypoint's blueprint lay
// on a capri horn for twenty days while the horns and the First Waypoints it asks for waited
// beside it) carried off with what lies on it, since a recipe runs only from its stack's bottom
// card; a pile of blueprints is left to the sale of piles.
bool LiftBlueprints(scenario_player::Player& p, Hands& h);

// The slot's goods bought with Shift held and a click on the slot; whether they came.
bool BuyWithShift(scenario_player::Player& p, double slot, const std::string& key);

// A blueprint whose stack holds more than one of its recipes asks for (the crystal quarry's
// crystals jump onto the nearest pile of crystals, and one lay on a herbalist's blueprint, twenty
// high, for days while the witch was down to her last hit point), or a card none of them takes,
// has the first card that fits no recipe carried off with everything above it: a blueprint is
// raised only from its recipe's materials and no more. A quest is trimmed so by its requests.
bool TrimBlueprints(scenario_player::Player& p, Hands& h);

// What no recipe of a slotted building takes taken off it, with everything above: a sale's
// stardrops jump onto the nearest pile, and forty of them lay on a slotted gem forge for days,
// which forged no heart under them while the trade hub waited for one. So with its own materials
// past what a recipe takes (the building's own making stays, for the harvests): the bot feeds
// only a stack that holds no more than a recipe.
bool ClearSlottedBuildings(scenario_player::Player& p, Hands& h);

// The trade hub's moondrop or gem heart taken back off another blueprint's stack while none lies
// loose and the hub is still to be built: a village upgrade's blueprint held the board's one
// moondrop for a week, its recipe never whole, while the hub's blueprint waited beside it with
// its heart and stardrops; the hub sells what the rest of the road asks for.
bool FreeTheHubsMaterials(scenario_player::Player& p, Hands& h);

// What lies on a building out of any slot taken off it: no such stack works, the cards on it
// are no one's to take (a herbalist pushed out of its slot kept six silversage on it for twenty
// days while the witch waited at two hit points for a heal), and the building is slotted again
// only once it lies alone. The same for a source the witch works (a deposit, a library, an
// explore card) that no one works: she takes only one lying alone, and on seed 20's board a gem
// deposit, the road's only source of shards, lay under two stardrops from the day it was found.
bool ClearIdleBuildings(scenario_player::Player& p, Hands& h);

// The buildings the road has no more use for, in the order MakeRoom sells them to free a slot of
// an ordinary village for one it wants (the terrain recycler last, and not for an alchemist).
const std::vector<std::string>& IdleBuildings();
// Whether a building is one of those, the recycler left out where asked.
bool IsIdleBuilding(const std::string& key, bool with_recycler = true);

// The fated judge sent away. Its trials have nothing that fulfils them, and each one failed
// freezes a village (its buildings make nothing) until the judge is gone, which thaws every
// village. It goes on its own Return Orders (the judge laid on them is spent), or, with none on
// the board, onto an enemy of the void: it strikes no blow but takes the enemy's, and leaves the
// board when they have worn it out. The enemy that strikes hardest is chosen, so it goes soonest.
bool DismissTheJudge(scenario_player::Player& p, Hands& h);

// A slot made for a building the road needs working (the gem forge while gem hearts are wanted,
// the void workshop, blacksmith and armory while the Ancient Waypoint waits for its umbral mana,
// sword and shield, the capri pen while a capri waits for it, the herbalist) when it lies loose
// and every ordinary village is full: a slotted building the road no longer needs is taken out
// and sold (or laid aside: the road's own, an alchemist beyond the first, and a First Waypoint for
// the capri pen once its capri is found), and the next move
// slots the one that waits. An alchemist laid aside goes back the same way once a slot holds a
// building of the road's whose work is done.
bool MakeRoom(scenario_player::Player& p, Hands& h);

// The void herald burnt to its end, once the south is ready (SouthReady): the south opens only
// once it has fallen. While it waits, the other enemies that strike at night are burnt with the
// fireballs beyond the herald's own. A fight begun goes on to its end whatever the board holds
// meanwhile (the witch's blow where the fireballs fall short): the herald keeps its wounds, and
// every night it stands it strikes.
bool BurnTheHerald(scenario_player::Player& p, Hands& h);

// Whether the herald has been struck or burns: a fireball on its stack, or fewer hit points than
// it came with.
bool HeraldFightBegun(scenario_player::Player& p);

// Whether a familiar leaves the enemy unstruck: the herald while it waits for the south's stock
// (a blow begins its fight), and a hive's ogre in its slot (the raze's to clear).
bool FamiliarSpares(scenario_player::Player& p, const scenario_player::Card& enemy);

// The fireballs the standing herald still takes before one blow of the witch's fells it (those
// burning on it counted as struck).
int HeraldsFireballs(scenario_player::Player& p);

// A pile of blueprints (the small board's idle ones laid on each other) sold whole, when every
// blueprint in it can be taken out of the spellbook again: a blueprint in a pile is built from by
// no one, and the pile crowds the board.
bool SellBlueprintPiles(scenario_player::Player& p, Hands& h);

// A pile of potions that stardrops came down on (a sale's stardrops jump onto the nearest pile)
// sold whole, for a pile of stardrops alone: a purchase is paid from such a pile, and the
// stardrops on the potions lay there for days while the hub's goods went unbought.
bool SellMixedPiles(scenario_player::Player& p, Hands& h);

// A blueprint the spellbook holds, lying alone and idle on a crowded board (a hundred cards, or
// any board from the fifth week), sold: the book gives a new one whenever the materials of its
// recipe lie ready, and on the bot's boards of day ninety a third of the spots held such
// blueprints (freeze, weaken, the magnets, the altars) while moves that put a card apart found no
// free spot. The heal's and the fireballs' blueprints stay, and so does one whose materials all
// lie loose (the next move builds from it); one that sells for stardrops goes only while the
// board holds few of them, since their piles crowd it more than the blueprints did.
bool SellLearnedBlueprints(scenario_player::Player& p, Hands& h);

// Once the road's end is near no potion buys a spell any more, and the alchemists' potions piled
// up (two dozen on one board) until a card put apart found no free spot: a pile of potions alone
// is sold whole for the stardrops the hub's heals and fireballs ask for.
bool SellPotionsLate(scenario_player::Player& p, Hands& h);

// The fortune teller's chest filled with stardrops, a loose pile at a time, whenever the widening
// it pays for is one the bot takes (expand::WideningWanted) and the stardrops loose and stored
// beside it cover its room and the road's purchases: full, it widens the board by a step on
// either side. The bot's boards of day sixty lay packed with piles of stardrops no purchase asked
// for, and moves failed for want of a free spot; one long run's board held 420 stardrops on day
// 170 with the second chest never filled.
bool FillTheFortuneChest(scenario_player::Player& p, Hands& h);

// Crystals and stardrops beyond what the road asks for at once (two quarries and a deposit laid a
// hundred crystals on one board beside 130 stardrops, packed so that no card could be put apart)
// are put away in a storage chest, a pile at a time, while forty crystals and thirty stardrops
// stay loose (crystals beyond fifty are sold first, SellSurplus); Wanted asks for a chest for each kind the board holds too much of. Stardrops that
// came down on a land, another resource or a familiar (in any stack but a blueprint's, a quest's
// or a trade slot's) go into a chest whatever lies loose.
bool StoreSurplus(scenario_player::Player& p, Hands& h);

// On a crowded board (a hundred cards) a loose pile of a good that outgrows its uses (crystals,
// capri horns, capri, bones, void salts) is sold while more than what the road (Keep), the heals
// (heals::Reserve) and a floor of each ask for lie loose, the pile sold leaving that much: the
// stardrops it pays go into a storage chest (StoreSurplus), where they crowd nothing and the
// trade hub's Shift purchases still reach them.
bool SellSurplus(scenario_player::Player& p, Hands& h);

// The fireballs already on an enemy's stack, each of which will strike it for four (one after
// another, some nine hundred frames apart at the day's normal speed).
int BurningOn(scenario_player::Player& p, double enemy);

// Whether the bot's own fireballs at the weakest enemy are held back: while the king stands (his
// fight throws them, BurnTheSouth); while the south is open and holds what its fight asks
// fireballs for (the icicle, the void lord, the ogres in the hives' slots), since the hives'
// beasts fall to the witch's blows; and while the herald stands, whose fireballs wait for the
// south to be ready (BurnTheHerald).
bool HoldsFire(scenario_player::Player& p);

// Whether the south may be opened: the herald's fall opens it, and its first nights ask for the
// witch whole (or a hit point short, which the heals in store cover), six heals in store and, beyond the fireballs that burn the herald, a dozen
// fireballs for the south (its first two nights bring a dozen enemies each, and each strikes the
// witch for one) and a dozen for the king's day that follows it. The herald strikes every night
// meanwhile, a blow her armour and the moon altars make up for.
bool SouthReady(scenario_player::Player& p);

// Whether the witch, a hit point or so short of her whole, is healed though the night would not
// fell her: the herald waits for nothing else, and the heal leaves the store whole.
bool TopUpForTheSouth(scenario_player::Player& p);

// A line each morning of what the south and the kings take: the witch's hit points, reagents,
// silversage, fireballs (and those past the herald's), mana, spell pages, the recycler's lands.
void StockLine(scenario_player::Player& p);

// A line at each dusk once the end is near: the witch's hit points and armour as the night's
// blows come, and the enemies that strike them (by key), which the morning's line shows only
// after the heals of the day have hidden what the night took.
void DuskLine(scenario_player::Player& p);

// Whether an enemy is one the witch must not strike now: the icicle freezes whoever strikes it,
// the king and his arms by the king's fight alone (FightTheKing), the herald not before the south
// is ready for (or its fight has begun), a hive's ogre but by RazeHives, and from the herald on no
// enemy that one blow does not fell (two once the south is open, where each stands until felled).
bool NoBlow(scenario_player::Player& p, const scenario_player::Card& enemy);

// Whether the king's fight can be won today: the fireballs at hand and the witch's blows (the
// right arm's, one that finishes the left arm, the king's), their counter-strikes paid from her hit
// points, her armour and the heals in store, beat both arms and the king in what is left of the day
// (a fight begun goes on whatever the hour). An arm beaten stands up again, whole, at nightfall
// (one a night) while the king stands, so the three fall on one day or the fight waits.
bool KingsDay(scenario_player::Player& p);

// Whether the bot builds the product once the road's end is near, when it builds nothing else:
// fireballs, and a herbalist when none stands (the heals' silversage is bought otherwise, only on
// the days the hub offers it); a storage chest or a mana extractor while Wanted asks for one more;
// a plain familiar's portal while the warriors' raze waits for one (WarriorFamiliarDue).
bool BuildsLate(scenario_player::Player& p, const std::string& product);

// How many of a product the road wants standing at once (0: no more than the bot's own count):
// fireballs for the south and the king, storage chests for a board that holds too much, a mana
// extractor more (three at most) while thirty crystals or more lie loose, every extractor works
// in a slot and the mana falls short of the late road's stock, a village having room for it, and
// the First and Second Waypoints the Third Waypoints still take, built ahead of their horns and
// hearts.
int Wanted(scenario_player::Player& p, const std::string& product);

// Whether a storage chest is wanted for a surplus the board holds with no chest to take it (Wanted
// asks for one more than stand) and its blueprint lies on the board or in the book: the chest is
// then raised among the day's first moves, before the witch's other work and the tidying of piles.
bool ChestDue(scenario_player::Player& p);

// Whether the enemy strikes the witch tonight, as the night counts its blows: any enemy with an
// attack that is not frozen, nor white (the empire's sentinels at peace), nor a beaten arm of the
// void king's, and not about to fall to the fireballs burning on it. An enemy that takes no card
// strikes too: the void lord is unstackable while his shieldlings stand.
bool StrikesAtNight(scenario_player::Player& p, const scenario_player::Card& c);

// Whether the witch lives on heals: a heal is known (its blueprint on the board or in the
// spellbook) and the run is past its first weeks, when her blows and the nights' cost more than
// she mends by rest. The terrain recycler's reagents then come before other buildings' slots.
bool LivesOnHeals(scenario_player::Player& p);

// Whether the night's blows would fell the witch as she stands, or leave her a single hit point:
// every enemy standing strikes her for one at night, whatever its attack, armour first.
bool NightFells(scenario_player::Player& p);

// Whether a heal's blueprint holding its materials is cast on the witch now: where the heal mends
// its whole two (she is two short of her most or more), or a hit point short where the night's
// blows would fell her, or where the south waits for her whole (TopUpForTheSouth). A heal cast at
// a hit point short mends one for the same reagent.
bool HealPaysNow(scenario_player::Player& p);

// Whether the south is open to a witch whose blows fell none of its enemies in a day (a blow
// under three): she burns every striker the fireballs at hand fell rather than keeping them.
bool BlowsFellNothing(scenario_player::Player& p);

// The south's fireballs: while the night would fell the witch (NightFells), or to a witch whose
// blows fell nothing (BlowsFellNothing), the enemy that the fewest fall to; then the icicle first,
// then the void lord while he has more hit points than a blow of the witch's takes, then the ogre
// in a hive's slot once the day has room left to raze the hive it leaves. While warriors raze the
// hives, the lord waits for the fire their raze and the king's fight leave (RazeKeepsFire), where
// the night does not fell her, and the strikers out of the hives' slots come before the raze's
// ogres (BurnForTheWarriors).
bool BurnTheSouth(scenario_player::Player& p, Hands& h);

// Whether the board is ready for the void king, who comes the night the south's last hive falls:
// his fight's plan (KingsDay) holds for the three and a brood of three, whole, on his first
// morning, with the fireballs and heals at hand and the witch's hit points after tonight's blows.
// Till then the last hive stands with its ogre in its slot (RazeHives), which breeds nothing.
bool KingsReady(scenario_player::Player& p);

// Whether the south's last hive is left standing (RazeHives): the king's fight is not ready
// (KingsReady) and could be made so at the witch's best, and its shortfall of fireballs has come
// down within the last few days (noted in `records`), so that a wait that gains nothing ends.
bool LastHiveWaits(scenario_player::Player& p, Hands::Records& records);

// On the king's day, the witch's next blow of its plan (KingsDay): at the right arm, then the one
// that finishes the left arm, then at the king once he lies open; none at an enemy a fireball
// burns on, nor one whose counter-strike would leave her below two hit points (heals come first).
bool FightTheKing(scenario_player::Player& p, Hands& h);

// A hive razed: its ogre beaten by a blow of the witch's (or burnt, while fireballs are many) and
// the witch carried into the slot it leaves, where she strikes the hive (which never strikes back)
// until it falls. Only with the day's light enough for the whole of it: a night falling meanwhile
// breeds the slot anew and throws her out.
bool RazeHives(scenario_player::Player& p, Hands& h);

// At dawn, before the witch's heals and other work, the ogre bred overnight in the slot of the
// hive nearest its fall burnt for a warrior lying ready (RazeHives' own throw, made first): the
// two fireballs burn one after the other, some eighteen hundred frames in all, and the warrior's
// strikes (eighteen hundred frames each) wait for them. Thrown after two heals of seven hundred
// frames each, seed 17's warrior went into the slot some 2800 frames into the day and struck the
// hive three times a day. To a witch whose blows fell nothing, only with the fire at hand for the
// strikers out of the hives' slots as well (the void lord aside), which BurnTheSouth burns first.
bool BurnForTheWarriors(scenario_player::Player& p, Hands& h);

// Whether the hives are razed by warrior familiars (RazeHives): the south open and a hive
// standing, the king not come, to a witch who strikes no city herself (all but the chaos witch).
// The training camp and the soul trainer are RazeHives' then: nothing else feeds them or clears
// them.
bool WarriorsRaze(scenario_player::Player& p);

// Whether a plain familiar is to be summoned for the warriors' raze (WarriorsRaze): a warrior
// more is wanted, the training camp stands, no plain familiar lies by (its portal may), no
// soul trainer turns one back, and the familiar cap has room (the familiar home's slot makes it,
// RazeHives). A familiar of other work cannot learn the camp's trade, and the bot kept the
// number of familiars it wants early in the run: seed 14's chef met the south's four hives with
// an envoy, a fated familiar and a faerie fighter at her cap of two, her familiar home lying out
// of any slot, and the ogres wore her down in fourteen days while no warrior was trained.
bool WarriorFamiliarDue(scenario_player::Player& p);

// Whether the training camp is to be raised for the warriors' raze (WarriorsRaze): none stands and
// the hives still want a warrior more. Late, it is the one building the road raises anew for them
// (BuildsLate), its blueprint ranked with the road's first.
bool CampDue(scenario_player::Player& p);

// Whether the fireballs at hand are kept for the warriors' raze (WarriorsRaze) and the king's
// fight after it: no more than two for each ogre bred in a hive's slot on the mornings its raze
// still takes, and the fewest the king's fight asks for at the witch's best. Meanwhile a witch of
// small blows burns no void lord but where the night would fell her.
bool RazeKeepsFire(scenario_player::Player& p);

// The bottom card of the card's stack (what a press there takes, with the whole stack).
double BottomOf(scenario_player::Player& p, double id);

// The Ancient Waypoint's blueprint bought the day the trade hub's rare slot offers it: the hub
// draws its offers anew every night, and the rare slot shows the blueprint about one night in
// eight, so an offer passed over for the day's other moves may not come again for weeks. The
// purchase goes before the day's building and tidying, stardrops minted from the spellbook where
// the board holds too few.
bool BuyTheAncientBlueprint(scenario_player::Player& p, Hands& h);

// The road's own goods (Stock: the Ancient Waypoint's blueprint, the shards of its gem hearts,
// the umbral mana and void salts of its sword and shield, the capri of its horns) bought from the
// trade hub or the trader where a slot offers them and the board holds fewer loose: with Shift
// held, a click on the slot buys, and the game takes the price from every stardrop on the board
// and in the chests. A purchase by a dragged pile of stardrops asks for one pile holding the whole
// price that the pointer can take, and on the bot's crowded boards of day 130 the gem shards the
// Third Waypoint's heart waited for went unbought for days, the pile lying under others. Once the
// end is near: the heals' reagents and silversage the store is short of, bought the same way.
bool BuyTheRoadsGoods(scenario_player::Player& p, Hands& h);

// Whether no more of the key is bought: no spell page while the pages (on the board and in the
// chests) are a few fireballs' worth past the mana, nor a mana while it is past the pages so (a
// fireball takes a page and two mana); and once the south is open, no spell page past two or those
// the reagents beyond the heals' floor make fireballs of, since a fireball takes a reagent as
// well, and the heals' reagents come first. Seed 17's board of day 147 held 22 pages, bought
// with the chests' stardrops, and no reagent: the witch fell the next night with no heal.
bool Overstocked(scenario_player::Player& p, const std::string& key);

// One purchase of the key with Shift and a click on the slot that offers it, where the stardrops
// on the board and in the chests pay its price (and, for any key but the heals' reagents and
// silversage, leave a dozen reagents' worth besides); whether a move was made.
bool BuyWithTheChests(scenario_player::Player& p, Hands& h, const std::string& key);

// One line of the trace each morning: where the road to the Ancient Waypoint stands (the hub,
// its rare offer, the blueprints known, the arms and their makers, the hearts and stardrops).
void Trace(scenario_player::Player& p);

} // namespace bot::road
