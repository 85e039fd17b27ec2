// A player at kilnary's own data file: the game as it ships, started through the real start-up
// with a fixed seed, and a helper that plays it with the pointer and keys only (clicks at GUI and
// board points, drags of cards onto cards, onto free board spots and onto the button bar), reads
// the state it decides its moves by, and compares frames with references.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace scenario_player {

// A card as the board shows it.
struct Card {
    double id = 0;
    std::string key, type, state;
    double x = 0, y = 0;
    double top = 0;  // the top card of its stack (every card of a stack shares it)
    bool operator<(const Card& o) const;
};

std::string Describe(const std::vector<Card>& cards);

// kilnary's own game with pixels, the given seed, and references written instead of compared
// when KILNARY_UPDATE_GOLDENS is set.
// With `data_home` the save area holds those files before start-up (see DataHomeFiles).
// `rows` are the test's own functions, which win over the game's of the same name.
std::unique_ptr<scenario::Scenario> Boot(int seed, const std::map<std::string, std::string>& data_home = {},
                                         const std::vector<CompiledFunctionRow>& rows = {});

class Player {
public:
    explicit Player(scenario::Scenario& s) : m_s(s) {}

    scenario::Scenario& s() { return m_s; }

    // From here on a card is taken the careful way: by a point of it where the game gives that
    // card and no other (not a card of another stack lying over it, not a building in its slot),
    // with the card the game says is held checked right after the press; a card taken by
    // mistake is put down out of the way (a building back in its slot) before the next try. Off
    // by default: the earlier stretches of the run were played, and their save areas kept, with
    // the plain grip.
    void careful_grip() { m_careful = true; }
    bool careful() const { return m_careful; }
    // From here on a card lying half under a building in a village slot is not taken by the part
    // that shows (on the crowded six-slot village the game can give the building there): the
    // building is lifted off first. Off by default: the chapters before were played, and their
    // save areas kept, without it.
    void lift_slotted_buildings() { m_lift = true; }
    bool lifts_slotted_buildings() const { return m_lift; }
    // From here on a free spot is judged by each card's own size (a village is larger than the
    // other cards), by the village slots (a card put down on a village's row of slots is pushed
    // off it, on a crowded board onto whatever lies beside) and by the whole stack that goes
    // there (a stack put apart reaches below the card it was taken by); and a target is set apart
    // before a drop only when another stack lies within those same margins, so that a card just
    // laid on a free spot is not carried off again. Off by default: the chapters before were
    // played, and their save areas kept, with every card measured as the first one, a stack as its
    // bottom card, and wider margins for the drop.
    void measure_each_card() { m_measure = true; }
    bool measures_each_card() const { return m_measure; }
    // From here on a card that another stack covers squarely (two cards put down on the same
    // spot: the one above answers every press on the one below) is uncovered before it is taken:
    // the card a press there takes is put apart first. Off by default: the chapters before were
    // played, and their save areas kept, without it.
    void uncover_buried_cards() { m_uncover = true; }
    bool uncovers_buried_cards() const { return m_uncover; }
    // From here on a stack that uncover takes off a card goes where `aside` puts it (its id
    // given; whether it came off) whenever no free spot lies beside it: on a crowded board the
    // room may lie anywhere, or on a pile of the stack's own kind. Cleared with an empty
    // function. What `aside` itself uncovers is put apart beside it, as before.
    void put_aside_with(std::function<bool(double)> aside) { m_aside = std::move(aside); }
    // The card uncovered now when another stack lies squarely over it, by putting that stack
    // apart (a building in its slot is never moved); whether a press can take the card now.
    bool uncover(double id);
    // The card a press at the board point takes, as the game picks it: the first card in its
    // order whose mask holds the point and that answers a press there (the top of a stack
    // anywhere on it, a covered card by its exposed strip); -1 when none.
    double taken_at(double x, double y);
    // Whether the careful grip finds a point of the card where a press takes it (a card lying
    // squarely on a slotted building has none: the building answers first).
    bool grippable(double id);

