// Text to number: the C-shaped parses, the script string converters and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/number.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

class NumberParse : public ValueTest {};

}  // namespace

TEST_F(NumberParse, ParseNumberStringTable) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12", true, 12},          {"12abc", true, 12},        {"  -3.5e2x", true, -350},
        {"0b101", true, 5},        {"0b", false, 0},           {"0x1F", true, 31},
        {"0x1.8p1", true, 3},      {"ref 12", true, 12},       {"ref x", false, 0},
        {"abc", false, 0},         {"", false, 0},             {".5", true, 0.5},
        {"5.", true, 5},           {"1e", true, 1},            {"+7", true, 7},
        {"1e400", true, INFINITY}, {"-1e400", true, -INFINITY}, {"1e-400", true, 0},
        {"0.1", true, 0.1},        {"\t\n 42", true, 42},      {"INF", true, INFINITY},
        {"-infinity", true, -INFINITY}, {"0x", true, 0},       {"1,5", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double d = -99;
        EXPECT_EQ(ParseNumberString(c.text, &d), c.ok);
        if (c.ok) { EXPECT_EQ(d, c.value); }
    }
    double d = 0;
    EXPECT_TRUE(ParseNumberString("nan", &d));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_FALSE(ParseNumberString(nullptr, &d));
}

TEST_F(NumberParse, StringToBoolRules) {
    struct Case {
        const char* text;
        bool value;
        bool failed;
    };
    const Case cases[] = {
        {"TRUE", true, false}, {"true", true, false}, {"False", false, false}, {"FALSE", false, false},
        {"0.7", true, false},  {"0.5", false, false}, {"2", true, false},      {"yes", false, true},
        {"", false, true},     {"truex", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_messages.clear();
        bool failed = !c.failed;
        EXPECT_EQ(StringToBool(c.text, true, &failed), c.value);
        EXPECT_EQ(failed, c.failed);
        if (c.failed) {
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0], std::string("unable to convert string \"") + c.text + "\" to bool");
        } else {
            EXPECT_TRUE(g_messages.empty());
        }
    }
    bool failed = false;
    StringToBool("maybe", false, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(g_messages.size(), 1u) << "report off raises nothing";
}

TEST_F(NumberParse, StringToRealReportsFloat) {
    bool failed = false;
    EXPECT_EQ(StringToReal("2.25", true, &failed), 2.25);
    EXPECT_FALSE(failed);
    EXPECT_EQ(StringToReal("abc", true, &failed), 0.0);
    EXPECT_TRUE(failed);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "unable to convert string \"abc\" to float");
}

TEST_F(NumberParse, StringToInt64PrefixesAndSaturation) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"0b101", true, 5},
        {"0x1F", true, 31},
        {"0xffffffffff", true, 0xffffffffffLL},
        {"  -42xyz", true, -42},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"-99999999999999999999", true, INT64_MIN},
        {"-0x10", true, 0},  // the prefix is only seen at the start; base 10 reads "-0"
        {"abc", false, 0},
        {"0x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_messages.clear();
        bool failed = false;
        EXPECT_EQ(StringToInt64(c.text, true, &failed), c.value);
        EXPECT_EQ(failed, !c.ok);
        EXPECT_EQ(g_messages.size(), c.ok ? 0u : 1u);
    }
    bool failed = false;
    StringToInt64("zz", true, &failed);
    EXPECT_EQ(g_messages.back(), "unable to convert string \"zz\" to int64");
}

TEST_F(NumberParse, Int32PrefixedSaturatesAtThe32BitLimits) {
    int32_t v = 0;
    EXPECT_TRUE(StringToInt32Prefixed("3000000000", &v));
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_TRUE(StringToInt32Prefixed("-3000000000", &v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(StringToInt32Prefixed("0x10", &v));
    EXPECT_EQ(v, 16);
    EXPECT_FALSE(StringToInt32Prefixed("q", &v));
    int64_t w = 0;
    EXPECT_TRUE(StringToInt64Prefixed("0b11", &w));
    EXPECT_EQ(w, 3);
}

TEST_F(NumberParse, IntToTextAndCharacterTests) {
    char buffer[72];
    EXPECT_STREQ(IntToText(-255, buffer, 10), "-255");
    EXPECT_STREQ(IntToText(255, buffer, 16), "ff");
    EXPECT_STREQ(IntToText(5, buffer, 2), "101");
    EXPECT_STREQ(IntToText(-1, buffer, 16), "ffffffffffffffff");
    EXPECT_TRUE(IsHexDigit('F', 16));
    EXPECT_TRUE(IsHexDigit('a', 16));
    EXPECT_FALSE(IsHexDigit('8', 8));
    EXPECT_TRUE(IsHexDigit('7', 8));
    EXPECT_FALSE(IsHexDigit('g', 16));
    for (uint32_t c : {0x20u, 0x09u, 0x0Du, 0xA0u, 0x2028u, 0x2029u, 0x3000u, 0x1680u, 0x2007u}) {
        EXPECT_TRUE(IsJsWhiteSpace(c)) << c;
    }
    for (uint32_t c : {0x41u, 0x08u, 0x85u, 0x2030u, 0x110000u}) EXPECT_FALSE(IsJsWhiteSpace(c)) << c;
    EXPECT_TRUE(IsInfOrNaN(INFINITY));
    EXPECT_TRUE(IsInfOrNaN(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IsInfOrNaN(1e308));
}
