// The high-score table: the order of adds, the file's bytes, and loading files whose name
// lengths point outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runner/high_score.h"

namespace {

class HighScoreTest : public ::testing::Test {
protected:
    // The table alone: nothing here loads or saves the file.
    void SetUp() override
    {
        HighScore_Free();
        HighScore_Reset();
    }
    void TearDown() override { HighScore_Free(); }

    // Names and scores of every place, "name:score" each.
    static std::vector<std::string> Places()
    {
        std::vector<std::string> out;
        for (int32_t p = 1; p <= k_HighScorePlaces; ++p)
            out.push_back(HighScore_GetName(p) + ":" + std::to_string(HighScore_GetValue(p)));
        return out;
    }
    static std::vector<std::string> Expect(std::vector<std::string> top)
    {
        while (top.size() < size_t(k_HighScorePlaces)) top.push_back("<nobody>:0");
        return top;
    }
};

void put(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

TEST_F(HighScoreTest, AnEqualScoreGoesBelowAndOnlyHigherScoresEnter)
{
    HighScore_Add("first", 0);
    EXPECT_FALSE(HighScore_Changed());  // 0 is not above the cleared table's 0
    HighScore_Add("first", 100);
    HighScore_Add("second", 50);
    HighScore_Add("third", 100);
    EXPECT_TRUE(HighScore_Changed());
    EXPECT_EQ(Places(), Expect({"first:100", "third:100", "second:50"}));
    struct Case {
        int32_t place;
        const char* name;
        int32_t score;
    } outside[] = {{0, "", 0}, {11, "", 0}, {-1, "", 0}};
    for (const Case& c : outside) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(HighScore_GetName(c.place), c.name);
        EXPECT_EQ(HighScore_GetValue(c.place), c.score);
    }
    HighScore_Clear();
    EXPECT_EQ(Places(), Expect({}));
}

TEST_F(HighScoreTest, ElevenRisingScoresKeepTheTenHighest)
{
    for (int i = 1; i <= 11; ++i) HighScore_Add(("p" + std::to_string(i)).c_str(), i * 10);
    std::vector<std::string> top;
    for (int i = 11; i >= 2; --i) top.push_back("p" + std::to_string(i) + ":" + std::to_string(i * 10));
    EXPECT_EQ(Places(), top);
}

TEST_F(HighScoreTest, TheFileIsPaddedToFourAndCarriesItsLength)
{
    HighScore_Add("Abcde", 300);   // 5 bytes: three padding bytes
    HighScore_Add("Wxyz", -7);     // not above 0: stays out
    HighScore_Add("Wxyz", 7);      // 4 bytes: none
    std::vector<uint8_t> expected = {'H', 'I', 'S', 'C'};
    put(expected, 0);
    const auto entry = [&](const std::string& name, int32_t score) {
        put(expected, uint32_t(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
        expected.insert(expected.end(), (4 - name.size() % 4) % 4, 0xF0);
        put(expected, uint32_t(score));
    };
    entry("Abcde", 300);
    entry("Wxyz", 7);
    for (int i = 2; i < k_HighScorePlaces; ++i) entry("<nobody>", 0);
    const uint32_t total = uint32_t(expected.size());
    for (int i = 0; i < 4; ++i) expected[4 + size_t(i)] = uint8_t(total >> (8 * i));

    const std::vector<uint8_t> bytes = HighScore_Serialise();
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes[8 + 4 + 5], 0xF0);
    EXPECT_EQ(bytes[8 + 4 + 7], 0xF0);

    // Read back into a cleared table: the same places.
    const std::vector<std::string> before = Places();
    HighScore_Clear();
    EXPECT_TRUE(HighScore_Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(Places(), before);
}

TEST_F(HighScoreTest, ANameTooLongForTheLoaderIsCutOnSavingAtACharacter)
{
    std::string name(255, 'a');
    name += "\xC3\xA9";  // a two-byte character across the limit
    HighScore_Add(name.c_str(), 9);
    HighScore_Add("next", 8);
    const std::vector<uint8_t> bytes = HighScore_Serialise();
    HighScore_Clear();
    ASSERT_TRUE(HighScore_Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(HighScore_GetName(1), std::string(255, 'a'));
    EXPECT_EQ(HighScore_GetName(2), "next");  // the places below still load
}

// A file whose second entry's name length is bad: the reading stops there, the first entry is
// taken and the places from the second keep what they held. Each file is its own allocation of
// exactly its size, so a read past the end shows under the address sanitizer.
TEST_F(HighScoreTest, BadNameLengthsEndTheLoadingWithoutReadingPastTheFile)
{
    struct Case {
        const char* what;
        uint32_t length;  // of the second entry's name
        size_t tail;      // bytes after that length field
    } cases[] = {
        {"negative", 0xFFFFFFFCu, 8},
        {"most negative", 0x80000000u, 8},
        {"beyond the bytes left", 200, 8},
        {"above the limit", 300, 304},
        {"score cut short", 4, 6},
        {"padding cut short", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HighScore_Reset();
        HighScore_Add("kept", 5);
        std::vector<uint8_t> file = {'H', 'I', 'S', 'C'};
        put(file, 0);
        put(file, 3);
        file.insert(file.end(), {'N', 'e', 'w', 0xF0});
        put(file, 77);
        put(file, c.length);
        file.insert(file.end(), c.tail, 'x');
        const uint32_t total = uint32_t(file.size());
        for (int i = 0; i < 4; ++i) file[4 + size_t(i)] = uint8_t(total >> (8 * i));
        auto* exact = new uint8_t[file.size()];
        std::memcpy(exact, file.data(), file.size());
        EXPECT_TRUE(HighScore_Parse(exact, file.size()));
        delete[] exact;
        EXPECT_EQ(Places(), Expect({"New:77", "<nobody>:0"}));
    }
}

TEST_F(HighScoreTest, FilesThatAreNotHighScoreFilesLeaveTheTable)
{
    HighScore_Add("kept", 5);
    std::vector<uint8_t> good = HighScore_Serialise();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", {'H', 'I', 'S'}},
        {"wrong magic", {'H', 'I', 'S', 'X', 8, 0, 0, 0}},
        {"shorter than its stored length", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(HighScore_Parse(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(Places(), Expect({"kept:5"}));
    }
    // An empty name loads as absent and reads as the empty string.
    std::vector<uint8_t> file = {'H', 'I', 'S', 'C'};
    put(file, 16);
    put(file, 0);
    put(file, 42);
    EXPECT_TRUE(HighScore_Parse(file.data(), file.size()));
    EXPECT_EQ(HighScore_GetName(1), "");
    EXPECT_EQ(HighScore_GetValue(1), 42);
}

}  // namespace
