// Saves a player did not write, chosen from the title with the pointer as a player would: the
// default game (kilnary's data file and code) through the scenario harness, on the null graphics
// device and the fixed clock, from a save area that holds the victory run's tenth chapter.
//
// BM_LongCardNameSave/<MiB>: one card of the slot file is renamed by hand to a name of that many
// MiB, and the slot is chosen. Up to the largest slot file the game reads (16 MiB) the run loads
// with the name cut to the name entry's limit; past it the slot is refused whole and says why.
// Reports whether the board came, the longest frame from the click on Play until the board or
// the refusal (and the frame in which it fell), what the memory manager's heap grew at its
// highest and the resident memory's peak above what it was before the click.
//
// BM_BigSlotFileBesideTheGame/<MiB>: a slot file of that many MiB (the same run with the long
// name) lies beside the game as the first slot, and the run of chapter 10 in the save area's
// second slot is loaded: Play, a second on the slot page, then the second slot. 0 MiB lays no
// file beside the game, for the time of the same path without it. Reports the time from the click
// on Play to the board on the wall clock, the longest frame of it, and how many times the big
// file was read (each read of it says on the console that it is too large).
//
// Each iteration is one whole path from a fresh start; the frames before the click (start-up and
// the title's splash) are not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/core/memory_manager.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/peak_memory.h"
#include "tests/support/process_memory.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using Clock = std::chrono::steady_clock;
using knl::Value;
namespace object = knl_asset::object;
namespace room = knl_asset::room;
namespace sprite = knl_asset::sprite;

constexpr int k_left = 1;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }


// The save area of chapter 10 of the victory run, as the tests keep it.
std::map<std::string, std::string> chapter10()
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    const fs::path root = fs::path(KILNARY_SOURCE_DIR) / "tests/game/victory_run/chapter10";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = scenario::ReadWholeFile(e.path());
    return out;
}

// The slot file of chapter 10 with its first unnamed card renamed to `bytes` letters; empty when
// the file has no such card.
std::string with_long_name(const std::string& slot, size_t bytes)
{
    const std::string unnamed = "\"customCardName\":\"\"";
    const size_t card = slot.find(unnamed);
    if (card == std::string::npos) return {};
    std::string out = slot;
    out.replace(card, unnamed.size(), "\"customCardName\":\"" + std::string(bytes, 'n') + "\"");
    return out;
}

// The pointer and the frames, with each frame's wall time kept.
class Path {
public:
    explicit Path(scenario::Scenario& s) : m_s(s) {}
    double num(const char* object_name, const char* name) { return m_s.var(object_name, name).value.real(); }
    double call_num(const std::string& name, const std::vector<Value>& args = {}) { return m_s.call(name, args).value.real(); }
    int count(int32_t object_index) { return int(call_num("instance_number", {Value(object_index)})); }
    int room_now() { return m_s.global("room").value.to_int(); }
    void step()
    {
        const Clock::time_point t = Clock::now();
        m_s.step(1);
        const double took = seconds(Clock::now() - t);
        ++m_frames;
        if (took > m_longest) m_longest = took, m_longest_at = m_frames;
    }
    void point(double gui_x, double gui_y)
    {
        const double gw = call_num("display_get_gui_width"), gh = call_num("display_get_gui_height");
        const double ww = call_num("window_get_width"), wh = call_num("window_get_height");
        const double sx = gw > 0 && ww > 0 ? ww / gw : 1, sy = gh > 0 && wh > 0 ? wh / gh : 1;
        m_s.mouse_move(int(gui_x * sx + 0.5), int(gui_y * sy + 0.5));
    }
    void click(double gui_x, double gui_y)
    {
        point(gui_x, gui_y);
        step();
        m_s.mouse_button(k_left, true);
        step();
        m_s.mouse_button(k_left, false);
        step();
    }
    // Frames until the condition holds, at most limit of them; whether it held.
    template <typename Condition>
    bool until(Condition condition, int limit)
    {
        for (int i = 0; i < limit && m_s.running(); ++i) {
            if (condition()) return true;
            step();
        }
        return condition();
    }
    // The title's splash waited out, then Play: the slot page is open.
    bool wait_out_the_title()
    {
        const bool ready = until([&] {
            const scenario::Answer black = m_s.var("oTitleScreen", "splashBlack");
            return black.ok && !black.value.truthy();
        }, 700);
        if (!ready) return false;
        point(5, 5);
        for (int i = 0; i < 3; ++i) step();
        m_frames = 0, m_longest = 0, m_longest_at = 0;
        return true;
    }
    bool click_play()
    {
        const double logo_h = call_num("sprite_get_height", {Value(sprite::sLogo)});
        click(num("oTitleScreen", "menuOriginX"), num("oTitleScreen", "menuOriginY") + logo_h * 0.5);
        return count(object::oSaveSelect) == 1;
    }
    // Slot 0, 1 or 2 of the page.
    void click_slot(int position)
    {
        const double spacing = call_num("sprite_get_width", {Value(sprite::sSaveSlotFrame)}) + 25;
        click(num("oSaveSelect", "menuOriginX") - spacing + spacing * position, num("oSaveSelect", "menuOriginY") - 60);
    }
    // The board, once its room transition has ended.
    bool until_the_board()
    {
        return until([&] { return room_now() == room::Main; }, 300) &&
               until([&] { return count(object::oRoomTransition) == 0; }, 400);
    }
    int lines_with(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : m_s.log())
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }
    double longest() const { return m_longest; }
    int longest_at() const { return m_longest_at; }
    int frames() const { return m_frames; }

