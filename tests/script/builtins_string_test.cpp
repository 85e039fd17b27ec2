// The string built-ins and the UTF-8 helpers: formatting, characters and bytes, deletion
// with negative positions, searching, trimming with and without sets, splitting and joining.
#include "engine/script/string_utf8.h"
#include "tests/script/builtins_fixture.h"
#include "tests/support/peak_memory.h"

using namespace builtintest;

namespace {

using Texts = std::vector<std::string>;

TEST(Utf8Helpers, DecodeEncodeAndCount)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, U+1F600
    EXPECT_EQ(Utf8_Length(text), 4);
    const char* cursor = text;
    std::vector<uint32_t> points;
    while (*cursor) points.push_back(Utf8_GetChar(&cursor));
    EXPECT_EQ(points, (std::vector<uint32_t>{0x61, 0xE9, 0x20AC, 0x1F600}));
    std::string round;
    for (uint32_t c : points) Utf8_Append(round, c);
    EXPECT_EQ(round, text);
    EXPECT_LT(Utf8_CompareN("abc", "abd", 3), 0);
    EXPECT_EQ(Utf8_CompareN("abc", "abd", 2), 0);
    EXPECT_EQ(Utf8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_STREQ(Utf8_FindLastOf("a/b\\c", '/', '\\'), "\\c");
    EXPECT_EQ(Utf8_FindLastOf("abc", '/', '\\'), nullptr);
    EXPECT_TRUE(Utf8_IsWhiteSpace("\xC2\xA0"));  // no-break space
    EXPECT_TRUE(Utf8_IsWhiteSpace("\xE3\x80\x80"));
    EXPECT_FALSE(Utf8_IsWhiteSpace("x"));
    // A first byte promising more bytes than the text has never walks past the terminator.
    EXPECT_EQ(String_CharAt("\xF0", 1), "\xF0");
    EXPECT_EQ(String_Copy("a\xE2", 1, 5), "a\xE2");
}

class StringBuiltins : public BuiltinsTest {};

struct Row {
    const char* name;
    std::vector<Val> args;
    const char* expected;
};

void run_rows(StringBuiltins* t, std::vector<Row>& rows)
{
    for (Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " -> " << r.expected);
        EXPECT_EQ(t->CallText(r.name, r.args), r.expected);
    }
}

// A string whose text was null at creation is the empty text wherever a text is made of it:
// alone, as a placeholder's value, inside an array, and beside an empty string.
TEST_F(StringBuiltins, ATextNullAtCreationPrintsAsNothing)
{
    Val null_text;
    RValue_SetConstString(&null_text.v, nullptr);
    ASSERT_EQ(null_text.v.str->m_text, nullptr);
    EXPECT_EQ(CallText("string", {null_text}), "");
    EXPECT_EQ(CallText("string", {"[{0}]", null_text}), "[]");
    EXPECT_EQ(CallText("string", {Val::Array({null_text, "a"})}), "[ \"\",\"a\" ]");
    EXPECT_EQ(Call("string_length", {null_text}).Num(), 0);
    const Val empty("");
    EXPECT_EQ(RValue_Compare(&null_text.v, &empty.v, 0.0, k_CompareEquality), 0) << "equal to the empty text";
}

