// The "PSEM" and "PSYS" writers and the manifest's particle lists.
#include "tools/datapack/lib/psys_writer.h"

#include <json-c/json.h>

#include <map>

#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/manifest.h"

namespace datapack {

namespace {

// {0, count, offsets}; returns the offset fields of the present entries (0 for the others).
std::vector<size_t> header(ChunkBuilder& c, const std::vector<bool>& present)
{
    c.u32(0);
    c.u32(uint32_t(present.size()));
    std::vector<size_t> refs(present.size(), 0);
    for (size_t i = 0; i < present.size(); ++i) {
        if (present[i]) refs[i] = c.self_ref();
        else c.u32(0);
    }
    return refs;
}

void floats(ChunkBuilder& c, const float* v, int n)
{
    for (int i = 0; i < n; ++i) c.f32(v[i]);
}

void write_emitter(ChunkBuilder& c, const ParticleEmitterSpec& e)
{
    const size_t start = c.size();
    c.string_ref(e.name);
    c.u32(e.enabled);
    c.i32(e.mode);
    c.f32(e.number);
    c.u32(e.relative);
    floats(c, e.delay, 2);
    c.i32(e.delay_unit);
    floats(c, e.interval, 2);
    c.i32(e.interval_unit);
    c.i32(e.distribution);
    c.i32(e.region_shape);
    floats(c, e.region, 4);
    c.u32(0);
    c.i32(e.sprite);
    c.i32(e.shape);
    c.f32(e.frame);
    c.u32(e.animate);
    c.u32(e.stretch);
    c.u32(e.random);
    for (uint32_t colour : e.colours) c.u32(colour);
    c.u32(e.additive);
    floats(c, e.life, 2);
    floats(c, e.scale, 2);
    floats(c, e.size, 8);
    floats(c, e.speed, 4);
    floats(c, e.gravity, 2);
    floats(c, e.direction, 4);
    floats(c, e.angle, 4);
    c.u32(e.angle_relative);
    c.i32(e.death_type);
    c.i32(e.death_number);
    c.i32(e.step_type);
    c.i32(e.step_number);
    (void)start;  // every record is 236 bytes (the reader's record size)
}

}  // namespace

void write_particle_chunks(DataFileWriter& file, const std::vector<ParticleEmitterSpec>& emitters,
                           const std::vector<ParticleSystemSpec>& systems)
{
    ChunkBuilder& em = file.add_chunk("PSEM");
    std::vector<bool> present;
    for (const ParticleEmitterSpec& e : emitters) present.push_back(e.present);
    std::vector<size_t> refs = header(em, present);
    for (size_t i = 0; i < emitters.size(); ++i) {
        if (!emitters[i].present) continue;
        em.set_self_ref(refs[i], em.size());
        write_emitter(em, emitters[i]);
    }
    ChunkBuilder& ps = file.add_chunk("PSYS");
    present.clear();
    for (const ParticleSystemSpec& s : systems) present.push_back(s.present);
    refs = header(ps, present);
    for (size_t i = 0; i < systems.size(); ++i) {
        const ParticleSystemSpec& s = systems[i];
        if (!s.present) continue;
        ps.set_self_ref(refs[i], ps.size());
        ps.string_ref(s.name);
        ps.i32(s.origin[0]);
        ps.i32(s.origin[1]);
        ps.i32(s.draw_order);
        ps.u32(s.global_space);
        ps.u32(uint32_t(s.emitters.size()));
        for (int32_t index : s.emitters) ps.i32(index);
    }
}

namespace {

struct Reader {
    std::string* error;
    bool fail(const std::string& m)
    {
        if (error) *error = m;
        return false;
    }
    // A list of n numbers (a single number fills n = 1).
    bool numbers(json_object* o, const char* key, float* out, size_t n, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (n == 1 && (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double))) {
            out[0] = float(json_object_get_double(v));
            return true;
        }
        if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != n)
            return fail(where + ": \"" + key + "\" must be " + std::to_string(n) + " numbers");
        for (size_t i = 0; i < n; ++i) out[i] = float(json_object_get_double(json_object_array_get_idx(v, i)));
        return true;
    }
    template <typename T> void integer(json_object* o, const char* key, T* out)
    {
        json_object* v = nullptr;
        if (json_object_object_get_ex(o, key, &v)) *out = T(json_object_get_int64(v));
    }
    void flag(json_object* o, const char* key, bool* out)
    {
        json_object* v = nullptr;
        if (json_object_object_get_ex(o, key, &v)) *out = json_object_get_boolean(v);
    }
    // "frames" or "seconds", or the number.
    bool unit(json_object* o, const char* key, int32_t* out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (json_object_is_type(v, json_type_int)) {
            *out = json_object_get_int(v);
            return true;
        }
        const std::string text = json_object_get_string(v);
        if (text == "frames") *out = 1;
        else if (text == "seconds") *out = 0;
        else return fail(where + ": \"" + key + "\" must be \"frames\" or \"seconds\"");
        return true;
    }

