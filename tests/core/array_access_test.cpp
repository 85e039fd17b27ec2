// Arrays: growth, the copy-on-write rule, index errors, element reads and writes across a
// regrowth, and accessor elements.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/gc_array_thing.h"
#include "engine/core/script_ref.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

namespace {
RValue Num(double d) {
    RValue v;
    v.flags = 0;
    value_from_real(&v, d);
    return v;
}
RValue Unset() {
    RValue v;
    v.flags = 0;
    value_init_unset(&v);
    return v;
}
RValue NewArray(int32_t length) {
    RValue v = Unset();
    v.arr = RefArray_Create();
    v.kind = static_cast<uint32_t>(RValueKind::Array);
    RefArray_EnsureLength(v.arr, length);
    return v;
}
}  // namespace

class ArrayAccess : public ObjectTest {};

TEST_F(ArrayAccess, WritingIndexFiveOfAnEmptyArrayGivesLengthSix) {
    RValue a = NewArray(0);
    RValue seven = Num(7);
    SetIndexedValue(&a, &seven, nullptr, 5);
    ASSERT_EQ(a.arr->m_length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.arr->m_items[i].Kind(), RValueKind::Number);
        EXPECT_EQ(a.arr->m_items[i].real, 0.0);
    }
    EXPECT_EQ(a.arr->m_items[5].real, 7.0);
    // The compiled write path grows the same way.
    RValue* e = RValue_ArrayElementForWrite(&a, 9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(a.arr->m_length, 10);
    EXPECT_EQ(e, &a.arr->m_items[9]);
}

// Writes one past the end grow the block geometrically: n such writes keep every value, and
// the block is never more than twice the length. A write at the last index first allocates
// the exact length, as array_create does.
TEST_F(ArrayAccess, WritesPastTheEndGrowGeometrically) {
    RValue a = NewArray(0);
    int reallocations = 0;
    RValue* block = nullptr;
    for (int i = 0; i < 5000; ++i) {
        RValue v = Num(i);
        SetIndexedValue(&a, &v, nullptr, i);
        if (a.arr->m_items != block) ++reallocations, block = a.arr->m_items;
        ASSERT_EQ(a.arr->m_length, i + 1);
        ASSERT_GE(a.arr->m_capacity, a.arr->m_length);
        ASSERT_LE(a.arr->m_capacity, 2 * a.arr->m_length);
    }
    EXPECT_LE(reallocations, 14);  // log2(5000) + 1 growth steps at most
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.arr->m_items[i].real, i) << i;

    RValue b = NewArray(0);
    RValue one = Num(1);
    SetIndexedValue(&b, &one, nullptr, 999);
    EXPECT_EQ(b.arr->m_capacity, 1000);
    RValue c = NewArray(300);
    EXPECT_EQ(c.arr->m_capacity, 300);
}

// Shortening keeps the block until a quarter of it is in use; elements that come back by a
// later growth are number 0, never the values that were cut off.
TEST_F(ArrayAccess, RegrownElementsAreZeroNotTheOldValues) {
    RValue a = NewArray(0);
    for (int i = 0; i < 64; ++i) {
        RValue v = Unset();
        RValue_InitString(&v, "cut off");
        SetIndexedValue(&a, &v, nullptr, i);
        free_value(&v);
    }
    RefArray_Shrink(a.arr, 40);
    EXPECT_EQ(a.arr->m_length, 40);
    EXPECT_EQ(a.arr->m_capacity, 64);
    RefArray_EnsureLength(a.arr, 64);
    for (int i = 40; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.arr->m_items[i].Kind(), RValueKind::Number);
        EXPECT_EQ(a.arr->m_items[i].real, 0.0);
    }
    RefArray_Shrink(a.arr, 10);
    EXPECT_EQ(a.arr->m_capacity, 10);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&a.arr->m_items[9]), "cut off");
    RefArray_Shrink(a.arr, 0);
    EXPECT_EQ(a.arr->m_items, nullptr);
    EXPECT_EQ(a.arr->m_capacity, 0);
}