TEST_F(StringBuiltins, FormattingAndCharacters)
{
    std::vector<Row> rows = {
        {"string", {"{1} {0}", "a", "b"}, "b a"},
        {"string", {"{2}", "a"}, "{2}"},
        {"string", {"x", 1}, "x"},
        {"string", {"{1}{10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"}, "1ten"},
        {"string", {2.5}, "2.50"},
        // Whole numbers print as integers across the int64 range, -0 as 0; past it, and for
        // anything not whole, with two decimals.
        {"string", {0}, "0"},
        {"string", {-0.0}, "0"},
        {"string", {-42}, "-42"},
        {"string", {99999}, "99999"},
        {"string", {1e18}, "1000000000000000000"},
        {"string", {-9223372036854775808.0}, "-9223372036854775808"},
        {"string", {9223372036854775808.0}, "9223372036854775808.00"},
        {"string", {-0.25}, "-0.25"},
        {"string", {"h\xC3\xA9llo"}, "h\xC3\xA9llo"},
        {"string", {""}, ""},
        {"string_ext", {"{0}{0}", Val::Array({"ab"})}, "abab"},
        {"string_format", {3.14159, 5, 2}, "    3.14"},
        {"string_format", {7, 3, 0}, "  7"},
        {"string_format", {"abc", 5, 2}, "abc"},
        {"string_format", {-1.5, -3, 1}, "-1.5"},
        {"chr", {233}, "\xC3\xA9"},
        {"chr", {0}, ""},
        {"ansi_char", {0x1E9}, "\xE9"},
        {"string_char_at", {"h\xC3\xA9llo", 2}, "\xC3\xA9"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_copy", {"abcdef", 2, 3}, "bcd"},
        {"string_copy", {"abc", 5, 2}, ""},
        {"string_copy", {"abc", -4, 2}, "ab"},
        {"string_insert", {"X", "abc", 10}, "abcX"},
        {"string_insert", {"X", "abc", 2}, "aXbc"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", -1}, ""},
        {"string_lower", {"\xC3\x89" "AbC"}, "\xC3\xA9" "abc"},
        {"string_upper", {"abc\xC3\xA9"}, "ABC\xC3\x89"},
        {"string_letters", {"a1-b2\xC3\xA9"}, "ab"},
        {"string_digits", {"a1-b2"}, "12"},
        {"string_lettersdigits", {"a1-b2!"}, "a1b2"},
        {"string_hash_to_newline", {"a#b\\#c"}, "a\r\nb#c"},
        {"string_set_byte_at", {"abc", 1, 65}, "Abc"},
        {"string_set_byte_at", {"abc", 2, 0}, "a"},
    };
    run_rows(this, rows);
    EXPECT_TRUE(Errors().empty());
    Call("string_set_byte_at", {"abc", 4, 65});
    EXPECT_EQ(LastError(), "string_set_byte_at : index beyond end of string");
    Call("string_ext", {5, Val::Array({})});
    EXPECT_EQ(LastError(), "string_ext :: argument 0 is not a string");
    Call("string_ext", {"x", 5});
    EXPECT_EQ(LastError(), "string_ext :: argument 1 is not an array");
}

// Reading a few characters of a long text touches only those: no copy of the whole text is made
// on the way (a 200-MiB text once cost 200 MiB more and a long frame for sixty characters).
TEST_F(StringBuiltins, AFewCharactersOfALongTextCostNoCopyOfIt)
{
    constexpr uint64_t k_size = 64ull << 20;
    Val big = Call("string_repeat", {"x", double(k_size)});
    ASSERT_EQ(Call("string_byte_length", {big}).Num(), double(k_size));
    struct Case {
        const char* name;
        std::vector<Val> args;
        std::string expected;
    } cases[] = {
        {"string_copy", {big, 1, 60}, std::string(60, 'x')},
        {"string_char_at", {big, 5}, "x"},
        {"string_ord_at", {big, 5}, "120"},
        {"string_byte_at", {big, 5}, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        const uint64_t growth = peak_memory::GrowthDuring([&] { got = CallText(c.name, c.args); });
        EXPECT_EQ(got, c.expected);
        EXPECT_LT(growth, k_size / 16) << "bytes more at the highest";
    }
}

TEST_F(StringBuiltins, NumbersOfCharactersAndBytes)
{
    struct NumRow {
        const char* name;
        std::vector<Val> args;
        double expected;
    } rows[] = {
        {"string_length", {"h\xC3\xA9llo"}, 5},
        {"string_byte_length", {"h\xC3\xA9llo"}, 6},
        {"ord", {""}, 0},
        {"ord", {"\xE2\x82\xAC"}, 0x20AC},
        {"string_ord_at", {"abc", 4}, 0},
        {"string_ord_at", {"abc", 5}, -1},
        {"string_ord_at", {"abc", -3}, 'a'},
        {"string_byte_at", {"h\xC3\xA9", 2}, 0xC3},
        {"string_byte_at", {"abc", 99}, 'c'},
        {"string_byte_at", {"abc", -5}, 'a'},
        {"string_byte_at", {"", 1}, 0},  // the empty text has no byte to clamp to
        {"string_byte_at", {"", 0}, 0},
    };
    for (NumRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Call(r.name, r.args).Num(), r.expected);
    }
}

TEST_F(StringBuiltins, DeleteCountsNegativePositionsFromTheEnd)
{
    std::vector<Row> rows = {
        {"string_delete", {"abcdef", 2, 2}, "adef"},
        {"string_delete", {"abcdef", -1, -2}, "abcd"},
        {"string_delete", {"abcdef", -1, 1}, "abcde"},
        {"string_delete", {"abc", 0, 1}, "bc"},
        {"string_delete", {"abc", 4, -2}, "ab"},
        {"string_delete", {"abc", 9, 1}, "abc"},
        {"string_delete", {"abc", 2, 0}, "abc"},
        {"string_delete", {"h\xC3\xA9llo", 2, 2}, "hlo"},
        {"string_delete", {"abc", -10, 2}, "c"},
    };
    run_rows(this, rows);
}

TEST_F(StringBuiltins, SearchingCountingAndReplacing)
{
    struct NumRow {
        const char* name;
        std::vector<Val> args;
        double expected;
    } rows[] = {
        {"string_pos", {"lo", "hello"}, 4},
        {"string_pos", {"", "abc"}, 1},
        {"string_pos", {"x", ""}, 0},
        {"string_pos", {"l", "h\xC3\xA9llo"}, 3},
        {"string_pos_ext", {"l", "hello", 4}, 4},
        {"string_pos_ext", {"l", "hello", -1}, 0},
        {"string_pos_ext", {"l", "hello", 0}, 3},
        {"string_pos_ext", {"l", "hello", 9}, 0},
        {"string_last_pos", {"l", "hello"}, 4},
        {"string_last_pos", {"h", "h\xC3\xA9"}, 1},
        {"string_last_pos", {"", ""}, 0},
        {"string_last_pos_ext", {"l", "hello", 3}, 3},
        {"string_last_pos_ext", {"l", "hello", 9}, 4},
        {"string_last_pos_ext", {"h", "hello", 0}, 0},
        {"string_last_pos_ext", {"l", "hello", -2}, 0},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"abcd", "abc"}, 0},
    };
    for (NumRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " " << r.expected);
        EXPECT_EQ(Call(r.name, r.args).Num(), r.expected);
    }
    std::vector<Row> texts = {
        {"string_replace", {"aaa", "a", "b"}, "baa"},
        {"string_replace_all", {"aaaa", "aa", "b"}, "bb"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"a-b-c", "-", "--"}, "a--b--c"},
        {"string_replace_all", {"\xC3\xA9x\xC3\xA9", "\xC3\xA9", "e"}, "exe"},
    };
    run_rows(this, texts);
    EXPECT_TRUE(Call("string_starts_with", {"hello", "he"}).Num());
    EXPECT_TRUE(Call("string_starts_with", {"hello", ""}).Num());
    EXPECT_FALSE(Call("string_starts_with", {"he", "hello"}).Num());
    EXPECT_TRUE(Call("string_ends_with", {"hello", "llo"}).Num());
    EXPECT_FALSE(Call("string_ends_with", {"hello", "hel"}).Num());
}

