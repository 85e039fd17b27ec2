// The readers of the saved files: a run's slot file (the saved game the board is built from)
// and the global progress file, each falling back to the previous generation kept beside it
// when the current one is damaged.
#pragma once

#include "engine/script/knl/knl.h"

namespace game {

// The name a saved file's previous generation is kept under: "savedgame1.save" gives
// "savedgame1BACKUP.save", "global.save" gives "globalBACKUP.save".
std::string save_backup_name(const std::string& path);

// The most cards a saved run may hold, and the largest slot file read at all: a long run holds a
// couple of hundred cards in a few hundred kilobytes, and a board of thousands would make every
// frame crawl. A file past either is refused whole (and kept as it is).
constexpr int k_saved_cards_limit = 2000;
constexpr int64_t k_slot_file_bytes_limit = int64_t(16) << 20;
// The size in bytes of the file a name reads (the save area's, else the one beside the game, as
// file_exists and buffer_load find it), without reading it; -1 when the name leads to no file.
int64_t saved_file_bytes(const std::string& name);
// The number of card records of a slot file's records.
int slot_card_count(const knl::Value& records);

// The keys a game-state record cannot be loaded without.
extern const char* const k_game_record_required[];
extern const int k_game_record_required_count;

// The first game-state record ("oGame") of the records, undefined when none.
knl::Value slot_game_record(const knl::Value& records);

// The slot file's records: the parsed JSON array when the file holds a non-empty one with a
// game-state record that has every required key. A file that is missing, empty, not JSON, not a
// non-empty array or without a whole game-state record is not used: a console line names the
// file and what is wrong with it, and its backup is read the same way instead. Undefined when
// neither is usable, so a damaged save never stops the board and both the walls and the loader
// read the same generation.
knl::Value slot_file_read(const knl::Value& path);

// The global progress file's records: a non-empty JSON array, else the backup's, else undefined,
// with a console line for each file that is not used (a missing "global.save" is no fault and
// gives no line).
knl::Value global_file_read(const knl::Value& path);

// Whether the file holds a non-empty JSON array (what a backup must be to be worth keeping).
bool save_file_parses(const knl::Value& path);

} // namespace game
