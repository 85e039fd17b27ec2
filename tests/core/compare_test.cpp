// RValue_Compare kind pair by kind pair, with the epsilon and the two modes; hashes and kind names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/crc32.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

class Compare : public ValueTest {};

int cmp(const RValue& l, const RValue& r, int mode = 0) { return RValue_Compare(&l, &r, MathEpsilon, mode); }

}  // namespace

TEST_F(Compare, KindPairTable) {
    RValue arr{};
    arr.arr = RefArray_Create();
    arr.kind = static_cast<uint32_t>(RValueKind::Array);
    RValue other_arr{};
    other_arr.arr = RefArray_Create();
    other_arr.kind = static_cast<uint32_t>(RValueKind::Array);
    RValue null_arr = kind_only(RValueKind::Array);
    RValue undef = kind_only(RValueKind::Undefined);
    RValue null_struct = kind_only(RValueKind::Object);
    RValue null_text = kind_only(RValueKind::String);
    struct Case {
        const char* name;
        RValue l, r;
        int expected;
    };
    const Case cases[] = {
        {"0.1+0.2 = 0.3", number(0.1 + 0.2), number(0.3), 0},
        {"1 vs 1.00002", number(1), number(1.00002), -1},
        {"NaN vs 1", number(NAN), number(1), 1},
        {"1 vs NaN", number(1), number(NAN), 1},
        {"inf = inf", number(INFINITY), number(INFINITY), 0},
        {"-inf vs inf", number(-INFINITY), number(INFINITY), -1},
        {"\"10\" = 10", str("10"), number(10), 0},
        {"10 = \"10\"", number(10), str("10"), 0},
        {"\"abc\" vs 10 equality", str("abc"), number(10), 1},
        {"int32 16777217 = 16777216", int32v(16777217), number(16777216), 0},
        {"16777216 = int32 16777217", number(16777216), int32v(16777217), 0},
        {"number vs int64", number(5), int64v(6), -1},
        {"undefined = 0", undef, number(0), -2},
        {"0 vs undefined", number(0), undef, -2},
        {"undefined = undefined", undef, undef, 0},
        {"undefined = null array", undef, null_arr, 0},
        {"null array = undefined", null_arr, undef, 0},
        {"array vs undefined", arr, undef, 1},
        {"array = itself", arr, arr, 0},
        {"array vs other", arr, other_arr, 1},
        {"array = 5", arr, number(5), 1},
        {"array vs string", arr, str("x"), 1},
        {"\"abc\" < \"abd\"", str("abc"), str("abd"), -1},
        {"\"b\" vs \"a\"", str("b"), str("a"), 1},
        {"\"\" = null text", str(""), null_text, 0},
        {"\"\\xff\" vs \"a\" unsigned", str("\xff"), str("a"), 1},
        {"string vs undefined", str("a"), undef, 1},
        {"string vs int32", str("7"), int32v(8), -1},
        {"string low 32 bits vs int32", str("4294967297"), int32v(1), 0},
        {"string vs int64", str("4294967297"), int64v(4294967297LL), 0},
        {"string true vs bool", str("true"), boolv(true), 0},
        {"string vs ref", str("3"), refv(k_RefSprite, 3), 0},
        {"struct vs number", null_struct, number(1), 1},
        {"number vs struct", number(1), null_struct, -1},
        {"struct vs undefined", null_struct, undef, -2},
        {"struct = struct", null_struct, null_struct, 0},
        {"int32 vs int64", int32v(-1), int64v(0), -1},
        {"int32 vs bool", int32v(1), boolv(true), 0},
        {"int32 vs ref", int32v(3), refv(k_RefSprite, 3), 1},
        {"int64 vs ref index", int64v(3), refv(k_RefSprite, 3), 0},
        {"bool vs number", boolv(true), number(1), 0},
        {"bool vs int64", boolv(false), int64v(1), -1},
        {"ref vs number", refv(k_RefSprite, 3), number(3), 0},
        {"ref vs int32", refv(k_RefSprite, 3), int32v(3), 1},
        {"ref vs int64", refv(k_RefSprite, 3), int64v(4), -1},
        {"same refs", refv(k_RefSprite, 3), refv(k_RefSprite, 3), 0},
        {"refs of other types", refv(k_RefSprite, 3), refv(k_RefDsMap, 3), -1},
        {"unset vs string", kind_only(RValueKind::Unset), str("a"), 1},
        {"unset vs undefined", kind_only(RValueKind::Unset), undef, 1},
        {"vec3 vs number", kind_only(RValueKind::Vec3), number(1), 1},
        {"number vs vec3", number(1), kind_only(RValueKind::Vec3), -1},
        {"ptr vs number", kind_only(RValueKind::Ptr), number(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        EXPECT_EQ(cmp(c.l, c.r, 0), c.expected);
        EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    }
    RefArray_Destroy(arr.arr);
    RefArray_Destroy(other_arr.arr);
}

TEST_F(Compare, OrderingModeReportsConversionsAndArrays) {
    EXPECT_EQ(cmp(str("abc"), number(10), 1), 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "unable to convert string \"abc\" to float");
    g_messages.clear();
    EXPECT_EQ(cmp(str("10"), number(10), 1), 0);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(cmp(str("x"), int64v(1), 1), 1);
    EXPECT_EQ(g_messages.at(0), "unable to convert string \"x\" to int64");
    g_messages.clear();
    EXPECT_EQ(cmp(boolv(true), str("maybe"), 1), 1);
    EXPECT_EQ(g_messages.at(0), "unable to convert string \"maybe\" to bool");
    g_messages.clear();
    RValue arr{};
    arr.arr = RefArray_Create();
    arr.kind = static_cast<uint32_t>(RValueKind::Array);
    EXPECT_EQ(cmp(arr, number(5), 1), 1);
    EXPECT_EQ(g_messages.at(0), "Illegal array use");
    g_messages.clear();
    EXPECT_EQ(cmp(number(5), arr, 1), 1);
    EXPECT_EQ(g_messages.at(0), "Illegal array use");
    RefArray_Destroy(arr.arr);
}

TEST_F(Compare, UnsetAgainstValuesRaises) {
    RValue unset = kind_only(RValueKind::Unset);
    for (RValue other : {number(1), int32v(1), int64v(1), boolv(true), refv(k_RefSprite, 1), unset}) {
        g_messages.clear();
        EXPECT_EQ(cmp(unset, other), 0);
        EXPECT_EQ(g_messages.at(0), "Cannot compare unset variables");
        g_messages.clear();
        EXPECT_EQ(cmp(other, unset), 0);
        EXPECT_EQ(g_messages.at(0), "Cannot compare unset variables");
    }
}

TEST_F(Compare, EpsilonIsTheGlobal) {
    double saved = MathEpsilon;
    MathEpsilon = 0.5;
    EXPECT_EQ(cmp(number(1), number(1.4)), 0);
    MathEpsilon = saved;
    EXPECT_EQ(cmp(number(1), number(1.4)), -1);
    EXPECT_EQ(MathEpsilon, 0.00001);
}

TEST_F(Compare, HashesAndKindNames) {
    RValue s = str("card");
    EXPECT_EQ(RValue_Hash(&s), Crc32_String("card"));
    EXPECT_EQ(RValue_Hash32(&s), Crc32_String("card"));
    RValue null_text = kind_only(RValueKind::String);
    EXPECT_EQ(RValue_Hash(&null_text), 0u);
    RValue undef = kind_only(RValueKind::Undefined);
    EXPECT_EQ(RValue_Hash(&undef), 1u);
    EXPECT_EQ(RValue_Hash32(&undef), 1u);
    RValue i = int32v(-2);
    EXPECT_EQ(RValue_Hash(&i), static_cast<uint64_t>(-2));
    RValue d = number(1.0);
    EXPECT_EQ(RValue_Hash(&d), 0x3FF0000000000000ull);
    RValue d2 = number(-7.9);
    EXPECT_EQ(RValue_Hash32(&d2), static_cast<uint32_t>(-7));
    RValue unset = kind_only(RValueKind::Unset);
    RValue_Hash(&unset);
    EXPECT_EQ(g_messages.at(0), "HASH argument is unset");

    const char* names[] = {"number", "string", "array",    "ptr",  "vec3", "undefined", "struct",   "int32",
                           "vec4",   "vec44",  "int64",    "accessor", "null", "bool", "iterator", "ref"};
    for (uint32_t k = 0; k < 16; ++k) {
        RValue v = kind_only(static_cast<RValueKind>(k));
        EXPECT_STREQ(RValue_KindName(&v), names[k]);
    }
    EXPECT_STREQ(RValue_KindName(&unset), "unknown");
}
