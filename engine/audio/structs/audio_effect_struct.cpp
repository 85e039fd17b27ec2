// The effect script structs: one class name and property table per kind, the parameter
// values with their clamps, the engine instances, and the equaliser with its eight bands.
#include <cmath>
#include <vector>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/layer/audio_calls.h"
#include "engine/audio/structs/audio_structs.h"
#include "engine/audio/structs/struct_properties.h"
#include "engine/core/conversion.h"
#include "engine/core/gc.h"
#include "engine/core/write_barrier.h"
#include "engine/script/property.h"

namespace {

constexpr int32_t k_max_rows = 7;
constexpr const char* k_class_names[k_audio_effect_kinds] = {
    "BitcrusherEffect", "DelayEffect",    "GainEffect",     "HPF2Effect",    "LPF2Effect", "Reverb1Effect",
    "TremoloEffect",    "PeakEQEffect",   "HiShelfEffect",  "LoShelfEffect", "EQEffect",   "CompressorEffect"};
constexpr const char* k_prototype_names[k_audio_effect_kinds] = {
    "BitcrusherEffectPrototype", "DelayEffectPrototype",   "GainEffectPrototype",    "HPF2EffectPrototype",
    "LPF2EffectPrototype",       "Reverb1EffectPrototype", "TremoloEffectPrototype", "PeakEQEffectPrototype",
    "HiShelfEffectPrototype",    "LoShelfEffectPrototype", "EQEffectPrototype",      "CompressorEffectPrototype"};
QJObjectBase* g_prototypes[k_audio_effect_kinds] = {};

// The equaliser's bands: property, kind, and the values set when the band is not given
// (frequency, q and gain in decibels for the two cases without and with initial values;
// NaN keeps the class default).
struct BandSpec {
    const char* name;
    AudioEffectKind kind;
    double frequency;
    double q;
    double db_without;
    double db_with;
};
constexpr double k_keep = NAN;
const BandSpec k_bands[8] = {
    {"locut", AudioEffectKind::HPF2, 10, 1, k_keep, k_keep},
    {"loshelf", AudioEffectKind::LoShelf, 200, k_keep, 12, 0},
    {"eq1", AudioEffectKind::PeakEQ, 500, k_keep, -24, 0},
    {"eq2", AudioEffectKind::PeakEQ, 1000, k_keep, 0, 0},
    {"eq3", AudioEffectKind::PeakEQ, 2000, k_keep, 0, 0},
    {"eq4", AudioEffectKind::PeakEQ, 3000, k_keep, 0, 0},
    {"hishelf", AudioEffectKind::HiShelf, 5000, k_keep, 18, 0},
    {"hicut", AudioEffectKind::LPF2, 20000, 1, k_keep, k_keep},
};

bool is_filter(int32_t kind)
{
    switch (AudioEffectKind(kind)) {
    case AudioEffectKind::HPF2:
    case AudioEffectKind::LPF2:
    case AudioEffectKind::PeakEQ:
    case AudioEffectKind::HiShelf:
    case AudioEffectKind::LoShelf: return true;
    default: return false;
    }
}

AudioEffectStruct* checked(CInstance* self)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    return obj != nullptr && obj->m_kind == k_ObjectKindAudioEffect ? static_cast<AudioEffectStruct*>(obj) : nullptr;
}

RValue* get_type(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (AudioEffectStruct* e = checked(self)) {
        free_value(result);
        result->v64 = 0;
        result->v32 = e->GetType();
        result->kind = uint32_t(RValueKind::Int32);
    }
    return result;
}

RValue* get_bypass(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    if (AudioEffectStruct* e = checked(self)) value_assign_bool(result, e->GetParamValues()[0] != 0.0);
    return result;
}

RValue* set_bypass(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioEffectStruct* e = checked(self);
    RValue* value = AudioProperty_Value(argc, args);
    if (e != nullptr && value != nullptr) e->SetParam(0, RValue_ToBool(value) ? 1.0 : 0.0);
    return result;
}

template <int32_t I>
RValue* get_param(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    AudioEffectStruct* e = checked(self);
    if (e != nullptr && size_t(I) < e->GetParamValues().size()) value_assign_real(result, e->GetParamValues()[I]);
    return result;
}

template <int32_t I>
RValue* set_param(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    AudioEffectStruct* e = checked(self);
    RValue* value = AudioProperty_Value(argc, args);
    if (e != nullptr && value != nullptr) e->SetParam(I, double(float(value_as_real(value))));
    return result;
}

