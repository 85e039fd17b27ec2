// Skeleton sprite blocks for the SPRT chunk.
#include "tools/datapack/lib/skeleton_writer.h"

#include <json-c/json.h>

#include <algorithm>

#include "engine/datafile/format/chunk_format.h"
#include "tools/datapack/lib/sprt_writer.h"

namespace datapack {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// Each text on its own: byte + k, then k := k (k + 1), from the shared starting key.
void put_scrambled(std::vector<uint8_t>& out, const std::string& text)
{
    uint32_t k = datafile::k_SkeletonScrambleSeed;
    for (char c : text) {
        out.push_back(uint8_t(uint8_t(c) + k));
        k = (k * (k + 1)) & 0xFF;
    }
}

}  // namespace

std::vector<uint8_t> build_skeleton_block(int32_t version, const std::string& json, const std::string& atlas,
                                          const std::vector<std::pair<int32_t, int32_t>>& pages)
{
    std::vector<uint8_t> out;
    put32(out, uint32_t(version));
    put32(out, 0);
    put32(out, uint32_t(json.size()));
    put32(out, uint32_t(atlas.size()));
    if (version <= 1) {
        put32(out, 0);
        put32(out, uint32_t(pages.empty() ? 0 : pages[0].first));
        put32(out, uint32_t(pages.empty() ? 0 : pages[0].second));
    } else {
        put32(out, uint32_t(pages.size()));
    }
    put_scrambled(out, json);
    put_scrambled(out, atlas);
    if (version >= 2)
        for (const auto& [w, h] : pages) {
            put32(out, uint32_t(w));
            put32(out, uint32_t(h));
            put32(out, 0);
        }
    return out;
}

bool skeleton_from_manifest(const std::string& sprite, json_object* o,
                            const std::vector<std::pair<int32_t, int32_t>>& pages, SpriteSpec* out,
                            std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error) *error = "sprite " + sprite + ": " + what;
        return false;
    };
    if (!json_object_is_type(o, json_type_object)) return fail("\"skeleton\" must be an object");
    json_object* v = nullptr;
    std::string json, atlas;
    if (!json_object_object_get_ex(o, "json", &v)) return fail("\"skeleton\" needs \"json\"");
    if (json_object_is_type(v, json_type_string)) json = json_object_get_string(v);
    else json = json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN);
    if (!json_object_object_get_ex(o, "atlas", &v)) return fail("\"skeleton\" needs \"atlas\"");
    if (json_object_is_type(v, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            atlas += json_object_get_string(json_object_array_get_idx(v, i));
            atlas += '\n';
        }
    } else if (json_object_is_type(v, json_type_string)) {
        atlas = json_object_get_string(v);
    } else {
        return fail("\"atlas\" is a text or a list of lines");
    }
    int32_t version = 2;
    if (json_object_object_get_ex(o, "version", &v)) version = json_object_get_int(v);
    if (version < 0 || version > 3) return fail("skeleton block versions are 0 to 3");
    out->sprite_type = 2;
    out->version = std::max(out->version, 1);
    out->skeleton_block = build_skeleton_block(version, json, atlas, pages);
    return true;
}

}  // namespace datapack
