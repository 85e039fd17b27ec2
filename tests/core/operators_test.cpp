// The compiled-code operators: the kind tables of +=, -=, *=, /=, %=, the constant forms,
// increments and the comparison forms.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/errors.h"
#include "engine/core/operators.h"
#include "engine/core/rvalue.h"
#include "tests/core/value_fixture.h"

namespace {

using namespace valtest;

// What a value holds, as one comparable text: kind and payload.
std::string show(const RValue& v) {
    switch (v.Kind()) {
        case RValueKind::Number: return "number " + std::to_string(v.real);
        case RValueKind::Bool: return "bool " + std::to_string(v.real);
        case RValueKind::Int32: return "int32 " + std::to_string(v.v32);
        case RValueKind::Int64: return "int64 " + std::to_string(v.v64);
        case RValueKind::String: return std::string("string ") + RValue_GetTextOrEmpty(&v);
        default: return "kind " + std::to_string(static_cast<int>(v.Kind()));
    }
}

class Operators : public ValueTest {
protected:
    // Runs a two-operand form and returns the shown result (the result is released).
    std::string run(RValue* (*op)(RValue*, const RValue*, const RValue*), const RValue& l, const RValue& r) {
        RValue out{};
        op(&out, &l, &r);
        std::string s = show(out);
        free_value(&out);
        return s;
    }
};

using BinaryOp = RValue* (*)(RValue*, const RValue*, const RValue*);

}  // namespace

