// The "PATH" chunk writer: paths with their control points, from code or from the manifest.
#include "tools/datapack/lib/path_writer.h"

#include <json-c/json.h>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/manifest_list.h"

namespace datapack {

void write_path_chunk(DataFileWriter& file, const std::vector<PathSpec>& paths)
{
    ChunkBuilder& c = file.add_chunk("PATH");
    c.u32(uint32_t(paths.size()));
    std::vector<size_t> refs(paths.size(), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathSpec& p = paths[i];
        if (!p.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(p.name);
        c.i32(p.kind);
        c.u32(p.closed ? 1 : 0);
        c.i32(p.precision);
        c.u32(uint32_t(p.points.size()));
        for (const PathPointSpec& q : p.points) {
            c.f32(q.x);
            c.f32(q.y);
            c.f32(q.speed);
        }
    }
}

namespace {

// A number member into *out; false when present but not a number.
bool number_member(json_object* o, const char* key, double* out)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v)) return true;
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) return false;
    *out = json_object_get_double(v);
    return true;
}

}  // namespace

bool paths_from_manifest(const Manifest& manifest, std::vector<PathSpec>* out, std::string* error)
{
    return read_pinned_list<PathSpec>(
        manifest, "paths", out, error, [](json_object* e, const std::string& where, PathSpec& p) -> std::string {
            double kind = p.kind, precision = p.precision;
            if (!number_member(e, "kind", &kind)) return where + ": \"kind\" must be a number";
            if (!number_member(e, "precision", &precision)) return where + ": \"precision\" must be a number";
            p.kind = int32_t(kind);
            p.precision = int32_t(precision);
            json_object* v = nullptr;
            if (json_object_object_get_ex(e, "closed", &v)) {
                if (!json_object_is_type(v, json_type_boolean)) return where + ": \"closed\" must be true or false";
                p.closed = json_object_get_boolean(v);
            }
            json_object* points = nullptr;
            if (!json_object_object_get_ex(e, "points", &points)) return "";
            if (!json_object_is_type(points, json_type_array)) return where + ": \"points\" must be an array";
            for (size_t k = 0; k < json_object_array_length(points); ++k) {
                json_object* q = json_object_array_get_idx(points, k);
                const std::string at = where + ".points[" + std::to_string(k) + "]";
                if (!json_object_is_type(q, json_type_object)) return at + " must be an object";
                double x = 0.0, y = 0.0, speed = 100.0;
                if (!number_member(q, "x", &x) || !number_member(q, "y", &y) || !number_member(q, "speed", &speed))
                    return at + ": \"x\", \"y\" and \"speed\" must be numbers";
                p.points.push_back(PathPointSpec{float(x), float(y), float(speed)});
            }
            return "";
        });
}

bool write_path(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<PathSpec> paths;
    if (!paths_from_manifest(manifest, &paths, error)) return false;
    if (!paths.empty()) write_path_chunk(file, paths);
    return true;
}

} // namespace datapack
