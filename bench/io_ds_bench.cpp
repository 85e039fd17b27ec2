// Lists and maps of 100,000 numbers beside std::vector (of the same 16-byte values) and
// std::unordered_map doing the same work: append, indexed read and search on lists; set and find on maps whose bucket count is at
// least the entry count. Fresh growth on a machine with costly page faults is dominated by the
// allocator handing back fresh pages, for the vector as much as for the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/crc32.h"
#include "engine/core/main_thread.h"
#include "engine/core/memory_manager.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"

namespace {

constexpr int k_n = 100000;

void start() {
    MemoryManager_Start();
    Thread_MarkMain();
    Crc32_InitTable();
}

RValue number(double d) {
    RValue v{};
    value_from_real(&v, d);
    return v;
}

// The values appended, made once: the appends copy values that already sit in memory, as a
// script's arguments do.
const std::vector<RValue>& numbers() {
    static const std::vector<RValue> values = [] {
        std::vector<RValue> v;
        for (int i = 0; i < k_n; ++i) v.push_back(number(i));
        return v;
    }();
    return values;
}

// Appending to a list that has its capacity already (a cleared list keeps it), as a game's
// long-lived lists do; the vector keeps its capacity across clear() the same way. The clears
// are not timed.
void BM_ListAppend(benchmark::State& state) {
    start();
    CDS_List list;
    const std::vector<RValue>& values = numbers();
    for (auto _ : state) {
        state.PauseTiming();
        list.Clear();
        state.ResumeTiming();
        for (const RValue& v : values) list.Add(&v);
        benchmark::DoNotOptimize(list.m_elements);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_VectorAppend(benchmark::State& state) {
    std::vector<RValue> v;
    const std::vector<RValue>& values = numbers();
    for (auto _ : state) {
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
        for (const RValue& r : values) v.push_back(r);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

// A new list grown from empty each time: the growth rule and the allocator's fresh pages.
void BM_ListAppendFresh(benchmark::State& state) {
    start();
    for (auto _ : state) {
        CDS_List list;
        for (int i = 0; i < k_n; ++i) {
            RValue v = number(i);
            list.Add(&v);
        }
        benchmark::DoNotOptimize(list.m_elements);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_VectorAppendFresh(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> v;
        for (int i = 0; i < k_n; ++i) v.push_back(number(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_ListRead(benchmark::State& state) {
    start();
    CDS_List list;
    for (int i = 0; i < k_n; ++i) {
        RValue v = number(i);
        list.Add(&v);
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < k_n; ++i) sum += list.Get(i)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_VectorRead(benchmark::State& state) {
    std::vector<RValue> v(k_n);
    for (int i = 0; i < k_n; ++i) v[size_t(i)] = number(i);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < k_n; ++i) sum += v[size_t(i)].real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

// A search for the last element: every element compared within the tolerance.
void BM_ListFind(benchmark::State& state) {
    start();
    CDS_List list;
    for (int i = 0; i < k_n; ++i) {
        RValue v = number(i);
        list.Add(&v);
    }
    RValue last = number(k_n - 1);
    for (auto _ : state) benchmark::DoNotOptimize(list.Find(&last));
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_VectorFind(benchmark::State& state) {
    std::vector<RValue> v(k_n);
    for (int i = 0; i < k_n; ++i) v[size_t(i)] = number(i);
    double last = k_n - 1;
    for (auto _ : state) {
        auto it = std::find_if(v.begin(), v.end(), [&](const RValue& r) { return std::fabs(r.real - last) <= 1e-08; });
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_MapSet(benchmark::State& state) {
    start();
    for (auto _ : state) {
        CDS_Map map(131072);
        for (int i = 0; i < k_n; ++i) {
            RValue k = number(i), v = number(i * 2);
            map.Set(&k, &v, nullptr);
        }
        benchmark::DoNotOptimize(map.m_count);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_UnorderedMapSet(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<double, double> map;
        for (int i = 0; i < k_n; ++i) map.insert_or_assign(double(i), double(i * 2));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_MapFind(benchmark::State& state) {
    start();
    CDS_Map map(131072);
    for (int i = 0; i < k_n; ++i) {
        RValue k = number(i), v = number(i * 2);
        map.Add(&k, &v);
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < k_n; ++i) {
            RValue k = number(i);
            sum += map.Find(&k)->value.real;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<double, double> map;
    for (int i = 0; i < k_n; ++i) map.emplace(double(i), double(i * 2));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < k_n; ++i) sum += map.find(double(i))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * k_n);
}

}  // namespace

BENCHMARK(BM_ListAppend);
BENCHMARK(BM_VectorAppend);
BENCHMARK(BM_ListAppendFresh);
BENCHMARK(BM_VectorAppendFresh);
BENCHMARK(BM_ListRead);
BENCHMARK(BM_VectorRead);
BENCHMARK(BM_ListFind);
BENCHMARK(BM_VectorFind);
// Find before set: the set benchmark frees its nodes in bucket order, which leaves the node
// pool's free list shuffled for whatever runs after it.
BENCHMARK(BM_MapFind);
BENCHMARK(BM_UnorderedMapFind);
BENCHMARK(BM_MapSet);
BENCHMARK(BM_UnorderedMapSet);
BENCHMARK_MAIN();
