// The script-visible effect objects: EffectInstance, which wraps the object doing an effect's
// work, and FilterHost, which runs a filter shader over a layer or over everything drawn so far.
#include <cmath>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors_display.h"
#include "engine/core/gc.h"
#include "engine/core/object_table.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/core/write_barrier.h"
#include "engine/draw/camera.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/surface.h"
#include "engine/effects/effects.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/gpu_state.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr uint32_t k_attr = 7;  // enumerable, configurable, writable
constexpr const char* k_single_layer = "knAffectsSingleLayerOnly";
constexpr int32_t k_event_draw = 8;

void value_from_i32(RValue* v, int32_t i)
{
    v->v64 = 0;
    v->v32 = i;
    v->kind = uint32_t(RValueKind::Int32);
}

// A new array value of n elements made by make(i, element).
template <typename Make> void new_array(RValue* out, int32_t n, Make make)
{
    RefArray* array = RefArray_Create();
    if (n > 0) RefArray_EnsureLength(array, n);
    for (int32_t i = 0; i < n; ++i) make(i, &array->m_items[i]);
    out->arr = array;
    out->kind = uint32_t(RValueKind::Array);
    out->flags = 0;
}

// Sets one member of the implementation, with the write barrier.
void set_member(QJObjectBase* impl, const char* name, RValue* value)
{
    if (impl == nullptr) return;
    RValue* cell = impl->MemberByName(name);
    if (cell == nullptr) {
        impl->AddRValue(name, value, k_attr);
        return;
    }
    PushWriteBarrierOwner(impl);
    free_value(cell);
    value_copy_construct(cell, value);
    PopWriteBarrierOwners(1);
    cell->flags = k_attr;
}

// The member's value from raw values: floats as numbers, ints and bools as int32, sampler texts
// as the index of the sprite of that name; an array for two or more values.
void member_from_values(QJObjectBase* impl, const char* name, EffectParamType type, int32_t count,
                        const double* numbers, const std::string* texts)
{
    RValue v;
    value_from_undefined(&v);
    auto one = [&](int32_t i, RValue* out) {
        switch (type) {
        case EffectParamType::Float: value_from_real(out, numbers[i]); break;
        case EffectParamType::Int: value_from_i32(out, int32_t(numbers[i])); break;
        case EffectParamType::Bool: value_from_i32(out, numbers[i] != 0 ? 1 : 0); break;
        case EffectParamType::Sampler: value_from_i32(out, Sprite_Find(texts[i].c_str())); break;
        default: value_from_undefined(out); break;
        }
    };
    if (count >= 2) new_array(&v, count, one);
    else one(0, &v);
    set_member(impl, name, &v);
    free_value(&v);
}

FilterHost* host_of(CInstance* self)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    return obj != nullptr && obj->m_kind == k_ObjectKindFilterHost ? static_cast<FilterHost*>(obj) : nullptr;
}

int32_t layer_argument(int32_t argc, RValue** args)
{
    return argc > 0 && args != nullptr && args[0] != nullptr ? RValue_ToInt32(args[0]) : -1;
}