TEST_F(Operators, KindTables) {
    struct Case {
        const char* name;
        BinaryOp op;
        RValue l, r;
        std::string expected;
    };
    const Case cases[] = {
        {"2 + \"3\"", value_add, number(2), str("3"), "number 5.000000"},
        {"\"a\" + \"b\"", value_add, str("a"), str("b"), "string ab"},
        {"true + 1 stays bool", value_add, boolv(true), number(1), "bool 2.000000"},
        {"int32 max + 1 wraps", value_add, int32v(2147483647), int32v(1), "int32 -2147483648"},
        {"int32 + int64", value_add, int32v(2), int64v(5), "int64 7"},
        {"int32 + number", value_add, int32v(2), number(0.5), "number 2.500000"},
        {"int32 + string", value_add, int32v(2), str("0x10"), "int32 18"},
        {"int64 + int32", value_add, int64v(2), int32v(-5), "int64 -3"},
        {"int64 + number", value_add, int64v(2), number(0.5), "number 2.500000"},
        {"\"5\" - 2", value_sub, str("5"), number(2), "number 3.000000"},
        {"int32 - int64", value_sub, int32v(5), int64v(7), "int64 -2"},
        {"int32 - number", value_sub, int32v(5), number(0.5), "number 4.500000"},
        {"int64 - bool", value_sub, int64v(5), boolv(true), "int64 4"},
        {"3 * \"ab\"", value_mul, number(3), str("ab"), "string ababab"},
        {"0 * \"ab\"", value_mul, number(0), str("ab"), "string "},
        {"int32 2 * \"x\"", value_mul, int32v(2), str("x"), "string xx"},
        {"int32 -3 * int64 4", value_mul, int32v(-3), int64v(4), "int64 -12"},
        {"int32 * int32 wraps", value_mul, int32v(65536), int32v(65536), "int32 0"},
        {"int32 * number", value_mul, int32v(3), number(0.5), "number 1.500000"},
        {"int64 * int32", value_mul, int64v(3), int32v(-2), "int64 -6"},
        {"int32 7 / int32 2", value_div, int32v(7), int32v(2), "int32 3"},
        {"int32 -7 / int32 2", value_div, int32v(-7), int32v(2), "int32 -3"},
        {"int32 7 / number 2", value_div, int32v(7), number(2), "number 3.500000"},
        {"int64 / int32", value_div, int64v(9), int32v(2), "int64 4"},
        {"\"9\" / 2", value_div, str("9"), number(2), "number 4.500000"},
        {"int32 min / -1", value_div, int32v(INT32_MIN), int32v(-1), "int32 -2147483648"},
        {"int32 -7 mod int32 2", value_mod, int32v(-7), int32v(2), "int32 -1"},
        {"7.5 mod 2", value_mod, number(7.5), number(2), "number 1.500000"},
        {"-7.5 mod 2", value_mod, number(-7.5), number(2), "number -1.500000"},
        {"int32 mod int64", value_mod, int32v(7), int64v(4), "int64 3"},
        {"int64 mod number", value_mod, int64v(7), number(2.5), "number 2.000000"},
        {"\"7\" mod 4", value_mod, str("7"), number(4), "number 3.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        EXPECT_EQ(run(c.op, c.l, c.r), c.expected);
        EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    }
    RValue five = number(5), zero = number(0);
    RValue out{};
    value_div(&out, &five, &zero);
    EXPECT_TRUE(std::isinf(out.real)) << "number division has no zero check";
}

TEST_F(Operators, ErrorsLeaveTheLeftOperandUnchanged) {
    struct Case {
        const char* name;
        BinaryOp op;
        RValue l, r;
        const char* message;
    };
    const Case cases[] = {
        {"\"2\" + 3", value_add, str("2"), number(3), "unable to add a number to string"},
        {"\"ab\" * 3", value_mul, str("ab"), number(3), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"undefined + 1", value_add, kind_only(RValueKind::Undefined), number(1),
         "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"int32 / int32 0", value_div, int32v(1), int32v(0), "divide by zero"},
        {"int64 / int64 0", value_div, int64v(1), int64v(0), "divide by zero"},
        {"1 mod 0", value_mod, number(1), number(0), "unable to mod by 0"},
        {"1 mod NaN", value_mod, number(1), number(NAN), "unable to mod by 0"},
        {"int32 mod int32 0", value_mod, int32v(1), int32v(0), "unable to mod by 0"},
        {"number / ptr", value_div, number(1), kind_only(RValueKind::Ptr), "invalid type for /= lhs=1 (type=0), rhs=null (type=3)"},
        {"int64 mod ptr", value_mod, int64v(1), kind_only(RValueKind::Ptr), "invalid type for %= lhs=1 (type=10), rhs=null (type=3)"},
        {"2 + \"x\"", value_add, number(2), str("x"), "unable to convert string \"x\" to number"},
        {"2 - undefined", value_sub, number(2), kind_only(RValueKind::Undefined), "REAL argument incorrect type undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        RValue l{};
        value_copy_construct(&l, &c.l);
        std::string before = show(l);
        RValue* (*assign)(RValue*, const RValue*) = c.op == value_add   ? value_add_assign
                                                    : c.op == value_sub ? value_sub_assign
                                                    : c.op == value_mul ? value_mul_assign
                                                    : c.op == value_div ? value_div_assign
                                                                        : value_mod_assign;
        assign(&l, &c.r);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], c.message);
        if (std::string(c.name).rfind("2 + \"x\"", 0) != 0 && std::string(c.name) != "2 - undefined") {
            EXPECT_EQ(show(l), before);
        }
        free_value(&l);
    }
}

TEST_F(Operators, ConstantRightSides) {
    RValue v = boolv(true);
    value_add_assign_int(&v, 2);
    EXPECT_EQ(show(v), "bool 3.000000");
    v = int32v(2147483647);
    value_add_assign_int(&v, 1);
    EXPECT_EQ(show(v), "int32 -2147483648");
    v = int32v(1);
    value_add_assign_real(&v, 0.5);
    EXPECT_EQ(show(v), "number 1.500000");
    v = int64v(1);
    value_add_assign_real(&v, 0.5);
    EXPECT_EQ(show(v), "number 1.500000");
    v = int32v(1);
    value_add_assign_int64(&v, 0x100000002LL);
    EXPECT_EQ(show(v), "int32 3") << "the low 32 bits";
    v = number(1);
    value_add_assign_int64(&v, 2);
    EXPECT_EQ(show(v), "number 3.000000");
    v = number(5.7);
    value_or_assign_int64(&v, 2);
    EXPECT_EQ(show(v), "number 7.000000");
    v = int32v(4);
    value_or_assign_int64(&v, 1);
    EXPECT_EQ(show(v), "int32 5");
    EXPECT_TRUE(g_messages.empty());

    RValue s = str("a");
    value_add_assign_int(&s, 1);
    EXPECT_EQ(g_messages.at(0), "unable to add a number to string");
    g_messages.clear();
    value_or_assign_int64(&s, 1);
    EXPECT_EQ(g_messages.at(0), "invalid type for |= lhs=a (type=1), rhs=1 (type=10)");
    g_messages.clear();
    RValue u = kind_only(RValueKind::Undefined);
    value_add_assign_real(&u, 1.5);
    EXPECT_EQ(g_messages.at(0), "invalid type for += lhs=undefined (type=5), rhs=1.50 (type=0)");

    RValue out{};
    RValue three = number(3);
    int_sub_value(&out, 10, &three);
    EXPECT_EQ(show(out), "number 7.000000");
    real_div_value(&out, 1.0, &three);
    EXPECT_DOUBLE_EQ(out.real, 1.0 / 3.0);
    value_sub_int(&out, &three, 5);
    EXPECT_EQ(show(out), "number -2.000000");
    value_add_float(&out, &three, 0.25f);
    EXPECT_EQ(show(out), "number 3.250000");
    RValue i = int32v(3);
    value_add_int64(&out, &i, 4);
    EXPECT_EQ(show(out), "int32 7");
    int_mul_value(&out, 2, &i);
    EXPECT_EQ(show(out), "number 6.000000");
}

TEST_F(Operators, Increments) {
    RValue b = boolv(true);
    value_increment(&b);
    EXPECT_EQ(show(b), "number 2.000000") << "true ++ becomes a number";
    b = boolv(true);
    value_decrement(&b);
    EXPECT_EQ(show(b), "bool 0.000000") << "true -- stays a bool";
    RValue s{};
    RValue_InitString(&s, "41");
    value_increment(&s);
    EXPECT_EQ(show(s), "number 42.000000");
    RValue i = int32v(INT32_MAX);
    value_increment(&i);
    EXPECT_EQ(show(i), "int32 -2147483648");
    value_decrement(&i);
    EXPECT_EQ(show(i), "int32 2147483647");
    RValue w = int64v(-1);
    value_increment(&w);
    EXPECT_EQ(show(w), "int64 0");
    RValue out{};
    RValue n = number(1);
    value_post_increment(&out, &n);
    EXPECT_EQ(show(out), "number 1.000000");
    EXPECT_EQ(show(n), "number 2.000000");
    RValue u = kind_only(RValueKind::Undefined);
    value_decrement(&u);
    EXPECT_EQ(g_messages.at(0), "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST_F(Operators, ComparisonForms) {
    RValue a = number(0.1 + 0.2);
    EXPECT_TRUE(value_equals_int(&a, 0) == false);
    RValue b = number(0.3);
    EXPECT_TRUE(value_equals(&a, &b));
    EXPECT_FALSE(value_not_equals(&a, &b));
    RValue u = kind_only(RValueKind::Undefined);
    RValue z = number(0);
    EXPECT_FALSE(value_equals(&u, &z));
    EXPECT_TRUE(value_not_equals(&u, &z));
    EXPECT_FALSE(value_less(&u, &z)) << "-2 makes every ordering false";
    EXPECT_FALSE(value_greater_equal(&u, &z));
    EXPECT_FALSE(value_less_equal(&u, &z));
    RValue two = number(2);
    EXPECT_TRUE(value_less_int(&two, 3));
    EXPECT_TRUE(value_less_equal_int(&two, 2));
    EXPECT_TRUE(value_greater_int(&two, 1));
    EXPECT_TRUE(value_greater_equal_int(&two, 2));
    EXPECT_TRUE(value_less_real(&two, 2.5));
    EXPECT_TRUE(value_greater_than_real(&two, 1.5));
    EXPECT_FALSE(value_greater_equal_int64_3(&two));
    RValue big = int64v(3);
    EXPECT_TRUE(value_greater_equal_int64_3(&big));
    EXPECT_TRUE(value_equals_int64(&big, 3));
    EXPECT_TRUE(value_not_equals_int64(&big, 4));
    EXPECT_TRUE(value_not_equals_int(&two, 4));
    EXPECT_TRUE(g_messages.empty());
    RValue s = str("abc");
    value_less_int(&s, 10);
    EXPECT_EQ(g_messages.at(0), "unable to convert string \"abc\" to float");
    g_messages.clear();
    EXPECT_FALSE(value_equals_int(&s, 10));
    EXPECT_TRUE(g_messages.empty()) << "equality mode reports nothing";
    // Strings are equal by their bytes, whichever records hold them; a string against a
    // number is parsed as before.
    RValue same = str("abc"), longer = str("abcd"), one = str("1"), empty = str("");
    RValue number_one = number(1);
    EXPECT_TRUE(value_equals(&s, &s));
    EXPECT_TRUE(value_equals(&s, &same));
    EXPECT_FALSE(value_equals(&s, &longer));
    EXPECT_FALSE(value_equals(&longer, &s));
    EXPECT_FALSE(value_equals(&s, &empty));
    EXPECT_TRUE(value_not_equals(&s, &longer));
    EXPECT_TRUE(value_equals(&one, &number_one));
    EXPECT_TRUE(value_equals(&number_one, &one));
}

// Equality of two numbers or two strings is answered without the general comparison: every
// pair gets the comparison's answer, at the usual tolerance and at none.
TEST_F(Operators, EqualityOfNumbersAndStringsIsTheComparisons) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    std::vector<RValue> values;
    for (double d : {0.0, -0.0, 1.0, 1.000001, 1.0001, -1.0, inf, -inf, nan, 1e300, -1e300})
        values.push_back(number(d));
    for (const char* t : {"", "a", "ab", "abc", "1", "1.0"}) values.push_back(str(t));
    values.push_back(values.back());
    const double saved = MathEpsilon;
    for (double epsilon : {saved, 0.0}) {
        MathEpsilon = epsilon;
        for (size_t i = 0; i < values.size(); ++i)
            for (size_t j = 0; j < values.size(); ++j) {
                SCOPED_TRACE(show(values[i]) + " == " + show(values[j]) + " at " + std::to_string(epsilon));
                EXPECT_EQ(value_equals(&values[i], &values[j]),
                          RValue_Compare(&values[i], &values[j], epsilon, k_CompareEquality) == 0);
            }
    }
    MathEpsilon = saved;
    EXPECT_TRUE(g_messages.empty());
}

// String += grows the left text where it lies only when the left value is its text's one
// holder; a shared or literal text is left as it was and the left value gets a text of its
// own. Flags stay, s += s doubles, and a long run of appends keeps every character.
TEST_F(Operators, StringAppendInPlaceOnlyForTheOneHolder) {
    RValue s{};
    RValue_InitString(&s, "ab");
    s.flags = 7;
    RValue x{};
    RValue_InitString(&x, "x");
    RefString* record = s.str;
    for (int i = 0; i < 1000; ++i) value_add_assign(&s, &x);
    EXPECT_EQ(s.str, record) << "the one holder keeps its record";
    EXPECT_EQ(s.flags, 7u);
    ASSERT_EQ(s.str->Length(), 1002);
    EXPECT_EQ(std::string(RValue_GetTextOrEmpty(&s)), "ab" + std::string(1000, 'x'));

    // A second holder: the left value gets its own text; the other keeps the old one.
    RValue other{};
    value_copy_construct(&other, &s);
    value_add_assign(&s, &x);
    EXPECT_NE(s.str, other.str);
    EXPECT_EQ(other.str->Length(), 1002);
    EXPECT_EQ(s.str->Length(), 1003);
    EXPECT_EQ(std::atomic_ref<int32_t>(other.str->m_count).load(), 1);

    // s += s appends the text to itself, also when the block must move.
    RValue t{};
    RValue_InitString(&t, "0123456789");
    for (int i = 0; i < 6; ++i) value_add_assign(&t, &t);
    ASSERT_EQ(t.str->Length(), 640);
    for (int i = 0; i < 640; ++i) ASSERT_EQ(RValue_GetTextOrEmpty(&t)[i], '0' + i % 10) << i;

    // A literal text is never written into.
    static const char k_literal[] = "lit";
    RValue lit{};
    RValue_SetConstString(&lit, k_literal);
    value_add_assign(&lit, &x);
    EXPECT_STREQ(k_literal, "lit");
    EXPECT_STREQ(RValue_GetTextOrEmpty(&lit), "litx");
    EXPECT_FALSE(lit.str->IsLiteral());

    // The two-operand form leaves its left operand alone.
    RValue out{};
    value_add(&out, &other, &x);
    EXPECT_EQ(other.str->Length(), 1002);
    EXPECT_EQ(out.str->Length(), 1003);
    for (RValue* v : {&s, &x, &other, &t, &lit, &out}) free_value(v);
    EXPECT_TRUE(g_messages.empty());
}
