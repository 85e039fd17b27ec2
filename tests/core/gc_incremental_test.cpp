// The collector spread over budgeted steps: with a clock that advances with the collector's
// work, no step runs past its budget by more than the allowed overshoot; a spread collection
// frees exactly what a complete one frees while objects are made and stored between its
// steps; unreachable objects reached again through weak references before the sweep are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "engine/core/gc_internal.h"
#include "engine/core/script_ref.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

namespace {

// One microsecond per unit of collector work: a step's length on this clock is the work it
// did, whatever the machine's load.
int64_t work_clock() { return static_cast<int64_t>(GC_WorkUnits()); }

constexpr int64_t k_budget = 100;
// The clock is read every k_GCCheckUnits units; the objects here have at most a few members,
// so one object's scan adds little on top.
constexpr int64_t k_overshoot = 2 * k_GCCheckUnits;

int32_t id_slot() { return Services().find_or_add_slot("test_id"); }

void SetId(QJObjectBase* obj, int32_t id) {
    RValue v;
    v.flags = 0;
    value_from_int(&v, id);
    SetMember(obj, "test_id", v);
}

// The ids of every object still in the table.
std::set<int32_t> LiveIds() {
    std::set<int32_t> ids;
    GCObjectTable& t = ObjectTable();
    for (int32_t i = 0; i < t.capacity; ++i) {
        QJObjectBase* obj = t.objects[i];
        if (obj == nullptr) continue;
        RValue* v = obj->FindMemberById(id_slot());
        if (v != nullptr && v->Kind() == RValueKind::Number) ids.insert(static_cast<int32_t>(v->real));
    }
    return ids;
}

// A struct with an id, counting from *next.
QJObjectBase* Made(int32_t* next) {
    QJObjectBase* obj = NewStruct();
    SetId(obj, (*next)++);
    return obj;
}

// Four structs in a cycle plus an array of them hung off the first, and a fifth struct only
// the first refers to ("tag"): returns the first. Five ids.
QJObjectBase* MakeGroup(int32_t* next) {
    QJObjectBase* g[4];
    for (auto& s : g) s = Made(next);
    RValue arr;
    arr.flags = 0;
    value_init_unset(&arr);
    for (int i = 0; i < 4; ++i) {
        SetObjectMember(g[i], "next", g[(i + 1) % 4]);
        RValue v;
        v.flags = 0;
        value_from_object(&v, g[i]);
        SetIndexedValue(&arr, &v, nullptr, i);
    }
    SetMember(g[0], "items", arr);
    free_value(&arr);
    SetObjectMember(g[0], "tag", Made(next));
    return g[0];
}

void Drop(QJObjectBase* obj, const char* name) {
    RValue none;
    none.flags = 0;
    value_from_undefined(&none);
    SetMember(obj, name, none);
}

class GCIncremental : public ObjectTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        GC_SetThreadOption(GetParam());
        CollectAll();
        GC_SetClock(work_clock);
        GC_SetBudget(k_budget);
        // Known before the first collection, so that every collection walks for dispose methods.
        Services().find_or_add_slot("@@Dispose@@");
        GC().dispose_looked_up = false;
    }
    void TearDown() override {
        GC_SetClock(nullptr);
        GC_SetBudget(100);
        GC_SetAllocGeneration(0);
        for (QJObjectBase* r : m_rooted) GC_UnregisterObject(r);
        CollectAll();
        ObjectTest::TearDown();
    }
    QJObjectBase* Rooted(QJObjectBase* obj) {
        AddToGlobalContainer(obj);
        m_rooted.push_back(obj);
        return obj;
    }
    // The stress build starts a collection at every allocation point: the one under way ends
    // before a test drives its own.
    void Settle() {
        while (GC().state == 1) GC_Collect(-1);
        GC_WaitForThread();
    }
    // One budgeted step; returns its length on the work clock.
    int64_t Step() {
        int64_t before = work_clock();
        GC_Collect(-1);
        return work_clock() - before;
    }
    std::vector<QJObjectBase*> m_rooted;
};

