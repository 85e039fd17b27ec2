// The "PSEM" and "PSYS" readers, the asset tables they fill and the instantiation of an asset.
#include "engine/particle/particle_assets.h"

#include <cmath>
#include <memory>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/layer/layer_types.h"
#include "engine/particle/particle_internal.h"

namespace {

constexpr uint32_t k_EmitterRecordSize = 236;

struct EmitterAsset {
    ParticleEmitter emitter;
    std::string name;
};

std::vector<std::unique_ptr<EmitterAsset>> g_emitters;
std::vector<std::unique_ptr<CParticleSystemAsset>> g_assets;

bool flag(DataReader& r, uint32_t at) { return r.u32_at(at) != 0; }

// The particle type an emitter record describes: a three-colour fade whose alphas are the
// colours' top bytes.
void fill_type(int32_t t, DataReader& r)
{
    ParticleType* p = ParticleType_Get(t);
    p->sprite = r.i32_at(0x48);
    p->shape = r.i32_at(0x4C);
    p->frame = DataFile_TruncToInt32(r.f32_at(0x50));
    p->animate = flag(r, 0x54);
    p->stretch = flag(r, 0x58);
    p->random = flag(r, 0x5C);
    p->colour_mode = 2;
    float* alphas[3] = {&p->alpha1, &p->alpha2, &p->alpha3};
    for (int i = 0; i < 3; ++i) {
        p->colour[i] = r.u32_at(0x60 + 4 * uint32_t(i));
        *alphas[i] = float(p->colour[i] >> 24) / 255.0f;
    }
    p->additive = flag(r, 0x6C);
    p->life_min = DataFile_TruncToInt32(r.f32_at(0x70));
    p->life_max = DataFile_TruncToInt32(r.f32_at(0x74));
    p->xscale = r.f32_at(0x78);
    p->yscale = r.f32_at(0x7C);
    float* sizes[8] = {&p->size_xmin, &p->size_xmax, &p->size_ymin, &p->size_ymax,
                       &p->size_xincr, &p->size_yincr, &p->size_xwiggle, &p->size_ywiggle};
    for (int i = 0; i < 8; ++i) *sizes[i] = r.f32_at(0x80 + 4 * uint32_t(i));
    p->speed_min = r.f32_at(0xA0);
    p->speed_max = r.f32_at(0xA4);
    p->speed_incr = r.f32_at(0xA8);
    p->speed_wiggle = r.f32_at(0xAC);
    p->grav_amount = r.f32_at(0xB0);
    p->grav_dir = r.f32_at(0xB4);
    p->dir_min = r.f32_at(0xB8);
    p->dir_max = r.f32_at(0xBC);
    p->dir_incr = r.f32_at(0xC0);
    p->dir_wiggle = r.f32_at(0xC4);
    p->ang_min = r.f32_at(0xC8);
    p->ang_max = r.f32_at(0xCC);
    p->ang_incr = r.f32_at(0xD0);
    p->ang_wiggle = r.f32_at(0xD4);
    p->ang_relative = flag(r, 0xD8);
    p->death_type = r.i32_at(0xDC);
    p->death_number = r.i32_at(0xE0);
    p->step_type = r.i32_at(0xE4);
    p->step_number = r.i32_at(0xE8);
}

void fill_emitter(EmitterAsset* a, DataReader& file, DataReader& r)
{
    ParticleEmitter& e = a->emitter;
    if (const char* name = file.string_at(r.u32_at(0x00))) a->name = name;
    e.in_use = true;
    e.enabled = flag(r, 0x04);
    e.mode = r.i32_at(0x08);
    e.number = r.f32_at(0x0C);
    e.relative = flag(r, 0x10);
    e.delay_min = r.f32_at(0x14);
    e.delay_max = r.f32_at(0x18);
    e.delay_unit = r.i32_at(0x1C);
    e.interval_min = r.f32_at(0x20);
    e.interval_max = r.f32_at(0x24);
    e.interval_unit = r.i32_at(0x28);
    e.distribution = r.i32_at(0x2C);
    e.shape = r.i32_at(0x30);
    const float x = r.f32_at(0x34), y = r.f32_at(0x38), w = r.f32_at(0x3C), h = r.f32_at(0x40);
    e.xmin = x - w * 0.5f;
    e.xmax = x + w * 0.5f;
    e.ymin = y - h * 0.5f;
    e.ymax = y + h * 0.5f;
}

// The entry offsets of a chunk payload {unused, count, offsets}; false after a failure.
bool entry_offsets(DataReader& r, std::vector<uint32_t>* out)
{
    r.u32();
    const uint32_t n = r.u32();
    if (!r.fits(n, 4)) return false;
    out->resize(n);
    for (uint32_t& at : *out) at = r.u32();
    return r.ok();
}

}  // namespace

