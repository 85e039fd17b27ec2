// The collector: cycles, weak references, the generational write barrier, incremental
// marking with stores into scanned objects, dispose calls, the switches, and a long stress
// run whose live count must come back to its baseline with the freeing thread on and off.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/exception.h"
#include "engine/core/gc_array_thing.h"
#include "engine/core/memory_manager.h"
#include "engine/core/script_ref.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

class GCCollect : public ObjectTest {};

TEST_F(GCCollect, UnreachableCyclesAreFreedAndRootedOnesKept) {
    QJObjectBase* a = NewStruct();
    QJObjectBase* b = NewStruct();
    SetObjectMember(a, "next", b);
    SetObjectMember(b, "next", a);
    QJObjectBase* kept = NewStruct();
    QJObjectBase* kept_child = NewStruct();
    SetObjectMember(kept, "child", kept_child);
    SetObjectMember(kept_child, "back", kept);
    AddToGlobalContainer(kept);
    // An array cycle as well: an array holding the struct that holds it.
    QJObjectBase* c = NewStruct();
    RValue arr;
    arr.flags = 0;
    arr.kind = static_cast<uint32_t>(RValueKind::Array);
    arr.arr = RefArray_Create();
    RValue cv;
    cv.flags = 0;
    value_from_object(&cv, c);
    SetIndexedValue(&arr, &cv, nullptr, 0);
    SetMember(c, "items", arr);
    free_value(&arr);

    Watch wa(a), wb(b), wk(kept), wkc(kept_child), wc(c);
    CollectAll();
    EXPECT_FALSE(wa.Alive());
    EXPECT_FALSE(wb.Alive());
    EXPECT_FALSE(wc.Alive());
    EXPECT_TRUE(wk.Alive());
    EXPECT_TRUE(wkc.Alive());
    GC_UnregisterObject(kept);
    CollectAll();
    EXPECT_FALSE(wk.Alive());
    EXPECT_FALSE(wkc.Alive());
}

TEST_F(GCCollect, WeakReferenceClearsAndItsRefReadsUndefined) {
    QJObjectBase* target = NewStruct();
    CWeakRef* ref = WeakRef_Create(target);
    AddToGlobalContainer(ref);
    RValue* r = ref->GetVarForRead(Services().find_or_add_slot("ref"));
    ASSERT_EQ(r->Kind(), RValueKind::Object);
    EXPECT_EQ(r->obj, target);
    EXPECT_EQ(target->m_weak_ref_count, 1u);
    CollectAll();
    EXPECT_EQ(ref->m_target, nullptr);
    r = ref->GetVarForRead(Services().find_or_add_slot("ref"));
    EXPECT_EQ(r->Kind(), RValueKind::Undefined);
    GC_UnregisterObject(ref);
}

TEST_F(GCCollect, OldObjectStoringYoungOneKeepsItAlive) {
    GC_SetAllocGeneration(3);
    QJObjectBase* old = NewStruct();
    GC_SetAllocGeneration(0);
    AddToGlobalContainer(old);
    ASSERT_EQ(old->m_generation, 3);
    QJObjectBase* young = NewStruct();
    SetObjectMember(old, "young", young);
    EXPECT_NE(young->m_flags & k_ObjRemembered, 0u);
    EXPECT_TRUE(GC().gens[0].remembered.Contains(young));
    EXPECT_TRUE(GC().gens[1].remembered.Contains(old));
    EXPECT_TRUE(GC().gens[2].remembered.Contains(old));
    EXPECT_FALSE(GC().gens[3].remembered.Contains(old));

    Watch w(young);
    for (int i = 0; i < 3; ++i) {
        GC_Collect(0);
        GC_WaitForThread();
    }
    EXPECT_TRUE(w.Alive());
    // Once the old object lets go, a full collection frees the young one.
    RValue none;
    none.flags = 0;
    value_from_undefined(&none);
    SetMember(old, "young", none);
    CollectAll();
    EXPECT_FALSE(w.Alive());
    GC_UnregisterObject(old);
}

