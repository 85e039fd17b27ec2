// NameTable: names to ids, set, added, found and cleared, through growth and with names that
// share prefixes or hashes' low bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/name_table.h"

TEST(NameTable, FindsWhatWasSetAndNothingElse) {
    NameTable t;
    int32_t id = -7;
    EXPECT_FALSE(t.Find("x", &id));
    EXPECT_EQ(id, -7) << "a miss leaves the id alone";
    t.Set("x", 1);
    t.Set("xx", 2);
    t.Set("", 3);
    EXPECT_TRUE(t.Find("x", &id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(t.Find("xx", &id));
    EXPECT_EQ(id, 2);
    EXPECT_TRUE(t.Find("", &id));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(t.Find("x ", &id));
    EXPECT_FALSE(t.Find(nullptr, &id));
    t.Set("x", 10);  // Set replaces
    EXPECT_TRUE(t.Find("x", &id));
    EXPECT_EQ(id, 10);
    EXPECT_EQ(t.Add("x", 20), 10) << "Add keeps the id a name has";
    EXPECT_EQ(t.Add("y", 21), 21);
    EXPECT_EQ(t.Size(), 4u);
}

// The table copies its names: the caller's buffer may change or go away.
TEST(NameTable, KeepsItsOwnCopyOfEachName) {
    NameTable t;
    std::string name = "health";
    t.Set(name.c_str(), 5);
    name[0] = 'w';
    int32_t id = 0;
    EXPECT_TRUE(t.Find("health", &id));
    EXPECT_EQ(id, 5);
    EXPECT_FALSE(t.Find("wealth", &id));
}

TEST(NameTable, ManyNamesThroughGrowthAndClear) {
    NameTable t;
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("k" + std::to_string(i));
    names.push_back(std::string(5000, 'L'));  // longer than a storage chunk
    for (size_t i = 0; i < names.size(); ++i) t.Set(names[i].c_str(), int32_t(i));
    EXPECT_EQ(t.Size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        int32_t id = -1;
        ASSERT_TRUE(t.Find(names[i].c_str(), &id)) << names[i];
        ASSERT_EQ(id, int32_t(i));
    }
    t.Clear();
    EXPECT_EQ(t.Size(), 0u);
    int32_t id = -1;
    EXPECT_FALSE(t.Find("k1", &id));
    t.Set("k1", 99);
    EXPECT_TRUE(t.Find("k1", &id));
    EXPECT_EQ(id, 99);
}
