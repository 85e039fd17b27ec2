// The effects manager: effect instances for layers and scripts, their per-frame step, the room
// start and end calls, the game-end clear and the pool of temporary surfaces filters draw into.
#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/script_ref.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/core/write_barrier.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/surface.h"
#include "engine/effects/effects.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/runner/room.h"
#include "engine/runner/update.h"
#include "engine/script/builtins_variable.h"
#include "engine/script/intrinsics.h"
#include "engine/script/script_table.h"

namespace EffectsManager {
void ForgetDescriptions();
}

namespace {

constexpr int32_t k_surface_rgba8unorm = 6;

struct ManagerState {
    bool initialised = false;
    CInstance* internal = nullptr;
    std::vector<EffectsManager::PoolEntry> pool;
    int32_t frame = 0;
    int32_t serial = 0;
    EffectsManager::Hooks hooks;
};

ManagerState& M()
{
    static ManagerState state;
    return state;
}

bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int32_t next_serial()
{
    ManagerState& m = M();
    const int32_t s = m.serial;
    m.serial = m.serial == INT32_MAX ? 0 : m.serial + 1;
    return s;
}

// "@@Dispose@@" of a script effect's struct: its own "cleanup" method when it has one.
RValue* dispose_script_effect(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    Struct_CallMethod(reinterpret_cast<QJObjectBase*>(self), "cleanup", 0, nullptr);
    return result;
}

// The layers of a room in list order, as ids (a step may change the list).
std::vector<int32_t> layer_ids(CRoom* room)
{
    std::vector<int32_t> ids;
    RoomLayers* rl = Room_LayersIfAny(room);
    for (CLayer* l = rl ? rl->layers.head : nullptr; l != nullptr; l = l->next) ids.push_back(l->id);
    return ids;
}

template <typename Visit> void for_each_room(Visit visit)
{
    for (int32_t i = 0; i < Room_Count(); ++i) {
        if (CRoom* r = Room_AtIndex(i)) visit(r);
        CRoom* running = Room_RunningAt(i);
        if (running != nullptr && running != Room_AtIndex(i)) visit(running);
    }
}

}  // namespace

namespace EffectsManager {

void SetHooks(const Hooks& hooks) { M().hooks = hooks; }

int64_t NowMicros() { return M().hooks.now_micros ? M().hooks.now_micros() : Timing_NowMicros(); }

void BackBufferSize(int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (M().hooks.back_buffer_size) M().hooks.back_buffer_size(width, height);
}

const EffectDescription* GetDescription(const char* name)
{
    if (name == nullptr) name = "";
    if (const EffectDescription* d = Find(name)) return d;
    const std::string info_name = std::string(name) + "_info";
    const int32_t id = Variable_IdForRead(info_name.c_str());
    RValue* info = id >= 0 && g_GlobalObject != nullptr ? g_GlobalObject->FindMemberById(id) : nullptr;
    if (info != nullptr && !info->Is(RValueKind::Unset) && !info->Is(RValueKind::Undefined)) {
        const std::string text = RValue_TextOf(info);
        DebugConsole().Output("Info string found for filter/effect \"%s\":\n%s\n", name, text.c_str());
        EffectDescription d;
        const bool ok = EffectDescription_Parse(&d, text.c_str());
        const EffectDescription* entered = Enter(name, ok ? std::move(d) : EffectDescription{});
        if (!ok) RaiseError("JSON parse error");
        return entered;
    }
    EffectDescription bare;
    bare.name = name;
    if (starts_with(name, "effect_") || starts_with(name, "_effect_")) {
        bare.kind = EffectKind::Script;
        bare.target_name = name;
    } else {
        bare.kind = EffectKind::Filter;
        bare.target_name = std::string(name) + "_shader";
    }
    return Enter(name, std::move(bare));
}

void CreateEffectInstance(const char* name, RValue* out)
{
    value_from_undefined(out);
    const EffectDescription* d = GetDescription(name);
    QJObjectBase* impl = nullptr;
    if (d->kind == EffectKind::Script) {
        const int32_t script = Script_FindByName(d->target_name.c_str());
        if (script < 0) return;
        if (M().internal == nullptr && M().hooks.make_internal_instance)
            M().internal = M().hooks.make_internal_instance();
        RValue made, arg;
        value_from_undefined(&made);
        value_from_real(&arg, script);
        Intrinsic_NewKNLObject(made, M().internal, M().internal, 1, &arg);
        if (!made.Is(RValueKind::Object) || made.obj == nullptr) {
            free_value(&made);
            return;
        }
        impl = made.obj;
        RValue dispose;
        MakeNativeMethodValue(&dispose, dispose_script_effect, impl);
        impl->AddRValue("@@Dispose@@", &dispose, 7);
        free_value(&made);
    } else if (d->kind == EffectKind::Filter) {
        const int32_t shader = Shader_Find(d->target_name.c_str());
        if (shader < 0) return;
        impl = new FilterHost(shader, d);
    } else {
        return;
    }
    auto* e = new EffectInstance();
    value_from_object(&e->m_impl, impl);
    GC_WriteBarrier(e, impl);
    e->m_description = d;
    e->m_serial = next_serial();
    e->ApplyDefaults();
    EffectInstance_SetSingleLayer(e, false);
    value_from_object(out, e);
}

bool Initialised() { return M().initialised; }

void Init()
{
    ManagerState& m = M();
    if (m.internal != nullptr) GC_UnregisterObject(m.internal);
    m.internal = m.hooks.make_internal_instance ? m.hooks.make_internal_instance() : nullptr;
    for_each_room([](CRoom* room) {
        RoomLayers* rl = Room_LayersIfAny(room);
        for (CLayer* l = rl ? rl->layers.head : nullptr; l != nullptr; l = l->next) SetupLayerEffect(room, l);
    });
    m.initialised = true;
}

void SetupLayerEffect(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    const LayerEffectInfo* info = layer->effectInfo;
    if (info == nullptr) return;
    // Layers name their effect type only through a stored definition, so every layer with an
    // effect is set up from one.
    RValue effect;
    CreateEffectInstance(info->name != nullptr ? info->name : "", &effect);
    EffectInstance* e = Value_AsEffectInstance(effect);
    if (e == nullptr) return;
    layer->SetEffect(effect);
    room->AddFxLayer(layer->id);
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const LayerEffectParam& p = info->params[i];
        e->SetParameterData(p.name, p.kind, p.count, p.values);
    }
    EffectInstance_SetSingleLayer(e, info->singleLayerOnly);
}

