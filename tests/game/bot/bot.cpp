// The player bot: the menus from the title to a new run, then a loop that waits out the nights and
// whatever holds play, checks the board each new day, and otherwise makes the first move its
// priorities find on the board. A move is made with the player's hands (scenario_player::Player);
// a move that goes wrong (a card no press takes, a drop that lands elsewhere) is noted, its target
// rested for a while, and the bot decides again from the board as it now lies.
#include "tests/game/bot/bot.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/exception.h"
#include "knl_assets.h"
#include "tests/game/bot/board_checks.h"
#include "tests/game/bot/expand.h"
#include "tests/game/bot/haze.h"
#include "tests/game/bot/heals.h"
#include "tests/game/bot/midroad.h"
#include "tests/game/bot/phoenix.h"
#include "tests/game/bot/road.h"
#include "tests/game/surface_pixels.h"

namespace bot {

using knl::Value;
using scenario_player::Card;
using scenario_player::Describe;
using scenario_player::Player;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

const char* OutcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Victory: return "victory";
    case Outcome::Defeat: return "defeat";
    case Outcome::Stuck: return "stuck";
    case Outcome::Survived: return "survived";
    case Outcome::Broken: return "broken";
    }
    return "?";
}

int WitchForSeed(int seed) { return ((seed % 4) + 4) % 4 + 1; }

std::vector<int> DaysOfList(const char* list)
{
    std::vector<int> out;
    if (list == nullptr) return out;
    std::string text(list);
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    for (int d; in >> d;) out.push_back(d);
    return out;
}

namespace {

// The kind of the exception being handled, demangled, with its text where it has one.
std::string EscapedKind()
{
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (t == nullptr) return "unknown";
    int status = 0;
    char* name = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && name != nullptr ? name : t->name();
    std::free(name);
    try {
        throw;
    } catch (const QJKNLException& e) {
        kind += std::string(" (") + e.Message() + ")";
    } catch (const std::exception& e) {
        kind += std::string(" (") + e.what() + ")";
    } catch (...) {
    }
    return kind;
}

// While one lives, what the player's hands report as failing goes into `failures` instead of the
// test's result: a bot's move that goes wrong is the bot's to judge, not a fault of the game.
struct Quiet {
    ::testing::TestPartResultArray failures;
    ::testing::ScopedFakeTestPartResultReporter reporter{
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures};
};

// Once the game has stopped (an error no script caught ended it), every read fails with "the game
// is not running" until the run sees the stop and ends as broken, with the error's report. Those
// failures say nothing the outcome does not; every other failure reaches the test as it came.
class PastTheStop {
public:
    explicit PastTheStop(scenario::Scenario& s) : m_s(s) {}
    ~PastTheStop()
    {
        m_quiet.reset();
        for (int i = 0; i < m_failures.size(); ++i) {
            const ::testing::TestPartResult& f = m_failures.GetTestPartResult(i);
            if (!m_s.running() && std::string(f.message()).find("the game is not running") != std::string::npos) continue;
            GTEST_MESSAGE_AT_(f.file_name() != nullptr ? f.file_name() : "", f.line_number(), f.message(),
                              f.fatally_failed() ? ::testing::TestPartResult::kFatalFailure
                                                 : ::testing::TestPartResult::kNonFatalFailure);
        }
    }

private:
    scenario::Scenario& m_s;
    ::testing::TestPartResultArray m_failures;
    std::optional<::testing::ScopedFakeTestPartResultReporter> m_quiet{
        std::in_place, ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &m_failures};
};

// ---- the game's own tables, read once from its globals ----

struct Recipe {
    std::string product, type;
    std::vector<std::string> inputs;
    // The clock's time the work takes (at the normal speed a frame of play is one of it).
    double craft_time = 0;
};

struct Tables {
    std::vector<Recipe> recipes;
    std::map<std::string, std::vector<std::string>> prerequisites;
    // The spells to choose first: the further a blueprint lies from the void king's road's end,
    // the earlier it is wanted.
    std::map<std::string, int> spell_rank;
    // The lands a beacon founds a village on.
    std::set<std::string> lands;
    // What some recipe takes as a material (a building spent on another, say).
    std::set<std::string> spent;
};

std::vector<std::string> keys_of_array(Player& p, const Value& array)
{
    std::vector<std::string> out;
    if (!array.is_array()) return out;
    const int n = p.call("array_length", {array}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value v = p.call("array_get", {array, Value(i)});
        if (v.is_string()) out.push_back(v.text());
    }
    return out;
}

Tables read_tables(Player& p)
{
    Tables t;
    const Value recipes = p.global("recipeList");
    const int n = p.call("array_length", {recipes}).to_int();
    for (int i = 0; i < n; ++i) {
        const Value r = p.call("array_get", {recipes, Value(i)});
        Recipe rec;
        rec.product = p.call("variable_struct_get", {r, Value("key")}).text();
        rec.type = p.call("variable_struct_get", {r, Value("type")}).text();
        rec.inputs = keys_of_array(p, p.call("variable_struct_get", {r, Value("recipe")}));
        rec.craft_time = p.call("variable_struct_get", {r, Value("craftTime")}).real();
        if (rec.type == "standard" && rec.inputs.size() == 2 && rec.inputs[1] == "cBeacon") t.lands.insert(rec.inputs[0]);
        for (size_t j = 1; j < rec.inputs.size(); ++j) t.spent.insert(rec.inputs[j]);
        t.recipes.push_back(rec);
    }
    const Value prereqs = p.global("spellPrerequisites");
    const int m = p.call("array_length", {prereqs}).to_int();
    for (int i = 0; i < m; ++i) {
        const Value r = p.call("array_get", {prereqs, Value(i)});
        const std::string key = p.call("variable_struct_get", {r, Value("key")}).text();
        t.prerequisites[key] = keys_of_array(p, p.call("variable_struct_get", {r, Value("required")}));
    }
    // The road: from the Ancient Waypoint's blueprint back through what each blueprint's recipe
    // asks for (a building's or a spell card's own blueprint) and the spells each needs known
    // first. Depth counts the steps back; a spell deeper on the road is bought first.
    std::map<std::string, std::string> made_by;  // a product and the first card of its recipe
    for (const Recipe& r : t.recipes)
        if ((r.type == "blueprint" || r.type == "building") && !r.inputs.empty() && !made_by.count(r.product))
            made_by[r.product] = r.inputs[0];
    std::vector<std::pair<std::string, int>> todo = {{"cAncientWaypointBlueprint", 1}};
    // What keeps the witch alive and turns the spellbook's stardrops into anything is wanted
    // before the road: the fireball against the enemies of the void, and the trade hub (built
    // from a gem heart, which the gem forge makes), which sells the fireball's and the heal's
    // materials for stardrops.
    for (const char* k : {"cFireballBlueprint", "cManaExtractorBlueprint", "cFirstWaypointBlueprint", "cTradeHubBlueprint",
                          "cGemForgeBlueprint"})
        todo.push_back({k, 60});
    for (size_t i = 0; i < todo.size(); ++i) {
        const auto [key, depth] = todo[i];
        if (t.spell_rank.count(key) && t.spell_rank[key] >= depth) continue;
        t.spell_rank[key] = depth;
        if (depth > 40) continue;
        for (const std::string& req : t.prerequisites[key]) todo.push_back({req, depth + 1});
        for (const Recipe& r : t.recipes) {
            if (r.inputs.empty() || r.inputs[0] != key) continue;
            for (size_t j = 1; j < r.inputs.size(); ++j) {
                std::string bp = r.inputs[j];
                // A material made by a building: the building's blueprint; by a blueprint: it.
                for (int hops = 0; hops < 3 && made_by.count(bp); ++hops) {
                    bp = made_by[bp];
                    if (bp.find("Blueprint") != std::string::npos) break;
                }
                if (bp.find("Blueprint") != std::string::npos) todo.push_back({bp, depth + 1});
            }
        }
    }
    return t;
}

// ---- what the bot keeps and what it may sell ----

int reserve_of(const std::string& key)
{
    static const std::map<std::string, int> k_reserve = {
        {"cCrystal", 8},     {"cReagents", 6}, {"cSilversage", 4}, {"cMana", 6},     {"cMoondrop", 4},
        {"cSpellPage", 3},   {"cGemShard", 4}, {"cCapriHorn", 4},  {"cGemHeart", 4}, {"cVoidCore", 2},
        {"cVoidSalts", 6},   {"cUmbralMana", 2}, {"cBone", 2},     {"cFrostCrystal", 2}, {"cChaosSkull", 6}, {"cSword", 99},
        {"cShield", 99},
        // The phoenix witch's: her phoenix's egg (sold, it was her familiar gone for good), its
        // treats, the flames that befriend a city and the embers all her own spells take.
        {"cPhoenixEgg", 99}, {"cPhoenixTreat", 99}, {"cFlameOfFriendship", 99}, {"cEmber", 8}};
    auto it = k_reserve.find(key);
    return it == k_reserve.end() ? 0 : it->second;
}

// How many of a product the bot wants standing at once before it builds no more.
int wanted_of(const std::string& product)
{
    static const std::map<std::string, int> k_wanted = {
        {"cAlchemist", 3}, {"cFirstWaypoint", 2}, {"cSecondWaypoint", 2}, {"cThirdWaypoint", 2},
        {"cFireball", 8},  {"cHealBlueprint", 99}, {"cCrystalQuarry", 2}, {"cMoonAltar", 2}};
    auto it = k_wanted.find(product);
    return it == k_wanted.end() ? 1 : it->second;
}

// How many of a product the bot wants standing, with what the road, the phoenix witch and the
// widenings want of it: its blueprint is built from up to that and kept until it is met (sold at
// the bot's own count, the alchemist's blueprint the road wanted was taken out of the book and
// sold again seven times in an afternoon).
int standing_wanted(Player& p, const std::string& product)
{
    return std::max({wanted_of(product), road::Wanted(p, product), phoenix::Wanted(p, product), expand::Wanted(p, product)});
}

// Blueprints the bot leaves unbuilt: they spend much for little on its road, or send the witch
// where she cannot win.
bool never_builds(const std::string& blueprint)
{
    static const std::set<std::string> k_never = {
        "cFaerieBribeBlueprint", "cShackleBlueprint",   "cNexusVillageBlueprint", "cNexusInABox",
        "cJukeboxBlueprint",     "cWatchtowerBlueprint", "cBurialBlueprint",      "cPathfindingBlueprint",
        "cMagnetLandBlueprint",  "cMagnetIngredientBlueprint", "cMagnetFireballBlueprint"};
    return k_never.count(blueprint) > 0;
}

// The day clock put to a speed (its fast one, or 1, the normal one) with its own button on the
// heads-up display, which steps it from normal to fast to stopped and round again; clicked again
// while the display does not yet take clicks (just after the opening or a load).
bool set_clock(Player& p, double speed)
{
    for (int i = 0; i < 20 && p.global("daySpeed").real() != speed; ++i) {
        p.gui_click(p.num("oHUD", "timerX"), p.num("oHUD", "HUDY"));
        p.s().step(15);
    }
    return p.global("daySpeed").real() == speed;
}
bool speed_up(Player& p) { return set_clock(p, p.global("daySpeedFast").real()); }

// ---- the bot ----

// The spellbook's rows that show without scrolling: the ones a click takes a blueprint from.
constexpr size_t k_rows_in_sight = 6;
// The loose stardrops kept for the day's purchases before a request paid in them is answered
// ahead of the road (as many as the road keeps loose beside its storage chests).
constexpr int k_stardrops_kept_loose = 30;

class Bot {
public:
    Bot(Player& p, const Options& o) : m_p(p), m_o(o)
    {
        m_hands = {[this](const std::string& w, const std::function<bool()>& b) { return move(w, b); },
                   [this](const std::string& w) { return resting(w); }, [this](double id) { return sell(id); },
                   [this](const std::string& k) { return in_the_spellbook(k); },
                   [this](double a, double e) { return strike_once(a, e); }, [this](const std::string& k) { return loose(k); },
                   [this] { return witch_free(); }, [this](double v) { return free_slot(v); },
                   [this](const std::string& k) { return buy_from_hub(k); }, {}};
    }

    Result run(uint64_t frame_limit);
    // The run's figures once it has ended, and its last picture while the game still runs.
    Result finish(std::clock_t cpu0);
    // Ends the run as broken by a game that stopped, with the stop's note and the save area kept.
    void end_stopped();
    bool new_run_from_the_title(int witch);

private:
    Player& m_p;
    const Options& m_o;
    Tables m_t;
    road::Hands m_hands;  // what the late road's moves borrow
    Result m_r;
    std::map<std::string, uint64_t> m_rest;  // a move's target, and the frame until which it rests
    int m_checked_day = -1;
    bool m_in_night = false;  // the night's hold has begun (its dusk line printed)
    uint64_t m_day_began = 0;
    int m_last_day_seen = -1;
    uint64_t m_witch_stacked_since = 0;
    // The day from which the road's work has waited (road_first), -1 while none waits.
    int m_road_waits_since = -1;

    scenario::Scenario& s() { return m_p.s(); }
    uint64_t frame() { return s().frame(); }
    // The day; once the game has stopped (an uncaught error ends it in the middle of a move),
    // the last day the run saw, as nothing can be read of a game that no longer runs.
    int day() { return s().running() ? m_p.global("currentDay").to_int() : m_last_day_seen; }
    // Why the game stopped, with the error report it printed (its message and script stack).
    std::string stopped_note();
    bool daylight_left(double frames);

    // A move made under the bot's own reporter: whatever the player's hands report as failing is
    // noted, the move's target rests, and the run goes on. Whether the move did what it meant.
    bool move(const std::string& what, const std::function<bool()>& body);
    bool resting(const std::string& what) { return m_rest.count(what) && m_rest[what] > frame(); }
    // The day the move in hand was begun on (-1 between moves).
    int m_move_day = -1;
    // Whether the night has come since the move in hand was begun: the night shows, or a new day
    // has begun. Its tries and the put-asides of its uncovering stop there, so that the morning's
    // first moves come when the morning does. The new moon's summons comes down in the night
    // and opens its rift 1800 of the clock later, which at the fast clock is some four hundred
    // and fifty frames of the morning: on seed 1's board of day 60 the explore card's purchase,
    // begun with a thousand frames of light left, uncovered a pile of stardrops for two of its
    // tries, a put-aside some two hundred and fifty frames of panning the view over a crowded
    // board, and went on through the night and two more tries into the morning; the rift opened
    // before the sale's move came, and its three voidlings of twelve hit points stood striking the
    // celestial witch (one blow a strike) every night, to her fall on day 74.
    bool night_fell_in_move();
    // The day the round of moves in hand (the loop's one pass down the order of moves) was begun
    // on, -1 between rounds. No move begins once the night has come since then: a move that
    // ran on into the night was followed by the rest of the order's moves, made in the night or
    // the next morning before the next round's first moves, the summons' sale among them. On seed
    // 16's board of day 92 a pack's opening, begun at dusk, ended in the night, and the clock's
    // move that followed it clicked the clock up to its fast speed while the night's screens
    // showed (the night holds the clock at a stop): the new moon's summons, come down in the
    // night, lost 800 of its 1800 before the morning, the rest went on a slow uncovering of it on
    // a board of seven hundred cards, and the chaos witch met the morning of day 94 with the
    // rift's voidlings standing and three hit points of her ten; with no move begun after the
    // night, with no rift and nine.
    int m_round_day = -1;
    // Whether the night has shown, or a new day begun, since the day `began` (never for -1).
    bool night_since(int began);

    // What lies on the board.
    // The top cards of the piles that hold that key alone, lying still: what a press takes one
    // card of at a time.
    std::vector<Card> loose(const std::string& key);
    // How many cards those piles hold together.
    int loose_count(const std::string& key);
    double witch();
    bool witch_free();
    // The free slot of a village furthest from the board's left wall of those a card can be put
    // down in (-1 when it has none); with `walled`, one lying at a wall too, when that is all the
    // village has free.
    double free_slot(double village, bool walled = false);
    // Whether some village has fewer slots than it can have (a village upgrade adds one).
    bool village_can_grow();
    // The side of the board (-1 the left, 1 the right, 0 neither) whose wall a slot lies so near,
    // or beyond, that a card put down in it is pushed back onto the board, where it comes down on
    // the neighbouring slot's stack.
    int wall_of(double slot);
    std::vector<double> villages();