private:
    scenario::Scenario& m_s;
    double m_longest = 0;
    int m_longest_at = 0;
    int m_frames = 0;
};

scenario::Options game_with(const std::map<std::string, std::string>& data_home, const std::map<std::string, std::string>& beside)
{
    scenario::Options o = scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game);
    o.data_home_files = data_home;
    for (const auto& [name, bytes] : beside) o.files[name] = bytes;
    o.seed = 105;
    o.keep_audio_samples = false;
    o.display_width = 1280;
    o.display_height = 720;
    o.collector_work_clock = true;
    return o;
}

void BM_LongCardNameSave(benchmark::State& state)
{
    const size_t name_bytes = size_t(state.range(0)) << 20;
    for (auto _ : state) {
        state.PauseTiming();
        std::map<std::string, std::string> files = chapter10();
        files.erase("Kilnary/savedgame1BACKUP.save");
        files["Kilnary/savedgame1.save"] = with_long_name(files["Kilnary/savedgame1.save"], name_bytes);
        const size_t file_bytes = files["Kilnary/savedgame1.save"].size();
        if (file_bytes == 0) {
            state.SkipWithError("the slot file has no unnamed card");
            return;
        }
        scenario::Scenario s(game_with(files, {}));
        files.clear();
        if (!s.started()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
        Path p(s);
        if (!p.wait_out_the_title()) {
            state.SkipWithError("the title did not come");
            return;
        }
        state.ResumeTiming();
        bool board = false, refused = false;
        const bool peak_known = process_memory::restart_resident_peak();
        const long resident_before = process_memory::resident_bytes();
        const Clock::time_point started = Clock::now();
        const uint64_t heap_growth = peak_memory::GrowthDuring([&] {
            if (!p.click_play()) return;
            for (int i = 0; i < 6; ++i) p.step();
            p.click_slot(0);
            for (int i = 0; i < 3; ++i) p.step();
            refused = p.count(object::oTextBox) == 1 && p.count(object::oRoomTransition) == 0;
            if (!refused) board = p.until_the_board();
            if (board)
                for (int i = 0; i < 30; ++i) p.step();  // the board's first frames with the name drawn
        });
        const double path_s = seconds(Clock::now() - started);
        const long resident_peak_growth = peak_known ? process_memory::resident_peak() - resident_before : -1;
        state.SetIterationTime(path_s);
        const double mib = 1 << 20;
        state.counters["file_MiB"] = double(file_bytes) / mib;
        state.counters["board"] = board;
        state.counters["refused"] = refused;
        state.counters["name_cut_line"] = p.lines_with("is cut to 1000");
        state.counters["too_large_line"] = p.lines_with("larger than a saved run may be");
        state.counters["frames"] = p.frames();
        state.counters["longest_frame_ms"] = p.longest() * 1000;
        state.counters["longest_frame_at"] = p.longest_at();
        state.counters["heap_peak_growth_MiB"] = double(heap_growth) / mib;
        state.counters["rss_peak_growth_MiB"] = double(resident_peak_growth) / mib;
    }
}
BENCHMARK(BM_LongCardNameSave)->Arg(1)->Arg(15)->Arg(17)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BigSlotFileBesideTheGame(benchmark::State& state)
{
    const size_t name_bytes = size_t(state.range(0)) << 20;
    for (auto _ : state) {
        state.PauseTiming();
        std::map<std::string, std::string> files = chapter10();
        const std::string run = files["Kilnary/savedgame1.save"];
        files.erase("Kilnary/savedgame1.save");
        files.erase("Kilnary/savedgame1BACKUP.save");
        files["Kilnary/savedgame2.save"] = run;
        std::map<std::string, std::string> beside;
        if (name_bytes > 0) beside["savedgame1.save"] = with_long_name(run, name_bytes);
        const size_t beside_bytes = name_bytes > 0 ? beside["savedgame1.save"].size() : 0;
        scenario::Scenario s(game_with(files, beside));
        files.clear();
        beside.clear();
        if (!s.started()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
        Path p(s);
        if (!p.wait_out_the_title()) {
            state.SkipWithError("the title did not come");
            return;
        }
        state.ResumeTiming();
        const Clock::time_point started = Clock::now();
        bool board = false;
        if (p.click_play()) {
            for (int i = 0; i < 60; ++i) p.step();  // a second on the page, the big file shown as slot 1
            p.click_slot(1);
            board = p.until_the_board();
        }
        const double to_board = seconds(Clock::now() - started);
        state.SetIterationTime(to_board);
        state.counters["beside_MiB"] = double(beside_bytes) / (1 << 20);
        state.counters["board"] = board;
        state.counters["day"] = s.global("currentDay").value.real();
        state.counters["to_board_s"] = to_board;
        state.counters["frames"] = p.frames();
        state.counters["longest_frame_ms"] = p.longest() * 1000;
        state.counters["longest_frame_at"] = p.longest_at();
        state.counters["big_file_reads"] = p.lines_with("savedgame1.save: larger than");
    }
}
BENCHMARK(BM_BigSlotFileBesideTheGame)->Arg(0)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
