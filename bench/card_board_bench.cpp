// The card step over a crowded board: the default game (kilnary's data file and code) in its board
// room through the scenario harness, on the null graphics device and the fixed clock, with 400
// cards laid out as 30 stacks of 8, 80 loose cards and 40 overlapping pairs. BM_CardBoardFrame is
// one frame of the board (every card's step, and the rest of the frame, which the cards dominate;
// the goal for the card steps is 4 ms), and BM_CardBoardPlayingFrame the same frame with play
// running, as on the boards the drags are made on. BM_CardBoardDragFirstFrame is the whole frame
// in which a 10-card stack is taken up on that board, as a player takes up a stack the pointer has
// rested on (the stack come together, its tooltip open): the press seen, the carried stack
// gathered, cut loose and its targets marked; BM_CardBoardBeforeDragFrame is the same frame
// without the press.
// The goal for taking the stack up, 2 ms, is for what the drag adds to its frame, which
// BM_CardBoardDragOwnCost shows directly (on a busy machine two separate runs of whole frames
// differ by more than that). BM_CardBoardDropFrame is the frame in which that stack is let go.
// The pages of what cards draw round themselves only at moments (a taken-up stack's shadow, the
// glow of the cards it may be laid on) go up to the device in the board's first frame, among the
// frames that lay the crowd out: the press frame holds the press, the gathering and the marking,
// and the glows drawn from pages already there, and no page upload.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <memory>
#include <string>
#include <vector>

#include "bench/card_bench_board.h"
#include "engine/gfx/batcher.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using card_bench::call;
using knl::Value;
namespace object = knl_asset::object;

// Steps up to most frames, until holds() does; whether it holds then.
template <typename Holds>
bool step_until(scenario::Scenario& s, int most, Holds&& holds)
{
    for (int i = 0; i < most && !holds(); ++i) s.step(1);
    return holds();
}

// Whether the board's music plays.
bool music_playing(scenario::Scenario& s)
{
    return call(s, "audio_is_playing", {s.var("oMusic", "music_sound_id").value}).truthy();
}

// The frames within which the board's music is to have started.
constexpr int k_frames_to_music = 120;

// The board room with the crowd on it, its stacks built and settled and its music begun; null when
// it failed.
std::unique_ptr<scenario::Scenario> crowded_board(benchmark::State& state)
{
    auto s = std::make_unique<scenario::Scenario>(scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game));
    if (!card_bench::enter_board(*s, state)) return nullptr;
    s->mouse_move(10, 10);
    // The board's first track starts a second after the board is entered, and the first sound a
    // run streams sets the streaming up and reads the track's header on the main thread (with
    // the harness decoding its first blocks there too): two frames' work and more, once a run,
    // which comes before the crowd is laid out rather than in a measured frame.
    if (!step_until(*s, k_frames_to_music, [&] { return music_playing(*s); })) {
        state.SkipWithError("the board's music did not start");
        return nullptr;
    }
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
[[gnu::noipa]] void measured_frame(scenario::Scenario& s)
{
    int stepped = s.step(1);
    benchmark::DoNotOptimize(stepped);
}

// The frame before a press, measured beside the press frame in BM_CardBoardDragOwnCost; out of
// line for the same reason (--toggle-collect='*frame_before_press*').
[[gnu::noipa]] void frame_before_press(scenario::Scenario& s)
{
    int stepped = s.step(1);
    benchmark::DoNotOptimize(stepped);
}

// The calling thread's CPU time. On one core the frame's time also holds whatever the process's
// other threads ran meanwhile (the sound mixer among them); this leaves them out.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The page faults the calling thread has taken so far (minor ones: pages the allocator handed
// back to the system and takes again, or touches for the first time). A frame that faults in
// thousands of pages pays for them in the kernel, which an instruction count does not see.
double page_faults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