TEST_P(GCIncremental, NoStepRunsPastItsBudget) {
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* prev = root;
    for (int i = 0; i < 1500; ++i) {
        QJObjectBase* g = MakeGroup(&next);
        if (i % 3 != 0) {  // a third of the groups is garbage from the start
            SetObjectMember(prev, "chain", g);
            prev = g;
        }
    }
    Settle();
    GC().next_generation = 0;
    int64_t longest = 0;
    int collections = 0;
    std::set<GCPhase> seen;
    for (int frame = 0; frame < 6000; ++frame) {
        // Garbage, and a young group hung off the root in place of the last one.
        MakeGroup(&next);
        SetObjectMember(root, "young", MakeGroup(&next));
        seen.insert(GC().phase);
        GCPhase before = GC().phase;
        int64_t took = Step();
        if (took > k_budget + k_overshoot) ADD_FAILURE() << "step from phase " << static_cast<int>(before) << " to " << static_cast<int>(GC().phase) << " took " << took;
        longest = std::max(longest, took);
        if (GC().state == 0) ++collections;
    }
    EXPECT_LE(longest, k_budget + k_overshoot);
    EXPECT_GE(collections, 3) << "collections should complete over the frames";
    for (GCPhase p : {GCPhase::Mark, GCPhase::Dispose, GCPhase::Unlink, GCPhase::Sweep, GCPhase::Promote}) {
        EXPECT_TRUE(seen.count(p) != 0) << "a step should have stopped in phase " << static_cast<int>(p);
    }
}

// The same heap and the same stores, once with a complete collection of generation 2 followed
// by the stores, once with the collection spread over steps and one store between each two:
// the same objects must be freed.
struct Scenario {
    int32_t next = 1;
    QJObjectBase* root = nullptr;
    QJObjectBase* old = nullptr;  // generation 3, never collected here
    std::vector<QJObjectBase*> chain;
    std::vector<QJObjectBase*> young_in_old;

    void Build(const std::function<QJObjectBase*(QJObjectBase*)>& rooted) {
        root = rooted(Made(&next));
        GC_SetAllocGeneration(3);
        old = rooted(Made(&next));
        GC_SetAllocGeneration(0);
        QJObjectBase* prev = root;
        for (int i = 0; i < 400; ++i) {
            QJObjectBase* g = MakeGroup(&next);
            if (i % 4 == 3) continue;  // garbage
            SetObjectMember(prev, "chain", g);
            chain.push_back(g);
            prev = g;
        }
    }
    // The k-th store made while the collection runs.
    void Store(int k) {
        std::string name = "m" + std::to_string(k);
        switch (k % 4) {
            case 0:  // a new object into the root
                SetObjectMember(root, name.c_str(), Made(&next));
                break;
            case 1: {  // a young object into the old one
                QJObjectBase* y = MakeGroup(&next);
                SetObjectMember(old, name.c_str(), y);
                young_in_old.push_back(y);
                break;
            }
            case 2:  // new garbage
                MakeGroup(&next);
                break;
            case 3: {  // a chain group's tag moves to the root; its old place lets go
                QJObjectBase* from = chain[static_cast<size_t>(k * 7) % chain.size()];
                RValue* tag = Member(from, "tag");
                if (tag == nullptr || tag->Kind() != RValueKind::Object) break;
                SetObjectMember(root, name.c_str(), tag->obj);
                Drop(from, "tag");
                break;
            }
        }
    }
};

constexpr int k_stores = 400;

