// Golden text files of the game's tests (see golden_text.h).
#include "tests/game/golden_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include "tests/support/source_tree.h"

namespace golden_text {

void Matches(const std::string& actual, const std::string& name)
{
    const std::string path = kilnary_test::SourceDir() + "/tests/golden/scenario/" + name;
    if (std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr) {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    std::istringstream want(expected.str()), got(actual);
    std::string w, g;
    int line = 0;
    while (true) {
        const bool more_w = bool(std::getline(want, w)), more_g = bool(std::getline(got, g));
        ++line;
        if (!more_w && !more_g) break;
        ASSERT_EQ(g, w) << "line " << line << " of " << path;
    }
}

} // namespace golden_text