RValue* m_step(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (FilterHost* h = host_of(self)) h->Step();
    return result;
}
RValue* m_cleanup(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (FilterHost* h = host_of(self)) h->m_temp_surface = -1;
    return result;
}
RValue* m_room_start(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
RValue* m_room_end(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (FilterHost* h = host_of(self)) h->RoomEnd();
    return result;
}
RValue* m_layer_begin(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (FilterHost* h = host_of(self)) h->LayerBegin(layer_argument(argc, args));
    return result;
}
RValue* m_layer_end(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (FilterHost* h = host_of(self)) h->LayerEnd(layer_argument(argc, args));
    return result;
}

QJObjectBase* g_filter_prototype = nullptr;

bool in_normal_draw()
{
    const ErrorContext& c = Error_Context();
    return c.kind == k_event_draw && c.subtype == 0;
}

bool single_layer_on(QJObjectBase* impl)
{
    RValue* v = Struct_GetMemberIfPresent(impl, k_single_layer, nullptr);
    return v != nullptr && RValue_ToBool(v);
}

gfx::Matrix flipped(const gfx::Matrix& projection)
{
    gfx::Matrix flip = gfx::Matrix_Identity();
    flip.m[5] = -1;
    gfx::Matrix out;
    gfx::Matrix_Multiply(&out, projection, flip);
    return out;
}

void restore_camera(const float* view, const float* projection)
{
    CCamera* camera = CameraManager().GetDefault();
    if (camera == nullptr) return;
    gfx::Matrix v, p;
    std::memcpy(v.m, view, sizeof v.m);
    std::memcpy(p.m, projection, sizeof p.m);
    camera->SetViewMat(v);
    camera->SetProjMat(p);
    camera->Apply();
}

void set_matrix(int type, const float* m)
{
    gfx::Matrix x;
    std::memcpy(x.m, m, sizeof x.m);
    gfx::Matrix_Set(type, x);
}

float reciprocal(int32_t size) { return size >= 1 ? 1.0f / float(size) : 0.0f; }

void identity_matrices()
{
    const gfx::Matrix id = gfx::Matrix_Identity();
    gfx::Matrix_Set(gfx::k_matrix_world, id);
    gfx::Matrix_Set(gfx::k_matrix_view, id);
    gfx::Matrix_Set(gfx::k_matrix_projection, id);
}

// The quad that covers the whole target with identity matrices: the surface's top row at y = 1.
void draw_covering(int32_t surface, int32_t w, int32_t h)
{
    Surface_DrawExt(surface, -1.0f, 1.0f, 2.0f / float(w), -2.0f / float(h), 0.0f, 0xFFFFFF, 1.0f);
    Batch_Flush();
}

}  // namespace

// ---- EffectInstance ----

EffectInstance::EffectInstance() : QJObjectBase(0, uint32_t(RValueKind::Unset))
{
    Register();
    m_kind = k_ObjectKindEffectInstance;
    value_from_undefined(&m_impl);
}

void EffectInstance::DeleteThis(int flag) { QJObjectBase::DeleteThis(flag); }

bool EffectInstance::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (m_impl.Is(RValueKind::Object) && m_impl.obj != nullptr) GC_QueueForScan(m_impl.obj, false);
    return true;
}

void EffectInstance::PreFree()
{
    value_from_undefined(&m_impl);
    QJObjectBase::PreFree();
}

void EffectInstance::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void EffectInstance::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void EffectInstance::ApplyDefaults()
{
    if (m_description == nullptr || !m_impl.Is(RValueKind::Object)) return;
    for (const EffectParameter& p : m_description->parameters) {
        if (!p.HasDefaults()) continue;
        member_from_values(m_impl.obj, p.name.c_str(), p.type, p.ValueCount(), p.defaults.data(),
                           p.default_texts.data());
    }
}

void EffectInstance::SetParameterData(const char* name, int32_t type, int32_t count, const void* values)
{
    if (!m_impl.Is(RValueKind::Object) || name == nullptr || count <= 0 || values == nullptr) return;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < count; ++i) {
        switch (type) {
        case 1: numbers.push_back(double(static_cast<const float*>(values)[i])); break;
        case 2: numbers.push_back(double(static_cast<const int32_t*>(values)[i])); break;
        case 3: numbers.push_back(static_cast<const uint8_t*>(values)[i] != 0 ? 1.0 : 0.0); break;
        case 4: {
            const char* t = static_cast<const char* const*>(values)[i];
            texts.emplace_back(t != nullptr ? t : "");
            break;
        }
        default: return;
        }
    }
    member_from_values(m_impl.obj, name, EffectParamType(type), count, numbers.data(), texts.data());
}

// ---- FilterHost ----

