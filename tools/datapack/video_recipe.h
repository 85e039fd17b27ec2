// Video recipes: the manifest's "videos" list names clips that the build encodes as WebM
// files beside the data file.
#pragma once

#include <string>

namespace datapack {

struct Manifest;

// Writes every clip of the manifest's "videos" list beside data_file_path. False with *error
// for a bad recipe, a failed encode or write, or recipes in a datapack built without libvpx.
bool write_videos(const Manifest& manifest, const std::string& data_file_path, std::string* error);

}  // namespace datapack