TEST_F(StringBuiltins, TrimmingWithAndWithoutASet)
{
    std::vector<Row> rows = {
        {"string_trim", {"  a b\xC2\xA0"}, "a b"},
        {"string_trim", {" \t\n"}, ""},
        {"string_trim_start", {"  a "}, "a "},
        {"string_trim_end", {"  a \xE3\x80\x80"}, "  a"},
        {"string_trim", {"abab-ab", Val::Array({"ab"})}, "-"},
        {"string_trim_start", {"xyxyz", Val::Array({"y", "x"})}, "z"},
        {"string_trim_end", {"zab", Val::Array({"b", "a"})}, "z"},
        {"string_trim", {"abab", Val::Array({"ab"})}, ""},
        // An empty piece would match everywhere; the trim still ends.
        {"string_trim", {"--a--", Val::Array({"", "-"})}, "a"},
        {"string_trim_start", {"ab", Val::Array({""})}, "ab"},
        {"string_trim_end", {"ab", Val::Array({"", ""})}, "ab"},
    };
    run_rows(this, rows);
    EXPECT_TRUE(Errors().empty());

    ExpectErrors({
        {"string_trim", {}, "string_trim :: function expects either 1 or 2 arguments"},
        {"string_trim_start", {"a", Val::Array({}), 3}, "string_trim_start:: function expects either 1 or 2 arguments"},
        {"string_trim_end", {"a", Val::Array({"x", 1})}, "string_trim_end :: argument1 should be an array of strings"},
        {"string_trim", {"a", Val::Array({1})}, "string_trim :: argument1 should be an array of strings"},
        {"string_trim", {"a", "b"}, "string_trim :: argument 1 is not an array"},
    });
}

