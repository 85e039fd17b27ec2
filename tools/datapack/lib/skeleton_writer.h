// Skeleton sprite blocks: the skeleton JSON and atlas texts, each scrambled with the running
// key the runner undoes, and the page records of the atlas pages.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct json_object;

namespace datapack {

struct SpriteSpec;

// The block of a given version (0 to 3) from the plain texts; pages are the {width, height}
// of each atlas page's texture page (version 0 and 1 keep the first only).
std::vector<uint8_t> build_skeleton_block(int32_t version, const std::string& json, const std::string& atlas,
                                          const std::vector<std::pair<int32_t, int32_t>>& pages);

// The manifest's "skeleton" key of a sprite: {"json": an object or its text, "atlas": the
// atlas text or its lines, "version": 2 (default) or 0 to 3}. The sprite's "frames" are the
// texture entries of the atlas pages, in page order; pages holds their page sizes. Fills the
// sprite's type (2), its block, and the frame count every skeleton sprite has.
bool skeleton_from_manifest(const std::string& sprite, json_object* o,
                            const std::vector<std::pair<int32_t, int32_t>>& pages, SpriteSpec* out,
                            std::string* error);

}  // namespace datapack