TEST_P(GCIncremental, SpreadCollectionFreesWhatACompleteOneFrees) {
    auto rooted = [this](QJObjectBase* o) { return Rooted(o); };

    Scenario full;
    full.Build(rooted);
    Settle();
    GC_Collect(2);
    ASSERT_EQ(GC().state, 0);
    for (int k = 0; k < k_stores; ++k) full.Store(k);
    GC_WaitForThread();
    std::set<int32_t> full_after = LiveIds();
    CollectAll();
    std::set<int32_t> full_settled = LiveIds();
    for (QJObjectBase* r : m_rooted) GC_UnregisterObject(r);
    m_rooted.clear();
    CollectAll();
    ASSERT_TRUE(LiveIds().empty());

    Scenario spread;
    spread.Build(rooted);
    Settle();
    GC().next_generation = 2;
    int k = 0;
    std::map<GCPhase, int> stores_in;
    do {
        Step();
        if (k < k_stores && GC().state == 1) {
            ++stores_in[GC().phase];
            spread.Store(k++);
        }
    } while (GC().state == 1);
    ASSERT_EQ(GC().last_collected, 2);
    for (; k < k_stores; ++k) spread.Store(k);
    EXPECT_GT(stores_in[GCPhase::Mark], 0);
    EXPECT_GT(stores_in[GCPhase::Sweep], 0) << "stores should land in the middle of the sweep";
    EXPECT_GT(stores_in[GCPhase::Promote], 0) << "stores should land in the middle of compaction";
    GC_WaitForThread();
    {
        std::set<int32_t> live = LiveIds();
        std::vector<int32_t> only_spread, only_full;
        std::set_difference(live.begin(), live.end(), full_after.begin(), full_after.end(), std::back_inserter(only_spread));
        std::set_difference(full_after.begin(), full_after.end(), live.begin(), live.end(), std::back_inserter(only_full));
        for (int32_t i : only_spread) ADD_FAILURE() << "kept only by the spread collection: " << i;
        for (int32_t i : only_full) ADD_FAILURE() << "kept only by the complete collection: " << i;
    }

    // Young objects stored into the old one mid-collection are remembered at the generation
    // compaction left them in, so collecting that generation keeps them.
    for (QJObjectBase* y : spread.young_in_old) {
        ASSERT_LE(y->m_generation, 1);
        EXPECT_TRUE(GC().gens[y->m_generation].remembered.Contains(y)) << y->m_generation;
        for (int32_t g = y->m_generation + 1; g < 3; ++g) EXPECT_TRUE(GC().gens[g].remembered.Contains(spread.old));
    }
    std::vector<int32_t> young_ids;
    for (QJObjectBase* y : spread.young_in_old) young_ids.push_back(static_cast<int32_t>(Member(y, "test_id")->real));
    GC_Collect(0);
    GC_Collect(1);
    GC_WaitForThread();
    std::set<int32_t> live = LiveIds();
    for (int32_t id : young_ids) {
        for (int32_t k = id; k < id + 5; ++k) EXPECT_TRUE(live.count(k) != 0) << k;
    }
    CollectAll();
    EXPECT_EQ(LiveIds(), full_settled);
}

TEST_P(GCIncremental, WeakReferenceToGarbageSavesItOnlyBeforeTheSweep) {
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* prev = root;
    for (int i = 0; i < 300; ++i) {  // live groups with garbage between: the walks take many steps
        QJObjectBase* g = MakeGroup(&next);
        SetObjectMember(prev, "chain", g);
        prev = g;
        Made(&next);
    }
    QJObjectBase* saved = MakeGroup(&next);  // garbage, reached again before the sweep
    QJObjectBase* lost = MakeGroup(&next);   // garbage, looked for once the sweep runs
    CWeakRef* to_saved = WeakRef_Create(saved);
    CWeakRef* to_lost = WeakRef_Create(lost);
    Rooted(to_saved);
    Rooted(to_lost);
    int32_t saved_id = static_cast<int32_t>(Member(saved, "test_id")->real);
    SetObjectMember(root, "hold_saved", saved);
    SetObjectMember(root, "hold_lost", lost);
    Settle();
    Drop(root, "hold_saved");
    Drop(root, "hold_lost");

    GC().next_generation = 0;
    bool stored = false;
    do {
        Step();
        if (!stored && (GC().phase == GCPhase::Reclaim || GC().phase == GCPhase::Dispose)) {
            ASSERT_NE(to_saved->m_target, nullptr);
            SetObjectMember(root, "saved", to_saved->m_target);
            stored = true;
        }
        if (GC().phase == GCPhase::Sweep) {
            EXPECT_EQ(to_lost->m_target, nullptr);
        }
    } while (GC().state == 1);
    ASSERT_TRUE(stored);
    GC_WaitForThread();
    std::set<int32_t> live = LiveIds();
    // The saved group survives whole (its cycle and array included); the other is freed.
    for (int32_t id = saved_id; id < saved_id + 5; ++id) EXPECT_TRUE(live.count(id) != 0) << id;
    for (int32_t id = saved_id + 5; id < saved_id + 10; ++id) EXPECT_FALSE(live.count(id) != 0) << id;
    EXPECT_EQ(to_saved->m_target, saved);
    EXPECT_EQ(to_lost->m_target, nullptr);
    ASSERT_EQ(Member(saved, "items")->Kind(), RValueKind::Array);
    EXPECT_EQ(RValue_ArrayElementOrNull(Member(saved, "items"), 3)->Kind(), RValueKind::Object);
}

