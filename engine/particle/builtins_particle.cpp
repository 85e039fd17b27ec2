// The particle built-ins: thin adapters that read and check their arguments (particle-system,
// emitter, type and asset references, layers by name or id), call one particle operation and
// write its result. Reference checks raise their errors at once, so nothing after a failed
// check runs.
#include "engine/particle/builtins_particle.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/layer/layer_manager.h"
#include "engine/object/sprite_shapes.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"
#include "engine/particle/particle_effects.h"
#include "engine/script/builtin_rows.h"

namespace {

using Args = RValue*;

const char* fn() { return GetFunctionName(Builtin_Current()); }

void set_real(RValue& r, double d)
{
    free_value(&r);
    value_from_real(&r, d);
}
void set_ref(RValue& r, int32_t type, int32_t index)
{
    free_value(&r);
    value_from_ref(&r, type, index);
}

bool system_valid(int32_t ps) { return ParticleSystem_Exists(ps); }
bool type_valid(int32_t t) { return ParticleType_Exists(t); }

// A validated particle-system reference ("requested %d max is %d").
int32_t ps_arg(Args a, int i)
{
    const int32_t index = GetArgRefIndex(a, i, k_RefParticleSystemInstance, ParticleSystem_Count(), nullptr, true, false);
    if (index < 0 || index >= ParticleSystem_Count() || !system_valid(index))
        RaiseError("%s argument %d invalid reference to (%s) - requested %d max is %d", fn(), i + 1,
                   RefType_Name(k_RefParticleSystemInstance), index, ParticleSystem_Count());
    return index;
}
int32_t ps_unchecked(Args a, int i)
{
    return GetArgRefIndex(a, i, k_RefParticleSystemInstance, 0, nullptr, true, false);
}
// An emitter reference of the system read before it; a free or draining slot still counts.
int32_t em_arg(Args a, int i, int32_t ps)
{
    const ParticleSystem* s = ParticleSystem_Get(ps);
    const int32_t slots = s != nullptr ? int32_t(s->emitters.size()) : 0;
    return GetArgRefIndex(a, i, k_RefParticleEmitter, slots, nullptr, false, false);
}
int32_t em_unchecked(Args a, int i) { return GetArgRefIndex(a, i, k_RefParticleEmitter, 0, nullptr, true, false); }
int32_t pt_arg(Args a, int i)
{
    const int32_t index = GetArgRefIndex(a, i, k_RefParticleType, ParticleType_Count(), nullptr, true, false);
    if (index < 0 || index >= ParticleType_Count() || !type_valid(index))
        RaiseError("%s argument %d invalid reference to (%s) - requested %d max is %d", fn(), i + 1,
                   RefType_Name(k_RefParticleType), index, ParticleType_Count());
    return index;
}
int32_t pt_unchecked(Args a, int i) { return GetArgRefIndex(a, i, k_RefParticleType, 0, nullptr, true, false); }
int32_t asset_arg(Args a, int i)
{
    return GetArgRefIndexChecked(a, i, k_RefParticleSystemResource, ParticleSystemAsset_Exists, false, false);
}
// An asset argument of the creators: the reference error, then a line of its own when the
// asset is still absent (errors ignored); false then.
bool creator_asset(Args a, int i, int32_t* out)
{
    *out = asset_arg(a, i);
    if (ParticleSystemAsset_Exists(*out)) return true;
    RaiseError("%s particle system resource %d does not exist", fn(), *out);
    return false;
}

}  // namespace

// A layer argument: a name looked up in the room the layer functions act on, anything else a
// layer id; a missing layer raises its error and gives null.
CLayer* Particle_GetArgLayer(RValue* args, int i)
{
    CRoom* room = CLayerManager::GetTargetRoom();
    if (args[i].Is(RValueKind::String)) {
        const char* name = QJGS(args, i);
        CLayer* layer = room != nullptr ? CLayerManager::GetLayerFromName(room, name) : nullptr;
        if (layer == nullptr) RaiseError("%s invalid argument %d layer name (%s) does not exist", fn(), i + 1, name);
        return layer;
    }
    const int32_t id = GetArgRefIndex(args, i, k_RefLayer, 0, nullptr, true, false);
    CLayer* layer = room != nullptr ? CLayerManager::GetLayerFromID(room, id) : nullptr;
    if (layer == nullptr) RaiseError("%s invalid argument %d layer ID (%d) does not exist", fn(), i + 1, id);
    return layer;
}

