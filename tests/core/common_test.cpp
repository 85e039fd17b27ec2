// Tests of CRC-32, the random generator, powers of two, environment and path texts, and names
// printed escaped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/common.h"
#include "engine/core/crc32.h"
#include "engine/core/memory_manager.h"
#include "engine/core/random.h"
#include "engine/core/rvalue.h"

namespace {

std::string take_text(char* block) {
    std::string s = block != nullptr ? block : "<null>";
    if (block != nullptr) MemoryManager_Free(block);
    return s;
}

TEST(Crc32, RegisterIsTheComplementOfTheStandardCrc) {
    Crc32_InitTable();
    EXPECT_EQ(Crc32_String("abc"), 0xCADBBE3Du);
    // The standard check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(Crc32_String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(Crc32_Update("123456789", 9), ~0xCBF43926u);
}

TEST(Crc32, EmptyNullAndNonPositiveLengthsGiveTheStartRegister) {
    EXPECT_EQ(Crc32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Update("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Update("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Update(nullptr, 3), 0xFFFFFFFFu);
}

TEST(Crc32, CoversZeroBytesInsideTheData) {
    const uint8_t with_zero[] = {'a', 0, 'b'};
    EXPECT_NE(Crc32_Update(with_zero, 3), Crc32_Update(with_zero, 1));
    EXPECT_EQ(Crc32_Update(with_zero, 1), Crc32_String("a"));
}

TEST(Crc32, EightBytesAtATimeGiveTheRegisterOfOneByteAtATime) {
    // The register worked out bit by bit, against every length and start up to a few words, fed
    // whole and in two pieces.
    const auto reference = [](uint32_t reg, const uint8_t* p, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            reg ^= p[i];
            for (int k = 0; k < 8; ++k) reg = (reg & 1u) != 0 ? 0xEDB88320u ^ (reg >> 1) : reg >> 1;
        }
        return reg;
    };
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = uint8_t(i * 151 + 7);
    for (int start = 0; start < 8; ++start) {
        for (int32_t n = 0; n <= 40; ++n) {
            SCOPED_TRACE(std::to_string(start) + " " + std::to_string(n));
            const uint32_t whole = reference(0xFFFFFFFFu, bytes + start, n);
            EXPECT_EQ(Crc32_Update(bytes + start, n), whole);
            const int32_t half = n / 3;
            EXPECT_EQ(Crc32_Continue(Crc32_Update(bytes + start, half), bytes + start + half, n - half), whole);
        }
    }
}

TEST(Random, SeedFillsWordsWithSixteenBitNumbers) {
    EXPECT_EQ(Random_Seed(0), 0u);
    RandomState st{};
    Random_GetState(&st);
    EXPECT_EQ(st.words[0], 38u);
    EXPECT_EQ(st.words[1], 162u);
    EXPECT_EQ(st.words[2], 567u);
    EXPECT_EQ(st.index, 0u);
    EXPECT_EQ(st.seed, 0u);

    EXPECT_EQ(Random_Seed(12345), 12345u);
    Random_GetState(&st);
    EXPECT_EQ(st.words[0], 40352u);
    EXPECT_EQ(st.words[3], 8042u);
    EXPECT_EQ(Random_GetSeed(), 12345u);
    for (uint32_t w : st.words) EXPECT_LE(w, 0xFFFFu);
}

TEST(Random, Well512SequenceAfterSeedZero) {
    // Worked out independently from the generator's recurrence.
    Random_Seed(0);
    const uint32_t expected[] = {0xCF0C5FECu, 0xE6E40FCEu, 0x4D8D590Eu, 0xEE447205u, 0x8CA676E8u};
    for (uint32_t e : expected) EXPECT_EQ(Random_Next(), e);
}

TEST(Random, StateRoundTripReplaysTheSequence) {
    Random_Seed(777);
    for (int i = 0; i < 20; ++i) Random_Next();  // move the index off 0
    RandomState saved{};
    Random_GetState(&saved);
    uint32_t first[40];
    for (uint32_t& v : first) v = Random_Next();
    Random_Seed(1);
    Random_SetState(&saved);
    for (uint32_t v : first) EXPECT_EQ(Random_Next(), v);
    EXPECT_EQ(Random_GetSeed(), 777u);
}

TEST(Random, BelowUsesTheMagnitudeOfTheBound) {
    RandomState st{};
    Random_Seed(42);
    Random_GetState(&st);
    uint32_t positive[50];
    for (uint32_t& v : positive) {
        v = Random_Below(6);
        EXPECT_LT(v, 6u);
    }
    Random_SetState(&st);
    for (uint32_t v : positive) EXPECT_EQ(Random_Below(-6), v);

    Random_SetState(&st);
    uint32_t raw = Random_Next();
    Random_SetState(&st);
    EXPECT_EQ(Random_Below(INT32_MIN), raw % 0x80000000u);
    // A bound of 0 answers 0 and does not move the sequence.
    Random_SetState(&st);
    EXPECT_EQ(Random_Below(0), 0u);
    EXPECT_EQ(Random_Next(), raw);
}

TEST(Random, RealScalesTheNextWord) {
    RandomState st{};
    Random_Seed(9);
    Random_GetState(&st);
    uint32_t raw = Random_Next();
    Random_SetState(&st);
    EXPECT_DOUBLE_EQ(Random_Real(1.0), raw / 4294967296.0);
    Random_SetState(&st);
    EXPECT_DOUBLE_EQ(Random_Real(10.0), raw / 4294967296.0 * 10.0);
    for (int i = 0; i < 1000; ++i) {
        double r = Random_Real(3.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 3.0);
    }
}

TEST(NextPowerOfTwo, Table) {
    struct Case {
        uint32_t n, expected;
    };
    const Case cases[] = {{0, 0},    {1, 1},     {2, 2},          {3, 4},          {17, 32},
                          {64, 64},  {65, 128},  {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.expected);
    }
}

TEST(PathGetDirectory, Table) {
    struct Case {
        const char* path;
        bool keep;
        const char* expected;
    };
    const Case cases[] = {
        {"dir/file.txt", false, "dir"},
        {"dir/file.txt", true, "dir/"},
        {"a\\b\\c.txt", false, "a\\b"},
        {"a\\b\\c.txt", true, "a\\b\\"},
        {"a/b\\c", false, "a/b"},
        {"a\\b/c", true, "a\\b/"},
        {"file.txt", false, ""},
        {"file.txt", true, ""},
        {"/file", false, ""},
        {"/file", true, "/"},
        {"dir/", false, "dir"},
        {"", true, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path != nullptr ? c.path : "<null>") + (c.keep ? " keep" : ""));
        EXPECT_EQ(take_text(Path_GetDirectory(c.path, c.keep)), c.expected);
    }
}

