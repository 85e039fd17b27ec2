// What the kinds share: ds_exists, slot reuse and the sweep, the live counts behind
// debug_event, the motion-planning grid table's count and sweep, the collector proxy that keeps
// stored arrays and structs alive, and the lock under threads that build maps.
#include <thread>

#include "engine/core/memory_manager.h"
#include "engine/io/mp_grid_table.h"
#include "tests/core/object_fixture.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsTables : public DsTest {};

TEST_F(DsTables, ExistsChecksKindAndLiveness)
{
    Val l = Call("ds_list_create");
    Val m = Call("ds_map_create");
    ASSERT_EQ(Slot(l), 0);
    ASSERT_EQ(Slot(m), 0);
    struct Case {
        const char* what;
        Val handle;
        int type;
        bool exists;
    };
    const Case cases[] = {
        {"a list handle as a list", l, 2, true},
        {"a map handle as a list", m, 2, false},
        {"slot 0 as a list", 0, 2, true},
        {"slot 0 as a map", 0, 1, true},
        {"slot 0 as a grid", 0, 5, false},
        {"type 7", l, 7, false},
        {"type 0", l, 0, false},
        {"a slot past the table", 3, 2, false},
        {"a negative slot", -1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val r = Call("ds_exists", {c.handle, c.type});
        EXPECT_EQ(r.v.kind, uint32_t(RValueKind::Bool));
        EXPECT_EQ(r.Num(), c.exists ? 1 : 0);
    }
}

TEST_F(DsTables, FreeAllDestroysEverythingAndSlotsStartAgain)
{
    const char* creators[] = {"ds_map_create", "ds_list_create", "ds_stack_create",
                              "ds_queue_create", "ds_priority_create"};
    std::vector<Val> made;
    for (const char* c : creators) {
        made.push_back(Call(c));
        made.push_back(Call(c));
    }
    made.push_back(Call("ds_grid_create", {2, 2}));
    Ds_FreeAll();
    const int types[] = {1, 1, 2, 2, 3, 3, 4, 4, 6, 6, 5};
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(Call("ds_exists", {made[i], types[i]}).Num(), 0) << i;
    EXPECT_EQ(DsLists().count, 2) << "counts stay";
    EXPECT_EQ(Slot(Call("ds_list_create")), 0);
    EXPECT_EQ(Slot(Call("ds_grid_create", {1, 1})), 0);
}

TEST_F(DsTables, TablesGrowBySixteenAndCountLiveSlots)
{
    std::vector<Val> lists;
    for (int i = 0; i < 17; ++i) lists.push_back(Call("ds_list_create"));
    EXPECT_EQ(DsLists().capacity, 32);
    Call("ds_list_destroy", {lists[16]});
    Call("ds_list_destroy", {lists[3]});
    int32_t max_index = 0, table = 0;
    EXPECT_EQ(DsList_Count(&max_index, &table), 15);
    EXPECT_EQ(max_index, 15);
    EXPECT_EQ(table, 17);
    int32_t count = 0;
    ASSERT_TRUE(Ds_ResourceCount("list", &count, &max_index, &table));
    EXPECT_EQ(count, 15);
    ASSERT_TRUE(Ds_ResourceCount("queue", &count, &max_index, &table));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(max_index, -1);
    EXPECT_FALSE(Ds_ResourceCount("buffer", &count, &max_index, &table));
}

// A stand-in motion-planning grid that counts its destruction.
class TestGrid final : public CGrid {
public:
    explicit TestGrid(int* deleted) : m_deleted(deleted) {}
    void DeleteThis(int flag) override
    {
        ++*m_deleted;
        if (flag & 1) delete this;
    }

private:
    int* m_deleted;
};

TEST(MpGridTable, CountAndFreeAll)
{
    MpGridTableRecord& t = MpGridTable();
    int32_t max_index = 7, count = 7;
    MpGrid_FreeAll();  // no slot array: nothing
    EXPECT_EQ(MpGrid_Count(&max_index, &count), 0);
    EXPECT_EQ(max_index, -1);
    EXPECT_EQ(count, 0);
    int deleted = 0;
    t.slots = static_cast<CGrid**>(MemoryManager_Alloc(3 * sizeof(CGrid*), __FILE__, __LINE__, true));
    t.count = 3;
    t.slots[0] = new TestGrid(&deleted);
    t.slots[2] = new TestGrid(&deleted);
    EXPECT_EQ(MpGrid_Count(&max_index, &count), 2);
    EXPECT_EQ(max_index, 2);
    EXPECT_EQ(count, 3);
    int32_t n = 0;
    ASSERT_TRUE(Ds_ResourceCount("mpGrid", &n, &max_index, &count));
    EXPECT_EQ(n, 2);
    MpGrid_FreeAll();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(t.slots, nullptr);
    EXPECT_EQ(t.count, 0);
    MpGrid_FreeAll();
    // All slots null: the array still goes.
    t.slots = static_cast<CGrid**>(MemoryManager_Alloc(2 * sizeof(CGrid*), __FILE__, __LINE__, true));
    t.count = 2;
    EXPECT_EQ(MpGrid_Count(&max_index, &count), 0);
    EXPECT_EQ(count, 2);
    MpGrid_FreeAll();
    EXPECT_EQ(t.slots, nullptr);
}

// The collector sees through a structure's proxy to what it stores.
class DsCollector : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        GCState& gc = GC();
        gc.on = true;
        gc.enabled = true;
        g_ArrayCopyOnWrite = true;
        // The fixture's global object and instance are stand-ins its world frees; collections
        // must keep them.
        AddToGlobalContainer(g_GlobalObject);
        AddToGlobalContainer(self_);
    }
    void TearDown() override
    {
        GC_UnregisterObject(self_);
        GC_UnregisterObject(g_GlobalObject);
        DsTest::TearDown();
    }
};