namespace {

// ---- types ----

void F_TypeCreate(RValue& r, CInstance*, CInstance*, int, Args)
{
    set_ref(r, k_RefParticleType, ParticleType_Create());
}
void F_TypeDestroy(RValue&, CInstance*, CInstance*, int, Args a) { ParticleType_Destroy(pt_arg(a, 0)); }
void F_TypeExists(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, ParticleType_Exists(pt_unchecked(a, 0)) ? 1 : 0);
}
void F_TypeClear(RValue&, CInstance*, CInstance*, int, Args a) { ParticleType_Clear(pt_arg(a, 0)); }
void F_TypeShape(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetShape(t, QJGI32(a, 1));
}
void F_TypeSprite(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    const int32_t sprite = GetArgRefIndexChecked(a, 1, k_RefSprite, Sprite_Exists, false, false);
    ParticleType_SetSprite(t, sprite, QJGB(a, 2), QJGB(a, 3), QJGB(a, 4));
}
void F_TypeSubimage(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetSubimage(t, QJGI32(a, 1));
}

// The setters that take pt and four floats.
template <void (*Set)(int32_t, float, float, float, float)>
void F_TypeFour(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    Set(t, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4));
}
void F_TypeScale(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetScale(t, QJGF(a, 1), QJGF(a, 2));
}
void F_TypeLife(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetLife(t, QJGI32(a, 1), QJGI32(a, 2));
}
void F_TypeStep(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    const int32_t number = QJGI32(a, 1);
    ParticleType_SetStep(t, number, pt_unchecked(a, 2));
}
void F_TypeDeath(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    const int32_t number = QJGI32(a, 1);
    ParticleType_SetDeath(t, number, pt_unchecked(a, 2));
}
void F_TypeOrientation(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetOrientation(t, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3), QJGF(a, 4), QJGB(a, 5));
}
void F_TypeGravity(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetGravity(t, QJGF(a, 1), QJGF(a, 2));
}
void F_TypeColour1(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetColour1(t, uint32_t(QJGI32(a, 1)));
}
void F_TypeColour2(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetColour2(t, uint32_t(QJGI32(a, 1)), uint32_t(QJGI32(a, 2)));
}
void F_TypeColour3(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetColour3(t, uint32_t(QJGI32(a, 1)), uint32_t(QJGI32(a, 2)), uint32_t(QJGI32(a, 3)));
}
void F_TypeColourMix(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetColourMix(t, uint32_t(QJGI32(a, 1)), uint32_t(QJGI32(a, 2)));
}
template <void (*Set)(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>
void F_TypeColourRanges(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    uint32_t w[6];
    for (int i = 0; i < 6; ++i) w[i] = uint32_t(QJGI32(a, i + 1));
    Set(t, w[0], w[1], w[2], w[3], w[4], w[5]);
}
void F_TypeAlpha1(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetAlpha1(t, QJGF(a, 1));
}
void F_TypeAlpha2(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetAlpha2(t, QJGF(a, 1), QJGF(a, 2));
}
void F_TypeAlpha3(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetAlpha3(t, QJGF(a, 1), QJGF(a, 2), QJGF(a, 3));
}
void F_TypeBlend(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t t = pt_arg(a, 0);
    ParticleType_SetBlend(t, QJGB(a, 1));
}

// ---- assets and information ----

void F_ParticleExists(RValue& r, CInstance*, CInstance*, int, Args a)
{
    const int32_t index = GetArgRefIndex(a, 0, k_RefParticleSystemResource, 0, nullptr, true, false);
    free_value(&r);
    value_from_bool(&r, ParticleSystemAsset_Exists(index));
}
void F_ParticleGetInfo(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    if (a[0].Is(RValueKind::Ref) && Ref_Type(a[0].v64) == k_RefParticleSystemInstance) {
        const int32_t ps = ps_arg(a, 0);
        if (ParticleSystem_Exists(ps)) Particle_BuildSystemInfo(r, ps);
        return;
    }
    const int32_t asset = asset_arg(a, 0);
    if (ParticleSystemAsset_Exists(asset)) Particle_BuildAssetInfo(r, asset);
}
void F_SystemGetInfo(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    const int32_t ps = ps_arg(a, 0);
    if (ParticleSystem_Exists(ps)) Particle_BuildSystemInfo(r, ps);
}

// ---- systems ----

void F_SystemCreate(RValue& r, CInstance*, CInstance*, int argc, Args a)
{
    set_ref(r, k_RefParticleSystemInstance, -1);
    int32_t ps;
    if (argc < 1) {
        ps = ParticleSystem_CreateOnLayer(-1, true);
    } else {
        int32_t asset;
        if (!creator_asset(a, 0, &asset)) return;
        ps = CParticleSystemAsset::Instantiate(asset, -1, true, nullptr);
    }
    set_ref(r, k_RefParticleSystemInstance, ps);
}
void F_SystemCreateLayer(RValue& r, CInstance*, CInstance*, int argc, Args a)
{
    set_ref(r, k_RefParticleSystemInstance, -1);
    if (argc < 1) {
        RaiseError("%s: wrong number of arguments", fn());
        return;
    }
    CLayer* layer = Particle_GetArgLayer(a, 0);
    if (layer == nullptr) return;
    const bool persistent = argc >= 2 ? QJGB(a, 1) : false;
    int32_t ps;
    if (argc >= 3) {
        int32_t asset;
        if (!creator_asset(a, 2, &asset)) return;
        ps = CParticleSystemAsset::Instantiate(asset, layer->id, persistent, nullptr);
    } else {
        ps = ParticleSystem_CreateOnLayer(layer->id, persistent);
    }
    set_ref(r, k_RefParticleSystemInstance, ps);
}
void F_SystemDestroy(RValue&, CInstance*, CInstance*, int, Args a) { ParticleSystem_Destroy(ps_unchecked(a, 0)); }
void F_SystemExists(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, ParticleSystem_Exists(ps_unchecked(a, 0)) ? 1 : 0);
}
void F_SystemClear(RValue&, CInstance*, CInstance*, int, Args a) { ParticleSystem_Clear(ps_arg(a, 0), true); }
void F_SystemDrawOrder(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    ParticleSystem_SetDrawOrder(ps, QJGB(a, 1));
}
void F_SystemDepth(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    ParticleSystem_SetDepth(ps, QJGF(a, 1));
}
void F_SystemColour(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const uint32_t colour = uint32_t(QJGI32(a, 1));
    ParticleSystem_SetColour(ps, colour, QJGF(a, 2));
}
void F_SystemPosition(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    ParticleSystem_SetPosition(ps, QJGF(a, 1), QJGF(a, 2));
}
void F_SystemAngle(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    ParticleSystem_SetAngle(ps, QJGF(a, 1));
}
template <void (*Set)(int32_t, bool)>
void F_SystemFlag(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    Set(ps, QJGB(a, 1));
}
void F_SystemUpdate(RValue&, CInstance*, CInstance*, int, Args a) { ParticleSystem_Update(ps_arg(a, 0)); }
void F_SystemDrawit(RValue&, CInstance*, CInstance*, int, Args a) { ParticleSystem_Draw(ps_arg(a, 0), 0xFFFFFF, 1); }
void F_SystemGetLayer(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, -1);
    set_real(r, ParticleSystem_GetLayer(ps_arg(a, 0)));
}
void F_SystemLayer(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    CLayer* layer = Particle_GetArgLayer(a, 1);
    if (layer != nullptr) ParticleSystem_SetLayer(ps, layer->id);
}

