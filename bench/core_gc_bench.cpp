// The collector under a large heap of structs and arrays with cycles: allocation rate, the
// longest per-frame step at the default budget, the longest step that ends a collection, and
// the time of a complete collection, for 10k, 100k and 1M objects.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/main_thread.h"
#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/object_table.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/timing.h"
#include "engine/core/write_barrier.h"

namespace {

void setup() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    MemoryManager_Start();
    Thread_MarkMain();
    GC_Init();
}

// CPU time of this thread: a step that was descheduled shows a long wall time but not this.
int64_t thread_cpu_micros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void set_member(QJObjectBase* obj, int32_t id, const RValue& value) {
    RValue* cell = obj->GetVarForWrite(id);
    PushWriteBarrierOwner(obj);
    assign_value(cell, &value);
    PopWriteBarrierOwners(1);
}

QJObjectBase* new_struct() {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    return v.obj;
}

struct Ids {
    int32_t next, items, prev, churn;
    Ids()
        : next(Services().find_or_add_slot("next")),
          items(Services().find_or_add_slot("items")),
          prev(Services().find_or_add_slot("prev")),
          churn(Services().find_or_add_slot("churn")) {}
};

// A group of five objects: four structs in a cycle and an array holding the four, hung off
// the first struct (so the array and its structs form cycles too). Returns the first struct.
QJObjectBase* make_group(const Ids& ids) {
    QJObjectBase* group[4];
    for (auto& g : group) g = new_struct();
    RValue arr;
    arr.flags = 0;
    value_init_unset(&arr);
    for (int i = 0; i < 4; ++i) {
        RValue link;
        link.flags = 0;
        value_from_object(&link, group[(i + 1) % 4]);
        set_member(group[i], ids.next, link);
        value_from_object(&link, group[i]);
        SetIndexedValue(&arr, &link, nullptr, i);
    }
    set_member(group[0], ids.items, arr);
    free_value(&arr);
    return group[0];
}

void link(QJObjectBase* from, int32_t id, QJObjectBase* to) {
    RValue v;
    v.flags = 0;
    value_from_object(&v, to);
    set_member(from, id, v);
}

// About `count` objects in groups chained from one rooted struct. Returns the root.
QJObjectBase* build_graph(int32_t count) {
    Ids ids;
    QJObjectBase* root = new_struct();
    AddToGlobalContainer(root);
    QJObjectBase* prev = root;
    for (int32_t made = 1; made < count; made += 5) {
        QJObjectBase* first = make_group(ids);
        link(prev, ids.prev, first);
        prev = first;
    }
    return root;
}

void drop_graph(QJObjectBase* root) {
    GC_UnregisterObject(root);
    GC_CollectNow();
    GC_CollectNow();
    ObjectFreeLists_Purge();
}

const std::vector<int64_t> k_sizes = {10000, 100000, 1000000};

// Objects (structs and array proxies) made per second while building the graph.
void BM_AllocateGraph(benchmark::State& state) {
    setup();
    GC_SetEnabled(false);
    for (auto _ : state) {
        QJObjectBase* root = build_graph(static_cast<int32_t>(state.range(0)));
        state.PauseTiming();
        drop_graph(root);
        state.ResumeTiming();
    }
    GC_SetEnabled(true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllocateGraph)->ArgsProduct({k_sizes})->Unit(benchmark::kMillisecond);

// Frames of a game at the default budget over a live graph: each frame makes a group of
// garbage, replaces one group hung off the root (young objects stored into old ones, and old
// ones dropped), then takes one collector step. Reports the longest step (wall clock and this
// thread's CPU time), the longest step that ended a collection, and the mean.
void BM_FrameStep(benchmark::State& state) {
    setup();
    Ids ids;
    GC_SetThreadOption(true);
    QJObjectBase* root = build_graph(static_cast<int32_t>(state.range(0)));
    GC_SetBudget(100);
    // The build is charged as if it had been spread over earlier frames; every object is still
    // in generation 0, so the first collections cover the whole heap.
    GC().previous_live = ObjectTable().live;
    GC().quota_average = 0;
    int64_t longest = 0, longest_cpu = 0, longest_end = 0, longest_end_cpu = 0, total = 0;
    int64_t steps = 0, collections = 0, over_budget = 0;
    for (auto _ : state) {
        make_group(ids);  // garbage at once
        QJObjectBase* young = make_group(ids);
        link(root, ids.churn, young);  // a young group into the root; the previous one drops
        int64_t t0 = Timing_NowMicros();
        int64_t c0 = thread_cpu_micros();
        GC_Collect(-1);
        int64_t dt = Timing_NowMicros() - t0;
        int64_t dc = thread_cpu_micros() - c0;
        longest = std::max(longest, dt);
        longest_cpu = std::max(longest_cpu, dc);
        if (GC().state == 0) {
            longest_end = std::max(longest_end, dt);
            longest_end_cpu = std::max(longest_end_cpu, dc);
            ++collections;
        }
        if (dt > 200) ++over_budget;
        total += dt;
        ++steps;
    }
    state.counters["longest_step_us"] = static_cast<double>(longest);
    state.counters["longest_step_cpu_us"] = static_cast<double>(longest_cpu);
    state.counters["longest_end_step_us"] = static_cast<double>(longest_end);
    state.counters["longest_end_step_cpu_us"] = static_cast<double>(longest_end_cpu);
    state.counters["steps_over_200us"] = static_cast<double>(over_budget);
    state.counters["mean_step_us"] = steps > 0 ? static_cast<double>(total) / steps : 0.0;
    state.counters["collections"] = static_cast<double>(collections);
    state.counters["live"] = ObjectTable().live;
    drop_graph(root);
}
BENCHMARK(BM_FrameStep)->ArgsProduct({k_sizes})->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A complete collection (all generations) of a live graph with an equal amount of garbage.
void BM_FullCollection(benchmark::State& state) {
    setup();
    QJObjectBase* root = build_graph(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QJObjectBase* garbage = build_graph(static_cast<int32_t>(state.range(0)));
        GC_UnregisterObject(garbage);
        state.ResumeTiming();
        GC_CollectNow();
    }
    state.counters["live"] = ObjectTable().live;
    drop_graph(root);
}
BENCHMARK(BM_FullCollection)->ArgsProduct({k_sizes})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