    // The moves, in the order they are tried.
    bool handle_holds();
    bool open_packs();
    bool sell_rifts();
    // The card uncovered where another stack lies over it: that whole stack joins a pile of its
    // key when it is a pile of resources, or is carried to a free spot near or anywhere on the
    // board, or is sold when the board has none and it is resources (a stack on a building in
    // its slot is never moved); whether a press takes the card now.
    bool uncover_anywhere(double id);
    bool fast_clock();
    bool defend();
    bool strike();
    // The blows the coming night brings the witch: one from each enemy standing that can strike,
    // but for `spared` (an enemy she fells first) and those the fireballs burning on them fell.
    int night_blows(double spared = -1);
    // The hit points the heals at hand give back (two a cast): the chef's treats, and the heal
    // spell's casts that the silversage and reagents on the board pay for, three at most. With
    // `felled` an enemy whose fall brings the run's first heal (heal_with_the_kill), the heal
    // counts as known already.
    double heals_at_hand(const Card* felled = nullptr);
    // Whether felling the enemy brings the heal spell: the game gives its blueprint once a run,
    // with the first enemy beaten outside a haze. Until then nothing heals the celestial witch
    // (the chef has her treats), so that first kill is worth the hit points it costs.
    bool heal_with_the_kill(const Card& c);
    // The hit points (armour counted) the witch keeps while `blows` strike her each night: the
    // nights' blows until a heal can be cast (one night with a heal at hand, two without), and
    // one to wake with; `felled` as for heals_at_hand.
    double hp_floor(int blows, const Card* felled = nullptr);
    // How many fireballs the board's materials make on a fireball's blueprint.
    int fireballs_to_come();
    // How many fireballs lie ready to be thrown: every one on no enemy's or building's stack.
    int fireballs_at_hand();
    // How many of the witch's blows the day's light still holds.
    int blows_left_today();
    // The frames one of the witch's blows takes at the clock's speed, from the drop to her put
    // apart again: the carries take some hundred and twenty frames at any speed, the fight's
    // craft some two hundred and eighty at the normal one and less as the clock runs faster.
    static double blow_frames(double speed) { return 120 + 280 / std::max(1.0, speed); }
    // The enemy a fight was slowed down for: the clock stays at its normal speed until it falls
    // or the day ends.
    double m_slowed_for = -1;
    int m_slowed_on = 0;
    bool heal();
    // The heal spell cast from its blueprint on a witch card: two silversage and a reagent carried
    // onto it, then the card (dropped rather than stacked when it lies stuck on a stack); whether
    // the card was mended.
    bool cast_heal(double bp, double who, bool drop);
    bool heal_familiar();
    // The silversage grown on slotted herbalists' stacks beyond the one each keeps working on (the
    // top card of such a stack is taken like a loose one); -1 when a herbalist stands idle and
    // none has any to spare.
    int herbalist_silversage();
    // One card of the key carried onto a stack from a pile of that key alone (or, with
    // `herbalist_tops`, from the top of a slotted herbalist's stack). Never from another
    // building's stack: a crystal taken off the mana extractor for a blueprint and put back by
    // the next feeding went round and round all day.
    bool carry_loose_onto(const std::string& key, double onto, bool herbalist_tops = false);
    // Up to `n` cards of a loose pile of the key carried onto `onto` in one grip: the card with
    // n - 1 of the pile above it (or the pile's foot) is pressed, and the grip takes what lies
    // above it. Whether any came down on the target's stack.
    bool carry_run_onto(const std::string& key, int n, double onto);
    // The nearest card of the key a heal's blueprint can take from (a loose pile's top, a
    // herbalist's spare top, a blueprint's stranded top), those in `refused` left out; -1 when
    // there is none.
    double heal_source(const std::string& key, double onto, const std::set<double>& refused = {});
    // Silversage a herbalist grows beyond what a heal or two asks for is sold for stardrops: left
    // to pile up, the stack runs past the board's bottom wall within a few weeks.
    bool harvest_herbalists();
    // The tops of blueprints' stacks that hold the key on top and wait for materials still to
    // come, no witch at work on them: a heal's reagent left there while the rest was spent
    // elsewhere is taken back for the heal.
    std::vector<double> stranded(const std::string& key);
    // The familiars lying alone that can strike, and the damage they can deal an enemy before
    // its counter-strikes would fell them.
    std::vector<Card> familiars();
    // The phoenix familiar leaves an egg when it falls, and the egg hatches a whole familiar: it
    // fights down to its last hit point and past it.
    static bool reborn(const Card& f) { return f.key == "cFamiliarPhoenix"; }
    bool phoenix_about() { return m_p.count_of("cFamiliarPhoenix") + m_p.count_of("cPhoenixEgg") > 0; }
    double familiar_blows(double enemy);
    // A sword lying loose taken up by the familiar that strikes most (a point of attack for good);
    // whether a move was made.
    bool arm_familiar();
    bool familiar_strike();
    // Whether a summoning portal lies held by the familiar cap: the familiars the board holds
    // fill it, and the portal's summoning waits until one of them is gone.
    bool portal_held();
    // A familiar or the witch that something was let go on (a pile of stardrops that came down on
    // it) works and fights no more until it lies alone: what lies on it is carried off.
    bool unbury_fighters();
    // One blow: the acting card (the witch or a familiar) dropped on the enemy until it strikes,
    // then put apart; whether the enemy was struck.
    bool strike_once(double acting, double enemy);
    // A free spot on the board wherever one lies (the view is moved over the board to find it).
    bool free_spot_anywhere(double* x, double* y);
    // A card lying on a stack carried to a free spot wherever one lies on the board; whether it
    // lies there off the stack.
    bool carry_off(double id);
    bool king_stands();
    double hp_of(double id);
    double counter_of(double enemy);
    bool standing(const Card& c);
    // Whether an enemy is a hostile city's own, which the city sends anew every morning its slot
    // stands empty: beaten, it spares the witch one night's blow and no more.
    bool sent_anew(const Card& c, bool even_befriending = false);
    // The first faerie city is made a friend by an envoy laid into its slot: each of the envoy's
    // works there warms the city's friendship a little, and five lift it past hostile, after
    // which it sends no more fighters. The city's fighter must be beaten first to free the slot,
    // and a night with the city still hostile throws the envoy out and sends a new fighter, so
    // the envoy goes back in every morning until the city is won.
    double hostile_city();
    // Whether a hostile city stands, or the first one is a few finds away: the envoy is trained
    // to meet it.
    bool city_at_hand();
    // Whether the heals' reagents are to come from a terrain recycler: from the fifth week or
    // so (the thirtieth find), when the first finds' reagents are spent and the city's fighter
    // is near; before that the crystals go to mana.
    bool heals_short() { return m_p.global("tutorialExploreStep").to_int() >= 30; }
    // The envoys lying alone outside any slot, free to fight or to go to the city.
    std::vector<Card> envoys();
    // Whether the card lies in a slot itself: the slot it names names it back. A familiar
    // trained on a slotted building's stack keeps that slot's id after the building is gone.
    bool in_a_slot(double id)
    {
        const double slot = m_p.var(id, "buildingSlotID").real();
        return slot != -1 && m_p.exists(slot) && m_p.var(slot, "slottedBuildingID").real() == id;
    }
    // Whether an envoy is on the board (or in a city's slot) with a city to befriend: the city's
    // fighter is then worth beating, since its slot is wanted.
    bool befriending();
    // The envoy in the slot of a city that it befriends no further (not hostile, its friendship
    // at the most), while a hostile city stands, or -1.
    double envoy_done();
    bool befriend();
    uint64_t m_fell_at = 0;  // when the city's beaten fighter was first seen still in its slot
    // Whether a blow of `blow` may be struck at the enemy. A hostile city's fighter, once an envoy
    // waits for its slot, is brought down to its last hit point at any hour but felled only when
    // the day has room for three of the envoy's works (or all it still needs), in the
    // morning, not late in the day: each night the city stays hostile brings a new fighter.
    bool may_fell(const Card& c, double blow);
    // Whether a fireball lies burning on top of the enemy's stack, still to land: a blow struck
    // now (the fighter dropped onto the stack) begins the stack's work anew with the fighter's,
    // and the fire lands only once nothing has come down on it for a whole work of its own. Seed
    // 5's celestial witch laid a fireball on the city's fighter on day 48 and struck it seven
    // times straight after, a hit point each; the fire stood unlanded through every blow and
    // burnt the fighter only once she had gone off to other work, with the envoy waiting for its
    // slot until dusk. The blows wait for the fire.
    bool fire_pending(const Card& c);
    // Whether a city's fighter stands held at the hit points her next blow takes, waiting for a
    // morning that leaves the envoy room for its works (may_fell).
    bool held_for_the_morning();
    // The witch or a familiar found on an enemy's stack outside a strike (a blow whose put-apart
    // found no room, left fighting blow after blow into the night) is taken off it.
    bool rescue_fighters();
    // The witch never shares a stack with a council quest: a quest's work needs no worker, but
    // the witch in its stack becomes the one who works it, and a silver quest's completion uses
    // up whoever worked it, the witch card too (the game over follows). The quest is lifted off
    // her with what lies above it, or she is taken off the quest. Seed 2's chef lay on a spent
    // heal's blueprint on day 107 when a carry of crystals to the silver crystal quest let the
    // quest's stack come down on her; the quest's sixth crystal followed, and she was gone with
    // ten hit points some hundred frames later.
    bool keep_the_witch_off_quests();
    // What came down on an enemy and is no fireball (a fireball's blueprint with the materials of
    // the next one, a pile let go in the wrong place) is taken off it, with all that lies above it:
    // under such a pile the fireballs on the enemy burn nothing and no blow reaches it. Seed 14's
    // chef had her fireball blueprint's pile come down on the city's fighter with two fireballs
    // under it on day 46; the fighter stood whole for ten days, three voidlings joined it on day
    // 53, and she fell on day 56 with the fireballs still in that pile.
    bool clear_enemies();
    // A familiar lying on top of a pile that works at nothing with it (a blueprint, a quest, a
    // pile of stardrops it came down on when it was made) is put down alone: lying there it
    // fights nothing and goes into no slot. Seed 10's envoy, trained on day 37, lay on a
    // blueprint's pile for the rest of the run while the hostile city's fighter struck the
    // witch every night. A building's or an enemy's stack is left to the moves that put it there.
    bool free_familiars();
    double bottom_of(double top);
    bool buy_from_hub(const std::string& key);
    // A pile of `coin` cards holding the price let go on a slot (piles of it gathered first);
    // whether a move was made. `paid` tells the purchase went through.
    bool pay_slot(double slot, const std::string& coin, int price, const std::string& what,
                  const std::function<bool()>& paid);
    // The chaos witch's road: her kills' skulls paid into the chaos gateway's slot for its spells
    // (the Cult of Chaos first, which makes her familiars her nightly armour).
    bool open_the_gateway();
    // Whether the run has learned the key (a spell or a gateway's gift).
    bool known(const std::string& key);
    // What the trade hub or a visiting trader offers bought with stardrops when the bot's road
    // asks for it: a fireball's materials, a gem heart's shards, the trade hub's moondrop.
    bool buy_goods();
    bool put_the_witch_to_work();
    // Whether the witch lies on top of a pile of resources alone that works at nothing (its
    // bottom card's timer stopped for a few moments): a carry onto a target crowded at the wall
    // lets her go on the pile beside it, where no work begins and none ends. She is taken off at
    // once rather than after the wait a work of hers is given: seed 1's celestial witch, carried
    // to a gem deposit on day 102 at six hit points, came down on a pile of stardrops beside it
    // and lay there for the rest of that day and most of the next, three voidlings striking her
    // each night, two heals' worth at hand and her heal never cast.
    bool on_a_dead_pile(double w);
    // The card lying straight on the witch when only resources lie on her and her stack works
    // at nothing, or -1.
    double resources_on(double w);
    uint64_t m_dead_pile_since = 0;
    // Whether a find made now brings no enemy of the void: in the first days, or once the day's
    // last quarter has begun.
    bool quiet_exploring();
    // The game's thirty-ninth find is always the first faerie city, a hostile one whose fighter
    // (eleven hit points) strikes every night from then on and is sent anew when beaten. It is
    // made only with the witch near whole and a heal at hand: the blow comes every night.
    static constexpr int k_first_city_find = 38;
    bool ready_for_the_city();
    // Whether an exploration under way is to be broken off: the voidling's find when it was not
    // begun with the witch ready, a later find before the day's last quarter or just before
    // nightfall (carried over into the morning it could bring an enemy).
    bool must_stop_exploring()
    {
        const int found = m_p.global("tutorialExploreStep").to_int();
        if (found < 13) return false;
        if (found == 14) return !m_voidling_awaited;
        // The fourteenth find is harmless, but one carried into the next morning is followed by
        // the voidling's before the witch can be taken off.
        if (found == 13) return !m_voidling_awaited && m_p.global("dayTimerMax").real() - m_p.global("dayTimer").real() < 300;
        return !quiet_exploring() || m_p.global("dayTimerMax").real() - m_p.global("dayTimer").real() < 300;
    }
    bool m_voidling_awaited = false;
    // The witch taken off an exploration that must stop (above) before anything else is done:
    // carried over a night, it goes on finding while the morning's first moves are made.
    bool break_off_exploring();
    bool prepare_village();
    // The familiars on the board, summoned or still in their portal.
    int familiar_count();
    // How many familiars the bot keeps: two (what the village allows before a familiar home)
    // for the witches whose familiars strike; none for the chaos witch, whose familiars have no
    // attack, nor for the phoenix, whose own familiar comes another way.
    int familiars_wanted();
    // Whether the cards of keys[from...] all lie loose on the board, as many of each as listed.
    bool has_loose(const std::vector<std::string>& keys, size_t from);
    // A blueprint the bot is done with is sold: the small board fills with them as spells are
    // bought, until a card put apart (the witch off an enemy) finds no free spot.
    bool sell_idle_blueprints();
    // With `road_only`, the road's buildings alone (k_road_raised) and a storage chest that
    // road::ChestDue asks for, for the early move that lays their materials on before the witch's
    // other work and the day's tidying.
    bool assemble_blueprints(bool road_only = false);
    bool slot_buildings();
    bool make_mana();
    // Whether the witch is two hit points or more short of her most, when the heals' makers are
    // raised before her other work.
    bool hurt_for_the_makers()
    {
        const double w = witch();
        return w >= 0 && hp_of(w) <= m_p.var(w, "hp").real() - 2;
    }
    bool tidy();
    bool buy_spell();
    // An explore card bought when no other move is left, with the day's daylight (in frames at the
    // normal speed) still to come that a find asks for.
    bool buy_explore(double daylight = 400);
    // While the finds bring the next widening nearer, the explore card is bought early, before
    // the day's last quarter opens: the finds of that quarter bring no enemy, and left to the end
    // of the bot's moves the card came too late for them.
    bool explore_ahead();
    // Whether the road's work goes before the finds now (expand::RoadWorkWaits): the witch is then
    // sent to no explore card, and no card is bought ahead for the day's quiet quarter. For two
    // days at most, so that work the bot's other rules keep back (a book row out of reach, say)
    // holds the widening back no longer than that.
    bool road_first();
    // The witch laid on the target's stack, the target first carried clear of the trade slots
    // (trade_slot_near) when one lies near it; whether she lies there.
    bool witch_onto(double witch, double target);
    // Whether a trade slot (the hub's, a trader's, the chaos gateway's, the ingredient store's)
    // lies within `cards` card sizes of the board point.
    bool trade_slot_near(double x, double y, double cards);
    bool sell_spares(bool for_a_purchase = false);
    // The explore card's price as the Explore button asks it now.
    int explore_price();
    // Stardrops made the way the spellbook lets a player make them: a learned spell's blueprint
    // taken out of the book with a click on its row and sold at once (the book gives a new card at
    // every click and takes nothing for it). Whether a blueprint was sold.
    bool mint();
    // The spell's blueprint taken out of the spellbook; its id, or -1.
    double take_from_spellbook(const std::string& key);
    std::set<std::string> m_unsellable_rows;
    // Rows whose click gave no blueprint, tried again the next day: the chef's cauldron, missed
    // once on the first morning (the book takes no click so early), was never built in that run.
    std::set<std::string> m_out_of_reach;
    // Whether the spellbook holds the spell.
    bool in_the_spellbook(const std::string& key)
    {
        const std::vector<std::string> rows = spellbook_rows();
        return std::find(rows.begin(), rows.end(), key) != rows.end();
    }
    // The spellbook's rows from the top, in the order it shows them.
    std::vector<std::string> spellbook_rows()
    {
        std::vector<std::string> rows;
        if (m_p.count(object::oSpellbook) == 0) return rows;
        const Value list = m_p.var("oSpellbook", "sortedBlueprintKeys");
        const int n = m_p.call("ds_list_size", {list}).to_int();
        for (int i = 0; i < n; ++i) rows.push_back(m_p.call("ds_list_find_value", {list, Value(i)}).text());
        return rows;
    }  // spells whose blueprint sells for nothing
    bool choose_spell();
    // The choice screen's yes-or-no box (its question), -1 while none is open.
    double choice_prompt(double choice);
    // The choice's question answered Yes or No as a player answers it: once the box takes keys,
    // the mark it shows moved onto the answer with Left, then Enter. Whether the box took it.
    bool answer_choice(double choice, bool yes);
    // Screens the bot answered in vain one after another: each takes the next card of its ranking.
    int m_choice_misses = 0;

    bool sell(double id);
    bool carry_to_button(double id, const std::string& button);

    void daily_checks();
    // The save area's files copied into the folder (made when missing).
    void keep_save_area(const std::string& folder);
    // The run's days from the frame it began on, until it ends (Bot::run).
    void play_days(uint64_t start, uint64_t frame_limit);
    void picture(const std::string& name);
    std::string road_marks();
    void end(Outcome o, const std::string& note)
    {
        m_r.outcome = o;
        if (!note.empty()) m_r.note += (m_r.note.empty() ? "" : "; ") + note;
    }
    bool ended = false;  // the run is over: its outcome is set

public:
    std::string m_menu_failure;
};

bool Bot::daylight_left(double frames)
{
    const double left = m_p.global("dayTimerMax").real() - m_p.global("dayTimer").real();
    return left > frames * std::max(1.0, m_p.global("daySpeed").real());
}

bool Bot::night_since(int began) { return began >= 0 && (m_p.count(object::oEndOfDay) > 0 || day() != began); }

bool Bot::night_fell_in_move() { return night_since(m_move_day); }

bool Bot::move(const std::string& what, const std::function<bool()>& body)
{
    if (night_since(m_round_day)) return false;
    Quiet quiet;
    // A value the move reads off the board and takes as a number or a text, where the card it
    // asked of has gone (a read of a gone card answers undefined), raises the conversion's error
    // here in the bot, not in the game, whose own errors the harness takes inside each frame: the
    // move has failed, and the run goes on. (On seed 15's day 43 one such read ended the run.)
    bool ok = false;
    // A move made inside another keeps the outer one's day.
    struct KeepDay {
        int& day;
        const int was;
        ~KeepDay() { day = was; }
    } keep_day{m_move_day, m_move_day};
    if (m_move_day < 0) m_move_day = day();
    try {
        ok = body();
    } catch (const QJKNLException& e) {
        std::printf("bot: frame %llu day %d: %s: stopped by a read of the board: %s\n",
                    static_cast<unsigned long long>(frame()), day(), what.c_str(), e.Message());
        ok = false;
    }
    const ::testing::TestPartResultArray& failures = quiet.failures;
    ++m_r.moves;
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr) {
        std::printf("bot: frame %llu day %d witch %g: %s: %s\n", static_cast<unsigned long long>(frame()), day(),
                    witch() < 0 ? 0.0 : m_p.var(witch(), "currentHP").real(), what.c_str(),
                    ok && failures.size() == 0 ? "done" : "failed");
        for (int i = 0; i < failures.size() && i < 2; ++i)
            std::printf("    %s\n", failures.GetTestPartResult(i).message());
    }
    if (!ok || failures.size() > 0) {
        ++m_r.failed_moves;
        for (int i = 0; i < failures.size(); ++i)
            if (std::string(failures.GetTestPartResult(i).message()).find("no free spot") != std::string::npos) {
                ++m_r.spotless_moves;
                break;
            }
        m_rest[what] = frame() + 1200;
        return false;
    }
    return true;
}

std::vector<Card> Bot::loose(const std::string& key)
{
    std::vector<Card> out;
    const std::vector<Card> all = m_p.cards();
    for (const Card& c : all) {
        // The top card of a pile: a stack's cards all name the card on top of it as their top.
        if (c.key != key || c.top != c.id || (c.state != "placed" && c.state != "stacked")) continue;
        bool pure = true;
        for (const Card& o : all)
            if (o.top == c.top && (o.key != key || (o.state != "placed" && o.state != "stacked"))) pure = false;
        if (pure) out.push_back(c);
    }
    return out;
}

int Bot::loose_count(const std::string& key)
{
    int n = 0;
    const std::vector<Card> all = m_p.cards();
    for (const Card& top : loose(key))
        for (const Card& o : all)
            if (o.top == top.id) ++n;
    return n;
}

double Bot::witch()
{
    const std::vector<Card> w = m_p.cards_of("cWitch");
    return w.empty() ? -1 : w[0].id;
}

bool Bot::witch_free()
{
    const double w = witch();
    if (w < 0) return false;
    const Card c = m_p.card(w);
    if (c.state != "placed") return false;
    for (const Card& o : m_p.cards())
        if (o.id != w && o.top == c.top) return false;
    return true;
}

int Bot::wall_of(double slot) { return midroad::WallOf(m_p, slot); }

std::vector<double> Bot::villages()
{
    std::vector<double> out;
    for (const Card& c : m_p.cards())
        if (c.type == "Village" && c.key.find("Village") != std::string::npos && c.state == "placed")
            out.push_back(c.id);
    return out;
}

bool Bot::village_can_grow()
{
    for (double v : villages())
        if (m_p.var(v, "villageSlots").real() < m_p.var(v, "villageSlotsMax").real()) return true;
    return false;
}

double Bot::free_slot(double village, bool walled) { return midroad::FreeSlot(m_p, village, walled); }

bool Bot::carry_to_button(double id, const std::string& button)
{
    double x = 0, y = 0;
    if (!m_p.bar_button(button, &x, &y)) return false;
    m_p.drag_to_gui(id, x, y);
    s().step(30);
    return true;
}

bool Bot::sell(double id)
{
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr && m_p.exists(id)) std::printf("bot: selling %s\n", m_p.card(id).key.c_str());
    return move("sell " + std::to_string(id), [&] {
        carry_to_button(id, "Sell");
        return !m_p.exists(id);
    });
}

// ---- the holds: the night, the screens that pause play ----

bool Bot::handle_holds()
{
    if (m_p.count(object::oEndOfDay) > 0) {
        if (!m_in_night && road::Late(m_p)) road::DuskLine(m_p);
        m_in_night = true;
        m_p.until([&] { return m_p.count(object::oEndOfDay) == 0 || m_p.count(object::oGameOver) > 0; }, 600);
        return true;
    }
    m_in_night = false;
    // Nothing is done on the board under the choice screen: a press there lands on the screen's
    // cards and asks about one of them (seeds 4 and 6 went on acting under a screen their answer
    // had missed, and each round of moves asked about the card under a potion again).
    if (m_p.count(object::oSpellChoice) > 0) {
        choose_spell();
        return true;
    }
    if (!m_p.global("playerPaused").truthy()) return false;
    // Most holds let go by themselves (a tutorial's pause, a room transition); a text box that asks
    // for an answer is answered with the keys, as a player answers it.
    if (m_p.until([&] { return !m_p.global("playerPaused").truthy(); }, 300)) return true;
    if (m_p.count(object::oTextBox) > 0) {
        m_p.press(knl::vk_enter);
        s().step(30);
        return true;
    }
    if (m_p.count(object::oPause) > 0) {
        m_p.press(knl::vk_escape);
        s().step(30);
        return true;
    }
    s().step(60);
    return true;
}

// ---- the moves ----

bool Bot::open_packs()
{
    for (const Card& c : m_p.cards()) {
        if (c.type != "Pack" || c.state != "placed" || resting("pack " + std::to_string(c.id))) continue;
        const double id = c.id;
        return move("pack " + std::to_string(id), [&] {
            for (int i = 0; i < 10 && m_p.exists(id); ++i) {
                const Card now = m_p.card(id);
                // The view is moved to the pack when it lies near an edge; a pack the view cannot
                // bring clear of the panels is clicked where it shows all the same.
                m_p.into_view(now.x, now.y);
                const Card here = m_p.card(id);
                m_p.board_click(here.x, here.y);
                s().step(20);
            }
            s().step(40);
            return !m_p.exists(id);
        });
    }
    return false;
}

// The clock at its fast speed (a loaded run starts at the normal one, and the heads-up display
// takes no click before the starting pack is open).
bool Bot::fast_clock()
{
    // The new moon's summons opens its rift when its craft ends, and the craft runs with the day's
    // clock: at the fast speed it ends four times sooner. While one lies on the board the clock is
    // kept at (or put back to) its normal speed, so that the sale has the summons' whole time. Seed
    // 20's chaos witch found the day-29 summons under a pile of stardrops, sped the clock up before
    // the pile was moved, and the rift opened under the sale: three voidlings of twelve hit points
    // came out beside the city's fighter, spent every heal she had, and she fell on day 36.
    if (m_p.count_of("cSummonVoid") > 0) {
        if (m_p.global("daySpeed").real() == 1 || resting("slow clock")) return false;
        return move("slow clock", [&] { return set_clock(m_p, 1); });
    }
    // A fight the clock was slowed for goes on at the normal speed until its enemy falls.
    if (m_slowed_for >= 0) {
        if (m_p.exists(m_slowed_for) && hp_of(m_slowed_for) > 0 && day() == m_slowed_on) return false;
        m_slowed_for = -1;
    }
    // From the herald on (and while the void king stands) the day is kept at its normal speed: the
    // fights of the south and the king ask for many moves before nightfall.
    if (king_stands() || road::Late(m_p) || m_p.global("daySpeed").real() == m_p.global("daySpeedFast").real() || resting("clock"))
        return false;
    return move("clock", [&] { return speed_up(m_p); });
}

// The new moon's summons opens a rift by itself before long (three voidlings the first time, a
// stronger wave each time after) unless it is sold first. On a crowded board a stack may lie
// squarely over it, and the careful grip's own uncovering wants a free spot beside it: seed 9's
// celestial witch lost the sale so on day 45, and the rift's three voidlings (twelve hit points
// each) felled her on day 50. What covers it is taken off first, to a spot anywhere.
// The clock put back to its normal speed (fast_clock) and the sale are the first moves of any
// round while a summons lies on the board: it comes down in the night, and the morning's clock
// runs on at the fast speed the night found it at, so that little of its time is left by the
// morning's first round. On seed 16's board of day 93 (seven hundred cards) the summons had 780
// of the clock left at the morning's check, and on seed 1's of day 61 956, some two hundred
// frames at the fast clock, which the morning's packs, quests and familiars came before.
bool Bot::sell_rifts()
{
    for (const Card& c : loose("cSummonVoid")) {
        const std::string id = std::to_string(c.id);
        if (resting("sell " + id)) continue;
        // The sale is tried even when the uncovering falls short: a press may still find a strip
        // of the card that shows.
        if (!m_p.grippable(c.id) && !resting("uncover " + id)) move("uncover " + id, [&, rift = c.id] { return uncover_anywhere(rift); });
        return sell(c.id);
    }
    return false;
}

bool Bot::uncover_anywhere(double id)
{
    for (int guard = 0; guard < 4 && m_p.exists(id) && !m_p.grippable(id); ++guard) {
        const Card c = m_p.card(id);
        m_p.into_view(c.x, c.y);
        const double over = m_p.taken_at(c.x, c.y);
        if (over < 0 || over == id || m_p.card(over).top == c.top || m_p.var(over, "buildingSlotID").real() != -1) {
            ADD_FAILURE() << "nothing to lift off " << c.key << " at " << c.x << "," << c.y << ": a press there takes " << over;
            return false;
        }
        // The whole stack that lies over it goes, taken by its bottom card: card by card, a pile
        // against the board's wall (where seed 9's summons lay under six stardrops) only settles
        // lower onto it.
        const double pile = bottom_of(m_p.card(over).top);
        const Card under = m_p.card(pile);
        if (m_p.var(pile, "buildingSlotID").real() != -1) {
            ADD_FAILURE() << "the stack over " << c.key << " stands on a slotted " << under.key;
            return false;
        }
        bool pure = true;
        for (const Card& o : m_p.cards()) pure = pure && (o.top != under.top || o.key == under.key);
        double onto = -1;
        if (pure && under.type == "Resource")
            for (const Card& t : loose(under.key))
                if (t.top != under.top) onto = t.id;
        double x = 0, y = 0;
        if (onto >= 0) {
            // A pile of resources joins another pile of its key, which asks for no free spot.
            m_p.drop_onto(pile, onto);
        } else if (m_p.free_spot(c.x, c.y, &x, &y) || free_spot_anywhere(&x, &y)) {
            m_p.carry_to(pile, x, y);
        } else if (under.type == "Resource") {
            // A resource is worth less than the wave the rift lets out.
            carry_to_button(pile, "Sell");
        } else {
            ADD_FAILURE() << "no spot on the board for " << under.key << " over " << c.key;
            return false;
        }
        s().step(20);
    }
    return m_p.exists(id) && m_p.grippable(id);
}

// Whether the void king stands on the board: his arms and he are fought in their own order, and
// the board's stardrops go to the trade hub's heals rather than to spells.
bool Bot::king_stands()
{
    for (const char* k : {"cVoidKing1", "cVoidKing2", "cVoidKing3"})
        if (m_p.count_of(k) > 0) return true;
    return false;
}

double Bot::hp_of(double id) { return m_p.var(id, "currentHP").real(); }

// The blow an enemy strikes back with.
double Bot::counter_of(double enemy)
{
    return m_p.var(enemy, "attack").real() + m_p.var(enemy, "attackBonus").real();
}

// An enemy that stands and may be fought (a beaten arm lies on the board, closed).
bool Bot::standing(const Card& c)
{
    return c.type == "Enemy" && m_p.var(c.id, "stackable").truthy() && hp_of(c.id) > 0 && !expand::Spared(m_p, c);
}

bool Bot::sent_anew(const Card& c, bool even_befriending)
{
    if (c.type != "Enemy" || c.key.rfind("cFaerie", 0) != 0 || (!even_befriending && befriending())) return false;
    const double slot = m_p.var(c.id, "buildingSlotID").real();
    if (slot == -1 || !m_p.exists(slot)) return false;
    const double city = m_p.var(slot, "originVillage").real();
    return city != -1 && m_p.exists(city) && m_p.var(city, "type").text() == "City" &&
           m_p.var(city, "friendshipState").text() == "Hostile";
}

double Bot::hostile_city()
{
    for (const Card& c : m_p.cards())
        if (c.type == "City" && c.key.rfind("cFaerie", 0) == 0 && m_p.var(c.id, "friendshipState").text() == "Hostile")
            return c.id;
    return -1;
}

std::vector<Card> Bot::envoys()
{
    std::vector<Card> out;
    const std::vector<Card> all = m_p.cards();
    for (const Card& c : all) {
        if (c.key != "cFamiliarEnvoy" || c.state != "placed" || in_a_slot(c.id)) continue;
        bool alone = true;
        for (const Card& o : all) alone = alone && (o.id == c.id || o.top != c.top);
        if (alone) out.push_back(c);
    }
    return out;
}

bool Bot::city_at_hand()
{
    if (hostile_city() >= 0) return true;
    for (const Card& c : m_p.cards())
        if (c.type == "City" && c.key.rfind("cFaerie", 0) == 0) return false;
    return m_p.global("tutorialExploreStep").to_int() >= k_first_city_find - 4;
}

bool Bot::befriending()
{
    if (hostile_city() < 0) return false;
    const std::vector<Card> e = m_p.cards_of("cFamiliarEnvoy");
    return e.size() > 1 || (e.size() == 1 && envoy_done() != e[0].id);
}

