// The argument readers of built-ins: what each accepts and its exact misuse message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/nursery.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

// A registry entry as the registry lays it out: the name comes first.
struct FakeEntry {
    const char* name;
    void* function;
    int32_t argc;
};
const FakeEntry k_Entry{"test_builtin", nullptr, 1};

class ArgReaders : public ValueTest {
protected:
    void SetUp() override {
        ValueTest::SetUp();
        Builtin_SetCurrent(reinterpret_cast<const BuiltinFunction*>(&k_Entry));
    }
    void TearDown() override {
        Builtin_SetCurrent(nullptr);
        ValueTest::TearDown();
    }
};

}  // namespace

TEST_F(ArgReaders, NumericReadersAcceptTheirKinds) {
    RValue args[] = {number(3e9), number(-2.7), str("12"), str("-5"), str("abc")};
    EXPECT_EQ(QJGI32(args, 0), -1294967296) << "low 32 bits of the truncated value";
    EXPECT_EQ(QJGI32(args, 1), -2);
    EXPECT_EQ(QJGU32(args, 1), static_cast<uint32_t>(-2));
    EXPECT_EQ(QJGU32(args, 0), 3000000000u);
    EXPECT_EQ(QJGR(args, 2), 12.0) << "digit-led strings go through the number conversion";
    EXPECT_EQ(QJGI32(args, 2), 12);
    EXPECT_EQ(GetArgInt64(args, 2), 12);
    EXPECT_EQ(QJGF(args, 3), -5.0f) << "only QJGF takes a leading minus";
    EXPECT_TRUE(g_messages.empty());

    EXPECT_EQ(QJGR(args, 3), 0.0);
    EXPECT_EQ(take_message(), "test_builtin argument 4 incorrect type (string) expecting a Number (QJGR)");
    EXPECT_EQ(QJGR(args, 4), 0.0);
    EXPECT_EQ(take_message(), "test_builtin argument 5 incorrect type (string) expecting a Number (QJGR)");
    QJGI32(args, 3);
    EXPECT_EQ(take_message(), "test_builtin argument 4 incorrect type (string) expecting a Number (QJGI32)");
    QJGU32(args, 4);
    EXPECT_EQ(take_message(), "test_builtin argument 5 incorrect type (string) expecting a Number (QJGU32)");
    QJGF(args, 4);
    EXPECT_EQ(take_message(), "test_builtin argument 5 incorrect type (string) expecting a Number (QJGF)");
    GetArgInt64(args, 4);
    EXPECT_EQ(take_message(), "test_builtin argument 5 incorrect type (string) expecting a Number");

    RValue i64{};
    value_from_int64(&i64, 0x100000005LL);
    RValue more[] = {i64};
    EXPECT_EQ(QJGI32(more, 0), 5);
    EXPECT_EQ(GetArgInt64(more, 0), 0x100000005LL);
    EXPECT_EQ(QJGR(more, 0), 4294967301.0);
}

TEST_F(ArgReaders, BooleanReader) {
    RValue args[] = {number(0.6), kind_only(RValueKind::Undefined), str("true"), number(0.5)};
    value_from_bool(&args[3], 1);
    EXPECT_TRUE(QJGB(args, 0));
    EXPECT_FALSE(QJGB(args, 1));
    EXPECT_TRUE(QJGB(args, 3));
    EXPECT_TRUE(g_messages.empty());
    EXPECT_FALSE(QJGB(args, 2));
    EXPECT_EQ(take_message(), "test_builtin argument 3 incorrect type (string) expecting a Boolean (QJGB)");
}

TEST_F(ArgReaders, StringReaderConvertsIntoTheNursery) {
    RValue args[] = {str("hello"), number(2.5), kind_only(RValueKind::Undefined), kind_only(RValueKind::Unset)};
    EXPECT_STREQ(QJGS(args, 0), "hello");
    EXPECT_STREQ(QJGS(args, 1), "2.50");
    EXPECT_STREQ(QJGS(args, 2), "undefined");
    EXPECT_TRUE(g_messages.empty());
    EXPECT_STREQ(QJGS(args, 3), "");
    EXPECT_EQ(take_message(), "test_builtin argument 4 incorrect type (unknown) expecting a String (QJGS)");
    RValue null_record = kind_only(RValueKind::String);
    EXPECT_STREQ(QJGS(&null_record, 0), "");
    Nursery_Reset();
}