TEST_F(ArrayAccess, NegativeIndexRecordsPendingErrorAndWritesNothing) {
    RValue a = NewArray(3);
    RValue seven = Num(7);
    SetIndexedValue(&a, &seven, nullptr, -1);
    EXPECT_EQ(a.arr->m_length, 3);
    const PendingIndexError& err = PendingIndexErrorRecord();
    EXPECT_TRUE(err.set);
    EXPECT_EQ(err.index, -1);
    EXPECT_EQ(err.length, 3);
    EXPECT_EQ(err.extra, -1);
    PendingIndexError_Clear();
    EXPECT_FALSE(PendingIndexErrorRecord().set);
    EXPECT_EQ(RValue_ArrayElementForWrite(&a, -2), nullptr);
}

TEST_F(ArrayAccess, NonArrayBecomesArrayAndReleasesItsString) {
    RValue keep = Unset();
    RValue_InitString(&keep, "old text");
    RValue target = Unset();
    assign_value(&target, &keep);
    ASSERT_EQ(keep.str->m_count, 2);
    RValue one = Num(1);
    SetIndexedValue(&target, &one, nullptr, 2);
    EXPECT_EQ(keep.str->m_count, 1);
    ASSERT_EQ(target.Kind(), RValueKind::Array);
    EXPECT_EQ(target.arr->m_length, 3);
    free_value(&keep);
}

TEST_F(ArrayAccess, CopyOnWriteCopiesOnlyWhenTheStampDiffers) {
    g_ArrayCurrentOwner = 11;
    RValue a = NewArray(2);
    a.arr->m_items[0] = Num(1);
    RValue b = Unset();
    assign_value(&b, &a);  // shared: count 2, stamp 11
    RefArray* shared = a.arr;
    ASSERT_EQ(shared->m_count, 2);
    ASSERT_EQ(shared->m_owner, 11u);

    RValue five = Num(5);
    SetIndexedValue(&b, &five, nullptr, 0);  // same owner: no copy
    EXPECT_EQ(b.arr, shared);
    EXPECT_EQ(a.arr->m_items[0].real, 5.0);

    g_ArrayCurrentOwner = 22;
    RValue nine = Num(9);
    SetIndexedValue(&b, &nine, nullptr, 0);  // another owner: the writer copies
    ASSERT_NE(b.arr, shared);
    EXPECT_EQ(b.arr->m_owner, 22u);
    EXPECT_EQ(b.arr->m_items[0].real, 9.0);
    EXPECT_EQ(a.arr->m_items[0].real, 5.0);
    EXPECT_EQ(shared->m_count, 1);
    EXPECT_EQ(b.arr->m_count, 1);

    // A sole holder is never copied, whatever the stamp.
    g_ArrayCurrentOwner = 33;
    RefArray* own = b.arr;
    SetIndexedValue(&b, &five, nullptr, 1);
    EXPECT_EQ(b.arr, own);
}

TEST_F(ArrayAccess, CopyOnWriteSwitchOffSharesByReference) {
    g_ArrayCopyOnWrite = false;
    RValue a = NewArray(1);
    EXPECT_EQ(a.arr->m_count, 0);
    RValue b = Unset();
    assign_value(&b, &a);
    g_ArrayCurrentOwner = 44;
    RValue two = Num(2);
    SetIndexedValue(&b, &two, nullptr, 0);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->m_items[0].real, 2.0);
    EXPECT_EQ(a.arr->m_owner, 0u);
}

TEST_F(ArrayAccess, AssignAcrossRegrowthCopiesTheRightElement) {
    // a[i] = a[j] with i beyond the end: the block moves while the source points into it.
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        RValue a = NewArray(4);
        for (int i = 0; i < 4; ++i) RValue_InitString(&a.arr->m_items[i], std::to_string(i * 10).c_str());
        RValue* src = &a.arr->m_items[2];
        SetIndexedValue(&a, src, nullptr, 4000 + trial);
        ASSERT_EQ(a.arr->m_length, 4001 + trial);
        EXPECT_STREQ(RValue_GetTextOrEmpty(&a.arr->m_items[4000 + trial]), "20");
        EXPECT_EQ(a.arr->m_items[2].str->m_count, 2);
        // The built-ins' write path keeps the same rule.
        RefArray_WriteGrow(&a, &a.arr->m_items[1], nullptr, 9000 + trial);
        EXPECT_STREQ(RValue_GetTextOrEmpty(&a.arr->m_items[9000 + trial]), "10");
    }
}