// The global container holds every instance. A collection younger than the container leaves
// its set alone and finds the entries it covers in the remembered sets instead: an entry added
// younger than the container must live through collections of every generation while it
// ages, and go once it has left the container; old entries stay.
TEST_F(GCCollect, YoungEntriesOfAnOldContainerLiveThroughYoungCollections) {
    GC_SetThreadOption(false);
    CollectAll();
    for (int i = 0; i < 3 && g_GlobalContainer->m_generation < 3; ++i) GC_Collect(4);
    ASSERT_EQ(g_GlobalContainer->m_generation, 3);
    GC_SetAllocGeneration(3);
    std::vector<QJObjectBase*> old;
    for (int i = 0; i < 50; ++i) {
        old.push_back(NewStruct());
        AddToGlobalContainer(old.back());
    }
    GC_SetAllocGeneration(0);
    QJObjectBase* young = NewStruct();
    QJObjectBase* child = NewStruct();
    SetObjectMember(young, "child", child);
    AddToGlobalContainer(young);
    Watch wy(young), wc(child), wo(old.front());
    // Generations 0..3 in turn: the collections of 2 and 3 promote the young entry to 2.
    for (int32_t g : {0, 1, 0, 2, 0, 1, 3, 0, 1, 2}) {
        GC_Collect(g);
        ASSERT_TRUE(wy.Alive()) << "after a collection of " << g;
        ASSERT_TRUE(wc.Alive()) << "after a collection of " << g;
    }
    EXPECT_EQ(young->m_generation, 2);
    EXPECT_EQ(Member(young, "child")->obj, child);
    GC_UnregisterObject(young);
    CollectAll();
    EXPECT_FALSE(wy.Alive());
    EXPECT_FALSE(wc.Alive());
    EXPECT_TRUE(wo.Alive());
    for (QJObjectBase* obj : old) GC_UnregisterObject(obj);
}

TEST_F(GCCollect, StoreIntoScannedObjectDuringMarkingKeepsTheTarget) {
#if KILNARY_GC_STRESS
    // The stress build finishes marking at every allocation, so no step is left half done.
    GTEST_SKIP() << "marking never stops part-way in the stress build";
#endif
    GC_SetThreadOption(false);
    CollectAll();
    QJObjectBase* root = NewStruct();
    AddToGlobalContainer(root);
    // Enough reachable objects that a zero budget leaves marking unfinished.
    QJObjectBase* prev = root;
    for (int i = 0; i < 400; ++i) {
        QJObjectBase* next = NewStruct();
        SetObjectMember(prev, "n", next);
        prev = next;
    }
    QJObjectBase* orphan = NewStruct();  // inside the range, reachable from nowhere
    Watch w(orphan);
    GC_SetBudget(0);
    GC().previous_live = -1;
    GC().quota_average = 0;
    GC_Collect(-1);
    ASSERT_EQ(GC().state, 1) << "marking should have been cut by the budget";
    ASSERT_EQ(root->m_mark_epoch, GC().epoch) << "the root is scanned first";
    SetObjectMember(root, "late", orphan);  // black container, white target
    while (GC().state == 1) GC_Collect(-1);
    GC_SetBudget(100);
    EXPECT_TRUE(w.Alive());
    GC_UnregisterObject(root);
    CollectAll();
    EXPECT_FALSE(w.Alive());
}

namespace {
int g_dispose_calls = 0;
RValue* on_dispose(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
    ++g_dispose_calls;
    return result;
}
}  // namespace

TEST_F(GCCollect, DisposeMethodRunsOnceThenTheObjectIsSwept) {
    GC_SetThreadOption(false);
    CollectAll();
    QJObjectBase* obj = NewStruct();
    RValue method;
    method.flags = 0;
    MakeNativeMethodValue(&method, on_dispose, nullptr);
    SetMember(obj, "@@Dispose@@", method);
    Watch w(obj);
    g_dispose_calls = 0;
    GC().dispose_looked_up = false;
    GC_Collect(4);
    EXPECT_EQ(g_dispose_calls, 1);
    EXPECT_TRUE(w.Alive());
    EXPECT_NE(obj->m_flags & k_ObjDisposed, 0u);
    GC_Collect(4);
    EXPECT_EQ(g_dispose_calls, 1);
    EXPECT_FALSE(w.Alive());
}

TEST_F(GCCollect, DisabledStepDoesNothingButARequestStillCollects) {
    GC_SetThreadOption(false);
    CollectAll();
    QJObjectBase* obj = NewStruct();
    Watch w(obj);
    GC_SetEnabled(false);
    for (int i = 0; i < 5; ++i) GC_Collect(-1);
    EXPECT_TRUE(w.Alive());
    EXPECT_FALSE(GC().collected_this_frame);
    GC_RequestCollection();
    GC_Collect(-1);
    GC_SetEnabled(true);
    EXPECT_FALSE(w.Alive());
}

TEST_F(GCCollect, GenerationAboveFourDoesNothing) {
    int32_t epoch = GC().epoch;
    GC_MarkAndSweep(5, 0, true);
    EXPECT_EQ(GC().epoch, static_cast<uint32_t>(epoch));
    EXPECT_EQ(GC().state, 0);
}