TEST_F(ArgReaders, PointerStructAndArrayReaders) {
    int target = 0;
    RValue args[] = {number(7.9), kind_only(RValueKind::Undefined), number(0)};
    value_from_ptr(&args[2], &target);
    EXPECT_EQ(GetArgPointer(args, 2), &target);
    EXPECT_EQ(GetArgPointer(args, 0), nullptr);
    EXPECT_EQ(take_message(), "test_builtin argument 1 incorrect type (number) expecting a Pointer");
    EXPECT_EQ(GetArgPtrOrNumber(args, 0), 7);
    EXPECT_EQ(GetArgPtrOrNumber(args, 1), -1);
    EXPECT_EQ(take_message(), "test_builtin argument 2 incorrect type (undefined) expecting a Number or Pointer");
    EXPECT_EQ(GetArgStruct(args, 0), nullptr);
    EXPECT_EQ(take_message(), "test_builtin argument 1 incorrect type (number) needs to be a struct");

    EXPECT_EQ(GetArgArray(args, 0, false), nullptr);
    EXPECT_EQ(take_message(), "test_builtin :: argument 0 is not an array") << "the zero-based index";
    RValue arr{};
    arr.arr = RefArray_Create();
    arr.kind = static_cast<uint32_t>(RValueKind::Array);
    EXPECT_EQ(GetArgArray(&arr, 0, true), arr.arr);
    arr.arr->m_flags |= k_RefArrayImmutable;
    EXPECT_EQ(GetArgArray(&arr, 0, false), arr.arr);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(GetArgArray(&arr, 0, true), nullptr);
    EXPECT_EQ(take_message(), "test_builtin :: argument 0 cannot be an immutable array");
    RefArray_Destroy(arr.arr);
}

TEST_F(ArgReaders, ReferenceReaders) {
    RValue sprite{};
    value_from_ref(&sprite, k_RefSprite, 4);
    RValue map{};
    value_from_ref(&map, k_RefDsMap, 2);
    RValue args[] = {sprite, map, number(3), kind_only(RValueKind::Undefined)};
    EXPECT_EQ(Ref_Index(RValue_ToRefIndex(args, 1, k_RefDsMap, false)), 2);
    EXPECT_EQ(RValue_ToRefIndex(args, 2, k_RefDsMap, false), 3) << "plain numbers read as QJGI32";
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(RValue_ToRefIndex(args, 0, k_RefDsMap, false), -1);
    EXPECT_EQ(take_message(), "test_builtin argument 1 incorrect type (sprite) expecting a ds_map");
    RValue_ToRefIndex(args, 3, k_RefDsMap, false);
    EXPECT_EQ(take_message(), "test_builtin argument 4 incorrect type (undefined) expecting a ds_map");
    RValue_ToRefIndex(args, 0, k_RefDsMap, true);
    EXPECT_TRUE(g_messages.empty()) << "quiet";

    void* table[3] = {&args[0], nullptr, &args[0]};
    EXPECT_EQ(GetArgRefIndex(args, 0, k_RefSprite, 5, nullptr, false, false), 4);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(GetArgRefIndex(args, 0, k_RefSprite, 4, nullptr, false, false), 4);
    EXPECT_EQ(take_message(), "test_builtin argument 1 invalid reference to (sprite) - requested 4 max is 4");
    RValue one{};
    value_from_ref(&one, k_RefSprite, 1);
    EXPECT_EQ(GetArgRefIndex(&one, 0, k_RefSprite, 3, table, false, false), 1);
    EXPECT_EQ(take_message(), "test_builtin argument 1 invalid reference to (sprite) - requested 1 max is 3");
    EXPECT_EQ(GetArgRefIndex(&one, 0, k_RefSprite, 0, nullptr, true, false), 1);
    EXPECT_TRUE(g_messages.empty()) << "skip check";

    EXPECT_EQ(GetArgRefIndexChecked(args, 0, k_RefSprite, [](int32_t i) { return i < 2; }, false, false), 4);
    EXPECT_EQ(take_message(), "test_builtin argument 1 invalid reference to (sprite) - requested 4");
    GetArgRefIndexChecked(args, 0, k_RefSprite, nullptr, false, false);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ArgReaders, MethodReaderAndInstanceContext) {
    RValue args[] = {number(5), kind_only(RValueKind::Undefined)};
    RValue* m = GetArgMethod(args, 0, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->real, 5.0);
    EXPECT_NE(m, &args[0]) << "a temporary in nursery memory";
    EXPECT_EQ(GetArgMethod(args, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(take_message(), "test_builtin :: argument 1 is neither a method or a function");
    EXPECT_FALSE(RequireInstanceContext(nullptr));
    EXPECT_EQ(take_message(), "test_builtin() must be called in an instance context");
    Nursery_Reset();
}

TEST_F(ArgReaders, UnknownFunctionWithoutACurrentBuiltin) {
    Builtin_SetCurrent(nullptr);
    RValue args[] = {kind_only(RValueKind::Undefined)};
    QJGR(args, 0);
    EXPECT_EQ(take_message(), "Unknown Function argument 1 incorrect type (undefined) expecting a Number (QJGR)");
    EXPECT_STREQ(GetFunctionName(nullptr), "Unknown Function");
}
