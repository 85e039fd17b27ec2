// The "ROOM" chunk writer: 96-byte room records, 56-byte views and 48-byte instance records,
// each list a count and record offsets.
#include "tools/datapack/lib/room_writer.h"

#include <json-c/json.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

void write_room_chunk(DataFileWriter& file, const std::vector<RoomSpec>& rooms)
{
    ChunkBuilder& c = file.add_chunk("ROOM");
    c.u32(uint32_t(rooms.size()));
    std::vector<size_t> refs(rooms.size(), 0);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomSpec& r = rooms[i];
        if (!r.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(r.name);
        if (r.caption.empty()) c.u32(0); else c.string_ref(r.caption);
        c.u32(r.width);
        c.u32(r.height);
        c.u32(r.speed);
        c.u32(r.persistent ? 1 : 0);
        c.u32(r.colour);
        c.u32(r.show_colour ? 1 : 0);
        c.i32(r.creation_code);
        c.u16(uint16_t(r.flags | (r.views_enabled ? 1 : 0)));
        c.u16(uint16_t(r.version));
        c.u32(0);  // backgrounds: none
        size_t views_field = c.self_ref();
        size_t instances_field = c.self_ref();
        c.u32(0);  // legacy tiles: none
        // The physics block: the switch, four unread words, gravity and the scale.
        c.u32(r.physics ? 1 : 0);
        c.zeros(16);
        c.f32(r.gravity_x);
        c.f32(r.gravity_y);
        c.f32(r.pixels_to_metres);
        size_t layers_field = r.version >= 2 ? c.self_ref() : (c.u32(0), 0);
        const bool sequence_list = r.version >= 3 && !r.sequences.empty();
        size_t sequences_field = sequence_list ? c.self_ref() : (c.u32(0), 0);
        c.set_self_ref(views_field, c.size());
        c.u32(uint32_t(r.views.size()));
        std::vector<size_t> view_refs;
        for (size_t v = 0; v < r.views.size(); ++v) view_refs.push_back(c.self_ref());
        for (size_t v = 0; v < r.views.size(); ++v) {
            const RoomViewSpec& s = r.views[v];
            c.set_self_ref(view_refs[v], c.size());
            c.u32(s.visible ? 1 : 0);
            for (int32_t n : s.view) c.i32(n);
            for (int32_t n : s.port) c.i32(n);
            for (int32_t n : {s.border_h, s.border_v, s.speed_h, s.speed_v, s.object}) c.i32(n);
        }
        c.set_self_ref(instances_field, c.size());
        c.u32(uint32_t(r.instances.size()));
        std::vector<size_t> inst_refs;
        for (size_t k = 0; k < r.instances.size(); ++k) inst_refs.push_back(c.self_ref());
        for (size_t k = 0; k < r.instances.size(); ++k) {
            const RoomInstanceSpec& s = r.instances[k];
            c.set_self_ref(inst_refs[k], c.size());
            c.i32(s.x);
            c.i32(s.y);
            c.i32(s.object);
            c.i32(s.id);
            c.i32(s.creation_code);
            c.f32(s.xscale);
            c.f32(s.yscale);
            c.f32(s.image_speed);
            c.i32(s.image_index);
            c.u32(s.colour);
            c.f32(s.angle);
            c.i32(s.pre_create_code);
        }
        if (r.version >= 2) {
            c.set_self_ref(layers_field, c.size());
            write_room_layers(c, r.layers);
        }
        if (sequence_list) {
            c.set_self_ref(sequences_field, c.size());
            c.u32(uint32_t(r.sequences.size()));
            for (int32_t index : r.sequences) c.i32(index);
        }
    }
}

namespace {

struct RoomReader {
    const Manifest& manifest;
    std::string* error;
    std::map<std::string, int32_t> objects{};

    bool fail(const std::string& message) {
        if (error) *error = message;
        return false;
    }
    static json_object* get(json_object* j, const char* key) {
        json_object* v = nullptr;
        return j != nullptr && json_object_object_get_ex(j, key, &v) ? v : nullptr;
    }
    template <typename T> static void number(json_object* j, const char* key, T* field) {
        if (json_object* v = get(j, key)) *field = T(json_object_get_double(v));
    }
    static void flag(json_object* j, const char* key, bool* field) {
        if (json_object* v = get(j, key)) *field = json_object_get_boolean(v);
    }
    static void rect(json_object* j, const char* key, int32_t* out) {
        json_object* v = get(j, key);
        if (v == nullptr || !json_object_is_type(v, json_type_array)) return;
        for (size_t i = 0; i < 4 && i < json_object_array_length(v); ++i)
            out[i] = json_object_get_int(json_object_array_get_idx(v, i));
    }

