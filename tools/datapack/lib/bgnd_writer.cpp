// The "BGND" chunk writer: background assets (tilesets) from code or from the manifest.
#include "tools/datapack/lib/bgnd_writer.h"

#include <json-c/json.h>

#include <map>
#include <set>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/texture_page_writer.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/manifest_list.h"

namespace datapack {

void write_background_chunk(DataFileWriter& file, const std::vector<BackgroundSpec>& backgrounds, uint32_t tpag_count)
{
    ChunkBuilder& c = file.add_chunk("BGND");
    c.u32(uint32_t(backgrounds.size()));
    std::vector<size_t> refs(backgrounds.size(), 0);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (backgrounds[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const BackgroundSpec& b = backgrounds[i];
        if (!b.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(b.name);
        c.u32(b.transparent);
        c.u32(b.smooth);
        c.u32(b.preload);
        if (b.entry >= 0 && uint32_t(b.entry) < tpag_count) c.chunk_ref("TPAG", tpag_entry_position(tpag_count, uint32_t(b.entry)));
        else c.u32(0);  // no image
        c.u32(b.version);
        if (b.version < 2) continue;
        for (int32_t v : {b.tile_width, b.tile_height, b.sep_h, b.sep_v, b.columns, b.frames, b.tiles,
                          b.collision_sprite})
            c.i32(v);
        c.u64(uint64_t(b.frame_length));
        for (uint32_t f : b.tile_frames) c.u32(f);
    }
}

bool backgrounds_from_manifest(const Manifest& manifest, std::vector<BackgroundSpec>* out, std::string* error)
{
    return read_pinned_list<BackgroundSpec>(
        manifest, "backgrounds", out, error,
        [](json_object* e, const std::string& where, BackgroundSpec& b) -> std::string {
            json_object* v = nullptr;
            auto flag = [&](const char* key, bool* field) {
                if (json_object_object_get_ex(e, key, &v)) *field = json_object_get_boolean(v);
            };
            auto number = [&](const char* key, int32_t* field) {
                if (json_object_object_get_ex(e, key, &v)) *field = json_object_get_int(v);
            };
            number("entry", &b.entry);
            flag("transparent", &b.transparent);
            flag("smooth", &b.smooth);
            flag("preload", &b.preload);
            number("tile_width", &b.tile_width);
            number("tile_height", &b.tile_height);
            number("separator_h", &b.sep_h);
            number("separator_v", &b.sep_v);
            number("columns", &b.columns);
            number("frames", &b.frames);
            number("tiles", &b.tiles);
            number("collision_sprite", &b.collision_sprite);
            if (json_object_object_get_ex(e, "frame_length", &v)) b.frame_length = json_object_get_int64(v);
            if (b.tiles < 0 || b.frames < 1 || int64_t(b.tiles) * b.frames > 1 << 24)
                return where + ": \"tiles\" and \"frames\" must be 0 or more and 1 or more";
            if (json_object_object_get_ex(e, "tile_frames", &v)) {
                if (!json_object_is_type(v, json_type_array) ||
                    json_object_array_length(v) != size_t(b.tiles) * size_t(b.frames))
                    return where + ": \"tile_frames\" must hold tiles x frames numbers";
                for (size_t k = 0; k < json_object_array_length(v); ++k)
                    b.tile_frames.push_back(uint32_t(json_object_get_int64(json_object_array_get_idx(v, k))));
            } else {
                for (int32_t t = 0; t < b.tiles; ++t)
                    for (int32_t f = 0; f < b.frames; ++f) b.tile_frames.push_back(uint32_t(t));
            }
            return "";
        });
}

bool write_bgnd(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<BackgroundSpec> backgrounds;
    if (!backgrounds_from_manifest(manifest, &backgrounds, error)) return false;
    if (backgrounds.empty()) return true;
    TextureSet set;
    if (!texture_set_with_fonts(manifest, &set, error)) return false;
    for (const BackgroundSpec& b : backgrounds)
        if (b.present && b.entry >= int32_t(set.entries.size())) {
            if (error) *error = "background " + b.name + " names texture entry " + std::to_string(b.entry) + ", which does not exist";
            return false;
        }
    write_background_chunk(file, backgrounds, uint32_t(set.entries.size()));
    return true;
}

} // namespace datapack