// Once the unlink walk has passed an unreachable object (its weak references read dead), no
// script may reach, through a weak reference the walk has yet to clear, an unreachable object
// that refers to it: that object would be saved with it, and the first one would live on
// behind weak references that read dead (the text library deletes a label's vertex buffer
// when its owner's reads dead, while the label is still drawn).
TEST_P(GCIncremental, WeakReferenceReadDuringTheUnlinkWalkNeverSavesWhatTheWalkCutOff) {
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* first = Made(&next);
    QJObjectBase* prev = root;
    for (int i = 0; i < 300; ++i) {  // live groups with garbage between: the walk takes many steps
        QJObjectBase* g = MakeGroup(&next);
        SetObjectMember(prev, "chain", g);
        prev = g;
        Made(&next);
    }
    QJObjectBase* last = Made(&next);
    // The holder is the one the walk reaches last; it alone refers to the other.
    QJObjectBase* held = first->m_table_slot < last->m_table_slot ? first : last;
    QJObjectBase* holder = held == first ? last : first;
    ASSERT_GT(holder->m_table_slot - held->m_table_slot, 200);
    SetObjectMember(holder, "held", held);
    CWeakRef* to_held = WeakRef_Create(held);
    CWeakRef* to_holder = WeakRef_Create(holder);
    Rooted(to_held);
    Rooted(to_holder);
    int32_t held_id = static_cast<int32_t>(Member(held, "test_id")->real);
    int32_t holder_id = static_cast<int32_t>(Member(holder, "test_id")->real);
    SetObjectMember(root, "hold", holder);
    Settle();
    Drop(root, "hold");

    GC().next_generation = 0;
    bool read = false;
    QJObjectBase* reached = nullptr;
    do {
        Step();
        if (!read && GC().phase == GCPhase::Unlink && GCI().walk > held->m_table_slot) {
            ASSERT_LE(GCI().walk, holder->m_table_slot) << "the walk should stop between the two";
            ASSERT_EQ(to_held->m_target, nullptr);
            reached = to_holder->Target();
            if (reached != nullptr) SetObjectMember(root, "saved", reached);
            read = true;
        }
    } while (GC().state == 1);
    ASSERT_TRUE(read);
    GC_WaitForThread();
    std::set<int32_t> live = LiveIds();
    // Marking found the holder unreachable: it reads dead from the walk on, and both go.
    EXPECT_EQ(reached, nullptr);
    EXPECT_FALSE(live.count(holder_id) != 0);
    EXPECT_FALSE(live.count(held_id) != 0);
    EXPECT_EQ(to_holder->Target(), nullptr);
    // Whatever the read answered, an object that lives on is still its weak references' target.
    if (live.count(held_id) != 0) { EXPECT_EQ(to_held->Target(), held); }
}

TEST_P(GCIncremental, RememberedSetScannedOverStepsKeepsWhatOldObjectsHold) {
#if KILNARY_GC_STRESS
    // The stores below allocate, and there every allocation finishes marking, scan included.
    GTEST_SKIP() << "marking never stops part-way in the stress build";
#endif
    int32_t next = 1;
    // Old holders of young objects: generation 0's remembered set gets one entry per young
    // object, enough that queueing it takes many steps.
    GC_SetAllocGeneration(3);
    std::vector<QJObjectBase*> holders;
    for (int i = 0; i < 40; ++i) holders.push_back(Rooted(Made(&next)));
    GC_SetAllocGeneration(0);
    std::set<int32_t> kept;
    std::map<QJObjectBase*, std::pair<QJObjectBase*, std::string>> held_by;
    auto hold_young = [&](const std::string& name, size_t k) {
        QJObjectBase* y = Made(&next);
        kept.insert(next - 1);
        QJObjectBase* holder = holders[k % holders.size()];
        SetObjectMember(holder, name.c_str(), y);
        held_by[y] = {holder, name};
        return y;
    };
    for (size_t i = 0; i < 4000; ++i) hold_young("y" + std::to_string(i), i);
    Settle();
    const PointerSet& young_set = GC().gens[0].remembered;
    ASSERT_GE(young_set.m_used, 4000);
    GC().next_generation = 0;
    Step();
    ASSERT_TRUE(GCI().rs_scanning) << "the scan should outlast the first step";
    std::vector<QJObjectBase*> late;
    int stores = 0, destroyed = 0;
    while (GC().state == 1) {
        if (GCI().rs_scanning) {
            // Native code destroys the object whose entry the scan has just passed: taken out
            // of the table now, it would pull the next, unscanned entry back behind the scan.
            int32_t i = GCI().rs_index - 1;
            auto it = i >= 0 && young_set.m_entries[i].hash != 0
                          ? held_by.find(static_cast<QJObjectBase*>(young_set.m_entries[i].key))
                          : held_by.end();
            if (it != held_by.end()) {
                QJObjectBase* victim = it->first;
                Drop(it->second.first, it->second.second.c_str());
                kept.erase(static_cast<int32_t>(Member(victim, "test_id")->real));
                held_by.erase(it);
                victim->DeleteThis(1);
                ++destroyed;
            }
            // Young objects remembered while the scan runs wait beside the table.
            late.push_back(hold_young("late" + std::to_string(stores), static_cast<size_t>(stores)));
            ++stores;
        }
        Step();
    }
    ASSERT_GT(stores, 10);
    ASSERT_GT(destroyed, 10);
    GC_WaitForThread();
    std::set<int32_t> after = LiveIds();
    for (int32_t id : kept) ASSERT_TRUE(after.count(id) != 0) << id;
    for (QJObjectBase* y : late) {
        EXPECT_TRUE(GC().gens[y->m_generation].remembered.Contains(y)) << "remembered once the scan ended";
    }
    // A collection of the young generation keeps everything the old holders refer to.
    GC_Collect(0);
    GC_WaitForThread();
    after = LiveIds();
    for (int32_t id : kept) ASSERT_TRUE(after.count(id) != 0) << id;
}

