// Where the tests find the source tree (fixtures, golden files, the game's content): the folder
// KILNARY_SOURCE_DIR names when it is set (ctest sets it), else the folder the build was
// configured from, so a test program started by hand from any folder finds its files too.
#pragma once

#include <string>

namespace kilnary_test {

// The source tree's folder, without a trailing slash.
std::string SourceDir();
// A path inside the source tree: SourceDir() + "/" + relative.
std::string SourcePath(const std::string& relative);

}  // namespace kilnary_test
