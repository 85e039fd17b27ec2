#include "bench/card_bench_board.h"

#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

#include "knl_assets.h"

namespace card_bench {

using knl::Value;

Value call(scenario::Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    return s.call(name, args).value;
}

Value make_card(scenario::Scenario& s, const char* key, double x, double y, bool auto_stack, const Value& stack_target)
{
    const Value before = call(s, "instance_number", {Value(knl_asset::object::oCard)});
    const Value manager = call(s, "instance_find", {Value(knl_asset::object::oGame), Value(0)});
    const Value bound = call(s, "method", {manager, s.global("create_card").value});
    Value args = knl::Array({Value(key), Value(x), Value(y), Value(false), Value(auto_stack), Value(), stack_target,
                             Value()});
    call(s, "method_call", {bound, args});
    return call(s, "instance_find", {Value(knl_asset::object::oCard), before});
}

bool enter_board(scenario::Scenario& s, benchmark::State& bench)
{
    if (!s.started()) {
        bench.SkipWithError(s.error().c_str());
        return false;
    }
    s.step(1);
    call(s, "game_init");
    const Value transition = call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                               Value(knl_asset::object::oRoomTransition)});
    s.set_var(transition.real(), "loadSave", Value(true));
    call(s, "room_goto", {Value(knl_asset::room::Main)});
    s.step(2);
    call(s, "instance_destroy", {transition});
    if (s.global("room").value.to_int() != knl_asset::room::Main) {
        bench.SkipWithError("the board room did not start");
        return false;
    }
    return true;
}

double memory_latency_ns()
{
    constexpr size_t k_bytes = size_t(8) << 20, k_line = 64, k_lines = k_bytes / k_line, k_steps = size_t(1) << 21;
    // Each line holds the index of the next line of one cycle through them all, in an order fixed
    // by a seeded shuffle: no stride for the processor's prefetchers to follow.
    static const std::vector<uint64_t> walk = [] {
        std::vector<uint64_t> order(k_lines);
        std::iota(order.begin(), order.end(), uint64_t(0));
        uint64_t seed = 0x9E3779B97F4A7C15u;
        for (size_t i = k_lines - 1; i > 0; --i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            std::swap(order[i], order[size_t((seed >> 33) % (i + 1))]);
        }
        std::vector<uint64_t> lines(k_bytes / sizeof(uint64_t));
        for (size_t i = 0; i < k_lines; ++i) lines[order[i] * (k_line / sizeof(uint64_t))] = order[(i + 1) % k_lines];
        return lines;
    }();
    const auto step = [&](uint64_t at) { return walk[at * (k_line / sizeof(uint64_t))]; };
    // Once round the cycle, so the walk fetches what the core's caches no longer hold rather than
    // pages touched for the first time, then the timed steps.
    uint64_t at = 0;
    for (size_t i = 0; i < k_lines; ++i) at = step(at);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < k_steps; ++i) at = step(at);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(at);
    return took.count() / double(k_steps);
}

} // namespace card_bench
