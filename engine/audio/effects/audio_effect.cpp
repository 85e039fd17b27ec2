// The effect base, the parameter tables, the smoothing types and the factory.
#include "engine/audio/effects/audio_effect.h"

#include <cfloat>
#include <iterator>
#include <cmath>

#include "engine/audio/effects/biquad_effects.h"
#include "engine/audio/effects/bitcrusher_effect.h"
#include "engine/audio/effects/compressor_effect.h"
#include "engine/audio/effects/delay_effect.h"
#include "engine/audio/effects/eq_effect.h"
#include "engine/audio/effects/gain_effect.h"
#include "engine/audio/effects/reverb_effect.h"
#include "engine/audio/effects/tremolo_effect.h"

namespace {

int32_t g_effect_counter = 0;

constexpr double k_largest = DBL_MAX;
constexpr EffectParamDesc k_bypass{"bypass", 0, 1, 0, 1};

constexpr EffectParamDesc k_bitcrusher[] = {
    k_bypass, {"gain", 0, k_largest, 1.0, 0}, {"factor", 1, 100, 20, 1}, {"resolution", 2, 16, 8, 1}, {"mix", 0, 1, 0.8, 0}};
constexpr EffectParamDesc k_delay[] = {k_bypass, {"time", 0, 5, 0.2, 0}, {"feedback", 0, 1, 0.5, 0}, {"mix", 0, 1, 0.35, 0}};
constexpr EffectParamDesc k_gain[] = {k_bypass, {"gain", 0, k_largest, 0.5, 0}};
constexpr EffectParamDesc k_hpf2[] = {k_bypass, {"cutoff", 10, 20000, 1500, 0}, {"q", 1, 100, 1.5, 0}};
constexpr EffectParamDesc k_lpf2[] = {k_bypass, {"cutoff", 10, 20000, 500, 0}, {"q", 1, 100, 1.5, 0}};
constexpr EffectParamDesc k_reverb1[] = {k_bypass, {"size", 0, 1, 0.7, 0}, {"damp", 0, 1, 0.1, 0}, {"mix", 0, 1, 0.35, 0}};
constexpr EffectParamDesc k_tremolo[] = {
    k_bypass, {"rate", 0, 20, 5, 0}, {"intensity", 0, 1, 1, 0}, {"offset", 0, 1, 0, 0}, {"shape", 0, 4, 0, 1}};
constexpr EffectParamDesc k_peak_eq[] = {
    k_bypass, {"freq", 10, 20000, 1500, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001, k_largest, 0.01, 0}};
constexpr EffectParamDesc k_hi_shelf[] = {
    k_bypass, {"freq", 10, 20000, 5000, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001, k_largest, 0.01, 0}};
constexpr EffectParamDesc k_lo_shelf[] = {
    k_bypass, {"freq", 10, 20000, 500, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001, k_largest, 0.01, 0}};
constexpr EffectParamDesc k_eq[] = {k_bypass};
constexpr EffectParamDesc k_compressor[] = {k_bypass,
                                            {"ingain", 0, k_largest, 1, 0},
                                            {"threshold", 0.001, 1, 0.125, 0},
                                            {"ratio", 1, k_largest, 4, 0},
                                            {"attack", 0.001, 0.1, 0.05, 0},
                                            {"release", 0.01, 1, 0.25, 0},
                                            {"outgain", 0, k_largest, 1, 0}};
constexpr EffectParamDesc k_bus[] = {k_bypass, {"gain", 0, k_largest, 1.0, 0}};

struct Table {
    const EffectParamDesc* rows;
    int32_t count;
};
template <size_t N>
constexpr Table table(const EffectParamDesc (&rows)[N])
{
    return {rows, int32_t(N)};
}
constexpr Table k_tables[k_audio_effect_kinds] = {table(k_bitcrusher), table(k_delay),    table(k_gain),
                                                  table(k_hpf2),       table(k_lpf2),     table(k_reverb1),
                                                  table(k_tremolo),    table(k_peak_eq),  table(k_hi_shelf),
                                                  table(k_lo_shelf),   table(k_eq),       table(k_compressor)};

}  // namespace

// a = e^(-pi/120), the exponent taken in single precision.
const double SmoothedValue::k_coefficient = std::exp(-0.02617993950843811);
const double SmoothedValue::k_one_minus = 1.0 - SmoothedValue::k_coefficient;

const EffectParamDesc* EffectParams_ForKind(int32_t kind, int32_t* count)
{
    if (kind < 0 || kind >= k_audio_effect_kinds) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    if (count != nullptr) *count = k_tables[kind].count;
    return k_tables[kind].rows;
}

const EffectParamDesc* EffectParams_ForBus(int32_t* count)
{
    if (count != nullptr) *count = int32_t(std::size(k_bus));
    return k_bus;
}

double EffectParam_Clamp(double value, double minimum, double maximum)
{
    if (value > maximum) value = maximum;
    return value > minimum ? value : minimum;
}

AudioEffect::AudioEffect() : m_id(g_effect_counter++) {}

void AudioEffect::SetBypass(double value)
{
    m_bypass.store(EffectParam_Clamp(value, 0.0, 1.0) != 0.0, std::memory_order_relaxed);
}

int32_t AudioEffect_NextId() { return g_effect_counter; }

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* params, const DeviceFormat& format)
{
    if (params == nullptr) return {};
    switch (AudioEffectKind(kind)) {
    case AudioEffectKind::Bitcrusher: return std::make_shared<BitcrusherEffect>(params);
    case AudioEffectKind::Delay: return std::make_shared<DelayEffect>(params, format);
    case AudioEffectKind::Gain: return std::make_shared<GainEffect>(params);
    case AudioEffectKind::HPF2: return std::make_shared<HPF2Effect>(params, format);
    case AudioEffectKind::LPF2: return std::make_shared<LPF2Effect>(params, format);
    case AudioEffectKind::Reverb1: return std::make_shared<Reverb1Effect>(params);
    case AudioEffectKind::Tremolo: return std::make_shared<TremoloEffect>(params, format);
    case AudioEffectKind::PeakEQ: return std::make_shared<PeakEQEffect>(params, format);
    case AudioEffectKind::HiShelf: return std::make_shared<HiShelfEffect>(params, format);
    case AudioEffectKind::LoShelf: return std::make_shared<LoShelfEffect>(params, format);
    case AudioEffectKind::EQ: return std::make_shared<EQEffect>(params);
    case AudioEffectKind::Compressor: return std::make_shared<CompressorEffect>(params, format);
    default: return {};
    }
}

void ParamRamp::Start(double value)
{
    m_target = value;
    m_remaining = k_length;
    m_step = (value - m_current) / k_length;
}

double ParamRamp::Step()
{
    if (m_remaining <= 0) {
        m_current = m_target;
        m_step = 0.0;
        m_remaining = 0;
    } else {
        --m_remaining;
        m_current += m_step;
    }
    return m_current;
}