FilterHost::FilterHost(int32_t shader, const EffectDescription* description)
    : QJObjectBase(0, uint32_t(RValueKind::Unset)), m_shader(shader), m_description(description)
{
    Register();
    QJObjectBase::InitNativeObject(this, &g_filter_prototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    m_kind = k_ObjectKindFilterHost;
    struct Method {
        const char* name;
        ScriptFunction fn;
    };
    static const Method k_methods[] = {
        {"cleanup", m_cleanup},         {"step", m_step},         {"layer_begin", m_layer_begin},
        {"layer_end", m_layer_end},     {"room_start", m_room_start}, {"room_end", m_room_end},
        {"@@Dispose@@", m_cleanup},
    };
    for (const Method& m : k_methods) {
        RValue v;
        MakeNativeMethodValue(&v, m.fn, this);
        AddRValue(m.name, &v, k_attr);
    }
    Shader* s = Shader_Get(shader);
    if (s == nullptr) return;
    m_u_vtime = ShaderUniform_Find(s, "kn_vTime");
    m_u_ptime = ShaderUniform_Find(s, "kn_pTime");
    m_u_dimensions = ShaderUniform_Find(s, "kn_pSurfaceDimensions");
    m_u_texel = ShaderUniform_Find(s, "kn_pSurfaceTexelSize");
    m_u_cam_offset = ShaderUniform_Find(s, "kn_pCamOffset");
    m_u_premultiply = ShaderUniform_Find(s, "kn_pPreMultiplyAlpha");
    if (description == nullptr) return;
    for (const EffectParameter& p : description->parameters) {
        if (p.type == EffectParamType::Sampler) {
            m_handles.push_back(ShaderSampler_Find(s, p.name.c_str()));
            m_handles.push_back(ShaderUniform_Find(s, (p.name + "Dimensions").c_str()));
            m_handles.push_back(ShaderUniform_Find(s, (p.name + "TexelSize").c_str()));
        } else {
            m_handles.push_back(ShaderUniform_Find(s, p.name.c_str()));
            m_handles.push_back(-1);
            m_handles.push_back(-1);
        }
    }
}

void FilterHost::DeleteThis(int flag)
{
    m_handles.clear();
    m_handles.shrink_to_fit();
    QJObjectBase::DeleteThis(flag);
}

void FilterHost::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void FilterHost::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void FilterHost::Step()
{
    const int64_t now = EffectsManager::NowMicros();
    if (m_start_time < 0) m_start_time = now;
    else m_elapsed = now - m_start_time;
}

void FilterHost::RoomEnd()
{
    if (m_temp_surface != -1) Surface_Free(m_temp_surface, false);
    m_temp_surface = -1;
}

void FilterHost::LayerBegin(int32_t)
{
    if (!in_normal_draw() || !single_layer_on(this)) return;
    int32_t w = 0, h = 0;
    const int32_t target = Surface_GetTargetExt(0);
    if (target >= 0 && Surface_Exists(target)) {
        w = Surface_GetWidth(target);
        h = Surface_GetHeight(target);
    } else {
        EffectsManager::BackBufferSize(&w, &h);
    }
    if (w <= 0 || h <= 0) return;
    m_temp_surface = EffectsManager::AcquireTempSurface(w, h);
    if (m_temp_surface < 0) return;
    std::memcpy(m_saved_world, gfx::Matrix_Get(gfx::k_matrix_world).m, sizeof m_saved_world);
    std::memcpy(m_saved_view, gfx::Matrix_Get(gfx::k_matrix_view).m, sizeof m_saved_view);
    std::memcpy(m_saved_projection, flipped(gfx::Matrix_Get(gfx::k_matrix_projection)).m, sizeof m_saved_projection);

    Surface_SetTargetExt(0, m_temp_surface);
    Draw_ClearAlpha(0, 0.0f);
    set_matrix(gfx::k_matrix_world, m_saved_world);
    restore_camera(m_saved_view, m_saved_projection);

    gfx::RenderStateManager& rs = gfx::RenderStates();
    rs.PushState();
    // The surface accumulates premultiplied alpha: colour blends as usual, alpha adds up.
    if (rs.GetRenderState(gfx::k_rs_sepalphaenable) == 0 && rs.GetRenderState(gfx::k_rs_srcblend) == 5 &&
        rs.GetRenderState(gfx::k_rs_destblend) == 6) {
        rs.SetRenderState(gfx::k_rs_sepalphaenable, 1);
        rs.SetRenderState(gfx::k_rs_srcblendalpha, 8);
        rs.SetRenderState(gfx::k_rs_destblendalpha, 2);
    }
}

void FilterHost::LayerEnd(int32_t)
{
    if (!in_normal_draw()) return;
    int32_t source = Surface_GetTargetExt(0);
    if (source < 0 || !Surface_Exists(source)) return;
    const int32_t w = Surface_GetWidth(source), h = Surface_GetHeight(source);
    gfx::RenderStateManager& rs = gfx::RenderStates();
    const bool single = m_temp_surface != -1;
    int32_t pooled = -1;
    if (single) {
        Batch_Flush();
        rs.PopState(true);
        Surface_ResetTarget();
        set_matrix(gfx::k_matrix_world, m_saved_world);
        restore_camera(m_saved_view, m_saved_projection);
        source = m_temp_surface;
    } else {
        pooled = EffectsManager::AcquireTempSurface(w, h);
        if (pooled < 0) return;
    }

    Shader* remembered = Shader_GetPending();
    rs.PushState();
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world), view = gfx::Matrix_Get(gfx::k_matrix_view),
                      projection = gfx::Matrix_Get(gfx::k_matrix_projection);
    const float depth = Draw_GetDepth();
    float cam_x = 0, cam_y = 0;
    if (CCamera* active = CameraManager().GetActive()) {
        cam_x = active->GetX();
        cam_y = active->GetY();
    }
    if (!single) Surface_SetTargetExt(0, pooled);

    Shader_SetPending(Shader_Get(m_shader));
    Shader_ApplyPending();
    rs.SetRenderState(gfx::k_rs_ztestenable, 0);
    rs.SetRenderState(gfx::k_rs_zwriteenable, 0);
    rs.SetRenderState(gfx::k_rs_blendenable, 0);
    rs.SetRenderState(gfx::k_rs_colorwriteenable, 0xF);
    rs.SetRenderState(gfx::k_rs_cullmode, 0);
    identity_matrices();

    const double seconds = double(m_elapsed) / 1000000.0;
    const double time[4] = {seconds, 0, 0, 0};
    Shader_SetUniformFloats(m_u_vtime, 1, time);
    Shader_SetUniformFloats(m_u_ptime, 1, time);
    const double dims[4] = {double(w), double(h), 0, 0};
    Shader_SetUniformFloats(m_u_dimensions, 2, dims);
    const double texel[4] = {reciprocal(w), reciprocal(h), 0, 0};
    Shader_SetUniformFloats(m_u_texel, 2, texel);
    const double cam[4] = {cam_x, cam_y, 0, 0};
    Shader_SetUniformFloats(m_u_cam_offset, 2, cam);
    const double premultiply[4] = {single ? 1.0 : 0.0, 0, 0, 0};
    Shader_SetUniformFloats(m_u_premultiply, 1, premultiply);
    SetParameterUniforms(seconds);

    if (single) {
        rs.SetRenderState(gfx::k_rs_blendenable, 1);
        rs.SetRenderState(gfx::k_rs_sepalphaenable, 0);
        rs.SetRenderState(gfx::k_rs_srcblend, 2);
        rs.SetRenderState(gfx::k_rs_destblend, 6);
    }
    Draw_SetDepthRaw(0);
    draw_covering(source, w, h);

    if (!single) {
        Surface_ResetTarget();
        identity_matrices();
        Shader_SetPending(nullptr);
        Shader_ApplyPending();
        draw_covering(pooled, w, h);
        EffectsManager::ReleaseTempSurface(pooled);
    } else {
        EffectsManager::ReleaseTempSurface(m_temp_surface);
        m_temp_surface = -1;
    }

    Batch_Flush();
    rs.PopState(true);
    Shader_SetPending(remembered);
    Shader_ApplyPending();
    Draw_SetDepthRaw(depth);
    gfx::Matrix_Set(gfx::k_matrix_world, world);
    gfx::Matrix_Set(gfx::k_matrix_view, view);
    gfx::Matrix_Set(gfx::k_matrix_projection, projection);
}