    bool emitter(json_object* o, const std::string& where, ParticleEmitterSpec* e)
    {
        json_object* v = nullptr;
        if (json_object_object_get_ex(o, "name", &v)) e->name = json_object_get_string(v);
        flag(o, "enabled", &e->enabled);
        if (json_object_object_get_ex(o, "mode", &v)) {
            const std::string m = json_object_get_string(v);
            if (json_object_is_type(v, json_type_int)) e->mode = json_object_get_int(v);
            else if (m == "stream") e->mode = 0;
            else if (m == "burst") e->mode = 1;
            else return fail(where + ": \"mode\" must be \"stream\" or \"burst\"");
        }
        flag(o, "relative", &e->relative);
        flag(o, "animate", &e->animate);
        flag(o, "stretch", &e->stretch);
        flag(o, "random", &e->random);
        flag(o, "additive", &e->additive);
        flag(o, "angle_relative", &e->angle_relative);
        integer(o, "distribution", &e->distribution);
        integer(o, "region_shape", &e->region_shape);
        integer(o, "sprite", &e->sprite);
        integer(o, "shape", &e->shape);
        integer(o, "death_type", &e->death_type);
        integer(o, "death_number", &e->death_number);
        integer(o, "step_type", &e->step_type);
        integer(o, "step_number", &e->step_number);
        if (json_object_object_get_ex(o, "colours", &v)) {
            if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 3)
                return fail(where + ": \"colours\" must be three colours (0xAABBGGRR)");
            for (size_t i = 0; i < 3; ++i) e->colours[i] = uint32_t(json_object_get_int64(json_object_array_get_idx(v, i)));
        }
        return numbers(o, "number", &e->number, 1, where) && numbers(o, "frame", &e->frame, 1, where) &&
               numbers(o, "delay", e->delay, 2, where) && numbers(o, "interval", e->interval, 2, where) &&
               unit(o, "delay_unit", &e->delay_unit, where) && unit(o, "interval_unit", &e->interval_unit, where) &&
               numbers(o, "region", e->region, 4, where) && numbers(o, "life", e->life, 2, where) &&
               numbers(o, "scale", e->scale, 2, where) && numbers(o, "size", e->size, 8, where) &&
               numbers(o, "speed", e->speed, 4, where) && numbers(o, "gravity", e->gravity, 2, where) &&
               numbers(o, "direction", e->direction, 4, where) && numbers(o, "angle", e->angle, 4, where);
    }

    bool system(json_object* o, const std::string& where, ParticleSystemSpec* s)
    {
        json_object* v = nullptr;
        if (json_object_object_get_ex(o, "name", &v)) s->name = json_object_get_string(v);
        float origin[2] = {0, 0};
        if (!numbers(o, "origin", origin, 2, where)) return false;
        s->origin[0] = int32_t(origin[0]);
        s->origin[1] = int32_t(origin[1]);
        integer(o, "draw_order", &s->draw_order);
        flag(o, "global_space", &s->global_space);
        if (json_object_object_get_ex(o, "emitters", &v)) {
            if (!json_object_is_type(v, json_type_array)) return fail(where + ": \"emitters\" must be indices");
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                s->emitters.push_back(json_object_get_int(json_object_array_get_idx(v, i)));
        }
        return true;
    }

    // Entries by their "index" (default: their place); gaps become zero entries.
    template <typename Spec, typename Fill>
    bool list(json_object* root, const char* key, std::vector<Spec>* out, Fill fill)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(root, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return fail(std::string("\"") + key + "\" must be a list");
        std::map<int32_t, Spec> by_index;
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* o = json_object_array_get_idx(v, i);
            const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
            if (!json_object_is_type(o, json_type_object)) return fail(where + " must be an object");
            int32_t index = int32_t(i);
            integer(o, "index", &index);
            if (index < 0 || index > 100000 || by_index.count(index)) return fail(where + ": bad or repeated \"index\"");
            Spec spec;
            if (!(this->*fill)(o, where, &spec)) return false;
            by_index[index] = spec;
        }
        if (by_index.empty()) return true;
        out->assign(size_t(by_index.rbegin()->first) + 1, Spec{});
        for (Spec& s : *out) s.present = false;
        for (auto& [index, spec] : by_index) (*out)[size_t(index)] = spec;
        return true;
    }
};

}  // namespace

bool particles_from_manifest(const Manifest& manifest, std::vector<ParticleEmitterSpec>* emitters,
                             std::vector<ParticleSystemSpec>* systems, std::string* error)
{
    emitters->clear();
    systems->clear();
    if (!manifest.root) return true;
    Reader r{error};
    if (!r.list(manifest.root.get(), "particle_emitters", emitters, &Reader::emitter)) return false;
    if (!r.list(manifest.root.get(), "particle_systems", systems, &Reader::system)) return false;
    for (size_t i = 0; i < systems->size(); ++i)
        for (int32_t e : (*systems)[i].emitters)
            if (e < 0 || size_t(e) >= emitters->size())
                return r.fail("particle_systems[" + std::to_string(i) + "]: emitter " + std::to_string(e) +
                              " is not in \"particle_emitters\"");
    return true;
}

bool write_psys(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    std::vector<ParticleEmitterSpec> emitters;
    std::vector<ParticleSystemSpec> systems;
    if (!particles_from_manifest(manifest, &emitters, &systems, error)) return false;
    if (emitters.empty() && systems.empty()) return true;
    write_particle_chunks(file, emitters, systems);
    return true;
}

}  // namespace datapack
