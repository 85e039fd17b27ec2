// The card step over a crowded board: the default game (kilnary's data file and code) in its board
// room through the scenario harness, on the null graphics device and the fixed clock, with 400
// cards laid out as 30 stacks of 8, 80 loose cards and 40 overlapping pairs. BM_CardBoardFrame is
// one frame of the board (every card's step, and the rest of the frame, which the cards dominate;
// the goal for the card steps is 4 ms). BM_CardBoardDragFirstFrame is the frame in which a
// 10-card stack is taken up on that board: the press seen, the carried stack gathered, cut loose
// and its targets marked (the goal: 2 ms); BM_CardBoardBeforeDragFrame is the same frame without
// the press, so the drag's own cost is the difference of the two; BM_CardBoardDropFrame is the
// frame in which that stack is let go.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/card_bench_board.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using card_bench::call;
using knl::Value;
namespace object = knl_asset::object;

// The board room with the crowd on it, its stacks built and settled; null when it failed.
std::unique_ptr<scenario::Scenario> crowded_board(benchmark::State& state)
{
    auto s = std::make_unique<scenario::Scenario>(scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game));
    if (!card_bench::enter_board(*s, state)) return nullptr;
    s->mouse_move(10, 10);
    // 30 stacks of 8 crystals.
    for (int i = 0; i < 30; ++i) {
        const double x = 2800 + (i % 10) * 260, y = 2350 + (i / 10) * 480;
        Value below = card_bench::make_card(*s, "cCrystal", x, y);
        for (int j = 1; j < 8; ++j) below = card_bench::make_card(*s, "cCrystal", x, y + 41 * j, true, below);
    }
    // 80 loose cards and 40 overlapping pairs along the lower part of the board.
    for (int i = 0; i < 80; ++i) card_bench::make_card(*s, i % 2 ? "cForest" : "cMountain", 2750 + (i % 20) * 130, 3450 + (i / 20) * 80);
    for (int i = 0; i < 40; ++i) {
        const double x = 2750 + (i % 20) * 130, y = 3150 + (i / 20) * 100;
        card_bench::make_card(*s, "cForest", x, y);
        card_bench::make_card(*s, "cMountain", x + 20, y + 10);
    }
    s->step(30);
    return s;
}

// The measured frame, kept out of line (and not a tail call) so that an instruction count can be
// taken over it alone: valgrind --tool=callgrind --toggle-collect='*measured_frame*'.
[[gnu::noinline]] void measured_frame(scenario::Scenario& s)
{
    int stepped = s.step(1);
    benchmark::DoNotOptimize(stepped);
}

void BM_CardBoardFrame(benchmark::State& state)
{
    auto s = crowded_board(state);
    if (!s) return;
    for (auto _ : state) measured_frame(*s);
    state.counters["cards"] = call(*s, "instance_number", {Value(object::oCard)}).real();
}
BENCHMARK(BM_CardBoardFrame)->Unit(benchmark::kMillisecond);

// Where the carried stack is made each time: right of the crowd's last column of stacks (whose
// cards end at x 5215), clear of every other card and short of the right wall. The pointer
// presses on the uncovered top strip of the stack's bottom card: a press elsewhere may land on
// a card of the crowd and take its stack up too, and the gathering of the carried stack then
// takes those cards in. After the measured frame the carried cards go before the button is let
// go, so no drop lands them on the crowd: every time the same ten cards are carried over the
// same board.
constexpr double k_drag_x = 5300, k_drag_y = 2400, k_pointer_y = k_drag_y - 90;
constexpr int k_drags_per_board = 12;

// Which frame of a drag is measured: the frame before it, with the pointer resting over the
// stack and nothing pressed; the frame that sees the press; or the frame that sees the button let
// go two frames later, in which the stack is dropped on the bare board beside the crowd (the drop
// still searches every card and slot for a target). Every frame of the board pays for the rest of
// the frame, so what the drag itself costs is the difference from the frame before it.
enum class Moment { Before, Press, Release };

