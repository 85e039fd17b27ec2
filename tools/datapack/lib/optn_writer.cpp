// The "OPTN" chunk writer: both layouts, the flag names of the manifest and the constants.
#include "tools/datapack/lib/optn_writer.h"

#include <json-c/json.h>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

namespace {

bool bit(const OptionsInfo& info, int n) { return ((info.flags >> n) & 1) != 0; }

// The older layout's field of each newer-layout bit that has one.
struct OldField {
    uint32_t offset;
    int bit;
};
constexpr OldField k_old_fields[] = {
    {0x00, 0},  {0x04, 1},  {0x0C, 3},  {0x10, 4},  {0x18, 5},  {0x1C, 6},  {0x34, 8},
    {0x3C, 9},  {0x40, 10}, {0x44, 11}, {0x48, 12}, {0x4C, 13}, {0x50, 14}, {0x58, 15},
    {0x5C, 16}, {0x6C, 17}, {0x74, 18}, {0x7C, 20}, {0x80, 21}, {0x84, 22}, {0x88, 23},
};

void write_constants(ChunkBuilder& c, const OptionsInfo& info) {
    c.u32(uint32_t(info.constants.size()));
    for (const auto& [name, value] : info.constants) {
        c.string_ref(name);
        c.string_ref(value);
    }
}

void write_new(ChunkBuilder& c, const OptionsInfo& info) {
    c.i32(int32_t(0x80000000u));  // any negative marker selects the newer layout
    c.i32(info.layout_version);
    c.u64(info.flags);
    c.i32(info.value_10);
    c.u32(info.window_colour);
    c.zeros(12);
    c.i32(info.value_24);
    c.i32(info.value_28);
    c.zeros(8);
    c.u32(0);  // the string offset at 0x34: no text
    c.i32(info.value_38);
    write_constants(c, info);
}

void write_old(ChunkBuilder& c, const OptionsInfo& info) {
    // 0x8C bytes of fields, then the constants.
    std::vector<uint32_t> words(0x8C / 4, 0);
    for (const OldField& f : k_old_fields) words[f.offset / 4] = bit(info, f.bit) ? 1 : 0;
    words[0x14 / 4] = uint32_t(info.value_10);
    words[0x20 / 4] = info.window_colour;
    words[0x38 / 4] = uint32_t(info.value_24);
    words[0x54 / 4] = uint32_t(info.value_28);
    words[0x70 / 4] = uint32_t(info.value_38);
    for (uint32_t w : words) c.u32(w);
    write_constants(c, info);
}

} // namespace

const std::vector<OptionFlagName>& option_flag_names() {
    static const std::vector<OptionFlagName> names = {
        {"fullscreen", 0},
        {"show_cursor", 4},
        {"alt_enter_fullscreen", 9},
        {"freeze_when_inactive", 15},
        {"always_offer_ignore", 21},
        {"collision_compatibility", 27},
        {"file_sandbox_off", 28},
        {"array_copy_on_write", 29},
    };
    return names;
}

void write_options_chunk(DataFileWriter& file, const OptionsInfo& info) {
    ChunkBuilder& c = file.add_chunk("OPTN");
    if (info.new_layout) {
        write_new(c, info);
    } else {
        write_old(c, info);
    }
}

bool options_from_json(json_object* options, OptionsInfo* out, std::string* error) {
    if (!json_object_is_type(options, json_type_object)) {
        if (error) *error = "options: expected an object";
        return false;
    }
    json_object* v = nullptr;
    if (json_object_object_get_ex(options, "layout", &v)) {
        std::string layout = json_object_get_string(v);
        if (layout != "new" && layout != "old") {
            if (error) *error = "options.layout: expected \"new\" or \"old\"";
            return false;
        }
        out->new_layout = layout == "new";
    }
    if (json_object_object_get_ex(options, "version", &v)) out->layout_version = json_object_get_int(v);
    for (const OptionFlagName& f : option_flag_names()) {
        if (!json_object_object_get_ex(options, f.name, &v)) continue;
        if (json_object_get_boolean(v)) {
            out->flags |= uint64_t(1) << f.bit;
        } else {
            out->flags &= ~(uint64_t(1) << f.bit);
        }
    }
    if (json_object_object_get_ex(options, "window_colour", &v))
        out->window_colour = uint32_t(json_object_get_int64(v));
    if (json_object_object_get_ex(options, "constants", &v)) {
        if (!json_object_is_type(v, json_type_object)) {
            if (error) *error = "options.constants: expected an object of texts";
            return false;
        }
        json_object_object_foreach(v, key, value) {
            if (!json_object_is_type(value, json_type_string)) {
                if (error) *error = std::string("options.constants.") + key + ": expected a text";
                return false;
            }
            out->constants.emplace_back(key, json_object_get_string(value));
        }
    }
    return true;
}

bool write_optn(const Manifest& manifest, DataFileWriter& file, std::string* error) {
    json_object* options = nullptr;
    if (!manifest.root || !json_object_object_get_ex(manifest.root.get(), "options", &options)) return true;
    OptionsInfo info;
    if (!options_from_json(options, &info, error)) return false;
    write_options_chunk(file, info);
    return true;
}

} // namespace datapack