    knl::Value call(const std::string& name, const std::vector<knl::Value>& args = {});
    knl::Value global(const std::string& name);
    knl::Value var(const std::string& obj, const std::string& name);
    knl::Value var(double instance, const std::string& name);
    double num(const std::string& obj, const std::string& name) { return var(obj, name).real(); }
    int count(int obj);
    double sprite_w(int spr);
    double sprite_h(int spr);

    // Steps one frame at a time until the condition holds, at most `limit` frames.
    bool until(const std::function<bool()>& condition, int limit);

    // ---- the pointer in the GUI layer (the window shows it one to one) ----
    void gui_point(double x, double y);
    void gui_click(double x, double y);
    void press(int key);

    // ---- the board ----
    std::vector<Card> cards();
    // Where the window shows the board point, in GUI units.
    scenario::WindowPoint board_in_gui(double x, double y);
    std::vector<Card> cards_of(const std::string& key);
    // How many cards of the key lie on the board (what cards_of(key).size() says, read cheaply
    // enough to be asked every frame).
    int count_of(const std::string& key);
    // The card with the id; a failure (and an empty card) when there is none.
    Card card(double id);
    bool exists(double id);

    void board_point(double x, double y);
    // A click on a card that stays where it is (a pack, a chest).
    void board_click(double x, double y);
    // The card at (from) taken, carried over a few frames and let go at (to); with a key, the key
    // is pressed in the frame the button comes up (Escape: the pause holds the board as the drop
    // left it).
    void drag(double from_x, double from_y, double to_x, double to_y, int key_as_it_lets_go = 0);
    void drag_card(double id, double onto);

    // Whether the board point shows in the window clear of its edges and panels.
    bool in_view(double x, double y);
    // Whether the board point shows in the window at all, edges and panels included.
    bool on_window(double x, double y);
    // The view panned with the direction keys, a frame at a time, until the board point shows
    // clear of the window's edges and panels; whether it does.
    bool into_view(double x, double y);
    // The camera drawn back as far as it goes with the zoom-out key, so that more of the board
    // shows at once.
    void zoom_out();

    // A board point inside the walls and well inside the window, with no card near it: where a
    // card can be put down without landing on another stack. Points nearer (near_x, near_y) are
    // preferred. False when the visible board is full.
    bool free_spot(double near_x, double near_y, double* x, double* y) { return free_spot(near_x, near_y, x, y, 0); }
    // The same for a stack that reaches `below` further down than its bottom card (measured only
    // when each card is measured).
    bool free_spot(double near_x, double near_y, double* x, double* y, double below);
    // The card carried to a free spot and put down there on its own; whether it lies there
    // alone.
    bool put_apart(double id);
    // The card dropped onto the other's stack the way a careful player does it: the target is
    // first moved to a free spot when another stack lies close to it, so the drop cannot land
    // elsewhere. Whether both now share one stack.
    bool stack_onto(double id, double onto);
    // The card (and what lies on it) carried straight onto the other card where that one lies,
    // without first setting the target apart (on a crowded board there may be no room for it, and
    // an enemy cannot be moved); whether they now share a stack.
    bool drop_onto(double id, double onto);
    // One card of the key taken from the top of a stack of its own (a stack elsewhere than on
    // the target) and put onto the target's stack.
    bool carry_one_onto(const std::string& key, double onto);
    // The card (and what lies on it) carried so that it comes down centred on the board point
    // (a village slot, say).
    void carry_to(double id, double x, double y);
    // The card (and what lies on it) carried from the board onto a GUI point and let go there.
    void drag_to_gui(double id, double gui_x, double gui_y);
    // The card (and what lies on it) taken by a point where a press gives this card and no card
    // of another stack lying over it, carried onto a GUI point and let go there, whatever grip
    // the player uses elsewhere; false when no press took it.
    bool carry_to_gui(double id, double gui_x, double gui_y);
    // The centre of one of the button bar's buttons ("Sell", "Explore", "Spells"), in GUI
    // pixels, as it stands when a stack is carried over it.
    bool bar_button(const std::string& text, double* x, double* y);

