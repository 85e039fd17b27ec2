// Value to text: the form of each kind, quoting inside containers and the recursion warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

RValue array_of(std::initializer_list<RValue> items) {
    RValue v{};
    v.arr = RefArray_Create();
    v.kind = static_cast<uint32_t>(RValueKind::Array);
    RefArray_EnsureLength(v.arr, static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const RValue& item : items) v.arr->m_items[i++] = item;
    return v;
}

class ValueText : public ValueTest {
protected:
    void TearDown() override {
        ValueTest::TearDown();
        // Outer arrays were kept after their elements: destroy them first.
        for (auto it = m_arrays.rbegin(); it != m_arrays.rend(); ++it) RefArray_Destroy(it->arr);
    }
    RValue keep(RValue array) {
        m_arrays.push_back(array);
        return array;
    }
    std::vector<RValue> m_arrays;
};

}  // namespace

TEST_F(ValueText, NumberForms) {
    struct Case {
        double d;
        const char* text;
    };
    const Case cases[] = {
        {3, "3"},           {3.5, "3.50"},    {1.0 / 3.0, "0.33"}, {-0.0, "0"},       {1e20, "100000000000000000000.00"},
        {-2.675, "-2.67"},  {2.5e-3, "0.00"}, {0.005, "0.01"},     {-7, "-7"},        {9007199254740993.0, "9007199254740992"},
        {NAN, "NaN"},       {INFINITY, "inf"}, {-INFINITY, "-inf"}, {123456.789, "123456.79"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue v = number(c.d);
        EXPECT_EQ(RValue_TextOf(&v), c.text);
    }
}

TEST_F(ValueText, ScalarKinds) {
    RValue v{};
    value_from_int64(&v, -1234567890123LL);
    EXPECT_EQ(RValue_TextOf(&v), "-1234567890123");
    v.kind = static_cast<uint32_t>(RValueKind::Int32);
    v.v64 = 0;
    v.v32 = -5;
    EXPECT_EQ(RValue_TextOf(&v), "-5");
    value_from_bool(&v, 1);
    EXPECT_EQ(RValue_TextOf(&v), "1");
    value_from_bool(&v, 0);
    EXPECT_EQ(RValue_TextOf(&v), "0");
    value_from_undefined(&v);
    EXPECT_EQ(RValue_TextOf(&v), "undefined");
    value_from_ptr(&v, nullptr);
    EXPECT_EQ(RValue_TextOf(&v), "null");
    value_from_ptr(&v, reinterpret_cast<void*>(0x1234abcd));
    EXPECT_EQ(RValue_TextOf(&v), "0x1234abcd");
    value_from_ref(&v, k_RefSprite, 3);
    EXPECT_EQ(RValue_TextOf(&v), "ref sprite 3");
    value_from_ref(&v, 0x7777, 1);
    EXPECT_EQ(RValue_TextOf(&v), "ref unknown 1");
    value_from_object(&v, nullptr);
    EXPECT_EQ(RValue_TextOf(&v), "null");
    v.kind = static_cast<uint32_t>(RValueKind::Vec3);
    EXPECT_EQ(RValue_TextOf(&v), "");
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ValueText, StringsAndNullRecords) {
    RValue s{};
    RValue_InitString(&s, "a");
    EXPECT_EQ(RValue_TextOf(&s), "a");
    free_value(&s);
    RValue_SetConstString(&s, nullptr);
    EXPECT_EQ(RValue_TextOf(&s), "");
    free_value(&s);
    s.str = nullptr;
    EXPECT_EQ(RValue_TextOf(&s), "");
}

TEST_F(ValueText, UnsetRaisesAndAppendsNothing) {
    RValue v{};
    value_init_unset(&v);
    EXPECT_EQ(RValue_TextOf(&v), "");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "STRING argument is unset");
}

TEST_F(ValueText, ArraysQuoteStringsAndNest) {
    RValue a{};
    RValue_InitString(&a, "a");
    RValue inner = keep(array_of({number(2), number(2.5)}));
    RValue outer = keep(array_of({a, number(1), inner}));
    EXPECT_EQ(RValue_TextOf(&outer), "[ \"a\",1,[ 2,2.50 ] ]");
    RValue empty = keep(array_of({}));
    EXPECT_EQ(RValue_TextOf(&empty), "[  ]");
    RValue null_array{};
    null_array.kind = static_cast<uint32_t>(RValueKind::Array);
    EXPECT_EQ(RValue_TextOf(&null_array), "\"Warning: recursive array found\"");
    // After the container, strings are bare again.
    EXPECT_EQ(RValue_TextOf(&a), "a");
    EXPECT_EQ(RValue_TextOf(&outer), "[ \"a\",1,[ 2,2.50 ] ]") << "the visited set is empty again";
}

TEST_F(ValueText, RecursiveArrayPrintsTheWarningInside) {
    RValue self = keep(array_of({number(1), number(0)}));
    self.arr->m_items[1].arr = self.arr;
    self.arr->m_items[1].kind = static_cast<uint32_t>(RValueKind::Array);
    EXPECT_EQ(RValue_TextOf(&self), "[ 1,\"Warning: recursive array found\" ]");
    self.arr->m_items[1].kind = 0;  // no counted reference was taken
}

TEST_F(ValueText, CallerBufferGrowsAndStaysTerminated) {
    char* start = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    RValue s{};
    RValue_InitString(&s, "0123456789");
    for (int i = 0; i < 50; ++i) RValue_ToText(&cursor, &start, &capacity, &s);
    EXPECT_EQ(cursor - start, 500);
    EXPECT_EQ(std::strlen(start), 500u);
    EXPECT_GT(capacity, 500);
    free_value(&s);
    MemoryManager_Free(start);

    TextBuffer buffer{};
    RValue n = number(0.5);
    text_buffer_append_value(&buffer, &n);
    text_buffer_append_value(&buffer, &n);
    EXPECT_STREQ(buffer.text, "0.500.50");
    text_buffer_free(&buffer);
}