TEST_F(DsCollector, StoredArraysAndStructsLiveWhileTheStructureHoldsThem)
{
    struct Case {
        const char* what;
        const char* create;
        std::vector<Val> create_args;
        const char* store;
        std::vector<Val> extra;  // after the handle and before the value
        const char* clear;
    };
    const Case cases[] = {
        {"list", "ds_list_create", {}, "ds_list_add", {}, "ds_list_clear"},
        {"map value", "ds_map_create", {}, "ds_map_add", {"k"}, "ds_map_clear"},
        {"grid", "ds_grid_create", {2, 2}, "ds_grid_set", {1, 1}, "ds_grid_destroy"},
        {"queue", "ds_queue_create", {}, "ds_queue_enqueue", {}, "ds_queue_clear"},
        {"stack", "ds_stack_create", {}, "ds_stack_push", {}, "ds_stack_clear"},
        {"priority", "ds_priority_create", {}, "ds_priority_add", {}, "ds_priority_clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJObjectBase* inner = NewStruct();
        objtest::Watch watch(inner);
        Val h = Call(c.create, c.create_args);
        {
            Val arr = Val::Array({Val::Of(Object(inner))});
            std::vector<Val> args = {h};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            args.push_back(arr);
            if (std::string(c.store) == "ds_priority_add") args.push_back(1);
            Call(c.store, args);
        }
        objtest::CollectAll();
        EXPECT_TRUE(watch.Alive()) << "the structure keeps its array";
        Call(c.clear, {h});
        objtest::CollectAll();
        EXPECT_FALSE(watch.Alive()) << "cleared, nothing holds it";
    }
}

TEST_F(DsCollector, OnlyStructuresHoldingObjectsHaveAProxy)
{
    Val l = List({1, "two"});
    CDS_List* r = ListRecord(l);
    EXPECT_EQ(r->m_proxy, nullptr);
    Call("ds_list_add", {l, Val::Array({1})});
    ASSERT_NE(r->m_proxy, nullptr);
    EXPECT_EQ(r->m_proxy->m_kind, int32_t(ObjectKind::Container));
    EXPECT_EQ(r->m_proxy->m_proxy_kind, int32_t(DsKind::List));
    Call("ds_list_clear", {l});
    EXPECT_EQ(r->m_proxy, nullptr);
    // A map whose key is an array needs one too; a copy of a list with one makes its own.
    Val m = Call("ds_map_create");
    Call("ds_map_add", {m, Val::Array({1}), 1});
    EXPECT_NE(DsMaps().At(Slot(m))->m_proxy, nullptr);
    Val src = List({Val::Array({2})});
    Val dst = List();
    Call("ds_list_copy", {dst, src});
    EXPECT_NE(ListRecord(dst)->m_proxy, nullptr);
    EXPECT_NE(ListRecord(dst)->m_proxy, ListRecord(src)->m_proxy);
    // Reading a text that holds an array makes the proxy as well.
    Val back = List();
    Call("ds_list_read", {back, Call("ds_list_write", {src})});
    EXPECT_NE(ListRecord(back)->m_proxy, nullptr);
}

TEST_F(DsTables, ThreadsBuildMapsUnderTheLockBesideTheMainThread)
{
    constexpr int k_threads = 4, k_each = 100;
    std::vector<std::thread> workers;
    std::vector<std::vector<int32_t>> made(k_threads);
    for (int t = 0; t < k_threads; ++t) {
        workers.emplace_back([t, &made] {
            for (int i = 0; i < k_each; ++i) {
                int32_t m = DsMap_CreateFromPairs(1, "id", double(i), static_cast<const char*>(nullptr));
                DsMap_AddReal(m, "thread", t);
                DsMap_AddString(m, "status", "done");
                made[size_t(t)].push_back(m);
            }
        });
    }
    for (int i = 0; i < k_each; ++i) {
        Val m = Call("ds_map_create");
        Call("ds_map_add", {m, "main", i});
        Call("ds_map_destroy", {m});
    }
    for (std::thread& w : workers) w.join();
    int32_t max_index = 0, table = 0;
    EXPECT_EQ(DsMap_Count(&max_index, &table), k_threads * k_each);
    for (int t = 0; t < k_threads; ++t) {
        for (size_t i = 0; i < made[size_t(t)].size(); ++i) {
            Val m = Ref(k_RefDsMap, made[size_t(t)][i]);
            ASSERT_EQ(Call("ds_map_size", {m}).Num(), 3);
            EXPECT_EQ(Call("ds_map_find_value", {m, "thread"}).Num(), t);
            EXPECT_EQ(Call("ds_map_find_value", {m, "id"}).Num(), double(i));
        }
    }
}

} // namespace