    // ---- looks ----

    // The frame the window shows against its reference, in a quarter of its size. The run
    // repeats itself frame for frame (one seed, randomize included), so cards land where they
    // landed when the reference was made.
    void looks_like(const std::string& name, int max_pixels = 60);

    std::string log_text();

private:
    // The careful grip: the card taken at a point the game gives it by and carried so that its
    // centre comes down on the board point `where` answers (asked afresh for each try), or onto
    // the GUI point; false when no try took it.
    bool careful_carry(double id, const std::function<std::pair<double, double>()>& where);
    bool careful_carry_to_gui(double id, double gui_x, double gui_y);
    // The held stack carried from the GUI point `from` over a few frames and let go at the GUI
    // point.
    void carry_held_to_gui(const scenario::WindowPoint& from, double gui_x, double gui_y);
    // The press on the grip point; whether the game holds the card. A card held by mistake is
    // put down again out of the way first.
    bool take(double id, double gx, double gy);
    // The frames run, a few at most, while cards in the air are coming down on the card's stack:
    // a careful player lets them land before taking the stack.
    void let_landings_come_down(double id);
    // How far the cards lying on the card reach below it (0 unless each card is measured).
    double reach_below(const Card& c);
    // A building taken by mistake and let go again, carried back into its slot when it did not
    // come down there.
    void back_into_slot(double building, double slot);

    scenario::Scenario& m_s;
    // The board as cards() read it last, and the scenario's count of changes then: read again
    // only once a frame has run or something was written or called since (the player's own
    // reading calls aside), so that a condition asked every frame reads the board once.
    std::vector<Card> m_cards;
    bool m_cards_read = false;
    uint64_t m_cards_at = 0;
    bool cards_current() const { return m_cards_read && m_s.changes() == m_cards_at; }
    // The board as cards() reads it, read again only when it may have changed; the reference
    // holds until the next reading of the board.
    const std::vector<Card>& board();
    bool m_careful = false;
    bool m_lift = false;
    bool m_measure = false;
    bool m_uncover = false;
    std::function<bool(double)> m_aside;
    bool m_aside_busy = false;  // within m_aside: its own uncovering puts apart beside the card
};

// Play on the title's menu and the first slot of the save slots, clicked with the pointer.
void ClickPlayAndTheFirstSlot(Player& p);

// From start-up to a new run on the first slot with the first witch: the title (waited out),
// Play, the first slot, the first witch, Start, the opening's Begin, the starting pack opened
// card by card, and the day clock sped up with its own button (as a player in a hurry does).
// With compare_frames the title and the new board are compared with their references. `witch`
// is the witch chosen, 1 to 4 from the left (the first is the chaos witch).
void NewRunFromTheTitle(Player& p, bool compare_frames, int witch = 1);

// The day clock sped up with its own button on the heads-up display (as a player in a hurry
// does after a load, too: a loaded run starts at the normal speed).
void SpeedUpTheClock(Player& p);

// Save and Quit from the pause menu with keys (Escape, up to the item, Enter, the prompt's
// left answer), until the title shows; the slot file is then in the save area.
void SaveAndQuit(Player& p);
// The same from the pause menu already open (Escape pressed in a frame of the test's choosing).
void SaveAndQuitFromThePause(Player& p);

// From the title (waited out) to the board of the run saved in the first slot: Play and the used
// slot, clicked, and the room transition waited out.
void LoadTheFirstSlot(Player& p);

// Every file under the temporary XDG_DATA_HOME (the save area's folder first in each name), and
// its contents.
std::map<std::string, std::string> DataHomeFiles(Player& p);

// The files of a save area kept in the source tree under tests/game/<folder>/ (names as
// DataHomeFiles gives them); empty when there are none.
std::map<std::string, std::string> CommittedFiles(const std::string& folder);

// The save area a stretch of play left, against the copy kept under tests/game/<folder>/: the
// same files with the same bytes. With KILNARY_UPDATE_GOLDENS set the copy is written instead.
void SaveAreaIs(Player& p, const std::string& folder);

} // namespace scenario_player
