// The general converters by kind, their messages and fallbacks, the reference table and the nursery.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/nursery.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

class Conversion : public ValueTest {};

}  // namespace

TEST_F(Conversion, ToBoolTable) {
    RValue i64{};
    value_from_int64(&i64, 2);
    RValue ref{};
    value_from_ref(&ref, k_RefSprite, 0);
    RValue ptr{};
    value_from_ptr(&ptr, &ptr);
    struct Case {
        const char* name;
        RValue v;
        bool expected;
        const char* message;
    };
    const Case cases[] = {
        {"0.5", number(0.5), false, nullptr},
        {"0.51", number(0.51), true, nullptr},
        {"TRUE", str("TRUE"), true, nullptr},
        {"0.7", str("0.7"), true, nullptr},
        {"yes", str("yes"), false, "unable to convert string \"yes\" to bool"},
        {"int64", i64, true, nullptr},
        {"ref index 0", ref, false, nullptr},
        {"int32 -1", int32v(-1), false, nullptr},
        {"ptr", ptr, true, nullptr},
        {"undefined", kind_only(RValueKind::Undefined), false, nullptr},
        {"array", kind_only(RValueKind::Array), false, "bool argument is array"},
        {"unset", kind_only(RValueKind::Unset), false, "bool argument is unset"},
        {"vec4", kind_only(RValueKind::Vec4), false, "bool argument incorrect type 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RValue_ToBool(&c.v), c.expected);
        if (c.message != nullptr) {
            EXPECT_EQ(take_message(), c.message);
        } else {
            EXPECT_TRUE(g_messages.empty());
        }
    }
    RValue null_record = kind_only(RValueKind::String);
    EXPECT_FALSE(RValue_ToBool(&null_record));
    EXPECT_TRUE(g_messages.empty()) << "a null string record converts silently";
}

TEST_F(Conversion, ToInt32AndInt64) {
    RValue big = number(3e9);
    EXPECT_EQ(RValue_ToInt32(&big), INT32_MIN) << "outside the int32 range";
    RValue neg = number(-2.7);
    EXPECT_EQ(RValue_ToInt32(&neg), -2);
    RValue hex = str("0x10");
    EXPECT_EQ(RValue_ToInt32(&hex), 16);
    RValue bad = str("x1");
    EXPECT_EQ(RValue_ToInt32(&bad), 0);
    EXPECT_EQ(take_message(), "unable to convert string \"x1\" to integer");
    RValue undef = kind_only(RValueKind::Undefined);
    RValue_ToInt32(&undef);
    EXPECT_EQ(take_message(), "I32 argument is undefined");
    RValue arr = kind_only(RValueKind::Array);
    RValue_ToInt32(&arr);
    EXPECT_EQ(take_message(), "I32 argument is array");
    RValue_ToInt64(&arr);
    EXPECT_EQ(take_message(), "INT64 argument is array");
    RValue_ToInt64(&undef);
    EXPECT_EQ(take_message(), "I64 argument is undefined");
    RValue unset = kind_only(RValueKind::Unset);
    RValue_ToInt64(&unset);
    EXPECT_EQ(take_message(), "I64 argument is unset");
    RValue vec = kind_only(RValueKind::Vec3);
    RValue_ToInt32(&vec);
    EXPECT_EQ(take_message(), "I32 argument incorrect type 4");

    RValue inf = number(INFINITY);
    EXPECT_EQ(RValue_ToInt64(&inf), INT64_MAX);
    RValue ninf = number(-INFINITY);
    EXPECT_EQ(RValue_ToInt64(&ninf), INT64_MIN);
    RValue nan = number(NAN);
    EXPECT_EQ(RValue_ToInt64(&nan), 0);
    RValue huge = number(1e30);
    EXPECT_EQ(RValue_ToInt64(&huge), INT64_MIN);
    RValue ref{};
    value_from_ref(&ref, k_RefDsMap, -7);
    EXPECT_EQ(RValue_ToInt64(&ref), -7) << "a reference converts to its index";
    EXPECT_EQ(RValue_ToInt32(&ref), -7);
    RValue s64 = str("0b1111");
    EXPECT_EQ(RValue_ToInt64(&s64), 15);
    RValue s64bad = str("q");
    RValue_ToInt64(&s64bad);
    EXPECT_EQ(take_message(), "unable to convert string \"q\" to int64");
}

TEST_F(Conversion, ToRealAndPointer) {
    RValue s = str("12.5");
    EXPECT_EQ(RValue_ToReal(&s), 12.5);
    RValue bad = str("abc");
    EXPECT_EQ(RValue_ToReal(&bad), 0.0);
    EXPECT_EQ(take_message(), "unable to convert string \"abc\" to number");
    RValue arr = kind_only(RValueKind::Array);
    RValue_ToReal(&arr);
    EXPECT_EQ(take_message(), "REAL argument incorrect type array");
    RValue undef = kind_only(RValueKind::Undefined);
    RValue_ToReal(&undef);
    EXPECT_EQ(take_message(), "REAL argument incorrect type undefined");
    RValue unset = kind_only(RValueKind::Unset);
    RValue_ToReal(&unset);
    EXPECT_EQ(take_message(), "REAL argument is unset");
    RValue i32 = int32v(-4);
    EXPECT_EQ(RValue_ToReal(&i32), -4.0);

    RValue hex = str("ff");
    EXPECT_EQ(RValue_ToPointer(&hex), reinterpret_cast<void*>(0xff));
    RValue junk = str("zz");
    EXPECT_EQ(RValue_ToPointer(&junk), nullptr);
    EXPECT_TRUE(g_messages.empty()) << "string to pointer never raises";
    RValue_ToPointer(&undef);
    EXPECT_EQ(take_message(), "PTR argument is undefined");
    RValue_ToPointer(&unset);
    EXPECT_EQ(take_message(), "PTR argument is unset");
    RValue n = number(-1.9);
    EXPECT_EQ(RValue_ToPointer(&n), reinterpret_cast<void*>(intptr_t{-1}));
    EXPECT_EQ(value_as_real(&n), -1.9);
    EXPECT_EQ(value_as_object(&n), nullptr);
}

TEST_F(Conversion, ReferenceTable) {
    EXPECT_EQ(RefType_Count(), 31);
    EXPECT_STREQ(RefType_Name(k_RefInstance), "instance");
    EXPECT_STREQ(RefType_Name(0x100000D), "tileset");
    EXPECT_STREQ(RefType_Name(0x8000006), "layer");
    EXPECT_STREQ(RefType_Name(0x12345), "unknown");
    EXPECT_EQ(RefType_FromName("ds_priority"), 0x2000020);
    EXPECT_EQ(RefType_FromName("particle_system_resource"), 0x100000B);
    EXPECT_EQ(RefType_FromName("Sprite"), -1) << "names match exactly";
    RValue v{};
    value_from_asset_constant(&v, (1u << 24) | 42);
    EXPECT_EQ(Ref_Type(v.v64), k_RefSprite);
    EXPECT_EQ(Ref_Index(v.v64), 42);
    value_from_asset_constant(&v, (14u << 24) | 100005);
    EXPECT_EQ(Ref_Type(v.v64), k_RefInstance);
    EXPECT_EQ(Ref_Index(v.v64), 100005);
}

TEST_F(Conversion, AssetRefByName) {
    RValue out{};
    EXPECT_FALSE(Asset_RefByName("spr_card", &out));
    EXPECT_TRUE(out.Is(RValueKind::Number));
    EXPECT_EQ(out.real, -1.0);
    Asset_SetFindByName([](const char* name, int32_t* kind, int32_t* index) {
        if (std::string(name) != "rm_title") return false;
        *kind = 3;
        *index = 2;
        return true;
    });
    EXPECT_TRUE(Asset_RefByName("rm_title", &out));
    EXPECT_TRUE(out.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(out.v64), k_RefRoom);
    EXPECT_EQ(Ref_Index(out.v64), 2);
    Asset_SetFindByName(nullptr);
}

TEST(Nursery, BumpFreeLastAndReset) {
    Nursery_Reset();
    // A request bigger than any block so far makes an overflow block of 1.5 x the request; the
    // reset then grows the main block to that size.
    auto* big = static_cast<char*>(Nursery_Alloc(1000));
    ASSERT_NE(big, nullptr);
    big[999] = 'x';
    Nursery_Reset();
    EXPECT_GE(Nursery_MainBlockSize(), 1500u);
    auto* a = static_cast<char*>(Nursery_Alloc(10));
    auto* b = static_cast<char*>(Nursery_Alloc(10));
    ASSERT_NE(a, nullptr);
    // Pieces are bumped in steps of 16 so that every piece can hold values.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b, a + 16);
    Nursery_FreeLast(a);  // not the last allocation: ignored
    auto* c = static_cast<char*>(Nursery_Alloc(4));
    EXPECT_EQ(c, b + 16);
    Nursery_FreeLast(c);
    EXPECT_EQ(Nursery_Alloc(4), c) << "the last allocation is given back";
    Nursery_Reset();
    EXPECT_EQ(Nursery_Alloc(1), a) << "a reset rewinds to the start of the main block";
    Nursery_Reset();
}