TEST_F(ArrayAccess, CompiledReadsReportTheirErrors) {
    struct Case {
        RValue value;
        int32_t index;
        const char* message;
    };
    RValue arr = NewArray(2);
    Case cases[] = {
        {Num(3), 0, "trying to index variable that is not an array"},
        {arr, 5, "index out of bounds request 5 maximum size is 2"},
        {arr, -1, "index out of bounds request -1 maximum size is 2"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.message);
        Errors().clear();
        value_array_get(&c.value, c.index);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], c.message);
    }
    Errors().clear();
    EXPECT_EQ(value_array_get(&arr, 1), &arr.arr->m_items[1]);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayAccess, BuiltinElementReadGivesNullOutside) {
    RValue arr = NewArray(2);
    EXPECT_EQ(RValue_ArrayElementOrNull(&arr, 1), &arr.arr->m_items[1]);
    EXPECT_EQ(RValue_ArrayElementOrNull(&arr, 2), nullptr);
    RValue unset = Unset();
    EXPECT_EQ(RValue_ArrayElementOrNull(&unset, 0), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "ARRAY argument is unset");
}

TEST_F(ArrayAccess, ImmutableArrayRefusesWrites) {
    RValue arr = NewArray(1);
    arr.arr->m_flags |= k_RefArrayImmutable;
    RValue one = Num(1);
    SetIndexedValue(&arr, &one, nullptr, 0);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "Unable to write to immutable array");
}

TEST_F(ArrayAccess, IndexedReadOutsideRecordsErrorAndGivesZero) {
    RValue arr = NewArray(2);
    RValue out = Unset();
    EXPECT_FALSE(GetIndexedValue(&out, &arr, nullptr, 7, false, false));
    EXPECT_EQ(out.Kind(), RValueKind::Number);
    EXPECT_EQ(out.real, 0.0);
    EXPECT_TRUE(PendingIndexErrorRecord().set);
    EXPECT_EQ(PendingIndexErrorRecord().index, 7);
    EXPECT_EQ(PendingIndexErrorRecord().length, 2);

    RValue num = Num(4);
    EXPECT_FALSE(GetIndexedValue(&out, &num, nullptr, 0, false, false));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "trying to index a variable which is not an array");
}

TEST_F(ArrayAccess, ForWriteReadMakesNestedArrays) {
    // a[1][2] = v: the for-write read turns element 1 into an array and points at it.
    RValue a = NewArray(0);
    RValue out = Unset();
    ASSERT_TRUE(GetIndexedValue(&out, &a, nullptr, 1, true, true));
    ASSERT_EQ(out.Kind(), RValueKind::Ptr);
    auto* element = static_cast<RValue*>(out.ptr);
    EXPECT_EQ(element, &a.arr->m_items[1]);
    EXPECT_EQ(element->Kind(), RValueKind::Array);
    EXPECT_EQ(g_IndexedWriteOwner, a.arr->m_proxy);
    RValue v = Num(8);
    SetIndexedValue(element, &v, nullptr, 2);
    EXPECT_EQ(a.arr->m_items[1].arr->m_items[2].real, 8.0);
}

namespace {
double g_set_seen = 0;
RValue* getter(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args) {
    value_from_real(result, static_cast<double>(args[0]->v64) + 0.5);
    return result;
}
RValue* setter(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
    g_set_seen = args[0]->real;
    return result;
}
}  // namespace

TEST_F(ArrayAccess, AccessorElementsGoThroughGetterAndSetter) {
    QJObjectBase* bound = NewStruct();
    RValue acc = Unset();
    PropertyAccessor_Create(&acc, bound, getter, setter);
    RValue arr = NewArray(3);
    SetIndexedValue(&arr, &acc, nullptr, 1);
    RValue out = Unset();
    ASSERT_TRUE(GetIndexedValue(&out, &arr, nullptr, 1, false, false));
    EXPECT_EQ(out.real, 1.5);
    RValue v = Num(42);
    SetIndexedValue(&arr, &v, nullptr, 1);
    EXPECT_EQ(g_set_seen, 42.0);
    EXPECT_EQ(Value_AccessorObject(&arr.arr->m_items[1]), acc.obj);

    // Without a bound object or a self there is nobody to call.
    RValue loose = Unset();
    PropertyAccessor_Create(&loose, nullptr, getter, nullptr);
    GetIndexedValue(&out, &loose, nullptr, k_NoIndex, false, false);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "Dynamically bound property called with NULL self");
    Errors().clear();
    SetIndexedValue(&loose, &v, reinterpret_cast<CInstance*>(bound), k_NoIndex);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "Unable to set property");
}

