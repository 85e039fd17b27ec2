// The shared runner block and the parameters of a relaunch: a made block holds the defaults; a
// block named in the environment is inherited (and the variable removed); a bad name is an
// error; parameter texts split into arguments without any shell meaning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/runner_block.h"

namespace {

namespace ps = platform::system;

TEST(RunnerBlock, MadeWithDefaultsThenInheritedThroughTheVariable)
{
    ::unsetenv(ps::k_RunnerBlockVariable);
    std::string error;
    ps::RunnerBlock* made = ps::RunnerBlock_Init(&error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_TRUE(made->mapped);
    EXPECT_FALSE(made->inherited);
    EXPECT_EQ(made->Word(0), 640);
    EXPECT_EQ(made->Word(6), -1);
    EXPECT_EQ(made->bytes[64], 1);
    made->SetWord(22, 41);
    ps::RunnerBlock_Export();
    EXPECT_EQ(std::string(std::getenv(ps::k_RunnerBlockVariable)), std::to_string(made->fd));

    // A second start stands in for the child, given a descriptor of the same memory (the first
    // block's own goes when the second start forgets it).
    const int copy = ::dup(made->fd);
    ASSERT_GE(copy, 0);
    ::setenv(ps::k_RunnerBlockVariable, std::to_string(copy).c_str(), 1);
    ps::RunnerBlock* inherited = ps::RunnerBlock_Init(&error);
    ASSERT_NE(inherited, nullptr) << error;
    EXPECT_TRUE(inherited->inherited);
    EXPECT_EQ(inherited->Word(22), 41);
    EXPECT_EQ(inherited->Word(0), 640);
    EXPECT_EQ(std::getenv(ps::k_RunnerBlockVariable), nullptr);
    ps::RunnerBlock_Reset();
}

TEST(RunnerBlock, ANameThatIsNoDescriptorIsAnError)
{
    for (const char* bad : {"x", "-1", "999999", "12abc"}) {
        SCOPED_TRACE(bad);
        ::setenv(ps::k_RunnerBlockVariable, bad, 1);
        std::string error;
        EXPECT_EQ(ps::RunnerBlock_Init(&error), nullptr);
        EXPECT_NE(error.find("Unable to map inherited SharedRunnerBlock"), std::string::npos) << error;
        EXPECT_EQ(std::getenv(ps::k_RunnerBlockVariable), nullptr);
    }
    ps::RunnerBlock_Reset();
}

TEST(SplitParameters, BlanksSeparateAndQuotesGroup)
{
    const struct {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  -game  a.win ", {"-game", "a.win"}},
        {"-output \"my log.txt\" child", {"-output", "my log.txt", "child"}},
        {"a;rm -rf $HOME `x` |y", {"a;rm", "-rf", "$HOME", "`x`", "|y"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ps::SplitParameters(c.text), c.args);
    }
}

}  // namespace
