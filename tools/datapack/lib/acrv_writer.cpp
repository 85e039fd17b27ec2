// The "ACRV" chunk writer and the manifest's curves section.
#include "tools/datapack/lib/acrv_writer.h"

#include <json-c/json.h>

#include <cstring>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

void write_curve_chunk(DataFileWriter& file, const std::vector<CurveSpec>& curves)
{
    ChunkBuilder& c = file.add_chunk("ACRV");
    c.u32(0);
    c.u32(uint32_t(curves.size()));
    std::vector<size_t> refs(curves.size(), 0);
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].present) refs[i] = c.self_ref();
        else c.u32(0);
    }
    for (size_t i = 0; i < curves.size(); ++i) {
        const CurveSpec& curve = curves[i];
        if (!curve.present) continue;
        c.set_self_ref(refs[i], c.size());
        c.string_ref(curve.name);
        c.u32(0);
        c.i32(int32_t(curve.channels.size()));
        for (const CurveChannelSpec& channel : curve.channels) {
            c.string_ref(channel.name);
            c.i32(channel.type);
            c.i32(channel.iterations);
            c.i32(int32_t(channel.points.size()));
            for (const CurvePointSpec& p : channel.points)
                for (float v : p.values) c.f32(v);
        }
    }
}

namespace {

std::string read_type(json_object* v, int32_t* type)
{
    if (json_object_is_type(v, json_type_int)) {
        *type = json_object_get_int(v);
        return "";
    }
    const char* text = json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "";
    if (std::strcmp(text, "linear") == 0) *type = 0;
    else if (std::strcmp(text, "catmull-rom") == 0) *type = 1;
    else if (std::strcmp(text, "bezier") == 0) *type = 2;
    else return "\"type\" must be \"linear\", \"catmull-rom\" or \"bezier\"";
    return "";
}

}  // namespace

std::string curve_channel_from_json(json_object* o, const std::string& where, CurveChannelSpec* channel)
{
    if (!json_object_is_type(o, json_type_object)) return where + " must be an object";
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, "name", &v) || !json_object_is_type(v, json_type_string))
        return where + ": \"name\" must be a text";
    channel->name = json_object_get_string(v);
    if (json_object_object_get_ex(o, "type", &v)) {
        std::string problem = read_type(v, &channel->type);
        if (!problem.empty()) return where + ": " + problem;
    }
    if (json_object_object_get_ex(o, "iterations", &v)) {
        if (!json_object_is_type(v, json_type_int)) return where + ": \"iterations\" must be a number";
        channel->iterations = json_object_get_int(v);
    }
    json_object* points = nullptr;
    if (!json_object_object_get_ex(o, "points", &points) || !json_object_is_type(points, json_type_array))
        return where + ": \"points\" must be an array";
    for (size_t k = 0; k < json_object_array_length(points); ++k) {
        json_object* p = json_object_array_get_idx(points, k);
        const std::string at = where + ".points[" + std::to_string(k) + "]";
        const size_t n = json_object_is_type(p, json_type_array) ? json_object_array_length(p) : 0;
        if (n != 2 && n != 6) return at + " must be [x, y] or [x, y, in x, in y, out x, out y]";
        CurvePointSpec point;
        for (size_t i = 0; i < n; ++i) {
            json_object* e = json_object_array_get_idx(p, i);
            if (!json_object_is_type(e, json_type_int) && !json_object_is_type(e, json_type_double))
                return at + " must hold numbers";
            point.values[i] = float(json_object_get_double(e));
        }
        channel->points.push_back(point);
    }
    return "";
}

bool curves_from_manifest(const Manifest& manifest, std::vector<CurveSpec>* out, std::string* error)
{
    out->clear();
    for (const ManifestAsset& a : manifest.list(ManifestKind::Curve)) {
        CurveSpec curve;
        curve.name = a.name;
        json_object* channels = nullptr;
        if (!a.placeholder && a.json != nullptr && json_object_object_get_ex(a.json, "channels", &channels)) {
            const std::string where = "curve " + a.name;
            if (!json_object_is_type(channels, json_type_array)) {
                if (error) *error = where + ": \"channels\" must be an array";
                return false;
            }
            for (size_t k = 0; k < json_object_array_length(channels); ++k) {
                CurveChannelSpec channel;
                std::string problem = curve_channel_from_json(json_object_array_get_idx(channels, k),
                                                   where + ".channels[" + std::to_string(k) + "]", &channel);
                if (!problem.empty()) {
                    if (error) *error = problem;
                    return false;
                }
                curve.channels.push_back(std::move(channel));
            }
        }
        out->push_back(std::move(curve));
    }
    return true;
}

bool write_acrv(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<CurveSpec> curves;
    if (!curves_from_manifest(manifest, &curves, error)) return false;
    if (!curves.empty()) write_curve_chunk(file, curves);
    return true;
}

}  // namespace datapack