// ---- particles ----

void F_ParticlesCreate(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const float x = QJGF(a, 1), y = QJGF(a, 2);
    const int32_t t = pt_arg(a, 3);
    ParticleSystem_CreateParticles(ps, x, y, t, QJGI32(a, 4));
}
void F_ParticlesCreateColour(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const float x = QJGF(a, 1), y = QJGF(a, 2);
    const int32_t t = pt_arg(a, 3);
    const uint32_t colour = uint32_t(QJGI32(a, 4));
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, QJGI32(a, 5));
}
void F_ParticlesBurst(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const float x = QJGF(a, 1), y = QJGF(a, 2);
    ParticleSystem_BurstAsset(ps, x, y, asset_arg(a, 3));
}
void F_ParticlesClear(RValue&, CInstance*, CInstance*, int, Args a) { ParticleSystem_ClearParticles(ps_arg(a, 0)); }
void F_ParticlesCount(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_real(r, 0);
    set_real(r, ParticleSystem_CountParticles(ps_arg(a, 0)));
}

// ---- emitters ----

void F_EmitterCreate(RValue& r, CInstance*, CInstance*, int, Args a)
{
    set_ref(r, k_RefParticleEmitter, -1);
    set_ref(r, k_RefParticleEmitter, ParticleEmitter_Create(ps_arg(a, 0)));
}
void F_EmitterDestroy(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_unchecked(a, 0);
    ParticleEmitter_Destroy(ps, em_unchecked(a, 1));
}
void F_EmitterDestroyAll(RValue&, CInstance*, CInstance*, int, Args a) { ParticleEmitter_DestroyAll(ps_arg(a, 0)); }
void F_EmitterExists(RValue& r, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_unchecked(a, 0);
    set_real(r, ParticleEmitter_Exists(ps, em_unchecked(a, 1)) ? 1 : 0);
}
void F_EmitterClear(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    ParticleEmitter_Clear(ps, em_arg(a, 1, ps));
}
void F_EmitterEnable(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    ParticleEmitter_SetEnabled(ps, em, QJGB(a, 2));
}
void F_EmitterRelative(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    ParticleEmitter_SetRelative(ps, em, QJGB(a, 2));
}
void F_EmitterRegion(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    const float xmin = QJGF(a, 2), xmax = QJGF(a, 3), ymin = QJGF(a, 4), ymax = QJGF(a, 5);
    const int32_t shape = QJGI32(a, 6);
    ParticleEmitter_SetRegion(ps, em, xmin, xmax, ymin, ymax, shape, QJGI32(a, 7));
}
void F_EmitterBurst(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    const int32_t t = pt_arg(a, 2);
    ParticleEmitter_Burst(ps, em, t, float(TruncToInt32(QJGF(a, 3))));
}
void F_EmitterStream(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    const int32_t t = pt_arg(a, 2);
    ParticleEmitter_SetStream(ps, em, t, float(TruncToInt32(QJGF(a, 3))));
}
template <void (*Set)(int32_t, int32_t, double, double, int32_t)>
void F_EmitterTime(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t ps = ps_arg(a, 0);
    const int32_t em = em_arg(a, 1, ps);
    const float min = QJGF(a, 2), max = QJGF(a, 3);
    const int32_t unit = QJGI32(a, 4);
    if (unit != k_ParticleUnitSeconds && unit != k_ParticleUnitFrames) {
        RaiseError("%s invalid argument %d expecting a time source unit", fn(), 5);
        return;
    }
    Set(ps, em, min, max, unit);
}