double Bot::envoy_done()
{
    if (hostile_city() < 0) return -1;
    for (const Card& e : m_p.cards_of("cFamiliarEnvoy")) {
        if (!in_a_slot(e.id)) continue;
        const double city = m_p.var(m_p.var(e.id, "buildingSlotID").real(), "originVillage").real();
        if (city == -1 || !m_p.exists(city) || m_p.var(city, "friendshipState").text() == "Hostile") continue;
        if (m_p.var(city, "friendship").real() >= m_p.var(city, "friendshipMax").real()) return e.id;
    }
    return -1;
}

bool Bot::befriend()
{
    if (!daylight_left(120)) return false;
    // The embassy has trained its envoy: its slot goes back to what it displaced.
    if (m_p.count_of("cFamiliarEnvoy") > 0)
        for (const Card& e : m_p.cards_of("cEmbassy"))
            if (e.top == e.id && !resting("sell " + std::to_string(e.id))) return sell(e.id);
    const double city = hostile_city();
    if (city < 0) return false;
    // An envoy left in the slot of a city it has befriended to the full adds nothing there: it is
    // taken out for the hostile city. Seed 18's chef had hers in such a slot from day 90 on and,
    // counting on it for the hostile city's slot, wore down that city's fighter, sent anew each
    // morning, with her hit points and last reagent until she fell on day 105.
    if (const double done = envoy_done(); done >= 0 && !resting("free the envoy")) {
        return move("free the envoy", [&, done] {
            const Card at = m_p.card(done);
            m_p.into_view(at.x, at.y + 300);
            double x = 0, y = 0;
            if (!m_p.free_spot(at.x, at.y + 300, &x, &y)) return carry_off(done) && !in_a_slot(done);
            m_p.carry_to(done, x, y);
            s().step(30);
            return !in_a_slot(done);
        });
    }
    double slot = -1, taken_by = -1;
    bool falling = false;  // the slot's fighter beaten, its loot still to come
    const int n = m_p.count(object::oVillageSlot);
    for (int i = 0; i < n && slot < 0; ++i) {
        const double sl = m_p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (m_p.var(sl, "originVillage").real() != city) continue;
        const double in = m_p.var(sl, "slottedBuildingID").real();
        if (in == -1 || !m_p.exists(in)) slot = sl;
        else if (m_p.var(in, "type").text() == "Enemy" && hp_of(in) <= 0) falling = true;
        // The witch (or a familiar) that felled the fighter and was put down beside it may have
        // come to rest in the slot, which takes any witch's card.
        else if (m_p.card(in).type == "Witch" && m_p.card(in).key != "cFamiliarEnvoy") taken_by = in;
    }
    if (slot < 0 && taken_by >= 0 && !envoys().empty() && !resting("clear the city's slot")) {
        return move("clear the city's slot", [&] {
            const Card at = m_p.card(taken_by);
            m_p.into_view(at.x, at.y + 300);
            double x = 0, y = 0;
            // With no room below the city, room anywhere: seed 10's chef spent six hit points
            // felling the city's fighter on day 41, and the card that came to rest in its slot
            // stayed there for want of a spot beside it while the envoy waited.
            if (!m_p.free_spot(at.x, at.y + 300, &x, &y)) return carry_off(taken_by) && m_p.var(taken_by, "buildingSlotID").real() == -1;
            m_p.carry_to(taken_by, x, y);
            s().step(30);
            return m_p.var(taken_by, "buildingSlotID").real() == -1;
        });
    }
    // The envoy waits by the slot rather than the witch going off to a long job meanwhile: every
    // work of the envoy's lost is a fifth of the city's day.
    if (slot < 0 && falling && !envoys().empty()) {
        if (m_fell_at == 0) m_fell_at = frame();
        if (frame() - m_fell_at < 600) {
            s().step(20);
            return true;
        }
    } else {
        m_fell_at = 0;
    }
    if (slot < 0) return false;
    for (const Card& e : envoys()) {
        const std::string what = "envoy " + std::to_string(e.id);
        if (resting(what)) continue;
        return move(what, [&, id = e.id] {
            m_p.carry_to(id, m_p.var(slot, "x").real(), m_p.var(slot, "y").real());
            s().step(30);
            return m_p.var(id, "buildingSlotID").real() == slot;
        });
    }
    return false;
}

bool Bot::rescue_fighters()
{
    if (king_stands() || road::Late(m_p)) return false;
    for (const Card& f : m_p.cards()) {
        if (f.type != "Witch" || f.state != "stacked" || (f.key != "cWitch" && f.key.rfind("cFamiliar", 0) != 0)) continue;
        if (m_p.card(bottom_of(f.top)).type != "Enemy") continue;
        const std::string what = "rescue " + std::to_string(f.id);
        if (resting(what)) continue;
        return move(what, [&, id = f.id] {
            const Card at = m_p.card(id);
            m_p.into_view(at.x, at.y);
            if (m_p.put_apart(id) && m_p.card(id).state != "stacked") return true;
            return carry_off(id);
        });
    }
    return false;
}

bool Bot::keep_the_witch_off_quests()
{
    const double w = witch();
    if (w < 0) return false;
    const std::vector<Card> all = m_p.cards();
    const Card wc = m_p.card(w);
    if (wc.state != "stacked" && wc.top == wc.id) return false;
    // The lowest quest of her stack, and whether it lies above her: the stack's cards are walked
    // from its top down through each card's cardBelow.
    double quest = -1;
    bool above = true, below_her = false;
    int walked = 0;
    for (double at = wc.top; at >= 0 && m_p.exists(at) && walked < 400; at = m_p.var(at, "cardBelow").real(), ++walked) {
        if (at == w) below_her = true;
        else if (m_p.card(at).type == "Quest") {
            quest = at;
            above = !below_her;
        }
    }
    if (quest < 0) return false;
    // What is lifted: the card right above her when the quest lies above, else the witch herself
    // (and what lies above her, which a later move sorts out again).
    double lift = w;
    if (above)
        for (const Card& c : all)
            if (c.top == wc.top && m_p.var(c.id, "cardBelow").real() == w) lift = c.id;
    const std::string what = "off the quest " + std::to_string(quest);
    if (resting(what)) return false;
    return move(what, [&, lift, quest] {
        const Card at = m_p.card(lift);
        m_p.into_view(at.x, at.y);
        if (!m_p.put_apart(lift)) carry_off(lift);
        if (!m_p.exists(w) || !m_p.exists(quest)) return m_p.exists(w);
        return m_p.card(w).top != m_p.card(quest).top;
    });
}

bool Bot::clear_enemies()
{
    if (king_stands() || road::Late(m_p)) return false;
    const std::vector<Card> all = m_p.cards();
    for (const Card& e : all) {
        if (e.type != "Enemy" || e.state != "placed" || e.top == e.id || !m_p.exists(e.top)) continue;
        // The stack from its top down to the enemy; the lowest card above the enemy's fireballs
        // is lifted, and the cards above it with it.
        double lift = -1;
        for (double at = e.top; at != e.id && at >= 0 && m_p.exists(at); at = m_p.var(at, "cardBelow").real())
            if (m_p.card(at).key != "cFireball") lift = at;
        if (lift < 0) continue;
        // A fighter on the enemy (the witch in the middle of a blow) is the rescue's to take off,
        // and enemies crowded onto one another are left as they lie.
        const std::string type = m_p.card(lift).type;
        if (type == "Witch" || type == "Enemy") continue;
        const std::string what = "off the enemy " + std::to_string(e.id);
        if (resting(what)) continue;
        return move(what, [&, lift] {
            const Card at = m_p.card(lift);
            m_p.into_view(at.x, at.y);
            double x = 0, y = 0;
            if (m_p.free_spot(at.x, at.y, &x, &y) && m_p.put_apart(lift) && m_p.card(lift).state != "stacked") return true;
            return carry_off(lift);
        });
    }
    return false;
}

bool Bot::free_familiars()
{
    if (king_stands()) return false;
    const std::vector<Card> all = m_p.cards();
    for (const Card& f : all) {
        if (f.type != "Witch" || f.key.rfind("cFamiliar", 0) != 0 || f.key == "cFamiliarPhoenix") continue;
        if (f.state != "stacked" || f.top != f.id || in_a_slot(f.id)) continue;
        const Card under = m_p.card(bottom_of(f.top));
        if (under.type == "Building" || under.type == "Enemy" || under.type == "Village" || under.type == "City") continue;
        // The apprentice casts from a blueprint.
        if (f.key == "cFamiliarApprentice" && under.type == "Blueprint") continue;
        // A blueprint or a quest that asks for this familiar has it carried on with its other
        // materials, one move at a time: it stays for the rest to come.
        bool asked = false;
        for (const Recipe& r : m_t.recipes)
            asked = asked || (!r.inputs.empty() && r.inputs[0] == under.key && std::find(r.inputs.begin() + 1, r.inputs.end(), f.key) != r.inputs.end());
        if (asked) continue;
        bool working = false;
        for (const Card& o : all) working = working || (o.top == f.top && m_p.var(o.id, "timer").real() > 0);
        if (working) continue;
        const std::string what = "free familiar " + std::to_string(f.id);
        if (resting(what)) continue;
        return move(what, [&, id = f.id] {
            const Card at = m_p.card(id);
            m_p.into_view(at.x, at.y);
            return m_p.put_apart(id) && m_p.card(id).state == "placed";
        });
    }
    return false;
}

bool Bot::may_fell(const Card& c, double blow)
{
    if (c.type != "Enemy" || c.key != "cFaerieFighter" || !befriending() || hp_of(c.id) - blow >= 1) return true;
    const double slot = m_p.var(c.id, "buildingSlotID").real();
    if (slot == -1 || !m_p.exists(slot)) return true;
    const double city = m_p.var(slot, "originVillage").real();
    if (city == -1 || !m_p.exists(city) || m_p.var(city, "friendshipState").text() != "Hostile") return true;
    const double rise = 1.2 * m_p.var(city, "friendshipRate").real();
    const double short_by = m_p.var(city, "friendshipThresholdHostile").real() - m_p.var(city, "friendship").real();
    const double works = std::floor(std::max(0.0, short_by) / std::max(1e-6, rise)) + 1;
    const double timer = m_p.global("dayTimer").real(), most = m_p.global("dayTimerMax").real();
    // A work of the envoy's takes 1800 frames of the day's clock (the carry to the slot a few
    // hundred more), and five of them a whole day: the fighter falls while three or more fit.
    return most - timer >= std::min(works, 3.0) * 1800 + 400;
}

bool Bot::fire_pending(const Card& c)
{
    if (c.type != "Enemy" || road::BurningOn(m_p, c.id) == 0 || m_p.var(c.id, "frozen").truthy()) return false;
    return m_p.exists(c.top) && m_p.card(c.top).key == "cFireball";
}

bool Bot::held_for_the_morning()
{
    const double w = witch();
    if (w < 0) return false;
    const double blow = m_p.var(w, "attack").real() + m_p.var(w, "attackBonus").real();
    for (const Card& c : m_p.cards())
        if (c.key == "cFaerieFighter" && standing(c) && hp_of(c.id) <= blow && !may_fell(c, blow)) return true;
    return false;
}

// Fireballs thrown: with the void king on the board at his left arm (its counter-strikes grow with
// every enemy of the void and mark whoever strikes it) and then at the king once both arms lie
// beaten, none at his brood; otherwise at the weakest enemy that stands, so that fewer of them
// strike the witch at night.
bool Bot::defend()
{
    std::vector<Card> fireballs = loose("cFireball");
    if (road::HoldsFire(m_p)) return false;
    const std::vector<Card> all = m_p.cards();
    // A fireball on top of a pile of other cards is thrown from there (the heals' moves dig a
    // buried one up to its pile's top): on a crowded board there may be no spot to lay it apart.
    if (fireballs.empty())
        for (const Card& c : all) {
            if (c.key != "cFireball" || c.top != c.id || c.state != "stacked") continue;
            bool on_enemy = false;
            for (const Card& o : all) on_enemy = on_enemy || (o.top == c.top && (o.type == "Enemy" || o.type == "Building"));
            if (!on_enemy) fireballs.push_back(c);
        }
    if (fireballs.empty()) return false;
    double target = -1, target_hp = 1e9;
    const bool king = king_stands();
    for (const Card& c : all) {
        if (!standing(c) || resting("fire " + std::to_string(c.id))) continue;
        if (king && c.key != "cVoidKing1" && c.key != "cVoidKing2") continue;
        // A fireball (a reagent, two mana and a page) on a city's fighter buys one night: a heal
        // buys two for the same reagent. So too while an envoy is to befriend the city: the
        // night sends a fighter to any slot the envoy leaves, and seed 14's chef, her first mana
        // made on day 92, burnt the fighter and struck it down with seven of her hit points in a
        // day's blows, the envoy had the slot only at dusk, and she fell on day 96.
        // Unless the fire alone fells it, the fireballs at hand and those burning on it
        // together: then no blow of hers is spent and the slot is free for the envoy while the
        // day's light holds (may_fell below). Seed 14's chef lay from day 100 with eight
        // fireballs on the board beside a fighter of nine hit points, healing its nightly blow
        // away each morning, her envoy idle, until her reagents ran out and she fell on day 115.
        // Fireballs already thrown and still burning count for what they will strike (four each).
        int burning = 0;
        for (const Card& o : all) burning += o.top == c.top && o.key == "cFireball";
        if (sent_anew(c) || (sent_anew(c, true) && 4 * (burning + fireballs_at_hand()) < hp_of(c.id))) continue;
        const double hp = hp_of(c.id) - 4 * burning;
        if (!may_fell(c, 4 * (burning + 1))) continue;
        if (hp <= 0 || hp >= target_hp) continue;
        target = c.id, target_hp = hp;
    }
    if (target < 0) return false;
    const double ball = fireballs[0].id;
    return move("fire " + std::to_string(target), [&] {
        m_p.drop_onto(ball, target);
        s().step(10);
        // On the enemy's stack it burns by itself (longer at the day's normal speed).
        return !m_p.exists(ball) || m_p.card(ball).top == m_p.card(target).top;
    });
}

int Bot::night_blows(double spared)
{
    int n = 0;
    // Counted as the night counts them (the void lord, who takes no card while his shieldlings
    // stand, strikes too).
    for (const Card& c : m_p.cards()) n += c.id != spared && road::StrikesAtNight(m_p, c);
    return n;
}

double Bot::heals_at_hand(const Card* felled)
{
    int casts = m_p.count_of("cHoneyedTreat");
    const bool coming = felled != nullptr && heal_with_the_kill(*felled);
    if (coming || m_p.count_of("cHealBlueprint") > 0 || in_the_spellbook("cHealBlueprint")) {
        const int sage = loose_count("cSilversage") + std::max(0, herbalist_silversage()) + int(stranded("cSilversage").size());
        const int reagents = loose_count("cReagents") + int(stranded("cReagents").size());
        casts += std::min(sage / 2, reagents);
    }
    return 2.0 * std::min(casts, 3);
}

bool Bot::heal_with_the_kill(const Card& c)
{
    if (m_p.global("healingSpellGiven").truthy() || c.type != "Enemy") return false;
    // An enemy beaten in a haze gives nothing (a boss aside); the first heal is counted on only
    // with no haze on the board, which the early game's fights have.
    return m_p.count(object::oHaze) == 0;
}

double Bot::hp_floor(int blows, const Card* felled)
{
    if (blows <= 0) return 1;
    return 1 + blows * (heals_at_hand(felled) > 0 ? 1 : 2);
}

int Bot::fireballs_to_come()
{
    if (m_p.count_of("cFireballBlueprint") == 0) return 0;
    return std::min({loose_count("cReagents"), loose_count("cMana") / 2, loose_count("cSpellPage")});
}

int Bot::fireballs_at_hand()
{
    const std::vector<Card> all = m_p.cards();
    int n = 0;
    for (const Card& c : all) {
        if (c.key != "cFireball" || (c.state != "placed" && c.state != "stacked")) continue;
        bool thrown = false;
        for (const Card& o : all) thrown = thrown || (o.top == c.top && (o.type == "Enemy" || o.type == "Building"));
        n += !thrown;
    }
    return n;
}

int Bot::blows_left_today()
{
    const double left = m_p.global("dayTimerMax").real() - m_p.global("dayTimer").real();
    return int(std::floor(left / (180 * std::max(1.0, m_p.global("daySpeed").real())))) - 1;
}

// The witch strikes an enemy herself when the blows pay: the blows it takes (less the familiars'
// and the burning fireballs'), each met by its counter-strike past her armour, leave her the floor
// of hit points the night's blows ask for (hp_floor), counted with the enemy still standing when
// it does not fall today. With the void king on the board only his brood that two blows fell.
bool Bot::strike()
{
    const double w = witch();
    // A trace of a lost run is read for why an enemy stood: once a day whether the witch is held
    // elsewhere, and each standing enemy's blows, their cost and whether the phoenix is about
    // whenever one of them changes.
    const bool tracing = std::getenv("KILNARY_BOT_TRACE") != nullptr;
    if (tracing && w >= 0 && !witch_free()) {
        static int said = -1;
        if (said != day()) std::printf("bot: day %d strike? the witch is not free\n", day()), said = day();
    }
    if (w < 0 || !witch_free() || !daylight_left(200)) return false;
    const double hp = hp_of(w), blow = m_p.var(w, "attack").real() + m_p.var(w, "attackBonus").real();
    const double armor = m_p.var(w, "armor").real();
    const bool king = king_stands();
    const bool south = m_p.global("southExpansionsPerformed").real() >= 1;
    const int today = blows_left_today();
    for (const Card& c : m_p.cards()) {
        if (!standing(c) || resting("strike " + std::to_string(c.id)) || road::NoBlow(m_p, c)) continue;
        // An enemy that the fireballs burning on it will fell is left to them.
        const double burnt = 4 * road::BurningOn(m_p, c.id);
        if (hp_of(c.id) - burnt <= 0) continue;
        if (!king && fire_pending(c)) continue;
        const double counter = counter_of(c.id);
        // With the king on the board his fight strikes him and his arms (road::FightTheKing),
        // and on his day the witch's hit points are kept for it: his brood is struck otherwise,
        // where two blows fell it (three more come each night the right arm stands).
        if (king && (road::KingsDay(m_p) || hp_of(c.id) - burnt > 2 * blow)) continue;
        if (hp + armor - counter < 1) continue;
        const double blows = std::ceil(std::max(0.0, hp_of(c.id) - burnt - familiar_blows(c.id)) / std::max(1.0, blow));
        const double cost = std::max(0.0, blows * counter - armor);
        const bool anew = sent_anew(c);
        // A city's fighter is beaten only where it costs her nothing: one blow, its blow back
        // taken by her armour. Beaten, it is sent anew the next morning and spares her one
        // night's blow; any more and that night's blow is the cheaper.
        if (anew && (blows > 1 || cost > 0)) continue;
        if (!may_fell(c, blow)) continue;
        // The phoenix familiar comes back from its egg whole: while it (or its egg) is about,
        // the phoenix witch leaves the fight to it unless her own few blows end it. A night's
        // blow while the egg hatches costs her less than the blows she would take instead.
        if (tracing) {
            static std::map<double, std::string> said;
            char line[256];
            std::snprintf(line, sizeof line, "bot: day %d strike? %s #%.0f hp %.0f blows %.0f cost %.0f witch %.0f phoenix about %d",
                          day(), c.key.c_str(), c.id, hp_of(c.id), blows, cost, hp, int(phoenix_about()));
            if (said[c.id] != line) std::printf("%s\n", line), said[c.id] = line;
        }
        if (!king && phoenix_about() && cost > 2) continue;
        // A blow takes some four hundred frames from the drop to the witch put apart again: with
        // room for one a move, seed 16's witch struck the first of a beast's two blows on day 133
        // with a hundred and fifty frames of light left, and met the night with it standing and
        // her armour spent.
        // At the fast clock a blow takes less than half of that, and the day's first voidling
        // (eight blows of hers after her familiar's) was never struck in time at four hundred a
        // blow.
        const double speed = std::max(1.0, m_p.global("daySpeed").real());
        const bool falls_today = blows <= today && daylight_left(blows > 1 ? blow_frames(speed) * blows : 180);
        // The enemy falls before nightfall: she keeps the floor the other enemies' blows ask.
        // With no heal in store she keeps three hit points past it, for what the next morning
        // sends (seed 1's celestial witch felled a city's fighter on day 66 with her last hit
        // point to spare and nothing to heal, and stood at one for five days).
        // The run's first heal comes with the kill that ends it, and is cast at once where its
        // silversage and reagents lie at hand: seed 1's celestial witch (one blow, no armour) left
        // a voidling of eight hit points standing on day 15 rather than come out of its eight
        // blows at one or two with nothing yet to heal, and it struck her a hit point a night
        // until she fell on day 24, the heal's materials lying on the board all the while.
        // The three to spare are not kept against an enemy that one blow fells for no more than
        // the one hit point it strikes her tonight if it stands: left, it costs her as much by
        // morning and strikes again the next night. Seed 9's celestial witch (one blow, nothing
        // to heal) left the city's fighter at its last hit point, held there for her envoy, from
        // day 46 on at three hit points and lower, and fell on day 50 to its nightly blows.
        const bool no_dearer_than_tonight = blows <= 1 && cost <= 1 && road::StrikesAtNight(m_p, c);
        const double kept = std::max(hp_floor(night_blows(c.id), &c), heals_at_hand(&c) > 0 || no_dearer_than_tonight ? 1.0 : 3.0);
        bool pays = falls_today && hp - cost >= kept;
        // A fight that pays but for the light at the fast clock is fought at the normal one:
        // the carries take as many frames at either speed, so the day holds some twenty of her
        // blows at the normal speed against a dozen at the fast one.
        if (!pays && !king && !south && speed > 1 && hp - cost >= kept && !resting("slow clock for " + std::to_string(c.id))) {
            const double left = m_p.global("dayTimerMax").real() - m_p.global("dayTimer").real();
            if (blows <= std::floor(left / 180) - 1 && left > (blows > 1 ? blow_frames(1) * blows : 180)) {
                m_slowed_for = c.id, m_slowed_on = day();
                return move("slow clock for " + std::to_string(c.id), [&] { return set_clock(m_p, 1); });
            }
        }
        // The south's enemies and the king's brood stand every night until they are felled (three
        // more of the brood come each night the king's right arm stands): one felled costs its
        // counter-strikes once, out of her armour or her hit points, which the night's blows
        // take alike, and spares her a blow every night after, so it is struck where that pays
        // within four nights and she outlives tonight's blows after it (the heals in store
        // counted). Held to the floor above, which a dozen enemies put past her whole hit points,
        // seed 16's chaos witch struck none of the south's shieldlings (a counter-strike of one)
        // on its first day (day 133), nor any of the king's brood of three on the kings' first
        // (day 134, six hit points and a blow of fourteen), and fell to their blows.
        if (king || south) {
            const double taken = blows * counter;
            pays = falls_today && blows <= 2 && taken <= 4 && hp - std::max(0.0, taken - armor) >= 2 &&
                   hp + armor - taken - night_blows(c.id) + heals_at_hand() >= 2;
        }
        // Otherwise it is worn down: a blow struck stays struck, and an enemy nothing else will
        // fell strikes her every night until she fells it. Tonight it strikes with the rest, so
        // after the blow she keeps the floor with it standing, and never less than five. An
        // enemy that the fireballs the board can make will fell is left to them (a reagent, two
        // mana and a page give four of its hit points, her blow one for one of hers).
        // A blow that costs her a hit point for each one it takes (her blow no more than its
        // counter past her armour) is worn down so only while three heals lie in store for the
        // hit points it spends: seed 1's celestial witch, at one blow a strike, spent her five
        // reagents on days 63 to 64 healing to strike a city's fighter of eleven hit points
        // down, and fell on day 70 to the next fighter the city sent, with nothing to heal.
        // Her armour does not soak that counter every day: a counter-strike spends it, and while
        // any enemy strikes at night the night's blow spends what is left, so each day's blow
        // costs her its whole counter. Seed 4's chaos witch (one blow, one armour) struck a
        // voidling of twelve hit points with a counter of one on days 14 to 19, lost a hit point
        // each day with nothing to heal, and fell on day 26 at five to a city's fighter.
        const double soaked = night_blows() > 0 ? 0.0 : armor;
        const bool even_trade = blow <= std::max(0.0, counter - soaked);
        if (!pays && !king && hp + armor - counter >= std::max(5.0, hp_floor(night_blows()) + 1) && (!even_trade || heals_at_hand() >= 6))
            pays = hp_of(c.id) - burnt - familiar_blows(c.id) - 4 * fireballs_to_come() > 0;
        if (!pays) continue;
        const double enemy = c.id;
        return move("strike " + std::to_string(enemy), [&] { return strike_once(w, enemy); });
    }
    return false;
}

