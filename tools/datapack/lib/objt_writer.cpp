// The "OBJT" chunk writer: object records with their physics fields by format version, and
// their event lists with one action per event.
#include "tools/datapack/lib/objt_writer.h"

#include <json-c/json.h>

#include <map>

#include "engine/datafile/format/chunk_format.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

namespace {

constexpr int32_t k_event_types = 15;

struct PendingRef {
    size_t field;
};

} // namespace

void write_objects_chunk(DataFileWriter& file, const std::vector<ObjectSpec>& objects, int32_t version)
{
    ChunkBuilder& c = file.add_chunk("OBJT");
    c.u32(uint32_t(objects.size()));
    std::vector<size_t> record_refs(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].present)
            record_refs[i] = c.self_ref();
        else
            c.u32(0);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectSpec& o = objects[i];
        if (!o.present) continue;
        c.set_self_ref(record_refs[i], c.size());
        c.string_ref(o.name);
        c.i32(o.sprite);
        c.u32(o.visible);
        c.u32(o.managed);
        c.u32(o.solid);
        c.i32(o.depth);
        c.u32(o.persistent);
        c.i32(o.parent);
        c.i32(o.mask);
        if (version >= 6) {
            c.u32(o.uses_physics);
            c.u32(o.sensor);
            c.i32(o.shape_kind);
            c.f32(o.density);
            c.f32(o.restitution);
            c.i32(o.group);
            c.f32(o.linear_damping);
            c.f32(o.angular_damping);
            c.u32(uint32_t(o.points.size() / 2));
            if (version >= 9) {
                c.f32(o.friction);
                c.u32(o.awake);
                c.u32(o.kinematic);
            }
            for (size_t p = 0; p + 1 < o.points.size(); p += 2) {
                c.f32(o.points[p]);
                c.f32(o.points[p + 1]);
            }
        }
        // Event lists by type, then each list's entries, each entry's body and action.
        std::vector<std::vector<const ObjectEventSpec*>> by_type(k_event_types);
        for (const ObjectEventSpec& e : o.events)
            if (e.type >= 0 && e.type < k_event_types) by_type[size_t(e.type)].push_back(&e);
        c.u32(k_event_types);
        std::vector<size_t> list_refs;
        for (int32_t t = 0; t < k_event_types; ++t) list_refs.push_back(c.self_ref());
        for (int32_t t = 0; t < k_event_types; ++t) {
            c.set_self_ref(list_refs[size_t(t)], c.size());
            const auto& list = by_type[size_t(t)];
            c.u32(uint32_t(list.size()));
            std::vector<size_t> entry_refs;
            for (size_t k = 0; k < list.size(); ++k) entry_refs.push_back(c.self_ref());
            for (size_t k = 0; k < list.size(); ++k) {
                c.set_self_ref(entry_refs[k], c.size());
                c.i32(list[k]->subtype);
                if (list[k]->no_action) {
                    c.u32(0);
                    continue;
                }
                c.u32(1);
                size_t action_ref = c.self_ref();
                c.set_self_ref(action_ref, c.size());
                c.zeros(32);
                c.i32(list[k]->code);
            }
        }
    }
}

int32_t object_event_type(const std::string& name)
{
    static const std::map<std::string, int32_t> k_types = {
        {"Create", 0},    {"Destroy", 1},  {"Alarm", 2},       {"Step", 3},         {"Collision", 4},
        {"Keyboard", 5},  {"Mouse", 6},    {"Other", 7},       {"Draw", 8},         {"KeyPress", 9},
        {"KeyRelease", 10}, {"CleanUp", 12}, {"Gesture", 13},  {"PreCreate", 14},
    };
    auto it = k_types.find(name);
    return it == k_types.end() ? -1 : it->second;
}

bool objects_from_manifest(const Manifest& manifest, std::vector<ObjectSpec>* out, std::string* error)
{
    const std::vector<ManifestAsset>& objects = manifest.list(ManifestKind::Object);
    std::map<std::string, int32_t> index_of;
    for (const ManifestAsset& a : objects) index_of[a.name] = a.index;
    out->clear();
    for (const ManifestAsset& a : objects) {
        ObjectSpec o;
        o.name = a.name;
        json_object* j = a.json;
        json_object* v = nullptr;
        auto number = [&](const char* key, int32_t* field) {
            if (j != nullptr && json_object_object_get_ex(j, key, &v)) *field = json_object_get_int(v);
        };
        auto flag = [&](const char* key, bool* field) {
            if (j != nullptr && json_object_object_get_ex(j, key, &v)) *field = json_object_get_boolean(v);
        };
        number("sprite", &o.sprite);
        number("mask", &o.mask);
        number("depth", &o.depth);
        flag("visible", &o.visible);
        flag("solid", &o.solid);
        flag("persistent", &o.persistent);
        flag("managed", &o.managed);
        if (j != nullptr && json_object_object_get_ex(j, "physics", &v)) {
            json_object* p = v;
            json_object* f = nullptr;
            o.uses_physics = true;
            auto real = [&](const char* key, float* field) {
                if (json_object_object_get_ex(p, key, &f)) *field = float(json_object_get_double(f));
            };
            auto on = [&](const char* key, bool* field) {
                if (json_object_object_get_ex(p, key, &f)) *field = json_object_get_boolean(f);
            };
            if (json_object_object_get_ex(p, "shape", &f)) {
                const std::string shape = json_object_get_string(f);
                o.shape_kind = shape == "circle" ? 0 : shape == "box" ? 1 : shape == "polygon" ? 2 : -1;
                if (o.shape_kind < 0) {
                    if (error) *error = "object " + a.name + ": unknown physics shape \"" + shape + "\"";
                    return false;
                }
            }
            if (json_object_object_get_ex(p, "points", &f))
                for (size_t k = 0; k < json_object_array_length(f); ++k)
                    o.points.push_back(float(json_object_get_double(json_object_array_get_idx(f, k))));
            real("density", &o.density);
            real("restitution", &o.restitution);
            real("friction", &o.friction);
            real("linear_damping", &o.linear_damping);
            real("angular_damping", &o.angular_damping);
            on("sensor", &o.sensor);
            on("awake", &o.awake);
            on("kinematic", &o.kinematic);
            if (json_object_object_get_ex(p, "group", &f)) o.group = json_object_get_int(f);
        }
        if (j != nullptr && json_object_object_get_ex(j, "parent", &v)) {
            auto it = index_of.find(json_object_get_string(v));
            if (it == index_of.end()) {
                if (error) *error = "object " + a.name + ": parent \"" + json_object_get_string(v) + "\" is no object";
                return false;
            }
            o.parent = it->second;
        }
        for (const ManifestEvent& e : a.events) {
            ObjectEventSpec spec;
            spec.type = object_event_type(e.event);
            if (spec.type < 0) {
                if (error) *error = "object " + a.name + ": unknown event \"" + e.event + "\"";
                return false;
            }
            spec.subtype = e.number;
            spec.code = manifest.function_row(e.function);
            o.events.push_back(spec);
        }
        out->push_back(std::move(o));
    }
    return true;
}

bool write_objt(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    if (manifest.list(ManifestKind::Object).empty()) return true;
    std::vector<ObjectSpec> objects;
    if (!objects_from_manifest(manifest, &objects, error)) return false;
    write_objects_chunk(file, objects, datafile::k_written_bytecode_version);
    return true;
}

} // namespace datapack
