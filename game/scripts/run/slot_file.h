// The reader of a run's slot file (the saved game the board is built from).
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// The slot file's records: the parsed JSON array when the file holds a non-empty one. A file
// that is missing, empty, not JSON or not a non-empty array gives undefined and one console
// line naming the file and what is wrong with it, so a damaged save never stops the board.
knl::Value slot_file_read(const knl::Value& path);

} // namespace game