bool Bot::strike_once(double acting, double enemy)
{
    // A fighter left on the enemy goes on fighting blow after blow: no blow is struck unless
    // there is room to take it off again.
    // (A free spot is one that shows in the window, so the view is brought to the enemy first.)
    // On a crowded board the room may lie anywhere: a spot across the board is kept for the
    // fighter, which is carried there after the blow (seed 2's witch missed four blows at the
    // city's fighter on days 35 and 36 for want of a spot beside it, and took its night blows).
    double x = 0, y = 0;
    const Card far = m_p.card(enemy);
    m_p.into_view(far.x, far.y);
    const Card at = m_p.card(enemy);
    const bool near = m_p.free_spot(at.x, at.y, &x, &y);
    if (!near) {
        // With no room anywhere the fighter goes back where it lay alone: the spot it leaves
        // is free. Seed 14's chef, whole on day 110 on a board of five hundred cards, missed
        // every blow at a voidling of four hit points for want of a spot, and took its blows
        // each night.
        if (!free_spot_anywhere(&x, &y)) {
            const Card self = m_p.card(acting);
            bool alone = self.state == "placed" && self.top == acting;
            for (const Card& o : m_p.cards()) alone = alone && (o.id == acting || o.top != self.top);
            if (!alone) return false;
            x = self.x, y = self.y;
        }
        m_p.into_view(at.x, at.y);
    }
    // The fireballs burning on it may fell it while the view is brought over: on seed 2's board of
    // day 84 a familiar's blow went on to read the hit points of a voidling gone, and the run
    // stopped on the game's error.
    if (!m_p.exists(enemy) || !m_p.exists(acting)) return false;
    const double before = hp_of(enemy), own = hp_of(acting), two_blows = 2 * std::max(1.0, counter_of(enemy));
    m_p.drop_onto(acting, enemy);
    // One exchange of blows, then the fighter is taken off. A drop that comes down on another
    // enemy lying close by (three voidlings crowded against the board's wall) leaves this one
    // whole, and the wait for its hit points to fall kept a run's celestial witch of seed 9 in
    // the fight for eight of her nine hit points on day 39: two blows taken end the wait.
    m_p.until([&] {
        return !m_p.exists(enemy) || !m_p.exists(acting) || hp_of(enemy) < before || m_p.card(acting).state == "placed" ||
               hp_of(acting) <= own - two_blows;
    }, 1500);
    s().step(60);
    if (m_p.exists(acting) && m_p.card(acting).state == "stacked") {
        if (near) {
            m_p.put_apart(acting);
        } else {
            m_p.carry_to(acting, x, y);
            s().step(10);
        }
    }
    // The spot beside the enemy may be gone by the time the blow is struck (a find or a pack
    // came down there): the fighter is carried to room anywhere on the board instead of being
    // left fighting. Seed 10's chef, left on the city's fighter on day 38, fought it from eight
    // hit points down to three and spent four heals' reagents getting them back.
    if (m_p.exists(acting) && m_p.card(acting).state == "stacked") carry_off(acting);
    return !m_p.exists(enemy) || hp_of(enemy) < before;
}

bool Bot::carry_off(double id)
{
    double x = 0, y = 0;
    if (!free_spot_anywhere(&x, &y)) return false;
    m_p.carry_to(id, x, y);
    s().step(10);
    return m_p.exists(id) && m_p.card(id).state != "stacked";
}

bool Bot::free_spot_anywhere(double* x, double* y)
{
    const double left = m_p.num("oMapMarkerTopLeft", "x"), top = m_p.num("oMapMarkerTopLeft", "y");
    const double right = m_p.num("oMapMarkerBottomRight", "x"), bottom = m_p.num("oMapMarkerBottomRight", "y");
    // Only what shows in the window counts as free: the view is brought over each point first.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 2; ++j) {
            const double gx = left + (right - left) * i / 4, gy = top + (bottom - top) * j / 2;
            m_p.into_view(gx, gy);
            if (m_p.free_spot(gx, gy, x, y)) return true;
        }
    return false;
}

std::vector<Card> Bot::familiars()
{
    std::vector<Card> out;
    const std::vector<Card> all = m_p.cards();
    for (const Card& c : all) {
        // A familiar at work in a slot (an envoy in a city's) stays there.
        if (c.type != "Witch" || c.key.find("cFamiliar") != 0 || c.state != "placed" || in_a_slot(c.id)) continue;
        // A warrior is the hives' while it razes them (road::RazeHives): its three hit points are
        // not spent on an enemy's counter-strike.
        if (c.key == "cFamiliarWarrior" && road::WarriorsRaze(m_p)) continue;
        bool alone = true;
        for (const Card& o : all) alone = alone && (o.id == c.id || o.top != c.top);
        if (alone && m_p.var(c.id, "attack").real() + m_p.var(c.id, "attackBonus").real() > 0) out.push_back(c);
    }
    return out;
}

double Bot::familiar_blows(double enemy)
{
    const double counter = std::max(1.0, counter_of(enemy));
    double total = 0;
    for (const Card& f : familiars()) {
        const double blows = std::floor((hp_of(f.id) - (reborn(f) ? 0 : 1)) / counter);
        total += std::max(0.0, blows) * (m_p.var(f.id, "attack").real() + m_p.var(f.id, "attackBonus").real());
    }
    return total;
}

// A familiar strikes the weakest enemy that stands while it outlives the counter-strike: its
// blows cost the witch nothing.
bool Bot::unbury_fighters()
{
    const std::vector<Card> all = m_p.cards();
    for (const Card& f : all) {
        if (f.type != "Witch" || f.state != "placed" || f.top == f.id) continue;
        // The fated judge too: it fights until it falls, and its fall thaws the village a failed
        // judgment froze (seed 6's judge lay under two fireballs for ten days while the frozen
        // village's herbalist grew nothing, and the witch fell for want of silversage).
        const bool judge = f.key == "cFatedJudge";
        if (f.key != "cWitch" && f.key.rfind("cFamiliar", 0) != 0 && !judge) continue;
        bool resources = true;
        for (const Card& o : all)
            resources = resources && (o.top != f.top || o.id == f.id || o.type == "Resource" || (judge && o.type != "Enemy" && o.type != "Building"));
        if (!resources) continue;
        // A familiar's sword is its own craft (one more to its strikes): a warrior for the hives
        // lay with one dropped on it and taken off again, a move each, all morning.
        bool armed = false;
        for (const Card& o : all) armed = armed || (o.top == f.top && o.id != f.id && o.key == "cSword" && f.key != "cWitch");
        if (armed) continue;
        for (const Card& o : all) {
            if (o.top != f.top || o.id == f.id || m_p.var(o.id, "cardBelow").real() != f.id) continue;
            const std::string what = "unbury " + std::to_string(f.id);
            if (resting(what)) break;
            // A familiar's load finds room anywhere or joins a pile of its key; the witch's is left to
            // the put-apart near her, since the phoenix witch's ember and mana on her are her own
            // treatment's and go with it.
            if (f.key == "cWitch") return move(what, [&, above = o.id] { return m_p.put_apart(above); });
            return move(what, [&, above = o.id] { return road::SetAside(m_p, m_hands, above, true); });
        }
    }
    return false;
}

bool Bot::portal_held()
{
    static const char* const k_portals[] = {"cSummonFamiliar", "cSummonFamiliarFated", "cSummonFamiliarAncient",
                                            "cSummonFamiliarFaerieChampion"};
    for (const char* key : k_portals)
        for (const Card& c : m_p.cards_of(key))
            if (m_p.var(c.id, "timerPaused").truthy()) return true;
    return false;
}

bool Bot::familiar_strike()
{
    if (unbury_fighters()) return true;
    if (!daylight_left(200) || king_stands()) return false;
    double target = -1, target_hp = 1e9;
    // An enemy of the void before a city's fighter, which the city sends anew.
    for (const Card& c : m_p.cards()) {
        const double rank = hp_of(c.id) + (sent_anew(c) ? 1000 : 0);
        if (standing(c) && rank < target_hp && may_fell(c, 2) && !road::FamiliarSpares(m_p, c) && !fire_pending(c)) target = c.id, target_hp = rank;
    }
    if (target < 0) return false;
    // A familiar at its last blows strikes nothing, and holds its place under the familiar cap
    // all the same: while a summoning portal waits for that place, the familiar strikes its last
    // blow and falls, and the portal brings a whole familiar in its stead (the envoy, which the
    // city's slot waits for, is kept). Only at an enemy that stays felled, or the fighter in the
    // slot an envoy waits for: a fighter the city sends anew buys one night felled, and on seed
    // 17's board of day 40 (BotHeals.TheHerbalistTakesASecondAlchemistsSlot) the whole familiars
    // felled it, the next came the morning after, and the witch met it with no reagent found.
    // Seed 1's celestial witch had her familiar and her envoy at one hit point from day 60 on,
    // two fated familiars held in their portals beside them, and healed a city's fighter's and a
    // voidling's nightly blows away with her reagents until they ran out and she fell on day 73.
    const bool held = !sent_anew(m_p.card(target)) && portal_held();
    for (const Card& f : familiars()) {
        const bool spent = !reborn(f) && hp_of(f.id) - counter_of(target) < 1;
        if (spent && (!held || f.key == "cFamiliarEnvoy")) continue;
        if (!may_fell(m_p.card(target), m_p.var(f.id, "attack").real() + m_p.var(f.id, "attackBonus").real())) continue;
        const std::string what = "familiar " + std::to_string(f.id);
        if (resting(what)) continue;
        return move(what, [&, fid = f.id] { return strike_once(fid, target); });
    }
    return false;
}

// The game takes a sword's point of attack onto a familiar of any witch's but the chaos witch's
// (and onto no witch card but hers), and a familiar's blows cost the witch nothing: a familiar
// that strikes for two instead of one beats the first voidling (twelve hit points) with its four
// blows to her four, where at one she must strike eight of them herself. Seed 1's celestial witch
// kept her sword lying from day 9 for the Ancient Waypoint, her familiar struck the voidling for
// four, and she never beat it. The first sword is taken up in the first two months though the
// waypoint asks for one (its sword comes from a later choice or the blacksmith); after that only a
// spare one. The phoenix witch's swords go to her phoenix (phoenix.cpp).
bool Bot::arm_familiar()
{
    const std::string who = m_p.global("currentWitch").text();
    if (who == "chaos" || who == "phoenix" || king_stands() || !daylight_left(300)) return false;
    const std::vector<Card> swords = loose("cSword");
    if (swords.empty()) return false;
    const std::vector<Card> fighters = familiars();
    bool armed = false;
    for (const Card& f : fighters) armed = armed || m_p.var(f.id, "attackBonus").real() > 0;
    if (!road::ArmsSpare(m_p, "cSword") && (armed || day() >= 60)) return false;
    // The envoy is kept for the city's slot; of the others, the one with the most hit points left
    // (it has the most blows to strike), an unarmed one before an armed one. Not one at its last
    // hit point, which strikes nothing: the sword waits for a familiar that can use it (seed 1's
    // second familiar, summoned the next day, struck a voidling four times unarmed while the
    // sword lay on the first one at one hit point).
    double pick = -1, best = -1e9;
    for (const Card& f : fighters) {
        if (f.key == "cFamiliarEnvoy" || reborn(f) || hp_of(f.id) < 2 || resting("arm " + std::to_string(f.id))) continue;
        const double rank = hp_of(f.id) - 100 * m_p.var(f.id, "attackBonus").real();
        if (rank > best) pick = f.id, best = rank;
    }
    if (pick < 0) return false;
    return move("arm " + std::to_string(pick), [&, sword = swords[0].id, f = pick] {
        const auto blow = [&] { return m_p.var(f, "attack").real() + m_p.var(f, "attackBonus").real(); };
        const double before = blow();
        if (!m_p.stack_onto(f, sword)) return false;
        m_p.until([&] { return !m_p.exists(f) || blow() > before || m_p.card(f).state == "placed"; }, 2400);
        s().step(30);
        if (m_p.exists(f) && m_p.card(f).state == "stacked") m_p.put_apart(f);
        return m_p.exists(f) && blow() > before;
    });
}

// A heal cast when the witch is hurt (to two below her most, or to seven before the void king's
// arms are fought): two silversage and reagents on the heal's blueprint, then the witch; what is
// missing is bought at the trade hub first.
int Bot::herbalist_silversage()
{
    const std::vector<Card> all = m_p.cards();
    int spare = 0;
    bool idle = false;
    for (const Card& h : all) {
        if (h.key != "cHerbalist") continue;
        int on = 0;
        for (const Card& o : all) on += o.top == h.top && o.key == "cSilversage";
        // A herbalist out of any slot (laid aside for an upgrade, or waiting for a slot) grows
        // nothing: all it holds is spare.
        if (m_p.var(h.id, "buildingSlotID").real() == -1) {
            spare += on;
            continue;
        }
        idle = idle || on == 0;
        spare += std::max(0, on - 1);
    }
    return idle && spare == 0 ? -1 : spare;
}

bool Bot::carry_loose_onto(const std::string& key, double onto, bool herbalist_tops)
{
    const double target_top = m_p.card(onto).top;
    if (!herbalist_tops) {
        // The nearest loose card first, its pile brought within one carry of the target where it
        // lies further off, and then the next nearest: a carry wants both its ends in the window.
        // On seed 8's board of day 115 the first pile of mana found lay some seventeen hundred
        // units from the fireball's blueprint, and the fireball was built in vain all day, four
        // days running, with thirty-nine mana in piles and the herald waiting for fireballs.
        std::vector<Card> from;
        for (const Card& c : loose(key))
            if (c.top != target_top) from.push_back(c);
        if (from.empty()) {
            ADD_FAILURE() << "no loose " << key;
            return false;
        }
        const Card t = m_p.card(onto);
        std::sort(from.begin(), from.end(), [&](const Card& a, const Card& b) {
            return std::hypot(a.x - t.x, a.y - t.y) < std::hypot(b.x - t.x, b.y - t.y);
        });
        for (size_t i = 0; i < from.size() && i < 3; ++i) {
            const double id = from[i].id;
            if (!heals::WithinReach(m_p, id, onto)) heals::BringWithinReach(m_p, bottom_of(id), onto);
            // A tall pile may lie with its foot beside the target and its top, the card carried,
            // a window away: the top goes on alone then. On seed 5's board of day 140 the reagents
            // lay in one pile of thirty, its top some thirteen hundred units below the fireball's
            // blueprint, and each carry let go in the middle of the view: one fireball was made
            // that day with fifty mana, seventeen spell pages and thirty reagents in store.
            if (m_p.exists(id) && !heals::WithinReach(m_p, id, onto)) heals::BringWithinReach(m_p, id, onto);
            if (!m_p.exists(id) || !m_p.exists(onto)) return false;
            if (haze::StackOnto(m_p, id, onto)) return true;
            // Else the target's stack, out of any slot and idle, is carried to a free spot beside
            // the card and the card laid on it there: on the same board the spell pages let go on
            // the fireball's blueprint came down below it, by the void nest's slot, four times in
            // the day, the blueprint lying four hundred units above the nest. Carried so, the
            // blueprint took six fireballs' materials that day (the bot's run from that morning).
            const double foot = bottom_of(m_p.card(onto).top);
            if (!m_p.exists(id) || m_p.var(foot, "buildingSlotID").real() != -1 || m_p.var(foot, "timer").real() > 0) continue;
            const Card near = m_p.card(id);
            double x = 0, y = 0;
            m_p.into_view(near.x, near.y);
            if (!m_p.free_spot(near.x, near.y, &x, &y, heals::ReachBelow(m_p, m_p.card(foot)))) continue;
            m_p.carry_to(foot, x, y);
            s().step(10);
            if (!m_p.exists(id) || !m_p.exists(onto)) return false;
            if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
                std::printf("bot: %s's target carried from the failed drop to %g,%g\n", key.c_str(), m_p.card(foot).x, m_p.card(foot).y);
            heals::CentreBetween(m_p, id, onto);
            if (m_p.stack_onto(id, onto)) return true;
        }
        const Card a = m_p.card(from[0].id), b = m_p.card(onto);
        ADD_FAILURE() << key << " did not come down on " << b.key << " (the nearest #" << from[0].id << " " << a.state << " at " << a.x << ","
                      << a.y << " top " << a.top << ", the target at " << b.x << "," << b.y << " top " << b.top << ")";
        return false;
    }
    const double from = heal_source(key, onto);
    if (from < 0) {
        ADD_FAILURE() << "no loose " << key;
        return false;
    }
    return m_p.stack_onto(from, onto);
}

