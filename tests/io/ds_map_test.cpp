// Maps through the registry by name: keys by kind and exact bits, add, set and replace with
// their answers, the walks, marks and nested destruction (a cycle dies once), the array forms,
// copies, bucket counts, and the engine entry points other areas build maps with.
#include <algorithm>

#include "engine/core/ref_array.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsMap : public DsTest {
protected:
    CDS_Map* Record(const Val& m) { return DsMaps().At(Slot(m)); }
    static Val Int32(int32_t i)
    {
        Val v;
        v.v.v64 = 0;
        v.v.v32 = i;
        v.v.kind = uint32_t(RValueKind::Int32);
        return v;
    }
};

TEST_F(DsMap, KeysMatchByKindHashAndTolerance)
{
    Val m = Call("ds_map_create");
    Call("ds_map_add", {m, 5, "five"});
    Call("ds_map_add", {m, 0, "zero"});
    struct Probe {
        const char* what;
        Val key;
        bool found;
    };
    const Probe probes[] = {
        {"the number 5", 5, true},
        {"the int32 5", Int32(5), true},
        {"the int64 5", Val::Int64(5), true},
        {"5.000000001 hashes apart", 5.000000001, false},
        {"the string \"5\"", "5", false},
        {"-0 for key 0", -0.0, false},
        {"true is not 5", Val::Bool(true), false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(Call("ds_map_exists", {m, p.key}).Num(), p.found ? 1 : 0);
    }
    EXPECT_EQ(Call("ds_map_find_value", {m, Int32(5)}).Text(), "five");
    EXPECT_TRUE(Call("ds_map_find_value", {m, "5"}).IsUndefined());
}

TEST_F(DsMap, AddKeepsTheFirstValueAndReplaceAnswersWhetherTheKeyExisted)
{
    Val m = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {m, "k", 1}).Num(), 1);
    EXPECT_EQ(Call("ds_map_add", {m, "k", 2}).Num(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, "k"}).Num(), 1);
    EXPECT_EQ(Call("ds_map_replace", {m, "new", 3}).Num(), 0);
    EXPECT_EQ(Call("ds_map_replace", {m, "k", 4}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, "k"}).Num(), 4);
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 2);
    Call("ds_map_delete", {m, "k"});
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 1);
    EXPECT_EQ(Call("ds_map_empty", {m}).Num(), 0);
}

TEST_F(DsMap, SetFormsAndIllegalKeys)
{
    Val m = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_set_post", {m, "a", 1}).Num(), 1) << "a new key answers the value stored";
    EXPECT_EQ(Call("ds_map_set_post", {m, "a", 2}).Num(), 1) << "an existing key answers its old value";
    EXPECT_EQ(Call("ds_map_set_pre", {m, "a", 3}).Num(), 3);
    EXPECT_TRUE(Call("ds_map_set", {m, Val(), "undef"}).IsUndefined());
    EXPECT_EQ(Call("ds_map_find_value", {m, Val()}).Text(), "undef");
    Val undefined;
    EXPECT_EQ(CDS_Map::Hash(&undefined.v), 0u);

    Val vec3;
    vec3.v.kind = uint32_t(RValueKind::Vec3);
    vec3.v.ptr = nullptr;
    Val null_key;
    null_key.v.kind = uint32_t(RValueKind::Null);
    for (const Val& key : {vec3, null_key}) {
        Errors().clear();
        Call("ds_map_set", {m, key, 1});
        EXPECT_EQ(LastError(), "Illegal key type for ds_map");
    }
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 2);
}

TEST_F(DsMap, WalksVisitBucketsThenInsertionOrder)
{
    // Four buckets: 1 and 5 may share one; whatever the layout, the walks agree with the
    // iteration order the writer uses.
    Val m = Call("ds_map_create", {4});
    ASSERT_EQ(Record(m)->BucketCount(), 4);
    EXPECT_TRUE(Call("ds_map_find_first", {m}).IsUndefined());
    for (int k = 0; k < 12; ++k) Call("ds_map_add", {m, k * 7, k});
    std::vector<double> forward;
    for (Val k = Call("ds_map_find_first", {m}); !k.IsUndefined(); k = Call("ds_map_find_next", {m, k}))
        forward.push_back(k.Num());
    ASSERT_EQ(forward.size(), 12u);
    std::vector<double> expected;
    for (DsMapNode* n = Record(m)->FindFirst(); n; n = Record(m)->Next(n)) expected.push_back(n->key.real);
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(Call("ds_map_find_last", {m}).Num(), forward.back());
    std::vector<double> backward;
    for (Val k = Call("ds_map_find_last", {m}); !k.IsUndefined(); k = Call("ds_map_find_previous", {m, k}))
        backward.insert(backward.begin(), k.Num());
    EXPECT_EQ(backward, forward);
    EXPECT_TRUE(Call("ds_map_find_next", {m, "absent"}).IsUndefined());
    // Two keys of one bucket keep their insertion order.
    Val same = Call("ds_map_create", {1});
    Call("ds_map_add", {same, "z", 1});
    Call("ds_map_add", {same, "a", 2});
    EXPECT_EQ(Call("ds_map_find_first", {same}).Text(), "z");
    EXPECT_EQ(Call("ds_map_find_next", {same, "z"}).Text(), "a");
}

