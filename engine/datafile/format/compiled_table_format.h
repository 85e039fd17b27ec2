// Names in the table of compiled functions that datapack generates and the runner binds.
#pragma once

namespace datafile {

// The name a placeholder row starts with (the row's number follows): a gap between pinned
// rows, which has no function by design.
constexpr const char* k_PlaceholderRowPrefix = "knl_Placeholder_";

} // namespace datafile