template <int32_t B>
RValue* get_band(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    AudioEffectStruct* e = checked(self);
    if (e == nullptr || e->GetType() != int32_t(AudioEffectKind::EQ)) return result;
    free_value(result);
    value_from_object(result, static_cast<EQEffectStruct*>(e)->GetBand(B));
    return result;
}

constexpr ScriptFunction k_getters[k_max_rows] = {get_param<0>, get_param<1>, get_param<2>, get_param<3>,
                                                  get_param<4>, get_param<5>, get_param<6>};
constexpr ScriptFunction k_setters[k_max_rows] = {set_param<0>, set_param<1>, set_param<2>, set_param<3>,
                                                  set_param<4>, set_param<5>, set_param<6>};
constexpr ScriptFunction k_band_getters[8] = {get_band<0>, get_band<1>, get_band<2>, get_band<3>,
                                              get_band<4>, get_band<5>, get_band<6>, get_band<7>};

// The property table of a kind: `type`, `bypass`, then the parameters (the equaliser: the
// bands), built once.
const std::vector<QJObjectBase::NativeProperty>& properties_of(int32_t kind)
{
    static std::vector<QJObjectBase::NativeProperty> tables[k_audio_effect_kinds];
    std::vector<QJObjectBase::NativeProperty>& rows = tables[kind];
    if (!rows.empty()) return rows;
    rows.push_back({"type", AudioProperty_Fn(get_type), nullptr});
    rows.push_back({"bypass", AudioProperty_Fn(get_bypass), AudioProperty_Fn(set_bypass)});
    if (kind == int32_t(AudioEffectKind::EQ)) {
        for (int32_t b = 0; b < 8; ++b) rows.push_back({k_bands[b].name, AudioProperty_Fn(k_band_getters[b]), nullptr});
        return rows;
    }
    int32_t count = 0;
    const EffectParamDesc* descs = EffectParams_ForKind(kind, &count);
    for (int32_t i = 1; i < count && i < k_max_rows; ++i)
        rows.push_back({descs[i].name, AudioProperty_Fn(k_getters[i]), AudioProperty_Fn(k_setters[i])});
    return rows;
}

// The initial value of a row: the member of p of that name when p has one, as a number;
// else the row's default. Single precision either way. Raises for a value that is no number.
double initial_value(QJObjectBase* p, const EffectParamDesc& row)
{
    double v = row.default_value;
    if (p != nullptr && JS_HasProperty(p, row.name)) {
        RValue member;
        value_init_unset(&member);
        JS_GetProperty(p, &member, row.name);
        if (!member.Is(RValueKind::Unset)) v = value_as_real(&member);
    }
    return double(float(v));
}

}  // namespace

AudioEffectStruct::AudioEffectStruct(int32_t kind) : QJObjectBase(0, uint32_t(RValueKind::Unset)), m_type(kind)
{
    m_kind = k_ObjectKindAudioEffect;
    Register();
    const std::vector<NativeProperty>& rows = properties_of(kind);
    InitNativeObject(this, &g_prototypes[kind], k_class_names[kind], k_prototype_names[kind], rows.data(),
                     int32_t(rows.size()));
    int32_t count = 0;
    EffectParams_ForKind(kind, &count);
    m_param_values.assign(size_t(count), 0.0);
}

AudioEffectStruct::~AudioEffectStruct() { ReleaseEngine(); }

void AudioEffectStruct::ReleaseEngine()
{
    if (m_released) return;
    m_released = true;
    for (int32_t id : m_instance_ids) Audio_FreeEffect(id);
    m_instance_ids.clear();
}

const AudioParamDesc* AudioEffectStruct::GetParamDescs(int32_t* count) const
{
    return EffectParams_ForKind(m_type, count);
}

int32_t AudioEffectStruct::CreateInstance()
{
    const int32_t id = Audio_CreateEffect(m_type, m_param_values.data());
    if (id >= 0) m_instance_ids.push_back(id);
    return id;
}

void AudioEffectStruct::SetParam(int32_t index, double value)
{
    int32_t count = 0;
    const AudioParamDesc* descs = GetParamDescs(&count);
    if (index < 0 || index >= count) return;
    if (index == 1 && is_filter(m_type)) {
        // The filter frequencies also stay at or below half the output rate.
        double upper = descs[1].maximum;
        const double half = double(Audio_GetDeviceSampleRate()) * 0.5;
        if (half < upper) upper = half;
        if (value > upper) value = upper;
        if (!(value > descs[1].minimum)) value = descs[1].minimum;
    } else {
        value = AudioParam_Clamp(descs[index], value);
    }
    m_param_values[size_t(index)] = value;
    for (int32_t id : m_instance_ids) Audio_SetEffectParam(id, index, value);
}

