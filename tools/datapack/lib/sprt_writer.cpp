// The SPRT chunk writer and the manifest's sprites section.
#include "tools/datapack/lib/sprt_writer.h"

#include <json-c/json.h>

#include <algorithm>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/generated_content.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/seqn_writer.h"
#include "tools/datapack/lib/texture_page_writer.h"
#include "tools/datapack/lib/skeleton_writer.h"
#include "tools/datapack/lib/vector_writer.h"

namespace datapack {

namespace {

int32_t mask_size(const SpriteSpec& s) { return s.height * ((s.width + 7) / 8); }

bool int_key(json_object* o, const char* key, int32_t* out)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return false;
    *out = json_object_get_int(v);
    return true;
}

void bool_key(json_object* o, const char* key, bool* out)
{
    json_object* v = nullptr;
    if (json_object_object_get_ex(o, key, &v)) *out = json_object_get_boolean(v);
}

// The ints of an array key; empty when absent.
std::vector<int32_t> ints_key(json_object* o, const char* key)
{
    std::vector<int32_t> out;
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_array)) return out;
    for (size_t i = 0; i < json_object_array_length(v); ++i) out.push_back(json_object_get_int(json_object_array_get_idx(v, i)));
    return out;
}

// Alpha of pixel (x, y) of the full frame image of an entry, 0 outside its trimmed rectangle.
uint8_t frame_alpha(const TextureSet& set, const TextureEntrySpec& e, int32_t x, int32_t y)
{
    const int32_t px = x - e.xoffset, py = y - e.yoffset;
    if (px < 0 || py < 0 || px >= e.width || py >= e.height) return 0;
    if (e.page < 0 || size_t(e.page) >= set.pages.size()) return 0;
    const TexturePageSpec& page = set.pages[size_t(e.page)];
    const int32_t gx = e.x + px, gy = e.y + py;
    if (gx >= page.width || gy >= page.height) return 0;
    const size_t at = (size_t(gy) * size_t(page.width) + size_t(gx)) * 4 + 3;
    const std::vector<uint8_t>& rgba = page.pixels();
    return at < rgba.size() ? rgba[at] : 0;
}

}  // namespace