void Step(CRoom* room)
{
    ManagerState& m = M();
    if (room == nullptr) room = Runner_CurrentRoom();
    if (room != nullptr) {
        for (int32_t id : layer_ids(room)) {
            CLayer* l = CLayerManager::GetLayerFromID(room, id);
            if (l == nullptr) continue;
            l->effectEnabled = l->effectToBeEnabled;
            if (!l->visible || !l->effectEnabled) continue;
            EffectInstance* e = Value_AsEffectInstance(l->effect);
            if (e == nullptr || e->m_last_stepped == m.frame) continue;
            e->m_last_stepped = m.frame;
            if (e->m_impl.Is(RValueKind::Object)) Struct_CallMethod(e->m_impl.obj, "step", 0, nullptr);
        }
    }
    for (size_t i = 0; i < m.pool.size();) {
        PoolEntry& p = m.pool[i];
        const bool keep = (p.in_use || m.frame - p.last_release <= 1) && Surface_Exists(p.surface);
        if (keep) {
            ++i;
            continue;
        }
        if (Surface_Exists(p.surface)) Surface_Free(p.surface, false);
        p = m.pool.back();
        m.pool.pop_back();
    }
    ++m.frame;
}

void CallOnLayers(const char* method, CRoom* room, bool visible_only)
{
    if (room == nullptr) room = Runner_CurrentRoom();
    if (room == nullptr) return;
    for (int32_t id : layer_ids(room)) {
        CLayer* l = CLayerManager::GetLayerFromID(room, id);
        if (l == nullptr || (visible_only && !l->visible)) continue;
        if (QJObjectBase* impl = EffectInstance_GetImpl(l->effect)) Struct_CallMethod(impl, method, 0, nullptr);
    }
}

void Clear()
{
    ManagerState& m = M();
    for_each_room([](CRoom* room) {
        for (int32_t id : room->fx_layer_ids) {
            if (CLayer* l = CLayerManager::GetLayerFromID(room, id)) {
                RValue undefined;
                value_from_undefined(&undefined);
                l->SetEffect(undefined);
            }
        }
        room->ClearFxLayers();
    });
    if (m.internal != nullptr) GC_UnregisterObject(m.internal);
    m.internal = nullptr;
    for (const PoolEntry& p : m.pool)
        if (Surface_Exists(p.surface)) Surface_Free(p.surface, false);
    m.pool.clear();
}

int32_t AcquireTempSurface(int32_t width, int32_t height)
{
    ManagerState& m = M();
    for (PoolEntry& p : m.pool) {
        if (!p.in_use && p.width == width && p.height == height && Surface_Exists(p.surface)) {
            p.in_use = true;
            return p.surface;
        }
    }
    const int32_t surface = Surface_Create(width, height, -1, k_surface_rgba8unorm);
    if (surface < 0) return -1;
    m.pool.push_back({width, height, surface, -1, true});
    return surface;
}

void ReleaseTempSurface(int32_t surface)
{
    ManagerState& m = M();
    for (PoolEntry& p : m.pool) {
        if (p.surface != surface || !p.in_use) continue;
        p.in_use = false;
        p.last_release = m.frame;
        return;
    }
}

int32_t FrameCounter() { return M().frame; }
const std::vector<PoolEntry>& Pool() { return M().pool; }

void Reset()
{
    ManagerState& m = M();
    for (const PoolEntry& p : m.pool)
        if (Surface_Exists(p.surface)) Surface_Free(p.surface, true);
    const Hooks hooks = m.hooks;
    m = ManagerState{};
    m.hooks = hooks;
    ForgetDescriptions();
}

}  // namespace EffectsManager
