// Copy, assign and release of values of each counted and plain kind (kind: 0 number,
// 1 string, 2 array, 3 struct).
#include <benchmark/benchmark.h>

#include "engine/core/main_thread.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"

namespace {

enum class Kind { Number, String, Array, Struct };

RValue make(Kind kind) {
    RValue v{};
    switch (kind) {
        case Kind::Number:
            value_from_real(&v, 3.25);
            break;
        case Kind::String:
            RValue_InitString(&v, "a string value of moderate length");
            break;
        case Kind::Array:
            v.arr = RefArray_Create();
            v.kind = static_cast<uint32_t>(RValueKind::Array);
            RefArray_EnsureLength(v.arr, 4);
            break;
        case Kind::Struct:
            RValue_NewStruct(&v);
            break;
    }
    return v;
}

// Copy-construct then release, as a compiled script does for a temporary.
void BM_CopyRelease(benchmark::State& state) {
    MemoryManager_Start();
    Thread_MarkMain();
    RValue src = make(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        RValue dst;
        value_copy_construct(&dst, &src);
        benchmark::DoNotOptimize(dst);
        free_value(&dst);
    }
}

// Assign over a live value of the same kind, as a variable store does.
void BM_Assign(benchmark::State& state) {
    MemoryManager_Start();
    Thread_MarkMain();
    RValue a = make(static_cast<Kind>(state.range(0)));
    RValue b = make(static_cast<Kind>(state.range(0)));
    for (auto _ : state) {
        assign_value(&a, &b);
        assign_value(&b, &a);
        benchmark::DoNotOptimize(a);
    }
}

// Make and drop a new owned string: the allocation path of string building.
void BM_NewString(benchmark::State& state) {
    MemoryManager_Start();
    for (auto _ : state) {
        RValue s;
        RValue_InitString(&s, "temporary");
        benchmark::DoNotOptimize(s);
        free_value(&s);
    }
}

}  // namespace

BENCHMARK(BM_CopyRelease)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_Assign)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_NewString);
BENCHMARK_MAIN();