bool Bot::carry_run_onto(const std::string& key, int n, double onto)
{
    const double target_top = m_p.card(onto).top;
    const std::vector<Card> all = m_p.cards();
    const Card t = m_p.card(onto);
    // The nearest loose pile, its cards from the foot up (each lies lower on the board than the
    // one under it).
    double best = -1, best_d = 0;
    for (const Card& c : loose(key)) {
        if (c.top == target_top) continue;
        const double d = std::hypot(c.x - t.x, c.y - t.y);
        if (best < 0 || d < best_d) best = c.id, best_d = d;
    }
    if (best < 0) {
        ADD_FAILURE() << "no loose " << key;
        return false;
    }
    std::vector<Card> pile;
    for (const Card& c : all)
        if (c.top == best) pile.push_back(c);
    std::sort(pile.begin(), pile.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
    const double grip = pile[pile.size() > size_t(n) ? pile.size() - size_t(n) : 0].id;
    const double foot = pile.front().id;
    const int before = int(std::count_if(all.begin(), all.end(), [&](const Card& c) { return c.top == target_top && c.key == key; }));
    if (!heals::WithinReach(m_p, grip, onto)) heals::BringWithinReach(m_p, foot, onto);
    if (!m_p.exists(grip) || !m_p.exists(onto)) return false;
    if (haze::StackOnto(m_p, grip, onto)) return true;
    // The recipe may have taken what came down at once, leaving the target gone or changed.
    if (!m_p.exists(onto)) return true;
    int after = 0;
    for (const Card& c : m_p.cards()) after += c.top == m_p.card(onto).top && c.key == key;
    return after > before;
}

double Bot::heal_source(const std::string& key, double onto, const std::set<double>& refused)
{
    // A heal's materials: a loose pile, a herbalist's spare top or a blueprint's stranded top,
    // whichever lies nearest the heal. A carry wants both ends in the window at once, and on a
    // wide board the first pile found may lie too far: seed 4's chaos witch, at one hit point on
    // day 90, failed her heal each time with a silversage across the board from the blueprint.
    const double target_top = m_p.card(onto).top;
    std::vector<double> from;
    for (const Card& c : loose(key))
        if (c.top != target_top) from.push_back(c.id);
    const std::vector<Card> all = m_p.cards();
    for (const Card& h : all) {
        if (h.key != "cHerbalist" || h.top == h.id) continue;
        int on = 0;
        for (const Card& o : all) on += o.top == h.top && o.key == key;
        // A slotted herbalist keeps the one it works on; one out of any slot gives them all.
        const int kept = m_p.var(h.id, "buildingSlotID").real() == -1 ? 0 : 1;
        if (on > kept && m_p.card(h.top).key == key && h.top != target_top) from.push_back(h.top);
    }
    for (const double top : stranded(key))
        if (top != target_top) from.push_back(top);
    std::erase_if(from, [&](double id) { return refused.count(id) > 0; });
    if (from.empty()) return -1;
    const Card t = m_p.card(onto);
    const auto distance = [&](double id) {
        const Card c = m_p.card(id);
        return std::hypot(c.x - t.x, c.y - t.y);
    };
    return *std::min_element(from.begin(), from.end(), [&](double a, double b) { return distance(a) < distance(b); });
}

std::vector<double> Bot::stranded(const std::string& key)
{
    std::vector<double> out;
    const std::vector<Card> all = m_p.cards();
    for (const Card& bp : all) {
        if (bp.type != "Blueprint" || bp.state != "placed" || bp.top == bp.id || bp.key == "cHealBlueprint") continue;
        bool worked = false;
        for (const Card& o : all) worked = worked || (o.top == bp.top && road::Works(m_p, o));
        const Card top = m_p.card(bp.top);
        if (!worked && top.key == key && top.state == "stacked") out.push_back(top.id);
    }
    return out;
}

bool Bot::harvest_herbalists()
{
    // With the void king on the board the silversage goes to heals, and so it does once the south
    // is open: every enemy standing there strikes the witch a hit point a night, a heal's two
    // silversage mend two, and the herbalists grow fewer a day than the nights take. Harvested
    // whenever the witch stood mended, seed 18's chef sold seven of her herbalist's silversage on
    // the south's first three days (112 to 114, her day-110 save played traced) and from day 118
    // on had two to four left, too few to mend the night's blows.
    if (!daylight_left(300) || king_stands() || m_p.global("southExpansionsPerformed").real() >= 1) return false;
    // While the heal is known the silversage is kept for it until four heals' worth lie at hand,
    // and all of it while the witch is hurt: seed 2's chef sold six silversage on days 60 to 62
    // at three hit points and lower, waiting for a reagent, and fell on day 63.
    if (m_p.count_of("cHealBlueprint") > 0 || in_the_spellbook("cHealBlueprint")) {
        const double w = witch();
        const bool hurt = w >= 0 && hp_of(w) < m_p.var(w, "hp").real() - 1;
        if (hurt || loose_count("cSilversage") + std::max(0, herbalist_silversage()) < 8) return false;
    }
    const std::vector<Card> all = m_p.cards();
    for (const Card& h : all) {
        if (h.key != "cHerbalist" || m_p.var(h.id, "buildingSlotID").real() == -1 || h.top == h.id) continue;
        int on = 0;
        for (const Card& o : all) on += o.top == h.top && o.key == "cSilversage";
        const double top = h.top;
        if (on <= 4 || m_p.card(top).key != "cSilversage" || m_p.card(top).state != "stacked") continue;
        const std::string what = "harvest " + std::to_string(h.id);
        if (resting(what)) continue;
        return move(what, [&] {
            carry_to_button(top, "Sell");
            return !m_p.exists(top);
        });
    }
    return false;
}

bool Bot::heal()
{
    const double w = witch();
    if (w < 0) return false;
    const double hp = hp_of(w), most = m_p.var(w, "hp").real();
    const bool king = king_stands();
    // On the king's day a heal (some seven hundred frames) is cast only for the next blow's sake:
    // the fireballs on the king need the light.
    // A hit point short of her whole is healed too where the night's blows would fell her.
    // And before the herald's fall she is healed to her whole once the rest of the south's stock
    // is in (a heal at one short of it spends a hit point's worth for nothing otherwise).
    // On his day she is mended to eight at the least, the counter-strike of the king's blow (five)
    // taken with hit points to spare.
    if ((hp >= most - 1 && (hp >= most || !road::NightFells(m_p)) && !road::TopUpForTheSouth(m_p)) ||
        (king && hp >= (road::KingsDay(m_p) ? 8 : 9)))
        return false;
    // A witch left lying on an idle stack with no free spot to put her down in (a full board) is
    // carried from there straight onto the heal: seed 6's lay on an alchemist's blueprint for a
    // week, losing a hit point a night with silversage and reagents at hand.
    bool stuck = false;
    if (!witch_free() && m_p.card(w).state == "stacked" && m_p.card(w).top == w) {
        const double under = bottom_of(w);
        stuck = under != w && m_p.card(under).type != "Enemy" && m_p.var(under, "timer").real() <= 0 &&
                resting("free the witch");
    }
    if ((!witch_free() && !stuck) || !daylight_left(200)) return false;
    const std::vector<Card> heals = loose("cHealBlueprint");
    if (heals.empty()) {
        // A known heal whose blueprint is not on the board is taken out of the spellbook.
        if (!in_the_spellbook("cHealBlueprint") || resting("heal from the book")) return false;
        return move("heal from the book", [&] { return take_from_spellbook("cHealBlueprint") >= 0; });
    }
    // A herbalist that makes nothing yet is given the first silversage: it gives one more each
    // time it works, where a heal spends two at once. Only a witch near her end heals first.
    const int grown = herbalist_silversage();
    // Near her end is where tonight's blows would leave her at one hit point or less: three
    // voidlings take three. With nothing to strike her tonight and a herbalist (or its
    // blueprint) on the board to take the silversage, only her last hit point is: the finds the
    // bot makes bring no enemy unawares, and one that comes is a blow tonight, which makes two
    // hit points her end again. Seed 10's chef came out of the first voidling's fight at two on
    // day 15, its fall brought the heal, and she cast it at once with the board's only two
    // silversage; the herbalist was raised on day 17 with nothing to grow from, nothing healed
    // her for nine days, and the next voidling found her at four and felled her on day 28.
    const int blows_tonight = night_blows();
    const bool herbalist_on_the_board = m_p.count_of("cHerbalist") > 0 || m_p.count_of("cHerbalistBlueprint") > 0;
    const bool near_her_end = hp <= (blows_tonight > 0 || !herbalist_on_the_board ? std::max(2, blows_tonight + 1) : 1);
    if (grown < 0 && !near_her_end) return false;
    // The first finds hold two silversage, the first heal's. Spent before the herbalist stands,
    // they leave it nothing to grow from for the rest of the run: while its blueprint is at hand
    // the witch waits for it unless she is near her end.
    bool working = false;
    {
        const std::vector<Card> all = m_p.cards();
        for (const Card& h : all)
            if (h.key == "cHerbalist" && m_p.var(h.id, "buildingSlotID").real() != -1)
                for (const Card& o : all) working = working || (o.top == h.top && o.key == "cSilversage");
    }
    const bool herbalist_coming = !king && !road::Late(m_p) && !working &&
                                  (m_p.count_of("cHerbalist") > 0 || in_the_spellbook("cHerbalistBlueprint") ||
                                   m_p.count_of("cHerbalistBlueprint") > 0);
    if (herbalist_coming && loose_count("cSilversage") <= 2 && !near_her_end) return false;
    if (loose_count("cSilversage") + std::max(0, grown) + int(stranded("cSilversage").size()) < 2) return buy_from_hub("cSilversage");
    if (loose_count("cReagents") + int(stranded("cReagents").size()) < 1) return buy_from_hub("cReagents");
    // The blueprint nearest the witch, who is carried onto it last.
    double bp = heals[0].id, bp_far = 1e18;
    for (const Card& b : heals) {
        const Card at = m_p.card(w);
        const double far = std::hypot(b.x - at.x, b.y - at.y);
        if (far < bp_far) bp = b.id, bp_far = far;
    }
    if (resting("heal")) return false;
    return move("heal", [&] { return cast_heal(bp, w, stuck); });
}

bool Bot::cast_heal(double bp, double who, bool drop)
{
    const double hp = hp_of(who);
    // A carry wants both its ends in the window: the blueprint is brought within reach of the
    // card it mends, and each material within reach of the blueprint, a loose pile whole, so that
    // the next heals find it there. On seed 10's board of day 130 the bought reagents lay in one
    // pile some four thousand units from the blueprint beside the witch, and each heal failed with
    // thirty reagents in store and the witch at two to four hit points.
    if (!heals::WithinReach(m_p, who, bp) && m_p.card(bp).top == bp && !heals::BringWithinReach(m_p, bp, who)) {
        ADD_FAILURE() << "the heal's blueprint did not come within reach of " << m_p.card(who).key;
        return false;
    }
    // Each step that goes wrong says so: on a crowded board a heal that fails silently leaves
    // nothing in a run's trace to tell a lost carry from a recipe that never ran.
    // A source whose top the pointer cannot take is carried by its pile's bottom card to a free
    // spot beside the blueprint and tried again, and then passed over for the next nearest: on
    // seed 18's board of day 115 the one pile of silversage, bought from the hub, reached over the
    // hub's slots, the fifth heal of the day failed on its top twice, and the witch met the
    // south's nine strikers at nine hit points with nineteen silversage and thirty reagents in
    // store, and fell.
    const auto pile_beside = [&](double top) {
        // Only a loose pile of the key: a herbalist's or a blueprint's stack stays where it works.
        const double bottom = bottom_of(top);
        if (bottom == top || !m_p.exists(bottom) || m_p.card(bottom).key != m_p.card(top).key ||
            m_p.var(bottom, "buildingSlotID").real() != -1)
            return false;
        const Card c = m_p.card(bottom), b = m_p.card(bp);
        const double below = heals::ReachBelow(m_p, c);
        heals::CentreOn(m_p, b.x, b.y);
        double x = 0, y = 0;
        if (!m_p.free_spot(b.x + 200, b.y, &x, &y, below)) return false;
        m_p.carry_to(bottom, x, y);
        s().step(10);
        return m_p.exists(top) && m_p.card(top).top == top;
    };
    std::set<double> refused;
    for (const char* k : {"cSilversage", "cSilversage", "cReagents"}) {
        double from = -1;
        bool down = false;
        for (int tries = 0; tries < 3 && !down; ++tries) {
            const double next = heal_source(k, bp, refused);
            if (next < 0) break;
            from = next;
            if (!heals::WithinReach(m_p, from, bp)) {
                bool pile = false;
                for (const Card& c : loose(k)) pile = pile || c.id == from;
                heals::BringWithinReach(m_p, pile ? bottom_of(from) : from, bp);
            }
            down = m_p.exists(from) && haze::StackOnto(m_p, from, bp);
            if (!down && pile_beside(from)) {
                heals::CentreBetween(m_p, from, bp);
                down = m_p.stack_onto(from, bp);
            }
            if (!down) refused.insert(from);
        }
        if (!down) {
            const Card b = m_p.card(bp);
            std::ostringstream where;
            if (from >= 0 && m_p.exists(from)) {
                const Card f = m_p.card(from);
                where << " (" << k << " #" << from << " " << f.state << " at " << f.x << "," << f.y << " top " << f.top
                      << ", the blueprint at " << b.x << "," << b.y << " top " << b.top << ")";
            }
            ADD_FAILURE() << k << " did not come down on the heal's blueprint" << where.str();
            return false;
        }
    }
    heals::CentreBetween(m_p, who, bp);
    if (drop ? !m_p.drop_onto(who, bp) : !m_p.stack_onto(who, bp)) {
        ADD_FAILURE() << m_p.card(who).key << " did not come down on the heal";
        return false;
    }
    const bool mended = m_p.until([&] { return hp_of(who) > hp; }, 1500);
    if (!mended) ADD_FAILURE() << "the heal did not mend " << m_p.card(who).key << "; its stack:\n" << Describe([&] {
        std::vector<Card> pile;
        for (const Card& c : m_p.cards())
            if (c.top == m_p.card(bp).top) pile.push_back(c);
        return pile;
    }());
    s().step(30);
    if (m_p.card(who).state == "stacked") road::SetAside(m_p, m_hands, who, false);
    return mended;
}

// A familiar at its last hit point strikes nothing (familiar_strike keeps it out of every fight),
// and its blows are the ones that cost the witch nothing: with an enemy of the void standing and
// the witch near whole, the heal spell is cast on it when the board pays for two casts, one kept
// for her. The game lets a familiar take part in a blueprint's work only beside the phoenix
// witch, or where it is her apprentice: any other familiar laid on the heal is refused, and the
// materials wait on the blueprint. Seed 14's chef tried it on her familiar every day from day 100
// on, each try some sixteen hundred frames of the day's light, and each failed.
bool Bot::heal_familiar()
{
    const double w = witch();
    if (w < 0 || king_stands() || road::Late(m_p) || !daylight_left(400) || resting("heal a familiar")) return false;
    const bool phoenix_witch = m_p.global("currentWitch").text() == "phoenix";
    if (hp_of(w) < m_p.var(w, "hp").real() - 1) return false;
    bool enemy = false;
    for (const Card& c : m_p.cards()) enemy = enemy || (standing(c) && !sent_anew(c) && !road::NoBlow(m_p, c));
    if (!enemy) return false;
    const std::vector<Card> heals = loose("cHealBlueprint");
    // The silversage a slotted herbalist has grown beyond its own counts: the cast takes it from
    // the top of the herbalist's stack (seed 10's two familiars stood at one hit point from day
    // 27 to day 60 with eight silversage on the herbalist and none loose).
    const int sage = loose_count("cSilversage") + std::max(0, herbalist_silversage());
    if (heals.empty() || sage < 4 || loose_count("cReagents") < 2) return false;
    for (const Card& f : familiars()) {
        if (reborn(f) || hp_of(f.id) > 1 || (!phoenix_witch && f.key != "cFamiliarApprentice")) continue;
        return move("heal a familiar", [&, bp = heals[0].id, fid = f.id] { return cast_heal(bp, fid, false); });
    }
    return false;
}

// The bottom card of a pile (what a press there takes, with the whole pile).
double Bot::bottom_of(double top)
{
    for (const Card& c : m_p.cards())
        if (c.top == top && c.state == "placed") return c.id;
    return top;
}

// One step toward a purchase at the trade hub's slot that offers the key: a potion or a spare card
// sold while the stardrops fall short of its price, the piles of stardrops carried together until
// one holds the price, then that pile let go on the slot. Whether a move was made.
bool Bot::buy_from_hub(const std::string& key)
{
    double slot = -1;
    for (const char* kind : {"cTradeHubSlot", "cTraderSlot"})
        for (const Card& c : m_p.cards_of(kind))
            if (m_p.var(c.id, "tradeSlotKey").text() == key) slot = c.id;
    if (slot < 0 || !daylight_left(300)) return false;
    const int price = m_p.var(slot, "tradeSlotValue").to_int();
    // Once the end is near the chests' stardrops pay too, with Shift and a click: a heal that
    // lacked its reagent minted stardrops from the spellbook for it beside a chest of hundreds.
    if (road::Late(m_p) && road::BuyWithTheChests(m_p, m_hands, key)) return true;
    if (m_p.count_of("cStardrop") < price) {
        if (mint()) return true;
        // A pile is sold whole by its bottom card.
        for (const Card& c : loose("cPotion"))
            if (!resting("sell " + std::to_string(c.id))) return sell(bottom_of(c.id));
        return sell_spares(true);
    }
    const int goods = m_p.count_of(key);
    return pay_slot(slot, "cStardrop", price, "buy " + key, [&] { return m_p.count_of(key) > goods; });
}

bool Bot::pay_slot(double slot, const std::string& coin, int price, const std::string& what,
                   const std::function<bool()>& paid)
{
    std::vector<std::pair<int, double>> piles;  // size, top
    const std::vector<Card> all = m_p.cards();
    for (const Card& top : loose(coin)) {
        int n = 0;
        for (const Card& o : all) n += o.top == top.id;
        piles.push_back({n, top.id});
    }
    std::sort(piles.rbegin(), piles.rend());
    if (piles.empty()) return false;
    if (piles[0].first < price && piles.size() > 1) {
        const double from = bottom_of(piles.back().second), onto = piles[0].second;
        const std::string gather = "gather " + std::to_string(from);
        if (resting(gather)) return false;
        return move(gather, [&] { return m_p.drop_onto(from, onto); });
    }
    if (piles[0].first < price || resting(what)) return false;
    return move(what, [&] {
        const Card at = m_p.card(slot);
        m_p.carry_to(bottom_of(piles[0].second), at.x, at.y + 40);
        return m_p.until(paid, 120);
    });
}

bool Bot::open_the_gateway()
{
    if (m_p.global("currentWitch").text() != "chaos" || !daylight_left(300) || king_stands()) return false;
    const std::vector<Card> slots = m_p.cards_of("cChaosGatewaySlot");
    const int price = m_p.global("chaosGatewayCost").to_int();
    if (slots.empty() || loose_count("cChaosSkull") < price) return false;
    return pay_slot(slots[0].id, "cChaosSkull", price, "gateway",
                    [&] { return m_p.count(object::oSpellChoice) > 0 || loose_count("cChaosSkull") < price; });
}

bool Bot::known(const std::string& key)
{
    const Value list = m_p.var("oGame", "known_blueprints");
    return m_p.call("ds_list_find_index", {list, Value(key)}).to_int() >= 0;
}

bool Bot::buy_goods()
{
    if (!daylight_left(400) || resting("goods")) return false;
    std::vector<std::pair<std::string, int>> want;  // a key, and how many the bot wants loose
    if (m_p.count_of("cFireballBlueprint") > 0 && m_p.count_of("cFireball") < std::max(wanted_of("cFireball"), road::Wanted(m_p, "cFireball")))
        want.insert(want.end(), {{"cMana", 2}, {"cReagents", 1}, {"cSpellPage", 1}});
    if (m_p.count_of("cGemForge") + m_p.count_of("cGemForgeBlueprint") > 0 && m_p.count_of("cGemHeart") < 2)
        want.push_back({"cGemShard", 3});
    if (m_p.count_of("cTradeHubBlueprint") > 0 && m_p.count_of("cTradeHub") == 0) want.push_back({"cMoondrop", 1});
    if (m_p.count_of("cMoonAltarBlueprint") > 0) want.push_back({"cVoidCore", 1});
    // The trader comes for one day a week or so and the reagents of its first slot are the heals'
    // scarcest material: a few heals' worth is bought while it stands (the spellbook makes the
    // stardrops).
    if (in_the_spellbook("cHealBlueprint")) want.insert(want.end(), {{"cReagents", 5}, {"cSilversage", 3}});
    for (const auto& kept : road::Stock(m_p)) want.push_back(kept);
    for (const auto& [key, n] : want) {
        if ((road::Late(m_p) && !road::Arms(key)) || road::Overstocked(m_p, key)) continue;
        if (loose_count(key) >= n) continue;
        bool offered = false;
        for (const char* kind : {"cTradeHubSlot", "cTraderSlot"})
            for (const Card& c : m_p.cards_of(kind)) offered = offered || m_p.var(c.id, "tradeSlotKey").text() == key;
        if (offered && !resting("buy " + key)) return buy_from_hub(key);
    }
    return false;
}

// The buildings of the road to the Ancient Waypoint that its blueprints raise, the waypoint too.
const std::set<std::string> k_road_raised = {"cTradeHub",   "cSecondWaypoint", "cThirdWaypoint", "cVoidWorkshop",
                                             "cBlacksmith", "cArmory",         "cAncientWaypoint", "cCapriPen"};

// The witch explores, founds a village, raises what a blueprint holds all the materials for, or
// works a deposit or a library; she is put to work only while the day has room for it.
// The day's clock before its quiet quarter in which the witch takes up no long work while an
// explore card waits for the quarter: a waypoint's raising takes 1800 of it.
constexpr double k_before_the_quiet_quarter = 1800;
// The frames the witch is left on a work she is sent to before she is set aside again.
constexpr int k_witch_stays = 4000;
// The crystals on the board up to which the witch works a crystal deposit: past the forty kept
// loose and the ten of slack, the surplus's sales take them (road::SellSurplus).
constexpr int k_crystals_mined_to = 50;

bool Bot::put_the_witch_to_work()
{
    const double w = witch();
    if (w < 0) return false;
    // A witch left on a stack once its work is done (a blueprint stays when its building is
    // raised) is put apart, so she is free for the next job.
    if (m_p.card(w).state == "stacked") {
        if (m_witch_stacked_since == 0) m_witch_stacked_since = frame();
        // An exploration carried over into a new day's first three quarters is stopped: a find
        // made then may be an enemy of the void.
        const bool exploring_early = must_stop_exploring() && m_p.card(bottom_of(m_p.card(w).top)).key.find("cExplore") == 0;
        // A board too full to put her down anywhere is thinned first: what the bot keeps no
        // more of is sold.
        // Resources let go on top of her (a sale's stardrops that came down on her stack) are set
        // aside first, on their own: carried with her they want a spot a full board no longer
        // has, and with them on her she is taken by no heal. Seed 11's phoenix witch lay on a
        // Second Waypoint's blueprint under five stardrops from day 71 (her day-70 save played
        // on), her own put-apart (with them) failing day after day on the full board, and from
        // day 79 she took the voidlings' blows with the heal's materials at hand, to one hit point.
        if (const double on = resources_on(w); on >= 0 && !exploring_early && frame() - m_witch_stacked_since >= 600 &&
                                               !resting("off the witch"))
            return move("off the witch", [&, on] { return road::SetAside(m_p, m_hands, on, false) && m_p.card(w).top == w; });
        if (resting("free the witch") && !exploring_early) return sell_spares(true) || sell_idle_blueprints();
        if (!exploring_early && !on_a_dead_pile(w) && frame() - m_witch_stacked_since < 2400) return false;
        m_witch_stacked_since = 0;
        return move("free the witch", [&] { return road::SetAside(m_p, m_hands, w, false); });
    }
    m_witch_stacked_since = 0;
    if (!witch_free() || !daylight_left(200)) return false;
    std::vector<std::pair<double, std::string>> jobs;  // the stack's bottom card, and why
    const std::vector<Card> all = m_p.cards();
    // With the void king on the board the witch is kept for the fight and casts fireballs only.
    const bool king = king_stands();
    // A sword or a shield lying loose is taken up first: a point of attack or of armour. Only the
    // chaos witch takes them herself (the game turns any other witch away from them).
    const bool arms = m_p.global("currentWitch").text() == "chaos";
    // Her first sword is taken up at once in the first two months, though the Ancient Waypoint
    // asks for one: at one blow a day every enemy outlasts her, and the waypoint's sword comes
    // from a later choice or find (seed 4's witch, at one blow, kept hers lying from day 18).
    const bool first_sword = m_p.var(w, "attackBonus").real() <= 0 && m_p.global("currentDay").to_int() < 60;
    for (const char* k : {"cSword", "cShield"})
        for (const Card& c : loose(k))
            if (arms && (road::ArmsSpare(m_p, k) || (first_sword && std::string(k) == "cSword")) && (std::string(k) == "cSword" || m_p.var(w, "armor").real() < m_p.var(w, "armorCap").real()))
                jobs.push_back({c.id, "arm"});
    // The road's work waiting goes first: an exploration holds the witch to nightfall, and on
    // seed 18's board of day 100 the Third Waypoint's blueprint, its materials on it, and then the
    // armory's waited a day each while she explored.
    for (const char* k : {"cExplore3", "cExplore2", "cExplore1", "cExplore"})
        for (const Card& c : loose(k))
            if (quiet_exploring() && !king && !road::NoExploring(m_p) && !road_first()) jobs.push_back({c.id, "explore"});
    // A land with a beacon on it.
    for (const Card& c : all)
        if (c.key == "cBeacon" && c.state == "stacked") {
            for (const Card& l : all)
                if (l.top == c.top && m_t.lands.count(l.key)) jobs.push_back({l.id, "found a village"});
        }
    // A blueprint whose stack holds every material of a recipe of its own, the road's buildings
    // first: on seed 17's board of day 121 the trade hub's blueprint, its heart, moondrop and
    // stardrop on it, came seventh among the blueprints ready (the celestial witch's lunatorium,
    // vault and the like before it), and the Third Waypoints waited a week for the hub's heart.
    const size_t raises_from = jobs.size();
    for (const Card& bp : all) {
        if (bp.type != "Blueprint" || bp.state != "placed") continue;
        std::multiset<std::string> on;
        for (const Card& o : all)
            if (o.top == bp.top && o.id != bp.id) on.insert(o.key);
        if (on.empty()) continue;
        for (const Recipe& r : m_t.recipes) {
            if (r.type != "blueprint" || r.inputs.empty() || r.inputs[0] != bp.key) continue;
            const std::multiset<std::string> need(r.inputs.begin() + 1, r.inputs.end());
            // A heal is refused to a witch at her full hit points: sent to one, she lay on it
            // for the move's four thousand frames, twice in four days on seed 13's board of day
            // 115, while the hub's and a Third Waypoint's blueprints waited with their materials.
            // Nor is she sent to one while it would mend her a single hit point (road::HealPaysNow).
            if (r.product == "cHealBlueprint" && (hp_of(w) >= m_p.var(w, "hp").real() || !road::HealPaysNow(m_p))) continue;
            // Nor to a work that outlasts her stay at the clock's speed: set aside, she undoes it.
            // From the herald on the clock runs at its normal speed, where a wonder's stage takes
            // 5,400 frames: seed 14's chef lay on her Grandmaster Alchemist's first stage for
            // 4,000 frames at a time, twice a day, from her day-130 save, and made one fireball a
            // day from the mana, pages and reagents of ten while the herald waited for them.
            if (r.craft_time > k_witch_stays * std::max(1.0, m_p.global("daySpeed").real())) continue;
            if (need == on && (!king || r.product == "cFireball") && road::Casting(m_p, bp.key) && phoenix::WitchCasts(m_p, bp.key)) jobs.push_back({bp.id, "raise " + r.product});
        }
    }
    const auto road_raises_end = std::stable_partition(jobs.begin() + raises_from, jobs.end(),
                                                       [](const auto& j) { return k_road_raised.count(j.second.substr(6)) > 0; });
    // The gem deposit before a crystal deposit, and no crystal deposit while the board holds
    // crystals past what is sold as surplus: its shards are the hearts of the road's waypoints,
    // forges and trade hub, where crystals lie by the hundred once two quarries work. While the
    // road is short of hearts it comes before the raisings that are not the road's too. Seed 3's
    // phoenix witch of day 90 held 125 crystals, one shard and no heart, four crystal deposits
    // taken before her one gem deposit, and freed she raised a wonder and the phoenix's treat
    // first, a day each.
    const size_t road_raises = size_t(road_raises_end - jobs.begin());
    std::vector<std::pair<double, std::string>> gems, deposits;
    const bool crystals_plenty = m_p.count_of("cCrystal") >= k_crystals_mined_to;
    for (const char* k : {"cGemDeposit", "cCrystalDeposit", "cAbandonedLibrary"})
        for (const Card& c : loose(k))
            if (!king && !(crystals_plenty && std::string(k) == "cCrystalDeposit"))
                (std::string(k) == "cGemDeposit" ? gems : deposits).push_back({c.id, "work " + std::string(k)});
    // (A heal's and a fireball's raising stay before it.)
    size_t gems_at = jobs.size();
    if (midroad::HeartsShort(m_p) > 0)
        gems_at = size_t(std::stable_partition(jobs.begin() + road_raises, jobs.end(), [](const auto& j) {
                             return j.second == "raise cHealBlueprint" || j.second == "raise cFireball";
                         }) - jobs.begin());
    jobs.insert(jobs.begin() + gems_at, gems.begin(), gems.end());
    jobs.insert(jobs.end(), deposits.begin(), deposits.end());
    // The heals' makers are raised before anything else while the witch is two hit points or
    // more short of her most: each is raised once, and every day it waits is a night's blow left
    // unmended. Seed 6's chef of day 40 (a faerie fighter and a voidling striking nightly, no
    // reagent on the board) lay on an alchemist's raising while the terrain recycler's
    // blueprint held its three crystals, and fell on day 42.
    // A storage chest the board's surplus asks for (road::ChestDue) is raised before an
    // exploration, which holds her to nightfall: its raising is a short one, and each day it waits
    // the sales' and finds' stardrops pile up beyond the chests.
    if (road::ChestDue(m_p))
        std::stable_partition(jobs.begin(), jobs.end(), [](const auto& j) { return j.second == "raise cStorageChest"; });
    if (hurt_for_the_makers())
        std::stable_partition(jobs.begin(), jobs.end(), [](const auto& j) { return heals::RaisesAHealsMaker(j.second); });
    // While the finds bring the next widening nearer, the witch takes up no long work in the hours
    // before the day's quiet quarter, when an explore card waits for it: on seed 19's board of day
    // 60 she began the temple's raising a thousand of the clock before the quarter opened, and it
    // and a failed try at the gem forge took the quarter's first half; at the fast clock the rest
    // was too short for one find.
    const double timer = m_p.global("dayTimer").real(), quiet_from = 0.75 * m_p.global("dayTimerMax").real();
    bool card_waits = false;
    for (const char* k : {"cExplore3", "cExplore2", "cExplore1", "cExplore"}) card_waits = card_waits || !loose(k).empty();
    if (card_waits && expand::FindsCount(m_p) && timer < quiet_from && timer > quiet_from - k_before_the_quiet_quarter && !road_first())
        jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                  [](const auto& j) { return j.second.rfind("raise ", 0) == 0 || j.second.rfind("work ", 0) == 0; }),
                   jobs.end());
    // With the city's fighter held for the morning's blow she takes on no work but an
    // exploration (broken off before nightfall): a craft begun late runs on into the next
    // morning and keeps her from the blow. Seed 9's celestial witch wore the fighter down to its
    // last hit point on day 45, began a capri pen at dusk, lay on it all the next day, and the
    // fighter struck her every night after.
    const bool held = held_for_the_morning();
    for (const auto& [target, why] : jobs) {
        const std::string what = "witch " + std::to_string(target);
        if (resting(what) || (held && why != "explore")) continue;
        // The voidling's find is let come once it was begun with the witch ready for it.
        m_voidling_awaited = why == "explore" && m_p.global("tutorialExploreStep").to_int() == 14;
        return move(what, [&, target = target, why = why] {
            if (!witch_onto(w, target)) return false;
            // She stays until the work is done; the bot waits for her rather than crowd her. A
            // stack whose work is done and that makes nothing more (a blueprint stays when its
            // building is raised) lets her go at once.
            bool started = false;
            int idle = 0;
            const bool exploring = why == "explore";
            m_p.until([&] {
                if (m_p.card(w).state == "placed" || m_p.count(object::oEndOfDay) > 0) return true;
                // An exploration is broken off just before nightfall: carried over into the next
                // morning, its next find could be an enemy of the void.
                if (exploring && must_stop_exploring()) return true;
                const double bottom = bottom_of(m_p.card(w).top);
                const bool busy = m_p.exists(bottom) && m_p.var(bottom, "timer").real() > 0;
                started = started || busy;
                idle = busy ? 0 : idle + 1;
                return started && idle > 30;
            }, k_witch_stays);
            s().step(30);
            if (m_p.exists(w) && m_p.card(w).state == "stacked" && m_p.count(object::oEndOfDay) == 0) road::SetAside(m_p, m_hands, w, false);
            return true;
        });
    }
    return false;
}