TEST_F(StringBuiltins, SplittingIntoArrays)
{
    struct SplitRow {
        const char* name;
        std::vector<Val> args;
        Texts expected;
    } rows[] = {
        {"string_split", {"a,,b", ","}, {"a", "", "b"}},
        {"string_split", {"a,,b", ",", Val::Bool(true)}, {"a", "b"}},
        {"string_split", {"a,b,c", ",", Val::Bool(false), 1}, {"a", "b,c"}},
        {"string_split", {"abc", ""}, {"abc"}},
        {"string_split", {"", ","}, {""}},
        {"string_split", {"", ",", Val::Bool(true)}, {}},
        {"string_split", {"a::b::", "::"}, {"a", "b", ""}},
        {"string_split", {"a,b", ",", Val::Bool(false), 0}, {"a,b"}},
        {"string_split", {"\xC3\xA9,\xC3\xA9", ","}, {"\xC3\xA9", "\xC3\xA9"}},
        {"string_split_ext", {"a-b_c", Val::Array({"-", "_"})}, {"a", "b", "c"}},
        {"string_split_ext", {"a-_b", Val::Array({"-", "_"}), Val::Bool(true)}, {"a", "b"}},
        {"string_split_ext", {"abc", Val::Array({})}, {"abc"}},
        {"string_split_ext", {"abc", Val::Array({"", ""})}, {"abc"}},
        {"string_split_ext", {"a--b", Val::Array({"--", "-"})}, {"a", "b"}},
    };
    for (SplitRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Call(r.name, r.args).Texts(), r.expected);
    }
    // With no splits allowed the result holds the argument itself, not its text.
    Val whole = Call("string_split", {12, ",", Val::Bool(false), -1});
    ASSERT_EQ(whole.Length(), 1);
    EXPECT_EQ(whole.At(0).Num(), 12);
    Call("string_split_ext", {"a", "-"});
    EXPECT_EQ(LastError(), "string_split_ext :: argument 1 is not an array");
}

TEST_F(StringBuiltins, JoiningAndConcatenating)
{
    std::vector<Row> rows = {
        {"string_join", {"-"}, ""},
        {"string_join", {"-", "a", 1, "c"}, "a-1-c"},
        {"string_join_ext", {"-", Val::Array({"a", "b", "c"}), -1, -2}, "c-b"},
        {"string_join_ext", {"-", Val::Array({"a", "b", "c"}), 5}, ""},
        {"string_concat", {"a", 1, "b"}, "a1b"},
        {"string_concat_ext", {Val::Array({"a", "b"})}, "ab"},
        {"string_concat_ext", {Val::Array({"a", "b", "c"}), 1}, "bc"},
    };
    run_rows(this, rows);
    EXPECT_TRUE(Errors().empty());
    Call("string_concat");
    EXPECT_EQ(LastError(), "string_concat :: needs at least 1 argument to operate on");
    Call("string_concat_ext", {"a"});
    EXPECT_EQ(LastError(), "string_build_ext :: argument 0 is not an array");
    Call("string_join_ext", {"-", "a"});
    EXPECT_EQ(LastError(), "string_build_ext :: argument 1 is not an array");
}

std::vector<std::string> g_seen;

void record_character(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc == 2) g_seen.push_back(RValue_TextOf(&args[0]) + "@" + RValue_TextOf(&args[1]));
}

TEST_F(StringBuiltins, ForeachCallsPerCharacterInWalkOrder)
{
    Builtin_Register("t_char", record_character, 2);
    Val f(Builtin_IndexOf("t_char"));
    struct Case {
        std::vector<Val> args;
        Texts expected;
    } cases[] = {
        {{"abc", f}, {"a@1", "b@2", "c@3"}},
        {{"abc", f, -1, -2}, {"c@3", "b@2"}},
        {{"h\xC3\xA9y", f, 2, 1}, {"\xC3\xA9@2"}},
        {{"abc", f, 4, -2}, {"@4", "c@3"}},  // backward from past the end: the empty string first
        {{"abc", f, 9}, {}},
        {{"", f}, {}},
    };
    for (Case& c : cases) {
        g_seen.clear();
        Call("string_foreach", c.args);
        EXPECT_EQ(g_seen, c.expected);
    }
}

} // namespace