namespace {
int g_disposed = 0;
RValue* count_dispose(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
    ++g_disposed;
    return result;
}
}  // namespace

TEST_P(GCIncremental, DisposeRunsOnceAndTheNextSpreadCollectionSweeps) {
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* prev = root;
    for (int i = 0; i < 200; ++i) {
        QJObjectBase* g = MakeGroup(&next);
        SetObjectMember(prev, "chain", g);
        prev = g;
    }
    QJObjectBase* obj = Made(&next);
    int32_t id = next - 1;
    RValue method;
    method.flags = 0;
    MakeNativeMethodValue(&method, count_dispose, nullptr);
    SetMember(obj, "@@Dispose@@", method);
    SetObjectMember(root, "hold", obj);
    Settle();
    Drop(root, "hold");
    g_disposed = 0;
    GC().dispose_looked_up = false;
    GC().next_generation = 0;
    int steps = 0;
    do {
        Step();
        ++steps;
    } while (GC().state == 1);
    EXPECT_GT(steps, 1);
    EXPECT_EQ(g_disposed, 1);
    GC_WaitForThread();
    EXPECT_TRUE(LiveIds().count(id) != 0);
    GC().next_generation = 0;
    do {
        Step();
    } while (GC().state == 1);
    GC_WaitForThread();
    EXPECT_EQ(g_disposed, 1);
    EXPECT_FALSE(LiveIds().count(id) != 0);
}

TEST_P(GCIncremental, RequestDuringTheSweepFinishesItFirst) {
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* prev = root;
    for (int i = 0; i < 300; ++i) {
        QJObjectBase* g = MakeGroup(&next);
        if (i % 2 == 0) {
            SetObjectMember(prev, "chain", g);
            prev = g;
        }
    }
    Settle();
    GC().next_generation = 0;
    while (GC().phase != GCPhase::Sweep) {
        Step();
        ASSERT_EQ(GC().state, 1) << "the collection should still be under way";
    }
    int32_t frames = GC().frame_counter;
    GC_RequestCollection();
    GC_Collect(-1);
    EXPECT_EQ(GC().state, 0);
    EXPECT_EQ(GC().frame_counter, frames + 2) << "the interrupted collection and the requested one";
    GC_WaitForThread();
    std::set<int32_t> live = LiveIds();
    EXPECT_EQ(live.size(), 1u + 150u * 5u);
}

// A game that drops a struct of many values every frame, with the freeing thread: the freed
// cells and the strings they held come back as fast as they are made, however small the
// budget, so the table and the hand-over lists stay as large in the last hundred frames as
// in the hundred before instead of growing without end.
class GCPace : public GCIncremental {};