void drag_frame(benchmark::State& state, Moment moment)
{
    // The run comes in paused, as a loaded run does, and a paused board takes nothing up: a
    // press would only drop what it held at once. The player plays on before dragging.
    auto fresh_board = [&state] {
        auto board = crowded_board(state);
        if (board) board->set_global("playerPaused", Value(false));
        return board;
    };
    auto s = fresh_board();
    if (!s) return;
    std::vector<Value> stack;
    double carried = 0;
    int drags_on_board = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The crowd never settles (its overlapping pairs keep pushing it outward), so over many
        // drags its last column creeps towards the place where the stack is made until a drop
        // lands on it: every few drags the crowd is laid out again.
        if (++drags_on_board > k_drags_per_board) {
            s.reset();
            s = fresh_board();
            if (!s) return;
            drags_on_board = 1;
        }
        // A fresh 10-card stack, settled, with the pointer over its bottom card: a press acts on
        // what the frames before it found under the pointer.
        stack.assign(1, card_bench::make_card(*s, "cCrystal", k_drag_x, k_drag_y));
        for (int i = 1; i < 10; ++i)
            stack.push_back(card_bench::make_card(*s, "cCrystal", k_drag_x, k_drag_y + 41 * i, true, stack.back()));
        if (!s->mouse_move_board(k_drag_x, k_pointer_y)) {
            state.SkipWithError(s->error().c_str());
            return;
        }
        // Under the harness's fixed clock a collector step never runs out of its time budget, so
        // the collection that takes up what making the cards left behind would run whole in
        // one frame, perhaps the measured one (in the game it is spread over many frames, a
        // tenth of a millisecond each): it runs in the frames before.
        call(*s, "gc_collect");
        s->step(2);
        // The press is seen in the next frame: the bottom card is taken up and carries the stack
        // from that same step on.
        if (moment != Moment::Before) s->mouse_button(1, true);
        if (moment == Moment::Release) {
            s->step(2);
            carried = 0;
            for (const Value& c : stack) carried += s->var(c.real(), "stackGrabbed").value.truthy() ? 1 : 0;
            s->mouse_button(1, false);
        }
        state.ResumeTiming();
        measured_frame(*s);
        state.PauseTiming();
        const std::string bottom_state = s->var(stack.front().real(), "state").value.text();
        if (moment == Moment::Press) {
            carried = 0;
            for (const Value& c : stack) carried += s->var(c.real(), "stackGrabbed").value.truthy() ? 1 : 0;
        }
        for (const Value& c : stack) call(*s, "instance_destroy", {c});
        // Each card destroyed leaves puffs of smoke, its image burning away and a sound, which
        // would still be going in the next measured frame.
        call(*s, "instance_destroy", {Value(object::oSmoke)});
        call(*s, "instance_destroy", {Value(object::oCardBurn)});
        call(*s, "audio_stop_sound", {Value(knl_asset::sound::sndBegin)});
        s->mouse_button(1, false);
        s->step(1);
        const char* expected = moment == Moment::Press ? "grabbed" : "placed";
        if (moment != Moment::Before && (bottom_state != expected || carried != 10)) {
            state.SkipWithError(bottom_state != expected ? ("the stack's bottom card was " + bottom_state + ", not " + expected).c_str()
                                                         : ("the drag carried " + std::to_string(int(carried)) + " cards, not the 10 made").c_str());
            return;
        }
        state.ResumeTiming();
    }
    if (moment != Moment::Before) state.counters["carried"] = carried;
}

void BM_CardBoardDragFirstFrame(benchmark::State& state) { drag_frame(state, Moment::Press); }
BENCHMARK(BM_CardBoardDragFirstFrame)->Unit(benchmark::kMillisecond);

void BM_CardBoardBeforeDragFrame(benchmark::State& state) { drag_frame(state, Moment::Before); }
BENCHMARK(BM_CardBoardBeforeDragFrame)->Unit(benchmark::kMillisecond);

void BM_CardBoardDropFrame(benchmark::State& state) { drag_frame(state, Moment::Release); }
BENCHMARK(BM_CardBoardDropFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