void BM_CardBoardFrame(benchmark::State& state)
{
    auto s = crowded_board(state);
    if (!s) return;
    const card_bench::MemoryProbe memory(state);
    double faults = 0, own_cpu = 0;
    for (auto _ : state) {
        const double before = page_faults(), cpu_before = thread_seconds();
        measured_frame(*s);
        own_cpu += thread_seconds() - cpu_before;
        faults += page_faults() - before;
    }
    const double frames = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["page_faults"] = faults / frames;
    state.counters["thread_cpu_ms"] = own_cpu / frames * 1e3;
    state.counters["cards"] = call(*s, "instance_number", {Value(object::oCard)}).real();
    // The batches the last frame flushed and the draws it handed the device.
    state.counters["batch_flushes"] = Batch_Stats().last_frame_draws;
    state.counters["device_draws"] = Batch_Stats().last_frame_draw_calls;
}
BENCHMARK(BM_CardBoardFrame)->Unit(benchmark::kMillisecond);

// The same board in play. The run comes in paused, as a loaded run does, and BM_CardBoardFrame
// measures it so; the drags below are made on a board in play (a paused board takes nothing up),
// so this is the frame to set the drag frames beside.
void BM_CardBoardPlayingFrame(benchmark::State& state)
{
    auto s = crowded_board(state);
    if (!s) return;
    s->set_global("playerPaused", Value(false));
    s->step(5);
    const card_bench::MemoryProbe memory(state);
    for (auto _ : state) measured_frame(*s);
}
BENCHMARK(BM_CardBoardPlayingFrame)->Unit(benchmark::kMillisecond);

// Where the carried stack is made each time: right of the crowd's last column of stacks (whose
// cards end at x 5215), clear of every other card and short of the right wall. The pointer
// presses on the uncovered top strip of the stack's bottom card: a press elsewhere may land on
// a card of the crowd and take its stack up too, and the gathering of the carried stack then
// takes those cards in. After the measured frame the carried cards go before the button is let
// go, so no drop lands them on the crowd: every time the same ten cards are carried over the
// same board.
constexpr double k_drag_x = 5300, k_drag_y = 2400, k_pointer_y = k_drag_y - 90;
// Each board's drags span the first 48 frames or so after its crowd is laid out (six frames a
// drag), as many as when a drag took four: the crowd's frames differ as it spreads.
constexpr int k_drags_per_board = 8;
// The frames a fresh stack is given to come together and open its tooltip (it takes two).
constexpr int k_frames_to_settle = 10;

// Which frame of a drag is measured: the frame before it, with the pointer resting over the
// stack and nothing pressed; the frame that sees the press; or the frame that sees the button let
// go two frames later, in which the stack is dropped on the bare board beside the crowd (the drop
// still searches every card and slot for a target). Every frame of the board pays for the rest of
// the frame, so what the drag itself costs is the difference from the frame before it.
enum class Moment { Before, Press, Release };

// The board the drags are made on, laid out again every few drags; null when it failed.
class DragBoard {
public:
    explicit DragBoard(benchmark::State& state) : m_state(state) { m_board = fresh(); }
    explicit operator bool() const { return m_board != nullptr; }
    scenario::Scenario& operator*() const { return *m_board; }