double EffectTimePhase(double value, double modulation, double seconds)
{
    if (!(modulation > 0) || value == 0) return value;
    const double period = modulation / std::fabs(value);
    const double sign = value < 0 ? -1.0 : 1.0;
    return sign * (std::fmod(seconds, period) / period);
}

void FilterHost::SetParameterUniforms(double seconds)
{
    if (m_description == nullptr) return;
    for (size_t i = 0; i < m_description->parameters.size() && 3 * i + 2 < m_handles.size(); ++i) {
        const EffectParameter& p = m_description->parameters[i];
        RValue* v = Struct_GetMemberIfPresent(this, p.name.c_str(), nullptr);
        if (v == nullptr) continue;
        const int32_t handle = m_handles[3 * i];
        const bool is_array = v->Is(RValueKind::Array) && v->arr != nullptr;
        const int32_t n = is_array ? v->arr->m_length : 1;
        RValue* items = is_array ? v->arr->m_items : v;
        switch (p.type) {
        case EffectParamType::Float: {
            std::vector<float> values;
            for (int32_t k = 0; k < n; ++k)
                values.push_back(float(EffectTimePhase(RValue_ToReal(&items[k]), p.time_modulation, seconds)));
            if (is_array) {
                Shader_SetUniformFloatArray(handle, values);
            } else {
                const double one[4] = {values[0], 0, 0, 0};
                Shader_SetUniformFloats(handle, 1, one);
            }
            break;
        }
        case EffectParamType::Int:
        case EffectParamType::Bool: {
            std::vector<int32_t> values;
            for (int32_t k = 0; k < n; ++k) values.push_back(RValue_ToInt32(&items[k]));
            if (is_array) {
                Shader_SetUniformIntArray(handle, values);
            } else {
                const double one[4] = {double(values[0]), 0, 0, 0};
                Shader_SetUniformInts(handle, 1, one);
            }
            break;
        }
        case EffectParamType::Sampler: {
            if (is_array || handle < 0) break;
            CSprite* sprite = Sprite_AtIndex(RValue_ToInt32(v));
            if (sprite == nullptr || sprite->spriteType != k_sprite_bitmap) break;
            Shader_SetStageTexture(handle, int64_t(sprite->GetTexture(0)));
            const double size[4] = {double(sprite->width), double(sprite->height), 0, 0};
            Shader_SetUniformFloats(m_handles[3 * i + 1], 2, size);
            const double texel[4] = {reciprocal(sprite->width), reciprocal(sprite->height), 0, 0};
            Shader_SetUniformFloats(m_handles[3 * i + 2], 2, texel);
            gfx::GpuState_SetTexRepeat(handle, p.repeat);
            gfx::GpuState_SetTexFilter(handle, p.filter);
            break;
        }
        default: break;
        }
    }
}