// The walk order worked out from the keys' hashes alone (bucket ascending, then insertion order
// within a bucket), against the walks of maps that grow, lose whole buckets and fill them again:
// bucket 0, the last bucket and buckets either side of every 64th must all be found.
TEST_F(DsMap, WalksFollowTheHashesThroughDeletesAndRefills)
{
    struct Case {
        const char* what;
        int buckets;
        int keys;
    };
    const Case cases[] = {{"one bucket", 1, 5}, {"eight buckets", 8, 40}, {"the default 256", 0, 600},
                          {"1024 buckets, sparse", 1024, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val m = c.buckets > 0 ? Call("ds_map_create", {c.buckets}) : Call("ds_map_create");
        CDS_Map* record = Record(m);
        const uint32_t mask = uint32_t(record->BucketCount() - 1);
        std::vector<double> live;  // in insertion order
        auto expected = [&] {
            std::vector<double> order = live;
            std::stable_sort(order.begin(), order.end(), [&](double a, double b) {
                Val ka = a, kb = b;
                return (CDS_Map::Hash(&ka.v) & mask) < (CDS_Map::Hash(&kb.v) & mask);
            });
            return order;
        };
        auto walked = [&] {
            std::vector<double> order;
            for (Val k = Call("ds_map_find_first", {m}); !k.IsUndefined(); k = Call("ds_map_find_next", {m, k}))
                order.push_back(k.Num());
            return order;
        };
        auto backwards = [&] {
            std::vector<double> order;
            for (Val k = Call("ds_map_find_last", {m}); !k.IsUndefined(); k = Call("ds_map_find_previous", {m, k}))
                order.insert(order.begin(), k.Num());
            return order;
        };
        for (int k = 0; k < c.keys; ++k) {
            Call("ds_map_add", {m, k, k});
            live.push_back(k);
        }
        EXPECT_EQ(walked(), expected());
        EXPECT_EQ(backwards(), expected());
        // Every other key goes, then every third of the rest: many buckets empty out.
        for (size_t i = 0; i < live.size();) {
            if (int(live[i]) % 2 == 0 || int(live[i]) % 3 == 0) {
                Call("ds_map_delete", {m, live[i]});
                live.erase(live.begin() + long(i));
            } else {
                ++i;
            }
        }
        EXPECT_EQ(walked(), expected());
        EXPECT_EQ(backwards(), expected());
        for (double k : live) EXPECT_EQ(Call("ds_map_find_value", {m, k}).Num(), k);
        EXPECT_TRUE(Call("ds_map_find_value", {m, 0}).IsUndefined());
        // New keys fill emptied buckets behind the old ones of their bucket.
        for (int k = 0; k < c.keys; k += 2) {
            Call("ds_map_add", {m, k + 0.5, k});
            live.push_back(k + 0.5);
        }
        EXPECT_EQ(walked(), expected());
        EXPECT_EQ(Call("ds_map_size", {m}).Num(), double(live.size()));
        Call("ds_map_clear", {m});
        EXPECT_TRUE(Call("ds_map_find_first", {m}).IsUndefined());
        EXPECT_TRUE(Call("ds_map_find_last", {m}).IsUndefined());
        Call("ds_map_add", {m, 7, 7});
        EXPECT_EQ(Call("ds_map_find_first", {m}).Num(), 7);
        EXPECT_EQ(Call("ds_map_find_last", {m}).Num(), 7);
    }
}

TEST_F(DsMap, KeysAndValuesToArray)
{
    Val m = Call("ds_map_create");
    for (const char* k : {"k1", "k2", "k3"}) Call("ds_map_add", {m, k, std::string(k).append("v").c_str()});
    Val keys = Call("ds_map_keys_to_array", {m});
    ASSERT_EQ(keys.Length(), 3);
    Val appended = Call("ds_map_keys_to_array", {m, Val::Array({1, 2})});
    ASSERT_EQ(appended.Length(), 5);
    EXPECT_EQ(appended.At(0).Num(), 1);
    EXPECT_EQ(appended.At(1).Num(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(appended.At(2 + i).Text(), keys.At(i).Text());
    Val values = Call("ds_map_values_to_array", {m});
    ASSERT_EQ(values.Length(), 3);
    EXPECT_EQ(values.At(0).Text(), keys.At(0).Text() + "v");
    EXPECT_EQ(Call("ds_map_keys_to_array", {Call("ds_map_create")}).Length(), 0);
    Errors().clear();
    EXPECT_TRUE(Call("ds_map_keys_to_array", {m, 7}).IsUndefined());
    EXPECT_EQ(LastError(), "expected array got number\n");
}

TEST_F(DsMap, MarkedChildrenAndTheReplaceMessages)
{
    Val m = Call("ds_map_create");
    Val child = Call("ds_map_create");
    Val kept = Call("ds_map_create");
    Val list = Call("ds_list_create");
    EXPECT_EQ(Call("ds_map_add_map", {m, "child", child}).Num(), 1);
    EXPECT_EQ(Call("ds_map_add_map", {m, "kept", kept}).Num(), 1);
    EXPECT_EQ(Call("ds_map_add_list", {m, "list", list}).Num(), 1);
    EXPECT_EQ(Call("ds_map_is_map", {m, "child"}).Num(), 1);
    EXPECT_EQ(Call("ds_map_is_list", {m, "list"}).Num(), 1);
    EXPECT_TRUE(Call("ds_map_is_map", {m, "absent"}).IsUndefined());
    EXPECT_EQ(Call("ds_map_find_value", {m, "child"}).v.kind, uint32_t(RValueKind::Ref));
    Call("ds_map_delete", {m, "kept"});
    ExpectErrors({
        {"ds_map_replace_map", {m, "k", m}, "Unable to use same map for replace"},
        {"ds_map_replace_map", {m, "k", 99}, "Invalid map index for value"},
        {"ds_map_replace_list", {m, "k", 99}, "Invalid list index for value"},
        {"ds_map_add_list", {m, "k", 99}, "ds_map_add_list argument 3 invalid reference to (ds_list) - requested 99 max is 1"},
    });
    EXPECT_EQ(Call("ds_map_exists", {m, "k"}).Num(), 0);
    EXPECT_EQ(Call("ds_map_replace_list", {m, "list2", list}).Num(), 0);
    EXPECT_EQ(Call("ds_map_is_list", {m, "list2"}).Num(), 1);
    Call("ds_map_destroy", {m});
    EXPECT_EQ(Call("ds_exists", {child, 1}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {list, 2}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {kept, 1}).Num(), 1) << "a deleted entry leaves its structure";
    Call("ds_map_destroy", {m});  // a destroyed slot below the count: nothing
}

TEST_F(DsMap, AMapAndListMarkingEachOtherDieOnce)
{
    Val m = Call("ds_map_create");
    Val l = Call("ds_list_create");
    Call("ds_map_add_list", {m, "l", l});
    Call("ds_list_add", {l, m, "tail"});
    Call("ds_list_mark_as_map", {l, 0});
    Call("ds_map_destroy", {m});
    EXPECT_EQ(Call("ds_exists", {m, 1}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {l, 2}).Num(), 0);
    // A longer ring, cleared from the middle: the cleared list survives, the rest go.
    Val a = Call("ds_list_create"), b = Call("ds_list_create"), c = Call("ds_map_create");
    Call("ds_list_add", {a, b});
    Call("ds_list_mark_as_list", {a, 0});
    Call("ds_list_add", {b, c});
    Call("ds_list_mark_as_map", {b, 0});
    Call("ds_map_add_list", {c, "a", a});
    Call("ds_list_clear", {a});
    EXPECT_EQ(Call("ds_exists", {a, 2}).Num(), 1);
    EXPECT_EQ(Call("ds_exists", {b, 2}).Num(), 0);
    EXPECT_EQ(Call("ds_exists", {c, 1}).Num(), 0);
}

TEST_F(DsMap, CopyEmptiesTheDestinationWithoutDestroyingItsChildren)
{
    Val d = Call("ds_map_create");
    Val owned = Call("ds_list_create");
    Call("ds_map_add_list", {d, "owned", owned});
    Val s = Call("ds_map_create", {8});
    Val child = Call("ds_map_create");
    Call("ds_map_add", {s, "x", 1});
    Call("ds_map_add_map", {s, "child", child});
    Call("ds_map_copy", {d, s});
    EXPECT_EQ(Call("ds_exists", {owned, 2}).Num(), 1);
    EXPECT_EQ(Call("ds_map_exists", {d, "owned"}).Num(), 0);
    EXPECT_EQ(Call("ds_map_size", {d}).Num(), 2);
    EXPECT_EQ(Call("ds_map_is_map", {d, "child"}).Num(), 1);
    EXPECT_EQ(Record(d)->BucketCount(), 256) << "the destination keeps its buckets";
    Call("ds_map_clear", {d});
    EXPECT_EQ(Call("ds_exists", {child, 1}).Num(), 0);
}

TEST_F(DsMap, BucketCountsRoundUpToAPowerOfTwo)
{
    struct Case {
        std::vector<Val> args;
        int32_t buckets;
    };
    const Case cases[] = {{{}, 256}, {{0}, 256}, {{-5}, 256}, {{1}, 1}, {{3}, 4}, {{256}, 256}, {{300}, 512}};
    for (const Case& c : cases) {
        Val m = Call("ds_map_create", c.args);
        SCOPED_TRACE(c.buckets);
        ASSERT_NE(Record(m), nullptr);
        EXPECT_EQ(Record(m)->BucketCount(), c.buckets);
        for (int k = 0; k < 10; ++k) Call("ds_map_add", {m, k, k * k});
        EXPECT_EQ(Call("ds_map_find_value", {m, 9}).Num(), 81);
    }
    int32_t count = DsMaps().count;
    Errors().clear();
    EXPECT_TRUE(Call("ds_map_create", {1e9}).IsUndefined());
    EXPECT_EQ(LastError(), "ds_map_create :: bucket count 1000000000 is over the limit of 16777216");
    EXPECT_EQ(DsMaps().count, count);
}

TEST_F(DsMap, EntryPointsBuildAsyncStyleMaps)
{
    int32_t index = DsMap_CreateFromPairs(3, "status", 1.0, static_cast<const char*>(nullptr), "url", 0.0,
                                          "http://x", "status", 2.0, static_cast<const char*>(nullptr));
    Val m = Ref(k_RefDsMap, index);
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 2);
    EXPECT_EQ(Call("ds_map_find_value", {m, "status"}).Num(), 1) << "the first of a repeated key wins";
    EXPECT_EQ(Call("ds_map_find_value", {m, "url"}).Text(), "http://x");
    EXPECT_TRUE(DsMap_AddString(index, "s", "text"));
    EXPECT_TRUE(DsMap_AddReal(index, "r", 2.5));
    EXPECT_TRUE(DsMap_AddInt64(index, "i", int64_t(1) << 40));
    EXPECT_FALSE(DsMap_AddReal(index, "r", 9));
    EXPECT_TRUE(DsMap_AddBool(index, "b", true));
    EXPECT_TRUE(DsMap_AddBool(index, "b", false)) << "true even when the key existed";
    EXPECT_FALSE(DsMap_AddBool(index, nullptr, true));
    EXPECT_FALSE(DsMap_AddRealChecked(index + 7, "x", 1));
    Val arr = Val::Array({1, 2});
    DsMap_AddValue(index, "arr", &arr.v);
    EXPECT_EQ(Call("ds_map_find_value", {m, "arr"}).Length(), 2);
    EXPECT_EQ(Call("ds_map_find_value", {m, "i"}).v.kind, uint32_t(RValueKind::Int64));
    EXPECT_EQ(Call("ds_map_find_value", {m, "b"}).v.kind, uint32_t(RValueKind::Bool));
    ASSERT_NE(DsMap_Get(index), nullptr);
    EXPECT_TRUE(DsMap_Get(index)->AddPair("pair", 4, nullptr));
    EXPECT_EQ(Call("ds_map_find_value", {m, "pair"}).Num(), 4);
    EXPECT_EQ(DsMap_Get(-1), nullptr);
    Val list = Call("ds_list_create");
    DsMap_AddList(index, "list", Slot(list));
    EXPECT_EQ(Call("ds_map_is_list", {m, "list"}).Num(), 1);
    DsMap_ClearIndex(index);
    EXPECT_EQ(Call("ds_exists", {list, 2}).Num(), 0);
    Errors().clear();
    DsMap_AddValue(index + 5, "k", &arr.v);
    EXPECT_EQ(LastError().rfind("Unknown Function argument 1 invalid reference to (ds_map)", 0), 0u) << LastError();
    DsMap_Destroy(index);
    EXPECT_EQ(Call("ds_exists", {index, 1}).Num(), 0);
}

} // namespace
