// Script objects: the member map, the prototype chain, default member kinds, the property
// setters, the object table's slot rules and the small pointer helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <unordered_map>

#include "engine/core/gc_internal.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/script_ref.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

namespace {
RValue Number(double d) {
    RValue v;
    v.flags = 0;
    value_from_real(&v, d);
    return v;
}
}  // namespace

class ObjectMembers : public ObjectTest {};

TEST_F(ObjectMembers, SixthMemberDoublesTheMap) {
    QJObjectBase* obj = NewStruct();
    for (int i = 0; i < 5; ++i) obj->GetVarForWrite(200000 + i);
    ASSERT_NE(obj->m_members, nullptr);
    EXPECT_EQ(obj->m_members->m_capacity, 8);
    EXPECT_EQ(obj->m_members->m_used, 5);
    obj->GetVarForWrite(200005);
    EXPECT_EQ(obj->m_members->m_capacity, 16);
    EXPECT_EQ(obj->m_members->m_threshold, 9);
    for (int i = 0; i < 6; ++i) EXPECT_NE(obj->FindMemberById(200000 + i), nullptr) << i;
}

TEST_F(ObjectMembers, MapFindsEveryIdAfterManyInsertions) {
    // Robin Hood displacement must never hide an entry: compare with a reference map.
    CHashMap* map = CHashMap::Create();
    std::unordered_map<int32_t, RValue*> expected;
    std::mt19937 rng(7);
    std::vector<RValue> cells(3000);
    for (int i = 0; i < 3000; ++i) {
        int32_t id = static_cast<int32_t>(rng() % 50000);
        map->InsertValue(id, &cells[i]);
        expected[id] = &cells[i];
    }
    EXPECT_EQ(map->m_used, static_cast<int32_t>(expected.size()));
    for (auto& [id, cell] : expected) ASSERT_EQ(map->Find(id), cell) << id;
    EXPECT_EQ(map->Find(50001), nullptr);
    CHashMap::Destroy(map);
}

// A member added without a search (its id just looked up and absent) lands where the
// general insertion puts it, through every doubling: the order the members are walked in
// (their names, a struct's iteration) must not depend on which path added them.
TEST_F(ObjectMembers, InsertingAnAbsentIdPlacesItAsTheGeneralInsertionDoes) {
    CHashMap* general = CHashMap::Create();
    CHashMap* absent = CHashMap::Create();
    std::mt19937 rng(11);
    std::unordered_map<int32_t, bool> seen;
    std::vector<RValue> cells(2500);
    for (int i = 0; i < 2500; ++i) {
        int32_t id = static_cast<int32_t>(100000 + rng() % 40000);
        if (seen[id]) continue;
        seen[id] = true;
        general->InsertValue(id, &cells[i]);
        ASSERT_EQ(absent->Find(id), nullptr);
        absent->InsertAbsent(id, &cells[i]);
        ASSERT_EQ(absent->m_capacity, general->m_capacity) << i;
        ASSERT_EQ(absent->m_used, general->m_used) << i;
    }
    for (int32_t k = 0; k < general->m_capacity; ++k) {
        ASSERT_EQ(absent->m_entries[k].hash, general->m_entries[k].hash) << k;
        ASSERT_EQ(absent->m_entries[k].key, general->m_entries[k].key) << k;
        ASSERT_EQ(absent->m_entries[k].value, general->m_entries[k].value) << k;
    }
    CHashMap::Destroy(general);
    CHashMap::Destroy(absent);
}

