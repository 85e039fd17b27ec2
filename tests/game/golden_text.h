// Golden text files of the game's tests: a test's text compared line by line with
// tests/golden/scenario/<name>, or written there instead when KILNARY_UPDATE_GOLDENS is set.
#pragma once

#include <string>

namespace golden_text {

// Fails the running test at the first line that differs, naming the line and the file.
void Matches(const std::string& actual, const std::string& name);

} // namespace golden_text
