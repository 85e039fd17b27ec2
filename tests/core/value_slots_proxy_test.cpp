// The value-slot proxy: structs stored in a record's slots live while the record keeps its
// proxy, and a released proxy no longer keeps them.
#include <gtest/gtest.h>

#include "engine/core/value_slots_proxy.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

namespace {

// A record outside the collector with three value slots, shaped like a camera or a layer.
struct Record {
    RValue a{}, b{}, c{};
    ValueSlotsProxy* proxy = nullptr;
    void Store(RValue& slot, const RValue& value) { ValueSlots_Store(proxy, {&a, &b, &c}, slot, value); }
};

RValue ObjectValue(QJObjectBase* obj) {
    RValue v{};
    value_from_object(&v, obj);
    return v;
}

RValue Number(double d) {
    RValue v{};
    value_from_real(&v, d);
    return v;
}

class ValueSlots : public ObjectTest {};

}  // namespace

TEST_F(ValueSlots, NumbersNeedNoProxy) {
    Record r;
    r.Store(r.a, Number(3));
    EXPECT_EQ(r.proxy, nullptr);
    EXPECT_EQ(r.a.Kind(), RValueKind::Number);
    EXPECT_EQ(r.a.real, 3.0);
}

TEST_F(ValueSlots, StructsInEverySlotLiveUntilTheProxyIsReleased) {
    Record r;
    QJObjectBase* first = NewStruct();
    QJObjectBase* second = NewStruct();
    QJObjectBase* third = NewStruct();
    r.Store(r.a, ObjectValue(first));
    ASSERT_NE(r.proxy, nullptr);
    ValueSlotsProxy* proxy = r.proxy;
    r.Store(r.b, Number(1));
    r.Store(r.c, ObjectValue(third));
    r.Store(r.b, ObjectValue(second));
    EXPECT_EQ(r.proxy, proxy) << "one proxy serves every slot";

    Watch w1(first), w2(second), w3(third);
    CollectAll();
    EXPECT_TRUE(w1.Alive());
    EXPECT_TRUE(w2.Alive());
    EXPECT_TRUE(w3.Alive());

    // A slot written over lets go of its old struct.
    r.Store(r.a, Number(0));
    CollectAll();
    EXPECT_FALSE(w1.Alive());
    EXPECT_TRUE(w2.Alive());

    ValueSlots_Release(r.proxy);
    EXPECT_EQ(r.proxy, nullptr);
    CollectAll();
    EXPECT_FALSE(w2.Alive());
    EXPECT_FALSE(w3.Alive());
    ValueSlots_Release(r.proxy);  // a record without a proxy releases nothing
}