void AudioEffectStruct::RemoveInstance(int32_t id)
{
    for (auto it = m_instance_ids.begin(); it != m_instance_ids.end(); ++it) {
        if (*it != id) continue;
        Audio_FreeEffect(id);
        m_instance_ids.erase(it);
        return;
    }
}

void AudioEffectStruct::PreFree()
{
    ReleaseEngine();
    QJObjectBase::PreFree();
}

void AudioEffectStruct::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void AudioEffectStruct::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

EQEffectStruct::EQEffectStruct(AudioEffectStruct* const bands[8]) : AudioEffectStruct(int32_t(AudioEffectKind::EQ))
{
    for (int32_t b = 0; b < 8; ++b) {
        m_bands[b] = bands[b];
        GC_WriteBarrier(this, m_bands[b]);
    }
}

int32_t EQEffectStruct::CreateInstance()
{
    const int32_t id = AudioEffectStruct::CreateInstance();
    for (int32_t b = 0; b < 8; ++b) {
        if (m_bands[b] == nullptr) continue;
        Audio_SetEqBand(id, b, m_bands[b]->CreateInstance());
    }
    return id;
}

bool EQEffectStruct::Mark(uint32_t* bitmap, int32_t bit_count)
{
    const bool marked = QJObjectBase::Mark(bitmap, bit_count);
    if (marked)
        for (AudioEffectStruct* band : m_bands)
            if (band != nullptr) GC_QueueForScan(band, false);
    return marked;
}

AudioEffectStruct* AudioEffectStruct_Create(int32_t kind, QJObjectBase* initial)
{
    if (kind < 0 || kind >= k_audio_effect_kinds) return nullptr;
    int32_t count = 0;
    const EffectParamDesc* descs = EffectParams_ForKind(kind, &count);
    // Every initial value is read before anything is made, so a value that raises leaves
    // no half-made struct behind.
    std::vector<double> values;
    for (int32_t i = 0; i < count; ++i) values.push_back(initial_value(initial, descs[i]));
    if (kind != int32_t(AudioEffectKind::EQ)) {
        auto* e = new AudioEffectStruct(kind);
        for (int32_t i = 0; i < count; ++i) e->SetParam(i, values[size_t(i)]);
        return e;
    }
    AudioEffectStruct* bands[8] = {};
    for (int32_t b = 0; b < 8; ++b) {
        QJObjectBase* band_initial = nullptr;
        if (initial != nullptr) {
            RValue member;
            value_init_unset(&member);
            JS_CallGetHook(initial, &member, k_bands[b].name);
            if (member.Is(RValueKind::Object) && member.obj != nullptr) band_initial = member.obj;
        }
        const BandSpec& spec = k_bands[b];
        bands[b] = AudioEffectStruct_Create(int32_t(spec.kind), band_initial);
        if (band_initial != nullptr) continue;
        bands[b]->SetParam(1, spec.frequency);
        if (!std::isnan(spec.q)) bands[b]->SetParam(2, spec.q);
        const double db = initial == nullptr ? spec.db_without : spec.db_with;
        if (!std::isnan(db)) bands[b]->SetParam(3, std::pow(10.0, db / 20.0));
    }
    auto* eq = new EQEffectStruct(bands);
    eq->SetParam(0, values[0]);
    return eq;
}

AudioEffectStruct* AudioEffectStruct_CreateTracked(int32_t kind, QJObjectBase* initial)
{
    return AudioEffectStruct_Create(kind, initial);
}

AudioEffectStruct* AudioEffectStruct_Of(const RValue* value)
{
    if (value == nullptr || !value->Is(RValueKind::Object) || value->obj == nullptr) return nullptr;
    if (value->obj->m_kind != k_ObjectKindAudioEffect) return nullptr;
    return static_cast<AudioEffectStruct*>(value->obj);
}

int64_t AudioProperty_Index(int32_t argc, RValue** args, int32_t pos)
{
    if (argc <= pos || args == nullptr || args[pos] == nullptr) return k_NoIndex;
    const RValue* v = args[pos];
    switch (v->Kind()) {
    case RValueKind::Int64: return v->v64;
    case RValueKind::Int32: return v->v32;
    case RValueKind::Number: return int64_t(v->real);
    default: return k_NoIndex;
    }
}
