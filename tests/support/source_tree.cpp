#include "tests/support/source_tree.h"

#include <cstdlib>

namespace kilnary_test {

std::string SourceDir()
{
    const char* given = std::getenv("KILNARY_SOURCE_DIR");
    if (given != nullptr && *given != '\0') return given;
    return KILNARY_SOURCE_TREE;
}

std::string SourcePath(const std::string& relative) { return SourceDir() + "/" + relative; }

}  // namespace kilnary_test
