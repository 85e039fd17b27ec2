// The test programs find the source tree with or without KILNARY_SOURCE_DIR: ctest sets it, a
// program started by hand from the build folder does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/source_tree.h"

TEST(SourceTree, FoundWithoutTheVariableAndTheVariableWinsWhenSet)
{
    const char* given = std::getenv("KILNARY_SOURCE_DIR");
    const std::string saved = given != nullptr ? given : "";
    unsetenv("KILNARY_SOURCE_DIR");
    const std::string configured = kilnary_test::SourceDir();
    EXPECT_TRUE(std::filesystem::is_regular_file(kilnary_test::SourcePath("tests/support/source_tree.h"))) << configured;
    EXPECT_TRUE(std::filesystem::is_regular_file(configured + "/content/manifest.json")) << configured;
    setenv("KILNARY_SOURCE_DIR", "", 1);
    EXPECT_EQ(kilnary_test::SourceDir(), configured) << "an empty variable is no folder";
    setenv("KILNARY_SOURCE_DIR", "/elsewhere", 1);
    EXPECT_EQ(kilnary_test::SourcePath("a/b"), "/elsewhere/a/b");
    if (given != nullptr) setenv("KILNARY_SOURCE_DIR", saved.c_str(), 1);
    else unsetenv("KILNARY_SOURCE_DIR");
}