// ---- effects ----

void effect_on(int32_t ps, Args a, int first)
{
    const int32_t kind = QJGI32(a, first);
    const float x = QJGF(a, first + 1), y = QJGF(a, first + 2);
    const int32_t size = QJGI32(a, first + 3);
    const uint32_t colour = uint32_t(QJGI32(a, first + 4));
    Effect_Create(ps, kind, x, y, size, colour);
}
void F_EffectBelow(RValue&, CInstance*, CInstance*, int, Args a)
{
    // Made again when a script destroyed it.
    Effects_Init();
    effect_on(Effects_BelowSystem(), a, 0);
}
void F_EffectAbove(RValue&, CInstance*, CInstance*, int, Args a)
{
    Effects_Init();
    effect_on(Effects_AboveSystem(), a, 0);
}
void F_EffectLayer(RValue&, CInstance*, CInstance*, int, Args a)
{
    CLayer* layer = Particle_GetArgLayer(a, 0);
    if (layer == nullptr) {
        RaiseError("Specified layer does not exist");
        return;
    }
    effect_on(Effects_LayerSystem(layer), a, 1);
}
void F_EffectDepth(RValue&, CInstance*, CInstance*, int, Args a)
{
    const int32_t depth = QJGI32(a, 0);
    CRoom* room = CLayerManager::GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = CLayerManager::FindLayerAtDepth(room, depth, true);
    if (layer == nullptr) layer = CLayerManager::AddDynamicLayer(room, depth);
    effect_on(Effects_LayerSystem(layer), a, 1);
}
void F_EffectClear(RValue&, CInstance*, CInstance*, int, Args) { Effects_Clear(); }

