// Double to decimal: the shortest round-trip digits, the fixed-digit mode and their layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/number.h"

namespace {
struct Digits {
    std::string digits;
    int decpt;
    bool negative;
};

Digits digits_of(double d, int mode = 0, int n = 0) {
    char buffer[160];
    Digits r{};
    char* end = Dtoa_Digits(d, mode, n, buffer, &r.decpt, &r.negative);
    r.digits.assign(buffer, end);
    return r;
}

std::string shortest(double d) {
    char buffer[64];
    int n = Dtoa_Shortest(d, buffer, sizeof buffer);
    EXPECT_GE(n, 0);
    return buffer;
}
}  // namespace

TEST(NumberDtoa, ShortestDigitsAndDecimalPoint) {
    struct Case {
        double d;
        const char* digits;
        int decpt;
    };
    const Case cases[] = {
        {0.1, "1", 0},       {1e21, "1", 22},      {0.000001, "1", -5},  {1e-7, "1", -6},
        {123.456, "123456", 3}, {100.0, "1", 3},   {0.0, "0", 1},        {5e-324, "5", -323},
        {1.7976931348623157e308, "17976931348623157", 309}, {0.30000000000000004, "30000000000000004", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Digits r = digits_of(c.d);
        EXPECT_EQ(r.digits, c.digits);
        EXPECT_EQ(r.decpt, c.decpt);
        EXPECT_FALSE(r.negative);
    }
    EXPECT_TRUE(digits_of(-2.5).negative);
    Digits inf = digits_of(INFINITY);
    EXPECT_EQ(inf.digits, "Infinity");
    EXPECT_EQ(inf.decpt, -32768);
    EXPECT_EQ(digits_of(NAN).digits, "NaN");
}

TEST(NumberDtoa, FixedDigitModeRoundsAndDropsZeros) {
    EXPECT_EQ(digits_of(2.0 / 3.0, 2, 3).digits, "667");
    EXPECT_EQ(digits_of(1.5, 2, 5).digits, "15");
    Digits r = digits_of(99.96, 2, 3);
    EXPECT_EQ(r.digits, "1");
    EXPECT_EQ(r.decpt, 3);
}

TEST(NumberDtoa, FormatLayoutTable) {
    struct Case {
        double d;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},       {1e21, "1e+21"},        {1e20, "100000000000000000000"}, {0.000001, "0.000001"},
        {1e-7, "1e-7"},     {123.456, "123.456"},   {-2.5, "-2.5"},                  {1.5e-10, "1.5e-10"},
        {3, "3"},           {-0.0, "0"},            {1.25e25, "1.25e+25"},            {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},  {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortest(c.d), c.text);
    }
}

TEST(NumberDtoa, ShortestFormsReadBack) {
    for (double d : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456789.123, 6.02214076e23, 4.9406564584124654e-324}) {
        std::string text = shortest(d);
        double back = 0;
        ASSERT_TRUE(ParseNumberString(text.c_str(), &back)) << text;
        EXPECT_EQ(back, d) << text;
    }
}

TEST(NumberDtoa, TooSmallABufferGivesNull) {
    char digits[40];
    int decpt = 0;
    bool negative = false;
    char* end = Dtoa_Digits(123.456, 0, 0, digits, &decpt, &negative);
    char small[5];
    EXPECT_EQ(Dtoa_Format(small, digits, end, decpt, negative, sizeof small), nullptr);
    char exact[8];
    EXPECT_NE(Dtoa_Format(exact, digits, end, decpt, negative, sizeof exact), nullptr);
    EXPECT_STREQ(exact, "123.456");
}
