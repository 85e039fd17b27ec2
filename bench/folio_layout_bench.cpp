// The text library's layout and drawing speed in its fixture game (headless OpenGL, the fixed
// clock): layouts per second of a 1,000-character paragraph wrapped at 400 pixels, each a new
// model made and flushed; and the time of one draw of an element whose model is cached, taken
// over many draws in a Draw event (the goal: 200 texts a frame in 2 ms, 10 us a draw).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/game/folio_fixture.h"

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

} // namespace

BENCHMARK_MAIN();