bool write_sprt_chunk(const std::vector<SpriteSpec>& sprites, uint32_t tpag_count, DataFileWriter& file,
                      std::string* error)
{
    ChunkBuilder& c = file.add_chunk("SPRT");
    std::vector<std::pair<size_t, const SequenceSpec*>> sequences;  // field, sequence
    TrackIdPlan plan;
    for (const SpriteSpec& s : sprites) {
        if (!s.present || !s.sequence) continue;
        if (!plan.add(*s.sequence, error)) return false;
        c.require_file_alignment();
    }
    c.u32(uint32_t(sprites.size()));
    std::vector<size_t> fields(sprites.size(), 0);
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].present)
            fields[i] = c.self_ref();
        else
            c.u32(0);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteSpec& s = sprites[i];
        if (!s.present) continue;
        for (const std::vector<uint8_t>& m : s.masks) {
            if (int32_t(m.size()) != mask_size(s)) {
                if (error) *error = "sprite " + s.name + " has a mask of the wrong size";
                return false;
            }
        }
        c.set_self_ref(fields[i], c.size());
        c.string_ref(s.name);
        for (int32_t v : {s.width, s.height, s.bbox_left, s.bbox_right, s.bbox_bottom, s.bbox_top}) c.i32(v);
        c.u32(s.transparent), c.u32(s.smooth), c.u32(s.preload);
        for (int32_t v : {s.bbox_mode, s.collision_kind, s.xorigin, s.yorigin}) c.i32(v);
        const int32_t frames = int32_t(s.frames.size());
        // The nine-slice block follows the record, word-aligned.
        size_t nine_slice_field = 0;
        auto write_nine_slice = [&] {
            if (!s.has_nine_slice || s.version < 3) return;
            while (c.size() % 4) c.u8(0);
            c.set_self_ref(nine_slice_field, c.size());
            for (int32_t v : s.nine_slice) c.i32(v);
        };
        if (s.version <= 0) {
            if (s.version == -2 || frames == 0) {
                c.i32(0);
                c.i32(frames);
            } else {
                c.i32(frames);
            }
        } else {
            c.i32(-1);
            c.i32(s.version);
            c.i32(s.sprite_type);
            c.f32(s.speed);
            c.i32(s.speed_type);
            if (s.version >= 2) {
                if (s.sequence) sequences.emplace_back(c.self_ref(), s.sequence.get());
                else c.u32(0);  // no embedded sequence
            }
            if (s.version >= 3) {
                if (s.has_nine_slice) nine_slice_field = c.self_ref();
                else c.u32(0);
            }
            if (s.sprite_type == 1) {
                c.i32(s.vector_version);
                if (s.vector_version >= 8) {
                    c.i32(int32_t(s.vector_entries.size()));
                    for (int32_t f : s.vector_entries) {
                        if (f < 0 || uint32_t(f) >= tpag_count) c.u32(0);
                        else c.chunk_ref("TPAG", tpag_entry_position(tpag_count, uint32_t(f)));
                    }
                }
                c.bytes(s.vector_block.data(), s.vector_block.size());
                while (c.size() % 4) c.u8(0);
                write_nine_slice();
                continue;
            }
            if (s.sprite_type == 2) {
                c.i32(frames);
                for (int32_t f : s.frames) {
                    if (f < 0 || uint32_t(f) >= tpag_count) c.u32(0);
                    else c.chunk_ref("TPAG", tpag_entry_position(tpag_count, uint32_t(f)));
                }
                c.bytes(s.skeleton_block.data(), s.skeleton_block.size());
                while (c.size() % 4) c.u8(0);
                write_nine_slice();
                continue;
            }
            if (s.sprite_type != 0) {
                write_nine_slice();
                continue;
            }
            c.i32(frames);
        }
        for (int32_t f : s.frames) {
            if (f < 0 || uint32_t(f) >= tpag_count)
                c.u32(0);
            else
                c.chunk_ref("TPAG", tpag_entry_position(tpag_count, uint32_t(f)));
        }
        c.u32(uint32_t(s.masks.size()));
        for (const std::vector<uint8_t>& m : s.masks) c.bytes(m.data(), m.size());
        write_nine_slice();
    }
    // Each sequence: a word the reader skips, then the record, on a word boundary.
    for (const auto& [field, sequence] : sequences) {
        while (c.size() % 4 != 0) c.u8(0);
        c.set_self_ref(field, c.size());
        c.u32(0);
        if (!write_sequence_record(c, *sequence, plan, error)) return false;
    }
    return true;
}