// ---- values ----

EffectInstance* Value_AsEffectInstance(const RValue& value)
{
    if (!value.Is(RValueKind::Object) || value.obj == nullptr || value.obj->m_kind != k_ObjectKindEffectInstance)
        return nullptr;
    return static_cast<EffectInstance*>(value.obj);
}

bool Value_IsEffectInstance(const RValue& value) { return Value_AsEffectInstance(value) != nullptr; }

QJObjectBase* EffectInstance_GetImpl(const RValue& value)
{
    EffectInstance* e = Value_AsEffectInstance(value);
    return e != nullptr && e->m_impl.Is(RValueKind::Object) ? e->m_impl.obj : nullptr;
}

namespace {
QJObjectBase* impl_of(EffectInstance* e)
{
    return e != nullptr && e->m_impl.Is(RValueKind::Object) ? e->m_impl.obj : nullptr;
}
bool is_parameter(EffectInstance* e, const char* name)
{
    return e != nullptr && e->m_description != nullptr && e->m_description->Find(name) != nullptr;
}
}  // namespace

void EffectInstance_GetParameterNames(EffectInstance* e, RValue* result)
{
    free_value(result);
    const int32_t n = e && e->m_description ? int32_t(e->m_description->parameters.size()) : 0;
    new_array(result, n, [&](int32_t i, RValue* out) {
        RValue_InitString(out, e->m_description->parameters[size_t(i)].name.c_str());
    });
}

