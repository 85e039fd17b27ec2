// The TAGS and LANG readers over chunks written by datapack's writers (the layouts, checked
// counts and offsets, versions), and the tag manager's queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runner/language.h"
#include "engine/runner/tags.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/tags_lang_writer.h"

namespace {

struct Chunk {
    std::vector<uint8_t> file;
    uint32_t begin = 0, length = 0;
    uint32_t word(uint32_t i) const
    {
        uint32_t v = 0;
        std::memcpy(&v, &file[begin + 4 * i], 4);
        return v;
    }
    void set_word(uint32_t i, uint32_t v) { std::memcpy(&file[begin + 4 * i], &v, 4); }
};

// The file's bytes and where the chunk's payload lies.
template <typename Write>
Chunk written(const char* tag, Write write)
{
    datapack::DataFileWriter writer;
    write(writer);
    Chunk c;
    std::string error;
    EXPECT_TRUE(writer.finish(&c.file, &error)) << error;
    for (size_t at = 8; at + 8 <= c.file.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &c.file[at + 4], 4);
        if (std::memcmp(&c.file[at], tag, 4) == 0) {
            c.begin = uint32_t(at + 8);
            c.length = length;
            break;
        }
        at += 8 + length;
    }
    return c;
}

Chunk two_languages()
{
    return written("LANG", [](datapack::DataFileWriter& w) {
        datapack::write_lang_chunk(w, {"k1", "k2", "k3"},
                                   {{"English", "en", {"e1", "e2", "e3"}}, {"Deutsch", "de", {"d1", "", "d3"}}});
    });
}

TEST(Languages, LanguageOneSecondTextIsPayloadWordFourteen)
{
    Chunk c = written("LANG", [](datapack::DataFileWriter& w) {
        datapack::write_lang_chunk(w, {"k1", "k2", "k3"},
                                   {{"English", "en", {"e1", "e2", "e3"}}, {"Deutsch", "de", {"d1", "d2", "d3"}}});
    });
    ASSERT_NE(c.length, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&c.file[c.word(14)]), "d2");
    ASSERT_TRUE(Language_Load(c.file.data(), uint32_t(c.file.size()), c.begin, c.length));
    EXPECT_EQ(LanguageTable_Current(), 0);
    EXPECT_STREQ(LanguageTable_Text(1, 1), "d2");
    EXPECT_STREQ(LanguageTable_Name(1), "Deutsch");
    EXPECT_STREQ(LanguageTable_Region(0), "en");
    EXPECT_STREQ(LanguageTable_EntryName(2), "k3");
    LanguageTable_Reset();
}

TEST(Languages, AZeroOffsetIsANullTextAndLeavesTheOthers)
{
    Chunk c = two_languages();
    ASSERT_TRUE(Language_Load(c.file.data(), uint32_t(c.file.size()), c.begin, c.length));
    EXPECT_EQ(LanguageTable_Text(1, 1), nullptr);
    EXPECT_STREQ(LanguageTable_Text(1, 2), "d3");
    EXPECT_EQ(LanguageTable_Text(2, 0), nullptr) << "outside the table";
    LanguageTable_Reset();
}