double Bot::resources_on(double w)
{
    const Card wc = m_p.card(w);
    if (wc.state != "stacked" || wc.top == w) return -1;
    double above = -1;
    for (const Card& c : m_p.cards()) {
        if (c.top != wc.top) continue;
        // Not while the stack works: its timer runs on the bottom card.
        if (m_p.var(c.id, "timer").real() > 0) return -1;
        if (c.y > wc.y && c.type != "Resource") return -1;
        if (m_p.var(c.id, "cardBelow").real() == w) above = c.id;
    }
    return above;
}

bool Bot::on_a_dead_pile(double w)
{
    const Card wc = m_p.card(w);
    bool dead = wc.state == "stacked" && wc.top == w;
    double bottom = -1;
    for (const Card& c : m_p.cards()) {
        if (!dead) break;
        if (c.top != wc.top || c.id == w) continue;
        dead = c.type == "Resource";
        if (c.state == "placed") bottom = c.id;
    }
    dead = dead && bottom >= 0 && m_p.var(bottom, "timer").real() <= 0;
    if (!dead) {
        m_dead_pile_since = 0;
        return false;
    }
    // A moment's grace: a work she was laid on for begins within a few frames of the drop.
    if (m_dead_pile_since == 0) m_dead_pile_since = frame();
    return frame() - m_dead_pile_since >= 60;
}

// The game's first fourteen finds are always the same harmless ones, and the fifteenth is a
// voidling; from then on a find made before the day's last quarter may be an enemy of the void.
// The fifteenth is made at a day's start with the witch whole and able, with her familiars and
// her armour, to beat the voidling before night (twelve hit points, one blow back for each of
// hers); a witch who cannot makes it anyway once the fourteenth day has come, at any hour.
bool Bot::quiet_exploring()
{
    const int found = m_p.global("tutorialExploreStep").to_int();
    if (found < 14) return true;
    if (found == k_first_city_find && !ready_for_the_city()) return false;
    const double timer = m_p.global("dayTimer").real(), most = m_p.global("dayTimerMax").real();
    // After an enemy of the void the next four finds bring none at any hour (the game's count of
    // finds since the last enemy must pass four first), so those are made all day long.
    if (found > 14) return timer >= 0.75 * most || m_p.global("cityPreviousEnemyCount").to_int() + 1 <= 4;
    const double w = witch();
    if (w < 0) return false;
    const double hp = hp_of(w);
    if (day() >= 14) return true;
    // The morning's first moves (the day's checks among them) take a tenth of the day or more.
    if (hp < m_p.var(w, "hp").real() || timer > 0.15 * most) return false;
    // The heal the first beaten enemy brings is cast at once: its silversage and reagents are in.
    if (loose_count("cSilversage") < 2 || loose_count("cReagents") < 1) return false;
    double familiar = 0;
    for (const Card& f : familiars())
        familiar += std::max(0.0, hp_of(f.id) - 1) * (m_p.var(f.id, "attack").real() + m_p.var(f.id, "attackBonus").real());
    const double blow = m_p.var(w, "attack").real() + m_p.var(w, "attackBonus").real();
    // While a familiar is still to be summoned she waits for it rather than come out of the
    // fight with less than five hit points: the heal it brings needs silversage the board may not
    // hold.
    const double kept = familiar_count() < familiars_wanted() ? 5 : 1;
    return (hp - kept + m_p.var(w, "armor").real()) * blow + familiar >= 12;
}

bool Bot::ready_for_the_city()
{
    // An embassy that stands trains its envoy within a day or so: the city waits for it, since
    // its fighter is then beaten once or twice rather than suffered every night.
    if (m_p.count_of("cFamiliarEnvoy") == 0 && day() < 60)
        for (const Card& e : m_p.cards_of("cEmbassy"))
            if (m_p.var(e.id, "buildingSlotID").real() != -1) return false;
    // Only the chaos witch can strike at a city: her familiars' armour takes its fighter's blow.
    if (m_p.global("currentWitch").text() == "chaos") return true;
    const double w = witch();
    if (w < 0) return false;
    const int grown = herbalist_silversage();
    return hp_of(w) >= m_p.var(w, "hp").real() - 2 && grown >= 0 && loose_count("cSilversage") + grown >= 2 &&
           loose_count("cReagents") >= 2;
}

int Bot::familiar_count()
{
    int n = 0;
    for (const Card& c : m_p.cards()) n += (c.type == "Witch" && c.key.rfind("cFamiliar", 0) == 0) || c.key == "cSummonFamiliar";
    return n;
}

int Bot::familiars_wanted()
{
    const std::string w = m_p.global("currentWitch").text();
    // The chaos witch's familiars strike nothing, but under the Cult of Chaos each one is a point
    // of the armour she wakes with every morning.
    if (w == "chaos" && known("cCultOfChaos")) return std::min(2, m_p.global("familiarCap").to_int());
    // Without it she keeps one for the embassy to train into the envoy that wins the city over.
    if (w == "chaos" && city_at_hand() && m_p.count_of("cEmbassy") > 0) return 1;
    if (w == "chaos" || w == "phoenix") return 0;
    // In the south one more while the warriors' raze waits for a plain familiar.
    if (road::WarriorFamiliarDue(m_p)) return familiar_count() + (m_p.count_of("cSummonFamiliar") == 0 ? 1 : 0);
    return std::min(2, m_p.global("familiarCap").to_int());
}

bool Bot::has_loose(const std::vector<std::string>& keys, size_t from)
{
    std::map<std::string, int> need;
    for (size_t i = from; i < keys.size(); ++i) ++need[keys[i]];
    for (const auto& [k, n] : need)
        if (loose_count(k) < n) return false;
    return true;
}

bool Bot::sell_idle_blueprints()
{
    if (!daylight_left(300)) return false;
    const std::vector<Card> all = m_p.cards();
    std::map<std::string, std::string> type_of;
    for (const Card& c : all) type_of[c.key] = c.type;
    for (const Card& c : all) {
        if (c.type != "Blueprint" || c.state != "placed" || c.top != c.id) continue;
        bool alone = true;
        for (const Card& o : all) alone = alone && (o.id == c.id || o.top != c.top);
        if (!alone || m_p.var(c.id, "value").real() <= 0 || resting("sell " + std::to_string(c.id))) continue;
        // Done with: a blueprint the bot never builds, or one whose building stands as often as
        // the bot wants it and is never spent on another recipe (a spent one is raised again).
        bool done = never_builds(c.key);
        for (const Recipe& r : m_t.recipes) {
            if (r.type != "blueprint" || r.inputs.empty() || r.inputs[0] != c.key) continue;
            const std::string t = type_of.count(r.product) ? type_of[r.product] : "";
            done = (t == "Building" || t == "Village") && !m_t.spent.count(r.product) &&
                   m_p.count_of(r.product) >= standing_wanted(m_p, r.product);
            break;
        }
        if (done) return sell(c.id);
    }
    return false;
}

bool Bot::break_off_exploring()
{
    const double w = witch();
    if (w < 0 || resting("break off")) return false;
    const Card c = m_p.card(w);
    if (c.state != "stacked" || !must_stop_exploring() || m_p.card(bottom_of(c.top)).key.find("cExplore") != 0) return false;
    return move("break off", [&] { return road::SetAside(m_p, m_hands, w, false); });
}

bool Bot::prepare_village()
{
    const std::vector<Card> beacons = loose("cBeacon");
    if (beacons.empty()) return false;
    for (const std::string& land : m_t.lands)
        for (const Card& l : loose(land)) {
            const std::string what = "beacon " + std::to_string(l.id);
            if (resting(what)) continue;
            return move(what, [&] { return m_p.stack_onto(beacons[0].id, l.id); });
        }
    return false;
}

// Materials carried onto a blueprint, one at a time, when everything its recipe asks for lies
// loose on the board and the bot wants what it makes. The road's buildings are assembled so
// before the witch's work and the day's tidying too, while their work waits
// (expand::RoadWorkWaits), so that she raises them the same day: last in the bot's order, seed
// 9's trade hub waited from day 100 (its blueprint, a moondrop, a gem heart and stardrops lying
// loose) to day 103, the witch working a crystal deposit and the gathering of piles filling each
// day first, and the Ancient Waypoint's blueprint is sold only by the hub.
bool Bot::assemble_blueprints(bool road_only)
{
    if (!daylight_left(300)) return false;
    // The early move made for the chest alone lays on no road's building's materials.
    const bool road_waits = road_only && expand::RoadWorkWaits(m_p);
    const std::vector<Card> all = m_p.cards();
    std::vector<std::pair<int, const Recipe*>> order;
    const bool heal_known = in_the_spellbook("cHealBlueprint");
    const bool extractor = m_p.count_of("cManaExtractor") > 0;
    for (const Recipe& r : m_t.recipes) {
        // The council's requests are answered like a blueprint is built: what they ask for is
        // carried onto them (they need no worker).
        const bool quest = r.type == "quest" && r.inputs[0].find("Quest") != std::string::npos;
        if ((r.type != "blueprint" && !quest) || r.inputs.size() < 2 || never_builds(r.inputs[0])) continue;
        const bool chest_due = r.product == "cStorageChest" && road::ChestDue(m_p);
        if (road_only && (quest || !((k_road_raised.count(r.product) && road_waits) || chest_due))) continue;
        // Familiars are counted whether summoned or still in their portal.
        const bool familiar = r.product == "cSummonFamiliar";
        if (familiar && familiars_wanted() <= familiar_count()) continue;
        if (!quest && !familiar && m_p.count_of(r.product) >= standing_wanted(m_p, r.product)) continue;
        if (((king_stands() || road::Late(m_p)) && !road::BuildsLate(m_p, r.product) && !phoenix::BuildsLate(m_p, r.product)) || !road::Casting(m_p, r.inputs[0])) continue;
        if (!road::Spares(m_p, r.product, r.inputs) || !phoenix::Spares(m_p, r.product, r.inputs)) continue;
        // The first finds hold a dozen crystals or so: two alchemists, the extractor, the
        // familiars' mana and the quarry take them, and the third alchemist waits for the quarry.
        if (r.product == "cAlchemist" && m_p.count_of("cAlchemist") >= 2 && m_p.count_of("cCrystalQuarry") == 0) continue;
        // Nor a quarry while another lies out of any slot: seed 14's chef built her second on day
        // 85 from four of her seven crystals, beside the first loose since day 80.
        if (r.product == "cCrystalQuarry" && std::any_of(all.begin(), all.end(), [&](const Card& c) {
                return c.key == "cCrystalQuarry" && c.state == "placed" && m_p.var(c.id, "buildingSlotID").real() == -1;
            }))
            continue;
        // The heal is cast when the witch needs it, not stored.
        if (r.inputs[0] == "cHealBlueprint") continue;
        // A village upgrade only where a village can still take a slot: on seed 18's board of
        // day 100 one was built from a moondrop and a reagents and lay loose for the rest of the
        // run, every village at its most slots.
        if (r.product == "cVillageUpgrade" && !village_can_grow()) continue;
        // Nor the chef's cauldron before a treat's ingredients lie on the board.
        if (r.inputs[0] == "cCauldronBlueprint" && !heals::CauldronWaits(m_p)) continue;
        int rank = phoenix::SpellRank(m_p, r.inputs[0], m_t.spell_rank.count(r.inputs[0]) ? m_t.spell_rank.at(r.inputs[0]) : 0);
        rank = heals::BuildRank(m_p, r.inputs[0], rank);
        // The empire's first quest with the road's first buildings while the bot seeks its
        // friendship: each quest it gives comes only once the last is answered.
        if (r.inputs[0] == "cAncientQuest0" && expand::Befriends(m_p)) rank = 60;
        // A request paid in stardrops alone goes before the road's buildings while the board holds
        // them loose beyond it and the few dozen kept for purchases: answered, it takes a pile off
        // a crowded board and gives a reward.
        if (quest && std::all_of(r.inputs.begin() + 1, r.inputs.end(), [](const std::string& k) { return k == "cStardrop"; }) &&
            loose_count("cStardrop") >= int(r.inputs.size()) - 1 + k_stardrops_kept_loose)
            rank = std::max(rank, 100);
        // A storage chest wanted for the board's surplus goes before the road's buildings: its
        // three crystals put sixty stardrops away. Ranked with the rest, it came last of the
        // blueprints, which the phoenix witch's rounds seldom reached in daylight (the phoenix's
        // fights, treats and flames first): seed 19's board of day 40 held 72 stardrops loose
        // beside two chests, one of them holding a single silversage, the chest wanted and its
        // blueprint lying free, and built none in four days, its loose stardrops rising to 81.
        if (chest_due) rank = std::max(rank, 100);
        // The first voidling falls only to the witch with help: the familiars take the mana first.
        if (familiar) rank = 1000;
        // The chaos witch's fireball costs a skull, a mana and a hit point of hers: it is made
        // while she has hit points to give for it.
        // The gateway is the chaos witch's road: two crystals and a skull, before the quarry.
        if (r.inputs[0] == "cChaosGatewayBlueprint") rank = 955;
        if (r.inputs[0] == "cFlamebloodBlueprint") {
            if (witch() < 0 || hp_of(witch()) < 6) continue;
            rank = 850;
        }
        // The embassy, once the first faerie city is near or hostile on the board: its envoy
        // stops the city's nightly fighter for good.
        // While the city stands hostile its fighter's nightly blow costs a heal every other day:
        // the embassy's crystals then come before the quarry's and the recycler's (seed 17's
        // board of day 40 built both first and had its envoy at the city on day 58).
        // Not once an envoy stands, which goes from city to city: the embassy built again
        // was sold as soon as it stood, four crystals a time, four times in a fortnight on
        // seed 18's board of day 100 while the Ancient Waypoint's forges waited for crystals.
        if (r.inputs[0] == "cEmbassyBlueprint") {
            if (!city_at_hand() || m_p.count_of("cFamiliarEnvoy") > 0) continue;
            rank = hostile_city() >= 0 && m_p.count_of("cFamiliarEnvoy") == 0 ? 955 : 900;
        }
        // Once the heal is known its silversage comes from a herbalist, before the road goes on.
        if (r.inputs[0] == "cHerbalistBlueprint" && heal_known) rank = 960;
        // And its reagents from a terrain recycler, which turns two spare lands into one: finds
        // and traders alone ran the heals dry by the fifth week.
        if (r.inputs[0] == "cTerrainRecyclerBlueprint" && heal_known && heals_short()) rank = 945;
        // Crystals run short before anything else: the first quarry comes before the buildings
        // that spend them, the second once two alchemists make potions.
        if (r.inputs[0] == "cCrystalQuarryBlueprint" &&
            (extractor || m_p.count_of("cCrystalQuarry") == 0 || m_p.count_of("cAlchemist") >= 2))
            rank = 950;
        // The warriors' camp before anything else of the south's: till it stands the hives stand.
        if (r.product == "cTrainingCamp" && road::CampDue(m_p)) rank = 960;
        order.push_back({-rank, &r});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<std::string> book = spellbook_rows();
    // Crystals and reagents wanted by something that comes first are not spent on what comes
    // after: the crystals of a quarry or a herbalist are gathered one find at a time, and a
    // hurt witch's heal asks for a reagent.
    // While a familiar waits for its mana, the extractor's crystals come before any building.
    bool crystals_claimed = extractor && familiar_count() < familiars_wanted() && m_p.count_of("cMana") == 0;
    const double w = witch();
    const bool heal_due = w >= 0 && heal_known && hp_of(w) < m_p.var(w, "hp").real() - 2;
    for (const auto& [rank, rp] : order) {
        const Recipe& r = *rp;
        // A learned blueprint that lies nowhere on the board (sold to keep the board clear, or
        // never taken out) comes out of the spellbook once all it asks for lies loose.
        const bool on_board = std::any_of(all.begin(), all.end(), [&](const Card& c) { return c.key == r.inputs[0]; });
        const bool known = std::find(book.begin(), book.end(), r.inputs[0]) != book.end();
        const int crystals = int(std::count(r.inputs.begin() + 1, r.inputs.end(), "cCrystal"));
        if (crystals > 0 && crystals_claimed) continue;
        if (heal_due && std::count(r.inputs.begin() + 1, r.inputs.end(), "cReagents") > 0 && loose_count("cReagents") < 2)
            continue;
        // The council is given none of the heals' silversage and reagents: before the first
        // enemy is beaten the first heal's, and afterwards the stock of a few heals. Reagents
        // come only from finds and traders, and a request for six of them left the witch
        // without a heal for the rest of the run.
        if (r.type == "quest") {
            const bool first = !m_p.global("healingSpellGiven").truthy();
            const auto asks = [&](const char* k) { return int(std::count(r.inputs.begin() + 1, r.inputs.end(), k)); };
            if ((asks("cSilversage") > 0 && loose_count("cSilversage") - asks("cSilversage") < (first ? 2 : 6)) ||
                (asks("cReagents") > 0 && loose_count("cReagents") - asks("cReagents") < (first ? 1 : 4)))
                continue;
        }
        if (crystals > 0 && -rank >= 900 && (on_board || (known && !m_out_of_reach.count(r.inputs[0])))) {
            int on_it = 0;
            for (const Card& bp : all)
                if (bp.key == r.inputs[0] && bp.state == "placed")
                    for (const Card& o : all) on_it += o.top == bp.top && o.key == "cCrystal";
            crystals_claimed = loose_count("cCrystal") + on_it < crystals;
        }
        if (!on_board && known && !m_out_of_reach.count(r.inputs[0]) && has_loose(r.inputs, 1)) {
            const std::string what = "from the book " + r.inputs[0];
            if (resting(what)) continue;
            return move(what, [&] {
                if (take_from_spellbook(r.inputs[0]) >= 0) return true;
                // A row further down than the book shows without scrolling takes no click.
                m_out_of_reach.insert(r.inputs[0]);
                return false;
            });
        }
        for (const Card& bp : all) {
            if (bp.key != r.inputs[0] || bp.state != "placed") continue;
            std::multiset<std::string> on;
            for (const Card& o : all)
                if (o.top == bp.top && o.id != bp.id) on.insert(o.key);
            std::multiset<std::string> missing(r.inputs.begin() + 1, r.inputs.end());
            bool fits = true;
            for (const std::string& k : on) {
                auto it = missing.find(k);
                if (it == missing.end()) fits = false;
                else missing.erase(it);
            }
            if (!fits || missing.empty()) continue;
            std::map<std::string, int> need;
            for (const std::string& k : missing) ++need[k];
            bool have = true, coins_only = true;
            for (const auto& [k, n] : need) {
                if (loose_count(k) < n) have = false;
                coins_only = coins_only && k == "cStardrop";
            }
            // Stardrops asked for are made from the spellbook.
            if (!have && coins_only && mint()) return true;
            if (!have) continue;
            const std::string what = "build " + std::to_string(bp.id);
            if (resting(what)) continue;
            const std::string first = *missing.begin();
            // The coins a request asks for go on in one grip of a pile, not one by one: a golden
            // quest's twenty took twenty of these moves, and on a crowded board (seed 11's phoenix
            // board of days 80 to 92) the moves before them in the bot's order took the day, so
            // three golden quests lay unanswered beside two hundred loose stardrops.
            if (coins_only && missing.size() > 1)
                return move(what, [&, n = int(missing.size())] { return carry_run_onto(first, n, bp.id); });
            return move(what, [&] { return carry_loose_onto(first, bp.id); });
        }
    }
    return false;
}

namespace {

// Whether the card is a building that lies on a stack where nothing is made of it: on another
// building's (a drop that missed its slot), on a pile of resources (a herbalist let go on a
// silversage lay there for the rest of the run, out of its slot, and the heals stopped), or on a
// village's own card (no recipe takes a village with a building on it: on seed 19's board of day
// 110 the gem forge lay on two potions and a stardrop on a barrens village, out of any slot, with
// six gem shards at hand, while the Third Waypoints waited for their hearts).
bool astray(const Card& c, const std::vector<Card>& all)
{
    if (c.type != "Building" || c.state != "stacked") return false;
    const Card* bottom = nullptr;
    for (const Card& o : all)
        if (o.top == c.top && o.state == "placed") bottom = &o;
    return bottom != nullptr && (bottom->type == "Building" || bottom->type == "Resource" || bottom->type == "Village");
}

} // namespace

// A building lying loose goes into a free slot of a village; a village upgrade with no free slot
// takes the slot of a building other than an alchemist, which goes back once the upgrade is used.
// So does one lying astray at the top of a stack, carried off it straight into the slot: on a
// crowded board the put-apart that tidies it finds no spot (seed 19's gem forge, day 110, while
// the storage chest took the free slot each time MakeRoom had emptied it).
bool Bot::slot_buildings()
{
    const std::vector<double> vs = villages();
    if (vs.empty()) return false;
    // A herbalist goes first: the heals' silversage grows only in a slot, and a herbalist laid
    // aside for an upgrade lost its slot to a second waypoint for good.
    std::vector<Card> loose_buildings = m_p.cards();
    // Then the quarry and the mana extractor while none of its kind works: every recipe of the
    // road starts from crystals, and seed 14's chef had the slot her first village upgrade made
    // taken back by the alchemist a terrain recycler had displaced, her quarry loose from day 80.
    std::map<std::string, bool> works;
    for (const Card& c : loose_buildings)
        if (c.type == "Building" && m_p.var(c.id, "buildingSlotID").real() != -1) works[c.key] = true;
    // So does a building astray: the others lying loose are MakeRoom's to seat where it empties a
    // slot (on seed 19's board a storage chest, a capri pen and a school took each slot so freed).
    std::set<double> astrays;
    for (const Card& c : loose_buildings)
        if (astray(c, loose_buildings)) astrays.insert(c.id);
    const auto first = [&](const Card& c) {
        const bool maker_idle = (c.key == "cCrystalQuarry" || c.key == "cManaExtractor") && !works[c.key];
        return c.key == "cHerbalist" ? 0 : maker_idle || astrays.count(c.id) ? 1 : 2;
    };
    std::stable_sort(loose_buildings.begin(), loose_buildings.end(), [&](const Card& a, const Card& b) { return first(a) < first(b); });
    for (const Card& b : loose_buildings) {
        if (b.type != "Building" || !(b.state == "placed" || astrays.count(b.id)) || b.top != b.id) continue;
        // A trader's or a hub's goods stand in slots of their own; the cauldron works anywhere.
        if (b.key.find("Slot") != std::string::npos || heals::Unslotted(b.key)) continue;
        if (m_p.var(b.id, "buildingSlotID").real() != -1 || !phoenix::Slotted(m_p, b.key)) continue;
        const std::string what = "slot " + std::to_string(b.id);
        if (resting(what)) continue;
        // A bottle village runs only its upgrade, a dark ritual and the Ancient Waypoint, and the
        // waypoints work wherever they stand: a building that makes something (a herbalist laid
        // there grew nothing for days) goes to another village, a waypoint there first.
        const bool bottle_ok = b.key.find("Waypoint") != std::string::npos || b.key == "cVillageUpgrade" || b.key == "cDarkRitual";
        // An upgrade made for a maker waiting loose goes to the villages that run makers first:
        // in the bottle village's free slot it grew only the bottle village.
        const bool bottle_first = bottle_ok && !(b.key == "cVillageUpgrade" && road::MakerWaitsForASlot(m_p));
        std::vector<double> order;
        for (double v : vs)
            if ((m_p.card(v).key == "cBottleVillage") == bottle_first) order.push_back(v);
        if (bottle_ok)
            for (double v : vs)
                if ((m_p.card(v).key == "cBottleVillage") != bottle_first) order.push_back(v);
        for (double v : order) {
            // A village that has all the slots it can have takes no upgrade: the drop is turned
            // away, and the building laid aside for it went back and forth all day.
            if (b.key == "cVillageUpgrade" && m_p.var(v, "villageSlots").real() >= m_p.var(v, "villageSlotsMax").real()) continue;
            double slot = free_slot(v, true);
            const int wall = wall_of(slot);
            if (wall != 0 && !resting("village " + std::to_string(v))) {
                // The village is carried away from the wall, its buildings with it.
                return move("village " + std::to_string(v), [&] {
                    // Away from the wall onto open board: a village let go over another card is
                    // stacked on it (both are worth something, which is all a stack asks), so a
                    // village that comes down on a card is carried on until it lies alone.
                    const Card vc = m_p.card(v);
                    for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{
                             {400, 0}, {400, -250}, {400, 250}, {650, 0}, {650, -250}, {650, 250}}) {
                        m_p.carry_to(v, vc.x - wall * dx, vc.y + dy);
                        s().step(60);
                        if (m_p.card(v).state == "placed") break;
                    }
                    if (m_p.card(v).state != "placed") return false;
                    return free_slot(v) >= 0 || free_slot(v, true) < 0;
                });
            }
            // A slot at the wall is none while the village cannot be carried from it.
            if (wall != 0) slot = -1;
            // The heals' makers (the herbalist, the terrain recycler) make room as an upgrade does.
            // So does the embassy while its envoy is still to be trained for a hostile city: it
            // is sold once the envoy stands, and what it displaced goes back.
            const bool heals_maker = b.key == "cHerbalist" || b.key == "cTerrainRecycler" ||
                                     (b.key == "cEmbassy" && city_at_hand() && m_p.count_of("cFamiliarEnvoy") == 0);
            if (slot < 0 && (b.key == "cVillageUpgrade" || heals_maker)) {
                // Make room: a slotted building is laid aside, one other than an alchemist if
                // there is one, and never a herbalist (what grows on it would stop); it goes back
                // once the upgrade has made the new slot. A herbalist takes only the slot of a
                // waypoint that stands twice in the village: the heals come before a second one.
                double aside = -1;
                int aside_rank = 3;
                const bool embassy = b.key == "cEmbassy";
                // So does the herbalist while something strikes her every night: the heals are
                // all that stands between her and its blows. On seed 18's day-40 board (the chef)
                // the forest village held a capri pen, its one alchemist and a mana extractor, the
                // herbalist lay beside it from day 31, and a faerie city's fighter wore her from
                // ten hit points to none by day 47 with two silversage on the board.
                bool struck = false;
                if (b.key == "cHerbalist")
                    for (const Card& e : m_p.cards()) struck = struck || road::StrikesAtNight(m_p, e);
                const bool reagents_first = (b.key == "cTerrainRecycler" || struck) && road::LivesOnHeals(m_p);
                std::map<std::string, int> slotted;
                const std::vector<Card> all = m_p.cards();
                for (const Card& o : all) {
                    const Value sid = m_p.var(o.id, "buildingSlotID");
                    if (o.type == "Building" && sid.real() != -1 && m_p.var(sid.real(), "originVillage").real() == v) ++slotted[o.key];
                }
                for (const Card& o : all) {
                    const Value sid = m_p.var(o.id, "buildingSlotID");
                    if (o.type != "Building" || sid.real() == -1 || o.state != "placed" || o.key == "cHerbalist" ||
                        o.key == "cTerrainRecycler")
                        continue;
                    if (m_p.var(sid.real(), "originVillage").real() != v) continue;
                    // The embassy stays only for the one training, and the city's fighter strikes
                    // every night until its envoy is at work: it takes any slot but the mana
                    // extractor's (the training asks for a mana), a waypoint's first, then an
                    // alchemist's. Held to the heals' makers' rule, seed 10's embassy lay beside
                    // a village of one of each (quarry, extractor, herbalist, alchemist,
                    // recycler, waypoint) from day 30 and the witch fell on day 53 to the
                    // fighter's blows.
                    if (embassy) {
                        if (o.key == "cManaExtractor") continue;
                        const int rank = o.key.find("Waypoint") != std::string::npos ? 0 : o.key == "cAlchemist" ? 1 : 2;
                        if (aside < 0 || rank < aside_rank) aside = o.id, aside_rank = rank;
                        continue;
                    }
                    // Once the witch lives on heals, the recycler's reagents come before a
                    // village's idle buildings, a waypoint that stands twice and even its only
                    // alchemist (a potion takes five times a reagent's frames). Held to the
                    // herbalist's rule, seed 18's recycler lay beside a village of a capri pen,
                    // a herbalist, an alchemist, a quarry and an extractor from day 90; from day
                    // 102 no reagents came, every heal failed and the witch wore down to 2 HP.
                    if (reagents_first) {
                        const int rank = road::IsIdleBuilding(o.key, false)                             ? 0
                                         : o.key.find("Waypoint") != std::string::npos && slotted[o.key] >= 2 ? 1
                                         : o.key == "cAlchemist"                                              ? 2
                                                                                                              : 3;
                        if (rank < aside_rank) aside = o.id, aside_rank = rank;
                        continue;
                    }
                    // Nor of an alchemist but one of two or more: a village full of potion
                    // makers left the herbalist of the heals idle for the rest of the run.
                    if (heals_maker && (o.key.find("Waypoint") == std::string::npos || slotted[o.key] < 2) &&
                        (o.key != "cAlchemist" || slotted[o.key] < 2))
                        continue;
                    if (aside < 0 || o.key != "cAlchemist" || heals_maker) aside = o.id;
                }
                if (aside >= 0 && !resting("aside " + std::to_string(aside))) {
                    const Card o = m_p.card(aside);
                    move("aside " + std::to_string(o.id), [&] {
                        const Card vc = m_p.card(v);
                        double x = 0, y = 0;
                        if (!m_p.free_spot(vc.x + 700, vc.y - 500, &x, &y)) return false;
                        m_p.carry_to(o.id, x, y);
                        s().step(30);
                        return m_p.var(o.id, "buildingSlotID").real() == -1;
                    });
                }
                slot = free_slot(v);
            }
            if (slot < 0) continue;
            return move(what, [&] {
                m_p.carry_to(b.id, m_p.var(slot, "x").real(), m_p.var(slot, "y").real());
                s().step(30);
                // Whichever slot of the village it came down in, lying there alone: one that came
                // down on its neighbour's stack is put apart again and rests (carried back and
                // forth, a quarry filled a whole day that way until the night's save caught it on
                // the mana extractor's stack).
                if (m_p.var(b.id, "buildingSlotID").real() != -1 && m_p.card(b.id).state == "placed") return true;
                if (m_p.card(b.id).state == "stacked") m_p.put_apart(b.id);
                return false;
            });
        }
    }
    return false;
}