RValue* EffectInstance_GetParameter(EffectInstance* e, const char* name)
{
    QJObjectBase* impl = impl_of(e);
    if (impl == nullptr || !is_parameter(e, name)) return nullptr;
    return Struct_GetMemberIfPresent(impl, name, nullptr);
}

void EffectInstance_GetParameters(EffectInstance* e, RValue* result)
{
    QJObjectBase* impl = impl_of(e);
    if (impl == nullptr || e->m_description == nullptr) return;
    free_value(result);
    RValue_NewStruct(result);
    result->obj->m_class_name = "EffectParameterObject";
    for (const EffectParameter& p : e->m_description->parameters)
        if (RValue* v = Struct_GetMemberIfPresent(impl, p.name.c_str(), nullptr)) result->obj->AddRValue(p.name.c_str(), v, k_attr);
}

RValue* EffectInstance_GetSingleLayer(EffectInstance* e)
{
    QJObjectBase* impl = impl_of(e);
    return Struct_GetMemberIfPresent(impl, k_single_layer, nullptr);
}

bool EffectInstance_SetParameter(EffectInstance* e, const char* name, const RValue& value)
{
    QJObjectBase* impl = impl_of(e);
    if (impl == nullptr || !is_parameter(e, name)) return false;
    RValue copy;
    value_copy_construct(&copy, &value);
    set_member(impl, name, &copy);
    free_value(&copy);
    return true;
}

bool EffectInstance_SetParameters(EffectInstance* e, QJObjectBase* parameters)
{
    QJObjectBase* impl = impl_of(e);
    if (impl == nullptr || parameters == nullptr || e->m_description == nullptr) return false;
    for (const EffectParameter& p : e->m_description->parameters)
        if (RValue* v = Struct_GetMemberIfPresent(parameters, p.name.c_str(), nullptr)) set_member(impl, p.name.c_str(), v);
    return true;
}

void EffectInstance_SetSingleLayer(EffectInstance* e, bool on)
{
    RValue v;
    value_from_i32(&v, on ? 1 : 0);
    set_member(impl_of(e), k_single_layer, &v);
}

namespace {
// The id members of a name are kept under: a variable slot, else a built-in variable's index
// (struct members named like built-in variables, such as "x", use that).
int32_t member_id(const char* name)
{
    const int32_t id = Services().find_slot(name);
    return id >= 0 ? id : Services().builtin_variable_index(name);
}

}  // namespace

RValue* Struct_GetMemberIfPresent(QJObjectBase* object, const char* name, bool* found)
{
    // By the name's id, without making a member (a name never written reads as absent), along
    // the prototype chain as a script's static methods are found.
    RValue* v = nullptr;
    const int32_t id = object != nullptr && name != nullptr ? member_id(name) : -1;
    for (QJObjectBase* o = id >= 0 ? object : nullptr; o != nullptr && v == nullptr; o = o->m_prototype) {
        RValue* cell = o->FindMemberById(id);
        if (cell != nullptr && !cell->Is(RValueKind::Unset)) v = cell;
    }
    if (found) *found = v != nullptr;
    return v;
}

bool Struct_CallMethod(QJObjectBase* object, const char* name, int32_t argc, RValue* args)
{
    RValue* member = Struct_GetMemberIfPresent(object, name, nullptr);
    if (member == nullptr || !IsMethodOrFunction(member)) return false;
    RValue method;
    value_copy_construct(&method, member);
    std::vector<RValue*> pointers;
    for (int32_t i = 0; i < argc; ++i) pointers.push_back(&args[i]);
    RValue result;
    value_from_undefined(&result);
    const bool called = Services().call_method(&method, object, object, &result, argc, pointers.data());
    free_value(&result);
    free_value(&method);
    return called;
}