    static bool int_key(json_object* j, const char* key, int32_t* out) {
        json_object* v = get(j, key);
        if (v == nullptr || !json_object_is_type(v, json_type_int)) return false;
        *out = json_object_get_int(v);
        return true;
    }

    // A layer's list of placed elements under `key`: each gets a default name (prefix + its
    // position), the placement numbers every element kind shares, and what `fill` reads.
    template <typename Spec, typename Fill>
    bool elements(json_object* layer, const char* key, const std::string& where, const char* prefix,
                  std::vector<Spec>* out, Fill fill) {
        json_object* list = get(layer, key);
        if (list == nullptr) return true;
        if (!json_object_is_type(list, json_type_array))
            return fail(where + ": \"" + key + "\" must be an array");
        for (size_t k = 0; k < json_object_array_length(list); ++k) {
            json_object* je = json_object_array_get_idx(list, k);
            const std::string at = where + "." + key + "[" + std::to_string(k) + "]";
            Spec s;
            if (!fill(je, at, &s)) return false;
            s.name = prefix + std::to_string(k);
            if (json_object* n = get(je, "name")) s.name = json_object_get_string(n);
            number(je, "x", &s.x);
            number(je, "y", &s.y);
            number(je, "xscale", &s.xscale);
            number(je, "yscale", &s.yscale);
            number(je, "colour", &s.colour);
            number(je, "rotation", &s.rotation);
            out->push_back(s);
        }
        return true;
    }

    // The compiled row of a creation-code name the room lists; -1 with no key.
    bool code(const ManifestAsset& room, json_object* j, const char* key, int32_t* row) {
        json_object* v = get(j, key);
        if (v == nullptr) return true;
        std::string function = std::string("knl_RoomCC_") + json_object_get_string(v);
        if (std::find(room.creation_code.begin(), room.creation_code.end(), function) == room.creation_code.end())
            return fail("room " + room.name + ": \"" + key + "\" names " + json_object_get_string(v) +
                        ", which is not in its \"creation_code\" list");
        *row = manifest.function_row(function);
        return *row >= 0 || fail("room " + room.name + ": " + function + " has no compiled function row");
    }

    bool object(const std::string& where, json_object* j, int32_t* index) {
        json_object* v = get(j, "object");
        if (v == nullptr) return fail(where + ": \"object\" is missing");
        auto it = objects.find(json_object_get_string(v));
        if (it == objects.end()) return fail(where + ": object \"" + json_object_get_string(v) + "\" is no object");
        *index = it->second;
        return true;
    }

    bool room(const ManifestAsset& a, RoomSpec* r, int32_t* next_id) {
        r->name = a.name;
        instance_layers.clear();
        json_object* j = a.json;
        number(j, "width", &r->width);
        number(j, "height", &r->height);
        number(j, "speed", &r->speed);
        number(j, "colour", &r->colour);
        flag(j, "persistent", &r->persistent);
        flag(j, "show_colour", &r->show_colour);
        flag(j, "views_enabled", &r->views_enabled);
        if (json_object* p = get(j, "physics")) {
            r->physics = true;
            number(p, "scale", &r->pixels_to_metres);
            if (json_object* g = get(p, "gravity"); g != nullptr && json_object_array_length(g) == 2) {
                r->gravity_x = float(json_object_get_double(json_object_array_get_idx(g, 0)));
                r->gravity_y = float(json_object_get_double(json_object_array_get_idx(g, 1)));
            }
        }
        if (json_object* v = get(j, "caption")) r->caption = json_object_get_string(v);
        // The room's own code: its "code" name; else the one function "creation_code" names
        // (true, or a single name); a list needs "code" to choose.
        if (get(j, "code") != nullptr) {
            if (!code(a, j, "code", &r->creation_code)) return false;
        } else if (json_object* v = get(j, "creation_code"); v != nullptr && !json_object_is_type(v, json_type_array) &&
                                                                a.creation_code.size() == 1) {
            r->creation_code = manifest.function_row(a.creation_code[0]);
        }
        if (json_object* views = get(j, "views")) {
            if (!json_object_is_type(views, json_type_array) || json_object_array_length(views) > 8)
                return fail("room " + a.name + ": \"views\" must be an array of at most 8 views");
            for (size_t i = 0; i < json_object_array_length(views); ++i) {
                json_object* e = json_object_array_get_idx(views, i);
                RoomViewSpec view;
                flag(e, "visible", &view.visible);
                rect(e, "view", view.view);
                rect(e, "port", view.port);
                if (get(e, "object") != nullptr &&
                    !object("room " + a.name + ".views[" + std::to_string(i) + "]", e, &view.object))
                    return false;
                r->views.push_back(view);
            }
        }
        if (json_object* list = get(j, "instances")) {
            if (!json_object_is_type(list, json_type_array)) return fail("room " + a.name + ": \"instances\" must be an array");
            for (size_t i = 0; i < json_object_array_length(list); ++i) {
                json_object* e = json_object_array_get_idx(list, i);
                std::string where = "room " + a.name + ".instances[" + std::to_string(i) + "]";
                RoomInstanceSpec s;
                if (!object(where, e, &s.object)) return false;
                number(e, "x", &s.x);
                number(e, "y", &s.y);
                int64_t id = 0;
                if (json_object* v = get(e, "id")) {
                    id = json_object_get_int64(v);
                    if (id <= 100000 || id > INT32_MAX) return fail(where + ": \"id\" must be above 100000");
                } else {
                    id = int64_t(*next_id) + 1;
                }
                s.id = int32_t(id);
                *next_id = std::max(*next_id, s.id);
                if (!code(a, e, "creation_code", &s.creation_code)) return false;
                if (!code(a, e, "pre_create_code", &s.pre_create_code)) return false;
                number(e, "xscale", &s.xscale);
                number(e, "yscale", &s.yscale);
                number(e, "image_speed", &s.image_speed);
                number(e, "image_index", &s.image_index);
                number(e, "colour", &s.colour);
                number(e, "angle", &s.angle);
                if (json_object* v = get(e, "layer")) instance_layers.push_back({s.id, json_object_get_string(v)});
                r->instances.push_back(s);
            }
        }
        if (json_object* list = get(j, "sequences")) {
            if (!json_object_is_type(list, json_type_array)) return fail("room " + a.name + ": \"sequences\" must be an array");
            for (size_t i = 0; i < json_object_array_length(list); ++i)
                r->sequences.push_back(json_object_get_int(json_object_array_get_idx(list, i)));
            // The sequence list comes with the third form of the record.
            if (!r->sequences.empty()) r->version = std::max<int16_t>(r->version, 3);
        }
        return layers(a, j, r);
    }