TEST(Languages, CountsAndOffsetsThatDoNotFitLoadNothing)
{
    const struct {
        const char* what;
        uint32_t word, value;
        bool accepted;
        int32_t current;
    } cases[] = {
        {"no entries", 2, 0, true, -1},
        {"negative languages", 1, uint32_t(-3), true, -1},
        {"languages past the chunk", 1, 3, false, -1},
        {"a huge product", 1, 0x10000000, false, -1},
        {"entries past the chunk", 2, 0x40000000, false, -1},
        {"a text outside the file", 14, 0xFFFFFF00, false, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Chunk c = two_languages();
        c.set_word(k.word, k.value);
        EXPECT_EQ(Language_Load(c.file.data(), uint32_t(c.file.size()), c.begin, c.length), k.accepted);
        EXPECT_EQ(LanguageTable_Current(), k.current);
        EXPECT_EQ(LanguageTable_Count(), 0);
        EXPECT_EQ(LanguageTable_Text(0, 0), nullptr);
    }
    Chunk c = two_languages();
    EXPECT_FALSE(Language_Load(c.file.data(), uint32_t(c.file.size()), c.begin, 8)) << "a cut header";
    LanguageTable_Reset();
}

Chunk tagged()
{
    return written("TAGS", [](datapack::DataFileWriter& w) {
        datapack::write_tags_chunk(w, {{TagManager::Key(0, 1), {"red", "round"}},
                                       {TagManager::Key(3, 3), {"round"}},
                                       {TagManager::Key(0, 1), {"blue"}}});
    });
}

std::vector<std::string> tags_of(int32_t index, int32_t kind)
{
    std::vector<std::string> out;
    if (const auto* list = TagManager::GetTags(index, kind))
        for (TagManager::Tag t : *list) out.push_back(*t);
    return out;
}

TEST(Tags, TheChunkGivesEachAssetItsListAndARepeatedKeyReplacesIt)
{
    Chunk c = tagged();
    ASSERT_TRUE(Tags_Load(c.file.data(), uint32_t(c.file.size()), c.begin, c.length));
    EXPECT_EQ(tags_of(0, 1), (std::vector<std::string>{"blue"}));
    EXPECT_EQ(tags_of(3, 3), (std::vector<std::string>{"round"}));
    // Tags of the name list are known even where no asset carries them any more.
    EXPECT_EQ(TagManager::InternTags({"red", "green"}, false).size(), 1u);
    EXPECT_EQ(TagManager::GetAssetKeys({"round"}, -1), (std::vector<uint32_t>{TagManager::Key(3, 3)}));
    EXPECT_TRUE(TagManager::GetAssetKeys({"round"}, 1).empty());
    TagManager::Reset();
}

TEST(Tags, AChunkThatDoesNotFitOrOfAnotherVersionLoadsNothing)
{
    const struct {
        const char* what;
        uint32_t word, value;
    } cases[] = {
        {"version 2", 0, 2},
        {"tag count past the chunk", 1, 0x7FFFFFFF},
        {"asset count past the chunk", 5, 1000},
        {"a tag text outside the file", 2, 0xFFFFFF00},
        {"an asset record outside the file", 6, 0xFFFFFF00},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Chunk c = tagged();
        ASSERT_EQ(c.word(1), 3u) << "three names: red, round, blue";
        c.set_word(k.word, k.value);
        EXPECT_FALSE(Tags_Load(c.file.data(), uint32_t(c.file.size()), c.begin, c.length));
        EXPECT_EQ(TagManager::GetTags(0, 1), nullptr);
        EXPECT_TRUE(TagManager::InternTags({"red"}, false).empty());
    }
    TagManager::Reset();
}

TEST(Tags, QueriesOnAssetsWithAndWithoutLists)
{
    TagManager::Reset();
    EXPECT_TRUE(TagManager::AddTags(1, 1, {"a", "", "b"}));
    EXPECT_EQ(tags_of(1, 1), (std::vector<std::string>{"a", "b"})) << "an empty text is no tag";
    EXPECT_FALSE(TagManager::AddTags(-1, 1, {"a"}));
    const struct {
        const char* what;
        int32_t index;
        std::vector<std::string> tags;
        bool all, answer;
    } cases[] = {
        {"every of none, with a list", 1, {}, true, true},
        {"every of none, without a list", 2, {}, true, false},
        {"any of none", 1, {}, false, false},
        {"a tag nobody had", 1, {"zzz"}, true, false},
        {"every of a, b", 1, {"a", "b"}, true, true},
        {"any of b, zzz", 1, {"b", "zzz"}, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(TagManager::HasTags(k.index, 1, k.tags, k.all), k.answer);
    }
    EXPECT_TRUE(TagManager::InternTags({"zzz"}, false).empty()) << "queries create no tags";
    EXPECT_TRUE(TagManager::ClearTags(1, 1));
    EXPECT_TRUE(TagManager::HasTags(1, 1, {}, true)) << "a cleared asset keeps its (empty) list";
    EXPECT_FALSE(TagManager::ClearTags(2, 1));
    TagManager::Reset();
}

}  // namespace