// The inline store takes only the writes it can do exactly as SetIndexedValue does, and
// refuses the rest without changing anything.
TEST_F(ArrayAccess, InlineStoreTakesOnlyPlainWrites) {
    struct Case {
        const char* name;
        int32_t index;
        bool counted_value;
        bool counted_element;
        bool immutable;
        bool shared_other_owner;
        bool taken;
    };
    const Case cases[] = {
        {"inside", 1, false, false, false, false, true},
        {"one past the end, within the room", 3, false, false, false, false, true},
        {"past the room", 9, false, false, false, false, false},
        {"negative", -1, false, false, false, false, false},
        {"string value", 1, true, false, false, false, false},
        {"string element", 1, false, true, false, false, false},
        {"immutable", 1, false, false, true, false, false},
        {"shared under another owner", 1, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three elements in a block with room for four.
        RValue a = NewArray(4);
        RefArray_Shrink(a.arr, 3);
        ASSERT_EQ(a.arr->m_capacity, 4);
        for (int i = 0; i < 3; ++i) a.arr->m_items[i] = Num(i);
        if (c.counted_element) RValue_InitString(&a.arr->m_items[1], "old");
        if (c.immutable) a.arr->m_flags |= k_RefArrayImmutable;
        RValue keep = Unset();
        uint64_t saved_owner = g_ArrayCurrentOwner;
        if (c.shared_other_owner) {
            assign_value(&keep, &a);  // a second holder
            a.arr->m_owner = 77;
            g_ArrayCurrentOwner = 78;
        }
        RValue value = Num(42);
        if (c.counted_value) RValue_InitString(&value, "new");
        RefArray* before = a.arr;
        int32_t length = a.arr->m_length;
        bool taken = RefArray_StorePlain(&a, c.index, &value);
        g_ArrayCurrentOwner = saved_owner;
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(a.arr, before);
        if (taken) {
            EXPECT_EQ(a.arr->m_length, std::max(length, c.index + 1));
            EXPECT_EQ(a.arr->m_items[c.index].real, 42.0);
        } else {
            EXPECT_EQ(a.arr->m_length, length);
            if (c.index >= 0 && c.index < length && !c.counted_element) {
                EXPECT_EQ(a.arr->m_items[c.index].real, c.index);
            }
        }
        free_value(&value);
        free_value(&keep);
    }
    EXPECT_TRUE(PendingIndexErrorRecord().set == false);
}

// A text is stored inline into the same places a number is, taking one reference to it; any
// other counted value, and every place a number is refused, is left to SetIndexedValue.
TEST_F(ArrayAccess, InlineTextStoreTakesATextWhereAPlainStoreWould) {
    struct Case {
        const char* name;
        int32_t index;
        bool text;             // the value is a text (else an array)
        bool counted_element;  // the element written over holds a text
        bool taken;
    };
    const Case cases[] = {
        {"inside", 1, true, false, true},
        {"one past the end, within the room", 3, true, false, true},
        {"past the room", 9, true, false, false},
        {"over a text", 1, true, true, false},
        {"an array value", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue a = NewArray(4);
        RefArray_Shrink(a.arr, 3);
        for (int i = 0; i < 3; ++i) a.arr->m_items[i] = Num(i);
        if (c.counted_element) RValue_InitString(&a.arr->m_items[1], "old");
        RValue value = c.text ? Unset() : NewArray(1);
        if (c.text) RValue_InitString(&value, "key");
        const int32_t length = a.arr->m_length;
        EXPECT_EQ(RefArray_StoreText(&a, c.index, &value), c.taken);
        if (c.taken) {
            EXPECT_EQ(a.arr->m_length, std::max(length, c.index + 1));
            EXPECT_EQ(a.arr->m_items[c.index].str, value.str) << "the element shares the text";
            EXPECT_EQ(value.str->m_count, 2);
        } else {
            EXPECT_EQ(a.arr->m_length, length);
            if (c.text) {
                EXPECT_EQ(value.str->m_count, 1);
            }
        }
        free_value(&value);
        free_value(&a);
    }
}