// A map's holding is renamed by every change of which cells it holds, and by nothing else: a
// caller that remembered where members lie trusts the name to tell it they still lie there. A
// removal also keeps every other id findable (the entries after it shifted back), checked
// against a reference map through removals and insertions at random.
TEST_F(ObjectMembers, TheHoldingChangesWithTheCellsHeldAndRemovalKeepsTheRestFindable) {
    CHashMap* map = CHashMap::Create();
    CHashMap* other = CHashMap::Create();
    EXPECT_NE(map->m_holding, other->m_holding) << "two new maps";
    std::vector<RValue> cells(4);
    struct Step {
        const char* what;
        bool renames;
        std::function<void()> run;
    };
    RValue* taken = nullptr;
    const Step steps[] = {
        {"an id added", true, [&] { map->InsertAbsent(10, &cells[0]); }},
        {"another id added", true, [&] { map->InsertValue(11, &cells[1]); }},
        {"an id's cell replaced", true, [&] { map->InsertValue(10, &cells[2]); }},
        {"a held cell written", false, [&] { cells[2] = Number(5); }},
        {"a look-up", false, [&] { (void)map->Find(11); }},
        {"an absent id not removed", false, [&] { EXPECT_FALSE(map->Remove(12, &taken)); }},
        {"an id removed", true, [&] { EXPECT_TRUE(map->Remove(10, &taken)); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint64_t before = map->m_holding;
        s.run();
        EXPECT_EQ(map->m_holding != before, s.renames);
        EXPECT_NE(map->m_holding, other->m_holding);
    }
    EXPECT_EQ(taken, &cells[2]);
    EXPECT_EQ(map->Find(10), nullptr);
    EXPECT_EQ(map->Find(11), &cells[1]);

    std::unordered_map<int32_t, RValue*> expected;
    std::mt19937 rng(5);
    std::vector<RValue> many(4000);
    for (int i = 0; i < 4000; ++i) {
        const int32_t id = static_cast<int32_t>(300000 + rng() % 300);
        if (rng() % 3 == 0) {
            RValue* cell = nullptr;
            const bool held = expected.count(id) != 0;
            ASSERT_EQ(map->Remove(id, &cell), held) << id;
            if (held) {
                ASSERT_EQ(cell, expected[id]);
            }
            expected.erase(id);
        } else {
            map->InsertValue(id, &many[i]);
            expected[id] = &many[i];
        }
        if (i % 97 == 0) {
            for (auto& [k, cell] : expected) {
                ASSERT_EQ(map->Find(k), cell) << k << " after step " << i;
            }
        }
    }
    EXPECT_EQ(map->m_used, static_cast<int32_t>(expected.size()) + 1);
    CHashMap::Destroy(map);
    CHashMap::Destroy(other);
}

TEST_F(ObjectMembers, PointerSetInsertRemoveAgreesWithReference) {
    PointerSet set;
    set.Init(16);
    std::vector<char> storage(4096 * 64);
    std::mt19937 rng(3);
    std::vector<bool> in(4096, false);
    for (int step = 0; step < 20000; ++step) {
        int i = static_cast<int>(rng() % 4096);
        void* p = &storage[static_cast<size_t>(i) * 64];
        if (rng() % 2 == 0) {
            set.Insert(p, p);
            in[i] = true;
        } else {
            PointerSet_Remove(&set, p);
            in[i] = false;
        }
    }
    int count = 0;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(set.Contains(&storage[static_cast<size_t>(i) * 64]), in[i]) << i;
        count += in[i] ? 1 : 0;
    }
    EXPECT_EQ(set.m_used, count);
    set.Free();
}

TEST_F(ObjectMembers, PrototypeMemberIsFoundAndWritesShadowIt) {
    QJObjectBase* proto = NewStruct();
    QJObjectBase* obj = NewStruct();
    obj->m_prototype = proto;
    int32_t id = Services().find_or_add_slot("speedy");
    RValue* proto_cell = proto->GetVarForWrite(id);
    value_from_real(proto_cell, 12.5);

    RValue* read = obj->GetVarForRead(id);
    EXPECT_EQ(read, proto_cell);  // the prototype's cell itself, not a copy
    EXPECT_EQ(obj->FindMemberById(id), nullptr);

    RValue* own = obj->GetVarForWrite(id);
    EXPECT_NE(own, proto_cell);
    value_from_real(own, 3.0);
    EXPECT_EQ(obj->GetVarForRead(id)->real, 3.0);
    EXPECT_EQ(proto->GetVarForRead(id)->real, 12.5);
}

TEST_F(ObjectMembers, MissingMemberTakesTheDefaultKind) {
    QJObjectBase* obj = NewStruct();
    RValue* cell = obj->GetVarForRead(Services().find_or_add_slot("never_set"));
    EXPECT_EQ(cell->Kind(), RValueKind::Undefined);

    CInstance* inst = new CInstance(0, 0, 100001, 0);
    RValue* member = inst->GetVarForRead(Services().find_or_add_slot("never_set"));
    EXPECT_EQ(member->Kind(), RValueKind::Unset);
    // An unset member does not count as present.
    EXPECT_FALSE(inst->HasMember("never_set"));
    inst->DeleteThis(1);
}

TEST_F(ObjectMembers, HasMemberIsFalseForUnsetAndTrueOnceWritten) {
    QJObjectBase* obj = NewStruct();
    EXPECT_FALSE(obj->HasMember("hm_field"));
    RValue* cell = obj->MemberByName("hm_field");
    cell->kind = static_cast<uint32_t>(RValueKind::Unset);
    EXPECT_FALSE(obj->HasMember("hm_field"));
    obj->AddReal("hm_field", 1.0, 7);
    EXPECT_TRUE(obj->HasMember("hm_field"));
    EXPECT_EQ(Member(obj, "hm_field")->flags, 7u);
}

TEST_F(ObjectMembers, SettersStoreKindsAndRespectExtensible) {
    QJObjectBase* obj = NewStruct();
    obj->AddString("s", "text", 7);
    obj->AddInt("i", -4, 7);
    obj->AddBool("b", 0x101, 6);
    obj->AddInt64("l", int64_t{1} << 40, 7);
    EXPECT_EQ(Member(obj, "s")->Kind(), RValueKind::String);
    EXPECT_STREQ(RValue_GetTextOrEmpty(Member(obj, "s")), "text");
    EXPECT_EQ(Member(obj, "i")->real, -4.0);
    EXPECT_EQ(Member(obj, "b")->Kind(), RValueKind::Bool);
    EXPECT_EQ(Member(obj, "b")->real, 1.0);  // the low byte only
    EXPECT_EQ(Member(obj, "b")->flags, 6u);
    EXPECT_EQ(Member(obj, "l")->v64, int64_t{1} << 40);

    RValue str;
    str.flags = 0;
    RValue_InitString(&str, "shared");
    obj->AddRValue("copy", &str, 7);
    EXPECT_EQ(str.str->m_count, 2);
    obj->AddReal("copy", 1.0, 7);  // the old string reference is released
    EXPECT_EQ(str.str->m_count, 1);
    free_value(&str);

    obj->m_flags &= ~k_ObjExtensible;
    obj->AddReal("late", 5.0, 7);
    EXPECT_EQ(Member(obj, "late"), nullptr);
}

TEST_F(ObjectMembers, AddUniquePointerDoublesEvenWhenPresent) {
    int a = 0, b = 0, c = 0;
    PointerList list{nullptr, 0, 0};
    EXPECT_EQ(AddUniquePointer(&list, &a), 0);
    EXPECT_EQ(list.capacity, 1);
    EXPECT_EQ(AddUniquePointer(&list, &b), 1);
    EXPECT_EQ(list.capacity, 2);
    EXPECT_EQ(AddUniquePointer(&list, &a), 0);  // full: doubles first, then finds it
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(AddUniquePointer(&list, &c), 2);
    MemoryManager_Free(list.items);
}

// Where a new object may land while a collection runs over the empty top of the table: anywhere
// in it before the sweep (the object is queued, so the collection keeps it), and only behind
// the sweep's or the compaction's walk once either runs. Every slot below the range is full, so
// a new object either takes a slot of the range or makes the table grow.
TEST_F(ObjectMembers, NewObjectsTakeOnlySlotsTheCollectionUnderWayGivesUp) {
    GCObjectTable& t = ObjectTable();
    GCState& gc = GC();
    GCInternals& in = GCI();
    struct Case {
        const char* name;
        GCPhase phase;
        bool compacting;
        bool behind_walk_only;
        bool queued;
    };
    const Case cases[] = {
        {"marking", GCPhase::Mark, false, false, true},
        {"unlinking", GCPhase::Unlink, false, false, true},
        {"sweeping", GCPhase::Sweep, false, true, false},
        {"compacting", GCPhase::Promote, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectAll();  // the live objects packed at the bottom
        const int32_t capacity = t.capacity;
        int32_t low = 0;
        while (low < capacity && t.objects[low] != nullptr) ++low;
        ASSERT_LE(low + 64, capacity);
        const int32_t walked = low + (capacity - low) / 2;
        const int32_t state = gc.state;
        const GCPhase phase = gc.phase;
        gc.state = 1;
        gc.phase = c.phase;
        gc.range_start = low;
        gc.range_end = capacity;
        in.compacting = c.compacting;
        in.walk = walked;
        for (int i = 0; i < 20; ++i) {
            QJObjectBase* obj = NewStruct();
            EXPECT_EQ(t.objects[obj->m_table_slot], obj);
            EXPECT_GE(obj->m_table_slot, low);
            if (c.behind_walk_only) {
                EXPECT_LT(obj->m_table_slot, walked);
            }
            EXPECT_EQ((obj->m_flags & k_ObjQueued) != 0, c.queued);
        }
        EXPECT_EQ(t.capacity, capacity) << "free slots of the range were there to take";
        Gray_Clear();
        gc.state = state;
        gc.phase = phase;
        gc.range_start = gc.range_end = 0;
        in.compacting = false;
        in.walk = 0;
    }
    CollectAll();
}

TEST_F(ObjectMembers, TableGrowsByHalfWhenFull) {
    GCObjectTable& t = ObjectTable();
    std::vector<QJObjectBase*> made;
    int32_t capacity = t.capacity;
    while (t.live < capacity) made.push_back(NewStruct());
    EXPECT_EQ(t.capacity, capacity);
    made.push_back(NewStruct());
    EXPECT_EQ(t.capacity, capacity * 3 / 2);
    for (QJObjectBase* obj : made) ASSERT_EQ(t.objects[obj->m_table_slot], obj);
}

TEST_F(ObjectMembers, MethodOrFunctionRecognisesMethodsAndIds) {
    RValue v;
    v.flags = 0;
    value_from_real(&v, -1);
    EXPECT_FALSE(IsMethodOrFunction(&v));
    RValue s;
    s.flags = 0;
    value_from_object(&s, NewStruct());
    EXPECT_FALSE(IsMethodOrFunction(&s));
    RValue m;
    m.flags = 0;
    MakeNativeMethodValue(&m, [](CInstance*, CInstance*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
    EXPECT_TRUE(IsMethodOrFunction(&m));
    // Ids name a built-in or a script only when the registries say so.
    EXPECT_FALSE(IsMethodOrFunction(&v));
    RValue id = Number(100003);
    EXPECT_FALSE(IsMethodOrFunction(&id));
}
