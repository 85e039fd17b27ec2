// The text library's layout and drawing speed in its fixture game (headless OpenGL, the fixed
// clock): layouts per second of a 1,000-character paragraph wrapped at 400 pixels, each a new
// model made and flushed; and the time of one draw of an element whose model is cached, taken
// over many draws in a Draw event (the goal: 200 texts a frame in 2 ms, 10 us a draw); and one
// layout of a text far past the library's limit (1 or 100 MiB of letters, as a card's name
// renamed by hand), cut to the limit with a console line: its time and what the memory manager's
// heap grew at its highest (one layout a run: the library keeps the models it made by text).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/game/folio_fixture.h"
#include "tests/support/peak_memory.h"

namespace {

using knl::Value;

// Five-letter words and spaces, 1,000 characters.
std::string paragraph()
{
    std::string text;
    const char* const words[] = {"quick", "brown", "foxes", "jumps", "lazy!", "dogs.", "magic", "cards"};
    for (int i = 0; text.size() < 1000; ++i) text += std::string(words[i % 8]) + " ";
    text.resize(1000);
    return text;
}

bool start(scenario::Scenario& s, benchmark::State& state)
{
    if (!s.started()) {
        state.SkipWithError(s.error().c_str());
        return false;
    }
    if (!s.call("folio_font_add", {Value("fTest")}).ok) {
        state.SkipWithError("folio_font_add failed");
        return false;
    }
    return true;
}

Value element(scenario::Scenario& s, const std::string& text)
{
    const Value e = s.call("folio", {Value(text)}).value;
    s.call("fx_call_method", {e, Value("wrap"), Value(400)});
    return e;
}

void BM_FolioLayoutParagraph(benchmark::State& state)
{
    scenario::Scenario s{folio_fixture::Options({}, false, true)};
    if (!start(s, state)) return;
    const Value e = element(s, paragraph());
    int n = 0;
    for (auto _ : state) {
        const Value model = s.call("fx_new", {Value("__folio_class_model"), e, Value("bench " + std::to_string(n++))}).value;
        s.call("fx_call_method", {model, Value("flush")});
    }
    state.counters["layouts_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolioLayoutParagraph)->Unit(benchmark::kMicrosecond);

void BM_FolioCachedDraw(benchmark::State& state)
{
    scenario::Scenario s{folio_fixture::Options({}, false, true)};
    if (!start(s, state)) return;
    const Value e = element(s, "A short line of text");
    s.call("fx_call_method", {e, Value("build"), Value(false)});
    constexpr int k_draws = 1000;
    const Value draw = knl::Member(e.object(), knl::VariableIdOf("draw")).get();
    const Value args[] = {Value(10), Value(10)};
    double seconds = 0;
    int64_t draws = 0;
    folio_fixture::DrawEvent() = [&] {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < k_draws; ++i) draw.call_on(e, args, 2);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        draws += k_draws;
    };
    for (auto _ : state) s.step(1);
    folio_fixture::DrawEvent() = nullptr;
    state.counters["us_per_draw"] = draws > 0 ? seconds * 1e6 / double(draws) : 0;
}
BENCHMARK(BM_FolioCachedDraw)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FolioLayoutOverlong(benchmark::State& state)
{
    scenario::Scenario s{folio_fixture::Options({}, false, true)};
    if (!start(s, state)) return;
    // The text is made before the layout is timed and measured: the name as the save holds it.
    const Value text{std::string(size_t(state.range(0)) << 20, 'n')};
    uint64_t growth = 0;
    double characters = 0;
    for (auto _ : state) {
        growth = peak_memory::GrowthDuring([&] {
            const Value e = s.call("folio", {text}).value;
            s.call("fx_call_method", {e, Value("wrap"), Value(400)});
            const Value model = s.call("fx_new", {Value("__folio_class_model"), e, Value("overlong")}).value;
            characters = knl::Member(model.object(), knl::VariableIdOf("characters")).get().real();
            s.call("fx_call_method", {model, Value("flush")});
        });
    }
    int cut_lines = 0;
    for (const std::string& line : s.log())
        if (line.find("is longer than the 16384 laid out") != std::string::npos) ++cut_lines;
    state.counters["text_MiB"] = double(state.range(0));
    state.counters["characters_laid_out"] = characters;
    state.counters["heap_peak_growth_MiB"] = double(growth) / (1 << 20);
    state.counters["cut_lines"] = cut_lines;
}
BENCHMARK(BM_FolioLayoutOverlong)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