TEST(RValueSetDirectory, AppendsASeparatorOnlyWhenMissing) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"/home/me/save", "/home/me/save/"},
                          {"/home/me/save/", "/home/me/save/"},
                          {"C:\\games\\", "C:\\games\\"},
                          {"rel", "rel/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RValue v;
        value_from_real(&v, 3.0);
        RValue_SetDirectory(&v, c.path);
        ASSERT_EQ(v.kind & k_RValueKindMask, static_cast<uint32_t>(RValueKind::String));
        EXPECT_STREQ(RValue_GetTextOrNull(&v), c.expected);
        free_value(&v);
    }
}

TEST(GetEnvUTF8, ReadsSetVariablesAndAnswersNullOtherwise) {
    ASSERT_EQ(setenv("KILNARY_TEST_ENV", "h\xC3\xA9llo", 1), 0);
    EXPECT_EQ(take_text(GetEnvUTF8("KILNARY_TEST_ENV")), "h\xC3\xA9llo");
    ASSERT_EQ(setenv("KILNARY_TEST_ENV", "", 1), 0);
    EXPECT_EQ(take_text(GetEnvUTF8("KILNARY_TEST_ENV")), "");
    unsetenv("KILNARY_TEST_ENV");
    EXPECT_EQ(GetEnvUTF8("KILNARY_TEST_ENV"), nullptr);
    EXPECT_EQ(GetEnvUTF8(nullptr), nullptr);
}

TEST(CommonStubs, StubAndDummyConsoleAnswerAsDocumented) {
    EXPECT_FALSE(StubReturnsFalse());
    DummyConsole* console = new DummyConsole();
    EXPECT_TRUE(console->IsOpen());
    console->Output("%d lines swallowed\n", 3);
    console->Print("nothing");
    delete console;
}

TEST(TextEscaped, ControlBytesAndBackslashesBecomeVisibleSoANameIsOneLine) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain/name.win", "plain/name.win"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\rcr", "tab\\there\\rcr"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays as it is
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Text_Escaped(c.in), c.out);
    }
}

}  // namespace
