// Structs and methods as text and in comparisons: toString, recursion, kind names and order.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/compare.h"
#include "engine/core/compare_name_map.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/main_thread.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/script_ref.h"
#include "engine/core/value_text.h"

namespace {

RValue* card_to_string(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
    RValue_AssignString(result, "card:3");
    return result;
}

// A toString that prints the struct itself again, as a careless script might.
RValue* self_printing_to_string(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
    RValue me{};
    value_from_object(&me, reinterpret_cast<QJObjectBase*>(self));
    std::string text = "<" + RValue_TextOf(&me) + ">";
    RValue_AssignString(result, text.c_str());
    return result;
}

RValue struct_with_to_string(ScriptFunction body) {
    RValue s{};
    RValue_NewStruct(&s);
    if (body != nullptr) {
        RValue method{};
        MakeNativeMethodValue(&method, body, nullptr);
        s.obj->AddRValue("toString", &method, 6);
    }
    return s;
}

class StructText : public ::testing::Test {
protected:
    void SetUp() override { Thread_MarkMain(); }
};

}  // namespace

TEST_F(StructText, StructsPrintThroughToString) {
    RValue card = struct_with_to_string(card_to_string);
    EXPECT_EQ(RValue_TextOf(&card), "card:3");
    RValue plain = struct_with_to_string(nullptr);
    EXPECT_EQ(RValue_TextOf(&plain), "") << "no toString appends nothing";

    RValue arr{};
    arr.arr = RefArray_Create();
    arr.kind = static_cast<uint32_t>(RValueKind::Array);
    RefArray_EnsureLength(arr.arr, 2);
    arr.arr->m_items[0] = card;
    RValue_InitString(&arr.arr->m_items[1], "x");
    EXPECT_EQ(RValue_TextOf(&arr), "[ card:3,\"x\" ]");
    arr.arr->m_items[0].kind = 0;
    RefArray_Destroy(arr.arr);
}

TEST_F(StructText, RecursiveStructPrintsTheWarning) {
    RValue s = struct_with_to_string(self_printing_to_string);
    EXPECT_EQ(RValue_TextOf(&s), "<\"Warning: recursive struct found\">");
    EXPECT_EQ(RValue_TextOf(&s), "<\"Warning: recursive struct found\">") << "the visited set was left clean";
}

TEST_F(StructText, KindNamesAndOrder) {
    RValue a = struct_with_to_string(nullptr);
    RValue b = struct_with_to_string(nullptr);
    EXPECT_STREQ(RValue_KindName(&a), "struct");
    RValue method{};
    MakeNativeMethodValue(&method, card_to_string, nullptr);
    EXPECT_STREQ(RValue_KindName(&method), "method");

    EXPECT_EQ(RValue_Compare(&a, &a, MathEpsilon, 0), 0);
    int expected = a.obj < b.obj ? 1 : -1;
    EXPECT_EQ(RValue_Compare(&a, &b, MathEpsilon, 1), expected) << "a lower left address gives 1";
    EXPECT_EQ(RValue_Compare(&b, &a, MathEpsilon, 1), -expected);

    RValue args[] = {a, method};
    EXPECT_EQ(GetArgStruct(args, 0), a.obj);
    EXPECT_EQ(GetArgMethod(args, 1, nullptr, nullptr), &args[1]) << "a method argument is used as it is";
}

TEST(NameHashMap, InsertReplaceAndGrow) {
    static int replaced = 0;
    NameHashMap map{};
    map.Init(8, [](NameHashMap::Slot*) { ++replaced; });
    EXPECT_EQ(map.m_threshold, 4);
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("name_" + std::to_string(i));
    for (int i = 0; i < 100; ++i) map.InsertName(keys[size_t(i)].c_str(), i);
    EXPECT_EQ(map.m_count, 100);
    EXPECT_GE(map.m_slot_count, 128);
    for (int i = 0; i < 100; ++i) {
        const NameHashMap::Slot* slot = map.Find(keys[size_t(i)].c_str());
        ASSERT_NE(slot, nullptr) << keys[size_t(i)];
        EXPECT_EQ(slot->value, i);
    }
    std::string again = "name_42";
    map.InsertName(again.c_str(), 4242);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(map.m_count, 100);
    EXPECT_EQ(map.Find("name_42")->value, 4242);
    EXPECT_EQ(map.Find("absent"), nullptr);
    map.Free();
    // MurmurHash3 x86_32 reference values.
    EXPECT_EQ(HashCString(""), 0u);
    EXPECT_EQ(HashCString("hello"), 0x248bfa47u);
}
