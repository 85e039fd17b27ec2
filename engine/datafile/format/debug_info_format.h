// The debug-info file beside a game data file, shared by its writer (datapack) and its reader.
//
// The file is a chunk container like the data file: "FORM", u32 payload size, then chunks
// {tag, u32 length, payload}. Offsets are absolute offsets into the file.
//   "DBGI": u32 A, A x u32 slot (by code number), u32 B, B x u32 record offset (0: none).
//           A record: u32 W (2 a line-map pair), W / 2 x {i32 code offset, i32 character offset
//           into the source}, u32 source length L, L bytes of source text, a zero byte.
//   "INST": u32 count, count x u32 offset of a zero-terminated name: the creation code of the
//           room instances that have some, rooms in index order, instances in definition order.
#pragma once

#include <string>

namespace datafile {

// The game path with the extension of its last component replaced by ".qjdebug" (appended
// when that component has none): a dot in a directory name never moves the file elsewhere.
inline std::string debug_info_path(const std::string& game_path)
{
    const size_t slash = game_path.find_last_of('/');
    const size_t dot = game_path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return game_path + ".qjdebug";
    return game_path.substr(0, dot) + ".qjdebug";
}

} // namespace datafile
