// The collector under a large heap: allocation rate of structs and arrays, the longest
// single per-frame step at the default budget, and the time of a complete collection, over a
// graph of structs and arrays with cycles.
#include <benchmark/benchmark.h>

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

void set_member(QJObjectBase* obj, int32_t id, const RValue& value) {
    RValue* cell = obj->GetVarForWrite(id);
    PushWriteBarrierOwner(obj);
    assign_value(cell, &value);
    PopWriteBarrierOwners(1);
}

// A graph of about `count` objects: groups of four structs in a cycle, each group's first
// struct holding an array of the four plus a link to the previous group; all of it hangs
// off one rooted struct. Returns the root.
QJObjectBase* build_graph(int32_t count) {
    int32_t id_next = Services().find_or_add_slot("next");
    int32_t id_items = Services().find_or_add_slot("items");
    int32_t id_prev = Services().find_or_add_slot("prev");
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    QJObjectBase* root = v.obj;
    AddToGlobalContainer(root);
    QJObjectBase* prev = root;
    for (int32_t made = 1; made < count; made += 5) {
        QJObjectBase* group[4];
        for (auto& g : group) {
            RValue s;
            s.flags = 0;
            RValue_NewStruct(&s);
            g = s.obj;
        }
        RValue arr;
        arr.flags = 0;
        value_init_unset(&arr);
        for (int i = 0; i < 4; ++i) {
            RValue link;
            link.flags = 0;
            value_from_object(&link, group[(i + 1) % 4]);
            set_member(group[i], id_next, link);
            value_from_object(&link, group[i]);
            SetIndexedValue(&arr, &link, nullptr, i);
        }
        set_member(group[0], id_items, arr);
        free_value(&arr);
        RValue back;
        back.flags = 0;
        value_from_object(&back, group[0]);
        set_member(prev, id_prev, back);
        prev = group[0];
    }
    return root;
}

void drop_graph(QJObjectBase* root) {
    GC_UnregisterObject(root);
    GC_CollectNow();
    GC_CollectNow();
    ObjectFreeLists_Purge();
}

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
BENCHMARK(BM_AllocateGraph)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Per-frame steps at the default budget over a freshly built graph (every object still in
// generation 0, so each collection marks all of it), continued across completed collections.
// Reports the longest step that only marked and the longest step that finished a collection
// (sweep, promotion and compaction run in that one step).
void BM_FrameStep(benchmark::State& state) {
    setup();
    QJObjectBase* root = build_graph(static_cast<int32_t>(state.range(0)));
    GC_SetBudget(100);
    // The build is charged as if it had been spread over earlier frames.
    GC().previous_live = ObjectTable().live;
    GC().quota_average = 0;
    int64_t longest_mark = 0, longest_finish = 0, total = 0, steps = 0, collections = 0;
    for (auto _ : state) {
        int64_t t0 = Timing_NowMicros();
        GC_Collect(-1);
        int64_t dt = Timing_NowMicros() - t0;
        if (GC().state == 1) {
            longest_mark = std::max(longest_mark, dt);
        } else {
            longest_finish = std::max(longest_finish, dt);
            ++collections;
        }
        total += dt;
        ++steps;
    }
    state.counters["longest_mark_step_us"] = static_cast<double>(longest_mark);
    state.counters["longest_finish_step_us"] = static_cast<double>(longest_finish);
    state.counters["mean_step_us"] = steps > 0 ? static_cast<double>(total) / steps : 0.0;
    state.counters["collections"] = static_cast<double>(collections);
    state.counters["live"] = ObjectTable().live;
    drop_graph(root);
}
BENCHMARK(BM_FrameStep)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_FullCollection)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