TEST_F(GCCollect, CompleteCollectionPromotesAndCompacts) {
    GC_SetThreadOption(false);
    CollectAll();
    std::vector<QJObjectBase*> keep;
    QJObjectBase* holder = NewStruct();
    AddToGlobalContainer(holder);
    for (int i = 0; i < 200; ++i) {
        QJObjectBase* obj = NewStruct();
        if (i % 4 == 0) {
            SetObjectMember(holder, ("k" + std::to_string(i)).c_str(), obj);
            keep.push_back(obj);
        }
    }
    GC_Collect(4);
    GCObjectTable& t = ObjectTable();
    for (QJObjectBase* obj : keep) {
        ASSERT_EQ(t.objects[obj->m_table_slot], obj);
        EXPECT_EQ(obj->m_generation, 1);  // promoted once by a collection of generation 4
    }
    // Survivors are packed: no empty slot below the highest one in use.
    int32_t highest = -1;
    for (int32_t i = 0; i < t.capacity; ++i) {
        if (t.objects[i] != nullptr) highest = i;
    }
    for (int32_t i = 0; i < highest; ++i) EXPECT_NE(t.objects[i], nullptr) << i;
    GC_UnregisterObject(holder);
}

class GCStress : public ObjectTest, public testing::WithParamInterface<bool> {};

TEST_P(GCStress, LiveCountReturnsToBaseline) {
    GC_SetThreadOption(GetParam());
    CollectAll();
    const int32_t baseline = ObjectTable().live;
    QJObjectBase* root = NewStruct();
    AddToGlobalContainer(root);
    const int frames = 2000;
    for (int frame = 0; frame < frames; ++frame) {
        // Each frame makes a little graph: a struct cycle, an array of structs and strings,
        // some of it hung off the root for a while and later dropped again.
        QJObjectBase* a = NewStruct();
        QJObjectBase* b = NewStruct();
        SetObjectMember(a, "b", b);
        SetObjectMember(b, "a", a);
        RValue arr;
        arr.flags = 0;
        value_init_unset(&arr);
        for (int i = 0; i < 6; ++i) {
            RValue v;
            v.flags = 0;
            if (i % 2 == 0) {
                value_from_object(&v, i == 0 ? a : NewStruct());
            } else {
                RValue_InitString(&v, "element text");
            }
            SetIndexedValue(&arr, &v, nullptr, i);
            free_value(&v);
        }
        SetMember(b, "arr", arr);
        free_value(&arr);
        std::string slot = "s" + std::to_string(frame % 7);
        SetObjectMember(root, slot.c_str(), frame % 3 == 0 ? a : b);
        if (frame % 50 == 0) WeakRef_Create(a);
        GC_Collect(-1);
    }
    GC_UnregisterObject(root);
    GC().state = 0;
    CollectAll();
    EXPECT_EQ(ObjectTable().live, baseline);
}

INSTANTIATE_TEST_SUITE_P(FreeingThread, GCStress, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// Objects of the kinds that are not recycled (a script exception's prototype is one) give their
// memory back when swept. Freed on the main thread, so that the process's heap figures show it.
TEST_F(GCCollect, SweptObjectsOfKindsNotRecycledReturnTheirMemory) {
    GC_SetThreadOption(false);
    const int rounds = 4000;
    auto churn = [&] {
        for (int i = 0; i < rounds; ++i) {
            RValue error;
            error.flags = 0;
            value_init_unset(&error);
            QJKNLException::Build(&error, "boom", "boom in full", "knl_Script_t", 3, nullptr, 0);
            ASSERT_TRUE(QJKNLException::IsErrorStruct(error));
            ASSERT_NE(error.obj->m_prototype, nullptr);
            free_value(&error);
            AllocObject(0, static_cast<uint32_t>(RValueKind::Unset), ObjectKind::NativePrototype, false);
            if (i % 100 == 0) CollectAll();
        }
        CollectAll();
    };
    // The first pass grows the object table, the pools and the recycle lists to their working
    // size; the second must then run in the same memory.
    churn();
    uint64_t before = 0, free_bytes = 0, peak = 0;
    Memory_GetUsage(&before, &free_bytes, &peak);
    churn();
    uint64_t after = 0;
    Memory_GetUsage(&after, &free_bytes, &peak);
    // A lost object is at least 128 bytes: two per round would leave a megabyte behind.
    const int64_t grown = static_cast<int64_t>(after) - static_cast<int64_t>(before);
    EXPECT_LT(grown, int64_t(rounds) * 32) << "bytes still held after the sweep";
}
