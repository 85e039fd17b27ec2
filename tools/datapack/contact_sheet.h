// The contact sheet: every sprite the manifest's art recipes draw, in index order, as a
// thumbnail of its first frame with its index and name under it, written as one PNG.
#pragma once

#include <string>

namespace datapack {

struct Manifest;

bool write_contact_sheet(const Manifest& manifest, const std::string& out_path, std::string* error);
// One PNG a clip of the manifest's videos, CLIP.png in `out_dir`: six of its frames, evenly
// spaced, in three columns, at the clip's own size, to look at what a clip shows.
bool write_clip_sheets(const Manifest& manifest, const std::string& out_dir, std::string* error);

}  // namespace datapack
