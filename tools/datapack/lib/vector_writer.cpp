// Writes vector sprite data blocks and reads the manifest's description of them.
#include "tools/datapack/lib/vector_writer.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstring>

#include "tools/datapack/lib/sprt_writer.h"

namespace datapack {

namespace {

constexpr float k_twips = 20.0f;

struct Out {
    std::vector<uint8_t> b;
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
};

void subshape(Out& o, int32_t version, const VectorSubshapeSpec& s)
{
    o.u32(0);
    o.u32(uint32_t(s.fill));
    o.u32(uint32_t(s.line));
    o.u32(uint32_t(s.fill_verts.size() / 2));
    o.u32(0);  // edge pairs
    o.u32(uint32_t(s.fill_tris.size() / 3));
    o.u32(uint32_t(s.line_verts.size() / 2));
    o.u32(uint32_t(s.line_tris.size() / 3));
    if (version >= 5) {
        o.u32(uint32_t(s.fill_fringe.size() / 2));
        o.u32(uint32_t(s.fill_offsets.size() / 2));
    }
    if (version >= 6) {
        o.u32(0);
        o.u32(0);
    }
    for (float v : s.fill_verts) o.f32(v * k_twips);
    for (uint32_t i : s.fill_tris) o.u32(i);
    for (float v : s.line_verts) o.f32(v * k_twips);
    for (uint32_t i : s.line_tris) o.u32(i);
    if (version >= 5) {
        for (uint32_t i : s.fill_fringe) o.u32(i);
        for (float v : s.fill_offsets) o.f32(v);
    }
}

uint32_t colour_of(json_object* c)
{
    uint32_t out = 0;
    if (!json_object_is_type(c, json_type_array)) return 0xFF000000u;
    for (size_t k = 0; k < 4; ++k) {
        const int32_t v = k < json_object_array_length(c) ? json_object_get_int(json_object_array_get_idx(c, k)) : 255;
        out |= uint32_t(v & 0xFF) << (8 * k);
    }
    return out;
}

std::vector<double> numbers(json_object* o, const char* key)
{
    std::vector<double> out;
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_array)) return out;
    for (size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* e = json_object_array_get_idx(v, i);
        if (json_object_is_type(e, json_type_array)) {
            for (size_t k = 0; k < json_object_array_length(e); ++k)
                out.push_back(json_object_get_double(json_object_array_get_idx(e, k)));
        } else {
            out.push_back(json_object_get_double(e));
        }
    }
    return out;
}

double number(json_object* o, const char* key, double fallback)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_get_double(v) : fallback;
}

}  // namespace

std::vector<uint8_t> build_vector_block(const VectorSpec& spec)
{
    Out o;
    o.u32(spec.version > 4 ? 0x80000000u : 0u);
    if (spec.version > 4) o.u32(uint32_t(spec.version));
    o.u32(uint32_t(spec.shapes.size()));
    for (const VectorShapeSpec& shape : spec.shapes) {
        o.u32(1);
        o.u32(shape.id);
        for (int k = 0; k < 4; ++k) o.f32(0.0f);
        o.u32(1);  // one style group
        o.u32(uint32_t(shape.fills.size()));
        o.u32(uint32_t(shape.lines.size()));
        o.u32(uint32_t(shape.subshapes.size()));
        for (uint32_t c : shape.fills) {
            o.u32(1);
            o.u32(c);
        }
        for (uint32_t c : shape.lines) o.u32(c);
        for (const VectorSubshapeSpec& s : shape.subshapes) subshape(o, spec.version, s);
    }
    o.u32(0);
    o.u32(uint32_t(spec.frames.size()));
    for (float b : spec.bounds) o.f32(b * k_twips);
    o.u32(uint32_t(spec.masks.size()));
    o.u32(uint32_t(spec.width));
    o.u32(uint32_t(spec.height));
    for (const std::vector<VectorObjectSpec>& frame : spec.frames) {
        o.u32(uint32_t(frame.size()));
        for (float b : spec.bounds) o.f32(b * k_twips);
        for (const VectorObjectSpec& ob : frame) {
            o.u32(ob.drawn ? 1 : 0);
            o.u32(uint32_t(ob.item));
            o.u32(uint32_t(ob.depth));
            o.u32(uint32_t(ob.clip_depth));
            for (int k : {2, 1, 0, 3}) o.u32(uint32_t(ob.mul[k]));
            for (int k : {2, 1, 0, 3}) o.u32(uint32_t(ob.add[k]));
            for (int k = 0; k < 4; ++k) o.f32(0.0f);
            for (int k = 0; k < 6; ++k) o.f32(k == 2 || k == 5 ? ob.matrix[k] * k_twips : ob.matrix[k]);
            o.u32(0), o.u32(0), o.u32(0);
        }
    }
    for (const std::vector<uint8_t>& m : spec.masks) {
        o.u32(uint32_t(m.size()));
        o.b.insert(o.b.end(), m.begin(), m.end());
        while (o.b.size() % 4) o.b.push_back(0);
    }
    return o.b;
}