// A building that came down on another building's stack (a drop that missed its slot) is put
// apart: nothing is made on such a stack.
bool Bot::tidy()
{
    const std::vector<Card> all = m_p.cards();
    for (const Card& c : all) {
        // A village that came down on a card (a carry that let go over one) is put apart.
        if (c.type == "Village" && c.state == "stacked") {
            const std::string what = "tidy " + std::to_string(c.id);
            if (resting(what)) continue;
            return move(what, [&] { return m_p.put_apart(c.id) && m_p.card(c.id).state == "placed"; });
        }
        if (!astray(c, all)) continue;
        const std::string what = "tidy " + std::to_string(c.id);
        if (resting(what)) continue;
        // Put down anywhere there is room: on seed 19's board of day 92 a sorcerers' school on a
        // pile found no spot in the view round it, a failed move every time it was tried.
        return move(what, [&] { return road::SetAside(m_p, m_hands, c.id, false) && m_p.card(c.id).state == "placed"; });
    }
    return false;
}

// A slotted building is given what its own recipe asks for when all of it lies loose: crystals
// to the mana extractor, shards to the gem forge, a silversage to the herbalist, and so on, while
// the board holds fewer of the product than the bot keeps.
bool Bot::make_mana()
{
    const std::vector<Card> all = m_p.cards();
    // Crystals are kept for the first crystal quarry, and for the herbalist once the heal is
    // known, before any more go into mana (a familiar still to come may have one). Late, three are
    // kept for the warriors' camp while it is due and its void salts lie by.
    const bool mana_for_familiar = familiar_count() < familiars_wanted() && m_p.count_of("cMana") == 0;
    const auto wanted_unbuilt = [&](const char* building, const char* blueprint) {
        return m_p.count_of(building) == 0 && (in_the_spellbook(blueprint) || m_p.count_of(blueprint) > 0);
    };
    const bool crystals_kept =
        !mana_for_familiar && !road::Late(m_p) && ((wanted_unbuilt("cCrystalQuarry", "cCrystalQuarryBlueprint") && m_p.count_of("cManaExtractor") > 0) ||
                               (wanted_unbuilt("cHerbalist", "cHerbalistBlueprint") && in_the_spellbook("cHealBlueprint")) ||
                               (wanted_unbuilt("cTerrainRecycler", "cTerrainRecyclerBlueprint") && in_the_spellbook("cHealBlueprint") && heals_short()) ||
                               (wanted_unbuilt("cEmbassy", "cEmbassyBlueprint") && city_at_hand() && m_p.count_of("cFamiliarEnvoy") == 0) ||
                               heals::CauldronWaits(m_p)) ||
                              (road::CampDue(m_p) && wanted_unbuilt("cTrainingCamp", "cTrainingCampBlueprint") &&
                               m_p.count_of("cVoidSalts") > 0 && loose_count("cCrystal") < 6);
    for (const Recipe& r : m_t.recipes) {
        if (r.type != "building" || r.inputs.size() < 2) continue;
        if (crystals_kept && std::find(r.inputs.begin(), r.inputs.end(), "cCrystal") != r.inputs.end()) continue;
        // The warriors for the hives are RazeHives' to train (a warrior turned back at the soul
        // trainer for want of plain familiars undid its work).
        if ((r.inputs[0] == "cSoulTrainer" || r.inputs[0] == "cTrainingCamp") && road::WarriorsRaze(m_p)) continue;
        // Nor is a plain familiar trained to another trade meanwhile: it is the camp's.
        if (road::WarriorsRaze(m_p) && std::find(r.inputs.begin(), r.inputs.end(), "cFamiliar") != r.inputs.end()) continue;
        // Late in a run the stock the south and the kings take counts too (road::Keep): kept to
        // the reserve alone, the extractor, the recycler and the spell archive stopped at six
        // mana, six reagents and three spell pages while the herald waited for two dozen
        // fireballs' worth.
        int keep = std::max({2, reserve_of(r.product), road::Keep(m_p, r.product)});
        // One familiar is trained into an envoy for a hostile city, and no more.
        if (r.product == "cFamiliarEnvoy") keep = city_at_hand() ? 1 : 0;
        if (m_p.count_of(r.product) >= keep || !road::Spares(m_p, r.product, r.inputs)) continue;
        for (const Card& e : all) {
            if (e.key != r.inputs[0] || m_p.var(e.id, "buildingSlotID").real() == -1) continue;
            std::multiset<std::string> missing(r.inputs.begin() + 1, r.inputs.end());
            bool other = false;
            for (const Card& o : all) {
                if (o.top != e.top || o.id == e.id) continue;
                auto it = missing.find(o.key);
                if (it == missing.end()) other = true;
                else missing.erase(it);
            }
            if (other || missing.empty()) continue;
            std::map<std::string, int> need;
            for (const std::string& k : missing) ++need[k];
            bool have = true;
            for (const auto& [k, n] : need)
                if (loose_count(k) < n) have = false;
            if (!have) continue;
            const std::string what = "feed " + std::to_string(e.id);
            if (resting(what)) continue;
            const std::string first = *missing.begin();
            return move(what, [&] { return carry_loose_onto(first, e.id); });
        }
    }
    return false;
}

bool Bot::choose_spell()
{
    return move("choose spell", [&] {
        if (!m_p.until([&] {
                const scenario::Answer list = s().var("oSpellChoice", "item_choices");
                if (!list.ok) return false;
                const scenario::Answer n = s().call("ds_list_size", {list.value});
                return n.ok && n.value.real() > 0;
            }, 120))
            return false;
        s().step(30);
        // A screen that closed by itself in those frames (a choice with nothing left to offer
        // pays its price back in mana) has nothing to pick: reading its list then would throw.
        if (m_p.count(object::oSpellChoice) == 0) return true;
        const Value list = m_p.var("oSpellChoice", "item_choices");
        const int n = m_p.call("ds_list_size", {list}).to_int();
        int pick = 0, best = std::numeric_limits<int>::min();
        std::vector<int> ranks(n);
        for (int i = 0; i < n; ++i) {
            const std::string k = m_p.call("ds_list_find_value", {list, Value(i)}).text();
            int rank = m_t.spell_rank.count(k) ? m_t.spell_rank.at(k) : 0;
            // What keeps the witch alive against an enemy of the void comes before the road.
            if (k == "cFireballBlueprint" || k == "cHealBlueprint" || k == "cFlamebloodBlueprint") rank = 1000;
            // Then what makes crystals and silversage, which everything after asks for.
            if (k == "cCrystalQuarryBlueprint") rank = 990;
            if (k == "cHerbalistBlueprint") rank = 980;
            // The terrain recycler turns spare lands into the heals' reagents, once there are heals.
            if (k == "cTerrainRecyclerBlueprint" && in_the_spellbook("cHealBlueprint") && heals_short()) rank = 975;
            // The embassy (and the market it is learned after) trains the envoy that makes
            // friends with the first faerie city, whose fighter otherwise strikes every night for
            // the rest of the run.
            if ((k == "cEmbassyBlueprint" || k == "cMarketBlueprint") && city_at_hand()) rank = 970;
            // The chaos gateway's gifts: the cult (a point of armour each morning for each
            // familiar), then more skulls from every kill.
            if (k == "cCultOfChaos") rank = 1000;
            if (k == "cLuckySkull") rank = 500;
            // The chaos witch takes up swords herself, and her first is her blow doubled: it comes
            // before the road's blueprints while she holds none (seed 4's witch took a moondrop
            // over it on days 9 and 18 and wore a voidling down one blow a day).
            if (k == "cSword" && m_p.global("currentWitch").text() == "chaos" && witch() >= 0 &&
                m_p.var(witch(), "attackBonus").real() <= 0 && m_p.count_of("cSword") == 0)
                rank = 985;
            rank = phoenix::SpellRank(m_p, k, rank);
            rank = midroad::SpellRank(m_p, k, rank);
            rank = road::GoldenRank(m_p, k, rank);
            ranks[i] = rank;
            if (rank > best) best = rank, pick = i;
        }
        // A screen answered in vain before takes the next card of the ranking, so that no card the
        // screen will not give holds the run there.
        if (m_choice_misses > 0) {
            std::vector<int> order(n);
            for (int i = 0; i < n; ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ranks[a] > ranks[b]; });
            pick = order[m_choice_misses % n];
        }
        if (std::getenv("KILNARY_BOT_TRACE") != nullptr) midroad::TraceChoice(m_p, list, pick);
        const std::string key = m_p.call("ds_list_find_value", {list, Value(pick)}).text();
        const double choice = m_p.call("instance_find", {Value(object::oSpellChoice), Value(0)}).real();
        const auto missed = [&] {
            ++m_choice_misses;
            return false;
        };
        const auto closes = [&] {
            const bool closed = m_p.until([&] { return !m_p.exists(choice); }, 400);
            s().step(60);
            if (!closed) return missed();
            m_choice_misses = 0;
            return true;
        };
        // A question may be open already: a press of the move the screen opened under lands on
        // the card under it and asks about that one, and a key of the same move may have marked
        // Yes. It is read as the screen shows it and answered: Yes where it asks about the pick,
        // No otherwise, before the pick is asked about. (Seed 4's and 6's question stood with Yes
        // marked, and the Left that was to mark Yes on a new question marked No.)
        if (m_p.var(choice, "prompting").truthy()) {
            const bool ours = m_p.var(choice, "promptedChoice").text() == key;
            if (!answer_choice(choice, ours)) return missed();
            if (ours) return closes();
            if (!m_p.until([&] { return m_p.var(choice, "alarm").real() == -1; }, 60)) return missed();
        }
        // The screen spaces its cards 400 px apart, closer (0.85 of that) when it offers five.
        const double spacing = n > 4 ? 400 * 0.85 : 400;
        const double cx = m_p.num("oSpellChoice", "windowCenterX") - spacing * 0.5 * (n - 1) + spacing * pick;
        const double cy = m_p.num("oSpellChoice", "windowCenterY") + 50;
        m_p.gui_point(cx, cy);
        s().step(3);
        m_p.gui_click(cx, cy);
        // The question is read a moment before it is answered (the box takes keys after ten
        // frames): the same pause as ever, so that a screen that asked nothing before is answered
        // in the frames it always was.
        s().step(15);
        if (!m_p.var(choice, "prompting").truthy()) return missed();
        if (m_p.var(choice, "promptedChoice").text() != key) {
            answer_choice(choice, false);
            return missed();
        }
        if (!answer_choice(choice, true)) return missed();
        return closes();
    });
}

double Bot::choice_prompt(double choice)
{
    const int n = m_p.count(object::oTextBox);
    for (int i = 0; i < n; ++i) {
        const double box = m_p.call("instance_find", {Value(object::oTextBox), Value(i)}).real();
        if (m_p.var(box, "prompt").real() == 1 && m_p.var(box, "origin").real() == choice) return box;
    }
    return -1;
}

bool Bot::answer_choice(double choice, bool yes)
{
    double box = -1;
    if (!m_p.until([&] {
            box = choice_prompt(choice);
            return box >= 0 && m_p.var(box, "waitToInteract").real() == 0;
        }, 60))
        return false;
    // A pointer left over an answer marks that one in every frame, whatever the keys do (a stray
    // press may have left it there): it is moved off the answers first.
    const double mx = m_p.call("device_mouse_x_to_gui", {Value(0)}).real();
    const double my = m_p.call("device_mouse_y_to_gui", {Value(0)}).real();
    const double row = m_p.var(box, "frameBottom").real() + 30;
    const double w = m_p.var(box, "selectWidth").real(), h = m_p.var(box, "selectHeight").real();
    for (const char* at : {"yesX", "noX"}) {
        const double ax = m_p.var(box, at).real();
        if (mx >= ax - w - 1 && mx <= ax + w && my >= row - h && my <= row + h) m_p.gui_point(5, 5);
    }
    // The box marks No first; Left moves the mark from one answer to the other.
    const double answer = yes ? 0 : 1;
    for (int i = 0; i < 2 && m_p.var(box, "menuOptionSelected").real() != answer; ++i) m_p.press(knl::vk_left);
    if (m_p.var(box, "menuOptionSelected").real() != answer) return false;
    m_p.press(knl::vk_enter);
    return !m_p.exists(box);
}

bool Bot::buy_spell()
{
    if (!daylight_left(300)) return false;
    const std::vector<Card> potions = loose("cPotion");
    if (potions.empty() || resting("spells") || king_stands() || road::Late(m_p)) return false;
    // Every potion goes to spells: the fireball lies nine spells down its road of prerequisites,
    // and a blueprint the bot does not build is worth its stardrops at the Sell button. The
    // tallest pile goes whole, carried by its bottom card: the button takes its price from the
    // top of it (the rest comes back to the board) or all of it as credit. Carried a potion at a
    // time, a spell of day 100 (a price of ten or more) took as many moves; seed 11's phoenix
    // witch, her road waiting for the armory's blueprint alone, paid three potions on day 100, at
    // the end of the day's moves, with 21 lying loose.
    const Card* tallest = &potions[0];
    int most = 0;
    const std::vector<Card> all = m_p.cards();
    for (const Card& c : potions) {
        const int n = int(std::count_if(all.begin(), all.end(), [&](const Card& o) { return o.top == c.top; }));
        if (n > most) most = n, tallest = &c;
    }
    const double top = tallest->id, bottom = road::BottomOf(m_p, top);
    return move("spells", [&] {
        carry_to_button(bottom, "Spells");
        if (m_p.count(object::oSpellChoice) > 0) choose_spell();
        return !m_p.exists(top);
    });
}

bool Bot::explore_ahead()
{
    // On seed 15's phoenix board of day 40 (cap three, none made) the finds came at one in three
    // days: the day's moves at the fast clock filled it, and the chain's last move, the explore
    // card, was reached with too little daylight for a find, so the quarter that brings no enemy
    // went by with the witch idle. A find takes 600 of the clock and is broken off 300 before
    // nightfall: the card is worth buying while that much is left.
    if (!expand::FindsCount(m_p) || m_p.global("tutorialExploreStep").to_int() <= 14 || road_first()) return false;
    // The card is bought in the afternoon, not among the morning's first moves, which it would
    // only delay: it is wanted for the last quarter.
    const double most = m_p.global("dayTimerMax").real(), left = most - m_p.global("dayTimer").real();
    if (left > 900 && left < 0.55 * most && buy_explore(0)) return true;
    // Once the quiet quarter has begun, the witch goes to the card before the pointer's other
    // moves: at the fast clock the quarter is some five hundred frames, and on seed 19's board of
    // day 60 a tidying and a lift took three hundred of them before she was sent. The pointer
    // does not wait for her finds (the witch's other work waits so): the quarter's gathering and
    // storing go on beside them, and the exploration is broken off at nightfall as any is.
    const double w = witch();
    if (w < 0 || !quiet_exploring() || !witch_free() || road::NoExploring(m_p) || king_stands() || !daylight_left(200)) return false;
    for (const char* k : {"cExplore3", "cExplore2", "cExplore1", "cExplore"})
        for (const Card& c : loose(k)) {
            const std::string what = "witch " + std::to_string(c.id);
            if (resting(what)) continue;
            return move(what, [&, card = c.id] { return witch_onto(w, card); });
        }
    return false;
}

bool Bot::road_first()
{
    if (!expand::RoadWorkWaits(m_p)) {
        m_road_waits_since = -1;
        return false;
    }
    if (m_road_waits_since < 0) m_road_waits_since = day();
    return day() - m_road_waits_since < 2;
}

// The slots that take a dragged stack of their currency as a price.
const char* const k_trade_slots[] = {"cTradeHubSlot", "cTraderSlot", "cChaosGatewaySlot", "cIngredientStoreSlot"};

bool Bot::trade_slot_near(double x, double y, double cards)
{
    const double w = std::max(80.0, m_p.var(witch(), "sprite_width").real()), h = std::max(100.0, m_p.var(witch(), "sprite_height").real());
    for (const char* k : k_trade_slots)
        for (const Card& c : m_p.cards_of(k))
            if (std::abs(c.x - x) < cards * w && std::abs(c.y - y) < cards * h) return true;
    return false;
}