void ParticleEmitter_ReadChunk(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    std::vector<uint32_t> offsets;
    if (!entry_offsets(r, &offsets)) return;
    DataReader file = r.from(0);
    const size_t base = g_emitters.size();
    g_emitters.resize(base + offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == 0) continue;
        DataReader rec = file.window(offsets[i], k_EmitterRecordSize);
        if (!rec.ok()) {
            if (file.errors() && !file.errors()->failed())
                file.errors()->fail("particle emitter %zu lies outside the file", i);
            return;
        }
        auto a = std::make_unique<EmitterAsset>();
        fill_emitter(a.get(), file, rec);
        if (!rec.ok() || !file.ok()) {
            if (file.errors() && !file.errors()->failed()) file.errors()->fail("particle emitter %zu is malformed", i);
            return;
        }
        a->emitter.type = ParticleType_Create();
        fill_type(a->emitter.type, rec);
        a->emitter.name = a->name.empty() ? nullptr : a->name.c_str();
        g_emitters[base + i] = std::move(a);
    }
}

void ParticleSystemAsset_ReadChunk(ChunkContext& chunk)
{
    DataReader& r = chunk.payload;
    std::vector<uint32_t> offsets;
    if (!entry_offsets(r, &offsets)) return;
    DataReader file = r.from(0);
    for (uint32_t at : offsets) {
        auto a = std::make_unique<CParticleSystemAsset>();
        a->index = int32_t(g_assets.size());
        if (at != 0) {
            DataReader rec = file.from(at);
            const uint32_t name_at = rec.u32();
            a->xorigin = rec.i32();
            a->yorigin = rec.i32();
            a->draw_order = rec.i32();
            a->global_space = rec.u32() != 0;
            const uint32_t n = rec.u32();
            if (!rec.ok() || !rec.fits(n, 4)) {
                if (file.errors() && !file.errors()->failed())
                    file.errors()->fail("particle system %d lies outside the file", a->index);
                return;
            }
            for (uint32_t k = 0; k < n; ++k) a->emitters.push_back(rec.i32());
            if (const char* name = file.string_at(name_at)) {
                a->name = name;
                a->has_name = true;
            }
            if (!file.ok()) return;
        }
        g_assets.push_back(std::move(a));
    }
}

void ParticleAssets_RegisterReaders()
{
    RegisterChunkReader("PSEM", ChunkPass::Second, ParticleEmitter_ReadChunk);
    RegisterChunkReader("PSYS", ChunkPass::Second, ParticleSystemAsset_ReadChunk);
}

void ParticleAssets_Clear()
{
    g_emitters.clear();
    g_assets.clear();
}

bool ParticleSystemAsset_Exists(int32_t index) { return ParticleSystemAsset_Get(index) != nullptr; }
int32_t ParticleSystemAsset_Count() { return int32_t(g_assets.size()); }

const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_assets.size()) return nullptr;
    return g_assets[size_t(index)].get();
}

int32_t ParticleSystemAsset_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (const auto& a : g_assets)
        if (a->has_name && a->name == name) return a->index;
    return -1;
}

const ParticleEmitter* ParticleEmitterAsset_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_emitters.size() || !g_emitters[size_t(index)]) return nullptr;
    return &g_emitters[size_t(index)]->emitter;
}
int32_t ParticleEmitterAsset_Count() { return int32_t(g_emitters.size()); }

int32_t CParticleSystemAsset::Instantiate(int32_t asset, int32_t layer_id, bool persistent, CLayerElement* element)
{
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) return -1;
    int32_t ps;
    if (element != nullptr) {
        ps = ParticleSystem_Create(-1, persistent, element);
    } else {
        CLayerParticleSystemElement* e = Particle_PlaceNewElement(layer_id);
        if (e == nullptr) return -1;
        ps = ParticleSystem_Create(layer_id, persistent, e);
    }
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return -1;
    s->asset = asset;
    s->old_to_new = a->draw_order == 0;
    s->global_space = a->global_space;
    for (size_t k = a->emitters.size(); k-- > 0;) {
        const ParticleEmitter* src = ParticleEmitterAsset_Get(a->emitters[k]);
        if (src == nullptr) continue;
        const int32_t em = ParticleEmitter_Create(ps);
        ParticleEmitter* e = ParticleEmitter_Get(ps, em);
        e->name = src->name;
        e->enabled = src->enabled;
        e->mode = src->mode;
        e->number = src->number;
        e->relative = src->relative;
        e->distribution = src->distribution;
        e->shape = src->shape;
        e->xmin = src->xmin;
        e->xmax = src->xmax;
        e->ymin = src->ymin;
        e->ymax = src->ymax;
        e->type = src->type;
        ParticleEmitter_SetDelay(ps, em, float(src->delay_min), float(src->delay_max), src->delay_unit);
        ParticleEmitter_SetInterval(ps, em, float(src->interval_min), float(src->interval_max), src->interval_unit);
        if (!e->enabled) continue;
        if (e->mode == 0) ParticleEmitter_SetStream(ps, em, src->type, src->number);
        else if (e->delay_remaining <= 0) ParticleEmitter_Burst(ps, em, src->type, src->number);
    }
    return ps;
}