    // Makes the next drag's stack, with the pointer resting over it and nothing pressed, and steps
    // it until it has come together and its tooltip is open, and one frame more after the
    // collection. False (the reason given to the benchmark) when it failed.
    bool lay_stack()
    {
        // The crowd never settles (its overlapping pairs keep pushing it outward), so over many
        // drags its last column creeps towards the place where the stack is made until a drop
        // lands on it: every few drags the crowd is laid out again.
        if (++m_drags > k_drags_per_board) {
            m_board.reset();
            m_board = fresh();
            if (!m_board) return false;
            m_drags = 1;
        }
        scenario::Scenario& s = *m_board;
        // A fresh 10-card stack with the pointer over its bottom card: a press acts on what the
        // frames before it found under the pointer.
        stack.assign(1, card_bench::make_card(s, "cCrystal", k_drag_x, k_drag_y));
        for (int i = 1; i < 10; ++i)
            stack.push_back(card_bench::make_card(s, "cCrystal", k_drag_x, k_drag_y + 41 * i, true, stack.back()));
        if (!s.mouse_move_board(k_drag_x, k_pointer_y)) {
            m_state.SkipWithError(s.error().c_str());
            return false;
        }
        // The press comes on a stack the pointer has rested on: each card hops onto the one below
        // it in its first frames, with a puff of smoke and a sound, and the pointer resting over
        // the stack opens its tooltip the frame after it finds the stack. A player's press comes
        // a good many frames after that; here the puffs and sounds, which would last half a
        // second, are taken away once the tooltip is open.
        if (!step_until(s, k_frames_to_settle, [&] { return tooltip_open(); })) {
            m_state.SkipWithError("the stack's tooltip did not open");
            return false;
        }
        call(s, "instance_destroy", {Value(object::oSmoke)});
        call(s, "audio_stop_sound", {Value(knl_asset::sound::sndHop)});
        // Under the harness's fixed clock a collector step never runs out of its time budget, so
        // the collection that takes up what making the cards left behind would run whole in
        // one frame, perhaps the measured one (in the game it is spread over many frames, a
        // tenth of a millisecond each): it runs in the frames before.
        call(s, "gc_collect");
        s.step(1);
        return true;
    }

    // Whether a tooltip is open for the stack (opened for its top card).
    bool tooltip_open() const
    {
        scenario::Scenario& s = *m_board;
        if (!call(s, "instance_exists", {Value(object::oTextBox)}).truthy()) return false;
        const Value origin = s.var("oTextBox", "origin").value;
        return std::any_of(stack.begin(), stack.end(), [&](const Value& c) { return c.real() == origin.real(); });
    }

    // How many of the stack's cards are carried now.
    int carried() const
    {
        int n = 0;
        for (const Value& c : stack) n += m_board->var(c.real(), "stackGrabbed").value.truthy() ? 1 : 0;
        return n;
    }

    // The bottom card's state.
    std::string bottom_state() const { return m_board->var(stack.front().real(), "state").value.text(); }

    // Takes the stack away again, with all that destroying it leaves, and lets the button go.
    void clear_stack()
    {
        scenario::Scenario& s = *m_board;
        for (const Value& c : stack) call(s, "instance_destroy", {c});
        // Each card destroyed leaves puffs of smoke, its image burning away and a sound, which
        // would still be going in the next measured frame, and the stack's tooltip would close
        // only in the frames after.
        call(s, "instance_destroy", {Value(object::oSmoke)});
        call(s, "instance_destroy", {Value(object::oCardBurn)});
        call(s, "instance_destroy", {Value(object::oTextBox)});
        call(s, "audio_stop_sound", {Value(knl_asset::sound::sndBegin)});
        s.mouse_button(1, false);
        s.step(1);
    }

    std::vector<Value> stack;

private:
    // The run comes in paused, as a loaded run does, and a paused board takes nothing up: a
    // press would only drop what it held at once. The player plays on before dragging.
    std::unique_ptr<scenario::Scenario> fresh()
    {
        auto board = crowded_board(m_state);
        if (board) board->set_global("playerPaused", Value(false));
        return board;
    }

    benchmark::State& m_state;
    std::unique_ptr<scenario::Scenario> m_board;
    int m_drags = 0;
};