    // Instances name their layer ("layer": a layer name); the layer list takes their ids.
    std::vector<std::pair<int32_t, std::string>> instance_layers{};

    bool sprite(const std::string& where, json_object* j, int32_t* index) {
        json_object* v = get(j, "sprite");
        if (v == nullptr) return true;
        for (const ManifestAsset& s : manifest.list(ManifestKind::Sprite))
            if (!s.placeholder && s.name == json_object_get_string(v)) {
                *index = s.index;
                return true;
            }
        return fail(where + ": sprite \"" + json_object_get_string(v) + "\" is no sprite");
    }

    bool layers(const ManifestAsset& a, json_object* j, RoomSpec* r) {
        json_object* list = get(j, "layers");
        if (list == nullptr) {
            if (!instance_layers.empty()) return fail("room " + a.name + ": an instance names a layer, but the room has no \"layers\"");
            return true;
        }
        if (!json_object_is_type(list, json_type_array)) return fail("room " + a.name + ": \"layers\" must be an array");
        static const std::map<std::string, int32_t> k_types = {
            {"background", 1}, {"instances", 2}, {"assets", 3}, {"tilemap", 4}, {"effect", 6}};
        for (size_t i = 0; i < json_object_array_length(list); ++i) {
            json_object* e = json_object_array_get_idx(list, i);
            std::string where = "room " + a.name + ".layers[" + std::to_string(i) + "]";
            RoomLayerSpec l;
            l.id = int32_t(i) + 1;
            if (json_object* v = get(e, "name")) l.name = json_object_get_string(v);
            json_object* type = get(e, "type");
            if (type == nullptr) return fail(where + ": \"type\" is missing");
            auto it = k_types.find(json_object_get_string(type));
            if (it == k_types.end()) return fail(where + ": \"type\" must be background, instances, assets, tilemap or effect");
            l.type = it->second;
            number(e, "id", &l.id);
            number(e, "depth", &l.depth);
            number(e, "xoffset", &l.xoffset);
            number(e, "yoffset", &l.yoffset);
            number(e, "hspeed", &l.hspeed);
            number(e, "vspeed", &l.vspeed);
            flag(e, "visible", &l.visible);
            // A stored effect: its type and parameters, each value written as text.
            if (json_object* fx = get(e, "effect")) {
                json_object* t = get(fx, "type");
                if (t == nullptr || !json_object_is_type(t, json_type_string)) return fail(where + ": \"effect\" needs a \"type\" text");
                l.effect_type = json_object_get_string(t);
                flag(fx, "enabled", &l.effect_enabled);
                json_object* params = get(fx, "params");
                for (size_t k = 0; params && json_object_is_type(params, json_type_array) && k < json_object_array_length(params); ++k) {
                    json_object* pe = json_object_array_get_idx(params, k);
                    static const std::map<std::string, int32_t> k_value_types = {{"number", 0}, {"colour", 1}, {"text", 2}};
                    RoomLayerEffectParamSpec p;
                    json_object* pt = get(pe, "type");
                    auto kind = k_value_types.find(pt ? json_object_get_string(pt) : "number");
                    if (kind == k_value_types.end()) return fail(where + ".effect.params: \"type\" must be number, colour or text");
                    p.type = kind->second;
                    if (json_object* n = get(pe, "name")) p.name = json_object_get_string(n);
                    if (json_object* v = get(pe, "value")) p.value = json_object_get_string(v);
                    l.effect_params.push_back(std::move(p));
                }
            }
            // Background layers: a colour (alpha x 255 in the top byte) and an optional sprite.
            number(e, "colour", &l.bg_colour);
            flag(e, "foreground", &l.bg_foreground);
            flag(e, "htiled", &l.bg_htiled);
            flag(e, "vtiled", &l.bg_vtiled);
            flag(e, "stretch", &l.bg_stretch);
            if (!sprite(where, e, &l.bg_sprite)) return false;
            // Tilemap layers: the tileset's index, the size in cells and the cells row by row.
            if (l.type == 4) {
                number(e, "tileset", &l.tileset);
                number(e, "width", &l.width);
                number(e, "height", &l.height);
                if (json_object* cells = get(e, "cells")) {
                    if (!json_object_is_type(cells, json_type_array)) return fail(where + ": \"cells\" must be an array");
                    for (size_t k = 0; k < json_object_array_length(cells); ++k)
                        l.cells.push_back(uint32_t(json_object_get_int64(json_object_array_get_idx(cells, k))));
                }
                if (l.width < 0 || l.height < 0 || l.cells.size() != size_t(l.width) * size_t(l.height))
                    return fail(where + ": a tilemap needs width x height \"cells\"");
            }
            for (const auto& [id, name] : instance_layers)
                if (l.type == 2 && name == l.name) l.instances.push_back(id);
            bool ok = elements(e, "sprites", where, "graphic_", &l.sprites,
                               [&](json_object* se, const std::string& at, RoomLayerAssetSpec* s) {
                                   if (get(se, "sprite") == nullptr) return fail(at + ": \"sprite\" is missing");
                                   if (!sprite(at, se, &s->index)) return false;
                                   number(se, "speed", &s->speed);
                                   number(se, "frame", &s->frame);
                                   return true;
                               }) &&
                      elements(e, "sequences", where, "sequence_", &l.sequences,
                               [&](json_object* se, const std::string& at, RoomLayerAssetSpec* s) {
                                   if (!int_key(se, "sequence", &s->index))
                                       return fail(at + ": \"sequence\" must be the index of a sequence");
                                   number(se, "speed", &s->speed);
                                   number(se, "head", &s->frame);
                                   return true;
                               }) &&
                      elements(e, "particles", where, "particle_", &l.particles,
                               [&](json_object* pe, const std::string& at, RoomLayerParticleSpec* p) {
                                   return int_key(pe, "system", &p->index) ||
                                          fail(at + ": \"system\" must be the index of a particle system");
                               });
            if (!ok) return false;
            r->layers.push_back(std::move(l));
        }
        for (const auto& [id, name] : instance_layers) {
            bool found = false;
            for (const RoomLayerSpec& l : r->layers) found = found || (l.type == 2 && l.name == name);
            if (!found) return fail("room " + a.name + ": instance " + std::to_string(id) + " names \"" + name +
                                    "\", which is no instances layer");
        }
        return true;
    }
};

}  // namespace