// A trade slot takes a dragged stack as its price when the pointer lets go over it, and it took
// the witch so: on seed 4's day 23 (the chaos witch at 10 of 10 hit points) the explore card lay
// below a trader's four slots and she went as the trader's twelve stardrops, the drop over the
// slot and not the card (the game read her as a stack of stardrops), and the run was lost. The
// target is carried first to a free spot clear of every slot when one lies close to it, or a little
// further while the target is crowded: the drop itself puts a crowded target apart to the nearest
// free spot, which on that board lay beside the slot.
bool Bot::witch_onto(double w, double target)
{
    // Card sizes between a trade slot and the witch's target: the drag lets go within four tenths
    // of a card of the target's middle, and a slot reaches half a card from its own.
    constexpr double k_clear = 1.2;
    const Card t = m_p.card(target), wc = m_p.card(w);
    const double cw = std::max(80.0, m_p.var(w, "sprite_width").real()), ch = std::max(100.0, m_p.var(w, "sprite_height").real());
    // Crowded as the drop judges it (another stack this close), the target would be put apart to
    // the nearest free spot, which may lie over a slot: on seed 4's board it lay beside the
    // trader's slot after that, and the drop let go over the slot.
    bool crowded = false;
    for (const Card& c : m_p.cards())
        crowded = crowded || (c.top != t.top && c.top != wc.top && std::abs(c.x - t.x) < 1.5 * cw && std::abs(c.y - t.y) < 1.6 * ch);
    if (trade_slot_near(t.x, t.y, k_clear) || (crowded && trade_slot_near(t.x, t.y, 2.5 * k_clear))) {
        // A spot away from the slots: from the witch, else further from the nearest slot.
        double sx = t.x, sy = t.y, best = -1;
        for (const char* k : k_trade_slots)
            for (const Card& c : m_p.cards_of(k)) {
                const double d = std::hypot(c.x - t.x, c.y - t.y);
                if (best < 0 || d < best) best = d, sx = c.x, sy = c.y;
            }
        const double away = std::max(1.0, std::hypot(t.x - sx, t.y - sy));
        std::vector<std::pair<double, double>> from = {{wc.x, wc.y}};
        for (const double k : {3.0, 4.5, 6.0}) from.push_back({t.x + (t.x - sx) / away * k * ch, t.y + (t.y - sy) / away * k * ch});
        bool moved = false;
        for (const auto& [ox, oy] : from) {
            double x = 0, y = 0;
            m_p.into_view(ox, oy);
            if (!m_p.free_spot(ox, oy, &x, &y) || trade_slot_near(x, y, k_clear)) continue;
            m_p.carry_to(target, x, y);
            s().step(10);
            moved = m_p.exists(target) && !trade_slot_near(m_p.card(target).x, m_p.card(target).y, k_clear);
            if (moved) break;
        }
        if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
            std::printf("bot: the witch's target %g carried clear of the trade slots: %s\n", target, moved ? "done" : "no spot");
        if (!moved) return false;
    }
    return m_p.stack_onto(w, target);
}

int Bot::explore_price()
{
    const int level = m_p.global("exploreLevel").to_int();
    return std::max(3, std::min(999, level * 5));
}

bool Bot::buy_explore(double daylight)
{
    for (const char* k : {"cExplore", "cExplore1", "cExplore2", "cExplore3"})
        if (m_p.count_of(k) > 0) return false;
    if (!daylight_left(daylight) || resting("explore") || road::NoExploring(m_p)) return false;
    if (m_p.count_of("cStardrop") < explore_price()) return mint();
    return move("explore", [&] {
        const int before = m_p.count_of("cStardrop");
        for (int i = 0; i < 6 && !night_fell_in_move(); ++i) {
            const std::vector<Card> coins = m_p.cards_of("cStardrop");
            if (coins.empty()) break;
            // The bottom of a pile carries the whole pile; the button takes its price from it.
            // Where the pointer cannot take that pile, another it can take: on seed 17's board of
            // day 40 the pile at the left wall lay under a herbalist's blueprint, the carry
            // failed, and the day's finds were lost while another pile of stardrops lay open.
            const Card* bottom = &coins[0];
            for (const Card& c : coins)
                if (c.state == "placed") bottom = &c;
            if (!m_p.grippable(bottom->id))
                for (const Card& c : coins)
                    if (c.state == "placed" && m_p.grippable(c.id)) {
                        bottom = &c;
                        break;
                    }
            carry_to_button(bottom->id, "Explore");
            s().step(30);
            for (const char* k : {"cExplore", "cExplore1", "cExplore2", "cExplore3"})
                if (m_p.count_of(k) > 0) return true;
        }
        return m_p.count_of("cStardrop") < before;
    });
}

double Bot::take_from_spellbook(const std::string& key)
{
    m_p.press(knl::vk_tab);
    const bool open = m_p.until([&] {
        return m_p.count(object::oSpellbook) > 0 && m_p.var("oSpellbook", "spellbookOpen").truthy() &&
               m_p.num("oSpellbook", "x") == m_p.num("oSpellbook", "xFinal");
    }, 120);
    double made = -1;
    if (open) {
        s().step(5);
        double gx = 0, gy = 0;
        if (road::BookRowInSight(m_p, key, &gx, &gy)) {
            std::set<double> before;
            for (const Card& c : m_p.cards_of(key)) before.insert(c.id);
            m_p.gui_point(gx, gy);
            s().step(3);
            m_p.gui_click(gx, gy);
            s().step(3);
            for (const Card& c : m_p.cards_of(key))
                if (!before.count(c.id)) made = c.id;
        }
    }
    if (m_p.count(object::oSpellbook) > 0 && m_p.var("oSpellbook", "spellbookOpen").truthy()) m_p.press(knl::vk_tab);
    s().step(20);
    return made;
}

bool Bot::mint()
{
    if (!daylight_left(200) || resting("mint") || m_p.count(object::oSpellbookButton) == 0 ||
        !m_p.var("oSpellbookButton", "onScreen").truthy())
        return false;
    // The first row of the book that sells for something: the rows that show without scrolling.
    std::string key;
    {
        std::vector<std::string> rows = spellbook_rows();
        if (rows.size() > k_rows_in_sight) rows.resize(k_rows_in_sight);
        for (const std::string& r : rows)
            if (!m_unsellable_rows.count(r)) {
                key = r;
                break;
            }
        if (rows.empty()) key = "cAlchemistBlueprint";
    }
    if (key.empty()) return false;
    return move("mint", [&, key] {
        const double card = take_from_spellbook(key);
        if (card < 0) return false;
        if (m_p.var(card, "value").real() <= 0) m_unsellable_rows.insert(key);
        const int before = m_p.count_of("cStardrop");
        carry_to_button(card, "Sell");
        if (m_p.exists(card)) {
            m_unsellable_rows.insert(key);
            return false;
        }
        return m_p.count_of("cStardrop") > before;
    });
}

// Stardrops for the next explore card: a card kept beyond what the bot holds back is sold, the
// council's letters and lands no beacon waits for first.
bool Bot::sell_spares(bool for_a_purchase)
{
    if (!for_a_purchase) {
        for (const char* k : {"cExplore", "cExplore1", "cExplore2", "cExplore3"})
            if (m_p.count_of(k) > 0) return false;
        if (m_p.count_of("cStardrop") >= 6) return false;
    }
    if (!daylight_left(300)) return false;
    std::map<std::string, int> have;
    std::map<std::string, std::string> type;
    for (const Card& c : m_p.cards()) ++have[c.key], type[c.key] = c.type;
    const bool beacon = have["cBeacon"] > 0;
    int lands = 0;
    for (const auto& [key, n] : have) lands += (type[key] == "Land" || m_t.lands.count(key)) ? n : 0;
    // Before the first village the finds pay for the next explore card; afterwards the bot keeps
    // what its buildings and spells ask for. What it never sells (a reserve of 99) it keeps from
    // the start.
    const bool settled = !villages().empty();
    const int lands_kept = heals::LandsKept(m_p, in_the_spellbook("cHealBlueprint"));
    for (const auto& [key, n] : have) {
        const bool letter = key.find("Letter") != std::string::npos;
        const bool land = type[key] == "Land" || m_t.lands.count(key);
        // The chef's treats and their ingredients are kept from the start, as the reserves of 99.
        const int kept = std::max({reserve_of(key), road::Keep(m_p, key), heals::Reserve(m_p, key)});
        // A plain familiar's portal is only ever cast for a familiar wanted: sold as a spare, the
        // warrior's was cast again three times in a day while the hives stood.
        const bool spare = type[key] == "Resource" && key != "cStardrop" && key != "cBeacon" && key != "cSummonFamiliar" && !letter &&
                           key != "cPotion" && n > (settled || reserve_of(key) >= 99 || heals::Reserve(m_p, key) > 0 ? kept : 0);
        // With a beacon waiting two lands are kept for it; more only crowd the board. With the
        // heal known a few are kept for the terrain recycler, whose reagents the heals ask for.
        const bool spare_land = land && (!beacon || lands > 2) && lands > lands_kept;
        if (!(letter || spare_land || spare)) continue;
        for (const Card& c : loose(key)) {
            if (m_p.var(c.id, "value").real() <= 0 || resting("sell " + std::to_string(c.id))) continue;
            return sell(c.id);
        }
    }
    return false;
}

// ---- the day's checks and pictures ----

void Bot::picture(const std::string& name)
{
    if (m_o.output_directory.empty()) return;
    s().set_drawing(true);
    s().step(5);
    const scenario::Image frame = surface_pixels::Quarter(s().frame_screenshot());
    s().set_drawing(false);
    std::filesystem::create_directories(m_o.output_directory);
    std::ofstream out(m_o.output_directory + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(&frame.rgba[i]), 3);
}

// How far the road to the void king has come, for the sweep's progress lines: the waypoints
// standing (first, second, third, ancient), whether the ancient one is activated, the herald, the
// south's expansions and the void kings on the board.
std::string Bot::road_marks()
{
    std::ostringstream o;
    o << "W" << m_p.count_of("cFirstWaypoint") << "/" << m_p.count_of("cSecondWaypoint") << "/"
      << m_p.count_of("cThirdWaypoint") << "/" << m_p.count_of("cAncientWaypoint")
      << (m_p.global("ancientWaypointActivated").truthy() ? "+on" : "") << " herald "
      << m_p.count_of("cVoidHerald") << " south " << m_p.global("southExpansionsPerformed").real() << " kings "
      << m_p.count_of("cVoidKing1") + m_p.count_of("cVoidKing2") + m_p.count_of("cVoidKing3");
    return o.str();
}

void Bot::keep_save_area(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : scenario_player::DataHomeFiles(m_p)) {
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
}

void Bot::daily_checks()
{
    const int d = day();
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
        std::printf("bot: day %d, witch at %g hit points, board:\n%s", d,
                    witch() < 0 ? 0.0 : m_p.var(witch(), "currentHP").real(), Describe(m_p.cards()).c_str());
    // The fighters' hit points, blows and armour, which the board's list leaves out: what a
    // trace of a lost run is read for first.
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr)
        for (const Card& c : m_p.cards())
            if (c.type == "Enemy" || c.type == "Witch")
                std::printf("  stats %s: hp %g of %g, attack %g+%g, armor %g\n", c.key.c_str(), hp_of(c.id),
                            m_p.var(c.id, "hp").real(), m_p.var(c.id, "attack").real(), m_p.var(c.id, "attackBonus").real(),
                            m_p.var(c.id, "armor").real());
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr) heals::Trace(m_p);
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr) road::Trace(m_p);
    if (std::getenv("KILNARY_BOT_TRACE") != nullptr) midroad::TraceSpells(m_p);
    m_checked_day = d;
    m_out_of_reach.clear();
    std::string faults = BoardFaults(m_p);
    const bool save_day = !m_o.output_directory.empty() && std::count(m_o.save_days.begin(), m_o.save_days.end(), d) > 0;
    if (faults.empty() && (save_day || (m_o.round_trip_every > 0 && d % m_o.round_trip_every == 0))) {
        const std::string trip = SaveLoadSaveFaults(m_p);
        if (!trip.empty()) faults = "save, load and save again differ:\n" + trip;
    }
    // The view drawn back again each morning (a load, a pack or a put-apart may have moved it):
    // a card is put down only where it shows.
    if (faults.empty()) m_p.zoom_out();
    if (!faults.empty()) {
        std::ostringstream note;
        note << "day " << d << ", seed " << m_o.seed << ": " << faults;
        if (!m_o.output_directory.empty()) {
            // The board as it stood, saved by the game itself into the save area, and the area kept.
            const std::string keep = m_o.output_directory + "/broken_day" + std::to_string(d);
            keep_save_area(keep);
            note << " (save area kept in " << keep << ")";
        }
        end(Outcome::Broken, note.str());
        ended = true;
        return;
    }
    // The round trip above has just saved the board and loaded it again: the save area holds
    // this morning's board.
    if (save_day) keep_save_area(m_o.output_directory + "/save_day" + std::to_string(d));
    for (int pd : m_o.picture_days)
        if (pd == d) picture("day" + std::to_string(d));
    // Where the run stands, for a sweep that is stopped before every run has ended.
    if (!m_o.output_directory.empty())
        std::ofstream(m_o.output_directory + "/progress.txt")
            << "day " << d << " frames " << frame() << " witch_hp "
            << (witch() < 0 ? 0.0 : m_p.var(witch(), "currentHP").real()) << " road " << road_marks() << "\n";
    if (road::Late(m_p)) road::StockLine(m_p);
    std::printf("expand: day %d cards %zu failed %d no_spot %d %s\n", d, m_p.cards().size(), m_r.failed_moves, m_r.spotless_moves,
                expand::Progress(m_p).c_str());
}

Result Bot::run(uint64_t frame_limit)
{
    const std::clock_t cpu0 = std::clock();
    const uint64_t start = frame();
    {
        Quiet quiet;
        m_t = read_tables(m_p);
    }
    m_p.careful_grip();
    m_p.lift_slotted_buildings();
    m_p.measure_each_card();
    m_p.uncover_buried_cards();
    // A stack lifted off a card the pointer is to take (a sale's, most often) goes where the
    // bot's own put-aside finds room: beside the card, on a pile of its kind, or anywhere.
    // None once the night has come since the move began (night_fell_in_move).
    m_p.put_aside_with([this](double id) { return !night_fell_in_move() && road::SetAside(m_p, m_hands, id, false); });
    struct Unhook {
        scenario_player::Player& p;
        ~Unhook() { p.put_aside_with({}); }
    } unhook{m_p};
    m_r.witch = m_p.global("currentWitch").text();
    m_day_began = frame();
    PastTheStop past_the_stop(s());
    try {
        play_days(start, frame_limit);
    } catch (...) {
        // Whatever escaped the game or the harness ends the run as broken, with its kind and where
        // it came, and the save area of the last morning kept, where gtest would only say that an
        // exception of an unknown kind stopped the test. A game that stopped on an error of its
        // own in the middle of a move is named so, with its report.
        if (!s().running()) {
            end_stopped();
            return finish(cpu0);
        }
        std::ostringstream note;
        note << "day " << day() << ", frame " << frame() << ", seed " << m_o.seed << ": an exception of kind "
             << EscapedKind() << " escaped";
        if (!m_o.output_directory.empty()) {
            const std::string keep = m_o.output_directory + "/broken_day" + std::to_string(day());
            keep_save_area(keep);
            note << " (save area kept in " << keep << ")";
        }
        end(Outcome::Broken, note.str());
    }
    return finish(cpu0);
}

Result Bot::finish(std::clock_t cpu0)
{
    m_r.day = day();
    m_r.frames = frame();
    m_r.cpu_seconds = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    if (s().running()) picture("last");
    return m_r;
}

std::string Bot::stopped_note()
{
    std::string note = "day " + std::to_string(day()) + ", frame " + std::to_string(frame()) + ", seed " +
                       std::to_string(m_o.seed) + ": the game stopped";
    if (!s().error().empty()) note += ": " + s().error();
    // The error report opens with its marker and runs to the end of the game's lines.
    const std::vector<std::string> lines = s().log();
    size_t from = lines.size();
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].find("ERROR!!!") != std::string::npos) {
            from = i;
            break;
        }
    for (size_t i = from; i < lines.size() && i < from + 40; ++i) note += "\n" + lines[i];
    return note;
}

void Bot::end_stopped()
{
    std::string note = stopped_note();
    if (!m_o.output_directory.empty()) {
        const std::string keep = m_o.output_directory + "/broken_day" + std::to_string(day());
        keep_save_area(keep);
        note += "\n(the save area of that morning kept in " + keep + ")";
    }
    end(Outcome::Broken, note);
    ended = true;
}

void Bot::play_days(uint64_t start, uint64_t frame_limit)
{
    while (!ended) {
        if (!s().running()) {
            end_stopped();
            break;
        }
        if (m_p.count(object::oVictoryScreen) > 0 || m_p.global("voidKingDefeated").truthy()) {
            end(Outcome::Victory, "");
            break;
        }
        if (m_p.count(object::oGameOver) > 0) {
            end(Outcome::Defeat, "the witch fell");
            break;
        }
        if (frame() - start > frame_limit) {
            end(Outcome::Survived, "frame limit");
            break;
        }
        if (m_o.until && m_o.until()) {
            end(Outcome::Survived, "the outcome the run was played for");
            break;
        }
        // The question may have stopped the game (a test's stands in for the game's own error).
        if (!s().running()) {
            end_stopped();
            break;
        }
        const int d = day();
        if (d != m_last_day_seen) m_last_day_seen = d, m_day_began = frame();
        if (frame() - m_day_began > 60000) {
            end(Outcome::Stuck, "no new day for 60000 frames");
            break;
        }
        if (handle_holds()) continue;
        if (d != m_checked_day) {
            daily_checks();
            if (ended) break;
            if (d >= m_o.last_day) {
                end(Outcome::Survived, "");
                break;
            }
            continue;
        }
        {
            Quiet quiet;
            m_round_day = d;
            const bool acted = (m_p.count_of("cSummonVoid") > 0 && (fast_clock() || sell_rifts())) || keep_the_witch_off_quests() || break_off_exploring() || rescue_fighters() || clear_enemies() || free_familiars() || open_packs() || fast_clock() || midroad::BringVillagesOffTheWalls(m_p, m_hands) || road::BurnForTheWarriors(m_p, m_hands) || road::FreeTheWitch(m_p, m_hands) || road::ClearIdleBuildings(m_p, m_hands) || road::SettleHeals(m_p, m_hands) || road::TrimBlueprints(m_p, m_hands) || heals::Moves(m_p, m_hands) || phoenix::Treat(m_p, m_hands) || heal() || heals::LayInReagents(m_p, m_hands) || heal_familiar() || phoenix::Moves(m_p, m_hands) || harvest_herbalists() || road::BuyTheAncientBlueprint(m_p, m_hands) || road::DismissTheJudge(m_p, m_hands) || road::BurnTheHerald(m_p, m_hands) || road::BurnTheSouth(m_p, m_hands) || road::RazeHives(m_p, m_hands) || road::FightTheKing(m_p, m_hands) || befriend() || defend() || open_the_gateway() || arm_familiar() || familiar_strike() || road::FreeTheStuckWitch(m_p, m_hands) || strike() || ((midroad::SpellDue(m_p) || phoenix::SpellDue(m_p)) && buy_spell()) || expand::FillTheChest(m_p, m_hands) || explore_ahead() || ((expand::RoadWorkWaits(m_p) || road::ChestDue(m_p)) && assemble_blueprints(true)) || put_the_witch_to_work() ||
                               prepare_village() || tidy() || road::LiftBlueprints(m_p, m_hands) || midroad::LiftQuests(m_p, m_hands) || road::FreeTheHubsMaterials(m_p, m_hands) || road::ClearSlottedBuildings(m_p, m_hands) || road::SellBlueprintPiles(m_p, m_hands) || road::SellMixedPiles(m_p, m_hands) || road::SellPotionsLate(m_p, m_hands) || road::FillTheFortuneChest(m_p, m_hands) || midroad::GatherPiles(m_p, m_hands) || road::SellSurplus(m_p, m_hands) || road::StoreSurplus(m_p, m_hands) || midroad::SortMixedPiles(m_p, m_hands) || sell_idle_blueprints() || road::SellLearnedBlueprints(m_p, m_hands) || midroad::FreeTheExploreCard(m_p, m_hands) || midroad::FreshExploreCard(m_p, m_hands) || midroad::SeatTheRoad(m_p, m_hands) || midroad::UnburyMaterials(m_p, m_hands) || (!heals::RecyclerKeepsItsSlot(m_p) && road::MakeRoom(m_p, m_hands)) || slot_buildings() || make_mana() || assemble_blueprints() || road::BuyTheRoadsGoods(m_p, m_hands) || buy_goods() ||
                               buy_spell() || buy_explore() || sell_spares();
            m_round_day = -1;
            if (!acted) s().step(120);
        }
    }
}

// From start-up to a new run: the title waited out, Play, the first slot, the witch clicked on the
// selection screen (the default difficulty, the advanced settings left alone), Start, the
// opening's Begin, the starting pack opened, the clock sped up and the view drawn back.
bool Bot::new_run_from_the_title(int witch)
{
    Quiet quiet;
    const ::testing::TestPartResultArray& failures = quiet.failures;
    Player& p = m_p;
    std::string step = "the title";
    const auto done = [&](bool ok) {
        for (int i = 0; i < failures.size(); ++i) m_menu_failure += failures.GetTestPartResult(i).message() + std::string("\n");
        if (!ok) m_menu_failure = "stopped at " + step + "\n" + m_menu_failure;
        return ok && failures.size() == 0;
    };
    p.s().set_drawing(false);
    if (!p.until([&] {
            const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
            return black.ok && !black.value.truthy();
        }, 700))
        return done(false);
    p.gui_point(5, 5);
    p.s().step(3);
    step = "Play and the first slot";
    scenario_player::ClickPlayAndTheFirstSlot(p);
    if (p.count(object::oCharacterSelect) != 1) return done(false);
    p.s().step(6);
    step = "the witch";
    const double band = p.sprite_h(sprite::sSaveBand);
    const double origin_y = p.num("oCharacterSelect", "menuOriginY");
    p.gui_click(p.num("oCharacterSelect", "witch_" + std::to_string(witch) + "_x"), (origin_y + 0.3 * band) * 0.5);
    p.s().step(30);  // the row slides to its new places
    if (p.var("oCharacterSelect", "selectedWitch").real() != witch) return done(false);
    step = "Start";
    p.gui_click(p.num("oCharacterSelect", "menuOriginX") - (0.5 * p.sprite_w(sprite::sBackButton) + 30),
                origin_y + 0.45 * band);
    if (!p.until([&] { return p.global("room").to_int() == room::Main; }, 300)) return done(false);
    step = "the opening";
    if (!p.until([&] { return p.count(object::oOpening) == 1 && p.count(object::oRoomTransition) == 0; }, 400))
        return done(false);
    if (!p.until([&] { return p.var("oOpening", "waitToInteract").real() == 0; }, 400)) return done(false);
    step = "Begin";
    p.gui_click(p.num("oOpening", "menuOriginX"), p.num("oOpening", "menuOriginY") + 0.45 * band);
    if (!p.until([&] { return p.count(object::oOpening) == 0; }, 60)) return done(false);
    p.s().step(30);
    p.zoom_out();
    return done(true);
}

} // namespace

Result PlayOn(Player& p, const Options& options, uint64_t frame_limit)
{
    Bot b(p, options);
    return b.run(frame_limit);
}

Result Play(const Options& options)
{
    Result r;
    const int witch = options.witch > 0 ? options.witch : WitchForSeed(options.seed);
    auto game = scenario_player::Boot(options.seed);
    if (!game->started()) {
        r.note = "the game did not start: " + game->error();
        return r;
    }
    Player p(*game);
    Bot b(p, options);
    if (!b.new_run_from_the_title(witch)) {
        r.note = "the menus did not lead to a new run with witch " + std::to_string(witch) + ": " + b.m_menu_failure;
        r.frames = game->frame();
        return r;
    }
    return b.run(UINT64_MAX / 2);
}

} // namespace bot