TEST_P(GCPace, ManyValuesDroppedEveryStepAreTakenBackAsFastAsTheyAreMade) {
    constexpr int k_members = 2000;
    std::vector<int32_t> ids;
    for (int i = 0; i < k_members; ++i) ids.push_back(Services().find_or_add_slot(("many_" + std::to_string(i)).c_str()));
    struct Case {
        const char* name;
        bool strings;
    };
    for (const Case& c : {Case{"numbers", false}, Case{"strings", true}}) {
        SCOPED_TRACE(c.name);
        Settle();
        GC().next_generation = 0;
        int32_t most_live[2] = {0, 0};
        int64_t most_waiting[2] = {0, 0};
        for (int frame = 0; frame < 300; ++frame) {
            QJObjectBase* s = NewStruct();
            PushWriteBarrierOwner(s);
            for (int32_t id : ids) {
                RValue v;
                v.flags = 0;
                if (c.strings) RValue_InitString(&v, "a member's text");
                else value_from_int(&v, id);
                assign_value(s->GetVarForWrite(id), &v);
                free_value(&v);
            }
            PopWriteBarrierOwners(1);
            Step();
            // The thread finishes each batch before the next frame, as it does when frames are
            // long enough, so the frames see the same steps on every run.
            while (GCI().done.load() < GCI().request.load()) std::this_thread::yield();
            if (frame < 100) continue;
            const int w = frame < 200 ? 0 : 1;
            const GCDeferredLists& lists = GCI().deferred;
            most_live[w] = std::max(most_live[w], ObjectTable().live);
            most_waiting[w] = std::max(most_waiting[w], int64_t(lists.decref_count) + lists.cell_count);
        }
        EXPECT_LE(most_live[1], most_live[0] + 10) << "dropped structs pile up in the table";
        EXPECT_LE(most_waiting[1], 2 * most_waiting[0] + 4 * k_members) << "the hand-over lists keep growing";
        Settle();
    }
}

// A game that drops two groups every frame beside 3,600 kept objects. Objects made while
// a collection runs take the free slots of its range wherever that is safe, so the table and
// the live count level off instead of growing for as long as the game runs: kept out of the
// range, each collection's new objects widened the next one's range over the slots it had
// emptied, every collection walked more empty slots than the last, and the table grew to make
// room past the range.
class GCOutrun : public GCIncremental {};

TEST_P(GCOutrun, ObjectsMadeWhileACollectionRunsLeaveTheTableNearItsLiveSize) {
#if KILNARY_GC_STRESS
    // There every allocation marks at once, and the collections' pace is not the steps'.
    GTEST_SKIP() << "marking runs at every allocation in the stress build";
#endif
    int32_t next = 1;
    QJObjectBase* root = Rooted(Made(&next));
    QJObjectBase* prev = root;
    for (int i = 0; i < 600; ++i) {
        QJObjectBase* g = MakeGroup(&next);
        SetObjectMember(prev, "chain", g);
        prev = g;
    }
    Settle();
    GC().next_generation = 0;
    // Twelve objects a frame: few enough that the steps keep up with them once the table stays
    // dense, many enough that each collection runs over several hundred frames.
    constexpr int k_frames = 6000;
    constexpr int k_groups = 2;
    // Earlier tests may have left the table larger than this one needs.
    const int32_t capacity_before = ObjectTable().capacity;
    int32_t most_live[3] = {0, 0, 0};
    int32_t most_capacity[3] = {0, 0, 0};
    for (int frame = 0; frame < k_frames; ++frame) {
        for (int i = 0; i < k_groups; ++i) MakeGroup(&next);
        Step();
        while (GCI().done.load() < GCI().request.load()) std::this_thread::yield();
        const int w = frame * 3 / k_frames;
        most_live[w] = std::max(most_live[w], ObjectTable().live);
        most_capacity[w] = std::max(most_capacity[w], ObjectTable().capacity);
    }
    // A collection's garbage comes and goes (some thousand objects here); the old placement grew
    // the live count by a third from one third of the frames to the next, and on without end.
    EXPECT_LE(most_live[2], most_live[1] * 5 / 4) << "live objects keep piling up";
    EXPECT_LE(most_capacity[2], most_capacity[1]) << "the table keeps growing";
    EXPECT_LE(most_capacity[2], std::max(capacity_before, 8 * most_live[2])) << "the table is mostly empty slots";
    Settle();
}

INSTANTIATE_TEST_SUITE_P(FreeingThread, GCIncremental, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

INSTANTIATE_TEST_SUITE_P(FreeingThread, GCPace, testing::Values(true));

INSTANTIATE_TEST_SUITE_P(FreeingThread, GCOutrun, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
