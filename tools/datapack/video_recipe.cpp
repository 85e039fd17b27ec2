// Video recipes. Each entry of the manifest's "videos" list is
//   {"file": "intro.webm", "width": 64, "height": 48, "frames": 30, "fps": 30,
//    "codec": "vp8" | "vp9", "cues": true, "key_every": 10, "bitrate": 400, "colours": [[r, g, b], ...],
//    "clip": NAME}
// with everything but "file" optional; the colours share the clip in equal runs of frames
// (red throughout when none is given), and a clip named from the art's clip recipes draws its
// frames instead. The file is a relative path below the data file's folder
// ("videos/intro.webm"); its folders are made as needed, and ".." or an absolute path is refused,
// so a clip never lands outside the game.
#include "tools/datapack/video_recipe.h"

#include <json-c/json.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#ifdef KILNARY_DATAPACK_VIDEO
#include "tools/webm/webm_clip.h"
#endif

namespace datapack {

namespace {

json_object* member(json_object* j, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(j, key, &v) ? v : nullptr;
}

bool plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Plain names joined by single slashes.
bool relative_path(const std::string& path)
{
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (!plain_name(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start))) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

bool write_videos(const Manifest& manifest, const std::string& data_file_path, std::string* error)
{
    json_object* videos = manifest.root ? member(manifest.root.get(), "videos") : nullptr;
    if (videos == nullptr) return true;
    if (!json_object_is_type(videos, json_type_array)) {
        *error = "\"videos\" must be an array";
        return false;
    }
#ifdef KILNARY_DATAPACK_VIDEO
    artgen::ClipBook clips;
    artgen::ClipSources sources;
    if (!manifest_clips(manifest, &clips, &sources, error)) return false;
#endif
    const size_t slash = data_file_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : data_file_path.substr(0, slash + 1);
    for (size_t i = 0; i < json_object_array_length(videos); ++i) {
        json_object* v = json_object_array_get_idx(videos, i);
        const std::string where = "videos[" + std::to_string(i) + "]";
        json_object* file = json_object_is_type(v, json_type_object) ? member(v, "file") : nullptr;
        const std::string name = file ? json_object_get_string(file) : "";
        if (!relative_path(name)) {
            *error = where + ": \"file\" must be a relative path below the data file's folder, without \"..\"";
            return false;
        }
#ifdef KILNARY_DATAPACK_VIDEO
        webm_clip::Recipe recipe;
        auto number = [&](const char* key, int32_t* field, int32_t low, int32_t high) {
            json_object* n = member(v, key);
            if (n == nullptr) return true;
            const int64_t value = json_object_get_int64(n);
            if (!json_object_is_type(n, json_type_int) || value < low || value > high) {
                *error = where + ": \"" + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high);
                return false;
            }
            *field = int32_t(value);
            return true;
        };
        if (!number("width", &recipe.width, 2, 4096) || !number("height", &recipe.height, 2, 4096) ||
            !number("frames", &recipe.frames, 1, 100000) || !number("fps", &recipe.fps, 1, 240) ||
            !number("key_every", &recipe.key_every, 1, 100000) || !number("bitrate", &recipe.bitrate, 10, 20000))
            return false;
        if (json_object* clip = member(v, "clip")) {
            std::string why;
            json_object* witch = member(v, "witch_art");
            if (!clips.render(json_object_get_string(clip), recipe.width, recipe.height, recipe.frames, sources, &recipe.pictures, &why,
                              witch ? json_object_get_string(witch) : "")) {
                *error = where + ": " + why;
                return false;
            }
        }
        if (json_object* codec = member(v, "codec")) {
            const std::string c = json_object_get_string(codec);
            if (c != "vp8" && c != "vp9") {
                *error = where + ": \"codec\" must be \"vp8\" or \"vp9\"";
                return false;
            }
            recipe.vp9 = c == "vp9";
        }
        if (json_object* cues = member(v, "cues")) recipe.cues = json_object_get_boolean(cues);
        std::vector<std::array<uint8_t, 3>> colours;
        if (json_object* list = member(v, "colours")) {
            const size_t n = json_object_is_type(list, json_type_array) ? json_object_array_length(list) : 0;
            for (size_t k = 0; k < n; ++k) {
                json_object* c = json_object_array_get_idx(list, k);
                if (!json_object_is_type(c, json_type_array) || json_object_array_length(c) != 3) break;
                std::array<uint8_t, 3> rgb{};
                for (size_t m = 0; m < 3; ++m) rgb[m] = uint8_t(json_object_get_int(json_object_array_get_idx(c, m)));
                colours.push_back(rgb);
            }
            if (colours.empty() || colours.size() != n) {
                *error = where + ": \"colours\" must be a list of [red, green, blue]";
                return false;
            }
            const int32_t frames = recipe.frames;
            recipe.colour = [colours, frames](int32_t frame) {
                return colours[size_t(int64_t(frame) * int64_t(colours.size()) / frames)];
            };
        }
        const size_t last = name.find_last_of('/');
        if (last != std::string::npos) {
            std::error_code made;
            std::filesystem::create_directories(dir + name.substr(0, last), made);
            if (made) {
                *error = where + ": cannot make the folder of " + name + ": " + made.message();
                return false;
            }
        }
        if (!webm_clip::Write(recipe, dir + name, error)) {
            *error = where + ": " + *error;
            return false;
        }
#else
        (void)dir;
        *error = where + ": this datapack was built without libvpx and cannot encode video";
        return false;
#endif
    }
    return true;
}

}  // namespace datapack