bool vector_from_manifest(const std::string& sprite, json_object* j, SpriteSpec* out, std::string* error)
{
    auto fail = [&](const std::string& m) {
        if (error) *error = "sprite " + sprite + ": " + m;
        return false;
    };
    if (!json_object_is_type(j, json_type_object)) return fail("\"vector\" must be an object");
    VectorSpec spec;
    json_object* shapes = nullptr;
    if (json_object_object_get_ex(j, "shapes", &shapes) && json_object_is_type(shapes, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(shapes); ++i) {
            json_object* sj = json_object_array_get_idx(shapes, i);
            VectorShapeSpec shape;
            shape.id = uint32_t(i + 1);
            json_object* v = nullptr;
            if (json_object_object_get_ex(sj, "fills", &v))
                for (size_t k = 0; k < json_object_array_length(v); ++k) shape.fills.push_back(colour_of(json_object_array_get_idx(v, k)));
            if (json_object_object_get_ex(sj, "lines", &v))
                for (size_t k = 0; k < json_object_array_length(v); ++k) shape.lines.push_back(colour_of(json_object_array_get_idx(v, k)));
            if (json_object_object_get_ex(sj, "subshapes", &v)) {
                for (size_t k = 0; k < json_object_array_length(v); ++k) {
                    json_object* ss = json_object_array_get_idx(v, k);
                    VectorSubshapeSpec s;
                    s.fill = int32_t(number(ss, "fill", -1));
                    s.line = int32_t(number(ss, "line", -1));
                    for (double d : numbers(ss, "verts")) s.fill_verts.push_back(float(d));
                    for (double d : numbers(ss, "tris")) s.fill_tris.push_back(uint32_t(d));
                    for (double d : numbers(ss, "line_verts")) s.line_verts.push_back(float(d));
                    for (double d : numbers(ss, "line_tris")) s.line_tris.push_back(uint32_t(d));
                    if (s.fill_verts.size() % 2 || s.fill_tris.size() % 3 || s.line_verts.size() % 2 || s.line_tris.size() % 3)
                        return fail("a subshape's vertices are pairs and its triangles triples");
                    shape.subshapes.push_back(std::move(s));
                }
            }
            spec.shapes.push_back(std::move(shape));
        }
    }
    json_object* frames = nullptr;
    if (json_object_object_get_ex(j, "frames", &frames) && json_object_is_type(frames, json_type_array)) {
        for (size_t f = 0; f < json_object_array_length(frames); ++f) {
            json_object* fj = json_object_array_get_idx(frames, f);
            std::vector<VectorObjectSpec> objects;
            for (size_t k = 0; fj && k < json_object_array_length(fj); ++k) {
                json_object* oj = json_object_array_get_idx(fj, k);
                VectorObjectSpec ob;
                ob.item = int32_t(number(oj, "shape", 0));
                ob.depth = int32_t(number(oj, "depth", double(k + 1)));
                ob.clip_depth = int32_t(number(oj, "clip_depth", 0));
                ob.matrix[0] = float(number(oj, "xscale", 1));
                ob.matrix[4] = float(number(oj, "yscale", 1));
                ob.matrix[2] = float(number(oj, "x", 0));
                ob.matrix[5] = float(number(oj, "y", 0));
                const std::vector<double> mul = numbers(oj, "multiply"), add = numbers(oj, "add");
                for (size_t c = 0; c < 4 && c < mul.size(); ++c) ob.mul[c] = int32_t(mul[c]);
                for (size_t c = 0; c < 4 && c < add.size(); ++c) ob.add[c] = int32_t(add[c]);
                objects.push_back(ob);
            }
            spec.frames.push_back(std::move(objects));
        }
    }
    const std::vector<double> b = numbers(j, "bounds");
    if (b.size() == 4) spec.bounds[0] = float(b[0]), spec.bounds[2] = float(b[1]), spec.bounds[1] = float(b[2]), spec.bounds[3] = float(b[3]);
    out->sprite_type = 1;
    out->version = std::max(out->version, 1);
    out->vector_version = spec.version;
    out->vector_block = build_vector_block(spec);
    out->width = int32_t(spec.bounds[1]);
    out->height = int32_t(spec.bounds[3]);
    return true;
}

}  // namespace datapack
