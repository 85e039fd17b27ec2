// The tremolo and its oscillators.
#include "engine/audio/effects/tremolo_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/library/qjal_hooks.h"

namespace {

constexpr int32_t k_table_size = 512;
double* g_tables[5] = {};
std::atomic<bool> g_tables_complete{false};

double shape_value(int32_t shape, double x)
{
    switch (shape) {
    case 0: return 1.0 - x;
    case 1: return x;
    case 2: return (std::sin(6.283185307179586 * x - 1.5707963267948966) + 1.0) * 0.5;
    case 3: return x < 0.5 ? 0.0 : 1.0;
    default: return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
    }
}

// Built on the main thread when the first oscillator is made; a failed allocation is tried
// again by the next oscillator. The tables live for the rest of the program.
void build_tables()
{
    if (g_tables_complete.load(std::memory_order_acquire)) return;
    for (int32_t s = 0; s < 5; ++s) {
        if (g_tables[s] != nullptr) continue;
        auto* table = static_cast<double*>(QJAL_Alloc(sizeof(double) * k_table_size));
        if (table == nullptr) return;
        for (int32_t j = 0; j < k_table_size; ++j) table[j] = shape_value(s, double(j) * 0.001953125);
        g_tables[s] = table;
    }
    g_tables_complete.store(true, std::memory_order_release);
}

const EffectParamDesc& row(int32_t index) { return EffectParams_ForKind(int32_t(AudioEffectKind::Tremolo), nullptr)[index]; }
double clamped(int32_t index, double value) { return EffectParam_Clamp(value, row(index).minimum, row(index).maximum); }

// A shape parameter truncated toward zero; values outside the int32 range saturate first.
int32_t shape_of(double value)
{
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return int32_t(value);
}

}  // namespace

void WaveOscillator::Init()
{
    m_sample_rate.store(48000);
    m_shape.store(0);
    m_frequency = 1.0;
    m_phase.store(0.0);
    m_increment.store(0.0);
    m_offset = 0.0;
    build_tables();
}

void WaveOscillator::SetFrequency(double hertz)
{
    m_frequency = EffectParam_Clamp(hertz, 0.0, 20.0);
    m_increment.store(m_frequency / double(m_sample_rate.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

void WaveOscillator::SetSampleRate(int32_t rate)
{
    m_sample_rate.store(rate, std::memory_order_relaxed);
    // Without a rate the oscillator stands still.
    m_increment.store(rate > 0 ? m_frequency / double(rate) : 0.0, std::memory_order_relaxed);
}

void WaveOscillator::SetPhase(double phase, bool add_offset)
{
    if (add_offset) phase += m_offset;
    double p = std::fmod(phase, 1.0);
    if (p < 0.0) p += 1.0;
    if (!(p >= 0.0 && p < 1.0)) p = 0.0;
    m_phase.store(p, std::memory_order_relaxed);
}

void WaveOscillator::SetOffset(double offset)
{
    double p = m_phase.load(std::memory_order_relaxed) + (offset - m_offset);
    m_offset = offset;
    while (p >= 1.0) p -= 1.0;
    while (p < 0.0) p += 1.0;
    m_phase.store(p, std::memory_order_relaxed);
}

void WaveOscillator::SetShape(int32_t shape) { m_shape.store(std::clamp(shape, 0, 4), std::memory_order_relaxed); }

double WaveOscillator::Next()
{
    const double* table = g_tables[m_shape.load(std::memory_order_relaxed)];
    if (table == nullptr) return 1.0;
    double phase = m_phase.load(std::memory_order_relaxed);
    const double p = phase * k_table_size;
    int32_t i = int32_t(p);
    const double f = p - double(i);
    if (i >= k_table_size) i -= k_table_size;
    int32_t j = i + 1;
    if (j >= k_table_size) j -= k_table_size;
    const double a = table[i], b = table[j];
    phase += m_increment.load(std::memory_order_relaxed);
    while (phase >= 1.0) phase -= 1.0;
    m_phase.store(phase, std::memory_order_relaxed);
    return a + (b - a) * f;
}

TremoloEffect::TremoloEffect(const double* params, const DeviceFormat& format)
{
    for (auto& o : m_oscillators) o.Init();
    for (auto& o : m_oscillators) o.SetSampleRate(format.sample_rate);
    Realign();
    SetBypass(params[0]);
    SetParam(1, params[1]);
    SetParam(3, params[3]);
    SetParam(4, params[4]);
    m_intensity.SetNow(clamped(2, params[2]));
}

void TremoloEffect::Realign()
{
    const double phase = m_oscillators[0].phase();
    for (auto& o : m_oscillators) o.SetPhase(phase, true);
}

void TremoloEffect::OnDeviceChange(const DeviceFormat& format)
{
    for (auto& o : m_oscillators) o.SetSampleRate(format.sample_rate);
    Realign();
}

void TremoloEffect::SetParam(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1:
        for (auto& o : m_oscillators) o.SetFrequency(clamped(1, value));
        break;
    case 2: m_intensity.SetTarget(clamped(2, value)); break;
    case 3:
        for (int32_t k = 1; k < 8; k += 2) m_oscillators[k].SetOffset(clamped(3, value));
        break;
    case 4: {
        const int32_t shape = shape_of(clamped(4, value));
        for (auto& o : m_oscillators) o.SetShape(shape);
        break;
    }
    default: break;
    }
}

void TremoloEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = std::min(channels, 8);
    for (int32_t f = 0; f < frames; ++f) {
        const double d = m_intensity.Step();
        const bool bypass = IsBypassed();
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t k = 0; k < n; ++k) {
            const double v = m_oscillators[k].Next();
            if (bypass) continue;
            const float x = frame[k];
            frame[k] = float(double(float((1.0 - d) * double(x))) + double(x) * v * d);
        }
    }
}