const BuiltinSupply k_rows[] = {
    {"part_type_create", F_TypeCreate},
    {"part_type_destroy", F_TypeDestroy},
    {"part_type_exists", F_TypeExists},
    {"part_type_clear", F_TypeClear},
    {"part_type_shape", F_TypeShape},
    {"part_type_sprite", F_TypeSprite},
    {"part_type_subimage", F_TypeSubimage},
    {"part_type_size", F_TypeFour<ParticleType_SetSize>},
    {"part_type_size_x", F_TypeFour<ParticleType_SetSizeX>},
    {"part_type_size_y", F_TypeFour<ParticleType_SetSizeY>},
    {"part_type_scale", F_TypeScale},
    {"part_type_life", F_TypeLife},
    {"part_type_step", F_TypeStep},
    {"part_type_death", F_TypeDeath},
    {"part_type_speed", F_TypeFour<ParticleType_SetSpeed>},
    {"part_type_direction", F_TypeFour<ParticleType_SetDirection>},
    {"part_type_orientation", F_TypeOrientation},
    {"part_type_gravity", F_TypeGravity},
    {"part_type_color_mix", F_TypeColourMix},
    {"part_type_color_rgb", F_TypeColourRanges<ParticleType_SetColourRGB>},
    {"part_type_color_hsv", F_TypeColourRanges<ParticleType_SetColourHSV>},
    {"part_type_color1", F_TypeColour1},
    {"part_type_color2", F_TypeColour2},
    {"part_type_color3", F_TypeColour3},
    {"part_type_colour_mix", F_TypeColourMix},
    {"part_type_colour_rgb", F_TypeColourRanges<ParticleType_SetColourRGB>},
    {"part_type_colour_hsv", F_TypeColourRanges<ParticleType_SetColourHSV>},
    {"part_type_colour1", F_TypeColour1},
    {"part_type_colour2", F_TypeColour2},
    {"part_type_colour3", F_TypeColour3},
    {"part_type_alpha1", F_TypeAlpha1},
    {"part_type_alpha2", F_TypeAlpha2},
    {"part_type_alpha3", F_TypeAlpha3},
    {"part_type_blend", F_TypeBlend},
    {"particle_get_info", F_ParticleGetInfo},
    {"particle_exists", F_ParticleExists},
    {"part_system_create", F_SystemCreate},
    {"part_system_destroy", F_SystemDestroy},
    {"part_system_exists", F_SystemExists},
    {"part_system_clear", F_SystemClear},
    {"part_system_draw_order", F_SystemDrawOrder},
    {"part_system_depth", F_SystemDepth},
    {"part_system_color", F_SystemColour},
    {"part_system_colour", F_SystemColour},
    {"part_system_position", F_SystemPosition},
    {"part_system_angle", F_SystemAngle},
    {"part_system_automatic_update", F_SystemFlag<ParticleSystem_SetAutomaticUpdate>},
    {"part_system_automatic_draw", F_SystemFlag<ParticleSystem_SetAutomaticDraw>},
    {"part_system_update", F_SystemUpdate},
    {"part_system_drawit", F_SystemDrawit},
    {"part_system_create_layer", F_SystemCreateLayer},
    {"part_system_get_layer", F_SystemGetLayer},
    {"part_system_layer", F_SystemLayer},
    {"part_system_global_space", F_SystemFlag<ParticleSystem_SetGlobalSpace>},
    {"part_system_get_info", F_SystemGetInfo},
    {"part_particles_create", F_ParticlesCreate},
    {"part_particles_create_color", F_ParticlesCreateColour},
    {"part_particles_create_colour", F_ParticlesCreateColour},
    {"part_particles_burst", F_ParticlesBurst},
    {"part_particles_clear", F_ParticlesClear},
    {"part_particles_count", F_ParticlesCount},
    {"part_emitter_create", F_EmitterCreate},
    {"part_emitter_destroy", F_EmitterDestroy},
    {"part_emitter_destroy_all", F_EmitterDestroyAll},
    {"part_emitter_enable", F_EmitterEnable},
    {"part_emitter_exists", F_EmitterExists},
    {"part_emitter_clear", F_EmitterClear},
    {"part_emitter_region", F_EmitterRegion},
    {"part_emitter_burst", F_EmitterBurst},
    {"part_emitter_stream", F_EmitterStream},
    {"part_emitter_delay", F_EmitterTime<ParticleEmitter_SetDelay>},
    {"part_emitter_interval", F_EmitterTime<ParticleEmitter_SetInterval>},
    {"part_emitter_relative", F_EmitterRelative},
    {"effect_create_below", F_EffectBelow},
    {"effect_create_above", F_EffectAbove},
    {"effect_create_layer", F_EffectLayer},
    {"effect_create_depth", F_EffectDepth},
    {"effect_clear", F_EffectClear},
};

}  // namespace

int32_t Particle_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
