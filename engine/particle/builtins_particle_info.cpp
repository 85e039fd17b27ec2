// The information structs of particle_get_info and part_system_get_info: a system or an asset
// with its emitters, each with a struct of its particle type.
#include <vector>

#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/particle/builtins_particle.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"

namespace {

constexpr uint32_t k_attr = 7;  // enumerable, configurable, writable

QJObjectBase* new_struct(RValue* holder)
{
    RValue_NewStruct(holder);
    return holder->obj;
}

void add_owned(QJObjectBase* s, const char* name, RValue* value)
{
    s->AddRValue(name, value, k_attr);
    free_value(value);
}

void describe_type(QJObjectBase* s, int32_t index, const ParticleType& t)
{
    s->AddReal("ind", index, k_attr);
    s->AddReal("sprite", t.sprite, k_attr);
    s->AddReal("frame", t.frame, k_attr);
    s->AddBool("animate", t.animate, k_attr);
    s->AddBool("stretch", t.stretch, k_attr);
    s->AddBool("random", t.random, k_attr);
    s->AddReal("shape", t.shape, k_attr);
    const std::pair<const char*, double> numbers[] = {
        {"size_xmin", t.size_xmin},       {"size_xmax", t.size_xmax},       {"size_ymin", t.size_ymin},
        {"size_ymax", t.size_ymax},       {"size_xincr", t.size_xincr},     {"size_yincr", t.size_yincr},
        {"size_xwiggle", t.size_xwiggle}, {"size_ywiggle", t.size_ywiggle}, {"xscale", t.xscale},
        {"yscale", t.yscale},             {"life_min", t.life_min},         {"life_max", t.life_max},
        {"death_type", t.death_type},     {"death_number", t.death_number}, {"step_type", t.step_type},
        {"step_number", t.step_number},   {"speed_min", t.speed_min},       {"speed_max", t.speed_max},
        {"speed_incr", t.speed_incr},     {"speed_wiggle", t.speed_wiggle}, {"dir_min", t.dir_min},
        {"dir_max", t.dir_max},           {"dir_incr", t.dir_incr},         {"dir_wiggle", t.dir_wiggle},
        {"grav_amount", t.grav_amount},   {"grav_dir", t.grav_dir},         {"ang_min", t.ang_min},
        {"ang_max", t.ang_max},           {"ang_incr", t.ang_incr},         {"ang_wiggle", t.ang_wiggle},
    };
    for (const auto& [name, value] : numbers) s->AddReal(name, value, k_attr);
    s->AddBool("ang_relative", t.ang_relative, k_attr);
    s->AddReal("color1", t.colour[0], k_attr);
    s->AddReal("color2", t.colour[1], k_attr);
    s->AddReal("color3", t.colour[2], k_attr);
    s->AddReal("alpha1", t.alpha1, k_attr);
    s->AddReal("alpha2", t.alpha2, k_attr);
    s->AddReal("alpha3", t.alpha3, k_attr);
    s->AddBool("additive", t.additive, k_attr);
}

void describe_emitter(QJObjectBase* s, const ParticleEmitter& e)
{
    s->AddString("name", e.name != nullptr ? e.name : "", k_attr);
    s->AddReal("mode", e.mode, k_attr);
    s->AddReal("number", e.number, k_attr);
    s->AddBool("relative", e.relative, k_attr);
    s->AddReal("delay_min", e.delay_min, k_attr);
    s->AddReal("delay_max", e.delay_max, k_attr);
    s->AddReal("delay_unit", e.delay_unit, k_attr);
    s->AddReal("interval_min", e.interval_min, k_attr);
    s->AddReal("interval_max", e.interval_max, k_attr);
    s->AddReal("interval_unit", e.interval_unit, k_attr);
    s->AddReal("xmin", e.xmin, k_attr);
    s->AddReal("xmax", e.xmax, k_attr);
    s->AddReal("ymin", e.ymin, k_attr);
    s->AddReal("ymax", e.ymax, k_attr);
    s->AddReal("distribution", e.distribution, k_attr);
    s->AddReal("shape", e.shape, k_attr);
    s->AddBool("enabled", e.enabled, k_attr);
    // An emitter whose type is gone describes it as an empty struct.
    RValue type;
    QJObjectBase* ts = new_struct(&type);
    if (const ParticleType* t = ParticleType_Get(e.type)) describe_type(ts, e.type, *t);
    add_owned(s, "parttype", &type);
}

void build(RValue& result, const char* name, double x, double y, bool old_to_new, bool global_space,
           const std::vector<const ParticleEmitter*>& emitters)
{
    free_value(&result);
    QJObjectBase* s = new_struct(&result);
    s->AddString("name", name != nullptr ? name : "", k_attr);
    s->AddReal("xorigin", x, k_attr);
    s->AddReal("yorigin", y, k_attr);
    s->AddBool("oldtonew", old_to_new, k_attr);
    s->AddBool("global_space", global_space, k_attr);
    if (emitters.empty()) {
        s->AddReal("emitters", 0, k_attr);
        return;
    }
    RValue list;
    list.arr = RefArray_Create();
    list.kind = uint32_t(RValueKind::Array);
    list.flags = 0;
    RefArray_EnsureLength(list.arr, int32_t(emitters.size()));
    for (size_t i = 0; i < emitters.size(); ++i) describe_emitter(new_struct(&list.arr->m_items[i]), *emitters[i]);
    add_owned(s, "emitters", &list);
}

}  // namespace

void Particle_BuildSystemInfo(RValue& result, int32_t ps)
{
    const ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(s->asset);
    std::vector<const ParticleEmitter*> emitters(s->emitters.begin(), s->emitters.end());
    build(result, a != nullptr && a->has_name ? a->name.c_str() : "", s->xorigin, s->yorigin, s->old_to_new,
          s->global_space, emitters);
}

void Particle_BuildAssetInfo(RValue& result, int32_t asset)
{
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) return;
    std::vector<const ParticleEmitter*> emitters;
    for (int32_t index : a->emitters)
        if (const ParticleEmitter* e = ParticleEmitterAsset_Get(index)) emitters.push_back(e);
    build(result, a->has_name ? a->name.c_str() : "", a->xorigin, a->yorigin, a->draw_order == 0, a->global_space,
          emitters);
}