bool sprites_from_manifest(const Manifest& manifest, const TextureSet& set, std::vector<SpriteSpec>* out,
                           std::string* error)
{
    out->clear();
    for (const ManifestAsset& a : manifest.list(ManifestKind::Sprite)) {
        SpriteSpec s;
        s.name = a.name;
        json_object* o = a.json;
        if (a.placeholder || !o) {
            out->push_back(s);  // a named sprite without frames
            continue;
        }
        s.frames = ints_key(o, "frames");
        // Drawn art replaces the manifest's frames; its entries follow the manifest's own.
        if (const artgen::GeneratedArt* art = made_art(manifest)) {
            const auto drawn = art->sprite_frames.find(a.index);
            if (drawn != art->sprite_frames.end()) {
                const int32_t base = manifest.generated->art_entry_base;
                s.frames.clear();
                for (int e : drawn->second) s.frames.push_back(base + e);
            }
        }
        for (int32_t f : s.frames) {
            if (f < 0 || size_t(f) >= set.entries.size()) {
                if (error) *error = "sprite " + a.name + " names texture entry " + std::to_string(f) + ", which does not exist";
                return false;
            }
        }
        if (!s.frames.empty()) {
            const TextureEntrySpec& e = set.entries[size_t(s.frames[0])];
            s.width = e.bounding_width;
            s.height = e.bounding_height;
        }
        int_key(o, "width", &s.width);
        int_key(o, "height", &s.height);
        const std::vector<int32_t> origin = ints_key(o, "origin");
        if (origin.size() == 2) s.xorigin = origin[0], s.yorigin = origin[1];
        s.bbox_right = s.width - 1;
        s.bbox_bottom = s.height - 1;
        const std::vector<int32_t> box = ints_key(o, "bbox");
        if (box.size() == 4) s.bbox_left = box[0], s.bbox_top = box[1], s.bbox_right = box[2], s.bbox_bottom = box[3];
        int_key(o, "bbox_mode", &s.bbox_mode);
        s.collision_kind = 0;
        int_key(o, "collision_kind", &s.collision_kind);
        bool_key(o, "transparent", &s.transparent);
        bool_key(o, "smooth", &s.smooth);
        bool_key(o, "preload", &s.preload);
        int32_t speed_type = 0;
        if (int_key(o, "speed_type", &speed_type)) s.speed_type = speed_type;
        json_object* v = nullptr;
        if (json_object_object_get_ex(o, "speed", &v)) s.speed = float(json_object_get_double(v));
        if (json_object_object_get_ex(o, "sequence", &v)) {
            s.sequence = std::make_shared<SequenceSpec>();
            s.sequence->name = a.name;
            std::string problem = sequence_from_json(v, "sprite " + a.name + ".sequence", s.sequence.get());
            if (!problem.empty()) {
                if (error) *error = problem;
                return false;
            }
            if (s.version < 2) s.version = 2;
        }
        json_object* vector = nullptr;
        if (json_object_object_get_ex(o, "vector", &vector)) {
            if (!vector_from_manifest(a.name, vector, &s, error)) return false;
            int_key(o, "width", &s.width);
            int_key(o, "height", &s.height);
            s.bbox_right = s.width - 1;
            s.bbox_bottom = s.height - 1;
        }
        json_object* skeleton = nullptr;
        if (json_object_object_get_ex(o, "skeleton", &skeleton)) {
            std::vector<std::pair<int32_t, int32_t>> pages;
            for (int32_t f : s.frames) {
                const TexturePageSpec* p = set.entries[size_t(f)].page < int32_t(set.pages.size())
                                               ? &set.pages[size_t(set.entries[size_t(f)].page)]
                                               : nullptr;
                pages.emplace_back(p ? p->width : 0, p ? p->height : 0);
            }
            if (!skeleton_from_manifest(a.name, skeleton, pages, &s, error)) return false;
            int_key(o, "width", &s.width);
            int_key(o, "height", &s.height);
            s.bbox_right = s.width - 1;
            s.bbox_bottom = s.height - 1;
        }
        json_object* nine = nullptr;
        if (json_object_object_get_ex(o, "nineslice", &nine)) {
            if (!json_object_is_type(nine, json_type_object)) {
                if (error) *error = "sprite " + a.name + ": \"nineslice\" must be an object";
                return false;
            }
            s.has_nine_slice = true;
            s.version = std::max(s.version, 3);
            const char* borders[4] = {"left", "top", "right", "bottom"};
            for (int k = 0; k < 4; ++k) int_key(nine, borders[k], &s.nine_slice[k]);
            bool enabled = true;
            bool_key(nine, "enabled", &enabled);
            s.nine_slice[4] = enabled ? 1 : 0;
            const std::vector<int32_t> modes = ints_key(nine, "tilemode");
            if (!modes.empty() && modes.size() != 5) {
                if (error) *error = "sprite " + a.name + ": \"tilemode\" has five modes (left, top, right, bottom, centre)";
                return false;
            }
            for (size_t k = 0; k < modes.size(); ++k) s.nine_slice[5 + k] = modes[k];
        }
        if (s.collision_kind == 1) {
            bool single = false;
            bool_key(o, "single_mask", &single);
            const size_t count = single ? std::min<size_t>(1, s.frames.size()) : s.frames.size();
            for (size_t k = 0; k < count; ++k) {
                const TextureEntrySpec& e = set.entries[size_t(s.frames[k])];
                s.masks.push_back(pack_mask(s.width, s.height, [&](int32_t x, int32_t y) { return frame_alpha(set, e, x, y) != 0; }));
            }
        }
        out->push_back(s);
    }
    return true;
}

bool write_sprt(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    if (manifest.list(ManifestKind::Sprite).empty()) return true;
    TextureSet set;
    if (!texture_set_with_fonts(manifest, &set, error)) return false;
    std::vector<SpriteSpec> sprites;
    if (!sprites_from_manifest(manifest, set, &sprites, error)) return false;
    return write_sprt_chunk(sprites, uint32_t(set.entries.size()), file, error);
}

}  // namespace datapack