void drag_frame(benchmark::State& state, Moment moment)
{
    DragBoard board(state);
    if (!board) return;
    const card_bench::MemoryProbe memory(state);
    scenario::Scenario* s = nullptr;
    double carried = 0, faults = 0, own_cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!board.lay_stack()) return;
        s = &*board;
        s->step(1);
        // The press is seen in the next frame: the bottom card is taken up and carries the stack
        // from that same step on.
        if (moment != Moment::Before) s->mouse_button(1, true);
        if (moment == Moment::Release) {
            s->step(2);
            carried = board.carried();
            s->mouse_button(1, false);
        }
        state.ResumeTiming();
        const double faults_before = page_faults(), cpu_before = thread_seconds();
        measured_frame(*s);
        own_cpu += thread_seconds() - cpu_before;
        faults += page_faults() - faults_before;
        state.PauseTiming();
        const std::string bottom_state = board.bottom_state();
        if (moment == Moment::Press) carried = board.carried();
        board.clear_stack();
        const char* expected = moment == Moment::Press ? "grabbed" : "placed";
        if (moment != Moment::Before && (bottom_state != expected || carried != 10)) {
            state.SkipWithError(bottom_state != expected ? ("the stack's bottom card was " + bottom_state + ", not " + expected).c_str()
                                                         : ("the drag carried " + std::to_string(int(carried)) + " cards, not the 10 made").c_str());
            return;
        }
        state.ResumeTiming();
    }
    if (moment != Moment::Before) state.counters["carried"] = carried;
    const double frames = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["page_faults"] = faults / frames;
    // The main thread's own CPU time in the measured frame, against the wall and process times
    // the library reports.
    state.counters["thread_cpu_ms"] = own_cpu / frames * 1e3;
}

void BM_CardBoardDragFirstFrame(benchmark::State& state) { drag_frame(state, Moment::Press); }
BENCHMARK(BM_CardBoardDragFirstFrame)->Unit(benchmark::kMillisecond);

void BM_CardBoardBeforeDragFrame(benchmark::State& state) { drag_frame(state, Moment::Before); }
BENCHMARK(BM_CardBoardBeforeDragFrame)->Unit(benchmark::kMillisecond);

void BM_CardBoardDropFrame(benchmark::State& state) { drag_frame(state, Moment::Release); }
BENCHMARK(BM_CardBoardDropFrame)->Unit(benchmark::kMillisecond);

// What taking the stack up adds to its frame (the goal: 2 ms). Each drag times the frame before
// the press and the frame that sees it, back to back on the same board, in the thread's CPU time
// (a busy machine's time slices left out), and the time shown is the mean of the second less the
// first; own_median_ms is the median of those differences, before_ms and press_ms the two
// frames' means. A frame varies by more than the drag costs, so the mean is taken over many
// drags, a fixed number of them (a difference near nothing would otherwise make the library run
// without end). The CPU column counts both frames. In instructions: callgrind with
// --toggle-collect='*measured_frame*' --toggle-collect='*frame_before_press*', and the two
// functions' inclusive counts per call.
constexpr int k_paired_drags = 96;

void BM_CardBoardDragOwnCost(benchmark::State& state)
{
    DragBoard board(state);
    if (!board) return;
    const card_bench::MemoryProbe memory(state);
    double before = 0, press = 0;
    std::vector<double> own;
    for (auto _ : state) {
        state.PauseTiming();
        if (!board.lay_stack()) return;
        scenario::Scenario& s = *board;
        // The same frames before the press as the whole-frame drags have.
        s.step(1);
        state.ResumeTiming();
        const double t0 = thread_seconds();
        frame_before_press(s);
        const double t1 = thread_seconds();
        s.mouse_button(1, true);
        const double t2 = thread_seconds();
        measured_frame(s);
        const double t3 = thread_seconds();
        state.PauseTiming();
        const double b = t1 - t0, p = t3 - t2;
        before += b;
        press += p;
        own.push_back(p - b);
        state.SetIterationTime(p - b);
        const std::string bottom_state = board.bottom_state();
        const int carried = board.carried();
        board.clear_stack();
        if (bottom_state != "grabbed" || carried != 10) {
            state.SkipWithError(bottom_state != "grabbed" ? ("the stack's bottom card was " + bottom_state + ", not grabbed").c_str()
                                                          : ("the drag carried " + std::to_string(carried) + " cards, not the 10 made").c_str());
            return;
        }
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    if (n > 0) {
        state.counters["before_ms"] = before / n * 1e3;
        state.counters["press_ms"] = press / n * 1e3;
        std::nth_element(own.begin(), own.begin() + own.size() / 2, own.end());
        state.counters["own_median_ms"] = own[own.size() / 2] * 1e3;
    }
}
BENCHMARK(BM_CardBoardDragOwnCost)->UseManualTime()->Iterations(k_paired_drags)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