bool rooms_from_manifest(const Manifest& manifest, std::vector<RoomSpec>* out, std::string* error)
{
    RoomReader reader{manifest, error};
    for (const ManifestAsset& o : manifest.list(ManifestKind::Object))
        if (!o.placeholder) reader.objects[o.name] = o.index;
    int32_t next_id = int32_t(std::min<uint32_t>(manifest.general.instance_id_counter, INT32_MAX));
    out->clear();
    for (const ManifestAsset& a : manifest.list(ManifestKind::Room)) {
        RoomSpec r;
        if (a.placeholder) {
            r.present = false;
        } else if (!reader.room(a, &r, &next_id)) {
            return false;
        }
        out->push_back(std::move(r));
    }
    return true;
}

int32_t highest_room_instance_id(const Manifest& manifest)
{
    std::vector<RoomSpec> rooms;
    std::string ignored;
    if (!rooms_from_manifest(manifest, &rooms, &ignored)) return 0;
    int32_t highest = 0;
    for (const RoomSpec& r : rooms)
        for (const RoomInstanceSpec& s : r.instances) highest = std::max(highest, s.id);
    return highest;
}

bool write_room(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    if (manifest.list(ManifestKind::Room).empty()) return true;
    std::vector<RoomSpec> rooms;
    if (!rooms_from_manifest(manifest, &rooms, error)) return false;
    write_room_chunk(file, rooms);
    return true;
}

} // namespace datapack
